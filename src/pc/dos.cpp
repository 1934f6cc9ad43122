/*
 * Gives a DOS program its run-time calls by passing them to the parts of the current machine:
 * interrupts, memory, files, console and keyboard. Register records are copied into CpuRegs before
 * an interrupt and back after it. File data bound for far memory passes through a host buffer,
 * since the streams know only host pointers. Nothing is stored here, so a machine must be current
 * whenever these functions are called.
 */
#include "pc/dos.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace dos {
namespace {

static_assert(std::endian::native == std::endian::little,
              "REGS overlays byte registers on words as the real machine does");
// Eight and four 16-bit words without padding.
static_assert(sizeof(REGS) == 16 && sizeof(SREGS) == 8);

pc::Machine& machine() { return pc::Machine::current(); }

// ES and DS stay zero here; int86x fills them in afterwards. The incoming cflag is not passed on,
// so carry starts clear.
pc::CpuRegs load(const REGS& in) {
  pc::CpuRegs r;
  r.ax = in.x.ax;
  r.bx = in.x.bx;
  r.cx = in.x.cx;
  r.dx = in.x.dx;
  r.si = in.x.si;
  r.di = in.x.di;
  return r;
}

void store(const pc::CpuRegs& r, REGS& out) {
  out.x.ax = r.ax;
  out.x.bx = r.bx;
  out.x.cx = r.cx;
  out.x.dx = r.dx;
  out.x.si = r.si;
  out.x.di = r.di;
  out.x.cflag = r.carry ? 1 : 0;
}

}  // namespace

// The registers are worked on in a copy, so `in` and `out` may be the same record.
int int86(int number, REGS* in, REGS* out) {
  pc::CpuRegs r = load(*in);
  machine().interrupt(static_cast<std::uint8_t>(number), r);
  store(r, *out);
  return r.ax;
}

int int86x(int number, REGS* in, REGS* out, SREGS* segs) {
  pc::CpuRegs r = load(*in);
  // CS and SS in the record are neither read nor changed.
  r.es = segs->es;
  r.ds = segs->ds;
  machine().interrupt(static_cast<std::uint8_t>(number), r);
  store(r, *out);
  segs->es = r.es;
  segs->ds = r.ds;
  return r.ax;
}

void outportb(unsigned port, unsigned char value) {
  machine().out_port(static_cast<std::uint16_t>(port), value);
}

FarPtr malloc(std::uint16_t size) { return machine().heap().allocate(size); }

FarPtr farmalloc(std::uint32_t size) { return machine().heap().allocate(size); }

void farfree(FarPtr block) { machine().heap().release(block); }

namespace detail {

FarPtr memset_slow(FarPtr dst, int value, std::uint16_t count) {
  machine().memory().fill(dst, static_cast<std::uint8_t>(value), count);
  return dst;
}

}  // namespace detail

FarPtr memcpy(FarPtr dst, FarPtr src, std::uint16_t count) {
  machine().memory().copy(dst, src, count);
  return dst;
}

// DOS checks for Ctrl+C at its calls; here at every call that could change a file, so that a
// break never lands between a change and what completes it.
FILE* fopen(const char* name, const char* mode) {
  // Anything but a plain read counts as a possible change: "rb" passes without the check, while
  // "r+b" and "wb" make it.
  if (mode != nullptr && (mode[0] != 'r' || std::strchr(mode, '+') != nullptr)) {
    machine().check_break();
  }
  return machine().files().open(name, mode);
}

std::size_t fread(void* dst, std::size_t size, std::size_t count, FILE* stream) {
  return machine().files().read(dst, size, count, stream);
}

std::size_t fread(FarPtr dst, std::uint16_t size, std::uint16_t count, FILE* stream) {
  // Widening before multiplying matters: two 16-bit operands would be multiplied as int, which
  // 65535 * 65535 overflows.
  std::vector<std::uint8_t> buffer(std::size_t{size} * count);
  const std::size_t items = machine().files().read(buffer.data(), size, count, stream);
  // Only whole items reach the program's memory. If 10 bytes arrive for items of 4, two items, 8
  // bytes, are copied.
  machine().memory().from_host(dst, buffer.data(), static_cast<std::uint32_t>(items * size));
  return items;
}

std::size_t fwrite(const void* src, std::size_t size, std::size_t count, FILE* stream) {
  machine().check_break();
  return machine().files().write(src, size, count, stream);
}

std::size_t fwrite(FarPtr src, std::uint16_t size, std::uint16_t count, FILE* stream) {
  machine().check_break();
  std::vector<std::uint8_t> buffer(std::size_t{size} * count);
  machine().memory().to_host(buffer.data(), src, static_cast<std::uint32_t>(buffer.size()));
  return machine().files().write(buffer.data(), size, count, stream);
}

int fclose(FILE* stream) {
  // Closing can flush buffered data to the file, so a writable stream counts as a change; a
  // read-only one does not.
  if (stream->writable) machine().check_break();
  return machine().files().close(stream);
}

int remove(const char* name) {
  machine().check_break();
  return machine().files().remove(name);
}

int rename(const char* from, const char* to) {
  machine().check_break();
  return machine().files().rename(from, to);
}

int printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring pass uses up `args`, so the formatting pass needs its own copy, which must be
  // ended on the error path too.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  // The extra byte is for the terminator that vsnprintf writes; it is cut off again before the
  // text goes to the console.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(length));
  machine().console().write(text);
  return length;
}

int puts(const char* text) {
  machine().console().write(text);
  machine().console().write("\n");
  return 0;
}

void gotoxy(int x, int y) {
  if (x < 1 || x > pc::kTextColumns || y < 1 || y > pc::kTextRows) return;  // off the screen
  // The BIOS side takes row before column and counts from 0, so gotoxy(1, 1) becomes (0, 0).
  machine().video_bios().set_cursor(y - 1, x - 1);
}

int getch() {
  pc::Machine& m = machine();
  // The key is looked for again after each poll, so one already waiting is returned without
  // polling.
  while (!m.keyboard().has_key()) {
    if (!m.poll(pc::Wait::key)) return '\r';  // no input will come: as if Enter were pressed
  }
  return m.keyboard().take_char();
}

// Leaves by exception, so the stack unwinds to whoever runs the program and the host process does
// not end here.
void exit(int status) { throw pc::ProcessExit{status}; }

}  // namespace dos
