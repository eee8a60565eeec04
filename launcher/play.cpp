// Play: the checks, saving, cleaning, starting the game program with an
// argument vector, waiting for it while the launcher's windows stay alive,
// the exit record and the problem report.
#include <SDL2/SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "launcher.h"

// Runs one press of Play from the first checks to the final message. PlaySequence stops at the
// first check that fails, saves the settings, cleans old cache files, hides the main window and
// hands an argument list to RunAndWait. That function starts the process, lets a detached thread
// wait for it, and pumps this thread's messages until the exit status arrives. The exit code then
// decides whether the launcher closes quietly or comes back with an explanation, and RunAndWait is
// used a second time for the report tool. Because messages are handled during both waits, the main
// window may be gone afterwards and is tested again.
extern char** environ;

namespace launcher {

// RunAndWait overwrites this on each successful start, so after a crash it holds the report tool's
// process id if that tool ran, not the game's.
std::atomic<int> last_started_process{0};

// A failed audio start counts as 0 devices, which makes PlaySequence ask first. SDL may also
// return -1 when it cannot list the devices; that is not 0, so the game then starts without the
// question.
std::function<int()> audio_output_devices = [] {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  return SDL_GetNumAudioDevices(0);
};

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLibraryMissing = 127;  // the loader's exit code for a missing library

void Box(std::string_view text, UINT icon) { MessageBox(app.main, text, "Velkaro", MB_OK | icon); }

// Deletes shader cache files over 4 MiB and the save thumbnails, which the
// game's content store keeps as content/<device>/00000001/info/<save>.thumb.
void Clean(const std::string& root) {
  // A failed remove does not end the loop: increment overwrites ec before the condition tests it.
  // A missing folder sets ec at once and the loop body is skipped.
  std::error_code ec;
  fs::path shaders = fs::path(root) / "cache" / "shaders" / "shareable";
  for (fs::directory_iterator it(shaders, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The suffix has 11 characters; the length test comes first because size() - 11 would wrap
    // around for shorter names.
    if (name.size() < 11 || name.compare(name.size() - 11, 11, ".d3d12.xpso") != 0) continue;
    struct stat st;
    // lstat does not follow links, so a symbolic link is not a regular file here and stays. A file
    // of exactly 4194304 bytes stays too.
    if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > 4194304ull)
      fs::remove(it->path(), ec);
  }
  // Lists real subfolders, leaving out names with a leading dot and links to folders, so the
  // cleaning does not follow a link out of the tree. A folder that cannot be opened gives an empty
  // list.
  auto folders = [](const fs::path& in) {
    std::vector<fs::path> out;
    std::error_code e;
    for (fs::directory_iterator it(in, e), end; !e && it != end; it.increment(e)) {
      std::string name = it->path().filename().string();
      if (name.empty() || name[0] == '.') continue;
      if (fs::is_directory(it->symlink_status(e))) out.push_back(it->path());
    }
    return out;
  };
  for (const fs::path& device : folders(fs::path(root) / "content")) {
    const fs::path info = device / "00000001" / "info";
    for (fs::directory_iterator it(info, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      std::error_code e;
      if (name.size() > 6 && name.compare(name.size() - 6, 6, ".thumb") == 0 && fs::is_regular_file(it->symlink_status(e)))
        fs::remove(it->path(), e);
    }
    ec.clear();
  }
}

}  // namespace

// False means either that the process did not start or that WM_QUIT arrived during the wait;
// exitCode is written only when the result is true.
bool RunAndWait(const std::vector<std::string>& commandLine, uint32_t* exitCode) {
  if (commandLine.empty()) return false;
  std::vector<char*> argv;
  // The pointers refer to the strings in commandLine, which must stay unchanged until posix_spawn
  // returns.
  for (const std::string& a : commandLine) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, app.launcher_folder.c_str());
  pid_t pid;
  int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return false;
  last_started_process = pid;
  // A thread waits for the process and wakes this thread's queue.
  struct Wait {
    std::atomic<bool> done{false};
    int status = 0;
  };
  // Shared with the thread because this function can return on WM_QUIT while the thread still
  // waits and later writes the status.
  auto wait = std::make_shared<Wait>();
  std::function<void()> wake = MakeThreadWaker();
  std::thread([pid, wait, wake] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The order matters: status is stored before done publishes it, and done is set before the
    // wake, or the loop could wake, see false and sleep again.
    wait->status = status;
    wait->done = true;
    wake();
  }).detach();
  while (!wait->done) {
    WaitMessage(-1);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // PM_REMOVE took the quit message out of the queue, so it is posted again for the outer
        // message loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;  // the waiting thread reaps the process alone
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // An exit with 3 gives 3; an end by signal 11 gives 128 + 11 = 139.
  int status = wait->status;
  *exitCode = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status))
               : WIFSIGNALED(status) ? 128u + static_cast<uint32_t>(WTERMSIG(status))
                                     : 1u;
  return true;
}

void PlaySequence() {
  if (app.game_program.empty()) {
    Box("vk8_zareda was not found next to this launcher.\n\nExtract the whole package again and start the launcher from that folder.",
        MB_ICONERROR);
    return;
  }
  if (audio_output_devices() == 0) {
    int answer = MessageBox(app.main,
                            "Windows reports no sound output device.\n\nThe game needs one and is likely to close right after starting without it. Plug in headphones or speakers (or enable an output device in the Windows sound settings), then press Play again.\n\nStart the game anyway?",
                            "Velkaro", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer != IDYES) return;
  }
  if (!SaveAll()) {
    Box("The settings file could not be written. Is the folder read-only, or still inside the zip? Extract the package to a normal folder first.",
        MB_ICONERROR);
    return;
  }
  std::error_code ec;
  // The folder name is joined without a separator, so launcher_folder must end in a slash.
  fs::create_directories(app.launcher_folder + "logs", ec);
  if (!GameFilesReady()) {
    Box("The game files were not found in:\n" + app.game_folder, MB_ICONERROR);
    return;
  }
  std::string root = UserDataRoot();
  // With an empty root, Clean would build relative paths and delete below the current directory.
  if (!root.empty()) Clean(root);
  bool detailed = CheckGet(kDetailedLog);
  std::vector<std::string> args{app.game_program, "--game_data_root", app.game_folder, "--gpu_plugin=xenos", "--log_file",
                                app.launcher_folder + (detailed ? "logs/run-debug.log" : "logs/run.log")};
  if (detailed)
    for (const char* a : {"--log_level", "debug", "--log_flush_interval", "1", "--log_max_file_size_mb", "50",
                          "--log_max_files", "3"})
      args.push_back(a);
  SetStatus("The game is running.");
  HWND main = app.main;
  ShowWindow(main, SW_HIDE);
  uint32_t code = 0;
  bool ran = RunAndWait(args, &code);
  // Tested before ran, because a quit during the wait also returns false and is not a failed
  // start.
  if (!IsWindow(main)) return;
  if (!ran) {
    ShowWindow(main, SW_SHOW);
    SetStatus("The game could not be started.");
    Box("The game could not be started.", MB_ICONERROR);
    return;
  }
  char line[64];
  std::snprintf(line, sizeof line, "exit code %lu (0x%08lX)\r\n", static_cast<unsigned long>(code),
                static_cast<unsigned long>(code));
  WriteFileAtomic(app.launcher_folder + "logs/last-exit.txt", line);
  bool report = false;
  if (detailed || code != 0) {
    std::string tool = app.launcher_folder + "tools/collect-report";
    std::string zip = app.launcher_folder + "bug-report.zip";
    if (FileExists(tool)) {
      // The old archive goes first, so that finding one afterwards proves that this run of the
      // tool made it.
      fs::remove(zip, ec);
      uint32_t tool_code = 0;
      bool started = RunAndWait({tool}, &tool_code);
      report = started && FileExists(zip);
      if (!IsWindow(main)) return;
    }
  }
  if (code == 0 && !report) {
    DestroyWindow(main);
    return;
  }
  ShowWindow(main, SW_SHOW);
  SetForegroundWindow(main);
  std::string text;
  // A code of 0 gets this far only with a report, which is why the other branch can speak of the
  // archive without testing for it.
  if (code != 0) {
    char first[96];
    std::snprintf(first, sizeof first, "The game closed unexpectedly (code 0x%08lX).", static_cast<unsigned long>(code));
    text = first;
    SetStatus(text);
    if (code == kLibraryMissing)
      text += "\n\nWindows could not find a file the game needs. Extract the whole package again and check that the Visual C++ runtime is installed.";
    if (report) {
      text += "\n\nA file named bug-report.zip was saved in the game folder. Please send it together with a short description of what you were doing.";
      if (!detailed)
        text += "\n\nIf it happens again, tick \"Record a detailed log\" on the Troubleshooting tab before pressing Play: the report then says much more.";
    } else if (!detailed) {
      text += "\n\nTo help find the cause: on the Troubleshooting tab, tick \"Record a detailed log\", press Play, and when it happens again send everything in the logs folder (the \"Open logs folder\" button on the same tab).";
    } else {
      text += "\n\nThe detailed log is in the logs folder (Troubleshooting tab, \"Open logs folder\"). Please send everything in it together with a short description of what you were doing.";
    }
    Box(text, MB_ICONWARNING);
  } else {
    SetStatus("bug-report.zip was saved in the game folder.");
    Box("The detailed log was packed into bug-report.zip in the game folder.\n\nIf you are reporting a problem, send that file together with a short description of what you were doing and what went wrong.",
        MB_ICONINFORMATION);
  }
  if (report) OpenFolderOf(app.launcher_folder + "bug-report.zip");
}

}  // namespace launcher
