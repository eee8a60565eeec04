// Opening and closing the three archive files through the file layer.
#include <string>

#include "console/status.h"
#include "game/file_io/file_io.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_objects.h"
#include "package_directory_build.h"
#include "package_log.h"

namespace game {

namespace {

// The longest archive path shown, in bytes (the file layer takes paths of
// up to 258 characters).
constexpr uint32_t kArchivePathTextLimit = 260;

}  // namespace

void OpenArchiveFiles() {
  // A second build would add every package again and move the image's member
  // indices a second time; the archives would be opened twice.
  if (Directory()->archiveMode == kArchiveModeRead) {
    if (auto* log = PackageLog()) log->warn("[packages] the archive files are open already; nothing is done");
    return;
  }
  BuildPackageDirectory();
  const auto& image = *GuestRef<PackageDirectoryImage>(kPackageDirectoryImageAddress);
  for (uint32_t a = 0; a < kArchiveCount; ++a) OpenArchiveFile(a, image.archives[a].path);
  ClearPackageRequests();
}

void OpenArchiveFile(uint32_t archive, uint32_t path) {
  if (archive >= kArchiveCount) return;
  const int32_t handle = OpenFile(path, kArchiveAccess, kArchiveCreationDisposition, kArchivePriority, 0);
  Directory()->archiveHandles[archive] = handle;
  // Every read of a package in the archive fails later; this names the file.
  if (handle < 0) {
    if (auto* log = PackageLog()) {
      const std::string name = rex::ReadGuestString(path, kArchivePathTextLimit);
      if (handle == IoSystemError(console::kErrorFileNotFound) || handle == IoSystemError(console::kErrorPathNotFound)) {
        log->error("[packages] the archive file {} is missing", name);
      } else {
        log->error("[packages] the archive file {} could not be opened ({:08X})", name, uint32_t(handle));
      }
    }
  }
}

void CloseArchiveFiles() {
  const PackageDirectory& dir = *Directory();
  if (dir.archiveMode != kArchiveModeRead) return;
  for (uint32_t a = 0; a < dir.archiveCount && a < kArchiveCount; ++a) CloseFile(dir.archiveHandles[a]);
}

}  // namespace game
