/*
 * Gives tests disposable files, temporary changes to process-wide settings and synthetic key
 * events. The scoped objects for the environment and the data roots save the old value and put it
 * back, so nested ones must end in reverse order. Message boxes are gathered in one global list
 * behind a mutex, as the handler is a free function with no recorder to write to. Folders that are
 * costly to make are shared between test processes through a file lock and a completion mark.
 */
#include "host_test.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include <SDL.h>

#include "rex/ui/sdl_windowed_app_context.h"
#include "rex/ui/window.h"

namespace vk8test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vk8-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a zero byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing on a file-system error; what cannot be
  // removed stays behind.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view content) const {
  // The path must really be relative: joining an absolute one would discard path_ and write
  // outside the folder.
  auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), std::streamsize(content.size()));
  return file;
}

std::string ReadFile(const std::filesystem::path& path) {
  // Read in blocks: a character at a time (an istreambuf_iterator) took most
  // of the tests' time reading the generated game folder under the sanitizers.
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  std::vector<char> block(std::size_t(1) << 16);
  // The last, short block fails the read but still has bytes. For 70000 bytes the reads give
  // 65536, then 4464 with the stream failed, then 0, which ends the loop.
  while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
    bytes.append(block.data(), std::size_t(in.gcount()));
  }
  return bytes;
}

std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Copied before the change, because setenv may invalidate the pointer from getenv. An unset
  // variable leaves previous_ empty, which is distinct from one set to an empty string.
  if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedDataRoots::ScopedDataRoots(rex::filesystem::DataRoots roots)
    : previous_(rex::filesystem::CurrentDataRoots()) {
  rex::filesystem::SetDataRoots(std::move(roots));
}

ScopedDataRoots::~ScopedDataRoots() { rex::filesystem::SetDataRoots(previous_); }

bool CopyOfMadeFolder(const std::filesystem::path& tool, const std::filesystem::path& to,
                      const std::function<bool(const std::filesystem::path& out)>& make, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto size = fs::file_size(tool, ec);
  const auto stamp = fs::last_write_time(tool, ec).time_since_epoch().count();
  if (ec) {
    error = fmt::format("{}: {}", tool.string(), ec.message());
    return false;
  }
  const fs::path place = tool.parent_path();
  const std::string prefix = tool.filename().string() + "_made_";
  // A tool "mk" of size 1000 and stamp 77 gives "mk_made_1000_77", so a rebuilt tool gets another
  // folder. The lock, "mk_made.lock", does not start with "mk_made_" and survives the clearing
  // below.
  const fs::path made = place / fmt::format("{}{}_{}", prefix, size, stamp);
  const fs::path lock_path = place / (tool.filename().string() + "_made.lock");
  // O_CLOEXEC keeps the descriptor out of any program started meanwhile, which would otherwise
  // share the lock. flock then blocks until other holders are done.
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    error = "cannot lock " + lock_path.string();
    return false;
  }
  bool ok = true;
  // A complete folder has its mark; anything else is made again.
  if (!fs::exists(made / ".made", ec)) {
    // Folders of earlier builds of the tool go first.
    for (const auto& entry : fs::directory_iterator(place, ec)) {
      // The prefix also matches an unfinished folder of the present build, so `make` does not
      // start on top of leftovers.
      if (entry.path().filename().string().starts_with(prefix)) fs::remove_all(entry.path(), ec);
    }
    ok = make(made);
    // The mark is written last. A process killed while making leaves a folder without it, and the
    // next one starts over.
    if (ok) ok = std::ofstream(made / ".made").good();
    if (!ok) error = "making " + made.string() + " failed";
  }
  if (ok) {
    // Still under the lock, so no other process using it can clear the folder during the copy.
    fs::copy(made, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    fs::remove(to / ".made", ec);
    if (!fs::exists(to, ec)) {
      ok = false;
      error = "copying " + made.string() + " failed";
    }
  }
  flock(lock, LOCK_UN);
  close(lock);
  return ok;
}

namespace {
std::mutex g_boxes_mutex;
std::vector<MessageBoxRecorder::Box> g_boxes;

void RecordBox(rex::SimpleMessageBoxType type, std::string_view text) {
  std::lock_guard lock(g_boxes_mutex);
  g_boxes.push_back({type, std::string(text)});
}
}  // namespace

// The list is emptied before the handler goes in, so boxes of an earlier recorder do not show up.
// Because the list is shared, only one recorder should live at a time.
MessageBoxRecorder::MessageBoxRecorder() {
  {
    std::lock_guard lock(g_boxes_mutex);
    g_boxes.clear();
  }
  rex::SetMessageBoxHandlerForTesting(&RecordBox);
}

MessageBoxRecorder::~MessageBoxRecorder() { rex::SetMessageBoxHandlerForTesting(nullptr); }

std::vector<MessageBoxRecorder::Box> MessageBoxRecorder::Boxes() const {
  std::lock_guard lock(g_boxes_mutex);
  return g_boxes;
}

void PressKey(const rex::ui::Window& window, int32_t scancode) {
  for (bool down : {true, false}) {
    // Zeroed first, and only the scancode is filled in: the key symbol and modifiers stay zero, so
    // this suits receivers that go by scancode.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = window.sdl_window_id();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_Scancode(scancode);
    window.app_context().DispatchEvent(event);
  }
}

void KeyDown(const rex::ui::Window& window, int32_t scancode, bool repeat) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.windowID = window.sdl_window_id();
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = SDL_Scancode(scancode);
  window.app_context().DispatchEvent(event);
}

}  // namespace vk8test
