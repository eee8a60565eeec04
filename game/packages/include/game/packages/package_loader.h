// The package loader: read requests for whole packages and single members
// become archive reads through the file layer, one at a time and in queue
// order; a completed read is made usable (member pointers set, or the
// compressed package passed to the decompression queue, which unpacks it in
// place a time slice at a time). Everything but the read callbacks runs on
// the game's main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kLoadRingEntries = 512;
inline constexpr uint32_t kDecompressionJobs = 32;
// Request kinds.
inline constexpr uint32_t kLoadMember = 1;   // target is a MemberHandle
inline constexpr uint32_t kLoadPackage = 2;  // target is a PackageObject
// DecompressWithBudget with this budget decodes the whole stream.
inline constexpr uint32_t kDecodeWithoutBudget = 2147483647;
// Tokens decoded between two looks at the performance counter.
inline constexpr uint32_t kTokensPerBudgetCheck = 1000;
// The share of a second that one UpdateDecompression call may spend
// unpacking: a quarter of a 60 Hz frame.
inline constexpr float kDecompressionSliceSeconds = 0.004f;
// A seek or read that does not give the expected result is issued again at
// most this many times in one chain; then the read is reported as failed.
inline constexpr uint32_t kArchiveReadRetries = 3;

struct LoadRequest {
  be<uint32_t> kind;
  be<uint32_t> target;
  be<uint32_t> destination;        // where the sectors are read to
  be<uint32_t> reserved[3];        // 0
  be<int32_t> archiveHandle;
  be<uint32_t> firstSector;
  be<uint32_t> sectorCount;
  be<uint16_t> firstMember;
  be<uint16_t> memberEnd;          // exclusive
  be<uint32_t> compressedBytes;    // 0: the read is the data itself
  be<uint32_t> compressedStart;
  be<uint32_t> unpackDestination;  // the package's aligned buffer
};
static_assert(sizeof(LoadRequest) == 52);
static_assert(offsetof(LoadRequest, archiveHandle) == 24);
static_assert(offsetof(LoadRequest, firstMember) == 36);
static_assert(offsetof(LoadRequest, compressedBytes) == 40);
static_assert(offsetof(LoadRequest, unpackDestination) == 48);

struct PackageLoader {
  LoadRequest current;                  // copy of the request being read
  LoadRequest ring[kLoadRingEntries];
  be<uint32_t> readIndex;               // empty when equal to the write index
  be<uint32_t> writeIndex;
  uint8_t busy;                         // 1 while the current request is read
  uint8_t pad[3];
};

struct DecompressionState {
  be<uint32_t> sourceEnd;
  be<uint32_t> sourceCursor;
  be<uint32_t> destinationStart;
  be<uint32_t> destinationCursor;
};
static_assert(sizeof(DecompressionState) == 16);

struct DecompressionJob {
  DecompressionState state;
  LoadRequest request;
};

struct DecompressionQueue {
  DecompressionJob jobs[kDecompressionJobs];
  be<uint32_t> readIndex;
  be<uint32_t> writeIndex;
};

// The running archive read: one seek, then one read, each issued again until
// it gives the expected result or the retries are used up; a request that
// the file layer refuses at once ends the chain as failed. The callbacks
// write it on the file layer's worker thread; `running` is the hand-over.
struct ArchiveReadChain {
  be<int32_t> handle;
  be<uint32_t> position;       // byte position of the first sector
  be<uint32_t> destination;
  be<uint32_t> byteCount;
  be<uint32_t> running;        // 1 from the start of a chain until it ends
  be<int32_t> lastRequest;     // identifier of the last file-layer request
  be<uint32_t> retries;        // requests issued again in this chain
  be<uint32_t> failed;         // 1 when the chain gave up
};

// One step of the loader: decompression, completion of a finished read and
// the start of the next. Returns 0.
uint32_t UpdatePackageLoader(uint32_t loader);
// Pumps the loader until nothing is read, queued or waiting to be unpacked.
void WaitForPackageLoader(uint32_t loader);
void ClearArchiveBusyFlag(uint32_t loader);
// Adds a request at the ring's write index. A full ring keeps its waiting
// requests and refuses the new one (false, logged).
bool QueueLoadRequest(uint32_t loader, const LoadRequest& request);

// The read chain.
bool IsArchiveReadBusy();
// Sleeps until the file layer's worker has ended the running read chain (at
// once when none runs).
void WaitWhileArchiveReadBusy();
void StartArchiveRead(uint32_t destination, uint32_t first_sector, uint32_t sector_count);
uint32_t OnArchiveSeekDone(uint32_t request, int32_t result, uint32_t user);
uint32_t OnArchiveReadDone(uint32_t request, int32_t result, uint32_t user);

void SetMemberHandleData(uint32_t handle);

// The decompression queue. A full queue refuses the job (false).
bool QueueDecompression(uint32_t queue, const LoadRequest& request);
void UpdateDecompression(uint32_t queue);

// Result of unpacking part of a compressed stream.
enum class DecodeStatus {
  kMore,         // budget used up, the stream goes on
  kFinished,     // the source cursor reached the source end
  kTruncated,    // a token runs past the end of the compressed bytes
  kBadDistance,  // a match reaches back before the start of the output
  kOverrun,      // the output would pass the unread compressed bytes
};
const char* DecodeStatusText(DecodeStatus status);

// Unpacks tokens of the stream described by the state (output in place,
// behind the source cursor) until it ends or the budget in performance-
// counter ticks is spent. The cursors are written back after every batch;
// a refused stream leaves them at the token that was refused.
DecodeStatus DecompressWithBudget(uint32_t state, uint32_t budget);

void RegisterPackageLoaderRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
