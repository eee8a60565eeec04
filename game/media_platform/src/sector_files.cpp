/*
 * Reads files in whole sectors through jobs on two worker threads. SectorFileOpen and
 * SectorFileRead fill a block inside a file record, post MwOpenSectorFile or MwReadSectorChunks to
 * the record's worker and return before the work is done. The jobs run without taking the service
 * lock and leave their results in that block. SectorDeviceServer then polls the records under the
 * lock, and PollSectorFile moves finished results into the record and advances its state.
 * StartFileService must have created the lock and workers before a file can be opened; the last
 * StopFileService closes what is still open.
 */
#include "game/media_platform/sector_files.h"

#include <algorithm>
#include <climits>
#include <string>

#include <fmt/format.h>

#include "console/crt.h"
#include "console/handles.h"
#include "console/status.h"
#include "console/threads.h"
#include "game/media_platform/file_root.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/work_locks.h"
#include "game/support/stack_frame.h"
#include "media_internal.h"

namespace game {

using media::AddShared;
using media::FieldAddress;
using media::LoadShared;
using media::StoreShared;

namespace {

// Sectors of one read at most, so that its byte count fits an int32.
constexpr int32_t kMostSectorsPerRead = INT32_MAX / kMediaSectorSize;

SectorFileRecord& SectorRecord(uint32_t record) { return *GuestRef<SectorFileRecord>(record); }
// Read atomically because StartFileService and StopFileService change the word while other threads
// may look at it. 0 means that there is no lock.
uint32_t ServiceLockHandle() { return LoadSharedWord(FieldAddress(&FileService()->lock)); }

// The FileServiceLock for a scope; `held` is false while the service has
// no lock (not started, or its start failed).
class ServiceLock {
 public:
  ServiceLock() : held_(EnterFileServiceLock()) {}
  ~ServiceLock() {
    // Leaves only what the constructor entered; without a lock there is nothing to release.
    if (held_) LeaveFileServiceLock();
  }
  ServiceLock(const ServiceLock&) = delete;
  ServiceLock& operator=(const ServiceLock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// The pair of reports of an operation given no record or a free one; true
// when the record is an open file.
bool CheckRecord(uint32_t record, std::string_view operation) {
  // The null test comes first because the next one reads the record.
  if (record == 0) {
    MwReportStatus("sector file {}: no file", operation);
    return false;
  }
  if (SectorRecord(record).inUse == 0) {
    MwReportStatus("sector file {}: the file is not open", operation);
    return false;
  }
  return true;
}

// Reports naming a file carry its whole path (up to 259 characters).
void ReportFile(std::string_view what, const SectorFileRecord& r) {
  MwLogMessage(fmt::format("sector file: {} {}", what, rex::GuestStringView(FieldAddress(r.fullPath), kMediaPathLength)));
}

void SetOverlappedOffset(SectorReadBlock& block, int64_t offset) {
  // The structure holds the offset in two 32-bit halves: 0x100000800 becomes offset 0x800 and
  // offsetHigh 1.
  block.overlapped.offset = uint32_t(uint64_t(offset));
  block.overlapped.offsetHigh = uint32_t(uint64_t(offset) >> 32);
}

// The body of SectorFileClose, under the service lock.
void CloseRecord(uint32_t record) {
  SectorFileRecord& r = SectorRecord(record);
  // Must come before the flush, or the wait would last for the whole remaining read.
  StoreShared(r.readBlock.cancel, 1);
  // 0 means no job and -1 a post that the worker refused; neither has anything to wait for.
  if (r.jobSerial > 0) {
    // A queued job runs now; a running read stops after its current chunk.
    FlushWorkerRequestLocked(r.worker, r.jobSerial);
    r.jobSerial = 0;
  }
  // The event may be closed only now, after the flush, because a running read still waits on it.
  if (r.readBlock.overlapped.event != 0) {
    console::CloseHandle(r.readBlock.overlapped.event);
    r.readBlock.overlapped.event = 0;
  }
  // An open job that ended after the last poll left its handle in the open
  // block only: it is closed too.
  if (r.openBlock.file != 0 && r.openBlock.file != r.file) console::CloseHandle(r.openBlock.file);
  // After a poll both fields hold the same handle. The test above skips it in that case, so it is
  // closed once, here.
  if (r.file != 0) {
    console::CloseHandle(r.file);
    r.file = 0;
  }
  // Clears inUse along with everything else, which makes the record free for the next
  // SectorFileOpen.
  console::memset(record, 0, sizeof(SectorFileRecord));
}

}  // namespace

// A true result obliges the caller to call LeaveFileServiceLock; a false one means nothing was
// entered.
bool EnterFileServiceLock() {
  const uint32_t lock = ServiceLockHandle();
  if (lock == 0) return false;
  EnterWorkLock(lock);
  return true;
}

// Looks the handle up again, so the word must not change while the lock is held. StopFileService
// clears it only after leaving its own locked scope.
void LeaveFileServiceLock() { LeaveWorkLock(ServiceLockHandle()); }

// --- Device operations ------------------------------------------------------

void SectorDeviceServer() {
  // SectorFileGetState does not poll by itself, so a caller waiting for an open or a read depends
  // on this routine being run repeatedly.
  ServiceLock lock;
  if (!lock.held()) return;
  for (uint32_t i = 0; i < kSectorFileRecordCount; ++i) {
    const uint32_t record = SectorFileRecordAddress(i);
    if (SectorRecord(record).inUse == 1) PollSectorFile(record);
  }
}

// A returned record does not mean that the file exists. The handle stays 0 until a poll collects
// the open job, and a failure shows only then, as kSectorFileError.
uint32_t SectorFileOpen(uint32_t name, uint32_t, int32_t mode) {
  ServiceLock lock;
  if (name == 0) {
    MwLogMessage("sector file open: no name");
    return 0;
  }
  if (mode != 0) {
    MwLogMessage("sector file open: the mode must be 0");
    return 0;
  }
  if (!lock.held()) {
    MwLogMessage("sector file open: the file service is not running");
    return 0;
  }
  uint32_t record = 0;
  for (uint32_t i = 0; i < kSectorFileRecordCount && record == 0; ++i) {
    if (SectorRecord(SectorFileRecordAddress(i)).inUse == 0) record = SectorFileRecordAddress(i);
  }
  if (record == 0) {
    MwLogMessage("sector file open: all 80 files are open");
    return 0;
  }
  // PollSectorFile takes an idle state with file 0 as an open still pending, so no value of an
  // earlier use may remain.
  console::memset(record, 0, sizeof(SectorFileRecord));
  SectorFileRecord& r = SectorRecord(record);
  const uint32_t path = FieldAddress(r.fullPath);
  // A name whose full path does not fit is refused (reported there).
  if (BuildFilePath(path, name) == 0) return 0;
  // The path decides the worker once; the open and later reads of this file all go to it.
  r.worker = StartsWithDevicePrefix(path) ? FileService()->deviceWorker : FileService()->generalWorker;
  // A manual-reset event, not signalled at first, on which GetOverlappedResult waits for each
  // chunk.
  r.readBlock.overlapped.event = console::CreateEvent(0, 1, 0, 0);
  if (r.readBlock.overlapped.event == 0) MwLogMessage("sector file open: the read event could not be created");
  // The job receives only the address of the block, so the path must be in it before the post.
  r.openBlock.path = path;
  // A busy worker gives -1: the next poll posts the open again.
  r.jobSerial = SignalWorker(r.worker, rex::HostRoutineAddress<&MwOpenSectorFile>(), FieldAddress(&r.openBlock));
  // Set even when the post was refused, since SectorDeviceServer polls only records in use and the
  // retry happens there.
  r.inUse = 1;
  r.state = kSectorFileIdle;
  return record;
}

void MwOpenSectorFile(uint32_t open_block) {
  SectorOpenBlock& block = *GuestRef<SectorOpenBlock>(open_block);
  // Unbuffered access needs offsets and lengths in whole sectors, which is why the read job works
  // in multiples of kMediaSectorSize. Overlapped access takes its offset from the structure, not
  // from a file pointer.
  const uint32_t file = console::CreateFile(block.path, console::kGenericRead,
                                            console::kFileShareRead | console::kFileShareWrite, 0,
                                            console::kOpenExisting,
                                            console::kFileFlagOverlapped | console::kFileFlagNoBuffering, 0);
  if (file == console::kInvalidHandleValue) {
    block.file = 0;
    block.error = -1;
    return;
  }
  GuestStackFrame frame;
  // The call writes a 64-bit size through a guest address, so the word has to lie on the guest
  // stack.
  const uint32_t size_word = frame.Allocate(8);
  if (console::GetFileSizeEx(file, size_word) == 0) {
    // The handle has not been stored in the block yet, so CloseRecord could not find it later.
    console::CloseHandle(file);
    block.file = 0;
    block.error = -1;
    return;
  }
  const uint64_t size = Load<uint64_t>(size_word);
  block.size = int64_t(size);
  // Rounds up: a file of two sectors and one byte counts 3. Testing the remainder avoids an
  // addition that could overflow.
  block.sectors = int32_t(uint32_t(size / kMediaSectorSize + (size % kMediaSectorSize != 0 ? 1 : 0)));
  block.file = file;
  block.error = 0;
}

// Runs with the service lock held by the caller. It handles two waits: an idle record without a
// handle waits for its open, a reading one for its read.
void PollSectorFile(uint32_t record) {
  SectorFileRecord& r = SectorRecord(record);
  if (r.state == kSectorFileIdle && r.file == 0) {
    // Reached when the worker refused the open, and also after SectorFileStop on a failed one,
    // since that makes the state idle again. Either way the open is posted anew.
    if (r.jobSerial <= 0) {
      r.jobSerial = SignalWorker(r.worker, rex::HostRoutineAddress<&MwOpenSectorFile>(), FieldAddress(&r.openBlock));
      return;
    }
    if (IsWorkerRequestDone(r.worker, r.jobSerial) == 1) {
      if (r.openBlock.error != 0) {
        ReportFile("cannot open", r);
        r.state = kSectorFileError;
      }
      // On success the state stays idle and the nonzero handle ends this phase. On failure the
      // handle is 0 and the error state keeps the open from being repeated.
      r.file = r.openBlock.file;
      r.size = r.openBlock.size;
      r.sectors = r.openBlock.sectors;
      r.jobSerial = 0;
    }
    return;
  }
  if (r.state == kSectorFileReading && IsWorkerRequestDone(r.worker, r.jobSerial) == 1) {
    if (r.readBlock.result != 0) {
      ReportFile("cannot read", r);
      r.state = kSectorFileError;
      r.bytesRead = 0;
    } else {
      // A cancelled read ends early: only what it delivered counts (the job
      // leaves the bytes it did not read in its block).
      r.state = kSectorFileReadDone;
      // For a read of three chunks cancelled after the first, two chunks are left in the block and
      // one is counted.
      r.bytesRead = r.readSectors * kMediaSectorSize - r.readBlock.bytes;
    }
    r.jobSerial = 0;
  }
}

// Returns the number of sectors accepted, not delivered. The buffer must stay valid until the
// state leaves kSectorFileReading.
int32_t SectorFileRead(uint32_t record, int32_t sectors, uint32_t buffer) {
  ServiceLock lock;
  if (record == 0 || buffer == 0) {
    MwLogMessage("sector file read: no file or no buffer");
    return 0;
  }
  SectorFileRecord& r = SectorRecord(record);
  if (r.inUse == 0) {
    MwLogMessage("sector file read: the file is not open");
    return 0;
  }
  if (sectors < 0) {
    MwLogMessage("sector file read: a negative sector count");
    return 0;
  }
  if (sectors == 0) {
    // A read of nothing is done at once, without a job.
    r.state = kSectorFileReadDone;
    return 0;
  }
  // Open not complete or failed; or a read still running, whose block the
  // worker uses: nothing changes, the caller asks again later.
  if (r.file == 0 || r.state == kSectorFileReading) return 0;
  // With 100 sectors, position 98 and a request for 5, this gives 2. At the end it gives 0, and a
  // job without chunks is still posted, so the state ends as done in the usual way.
  const int32_t n = std::min({sectors, r.sectors - r.position, kMostSectorsPerRead});
  SectorReadBlock& block = r.readBlock;
  // The whole block is filled before the post, because the worker may start on it immediately.
  block.file = r.file;
  block.offset = int64_t(r.position) * kMediaSectorSize;
  SetOverlappedOffset(block, block.offset);
  block.buffer = buffer;
  block.bytes = n * kMediaSectorSize;
  // Clears the mark of an earlier SectorFileCancel, which would otherwise end this read before its
  // first chunk.
  StoreShared(block.cancel, 0);
  const int32_t serial = SignalWorker(r.worker, rex::HostRoutineAddress<&MwReadSectorChunks>(), FieldAddress(&block));
  // The worker refused the job. Position and state are untouched, so the caller can repeat the
  // same request.
  if (serial < 0) return 0;
  r.jobSerial = serial;
  r.readSectors = n;
  r.bytesRead = 0;
  r.state = kSectorFileReading;
  // Advances when the read is posted. SectorFileTell therefore already gives the position after
  // it, and a failed or cancelled read does not move it back.
  r.position = r.position + n;
  return n;
}

void MwReadSectorChunks(uint32_t read_block) {
  SectorReadBlock& block = *GuestRef<SectorReadBlock>(read_block);
  const uint32_t overlapped = FieldAddress(&block.overlapped);
  const int32_t bytes = block.bytes;
  // Rounds up, so two and a half chunks take three passes.
  uint32_t chunks = uint32_t(bytes) / kSectorReadChunk + (uint32_t(bytes) % kSectorReadChunk != 0 ? 1 : 0);
  uint32_t remaining = uint32_t(bytes);
  uint32_t destination = block.buffer;
  GuestStackFrame frame;
  const uint32_t transferred_word = frame.Allocate(4);
  for (; chunks > 0; --chunks) {
    // Tested between chunks only. The result is 0, not an error; the unread bytes remain in the
    // block for PollSectorFile to subtract.
    if (LoadShared(block.cancel) != 0) {
      block.result = 0;
      return;
    }
    const uint32_t length = (std::min(remaining, kSectorReadChunk) + kMediaSectorSize - 1) / kMediaSectorSize *
                            kMediaSectorSize;
    if (console::ReadFile(block.file, destination, length, 0, overlapped) == 0) {
      // A zero return is normal for overlapped access when the read is merely under way; other
      // errors end the job.
      const uint32_t error = console::GetLastError();
      if (error != console::kErrorIoPending && error != console::kErrorIoIncomplete) {
        block.result = -1;
        return;
      }
    }
    // The last argument makes the call wait, so one chunk at a time is in flight and the structure
    // can be reused for the next.
    if (console::GetOverlappedResult(block.file, overlapped, transferred_word, 1) == 0) {
      block.result = -1;
      return;
    }
    const uint32_t transferred = Load<uint32_t>(transferred_word);
    // The end of the file: the rest of the chunk reads as zeros.
    if (transferred < length) console::memset(destination + transferred, 0, length - transferred);
    block.offset = block.offset + length;
    destination += length;
    remaining -= std::min(remaining, length);
    // Updated after each chunk so that a cancelled read shows how far it came. Zeros filled in
    // past the end count as delivered.
    block.bytes = int32_t(remaining);
    // The next ReadFile takes its position from here; without this step it would read the same
    // chunk again.
    SetOverlappedOffset(block, block.offset);
  }
  block.result = 0;
}

// Can block, since CloseRecord waits for a job that is still running.
void SectorFileClose(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "close")) return;
  CloseRecord(record);
}

int32_t SectorFileSeek(uint32_t record, int32_t offset, int32_t origin) {
  ServiceLock lock;
  if (!CheckRecord(record, "seek")) return 0;
  SectorFileRecord& r = SectorRecord(record);
  // An unknown origin leaves the target at 0. A running read is not disturbed, because its block
  // has its own offset.
  int64_t target = 0;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      target = int64_t(r.position) + offset;
      break;
    case 2:
      target = int64_t(r.sectors) + offset;
      break;
    default:
      break;
  }
  // Until a poll has collected the open, the sector count is 0, so a seek lands on 0.
  if (target >= r.sectors) target = r.sectors;
  if (target <= 0) target = 0;
  r.position = int32_t(target);
  return int32_t(target);
}

int32_t SectorFileTell(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "tell")) return 0;
  return SectorRecord(record).position;
}

int32_t SectorFileGetState(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "status")) return 0;
  return SectorRecord(record).state;
}

void SectorFileStop(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "stop")) return;
  SectorFileRecord& r = SectorRecord(record);
  if (r.state == kSectorFileReading) {
    // Waits until the running read has finished.
    FlushWorkerRequestLocked(r.worker, r.jobSerial);
    r.jobSerial = 0;
  }
  // Also clears the done and error states.
  r.state = kSectorFileIdle;
}

int32_t SectorFileGetBytesRead(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "bytes read")) return 0;
  return SectorRecord(record).bytesRead;
}

int32_t SectorFileGetSize(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "size")) return 0;
  // Keeps the low 31 bits so that the result is never negative: a size of 0x80000010 bytes gives
  // 0x10.
  return int32_t(uint64_t(int64_t(SectorRecord(record).size)) & 0x7FFFFFFF);
}

int32_t SectorFileIsOpen(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "open test")) return 0;
  // 0 covers both an open still pending and a failed one; the state tells them apart.
  return SectorRecord(record).file != 0 ? 1 : 0;
}

int32_t SectorFileCancel(uint32_t record) {
  ServiceLock lock;
  if (!CheckRecord(record, "cancel")) return 0;
  // Only leaves a mark and does not wait. The job sees it before its next chunk, and a later poll
  // sets the state to done.
  StoreShared(SectorRecord(record).readBlock.cancel, 1);
  return 0;
}

int32_t SectorFileControl(uint32_t record, int32_t code, uint32_t, uint32_t) {
  switch (code) {
    case 200: {
      // Waits until no other thread is inside the service.
      ServiceLock lock;
      return 0;
    }
    case 201: {
      ServiceLock lock;
      if (!CheckRecord(record, "control 201")) return 0;
      return SectorRecord(record).bytesRead;
    }
    case 300:
      // This case and the two after it take no lock here, because the routines they call take it
      // themselves.
      return SectorFileGetSize(record);
    case 400:
      return SectorFileIsOpen(record);
    case 401:
      return SectorFileCancel(record);
    default:
      return -1;
  }
}

int32_t SectorDeviceGetSectorSize() { return kMediaSectorSize; }

void SectorDeviceUnsupported() { MwLogMessage("sector file device: the operation is not supported"); }

uint32_t GetSectorDeviceTable() { return kSectorDeviceTableAddress; }

// Waits for the running reads but leaves state and serial as they are, so the next poll still
// collects each result. SectorFileStop, in contrast, drops it.
void AwaitSectorFileTransfers() {
  ServiceLock lock;
  if (!lock.held()) return;
  for (uint32_t i = 0; i < kSectorFileRecordCount; ++i) {
    SectorFileRecord& r = SectorRecord(SectorFileRecordAddress(i));
    if (r.inUse == 1 && r.state == kSectorFileReading && r.jobSerial > 0) FlushWorkerRequestLocked(r.worker, r.jobSerial);
  }
}

// --- The service ----------------------------------------------------------------

void StartFileService() {
  auto service = FileService();
  // AddShared returns the new count, so only the first user goes on to start the service. A failed
  // start still counts as a user and needs its StopFileService.
  if (AddShared(service->userCount, 1) != 1) return;
  const uint32_t lock = CreateWorkLock(FieldAddress(service->lockWork), kWorkLockMinimumSize);
  if (lock == 0) {
    MwLogMessage("sector file service: the service lock could not be created");
    return;
  }
  StoreSharedWord(FieldAddress(&service->lock), lock);
  // Has to follow the store, since the constructor takes the lock from that word.
  ServiceLock held;
  AcquireFileRoot();
  console::memset(kSectorFileRecordsAddress, 0, kSectorFileRecordCount * sizeof(SectorFileRecord));
  AcquireWorkerModuleLock();
  const uint32_t device = CreateWorkerThreadLocked(FieldAddress(service->deviceWorkerWork), kRequestWorkerMinimumSize);
  if (device == 0) {
    MwLogMessage("sector file service: the device worker could not be created");
    return;
  }
  service->deviceWorker = device;
  const uint32_t general = CreateWorkerThreadLocked(FieldAddress(service->generalWorkerWork), kRequestWorkerMinimumSize);
  if (general == 0) {
    MwLogMessage("sector file service: the general worker could not be created");
    return;
  }
  service->generalWorker = general;
  // The requested values may have been set before the start; SetFileServicePriority and
  // SetFileServiceProcessor store them for this moment.
  SetWorkerPriority(device, service->requestedPriority);
  SetWorkerPriority(general, service->requestedPriority);
  SetWorkerProcessor(device, service->requestedProcessor);
  SetWorkerProcessor(general, service->requestedProcessor);
}

void StopFileService() {
  auto service = FileService();
  if (AddShared(service->userCount, -1) != 0) return;
  // Remembered now because the lock word is cleared below. It tells whether the start got far
  // enough to acquire the module lock and the file root, which must be released in balance.
  const bool started = ServiceLockHandle() != 0;
  {
    ServiceLock held;
    // Files go before workers, because closing one may wait for a job that only its worker can
    // finish.
    for (uint32_t i = 0; i < kSectorFileRecordCount; ++i) {
      const uint32_t record = SectorFileRecordAddress(i);
      if (SectorRecord(record).inUse != 0) CloseRecord(record);
    }
    for (be<uint32_t>* worker : {&service->deviceWorker, &service->generalWorker}) {
      // A start that failed halfway leaves one or both of these at 0.
      if (*worker != 0) {
        DestroyWorkerThread(*worker);
        *worker = 0;
      }
    }
    if (started) ReleaseWorkerModuleLock();
  }
  // Comes after the scope above, whose end still needs the handle to leave the lock.
  if (const uint32_t lock = ServiceLockHandle(); lock != 0) {
    DestroyWorkLock(lock);
    StoreSharedWord(FieldAddress(&service->lock), 0);
  }
  if (started) ReleaseFileRoot();
}

void SetFileServicePriority(int32_t priority) {
  auto service = FileService();
  service->requestedPriority = priority;
  SetWorkerPriority(service->deviceWorker, priority);
  SetWorkerPriority(service->generalWorker, priority);
}

void SetFileServiceProcessor(int32_t processor) {
  auto service = FileService();
  service->requestedProcessor = processor;
  // Without a running worker the value is only stored, and StartFileService applies it.
  if (service->deviceWorker != 0) SetWorkerProcessor(service->deviceWorker, processor);
  if (service->generalWorker != 0) SetWorkerProcessor(service->generalWorker, processor);
}

}  // namespace game
