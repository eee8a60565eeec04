// The game's handles on package data: a PackageObject for a whole package,
// a MemberHandle for one member, two-ended load arenas that a group of
// packages is opened into, and the list of packages that a coming screen or
// race needs. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Members per package: the size of a PackageObject's member pointer array.
inline constexpr uint32_t kMaxPackageMembers = 410;
inline constexpr uint32_t kPackageRequestEntries = 128;
// Buffers are aligned to a sector; this much is added to every size.
inline constexpr uint32_t kBufferAlignmentSlack = 2047;

// Which mark of a load arena.
inline constexpr uint32_t kArenaBottomMark = 0;
inline constexpr uint32_t kArenaTopMark = 1;

struct ArenaMark {
  be<uint32_t> index;     // kArenaBottomMark or kArenaTopMark
  be<uint32_t> position;
};
static_assert(sizeof(ArenaMark) == 8);

struct PackageObject {
  be<int32_t> slot;                          // -1 when released
  be<uint32_t> rawAllocation;
  be<uint32_t> buffer;                       // rawAllocation rounded up to 2048
  be<uint32_t> members[kMaxPackageMembers];  // by member index - first member index; 0 until loaded
  be<uint32_t> arena;                        // 0: the heap
  ArenaMark mark;
};
static_assert(sizeof(PackageObject) == 1664);
static_assert(offsetof(PackageObject, buffer) == 8);
static_assert(offsetof(PackageObject, members) == 12);
static_assert(offsetof(PackageObject, arena) == 1652);
static_assert(offsetof(PackageObject, mark) == 1656);

struct MemberHandle {
  be<int32_t> member;  // -1 when released
  be<uint32_t> rawAllocation;
  be<uint32_t> buffer;
  be<uint32_t> data;   // 0 until loaded
  be<uint32_t> arena;
  ArenaMark mark;
};
static_assert(sizeof(MemberHandle) == 28);
static_assert(offsetof(MemberHandle, data) == 12);
static_assert(offsetof(MemberHandle, arena) == 16);
static_assert(offsetof(MemberHandle, mark) == 20);

// Space between the bottom mark and the top mark is free.
struct LoadArena {
  be<uint32_t> size;
  be<uint32_t> block;
  be<uint32_t> base;
  be<uint32_t> end;
  be<uint32_t> marks[2];  // bottom (next free byte from below), top (end of the free space)
};
static_assert(sizeof(LoadArena) == 24);

struct PackageRequestEntry {
  be<uint32_t> memberName;   // 0: the whole package
  be<uint32_t> packageName;  // 0: empty entry
};
// The one list of requested packages (at kPackageRequestList).
struct PackageRequestList {
  PackageRequestEntry entries[kPackageRequestEntries];
};

// Whole packages.
void OpenPackage(uint32_t object, uint32_t package_name, uint32_t arena, uint32_t from_top);
void ReadPackageMembers(uint32_t object, uint32_t no_wait);
uint32_t GetPackageMember(uint32_t object, uint32_t member_name);
uint32_t GetPackageMemberSize(uint32_t object, uint32_t member_name);
void ReleasePackage(uint32_t object);

// Single members.
void OpenPackageAlt(uint32_t handle, uint32_t member_name, uint32_t arena, uint32_t from_top);
void ReadPackageMembersAlt(uint32_t handle, uint32_t no_wait);
void ReleasePackageAlt(uint32_t handle);
uint32_t GetFourthWord(uint32_t record);

// Load arenas.
void InitLoadArena(uint32_t arena, uint32_t size, uint32_t memory);
void ReleaseLoadArena(uint32_t arena, uint32_t physical);
// Takes bytes from one end; 0 (logged) when they do not fit between the marks.
uint32_t TakeFromLoadArena(uint32_t arena, uint32_t size, uint32_t from_top);
uint32_t GetLoadArenaMark(uint32_t out_mark, uint32_t arena, uint32_t index);
void RestoreLoadArenaMark(uint32_t arena, uint32_t index, uint32_t position);

// Package requests.
void RequestPackage(uint32_t package_name);
void ClearPackageRequests();
void CollectRequestedPackages();
void GetPackageRequestEntry(uint32_t entry, uint32_t out_member_name, uint32_t out_package_name);
uint32_t PlanPackageLoads();

}  // namespace game
