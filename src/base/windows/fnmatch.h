#pragma once
// fnmatch(3), which MinGW lacks, for the Windows build alone (its include folder stands in front of
// the system's).

#include <cctype>

#define FNM_CASEFOLD 16

// The shell's patterns: * and ? and [set] (with ranges and ! or ^ for "not"), FNM_CASEFOLD for
// ASCII letters; 0 on a match, 1 otherwise.
inline int fnmatch(const char* pattern, const char* name, int flags) {
  const auto same = [flags](unsigned char a, unsigned char b) {
    return (flags & FNM_CASEFOLD) ? std::tolower(a) == std::tolower(b) : a == b;
  };
  const auto in_set = [&](const char*& p, unsigned char c) {  // p after '[': leaves it after ']'
    const bool negated = *p == '!' || *p == '^';
    if (negated) ++p;
    bool hit = false;
    for (bool first = true; *p && (first || *p != ']'); first = false) {
      const unsigned char lo = static_cast<unsigned char>(*p++);
      unsigned char hi = lo;
      if (*p == '-' && p[1] && p[1] != ']') {
        hi = static_cast<unsigned char>(p[1]);
        p += 2;
      }
      for (unsigned v = lo; v <= hi; ++v) hit = hit || same(static_cast<unsigned char>(v), c);
    }
    if (*p == ']') ++p;
    return hit != negated;
  };
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = ++pattern;
      resume = name;
      continue;
    }
    const char* p = pattern;
    const unsigned char c = static_cast<unsigned char>(*name);
    bool ok = false;
    if (*p == '?') {
      ok = true;
      ++p;
    } else if (*p == '[') {
      ++p;
      ok = in_set(p, c);
    } else if (*p) {
      ok = same(static_cast<unsigned char>(*p++), c);
    }
    if (ok) {
      pattern = p;
      ++name;
    } else if (star) {
      pattern = star;
      name = ++resume;
    } else {
      return 1;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern ? 1 : 0;
}
