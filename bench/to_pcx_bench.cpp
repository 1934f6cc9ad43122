// Converting a busy full-screen picture into the PCX that the program shows, by each colour
// rule.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <variant>

#include "convert/to_pcx.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 350;

// Short runs and single pixels, as drawings have; `ink` gives the colour of each of 16.
convert::Picture busy_picture(const std::array<convert::Rgba, 16>& inks, bool indexed) {
  convert::Picture p;
  p.width = kWidth;
  p.height = kHeight;
  for (unsigned y = 0; y < kHeight; ++y) {
    for (unsigned x = 0; x < kWidth; ++x) {
      const unsigned k = ((x / 5) ^ (y / 3) ^ (x * y / 97)) & 15;
      p.rgba.insert(p.rgba.end(), inks[k].begin(), inks[k].end());
      if (indexed) p.indices.push_back(static_cast<std::uint8_t>(k));
    }
  }
  if (indexed) p.palette.assign(inks.begin(), inks.end());
  return p;
}

// The 16 standard colours spelt 00/54/A8/FC, as many editors save them.
std::array<convert::Rgba, 16> standard_inks() {
  static constexpr int kLevels[16][3] = {
      {0, 0, 0}, {0, 0, 2}, {0, 2, 0}, {0, 2, 2}, {2, 0, 0}, {2, 0, 2}, {2, 1, 0}, {2, 2, 2},
      {1, 1, 1}, {1, 1, 3}, {1, 3, 1}, {1, 3, 3}, {3, 1, 1}, {3, 1, 3}, {3, 3, 1}, {3, 3, 3}};
  std::array<convert::Rgba, 16> inks{};
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t c = 0; c < 3; ++c)
      inks[i][c] = static_cast<std::uint8_t>(kLevels[i][c] * 0x54);
    inks[i][3] = 0xFF;
  }
  return inks;
}

// Sixteen of the EGA's 64 that are not all standard: 10h to 1Fh.
std::array<convert::Rgba, 16> other_inks() {
  std::array<convert::Rgba, 16> inks{};
  for (unsigned i = 0; i < 16; ++i) {
    const unsigned ega = 0x10 + i;
    const auto level = [ega](unsigned primary, unsigned secondary) {
      return static_cast<std::uint8_t>(0xAA * ((ega >> primary) & 1) +
                                       0x55 * ((ega >> secondary) & 1));
    };
    inks[i] = {level(2, 5), level(1, 4), level(0, 3), 0xFF};
  }
  return inks;
}

void convert_picture(benchmark::State& state, const convert::Picture& picture) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto result = convert::to_pcx(picture, {});
    const auto* conversion = std::get_if<convert::Conversion>(&result);
    if (conversion == nullptr) {
      state.SkipWithError("refused");
      return;
    }
    bytes = conversion->pcx.size();
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.counters["pcx_bytes"] = static_cast<double>(bytes);
}

void BM_ToPcxStandardArt(benchmark::State& state) {
  convert_picture(state, busy_picture(standard_inks(), false));
}
BENCHMARK(BM_ToPcxStandardArt)->Unit(benchmark::kMillisecond);

// The same art from a file with a palette (a palette PNG, GIF or BMP), surveyed by its entries.
void BM_ToPcxStandardArtWithPalette(benchmark::State& state) {
  convert::Picture picture = busy_picture(standard_inks(), true);
  picture.rgba.clear();  // as decode() leaves it for the conversion
  convert_picture(state, picture);
}
BENCHMARK(BM_ToPcxStandardArtWithPalette)->Unit(benchmark::kMillisecond);

void BM_ToPcxFirstAppearance(benchmark::State& state) {
  convert_picture(state, busy_picture(other_inks(), false));
}
BENCHMARK(BM_ToPcxFirstAppearance)->Unit(benchmark::kMillisecond);

void BM_ToPcxOwnOrder(benchmark::State& state) {
  convert_picture(state, busy_picture(other_inks(), true));
}
BENCHMARK(BM_ToPcxOwnOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
