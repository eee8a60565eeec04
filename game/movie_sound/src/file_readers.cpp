/*
 * Streams stretches of files, in whole sectors, into a destination buffer without blocking the
 * caller. The control functions mostly record requests in a reader's flags; StepFileReader, driven
 * by RunFileService, carries out stop, close and open, and then runs the read cycle. A reader has
 * at most one transfer in flight: its region is taken from the buffer's side 0 and goes to side 1
 * once filled. The forms that wait run the service themselves until the request is done. Readers
 * live in a fixed pool, and the player lock guards their use.
 */
#include "game/movie_sound/file_readers.h"

#include <algorithm>
#include <cstring>

#include "console/crt.h"
#include "player_lock.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/sector_files.h"
#include "game/media_platform/server_callbacks.h"
#include "game/media_platform/voice_layer.h"
#include "game/movie/byte_spans.h"
#include "game/movie_sound/sound_messages.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/support/call_trace.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr std::string_view kOpenFailureText = "file reader: cannot open ";
constexpr std::string_view kFileErrorText = "file reader: file error on ";
constexpr uint32_t kFileNameDetail = 255;

FileReader& ReaderAt(uint32_t reader) { return *GuestRef<FileReader>(reader); }

// Rounds up to whole sectors: one sector plus one byte gives quotient 1 and a remainder, so 2,
// while an exact multiple gets nothing added.
int32_t SectorsOf(int32_t bytes) {
  const int32_t quotient = bytes / kReaderSectorBytes;
  return quotient + (bytes - quotient * kReaderSectorBytes > 0 ? 1 : 0);
}

std::string_view NameOf(const FileReader& r) { return rex::GuestStringView(r.fileName, kFileNameDetail); }

void ClearRegionInFlight(FileReader& r) {
  r.regionInFlight.address = 0;
  r.regionInFlight.length = 0;
}

uint32_t RegionInFlight(FileReader& r) { return rex::HostToGuest(&r.regionInFlight); }

void ClearRecords() { console::memset(FileReaderAddress(0), 0, kFileReaderCount * sizeof(FileReader)); }

// The limit is compared before the error is counted. With a limit of 3, four errors raise the
// count to 4 and the fifth fails the reader. A negative limit retries without end, and the count
// then stops at 0x7FFFFFFF. A completed read sets the count back to 0.
void CountReadError(FileReader& r) {
  const int32_t limit = FileReaders()->readErrorLimit;
  if (limit >= 0 && r.errorCount > limit) {
    r.status = kReaderFailed;
  } else if (r.errorCount != 0x7FFFFFFF) {
    r.errorCount += 1;
  }
}

void FailOpen(FileReader& r) {
  // Clearing both flags lets a later SetFileReaderSource open a file with this reader again.
  r.opened = 0;
  r.openRequest = 0;
  r.status = kReaderFailed;
}

// The file is ready: its length in sectors and bytes bound the stretch.
void SizeFile(FileReader& r) {
  const uint32_t handle = r.fileHandle;
  // Seeking to the end and asking for the position gives the length in sectors.
  MwSeekFile(handle, 0, 2);
  const int32_t sectors = MwTellFile(handle);
  const int32_t bytes = r.openArgument != 0 ? sectors * kReaderSectorBytes : MwGetFileSize(handle);
  MwSeekFile(handle, 0, 0);
  if (r.sizeBytes == kReaderWholeFileBytes) {
    r.sizeBytes = bytes;
    r.sizeSectors = sectors;
  }
  if (r.startSector > sectors) r.startSector = sectors;
  // Cuts the stretch at the end of the file: start 90 and size 20 in a file of 100 sectors leaves
  // 10. This also corrects a whole-file request with a start sector, whose size was just set to
  // the full length. The 64-bit sum keeps huge requested sizes from overflowing.
  if (int64_t(r.startSector) + r.sizeSectors > sectors) {
    r.sizeSectors = sectors - r.startSector;
    r.sizeBytes = r.sizeSectors * kReaderSectorBytes;
  }
}

// Between passes of a waiting operation: until a transfer ends.
void WaitBetweenPasses() {
  RunSoundOutputServiceLocked();
  AwaitSectorFileTransfers();
}

}  // namespace

// --- Pool and settings --------------------------------------------------------------

int32_t InitFileReaderPool() {
  auto pool = FileReaders();
  if (pool->poolCount == 0) ClearRecords();
  pool->poolCount += 1;
  pool->readErrorLimit = kReadErrorLimitValue;
  return 1;
}

void FinalizeFileReaderPool() {
  auto pool = FileReaders();
  pool->poolCount -= 1;
  // The records are zeroed without closing any file or awaiting a transfer, so readers must be
  // released before the last finalize.
  if (pool->poolCount == 0) ClearRecords();
}

// The size class picks one of two ranges of the pool, and a full range gives 0 without trying the
// other. The caller must hold the lock, as CreateFileReader does.
uint32_t AllocateFileReader(uint32_t destination, int32_t size_class) {
  const bool small = size_class < kLargeReaderSizeClass;
  const int32_t start = small ? SmallReaderStart : LargeReaderStart;
  const int32_t count = small ? SmallReaderCount : LargeReaderCount;
  static_assert(SmallReaderStart + SmallReaderCount <= int32_t(kFileReaderCount));
  static_assert(LargeReaderStart + LargeReaderCount <= int32_t(kFileReaderCount));
  for (int32_t i = start; i < start + count; ++i) {
    const uint32_t reader = FileReaderAddress(uint32_t(i));
    if (ReaderAt(reader).inUse != 0) continue;
    InitFileReader(reader, 0, 0, 0, destination);
    ReaderAt(reader).rangeByte = small ? 1 : 0;
    return reader;
  }
  return 0;
}

void InitFileReader(uint32_t reader, uint32_t file_handle, int32_t start_sector, int32_t size_bytes,
                    uint32_t destination) {
  FileReader& r = ReaderAt(reader);
  r.destination = destination;
  r.fileHandle = file_handle;
  r.startSector = start_sector;
  r.sizeBytes = size_bytes;
  r.sizeSectors = SectorsOf(size_bytes);
  r.loopEndSector = r.sizeSectors;
  r.status = kReaderStopped;
  r.readInFlight = 0;
  r.nextSector = 0;
  r.maxSectorsPerRead = kReaderMostSectorsPerRead;
  // Without a destination the three buffer sizes keep their earlier values.
  if (destination != 0) {
    r.bufferCapacity = GetAvailable(destination, 0) + GetAvailable(destination, 1);
    r.maxRegionBytes = r.bufferCapacity;
    r.refillThreshold = r.bufferCapacity;
  }
  r.inUse = 1;
}

int32_t SetFileReaderNextSector(uint32_t reader, int32_t sector) {
  PlayerLock lock;
  FileReader& r = ReaderAt(reader);
  // Sectors count from startSector, not from the beginning of the file. The upper limit is the
  // stretch's size.
  r.nextSector = r.sizeSectors < sector ? int32_t(r.sizeSectors) : sector;
  return r.nextSector;
}

int32_t GetFileReaderNextSector(uint32_t reader) {
  PlayerLock lock;
  const FileReader& r = ReaderAt(reader);
  return r.fileHandle != 0 ? int32_t(r.nextSector) : 0;
}

// The callback runs inside the file service, when a completed read lands exactly on the end
// sector.
void SetFileReaderEndCallback(uint32_t reader, uint32_t function, uint32_t argument) {
  PlayerLock lock;
  ReaderAt(reader).endCallback = function;
  ReaderAt(reader).endCallbackArgument = argument;
}

void SetFileReaderEndSector(uint32_t reader, int32_t sector) {
  PlayerLock lock;
  FileReader& r = ReaderAt(reader);
  // A negative sector means the end of the stretch as its size stands now; a later change of size
  // does not move it.
  r.loopEndSector = sector >= 0 ? sector : int32_t(r.sizeSectors);
}

int32_t GetFileReaderOpenedFlag(uint32_t reader) { return ReaderAt(reader).opened; }

// --- Control ------------------------------------------------------------------------

uint32_t CreateFileReader(uint32_t destination, int32_t size_class) {
  PlayerLock lock;
  return AllocateFileReader(destination, size_class);
}

void SetFileReaderSource(uint32_t reader, uint32_t file_name, int32_t open_argument, int32_t start_sector,
                         int32_t sector_count) {
  PlayerLock lock;
  FileReader& r = ReaderAt(reader);
  // Only the name's address is stored, so the text must last until the service has opened the
  // file; error messages read it as well.
  r.fileName = file_name;
  r.openArgument = open_argument;
  r.startSector = start_sector;
  r.sizeSectors = sector_count;
  // Multiplied unsigned so that a huge count wraps instead of overflowing. SizeFile compares the
  // result with kReaderWholeFileBytes to recognise a request for the whole file.
  r.sizeBytes = int32_t(uint32_t(sector_count) * uint32_t(kReaderSectorBytes));
  r.openRequest = 1;
}

int32_t SetFileReaderReadSizes(uint32_t reader, int32_t refill_threshold, int32_t max_region_bytes) {
  PlayerLock lock;
  ReaderAt(reader).refillThreshold = refill_threshold;
  ReaderAt(reader).maxRegionBytes = max_region_bytes;
  return 1;
}

int32_t StartFileReader(uint32_t reader) {
  PlayerLock lock;
  FileReader& r = ReaderAt(reader);
  r.bytesDelivered = 0;
  r.errorCount = 0;
  // An empty stretch is finished at once. Otherwise the reader counts as reading even before its
  // file is open; StepFileReader holds the first read back until then.
  r.status = r.sizeSectors != 0 ? kReaderReading : kReaderFinished;
  r.readInFlight = 0;
  ClearRegionInFlight(r);
  r.started = 1;
  return 1;
}

void StopFileReader(uint32_t reader) {
  PlayerLock lock;
  FileReader& r = ReaderAt(reader);
  if (r.fileHandle != 0) MwCancelFile(r.fileHandle);
  // A transfer in flight still owns a region of the buffer, so the reader stays in the reading
  // state and the stop is left for StepFileReader once the transfer has ended.
  if (r.status == kReaderReading && r.readInFlight != 0) {
    r.stopPending = 1;
    r.started = 0;
  } else {
    r.status = kReaderStopped;
  }
}

void CloseFileReader(uint32_t reader) {
  PlayerLock lock;
  StopFileReader(reader);
  FileReader& r = ReaderAt(reader);
  if (r.opened == 1) r.closeRequest = 1;
  // Drops an open that has not completed, so a new source must be set after the close, not before.
  r.openRequest = 0;
}

void StopFileReaderAndWait(uint32_t reader) {
  PlayerLock lock;
  StopFileReader(reader);
  FileReader& r = ReaderAt(reader);
  for (;;) {
    RunFileService();
    // A reader that failed (its open, say) while the wait ran stays failed:
    // nothing is in flight, so that ends the wait too.
    const bool idle = r.status == kReaderStopped || r.status == kReaderFailed;
    // An empty region shows that the buffer has got back everything the transfer held.
    if (idle && r.regionInFlight.address == 0 && r.regionInFlight.length == 0) return;
    WaitBetweenPasses();
  }
}

void CloseFileReaderAndWait(uint32_t reader) {
  PlayerLock lock;
  StopFileReaderAndWait(reader);
  CloseFileReader(reader);
  // The opened flag is cleared by StepFileReader, so the wait depends on RunFileService making
  // progress. It must not be called from an end callback, where the service is already busy and
  // returns at once.
  while (ReaderAt(reader).opened == 1) {
    RunFileService();
    if (ReaderAt(reader).opened == 1) WaitBetweenPasses();
  }
}

void ReleaseFileReader(uint32_t reader) {
  TraceCall("ReleaseFileReader");
  if (reader == 0) return;
  PlayerLock lock;
  StopFileReaderAndWait(reader);
  CloseFileReaderAndWait(reader);
  // Zeroing also clears inUse, which returns the slot to the pool, so it comes after both waits.
  // The destination buffer is not released.
  console::memset(reader, 0, sizeof(FileReader));
}

// --- The file service ---------------------------------------------------------------

void RunFileService() {
  PlayerLock lock;
  auto pool = FileReaders();
  // The lock is recursive and would let the same thread in again, for example from an end
  // callback; this flag turns such a nested call away.
  if (pool->serviceBusy != 0) return;
  pool->serviceBusy = 1;
  ServeFileInterfaces();
  // Two passes, because a step that collects a finished transfer does not start the next one. The
  // second pass can issue that read or complete a pending stop.
  StepAllFileReaders();
  StepAllFileReaders();
  ServeFileInterfaces();
  pool->serviceBusy = 0;
}

void StepAllFileReaders() {
  PlayerLock lock;
  const uint32_t flag = rex::HostToGuest(&FileReaders()->steppingFlag);
  // A result of 0 means the flag was already set, so the stepping is in progress and this call
  // leaves it alone.
  if (TestAndSetFlagLocked(flag) == 0) return;
  for (uint32_t i = 0; i < kFileReaderCount; ++i) {
    const uint32_t reader = FileReaderAddress(i);
    if (ReaderAt(reader).inUse == 1) StepFileReader(reader);
  }
  Store<int32_t>(flag, 0);
}

void ServeFileInterfaces() { MwRunDeviceServers(); }

void StepFileReader(uint32_t reader) {
  FileReader& r = ReaderAt(reader);
  // Requests wait until no transfer is in flight. Their order matters: a close is done before an
  // open, so a reader given a new file lets go of the old handle first and can open the new one in
  // the same step.
  if (r.readInFlight == 0) {
    if (r.stopPending == 1) {
      r.stopPending = 0;
      // If StartFileReader ran after the stop was requested, started is 1 and the pending stop is
      // dropped without touching the new status.
      if (r.started == 0) r.status = kReaderStopped;
    }
    if (r.closeRequest == 1) {
      if (const uint32_t handle = r.fileHandle; handle != 0) {
        r.fileHandle = 0;
        MwCloseFile(handle);
      }
      r.closeRequest = 0;
      r.opened = 0;
    }
    if (r.openRequest == 1) {
      // Opening can take several steps. The opened flag keeps the file from being opened twice,
      // while openRequest stays set until the file reports that it is open and its size is known.
      if (r.opened == 0) {
        r.opened = 1;
        if (r.fileHandle == 0) {
          r.fileHandle = MwOpenFile(r.fileName, uint32_t(int32_t(r.openArgument)), 0);
          if (r.fileHandle == 0) {
            ReportSoundErrorDetail(kOpenFailureText, NameOf(r));
            return FailOpen(r);
          }
        }
      }
      if (MwIsFileOpen(r.fileHandle) != 0) {
        SizeFile(r);
        SetFileReaderNextSector(reader, 0);
        r.openRequest = 0;
      }
      if (MwGetFileStatus(r.fileHandle) == 3) {
        ReportSoundErrorDetail(kFileErrorText, NameOf(r));
        if (const uint32_t handle = r.fileHandle; handle != 0) {
          r.fileHandle = 0;
          MwCloseFile(handle);
        }
        return FailOpen(r);
      }
    }
    if (r.started == 1) r.started = 0;
  }
  if (r.status == kReaderReading && r.opened == 1 && r.openRequest == 0) RunFileReaderReadCycle(reader);
}

// Works in two halves: with nothing in flight it tries to start a read, otherwise it looks whether
// the running one has ended. Any file status other than 1 or 3 leaves the transfer alone until a
// later step.
void RunFileReaderReadCycle(uint32_t reader) {
  FileReader& r = ReaderAt(reader);
  const uint32_t handle = r.fileHandle;
  const int32_t status = MwGetFileStatus(handle);
  const uint32_t buffer = r.destination;
  if (r.readInFlight == 0) {
    r.readInFlight = 1;
    ClearRegionInFlight(r);
    if (r.stopPending == 1) {
      r.readInFlight = 0;
      return;
    }
    if (r.sizeSectors == 0) {
      r.sectorsInFlight = 0;
      r.status = kReaderFinished;
      r.readInFlight = 0;
      return;
    }
    if (buffer == 0 || Load<uint32_t>(buffer) == 0) {
      r.readInFlight = 0;
      return;
    }
    // Capacity minus free room is the amount buffered. With capacity 1000 and threshold 800, free
    // room of 150 means 850 buffered and no read, while 300 means 700 and a read starts.
    if (r.bufferCapacity - GetAvailable(buffer, 0) >= r.refillThreshold) {
      r.readInFlight = 0;
      return;
    }
    TakeRegion(buffer, 0, r.maxRegionBytes, RegionInFlight(r));
    // The smallest limit wins: room for 10 sectors with the end sector 6 away reads 6. Stopping
    // there lets nextSector meet loopEndSector exactly, which the end callback's test needs.
    const int32_t n = std::min({int32_t(r.regionInFlight.length) / kReaderSectorBytes,
                                r.loopEndSector - r.nextSector, r.sizeSectors - r.nextSector,
                                int32_t(r.maxSectorsPerRead)});
    MwSeekFile(handle, r.startSector + r.nextSector, 0);
    const int32_t accepted = MwReadFile(handle, n, r.regionInFlight.address);
    r.sectorsInFlight = accepted;
    // readInFlight stays 1 here, so a later step collects the result.
    if (accepted > 0) return;
    // Nothing was accepted: the region goes back unused and a later step tries again. Only a file
    // status of 3 counts as an error.
    ReturnRegion(buffer, 0, RegionInFlight(r));
    ClearRegionInFlight(r);
    r.readInFlight = 0;
    if (MwGetFileStatus(handle) == 3) CountReadError(r);
    return;
  }
  if (status == 1) {
    r.readInFlight = 0;
    const int32_t bytes = r.sectorsInFlight * kReaderSectorBytes;
    GuestStackFrame frame;
    const uint32_t rest = frame.Allocate(sizeof(DataSpan));
    // Splits the region at the bytes really read. If 5 sectors were taken and 3 accepted, 3 go to
    // side 1 as data and the other 2 return to side 0 as room.
    ClampSpan(RegionInFlight(r), bytes, RegionInFlight(r), rest);
    PutRegion(buffer, 1, RegionInFlight(r));
    ReturnRegion(buffer, 0, rest);
    r.bytesDelivered += bytes;
    r.nextSector += r.sectorsInFlight;
    ClearRegionInFlight(r);
    // The size is noted before the callback, but the position is tested after it. A callback that
    // moves nextSector back therefore keeps the reader reading, which is how a loop can be made.
    const int32_t size_before = r.sizeSectors;
    if (r.nextSector == r.loopEndSector && r.endCallback != 0) {
      CallGuest<void>(uint32_t(r.endCallback), uint32_t(r.endCallbackArgument));
    }
    if (r.nextSector >= size_before) r.status = kReaderFinished;
    r.errorCount = 0;
  } else if (status == 3) {
    // The whole region is returned and nextSector stays put, so the same sectors are read again
    // unless CountReadError has failed the reader.
    r.readInFlight = 0;
    ReturnRegion(buffer, 0, RegionInFlight(r));
    ClearRegionInFlight(r);
    CountReadError(r);
  }
}

}  // namespace game
