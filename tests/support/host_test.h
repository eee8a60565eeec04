// Shared test support for host code: temporary folders and environment
// variables that are restored afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/filesystem.h"
#include "rex/message_box.h"
#include "xex_writer.h"

namespace rex::ui {
class Window;
}

namespace vk8test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (creating folders on the way) and returns its path.
  std::filesystem::path Write(std::string_view relative, std::string_view content) const;

 private:
  std::filesystem::path path_;
};

// Copies into `to` the folder that `make` writes for `tool`, made once for
// each build of the tool: beside the tool, in a folder named by the tool's
// size and time, under a lock, so that test processes running at once make
// it once (making a game folder encodes movies for seconds; what it writes
// depends only on the tool). False, with `error` set, when `make` fails or
// the copy cannot be made.
bool CopyOfMadeFolder(const std::filesystem::path& tool, const std::filesystem::path& to,
                      const std::function<bool(const std::filesystem::path& out)>& make, std::string& error);

// The parts one after the other. Out of line: GCC 12 warns falsely about
// array bounds where std::string(n, c) + "text" is inlined with constant sizes.
std::string Concat(std::initializer_list<std::string_view> parts);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Sets (or, with nullopt, unsets) an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Publishes the data roots (as the runtime does) for its lifetime; the
// earlier ones come back afterwards.
class ScopedDataRoots {
 public:
  explicit ScopedDataRoots(rex::filesystem::DataRoots roots);
  ~ScopedDataRoots();
  ScopedDataRoots(const ScopedDataRoots&) = delete;
  ScopedDataRoots& operator=(const ScopedDataRoots&) = delete;

 private:
  rex::filesystem::DataRoots previous_;
};

// Records the message boxes shown during its lifetime instead of showing
// them.
class MessageBoxRecorder {
 public:
  struct Box {
    rex::SimpleMessageBoxType type;
    std::string text;
  };
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  std::vector<Box> Boxes() const;
};

// Presses a key of a window (down, then up): the events go through the UI
// thread's context as SDL's would. UI thread.
void PressKey(const rex::ui::Window& window, int32_t scancode);
// Sends one key going down (an auto-repeat when `repeat`) through the
// window's context, without its release.
void KeyDown(const rex::ui::Window& window, int32_t scancode, bool repeat = false);

}  // namespace vk8test
