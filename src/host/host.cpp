#include "host/host.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/options.h"
#include "host/screenshot.h"
#include "host/script.h"
#include "main/glyphcut.h"

namespace host {
namespace {

constexpr int kUsageError = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "glyphcut: %s\n", message.c_str());
  return kUsageError;
}

std::variant<std::vector<ScriptEvent>, std::string> read_script(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the events file '" + path + "'";
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = parse_script(text.str());
  if (auto* why = std::get_if<std::string>(&parsed)) return path + ": " + *why;
  return parsed;
}

// No window: scripted input, and the screenshot taken when the selection begins, which is
// when the program first asks where the mouse is.
class Headless : public pc::FrontEnd {
 public:
  Headless(std::vector<ScriptEvent> events, std::optional<std::string> screenshot)
      : input_(std::move(events)), screenshot_(std::move(screenshot)) {}

  bool pump(pc::Machine& machine, pc::Wait why) override {
    if (why == pc::Wait::mouse && screenshot_ && !taken_ && machine.ega() != nullptr) {
      taken_ = true;
      error_ =
          write_png(*screenshot_, screen_rgb(*machine.ega()), pc::kScreenWidth, pc::kScreenHeight);
    }
    return input_.pump(machine, why);
  }

  // Empty when all went well, else why the screenshot is missing.
  [[nodiscard]] std::string screenshot_problem() const {
    if (!screenshot_) return "";
    if (!taken_) return "no screenshot: the run ended before the area selection began";
    return error_;
  }

 private:
  ScriptedInput input_;
  std::optional<std::string> screenshot_;
  bool taken_ = false;
  std::string error_;
};

}  // namespace

const pc::Program kGlyphcut{&glyphcut::load_program, &glyphcut::main};

int run(const std::vector<std::string>& args) {
  auto parsed = parse_options(args);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    return fail(*why + "\nTry 'glyphcut --help'.");
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("glyphcut %s\n", GLYPHCUT_VERSION);
    return 0;
  }
  if (options.front_end == FrontEndChoice::window) {
    return fail("this build has no window front end yet; use --headless with --select or --events");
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

  pc::MachineConfig config;
  config.mouse =
      options.select.has_value() || options.events_file.has_value();  // headless: else no mouse
  pc::Machine machine(config);
  machine.console().set_host_output(stdout, options.console);
  Headless front_end(std::move(events), options.screenshot);
  machine.attach(&front_end);
  const int status = machine.run(kGlyphcut, options.program_args);
  if (const std::string problem = front_end.screenshot_problem(); !problem.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "glyphcut: %s\n", problem.c_str());
    return status == 0 ? kUsageError : status;
  }
  return status;
}

}  // namespace host
