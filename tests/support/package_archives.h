// Lays out the three archive files and the package directory that describes
// them, the way the image holds it: each archive's slot table, its member
// table right after it, then the names; every package on sectors of its own
// in its archive, compressed ones as token streams.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/packages/package_directory.h"

namespace vk8test {

struct ArchiveMember {
  std::string name;
  std::string data;
};

struct ArchivePackage {
  std::string name;
  std::vector<ArchiveMember> members;
  bool compressed = false;
};

using ArchiveContents = std::vector<ArchivePackage>;
using GameArchives = std::array<ArchiveContents, game::kArchiveCount>;
using ArchiveTexts = std::array<std::string, game::kArchiveCount>;

struct PackageDirectoryLayout {
  uint32_t base = 0;   // guest address of `tables`
  std::string tables;  // the slot and member tables and the names, big-endian
  game::PackageDirectoryImage record{};  // where each archive's tables and path are
  std::array<uint32_t, game::kArchiveCount> slot_tables{};
  // The archive files: a sector of filler, then every package on its own
  // sectors; members lie at offsets that are not sector multiples. A
  // compressed package's sectors end with its token stream.
  ArchiveTexts files;
};

// The layout of the archives at guest address `base`, with the archives'
// paths (an empty path: none).
PackageDirectoryLayout LayOutPackageDirectory(const GameArchives& archives, const ArchiveTexts& paths, uint32_t base);

// The unpacked data of a package as the layout places it.
std::string PackageData(const ArchivePackage& package);

}  // namespace vk8test
