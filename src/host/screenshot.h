// The screen as a PNG: 640 x 350, each pixel in the colour of its palette register.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/ega.h"

namespace host {

// 640 x 350 RGB triples, top row first.
std::vector<std::uint8_t> screen_rgb(const pc::Ega& ega);

// Writes the PNG whole or not at all. Returns an empty string, or why it failed.
std::string write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                      int height);

}  // namespace host
