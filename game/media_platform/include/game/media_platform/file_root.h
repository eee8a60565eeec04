// The sector file device's root directory and the rules that turn a file
// name into a full platform path. Names reach here from movie data, so a
// root or a full path that does not fit 259 characters is refused, never
// cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/media_platform/media_globals.h"
#include "game/media_platform/sector_files.h"
#include "game/support/guest.h"

namespace game {

struct FileRootPath {
  char root[kMediaPathLength];  // 0: ends with a backslash; empty when none
  be<int32_t> devicePartLength; // 260: root characters up to and including its colon
  be<int32_t> userCount;        // 264: atomic
};
static_assert(sizeof(FileRootPath) == 268);

inline GuestRef<FileRootPath> FileRoot() { return GuestRef<FileRootPath>(kFileRootPathAddress); }

void AcquireFileRoot();
void ReleaseFileRoot();
// path: a guest text or 0. Under the FileServiceLock.
void SetFileRoot(uint32_t path);
// destination (room for 260 characters) receives the full path of name (a
// guest text or 0). 1, or 0 with a report and an empty destination when the
// path would not fit.
int32_t BuildFilePath(uint32_t destination, uint32_t name);
bool StartsWithDevicePrefix(uint32_t path);
int32_t SectorDeviceFileExists(uint32_t name);
int32_t SectorDeviceGetFileSize(uint32_t name);

}  // namespace game
