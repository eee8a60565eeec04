/*
 * Turns asynchronous content and file requests into steps that a task polls: the first call issues
 * the request, later calls return 0 while it is pending, and 1 means finished. The completion
 * callback stores a request's result in a word of the step's global state, and the step then
 * translates it into errorFlag and resultCode in Storage(). Simple steps share SingleRequest,
 * while listing and writing chain several requests through their own state machines. Each step has
 * a single state block for all callers, so one use of a step must finish before another begins.
 */
#include "game/save_data/storage_steps.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/file_io/file_layer.h"
#include "game/save_data/storage_task.h"
#include "game/support/log.h"

namespace game {

namespace {

constexpr uint32_t kContentTypeSavedGame = 1;
constexpr uint32_t kOpenExisting = 3;
constexpr uint32_t kCreateAlways = 2;
constexpr int32_t kStepPriority = 5;
constexpr int32_t kContentSizeBase = 98304;
constexpr int32_t kContentSizeUnit = 16384;

constexpr uint32_t StepAddress(std::size_t offset) { return kStorageStepsAddress + uint32_t(offset); }
// This address travels with the request as its context. It lies in the global block because the
// result arrives after the issuing call has returned.
constexpr uint32_t ResultWord(std::size_t step) { return StepAddress(step + offsetof(StorageStepState, result)); }

uint32_t DoneCallback() { return rex::HostRoutineAddress<&OnStorageRequestDone>(); }

GuestRef<StorageRequest> Block(uint32_t request) { return GuestRef<StorageRequest>(request); }

// An out-of-range user falls back to entry 0 of the device table.
uint32_t DeviceOf(uint32_t request) {
  const uint32_t user = Block(request)->storageUser;
  return Storage()->deviceId[user < kStorageUserCount ? user : 0];
}

void Fail(int32_t code) {
  auto s = Storage();
  s->errorFlag = 1;
  s->resultCode = code;
}

// A result of zero or more is a success and stays readable in resultCode, for example as a byte
// count.
void JudgeSign(int32_t result) {
  auto s = Storage();
  s->resultCode = result;
  s->errorFlag = result < 0 ? 1 : 0;
}

// One request: issued on the first call (`issue` takes the context), then
// polled; `judge` takes the result once the request has left the layer.
template <typename Issue, typename Judge>
uint32_t SingleRequest(std::size_t step, Issue issue, Judge judge) {
  // issue runs only while nothing is pending, so changes to the request block after the first call
  // don't affect a request already under way.
  auto st = GuestRef<StorageStepState>(StepAddress(step));
  if (st->pending == 0) {
    // Cleared before issuing, since clearing it afterwards could wipe out a result that has
    // already arrived.
    st->result = 0;
    const int32_t handle = issue(ResultWord(step));
    // A refused request finishes the step at once and leaves pending at 0, so the next call issues
    // again. A handle of 0 gives resultCode 0 with errorFlag 1, so callers must go by errorFlag.
    if (handle <= 0) {
      Fail(handle);
      return 1;
    }
    st->handle = handle;
    st->pending = 1;
  }
  // Also checked in the issuing call, so a request that is already over finishes the step without
  // another call.
  if (IsIoRequestPending(st->handle) != 0) return 0;
  st->pending = 0;
  judge(int32_t(st->result));
  return 1;
}

// A request of a chained step: `handle_word` keeps its handle.
bool Pending(uint32_t handle_word) { return IsIoRequestPending(Load<int32_t>(handle_word)) != 0; }

std::string PathFormat() {
  const char* text = reinterpret_cast<const char*>(GuestToHost(kStoragePathFormat));
  // Bounded by the end of the text area, in case the format has no terminator.
  return std::string(text, strnlen(text, kSaveTextsEnd - kStoragePathFormat));
}

// The path format with one text into `out` (64 bytes); false when it was cut.
bool FormatPath(uint32_t out, uint32_t text) {
  const char* name = reinterpret_cast<const char*>(GuestToHost(text));
  constexpr std::size_t kPathBytes = sizeof(StorageRequest::path);
  const std::string format = PathFormat();
  const std::size_t at = format.find("%s");
  // The name is inserted by hand, so percent signs in it or in the rest of the format have no
  // effect. A format without "%s" is used unchanged.
  std::string path = at == std::string::npos ? format : format.substr(0, at) + std::string(name, strnlen(name, 260)) +
                                                           format.substr(at + 2);
  const bool fits = path.size() < kPathBytes;
  // Keeps 63 characters plus the terminator: a path of 70 characters loses its last 7.
  if (!fits) path.resize(kPathBytes - 1);
  std::memcpy(GuestToHost(out), path.c_str(), path.size() + 1);
  return fits;
}

}  // namespace

// Drops the handles and pending marks too. Requests still under way would later write into the
// cleared result words, so wait for them first with AwaitStorageStepRequests.
void ResetStorageSteps() { std::memset(GuestToHost(kStorageStepsAddress), 0, sizeof(StorageSteps)); }

namespace {

// The requests the steps have issued and not yet seen end (0: none).
template <typename Each> void ForEachStepRequest(Each each) {
  auto steps = StorageStepGlobals();
  for (const StorageStepState* step : {&steps->checkDevice, &steps->readDeviceData, &steps->openContent,
                                       &steps->createContent, &steps->closeContent, &steps->setThumbnail,
                                       &steps->openFileForRead, &steps->readFile, &steps->closeFile}) {
    if (step->pending != 0) each(int32_t(step->handle));
  }
  // These two steps return 0 only while waiting for the request in handle and go back to state 0
  // when done, so between calls a nonzero state means an issued request.
  if (steps->list.state != 0) each(int32_t(steps->list.handle));
  if (steps->write.state != 0) each(int32_t(steps->write.handle));
}

}  // namespace

// True when none of the issued requests is pending any more: "left" means they have gone, not that
// some remain. A handle of 0 or below counts as gone.
bool StorageStepRequestsLeft() {
  bool left = true;
  ForEachStepRequest([&](int32_t handle) { left = left && (handle <= 0 || IsIoRequestPending(handle) == 0); });
  return left;
}

// Leaves the pending marks and states as they are, so the next call of a step still picks up its
// result.
void AwaitStorageStepRequests() {
  ForEachStepRequest([](int32_t handle) { AwaitIoRequest(handle); });
}

// context is the address of the issuing step's result word, passed along when the request was
// made.
uint32_t OnStorageRequestDone(int32_t, int32_t result, uint32_t context) {
  Store<int32_t>(context, result);
  return 0;
}

// A completed check clears errorFlag whatever its result, and the caller has to interpret
// resultCode. Only a refused request sets the flag.
uint32_t StepCheckDevice(uint32_t request) {
  return SingleRequest(
      offsetof(StorageSteps, checkDevice),
      [&](uint32_t context) { return ContentRequestCheckDevice(DeviceOf(request), DoneCallback(), context); },
      [](int32_t result) {
        auto s = Storage();
        s->errorFlag = 0;
        s->resultCode = result;
      });
}

uint32_t StepReadDeviceData(uint32_t request) {
  // The device fills this buffer while the request runs, so it lives in the global block and not
  // on the stack.
  const uint32_t data = StepAddress(offsetof(StorageSteps, deviceData));
  return SingleRequest(
      offsetof(StorageSteps, readDeviceData),
      [&](uint32_t context) {
        return ContentRequestDeviceData(kDeviceDataName, DeviceOf(request), data, DoneCallback(), context);
      },
      [&](int32_t result) {
        auto s = Storage();
        // Only a result of 1 counts as success here, unlike in the sign-based steps, and
        // resultCode isn't updated.
        s->errorFlag = result == 1 ? 0 : 1;
        const uint32_t user = Block(request)->storageUser;
        // Written even after a failure, so check errorFlag before using the value. 3145728 free
        // bytes are stored as 3072.
        s->deviceFreeKB[user < kStorageUserCount ? user : 0] =
            uint32_t(GuestRef<StorageDeviceData>(data)->freeBytes / 1024);
      });
}

// The caller needs the exact negative code in resultCode: RunSlotScan uses it to tell a damaged
// package from other failures.
uint32_t StepOpenContent(uint32_t request) {
  auto b = Block(request);
  return SingleRequest(
      offsetof(StorageSteps, openContent),
      [&](uint32_t context) {
        return ContentRequestOpenExisting(b->consoleUser, DeviceOf(request), kContentTypeSavedGame, b->displayName,
                                          b->packageName, DoneCallback(), context);
      },
      JudgeSign);
}

uint32_t StepCreateContent(uint32_t request) {
  auto b = Block(request);
  return SingleRequest(
      offsetof(StorageSteps, createContent),
      [&](uint32_t context) {
        return ContentRequestCreateAlways(b->consoleUser, DeviceOf(request), b->displayName, b->packageName, 0,
                                          DoneCallback(), context);
      },
      [](int32_t result) {
        if (result < 0) {
          Fail(result);
        } else {
          // Success leaves resultCode as it was, so callers can rely only on errorFlag here.
          Storage()->errorFlag = 0;
        }
      });
}

// Success leaves errorFlag and resultCode alone, so an earlier step's error is still visible after
// the close; a cleared flag can't be expected from this step. It takes nothing from the request.
uint32_t StepCloseContent(uint32_t) {
  return SingleRequest(
      offsetof(StorageSteps, closeContent),
      [](uint32_t context) { return ContentRequestCloseRoot(DoneCallback(), context); },
      [](int32_t result) {
        if (result < 0) Fail(result);
      });
}

uint32_t StepSetThumbnail(uint32_t request) {
  auto b = Block(request);
  return SingleRequest(
      offsetof(StorageSteps, setThumbnail),
      [&](uint32_t context) {
        return ContentRequestThumbnail(b->consoleUser, DeviceOf(request), b->displayName, b->packageName, b->data,
                                       b->size, DoneCallback(), context);
      },
      JudgeSign);
}

uint32_t StepOpenFileForRead(uint32_t request) {
  const uint32_t path = request + offsetof(StorageRequest, path);
  return SingleRequest(
      offsetof(StorageSteps, openFileForRead),
      [&](uint32_t context) {
        return OpenFileRequest(path, kIoAccessRead, kOpenExisting, kStepPriority, 0, DoneCallback(), context);
      },
      [&](int32_t result) {
        JudgeSign(result);
        // Stored for the later read and close. After a failed open this is a negative code, so
        // errorFlag must be checked before either of them is started.
        Block(request)->fileHandle = result;
      });
}

uint32_t StepReadFile(uint32_t request) {
  auto b = Block(request);
  return SingleRequest(
      offsetof(StorageSteps, readFile),
      [&](uint32_t context) { return ReadFileAsync(b->fileHandle, b->data, b->size, DoneCallback(), context); },
      [&](int32_t result) {
        JudgeSign(result);
        // Replaces the requested size with the result: asking for 4096 bytes and getting 1000
        // leaves 1000. The caller must set size again before reusing the block.
        b->size = uint32_t(result);
      });
}

uint32_t StepCloseFile(uint32_t request) {
  auto b = Block(request);
  return SingleRequest(
      offsetof(StorageSteps, closeFile),
      [&](uint32_t context) { return CloseFileAsync(b->fileHandle, DoneCallback(), context); },
      [](int32_t result) {
        // Leaves resultCode alone so that the read's byte count survives the close.
        if (result < 0) Storage()->errorFlag = 1;
      });
}

// Finds the first file (states 0 and 1), the following ones (2 and 3) and closes the search (4 and
// 5), filling consecutive records at listing. On success resultCode is the number of records. The
// first record is written without looking at the capacity, so the capacity must be at least 1.
uint32_t StepListFiles(uint32_t request) {
  auto b = Block(request);
  auto l = GuestRef<StorageListState>(StepAddress(offsetof(StorageSteps, list)));
  const uint32_t base = StepAddress(offsetof(StorageSteps, list));
  const uint32_t handle_word = base + offsetof(StorageListState, handle);
  const uint32_t result_word = base + offsetof(StorageListState, result);
  const uint32_t path = base + offsetof(StorageListState, path);
  // A refused request ends the listing at once.
  auto issue = [&](int32_t handle, uint32_t next) {
    if (handle <= 0) {
      Fail(handle);
      l->state = 0;
      return false;
    }
    l->handle = handle;
    l->state = next;
    return true;
  };
  for (;;) {
    switch (uint32_t(l->state)) {
      case 0:
        FormatPath(path, b->pattern);
        l->counter = 0;
        l->result = 0;
        if (!issue(FindFirstFileAsync(path, b->listing, DoneCallback(), result_word), 1)) return 1;
        break;
      case 1:
        if (Pending(handle_word)) return 0;
        // No search was opened, so there is no find handle to close.
        if (l->result < 0) {
          Fail(l->result);
          l->state = 0;
          return 1;
        }
        l->findHandle = l->result;
        l->state = 2;
        break;
      case 2:
        // counter is both the number of records filled and the index of the next one. With
        // capacity 1 it reaches 1 here and the search closes at once; with capacity 3 and two
        // files, the third find reports no more entries and resultCode becomes 2.
        l->counter = l->counter + 1;
        if (l->counter >= b->listingCapacity) {
          l->state = 4;
          break;
        }
        l->result = 0;
        if (!issue(FindNextFileAsync(l->findHandle, b->listing + kFindRecordSize * uint32_t(int32_t(l->counter)),
                                     DoneCallback(), result_word),
                   3)) {
          return 1;
        }
        break;
      case 3:
        if (Pending(handle_word)) return 0;
        if (l->result == 0) {
          l->state = 2;
        } else if (l->result == kIoNoMoreEntries) {
          l->state = 4;
        } else {
          Fail(l->result);
          // Closes through separate states because state 5 would overwrite the error with a
          // success.
          l->state = 30;
        }
        break;
      case 4:
        if (!issue(FindCloseAsync(l->findHandle, DoneCallback(), result_word), 5)) return 1;
        break;
      case 5: {
        if (Pending(handle_word)) return 0;
        auto s = Storage();
        s->errorFlag = 0;
        s->resultCode = l->counter;
        l->state = 0;
        return 1;
      }
      case 30:
        if (!issue(FindCloseAsync(l->findHandle, DoneCallback(), result_word), 31)) return 1;
        break;
      case 31:
        if (Pending(handle_word)) return 0;
        l->state = 0;
        return 1;
      default:
        l->state = 0;
        return 1;
    }
  }
}

// Opens, writes and closes one file. The path, data and size must be in the request block
// beforehand, and size has to stay unchanged until the write has been judged.
uint32_t StepWriteFile(uint32_t request) {
  auto b = Block(request);
  const uint32_t base = StepAddress(offsetof(StorageSteps, write));
  auto w = GuestRef<StorageWriteState>(base);
  const uint32_t handle_word = base + offsetof(StorageWriteState, handle);
  const uint32_t result_word = base + offsetof(StorageWriteState, result);
  const uint32_t path = request + offsetof(StorageRequest, path);
  for (;;) {
    switch (uint32_t(w->state)) {
      case 0: {
        w->result = 0;
        const int32_t handle =
            OpenFileRequest(path, kIoAccessWrite, kCreateAlways, kStepPriority, 0, DoneCallback(), result_word);
        if (handle <= 0) {
          Fail(handle);
          return 1;
        }
        w->handle = handle;
        w->state = 1;
        break;
      }
      case 1: {
        if (Pending(handle_word)) return 0;
        if (w->result < 0) {
          Fail(w->result);
          w->state = 0;
          return 1;
        }
        w->fileHandle = w->result;
        w->result = 0;
        const int32_t handle = WriteFileAsync(w->fileHandle, b->data, b->size, DoneCallback(), result_word);
        if (handle <= 0) {
          Fail(handle);
          // The file is already open, so a refused write still goes through the close. Its error
          // survives, because state 4 can set errorFlag but doesn't clear it.
          w->state = 3;
        } else {
          w->handle = handle;
          w->state = 2;
        }
        break;
      }
      case 2: {
        if (Pending(handle_word)) return 0;
        auto s = Storage();
        s->resultCode = w->result;
        // A short write is an error too: 4000 of 4096 bytes sets errorFlag with resultCode 4000.
        // The sign is tested first because a negative result would become a huge number in the
        // unsigned comparison.
        s->errorFlag = w->result < 0 || uint32_t(int32_t(w->result)) < b->size ? 1 : 0;
        w->state = 3;
        break;
      }
      case 3: {
        w->result = 0;
        const int32_t handle = CloseFileAsync(w->fileHandle, DoneCallback(), result_word);
        if (handle <= 0) {
          Fail(handle);
          w->state = 0;
          return 1;
        }
        w->handle = handle;
        w->state = 4;
        break;
      }
      case 4:
        if (Pending(handle_word)) return 0;
        // A failed close marks the whole write as failed but keeps the write's resultCode.
        if (w->result < 0) Storage()->errorFlag = 1;
        w->state = 0;
        return 1;
      default:
        w->state = 0;
        return 1;
    }
  }
}

// Rounds each size up to whole 16384-byte units and adds a fixed 98304 bytes. Sizes 20000 and 5000
// give 98304 + 32768 + 16384 = 147456 bytes, which is 144 KB. A size of 0 adds nothing, and the
// 64-bit sum doesn't wrap.
int32_t ContentSizeKB(uint32_t, uint32_t sizes, int32_t count) {
  int64_t total = kContentSizeBase;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t size = Load<uint32_t>(sizes + 4 * uint32_t(i));
    total += (int64_t(size) + kContentSizeUnit - 1) / kContentSizeUnit * kContentSizeUnit;
  }
  return int32_t(total / 1024);
}

int32_t FindListedFile(uint32_t records, int32_t count, uint32_t name) {
  const char* wanted = reinterpret_cast<const char*>(GuestToHost(name));
  const std::size_t length = strnlen(wanted, sizeof(FileInfoRecord::name));
  for (int32_t i = 0; i < count; ++i) {
    const char* listed = reinterpret_cast<const char*>(GuestToHost(records + kFindRecordSize * uint32_t(i)));
    // Compares only as many characters as the wanted name has, so it is a prefix match: "I" finds
    // the first record whose name starts with I. Record order decides between several matches, and
    // a count of 0 gives -1.
    if (strncmp(listed, wanted, std::min(length, sizeof(FileInfoRecord::name))) == 0) return i;
  }
  return -1;
}

// Needed before StepOpenFileForRead and StepWriteFile, which take their path from the request
// block. A path that is too long is only logged; the cut text stays in the request.
void BuildRequestPath(uint32_t request, uint32_t file_name) {
  if (!FormatPath(request + offsetof(StorageRequest, path), file_name)) {
    if (auto* log = CoreLogger()) log->warn("[save] a save file path is longer than 63 characters: cut");
  }
}

void RegisterStorageStepRoutines(rex::FunctionTableBuilder& builder) {
  // Pairs the address that DoneCallback passes with each request with the adapter for the
  // callback.
  builder.Add(rex::HostRoutineAddress<&OnStorageRequestDone>(), &rex::GuestAdapter<&OnStorageRequestDone>);
}

}  // namespace game
