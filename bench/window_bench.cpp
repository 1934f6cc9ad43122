// The window's speed figures, on an Xvfb server of the bench's own, for a busy 640 x 350
// picture shown at scale 1:
//
//   start      fork of `glyphcut --window --scale 1 --no-aspect` to the first frame: the
//              first time the window's pixels (read from the root with XGetImage every half
//              millisecond) show the whole picture, the driver's arrow aside; median of
//              several runs.
//   idle       over 5 s of waiting for the button with the pointer still: the wake-ups of the
//              glyphcut process (voluntary context switches of all its threads,
//              /proc/PID/task/*/status) a second, and its CPU time (/proc/PID/stat) as a
//              share of one core.
//   drag       the same while the button is held and the pointer sweeps the whole screen
//              in steps of a few pixels at 120 Hz for 3 s; the X server's share is shown
//              beside it, not counted in.
//   motion     from the moment the X server has taken a pointer motion (XTEST, then
//              XSync) to the first read of the screen that shows something new at the
//              pointer's new place (the arrow, and while the button is held the box's
//              corner too); motions 120-150 ms apart, so each starts from a program that
//              has gone back to waiting.
//
// The pointer is driven with XTEST on the bench's own connection, so its timing is the X
// server's and not that of a helper process. Screen reads cost the X server some time too,
// which slightly lengthens what they measure. Run it by hand: bench_window [RUNS]
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/pcx_fixture.h"
#include "window/x_session.h"

namespace {

using namespace window::testing;
using namespace std::chrono_literals;

constexpr int kWidth = 640, kHeight = 350;
constexpr int kStatusLine = 20;  // the window's own line below the screen, at scale 1

// Short runs and single bytes, as drawings have, in every colour.
std::vector<std::vector<int>> busy_picture() {
  std::vector<std::vector<int>> pixels(kHeight, std::vector<int>(kWidth));
  for (std::size_t y = 0; y < kHeight; ++y) {
    for (std::size_t x = 0; x < kWidth; ++x) pixels[y][x] = ((x / 5) ^ (y / 3) ^ (x * y / 97)) & 15;
  }
  return pixels;
}

Image shown(const std::vector<std::vector<int>>& pixels) {
  const auto& map = fixture::Header{}.colormap;
  Image image{kWidth, kHeight, {}};
  for (const auto& row : pixels) {
    for (const int c : row) {
      const auto at = static_cast<std::size_t>(3 * c);
      image.rgb.push_back(
          static_cast<std::uint32_t>(map[at] << 16 | map[at + 1] << 8 | map[at + 2]));
    }
  }
  return image;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size()));
  return v[std::min(v.size() - 1, at)];
}

class Bench {
 public:
  Bench() : picture_(shown(busy_picture())) {
    dir_.write("BENCH.PCX", fixture::planar_picture(busy_picture()));
  }

  [[nodiscard]] const XServer& x() const { return x_; }

  // The window's inside once it shows the picture, the arrow aside; nothing if that did not
  // happen within 15 s. A window that is replaced while it opens is followed to the new one.
  std::optional<Rect> wait_for_picture(Glyphcut& run) const {
    std::optional<Rect> shown;
    wait_until(
        [&] {
          const ::Window w = x_.find_window("GLYPHCUT");
          if (w == 0) return !run.running();
          Rect area = x_.client_area(w);
          if (area.width != kWidth || area.height != kHeight + kStatusLine) return false;
          area.height = kHeight;
          const Difference d = compare(x_.grab(area), picture_);
          if (d.count < 0 || d.bounds.width > 16 || d.bounds.height > 16) return false;
          shown = area;
          return true;
        },
        15s, 500us);
    return shown;
  }

  // A run, once the last one's window has gone; `spawned` is when the process was forked.
  Glyphcut start(Clock::time_point& spawned) {
    wait_until([&] { return x_.find_window("GLYPHCUT") == 0; }, 5s);
    spawned = Clock::now();
    return Glyphcut(x_, {"--window", "--scale", "1", "--no-aspect", "BENCH"}, dir_.path());
  }

  void end(Glyphcut& run) const {
    if (const ::Window w = x_.find_window("GLYPHCUT")) x_.close(w);
    run.wait(10s);
  }

  void move(const Rect& area, int x, int y) const {
    XTestFakeMotionEvent(x_.display(), -1, area.x + x, area.y + y, CurrentTime);
    XSync(x_.display(), False);
  }
  void button(bool down) const {
    XTestFakeButtonEvent(x_.display(), 1, down ? True : False, CurrentTime);
    XSync(x_.display(), False);
  }

  // Delays from motions to the screen, the button held or not. The square at the new place
  // is read before the motion, so that a box edge already running through it does not count.
  std::vector<double> motion_delays(const Rect& area, int count) const {
    std::vector<double> delays;
    for (int i = 0; i < count; ++i) {
      // Places far apart, so that the arrow left behind is never in the looked-at square.
      const int x = 40 + (i * 211) % 560, y = 40 + (i * 97) % 270;
      const Rect square{area.x + x, area.y + y, 16, 16};
      const Image before = x_.grab(square);
      move(area, x, y);
      const auto moved = Clock::now();
      if (wait_until([&] { return compare(x_.grab(square), before).count != 0; }, 2s, 500us)) {
        delays.push_back(ms_since(moved));
      }
      std::this_thread::sleep_for(Milliseconds(120 + (i * 7) % 31));
    }
    return delays;
  }

 private:
  XServer x_;
  fixture::TempDir dir_;
  Image picture_;
};

double share_of_a_core(double cpu_seconds, double wall_ms) {
  return 100.0 * cpu_seconds / (wall_ms / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  Bench bench;
  const XServer& x = bench.x();
  if (!x.running()) {
    std::fprintf(stderr, "bench_window: %s\n", x.problem().c_str());
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x.display(), &event, &error, &major, &minor)) {
    std::fprintf(stderr, "bench_window: the X server has no XTEST\n");
    return 1;
  }
  XTestFakeMotionEvent(x.display(), -1, 0, 0, CurrentTime);  // off the window to begin with
  XSync(x.display(), False);

  std::vector<double> starts;
  for (int i = 0; i < runs; ++i) {
    Clock::time_point spawned;
    Glyphcut run = bench.start(spawned);
    if (bench.wait_for_picture(run)) starts.push_back(ms_since(spawned));
    bench.end(run);
  }
  if (starts.empty()) {
    std::fprintf(stderr, "bench_window: the window never showed the picture\n");
    return 1;
  }
  std::printf(
      "start of the process to the first frame: median %.1f ms (min %.1f, max %.1f; %zu runs)\n",
      median(starts), *std::min_element(starts.begin(), starts.end()),
      *std::max_element(starts.begin(), starts.end()), starts.size());

  Clock::time_point spawned;
  Glyphcut run = bench.start(spawned);
  const auto area = bench.wait_for_picture(run);
  if (!area) {
    std::fprintf(stderr, "bench_window: the window never showed the picture\n%s",
                 run.err().c_str());
    return 1;
  }
  bench.move(*area, 320, 175);
  std::this_thread::sleep_for(300ms);

  auto began = Clock::now();
  double cpu = run.cpu_seconds(), server = cpu_seconds(x.pid());
  const long wakeups = window::testing::wakeups(run.pid());
  std::this_thread::sleep_for(5s);
  const double idle_ms = ms_since(began);
  std::printf(
      "idle, waiting for the button: %.1f wake-ups a second, %.2f%% of a core (X server "
      "%.2f%%)\n",
      static_cast<double>(window::testing::wakeups(run.pid()) - wakeups) / (idle_ms / 1000.0),
      share_of_a_core(run.cpu_seconds() - cpu, idle_ms),
      share_of_a_core(cpu_seconds(x.pid()) - server, idle_ms));

  const std::vector<double> idle = bench.motion_delays(*area, 41);

  // The sweep: two sines of unlike periods cover the screen; at 120 Hz a step is at most
  // about 8 pixels.
  bench.move(*area, 320, 175);
  bench.button(true);
  std::this_thread::sleep_for(100ms);
  began = Clock::now();
  cpu = run.cpu_seconds();
  server = cpu_seconds(x.pid());
  const auto tick = std::chrono::microseconds(8333);
  int steps = 0;
  for (auto next = began; next < began + 3s; next += tick, ++steps) {
    const double t = std::chrono::duration<double>(next - began).count();
    const int px = static_cast<int>(319.5 + 319.5 * std::sin(2 * 3.14159265 * 0.4 * t));
    const int py = static_cast<int>(174.5 + 174.5 * std::sin(2 * 3.14159265 * 0.7 * t + 1));
    bench.move(*area, px, py);
    std::this_thread::sleep_until(next + tick);
  }
  const double drag_ms = ms_since(began);
  std::printf("dragging, button held, %d motions at 120 Hz: %.1f%% of a core (X server %.1f%%)\n",
              steps, share_of_a_core(run.cpu_seconds() - cpu, drag_ms),
              share_of_a_core(cpu_seconds(x.pid()) - server, drag_ms));

  const std::vector<double> held = bench.motion_delays(*area, 41);
  bench.end(run);
  bench.button(false);

  const auto report = [](const char* what, const std::vector<double>& delays) {
    std::printf("motion to the screen, %s: median %.1f ms (90%% %.1f, max %.1f; %zu motions)\n",
                what, median(delays), percentile(delays, 0.9),
                delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end()),
                delays.size());
  };
  report("button up", idle);
  report("button held", held);
  return 0;
}
