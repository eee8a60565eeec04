// A content package: the header's tests, the file table read into entries
// and their bytes unpacked into a folder of its own. Nothing is read outside
// the file, nothing is written outside the unpack folder, the bytes written
// never exceed the package's own, and every loop ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rex/filesystem/stfs_container_device.h"
#include "vk8/dlc_install/content_package.h"
#include "vk8/dlc_install/installer.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const fs::path folder = fs::temp_directory_path() / ("content_package_fuzz." + std::to_string(getpid()));
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  const fs::path package = folder / "package";
  if (std::FILE* f = std::fopen(package.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const auto header = rex::filesystem::StfsContainerDevice::ReadPackageHeader(package);
  if ((header.has_value()) != (size >= rex::filesystem::kStfsHeaderBytes)) std::abort();
  if (!vk8::HeaderAcceptance(header).empty()) {
    fs::remove_all(folder, ignored);
    return 0;
  }
  std::FILE* file = std::fopen(package.c_str(), "rb");
  vk8::PackageReader reader(file, size, *header);
  std::vector<vk8::PackageEntry> entries;
  const std::string reason = vk8::ReadContentPackage(reader, entries);
  if (reason.empty()) {
    uint64_t total = 0;
    if (entries.size() > vk8::kMaxPackageEntries) std::abort();
    for (const auto& entry : entries) {
      if (entry.path.size() > vk8::kMaxPackagePath) std::abort();
      for (const auto& extent : entry.extents) {
        if (extent.offset > size || size - extent.offset < extent.length || extent.length > vk8::kMaxExtentBytes) {
          std::abort();
        }
        total += extent.length;
      }
    }
    if (total > size) std::abort();  // a block belongs to one file
    const fs::path target = folder / "unpacked";
    const auto unpacked = vk8::UnpackContentPackage(reader, entries, target);
    // Only the package and the unpack folder's tree.
    for (const auto& item : fs::directory_iterator(folder)) {
      if (item.path() != package && item.path() != target) std::abort();
    }
    uint64_t written = 0;
    for (const auto& item : fs::recursive_directory_iterator(target)) {
      if (item.is_symlink()) std::abort();
      if (item.is_regular_file()) written += item.file_size();
    }
    if (written > size) std::abort();
    if (unpacked.reason.empty() && written != total) std::abort();
  }
  std::fclose(file);
  fs::remove_all(folder, ignored);
  return 0;
}
