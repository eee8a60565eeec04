// The audio library's entries: voices, packets, levels, the output and the
// completion thread.
#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio_voices.h"
#include "console/threads.h"
#include "console/voice_engine.h"
#include "rex/audio/audio_system.h"
#include "rex/clock.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"
#include "rex/system/xthread.h"

namespace console {

namespace audio_detail {

namespace {

// A handle keeps the slot's index plus one in its low 16 bits, so 0xFFFF slots are the most that
// can be told apart, with 0 left free.
constexpr uint32_t kMaxVoices = 0xFFFF;
constexpr uint32_t kMaxRate = 192000;
constexpr uint32_t kMaxXmaStreams = 3;
// Pitch is held to this many octaves either way, which keeps the playback ratio between 1/1024 and
// 1024.
constexpr float kMaxPitchOctaves = 10.0f;
constexpr uint32_t kCompletionThreadStack = 64 * 1024;
// A refused packet's data is never larger than this much decoded audio.
constexpr uint64_t kMaxDecodedFrames = uint64_t(kAudioSampleRate) * 600;
// The library's own clock: blocks of 10 ms, looked at every 5 ms, at most
// one second caught up at a time.
constexpr uint32_t kClockBlockFrames = kAudioSampleRate / 100;
constexpr auto kClockPoll = std::chrono::milliseconds(5);
constexpr uint64_t kClockMaxCatchUp = kAudioSampleRate;

spdlog::logger* AudioLog() { return rex::GetLogger("apu"); }

void LogStatistics(const AudioStatistics& statistics) {
  if (auto* log = AudioLog()) {
    log->info("[apu] audio library stopped: {:.2f} s mixed, {} voices played",
              double(statistics.frames_mixed) / kAudioSampleRate, statistics.voices_played);
  }
}

// A function-local static, so a handler can be registered before anything else here is set up. The
// release store in SetAudioClosingHandler pairs with the acquire load in OutputClosing.
std::atomic<void (*)()>& ClosingHandler() {
  static std::atomic<void (*)()> handler{nullptr};
  return handler;
}

// The further handlers of AddAudioClosingHandler.
constexpr std::size_t kFurtherClosingHandlers = 3;
std::array<std::atomic<void (*)()>, kFurtherClosingHandlers>& FurtherClosingHandlers() {
  static std::array<std::atomic<void (*)()>, kFurtherClosingHandlers> handlers{};
  return handlers;
}

uint8_t Byte(uint32_t address) { return rex::Load<uint8_t>(address); }
uint32_t Word(uint32_t address) { return rex::Load<uint32_t>(address); }

// What the runtime's output pulls from.
class LibrarySource final : public rex::audio::AudioSource {
 public:
  void Render(float* frames, uint32_t frame_count) override { RenderAudioFrames(frames, frame_count); }
  // Calls the main handler first and the further ones in slot order. The statistics come last, so
  // they include what the handlers changed. GetAudioStatistics takes the library lock, so a caller
  // must not hold it here.
  void OutputClosing() override {
    if (auto* handler = ClosingHandler().load(std::memory_order_acquire)) handler();
    for (auto& further : FurtherClosingHandlers()) {
      if (auto* handler = further.load(std::memory_order_acquire)) handler();
    }
    LogStatistics(GetAudioStatistics());
  }
};

// The output and the clock, outside the library lock (the output's thread
// takes the output's lock and then the library's).
struct OutputState {
  // Held through the whole of a start or stop, so the two never overlap. It is taken before the
  // library lock.
  std::mutex mutex;  // start and stop
  bool manual = false;
  bool fail_start = false;
  std::atomic<bool> raw{false};  // the output stage left out (tests)
  // Set while the runtime's output pulls from `source`; null on a manual clock or on the library's
  // own clock thread.
  rex::audio::AudioSystem* output = nullptr;
  LibrarySource source;
  std::thread clock;
  std::atomic<bool> stop_clock{false};
  rex::system::XThread* completion_thread = nullptr;
  // Guest address of the 8-byte record {context, value} handed to completion routines. It is
  // allocated at the first start and kept for later ones.
  uint32_t completion_record = 0;
};

OutputState& Output() {
  static OutputState state;
  return state;
}

// `start`: the counter when the library started.
void RunClock(uint64_t start) {
  std::vector<float> block(std::size_t(kClockBlockFrames) * kAudioChannels);
  // At least 1, because the frequency divides below.
  const uint64_t frequency = std::max<uint64_t>(1, rex::clock::QueryFrequency());
  uint64_t rendered = 0;
  while (!Output().stop_clock.load(std::memory_order_acquire)) {
    const uint64_t elapsed = rex::clock::QueryCounter() - start;
    // Counts from the start time instead of adding up sleeps, so late wake-ups do not build up
    // drift. The product needs 128 bits: with a 1 GHz counter and 48,000 Hz it would pass 64 bits
    // after about four and a half days.
    const uint64_t due = uint64_t((unsigned __int128)elapsed * kAudioSampleRate / frequency);
    // After a long stall the oldest frames are skipped, not mixed late. At 48,000 Hz, a 3 s stall
    // from the start gives due = 144,000, so rendered jumps to 96,000 and one second, 100 blocks,
    // is caught up.
    if (due > rendered + kClockMaxCatchUp) rendered = due - kClockMaxCatchUp;
    // Whole blocks only; the rest waits for a later pass. With 1,200 frames due and blocks of 480,
    // two blocks are mixed and 240 frames stay owed.
    while (rendered + kClockBlockFrames <= due) {
      RenderAudioFrames(block.data(), kClockBlockFrames);
      rendered += kClockBlockFrames;
    }
    std::this_thread::sleep_for(kClockPoll);
  }
}

// The library's guest thread: runs the completion routines in order.
uint32_t CompletionThread(uint32_t record) {
  // Takes one completion at a time from the queue that CompletePacket fills. The completion lock
  // is held except while the guest routine runs, so the mixer can go on queueing and the routine
  // can call back into the library.
  Library& library = TheLibrary();
  std::unique_lock lock(library.completion_mutex);
  for (;;) {
    library.completion_ready.wait(lock, [&] { return library.stop_completions || !library.completions.empty(); });
    // The wait ends with an empty queue only on a stop, so completions queued before the stop
    // still run before the thread ends.
    if (library.completions.empty()) break;
    const Completion completion = library.completions.front();
    library.completions.pop_front();
    lock.unlock();
    // The same record serves each completion in turn, so its contents hold only until the routine
    // returns.
    rex::Store<uint32_t>(record, completion.context);
    rex::Store<uint32_t>(record + 4, completion.value);
    rex::CallGuest(completion.routine, record);
    lock.lock();
    // Counted after the routine has returned, which is what lets WaitForAudioCompletions promise
    // finished routines and not merely started ones.
    ++library.completions_run;
    library.completion_done.notify_all();
  }
  return 0;
}

bool ValidRate(uint32_t rate) { return rate >= 1 && rate <= kMaxRate; }
bool ValidChannels(uint32_t channels) { return channels >= 1 && channels <= kAudioChannels; }

// Reads a map header into an output; false for a bad one.
bool ReadMap(uint32_t header, VoiceOutput& output) {
  // The count stays 0 until the entries are read, so a refused map leaves an empty one. A header
  // address of 0 is valid and also means an empty map.
  output.map_count = 0;
  if (header == 0) return true;
  const uint32_t count = Byte(header);
  if (count > kAudioMapEntries) return false;
  const uint32_t entries = Word(header + 4);
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 8 bytes apart: two single bytes, two bytes that are not read, then the level as
    // a float at offset 4.
    const uint32_t entry = entries + 8 * i;
    output.map[i] = {Byte(entry), Byte(entry + 1), rex::Load<float>(entry + 4)};
  }
  output.map_count = count;
  return true;
}

// A target handle is the main output (0) or a live submix voice.
bool ValidTarget(Library& library, uint32_t target) {
  if (target == 0) return true;
  // The low half is the slot index plus one. A low half of 0 wraps to 0xFFFFFFFF here and fails
  // the size test. The generation in the high half turns away a handle whose slot has since been
  // given to another voice.
  const uint32_t index = (target & 0xFFFFu) - 1;
  return index < library.voices.size() && library.voices[index].used && library.voices[index].submix &&
         library.voices[index].generation == (target >> 16);
}

// Logs the refusal with the offending value and returns the invalid-call status, so an entry can
// log and leave in one statement.
int32_t Refuse(const char* entry, std::string_view why, uint32_t value) {
  if (auto* log = AudioLog()) log->warn("[apu] {}: {} ({:08X}); refused", entry, why, value);
  return kAudioInvalidCall;
}

// A free table slot, its generation moved on; null when the table is full.
Voice* NewVoice(Library& library, uint32_t& handle) {
  // Takes the first free slot and grows the table only when none is free. The caller holds the
  // library lock; growing may move voices, so no Voice pointer should be kept across this call.
  std::size_t index = 0;
  while (index < library.voices.size() && library.voices[index].used) ++index;
  if (index == library.voices.size()) {
    if (index >= kMaxVoices) return nullptr;
    library.voices.emplace_back();
  }
  Voice& voice = library.voices[index];
  // Runs from 1 to 0x7FFF and then back to 1: 0 gives 1, 5 gives 6, 0x7FFF gives 1. It is never 0,
  // and it is read before the slot is reset because the reset would lose it.
  const uint16_t generation = uint16_t(voice.generation % 0x7FFF + 1);
  voice = Voice{};
  voice.used = true;
  voice.generation = generation;
  // For example, slot index 2 in generation 5 gives 0x00050003.
  handle = (uint32_t(generation) << 16) | uint32_t(index + 1);
  return &voice;
}

// A voice found under the library lock, held for the entry's length.
struct LockedVoice {
  // The members are initialised in the order declared: library, lock, then voice. The lookup
  // therefore runs with the lock held, and moving `voice` above `lock` would break that. `voice`
  // is null for a dead handle, which callers must test.
  LockedVoice(uint32_t handle, const char* entry) : voice(FindVoice(library, handle, entry)) {}
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> lock{library.mutex};
  Voice* voice;
};

// Reads an output record (count, then 8-byte entries {target, map header})
// into `outputs`; kAudioOk or the refusal. A voice never outputs to itself.
int32_t ReadOutputRecord(Library& library, uint32_t record, uint32_t self, const char* entry,
                         VoiceOutput (&outputs)[kAudioMaxOutputs], uint32_t& count) {
  // Fills the caller's local array, not the voice, so a refusal halfway through leaves the voice's
  // present outputs as they were. `self` is 0 while a voice is being created, since it has no
  // handle yet.
  count = Byte(record);
  if (count > kAudioMaxOutputs) return Refuse(entry, "more outputs than a voice has", count);
  for (uint32_t o = 0; o < count; ++o) {
    const uint32_t at = Word(record + 4) + 8 * o;
    outputs[o].target = Word(at);
    if (!ValidTarget(library, outputs[o].target) || (self != 0 && outputs[o].target == self)) {
      return Refuse(entry, "output to no submix voice", outputs[o].target);
    }
    if (!ReadMap(Word(at + 4), outputs[o])) return Refuse(entry, "map of more than 12 entries", o);
  }
  return kAudioOk;
}

}  // namespace

Library& TheLibrary() {
  static Library library;
  return library;
}

Voice* FindVoice(Library& library, uint32_t handle, const char* entry) {
  // Undoes the packing of NewVoice: 0x00050003 looks at index 2 and wants generation 5. Handle 0
  // wraps to an index beyond the table and finds nothing. The caller holds the library lock and
  // may use the pointer only while it does.
  const uint32_t index = (handle & 0xFFFFu) - 1;
  if (index < library.voices.size()) {
    Voice& voice = library.voices[index];
    if (voice.used && voice.generation == (handle >> 16)) return &voice;
  }
  if (auto* log = AudioLog()) log->warn("[apu] {}: voice handle {:08X} is not a live voice", entry, handle);
  return nullptr;
}

void CompletePacket(Library& library, Voice& voice, const QueuedPacket& packet) {
  // Counted even for a voice without a routine. RenderAudioFrames compares this count before and
  // after mixing to decide whether to wake the completion thread. The caller holds the library
  // lock.
  ++library.packets_completed;
  if (voice.routine == 0) return;
  // Lock order is the library lock first, then the completion lock. Code that holds the completion
  // lock must not take the library lock, or the mixer and that code could block each other.
  std::lock_guard lock(library.completion_mutex);
  // Routine and context are copied into the entry, so it stays valid when the voice is released
  // before the routine runs.
  library.completions.push_back({voice.routine, voice.context, packet.completion});
  ++library.completions_queued;
}

}  // namespace audio_detail

using namespace audio_detail;

// Starts the parts in dependency order: library state, completion thread, then whatever drives the
// mixing, so completions have a thread to run them once sound is pulled. A call while already
// started succeeds and changes nothing.
int32_t XAudioInitializeEntry(uint32_t) {
  OutputState& state = Output();
  std::lock_guard start_lock(state.mutex);
  Library& library = TheLibrary();
  if (state.fail_start) {
    if (auto* log = AudioLog()) log->error("[apu] the audio library could not be started");
    return kAudioNotReady;
  }
  {
    std::lock_guard lock(library.mutex);
    if (library.started) return kAudioOk;
    library.started = true;
    library.frames_mixed = 0;
    library.voices_played = 0;
    library.packets_completed = 0;
    ResetOutputStage(library.output);
    // A decoder that is already there is kept across restarts, including one installed by
    // SetXmaDecoderForTesting.
    if (!library.decoder) library.decoder = CreateXmaDecoder();
  }
  {
    std::lock_guard lock(library.completion_mutex);
    // Must be cleared before the thread is created. Left set from an earlier shutdown, it would
    // let the new thread end as soon as it found its queue empty.
    library.stop_completions = false;
  }
  if (state.completion_record == 0) state.completion_record = rex::memory::AllocateGuestData(8);
  // Without a function table that holds the mix step (tests that start the
  // library on their own), the library's own goes there.
  if (!rex::LookupGuestFunction(kAudioEngineCallbackAddress)) {
    rex::SetGuestFunction(kAudioEngineCallbackAddress, &rex::GuestAdapter<&AudioEngineCallback>);
  }
  const uint32_t thread_routine = rex::HostRoutineAddress<&CompletionThread>();
  // The guest thread starts at a guest address, so the host routine has to be in the function
  // table before the thread is created.
  rex::SetGuestFunction(thread_routine, &rex::GuestAdapter<&CompletionThread>);
  state.completion_thread = rex::system::XThread::Create({.stack_size = kCompletionThreadStack,
                                                          .start_address = thread_routine,
                                                          .start_context = state.completion_record,
                                                          .suspended = false});
  if (!state.completion_thread) {
    if (auto* log = AudioLog()) log->error("[apu] the audio library's thread could not be started");
    std::lock_guard lock(library.mutex);
    // Takes back the started flag set above, so that a later call tries the whole start again
    // instead of answering that the library already runs.
    library.started = false;
    return kAudioNotReady;
  }
  const char* clock = "manual";
  // One of three drivers: with a manual clock nothing pulls and the caller renders itself;
  // otherwise the runtime's output pulls if there is one, and the library's own thread does if
  // not.
  if (!state.manual) {
    state.output = rex::audio::CurrentAudioSystem();
    if (state.output) {
      state.output->SetSource(&state.source);
      clock = "the audio output";
    } else {
      // Cleared before the thread exists, or a flag left by an earlier shutdown would end the
      // clock at once.
      state.stop_clock.store(false, std::memory_order_release);
      state.clock = std::thread(&RunClock, rex::clock::QueryCounter());
      clock = "its own clock (no audio output)";
    }
  }
  if (auto* log = AudioLog()) {
    log->info("[apu] audio library started: {} Hz, {} channels, mixed by {}", kAudioSampleRate, kAudioChannels,
              clock);
  }
  return kAudioOk;
}

// Stops in the reverse direction: first whatever pulls frames, then the completion thread, then
// the voices. With the pulling stopped, mixing no longer adds completions while the thread works
// off its queue.
void XAudioShutDownEntry() {
  OutputState& state = Output();
  std::lock_guard start_lock(state.mutex);
  Library& library = TheLibrary();
  {
    std::lock_guard lock(library.mutex);
    if (!library.started) return;
  }
  if (state.output) {
    // Called without the library lock. The output's thread takes its own lock and then the
    // library's, so holding the library lock here could deadlock with a render in progress.
    state.output->SetSource(nullptr);
    state.output = nullptr;
  }
  if (state.clock.joinable()) {
    state.stop_clock.store(true, std::memory_order_release);
    state.clock.join();
  }
  {
    std::lock_guard lock(library.completion_mutex);
    library.stop_completions = true;
    library.completion_ready.notify_all();
  }
  if (state.completion_thread) {
    // Waits until the queued completions have run. The library lock is not held, since those
    // routines may call entries that need it.
    state.completion_thread->Wait(0, 0, 0, nullptr);
    state.completion_thread->Release();
    state.completion_thread = nullptr;
  }
  AudioStatistics statistics;
  {
    std::lock_guard lock(library.mutex);
    for (Voice& voice : library.voices) {
      if (voice.used) {
        voice.used = false;
        // Packets still queued at shutdown are dropped without a completion. The slots and their
        // generations stay, so old handles do not match voices made after a restart.
        voice.packets.clear();
      }
    }
    library.started = false;
    statistics.frames_mixed = library.frames_mixed;
    statistics.voices_played = library.voices_played;
  }
  LogStatistics(statistics);
}

int32_t AudioCreateSubmixVoice(uint32_t record, uint32_t handle_out) {
  constexpr const char* kEntry = "AudioCreateSubmixVoice";
  if (record == 0 || handle_out == 0) return Refuse(kEntry, "no record or no handle out", record);
  Library& library = TheLibrary();
  std::lock_guard lock(library.mutex);
  if (!library.started) return Refuse(kEntry, "the library is not started", record);
  const uint32_t rate = Word(record + 4), channels = Byte(record + 9);
  if (!ValidRate(rate)) return Refuse(kEntry, "sample rate outside 1 to 192,000", rate);
  if (!ValidChannels(channels)) return Refuse(kEntry, "channel count outside 1 to 6", channels);
  const uint32_t output_list = Word(record + 12), map_list = Word(record + 16);
  VoiceOutput outputs[kAudioMaxOutputs];
  uint32_t output_count = 0;
  if (output_list != 0) {
    output_count = Byte(output_list);
    if (output_count > kAudioMaxOutputs) return Refuse(kEntry, "more outputs than a voice has", output_count);
    for (uint32_t o = 0; o < output_count; ++o) {
      // The list points at descriptors instead of holding them: each 4-byte item is an address,
      // with the target handle in the descriptor's second word. A null descriptor means the main
      // output.
      const uint32_t descriptor = Word(Word(output_list + 4) + 4 * o);
      outputs[o].target = descriptor != 0 ? Word(descriptor + 4) : 0;
      if (!ValidTarget(library, outputs[o].target)) return Refuse(kEntry, "output to no submix voice", outputs[o].target);
    }
  }
  // Maps come in a separate list and name their output by index, so they can stand in any order. A
  // later map for the same index replaces the earlier one, and an output without a map keeps its
  // default.
  if (map_list != 0) {
    const uint32_t count = Byte(map_list), entries = Word(map_list + 4);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t index = Word(entries + 8 * i);
      if (index >= output_count) return Refuse(kEntry, "speaker map of no output", index);
      if (!ReadMap(Word(entries + 8 * i + 4), outputs[index])) return Refuse(kEntry, "map of more than 12 entries", i);
    }
  }
  uint32_t handle = 0;
  // The slot is taken after all checks have passed, so a refused record uses up neither a slot nor
  // a generation.
  Voice* voice = NewVoice(library, handle);
  if (!voice) return kAudioNotReady;
  voice->submix = true;
  voice->rate = rate;
  voice->channels = channels;
  voice->output_count = output_count;
  std::copy(std::begin(outputs), std::end(outputs), std::begin(voice->outputs));
  // Room for one mix chunk at the full channel count, whatever count the voice itself has.
  voice->input.assign(std::size_t(kMixChunkFrames) * kAudioChannels, 0.0f);
  rex::Store<uint32_t>(handle_out, handle);
  return kAudioOk;
}

int32_t AudioCreateSourceVoice(uint32_t record, uint32_t handle_out) {
  constexpr const char* kEntry = "AudioCreateSourceVoice";
  if (record == 0 || handle_out == 0) return Refuse(kEntry, "no record or no handle out", record);
  Library& library = TheLibrary();
  std::lock_guard lock(library.mutex);
  if (!library.started) return Refuse(kEntry, "the library is not started", record);
  const uint8_t format = Byte(record);
  const uint32_t count = Byte(record + 4);
  uint32_t channels = 0, rate = 0;
  if (format == 1 || format == 2) {
    channels = count;
    rate = Word(record + 8);
  } else if (format == 3) {
    if (count < 1 || count > kMaxXmaStreams) return Refuse(kEntry, "XMA stream count outside 1 to 3", count);
    rate = Word(record + 8);
    // Each stream entry is 8 bytes: the rate, then a channel byte. The streams play as one voice,
    // so they must share a rate and their channels add up: three streams of 2 channels make a
    // 6-channel voice.
    for (uint32_t s = 0; s < count; ++s) {
      if (Word(record + 8 + 8 * s) != rate) return Refuse(kEntry, "XMA streams of different rates", s);
      channels += Byte(record + 8 + 8 * s + 4);
    }
  } else {
    return Refuse(kEntry, "unknown format code", format);
  }
  if (!ValidChannels(channels)) return Refuse(kEntry, "channel count outside 1 to 6", channels);
  if (!ValidRate(rate)) return Refuse(kEntry, "sample rate outside 1 to 192,000", rate);
  VoiceOutput outputs[kAudioMaxOutputs];
  uint32_t output_count = 0;
  if (const uint32_t output_record = Word(record + 68); output_record != 0) {
    const int32_t status = ReadOutputRecord(library, output_record, 0, kEntry, outputs, output_count);
    if (status != kAudioOk) return status;
  }
  uint32_t handle = 0;
  Voice* voice = NewVoice(library, handle);
  if (!voice) return kAudioNotReady;
  voice->format = format;
  voice->channels = channels;
  voice->rate = rate;
  // The queue always has room for at least one packet: a record that says 0 gets a capacity of 1.
  voice->capacity = std::max<uint32_t>(1, Byte(record + 59));
  voice->output_count = output_count;
  std::copy(std::begin(outputs), std::end(outputs), std::begin(voice->outputs));
  voice->routine = Word(record + 76);
  voice->context = Word(record + 84);
  rex::Store<uint32_t>(handle_out, handle);
  return kAudioOk;
}

int32_t AudioVoiceSetEffect(uint32_t handle, uint32_t, uint32_t, uint32_t, uint32_t effect_record) {
  constexpr const char* kEntry = "AudioVoiceSetEffect";
  LockedVoice locked(handle, kEntry);
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (!voice->submix) return Refuse(kEntry, "effects belong to submix voices", handle);
  if (effect_record == 0) return Refuse(kEntry, "no effect record", handle);
  // The record holds the descriptor's address and then its size. All values are checked before the
  // voice is touched, so a refused effect leaves the one in use running.
  const uint32_t descriptor = Word(effect_record);
  if (descriptor == 0 || Word(effect_record + 4) < kAudioEffectDescriptorSize) {
    return Refuse(kEntry, "no 48-byte effect descriptor", descriptor);
  }
  const uint32_t kind = Word(descriptor);
  const float wet = rex::Load<float>(descriptor + 4), feedback = rex::Load<float>(descriptor + 8);
  const uint32_t delay = Word(descriptor + 12);
  if (kind > 1) return Refuse(kEntry, "unknown effect kind", kind);
  // These limits matter for a reverb alone. The finite checks keep NaN and infinity out of the
  // delay line, and a feedback below 1 in size makes the echoes die away.
  if (kind == 1 && (delay < 1 || delay > kAudioMaxReverbDelay || !std::isfinite(wet) || !std::isfinite(feedback) ||
                    std::fabs(feedback) >= 1.0f)) {
    return Refuse(kEntry, "reverb delay outside 1 to 4,800 frames or feedback of 1 or more", delay);
  }
  voice->effect_kind = kind;
  voice->wet = kind == 1 ? wet : 0.0f;
  voice->feedback = kind == 1 ? feedback : 0.0f;
  voice->delay = kind == 1 ? delay : 0;
  // One sample per channel for each frame of delay, cleared to silence. Setting an effect again
  // therefore cuts off the old tail, and kind 0 leaves an empty line.
  voice->line.assign(std::size_t(voice->delay) * kAudioChannels, 0.0f);
  voice->line_at = 0;
  return kAudioOk;
}

int32_t AudioVoiceSetOutputs(uint32_t handle, uint32_t record) {
  constexpr const char* kEntry = "AudioVoiceSetOutputs";
  LockedVoice locked(handle, kEntry);
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (record == 0) return Refuse(kEntry, "no output record", handle);
  // Read into a local copy first, so the voice changes over to the new outputs as a whole or not
  // at all.
  VoiceOutput outputs[kAudioMaxOutputs];
  uint32_t count = 0;
  if (const int32_t status = ReadOutputRecord(locked.library, record, handle, kEntry, outputs, count); status != kAudioOk) {
    return status;
  }
  voice->output_count = count;
  std::copy(std::begin(outputs), std::end(outputs), std::begin(voice->outputs));
  return kAudioOk;
}

int32_t AudioVoiceSubmitPacket(uint32_t handle, uint32_t record, uint32_t last) {
  constexpr const char* kEntry = "AudioVoiceSubmitPacket";
  Library& library = TheLibrary();
  // The packet is built here and moved into the queue at the end. Reading the record and queueing
  // are two separate locked steps, so the voice has to be looked up again by handle for the
  // second.
  QueuedPacket packet;
  uint32_t channels = 0, rate = 0;
  bool xma = false;
  {
    std::lock_guard lock(library.mutex);
    Voice* voice = FindVoice(library, handle, kEntry);
    if (!voice) return kAudioInvalidCall;
    if (voice->submix) return Refuse(kEntry, "packets belong to source voices", handle);
    if (record == 0) return Refuse(kEntry, "no packet record", handle);
    if (voice->packets.size() >= voice->capacity) return Refuse(kEntry, "the voice's packet queue is full", handle);
    packet.data = Word(record);
    packet.size = Word(record + 4);
    packet.repeat = Word(record + 8);
    packet.completion = Word(record + 84);
    packet.last = last != 0;
    channels = voice->channels;
    rate = voice->rate;
    xma = voice->format == 3;
    if (!xma) {
      const uint64_t bytes_per_frame = uint64_t(channels) * (voice->format == 2 ? 1 : 2);
      // Whole frames only: for 16-bit stereo a frame is 4 bytes, so 4,003 bytes give 1,000 frames
      // and the last 3 bytes are ignored. The divisor is never 0 because creation demands at least
      // one channel.
      packet.frames = packet.size / bytes_per_frame;
      packet.loop_start = Word(record + 12);
      const uint64_t length = Word(record + 16);
      // A length of 0 loops to the end of the packet. With 1,000 frames and start 200, length 0
      // ends at 1,000 and length 300 at 500; length 900 gives 1,100, which the clamp below brings
      // back to 1,000.
      packet.loop_end = length != 0 ? packet.loop_start + length : packet.frames;
    } else {
      packet.loop_start = Word(record + 12);
      packet.loop_end = Word(record + 16);
      packet.loop_subframes[0] = Byte(record + 20);
      packet.loop_subframes[1] = Byte(record + 21);
    }
    if (packet.loop_end > packet.frames && !xma) packet.loop_end = packet.frames;
  }
  if (xma) {
    // Decoded outside the lock: the mixer goes on meanwhile.
    std::vector<float> frames;
    // Cuts the size to the guest bytes that lie contiguously from the data address, because the
    // decoder reads them through one host pointer.
    const uint64_t size = std::min<uint64_t>(packet.size, rex::ContiguousGuestBytes(packet.data));
    bool decoded = false;
    XmaDecoder* decoder = nullptr;
    {
      std::lock_guard lock(library.mutex);
      decoder = library.decoder.get();
    }
    if (decoder && packet.data != 0 && size != 0) {
      decoded = decoder->Decode({rex::GuestToHost(packet.data), std::size_t(size)}, channels, rate, frames);
    }
    if (frames.size() > kMaxDecodedFrames * channels) frames.clear(), decoded = false;
    packet.decoded_form = true;
    // Data that cannot be decoded is still accepted, as a packet of 0 frames. The resize below
    // then empties the buffer, or after a success trims a partial last frame.
    packet.frames = decoded ? frames.size() / channels : 0;
    frames.resize(std::size_t(packet.frames) * channels);
    packet.decoded = std::move(frames);
    if (packet.loop_end > packet.frames) packet.loop_end = packet.frames;
    std::lock_guard lock(library.mutex);
    // The voice may have been released while decoding ran. Its generation makes the old handle
    // fail here even when another voice has taken the slot. The queue can have filled meanwhile
    // too, hence the second capacity test.
    Voice* voice = FindVoice(library, handle, kEntry);
    if (!voice) return kAudioInvalidCall;
    if (voice->packets.size() >= voice->capacity) return Refuse(kEntry, "the voice's packet queue is full", handle);
    if (!decoded && !voice->refusal_logged) {
      // Logged once per voice, so a stream of undecodable packets does not flood the log.
      voice->refusal_logged = true;
      if (auto* log = AudioLog()) {
        log->warn("[apu] voice {:08X}: XMA data at {:08X} ({} bytes) could not be decoded; it plays as silence", handle,
                  packet.data, packet.size);
      }
    }
    voice->packets.push_back(std::move(packet));
    return kAudioOk;
  }
  std::lock_guard lock(library.mutex);
  Voice* voice = FindVoice(library, handle, kEntry);
  if (!voice) return kAudioInvalidCall;
  voice->packets.push_back(std::move(packet));
  return kAudioOk;
}

namespace {

// Also resumes a paused voice: the play position is not touched, so it goes on where it stopped.
// `voices_played` counts a voice at its first start and not at later ones. The caller holds the
// library lock.
void StartVoice(Library& library, Voice& voice) {
  voice.scheduled = false;
  voice.started = true;
  voice.paused = false;
  voice.ended = false;
  if (!voice.ever_started) {
    voice.ever_started = true;
    ++library.voices_played;
  }
}

}  // namespace

int32_t AudioVoiceStart(uint32_t handle, uint32_t flags) {
  LockedVoice locked(handle, "AudioVoiceStart");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (voice->submix) return kAudioOk;
  // With bit 0 set the voice is merely marked, and AudioStartScheduledVoices starts it together
  // with the others marked by then.
  if (flags & 1) {
    voice->scheduled = true;
    return kAudioOk;
  }
  StartVoice(locked.library, *voice);
  return kAudioOk;
}

int32_t AudioStartScheduledVoices() {
  Library& library = TheLibrary();
  // One hold of the lock covers all the starts. RenderAudioFrames keeps the same lock for a whole
  // request, so the voices begin at the same frame.
  std::lock_guard lock(library.mutex);
  for (Voice& voice : library.voices) {
    if (voice.used && voice.scheduled) StartVoice(library, voice);
  }
  return kAudioOk;
}

int32_t AudioVoiceStop(uint32_t handle, uint32_t flags) {
  LockedVoice locked(handle, "AudioVoiceStop");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (voice->submix) return kAudioOk;
  voice->scheduled = false;
  // Bit 0 ends the voice and makes the status report it as ended; without it a running voice is
  // paused. Either way the queued packets and the position remain for a later start.
  if (flags & 1) {
    voice->started = false;
    voice->paused = false;
    voice->ended = true;
  } else if (voice->started) {
    voice->paused = true;
  }
  return kAudioOk;
}

int32_t AudioVoiceStopAndFlush(uint32_t handle) {
  LockedVoice locked(handle, "AudioVoiceStopAndFlush");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  voice->started = false;
  voice->paused = false;
  voice->scheduled = false;
  // Completes the packets oldest first, so the guest gets its routine calls in the order it
  // submitted them. Each is taken off the queue before its completion is recorded.
  while (!voice->packets.empty()) {
    const QueuedPacket packet = std::move(voice->packets.front());
    voice->packets.pop_front();
    CompletePacket(locked.library, *voice, packet);
  }
  // Back to the beginning, so the next packet submitted does not start at the old packet's
  // position.
  voice->position = 0.0;
  voice->loops_done = 0;
  return kAudioOk;
}

int32_t AudioVoiceRelease(uint32_t handle) {
  LockedVoice locked(handle, "AudioVoiceRelease");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  // Frees the slot at once. The handle stops matching now, and NewVoice moves the generation on
  // before the slot is reused. Packets still queued are dropped without a completion, unlike in
  // AudioVoiceStopAndFlush.
  voice->used = false;
  voice->packets.clear();
  voice->input.clear();
  voice->line.clear();
  return kAudioOk;
}

int32_t AudioVoiceSetLevel(uint32_t handle, float level) {
  LockedVoice locked(handle, "AudioVoiceSetLevel");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (!std::isfinite(level)) return Refuse("AudioVoiceSetLevel", "level is not a number", handle);
  voice->level = level;
  return kAudioOk;
}

int32_t AudioVoiceSetChannelLevels(uint32_t handle, uint32_t record) {
  constexpr const char* kEntry = "AudioVoiceSetChannelLevels";
  LockedVoice locked(handle, kEntry);
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (record == 0) return Refuse(kEntry, "no channel-level record", handle);
  const uint32_t count = Byte(record), entries = Word(record + 4);
  if (count > kAudioMaxOutputs) return Refuse(kEntry, "more outputs than a voice has", count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t output = Byte(entries + 8 * i), header = Word(entries + 8 * i + 4);
    // Levels can be set for outputs the voice already has; this call never adds one. An entry with
    // a null header leaves its output unchanged.
    if (output >= voice->output_count) return Refuse(kEntry, "levels of no output", output);
    if (header == 0) continue;
    const uint32_t levels = Byte(header), list = Word(header + 4);
    if (levels > kAudioMapEntries) return Refuse(kEntry, "more than 12 levels", levels);
    VoiceOutput& target = voice->outputs[output];
    for (uint32_t l = 0; l < levels; ++l) {
      const uint8_t channel = Byte(list + 8 * l);
      const float level = rex::Load<float>(list + 8 * l + 4);
      // A level belongs to a destination channel, so it goes to each map entry that feeds that
      // channel: two entries feeding channel 0 both change. A channel that no entry feeds is
      // passed over.
      for (uint32_t m = 0; m < target.map_count; ++m) {
        if (target.map[m].output == channel) target.map[m].level = level;
      }
    }
  }
  return kAudioOk;
}

int32_t AudioVoiceSetMapEntryLevels(uint32_t handle, uint32_t record) {
  constexpr const char* kEntry = "AudioVoiceSetMapEntryLevels";
  LockedVoice locked(handle, kEntry);
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (record == 0) return Refuse(kEntry, "no level record", handle);
  const uint32_t count = Byte(record), outputs = Word(record + 4);
  if (count > kAudioMaxOutputs) return Refuse(kEntry, "more outputs than a voice has", count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t output = Byte(outputs + 8 * i), list = Word(outputs + 8 * i + 4);
    if (output >= voice->output_count) return Refuse(kEntry, "levels of no output", output);
    if (list == 0) continue;
    const uint32_t levels = Byte(list), entries = Word(list + 4);
    if (levels > kAudioMapEntries) return Refuse(kEntry, "more than 12 levels", levels);
    VoiceOutput& target = voice->outputs[output];
    for (uint32_t l = 0; l < levels; ++l) {
      const uint32_t index = Byte(entries + 8 * l);
      const float level = rex::Load<float>(entries + 8 * l + 4);
      // Addresses one map entry by its index, where AudioVoiceSetChannelLevels goes by channel.
      // Levels are written as they are read, so those before a refused one stay set.
      if (index >= target.map_count) return Refuse(kEntry, "level of no map entry", index);
      if (!std::isfinite(level)) return Refuse(kEntry, "level is not a number", index);
      target.map[index].level = level;
    }
  }
  return kAudioOk;
}

int32_t AudioVoiceSetPitch(uint32_t handle, float pitch) {
  LockedVoice locked(handle, "AudioVoiceSetPitch");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (std::isnan(pitch)) return Refuse("AudioVoiceSetPitch", "pitch is not a number", handle);
  // Pitch is in octaves: 0 gives ratio 1, 1 gives 2 and -1 gives 0.5. The clamp also turns an
  // infinite pitch into the nearest limit, but it cannot repair NaN, which is why that is refused
  // above.
  voice->ratio = std::exp2(std::clamp(pitch, -kMaxPitchOctaves, kMaxPitchOctaves));
  return kAudioOk;
}

int32_t AudioVoiceGetStatus(uint32_t handle, uint32_t status_out) {
  LockedVoice locked(handle, "AudioVoiceGetStatus");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (status_out == 0) return Refuse("AudioVoiceGetStatus", "no status out", handle);
  uint8_t status = 0;
  // Active and ended exclude each other, and a paused voice is neither. Whether the queue has room
  // is reported separately, so a voice that is not running can still ask for packets.
  if (voice->started && !voice->paused && !voice->ended) status |= kAudioVoiceActive;
  if (voice->ended) status |= kAudioVoiceEnded;
  if (!voice->submix && voice->packets.size() < voice->capacity) status |= kAudioVoiceAcceptsPackets;
  rex::Store<uint8_t>(status_out, status);
  return kAudioOk;
}

int32_t AudioVoiceGetState(uint32_t handle, uint32_t state_out) {
  LockedVoice locked(handle, "AudioVoiceGetState");
  Voice* voice = locked.voice;
  if (!voice) return kAudioInvalidCall;
  if (state_out == 0) return Refuse("AudioVoiceGetState", "no state out", handle);
  uint32_t position = 0;
  if (!voice->packets.empty()) {
    const QueuedPacket& packet = voice->packets.front();
    // The position is held to the packet's length, so the byte offset never passes its end.
    const double frame = std::min(voice->position, double(packet.frames));
    // Decoded audio has no fixed bytes per frame, so the offset is the same share of the
    // compressed size: frame 256 of 1,024 in 4,096 bytes gives 1,024.
    position = packet.frames == 0 ? 0 : uint32_t(double(packet.size) * (frame / double(packet.frames)));
    // Uncompressed data gets the exact offset instead: frame 100 of 16-bit stereo is byte 400. The
    // fraction is dropped first, so the offset falls on a frame boundary.
    if (!packet.decoded_form) position = uint32_t(frame) * voice->channels * (voice->format == 2 ? 1 : 2);
  }
  rex::Store<uint32_t>(state_out, position);
  rex::Store<uint32_t>(state_out + 4, uint32_t(voice->packets.size()));
  return kAudioOk;
}

uint32_t AudioCreateEvent(uint32_t manual_reset, uint32_t initial_state) {
  return CreateEvent(0, manual_reset, initial_state, 0);
}

uint32_t SignalKernelEvent(uint32_t event) { return SetEvent(event); }

uint32_t WaitKernelEvents(uint32_t count, uint32_t events, uint32_t wait_all, uint32_t milliseconds, uint32_t) {
  return WaitForMultipleObjects(count, events, wait_all, milliseconds);
}

// Called by the runtime's output, by the clock thread, or directly under a manual clock. A library
// that is not started gives silence, so the caller's buffer is filled in either case.
void RenderAudioFrames(float* frames, uint32_t frame_count) {
  Library& library = TheLibrary();
  bool completed = false;
  {
    std::lock_guard lock(library.mutex);
    if (!library.started) {
      std::fill(frames, frames + std::size_t(frame_count) * kAudioChannels, 0.0f);
      return;
    }
    const uint64_t before = library.packets_completed;
    for (uint32_t done = 0; done < frame_count;) {
      // The bus holds one chunk, so longer requests are split. If a chunk were 256 frames, a
      // request for 600 would run as 256, 256 and 88.
      const uint32_t chunk = std::min(kMixChunkFrames, frame_count - done);
      // The library's mix step, through the function table (a host wrapper
      // of it applies); it runs under the lock held here.
      rex::CallGuest(kAudioEngineCallbackAddress, chunk);
      // Voice chat is added after the game's voices and before the output stage, so that stage
      // works on the sum of both.
      MixVoiceChat(library.main_bus.data(), chunk, kAudioChannels);
      if (!Output().raw.load(std::memory_order_relaxed)) RunOutputStage(library.output, library.main_bus.data(), chunk);
      std::copy_n(library.main_bus.begin(), std::size_t(chunk) * kAudioChannels,
                  frames + std::size_t(done) * kAudioChannels);
      done += chunk;
    }
    completed = library.packets_completed != before;
  }
  // Wakes the completion thread once per request, after the library lock is released, so its
  // routines do not at once run into a lock that is still held here.
  if (completed) {
    std::lock_guard lock(library.completion_mutex);
    library.completion_ready.notify_all();
  }
}

// Takes no lock, because RenderAudioFrames already holds the library lock, which is not recursive.
// The count is cut to one chunk, the size the mix buffers have.
void AudioEngineCallback(uint32_t frame_count) { MixChunk(TheLibrary(), std::min(frame_count, kMixChunkFrames)); }

void RegisterAudioLibraryRoutines(rex::FunctionTableBuilder& builder) {
  // With this entry in the table, XAudioInitializeEntry finds the address filled and does not
  // install its own.
  builder.Add(kAudioEngineCallbackAddress, &rex::GuestAdapter<&AudioEngineCallback>);
}

void UseManualAudioClock(bool manual) {
  // Read when the library starts, so a change while it runs takes effect at the next start.
  std::lock_guard lock(Output().mutex);
  Output().manual = manual;
}

void UseRawAudioOutputForTesting(bool raw) { Output().raw.store(raw, std::memory_order_relaxed); }

void FailAudioStartForTesting(bool fail) {
  std::lock_guard lock(Output().mutex);
  Output().fail_start = fail;
}

void SetAudioClosingHandler(void (*handler)()) { ClosingHandler().store(handler, std::memory_order_release); }

void AddAudioClosingHandler(void (*handler)()) {
  // Slots fill from the front and are never cleared, so a handler already held is met before a
  // free slot and is not added twice. With three others held, a further handler is not kept.
  for (auto& further : FurtherClosingHandlers()) {
    void (*expected)() = nullptr;
    if (further.load(std::memory_order_acquire) == handler) return;
    if (further.compare_exchange_strong(expected, handler, std::memory_order_acq_rel)) return;
    // A failed exchange leaves the slot's present value in `expected`. If another thread has just
    // stored the same handler there, nothing is left to do.
    if (expected == handler) return;
  }
}

void CaptureVoiceFramesForTesting(bool capture) {
  Library& library = TheLibrary();
  std::lock_guard lock(library.mutex);
  library.capture = capture;
  // Cleared on both switching on and switching off, so a capture never begins with frames from an
  // earlier one.
  library.captured.clear();
}

std::vector<float> TakeCapturedVoiceFramesForTesting(uint32_t voice) {
  Library& library = TheLibrary();
  std::lock_guard lock(library.mutex);
  std::vector<float> frames;
  // The swap hands the frames over and leaves the stored list empty, so the next call gets what
  // was captured since. A voice with no capture gives an empty list.
  if (auto it = library.captured.find(voice); it != library.captured.end()) frames.swap(it->second);
  return frames;
}

void WaitForAudioCompletions() {
  Library& library = TheLibrary();
  std::unique_lock lock(library.completion_mutex);
  // Fixed at the call: completions queued later are not waited for. A completion routine must not
  // call this, because its own run is counted only after it returns and the wait would not end.
  const uint64_t target = library.completions_queued;
  // Queueing a completion does not wake the thread by itself, so it is woken here before the wait.
  library.completion_ready.notify_all();
  library.completion_done.wait(lock, [&] { return library.completions_run >= target; });
}

AudioStatistics GetAudioStatistics() {
  Library& library = TheLibrary();
  std::lock_guard lock(library.mutex);
  AudioStatistics statistics;
  statistics.frames_mixed = library.frames_mixed;
  statistics.voices_played = library.voices_played;
  statistics.packets_completed = library.packets_completed;
  statistics.limited_frames = library.output.limited_frames;
  statistics.output_peak = library.output.peak;
  statistics.started = library.started;
  // The voice counts are taken from the table at this moment, while frames mixed, voices played
  // and packets completed have run up since the last start.
  for (const Voice& voice : library.voices) {
    if (!voice.used) continue;
    if (voice.submix) ++statistics.submix_voices;
    else ++statistics.source_voices;
  }
  return statistics;
}

std::vector<AudioQueuedPacket> QueuedAudioPacketsForTesting(uint32_t handle) {
  LockedVoice locked(handle, "QueuedAudioPacketsForTesting");
  // A copy taken under the lock, oldest packet first, so it stays valid when the mixer moves on. A
  // dead handle gives an empty list.
  std::vector<AudioQueuedPacket> out;
  if (!locked.voice) return out;
  for (const QueuedPacket& packet : locked.voice->packets) {
    out.push_back({.data = packet.data,
                   .size = packet.size,
                   .loop_start = packet.loop_start,
                   .loop_end = packet.loop_end,
                   .loop_subframes = {packet.loop_subframes[0], packet.loop_subframes[1]},
                   .completion = packet.completion,
                   .last = packet.last});
  }
  return out;
}

void SetXmaDecoderForTesting(std::unique_ptr<XmaDecoder> decoder) {
  Library& library = TheLibrary();
  std::lock_guard lock(library.mutex);
  // Null brings back the built-in decoder, so the library is not left without one by a test that
  // cleans up.
  library.decoder = decoder ? std::move(decoder) : CreateXmaDecoder();
}

}  // namespace console
