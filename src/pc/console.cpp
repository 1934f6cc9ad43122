#include "pc/console.h"

#include "pc/font8x14.h"
#include "pc/video_bios.h"

namespace pc {
namespace {

constexpr std::uint8_t kTeletypeColour = 7;  // what DOS passes in BL for its output

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Control bytes that act on a terminal rather than show a glyph.
bool is_terminal_control(unsigned char ch) {
  return ch == '\a' || ch == '\b' || ch == '\t' || ch == '\n' || ch == '\r';
}

}  // namespace

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto ch = static_cast<unsigned char>(byte);
    if (is_terminal_control(ch)) {
      out += static_cast<char>(ch);
    } else {
      append_utf8(out, kCp437ToUnicode[ch]);
    }
  }
  return out;
}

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

std::uint8_t cp437_of(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  for (std::size_t i = 0x80; i < kCp437ToUnicode.size(); ++i) {
    if (kCp437ToUnicode[i] == c) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

}  // namespace pc
