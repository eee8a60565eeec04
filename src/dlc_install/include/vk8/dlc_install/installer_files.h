// The installer's shared pieces: the bounded search of a folder tree for
// package files, line files written whole, whole-file reads, the text
// filters that keep line files well-formed, and its log category.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/logging.h"

namespace spdlog {
class logger;
}

namespace vk8 {

// The search's bounds: entries (files and folders, over the whole tree) and
// how many levels below the starting folder a folder may lie.
inline constexpr uint32_t kSearchEntryLimit = 50000;
inline constexpr uint32_t kSearchDepthLimit = 6;

struct FolderSearchResult {
  std::vector<std::filesystem::path> files;  // regular files, in search order
  bool stopped = false;                      // the entry limit ended the search
  bool too_deep = false;                     // a folder past the depth limit was left out
  uint32_t unopened = 0;                     // folders not opened or not listed to their end
};

// Searches `root` for regular files, last-pushed folder first; symbolic
// links to folders count as entries and are never entered. Each folder's
// files come sorted by their UTF-16 code units. `refuse_open` (tests) makes
// the opening of the folders it names fail.
FolderSearchResult SearchContentFolder(const std::filesystem::path& root,
                                       const std::function<bool(const std::filesystem::path&)>& refuse_open = {});

// Writes every line followed by a line feed to `target` + ".part" and then
// renames it over `target`; a failure is logged and leaves the old target
// as it was and no ".part" file.
void WriteLines(const std::filesystem::path& target, const std::vector<std::string>& lines);

// The whole content of an existing file that is not a folder (links
// followed); false when it cannot be read.
bool ReadFileText(const std::filesystem::path& path, std::string& out);

// Tabs, line feeds and carriage returns as spaces.
std::string FlattenText(std::string_view text);
// Every byte outside 0x20..0x7E as '?'.
std::string PrintableText(std::string_view bytes);
// The part before the first NUL, as UTF-8, flattened.
std::string DisplayNameText(std::u16string_view name);

// The "core" log category, registered on first use, and its logger (null:
// nothing is logged).
rex::LogCategoryId CoreLogCategory();
spdlog::logger* InstallerLog();

// A-Z as a-z.
std::string LowerAscii(std::string_view text);

// Whether no existing element of `path` below `base` (the last one
// included) is a symbolic link; the installer creates, removes and moves
// nothing through one.
bool NoLinkBelow(const std::filesystem::path& base, const std::filesystem::path& path);
// Removes `path` with everything in it unless an element between `base`
// and it is a symbolic link (a link at `path` itself is removed, not what it
// names); errors are ignored.
void RemoveTreeBelow(const std::filesystem::path& base, const std::filesystem::path& path);

}  // namespace vk8
