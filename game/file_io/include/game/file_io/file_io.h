// The file layer: the game's access to files through one I/O worker thread.
//
// Callers on any thread queue requests by priority (smaller numbers run
// first, equal priorities in the order queued) and get a request id back;
// the worker runs them one at a time and completes each through its
// completion routine, a guest routine called on the worker with (request id,
// status, user word), or, without a routine, by storing the status at the
// address in the user word (none when 0). Caller buffers and records must
// stay valid until the completion.
//
// Every operation returns one signed word: a result (handle number, request
// id, byte count, position, size, search record, 0) or a negative status.
// Files are named by game paths: a device name, a colon and a path below it
// (game_paths in file_layer.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/byte_order.h"
#include "rex/ppc/function_table.h"

namespace game {

// Statuses.
inline constexpr int32_t kIoDeviceUnknown = -0x1000001;   // no such device, or a device part over 14 characters
inline constexpr int32_t kIoBadPath = -0x1000002;         // a path or pattern over 258 characters; a mapping without ':'
inline constexpr int32_t kIoNoFreeSlot = -0x1000003;      // 16 files are open
inline constexpr int32_t kIoBadArgument = -0x1000004;     // a handle number that is not open, no completion routine ...
inline constexpr int32_t kIoNoFreeRequest = -0x1000005;   // the request pool stayed full
inline constexpr int32_t kIoOutOfMemory = -0x1000008;
inline constexpr int32_t kIoWatchDisabled = -0x1000006;   // the storage-device watch is not enabled
inline constexpr int32_t kIoNoEnumeration = -0x1000009;   // an enumeration step without its block
inline constexpr int32_t kIoTreeTooDeep = -0x100000A;     // a tree deeper than 64 levels
inline constexpr int32_t kIoWrongKind = -0x100000B;       // a directory, file or existing entry where none may be
inline constexpr int32_t kIoStartFailed = -0x100000D;     // the layer failed to start
inline constexpr int32_t kIoStopped = -0x100000E;         // the layer is stopped
inline constexpr int32_t kIoPathTooLong = -0x100000F;
inline constexpr int32_t kIoContentMissing = -0x2000006;  // the package does not exist
inline constexpr int32_t kIoNoMoreEntries = -0x2000007;   // a directory search has no more entries
inline constexpr int32_t kIoContentFailed = -0x2000009;   // a package could not be created or opened
// The status of system error e (e > 0).
constexpr int32_t IoSystemError(uint32_t error) { return -int32_t(0x3000000 + error); }

// Access bits of an open.
inline constexpr uint32_t kIoAccessRead = 1;
inline constexpr uint32_t kIoAccessWrite = 2;
// The open option that asks for unbuffered access on a writable file too.
inline constexpr uint32_t kIoOptionNoBuffering = 0x20000000;
// Seek origins: from the start, from the current position, back from the
// file's last byte.
inline constexpr uint32_t kSeekFromStart = 0;
inline constexpr uint32_t kSeekFromCurrent = 1;
inline constexpr uint32_t kSeekFromEnd = 2;
// The priority of requests that take none from their caller.
inline constexpr int32_t kDefaultIoPriority = 5;

// One directory entry as the search requests deliver it (276 bytes).
struct FileInfoRecord {
  char name[260];             // the entry's name (the whole system path for file information)
  rex::be<uint32_t> size;     // low 32 bits
  uint8_t zero;               // 0
  uint8_t second;             // last-write time
  uint8_t minute;
  uint8_t hour;
  uint8_t day;
  uint8_t month;
  rex::be<uint16_t> year;
  rex::be<uint32_t> kind;     // kFileKind* bits
};
static_assert(sizeof(FileInfoRecord) == 276);
static_assert(offsetof(FileInfoRecord, size) == 260);
static_assert(offsetof(FileInfoRecord, zero) == 264);
static_assert(offsetof(FileInfoRecord, month) == 269);
static_assert(offsetof(FileInfoRecord, year) == 270);
static_assert(offsetof(FileInfoRecord, kind) == 272);

// Kind bits: always kFileKindEntry; a directory or a file; writable unless
// the entry is read-only.
inline constexpr uint32_t kFileKindWritable = 2;
inline constexpr uint32_t kFileKindEntry = 4;
inline constexpr uint32_t kFileKindDirectory = 8;
inline constexpr uint32_t kFileKindFile = 16;

// Starts the layer (tables, request records, worker thread) unless it runs.
// 0, or the system error that stopped the start (the layer then answers
// kIoStartFailed until a later start succeeds).
int32_t StartFileIo();
// Stops the worker once every request of priority 5 or less queued before
// has run; requests of a greater priority number are dropped without a
// completion. Open files are not closed. The layer then answers kIoStopped.
void StopFileIo();

// Synchronous operations on the calling thread. OpenFile gives a handle
// number (1 to 0x7FFFFFFF); access is kIoAccess* bits, the disposition the
// system's (3 open existing, 2 create always ...), priority the queue
// priority of every request on the file (its low 16 bits).
int32_t OpenFile(uint32_t path, uint32_t access, uint32_t creation_disposition, int32_t priority, uint32_t options);
int32_t CloseFile(int32_t handle);
int32_t GetFileSizeNow(int32_t handle);

// Queued operations: each returns the request id, -1 when the queue refused
// the priority (the completion is then never called) or a status. The
// completion's status is: open: the handle number; read and write: the
// bytes moved (fewer than asked when the file ends first); seek: the new
// position; size: the file size; close: 0; find first: the search record;
// find next and find close: 0 (kIoNoMoreEntries after the last entry).
int32_t OpenFileRequest(uint32_t path, uint32_t access, uint32_t creation_disposition, int32_t priority,
                        uint32_t options, uint32_t callback, uint32_t user);
int32_t ReadFileAsync(int32_t handle, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user);
int32_t WriteFileAsync(int32_t handle, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user);
// Origin kSeekFromEnd counts back from the last byte: offset 0 is the last
// byte.
int32_t SeekFileAsync(int32_t handle, uint32_t offset, uint32_t origin, uint32_t callback, uint32_t user);
int32_t CloseFileAsync(int32_t handle, uint32_t callback, uint32_t user);
int32_t GetFileSizeAsync(int32_t handle, uint32_t callback, uint32_t user);
// `info` receives each entry (a FileInfoRecord in the caller's memory).
int32_t FindFirstFileAsync(uint32_t pattern, uint32_t info, uint32_t callback, uint32_t user);
int32_t FindNextFileAsync(int32_t search, uint32_t info, uint32_t callback, uint32_t user);
int32_t FindCloseAsync(int32_t search, uint32_t callback, uint32_t user);

// 1 while the request is queued (until its completion routine has
// returned), else 0.
int32_t IsIoRequestPending(int32_t id);
// Waits until the request has left the queue; at once for one not queued,
// or when the layer is not running.
void AwaitIoRequest(int32_t id);

// The layer's image data: the device names and the layer's state word.
void WriteFileIoData();
// The worker thread's routine.
void RegisterFileIoRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
