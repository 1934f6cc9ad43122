#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/host.h"

int main(int argc, char** argv) {
  try {
    return host::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "glyphcut: internal error: %s\n", e.what());
    return 70;  // a fault of ours, not of the input
  }
}
