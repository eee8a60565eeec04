// What the launcher's suites share: the headless screen with the fake
// clock and recorded message boxes, and a fake game program beside the
// launcher with the arguments it was given.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "host_test.h"
#include "launcher.h"

namespace vk8test {

// A 1920 x 1080 screen, the fake clock, and message boxes recorded into
// `boxes` and answered with `answer` (read at each box).
inline void HeadlessLauncher(win::FakeClock& clock, std::vector<win::test::MessageBoxCall>& boxes, const int& answer) {
  win::test::Reset();
  win::test::SetScreen(1920, 1080, win::RECT{0, 0, 1920, 1040});
  win::SetClock(&clock);
  win::test::SetMessageBoxHook([&boxes, &answer](const win::test::MessageBoxCall& c) {
    boxes.push_back(c);
    return answer;
  });
}

// Starts the launcher in `folder` and handles what its start posted.
inline void StartLauncher(const std::string& folder) {
  ASSERT_EQ(launcher::StartUp(folder, ""), -1);
  win::MSG msg;
  while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) launcher::HandleLoopMessage(msg);
}
// Ends it, with the folder opener back to the program's own.
inline void EndLauncher() {
  launcher::ShutDown();
  win::test::Reset();
  launcher::folder_opener = "xdg-open";
}

// The launcher folder `folder` (ends in "/") with the fake game program
// `script` and a game folder whose files are ready.
inline void FakeGameBesideLauncher(const TempDir& dir, const std::string& folder, const std::string& script) {
  const std::string relative = std::filesystem::path(folder).lexically_relative(dir.path()).string();
  dir.Write(relative + "/vk8_zareda", script);
  std::filesystem::permissions(folder + "vk8_zareda", std::filesystem::perms::owner_all);
  dir.Write(relative + "/game/default.xex", "X");
  dir.Write(relative + "/game/.vk8-ready", "ok\n");
}

// The first lines of a fake game program: it records its arguments, one a
// line, in args.txt beside it ($here).
inline const std::string kFakeGameStart =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n";

// The lines of a file the fake game program wrote (its arguments).
inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> out;
  const std::string text = ReadFile(path);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

// A launcher folder with a fake game program, a user data folder of its
// own (XDG_DATA_HOME) and the headless screen, for a suite to hold.
struct LauncherFolder {
  explicit LauncherFolder(const std::string& script) {
    HeadlessLauncher(clock, boxes, answer);
    folder = (dir.path() / "launch").string() + "/";
    FakeGameBesideLauncher(dir, folder, script);
    launcher::folder_opener = "vk8-no-such-opener";
  }
  TempDir dir;
  TempDir user;
  ScopedEnv xdg{"XDG_DATA_HOME", user.path().string()};
  std::string folder;
  win::FakeClock clock;
  std::vector<win::test::MessageBoxCall> boxes;
  int answer = win::IDOK;
};

}  // namespace vk8test
