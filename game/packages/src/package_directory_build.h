// Start-up step of OpenArchiveFiles: the global directory from the image's
// tables (archive mode set, member indices made global).
#pragma once

namespace game {

void BuildPackageDirectory();

}  // namespace game
