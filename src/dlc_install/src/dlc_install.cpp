#include "vk8/dlc_install/dlc_install.h"

#include <string>
#include <string_view>

#include <spdlog/logger.h>

#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/logging.h"

namespace vk8 {
namespace {

constexpr std::string_view kNoContentStore = "this build has no content store";

rex::cvar::Flag<std::string> g_install_content;
rex::cvar::FlagRegistrar g_install_content_flag = rex::RegisterHostFlag(g_install_content.Entry(
    "vk8_install_content", "VK8", "Content packages or folders to install, separated by |; the game does not start"));

spdlog::logger* Log() { return rex::GetLogger("core"); }

}  // namespace

bool InstallModeRequested() { return !g_install_content.Get().empty(); }

void InstallRequestedContent(rex::Runtime* runtime) {
  const std::string list = g_install_content.Get();
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = std::min(list.find('|', start), list.size());
    std::string_view item = std::string_view(list).substr(start, end - start);
    if (!item.empty()) Log()->error("[dlc] {} was not installed: {}", item, kNoContentStore);
    start = end + 1;
  }
}

void AddContentFromDlcFolder(rex::Runtime* runtime) {}

void WriteInstalledContentList(rex::Runtime* runtime) {
  Log()->warn("[dlc] the installed content could not be listed: {}", kNoContentStore);
}

}  // namespace vk8
