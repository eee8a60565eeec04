/*
 * Checks the number mappers, the search-result decoder and the record initialisers and readers of
 * the online screens, against records laid out by hand in guest memory. The mapper test needs no
 * memory; the others run on a fixture that claims fixed address blocks. A decoder test loads the
 * lookup tables, initialises the entry, writes a result and decodes it, then reads the entry back.
 * The initialiser tests fill a block with a marker byte first, so that both cleared and untouched
 * bytes show.
 */
#include "game/online_screens/screen_data_records.h"

#include <cstring>
#include <utility>
#include <vector>

#include "game/session_transport/session_handlers.h"
#include "lobby_fixture.h"

namespace {

using namespace game;
using lobbytest::LobbyTest;

// The mappers answer a miss in two ways: the context and range mappers give -1, while the
// selection, item code and option order mappers give 0, so 0 is not a valid item there. Each range
// is probed at or just past an end, such as 26 giving 27 and 27 giving 0.
TEST(LobbyMappers, EveryMapperWithItsEnds) {
  const std::vector<std::pair<int32_t, int32_t>> a = {{-1, 0}, {0, 1}, {1, 7}, {2, 8}, {3, 9}, {4, 3}, {5, 5},
                                                      {6, 4}, {7, 2}, {8, 6}, {9, -1}, {-2, -1}, {1000, -1}};
  for (auto [v, m] : a) EXPECT_EQ(MapSessionContextA(v), m) << v;
  const std::vector<std::pair<int32_t, int32_t>> b = {{0, 1}, {5, 6}, {6, -1}, {-1, -1}};
  for (auto [v, m] : b) EXPECT_EQ(MapSessionContextB(v), m) << v;
  const std::vector<std::pair<int32_t, int32_t>> selection = {{0, 1}, {26, 27}, {27, 0}, {-1, 0}};
  for (auto [v, m] : selection) EXPECT_EQ(MapSelectionToItem(v), m) << v;
  // Every code of the item map in item order, then codes outside it.
  const int32_t codes[] = {6, 5, 8, 16, 21, 25, 32, 34, 24, 37, 39, 44, 50, 53,
                           56, 71, 74, 76, 75, 84, 91, 31, 90, 18, 101, 35, 103};
  // The position in the array is the expected item less one: code 6 stands first and gives 1, code
  // 103 stands last and gives 27. Reordering the array therefore changes what is checked.
  for (int32_t i = 0; i < 27; ++i) EXPECT_EQ(MapItemCodeToItem(codes[i]), i + 1) << codes[i];
  for (int32_t v : {0, 1, 7, 102, 104, -6}) EXPECT_EQ(MapItemCodeToItem(v), 0) << v;
  const std::vector<std::pair<int32_t, int32_t>> order = {{1, 1}, {2, 7}, {3, 4}, {4, 3}, {5, 2}, {6, 5},
                                                          {7, 8}, {8, 9}, {9, 6}, {0, 0}, {10, 0}, {-1, 0}};
  for (auto [v, m] : order) EXPECT_EQ(MapOptionOrder(v), m) << v;
  EXPECT_EQ(MapRange0To2(2), 2);
  EXPECT_EQ(MapRange0To2(3), -1);
  EXPECT_EQ(MapRange0To3(3), 3);
  EXPECT_EQ(MapRange0To3(-1), -1);
  EXPECT_EQ(MapRangeShift1(0), 1);
  EXPECT_EQ(MapRangeShift1(3), -1);
}

// Gives each test separate blocks for the entry, the result, the item that points to it, and the
// player list. Values go in through big-endian writes, as the guest's records hold them.
class ScreenRecords : public LobbyTest {
 protected:
  static constexpr uint32_t kEntry = 0x40400000;
  static constexpr uint32_t kResult = 0x40410000;
  static constexpr uint32_t kItem = 0x40420000;
  static constexpr uint32_t kList = 0x40430000;
  void SetUp() override {
    LobbyTest::SetUp();
    Claim(kEntry, sizeof(SessionSearchEntry));
    Claim(kResult, 0x1000);
    Claim(kItem, 8);
    Claim(kList, sizeof(OnlinePlayerList));
    // The decoder is handed the item, not the result, and finds the result through the address in
    // the item's second word.
    WriteBE<uint32_t>(kItem + 4, kResult);
  }
  // A result with slots, contexts and properties (lists after the record).
  void Result(uint32_t openPub, uint32_t openPriv, uint32_t filledPub, uint32_t filledPriv,
              const std::vector<std::pair<uint32_t, uint32_t>>& contexts,
              const std::vector<std::pair<uint32_t, uint32_t>>& properties) {
    WriteBE<uint32_t>(kResult + 60, openPub);
    WriteBE<uint32_t>(kResult + 64, openPriv);
    WriteBE<uint32_t>(kResult + 68, filledPub);
    WriteBE<uint32_t>(kResult + 72, filledPriv);
    // Properties come first, at byte 92 and 24 bytes each, and the contexts follow directly at 8
    // bytes each. With two properties the contexts start at 92 + 48 = 140. A later call does not
    // clear the older lists; the new counts alone say how much is current.
    const uint32_t props = kResult + 92, ctx = props + 24 * uint32_t(properties.size());
    WriteBE<uint32_t>(kResult + 76, uint32_t(properties.size()));
    WriteBE<uint32_t>(kResult + 80, uint32_t(contexts.size()));
    WriteBE<uint32_t>(kResult + 84, props);
    WriteBE<uint32_t>(kResult + 88, ctx);
    for (std::size_t k = 0; k < properties.size(); ++k) {
      WriteBE<uint32_t>(props + 24 * uint32_t(k), properties[k].first);
      // The type is a single byte at offset 8 of the property and its value a word at offset 16,
      // so the entry is not a plain pair like a context.
      base()[props + 24 * k + 8] = kSearchPropertyInt32;
      WriteBE<uint32_t>(props + 24 * uint32_t(k) + 16, properties[k].second);
    }
    for (std::size_t k = 0; k < contexts.size(); ++k) {
      WriteBE<uint32_t>(ctx + 8 * uint32_t(k), contexts[k].first);
      WriteBE<uint32_t>(ctx + 8 * uint32_t(k) + 4, contexts[k].second);
    }
  }
  SessionSearchEntry& E() { return SearchEntryAt(kEntry); }
  OnlinePlayerList& L() { return PlayerListAt(kList); }
};

TEST_F(ScreenRecords, TheDecoderFillsTheSettingsBlockFromContextsPropertiesAndSlots) {
  Tables({{.key = 36, .value = 1}, {.key = 40, .value = 2}}, {{.descriptor = 7}, {.descriptor = 12}, {.descriptor = 12}});
  InitSessionSearchEntry(kEntry);
  // Set after the initialiser, which would clear them, so that the decoder is the only call that
  // could change them before the last two checks.
  E().averageValueA = 55;
  E().linkQuality = 3;
  Result(3, 1, 2, 1,
         {{11, 4}, {2, 40}, {4, 26}, {9, 12}, {10, 5}, {12, 2}, {13, 0}, {14, 3}, {99, 1}},
         {{0x1000001A, 4}, {0x1000002F, 6}});
  DecodeSessionSearchResult(kEntry, kItem, kTables);
  EXPECT_EQ(E().contextA, 3);          // 4 through map A
  EXPECT_EQ(E().validatedKey, 40);     // a key of record 1
  EXPECT_EQ(E().selectionItem, 27);
  EXPECT_EQ(E().descriptorIndex, 1);   // the first record with descriptor 12
  EXPECT_EQ(E().contextB, 6);
  EXPECT_EQ(E().context12, 2);
  EXPECT_EQ(E().context13, 1);
  EXPECT_EQ(E().context14, 3);
  EXPECT_EQ(E().property2F, 6);
  // Filled slots are 2 public + 1 private = 3. The total adds the open ones: 3 + 1 + 3 = 7.
  EXPECT_EQ(E().filledSlots, 3);
  EXPECT_EQ(E().totalSlots, 7);
  // The lobby's words are not the decoder's.
  EXPECT_EQ(E().averageValueA, 55);
  EXPECT_EQ(E().linkQuality, 3);
}

TEST_F(ScreenRecords, MissingUnmatchedAndRepeatedContexts) {
  Tables({{.key = 36}}, {{.descriptor = 7}, {.descriptor = 8}});
  InitSessionSearchEntry(kEntry);
  // These three values are neither the initialiser's 0 nor a miss's -1, so a field that was reset
  // rather than kept would show.
  E().descriptorIndex = 5;
  E().validatedKey = 9;
  E().property2F = 77;
  // No context 9, no context 2, no property 0x1000002F: all kept.
  Result(0, 0, 0, 0, {{10, 0}}, {{0x1000001A, 1}});
  DecodeSessionSearchResult(kEntry, kItem, kTables);
  EXPECT_EQ(E().descriptorIndex, 5);
  EXPECT_EQ(E().validatedKey, 9);
  EXPECT_EQ(E().property2F, 77);
  // A context 2 in no record gives -1; an unmatched context 9 writes
  // nothing, a later matching one wins; out-of-range codes give -1.
  Result(0, 0, 0, 0, {{2, 41}, {9, 8}, {9, 99}, {12, 3}, {13, 3}, {14, 4}, {11, 9}}, {});
  DecodeSessionSearchResult(kEntry, kItem, kTables);
  EXPECT_EQ(E().validatedKey, -1);
  // Value 8 is the descriptor of record 1. The 99 after it matches no record and leaves that 1
  // standing, whereas an unmatched context 2 overwrites its field with -1.
  EXPECT_EQ(E().descriptorIndex, 1);
  EXPECT_EQ(E().context12, -1);
  EXPECT_EQ(E().context13, -1);
  EXPECT_EQ(E().context14, -1);
  EXPECT_EQ(E().contextA, -1);
  // Two context 2s: the later one wins, even when it matches nothing.
  Result(0, 0, 0, 0, {{2, 36}, {2, 35}}, {});
  DecodeSessionSearchResult(kEntry, kItem, kTables);
  EXPECT_EQ(E().validatedKey, -1);
  Result(0, 0, 0, 0, {{2, 35}, {2, 36}}, {});
  DecodeSessionSearchResult(kEntry, kItem, kTables);
  // The same two contexts in the other order: 35 writes -1 first, then 36 is found and replaces
  // it.
  EXPECT_EQ(E().validatedKey, 36);
}

TEST_F(ScreenRecords, AResultWhoseListCountRunsPastItsShareIsReadOnlyThatFar) {
  Tables({}, {});
  InitSessionSearchEntry(kEntry);
  // 200 contexts claimed: 111 fit the result's share, the 112th (context 10)
  // is not read; a count near 2^32 does not wrap past the memory's end.
  std::vector<std::pair<uint32_t, uint32_t>> contexts(111, {99, 0});
  // If this entry were read, its value 1 would map to 2, so the 0 left by the initialiser proves
  // that it was not.
  contexts.push_back({10, 1});
  Result(0, 0, 0, 0, contexts, {});
  WriteBE<uint32_t>(kResult + 80, 200);
  DecodeSessionSearchResult(kEntry, kItem, kTables);
  EXPECT_EQ(E().contextB, 0);
  WriteBE<uint32_t>(kResult + 80, 0xFFFFFFFF);
  // Only one 8-byte context fits between this address and the end of the 32-bit range; the next
  // would wrap to address 0.
  WriteBE<uint32_t>(kResult + 88, 0xFFFFFFF8);
  DecodeSessionSearchResult(kEntry, kItem, kTables);
  EXPECT_EQ(E().contextB, 0);
}

// The initialisers leave word 0 alone, write a kind in word 1 and clear from byte 8 on. The kinds
// differ by record: 1 and 2 for the two list states, 3 for the search entry, 5 for the selection.
TEST_F(ScreenRecords, InitialisersSetTheKindClearThePayloadAndLeaveTheClassReference) {
  std::memset(base() + kEntry, 0xAB, sizeof(SessionSearchEntry));
  InitSessionSearchEntry(kEntry);
  EXPECT_EQ(ReadBE<uint32_t>(kEntry), 0xABABABABu);
  EXPECT_EQ(E().head.kind, 3u);
  for (uint32_t i = 8; i < sizeof(SessionSearchEntry); ++i) ASSERT_EQ(base()[kEntry + i], 0) << i;
  const uint32_t list_state = kEntry, selection = kEntry + 0x400;
  Claim(selection, sizeof(ScreenSelectionRecord));
  std::memset(base() + list_state, 0xAB, sizeof(ScreenListState));
  InitScreenListStateB(list_state);
  EXPECT_EQ(ReadBE<uint32_t>(list_state + 4), 2u);
  for (uint32_t i = 8; i < sizeof(ScreenListState); ++i) ASSERT_EQ(base()[list_state + i], 0) << i;
  // Runs on the block just initialised as kind 2, so the change to 1 shows that the kind is
  // rewritten.
  InitScreenListState(list_state);
  EXPECT_EQ(ReadBE<uint32_t>(list_state + 4), 1u);
  std::memset(base() + selection, 0xAB, sizeof(ScreenSelectionRecord));
  InitScreenSelectionRecord(selection);
  EXPECT_EQ(ReadBE<uint32_t>(selection + 4), 5u);
  for (uint32_t i = 8; i < sizeof(ScreenSelectionRecord); ++i) ASSERT_EQ(base()[selection + i], 0) << i;
  EXPECT_EQ(ReadBE<uint32_t>(selection), 0xABABABABu);
  std::memset(base() + selection, 0xAB, sizeof(ScreenSelectionRecord));
  ResetScreenDataRecord(selection);
  // Starts at 4, not 8: the reset clears the kind word too, and stops after byte 15, so the marker
  // at 16 survives.
  for (uint32_t i = 4; i < 16; ++i) ASSERT_EQ(base()[selection + i], 0) << i;
  EXPECT_EQ(ReadBE<uint32_t>(selection + 16), 0xABABABABu);
}

TEST_F(ScreenRecords, ClearingThePlayerListKeepsTheMarkedCountAndTheVoiceAges) {
  std::memset(base() + kList, 0x11, sizeof(OnlinePlayerList));
  // The fill makes every kept word read 0x11111111, which tells a kept field from a cleared one.
  ClearOnlinePlayerList(kList);
  EXPECT_EQ(L().head.kind, 4u);
  EXPECT_EQ(ReadBE<uint32_t>(kList), 0x11111111u);
  EXPECT_EQ(uint32_t(int32_t(L().markedCount)), 0x11111111u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(L().voiceAge[i], 0x11111111u) << i;
    EXPECT_EQ(L().voiceStatus[i], 0u) << i;
    EXPECT_EQ(L().playerId[i], 0u) << i;
    EXPECT_EQ(L().playerState[i], 0u) << i;
  }
  EXPECT_EQ(L().playerCount, 0);
  EXPECT_EQ(L().settingE, 0);
}

TEST_F(ScreenRecords, ScreenCodeValuesReadTheIndexWordItsNeighboursAndTheArrayItSelects) {
  const uint32_t r = kEntry;
  // Each word holds 100 plus its own position, so an answer names the word it came from; word 3 is
  // then overwritten with the index.
  for (uint32_t i = 0; i < 8; ++i) WriteBE<int32_t>(r + 4 * i, int32_t(100 + i));
  WriteBE<int32_t>(r + 12, 2);  // the index word
  // Index 2 counts from the index word itself: word 3 + 2 = word 5, which holds 105.
  EXPECT_EQ(GetScreenCodeValue(r, 341, 4), 105);  // the second word after the index
  EXPECT_EQ(GetScreenCodeValue(r, 342, 4), 2);
  EXPECT_EQ(GetScreenCodeValue(r, 343, 4), 101);
  EXPECT_EQ(GetScreenCodeValue(r, 344, 4), 102);
  EXPECT_EQ(GetScreenCodeValue(r, 350, 4), 100);
  EXPECT_EQ(GetScreenCodeValue(r, 345, 4), -1);
  WriteBE<int32_t>(r + 12, 5);  // past the array
  EXPECT_EQ(GetScreenCodeValue(r, 341, 4), -1);
  WriteBE<int32_t>(r + 12, -1);
  // Counting back one from word 3 would land on word 2 and give 102, so -1 shows that a negative
  // index is refused before the read.
  EXPECT_EQ(GetScreenCodeValue(r, 341, 4), -1);
}

}  // namespace
