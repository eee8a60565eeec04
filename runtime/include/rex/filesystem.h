// Folders the program finds for itself.
#pragma once

#include <filesystem>

namespace rex::filesystem {

// The folder that holds the running program.
std::filesystem::path GetExecutableFolder();
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. Empty when the home folder is unknown.
std::filesystem::path GetUserFolder();

}  // namespace rex::filesystem
