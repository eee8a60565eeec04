#include "game/game_flow/race_capture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/coded_streams.h"
#include "game/hud/input_recorder.h"
#include "game/support/stand_in.h"
#include "game/race/entry_list.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

constexpr uint32_t kCaptureStoreBytes = kMaxStreamBlocks * kStreamBlockBytes;
// The set-up's slot-store blocks of car chunks 1 to 3.
constexpr int32_t kCarChunkStores[3] = {0, 1, 4};

MemoryStream& StreamAt(uint32_t stream) { return *GuestRef<MemoryStream>(stream); }
void OpenStream(uint32_t stream, uint32_t end, uint32_t cursor) {
  MemoryStream& s = StreamAt(stream);
  s.position = 0;
  s.end = end;
  s.cursor = cursor;
}
// A big-endian word of the set-up copy at a `RaceSetup` offset.
uint32_t SetupWord(const std::vector<uint8_t>& setup, uint32_t at) {
  return uint32_t(setup[at]) << 24 | uint32_t(setup[at + 1]) << 16 | uint32_t(setup[at + 2]) << 8 | setup[at + 3];
}

// The capture's slot-store calls are the coded stream store's, under the
// names the capture code knows them by: UpdateSlotLists is
// ConstructStreamStore, RebuildSlotFreeList InitStreamStore, FillSlotEntries
// OpenWriteStream, OpenSlotEntry WriteStreamByte, AppendSlotEntryB
// FlushStreamRun, ReadSlotOffsetWord GetStreamExportSize, ResetSlotCursor
// BeginStreamExport, BuildSlotStoreView ReadStreamExportByte,
// UpdateSlotChains ImportStreams, AppendSlotEntry ReadStreamByte and
// FreeSlotChain FreeStream.
//
// A temporary slot store: its record on the guest stack, its 512 blocks from
// array new; freed with it.
class TemporaryStore {
 public:
  explicit TemporaryStore(GuestStackFrame& frame) : store_(frame.Allocate(sizeof(CodedStreamStore))) {
    ConstructStreamStore(store_);
    blocks_ = console::OperatorNewArray(kCaptureStoreBytes);
    if (blocks_ != 0) InitStreamStore(store_, blocks_, kMaxStreamBlocks);
  }
  ~TemporaryStore() {
    DestroyStreamCoder(store_ + uint32_t(offsetof(CodedStreamStore, coder)));
    if (blocks_ != 0) console::OperatorDeleteArray(blocks_);
  }
  TemporaryStore(const TemporaryStore&) = delete;
  TemporaryStore& operator=(const TemporaryStore&) = delete;
  bool usable() const { return blocks_ != 0; }
  uint32_t address() const { return store_; }
  void FreeAll() const {
    for (uint32_t n = 0; n < kStreamCount; ++n) FreeStream(store_, n);
  }

 private:
  uint32_t store_;
  uint32_t blocks_ = 0;
};

// The store proper of a slot-store block (its first 12 bytes are the
// recorder's own words); 0 for none.
uint32_t StoreOfBlock(uint32_t block) { return block != 0 ? RecorderStore(block) : 0; }

// Writes a 4-byte big-endian word; true when all 4 went in.
bool WriteWord(uint32_t stream, GuestStackFrame& frame, uint32_t value) {
  const uint32_t word = frame.Allocate(4);
  Store<uint32_t>(word, value);
  return MemoryStreamWrite(stream, word, 4) == 4;
}
// Reads a 4-byte big-endian word; false on a short read.
bool ReadWord(uint32_t stream, GuestStackFrame& frame, uint32_t& value) {
  const uint32_t word = frame.Allocate(4);
  if (MemoryStreamRead(stream, word, 4) != 4) return false;
  value = Load<uint32_t>(word);
  return true;
}

// Writes a chunk: its length word, then the packed forms of `channels` of
// `store` in order. False on an allocation failure or a short write.
bool WriteChunk(uint32_t stream, uint32_t store, uint32_t channels) {
  uint64_t total = 0;
  if (store != 0) {
    for (uint32_t n = 0; n < channels; ++n) total += GetStreamExportSize(store, n);
  }
  if (total + 4 > 0xFFFFFFFFu) return false;
  const uint32_t bytes = uint32_t(total) + 4;
  const uint32_t chunk = console::OperatorNewArray(bytes);
  if (chunk == 0) return false;
  Store<uint32_t>(chunk, uint32_t(total));
  uint32_t at = chunk + 4;
  if (store != 0) {
    for (uint32_t n = 0; n < channels; ++n) {
      BeginStreamExport(store, n);
      const uint32_t size = GetStreamExportSize(store, n);
      for (uint32_t i = 0; i < size; ++i) Store<uint8_t>(at++, uint8_t(ReadStreamExportByte(store, n)));
    }
  }
  const bool whole = MemoryStreamWrite(stream, chunk, bytes) == bytes;
  console::OperatorDeleteArray(chunk);
  return whole;
}

// The number of open streams among the exports that `length` bytes at
// `bytes` hold end to end (what an import rebuilds); -1 when they do not
// lie end to end (a cut header or data past the end).
int32_t ExportCount(uint32_t bytes, uint32_t length) {
  uint64_t at = 0;
  int32_t count = 0;
  while (at < length) {
    if (length - at < kStreamExportHeaderBytes) return -1;
    const uint32_t entry = bytes + uint32_t(at);
    const uint32_t data = uint32_t(Load<uint8_t>(entry + 3)) | uint32_t(Load<uint8_t>(entry + 4)) << 8 |
                          uint32_t(Load<uint8_t>(entry + 5)) << 16 | uint32_t(Load<uint8_t>(entry + 6)) << 24;
    at += kStreamExportHeaderBytes;
    if (data > length - at) return -1;
    at += data;
    if (Load<uint8_t>(entry + 1) != 0) ++count;
  }
  return count;
}

// True when the exports at `bytes` are whole and a store with every block
// free takes all of them (tried on the temporary store, emptied again).
bool ExportsLoad(const TemporaryStore& trial, uint32_t bytes, uint32_t length) {
  const int32_t count = ExportCount(bytes, length);
  if (count < 0) return false;
  trial.FreeAll();
  const bool loaded = ImportStreams(trial.address(), bytes, length) == count;
  trial.FreeAll();
  return loaded;
}

// A car chunk of the capture (offset and length in the data), or none.
struct Chunk {
  uint32_t target = 0;  // the slot store it goes into
  uint32_t bytes = 0;
  uint32_t length = 0;
};

// Reads a car chunk's length and checks its exports; false on a short
// read, a length past the bytes left or exports the store would not take.
bool TakeCarChunk(uint32_t stream, GuestStackFrame& frame, const TemporaryStore& trial, uint32_t target,
                  std::vector<Chunk>& chunks) {
  uint32_t length = 0;
  if (!ReadWord(stream, frame, length)) return false;
  if (int32_t(length) <= 0) return true;
  MemoryStream& s = StreamAt(stream);
  if (length > s.end - s.position) return false;
  const uint32_t bytes = s.cursor;
  if (!ExportsLoad(trial, bytes, length)) return false;
  s.cursor = s.cursor + length;
  s.position = s.position + length;
  chunks.push_back({target, bytes, length});
  return true;
}

void Refused(int32_t code) {
  if (auto* log = CoreLogger()) log->warn("[flow] race capture refused (code {}): nothing of it is read", code);
}

}  // namespace

uint32_t MemoryStreamRead(uint32_t stream, uint32_t destination, uint32_t count) {
  MemoryStream& s = StreamAt(stream);
  const uint32_t n = std::min(count, s.end > s.position ? uint32_t(s.end - s.position) : 0u);
  if (n != 0) std::memmove(GuestToHost(destination), GuestToHost(s.cursor), n);
  s.cursor = s.cursor + n;
  s.position = s.position + n;
  return n;
}

uint32_t MemoryStreamWrite(uint32_t stream, uint32_t source, uint32_t count) {
  MemoryStream& s = StreamAt(stream);
  const uint32_t n = std::min(count, s.end > s.position ? uint32_t(s.end - s.position) : 0u);
  if (n != 0) std::memmove(GuestToHost(s.cursor), GuestToHost(source), n);
  s.cursor = s.cursor + n;
  s.position = s.position + n;
  return n;
}

int32_t WriteRaceCapture(uint32_t buffer, uint32_t size_word) {
  GuestStackFrame frame;
  const uint32_t stream = frame.Allocate(sizeof(MemoryStream));
  OpenStream(stream, Load<uint32_t>(size_word), buffer);
  TemporaryStore temporary(frame);
  if (!temporary.usable()) return -6;
  const uint32_t store = temporary.address();

  const uint32_t kind = GameRaceSetup().event.raceKind;
  const uint32_t header[4] = {0, kind, uint32_t(GameRaceSetup().event.eventKey), uint32_t(GameRaceSetup().course.courseKey)};
  for (int32_t w = 0; w < 4; ++w) {
    if (!WriteWord(stream, frame, header[w])) return -2 - w;
  }
  // The set-up chunk: the set-up block through channel 0. A byte the store
  // refuses (a full pool) ends the capture.
  if (OpenWriteStream(store, 0, 1) != 0) return -6;
  for (uint32_t i = 0; i < kGameRaceSetupSize; ++i) {
    if (WriteStreamByte(store, 0, Load<uint8_t>(kGameStateRaceSetupAddress + i)) != 0) return -6;
  }
  FlushStreamRun(store, 0);
  if (GuestRef<CodedStreamStore>(store)->overflow != 0) return -6;
  const bool setup_written = WriteChunk(stream, store, 1);
  FreeStream(store, 0);
  if (!setup_written) return -6;
  // The car chunks.
  if (!WriteChunk(stream, StoreOfBlock(GameRaceSetup().slotStoreBlocks[kCarChunkStores[0]]), kStreamCount)) return -7;
  if (kind == 3) {
    if (!WriteChunk(stream, StoreOfBlock(GameRaceSetup().slotStoreBlocks[kCarChunkStores[1]]), kStreamCount)) return -8;
  } else if (kind == 2 && GameRaceSetup().secondPlayer == 1) {
    if (!WriteChunk(stream, StoreOfBlock(GameRaceSetup().slotStoreBlocks[kCarChunkStores[2]]), kStreamCount)) return -9;
  }
  Store<uint32_t>(size_word, StreamAt(stream).position);
  return kCaptureAccepted;
}

namespace {

// A capture taken apart: the set-up block's bytes (empty when the capture
// carries none) and the car chunks, which point into the capture.
struct TakenCapture {
  std::vector<uint8_t> setup;
  std::vector<Chunk> chunks;
};

// Every check of the reader, on temporaries only: 0 with the capture taken
// apart, or the refusal's code (logged).
int32_t TakeRaceCapture(uint32_t data, uint32_t size, TakenCapture& taken) {
  GuestStackFrame frame;
  const uint32_t stream = frame.Allocate(sizeof(MemoryStream));
  OpenStream(stream, size, data);
  TemporaryStore temporary(frame);
  auto refuse = [](int32_t code) {
    Refused(code);
    return code;
  };
  if (data == 0 || !temporary.usable()) return refuse(-2);
  const uint32_t store = temporary.address();

  uint32_t word = 0, kind = 0;
  if (!ReadWord(stream, frame, word) || word != 0) return refuse(-2);
  if (!ReadWord(stream, frame, kind)) return refuse(-3);
  if (!ReadWord(stream, frame, word)) return refuse(-4);
  if (!ReadWord(stream, frame, word)) return refuse(-5);

  // The set-up chunk, into a copy of the block.
  uint32_t length = 0;
  if (!ReadWord(stream, frame, length)) return refuse(-6);
  std::vector<uint8_t>& setup = taken.setup;
  if (int32_t(length) > 0) {
    MemoryStream& s = StreamAt(stream);
    if (length > s.end - s.position) return refuse(-7);
    const uint32_t bytes = s.cursor;
    if (ExportCount(bytes, length) < 0 || ImportStreams(store, bytes, length) != ExportCount(bytes, length)) {
      return refuse(-7);
    }
    const CodedStream& channel = *GuestRef<CodedStream>(StreamRecord(store, 0));
    if (channel.mode == 0 || channel.writtenCount < kGameRaceSetupSize) return refuse(-7);
    RewindStream(store, 0);
    setup.resize(kGameRaceSetupSize);
    for (uint8_t& b : setup) b = uint8_t(ReadStreamByte(store, 0));
    temporary.FreeAll();
    s.cursor = s.cursor + length;
    s.position = s.position + length;
  }
  // The race kind: the set-up block's just read, else the current one.
  const uint32_t current = setup.empty() ? GameRaceSetup().event.raceKind : SetupWord(setup, offsetof(RaceSetup, event.raceKind));
  if (kind != current) return refuse(-8);

  // The car chunks.
  const bool two_player = GameStateRecord().twoPlayer != 0;
  const uint32_t second_player = setup.empty() ? GameRaceSetup().secondPlayer : SetupWord(setup, offsetof(RaceSetup, secondPlayer));
  std::vector<Chunk>& chunks = taken.chunks;
  const uint32_t first_target = GameSlotStoreAddress(kGameStateObjectAddress, two_player ? 4 : 0);
  if (!TakeCarChunk(stream, frame, temporary, first_target, chunks)) return refuse(-2);
  if (kind == 3) {
    if (!TakeCarChunk(stream, frame, temporary, GameSlotStoreAddress(kGameStateObjectAddress, 1), chunks)) {
      return refuse(-2);
    }
  } else if (kind == 2 && second_player == 1 && !two_player) {
    if (!TakeCarChunk(stream, frame, temporary, GameSlotStoreAddress(kGameStateObjectAddress, 4), chunks)) {
      return refuse(-2);
    }
  }
  return kCaptureAccepted;
}

}  // namespace

int32_t CheckRaceCapture(uint32_t data, uint32_t size) {
  TakenCapture taken;
  return TakeRaceCapture(data, size, taken);
}

int32_t ReadRaceCapture(uint32_t data, uint32_t size) {
  TakenCapture taken;
  if (const int32_t code = TakeRaceCapture(data, size, taken); code != kCaptureAccepted) return code;
  // Accepted: the set-up block, the slot stores, the entries.
  if (!taken.setup.empty()) std::memcpy(GuestToHost(kGameStateRaceSetupAddress), taken.setup.data(), taken.setup.size());
  for (const Chunk& chunk : taken.chunks) {
    const uint32_t target = RecorderStore(chunk.target);
    for (uint32_t n = 0; n < kStreamCount; ++n) FreeStream(target, n);
    ImportStreams(target, chunk.bytes, chunk.length);
  }
  SetupRaceEntriesFromRecords(kGameStateRaceSetupAddress);
  return kCaptureAccepted;
}

namespace {

// The kept race: a guest buffer of the capture's size (made at the first
// keep) and the bytes it holds.
struct KeptRace {
  uint32_t buffer = 0;
  uint32_t size = 0;
};
KeptRace& Kept() {
  static KeptRace kept;
  return kept;
}

}  // namespace

void KeepLastRaceCapture(uint32_t buffer, uint32_t size) {
  KeptRace& k = Kept();
  if (buffer == 0 || size == 0 || size > kCaptureBufferSize) return;
  if (k.buffer == 0) k.buffer = console::OperatorNewArray(kCaptureBufferSize);
  if (k.buffer == 0) return;
  std::memcpy(GuestToHost(k.buffer), GuestToHost(buffer), size);
  k.size = size;
}

bool RestoreLastRaceCapture() {
  const KeptRace& k = Kept();
  auto capture = GuestRef<CaptureRecordFields>(CaptureRecord());
  const uint32_t buffer = capture->buffer;
  if (k.size == 0 || buffer == 0) return false;
  std::memcpy(GuestToHost(buffer), GuestToHost(k.buffer), k.size);
  capture->size = k.size;
  static StandInOnce said;
  said.Log("Game flow", "the result screens are not built: the last race's capture ({} bytes) is put back for the slot save",
           k.size);
  return true;
}

bool LastRaceCaptureKept() { return Kept().size != 0; }

void ForgetLastRaceCapture() { Kept().size = 0; }

}  // namespace game
