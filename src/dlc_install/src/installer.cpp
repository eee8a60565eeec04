/*
 * Installs one content package below the user data folder and reports the outcome as one
 * tab-separated line. InstallOneUnguarded checks the header and the name, reads the list of
 * entries, unpacks them into a staging folder, moves an earlier copy aside, moves the new one in
 * and has the description file written. The earlier copy stays untouched until the unpacking has
 * succeeded; from then on Replacement holds what a rollback needs. InstallOne wraps all this and
 * turns exceptions into a result line. The counters and the set of added names live in the
 * Installer and carry over between packages.
 */
#include "vk8/dlc_install/installer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "rex/filesystem.h"
#include "rex/string_util.h"
#include "vk8/dlc_install/installer_files.h"

namespace vk8 {

namespace fs = std::filesystem;

namespace {

// Counted in bytes of the UTF-8 name: 42 bytes pass, 43 are refused.
constexpr std::size_t kMaxPackageFileName = 42;
// Each extent is read in one piece into a buffer of this size (4 MiB), so no extent handed to the
// unpacking may be longer.
constexpr std::size_t kCopyBufferBytes = 0x400000;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An empty function means no simulated fault. Callers put this left of a `||` with a move, so a
// simulated fault skips the real move.
bool Faulty(const std::function<bool(InstallFault)>& fault, InstallFault step) { return fault && fault(step); }

// One package's run: its names and what the later steps must undo.
struct Run {
  Installer& installer;
  const fs::path& path;
  bool found_by_search;
  std::string name;     // N
  // The name with tabs and line breaks made spaces, so that it cannot split the result line.
  std::string display;  // D

  // A file that only turned up in a search gives an empty string and is neither counted nor
  // logged.
  std::string ReportQuietRefusal(const std::string& reason) {
    return found_by_search ? std::string() : ReportRefusal(reason);
  }
  std::string ReportRefusal(const std::string& reason) {
    ++installer.refused;
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_INFO(log, "[dlc] refused {}: {}", display, reason);
    return fmt::format("refused\t{}\t{}", FlattenText(reason), display);
  }
  std::string ReportFailure(const std::string& reason) {
    ++installer.failed;
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_ERROR(log, "[dlc] {}: {}", display, reason);
    return fmt::format("failed\t{}\t{}", FlattenText(reason), display);
  }
};

// The places of one package and the earlier state a failed replacement
// puts back.
struct Replacement {
  fs::path user, staging, previous, installed, description;
  bool existed = false;
  bool had_description = false;
  std::string description_bytes;

  // Takes the new copy away first, because a folder cannot be renamed onto one that is not empty.
  // Errors are ignored, as the callers already report a failure or pass an exception on.
  void RestorePreviousCopy() const {
    RemoveTreeBelow(user, installed);
    std::error_code ignored;
    if (existed && NoLinkBelow(user, previous) && NoLinkBelow(user, installed.parent_path())) {
      fs::rename(previous, installed, ignored);
    }
    if (!NoLinkBelow(user, description.parent_path())) return;
    if (had_description) {
      if (std::FILE* file = rex::filesystem::OpenFile(description, "wb")) {
        std::fwrite(description_bytes.data(), 1, description_bytes.size(), file);
        std::fclose(file);
      }
    } else {
      // There was no earlier description, so one left by the failed install goes.
      fs::remove(description, ignored);
    }
  }
};

// Moves `from` to `to` unless either lies under a link below `user`.
bool MoveBelow(const fs::path& user, const fs::path& from, const fs::path& to) {
  // Only the parents are checked: a rename acts on a link itself, not on what it points to.
  if (!NoLinkBelow(user, from.parent_path()) || !NoLinkBelow(user, to.parent_path())) return false;
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

std::string FolderFailure(const std::error_code& error) {
  return fmt::format("could not be unpacked: a folder could not be created ({})", error.message());
}

}  // namespace

fs::path StagingFolder(const fs::path& user) { return user / "dlc-staging"; }
fs::path ContentFolder(const fs::path& user) {
  return user / "content" / fmt::format("{:08X}", kContentDevice) / fmt::format("{:08X}", kDownloadableContentType) /
         "packages";
}
// For a package ABC this is info/ABC.title, beside the packages folder. It must be the place
// WriteContentHeaderFile writes to, since the install checks the size of this file afterwards.
fs::path DescriptionFile(const fs::path& user, const std::string& name) {
  return ContentFolder(user).parent_path() / "info" / rex::to_path(name + ".title");
}

// An empty reason means success; the flag beside a reason is true when the package is to blame and
// false when the disk or a folder is. Files already written stay after an error, so the caller
// clears the target.
UnpackResult UnpackContentPackage(PackageReader& reader, const std::vector<PackageEntry>& entries, const fs::path& target,
                                  const std::function<bool(InstallFault)>& fault) {
  std::error_code error;
  fs::create_directories(target, error);
  if (error) return {FolderFailure(error), false};
  const fs::path root = target.lexically_normal();
  std::vector<uint8_t> buffer(kCopyBufferBytes);
  for (const PackageEntry& entry : entries) {
    // Resolves the path before judging it: "a/../b" becomes "b" and passes, while "../x" starts
    // with ".." and is refused. An absolute entry path replaces the target in the join and is
    // caught the same way.
    const fs::path full = (target / fs::path(entry.path, fs::path::generic_format)).lexically_normal();
    const fs::path relative = full.lexically_relative(root);
    if (relative.empty() || *relative.begin() == ".." || relative == ".") {
      return {"it holds a file with a path that is not allowed", true};
    }
    if (entry.folder) {
      fs::create_directories(full, error);
      if (error) return {FolderFailure(error), false};
      continue;
    }
    // A file may be listed before its folder. An error here is not looked at, as opening the file
    // then fails and is reported.
    fs::create_directories(full.parent_path(), error);
    File output(rex::filesystem::OpenFile(full, "wb"));
    if (!output) return {fmt::format("could not be unpacked: {} could not be created", PrintableText(entry.path)), false};
    bool short_write = Faulty(fault, InstallFault::kUnpackWrite);
    for (const Extent& extent : entry.extents) {
      if (short_write) break;
      // The offset is compared first so that the subtraction cannot wrap. With a file of 100 bytes
      // and an offset of 90, a length of 10 passes and 11 is damaged.
      if (extent.offset > reader.file_size || reader.file_size - extent.offset < extent.length ||
          !rex::filesystem::Seek(reader.file, extent.offset) ||
          std::fread(buffer.data(), 1, extent.length, reader.file) != extent.length) {
        return {fmt::format("damaged: {} could not be read", PrintableText(entry.path)), true};
      }
      short_write = std::fwrite(buffer.data(), 1, extent.length, output.get()) != extent.length;
    }
    // Buffered bytes may reach the disk only now, so a full disk can first show here. The release
    // keeps FileCloser from closing the file a second time.
    const bool flushed = std::fflush(output.get()) == 0;
    const bool closed = std::fclose(output.release()) == 0;
    if (short_write || !flushed || !closed) {
      return {fmt::format("could not be unpacked: writing {} failed (is the disk full?)", PrintableText(entry.path)),
              false};
    }
  }
  return {};
}

std::string InstallOneUnguarded(Installer& installer, const fs::path& path, bool found_by_search) {
  Run run{installer, path, found_by_search, rex::path_to_utf8(path.filename()), {}};
  run.display = FlattenText(run.name);
  const fs::path& user = installer.user_data_folder;

  const auto header = rex::filesystem::StfsContainerDevice::ReadPackageHeader(path);
  // Comes before the name check so that files of other kinds met in a search drop out quietly. The
  // later uses of `*header` rely on a reason being given when there is no header.
  if (std::string reason = HeaderAcceptance(header); !reason.empty()) return run.ReportQuietRefusal(reason);
  if (run.name.size() > kMaxPackageFileName || !IsPlainFileName(run.name)) {
    return run.ReportRefusal("its file name is not one a content package can have (keep the name it had on the console)");
  }
  // "ABC" and "abc" count as the same name. The name is taken even if this package fails further
  // on.
  if (!installer.added_names.insert(LowerAscii(run.name)).second) {
    return run.ReportRefusal("a file with the same name was already added from another folder");
  }
  std::error_code error;
  const uint64_t size = fs::file_size(path, error);
  if (error) return run.ReportFailure("could not be read");
  File file(rex::filesystem::OpenFile(path, "rb"));
  if (!file) return run.ReportFailure("could not be opened");
  // The reader works on the raw file pointer, so `file` has to stay open until the unpacking is
  // done.
  PackageReader reader(file.get(), size, *header);
  std::vector<PackageEntry> entries;
  if (std::string reason = ReadContentPackage(reader, entries); !reason.empty()) return run.ReportRefusal(reason);

  Replacement place;
  place.user = user;
  place.staging = StagingFolder(user) / run.name;
  place.previous = StagingFolder(user) / (run.name + ".previous");
  place.installed = ContentFolder(user) / run.name;
  place.description = DescriptionFile(user, run.name);
  // Leftovers of an interrupted install would otherwise mix with the new files or block the move
  // aside.
  RemoveTreeBelow(user, place.staging);
  RemoveTreeBelow(user, place.previous);

  if (!NoLinkBelow(user, place.staging)) return run.ReportFailure("could not be unpacked: the staging folder is a link");
  const UnpackResult unpacked = UnpackContentPackage(reader, entries, place.staging, installer.fault);
  if (!unpacked.reason.empty()) {
    RemoveTreeBelow(user, place.staging);
    return unpacked.refused ? run.ReportRefusal(unpacked.reason) : run.ReportFailure(unpacked.reason);
  }

  // The rename needs the parent folder to exist. If creating it fails, the move in fails and is
  // reported there.
  if (NoLinkBelow(user, ContentFolder(user))) fs::create_directories(ContentFolder(user), error);
  error.clear();
  place.existed = fs::exists(fs::status(place.installed, error));
  // Kept in memory because the new description is written over the same file.
  place.had_description = ReadFileText(place.description, place.description_bytes);

  if (place.existed && (Faulty(installer.fault, InstallFault::kMoveAside) ||
                        !MoveBelow(user, place.installed, place.previous))) {
    RemoveTreeBelow(user, place.staging);
    return run.ReportFailure("the copy added earlier could not be replaced (is the game running?)");
  }
  // From here an earlier copy may be aside: whatever ends the install
  // early, it is put back first.
  try {
    if (Faulty(installer.fault, InstallFault::kMoveIn) || !MoveBelow(user, place.staging, place.installed)) {
      RemoveTreeBelow(user, place.staging);
      place.RestorePreviousCopy();
      return run.ReportFailure("could not be moved into the content folder");
    }
    const std::u16string title = PackageTitle(*header);
    std::u16string shown = title.empty() ? rex::string::to_utf16(run.name) : title;
    // Leaves one unit for the closing zero, which the zero-filled record already holds.
    shown.resize(std::min<std::size_t>(shown.size(), rex::system::xam::kAggregateDisplayNameUnits - 1));
    rex::system::xam::XCONTENT_AGGREGATE_DATA record{};
    record.device_id = kContentDevice;
    record.content_type = kDownloadableContentType;
    for (std::size_t i = 0; i < shown.size(); ++i) record.display_name[i] = shown[i];
    std::memcpy(record.file_name, run.name.data(), std::min(run.name.size(), sizeof(record.file_name)));
    record.title_id = kContentTitleId;
    const uint32_t written = installer.content_manager->WriteContentHeaderFile(0, record, 0);
    // The file must hold two bytes for each UTF-16 unit and nothing more: a title of 10 units
    // gives 20 bytes.
    const uint64_t description_size = fs::file_size(place.description, error);
    if (Faulty(installer.fault, InstallFault::kDescription) || written != 0 || error ||
        description_size != 2 * shown.size()) {
      place.RestorePreviousCopy();
      return run.ReportFailure("its description file could not be written (is the disk full?)");
    }
    // The earlier copy is given up only once the new folder and its description are both in place.
    RemoveTreeBelow(user, place.previous);
    ++installer.installed;
    const std::string title_text = DisplayNameText(title);
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_INFO(log, "[dlc] installed {} ({}), {} file(s)", run.display, title_text, entries.size());
    return fmt::format("installed\t{}\t{}", title_text.empty() ? run.display : title_text, run.display);
  } catch (const std::exception&) {
    // Puts the earlier copy back before InstallOne sees the exception, since the paths and saved
    // bytes are lost with this scope.
    place.RestorePreviousCopy();
    throw;
  }
}

std::string InstallOne(Installer& installer, const fs::path& path, bool found_by_search) {
  try {
    return InstallOneUnguarded(installer, path, found_by_search);
  } catch (const std::exception& e) {
    ++installer.failed;
    if (auto* log = InstallerLog()) SPDLOG_LOGGER_ERROR(log, "[dlc] {}: {}", rex::path_to_utf8(path), e.what());
    const std::string name = rex::path_to_utf8(path.filename());
    // With an empty user folder the staging path would be relative to the working directory, so
    // nothing is removed then.
    if (!installer.user_data_folder.empty()) {
      RemoveTreeBelow(installer.user_data_folder, StagingFolder(installer.user_data_folder) / rex::to_path(name));
    }
    return fmt::format("failed\t{}\t{}", FlattenText(std::string("unexpected error: ") + e.what()), FlattenText(name));
  }
}

}  // namespace vk8
