#pragma once
// Answers prepared in advance (by a test's script or a command's words), taken in order.

#include <deque>
#include <utility>

namespace vem {

// The next prepared answer, or the fallback when none is left.
template <typename T>
T take_answer(std::deque<T>& answers, T fallback) {
  if (answers.empty()) return fallback;
  T answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace vem
