// The insides of the file layer: request records and their pool, the queue
// and the worker, path buffers, game paths and device mappings, the open-file
// table, the data transfer and directory routines, and the request handlers.
// Callers outside the layer use file_io.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/content.h"
#include "console/overlapped.h"
#include "game/file_io/file_io.h"
#include "game/support/data_area.h"
#include "rex/byte_order.h"

namespace game {

// ---- request records ---------------------------------------------------------

enum IoRequestType : uint8_t {
  kIoRequestFree = 0,
  kIoRequestRead = 1,
  kIoRequestWrite = 2,
  kIoRequestSeek = 3,
  kIoRequestCopyData = 4,
  kIoRequestCopy = 5,
  kIoRequestCopyTree = 6,
  kIoRequestDelete = 7,
  kIoRequestDeleteTree = 8,
  kIoRequestMove = 9,
  kIoRequestMoveTree = 10,
  kIoRequestOpen = 11,
  kIoRequestClose = 12,
  kIoRequestSize = 13,
  kIoRequestFileInfo = 14,
  kIoRequestFindFirst = 15,
  kIoRequestFindNext = 16,
  kIoRequestFindClose = 17,
  kIoRequestGetMapping = 18,
  kIoRequestSetMapping = 19,
  kIoRequestCreateDirectory = 20,
  kIoRequestNoOp = 21,
  kIoRequestCheckDevice = 22,
  kIoRequestDeviceData = 23,
  kIoRequestContentCreate = 24,
  kIoRequestContentOpen = 25,
  kIoRequestContentClose = 26,
  kIoRequestContentThumbnail = 27,
  kIoRequestContentDelete = 28,
  kIoRequestEnumerationBegin = 29,
  kIoRequestEnumerationNext = 30,
  kIoRequestEnumerationEnd = 31,
  kIoRequestEnumerateAll = 32,
  kIoRequestQuit = 33,
  kIoRequestTypeCount = 34,
};

struct FileRequest {
  rex::be<uint32_t> next;      // next record in the queue; 0 after the tail sentinel
  uint8_t type;                // IoRequestType; 0 = free
  uint8_t options;
  rex::be<int16_t> priority;   // smaller runs first
  rex::be<uint32_t> subject;   // the OpenFileSlot worked on, 0 none
  rex::be<int32_t> id;
  rex::be<int32_t> progress;   // running total of a request of several steps
  rex::be<int32_t> status;     // result handed to the completion
  rex::be<uint32_t> callback;  // completion routine, 0 none
  rex::be<uint32_t> user;
  rex::be<uint32_t> param1;
  rex::be<uint32_t> param2;
  rex::be<uint32_t> param3;
  rex::be<uint32_t> param4;
  rex::be<uint32_t> param5;
  rex::be<uint32_t> param6;
};
static_assert(sizeof(FileRequest) == 56);
static_assert(offsetof(FileRequest, type) == 4);
static_assert(offsetof(FileRequest, priority) == 6);
static_assert(offsetof(FileRequest, status) == 20);
static_assert(offsetof(FileRequest, param1) == 32);

inline constexpr uint32_t kRequestPoolSize = 256;
inline constexpr uint32_t kPathBufferCount = 16;
inline constexpr uint32_t kPathBufferSize = 260;
inline constexpr int32_t kQueueTailPriority = 255;
// Longest text a request copies into a path buffer.
inline constexpr uint32_t kMaxRequestPath = 258;

struct PathBufferEntry {
  rex::be<uint32_t> inUse;  // 0 free, 1 taken
  char buffer[kPathBufferSize];
};
static_assert(sizeof(PathBufferEntry) == 264);

// The buffers that carry a request's path or names, so that the caller's
// text need not outlive the call.
struct PathBufferPool {
  PathBufferEntry entries[kPathBufferCount];
};

// The queue: real requests lie between the two sentinels in ascending
// priority (255 for the tail), equal priorities in the order queued.
struct RequestQueue {
  FileRequest head;
  FileRequest tail;
  rex::be<int32_t> idCounter;  // the last id given
};

// A request handler: 1 finished (status set), 0 call again.
using IoRequestHandler = uint32_t (*)(uint32_t request);

// ---- open files -----------------------------------------------------------------

inline constexpr uint32_t kOpenFileSlotCount = 16;

struct OpenFileSlot {
  rex::be<uint32_t> systemHandle;
  rex::be<int32_t> handleNumber;       // 0 = free
  rex::be<uint32_t> deviceIndex;
  rex::be<uint32_t> access;            // given to CreateFile
  rex::be<uint32_t> creationDisposition;
  rex::be<int32_t> priorityWord;       // low 16 bits: the priority of the file's requests
  rex::be<uint32_t> flagsAndAttributes;
  rex::be<uint32_t> position;
  rex::be<uint32_t> sectorSize;
};
static_assert(sizeof(OpenFileSlot) == 36);

struct OpenFileTable {
  rex::be<int32_t> lastHandle;
  OpenFileSlot slots[kOpenFileSlotCount];
};
static_assert(sizeof(OpenFileTable) == 580);

// ---- game paths ---------------------------------------------------------------

inline constexpr uint32_t kDeviceMappingCount = 13;
inline constexpr uint32_t kMaxDevicePart = 14;  // characters before the colon
inline constexpr uint32_t kMaxGamePath = 258;

struct DeviceMappingEntry {
  char given[260];   // as the caller gave it
  char system[260];  // with every slash a backslash
};

// The mapping of each device index; empty: the device keeps its own folder.
struct DeviceMappingTable {
  DeviceMappingEntry entries[kDeviceMappingCount];
};

// ---- data transfer ----------------------------------------------------------------

inline constexpr uint32_t kTransferBufferSize = 8192;
inline constexpr uint32_t kTransferChunkLimit = 0x200000;

// Which file data the TransferBuffer holds.
struct ReadMemo {
  rex::be<uint32_t> handle;  // 0xFFFFFFFF none
  rex::be<uint32_t> offset;
  rex::be<uint32_t> count;   // bytes asked for
  rex::be<uint32_t> bytes;   // bytes read
};

// ---- directories ----------------------------------------------------------------

// What a find-first request reports (its address is the search record).
struct SearchRecord {
  rex::be<uint32_t> searchHandle;
  rex::be<uint32_t> deviceIndex;
};
inline constexpr uint32_t kMaxTreeDepth = 64;

// ---- storage-device watch -----------------------------------------------------

struct DeviceWatch {
  rex::be<uint32_t> removalUser;
  rex::be<uint32_t> listener;
  rex::be<uint32_t> watchedDevice;  // 0xFFFFFFFF none
  rex::be<int32_t> armedCount;
  rex::be<uint32_t> present;
  rex::be<uint32_t> acknowledged;
  rex::be<uint32_t> arrivalUser;
  rex::be<uint32_t> arrivalCallback;
  rex::be<uint32_t> removalCallback;
  rex::be<uint32_t> listenerCreated;
  rex::be<uint32_t> watchEnabled;
  rex::be<uint32_t> spare;
};
static_assert(sizeof(DeviceWatch) == 48);

// ---- content packages -----------------------------------------------------------

// The platform's record of an asynchronous content call (28 bytes).
using OverlappedRequest = console::XOverlapped;
static_assert(sizeof(OverlappedRequest) == 28);

// One package of a listing (304 bytes).
struct EnumerationEntry {
  rex::be<uint32_t> deviceId;
  rex::be<uint16_t> displayName[console::kContentDisplayNameUnits];
  char fileName[console::kContentFileNameBytes];
  uint8_t unused[2];
};
static_assert(sizeof(EnumerationEntry) == 304);
static_assert(offsetof(EnumerationEntry, fileName) == 260);

// An open listing: the platform enumerator and its device.
struct EnumerationBlock {
  rex::be<uint32_t> enumerator;
  rex::be<uint32_t> deviceId;
};

struct DeviceDataResult {
  rex::be<uint64_t> freeBytes;
  rex::be<uint64_t> totalBytes;
  rex::be<uint32_t> marker;  // kDeviceDataMarker
  uint8_t pad[4];
};
static_assert(sizeof(DeviceDataResult) == 24);
static_assert(offsetof(DeviceDataResult, marker) == 16);
inline constexpr uint32_t kDeviceDataMarker = 769;

// The root name every package is opened under; the paths inside the open
// package use it as their device ("save:\\...").
inline constexpr char kContentRootNameText[] = "save";

// ---- the layer's globals ------------------------------------------------------

inline constexpr uint32_t kDeviceNameTableSize = kDeviceMappingCount + 1;

struct FileLayerGlobals {
  uint8_t transferBuffer[kTransferBufferSize];   // TransferBuffer; sector-aligned
  rex::be<int32_t> state;                        // FileLayerState
  rex::be<uint32_t> workerThread;
  rex::be<uint32_t> workerThreadId;
  rex::be<uint32_t> busySemaphore;
  rex::be<uint32_t> openFileTable;
  rex::be<uint32_t> transferBufferRef;
  rex::be<uint32_t> transferSize;
  ReadMemo readMemo;
  DeviceWatch deviceWatch;
  char contentRootName[8];                                  // ContentRootName
  rex::be<uint32_t> deviceNameTable[kDeviceNameTableSize];  // DeviceNameTable: names, then 0
  char deviceNames[64];
  char matchAllPattern[4];
  RequestQueue queue;
  FileRequest quitRequest;
  FileRequest requestPool[kRequestPoolSize];
  PathBufferPool pathBuffers;
  DeviceMappingTable deviceMappings;
};
static_assert(sizeof(FileLayerGlobals) <= kOwnDataBlockSize);

inline constexpr uint32_t kFileLayerGlobals = kFileIoDataBlock;
inline constexpr uint32_t FileLayerAddress(std::size_t offset) { return kFileLayerGlobals + uint32_t(offset); }
inline constexpr uint32_t kRequestPool = FileLayerAddress(offsetof(FileLayerGlobals, requestPool));
inline constexpr uint32_t kRequestQueueHead = FileLayerAddress(offsetof(FileLayerGlobals, queue.head));
inline constexpr uint32_t kRequestQueueTail = FileLayerAddress(offsetof(FileLayerGlobals, queue.tail));
inline constexpr uint32_t kTransferBuffer = FileLayerAddress(offsetof(FileLayerGlobals, transferBuffer));
inline constexpr uint32_t kReadMemo = FileLayerAddress(offsetof(FileLayerGlobals, readMemo));
inline constexpr uint32_t kDeviceWatch = FileLayerAddress(offsetof(FileLayerGlobals, deviceWatch));

// The guest address of the root name the content requests open packages
// under.
constexpr uint32_t ContentRootName() { return FileLayerAddress(offsetof(FileLayerGlobals, contentRootName)); }

// The device names of the game, in device-index order; the root name of the
// open content package follows them (its files' device).
inline constexpr const char* kGameDeviceNames[] = {"game:", "update:", "cache:"};

// ---- state, statuses, worker ----------------------------------------------

int32_t FileLayerState();
// value > 0 (a system error) gives IoSystemError(value); others unchanged.
int32_t MapIoStatus(int32_t value);
// MapIoStatus of a system error; 1167 first reports the device's removal.
int32_t MapIoError(uint32_t error, uint32_t device_index);
// MapIoStatus of a system error; 1167 first pumps the notifications.
int32_t MapIoErrorPumping(uint32_t error);
// The layer's debug messages (printf-style), logged at debug level.
void IoDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

void ResetRequestQueue();
int32_t StartIoWorker();
void StopIoWorker();
void WaitForIoWorkerIdle();
uint32_t IoWorkerThread(uint32_t unused);
// Tests: while held the worker takes no request from the queue, so that a
// request stays pending until the hold ends.
void HoldIoRequests(bool hold);

// The first free pool record, zeroed and given `type` (taken) at once; 0
// when none.
uint32_t FindFreeIoRequest(uint8_t type);
// FindFreeIoRequest up to 240 times, sleeping 8 ms between attempts; 0
// after the last failure.
uint32_t AllocIoRequest(uint8_t type);
// Queues the record; its id, or -1 (the record released) when its priority
// is 255 or more. Wakes the worker.
int32_t QueueIoRequest(uint32_t request, uint32_t callback, uint32_t user);
// Links the record behind every queued record of its priority; -1 when the
// priority is 255 or more.
int32_t InsertRequestByPriority(uint32_t request, int32_t priority);
int32_t UnlinkRequest(uint32_t request);
uint32_t GetRequestQueue();
// Returns what the record holds (path buffers, searches of tree steps) and
// frees it.
void FreeIoRequest(uint32_t request);

uint32_t TakePathBuffer();
uint32_t TakePathBufferWait();
void ReturnPathBuffer(uint32_t buffer);

// ---- request builders -----------------------------------------------------

// Take a record (kIoNoFreeRequest when none), fill it and queue it.
int32_t SubmitOpenRequest(uint32_t path, uint32_t access, uint32_t creation_disposition, int32_t priority,
                          uint32_t options, uint32_t callback, uint32_t user);
int32_t SubmitReadRequest(uint32_t slot, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user);
int32_t SubmitWriteRequest(uint32_t slot, uint32_t buffer, uint32_t size, uint32_t callback, uint32_t user);
int32_t SubmitSeekRequest(uint32_t slot, uint32_t offset, uint32_t origin, uint32_t callback, uint32_t user);
int32_t SubmitFileCloseRequest(int32_t handle, uint32_t callback, uint32_t user);
int32_t SubmitSizeRequest(uint32_t slot, uint32_t callback, uint32_t user);
// A request whose text goes into a path buffer (param3); a text over 258
// characters gives kIoBadPath.
int32_t SubmitPathRequest(uint8_t type, uint32_t path, uint32_t param1, uint32_t param2, uint8_t options,
                          int32_t priority, uint32_t callback, uint32_t user);
int32_t SubmitFindFirstRequest(uint32_t pattern, uint32_t info, uint32_t callback, uint32_t user);
int32_t SubmitFindNextRequest(int32_t search, uint32_t info, uint32_t callback, uint32_t user);
int32_t SubmitFindCloseRequest(int32_t search, uint32_t callback, uint32_t user);

// ---- open files -------------------------------------------------------------

int32_t CreateOpenFileTable();
void DeleteOpenFileTable();
int32_t ClaimOpenFileSlot();
int32_t ReleaseOpenFileSlot(int32_t handle);
// The slot carrying the handle number, 0 when none.
uint32_t LookupIoHandle(int32_t handle);
int32_t OpenFileInSlot(uint32_t system_path, uint32_t device_index, uint32_t sector_size, uint32_t access,
                       uint32_t creation_disposition, int32_t priority, uint32_t options);
int32_t OpenResolvedFile(uint32_t system_path, uint32_t access, uint32_t creation_disposition, int32_t priority,
                         uint32_t options);
// The position a seek reaches, or the status of a failed size query (origin
// kSeekFromEnd).
int64_t ComputeSeekPosition(uint32_t slot, uint32_t offset, uint32_t origin);

uint32_t HandleOpenRequest(uint32_t request);
uint32_t HandleSeekRequest(uint32_t request);
uint32_t HandleFileCloseRequest(uint32_t request);
uint32_t HandleSizeRequest(uint32_t request);

// ---- game paths ---------------------------------------------------------------

void ResetFileTables();
int32_t FindDeviceIndex(uint32_t path);
// Writes the system path (at most 258 characters) at `output` (260 bytes)
// and 2048 at `sector_size_output` when not 0; the device index or a status.
int32_t ResolveGamePath(uint32_t game_path, uint32_t output, uint32_t sector_size_output);
int32_t SetDeviceMapping(uint32_t text);
int32_t GetDeviceMapping(uint32_t name, uint32_t size, uint32_t output);
uint32_t JoinPath(uint32_t output, uint32_t directory, uint32_t name);
void DropLastPathComponent(uint32_t path);
uint32_t HandleGetMappingRequest(uint32_t request);
uint32_t HandleSetMappingRequest(uint32_t request);

// ---- data transfer ----------------------------------------------------------------

// Reads `count` bytes at the record's offset into the TransferBuffer, or
// finds them there already; the bytes now there at `bytes_read`. 0 or a
// system error.
uint32_t ReadThroughMemo(uint32_t system_handle, uint32_t count, uint32_t bytes_read, uint32_t overlapped);
void ForgetReadMemo(uint32_t system_handle);
uint32_t GetTransferBuffer();
uint32_t TransferSpan(uint32_t sector_size);
int32_t ReadOpenFile(uint32_t slot, uint32_t buffer, uint32_t count);
int32_t ReadOpenFileUnaligned(uint32_t slot, uint32_t buffer, uint32_t count, uint32_t sector_size);
int32_t ReadOpenFileOverlapped(uint32_t slot, uint32_t buffer, uint32_t count, uint32_t event);
int32_t ReadOpenFileBuffered(uint32_t slot, uint32_t buffer, uint32_t count);
uint32_t HandleReadRequest(uint32_t request);
uint32_t HandleWriteRequest(uint32_t request);
uint32_t HandleCopyDataRequest(uint32_t request);

// ---- directories ----------------------------------------------------------------

void FillFileInfo(uint32_t info, uint32_t find_data);
int32_t FindFirstEntry(uint32_t pattern, uint32_t info);
int32_t FindNextEntry(int32_t search, uint32_t info);
int32_t CloseSearch(int32_t search);
int32_t GetFileInfo(uint32_t path, uint32_t info);
int32_t CreateDirectoryAtPath(uint32_t path);
// One step of a directory listing with the search handle in the word at
// `search_word`: 0 an entry was found, 18 no more entries (the search is
// closed), kIoPathTooLong, or a system error.
int32_t DirectorySearchStep(uint32_t directory, uint32_t search_word, uint32_t find_data);
// One step of deleting the tree at param3 (search handles in param1, depth
// in progress): 0 call again, 1 finished.
uint32_t DeleteTreeStep(uint32_t request);
uint32_t HandleFindFirstRequest(uint32_t request);
uint32_t HandleFindNextRequest(uint32_t request);
uint32_t HandleFindCloseRequest(uint32_t request);
uint32_t HandleFileInfoRequest(uint32_t request);
uint32_t HandleCreateDirectoryRequest(uint32_t request);
uint32_t HandleNoOpRequest(uint32_t request);

// ---- composite operations -----------------------------------------------------

// Opens the source (path + name, name 0 for none) and the destination into
// the two slot words, sizes the destination and queues a child that copies
// the data, its status to `result`; the child's id, or a status (also
// stored at `result`, both files closed). Options bit 0: no overwrite.
int32_t StartFileCopy(uint32_t source_slot, uint32_t destination_slot, uint32_t source_path,
                      uint32_t destination_path, uint32_t name, int32_t priority, uint8_t options, uint32_t result);
// Copy (5), delete (7) and move (9) requests of a file or a tree (option
// bits: 1 no overwrite, 2 trees, 4 rename only, 8 delete refuses files),
// and the tree steps they continue as (6, 10; 8 is DeleteTreeStep).
uint32_t HandleCopyRequest(uint32_t request);
uint32_t CopyTreeStep(uint32_t request);
uint32_t HandleDeleteRequest(uint32_t request);
uint32_t HandleMoveRequest(uint32_t request);
uint32_t MoveTreeStep(uint32_t request);

// ---- storage-device watch -----------------------------------------------------

// Sets the watch up and creates the notification listener, once.
void CreateIoNotificationListener();
// Calls the removal callback for the watched device when its armed count
// drops to 0.
void ReportDeviceRemoval(uint32_t device);
void SetDeviceArrivalCallback(uint32_t callback, uint32_t user);
void SetDeviceRemovalCallback(uint32_t callback, uint32_t user);
void EnableDeviceWatch();
// Switches the watch off: device checks are refused (-7) until it is enabled
// again.
void DisableDeviceWatch();
// Checks the device (made the watched one): 0 present (first report), 1
// present (reported before), 1167 not connected, -5 full, -6 another
// failure, -7 the watch is not enabled.
int32_t CheckWatchedDevice(uint32_t device);
// Takes a storage-devices-changed notification, if one waits, and re-checks
// the watched device.
void PumpIoNotifications();

// ---- content requests -------------------------------------------------------------

// Front ends: the request id, -1 when the queue refused it, or
// IoSystemError(100) when no record was free.
int32_t ContentRequestCheckDevice(uint32_t device, uint32_t callback, uint32_t user);
int32_t ContentRequestDeviceData(uint32_t name, uint32_t device, uint32_t result, uint32_t callback, uint32_t user);
int32_t ContentRequestCreateAlways(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name,
                                   uint32_t unused, uint32_t callback, uint32_t user);
int32_t ContentRequestOpenExisting(uint32_t user_index, uint32_t device, uint32_t content_type,
                                   uint32_t display_name, uint32_t file_name, uint32_t callback, uint32_t user);
int32_t ContentRequestCloseRoot(uint32_t callback, uint32_t user);
int32_t ContentRequestThumbnail(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name,
                                uint32_t image, uint32_t size, uint32_t callback, uint32_t user);
int32_t ContentRequestEnumerateAll(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t entries,
                                   uint32_t capacity, uint32_t callback, uint32_t user);

// The worker routines of the content requests. The names must fit a package
// description (127 display-name units, 41 file-name bytes): a longer name is
// refused, never cut.
int32_t ReadDeviceData(uint32_t name, uint32_t device, uint32_t result);
int32_t OpenContentPackage(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t display_name,
                           uint32_t file_name, uint32_t flags);
int32_t OpenExistingContent(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t display_name,
                            uint32_t file_name);
int32_t CloseContentPackage();
int32_t SetContentThumbnail(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name,
                            uint32_t image, uint32_t size);
int32_t DeleteContentPackage(uint32_t user_index, uint32_t device, uint32_t display_name, uint32_t file_name);
int32_t BeginContentEnumeration(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t entry);
int32_t NextContentEnumeration(uint32_t block, uint32_t entry);
int32_t EndContentEnumeration(uint32_t block);
int32_t EnumerateAllContent(uint32_t user_index, uint32_t device, uint32_t content_type, uint32_t entries,
                            uint32_t capacity);

uint32_t HandleCheckDeviceRequest(uint32_t request);
uint32_t HandleDeviceDataRequest(uint32_t request);
uint32_t HandleContentCreateRequest(uint32_t request);
uint32_t HandleContentOpenRequest(uint32_t request);
uint32_t HandleContentCloseRequest(uint32_t request);
uint32_t HandleContentThumbnailRequest(uint32_t request);
uint32_t HandleContentDeleteRequest(uint32_t request);
uint32_t HandleEnumerationBeginRequest(uint32_t request);
uint32_t HandleEnumerationNextRequest(uint32_t request);
uint32_t HandleEnumerationEndRequest(uint32_t request);
uint32_t HandleEnumerateAllRequest(uint32_t request);

}  // namespace game
