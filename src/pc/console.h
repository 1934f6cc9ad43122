// DOS standard output. Every byte goes to the screen through the BIOS teletype, as the CON
// device sends it, and to the host's terminal: as UTF-8 with LF line ends, or as the raw code
// page 437 bytes with CR LF, as a DOS program's output redirected to a file would read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "pc/cp437.h"

namespace pc {

class VideoBios;

enum class HostEncoding { utf8, cp437 };

class Console {
 public:
  explicit Console(VideoBios& bios) : bios_(bios) {}

  void set_host_output(std::FILE* out, HostEncoding encoding) {
    out_ = out;
    encoding_ = encoding;
  }

  void write(std::string_view bytes);
  void flush();

  // Everything the program wrote to standard output, as the bytes it wrote.
  [[nodiscard]] const std::string& transcript() const { return transcript_; }

 private:
  // Appends what the terminal shows for a byte.
  void to_host(std::string& out, unsigned char ch) const;

  VideoBios& bios_;
  std::FILE* out_ = nullptr;
  HostEncoding encoding_ = HostEncoding::utf8;
  std::string transcript_;
};

}  // namespace pc
