#pragma once
// What a copy does with a name it would write that is taken already: ask (the window asks "...
// istnieje, NADPISAĆ ?" as the recorder's program does), or what a front end chose beforehand,
// as the command line's --overwrite, --rename and --skip choose it.

namespace vem {

enum class Answer;

enum class Clash {
  ask,        // the question of the window, for each taken name
  overwrite,  // Yes: the existing file is replaced
  rename,     // No: the copy goes under a derived name ("songB.wav"), the first one free
  skip,       // Cancel: the item is left out
};

// The choice an answer to the window's question makes (Yes, No, Cancel).
Clash clash_answered(Answer answer);

}  // namespace vem
