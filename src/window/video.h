// SDL's video on the desktop, for both of the windows (the cut's and the viewer's), and what the
// process does when the display goes away under them.
#pragma once

#include <string>

namespace window {

// Which window is up, for the words said when the display goes away.
enum class Role { cut, viewer };

// SDL with the hints that both windows want, on the desktop that the environment names.
// Returns an empty string, or why it cannot start, naming the display that was tried.
std::string start_video(Role role);

// Room on the desktop for a window and its frame: where the desktop's usable area begins, and
// what it holds of a window's inside once the window manager's frame has its share.
struct Room {
  int x, y, w, h;
};
Room desktop_room();

}  // namespace window
