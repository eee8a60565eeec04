// Copy, move and delete of files and trees as stepped requests.
#include <filesystem>
#include <fstream>

#include "console/files.h"
#include "console/status.h"
#include "file_io_test.h"
#include "game/support/guest.h"

namespace file_io_test {
namespace {

using namespace game;
namespace fs = std::filesystem;

class CompositeOps : public FileIoTest {
 protected:
  void SetUp() override {
    FileIoTest::SetUp();
    ASSERT_TRUE(console::MountFileDevice("update", other_.path()));
  }
  void Put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A small tree: src/a.txt, src/sub/b.txt, src/sub/deeper/ (empty).
  void MakeTree() {
    Put(dir_.path() / "src" / "a.txt", "alpha");
    Put(dir_.path() / "src" / "sub" / "b.txt", std::string(5000, 'b'));
    fs::create_directories(dir_.path() / "src" / "sub" / "deeper");
  }
  void ExpectTree(const fs::path& root) {
    EXPECT_EQ(vk8test::ReadFile(root / "a.txt"), "alpha");
    EXPECT_EQ(vk8test::ReadFile(root / "sub" / "b.txt"), std::string(5000, 'b'));
    EXPECT_TRUE(fs::is_directory(root / "sub" / "deeper"));
  }
  uint32_t Buffer(std::string_view text) {
    const uint32_t buffer = TakePathBuffer();
    EXPECT_NE(buffer, 0u);
    WriteString(buffer, text);
    return buffer;
  }
  // Queues a composite request and waits for its final status.
  int32_t Run(uint8_t type, uint8_t options, std::string_view source, std::string_view destination = {}) {
    const uint32_t request = AllocIoRequest(type);
    auto record = GuestRef<FileRequest>(request);
    record->options = options;
    record->priority = 5;
    record->subject = 0;
    record->progress = 0;
    record->param1 = 0;
    record->param2 = 0xFFFFFFFF;
    record->param4 = 0xFFFFFFFF;
    record->param3 = Buffer(source);
    record->param5 = destination.empty() ? 0 : Buffer(destination);
    const uint32_t word = ResultWord();
    return AwaitResult(QueueIoRequest(request, 0, word), word);
  }
  // The worker releases a request's path buffers after its completion: the
  // check waits for the worker to go idle.
  void ExpectNothingHeld() {
    AwaitWorkerIdle();
    ExpectPathBuffersFree();
    for (const OpenFileSlot& slot : GuestRef<OpenFileTable>(GuestRef<FileLayerGlobals>(kFileLayerGlobals)->openFileTable)->slots) {
      EXPECT_EQ(slot.handleNumber, 0) << "a file was left open";
    }
  }

  vk8test::TempDir other_;
};

TEST_F(CompositeOps, CopyAFileAndATree) {
  MakeTree();
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\src\\a.txt", "game:\\copy.txt"), 0);
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "copy.txt"), "alpha");
  EXPECT_EQ(Run(kIoRequestCopy, 2, "game:\\src", "update:\\dst"), 0);
  ExpectTree(other_.path() / "dst");
  ExpectTree(dir_.path() / "src");
  ExpectNothingHeld();
}

TEST_F(CompositeOps, CopyRefusals) {
  MakeTree();
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\src", "game:\\dst"), kIoWrongKind) << "a tree without the tree option";
  EXPECT_EQ(Run(kIoRequestCopy, 1, "game:\\src\\a.txt", "game:\\src\\sub\\b.txt"),
            IoSystemError(console::kErrorFileExists))
      << "no overwrite";
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "src" / "sub" / "b.txt"), std::string(5000, 'b'));
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\missing", "game:\\dst"), IoSystemError(console::kErrorFileNotFound));
  ExpectNothingHeld();
}

TEST_F(CompositeOps, MoveRenamesOnOneDeviceAndCopiesAcrossDevices) {
  MakeTree();
  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\src\\a.txt", "game:\\moved.txt"), 0);
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "moved.txt"), "alpha");
  EXPECT_FALSE(fs::exists(dir_.path() / "src" / "a.txt"));
  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\moved.txt", "update:\\a.txt"), 0) << "a file across devices";
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "a.txt"), "alpha");
  EXPECT_FALSE(fs::exists(dir_.path() / "moved.txt"));
  EXPECT_EQ(Run(kIoRequestMove, 6, "game:\\src", "update:\\dst"), IoSystemError(console::kErrorNotSameDevice))
      << "a tree, by renaming only";
  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\src", "update:\\dst"), kIoWrongKind) << "a tree without the tree option";
  EXPECT_EQ(Run(kIoRequestMove, 2, "game:\\src", "update:\\dst"), 0);
  EXPECT_FALSE(fs::exists(dir_.path() / "src"));
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "dst" / "sub" / "b.txt"), std::string(5000, 'b'));
  EXPECT_TRUE(fs::is_directory(other_.path() / "dst" / "sub" / "deeper"));
  EXPECT_EQ(Run(kIoRequestMove, 1, "update:\\a.txt", "update:\\dst\\sub\\b.txt"), kIoWrongKind)
      << "an existing destination without overwrite";
  ExpectNothingHeld();
}

TEST_F(CompositeOps, DeleteFilesDirectoriesAndTrees) {
  MakeTree();
  EXPECT_EQ(Run(kIoRequestDelete, 8, "game:\\src\\a.txt"), kIoWrongKind) << "files refused";
  EXPECT_EQ(Run(kIoRequestDelete, 0, "game:\\src\\a.txt"), 0);
  EXPECT_FALSE(fs::exists(dir_.path() / "src" / "a.txt"));
  EXPECT_EQ(Run(kIoRequestDelete, 0, "game:\\src"), IoSystemError(console::kErrorDirectoryNotEmpty));
  EXPECT_EQ(Run(kIoRequestDelete, 2, "game:\\src"), 0);
  EXPECT_FALSE(fs::exists(dir_.path() / "src"));
  ExpectNothingHeld();
}

}  // namespace
}  // namespace file_io_test
