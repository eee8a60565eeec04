// The game program as a whole: started as a process, judged by its exit code
// and what it writes to stderr.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "arcade_program.h"
#include "console/online_service.h"
#include "font_atlas.h"
#include "front_end_movies.h"
#include "scene_movie.h"
#include "scene_parts.h"
#include "colour_shades.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/main_loop/game_run.h"
#include "guest_test.h"
#include "content_package_writer.h"
#include "host_test.h"
#include "image_files.h"

extern char** environ;

namespace {

struct Outcome {
  int exit_code = -1;
  std::string stderr_text;
  std::string stdout_text;
};

// Starts a program with its stderr in dir/stderr.txt and, for the game
// program, its log file in dir/run.log; its process id.
pid_t StartProgram(const std::filesystem::path& program, const vk8test::TempDir& dir, std::vector<std::string> args,
                   bool game_program = true) {
  std::vector<std::string> all = {program.string()};
  if (game_program) all.push_back("--log_file=" + (dir.path() / "run.log").string());
  // Saves go to the test's own user data folder.
  if (game_program && std::none_of(args.begin(), args.end(),
                                    [](const std::string& a) { return a.starts_with("--user_data_root"); })) {
    all.push_back("--user_data_root=" + (dir.path() / "user").string());
  }
  // The program plays the scripted demo unless the test says who plays.
  if (game_program && std::none_of(args.begin(), args.end(),
                                    [](const std::string& a) { return a.starts_with("--vk8_demo"); })) {
    all.push_back("--vk8_demo=true");
  }
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto err_path = dir.path() / "stderr.txt";
  const auto out_path = dir.path() / "stdout.txt";
  // The program runs headless: SDL's dummy drivers (audio too, whatever
  // devices the machine has).
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(err, 0) << err_path;
  EXPECT_GE(out, 0) << out_path;
  if (err < 0 || out < 0) {
    if (err >= 0) close(err);
    if (out >= 0) close(out);
    return -1;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls until the exec. The program ends with
    // the test process, however that ends (a test stopped at a wait that
    // never ends leaves no program running).
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // The test ends the program with SIGINT, which a test started in the
    // background of a shell inherits as ignored.
    signal(SIGINT, SIG_DFL);
    if (dup2(err, STDERR_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  close(err);
  close(out);
  EXPECT_GT(pid, 0) << program;
  return pid > 0 ? pid : -1;
}

// Waits for the program's end.
Outcome AwaitProgram(pid_t pid, const vk8test::TempDir& dir) {
  Outcome outcome;
  if (pid < 0) return outcome;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  outcome.stderr_text = vk8test::ReadFile(dir.path() / "stderr.txt");
  outcome.stdout_text = vk8test::ReadFile(dir.path() / "stdout.txt");
  return outcome;
}

Outcome RunProgram(const std::filesystem::path& program, const vk8test::TempDir& dir, std::vector<std::string> args) {
  return AwaitProgram(StartProgram(program, dir, std::move(args)), dir);
}

// Ends a running program as a session does (SIGINT, the path of the window's
// close): it exits with code 0; its log.
std::string EndWithInterrupt(pid_t pid, const vk8test::TempDir& dir) {
  EXPECT_EQ(kill(pid, SIGINT), 0);
  const Outcome outcome = AwaitProgram(pid, dir);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
  return vk8test::ReadFile(dir.path() / "run.log");
}

// Each text appears in `text`, in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const std::string& line : expected) {
    const std::size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << "not found (in this order): " << line << "\n" << text;
    if (found != std::string::npos) at = found + line.size();
  }
}

// How often `what` appears in `text`.
int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// Writes the game folder of our own with tools/make_game_folder (a copy of
// the one folder the tool writes for every test of its build).
std::filesystem::path MakeGameFolder(const vk8test::TempDir& dir) {
  const auto folder = dir.path() / "game";
  std::string error;
  const bool copied = vk8test::CopyOfMadeFolder(
      VK8_MAKE_GAME_FOLDER, folder,
      [](const std::filesystem::path& out) {
        vk8test::TempDir tool_dir;
        Outcome made = AwaitProgram(StartProgram(VK8_MAKE_GAME_FOLDER, tool_dir, {out.string()}, false), tool_dir);
        EXPECT_EQ(made.exit_code, 0) << made.stderr_text;
        return made.exit_code == 0;
      },
      error);
  EXPECT_TRUE(copied) << error;
  return folder;
}

// What a captured race frame shows: the part of its middle (the centre half
// of its width and of its height) in the player car's colours (shades of
// car 0's body colour, of the tyres' and of the windows' greys), the part of the
// whole picture in the course's ground (grass, asphalt, red kerb) and in
// the sky's cyan.
struct RaceFrame {
  double car_in_middle = 0, ground = 0, sky = 0;
};

RaceFrame LookAtRaceFrame(const std::filesystem::path& png) {
  const std::string file = vk8test::ReadFile(png);
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
  RaceFrame seen;
  if (texels.size() < size_t{width} * height * 4 || width == 0 || height == 0) return seen;
  size_t middle = 0, car = 0, ground = 0, sky = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* t = texels.data() + (size_t{y} * width + x) * 4;
      const int r = t[0], g = t[1], b = t[2];
      // By hue, whatever the light: green grass, blue-grey asphalt, red
      // kerb; a blue sky; the player car's colours.
      const bool grass = g > r + 40 && g > b + 40;
      const bool asphalt = std::abs(r - g) <= 16 && b >= r && b - r <= 40 && r >= 60 && r <= 200;
      const bool kerb = r > 200 && g < 100 && b < 100;
      ground += grass || asphalt || kerb ? 1 : 0;
      sky += b > r + 40 && b >= g ? 1 : 0;
      if (x >= width / 4 && x < 3 * width / 4 && y >= height / 4 && y < 3 * height / 4) {
        ++middle;
        // (A shade of the greys from the ambient light up: no black.)
        const auto shade = [&](const std::array<uint8_t, 3>& colour, double least) {
          return vk8test::ShadeOf({r, g, b}, colour) >= least;
        };
        car += shade(gamefolder::kCarBodyColours[0], 0.2) || shade(gamefolder::kCarTyreColour, 0.3) ||
                       shade(gamefolder::kCarGlassColour, 0.3)
                   ? 1
                   : 0;
      }
    }
  }
  const double all = double(width) * height;
  seen.car_in_middle = double(car) / double(middle);
  seen.ground = double(ground) / all;
  seen.sky = double(sky) / all;
  return seen;
}

// What a captured frame shows at one of the menu's text places (from the
// folder's menu layout): the box the text's glyphs take (a label: from its x
// rightwards, centred on its y; the title: centred on its x, its bottom at
// its y), the pixels lit there and those in the label's own colour.
struct MenuTextSeen {
  int lit = 0, label_coloured = 0, highlight_coloured = 0, disabled_coloured = 0;
};

MenuTextSeen LookAtMenuText(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height,
                            const MenuTextPlace& place, bool title) {
  const int x0 = title ? int(place.x) - 130 : int(place.x) - 2, x1 = title ? int(place.x) + 130 : int(place.x) + 180;
  const int y0 = title ? int(place.y) - int(place.size) - 4 : int(place.y) - int(place.size) / 2 - 4;
  const int y1 = title ? int(place.y) + 4 : int(place.y) + int(place.size) / 2 + 4;
  const int want[3] = {int(place.rgba >> 24), int(place.rgba >> 16 & 0xFF), int(place.rgba >> 8 & 0xFF)};
  const int lit_want[3] = {int(kMenuHighlightColour >> 24), int(kMenuHighlightColour >> 16 & 0xFF),
                           int(kMenuHighlightColour >> 8 & 0xFF)};
  const int off_want[3] = {int(kMenuDisabledColour >> 24), int(kMenuDisabledColour >> 16 & 0xFF),
                           int(kMenuDisabledColour >> 8 & 0xFF)};
  MenuTextSeen seen;
  for (int y = std::max(y0, 0); y < std::min(y1, int(height)); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, int(width)); ++x) {
      const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
      seen.lit += std::max({t[0], t[1], t[2]}) > 100 ? 1 : 0;
      seen.label_coloured +=
          std::abs(t[0] - want[0]) < 24 && std::abs(t[1] - want[1]) < 24 && std::abs(t[2] - want[2]) < 24 ? 1 : 0;
      seen.highlight_coloured += std::abs(t[0] - lit_want[0]) < 24 && std::abs(t[1] - lit_want[1]) < 24 &&
                                         std::abs(t[2] - lit_want[2]) < 24
                                     ? 1
                                     : 0;
      seen.disabled_coloured +=
          std::abs(t[0] - off_want[0]) < 24 && std::abs(t[1] - off_want[1]) < 24 && std::abs(t[2] - off_want[2]) < 24 ? 1 : 0;
    }
  }
  return seen;
}

// The lit pixels and their columns' span in the box of one of the main
// movie's player lines (left at its x, centred on its y; 400 pixels wide).
struct LineSeen {
  int lit = 0, span = 0;
};
LineSeen LookAtBox(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height, int x0, int x1, int y,
                   int size) {
  const int y0 = y - size / 2 - 4, y1 = y + size / 2 + 4;
  LineSeen seen;
  int first = x1, last = x0 - 1;
  for (int y = std::max(y0, 0); y < std::min(y1, int(height)); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, int(width)); ++x) {
      const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
      if (std::max({t[0], t[1], t[2]}) <= 100) continue;
      ++seen.lit;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  seen.span = last >= first ? last - first + 1 : 0;
  return seen;
}
LineSeen LookAtInfoLine(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height, const MenuTextPlace& place) {
  return LookAtBox(texels, width, height, int(place.x) - 2, int(place.x) + 400, int(place.y), int(place.size));
}

std::vector<uint8_t> ReadFrame(const std::filesystem::path& png, uint32_t& width, uint32_t& height) {
  const std::string file = vk8test::ReadFile(png);
  return vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
}

// How closely a captured frame shows `text` at a label's place (left at x,
// centred on y) as the folder's label face draws it: the normalised
// correlation of the frame's brightness with the text rasterised at the
// face's height, at the shift (within two pixels of their ink's corners
// lined up) where they agree best: near 1 the same glyphs, near 0 nothing
// alike. With `other`, a text of the same glyph widths (so laid out alike),
// only the pixels where the two rasterised texts differ count there: which
// of the two the frame shows (compare the two ways round).
double TextLikeness(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height, const std::string& text, int x,
                    int y, const std::string& other = "") {
  const int h = gamefolder::kFacePixelHeights[1];
  const uint32_t map_w = uint32_t(16 * text.size() + 32), map_h = uint32_t(2 * h);
  std::vector<uint8_t> cell, other_cell;
  std::string problem;
  if (!gamefolder::RasteriseText(gamefolder::kFontFile, h, text, map_w, map_h, cell, problem)) return 0;
  if (!other.empty() && !gamefolder::RasteriseText(gamefolder::kFontFile, h, other, map_w, map_h, other_cell, problem)) {
    return 0;
  }
  constexpr int kInk = 96;
  int rx0 = int(map_w), ry0 = int(map_h), rx1 = -1, ry1 = -1;
  for (int j = 0; j < int(map_h); ++j) {
    for (int i = 0; i < int(map_w); ++i) {
      if (cell[size_t(j) * map_w + size_t(i)] <= kInk) continue;
      rx0 = std::min(rx0, i), ry0 = std::min(ry0, j), rx1 = std::max(rx1, i), ry1 = std::max(ry1, j);
    }
  }
  const auto bright = [&](int px, int py) -> int {
    if (px < 0 || py < 0 || px >= int(width) || py >= int(height)) return 0;
    const uint8_t* t = texels.data() + (size_t(py) * width + size_t(px)) * 4;
    return std::max({t[0], t[1], t[2]});
  };
  // The frame's ink in the text's box.
  int fx0 = INT32_MAX, fy0 = INT32_MAX;
  for (int py = y - h; py <= y + h; ++py) {
    for (int px = x - 4; px <= x + (rx1 - rx0) + 4; ++px) {
      if (bright(px, py) <= kInk) continue;
      fx0 = std::min(fx0, px), fy0 = std::min(fy0, py);
    }
  }
  if (rx1 < 0 || fx0 == INT32_MAX) return 0;
  const auto counts = [&](int i, int j) {
    if (other.empty()) return true;
    for (int dj = -1; dj <= 1; ++dj) {
      for (int di = -1; di <= 1; ++di) {
        const int a = i + di, b = j + dj;
        if (a < 0 || b < 0 || a >= int(map_w) || b >= int(map_h)) continue;
        const size_t k = size_t(b) * map_w + size_t(a);
        if (std::abs(int(cell[k]) - int(other_cell[k])) > 48) return true;
      }
    }
    return false;
  };
  const auto correlation = [&](int dx, int dy, bool masked) {
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (int j = std::max(ry0 - 2, 0); j <= std::min(ry1 + 2, int(map_h) - 1); ++j) {
      for (int i = std::max(rx0 - 2, 0); i <= std::min(rx1 + 2, int(map_w) - 1); ++i) {
        if (masked && !counts(i, j)) continue;
        const double a = cell[size_t(j) * map_w + size_t(i)], b = bright(i + dx, j + dy);
        n += 1, sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
      }
    }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return n > 0 && va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0.0;
  };
  double best = -2;
  int best_dx = 0, best_dy = 0;
  for (int dy = fy0 - ry0 - 2; dy <= fy0 - ry0 + 2; ++dy) {
    for (int dx = fx0 - rx0 - 2; dx <= fx0 - rx0 + 2; ++dx) {
      const double c = correlation(dx, dy, false);
      if (c > best) best = c, best_dx = dx, best_dy = dy;
    }
  }
  return other.empty() ? best : correlation(best_dx, best_dy, true);
}

// The pixels of the menu labels' glyph strokes in the labels' boxes: pixels
// in the labels' colour that lie between two pixels far from it (100 levels
// or more in a channel) within 3 pixels on their row or on their column. A
// label's strokes are a few pixels wide and drawn over whatever lies behind
// them, so nearly all of their pixels count, over the menu's plates as over
// a race; a race's pixels of that colour (a lamp's glow beside the car) lie
// in a smooth blend of the glow's colours, with no such edge on both sides.
int LabelInkPixels(const std::filesystem::path& png) {
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = ReadFrame(png, width, height);
  if (texels.size() < size_t{width} * height * 4) return -1;
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  const uint32_t colour = layout.back().rgba;
  const int want[3] = {int(colour >> 24), int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF)};
  const auto off = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= int(width) || y >= int(height)) return 0;
    const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
    return std::max({std::abs(t[0] - want[0]), std::abs(t[1] - want[1]), std::abs(t[2] - want[2])});
  };
  constexpr int kReach = 3, kFar = 100;
  const auto far_along = [&](int x, int y, int dx, int dy) {
    for (int d = 1; d <= kReach; ++d) {
      if (off(x + d * dx, y + d * dy) >= kFar) return true;
    }
    return false;
  };
  int ink = 0;
  for (size_t i = 1; i < layout.size(); ++i) {
    const int x0 = int(layout[i].x) - 2, x1 = int(layout[i].x) + 180;
    const int y0 = int(layout[i].y) - int(layout[i].size) / 2 - 4, y1 = int(layout[i].y) + int(layout[i].size) / 2 + 4;
    for (int y = std::max(y0, 0); y < std::min(y1, int(height)); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, int(width)); ++x) {
        if (off(x, y) >= 24) continue;
        const bool across = far_along(x, y, -1, 0) && far_along(x, y, 1, 0);
        const bool down = far_along(x, y, 0, -1) && far_along(x, y, 0, 1);
        ink += across || down ? 1 : 0;
      }
    }
  }
  return ink;
}

// The frames the log says were captured ("Frame N captured in PATH"), with
// where the line stands in the log.
struct CapturedFrame {
  std::size_t at;
  uint64_t number;
  std::string path;
};

// The pixels of a text's ink (bright) in a line's band (a label's height
// round y) from x to the frame's right edge.
int InkRightOf(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height, int x, int y) {
  const int h = gamefolder::kFacePixelHeights[1];
  int ink = 0;
  for (int py = std::max(y - h, 0); py <= std::min(y + h, int(height) - 1); ++py) {
    for (int px = std::max(x, 0); px < int(width); ++px) {
      const uint8_t* t = texels.data() + (size_t(py) * width + size_t(px)) * 4;
      ink += std::max({t[0], t[1], t[2]}) > 96 ? 1 : 0;
    }
  }
  return ink;
}

std::vector<CapturedFrame> CapturedFrames(const std::string& log) {
  std::vector<CapturedFrame> frames;
  const std::string mark = "[gpu] [info] Frame ";
  for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + mark.size())) {
    // A last line without its end is still being written (the log is read
    // while the program runs): a later look reads it whole.
    const std::size_t end = log.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = log.substr(at, end - at);
    unsigned long long number = 0;
    char path[512] = {};
    if (std::sscanf(line.c_str(), "[gpu] [info] Frame %llu captured in %511s", &number, path) == 2) {
      frames.push_back({at, number, path});
    }
  }
  return frames;
}

// Of the frames captured, those numbered first, first + every, ... up to
// last (a check's own share of a shared run's captures).
std::vector<CapturedFrame> CapturedFrames(const std::string& log, uint64_t first, uint64_t last, uint64_t every) {
  std::vector<CapturedFrame> frames = CapturedFrames(log);
  std::erase_if(frames, [&](const CapturedFrame& f) {
    return f.number < first || f.number > last || (f.number - first) % every != 0;
  });
  return frames;
}

// One run of the program on the generated folder that the checks of a test
// suite share: started as the suite starts, ended with SIGINT (exit code 0)
// as it ends. A check waits until the log says what it needs, then looks at
// the log and the frames captured so far; the run goes on for the next one.
// A new check of a run is a TEST_F of its suite (in the order the run meets
// what they need); a new shared run is a suite of its own, named in
// tests/src/CMakeLists.txt so that its checks run in one process.
class SharedProgramRun : public ::testing::Test {
 protected:
  struct Run {
    vk8test::TempDir dir;
    pid_t pid = -1;
    bool ended_early = false;
    // With the disk mix: the mix's length every 20 ms, against the local
    // time of day (the log's clock), so that a log line's time finds where
    // the mix then ended, whenever a check looks.
    std::thread sampler;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::pair<double, size_t>> marks;
  };
  static double SecondsOfDay() {
    const auto now = std::chrono::system_clock::now();
    const time_t t = std::chrono::system_clock::to_time_t(now);
    tm local{};
    localtime_r(&t, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + double(ms) / 1000;
  }
  // The time of day of the log line that begins at `at` ("[yyyy-mm-dd
  // hh:mm:ss.mmm] ..."), or -1.
  static double LineSecondsOfDay(const std::string& log, std::size_t at) {
    const std::size_t begin = log.rfind('\n', at);
    const std::size_t line = begin == std::string::npos ? 0 : begin + 1;
    int h = 0, m = 0, sec = 0, ms = 0;
    if (std::sscanf(log.c_str() + line, "[%*d-%*d-%*d %d:%d:%d.%d]", &h, &m, &sec, &ms) != 4) return -1;
    return h * 3600.0 + m * 60.0 + sec + ms / 1000.0;
  }
  // The mix's length at the time of day `seconds` (the first sample at or
  // after it), or 0 when none was taken then.
  static size_t AudioBytesAt(double seconds) {
    std::lock_guard lock(run_->mutex);
    for (const auto& [when, bytes] : run_->marks) {
      if (when >= seconds) return bytes;
    }
    return 0;
  }

  // With `disk_audio` the run's mix goes to AudioFile() (SDL's disk
  // driver: 48 kHz, six float channels, written in real time). `prepare`
  // is given the run's user data folder before the program starts.
  static void StartRun(std::vector<std::string> args, bool disk_audio = false,
                       const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    run_ = new Run;
    if (prepare) prepare(run_->dir.path() / "user");
    const auto folder = MakeGameFolder(run_->dir);
    args.insert(args.begin(), "--game_data_root=" + folder.string());
    args.push_back("--cache_root=" + (run_->dir.path() / "cache").string());
    std::optional<vk8test::ScopedEnv> driver, file;
    if (disk_audio) {
      driver.emplace("SDL_AUDIODRIVER", "disk");
      file.emplace("SDL_DISKAUDIOFILE", AudioFile().string());
    }
    run_->pid = StartProgram(VK8_PROGRAM, run_->dir, std::move(args));
    run_->ended_early = run_->pid <= 0;
    if (disk_audio && !run_->ended_early) {
      run_->sampler = std::thread([run = run_] {
        while (!run->stop) {
          std::error_code error;
          const auto size = std::filesystem::file_size(run->dir.path() / "audio.raw", error);
          {
            std::lock_guard lock(run->mutex);
            run->marks.emplace_back(SecondsOfDay(), error ? 0 : size_t(size));
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
    }
  }
  static std::filesystem::path AudioFile() { return run_->dir.path() / "audio.raw"; }

  // The generated game folder the run plays.
  static std::filesystem::path GameFolder() { return run_->dir.path() / "game"; }
  static void EndRun() {
    if (run_ && run_->sampler.joinable()) {
      run_->stop = true;
      run_->sampler.join();
    }
    if (run_ && !run_->ended_early) {
      EXPECT_EQ(kill(run_->pid, SIGINT), 0);
      const Outcome outcome = AwaitProgram(run_->pid, run_->dir);
      EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
    }
    delete run_;
    run_ = nullptr;
  }
  // The log once `done` holds for it (looked at ten times a second). A run
  // that ended on its own fails the check, and the checks after it.
  static std::string Await(const std::function<bool(const std::string&)>& done) {
    std::string log;
    if (!run_ || run_->ended_early) {
      ADD_FAILURE() << "the shared run is not running";
      return log;
    }
    vk8test::AwaitTrue([&] {
      run_->ended_early = waitpid(run_->pid, nullptr, WNOHANG) == run_->pid;
      if (!run_->ended_early) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      log = vk8test::ReadFile(run_->dir.path() / "run.log");
      return run_->ended_early || done(log);
    }, vk8test::kProgramRunLimit);
    EXPECT_FALSE(run_->ended_early) << vk8test::ReadFile(run_->dir.path() / "stderr.txt");
    return log;
  }

  static Run* run_;
};
SharedProgramRun::Run* SharedProgramRun::run_ = nullptr;

// The front end on its first visits, drawn with OpenGL, with the profile's
// name set: the menu, the showcase's press, the attract race (its cameras,
// its HUD at 16:9, the scene movie on the course's screens), the map and its
// video and route, the records screen, up to the first race's press. Each
// check looks at its own share of the captured frames.
class FrontEndRun : public SharedProgramRun {
 protected:
  static void SetUpTestSuite() {
    struct Every {
      int first, last, step;
    };
    // The shares of the checks below (the attract race's cameras' share,
    // every tenth frame from the 300th, serves the widescreen check too).
    const Every shares[] = {{1, 150, 1},     {3, 600, 3},     {1200, 4500, 5}, {1500, 3500, 10},
                            {2200, 3600, 4}, {300, 2100, 10}, {400, 3000, 4}};
    std::vector<bool> captured(4501);
    for (const Every& e : shares) {
      for (int n = e.first; n <= e.last; n += e.step) captured[n] = true;
    }
    std::string frames;
    for (int n = 1; n <= 4500; ++n) {
      if (captured[n]) frames += (frames.empty() ? "" : ",") + std::to_string(n);
    }
    // The mix goes to the disk (the arcade check looks for the machine's
    // start tune in it). The online service's store (the program's default
    // one in its user data folder) holds the records' course leaderboard.
    StartRun({"--gpu_plugin=xenos", "--gpu_capture_frame=" + frames, "--user_profile_name=" + std::string(kPlayer)}, true,
             SeedRecordsBoard);
  }
  static constexpr const char* kPlayer = "KestrelNineAce";
  static constexpr const char* kRival = "RivalSixty";
  // The leaderboard view of the records' course (category 1 + 4 + 5 x its
  // stage key), as the timed run writes it: rated by the negated total,
  // columns the total and the three laps (1/3000 s). The rival's run is
  // faster (rank 1), the player's second; no third row.
  static constexpr uint32_t kRecordsView = 1 + 4 + 5 * uint32_t(kRecordsStageKey);
  static constexpr int32_t kRivalLaps[3] = {25500, 26100, 24900}, kPlayerLaps[3] = {30300, 29700, 31500};
  static void SeedRecordsBoard(const std::filesystem::path& user) {
    std::string why;
    const auto store = console::OnlineStore::Open(user / "online" / "service.sqlite", &why);
    ASSERT_NE(store, nullptr) << why;
    const auto write = [&](const char* name, const int32_t (&laps)[3]) {
      const std::optional<uint64_t> id = store->UserIdFor(name);
      ASSERT_TRUE(id.has_value()) << name;
      const int32_t total = laps[0] + laps[1] + laps[2];
      std::vector<console::StatsColumnValue> columns;
      for (int32_t v : {total, laps[0], laps[1], laps[2]}) {
        console::StatsColumnValue c;
        c.type = 1;
        for (int k = 0; k < 4; ++k) c.bytes[k] = uint8_t(uint32_t(v) >> (24 - 8 * k));
        columns.push_back(c);
      }
      ASSERT_TRUE(store->WriteStatsRow(kRecordsView, *id, -int64_t(total), columns)) << name;
    };
    write(kRival, kRivalLaps);
    write(kPlayer, kPlayerLaps);
  }
  static void TearDownTestSuite() { EndRun(); }
};

// Where a capture's HUD pixels begin and end within a band of rows. The
// HUD's figures are grey (200, 200, 200); a pixel is the HUD's when it is a
// grey near that (its glyphs' cores, and their edges where they stay grey).
// No colour of the folder's course (sky, grass, road, kerbs, the cars)
// and no edge between two of them is such a grey, so the 3D view behind the
// HUD, which differs between the settings and moves from frame to frame,
// does not count.
struct HudSpan {
  int left = -1;
  int right = -1;
};
HudSpan HudIn(const std::vector<uint8_t>& texels, uint32_t width, uint32_t top, uint32_t bottom, uint32_t from_x,
              uint32_t to_x) {
  HudSpan span;
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = from_x; x < to_x; ++x) {
      const uint8_t* t = texels.data() + (size_t{y} * width + x) * 4;
      const int lowest = std::min({t[0], t[1], t[2]}), highest = std::max({t[0], t[1], t[2]});
      if (highest - lowest > 3 || t[1] < 180 || t[1] > 215) continue;
      if (span.left < 0 || int(x) < span.left) span.left = int(x);
      span.right = std::max(span.right, int(x));
    }
  }
  return span;
}

// The first of the shared run's checks, so that its own two runs go side by
// side with it. The race HUD's frame at 16:9 (the shared run's), with vk8_aspect_ratio
// 2.3889 (the 2D kept in proportion inside the central 16:9 area) and with
// vk8_hud_edges as well, from a settings file as the launcher writes it (the
// HUD's elements back out near the sides): two runs of their own, side by
// side, with the shared run's profile name. How many game steps a presented
// frame stands for depends on the machine's load (a late frame is followed
// by catch-up steps), so no frame number names the same moment in the three
// runs: each run captures every tenth frame from the 300th, and the frame
// compared is its last one before the attract race starts, in the race's
// intro with its race info (the line under the course name at the left,
// the course's picture at the top right), long after the intro faded in.
TEST_F(FrontEndRun, TheWidescreenSettingsKeepTheHudInProportionAndMoveItsElementsOutToTheEdges) {
  std::string frames;
  for (int n = 300; n <= 1500; n += 10) frames += (frames.empty() ? "" : ",") + std::to_string(n);
  struct Run {
    std::vector<std::string> args;
    std::string settings;  // the settings file beside a copy of the program
    vk8test::TempDir dir;
    pid_t pid = -1;
  };
  Run runs[2];
  runs[0].args = {"--vk8_aspect_ratio=2.3889"};
  runs[1].settings = "vk8_aspect_ratio = 2.3889\nvk8_hud_fix = true\nvk8_hud_edges = true\nuser_language = 1\n";
  for (Run& run : runs) {
    std::filesystem::path program = VK8_PROGRAM;
    if (!run.settings.empty()) {
      program = run.dir.path() / "bin" / "vk8_zareda";
      std::filesystem::create_directories(program.parent_path());
      std::filesystem::copy_file(VK8_PROGRAM, program);
      run.dir.Write("bin/vk8_zareda.toml", run.settings);
    }
    std::vector<std::string> args = {"--game_data_root=" + GameFolder().string(), "--gpu_plugin=xenos",
                                     "--cache_root=" + (run.dir.path() / "cache").string(),
                                     "--gpu_capture_frame=" + frames, "--user_profile_name=KestrelNineAce"};
    args.insert(args.end(), run.args.begin(), run.args.end());
    run.pid = StartProgram(program, run.dir, args);
    ASSERT_GT(run.pid, 0);
  }
  const std::string intro = "[stand-in] Race set-up: nobody plays";
  const std::string starts = "[race] the race starts: ";
  // The run's last capture of its share in the intro.
  std::vector<uint8_t> pictures[3];
  const auto picture_in_intro = [&](const std::string& log, std::vector<uint8_t>& picture) {
    EXPECT_EQ(log.find("unknown flag"), std::string::npos) << "the launcher's settings are the program's\n" << log;
    EXPECT_EQ(Count(log, "[language] the game asked for its language: English (1)"), 1) << log;
    const std::size_t intro_at = log.find(intro);
    const std::size_t start_at = log.find(starts);
    ASSERT_NE(intro_at, std::string::npos) << log;
    std::optional<CapturedFrame> chosen;
    std::size_t in_intro = 0;
    for (const CapturedFrame& f : CapturedFrames(log, 300, 1500, 10)) {
      if (f.at < intro_at || f.at > start_at) continue;
      chosen = f;
      ++in_intro;
    }
    // (At most four game steps go to a frame: the intro's 300 steps take 75
    // frames or more.)
    ASSERT_GE(in_intro, 5u) << log;
    const std::string file = vk8test::ReadFile(chosen->path);
    uint32_t width = 0, height = 0;
    picture = vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
    ASSERT_EQ(width, 1280u) << chosen->path;
    ASSERT_EQ(height, 720u);
  };
  picture_in_intro(Await([&](const std::string& log) { return log.find(starts) != std::string::npos; }), pictures[0]);
  ASSERT_FALSE(HasFatalFailure());
  for (Run& run : runs) {
    bool ended_early = false;
    // (The runs take a while: the log is looked at ten times a second.)
    vk8test::AwaitTrue([&] {
      ended_early = waitpid(run.pid, nullptr, WNOHANG) == run.pid;
      if (!ended_early) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return ended_early || vk8test::ReadFile(run.dir.path() / "run.log").find(starts) != std::string::npos;
    }, vk8test::kProgramRunLimit);
    ASSERT_FALSE(ended_early) << vk8test::ReadFile(run.dir.path() / "stderr.txt");
    ASSERT_EQ(kill(run.pid, SIGINT), 0);
    const Outcome outcome = AwaitProgram(run.pid, run.dir);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
    picture_in_intro(vk8test::ReadFile(run.dir.path() / "run.log"), pictures[&run - runs + 1]);
    ASSERT_FALSE(HasFatalFailure());
  }
  struct Layout {
    HudSpan columns, figure;  // the line under the course name, the course's picture
  };
  Layout layouts[3];
  for (int k = 0; k < 3; ++k) {
    // (The outermost columns of a capture are left out: the frame copy's
    // edge texels.)
    layouts[k] = {HudIn(pictures[k], 1280, 95, 106, 4, 640), HudIn(pictures[k], 1280, 36, 172, 640, 1276)};
  }
  const Layout& standard = layouts[0];
  const Layout& kept = layouts[1];
  const Layout& edges = layouts[2];
  ASSERT_GE(standard.columns.left, 0) << "the HUD is drawn";
  ASSERT_GE(standard.figure.right, 0);
  EXPECT_LT(standard.columns.left, 100) << "near the left side at 16:9";
  EXPECT_GT(standard.figure.right, 1150) << "near the right side";
  // Kept in proportion: each element is (16/9) / 2.3889 as far from the
  // centre as at 16:9.
  const double factor = (16.0 / 9.0) / 2.3889;
  EXPECT_NEAR(640 - kept.columns.left, factor * (640 - standard.columns.left), 3.0);
  EXPECT_NEAR(kept.figure.right - 640, factor * (standard.figure.right - 640), 3.0);
  // With the edges the HUD's elements, far out at either side, move by the
  // whole edge shift, (2.3889 / (16/9) - 1) x 640 HUD units, in proportion:
  // about 164 pixels.
  const double shift = (2.3889 / (16.0 / 9.0) - 1.0) * 640.0 * factor;
  EXPECT_NEAR(edges.columns.left, kept.columns.left - shift, 3.0);
  EXPECT_NEAR(edges.figure.right, kept.figure.right + shift, 3.0);
}


// The usage on standard output, every flag under its category, and nothing
// started: no log file, no error, exit code 0.
TEST(Program, HelpPrintsTheUsageAndEndsWithExitCode0) {
  for (const char* help : {"--help", "-h"}) {
    vk8test::TempDir dir;
    auto outcome = RunProgram(VK8_PROGRAM, dir, {"--bogus=1", help});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
    EXPECT_EQ(outcome.stdout_text.rfind("Usage: vk8_zareda [--<flag>=<value>", 0), 0u) << outcome.stdout_text;
    for (const std::string text : {"\nPaths:\n  --cache_root (a text", "Folder of the game files (the contents",
                                   "\nVK8:\n", "  --vk8_quit_key", "\nGPU:\n  --gpu_capture_frame (a text",
                                   "  --gpu_plugin (a text"}) {
      EXPECT_NE(outcome.stdout_text.find(text), std::string::npos) << text << "\n" << outcome.stdout_text;
    }
    EXPECT_EQ(outcome.stderr_text, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "run.log"));
  }
}

TEST(Program, StartUpFailuresEndWithExitCode1AndAClearMessage) {
  vk8test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "empty");
  dir.Write("game/default.xex", vk8test::MakeXexImage(vk8test::XexAt(0x820C0100, 0x4D5307E6)));
  vk8test::XexFixture encrypted;
  encrypted.key = vk8test::kTestImageKey;
  dir.Write("locked/default.xex", vk8test::MakeXexImage(encrypted));
  const std::string empty = (dir.path() / "empty").string();
  const std::string game = (dir.path() / "game").string();
  const std::string locked = (dir.path() / "locked").string();
  struct ProgramCase {
    std::vector<std::string> args;
    std::vector<std::string> messages;
  };
  const ProgramCase cases[] = {
      {{}, {"[error] --game_data_root was not provided."}},
      {{"--game_data_root", "/absent/folder"}, {"[error] --game_data_root does not exist: /absent/folder"}},
      {{"--game_data_root=" + empty}, {"[error] Entrypoint XEX not found: " + empty + "/default.xex"}},
      {{"--game_data_root=" + game, "--gpu_plugin=nope"},
       {"[error] There is no GPU plugin named 'nope'", "[error] Failed to load GPU plugin 'nope'. See log for details."}},
      // The game's entry routine is not among the program's routines yet.
      {{"--game_data_root=" + game, "--gpu_plugin=xenos"},
       {"[info] Loaded game:\\default.xex: title 4D5307E6, entry point 820C0100",
        "[error] No routine is registered at the image's entry point 820C0100", "[error] Failed to launch module"}},
      // A key for an image that is not encrypted is not needed, and said so once.
      {{"--game_data_root=" + game, "--gpu_plugin=xenos", std::string("--xex_image_key=") + vk8test::kTestImageKeyText},
       {"[info] Loaded game:\\default.xex: title 4D5307E6, entry point 820C0100",
        "[info] game:\\default.xex: the image is not encrypted, so the setting xex_image_key is not needed",
        "[error] Failed to launch module"}},
      {{"--game_data_root=" + locked},
       {"[error] game:\\default.xex: the image is encrypted and the setting xex_image_key is empty",
        "[error] Failed to load XEX (game:\\default.xex): C0000022"}},
      {{"--game_data_root=" + locked, "--xex_image_key=00000000000000000000000000000000"},
       {"[error] game:\\default.xex: the image does not decrypt to an executable with the key in xex_image_key",
        "[error] Failed to load XEX (game:\\default.xex): C000007B"}},
      {{"--bogus=1", "stray", "--log_level", "warn", "-x"},
       {"[warning] Unknown flag --bogus on the command line; ignored",
        "[warning] Unknown argument stray on the command line; ignored",
        "[warning] Unknown argument -x on the command line; ignored", "[error] --game_data_root was not provided."}},
      {{"--game_data_root=" + dir.path().string() + "/game/default.xex"},
       {"[error] --game_data_root is not a folder: " + dir.path().string() + "/game/default.xex"}},
  };
  for (const auto& c : cases) {
    auto outcome = RunProgram(VK8_PROGRAM, dir, c.args);
    EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
    ExpectInOrder(outcome.stderr_text, c.messages);
    const bool key_given = std::any_of(c.args.begin(), c.args.end(),
                                       [](const std::string& arg) { return arg.starts_with("--xex_image_key="); });
    const bool loaded = outcome.stderr_text.find("[info] Loaded game:") != std::string::npos;
    EXPECT_EQ(Count(outcome.stderr_text, "the setting xex_image_key is not needed"), key_given && loaded ? 1 : 0)
        << outcome.stderr_text;
  }
}

// The start-up's line on the static initialisers, and the line of exit when
// main returns.
const std::string kStaticInitialisersLine =
    "[info] [startup] 235 static initialisers run: 145 locks, 86 objects, 203 exit routines";
const std::string kExitRoutinesLine = "[info] [startup] 203 exit routines run";

TEST(Program, ATitleWithoutItsStartUpPackagesEndsWithExitCode1) {
  vk8test::TempDir dir;
  dir.Write("game/default.xex", vk8test::MakeXexImage(vk8test::XexAt(game::kImageEntryPoint, 0x4D5307E6)));
  const std::string game = "--game_data_root=" + (dir.path() / "game").string();
  auto outcome = RunProgram(VK8_PROGRAM, dir, {game, "--gpu_plugin=xenos"});
  EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
  // The static initialisers run before main; as main returns, exit runs
  // every exit routine they registered.
  ExpectInOrder(vk8test::ReadFile(dir.path() / "run.log"),
                {kStaticInitialisersLine,
                 "[error] [startup] package \"sound_setup\" is not in the package directory; the game cannot start",
                 kExitRoutinesLine, "[info] Execution complete", "[error] The title ended with exit code 1"});
}

// The lines of the start-up list, each step that logs one, in order.
const std::vector<std::string> kStartUpLines = {
    "[info] [apu] audio output: device \"dummy\", 48000 Hz, 6 channels",
    "[info] Loaded game:\\default.xex: title 5A1C0E92, entry point 823366C0, image 82000000-825A0000 (plain)",
    // The online service's store in the user data folder signs the player in.
    "[info] [online] online service online/service.sqlite: \"", "\" signed in online (user 0x0009",
    "[info] [online] online manager built (state 0), its session transport closed",
    "[info] [apu] audio library started: 48000 Hz, 6 channels, mixed by the audio output",
    "[info] [sound] sound configuration read: 8 groups, 10 categories, 2 voice classes",
    "[info] [sound] sound system started: 10 category voices",
    "[info] [sound] 3D sound environment: 4 presets from the environment description",
    "[info] [sound] Stream engine started: 4 channels, 3 worker threads",
    "[info] [sound] bank 520 registered in slot 0: 7 entries",
    "[info] [sound] bank 541 registered in slot 1: 7 entries",
    "[info] [sound] stream manager started: channel 0, stream file 0",
    "[info] [voice] 144 phrases, 4 courses",
    "[info] [movie] stream layer started: version 13976, 100 options",
    "[info] [media] core started: 3 workers, 2 devices, file root D:\\ (the game folder)",
    "[info] [movie] library started: 8 handles, callbacks in groups 2, 5, 6",
    "[info] [online] online services started: voice engine, 14 remote talkers",
    // The UI pool is set up at its descriptor (nothing takes from it until a
    // menu movie is instantiated).
    "[info] [ui] UI pool: 17825792 bytes, 100 size classes",
    "[info] [text] font loaded: 2 faces, 329 texts",
    "[info] [flow] game region 0xff: region package \"region_main\"",
    // The effect package's texture list and both glow models.
    "[info] [effects] effect resources bound: 3 of 3 members, 2 glow models queued",
    "[info] [flow] start: mode 0",
};

// Then, a frame at a time (so in no fixed order with the main loop's line):
// the front end's screen set loads its packages (chain 0) behind the title,
// the menu's stand-in player presses Showcase, which runs and returns to
// the menu, then Attract race, which runs in the front end and returns to
// the menu, then Race, whose selection code the screen's leave makes race
// type 1, and the race start builds its set-up (the folder's car and
// course, three laps, thirteen opponents); the race
// loads through the race chain (chain 1), the race is created, its intro
// runs and its race mode (race kind 1's) counts down three seconds after a
// lead-in; at the start the car, placed on the line behind the opponents'
// grid (36 m before the start line) and driven through its pad by the
// demo's driver (the automatic driver's controls),
// crosses the line about 6 s later: the race mode times its first lap from
// the start, the others from the line. The folder's course is a circle 88
// units round: the first lap takes about 15 s (the run to the line and a
// lap), the others about 9 s; after the third the race is over two seconds
// later and the front end
// loads its packages again behind the loading screen and the player presses
// Two players (race type 3: two players, three laps), which race flow B
// loads, creates and starts with the built laps. (Its laps, both players
// timed, its capture and the return to the front end would keep the test
// waiting more: the run's log shows them.)
// The effect modules' eleven texture keys: nine in group 8, module 5's and 6's in group 9.
const std::string kEffectTexturesBound = "[info] [effects] module textures bound: 9 keys in texture group 8, 2 in group 9";
const std::vector<std::string> kFlowLines = {
    // The front end's set 11 is the effects' package: their textures are bound from it.
    kEffectTexturesBound,
    "[info] [flow] chain 0 done",
    // The menu opens: it registers its sound bank (the layered menu cues)
    // from the front end's resident package, which chain 0 loaded.
    "[info] [sound] bank 522 registered in slot 2: 22 entries",
    // The menu screen is built: it instantiates its main movie, main menu,
    // records screen and map menu (of the resident package) into its pool's
    // slots 0, 1, 2 and 16 (and the save dialog's movie into its transition
    // slot).
    "[info] [ui] front-end movies: 8 instantiated (main_menu: 12 buttons)",
    // Race, the focused button, lights its highlight: the highlight's frame
    // starts the sound "menu_00004", the menu's cue 4, whose voice starts.
    "[info] [ui] menu cue 4: interface sound 6 of bank 520 started on voice A",
    // On its first visit the menu's player presses Showcase with a scripted
    // pad (down three times from Race, then A): its commands find the
    // folder's car among the screen's records, and the screen's query 6
    // gives the flow the car's name, the showcase key; chain 5 loads the
    // showcase's packages by the key's screen-table record; the showcase
    // runs the folder's clips: the camera's 240 frames less the end trim
    // (5), then the end hold of 30 frames, and it is over on its 266th
    // frame; chain 7 loads the menu's packages again.
    "[info] [stand-in] Front end: down, down, down, A on \"Showcase\"",
    "[info] [flow] chain 5 done",
    "[info] [flow] showcase started: its camera ends at frame 234",
    "[info] [flow] showcase over after 266 frames",
    "[info] [flow] chain 7 done",
    // On its second visit the player presses Attract race (up from
    // Showcase, then A), whose command the screen's query 1 gives the flow
    // as play mode 1: the menu's sound bank goes; chain 8 loads the next course variant, whose capture
    // (of event 1's race, its length the race flow's 1,720 frames) sets the
    // race up; chain 9 loads the race over the front end's resident sets and
    // registers the race's banks; the race runs in the front end, the
    // automatic driver drives its laps, and it is over at the capture's
    // length; its release unloads the race's banks; chain 10 loads the front
    // end's screen records again and the menu opens again with its bank.
    "[info] [stand-in] Front end: up, A on \"Attract race\"",
    "[info] [sound] bank 522 unregistered from slot 2",
    "[info] [flow] chain 8 done",
    // The race's scene opens its movie in the first movie slot.
    "[info] [movie] movies/scene_a.mpg: slot 0, 10,271,095 bytes of work memory",
    "[info] [sound] race banks: course + 4",
    "[info] [flow] chain 9 done",
    // (Said once. The attract race's car plays its capture back, which
    // holds no input: the automatic driver drives it through its input
    // lock; the race flows' cars read the pads the demo's driver presses.)
    "[info] [stand-in] Race set-up: nobody plays: the automatic driver drives the player cars through their pads",
    "[info] [race] the race starts: 2 laps, 1 player cars",
    "[info] [race] car 0: lap 2 of 2 in 0:0",
    "[info] [race] the race is over (race-mode frame 1720)",
    // Its release unloads its scene, whose movie closes and frees its slot.
    "[info] [movie] movies/scene_a.mpg: closed",
    "[info] [sound] bank 4 unregistered from slot 6",
    "[info] [sound] bank 521 unregistered from slot 2",
    "[info] [flow] chain 10 done",
    "[info] [sound] bank 522 registered in slot 2: 22 entries",
    // Back in the menu the player opens the map (down to Map, A: the
    // overview shows in the menu's place) and goes round it: the gate's
    // video, the detail map, a route of area 1's first two points, a back
    // that pops the second; more backs give the main menu back.
    "[info] [stand-in] Front end: down, down, down, down, A on \"Map\"",
    "[info] [movie] movies/subtitled.mpg: slot 0, 10,271,095 bytes of work memory",
    "[info] [stand-in] Front end: map route 1001, 1002, popped to 1001",
    // Then it opens the records screen (right of Map, A), whose press pages
    // the course's leaderboard from the online service's store, and leaves
    // it with B once the leaderboard is read.
    "[info] [stand-in] Front end: right, A on \"Records\"",
    "[info] [stand-in] Front end: B on the records screen",
    // Then the garage (two up the right column from Records): its preview turns the
    // folder's car until the player's B.
    "[info] [stand-in] Front end: up, up, A on \"Garage\"",
    "[info] [stand-in] Front end: the garage's preview shows the car",
    "[info] [stand-in] Front end: B on the garage",
    // Then the arcade corner (right of Showcase, below the garage): the main
    // menu's button sends the corner's start, the machine starts with the
    // kept score and its picture shows in the arcade movie's inset; B ends
    // the game (its score kept six frames later) and gives the menu back.
    "[info] [stand-in] Front end: down, A on \"Arcade\"",
    "[info] [arcade] corner started, high score 0",
    "[info] [stand-in] Front end: START held on the arcade corner: a coin",
    "[info] [stand-in] Front end: START pressed on the arcade corner, then left, up, right, down",
    "[info] [stand-in] Front end: B on the arcade corner",
    // The player takes its first race and presses Race, whose selection
    // code ends the screen set: the screen's leave makes race type 1 of it
    // (race flow A); the menu's end drops its bank before the race, and
    // player 1 keeps the pad; the race start builds the race set-up from
    // the progress block: race type 1 on the default stage (the folder's
    // course) with the default car (the folder's car).
    "[info] [stand-in] Front end: race 1: the button of race type 1",
    "[info] [stand-in] Front end: up, up, up, left, A on \"Race\"",
    "[info] [sound] bank 522 unregistered from slot 2",
    "[info] [stand-in] Front end: player 1 takes pad 0 (the title's START press)",
    "[info] [front end] race set-up: type 1, stage key 1, 3 laps",
    // Then the stand-in player creates the race's in-race menu, whose
    // music player is built on the folder's music-track table: streams 0
    // to 5 of the stream manager's bank.
    "[info] [sound] race music: 6 tracks in 2 groups",
    "[info] [flow] mode 0 -> 1",
    // The race chain's view set-up builds the course's scene node; its
    // object set loads the course's eighteen records (types 0, 2, 5, 7, 34,
    // 36, 10, 1, 19, 16, 18, 35, 32, 9, 21, 17, 33 and 6; those of 5, 7, 34,
    // 36, 10, 16, 18, 35, 32, 9, 21, 17, 33 and 6 keep an instance each).
    "[info] [scene] scene objects loaded: 18 records, 14 instances",
    // The race chain registers the race's sound banks: the course's (521)
    // and the four of the car's definition list; its set table row is built.
    "[info] [sound] race banks: course + 4",
    "[info] [flow] chain 1 done",
    // The race binds them again for its own effects.
    kEffectTexturesBound,
    // The race audio binds the race's cars (the player's and the thirteen
    // opponents of a race of type 1) to their sound sources, with the
    // folder's rev profiles and the course's zone layers.
    "[info] [sound] race audio: 14 sources bound",
    // The race commentary's start finds the race's course among the
    // folder's course sections by its name.
    "[info] [voice] course cr_bay: 2 sections",
    // The first intro frame: the race commentary asks the voice for its
    // intro cue (a course or a general intro by the race's seed); the
    // director chooses the folder's phrase for it and its channel tries the
    // phrase's clip, which stream file 1 (empty) does not hold.
    "[info] [voice] speaking event ",
    " (chain length 1)",
    "[warning] [voice] clip ",
    " did not start after 6 attempts: skipped",
    // The race mode's countdown ends: the race starts.
    "[info] [race] the race starts: 3 laps, 1 player cars",
    "[info] [race] car 0 crossed the start line at 0:0",
    ": lap 1 of 3",
    "[info] [race] car 0: lap 1 of 3 in 0:1",
    "[info] [race] car 0: lap 2 of 3 in 0:0",
    "[info] [race] car 0: lap 3 of 3 in 0:0",
    "[info] [race] car 0 finished 3 laps at 0:32.974",
    "[info] [race] the race is over (race-mode frame ",
    // The finished race of the signed-in local player is captured, with
    // what player 1's recorder recorded.
    "[info] [flow] race capture: ",
    "[info] [flow] race capture: player 1's input, ",
    // The result screen shows the race's places and times until the
    // player's START on Continue (a race of this console alone: to the
    // menu).
    "[info] [stand-in] Front end: START on Continue of the result screen (place ",
    "[info] [flow] mode 1 -> 0",
    // Back in the front end the screen set loads its packages again.
    "[info] [flow] chain 0 done",
    "[info] [sound] bank 522 registered in slot 2: 22 entries",
    // The second race is the time trial (race type 2, race flow A) on the
    // default stage: its button first runs the leaderboard's statistics
    // session, then selects. Each of its two runs (the player takes the
    // result's second choice: a run against the first) hands its laps to
    // the live session, which writes them to the course's board (view 10:
    // the car's class 1 + 4 + 5 x the course's stage key 1).
    "[info] [stand-in] Front end: race 6: the button of race type 2",
    "[info] [stand-in] Front end: down, down, down, down, down, right, A on \"Time trial\"",
    "[info] [front end] race set-up: type 2, stage key 1, 3 laps",
    "[info] [flow] mode 0 -> 1",
    "[info] [race] the race starts: 3 laps, 1 player cars",
    "[info] [race] the run's statistics: handed to the live session",
    "[info] [online] statistics written: view 10",
    // The first run's result screen waits for the player's Continue (the
    // second's ends with its leaderboard save).
    "[info] [stand-in] Front end: START on Continue of the result screen (place ",
    "[info] [stand-in] Race flow: the time trial's result: the second choice, the next run against this run",
    "[info] [race] the race starts: 3 laps, 2 player cars",
    "[info] [race] the run's statistics: handed to the live session",
    "[info] [online] statistics written: view 10",
    // Back in the front end after it the player saves, opens the records
    // screen, whose board (the time trial course's) now holds the player's
    // row from the store, then makes its online visit: Online (right of Two
    // players) starts the lobby; Y there creates a standard session on the
    // program's own online service (the player's online options: the time
    // trial's course and the player's own class, so the same car), whose one
    // player is ready (A) and starts the race at once (BACK): race flow C
    // races its one lap.
    "[info] [flow] mode 1 -> 0",
    "[info] [flow] chain 0 done",
    "[info] [stand-in] Front end: right, A on \"Save\"",
    "[info] [save] progress saved: ",
    " A on \"Records\"",
    "[info] [stand-in] Front end: the records screen shows 1 row: 1 ",
    "[info] [stand-in] Front end: B on the records screen",
    " A on \"Online\"",
    "[info] [stand-in] Front end: the online options: course 0 (stage key 1), the player's own class",
    "[info] [stand-in] Front end: Y on the online lobby: create, standard",
    "[info] [online] session created: 1 player",
    "[info] [stand-in] Front end: A on the online lobby: ready",
    "[info] [stand-in] Front end: BACK on the online lobby: start the race",
    "[info] [online] the session's race starts: standard, course 0, 1 lap, 1 player",
    "[info] [flow] mode 0 -> 3",
    "[info] [race] the race starts: 1 laps, 1 player cars",
    // The result screen: Leaderboard pages the course's board of the car's
    // class, the time trial's (its one row, the player's: rank 1), and My
    // rating reads the player's rating row, which the session's race wrote
    // (rank 1 of 1); then Continue, which asks the host whether to leave the
    // session (yes: START), and the front end comes back on the lobby's page
    // (the session left, the lobby closed down to its idle hub), where the
    // player's B gives the main menu back.
    "[info] [stand-in] Front end: X on Leaderboard of the result screen",
    "[info] [stand-in] Front end: Y on My rating of the result screen (the leaderboard showed 1 rows, the player's rank 1)",
    "[info] [stand-in] Front end: the result screen's My rating read: rank 1 of 1",
    "[info] [stand-in] Front end: START on Continue of the result screen (place 1 of 1)",
    "[info] [stand-in] Front end: START on the result screen's question (message 6045010)",
    "[info] [flow] mode 3 -> 0",
    "[info] [stand-in] Front end: the front end is back on the online lobby's page (lobby state ",
    "[info] [stand-in] Front end: the online lobby's page is back at its idle hub after the session's race",
    "[info] [stand-in] Front end: B on the online lobby",
};

// The play time a "[save] progress saved: ..." or "[save] progress loaded:
// ..." line gives, its first or (`last`) its last (-1 without the line).
int PlayTimeSaid(const std::string& log, const std::string& line, bool last = false) {
  const std::size_t at = last ? log.rfind(line) : log.find(line);
  if (at == std::string::npos) return -1;
  const std::size_t time = log.find("play time ", at);
  return time == std::string::npos ? -1 : std::atoi(log.c_str() + time + std::strlen("play time "));
}

// The progress save's data file under the user data folder (the content
// store's package "progress"), or an empty path.
std::filesystem::path ProgressSaveFile(const std::filesystem::path& user) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(user / "content", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    if (it->is_regular_file() && path.find("/packages/progress/") != std::string::npos) return it->path();
  }
  return {};
}

// Whether the lines appear in `text` in this order.
bool InOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return false;
    at += line.size();
  }
  return true;
}

// Runs the program on the folder with the user data folder `user` until the
// lines are logged in this order, then closes its window; the log.
std::string RunUntil(const std::filesystem::path& folder, const std::filesystem::path& user,
                     const std::vector<std::string>& lines, const std::filesystem::path& program = VK8_PROGRAM) {
  vk8test::TempDir dir;
  const pid_t pid = StartProgram(program, dir,
                                 {"--game_data_root=" + folder.string(), "--user_data_root=" + user.string(),
                                  "--gpu_plugin=null"});
  EXPECT_GT(pid, 0);
  if (pid <= 0) return {};
  bool ended_early = false;
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(pid, nullptr, WNOHANG) == pid;
    return ended_early || InOrder(vk8test::ReadFile(dir.path() / "run.log"), lines);
  }, vk8test::kProgramRunLimit);
  EXPECT_FALSE(ended_early) << vk8test::ReadFile(dir.path() / "stderr.txt");
  if (!ended_early) {
    kill(pid, SIGINT);
    EXPECT_EQ(AwaitProgram(pid, dir).exit_code, 0);
  }
  return vk8test::ReadFile(dir.path() / "run.log");
}

// The number that follows `line` in `log` (after its last match before
// `before`, when given); -1 without the line.
long NumberAfter(const std::string& log, const std::string& line, const std::string& before = {}) {
  std::size_t end = before.empty() ? std::string::npos : log.find(before);
  if (end == 0) return -1;
  for (std::size_t at; (at = log.rfind(line, end)) != std::string::npos; end = at - 1) {
    const char next = log[at + line.size()];
    if (next >= '0' && next <= '9') return std::atol(log.c_str() + at + line.size());
    if (at == 0) break;
  }
  return -1;
}

// The rest of the line that begins with `line` in `log` ("" without it).
std::string LineRest(const std::string& log, const std::string& line) {
  const std::size_t at = log.find(line);
  if (at == std::string::npos) return {};
  const std::size_t from = at + line.size();
  return log.substr(from, log.find('\n', from) - from);
}

// The race slots over two runs on one user folder. Back after the first race
// of the first run (`first`) the menu player opens the records screen: Load
// race lists no slot; Save race saves the race the game flow left (its
// capture, and the slot inputs the race filled: course, time and player)
// into slot 0 of set 1. The slot's package on the device holds the race
// record: version 100, the capture's length (least significant byte first)
// and the capture. In the second run (`second`) Load race lists that slot
// with the first run's course, time and player and the date the slot file
// was written, and loads it: the capture the game then holds is the first
// run's race (its length; the capture reader takes it).
void ExpectRaceSlotRuns(const vk8test::TempDir& dir, const std::string& first, const std::string& second) {
  const std::string saved = "[save] race saved in slot 0 of set 1: ";
  ExpectInOrder(first, {"[info] [stand-in] Front end: Y (Load race) on the records screen",
                        "[info] [stand-in] Front end: START on the save dialog (message 9004034)",
                        "[info] [stand-in] Front end: the records screen lists no race slot",
                        "[info] [stand-in] Front end: the race to save: ",
                        "[info] [stand-in] Front end: X (Save race) on the records screen",
                        "[info] [stand-in] Front end: START on the save dialog (message 9004036)",
                        "[info] " + saved,
                        "[info] [stand-in] Front end: START on the save dialog (message 9004016)",
                        "[info] [stand-in] Front end: B on the records screen",
                        "[info] [stand-in] Front end: down, down, down, down, down, right, A on \"Time trial\""});
  const long capture = NumberAfter(first, "[flow] race capture: ", saved);
  const long bytes = NumberAfter(first, saved);
  ASSERT_GT(capture, 100) << first;
  EXPECT_EQ(bytes, capture + 5) << "the version byte, the length and the race";
  const std::string race = LineRest(first, "[stand-in] Front end: the race to save: ");
  EXPECT_NE(race.find("time 0:"), std::string::npos) << race;
  EXPECT_EQ(race.find("time 0:00.000"), std::string::npos) << "the race's own time: " << race;
  EXPECT_EQ(race.find("player ,"), std::string::npos) << race;
  std::filesystem::path file;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(dir.path() / "user" / "content", error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().string().find("/packages/raceslot00/") != std::string::npos) file = it->path();
  }
  ASSERT_FALSE(file.empty()) << "the slot's package";
  const std::string stored = vk8test::ReadFile(file);
  ASSERT_EQ(long(stored.size()), bytes) << file;
  EXPECT_EQ(uint8_t(stored[0]), 100);
  EXPECT_EQ(long(uint8_t(stored[1]) | uint8_t(stored[2]) << 8 | uint8_t(stored[3]) << 16 | uint8_t(stored[4]) << 24), capture);
  const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
  const std::time_t t = std::chrono::system_clock::to_time_t(written);
  std::tm day{};
  localtime_r(&t, &day);
  const std::string date = fmt::format("{}-{:02}-{:02}", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);

  ExpectInOrder(second, {"[info] [stand-in] Front end: Y (Load race) on the records screen",
                         "[info] [stand-in] Front end: START on the save dialog (message 9004037)",
                         fmt::format("[info] [save] race loaded from slot 0: {} bytes", bytes),
                         "[info] [stand-in] Front end: START on the save dialog (message 9004020)",
                         "[info] [stand-in] Front end: the records screen lists slot 0 of set 1: " + race + ", " + date,
                         fmt::format("[info] [stand-in] Front end: the capture holds {} bytes, accepted by the capture reader",
                                     capture)});
}

// After a first run that saved its progress (`log`): the file the save
// wrote, its next run's load (its play time goes on from the saved one),
// and a run on the file cut short (damaged: the defaults stay, the menu
// shows, the file is left as it is).
void ExpectProgressRuns(const vk8test::TempDir& dir, const std::filesystem::path& folder, const std::string& log) {
  // The file holds the last of the run's saves (one after each race).
  const int saved = PlayTimeSaid(log, "[save] progress saved: ", true);
  ASSERT_GT(saved, 0) << log;
  const std::filesystem::path file = ProgressSaveFile(dir.path() / "user");
  ASSERT_FALSE(file.empty());
  const std::string bytes = vk8test::ReadFile(file);
  ASSERT_EQ(bytes.size(), 72192u) << file;
  // The progress record's version byte first; the play time's four bytes,
  // low byte first, at 330.
  EXPECT_EQ(uint8_t(bytes[0]), 150);
  const uint32_t stored = uint32_t(uint8_t(bytes[330])) | uint32_t(uint8_t(bytes[331])) << 8 |
                          uint32_t(uint8_t(bytes[332])) << 16 | uint32_t(uint8_t(bytes[333])) << 24;
  EXPECT_EQ(stored, uint32_t(saved));

  // (The second run goes on to its first race and the records screen's race
  // slots, until the loaded race's capture is read: the last of its lines
  // that the slots' check looks for.)
  const std::string second = RunUntil(folder, dir.path() / "user",
                                      {"[save] progress loaded: ", "[save] race loaded from slot 0: ",
                                       "[stand-in] Front end: the capture holds "});
  ExpectRaceSlotRuns(dir, log, second);
  ExpectInOrder(second, {"[info] [save] storage task open: ", "[info] [save] progress loaded: play time "});
  EXPECT_EQ(PlayTimeSaid(second, "[save] progress loaded: "), saved) << second;
  EXPECT_EQ(second.find("[save] no progress save"), std::string::npos) << second;

  // (The second run saved its progress again after its race: the file's
  // name carries the play time.)
  const std::filesystem::path saved_again = ProgressSaveFile(dir.path() / "user");
  ASSERT_FALSE(saved_again.empty());
  std::filesystem::resize_file(saved_again, 5000);
  // (The menu goes on to its race.)
  const std::string race = "[info] [stand-in] Front end: up, up, up, left, A on \"Race\"";
  const std::string third = RunUntil(folder, dir.path() / "user", {"[save] the progress save is damaged", race});
  ExpectInOrder(third, {"[info] [ui] front-end movies: 8 instantiated",
                        "[warning] [save] the progress save is damaged (code 5): the defaults stay", race});
  EXPECT_EQ(third.find("[save] progress loaded"), std::string::npos) << third;
  EXPECT_EQ(std::filesystem::file_size(saved_again), 5000u);
}

// The long run keeps the frames it presents without drawing them (the null
// plug-in): the game's own steps are the same, and drawing each frame through
// the software renderer would make the run several times longer. The short
// runs below draw with OpenGL.
// The strength of one frequency (at 48 kHz) in `count` samples from `first`
// (Goertzel); `sample(i)` gives sample i.
template <typename Sample>
double Goertzel(const Sample& sample, size_t first, size_t count, double frequency) {
  const double k = 2 * std::cos(2 * M_PI * frequency / 48000);
  double s1 = 0, s2 = 0;
  for (size_t i = first; i < first + count; ++i) {
    const double s = sample(i) + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / double(count);
}

// The strength of one frequency in a channel of SDL's disk output (48 kHz,
// six float channels; -1: their sum) over `seconds` from `start` seconds.
double ToneStrength(const std::string& raw, double start, double seconds, double frequency, int channel = 0) {
  constexpr size_t kFrameBytes = 6 * sizeof(float);
  const size_t first = size_t(start * 48000), count = size_t(seconds * 48000);
  if ((first + count) * kFrameBytes > raw.size() || count == 0) return 0;
  return Goertzel([&](size_t i) {
    double x = 0;
    for (int c = channel < 0 ? 0 : channel; c < (channel < 0 ? 6 : channel + 1); ++c) {
      float v;
      std::memcpy(&v, raw.data() + i * kFrameBytes + size_t(c) * sizeof(float), sizeof(float));
      x += v;
    }
    return x;
  }, first, count, frequency);
}

// The strongest frequency among `from` to `to` Hz (steps of `step`) of each
// window of `window` seconds of SDL's disk output (its six channels summed),
// one after the other from the start: 0 for a silent window.
std::vector<int> StrongestPerWindow(const std::string& raw, double window, int from, int to, int step) {
  constexpr size_t kFrameBytes = 6 * sizeof(float);
  std::vector<double> mono;
  mono.reserve(raw.size() / kFrameBytes);
  for (size_t at = 0; at + kFrameBytes <= raw.size(); at += kFrameBytes) {
    float v[6];
    std::memcpy(v, raw.data() + at, kFrameBytes);
    mono.push_back(double(v[0]) + v[1] + v[2] + v[3] + v[4] + v[5]);
  }
  const size_t count = size_t(window * 48000);
  std::vector<int> strongest;
  for (size_t first = 0; count > 0 && first + count <= mono.size(); first += count) {
    int best = 0;
    double strength = 1e-6;  // below it the window counts as silent
    for (int f = from; f <= to; f += step) {
      const double a = Goertzel([&](size_t i) { return mono[i]; }, first, count, f);
      if (a > strength) {
        strength = a;
        best = f;
      }
    }
    strongest.push_back(best);
  }
  return strongest;
}

// The title data of our image exported for the launcher at the start (its
// 36 icons and the list, online-only last), and the diagnostic preview's
// pop-up with the build's unlock tone in the mixed sound: its two notes
// (880 Hz, then 1318.5 Hz 0.18 s later) in SDL's disk output.
TEST(Program, TheAchievementsAreExportedAndThePreviewPlaysTheUnlockToneInTheMix) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  const auto audio = dir.path() / "audio.raw";
  vk8test::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  vk8test::ScopedEnv file("SDL_DISKAUDIOFILE", audio.string());
  const pid_t pid = StartProgram(VK8_PROGRAM, dir,
                                 {"--game_data_root=" + folder.string(), "--gpu_plugin=xenos",
                                  "--vk8_preview_achievement=5"});
  ASSERT_GT(pid, 0);
  // Until the pop-up was shown and a second of sound followed it.
  bool ended_early = false;
  size_t audio_at_preview = 0;
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(pid, nullptr, WNOHANG) == pid;
    if (ended_early) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::error_code error;
    const size_t size = std::filesystem::exists(audio, error) ? size_t(std::filesystem::file_size(audio, error)) : 0;
    if (audio_at_preview == 0 && vk8test::ReadFile(dir.path() / "run.log").find("as a preview") != std::string::npos)
      audio_at_preview = std::max<size_t>(size, 1);
    return audio_at_preview != 0 && size > audio_at_preview + 48000 * 24;
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(dir.path() / "stderr.txt");
  const std::string log = EndWithInterrupt(pid, dir);
  const auto exported = dir.path() / "user" / "achievements";
  ExpectInOrder(log, {"[info] [achievements] 36 icons written to " + (exported / "icons").string(),
                      "[info] [achievements] showing the pop-up for Clean lap as a preview"});
  EXPECT_EQ(log.find("no achievement.wav found"), std::string::npos) << "the build's tone is beside the program";
  EXPECT_EQ(log.find("could not be played"), std::string::npos);
  size_t icons = 0;
  for (const auto& entry : std::filesystem::directory_iterator(exported / "icons")) {
    const std::string bytes = vk8test::ReadFile(entry.path());
    icons += bytes.size() > 8 && bytes.compare(1, 3, "PNG") == 0;
  }
  EXPECT_EQ(icons, 36u);
  // The list: its two first lines, then the ids, the online-only ones last.
  std::istringstream list(vk8test::ReadFile(exported / "list.txt"));
  std::string line;
  std::getline(list, line);
  EXPECT_EQ(line, "VK8-ACHIEVEMENTS 1");
  std::getline(list, line);
  std::vector<std::string> ids, online;
  while (std::getline(list, line)) {
    const std::string id = line.substr(0, line.find('\t'));
    ids.push_back(id);
    if (line.compare(line.find('\t', line.find('\t') + 1) + 1, 1, "1") == 0) online.push_back(id);
  }
  EXPECT_EQ(ids.size(), 36u);
  const std::vector<std::string> online_last = {"2", "13", "14", "15", "16", "17", "18", "19",
                                                "20", "21", "22", "24", "25", "34", "36"};
  EXPECT_EQ(online, online_last);
  EXPECT_EQ(std::vector<std::string>(ids.end() - 15, ids.end()), online_last);
  // The tone: the strongest 880 Hz tenth of a second, the higher note after it.
  const std::string raw = vk8test::ReadFile(audio);
  const double seconds = double(raw.size()) / (48000 * 24);
  double best = 0, at = 0;
  for (double t = 0; t + 0.1 < seconds; t += 0.05) {
    const double strength = ToneStrength(raw, t, 0.1, 880);
    if (strength > best) best = strength, at = t;
  }
  EXPECT_GT(best, 0.02) << "the first note in the mix";
  EXPECT_GT(ToneStrength(raw, at + 0.2, 0.1, 1318.5), 0.02) << "the second note after it";
  EXPECT_LT(ToneStrength(raw, at + 0.2, 0.1, 880), best / 4) << "the first note is over by then";
}

TEST(Program, TheGeneratedGameFolderRunsTheStartUpAndTheMainLoopUntilTheWindowCloses) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  const pid_t pid = StartProgram(VK8_PROGRAM, dir, {"--game_data_root=" + folder.string(), "--gpu_plugin=null"});
  ASSERT_GT(pid, 0);
  // The program runs until its window is closed: once its main loop runs
  // and the online race's result screen has been left, the test closes it
  // as a session does (SDL's quit request, the same path as the user's close
  // button).
  const std::string running = "[startup] the main loop runs";
  // (The flow's lines in their order: the earlier races' result screens
  // say the last line's Continue too.)
  bool ended_early = false;
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(pid, nullptr, WNOHANG) == pid;
    const std::string text = vk8test::ReadFile(dir.path() / "stderr.txt");
    return ended_early || (text.find(running) != std::string::npos && InOrder(text, kFlowLines));
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(dir.path() / "stderr.txt");
  const std::string log = EndWithInterrupt(pid, dir);
  std::vector<std::string> expected = kStartUpLines;
  expected.insert(expected.end(), kFlowLines.begin(), kFlowLines.end());
  expected.insert(expected.end(), {"[info] Window closing, shutting down...", "[info] [online] online services stopped",
                                   "[info] [sound] Stream engine stopped", "[info] [movie] stream layer stopped",
                                   "[info] [movie] library stopped",
                                   "[info] [media] core stopped", "[info] [apu] audio library stopped: ",
                                   "[info] Title terminated; hard-exiting process."});
  ExpectInOrder(log, expected);
  ExpectInOrder(log, {"[info] [flow] start: mode 0", "[info] [startup] the main loop runs: 60 frames handed to the render thread",
                      "[info] Window closing, shutting down..."});
  ExpectInOrder(log, {"[info] Loaded game:\\default.xex", kStaticInitialisersLine, "[info] [flow] start: mode 0"});
  // The render thread builds both glow models from the start-up's packet.
  ExpectInOrder(log, {"[info] [effects] effect resources bound: 3 of 3 members",
                      "[info] [effects] glow models made: 2 of 2 (flare yes, halo yes)"});
  EXPECT_EQ(log.find("the glow models are not made"), std::string::npos) << log;
  // The attract race's capture, the course variant's, is accepted.
  EXPECT_EQ(log.find("[flow] race capture refused"), std::string::npos) << log;
  EXPECT_EQ(log.find("movie resource refused"), std::string::npos) << log;
  // A movie through the demultiplexer to its end: the map's video (the
  // race's scene movie loops, so its input never ends), all of its 574
  // sectors, the pack headers, the system header and the packets' headers
  // as the overhead, its 120 pictures found in the video track.
  ExpectInOrder(log, {"[info] [movie] movies/subtitled.mpg: slot 0, 10,271,095 bytes of work memory",
                      "[info] [movie] movies/subtitled.mpg: finished, 1175552 bytes demultiplexed, 5541 overhead, "
                      "120 pictures"});
  // Its file queue's reader reads the file in whole sectors, all 228 of
  // them (again at each pass of the looping movie).
  ExpectInOrder(log, {"[info] [movie] movies/scene_a.mpg: slot 0, 10,271,095 bytes of work memory",
                      "[info] [movie] movies/scene_a.mpg: 228 sectors read"});
  EXPECT_EQ(log.find("[stand-in] movie stages: the demultiplexer"), std::string::npos) << log;
  // The front end's packages load at each of its three visits (before the
  // first race and after each of the two races before the online one).
  EXPECT_EQ(Count(log.substr(0, log.find("[online] the session's race starts: ")), "[flow] chain 0 done"), 3) << log;
  // The time trial's two runs write the course's board, and nothing else
  // of the run does (the online session writes the rating view alone).
  EXPECT_EQ(Count(log, "[online] statistics written: view "), 2) << log;
  // The result screen's Leaderboard page, captured (drawn on its own: the
  // run's plug-in draws no other frame) as the player presses My rating:
  // its first row is the player's, glyph for glyph: rank 1, the name the
  // player signed in with and the time trial's better total.
  {
    const std::string signed_in = LineRest(log, "[online] online service online/service.sqlite: \"");
    const std::string player = signed_in.substr(0, signed_in.find('"'));
    ASSERT_FALSE(player.empty()) << log;
    const std::size_t trial = log.find("A on \"Time trial\""), trial_end = log.find("[flow] mode 1 -> 0", trial);
    ASSERT_NE(trial_end, std::string::npos) << log;
    std::string best;
    for (std::size_t at = log.find("[race] car 0 finished 3 laps at ", trial); at < trial_end;
         at = log.find("[race] car 0 finished 3 laps at ", at + 1)) {
      const std::string total = LineRest(log.substr(at), "[race] car 0 finished 3 laps at ");
      if (best.empty() || total < best) best = total;
    }
    ASSERT_EQ(best.size(), std::string("0:26.481").size()) << log;
    const std::string time = "0" + best;  // the board's "00:SS.mmm"
    const std::size_t pressed = log.find("[stand-in] Front end: Y on My rating of the result screen");
    std::optional<CapturedFrame> page;
    for (const CapturedFrame& f : CapturedFrames(log)) {
      if (f.at > pressed && !page) page = f;
    }
    ASSERT_TRUE(page.has_value()) << "the Leaderboard page's frame was not captured\n" << log;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(page->path, width, height);
    ASSERT_GE(texels.size(), size_t{width} * height * 4) << page->path;
    const int y = int(kResultFirstRowY);
    EXPECT_GT(TextLikeness(texels, width, height, "1", int(kResultRowRankX), y), 0.97) << page->path;
    EXPECT_GT(TextLikeness(texels, width, height, player, int(kResultRowNameX), y), 0.97) << page->path;
    EXPECT_GT(TextLikeness(texels, width, height, time, int(kResultRowTimeX), y), 0.97) << page->path;
    // (No second row.)
    EXPECT_LT(TextLikeness(texels, width, height, "2", int(kResultRowRankX), y + int(kResultRowStep)), 0.5)
        << page->path;
    // The rating line and the rating stay inside the title-safe area.
    EXPECT_EQ(InkRightOf(texels, width, height, kResultSafeRight, int(kResultRatingY)), 0) << page->path;
  }
  // The time trial's result screen (its first run's, captured as the player
  // presses Continue): the time trial's line in the place line's panel, and
  // neither the place line of a race against others nor the winner's marker
  // (its car ran alone).
  {
    const std::size_t shown = log.find("[flow] result screen: result mode 7");
    ASSERT_NE(shown, std::string::npos) << log;
    const std::size_t pressed = log.find("[stand-in] Front end: START on Continue of the result screen", shown);
    std::optional<CapturedFrame> frame;
    for (const CapturedFrame& f : CapturedFrames(log)) {
      if (f.at > pressed && !frame) frame = f;
    }
    ASSERT_TRUE(pressed != std::string::npos && frame.has_value()) << "the time trial's result frame\n" << log;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(frame->path, width, height);
    ASSERT_GE(texels.size(), size_t{width} * height * 4) << frame->path;
    std::map<int32_t, std::pair<int, int>> at;
    for (const ResultElement& e : ResultMovieElements()) {
      if (e.part == ResultPart::Field && !at.count(e.text)) at[e.text] = {int(e.x), int(e.y)};
    }
    const auto [line_x, line_y] = at[kResultTimeTrialField];
    EXPECT_GT(TextLikeness(texels, width, height, "Your time trial run", line_x, line_y), 0.97) << frame->path;
    EXPECT_LT(TextLikeness(texels, width, height, "You won the race!", at[10009020].first, at[10009020].second), 0.5)
        << frame->path;
    for (const ResultElement& e : ResultMovieElements()) {
      if (e.text != 10062001) continue;
      EXPECT_LT(TextLikeness(texels, width, height, "You won the race", int(e.x), int(e.y)), 0.5) << frame->path;
    }
  }
  // The front end's first start opens the storage task object, which stays
  // open.
  ExpectInOrder(log, {"[info] [flow] start: mode 0", "[info] [save] storage task open: user 0, device monitor on"});
  EXPECT_EQ(Count(log, "[save] storage task open: "), 1) << log;
  // The front end's save dialog: once player 1 has a pad (the stand-in's
  // scripted pad, at its first visit) the main movie's sign-in and profile
  // step asks for the device and checks it, and finds no save: the dialog
  // shows the device's result and asks whether to save there, which the
  // player answers no, before its first press. Back after the race the
  // player presses Save (right of Race), confirms the question and the
  // saved notice: the progress is saved before the next race starts.
  ExpectInOrder(log, {"[info] [save] no progress save on device 1: the defaults stay",
                      "[info] [stand-in] Front end: START on the save dialog (message -1)",
                      "[info] [stand-in] Front end: B on the save dialog (message 9004012)",
                      "[info] [stand-in] Front end: down, down, down, A on \"Showcase\"",
                      "[info] [stand-in] Front end: up, up, up, left, A on \"Race\"", "[info] [flow] mode 1 -> 0",
                      "[info] [stand-in] Front end: right, A on \"Save\"",
                      "[info] [stand-in] Front end: START on the save dialog (message 9004011)",
                      "[info] [save] progress saved: 72192 bytes, play time ",
                      "[info] [stand-in] Front end: START on the save dialog (message 9004016)",
                      "[info] [stand-in] Front end: down, down, down, down, down, right, A on \"Time trial\"",
                      "[info] [flow] mode 0 -> 1"});
  EXPECT_EQ(log.find("[save] no storage device"), std::string::npos) << log;
  ExpectProgressRuns(dir, folder, log);
  // Each visit's menu finds its sound bank's package loaded.
  EXPECT_EQ(Count(log, "the language sound bank is not loaded"), 0) << log;
  // The start-up time, from the program's start to its first present (the
  // render thread's, so not in order with the game thread's lines).
  EXPECT_NE(log.find("[gpu] [info] [startup] first frame presented "), std::string::npos) << log;
  // The render view is built whole: neither its creation nor a frame's draw
  // without a scene stands in, nor any step of the per-view 3D draw, nor the
  // race scene's path-follower set and its node records.
  EXPECT_EQ(Count(log, "[stand-in] 3D view"), 0) << log;
  // Every effect module prepares, updates and draws for real: none of their
  // routines stands in.
  EXPECT_EQ(Count(log, "[stand-in] effect"), 0) << log;
  // The race release stops the effect worker after one step per race frame,
  // with the car emitter's requests (its anchor every frame it is near
  // itself, kind 4, and the puffs its wheels throw on the course's loose
  // stretch, kind 7) and the course scene's (its directed emitter's, kind
  // 13, every frame a layer holds its record, and its effect point's, kind
  // 15, at random intervals while one holds its record), dropping none.
  {
    // (The showcase's worker, before the race, makes no step.)
    const auto at = log.find("[effects] worker stopped after ", log.find("[flow] mode 0 -> 1"));
    int steps = 0, requests = 0, dropped = -1;
    std::string line;
    if (at != std::string::npos) {
      line = log.substr(at, log.find('\n', at) - at);
      std::sscanf(line.c_str(), "[effects] worker stopped after %d steps, %d requests, %d dropped", &steps, &requests,
                  &dropped);
    }
    EXPECT_GT(steps, 0) << log;
    EXPECT_GE(requests, steps / 2) << "the anchor of the player's car, every frame it emits";
    EXPECT_EQ(dropped, 0);
    // The line's tail "; by kind: K: N, K: N, ...".
    std::map<int, int> by_kind;
    if (const auto k = line.find("; by kind: "); k != std::string::npos) {
      std::istringstream tail(line.substr(k + std::strlen("; by kind: ")));
      int kind = 0, count = 0;
      char colon = 0, comma = 0;
      while (tail >> kind >> colon >> count) {
        by_kind[kind] = count;
        tail >> comma;
      }
    }
    EXPECT_GE(by_kind[4], steps / 2) << line;
    EXPECT_GT(by_kind[7], 0) << line;
    EXPECT_GT(by_kind[13], 0) << line;
    EXPECT_GT(by_kind[15], 0) << line;
    // The course's triggered emitter's debris (kind 5), posted as the
    // player's view passes its time trigger after the start line.
    EXPECT_GT(by_kind[5], 0) << line;
  }
  // Every module's texture member is in the folder's effects package.
  EXPECT_EQ(log.find("drawn untextured"), std::string::npos) << log;
  // Player 1's recorder records the pad every race-mode frame of the first
  // race (the demo's driver presses it).
  {
    int race_frames = -1, recorded = -2;
    // (The race flow's race, after the front end's attract race.)
    if (const auto at = log.find("[race] the race is over (race-mode frame ", log.find("[flow] mode 0 -> 1"));
        at != std::string::npos) {
      std::sscanf(log.c_str() + at, "[race] the race is over (race-mode frame %d)", &race_frames);
    }
    if (const auto at = log.find("[flow] race capture: player 1's input, "); at != std::string::npos) {
      std::sscanf(log.c_str() + at, "[flow] race capture: player 1's input, %d frames recorded", &recorded);
    }
    EXPECT_GT(recorded, 0) << log;
    EXPECT_EQ(recorded, race_frames) << log;
  }
  // The race's data binding finds every member it looks up (the HUD data
  // table's too) and refuses none of the HUD's record tables.
  EXPECT_EQ(log.find("[flow] race data member"), std::string::npos) << log;
  EXPECT_EQ(log.find("[flow] race data table"), std::string::npos) << log;
  // The race's (kind 1's) race HUD object is a position race HUD: its reset at
  // the class set-up makes its items and its lap panel, and its race info
  // finds the race's course and event records by the race state's texts.
  EXPECT_EQ(log.find("the race info has no"), std::string::npos) << log;
  EXPECT_EQ(log.find("[hud] no course record"), std::string::npos) << log;
  EXPECT_EQ(log.find("[hud] no event record"), std::string::npos) << log;
  // The front end's message activity loads the folder's message movie.
  EXPECT_EQ(log.find("[ui] the message package holds no message movie"), std::string::npos) << log;
  // The race has its car and course.
  EXPECT_EQ(log.find("[race] car slot 0 has no CarSpec entry"), std::string::npos) << log;
  // The showcase's and the races' streams open their stream file (a slot
  // named before the file tables were written would play an empty name).
  EXPECT_EQ(log.find("does not open"), std::string::npos) << log;
  // The first race's thirteen opponents are set up with their cars, and their phases
  // run their driving operations (none a stand-in) without an empty slot,
  // from driver records, curves and a racing line the folder holds.
  EXPECT_EQ(log.find("has no CarSpec entry"), std::string::npos) << log;
  EXPECT_EQ(log.find("[stand-in] Opponent"), std::string::npos) << log;
  EXPECT_EQ(log.find("[cars]"), std::string::npos) << log;
  EXPECT_EQ(log.find("has no routine"), std::string::npos) << log;
  EXPECT_EQ(log.find("[race] the race has no course description"), std::string::npos) << log;
  // The course's key tables give the race scene its environment, and the
  // showcase's scene data its studio's: the views take their text scale,
  // lighting and filter values from it.
  EXPECT_EQ(log.find("the view has no scene environment"), std::string::npos) << log;
  // The camera sets are set up from the course's camera data, which passes
  // the set-up's check; the intro's trackside camera starts on its record,
  // its spot camera flies its spot's move, the attract race's director films
  // the car with camera 4 from the zones: no camera stands in, and no camera
  // refuses its data or its field of view.
  EXPECT_EQ(log.find("[camera] "), std::string::npos) << log;
  EXPECT_EQ(log.find("[stand-in] Camera"), std::string::npos) << log;
  EXPECT_EQ(log.find("the rev profiles"), std::string::npos) << log;
  EXPECT_EQ(log.find("the course zones"), std::string::npos) << log;
  // The surface cue tables cover the course's loose stretch (code 10).
  EXPECT_EQ(log.find("outside the surface cue tables"), std::string::npos) << log;
  EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
  EXPECT_EQ(log.find("[critical]"), std::string::npos) << log;
  // The scene's movie player has its layer.
  EXPECT_EQ(log.find("the scene movie did not open"), std::string::npos) << log;
  EXPECT_EQ(log.find("no font is loaded"), std::string::npos) << log;
  EXPECT_EQ(log.find("[text] font data refused"), std::string::npos) << log;
  // The view set-up reloads draw slots 3 to 15 from the folder's records.
  EXPECT_EQ(log.find("is not in the draw-slot records"), std::string::npos) << log;
}

// The menu takes the pad: the focused button's label shows in the
// highlight colour (cyan: much blue and green, little red, which no other
// text of the menu has), Race's as the menu opens, Showcase's once the
// stand-in player's scripted pad has gone down three times, before its A;
// the others' not. The press's commands drive the flow: the showcase starts.
int LitPixelsAt(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height, int x0, int y0) {
  int lit = 0;
  for (int y = std::max(0, y0 - 16); y < std::min(int(height), y0 + 16); ++y) {
    for (int x = x0; x < std::min(int(width), x0 + 220); ++x) {
      const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
      lit += t[0] < 140 && t[1] > 160 && t[2] > 200 ? 1 : 0;
    }
  }
  return lit;
}

TEST_F(FrontEndRun, TheMenuTakesThePadAndLightsTheFocusedLabel) {
  const std::string answered = "[flow] showcase started";
  const std::string log = Await([&](const std::string& log) { return log.find(answered) != std::string::npos; });
  const std::string pressed = "[stand-in] Front end: down, down, down, A on \"Showcase\"";
  ExpectInOrder(log, {pressed, answered});
  EXPECT_EQ(Count(log, "[stand-in] Front end: down"), 1) << log;
  const std::size_t pressed_at = log.find(pressed);
  // The labels' places (the folder's menu layout: the left column's x,
  // centred on y 300 + 70 n).
  const int left_x = int(FrontEndMenuLayout()[1].x);
  bool race_lit_before = false, showcase_lit_after = false;
  for (const CapturedFrame& f : CapturedFrames(log, 3, 600, 3)) {
    const std::string file = vk8test::ReadFile(f.path);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
    if (width != 1280 || height != 720) continue;
    int lit[4];
    for (int n = 0; n < 4; ++n) lit[n] = LitPixelsAt(texels, width, height, left_x, 300 + 70 * n);
    const auto only = [&lit](int n) {
      for (int k = 0; k < 4; ++k) {
        if ((k == n) != (lit[k] > 20)) return false;
      }
      return true;
    };
    if (f.at < pressed_at && only(0)) race_lit_before = true;
    if (f.at < pressed_at && only(3)) showcase_lit_after = true;
  }
  EXPECT_TRUE(race_lit_before) << "Race lit as the menu opens";
  EXPECT_TRUE(showcase_lit_after) << "Showcase lit after down, down, down";
}

// The first visit of the menu (between the instantiation of its movies and
// the player's first choice, a frame or two later on screen) shows the
// title and the nine labels in the folder's font: a captured frame of it
// has glyph pixels at each text's place of the folder's menu layout, the
// labels in their colour but Two players, which the screen's query reports
// unavailable (the second player has no pad yet), in the disabled colour
// and never in the label colour, and next to nothing lit elsewhere.
TEST_F(FrontEndRun, TheFirstMenuVisitShowsItsTitleAndLabels) {
  const std::string chosen = "[stand-in] Front end: down, down, down, A on \"Showcase\"";
  // Until five frames are captured after the choice.
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(chosen);
    return at != std::string::npos && Count(log.substr(at), "[gpu] [info] Frame ") >= 5;
  });
  const std::size_t made = log.find("[ui] front-end movies: 8 instantiated");
  const std::size_t choice = log.find(chosen);
  ASSERT_NE(made, std::string::npos) << log;
  ASSERT_NE(choice, std::string::npos) << log;
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  const std::size_t dialog_from = log.find("[save] no progress save on device");
  const std::size_t dialog_to = log.find("[stand-in] Front end: B on the save dialog", dialog_from);
  int menu_frames = 0, after = 0;
  for (const CapturedFrame& f : CapturedFrames(log, 1, 120, 1)) {
    if (f.at < made) continue;
    if (f.at > choice && ++after > 3) break;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    std::vector<MenuTextSeen> seen;
    int lit_in_boxes = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
      seen.push_back(LookAtMenuText(texels, width, height, layout[i], i == 0));
      lit_in_boxes += seen.back().lit;
    }
    for (const MenuTextPlace& line : FrontEndInfoLayout()) lit_in_boxes += LookAtInfoLine(texels, width, height, line).lit;
    if (std::none_of(seen.begin(), seen.end(), [](const MenuTextSeen& s) { return s.lit > 0; })) continue;
    ++menu_frames;
    SCOPED_TRACE(f.path);
    for (size_t i = 0; i < layout.size(); ++i) {
      EXPECT_GE(seen[i].lit, 40) << layout[i].words;
      if (i == 2) {
        // Two players: disabled, or lit while the focus passes it.
        EXPECT_GE(seen[i].disabled_coloured + seen[i].highlight_coloured, 20) << layout[i].words << " disabled";
        EXPECT_LT(seen[i].label_coloured, 5) << layout[i].words << " not in the available colour";
      } else if (i > 0) {
        // Each label in its colour or, once the focus has come to it and
        // its highlight shows, in the highlight's (the player's presses
        // move the focus down from Race).
        const int coloured = seen[i].label_coloured + seen[i].highlight_coloured;
        EXPECT_GE(coloured, 20) << layout[i].words << " in its colour";
        EXPECT_LT(seen[i].disabled_coloured, 5) << layout[i].words << " not disabled";
      }
    }
    // While the start-up save dialog is up its message's and hint's lines
    // are texts' places too.
    const bool dialog = f.at > dialog_from && f.at < dialog_to;
    int lit = 0;
    for (size_t t = 0; t < texels.size(); t += 4) {
      if (std::max({texels[t], texels[t + 1], texels[t + 2]}) <= 100) continue;
      const int y = int(t / 4 / width);
      const bool in_dialog = y >= int(kDialogTextY) - int(kDialogTextSize) - 8 && y <= int(kDialogTextY) + 8;
      const bool in_hint = y >= int(kDialogHintY) - int(kDialogTextSize) - 8;
      if (dialog && (in_dialog || in_hint)) continue;
      ++lit;
    }
    EXPECT_LE(lit - lit_in_boxes, 200) << "lit outside the texts' places (no fallback glyphs)";
  }
  EXPECT_GE(menu_frames, 1) << "a frame of the first visit shows the menu\n" << log;
}

// The menu's buttons stand on plates: in a captured frame of the first
// visit (before the player's first press moves the focus from Race) the
// strip of each button's plate right of its label's box shows the plate's
// fill (Race's the lit plate's), and left of each plate the screen is
// black: no plate covers the gap between them.
TEST_F(FrontEndRun, TheMenusButtonsStandOnPlatesAndTheFocusedOnesIsLit) {
  const std::string chosen = "[stand-in] Front end: down, down, down, A on \"Showcase\"";
  const std::string log = Await([&](const std::string& log) { return log.find(chosen) != std::string::npos; });
  const std::size_t made = log.find("[ui] front-end movies: 8 instantiated");
  const std::size_t first_move = log.find("[stand-in] Front end: down");
  ASSERT_NE(made, std::string::npos) << log;
  ASSERT_NE(first_move, std::string::npos) << log;
  // A plate colour over the black screen (red, green, blue, alpha bytes).
  const auto over_black = [](uint32_t rgba) {
    const int a = int(rgba & 0xFF);
    return std::array<int, 3>{int(rgba >> 24) * a / 255, int(rgba >> 16 & 0xFF) * a / 255, int(rgba >> 8 & 0xFF) * a / 255};
  };
  const std::array<int, 3> fill = over_black(kMenuPlateFill), lit = over_black(kMenuLitPlateFill);
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  int plated_frames = 0;
  for (const CapturedFrame& f : CapturedFrames(log, 1, 150, 1)) {
    if (f.at < made || f.at > first_move) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    const auto count = [&](int x0, int x1, int y0, int y1, const std::array<int, 3>& want, int tolerance) {
      int n = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
          n += std::abs(t[0] - want[0]) <= tolerance && std::abs(t[1] - want[1]) <= tolerance &&
                       std::abs(t[2] - want[2]) <= tolerance
                   ? 1
                   : 0;
        }
      }
      return n;
    };
    bool all = true;
    for (std::size_t i = 1; i < layout.size(); ++i) {
      const int x = int(layout[i].x), y = int(layout[i].y);
      // Right of the label's box (180 wide), inside the plate; 10 x 30.
      const int plain = count(x + 186, x + 196, y - 15, y + 15, fill, 6);
      const int focused = count(x + 186, x + 196, y - 15, y + 15, lit, 6);
      const int beside = count(x + int(kMenuPlateLeft) - 8, x + int(kMenuPlateLeft) - 2, y - 15, y + 15, {0, 0, 0}, 4);
      all = all && (i == 1 ? focused >= 290 && plain == 0 : plain >= 290 && focused == 0) && beside == 180;
    }
    plated_frames += all ? 1 : 0;
    // The grid of plates stands centred on the screen (under the title): on
    // a row through each row of plates below its labels' texts, the first
    // and the last pixels that are not black, the left column's plate's
    // left edge and the right column's plate's right edge.
    for (std::size_t i = 1; i < layout.size() && all; ++i) {
      const std::size_t y = std::size_t(layout[i].y + 20);
      const auto lit_at = [&](std::size_t x) {
        const uint8_t* t = texels.data() + (y * width + x) * 4;
        return t[0] + t[1] + t[2] > 12;
      };
      std::size_t left = 0, right = width - 1;
      while (left < right && !lit_at(left)) ++left;
      while (right > left && !lit_at(right)) --right;
      const double middle = double(left + right + 1) / 2;
      EXPECT_NEAR(middle, double(width) / 2, 2.0) << "the plates of row y " << layout[i].y << ": x " << left << " to "
                                                  << right << " in " << f.path;
    }
  }
  EXPECT_GE(plated_frames, 1) << "a frame of the first visit shows every plate, Race's lit";
}

// The map: the player's press on "Map" shows the overview in the main
// menu's place: a captured frame between the press and the player's route
// has the cursor's mark, in its colour, at the cursor's start in the view
// (the "+" stands on its anchor, centred) and area 1's name lit to its
// right; after the map's backs the main menu's labels show again.
int PixelsNear(const std::vector<uint8_t>& texels, uint32_t width, int x0, int y0, int x1, int y1, uint32_t rgba) {
  const int r = int(rgba >> 24), g = int((rgba >> 16) & 0xFF), b = int((rgba >> 8) & 0xFF);
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::size_t t = 4 * (std::size_t(y) * width + std::size_t(x));
      const bool near = std::abs(texels[t] - r) <= 40 && std::abs(texels[t + 1] - g) <= 40 && std::abs(texels[t + 2] - b) <= 40;
      n += near ? 1 : 0;
    }
  }
  return n;
}

TEST_F(FrontEndRun, TheMapButtonShowsTheOverviewWithTheCursorOnTheLitArea) {
  const std::string pressed = "[stand-in] Front end: down, down, down, down, A on \"Map\"";
  const std::string back = "[stand-in] Front end: map route ";
  const std::string race = "[stand-in] Front end: up, up, up, left, A on \"Race\"";
  // Until three frames are captured after the next press (the main menu's).
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(race);
    return at != std::string::npos && Count(log.substr(at), "[gpu] [info] Frame ") >= 3;
  });
  const std::size_t press_at = log.find(pressed), back_at = log.find(back);
  ASSERT_NE(press_at, std::string::npos) << log;
  ASSERT_NE(back_at, std::string::npos) << log;
  const int cursor_x = int(kMapViewX), cursor_y = int(kMapViewY) + 55;
  const int name_x = int(kMapViewX + kMapAreaTextShift), name_y = cursor_y;
  int overview_frames = 0, menu_frames = 0;
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  for (const CapturedFrame& f : CapturedFrames(log, 1500, 3500, 10)) {
    if (f.at < press_at) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    SCOPED_TRACE(f.path);
    if (f.at < back_at) {
      const int cursor = PixelsNear(texels, width, cursor_x - 20, cursor_y - 40, cursor_x + 20, cursor_y + 2, kMapCursorColour);
      const int lit = PixelsNear(texels, width, name_x - 4, name_y - 20, name_x + 130, name_y + 20, kMapAreaLitColour);
      if (cursor < 20 || lit < 40) continue;  // the press's frames before the map shows
      ++overview_frames;
      // The main menu is off the screen: none of its labels in their colour.
      EXPECT_LT(PixelsNear(texels, width, int(layout[1].x), int(layout[1].y) - 20, int(layout[1].x) + 100,
                           int(layout[1].y) + 20, layout[1].rgba), 10) << "the menu's Race label";
    } else {
      menu_frames += PixelsNear(texels, width, int(layout[1].x), int(layout[1].y) - 20, int(layout[1].x) + 100,
                                int(layout[1].y) + 20, layout[1].rgba) >= 20 ? 1 : 0;
    }
  }
  EXPECT_GE(overview_frames, 1) << "a frame of the map shows the cursor on the lit area\n" << log;
  EXPECT_GE(menu_frames, 1) << "after the back the menu shows again\n" << log;
}

// The main movie's player lines come from the screen's text elements: in
// each captured frame of the menu (its title drawn), the profile's name
// (set by the flag, fourteen glyphs), the course of the progress block's
// course key ("Bay Circuit", eleven) and the laps ("3 laps") each take the
// width of their text at their place; a slot left as it was (a stale
// number) would take one glyph's.
TEST_F(FrontEndRun, TheMenuShowsThePlayersNameCourseAndLapsFromTheGame) {
  const std::string made_line = "[ui] front-end movies: ";
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(made_line);
    return at != std::string::npos && Count(log.substr(at), "[gpu] [info] Frame ") >= 20;
  });
  const std::size_t made = log.find(made_line);
  ASSERT_NE(made, std::string::npos) << log;
  const MenuTextPlace title = FrontEndMenuLayout()[0];
  const std::vector<MenuTextPlace> lines = FrontEndInfoLayout();
  struct Want {
    const char* what;
    int span;
  };
  // Glyphs of the label face are 9 to 14 pixels wide.
  const Want want[] = {{"the name", 14 * 8}, {"the course", 11 * 8}, {"the laps", 6 * 7}};
  int menu_frames = 0;
  for (const CapturedFrame& f : CapturedFrames(log, 1, 150, 1)) {
    if (f.at < made) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    if (LookAtMenuText(texels, width, height, title, true).lit < 40) continue;
    ++menu_frames;
    SCOPED_TRACE(f.path);
    for (size_t i = 0; i < lines.size(); ++i) {
      const LineSeen seen = LookAtInfoLine(texels, width, height, lines[i]);
      EXPECT_GE(seen.span, want[i].span) << want[i].what;
      EXPECT_GE(seen.lit, 40) << want[i].what;
    }
  }
  EXPECT_GE(menu_frames, 1) << "a captured frame shows the menu\n" << log;
  EXPECT_EQ(log.find("movie listener slot 21 called"), std::string::npos) << "the text fields reach the screen's elements";
}

// The records screen: the player's press on Records (right of Map) pages
// the leaderboard of the records' course from the online service's store
// and shows the records in the main menu's place until its B: in the
// captured frames between the two that show the screen's title, the rows
// read are shown in rank order under their stored names, the rival's
// (ten glyphs) first, the player's (the profile's name, fourteen) second,
// each with its time (nine glyphs that the time element draws 26 pixels
// apart) right of it; the rows past the board's two ranks show nothing, and
// the menu's labels and the main movie's title are off; then the menu is
// back. The records' rows come from the store: no "[stand-in]" line of a
// query, of a text element or of the records' rows.
TEST_F(FrontEndRun, TheRecordsScreenShowsTheRecordTimesUntilBack) {
  const std::string pressed = "[stand-in] Front end: right, A on \"Records\"";
  const std::string back = "[stand-in] Front end: B on the records screen";
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(back);
    return at != std::string::npos && Count(log.substr(at), "[gpu] [info] Frame ") >= 20;
  });
  // The menu player says what the board shows once read: the store's two
  // rows in rank order under their names.
  ExpectInOrder(log, {"[stand-in] Front end: map route ", pressed,
                      std::string("[stand-in] Front end: the records screen shows 2 rows: 1 ") + kRival + ", 2 " + kPlayer,
                      back});
  const std::size_t press_at = log.find(pressed), back_at = log.find(back);
  ASSERT_NE(back_at, std::string::npos) << log;
  const MenuTextPlace title{kRecordsTitleText, "Record times", 0, 32, 640, kRecordTitleY, 0xFFFFFFFF};
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  const auto race_label = [&](const std::vector<uint8_t>& texels, uint32_t width) {
    return PixelsNear(texels, width, int(layout[1].x), int(layout[1].y) - 20, int(layout[1].x) + 100,
                      int(layout[1].y) + 20, layout[1].rgba);
  };
  int records_frames = 0, menu_frames = 0, read_frames = 0;
  bool read_shown = false;
  for (const CapturedFrame& f : CapturedFrames(log, 2200, 3600, 4)) {
    if (f.at < press_at) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    SCOPED_TRACE(f.path);
    // The screen's title and its hint ("B: back to the menu", left at x 80,
    // centred on y 660, where nothing of the main menu stands).
    const bool shown = LookAtMenuText(texels, width, height, title, true).lit >= 40 &&
                       LookAtBox(texels, width, height, 78, 480, 660, 24).span >= 150;
    if (f.at > back_at) {
      EXPECT_FALSE(shown && race_label(texels, width) >= 20) << "the records and the menu at once";
      menu_frames += !shown && race_label(texels, width) >= 20 ? 1 : 0;
      continue;
    }
    if (!shown) continue;
    ++records_frames;
    EXPECT_LT(race_label(texels, width), 10) << "the menu's Race label off";
    // Until the leaderboard has been read the rows show nothing; from the
    // first frame that shows them they stay until B.
    const int rows_top = int(kRecordFirstRowY - kRecordRowStep / 2);
    const int rows_lit = LookAtBox(texels, width, height, int(kRecordPositionX) - 2, 1280,
                                   rows_top + int(kRecordRowStep * float(kRecordRows)) / 2,
                                   int(kRecordRowStep * float(kRecordRows))).lit;
    if (!read_shown && rows_lit == 0) continue;
    read_shown = true;
    ++read_frames;
    // The two rows read: the rival's name (ten glyphs) is narrower than
    // the player's (fourteen), so the order shows in the spans.
    int name_spans[2] = {};
    for (int32_t r = 0; r < 2; ++r) {
      const int y = int(kRecordFirstRowY + kRecordRowStep * float(r));
      const LineSeen position = LookAtBox(texels, width, height, int(kRecordPositionX) - 2, int(kRecordCourseX), y, 24);
      const LineSeen name = LookAtBox(texels, width, height, int(kRecordNameX) - 2, int(kRecordTimeX) - 20, y, 24);
      const LineSeen time = LookAtBox(texels, width, height, int(kRecordTimeX) - 2, int(kRecordTimeX) + 300, y, 24);
      name_spans[r] = name.span;
      EXPECT_GE(position.lit, 20) << "row " << r << ": its rank";
      EXPECT_GE(time.span, 8 * 26) << "row " << r << ": nine glyphs of the time, 26 pixels apart";
      EXPECT_LE(time.span, 8 * 26 + 30) << "row " << r;
      EXPECT_GE(time.lit, 60) << "row " << r;
    }
    EXPECT_GE(name_spans[1], 14 * 8) << "row 1: the profile's name";
    EXPECT_GE(name_spans[0], 10 * 8) << "row 0: the rival's name";
    EXPECT_LE(name_spans[0] + 20, name_spans[1]) << "row 0: the rival's shorter name";
    // The rows past the board's two ranks show nothing.
    for (int32_t r = 2; r <= kRecordRows; ++r) {
      const int y = int(kRecordFirstRowY + kRecordRowStep * float(r));
      EXPECT_EQ(LookAtBox(texels, width, height, int(kRecordPositionX) - 2, 1280, y, 24).lit, 0) << "row " << r;
    }
  }
  EXPECT_GE(records_frames, 3) << "frames of the records screen\n" << log;
  EXPECT_GE(read_frames, 3) << "frames of the records screen with its rows read\n" << log;
  EXPECT_GE(menu_frames, 1) << "after B the menu shows again\n" << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[stand-in]") == std::string::npos) continue;
    EXPECT_EQ(line.find("quer"), std::string::npos) << line;
    EXPECT_EQ(line.find("records screen's rows"), std::string::npos) << line;
    for (const char* slot : {"host slot 2 ", "host slot 3 ", "host slot 6 ", "host slot 21 ", "listener slot 21 "}) {
      EXPECT_EQ(line.find(slot), std::string::npos) << line;
    }
  }
}

// Where the white ball of the machine's fifth position (its sprite, palette
// 9: every pen white) shows in a captured frame: the middle of the pixels
// inside the inset's playfield rows (the picture's rows 16 to 272) whose
// box of 7 x 7 of the picture's pixels (13 x 13 of the frame's, at the
// inset's scale of 2) is all white. No glyph, wall, dot or ring of the
// folder's images holds such a box; the ball (radius 6.5) does. None when
// no pixel does.
std::optional<std::pair<double, double>> ArcadeBallAt(const std::vector<uint8_t>& texels, uint32_t width, int left, int top) {
  const auto white = [&](int x, int y) {
    const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
    return t[0] >= 230 && t[1] >= 230 && t[2] >= 230;
  };
  constexpr int s = kArcadeInsetScale, half = 3 * s;
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = top + 16 * s + half; y < top + 272 * s - half; ++y) {
    for (int x = left + half; x < left + kArcadeInsetWidth - half; ++x) {
      bool all = true;
      for (int dy = -half; dy <= half && all; ++dy) {
        for (int dx = -half; dx <= half && all; ++dx) all = white(x + dx, y + dy);
      }
      if (all) sx += x, sy += y, ++n;
    }
  }
  if (n == 0) return std::nullopt;
  return std::make_pair(sx / n, sy / n);
}

// The menu player's visit of the arcade corner, after the records: the
// corner starts with the kept score (0 on a fresh profile), and while it
// runs the captured frames show the machine's 224 x 288 picture twice as
// large, in the arcade movie's inset rectangle (x 416 to 864, y 36 to 612,
// centred on the screen's width: whole units, so no pixel of it blends
// into the frame's black beside it) and nothing of the menu; every lit
// pixel above the hint's line lies inside the rectangle (the menu's plates,
// x 410 to 870, stick out of it on both sides), and the picture's last tile
// row (its credit line, eight of its pixels high: 16 of the frame's, y 596
// to 612) is lit right up to the rectangle's bottom edge.
// START held is the coin, the START press starts a game: from then on the
// frames show the fifth position's white ball, which the held directions
// move over the playfield; the places it reaches score, and after B the
// score the progress block keeps is that game's (not 0), and the menu
// comes back. The game's start sounds in the mix (the machine's one voice
// goes to the centre speaker: the six channels are summed): the start
// request (stream 0 of the first record) begins, and three frames later
// the round's start (its stream 1, which restarts the record and keeps the
// shift stream 0 set) plays its first note for six calls. That note's
// frequency, from the folder's data through the voice's rule (the 20-bit
// register value v << shift, 48,000 x 2 x register / 2^20 Hz), is the
// strongest of its band (+-12 %) where that band is loudest near the START
// press, within 3 %.
TEST_F(FrontEndRun, TheArcadeCornerShowsTheMachinesPictureInItsInsetUntilB) {
  const std::string pressed = "[stand-in] Front end: down, A on \"Arcade\"";
  const std::string started = "[arcade] corner started, high score 0";
  const std::string coin = "[stand-in] Front end: START held on the arcade corner: a coin";
  const std::string start = "[stand-in] Front end: START pressed on the arcade corner, then left, up, right, down";
  const std::string back = "[stand-in] Front end: B on the arcade corner";
  const std::string over = "[arcade] game over, score ";
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(back);
    return at != std::string::npos && log.find(over, at) != std::string::npos && log.find('\n', log.find(over, at)) != std::string::npos;
  });
  ExpectInOrder(log, {"[stand-in] Front end: B on the garage", pressed, started, coin, start, back, over});
  const std::size_t started_at = log.find(started), start_at = log.find(start), back_at = log.find(back);
  ASSERT_NE(back_at, std::string::npos) << log;
  ASSERT_NE(start_at, std::string::npos) << log;
  const std::size_t over_at = log.find(over, back_at);
  ASSERT_NE(over_at, std::string::npos) << log;
  const long score = std::strtol(log.c_str() + over_at + over.size(), nullptr, 10);
  EXPECT_GT(score, 0) << "the game's points kept";
  EXPECT_EQ(log.compare(log.find(' ', over_at + over.size()), 6, " kept\n"), 0);
  const int left = int(kArcadeInsetX), top = int(kArcadeInsetY);
  const int right = left + kArcadeInsetWidth, bottom = top + kArcadeInsetHeight;
  EXPECT_EQ(left + right, 1280) << "centred";
  EXPECT_LT(bottom, 620) << "above the hint's line";
  // The main menu's plates: each sticks out of the rectangle on its left or
  // its right (where a drawn menu would light the frame outside it).
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  for (size_t i = 1; i < layout.size(); ++i) {
    const float plate_left = layout[i].x + kMenuPlateLeft, plate_right = plate_left + float(kMenuPlateWidth);
    EXPECT_TRUE(plate_left < float(left) || plate_right > float(right)) << layout[i].words;
  }
  int inset_frames = 0;
  std::vector<std::pair<double, double>> balls;
  // The frames the renderer presents lag the game's a little: the first
  // capture after the corner's start may still show the menu.
  uint64_t first_after = 0;
  for (const CapturedFrame& f : CapturedFrames(log, 1200, 4500, 5)) {
    if (f.at > started_at && first_after == 0) first_after = f.number;
  }
  for (const CapturedFrame& f : CapturedFrames(log, 1200, 4500, 5)) {
    if (f.at < started_at || f.at > back_at || f.number <= first_after) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    SCOPED_TRACE(f.path);
    int inside = 0, outside = 0, last_row = 0, below = 0;
    for (int y = 0; y < 620; ++y) {
      for (int x = 0; x < int(width); ++x) {
        const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
        if (std::max({t[0], t[1], t[2]}) <= 40) continue;
        const bool in = x >= left && x < right && y >= top && y < bottom;
        ++(in ? inside : outside);
        if (in && y >= bottom - 8 * kArcadeInsetScale) ++last_row;
        if (!in && y >= bottom && y < bottom + 8) ++below;
      }
    }
    // The drawing thread lags the game by a frame or two (more on a busy
    // machine): the captures logged just after the start may still show the
    // menu, or a screen before it whose lit pixels above the hint's line all
    // fall inside the rectangle (the garage's car). From the corner's
    // first whole picture on (nothing lit outside, the picture's credit line
    // lit at the rectangle's bottom), every frame is the corner's alone.
    if (inset_frames == 0 && (inside == 0 || outside != 0 || last_row < 20)) continue;
    ++inset_frames;
    EXPECT_EQ(outside, 0) << "nothing lit outside the inset";
    EXPECT_GE(inside, 200) << "the machine's texts";
    EXPECT_GE(last_row, 20) << "the picture's last tile row, at the rectangle's bottom";
    EXPECT_EQ(below, 0);
    if (f.at > start_at) {
      if (const auto ball = ArcadeBallAt(texels, width, left, top)) balls.push_back(*ball);
    }
  }
  EXPECT_GE(inset_frames, 10) << "frames of the arcade corner\n" << log;
  // The ball in the play's frames (the game set-up's first frames show the
  // cleared screen), moved by the held directions: its farthest place from
  // where it was first seen is more than a cell away.
  ASSERT_GE(balls.size(), 5u) << "frames of the play with the fifth position's ball";
  double farthest = 0;
  for (const auto& [x, y] : balls) farthest = std::max(farthest, std::hypot(x - balls[0].first, y - balls[0].second));
  EXPECT_GT(farthest, 16 * kArcadeInsetScale) << "the ball moved";
  // The start sound in the mix, near the START press (the mix written then,
  // from half a second before, the device's and the stream's queues, to a
  // second and a half after).
  const std::vector<uint8_t> start_stream = gamefolder::ArcadeStream(0, 0), round_stream = gamefolder::ArcadeStream(0, 1);
  uint32_t shift = 0;
  for (size_t i = 0; i + 1 < start_stream.size(); ++i) {
    if (start_stream[i] == 0xF2) {
      shift = start_stream[i + 1];
      break;
    }
  }
  uint32_t register_value = 0;
  for (size_t i = 0; i < round_stream.size(); ++i) {
    const uint8_t b = round_stream[i];
    if (b >= 0xF1 && b <= 0xF4) {
      ++i;  // a command and its operand
      continue;
    }
    register_value = uint32_t(gamefolder::kArcadeNoteValues[b & 0x0F]) << (shift + ((b >> 4) & 1));
    break;
  }
  const double expected = double(game::kArcadeSampleRate) * 2 * register_value / double(1 << 20);
  ASSERT_GT(expected, 200.0) << "the round start's first note";
  const size_t audio_at_start = AudioBytesAt(LineSecondsOfDay(log, start_at));
  ASSERT_NE(audio_at_start, 0u) << "the mix's length at the START press";
  const std::string raw = vk8test::ReadFile(AudioFile());
  std::error_code error;
  std::filesystem::resize_file(AudioFile(), 0, error);  // the mix is big: its blocks go back now
  constexpr double kSecondBytes = 48000.0 * 24;
  const double from = std::max(0.0, double(audio_at_start) / kSecondBytes - 0.5);
  const double to = std::min(double(raw.size()) / kSecondBytes, from + 2.0);
  ASSERT_GT(to - from, 1.0) << "seconds of the mix around the START press";
  double loudest = 0, at = from;
  for (double t = from; t + 0.05 < to; t += 0.01) {
    double band = 0;
    for (double hz = expected * 0.88; hz <= expected * 1.12; hz += expected * 0.02) {
      band = std::max(band, ToneStrength(raw, t, 0.05, hz, -1));
    }
    if (band > loudest) loudest = band, at = t;
  }
  EXPECT_GT(loudest, 0.02) << "a tone near " << expected << " Hz in the mix";
  double peak = 0, peak_hz = 0;
  for (double hz = expected * 0.88; hz <= expected * 1.12; hz += 1) {
    const double strength = ToneStrength(raw, at, 0.05, hz, -1);
    if (strength > peak) peak = strength, peak_hz = hz;
  }
  EXPECT_NEAR(peak_hz, expected, expected * 0.03) << "the round start's first note at " << at << " s";
}

// The garage: the player opens it after the records; once its preview
// draws the car opaque (the stand-in says so) until its B, every captured
// frame shows the preview's view in the rectangle (the view's white clear
// colour round the car, to the rectangle's corners; the car in its colours:
// its body in car 0's colour, its tyres and windows dark, and no dark
// shape bigger than the car's; the first capture may still be the fade's
// last, nothing of the view shown yet) and nothing lit outside it above the
// hint's line; from frame to frame (five apart) the car's pixels move as it
// turns on its turntable. Then the menu comes back for the arcade.
TEST_F(FrontEndRun, TheGarageShowsTheFolderCarTurningInItsPreviewRectangle) {
  const std::string pressed = "[stand-in] Front end: up, up, A on \"Garage\"";
  const std::string shown = "[stand-in] Front end: the garage's preview shows the car";
  const std::string back = "[stand-in] Front end: B on the garage";
  const std::string arcade = "[stand-in] Front end: down, A on \"Arcade\"";
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(back);
    return at != std::string::npos && log.find(arcade, at) != std::string::npos;
  });
  ExpectInOrder(log, {"[stand-in] Front end: B on the records screen", pressed, shown, back, arcade});
  EXPECT_EQ(log.find("the garage's preview did not start"), std::string::npos) << log;
  const std::size_t shown_at = log.find(shown), back_at = log.find(back);
  ASSERT_NE(back_at, std::string::npos) << log;
  const int left = int(kGaragePreviewX), top = int(kGaragePreviewY);
  const int right = left + kGaragePreviewWidth, bottom = top + kGaragePreviewHeight;
  const int area = kGaragePreviewWidth * kGaragePreviewHeight;
  std::vector<std::vector<bool>> cars;
  for (const CapturedFrame& f : CapturedFrames(log, 1200, 4500, 5)) {
    if (f.at < shown_at || f.at > back_at) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    SCOPED_TRACE(f.path);
    std::vector<bool> car(static_cast<std::size_t>(area));
    int white = 0, body = 0, dark = 0, lit_inside = 0, outside = 0;
    for (int y = 0; y < 620; ++y) {
      for (int x = 0; x < int(width); ++x) {
        const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
        const bool lit = std::max({t[0], t[1], t[2]}) > 40;
        if (x >= left && x < right && y >= top && y < bottom) {
          const bool clear = std::min({t[0], t[1], t[2]}) > 200;
          car[size_t((y - top) * kGaragePreviewWidth + (x - left))] = !clear;
          white += clear ? 1 : 0;
          body += vk8test::ShadeOf({t[0], t[1], t[2]}, gamefolder::kCarBodyColours[0]) >= 0.2 ? 1 : 0;
          dark += lit ? 0 : 1;
          lit_inside += lit ? 1 : 0;
        } else if (lit) {
          ++outside;
        }
      }
    }
    EXPECT_EQ(outside, 0) << "nothing lit outside the preview's rectangle";
    // The capture that the stand-in's line precedes may still be the last
    // translucent one (the drawing runs a frame behind): nothing of the view
    // lit yet.
    if (lit_inside == 0 && cars.empty()) continue;
    EXPECT_GE(white, area * 3 / 4) << "the view's clear colour round the car";
    EXPECT_GE(body, area / 400) << "the car's body in its colour";
    EXPECT_LE(dark, area / 40) << "the car's dark tyres and windows, no dark shape bigger than the car";
    for (const int corner : {0, kGaragePreviewWidth - 1, area - kGaragePreviewWidth, area - 1}) {
      EXPECT_FALSE(car[size_t(corner)]) << "the view fills the rectangle to its corners";
    }
    cars.push_back(std::move(car));
  }
  ASSERT_GE(cars.size(), 10u) << "frames of the garage's preview\n" << log;
  for (std::size_t i = 1; i < cars.size(); ++i) {
    int moved = 0;
    for (std::size_t k = 0; k < cars[i].size(); ++k) moved += cars[i][k] != cars[i - 1][k] ? 1 : 0;
    EXPECT_GE(moved, 40) << "the car turned between captures " << i - 1 << " and " << i;
  }
}

// The player goes round the map: the gate's confirm plays video 1 on a
// movie layer, alone on the screen (the map and the menu rest while it
// plays): a captured frame of the interlude shows the video's picture in
// the middle of the screen, the folder's scene-movie picture of 320 x 176
// pixels (its upper band of one shade but for the bar, which moves right
// from picture to picture; its lower band striped), in the movie's colours
// (the background's and the bar's, within what the encoding and the chroma
// planes' half size leave of them), and nothing of the map; its subtitle's
// line (the folder's entry for pictures 30 to 149) over every picture from
// 30 on, by the number the bar's column tells, and over none before;
// then, in the detail map, the settled cursor on a route point shows the
// info panel's text beside it ("Route point", left at x 280, centred on
// y 100), which no frame of the overview before the video shows; the log
// has the route of two and its pop. While the map is on (its hint shows),
// the main movie's title and player lines are hidden; once the map has
// given the menu back, they show again.
struct VideoPictureSeen {
  bool shown = false;
  int bar = -1;  // the bar's first column in the picture
  std::array<int, 3> background{}, bar_colour{};  // RGB at the upper band's row
  int subtitle = 0;  // white pixels of the subtitle's line beside the picture
};

VideoPictureSeen LookAtMapVideo(const std::vector<uint8_t>& texels, uint32_t width, uint32_t height) {
  VideoPictureSeen seen;
  const int left = (int(width) - gamefolder::kSceneMovieWidth) / 2, top = (int(height) - gamefolder::kSceneMovieHeight) / 2;
  const auto luma = [&](int x, int y) {
    const uint8_t* t = texels.data() + (size_t(y) * width + size_t(x)) * 4;
    return (int(t[0]) + int(t[1]) + int(t[2])) / 3;
  };
  // The upper band's row: one shade (the background) in most columns, the
  // bar's few columns in another.
  const int row = top + gamefolder::kSceneMovieNumberRows / 2;
  std::map<int, int> shades;
  for (int x = left + 2; x < left + gamefolder::kSceneMovieWidth - 2; ++x) ++shades[luma(x, row)];
  const auto most = std::max_element(shades.begin(), shades.end(), [](auto& a, auto& b) { return a.second < b.second; });
  const int background = most->first;
  if (background == 0 || most->second < gamefolder::kSceneMovieWidth * 8 / 10) return seen;
  int first = -1, count = 0;
  for (int x = left + 2; x < left + gamefolder::kSceneMovieWidth - 2; ++x) {
    if (std::abs(luma(x, row) - background) < 2) continue;
    if (first < 0) first = x - left;
    ++count;
  }
  // The lower band: stripes, many changes of shade along a row.
  int changes = 0;
  const int low = top + gamefolder::kSceneMovieNumberRows + 40;
  for (int x = left + 1; x < left + gamefolder::kSceneMovieWidth - 2; ++x) {
    changes += std::abs(luma(x, low) - luma(x + 1, low)) >= 3 ? 1 : 0;
  }
  // Outside the picture: black (the map's texts are not drawn) but for the
  // subtitle's line, centred on the picture, which runs past its sides
  // (rows 44 to 74 of the picture, up to 74 pixels beyond each side).
  int lit_outside = 0;
  for (size_t t = 0; t < texels.size(); t += 4) {
    const int x = int((t / 4) % width), y = int((t / 4) / width);
    const bool inside = x >= left && x < left + gamefolder::kSceneMovieWidth && y >= top && y < top + gamefolder::kSceneMovieHeight;
    if (inside) continue;
    const bool line = y >= top + 36 && y < top + 84 && x >= left - 96 && x < left + gamefolder::kSceneMovieWidth + 96;
    if (line) {
      seen.subtitle += std::min({texels[t], texels[t + 1], texels[t + 2]}) > 200 ? 1 : 0;
    } else {
      lit_outside += std::max({texels[t], texels[t + 1], texels[t + 2]}) > 40 ? 1 : 0;
    }
  }
  seen.shown = count > 0 && count <= gamefolder::kSceneMovieBarWidth + 4 && changes >= 10 && lit_outside == 0;
  seen.bar = first;
  const auto colour = [&](int x) {
    const uint8_t* t = texels.data() + (size_t(row) * width + size_t(x)) * 4;
    return std::array<int, 3>{t[0], t[1], t[2]};
  };
  // The background halfway between the picture's left edge and the bar or
  // past it, the bar at its middle column.
  if (first >= 0) {
    const int bar_middle = first + gamefolder::kSceneMovieBarWidth / 2;
    seen.background = colour(left + (first > gamefolder::kSceneMovieWidth / 2 ? first / 2 : (first + gamefolder::kSceneMovieWidth) / 2));
    seen.bar_colour = colour(left + bar_middle);
  }
  return seen;
}

// Within `tolerance` of a colour of the folder's movie in every channel.
bool NearMovieColour(const std::array<int, 3>& got, gamefolder::SceneMovieColour want, int tolerance) {
  return std::abs(got[0] - want.r) <= tolerance && std::abs(got[1] - want.g) <= tolerance &&
         std::abs(got[2] - want.b) <= tolerance;
}

// The race the menu player starts from the menu (race 1) loads behind the
// loading screen, a status screen in the tip kind: a captured frame between
// the press and the end of the race's loading shows one line of the tip
// text, centred on the status text's place of the folder's status movie, and
// nothing else lit.
TEST_F(FrontEndRun, TheLoadingScreenShowsATip) {
  const std::string pressed = "[stand-in] Front end: up, up, up, left, A on \"Race\"";
  const std::string loaded = "[info] [flow] chain 1 done";
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(pressed);
    const std::size_t done = at == std::string::npos ? at : log.find(loaded, at);
    return done != std::string::npos && Count(log.substr(done), "[gpu] [info] Frame ") >= 3;
  });
  const std::size_t press = log.find(pressed);
  ASSERT_NE(press, std::string::npos) << log;
  const std::size_t done = log.find(loaded, press);
  ASSERT_NE(done, std::string::npos) << log;
  const int y = int(kStatusTextY), size = int(kStatusTextSize);
  // Frames of the loading screen: at most a few pixels lit outside the tip's
  // line (the first frames after the press still show the menu).
  int loading_frames = 0, tip_frames = 0;
  for (const CapturedFrame& f : CapturedFrames(log)) {
    if (f.at < press || f.at > done) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    // The text's line: its bottom at the place's y, as tall as its size.
    const int top = y - size - 8, bottom = y + 8;
    int outside = 0, in_line = 0, first = int(width), last = -1;
    for (uint32_t py = 0; py < height; ++py) {
      for (uint32_t px = 0; px < width; ++px) {
        const uint8_t* t = texels.data() + (size_t(py) * width + px) * 4;
        if (std::max({t[0], t[1], t[2]}) <= 100) continue;
        if (int(py) < top || int(py) > bottom) {
          ++outside;
          continue;
        }
        ++in_line;
        first = std::min(first, int(px));
        last = std::max(last, int(px));
      }
    }
    if (outside > 100) continue;
    ++loading_frames;
    if (in_line < 200) continue;
    SCOPED_TRACE(f.path);
    ++tip_frames;
    EXPECT_GE(last - first + 1, 300) << "a line of text";
    EXPECT_LE(std::abs((first + last) / 2 - int(kStatusTextX)), 40) << "centred on the place: " << first << " to " << last;
  }
  EXPECT_GE(loading_frames, 1) << "a frame of the loading screen was captured";
  EXPECT_GE(tip_frames, 1) << "a frame of the loading screen shows its tip\n" << log;
}


// The save dialog at start-up: with no save on the device its views show
// over the menu (the device's result, then the question of a new save),
// each a line of white text centred under the title on its backdrop, with
// its answer keys' hint in the highlight colour at the bottom on its own,
// until the player answers.
TEST_F(FrontEndRun, TheStartUpSaveDialogShowsItsViewsOverTheMenu) {
  const std::string found = "[info] [save] no progress save on device 1: the defaults stay";
  const std::string answered = "[stand-in] Front end: B on the save dialog (message 9004012)";
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(answered);
    return at != std::string::npos && Count(log.substr(at), "[gpu] [info] Frame ") >= 3;
  });
  const std::size_t from = log.find(found);
  ASSERT_NE(from, std::string::npos) << log;
  const std::size_t to = log.find(answered, from);
  ASSERT_NE(to, std::string::npos) << log;
  const int size = int(kDialogTextSize);
  int dialog_frames = 0;
  for (const CapturedFrame& f : CapturedFrames(log)) {
    if (f.at < from || f.at > to) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    // The message's line and the hint's (bottoms at their places' y).
    int white = 0, first = int(width), last = -1, hint = 0;
    for (uint32_t py = 0; py < height; ++py) {
      for (uint32_t px = 0; px < width; ++px) {
        const uint8_t* t = texels.data() + (size_t(py) * width + px) * 4;
        const bool in_message = int(py) >= int(kDialogTextY) - size - 8 && int(py) <= int(kDialogTextY) + 8;
        const bool in_hint = int(py) >= int(kDialogHintY) - size - 8;
        if (in_message && std::min({t[0], t[1], t[2]}) > 200) {
          ++white;
          first = std::min(first, int(px));
          last = std::max(last, int(px));
        }
        if (in_hint && t[0] < 120 && t[1] > 160 && t[2] > 200) ++hint;
      }
    }
    if (white < 200) continue;
    SCOPED_TRACE(f.path);
    ++dialog_frames;
    EXPECT_GE(last - first + 1, 400) << "a line of text";
    EXPECT_LE(std::abs((first + last) / 2 - int(kDialogTextX)), 40) << "centred: " << first << " to " << last;
    EXPECT_GE(hint, 100) << "the answer keys' hint";
    // The backdrops' colour (over the black beside the menu's plates) at
    // both ends of each, beside its text.
    for (const DialogBackdrop& d : {kDialogMessageBackdrop, kDialogHintBackdrop}) {
      int sampled = 0, backdrop = 0;
      for (int py = int(d.y) + 4; py < int(d.y) + d.height - 4; ++py) {
        for (int end = 0; end < 2; ++end) {
          const int from = end == 0 ? int(d.x) + 4 : int(d.x) + d.width - 60;
          for (int px = from; px < from + 56; ++px) {
            const uint8_t* t = texels.data() + (size_t(py) * width + size_t(px)) * 4;
            bool like = true;
            for (int c = 0; c < 3; ++c) {
              const int want = int(((kDialogBackdropColour >> (24 - 8 * c)) & 0xFF) * (kDialogBackdropColour & 0xFF) / 255);
              like = like && std::abs(int(t[c]) - want) <= 10;
            }
            ++sampled;
            backdrop += like;
          }
        }
      }
      EXPECT_GE(backdrop, sampled * 9 / 10) << "the backdrop at " << d.x << ", " << d.y << ": " << backdrop << " of " << sampled;
    }
  }
  EXPECT_GE(dialog_frames, 3) << "frames of the dialog were captured\n" << log;
}

TEST_F(FrontEndRun, TheMenuPlayerGoesRoundTheMapThroughItsVideoAndARouteAndBack) {
  const std::string pressed = "[stand-in] Front end: down, down, down, down, A on \"Map\"";
  const std::string video = "[movie] movies/subtitled.mpg: slot ";
  const std::string ended = "[movie] movies/subtitled.mpg finished after ";
  const std::string route = "[stand-in] Front end: map route 1001, 1002, popped to 1001";
  const std::string race = "[stand-in] Front end: up, up, up, left, A on \"Race\"";
  const std::string log = Await([&](const std::string& log) { return log.find(race) != std::string::npos; });
  ExpectInOrder(log, {pressed, video, ended, route, race});
  EXPECT_EQ(Count(log, "[stand-in] Front end: map route"), 1) << log;
  EXPECT_EQ(log.find("[stand-in] Front end: the map did not come to"), std::string::npos) << log;
  EXPECT_EQ(log.find("[stand-in] Map navigation"), std::string::npos) << log;
  const std::size_t press_at = log.find(pressed), video_at = log.find(video), ended_at = log.find(ended),
                    route_at = log.find(route);
  ASSERT_NE(route_at, std::string::npos) << log;
  const MenuTextPlace panel{kMapPanelText, "Route point", 1, 24, 280, 100, 0xFFFFFFFF};
  const MenuTextPlace hint{kMapHintText, "B: back to the menu", 1, 24, 80, 660, 0xFFFFFFFF};
  const MenuTextPlace title = FrontEndMenuLayout()[0];
  const std::vector<MenuTextPlace> lines = FrontEndInfoLayout();
  // The main movie's texts lit in a frame: the title's and the lines'
  // pixels (the lines' boxes as a label's, clear of the info panel's text
  // at x 280).
  const auto menu_texts_lit = [&](const std::vector<uint8_t>& texels, uint32_t width, uint32_t height) {
    int lit = LookAtMenuText(texels, width, height, title, true).lit;
    for (const MenuTextPlace& line : lines) lit += LookAtMenuText(texels, width, height, line, false).lit;
    return lit;
  };
  // (Up to the arcade corner's press: its picture, under its hint at the
  // map's hint's place, covers the main movie's title.)
  const std::size_t race_at = log.find(race), arcade_at = log.find("[stand-in] Front end: down, A on \"Arcade\"", route_at);
  int video_frames = 0, panel_frames = 0, overview_frames = 0, map_frames = 0, menu_back_frames = 0;
  int subtitled_frames = 0, plain_frames = 0;
  std::vector<int> bars;
  for (const CapturedFrame& f : CapturedFrames(log, 1200, 4500, 5)) {
    if (f.at < press_at || f.at > std::min(race_at, arcade_at)) continue;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(f.path, width, height);
    ASSERT_EQ(texels.size(), size_t{1280} * 720 * 4) << f.path;
    SCOPED_TRACE(f.path);
    const bool map_on = LookAtMenuText(texels, width, height, hint, false).lit >= 40;
    if (map_on) {
      ++map_frames;
      EXPECT_LT(menu_texts_lit(texels, width, height), 10) << "the main movie's texts over the map";
    }
    if (f.at > route_at) {
      // The menu given back: the main movie's texts again.
      if (!map_on && LookAtMenuText(texels, width, height, title, true).lit >= 40) {
        ++menu_back_frames;
        for (const MenuTextPlace& line : lines) EXPECT_GE(LookAtInfoLine(texels, width, height, line).lit, 40) << line.words;
      }
      continue;
    }
    const int panel_lit = LookAtMenuText(texels, width, height, panel, false).lit;
    if (f.at < video_at) {
      // The overview: no panel.
      ++overview_frames;
      EXPECT_LT(panel_lit, 10) << "the info panel before the detail map";
    } else if (f.at < ended_at) {
      const VideoPictureSeen seen = LookAtMapVideo(texels, width, height);
      if (seen.shown) {
        ++video_frames;
        bars.push_back(seen.bar);
        // The subtitle shows while the picture's number (its bar's column,
        // two columns a picture; the edge may read a column early, where
        // the half-size chroma planes blur it) is within its entry,
        // pictures 30 to 149 (a picture either side left to that reading).
        const int picture = (seen.bar - gamefolder::kSceneMovieFirstBarColumn + 1) / 2;
        if (picture >= 31) {
          ++subtitled_frames;
          EXPECT_GE(seen.subtitle, 200) << "the subtitle over picture " << picture;
        } else if (picture <= 29) {
          ++plain_frames;
          EXPECT_EQ(seen.subtitle, 0) << "no subtitle over picture " << picture;
        }
        EXPECT_TRUE(NearMovieColour(seen.background, gamefolder::kSceneMovieBackground, 12))
            << "the background: " << seen.background[0] << ", " << seen.background[1] << ", " << seen.background[2];
        EXPECT_TRUE(NearMovieColour(seen.bar_colour, gamefolder::kSceneMovieBar, 16))
            << "the bar: " << seen.bar_colour[0] << ", " << seen.bar_colour[1] << ", " << seen.bar_colour[2];
      }
    } else {
      panel_frames += panel_lit >= 40 ? 1 : 0;
    }
  }
  EXPECT_GE(overview_frames, 1) << log;
  EXPECT_GE(video_frames, 3) << "frames of the interlude that show the video's picture\n" << log;
  EXPECT_GE(plain_frames, 1) << "frames of the video's first second, before its subtitle";
  EXPECT_GE(subtitled_frames, 1) << "frames of the video from picture 30, with its subtitle";
  ASSERT_FALSE(bars.empty());
  EXPECT_GT(bars.back(), bars.front()) << "the pictures move on: the bar's column";
  EXPECT_TRUE(std::is_sorted(bars.begin(), bars.end())) << "the bar moves one way";
  EXPECT_GE(panel_frames, 1) << "a frame of the detail map shows the info panel's text\n" << log;
  EXPECT_GE(map_frames, 1) << "frames that show the map's hint";
  EXPECT_GE(menu_back_frames, 1) << "a frame of the menu given back shows the main movie's texts";
}

// --gpu_capture_frame=2 writes the second frame's picture, as drawn, to the
// cache folder: the back buffer's size, and the start-up's opaque black
// (a surface the frame had not cleared or copied into would be transparent).
TEST(Program, TheCapturedFrameIsWrittenToTheCacheFolderAsDrawn) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  const auto cache = dir.path() / "cache";
  const pid_t pid = StartProgram(VK8_PROGRAM, dir,
                                 {"--game_data_root=" + folder.string(), "--gpu_plugin=xenos",
                                  "--cache_root=" + cache.string(), "--gpu_capture_frame=2"});
  ASSERT_GT(pid, 0);
  const std::string captured = "[gpu] [info] Frame 2 captured in " + (cache / "frame_2.png").string();
  bool ended_early = false;
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(pid, nullptr, WNOHANG) == pid;
    return ended_early || vk8test::ReadFile(dir.path() / "run.log").find(captured) != std::string::npos;
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(dir.path() / "stderr.txt");
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const Outcome outcome = AwaitProgram(pid, dir);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
  const std::string log = vk8test::ReadFile(dir.path() / "run.log");
  ExpectInOrder(log, {"back buffer 1280 x 720", captured + " (1280 x 720, 0 draws skipped)"});
  EXPECT_EQ(Count(log, "] Frame "), 1) << "one frame is captured\n" << log;
  EXPECT_EQ(log.find("[gpu] [warning] Skipped"), std::string::npos) << log;
  // The frames are drawn with OpenGL (Mesa's software renderer on CI), with
  // our image's shader microcode (each program's tag and role words).
  EXPECT_NE(log.find("Drawing frames with OpenGL on "), std::string::npos) << log;
  EXPECT_EQ(log.find("shader microcode names no role"), std::string::npos) << log;

  const std::string file = vk8test::ReadFile(cache / "frame_2.png");
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = vk8test::DecodePng(std::vector<uint8_t>(file.begin(), file.end()), width, height);
  ASSERT_EQ(width, 1280u);
  ASSERT_EQ(height, 720u);
  for (auto [x, y] : {std::pair{0u, 0u}, {640u, 360u}, {100u, 600u}}) {
    const uint8_t* texel = texels.data() + (size_t{y} * width + x) * 4;
    EXPECT_EQ((std::vector<int>{texel[0], texel[1], texel[2], texel[3]}), (std::vector<int>{0, 0, 0, 255}))
        << x << ", " << y;
  }
}

// The attract race's cameras film the car on the course, drawn with OpenGL
// and every tenth frame from the 300th captured: its opening (from its
// set-up, said once) the shot camera's eye circling the car, from the
// director's opening end the spot camera from its spot until the car crosses
// the start line, then camera 4 from the zones of the first lap. Each frame shows a car in its
// middle, the course's ground and the sky round it (not a camera inside a
// car, under the ground or looking away).
//
// The frames are chosen by the game's own steps, whatever the machine's
// speed: a capture line that comes before a step's line was drawn from a
// step before it. One after it may still have been drawn from a step before
// (the drawing trails the game), but the game does not get more than two
// frames past a frame to capture that the drawing has not taken (such a
// frame is never dropped): when the line is logged, the first capture after
// it is not drawn yet, nor the second taken, so the frames numbered from
// three past the second capture after the line were made after it. A
// presented frame stands for at least one game step, so frames numbered 80
// past that were made at least 80 steps after it (the opening's fade-in is
// over).
uint64_t FirstMadeAfter(const std::vector<CapturedFrame>& captured, std::size_t at) {
  int after = 0;
  for (const CapturedFrame& f : captured) {
    if (f.at > at && ++after == 2) return f.number + 3;
  }
  return UINT64_MAX;
}

TEST_F(FrontEndRun, TheAttractRacesCamerasFilmTheCarOnTheCourse) {
  const std::string lapped = "[race] car 0: lap 1 of 2 in ";
  const std::string log = Await([&](const std::string& log) { return log.find(lapped) != std::string::npos; });
  const std::size_t set_up = log.find("[stand-in] Race set-up: nobody plays");
  const std::size_t intro_over = log.find("[race] the director's opening is over", set_up);
  const std::size_t crossed = log.find("[race] car 0 crossed the start line", intro_over);
  const std::size_t lap = log.find(lapped, crossed);
  ASSERT_NE(lap, std::string::npos) << log;
  // (Any capture bounds how far the game got past a line: all of the run's
  // count; the frames judged are this check's share.)
  const std::vector<CapturedFrame> all = CapturedFrames(log);
  const uint64_t shot_from = FirstMadeAfter(all, set_up) + 80;
  const uint64_t spot_from = FirstMadeAfter(all, intro_over);
  const uint64_t zones_from = FirstMadeAfter(all, crossed);
  int shot = 0, spot = 0, zones = 0;
  for (const CapturedFrame& f : CapturedFrames(log, 300, 2100, 10)) {
    const bool in_shot = f.at > set_up && f.at < intro_over && f.number >= shot_from;
    const bool in_spot = f.at > intro_over && f.at < crossed && f.number >= spot_from;
    const bool in_zones = f.at > crossed && f.at < lap && f.number >= zones_from;
    if (!in_shot && !in_spot && !in_zones) continue;
    (in_shot ? shot : in_spot ? spot : zones) += 1;
    const RaceFrame seen = LookAtRaceFrame(f.path);
    SCOPED_TRACE(f.path);
    // (Frames of the course without the car hold under half a percent of
    // the car's colours in the middle; the car seen from afar, or reddened by
    // its braking lamps' glow, about a percent and more (once 0.998 %): the
    // floor lies between the two.)
    EXPECT_GE(seen.car_in_middle, 0.0075) << "a car in the middle";
    EXPECT_GE(seen.ground, 0.02) << "the course's ground";
    EXPECT_GE(seen.ground + seen.sky, 0.2) << "the world round the car";
    EXPECT_LE(LabelInkPixels(f.path), 20) << "no menu label over the race";
  }
  EXPECT_GE(shot, 5) << log;
  EXPECT_GE(spot, 2) << log;
  EXPECT_GE(zones, 20) << "camera 4's frames over the lap";
}

// What a captured frame shows of the course's movie screens: the widest
// run of pixels in the movie's two colours (each channel within 12 levels
// of the encoded colour; gaps of at most 20 pixels, the bar's edges and the
// HUD's strokes drawn over a screen, are bridged) on any row is taken as a
// screen's width; the frame shows it whole when it touches no edge of the
// frame. Its share of pixels in
// the two colours, and the picture the bar's column gives: a screen seen at
// a slant is narrower at its far edge, so the column is found in
// perspective from the heights of the screen at its two edges.
struct MovieScreenSeen {
  bool whole = false;  // the run starts and ends inside the frame
  int left = -1, right = -1, background = 0, bar = 0;
  int top = -1, bottom = -1;  // the screen's colours' rows over the run's columns
  double in_colours = 0;
  double picture = -1;
};

bool NearColour(const uint8_t* t, gamefolder::SceneMovieColour c) {
  return std::abs(t[0] - c.r) <= 12 && std::abs(t[1] - c.g) <= 12 && std::abs(t[2] - c.b) <= 12;
}

MovieScreenSeen LookAtMovieScreen(const std::filesystem::path& png) {
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = ReadFrame(png, width, height);
  MovieScreenSeen seen;
  if (texels.size() < size_t{width} * height * 4 || width < 8 || height < 8) return seen;
  const auto at = [&](int x, int y) { return texels.data() + (size_t(y) * width + size_t(x)) * 4; };
  const auto background = [&](int x, int y) { return NearColour(at(x, y), gamefolder::kSceneMovieBackground); };
  const auto bar = [&](int x, int y) { return NearColour(at(x, y), gamefolder::kSceneMovieBar); };
  constexpr int kGap = 20;
  int row = -1;
  for (int y = 0; y < int(height); ++y) {
    int start = -1, last = -1;
    for (int x = 0; x <= int(width); ++x) {
      const bool in = x < int(width) && (background(x, y) || bar(x, y));
      if (in && start >= 0 && x - last > kGap + 1) start = -1;  // the run before ended
      if (in) {
        if (start < 0) start = x;
        last = x;
      }
      if (start >= 0 && last - start > seen.right - seen.left) {
        seen.left = start;
        seen.right = last;
        row = y;
      }
    }
  }
  if (row < 0) return seen;
  double bar_sum = 0;
  for (int x = seen.left; x <= seen.right; ++x) {
    if (background(x, row)) {
      ++seen.background;
    } else if (bar(x, row)) {
      ++seen.bar;
      bar_sum += x;
    }
  }
  const int span = seen.right - seen.left + 1;
  seen.in_colours = double(seen.background + seen.bar) / span;
  seen.whole = seen.left > 2 && seen.right < int(width) - 3;
  // The screen's extent in its colours up and down a column from the row.
  struct Extent {
    int top, bottom;
  };
  const auto extent_at = [&](int x) {
    Extent e{row, row};
    const auto in = [&](int y) { return background(x, y) || bar(x, y); };
    // Outwards from the row while gaps stay at most kGap pixels.
    const auto reach = [&](int step) {
      int edge = row;
      for (int y = row + step, gap = 0; y >= 0 && y < int(height) && gap <= kGap; y += step) {
        if (in(y)) {
          edge = y;
          gap = 0;
        } else {
          ++gap;
        }
      }
      return edge;
    };
    e.top = reach(-1);
    e.bottom = reach(1);
    return e;
  };
  if (seen.bar > 0 && span > 16) {
    // The screen's height runs linearly across the frame (with the
    // reciprocal of its depth). Something drawn over it (the HUD) can only
    // shorten a column, and a rolled view's slanting edges cut the corners:
    // the line is fitted to the columns, dropping those below it, three
    // times.
    std::vector<std::pair<double, double>> columns;  // x, height
    bool cut = false;
    seen.top = row;
    seen.bottom = row;
    for (int x = seen.left; x <= seen.right; ++x) {
      const Extent e = extent_at(x);
      cut = cut || e.top == 0 || e.bottom == int(height) - 1;
      columns.emplace_back(x, e.bottom - e.top + 1);
      seen.top = std::min(seen.top, e.top);
      seen.bottom = std::max(seen.bottom, e.bottom);
    }
    seen.whole = seen.whole && !cut;
    double slope = 0, offset = 0;  // height = offset + slope x
    for (int pass = 0; pass < 4; ++pass) {
      double n = 0, sx = 0, sh = 0, sxx = 0, sxh = 0;
      for (const auto& [x, h] : columns) {
        if (pass > 0 && h < offset + slope * x - 2) continue;
        n += 1;
        sx += x;
        sh += h;
        sxx += x * x;
        sxh += x * h;
      }
      const double d = n * sxx - sx * sx;
      if (n < 2 || d == 0) break;
      slope = (n * sxh - sx * sh) / d;
      offset = (sh - slope * sx) / n;
    }
    const double near_left = offset + slope * seen.left, near_right = offset + slope * seen.right;
    const double t = (bar_sum / seen.bar - seen.left + 0.5) / span;
    const double u = t * near_right / ((1 - t) * near_left + t * near_right);
    // The bar's middle column in the picture, then the picture whose bar
    // starts half a bar to its left.
    const double column = u * gamefolder::kSceneMovieWidth;
    seen.picture = (column - gamefolder::kSceneMovieBarWidth / 2.0 - gamefolder::SceneMovieBarColumn(0)) / 2.0;
  }
  return seen;
}

// The time of day in seconds of the log line that holds `at` ("[2026-12-20
// 08:28:53.123] ...").
double LogLineSeconds(const std::string& log, std::size_t at) {
  const std::size_t line = log.rfind('\n', at);
  int hours = 0, minutes = 0;
  double seconds = 0;
  if (std::sscanf(log.c_str() + (line == std::string::npos ? 0 : line + 1), "[%*d-%*d-%*d %d:%d:%lf]", &hours,
                  &minutes, &seconds) != 3) {
    return -1;
  }
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

// The race's scene movie is heard: SDL's disk output (48 kHz, six float
// channels) holds its sound, a 2 kHz burst at each whole second of the
// movie's clock, on the two front speakers only. The bursts keep the movie's
// clock: two that no pause parts are a second apart, and the scene's first
// pause stands the sound as long as it stands the clock: the bursts of the
// seconds before and after the pause's clock are a second and the stand
// apart. (Where the movie's clock stands at that pause depends on the
// machine: the pause comes when the car leaves the screen's trigger, a
// number of game frames into the race, and the movie's clock runs in real
// time, so a slower game pauses it later on its clock.)
TEST(Program, TheRacesSceneMovieIsHeardOnItsClock) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  const auto audio = dir.path() / "audio.raw";
  vk8test::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  vk8test::ScopedEnv file("SDL_DISKAUDIOFILE", audio.string());
  const pid_t pid = StartProgram(VK8_PROGRAM, dir, {"--game_data_root=" + folder.string(), "--gpu_plugin=null"});
  ASSERT_GT(pid, 0);
  const std::string resumed = "[movie] movies/scene_a.mpg resumed after ";
  bool ended_early = false;
  size_t audio_at_resume = 0;
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(pid, nullptr, WNOHANG) == pid;
    if (ended_early) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::error_code error;
    const size_t size = std::filesystem::exists(audio, error) ? size_t(std::filesystem::file_size(audio, error)) : 0;
    if (audio_at_resume == 0 && vk8test::ReadFile(dir.path() / "run.log").find(resumed) != std::string::npos) {
      audio_at_resume = std::max<size_t>(size, 1);
    }
    // Two seconds of sound after the resume.
    return audio_at_resume != 0 && size > audio_at_resume + 2 * 48000 * 24;
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(dir.path() / "stderr.txt");
  const std::string log = EndWithInterrupt(pid, dir);
  ExpectInOrder(log, {"[info] [movie] movies/scene_a.mpg: slot 0, ", "[info] [movie] the movie's sound: 2 channels, 48,000 Hz",
                      "[info] [movie] movies/scene_a.mpg paused after ", resumed});
  EXPECT_EQ(log.find("no sound output for the movie's sound"), std::string::npos) << log;
  const std::string raw = vk8test::ReadFile(audio);
  std::filesystem::remove(audio);
  // The bursts' starts: the first 10 ms of each run of 2 kHz on the left.
  constexpr double kStep = 0.01;
  const double seconds = double(raw.size()) / (48000 * 24);
  std::vector<double> bursts;
  bool on = false;
  for (double t = 0; t + kStep < seconds; t += kStep) {
    const bool now = ToneStrength(raw, t, kStep, 2000) > 0.05;
    if (now && !on) bursts.push_back(t);
    on = now;
  }
  ASSERT_GE(bursts.size(), 3u) << "the movie's first three seconds' bursts";
  // The first pause: the second of the movie's clock it falls in, the time
  // it stood from the log's two lines.
  const std::string paused = "[movie] movies/scene_a.mpg paused after ";
  const std::size_t pause_at = log.find(paused), resume_at = log.find(resumed, pause_at);
  ASSERT_NE(resume_at, std::string::npos);
  double clock = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + pause_at + paused.size(), "%lf", &clock), 1);
  ASSERT_GT(clock, 0.0);
  const std::size_t second = std::size_t(clock);
  // (The first burst is not read: the movie's sound starts where its first
  // block is written, which may fall inside that burst; nor is a burst the
  // pause cuts, within the 250 ms read of it: it is heard in two parts with
  // the stand between them.)
  for (std::size_t i = 1; i < 3; ++i) {
    if (i == second && clock - double(second) < 0.25) continue;
    const double start = bursts[i];
    SCOPED_TRACE(start);
    // 100 ms of tone at the burst's level (12,000 of 32,768) on both front
    // speakers, none on the others, and only at 2 kHz.
    const double left = ToneStrength(raw, start + 0.02, 0.06, 2000, 0);
    EXPECT_GT(left, 0.15);
    EXPECT_LT(left, 0.2);
    EXPECT_NEAR(ToneStrength(raw, start + 0.02, 0.06, 2000, 1), left, 0.01);
    for (int channel = 2; channel < 6; ++channel) EXPECT_LT(ToneStrength(raw, start + 0.02, 0.06, 2000, channel), 0.002);
    EXPECT_LT(ToneStrength(raw, start + 0.02, 0.06, 1500, 0), left / 10);
    EXPECT_LT(ToneStrength(raw, start + 0.15, 0.06, 2000, 0), left / 10) << "the burst lasts 100 ms";
  }
  ASSERT_GT(bursts.size(), second + 1) << "the bursts around the pause (at " << clock << " s of clock)";
  const std::size_t unparted = second == 0 ? 1 : 0;
  EXPECT_NEAR(bursts[unparted + 1] - bursts[unparted], 1.0, 0.03) << "a second of the movie's clock";
  // The sound stands as long as the clock: the two log lines' times apart,
  // and the time its output takes to be heard again after the resume (up to
  // 0.19 s seen); a sound that ran on through the stand would put the two
  // bursts a second apart, the stand (seconds) less.
  // SDL's disk driver sleeps each buffer's length in whole milliseconds, so
  // its file runs a few per cent ahead of the clock (more on an idle
  // machine): a stand of the clock lasts that much longer in the file. Its
  // pace is the file's length over the time from the output's opening to the
  // log's last line.
  const std::size_t opened = log.find("[apu] audio output: device \"disk\"");
  ASSERT_NE(opened, std::string::npos);
  const double span = LogLineSeconds(log, log.rfind("\n[", log.size() - 2) + 1) - LogLineSeconds(log, opened);
  ASSERT_GT(span, 1.0);
  const double pace = seconds / span;
  const double stood = pace * (LogLineSeconds(log, resume_at) - LogLineSeconds(log, pause_at));
  EXPECT_NEAR(bursts[second + 1] - bursts[second], 1.0 + stood, 0.3)
      << "the sound stands while the movie is paused (at " << clock << " s of clock; the file's pace " << pace
      << " of the clock's)";
}

// The first race's scene movie plays on the course's movie screens
// (material kind 67: the movie's three plane textures, drawn with OpenGL):
// the frames captured while it plays that show a whole screen show it in
// the movie's two colours and show the pictures due on the movie's clock.
// The race opens it to loop: each pass queues the file again ("queued again
// after S s of clock"), and the second pass shows the first pass's pictures
// again, so only the first pass (its pictures' 4.004 s of clock) is judged.
// The scene pauses the movie while the car is away from the screen's
// trigger, so its clock runs in stretches: each ends at a line that gives
// the clock's seconds ("paused after S s of clock", "pictures ended after S
// s of clock", or "finished after S s of clock" at the movie's end; "queued
// again after S s of clock" gives it where it runs on) and the clock stands
// from a pause to its "resumed after S s of clock" and from the pictures'
// end to the finish. No frame shows a picture before its time (at
// the frame's capture line, which follows its game step), and the pictures
// keep pace with the clock: how far a frame's picture trails its clock's
// picture is the same at the readings' start as at their end, far enough
// apart on the clock (a second and a half on a machine that keeps up) that
// a clock that stood or ran at twice its rate between them would show. How
// far it trails depends on the frames' pace, which the machine's load sets:
// a capture line follows its game step by a frame or two, and the game
// hands on one decoded picture a frame (late pictures are skipped only
// before they are decoded). The allowance is
// three frames (in time, their durations) at either capture and the reading's
// own error: the bar of a screen seen small and at a slant (its striped
// half's colours touch the screen's and bend the height fit) reads up to
// about 35 pictures off (a screen 158 x 43 pixels whose bar is 2 pixels wide
// read 101 where the movie stood at 75), so 40 pictures for one reading and
// 25 for the median of five. A movie that stands or keeps its clock across a
// pause (a lap's stand: about 300 pictures) is far outside it, and one that
// stands or runs at twice its rate over the second and a half trails or
// leads by 45 pictures more at the end.
TEST_F(FrontEndRun, TheRacesSceneMoviePlaysOnTheCoursesScreenAtItsPicturesTimes) {
  constexpr double kReading = 40;  // pictures, one reading
  constexpr double kPace = 25;     // pictures, the median of five readings
  const std::string finished = "[movie] movies/scene_a.mpg finished after ";
  const std::string queued = "[movie] movies/scene_a.mpg queued again after ";
  const std::string race_end = "[race] car 0 finished ";
  // (Until the race's end and the movie's first count of its pictures.)
  const std::string log = Await([&](const std::string& log) {
    const std::size_t starts = log.find("[race] the race starts: ");
    if (starts == std::string::npos) return false;
    return log.find(finished, starts) != std::string::npos ||
           (log.find(race_end, starts) != std::string::npos && log.find(queued, starts) != std::string::npos);
  });
  const std::size_t starts = log.find("[race] the race starts: ");
  ASSERT_NE(starts, std::string::npos) << log;
  // The frames of the race: a movie paused when the race ends reports its
  // end later (or plays again in the front end, flat on its screen).
  const std::size_t end = std::min(log.find(finished, starts), log.find(race_end, starts));
  ASSERT_NE(end, std::string::npos) << log;
  // The movie's video path: no stand-in of its video decoding or its
  // pictures, no stream error.
  for (std::size_t at = log.find("[stand-in] "); at != std::string::npos; at = log.find("[stand-in] ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    if (line.find("ovie") == std::string::npos) continue;
    for (const char* word : {"video", "picture", "decod"}) EXPECT_EQ(line.find(word), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("movie: stream error"), std::string::npos) << log;
  struct Shown {
    double time, duration, picture;
    int number;
    std::string path;
    int width, height, bar;  // the screen's size in the frame and its bar's pixels on the row read
  };
  std::vector<Shown> shown;
  std::vector<double> in_colours;  // per frame read, the share of the screen's row in the movie's colours
  const std::vector<CapturedFrame> captured = CapturedFrames(log, 400, 3000, 4);
  for (std::size_t i = 1; i + 1 < captured.size(); ++i) {
    const CapturedFrame& f = captured[i];
    if (f.at < starts || f.at > end) continue;
    const MovieScreenSeen seen = LookAtMovieScreen(f.path);
    // (A screen too small to read, whose bar is hidden or that lies behind
    // the race HUD, is passed over: the place and race board with the
    // course's title at the top left, the times and the course picture at
    // the top right, the course map at the bottom left, the speed and rev
    // dial at the bottom right.)
    if (!seen.whole || seen.right - seen.left < 60 || seen.bar < 2) continue;
    constexpr std::array<std::array<int, 4>, 4> kHud = {
        {{30, 30, 260, 130}, {1030, 25, 1260, 190}, {35, 545, 175, 690}, {1030, 550, 1260, 705}}};
    if (std::any_of(kHud.begin(), kHud.end(), [&](const std::array<int, 4>& b) {
          return seen.left <= b[2] && seen.right >= b[0] && seen.top <= b[3] && seen.bottom >= b[1];
        })) {
      continue;
    }
    SCOPED_TRACE(f.path);
    // A car or post in front of the screen hides gaps (of up to 20 pixels:
    // the reader's gap) in its row: one frame's row may show a quarter in
    // other colours, the frames' median row no more than a tenth.
    EXPECT_GE(seen.in_colours, 0.75) << "the screen's row in the movie's two colours";
    in_colours.push_back(seen.in_colours);
    EXPECT_GE(seen.picture, -2.0) << "a picture of the movie";
    EXPECT_LE(seen.picture, gamefolder::kSceneMoviePictures + 1.0);
    // One frame's duration from the neighbouring captures' times.
    const double duration = (LogLineSeconds(log, captured[i + 1].at) - LogLineSeconds(log, captured[i - 1].at)) /
                            double(captured[i + 1].number - captured[i - 1].number);
    const double time = LogLineSeconds(log, f.at);
    ASSERT_GE(time, 0) << "the capture line's time of day";
    shown.push_back({time, duration, seen.picture, int(f.number), f.path, seen.right - seen.left + 1,
                     seen.bottom - seen.top + 1, seen.bar});
  }
  ASSERT_GE(shown.size(), 2u) << "frames that show the whole screen while the movie plays\n" << log;
  std::nth_element(in_colours.begin(), in_colours.begin() + in_colours.size() / 2, in_colours.end());
  EXPECT_GE(in_colours[in_colours.size() / 2], 0.9) << "the median frame's row in the movie's two colours";
  const double rate = 30000.0 / 1001.0;
  // The pictures' times are judged on a machine that kept up with the
  // movie: one that hands on a picture a game frame shows fewer than the
  // movie's pictures when its frames come slower than the pictures, and a
  // stall stands the clock without a line. The count is the first line
  // that gives one: the first queueing, once the picture whose time passes
  // 2,000 ms has been handed on (so the pictures of the first 2,000 ms are
  // due), or the finish of a movie that plays once (all its pictures).
  const std::size_t counted_at = std::min(log.find(queued, starts), log.find(finished, starts));
  ASSERT_NE(counted_at, std::string::npos) << "the movie's clock and pictures\n" << log;
  const bool at_queueing = log.compare(counted_at, queued.size(), queued) == 0;
  int pictures_out = -1, stalls = -1;
  ASSERT_EQ(std::sscanf(log.c_str() + counted_at + (at_queueing ? queued : finished).size(),
                        "%*f s of clock: %d pictures, %d stalls", &pictures_out, &stalls),
            2)
      << log.substr(counted_at, 120);
  const int due = at_queueing ? int(std::ceil(2.0 * rate)) + 1 : gamefolder::kSceneMoviePictures;
  if (pictures_out < due * 9 / 10 || stalls != 0) {
    GTEST_SKIP() << "the machine was too slow to judge the movie's pictures' times: " << pictures_out << " of "
                 << due << " pictures shown, " << stalls << " stalls";
  }
  // The clock's course from the movie's lines: it runs up to each "paused
  // after S s" (the scene pauses the movie while the car is away from its
  // screen's trigger), up to "pictures ended after S s" or else up to the
  // final "finished after S s", and stands at S from a pause to its
  // "resumed after S s" and from the pictures' end to the finish.
  struct ClockLine {
    double time, clock;
    bool resumes;  // the clock stood up to this line: a pause's resuming, or the end after the pictures' end
    bool runs;     // the clock runs on after this line: a resuming or a queueing
  };
  std::vector<ClockLine> lines;
  bool ended = false;  // the last line was the pictures' end
  const std::string movie = "[movie] movies/scene_a.mpg ";
  for (std::size_t at = log.find(movie, starts); at != std::string::npos && at <= end; at = log.find(movie, at + 1)) {
    for (const char* word :
         {"paused after ", "resumed after ", "queued again after ", "pictures ended after ", "finished after "}) {
      const std::string said = movie + word;
      double clock = 0;
      if (log.compare(at, said.size(), said) != 0) continue;
      ASSERT_EQ(std::sscanf(log.c_str() + at + said.size(), "%lf", &clock), 1) << log.substr(at, 80);
      // (After its pictures' end the clock stands until the movie's end is
      // reported, which a pause can hold off.)
      const bool stood = word[0] == 'r' || (word[0] == 'f' && !lines.empty() && ended);
      ended = word[0] == 'p' && word[1] == 'i';
      lines.push_back({LogLineSeconds(log, at), clock, stood, word[0] == 'r' || word[0] == 'q'});
    }
  }
  ASSERT_FALSE(lines.empty());
  // (A race that ends while the movie runs after a resuming or queueing
  // line: its clock after that line is not known.)
  if (lines.back().runs) {
    std::erase_if(shown, [&](const Shown& s) { return s.time > lines.back().time; });
  }
  // The clock at a time of day, and the run of the clock it falls in (the
  // line that ends that run; a pause's resuming line while it stands).
  const auto clock_at = [&](double time) {
    std::size_t next = 0;
    while (next + 1 < lines.size() && lines[next].time < time) ++next;
    const ClockLine& l = lines[next];
    return std::pair<double, std::size_t>{l.resumes ? l.clock : l.clock - std::max(l.time - time, 0.0), next};
  };
  // The first pass only: the second shows the same pictures again.
  const double pass = gamefolder::kSceneMoviePictures / rate;
  const std::size_t read = shown.size();
  std::erase_if(shown, [&](const Shown& s) { return clock_at(s.time).first >= pass; });
  // The readings' ends are the medians of up to five readings each.
  constexpr std::size_t kEnd = 5;
  // (A game whose frames come slowly runs the race slowly on the movie's
  // clock: the car leaves the trigger, and the screens come into view
  // again, only after the first pass, and too few readings are left.)
  if (shown.size() < 2 * kEnd && shown.size() < read) {
    GTEST_SKIP() << "the game's frames came too slowly to judge the movie's pictures' times: " << shown.size()
                 << " of " << read << " readings in the movie's first pass";
  }
  std::string readings;
  for (const Shown& s : shown) {
    readings += s.path + ": frame " + std::to_string(s.number) + ", " + std::to_string(clock_at(s.time).first) +
                " s of clock, picture " + std::to_string(s.picture) + " (screen " + std::to_string(s.width) + " x " +
                std::to_string(s.height) + ", bar " + std::to_string(s.bar) + ")\n";
  }
  for (const ClockLine& l : lines) {
    readings += "clock line at " + std::to_string(l.time) + ": " + std::to_string(l.clock) + " s" +
                (l.resumes ? " (stood)" : "") + (l.runs ? " (runs on)" : "") + "\n";
  }
  const Shown& last = shown.back();
  // (Each run's clock is known to within the frames around the line that
  // ends it, as the capture's time is to within those around it.)
  for (const Shown& s : shown) {
    EXPECT_LE(s.picture, rate * clock_at(s.time).first + kReading + 3 * rate * (s.duration + last.duration))
        << "before its time\n" << readings;
  }
  // The pictures keep pace with the clock: a frame's picture less the
  // clock's picture (its lag) is the same, to within the reading's error
  // and the frames' pace, at the start of the readings as at their end,
  // a second and a half or more of clock later. Each end is the median of
  // up to five readings, which a single misread screen does not move.
  ASSERT_GE(shown.size(), 2 * kEnd) << "frames that show the whole screen while the movie plays\n" << readings;
  const auto lag = [&](const Shown& s) { return s.picture - rate * clock_at(s.time).first; };
  const auto median_lag = [&](std::size_t from) {
    std::vector<double> lags;
    for (std::size_t i = from; i < from + kEnd; ++i) lags.push_back(lag(shown[i]));
    std::nth_element(lags.begin(), lags.begin() + kEnd / 2, lags.end());
    return lags[kEnd / 2];
  };
  const std::size_t late = shown.size() - kEnd;
  const double span = clock_at(shown[late].time).first - clock_at(shown[kEnd - 1].time).first;
  const double timing = 3 * rate * (shown.front().duration + last.duration);
  // The readings' ends must lie far enough apart on the clock that a clock
  // that stood, or ran at twice its rate, between them would move the lag
  // by more than the allowance. Where the clock runs while the screens are
  // in view depends on the game's pace against the clock's (the scene
  // pauses the movie by the car's place, in game frames, and the clock runs
  // in real time): on a loaded machine the first pass may run out while the
  // car is away from the screens (readings 0.288 s of clock apart at a load
  // of 98, where 1.5 s was met on a quieter one), and the pace cannot be
  // judged.
  if (span * rate <= kPace + timing) {
    GTEST_SKIP() << "the readings lie " << span << " s of clock apart: too close to judge the pictures' pace (allowance "
                 << kPace + timing << " pictures)\n" << readings;
  }
  EXPECT_NEAR(median_lag(late), median_lag(0), kPace + timing) << "the pictures' pace\n" << readings;
}

// The first race's result screen (race flow A's, the player alone against
// the folder's opponents): the frame captured as the menu player presses
// START on Continue shows the player's place of the stand-in's
// line and the race time the race's finish logged, glyph for glyph, at the
// places the folder's result movie gives them, its place line and marker,
// and none of the online race's rows; Continue then leads back to the
// front end.
TEST_F(FrontEndRun, TheFirstRacesResultScreenShowsThePlaceAndTheTimeUntilContinue) {
  const std::string continued = "[stand-in] Front end: START on Continue of the result screen (place ";
  const std::string log = Await([&](const std::string& log) {
    const std::size_t at = log.find(continued);
    return at != std::string::npos && log.find("[gpu] [info] Frame ", at) != std::string::npos &&
           log.find("[flow] mode 1 -> 0", at) != std::string::npos;
  });
  ExpectInOrder(log, {"[stand-in] Front end: up, up, up, left, A on \"Race\"", "[flow] mode 0 -> 1",
                      "[race] car 0 finished 3 laps at ", continued, "[flow] mode 1 -> 0"});
  const std::size_t pressed = log.find(continued);
  ASSERT_NE(pressed, std::string::npos) << log;
  int place = 0, count = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + pressed + continued.size(), "%d of %d", &place, &count), 2) << log;
  EXPECT_GE(place, 1);
  EXPECT_EQ(count, 14) << "the player and its thirteen opponents";
  const std::string finished = LineRest(log, "[race] car 0 finished 3 laps at ");
  int minutes = -1;
  char rest[16] = {};
  ASSERT_EQ(std::sscanf(finished.c_str(), "%d:%15s", &minutes, rest), 2) << finished;
  constexpr const char* kOrdinals[] = {"1st", "2nd", "3rd"};
  const std::string ordinal = place <= 3 ? kOrdinals[place - 1] : std::to_string(place) + "th";
  const std::string place_text = "Place: " + ordinal, time_text = fmt::format("Time: {:02d}:{}", minutes, rest);
  std::optional<CapturedFrame> shown;
  for (const CapturedFrame& f : CapturedFrames(log)) {
    if (f.at > pressed && !shown) shown = f;
  }
  ASSERT_TRUE(shown.has_value()) << "the result screen's frame at Continue was not captured\n" << log;
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> texels = ReadFrame(shown->path, width, height);
  ASSERT_GE(texels.size(), size_t{width} * height * 4) << shown->path;
  const auto place_of = [](int32_t text) {
    for (const ResultElement& e : ResultMovieElements()) {
      if (e.word == 0 && e.text == text) return std::pair{int(e.x), int(e.y)};
    }
    return std::pair{-1, -1};
  };
  const auto [place_x, place_y] = place_of(kResultPlaceField);
  const auto [time_x, time_y] = place_of(kResultTimeField);
  EXPECT_GT(TextLikeness(texels, width, height, place_text, place_x, place_y), 0.97) << place_text << " " << shown->path;
  EXPECT_GT(TextLikeness(texels, width, height, time_text, time_x, time_y), 0.97) << time_text << " " << shown->path;
  // Not any time: the place's line of another finish reads less alike.
  EXPECT_LT(TextLikeness(texels, width, height, fmt::format("Time: {:02d}:{}", minutes + 3, rest), time_x, time_y),
            TextLikeness(texels, width, height, time_text, time_x, time_y)) << shown->path;
  // A race of this console alone: its place line and the winner's marker
  // show where the folder's movies put them, and none of the online race's
  // rows (the places' names, the second place's gap, the rating line, the
  // leaderboard's keys), which would show these texts without their values.
  const auto field_at = [](int32_t field) {
    for (const ResultElement& e : ResultMovieElements()) {
      if (e.part == ResultPart::Field && e.text == field) return std::pair{int(e.x), int(e.y)};
    }
    return std::pair{-1, -1};
  };
  const std::string place_line = place == 1 ? "You won the race!" : "You finished " + ordinal;
  const auto [line_x, line_y] = field_at(10009020);
  EXPECT_GT(TextLikeness(texels, width, height, place_line, line_x, line_y), 0.97) << place_line << " " << shown->path;
  const auto [marker_x, marker_y] = field_at(10062001);
  const std::string marker = place == 1 ? "You won the race" : "Race over";
  EXPECT_GT(TextLikeness(texels, width, height, marker, marker_x, marker_y), 0.97) << marker << " " << shown->path;
  // The best time (no board read: its placeholder) and the first split keep
  // their labels.
  int labels = 0;
  for (const ResultElement& e : ResultMovieElements()) {
    if (e.part != ResultPart::Text || (e.text != kResultBestTimeLabel && e.text != kResultFirstSplitLabel)) continue;
    const char* label = e.text == kResultBestTimeLabel ? "Best time:" : "First split:";
    EXPECT_GT(TextLikeness(texels, width, height, label, int(e.x), int(e.y)), 0.97) << label << " " << shown->path;
    ++labels;
  }
  EXPECT_EQ(labels, 2);
  const std::pair<int32_t, const char*> online_rows[] = {{6031001, "Winner:"},
                                                         {10060016, "Second:"},
                                                         {10060001, "Second place:"},
                                                         {kResultRatingField, "My rating: rank - of 0"}};
  for (const auto& [field, words] : online_rows) {
    const auto [x, y] = field_at(field);
    ASSERT_GE(x, 0) << field;
    EXPECT_LT(TextLikeness(texels, width, height, words, x, y), 0.5) << words << " " << shown->path;
  }
  for (const ResultElement& e : ResultMovieElements()) {
    if (e.part != ResultPart::Text || e.text != kResultPanelHintText) continue;
    EXPECT_LT(TextLikeness(texels, width, height, "X: Leaderboard   Y: My rating", int(e.x), int(e.y)), 0.5) << shown->path;
  }
}

TEST(Program, WithoutAnOpenGLContextTheProgramSaysWhyAndRunsOnWithBlackFrames) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  // Mesa then offers OpenGL 3.0 only, too old for a 3.3 core context.
  setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
  const pid_t pid = StartProgram(VK8_PROGRAM, dir, {"--game_data_root=" + folder.string(), "--gpu_plugin=xenos"});
  unsetenv("MESA_GL_VERSION_OVERRIDE");
  ASSERT_GT(pid, 0);
  const std::string running = "[startup] the main loop runs";
  bool ended_early = false;
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(pid, nullptr, WNOHANG) == pid;
    return ended_early || vk8test::ReadFile(dir.path() / "stderr.txt").find(running) != std::string::npos;
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(dir.path() / "stderr.txt");
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const Outcome outcome = AwaitProgram(pid, dir);
  EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
  const std::string log = vk8test::ReadFile(dir.path() / "run.log");
  ExpectInOrder(log, {"[error] No OpenGL 3.3 context to draw frames with (", "); frames stay black", running,
                      "[info] Title terminated; hard-exiting process."});
  EXPECT_EQ(log.find("Drawing frames with OpenGL on "), std::string::npos) << log;
}

TEST(Program, ADamagedArchiveEndsTheStartUpWithItsMessageAndExitCode1) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  const auto archive = folder / "data" / "archive0.bin";
  std::filesystem::resize_file(archive, 3000);
  const Outcome outcome = RunProgram(VK8_PROGRAM, dir, {"--game_data_root=" + folder.string(), "--gpu_plugin=xenos"});
  EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
  ExpectInOrder(outcome.stderr_text,
                {"[info] [online] online manager built (state 0), its session transport closed",
                 "[error] [startup] package \"sound_setup\" could not be read; the game cannot start",
                 "[info] Execution complete", "[error] The title ended with exit code 1"});
  EXPECT_EQ(outcome.stderr_text.find("[flow] start"), std::string::npos);
}

TEST(Program, AMissingArchiveIsNamedAndTheStartUpEndsWithExitCode1) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  std::filesystem::remove(folder / "data" / "archive0.bin");
  const Outcome outcome = RunProgram(VK8_PROGRAM, dir, {"--game_data_root=" + folder.string(), "--gpu_plugin=xenos"});
  EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
  ExpectInOrder(outcome.stderr_text,
                {"[error] [packages] the archive file game:\\data\\archive0.bin is missing",
                 "[error] [startup] package \"sound_setup\" could not be read; the game cannot start",
                 "[error] The title ended with exit code 1"});
  EXPECT_EQ(Count(outcome.stderr_text, "[packages] the archive file"), 1) << outcome.stderr_text;
}

TEST(Program, InstallModeOpensAndClosesTheWindowAndEndsWithExitCode0) {
  vk8test::TempDir dir;
  dir.Write("game/default.xex", vk8test::MakeXexImage());
  const std::string game = "--game_data_root=" + (dir.path() / "game").string();
  for (std::string plugin : {"", "xenos"}) {
    auto outcome = RunProgram(VK8_PROGRAM, dir, {game, "--gpu_plugin=" + plugin, "--vk8_install_content=a.pkg|b"});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
    const std::string log = vk8test::ReadFile(dir.path() / "run.log");
    for (const std::string message :
         {"[info] [dlc] finished: 0 installed, 0 refused, 1 failed", "[info] Window closing, shutting down...",
          "[info] Title terminated; hard-exiting process."}) {
      EXPECT_NE(log.find(message), std::string::npos) << plugin << ": " << message << "\n" << log;
    }
    EXPECT_EQ(log.find("Failed to launch module"), std::string::npos) << "no guest thread is started";
    // Another title's image: nothing is installed, and the result says why.
    EXPECT_EQ(vk8test::ReadFile(dir.path() / "user" / "dlc-install-result.txt"),
              "VK8-DLC-INSTALL 1\nfailed\tthe game's executable is not the expected one\t-\ndone\t0\t0\t1\n");
  }
}

// The game folder's DLC package is installed at the first start and found
// in place at the next; the install mode adds another and ends before the
// game runs.
TEST(Program, TheDlcFolderAndTheInstallModeFillTheContentStore) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  const auto user = dir.path() / "user";
  const std::string name = vk8test::kSamplePackageName;
  const std::string first = RunUntil(folder, user, {"[info] [dlc] 1 content package(s) installed",
                                                    "[info] [dlc]   " + name + "\tVelkaro Track Pack"});
  ExpectInOrder(first, {"[info] [dlc] installed " + name + " (Velkaro Track Pack), 3 file(s)",
                        "[info] [dlc] DLC folder: 1 added, 0 refused, 0 failed, 0 already there",
                        "[info] [dlc] 1 content package(s) installed", "[info] [dlc]   " + name + "\tVelkaro Track Pack"});
  EXPECT_EQ(vk8test::ReadFile(user / "dlc-installed.txt"), name + "\tVelkaro Track Pack\n");
  EXPECT_EQ(vk8test::ReadFile(user / "content/00000001/00000002/packages" / name / "tracks/track_list.txt"),
            "harbour\nquarry\n");
  EXPECT_NE(vk8test::ReadFile(user / "dlc-folder-added.txt").find(name + "\t"), std::string::npos);

  const std::string next = RunUntil(folder, user, {"[info] [dlc] 1 content package(s) installed"});
  EXPECT_EQ(next.find("[dlc] DLC folder:"), std::string::npos) << next;
  EXPECT_EQ(next.find("[dlc] installed"), std::string::npos) << next;

  // The install mode: a package file and a folder of saves.
  vk8test::PackageSpec second = vk8test::SamplePackageSpec();
  second.title = u"Velkaro Car Pack";
  const auto package = dir.Write("more/Car Pack", vk8test::WritePackage(second).bytes);
  vk8test::PackageSpec save = vk8test::SamplePackageSpec();
  save.content_type = 1;
  dir.Write("saves/progress", vk8test::WritePackage(save).bytes);
  const auto result = dir.path() / "result.txt";
  const Outcome outcome =
      RunProgram(VK8_PROGRAM, dir,
                 {"--game_data_root=" + folder.string(), "--gpu_plugin=null",
                  "--vk8_install_content=\"" + package.string() + "\"|" + (dir.path() / "saves").string(),
                  "--vk8_install_result=" + result.string()});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
  EXPECT_EQ(vk8test::ReadFile(result),
            "VK8-DLC-INSTALL 1\ninstalled\tVelkaro Car Pack\tCar Pack\n"
            "refused\tno Velkaro content in this folder or the folders inside it\tsaves\ndone\t1\t1\t0\n");
  EXPECT_EQ(vk8test::ReadFile(user / "dlc-installed.txt"),
            "Car Pack\tVelkaro Car Pack\n" + name + "\tVelkaro Track Pack\n");
  const std::string log = vk8test::ReadFile(dir.path() / "run.log");
  EXPECT_NE(log.find("[info] [dlc] finished: 1 installed, 1 refused, 0 failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("[apu] audio library started"), std::string::npos) << "no game code runs";
  EXPECT_EQ(log.find("Frame 1"), std::string::npos);
}

// The two default DLC folders: the one beside the program's folder first,
// then the game files folder's, where the same name is refused.
TEST(Program, TheDefaultDlcFoldersAreBesideTheProgramsFolderAndInTheGameFiles) {
  vk8test::TempDir dir;
  const auto folder = MakeGameFolder(dir);
  const auto program = dir.path() / "bin" / "vk8_zareda";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(VK8_PROGRAM, program);
  vk8test::PackageSpec beside = vk8test::SamplePackageSpec();
  beside.title = u"Beside the program";
  const std::string name = vk8test::kSamplePackageName;
  dir.Write("DLC/" + name, vk8test::WritePackage(beside).bytes);
  const auto user = dir.path() / "user";
  const std::string log = RunUntil(folder, user, {"[info] [dlc] 1 content package(s) installed"}, program);
  ExpectInOrder(log, {"[info] [dlc] installed " + name + " (Beside the program), 3 file(s)",
                      "[warning] [dlc] from the DLC folder: refused\ta file with the same name was already added "
                      "from another folder\t" + name,
                      "[info] [dlc] DLC folder: 1 added, 1 refused, 0 failed, 0 already there"});
  EXPECT_EQ(vk8test::ReadFile(user / "dlc-installed.txt"), name + "\tBeside the program\n");
}

// Two consoles on one machine meet online (one online service, one port of
// their own): the host (Alpha, 127.0.0.2) creates a ranked session; once it
// is created the guest (Beta, 127.0.0.3) quick-matches it and joins; both
// make their players ready, the host starts, and both front ends hand the
// session's race of two players to race flow C, which starts its lap; both
// race it to their result screens (one first, one second), write the
// players' statistics and go on past Continue. The
// host's headset gives a 440 Hz tone: for a second or more before the car's
// engine is heard the guest's mix (SDL's disk output) is strongest near 440 Hz
// among 300 to 800 Hz.
// The guest draws (xenos): its last lobby frame captured in the session shows
// the two players' names in the lobby's first two player rows (its own
// first), the third row empty; its result screen, captured as its menu
// player presses Continue after My rating, shows its own rank of the two and
// rating read back from the store.
TEST(Program, TwoConsolesMeetInARankedSessionHearEachOtherAndBothRaceItsLap) {
  vk8test::TempDir host_dir, guest_dir;
  const auto folder = MakeGameFolder(host_dir);
  const std::string port = std::to_string(42000 + getpid() % 4000);
  const auto args = [&](const char* address, const char* name, const char* visit) {
    return std::vector<std::string>{"--game_data_root=" + folder.string(), "--gpu_plugin=null",
                                    "--vk8_online_service=" + (host_dir.path() / "service.sqlite").string(),
                                    "--vk8_net_port=" + port, std::string("--vk8_net_address=") + address,
                                    std::string("--user_profile_name=") + name,
                                    std::string("--vk8_menu_player_online=") + visit};
  };
  std::vector<std::string> host_args = args("127.0.0.2", "Alpha", "host");
  host_args.push_back("--vk8_voice_tone=440");
  const auto log_has = [](const vk8test::TempDir& dir, const std::string& text) {
    return vk8test::ReadFile(dir.path() / "run.log").find(text) != std::string::npos;
  };
  const pid_t host = StartProgram(VK8_PROGRAM, host_dir, host_args);
  ASSERT_GT(host, 0);
  bool ended_early = false;
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(host, nullptr, WNOHANG) == host;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ended_early || log_has(host_dir, "[online] session created: 1 player");
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(host_dir.path() / "stderr.txt");
  const auto audio = guest_dir.path() / "audio.raw";
  pid_t guest = -1;
  {
    vk8test::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    vk8test::ScopedEnv file("SDL_DISKAUDIOFILE", audio.string());
    std::vector<std::string> guest_args = args("127.0.0.3", "Beta", "join");
    guest_args[1] = "--gpu_plugin=xenos";
    std::string frames = "--gpu_capture_frame=150";
    for (int n = 156; n <= 600; n += 6) frames += "," + std::to_string(n);
    guest_args.push_back(frames);
    guest = StartProgram(VK8_PROGRAM, guest_dir, guest_args);
  }
  ASSERT_GT(guest, 0);
  const std::string race_start = "[race] the race starts: 1 laps, ";
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(host, nullptr, WNOHANG) == host || waitpid(guest, nullptr, WNOHANG) == guest;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ended_early || (log_has(host_dir, race_start) && log_has(guest_dir, race_start));
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(host_dir.path() / "stderr.txt")
                            << vk8test::ReadFile(guest_dir.path() / "stderr.txt");
  // Both go on to their result screens, write the race's statistics once
  // the session is over, and go on past Continue to the front end's lobby
  // page, where their players' B gives the main menu back. A console
  // stalled for seconds may drop its peer in the race; it says so and its
  // race then ends without the result screen.
  const std::string continued = "[stand-in] Front end: START on Continue of the result screen";
  const std::string peer_left = "[race] a peer left the session: opponent car 0 leaves the race";
  const std::string lobby_back = "[stand-in] Front end: B on the online lobby";
  const auto went_on = [&](const vk8test::TempDir& dir) {
    const std::string log = vk8test::ReadFile(dir.path() / "run.log");
    const std::size_t pressed = log.find(continued);
    const std::size_t left_race = pressed == std::string::npos ? pressed : log.find("[flow] mode 3 -> 0", pressed);
    if (left_race != std::string::npos && log.find(lobby_back, left_race) != std::string::npos) return true;
    const std::size_t left = log.find(peer_left);
    return left != std::string::npos && log.find("[flow] mode 3 -> 0", left) != std::string::npos;
  };
  vk8test::AwaitTrue([&] {
    ended_early = waitpid(host, nullptr, WNOHANG) == host || waitpid(guest, nullptr, WNOHANG) == guest;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return ended_early || (went_on(host_dir) && went_on(guest_dir));
  }, vk8test::kProgramRunLimit);
  ASSERT_FALSE(ended_early) << vk8test::ReadFile(host_dir.path() / "stderr.txt")
                            << vk8test::ReadFile(guest_dir.path() / "stderr.txt");
  const std::string host_log = EndWithInterrupt(host, host_dir);
  const std::string guest_log = EndWithInterrupt(guest, guest_dir);
  // The host's lobby picks the session's course at random: the host's line
  // names it, and the guest's is the same.
  const std::string session_race = "[info] [online] the session's race starts: ranked, course ";
  const std::size_t race_at = host_log.find(session_race);
  ASSERT_NE(race_at, std::string::npos) << host_log;
  const std::string race = host_log.substr(race_at, host_log.find('\n', race_at) - race_at);
  EXPECT_TRUE(race.ends_with(", 1 lap, 2 players")) << race;
  ExpectInOrder(host_log, {"\"Alpha\" signed in online", "[info] [stand-in] Front end: LB on the online lobby: create, ranked",
                           "[info] [online] session created: 1 player", "[info] [stand-in] Front end: A on the online lobby: ready",
                           "[info] [stand-in] Front end: BACK on the online lobby: start the race", race,
                           "[info] [front end] race set-up: type 4, stage key 1, 1 laps", "[info] [flow] mode 0 -> 3", race_start});
  ExpectInOrder(guest_log, {"\"Beta\" signed in online", "[info] [stand-in] Front end: RB on the online lobby: quick match, ranked",
                            "[info] [online] session joined: 2 players", "[info] [stand-in] Front end: A on the online lobby: ready",
                            race, "[info] [front end] race set-up: type 4, stage key 1, 1 laps", "[info] [flow] mode 0 -> 3",
                            race_start});
  // Each console races the session's two cars: its own and the other's.
  // A console stalled for seconds (a loaded machine) may drop its peer before
  // its start; it says so, and its race then counts its own car only. At
  // least one console races both.
  int both = 0;
  for (const std::string* log : {&host_log, &guest_log}) {
    const std::size_t start = log->find(race_start);
    ASSERT_NE(start, std::string::npos) << *log;
    const bool dropped = log->find(peer_left) < start;
    EXPECT_EQ(log->substr(start, log->find('\n', start) - start),
              race_start + (dropped ? "1" : "2") + " player cars");
    both += dropped ? 0 : 1;
  }
  EXPECT_GE(both, 1) << "neither console raced the other's car";
  // Neither lobby left the session for a notice on the way.
  for (const std::string* log : {&host_log, &guest_log}) {
    EXPECT_EQ(log->find("did not come to state"), std::string::npos) << *log;
    EXPECT_EQ(Count(*log, race), 1) << *log;
  }
  // The result screens: each console's own place of the two, both players'
  // statistics written (two views each) once the session is over, then
  // Continue. The store's ranked rows (view 155): both players came new at
  // 1000 (stakes 100, a pot of 200); the winner took 111 of it, the
  // runner-up 89, and each 1000 more for a first rated race. Checked when
  // neither console dropped its peer.
  if (host_log.find(peer_left) == std::string::npos && guest_log.find(peer_left) == std::string::npos) {
    std::map<std::string, int> place_of;
    for (const auto& [log, name] : {std::pair{&host_log, "Alpha"}, std::pair{&guest_log, "Beta"}}) {
      const std::string results = "[info] [online] results: place ";
      const std::size_t at = log->find(results);
      ASSERT_NE(at, std::string::npos) << *log;
      const std::string line = log->substr(at, log->find('\n', at) - at);
      const int place = std::atoi(line.c_str() + results.size());
      EXPECT_EQ(line, results + std::to_string(place) + " of 2, statistics written (4 views)");
      place_of[name] = place;
      ExpectInOrder(*log, {line, continued + " (place " + std::to_string(place) + " of 2)", "[flow] mode 3 -> 0",
                           "[stand-in] Front end: the front end is back on the online lobby's page (lobby state ",
                           "[stand-in] Front end: the online lobby's page is back at its idle hub after the session's race",
                           lobby_back});
    }
    EXPECT_EQ(place_of["Alpha"] + place_of["Beta"], 3) << "one first, one second";
    std::string why;
    const auto store = console::OnlineStore::Open(host_dir.path() / "service.sqlite", &why);
    ASSERT_NE(store, nullptr) << why;
    EXPECT_EQ(store->LeaderboardSize(155), std::optional<uint32_t>(2));
    for (const auto& [name, place] : place_of) {
      const std::optional<uint64_t> id = store->UserIdFor(name);
      ASSERT_TRUE(id.has_value()) << name;
      const auto row = store->LeaderboardRowOf(155, *id);
      ASSERT_TRUE(row.has_value() && row->size() == 1) << name;
      EXPECT_EQ(row->front().rating, place == 1 ? 2011 : 1989) << name;
    }
    // Each console's result screen's My rating, read back from the store:
    // the frame captured as its menu player presses Continue shows its own
    // rank of the two and rating (the winner's "rank 1 of 2" and 2011, the
    // runner-up's "rank 2 of 2" and 1989), glyph for glyph, and not the
    // other player's. (The host draws no frame but those it captures, each
    // on its own, with the null plug-in: with both consoles drawing every
    // frame the session's race takes minutes.)
    for (const auto& [log, name] : {std::pair{&host_log, "Alpha"}, std::pair{&guest_log, "Beta"}}) {
      SCOPED_TRACE(name);
      const int place = place_of[name];
      const std::size_t read = log->find("[info] [stand-in] Front end: the result screen's My rating read: rank ");
      ASSERT_NE(read, std::string::npos) << *log;
      EXPECT_EQ(log->substr(read, log->find('\n', read) - read),
                "[info] [stand-in] Front end: the result screen's My rating read: rank " + std::to_string(place) + " of 2");
      std::optional<CapturedFrame> shown;
      for (const CapturedFrame& f : CapturedFrames(*log)) {
        if (f.at > read && !shown) shown = f;
      }
      ASSERT_TRUE(shown.has_value()) << "the result screen's frame at Continue was not captured\n" << *log;
      uint32_t width = 0, height = 0;
      const std::vector<uint8_t> texels = ReadFrame(shown->path, width, height);
      ASSERT_GE(texels.size(), size_t{width} * height * 4) << shown->path;
      const std::string own = fmt::format("My rating: rank {} of 2", place);
      const std::string other = fmt::format("My rating: rank {} of 2", 3 - place);
      const std::string rating = fmt::format("Rating: {}", place == 1 ? 2011 : 1989);
      const std::string other_rating = fmt::format("Rating: {}", place == 1 ? 1989 : 2011);
      const int x = int(kResultRowRankX), y = int(kResultRatingY), rating_x = int(kResultRatingValueX);
      EXPECT_GT(TextLikeness(texels, width, height, own, x, y), 0.97) << shown->path;
      EXPECT_GT(TextLikeness(texels, width, height, rating, rating_x, y), 0.97) << shown->path;
      EXPECT_EQ(InkRightOf(texels, width, height, kResultSafeRight, y), 0) << "inside the title-safe area " << shown->path;
      EXPECT_GT(TextLikeness(texels, width, height, own, x, y, other),
                TextLikeness(texels, width, height, other, x, y, own) + 0.3) << shown->path;
      EXPECT_GT(TextLikeness(texels, width, height, rating, rating_x, y, other_rating),
                TextLikeness(texels, width, height, other_rating, rating_x, y, rating) + 0.3) << shown->path;
    }
  }
  // The guest's lobby in the session, its last frame captured there.
  const std::size_t joined = guest_log.find("[online] session joined: 2 players"), left = guest_log.find(race);
  std::optional<CapturedFrame> lobby;
  for (const CapturedFrame& f : CapturedFrames(guest_log)) {
    if (f.at > joined && f.at < left) lobby = f;
  }
  if (!lobby) {
    ADD_FAILURE() << "no frame of the guest's lobby in the session was captured\n" << guest_log;
  } else {
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> texels = ReadFrame(lobby->path, width, height);
    ASSERT_GT(width, 0u) << lobby->path;
    ASSERT_GE(texels.size(), size_t{width} * height * 4) << lobby->path;
    const int size = LobbyLayout()[1].size;  // the rows' text size: the hints'
    const auto row = [&](int r) {
      const int y = int(kLobbyFirstRowY + kLobbyRowStep * float(r)), x = int(kLobbyPlayerRowX);
      return LookAtBox(texels, width, height, x - 2, x + 300, y, size);
    };
    // "Alpha" and "Beta": some 40 to 100 pixels wide each.
    for (int r = 0; r < 2; ++r) {
      EXPECT_GT(row(r).span, 30) << "row " << r << " of " << lobby->path;
      EXPECT_LT(row(r).span, 120) << "row " << r << " of " << lobby->path;
    }
    // The local player first: "Beta" (some 50 pixels), then "Alpha" (some 65).
    EXPECT_LT(row(0).span + 8, row(1).span) << lobby->path;
    EXPECT_EQ(row(2).lit, 0) << lobby->path;
  }
  const std::string raw = vk8test::ReadFile(audio);
  std::filesystem::remove(audio);
  // The mix by quarter seconds, whatever the log's or the sound's pace: the
  // host's tone (its pitch wanders a little on a loaded machine, 410 to 470
  // Hz) is the strongest among 300 to 800 Hz for a second on end before the
  // guest's car engine (600 Hz, from the race's set-up on) is first heard.
  // Without the tone the mix up to the engine is silent or the menu's sound.
  const std::vector<int> strongest = StrongestPerWindow(raw, 0.25, 300, 800, 10);
  // The engine is heard from the first second on end at 580 to 620 Hz (a
  // single quarter second there may be the menu's sound).
  std::size_t engine = strongest.size();
  for (std::size_t i = 0, run = 0; i < strongest.size(); ++i) {
    run = strongest[i] >= 580 && strongest[i] <= 620 ? run + 1 : 0;
    if (run == 4) {
      engine = i - 3;
      break;
    }
  }
  std::string heard;
  int run = 0, longest = 0;
  for (std::size_t i = 0; i < engine; ++i) {
    run = strongest[i] >= 410 && strongest[i] <= 470 ? run + 1 : 0;
    longest = std::max(longest, run);
    heard += std::to_string(strongest[i]) + " ";
  }
  EXPECT_GE(longest, 4) << "the strongest frequency of each quarter second up to the engine: " << heard;
}

TEST(Program, ReadsTheSettingsFileNextToIt) {
  vk8test::TempDir dir;
  const auto program = dir.path() / "bin" / "vk8_zareda";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(VK8_PROGRAM, program);
  struct SettingsCase {
    std::string content;
    std::string message;
  };
  const SettingsCase cases[] = {
      {"log_level = \"debug\"\n", "[debug] Loaded config: " + (program.parent_path() / "vk8_zareda.toml").string()},
      {"log_level = \"debug\"\nlog_verbose = maybe\n", "vk8_zareda.toml:2: "},
      {"gpu_plugin = \"nope\"\n", "Failed to load GPU plugin 'nope'"},
  };
  for (const auto& c : cases) {
    dir.Write("bin/vk8_zareda.toml", c.content);
    auto outcome = RunProgram(program, dir, {});
    EXPECT_EQ(outcome.exit_code, 1) << outcome.stderr_text;
    EXPECT_NE(outcome.stderr_text.find(c.message), std::string::npos) << c.message << "\n" << outcome.stderr_text;
    EXPECT_NE(vk8test::ReadFile(dir.path() / "run.log").find(c.message), std::string::npos) << c.message;
  }
}

// The run script with stand-ins for the program (which writes its arguments
// into args.txt beside it) and for tools/make_game_folder (which counts its
// runs in runs.txt beside it).
class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStub("bin/vk8_zareda", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n");
    WriteMaker("first");
  }
  // The tool's text differs by `version`: a changed tool.
  void WriteMaker(const std::string& version) {
    WriteStub("tools/make_game_folder", "#!/bin/sh\n# " + version +
                                            "\necho run >> \"$(dirname \"$0\")/runs.txt\"\n"
                                            "echo " + version + " > \"$1/default.xex\"\n");
  }
  void WriteStub(std::string_view relative, std::string_view text) {
    const auto path = dir_.Write(relative, text);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // Runs the script; the arguments the program was given, one a line.
  Outcome Run(std::vector<std::string> args) {
    std::filesystem::remove(dir_.path() / "bin" / "args.txt");
    vk8test::ScopedEnv program("VK8_PROGRAM", (dir_.path() / "bin" / "vk8_zareda").string());
    vk8test::ScopedEnv maker("VK8_MAKE_GAME_FOLDER", (dir_.path() / "tools" / "make_game_folder").string());
    vk8test::ScopedEnv cache("XDG_CACHE_HOME", CacheHome().string());
    vk8test::TempDir out;
    return AwaitProgram(StartProgram(VK8_RUN_SCRIPT, out, std::move(args), false), out);
  }
  std::string ProgramArgs() const { return vk8test::ReadFile(dir_.path() / "bin" / "args.txt"); }
  int MakerRuns() const {
    const std::string runs = vk8test::ReadFile(dir_.path() / "tools" / "runs.txt");
    return int(std::count(runs.begin(), runs.end(), '\n'));
  }
  std::filesystem::path CacheHome() const { return dir_.path() / "cache"; }
  std::filesystem::path GeneratedFolder() const { return CacheHome() / "vk8_zareda" / "game_folder"; }

  vk8test::TempDir dir_;
};

TEST_F(RunScript, PassesTheXenosPluginAndTheGeneratedFolderUnlessTheCallerGivesThem) {
  const std::string generated = "--game_data_root=" + GeneratedFolder().string();
  struct DefaultsCase {
    std::string name;
    std::vector<std::string> args;
    std::optional<std::string> env_plugin;
    std::optional<std::string> env_root;
    std::string settings;
    std::string expected;  // the program's arguments, one a line
  };
  const DefaultsCase cases[] = {
      {"nothing given", {}, {}, {}, "", "--gpu_plugin=xenos\n" + generated + "\n"},
      {"both flags", {"--gpu_plugin=null", "--game_data_root=/g"}, {}, {}, "",
       "--gpu_plugin=null\n--game_data_root=/g\n"},
      {"both flags, values apart", {"--gpu_plugin", "null", "--game_data_root", "/g"}, {}, {}, "",
       "--gpu_plugin\nnull\n--game_data_root\n/g\n"},
      {"a folder only", {"--game_data_root=/g", "--log_level=warn"}, {}, {}, "",
       "--gpu_plugin=xenos\n--game_data_root=/g\n--log_level=warn\n"},
      {"the plug-in from the environment", {"--game_data_root=/g"}, "null", {}, "", "--game_data_root=/g\n"},
      {"the folder from the environment", {}, {}, "/g", "", "--gpu_plugin=xenos\n"},
      {"the plug-in in the settings file", {"--game_data_root=/g"}, {}, {}, "gpu_plugin = \"null\"\n",
       "--game_data_root=/g\n"},
      {"other settings", {"--game_data_root=/g"}, {}, {}, "log_level = \"warn\"\n",
       "--gpu_plugin=xenos\n--game_data_root=/g\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_.path() / "bin" / "vk8_zareda.toml");
    if (!c.settings.empty()) dir_.Write("bin/vk8_zareda.toml", c.settings);
    vk8test::ScopedEnv plugin("REX_GPU_PLUGIN", c.env_plugin);
    vk8test::ScopedEnv root("REX_GAME_DATA_ROOT", c.env_root);
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
    EXPECT_EQ(ProgramArgs(), c.expected);
    const bool generated_used = c.expected.find(generated) != std::string::npos;
    EXPECT_EQ(outcome.stdout_text.find("run.sh: running on the generated game folder " + GeneratedFolder().string()) !=
                  std::string::npos,
              generated_used)
        << outcome.stdout_text;
  }
}

TEST_F(RunScript, WritesTheGeneratedFolderAgainOnlyWhenTheToolChanged) {
  const std::string wrote = "run.sh: wrote the generated game folder " + GeneratedFolder().string();
  const auto image = GeneratedFolder() / "default.xex";
  Outcome outcome = Run({});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.stderr_text;
  EXPECT_EQ(MakerRuns(), 1);
  EXPECT_NE(outcome.stdout_text.find(wrote), std::string::npos) << outcome.stdout_text;
  EXPECT_EQ(vk8test::ReadFile(image), "first\n");

  outcome = Run({});
  EXPECT_EQ(MakerRuns(), 1) << "the tool is unchanged: the folder is kept";
  EXPECT_EQ(outcome.stdout_text.find(wrote), std::string::npos) << outcome.stdout_text;
  EXPECT_EQ(ProgramArgs(), "--gpu_plugin=xenos\n--game_data_root=" + GeneratedFolder().string() + "\n");

  WriteMaker("second");
  outcome = Run({});
  EXPECT_EQ(MakerRuns(), 2);
  EXPECT_NE(outcome.stdout_text.find(wrote), std::string::npos) << outcome.stdout_text;
  EXPECT_EQ(vk8test::ReadFile(image), "second\n");

  // A folder removed behind the script's back is written again too.
  std::filesystem::remove_all(GeneratedFolder());
  outcome = Run({});
  EXPECT_EQ(MakerRuns(), 3);
  EXPECT_EQ(vk8test::ReadFile(image), "second\n");
}

}  // namespace
