#include "game/movie_sound/sound_player.h"

#include <string>
#include <string_view>

#include "console/crt.h"
#include "game/media_platform/media_core.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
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

void SoundPlayerInit() {
  TraceCall("SoundPlayerInit");
  if (Player().users == 0) LogStandInCall(kService, "file readers and queues read no file");
  Player().users += 1;
}
void InitSoundOutputModule() {
  TraceCall("InitSoundOutputModule");
  Player().outputModuleUsers += 1;
}
void SoundPlayerFinalize() {
  TraceCall("SoundPlayerFinalize");
  Player().users -= 1;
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

int32_t GetFileReaderStatus(uint32_t reader) { return reader != 0 ? GuestRef<FileReader>(reader)->status : 255; }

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
    Report("file queue: no source buffer");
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
  if (queue != 0) console::memset(queue, 0, sizeof(FileQueue));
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
  GuestRef<FileQueue>(queue)->state = 1;
}

void StopFileQueue(uint32_t queue) {
  TraceCall("StopFileQueue");
  if (queue == 0) {
    Report("file queue stop: no queue");
    return;
  }
  GuestRef<FileQueue>(queue)->state = 0;
}

int32_t GetFileQueueState(uint32_t queue) {
  if (queue == 0) {
    Report("file queue state: no queue");
    return 255;
  }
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
  auto b = GuestRef<RingStreamBuffer>(buffer);
  if (b->fileQueue == 0) b->fileQueue = CreateFileQueue(buffer);
  return b->fileQueue;
}

void WriteMovieSoundData() { WriteStreamBufferData(); }

void RegisterMovieSoundRoutines(rex::FunctionTableBuilder& builder) {
  RegisterStreamBufferRoutines(builder);
  RegisterClassTable(builder, kSoundPlayerRoutines);
}

}  // namespace game
