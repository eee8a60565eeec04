/*
 * Builds the chain of stages a stream runs through and calls the handlers of those stages.
 * SetupStages fills the stage records from the creation parameters' handler list, then RouteStages
 * joins stages by tracks, each link being written on both the stage and the track. Handlers are
 * later reached through the table kept in each record. The interface functions at the end use a
 * similar scheme of tables and slots, but work on the layer's own copy of a table and not on a
 * stream.
 */
#include "game/movie_stream/stream_stages.h"

#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/stream_options.h"

namespace game {

namespace {

// Entry k of a stage handler list; a missing list has no stages.
uint32_t ListEntry(uint32_t list, int32_t stage) { return list != 0 ? Load<uint32_t>(list + 4 * uint32_t(stage)) : 0; }
bool Present(uint32_t list, int32_t stage) { return ListEntry(list, stage) != 0; }

// Clears an option in both arrays: the stream the option names is absent.
void ClearOption(uint32_t stream, int32_t option) {
  // Writing 0 is allowed for these options whatever the stages, so this clear is not refused.
  SetHandleSlotWord(stream, option, 0);
  StreamAt(stream).userOptions[option] = 0;
}

// One elementary-stream chain: the stage reads track `input` and writes the
// track two above it; a second stage (two above the first) turns that into
// the track two further; the output stage (four above) reads the last.
void RouteChain(uint32_t stream, uint32_t list, int32_t input, int32_t stage) {
  LinkStageInput(stream, input, stage);
  LinkStageOutput0(stream, stage, input + 2);
  // Follows the track that holds the newest output. For video it is 3 after stage 2, or 5 when
  // stage 4 is present as well.
  int32_t last = input + 2;
  if (Present(list, stage + 2)) {
    LinkStageInput(stream, last, stage + 2);
    LinkStageOutput0(stream, stage + 2, last + 2);
    last += 2;
  }
  // Linked without a look at the list. If the output stage has no entry, its handler table is 0
  // and CallStageHandler returns 0 for it.
  LinkStageInput(stream, last, stage + 4);
}

}  // namespace

void InitStageRecord(uint32_t record, uint32_t handler_table) {
  // Leaves the instance word alone; SetupStages clears it just before the call.
  MovieStageRecord& r = *GuestRef<MovieStageRecord>(record);
  r.handlerTable = handler_table;
  r.completeSeen = 0;
  r.endSeen = 0;
  r.inputTrack = kNoTrack;
  for (auto& track : r.outputTracks) track = kNoTrack;
  r.stageValue = -1;
}

int32_t SetupStages(uint32_t stream, uint32_t records, uint32_t params) {
  const uint32_t list = GuestRef<StreamCreateParams>(params)->stageHandlerList;
  // The records are filled before any routing, because InitStageRecord sets the tracks to kNoTrack
  // and would erase links already made.
  for (int32_t k = 0; k < int32_t(kStageCount); ++k) {
    const uint32_t record = records + uint32_t(k) * sizeof(MovieStageRecord);
    GuestRef<MovieStageRecord>(record)->instance = 0;
    InitStageRecord(record, ListEntry(list, k));
  }
  // Routing may also clear the sound and video options, so the stream's options must be filled in
  // before this; a later copy of the defaults would switch an absent stream on again.
  if (RouteStages(stream, list) != 0) return RecordMovieError(stream, kErrorNoSourceReader);
  return 0;
}

void LinkStageInput(uint32_t stream, int32_t track, int32_t stage) {
  // Each track holds one reader and one writer stage, so linking a second stage to the same side
  // replaces the first.
  TrackOf(stream, track).readerStage = stage;
  StageOf(stream, stage).inputTrack = track;
}

void LinkStageOutput(uint32_t stream, int32_t stage, int32_t output, int32_t track) {
  StageOf(stream, stage).outputTracks[output] = track;
  TrackOf(stream, track).writerStage = stage;
}

void LinkStageOutput0(uint32_t stream, int32_t stage, int32_t track) { LinkStageOutput(stream, stage, 0, track); }
void LinkStageOutput1(uint32_t stream, int32_t stage, int32_t track) { LinkStageOutput(stream, stage, 1, track); }
void LinkStageOutput2(uint32_t stream, int32_t stage, int32_t track) { LinkStageOutput(stream, stage, 2, track); }

// Stage 2 reads track 1 and writes track 3; a second video stage 4 turns it
// into track 5; stage 6 reads the last.
void RouteVideoChain(uint32_t stream, uint32_t list) { RouteChain(stream, list, 1, 2); }

// Stage 3 reads track 2 and writes track 4; a second sound stage 5 turns it
// into track 6; stage 7 reads the last.
void RouteAudioChain(uint32_t stream, uint32_t list) { RouteChain(stream, list, 2, 3); }

void LinkInfoSink(uint32_t stream, uint32_t) { LinkStageInput(stream, 7, 8); }

void RouteDemuxOutputs(uint32_t stream, uint32_t list) {
  // The demultiplexing stage 1 takes the source's track 0 and has a separate output for video,
  // sound and info: tracks 1, 2 and 7. An output without a handler in the list is not linked.
  LinkStageInput(stream, 0, 1);
  if (Present(list, 2)) {
    LinkStageOutput0(stream, 1, 1);
    RouteVideoChain(stream, list);
  } else {
    ClearOption(stream, kOptionVideoOn);
  }
  if (Present(list, 3)) {
    LinkStageOutput1(stream, 1, 2);
    RouteAudioChain(stream, list);
  } else {
    ClearOption(stream, kOptionSoundOn);
  }
  if (Present(list, 8)) {
    LinkStageOutput2(stream, 1, 7);
    LinkInfoSink(stream, list);
  }
}

int32_t RouteStages(uint32_t stream, uint32_t list) {
  // The first entry found in the order 1, 2, 3, 8 decides the route, and stage 0 feeds that stage
  // directly. A list with entries 2 and 3 but no 1 therefore routes video only and clears the
  // sound option.
  if (Present(list, 1)) {
    LinkStageOutput0(stream, 0, 0);
    RouteDemuxOutputs(stream, list);
  } else if (Present(list, 2)) {
    LinkStageOutput0(stream, 0, 1);
    RouteVideoChain(stream, list);
    ClearOption(stream, kOptionSoundOn);
  } else if (Present(list, 3)) {
    LinkStageOutput0(stream, 0, 2);
    RouteAudioChain(stream, list);
    ClearOption(stream, kOptionVideoOn);
  } else if (Present(list, 8)) {
    LinkStageOutput0(stream, 0, 7);
    LinkInfoSink(stream, list);
    ClearOption(stream, kOptionSoundOn);
    ClearOption(stream, kOptionVideoOn);
  } else {
    // Nothing in the list could read the source; SetupStages turns this into kErrorNoSourceReader.
    return -1;
  }
  return 0;
}

int32_t CallStageHandler(uint32_t stream, int32_t stage, uint32_t slot, uint32_t a, uint32_t b) {
  // A result of 0 covers a stage out of range, a missing table and an empty slot as well as a
  // handler that returned 0. The slot has no range check: slot 3 is read at byte 12 of the table.
  if (stage < 0 || stage >= int32_t(kStageCount)) return 0;
  const uint32_t table = StageOf(stream, stage).handlerTable;
  if (table == 0) return 0;
  const uint32_t handler = Load<uint32_t>(table + 4 * slot);
  if (handler == 0) return 0;
  return CallGuest<int32_t>(handler, stream, a, b, uint32_t(0));
}

int32_t CallAllStageHandlers(uint32_t stream, uint32_t slot) {
  for (int32_t k = 0; k < int32_t(kStageCount); ++k) {
    if (StageOf(stream, k).handlerTable == 0) continue;
    // The first non-zero result ends the round, so the stages after it are not called for this
    // slot.
    if (const int32_t result = CallStageHandler(stream, k, slot, 0, 0); result != 0) return result;
  }
  return 0;
}

// Depends on the table stored by InitStageRecord, so it gives a valid answer only once SetupStages
// has filled the records. IsOptionValueAllowed relies on it.
int32_t HasStageHandler(uint32_t stream, int32_t stage) { return StageOf(stream, stage).handlerTable != 0 ? 1 : 0; }

void SetStageEndSeen(uint32_t stream, int32_t stage, int32_t value) { StageOf(stream, stage).endSeen = value; }
int32_t GetStageEndSeen(uint32_t stream, int32_t stage) { return StageOf(stream, stage).endSeen; }
void SetStageCompleteSeen(uint32_t stream, int32_t stage, int32_t value) {
  StageOf(stream, stage).completeSeen = value;
}
int32_t GetStageCompleteSeen(uint32_t stream, int32_t stage) { return StageOf(stream, stage).completeSeen; }

int32_t CallInterfaceSlot(uint32_t copy, uint32_t slot) {
  for (uint32_t i = 0; i < kInterfaceTableEntries; ++i) {
    const uint32_t entry = Load<uint32_t>(copy + 4 * i);
    // A zero entry ends the list, while an interface without a function in this slot is merely
    // skipped.
    if (entry == 0) break;
    const uint32_t function = Load<uint32_t>(entry + 4 * slot);
    if (function == 0) continue;
    if (const int32_t result = CallGuest<int32_t>(function, 0u, 0u, 0u, 0u); result != 0) return result;
  }
  return 0;
}

int32_t AttachInterfaces(uint32_t copy, uint32_t table) {
  for (uint32_t i = 0; i < kInterfaceTableEntries; ++i) {
    // Copies the full number of entries, even past a zero one, so a table must have that many
    // readable words. With no table the copy is all zero, and attaching calls nothing and returns
    // 0.
    Store<uint32_t>(copy + 4 * i, table != 0 ? Load<uint32_t>(table + 4 * i) : 0);
  }
  return CallInterfaceSlot(copy, 0);
}

// Slot 1 detaches where slot 0 attaches. The interfaces are called in the same order as on attach,
// and one that returns non-zero keeps those after it from being called.
int32_t DetachInterfaces(uint32_t copy) { return CallInterfaceSlot(copy, 1); }

}  // namespace game
