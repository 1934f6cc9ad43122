// The icon viewer: an image in a window of its own, until it is closed.
#include <SDL.h>

#include <cstdint>
#include <cstdio>

#include "pc/ega.h"
#include "screen/frame.h"
#include "window/video.h"
#include "window/window.h"

namespace window {

std::string view(const std::string& title, const std::vector<std::uint8_t>& rgb, int width,
                 int height, int scale, bool tall_pixels) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");  // Ctrl+C closes the viewer as it would any
  if (std::string why = start_video(Role::viewer); !why.empty()) return why;
  // The window fits the desktop, whatever the image's size: a window larger than the screen
  // shows only a part of it, and costs memory for the parts that nobody sees.
  const Room room = desktop_room();
  const screen::ImageView shown =
      screen::image_view(width, height, scale, {room.w, room.h}, tall_pixels);
  if (shown.scale == 0) {
    std::fprintf(stderr,
                 "glyphcut: the icon, %d x %d, is larger than the desktop; showing it shrunk to "
                 "%d x %d, with some of its rows or columns left out (--to-png keeps every "
                 "pixel)\n",
                 width, height, shown.window.w, shown.window.h);
  } else if (scale > 0 && shown.scale < scale) {
    std::fprintf(stderr,
                 "glyphcut: --scale %d does not fit the desktop; showing the icon at scale %d\n",
                 scale, shown.scale);
  }
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       shown.window.w, shown.window.h, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::string why = std::string("cannot open a window: ") + SDL_GetError();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return why;
  }
  // The image's shape: with tall pixels, each row 480/350 as tall as a column is wide.
  const std::int64_t shape_w = std::int64_t{width} * (tall_pixels ? pc::kScreenHeight : 1);
  const std::int64_t shape_h = std::int64_t{height} * (tall_pixels ? screen::kAspectHeight : 1);
  // Image pixel x covers columns edge(x, width, picture.w) up to edge(x + 1, ...) of the
  // picture: a span of the scale, or, shrunk, one column or none.
  const auto edge = [](int i, int count, int span) {
    return static_cast<int>(static_cast<std::int64_t>(i) * span / count);
  };
  const auto paint = [&] {
    surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    // As large as the window holds with the image's shape, centred; the rest black.
    const screen::Box picture = screen::fit({surface->w, surface->h}, shape_w, shape_h);
    if (picture.w != surface->w || picture.h != surface->h) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    for (int y = 0; y < height; ++y) {
      const int top = edge(y, height, picture.h);
      const int rows = edge(y + 1, height, picture.h) - top;
      if (rows == 0) continue;
      for (int x = 0; x < width; ++x) {
        const int left = edge(x, width, picture.w);
        const int columns = edge(x + 1, width, picture.w) - left;
        if (columns == 0) continue;
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) *
                               3;
        SDL_Rect square{picture.x + left, picture.y + top, columns, rows};
        SDL_FillRect(surface, &square,
                     SDL_MapRGB(surface->format, rgb[at], rgb[at + 1], rgb[at + 2]));
      }
    }
    SDL_UpdateWindowSurface(window);
  };
  paint();
  for (SDL_Event event; SDL_WaitEvent(&event) != 0;) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_KEYDOWN &&
         (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q))) {
      break;
    }
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
      paint();
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return "";
}

}  // namespace window
