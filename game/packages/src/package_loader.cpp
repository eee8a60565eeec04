/*
 * Takes queued load requests from the archive to usable member pointers. Each update first unpacks
 * a slice of the oldest compressed package, then finishes the current read if its chain has ended,
 * then starts the next one from the ring. A read is a seek followed by a read, driven by callbacks
 * on the file layer's worker; the running word tells the main thread when the chain's fields may
 * be looked at again. Plain packages and single members get their pointers when the read ends,
 * compressed packages only after unpacking.
 */
#include "game/packages/package_loader.h"

#include <atomic>

#include <fmt/format.h>

#include "console/timing.h"
#include "game/file_io/file_io.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_objects.h"
#include "game/support/shared_signal.h"
#include "package_log.h"
#include "rex/ppc/guest_call.h"

namespace game {
namespace {

GuestRef<ArchiveReadChain> Chain() { return GuestRef<ArchiveReadChain>(kArchiveReadChainAddress); }

// The running word is the hand-over between the file layer's worker (which
// ends a chain) and the main thread (which looks at it each update, or
// sleeps until it changes while it waits for the loader).
std::atomic_ref<uint32_t> RunningWord() { return std::atomic_ref<uint32_t>(Chain()->running.raw_word()); }
SharedWordSignal& ChainEnded() {
  static SharedWordSignal signal;
  return signal;
}

void EndReadChain(bool failed) {
  // The result is written before the release store, so a thread that sees the running word at 0
  // through IsArchiveReadBusy also sees the right result. The notification comes last, so that a
  // woken waiter finds the word already cleared.
  Chain()->failed = failed ? 1 : 0;
  RunningWord().store(0, std::memory_order_release);
  ChainEnded().Notify();
}

// Both threads store the identifier: the main thread when it starts a chain,
// the worker when a callback issues the next request.
void NoteRequest(int32_t id) {
  // Relaxed order is enough for the identifier; the other chain fields are handed over through the
  // running word.
  std::atomic_ref<uint32_t>(Chain()->lastRequest.raw_word()).store(rex::ToBigEndianBits(id), std::memory_order_relaxed);
  if (id < 0) EndReadChain(true);  // refused at once: no callback will come
}

void IssueSeek() {
  const ArchiveReadChain& chain = *Chain();
  NoteRequest(SeekFileAsync(chain.handle, chain.position, kSeekFromStart, rex::HostRoutineAddress<&OnArchiveSeekDone>(),
                            0));
}

void IssueRead() {
  const ArchiveReadChain& chain = *Chain();
  NoteRequest(ReadFileAsync(chain.handle, chain.destination, chain.byteCount,
                            rex::HostRoutineAddress<&OnArchiveReadDone>(), 0));
}

// After a result other than the expected one: the same request again while
// retries are left, else the chain ends as failed.
bool RetryLeft() {
  ArchiveReadChain& chain = *Chain();
  // Seeks and reads draw on the same count, which only StartArchiveRead resets.
  if (chain.retries >= kArchiveReadRetries) return false;
  chain.retries += 1;
  return true;
}

void SetPackageMemberPointers(const LoadRequest& request) {
  PackageObject& object = *GuestRef<PackageObject>(request.target);
  const uint32_t buffer = object.buffer;
  const int32_t first = request.firstMember;
  for (int32_t m = first; m < int32_t(request.memberEnd) && uint32_t(m - first) < kMaxPackageMembers; ++m) {
    // Member offsets count from the start of the package, and the array from its first member:
    // with first 305, member 307 goes to members[2].
    if (const auto record = MemberRecordAt(m)) object.members[m - first] = buffer + record->offset;
  }
}

// Equal indices mean empty, so one place always stays unused. In a queue of 4, a write index of 3
// and a read index of 0 already count as full, with 3 jobs in it.
bool QueueEmpty(const DecompressionQueue& queue) { return queue.readIndex == queue.writeIndex; }
bool QueueFull(const DecompressionQueue& queue) {
  return (queue.writeIndex + 1) % kDecompressionJobs == queue.readIndex;
}
bool RingEmpty(const PackageLoader& loader) { return loader.readIndex == loader.writeIndex; }

GuestRef<DecompressionQueue> Queue() { return GuestRef<DecompressionQueue>(kDecompressionQueueAddress); }

void CompleteRequest(const LoadRequest& request) {
  if (request.kind == kLoadMember) {
    SetMemberHandleData(request.target);
  } else if (request.kind == kLoadPackage) {
    if (request.compressedBytes != 0) {
      // Cannot be refused for lack of room here, since UpdatePackageLoader checked that before it
      // took the request off the ring. The member pointers stay 0 until the job is unpacked.
      QueueDecompression(kDecompressionQueueAddress, request);
    } else {
      SetPackageMemberPointers(request);
    }
  }
}

}  // namespace

std::string DescribeRequest(const LoadRequest& request) {
  if (request.kind == kLoadPackage) {
    // The slot is read from the object at the time of logging, so a package released in the
    // meantime shows as "?" with slot -1.
    const int32_t slot = GuestRef<PackageObject>(request.target)->slot;
    return fmt::format("package \"{}\" (slot {})", PackageSlotName(slot), slot);
  }
  const int32_t member = request.firstMember;
  const auto record = MemberRecordAt(member);
  return fmt::format("member \"{}\" (member {})", record ? rex::ReadGuestString(record->name, 256) : "?", member);
}

void LogRequestRefused(const LoadRequest& request, std::string_view reason) {
  if (auto* log = PackageLog()) log->error("[packages] {} refused: {}", DescribeRequest(request), reason);
}

uint32_t UpdatePackageLoader(uint32_t loader_address) {
  // Runs first so that a finished job frees its place, and a compressed package waiting for room
  // can move on in the same update.
  UpdateDecompression(kDecompressionQueueAddress);
  PackageLoader& loader = *GuestRef<PackageLoader>(loader_address);
  if (loader.busy == 1) {
    if (IsArchiveReadBusy()) return 0;
    const LoadRequest& request = loader.current;
    const bool failed = Chain()->failed != 0;
    // A compressed package waits for room in the decompression queue.
    if (!failed && request.kind == kLoadPackage && request.compressedBytes != 0 && QueueFull(*Queue())) return 0;
    loader.busy = 0;
    // The entry stays in the ring while it is read and leaves it only here. The test keeps the
    // read index from overtaking the write index.
    if (!RingEmpty(loader)) loader.readIndex = (loader.readIndex + 1) % kLoadRingEntries;
    if (failed) {
      const ArchiveReadChain& chain = *Chain();
      // The first try is not a retry: 2 retries are reported as 3 attempts.
      const uint32_t attempts = chain.retries + 1;
      LogRequestRefused(request, fmt::format("the archive read of {} bytes at byte {} failed after {} attempt{}",
                                             uint32_t(chain.byteCount), uint32_t(chain.position), attempts,
                                             attempts == 1 ? "" : "s"));
    } else {
      CompleteRequest(request);
    }
  }
  // A finished read and the start of the next one share an update, so the archive does not idle
  // for a frame between them.
  if (!RingEmpty(loader)) {
    loader.current = loader.ring[loader.readIndex];
    loader.busy = 1;
    const LoadRequest& request = loader.current;
    Chain()->handle = request.archiveHandle;
    StartArchiveRead(request.destination, request.firstSector, request.sectorCount);
  }
  return 0;
}

void WaitForPackageLoader(uint32_t loader_address) {
  const PackageLoader& loader = *GuestRef<PackageLoader>(loader_address);
  // Waits for all queued work, not just the caller's own request: the current read, the entries
  // behind it and every unfinished decompression.
  while (loader.busy != 0 || !RingEmpty(loader) || !QueueEmpty(*Queue())) {
    // While the file layer's worker reads, nothing here can move
    // (decompression runs in the update itself).
    if (loader.busy != 0) WaitWhileArchiveReadBusy();
    UpdatePackageLoader(loader_address);
  }
}

void WaitWhileArchiveReadBusy() { ChainEnded().WaitUntil([] { return !IsArchiveReadBusy(); }); }

// Leaves the ring as it is, so the next update starts the entry at the read index from its
// beginning.
void ClearArchiveBusyFlag(uint32_t loader) { GuestRef<PackageLoader>(loader)->busy = 0; }

// Only stores a copy; the read starts in a later update. The read in progress still holds its
// entry and counts towards the limit.
bool QueueLoadRequest(uint32_t loader_address, const LoadRequest& request) {
  PackageLoader& loader = *GuestRef<PackageLoader>(loader_address);
  const uint32_t next = (loader.writeIndex + 1) % kLoadRingEntries;
  if (next == loader.readIndex) {
    LogRequestRefused(request, fmt::format("the package read queue is full ({} reads wait)", kLoadRingEntries - 1));
    return false;
  }
  loader.ring[loader.writeIndex] = request;
  loader.writeIndex = next;
  return true;
}

bool IsArchiveReadBusy() { return RunningWord().load(std::memory_order_acquire) != 0; }

void StartArchiveRead(uint32_t destination, uint32_t first_sector, uint32_t sector_count) {
  ArchiveReadChain& chain = *Chain();
  chain.position = first_sector * kSectorSize;
  chain.destination = destination;
  chain.byteCount = sector_count * kSectorSize;
  chain.retries = 0;
  chain.failed = 0;
  // Set before the seek is issued. A refused seek, or a fast callback, can end the chain before
  // IssueSeek returns, and a later store would mark the ended chain as running for good.
  RunningWord().store(rex::ToBigEndianBits(uint32_t{1}), std::memory_order_release);
  IssueSeek();
}

uint32_t OnArchiveSeekDone(uint32_t, int32_t result, uint32_t) {
  // A seek reports the position it reached, so anything else, an error code included, counts as a
  // failed try.
  if (uint32_t(result) == Chain()->position) {
    IssueRead();
  } else if (RetryLeft()) {
    IssueSeek();
  } else {
    EndReadChain(true);
  }
  return 0;
}

uint32_t OnArchiveReadDone(uint32_t, int32_t result, uint32_t) {
  // A short read is a failure too. The sign is tested first so that an error code is never taken
  // for a byte count.
  if (result >= 0 && uint32_t(result) == Chain()->byteCount) {
    EndReadChain(false);
  } else if (RetryLeft()) {
    IssueRead();
  } else {
    EndReadChain(true);
  }
  return 0;
}

void SetMemberHandleData(uint32_t handle_address) {
  MemberHandle& handle = *GuestRef<MemberHandle>(handle_address);
  const auto record = MemberRecordAt(handle.member);
  // The remainder of the unsigned offset: an offset of 2 GiB or more would
  // give a signed remainder below the buffer.
  handle.data = record ? handle.buffer + record->offset % kSectorSize : 0;
}

bool QueueDecompression(uint32_t queue_address, const LoadRequest& request) {
  DecompressionQueue& queue = *GuestRef<DecompressionQueue>(queue_address);
  if (QueueFull(queue)) {
    LogRequestRefused(request, "the decompression queue is full");
    return false;
  }
  DecompressionJob& job = queue.jobs[queue.writeIndex];
  job.request = request;
  job.state.sourceEnd = request.compressedStart + request.compressedBytes;
  job.state.sourceCursor = request.compressedStart;
  job.state.destinationStart = request.unpackDestination;
  // Output starts at the front of the buffer while the source lies further back.
  // DecompressWithBudget refuses the job if this cursor is above the source cursor.
  job.state.destinationCursor = request.unpackDestination;
  queue.writeIndex = (queue.writeIndex + 1) % kDecompressionJobs;
  return true;
}

void UpdateDecompression(uint32_t queue_address) {
  DecompressionQueue& queue = *GuestRef<DecompressionQueue>(queue_address);
  if (QueueEmpty(queue)) return;
  const uint32_t frequency = uint32_t(console::QueryPerformanceFrequency());
  // The slice in counter ticks: 0.002 seconds at 50,000,000 ticks per second would be 100000.
  const uint32_t budget = uint32_t(int64_t(double(kDecompressionSliceSeconds) * double(frequency)));
  const uint32_t index = queue.readIndex;
  const DecompressionJob& job = queue.jobs[index];
  // The decoder takes a guest address, so the job's place is worked out from the queue's address.
  // This works because the decoding state is the first thing it looks for there.
  const uint32_t state =
      queue_address + uint32_t(offsetof(DecompressionQueue, jobs) + index * sizeof(DecompressionJob));
  const DecodeStatus status = DecompressWithBudget(state, budget);
  // The job stays at the head with its cursors saved, and the next update goes on from there.
  if (status == DecodeStatus::kMore) return;
  const LoadRequest& request = job.request;
  if (status != DecodeStatus::kFinished) {
    LogRequestRefused(request, DecodeStatusText(status));
  } else {
    const uint32_t unpacked = job.state.destinationCursor - job.state.destinationStart;
    // Possible only now, as the true output length is known only once the stream has ended. If one
    // member does not fit, no pointer of the package is set.
    if (const int32_t m = FirstMemberBeyond(request.firstMember, request.memberEnd, unpacked); m >= 0) {
      LogRequestRefused(request, fmt::format("member {} lies outside its {} unpacked bytes", m, unpacked));
    } else {
      SetPackageMemberPointers(request);
    }
  }
  // A refused job leaves the queue as well, or it would block the jobs behind it.
  queue.readIndex = (index + 1) % kDecompressionJobs;
}

void RegisterPackageLoaderRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&OnArchiveSeekDone>(), &rex::GuestAdapter<&OnArchiveSeekDone>);
  builder.Add(rex::HostRoutineAddress<&OnArchiveReadDone>(), &rex::GuestAdapter<&OnArchiveReadDone>);
}

}  // namespace game
