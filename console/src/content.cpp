#include "console/content.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/spdlog.h>

#include "console/files.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/user_services.h"
#include "console/xnotify.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"
#include "user_state.h"

namespace console {
namespace {

namespace fs = std::filesystem;

struct PackageKey {
  uint32_t device;
  uint32_t type;
  std::string name;
};

// A package open under a root name. A package that "create always"
// replaces is written into a folder of its own and takes the old one's place
// when it is closed, so that the old package stays whole until then.
struct OpenPackage {
  PackageKey key;
  fs::path folder;                   // where the package lives
  fs::path mounted;                  // what the root name's device shows: the folder, or the new package
  std::vector<uint16_t> staged_title;  // the new package's display name, when it replaces one
  bool staged = false;
  bool created = false;              // a new package (written into its own folder)
};

struct ContentStore {
  std::mutex lock;
  std::map<uint32_t, ContentDeviceState> devices;  // devices not listed are present
  std::map<std::string, OpenPackage> open;         // by root name
};

ContentStore& Store() {
  static ContentStore store;
  return store;
}

// Empty when the program has no user data folder.
fs::path ContentFolder() {
  const fs::path user = rex::filesystem::CurrentDataRoots().user;
  return user.empty() ? fs::path() : user / "content";
}

fs::path TypeFolder(uint32_t device, uint32_t type) {
  char part[2][9];
  std::snprintf(part[0], sizeof(part[0]), "%08X", device);
  std::snprintf(part[1], sizeof(part[1]), "%08X", type);
  return ContentFolder() / part[0] / part[1];
}

fs::path PackageFolder(const PackageKey& key) { return TypeFolder(key.device, key.type) / "packages" / key.name; }
// Where a package that replaces another is written, and where the old one
// goes while the two change places.
fs::path StagingFolder(const PackageKey& key, const char* which) {
  return TypeFolder(key.device, key.type) / "staging" / which / key.name;
}
fs::path InfoFile(const PackageKey& key, const char* suffix) {
  return TypeFolder(key.device, key.type) / "info" / (key.name + suffix);
}

// A file name names one folder entry: printable, no separators or colon,
// not "." or "..".
bool IsPackageName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c >= 0x20 && c < 0x7F && c != '/' && c != '\\' && c != ':';
  });
}

// The text at a guest address when it ends within `limit` bytes.
std::optional<std::string> BoundedText(uint32_t address, std::size_t limit) {
  if (address == 0) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(rex::GuestToHost(address));
  const std::size_t length = strnlen(text, limit);
  if (length == limit) return std::nullopt;
  return std::string(text, length);
}

// The file name field: up to its terminator, or all of it when it is full.
std::string FieldName(const char* field) { return std::string(field, strnlen(field, kContentFileNameBytes)); }

std::optional<PackageKey> ReadKey(uint32_t content_data) {
  if (content_data == 0) return std::nullopt;
  rex::GuestRef<XContentData> data(content_data);
  const std::string name = FieldName(data->fileName);
  if (!IsPackageName(name)) return std::nullopt;
  return PackageKey{data->deviceId, data->contentType, name};
}

// The display name's units without the terminator; none when it has none.
std::optional<std::vector<uint16_t>> ReadDisplayName(uint32_t content_data) {
  rex::GuestRef<XContentData> data(content_data);
  std::vector<uint16_t> units;
  for (uint32_t i = 0; i < kContentDisplayNameUnits; ++i) {
    const uint16_t unit = data->displayName[i];
    if (unit == 0) return units;
    units.push_back(unit);
  }
  return std::nullopt;
}

std::optional<std::string> ReadRootName(uint32_t root_name) {
  auto name = BoundedText(root_name, kMaxContentRootName + 1);
  if (!name || !IsPackageName(*name)) return std::nullopt;
  return name;
}

ContentDeviceState ContentDeviceStateOf(ContentStore& store, uint32_t device) {
  auto found = store.devices.find(device);
  return found == store.devices.end() ? ContentDeviceState::kPresent : found->second;
}

uint32_t DeviceStatus(ContentStore& store, uint32_t device) {
  if (ContentFolder().empty()) return kErrorDeviceNotConnected;
  switch (ContentDeviceStateOf(store, device)) {
    case ContentDeviceState::kAbsent: return kErrorDeviceNotConnected;
    case ContentDeviceState::kFull: return kErrorDiskFull;
    case ContentDeviceState::kPresent: break;
  }
  return kErrorSuccess;
}

// Ends a call: with a record, the record ends now and its event is signalled.
uint32_t Finish(uint32_t overlapped, uint32_t status, uint32_t result = 0) {
  if (overlapped == 0) return status;
  BeginOverlapped(overlapped);
  CompleteOverlapped(overlapped, status, result);
  if (const uint32_t event = rex::GuestRef<XOverlapped>(overlapped)->event) SetEvent(event);
  return kErrorIoPending;
}

// Flushes what the system holds of a file or folder to the disk; false when
// it reports that the data may not be there.
bool SyncPath(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Every file and folder of a package, then the package's folder.
bool SyncTree(const fs::path& folder) {
  std::error_code error;
  bool synced = true;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::file_status status = it->symlink_status(error);
    if (fs::is_regular_file(status) || fs::is_directory(status)) synced = SyncPath(it->path()) && synced;
  }
  return !error && SyncPath(folder) && synced;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

// Writes the file beside its place (".part", made anew: nothing standing
// there is written through) and, once it is on the disk, puts it there, so
// a failure leaves the old file whole.
bool WriteWholeFile(const fs::path& path, const void* data, std::size_t size) {
  fs::path part = path;
  part += ".part";
  std::error_code error;
  ::unlink(part.c_str());  // a file or link; a folder there stays, and the write fails
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) {
    fs::remove(part, error);
    return false;
  }
  fs::rename(part, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return false;
  }
  SyncPath(path.parent_path());
  return true;
}

bool WriteTitle(const PackageKey& key, const std::vector<uint16_t>& title) {
  std::vector<uint8_t> bytes;
  for (uint16_t unit : title) {
    bytes.push_back(uint8_t(unit >> 8));
    bytes.push_back(uint8_t(unit));
  }
  return WriteWholeFile(InfoFile(key, ".title"), bytes.data(), bytes.size());
}

// Puts the new package written at `staged` in the place of the one at
// `folder`; the old one is removed. False (the old package in place) when
// the new one cannot be put on the disk or the two cannot change places.
// The new package's data reaches the disk before the swap, and the swap
// itself after it, so that a power cut leaves one whole package.
bool SwapInPackage(const PackageKey& key, const fs::path& staged, const fs::path& folder) {
  std::error_code error;
  if (!SyncTree(staged)) return false;
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
    SyncPath(folder.parent_path());
    SyncPath(staged.parent_path());
    fs::remove_all(staged, error);
    return true;
  }
  // A file system that cannot exchange two names: move the old one aside.
  const fs::path old = StagingFolder(key, "old");
  fs::remove_all(old, error);
  fs::create_directories(old.parent_path(), error);
  fs::rename(folder, old, error);
  if (error) return false;
  fs::rename(staged, folder, error);
  if (error) {
    std::error_code ignored;
    fs::rename(old, folder, ignored);
    return false;
  }
  SyncPath(folder.parent_path());
  fs::remove_all(old, error);
  return true;
}

bool IsOpen(const ContentStore& store, const fs::path& folder) {
  return std::any_of(store.open.begin(), store.open.end(),
                     [&](const auto& entry) { return entry.second.folder == folder; });
}

uint64_t UsedBytes(uint32_t device) {
  char part[9];
  std::snprintf(part, sizeof(part), "%08X", device);
  std::error_code error;
  uint64_t used = 0;
  for (fs::recursive_directory_iterator it(ContentFolder() / part, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) used += it->file_size(error);
  }
  return used;
}

// The packages of one type on one device, in file-name order, each with its
// display name. A folder that cannot be listed to its end is an error when
// `errors` is given, else it lists what was read.
std::vector<XContentData> ListPackages(uint32_t device, uint32_t type, std::error_code* errors) {
  std::vector<std::string> names;
  const fs::path packages = TypeFolder(device, type) / "packages";
  std::error_code error;
  const bool missing = !fs::exists(fs::symlink_status(packages, error));
  fs::directory_iterator it(packages, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(error) && name.size() <= kContentFileNameBytes && IsPackageName(name)) {
      names.push_back(name);
    }
    error.clear();
  }
  if (errors && error && !missing) *errors = error;
  std::sort(names.begin(), names.end());
  std::vector<XContentData> items;
  for (const std::string& name : names) {
    XContentData data{};
    data.deviceId = device;
    data.contentType = type;
    std::memcpy(data.fileName, name.data(), name.size());
    std::ifstream in(InfoFile({device, type, name}, ".title"), std::ios::binary);
    char pair[2];
    for (uint32_t i = 0; i + 1 < kContentDisplayNameUnits && in.read(pair, 2); ++i) {
      data.displayName[i] = uint16_t(uint8_t(pair[0]) << 8 | uint8_t(pair[1]));
    }
    items.push_back(data);
  }
  return items;
}

class StoreContentManager final : public rex::system::xam::ContentManager {
 public:
  std::vector<rex::system::xam::XCONTENT_AGGREGATE_DATA> ListContent(uint32_t device_id, uint64_t xuid,
                                                                     uint32_t content_type,
                                                                     uint32_t title_id) override {
    (void)xuid;  // the store keeps no content per user
    if (ContentFolder().empty()) throw std::runtime_error("the program has no user data folder");
    std::error_code error;
    std::vector<XContentData> packages;
    {
      std::lock_guard lock(Store().lock);
      packages = ListPackages(device_id, content_type, &error);
    }
    if (error) throw std::system_error(error, "the content folder could not be listed");
    std::vector<rex::system::xam::XCONTENT_AGGREGATE_DATA> records(packages.size());
    for (std::size_t i = 0; i < packages.size(); ++i) {
      records[i].device_id = packages[i].deviceId;
      records[i].content_type = packages[i].contentType;
      std::memcpy(records[i].display_name, packages[i].displayName, sizeof(records[i].display_name));
      std::memcpy(records[i].file_name, packages[i].fileName, sizeof(records[i].file_name));
      records[i].title_id = title_id;
    }
    return records;
  }

  uint32_t WriteContentHeaderFile(uint64_t xuid, const rex::system::xam::XCONTENT_AGGREGATE_DATA& data,
                                  uint32_t flags) override {
    (void)xuid;
    (void)flags;  // the description is the display name alone
    const PackageKey key{data.device_id, data.content_type, FieldName(data.file_name)};
    if (!IsPackageName(key.name) || ContentFolder().empty()) return kErrorInvalidParameter;
    std::vector<uint16_t> title;
    for (uint32_t i = 0; i < kContentDisplayNameUnits && data.display_name[i] != 0; ++i) {
      title.push_back(data.display_name[i]);
    }
    std::lock_guard lock(Store().lock);
    std::error_code error;
    fs::create_directories(InfoFile(key, "").parent_path(), error);
    return WriteTitle(key, title) ? kErrorSuccess : kErrorAccessDenied;
  }
};

}  // namespace

uint32_t XContentCreate(uint32_t user, uint32_t root_name, uint32_t content_data, uint32_t flags,
                        uint32_t disposition, uint32_t license_mask, uint32_t overlapped) {
  auto key = ReadKey(content_data);
  auto root = ReadRootName(root_name);
  auto title = key ? ReadDisplayName(content_data) : std::nullopt;
  const uint32_t how = flags & kContentDispositionMask;
  if ((user >= kUserCount && user != kContentNoUser) || !key || !root || !title || how < kContentCreateNew ||
      how > kContentOpenAlways) {
    return kErrorInvalidParameter;
  }
  ContentStore& store = Store();
  std::lock_guard lock(store.lock);
  if (store.open.count(*root) != 0) return kErrorInvalidParameter;
  const uint32_t device = DeviceStatus(store, key->device);
  if (device == kErrorDeviceNotConnected) return Finish(overlapped, device);
  const fs::path folder = PackageFolder(*key);
  std::error_code error;
  const bool exists = fs::is_directory(folder, error);
  if (how == kContentCreateNew && exists) return Finish(overlapped, kErrorFileExists);
  if (how == kContentOpenExisting && !exists) return Finish(overlapped, kErrorContentNotFound);
  const bool create = how == kContentCreateAlways || how == kContentCreateNew || !exists;
  if (create && device == kErrorDiskFull) return Finish(overlapped, kErrorDiskFull);
  OpenPackage package{*key, folder, folder, {}, false, create && !exists};
  if (create) {
    if (exists) {
      // The old package stays until the new one is closed.
      if (IsOpen(store, folder)) return Finish(overlapped, kErrorSharingViolation);
      package.mounted = StagingFolder(*key, "new");
      package.staged = true;
      package.staged_title = *title;
      fs::remove_all(package.mounted, error);  // what an earlier run left
      error.clear();
    }
    fs::create_directories(package.mounted, error);
    if (!error) fs::create_directories(InfoFile(*key, "").parent_path(), error);
    if (error || (!package.staged && !WriteTitle(*key, *title))) return Finish(overlapped, kErrorAccessDenied);
  }
  if (!MountFileDevice(*root, package.mounted)) return Finish(overlapped, kErrorInvalidParameter);
  store.open.emplace(*root, std::move(package));
  if (disposition != 0) rex::Store<uint32_t>(disposition, create ? kContentCreated : kContentOpened);
  if (license_mask != 0) rex::Store<uint32_t>(license_mask, 0);
  return Finish(overlapped, kErrorSuccess);
}

uint32_t XContentClose(uint32_t root_name, uint32_t overlapped) {
  auto root = ReadRootName(root_name);
  if (!root) return kErrorInvalidParameter;
  ContentStore& store = Store();
  std::lock_guard lock(store.lock);
  auto found = store.open.find(*root);
  if (found == store.open.end()) return Finish(overlapped, kErrorNotFound);
  const OpenPackage package = std::move(found->second);
  store.open.erase(found);
  const bool write_failed = TakeFileDeviceWriteFailure(*root);
  UnmountFileDevice(*root);
  if (package.staged && write_failed) {
    // A replacement into which a write failed or came up short: the old
    // package stays as it was.
    std::error_code error;
    fs::remove_all(package.mounted, error);
    return Finish(overlapped, kErrorAccessDenied);
  }
  if (package.staged) {
    if (!SwapInPackage(package.key, package.mounted, package.folder)) {
      std::error_code error;
      fs::remove_all(package.mounted, error);
      return Finish(overlapped, kErrorAccessDenied);
    }
    // The package is in place: a display name that cannot be written
    // leaves the old one, and the package is not reported lost.
    if (!WriteTitle(package.key, package.staged_title)) {
      if (auto* log = rex::GetLogger("core")) {
        log->warn("[content] the display name of package {} could not be written: it keeps the old one",
                  package.key.name);
      }
    }
  } else if (package.created && !(SyncTree(package.folder) && SyncPath(package.folder.parent_path()))) {
    return Finish(overlapped, kErrorAccessDenied);
  }
  return Finish(overlapped, kErrorSuccess);
}

uint32_t XContentDelete(uint32_t user, uint32_t content_data, uint32_t overlapped) {
  auto key = ReadKey(content_data);
  if (user >= kUserCount || !key) return kErrorInvalidParameter;
  ContentStore& store = Store();
  std::lock_guard lock(store.lock);
  if (DeviceStatus(store, key->device) == kErrorDeviceNotConnected) {
    return Finish(overlapped, kErrorDeviceNotConnected);
  }
  const fs::path folder = PackageFolder(*key);
  std::error_code error;
  if (!fs::is_directory(folder, error)) return Finish(overlapped, kErrorContentNotFound);
  if (IsOpen(store, folder)) return Finish(overlapped, kErrorSharingViolation);
  fs::remove_all(folder, error);
  fs::remove(InfoFile(*key, ".title"), error);
  fs::remove(InfoFile(*key, ".thumb"), error);
  return Finish(overlapped, kErrorSuccess);
}

uint32_t XContentSetThumbnail(uint32_t user, uint32_t content_data, uint32_t image, uint32_t size,
                              uint32_t overlapped) {
  auto key = ReadKey(content_data);
  if (user >= kUserCount || !key || image == 0 || size == 0 || size > kMaxContentThumbnail) {
    return kErrorInvalidParameter;
  }
  ContentStore& store = Store();
  std::lock_guard lock(store.lock);
  if (DeviceStatus(store, key->device) == kErrorDeviceNotConnected) {
    return Finish(overlapped, kErrorDeviceNotConnected);
  }
  std::error_code error;
  if (!fs::is_directory(PackageFolder(*key), error)) return Finish(overlapped, kErrorContentNotFound);
  if (!WriteWholeFile(InfoFile(*key, ".thumb"), rex::GuestToHost(image), size)) {
    return Finish(overlapped, kErrorAccessDenied);
  }
  return Finish(overlapped, kErrorSuccess);
}

uint32_t XContentCreateEnumerator(uint32_t user, uint32_t device, uint32_t content_type, uint32_t flags,
                                  uint32_t items, uint32_t size, uint32_t handle) {
  (void)flags;  // no flag changes what the store lists
  if (user >= kUserCount || items == 0 || items > 0x1000 || handle == 0) return kErrorInvalidParameter;
  detail::ContentEnumerator e;
  e.per_step = items;
  {
    ContentStore& store = Store();
    std::lock_guard lock(store.lock);
    if (device != 0 && DeviceStatus(store, device) == kErrorDeviceNotConnected) return kErrorDeviceNotConnected;
    std::error_code error;
    std::vector<uint32_t> devices;
    if (device != 0) {
      devices.push_back(device);
    } else {
      for (fs::directory_iterator it(ContentFolder(), error), end; !error && it != end; it.increment(error)) {
        const std::string part = it->path().filename().string();
        if (part.size() != 8) continue;
        uint32_t id = uint32_t(std::strtoul(part.c_str(), nullptr, 16));
        if (ContentDeviceStateOf(store, id) != ContentDeviceState::kAbsent) devices.push_back(id);
      }
      std::sort(devices.begin(), devices.end());
    }
    for (uint32_t id : devices) {
      for (const XContentData& data : ListPackages(id, content_type, nullptr)) e.items.push_back(data);
    }
  }
  detail::LockedState l = detail::Lock();
  const uint32_t h = detail::NewHandle(l.state);
  if (h == 0) return kErrorNotEnoughMemory;
  l.state.content_enumerators.emplace(h, std::move(e));
  if (size != 0) rex::Store<uint32_t>(size, items * uint32_t(sizeof(XContentData)));
  rex::Store<uint32_t>(handle, h);
  return kErrorSuccess;
}

namespace detail {

uint32_t EnumerateContent(ContentEnumerator& e, uint32_t buffer, uint32_t size, uint32_t items, uint32_t overlapped) {
  if (buffer == 0) return kErrorInvalidParameter;
  const uint32_t left = uint32_t(e.items.size()) - e.next;
  const uint32_t n = std::min(left, e.per_step);
  if (n == 0) {
    if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, 0);
    return Finish(overlapped, kErrorNoMoreFiles);
  }
  if (size < n * sizeof(XContentData)) return kErrorInsufficientBuffer;
  rex::GuestRef<XContentData> out(buffer);
  for (uint32_t i = 0; i < n; ++i) out[i] = e.items[e.next + i];
  e.next += n;
  if (items != 0 && overlapped == 0) rex::Store<uint32_t>(items, n);
  return Finish(overlapped, kErrorSuccess, n);
}

}  // namespace detail

uint32_t XContentGetDeviceState(uint32_t device, uint32_t overlapped) {
  ContentStore& store = Store();
  std::lock_guard lock(store.lock);
  return Finish(overlapped, DeviceStatus(store, device));
}

uint32_t XContentGetDeviceData(uint32_t device, uint32_t device_data) {
  if (device_data == 0) return kErrorInvalidParameter;
  ContentDeviceState state;
  {
    ContentStore& store = Store();
    std::lock_guard lock(store.lock);
    state = ContentDeviceStateOf(store, device);
  }
  if (state == ContentDeviceState::kAbsent) return kErrorDeviceNotConnected;
  const uint64_t used = UsedBytes(device);
  rex::GuestRef<XDeviceData> data(device_data);
  *data = {};
  data->deviceId = device;
  data->deviceType = 1;
  data->totalBytes = kContentDeviceCapacity;
  data->freeBytes = state == ContentDeviceState::kFull || used >= kContentDeviceCapacity
                        ? 0
                        : kContentDeviceCapacity - used;
  return kErrorSuccess;
}

void SetContentDeviceState(uint32_t device, ContentDeviceState state) {
  {
    ContentStore& store = Store();
    std::lock_guard lock(store.lock);
    if (ContentDeviceStateOf(store, device) == state) return;
    store.devices[device] = state;
  }
  PostNotification(kNotifyStorageDevicesChanged, 0);
}

void ResetContentDevices() {
  ContentStore& store = Store();
  std::lock_guard lock(store.lock);
  store.devices.clear();
  for (const auto& entry : store.open) UnmountFileDevice(entry.first);
  store.open.clear();  // packages that were to replace others are dropped
}

std::unique_ptr<rex::system::xam::ContentManager> MakeContentManager() {
  return std::make_unique<StoreContentManager>();
}

void RegisterContentRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kXContentCreateAddress, &rex::GuestAdapter<&XContentCreate>);
  builder.Add(kXContentDeleteAddress, &rex::GuestAdapter<&XContentDelete>);
  builder.Add(kXContentCloseAddress, &rex::GuestAdapter<&XContentClose>);
  builder.Add(kXContentSetThumbnailAddress, &rex::GuestAdapter<&XContentSetThumbnail>);
  builder.Add(kXContentCreateEnumeratorAddress, &rex::GuestAdapter<&XContentCreateEnumerator>);
  builder.Add(kXContentGetDeviceStateAddress, &rex::GuestAdapter<&XContentGetDeviceState>);
  builder.Add(kXContentGetDeviceDataAddress, &rex::GuestAdapter<&XContentGetDeviceData>);
  builder.Add(kXGetOverlappedResultAddress, &rex::GuestAdapter<&XGetOverlappedResult>);
}

}  // namespace console
