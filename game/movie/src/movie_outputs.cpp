/*
 * Routes a movie handle's output records to output implementations through a table that holds one
 * interface, a set of routine slots, for each output kind. Opening an output counts a user on its
 * kind, splits the caller's memory into instance and buffer, creates the instance and points an
 * audio stream's packets at the buffer; closing takes these steps back. In between, the record
 * calls look up a slot from the record and do nothing when the record is not live or the slot is
 * null. The sound implementation, installed as kind 0, forwards its slots to the sound player. The
 * table and its user counts are shared between handles, so init and finalize run for the first and
 * the last user of a kind.
 */
#include "game/movie/movie_outputs.h"

#include "console/timing.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_playback.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/sound_track_outputs.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

OutputRecord& Output(uint32_t record) { return *GuestRef<OutputRecord>(record); }
OutputKindEntryRecord& Entry(uint32_t entry) { return *GuestRef<OutputKindEntryRecord>(entry); }

// Slot `slot` of the kind's interface, or 0 (no interface, or a null slot).
uint32_t KindSlot(uint32_t kind, uint32_t slot) {
  const uint32_t interface = GetOutputInterface(kind);
  return interface != 0 ? uint32_t(GuestRef<OutputInterface>(interface)->slots[slot]) : 0;
}

// Slot `slot` of a live record's interface, or 0.
uint32_t LiveSlot(uint32_t record, uint32_t slot) {
  if (IsOutputLive(record) == 0) return 0;
  // The interface stored at open is used, not the table's current one, so a record keeps its
  // routines when SetOutputInterface installs another. Clearing the table entry still makes the
  // record not live.
  const uint32_t interface = Output(record).outputInterface;
  return interface != 0 ? uint32_t(GuestRef<OutputInterface>(interface)->slots[slot]) : 0;
}

// The kind is not range-checked here: it must be below kOutputKindCount, or the address lies past
// the outputs array.
uint32_t RecordOf(uint32_t handle, uint32_t kind) { return rex::HostToGuest(&HandleAt(handle).outputs[kind]); }

// The handle whose record this is (records lie in the handle).
uint32_t HandleOfRecord(uint32_t record, uint32_t kind) {
  // Reverses RecordOf, so it holds only for a record that is element `kind` of a handle's outputs
  // array. For kind 1 it steps back one OutputRecord more than for kind 0.
  return record - uint32_t(offsetof(MovieHandle, outputs)) - kind * uint32_t(sizeof(OutputRecord));
}

void CallBufferSlot(uint32_t buffer, uint32_t slot) {
  if (buffer != 0) CallGuest<void>(VirtualRoutine(buffer, slot), buffer);
}

SoundPlayerRecord& Player(uint32_t instance) { return *GuestRef<SoundPlayerRecord>(instance); }

}  // namespace

// --- The interface table ---------------------------------------------------------

uint32_t OutputKindEntry(uint32_t kind) {
  // An out-of-range kind gives 0, which the callers take as "no entry" before they touch the
  // table.
  return kind < kOutputKindCount ? kOutputInterfaceTableAddress + kind * uint32_t(sizeof(OutputKindEntryRecord)) : 0;
}

uint32_t GetOutputInterface(uint32_t kind) {
  const uint32_t entry = OutputKindEntry(kind);
  return entry != 0 ? uint32_t(Entry(entry).interface) : 0;
}

void SetOutputInterface(uint32_t interface, uint32_t kind) {
  // Only the interface word changes; the entry's user count stays as it was.
  if (const uint32_t entry = OutputKindEntry(kind); entry != 0) Entry(entry).interface = interface;
}

void AcquireOutputKind(uint32_t kind) {
  if (GetOutputInterface(kind) == 0) return;
  OutputKindEntryRecord& e = Entry(OutputKindEntry(kind));
  if (e.userCount == 0) {
    // Init runs while the count is still 0, so the first open calls it and makes the count 1, and
    // a second open only makes it 2.
    if (const uint32_t init = KindSlot(kind, kOutputSlotInit); init != 0) CallGuest<void>(init);
  }
  e.userCount += 1;
}

void ReleaseOutputKind(uint32_t kind) {
  if (GetOutputInterface(kind) == 0) return;
  OutputKindEntryRecord& e = Entry(OutputKindEntry(kind));
  // Keeps a surplus release from wrapping the count below zero and from running finalize a second
  // time.
  if (e.userCount == 0) return;
  e.userCount -= 1;
  if (e.userCount != 0) return;
  if (const uint32_t finalize = KindSlot(kind, kOutputSlotFinalize); finalize != 0) CallGuest<void>(finalize);
}

int32_t OutputQuerySizes(uint32_t kind, uint32_t instance_size, uint32_t buffer_size, uint32_t buffer_extra) {
  const uint32_t query = KindSlot(kind, kOutputSlotQuerySizes);
  // Without a query slot the total is 0 and the three output words are not written, so the caller
  // has to set them beforehand.
  return query != 0 ? CallGuest<int32_t>(query, instance_size, buffer_size, buffer_extra) : 0;
}

uint32_t OutputCreate(uint32_t kind, uint32_t work, int32_t size) {
  const uint32_t create = KindSlot(kind, kOutputSlotCreate);
  return create != 0 ? CallGuest<uint32_t>(create, work, size) : 0;
}

void OutputDestroy(uint32_t kind, uint32_t instance) {
  if (const uint32_t destroy = KindSlot(kind, kOutputSlotDestroy); destroy != 0) CallGuest<void>(destroy, instance);
}

// --- Record calls ----------------------------------------------------------------

int32_t IsOutputLive(uint32_t record) {
  const OutputRecord& r = Output(record);
  // The unsigned cast turns a negative kind into a huge number, so one comparison rejects both
  // ends: -1 becomes 0xFFFFFFFF and fails.
  if (uint32_t(int32_t(r.outputKind)) >= kOutputKindCount) return 0;
  return GetOutputInterface(uint32_t(int32_t(r.outputKind))) != 0 && r.active == 1 && r.instance != 0 ? 1 : 0;
}

void OutputSetInput(uint32_t record) {
  if (const uint32_t slot = LiveSlot(record, kOutputSlotSetInput); slot != 0) {
    CallGuest<void>(slot, uint32_t(Output(record).instance), uint32_t(Output(record).buffer));
  }
}

void OutputStop(uint32_t record) {
  if (const uint32_t slot = LiveSlot(record, kOutputSlotStop); slot != 0) {
    CallGuest<void>(slot, uint32_t(Output(record).instance));
  }
}

int32_t MovieControlOutput(uint32_t record) {
  const uint32_t slot = LiveSlot(record, kOutputSlotStatus);
  // A record that is not live also gives 0, so the caller can't tell it from an instance that
  // reports status 0.
  return slot != 0 ? CallGuest<int32_t>(slot, uint32_t(Output(record).instance)) : 0;
}

void MovieControlSound(uint32_t record, int32_t flag) {
  if (const uint32_t slot = LiveSlot(record, kOutputSlotPause); slot != 0) {
    CallGuest<void>(slot, uint32_t(Output(record).instance), flag);
  }
}

void OutputSetVolume(uint32_t record, int32_t volume) {
  if (const uint32_t slot = LiveSlot(record, kOutputSlotVolume); slot != 0) {
    CallGuest<void>(slot, uint32_t(Output(record).instance), volume);
  }
}

void OutputSetStart(uint32_t record, int32_t flag) {
  if (const uint32_t slot = LiveSlot(record, kOutputSlotStartFlag); slot != 0) {
    CallGuest<void>(slot, uint32_t(Output(record).instance), flag);
  }
}

uint32_t GetOutputInstance(uint32_t handle, uint32_t kind) {
  // Does not look at the active flag; it gives 0 after a close because MovieCloseOutput clears the
  // instance word.
  return handle != 0 && kind < kOutputKindCount ? uint32_t(HandleAt(handle).outputs[kind].instance) : 0;
}

uint32_t GetSoundOutputInstance(uint32_t handle) { return GetOutputInstance(handle, 0); }

// --- Open, restart, close ----------------------------------------------------------

uint32_t MovieOpenOutput(uint32_t handle, uint32_t kind, uint32_t work, int32_t size, int32_t audio_stream) {
  if (GetOutputInterface(kind) == 0) return 0;
  // The user is counted before the instance is created, because the kind's init (for sound,
  // starting the player server) has to come before the create slot.
  AcquireOutputKind(kind);
  const uint32_t stream = HandleAt(handle).streamObject;
  OutputRecord& r = Output(RecordOf(handle, kind));
  r.outputKind = int32_t(kind);
  r.outputInterface = GetOutputInterface(kind);
  r.outputMemory = work;
  r.outputMemorySize = size;
  r.audioStream = audio_stream;
  GuestStackFrame frame;
  const uint32_t sizes = frame.Allocate(12);
  // An interface without a size query leaves these words alone, so zeroing them makes all three
  // sizes read back as 0. They are instance size at +0, buffer size at +4 and buffer extra at +8.
  console::memset(sizes, 0, 12);
  const int32_t total = OutputQuerySizes(kind, sizes, sizes + 4, sizes + 8);
  // An exact fit is accepted: with 1000 bytes needed, a size of 1000 passes and 999 is refused.
  if (total > size) {
    MovieDebugPrint("movie output: {} bytes of memory, {} needed", size, total);
    return 0;
  }
  const int32_t instance_size = Load<int32_t>(sizes);
  // The buffer's memory begins right behind the instance. With work at 0x1000 and an instance size
  // of 0x200, the buffer starts at 0x1200.
  r.buffer = AllocPlayerSlot(work + uint32_t(instance_size), Load<int32_t>(sizes + 4), Load<int32_t>(sizes + 8));
  if (r.buffer == 0) {
    MovieDebugPrint("movie output: no buffer record is left");
    return 0;
  }
  const uint32_t instance = OutputCreate(kind, work, instance_size);
  if (instance == 0) {
    MovieDebugPrint("movie output: the output could not be created");
    return 0;
  }
  // The record is marked active only once both buffer and instance exist, so a live record has
  // something behind its slots.
  r.instance = instance;
  r.active = 1;
  // The packet handler comes last, when the buffer is ready to receive. MovieAttachSoundOutput
  // passes audio stream 1, which gives the id kAudioStreamIdBase + 1.
  MovieSetStreamIdHandler(stream, kAudioStreamIdBase + audio_stream, r.buffer, 0, 0);
  return instance;
}

void MovieRestartOutput(uint32_t handle, uint32_t kind) {
  const uint32_t record = RecordOf(handle, kind);
  if (IsOutputLive(record) == 0) return;
  // The instance is stopped before its buffer is reset, so it is not running on the buffer
  // meanwhile.
  OutputStop(record);
  const OutputRecord& r = Output(record);
  CallBufferSlot(r.buffer, kStreamBufferResetSlot);
  // Points the stream id at the same buffer again. MoviePrepareRestart gets here after it has
  // reset the stream object, so this must follow the reconnect.
  MovieSetStreamIdHandler(HandleAt(handle).streamObject, kAudioStreamIdBase + r.audioStream, r.buffer, 0, 0);
}

void MovieCloseOutput(uint32_t record) {
  if (IsOutputLive(record) == 0) return;
  OutputRecord& r = Output(record);
  const uint32_t kind = uint32_t(int32_t(r.outputKind));
  EmptyHook();
  // Stop must come before the active flag is cleared: OutputStop finds its routine through
  // LiveSlot, which gives 0 for an inactive record.
  OutputStop(record);
  r.active = 0;
  // OutputDestroy takes its routine from the kind table and not from the record, so it still works
  // now that the record is inactive.
  OutputDestroy(kind, r.instance);
  // The buffer is released: its audio stream's packets go nowhere from now
  // on (a handle being destroyed has no valid stream object any more).
  const uint32_t stream = HandleAt(HandleOfRecord(record, kind)).streamObject;
  if (stream != 0 && GuestRef<StreamHandle>(stream)->streamState != 0) {
    // A buffer of 0 unhooks the id before the buffer is destroyed below, so that no packet is
    // handed to a destroyed buffer.
    MovieSetStreamIdHandler(stream, kAudioStreamIdBase + r.audioStream, 0, 0, 0);
  }
  CallBufferSlot(r.buffer, kStreamBufferDestroySlot);
  r.buffer = 0;
  r.instance = 0;
  // The user is given up last, since the final release runs finalize, which for sound stops the
  // player server, and the instance has to be gone by then.
  ReleaseOutputKind(kind);
}

void MovieOpenSoundOutput(uint32_t handle, uint32_t work, int32_t size, int32_t audio_stream) {
  // The interface has to be in the table first: MovieOpenOutput returns 0 at once for a kind
  // without one.
  SetOutputInterface(SoundOutputInterface(), 0);
  MovieStopHandle(handle);
  MovieOpenOutput(handle, 0, work, size, audio_stream);
}

void MovieCloseSoundOutput(uint32_t handle) { MovieCloseOutput(RecordOf(handle, 0)); }

// --- The sound output --------------------------------------------------------------

void SoundOutputInit() { StartSoundPlayerServer(); }
void SoundOutputFinalize() { StopSoundPlayerServer(); }

// Reports the sizes one by one and also as their sum; MovieOpenOutput compares the sum with the
// memory it was given.
int32_t SoundOutputGetSizes(uint32_t instance_size, uint32_t buffer_size, uint32_t buffer_extra) {
  Store<int32_t>(instance_size, kSoundOutputSizes[0]);
  Store<int32_t>(buffer_size, kSoundOutputSizes[1]);
  Store<int32_t>(buffer_extra, kSoundOutputSizes[2]);
  return kSoundOutputSizes[0] + kSoundOutputSizes[1] + kSoundOutputSizes[2];
}

uint32_t SoundOutputCreate(uint32_t work, int32_t size) {
  return CreateSoundPlayer(kSoundOutputTracks, kSoundOutputChannels, work, size);
}

void SoundOutputDestroy(uint32_t instance) { DestroySoundPlayer(instance); }
// Giving the player its input is also what starts it; the interface has no separate start slot.
void SoundOutputSetInput(uint32_t instance, uint32_t buffer) { StartSoundPlayer(instance, buffer); }
void SoundOutputStop(uint32_t instance) { StopSoundPlayer(instance); }
void SoundOutputPause(uint32_t instance, int32_t flag) { SetSoundPlayerOutputFlag(instance, flag); }
// The start flag arrives at the player as its loop setting.
void SoundOutputSetStart(uint32_t instance, int32_t flag) { SetSoundPlayerLoop(instance, flag); }

int32_t SoundOutputGetStatus(uint32_t instance) {
  // A null instance takes 255, which lies outside 0 to 3 and so comes out as 4, as does an
  // unexpected player state: 2 stays 2, -1 becomes 4.
  const int32_t status = instance != 0 ? GetSoundPlayerState(instance) : 255;
  return status >= 0 && status <= 3 ? status : 4;
}

void SoundOutputSetVolume(uint32_t instance, int32_t volume) {
  for (int32_t track = 0; track < kSoundOutputTracks; ++track) SetSoundPlayerTrackVolume(instance, track, volume);
}

int32_t SoundOutputGetChannelWord(uint32_t instance) {
  // Keeps the low 16 bits of track 0's word and sign-extends them: 0xFFFF gives -1, 0x7FFF gives
  // 32767.
  return int32_t(int16_t(GetChannelWord(GetSoundPlayerTrackOutput(instance, 0))));
}

int32_t SoundOutputGetTime(uint32_t instance, uint32_t count, uint32_t rate) {
  GetSoundPlayerPlayTime(instance, count, rate);
  // Read right after the player's count, so that the pair saved below belongs to nearly the same
  // moment.
  const int64_t now = int64_t(console::QueryPerformanceCounter());
  if (instance == 0) return 0;
  SoundPlayerRecord& p = Player(instance);
  // In state 3 the time is extrapolated from the pair saved in another state, and the player's own
  // count is overwritten. With 48000 saved, a rate of 48000 and half a second of counter ticks
  // since then, the count becomes 72000.
  if (SoundOutputGetStatus(instance) == 3) {
    const int64_t frequency = int64_t(console::QueryPerformanceFrequency());
    // The product needs 64 bits: a rate of 48000 times 10,000,000 ticks is 480,000,000,000. A
    // frequency of 0 adds no time.
    const int64_t ran = frequency != 0 ? int64_t(Load<int32_t>(rate)) * (now - p.playTimeCounter) / frequency : 0;
    // The unsigned casts keep the low 32 bits, so a very large time wraps and does not saturate.
    Store<int32_t>(count, int32_t(uint32_t(uint64_t(int64_t(p.playTimeValue) + ran))));
  } else {
    // Outside state 3 the player's count goes out as it is and becomes the new base for the
    // extrapolation, together with the counter.
    p.playTimeValue = Load<int32_t>(count);
    p.playTimeCounter = now;
    // A rate of 1 is replaced so that the caller can turn the count into time at the sound rate;
    // the count is left alone.
    if (Load<int32_t>(rate) == 1) Store<int32_t>(rate, kSoundOutputDefaultRate);
  }
  return 0;
}

// --- Tables --------------------------------------------------------------------------

namespace {

// Slot 8 holds the sound time and slot 11 the channel word: the library
// never calls them.
constexpr ClassSlot kSoundOutputSlots[kOutputSlotCount] = {
    MakeClassSlot<&SoundOutputInit>(),       MakeClassSlot<&SoundOutputFinalize>(),
    MakeClassSlot<&SoundOutputGetSizes>(),   MakeClassSlot<&SoundOutputCreate>(),
    MakeClassSlot<&SoundOutputDestroy>(),    MakeClassSlot<&SoundOutputSetInput>(),
    MakeClassSlot<&SoundOutputStop>(),       MakeClassSlot<&SoundOutputGetStatus>(),
    MakeClassSlot<&SoundOutputGetTime>(),    MakeClassSlot<&SoundOutputPause>(),
    MakeClassSlot<&SoundOutputSetVolume>(),  MakeClassSlot<&SoundOutputGetChannelWord>(),
    MakeClassSlot<&SoundOutputSetStart>(),
};

}  // namespace

// The order of kSoundOutputSlots is a contract: callers pick a routine by index alone, so two
// swapped entries would be called with each other's arguments.
void WriteSoundOutputInterface() { WriteClassTable(kSoundOutputInterfaceAddress, kSoundOutputSlots); }

void RegisterMovieOutputRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kSoundOutputSlots); }

}  // namespace game
