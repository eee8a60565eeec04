// Packages loaded into a load set of the game-state object without reading
// the archives: each member of archive 0's packages gets a heap copy of its
// bytes in its package object's member word.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../packages/package_test.h"
#include "console/heap.h"
#include "game/game_flow/game_state.h"
#include "game/packages/package_objects.h"

namespace loadtest {

struct LoadedMember {
  std::string package, member;
  uint32_t data;  // the copy's address
  uint32_t size;
  uint32_t word;  // the address of the package object's member word
};

// Requests, plans and loads archive 0's packages into set `set` of the
// game-state object at `object`; `text` makes a name text.
template <typename TextFn>
std::vector<LoadedMember> LoadMemberCopies(uint32_t object, int32_t set, const pkgtest::TestArchives& archives, TextFn&& text) {
  game::GameStateObject& s = *rex::GuestRef<game::GameStateObject>(object);
  for (const auto& package : archives[0]) game::RequestNamedPackage(0, text(package.name));
  game::CollectRequestedPackages();
  s.loadSetSizes[set] = game::PlanPackageLoads() + 0x1000;
  game::BeginLoadSet(object, set, 1);
  s.loadSets[set].firstPackage = 0;
  game::LoadRequestedPackages(object, set);
  std::vector<LoadedMember> loaded;
  for (const auto& package : archives[0]) {
    const uint32_t found = game::FindLoadedPackage(object, text(package.name));
    EXPECT_NE(found, 0u) << package.name;
    if (found == 0) continue;
    auto p = rex::GuestRef<game::PackageObject>(found);
    for (const auto& member : package.members) {
      const int32_t index = game::FindPackageMember(text(member.name), p->slot);
      EXPECT_GE(index, 0) << member.name;
      if (index < 0) continue;
      const uint32_t data = console::malloc(uint32_t(member.data.size()));
      std::memcpy(rex::GuestToHost(data), member.data.data(), member.data.size());
      const uint32_t slot = uint32_t(index - game::PackageSlotAt(p->slot)->firstMember);
      p->members[slot] = data;
      loaded.push_back({package.name, member.name, data, uint32_t(member.data.size()),
                        found + uint32_t(offsetof(game::PackageObject, members)) + 4 * slot});
    }
  }
  return loaded;
}

}  // namespace loadtest
