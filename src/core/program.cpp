/*
 * Runs the program up to its first wait for something other than a key, then takes the screen and
 * ends the run. At that wait the pump draws the requested blocks through the program's own
 * graphics library, copies out the planes and palette, and answers switched_off. An ending is put
 * into words separately, for runs that stop early.
 */
#include "core/program.h"

#include "pc/dos.h"
#include "tool/gfx/graphics.h"
#include "tool/main/glyphcut.h"

namespace core {

const pc::Program kGlyphcut{&glyphcut::load_program, &glyphcut::main};

// draw() casts a PutMode straight to the library's number, so the two sets must agree value for
// value.
static_assert(static_cast<std::int16_t>(PutMode::copy_put) == glyphcut::kCopyPut &&
              static_cast<std::int16_t>(PutMode::xor_put) == glyphcut::kXorPut &&
              static_cast<std::int16_t>(PutMode::or_put) == glyphcut::kOrPut &&
              static_cast<std::int16_t>(PutMode::and_put) == glyphcut::kAndPut &&
              static_cast<std::int16_t>(PutMode::not_put) == glyphcut::kNotPut);

namespace {

// Draws a block as the program would: from a buffer of its heap, by the library's putimage
// on the graphics screen that the program set up. Returns why it could not.
std::string draw(pc::Machine& machine, const Put& put) {
  const auto size = static_cast<std::uint32_t>(put.block.size());
  const pc::FarPtr buffer = dos::farmalloc(size);
  if (buffer.is_null()) {
    return "the machine has no room left for a block of " + std::to_string(size) + " bytes";
  }
  machine.memory().from_host(buffer, put.block.data(), size);
  // Reading graphresult resets it, so an error left by the program is not taken for one of this
  // putimage, which returns nothing itself.
  static_cast<void>(glyphcut::graphresult());
  glyphcut::putimage(static_cast<std::int16_t>(put.x), static_cast<std::int16_t>(put.y), buffer,
                     static_cast<std::int16_t>(put.mode));
  const std::int16_t result = glyphcut::graphresult();
  // The result is already held, so the buffer is freed on success and failure alike.
  dos::farfree(buffer);
  if (result != glyphcut::kGrOk) return glyphcut::grapherrormsg(result);
  return "";
}

}  // namespace

pc::Pump ScreenAtSelection::pump(pc::Machine& machine, pc::Wait why, bool idle) {
  static_cast<void>(idle);
  if (why == pc::Wait::key) return pc::Pump::no_more_input;
  const pc::Ega& ega = *machine.ega();
  // Must be read before the loop, whose own drawing would count as writing to the screen.
  nothing_drawn = !ega.written_since_clear();
  for (const Put& put : puts) {
    put_failed = draw(machine, put);
    // The first failure ends the run with its reason in put_failed; later puts are not tried, and
    // planes and palette are not filled in.
    if (!put_failed.empty()) return pc::Pump::switched_off;
  }
  planes.assign(ega.cells(), ega.cells() + pc::kBytesPerRow * pc::kScreenHeight);
  palette = ega.palette_registers();
  return pc::Pump::switched_off;
}

const char* stopped_reason(pc::Ending ending) {
  switch (ending) {
    case pc::Ending::switched_off:
      return "the window was closed; nothing was saved";
    case pc::Ending::interrupted:
      return "interrupted; nothing was saved";
    case pc::Ending::input_ended:
      return "the scripted input ended while the program was still waiting for the mouse; "
             "nothing was saved";
    case pc::Ending::abandoned:
      return "the box was abandoned; nothing was saved";
    case pc::Ending::left:
      return "Escape was pressed; nothing was saved";
    case pc::Ending::program:
      break;
  }
  // Null means that the program ended by itself, so there is no early stop to explain.
  return nullptr;
}

}  // namespace core
