// Directory search, file information, directory creation and the
// tree-delete step.
#include <algorithm>
#include <cstring>
#include <set>

#include "console/files.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/threads.h"
#include "file_layer_internal.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace file_layer;

namespace {

constexpr uint32_t kSearchRecordSize = sizeof(SearchRecord);

GuestRef<console::FindData> FindDataAt(uint32_t address) { return GuestRef<console::FindData>(address); }
GuestRef<SearchRecord> SearchAt(int32_t search) { return GuestRef<SearchRecord>(uint32_t(search)); }

uint32_t MatchAllPattern() { return FileLayerAddress(offsetof(FileLayerGlobals, matchAllPattern)); }

// The search records that find-first gave and find-close has not freed: a
// record that is not among them (a second find-close, a made-up value) is
// refused, never read or freed. Changed under the layer's lock.
std::set<int32_t>& LiveSearches() {
  // Built on the first call. The caller must hold the lock for as long as it uses the reference.
  static std::set<int32_t> live;
  return live;
}

// Takes the lock itself, and the lock is not recursive, so call this without holding it.
bool IsLiveSearch(int32_t search) {
  std::lock_guard lock(Lock());
  return LiveSearches().count(search) != 0;
}

}  // namespace

// Empties the set only. A search value handed out before then gets kIoBadArgument from
// FindNextEntry and CloseSearch.
void file_layer::ForgetSearches() {
  std::lock_guard lock(Lock());
  LiveSearches().clear();
}

// Converts find data into the game's record. FindFirstEntry and FindNextEntry pass a real search
// hit, while GetFileInfo passes find data it has put together itself, so nothing here may rely on
// an open search.
void FillFileInfo(uint32_t info_address, uint32_t find_data) {
  GuestRef<FileInfoRecord> info(info_address);
  auto data = FindDataAt(find_data);
  // The length stops one short of the field, so a name without a terminator is not read past its
  // end and the zero below still has its place.
  const std::size_t length = strnlen(data->fileName, sizeof(data->fileName) - 1);
  std::memcpy(info->name, data->fileName, length);
  info->name[length] = 0;
  info->size = data->info.sizeLow;
  GuestStackFrame frame;
  const uint32_t time = frame.Allocate(sizeof(console::SystemTime));
  GuestRef<console::SystemTime> calendar(time);
  if (console::FileTimeToSystemTime(find_data + offsetof(console::FindData, info.lastWriteTime), time) != 0) {
    info->zero = 0;
    info->second = uint8_t(calendar->second);
    info->minute = uint8_t(calendar->minute);
    info->hour = uint8_t(calendar->hour);
    info->day = uint8_t(calendar->day);
    info->month = uint8_t(calendar->month);
    info->year = calendar->year;
  } else {
    // Clears the bytes from `zero` up to, but not including, `kind` in one go, so a failed
    // conversion leaves no stale date. This depends on the field order of FileInfoRecord.
    std::memset(&info->zero, 0, offsetof(FileInfoRecord, kind) - offsetof(FileInfoRecord, zero));
  }
  const uint32_t attributes = data->info.attributes;
  // The entry bit is set in every record, with exactly one of the directory and file bits; the
  // writable bit is added when the read-only attribute is absent. A read-only directory gives
  // kFileKindEntry | kFileKindDirectory.
  uint32_t kind = kFileKindEntry;
  kind |= (attributes & console::kFileAttributeDirectory) ? kFileKindDirectory : kFileKindFile;
  if ((attributes & console::kFileAttributeReadOnly) == 0) kind |= kFileKindWritable;
  info->kind = kind;
}

// On success the address of the heap block is itself the search value. FindNextEntry and
// CloseSearch refuse zero and negative values, so that address has to be positive as an int32_t.
int32_t FindFirstEntry(uint32_t pattern, uint32_t info) {
  GuestStackFrame frame;
  const uint32_t system_path = frame.Allocate(kPathBufferSize);
  const uint32_t find_data = frame.Allocate(sizeof(console::FindData));
  const int32_t device = ResolveGamePath(pattern, system_path, 0);
  if (device < 0) return device;
  // Allocated before the search is opened, so running out of memory leaves no search handle to
  // close.
  const uint32_t block = console::HeapAlloc(console::GetProcessHeap(), 0, kSearchRecordSize);
  if (block == 0) return kIoOutOfMemory;
  const uint32_t search = console::FindFirstFile(system_path, find_data);
  if (search == console::kInvalidHandleValue) {
    // Read before HeapFree, which may replace the thread's last error.
    const uint32_t error = console::GetLastError();
    console::HeapFree(console::GetProcessHeap(), 0, block);
    return MapIoError(error, uint32_t(device));
  }
  auto record = SearchAt(int32_t(block));
  record->searchHandle = search;
  record->deviceIndex = uint32_t(device);
  FillFileInfo(info, find_data);
  std::lock_guard lock(Lock());
  // Entered last, once the handle and device index are in the record, so a search found in the set
  // has its fields filled in.
  LiveSearches().insert(int32_t(block));
  return int32_t(block);
}

int32_t FindNextEntry(int32_t search, uint32_t info) {
  if (search <= 0 || !IsLiveSearch(search)) return kIoBadArgument;
  GuestStackFrame frame;
  const uint32_t find_data = frame.Allocate(sizeof(console::FindData));
  auto record = SearchAt(search);
  if (console::FindNextFile(record->searchHandle, find_data) != 0) {
    FillFileInfo(info, find_data);
    return 0;
  }
  const uint32_t error = console::GetLastError();
  // The end of the listing has its own code and does not go through MapIoError. The search stays
  // live here; CloseSearch is still needed to release the handle and the block.
  if (error == console::kErrorNoMoreFiles) return kIoNoMoreEntries;
  return MapIoError(error, record->deviceIndex);
}

int32_t CloseSearch(int32_t search) {
  if (search <= 0) return kIoBadArgument;
  {
    std::lock_guard lock(Lock());
    // Looking up and erasing are one step under the lock, so of two closes with the same value
    // only one gets past this line and the block is freed once.
    if (LiveSearches().erase(search) == 0) return kIoBadArgument;
  }
  auto record = SearchAt(search);
  // Copied out because the block is gone by the time MapIoError needs the device.
  const uint32_t device = record->deviceIndex;
  uint32_t close_error = 0, free_error = 0;
  // Both releases are tried even when the first fails, so a failed close does not keep the block.
  // Each error is saved at once, and the close error is the one reported if both fail.
  if (console::CloseHandle(record->searchHandle) == 0) close_error = console::GetLastError();
  if (console::HeapFree(console::GetProcessHeap(), 0, uint32_t(search)) == 0) free_error = console::GetLastError();
  if (close_error != 0) return MapIoError(close_error, device);
  if (free_error != 0) return MapIoStatus(int32_t(free_error));
  return 0;
}

int32_t GetFileInfo(uint32_t path, uint32_t info) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  GuestStackFrame frame;
  const uint32_t system_path = frame.Allocate(kPathBufferSize);
  const uint32_t attribute_data = frame.Allocate(sizeof(console::FileAttributeData));
  const uint32_t find_data = frame.Allocate(sizeof(console::FindData));
  const int32_t device = ResolveGamePath(path, system_path, 0);
  if (device < 0) return device;
  if (console::GetFileAttributesEx(system_path, console::kGetFileExInfoStandard, attribute_data) == 0) {
    return MapIoError(console::GetLastError(), uint32_t(device));
  }
  // Fills in find data as though a search had found the file, so FillFileInfo can serve here too.
  // The name stored is the resolved system path, not just its last component.
  FindDataAt(find_data)->info = *GuestRef<console::FileAttributeData>(attribute_data);
  StoreText(find_data + offsetof(console::FindData, fileName), GuestText(system_path, kPathBufferSize - 1));
  FillFileInfo(info, find_data);
  return 0;
}

// CreateDirectory makes the last component only, so a missing parent, like a name that already
// exists, comes back as a mapped error.
int32_t CreateDirectoryAtPath(uint32_t path) {
  if (const int32_t state = LoadState(); state != 0) return MapIoStatus(state);
  GuestStackFrame frame;
  const uint32_t system_path = frame.Allocate(kPathBufferSize);
  const int32_t device = ResolveGamePath(path, system_path, 0);
  if (device < 0) return device;
  if (console::CreateDirectory(system_path, 0) == 0) return MapIoError(console::GetLastError(), uint32_t(device));
  return 0;
}

// The word at `search_word` carries the state between calls: the invalid handle value means begin
// a search of `directory`, anything else means continue that one. Returns 0 with an entry in
// `find_data`, kErrorNoMoreFiles at the end, or another code on failure.
int32_t DirectorySearchStep(uint32_t directory, uint32_t search_word, uint32_t find_data) {
  const uint32_t search = Load<uint32_t>(search_word);
  if (search == console::kInvalidHandleValue) {
    GuestStackFrame frame;
    const uint32_t pattern = frame.Allocate(kPathBufferSize);
    if (JoinPath(pattern, directory, MatchAllPattern()) == 0) return kIoPathTooLong;
    const uint32_t found = console::FindFirstFile(pattern, find_data);
    Store<uint32_t>(search_word, found);
    if (found == console::kInvalidHandleValue) {
      const uint32_t error = console::GetLastError();
      // A directory with nothing to find must look like one whose listing has ended, so that
      // DeleteTreeStep goes on to remove it.
      return int32_t(error == console::kErrorFileNotFound ? console::kErrorNoMoreFiles : error);
    }
    return 0;
  }
  if (console::FindNextFile(search, find_data) != 0) return 0;
  // Saved before CloseHandle, which may replace the last error.
  const uint32_t error = console::GetLastError();
  const bool closed = console::CloseHandle(search) != 0;
  Store<uint32_t>(search_word, console::kInvalidHandleValue);
  // The end of the listing is reported even if the close failed; for other errors a failed close
  // takes precedence.
  if (closed || error == console::kErrorNoMoreFiles) return int32_t(error);
  return int32_t(console::GetLastError());
}

// Each call handles one entry and returns 0 to be called again or 1 once `status` is final.
// `param3` is the current directory, edited in place, `progress` its depth, and `param1` an array
// of search words, one per depth. For "a" holding "b" with file "x": enter "a\b" at depth 1,
// delete "x", remove "a\b" and return to "a" at depth 0, then remove "a" and finish.
uint32_t DeleteTreeStep(uint32_t request) {
  auto record = Request(request);
  const uint32_t searches = record->param1;
  if (searches == 0) return 1;
  const uint32_t directory = record->param3;
  // Worked out anew on each use because `progress` changes within a step; at depth 2 it gives
  // `searches` + 8.
  auto search_word = [&] { return searches + 4 * uint32_t(int32_t(record->progress)); };
  GuestStackFrame frame;
  const uint32_t find_data = frame.Allocate(sizeof(console::FindData));
  const int32_t step = DirectorySearchStep(directory, search_word(), find_data);
  if (step == int32_t(console::kErrorNoMoreFiles)) {
    // DirectorySearchStep has already let go of this level's search before it reports the end, and
    // the entries it listed are gone.
    if (console::RemoveDirectory(directory) == 0) {
      record->status = MapIoError(console::GetLastError(), 0);
      return 1;
    }
    if (record->progress <= 0) {
      record->status = 0;
      return 1;
    }
    // Back in the parent, whose search word still holds its handle, so the next step continues
    // that listing where it stopped.
    DropLastPathComponent(directory);
    --record->progress;
    return 0;
  }
  if (step != 0) {
    record->status = MapIoError(uint32_t(step), 0);
    return 1;
  }
  const uint32_t name = find_data + offsetof(console::FindData, fileName);
  if (FindDataAt(find_data)->info.attributes & console::kFileAttributeDirectory) {
    // The unsigned comparison refuses a negative depth as well. Depth can reach kMaxTreeDepth
    // itself, so the array at `param1` needs kMaxTreeDepth + 1 words.
    if (uint32_t(record->progress) >= kMaxTreeDepth) {
      record->status = kIoTreeTooDeep;
    } else if (JoinPath(directory, directory, name) == 0) {
      record->status = kIoPathTooLong;
    } else {
      ++record->progress;
      // `progress` has just grown, so this is the new level's word; the invalid value makes the
      // next step open a fresh search there.
      Store<uint32_t>(search_word(), console::kInvalidHandleValue);
      return 0;
    }
  } else {
    const uint32_t full_path = frame.Allocate(kPathBufferSize);
    if (JoinPath(full_path, directory, name) == 0) {
      record->status = kIoPathTooLong;
    } else if (console::DeleteFile(full_path) != 0) {
      return 0;
    } else {
      record->status = MapIoError(console::GetLastError(), 0);
    }
  }
  // The request ends here: close the search of the current level.
  if (const uint32_t search = Load<uint32_t>(search_word()); search != console::kInvalidHandleValue) {
    console::CloseHandle(search);
    Store<uint32_t>(search_word(), console::kInvalidHandleValue);
  }
  return 1;
}

// The search is done in a single step, so this returns 1 at once; `status` receives the search
// value or the error code.
uint32_t HandleFindFirstRequest(uint32_t request) {
  auto record = Request(request);
  record->status = FindFirstEntry(record->param3, record->param1);
  return 1;
}

// Here `param3` carries the search value from find-first, not the address of a path.
uint32_t HandleFindNextRequest(uint32_t request) {
  auto record = Request(request);
  record->status = FindNextEntry(int32_t(record->param3), record->param1);
  return 1;
}

uint32_t HandleFindCloseRequest(uint32_t request) {
  auto record = Request(request);
  record->status = CloseSearch(int32_t(record->param3));
  return 1;
}

uint32_t HandleFileInfoRequest(uint32_t request) {
  auto record = Request(request);
  record->status = GetFileInfo(record->param3, record->param1);
  return 1;
}

uint32_t HandleCreateDirectoryRequest(uint32_t request) {
  auto record = Request(request);
  record->status = CreateDirectoryAtPath(record->param3);
  return 1;
}

uint32_t HandleNoOpRequest(uint32_t request) {
  Request(request)->status = 0;
  return 1;
}

}  // namespace game
