#include "host/host.h"

#include <signal.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/icon_file.h"
#include "host/names.h"
#include "host/reasons.h"
#include "host/screenshot.h"
#include "host/sheet.h"
#include "host/verify.h"
#include "tool/main/glyphcut.h"

namespace host {
namespace {

constexpr int kUsageError = 2;

// Why no window can be had in a build without the window program (GLYPHCUT_WINDOW=OFF).
constexpr char kNoWindowBuilt[] = "this glyphcut was built without a window";

int fail(const std::string& message) {
  std::fprintf(stderr, "glyphcut: %s\n", message.c_str());
  return kUsageError;
}

// A script of a person's actions is short; anything larger is not one (a device, a wrong file).
constexpr std::size_t kLargestScript = 1 << 20;

// A script or a sheet, whole, or `error` says why not. `what` names the file in messages and
// `is_not` what a larger file cannot be.
struct SmallFile {
  std::string text;
  std::string error;
};
SmallFile read_small_file(const std::string& path, const std::string& what,
                          const std::string& is_not) {
  std::ifstream in(path, std::ios::binary);
  const std::string cannot = "cannot read the " + what + " file '" + path + "': ";
  if (!in) return {"", cannot + reason(errno)};
  std::string text(kLargestScript + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return {"", cannot + reason(errno)};
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kLargestScript) {
    return {"", "the " + what + " file '" + path + "' is larger than 1 MiB: it is not " + is_not};
  }
  return {std::move(text), ""};
}

std::variant<std::vector<ScriptEvent>, std::string> read_script(const std::string& path) {
  const SmallFile file = read_small_file(path, "events", "a script of events");
  if (!file.error.empty()) return file.error;
  auto parsed = parse_script(file.text);
  if (auto* why = std::get_if<std::string>(&parsed)) return path + ": " + *why;
  return parsed;
}

// Whether two host paths name the same file, or would once written: links and ".." count, and
// so does the case of the file's name, since the program finds its files without regard to it.
bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code missing;  // either may not exist yet
  if (fs::equivalent(a, b, missing)) return true;
  std::error_code error_a;
  std::error_code error_b;
  const fs::path x = fs::weakly_canonical(fs::absolute(pc::link_target(a), error_a), error_a);
  const fs::path y = fs::weakly_canonical(fs::absolute(pc::link_target(b), error_b), error_b);
  return !error_a && !error_b && x.parent_path() == y.parent_path() &&
         ::strcasecmp(x.filename().c_str(), y.filename().c_str()) == 0;
}

// Ctrl+C, SIGTERM and a closed terminal end the run at its next wait or file change, which
// leaves nothing half written. A second signal ends the process at once.
std::atomic<pc::Machine*> g_running{nullptr};
std::atomic<bool> g_signalled{false};
static_assert(std::atomic<pc::Machine*>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

extern "C" void on_signal(int number) {
  pc::Machine* machine = g_running.load();
  if (machine == nullptr || g_signalled.exchange(true)) {
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  machine->request_break();
}

class SignalsEndTheRun {
 public:
  explicit SignalsEndTheRun(pc::Machine& machine) {
    g_running.store(&machine);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], &action, &previous_[i]);
    }
  }
  ~SignalsEndTheRun() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    g_running.store(nullptr);
  }
  SignalsEndTheRun(const SignalsEndTheRun&) = delete;
  SignalsEndTheRun& operator=(const SignalsEndTheRun&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

// Why a run that the program did not end saved nothing, for stderr.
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

// The front end that takes the screen as the program shows a picture: the planes and the
// palette registers when it first asks where the mouse is. Then the run is switched off.
class ScreenAtSelection : public pc::FrontEnd {
 public:
  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    static_cast<void>(idle);
    if (why == pc::Wait::key) return pc::Pump::no_more_input;
    const pc::Ega& ega = *machine.ega();
    palette = ega.palette_registers();
    planes.assign(ega.cells(), ega.cells() + pc::kBytesPerRow * pc::kScreenHeight);
    return pc::Pump::switched_off;
  }
  std::optional<std::array<std::uint8_t, 16>> palette;
  Planes planes;
};

const char* stopped_reason(pc::Ending ending) {
  switch (ending) {
    case pc::Ending::switched_off:
      return "the window was closed; nothing was saved";
    case pc::Ending::interrupted:
      return "interrupted; nothing was saved";
    case pc::Ending::input_ended:
      return "the scripted input ended while the program was still waiting for the mouse; "
             "nothing was saved";
    case pc::Ending::program:
      break;
  }
  return nullptr;
}

}  // namespace

const pc::Program kGlyphcut{&glyphcut::load_program, &glyphcut::main};

bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The colours that the program shows `typed` in, as `glyphcut typed` would load it.
std::variant<std::array<std::uint8_t, 16>, std::string> picture_palette(const std::string& typed) {
  pc::DosFiles lookup;
  const ProgramName name = program_name(typed, lookup);
  pc::Machine machine;
  machine.files().set_name_bytes(name.spelling);
  ScreenAtSelection taker;
  machine.attach(&taker);
  static_cast<void>(machine.run(kGlyphcut, {name.bytes}));
  machine.attach(nullptr);
  if (taker.palette) return *taker.palette;
  std::string why = "the program could not show it";
  if (const auto& failure = machine.files().last_failure()) why = describe(*failure);
  return "cannot take the colours of '" + name.picture + "': " + why;
}

// glyphcut --sheet BOXES NAME: one run of the program as far as its area selection, then the
// image block of every box on that screen, written all together or not at all.
int cut_sheet(const std::string& sheet_path, const ProgramName& name,
              const std::vector<std::string>& program_args, pc::HostEncoding console) {
  const SmallFile file = read_small_file(sheet_path, "sheet", "a sheet of boxes");
  if (!file.error.empty()) return fail(file.error);
  auto parsed = parse_sheet(file.text);
  if (const auto* why = std::get_if<std::string>(&parsed)) return fail(sheet_path + ", " + *why);
  const auto& lines = std::get<std::vector<SheetLine>>(parsed);

  pc::Machine machine;
  machine.console().set_host_output(stdout, console);
  machine.files().set_name_bytes(name.spelling);
  ScreenAtSelection taker;
  machine.attach(&taker);
  const pc::RunResult result = machine.run(kGlyphcut, program_args);
  machine.attach(nullptr);
  std::fflush(stdout);
  if (taker.planes.empty()) {
    std::string why = "the program did not show it";
    if (const auto& failure = machine.files().last_failure()) why = describe(*failure);
    fail("nothing was cut from '" + name.picture + "': " + why);
    return result.ending == pc::Ending::program && result.status != 0 ? result.status : kUsageError;
  }

  const std::filesystem::path folder = std::filesystem::path(name.picture).parent_path();
  std::vector<NewFile> files;
  std::string written;
  for (const SheetLine& line : lines) {
    const auto& b = line.box;
    files.push_back({(folder / (line.icon + ".ICN")).string(),
                     image_block(taker.planes, 0, b[0], b[1], b[2], b[3]), line.line});
    written += " " + line.icon + ".ICN";
  }
  if (std::string why = write_all_or_nothing(files); !why.empty()) {
    return fail(sheet_path + ", " + why + "; nothing was replaced");
  }
  std::fprintf(stderr, "glyphcut: cut %zu icons from '%s':%s\n", files.size(), name.picture.c_str(),
               written.c_str());
  return 0;
}

// An icon file and the colours to show it in: the default EGA ones, or those that the program
// shows `picture` in. Or why not, for the user.
struct ShownIcon {
  Icon icon;
  std::array<std::uint8_t, 16> palette = pc::kDefaultPalette;
};
std::variant<ShownIcon, std::string> load_icon(const std::string& icon_path,
                                               const std::optional<std::string>& picture) {
  std::FILE* file = std::fopen(icon_path.c_str(), "rb");
  if (file == nullptr) return "cannot read the icon '" + icon_path + "': " + reason(errno);
  std::string bytes(0x10000, '\0');  // one more than any image block
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  const bool unreadable = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (unreadable) return "cannot read the icon '" + icon_path + "': " + reason(error);
  auto parsed = parse_icon(bytes);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    return "'" + icon_path + "' is not an icon: " + *why;
  }
  ShownIcon shown{std::get<Icon>(std::move(parsed))};
  if (picture) {
    auto taken = picture_palette(*picture);
    if (const auto* why = std::get_if<std::string>(&taken)) return *why;
    shown.palette = std::get<std::array<std::uint8_t, 16>>(taken);
  }
  return shown;
}

// glyphcut --to-png ICON OUT [--palette PICTURE]
int icon_to_png(const std::string& icon_path, const std::string& png_path,
                const std::optional<std::string>& picture) {
  if (same_file(png_path, icon_path) || (picture && same_file(png_path, *picture))) {
    return fail("the PNG '" + png_path + "' would replace an input; choose another name");
  }
  auto loaded = load_icon(icon_path, picture);
  if (const auto* why = std::get_if<std::string>(&loaded)) return fail(*why);
  const ShownIcon& shown = std::get<ShownIcon>(loaded);
  const Icon& icon = shown.icon;
  if (const std::string why =
          write_png(png_path, icon_rgb(icon, shown.palette), icon.width, icon.height);
      !why.empty()) {
    return fail(why);
  }
  return 0;
}

// glyphcut --view ICON [--palette PICTURE] [--scale N]
int view_icon(const std::string& icon_path, const std::optional<std::string>& picture, int scale,
              const ImageViewer& view) {
  auto loaded = load_icon(icon_path, picture);
  if (const auto* why = std::get_if<std::string>(&loaded)) return fail(*why);
  if (!view) {
    return fail(std::string(kNoWindowBuilt) +
                "; --to-png ICON.ICN OUT.png writes the icon as a picture instead");
  }
  if (!display_named()) {
    return fail(
        "no display to show the icon on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "--to-png ICON.ICN OUT.png writes it as a picture instead");
  }
  const ShownIcon& shown = std::get<ShownIcon>(loaded);
  const Icon& icon = shown.icon;
  std::string title = "GLYPHCUT - " + std::filesystem::path(icon_path).filename().string() + " - " +
                      std::to_string(icon.width) + " x " + std::to_string(icon.height);
  if (picture) title += " in the colours of " + std::filesystem::path(*picture).filename().string();
  const std::string why =
      view(title, icon_rgb(icon, shown.palette), icon.width, icon.height, scale);
  return why.empty() ? 0 : fail(why);
}

int run(const std::vector<std::string>& args, const WindowOpener& open_window,
        const ImageViewer& view) {
  auto parsed = parse_options(args);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    return fail(*why + "\nTry 'glyphcut --help'.");
  }
  Options options = std::move(std::get<Options>(parsed));
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("glyphcut %s\n", GLYPHCUT_VERSION);
    return 0;
  }
  if (options.to_png) {
    return icon_to_png((*options.to_png)[0], (*options.to_png)[1], options.palette);
  }
  if (options.view) return view_icon(*options.view, options.palette, options.scale, view);
  if (options.front_end == FrontEndChoice::window && !open_window) {
    return fail(std::string(kNoWindowBuilt) +
                "; run it headless, with --select X1,Y1,X2,Y2 or --events FILE");
  }
  if (options.front_end == FrontEndChoice::window && !display_named()) {
    return fail("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
  }

  // The names that the program will use, and the files that they stand for.
  std::vector<std::string> program_args = options.program_args;
  std::optional<ProgramName> name;
  pc::DosFiles lookup;
  if (!program_args.empty()) {
    name = program_name(program_args.front(), lookup);
    options.program_args.front() = name->host;
    program_args.front() = name->bytes;
  }
  if (options.screenshot && name) {
    // No output ever replaces an input, nor the other output.
    for (const auto& [path, what] :
         {std::pair{name->picture, "the picture"}, {name->icon, "the icon"}}) {
      if (same_file(*options.screenshot, path)) {
        return fail("the screenshot '" + *options.screenshot + "' would replace " + what +
                    "; choose another name");
      }
    }
  }

  if (options.sheet) {
    if (!name) return fail("--sheet needs NAME, the picture to cut the icons from");
    return cut_sheet(*options.sheet, *name, program_args, options.console);
  }

  std::vector<ScriptEvent> events;
  if (options.select) {
    const auto& box = *options.select;
    events = select_script(box[0], box[1], box[2], box[3]);
  } else if (options.events_file) {
    auto script = read_script(*options.events_file);
    if (const auto* why = std::get_if<std::string>(&script)) return fail(*why);
    events = std::move(std::get<std::vector<ScriptEvent>>(script));
  }
  const bool scripted = options.select.has_value() || options.events_file.has_value();

  // Without NAME the program only prints its usage box: no window is ever wanted for that.
  std::unique_ptr<pc::FrontEnd> front_end;
  const bool want_window = options.front_end == FrontEndChoice::window ||
                           (options.front_end == FrontEndChoice::automatic && open_window &&
                            display_named() && !options.program_args.empty());
  if (want_window) {
    auto opened = open_window(options, events);
    if (auto* window = std::get_if<std::unique_ptr<pc::FrontEnd>>(&opened)) {
      front_end = std::move(*window);
    } else if (options.front_end == FrontEndChoice::window) {
      return fail(std::get<std::string>(opened));
    } else {
      std::fprintf(stderr, "glyphcut: %s; running without a window\n",
                   std::get<std::string>(opened).c_str());
    }
  }

  // Headless with a screenshot and no box: a look at the picture before the cut. The run goes
  // as far as the area selection, where the screenshot is taken, and is switched off there.
  const bool look = front_end == nullptr && !scripted && options.screenshot && name;
  pc::MachineConfig config;
  // Headless without a script, nothing moves a mouse: none is attached.
  config.mouse = front_end != nullptr || scripted || look;
  if (look) {
    front_end = std::make_unique<LookOnly>();
  } else if (front_end == nullptr) {
    front_end = std::make_unique<ScriptedInput>(std::move(events));
  }
  pc::Machine machine(config);
  machine.console().set_host_output(stdout, options.console);
  if (name) machine.files().set_name_bytes(name->spelling);

  AtSelection selection(*front_end, options.screenshot);
  if (name) selection.verify_icon_at(name->icon);
  machine.attach(&selection);
  pc::RunResult result{};
  {
    const SignalsEndTheRun signals(machine);
    result = machine.run(kGlyphcut, program_args);
  }
  machine.attach(nullptr);
  front_end.reset();  // closes the window, if there is one
  std::fflush(stdout);

  if (look && result.ending == pc::Ending::switched_off) {
    if (const std::string problem = selection.screenshot_problem(); !problem.empty()) {
      return fail(problem);
    }
    std::fprintf(stderr,
                 "glyphcut: the screen as the program shows it is in '%s'; nothing was cut. "
                 "Give a box from it with --select X1,Y1,X2,Y2 to cut it.\n",
                 options.screenshot->c_str());
    return 0;
  }
  if (const char* reason = stopped_reason(result.ending)) return fail(reason);
  // The proof of the saved icon: the file as it is on the disk, against the screen.
  if (result.status == 0 && name && selection.reached()) {
    const std::optional<Verdict> verdict = selection.verdict(machine);
    if (!verdict || !verdict->verified) {
      return fail("'" + name->icon + "' is not the icon cut: " +
                  (verdict ? verdict->says : "it could not be checked"));
    }
    std::fprintf(stderr, "glyphcut: '%s' %s\n", name->icon.c_str(), verdict->says.c_str());
  }
  // What the user cannot see from the program's own words.
  if (result.status != 0 && name) {
    if (const auto& failure = machine.files().last_failure()) {
      using Step = pc::FileFailure::Step;
      // The program writes its icon into a file of its own beside it first: name the icon.
      const bool beside = failure->step == Step::create || failure->step == Step::write ||
                          failure->step == Step::close;
      fail(beside ? "cannot save '" + name->icon + "': " + describe(*failure) : describe(*failure));
    }
  }
  if (name && !config.mouse) {
    const bool automatic = options.front_end == FrontEndChoice::automatic;
    if (automatic && !open_window) {
      fail(std::string(kNoWindowBuilt) +
           "; give the box with --select X1,Y1,X2,Y2 or --events FILE");
    } else if (automatic && !display_named()) {
      fail(
          "no display was found for a window (neither DISPLAY nor WAYLAND_DISPLAY is set); "
          "without one, give the box with --select X1,Y1,X2,Y2 or --events FILE");
    } else {
      fail("headless, give the box with --select X1,Y1,X2,Y2 or --events FILE");
    }
  }
  if (selection.nothing_drawn()) {
    fail("warning: nothing of '" + name->picture +
         "' was drawn: the program draws pictures of one or four planes, and only whole "
         "lines of them; the screen is empty and an icon cut from it is all colour 0");
  }
  if (const std::string problem = selection.screenshot_problem(); !problem.empty()) {
    fail(problem);
    return result.status == 0 ? kUsageError : result.status;
  }
  return result.status;
}

int process_main(int argc, char** argv, const WindowOpener& open_window, const ImageViewer& view) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc), open_window, view);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "glyphcut: internal error: %s\n", e.what());
    return 70;  // a fault of ours, not of the input
  }
}

}  // namespace host
