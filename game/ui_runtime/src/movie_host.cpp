#include "game/ui_runtime/movie_host.h"

#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/element_lists.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/ppc/guest_call.h"

namespace game {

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
    const uint32_t data = d.base + Load<uint32_t>(d.entryTable + 8 * i + 4);
    CallGuest(kInitDisplayObjectRecordAddress, record, data);
    DisplayRecordVectorAppend(records, record);
    Store<uint32_t>(record, kDisplayRecordBaseClass);
  }
  const uint32_t groups = host + offsetof(MovieHost, symbolRecords);
  SymbolRecordVectorClear(groups);
  const uint32_t entries = EntryCount(d.groupsBegin, d.groupsEnd, 12);
  SymbolRecordVectorReserve(groups, entries);
  const uint32_t group = frame.Allocate(kSymbolRecordSize);
  for (uint32_t k = 0; k < entries; ++k) {
    auto v = h->symbolRecords;
    const int32_t n = v.first == 0 ? 0 : int32_t((v.last - v.first) / kSymbolRecordSize);
    CallGuest(kLookupBuiltinSymbolsAddress, group, owner, host, definition, n, uint32_t(d.groupsBegin + 12 * k));
    SymbolRecordVectorAppend(groups, group);
  }
  CallGuest(kBindDisplayObjectOwnerAddress, host + uint32_t(offsetof(MovieHost, actionExecutor)), owner);
}

void DisplayRecordSetRelease(uint32_t host) {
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
  ForEachReleaseElement(result, first, last, functor);
  RecordListClear(list);
}

void DestroyDisplayRecordSet(uint32_t host) {
  auto h = GuestRef<MovieHost>(host);
  h->classTable = kMovieHostClass;
  DisplayRecordSetRelease(host);
  const uint32_t list = host + offsetof(MovieHost, watchers);
  RecordListClear(list);
  PoolFree(h->watchers.head);
  h->watchers.head = 0;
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

void WriteMovieHostClassTables() {
  Store<uint32_t>(kMovieHostClass + 4 * kMovieHostDeleteSlot, kDeleteDisplayRecordSetAddress);
  Store<uint32_t>(kMovieHostClass + 4 * kMovieHostPrepareSlot, kBuildDisplayRecordsAddress);
  Store<uint32_t>(kDisplayRecordClass, kDeleteDisplayRecordAddress);
}

void RegisterMovieHostRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kConstructDisplayRecordSetAddress, &rex::GuestAdapter<&ConstructDisplayRecordSet>);
  builder.Add(kBuildDisplayRecordsAddress, &rex::GuestAdapter<&BuildDisplayRecords>);
  builder.Add(kDestroyDisplayRecordSetAddress, &rex::GuestAdapter<&DestroyDisplayRecordSet>);
  builder.Add(kDeleteDisplayRecordSetAddress, &rex::GuestAdapter<&DeleteDisplayRecordSet>);
  builder.Add(kDisplayRecordSetReleaseAddress, &rex::GuestAdapter<&DisplayRecordSetRelease>);
}

}  // namespace game
