// Decoding and drawing a full-screen 16-colour picture, and whole in-process runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tool/ega/ega.h"
#include "tool/main/glyphcut.h"
#include "tool/pcx/pcx.h"
#include "tool/pcx_fixture.h"

namespace {

// A busy 640 x 350 picture: short runs and single bytes, as drawings have.
std::string full_screen_picture(const fixture::TempDir& dir) {
  std::vector<std::vector<int>> pixels(350, std::vector<int>(640));
  for (std::size_t y = 0; y < 350; ++y) {
    for (std::size_t x = 0; x < 640; ++x) pixels[y][x] = ((x / 5) ^ (y / 3) ^ (x * y / 97)) & 15;
  }
  return dir.write("BENCH.PCX", fixture::planar_picture(pixels));
}

void BM_LoadFullScreen16Colours(benchmark::State& state) {
  const fixture::TempDir dir;
  const std::string path = full_screen_picture(dir);
  pc::Machine machine;
  const pc::UseMachine use(machine);
  glyphcut::load_program();
  glyphcut::start_graphics();
  for (auto _ : state) {
    if (glyphcut::load_pcx(path.c_str()) != 0) state.SkipWithError("load failed");
  }
  // Decoded bytes: 80 per slice, four slices a row, 350 rows.
  state.SetBytesProcessed(state.iterations() * 80 * 4 * 350);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_LoadFullScreen16Colours);

// A whole run as the host makes it: a fresh machine, the program loaded, the picture
// shown, a 64 x 64 box selected and written.
void BM_WholeRunOnAFreshMachine(benchmark::State& state) {
  const fixture::TempDir dir;
  full_screen_picture(dir);
  const std::string name = dir.file("BENCH");
  for (auto _ : state) {
    pc::Machine machine;
    struct Drag : pc::FrontEnd {
      int polls = 0;
      pc::Pump pump(pc::Machine& m, pc::Wait, bool) override {
        ++polls;
        m.mouse().move_to(polls < 8 ? 100 : 163, polls < 8 ? 100 : 163);
        m.mouse().set_buttons(polls >= 4 && polls < 12 ? 1 : 0);
        return pc::Pump::go_on;
      }
    } drag;
    machine.attach(&drag);
    const pc::Program program{&glyphcut::load_program, &glyphcut::main};
    if (machine.run(program, {name}).status != 0) state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_WholeRunOnAFreshMachine);

}  // namespace

BENCHMARK_MAIN();
