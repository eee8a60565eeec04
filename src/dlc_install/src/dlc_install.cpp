#include "vk8/dlc_install/dlc_install.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/printf.h>
#include <spdlog/spdlog.h>

#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/host_flags.h"
#include "rex/runtime.h"
#include "rex/string_util.h"
#include "vk8/dlc_install/installer.h"
#include "vk8/dlc_install/installer_files.h"

namespace vk8 {
namespace {

namespace fs = std::filesystem;

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpochSeconds = 11644473600;

rex::cvar::Flag<std::string> g_install_content;
rex::cvar::FlagRegistrar g_install_content_flag = rex::RegisterHostFlag(g_install_content.Entry(
    "vk8_install_content", "VK8",
    "Install downloadable content and exit: one or more content package files, or folders of them, separated by |. "
    "The packages are your own files from an Xbox 360 hard drive."));
rex::cvar::Flag<std::string> g_install_result;
rex::cvar::FlagRegistrar g_install_result_flag = rex::RegisterHostFlag(g_install_result.Entry(
    "vk8_install_result", "VK8",
    "With vk8_install_content: the file to write the result to. Default: dlc-install-result.txt in the user data folder."));
rex::cvar::Flag<std::string> g_dlc_folder;
rex::cvar::FlagRegistrar g_dlc_folder_flag = rex::RegisterHostFlag(g_dlc_folder.Entry(
    "vk8_dlc_folder", "VK8",
    "A folder of content files that the game adds each time it starts (new or changed files only). Empty: the DLC "
    "folder next to the bin folder, and DLC in the game files folder. \"none\": switched off."));

rex::system::xam::ContentManager* ManagerOf(rex::Runtime* runtime) {
  if (!runtime || !runtime->kernel_state()) return nullptr;
  return runtime->kernel_state()->content_manager();
}

// The name field of a result line: the path's last element as written.
std::string NameField(const fs::path& path) { return FlattenText(rex::path_to_utf8(path.filename())); }

std::string TrimPiece(std::string_view piece) {
  const auto trimmed = [](char c) { return c == ' ' || c == '"'; };
  while (!piece.empty() && trimmed(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && trimmed(piece.back())) piece.remove_suffix(1);
  return std::string(piece);
}

void InstallFolder(Installer& installer, const fs::path& folder, std::vector<std::string>& lines) {
  const FolderSearchResult search = SearchContentFolder(folder);
  uint32_t folder_lines = 0;
  for (const fs::path& file : search.files) {
    std::string line = InstallOne(installer, file, true);
    if (line.empty()) continue;
    lines.push_back(std::move(line));
    ++folder_lines;
  }
  std::string incomplete;
  if (search.stopped) {
    incomplete = "the search stopped after 50,000 files and folders";
  } else if (search.unopened > 0) {
    incomplete = fmt::format("{} folder(s) inside it could not be opened", search.unopened);
  } else if (search.too_deep) {
    incomplete = "folders more than 6 levels down were not searched";
  }
  if (!incomplete.empty()) {
    lines.push_back("failed\tnot all of this folder was searched: " + incomplete +
                    "; choose a folder closer to the content\t" + NameField(folder));
    ++installer.failed;
  } else if (folder_lines == 0) {
    lines.push_back(
        fmt::format("refused\tno Velkaro content in this folder or the folders inside it\t{}", NameField(folder)));
    ++installer.refused;
  }
}

// The UTF-16 units of a record's display name up to its NUL.
std::u16string RecordDisplayName(const rex::system::xam::XCONTENT_AGGREGATE_DATA& record) {
  std::u16string name;
  for (uint32_t i = 0; i < rex::system::xam::kAggregateDisplayNameUnits && record.display_name[i] != 0; ++i) {
    name += char16_t(uint16_t(record.display_name[i]));
  }
  return name;
}

}  // namespace

bool InstallModeRequested() { return !g_install_content.Get().empty(); }

void InstallRequestedContent(rex::Runtime* runtime) {
  std::vector<std::string> lines{"VK8-DLC-INSTALL 1"};
  Installer installer;
  installer.content_manager = ManagerOf(runtime);
  if (runtime) installer.user_data_folder = runtime->user_data_root();
  const fs::path& user = installer.user_data_folder;

  fs::path result = rex::to_path(g_install_result.Get());
  if (result.empty() && !user.empty()) result = user / "dlc-install-result.txt";

  if (!installer.content_manager || user.empty()) {
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_ERROR(log, "[dlc] the content manager is not available; nothing installed");
    lines.push_back("failed\tthe game's content support did not start\t-");
    ++installer.failed;
  } else if (runtime->kernel_state()->title_id() != kContentTitleId) {
    lines.push_back("failed\tthe game's executable is not the expected one\t-");
    ++installer.failed;
  } else {
    const std::string list = g_install_content.Get();
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t end = std::min(list.find('|', start), list.size());
      const std::string piece = TrimPiece(std::string_view(list).substr(start, end - start));
      start = end + 1;
      if (piece.empty()) continue;
      const fs::path path = rex::to_path(piece);
      std::error_code error;
      const fs::file_status status = fs::status(path, error);
      if (!error && fs::is_directory(status)) {
        InstallFolder(installer, path, lines);
      } else if (!error && fs::is_regular_file(status)) {
        lines.push_back(InstallOne(installer, path, false));
      } else {
        lines.push_back("failed\tfile not found\t" + NameField(path));
        ++installer.failed;
      }
    }
    RemoveTreeBelow(user, StagingFolder(user));
  }
  lines.push_back(fmt::sprintf("done\t%d\t%d\t%d", installer.installed, installer.refused, installer.failed));
  if (!result.empty()) {
    // The default result file's folder may not exist yet when nothing was
    // installed (a whole-run failure); its lines are still written.
    std::error_code ignored;
    if (g_install_result.Get().empty()) fs::create_directories(user, ignored);
    WriteLines(result, lines);
  }
  if (auto* log = InstallerLog()) {
    SPDLOG_LOGGER_INFO(log, "[dlc] finished: {} installed, {} refused, {} failed", installer.installed, installer.refused,
              installer.failed);
  }
  WriteInstalledContentList(runtime);
}

void WriteInstalledContentList(rex::Runtime* runtime) {
  rex::system::xam::ContentManager* manager = ManagerOf(runtime);
  if (!manager || runtime->user_data_root().empty()) return;
  const fs::path& user = runtime->user_data_root();
  std::vector<std::string> lines;
  try {
    const auto records = manager->ListContent(kContentDevice, 0, kDownloadableContentType, kContentTitleId);
    for (const auto& record : records) {
      const std::string file(record.file_name, strnlen(record.file_name, sizeof(record.file_name)));
      const std::string name = FlattenText(file);
      const std::string title = DisplayNameText(RecordDisplayName(record));
      lines.push_back(fmt::format("{}\t{}", name, title.empty() ? name : title));
    }
  } catch (const std::exception& e) {
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_ERROR(log, "[dlc] the installed content could not be listed: {}", e.what());
    return;
  }
  std::error_code ignored;
  fs::create_directories(user, ignored);
  WriteLines(user / "dlc-installed.txt", lines);
  if (auto* log = InstallerLog()) {
    SPDLOG_LOGGER_INFO(log, "[dlc] {} content package(s) installed", lines.size());
    for (const std::string& line : lines) SPDLOG_LOGGER_INFO(log, "[dlc]   {}", line);
  }
}

void AddContentFromDlcFolder(rex::Runtime* runtime) {
  rex::system::xam::ContentManager* manager = ManagerOf(runtime);
  if (!manager || runtime->user_data_root().empty() || runtime->kernel_state()->title_id() != kContentTitleId) return;
  const fs::path& user = runtime->user_data_root();
  const std::string setting = g_dlc_folder.Get();
  if (setting == "none") return;
  std::vector<fs::path> folders;
  if (setting.empty()) {
    folders.push_back(rex::filesystem::GetExecutableFolder().parent_path() / "DLC");
    if (!runtime->game_data_root().empty()) folders.push_back(runtime->game_data_root() / "DLC");
  } else {
    folders.push_back(rex::to_path(setting));
  }

  const fs::path record_path = user / "dlc-folder-added.txt";
  std::map<std::string, std::string> added;
  if (std::string text; ReadFileText(record_path, text)) {
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string_view line = std::string_view(text).substr(start, end - start);
      start = end + 1;
      const std::size_t tab = line.find('\t');
      if (tab == std::string_view::npos) continue;
      added[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
    }
  }

  const fs::path content = ContentFolder(user);
  Installer installer;
  installer.content_manager = manager;
  installer.user_data_folder = user;
  uint32_t already_there = 0;
  bool changed = false;
  for (const fs::path& folder : folders) {
    std::error_code error;
    if (!fs::is_directory(fs::status(folder, error))) continue;
    const FolderSearchResult search = SearchContentFolder(folder);
    if (search.stopped || search.too_deep || search.unopened > 0) {
      if (auto* log = InstallerLog()) SPDLOG_LOGGER_WARN(log, "[dlc] not all of the DLC folder {} could be searched", rex::path_to_utf8(folder));
    }
    for (const fs::path& file : search.files) {
      const std::string name = rex::path_to_utf8(file.filename());
      const uint64_t size = fs::file_size(file, error);
      if (error) continue;
      struct stat info {};
      if (::stat(file.c_str(), &info) != 0) continue;
      // The platform's file time: 100-nanosecond intervals since 1601.
      const int64_t file_time =
          (int64_t(info.st_mtim.tv_sec) + kFileTimeEpochSeconds) * 10000000 + info.st_mtim.tv_nsec / 100;
      const std::string stamp = fmt::format("{}\t{}", size, file_time);
      const auto known = added.find(name);
      if (known != added.end() && known->second == stamp && fs::is_directory(fs::status(content / file.filename(), error))) {
        ++already_there;
        continue;
      }
      const std::string line = InstallOne(installer, file, true);
      if (line.starts_with("installed\t")) {
        added[name] = stamp;
        changed = true;
      } else if (!line.empty()) {
        if (auto* log = InstallerLog()) SPDLOG_LOGGER_WARN(log, "[dlc] from the DLC folder: {}", line);
      }
    }
  }
  RemoveTreeBelow(user, StagingFolder(user));
  if (installer.installed + installer.refused + installer.failed > 0) {
    if (auto* log = InstallerLog()) {
      SPDLOG_LOGGER_INFO(log, "[dlc] DLC folder: {} added, {} refused, {} failed, {} already there", installer.installed,
                installer.refused, installer.failed, already_there);
    }
  }
  if (changed) {
    std::vector<std::string> lines;
    for (const auto& [name, stamp] : added) lines.push_back(FlattenText(name) + "\t" + stamp);
    WriteLines(record_path, lines);
  }
}

}  // namespace vk8
