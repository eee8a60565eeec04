// The game files setup: whether the game files folder is ready, choosing
// the disc image, the copy thread and stopping it.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <system_error>
#include <thread>

#include "launcher.h"

namespace launcher {

// Checks whether the game folder is usable, lets the user pick a disc image and extracts it on a
// detached thread. app.setup_state carries the flow: 0 is ready, 1 needs a disc image, 2 is
// copying. The thread reports its result by posting WM_APP + 3 to the main window, while
// g_threads, guarded by its mutex, lets WaitForCopyThreads block until the running copies are
// done.
const char* expected_executable_digest = kGameExecutableSha256[0] ? kGameExecutableSha256 : nullptr;
bool fail_next_copy_thread = false;

namespace {

// The copy thread's parameter, owned by the thread.
struct CopyParameter {
  HWND owner;
  disc::Options options;
  disc::Progress* progress;
};

std::mutex g_threads_mutex;
std::condition_variable g_threads_done;
int g_threads = 0;

void CopyThread(CopyParameter* parameter) {
  auto* detail = new std::string;
  int code = disc::Extract(parameter->options, *parameter->progress, *detail);
  // A posted message hands the string to whoever handles it, who must delete it; if posting fails,
  // it is still owned here.
  if (!PostMessage(parameter->owner, WM_APP + 3, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(detail)))
    delete detail;
  delete parameter;
  // Counted down last, so a waiter that sees 0 knows the thread has finished with its parameter
  // and the progress record.
  std::lock_guard lock(g_threads_mutex);
  --g_threads;
  g_threads_done.notify_all();
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

bool GameFilesReady() {
  const std::string& f = app.game_folder;
  if (!IsFile(f + "/default.xex")) return false;
  // Checked before the ready marker: a folder holding both counts as unfinished.
  if (IsFile(f + "/" + disc::kCopyingMarker)) return false;
  if (IsFile(f + "/" + disc::kReadyMarker)) return true;
  std::error_code ec;
  // With neither marker, default.xex is enough only where the prepare script is absent.
  return !std::filesystem::exists(app.launcher_folder + "tools/prepare-game.ps1", ec);
}

void RefreshSetup() {
  app.setup_state = GameFilesReady() ? 0 : 1;
  LayoutBar();
  if (app.game_program.empty())
    SetStatus("The game (vk8_zareda) was not found next to the launcher.");
  else if (app.setup_state == 1)
    SetStatus("The game files are not here yet. Choose your Velkaro disc image (.iso) and they are copied out of it: once, about 6 GB, a few minutes.");
}

std::string PickDiscImage() {
  OpenFileRequest request;
  request.owner = app.main;
  request.title = "Choose your Velkaro disc image";
  request.filters = {{"Disc images (*.iso)", "*.iso"}, {"All files (*.*)", "*.*"}};
  std::string folder = app.launcher_folder + "PUT-ISO-HERE";
  std::vector<std::string> images;
  std::error_code ec;
  // A missing folder sets ec, which ends the loop with no images, so the dialog opens without a
  // suggestion.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (fnmatch("*.iso", name.c_str(), FNM_CASEFOLD) == 0 && it->is_regular_file(ec)) images.push_back(name);
  }
  if (!images.empty()) {
    // Directory order is unspecified; sorting makes the suggested name predictable: "b.iso" and
    // "a.iso" suggest "a.iso".
    std::sort(images.begin(), images.end());
    request.initial_folder = folder;
    request.file_name = images.front().substr(0, 2047);
  }
  return GetOpenFileName(request).value_or(std::string());
}

void ChooseDiscImage(bool copy_all) {
  if (app.setup_state == 2) return;
  std::string image = PickDiscImage();
  if (image.empty()) return;
  app.copy = new disc::Progress;
  auto* parameter = new CopyParameter{app.main,
                                      disc::Options{image, app.game_folder, expected_executable_digest,
                                                    static_cast<uint8_t>(copy_all ? 1 : 0)},
                                      app.copy};
  bool started = false;
  try {
    if (fail_next_copy_thread) {
      fail_next_copy_thread = false;
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    {
      // Counted before the thread starts, or WaitForCopyThreads could see 0 while a copy is
      // already running.
      std::lock_guard lock(g_threads_mutex);
      ++g_threads;
    }
    std::thread(CopyThread, parameter).detach();
    started = true;
  } catch (const std::system_error&) {
    std::lock_guard lock(g_threads_mutex);
    if (g_threads > 0 && !started) --g_threads;
  }
  // No thread took ownership, so both allocations are released here and setup_state keeps its old
  // value.
  if (!started) {
    delete parameter;
    delete app.copy;
    app.copy = nullptr;
    SetStatus("The copy could not be started.");
    return;
  }
  app.setup_state = 2;
  app.progress = 0;
  LayoutBar();
  SetStatus("Reading the disc image...");
  SetTimer(app.main, 1, 200);
  SetFocus(Ctl(kStop));
}

void StopCopy() {
  // Only raises the flag; setup_state stays 2 here.
  if (app.setup_state == 2 && app.copy) {
    app.copy->stop = true;
    SetStatus("Stopping...");
  }
}

void WaitForCopyThreads() {
  // Stop is requested first, as the wait has no timeout.
  if (app.copy) app.copy->stop = true;
  std::unique_lock lock(g_threads_mutex);
  g_threads_done.wait(lock, [] { return g_threads == 0; });
}

}  // namespace launcher
