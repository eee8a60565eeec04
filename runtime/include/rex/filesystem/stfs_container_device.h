// The header of a console content package file, as stored.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace rex::filesystem {

inline constexpr std::size_t kStfsHeaderBytes = 0x971A;

// The package's first kStfsHeaderBytes bytes, untranslated.
using StfsHeader = std::array<uint8_t, kStfsHeaderBytes>;

class StfsContainerDevice {
 public:
  // The first kStfsHeaderBytes bytes of the file at `path` (links
  // followed); nothing when the file is shorter or cannot be read. What the
  // bytes say is for the caller to test.
  static std::optional<StfsHeader> ReadPackageHeader(const std::filesystem::path& path);
};

}  // namespace rex::filesystem
