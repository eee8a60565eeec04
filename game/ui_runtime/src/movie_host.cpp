/*
 * Implements the movie host, which supplies a player with memory, display objects, button and
 * symbol records, and a queue of commands waiting for an object id. The host is constructed empty
 * and then built from a movie definition, which also sets the owning player that object creation
 * relies on. Creating an object with an id runs the queued commands against it and drops those
 * that are done. Deleting the host releases the commands left over, then the list and both record
 * arrays.
 */
#include "game/ui_runtime/movie_host.h"

#include "console/crt.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/element_lists.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/ppc/guest_call.h"

namespace game {

// Makes both arrays and the queue empty. The owner and definition are not set here but in
// BuildDisplayRecords.
uint32_t ConstructDisplayRecordSet(uint32_t object) {
  auto host = GuestRef<MovieHost>(object);
  host->classTable = kMovieHostClass;
  host->displayRecords.first = 0;
  host->displayRecords.last = 0;
  host->displayRecords.end = 0;
  host->symbolRecords.first = 0;
  host->symbolRecords.last = 0;
  host->symbolRecords.end = 0;
  InitPoolList(object + offsetof(MovieHost, watchers));
  return object;
}

namespace {

// The number of elements of an array of `size`-byte entries, 0 when its end
// lies below its begin.
uint32_t EntryCount(uint32_t begin, uint32_t end, uint32_t size) { return end < begin ? 0 : (end - begin) / size; }

}  // namespace

void BuildDisplayRecords(uint32_t host, uint32_t owner, uint32_t definition) {
  auto h = GuestRef<MovieHost>(host);
  const auto d = *GuestRef<MovieDefinitionTables>(definition);
  h->definition = definition;
  h->owner = owner;
  const uint32_t records = host + offsetof(MovieHost, displayRecords);
  DisplayRecordVectorClear(records);
  const uint32_t indices = EntryCount(d.indicesBegin, d.indicesEnd, 4);
  DisplayRecordVectorReserve(records, indices);
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(kDisplayRecordSize);
  for (uint32_t k = 0; k < indices; ++k) {
    const uint32_t i = Load<uint32_t>(d.indicesBegin + 4 * k);
    // Entries are 8 bytes and the second word is an offset from base: for i = 3 the offset is read
    // from entryTable + 28. The index comes from the definition and is not checked against the
    // table's size.
    const uint32_t data = d.base + Load<uint32_t>(d.entryTable + 8 * i + 4);
    CallGuest(kInitButtonRecordAddress, record, data);
    DisplayRecordVectorAppend(records, record);
    // The vector has its own copy by now. Setting the base class ends the life of the stack
    // record, which the next round initialises afresh.
    Store<uint32_t>(record, kDisplayRecordBaseClass);
  }
  const uint32_t groups = host + offsetof(MovieHost, symbolRecords);
  SymbolRecordVectorClear(groups);
  const uint32_t entries = EntryCount(d.groupsBegin, d.groupsEnd, 12);
  SymbolRecordVectorReserve(groups, entries);
  const uint32_t group = frame.Allocate(kSymbolRecordSize);
  for (uint32_t k = 0; k < entries; ++k) {
    auto v = h->symbolRecords;
    // Counts the groups appended so far. It is read again each round because the append moves
    // last, so the third group is looked up with n = 2.
    const int32_t n = v.first == 0 ? 0 : int32_t((v.last - v.first) / kSymbolRecordSize);
    CallGuest(kLookupBuiltinSymbolsAddress, group, owner, host, definition, n, uint32_t(d.groupsBegin + 12 * k));
    SymbolRecordVectorAppend(groups, group);
  }
  CallGuest(kBindDisplayObjectOwnerAddress, host + uint32_t(offsetof(MovieHost, actionExecutor)), owner);
}

void ClearIdWatchers(uint32_t host) {
  const uint32_t list = host + offsetof(MovieHost, watchers);
  const uint32_t head = ListAt(list)->head;
  if (head == 0) return;
  GuestStackFrame frame;
  const uint32_t first = frame.Allocate(sizeof(ListIterator));
  const uint32_t last = frame.Allocate(sizeof(ListIterator));
  const uint32_t functor = frame.Allocate(4);
  const uint32_t result = frame.Allocate(4);
  ListIteratorAt(first)->list = list;
  ListIteratorAt(first)->node = ListLinksAt(head)->next;
  ListIteratorAt(last)->list = list;
  ListIteratorAt(last)->node = head;
  Store<uint32_t>(functor, host);
  // This destroys the elements but leaves their nodes holding freed addresses, so RecordListClear
  // must follow at once. The functor is one word, the host, which frees each element through its
  // slot 2.
  ForEachReleaseElement(result, first, last, functor);
  RecordListClear(list);
}

void DestroyDisplayRecordSet(uint32_t host) {
  auto h = GuestRef<MovieHost>(host);
  // The class is set first because releasing the watchers calls back into the host's own free
  // slot.
  h->classTable = kMovieHostClass;
  ClearIdWatchers(host);
  const uint32_t list = host + offsetof(MovieHost, watchers);
  RecordListClear(list);
  PoolFree(h->watchers.head);
  // With a head of 0, ClearIdWatchers and RemoveIf return without walking the list.
  h->watchers.head = 0;
  // Symbol records are dropped as one plain block, with no step for each record, while display
  // records go through their own destroy routine.
  if (h->symbolRecords.first != 0) PoolFree(h->symbolRecords.first);
  h->symbolRecords.first = 0;
  h->symbolRecords.last = 0;
  h->symbolRecords.end = 0;
  DisplayRecordVectorDestroy(host + offsetof(MovieHost, displayRecords));
  h->classTable = kMovieHostBaseClass;
}

uint32_t DeleteDisplayRecordSet(uint32_t host, uint32_t flags) {
  DestroyDisplayRecordSet(host);
  if ((flags & 1) != 0) PoolFree(host);
  return host;
}

// Puts a 4-byte header holding the total size before the block: a request for 12 bytes allocates
// 16, stores 16 and returns block + 4. The sum is made in 64 bits, so a size of 0xFFFFFFFC throws
// instead of wrapping to 0. Failure throws; 0 is not returned.
uint32_t MovieHostAlloc(uint32_t, uint32_t size) {
  const uint64_t bytes = uint64_t{size} + 4;
  const uint32_t block = bytes > 0xFFFFFFFFull ? 0 : PoolAlloc(uint32_t(bytes));
  if (block == 0) console::ThrowLengthError(kPoolExhaustedText);
  Store<uint32_t>(block, uint32_t(bytes));
  return block + 4;
}

// Steps back over the header, so the address must come from MovieHostAlloc. Zero or a block taken
// straight from the pool must not be passed. Queued watchers end up here, which means they have to
// be allocated through the host.
void MovieHostFree(uint32_t, uint32_t address) { PoolFree(address - 4); }

namespace {

// True guarantees that the owner and its script context are both nonzero, so callers load the
// context without testing it again.
bool MovieHasScripts(uint32_t host) {
  const uint32_t player = GuestRef<MovieHost>(host)->owner;
  if (player == 0) return false;
  const uint32_t resource = Load<uint32_t>(player + kMoviePlayerDefinition);
  return resource != 0 && (Load<uint32_t>(resource + 72) & 1) != 0 &&
         Load<uint32_t>(player + kMoviePlayerScriptContext) != 0;
}

constexpr uint32_t kScriptContextAddObjectSlot = 4;
constexpr uint32_t kScriptContextRemoveObjectSlot = 5;
constexpr uint32_t kDisplayObjectScriptObject = 388;
constexpr uint32_t kDisplayObjectTableWord = 16;

}  // namespace

uint32_t CreateDisplayObject(uint32_t host, uint32_t parent, uint32_t view, uint32_t definition, int32_t id,
                             uint32_t quiet) {
  const uint32_t block = PoolAllocOrThrow(kDisplayObjectSize);
  // PoolAlloc is used rather than the throwing form so that the first block can be freed before
  // the error leaves.
  const uint32_t table = PoolAlloc(kDisplayObjectTableSize);
  if (table == 0) {
    PoolFree(block);
    console::ThrowLengthError(kPoolExhaustedText);
  }
  try {
    // The definition's first word sets the number of cells. If this throws, the constructor has
    // already freed its arrays, and just the two pool blocks remain to be returned.
    ConstructDisplayObjectTable(table, host, Load<uint32_t>(definition));
  } catch (const console::LogicError&) {
    PoolFree(table);
    PoolFree(block);
    throw;
  }
  const uint32_t player = GuestRef<MovieHost>(host)->owner;
  const uint32_t object =
      CallGuest<uint32_t>(kConstructDisplayObjectAddress, block, player, table, parent, view, definition, id);
  // The low byte alone decides, so a value such as 0x100 counts as not quiet.
  if (MovieHasScripts(host) && (quiet & 0xFF) == 0) {
    const uint32_t context = Load<uint32_t>(player + kMoviePlayerScriptContext);
    CallGuest(VirtualRoutine(context, kScriptContextAddObjectSlot), context, object);
  }
  // Commands may have been queued for an id before its object existed. They are offered the new
  // object now, after the script context has learned of it. An id of -1 skips this.
  if (id != -1) {
    GuestStackFrame frame;
    const uint32_t functor = frame.Allocate(8);
    Store<uint32_t>(functor, object);
    Store<uint32_t>(functor + 4, host);
    RemoveFinishedElements(host + offsetof(MovieHost, watchers), functor);
  }
  return object;
}

void DestroyDisplayObject(uint32_t host, uint32_t object) {
  const DisplayObjectDestruction destruction(object);
  // The event action runs first, while the object is still whole.
  CallGuest(kRunObjectEventActionAddress, object, int32_t{1});
  const uint32_t table = Load<uint32_t>(object + kDisplayObjectTableWord);
  // Flags 0 keeps the memory, because the object is still read below and handed to the script
  // context. The table's address was saved beforehand for the same reason.
  CallGuest(VirtualRoutine(object, 0), object, uint32_t{0});
  if (MovieHasScripts(host) && Load<uint32_t>(object + kDisplayObjectScriptObject) != 0) {
    const uint32_t context = Load<uint32_t>(GuestRef<MovieHost>(host)->owner + kMoviePlayerScriptContext);
    CallGuest(VirtualRoutine(context, kScriptContextRemoveObjectSlot), context, object);
  }
  // Flags 1 returns the table's arrays to this host and then frees the table itself, so the host
  // must still be alive.
  if (table != 0) CallGuest(VirtualRoutine(table, 0), table, uint32_t{1});
  PoolFree(object);
}

// Returns 0 for a negative index, one past the end, or an empty array. The address points into the
// array, so it must not be kept across a rebuild.
uint32_t GetHostRecord(uint32_t host, int32_t index) {
  const auto v = GuestRef<MovieHost>(host)->symbolRecords;
  if (v.first == 0 || index < 0 || uint32_t(index) >= (v.last - v.first) / kSymbolRecordSize) return 0;
  return v.first + kSymbolRecordSize * uint32_t(index);
}

// The queue takes ownership of the watcher, and a watcher of 0 is ignored.
void AddIdWatcher(uint32_t host, uint32_t watcher) {
  if (watcher == 0) return;
  const uint32_t list = host + offsetof(MovieHost, watchers);
  // A command for the same id and walker takes the place of the one queued
  // (a script that moves an object with persist every frame would grow the
  // queue without end).
  if (const uint32_t head = ListAt(list)->head; head != 0) {
    for (uint32_t node = ListLinksAt(head)->next; node != head && node != 0; node = ListLinksAt(node)->next) {
      const uint32_t queued = Load<uint32_t>(node + 8);
      if (queued != 0 && SameDeferredCommand(queued, watcher)) {
        // The new command keeps the old one's place in the queue. It is stored before the old one
        // is destroyed, so the list does not hold a dead element during that call.
        Store<uint32_t>(node + 8, watcher);
        CallGuest(VirtualRoutine(queued, 0), queued, uint32_t{0});
        CallGuest(VirtualRoutine(host, kMovieHostFreeSlot), host, queued);
        return;
      }
    }
  }
  GuestStackFrame frame;
  const uint32_t position = frame.Allocate(sizeof(ListIterator));
  const uint32_t word = frame.Allocate(4);
  ListIteratorAt(position)->list = list;
  // The head stands for the end of the list, so a new watcher goes behind those already waiting.
  ListIteratorAt(position)->node = ListAt(list)->head;
  Store<uint32_t>(word, watcher);
  ListInsertWord(list, position, word);
}

// Removes every watcher with this id, not just the first. The functor's order, host then id, is
// the one ElementIdFunctor reads.
void RemoveIdWatchers(uint32_t host, int32_t id) {
  GuestStackFrame frame;
  const uint32_t functor = frame.Allocate(8);
  Store<uint32_t>(functor, host);
  Store<int32_t>(functor + 4, id);
  RemoveElementsWithId(host + offsetof(MovieHost, watchers), functor);
}

// Searches in order and returns the first record whose source starts with the id, so with
// duplicates the earliest wins. Records without a source are skipped.
uint32_t FindHostButton(uint32_t host, int32_t id) {
  const auto v = GuestRef<MovieHost>(host)->displayRecords;
  if (v.first == 0) return 0;
  for (uint32_t record = v.first; record < v.last; record += kDisplayRecordSize) {
    const uint32_t source = GuestRef<ButtonRecord>(record)->source;
    if (source != 0 && Load<int32_t>(source) == id) return record;
  }
  return 0;
}

// The executor is embedded in the host, so its address is valid for as long as the host is.
uint32_t GetHostExecutor(uint32_t host) { return host + offsetof(MovieHost, actionExecutor); }

void WriteMovieHostClassTables() {
  // The order is relied on elsewhere: slot 0 deletes, and slot 2 is called by number to free
  // elements and table blocks. Slots 9 and 10 hold 0 and have no routine to call.
  const uint32_t slots[kMovieHostSlotCount] = {
      kDeleteDisplayRecordSetAddress, kMovieHostAllocAddress,        kMovieHostFreeAddress,
      kBuildDisplayRecordsAddress,    kCreateDisplayObjectAddress,   kDestroyDisplayObjectAddress,
      rex::HostRoutineAddress<&FindHostButton>(), kGetHostRecordAddress, kAddIdWatcherAddress,
      0, 0, rex::HostRoutineAddress<&GetHostExecutor>(),
  };
  for (uint32_t i = 0; i < kMovieHostSlotCount; ++i) Store<uint32_t>(kMovieHostClass + 4 * i, slots[i]);
  Store<uint32_t>(kDisplayRecordClass, kDeleteDisplayRecordAddress);
}

void RegisterMovieHostRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructDisplayRecordSetAddress, &rex::GuestAdapter<&ConstructDisplayRecordSet>);
  builder.Add(kBuildDisplayRecordsAddress, &rex::GuestAdapter<&BuildDisplayRecords>);
  builder.Add(kDestroyDisplayRecordSetAddress, &rex::GuestAdapter<&DestroyDisplayRecordSet>);
  builder.Add(kDeleteDisplayRecordSetAddress, &rex::GuestAdapter<&DeleteDisplayRecordSet>);
  builder.Add(kClearIdWatchersAddress, &rex::GuestAdapter<&ClearIdWatchers>);
  builder.Add(kMovieHostAllocAddress, &rex::GuestAdapter<&MovieHostAlloc>);
  builder.Add(kMovieHostFreeAddress, &rex::GuestAdapter<&MovieHostFree>);
  builder.Add(kCreateDisplayObjectAddress, &rex::GuestAdapter<&CreateDisplayObject>);
  builder.Add(kDestroyDisplayObjectAddress, &rex::GuestAdapter<&DestroyDisplayObject>);
  builder.Add(kGetHostRecordAddress, &rex::GuestAdapter<&GetHostRecord>);
  builder.Add(kAddIdWatcherAddress, &rex::GuestAdapter<&AddIdWatcher>);
  builder.Add(kRemoveIdWatchersAddress, &rex::GuestAdapter<&RemoveIdWatchers>);
  // These two use the same address expression as the class table, and both places must agree for a
  // call through the slot to find the routine.
  builder.Add(rex::HostRoutineAddress<&FindHostButton>(), &rex::GuestAdapter<&FindHostButton>);
  builder.Add(rex::HostRoutineAddress<&GetHostExecutor>(), &rex::GuestAdapter<&GetHostExecutor>);
}

}  // namespace game
