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
#include "game/support/stack_frame.h"
#include "rex/logging.h"

namespace game {

using namespace file_layer;

namespace {

// Turns each content operation into a queued request and later carries it out. A front end takes a
// request record, stores its arguments in param1 to param6 and queues it; the handler for that
// type reads the same slots, calls a worker routine and leaves the outcome in the record's status.
// Slot meanings differ between request types, so a front end and its handler must change together.
// Platform calls that complete through an event are waited for inside the worker routine, with
// their parameter blocks in a guest stack frame. A step-by-step listing keeps its enumerator in a
// heap block from begin, through next, to end.
constexpr int32_t kContentPriority = 5;
constexpr uint32_t kNoRequestError = 100;
constexpr uint32_t kSavedGameType = 1;
constexpr uint32_t kCreateAlwaysFlags = 18;
constexpr uint32_t kOpenExistingFlags = 3;
constexpr int kFatalExitCode = 3;
// One unit, and one byte for the file name below, stays reserved for the terminator.
constexpr uint32_t kMaxDisplayUnits = console::kContentDisplayNameUnits - 1;
constexpr uint32_t kMaxFileName = console::kContentFileNameBytes - 1;

bool WatchEnabled() { return GuestRef<DeviceWatch>(kDeviceWatch)->watchEnabled != 0; }

// A content request that cannot make its completion event cannot go on.
[[noreturn]] void IoFatalStop() {
  // Being static, the category is registered once, on the first stop.
  static const rex::LogCategoryId category = rex::RegisterLogCategory("core");
  if (auto* log = rex::GetLoggerRaw(category)) {
    log->critical("File layer: no event for a content request; stopping");
    // _Exit runs no destructors or exit handlers, so an unflushed message could be lost.
    log->flush();
  }
  std::_Exit(kFatalExitCode);
}

// Never returns 0, so callers use the event unchecked. The caller owns it and must close it on
// each way out.
uint32_t NewContentEvent() {
  const uint32_t event = console::CreateEvent(0, 0, 0, 0);
  if (event == 0) IoFatalStop();
  return event;
}

// A zeroed OverlappedRequest with the event, in the frame.
uint32_t NewOverlapped(GuestStackFrame& frame, uint32_t event) {
  // The block lives in the caller's frame, so that frame must outlast the operation: wait for
  // completion before leaving the scope.
  const uint32_t overlapped = frame.Allocate(sizeof(OverlappedRequest));
  *GuestRef<OverlappedRequest>(overlapped) = {};
  GuestRef<OverlappedRequest>(overlapped)->event = event;
  return overlapped;
}

// The final 1 asks the call to block until the operation is done. No address is given for a result
// count; callers judge by the returned error code alone.
uint32_t WaitOverlapped(uint32_t overlapped) { return CallGuest<uint32_t>(console::kXGetOverlappedResultAddress, overlapped, 0u, 1u); }

// The length of the zero-terminated UTF-16 text, up to `limit` + 1.
uint32_t WideLength(uint32_t text, uint32_t limit) {
  // A result above `limit` means the text is too long. With limit 3, a text of five units is read
  // at indexes 0 to 3 and gives 4; nothing past units[limit] is touched, so an unterminated text
  // cannot run the loop on.
  GuestRef<rex::be<uint16_t>> units(text);
  uint32_t n = 0;
  while (n <= limit && units[n] != 0) ++n;
  return n;
}

// Whether both names fit a package description.
bool NamesFit(uint32_t display_name, uint32_t file_name) {
  // The file name is asked for with one byte more than allowed, so that an over-long name shows up
  // as too long instead of being cut to a size that passes.
  return WideLength(display_name, kMaxDisplayUnits) <= kMaxDisplayUnits &&
         GuestText(file_name, kMaxFileName + 1).size() <= kMaxFileName;
}

// A zeroed ContentData in the frame with the device, the type and both
// names; 0 when a name does not fit (a cut name could name another package).
uint32_t NewContentData(GuestStackFrame& frame, uint32_t device, uint32_t type, uint32_t display_name,
                        uint32_t file_name) {
  // This check has to come first: the copies below have no bounds test of their own.
  if (!NamesFit(display_name, file_name)) return 0;
  const uint32_t address = frame.Allocate(sizeof(console::XContentData));
  console::XContentData& data = *GuestRef<console::XContentData>(address);
  // The zero fill also supplies both terminators, as the copies below write only the characters
  // themselves.
  data = {};
  data.deviceId = device;
  data.contentType = type;
  GuestRef<rex::be<uint16_t>> units(display_name);
  // Stops at the terminator, which NamesFit has found within kMaxDisplayUnits, so the last unit of
  // displayName stays zero.
  for (uint32_t i = 0; units[i] != 0; ++i) data.displayName[i] = units[i];
  const std::string_view name = GuestText(file_name, kMaxFileName);
  std::memcpy(data.fileName, name.data(), name.size());
  return address;
}

// Copies the description out of the frame into the caller's entry, which outlives it. The copy
// sizes are those of the entry's fields, so the description's name fields must be at least as
// large.
void FillEntry(uint32_t entry, uint32_t content_data) {
  const console::XContentData& data = *GuestRef<console::XContentData>(content_data);
  auto out = GuestRef<EnumerationEntry>(entry);
  out->deviceId = data.deviceId;
  std::memcpy(out->displayName, data.displayName, sizeof(out->displayName));
  std::memcpy(out->fileName, data.fileName, sizeof(out->fileName));
}

// Copies both names into two path buffers, or refuses names the package
// description cannot hold.
bool TakeNames(uint32_t display_name, uint32_t file_name, rex::be<uint32_t>& display_param,
               rex::be<uint32_t>& file_param) {
  // Both names are checked before the first buffer is taken, so a refusal leaves no buffer to give
  // back.
  if (!NamesFit(display_name, file_name)) return false;
  const uint32_t units = WideLength(display_name, kMaxDisplayUnits);
  // The request gets its own copies, so the caller's name texts need not last until the worker
  // runs.
  display_param = TakePathBufferWait();
  std::memcpy(GuestToHost(display_param), GuestToHost(display_name), 2 * units);
  // Units are two bytes wide: a name of 5 units copies 10 bytes and puts its zero unit at offset
  // 10.
  Store<uint16_t>(display_param + 2 * units, 0);
  file_param = TakePathBufferWait();
  StoreText(file_param, GuestText(file_name, kMaxFileName));
  return true;
}

// Queues the request with both names in path buffers; a name the package
// description cannot hold gives kIoBadPath and frees the request.
int32_t QueueWithNames(uint32_t request, uint32_t display_name, uint32_t file_name, rex::be<uint32_t>& display_param,
                       rex::be<uint32_t>& file_param, uint32_t callback, uint32_t user) {
  // After a refusal the record is already freed, so callers return this result at once and do not
  // touch the request again.
  if (!TakeNames(display_name, file_name, display_param, file_param)) {
    FreeIoRequest(request);
    return kIoBadPath;
  }
  return QueueIoRequest(request, callback, user);
}

// Returns 0 when no record can be had. Slots are cleared because each front end fills only those
// its type uses; the others then read as 0.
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

// Shared answer of the front ends when no request record is available; nothing has been queued in
// that case.
constexpr int32_t kNoRequest = IoSystemError(kNoRequestError);

// One step of a listing into a ContentData of the frame; 0 or the platform's
// error.
uint32_t EnumerateStep(GuestStackFrame& frame, uint32_t enumerator, uint32_t content_data) {
  // The item count is written here but not read: the buffer holds one description, so the return
  // code alone tells whether it was filled.
  const uint32_t items = frame.Allocate(4);
  // The last argument, 0, means no overlapped block, so the step completes before the call
  // returns.
  return console::XEnumerate(enumerator, content_data, sizeof(console::XContentData), items, 0);
}

// The returned 1 does not mean success. Whether the operation worked is found only in status.
uint32_t FinishContentRequest(uint32_t request, int32_t status) {
  Request(request)->status = status;
  return 1;
}

}  // namespace

// ---- front ends -------------------------------------------------------------------

int32_t ContentRequestCheckDevice(uint32_t device, uint32_t callback, uint32_t user) {
  // A device refused here is reported to the caller directly, before a request is allocated or
  // queued.
  if (const int32_t refused = WatchDevice(device)) return refused;
  const uint32_t request = NewContentRequest(kIoRequestCheckDevice);
  if (request == 0) return kNoRequest;
  Request(request)->param2 = device;
  return QueueIoRequest(request, callback, user);
}

int32_t ContentRequestDeviceData(uint32_t name, uint32_t device, uint32_t result, uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(kIoRequestDeviceData);
  if (request == 0) return kNoRequest;
  auto record = Request(request);
  // Name and result are stored as plain addresses, not copied. The result storage must stay valid
  // until the worker has written it.
  record->param4 = name;
  record->param2 = device;
  record->param5 = result;
  return QueueIoRequest(request, callback, user);
}

namespace {

// Common path of create and open. Its slots are param1 user index, param2 device, param3 content
// type, param4 display name and param5 file name.
int32_t SubmitPackageRequest(uint8_t type, uint32_t user_index, uint32_t device, uint32_t content_type,
                             uint32_t display_name, uint32_t file_name, uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(type);
  if (request == 0) return kNoRequest;
  auto record = Request(request);
  record->options = uint8_t(GuestRef<DeviceWatch>(kDeviceWatch)->spare);  // never written: 0
  record->param1 = user_index;
  record->param2 = device;
  record->param3 = content_type;
  return QueueWithNames(request, display_name, file_name, record->param4, record->param5, callback, user);
}

}  // namespace

int32_t ContentRequestCreateAlways(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name,
                                   uint32_t /*unused*/, uint32_t callback, uint32_t user) {
  // Only the request type marks this as a create; the flags are chosen later, in the handler.
  return SubmitPackageRequest(kIoRequestContentCreate, user_index, device, kSavedGameType, display_name, file_name,
                              callback, user);
}

int32_t ContentRequestOpenExisting(uint32_t user_index, uint32_t device, uint32_t content_type,
                                   uint32_t display_name, uint32_t file_name, uint32_t callback, uint32_t user) {
  return SubmitPackageRequest(kIoRequestContentOpen, user_index, device, content_type, display_name, file_name,
                              callback, user);
}

// Carries no arguments, because the worker closes whatever is open under the one fixed root name.
int32_t ContentRequestCloseRoot(uint32_t callback, uint32_t user) {
  const uint32_t request = NewContentRequest(kIoRequestContentClose);
  if (request == 0) return kNoRequest;
  return QueueIoRequest(request, callback, user);
}

// Names go into param3 and param4 here, not param4 and param5 as for create and open, since image
// and size take the last two slots. The image is passed by address and must stay valid until the
// request has run.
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
  // The worker writes straight into this array, so it must have room for `capacity` entries and
  // live until the request completes. Note the order: entries in param5, capacity in param4.
  record->param5 = entries;
  record->param4 = capacity;
  return QueueIoRequest(request, callback, user);
}

// ---- worker routines ----------------------------------------------------------------

int32_t ReadDeviceData(uint32_t /*name: carried, not read*/, uint32_t device, uint32_t result) {
  // Here 1 is success and 0 is failure, unlike the other worker routines, where 0 or a positive
  // value is good. On failure the result block is left untouched.
  if (!WatchEnabled()) return 0;
  GuestStackFrame frame;
  const uint32_t data = frame.Allocate(sizeof(console::XDeviceData));
  if (CallGuest<uint32_t>(console::kXContentGetDeviceDataAddress, device, data) != 0) return 0;
  auto out = GuestRef<DeviceDataResult>(result);
  out->freeBytes = GuestRef<console::XDeviceData>(data)->freeBytes;
  out->totalBytes = GuestRef<console::XDeviceData>(data)->totalBytes;
  out->marker = kDeviceDataMarker;
  return 1;
}

// Serves both create and open; the flags make the difference. The package is attached under
// ContentRootName(), the same name CloseContentPackage uses.
int32_t OpenContentPackage(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t display_name,
                           uint32_t file_name, uint32_t flags) {
  const uint32_t event = NewContentEvent();
  GuestStackFrame frame;
  const uint32_t overlapped = NewOverlapped(frame, event);
  const uint32_t content = NewContentData(frame, device, content_type, display_name, file_name);
  const uint32_t started = content == 0 ? console::kErrorInvalidParameter
                                        : CallGuest<uint32_t>(console::kXContentCreateAddress, user_index,
                                                                      ContentRootName(), content, flags, 0u, 0u,
                                                                      overlapped);
  // Only a pending answer leaves something to wait for. A name that does not fit takes this exit
  // too, with no platform call made.
  if (started != console::kErrorIoPending) {
    console::CloseHandle(event);
    IoDebugPrint("content package could not be opened (flags %u, error %u)", flags, started);
    return -1;
  }
  // The pending operation uses both the event and the frame, so this wait must precede closing the
  // event and leaving the function.
  const uint32_t result = WaitOverlapped(overlapped);
  // A missing package gets its own code so that callers can tell it from other failures, which all
  // become kIoContentFailed.
  const int32_t status = result == 0 ? 0 : result == console::kErrorContentNotFound ? kIoContentMissing
                                                                                    : kIoContentFailed;
  console::CloseHandle(event);
  // Negative codes are returned as they are. A success still passes through MapIoError, with error
  // 0 and the device, so that function decides the final value.
  return status < 0 ? status : MapIoError(uint32_t(status), device);
}

int32_t OpenExistingContent(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t display_name,
                            uint32_t file_name) {
  return OpenContentPackage(user_index, device, content_type, display_name, file_name, kOpenExistingFlags);
}

int32_t CloseContentPackage() {
  const uint32_t event = NewContentEvent();
  GuestStackFrame frame;
  const uint32_t overlapped = NewOverlapped(frame, event);
  // The outcome is taken from the wait below, not from this call's return value.
  CallGuest<uint32_t>(console::kXContentCloseAddress, ContentRootName(), overlapped);
  const uint32_t result = WaitOverlapped(overlapped);
  console::CloseHandle(event);
  // Nothing open is no failure; a package that could not take its place
  // (the old one kept) is.
  return result == console::kErrorSuccess || result == console::kErrorNotFound ? 0 : kIoContentFailed;
}

int32_t SetContentThumbnail(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name,
                            uint32_t image, uint32_t size) {
  GuestStackFrame frame;
  const uint32_t content = NewContentData(frame, device, kSavedGameType, display_name, file_name);
  // The trailing 0 stands where an overlapped block would go, so the call finishes before
  // returning and needs no event or wait.
  const uint32_t result = content == 0 ? console::kErrorInvalidParameter
                                       : CallGuest<uint32_t>(console::kXContentSetThumbnailAddress, user_index,
                                                                     content, image, size, 0u);
  if (result == 0) return 0;
  IoDebugPrint("content thumbnail could not be set (error %u)", result);
  return -1;
}

int32_t DeleteContentPackage(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name) {
  const uint32_t event = NewContentEvent();
  GuestStackFrame frame;
  const uint32_t overlapped = NewOverlapped(frame, event);
  const uint32_t content = NewContentData(frame, device, kSavedGameType, display_name, file_name);
  // Starts as failure, so a name that does not fit or a call that does not start needs no further
  // assignment. A wait that ends in an error also gives -1, without a separate code for a missing
  // package.
  int32_t status = -1;
  const uint32_t started =
      content == 0 ? console::kErrorInvalidParameter : CallGuest<uint32_t>(console::kXContentDeleteAddress, user_index, content, overlapped);
  if (started == console::kErrorIoPending) {
    status = WaitOverlapped(overlapped) == 0 ? 0 : -1;
  } else {
    IoDebugPrint("content package could not be deleted (error %u)", started);
  }
  // Single exit for the event: started or not, it is closed once, and after any wait.
  console::CloseHandle(event);
  return status;
}

// Returns the block's address on success, or an error code. The caller then owns the block and
// must hand it to EndContentEnumeration. The first package is already in `entry`, so
// NextContentEnumeration starts with the second.
int32_t BeginContentEnumeration(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t entry) {
  if (!WatchEnabled()) return kIoWatchDisabled;
  GuestStackFrame frame;
  const uint32_t buffer_size = frame.Allocate(4);
  const uint32_t handle_word = frame.Allocate(4);
  // The 1 before the two addresses asks for one item per step, matching the single description
  // that EnumerateStep passes as its buffer.
  if (const uint32_t error =
          CallGuest<uint32_t>(console::kXContentCreateEnumeratorAddress, user_index, device, content_type,
                                  0u, 1u, buffer_size, handle_word)) {
    return MapIoError(error, device);
  }
  const uint32_t handle = Load<uint32_t>(handle_word);
  const uint32_t block = console::HeapAlloc(console::GetProcessHeap(), 0, sizeof(EnumerationBlock));
  // From here on the enumerator is open, so each failing exit must close it; after the allocation,
  // the block must be freed as well.
  if (block == 0) {
    console::CloseHandle(handle);
    return kIoOutOfMemory;
  }
  GuestRef<EnumerationBlock>(block)->enumerator = handle;
  const uint32_t content = frame.Allocate(sizeof(console::XContentData));
  // The first step is taken before the block is handed out. A listing with nothing in it therefore
  // fails here with a mapped error and leaves no block to end.
  if (const uint32_t error = EnumerateStep(frame, handle, content)) {
    console::CloseHandle(handle);
    console::HeapFree(console::GetProcessHeap(), 0, block);
    return MapIoError(error, device);
  }
  // Kept because later steps receive only the block, yet MapIoError needs the device.
  GuestRef<EnumerationBlock>(block)->deviceId = device;
  FillEntry(entry, content);
  // Address and error codes share one signed result, so the address has to lie below 0x80000000 to
  // be told apart from a negative error.
  return int32_t(block);
}

int32_t NextContentEnumeration(uint32_t block, uint32_t entry) {
  if (block == 0) return kIoNoEnumeration;
  auto record = GuestRef<EnumerationBlock>(block);
  GuestStackFrame frame;
  const uint32_t content = frame.Allocate(sizeof(console::XContentData));
  // The end of the listing arrives here like any other error. The entry is not written and the
  // block stays open, so the caller must still end the enumeration.
  if (const uint32_t error = EnumerateStep(frame, record->enumerator, content)) {
    return MapIoError(error, record->deviceId);
  }
  FillEntry(entry, content);
  return 0;
}

int32_t EndContentEnumeration(uint32_t block) {
  if (!WatchEnabled()) return kIoWatchDisabled;
  if (block == 0) return kIoNoEnumeration;
  // Read now, because the block is gone by the time the error is mapped.
  const uint32_t device = GuestRef<EnumerationBlock>(block)->deviceId;
  uint32_t close_error = 0;
  // The error is fetched before HeapFree runs, as that call could replace the last error. The
  // block is freed even when closing fails.
  if (console::CloseHandle(GuestRef<EnumerationBlock>(block)->enumerator) == 0) close_error = console::GetLastError();
  uint32_t free_error = 0;
  if (console::HeapFree(console::GetProcessHeap(), 0, block) == 0) free_error = console::GetLastError();
  // When both steps fail, the close error is the one reported; the free error is used only if
  // closing worked.
  if (close_error != 0) return MapIoError(close_error, device);
  return MapIoStatus(int32_t(free_error));
}

int32_t EnumerateAllContent(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t entries,
                            uint32_t capacity) {
  if (!WatchEnabled()) return kIoWatchDisabled;
  // Must precede the begin call, which writes one entry as soon as it succeeds.
  if (capacity == 0) return 0;
  const int32_t block = BeginContentEnumeration(user_index, device, content_type, entries);
  // If the first step fails, its error code is returned rather than a count of 0.
  if (block < 0) return block;
  // The begin call has already filled entry 0. With capacity 4 and three packages, the loop fills
  // entries 1 and 2, the next step fails, and 3 is returned.
  uint32_t count = 1;
  // The listing ends at the first failure: only entries actually filled count.
  while (count < capacity) {
    if (NextContentEnumeration(uint32_t(block), entries + count * uint32_t(sizeof(EnumerationEntry))) != 0) break;
    ++count;
  }
  // Needed after a full array as well as after a failed step. Its result is dropped, so a failing
  // close does not hide the entries already delivered.
  EndContentEnumeration(uint32_t(block));
  return int32_t(count);
}

// ---- handlers ---------------------------------------------------------------------

uint32_t HandleCheckDeviceRequest(uint32_t request) {
  // The status is whatever CheckWatchedDevice returns for the device in param2.
  return FinishContentRequest(request, CheckWatchedDevice(Request(request)->param2));
}

uint32_t HandleDeviceDataRequest(uint32_t request) {
  auto record = Request(request);
  // A status of 1 means the data was written and 0 that it was not.
  return FinishContentRequest(request, ReadDeviceData(record->param4, record->param2, record->param5));
}

uint32_t HandleContentCreateRequest(uint32_t request) {
  auto record = Request(request);
  // The content type is given as a constant here; param3, though filled by the front end, is not
  // read.
  return FinishContentRequest(request, OpenContentPackage(record->param1, record->param2, kSavedGameType, record->param4,
                                            record->param5, kCreateAlwaysFlags));
}

uint32_t HandleContentOpenRequest(uint32_t request) {
  auto record = Request(request);
  // Here param3 does count: the type chosen by the caller is passed on.
  return FinishContentRequest(request,
                OpenExistingContent(record->param1, record->param2, record->param3, record->param4, record->param5));
}

uint32_t HandleContentCloseRequest(uint32_t request) { return FinishContentRequest(request, CloseContentPackage()); }

uint32_t HandleContentThumbnailRequest(uint32_t request) {
  auto record = Request(request);
  // Slots follow ContentRequestThumbnail: names in param3 and param4, image in param5, size in
  // param6.
  return FinishContentRequest(request, SetContentThumbnail(record->param1, record->param2, record->param3, record->param4,
                                             record->param5, record->param6));
}

uint32_t HandleContentDeleteRequest(uint32_t request) {
  auto record = Request(request);
  // Names are expected in param4 and param5, as SubmitPackageRequest lays them out, and param3 is
  // not read.
  return FinishContentRequest(request, DeleteContentPackage(record->param1, record->param2, record->param4, record->param5));
}

uint32_t HandleEnumerationBeginRequest(uint32_t request) {
  auto record = Request(request);
  // On success the status holds the block address, which later next and end requests must carry in
  // param3.
  return FinishContentRequest(request, BeginContentEnumeration(record->param1, record->param2, record->param3, record->param5));
}

uint32_t HandleEnumerationNextRequest(uint32_t request) {
  auto record = Request(request);
  // The entry address comes from param1 here, while the begin request has it in param5.
  return FinishContentRequest(request, NextContentEnumeration(record->param3, record->param1));
}

uint32_t HandleEnumerationEndRequest(uint32_t request) {
  return FinishContentRequest(request, EndContentEnumeration(Request(request)->param3));
}

uint32_t HandleEnumerateAllRequest(uint32_t request) {
  auto record = Request(request);
  // param5 is passed before param4 on purpose: entries are in param5 and capacity in param4. The
  // status becomes the number of filled entries or an error code.
  return FinishContentRequest(request, EnumerateAllContent(record->param1, record->param2, record->param3, record->param5,
                                             record->param4));
}

}  // namespace game
