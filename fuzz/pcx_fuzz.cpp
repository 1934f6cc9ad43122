// Any bytes as a picture: the loader must end, report or draw, and never touch memory
// outside its blocks, whatever the header claims.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ega/ega.h"
#include "main/glyphcut.h"
#include "pc/machine.h"
#include "pcx/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/glyphcut-fuzz-" + std::to_string(::getpid()) + ".pcx";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  pc::Machine machine;
  const pc::UseMachine use(machine);
  glyphcut::load_program();
  glyphcut::start_graphics();
  glyphcut::load_pcx(path.c_str());
  std::remove(path.c_str());
  return 0;
}
