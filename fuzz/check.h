// What a fuzz target holds to: a broken promise aborts, which libFuzzer and the replay both
// report as a failure, with the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

// The builtins give the caller's place; clang 14 has no std::source_location.
inline void check(bool holds, const char* what, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
  std::abort();
}
