/*
 * Helpers for the installer: a bounded search of a folder tree, reading and writing small files
 * whole, cleaning text for result lines and logs, and removing trees without following links.
 * RemoveTreeBelow rests on NoLinkBelow, which checks a path element by element from a base folder
 * down.
 */
#include "vk8/dlc_install/installer_files.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <spdlog/spdlog.h>

#include "rex/filesystem.h"
#include "rex/string_util.h"

namespace vk8 {

namespace fs = std::filesystem;

namespace {

}  // namespace

// Walks the tree with its own stack instead of recursion. Files are sorted within their folder
// only; the folders come in the order the stack yields them. A folder that cannot be opened is
// counted and the search goes on.
FolderSearchResult SearchContentFolder(const fs::path& root,
                                       const std::function<bool(const fs::path&)>& refuse_open) {
  FolderSearchResult result;
  std::vector<std::pair<fs::path, uint32_t>> stack{{root, 0}};
  uint32_t entries = 0;
  while (!stack.empty() && !result.stopped) {
    const auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    DIR* listing = refuse_open && refuse_open(folder) ? nullptr : ::opendir(folder.c_str());
    if (!listing) {
      ++result.unopened;
      continue;
    }
    // One folder's files share every element but the last: they sort by
    // their names' UTF-16 code units.
    std::vector<std::pair<std::u16string, fs::path>> found;
    for (;;) {
      // readdir returns null both at the end and on an error, and only errno tells them apart.
      errno = 0;
      const dirent* entry = ::readdir(listing);
      if (!entry) {
        if (errno != 0) ++result.unopened;  // the listing broke off
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Counts entries of every kind across all folders. Files found before the stop are still
      // returned.
      if (++entries > kSearchEntryLimit) {
        result.stopped = true;
        break;
      }
      const fs::path path = folder / name;
      std::error_code error;
      const fs::file_status status = fs::status(path, error);
      if (!error && fs::is_directory(status)) {
        // A link to a folder is not entered, as it could lead back up and loop; a link to a
        // regular file is accepted.
        if (!fs::is_symlink(fs::symlink_status(path, error)) && !error) {
          // The root has depth 0, and folders exactly at the limit are still searched.
          if (depth + 1 <= kSearchDepthLimit) {
            stack.emplace_back(path, depth + 1);
          } else {
            result.too_deep = true;
          }
        }
      } else if (!error && fs::is_regular_file(status)) {
        // Only regular files: a pipe or a device would block or never end
        // the header read.
        found.emplace_back(rex::string::to_utf16(name), path);
      }
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& file : found) result.files.push_back(std::move(file.second));
  }
  return result;
}

// Writes a ".part" file beside the target and renames it, so a failed write leaves the old target
// as it was.
void WriteLines(const fs::path& target, const std::vector<std::string>& lines) {
  fs::path part = target;
  part += ".part";
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content += '\n';
  }
  std::error_code ignored;
  std::FILE* file = rex::filesystem::OpenFile(part, "wb");
  bool written = file != nullptr;
  if (file) {
    written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // The call stands left of `&&` so that it runs even after a failed write; the same holds for
    // the close below.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
  }
  if (!written) {
    if (file) fs::remove(part, ignored);
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_ERROR(log, "[dlc] could not write {}", rex::path_to_utf8(target));
    return;
  }
  std::error_code error;
  fs::rename(part, target, error);
  if (error) {
    fs::remove(part, ignored);
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_ERROR(log, "[dlc] could not replace {}", rex::path_to_utf8(target));
  }
}

// `out` is left alone if the file cannot be opened, but may hold a part of it after a read error.
bool ReadFileText(const fs::path& path, std::string& out) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status) || fs::is_directory(status) || fs::is_symlink(status)) return false;
  std::FILE* file = rex::filesystem::OpenFile(path, "rb");
  if (!file) return false;
  out.clear();
  char piece[4096];
  for (;;) {
    const std::size_t n = std::fread(piece, 1, sizeof(piece), file);
    if (n == 0) break;
    out.append(piece, n);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

std::string FlattenText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

std::string PrintableText(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) {
    if (uint8_t(c) < 0x20 || uint8_t(c) > 0x7E) c = '?';
  }
  return out;
}

// Cuts at the first zero unit; without one the whole name is used.
std::string DisplayNameText(std::u16string_view name) {
  return FlattenText(rex::string::to_utf8(name.substr(0, name.find(u'\0'))));
}

rex::LogCategoryId CoreLogCategory() {
  static const rex::LogCategoryId id = rex::RegisterLogCategory("core");  // guarded once-only
  return id;
}

spdlog::logger* InstallerLog() { return rex::GetLoggerRaw(CoreLogCategory()); }

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

// Compares paths as text first: a path outside `base` gives false, `base` itself gives true.
// Whether `base` is a link is not checked.
bool NoLinkBelow(const fs::path& base, const fs::path& path) {
  const fs::path relative = path.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "..") return false;
  fs::path at = base;
  for (const fs::path& element : relative) {
    if (element == ".") continue;
    at /= element;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(at, error);
    if (fs::is_symlink(status)) return false;
    if (!fs::exists(status)) return true;  // nothing further down exists
  }
  return true;
}

void RemoveTreeBelow(const fs::path& base, const fs::path& path) {
  // Only the parent is checked, because remove_all deletes a link itself and leaves its target
  // alone.
  if (!NoLinkBelow(base, path.parent_path())) return;
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace vk8
