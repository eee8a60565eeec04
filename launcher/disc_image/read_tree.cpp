// The disc's file system: finding the game partition and walking its
// directories (one binary tree of entries each), with limits, loop and
// depth checks that end a damaged or hostile tree, and the name check.
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

#include "disc.h"

namespace disc {

namespace {

// Finds the game partition on a disc image and turns its directory trees into flat lists of files
// and folders. ReadTree tries the known partition offsets, then walks with two stacks: one of
// directories still to read, one of entries inside the current directory. Bytes go through ReadAt
// and the little-endian helpers, paths through NameIsUsable. Its result is a code: 0 done, 1
// stopped, 3 no usable game or a limit passed, 4 a broken tree, 8 a failed directory read.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  // The casts come before the shifts because a byte of 0x80 or more shifted by 24 as a signed int
  // would reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ReadAt(std::FILE* f, uint64_t position, void* out, size_t size) {
  if (position > static_cast<uint64_t>(INT64_MAX) || fseeko(f, static_cast<off_t>(position), SEEK_SET) != 0) {
    std::clearerr(f);
    return false;
  }
  // A short read counts as failure, and clearing the stream's flags keeps one failure from marking
  // the shared handle for later reads.
  if (std::fread(out, 1, size, f) != size) {
    std::clearerr(f);
    return false;
  }
  return true;
}

}  // namespace

bool NameIsUsable(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E) return false;
    // strchr also matches the terminating zero, so this relies on the range test above having
    // turned a zero byte away.
    if (std::strchr("\\/:*?\"<>|", ch)) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  std::string lower = Lower(name);
  if (lower.size() > 4 && lower.compare(lower.size() - 5, 5, ".part") == 0) return false;
  if (lower == kCopyingMarker || lower == kReadyMarker) return false;
  // Device names count with an extension too: "con.txt" has the stem "con" and is refused, while
  // "com10" has five characters and passes.
  std::string stem = lower.substr(0, lower.find('.'));
  if (stem.size() == 3 && (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")) return false;
  if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '0' &&
      stem[3] <= '9')
    return false;
  return true;
}

int ReadTree(Image& image, Progress& progress) {
  bool found = false;
  uint32_t root_sector = 0, root_size = 0;
  for (uint64_t offset : kPartitionOffsets) {
    uint8_t volume[28];
    // An image too short for this offset is no error yet; the next offset is tried.
    if (!ReadAt(image.file, offset + 0x10000, volume, sizeof volume)) continue;
    if (std::memcmp(volume, kMagic, 20) != 0) continue;
    image.base = offset;
    root_sector = Le32(volume + 20);
    root_size = Le32(volume + 24);
    found = true;
    break;
  }
  if (!found) return 3;

  std::vector<PendingDir> pending{PendingDir{root_sector, root_size, "", 0}};
  std::set<uint32_t> sectors_read;
  std::unordered_set<std::string> seen_paths;
  uint32_t directories = 0;
  uint64_t tree_bytes = 0;
  std::vector<uint8_t> buffer;
  while (!pending.empty()) {
    if (progress.stop.load()) return 1;
    PendingDir dir = std::move(pending.back());
    pending.pop_back();
    // Empty directories leave before the sector check, so several may carry the same sector
    // number.
    if (dir.size == 0) continue;
    if (dir.size > kMaxDirectoryBytes) return 3;
    if (++directories > kMaxDirectories) return 3;
    tree_bytes += dir.size;
    if (tree_bytes > kMaxTreeBytes) return 3;
    if (!sectors_read.insert(dir.sector).second) return 4;  // a directory reached twice
    if (dir.depth > kMaxDepth) return 4;
    buffer.assign(dir.size, 0);
    if (!ReadAt(image.file, image.base + static_cast<uint64_t>(dir.sector) * kSectorSize, buffer.data(), dir.size))
      return 8;
    std::vector<uint32_t> offsets{0};
    std::unordered_set<uint32_t> visited;
    while (!offsets.empty()) {
      uint32_t off = offsets.back();
      offsets.pop_back();
      if (static_cast<uint64_t>(off) + 14 > dir.size) return 4;
      if (!visited.insert(off).second) return 4;  // a loop inside the tree
      const uint8_t* e = buffer.data() + off;
      uint16_t left = Le16(e), right = Le16(e + 2);
      uint32_t sector = Le32(e + 4), size = Le32(e + 8);
      uint8_t attributes = e[12], name_length = e[13];
      if (left == 0xFFFF && right == 0xFFFF && sector == 0xFFFFFFFF) continue;  // padding
      if (static_cast<uint64_t>(off) + 14 + name_length > dir.size) return 3;
      std::string name(reinterpret_cast<const char*>(e + 14), name_length);
      // A bad name is recorded and the walk goes on, so a broken tree found later still gives its
      // own code.
      if (!NameIsUsable(name)) image.bad_name = true;
      std::string path = dir.path.empty() ? name : dir.path + "/" + name;
      if (path.size() > kMaxPathLength) return 4;
      if (!seen_paths.insert(Lower(path)).second) image.bad_name = true;
      if (attributes & 0x10) {
        image.dirs.push_back(path);
        pending.push_back(PendingDir{sector, size, path, dir.depth + 1});
      } else {
        image.files.push_back(Entry{path, sector, size});
      }
      if (image.files.size() + image.dirs.size() > kMaxItems) return 3;
      // Child offsets count 4-byte units: 5 means byte 20. Both 0 and 0xFFFF mean no child.
      if (left >= 1 && left <= 0xFFFE) offsets.push_back(static_cast<uint32_t>(left) * 4);
      if (right >= 1 && right <= 0xFFFE) offsets.push_back(static_cast<uint32_t>(right) * 4);
    }
  }
  return 0;
}

}  // namespace disc
