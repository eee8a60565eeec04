// Runtime construction, the entry image, the module launch, its waiter and
// the closing path, through the program entry.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "guest_test.h"
#include "host_test.h"
#include "rex/graphics/graphics_system.h"
#include "rex/logging.h"
#include "rex/status.h"
#include "rex/system/kernel_state.h"
#include "rex/ui/windowed_app_context.h"
#include "test_app.h"

namespace {

using apptest::RunApp;
using apptest::Script;

// The test images start here and the fake guest routine is added at the same address. The two have
// to agree, or the guest main thread would not reach the routine.
constexpr uint32_t kEntryPoint = 0x820C0100;

// A graphics system that presents nothing and records the shader storage
// requests.
class FakeGraphics final : public rex::graphics::GraphicsSystem {
 public:
  using StorageCall = std::tuple<std::filesystem::path, uint32_t, bool>;
  // The status passed in decides whether the presentation step succeeds. The runtime configuration
  // takes ownership of this object, while the call list stays with the test and has to outlive it.
  FakeGraphics(uint32_t setup_status, std::vector<StorageCall>& calls) : setup_status_(setup_status), calls_(calls) {}
  uint32_t SetupPresentation(rex::ui::WindowedAppContext&) override { return setup_status_; }
  rex::ui::Presenter* presenter() override { return nullptr; }
  rex::ui::UIProvider* ui_provider() override { return nullptr; }
  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id, bool blocking) override {
    calls_.emplace_back(cache_root, title_id, blocking);
  }
  void ExecuteCommands(uint32_t, uint32_t) override {}
  void Swap() override {}

 private:
  uint32_t setup_status_;
  // A reference, so the test can still read the calls after the runtime has been destroyed.
  std::vector<StorageCall>& calls_;
};

// A game data folder with its own run log and log capture.
class ShellTest : public vk8test::GuestMemoryTest {
 public:
  // Creates the game folder empty; tests that need an entry image write it themselves.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game_ = dir_.path() / "game";
    std::filesystem::create_directories(game_);
  }
  // The name is relative to the game folder and may contain a subfolder, as in "sub/main.xex". The
  // default arguments produce an image that loads under the default entry path.
  void WriteImage(const vk8test::XexFixture& fixture = {}, const std::string& name = "default.xex") {
    dir_.Write("game/" + name, vk8test::MakeXexImage(fixture));
  }
  std::string GameRoot() const { return "--game_data_root=" + game_.string(); }

  vk8test::TempDir dir_;
  std::filesystem::path game_;
  // Lives as long as the test, so tests with several runs clear it before each one.
  vk8test::LogCapture log_;
};

// Every row has to end with exit code 1 and log its message as an error. Only some also show an
// error box: those about the game folder, the entry image or the GPU plugin do, while failures of
// the runtime, heap, presentation or launch are only logged.
TEST_F(ShellTest, EveryStartUpFailureLogsShowsAndEndsAsStated) {
  struct FailureCase {
    std::string what;
    // Gets the fixture, the script and the argument list, and changes just what makes its row
    // fail. It runs after the game folder has been emptied.
    std::function<void(ShellTest&, Script&, std::vector<std::string>&)> prepare;
    std::string message;
    bool box;
    std::string box_text = "";  // when it differs from the message: the explanation below it
  };
  // Never created. The file and the links are placed beside the game folder, so emptying that
  // folder between rows does not remove them.
  const auto absent = dir_.path() / "absent";
  const auto file = dir_.Write("file.bin", "x");
  std::filesystem::create_symlink(file, dir_.path() / "file-link");
  // The link itself exists but its target does not. The check has to follow links, so the expected
  // message is "does not exist" and not "is not a folder".
  std::filesystem::create_symlink(absent, dir_.path() / "dangling");
  // Messages about a missing image name the host path, while those about an image that fails to
  // load name the guest path.
  const auto default_xex = (game_ / "default.xex").string();
  const std::string load_failed = "Failed to load XEX (game:\\default.xex): C000007B";
  const FailureCase cases[] = {
      {"no game data root", [](auto&, auto&, auto&) {}, "--game_data_root was not provided.", true},
      {"game data root missing", [&](auto&, auto&, auto& args) { args = {"--game_data_root=" + absent.string()}; },
       "--game_data_root does not exist: " + absent.string(), true},
      {"game data root is a file", [&](auto&, auto&, auto& args) { args = {"--game_data_root=" + file.string()}; },
       "--game_data_root is not a folder: " + file.string(), true},
      {"game data root links to a file",
       [&](auto&, auto&, auto& args) { args = {"--game_data_root=" + (dir_.path() / "file-link").string()}; },
       "--game_data_root is not a folder: " + (dir_.path() / "file-link").string(), true},
      {"game data root is a dangling link",
       [&](auto&, auto&, auto& args) { args = {"--game_data_root=" + (dir_.path() / "dangling").string()}; },
       "--game_data_root does not exist: " + (dir_.path() / "dangling").string(), true},
      {"runtime set-up fails",
       [](ShellTest& t, Script& s, auto& args) {
         // The image is in place, so the failure comes from the empty image info and not from a
         // missing file.
         t.WriteImage();
         s.image_info = rex::PPCImageInfo{};
         args = {t.GameRoot()};
       },
       "Runtime setup failed: C000000D", false},
      {"entry image missing", [](ShellTest& t, auto&, auto& args) { args = {t.GameRoot()}; },
       "Entrypoint XEX not found: " + default_xex, true},
      {"entry image is a folder",
       [](ShellTest& t, auto&, auto& args) {
         // Something with the right name exists, but a folder must count as no image at all.
         std::filesystem::create_directories(t.game_ / "default.xex");
         args = {t.GameRoot()};
       },
       "Entrypoint XEX not found: " + default_xex, true},
      {"entry image too short",
       [](ShellTest& t, auto&, auto& args) {
         // Only the four letters a valid image starts with, and nothing after them.
         t.dir_.Write("game/default.xex", "XEX2");
         args = {t.GameRoot()};
       },
       load_failed, true},
      {"entry image without a valid header",
       [](ShellTest& t, auto&, auto& args) {
         // Long enough to hold a header, but it does not start with "XEX2". It has to end in the
         // same message as the short file.
         t.dir_.Write("game/default.xex", std::string(4096, 'M'));
         args = {t.GameRoot()};
       },
       load_failed, true},
      {"entry image encrypted without its key",
       [](ShellTest& t, auto&, auto& args) {
         // The image is encrypted while no argument supplies the key. The log gets one line; the
         // box repeats it and adds the explanation after a blank line, so this row compares the
         // whole box text.
         vk8test::XexFixture encrypted;
         encrypted.key = vk8test::kTestImageKey;
         t.WriteImage(encrypted);
         args = {t.GameRoot()};
       },
       "Failed to load XEX (game:\\default.xex): C0000022", true,
       "Failed to load XEX (game:\\default.xex): C0000022\n\ngame:\\default.xex: the image is encrypted and the "
       "setting xex_image_key is empty: set it to the image's key (32 hexadecimal digits), or use a decrypted copy "
       "of the image"},
      {"heap creation fails",
       [](ShellTest& t, Script& s, auto& args) {
         t.WriteImage();
         // Asks for the heap, and the size of 0 MB makes creating it fail. Without this flag the
         // size would not matter.
         s.image_info.create_rexcrt_heap = 1;
         args = {t.GameRoot(), "--rexcrt_heap_size_mb=0"};
       },
       "Failed to initialize rexcrt heap", false},
      {"no guest main thread",
       [](ShellTest& t, auto&, auto& args) {
         // The image loads, so the run gets past the runtime step and fails only at the launch.
         t.WriteImage();
         args = {t.GameRoot()};
       },
       "Failed to launch module", false},
      {"unknown GPU plugin",
       [](ShellTest& t, auto&, auto& args) { args = {t.GameRoot(), "--gpu_plugin=nope"}; },
       "Failed to load GPU plugin 'nope'. See log for details.", true},
      {"presentation set-up fails",
       [](ShellTest& t, Script& s, auto& args) {
         // Static because the graphics system keeps a reference to it and is created later, during
         // RunApp. A local vector would be gone by the time this preparation has returned.
         static std::vector<FakeGraphics::StorageCall> unused;
         s.configure_runtime = [](rex::RuntimeConfig& config) {
           config.graphics_system = std::make_unique<FakeGraphics>(rex::kStatusUnsuccessful, unused);
         };
         args = {t.GameRoot()};
       },
       "Graphics presentation setup failed: C0000001", false},
  };
  for (const auto& c : cases) {
    // Removes what the previous row wrote. The "entry image missing" row, for example, follows one
    // that writes default.xex and would otherwise find it.
    std::filesystem::remove_all(game_);
    std::filesystem::create_directories(game_);
    Script script;
    std::vector<std::string> args;
    c.prepare(*this, script, args);
    apptest::Record record;
    // Created anew for each row, so the boxes counted below belong to this run only.
    vk8test::MessageBoxRecorder boxes;
    log_.Clear();
    EXPECT_EQ(RunApp(script, record, dir_, args), 1) << c.what;
    EXPECT_TRUE(log_.Contains("core|error|" + c.message)) << c.what;
    auto shown = boxes.Boxes();
    if (c.box) {
      // Stops before the first box is read if there is none; a second box for the same failure is
      // wrong too.
      ASSERT_EQ(shown.size(), 1u) << c.what;
      EXPECT_EQ(shown[0].type, rex::SimpleMessageBoxType::kError) << c.what;
      if (c.box_text.empty()) {
        // Compares the first line only. When the text has no line break, find returns npos and
        // substr yields the whole text.
        EXPECT_EQ(shown[0].text.substr(0, shown[0].text.find('\n')), c.message) << c.what;
      } else {
        EXPECT_EQ(shown[0].text, c.box_text) << c.what;
      }
    } else {
      EXPECT_TRUE(shown.empty()) << c.what;
    }
    // This line belongs to a title that ran to its end, which none of these runs may reach.
    EXPECT_FALSE(log_.Contains("Execution complete")) << c.what;
  }
}

// Both "game:" and "d:" stand for the game data root, and backslashes become folder separators:
// "d:\sub\none.xex" is looked up as sub/none.xex below it. The last row climbs out of the root and
// back in. Its file exists on the host, yet the load has to fail and not be reported as missing.
TEST_F(ShellTest, TheEntryImagePathIsLookedUpUnderTheGameDataRoot) {
  WriteImage({}, "sub/main.xex");
  WriteImage({}, "alt.xex");
  struct PathCase {
    std::string path;
    std::string outcome;  // the line logged
  };
  const PathCase cases[] = {
      {"game:\\sub\\main.xex", "core|info|Loaded game:\\sub\\main.xex"},
      {"d:\\alt.xex", "core|info|Loaded d:\\alt.xex"},
      {"game:\\missing.xex", "core|error|Entrypoint XEX not found: " + (game_ / "missing.xex").string()},
      {"d:\\sub\\none.xex", "core|error|Entrypoint XEX not found: " + (game_ / "sub/none.xex").string()},
      {"game:\\..\\game\\alt.xex", "core|error|Failed to load XEX (game:\\..\\game\\alt.xex): C000003A"},
  };
  for (const auto& c : cases) {
    Script script;
    script.entry_image_path = c.path;
    // Quits in place of the launch, so the rows that load an image do not start a guest thread.
    script.launch = [](rex::ReXApp& app) { apptest::QuitWith(app, 0); };
    apptest::Record record;
    log_.Clear();
    // The exit code is not compared because the rows mix successes and failures; the logged line
    // tells them apart.
    RunApp(script, record, dir_, {GameRoot()});
    EXPECT_TRUE(log_.Contains(c.outcome)) << c.path;
  }
}

// No script quits the loop here, so exit code 0 shows that the end of the guest thread did. Shader
// storage is prepared only when the image has a title ID and the cache root is not empty: the
// first row has both, the second has ID 0 and the third has no cache root.
TEST_F(ShellTest, TheGuestMainThreadRunsAndItsEndQuitsTheLoop) {
  struct TitleCase {
    uint32_t title_id;
    bool empty_cache_root;
    bool shader_storage;
  };
  const TitleCase cases[] = {{0x4D5307E6, false, true}, {0, false, false}, {0x4D5307E6, true, false}};
  for (const auto& c : cases) {
    WriteImage(vk8test::XexAt(kEntryPoint, c.title_id));
    // Atomic because the guest thread increments it while the test reads it from its own thread.
    std::atomic<int> entry_runs{0};
    fakes_.Add(kEntryPoint, [&](rex::PPCContext&, uint8_t*) { ++entry_runs; });
    std::vector<FakeGraphics::StorageCall> storage;
    Script script;
    script.configure_runtime = [&](rex::RuntimeConfig& config) {
      config.graphics_system = std::make_unique<FakeGraphics>(rex::kStatusSuccess, storage);
    };
    if (c.empty_cache_root) {
      // Clears the root in the hook because the run always passes --cache_root, which would
      // otherwise fill it.
      script.configure_paths = [](rex::PathConfig& paths) { paths.cache_root.clear(); };
    }
    apptest::Record record;
    log_.Clear();
    EXPECT_EQ(RunApp(script, record, dir_, {GameRoot(), "--cache_root=" + (dir_.path() / "cache").string()}), 0);
    EXPECT_EQ(entry_runs, 1);
    // Longer than a run with a scripted launch: a real image adds the image and runtime hooks, and
    // a real guest thread adds its creation and exit. The exit has to be reported before
    // OnDestroy.
    const std::vector<std::string> calls = {
        "SetupEnvironment",  "ConfigurePaths", "OnLoggingReady", "SetupPresentation",    "ResolvePathConfig",
        "ConstructRuntime",  "OnImageLoaded",  "OnRuntimeConstructed", "LaunchModule",   "OnBeforeLaunch",
        "OnGuestThreadCreated", "OnGuestThreadExited", "OnDestroy", "RemoveGameDialogs", "destroyed"};
    EXPECT_EQ(record.calls, calls);
    EXPECT_TRUE(log_.Contains("core|info|Execution complete"));
    const std::string storage_line = "core|info|Initializing shader storage for title 4D5307E6...";
    EXPECT_EQ(log_.Contains("Initializing shader storage"), c.shader_storage) << c.title_id;
    if (c.shader_storage) {
      EXPECT_TRUE(log_.Contains(storage_line));
      // Exactly one request; the check also protects the access to the first element.
      ASSERT_EQ(storage.size(), 1u);
      // The last value asks for the blocking form of the call.
      EXPECT_EQ(storage[0], FakeGraphics::StorageCall(dir_.path() / "cache", 0x4D5307E6, true));
    } else {
      EXPECT_TRUE(storage.empty()) << c.title_id;
    }
    // The routine refers to a counter that ends with this row, so it is removed before the next
    // row adds its own at the same address.
    fakes_.Clear();
  }
}

// A failing title gives exit code 1 whatever its own code was: 255 becomes 1, and the original
// number appears only in the log and the box. The box then lists, after a blank line, the errors
// logged while the title ran. Errors alone do not make a failure, so the second row logs one,
// returns 0 and shows no box.
TEST_F(ShellTest, ATitleThatEndsWithAFailureCodeEndsTheProgramWithExitCode1) {
  struct EndCase {
    uint32_t title_exit_code;
    std::vector<std::string> title_errors;  // logged by the title before it ends
    int exit_code;
    std::string box;  // the error box shown; empty: none
  };
  const EndCase cases[] = {
      {0, {}, 0, ""},
      {0, {"a failure the title lived through"}, 0, ""},
      {1, {}, 1, "The title ended with exit code 1"},
      {255, {"[startup] package \"a\" is missing", "second"}, 1,
       "The title ended with exit code 255\n\n[startup] package \"a\" is missing\nsecond"},
  };
  for (const auto& c : cases) {
    WriteImage(vk8test::XexAt(kEntryPoint, 0));
    fakes_.Add(kEntryPoint, [&](rex::PPCContext& ctx, uint8_t*) {
      // Logged at info level, so it must not turn up among the reasons in the box.
      rex::GetLogger("core")->info("not a reason");
      for (const auto& line : c.title_errors) rex::GetLogger("core")->error("{}", line);
      // The entry routine's return value is passed in r3 and becomes the title's exit code.
      ctx.r3.u64 = c.title_exit_code;
    });
    Script script;
    apptest::Record record;
    vk8test::MessageBoxRecorder boxes;
    // Logged before the run starts. The box texts do not contain it, so only errors from the
    // title's own run may be collected.
    rex::GetLogger("core")->error("an error before the title started");
    log_.Clear();
    EXPECT_EQ(RunApp(script, record, dir_, {GameRoot()}), c.exit_code) << c.title_exit_code;
    EXPECT_TRUE(log_.Contains("core|info|Execution complete"));
    EXPECT_EQ(log_.Contains(fmt::format("core|error|The title ended with exit code {}", c.title_exit_code)),
              c.title_exit_code != 0);
    const auto shown = boxes.Boxes();
    if (c.box.empty()) {
      EXPECT_TRUE(shown.empty()) << c.title_exit_code;
    } else {
      ASSERT_EQ(shown.size(), 1u) << c.title_exit_code;
      EXPECT_EQ(shown[0].type, rex::SimpleMessageBoxType::kError);
      EXPECT_EQ(shown[0].text, c.box);
    }
    fakes_.Clear();
  }
}

// With 0 MB the run succeeds when the flag is 0, because no heap is attempted, and ends with 1
// when it is 1. With 64 MB both runs succeed, which shows that the size caused the failure and not
// the flag.
TEST_F(ShellTest, TheHeapIsMadeOnlyWhenTheImageInfoAsksForIt) {
  WriteImage();
  for (uint8_t flag : {0, 1}) {
    Script script;
    script.image_info.create_rexcrt_heap = flag;
    script.launch = [](rex::ReXApp& app) { apptest::QuitWith(app, 0); };
    apptest::Record record;
    log_.Clear();
    // 0 MB is refused, so only an attempt fails.
    EXPECT_EQ(RunApp(script, record, dir_, {GameRoot(), "--rexcrt_heap_size_mb=0"}), flag ? 1 : 0);
    EXPECT_EQ(log_.Contains("Failed to initialize rexcrt heap"), flag == 1);
    // A fresh record, so the second run does not add its calls to those of the first.
    apptest::Record sized;
    EXPECT_EQ(RunApp(script, sized, dir_, {GameRoot(), "--rexcrt_heap_size_mb=64"}), 0) << int(flag);
  }
}

// Both flags are given but empty. That has to count as not given, so the user root comes from
// XDG_DATA_HOME and the cache root lies below it.
TEST_F(ShellTest, TheRootsTheShellWorksOutReachTheConsoleLayer) {
  WriteImage();
  vk8test::ScopedEnv xdg("XDG_DATA_HOME", (dir_.path() / "xdg").string());
  Script script;
  script.launch = [](rex::ReXApp& app) { apptest::QuitWith(app, 0); };
  apptest::Record record;
  EXPECT_EQ(RunApp(script, record, dir_, {GameRoot(), "--user_data_root=", "--cache_root="}), 0);
  ASSERT_TRUE(record.data_roots);
  const auto user = dir_.path() / "xdg" / apptest::kAppName;
  EXPECT_EQ(*record.data_roots, (rex::filesystem::DataRoots{game_, user, {}, user / "cache"}))
      << "the defaults, not the empty flags";
}

// The stand-in for the hard exit: records the code, lets the guest return as
// the title's end would, and ends the loop with its own code.
struct ClosingState {
  // Stays at -1 if the hard exit is never called, which differs from the 0 and 1 the tests expect.
  int exit_code = -1;
  rex::ReXApp* app = nullptr;
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
};
ClosingState* g_closing = nullptr;

// Unlike a real exit this one returns, so it has to end the waiting guest and the loop itself. It
// needs g_closing and its app to be set before it is called.
void StandInExit(int code) {
  g_closing->exit_code = code;
  {
    // Setting the flag under the mutex keeps the guest from missing the wake-up between its check
    // and its wait.
    std::lock_guard lock(g_closing->mutex);
    g_closing->released = true;
  }
  g_closing->released_cv.notify_all();
  // The value 42 is used nowhere else as an exit code here, so a test that gets it knows the loop
  // ended through this call.
  g_closing->app->app_context().QuitFromUIThread(42);
}

// A guest main thread that runs until the hard exit's stand-in lets it
// return, and notes whether the title was terminated by then; the stand-in
// is in place while this lives.
class GuestHeldUntilExit {
 public:
  // The routine captures this object, so it must live until the guest thread has ended. The tests
  // create it before RunApp, which returns before it is destroyed.
  explicit GuestHeldUntilExit(vk8test::FakeRoutines& fakes) {
    g_closing = &state;
    fakes.Add(kEntryPoint, [this](rex::PPCContext&, uint8_t*) {
      std::unique_lock lock(state.mutex);
      // The condition covers spurious wake-ups and also a release that happened before the guest
      // started to wait.
      state.released_cv.wait(lock, [this] { return state.released; });
      // Read only after the release, so it shows whether the title was already marked as
      // terminated when the exit was called.
      terminated_seen = kernel_->title_terminated();
    });
    rex::SetHardExitForTesting(&StandInExit);
  }
  ~GuestHeldUntilExit() {
    rex::SetHardExitForTesting(nullptr);
    g_closing = nullptr;
  }
  // After the launch task.
  void Launched(rex::ReXApp& app) {
    state.app = &app;
    kernel_ = app.runtime()->kernel_state();
  }

  ClosingState state;
  // Written on the guest thread and read by the test.
  std::atomic<bool> terminated_seen{false};

 private:
  rex::system::KernelState* kernel_ = nullptr;
};

TEST_F(ShellTest, ClosingWhileTheGuestRunsEndsTheProcessWithoutASecondQuit) {
  WriteImage();
  GuestHeldUntilExit held(fakes_);
  Script script;
  script.after_launch = [&](rex::ReXApp& app) {
    held.Launched(app);
    // After the launch task: the guest runs when the window closes.
    apptest::Steps(app, {[&app] { app.window()->RequestClose(); }});
  };
  std::atomic<bool> closing_when_exited{false};
  // Notes whether the application already counted as closing when the guest thread's exit was
  // reported; that state explains why the second quit is left out.
  script.thread_exited = [&](rex::ReXApp& app) { closing_when_exited = app.closing(); };
  apptest::Record record;
  EXPECT_EQ(RunApp(script, record, dir_, {GameRoot()}), 42);
  EXPECT_EQ(held.state.exit_code, 0);
  EXPECT_TRUE(held.terminated_seen);
  EXPECT_TRUE(closing_when_exited);
  auto lines = log_.Lines();
  std::vector<std::string> closing_lines;
  // Keeps only the four lines about closing, in the order they were logged, so unrelated lines
  // between them do not matter.
  for (const auto& line : lines) {
    if (line.starts_with("core|info|Window closing") || line.starts_with("core|info|Title terminated") ||
        line == "core|info|Execution complete" || line.starts_with("core|debug|The window is closing")) {
      closing_lines.push_back(line);
    }
  }
  // The title is terminated before the guest is released, so "Execution complete" can only follow
  // it. The last line is the evidence that the second quit was skipped.
  EXPECT_EQ(closing_lines, (std::vector<std::string>{
                               "core|info|Window closing, shutting down...",
                               "core|info|Title terminated; hard-exiting process.",
                               "core|info|Execution complete",
                               "core|debug|The window is closing, so the UI thread is not asked to quit",
                           }));
}

// An error escapes the UI thread while the guest runs: the title is ended
// and the process exits with 1, instead of waiting for the guest for ever.
TEST_F(ShellTest, AnErrorOnTheUIThreadWhileTheGuestRunsEndsTheTitleWithExitCode1) {
  WriteImage();
  GuestHeldUntilExit held(fakes_);
  Script script;
  script.after_launch = [&](rex::ReXApp& app) {
    held.Launched(app);
    // Thrown from a step on the UI thread after the launch, at a time when the guest is still
    // waiting to be released.
    apptest::Steps(app, {[] { throw std::runtime_error("a fault in an overlay"); }});
  };
  apptest::Record record;
  EXPECT_EQ(RunApp(script, record, dir_, {GameRoot()}), 1);
  EXPECT_EQ(held.state.exit_code, 1);
  EXPECT_TRUE(held.terminated_seen);
  // Checks that these lines are present, but not their order.
  for (const char* line : {"core|error|rex_app_test stopped on an error: a fault in an overlay",
                           "core|error|The UI stopped while the game runs; terminating the title",
                           "core|info|Title terminated; hard-exiting process."}) {
    EXPECT_TRUE(log_.Contains(line)) << line;
  }
}

}  // namespace
