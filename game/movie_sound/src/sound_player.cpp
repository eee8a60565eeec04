#include "game/movie_sound/sound_player.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/media_platform/device_layer.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/sector_files.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"

namespace game {

namespace {

constexpr const char* kService = "Movie sound player";
std::mutex g_queue_mutex;  // the player lock of the file queues

SoundPlayerState& Player() { return *SoundPlayer(); }


// The class table of both stream-buffer kinds: destroy, name, reset.
constexpr ClassSlot kStreamBufferSlots[] = {
    {}, {}, {}, MakeClassSlot<&DestroyStreamBuffer>(), MakeClassSlot<&GetStreamBufferName>(),
    MakeClassSlot<&ResetStreamBuffer>(),
};
constexpr ClassSlot kSoundPlayerRoutines[] = {MakeClassSlot<&ReturnZero>(), MakeClassSlot<&EmptyHook>()};

template <typename Record, std::size_t N> Record* FirstFree(Record (&records)[N]) {
  for (Record& record : records) {
    if (record.inUse == 0) return &record;
  }
  return nullptr;
}

uint32_t MakeStreamBuffer(StreamBuffer* buffer, uint32_t address, int32_t size, int32_t overhang) {
  if (buffer == nullptr) return 0;
  buffer->classTable = kStreamBufferClassTable;
  buffer->base = address;
  buffer->size = size;
  buffer->overhang = overhang;
  buffer->inUse = 1;
  buffer->fileQueue = 0;
  buffer->waiting = 0;
  buffer->writeOffset = 0;
  return rex::HostToGuest(buffer);
}

void Report(std::string_view text) {
  if (const uint32_t hook = Player().messageHook; hook != 0) {
    const uint32_t message = rex::HostToGuest(Player().message);
    rex::WriteGuestString(message, text.substr(0, sizeof(Player().message) - 1));
    CallGuest<void>(hook, uint32_t(Player().messageHookUser), message);
    return;
  }
  SoundPlayerFormatMessage(text);
}

}  // namespace

// --- Reading queued files (least) ---------------------------------------------------

namespace {


void ReadOnce() {
  static StandInOnce once;
  once.Log(kService, "file queues read their files whole into the ring; the ring's bytes are only counted");
}

void FailQueue(FileQueue& q, std::string_view what) {
  q.state = 3;
  if (q.reader != 0) GuestRef<FileReader>(q.reader)->status = 4;
  if (q.file != 0) MwCloseFile(q.file);
  q.file = 0;
  if (auto* log = CoreLogger()) {
    log->warn("[movie] {}: {}", rex::GuestStringView(rex::HostToGuest(q.names[0]), kFileQueueNameLength), what);
  }
}

void PopName(FileQueue& q) {
  for (uint32_t i = 1; i < kFileQueueNames; ++i) std::memcpy(q.names[i - 1], q.names[i], kFileQueueNameLength);
  std::memset(q.names[kFileQueueNames - 1], 0, kFileQueueNameLength);
  q.count -= 1;
}

}  // namespace

void SoundPlayerInit() {
  TraceCall("SoundPlayerInit");
  if (Player().users == 0) {
    LogStandInCall(kService, "file queues read their files into the ring; the buffers do nothing else yet");
  }
  Player().users += 1;
}
void InitRingStreamBuffers() {
  TraceCall("InitRingStreamBuffers");
  Player().moduleUsers[0] += 1;
}
void InitMemoryStreamBuffers() {
  TraceCall("InitMemoryStreamBuffers");
  Player().moduleUsers[1] += 1;
}
void InitChunkQueueStreamBuffers() {
  TraceCall("InitChunkQueueStreamBuffers");
  Player().moduleUsers[2] += 1;
}
void InitSoundOutputModule() {
  TraceCall("InitSoundOutputModule");
  Player().outputModuleUsers += 1;
}
void SoundPlayerFinalize() {
  TraceCall("SoundPlayerFinalize");
  Player().users -= 1;
}
void FinalizeChunkQueueStreamBuffers() {
  TraceCall("FinalizeChunkQueueStreamBuffers");
  Player().moduleUsers[2] -= 1;
}
void FinalizeMemoryStreamBuffers() {
  TraceCall("FinalizeMemoryStreamBuffers");
  Player().moduleUsers[1] -= 1;
}
void FinalizeRingStreamBuffers() {
  TraceCall("FinalizeRingStreamBuffers");
  Player().moduleUsers[0] -= 1;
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

void SoundPlayerFormatMessage(std::string_view text) { MwLogMessage(text); }

uint32_t CreateRingStreamBuffer(uint32_t address, int32_t size, int32_t overhang) {
  TraceCall("CreateRingStreamBuffer");
  return MakeStreamBuffer(FirstFree(Player().rings), address, size, overhang);
}

uint32_t CreateMemoryStreamBuffer(uint32_t address, int32_t size) {
  TraceCall("CreateMemoryStreamBuffer");
  return MakeStreamBuffer(FirstFree(Player().memories), address, size, 0);
}

void DestroyStreamBuffer(uint32_t buffer) {
  TraceCall("DestroyStreamBuffer");
  if (buffer == 0) return;
  auto b = GuestRef<StreamBuffer>(buffer);
  if (b->fileQueue != 0) DestroyFileQueue(b->fileQueue);
  console::memset(buffer, 0, sizeof(StreamBuffer));
}

uint32_t GetStreamBufferName(uint32_t) { return 0; }

void ResetStreamBuffer(uint32_t buffer) {
  TraceCall("ResetStreamBuffer");
  if (buffer == 0) return;
  std::lock_guard lock(g_queue_mutex);
  GuestRef<StreamBuffer>(buffer)->waiting = 0;
  GuestRef<StreamBuffer>(buffer)->writeOffset = 0;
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
  std::lock_guard lock(g_queue_mutex);
  return GuestRef<FileReader>(reader)->status;
}

int32_t TakeRingBytes(uint32_t buffer) {
  if (buffer == 0) return 0;
  std::lock_guard lock(g_queue_mutex);
  StreamBuffer& b = *GuestRef<StreamBuffer>(buffer);
  const int32_t bytes = b.waiting;
  b.waiting = 0;
  b.writeOffset = 0;
  return bytes;
}

void RunFileService() { TraceCall("RunFileService"); }

uint32_t CreateFileQueue(uint32_t source) {
  TraceCall("CreateFileQueue");
  if (source == 0) {
    Report("file queue: no source buffer");
    return 0;
  }
  FileQueue* queue = FirstFree(Player().queues);
  if (queue == nullptr) return 0;
  queue->inUse = 1;
  queue->state = 0;
  queue->source = source;
  queue->capacity = GuestRef<StreamBuffer>(source)->size;
  queue->threshold = int32_t(int64_t(queue->capacity) * 8 / 10);
  return rex::HostToGuest(queue);
}

void DestroyFileQueue(uint32_t queue) {
  if (queue == 0) return;
  std::lock_guard lock(g_queue_mutex);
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
    Report("file queue start: no queue");
    return;
  }
  StopFileQueue(queue);
  std::lock_guard lock(g_queue_mutex);
  GuestRef<FileQueue>(queue)->state = 2;
}

void StopFileQueue(uint32_t queue) {
  TraceCall("StopFileQueue");
  if (queue == 0) {
    Report("file queue stop: no queue");
    return;
  }
  std::lock_guard lock(g_queue_mutex);
  FileQueue& q = *GuestRef<FileQueue>(queue);
  // A running queue drops the file being read and those queued after it;
  // one that read all its files, or never ran, keeps what is queued.
  if (q.state == 2) {
    if (q.file != 0) MwCloseFile(q.file);
    q.file = 0;
    q.reading = 0;
    q.count = 0;
    std::memset(q.names, 0, sizeof(q.names));
    q.state = 0;
  }
  if (q.reader != 0 && GuestRef<FileReader>(q.reader)->status == 2) GuestRef<FileReader>(q.reader)->status = 1;
}

int32_t GetFileQueueState(uint32_t queue) {
  if (queue == 0) {
    Report("file queue state: no queue");
    return 255;
  }
  std::lock_guard lock(g_queue_mutex);
  return GuestRef<FileQueue>(queue)->state;
}

void SetFileQueueThreshold(uint32_t queue, int32_t threshold) {
  TraceCall("SetFileQueueThreshold");
  if (queue == 0) {
    Report("file queue threshold: no queue");
    return;
  }
  auto q = GuestRef<FileQueue>(queue);
  if (threshold < 0 || threshold > q->capacity) {
    Report("file queue threshold: outside the buffer's capacity; refused");
    return;
  }
  q->threshold = threshold;
}

void SetFileQueueEnd(uint32_t queue, int32_t flag) {
  TraceCall("SetFileQueueEnd");
  if (queue == 0) {
    Report("file queue end: no queue");
    return;
  }
  GuestRef<FileQueue>(queue)->endOfInput = flag == 1 ? 1 : 0;
}

uint32_t FileQueueOf(uint32_t buffer) {
  if (buffer == 0) return 0;
  auto b = GuestRef<StreamBuffer>(buffer);
  if (b->fileQueue == 0) b->fileQueue = CreateFileQueue(buffer);
  return b->fileQueue;
}


int32_t QueueFile(uint32_t queue, uint32_t file_name) {
  if (queue == 0) {
    Report("file queue: no queue");
    return -1;
  }
  std::lock_guard lock(g_queue_mutex);
  FileQueue& q = *GuestRef<FileQueue>(queue);
  const std::string_view name = rex::GuestStringView(file_name, kFileQueueNameLength);
  if (name.empty() || name.size() >= kFileQueueNameLength) {
    Report("file queue: the file name is empty or too long");
    return -1;
  }
  if (uint32_t(int32_t(q.count)) >= kFileQueueNames) {
    Report("file queue: four files are queued already");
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
  std::lock_guard lock(g_queue_mutex);
  const FileQueue& q = *GuestRef<FileQueue>(queue);
  return q.count == 0 && q.file == 0 ? 1 : 0;
}

void StepFileQueue(uint32_t queue) {
  std::lock_guard lock(g_queue_mutex);
  FileQueue& q = *GuestRef<FileQueue>(queue);
  // A queue that read all its files runs again when another is queued.
  if (q.state == 1 && q.count > 0) q.state = 2;
  if (q.state != 2) return;
  StreamBuffer& ring = *GuestRef<StreamBuffer>(q.source);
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
    const int64_t start = int64_t(q.sectorsRead) * kMediaSectorSize;
    const int64_t bytes = std::min<int64_t>(int64_t(q.reading) * kMediaSectorSize, int64_t(q.fileSize) - start);
    ring.waiting = int32_t(ring.waiting) + int32_t(bytes);
    q.sectorsRead += q.reading;
    q.reading = 0;
  }
  if (q.sectorsRead >= q.fileSectors) {
    if (auto* log = CoreLogger()) {
      log->info("[movie] {}: {} sectors read", rex::GuestStringView(rex::HostToGuest(q.names[0]), kFileQueueNameLength),
                int32_t(q.sectorsRead));
    }
    MwCloseFile(q.file);
    q.file = 0;
    PopName(q);
    return;
  }
  // One read at a time into the front of the ring, once its bytes were taken.
  if (ring.waiting != 0) return;
  const int32_t room = ring.size / kMediaSectorSize;
  const int32_t sectors = std::min({room, q.fileSectors - q.sectorsRead, kFileQueueReadSectors});
  if (sectors <= 0) return;
  if (MwReadFile(q.file, sectors, ring.base) != sectors) return FailQueue(q, "could not be read");
  q.reading = sectors;
}

void AttachSoundOutput(uint32_t, uint32_t, uint32_t) {
  TraceCall("AttachSoundOutput");
  static StandInOnce once;
  once.Log(kService, "players have no extra sound output yet");
}

void DetachSoundOutput(uint32_t) { TraceCall("DetachSoundOutput"); }

void WriteMovieSoundData() { WriteClassTable(kStreamBufferClassTable, kStreamBufferSlots); }

void RegisterMovieSoundRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamBufferSlots);
  RegisterClassTable(builder, kSoundPlayerRoutines);
}

}  // namespace game
