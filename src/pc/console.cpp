#include "pc/console.h"

#include "pc/cp437.h"
#include "pc/font8x14.h"
#include "pc/video_bios.h"

namespace pc {
namespace {

constexpr std::uint8_t kTeletypeColour = 7;  // what DOS passes in BL for its output

// Control bytes that act on a terminal rather than show a glyph.
bool is_terminal_control(unsigned char ch) {
  return ch == '\a' || ch == '\b' || ch == '\t' || ch == '\n' || ch == '\r';
}

}  // namespace

void Console::write(std::string_view bytes) {
  transcript_.append(bytes);
  std::string host;  // what the terminal gets, in one write
  for (const char byte : bytes) {
    const auto ch = static_cast<unsigned char>(byte);
    to_host(host, ch);
    if (ch == '\t') {  // CON expands tabs to the next multiple of eight
      do {
        bios_.teletype(' ', kTeletypeColour);
      } while (bios_.cursor_column() % 8 != 0);
    } else if (ch == '\n') {  // text mode: LF reaches the device as CR LF
      bios_.teletype('\r', kTeletypeColour);
      bios_.teletype('\n', kTeletypeColour);
    } else {
      bios_.teletype(ch, kTeletypeColour);
    }
  }
  if (out_ != nullptr) std::fwrite(host.data(), 1, host.size(), out_);
}

void Console::to_host(std::string& out, unsigned char ch) const {
  if (encoding_ == HostEncoding::cp437) {
    if (ch == '\n') out += '\r';
    out += static_cast<char>(ch);
  } else if (is_terminal_control(ch)) {
    out += static_cast<char>(ch);
  } else {
    append_utf8(out, kCp437ToUnicode[ch]);
  }
}

void Console::flush() {
  if (out_ != nullptr) std::fflush(out_);
}

}  // namespace pc
