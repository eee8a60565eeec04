// Downloadable content: the install mode (vk8_install_content) and the
// content steps before the game starts. This build has no content store
// yet: the steps report that and install nothing.
#pragma once

namespace rex {
class Runtime;
}

namespace vk8 {

// Whether vk8_install_content names anything to install.
bool InstallModeRequested();
// Installs what vk8_install_content names. This build installs nothing: it
// logs each requested item as not installed.
void InstallRequestedContent(rex::Runtime* runtime);
// Brings new and changed packages of the DLC folder into the content store.
// This build has no store to bring them to: it does nothing.
void AddContentFromDlcFolder(rex::Runtime* runtime);
// Writes the list of installed content. This build has no store to list:
// it logs that the content could not be listed.
void WriteInstalledContentList(rex::Runtime* runtime);

}  // namespace vk8
