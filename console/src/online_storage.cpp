/*
 * Builds text paths for stored online items and runs uploads and downloads of those items in the
 * background. A path carries the owner's id as its first part, and the request functions split it
 * again to learn whose item is meant. They check what they can at once, mark the overlapped as
 * pending and queue a Job; a single worker thread then does the store access and completes the
 * overlapped. Await and Hold let a caller wait for that worker or keep its queue still.
 */
#include "console/online_storage.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "console/online_service.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "console/user_services.h"
#include "console/xuser.h"
#include "rex/memory.h"

namespace console {

namespace {

struct Job {
  bool upload = false;
  uint64_t owner = 0;
  std::string path;  // the path after the owner's part
  // Used by uploads alone; the guest addresses below serve downloads, apart from `overlapped`,
  // which both need.
  std::vector<uint8_t> bytes;
  uint32_t buffer = 0, capacity = 0, block = 0, blockSize = 0, overlapped = 0;
};

// The one worker that ends the requests, in order.
class Worker {
 public:
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      // Lifts a hold so that the queue can drain: Run leaves only once stop_ is set and no jobs
      // remain, so queued requests are still completed before the join.
      held_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Add(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      // The thread starts with the first job. It blocks on mutex_ until this scope ends, so it
      // cannot miss the job just queued.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_all();
  }
  void Await() {
    std::unique_lock lock(mutex_);
    // running_ is needed because a job leaves the queue before it is finished. A hold also ends
    // the wait, since held jobs would otherwise block the caller until someone released them.
    idle_.wait(lock, [&] { return (jobs_.empty() && !running_) || held_; });
  }
  void Hold(bool hold) {
    {
      std::lock_guard lock(mutex_);
      held_ = hold;
    }
    wake_.notify_all();
    // Wakes those in Await too, because setting a hold makes their condition true.
    idle_.notify_all();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (!held_ && !jobs_.empty()); });
      if (stop_ && jobs_.empty()) return;
      if (held_ && !stop_) continue;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = true;
      // The store access runs unlocked, so other threads can add jobs meanwhile. Order is still
      // kept, as only this thread takes jobs.
      lock.unlock();
      Finish(job);
      lock.lock();
      running_ = false;
      idle_.notify_all();
    }
  }
  static void Finish(const Job& job) {
    if (job.upload) {
      bool busy = false;
      const bool done = StoreOnlineItem(job.owner, job.path, job.bytes, &busy);
      CompleteOverlapped(job.overlapped, done ? kErrorSuccess : kErrorFunctionFailed, uint32_t(job.bytes.size()));
      return;
    }
    const std::optional<std::vector<uint8_t>> item = StoredOnlineItem(job.owner, job.path);
    if (!item) {
      CompleteOverlapped(job.overlapped, kErrorFileNotFound, 0);
      return;
    }
    // The size is known only after the store is read, so a buffer that is too small is reported
    // through the overlapped and not by the request call.
    if (item->size() > job.capacity) {
      CompleteOverlapped(job.overlapped, kErrorInsufficientBuffer, 0);
      return;
    }
    if (!item->empty()) std::memcpy(rex::GuestToHost(job.buffer), item->data(), item->size());
    // The item's size goes out only if the guest gave a block with room for 4 bytes. Both guest
    // writes come before CompleteOverlapped, so the data is in place when the guest sees the
    // request finish.
    if (job.block != 0 && job.blockSize >= 4) rex::Store<uint32_t>(job.block, uint32_t(item->size()));
    CompleteOverlapped(job.overlapped, kErrorSuccess, uint32_t(item->size()));
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  std::thread thread_;
  bool stop_ = false, held_ = false, running_ = false;
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

std::optional<uint64_t> OnlineXuid(uint32_t user) {
  if (user > 3 || XUserGetSigninState(user) != 2) return std::nullopt;
  return GetUserProfile(user).xuid;
}

// Sixteen upper-case hex digits and a slash, so 0x1A gives "000000000000001A/". SplitPath depends
// on this fixed width of 17 and on the upper case.
std::string OwnerPart(uint64_t owner) { return fmt::format("{:016X}/", owner); }

// The item's name (wide, big-endian) as UTF-8, at most 255 units.
std::string ItemName(uint32_t name) {
  std::string out;
  for (uint32_t i = 0; i < 255; ++i) {
    const uint32_t unit = rex::Load<uint16_t>(name + 2 * i);
    if (unit == 0) break;
    // Units take one, two or three bytes by value: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82
    // AC.
    if (unit < 0x80) {
      out += char(unit);
    } else if (unit < 0x800) {
      out += char(0xC0 | unit >> 6);
      out += char(0x80 | (unit & 0x3F));
    } else {
      out += char(0xE0 | unit >> 12);
      out += char(0x80 | (unit >> 6 & 0x3F));
      out += char(0x80 | (unit & 0x3F));
    }
  }
  return out;
}

uint32_t BuildPath(uint64_t owner, uint32_t facility, uint32_t name, uint32_t path, uint32_t path_size,
                   uint32_t value) {
  // Owner 1, facility 3, value 0x2A and the name "save" give "0000000000000001/3/0000002A/save".
  // That is 32 characters, so path_size must be at least 33 to hold the terminator.
  const std::string text = OwnerPart(owner) + fmt::format("{}/{:08X}/", facility, value) + ItemName(name);
  const uint32_t room = std::min(rex::Load<uint32_t>(path_size), kOnlineStoragePathBytes);
  if (text.size() + 1 > room) return kErrorInsufficientBuffer;
  std::memcpy(rex::GuestToHost(path), text.c_str(), text.size() + 1);
  return kErrorSuccess;
}

// The path's text within its 512 bytes; nullopt when it has no terminator.
std::optional<std::string> PathText(uint32_t path) {
  const char* text = reinterpret_cast<const char*>(rex::GuestToHost(path));
  const std::size_t length = strnlen(text, kOnlineStoragePathBytes);
  // A full field without a terminator is refused. BuildPath counts the terminator within the same
  // limit, so its own paths pass.
  if (length == kOnlineStoragePathBytes) return std::nullopt;
  return std::string(text, length);
}

// The owner and the rest of a path that a path builder made.
std::optional<std::pair<uint64_t, std::string>> SplitPath(const std::string& path) {
  // 18 is the 17-character owner part plus at least one character naming the item.
  if (path.size() < 18 || path[16] != '/') return std::nullopt;
  uint64_t owner = 0;
  for (int i = 0; i < 16; ++i) {
    const char c = path[std::size_t(i)];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    owner = owner << 4 | uint64_t(digit);
  }
  return std::make_pair(owner, path.substr(17));
}

}  // namespace

uint32_t XLiveBaseRequest58035A(uint32_t user, uint32_t facility, uint32_t, uint32_t, uint32_t name, uint32_t path,
                                uint32_t path_size, uint32_t value) {
  const std::optional<uint64_t> xuid = OnlineXuid(user);
  if (!xuid) return kErrorFunctionFailed;
  return BuildPath(*xuid, facility, name, path, path_size, value);
}

// The owner comes from the caller and no sign-in is checked. A path to another user's item can
// thus be built and read, but an upload through it is refused.
uint32_t XLiveBaseRequest58035B(uint64_t owner, uint32_t facility, uint32_t, uint32_t, uint32_t name, uint32_t path,
                                uint32_t path_size, uint32_t value) {
  return BuildPath(owner, facility, name, path, path_size, value);
}

uint32_t XamAsyncRequestB(uint32_t user, uint32_t path, uint32_t count, uint32_t buffer, uint32_t overlapped) {
  const std::optional<uint64_t> xuid = OnlineXuid(user);
  if (!xuid || !OnlineServiceOpen()) return kErrorFunctionFailed;
  if (count > kOnlineStorageMaxItemBytes) return kErrorInvalidParameter;
  const std::optional<std::string> text = PathText(path);
  const auto split = text ? SplitPath(*text) : std::nullopt;
  // A user stores only under its own id.
  if (!split || split->first != *xuid) return kErrorFunctionFailed;
  Job job;
  job.upload = true;
  job.owner = split->first;
  job.path = split->second;
  const auto* bytes = rex::GuestToHost(buffer);
  // Copies the data during the call, so the guest may reuse its buffer while the upload is still
  // queued.
  job.bytes.assign(bytes, bytes + count);
  job.overlapped = overlapped;
  // Must come before Add, since the worker could otherwise complete the request first and then
  // have its result overwritten by the pending state.
  BeginOverlapped(overlapped);
  TheWorker().Add(std::move(job));
  return kErrorIoPending;
}

// Any signed-in user may read any owner's item. Only guest addresses are queued, so buffer, block
// and overlapped have to stay valid until the request completes.
uint32_t XamAsyncRequestA(uint32_t user, uint32_t path, uint32_t capacity, uint32_t buffer, uint32_t block_size,
                          uint32_t block, uint32_t overlapped) {
  if (!OnlineXuid(user) || !OnlineServiceOpen()) return kErrorFunctionFailed;
  const std::optional<std::string> text = PathText(path);
  const auto split = text ? SplitPath(*text) : std::nullopt;
  if (!split) return kErrorFunctionFailed;
  Job job;
  job.owner = split->first;
  job.path = split->second;
  job.buffer = buffer;
  job.capacity = capacity;
  job.block = block;
  job.blockSize = block_size;
  job.overlapped = overlapped;
  BeginOverlapped(overlapped);
  TheWorker().Add(std::move(job));
  return kErrorIoPending;
}

void AwaitOnlineStorage() { TheWorker().Await(); }
// While held, new requests are still accepted and stay pending; releasing the hold runs them in
// the order they were added.
void HoldOnlineStorage(bool hold) { TheWorker().Hold(hold); }

}  // namespace console
