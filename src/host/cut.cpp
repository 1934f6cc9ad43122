// glyphcut [OPTIONS] NAME: the program itself, in a window or headless with scripted input;
// headless with --screenshot and no script, a look at the picture that cuts nothing. With
// --mask K, the mask and the sprite of the icon saved are written beside it.
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/icon.h"
#include "core/names.h"
#include "disk/outputs.h"
#include "disk/reasons.h"
#include "host/art.h"
#include "host/commands.h"
#include "host/screenshot.h"
#include "host/signals.h"

namespace host {

namespace {
constexpr std::string_view kCutTakes[] = {"--window", "--headless",   "--select",
                                          "--events", "--screenshot", "--console",
                                          "--scale",  "--no-aspect",  "--mask"};
}  // namespace

const CommandLine kCutLine{Command::cut, "a cut", kCutTakes};

namespace {

// A script of a person's actions is read whole, and checked, before anything runs.
std::variant<std::vector<core::ScriptEvent>, std::string> read_script(const std::string& path) {
  const SmallFile file = read_small_file(path, "events", "a script of events");
  if (!file.error.empty()) return file.error;
  auto parsed = core::parse_script(file.text);
  if (auto* why = std::get_if<std::string>(&parsed)) return path + ": " + *why;
  return parsed;
}

// The front end of a look before the cut: no key comes, and the run is switched off when the
// program first asks where the mouse is (after the screenshot, which AtSelection takes).
class LookOnly : public pc::FrontEnd {
 public:
  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    static_cast<void>(machine);
    static_cast<void>(idle);
    return why == pc::Wait::key ? pc::Pump::no_more_input : pc::Pump::switched_off;
  }
};

// Whether a host path is longer than the system takes, as a whole or in one of its parts.
bool too_long(const std::string& path) {
  if (path.size() >= PATH_MAX) return true;
  std::size_t start = 0;
  for (std::size_t end; (end = path.find('/', start)) != std::string::npos; start = end + 1) {
    if (end - start > NAME_MAX) return true;
  }
  return path.size() - start > NAME_MAX;
}

}  // namespace

std::string write_masked(disk::Outputs& outputs, const std::string& icon, int k, std::size_t mask,
                         std::optional<std::size_t> sprite) {
  auto parsed = core::parse_icon(icon);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    return "no mask made: the icon written is not one: " + *why;
  }
  const core::MaskedIcon masked = core::masked_icon(std::get<core::Icon>(parsed), k);
  if (std::string why = outputs.write(mask, masked.mask); !why.empty()) return why;
  outputs.seal(mask);
  if (sprite) {
    if (std::string why = outputs.write(*sprite, masked.sprite); !why.empty()) return why;
    outputs.seal(*sprite);
  }
  return "";
}

int cut(Options options, const WindowOpener& open_window, const std::string& no_window) {
  // The names that the program will use, and the files that they stand for.
  std::vector<std::string> program_args = options.program_args;
  const std::string typed = program_args.empty() ? "" : program_args.front();
  std::optional<core::ProgramName> name;
  pc::DosFiles lookup;
  if (!program_args.empty()) {
    name = core::program_name(program_args.front(), lookup);
    options.program_args.front() = name->host;
    program_args.front() = name->bytes;
  }

  const bool scripted = options.select.has_value() || options.events_file.has_value();
  // Without NAME the program only prints its usage box: no window is ever wanted for that.
  const bool want_window = open_window && (options.front_end == FrontEndChoice::window ||
                                           (options.front_end == FrontEndChoice::automatic &&
                                            display_named() && !options.program_args.empty()));

  // Every file that the run may write, checked against every file that it reads before
  // anything runs: no output ever replaces an input, nor another output. A look writes only
  // its screenshot.
  disk::Outputs outputs;
  std::optional<std::size_t> icon_target;
  std::optional<std::size_t> screenshot_target;
  // A name too long for a file name is the program's to refuse.
  const bool named = name && !name->picture.empty() && !too_long(name->icon);
  if (options.events_file) {
    outputs.add_input(*options.events_file, "the events file '" + *options.events_file + "'");
  }
  if (named) outputs.add_input(name->picture, "the picture '" + name->picture + "'");
  // Art of another kind under the name typed, where NAME.PCX is not there.
  const ArtInstead art = named ? art_instead(typed, *name) : ArtInstead{};
  if (!art.refused.empty()) return fail(art.refused);
  if (art.applies()) outputs.add_input(art.art, "the picture '" + art.art + "'");
  if (named && (scripted || want_window || !options.screenshot)) {
    auto added = outputs.add(name->icon, "the icon '" + name->icon + "'", true);
    if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
    icon_target = std::get<std::size_t>(added);
  }
  // The mask and the sprite, made from the icon once it is proven.
  std::optional<std::size_t> mask_target;
  std::optional<std::size_t> sprite_target;
  if (icon_target && options.mask_colour) {
    const auto add_beside = [&](const char* extension, const char* what) {
      const std::string path = core::program_file(*name, extension, lookup);
      return outputs.add(path, std::string(what) + " '" + path + "'", true);
    };
    auto added = add_beside("MSK", "the mask");
    if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
    mask_target = std::get<std::size_t>(added);
    if (*options.mask_colour != 0) {
      added = add_beside("SPR", "the sprite");
      if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
      sprite_target = std::get<std::size_t>(added);
    }
  }
  if (options.screenshot) {
    auto added = outputs.add(*options.screenshot, "the screenshot '" + *options.screenshot + "'");
    if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
    screenshot_target = std::get<std::size_t>(added);
  }

  std::vector<core::ScriptEvent> events;
  if (options.select) {
    const auto& box = *options.select;
    events = core::select_script(box[0], box[1], box[2], box[3]);
  } else if (options.events_file) {
    auto script = read_script(*options.events_file);
    if (const auto* why = std::get_if<std::string>(&script)) return fail(*why);
    events = std::move(std::get<std::vector<core::ScriptEvent>>(script));
  }

  std::unique_ptr<pc::FrontEnd> front_end;
  if (want_window) {
    auto opened = open_window(options, events);
    if (auto* window = std::get_if<std::unique_ptr<pc::FrontEnd>>(&opened)) {
      front_end = std::move(*window);
    } else if (options.front_end == FrontEndChoice::window) {
      return fail(std::get<std::string>(opened));
    } else {
      fail(std::get<std::string>(opened) + "; running without a window");
    }
  }

  // Headless with a screenshot and no box: a look at the picture before the cut. The run goes
  // as far as the area selection, where the screenshot is taken, and is switched off there.
  const bool look = front_end == nullptr && !scripted && options.screenshot && name;
  pc::MachineConfig config;
  // Headless without a script, nothing moves a mouse: none is attached.
  config.mouse = front_end != nullptr || scripted || look;
  if (look) front_end = std::make_unique<LookOnly>();
  // Abandoning a box in the window starts the program again, on a fresh machine, as a new run
  // of it would; the screenshot, taken by the first run, is the same for every one.
  std::optional<pc::Machine> machine;
  std::optional<AtSelection> selection;
  pc::RunResult result{};
  do {
    if (machine) machine->attach(nullptr);
    selection.reset();
    machine.emplace(config);
    // A window plays its script at a pace of its own; headless, all of it is queued at once.
    if (front_end == nullptr) core::push_script(machine->input(), events);
    machine->console().set_host_output(stdout, options.console);
    if (name) machine->files().set_name_bytes(name->spelling);
    if (art.applies()) machine->files().serve(name->picture, art.pcx);
    machine->files().send_outputs_to(&outputs);
    const bool again = result.ending == pc::Ending::abandoned;
    selection.emplace(front_end.get(), outputs,
                      again ? std::optional<std::size_t>{} : screenshot_target);
    if (icon_target) selection->verify_icon_at(*icon_target);
    machine->attach(&*selection);
    const SignalsReach signals(*machine);
    result = machine->run(core::kGlyphcut, program_args);
  } while (result.ending == pc::Ending::abandoned && !interrupted());
  machine->attach(nullptr);
  front_end.reset();  // closes the window, if there is one
  std::fflush(stdout);

  if (look && result.ending == pc::Ending::switched_off) {
    if (const std::string problem = selection->screenshot_problem(); !problem.empty()) {
      return fail(problem);
    }
    if (interrupted()) return fail("interrupted; nothing was saved");
    if (const std::string why = outputs.commit(); !why.empty()) return fail(why);
    std::fprintf(stderr,
                 "glyphcut: the screen as the program shows it is in '%s'; nothing was cut. "
                 "Give a box from it with --select X1,Y1,X2,Y2 to cut it.\n",
                 options.screenshot->c_str());
    return 0;
  }
  if (const char* reason = core::stopped_reason(result.ending)) return fail(reason);
  // The proof of the saved icon: the file as it is on the disk, against the screen.
  if (result.status == 0 && name && selection->reached()) {
    const std::optional<core::Verdict> verdict = selection->verdict(*machine);
    if (!verdict || !verdict->verified) {
      return fail("'" + name->icon + "' is not the icon cut: " +
                  (verdict ? verdict->says : "it could not be checked"));
    }
    std::fprintf(stderr, "glyphcut: '%s' %s\n", name->icon.c_str(), verdict->says.c_str());
    if (mask_target) {
      const std::string written =
          outputs.read_back(*icon_target, core::kLargestBlock + 1).value_or("");
      if (const std::string why =
              write_masked(outputs, written, *options.mask_colour, *mask_target, sprite_target);
          !why.empty()) {
        return fail(why);
      }
    }
  }
  // What the user cannot see from the program's own words.
  if (result.status != 0 && name) {
    if (const auto& failure = machine->files().last_failure()) {
      using Step = pc::FileFailure::Step;
      // The program writes its icon into a file of its own beside it first: name the icon.
      const bool beside = failure->step == Step::create || failure->step == Step::write ||
                          failure->step == Step::close;
      fail(beside ? "cannot save '" + name->icon + "': " + disk::describe(*failure)
                  : disk::describe(*failure));
    } else if (!named) {
      fail("the name '" + options.program_args.front().substr(0, 40) +
           "...' is too long for the system: a file name has at most " + std::to_string(NAME_MAX) +
           " bytes, a path " + std::to_string(PATH_MAX - 1));
    } else if (const auto box = selection->too_large()) {
      const auto& [x1, y1, x2, y2] = *box;
      fail("the box " + std::to_string(x1) + "," + std::to_string(y1) + " to " +
           std::to_string(x2) + "," + std::to_string(y2) + " needs " +
           std::to_string(core::icon_block_size(std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1)) +
           " bytes, more than one image block holds (65535)");
    } else if (refused_as_deep(machine->console().transcript())) {
      if (const std::string hint = deep_picture_hint(name->picture); !hint.empty()) fail(hint);
    }
  }
  if (name && !config.mouse) {
    const bool automatic = options.front_end == FrontEndChoice::automatic;
    if (automatic && !no_window.empty()) {
      fail(no_window + "; give the box with --select X1,Y1,X2,Y2 or --events FILE");
    } else if (automatic && !display_named()) {
      fail(
          "no display was found for a window (neither DISPLAY nor WAYLAND_DISPLAY is set); "
          "without one, give the box with --select X1,Y1,X2,Y2 or --events FILE");
    } else {
      fail("headless, give the box with --select X1,Y1,X2,Y2 or --events FILE");
    }
  }
  if (selection->nothing_drawn()) {
    fail("warning: nothing of '" + (art.applies() ? art.art : name->picture) +
         "' was drawn: the program draws pictures of one or four planes, and only whole "
         "lines of them; the screen is empty and an icon cut from it is all colour 0");
  }
  if (const std::string problem = selection->screenshot_problem(); !problem.empty()) {
    fail(problem);
    return result.status == 0 ? kFailure : result.status;
  }
  if (result.status != 0) return result.status;
  if (interrupted()) return fail("interrupted; nothing was saved");
  const bool masked = mask_target && outputs.written(*mask_target);
  if (const std::string why = outputs.commit(); !why.empty()) return fail(why);
  if (masked) {
    const int k = *options.mask_colour;
    std::fprintf(stderr, "glyphcut: wrote %s%s%s, for colour %d transparent\n",
                 outputs.what(*mask_target).c_str(), sprite_target ? " and " : "",
                 sprite_target ? outputs.what(*sprite_target).c_str() : "", k);
  }
  return 0;
}

}  // namespace host
