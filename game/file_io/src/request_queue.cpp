// The layer's state, the request pool and queue, path buffers, the worker
// thread, start-up and shut-down, and the storage-device watch set-up.
#include <spdlog/spdlog.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "console/files.h"
#include "console/handles.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/timing.h"
#include "console/xnotify.h"
#include "file_layer_internal.h"
#include "rex/logging.h"

namespace game {

using namespace file_layer;

namespace {

constexpr uint32_t kAllocAttempts = 240;
constexpr uint32_t kAllocRetryMs = 8;
constexpr uint32_t kWorkerStackSize = 0x18000;
constexpr int32_t kWorkerPriority = 1;
constexpr int32_t kLastRequestId = 0x7FFFFFFF;

// Handlers by request type; types without one finish with kIoBadArgument.
constexpr auto kHandlers = [] {
  std::array<IoRequestHandler, kIoRequestTypeCount> table{};
  table[kIoRequestRead] = &HandleReadRequest;
  table[kIoRequestWrite] = &HandleWriteRequest;
  table[kIoRequestSeek] = &HandleSeekRequest;
  table[kIoRequestCopyData] = &HandleCopyDataRequest;
  table[kIoRequestCopy] = &HandleCopyRequest;
  table[kIoRequestCopyTree] = &CopyTreeStep;
  table[kIoRequestDelete] = &HandleDeleteRequest;
  table[kIoRequestDeleteTree] = &DeleteTreeStep;
  table[kIoRequestMove] = &HandleMoveRequest;
  table[kIoRequestMoveTree] = &MoveTreeStep;
  table[kIoRequestOpen] = &HandleOpenRequest;
  table[kIoRequestClose] = &HandleFileCloseRequest;
  table[kIoRequestSize] = &HandleSizeRequest;
  table[kIoRequestFileInfo] = &HandleFileInfoRequest;
  table[kIoRequestFindFirst] = &HandleFindFirstRequest;
  table[kIoRequestFindNext] = &HandleFindNextRequest;
  table[kIoRequestFindClose] = &HandleFindCloseRequest;
  table[kIoRequestGetMapping] = &HandleGetMappingRequest;
  table[kIoRequestSetMapping] = &HandleSetMappingRequest;
  table[kIoRequestCreateDirectory] = &HandleCreateDirectoryRequest;
  table[kIoRequestNoOp] = &HandleNoOpRequest;
  table[kIoRequestCheckDevice] = &HandleCheckDeviceRequest;
  table[kIoRequestDeviceData] = &HandleDeviceDataRequest;
  table[kIoRequestContentCreate] = &HandleContentCreateRequest;
  table[kIoRequestContentOpen] = &HandleContentOpenRequest;
  table[kIoRequestContentClose] = &HandleContentCloseRequest;
  table[kIoRequestContentThumbnail] = &HandleContentThumbnailRequest;
  table[kIoRequestContentDelete] = &HandleContentDeleteRequest;
  table[kIoRequestEnumerationBegin] = &HandleEnumerationBeginRequest;
  table[kIoRequestEnumerationNext] = &HandleEnumerationNextRequest;
  table[kIoRequestEnumerationEnd] = &HandleEnumerationEndRequest;
  table[kIoRequestEnumerateAll] = &HandleEnumerateAllRequest;
  return table;
}();

std::atomic_ref<uint32_t> StateWord() { return std::atomic_ref<uint32_t>(Globals()->state.raw_word()); }

uint32_t PathBufferAddress(uint32_t index) {
  return FileLayerAddress(offsetof(FileLayerGlobals, pathBuffers) + offsetof(PathBufferPool, entries) +
                          index * sizeof(PathBufferEntry) + offsetof(PathBufferEntry, buffer));
}

uint32_t WorkerThreadHandle() {
  std::lock_guard lock(Lock());
  return Globals()->workerThread;
}

uint32_t BusySemaphore() { return Globals()->busySemaphore; }

// Links the record in front of the first record of a greater priority
// number; the lock is held.
int32_t InsertLocked(uint32_t request, int32_t priority) {
  uint32_t previous = kRequestQueueHead;
  for (;;) {
    const uint32_t next = Request(previous)->next;
    if (next == 0) return -1;
    if (Request(next)->priority > priority) {
      Request(request)->next = next;
      Request(previous)->next = request;
      return 0;
    }
    previous = next;
  }
}

void ReturnParam(rex::be<uint32_t>& param) {
  ReturnPathBuffer(param);
  param = 0;
}

// Told whenever a request leaves the queue (and when the queue is reset).
std::condition_variable& RequestLeft() {
  static std::condition_variable left;
  return left;
}

// Whether the request is queued; the caller holds the lock.
bool Queued(int32_t id) {
  for (uint32_t request = Request(kRequestQueueHead)->next; request != 0; request = Request(request)->next) {
    if (Request(request)->id == id) return true;
  }
  return false;
}

}  // namespace

namespace file_layer {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

int32_t LoadState() { return int32_t(rex::ByteSwap(StateWord().load(std::memory_order_acquire))); }

void StoreState(int32_t state) { StateWord().store(rex::ByteSwap(uint32_t(state)), std::memory_order_release); }

}  // namespace file_layer

int32_t FileLayerState() { return LoadState(); }

int32_t MapIoStatus(int32_t value) { return value > 0 ? IoSystemError(uint32_t(value)) : value; }

int32_t MapIoError(uint32_t error, uint32_t device_index) {
  if (error == console::kErrorDeviceNotConnected) ReportDeviceRemoval(device_index);
  return MapIoStatus(int32_t(error));
}

int32_t MapIoErrorPumping(uint32_t error) {
  if (error == console::kErrorDeviceNotConnected) PumpIoNotifications();
  return MapIoStatus(int32_t(error));
}

void IoDebugPrint(const char* format, ...) {
  static const rex::LogCategoryId category = rex::RegisterLogCategory("core");
  auto* log = rex::GetLoggerRaw(category);
  if (log == nullptr || !log->should_log(spdlog::level::debug)) return;
  char text[256];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  log->debug("[io] {}", text);
}

// ---- pool and queue -----------------------------------------------------------

uint32_t FindFreeIoRequest(uint8_t type) {
  std::lock_guard lock(Lock());
  for (uint32_t i = 0; i < kRequestPoolSize; ++i) {
    FileRequest& record = Globals()->requestPool[i];
    if (record.type == kIoRequestFree) {
      // A fresh record: nothing of its last use is taken for a parameter.
      std::memset(&record, 0, sizeof(FileRequest));
      record.type = type;
      return kRequestPool + i * uint32_t(sizeof(FileRequest));
    }
  }
  return 0;
}

uint32_t AllocIoRequest(uint8_t type) {
  for (uint32_t attempt = 1;; ++attempt) {
    if (const uint32_t request = FindFreeIoRequest(type)) return request;
    if (attempt == kAllocAttempts) return 0;
    console::Sleep(kAllocRetryMs);
  }
}

int32_t QueueIoRequest(uint32_t request, uint32_t callback, uint32_t user) {
  auto record = Request(request);
  record->callback = callback;
  record->user = user;
  record->status = 0;
  int32_t id;
  {
    std::lock_guard lock(Lock());
    const int32_t counter = Globals()->queue.idCounter;
    id = counter >= kLastRequestId ? 1 : counter + 1;
    record->id = id;
    if (InsertLocked(request, record->priority) == 0) {
      Globals()->queue.idCounter = id;
    } else {
      id = -1;
    }
  }
  if (id < 0) {
    FreeIoRequest(request);
    return -1;
  }
  console::ResumeThread(WorkerThreadHandle());
  return id;
}

int32_t InsertRequestByPriority(uint32_t request, int32_t priority) {
  std::lock_guard lock(Lock());
  return InsertLocked(request, priority);
}

int32_t UnlinkRequest(uint32_t request) {
  std::lock_guard lock(Lock());
  for (uint32_t previous = kRequestQueueHead; Request(previous)->next != 0; previous = Request(previous)->next) {
    if (Request(previous)->next == request) {
      Request(previous)->next = Request(request)->next;
      RequestLeft().notify_all();
      return 0;
    }
  }
  return -1;
}

uint32_t GetRequestQueue() { return kRequestQueueHead; }

int32_t IsIoRequestPending(int32_t id) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  if (id < 1) return 0;
  std::lock_guard lock(Lock());
  return Queued(id) ? 1 : 0;
}

void AwaitIoRequest(int32_t id) {
  if (id < 1) return;
  std::unique_lock lock(Lock());
  RequestLeft().wait(lock, [&] { return LoadState() != 0 || !Queued(id); });
}

void FreeIoRequest(uint32_t request) {
  auto record = Request(request);
  const uint8_t type = record->type;
  if (type >= 5 && type <= 10) {
    ReturnParam(record->param5);
    ReturnParam(record->param3);
    ReturnParam(record->param6);  // the destination a copy was to replace
    if (const uint32_t searches = record->param1) {
      for (int32_t level = std::min<int32_t>(record->progress, kMaxTreeDepth); level >= 0; --level) {
        const uint32_t search = Load<uint32_t>(searches + 4 * uint32_t(level));
        if (search != console::kInvalidHandleValue) console::CloseHandle(search);
      }
      ReturnParam(record->param1);
    }
  } else if (type == 11 || type == 14 || type == 15 || (type >= 18 && type <= 23) || type == 29 || type == 32) {
    ReturnParam(record->param3);
  } else if (type == 24 || type == 25 || type == 28) {
    if (record->param4 != 0) {
      ReturnParam(record->param4);
      ReturnParam(record->param5);
    }
  } else if (type == 27) {
    if (record->param3 != 0) {
      ReturnParam(record->param3);
      ReturnParam(record->param4);
    }
  }
  std::lock_guard lock(Lock());
  record->type = kIoRequestFree;
}

// ---- path buffers --------------------------------------------------------------

uint32_t TakePathBuffer() {
  std::lock_guard lock(Lock());
  for (uint32_t i = 0; i < kPathBufferCount; ++i) {
    PathBufferEntry& entry = Globals()->pathBuffers.entries[i];
    if (entry.inUse == 0) {
      entry.inUse = 1;
      return PathBufferAddress(i);
    }
  }
  return 0;
}

uint32_t TakePathBufferWait() {
  for (;;) {
    if (const uint32_t buffer = TakePathBuffer()) return buffer;
    console::Sleep(kAllocRetryMs);
  }
}

void ReturnPathBuffer(uint32_t buffer) {
  std::lock_guard lock(Lock());
  for (uint32_t i = 0; i < kPathBufferCount; ++i) {
    if (PathBufferAddress(i) == buffer) Globals()->pathBuffers.entries[i].inUse = 0;
  }
}

void ResetRequestQueue() {
  std::lock_guard lock(Lock());
  auto globals = Globals();
  std::memset(globals->requestPool, 0, sizeof(globals->requestPool));
  std::memset(&globals->queue, 0, sizeof(RequestQueue));
  std::memset(&globals->quitRequest, 0, sizeof(FileRequest));
  globals->queue.head.next = kRequestQueueTail;
  globals->queue.head.priority = 0;
  globals->queue.tail.priority = kQueueTailPriority;
  globals->queue.idCounter = 0;
  std::memset(&globals->pathBuffers, 0, sizeof(globals->pathBuffers));
  RequestLeft().notify_all();
}

// ---- worker -----------------------------------------------------------------------

void WaitForIoWorkerIdle() {
  console::WaitForSingleObject(BusySemaphore(), console::kInfinite);
  console::ReleaseSemaphore(BusySemaphore(), 1, 0);
}

namespace {

// The tests' hold on the worker: while it stands the worker takes no
// request (it waits on the condition, no spin).
struct WorkerHold {
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;
};
WorkerHold& Hold() {
  static WorkerHold hold;
  return hold;
}
void WaitWhileHeld() {
  WorkerHold& h = Hold();
  std::unique_lock lock(h.lock);
  h.changed.wait(lock, [&] { return !h.held; });
}

}  // namespace

void HoldIoRequests(bool hold) {
  WorkerHold& h = Hold();
  {
    std::lock_guard lock(h.lock);
    h.held = hold;
  }
  h.changed.notify_all();
}

uint32_t IoWorkerThread(uint32_t) {
  for (;;) {
    // Idle until a request wakes the thread. A wake-up that comes before the
    // suspend cancels it, so a request queued meanwhile is not missed.
    console::ReleaseSemaphore(BusySemaphore(), 1, 0);
    console::SuspendThread(WorkerThreadHandle());
    console::WaitForSingleObject(BusySemaphore(), console::kInfinite);
    for (;;) {
      WaitWhileHeld();
      uint32_t request;
      {
        std::lock_guard lock(Lock());
        request = Request(kRequestQueueHead)->next;
      }
      auto record = Request(request);
      const int8_t type = int8_t(record->type);
      if (type <= 0) break;
      if (type >= kIoRequestQuit) {
        console::ReleaseSemaphore(BusySemaphore(), 1, 0);
        console::ExitThread(1);
      }
      uint32_t finished = 1;
      if (const IoRequestHandler handler = kHandlers[uint32_t(type)]) {
        finished = handler(request);
      } else {
        record->status = kIoBadArgument;
      }
      if (finished == 0) continue;
      if (const uint32_t callback = record->callback) {
        const uint32_t again = CallGuest<uint32_t>(callback, int32_t(record->id), int32_t(record->status),
                                                   uint32_t(record->user));
        if (record->status < 0 && again == 1) {
          record->status = 0;
          continue;
        }
      } else if (const uint32_t user = record->user) {
        Store<int32_t>(user, record->status);
      }
      if (UnlinkRequest(request) != 0) continue;
      FreeIoRequest(request);
    }
  }
}

int32_t StartIoWorker() {
  auto globals = Globals();
  const uint32_t semaphore = console::CreateSemaphore(0, 0, 1, 0);
  if (semaphore == 0) return int32_t(console::GetLastError());
  globals->busySemaphore = semaphore;
  uint32_t thread;
  {
    // The worker reads its own handle under the lock: it sees it stored.
    std::lock_guard lock(Lock());
    thread = console::CreateThread(0, kWorkerStackSize, rex::HostRoutineAddress<&IoWorkerThread>(), 0, 0,
                                   FileLayerAddress(offsetof(FileLayerGlobals, workerThreadId)));
    globals->workerThread = thread;
  }
  if (thread == 0) {
    const uint32_t error = console::GetLastError();
    console::CloseHandle(semaphore);
    return int32_t(error);
  }
  if (console::SetThreadPriority(thread, kWorkerPriority) == 0) {
    const uint32_t error = console::GetLastError();
    console::CloseHandle(thread);
    console::CloseHandle(semaphore);
    return int32_t(error);
  }
  WaitForIoWorkerIdle();
  return 0;
}

void StopIoWorker() {
  // The quit request has a record of its own, so the stop never waits for
  // the pool.
  const uint32_t request = FileLayerAddress(offsetof(FileLayerGlobals, quitRequest));
  std::memset(&Globals()->quitRequest, 0, sizeof(FileRequest));
  Request(request)->type = kIoRequestQuit;
  Request(request)->priority = kDefaultIoPriority;
  QueueIoRequest(request, 0, 0);
  WaitForIoWorkerIdle();
  const uint32_t thread = Globals()->workerThread;
  console::WaitForSingleObject(thread, console::kInfinite);
  console::CloseHandle(thread);
  console::CloseHandle(BusySemaphore());
}

int32_t StartFileIo() {
  if (LoadState() == 0) return 0;
  ResetFileTables();
  ForgetSearches();
  ResetRequestQueue();
  CreateOpenFileTable();
  CreateIoNotificationListener();
  const int32_t result = StartIoWorker();
  StoreState(result == 0 ? 0 : kIoStartFailed);
  return result;
}

void StopFileIo() {
  if (LoadState() != 0) return;
  StopIoWorker();
  DeleteOpenFileTable();
  ResetRequestQueue();
  StoreState(kIoStopped);
}

// ---- image data and routines ----------------------------------------------------

void WriteFileIoData() {
  auto globals = Globals();
  std::array<std::string, std::size(kGameDeviceNames) + 1> names;
  std::copy(std::begin(kGameDeviceNames), std::end(kGameDeviceNames), names.begin());
  names.back() = std::string(kContentRootNameText) + ":";
  uint32_t text = FileLayerAddress(offsetof(FileLayerGlobals, deviceNames));
  for (std::size_t i = 0; i < names.size(); ++i) {
    globals->deviceNameTable[i] = text;
    StoreText(text, names[i]);
    text += uint32_t(names[i].size() + 1);
  }
  globals->deviceNameTable[names.size()] = 0;
  StoreText(FileLayerAddress(offsetof(FileLayerGlobals, matchAllPattern)), "*");
  StoreText(ContentRootName(), kContentRootNameText);
  StoreState(kIoStopped);
}

void RegisterFileIoRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&IoWorkerThread>(), &rex::GuestAdapter<&IoWorkerThread>);
}

}  // namespace game
