/*
 * Maps SDL key codes through two independent tables, one to the front ends' keys and one to BIOS
 * words; Escape, Backspace and the arrows have entries in both.
 */
#include "window/keys.h"

namespace window {

screen::Key key_of(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT:
      return screen::Key::left;
    case SDLK_RIGHT:
      return screen::Key::right;
    case SDLK_UP:
      return screen::Key::up;
    case SDLK_DOWN:
      return screen::Key::down;
    case SDLK_SPACE:
      return screen::Key::space;
    case SDLK_l:
      return screen::Key::loupe;
    case SDLK_g:
      return screen::Key::guides;
    case SDLK_ESCAPE:
      return screen::Key::escape;
    case SDLK_BACKSPACE:
      return screen::Key::backspace;
    default:
      return screen::Key::other;
  }
}

std::uint16_t bios_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 0x1C0D;
    case SDLK_ESCAPE:
      return 0x011B;
    case SDLK_BACKSPACE:
      return 0x0E08;
    case SDLK_TAB:
      return 0x0F09;
    // A low byte of 0 means the key has no character, so only the scan code in the high byte tells
    // these keys apart.
    case SDLK_UP:
      return 0x4800;
    case SDLK_DOWN:
      return 0x5000;
    case SDLK_LEFT:
      return 0x4B00;
    case SDLK_RIGHT:
      return 0x4D00;
    case SDLK_HOME:
      return 0x4700;
    case SDLK_END:
      return 0x4F00;
    case SDLK_PAGEUP:
      return 0x4900;
    case SDLK_PAGEDOWN:
      return 0x5100;
    case SDLK_INSERT:
      return 0x5200;
    case SDLK_DELETE:
      return 0x5300;
    default:
      break;
  }
  // SDL numbers F1 to F10 consecutively, as the BIOS does: F1 gives 0x3B00 and F10 0x4400. F11
  // falls through to 0.
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    return static_cast<std::uint16_t>((0x3B + key - SDLK_F1) << 8);
  }
  return 0;
}

}  // namespace window
