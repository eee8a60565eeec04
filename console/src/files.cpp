/*
 * Carries out the console's file calls with host POSIX calls. Resolve turns a guest path into a
 * host path inside a device's folder; CreateFile opens it as a FileObject, which is entered in the
 * shared state so that later opens, deletes and moves can check for sharing conflicts. Reads and
 * writes go through Transfer, which reports directly or through a guest overlapped record that
 * GetOverlappedResult reads. The state's mutex covers mounts, open files, pending records and test
 * switches; it is not recursive, so code holding it must not call a helper that locks it.
 */
#include "console/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "console/handles.h"
#include "console/status.h"
#include "console/threads.h"
#include "files_internal.h"
#include "rex/filesystem.h"
#include "rex/memory.h"
#include "rex/system/object_table.h"
#include "rex/system/xobject.h"

namespace console {

namespace {

namespace fs = std::filesystem;
using rex::GuestRef;
using rex::system::object_ref;
using rex::system::ObjectTable;
using rex::system::XEvent;
using rex::system::XObject;

// 1 January 1970 in file-time units.
constexpr int64_t kUnixEpochSeconds = 11644473600;
// A file-time unit is 100 nanoseconds. The two epoch constants agree: 134774 days of 86400 seconds
// are 11644473600 seconds.
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;
// Days from 1 January 1601 to 1 January 1970.
constexpr int64_t kUnixEpochDays = 134774;
// Sizes the failure table, which is indexed by the call's value, so kCloseHandle must stay the
// greatest value of FileCall.
constexpr uint32_t kFileCallCount = uint32_t(FileCall::kCloseHandle) + 1;

// For calls that return 0 on failure. Returning the result of this function sets the error and the
// return value in one step.
uint32_t FailWithError(uint32_t error) {
  SetLastError(error);
  return 0;
}

// For calls whose failure value is kInvalidHandleValue. Besides handles these are file sizes, file
// positions and attributes, where 0 can be a proper result.
uint32_t FailHandle(uint32_t error) {
  SetLastError(error);
  return kInvalidHandleValue;
}

// Changes ASCII letters only and does not depend on the locale; the bytes of other characters stay
// as they are and must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Lower);
  return out;
}

// The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

// Takes errno as a value, so callers must read it before another system call can change it. Codes
// without a case of their own become kErrorAccessDenied, among them ELOOP, which an open with
// O_NOFOLLOW gives for a link.
uint32_t ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kErrorPathNotFound;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirectoryNotEmpty;
    case EXDEV: return kErrorNotSameDevice;
    case EIO: return kErrorReadFault;
    case EINVAL: return kErrorInvalidParameter;
    default: return kErrorAccessDenied;
  }
}

class FileObject;

// An overlapped transfer with all it needs to run later. The reference keeps the file open even if
// the guest closes its handle first; the buffer and the record are only guest addresses and must
// stay valid until the transfer ends.
struct HeldTransfer {
  object_ref<FileObject> file;
  bool write;
  uint32_t buffer;
  uint32_t count;
  uint64_t offset;
  uint32_t overlapped;
};

// What all file calls share. `mutex` guards the members, and also the status fields of the
// overlapped records in guest memory, which is why `transfer_ended` is waited on with it.
struct FileSystemState {
  std::mutex mutex;
  std::condition_variable transfer_ended;  // an overlapped record left 997
  std::map<std::string, fs::path> mounts;  // by lower-case device name
  std::array<std::pair<uint32_t, uint32_t>, kFileCallCount> failures{};  // error, calls left
  bool hold = false;
  std::vector<HeldTransfer> held;
  std::multimap<std::string, FileObject*> open_files;  // by host path, for the share modes
  std::set<std::string> failed_writes;  // devices a write failed on or came up short on, since mounted
  uint32_t write_limit = UINT32_MAX;    // the most bytes the next write moves (tests)
  uint32_t pause_after = 0;             // the bytes the next write moves before `paused` runs (tests)
  std::function<void()> paused;
};

FileSystemState& State() {
  static auto* state = new FileSystemState;  // open files may outlive static destruction
  return *state;
}

// Uses up one planned failure of `call`. With a count of 2 the next two calls fail and the third
// runs normally. Callers test the result as a condition, which relies on kErrorSuccess being 0.
uint32_t TakeFailure(FileCall call) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  auto& [error, left] = s.failures[uint32_t(call)];
  if (left == 0) return kErrorSuccess;
  --left;
  return error;
}

// An open file: the host descriptor, what the guest asked for, and the guest's file pointer. The
// destructor locks the state's mutex, so the last reference must never be dropped while that mutex
// is held.
class FileObject final : public XObject {
 public:
  // Registers itself as an open of `key`; the caller holds the state's lock.
  FileObject(int fd, std::string key, std::string device, uint32_t access, uint32_t share, uint32_t flags)
      : XObject(Type::kFile),
        fd(fd),
        key(std::move(key)),
        device(std::move(device)),
        access(access),
        share(share),
        flags(flags) {
    // `this->key` is the member; the parameter of the same name has already been moved from.
    State().open_files.emplace(this->key, this);
  }

  const int fd;
  const std::string key;
  const std::string device;
  const uint32_t access;
  const uint32_t share;
  const uint32_t flags;
  // Guards `pointer`. Transfer may lock the state's mutex while it holds this one, so code must
  // not take the two in the opposite order.
  std::mutex pointer_mutex;
  uint64_t pointer = 0;

 private:
  ~FileObject() override {
    {
      // Several opens can share one key, so the entry is found by its object. It goes before the
      // descriptor is closed, and the lock ends first so that a slow close holds up no other call.
      auto& s = State();
      std::lock_guard lock(s.mutex);
      for (auto [it, end] = s.open_files.equal_range(key); it != end; ++it) {
        if (it->second == this) {
          s.open_files.erase(it);
          break;
        }
      }
    }
    ::close(fd);
  }
  bool IsSignaled() const override { return true; }
};

// What a directory entry tells.
struct EntryInfo {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t creation_time = 0;
  uint64_t access_time = 0;
  uint64_t write_time = 0;
};

// A finished listing with a cursor. The entries are gathered once by FindFirstFile, so changes
// made to the folder afterwards do not show in the search.
class SearchObject final : public XObject {
 public:
  explicit SearchObject(std::vector<EntryInfo> entries) : XObject(Type::kFileSearch), entries(std::move(entries)) {}

  std::mutex mutex;
  const std::vector<EntryInfo> entries;
  // Starts at 1 because FindFirstFile has already handed out entry 0.
  std::size_t next = 1;

 private:
  bool IsSignaled() const override { return false; }
};

// Null when the handle is not that of an open file, a search handle included. The reference
// returned keeps the object alive for the whole call, even if another thread closes the handle.
object_ref<FileObject> LookupFile(uint32_t handle) {
  return ObjectTable::Get().LookupHandle<FileObject>(handle, XObject::Type::kFile);
}

// The handle table takes its own reference, so the creator's is released here and closing the
// handle can end the object. `object` must not be used after this call.
uint32_t AddFileHandle(XObject* object) {
  const uint32_t handle = ObjectTable::Get().AddHandle(object);
  object->Release();
  return handle;
}

// ---- paths -----------------------------------------------------------------

fs::path DeviceFolder(const std::string& device) {
  {
    // A mounted folder wins over the built-in names. The inner block ends the lock before the
    // recursion below, which locks the same mutex again.
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.mounts.find(device);
    if (it != s.mounts.end()) return it->second;
  }
  // Device D is the game device's folder too (the media layer's file root
  // names it), wherever that lies.
  if (device == "d") return DeviceFolder("game");
  const rex::filesystem::DataRoots roots = rex::filesystem::CurrentDataRoots();
  if (device == "game") return roots.game;
  if (device == "update") return roots.update;
  if (device == "cache") return roots.cache;
  return {};
}

// What is at a path itself: a link is reported as a link, never followed.
bool Exists(const fs::path& path, struct stat* info) { return ::lstat(path.c_str(), info) == 0; }

// A link to a folder does not count as a folder here, so callers pass paths whose links have been
// resolved where that matters.
bool IsFolder(const fs::path& path) {
  struct stat info;
  return Exists(path, &info) && S_ISDIR(info.st_mode);
}

// The entry of `folder` named `name` without regard to case, the exact name
// first; the exact name when there is none.
fs::path MatchName(const fs::path& folder, std::string_view name) {
  // An exact match costs one lstat and saves reading the folder. It also decides which entry is
  // meant when two names differ only in case.
  fs::path exact = folder / name;
  struct stat info;
  if (::lstat(exact.c_str(), &info) == 0) return exact;
  std::error_code ec;
  // With the error code passed in, a folder that is missing or unreadable gives an empty loop, and
  // the exact name is returned for the caller to find missing.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (EqualNoCase(entry.path().filename().native(), name)) return entry.path();
  }
  return exact;
}

// Whether `path` is `root` or lies below it (both without links or dots).
bool Within(const fs::path& root, const fs::path& path) {
  // Whole names are compared, not characters: /data/game2 is not within /data/game, though a plain
  // prefix test would say so.
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// The result of Resolve. `path` is meaningful only while `error` is kErrorSuccess, and a path
// without an error need not exist.
struct HostPath {
  uint32_t error = kErrorSuccess;
  std::string device;
  fs::path path;               // inside the device's folder, without links but perhaps the last name
  bool device_folder = false;  // the path is the device's own folder
};

// Whether the last name of a path is followed when it is a link: opens and
// listings follow a link whose target stays inside the device's folder;
// deletes, moves, folder creation and attribute queries act on the link.
enum class Follow { kNo, kYes };

// Splits off the device, walks the names below its folder one at a time, and then checks that
// links have not led outside that folder. The result also serves as the key of `open_files`, so
// different spellings of one file, in case or through links that are followed, must end as the
// same path.
HostPath Resolve(std::string_view text, Follow follow) {
  HostPath out;
  std::string_view rest = text;
  // For "D:\maps\a.bin" the device is "d" and the rest is "\maps\a.bin". A text without a colon
  // belongs to the game device.
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    out.device = LowerCase(text.substr(0, colon));
    rest = text.substr(colon + 1);
  } else {
    out.device = "game";
  }
  if (text.size() >= kMaxPath || rest.find(':') != std::string_view::npos) {
    out.error = kErrorFileNotFound;
    return out;
  }
  const fs::path folder = out.device.empty() ? fs::path() : DeviceFolder(out.device);
  std::error_code ec;
  // The canonical root has no links or dots, as Within requires. An unknown device gives an empty
  // folder, which is reported as a missing path just like a folder that does not exist.
  const fs::path root = folder.empty() ? fs::path() : fs::canonical(folder, ec);
  if (root.empty() || ec) {
    out.error = kErrorPathNotFound;
    return out;
  }
  out.path = root;
  out.device_folder = true;
  while (!rest.empty()) {
    // Both kinds of slash separate names. npos is the greatest value, so the minimum is the first
    // separator found, or npos when the rest is a single name.
    const std::size_t end = std::min(rest.find('\\'), rest.find('/'));
    const std::string_view name = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Doubled, leading and trailing separators give empty names, which are skipped: "a\\b\" means
    // the same as "a\b".
    if (name.empty() || name == ".") continue;
    // Refused even where it would stay inside the device, so that Within never has to deal with
    // dots.
    if (name == "..") {
      out.error = kErrorFileNotFound;
      return out;
    }
    // Each name is matched inside the folder found so far, so every part of the path may differ in
    // case from the host's name.
    out.path = MatchName(out.path, name);
    out.device_folder = false;
  }
  // The root itself must leave here: the check below looks at the parent, which for the root lies
  // outside the device.
  if (out.device_folder) return out;
  // The folders on the way may be links, but only to folders of the device.
  const fs::path parent = fs::weakly_canonical(out.path.parent_path(), ec);
  if (ec || !Within(root, parent)) {
    out.error = kErrorAccessDenied;
    return out;
  }
  // The last name is put back unresolved, so that a delete or a move acts on a link and not on its
  // target.
  out.path = parent / out.path.filename();
  struct stat info;
  if (follow == Follow::kYes && ::lstat(out.path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    const fs::path target = fs::weakly_canonical(out.path, ec);
    if (ec || !Within(root, target)) {
      out.error = kErrorAccessDenied;
      return out;
    }
    // The target replaces the link's path, so an open through the link and one by the file's own
    // name share a key and see each other's share modes.
    out.path = target;
  }
  return out;
}

HostPath Resolve(uint32_t guest_path, Follow follow) {
  return Resolve(rex::GuestStringView(guest_path, kMaxPath), follow);
}

// The error for a path that does not exist: 2 when its folder exists, else 3.
uint32_t MissingError(const fs::path& path) {
  return IsFolder(path.parent_path()) ? kErrorFileNotFound : kErrorPathNotFound;
}

// ---- entry information ---------------------------------------------------------

uint64_t ToFileTime(const timespec& time) {
  // The start of 1970 becomes 11644473600 times 10000000, or 116444736000000000. Nanoseconds are
  // divided by 100 to give units. Times before 1601 come out negative and are stored as 0.
  const int64_t units = (int64_t(time.tv_sec) + kUnixEpochSeconds) * kFileTimeUnitsPerSecond + time.tv_nsec / 100;
  return units < 0 ? 0 : uint64_t(units);
}

EntryInfo InfoOf(std::string name, const struct stat& info) {
  EntryInfo entry;
  entry.name = std::move(name);
  if (S_ISDIR(info.st_mode)) entry.attributes |= kFileAttributeDirectory;
  if ((info.st_mode & S_IWUSR) == 0) entry.attributes |= kFileAttributeReadOnly;
  // The normal attribute stands alone: it is set only when no other is. A file with mode 0644 is
  // normal, one with mode 0444 is read-only and not normal.
  if (entry.attributes == 0) entry.attributes = kFileAttributeNormal;
  entry.size = S_ISDIR(info.st_mode) ? 0 : uint64_t(info.st_size);
  entry.creation_time = ToFileTime(info.st_ctim);
  entry.access_time = ToFileTime(info.st_atim);
  entry.write_time = ToFileTime(info.st_mtim);
  return entry;
}

void StoreFileTime(FileTime& out, uint64_t time) {
  out.low = uint32_t(time);
  out.high = uint32_t(time >> 32);
}

void StoreInfo(FileAttributeData& out, const EntryInfo& entry) {
  out.attributes = entry.attributes;
  StoreFileTime(out.creationTime, entry.creation_time);
  StoreFileTime(out.lastAccessTime, entry.access_time);
  StoreFileTime(out.lastWriteTime, entry.write_time);
  out.sizeHigh = uint32_t(entry.size >> 32);
  out.sizeLow = uint32_t(entry.size);
}

void StoreFindData(uint32_t address, const EntryInfo& entry) {
  GuestRef<FindData> out(address);
  StoreInfo(out->info, entry);
  // A longer name is cut so that the terminator lands no further than index kMaxPath - 1.
  const std::size_t length = std::min(entry.name.size(), kMaxPath - 1);
  std::copy_n(entry.name.data(), length, out->fileName);
  out->fileName[length] = 0;
}

// `pattern` against `name` without regard to case: '*' any run, '?' one
// character.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // "*.*" must also match names without a dot, which the loop below would refuse because it takes
  // the dot literally.
  if (pattern == "*.*") pattern = "*";
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the star and first lets it match nothing; `resume` marks where its run ends in
      // the name.
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star lets the star take one more character and tries again. For "a*b"
      // against "axcb" the star grows over "x" and then "c" before "b" matches. Only the latest
      // star needs to be tried again.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match nothing; any other character left in the pattern means that the name was
  // too short.
  return p == pattern.size();
}

// ---- transfers -----------------------------------------------------------------

struct Moved {
  uint32_t error = kErrorSuccess;
  uint32_t count = 0;
};

// Repeats the system call until `count` bytes have moved, the end of the file is reached or an
// error occurs. After an error, `count` in the result still tells how many bytes moved before it.
Moved MoveBytes(const FileObject& file, bool write, uint32_t buffer, uint32_t count, uint64_t offset) {
  uint8_t* host = rex::GuestToHost(buffer);
  Moved moved;
  while (moved.count < count) {
    // Reads and writes at a given offset leave the descriptor's own position alone, so overlapped
    // transfers on one file do not disturb each other.
    const ssize_t n = write ? ::pwrite(file.fd, host + moved.count, count - moved.count, off_t(offset + moved.count))
                            : ::pread(file.fd, host + moved.count, count - moved.count, off_t(offset + moved.count));
    if (n < 0) {
      if (errno == EINTR) continue;
      moved.error = ErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;  // the end of the file
    moved.count += uint32_t(n);
  }
  return moved;
}

void NoteWriteFailure(const std::string& device) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.failed_writes.insert(device);
}

// The count a write moves: a test may cut the next one short.
uint32_t WriteCount(uint32_t count) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // The limit works once. With a limit of 100, a write of 512 bytes moves 100 and the write after
  // it is whole again. Callers keep the full count and so see the result as short.
  const uint32_t limited = std::min(count, s.write_limit);
  s.write_limit = UINT32_MAX;
  return limited;
}

// Moves the bytes of a transfer; a write that a test pauses stops for it
// after its first bytes.
Moved Move(const FileObject& file, bool write, uint32_t buffer, uint32_t count, uint64_t offset) {
  if (!write) return MoveBytes(file, false, buffer, count, offset);
  count = WriteCount(count);
  std::function<void()> paused;
  uint32_t first = count;
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.paused) {
      // The callback is taken out under the lock, so it belongs to one write only, and is run
      // later without the lock, so it may make file calls itself.
      paused.swap(s.paused);
      first = std::min(count, s.pause_after);
    }
  }
  const Moved moved = MoveBytes(file, true, buffer, first, offset);
  // A first part that fails or comes up short ends the write, and the callback is not run.
  if (!paused || moved.error != kErrorSuccess || moved.count < first) return moved;
  // For a write that is not overlapped, Transfer still holds the file's pointer_mutex here, so the
  // callback must not make a call that takes it for the same file.
  paused();
  Moved rest = MoveBytes(file, true, buffer + first, count - first, offset + first);
  // The result covers both parts: a write of 1000 bytes paused after 300 reports 1000 when the
  // other 700 succeed.
  rest.count += moved.count;
  return rest;
}

// Runs an overlapped transfer and ends it: the record, then its event.
void FinishTransfer(const HeldTransfer& t) {
  const Moved moved = Move(*t.file, t.write, t.buffer, t.count, t.offset);
  // Noted before the record is ended, so a thread that sees the transfer finished can already find
  // the failure.
  if (t.write && (moved.error != kErrorSuccess || moved.count < t.count)) NoteWriteFailure(t.file->device);
  GuestRef<FileOverlapped> record(t.overlapped);
  uint32_t event;
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    record->internalHigh = moved.count;
    record->internal = moved.error;
    // Read under the same lock that ends the record. Once the lock is released, a waiting thread
    // may reuse the record for another transfer.
    event = record->event;
  }
  State().transfer_ended.notify_all();
  if (event != 0) {
    if (auto object = ObjectTable::Get().LookupHandle<XEvent>(event, XObject::Type::kEvent)) object->Set();
  }
}

// The common path of reads and writes. It checks the handle, access, buffer and alignment, then
// either moves the bytes before returning or, for an overlapped transfer, reports through the
// guest's record.
uint32_t Transfer(bool write, uint32_t handle, uint32_t buffer, uint32_t count, uint32_t count_address,
                  uint32_t overlapped) {
  auto file = LookupFile(handle);
  if (!file) return FailWithError(kErrorInvalidHandle);
  // Comes after the handle check, so a bad handle uses up no planned failure. A planned write
  // failure marks the device just as a real one does.
  if (uint32_t error = TakeFailure(write ? FileCall::kWriteFile : FileCall::kReadFile)) {
    if (write) NoteWriteFailure(file->device);
    return FailWithError(error);
  }
  if ((file->access & (write ? kGenericWrite : kGenericRead)) == 0) return FailWithError(kErrorAccessDenied);
  // The bytes are moved through one host pointer, so the guest buffer must be contiguous for the
  // whole count.
  if (count > rex::ContiguousGuestBytes(buffer)) return FailWithError(kErrorInvalidParameter);

  // Held until the end of a transfer that is not overlapped, so two such transfers on one file run
  // one after the other and the second starts where the first stopped.
  std::unique_lock pointer_lock(file->pointer_mutex);
  uint64_t offset = file->pointer;
  if (overlapped != 0) {
    GuestRef<FileOverlapped> record(overlapped);
    offset = uint64_t{record->offsetHigh} << 32 | record->offset;
  }
  // An unbuffered file takes only whole sectors at sector offsets, with a buffer address that is a
  // multiple of 4. The offset checked may come from the record or from the file pointer.
  if ((file->flags & kFileFlagNoBuffering) && (offset % kSectorSize != 0 || count % kSectorSize != 0 || buffer % 4 != 0)) {
    return FailWithError(kErrorInvalidParameter);
  }
  // Both the record and the flag from the open are needed. A record given for a file opened
  // without the flag only supplies the offset, and the transfer continues below and moves the file
  // pointer.
  if (overlapped != 0 && (file->flags & kFileFlagOverlapped)) {
    // An overlapped transfer neither reads nor moves the file pointer from here on, so it need not
    // hold up other calls on the file.
    pointer_lock.unlock();
    HeldTransfer transfer{file, write, buffer, count, offset, overlapped};
    {
      auto& s = State();
      std::lock_guard lock(s.mutex);
      GuestRef<FileOverlapped> record(overlapped);
      // Set before any bytes move, so GetOverlappedResult does not take the status left by an
      // earlier use of the record for this transfer's.
      record->internal = kErrorIoPending;
      record->internalHigh = 0;
      if (s.hold) {
        s.held.push_back(std::move(transfer));
        return FailWithError(kErrorIoPending);
      }
    }
    FinishTransfer(transfer);
    // Reported as pending although the transfer has ended, so the guest gets its count and error
    // from GetOverlappedResult whether or not transfers are held.
    return FailWithError(kErrorIoPending);
  }
  const Moved moved = Move(*file, write, buffer, count, offset);
  if (write && (moved.error != kErrorSuccess || moved.count < count)) NoteWriteFailure(file->device);
  // After an error the file pointer and the guest's count stay as they were, even if some bytes
  // moved.
  if (moved.error != kErrorSuccess) return FailWithError(moved.error);
  file->pointer = offset + moved.count;
  if (count_address != 0) rex::Store<uint32_t>(count_address, moved.count);
  return 1;
}

}  // namespace

// ---- files ------------------------------------------------------------------------

uint32_t CreateFile(uint32_t path, uint32_t desired_access, uint32_t share_mode, uint32_t, uint32_t creation_disposition,
                    uint32_t flags_and_attributes, uint32_t) {
  if (uint32_t error = TakeFailure(FileCall::kCreateFile)) return FailHandle(error);
  // The range test relies on the dispositions having consecutive values from kCreateNew to
  // kTruncateExisting.
  if (creation_disposition < kCreateNew || creation_disposition > kTruncateExisting) {
    return FailHandle(kErrorInvalidParameter);
  }
  const bool write = (desired_access & kGenericWrite) != 0;
  if (creation_disposition == kTruncateExisting && !write) return FailHandle(kErrorInvalidParameter);
  const HostPath target = Resolve(path, Follow::kYes);
  if (target.error != kErrorSuccess) return FailHandle(target.error);

  struct stat info;
  const bool exists = Exists(target.path, &info);
  // The type is checked before the disposition, so a folder gives access denied even where a new
  // file was asked for.
  if (exists && !S_ISREG(info.st_mode)) return FailHandle(kErrorAccessDenied);  // folders, pipes, devices
  if (exists && creation_disposition == kCreateNew) return FailHandle(kErrorFileExists);
  if (!exists && (creation_disposition == kOpenExisting || creation_disposition == kTruncateExisting)) {
    return FailHandle(MissingError(target.path));
  }
  if (!exists && !IsFolder(target.path.parent_path())) return FailHandle(kErrorPathNotFound);
  if (exists && write && (info.st_mode & S_IWUSR) == 0) return FailHandle(kErrorAccessDenied);
  // The open itself runs without the lock, so a slow open holds up no other
  // call; it never waits (a pipe put there meanwhile is refused below) and
  // never follows a link that replaced the checked name.
  int open_flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (write ? O_RDWR : O_RDONLY);
  // O_EXCL makes the open fail if something has taken the name since the check above, so a file
  // that was not checked is never opened as new.
  if (!exists) open_flags |= O_CREAT | O_EXCL;
  const int fd = ::open(target.path.c_str(), open_flags, 0666);
  if (fd < 0) return FailHandle(ErrorFromErrno(errno));
  // Closes the descriptor, which no FileObject owns yet. The error is worked out as the argument,
  // before close can change errno.
  auto refuse = [fd](uint32_t error) {
    ::close(fd);
    return FailHandle(error);
  };
  // Asked again of the descriptor itself, since the name may have been given to something else
  // since the first check. Once it is known to be a regular file, O_NONBLOCK is taken off.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return refuse(kErrorAccessDenied);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  // The share modes are checked, and the file cut, in one step with its
  // registration as open.
  auto& s = State();
  std::unique_lock lock(s.mutex);
  // The check runs both ways: what this open wants must be shared by the earlier ones, and what
  // they were granted must be shared by this one. A file held open with only kFileShareRead
  // refuses a writer, whatever the writer shares.
  for (auto [it, end] = s.open_files.equal_range(target.path.native()); it != end; ++it) {
    const FileObject& other = *it->second;
    const bool refused = ((desired_access & kGenericRead) && !(other.share & kFileShareRead)) ||
                         (write && !(other.share & kFileShareWrite)) ||
                         ((other.access & kGenericRead) && !(share_mode & kFileShareRead)) ||
                         ((other.access & kGenericWrite) && !(share_mode & kFileShareWrite));
    if (refused) return refuse(kErrorSharingViolation);
  }
  const bool truncate = exists && (creation_disposition == kCreateAlways || creation_disposition == kTruncateExisting);
  // Cut here and not with O_TRUNC at the open, so an open refused for its share mode leaves the
  // contents untouched.
  if (truncate && ::ftruncate(fd, 0) != 0) return refuse(ErrorFromErrno(errno));
  // Must happen under the lock that the share check used; otherwise two conflicting opens could
  // both pass the check before either was registered.
  auto* file = new FileObject(fd, target.path.native(), target.device, desired_access, share_mode, flags_and_attributes);
  lock.unlock();
  const bool reopened = exists && (creation_disposition == kCreateAlways || creation_disposition == kOpenAlways);
  // The last error is set on success too: it is how the guest learns whether kCreateAlways or
  // kOpenAlways found a file already there.
  SetLastError(reopened ? kErrorAlreadyExists : kErrorSuccess);
  return AddFileHandle(file);
}

uint32_t ReadFile(uint32_t file, uint32_t buffer, uint32_t count, uint32_t count_address, uint32_t overlapped) {
  return Transfer(false, file, buffer, count, count_address, overlapped);
}

uint32_t WriteFile(uint32_t file, uint32_t buffer, uint32_t count, uint32_t count_address, uint32_t overlapped) {
  return Transfer(true, file, buffer, count, count_address, overlapped);
}

uint32_t GetOverlappedResult(uint32_t file, uint32_t overlapped, uint32_t count_address, uint32_t wait) {
  if (!LookupFile(file)) return FailWithError(kErrorInvalidHandle);
  if (uint32_t error = TakeFailure(FileCall::kGetOverlappedResult)) return FailWithError(error);
  GuestRef<FileOverlapped> record(overlapped);
  uint32_t status, count;
  {
    auto& s = State();
    std::unique_lock lock(s.mutex);
    if (record->internal == kErrorIoPending) {
      if (wait == 0) return FailWithError(kErrorIoIncomplete);
      // The wait gives up the lock so that FinishTransfer can store the result. While transfers
      // are held, another thread must complete them or this does not return.
      s.transfer_ended.wait(lock, [&] { return record->internal != kErrorIoPending; });
    }
    status = record->internal;
    count = record->internalHigh;
  }
  // The count is stored for a failed transfer too, so the guest can see how much moved before the
  // error.
  if (count_address != 0) rex::Store<uint32_t>(count_address, count);
  if (status != kErrorSuccess) return FailWithError(status);
  return 1;
}

uint32_t GetFileSize(uint32_t file, uint32_t size_high_address) {
  auto object = LookupFile(file);
  if (!object) return FailHandle(kErrorInvalidHandle);
  if (uint32_t error = TakeFailure(FileCall::kGetFileSize)) return FailHandle(error);
  struct stat info;
  if (::fstat(object->fd, &info) != 0) return FailHandle(ErrorFromErrno(errno));
  const uint64_t size = uint64_t(info.st_size);
  if (size_high_address != 0) rex::Store<uint32_t>(size_high_address, uint32_t(size >> 32));
  // Cleared because a low half of 0xFFFFFFFF looks like a failure; the last error tells the two
  // apart.
  SetLastError(kErrorSuccess);
  return uint32_t(size);
}

uint32_t GetFileSizeEx(uint32_t file, uint32_t size_address) {
  auto object = LookupFile(file);
  if (!object) return FailWithError(kErrorInvalidHandle);
  if (uint32_t error = TakeFailure(FileCall::kGetFileSize)) return FailWithError(error);
  struct stat info;
  if (::fstat(object->fd, &info) != 0) return FailWithError(ErrorFromErrno(errno));
  rex::Store<uint64_t>(size_address, uint64_t(info.st_size));
  SetLastError(kErrorSuccess);
  return 1;
}

uint32_t SetFilePointer(uint32_t file, int32_t distance, uint32_t distance_high_address, uint32_t origin) {
  auto object = LookupFile(file);
  if (!object) return FailHandle(kErrorInvalidHandle);
  if (uint32_t error = TakeFailure(FileCall::kSetFilePointer)) return FailHandle(error);
  int64_t move = distance;
  if (distance_high_address != 0) {
    // With a high half the distance is one 64-bit number and the low half has no sign of its own.
    // High 1 with low 0xFFFFFFFF is 8589934591; without the cast to uint32_t the low half's sign
    // would overwrite the high one.
    move = int64_t(uint64_t{rex::Load<uint32_t>(distance_high_address)} << 32 | uint32_t(distance));
  }
  std::lock_guard lock(object->pointer_mutex);
  int64_t from;
  switch (origin) {
    case kFileBegin: from = 0; break;
    case kFileCurrent: from = int64_t(object->pointer); break;
    case kFileEnd: {
      struct stat info;
      if (::fstat(object->fd, &info) != 0) return FailHandle(ErrorFromErrno(errno));
      from = info.st_size;
      break;
    }
    default: return FailHandle(kErrorInvalidParameter);
  }
  const int64_t position = from + move;
  // Refused before the pointer is changed. A position past the end is allowed and does not change
  // the file's size.
  if (position < 0) return FailHandle(kErrorNegativeSeek);
  object->pointer = uint64_t(position);
  if (distance_high_address != 0) rex::Store<uint32_t>(distance_high_address, uint32_t(uint64_t(position) >> 32));
  SetLastError(kErrorSuccess);
  return uint32_t(position);
}

uint32_t SetEndOfFile(uint32_t file) {
  auto object = LookupFile(file);
  if (!object) return FailWithError(kErrorInvalidHandle);
  if (uint32_t error = TakeFailure(FileCall::kSetEndOfFile)) return FailWithError(error);
  if ((object->access & kGenericWrite) == 0) return FailWithError(kErrorAccessDenied);
  // Keeps a transfer from moving the pointer while the file is being cut. The file ends at the
  // pointer afterwards; if that lies past the old end, the file grows with zeros.
  std::lock_guard lock(object->pointer_mutex);
  if (::ftruncate(object->fd, off_t(object->pointer)) != 0) return FailWithError(ErrorFromErrno(errno));
  return 1;
}

// ---- directories ------------------------------------------------------------------

uint32_t FindFirstFile(uint32_t pattern, uint32_t find_data) {
  if (uint32_t error = TakeFailure(FileCall::kFindFirstFile)) return FailHandle(error);
  const std::string_view text = rex::GuestStringView(pattern, kMaxPath);
  std::string_view folder, name;
  // "game:\maps\*.bin" splits into "game:\maps" and "*.bin". "cache:*" has no slash and splits
  // after the colon, which stays with the folder so that Resolve sees the device. A bare pattern
  // leaves the folder empty, which means the game device.
  if (const std::size_t separator = text.find_last_of("\\/"); separator != std::string_view::npos) {
    folder = text.substr(0, separator);
    name = text.substr(separator + 1);
  } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    folder = text.substr(0, colon + 1);
    name = text.substr(colon + 1);
  } else {
    name = text;
  }
  const HostPath where = Resolve(folder, Follow::kYes);
  if (where.error != kErrorSuccess) return FailHandle(where.error);
  if (!IsFolder(where.path)) return FailHandle(kErrorPathNotFound);
  // Checked after the folder, so a missing folder is reported as such even when the pattern is
  // empty.
  if (name.empty()) return FailHandle(kErrorFileNotFound);

  std::vector<EntryInfo> entries;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(where.path, ec)) {
    std::string entry_name = entry.path().filename().native();
    struct stat info;
    if (WildcardMatch(name, entry_name) && Exists(entry.path(), &info)) {
      entries.push_back(InfoOf(std::move(entry_name), info));
    }
  }
  if (entries.empty()) return FailHandle(kErrorFileNotFound);
  // The host gives entries in no fixed order; sorting by bytes makes each search of the same names
  // come out alike.
  std::sort(entries.begin(), entries.end(), [](const EntryInfo& a, const EntryInfo& b) { return a.name < b.name; });
  // The first entry must be stored before the list is moved into the search object below.
  StoreFindData(find_data, entries.front());
  return AddFileHandle(new SearchObject(std::move(entries)));
}

uint32_t FindNextFile(uint32_t search, uint32_t find_data) {
  auto object = ObjectTable::Get().LookupHandle<SearchObject>(search, XObject::Type::kFileSearch);
  if (!object) return FailWithError(kErrorInvalidHandle);
  if (uint32_t error = TakeFailure(FileCall::kFindNextFile)) return FailWithError(error);
  // Two threads using one search handle must not be given the same entry or skip one.
  std::lock_guard lock(object->mutex);
  if (object->next >= object->entries.size()) return FailWithError(kErrorNoMoreFiles);
  StoreFindData(find_data, object->entries[object->next++]);
  return 1;
}

uint32_t CreateDirectory(uint32_t path, uint32_t) {
  if (uint32_t error = TakeFailure(FileCall::kCreateDirectory)) return FailWithError(error);
  const HostPath target = Resolve(path, Follow::kNo);
  if (target.error != kErrorSuccess) return FailWithError(target.error);
  struct stat info;
  // Anything with that name counts, a file or a link included. The device's own folder ends here
  // as well.
  if (Exists(target.path, &info)) return FailWithError(kErrorAlreadyExists);
  if (!IsFolder(target.path.parent_path())) return FailWithError(kErrorPathNotFound);
  if (::mkdir(target.path.c_str(), 0777) != 0) return FailWithError(ErrorFromErrno(errno));
  return 1;
}

uint32_t RemoveDirectory(uint32_t path) {
  if (uint32_t error = TakeFailure(FileCall::kRemoveDirectory)) return FailWithError(error);
  const HostPath target = Resolve(path, Follow::kNo);
  if (target.error != kErrorSuccess) return FailWithError(target.error);
  // The root of a device is not the guest's to remove, even when it is empty.
  if (target.device_folder) return FailWithError(kErrorAccessDenied);
  struct stat info;
  if (!Exists(target.path, &info)) return FailWithError(MissingError(target.path));
  // A link to a folder is refused here, since Exists reports the link itself.
  if (!S_ISDIR(info.st_mode)) return FailWithError(kErrorDirectory);
  if (::rmdir(target.path.c_str()) != 0) return FailWithError(ErrorFromErrno(errno));
  return 1;
}

uint32_t DeleteFile(uint32_t path) {
  if (uint32_t error = TakeFailure(FileCall::kDeleteFile)) return FailWithError(error);
  const HostPath target = Resolve(path, Follow::kNo);
  if (target.error != kErrorSuccess) return FailWithError(target.error);
  struct stat info;
  if (!Exists(target.path, &info)) return FailWithError(MissingError(target.path));
  // The host would let a read-only file be unlinked if its folder is writable, so the read-only
  // attribute has to be enforced here.
  if (S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0) return FailWithError(kErrorAccessDenied);
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // The lock is held until after the unlink, so no open can be registered between this check and
  // the removal.
  if (s.open_files.contains(target.path.native())) return FailWithError(kErrorSharingViolation);
  if (::unlink(target.path.c_str()) != 0) return FailWithError(ErrorFromErrno(errno));
  return 1;
}

// Without flags an existing destination is never replaced.
uint32_t MoveFile(uint32_t from, uint32_t to) { return MoveFileEx(from, to, 0); }

uint32_t MoveFileEx(uint32_t from, uint32_t to, uint32_t flags) {
  if (uint32_t error = TakeFailure(FileCall::kMoveFile)) return FailWithError(error);
  const HostPath source = Resolve(from, Follow::kNo);
  if (source.error != kErrorSuccess) return FailWithError(source.error);
  const HostPath destination = Resolve(to, Follow::kNo);
  if (destination.error != kErrorSuccess) return FailWithError(destination.error);
  struct stat info, existing;
  if (!Exists(source.path, &info)) return FailWithError(MissingError(source.path));
  if (source.device != destination.device) return FailWithError(kErrorNotSameDevice);
  if (source.device_folder || destination.device_folder) return FailWithError(kErrorAccessDenied);
  const bool replace = (flags & kMoveFileReplaceExisting) != 0;
  const bool exists = Exists(destination.path, &existing);
  if (exists && !replace) return FailWithError(kErrorAlreadyExists);
  // Replacing works only between things that are not folders, and not over a read-only file. A
  // folder can still be moved to a name that is free.
  if (exists && (S_ISDIR(info.st_mode) || S_ISDIR(existing.st_mode) || (existing.st_mode & S_IWUSR) == 0)) {
    return FailWithError(kErrorAccessDenied);
  }
  if (!IsFolder(destination.path.parent_path())) return FailWithError(kErrorPathNotFound);
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Neither the file moved nor the one replaced may be open, because `open_files` is keyed by path
  // and an entry would be left under a name that no longer fits.
  if (s.open_files.contains(source.path.native()) || (exists && s.open_files.contains(destination.path.native()))) {
    return FailWithError(kErrorSharingViolation);
  }
  // Without the replace flag nothing that appeared meanwhile is replaced.
  const int moved = replace ? ::rename(source.path.c_str(), destination.path.c_str())
                            : ::renameat2(AT_FDCWD, source.path.c_str(), AT_FDCWD, destination.path.c_str(),
                                          RENAME_NOREPLACE);
  if (moved != 0) return FailWithError(ErrorFromErrno(errno));
  return 1;
}

uint32_t GetFileAttributes(uint32_t path) {
  if (uint32_t error = TakeFailure(FileCall::kGetFileAttributes)) return FailHandle(error);
  const HostPath target = Resolve(path, Follow::kNo);
  if (target.error != kErrorSuccess) return FailHandle(target.error);
  struct stat info;
  if (!Exists(target.path, &info)) return FailHandle(MissingError(target.path));
  // The name is left empty because only the attributes are used.
  return InfoOf({}, info).attributes;
}

uint32_t GetFileAttributesEx(uint32_t path, uint32_t info_level, uint32_t attribute_data) {
  if (info_level != kGetFileExInfoStandard) return FailWithError(kErrorInvalidParameter);
  if (uint32_t error = TakeFailure(FileCall::kGetFileAttributes)) return FailWithError(error);
  const HostPath target = Resolve(path, Follow::kNo);
  if (target.error != kErrorSuccess) return FailWithError(target.error);
  struct stat info;
  if (!Exists(target.path, &info)) return FailWithError(MissingError(target.path));
  StoreInfo(*GuestRef<FileAttributeData>(attribute_data), InfoOf({}, info));
  return 1;
}

uint32_t FileTimeToSystemTime(uint32_t file_time, uint32_t system_time) {
  GuestRef<FileTime> in(file_time);
  const uint64_t time = uint64_t{in->high} << 32 | in->low;
  // Times with the top bit set are refused. The greatest time left falls in the year 30828, which
  // still fits the 16-bit year.
  if (time > uint64_t(INT64_MAX)) return FailWithError(kErrorInvalidParameter);
  const uint64_t seconds = time / kFileTimeUnitsPerSecond;
  const int64_t days = int64_t(seconds / 86400);
  const uint64_t second_of_day = seconds % 86400;
  // Civil date of a day count (days since 1 March 0000 for the arithmetic).
  const int64_t z = days - kUnixEpochDays + 719468;
  const int64_t era = z / 146097;
  const int64_t day_of_era = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives the year, from 0 to 399. Day 306 gives
  // year 0, and so day 306 of that year.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Five months in a row from March hold 153 days, which this formula uses to find the month
  // without a table. Day 306 gives index 10, and the next line makes that January.
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  GuestRef<SystemTime> out(system_time);
  // January and February close the March-based year but belong to the next calendar year: 0 + 4 *
  // 400 + 1 gives 1601 for time 0.
  out->year = uint16_t(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  out->month = uint16_t(month);
  out->dayOfWeek = uint16_t((days + 1) % 7);  // 1 January 1601 was a Monday
  out->day = uint16_t(day_of_year - (153 * month_index + 2) / 5 + 1);
  out->hour = uint16_t(second_of_day / 3600);
  out->minute = uint16_t(second_of_day / 60 % 60);
  out->second = uint16_t(second_of_day % 60);
  // 10000 units of 100 nanoseconds make a millisecond.
  out->milliseconds = uint16_t(time / 10000 % 1000);
  return 1;
}

// ---- devices and tests ------------------------------------------------------------

bool MountFileDevice(std::string_view name, const std::filesystem::path& folder) {
  // A name with a colon or a slash could never be picked out of a path by Resolve.
  if (name.empty() || name.find_first_of(":\\/") != std::string_view::npos) return false;
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.mounts[LowerCase(name)] = folder;
  // A new mount starts with a clean record, even under a name whose writes failed before. The
  // folder itself is not checked here; Resolve reports a missing one at each use.
  s.failed_writes.erase(LowerCase(name));
  return true;
}

bool TakeFileDeviceWriteFailure(std::string_view name) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Asking also clears the mark, so a failure is reported once.
  return s.failed_writes.erase(LowerCase(name)) != 0;
}

void LimitNextFileWrite(uint32_t bytes) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.write_limit = bytes;
}

void PauseNextFileWrite(uint32_t bytes, std::function<void()> paused) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.pause_after = bytes;
  // The next write takes the callback, whichever file it goes to; a second call before that
  // replaces the first.
  s.paused = std::move(paused);
}

void UnmountFileDevice(std::string_view name) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Files already open stay usable, since they hold their own descriptors. A built-in device name
  // goes back to its default folder.
  s.mounts.erase(LowerCase(name));
}

void FailFileCall(FileCall call, uint32_t error, uint32_t count) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Replaces whatever was planned for this call before; a count of 0 cancels it.
  s.failures[uint32_t(call)] = {error, count};
}

void HoldFileTransfers(bool hold) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Affects only overlapped transfers started from now on. Turning it off does not run the ones
  // already held; CompleteHeldFileTransfers does that.
  s.hold = hold;
}

std::size_t HeldFileTransferCount() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.held.size();
}

std::size_t CompleteHeldFileTransfers() {
  std::vector<HeldTransfer> held;
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Taken out under the lock and run without it: FinishTransfer locks the same mutex, and so
    // does the destructor of a file whose last reference goes with the list.
    held.swap(s.held);
  }
  for (const HeldTransfer& transfer : held) FinishTransfer(transfer);
  return held.size();
}

void ResetFileSystemForTesting() {
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.failures = {};
    s.mounts.clear();
    s.failed_writes.clear();
    s.write_limit = UINT32_MAX;
    s.paused = nullptr;
    s.hold = false;
  }
  // Runs after the lock is released and the switches are cleared, so held writes are neither cut
  // short nor paused, and threads waiting for their records wake up.
  CompleteHeldFileTransfers();
}

namespace detail {

uint32_t TakeCloseFailure(uint32_t handle) {
  auto object = ObjectTable::Get().LookupHandle(handle);
  // Other handle types and unknown handles use up no planned failure, so a test that makes a close
  // fail hits a file or search handle.
  if (!object || (object->type() != XObject::Type::kFile && object->type() != XObject::Type::kFileSearch)) {
    return kErrorSuccess;
  }
  return TakeFailure(FileCall::kCloseHandle);
}

}  // namespace detail

}  // namespace console
