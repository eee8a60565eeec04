// Moving file data on the worker: sector-aligned reads through the
// TransferBuffer and its ReadMemo, and the read, write and copy handlers.
#include <algorithm>
#include <cstring>

#include "console/files.h"
#include "console/handles.h"
#include "console/status.h"
#include "console/threads.h"
#include "file_layer_internal.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace file_layer;

namespace {

// Says which handle, offset and count the contents of the TransferBuffer came from. An invalid
// handle value means the contents answer for no file.
GuestRef<ReadMemo> Memo() { return GuestRef<ReadMemo>(kReadMemo); }

// Fills an overlapped record for a transfer at `offset`.
void SetOverlapped(uint32_t record, uint32_t offset, uint32_t event) {
  GuestRef<console::FileOverlapped> overlapped(record);
  overlapped->internal = 0;
  overlapped->internalHigh = 0;
  overlapped->offset = offset;
  // Offsets are 32 bits wide throughout, so the upper half is zero for each transfer.
  overlapped->offsetHigh = 0;
  overlapped->event = event;
}

// The ranges must not overlap, as memcpy requires.
void CopyGuest(uint32_t destination, uint32_t source, uint32_t size) {
  std::memcpy(GuestToHost(destination), GuestToHost(source), size);
}

// An unnamed auto-reset event, initially unset: a finished wait clears it, so one event can serve
// several transfers in turn. The caller closes it.
uint32_t NewFileEvent() { return console::CreateEvent(0, 0, 0, 0); }

}  // namespace

// Leaves the data at the start of the TransferBuffer and its size at `bytes_read`; returns 0 or
// the system error, not yet mapped. A hit needs the same handle, the same starting offset and a
// remembered count at least as large. After a read of 4096 bytes at offset 8192, a request for
// 2048 at 8192 hits, but one at 10240 reads again although its bytes are in the buffer.
uint32_t ReadThroughMemo(uint32_t system_handle, uint32_t count, uint32_t bytes_read, uint32_t overlapped) {
  // The memo is read and changed under the lock: CloseFile forgets it on
  // the caller's thread. The TransferBuffer itself is the worker's alone.
  auto memo = Memo();
  const uint32_t offset = GuestRef<console::FileOverlapped>(overlapped)->offset;
  {
    std::lock_guard lock(Lock());
    if (memo->handle == system_handle && memo->offset == offset && memo->count >= count) {
      // The data is already there; the caller still learns how much of it.
      Store<uint32_t>(bytes_read, std::min<uint32_t>(count, memo->bytes));
      // No transfer was started, so the event in the overlapped record is not signalled; a caller
      // must not wait on it after this function returns.
      return 0;
    }
  }
  // A failed read may already have overwritten part of the buffer, so the memo must stop vouching
  // for the earlier contents. Hands the error back so that it can be returned directly.
  auto forget = [&](uint32_t error) {
    std::lock_guard lock(Lock());
    memo->handle = console::kInvalidHandleValue;
    return error;
  };
  if (console::ReadFile(system_handle, kTransferBuffer, count, bytes_read, overlapped) == 0) {
    const uint32_t error = console::GetLastError();
    // A pending result only means that the read has started; its outcome comes from
    // GetOverlappedResult below.
    if (error != console::kErrorIoPending) return forget(error);
  }
  // Waits without the lock, which other threads need in the meantime.
  console::WaitForSingleObject(GuestRef<console::FileOverlapped>(overlapped)->event, console::kInfinite);
  if (console::GetOverlappedResult(system_handle, overlapped, bytes_read, 0) == 0) {
    return forget(console::GetLastError());
  }
  std::lock_guard lock(Lock());
  memo->handle = system_handle;
  memo->offset = offset;
  memo->count = count;
  // The count asked for and the bytes received are kept apart because a read at the end of the
  // file comes up short. With `count` 2048 and `bytes` 700, a later request for 512 reports 512
  // and one for 2048 reports 700.
  memo->bytes = Load<uint32_t>(bytes_read);
  return 0;
}

// The system may give a closed handle's value to another file, which would then match the old
// contents. A memo belonging to a different handle is left alone.
void ForgetReadMemo(uint32_t system_handle) {
  std::lock_guard lock(Lock());
  if (Memo()->handle == system_handle) Memo()->handle = console::kInvalidHandleValue;
}

uint32_t GetTransferBuffer() { return Globals()->transferBufferRef; }

// Rounds the transfer size down to whole sectors: a size of 5000 with sectors of 2048 gives 4096.
// A sector size of 0 gives the full size and avoids dividing by zero.
uint32_t TransferSpan(uint32_t sector_size) {
  const uint32_t size = Globals()->transferSize;
  return sector_size == 0 ? size : size / sector_size * sector_size;
}

int32_t ReadOpenFile(uint32_t slot, uint32_t buffer, uint32_t count) {
  return ReadOpenFileUnaligned(slot, buffer, count, Slot(slot)->sectorSize);
}

// Reads from the slot's position but does not move it; that is left to the caller. Returns the
// number of bytes read or a mapped status.
int32_t ReadOpenFileOverlapped(uint32_t slot, uint32_t buffer, uint32_t count, uint32_t event) {
  const uint32_t system_handle = Slot(slot)->systemHandle;
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(sizeof(console::FileOverlapped));
  const uint32_t bytes = frame.Allocate(4);
  Store<uint32_t>(bytes, 0);
  // A destination that is not a multiple of 4 is filled by way of the TransferBuffer, one span at
  // a time; an aligned one is handed to ReadFile directly.
  if (buffer % 4 != 0) {
    const uint32_t span = TransferSpan(Slot(slot)->sectorSize);
    uint32_t offset = Slot(slot)->position;
    int32_t total = 0;
    while (count > 0) {
      // With a span of 4096, a count of 10000 is read as 4096, 4096 and 1808.
      const uint32_t piece = std::min(count, span);
      SetOverlapped(record, offset, event);
      if (const uint32_t error = ReadThroughMemo(system_handle, piece, bytes, record)) {
        return MapIoStatus(int32_t(error));
      }
      const uint32_t got = Load<uint32_t>(bytes);
      CopyGuest(buffer, GetTransferBuffer(), std::min(piece, got));
      total += int32_t(got);
      buffer += piece;
      offset += piece;
      count -= piece;
    }
    return total;
  }
  SetOverlapped(record, Slot(slot)->position, event);
  if (console::ReadFile(system_handle, buffer, count, bytes, record) == 0 &&
      console::GetLastError() != console::kErrorIoPending) {
    return MapIoStatus(int32_t(console::GetLastError()));
  }
  console::WaitForSingleObject(event, console::kInfinite);
  if (console::GetOverlappedResult(system_handle, record, bytes, 0) == 0) {
    return MapIoStatus(int32_t(console::GetLastError()));
  }
  return int32_t(Load<uint32_t>(bytes));
}

// Success is reported as the full `count`, and the position moves by as much, without looking at
// the byte count received. The caller therefore has to keep `count` within the file, as
// HandleReadRequest does by cutting its chunk to the file size.
int32_t ReadOpenFileBuffered(uint32_t slot, uint32_t buffer, uint32_t count) {
  int32_t result;
  if (Slot(slot)->flagsAndAttributes & console::kFileFlagOverlapped) {
    const uint32_t event = NewFileEvent();
    result = ReadOpenFileOverlapped(slot, buffer, count, event);
    console::CloseHandle(event);
  } else {
    GuestStackFrame frame;
    const uint32_t record = frame.Allocate(sizeof(console::FileOverlapped));
    const uint32_t bytes = frame.Allocate(4);
    // Without the overlapped flag ReadFile still takes its offset from the record but returns only
    // when finished, so no event is needed.
    SetOverlapped(record, Slot(slot)->position, 0);
    result = console::ReadFile(Slot(slot)->systemHandle, buffer, count, bytes, record) == 0
                 ? MapIoStatus(int32_t(console::GetLastError()))
                 : int32_t(count);
  }
  if (result < 0) return result;
  Slot(slot)->position += count;
  return int32_t(count);
}

// An unbuffered handle needs offsets and sizes in whole sectors, so the read is split in three.
// With sectors of 2048, position 3000 and count 5000: the head takes 1096 bytes and reaches 4096,
// one whole sector reaches 6144, and the tail takes 1856 and ends at 8000. `sector_size` must not
// be 0 on this path.
int32_t ReadOpenFileUnaligned(uint32_t slot_address, uint32_t buffer, uint32_t count, uint32_t sector_size) {
  auto slot = Slot(slot_address);
  if ((slot->flagsAndAttributes & console::kFileFlagNoBuffering) == 0) {
    return ReadOpenFileBuffered(slot_address, buffer, count);
  }
  const uint32_t system_handle = slot->systemHandle;
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(sizeof(console::FileOverlapped));
  const uint32_t bytes = frame.Allocate(4);
  int32_t total = 0;
  const uint32_t event = NewFileEvent();
  // Each return from here on goes through this, so the event is closed on errors too.
  auto finish = [&](int32_t result) {
    console::CloseHandle(event);
    return result;
  };
  // The part of the first sector that the read starts inside.
  if (const uint32_t head = slot->position % sector_size; head != 0) {
    SetOverlapped(record, slot->position - head, event);
    // A full sector is read even for a few bytes, and the memo makes small sequential reads cheap:
    // after the tail read at 6144 in the example above, a read from 8000 starts in the same sector
    // and finds it already in the buffer.
    if (const uint32_t error = ReadThroughMemo(system_handle, sector_size, bytes, record)) {
      return finish(MapIoStatus(int32_t(error)));
    }
    // The read may end inside this same sector: at position 100 with count 50 it takes 50, and the
    // two parts below are skipped.
    const uint32_t take = std::min(sector_size - head, count);
    CopyGuest(buffer, GetTransferBuffer() + head, take);
    slot->position += take;
    buffer += take;
    total += int32_t(take);
    count -= take;
  }
  // Whole sectors, straight into the caller's buffer.
  if (count >= sector_size) {
    const uint32_t whole = count / sector_size * sector_size;
    // Depends on the head having moved the position to a sector boundary. It also moved `buffer`,
    // which may no longer be a multiple of 4; the data then goes through the TransferBuffer after
    // all.
    const int32_t read = ReadOpenFileOverlapped(slot_address, buffer, whole, event);
    if (read < 0) return finish(read);
    slot->position += whole;
    buffer += whole;
    total += int32_t(whole);
    count -= whole;
  }
  // The start of the last sector.
  if (count > 0) {
    SetOverlapped(record, slot->position, event);
    if (const uint32_t error = ReadThroughMemo(system_handle, sector_size, bytes, record)) {
      return finish(MapIoStatus(int32_t(error)));
    }
    CopyGuest(buffer, GetTransferBuffer(), count);
    slot->position += count;
    total += int32_t(count);
  }
  return finish(total);
}

// Moves one chunk per call and returns 0 while more is to come. `param1` is the next destination,
// `param3` the bytes still wanted and `progress` the bytes so far, which becomes `status` at the
// end.
uint32_t HandleReadRequest(uint32_t request) {
  auto record = Request(request);
  auto slot = Slot(record->subject);
  uint32_t chunk = std::min<uint32_t>(record->param3, kTransferChunkLimit);
  const uint32_t size = console::GetFileSize(slot->systemHandle, 0);
  if (size == console::kInvalidFileSize) {
    record->status = MapIoError(console::GetLastError(), slot->deviceIndex);
    return 1;
  }
  bool last = false;
  // Added in 64 bits so that a position near the 32-bit limit cannot wrap and pass as inside the
  // file.
  if (uint64_t{slot->position} + chunk > size) {
    if (slot->position > size) {
      record->status = record->progress;
      return 1;
    }
    // Reaching the end gives a short count, not an error: with size 10000, position 9000 and 4000
    // bytes wanted, the chunk becomes 1000 and the request ends after it.
    chunk = size - slot->position;
    last = true;
  }
  const int32_t read = ReadOpenFile(record->subject, record->param1, chunk);
  if (read < 0) {
    record->status = read;
    return 1;
  }
  record->param1 += uint32_t(read);
  record->param3 -= uint32_t(read);
  record->progress += read;
  if (record->param3 != 0 && uint32_t(read) >= chunk && !last) return 0;
  record->status = record->progress;
  return 1;
}

uint32_t HandleWriteRequest(uint32_t request) {
  auto record = Request(request);
  auto slot = Slot(record->subject);
  const uint32_t system_handle = slot->systemHandle;
  // What the TransferBuffer holds of this file may be about to change.
  ForgetReadMemo(system_handle);
  const uint32_t chunk = std::min<uint32_t>(record->param3, kTransferChunkLimit);
  const uint32_t event = NewFileEvent();
  GuestStackFrame frame;
  const uint32_t overlapped = frame.Allocate(sizeof(console::FileOverlapped));
  const uint32_t bytes = frame.Allocate(4);
  Store<uint32_t>(bytes, 0);
  SetOverlapped(overlapped, slot->position, event);
  uint32_t error = console::kErrorSuccess;
  if (console::WriteFile(system_handle, record->param1, chunk, bytes, overlapped) == 0) {
    error = console::GetLastError();
  }
  // Finished at once or pending, the write is waited for, so the byte count and final error come
  // from GetOverlappedResult either way.
  if (error == console::kErrorSuccess || error == console::kErrorIoPending) {
    console::WaitForSingleObject(event, console::kInfinite);
    error = console::GetOverlappedResult(system_handle, overlapped, bytes, 1) == 0 ? console::GetLastError()
                                                                                   : console::kErrorSuccess;
  }
  console::CloseHandle(event);
  if (error != console::kErrorSuccess) {
    record->status = MapIoError(error, slot->deviceIndex);
    return 1;
  }
  const uint32_t written = Load<uint32_t>(bytes);
  record->param1 += written;
  slot->position += written;
  record->progress += int32_t(written);
  record->param3 -= written;
  // A short write ends the request with the bytes written so far as its status.
  if (record->param3 != 0 && written >= chunk) return 0;
  record->status = record->progress;
  return 1;
}

// Copies from the slot in `subject` to the slot in `param1`, continuing from both slots' positions
// on each call. A finished copy sets `status` to 0, not to a byte count; the count is in
// `progress`.
uint32_t HandleCopyDataRequest(uint32_t request) {
  auto record = Request(request);
  auto source = Slot(record->subject);
  auto destination = Slot(record->param1);
  const uint32_t size = console::GetFileSize(source->systemHandle, 0);
  if (size == console::kInvalidFileSize) {
    record->status = MapIoError(console::GetLastError(), source->deviceIndex);
    return 1;
  }
  bool done = false, failed = false;
  uint32_t moved = 0;
  const uint32_t event = NewFileEvent();
  GuestStackFrame frame;
  const uint32_t overlapped = frame.Allocate(sizeof(console::FileOverlapped));
  const uint32_t read = frame.Allocate(4);
  const uint32_t written = frame.Allocate(4);
  auto stop = [&](int32_t status) {
    record->status = status;
    failed = true;
  };
  for (;;) {
    const uint32_t sector = source->sectorSize;
    uint32_t span = TransferSpan(sector);
    bool last = false;
    // Equality counts as last, so a file that ends exactly on a span needs no extra empty pass.
    // With size 10000 and span 4096 the third pass starts at 8192 and has 1808 bytes left.
    if (uint64_t{source->position} + span >= size) {
      span = source->position < size ? size - source->position : 0;
      last = true;
    }
    SetOverlapped(overlapped, source->position, event);
    // The read is rounded up to whole sectors, 1808 to 2048 with sectors of 2048, while the write
    // below uses the exact span so that the copy does not grow. The source's sector size must not
    // be 0 here.
    const uint32_t whole_sectors = (span + sector - 1) / sector * sector;
    if (const uint32_t error = ReadThroughMemo(source->systemHandle, whole_sectors, read, overlapped)) {
      stop(MapIoError(error, source->deviceIndex));
      break;
    }
    // The file size said that these bytes exist, so receiving fewer is a read fault, not the end
    // of the file.
    if (Load<uint32_t>(read) < span) {
      stop(MapIoStatus(console::kErrorReadFault));
      break;
    }
    SetOverlapped(overlapped, destination->position, event);
    Store<uint32_t>(written, 0);
    uint32_t error = console::kErrorSuccess;
    if (console::WriteFile(destination->systemHandle, kTransferBuffer, span, written, overlapped) == 0) {
      error = console::GetLastError();
      if (error != console::kErrorIoPending) {
        stop(MapIoError(error, destination->deviceIndex));
        break;
      }
    }
    // One wait for the write's event, however it ended.
    console::WaitForSingleObject(event, console::kInfinite);
    // A write that finished at once has already stored its byte count in `written`.
    if (error == console::kErrorIoPending &&
        console::GetOverlappedResult(destination->systemHandle, overlapped, written, 0) == 0) {
      stop(MapIoError(console::GetLastError(), destination->deviceIndex));
      break;
    }
    source->position += Load<uint32_t>(read);
    const uint32_t count = Load<uint32_t>(written);
    destination->position += count;
    record->progress += int32_t(count);
    moved += count;
    if (last) {
      record->status = 0;
      done = true;
      break;
    }
    // Tested after a whole pass, so a call may go past the limit by less than one span. Leaving
    // here sets neither flag, and the 0 returned asks for another call.
    if (moved >= kTransferChunkLimit) break;
  }
  console::CloseHandle(event);
  return done || failed ? 1 : 0;
}

}  // namespace game
