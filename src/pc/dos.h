// The run-time that a DOS program of the large memory model calls, served by the machine
// that runs it: register records and software interrupts, the sequencer ports, conventional
// memory behind far pointers, streams, console input and output, and the end of the process.
//
// The names are the platform's own. A program brings them into its namespace with
// using-declarations, which hide the host's functions of the same names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/dos_files.h"
#include "pc/far_ptr.h"

namespace dos {

using pc::FarPtr;
using pc::MK_FP;

struct WORDREGS {
  std::uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct BYTEREGS {
  std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
// As on the real machine, the byte registers overlay the low words, low byte first.
union REGS {
  WORDREGS x;
  BYTEREGS h;
};
struct SREGS {
  std::uint16_t es, cs, ss, ds;
};

// Loads the registers from `in`, issues the interrupt, stores every register into `out`
// (cflag 1 when the carry came back set) and returns the AX that came back.
int int86(int number, REGS* in, REGS* out);
// The same, loading ES and DS from `segs` first and storing them back afterwards.
int int86x(int number, REGS* in, REGS* out, SREGS* segs);

void outportb(unsigned port, unsigned char value);

// Conventional memory. A refused request gives the null pointer.
FarPtr malloc(std::uint16_t size);
FarPtr farmalloc(std::uint32_t size);
void farfree(FarPtr block);
namespace detail {
FarPtr memset_slow(FarPtr dst, int value, std::uint16_t count);
}
// Most fills lie in one stretch of RAM, below the video window and without an offset that
// wraps: those go straight to it, as peek and poke do.
inline FarPtr memset(FarPtr dst, int value, std::uint16_t count) {
  std::uint8_t* ram = pc::detail::running_ram;
  const std::uint32_t linear = dst.linear();
  if (ram == nullptr || dst.off + std::uint32_t{count} > 0x10000u ||
      linear + count > pc::kVideoWindow) {
    return detail::memset_slow(dst, value, count);
  }
  std::memset(ram + linear, value, count);
  return dst;
}
FarPtr memcpy(FarPtr dst, FarPtr src, std::uint16_t count);

using FILE = pc::DosFile;
FILE* fopen(const char* name, const char* mode);
std::size_t fread(void* dst, std::size_t size, std::size_t count, FILE* stream);
std::size_t fread(FarPtr dst, std::uint16_t size, std::uint16_t count, FILE* stream);
inline int fgetc(FILE* stream) { return pc::DosFiles::get(stream); }  // -1 at the end, or on error
std::size_t fwrite(const void* src, std::size_t size, std::size_t count, FILE* stream);
std::size_t fwrite(FarPtr src, std::uint16_t size, std::uint16_t count, FILE* stream);
int fclose(FILE* stream);
int remove(const char* name);
int rename(const char* from, const char* to);

int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int puts(const char* text);
void gotoxy(int x, int y);  // column and row, counted from 1
int getch();

[[noreturn]] void exit(int status);

}  // namespace dos
