// The machine's input queue: what the front ends push (the mouse's moves and buttons, and keys)
// is delivered to the mouse driver and the keyboard as the program polls, at one pace for
// every front end, whether the input comes from a script, the desktop or a page.
//
// The program reads x, y and the buttons in separate calls. A press that came together with a
// move could land between two of those reads, and the program would begin its box from a
// corner made of two positions; a move right after a release could split the corner that it
// reads last. So a button change is delivered only once the position has held for a number of
// polls, and the next move only once the change has held as long. Moves alone go straight
// through, the latest at once; keys go to the keyboard as soon as they are first in the queue.
#pragma once

#include <cstdint>
#include <deque>

namespace pc {

class Keyboard;
class MouseDriver;

class Input {
 public:
  // Polls between a move and a button change, either way: more than a pass of the program's
  // selection loop, which takes five at most. Polls are microseconds apart while input waits.
  static constexpr int kSettlePolls = 16;

  void move(int x, int y) { steps_.push_back({Kind::move, x, y, 0}); }
  // The buttons as a whole, bit 0 left, bit 1 right, bit 2 middle.
  void buttons(std::uint16_t bits);
  void press(std::uint16_t bit) { buttons(buttons_ | bit); }
  void release(std::uint16_t bit) { buttons(static_cast<std::uint16_t>(buttons_ & ~bit)); }
  // A BIOS key word: the character in the low byte, the scan code in the high.
  void key(std::uint16_t word) { steps_.push_back({Kind::key, 0, 0, word}); }

  // Nothing more will be pushed (a script has no more lines): once the queue is empty, the
  // program is told that no input will come.
  void close() { closed_ = true; }
  [[nodiscard]] bool closed() const { return closed_; }
  [[nodiscard]] bool empty() const { return steps_.empty(); }
  // The buttons as the last push left them.
  [[nodiscard]] std::uint16_t pushed_buttons() const { return buttons_; }

  // One poll of the mouse: delivers what may be delivered now. Returns whether it delivered.
  bool at_mouse_poll(MouseDriver& mouse, Keyboard& keyboard);
  // A wait for a key lets time pass until the next key: everything before it is delivered
  // too, at once. Returns whether anything was delivered.
  bool at_key_wait(MouseDriver& mouse, Keyboard& keyboard);

 private:
  enum class Kind : std::uint8_t { move, buttons, key };
  struct Step {
    Kind kind;
    int x, y;
    std::uint16_t value;  // the buttons or the key word
  };
  std::deque<Step> steps_;
  std::uint16_t buttons_ = 0;
  bool closed_ = false;
  int polls_since_move_ = kSettlePolls;
  int polls_since_buttons_ = kSettlePolls;
};

}  // namespace pc
