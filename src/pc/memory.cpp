/*
 * Routes reads and writes of the address space either to RAM or to the adapter behind the video
 * window. Block operations are cut into runs that cross neither a wrap nor an edge of the window,
 * so the first address of a run decides how the whole run is handled. Without an adapter the
 * window reads as FFh and ignores writes.
 */
#include "pc/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pc/ega.h"

namespace pc {
namespace {

constexpr std::uint32_t kVideoBase = kVideoWindow;
constexpr std::uint32_t kVideoEnd = kVideoWindow + 0x10000;

bool in_video(std::uint32_t linear) { return linear >= kVideoBase && linear < kVideoEnd; }

// How many bytes from p on need no wrap of the offset or of the address space and lie
// wholly in RAM or wholly in the video window, up to count.
std::uint32_t stretch(FarPtr p, std::uint32_t count) {
  // From 9FFFh:0008h, linear 9FFF8h, a count of 20 gives a run of 8 up to the window at A0000h,
  // and the next call gives the other 12. The linear address must be below kAddressSpace, or the
  // run could be 0 and the callers' loops would not advance.
  const std::uint32_t linear = p.linear();
  std::uint32_t run = std::min<std::uint32_t>(count, 0x10000u - p.off);
  run = std::min(run, kAddressSpace - linear);
  if (linear < kVideoBase) {
    run = std::min(run, kVideoBase - linear);
  } else if (linear < kVideoEnd) {
    run = std::min(run, kVideoEnd - linear);
  }
  return run;
}

// Calls f(linear, length) for each such stretch of a far block.
template <typename F>
void for_each_run(FarPtr p, std::uint32_t count, F&& f) {
  while (count > 0) {
    const std::uint32_t run = stretch(p, count);
    f(p.linear(), run);
    p += run;
    count -= run;
  }
}

}  // namespace

void Memory::FreeDeleter::operator()(std::uint8_t* p) const { std::free(p); }

Memory::Memory(Ega* ega)
    : ram_(static_cast<std::uint8_t*>(std::calloc(kAddressSpace, 1))), ega_(ega) {
  if (!ram_) throw std::bad_alloc();
}

std::uint8_t Memory::read(std::uint32_t linear) {
  linear &= kAddressMask;
  if (in_video(linear)) {
    return ega_ ? ega_->read(static_cast<std::uint16_t>(linear - kVideoBase)) : 0xFF;
  }
  return ram_[linear];
}

void Memory::write(std::uint32_t linear, std::uint8_t value) {
  linear &= kAddressMask;
  if (in_video(linear)) {
    if (ega_) ega_->write(static_cast<std::uint16_t>(linear - kVideoBase), value);
    return;  // without an adapter nothing answers there
  }
  ram_[linear] = value;
}

void Memory::fill(FarPtr dst, std::uint8_t value, std::uint32_t count) {
  for_each_run(dst, count, [&](std::uint32_t linear, std::uint32_t run) {
    if (in_video(linear)) {
      for (std::uint32_t i = 0; i < run; ++i) write(linear + i, value);
    } else {
      std::memset(ram_.get() + linear, value, run);
    }
  });
}

void Memory::copy(FarPtr dst, FarPtr src, std::uint32_t count) {
  while (count > 0) {
    // Source and destination may reach a boundary at different places; the shorter stretch keeps
    // both sides uniform for this round.
    const std::uint32_t n = std::min(stretch(dst, count), stretch(src, count));
    const std::uint32_t d = dst.linear();
    const std::uint32_t s = src.linear();
    const bool to_video = in_video(d);
    const bool from_video = in_video(s);
    if (!to_video && !from_video) {
      if (d <= s || s + n <= d) {
        std::memmove(ram_.get() + d, ram_.get() + s, n);  // as an ascending copy would
      } else {
        // The destination starts inside the source, so bytes just written are read again. With s =
        // 100, d = 101 and n = 4, the byte at 100 ends up in 101 to 104; memmove would preserve
        // the source instead.
        for (std::uint32_t i = 0; i < n; ++i) ram_[d + i] = ram_[s + i];  // repeats the pattern
      }
    } else if (to_video && !from_video) {
      if (ega_) ega_->write_block(static_cast<std::uint16_t>(d - kVideoBase), ram_.get() + s, n);
    } else {
      // Each read must come directly before its write: reading the window loads the adapter's
      // latches, and a write to the window may store what they hold. Reading a whole block first
      // would leave just the last byte's latches.
      for (std::uint32_t i = 0; i < n; ++i) write(d + i, read(s + i));
    }
    dst += n;
    src += n;
    count -= n;
  }
}

void Memory::to_host(void* dst, FarPtr src, std::uint32_t count) {
  auto* out = static_cast<std::uint8_t*>(dst);
  for_each_run(src, count, [&](std::uint32_t linear, std::uint32_t run) {
    if (in_video(linear)) {
      if (ega_) {
        ega_->read_block(static_cast<std::uint16_t>(linear - kVideoBase), out, run);
      } else {
        std::memset(out, 0xFF, run);
      }
    } else {
      std::memcpy(out, ram_.get() + linear, run);
    }
    out += run;
  });
}

void Memory::from_host(FarPtr dst, const void* src, std::uint32_t count) {
  const auto* in = static_cast<const std::uint8_t*>(src);
  for_each_run(dst, count, [&](std::uint32_t linear, std::uint32_t run) {
    if (in_video(linear)) {
      for (std::uint32_t i = 0; i < run; ++i) write(linear + i, in[i]);
    } else {
      std::memcpy(ram_.get() + linear, in, run);
    }
    in += run;
  });
}

}  // namespace pc
