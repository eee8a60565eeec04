/*
 * Checks the console's file calls against real folders on the host. Each test starts with a fresh
 * temporary directory whose "game" and "save" folders are mounted as devices; paths, counts and
 * records pass through fixed guest addresses, as they would from the game. A failing call is
 * judged by its return value and by the thread's last error together, so the error is reset before
 * the call. Tests can hold overlapped transfers back or make chosen calls fail, and that state is
 * reset around each test. The last tests cover thread and process-heap calls.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/files.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/threads.h"
#include "guest_test.h"
#include "host_test.h"
#include "rex/memory/guest_heap.h"
#include "rex/system/object_table.h"
#include "rex/system/xthread.h"

namespace {

using namespace console;
using vk8test::GuestMemoryTest;

// One slot for a path, 512 bytes before the second slot. Calls that take two paths need both,
// since each write to a slot replaces what it held.
constexpr uint32_t kPath = 0x40010000;
constexpr uint32_t kPath2 = 0x40010200;
constexpr uint32_t kFilesBuffer = 0x40020000;  // sector-aligned
// The small records from here up to kFilesWord lie in the 0x800 bytes that SetUp claims at this
// address; a new one must fit in there without overlap.
constexpr uint32_t kCount = 0x40010400;
constexpr uint32_t kOverlapped = 0x40010410;
constexpr uint32_t kFindData = 0x40010500;
constexpr uint32_t kTime = 0x40010700;
constexpr uint32_t kCalendar = 0x40010710;
// Used as one 32-bit word, for instance the high half of a size, and as a whole 64-bit value by
// GetFileSizeEx.
constexpr uint32_t kFilesWord = 0x40010720;

class ConsoleFiles : public GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // Mounts are not part of the fixture object, so whatever an earlier test left has to go before
    // the two devices are mounted.
    ResetFileSystemForTesting();
    game_ = dir_.path() / "game";
    save_ = dir_.path() / "save";
    std::filesystem::create_directories(game_);
    std::filesystem::create_directories(save_);
    ASSERT_TRUE(MountFileDevice("game", game_));
    ASSERT_TRUE(MountFileDevice("save", save_));
    Claim(kFilesBuffer, 0x10000);
    Claim(kCount, 0x800);
  }
  void TearDown() override {
    ResetFileSystemForTesting();
    // A test may have closed some of these handles already. The result is ignored, so a second
    // close that fails does no harm here.
    for (uint32_t handle : open_) CloseHandle(handle);
    GuestMemoryTest::TearDown();
  }

  // Returns the address so that a call can be written around it. When two paths are nested in one
  // call, they must use different slots, because C++ does not fix which argument is evaluated
  // first.
  uint32_t Path(std::string_view text, uint32_t address = kPath) {
    WriteString(address, text);
    return address;
  }
  uint32_t Open(std::string_view path, uint32_t access, uint32_t share = 0, uint32_t disposition = kOpenExisting,
                uint32_t flags = 0) {
    const uint32_t handle = CreateFile(Path(path), access, share, 0, disposition, flags, 0);
    // Just the valid handles are kept for TearDown. A test that closes one itself and goes on may
    // take it off the list.
    if (handle != kInvalidHandleValue) open_.push_back(handle);
    return handle;
  }
  // The error of a call that must fail.
  template <typename F> uint32_t ErrorOf(F call, uint32_t failure) {
    // Clearing the error first keeps an old code from passing as the new one. The call runs before
    // the error is read, so its return value and its error belong to the same failure.
    SetLastError(0);
    EXPECT_EQ(call(), failure);
    return GetLastError();
  }
  // There is a single record, so a new transfer must not be set up while one still uses it.
  // Zeroing leaves the high half of the offset at 0.
  void SetOverlapped(uint32_t offset, uint32_t event) {
    auto record = Record<FileOverlapped>(kOverlapped);
    std::memset(record.get(), 0, sizeof(FileOverlapped));
    record->offset = offset;
    record->event = event;
  }
  // Takes an explicit size, so zero bytes are kept and can be compared like others.
  std::string Bytes(uint32_t address, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(address)), size);
  }

  vk8test::TempDir dir_;
  std::filesystem::path game_, save_;
  std::vector<uint32_t> open_;
};

TEST_F(ConsoleFiles, PathsResolveOnTheirDeviceAndNeverLeaveIt) {
  dir_.Write("game/Data/Track.bin", "track");
  // Lies beside the device folders, one level above each root, where a path that climbed out with
  // ".." would find it.
  dir_.Write("secret.txt", "outside");
  dir_.Write("save/slot.dat", "slot");
  struct Case {
    const char* path;
    uint32_t error;  // 0: opens
  };
  // Two errors are kept apart: a missing folder or an unknown device is a path that is not found,
  // while a missing last name is a file that is not found. A path that climbs above its root with
  // ".." reports the second, even where folders precede the name.
  const Case cases[] = {
      {"game:\\Data\\Track.bin", 0},
      {"GAME:/data/TRACK.BIN", 0},        // names without regard to case
      {"\\Data\\Track.bin", 0},           // no device part: the game device
      {"game:\\\\Data\\.\\Track.bin", 0},  // empty and "." components
      {"save:\\slot.dat", 0},
      {"game:\\..\\secret.txt", kErrorFileNotFound},
      {"game:\\Data\\..\\..\\secret.txt", kErrorFileNotFound},
      {"save:..\\game\\Data\\Track.bin", kErrorFileNotFound},
      {"/secret.txt", kErrorFileNotFound},  // rooted on the game device, where there is none
      {"c:\\secret.txt", kErrorPathNotFound},
      {":\\secret.txt", kErrorPathNotFound},
      {"game:\\Data\\x:y", kErrorFileNotFound},
      {"game:\\Missing\\Track.bin", kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SetLastError(0);
    const uint32_t handle = Open(c.path, kGenericRead, kFileShareRead);
    if (c.error == 0) {
      EXPECT_NE(handle, kInvalidHandleValue);
    } else {
      EXPECT_EQ(handle, kInvalidHandleValue);
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "secret.txt"), "outside");
}

TEST_F(ConsoleFiles, DevicesComeFromTheDataRootsUnlessMounted) {
  // SetUp mounted this device, and a mount would hide the fallback to the data roots.
  UnmountFileDevice("game");
  EXPECT_EQ(ErrorOf([&] { return CreateFile(Path("game:\\a"), kGenericRead, 0, 0, kOpenExisting, 0, 0); },
                    kInvalidHandleValue),
            kErrorPathNotFound)
      << "no game data root published";
  const auto root = dir_.path() / "roots";
  // Each file holds the name of its own folder, so the bytes read back tell which root was used.
  for (const char* folder : {"game", "update", "cache"}) dir_.Write(std::string("roots/") + folder + "/data/x", folder);
  {
    // The roots are given as game, user, update and cache, and hold until the end of this block.
    vk8test::ScopedDataRoots roots({root / "game", root / "user", root / "update", root / "cache"});
    for (const char* device : {"game", "update", "cache"}) {
      SCOPED_TRACE(device);
      const uint32_t handle = Open(std::string(device) + ":\\data\\x", kGenericRead, kFileShareRead);
      ASSERT_NE(handle, kInvalidHandleValue);
      EXPECT_EQ(ReadFile(handle, kFilesBuffer, 16, kCount, 0), 1u);
      // The read asks for 16 bytes but the files are shorter, so the count gives the length to
      // compare.
      EXPECT_EQ(Bytes(kFilesBuffer, ReadBE<uint32_t>(kCount)), device) << "each device has its own folder";
    }
    // Device D is the game device's folder.
    const uint32_t d = Open("D:\\data\\x", kGenericRead, kFileShareRead);
    ASSERT_NE(d, kInvalidHandleValue);
    EXPECT_EQ(ReadFile(d, kFilesBuffer, 16, kCount, 0), 1u);
    EXPECT_EQ(Bytes(kFilesBuffer, ReadBE<uint32_t>(kCount)), "game");
    // The root for "cache" is still published here, so the new file turning up in the save folder
    // shows that the mount wins.
    ASSERT_TRUE(MountFileDevice("cache", save_));
    EXPECT_NE(Open("cache:\\slot.dat", kGenericWrite, 0, kCreateNew), kInvalidHandleValue);
    EXPECT_TRUE(std::filesystem::exists(save_ / "slot.dat")) << "a mount comes first";
  }
  {
    vk8test::ScopedDataRoots roots({root / "game", root / "user", {}, {}});
    // Drops the mount made above; with it in place the file would simply be created in the save
    // folder.
    UnmountFileDevice("cache");
    EXPECT_EQ(ErrorOf([&] { return CreateFile(Path("cache:\\new"), kGenericWrite, 0, 0, kCreateNew, 0, 0); },
                      kInvalidHandleValue),
              kErrorPathNotFound)
        << "no cache root: no folder, not the working directory";
  }
  // An empty root joined with "new" would be a relative path, which the host resolves in the
  // working directory.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "new"));
  // The device part of a path ends at the colon, so an empty name or one with a colon or backslash
  // could not be told apart in a path.
  EXPECT_FALSE(MountFileDevice("", game_));
  EXPECT_FALSE(MountFileDevice("a:b", game_));
  EXPECT_FALSE(MountFileDevice("a\\b", game_));
}

TEST_F(ConsoleFiles, SymbolicLinksNeverLeadOutOfTheDevice) {
  namespace fs = std::filesystem;
  dir_.Write("outside/keep.txt", "outside");
  dir_.Write("game/inside/real.txt", "inside");
  // Two links lead out of the device, a folder and a file, and two stay inside. Both kinds are
  // needed: refusing every link would also pass the first half.
  fs::create_directory_symlink(dir_.path() / "outside", game_ / "out");
  fs::create_symlink(dir_.path() / "outside" / "keep.txt", game_ / "out.txt");
  fs::create_symlink(game_ / "inside" / "real.txt", game_ / "in.txt");
  fs::create_directory_symlink(game_ / "inside", game_ / "indir");

  // Opens follow a link only within the device.
  struct OpenCase {
    const char* path;
    uint32_t access;
    uint32_t disposition;
    uint32_t error;  // 0: opens
  };
  // Creating through a link counts as leaving too. The row with kCreateAlways matters most:
  // followed blindly, it would empty keep.txt, whose contents are compared at the end.
  const OpenCase opens[] = {
      {"game:\\out\\keep.txt", kGenericRead, kOpenExisting, kErrorAccessDenied},
      {"game:\\out\\new.txt", kGenericWrite, kCreateNew, kErrorAccessDenied},
      {"game:\\out.txt", kGenericRead, kOpenExisting, kErrorAccessDenied},
      {"game:\\out.txt", kGenericWrite, kCreateAlways, kErrorAccessDenied},
      {"game:\\in.txt", kGenericRead, kOpenExisting, 0},
      {"game:\\indir\\real.txt", kGenericRead, kOpenExisting, 0},
  };
  for (const OpenCase& c : opens) {
    SCOPED_TRACE(c.path);
    SetLastError(0);
    const uint32_t handle = Open(c.path, c.access, kFileShareRead, c.disposition);
    EXPECT_EQ(handle == kInvalidHandleValue, c.error != 0);
    // Holds for the successful opens as well, which must leave the error at 0.
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(ErrorOf([&] { return FindFirstFile(Path("game:\\out\\*"), kFindData); }, kInvalidHandleValue),
            kErrorAccessDenied)
      << "no listing through a link out";

  // Listings and attributes show a link as itself, not as a folder.
  const uint32_t search = FindFirstFile(Path("game:\\o*"), kFindData);
  ASSERT_NE(search, kInvalidHandleValue);
  // Both "out" and "out.txt" match, and entries come in name order, so the folder link is first.
  EXPECT_STREQ(rex::GuestRef<FindData>(kFindData)->fileName, "out");
  EXPECT_EQ(rex::GuestRef<FindData>(kFindData)->info.attributes & kFileAttributeDirectory, 0u);
  CloseHandle(search);
  EXPECT_EQ(GetFileAttributes(Path("game:\\out")) & kFileAttributeDirectory, 0u);
  // Since the link is not shown as a folder, RemoveDirectory refuses it and DeleteFile further
  // down is the call that removes it.
  EXPECT_EQ(ErrorOf([&] { return RemoveDirectory(Path("game:\\out")); }, 0u), kErrorDirectory);

  // Deletes and moves act on the link.
  EXPECT_EQ(MoveFile(Path("game:\\out.txt"), Path("game:\\moved.txt", kPath2)), 1u);
  EXPECT_TRUE(fs::is_symlink(game_ / "moved.txt"));
  EXPECT_EQ(DeleteFile(Path("game:\\moved.txt")), 1u);
  EXPECT_EQ(DeleteFile(Path("game:\\out")), 1u);
  // symlink_status looks at the link itself; a plain exists would follow it and answer for the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(game_ / "out")));
  EXPECT_EQ(vk8test::ReadFile(dir_.path() / "outside" / "keep.txt"), "outside");
  EXPECT_FALSE(fs::exists(dir_.path() / "outside" / "new.txt"));
}

TEST_F(ConsoleFiles, PipesAndDeviceFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((game_ / "pipe").c_str(), 0666), 0);
  // An open of a pipe with no writer would wait for ever; it is refused at
  // once for reading and for writing.
  for (uint32_t access : {kGenericRead, kGenericWrite}) {
    EXPECT_EQ(ErrorOf([&] { return CreateFile(Path("game:\\pipe"), access, 0, 0, kOpenExisting, 0, 0); },
                      kInvalidHandleValue),
              kErrorAccessDenied);
  }
  // The null device would open at once, so waiting is not the reason here: whatever is not a plain
  // file or folder is refused.
  ASSERT_TRUE(MountFileDevice("dev", "/dev"));
  EXPECT_EQ(ErrorOf([&] { return CreateFile(Path("dev:\\null"), kGenericRead, 0, 0, kOpenExisting, 0, 0); },
                    kInvalidHandleValue),
            kErrorAccessDenied);
}

TEST_F(ConsoleFiles, MoveFileExReplacesOnlyAWritableClosedFile) {
  dir_.Write("game/new.txt", "new");
  dir_.Write("game/old.txt", "old contents");
  dir_.Write("game/ro.txt", "read-only");
  std::filesystem::create_directories(game_ / "dir");
  // Taking away the owner's write permission on the host is what makes the file read-only to the
  // console calls.
  std::filesystem::permissions(game_ / "ro.txt", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  struct Case {
    const char* to;
    uint32_t flags;
    uint32_t error;
  };
  // new.txt is the source of each row, so a refused move must leave it in place or the following
  // rows would fail with another error.
  const Case cases[] = {
      {"game:\\old.txt", 0, kErrorAlreadyExists},
      {"game:\\ro.txt", kMoveFileReplaceExisting, kErrorAccessDenied},
      {"game:\\dir", kMoveFileReplaceExisting, kErrorAccessDenied},
      {"save:\\old.txt", kMoveFileReplaceExisting, kErrorNotSameDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    EXPECT_EQ(ErrorOf([&] { return MoveFileEx(Path("game:\\new.txt"), Path(c.to, kPath2), c.flags); }, 0u), c.error);
  }
  const uint32_t open = Open("game:\\old.txt", kGenericRead, kFileShareRead);
  ASSERT_NE(open, kInvalidHandleValue);
  // Written once and used by both moves below, because nothing else touches the second slot in
  // between.
  Path("game:\\old.txt", kPath2);
  EXPECT_EQ(ErrorOf([&] { return MoveFileEx(Path("game:\\new.txt"), kPath2, kMoveFileReplaceExisting); }, 0u),
            kErrorSharingViolation);
  CloseHandle(open);
  // Closed by hand just above, so TearDown has no need to close it again.
  open_.pop_back();
  // The same call that was refused a moment ago; the closed handle is the one difference.
  EXPECT_EQ(MoveFileEx(Path("game:\\new.txt"), kPath2, kMoveFileReplaceExisting), 1u);
  EXPECT_EQ(vk8test::ReadFile(game_ / "old.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(game_ / "new.txt"));
}

TEST_F(ConsoleFiles, CreateFileFollowsItsDispositionAndAccess) {
  dir_.Write("game/old.txt", "old contents");
  dir_.Write("game/locked.txt", "x");
  std::filesystem::permissions(game_ / "locked.txt", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  std::filesystem::create_directories(game_ / "folder");
  struct Case {
    const char* path;
    uint32_t access;
    uint32_t disposition;
    uint32_t error;  // the last error after the call
    bool opens;
  };
  // The rows run in order on the same files. Opening an existing file with kOpenAlways or
  // kCreateAlways succeeds and still sets the error to "already exists". Truncating needs write
  // access, so asking for it with read access alone is a bad parameter. The final row empties
  // old.txt, which the size check after the loop relies on.
  const Case cases[] = {
      {"game:\\old.txt", kGenericRead, kOpenExisting, 0, true},
      {"game:\\none.txt", kGenericRead, kOpenExisting, kErrorFileNotFound, false},
      {"game:\\old.txt", kGenericWrite, kCreateNew, kErrorFileExists, false},
      {"game:\\new.txt", kGenericWrite, kCreateNew, 0, true},
      {"game:\\none\\new.txt", kGenericWrite, kCreateAlways, kErrorPathNotFound, false},
      {"game:\\old.txt", kGenericRead, kOpenAlways, kErrorAlreadyExists, true},
      {"game:\\other.txt", kGenericWrite, kOpenAlways, 0, true},
      {"game:\\old.txt", kGenericRead, kTruncateExisting, kErrorInvalidParameter, false},
      {"game:\\old.txt", kGenericRead, 6, kErrorInvalidParameter, false},
      {"game:\\folder", kGenericRead, kOpenExisting, kErrorAccessDenied, false},
      {"game:\\locked.txt", kGenericWrite, kOpenExisting, kErrorAccessDenied, false},
      {"game:\\locked.txt", kGenericRead, kOpenExisting, 0, true},
      {"game:\\old.txt", kGenericWrite, kCreateAlways, kErrorAlreadyExists, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // An arbitrary value that no row expects, so a successful open must set the error to 0 itself.
    SetLastError(1234);
    // Handles from earlier rows stay open until TearDown. Sharing both reading and writing keeps
    // them from blocking a later row on the same file.
    const uint32_t handle = Open(c.path, c.access, kFileShareRead | kFileShareWrite, c.disposition);
    EXPECT_EQ(handle != kInvalidHandleValue, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(std::filesystem::file_size(game_ / "old.txt"), 0u) << "create always truncates";
  EXPECT_TRUE(std::filesystem::exists(game_ / "new.txt"));
}

TEST_F(ConsoleFiles, ShareModesRefuseConflictingOpens) {
  dir_.Write("game/f.bin", "data");
  struct Case {
    uint32_t first_access, first_share, second_access, second_share;
    bool second_opens;
  };
  // The check goes both ways: the second open's access must be allowed by the first one's share
  // mode, and the first one's access by the second's. Row three fails on the second half, as the
  // first handle reads and the second shares nothing. The last row passes because the first handle
  // only writes, which the second shares.
  const Case cases[] = {
      {kGenericRead, kFileShareRead, kGenericRead, kFileShareRead, true},
      {kGenericRead, kFileShareRead, kGenericWrite, kFileShareRead, false},
      {kGenericRead, kFileShareRead, kGenericRead, 0, false},
      {kGenericRead | kGenericWrite, 0, kGenericRead, kFileShareRead | kFileShareWrite, false},
      {kGenericWrite, kFileShareRead | kFileShareWrite, kGenericRead, kFileShareWrite, true},
  };
  for (const Case& c : cases) {
    const uint32_t first = Open("game:\\f.bin", c.first_access, c.first_share);
    ASSERT_NE(first, kInvalidHandleValue);
    SetLastError(0);
    // Spelled in the other case, so the conflict must be found by file and not by the text of the
    // path.
    const uint32_t second = Open("game:\\F.BIN", c.second_access, c.second_share);
    EXPECT_EQ(second != kInvalidHandleValue, c.second_opens);
    if (!c.second_opens) {
      EXPECT_EQ(GetLastError(), kErrorSharingViolation);
    } else {
      EXPECT_EQ(CloseHandle(second), 1u);
    }
    // Both handles must be gone before the next row, or its first open could be refused by the
    // leftovers.
    EXPECT_EQ(CloseHandle(first), 1u);
    open_.clear();
  }
  // Once the last open is closed, any access is possible again.
  EXPECT_NE(Open("game:\\f.bin", kGenericWrite, 0), kInvalidHandleValue);
}

TEST_F(ConsoleFiles, SynchronousTransfersMoveTheFilePointer) {
  const uint32_t file = Open("game:\\f.bin", kGenericRead | kGenericWrite, 0, kCreateAlways);
  ASSERT_NE(file, kInvalidHandleValue);
  WriteString(kFilesBuffer, "0123456789");
  ASSERT_EQ(WriteFile(file, kFilesBuffer, 10, kCount, 0), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kCount), 10u);
  EXPECT_EQ(GetFileSize(file, 0), 10u);

  EXPECT_EQ(SetFilePointer(file, 4, 0, kFileBegin), 4u);
  // Asks for 100 bytes from offset 4 of a 10-byte file. A short read is a success, and the count
  // tells how much arrived.
  ASSERT_EQ(ReadFile(file, kFilesBuffer + 100, 100, kCount, 0), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kCount), 6u) << "the end of the file ends the read";
  EXPECT_EQ(Bytes(kFilesBuffer + 100, 6), "456789");
  // Three before the end at 10 is 7, and one further from there is 8.
  EXPECT_EQ(SetFilePointer(file, -3, 0, kFileEnd), 7u);
  EXPECT_EQ(SetFilePointer(file, 1, 0, kFileCurrent), 8u);
  // The high half of a 64-bit distance: 1 << 32 plus 5 is 0x100000005. The call returns the low
  // half and writes the high half back here.
  WriteBE<uint32_t>(kFilesWord, 1);
  EXPECT_EQ(SetFilePointer(file, 5, kFilesWord, kFileBegin), 5u) << "the high word makes 0x100000005";
  EXPECT_EQ(ReadBE<uint32_t>(kFilesWord), 1u);
  EXPECT_EQ(ErrorOf([&] { return SetFilePointer(file, -1, 0, kFileBegin); }, kInvalidSetFilePointer),
            kErrorNegativeSeek);

  EXPECT_EQ(SetFilePointer(file, 3, 0, kFileBegin), 3u);
  // The file is cut where the pointer stands, so the move to 3 has to come first. Just "012"
  // remains.
  EXPECT_EQ(SetEndOfFile(file), 1u);
  // Filled beforehand so that the 0 read back must have been written by the call.
  WriteBE<uint32_t>(kFilesWord, 0xFFFF);
  EXPECT_EQ(GetFileSize(file, kFilesWord), 3u);
  EXPECT_EQ(ReadBE<uint32_t>(kFilesWord), 0u);
  WriteBE<uint64_t>(kFilesWord, ~uint64_t{0});
  EXPECT_EQ(GetFileSizeEx(file, kFilesWord), 1u);
  EXPECT_EQ(ReadBE<uint64_t>(kFilesWord), 3u);
  EXPECT_EQ(vk8test::ReadFile(game_ / "f.bin"), "012");

  // kCreateAlways may make the file even with read access, but the handle still cannot change its
  // contents.
  const uint32_t reader = Open("game:\\r.bin", kGenericRead, kFileShareRead, kCreateAlways);
  EXPECT_EQ(ErrorOf([&] { return WriteFile(reader, kFilesBuffer, 1, kCount, 0); }, 0u), kErrorAccessDenied);
  EXPECT_EQ(ErrorOf([&] { return SetEndOfFile(reader); }, 0u), kErrorAccessDenied);
  EXPECT_EQ(ErrorOf([&] { return ReadFile(0x1234, kFilesBuffer, 1, kCount, 0); }, 0u), kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return GetFileSize(0x1234, 0); }, kInvalidFileSize), kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return GetFileSizeEx(0x1234, kFilesWord); }, 0u), kErrorInvalidHandle);
}

TEST_F(ConsoleFiles, OverlappedTransfersPendAndSignalTheirEvent) {
  // The contents change from a to b at byte 4096, and the file ends at 4196.
  dir_.Write("game/f.bin", std::string(4096, 'a') + std::string(100, 'b'));
  const uint32_t file = Open("game:\\f.bin", kGenericRead, kFileShareRead, kOpenExisting, kFileFlagOverlapped);
  // Resets itself when a wait succeeds, so each wait below uses up one signal and the next
  // transfer starts with the event unsignalled.
  const uint32_t event = CreateEvent(0, 0, 0, 0);
  open_.push_back(event);

  SetOverlapped(4090, event);
  // An accepted overlapped read returns 0 with "pending" as the error, which is not a failure. The
  // byte count is fetched later with GetOverlappedResult.
  EXPECT_EQ(ErrorOf([&] { return ReadFile(file, kFilesBuffer, 100, 0, kOverlapped); }, 0u), kErrorIoPending);
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitObject0);
  ASSERT_EQ(GetOverlappedResult(file, kOverlapped, kCount, 0), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kCount), 100u);
  // From offset 4090 there are six a's before the b's begin at 4096.
  EXPECT_EQ(Bytes(kFilesBuffer, 8), "aaaaaabb");

  // Held: nothing moves until the transfer is completed.
  HoldFileTransfers(true);
  Claim(kFilesBuffer, 16);
  // The first transfer left a's in the buffer. Zeroing it makes visible that the held read has not
  // written yet.
  std::memset(rex::GuestToHost(kFilesBuffer), 0, 16);
  SetOverlapped(4096, event);
  EXPECT_EQ(ErrorOf([&] { return ReadFile(file, kFilesBuffer, 200, 0, kOverlapped); }, 0u), kErrorIoPending);
  EXPECT_EQ(HeldFileTransferCount(), 1u);
  EXPECT_EQ(ErrorOf([&] { return GetOverlappedResult(file, kOverlapped, kCount, 0); }, 0u), kErrorIoIncomplete);
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitTimeout);
  EXPECT_EQ(Bytes(kFilesBuffer, 1), std::string(1, '\0'));

  // The main thread is about to block until the transfer ends, so another thread has to complete
  // it. It first waits until one transfer is held, as completing an empty list would release
  // nothing.
  std::thread completer([] {
    vk8test::AwaitTrue([] { return HeldFileTransferCount() == 1; });
    CompleteHeldFileTransfers();
  });
  EXPECT_EQ(GetOverlappedResult(file, kOverlapped, kCount, 1), 1u) << "waits for the end";
  completer.join();
  // The read asked for 200 bytes at 4096, but the file has just 100 left.
  EXPECT_EQ(ReadBE<uint32_t>(kCount), 100u);
  EXPECT_EQ(Bytes(kFilesBuffer, 100), std::string(100, 'b'));
  // Waiting for the result did not use up the event's signal, so this wait still succeeds at once.
  EXPECT_EQ(WaitForSingleObject(event, 0), kWaitObject0);
}

TEST_F(ConsoleFiles, UnbufferedTransfersAreWholeSectorsAtAlignedOffsets) {
  dir_.Write("game/f.bin", std::string(3 * kSectorSize, 's'));
  const uint32_t file =
      Open("game:\\f.bin", kGenericRead, kFileShareRead, kOpenExisting, kFileFlagOverlapped | kFileFlagNoBuffering);
  struct Case {
    uint32_t offset, buffer, count;
    bool accepted;
  };
  // Offset and count must be whole multiples of the sector size, but the buffer needs less: 4
  // bytes past the aligned address is accepted and 2 bytes past is not.
  const Case cases[] = {
      {0, kFilesBuffer, kSectorSize, true},
      {kSectorSize, kFilesBuffer + 4, 2 * kSectorSize, true},
      {10, kFilesBuffer, kSectorSize, false},
      {0, kFilesBuffer, 100, false},
      {0, kFilesBuffer + 2, kSectorSize, false},
  };
  for (const Case& c : cases) {
    SetOverlapped(c.offset, 0);
    SetLastError(0);
    // The return value is ignored because an accepted and a refused read both give 0; the last
    // error separates them.
    ReadFile(file, c.buffer, c.count, 0, kOverlapped);
    EXPECT_EQ(GetLastError(), c.accepted ? kErrorIoPending : kErrorInvalidParameter) << c.offset << " " << c.count;
  }
}

TEST_F(ConsoleFiles, FindListsMatchingEntriesInNameOrder) {
  dir_.Write("game/saves/b.sav", "12345");
  dir_.Write("game/saves/a.sav", "1");
  dir_.Write("game/saves/notes.txt", "");
  dir_.Write("game/saves/abc.txt", "");
  std::filesystem::create_directories(game_ / "saves" / "old");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
    uint32_t error;  // when nothing matches
  };
  // "*.*" also matches "old", which has no dot, and letter case does not matter. The list never
  // contains "." or "..". No match in an existing folder and a missing folder give different
  // errors.
  const Case cases[] = {
      {"game:\\saves\\*", {"a.sav", "abc.txt", "b.sav", "notes.txt", "old"}, 0},
      {"game:\\saves\\*.*", {"a.sav", "abc.txt", "b.sav", "notes.txt", "old"}, 0},
      {"game:\\SAVES\\*.SAV", {"a.sav", "b.sav"}, 0},
      {"game:\\saves\\a?c.txt", {"abc.txt"}, 0},
      {"game:\\saves\\b.sav", {"b.sav"}, 0},
      {"game:\\saves\\*.dat", {}, kErrorFileNotFound},
      {"game:\\none\\*", {}, kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    SetLastError(0);
    const uint32_t search = FindFirstFile(Path(c.pattern), kFindData);
    if (c.names.empty()) {
      EXPECT_EQ(search, kInvalidHandleValue);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_NE(search, kInvalidHandleValue);
    std::vector<std::string> names;
    // FindFirstFile has already delivered the first entry, so the name is taken before asking for
    // the next one.
    do {
      names.push_back(rex::GuestRef<FindData>(kFindData)->fileName);
    } while (FindNextFile(search, kFindData) != 0);
    EXPECT_EQ(GetLastError(), kErrorNoMoreFiles);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(CloseHandle(search), 1u);
  }

  const uint32_t search = FindFirstFile(Path("game:\\saves\\b*"), kFindData);
  // A view of the guest record, not a copy: after the later search for "o*" the same variable
  // shows the folder's entry.
  auto data = rex::GuestRef<FindData>(kFindData);
  EXPECT_EQ(data->info.sizeLow, 5u);
  EXPECT_EQ(data->info.attributes, kFileAttributeNormal);
  CloseHandle(search);
  CloseHandle(FindFirstFile(Path("game:\\saves\\o*"), kFindData));
  EXPECT_EQ(data->info.attributes, kFileAttributeDirectory);
  EXPECT_EQ(ErrorOf([&] { return FindNextFile(search, kFindData); }, 0u), kErrorInvalidHandle) << "closed";
}

TEST_F(ConsoleFiles, DirectoryAndFileOperationsReportTheirErrors) {
  dir_.Write("game/dir/file.txt", "x");
  dir_.Write("game/ro.txt", "x");
  std::filesystem::permissions(game_ / "ro.txt", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  struct Step {
    const char* first;
    const char* second;
    int operation;  // 0 create dir, 1 remove dir, 2 delete file, 3 move, 4 attributes
    uint32_t error;
  };
  // Order matters, since the steps share files. "new" is created before it is removed, "dir" still
  // holds file.txt when its removal is tried, and the move to moved.txt must come before the steps
  // that query and delete it.
  const Step steps[] = {
      {"game:\\dir", nullptr, 0, kErrorAlreadyExists},
      {"game:\\a\\b", nullptr, 0, kErrorPathNotFound},
      {"game:\\new", nullptr, 0, 0},
      {"game:\\dir", nullptr, 1, kErrorDirectoryNotEmpty},
      {"game:\\dir\\file.txt", nullptr, 1, kErrorDirectory},
      {"game:\\", nullptr, 1, kErrorAccessDenied},
      {"game:\\gone", nullptr, 1, kErrorFileNotFound},
      {"game:\\new", nullptr, 1, 0},
      {"game:\\dir", nullptr, 2, kErrorAccessDenied},
      {"game:\\ro.txt", nullptr, 2, kErrorAccessDenied},
      {"game:\\gone.txt", nullptr, 2, kErrorFileNotFound},
      {"game:\\dir\\file.txt", "game:\\ro.txt", 3, kErrorAlreadyExists},
      {"game:\\dir\\file.txt", "save:\\file.txt", 3, kErrorNotSameDevice},
      {"game:\\gone.txt", "game:\\x.txt", 3, kErrorFileNotFound},
      {"game:\\dir\\file.txt", "game:\\moved.txt", 3, 0},
      {"game:\\moved.txt", nullptr, 4, 0},
      {"game:\\gone\\x.txt", nullptr, 4, kErrorPathNotFound},
      {"game:\\moved.txt", nullptr, 2, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.first);
    Path(s.first);
    if (s.second) Path(s.second, kPath2);
    SetLastError(0);
    uint32_t result = 0;
    switch (s.operation) {
      case 0: result = CreateDirectory(kPath, 0); break;
      case 1: result = RemoveDirectory(kPath); break;
      case 2: result = DeleteFile(kPath); break;
      case 3: result = MoveFile(kPath, kPath2); break;
      // This call fails with kInvalidFileAttributes instead of 0, so the comparison turns it into
      // the same success value as the others.
      case 4: result = GetFileAttributes(kPath) != kInvalidFileAttributes; break;
    }
    EXPECT_EQ(result != 0, s.error == 0);
    EXPECT_EQ(GetLastError(), s.error);
  }
  EXPECT_FALSE(std::filesystem::exists(game_ / "new"));
  EXPECT_FALSE(std::filesystem::exists(game_ / "moved.txt"));

  // An open file can be neither deleted nor moved.
  dir_.Write("game/open.txt", "x");
  // The handle stays open until TearDown, which is what makes both calls below fail.
  Open("game:\\open.txt", kGenericRead, kFileShareRead);
  EXPECT_EQ(ErrorOf([&] { return DeleteFile(Path("game:\\open.txt")); }, 0u), kErrorSharingViolation);
  Path("game:\\moved.txt", kPath2);
  EXPECT_EQ(ErrorOf([&] { return MoveFile(Path("game:\\open.txt"), kPath2); }, 0u), kErrorSharingViolation);
}

TEST_F(ConsoleFiles, AttributesAndTimesDescribeTheEntry) {
  dir_.Write("game/f.bin", std::string(1234, 'x'));
  timespec times[2] = {{1204895109, 0}, {1204895109, 0}};  // 2008-03-07 13:05:09 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, (game_ / "f.bin").c_str(), times, 0), 0);
  ASSERT_EQ(GetFileAttributesEx(Path("game:\\f.bin"), kGetFileExInfoStandard, kFindData), 1u);
  auto data = rex::GuestRef<FileAttributeData>(kFindData);
  EXPECT_EQ(data->attributes, kFileAttributeNormal);
  EXPECT_EQ(data->sizeLow, 1234u);
  EXPECT_EQ(data->sizeHigh, 0u);
  // The time is stored as two 32-bit halves and has to be joined before it can be compared.
  const uint64_t write_time = uint64_t{data->lastWriteTime.high} << 32 | data->lastWriteTime.low;
  // File times count units of 100 ns from the start of 1601. 11644473600 is the number of seconds
  // from then to 1970, where host times start, and a second has 10000000 units.
  EXPECT_EQ(write_time, (1204895109ull + 11644473600ull) * 10000000ull);
  // kPath still holds the file's path, so the unknown information level is the only thing wrong
  // with this call.
  EXPECT_EQ(ErrorOf([&] { return GetFileAttributesEx(kPath, 1, kFindData); }, 0u), kErrorInvalidParameter);
  EXPECT_EQ(GetFileAttributes(Path("game:\\")), kFileAttributeDirectory);
}

TEST_F(ConsoleFiles, FileTimesBecomeCalendarFields) {
  struct Case {
    uint64_t time;
    uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
  };
  // Weekdays count from Sunday as 0, so 1601 began on a Monday. The extra 1234567 units are
  // 123.4567 ms, and the fraction is dropped to give 123.
  const Case cases[] = {
      {0, 1601, 1, 1, 1, 0, 0, 0, 0},
      {(1204895109ull + 11644473600ull) * 10000000ull + 1234567, 2008, 3, 5, 7, 13, 5, 9, 123},
      {(951782400ull + 11644473600ull) * 10000000ull, 2000, 2, 2, 29, 0, 0, 0, 0},  // a leap day
      {(1735689599ull + 11644473600ull) * 10000000ull, 2024, 12, 2, 31, 23, 59, 59, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    // The low half comes first in memory, although each half is itself stored big-endian.
    WriteBE<uint32_t>(kTime, uint32_t(c.time));
    WriteBE<uint32_t>(kTime + 4, uint32_t(c.time >> 32));
    ASSERT_EQ(FileTimeToSystemTime(kTime, Record<SystemTime>(kCalendar).address()), 1u);
    auto t = rex::GuestRef<SystemTime>(kCalendar);
    EXPECT_EQ(t->year, c.year);
    EXPECT_EQ(t->month, c.month);
    EXPECT_EQ(t->dayOfWeek, c.day_of_week);
    EXPECT_EQ(t->day, c.day);
    EXPECT_EQ(t->hour, c.hour);
    EXPECT_EQ(t->minute, c.minute);
    EXPECT_EQ(t->second, c.second);
    EXPECT_EQ(t->milliseconds, c.milliseconds);
  }
  // Sets the top bit of the 64-bit time, which would be negative as a signed number; such times
  // are refused, not converted.
  WriteBE<uint32_t>(kTime + 4, 0x80000000);
  EXPECT_EQ(ErrorOf([&] { return FileTimeToSystemTime(kTime, kCalendar); }, 0u), kErrorInvalidParameter);
}

TEST_F(ConsoleFiles, InjectedFailuresHitTheNextCallsOnly) {
  dir_.Write("game/f.bin", "abc");
  // The third argument is how many calls fail. Two opens take the error and the third goes
  // through; without the argument, one call fails.
  FailFileCall(FileCall::kCreateFile, kErrorDeviceNotConnected, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ErrorOf([&] { return Open("game:\\f.bin", kGenericRead, kFileShareRead); }, kInvalidHandleValue),
              kErrorDeviceNotConnected);
  }
  const uint32_t file = Open("game:\\f.bin", kGenericRead, kFileShareRead);
  ASSERT_NE(file, kInvalidHandleValue);

  FailFileCall(FileCall::kGetFileSize, kErrorReadFault);
  EXPECT_EQ(ErrorOf([&] { return GetFileSize(file, 0); }, kInvalidFileSize), kErrorReadFault);
  EXPECT_EQ(GetFileSize(file, 0), 3u);

  FailFileCall(FileCall::kCloseHandle, kErrorDeviceNotConnected);
  // Closing the event must not use up the planned failure, which would otherwise be gone before
  // the file is closed.
  const uint32_t event = CreateEvent(0, 0, 0, 0);
  EXPECT_EQ(CloseHandle(event), 1u) << "only file and search handles take the failure";
  // Reports the error but still closes the handle, so a caller must not try again with it.
  EXPECT_EQ(ErrorOf([&] { return CloseHandle(file); }, 0u), kErrorDeviceNotConnected);
  open_.clear();
  EXPECT_EQ(ErrorOf([&] { return CloseHandle(file); }, 0u), kErrorInvalidHandle) << "closed all the same";
}

// ---- thread and heap calls of the file layer --------------------------------------

TEST_F(ConsoleFiles, ExitCodesPrioritiesAndLastErrorsBelongToTheirThread) {
  std::atomic<bool> release{false};
  // Runs as the guest thread's code. It sets an error of its own and then waits for the flag, so
  // the main thread can examine it while it is certainly alive.
  const uint32_t routine = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) {
    SetLastError(77);
    vk8test::AwaitTrue([&] { return release.load(); });
    ExitThread(42);
  });
  const uint32_t thread = CreateThread(0, 0, routine, 0, 0, 0);
  open_.push_back(thread);
  SetLastError(5);
  ASSERT_EQ(GetExitCodeThread(thread, Record<rex::be<uint32_t>>(kFilesWord).address()), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kFilesWord), kStillActive);
  EXPECT_EQ(SetThreadPriority(thread, 1), 1u);
  // Reads the priority from the kernel object behind the handle, because the return value alone
  // would not show that it was stored.
  EXPECT_EQ(rex::system::ObjectTable::Get()
                .LookupHandle<rex::system::XThread>(thread, rex::system::XObject::Type::kThread)
                ->priority(),
            1);
  EXPECT_EQ(ErrorOf([&] { return SetThreadPriority(thread, 7); }, 0u), kErrorInvalidParameter);
  // Lets the thread run on to ExitThread. The wait below has no time limit and would never return
  // without this.
  release = true;
  EXPECT_EQ(WaitForSingleObject(thread, kInfinite), kWaitObject0);
  EXPECT_EQ(GetExitCodeThread(thread, kFilesWord), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kFilesWord), 42u);
  SetLastError(5);
  EXPECT_EQ(GetLastError(), 5u) << "the other thread's error stays its own";
  EXPECT_EQ(ErrorOf([&] { return GetExitCodeThread(0x1234, kFilesWord); }, 0u), kErrorInvalidHandle);
  EXPECT_EQ(ErrorOf([&] { return SetThreadPriority(0x1234, 0); }, 0u), kErrorInvalidHandle);
}

TEST_F(ConsoleFiles, ProcessHeapBlocks) {
  const uint32_t heap = GetProcessHeap();
  const uint32_t block = HeapAlloc(heap, kHeapZeroMemory, 64);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(Bytes(block, 64), std::string(64, '\0'));
  EXPECT_EQ(HeapFree(heap, 0, block), 1u);
  // A block that was already freed is reported as a bad parameter.
  EXPECT_EQ(ErrorOf([&] { return HeapFree(heap, 0, block); }, 0u), kErrorInvalidParameter);
  // Makes just the next allocation fail, so running out of memory can be tested without filling
  // the heap.
  rex::memory::GeneralHeap().FailNextAllocationsForTesting(1);
  EXPECT_EQ(ErrorOf([&] { return HeapAlloc(heap, 0, 8); }, 0u), kErrorNotEnoughMemory);
}

}  // namespace
