#include "game/movie_sound/sound_player.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/sector_files.h"
#include "game/movie_sound/archive_directory.h"
#include "game/movie_sound/sound_decoder.h"
#include "game/movie_sound/stream_decoder.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kService = "Movie sound player";

SoundPlayerState& Player() { return *SoundPlayer(); }

constexpr ClassSlot kSoundPlayerRoutines[] = {MakeClassSlot<&ReturnZero>(), MakeClassSlot<&EmptyHook>()};

template <typename Record, std::size_t N> Record* FirstFree(Record (&records)[N]) {
  for (Record& record : records) {
    if (record.inUse == 0) return &record;
  }
  return nullptr;
}

// The file queues' words are shared by the main thread and the worker that
// steps them: every entry that reads or writes them holds the sound module
// lock (recursive; the ring buffers take it as well).
class QueueLock {
 public:
  QueueLock() { LockSoundModule(); }
  ~QueueLock() { UnlockSoundModule(); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;
};

void ReadOnce() {
  static StandInOnce once;
  once.Log(kService, "file queues read their files whole into the ring; the readers do nothing else yet");
}

std::string_view QueuedName(FileQueue& q) { return rex::GuestStringView(rex::HostToGuest(q.names[0]), kFileQueueNameLength); }

// Gives the free region a read had taken back to the ring, whole.
void ReturnFreeRegion(FileQueue& q) {
  if (q.region.length > 0) ReturnRegion(q.source, 0, rex::HostToGuest(&q.region));
  q.region.address = 0;
  q.region.length = 0;
}

void FailQueue(FileQueue& q, std::string_view what) {
  q.state = 3;
  if (q.reader != 0) GuestRef<FileReader>(q.reader)->status = 4;
  if (q.file != 0) MwCloseFile(q.file);
  q.file = 0;
  q.reading = 0;
  ReturnFreeRegion(q);
  if (auto* log = CoreLogger()) log->warn("[movie] {}: {}", QueuedName(q), what);
}

void PopName(FileQueue& q) {
  for (uint32_t i = 1; i < kFileQueueNames; ++i) std::memcpy(q.names[i - 1], q.names[i], kFileQueueNameLength);
  std::memset(q.names[kFileQueueNames - 1], 0, kFileQueueNameLength);
  q.count -= 1;
}

// A finished read of q.reading sectors: the file's bytes in it go to the
// ring's data side, the rest of the region back to its free side.
void CollectRead(FileQueue& q) {
  const int64_t start = int64_t(q.sectorsRead) * kMediaSectorSize;
  const int32_t bytes = int32_t(std::min<int64_t>(int64_t(q.reading) * kMediaSectorSize, int64_t(q.fileSize) - start));
  const uint32_t address = q.region.address;
  const int32_t length = q.region.length;
  if (bytes < length) {
    q.region.address = address + uint32_t(bytes);
    q.region.length = length - bytes;
    ReturnRegion(q.source, 0, rex::HostToGuest(&q.region));
  }
  q.region.address = address;
  q.region.length = bytes;
  if (bytes > 0) PutRegion(q.source, 1, rex::HostToGuest(&q.region));
  q.region.address = 0;
  q.region.length = 0;
  q.sectorsRead += q.reading;
  q.reading = 0;
}

}  // namespace

void SoundPlayerInit() {
  TraceCall("SoundPlayerInit");
  if (Player().users == 0) {
    LogStandInCall(kService, "file queues read their files into the ring; readers and the rest do nothing yet ([sound-file-readers])");
    ResetSoundMessages();
    InitStreamDecoders();
    ClearArchiveDirectory();
  }
  Player().users += 1;
}
void InitSoundOutputModule() {
  TraceCall("InitSoundOutputModule");
  Player().outputModuleUsers += 1;
}
void SoundPlayerFinalize() {
  TraceCall("SoundPlayerFinalize");
  Player().users -= 1;
  if (Player().users == 0) {
    ClearArchiveDirectory();
    FinalizeStreamDecoders();
    ResetSoundMessages();
  }
}
void ShutdownSoundOutputModule() {
  TraceCall("ShutdownSoundOutputModule");
  Player().outputModuleUsers -= 1;
}

int32_t ReturnZero() {
  TraceCall("ReturnZero");
  return 0;
}

void EmptyHook() { TraceCall("EmptyHook"); }

void SetSoundPlayerMessageHook(uint32_t function, uint32_t user) {
  TraceCall("SetSoundPlayerMessageHook");
  Player().messageHook = function;
  Player().messageHookUser = function != 0 ? user : 0;
}

void SetSoundPlayerGlobalWord(int32_t value) { Player().globalWord = value; }

int32_t FindNamedValue(uint32_t name, uint32_t value_out) {
  const SoundPlayerState& p = *SoundPlayer();
  const uint32_t table = p.namedValues;
  if (table == 0) return -1;
  if (name == 0 || Load<uint8_t>(name) == 0) return -3;
  for (int32_t i = 0; i < p.namedValueCount; ++i) {
    const uint32_t entry = table + uint32_t(i) * kNamedValueEntrySize;
    bool match = true;
    for (uint32_t k = 0; k < kNamedValueNameLength; ++k) {
      const uint8_t a = Load<uint8_t>(entry + k), b = Load<uint8_t>(name + k);
      if (a != b) {
        match = false;
        break;
      }
      if (a == 0) break;
    }
    if (match) {
      Store<int32_t>(value_out, Load<int32_t>(entry + kNamedValueNameLength));
      return 0;
    }
  }
  return -3;
}

uint32_t CreateFileReader(uint32_t destination, int32_t) {
  TraceCall("CreateFileReader");
  FileReader* reader = FirstFree(Player().readers);
  if (reader == nullptr) return 0;
  reader->inUse = 1;
  reader->status = 1;
  reader->destination = destination;
  return rex::HostToGuest(reader);
}

void ReleaseFileReader(uint32_t reader) {
  TraceCall("ReleaseFileReader");
  if (reader != 0) console::memset(reader, 0, sizeof(FileReader));
}

int32_t SetFileReaderReadSizes(uint32_t reader, int32_t threshold, int32_t max_region) {
  TraceCall("SetFileReaderReadSizes");
  if (reader == 0) return 1;
  GuestRef<FileReader>(reader)->threshold = threshold;
  GuestRef<FileReader>(reader)->maxRegion = max_region;
  return 1;
}

int32_t GetFileReaderStatus(uint32_t reader) {
  if (reader == 0) return 255;
  QueueLock lock;
  return GuestRef<FileReader>(reader)->status;
}

void SetFileReaderSource(uint32_t reader, uint32_t file_name, uint32_t open_argument, int32_t start_sector,
                         int32_t sector_count) {
  TraceCall("SetFileReaderSource");
  if (reader == 0) return;
  static StandInOnce once;
  once.Log(kService, "file readers keep the stretch to read; no file is opened or read");
  FileReader& r = *GuestRef<FileReader>(reader);
  r.fileName = file_name;
  r.openArgument = open_argument;
  r.startSector = start_sector;
  r.sectorCount = sector_count;
  r.openRequest = 1;
}

int32_t StartFileReader(uint32_t reader) {
  TraceCall("StartFileReader");
  if (reader != 0) GuestRef<FileReader>(reader)->status = GuestRef<FileReader>(reader)->sectorCount != 0 ? 2 : 3;
  return 1;
}

int32_t GetFileReaderOpenRequest(uint32_t reader) {
  return reader != 0 ? GuestRef<FileReader>(reader)->openRequest : 0;
}

void RunFileService() { TraceCall("RunFileService"); }

uint32_t CreateFileQueue(uint32_t source) {
  TraceCall("CreateFileQueue");
  if (source == 0) {
    ReportSoundError("file queue: no source buffer");
    return 0;
  }
  FileQueue* queue = FirstFree(Player().queues);
  if (queue == nullptr) return 0;
  queue->inUse = 1;
  queue->state = 0;
  queue->source = source;
  queue->capacity = GetRingBufferSize(source);
  queue->threshold = int32_t(int64_t(queue->capacity) * 8 / 10);
  return rex::HostToGuest(queue);
}

void DestroyFileQueue(uint32_t queue) {
  if (queue == 0) return;
  QueueLock lock;
  if (const uint32_t file = GuestRef<FileQueue>(queue)->file; file != 0) MwCloseFile(file);
  console::memset(queue, 0, sizeof(FileQueue));
}

void SetFileQueueReader(uint32_t queue, uint32_t reader) {
  TraceCall("SetFileQueueReader");
  if (queue != 0) GuestRef<FileQueue>(queue)->reader = reader;
}

void StartFileQueue(uint32_t queue) {
  TraceCall("StartFileQueue");
  if (queue == 0) {
    ReportSoundError("file queue start: no queue");
    return;
  }
  QueueLock lock;
  StopFileQueue(queue);
  GuestRef<FileQueue>(queue)->state = 2;
}

void StopFileQueue(uint32_t queue) {
  TraceCall("StopFileQueue");
  if (queue == 0) {
    ReportSoundError("file queue stop: no queue");
    return;
  }
  QueueLock lock;
  FileQueue& q = *GuestRef<FileQueue>(queue);
  // A running queue drops the file being read and those queued after it;
  // one that read all its files, or never ran, keeps what is queued.
  if (q.state == 2) {
    if (q.file != 0) MwCloseFile(q.file);
    q.file = 0;
    q.reading = 0;
    ReturnFreeRegion(q);
    q.count = 0;
    std::memset(q.names, 0, sizeof(q.names));
    q.state = 0;
  }
  if (q.reader != 0 && GuestRef<FileReader>(q.reader)->status == 2) GuestRef<FileReader>(q.reader)->status = 1;
}

int32_t GetFileQueueState(uint32_t queue) {
  if (queue == 0) {
    ReportSoundError("file queue state: no queue");
    return 255;
  }
  QueueLock lock;
  return GuestRef<FileQueue>(queue)->state;
}

void SetFileQueueThreshold(uint32_t queue, int32_t threshold) {
  TraceCall("SetFileQueueThreshold");
  if (queue == 0) {
    ReportSoundError("file queue threshold: no queue");
    return;
  }
  auto q = GuestRef<FileQueue>(queue);
  if (threshold < 0 || threshold > q->capacity) {
    ReportSoundError("file queue threshold: outside the buffer's capacity; refused");
    return;
  }
  q->threshold = threshold;
}

void SetFileQueueEnd(uint32_t queue, int32_t flag) {
  TraceCall("SetFileQueueEnd");
  if (queue == 0) {
    ReportSoundError("file queue end: no queue");
    return;
  }
  GuestRef<FileQueue>(queue)->endOfInput = flag == 1 ? 1 : 0;
}

uint32_t FileQueueOf(uint32_t buffer) {
  if (buffer == 0) return 0;
  auto b = GuestRef<RingStreamBuffer>(buffer);
  if (b->fileQueue == 0) b->fileQueue = CreateFileQueue(buffer);
  return b->fileQueue;
}

int32_t QueueFile(uint32_t queue, uint32_t file_name) {
  if (queue == 0) {
    ReportSoundError("file queue: no queue");
    return -1;
  }
  QueueLock lock;
  FileQueue& q = *GuestRef<FileQueue>(queue);
  const std::string_view name = rex::GuestStringView(file_name, kFileQueueNameLength);
  if (name.empty() || name.size() >= kFileQueueNameLength) {
    ReportSoundError("file queue: the file name is empty or too long");
    return -1;
  }
  if (uint32_t(int32_t(q.count)) >= kFileQueueNames) {
    ReportSoundError("file queue: four files are queued already");
    return -1;
  }
  char* slot = q.names[uint32_t(int32_t(q.count))];
  std::memset(slot, 0, kFileQueueNameLength);
  std::memcpy(slot, name.data(), name.size());
  q.count += 1;
  return 0;
}

int32_t IsFileQueueIdle(uint32_t queue) {
  if (queue == 0) return 1;
  QueueLock lock;
  const FileQueue& q = *GuestRef<FileQueue>(queue);
  return q.count == 0 && q.file == 0 ? 1 : 0;
}

void StepFileQueue(uint32_t queue) {
  QueueLock lock;
  FileQueue& q = *GuestRef<FileQueue>(queue);
  // A queue that read all its files runs again when another is queued.
  if (q.state == 1 && q.count > 0) q.state = 2;
  if (q.state != 2) return;
  FileReader* reader = q.reader != 0 ? &*GuestRef<FileReader>(q.reader) : nullptr;
  ReadOnce();
  MwRunDeviceServers();
  if (q.file == 0) {
    if (q.count == 0) {
      if (reader != nullptr && reader->status == 2) reader->status = 3;
      q.state = 1;
      return;
    }
    q.file = MwOpenFile(rex::HostToGuest(q.names[0]), 0, 0);
    if (q.file == 0) return FailQueue(q, "cannot be opened");
    q.fileSectors = -1;
    q.sectorsRead = 0;
    q.reading = 0;
    if (reader != nullptr) reader->status = 2;
    return;
  }
  if (q.fileSectors < 0) {
    if (MwIsFileOpen(q.file) == 0) {
      if (MwGetFileStatus(q.file) == 3) FailQueue(q, "cannot be opened");
      return;
    }
    const int32_t size = MwGetFileSize(q.file);
    if (size < 0) return FailQueue(q, "has no size");
    q.fileSize = size;
    q.fileSectors = int32_t((int64_t(size) + kMediaSectorSize - 1) / kMediaSectorSize);
  }
  if (q.reading != 0) {
    const int32_t status = MwGetFileStatus(q.file);
    if (status == 2) return;
    if (status == 3) return FailQueue(q, "could not be read");
    CollectRead(q);
  }
  if (q.sectorsRead >= q.fileSectors) {
    if (auto* log = CoreLogger()) log->info("[movie] {}: {} sectors read", QueuedName(q), int32_t(q.sectorsRead));
    MwCloseFile(q.file);
    q.file = 0;
    PopName(q);
    return;
  }
  // One read at a time, into whole sectors of the ring's free side.
  const int32_t wanted = std::min(q.fileSectors - q.sectorsRead, kFileQueueReadSectors) * kMediaSectorSize;
  TakeRegion(q.source, 0, wanted, rex::HostToGuest(&q.region));
  const int32_t sectors = q.region.length / kMediaSectorSize;
  if (sectors <= 0) return ReturnFreeRegion(q);
  if (const int32_t spare = q.region.length - sectors * kMediaSectorSize; spare > 0) {
    const uint32_t address = q.region.address;
    q.region.address = address + uint32_t(sectors * kMediaSectorSize);
    q.region.length = spare;
    ReturnRegion(q.source, 0, rex::HostToGuest(&q.region));
    q.region.address = address;
    q.region.length = sectors * kMediaSectorSize;
  }
  if (MwReadFile(q.file, sectors, q.region.address) != sectors) return FailQueue(q, "could not be read");
  q.reading = sectors;
}

void AttachSoundOutput(uint32_t, uint32_t, uint32_t) {
  TraceCall("AttachSoundOutput");
  static StandInOnce once;
  once.Log(kService, "players have no extra sound output yet");
}

void DetachSoundOutput(uint32_t) { TraceCall("DetachSoundOutput"); }

void WriteMovieSoundData() { WriteStreamBufferData(); }

void RegisterMovieSoundRoutines(rex::FunctionTableBuilder& builder) {
  RegisterStreamBufferRoutines(builder);
  RegisterSoundDecoderRoutines(builder);
  RegisterStreamDecoderRoutines(builder);
  RegisterClassTable(builder, kSoundPlayerRoutines);
}

}  // namespace game
