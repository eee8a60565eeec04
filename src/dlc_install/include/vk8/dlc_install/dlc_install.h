// Downloadable content: the install mode (vk8_install_content), which
// installs the packages it names and writes a result file instead of
// starting the game, and the two steps of every normal start: the DLC
// folder scan and the installed-content list.
#pragma once

#include <filesystem>

namespace rex {
class Runtime;
}

namespace vk8 {

// Whether vk8_install_content holds anything (spaces count).
bool InstallModeRequested();
// Installs what vk8_install_content names, writes the result file
// (vk8_install_result, else dlc-install-result.txt in the user data
// folder) and rewrites the installed-content list.
void InstallRequestedContent(rex::Runtime* runtime);
// Installs the packages that are new or changed in the DLC folders
// (vk8_dlc_folder, else DLC beside the program's folder and in the game
// files folder) and records them in dlc-folder-added.txt.
void AddContentFromDlcFolder(rex::Runtime* runtime);
// Writes dlc-installed.txt: one line per installed package, its file name
// and title.
void WriteInstalledContentList(rex::Runtime* runtime);

}  // namespace vk8
