/*
 * Tests a movie host: building its display and symbol records from a definition, removing entries
 * from its watcher list, and destroying it, then a small table that gives its arrays back to the
 * same host. Fakes in the class-table slots log what they receive in returned_, destroyed_ and
 * told_, and the tests compare those logs for content and order. The pool has to be made before
 * the host is constructed, because the constructor takes the list's head from it. Pool free-byte
 * counts then show whether nodes and arrays were given back.
 */
#include <cstdint>
#include <vector>

#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/element_lists.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/record_vectors.h"
#include "ui_pool_fixture.h"

namespace {

constexpr uint32_t kHost = 0x40001000;  // 84 bytes
constexpr uint32_t kPlayer = 0x40001200;
constexpr uint32_t kDefinition = 0x40001300;
constexpr uint32_t kData = 0x40002000;
constexpr uint32_t kEntries = 0x40003000;
constexpr uint32_t kIndices = 0x40003100;
constexpr uint32_t kGroups = 0x40003200;
constexpr uint32_t kWatcherTable = 0x40004000;
constexpr uint32_t kWatchers = 0x40004100;  // 16 bytes apart
constexpr uint32_t kDisplayObject = 0x40005000;
constexpr uint32_t kFunctor = 0x40005400;
constexpr uint32_t kMovieHostIt = 0x40005410;

// The host and the watchers sit at fixed guest addresses rather than in pool blocks, so destroying
// a watcher does not itself change the pool's free count; list nodes and record arrays do.
class MovieHosts : public vk8test::UiPoolTest {
 protected:
  void SetUp() override {
    UiPoolTest::SetUp();
    MakePool(0x10000);
    Claim(kHost, game::kMovieHostSize);
    Claim(kDefinition, 0x60);
    game::ConstructDisplayRecordSet(kHost);
    // The host takes back what it is handed (slot 2 of its class table).
    Claim(game::kMovieHostClass, 48);
    WriteSlots(game::kMovieHostClass, {{2, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                               EXPECT_EQ(ctx.r3.u32, kHost);
                               returned_.push_back(ctx.r4.u32);
                             })}});
    // Watchers: slot 0 destroys (with 0), slot 1 is told of a display object
    // and may clear its keep byte.
    WriteSlots(kWatcherTable, {{0, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                                  EXPECT_EQ(ctx.r4.u32, 0u);
                                  destroyed_.push_back(ctx.r3.u32);
                                })},
                               {1, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
                                  told_.push_back(ctx.r3.u32);
                                  if (ctx.r3.u32 == finisher_) rex::Store<uint8_t>(ctx.r3.u32 + 8, 0);
                                })}});
    WriteBE<int32_t>(kDisplayObject + game::kDisplayObjectId, 7);
  }
  // Lays out a watcher as class table at 0, id at 4 and keep byte at 8. The index picks a 16-byte
  // place, so watcher 2 is at kWatchers + 32, and using an index again overwrites the earlier
  // watcher.
  uint32_t Watcher(uint32_t i, int32_t id, uint8_t keep) {
    const uint32_t w = kWatchers + 16 * i;
    WriteBE<uint32_t>(w, kWatcherTable);
    WriteBE<int32_t>(w + 4, id);
    WriteBE<uint8_t>(w + 8, keep);
    return w;
  }
  // Inserts before the head of the circular list, which is its end, so watchers stay in the order
  // they were appended. The position is a pair of words, list then node, and the value is passed
  // by address from the word just after that pair.
  void Append(uint32_t watcher) {
    const uint32_t list = kHost + offsetof(game::MovieHost, watchers);
    Claim(kMovieHostIt + 8, 4);
    rex::Store<uint32_t>(kMovieHostIt + 8, watcher);
    Claim(kMovieHostIt, 8);
    rex::Store<uint32_t>(kMovieHostIt, list);
    rex::Store<uint32_t>(kMovieHostIt + 4, rex::Load<uint32_t>(list + 4));
    game::ListInsertWord(list, kMovieHostIt, kMovieHostIt + 8);
  }
  // Follows the next links from the head until they come back to it, taking the watcher from
  // offset 8 of each node. An empty list gives an empty vector. It needs a live head, so it cannot
  // be used once the host is destroyed and the head word is 0.
  std::vector<uint32_t> Listed() {
    std::vector<uint32_t> out;
    const uint32_t head = rex::Load<uint32_t>(kHost + 48);
    for (uint32_t n = rex::Load<uint32_t>(head); n != head; n = rex::Load<uint32_t>(n)) out.push_back(rex::Load<uint32_t>(n + 8));
    return out;
  }
  // A definition with the given entry indices and `groups` 12-byte entries.
  void Definition(std::vector<uint32_t> indices, uint32_t groups) {
    WriteBE<uint32_t>(kDefinition, kData);
    WriteBE<uint32_t>(kDefinition + 56, kEntries);
    // Only four entries are filled, so indices must be 0 to 3. The second word of each 8-byte
    // entry is an offset from kData: index 2 leads to kData + 0x200.
    for (uint32_t i = 0; i < 4; ++i) WriteBE<uint32_t>(kEntries + 8 * i + 4, 0x100 * i);
    for (uint32_t i = 0; i < indices.size(); ++i) WriteBE<uint32_t>(kIndices + 4 * i, indices[i]);
    WriteBE<uint32_t>(kDefinition + 80, kIndices);
    // Both ranges are begin and end pointers, so the counts come from their distance: 4 bytes for
    // each index, 12 for each group.
    WriteBE<uint32_t>(kDefinition + 84, kIndices + 4 * uint32_t(indices.size()));
    WriteBE<uint32_t>(kDefinition + 68, kGroups);
    WriteBE<uint32_t>(kDefinition + 72, kGroups + 12 * groups);
  }

  std::vector<uint32_t> returned_, destroyed_, told_;
  uint32_t finisher_ = 0;  // the watcher that finishes when told
};

TEST_F(MovieHosts, PreparingBuildsOneRecordPerEntryAndBindsTheExecutor) {
  std::vector<uint32_t> record_data, group_indices, group_entries;
  fakes_.Add(game::kInitButtonRecordAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    record_data.push_back(ctx.r4.u32);
    rex::Store<uint32_t>(ctx.r3.u32, game::kDisplayRecordClass);
    // Keeping the data pointer in the record lets the test check that the record at position 1 was
    // built from the second index.
    rex::Store<uint32_t>(ctx.r3.u32 + 4, ctx.r4.u32);
  });
  fakes_.Add(game::kLookupBuiltinSymbolsAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r4.u32, kPlayer);
    EXPECT_EQ(ctx.r5.u32, kHost);
    EXPECT_EQ(ctx.r6.u32, kDefinition);
    group_indices.push_back(ctx.r7.u32);
    group_entries.push_back(ctx.r8.u32);
    // The position goes into the record's first word, so reading 2 at first + 2 * 56 proves both
    // the 56-byte spacing and the order.
    rex::Store<uint32_t>(ctx.r3.u32, ctx.r7.u32);
  });
  Definition({2, 0, 3}, 3);
  rex::CallGuest(game::kBuildDisplayRecordsAddress, kHost, kPlayer, kDefinition);
  auto host = rex::GuestRef<game::MovieHost>(kHost);
  EXPECT_EQ(host->owner, kPlayer);
  EXPECT_EQ(host->definition, kDefinition);
  // The records follow the order of the indices, not of the entries: 2, 0, 3 gives offsets 0x200,
  // 0 and 0x300.
  EXPECT_EQ(record_data, (std::vector<uint32_t>{kData + 0x200, kData, kData + 0x300}));
  EXPECT_EQ(host->displayRecords.last - host->displayRecords.first, 3u * 44);
  EXPECT_EQ(rex::Load<uint32_t>(host->displayRecords.first + 44 + 4), kData);
  EXPECT_EQ(group_indices, (std::vector<uint32_t>{0, 1, 2})) << "each group is told its position";
  EXPECT_EQ(group_entries, (std::vector<uint32_t>{kGroups, kGroups + 12, kGroups + 24}));
  EXPECT_EQ(host->symbolRecords.last - host->symbolRecords.first, 3u * 56);
  EXPECT_EQ(rex::Load<uint32_t>(host->symbolRecords.first + 2 * 56), 2u);
  EXPECT_EQ(rex::Load<uint32_t>(kHost + 56), kPlayer) << "the executor's player";
  // Rebuilding empties first: the counts are the new definition's.
  Definition({1}, 0);
  game::BuildDisplayRecords(kHost, kPlayer, kDefinition);
  // One index gives one 44-byte record; had the old three been kept, this would be 176.
  EXPECT_EQ(host->displayRecords.last - host->displayRecords.first, 44u);
  EXPECT_EQ(host->symbolRecords.last, host->symbolRecords.first);
  // An end below its begin makes no record.
  Definition({}, 0);
  // The ends lie two indices and one group below their begins. A distance taken as unsigned would
  // become a huge count, so these must be treated as empty.
  WriteBE<uint32_t>(kDefinition + 84, kIndices - 8);
  WriteBE<uint32_t>(kDefinition + 72, kGroups - 12);
  game::BuildDisplayRecords(kHost, kPlayer, kDefinition);
  EXPECT_EQ(host->displayRecords.last, host->displayRecords.first);
  EXPECT_EQ(host->symbolRecords.last, host->symbolRecords.first);
}

TEST_F(MovieHosts, DestroyingReleasesTheWatchersAndGivesEverythingBack) {
  // Taken after the constructor has already allocated the 32-byte list head, which is why the
  // final count is 32 above this one and not equal to it.
  const uint64_t free_before = game::PoolFreeBytes();
  Definition({0, 1}, 2);
  game::BuildDisplayRecords(kHost, kPlayer, kDefinition);
  Append(Watcher(0, 3, 1));
  Append(Watcher(1, 4, 1));
  rex::CallGuest<uint32_t>(game::kDeleteDisplayRecordSetAddress, kHost, uint32_t{0});
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{kWatchers, kWatchers + 16}));
  EXPECT_EQ(returned_, destroyed_) << "each handed back through the host's slot 2";
  auto host = rex::GuestRef<game::MovieHost>(kHost);
  // As usual when a derived destructor runs into its base's, the object ends up with the base
  // class table.
  EXPECT_EQ(host->classTable, game::kMovieHostBaseClass);
  EXPECT_EQ(host->watchers.head, 0u);
  EXPECT_EQ(host->displayRecords.first, 0u);
  EXPECT_EQ(host->symbolRecords.end, 0u);
  EXPECT_EQ(game::PoolFreeBytes(), free_before + 32) << "the list's head (made by the constructor) too";
}

TEST_F(MovieHosts, WatchersAreRemovedByIdOrWhenTheyHaveFinished) {
  Append(Watcher(0, 7, 0));
  Append(Watcher(1, 3, 0));
  Append(Watcher(2, 7, 0));
  const uint32_t list = kHost + 44;
  Claim(kFunctor, 8);
  // For removal by id the pair is host, then id. The finished test further down reads the same two
  // words as display object, then host.
  WriteBE<uint32_t>(kFunctor, kHost);
  WriteBE<int32_t>(kFunctor + 4, 7);
  // Measured with all three nodes allocated, so removing two has to raise it by exactly 64.
  const uint64_t free = game::PoolFreeBytes();
  rex::CallGuest(game::kRemoveElementsWithIdAddress, list, kFunctor);
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{kWatchers, kWatchers + 32}));
  EXPECT_EQ(returned_, destroyed_);
  // Watcher 1 stays although its keep byte is 0: this removal goes by id alone. The removed ones
  // are not neighbours, so the walk must survive erasing a node and carry on.
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{kWatchers + 16}));
  EXPECT_EQ(game::PoolFreeBytes(), free + 2 * 32) << "two nodes freed";
  // The finished test: only a watcher of this display object is told, and
  // one that stays busy (keep byte set) is kept.
  destroyed_.clear();
  Append(Watcher(3, 7, 1));  // busy
  Append(Watcher(4, 7, 1));  // finishes when told
  WriteBE<uint32_t>(kFunctor, kDisplayObject);
  WriteBE<uint32_t>(kFunctor + 4, kHost);
  told_.clear();
  // This is watcher 4, at 16 * 4. The fake clears its keep byte during the call, so the byte has
  // to be tested after the watcher is told, not before.
  finisher_ = kWatchers + 64;
  game::RemoveFinishedElements(list, kFunctor);
  EXPECT_EQ(told_, (std::vector<uint32_t>{kWatchers + 48, kWatchers + 64})) << "id 3's watcher is not told";
  EXPECT_EQ(destroyed_, (std::vector<uint32_t>{kWatchers + 64}));
  // Watcher 1 has a clear keep byte but id 3, while the display object's id is 7, so it is neither
  // told nor removed. A clear byte alone is not enough.
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{kWatchers + 16, kWatchers + 48}));
}

TEST_F(MovieHosts, ErasingTheHeadTrapsAndChangesNothing) {
  Append(Watcher(0, 1, 0));
  const uint32_t list = kHost + 44;
  vk8test::LogCapture log;
  Claim(kMovieHostIt, 16);
  rex::Store<uint32_t>(kMovieHostIt, list);
  // The head marks the end of the list and holds no watcher, so a position naming it is not
  // erasable. The result goes to the second pair, at + 8, leaving the input intact.
  rex::Store<uint32_t>(kMovieHostIt + 4, rex::Load<uint32_t>(kHost + 48));
  game::ElementListErase(kMovieHostIt + 8, list, kMovieHostIt);
  EXPECT_TRUE(log.Contains("tw/td trap hit (type 22)"));
  EXPECT_EQ(Listed().size(), 1u);
  // The word after the head pointer is the list's element count, which must still agree with the
  // one node found by walking.
  EXPECT_EQ(rex::Load<uint32_t>(kHost + 52), 1u);
  // Over an empty range the release calls nothing.
  rex::Store<uint32_t>(kMovieHostIt + 8, list);
  rex::Store<uint32_t>(kMovieHostIt + 12, rex::Load<uint32_t>(kHost + 48));
  WriteBE<uint32_t>(kFunctor, kHost);
  Claim(kFunctor + 8, 4);
  // The same position serves as first and last, making the range empty. The functor is still
  // copied to the result address, as std::for_each returns its functor, hence kHost in that word
  // below.
  rex::CallGuest<uint32_t>(game::kForEachReleaseElementAddress, kFunctor + 8, kMovieHostIt + 8, kMovieHostIt + 8, kFunctor);
  EXPECT_TRUE(destroyed_.empty());
  EXPECT_EQ(rex::Load<uint32_t>(kFunctor + 8), kHost);
}

// The display-object table's small routines.
TEST_F(MovieHosts, TableWordsStayWithinTheTablesArrays) {
  constexpr uint32_t kTable = 0x40006000, kArrays = 0x40006100;
  Claim(kTable, 36);
  Claim(kArrays, 0x100);
  WriteBE<uint32_t>(kTable + 4, kHost);
  WriteBE<uint32_t>(kTable + 8, 2);  // n
  WriteBE<uint32_t>(kTable + 12, kArrays);
  WriteBE<uint32_t>(kTable + 16, kArrays + 0x20);
  // Offsets 12 and 20 point at the same array here, so a word set through offset 20 at index 1
  // appears at kArrays + 4.
  WriteBE<uint32_t>(kTable + 20, kArrays);
  WriteBE<uint32_t>(kTable + 28, kArrays + 0x40);
  vk8test::LogCapture log;
  rex::CallGuest(game::kSetWordInArray20Address, kTable, uint32_t{1}, uint32_t{0x55});
  // With n at 2 the valid indices are 0 and 1, so the first refused index is n itself.
  game::SetWordInArray20(kTable, 2, 0x66);  // at n: nothing
  EXPECT_EQ(rex::Load<uint32_t>(kArrays + 4), 0x55u);
  EXPECT_EQ(rex::Load<uint32_t>(kArrays + 8), 0u);
  EXPECT_EQ(game::AppendWordToArray28(kTable, 0x11), 1u);
  EXPECT_EQ(game::AppendWordToArray28(kTable, 0x22), 2u);
  // An append returns the count after it, and a refused one returns the unchanged count. The
  // second and third calls both give 2, so the return value cannot tell them apart; the untouched
  // word at kArrays + 0x48 does.
  EXPECT_EQ(game::AppendWordToArray28(kTable, 0x33), 2u) << "full";
  EXPECT_EQ(rex::Load<uint32_t>(kArrays + 0x44), 0x22u);
  EXPECT_EQ(rex::Load<uint32_t>(kArrays + 0x48), 0u);
  EXPECT_EQ(rex::CallGuest<uint32_t>(game::kGetFieldAt32Address, kTable), 2u);
  EXPECT_TRUE(log.Contains("a display-object table's index past its arrays: nothing written"));
  EXPECT_TRUE(log.Contains("a display-object table's list is full: nothing written"));
  // The destructor returns the list, first and second arrays to the host.
  game::DestroyAllocatorBlocks(kTable);
  // The blocks go to the host named at offset 4, through the same slot 2 fake that receives
  // watchers, and the order is part of the check.
  EXPECT_EQ(returned_, (std::vector<uint32_t>{kArrays + 0x40, kArrays, kArrays + 0x20}));
  EXPECT_EQ(rex::Load<uint32_t>(kTable), game::kDisplayObjectTableBaseClass);
}

}  // namespace
