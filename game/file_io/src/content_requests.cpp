// Content-package requests: device checks and data, package create, open,
// close, thumbnail and delete, and package listings. Each handler runs its
// platform calls to the end on the worker thread.
#include <spdlog/spdlog.h>

#include <cstdlib>

#include "console/content.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/xuser.h"
#include "file_layer_internal.h"
#include "rex/logging.h"

namespace game {

using namespace file_layer;

namespace {

constexpr int32_t kContentPriority = 5;
constexpr uint32_t kNoRequestError = 100;
constexpr uint32_t kSavedGameType = 1;
constexpr uint32_t kCreateAlwaysFlags = 18;
constexpr uint32_t kOpenExistingFlags = 3;
constexpr int kFatalExitCode = 3;
constexpr uint32_t kMaxDisplayUnits = console::kContentDisplayNameUnits - 1;
constexpr uint32_t kMaxFileName = console::kContentFileNameBytes - 1;

GuestRef<ContentCallArea> Area() { return GuestRef<ContentCallArea>(kContentCallArea); }
constexpr uint32_t AreaField(std::size_t offset) { return kContentCallArea + uint32_t(offset); }
constexpr uint32_t kOverlapped = AreaField(offsetof(ContentCallArea, overlapped));
constexpr uint32_t kContentData = AreaField(offsetof(ContentCallArea, content));

bool WatchEnabled() { return GuestRef<DeviceWatch>(kDeviceWatch)->watchEnabled != 0; }

// A content request that cannot make its completion event cannot go on.
[[noreturn]] void IoFatalStop() {
  static const rex::LogCategoryId category = rex::RegisterLogCategory("core");
  if (auto* log = rex::GetLoggerRaw(category)) {
    log->critical("File layer: no event for a content request; stopping");
    log->flush();
  }
  std::_Exit(kFatalExitCode);
}

uint32_t NewEvent() {
  const uint32_t event = console::CreateEvent(0, 0, 0, 0);
  if (event == 0) IoFatalStop();
  return event;
}

// The shared overlapped record, zeroed, with the event.
void ArmOverlapped(uint32_t event) {
  Area()->overlapped = {};
  Area()->overlapped.event = event;
}

uint32_t WaitOverlapped() { return console::XGetOverlappedResult(kOverlapped, 0, 1); }

// Fills the shared ContentData; the names were bounded by the front end.
void FillContentData(uint32_t device, uint32_t type, uint32_t display_name, uint32_t file_name) {
  console::XContentData& data = Area()->content;
  data = {};
  data.deviceId = device;
  data.contentType = type;
  GuestRef<rex::be<uint16_t>> units(display_name);
  for (uint32_t i = 0; i < kMaxDisplayUnits && units[i] != 0; ++i) data.displayName[i] = units[i];
  const std::string_view name = GuestText(file_name, kMaxFileName);
  std::memcpy(data.fileName, name.data(), name.size());
}

void FillEntry(uint32_t entry) {
  const console::XContentData& data = Area()->content;
  auto out = GuestRef<EnumerationEntry>(entry);
  out->deviceId = data.deviceId;
  std::memcpy(out->displayName, data.displayName, sizeof(out->displayName));
  std::memcpy(out->fileName, data.fileName, sizeof(out->fileName));
}

// The length of the zero-terminated UTF-16 text, up to `limit` + 1.
uint32_t WideLength(uint32_t text, uint32_t limit) {
  GuestRef<rex::be<uint16_t>> units(text);
  uint32_t n = 0;
  while (n <= limit && units[n] != 0) ++n;
  return n;
}

// Copies both names into two path buffers, or refuses names the package
// description cannot hold.
bool TakeNames(uint32_t display_name, uint32_t file_name, rex::be<uint32_t>& display_param,
               rex::be<uint32_t>& file_param) {
  const uint32_t units = WideLength(display_name, kMaxDisplayUnits);
  const std::string_view name = GuestText(file_name, kMaxFileName + 1);
  if (units > kMaxDisplayUnits || name.size() > kMaxFileName) return false;
  display_param = TakePathBufferWait();
  std::memcpy(GuestToHost(display_param), GuestToHost(display_name), 2 * units);
  Store<uint16_t>(display_param + 2 * units, 0);
  file_param = TakePathBufferWait();
  StoreText(file_param, name);
  return true;
}

// Queues the request with both names in path buffers; a name the package
// description cannot hold gives kIoBadPath and frees the request.
int32_t QueueWithNames(uint32_t request, uint32_t display_name, uint32_t file_name, rex::be<uint32_t>& display_param,
                       rex::be<uint32_t>& file_param, uint32_t callback, uint32_t user) {
  if (!TakeNames(display_name, file_name, display_param, file_param)) {
    FreeIoRequest(request);
    return kIoBadPath;
  }
  return QueueIoRequest(request, callback, user);
}

uint32_t NewContentRequest(uint8_t type) {
  const uint32_t request = AllocIoRequest(type);
  if (request == 0) return 0;
  auto record = Request(request);
  record->options = 0;
  record->priority = kContentPriority;
  record->subject = 0;
  record->progress = 0;
  record->param1 = record->param2 = record->param3 = record->param4 = record->param5 = record->param6 = 0;
  return request;
}

constexpr int32_t kNoRequest = IoSystemError(kNoRequestError);

int32_t OpenContentPackage(uint32_t user_index, uint32_t device, uint32_t type, uint32_t display_name,
                           uint32_t file_name, uint32_t flags) {
  const uint32_t event = NewEvent();
  ArmOverlapped(event);
  FillContentData(device, type, display_name, file_name);
  const uint32_t started =
      console::XContentCreate(user_index, kContentRootNameAddress, kContentData, flags, 0, 0, kOverlapped);
  if (started != console::kErrorIoPending) {
    console::CloseHandle(event);
    return -1;
  }
  const uint32_t result = WaitOverlapped();
  const int32_t status = result == 0 ? 0 : result == console::kErrorContentNotFound ? kIoContentMissing
                                                                                    : kIoContentFailed;
  console::CloseHandle(event);
  return status < 0 ? status : MapIoError(uint32_t(status), device);
}

int32_t BeginContentEnumeration(uint32_t user_index, uint32_t device, uint32_t type, uint32_t entry) {
  if (!WatchEnabled()) return kIoWatchDisabled;
  const uint32_t handle_word = AreaField(offsetof(ContentCallArea, enumerator));
  if (const uint32_t error = console::XContentCreateEnumerator(
          user_index, device, type, 0, 1, AreaField(offsetof(ContentCallArea, bufferSize)), handle_word)) {
    return MapIoError(error, device);
  }
  const uint32_t handle = Load<uint32_t>(handle_word);
  const uint32_t block = console::HeapAlloc(console::GetProcessHeap(), 0, sizeof(EnumerationBlock));
  if (block == 0) {
    console::CloseHandle(handle);
    return kIoOutOfMemory;
  }
  GuestRef<EnumerationBlock>(block)->enumerator = handle;
  if (const uint32_t error = console::XEnumerate(handle, kContentData, sizeof(console::XContentData),
                                                 AreaField(offsetof(ContentCallArea, itemCount)), 0)) {
    console::CloseHandle(handle);
    console::HeapFree(console::GetProcessHeap(), 0, block);
    return MapIoError(error, device);
  }
  GuestRef<EnumerationBlock>(block)->deviceId = device;
  FillEntry(entry);
  return int32_t(block);
}

int32_t NextContentEnumeration(uint32_t block, uint32_t entry) {
  if (block == 0) return kIoNoEnumeration;
  auto record = GuestRef<EnumerationBlock>(block);
  if (const uint32_t error = console::XEnumerate(record->enumerator, kContentData, sizeof(console::XContentData),
                                                 AreaField(offsetof(ContentCallArea, itemCount)), 0)) {
    return MapIoError(error, record->deviceId);
  }
  FillEntry(entry);
  return 0;
}

int32_t EndContentEnumeration(uint32_t block) {
  if (!WatchEnabled()) return kIoWatchDisabled;
  if (block == 0) return kIoNoEnumeration;
  const uint32_t device = GuestRef<EnumerationBlock>(block)->deviceId;
  uint32_t close_error = 0;
  if (console::CloseHandle(GuestRef<EnumerationBlock>(block)->enumerator) == 0) close_error = console::GetLastError();
  uint32_t free_error = 0;
  if (console::HeapFree(console::GetProcessHeap(), 0, block) == 0) free_error = console::GetLastError();
  if (close_error != 0) return MapIoError(close_error, device);
  return MapIoStatus(int32_t(free_error));
}

uint32_t Finish(uint32_t request, int32_t status) {
  Request(request)->status = status;
  return 1;
}

}  // namespace

// ---- front ends -------------------------------------------------------------------

int32_t ContentRequestCheckDevice(uint32_t device, uint32_t callback, uint32_t user) {
  auto watch = GuestRef<DeviceWatch>(kDeviceWatch);
  if (watch->watchEnabled == 0) return -7;
  if (watch->watchedDevice != device) {
    watch->watchedDevice = device;
    watch->armedCount = 0;
    watch->present = 0;
    watch->acknowledged = 0;
  }
  const uint32_t request = NewContentRequest(kIoRequestCheckDevice);
  if (request == 0) return kNoRequest;
  Request(request)->param2 = device;
  return QueueIoRequest(request, callback, user);
}

int32_t ContentRequestDeviceData(uint32_t name, uint32_t device, uint32_t result, uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(kIoRequestDeviceData);
  if (request == 0) return kNoRequest;
  auto record = Request(request);
  record->param4 = name;
  record->param2 = device;
  record->param5 = result;
  return QueueIoRequest(request, callback, user);
}

namespace {

int32_t SubmitPackageRequest(uint8_t type, uint32_t user_index, uint32_t device, uint32_t content_type,
                             uint32_t display_name, uint32_t file_name, uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(type);
  if (request == 0) return kNoRequest;
  auto record = Request(request);
  record->options = uint8_t(GuestRef<DeviceWatch>(kDeviceWatch)->spare);
  record->param1 = user_index;
  record->param2 = device;
  record->param3 = content_type;
  return QueueWithNames(request, display_name, file_name, record->param4, record->param5, callback, user);
}

}  // namespace

int32_t ContentRequestCreateAlways(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name,
                                   uint32_t /*unused*/, uint32_t callback, uint32_t user) {
  return SubmitPackageRequest(kIoRequestContentCreate, user_index, device, kSavedGameType, display_name, file_name,
                              callback, user);
}

int32_t ContentRequestOpenExisting(uint32_t user_index, uint32_t device, uint32_t content_type,
                                   uint32_t display_name, uint32_t file_name, uint32_t callback, uint32_t user) {
  return SubmitPackageRequest(kIoRequestContentOpen, user_index, device, content_type, display_name, file_name,
                              callback, user);
}

int32_t ContentRequestCloseRoot(uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(kIoRequestContentClose);
  if (request == 0) return kNoRequest;
  return QueueIoRequest(request, callback, user);
}

int32_t ContentRequestThumbnail(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name,
                                uint32_t image, uint32_t size, uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(kIoRequestContentThumbnail);
  if (request == 0) return kNoRequest;
  auto record = Request(request);
  record->param1 = user_index;
  record->param2 = device;
  record->param5 = image;
  record->param6 = size;
  return QueueWithNames(request, display_name, file_name, record->param3, record->param4, callback, user);
}

int32_t ContentRequestEnumerateAll(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t entries,
                                   uint32_t capacity, uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(kIoRequestEnumerateAll);
  if (request == 0) return kNoRequest;
  auto record = Request(request);
  record->param1 = user_index;
  record->param2 = device;
  record->param3 = content_type;
  record->param5 = entries;
  record->param4 = capacity;
  return QueueIoRequest(request, callback, user);
}

// ---- handlers ---------------------------------------------------------------------

uint32_t HandleCheckDeviceRequest(uint32_t request) {
  return Finish(request, CheckWatchedDevice(Request(request)->param2));
}

uint32_t HandleDeviceDataRequest(uint32_t request) {
  auto record = Request(request);
  if (!WatchEnabled()) return Finish(request, 0);
  const uint32_t data = AreaField(offsetof(ContentCallArea, device));
  if (console::XContentGetDeviceData(record->param2, data) != 0) return Finish(request, 0);
  auto result = GuestRef<DeviceDataResult>(record->param5);
  result->freeBytes = Area()->device.freeBytes;
  result->totalBytes = Area()->device.totalBytes;
  result->marker = kDeviceDataMarker;
  return Finish(request, 1);
}

uint32_t HandleContentCreateRequest(uint32_t request) {
  auto record = Request(request);
  return Finish(request, OpenContentPackage(record->param1, record->param2, kSavedGameType, record->param4,
                                            record->param5, kCreateAlwaysFlags));
}

uint32_t HandleContentOpenRequest(uint32_t request) {
  auto record = Request(request);
  return Finish(request, OpenContentPackage(record->param1, record->param2, record->param3, record->param4,
                                            record->param5, kOpenExistingFlags));
}

uint32_t HandleContentCloseRequest(uint32_t request) {
  const uint32_t event = NewEvent();
  ArmOverlapped(event);
  console::XContentClose(kContentRootNameAddress, kOverlapped);
  WaitOverlapped();
  console::CloseHandle(event);
  return Finish(request, 0);
}

uint32_t HandleContentThumbnailRequest(uint32_t request) {
  auto record = Request(request);
  FillContentData(record->param2, kSavedGameType, record->param3, record->param4);
  const uint32_t result = console::XContentSetThumbnail(record->param1, kContentData, record->param5, record->param6, 0);
  return Finish(request, result == 0 ? 0 : -1);
}

uint32_t HandleContentDeleteRequest(uint32_t request) {
  auto record = Request(request);
  const uint32_t event = NewEvent();
  ArmOverlapped(event);
  FillContentData(record->param2, kSavedGameType, record->param4, record->param5);
  int32_t status = -1;
  if (console::XContentDelete(record->param1, kContentData, kOverlapped) == console::kErrorIoPending) {
    status = WaitOverlapped() == 0 ? 0 : -1;
  }
  console::CloseHandle(event);
  return Finish(request, status);
}

uint32_t HandleEnumerationBeginRequest(uint32_t request) {
  auto record = Request(request);
  return Finish(request, BeginContentEnumeration(record->param1, record->param2, record->param3, record->param5));
}

uint32_t HandleEnumerationNextRequest(uint32_t request) {
  auto record = Request(request);
  return Finish(request, NextContentEnumeration(record->param3, record->param1));
}

uint32_t HandleEnumerationEndRequest(uint32_t request) {
  return Finish(request, EndContentEnumeration(Request(request)->param3));
}

uint32_t HandleEnumerateAllRequest(uint32_t request) {
  auto record = Request(request);
  if (!WatchEnabled()) return Finish(request, kIoWatchDisabled);
  const uint32_t capacity = record->param4;
  if (capacity == 0) return Finish(request, 0);
  const uint32_t entries = record->param5;
  const int32_t block = BeginContentEnumeration(record->param1, record->param2, record->param3, entries);
  if (block < 0) return Finish(request, block);
  uint32_t count = 1;
  // The listing ends at the first failure: only entries actually filled count.
  while (count < capacity) {
    if (NextContentEnumeration(uint32_t(block), entries + count * uint32_t(sizeof(EnumerationEntry))) != 0) break;
    ++count;
  }
  EndContentEnumeration(uint32_t(block));
  return Finish(request, int32_t(count));
}

}  // namespace game
