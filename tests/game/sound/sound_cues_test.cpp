/*
 * These tests start the sound engine on a standard configuration and drive it through its bank,
 * cue and volume calls. They reach its state from the manager pointer: the manager leads to the
 * bank registry, which leads to the wave table, and to the table of cue instances. Bank tests
 * check that a refused registration leaves slots and waves as they were. Allocation tests write
 * instance records and voice blocks by hand, so they can set up any mix of class, priority and age
 * without playing a sound.
 */
#include <cstring>
#include <string>

#include "console/audio.h"
#include "console/heap.h"
#include "game/sound/cue_instances.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_engine.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_system.h"
#include "sound_fixtures.h"
#include "sound_test.h"

namespace {

using game::CueInstance;
using game::CueInstanceTable;
using game::SoundBankRegistry;

// SetUp claims 0x400 bytes from here, which covers the three addresses. Further voice blocks
// follow kVoiceBlock in steps of 0x80, the last at 0x40000280, so they stay below kOutFloat.
constexpr uint32_t kSlotOut = 0x40000000;
constexpr uint32_t kVoiceBlock = 0x40000100;  // a voice block of our own for the allocation
constexpr uint32_t kOutFloat = 0x40000300;

// The bank with its last entry in the compressed format: `streams` as its
// format record's stream count; the bank's data end `room` bytes into the
// record (0: where the PCM record ends). Heap blocks are whole 16-byte
// granules, so a bank 16 bytes short of a length ends before it.
vk8test::ToneBank CompressedLastEntry(const vk8test::ToneBank& bank, uint16_t streams, uint32_t room) {
  vk8test::ToneBank out = bank;
  std::string& d = out.data;
  const uint32_t count = uint32_t(uint8_t(d[15]));
  // The bank text ends with its last entry, so that entry is found by counting back from the end.
  const std::size_t entry = d.size() - vk8test::kToneBankEntrySize;
  EXPECT_GE(count, 1u);
  for (int i = 0; i < 4; ++i) d[entry + 8 + std::size_t(i)] = 0;  // compressed
  const std::size_t tail = entry + game::kBankEntryTail;
  // The length is changed before the stream count is written, since a larger room first has to
  // create the bytes; added bytes are zero.
  if (room != 0) d.resize(tail + room, '\0');
  // The count is stored high byte first: 0x0102 becomes 1, 2.
  d[tail + 8] = char(streams >> 8);
  d[tail + 9] = char(streams & 0xFF);
  return out;
}

class SoundCues : public vk8test::SoundTest {
 protected:
  // The base fixture has to be set up before the engine can start in guest memory; the assertion
  // ends a test whose engine didn't start.
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(game::SoundInit(Heap(vk8test::StandardSoundConfig() + "")), 0);
    Claim(kSlotOut, 0x400);
  }
  uint32_t Heap(const std::string& bytes) {
    // An empty string still asks for one byte, so the block size is never 0.
    const uint32_t block = console::malloc(uint32_t(std::max<std::size_t>(bytes.size(), 1)));
    std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    return block;
  }
  // The pointer is read anew on each call, as are the tables found through it, so the helpers
  // still work after a test has shut the engine down and started it again.
  static uint32_t Manager() { return rex::Load<uint32_t>(game::kCueManagerPointer); }
  static uint32_t Registry() { return rex::GuestRef<game::CueManager>(Manager())->registry; }
  static rex::GuestRef<SoundBankRegistry> R() { return rex::GuestRef<SoundBankRegistry>(Registry()); }
  static uint32_t Table() { return rex::GuestRef<game::CueManager>(Manager())->instances; }
  // Returns the live record, so an assignment through it changes what the engine sees.
  static CueInstance& I(uint32_t i) { return rex::GuestRef<CueInstanceTable>(Table())->records[i]; }
  static uint32_t WaveTable() { return R()->waveTable; }
  // Data and samples go into separate blocks; the slot number of a successful registration lands
  // in kSlotOut.
  int32_t Register(const vk8test::ToneBank& bank) {
    return game::RegisterSoundBank(Registry(), Heap(bank.data), Heap(bank.samples), kSlotOut);
  }
  static int UsedWaves() {
    int used = 0;
    for (uint32_t i = 0; i < game::kWaveSlotCount; ++i) used += game::IsWaveSlotUsed(game::GetWaveSlot(WaveTable(), i));
    return used;
  }
  // Marks instance i active with a class, a priority and a play id.
  void Occupy(uint32_t i, int32_t limit_class, uint32_t play_id, uint32_t voice_block, uint32_t state = 1) {
    // Only these four fields are written; others, such as the positioned flag, keep what the
    // record held before.
    I(i).state = state;
    I(i).limitClass = limit_class;
    I(i).playId = play_id;
    // The allocator takes a running instance's priority from this voice block, so two instances
    // that share a block have equal priority.
    I(i).sound = voice_block;
  }
  // The probability is a percentage; the fields are written big-endian, as guest memory holds
  // them.
  void VoiceBlock(uint32_t at, int32_t limit_class, int32_t priority, int32_t probability) {
    WriteBE<int32_t>(at + game::kVoiceBlockLimitClass, limit_class);
    WriteBE<int32_t>(at + game::kVoiceBlockPriority, priority);
    WriteBE<int32_t>(at + game::kVoiceBlockProbability, probability);
  }
};

TEST_F(SoundCues, BanksRegisterAsAStack) {
  const vk8test::ToneBank a = vk8test::MakeToneBank(10, {{}, {}}), b = vk8test::MakeToneBank(11, {{}}),
                          c = vk8test::MakeToneBank(10, {});
  for (int32_t slot = 0; slot < 3; ++slot) {
    ASSERT_EQ(Register(slot == 0 ? a : slot == 1 ? b : c), 0);
    EXPECT_EQ(ReadBE<int32_t>(kSlotOut), slot);
  }
  EXPECT_EQ(UsedWaves(), 3) << "a bank without entries adds no wave";
  EXPECT_EQ(R()->bankCount, 3);
  // Banks a and c both carry id 10, in slots 0 and 2.
  EXPECT_EQ(game::FindBankSlot(Registry(), 10), 0) << "the lower of two slots";
  EXPECT_EQ(game::FindBankSlot(Registry(), 12), game::kSndNoSuchBank);
  // Wave handles follow registration order, so the second entry of the first bank has handle 1.
  EXPECT_EQ(game::GetEntryHandle(Registry(), 0, 1), 1);
  EXPECT_EQ(game::GetEntryHandle(Registry(), 0, 2), game::kSndBadEntry);
  EXPECT_EQ(game::GetEntryHandle(Registry(), 5, 0), game::kSndEmptyBankSlot);
  // Unregistering takes no argument and removes the highest used slot. Here that is c, which had
  // no waves; the next call removes b and its one wave, leaving the two of a.
  EXPECT_EQ(game::UnregisterSoundBank(), 0);
  EXPECT_EQ(R()->nextSlot, 2);
  EXPECT_EQ(R()->slots[2].bankData, 0u) << "the last bank goes, whatever was meant";
  EXPECT_EQ(game::UnregisterSoundBank(), 0);
  EXPECT_EQ(UsedWaves(), 2);
  EXPECT_EQ(game::UnregisterSoundBank(), 0);
  EXPECT_EQ(game::UnregisterSoundBank(), game::kSndNothingRegistered);
  EXPECT_EQ(UsedWaves(), 0);
}

TEST_F(SoundCues, BadBanksAreRefusedAndChangeNothing) {
  const vk8test::ToneBank good = vk8test::MakeToneBank(1, {{}, {}});
  vk8test::ToneBank version = good;
  version.data[2] = 1;  // 2.1
  vk8test::ToneBank many = vk8test::MakeToneBank(2, {});
  // Bytes 12 to 15 hold the entry count, high byte first: 2 * 256 + 1 = 513. The bank holds no
  // entries, so the refusal is about the count alone.
  many.data[12] = 0, many.data[13] = 0, many.data[14] = 2, many.data[15] = 1;  // 513 entries
  vk8test::ToneBank entry_past = good;
  entry_past.data[32 + 5] = 0x10;  // entry 1 lies 1 MiB on, past the bank
  vk8test::ToneBank samples_short = good;
  // Half the samples cover the first of two equal entries, but not the second.
  samples_short.samples.resize(samples_short.samples.size() / 2);
  // Entry 1 in the compressed format, listing six streams: its voice would
  // read 12 + 6 x 20 bytes of format record, past the bank's last byte.
  const vk8test::ToneBank compressed_short = CompressedLastEntry(good, 6, 0);
  struct Case {
    const char* what;
    const vk8test::ToneBank& bank;
    int32_t status;
  };
  const Case cases[] = {{"version 2.1", version, game::kSndBadBankVersion},
                        {"513 entries", many, game::kSndWaveRefused},
                        {"an entry past the bank", entry_past, game::kSndWaveRefused},
                        {"a sample range past the sample data", samples_short, game::kSndWaveRefused},
                        {"a compressed format's streams past the bank", compressed_short, game::kSndWaveRefused}};
  // One good bank goes in first, so that each refusal can be checked against a known state: two
  // waves used and slot 1 next.
  ASSERT_EQ(Register(good), 0);
  // The marker -7 is no slot number; it shows that a refused bank doesn't write the out address.
  WriteBE<int32_t>(kSlotOut, -7);
  for (const Case& c : cases) {
    EXPECT_EQ(Register(c.bank), c.status) << c.what;
    EXPECT_EQ(ReadBE<int32_t>(kSlotOut), -7) << c.what;
    EXPECT_EQ(R()->nextSlot, 1) << c.what;
    EXPECT_EQ(R()->slots[1].bankData, 0u) << c.what;
    EXPECT_EQ(UsedWaves(), 2) << c.what;
  }
  // Null bank data and a null sample base have their own status codes.
  EXPECT_EQ(game::RegisterSoundBank(Registry(), 0, Heap("x"), 0), game::kSndNullBankData);
  EXPECT_EQ(game::RegisterSoundBank(Registry(), Heap(good.data), 0, 0), game::kSndNullSampleBase);
}

// A compressed entry's format record is checked as far as its voice reads
// it: the stream count's low byte, at most six streams of 20 bytes.
TEST_F(SoundCues, ACompressedEntryNeedsItsStreamTableInsideTheBank) {
  const vk8test::ToneBank bank = vk8test::MakeToneBank(1, {{}, {}});
  struct Case {
    const char* what;
    uint16_t streams;
    uint32_t room;  // bytes of format record inside the bank
    int32_t status;
  };
  // The record needs 12 bytes plus 20 for each stream: 132 for six, 52 for two. The short cases
  // lack a full 16 bytes, because a smaller gap could vanish when the block is rounded up to whole
  // granules.
  const Case cases[] = {
      {"six streams with room for six", 6, 12 + 6 * 20, 0},
      {"six streams a granule short", 6, 12 + 6 * 20 - 16, game::kSndWaveRefused},
      {"two streams with room for two", 2, 12 + 2 * 20, 0},
      {"two streams a granule short", 2, 12 + 2 * 20 - 16, game::kSndWaveRefused},
      {"nine streams a granule short of six", 9, 12 + 6 * 20 - 16, game::kSndWaveRefused},
      {"nine streams: the voice takes six", 9, 12 + 6 * 20, 0},
      {"a count of 0x0102: its low byte, two", 0x0102, 12 + 2 * 20, 0},
  };
  for (const Case& c : cases) {
    // Accepted banks stay registered from case to case, so the expected slot is taken from the
    // current state and not from a fixed number.
    const int32_t next = R()->nextSlot;
    EXPECT_EQ(Register(CompressedLastEntry(bank, c.streams, c.room)), c.status) << c.what;
    EXPECT_EQ(R()->nextSlot, next + (c.status == 0 ? 1 : 0)) << c.what;
  }
}

TEST_F(SoundCues, AFullWaveTableRefusesTheBankAndTakesBackItsWaves) {
  // Fill the wave table but one slot: a two-entry bank gets its first wave,
  // is refused at the second and gives the first back.
  const vk8test::ToneBank filler = vk8test::MakeToneBank(3, std::vector<vk8test::ToneEntry>(511, {.frames = 1}));
  ASSERT_EQ(Register(filler), 0);
  EXPECT_EQ(UsedWaves(), 511);
  // The first entry takes the 512th slot and the second finds none; the count of 511 afterwards
  // shows that the first was given back.
  EXPECT_EQ(Register(vk8test::MakeToneBank(4, {{.frames = 1}, {.frames = 1}})), game::kSndWaveRefused);
  EXPECT_EQ(UsedWaves(), 511);
  EXPECT_EQ(R()->nextSlot, 1);
  EXPECT_EQ(R()->bankCount, 1);
  // Released waves are reused lowest first.
  game::ReleaseWave(WaveTable(), 2);
  EXPECT_EQ(Register(vk8test::MakeToneBank(5, {{.frames = 1}})), 0);
  // The freed wave 2 is used before the untouched last slot, which the next bank then takes.
  EXPECT_EQ(game::GetEntryHandle(Registry(), 1, 0), 2);
  for (int i = 0; i < 1; ++i) EXPECT_EQ(Register(vk8test::MakeToneBank(6, {{.frames = 1}})), 0);
  // With the table full, adding a wave directly gives -3, while registration reports its own
  // status for the same condition.
  EXPECT_EQ(game::AddWave(WaveTable(), kSlotOut), -3) << "all 512 in use";
}

TEST_F(SoundCues, SixtyFourBanksFillTheRegistry) {
  const vk8test::ToneBank empty = vk8test::MakeToneBank(9, {});
  const uint32_t data = Heap(empty.data), samples = Heap("s");
  // An out address of 0 is accepted, and the same data block may be registered repeatedly.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(game::RegisterSoundBank(Registry(), data, samples, 0), 0);
  WriteBE<int32_t>(kSlotOut, -7);
  // The 65th bank is refused and leaves the marker in place.
  EXPECT_EQ(game::RegisterSoundBank(Registry(), data, samples, kSlotOut), game::kSndRegistryFull);
  EXPECT_EQ(ReadBE<int32_t>(kSlotOut), -7);
}

TEST_F(SoundCues, AllocationFollowsClassLimitsPriorityAndAge) {
  // Class 1 holds 8 voices; a class-2 limit of 4 comes from a second text.
  ASSERT_EQ(game::SoundShutdown(), 0);
  ASSERT_EQ(game::SoundInit(Heap("voices0 = 192\nvoices1 = 4\nvoices2 = 0\nend\n")), 0);
  VoiceBlock(kVoiceBlock, 1, 500, 100);
  for (uint32_t i = 0; i < 4; ++i) Occupy(i, 0, 100 + i, kVoiceBlock);
  // Active instances of all classes count toward the limit, so four of class 0 already reach class
  // 1's limit of 4. A victim, however, must be of class 1, and there is none. The final -1 takes
  // the class from the voice block.
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 1, kVoiceBlock, -1), int32_t(0x80000000u))
      << "four active of other classes: nothing of class 1 to steal";
  Occupy(4, 0, 104, kVoiceBlock);
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 1, kVoiceBlock, -1), int32_t(0x80000000u)) << "five active";
  for (uint32_t i = 0; i < 5; ++i) game::ResetCueInstance(Table(), i);
  // Four of class 1: the lowest priority goes, of equal ones the oldest.
  const uint32_t high = kVoiceBlock + 0x80;
  VoiceBlock(high, 1, 900, 100);
  Occupy(10, 1, 50, high);
  Occupy(11, 1, 40, kVoiceBlock);
  Occupy(12, 1, 30, kVoiceBlock);
  Occupy(13, 1, 60, high);
  // Instances 11 and 12 share the lowest priority, 500. A lower play id means older, so 12 with id
  // 30 goes before 11 with id 40. The request has priority 500 too: an equal priority is enough to
  // steal.
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 77, kVoiceBlock, -1), 12);
  EXPECT_EQ(I(12).playId, 77u);
  // The record is reused in place with the new play id.
  EXPECT_EQ(I(12).state, game::kCueInstanceStarting);
  // A positioned record of priority 500 heard at 0.1 counts 50; one of
  // 1500 counts 1500 whatever it is heard at.
  const uint32_t absolute = kVoiceBlock + 0x100;
  VoiceBlock(absolute, 1, 1500, 100);
  for (uint32_t i : {10u, 11u, 12u, 13u}) game::ResetCueInstance(Table(), i);
  Occupy(20, 1, 5, absolute);
  Occupy(21, 1, 6, kVoiceBlock);
  Occupy(22, 1, 7, absolute);
  Occupy(23, 1, 8, absolute);
  for (uint32_t i : {20u, 21u}) {
    I(i).positioned = 1;
    // Element 8 is the gain at which a positioned instance is heard. It scales 500 to 50 for
    // instance 21, while instance 20 with 1500 isn't scaled.
    I(i).params3D[8] = 0.1f;
  }
  const uint32_t low = kVoiceBlock + 0x180;
  VoiceBlock(low, 1, 60, 100);
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 78, low, -1), 21) << "50 is below 60";
  Occupy(21, 1, 6, kVoiceBlock);
  VoiceBlock(low, 1, 40, 100);
  // Occupy doesn't touch the positioned flag, but the outcome doesn't depend on it: instance 21
  // counts 50 or 500, both above 40.
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 79, low, -1), game::kSndNoVictim) << "40 is below every candidate";
  // A class other than -1 replaces the voice block's class 1. Class 2 is defined with limit 0,
  // class 3 has no line, and 32 lies outside the classes; the last two share one status.
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 79, low, 2), game::kSndClassLimitZero);
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 79, low, 3), game::kSndUndefinedClass);
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 79, low, 32), game::kSndUndefinedClass);
}

TEST_F(SoundCues, PlayProbabilityDrawsOnlyBelow100) {
  VoiceBlock(kVoiceBlock, 0, 500, 100);
  rex::Store<uint32_t>(game::kSoundRandomSeed, 0);
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 1, kVoiceBlock, -1), 0);
  EXPECT_EQ(rex::Load<uint32_t>(game::kSoundRandomSeed), 0u) << "probability 100 draws nothing";
  VoiceBlock(kVoiceBlock, 0, 500, 0);
  // The sound plays if the draw modulo 100 is below the probability, which nothing is for 0.
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 2, kVoiceBlock, -1), game::kSndProbabilitySkip);
  // Seed 0: the draws are 0 (0 % 100) and 10049 (49): 50 plays the second
  // time only at 49 < 50.
  VoiceBlock(kVoiceBlock, 0, 500, 1);
  // The skipped call above has consumed a draw, so the seed is set back to make the next two draws
  // 0 and 10049.
  rex::Store<uint32_t>(game::kSoundRandomSeed, 0);
  // Instance 0 is still held by the first allocation, so the next free record is 1.
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 3, kVoiceBlock, -1), 1) << "draw 0 is below 1";
  EXPECT_EQ(game::AllocateFlatCueInstance(Table(), 4, kVoiceBlock, -1), game::kSndProbabilitySkip) << "draw 49";
}

TEST_F(SoundCues, CueOperationsActOnEveryInstanceOfAPlayId) {
  VoiceBlock(kVoiceBlock, 0, 500, 100);
  // Play ids up to 9 count as issued, which the finished and playing checks below depend on.
  rex::GuestRef<game::CueManager>(Manager())->lastPlayId = 9;
  for (uint32_t i : {3u, 4u, 5u}) Occupy(i, 0, 7, kVoiceBlock);
  Occupy(6, 0, 8, kVoiceBlock);
  EXPECT_EQ(game::SetCueParamA(7, 0.25f), 0);
  for (uint32_t i : {3u, 4u, 5u}) EXPECT_FLOAT_EQ(I(i).paramA, 0.25f) << i;
  // Instance 6 has another play id and keeps the default of 1.
  EXPECT_FLOAT_EQ(I(6).paramA, 1.0f);
  EXPECT_EQ(game::SetCueParams(8, 0.5f, -0.5f, 30), 0);
  EXPECT_EQ(I(6).paramC, 30);
  EXPECT_EQ(game::SetCueParamInt(9, 1), game::kSndNoSuchPlayId);
  EXPECT_EQ(game::ReadCueParamA(Manager(), 7, kOutFloat), 0);
  EXPECT_FLOAT_EQ(ReadBE<float>(kOutFloat), 0.25f);
  struct IdCase {
    uint32_t id;
    int32_t finished, playing;
  };
  // An id is finished if it has been issued and no instance holds it: 9 qualifies, 7 is still
  // active, and 0 and 10 were never issued, so they are neither finished nor playing.
  for (const IdCase c : {IdCase{0, 0, 0}, IdCase{7, 0, 1}, IdCase{9, 1, 0}, IdCase{10, 0, 0}}) {
    EXPECT_EQ(game::IsCueFinished(c.id), c.finished) << c.id;
    EXPECT_EQ(game::IsCuePlaying(c.id), c.playing) << c.id;
  }
  EXPECT_EQ(game::StopCueByPlayId(8), 0);
  // Stopping only marks the instance; the record isn't free yet.
  EXPECT_EQ(I(6).state, game::kCueInstanceStopping);
  EXPECT_EQ(game::StopCueByPlayId(9), game::kSndNoSuchPlayId);
  EXPECT_EQ(game::StopAllCues(), 0);
  EXPECT_EQ(I(3).state, game::kCueInstanceStopping);
  EXPECT_EQ(I(0).state, game::kCueInstanceFree) << "free records stay free";
  // A stopping instance keeps its play id, while an index past the table reads 0.
  EXPECT_EQ(game::GetInstancePlayId(5), 7u);
  EXPECT_EQ(game::GetInstancePlayId(192), 0u);
  // No bank is registered in this test, so the lookup fails before a cue can start.
  EXPECT_EQ(game::PlayCueDefault(520, 0, kOutFloat), game::kSndNoSuchBank);
}

TEST_F(SoundCues, TheMasterVolumeIsGroup0sLevel) {
  struct Case {
    float volume, level;
  };
  // Volumes 1 and 0.5 follow level = (volume - 1) * 40, giving 0 and -20. Volume 0 goes to -96
  // instead of -40. The 0.5 case stays last because the check after the loop expects it.
  for (const Case c : {Case{1.0f, 0.0f}, Case{0.0f, -96.0f}, Case{0.5f, -20.0f}}) {
    EXPECT_EQ(game::SndSetMasterVolume(c.volume), 0);
    EXPECT_FLOAT_EQ(game::SndGetGroupLevel(0), c.level) << c.volume;
    EXPECT_FLOAT_EQ(game::SndGetMasterVolume(), c.volume);
  }
  // A negative volume is refused and the previous one stays in force.
  EXPECT_EQ(game::SndSetMasterVolume(-0.1f), int32_t(game::kSndNegativeVolume));
  EXPECT_FLOAT_EQ(game::SndGetMasterVolume(), 0.5f);
  ASSERT_EQ(game::SndSetGroupLevelA(0, 4.0f), 0);
  // The level was set on group 0 directly; read back as a volume it is 1 + 4 / 40 = 1.1, without a
  // cap at 1.
  EXPECT_FLOAT_EQ(game::SndGetMasterVolume(), 1.1f) << "a boost reads above 1";
}

}  // namespace
