// Disc image extraction: the disc's file system reader (ReadTree) and the
// copy of the game files into the game files folder (Extract), with the
// records the launcher shares with the copy thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace disc {

// Shared between the copy thread and the UI thread.
struct Progress {
  std::atomic<uint64_t> copied{0};  // bytes accounted for so far
  std::atomic<uint64_t> total{0};   // sum of all file sizes; 0 until the tree is read
  std::atomic<bool> stop{false};    // set by the UI to end the copy
  std::mutex lock;                  // guards current
  std::string current;              // disc path of the file being copied, "/" between folders
};

// Marker files of the game files folder; each holds "ok\n".
inline constexpr const char* kCopyingMarker = ".vk8-copying";
inline constexpr const char* kReadyMarker = ".vk8-ready";

// ---- The disc's file system -------------------------------------------------

inline constexpr uint32_t kSectorSize = 2048;
// Where the game partition may start, tried in this order.
inline constexpr std::array<uint64_t, 4> kPartitionOffsets{0xFD90000, 0x2080000, 0x18300000, 0};
inline constexpr char kMagic[21] = "MICROSOFT*XBOX*MEDIA";
inline constexpr uint32_t kMaxDirectoryBytes = 16 * 1024 * 1024;
// All directories read together: a tree whose directories overlap cannot
// make the walk read much more than a real disc's tree holds.
inline constexpr uint64_t kMaxTreeBytes = 64ull * 1024 * 1024;
inline constexpr uint32_t kMaxDirectories = 10000;
inline constexpr uint32_t kMaxItems = 200000;
inline constexpr int32_t kMaxDepth = 32;
inline constexpr size_t kMaxPathLength = 1000;

// One file of the disc.
struct Entry {
  std::string path;  // from the disc root, "/" between folders, no leading "/"
  uint32_t sector = 0;  // relative to the partition
  uint32_t size = 0;
};

struct Image {
  std::FILE* file = nullptr;  // opened for binary reading by the caller
  uint64_t base = 0;          // byte offset of the game partition
  std::vector<Entry> files;   // in discovery order
  std::vector<std::string> dirs;  // every directory's path, each after its parent
  bool bad_name = false;      // a name unusable in a folder, or two that collide
};

// A directory still to be read.
struct PendingDir {
  uint32_t sector = 0;
  uint32_t size = 0;
  std::string path;
  int32_t depth = 0;
};

// Reads the file tree: 0 read, 1 stopped, 3 no game (no volume, a limit
// passed, the byte budget of the walk among them, a name past its
// directory), 4 damaged (a loop, too deep, an entry
// outside its directory, a path too long), 8 a directory unreadable.
int ReadTree(Image& image, Progress& progress);
// Whether a name can be used in a folder (the walk sets bad_name otherwise).
bool NameIsUsable(const std::string& name);

// ---- Extraction ---------------------------------------------------------------

struct Options {
  std::filesystem::path image_path;
  std::filesystem::path destination;  // the game files folder
  const char* expected_sha256 = nullptr;  // 64 upper-case hex digits of default.xex; null: no check
  uint8_t copy_all = 0;                   // 1: every file again, even when present
};

inline constexpr uint64_t kCopyBufferBytes = 4 * 1024 * 1024;
inline constexpr uint64_t kFreeSpaceMargin = 200ull * 1024 * 1024;

// Copies the game files out of the image: 0 done (ready marker written),
// 1 stopped, 2 image not opened, 3 no game, 4 damaged tree, 5 unusable
// names, 6 another default.xex (text: its digest), 7 not enough space
// (text: "needed available"), 8 the image could not be read, 9 a file or
// the folder could not be written (text: its path).
int Extract(const Options& options, Progress& progress, std::string& text);

// Incremental SHA-256.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const void* data, size_t size);
  // 64 upper-case hexadecimal digits.
  std::string HexDigest();

 private:
  void* ctx_;
};

// The free space query of the destination's volume (statvfs); tests put
// their own in its place. Nothing: the query failed.
using SpaceQuery = std::function<std::optional<uint64_t>(const std::filesystem::path&)>;
void SetSpaceQuery(SpaceQuery query);  // empty: statvfs again

}  // namespace disc
