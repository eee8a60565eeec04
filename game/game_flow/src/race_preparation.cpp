// Race preparation of the race flows: the set-up block completed for the
// race and the race data bound to the packages chain 1 loaded.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include <string>

#include <spdlog/spdlog.h>

#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/language.h"
#include "game/data_tables/record_block.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/game_state.h"
#include "game/game_flow/load_planners.h"
#include "game/game_flow/race_flow_a.h"
#include "game/game_flow/race_scene.h"
#include "game/hud/input_recorder.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/screen_records.h"
#include "game/packages/package_objects.h"
#include "game/particle_effects/effect_assets.h"
#include "game/race/entry_list.h"
#include "game/race/entry_record.h"
#include "game/race/race_records.h"
#include "game/race_modes/race_state.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/memory.h"

namespace game {

namespace {

// Each step is x * 1664525 + 1013904223 in unsigned 32-bit arithmetic, so overflow wraps modulo
// 2^32 by design of the types.
constexpr uint32_t kRandomMultiplier = 1664525;
constexpr uint32_t kRandomIncrement = 1013904223;
// Bounds the slot numbers to 0 to 13 for the player records, the net states and the opponent
// entries filled from them.
constexpr int32_t kLocalSlots = 14;
constexpr uint32_t kSlotWord = 88;
constexpr uint32_t kNetStateCarWord = 24;
constexpr uint32_t kNetStateValueWord = 28;
constexpr uint32_t kNoNetState = 13;
constexpr uint32_t kPlayerEntryName2 = 4;
constexpr uint32_t kPlayerEntryHudChoice = 44;

int32_t RaceKind() { return GameRaceSetup().event.raceKind; }
int32_t SelectionKind() { return GameStateRecord().courseSelection.listMode; }

// Member `member` of the loaded package named at `package`; a missing one
// reads 0, logged once by name.
uint32_t Member(uint32_t package, uint32_t member) { return LoadedRaceMember(kGameStateObjectAddress, package, member); }
// A package address of 0 has size 0 and is not searched for.
uint32_t MemberSize(uint32_t package, uint32_t member) {
  return package != 0 ? GetPackageMemberSize(FindLoadedPackage(kGameStateObjectAddress, package), member) : 0;
}

// The record tables of the asset table are read in place by the HUD's
// layout readers, so a member that CheckTableBlock refuses (with the
// member's size) is stored as 0: no rows. Attaching a reader marks a block's
// texts as addresses; a block this check passed before (the same package
// still loaded for the next race) is taken again.
std::vector<std::pair<uint32_t, uint32_t>>& CheckedTables() {
  // Static, so the list outlives a race and still knows a block when the next race binds the same
  // package. Entries are only added.
  static std::vector<std::pair<uint32_t, uint32_t>> tables;
  return tables;
}
uint32_t CheckedTable(uint32_t package, uint32_t member) {
  const uint32_t block = Member(package, member);
  if (block == 0) return 0;
  const uint32_t size = MemberSize(package, member);
  auto& checked = CheckedTables();
  // Address and size together identify a block, so a different-sized member at a reused address is
  // checked afresh.
  const std::pair<uint32_t, uint32_t> key{block, size};
  // The header must fit both the member's size and the readable guest memory before its flags are
  // read.
  const bool marked = size >= sizeof(TableBlockHeader) && rex::ContiguousGuestBytes(block) >= sizeof(TableBlockHeader) &&
                      (GuestRef<TableBlockHeader>(block)->flags & kBlockHoldsAddresses) != 0;
  // Both conditions are needed: a marked block that never passed here still goes to the check, and
  // so does a known address whose block is unmarked, as after a fresh load.
  if (marked && std::find(checked.begin(), checked.end(), key) != checked.end()) return block;
  if (const std::string fault = CheckTableBlock(block, size); !fault.empty()) {
    if (auto* log = CoreLogger()) {
      log->warn("[flow] race data table {}/{} refused: {}; it reads 0", rex::ReadGuestString(package, kLoadNameBufferSize),
                rex::ReadGuestString(member, kRaceFlowMemberNameRoom), fault);
    }
    return 0;
  }
  // A block that passes again is already listed, so the search keeps the list free of duplicates.
  if (std::find(checked.begin(), checked.end(), key) == checked.end()) checked.push_back(key);
  return block;
}

// The buffer belongs to the caller's frame, so the address may be used only while that frame
// lives.
uint32_t LocalName(GuestStackFrame& frame, const std::string& name) {
  const uint32_t buffer = frame.Allocate(kLoadNameBufferSize);
  rex::WriteGuestString(buffer, name);
  return buffer;
}

// The index is not checked here or in NetStateRecord; callers keep it within 0 to 13.
uint32_t OnlinePlayerRecord(uint32_t manager, int32_t i) {
  return OnlineManagerGet248(manager) + kPlayerRecordSize * uint32_t(i);
}
uint32_t NetStateRecord(uint32_t manager, int32_t i) {
  return OnlineManagerGet1292(manager) + kPlayerNetStateSize * uint32_t(i);
}
bool Racing(uint32_t record) {
  return PlayerRecordGet48(record) != 0 && PlayerRecordGet84(record) == 1 && PlayerRecordGet80(record) > 5;
}

// Fills `entry` from the car record of number `n` of the registry's car
// table. The number comes from a peer's net state: one the table lacks (or a
// table too short to read) leaves the entry as it is, logged, and answers
// false.
bool CopyCarEntry(uint32_t entry, int32_t n) {
  const uint32_t cars = ReadableTable(kCarTableType, kCarRecordStride, "car");
  const uint32_t record = cars != 0 ? GetRecordInChain(cars, n) : 0;
  if (record == 0) {
    if (auto* log = CoreLogger()) log->warn("[flow] the online race names car {}, which the car table lacks; no entry", n);
    return false;
  }
  CopyEntryRecord(entry, record);
  return true;
}
// Maps -1 to 13 and passes other values through: 5 stays 5.
uint32_t NetStateValue(uint32_t net_state) {
  const int32_t value = Load<int32_t>(net_state + kNetStateValueWord);
  return value == -1 ? kNoNetState : uint32_t(value);
}

// Works in two stages: it settles which slot is the local player's, then clears the set-up's
// entries and refills them from the net states. The early returns come before the first write to
// the set-up, so a refused call leaves it as it was; the local record's slot word may already have
// changed.
void PrepareOnline(uint32_t manager) {
  const uint32_t local = OnlineManagerMember152(manager);
  const bool host = PlayerRecordGet84(local) == 1;
  int32_t own = Load<int32_t>(local + kSlotWord);
  bool picked = false;
  // The range test comes before `own` is used as an index. An out-of-range slot skips the search
  // and ends at the warning below.
  if (!host && own >= 0 && own < kLocalSlots && PlayerRecordGet48(OnlinePlayerRecord(manager, own)) == 0) {
    int32_t best = 255;
    for (int32_t i = 0; i < kLocalSlots; ++i) {
      const uint32_t record = OnlinePlayerRecord(manager, i);
      if (!Racing(record)) continue;
      const int32_t value = Load<int32_t>(NetStateRecord(manager, i) + kNetStateValueWord);
      // The lowest value wins and, as the comparison is strict, a tie goes to the lower slot.
      // Values 4, 2 and 2 in slots 0, 3 and 5 choose slot 0, then slot 3, and slot 5 does not
      // replace it.
      if (value < best) {
        best = value;
        Store<int32_t>(local + kSlotWord, i);
        own = i;
      }
    }
    // Records that the search ran, not that it found a slot; with no racing record `own` keeps its
    // number.
    picked = true;
  }
  if (own < 0 || own >= kLocalSlots) {
    if (auto* log = CoreLogger()) log->warn("[flow] the online race's local slot {} is outside 0 to 13; no entries", own);
    return;
  }
  if (!picked) {
    const uint32_t record = OnlinePlayerRecord(manager, own);
    const uint32_t state = PlayerRecordGet80(record);
    // Without a search, the slot's own record must hold 1 in its word 84 and state 6 or 7.
    if (!(PlayerRecordGet84(record) == 1 && (state == 6 || state == 7))) return;
  }
  RaceSetup& setup = GameRaceSetup();
  setup.presentation = host ? 0 : 1;
  setup.menuSwitch = 0;
  setup.presetLength = -1;
  // Clearing before filling matters: CopyCarEntry can fail, and the entry then stays blank with
  // driver index -1 instead of keeping the last race's data.
  for (int32_t p = 0; p < 2; ++p) {
    ClearEntryRecord(rex::HostToGuest(&setup.players[p]));
    setup.playerDriverIndex[p] = -1;
    setup.playerListArgument[p] = -1;
    setup.playerAllStyles[p] = -1;
  }
  for (int32_t k = 0; k < kRaceEntries; ++k) {
    ClearEntryRecord(rex::HostToGuest(&setup.opponents[k]));
    setup.opponentDriverIndex[k] = -1;
    setup.opponentListWords[k] = -1;
    setup.opponentListed[k] = -1;
  }
  // The host's own state comes from a separate manager member; for others it is the net state of
  // the slot settled above.
  const uint32_t own_state = host ? OnlineManagerMember1244(manager) : NetStateRecord(manager, own);
  if (CopyCarEntry(rex::HostToGuest(&setup.players[0]), Load<int32_t>(own_state + kNetStateCarWord))) {
    setup.playerDriverIndex[0] = int32_t(NetStateValue(own_state));
  }
  setup.playerListArgument[0] = -1;
  setup.playerAllStyles[0] = -1;
  setup.viewConfiguration = 0;
  for (int32_t i = 0; i < kLocalSlots; ++i) {
    // A non-host's own slot is left out because it already fills player entry 0. Slot i fills
    // opponent i, so skipped slots stay as blank gaps and the list is not compacted.
    if (!Racing(OnlinePlayerRecord(manager, i)) || (!host && i == own)) continue;
    const uint32_t net_state = NetStateRecord(manager, i);
    if (CopyCarEntry(rex::HostToGuest(&setup.opponents[i]), Load<int32_t>(net_state + kNetStateCarWord))) {
      setup.opponentDriverIndex[i] = int32_t(NetStateValue(net_state));
    }
  }
}

// Steps 2 to 5 of the preparation: recorder bindings, store addresses, the
// course selection and a cleared entry list.
void PrepareSetupCommon() {
  BindRecorderController(GameSlotStoreAddress(kGameStateObjectAddress, 0), 0);
  // Race kind 3 is the one that binds a second recorder, from slot store 1.
  if (RaceKind() == 3) BindRecorderController(GameSlotStoreAddress(kGameStateObjectAddress, 1), 1);
  for (int32_t s = 0; s < kGameSlotStores; ++s) {
    GameRaceSetup().slotStoreBlocks[s] = GameSlotStoreAddress(kGameStateObjectAddress, s);
  }
  // The copy below crosses two types, so their sizes must stay equal.
  static_assert(sizeof(RaceEntrySettings) == sizeof(EventRecord));
  // SelectionKind reads this copy, so callers must ask for it only after this step, or they get
  // the previous race's kind.
  std::memcpy(&GameStateRecord().courseSelection, &GameRaceSetup().event, sizeof(EventRecord));
  ClearRaceEntryList(kRaceEntryList);
}

}  // namespace

void PrepareRaceA(uint32_t) {
  FlowManager& manager = *GuestRef<FlowManager>(FlowManagerObject());
  // Draws three values in a row. From a stored seed of 0 they are 0x3C6EF35F, 0x47502932 and
  // 0xD1CCF6E9. The first becomes the race seed and the last is kept for the next race.
  const uint32_t a = manager.randomSeed * kRandomMultiplier + kRandomIncrement;
  const uint32_t b = a * kRandomMultiplier + kRandomIncrement;
  const uint32_t c = b * kRandomMultiplier + kRandomIncrement;
  manager.randomSeed = c;
  GameRaceSetup().seed = a;
  // The sum wraps to 32 bits before it is halved: the values above give 0x191D201B, then
  // 0x0C8E900D.
  GameRaceSetup().entrySeed = (b + c) >> 1;
  PrepareSetupCommon();
  // The common steps have already run, so leaving here still gives a bound recorder and an empty
  // entry list.
  if (GameRaceSetup().event.gridSelector <= 0) return;
  // Kind 4 takes its entries from the online manager. It returns even when there is no manager, so
  // the entry builder never runs for it.
  if (SelectionKind() == 4) {
    if (const uint32_t online = GameStateRecord().onlineManager; online != 0) PrepareOnline(online);
    return;
  }
  // Passes the address of the set-up's own seed word, where PrepareRaceEntries hands over a copy.
  BuildRaceEntries(kRaceEntryList, rex::HostToGuest(&GameRaceSetup().entrySeed), kGameStateCourseSelectionAddress,
                   GameRaceSetup().playerStyles[0][0], 0, 20, 20);
}

// Draws no random numbers: it builds from the entry seed already in the set-up block, so that word
// must be filled beforehand.
void PrepareRaceEntries(uint32_t) {
  PrepareSetupCommon();
  if (GameRaceSetup().event.gridSelector <= 0) return;
  const int32_t kind = SelectionKind();
  if (kind != 0 && kind != 10 && kind != 1) return;
  GuestStackFrame frame;
  const uint32_t seed = frame.Allocate(4);
  // The builder gets a copy in this frame, so nothing written through that address reaches the
  // set-up's seed.
  Store<uint32_t>(seed, GameRaceSetup().entrySeed);
  BuildRaceEntries(kRaceEntryList, seed, kGameStateCourseSelectionAddress,
                   uint32_t(GameRaceSetup().playerListArgument[0]), GameRaceSetup().playerAllStyles[0], 20, 20);
}

void InitRaceStateA() {
  // Race kind 2 keeps its three result words from before; other kinds start from -1, -1 and 0.
  // This is done ahead of CreateRaceState.
  if (RaceKind() != 2) {
    GameRaceSetup().resultWords[0] = -1;
    GameRaceSetup().resultWords[1] = -1;
    GameRaceSetup().resultWords[2] = 0;
  }
  CreateRaceState();
}

void BindRaceEffectAssets() { BindEffectAssets(); }

// Fills the table group by group, each from its own loaded package. Which groups are filled
// depends on the race kind, the chain selector and player 1's HUD choice. Groups that do not apply
// stay at the 0 written by the first step, so the clearing must come before any store.
void FillRaceAssetTable() {
  constexpr uint32_t table = kHudLayoutSource;
  std::memset(GuestToHost(table), 0, sizeof(HudLayoutSource));
  const int32_t kind = RaceKind();
  const int32_t selector = GuestRef<GameStateObject>(kGameStateObjectAddress)->chainSelector;
  auto put = [](uint32_t offset, uint32_t package, uint32_t name) {
    Store<uint32_t>(table + offset, Member(package, name));
  };
  // Stores an address and then its size in the next word: offset 24 fills +24 and +28. `put`
  // writes the address alone.
  auto pair = [](uint32_t offset, uint32_t package, uint32_t name) {
    Store<uint32_t>(table + offset, Member(package, name));
    Store<uint32_t>(table + offset + 4, MemberSize(package, name));
  };
  // Names are indexed by table word, so offset 24 takes name 6. A member moved in the table needs
  // its name moved too.
  auto named = [](uint32_t offset) { return AssetMemberName(offset / 4); };
  const uint32_t first = LoadNameAddress(kLoadN19);
  // Race kind 2 takes two other members for +0 and +8.
  pair(0, first, kind == 2 ? AssetMemberName(kLapAssetName0) : named(0));
  pair(8, first, kind == 2 ? AssetMemberName(kLapAssetName8) : named(8));
  if (kind == 3) {
    const uint32_t second = LoadNameAddress(kLoadN18);
    pair(80, second, named(80));
    pair(88, second, named(88));
  }
  for (uint32_t offset : {24u, 32u, 44u, 52u, 64u, 72u}) pair(offset, first, named(offset));
  put(16, first, named(16));
  // Kind 3 and selector 3 share this package, but the fifth one is used for selector 3 alone.
  if (kind == 3 || selector == 3) {
    const uint32_t fourth = LoadNameAddress(kLoadN17);
    pair(172, fourth, named(172));
    pair(180, fourth, named(180));
    if (selector == 3) {
      const uint32_t fifth = LoadNameAddress(kLoadN16);
      pair(96, fifth, named(96));
      pair(104, fifth, named(104));
      put(112, fifth, named(112));
    }
    put(188, fourth, named(188));
  }
  {
    GuestStackFrame frame;
    const uint32_t language = FormatLanguagePath(LoadNameAddress(kLoadN20));
    // The path is copied into this block's frame, so the lookup must happen before the block
    // closes.
    const uint32_t path = language != 0 ? LocalName(frame, rex::ReadGuestString(language, kLoadNameBufferSize)) : 0;
    put(20, path, named(20));
  }
  const uint32_t third = LoadNameAddress(kLoadN15);
  // These offsets are 4 apart with no size word between them. Each goes through CheckedTable, so a
  // refused table reads 0 here.
  for (uint32_t offset : {116u, 120u, 124u, 128u, 132u, 136u, 140u}) {
    Store<uint32_t>(table + offset, CheckedTable(third, named(offset)));
  }
  const uint32_t hud = GameRaceSetup().players[0].words[kPlayerEntryName2 / 4];
  pair(144, hud, named(144));
  pair(152, hud, named(152));
  put(160, hud, named(160));
  // At most one of +164 and +168 is filled; for a choice other than 0 or 1 both stay 0.
  const uint32_t choice = GameRaceSetup().players[0].words[kPlayerEntryHudChoice / 4];
  if (choice == 0) put(164, hud, named(164));
  if (choice == 1) put(168, hud, named(168));
  {
    GuestStackFrame frame;
    const uint32_t course = GameRaceSetup().event.courseName;
    // Only the first two characters of the course name select the package: a course "ab12" would
    // look in "ab".
    const std::string code = course != 0 ? rex::ReadGuestString(course, 2) : std::string();
    put(192, LocalName(frame, code), named(192));
  }
}

// Builds the screen's descriptor in a stack frame, cleared first and complete before the screen is
// initialised from it. The frame ends with this routine.
void SetUpResultScreen() {
  GuestStackFrame frame;
  const uint32_t descriptor = frame.Allocate(kOnlineScreenRecordBytes);
  ClearOnlineScreenState(descriptor);
  const uint32_t texts = LoadNameAddress(kLoadN11);
  const RaceFlowName members[] = {kResultMember1, kResultMember2, kResultMember3, kResultMember4,
                                  kResultMember5, kResultMember6, kResultMember7};
  // Runs parallel to `members`: index 5 puts the sixth member at +32. Offset 28 is left out
  // because it comes from another package below. The loop's 7 must match both lists.
  const uint32_t slots[] = {8, 12, 16, 20, 24, 32, 36};
  for (uint32_t i = 0; i < 7; ++i) Store<uint32_t>(descriptor + slots[i], Member(texts, RaceFlowMemberName(members[i])));
  Store<uint32_t>(descriptor + 28, Member(LoadNameAddress(kLoadN3), RaceFlowMemberName(kResultButtonsMember)));
  InitOnlineResultScreen(ScreenSetObject() + kScreenSetResultScreen, descriptor, 0);
}

}  // namespace game
