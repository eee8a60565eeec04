/*
 * Takes a numbered load set through begin, load and release, and looks up what the loaded packages
 * hold. BeginLoadSet must run before LoadRequestedPackages, which reads the arena number and
 * allocation end it stores. The load starts at the set's first indices and writes its end indices,
 * and ReleaseLoadSet walks back between the two. The lookups ignore sets: they scan the whole
 * object tables of the game state, and objects that hold nothing carry -1.
 */
#include <algorithm>
#include <cstddef>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/game_flow/game_state.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_objects.h"
#include "game/support/log.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// XPhysicalAlloc arguments of the physical sets: no upper address limit, no
// alignment, read and write.
constexpr uint32_t kNoAddressLimit = 0xFFFFFFFF;
constexpr uint32_t kPageReadWrite = 4;
// Texts longer than this are not names.
constexpr uint32_t kLongestName = 0x10000;

GameStateObject& LoadSetStateAt(uint32_t object) { return *GuestRef<GameStateObject>(object); }

// Two guest words that a request entry is read into.
uint32_t RequestEntryWords() {
  // Allocated at the first call and reused, so each request entry overwrites the one before; both
  // words must be loaded before the next entry is fetched.
  static const uint32_t words = rex::memory::AllocateGuestData(8);
  return words;
}

// The other sets hand InitLoadArena a memory address of 0.
bool UsesPhysicalMemory(int32_t set) { return set == 0 || set == 6; }

// Two zero-terminated guest texts, compared byte by byte up to and
// including the terminating zero.
bool SameText(uint32_t a, uint32_t b) {
  for (uint32_t i = 0; i < kLongestName; ++i) {
    const uint8_t x = Load<uint8_t>(a + i);
    // Tested before the zero check, so a prefix is no match: "AB" against "ABC" differs at index
    // 2, 0 against 'C'.
    if (x != Load<uint8_t>(b + i)) return false;
    if (x == 0) return true;
  }
  // No terminator within 65536 bytes counts as different, even when all those bytes agree.
  return false;
}

template <typename... Args> void ReportLoadSet(fmt::format_string<Args...> what, Args&&... args) {
  if (auto* log = CoreLogger()) log->warn("[flow] {}", fmt::format(what, std::forward<Args>(args)...));
}

// Guards the indexing of loadSets and loadSetSizes; `what` names the refused step in the log.
bool ValidSet(int32_t set, const char* what) {
  if (set >= 0 && set < kGameLoadSets) return true;
  ReportLoadSet("{} of load set {} is refused: there are {} sets", what, set, kGameLoadSets);
  return false;
}

}  // namespace

void BeginLoadSet(uint32_t object, int32_t set, int32_t arena) {
  if (!ValidSet(set, "the start")) return;
  if (arena < 0 || arena >= kGameLoadArenas) {
    ReportLoadSet("load set {} is not begun: there is no arena {}", set, arena);
    return;
  }
  GameStateObject& s = LoadSetStateAt(object);
  LoadSet& k = s.loadSets[set];
  // Stored ahead of the early returns below, so a later load finds its arena number even when the
  // arena was not set up again.
  k.arena = arena;
  k.allocationEnd = 0;
  // Arena 0 is passed whatever `arena` is: a set begun on another arena still gets its mark from
  // arena 0.
  GetLoadArenaMark(GameLoadSetAddress(object, set) + uint32_t(offsetof(LoadSet, markCopy)),
                   GameLoadArenaAddress(object, 0), kArenaBottomMark);
  const uint32_t arena_address = GameLoadArenaAddress(object, arena);
  // Setting the arena up again would lose the memory it holds.
  if (s.loadArenas[arena].block != 0) {
    ReportLoadSet("load set {}: arena {} still holds memory; it is kept and not set up again", set, arena);
    return;
  }
  const uint32_t size = s.loadSetSizes[set];
  uint32_t memory = 0;
  if (UsesPhysicalMemory(set)) {
    // An empty set needs no memory (physical memory is not handed out for
    // 0 bytes): its arena stays without a block, and its release frees
    // nothing.
    if (size == 0) return;
    memory = console::XPhysicalAlloc(size, kNoAddressLimit, 0, kPageReadWrite);
    if (memory == 0) {
      ReportLoadSet("load set {}: no physical memory for its {} bytes", set, size);
      return;
    }
  }
  InitLoadArena(arena_address, size, memory);
}

// Each entry with a member name takes the next single-member object, each other entry the next
// package object. An invalid set returns before requests are collected or cleared.
void LoadRequestedPackages(uint32_t object, int32_t set) {
  if (!ValidSet(set, "the load")) return;
  GameStateObject& s = LoadSetStateAt(object);
  CollectRequestedPackages();
  LoadSet& k = s.loadSets[set];
  int32_t p = k.firstPackage;
  int32_t m = k.firstSingleMember;
  const int32_t a = k.arena;
  const uint32_t end = k.allocationEnd;
  if (a < 0 || a >= kGameLoadArenas) {
    ReportLoadSet("load set {} is not loaded: there is no arena {}", set, a);
    ClearPackageRequests();
    return;
  }
  const uint32_t arena = GameLoadArenaAddress(object, a);
  const uint32_t wait = s.waitMode;
  const uint32_t names = RequestEntryWords();
  for (uint32_t d = 0; d < kPackageRequestEntries; ++d) {
    GetPackageRequestEntry(d, names, names + 4);
    const uint32_t member_name = Load<uint32_t>(names);
    const uint32_t package_name = Load<uint32_t>(names + 4);
    // The first entry without a package name ends the list, even if it has a member name.
    if (package_name == 0) break;
    if (member_name != 0) {
      // A full table ends the whole load, so later entries are dropped even if the other table has
      // room.
      if (m < 0 || m >= kGameSingleMemberObjects) {
        ReportLoadSet("load set {}: no single-member object is left for request {}; the load stops", set, d);
        break;
      }
      const uint32_t handle = GameSingleMemberAddress(object, m);
      OpenPackageAlt(handle, member_name, arena, end);
      ReadPackageMembersAlt(handle, wait);
      ++m;
    } else {
      if (p < 0 || p >= kGamePackageObjects) {
        ReportLoadSet("load set {}: no package object is left for request {}; the load stops", set, d);
        break;
      }
      const uint32_t package = GamePackageObjectAddress(object, p);
      OpenPackage(package, package_name, arena, end);
      ReadPackageMembers(package, wait);
      ++p;
    }
  }
  // Ends are exclusive: from firstPackage 3, two packages give packageEnd 5, and the release
  // visits 4, then 3. They are written after an early stop too, so objects already opened are
  // still released.
  k.packageEnd = p;
  k.singleMemberEnd = m;
  ClearPackageRequests();
}

void ReleaseLoadSet(uint32_t object, int32_t set) {
  if (!ValidSet(set, "the release")) return;
  LoadSet& k = LoadSetStateAt(object).loadSets[set];
  // The clamps keep both walks inside the object tables; an end at or below its first index
  // releases nothing.
  const int32_t first_member = std::max<int32_t>(k.firstSingleMember, 0);
  const int32_t member_end = std::min<int32_t>(k.singleMemberEnd, kGameSingleMemberObjects);
  for (int32_t i = member_end - 1; i >= first_member; --i) ReleasePackageAlt(GameSingleMemberAddress(object, i));
  const int32_t first_package = std::max<int32_t>(k.firstPackage, 0);
  const int32_t package_end = std::min<int32_t>(k.packageEnd, kGamePackageObjects);
  for (int32_t i = package_end - 1; i >= first_package; --i) ReleasePackage(GamePackageObjectAddress(object, i));
  // Zeroed ranges are empty, so a second release finds nothing to do.
  k.firstPackage = 0;
  k.firstSingleMember = 0;
  k.packageEnd = 0;
  k.singleMemberEnd = 0;
}

// Returns the package object's guest address, or 0; with duplicate names the lowest index wins.
uint32_t FindLoadedPackage(uint32_t object, uint32_t name) {
  const GameStateObject& s = LoadSetStateAt(object);
  for (int32_t i = 0; i < kGamePackageObjects; ++i) {
    const int32_t slot = s.packageObjects[i].slot;
    if (slot == -1) continue;
    const auto record = PackageSlotAt(slot);
    if (record && SameText(record->name, name)) return GamePackageObjectAddress(object, i);
  }
  return 0;
}

// Packages are searched before single-member objects, so a package's member hides a single one of
// the same name.
uint32_t FindNamedMemberData(uint32_t object, uint32_t name) {
  const GameStateObject& s = LoadSetStateAt(object);
  for (int32_t i = 0; i < kGamePackageObjects; ++i) {
    const int32_t slot = s.packageObjects[i].slot;
    if (slot == -1) continue;
    if (FindPackageMember(name, slot) != -1) return GetPackageMember(GamePackageObjectAddress(object, i), name);
  }
  for (int32_t i = 0; i < kGameSingleMemberObjects; ++i) {
    const MemberHandle& h = s.singleMemberObjects[i];
    const int32_t member = h.member;
    if (member == -1) continue;
    const auto record = MemberRecordAt(member);
    if (record && SameText(record->name, name)) return h.data;
  }
  return 0;
}

// `extent` is written only when the result is true.
bool FindMemberHolding(uint32_t object, uint32_t address, MemberExtent& extent) {
  const GameStateObject& s = LoadSetStateAt(object);
  const auto holds = [&](uint32_t data, int32_t member) {
    if (data == 0 || address < data) return false;
    const uint32_t size = GetMemberSize(member);
    // The sum is 64-bit because 32 bits could wrap: data 0xFFFFF000 with size 0x2000 would end at
    // 0x1000 and refuse 0xFFFFF800. The end itself is outside, so a size of 0 holds nothing.
    if (uint64_t(address) >= uint64_t(data) + size) return false;
    extent = {data, size};
    return true;
  };
  for (int32_t i = 0; i < kGamePackageObjects; ++i) {
    const PackageObject& o = s.packageObjects[i];
    if (o.slot == -1) continue;
    const auto slot = PackageSlotAt(o.slot);
    if (!slot) continue;
    const int32_t first = slot->firstMember;
    // Member numbers are global but o.members counts from the slot's first: 40 to 42 sit at
    // indices 0 to 2. The cap keeps that index below kMaxPackageMembers.
    const int32_t end = std::min<int32_t>(slot->memberEnd, first + int32_t(kMaxPackageMembers));
    for (int32_t member = first; member < end; ++member) {
      if (holds(o.members[member - first], member)) return true;
    }
  }
  for (int32_t i = 0; i < kGameSingleMemberObjects; ++i) {
    const MemberHandle& h = s.singleMemberObjects[i];
    if (h.member != -1 && holds(h.data, h.member)) return true;
  }
  return false;
}

void RequestNamedPackage(uint32_t, uint32_t name) {
  if (name != 0) RequestPackage(name);
}

}  // namespace game
