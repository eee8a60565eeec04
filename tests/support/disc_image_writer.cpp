// Disc image writer for tests and the game folder tool.
#include "disc_image_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace vk8test {

namespace {

// Lays a list of files out as a disc image and writes it to disk. WriteDiscImage turns the paths
// into a folder tree, sizes each directory, assigns sectors to directories and then files, and
// only then encodes the directories, since their entries hold the sectors and sizes found before.
// EncodeDiscDirectory serves both the sizing and the final encoding. DiscImageWriter::Write puts
// the volume descriptor and the sector contents at their byte positions.
void Le16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void Le32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

constexpr uint32_t kSector = 2048;

// Rounds up: 2048 bytes take 1 sector, 2049 take 2, and 0 take none, so callers that need a place
// of their own ask for at least 1.
uint32_t Sectors(uint64_t bytes) { return static_cast<uint32_t>((bytes + kSector - 1) / kSector); }

}  // namespace

std::string EncodeDiscDirectory(const std::vector<DiscDirEntry>& entries) {
  std::vector<size_t> offsets;
  size_t at = 0;
  for (const DiscDirEntry& e : entries) {
    offsets.push_back(at);
    // 14 is the fixed part of an entry (2 + 2 + 4 + 4 + 1 + 1 bytes) before the name; a 5-letter
    // name gives 19, padded to 20.
    at += (14 + e.name.size() + 3) & ~size_t{3};
  }
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DiscDirEntry& e = entries[i];
    Le16(out, 0);
    // Links count in 4-byte units, so a second entry at byte 20 is stored as 5; 0 ends the chain.
    Le16(out, i + 1 < entries.size() ? static_cast<uint16_t>(offsets[i + 1] / 4) : 0);
    Le32(out, e.sector);
    Le32(out, e.size);
    out += static_cast<char>(e.directory ? 0x10 : 0x20);
    out += static_cast<char>(e.name.size());
    out += e.name;
    while (out.size() % 4) out += '\0';
  }
  return out;
}

bool DiscImageWriter::Write(const std::string& path) const {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  auto put = [&](uint64_t position, const std::string& bytes) {
    if (bytes.empty()) return;
    // After one failed or short write, ok stays false and later writes are skipped.
    ok = ok && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(position)) == static_cast<ssize_t>(bytes.size());
  };
  std::string volume = "MICROSOFT*XBOX*MEDIA";
  Le32(volume, root_sector_);
  Le32(volume, root_size_);
  put(partition_ + 0x10000, volume);
  uint64_t end = partition_ + 0x10000 + volume.size();
  for (const auto& [sector, bytes] : sectors_) {
    uint64_t position = partition_ + static_cast<uint64_t>(sector) * kSector;
    put(position, bytes);
    end = std::max(end, position + bytes.size());
  }
  end = std::max(end, min_size_);
  // Extends the file over an unwritten tail; end is never below the last byte put, so no data is
  // cut.
  ok = ok && ftruncate(fd, static_cast<off_t>(end)) == 0;
  // close comes first in the test so the descriptor is released even after a failure.
  return close(fd) == 0 && ok;
}

bool WriteDiscImage(const std::string& path, const std::vector<DiscFile>& files, uint64_t partition) {
  // The folder tree of the paths.
  struct Node {
    std::map<std::string, std::unique_ptr<Node>> dirs;
    std::vector<const DiscFile*> files;
    uint32_t sector = 0, size = 0;
  };
  Node root;
  for (const DiscFile& f : files) {
    Node* n = &root;
    size_t start = 0, slash;
    while ((slash = f.path.find('/', start)) != std::string::npos) {
      auto& child = n->dirs[f.path.substr(start, slash - start)];
      if (!child) child = std::make_unique<Node>();
      n = child.get();
      start = slash + 1;
    }
    n->files.push_back(&f);
  }
  // Sectors: directories after the volume descriptor, then the files.
  uint32_t next = 33;
  DiscImageWriter writer(partition);
  std::map<const DiscFile*, uint32_t> file_sectors;
  std::function<void(Node&)> place_files = [&](Node& n) {
    for (const DiscFile* f : n.files) {
      file_sectors[f] = next;
      // An empty file still takes a sector, so no two files share a number.
      next += std::max<uint32_t>(1, Sectors(f->data.size()));
    }
    for (auto& [name, child] : n.dirs) place_files(*child);
  };
  // Directory sizes first (they do not depend on sectors).
  std::function<void(Node&)> size_dirs = [&](Node& n) {
    std::vector<DiscDirEntry> entries;
    for (auto& [name, child] : n.dirs) {
      size_dirs(*child);
      entries.push_back({name, 0, 0, true});
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
    for (const DiscFile* f : n.files) entries.push_back({f->path.substr(f->path.rfind('/') + 1), 0, 0, false});
    n.size = static_cast<uint32_t>(EncodeDiscDirectory(entries).size());
  };
  size_dirs(root);
  std::function<void(Node&)> place_dirs = [&](Node& n) {
    n.sector = next;
    next += std::max<uint32_t>(1, Sectors(n.size));
    for (auto& [name, child] : n.dirs) place_dirs(*child);
  };
  // Needs the sizes from size_dirs, and runs before place_files because both advance next.
  place_dirs(root);
  place_files(root);
  std::function<void(Node&)> encode = [&](Node& n) {
    std::vector<DiscDirEntry> entries;
    for (auto& [name, child] : n.dirs) {
      entries.push_back({name, child->sector, child->size, true});
      encode(*child);
    }
    for (const DiscFile* f : n.files)
      entries.push_back({f->path.substr(f->path.rfind('/') + 1), file_sectors[f], static_cast<uint32_t>(f->data.size()), false});
    writer.Put(n.sector, EncodeDiscDirectory(entries));
  };
  encode(root);
  for (const auto& [f, sector] : file_sectors) writer.Put(sector, f->data);
  writer.SetRoot(root.sector, root.size);
  return writer.Write(path);
}

}  // namespace vk8test
