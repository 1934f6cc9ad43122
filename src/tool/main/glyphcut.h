// The program: shows a PCX picture on the 640 x 350 EGA screen, lets the user pull a box
// over it with the mouse, and writes the pixels inside the box to NAME.ICN as an image block.
#pragma once

#include <cstddef>
#include <span>

namespace glyphcut {

// Exit statuses. A run that did not do its job never ends with 0.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoGraphics = 1;
inline constexpr int kExitFailure = 2;

// Room for a host path with its extension; longer names are refused.
inline constexpr std::size_t kFileNameSize = 4096;

int main(int argc, char** argv);

// Puts every global of the program back to its starting value, as loading it from disk does.
void load_program();

// dest = the base of `source` + '.' + ext. The base is `source` up to the first '.' of its
// last path component. Returns false, with dest empty, when the result does not fit.
bool make_file_name(std::span<char> dest, const char* source, const char* ext);

void print_usage();

}  // namespace glyphcut
