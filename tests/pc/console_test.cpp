/*
 * Checks where text written to the machine's console ends up: on the host as UTF-8 or code page
 * 437, read back from a temporary file, and in the machine's own text screen and transcript.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/machine.h"

namespace pc {
namespace {

std::string host_output(HostEncoding encoding, std::string_view bytes) {
  Machine m;
  std::FILE* out = std::tmpfile();
  m.console().set_host_output(out, encoding);
  m.console().write(bytes);
  m.console().flush();
  // C wants a reposition between writing a stream and reading it, and the text starts at the
  // front.
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST(Console, ShowsCodePage437AsUtf8OnTheHost) {
  EXPECT_EQ(host_output(HostEncoding::utf8, "\xD5\xCD\xB8 ok\n"), "╒═╕ ok\n");
  EXPECT_EQ(host_output(HostEncoding::utf8, "\x01\x7F\xE1\xFE"), "☺⌂ß■");
  EXPECT_EQ(host_output(HostEncoding::utf8, "a\tb\r\n"), "a\tb\r\n")
      << "controls reach the terminal";
}

TEST(Console, Cp437KeepsTheBytesAndEndsLinesWithCrLf) {
  EXPECT_EQ(host_output(HostEncoding::cp437, "\xB3 x\n\n"), "\xB3 x\r\n\r\n");
}

TEST(Console, OutputReachesTheScreenAndTheTranscript) {
  Machine m;
  m.console().write("ab\ncd\tz");
  EXPECT_EQ(m.console().transcript(), "ab\ncd\tz");
  const VideoBios& bios = m.video_bios();
  EXPECT_EQ(bios.text_char(0, 1), 'b');
  EXPECT_EQ(bios.text_char(1, 0), 'c') << "LF returns to column 0 as CON sends CR LF";
  // `cd` ends at column 2, and the tab moves on to column 8.
  EXPECT_EQ(bios.text_char(1, 8), 'z') << "tabs stop every eight columns";
}

TEST(Console, Cp437ToUtf8CoversEveryByte) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  const std::string utf8 = cp437_to_utf8(all);
  // In byte order C9 (╔) is followed by CA (╩), so this run cannot occur.
  EXPECT_EQ(utf8.find("╔═╗"), std::string::npos);  // only what the bytes say
  EXPECT_NE(utf8.find("░▒▓│┤"), std::string::npos);
  EXPECT_NE(utf8.find("αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"), std::string::npos);
}

}  // namespace
}  // namespace pc
