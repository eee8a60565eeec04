/*
 * Exercises directory searches, file information and the stepwise deletion of trees, partly
 * through the worker and partly by direct calls. A search fills one guest record per entry, and
 * its positive result is the id for the next and close calls. A tree deletion keeps its state in
 * the request: progress is the current level, and param1 leads to an array with one search per
 * level. Calling its step function by hand lets the tests count steps and look at that array in
 * between. Block counts of the heap and second close calls show whether searches were released
 * exactly once.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/files.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "file_io_test.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace {

using namespace game;
using namespace file_io_test;

constexpr uint32_t kInfo = kRecords;
// Lies 0x200 bytes behind the information record, so that record must not grow beyond 512 bytes.
constexpr uint32_t kDirectorySearchRequest = kRecords + 0x200;
// Marks a level of the search array that has no open search.
constexpr uint32_t kNoSearch = 0xFFFFFFFF;
constexpr time_t kMarch7th2008 = 1204895109;  // 13:05:09 UTC

class DirectorySearch : public FileIoTest {
 protected:
  void SetUp() override {
    FileIoTest::SetUp();
    Claim(kInfo, sizeof(FileInfoRecord));
  }
  void SetWriteTime(const std::filesystem::path& path, time_t time) {
    // Sets access and write time alike, with no fraction of a second, so the fields can be
    // compared exactly.
    const timespec times[2] = {{time, 0}, {time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  GuestRef<FileInfoRecord> Info() { return GuestRef<FileInfoRecord>(kInfo); }
  // Runs a search request through the worker; its status, or the refusal
  // of the request.
  template <typename Submit> int32_t Run(Submit submit) {
    const uint32_t word = ResultWord();
    const int32_t id = submit(word);
    // A result of 0 or less is the refusal itself, and no completion will follow. Only a positive
    // id is waited for.
    return id <= 0 ? id : AwaitResult(id, word);
  }
  // A tree-delete request on `path`, built in test memory.
  GuestRef<FileRequest> DeleteRequest(std::string_view path) {
    // The record always lies at the same address, so a test frees the previous request before it
    // builds another. Zeroing it sets progress and status to 0.
    auto record = Record<FileRequest>(kDirectorySearchRequest);
    std::memset(record.get(), 0, sizeof(FileRequest));
    record->type = kIoRequestDeleteTree;
    record->param3 = TakePathBuffer();
    WriteString(record->param3, path);
    record->param1 = TakePathBuffer();
    // Only level 0 is marked as empty. The deeper entries of the buffer keep whatever they held.
    Store<uint32_t>(record->param1, kNoSearch);
    return record;
  }
  uint32_t SearchAt(const GuestRef<FileRequest>& record, uint32_t level) {
    // One 32-bit entry per level: level 64 is 256 bytes into the array.
    return Load<uint32_t>(record->param1 + 4 * level);
  }
};

TEST_F(DirectorySearch, APatternListsItsEntriesWithTheirInformation) {
  MakeFile("saves/a.sav", 1234);
  MakeFile("saves/b.sav", 3);
  MakeFile("saves/c.txt", 3);
  std::filesystem::create_directories(dir_.path() / "saves" / "d.sav");
  SetWriteTime(dir_.path() / "saves" / "a.sav", kMarch7th2008);
  // Without write permission for its owner the file is seen as read-only, which changes its kind.
  std::filesystem::permissions(dir_.path() / "saves" / "b.sav", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);

  const int32_t search = Run([&](uint32_t w) { return FindFirstFileAsync(Text("game:\\saves\\*.sav"), kInfo, 0, w); });
  ASSERT_GT(search, 0);
  EXPECT_STREQ(Info()->name, "a.sav");
  EXPECT_EQ(Info()->size, 1234u);
  // The fields from zero onwards: 0, then second 9, minute 5, hour 13, day 7 and month 3, for
  // 13:05:09 on 7 March.
  const uint8_t time_bytes[] = {0, 9, 5, 13, 7, 3};
  EXPECT_EQ(std::memcmp(&Info()->zero, time_bytes, sizeof(time_bytes)), 0);
  EXPECT_EQ(Info()->year, 2008);
  EXPECT_EQ(Info()->kind, 22u);

  struct Entry {
    const char* name;
    uint32_t kind;
  };
  // A writable file is kind 22 and a read-only one 20; a writable directory is 14. The pattern
  // looks at names only, so the directory d.sav is listed too, while c.txt is not.
  const Entry rest[] = {{"b.sav", 20}, {"d.sav", 14}};
  for (const Entry& e : rest) {
    EXPECT_EQ(Run([&](uint32_t w) { return FindNextFileAsync(search, kInfo, 0, w); }), 0);
    EXPECT_STREQ(Info()->name, e.name);
    EXPECT_EQ(Info()->kind, e.kind);
  }
  // Asks twice, since reaching the end must not close the search: its id has to remain valid for
  // FindCloseAsync.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Run([&](uint32_t w) { return FindNextFileAsync(search, kInfo, 0, w); }), kIoNoMoreEntries)
        << "the search stays open";
  }
  EXPECT_EQ(Run([&](uint32_t w) { return FindCloseAsync(search, 0, w); }), 0);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), 1u) << "only the open-file table: the record is freed";

  // A closed record is no longer a search: refused, never freed again.
  const uint32_t reused = console::HeapAlloc(console::GetProcessHeap(), 0, 8);  // may take the record's place
  EXPECT_EQ(Run([&](uint32_t w) { return FindCloseAsync(search, 0, w); }), kIoBadArgument);
  EXPECT_EQ(Run([&](uint32_t w) { return FindNextFileAsync(search, kInfo, 0, w); }), kIoBadArgument);
  EXPECT_EQ(Run([&](uint32_t w) { return FindCloseAsync(search + 8, 0, w); }), kIoBadArgument) << "never given";
  // The open-file table and the new block. Had the stale id been freed again, it could have taken
  // the new block with it if that lies in the same place.
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), 2u);
  EXPECT_EQ(console::HeapFree(console::GetProcessHeap(), 0, reused), 1u);
}

TEST_F(DirectorySearch, AReadOnlyDirectoryIsKind12) {
  std::filesystem::create_directories(dir_.path() / "ro");
  std::filesystem::permissions(dir_.path() / "ro", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const int32_t search = Run([&](uint32_t w) { return FindFirstFileAsync(Text("game:\\r*"), kInfo, 0, w); });
  EXPECT_GT(search, 0);
  // Read-only lowers the kind by 2, for directories (14 to 12) as for files (22 to 20).
  EXPECT_EQ(Info()->kind, 12u);
  std::filesystem::permissions(dir_.path() / "ro", std::filesystem::perms::owner_all);
  EXPECT_EQ(CloseSearch(search), 0);
}

TEST_F(DirectorySearch, SearchesReportTheirErrors) {
  MakeFile("saves/a.sav", 1);
  struct Case {
    std::string pattern;
    int32_t status;
  };
  // A folder without a match and a missing folder give different errors: file not found for the
  // first, path not found for the second.
  const Case cases[] = {
      {"game:\\saves\\*.dat", IoSystemError(console::kErrorFileNotFound)},
      {"game:\\none\\*", IoSystemError(console::kErrorPathNotFound)},
      {"game:\\..\\*", IoSystemError(console::kErrorFileNotFound)},  // never outside the device
      {"nodev:\\*", kIoDeviceUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run([&](uint32_t w) { return FindFirstFileAsync(Text(c.pattern), kInfo, 0, w); }), c.status)
        << c.pattern;
  }
  // A pattern longer than a path buffer is refused before it is queued.
  EXPECT_EQ(FindFirstFileAsync(Text("game:\\" + std::string(253, '*')), kInfo, 0, 0), kIoBadPath);
  for (const int32_t bad : {0, -5}) {
    EXPECT_EQ(Run([&](uint32_t w) { return FindNextFileAsync(bad, kInfo, 0, w); }), kIoBadArgument);
    EXPECT_EQ(Run([&](uint32_t w) { return FindCloseAsync(bad, 0, w); }), kIoBadArgument);
  }
  // The pattern matches a.sav, so only the failed allocation can end this search. The direct call
  // returns its status without a request.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(FindFirstEntry(Text("game:\\saves\\*"), kInfo), kIoOutOfMemory);
  EXPECT_EQ(rex::memory::GeneralHeap().LiveBlocks(), 1u) << "failed searches keep no record";
}

TEST_F(DirectorySearch, FileInformationAndNewDirectories) {
  MakeFile("f.bin", 1234);
  SetWriteTime(dir_.path() / "f.bin", kMarch7th2008);
  ASSERT_EQ(GetFileInfo(Text("game:/f.bin"), kInfo), 0);
  // The name here is the full path with the slash turned into a backslash, while a search gives
  // the bare name of an entry.
  EXPECT_STREQ(Info()->name, "game:\\f.bin") << "the system path";
  EXPECT_EQ(Info()->size, 1234u);
  EXPECT_EQ(Info()->hour, 13);
  EXPECT_EQ(Info()->kind, 22u);
  EXPECT_EQ(GetFileInfo(Text("game:\\none"), kInfo), IoSystemError(console::kErrorFileNotFound));

  EXPECT_EQ(CreateDirectoryAtPath(Text("game:\\new")), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "new"));
  EXPECT_EQ(CreateDirectoryAtPath(Text("game:\\new")), IoSystemError(console::kErrorAlreadyExists));
  EXPECT_EQ(CreateDirectoryAtPath(Text("nodev:\\new")), kIoDeviceUnknown);
}

TEST_F(DirectorySearch, ATreeIsDeletedOneEntryPerStep) {
  MakeFile("t/a.txt", 1);
  MakeFile("t/b.txt", 1);
  MakeFile("t/c.txt", 1);
  std::filesystem::create_directories(dir_.path() / "t" / "sub");
  auto request = DeleteRequest("game:\\t");
  // Three files, descend, remove the subdirectory and return, remove the top.
  const uint32_t expected[] = {0, 0, 0, 0, 0, 1};
  // ASSERT stops at the first wrong result, because every later step depends on the state this one
  // left.
  for (uint32_t result : expected) ASSERT_EQ(DeleteTreeStep(kDirectorySearchRequest), result);
  EXPECT_EQ(request->status, 0);
  // Went to 1 for the subdirectory and is back at the top level.
  EXPECT_EQ(request->progress, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "t"));
  FreeIoRequest(kDirectorySearchRequest);

  // A directory without entries goes in one step; no search array, no step.
  std::filesystem::create_directories(dir_.path() / "empty");
  DeleteRequest("game:\\empty");
  EXPECT_EQ(DeleteTreeStep(kDirectorySearchRequest), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "empty"));
  FreeIoRequest(kDirectorySearchRequest);
  auto none = DeleteRequest("game:\\gone");
  // The buffer is given back before the field is cleared. Once param1 is 0, freeing the request
  // could no longer find it.
  ReturnPathBuffer(none->param1);
  none->param1 = 0;
  none->status = 77;
  EXPECT_EQ(DeleteTreeStep(kDirectorySearchRequest), 1u);
  EXPECT_EQ(none->status, 77);
  FreeIoRequest(kDirectorySearchRequest);
}

TEST_F(DirectorySearch, ATreeDeeperThan64LevelsIsRefusedWhereItGoesTooDeep) {
  std::filesystem::path deepest = dir_.path() / "t";
  // Level 0 is t itself, so the chain reaches level 65, one beyond the limit.
  for (int level = 0; level < 65; ++level) deepest /= "d";
  std::filesystem::create_directories(deepest);
  auto request = DeleteRequest("game:\\t");
  // Starts at 1 to count the last call, the one that ends the loop. 64 steps descend to level 64,
  // and the 65th finds another directory there and is refused.
  int steps = 1;
  while (DeleteTreeStep(kDirectorySearchRequest) == 0) ++steps;
  EXPECT_EQ(steps, 65);
  EXPECT_EQ(request->status, kIoTreeTooDeep);
  EXPECT_EQ(request->progress, 64);
  EXPECT_EQ(SearchAt(request, 64), kNoSearch) << "the level where it stopped is closed";
  std::vector<uint32_t> open;
  // The searches are copied out first, because freeing the request also gives up the array that
  // holds them.
  for (uint32_t level = 0; level < 64; ++level) open.push_back(SearchAt(request, level));
  FreeIoRequest(kDirectorySearchRequest);
  // CloseHandle returns 0 for a handle that is no longer open, so each of the 64 must have been
  // closed already.
  for (uint32_t search : open) EXPECT_EQ(console::CloseHandle(search), 0u) << "freeing closed every level";
  EXPECT_TRUE(std::filesystem::exists(deepest));
}

TEST_F(DirectorySearch, AFailedDeletionEndsTheRequestAndClosesItsSearch) {
  MakeFile("t/a.txt", 1);
  MakeFile("t/b.txt", 1);
  struct Case {
    console::FileCall call;
    uint32_t steps;
  };
  // The first step deletes a.txt, the second asks for the next entry and deletes b.txt, and the
  // third finds no more and removes the directory. Each failing call therefore ends the request in
  // a different step.
  const Case cases[] = {
      {console::FileCall::kDeleteFile, 1},
      {console::FileCall::kFindNextFile, 2},
      {console::FileCall::kRemoveDirectory, 3},
  };
  for (const Case& c : cases) {
    // Each case stops at another point and leaves other files behind, so the tree is built anew.
    std::filesystem::remove_all(dir_.path() / "t");
    MakeFile("t/a.txt", 1);
    MakeFile("t/b.txt", 1);
    auto request = DeleteRequest("game:\\t");
    console::FailFileCall(c.call, console::kErrorAccessDenied);
    uint32_t steps = 1;
    while (DeleteTreeStep(kDirectorySearchRequest) == 0) ++steps;
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(request->status, IoSystemError(console::kErrorAccessDenied));
    // The failed step closes its search itself and does not leave it to FreeIoRequest.
    EXPECT_EQ(SearchAt(request, 0), kNoSearch);
    FreeIoRequest(kDirectorySearchRequest);
  }
}

TEST_F(DirectorySearch, TreeDeletionRunsThroughTheWorker) {
  MakeFile("t/x/y.txt", 1);
  const uint32_t word = ResultWord();
  // A queued request comes from the allocator, unlike the one in test memory, since the worker
  // frees it after completion together with its two path buffers.
  const uint32_t request = AllocIoRequest(kIoRequestDeleteTree);
  auto record = GuestRef<FileRequest>(request);
  record->priority = 5;
  record->param3 = TakePathBuffer();
  WriteString(record->param3, "game:\\t");
  record->param1 = TakePathBuffer();
  Store<uint32_t>(record->param1, kNoSearch);
  EXPECT_EQ(AwaitResult(QueueIoRequest(request, 0, word), word), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "t"));
  AwaitWorkerIdle();
  ExpectPathBuffersFree();
}

}  // namespace
