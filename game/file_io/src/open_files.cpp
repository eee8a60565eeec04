// The open-file table, the synchronous file operations and the front-end
// request operations.
#include <cstring>

#include "console/files.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/threads.h"
#include "file_layer_internal.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace file_layer;

namespace {

constexpr int32_t kLastHandle = 0x7FFFFFFF;

GuestRef<OpenFileTable> Table() { return GuestRef<OpenFileTable>(Globals()->openFileTable); }

uint32_t SlotAddress(uint32_t index) {
  return Globals()->openFileTable + uint32_t(offsetof(OpenFileTable, slots) + index * sizeof(OpenFileSlot));
}

// The slot in use that carries the handle number, 0 when none; the lock is
// held.
uint32_t FindSlotLocked(int32_t handle) {
  if (handle == 0 || Globals()->openFileTable == 0) return 0;
  for (uint32_t i = 0; i < kOpenFileSlotCount; ++i) {
    if (Table()->slots[i].handleNumber == handle) return SlotAddress(i);
  }
  return 0;
}

// The queue priority of a file's requests.
int16_t FilePriority(uint32_t slot) { return int16_t(Slot(slot)->priorityWord & 0xFFFF); }

// Takes a record and fills what every request on an open file carries.
int32_t SubmitFileRequest(uint8_t type, uint32_t slot, uint32_t param1, uint32_t param2, uint32_t param3,
                          uint32_t callback, uint32_t user) {
  const uint32_t request = AllocIoRequest(type);
  if (request == 0) return kIoNoFreeRequest;
  auto record = Request(request);
  record->priority = FilePriority(slot);
  record->subject = slot;
  record->progress = 0;
  record->param1 = param1;
  record->param2 = param2;
  record->param3 = param3;
  return QueueIoRequest(request, callback, user);
}

}  // namespace

// ---- the table --------------------------------------------------------------------

int32_t CreateOpenFileTable() {
  const uint32_t table = console::OperatorNew(sizeof(OpenFileTable));
  Globals()->openFileTable = table;
  if (table == 0) return -1;
  std::memset(GuestToHost(table), 0, sizeof(OpenFileTable));
  return 0;
}

void DeleteOpenFileTable() { console::OperatorDelete(Globals()->openFileTable); }

int32_t ClaimOpenFileSlot() {
  std::lock_guard lock(Lock());
  if (Globals()->openFileTable == 0) return -1;
  for (uint32_t i = 0; i < kOpenFileSlotCount; ++i) {
    OpenFileSlot& slot = Table()->slots[i];
    if (slot.handleNumber == 0) {
      const int32_t last = Table()->lastHandle;
      const int32_t number = last >= kLastHandle ? 1 : last + 1;
      Table()->lastHandle = number;
      slot.handleNumber = number;
      return number;
    }
  }
  return -1;
}

int32_t ReleaseOpenFileSlot(int32_t handle) {
  std::lock_guard lock(Lock());
  const uint32_t slot = FindSlotLocked(handle);
  if (slot == 0) return -1;
  Slot(slot)->handleNumber = 0;
  return 0;
}

uint32_t LookupIoHandle(int32_t handle) {
  std::lock_guard lock(Lock());
  return FindSlotLocked(handle);
}

// ---- synchronous operations ----------------------------------------------------------

int32_t OpenFileInSlot(uint32_t system_path, uint32_t device_index, uint32_t sector_size, uint32_t access,
                       uint32_t creation_disposition, int32_t priority, uint32_t options) {
  const int32_t number = ClaimOpenFileSlot();
  if (number < 0) return kIoNoFreeSlot;
  const uint32_t slot_address = LookupIoHandle(number);
  auto slot = Slot(slot_address);
  slot->sectorSize = sector_size;
  slot->position = 0;
  slot->deviceIndex = device_index;
  slot->priorityWord = priority;
  slot->creationDisposition = creation_disposition;
  uint32_t desired = 0, share = 0;
  if (access & kIoAccessRead) {
    desired = console::kGenericRead;
    share = console::kFileShareRead;
  }
  if (access & kIoAccessWrite) {
    desired |= console::kGenericWrite;
    share = 0;
  }
  slot->access = desired;
  uint32_t flags = (access & kIoAccessWrite) ? console::kFileFlagOverlapped
                                             : console::kFileFlagOverlapped | console::kFileFlagNoBuffering;
  if (options & kIoOptionNoBuffering) flags |= console::kFileFlagNoBuffering;
  slot->flagsAndAttributes = flags;
  const uint32_t handle = console::CreateFile(system_path, desired, share, 0, creation_disposition, flags, 0);
  slot->systemHandle = handle;
  if (handle == console::kInvalidHandleValue) {
    const uint32_t error = console::GetLastError();
    ReleaseOpenFileSlot(number);
    return MapIoError(error, device_index);
  }
  return number;
}

int32_t OpenFile(uint32_t path, uint32_t access, uint32_t creation_disposition, int32_t priority, uint32_t options) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  GuestStackFrame frame;
  const uint32_t system_path = frame.Allocate(kPathBufferSize);
  const uint32_t sector_size = frame.Allocate(4);
  const int32_t device = ResolveGamePath(path, system_path, sector_size);
  if (device < 0) return device;
  return OpenFileInSlot(system_path, uint32_t(device), console::kSectorSize, access, creation_disposition, priority,
                        options);
}

int32_t OpenResolvedFile(uint32_t system_path, uint32_t access, uint32_t creation_disposition, int32_t priority,
                         uint32_t options) {
  return OpenFileInSlot(system_path, 0, console::kSectorSize, access, creation_disposition, priority, options);
}

int32_t CloseFile(int32_t handle) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  const uint32_t slot = LookupIoHandle(handle);
  if (slot == 0) return kIoBadArgument;
  const uint32_t system_handle = Slot(slot)->systemHandle;
  ForgetReadMemo(system_handle);
  int32_t result = 0;
  if (console::CloseHandle(system_handle) == 0) result = MapIoError(console::GetLastError(), Slot(slot)->deviceIndex);
  ReleaseOpenFileSlot(handle);
  return result;
}

int32_t GetFileSizeNow(int32_t handle) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  const uint32_t slot = LookupIoHandle(handle);
  if (slot == 0) return kIoBadArgument;
  const uint32_t size = console::GetFileSize(Slot(slot)->systemHandle, 0);
  if (size == console::kInvalidFileSize) return MapIoError(console::GetLastError(), Slot(slot)->deviceIndex);
  return int32_t(size);
}

int64_t ComputeSeekPosition(uint32_t slot, uint32_t offset, uint32_t origin) {
  const uint32_t position = Slot(slot)->position;
  switch (origin) {
    case kSeekFromStart: return offset;
    case kSeekFromCurrent: return uint32_t(position + offset);
    case kSeekFromEnd: {
      // A failed size query is reported, never taken for a size; a size of
      // 2 GiB or more is a size (the 32-bit word is unsigned).
      if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
      console::SetLastError(console::kErrorSuccess);
      const uint32_t size = console::GetFileSize(Slot(slot)->systemHandle, 0);
      if (size == console::kInvalidFileSize && console::GetLastError() != console::kErrorSuccess) {
        return MapIoError(console::GetLastError(), Slot(slot)->deviceIndex);
      }
      return uint32_t(size - 1 - offset);
    }
    default: return position;
  }
}

// ---- front-end requests ---------------------------------------------------------------

int32_t SubmitPathRequest(uint8_t type, uint32_t path, uint32_t param1, uint32_t param2, uint8_t options,
                          int32_t priority, uint32_t callback, uint32_t user) {
  const std::string_view text = GuestText(path, kMaxRequestPath + 1);
  if (text.size() > kMaxRequestPath) return kIoBadPath;
  const uint32_t request = AllocIoRequest(type);
  if (request == 0) return kIoNoFreeRequest;
  auto record = Request(request);
  record->options = options;
  record->priority = int16_t(priority);
  record->subject = 0;
  record->progress = 0;
  record->param1 = param1;
  record->param2 = param2;
  const uint32_t buffer = TakePathBufferWait();
  StoreText(buffer, text);
  record->param3 = buffer;
  return QueueIoRequest(request, callback, user);
}

int32_t SubmitOpenRequest(uint32_t path, uint32_t access, uint32_t creation_disposition, int32_t priority,
                          uint32_t options, uint32_t callback, uint32_t user) {
  return SubmitPathRequest(kIoRequestOpen, path, access, creation_disposition, uint8_t(options), priority, callback,
                           user);
}

int32_t SubmitReadRequest(uint32_t slot, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user) {
  return SubmitFileRequest(kIoRequestRead, slot, buffer, size, size, callback, user);
}

int32_t SubmitWriteRequest(uint32_t slot, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user) {
  return SubmitFileRequest(kIoRequestWrite, slot, buffer, size, size, callback, user);
}

int32_t SubmitSeekRequest(uint32_t slot, uint32_t offset, uint32_t origin, uint32_t callback, uint32_t user) {
  return SubmitFileRequest(kIoRequestSeek, slot, offset, origin, 0, callback, user);
}

int32_t SubmitFileCloseRequest(int32_t handle, uint32_t callback, uint32_t user) {
  const uint32_t slot = LookupIoHandle(handle);
  if (slot == 0) return kIoBadArgument;
  return SubmitFileRequest(kIoRequestClose, slot, 0, 0, uint32_t(handle), callback, user);
}

int32_t SubmitSizeRequest(uint32_t slot, uint32_t callback, uint32_t user) {
  return SubmitFileRequest(kIoRequestSize, slot, 0, 0, 0, callback, user);
}

int32_t SubmitFindFirstRequest(uint32_t pattern, uint32_t info, uint32_t callback, uint32_t user) {
  return SubmitPathRequest(kIoRequestFindFirst, pattern, info, sizeof(FileInfoRecord), 0, kDefaultIoPriority,
                           callback, user);
}

int32_t SubmitFindNextRequest(int32_t search, uint32_t info, uint32_t callback, uint32_t user) {
  const uint32_t request = AllocIoRequest(kIoRequestFindNext);
  if (request == 0) return kIoNoFreeRequest;
  auto record = Request(request);
  record->priority = kDefaultIoPriority;
  record->param1 = info;
  record->param3 = uint32_t(search);
  return QueueIoRequest(request, callback, user);
}

int32_t SubmitFindCloseRequest(int32_t search, uint32_t callback, uint32_t user) {
  const uint32_t request = AllocIoRequest(kIoRequestFindClose);
  if (request == 0) return kIoNoFreeRequest;
  auto record = Request(request);
  record->priority = kDefaultIoPriority;
  record->param3 = uint32_t(search);
  return QueueIoRequest(request, callback, user);
}

int32_t OpenFileRequest(uint32_t path, uint32_t access, uint32_t creation_disposition, int32_t priority,
                        uint32_t options, uint32_t callback, uint32_t user) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  if (callback == 0) return kIoBadArgument;
  if (const int32_t device = FindDeviceIndex(path); device < 0) return device;
  return SubmitOpenRequest(path, access, creation_disposition, priority, options, callback, user);
}

namespace {

// The state check and slot look-up of the operations on an open file.
template <typename Submit> int32_t OnOpenFile(int32_t handle, Submit submit) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  const uint32_t slot = LookupIoHandle(handle);
  if (slot == 0) return kIoBadArgument;
  return submit(slot);
}

}  // namespace

int32_t ReadFileAsync(int32_t handle, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user) {
  return OnOpenFile(handle, [&](uint32_t slot) { return SubmitReadRequest(slot, buffer, size, callback, user); });
}

int32_t WriteFileAsync(int32_t handle, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user) {
  return OnOpenFile(handle, [&](uint32_t slot) { return SubmitWriteRequest(slot, buffer, size, callback, user); });
}

int32_t SeekFileAsync(int32_t handle, uint32_t offset, uint32_t origin, uint32_t callback, uint32_t user) {
  return OnOpenFile(handle, [&](uint32_t slot) { return SubmitSeekRequest(slot, offset, origin, callback, user); });
}

int32_t CloseFileAsync(int32_t handle, uint32_t callback, uint32_t user) {
  return OnOpenFile(handle, [&](uint32_t) { return SubmitFileCloseRequest(handle, callback, user); });
}

int32_t GetFileSizeAsync(int32_t handle, uint32_t callback, uint32_t user) {
  return OnOpenFile(handle, [&](uint32_t slot) { return SubmitSizeRequest(slot, callback, user); });
}

int32_t FindFirstFileAsync(uint32_t pattern, uint32_t info, uint32_t callback, uint32_t user) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  if (const int32_t device = FindDeviceIndex(pattern); device < 0) return device;
  return SubmitFindFirstRequest(pattern, info, callback, user);
}

int32_t FindNextFileAsync(int32_t search, uint32_t info, uint32_t callback, uint32_t user) {
  return SubmitFindNextRequest(search, info, callback, user);
}

int32_t FindCloseAsync(int32_t search, uint32_t callback, uint32_t user) {
  return SubmitFindCloseRequest(search, callback, user);
}

// ---- handlers -----------------------------------------------------------------------

uint32_t HandleOpenRequest(uint32_t request) {
  auto record = Request(request);
  record->status = OpenFile(record->param3, record->param1, record->param2, record->priority, record->options);
  return 1;
}

uint32_t HandleSeekRequest(uint32_t request) {
  auto record = Request(request);
  const uint32_t slot = record->subject;
  const int64_t position = ComputeSeekPosition(slot, record->param1, record->param2);
  if (position < 0) {
    record->status = int32_t(position);
    return 1;
  }
  record->param3 = uint32_t(position);
  record->progress = int32_t(position);
  Slot(slot)->position = uint32_t(position);
  record->status = int32_t(position);
  return 1;
}

uint32_t HandleFileCloseRequest(uint32_t request) {
  auto record = Request(request);
  if (const uint32_t slot = record->subject) {
    const uint32_t system_handle = Slot(slot)->systemHandle;
    ForgetReadMemo(system_handle);
    if (console::CloseHandle(system_handle) == 0) {
      record->status = MapIoError(console::GetLastError(), Slot(slot)->deviceIndex);
    }
  } else {
    record->status = kIoBadArgument;
  }
  ReleaseOpenFileSlot(int32_t(record->param3));
  record->subject = 0;
  return 1;
}

uint32_t HandleSizeRequest(uint32_t request) {
  auto record = Request(request);
  if (const uint32_t slot = record->subject) {
    const uint32_t size = console::GetFileSize(Slot(slot)->systemHandle, 0);
    record->status = size == console::kInvalidFileSize ? MapIoError(console::GetLastError(), Slot(slot)->deviceIndex)
                                                       : int32_t(size);
  } else {
    record->status = kIoBadArgument;
  }
  return 1;
}

}  // namespace game
