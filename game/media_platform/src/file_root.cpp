/*
 * Holds the root directory that media file names are relative to and builds full console paths
 * from it. SetFileRoot normalises the root and records how long its device part is; BuildFilePath
 * then combines root and name, and the existence and size queries pass its result to the console's
 * file calls. The root is shared guest state with a user count: the first user and the last
 * release both clear it, so it has to be set after the first acquire.
 */
#include "game/media_platform/file_root.h"

#include <string>
#include <string_view>

#include "console/crt.h"
#include "console/files.h"
#include "console/handles.h"
#include "game/media_platform/media_core.h"
#include "game/support/stack_frame.h"
#include "media_internal.h"

namespace game {

using media::AddShared;
using media::FieldAddress;

namespace {

// Names longer than this are not paths of any device; they are refused all
// the same, whatever their length.
constexpr uint64_t kLongestPathNameRead = 4096;
// One byte of the buffer is kept for the terminator.
constexpr std::size_t kLongestPath = kMediaPathLength - 1;

// The index of the last colon at index 1 or later, or npos.
std::size_t FindColon(std::string_view text) {
  for (std::size_t i = text.size(); i > 1; --i) {
    if (text[i - 1] == ':') return i - 1;
  }
  return std::string_view::npos;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

std::string_view PathText(uint32_t address) { return rex::GuestStringView(address, kLongestPathNameRead); }

void ClearRoot() { console::memset(FieldAddress(FileRoot()->root), 0, kMediaPathLength); }

}  // namespace

void AcquireFileRoot() {
  if (AddShared(FileRoot()->userCount, 1) == 1) ClearRoot();
}

void ReleaseFileRoot() {
  if (AddShared(FileRoot()->userCount, -1) == 0) ClearRoot();
}

bool StartsWithDevicePrefix(uint32_t path) {
  const std::string_view text = rex::GuestStringView(path, sizeof(LongDevicePrefix));
  return StartsWithNoCase(text, ShortDevicePrefix) || StartsWithNoCase(text, LongDevicePrefix);
}

void SetFileRoot(uint32_t path) {
  // The lock call tells whether the lock was really entered; it is left at the end only in that
  // case.
  const bool locked = EnterFileServiceLock();
  // Clearing first means that a null or refused path leaves an empty root, not the previous one.
  ClearRoot();
  if (path != 0) {
    const std::string_view text = PathText(path);
    const std::size_t colon = FindColon(text);
    if (text.empty()) {
      MwLogMessage("file root: the root path is empty");
    } else if (colon == std::string_view::npos) {
      MwLogMessage("file root: the root path names no device");
    } else {
      std::string root;
      std::size_t colon_index = colon;
      if (StartsWithDevicePrefix(path)) {
        // The part before the last colon becomes "D", so a root with its colon at index 4 now has
        // it at index 1 and a device part of 2 characters.
        root = "D" + std::string(text.substr(colon));
        colon_index = 1;
      } else {
        root = text;
      }
      // The closing backslash lets BuildFilePath append a name directly. It is added before the
      // length test, so it counts towards the 259 characters.
      if (root.back() != '\\') root += '\\';
      if (root.size() > kLongestPath) {
        MwLogMessage("file root: the root path is longer than 259 characters");
      } else {
        rex::WriteGuestString(FieldAddress(FileRoot()->root), root);
        FileRoot()->devicePartLength = int32_t(colon_index + 1);
      }
    }
  }
  if (locked) LeaveFileServiceLock();
}

// With root "abc:\media\" and device part length 4, "x.bin" gives "abc:\media\x.bin" and "\x.bin"
// gives "abc:\x.bin"; a null or empty name gives the root itself. The destination must hold
// kMediaPathLength bytes. A path that is too long is refused, not cut, and leaves an empty string
// there.
int32_t BuildFilePath(uint32_t destination, uint32_t name) {
  const std::string_view root = rex::GuestStringView(FieldAddress(FileRoot()->root), kMediaPathLength);
  const std::string_view text = name != 0 ? PathText(name) : std::string_view();
  std::string path;
  if (text.empty()) {
    path = root;
  } else if (FindColon(text) != std::string_view::npos) {
    // A name with the long prefix names the root's device; a name on any
    // other device stays as it is.
    path = StartsWithNoCase(text, LongDevicePrefix) ? "D" + std::string(text.substr(4)) : std::string(text);
  } else if (text.front() == '\\') {
    // ClearRoot does not reset the device part length, so an old length can meet an empty root;
    // the limit to root.size() makes the device part empty then.
    const std::size_t device_part = std::min<std::size_t>(std::max(0, int32_t(FileRoot()->devicePartLength)), root.size());
    path = std::string(root.substr(0, device_part)) + std::string(text);
  } else {
    path = std::string(root) + std::string(text);
  }
  if (path.size() > kLongestPath) {
    MwLogMessage("file path: the full path of the name is longer than 259 characters; refused");
    Store<uint8_t>(destination, 0);
    return 0;
  }
  rex::WriteGuestString(destination, path);
  return 1;
}

int32_t SectorDeviceFileExists(uint32_t name) {
  if (name == 0) {
    MwLogMessage("file exists: no name");
    return 0;
  }
  GuestStackFrame frame;
  const uint32_t path = frame.Allocate(kMediaPathLength);
  if (BuildFilePath(path, name) == 0) return 0;
  const uint32_t attributes = console::GetFileAttributes(path);
  // A directory of that name counts as not existing.
  return attributes != console::kInvalidFileAttributes && (attributes & console::kFileAttributeDirectory) == 0 ? 1 : 0;
}

int32_t SectorDeviceGetFileSize(uint32_t name) {
  if (name == 0) {
    MwLogMessage("file size: no name");
    return 0;
  }
  GuestStackFrame frame;
  const uint32_t path = frame.Allocate(kMediaPathLength);
  const uint32_t found = frame.Allocate(sizeof(console::FindData));
  if (BuildFilePath(path, name) == 0) return 0;
  const uint32_t search = console::FindFirstFile(path, found);
  if (search == console::kInvalidHandleValue) return 0;
  // The search serves just to fill the find record, so its handle is closed before the size is
  // read.
  console::CloseHandle(search);
  const uint32_t low = GuestRef<console::FindData>(found)->info.sizeLow;
  // Sizes from 0x80000000 up would turn negative in the signed result and are given as 0x7FFFFFFF.
  // A result of 0 stands for a failure as well as for an empty file.
  return low >= 0x80000000u ? 0x7FFFFFFF : int32_t(low);
}

}  // namespace game
