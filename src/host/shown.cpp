// The program run as far as its area selection, where the screen is taken: what --sheet cuts
// from, what --find-boxes looks at, and what --to-png, --view and --over show.
#include "core/names.h"
#include "disk/reasons.h"
#include "host/art.h"
#include "host/commands.h"
#include "host/signals.h"

namespace host {

namespace {

// What the program said, without its first line: why it would not show a picture.
std::string program_words(const std::string& transcript) {
  std::string words;
  std::size_t start = 0;
  // Only lines ended by '\n' are taken; text after the last one is left out.
  for (std::size_t end; (end = transcript.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = transcript.substr(start, end - start);
    if (line.empty() || line == "[ LOADING IMAGE ] - [ PLEASE WAIT ]") continue;
    words += (words.empty() ? "" : " ") + line;
  }
  return words;
}

}  // namespace

// Sets up a fresh machine, runs the program with `taker` attached, and turns the outcome into a
// screen or a reason with a status. The name bytes and any art have to be in place before the run
// starts.
SelectionScreen run_to_selection(const SelectionRun& run) {
  pc::Machine machine;
  if (run.words != nullptr) machine.console().set_host_output(run.words, run.console);
  machine.files().set_name_bytes(run.name.spelling);
  if (run.art.applies()) machine.files().serve(run.name.picture, run.art.pcx);
  core::ScreenAtSelection taker;
  taker.puts = run.puts;
  machine.attach(&taker);
  pc::RunResult result{};
  {
    // The inner block ends the signals' hold on the machine as soon as the run is over.
    const SignalsReach signals(machine);
    result = machine.run(core::kGlyphcut, run.args);
  }
  machine.attach(nullptr);
  if (run.words != nullptr) std::fflush(run.words);

  SelectionScreen shown;
  // Comes first, so an interrupted run gives no screen even if one had been taken.
  if (interrupted()) {
    shown.interrupted = true;
    shown.why = "interrupted";
    shown.status = kFailure;
    return shown;
  }
  if (taker.taken()) {
    shown.screen = ShownScreen{taker.planes, taker.palette, taker.nothing_drawn};
    return shown;
  }
  // A program that ended by itself with status 3 gives 3. A status of 0, or another kind of
  // ending, gives kFailure, since no screen was taken.
  shown.status =
      result.ending == pc::Ending::program && result.status != 0 ? result.status : kFailure;
  const std::string& transcript = machine.console().transcript();
  // The most specific reason wins: a failed put, then a file failure, then the program's own
  // words.
  if (!taker.put_failed.empty()) {
    shown.why = taker.put_failed;
  } else if (const auto& failure = machine.files().last_failure()) {
    shown.why = disk::describe(*failure);
  } else {
    // Words already on the user's screen are not said twice.
    if (const std::string words = program_words(transcript);
        run.words == nullptr && !words.empty()) {
      shown.why = "the program refused it: " + words;
    }
    // The hint is added to the program's words, or stands alone when those were already shown.
    if (refused_as_deep(transcript)) {
      if (const std::string hint = deep_picture_hint(run.name.picture); !hint.empty()) {
        shown.why += (shown.why.empty() ? "" : "\n") + hint;
      }
    }
    if (shown.why.empty()) shown.why = "the program did not show it";
  }
  return shown;
}

std::variant<ShownScreen, std::string> show_picture(const std::string& typed,
                                                    std::vector<core::Put> puts,
                                                    const std::string& cannot) {
  pc::DosFiles lookup;
  const core::ProgramName name = core::program_name(typed, lookup);
  const ArtInstead art = art_instead(typed, name);
  if (!art.refused.empty()) return art.refused;
  // With nullptr for the words, the program's output is not shown to the user, so its refusal
  // comes back in `why`.
  SelectionScreen shown = run_to_selection({name, art, {name.bytes}, nullptr, {}, std::move(puts)});
  if (shown.screen) return std::move(*shown.screen);
  return cannot + " '" + name.picture + "': " + shown.why;
}

}  // namespace host
