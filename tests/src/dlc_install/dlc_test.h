// What the installer's suites share: a user data folder with the console's
// content store over it, and package files written by the shared writer.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "console/content.h"
#include "content_package_writer.h"
#include "guest_test.h"
#include "host_test.h"
#include "vk8/dlc_install/installer.h"

namespace vk8test {

class InstallerFolders {
 public:
  InstallerFolders() : roots_({{}, dir_.path() / "user", {}, {}}) {}

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path user() const { return dir_.path() / "user"; }
  std::filesystem::path Installed(const std::string& name) const { return vk8::ContentFolder(user()) / name; }
  std::filesystem::path Description(const std::string& name) const { return vk8::DescriptionFile(user(), name); }
  std::filesystem::path Staging() const { return vk8::StagingFolder(user()); }
  // Writes a package file (folders made on the way) and returns its path.
  std::filesystem::path Package(const std::string& relative, const PackageSpec& spec) const {
    return dir_.Write(relative, WritePackage(spec).bytes);
  }
  std::filesystem::path File(const std::string& relative, const std::string& bytes) const {
    return dir_.Write(relative, bytes);
  }

 private:
  TempDir dir_;
  ScopedDataRoots roots_;
};

// The sample package's spec with other file contents.
inline PackageSpec SpecWithReadme(const std::string& readme) {
  PackageSpec spec = SamplePackageSpec();
  spec.items[2].data = readme;
  return spec;
}

}  // namespace vk8test
