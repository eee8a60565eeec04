// Folders the program finds for itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace rex::filesystem {

// The host folders behind the console's storage devices and content store,
// as the application worked them out at start-up (its defaults applied).
// Empty: the program has no such folder.
struct DataRoots {
  std::filesystem::path game;
  std::filesystem::path user;
  std::filesystem::path update;
  std::filesystem::path cache;

  bool operator==(const DataRoots&) const = default;
};

// Published by the runtime when it is made and withdrawn when it goes; read
// on any thread by the console's file devices and content store. Before
// anything is published every root is empty.
void SetDataRoots(DataRoots roots);
DataRoots CurrentDataRoots();

// The folder that holds the running program.
std::filesystem::path GetExecutableFolder();
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. Empty when the home folder is unknown.
std::filesystem::path GetUserFolder();

// Opens a file as a binary stdio stream: "rb" to read, "wb" to write (made
// or emptied). Writing never goes through a symbolic link: a link at the
// path refuses the open. Null when the file cannot be opened or the mode is
// neither.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);
// Moves a stream opened by OpenFile to `offset` bytes from the start.
bool Seek(std::FILE* stream, uint64_t offset);

}  // namespace rex::filesystem
