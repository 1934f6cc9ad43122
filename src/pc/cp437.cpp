/*
 * Converts between code page 437 bytes, Unicode characters and UTF-8. Towards UTF-8, bytes are
 * looked up in kCp437ToUnicode and encoded by append_utf8. The other way, next_utf8 takes one
 * character at a time off the front of the text and cp437_of searches the same table backwards.
 * The functions keep no state between calls.
 */
#include "pc/cp437.h"

#include <algorithm>

#include "pc/font8x14.h"

namespace pc {
namespace {

// Control bytes that act on a terminal rather than show a glyph.
bool is_terminal_control(unsigned char ch) {
  return ch == '\a' || ch == '\b' || ch == '\t' || ch == '\n' || ch == '\r';
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 shows the split: its top bits give C3 and its low six bits give A9.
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

std::optional<char32_t> next_utf8(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  // Leads 80 to BF are continuation bytes, and C0 and C1 could only start overlong forms, so these
  // get length 0 and are refused.
  const std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC2 ? 2
                                            : 0;
  if (length == 0 || length > text.size() || lead > 0xF4) return std::nullopt;
  // Strips the length marker from the lead: the mask is 1F for two bytes, 0F for three and 07 for
  // four.
  char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // The view moves only once the whole sequence has passed, which is what leaves `text` untouched
  // on failure.
  text.remove_prefix(length);
  return c;
}

std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  while (!text.empty()) {
    if (const auto c = next_utf8(text)) {
      out.push_back(*c);
    } else {
      // Taking exactly one byte guarantees progress, and decoding resumes at the next; a stray FF
      // becomes U+00FF.
      out.push_back(static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
    }
  }
  return out;
}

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

std::string cp437_name_to_utf8(std::string_view name) {
  std::string out;
  for (const char byte : name) {
    const auto ch = static_cast<unsigned char>(byte);
    // Unlike cp437_to_utf8, bytes below 20h stay control characters here and do not become glyphs.
    append_utf8(out, ch < 0x80 ? ch : kCp437ToUnicode[ch]);
  }
  return out;
}

std::optional<std::string> utf8_to_cp437(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto c = next_utf8(text);
    if (!c) return std::nullopt;
    if (*c < 0x80) {
      out += static_cast<char>(*c);
      continue;
    }
    const std::uint8_t byte = cp437_of(*c);
    // ASCII was handled above, so a real match lies at 80h or higher; a lower value is cp437_of's
    // 0 for "no such letter".
    if (byte < 0x80) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

std::uint8_t cp437_of(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  // Only the upper half of the table is searched, so control characters and the glyphs shown for
  // bytes below 20h give 0. The position of the match is the byte itself.
  const auto* table = kCp437ToUnicode.data();
  const auto* found = std::find(table + 0x80, table + kCp437ToUnicode.size(), c);
  return found != table + kCp437ToUnicode.size() ? static_cast<std::uint8_t>(found - table) : 0;
}

}  // namespace pc
