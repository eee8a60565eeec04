// Writes disc images in the layout the launcher's disc reader reads: a
// volume descriptor at partition + 0x10000, 2048-byte sectors, one binary
// tree of entries per directory. Shared by the tests and
// tools/make_game_folder. Files are written sparse where nothing is stored.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vk8test {

// One entry of a directory as it is encoded.
struct DiscDirEntry {
  std::string name;
  uint32_t sector = 0;
  uint32_t size = 0;
  bool directory = false;
};

// A directory's bytes: the entries in order, each 4-byte aligned, the tree
// a right-leaning chain (each entry's right child the next one).
std::string EncodeDiscDirectory(const std::vector<DiscDirEntry>& entries);

// Raw placement: the volume descriptor and bytes at sectors (relative to
// the partition), written into a file of at least `min_size` bytes.
class DiscImageWriter {
 public:
  explicit DiscImageWriter(uint64_t partition) : partition_(partition) {}
  void SetRoot(uint32_t sector, uint32_t size) {
    root_sector_ = sector;
    root_size_ = size;
  }
  void Put(uint32_t sector, std::string bytes) { sectors_[sector] = std::move(bytes); }
  void SetMinimumSize(uint64_t size) { min_size_ = size; }
  bool Write(const std::string& path) const;

 private:
  uint64_t partition_;
  uint32_t root_sector_ = 0, root_size_ = 0;
  uint64_t min_size_ = 0;
  std::map<uint32_t, std::string> sectors_;
};

// A whole image from a list of files ("folder/name" paths, "/" between
// folders) and their contents; folders are made from the paths.
struct DiscFile {
  std::string path;
  std::string data;
};
bool WriteDiscImage(const std::string& path, const std::vector<DiscFile>& files, uint64_t partition = 0);

}  // namespace vk8test
