// The console's file calls over the host file system, on guest addresses.
//
// A path is a device name, a colon and a path below the device ("game:\a\b",
// '\' or '/' between names), or a path without a device part, which names a
// path on the game device. Devices are host folders: "game" (also named
// "d"), "update" and "cache" the game data, update data and cache roots the
// runtime publishes (rex/filesystem.h), and the devices mounted with
// MountFileDevice (unmounted, "d" names the game device's folder). Device
// names and file names are matched without regard to letter case, as on the
// console. A path can never leave its device's folder: a ".." component or
// an unknown device is refused as not found, and a symbolic link that leads
// out of the folder as access denied (5). Listings, attributes, deletes and
// moves see a link as itself, never as what it points to; only opens and the
// folder of a listing follow a link, and only within the device's folder.
// Only regular files open; a pipe or device file is refused (5).
//
// Failures return the documented failure value and leave the error code for
// GetLastError (console/threads.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "rex/byte_order.h"

namespace console {

// Desired access of CreateFile.
inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kGenericWrite = 0x40000000;
// Share modes: what other opens of the same file may do while it is open.
inline constexpr uint32_t kFileShareRead = 1;
inline constexpr uint32_t kFileShareWrite = 2;
// Creation dispositions.
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;
// Flags: transfers with an overlapped record run asynchronously; without
// buffering, every transfer is whole sectors at a sector-aligned offset into
// a buffer at a multiple of 4.
inline constexpr uint32_t kFileFlagOverlapped = 0x40000000;
inline constexpr uint32_t kFileFlagNoBuffering = 0x20000000;
inline constexpr uint32_t kSectorSize = 2048;
// Attribute bits.
inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeNormal = 0x80;
// SetFilePointer origins.
inline constexpr uint32_t kFileBegin = 0;
inline constexpr uint32_t kFileCurrent = 1;
inline constexpr uint32_t kFileEnd = 2;
// GetFileAttributesEx information level.
inline constexpr uint32_t kGetFileExInfoStandard = 0;
// Failure values.
inline constexpr uint32_t kInvalidHandleValue = 0xFFFFFFFF;
inline constexpr uint32_t kInvalidFileSize = 0xFFFFFFFF;
inline constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFF;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;
inline constexpr std::size_t kMaxPath = 260;  // a path with its terminator

// A time in 100-ns units since 1 January 1601 (UTC).
struct FileTime {
  rex::be<uint32_t> low;
  rex::be<uint32_t> high;
};
static_assert(sizeof(FileTime) == 8);

// Calendar fields of a time; day of the week 0 is Sunday.
struct SystemTime {
  rex::be<uint16_t> year;
  rex::be<uint16_t> month;
  rex::be<uint16_t> dayOfWeek;
  rex::be<uint16_t> day;
  rex::be<uint16_t> hour;
  rex::be<uint16_t> minute;
  rex::be<uint16_t> second;
  rex::be<uint16_t> milliseconds;
};
static_assert(sizeof(SystemTime) == 16);

// The record of an overlapped transfer: where it starts and the event to
// signal when it has ended; the system keeps its result in the first two
// words.
struct FileOverlapped {
  rex::be<uint32_t> internal;      // 997 while the transfer runs, then its error code (0 success)
  rex::be<uint32_t> internalHigh;  // bytes moved
  rex::be<uint32_t> offset;        // file offset, low and high word
  rex::be<uint32_t> offsetHigh;
  rex::be<uint32_t> event;         // event signalled at the end, 0 none
};
static_assert(sizeof(FileOverlapped) == 20);
static_assert(offsetof(FileOverlapped, offset) == 8);
static_assert(offsetof(FileOverlapped, event) == 16);

// What GetFileAttributesEx gives.
struct FileAttributeData {
  rex::be<uint32_t> attributes;
  FileTime creationTime;
  FileTime lastAccessTime;
  FileTime lastWriteTime;
  rex::be<uint32_t> sizeHigh;
  rex::be<uint32_t> sizeLow;
};
static_assert(sizeof(FileAttributeData) == 36);

// One directory entry of a search: what the attributes tell, and the name.
struct FindData {
  FileAttributeData info;
  char fileName[kMaxPath];
};
static_assert(sizeof(FindData) == 296);
static_assert(offsetof(FindData, fileName) == 36);

// Opens or creates a file; its handle, or kInvalidHandleValue. Errors: 2 no
// such file, 3 no such folder or device, 5 a folder or a read-only file
// opened for writing, 32 an open of the file does not share the access
// asked for, or the access asked for does not share an open one, 80 exists
// (create new), 87 a bad disposition. Create always and open always succeed
// on an existing file with error 183.
uint32_t CreateFile(uint32_t path, uint32_t desired_access, uint32_t share_mode, uint32_t security_attributes,
                    uint32_t creation_disposition, uint32_t flags_and_attributes, uint32_t template_file);
// Transfer `count` bytes. With an overlapped record on a file opened with
// kFileFlagOverlapped, the transfer starts at the record's offset, the call
// returns 0 with error 997 and the record and its event tell the end;
// otherwise it runs at once (at the record's offset when one is given, else
// at the file pointer, which moves), the count goes to `count_address` and
// the result is 1. Reads at the end of the file move fewer bytes.
uint32_t ReadFile(uint32_t file, uint32_t buffer, uint32_t count, uint32_t count_address, uint32_t overlapped);
uint32_t WriteFile(uint32_t file, uint32_t buffer, uint32_t count, uint32_t count_address, uint32_t overlapped);
// The end of an overlapped transfer: its count at `count_address` and 1, or
// 0 with its error; 0 with 996 while it runs and `wait` is 0, else waits.
uint32_t GetOverlappedResult(uint32_t file, uint32_t overlapped, uint32_t count_address, uint32_t wait);
// The low word of the size (high word at `size_high_address` when not 0),
// kInvalidFileSize on failure.
uint32_t GetFileSize(uint32_t file, uint32_t size_high_address);
// The whole size as a 64-bit word at `size_address` and 1, or 0 (the same
// failures as GetFileSize).
uint32_t GetFileSizeEx(uint32_t file, uint32_t size_address);
// Moves the file pointer; the low word of the new position (high word back
// at `distance_high_address` when not 0), kInvalidSetFilePointer with 131
// for a position before the start.
uint32_t SetFilePointer(uint32_t file, int32_t distance, uint32_t distance_high_address, uint32_t origin);
// Cuts or extends the file to the file pointer.
uint32_t SetEndOfFile(uint32_t file);

// Directory search: the entries of a folder whose names match the last
// component of the pattern ('*' any run of characters, '?' one; "*.*" every
// entry), in name order, never "." or "..". FindFirstFile gives a search
// handle and the first entry (kInvalidHandleValue with 2 when nothing
// matches, 3 when the folder is missing); FindNextFile the next one (0 with
// 18 after the last). The handle is closed with CloseHandle.
uint32_t FindFirstFile(uint32_t pattern, uint32_t find_data);
uint32_t FindNextFile(uint32_t search, uint32_t find_data);

// 183 when the path exists, 3 when its folder is missing.
uint32_t CreateDirectory(uint32_t path, uint32_t security_attributes);
// 145 when the folder is not empty; 5 for a device's own folder.
uint32_t RemoveDirectory(uint32_t path);
// 5 for a folder or a read-only file, 32 while the file is open.
uint32_t DeleteFile(uint32_t path);
// 183 when the destination exists, 17 between two devices.
uint32_t MoveFile(uint32_t from, uint32_t to);
// MoveFile; with kMoveFileReplaceExisting a file at the destination is
// replaced in one step (5 when either is a folder or the destination is
// read-only, 32 while the destination is open).
inline constexpr uint32_t kMoveFileReplaceExisting = 1;
uint32_t MoveFileEx(uint32_t from, uint32_t to, uint32_t flags);
// Attribute bits, or kInvalidFileAttributes.
uint32_t GetFileAttributes(uint32_t path);
uint32_t GetFileAttributesEx(uint32_t path, uint32_t info_level, uint32_t attribute_data);
// Calendar fields of a file time; 0 for a time past the largest signed one.
uint32_t FileTimeToSystemTime(uint32_t file_time, uint32_t system_time);

// Makes `name` (without its colon) a device on the host folder `folder`, in
// place of any device of that name; false for an empty name or one holding a
// colon or a separator.
bool MountFileDevice(std::string_view name, const std::filesystem::path& folder);
void UnmountFileDevice(std::string_view name);
// Whether a write to a file of the device failed or moved fewer bytes than
// asked since the device was mounted (or since the last call); clears it.
bool TakeFileDeviceWriteFailure(std::string_view name);
// Tests: the next write moves at most `bytes` bytes and reports that count.
void LimitNextFileWrite(uint32_t bytes);
// Tests: the next write moves its first `bytes` bytes, then runs `paused`
// (on the writing thread) before it moves the rest.
void PauseNextFileWrite(uint32_t bytes, std::function<void()> paused);

// Fault injection for tests.
enum class FileCall {
  kCreateFile,
  kReadFile,
  kWriteFile,
  kGetOverlappedResult,
  kGetFileSize,
  kSetFilePointer,
  kSetEndOfFile,
  kFindFirstFile,
  kFindNextFile,
  kCreateDirectory,
  kRemoveDirectory,
  kDeleteFile,
  kMoveFile,
  kGetFileAttributes,
  kCloseHandle,  // of a file or search handle; the handle is closed all the same
};
// The next `count` calls of `call`, on any thread, fail with `error`.
void FailFileCall(FileCall call, uint32_t error, uint32_t count = 1);
// While held, overlapped transfers that start stay pending, moving nothing,
// until CompleteHeldFileTransfers runs them (in the order started).
void HoldFileTransfers(bool hold);
std::size_t HeldFileTransferCount();
std::size_t CompleteHeldFileTransfers();
// Drops the injected failures and mounted devices, and ends the hold
// (completing the held transfers).
void ResetFileSystemForTesting();

}  // namespace console
