// What the program calls of its platform, under the platform's own names. These
// using-declarations hide the host's functions of the same names inside the program.
#pragma once

#include <cstdint>

#include "pc/dos.h"
#include "pc/hardware.h"

namespace glyphcut {

// The hardware's numbers: modes, geometry, ports, registers, interrupts, mouse functions.
using namespace pc::hardware;  // NOLINT(google-build-using-namespace)

using dos::FarPtr;
using dos::MK_FP;

using dos::BYTEREGS;
using dos::int86;
using dos::int86x;
using dos::outportb;
using dos::REGS;
using dos::SREGS;
using dos::WORDREGS;

using dos::farfree;
using dos::farmalloc;
using dos::malloc;
using dos::memcpy;
using dos::memset;

using dos::fclose;
using dos::fgetc;
using dos::FILE;
using dos::fopen;
using dos::fread;
using dos::fwrite;
using dos::remove;
using dos::rename;

using dos::exit;
using dos::getch;
using dos::gotoxy;
using dos::printf;
using dos::puts;

}  // namespace glyphcut
