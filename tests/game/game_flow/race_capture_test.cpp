// Race captures: written then read back for race kinds 0, 3 and 2 (the
// set-up block and the players' slot stores, the third car chunk only for a
// second player and into the fifth store only without the two-player flag);
// the writer's short buffers by part; the reader's refusals (a non-zero
// first word, short streams at each part, a wrong race kind, a cut chunk)
// leave the game state as it was, and the check alone gives the same codes
// and changes nothing, also for an accepted capture; a set-up chunk of
// length 0; the game
// folder's capture of event 1's race for the attract race.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game_flow/game_state.h"
#include "game/game_flow/race_capture.h"
#include "game/game_flow/race_flow_a.h"
#include "game/hud/coded_streams.h"
#include "game/hud/input_recorder.h"
#include "attract_capture.h"
#include "game/game_flow/flow_stand_ins.h"
#include "game/race/entry_record.h"
#include "game/race/race_records.h"
#include "guest_test.h"

namespace {

using rex::Load;
using rex::Store;

constexpr uint32_t kBuffer = 0x40000000;
constexpr uint32_t kBufferSize = 524288;
constexpr uint32_t kSizeWord = 0x40100000;
constexpr uint32_t kCopy = 0x40200000;

uint32_t SlotStore(int32_t n) { return game::RecorderStore(game::GameSlotStoreAddress(game::kGameStateObjectAddress, n)); }

class RaceCaptureTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    vk8test::GuestMemoryTest::SetUp();
    Claim(game::kStreamCodeTable, game::kStreamCodeTablesEnd - game::kStreamCodeTable);
    Claim(game::kStreamSymbolOrder, 2 * game::kStreamSymbolCount);
    Claim(game::kStreamCoderClassTable, 4);
    Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
    Claim(kBuffer, kBufferSize);
    Claim(kSizeWord, 4);
    Claim(kCopy, kBufferSize);
    game::WriteStreamCodeImageData();
    game::WriteStreamCoderClassTable();
    game::ConstructGameStateObject(game::kGameStateObjectAddress);
    // The set-up words name the slot-store blocks 1, 2 and 5.
    game::GameRaceSetup().slotStoreBlocks[0] = uint32_t(game::GameSlotStoreAddress(game::kGameStateObjectAddress, 0));
    game::GameRaceSetup().slotStoreBlocks[1] = uint32_t(game::GameSlotStoreAddress(game::kGameStateObjectAddress, 1));
    game::GameRaceSetup().slotStoreBlocks[4] = uint32_t(game::GameSlotStoreAddress(game::kGameStateObjectAddress, 4));
  }

  // A set-up block of a pattern (its race kind and second-player word set).
  void FillSetup(uint8_t seed, uint32_t kind, uint32_t second) {
    for (uint32_t i = 0; i < game::kGameRaceSetupSize; ++i) {
      Store<uint8_t>(game::kGameStateRaceSetupAddress + i, uint8_t(seed + i * 7 + (i >> 5)));
    }
    game::GameRaceSetup().event.raceKind = uint32_t(kind);
    game::GameRaceSetup().secondPlayer = uint32_t(second);
    game::GameRaceSetup().slotStoreBlocks[0] = uint32_t(game::GameSlotStoreAddress(game::kGameStateObjectAddress, 0));
    game::GameRaceSetup().slotStoreBlocks[1] = uint32_t(game::GameSlotStoreAddress(game::kGameStateObjectAddress, 1));
    game::GameRaceSetup().slotStoreBlocks[4] = uint32_t(game::GameSlotStoreAddress(game::kGameStateObjectAddress, 4));
  }
  static std::vector<uint8_t> Recording(uint8_t seed, std::size_t count) {
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = (i % 5 == 0) ? uint8_t(seed + i) : 0;
    return bytes;
  }
  static void Record(int32_t store, uint32_t channel, const std::vector<uint8_t>& bytes) {
    const uint32_t s = SlotStore(store);
    game::FreeStream(s, channel);
    ASSERT_EQ(game::OpenWriteStream(s, channel, 1), 0);
    for (uint8_t b : bytes) game::WriteStreamByte(s, channel, b);
    game::FlushStreamRun(s, channel);
  }
  static void Clear(int32_t store) {
    for (uint32_t n = 0; n < game::kStreamCount; ++n) game::FreeStream(SlotStore(store), n);
  }
  static std::vector<uint8_t> Played(int32_t store, uint32_t channel, std::size_t count) {
    const uint32_t s = SlotStore(store);
    if (rex::GuestRef<game::CodedStream>(game::StreamRecord(s, channel))->mode == 0) return {};
    game::RewindStream(s, channel);
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out) b = uint8_t(game::ReadStreamByte(s, channel));
    return out;
  }
  std::vector<uint8_t> SetupBytes() const {
    std::vector<uint8_t> out(game::kGameRaceSetupSize);
    for (uint32_t i = 0; i < out.size(); ++i) out[i] = Load<uint8_t>(game::kGameStateRaceSetupAddress + i);
    return out;
  }
  // Writes a capture into kBuffer; its size.
  uint32_t Write() {
    Store<uint32_t>(kSizeWord, kBufferSize);
    EXPECT_EQ(game::WriteRaceCapture(kBuffer, kSizeWord), 0);
    return Load<uint32_t>(kSizeWord);
  }
  // The capture's bytes (for editing) and a read of edited bytes.
  std::vector<uint8_t> Bytes(uint32_t size) const {
    std::vector<uint8_t> out(size);
    for (uint32_t i = 0; i < size; ++i) out[i] = Load<uint8_t>(kBuffer + i);
    return out;
  }
  int32_t ReadBytes(const std::vector<uint8_t>& bytes) {
    WriteBytes(kCopy, bytes.data(), bytes.size());
    return game::ReadRaceCapture(kCopy, uint32_t(bytes.size()));
  }
};

TEST_F(RaceCaptureTest, ACaptureReadsBackTheSetUpAndThePlayersRecordings) {
  struct Case {
    std::string name;
    uint32_t kind, second;
    uint8_t two_player;
    std::vector<int32_t> written;  // slot stores recorded
    std::vector<int32_t> read;     // where their recordings come back (-1: not read)
  };
  const std::vector<Case> cases = {
      {"kind 0: the first store", 0, 0, 0, {0}, {0}},
      {"kind 3: the first and the second store", 3, 0, 0, {0, 1}, {0, 1}},
      {"kind 2 with a second player: the third chunk into the fifth store", 2, 1, 0, {0, 4}, {0, 4}},
      {"kind 2, second player, two-player flag: chunk 1 into the fifth, no third", 2, 1, 1, {0, 4}, {4, -1}},
      {"kind 2 without a second player: one chunk", 2, 0, 0, {0, 4}, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t s = 0; s < game::kGameSlotStores; ++s) Clear(s);
    FillSetup(uint8_t(c.kind + 1), c.kind, c.second);
    for (std::size_t i = 0; i < c.written.size(); ++i) {
      Record(c.written[i], 0, Recording(uint8_t(10 * i + 1), 300));
      Record(c.written[i], 5, Recording(uint8_t(10 * i + 2), 40));
    }
    const std::vector<uint8_t> setup = SetupBytes();
    const uint32_t size = Write();
    ASSERT_GT(size, 20u);
    EXPECT_EQ(Load<uint32_t>(kBuffer), 0u);
    EXPECT_EQ(Load<uint32_t>(kBuffer + 4), c.kind);

    // Another set-up of the same kind and empty stores; then the read.
    for (int32_t s = 0; s < game::kGameSlotStores; ++s) Clear(s);
    FillSetup(0x55, c.kind, c.second);
    game::GameStateRecord().twoPlayer = uint8_t(c.two_player);
    ASSERT_EQ(game::ReadRaceCapture(kBuffer, size), 0);
    // The set-up block is the captured one (the entries' words that the
    // set-up from the records rewrites aside: compared where it keeps them).
    const std::vector<uint8_t> back = SetupBytes();
    for (uint32_t offset : {0u, 100u, 2000u, 4884u, 6000u}) {
      EXPECT_EQ(Load<uint32_t>(game::kGameStateRaceSetupAddress + offset),
                uint32_t(setup[offset]) << 24 | uint32_t(setup[offset + 1]) << 16 | uint32_t(setup[offset + 2]) << 8 |
                    setup[offset + 3])
          << "set-up offset " << offset;
    }
    for (std::size_t i = 0; i < c.read.size(); ++i) {
      if (c.read[i] < 0) continue;
      EXPECT_EQ(Played(c.read[i], 0, 300), Recording(uint8_t(10 * i + 1), 300)) << "store " << c.read[i];
      EXPECT_EQ(Played(c.read[i], 5, 40), Recording(uint8_t(10 * i + 2), 40)) << "store " << c.read[i];
    }
    if (c.two_player == 1) {
      EXPECT_TRUE(Played(0, 0, 1).empty()) << "the first store is not read into";
    }
    if (c.read.size() > 1 && c.read[1] < 0 && c.kind == 2 && c.two_player == 0) {
      EXPECT_TRUE(Played(4, 0, 1).empty()) << "no third chunk was written";
    }
  }
}

TEST_F(RaceCaptureTest, AShortBufferEndsTheWriteWithItsPartsCodeAndKeepsTheSize) {
  FillSetup(3, 0, 0);
  Record(0, 0, Recording(1, 200));
  const uint32_t full = Write();
  game::GameRaceSetup().event.raceKind = uint32_t(3);
  Record(1, 0, Recording(2, 200));
  const uint32_t full3 = Write();
  struct Case {
    uint32_t kind;
    uint32_t size;
    int32_t code;
  };
  const Case cases[] = {{0, 0, -2},  {0, 4, -3},  {0, 8, -4},  {0, 12, -5}, {0, 16, -6},
                        {0, full - 1, -7}, {3, full3 - 1, -8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    game::GameRaceSetup().event.raceKind = uint32_t(c.kind);
    Store<uint32_t>(kSizeWord, c.size);
    EXPECT_EQ(game::WriteRaceCapture(kBuffer, kSizeWord), c.code);
    EXPECT_EQ(Load<uint32_t>(kSizeWord), c.size) << "the size word is unchanged";
  }
  // Kind 2 with a second player: its third chunk.
  game::GameRaceSetup().event.raceKind = uint32_t(2);
  game::GameRaceSetup().secondPlayer = uint32_t(1);
  Record(4, 0, Recording(3, 200));
  const uint32_t full2 = Write();
  Store<uint32_t>(kSizeWord, full2 - 1);
  EXPECT_EQ(game::WriteRaceCapture(kBuffer, kSizeWord), -9);
}

TEST_F(RaceCaptureTest, ARefusedCaptureChangesNothing) {
  FillSetup(7, 3, 0);
  Record(0, 0, Recording(1, 300));
  Record(1, 0, Recording(2, 300));
  const uint32_t size = Write();
  const std::vector<uint8_t> capture = Bytes(size);
  const uint32_t setup_length = Load<uint32_t>(kBuffer + 16);
  const uint32_t chunk1 = 20 + setup_length;

  // What the game state holds before each read: another set-up of kind 3
  // and a recording of its own in the first store.
  auto prepare = [&] {
    FillSetup(0x77, 3, 0);
    Clear(0);
    Clear(1);
    Record(0, 2, Recording(9, 50));
  };
  struct Case {
    std::string name;
    std::function<std::vector<uint8_t>()> bytes;
    int32_t code;
  };
  auto cut = [&](uint32_t length) { return std::vector<uint8_t>(capture.begin(), capture.begin() + length); };
  auto with_word = [&](uint32_t offset, uint32_t value) {
    std::vector<uint8_t> b = capture;
    for (int i = 0; i < 4; ++i) b[offset + i] = uint8_t(value >> (24 - 8 * i));
    return b;
  };
  const std::vector<Case> cases = {
      {"a first word that is not 0", [&] { return with_word(0, 1); }, -2},
      {"cut in word 1", [&] { return cut(3); }, -2},
      {"cut in the race kind", [&] { return cut(6); }, -3},
      {"cut in word 3", [&] { return cut(10); }, -4},
      {"cut in word 4", [&] { return cut(14); }, -5},
      {"cut in the set-up length", [&] { return cut(18); }, -6},
      {"cut in the set-up chunk", [&] { return cut(20 + setup_length / 2); }, -7},
      {"a set-up length past the end", [&] { return with_word(16, 0x7FFFFFF0); }, -7},
      {"another race kind", [&] { return with_word(4, 0); }, -8},
      {"cut in the first car chunk", [&] { return cut(chunk1 + 10); }, -2},
      {"a car chunk length past the end", [&] { return with_word(chunk1, 0x10000000); }, -2},
      {"cut in the second car chunk", [&] { return cut(size - 3); }, -2},
  };
  // The check alone gives the read's code for every case.
  auto check = [&](const std::vector<uint8_t>& bytes) {
    WriteBytes(kCopy, bytes.data(), bytes.size());
    return game::CheckRaceCapture(kCopy, uint32_t(bytes.size()));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    const std::vector<uint8_t> before = SetupBytes();
    EXPECT_EQ(check(c.bytes()), c.code);
    EXPECT_EQ(ReadBytes(c.bytes()), c.code);
    EXPECT_EQ(SetupBytes(), before);
    EXPECT_EQ(Played(0, 2, 50), Recording(9, 50)) << "the first store keeps its recording";
    EXPECT_TRUE(Played(1, 0, 1).empty());
  }
  // The whole capture is accepted: the check changes nothing, the read
  // then takes the set-up and both recordings.
  prepare();
  const std::vector<uint8_t> before = SetupBytes();
  EXPECT_EQ(check(capture), 0);
  EXPECT_EQ(SetupBytes(), before);
  EXPECT_EQ(Played(0, 2, 50), Recording(9, 50));
  EXPECT_TRUE(Played(1, 0, 1).empty());
  EXPECT_EQ(ReadBytes(capture), 0);
  EXPECT_NE(SetupBytes(), before);
  EXPECT_EQ(Played(0, 0, 300), Recording(1, 300));
  EXPECT_EQ(Played(1, 0, 300), Recording(2, 300));
}

TEST_F(RaceCaptureTest, ASetUpChunkOfLengthZeroKeepsTheSetUpAndChecksTheCurrentKind) {
  // Header (kind 0), a set-up chunk of length 0, an empty car chunk.
  const std::vector<uint8_t> capture = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  FillSetup(9, 0, 0);
  Store<uint32_t>(game::kGameStateRaceSetupAddress + 100, 0x12345678);
  EXPECT_EQ(ReadBytes(capture), 0) << "words 3 and 4 may hold anything";
  EXPECT_EQ(Load<uint32_t>(game::kGameStateRaceSetupAddress + 100), 0x12345678u);
  game::GameRaceSetup().event.raceKind = uint32_t(2);
  EXPECT_EQ(ReadBytes(capture), -8);
}

TEST_F(RaceCaptureTest, TheMemoryStreamStopsAtItsEnd) {
  Claim(0x40300000, 64);
  const uint32_t stream = 0x40300000;
  auto s = rex::GuestRef<game::MemoryStream>(stream);
  s->position = 0;
  s->end = 6;
  s->cursor = kBuffer;
  Store<uint32_t>(kCopy, 0xAABBCCDD);
  EXPECT_EQ(game::MemoryStreamWrite(stream, kCopy, 4), 4u);
  EXPECT_EQ(game::MemoryStreamWrite(stream, kCopy, 4), 2u);
  EXPECT_EQ(s->position, 6u);
  EXPECT_EQ(s->cursor, kBuffer + 6);
  EXPECT_EQ(game::MemoryStreamWrite(stream, kCopy, 4), 0u);
  EXPECT_EQ(Load<uint16_t>(kBuffer + 4), 0xAABBu);
  s->position = 0;
  s->cursor = kBuffer;
  EXPECT_EQ(game::MemoryStreamRead(stream, kCopy + 8, 8), 6u);
  EXPECT_EQ(game::MemoryStreamRead(stream, kCopy + 8, 8), 0u);
  EXPECT_EQ(s->position, 6u);
  EXPECT_EQ(Load<uint32_t>(kCopy + 8), 0xAABBCCDDu);
}


// The folder's capture for the attract race is made in the process's guest
// memory and leaves the game state as it was; read back, it sets up event
// 1's race by its keys (race kind 0, event 1 over two laps on course 0 with
// the front end's car, the chase camera), a preset run's length of the race
// flow's 1,720 frames, no second player and no recorded input.
TEST_F(RaceCaptureTest, TheFoldersAttractCaptureIsEventOnesRace) {
  FillSetup(9, 3, 1);
  Record(0, 0, Recording(5, 50));
  const std::vector<uint8_t> before = SetupBytes();
  const std::string capture = gamefolder::AttractRaceCapture();
  ASSERT_FALSE(capture.empty());
  EXPECT_EQ(SetupBytes(), before) << "the game state as it was";
  EXPECT_EQ(Played(0, 0, 50), Recording(5, 50)) << "the first slot store as it was";
  EXPECT_EQ(gamefolder::AttractRaceCapture(), capture) << "the same bytes each time";

  // (The event, course and car tables are not loaded: the keys stay.)
  vk8test::LogCapture log;
  ASSERT_EQ(ReadBytes(std::vector<uint8_t>(capture.begin(), capture.end())), 0);
  const game::RaceSetup& setup = *rex::GuestRef<game::RaceSetup>(game::kGameStateRaceSetupAddress);
  EXPECT_EQ(uint32_t(setup.event.raceKind), 0u);
  EXPECT_EQ(setup.event.eventKey, 1);
  EXPECT_EQ(setup.laps, 2);
  EXPECT_EQ(setup.course.courseKey, 0);
  EXPECT_EQ(Load<int32_t>(game::kGameStateRaceSetupAddress + offsetof(game::RaceSetup, players[0]) + game::kEntryCarKey),
            game::kFrontEndCarKey);
  EXPECT_EQ(Load<int32_t>(game::kGameStateRaceSetupAddress + 20), 1720) << "the preset run's length";
  EXPECT_EQ(setup.cameraView, 1);
  EXPECT_EQ(setup.presentation, 0);
  EXPECT_EQ(setup.secondPlayer, 0);
  EXPECT_EQ(Played(0, 0, 50), Recording(5, 50)) << "no recorded input read into the first store";
}

}  // namespace
