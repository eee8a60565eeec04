// The launcher and the built game program together: the launcher writes the
// settings for a 3440 x 1440 screen, then Play starts the game on a game
// folder copied out of the generated disc image; the game runs its main
// loop with the launcher's settings until SIGINT ends it, and the launcher
// records the exit and closes.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "content_package_writer.h"
#include "disc.h"
#include "guest_test.h"
#include "host_test.h"
#include "launcher.h"

namespace {

namespace fs = std::filesystem;
using namespace launcher;

TEST(LauncherAndGame, SaveAndExitThenPlayRunsTheGameWithTheLaunchersSettings) {
  vk8test::TempDir dir;
  // Both programs' user data folder, of the test's own.
  vk8test::ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "xdg").string());
  fs::path launch = dir.path() / "launch";
  fs::create_directories(launch);
  // The game program beside the launcher (a hard link: it finds its
  // settings file beside itself), the launcher copied there.
  fs::create_hard_link(VK8_PROGRAM, launch / "vk8_zareda");
  fs::copy_file(VK8_LAUNCHER_PROGRAM, launch / "vk8_launcher");
  // The generated game folder as a disc image, copied out as the launcher does.
  fs::path image = dir.path() / "game.iso";
  std::string make = fmt::format("'{}' '{}' --disc-image '{}' > /dev/null", VK8_MAKE_GAME_FOLDER,
                                 (dir.path() / "generated").string(), image.string());
  ASSERT_EQ(std::system(make.c_str()), 0);
  disc::Progress progress;
  std::string text;
  ASSERT_EQ(disc::Extract(disc::Options{image, launch / "game", nullptr, 0}, progress, text), 0) << text;

  std::string save = fmt::format("cd '{}' && SDL_VIDEODRIVER=dummy ./vk8_launcher --save-and-exit --screen 3440x1440 2>/dev/null",
                                 launch.string());
  int status = std::system(save.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string settings = vk8test::ReadFile(launch / "vk8_zareda.toml");
  EXPECT_NE(settings.find("vk8_aspect_ratio = 2.3889\n"), std::string::npos);
  EXPECT_NE(settings.find("draw_resolution_scale_x = 3\n"), std::string::npos);

  // Play, in this process: the launcher with a headless window.
  test::Reset();
  test::SetScreen(3440, 1440, RECT{0, 0, 3440, 1400});
  test::SetMessageBoxHook([](const test::MessageBoxCall& c) {
    ADD_FAILURE() << "a message box: " << c.text;
    return IDOK;
  });
  audio_output_devices = [] { return 1; };
  ASSERT_EQ(StartUp(launch.string(), "--screen 3440x1440"), -1);
  HWND main = app.main;
  ASSERT_EQ(app.setup_state, 0);
  // The banner: the opening movie's stills arrive from the art thread, the
  // cache is written, and the banner shows the still with its logo.
  EXPECT_TRUE(art_loading);
  WaitForArtThread();
  {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) HandleLoopMessage(m);
  }
  EXPECT_FALSE(art_loading);
  EXPECT_EQ(app.still1_width, 1280);
  EXPECT_EQ(app.still2_width, 872) << "the title band keys to a logo";
  EXPECT_TRUE(fs::exists(launch / "game" / ".vk8-launcher-art"));
  UpdateWindow(main);
  fs::create_directories("launcher_pages");
  EXPECT_TRUE(SaveWindowPng(main, "launcher_pages/banner_program.png"));
  {
    // A bar of the logo (its column 20 of 872, row 35 of 80) drawn 330 wide
    // above the strip: bright; the still's light rises to the right.
    const int32_t lw = Px(330), lh = 80 * lw / 872, lx = Px(24) - 22 * lw / 872;
    const int32_t ly = Px(app.banner) - Px(40) - lh - Px(6);
    const uint32_t bar = ReadPixel(main, lx + 20 * lw / 872 + 1, ly + 35 * lh / 80);
    EXPECT_GT(bar & 0xFF, 200u) << std::hex << bar;
    EXPECT_GT(ReadPixel(main, Px(700), Px(10)) & 0xFF, ReadPixel(main, Px(300), Px(10)) & 0xFF);
  }
  // A watcher ends the game with SIGINT once its main loop runs.
  std::atomic<bool> signalled{false};
  std::thread watcher([&] {
    vk8test::AwaitTrue([&] {
      return vk8test::ReadFile(launch / "logs" / "run.log").find("[startup] the main loop runs") != std::string::npos;
    }, vk8test::kProgramRunLimit);
    int pid = last_started_process.load();
    if (pid > 0) signalled = kill(pid, SIGINT) == 0;
  });
  HandleCommand(main, MAKEWPARAM(kPlay, BN_CLICKED));
  watcher.join();
  EXPECT_TRUE(signalled);
  EXPECT_EQ(vk8test::ReadFile(launch / "logs" / "last-exit.txt"), "exit code 0 (0x00000000)\r\n");
  EXPECT_FALSE(IsWindow(main));  // a clean exit closes the launcher
  MSG msg;
  bool quit = false;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_QUIT) quit = msg.wParam == 0;
  EXPECT_TRUE(quit);
  std::string log = vk8test::ReadFile(launch / "logs" / "run.log");
  EXPECT_NE(log.find("[startup] the main loop runs"), std::string::npos);
  // The flags the launcher writes that the runtime now knows.
  for (const char* flag : {"present_letterbox", "mnk_mode", "mnk_mouse", "keybind_a", "keybind_rstick_press",
                           "draw_resolution_scale_x", "swap_post_effect", "anisotropic_override",
                           "use_fuzzy_alpha_epsilon", "fullscreen"})
    EXPECT_EQ(log.find(fmt::format("unknown flag '{}'", flag)), std::string::npos) << flag << "\n" << log;
  // The game draws with the display settings the launcher wrote.
  EXPECT_NE(log.find("Display settings: render scale 3 x 2, edge smoothing none, anisotropic filtering "),
            std::string::npos)
      << log;
  ShutDown();

  // The next start: the Achievements page lists what the game exported,
  // and the banner comes from the cache without a thread.
  ASSERT_EQ(StartUp(launch.string(), "--screen 3440x1440"), -1);
  EXPECT_FALSE(art_loading);
  EXPECT_EQ(app.still2_width, 872);
  ShowPage(2);
  EXPECT_TRUE(ach.loaded);
  ASSERT_EQ(ach.items.size(), 36u);
  EXPECT_TRUE(ach.items.back().online_only);
  EXPECT_FALSE(ach.items.front().online_only);
  HWND list = Ctl(kAchievementList);
  UpdateWindow(list);
  EXPECT_TRUE(SaveWindowPng(list, "launcher_pages/achievements_program.png"));
  // The heading's text in its colour, and the first card below it.
  bool heading = false;
  for (int x = 0; x < Px(120) && !heading; ++x)
    for (int y = Px(4); y < Px(24) && !heading; ++y) heading = ReadPixel(list, x, y) == 0x1E2326;
  EXPECT_TRUE(heading);
  EXPECT_EQ(ReadPixel(list, Px(8), Px(50) + Px(30)), 0xF1F3EEu) << "a locked card";
  ShutDown();
  test::Reset();
}

// The DLC page with the game program's install mode: a package file added
// with "Add content files..." is installed, reported and listed.
TEST(LauncherAndGame, AddContentFilesInstallsThroughTheGamesInstallMode) {
  vk8test::TempDir dir;
  vk8test::ScopedEnv xdg{"XDG_DATA_HOME", (dir.path() / "data").string()};
  fs::path launch = dir.path() / "launch";
  fs::create_directories(launch);
  fs::create_hard_link(VK8_PROGRAM, launch / "vk8_zareda");
  std::string make = fmt::format("'{}' '{}' > /dev/null", VK8_MAKE_GAME_FOLDER, (launch / "game").string());
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::ofstream(launch / "game" / disc::kReadyMarker) << "ok\n";
  const fs::path package = dir.path() / "from the console" / vk8test::kSamplePackageName;
  fs::create_directories(package.parent_path());
  std::ofstream(package, std::ios::binary) << vk8test::WritePackage(vk8test::SamplePackageSpec()).bytes;

  test::Reset();
  test::SetScreen(1920, 1080, RECT{0, 0, 1920, 1040});
  std::vector<test::MessageBoxCall> boxes;
  test::SetMessageBoxHook([&](const test::MessageBoxCall& c) {
    boxes.push_back(c);
    return IDOK;
  });
  test::SetOpenFilesHook([&](const OpenFileRequest&) { return std::vector<std::string>{package.string()}; });
  audio_output_devices = [] { return 1; };
  ASSERT_EQ(StartUp(launch.string(), ""), -1);
  ASSERT_EQ(app.setup_state, 0);
  ShowPage(3);
  EXPECT_EQ(ListBox_GetText(Ctl(kContentList), 0), "No downloadable content has been added.");
  HandleCommand(app.main, MAKEWPARAM(kAddContentFiles, BN_CLICKED));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "1 content package added.\n\nAdded:\n    Velkaro Track Pack\n\nThe game looks for added content each time "
            "it starts.");
  EXPECT_EQ(GetWindowText(Ctl(kStatus)), "1 content package added.");
  EXPECT_EQ(SendMessage(Ctl(kContentList), LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(ListBox_GetText(Ctl(kContentList), 0), "Velkaro Track Pack");
  EXPECT_TRUE(IsWindowEnabled(Ctl(kContentList)));
  EXPECT_TRUE(fs::is_directory(fs::path(ContentFolder()) / vk8test::kSamplePackageName / "tracks"));
  const std::string log = vk8test::ReadFile(launch / "logs" / "dlc-install.log");
  EXPECT_NE(log.find("[dlc] finished: 1 installed, 0 refused, 0 failed"), std::string::npos) << log;
  ShutDown();
  test::Reset();
}

}  // namespace
