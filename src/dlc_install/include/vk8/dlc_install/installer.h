// Installing one content package: tested, unpacked into a staging folder,
// moved into the content store in place of an earlier copy, its
// description written, and the outcome reported as one result line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "rex/system/content_manager.h"
#include "vk8/dlc_install/content_package.h"

namespace vk8 {

// The steps a test can make fail (the function returns true) or throw from.
enum class InstallFault { kUnpackWrite, kMoveAside, kMoveIn, kDescription };

struct Installer {
  rex::system::xam::ContentManager* content_manager = nullptr;
  std::filesystem::path user_data_folder;  // U
  std::set<std::string> added_names;       // lower-cased file names
  uint32_t installed = 0;
  uint32_t refused = 0;
  uint32_t failed = 0;
  std::function<bool(InstallFault)> fault;  // tests only
};

struct UnpackResult {
  std::string reason;  // empty on success
  bool refused = false;  // the package's content is at fault
};

// The store's places under the user data folder.
inline constexpr uint32_t kContentDevice = 1;
std::filesystem::path StagingFolder(const std::filesystem::path& user);
std::filesystem::path ContentFolder(const std::filesystem::path& user);
std::filesystem::path DescriptionFile(const std::filesystem::path& user, const std::string& name);

// Installs the package at `path` and returns its result line (empty for a
// file found by a search that is not this game's downloadable content).
// Never lets an exception of the standard family escape.
std::string InstallOne(Installer& installer, const std::filesystem::path& path, bool found_by_search);
std::string InstallOneUnguarded(Installer& installer, const std::filesystem::path& path, bool found_by_search);

// Copies the entries' bytes out into `target`.
UnpackResult UnpackContentPackage(PackageReader& reader, const std::vector<PackageEntry>& entries,
                                  const std::filesystem::path& target,
                                  const std::function<bool(InstallFault)>& fault = {});

}  // namespace vk8
