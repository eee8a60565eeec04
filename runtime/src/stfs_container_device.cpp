#include "rex/filesystem/stfs_container_device.h"

#include <cstdio>

#include "rex/filesystem.h"

namespace rex::filesystem {

std::optional<StfsHeader> StfsContainerDevice::ReadPackageHeader(const std::filesystem::path& path) {
  std::FILE* file = OpenFile(path, "rb");
  if (!file) return std::nullopt;
  StfsHeader header;
  const bool read = std::fread(header.data(), 1, header.size(), file) == header.size();
  std::fclose(file);
  if (!read) return std::nullopt;
  return header;
}

}  // namespace rex::filesystem
