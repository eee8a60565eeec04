// The game program played as a person plays it: the whole program (its
// application, the game and its window, SDL's dummy drivers) runs in this
// process on the generated game folder, nobody but the keyboard plays (no
// scripted demo), and a player presses the keyboard's keys as SDL events
// (SDL_PushEvent) while looking at what the game shows: its log, and in the
// race the player's place on the course (the race state the HUD shows).
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/car_dynamics/race_car.h"
#include "game/main_loop/game_run.h"
#include "game/race_modes/race_mode_classes.h"
#include "game/race_modes/race_state.h"
#include "guest_test.h"
#include "host_test.h"
#include "rex/rex_app.h"
#include "rex/ui/windowed_app.h"
#include "rex/ui/window.h"
#include "vk8/app/vk8_zareda_app.h"

namespace {

// Runs a tool to its end; its exit code (-1 when it could not run).
int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The game's frame count (0 before the game object exists).
uint32_t GameFrame() {
  const game::GameObject* g = game::CurrentGameObject();
  return g != nullptr ? uint32_t(g->frameNumber) : 0;
}

// How the player drives: the angle to the road it steers for to come back
// to the course line (radians a unit of lateral offset, at most so much), the
// error in angle at which it holds the steering key all the time, the speed
// (the HUD's) it keeps to.
constexpr float kReturnRate = 0.3f;
constexpr float kMaxAngle = 0.5f;
constexpr float kFullLockAngle = 0.15f;
constexpr float kPace = 1.0f;

// A player at the keyboard. It runs on a thread of its own while the program
// runs, looks at the log and the game's state between the game's frames and
// presses keys through SDL's event queue, as the keyboard would.
class Player {
 public:
  explicit Player(const vk8test::LogCapture& log) : log_(log) {}

  void SetWindow(uint32_t id) { window_ = id; }
  // The window has the keyboard's focus, as a window manager gives it.
  void Focus() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    e.window.windowID = window_;
    SDL_PushEvent(&e);
  }
  void Key(SDL_Scancode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
  }
  // A key pressed and let go a few frames later, as a finger does.
  void Tap(SDL_Scancode key) {
    Key(key, true);
    WaitFrames(kTapFrames);
    Key(key, false);
    WaitFrames(kTapFrames);
  }
  // Waits for `frames` of the game's frames.
  void WaitFrames(uint32_t frames) {
    const uint32_t until = GameFrame() + frames;
    WaitUntil([&] { return GameFrame() >= until; }, "frames");
  }
  // Waits for a log line that holds the text (after `from` lines).
  std::size_t WaitForLine(const std::string& text, std::size_t from = 0) {
    std::size_t at = std::string::npos;
    WaitUntil([&] {
      const std::vector<std::string> lines = log_.Lines();
      for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
          at = i;
          return true;
        }
      }
      return false;
    }, text.c_str());
    return at;
  }
  std::vector<std::string> Lines() const { return log_.Lines(); }
  // Between looks the player waits a moment: the game's frames go on.
  void WaitUntil(const std::function<bool()>& seen, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + vk8test::kProgramRunLimit;
    while (!seen()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the player did not see: " << what;
        failed_ = true;
        throw std::runtime_error(what);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool failed() const { return failed_; }

  static constexpr uint32_t kTapFrames = 4;

 private:
  const vk8test::LogCapture& log_;
  uint32_t window_ = 0;
  bool failed_ = false;
};

// The race clock (race state +776), or 0 without a race state.
int32_t RaceClock() {
  const uint32_t state = game::CurrentRaceState();
  return state != 0 ? int32_t(game::RaceStateAt(state).raceClock) : 0;
}

// The text after `marker` in the log line that holds it.
std::string After(const std::string& line, const std::string& marker) {
  const std::size_t at = line.find(marker);
  return at == std::string::npos ? std::string() : line.substr(at + marker.size());
}

// START in the running race: the race flow holds the race for its menu and
// the race music pauses; a second later the race clock has not moved; B on
// the menu gives the race back and the music resumes in the race's next
// frame.
void PauseAndGoBack(Player& player, std::size_t from) {
  player.Tap(SDL_SCANCODE_RETURN);
  const std::size_t held = player.WaitForLine("[flow] the race is held for the race menu", from);
  const std::string pauses = "[race] the race music pauses at race clock ";
  const std::size_t paused = player.WaitForLine(pauses, held);
  const int32_t clock = RaceClock();
  player.WaitFrames(60);
  EXPECT_EQ(RaceClock(), clock) << "the race clock stands still while the race is held";
  player.Tap(SDL_SCANCODE_BACKSPACE);
  const std::string resumes = "[race] the race music resumes at race clock ";
  const std::size_t resumed = player.WaitForLine(resumes, paused);
  // The pause's line gives the held clock; the first frame after the hold
  // steps the race (a frame, 50 counts) before its music step.
  const std::vector<std::string> lines = player.Lines();
  EXPECT_EQ(After(lines[paused], pauses), game::RaceTimeText(clock));
  EXPECT_EQ(After(lines[resumed], resumes), game::RaceTimeText(clock + game::kRaceClockStep));
  player.WaitFrames(30);
  EXPECT_GT(RaceClock(), clock) << "the race goes on";
}

// Drives the player's car through the race: the throttle held, the steering
// key held towards the course line while the car is off it by more than a
// little (looking at its lateral offset and how it changes), until the log
// says the player's car has finished; with `pause`, once the first lap is
// counted the player lets the keys go and pauses the race and goes back to
// it (PauseAndGoBack). The laps the race state counted.
int32_t DriveTheRace(Player& player, std::size_t from, bool pause = false) {
  SDL_Scancode steering = SDL_SCANCODE_UNKNOWN;
  bool throttle = false, brake = false;
  float pulse = 0;
  int32_t laps = 0;
  bool finished = false;
  const auto hold = [&](SDL_Scancode want) {
    if (want == steering) return;
    if (steering != SDL_SCANCODE_UNKNOWN) player.Key(steering, false);
    if (want != SDL_SCANCODE_UNKNOWN) player.Key(want, true);
    steering = want;
  };
  const auto pedal = [&](SDL_Scancode key, bool& down, bool want) {
    if (want != down) player.Key(key, want);
    down = want;
  };
  while (!finished) {
    player.WaitFrames(1);
    const uint32_t state = game::CurrentRaceState();
    if (state != 0) {
      const game::PlayerHudRecord& me = game::RaceStateAt(state).players[0];
      laps = std::max(laps, int32_t(me.laps));
      if (me.car != 0) {
        const game::CourseTracker& t = game::CarAt(me.car).tracker;
        // The car's angle to the road, and the angle that takes it back to
        // the line (a car pointing to the left of the road, a greater
        // heading, drifts to its right: its lateral offset falls).
        const float angle = std::remainder(float(t.heading) - float(t.courseHeading), 2.0f * float(M_PI));
        const float wanted = std::clamp(kReturnRate * float(t.lateral), -kMaxAngle, kMaxAngle);
        const float error = angle - wanted;
        // A turns to a greater heading, D to a smaller; held for a share of
        // the frames, all of them from an error of kFullLockAngle.
        pulse += std::min(std::fabs(error) / kFullLockAngle, 1.0f);
        SDL_Scancode want = SDL_SCANCODE_UNKNOWN;
        if (pulse >= 1.0f) {
          pulse -= 1.0f;
          want = error > 0 ? SDL_SCANCODE_D : SDL_SCANCODE_A;
        }
        hold(want);
      }
      // The throttle up to a pace the car corners at; the brake well over it.
      pedal(SDL_SCANCODE_W, throttle, float(me.speed) < kPace);
      pedal(SDL_SCANCODE_S, brake, float(me.speed) > kPace * 1.5f);
    }
    const std::vector<std::string> lines = player.Lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      finished = finished || lines[i].find("[race] car 0 finished") != std::string::npos ||
                 lines[i].find("[race] the race is over") != std::string::npos;
    }
    if (pause && laps >= 1) {
      pause = false;
      hold(SDL_SCANCODE_UNKNOWN);
      pedal(SDL_SCANCODE_W, throttle, false);
      pedal(SDL_SCANCODE_S, brake, false);
      PauseAndGoBack(player, lines.size());
    }
  }
  hold(SDL_SCANCODE_UNKNOWN);
  pedal(SDL_SCANCODE_W, throttle, false);
  pedal(SDL_SCANCODE_S, brake, false);
  return laps;
}

// The test's result as the process's exit code: the program ends the
// process when its window closes while the game runs.
void ExitWithTheTestsResult(int) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(test != nullptr && test->result()->Passed() ? 0 : 1);
}

class PlayTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    std::string error;
    ASSERT_TRUE(vk8test::CopyOfMadeFolder(
        VK8_MAKE_GAME_FOLDER, dir_.path() / "game",
        [](const std::filesystem::path& out) { return RunTool({VK8_MAKE_GAME_FOLDER, out.string()}) == 0; }, error))
        << error;
  }

  // Runs the program in this process with `play` on a thread of its own;
  // once it is done the window closes, which ends the process with the
  // test's result (the checks are the player's).
  void RunPlayed(const std::function<void(Player&)>& play) {
    std::atomic<vk8::Vk8ZaredaApp*> app{nullptr};
    Player player(log_);
    std::thread hands([&] {
      try {
        player.WaitForLine("[startup] the main loop runs");
        player.SetWindow(app.load()->window()->sdl_window_id());
        play(player);
      } catch (const std::exception&) {
      }
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    rex::SetHardExitForTesting(&ExitWithTheTestsResult);
    std::vector<std::string> args = {"vk8_zareda",
                                     "--log_file=" + (dir_.path() / "run.log").string(),
                                     "--game_data_root=" + (dir_.path() / "game").string(),
                                     "--user_data_root=" + (dir_.path() / "user").string(),
                                     "--gpu_plugin=null",
                                     "--fullscreen=false"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    rex::ui::RunMain(int(argv.size()), argv.data(), [&](rex::ui::WindowedAppContext& context) {
      auto made = vk8::CreateVk8ZaredaApp(context);
      app = static_cast<vk8::Vk8ZaredaApp*>(made.get());
      return made;
    });
    hands.join();
    ADD_FAILURE() << "the program's end did not end the process";
  }

  std::string Log() const {
    std::string log;
    for (const auto& line : log_.Lines()) log += line + "\n";
    return log;
  }

  vk8test::TempDir dir_;
  vk8test::LogCapture log_;
};

// START on the menu gives player 1 the keyboard's pad, and the menu's
// profile step asks for that player's storage device, where there is no
// save yet: the player answers the save dialog's device result (START) and
// its new-save question (B: no); the options then apply. A on Race, which
// has the menu's focus, starts the race of three laps; the player holds the
// throttle and steers round the course (its car driven by its pad, no
// automatic driver); after its first lap it pauses the race with START and
// goes back to it with B; each lap is counted; after the finish the results
// lead back to the menu, where the player goes right to Save, presses it,
// answers the question yes (START) and the progress is saved.
TEST_F(PlayTest, APlayerPressesStartChoosesRaceDrivesItsLapsAndIsBackAtTheMenu) {
  RunPlayed([&](Player& p) {
    p.Focus();
    p.WaitForLine("[ui] front-end movies: 8 instantiated");
    p.WaitFrames(30);
    p.Tap(SDL_SCANCODE_RETURN);
    p.WaitForLine("[save] no progress save on device 1: the defaults stay");
    p.WaitFrames(30);
    p.Tap(SDL_SCANCODE_RETURN);
    p.WaitFrames(30);
    p.Tap(SDL_SCANCODE_BACKSPACE);
    p.WaitForLine("[settings] options applied");
    p.WaitFrames(30);
    p.Tap(SDL_SCANCODE_SPACE);
    const std::size_t start = p.WaitForLine("[race] the race starts: 3 laps, 1 player cars");
    const int32_t laps = DriveTheRace(p, start, true);
    // The result screen: RETURN (START) on Continue, then on each entry of
    // the message list that follows (the awards the race unlocked), until
    // the race flow has handed back to the front end.
    const std::size_t results = p.WaitForLine("[flow] result screen: result mode ", start);
    const auto menu_back = [&] {
      const std::vector<std::string> lines = p.Lines();
      for (std::size_t i = results; i < lines.size(); ++i) {
        if (lines[i].find("[flow] mode 1 -> 0") != std::string::npos) return true;
      }
      return false;
    };
    int presses = 0;
    for (; presses < 20 && !menu_back(); ++presses) {
      p.WaitFrames(60);
      if (!menu_back()) p.Tap(SDL_SCANCODE_RETURN);
    }
    const std::size_t back = p.WaitForLine("[ui] front-end movies: 8 instantiated", results);
    p.WaitFrames(60);
    p.Tap(SDL_SCANCODE_RIGHT);
    p.WaitFrames(10);
    p.Tap(SDL_SCANCODE_SPACE);
    p.WaitFrames(30);
    p.Tap(SDL_SCANCODE_RETURN);
    p.WaitForLine("[save] progress saved: ", back);

    EXPECT_EQ(laps, 3);
    EXPECT_GE(presses, 1) << "the result screen waited for the player's Continue";
    const std::string log = Log();
    EXPECT_NE(log.find("[race] player car 0 is driven by player 1's pad 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("automatic driver"), std::string::npos) << log;
    EXPECT_EQ(log.find(" A on \""), std::string::npos) << "nobody pressed but the player";
    for (int lap = 1; lap <= 3; ++lap) {
      EXPECT_NE(log.find("[race] car 0: lap " + std::to_string(lap) + " of 3 in "), std::string::npos) << lap;
    }
    EXPECT_NE(log.find("[race] car 0 finished 3 laps at "), std::string::npos);
    // One hold: the music stream paused once and resumed once.
    for (const char* line : {"[flow] the race is held for the race menu", "[race] the race music pauses at ",
                             "[race] the race music resumes at "}) {
      int count = 0;
      for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
      EXPECT_EQ(count, 1) << line;
    }
  });
}

}  // namespace
