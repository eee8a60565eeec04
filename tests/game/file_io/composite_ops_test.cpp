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

// Fixture over two temporary directories: dir_ of the base class stands behind game:, and other_
// behind update:. A request whose two paths name different devices therefore ends in a different
// host directory, where the test can check it with plain filesystem calls.
class CompositeOps : public FileIoTest {
 protected:
  void SetUp() override {
    FileIoTest::SetUp();
    // A fatal failure here keeps GoogleTest from running the test body, which could not reach
    // update: without the mount.
    ASSERT_TRUE(console::MountFileDevice("update", other_.path()));
  }
  void Put(const fs::path& path, std::string_view text) {
    // An ofstream does not create folders, so the parents come first. The stream is a temporary
    // and closes at the end of its statement, which puts the whole text in the file before a
    // request reads it.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A small tree: src/a.txt, src/sub/b.txt, src/sub/deeper/ (empty).
  void MakeTree() {
    Put(dir_.path() / "src" / "a.txt", "alpha");
    Put(dir_.path() / "src" / "sub" / "b.txt", std::string(5000, 'b'));
    fs::create_directories(dir_.path() / "src" / "sub" / "deeper");
  }
  // Checks the three entries MakeTree puts there and ignores others, so it also holds for a merged
  // directory that has files of its own.
  void ExpectTree(const fs::path& root) {
    EXPECT_EQ(vk8test::ReadFile(root / "a.txt"), "alpha");
    EXPECT_EQ(vk8test::ReadFile(root / "sub" / "b.txt"), std::string(5000, 'b'));
    EXPECT_TRUE(fs::is_directory(root / "sub" / "deeper"));
  }
  uint32_t Buffer(std::string_view text) {
    const uint32_t buffer = TakePathBuffer();
    // EXPECT, since GoogleTest's ASSERT macros need a function that returns void. A buffer taken
    // here passes to the request that holds it; the tests do not give it back themselves.
    EXPECT_NE(buffer, 0u);
    WriteString(buffer, text);
    return buffer;
  }
  // Queues a composite request and waits for its final status.
  int32_t Run(uint8_t type, uint8_t options, std::string_view source, std::string_view destination = {}) {
    // All fields are set before the queue call, because the worker may take the request up from
    // then on. The steps keep their place in the record, so it must start with progress 0 and its
    // path buffers filled.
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
    // A deletion has no destination and gets 0 here. For that reason an empty destination text
    // cannot be tested through this helper: it would look like none.
    record->param5 = destination.empty() ? 0 : Buffer(destination);
    const uint32_t word = ResultWord();
    return AwaitResult(QueueIoRequest(request, 0, word), word);
  }
  // The worker releases a request's path buffers after its completion: the
  // check waits for the worker to go idle.
  void ExpectNothingHeld() {
    AwaitWorkerIdle();
    ExpectPathBuffersFree();
    // The globals hold the guest address of the open-file table, and a slot whose number is 0
    // counts as free. A copy that ended early without closing its source or destination would show
    // up here.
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
  // Option 2 admits a directory as the source. The destination dst does not exist yet, so the
  // request has to create it along with the levels below. The source tree is checked afterwards as
  // well, since a copy must leave it whole.
  EXPECT_EQ(Run(kIoRequestCopy, 2, "game:\\src", "update:\\dst"), 0);
  ExpectTree(other_.path() / "dst");
  ExpectTree(dir_.path() / "src");
  ExpectNothingHeld();
}

TEST_F(CompositeOps, CopyRefusals) {
  MakeTree();
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\src", "game:\\dst"), kIoWrongKind) << "a tree without the tree option";
  // Option 1 forbids overwriting. The destination is compared in full afterwards, because opening
  // it for writing before the refusal would already have cut its 5000 bytes.
  EXPECT_EQ(Run(kIoRequestCopy, 1, "game:\\src\\a.txt", "game:\\src\\sub\\b.txt"),
            IoSystemError(console::kErrorFileExists))
      << "no overwrite";
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "src" / "sub" / "b.txt"), std::string(5000, 'b'));
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\missing", "game:\\dst"), IoSystemError(console::kErrorFileNotFound));
  ExpectNothingHeld();
}

// The steps build on each other: a.txt leaves the tree first, goes on to the other device, and at
// the end is the source of the refused move. A refusal in between must leave src complete, or the
// later tree move would fail.
TEST_F(CompositeOps, MoveRenamesOnOneDeviceAndCopiesAcrossDevices) {
  MakeTree();
  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\src\\a.txt", "game:\\moved.txt"), 0);
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "moved.txt"), "alpha");
  EXPECT_FALSE(fs::exists(dir_.path() / "src" / "a.txt"));
  // A rename cannot cross devices, so the file is copied and its source removed; both halves are
  // checked.
  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\moved.txt", "update:\\a.txt"), 0) << "a file across devices";
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "a.txt"), "alpha");
  EXPECT_FALSE(fs::exists(dir_.path() / "moved.txt"));
  // Option 6 is 2 + 4: the tree option together with the one that allows renaming only. With the
  // copy ruled out, two different devices leave no way to do the move.
  EXPECT_EQ(Run(kIoRequestMove, 6, "game:\\src", "update:\\dst"), IoSystemError(console::kErrorNotSameDevice))
      << "a tree, by renaming only";
  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\src", "update:\\dst"), kIoWrongKind) << "a tree without the tree option";
  EXPECT_EQ(Run(kIoRequestMove, 2, "game:\\src", "update:\\dst"), 0);
  EXPECT_FALSE(fs::exists(dir_.path() / "src"));
  // ExpectTree does not fit here, as a.txt was moved out of src at the start. Only sub and what
  // lies below it are left to compare.
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "dst" / "sub" / "b.txt"), std::string(5000, 'b'));
  EXPECT_TRUE(fs::is_directory(other_.path() / "dst" / "sub" / "deeper"));
  // A move reports an existing destination as kIoWrongKind, while a copy with the same option
  // reports kErrorFileExists.
  EXPECT_EQ(Run(kIoRequestMove, 1, "update:\\a.txt", "update:\\dst\\sub\\b.txt"), kIoWrongKind)
      << "an existing destination without overwrite";
  ExpectNothingHeld();
}

TEST_F(CompositeOps, DeleteFilesDirectoriesAndTrees) {
  MakeTree();
  // Option 8 refuses a path that names a file. The next request deletes the same file with
  // success, which shows that the refusal left it in place.
  EXPECT_EQ(Run(kIoRequestDelete, 8, "game:\\src\\a.txt"), kIoWrongKind) << "files refused";
  EXPECT_EQ(Run(kIoRequestDelete, 0, "game:\\src\\a.txt"), 0);
  EXPECT_FALSE(fs::exists(dir_.path() / "src" / "a.txt"));
  // With a.txt gone, src still holds sub. Without option 2 the directory is not emptied, so the
  // system's own error for a filled directory comes back.
  EXPECT_EQ(Run(kIoRequestDelete, 0, "game:\\src"), IoSystemError(console::kErrorDirectoryNotEmpty));
  EXPECT_EQ(Run(kIoRequestDelete, 2, "game:\\src"), 0);
  EXPECT_FALSE(fs::exists(dir_.path() / "src"));
  ExpectNothingHeld();
}

// Both devices have a folder named data. If cache: led to the game's directory, the tree deletion
// would take game.bin with it, and the copy would land in dir_.
TEST_F(CompositeOps, EachDeviceKeepsItsOwnFolder) {
  vk8test::TempDir cache;
  ASSERT_TRUE(console::MountFileDevice("cache", cache.path()));
  Put(dir_.path() / "data" / "game.bin", "game");
  Put(cache.path() / "data" / "cache.bin", "cache");
  EXPECT_EQ(Run(kIoRequestDelete, 2, "cache:\\data"), 0);
  EXPECT_FALSE(fs::exists(cache.path() / "data"));
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "data" / "game.bin"), "game") << "the game's data is untouched";
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\data\\game.bin", "cache:\\copy.bin"), 0);
  EXPECT_EQ(vk8test::ReadFile(cache.path() / "copy.bin"), "game");
  EXPECT_FALSE(fs::exists(dir_.path() / "copy.bin"));
  ExpectNothingHeld();
}

TEST_F(CompositeOps, ATreeDeleteRemovesLinksButNotWhatTheyLeadTo) {
  vk8test::TempDir outside;
  Put(outside.path() / "keep" / "precious.txt", "precious");
  Put(dir_.path() / "t" / "a.txt", "a");
  // One link leads to a directory and one to a file. A deletion that entered the first as if it
  // were a subdirectory would remove precious.txt outside the tree.
  fs::create_directory_symlink(outside.path() / "keep", dir_.path() / "t" / "link");
  fs::create_symlink(outside.path() / "keep" / "precious.txt", dir_.path() / "t" / "file-link");
  EXPECT_EQ(Run(kIoRequestDelete, 2, "game:\\t"), 0);
  // symlink_status looks at the path itself and does not follow a link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.path() / "t")));
  EXPECT_EQ(vk8test::ReadFile(outside.path() / "keep" / "precious.txt"), "precious");
  ExpectNothingHeld();
}

TEST_F(CompositeOps, AnOverwriteIsExactAndAFailedOneLeavesTheOldFileWhole) {
  Put(dir_.path() / "short.txt", "alpha");
  Put(dir_.path() / "long.txt", std::string(5000, 'L'));
  // Five bytes go over 5000. If the old length stayed, the file would read "alpha" followed by
  // 4995 times 'L'.
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\short.txt", "game:\\long.txt"), 0);
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "long.txt"), "alpha") << "exactly the source's size";

  const std::string source = MakeFile("big.bin", 20000);
  Put(dir_.path() / "old.bin", "the old file");
  Put(other_.path() / "old.bin", "the old file");
  // The failure is set again before each request that is meant to fail. The last move runs without
  // one and succeeds.
  console::FailFileCall(console::FileCall::kWriteFile, console::kErrorDiskFull);
  EXPECT_EQ(Run(kIoRequestCopy, 0, "game:\\big.bin", "game:\\old.bin"), IoSystemError(console::kErrorDiskFull));
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "old.bin"), "the old file");
  console::FailFileCall(console::FileCall::kWriteFile, console::kErrorDiskFull);
  // Across devices the move has to copy first. The source may go only after the copy is complete,
  // so a full disk must leave big.bin as well as the old destination as they were.
  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\big.bin", "update:\\old.bin"), IoSystemError(console::kErrorDiskFull));
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "old.bin"), "the old file");
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "big.bin"), source) << "the source stays when its copy failed";
  // A failed copy must not leave a partial file beside the destination on either device.
  EXPECT_FALSE(fs::exists(dir_.path() / "old.bin.part"));
  EXPECT_FALSE(fs::exists(other_.path() / "old.bin.part"));

  EXPECT_EQ(Run(kIoRequestMove, 0, "game:\\big.bin", "update:\\old.bin"), 0);
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "old.bin"), source);
  EXPECT_FALSE(fs::exists(dir_.path() / "big.bin"));
  ExpectNothingHeld();
}

TEST_F(CompositeOps, ATreeCopyMergesIntoAnExistingDirectoryUnlessItMayNotOverwrite) {
  MakeTree();
  Put(other_.path() / "dst" / "extra.txt", "extra");
  Put(other_.path() / "dst" / "a.txt", "older");
  // Option 3 is 2 + 1, a tree that may not overwrite. The existing dst is enough for the refusal,
  // and a.txt in it keeps its "older" text.
  EXPECT_EQ(Run(kIoRequestCopy, 3, "game:\\src", "update:\\dst"), IoSystemError(console::kErrorAlreadyExists));
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "dst" / "a.txt"), "older");
  // Without option 1 the trees are merged: a.txt changes from "older" to "alpha", sub is added,
  // and extra.txt stays, as the source has no entry of that name.
  EXPECT_EQ(Run(kIoRequestCopy, 2, "game:\\src", "update:\\dst"), 0);
  ExpectTree(other_.path() / "dst");
  EXPECT_EQ(vk8test::ReadFile(other_.path() / "dst" / "extra.txt"), "extra");
  ExpectNothingHeld();
}

TEST_F(CompositeOps, TreesOf64LevelsBelowTheTopAreCopiedAndOneMoreIsRefused) {
  fs::path deepest = dir_.path() / "deep";
  // Puts kMaxTreeDepth folders below deep, with the file in the last one. This is the deepest tree
  // that is still accepted.
  for (uint32_t level = 0; level < kMaxTreeDepth; ++level) deepest /= "d";
  Put(deepest / "f.txt", "bottom");
  EXPECT_EQ(Run(kIoRequestCopy, 2, "game:\\deep", "update:\\copy"), 0);
  fs::path copy = other_.path() / "copy";
  for (uint32_t level = 0; level < kMaxTreeDepth; ++level) copy /= "d";
  EXPECT_EQ(vk8test::ReadFile(copy / "f.txt"), "bottom");

  // One more folder exceeds the limit. The copy makes each level on its way down, so the allowed
  // ones exist at the destination when it stops.
  fs::create_directories(deepest / "d");
  EXPECT_EQ(Run(kIoRequestCopy, 2, "game:\\deep", "update:\\again"), kIoTreeTooDeep);
  fs::path copied = other_.path() / "again";
  for (uint32_t level = 0; level < kMaxTreeDepth; ++level) copied /= "d";
  EXPECT_TRUE(fs::is_directory(copied)) << "the levels above were copied";
  EXPECT_FALSE(fs::exists(copied / "d"));
  // A deletion removes a directory only after what lies in it, so stopping at the bottom leaves
  // the chain of folders standing. Whether f.txt survived is not checked.
  EXPECT_EQ(Run(kIoRequestDelete, 2, "game:\\deep"), kIoTreeTooDeep);
  EXPECT_TRUE(fs::exists(deepest));
  ExpectNothingHeld();
}

TEST_F(CompositeOps, TreeStepsWithoutASearchArrayFinishWithoutTouchingMemory) {
  // Claims the first 32 bytes of guest memory, so that a step taking the null param1 for an array
  // leaves a trace. An entry for level 3 would lie at 0 + 4 * 3 = 12, inside the range that is
  // read back below.
  Claim(0, 32);
  for (uint8_t type : {kIoRequestCopyTree, kIoRequestMoveTree, kIoRequestDeleteTree}) {
    SCOPED_TRACE(int(type));
    const uint32_t request = AllocIoRequest(type);
    auto record = GuestRef<FileRequest>(request);
    record->param1 = 0;
    record->param2 = record->param4 = 0xFFFFFFFF;
    record->progress = 3;
    // An arbitrary value that a step would replace if it reported an outcome of its own.
    record->status = 7;
    // The step is called directly, without the worker. Its result 1 means that the request is
    // finished, and 0 would ask for another step.
    const uint32_t handler = type == kIoRequestCopyTree ? CopyTreeStep(request)
                             : type == kIoRequestMoveTree ? MoveTreeStep(request)
                                                          : DeleteTreeStep(request);
    EXPECT_EQ(handler, 1u);
    EXPECT_EQ(record->status, 7) << "unchanged";
    for (uint32_t word = 0; word < 32; word += 4) EXPECT_EQ(ReadBE<uint32_t>(word), 0u) << word;
    // The request was never queued, so the test has to free it itself.
    FreeIoRequest(request);
  }
  ExpectPathBuffersFree();
}

}  // namespace
}  // namespace file_io_test
