#include "host/host.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "disk/reasons.h"
#include "host/commands.h"
#include "host/signals.h"

namespace host {
namespace {

// Why no window can be had in a build without the window program (GLYPHCUT_WINDOW=OFF).
constexpr char kNoWindowBuilt[] = "this glyphcut was built without a window";

// Whether the options and the environment alone ask for a window: the process goes to the
// window program at once, before any work, which it would only do again.
bool wants_window(const Options& options) {
  switch (options.command) {
    case Command::view:
      return display_named();
    case Command::cut:
      // Without NAME the program only prints its usage box: no window is wanted for that.
      return options.front_end == FrontEndChoice::window ||
             (options.front_end == FrontEndChoice::automatic && display_named() &&
              !options.program_args.empty());
    case Command::sheet:
    case Command::to_png:
    case Command::to_pcx:
    case Command::find_boxes:
    case Command::to_source:
      break;
  }
  return false;
}

// A script of a person's actions or a sheet of boxes is short; anything larger is not one (a
// device, a wrong file).
constexpr std::size_t kLargestSmallFile = 1 << 20;

}  // namespace

int fail(const std::string& message) {
  std::string shown;
  std::size_t start = 0;
  for (std::size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1) {
    shown += disk::printable(message.substr(start, end - start)) + "\n";
  }
  shown += disk::printable(message.substr(start));
  std::fflush(stdout);
  std::fprintf(stderr, "glyphcut: %s\n", shown.c_str());
  return kFailure;
}

SmallFile read_small_file(const std::string& path, const std::string& what,
                          const std::string& is_not) {
  std::ifstream in(path, std::ios::binary);
  const std::string cannot = "cannot read the " + what + " file '" + path + "': ";
  if (!in) return {"", cannot + disk::reason(errno)};
  std::string text(kLargestSmallFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return {"", cannot + disk::reason(errno)};
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kLargestSmallFile) {
    return {"", "the " + what + " file '" + path + "' is larger than 1 MiB: it is not " + is_not};
  }
  return {std::move(text), ""};
}

bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int run(const std::vector<std::string>& args, const FrontEnds& front_ends) {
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
  if (options.command == Command::cut && options.front_end == FrontEndChoice::window) {
    if (!front_ends.window_built()) {
      return fail(std::string(kNoWindowBuilt) +
                  "; run it headless, with --select X1,Y1,X2,Y2 or --events FILE");
    }
    if (!display_named()) {
      return fail("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
  }
  FrontEnds here = front_ends;
  if (front_ends.hand_over && wants_window(options)) {
    const std::string why = front_ends.hand_over();  // returns only when it failed
    if (options.command == Command::view || options.front_end == FrontEndChoice::window) {
      return fail(why);
    }
    fail(why + "; running without a window");
    here = {};
  }
  switch (options.command) {
    case Command::to_png:
      return icon_to_png(options);
    case Command::to_pcx:
      return art_to_pcx(options);
    case Command::to_source:
      return icon_to_source(options);
    case Command::view:
      if (!front_ends.window_built()) {
        if (options.over) {
          auto drawn = icon_over_picture(*options.view, options);
          if (const auto* why = std::get_if<std::string>(&drawn)) return fail(*why);
        } else if (auto loaded = load_icon(*options.view, options.palette);
                   const auto* why = std::get_if<std::string>(&loaded)) {
          return fail(*why);
        }
        return fail(std::string(kNoWindowBuilt) +
                    "; --to-png ICON.ICN OUT.png writes the icon as a picture instead");
      }
      return view_icon(options, here.view);
    case Command::sheet:
      return cut_sheet(options);
    case Command::find_boxes:
      return find_boxes(options);
    case Command::cut:
      break;
  }
  return cut(std::move(options), here.open_window, front_ends.window_built() ? "" : kNoWindowBuilt);
}

int process_main(int argc, char** argv, const FrontEnds& front_ends) {
  handle_signals();
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc), front_ends);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "glyphcut: internal error: %s\n", e.what());
    return 70;  // a fault of ours, not of the input
  }
}

}  // namespace host
