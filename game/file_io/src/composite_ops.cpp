// Copy, move and delete of a file or a directory tree as one request that
// runs in steps; each file's data is copied by a child request that runs
// before the next step.
#include <string>

#include "console/files.h"
#include "console/handles.h"
#include "console/status.h"
#include "console/threads.h"
#include "file_layer_internal.h"
#include "game/support/stack_frame.h"

namespace game {

using namespace file_layer;

namespace {

// The option bits combine: options 3 asks for a tree copy that must not overwrite, options 10 for
// a tree delete that refuses a plain file.
constexpr uint8_t kOptionNoOverwrite = 1;
constexpr uint8_t kOptionTree = 2;
constexpr uint8_t kOptionRenameOnly = 4;
constexpr uint8_t kOptionKeepFiles = 8;
// Marks a level of a tree walk that has no open search, so EndTree knows there is nothing to close
// there.
constexpr uint32_t kNoSearch = console::kInvalidHandleValue;
constexpr char kPartSuffix[] = ".part";

// The address, not the value: it is handed to StartFileCopy as `result`, so that the child copy
// writes its outcome straight into the parent request.
uint32_t StatusWord(uint32_t request) { return request + uint32_t(offsetof(FileRequest, status)); }

// Returns the handler value for "finished", so a handler can set the status and leave in one
// statement. It releases nothing; whatever a step still holds must be given back first.
uint32_t FinishCompositeRequest(uint32_t request, int32_t status) {
  Request(request)->status = status;
  return 1;
}

// Closes a file a step left open in a slot word.
void CloseSlot(uint32_t slot_word) {
  // Handle numbers are positive, so 0 (a zeroed record) and -1 (closed, or never opened) are both
  // skipped. Storing -1 afterwards makes a second call harmless.
  const int32_t handle = Load<int32_t>(slot_word);
  if (handle > 0) CloseFile(handle);
  Store<int32_t>(slot_word, -1);
}

// While a copy runs, param2 holds the handle of the source file and param4 that of the
// destination. The step that started the child returns with both open, and the next call of the
// handler closes them here.
void CloseSlots(uint32_t request) {
  CloseSlot(request + uint32_t(offsetof(FileRequest, param2)));
  CloseSlot(request + uint32_t(offsetof(FileRequest, param4)));
}

// The caller must rule out kInvalidFileAttributes first: that value has the directory bit set too,
// so a failed query would look like a directory.
bool IsDirectory(uint32_t attributes) { return (attributes & console::kFileAttributeDirectory) != 0; }

// CreateDirectory, where an existing directory is accepted unless the
// request may not overwrite; 0 or the mapped error.
int32_t MakeDirectory(uint32_t path, uint8_t options, uint32_t device, bool accept_existing) {
  if (console::CreateDirectory(path, 0) != 0) return 0;
  const uint32_t error = console::GetLastError();
  if (accept_existing && error == console::kErrorAlreadyExists && (options & kOptionNoOverwrite) == 0) return 0;
  return MapIoError(error, device);
}

// The path of the file beside `path` that a copy writes first; false when
// it would be too long.
bool PartPath(uint32_t path, uint32_t part) {
  const std::string_view text = GuestText(path, kPathBufferSize);
  // std::size counts the terminating null, hence the - 1: ".part" adds 5 characters, and "a.bin"
  // becomes "a.bin.part".
  if (text.size() + std::size(kPartSuffix) - 1 > kMaxJoinedPath) return false;
  StoreText(part, std::string(text) + kPartSuffix);
  return true;
}

// param1 is a path buffer used as an array of search handles, one 4-byte word per depth, with
// progress as the depth. Depth 3 is at byte 12. The deepest level, 64, takes bytes 256 to 259,
// just inside the 260-byte buffer, so kMaxTreeDepth cannot grow without a larger array.
uint32_t SearchWord(uint32_t request) {
  auto record = Request(request);
  return record->param1 + 4 * uint32_t(int32_t(record->progress));
}

// Makes the request a tree walk of `type` from the two system paths.
int32_t BeginTree(uint32_t request, uint8_t type, uint32_t source, uint32_t destination) {
  auto record = Request(request);
  const uint32_t searches = TakePathBuffer();
  if (searches == 0) return kIoOutOfMemory;
  // SearchWord reads param1, so the array must be in place before the root level is marked as not
  // yet searched.
  record->param1 = searches;
  Store<uint32_t>(SearchWord(request), kNoSearch);
  // From here on the request continues as a tree step. param3 and param5 change from game paths to
  // system paths, so the handler that resolves them must not see this record again.
  record->type = type;
  StoreText(record->param3, GuestText(source, kPathBufferSize - 1));
  StoreText(record->param5, GuestText(destination, kPathBufferSize - 1));
  return 0;
}

// Ends a tree walk: the current level's search is closed.
uint32_t EndTree(uint32_t request) {
  // Searches of the outer levels are not closed here when a walk fails below the root;
  // FreeIoRequest returns those with the record.
  if (Request(request)->param1 == 0) return 1;  // no search array: nothing open
  const uint32_t word = SearchWord(request);
  if (const uint32_t search = Load<uint32_t>(word); search != kNoSearch) {
    console::CloseHandle(search);
    Store<uint32_t>(word, kNoSearch);
  }
  return 1;
}

// Resolves the request's source (param3) and destination (param5) game
// paths; 0, or the status of the first that fails.
int32_t ResolvePair(uint32_t request, uint32_t source, uint32_t destination, int32_t& source_device,
                    int32_t& destination_device) {
  // A device index is 0 or more and a failure is negative. When the source fails,
  // destination_device stays unset, so callers may use it only after a result of 0.
  source_device = ResolveGamePath(Request(request)->param3, source, 0);
  if (source_device < 0) return source_device;
  destination_device = ResolveGamePath(Request(request)->param5, destination, 0);
  return destination_device < 0 ? destination_device : 0;
}

// Starts the child that copies one file (the directory and the name, or the
// path alone with name 0) into the destination. Unless the request may not
// overwrite (it then creates the destination itself), the data goes to a
// file beside the destination (".part"), which FinishChildCopy puts in its
// place once the data is all there: a failure half way leaves an existing
// destination whole. The child's id, or a status.
int32_t StartChildCopy(uint32_t request, uint32_t source, uint32_t destination, uint32_t name) {
  auto record = Request(request);
  const uint32_t source_slot = request + uint32_t(offsetof(FileRequest, param2));
  const uint32_t destination_slot = request + uint32_t(offsetof(FileRequest, param4));
  // Smaller priorities run first: a request at 20 queues its child at 19, so the data is copied
  // before the parent's next step.
  const int32_t priority = record->priority - 1;
  const uint8_t options = record->options;
  // param6 stays 0 on this path, which tells FinishChildCopy that there is no file to rename.
  if ((options & kOptionNoOverwrite) != 0) {
    return StartFileCopy(source_slot, destination_slot, source, destination, name, priority, options,
                         StatusWord(request));
  }
  GuestStackFrame frame;
  const uint32_t source_file = frame.Allocate(kPathBufferSize);
  const uint32_t part = frame.Allocate(kPathBufferSize);
  // The final path goes into a pool buffer rather than the stack frame because it is needed again
  // in a later call, after this frame is gone.
  const uint32_t target = TakePathBuffer();
  if (target == 0) return kIoOutOfMemory;
  if (JoinPath(source_file, source, name) == 0 || JoinPath(target, destination, name) == 0 ||
      !PartPath(target, part)) {
    ReturnPathBuffer(target);
    return kIoPathTooLong;
  }
  // The name is already joined into both paths, so 0 is passed for it. The no-overwrite bit is
  // clear here, so a leftover ".part" file is reopened and resized instead of stopping the copy.
  const int32_t child =
      StartFileCopy(source_slot, destination_slot, source_file, part, 0, priority, options, StatusWord(request));
  if (child < 0) {
    console::DeleteFile(part);  // when the open made it
    ReturnPathBuffer(target);
    return child;
  }
  // The request now owns the buffer; FinishChildCopy takes it back and returns it to the pool.
  record->param6 = target;
  return child;
}

// After a child copy: the file beside the destination takes the
// destination's place, or is removed when the copy failed. The request's
// status then (the child's, or the failed rename's).
int32_t FinishChildCopy(uint32_t request) {
  auto record = Request(request);
  const uint32_t target = record->param6;
  // No file waits to be renamed: either no child ran, or it wrote to the destination directly. The
  // status stands as it is.
  if (target == 0) return record->status;
  record->param6 = 0;
  GuestStackFrame frame;
  const uint32_t part = frame.Allocate(kPathBufferSize);
  // The result needs no check, since StartChildCopy built the same path from the same text before
  // it stored the target.
  PartPath(target, part);
  int32_t status = record->status;
  // The rename replaces an existing destination in one operation. The callers run CloseSlots
  // first, so the request's own handle on the part file is closed by then.
  if (status >= 0 && console::MoveFileEx(part, target, console::kMoveFileReplaceExisting) == 0) {
    status = MapIoError(console::GetLastError(), 0);
  }
  // Covers a failed rename as well as a failed child, so no part file is meant to stay behind in
  // either case.
  if (status < 0) console::DeleteFile(part);
  ReturnPathBuffer(target);
  record->status = status;
  return status;
}

// One step of a tree copy or move.
uint32_t TreeStep(uint32_t request, bool move) {
  // Each call settles the child started by the previous one, then takes one entry from the current
  // directory: a file starts a new child, a directory is entered, and the end of the listing leads
  // back up one level. The paths in param3 and param5, the depth in progress and the search array
  // carry the walk from call to call.
  auto record = Request(request);
  // A move keeps a second path buffer in subject: the source file whose copy is under way. Empty
  // text means that no file waits to be deleted, so a fresh buffer is cleared first.
  if (move && record->subject == 0) {
    const uint32_t pending = TakePathBuffer();
    if (pending == 0) return FinishCompositeRequest(request, kIoOutOfMemory);
    Store<uint8_t>(pending, 0);
    record->subject = pending;
  }
  const uint32_t pending = move ? uint32_t(record->subject) : 0;
  // Every exit that ends the walk from here on goes through this, so that the pending buffer goes
  // back to the pool and the current search is closed. Clearing subject keeps the buffer from
  // being returned twice.
  auto finish = [&](int32_t status) {
    record->status = status;
    if (move) {
      ReturnPathBuffer(pending);
      record->subject = 0;
    }
    return EndTree(request);
  };
  // The order matters: close both files, put the copy in its place, and only then, further down,
  // delete the source of a move. A failure before that point leaves the source file untouched.
  CloseSlots(request);
  FinishChildCopy(request);
  if (record->param1 == 0) return finish(record->status);
  if (record->status < 0) return finish(record->status);
  if (move && Load<uint8_t>(pending) != 0) {
    if (console::DeleteFile(pending) == 0) return finish(MapIoError(console::GetLastError(), 0));
    Store<uint8_t>(pending, 0);
  }
  const uint32_t source = record->param3;
  const uint32_t destination = record->param5;
  GuestStackFrame frame;
  const uint32_t find_data = frame.Allocate(sizeof(console::FindData));
  const int32_t step = DirectorySearchStep(source, SearchWord(request), find_data);
  if (step == int32_t(console::kErrorNoMoreFiles)) {
    // The search of this directory is closed by now and its entries have been moved out, so it can
    // be removed. This must come before the path is shortened, or the parent would be the one
    // removed.
    if (move && console::RemoveDirectory(source) == 0) return finish(MapIoError(console::GetLastError(), 0));
    if (record->progress <= 0) return finish(0);
    // Back to the parent: "a\b" at depth 1 becomes "a" at depth 0, where the saved search handle
    // lets the listing continue after "b".
    DropLastPathComponent(source);
    DropLastPathComponent(destination);
    --record->progress;
    return 0;
  }
  if (step != 0) return finish(MapIoError(uint32_t(step), 0));
  const uint32_t name = find_data + uint32_t(offsetof(console::FindData, fileName));
  if (IsDirectory(GuestRef<console::FindData>(find_data)->info.attributes)) {
    // The check precedes the increment: at depth 63 a directory is still entered and becomes level
    // 64, while at 64 it is refused, which keeps SearchWord inside its buffer.
    if (uint32_t(record->progress) >= kMaxTreeDepth) return finish(kIoTreeTooDeep);
    if (JoinPath(destination, destination, name) == 0) return finish(kIoPathTooLong);
    // A tree copy merges into a subdirectory that exists, unless it may not overwrite. A tree move
    // does not accept one and ends with the mapped error.
    if (const int32_t made = MakeDirectory(destination, record->options, 0, !move)) {
      DropLastPathComponent(destination);
      return finish(made);
    }
    if (JoinPath(source, source, name) == 0) {
      DropLastPathComponent(destination);
      return finish(kIoPathTooLong);
    }
    // The depth must rise first, so that SearchWord names the new level's word and the parent's
    // handle stays intact.
    ++record->progress;
    Store<uint32_t>(SearchWord(request), kNoSearch);
    return 0;
  }
  // The source file to delete once its copy is in place (known before the
  // child starts, so a path too long never leaves a child running).
  if (move && JoinPath(pending, source, name) == 0) return finish(kIoPathTooLong);
  const int32_t child = StartChildCopy(request, source, destination, name);
  // The positive child id is a placeholder that the child's own status replaces on completion. The
  // next step therefore reads the outcome of the copy here.
  record->status = child;
  if (child < 0) {
    if (move) Store<uint8_t>(pending, 0);
    return finish(child);
  }
  return 0;
}

}  // namespace

int32_t StartFileCopy(uint32_t source_slot, uint32_t destination_slot, uint32_t source_path,
                      uint32_t destination_path, uint32_t name, int32_t priority, uint8_t options, uint32_t result) {
  // Both words are set to -1 before anything is opened, so `fail` can close both sides however far
  // the work has come.
  Store<int32_t>(source_slot, -1);
  Store<int32_t>(destination_slot, -1);
  GuestStackFrame frame;
  const uint32_t path = frame.Allocate(kPathBufferSize);
  auto fail = [&](int32_t status) {
    CloseSlot(source_slot);
    CloseSlot(destination_slot);
    Store<int32_t>(result, status);
    return status;
  };
  // Opens one side into its slot word; the slot, or 0 with `status` set.
  int32_t status = 0;
  auto open = [&](uint32_t directory, uint32_t slot_word, uint32_t access, uint32_t disposition) -> uint32_t {
    if (JoinPath(path, directory, name) == 0) {
      status = kIoPathTooLong;
      return 0;
    }
    const int32_t handle = OpenResolvedFile(path, access, disposition, priority, 0);
    if (handle < 0) {
      status = handle;
      return 0;
    }
    // Stored before the slot lookup, so that a file whose lookup fails is still closed by `fail`.
    Store<int32_t>(slot_word, handle);
    const uint32_t slot = LookupIoHandle(handle);
    if (slot == 0) status = kIoNoFreeSlot;
    return slot;
  };
  const uint32_t source = open(source_path, source_slot, kIoAccessRead, console::kOpenExisting);
  if (source == 0) return fail(status);
  const uint32_t size = console::GetFileSize(Slot(source)->systemHandle, 0);
  if (size == console::kInvalidFileSize) return fail(MapIoError(console::GetLastError(), Slot(source)->deviceIndex));
  // kCreateNew makes the open itself fail when the destination exists, so no separate check is
  // needed. kOpenAlways keeps the old contents, which is why the length is set below.
  const uint32_t disposition = (options & kOptionNoOverwrite) != 0 ? console::kCreateNew : console::kOpenAlways;
  const uint32_t destination = open(destination_path, destination_slot, kIoAccessWrite, disposition);
  if (destination == 0) return fail(status);
  const uint32_t system = Slot(destination)->systemHandle;
  // Setting the end of file works both ways: for a source of 1200 bytes, an old destination of
  // 5000 is cut to 1200 and a new one is extended to it.
  if (console::SetFilePointer(system, int32_t(size), 0, console::kFileBegin) == console::kInvalidSetFilePointer ||
      console::SetEndOfFile(system) == 0) {
    return fail(MapIoError(console::GetLastError(), Slot(destination)->deviceIndex));
  }
  const uint32_t child = AllocIoRequest(kIoRequestCopyData);
  if (child == 0) return fail(kIoNoFreeRequest);
  auto record = Request(child);
  // The child works on the slots themselves, not on handle numbers, so both files must stay open
  // until it has finished; the parent closes them in its next call.
  record->subject = source;
  record->param1 = destination;
  record->progress = 0;
  record->priority = int16_t(Slot(source)->priorityWord);
  // When the queue refuses the record it also releases it, so only the two files are left for
  // `fail` to close.
  const int32_t id = QueueIoRequest(child, 0, result);
  return id < 0 ? fail(id) : id;
}

uint32_t HandleCopyRequest(uint32_t request) {
  auto record = Request(request);
  CloseSlots(request);
  // For a single file the handler runs twice: subject is 0 on the first call, which starts the
  // child, and 1 on the second, which only settles the result.
  if (record->subject != 0) {
    record->subject = 0;
    FinishChildCopy(request);
    return 1;
  }
  GuestStackFrame frame;
  const uint32_t source = frame.Allocate(kPathBufferSize);
  const uint32_t destination = frame.Allocate(kPathBufferSize);
  int32_t source_device, destination_device;
  if (const int32_t status = ResolvePair(request, source, destination, source_device, destination_device)) {
    return FinishCompositeRequest(request, status);
  }
  const uint32_t attributes = console::GetFileAttributes(source);
  if (attributes == console::kInvalidFileAttributes) {
    return FinishCompositeRequest(request, MapIoError(console::GetLastError(), uint32_t(source_device)));
  }
  if (!IsDirectory(attributes)) {
    const int32_t child = StartChildCopy(request, source, destination, 0);
    record->status = child;
    if (child < 0) return 1;
    record->subject = 1;
    return 0;
  }
  if ((record->options & kOptionTree) == 0) return FinishCompositeRequest(request, kIoWrongKind);
  if (const int32_t made = MakeDirectory(destination, record->options, uint32_t(destination_device), true)) {
    return FinishCompositeRequest(request, made);
  }
  if (const int32_t begun = BeginTree(request, kIoRequestCopyTree, source, destination)) return FinishCompositeRequest(request, begun);
  // The first tree step runs in this same call; the later ones come through the new request type.
  return CopyTreeStep(request);
}

uint32_t CopyTreeStep(uint32_t request) { return TreeStep(request, false); }

uint32_t HandleDeleteRequest(uint32_t request) {
  auto record = Request(request);
  GuestStackFrame frame;
  const uint32_t path = frame.Allocate(kPathBufferSize);
  const int32_t device = ResolveGamePath(record->param3, path, 0);
  if (device < 0) return FinishCompositeRequest(request, device);
  const uint32_t attributes = console::GetFileAttributes(path);
  if (attributes == console::kInvalidFileAttributes) {
    return FinishCompositeRequest(request, MapIoError(console::GetLastError(), uint32_t(device)));
  }
  if (!IsDirectory(attributes)) {
    if ((record->options & kOptionKeepFiles) != 0) return FinishCompositeRequest(request, kIoWrongKind);
    if (console::DeleteFile(path) == 0) return FinishCompositeRequest(request, MapIoError(console::GetLastError(), uint32_t(device)));
    return FinishCompositeRequest(request, 0);
  }
  if ((record->options & kOptionTree) == 0) {
    // RemoveDirectory accepts only an empty directory, so without the tree option a directory with
    // contents is reported as an error and kept.
    if (console::RemoveDirectory(path) == 0) {
      return FinishCompositeRequest(request, MapIoError(console::GetLastError(), uint32_t(device)));
    }
    return FinishCompositeRequest(request, 0);
  }
  // The same set-up as BeginTree, but with one path: a delete has no destination in param5.
  const uint32_t searches = TakePathBuffer();
  if (searches == 0) return FinishCompositeRequest(request, kIoOutOfMemory);
  record->param1 = searches;
  Store<uint32_t>(SearchWord(request), kNoSearch);
  record->type = kIoRequestDeleteTree;
  StoreText(record->param3, GuestText(path, kPathBufferSize - 1));
  return DeleteTreeStep(request);
}

uint32_t HandleMoveRequest(uint32_t request) {
  auto record = Request(request);
  CloseSlots(request);
  // Non-zero only on the second call for a single file, after its child has run. It is the address
  // of the source's system path, so it serves both as the marker and as the path to delete.
  if (const uint32_t copied = record->subject) {
    // The source goes only once its copy is in place.
    if (FinishChildCopy(request) >= 0 && console::DeleteFile(copied) == 0) {
      record->status = MapIoError(console::GetLastError(), 0);
    }
    record->subject = 0;
    return 1;
  }
  GuestStackFrame frame;
  const uint32_t source = frame.Allocate(kPathBufferSize);
  const uint32_t destination = frame.Allocate(kPathBufferSize);
  int32_t source_device, destination_device;
  if (const int32_t status = ResolvePair(request, source, destination, source_device, destination_device)) {
    return FinishCompositeRequest(request, status);
  }
  if ((record->options & kOptionNoOverwrite) != 0 &&
      console::GetFileAttributes(destination) != console::kInvalidFileAttributes) {
    return FinishCompositeRequest(request, kIoWrongKind);
  }
  const uint32_t attributes = console::GetFileAttributes(source);
  if (attributes == console::kInvalidFileAttributes) {
    return FinishCompositeRequest(request, MapIoError(console::GetLastError(), uint32_t(source_device)));
  }
  if (IsDirectory(attributes) && (record->options & kOptionTree) == 0) return FinishCompositeRequest(request, kIoWrongKind);
  // A rename on the same device moves a file or a whole tree at once, with no data copied and no
  // further steps.
  if (console::MoveFile(source, destination) != 0) return FinishCompositeRequest(request, 0);
  const uint32_t error = console::GetLastError();
  // Copying is the fallback for a move between devices only. Any other error, or the rename-only
  // option, ends the request here with the source still in place.
  if ((record->options & kOptionRenameOnly) != 0 || error != console::kErrorNotSameDevice) {
    return FinishCompositeRequest(request, MapIoErrorPumping(error));
  }
  if (!IsDirectory(attributes)) {
    // The second call deletes the source through this text. It must be the system path, and it
    // must lie in the request's buffer because the stack frame ends with this call.
    StoreText(record->param3, GuestText(source, kPathBufferSize - 1));
    const int32_t child = StartChildCopy(request, source, destination, 0);
    record->status = child;
    if (child < 0) return 1;
    record->subject = record->param3;
    return 0;
  }
  // At the root an existing destination directory is accepted, unlike the subdirectories met later
  // in the walk.
  if (const int32_t made = MakeDirectory(destination, record->options, uint32_t(destination_device), true)) {
    return FinishCompositeRequest(request, made);
  }
  if (const int32_t begun = BeginTree(request, kIoRequestMoveTree, source, destination)) return FinishCompositeRequest(request, begun);
  return MoveTreeStep(request);
}

uint32_t MoveTreeStep(uint32_t request) { return TreeStep(request, true); }

}  // namespace game
