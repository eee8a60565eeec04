// Paths the game names: console file paths and search patterns over a host
// folder, the game's own device paths (resolution, mappings, joining), and
// content-package file names and root names. None may reach outside its
// device's folder: a file beside the game folder, with a size of its own,
// is never seen, and creating a package makes nothing outside the content
// folder. Input: paths, one a line.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/content.h"
#include "console/files.h"
#include "console/handles.h"
#include "fuzz_support.h"
#include "game/file_io/file_io.h"
#include "game/file_io/file_layer.h"
#include "rex/cvar.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPath = 0x40000000;
constexpr uint32_t kOtherPath = 0x40001000;
constexpr uint32_t kOutput = 0x40002000;
constexpr uint32_t kRecord = 0x40003000;
constexpr uint32_t kData = 0x40004000;
constexpr uint32_t kWords = 0x40005000;
// Equals the spacing of the buffers above, so clearing one whole buffer does not touch the next.
constexpr std::size_t kRoom = 0x1000;
constexpr std::size_t kMaxLines = 8;
// The other files made at the start hold 6 bytes each, so this size tells outside.bin apart from
// them without reading any contents.
constexpr uint64_t kOutsideSize = 12345;

fs::path g_root;

// Clears the whole buffer first, so a short text leaves no tail of the line before it, and copies
// at most 4095 bytes, so the text stays terminated.
void Put(uint32_t address, std::string_view text) {
  char* host = reinterpret_cast<char*>(rex::GuestToHost(vk8fuzz::Guest(), address));
  std::memset(host, 0, kRoom);
  if (!text.empty()) std::memcpy(host, text.data(), std::min(text.size(), kRoom - 1));
}

// Runs at exit, before g_root is destroyed, because it is registered after g_root was constructed.
// The error code overload keeps a failed removal from throwing.
void RemoveRoot() {
  std::error_code ec;
  if (!g_root.empty()) fs::remove_all(g_root, ec);
}

// Every entry of the root but the content folder's is one that was made at
// the start.
void CheckNothingEscaped() {
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(g_root)) {
    const std::string name = entry.path().filename().string();
    if (name != "game" && name != "outside.bin" && name != "content") std::abort();
    ++entries;
  }
  if (entries > 3) std::abort();
}

void ConsolePaths(uint32_t path) {
  using namespace console;
  if (GetFileAttributesEx(path, kGetFileExInfoStandard, kRecord) != 0) {
    const rex::GuestRef<FileAttributeData> info(kRecord);
    if (info->sizeLow == kOutsideSize) std::abort();
  }
  const uint32_t search = FindFirstFile(path, kRecord);
  if (search != kInvalidHandleValue) {
    // Looks at no more than 16 matches, which bounds the run; the record is checked before
    // FindNextFile is asked to refill it.
    for (int i = 0; i < 16; ++i) {
      const rex::GuestRef<FindData> found(kRecord);
      if (std::strcmp(found->fileName, "outside.bin") == 0) std::abort();
      if (FindNextFile(search, kRecord) == 0) break;
    }
    CloseHandle(search);
  }
  const uint32_t file = CreateFile(path, kGenericRead, kFileShareRead, 0, kOpenExisting, 0, 0);
  if (file != kInvalidHandleValue) {
    if (GetFileSize(file, 0) == kOutsideSize) std::abort();
    CloseHandle(file);
  }
}

void GamePaths(uint32_t path, uint32_t other) {
  using namespace game;
  const int32_t device = ResolveGamePath(path, kOutput, kWords);
  if (device >= 0 && std::strlen(reinterpret_cast<const char*>(rex::GuestToHost(kOutput))) > kMaxGamePath) std::abort();
  // The mapping is made from one line and then used with the other, so two lines of an input can
  // act together.
  if (SetDeviceMapping(path) == 0) {
    (void)GetDeviceMapping(other, 40, kOutput);
    (void)ResolveGamePath(other, kOutput, 0);
  }
  if (JoinPath(kOutput, path, other) == 1 &&
      std::strlen(reinterpret_cast<const char*>(rex::GuestToHost(kOutput))) >= kPathBufferSize) {
    std::abort();
  }
  // Edits kOutput in place, after the length check on the joined path.
  DropLastPathComponent(kOutput);
}

// One line serves both as the root name (through path) and as the package's file name (through
// text).
void ContentPaths(uint32_t path, std::string_view text) {
  using namespace console;
  Put(kData, {});
  auto data = rex::GuestRef<XContentData>(kData);
  data->deviceId = 1;
  data->contentType = 1;
  data->displayName[0] = u'T';
  // Adds no terminator: a line of kContentFileNameBytes or more fills the field to its last byte.
  std::memcpy(data->fileName, text.data(), std::min(text.size(), std::size_t(kContentFileNameBytes)));
  if (XContentCreate(0, path, kData, kContentCreateAlways, kWords, 0, 0) == 0) XContentClose(path, 0);
  // Comes before the delete, which could otherwise remove the trace of a misplaced package.
  CheckNothingEscaped();
  (void)XContentDelete(0, kData, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  char pattern[] = "/tmp/vk8_paths_fuzz.XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_root = pattern;
  // A failed check ends in std::abort, which skips exit handlers, so the folder then stays on
  // disk.
  std::atexit(RemoveRoot);
  fs::create_directories(g_root / "game" / "sub");
  std::ofstream(g_root / "game" / "inside.bin") << "inside";
  std::ofstream(g_root / "game" / "sub" / "deeper.bin") << "deeper";
  std::ofstream(g_root / "outside.bin") << std::string(kOutsideSize, 'x');
  if (!rex::cvar::SetFlag("user_data_root", g_root.string())) std::abort();
  console::ResetFileSystemForTesting();
  if (!console::MountFileDevice("game", g_root / "game")) std::abort();
  game::WriteFileIoData();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view lines[kMaxLines];
  std::size_t count = 0;
  while (count < kMaxLines && !input.empty()) {
    // Without a newline find gives npos, and the minimum turns that into the rest of the input.
    // "a\n\nb" gives "a", an empty line and "b".
    const std::size_t end = std::min(input.find('\n'), input.size());
    lines[count++] = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  game::ResetFileTables();
  for (std::size_t i = 0; i < count; ++i) {
    Put(kPath, lines[i]);
    // Pairs each line with the next, the last with the first: three lines give 0-1, 1-2, 2-0, and
    // a single line is paired with itself.
    Put(kOtherPath, lines[(i + 1) % count]);
    ConsolePaths(kPath);
    GamePaths(kPath, kOtherPath);
    ContentPaths(kPath, lines[i]);
  }
  console::ResetContentDevices();
  return 0;
}
