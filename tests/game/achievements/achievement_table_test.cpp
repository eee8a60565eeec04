/*
 * Drives an achievement table in emulated guest memory from its data definitions through marking,
 * submission and polling, and checks the flags, the pending copies and the writes that reach the
 * console layer. Loading fills the entries, marking flags one of them, submitting starts a write
 * for the flagged entries, and polling reads the write blocks and drops the marks once the writes
 * are done. The user of a write comes from the controller that claims player slot 0, so a test
 * sets claim and sign-in before it submits. The last test stands apart and covers the freeing of
 * reader objects on the guest heap.
 */
#include "game/achievements/achievement_table.h"

#include <cstring>
#include <vector>

#include "console/achievement_writes.h"
#include "console/heap.h"
#include "console/status.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/online_manager/achievement_requests.h"
#include "rex/memory/guest_heap.h"
#include "table_blocks.h"
#include "user_services_fixture.h"

namespace {

using namespace game;
using console::AchievementWrite;
using Writes = std::vector<AchievementWrite>;

// Register builds its block here on every call. The loading test still finds the records of key 1
// after key 2 has overwritten this address, so a registered block does not depend on these bytes
// staying in place.
constexpr uint32_t kSource = 0x40000000;
constexpr uint32_t kT = kAchievementTable;

class Achievements : public vk8test::UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    vk8test::InstallRoutines(&RegisterDataTableRoutines);
    WriteDataTableClassTables();
    WriteLanguageData();
    // Guest memory has to be claimed before it is used, and the registry has to be constructed
    // before Register can add a block to it.
    Claim(kDataRegistry, sizeof(DataRegistry));
    ConstructDataRegistry(kDataRegistry);
    Claim(kAchievementTable, sizeof(AchievementTable));
    Claim(kAchievementWriteBlocks, kAchievementWriteBlockCount * sizeof(AchievementWriteBlock));
    Claim(kPadClaimTable, 4);
    Claim(kControllerRecords, 4 * kControllerRecordSize);
    InitControllerRecord(ControllerRecordAddress(0), 0, 30, 7);
    // Player slot 0 starts out claimed by controller 0, so a test that sets no claim of its own
    // writes for user 0.
    PadClaimEntry(0) = 0;
  }

  static PadChannel& PlayerChannel() {
    return rex::GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel;
  }
  static AchievementTable& T() { return *rex::GuestRef<AchievementTable>(kT); }
  static AchievementWriteBlock& Block(int k) { return *rex::GuestRef<AchievementWriteBlock>(AchievementWriteBlockAddress(k)); }

  // A definition block of table type 8; record r holds 100 * key + r in its
  // first word, then the four values an entry takes.
  void Register(uint8_t key, int records) {
    vk8test::TableBlockBuilder b(kAchievementTableType, key, 16);
    b.Column("id", kColumnInt32, 0)
        .Column("a", kColumnInt32, 4)
        .Column("b", kColumnInt32, 8)
        .Column("c", kColumnInt8, 12)
        .Column("d", kColumnInt8, 13);
    // Key 2, record 2 gives id 202 and the values 2002, -2, 0xF2 and 2. The third value is kept to
    // one byte for its int8 column, so record 29 stores 0xF0 + 29 = 0x10D as 0x0D.
    for (int r = 0; r < records; ++r) b.Record({100 * key + r, 1000 * key + r, -r, (0xF0 + r) & 0xFF, r});
    const std::vector<uint8_t> block = b.Build();
    WriteBytes(kSource, block.data(), block.size());
    // A failed ASSERT leaves only this helper and the calling test runs on; the macro also
    // requires the function to return void.
    ASSERT_EQ(RegisterDataBlock(kDataRegistry, kSource, uint32_t(block.size())), 1u);
  }
  static void ExpectEntry(int k, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const AchievementEntry& e = T().entries[k];
    EXPECT_EQ(e.words[0], a) << k;
    EXPECT_EQ(e.words[1], b) << k;
    EXPECT_EQ(e.words[2], c) << k;
    EXPECT_EQ(e.words[3], d) << k;
  }
  static void SetWords(int k) {
    // Each word names its entry and position, for example 0x703 for word 3 of entry 7, so a copy
    // from the wrong entry or in the wrong order shows up.
    for (uint32_t i = 0; i < 4; ++i) T().entries[k].words[i] = 0x100 * uint32_t(k) + i;
  }
  static void ExpectPendingOf(int slot, int k) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(T().pending[slot].words[i], 0x100 * uint32_t(k) + i) << slot;
    // A pending slot takes only the four words of its entry. Both flags stay 0 in the copy, even
    // though the source entry is marked at that moment.
    EXPECT_EQ(T().pending[slot].marked, 0);
    EXPECT_EQ(T().pending[slot].unlocked, 0);
  }
};

TEST_F(Achievements, LoadingFillsTheEntriesFromTheDefinitionsInChainOrder) {
  // The 0xAA fill makes every byte that loading fails to write visible, so the comparison proves
  // that the whole table is reset and not just the entries in use.
  std::memset(&T(), 0xAA, sizeof(AchievementTable));
  LoadAchievementTable(kT);
  const std::vector<uint8_t> zero(sizeof(AchievementTable), 0);
  EXPECT_EQ(std::memcmp(&T(), zero.data(), zero.size()), 0) << "no definitions: an empty table";

  Register(1, 2);
  Register(2, 3);
  std::memset(&T(), 0xAA, sizeof(AchievementTable));
  LoadAchievementTable(kT);
  // Key 2 fills entries 0 to 2 and key 1 follows in 3 and 4. The int8 value 0xF0 arrives as
  // 0x000000F0, so it is widened without its sign.
  ExpectEntry(0, 2000, 0, 0xF0, 0);
  ExpectEntry(2, 2002, uint32_t(-2), 0xF2, 2);
  ExpectEntry(3, 1000, 0, 0xF0, 0);
  ExpectEntry(4, 1001, uint32_t(-1), 0xF1, 1);
  for (int k = 0; k < kAchievementCount; ++k) {
    EXPECT_EQ(T().entries[k].marked, 0);
    EXPECT_EQ(T().entries[k].unlocked, 0);
    if (k >= 5) ExpectEntry(k, 0, 0, 0, 0);
  }
  EXPECT_EQ(std::memcmp(T().pending, zero.data(), sizeof(T().pending)), 0);
}

// Key 1 was registered first here and again comes before the lower key 0, so in both tests the
// higher key leads, whatever the order of registration. Its 30 records fill entries 0 to 29, and
// entry 35 takes record 5 of key 0; records 6 to 9 find no place and must not spill into the
// pending slots.
TEST_F(Achievements, DefinitionsBeyondTheThirtySixthAreLoggedAndLeftOut) {
  vk8test::LogCapture log;
  Register(1, 30);
  Register(0, 10);
  LoadAchievementTable(kT);
  ExpectEntry(29, 1029, uint32_t(-29), 0x0D, 29);
  ExpectEntry(35, 5, uint32_t(-5), 0xF5, 5);
  const std::vector<uint8_t> zero(sizeof(T().pending), 0);
  EXPECT_EQ(std::memcmp(T().pending, zero.data(), zero.size()), 0);
  EXPECT_TRUE(log.Contains("core|error|[achievements] 40 achievement definitions; only the first 36 are kept"));
}

TEST_F(Achievements, MarkingSetsTheMarkOnlyOnEntriesNotUnlocked) {
  vk8test::LogCapture log;
  // The mark after the call is the opposite of the unlocked flag. In the last case an unlocked
  // entry that carries a mark loses it, so the call does more than skip such entries.
  const struct {
    uint8_t unlocked, marked, after;
  } cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {1, 1, 0}};
  for (const auto& c : cases) {
    T().entries[7] = {};
    T().entries[7].unlocked = c.unlocked;
    T().entries[7].marked = c.marked;
    MarkAchievement(kT, 7);
    EXPECT_EQ(T().entries[7].marked, c.after);
    EXPECT_EQ(T().entries[7].unlocked, c.unlocked);
  }
  // The indexes on either side of the valid range, -1 and 36, must leave every byte of the table
  // as it was.
  const AchievementTable before = T();
  MarkAchievement(kT, -1);
  MarkAchievement(kT, kAchievementCount);
  EXPECT_EQ(std::memcmp(&T(), &before, sizeof(before)), 0);
  EXPECT_TRUE(log.Contains("no achievement entry 36 to mark"));

  SetWords(7);
  // Entry 7 comes out of the last case with unlocked set to 1, so the check below shows that this
  // call resets that flag too, while the words survive.
  ClearAchievementMarks(kT);
  EXPECT_EQ(T().entries[7].marked, 0);
  EXPECT_EQ(T().entries[7].unlocked, 0);
  EXPECT_EQ(T().entries[7].words[3], 0x703u);
}

TEST_F(Achievements, SubmittingWritesEveryMarkedEntryAndSetsItUnlocked) {
  // Stale words in the pending slots are wiped by a submission even when nothing is marked and it
  // returns 0.
  for (AchievementEntry& p : T().pending) p.words[0] = 9;
  EXPECT_EQ(SubmitAchievementWrites(kT), 0u);
  for (const AchievementEntry& p : T().pending) EXPECT_EQ(p.words[0], 0u);
  EXPECT_TRUE(console::AchievementWrites().empty());

  SetWords(3);
  SetWords(10);
  MarkAchievement(kT, 3);
  MarkAchievement(kT, 10);
  EXPECT_EQ(SubmitAchievementWrites(kT), 2u);
  ExpectPendingOf(0, 3);
  ExpectPendingOf(1, 10);
  EXPECT_EQ(T().pending[2].words[0], 0u);
  // The id written is the entry's index plus one, so entries 3 and 10 become 4 and 11 for user 0.
  // The words of the entry play no part in it.
  EXPECT_EQ(console::AchievementWrites(), (Writes{{0, 4}, {0, 11}}));
  for (int k : {3, 10}) {
    EXPECT_EQ(T().entries[k].unlocked, 1);
    // Submission sets the unlocked flag but leaves the mark; the mark goes only when a later poll
    // finds the write done.
    EXPECT_EQ(T().entries[k].marked, 1);
    EXPECT_EQ(Block(k).state, kWriteDone);  // the system completed at once
  }
}

TEST_F(Achievements, TheUserIsTheControllerOfPlayerSlotZero) {
  PlayerChannel().followClaim = 1;
  const struct {
    uint32_t follow;
    int8_t claim;
    Writes writes;
  } cases[] = {
      {1, 0, {{0, 6}}},
      {1, 2, {{2, 6}}},
      {1, -1, {}},  // no controller: nothing is written
      {0, -1, {{0, 6}}},
  };
  // User 2 must be signed in, or the system would refuse the write of the second case.
  SignInPlayer(2, console::kSignedInLocally, "Two", 2);
  for (const auto& c : cases) {
    // The list of writes grows over all cases, so only the part added after this size belongs to
    // the current one.
    const auto before = console::AchievementWrites().size();
    PlayerChannel().followClaim = c.follow;
    PadClaimEntry(0) = c.claim;
    // The previous case may have left the entry unlocked, and an unlocked entry takes no mark. The
    // block is set to idle as well, so that the state checked below comes from this case.
    T().entries[5] = {};
    Block(5).state = kWriteIdle;
    MarkAchievement(kT, 5);
    const bool written = !c.writes.empty();
    EXPECT_EQ(SubmitAchievementWrites(kT), written ? 1u : 0u);
    EXPECT_EQ(T().entries[5].unlocked, written ? 1 : 0);
    EXPECT_EQ(T().entries[5].marked, 1);
    const Writes all = console::AchievementWrites();
    EXPECT_EQ(Writes(all.begin() + long(before), all.end()), c.writes) << int(c.claim) << " follow " << c.follow;
    EXPECT_EQ(Block(5).state, written ? kWriteDone : kWriteFailed);
  }
}

// A write the system refuses (here: the user is not signed in) is neither
// counted nor unlocked; the poll reports it as failed with its mark kept,
// until a later submission writes it. Done, it can then no longer be marked.
TEST_F(Achievements, ARefusedWriteStaysMarkedUntilAWriteSucceeds) {
  PlayerChannel().followClaim = 1;
  PadClaimEntry(0) = 1;  // nobody is signed in on controller 1
  SetWords(4);
  MarkAchievement(kT, 4);
  // The second round does not mark the entry again. It shows that the kept mark is enough for
  // another attempt and that polling a failure does not use it up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(SubmitAchievementWrites(kT), 0u);
    EXPECT_EQ(T().pending[0].words[0], 0u);
    EXPECT_EQ(T().entries[4].marked, 1);
    EXPECT_EQ(T().entries[4].unlocked, 0);
    EXPECT_EQ(PollAchievementWrites(kT), kAchievementWriteFailed);
    EXPECT_EQ(T().entries[4].marked, 1);
  }
  EXPECT_TRUE(console::AchievementWrites().empty());

  SignInPlayer(1, console::kSignedInLocally, "One", 1);
  EXPECT_EQ(SubmitAchievementWrites(kT), 1u);
  ExpectPendingOf(0, 4);
  EXPECT_EQ(console::AchievementWrites(), (Writes{{1, 5}}));
  EXPECT_EQ(PollAchievementWrites(kT), kAchievementWritesDone);
  EXPECT_EQ(T().entries[4].marked, 0);
  EXPECT_EQ(T().entries[4].unlocked, 1);
  MarkAchievement(kT, 4);
  EXPECT_EQ(T().entries[4].marked, 0);
}

TEST_F(Achievements, PollingReportsRunningFailedOrDone) {
  EXPECT_EQ(PollAchievementWrites(kT), kAchievementWritesDone);

  // Held requests stay unfinished until they are completed below, which gives the poll a running
  // write to see.
  console::HoldRequests(true);
  MarkAchievement(kT, 3);
  MarkAchievement(kT, 10);
  SubmitAchievementWrites(kT);
  EXPECT_EQ(PollAchievementWrites(kT), kAchievementWritesRunning);
  EXPECT_EQ(T().entries[3].marked, 1);
  console::CompleteHeldRequests();
  EXPECT_EQ(PollAchievementWrites(kT), kAchievementWritesDone);
  EXPECT_EQ(T().entries[3].marked, 0);
  EXPECT_EQ(T().entries[10].marked, 0);
}

TEST_F(Achievements, AFailedWriteStopsThePollAndKeepsItsMarkForTheNextSubmission) {
  // The request itself is accepted and recorded here but ends with an error, unlike a write
  // refused because nobody is signed in.
  console::SetAchievementWriteStatus(console::kErrorNotFound);
  MarkAchievement(kT, 3);
  SubmitAchievementWrites(kT);
  EXPECT_EQ(Block(3).state, kWriteFailed);
  // Entry 10's write has ended, but the poll stops at entry 3.
  T().entries[10].marked = 1;
  // A running write behind the failed one would give a different result if the poll looked that
  // far; the failure of the lower entry decides.
  Block(10).state = kWriteRunning;
  EXPECT_EQ(PollAchievementWrites(kT), kAchievementWriteFailed);
  EXPECT_EQ(T().entries[3].marked, 1);
  EXPECT_EQ(Block(10).state, kWriteRunning);

  // Unlocked entries cannot be marked again, but a kept mark is written again.
  console::SetAchievementWriteStatus(console::kErrorSuccess);
  // With its mark left on, entry 10 would be submitted too and the count would be 2.
  T().entries[10].marked = 0;
  EXPECT_EQ(SubmitAchievementWrites(kT), 1u);
  EXPECT_EQ(console::AchievementWrites(), (Writes{{0, 4}, {0, 4}}));
  EXPECT_EQ(PollAchievementWrites(kT), kAchievementWritesDone);
  EXPECT_EQ(T().entries[3].marked, 0);
}

// A reader object of the save driver: its array (third word) and, with flag
// bit 0, the reader itself go back to the heap.
TEST_F(Achievements, ReaderObjectsFreeTheirArrayAndThemselves) {
  using rex::memory::GeneralHeap;
  constexpr uint32_t kReference = 0x40001000;
  Claim(kReference, 4);
  auto make_reader = [] {
    const uint32_t reader = console::OperatorNew(16);
    rex::Store<uint32_t>(reader + 8, console::OperatorNewArray(64));
    return reader;
  };

  const uint32_t kept = make_reader();
  const uint32_t kept_array = rex::Load<uint32_t>(kept + 8);
  // With flag 0 the array is freed and its word set to zero, but the reader stays allocated and
  // remains the caller's to delete. A block size of 0 means that the heap no longer holds the
  // block.
  EXPECT_EQ(DeleteReaderObject(kept, 0), kept);
  EXPECT_EQ(GeneralHeap().BlockSize(kept_array), 0u);
  EXPECT_EQ(rex::Load<uint32_t>(kept + 8), 0u);
  EXPECT_NE(GeneralHeap().BlockSize(kept), 0u);
  console::OperatorDelete(kept);

  const uint32_t reader = make_reader();
  // The array address is read first because the reader that holds it is gone after the release.
  const uint32_t array = rex::Load<uint32_t>(reader + 8);
  WriteBE<uint32_t>(kReference, reader);
  ReleaseReaderObject(kReference);
  // Clearing the reference is what keeps the second release from freeing the same reader twice.
  EXPECT_EQ(ReadBE<uint32_t>(kReference), 0u);
  EXPECT_EQ(GeneralHeap().BlockSize(array), 0u);
  EXPECT_EQ(GeneralHeap().BlockSize(reader), 0u);
  ReleaseReaderObject(kReference);  // no reader: nothing happens
  EXPECT_EQ(ReadBE<uint32_t>(kReference), 0u);
}

}  // namespace
