// The desktop's keys as the front ends name them, and as the BIOS names them to the program.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "screen/controls.h"

namespace window {

screen::Key key_of(SDL_Keycode key);

// The BIOS word (scan code high, character low) of a key that types no text, or 0.
std::uint16_t bios_key(SDL_Keycode key);

}  // namespace window
