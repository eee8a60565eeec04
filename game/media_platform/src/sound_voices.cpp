/*
 * Plays one or two queues of 16-bit samples through the console's audio library, one voice record
 * per sound. Control calls such as start, pause, rate and end mostly just set fields;
 * StepSoundVoice acts on them, moving samples from the queues into the voice's packet slots and
 * submitting those. The library's completion callback counts finished packets, and the counters
 * submitted, completed and refilled decide how many slots may be filled again. Starts are only
 * scheduled by a step and take effect in FinishVoiceUpdate. Routines that use the shared scratch
 * records rely on the engine lock, taken by them or by their caller.
 */
#include "game/media_platform/sound_voices.h"

#include <algorithm>
#include <cmath>

#include "console/audio.h"
#include "console/crt.h"
#include "console/heap.h"
#include "game/media_platform/media_core.h"
#include "game/media_platform/voice_layer.h"
#include "game/media_platform/work_locks.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/support/class_table.h"
#include "game/support/shared_words.h"

namespace game {

namespace {

// A channel sample queue (ChannelSampleQueue) is a ring stream buffer of the
// sound player: its TakeChunk, ReturnChunk, ReleaseChunk and CountQueuedBytes
// are the ring's TakeRegion, ReturnRegion, PutRegion and GetAvailable. Lane 1
// holds the samples, lane 0 its free space.
// The audio library's calls by the engine's names: AudioLockedCallE(voice, 1)
// is AudioVoiceStart with flag 1 (a scheduled start), AudioLockedCallL is
// AudioStartScheduledVoices, AudioLockedCallI is AudioVoiceSetPitch (octaves)
// and AudioVoiceFlushPackets is AudioVoiceStopAndFlush.
constexpr int32_t kSampleLane = 1;
constexpr int32_t kFreeLane = 0;

// Scratch records the engine hands to the audio library and the queues:
// used only under the engine lock.
struct VoiceEngineScratch {
  uint8_t creation[88];        // 0
  uint8_t routing[8];          // 88: {count 1, output entry}
  uint8_t outputEntry[8];      // 96: {destination 0, channel map}
  uint8_t mapHeader[8];        // 104: {entry count, template}
  uint8_t packet[88];          // 112
  be<uint32_t> status;         // 200
  be<uint32_t> state[2];       // 204
  DataSpan chunks[2];          // 212
  DataSpan part;               // 228
  uint8_t levels[8];           // 236: {count 1, output entry}
  uint8_t levelOutput[8];      // 244: {output 0, entry list}
  uint8_t levelList[8];        // 252: {count 1, entry}
  uint8_t levelEntry[8];       // 260: {map entry index, gain}
  be<int64_t> position;        // 268
};
static_assert(sizeof(VoiceEngineScratch) <= 0x200);
constexpr uint32_t kScratchAddress = kMediaPlatformDataBlock + 0xB600;
static_assert(kScratchAddress + sizeof(VoiceEngineScratch) <= kMediaPlatformStateEnd);

VoiceEngineScratch& Scratch() { return *GuestRef<VoiceEngineScratch>(kScratchAddress); }
uint32_t ScratchField(const void* field) { return rex::HostToGuest(field); }

SoundOutputVoice& V(uint32_t record) { return *GuestRef<SoundOutputVoice>(record); }

// The engine lock for one operation; nothing while the layer has no lock.
class EngineLock {
 public:
  // The lock address is kept in the object, so the destructor leaves the same lock that was
  // entered even if the layer's field changes in between.
  EngineLock() : lock_(VoiceLayer()->engineLock) {
    if (lock_ != 0) EnterWorkLock(lock_);
  }
  ~EngineLock() {
    if (lock_ != 0) LeaveWorkLock(lock_);
  }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

 private:
  uint32_t lock_;
};

// A null record or a dead one: its message, false.
bool Alive(uint32_t record, const char* operation) {
  if (record == 0) {
    MwReportStatus("sound voice {}: no voice record", operation);
    return false;
  }
  if (V(record).valid == 0) {
    MwReportStatus("sound voice {}: the voice record is not alive", operation);
    return false;
  }
  return true;
}

// The 64-bit counters the completion callback shares: whole loads and stores.
uint32_t CounterAddress(const be<int64_t>& field) { return rex::HostToGuest(&field); }
int64_t LoadCounter(const be<int64_t>& field) { return int64_t(LoadSharedDoubleword(CounterAddress(field))); }
void StoreCounter(be<int64_t>& field, int64_t value) { StoreSharedDoubleword(CounterAddress(field), uint64_t(value)); }

uint32_t HeapHandle() {
  static uint32_t heap = 0;
  if (heap == 0) heap = console::GetProcessHeap();
  return heap;
}

uint8_t StatusByte(uint32_t audio_voice) {
  VoiceEngineScratch& s = Scratch();
  // The word is cleared first so that no earlier voice's status can be read back; only its first
  // byte is used.
  s.status = 0;
  console::AudioVoiceGetStatus(audio_voice, ScratchField(&s.status));
  return Load<uint8_t>(ScratchField(&s.status));
}

// Stops the audio voice and drops its queued packets; the flushed packets'
// completions run on the library's thread, so wait for them: a late one
// would count a dropped packet as played.
void StopAndFlushAudio(uint32_t audio_voice) {
  console::AudioVoiceStop(audio_voice, 1);
  console::AudioVoiceStopAndFlush(audio_voice);
  console::WaitForAudioCompletions();
}

void SubmitPackets(uint32_t record, int32_t bytes, bool refill) {
  SoundOutputVoice& v = V(record);
  const int32_t per_packet = v.framesPerPacket;
  // The bytes are counted per channel, and a sample has 2 of them. With 256 frames per packet,
  // 1200 bytes are 600 frames and give 2 full packets; the remaining 88 frames stay queued until
  // the end flag is set, when they go out as a short third packet.
  int32_t frames = bytes / 2;
  int64_t packets = frames / per_packet;
  if (v.endFlag != 0 && frames % per_packet != 0) ++packets;
  const int64_t submitted = LoadCounter(v.submitted);
  if (refill) {
    // Each completed packet frees one slot and each refill uses one up, so the difference is the
    // number of slots that can be overwritten without touching audio still waiting to play. With
    // 130 completed and 127 refilled, 3 packets may go out.
    const uint32_t freed = uint32_t(LoadCounter(v.completed)) - uint32_t(LoadCounter(v.refilled));
    packets = std::min<int64_t>(packets, std::min<int64_t>(int32_t(freed), kVoicePacketSlots));
  } else {
    // While priming, the slots are used for the first time, so the limit is the number not yet
    // filled since the start.
    packets = std::min<int64_t>(packets, kVoicePacketSlots - submitted);
  }
  for (int64_t p = 0; p < packets; ++p) {
    const int32_t n = std::min(per_packet, frames);
    if ((StatusByte(v.audioVoice) & console::kAudioVoiceAcceptsPackets) == 0) break;
    const int64_t sent = LoadCounter(v.submitted);
    // The slot follows from the running count, so slots are reused in the order they were
    // submitted. The counters move only after the submission succeeded; a refused packet leaves
    // them unchanged and ends the loop.
    if (SubmitVoicePacket(record, int32_t(sent % kVoicePacketSlots), n) != 0) break;
    StoreCounter(v.submitted, sent + 1);
    if (refill) StoreCounter(v.refilled, LoadCounter(v.refilled) + 1);
    frames -= n;
  }
}

}  // namespace

// Must run before a voice is created or a level or pitch is computed, since all of these read the
// constants.
void WriteVoiceLayerConstants() {
  VoiceLayerConstants& c = *VoiceConstants();
  console::memset(kVoiceLayerConstantsAddress, 0, sizeof(VoiceLayerConstants));
  // Input 0 plays on the front left speaker, input 1 on the front right.
  for (int32_t i = 0; i < 2; ++i) {
    for (int32_t s = 0; s < kVoiceSpeakers; ++s) {
      VoiceMapEntry& e = c.mapTemplate[i * kVoiceSpeakers + s];
      e.input = uint8_t(i);
      e.speaker = uint8_t(s);
      e.gain = s == i ? 1.0f : 0.0f;
    }
  }
  c.configByte0 = 0;
  c.configByte1 = 12;
  // Pitch in octaves of the 48,000 Hz a voice is made at.
  c.pitchScale = 1.0 / double(kVoiceCreationRate);
  c.pitchBase = 2.0;
  // Levels in hundredths of a decibel (0 full); below -96 dB silence.
  c.levelScale = 0.01f;
  c.gainBase = 10.0;
  c.gainExponentScale = 0.05;
  c.floorLevel = -96.0f;
  c.floorGain = 0.0f;
  // Constant power between neighbouring speakers: the gain at distance d is
  // cos(d / 15 x 90 degrees).
  for (int32_t d = 0; d < 16; ++d) {
    // Since acos(0) is 90 degrees in radians, distance 10 gives cos(60 degrees) = 0.5, stored as
    // about -6.02 dB. The two ends are set directly, as the cosine at 15 is practically zero and
    // has no useful logarithm.
    const double g = std::cos(double(d) / 15.0 * std::acos(0.0));
    c.panTable[d] = d == 0 ? 0.0f : d == 15 ? -96.0f : float(std::max(-96.0, 20.0 * std::log10(g)));
  }
}

// Works in the shared scratch records, so the caller holds the engine lock. The out reference is
// zeroed first and receives the record only after everything succeeded, so a failure leaves 0
// there.
int32_t CreateSoundVoice(uint32_t record_out) {
  if (record_out == 0) {
    MwLogMessage("sound voice create: no out reference");
    return -1;
  }
  Store<uint32_t>(record_out, 0);
  const uint32_t heap = HeapHandle();
  const uint32_t record = console::HeapAlloc(heap, console::kHeapZeroMemory, sizeof(SoundOutputVoice));
  if (record == 0) {
    MwLogMessage("sound voice create: no memory for the voice record");
    return -1;
  }
  console::memset(record, 0, sizeof(SoundOutputVoice));
  SoundOutputVoice& v = V(record);
  const VoiceLayerConstants& c = *VoiceConstants();
  VoiceEngineScratch& s = Scratch();
  console::memset(ScratchField(&s), 0, sizeof(VoiceEngineScratch));
  const uint32_t creation = ScratchField(s.creation);
  Store<uint8_t>(creation + 0, 1);
  Store<uint8_t>(creation + 4, 2);
  Store<uint32_t>(creation + 8, kVoiceCreationRate);
  Store<uint8_t>(creation + 56, VoiceLayer()->createFlag);
  Store<uint8_t>(creation + 57, c.configByte0);
  Store<uint8_t>(creation + 58, 12);
  Store<uint8_t>(creation + 59, uint8_t(kVoicePacketSlots));
  Store<uint32_t>(creation + 68, ScratchField(s.routing));
  Store<uint32_t>(creation + 76, rex::HostRoutineAddress<&CountCompletedPacket>());
  // The completion callback receives this record address back as the first word of its info, which
  // is how it finds the counters to raise.
  Store<uint32_t>(creation + 84, record);
  Store<uint8_t>(ScratchField(s.routing), 1);
  Store<uint32_t>(ScratchField(s.routing) + 4, ScratchField(s.outputEntry));
  Store<uint32_t>(ScratchField(s.outputEntry), 0);
  Store<uint32_t>(ScratchField(s.outputEntry) + 4, ScratchField(s.mapHeader));
  Store<uint8_t>(ScratchField(s.mapHeader), c.configByte1 <= 11 ? c.configByte1 : uint8_t(12));
  // The template is passed as the address of the constants block itself, so mapTemplate has to
  // stay at the start of that block.
  Store<uint32_t>(ScratchField(s.mapHeader) + 4, kVoiceLayerConstantsAddress);
  const int32_t status = console::AudioCreateSourceVoice(creation, ScratchField(&v.audioVoice));
  if (status < 0) {
    MwReportStatus("sound voice create: the audio voice could not be made ({:08X})", uint32_t(status));
    console::HeapFree(heap, 0, record);
    return -1;
  }
  // Each voice keeps its own copy of the map, because SetVoiceChannelLevel changes single gains in
  // it.
  for (int32_t i = 0; i < kVoiceMapEntries; ++i) v.channelMap[i] = c.mapTemplate[i];
  v.channelCount = 2;
  v.currentRate = kVoiceCreationRate;
  v.requestedRate = kVoiceCreationRate;
  v.framesPerPacket = kVoiceFramesPerPacket;
  v.valid = 1;
  Store<uint32_t>(record_out, record);
  return 0;
}

int32_t CreateSoundVoiceLocked(uint32_t record_out) {
  EngineLock lock;
  return CreateSoundVoice(record_out);
}

int32_t DestroySoundVoice(uint32_t record) {
  if (!Alive(record, "destroy")) return -1;
  SoundOutputVoice& v = V(record);
  if (const uint32_t audio = v.audioVoice; audio != 0) {
    // The flush has to finish before the record is cleared and freed, as the completion callback
    // reads and writes the record.
    StopAndFlushAudio(audio);
    console::AudioVoiceRelease(audio);
    v.audioVoice = 0;
  }
  console::memset(record, 0, sizeof(SoundOutputVoice));
  if (const uint32_t heap = HeapHandle(); heap != 0) console::HeapFree(heap, 0, record);
  return 0;
}

int32_t DestroySoundVoiceLocked(uint32_t record) {
  EngineLock lock;
  return DestroySoundVoice(record);
}

int32_t SetSoundVoiceSources(uint32_t record, uint32_t queues, int32_t count, int32_t step_byte_limit) {
  EngineLock lock;
  if (!Alive(record, "sources")) return -1;
  if (queues == 0) {
    MwLogMessage("sound voice sources: no voice record");
    return -1;
  }
  if (count < 1 || count > 2) {
    MwReportStatus("sound voice sources: {} channels (1 or 2 are played)", count);
    return -1;
  }
  SoundOutputVoice& v = V(record);
  v.queues[0] = Load<uint32_t>(queues);
  // With one channel the second queue is cleared, so no address from an earlier two-channel setup
  // remains.
  v.queues[1] = count == 2 ? Load<uint32_t>(queues + 4) : 0u;
  v.channelCount = count;
  v.stepByteLimit = step_byte_limit;
  return 0;
}

int32_t SetSoundVoiceChannelCount(uint32_t record, int32_t count) {
  EngineLock lock;
  if (!Alive(record, "channel count")) return -1;
  if (count != 1 && count != 2) {
    MwReportStatus("sound voice channel count: {} (1 or 2 are played)", count);
    return -1;
  }
  V(record).channelCount = count;
  return 0;
}

int32_t SetSoundVoiceRate(uint32_t record, int32_t rate) {
  EngineLock lock;
  if (!Alive(record, "rate")) return -1;
  SoundOutputVoice& v = V(record);
  // Only the request is stored; the pitch changes when a later step finds it different from the
  // current rate.
  if (rate != v.currentRate) v.requestedRate = rate;
  return 0;
}

int32_t StartSoundVoice(uint32_t record) {
  EngineLock lock;
  if (!Alive(record, "start")) return -1;
  SoundOutputVoice& v = V(record);
  // Zeroing submitted first makes CountCompletedPacket ignore completions that arrive from now on.
  // Audio still queued from an earlier run is flushed by the first step, not here.
  StoreCounter(v.submitted, 0);
  StoreCounter(v.completed, 0);
  StoreCounter(v.refilled, 0);
  v.endFlag = 0;
  v.state = kSoundVoiceStarting;
  return 0;
}

int32_t StopSoundVoice(uint32_t record) {
  EngineLock lock;
  if (!Alive(record, "stop")) return -1;
  SoundOutputVoice& v = V(record);
  // Cleared before the flush, so that completions of the dropped packets are not counted as
  // played.
  StoreCounter(v.submitted, 0);
  v.state = kSoundVoiceStopped;
  StopAndFlushAudio(v.audioVoice);
  return 0;
}

int32_t PauseSoundVoice(uint32_t record) {
  EngineLock lock;
  if (!Alive(record, "pause")) return -1;
  // The audio itself stops at the next step of a playing voice; a starting voice simply stays in
  // its starting state until resumed.
  V(record).pauseFlag = 1;
  return 0;
}

int32_t ResumeSoundVoice(uint32_t record) {
  EngineLock lock;
  if (!Alive(record, "resume")) return -1;
  V(record).pauseFlag = 0;
  return 0;
}

int32_t MarkSoundVoiceEnd(uint32_t record) {
  EngineLock lock;
  if (!Alive(record, "end")) return -1;
  // From now on steps accept less input than the usual start threshold, send a short last packet,
  // and end the voice once everything submitted has played. StartSoundVoice clears the flag, so
  // the mark must follow the start.
  V(record).endFlag = 1;
  return 0;
}

int32_t GetSoundVoiceState(uint32_t record, uint32_t state_out) {
  EngineLock lock;
  if (!Alive(record, "state")) return -1;
  if (state_out != 0) Store<int32_t>(state_out, V(record).state);
  return 0;
}

int32_t GetSoundVoiceRate(uint32_t record, uint32_t rate_out) {
  EngineLock lock;
  if (!Alive(record, "rate query")) return -1;
  if (rate_out != 0) Store<int32_t>(rate_out, V(record).currentRate);
  return 0;
}

int32_t GetVoicePositionLocked(uint32_t record, uint32_t position_out) {
  EngineLock lock;
  if (!Alive(record, "position")) return -1;
  return GetVoicePosition(record, position_out);
}

int32_t StepSoundVoice(uint32_t record) {
  EngineLock lock;
  if (!Alive(record, "step")) return -1;
  // The state is read once, so a voice that changes from starting to playing in this step gets its
  // first playing step only on the next call.
  const int32_t state = V(record).state;
  if (state == kSoundVoiceStarting) StepStartingVoice(record);
  if (state == kSoundVoicePlaying) StepPlayingVoice(record);
  return 0;
}

int32_t FinishVoiceUpdate() {
  EngineLock lock;
  // Starts the voices scheduled by the steps before it, so it belongs after the last voice of an
  // update has been stepped; they then begin together.
  console::AudioStartScheduledVoices();
  return 0;
}

void CountCompletedPacket(uint32_t info) {
  const uint32_t record = Load<uint32_t>(info);
  if (record == 0) return;
  SoundOutputVoice& v = V(record);
  // Zero submitted means the voice was stopped or restarted, and the completion belongs to dropped
  // audio.
  if (LoadCounter(v.submitted) <= 0) return;
  auto word = SharedDoublewordRef(CounterAddress(v.completed));
  uint64_t raw = word.load();
  // Raises the big-endian counter without a lock. If another thread changed it, or the weak
  // exchange failed by chance, raw is reloaded and the sum is made again from the new value.
  while (!word.compare_exchange_weak(raw, rex::ByteSwap(uint64_t(rex::ByteSwap(raw) + 1)))) {
  }
}

int32_t GetVoicePosition(uint32_t record, uint32_t position_out) {
  if (position_out == 0) return 0;
  SoundOutputVoice& v = V(record);
  VoiceEngineScratch& s = Scratch();
  const int64_t before = LoadCounter(v.completed);
  s.state[0] = 0;
  console::AudioVoiceGetState(v.audioVoice, ScratchField(s.state));
  const int64_t after = LoadCounter(v.completed);
  // The played bytes belong to the packet in progress, at 4 bytes per stereo frame. If a packet
  // completed between the two reads, it is unclear which packet they refer to, so they are
  // dropped. With 256 frames per packet, 3 completed and 400 bytes played, the position is 768 +
  // 100 = 868 frames.
  const int64_t offset = after == before ? int64_t(uint32_t(s.state[0]) / 4) : 0;
  Store<int64_t>(position_out, int64_t(v.framesPerPacket) * after + offset);
  return 0;
}

int32_t MeasureVoiceInput(uint32_t record) {
  const SoundOutputVoice& v = V(record);
  // Bytes per channel that all channels can supply, so left and right stay in step. With a limit
  // of 4096 and queues holding 3000 and 2600, the result is 2600; it is never negative.
  int32_t n = v.stepByteLimit;
  for (int32_t i = 0; i < v.channelCount && i < 2; ++i) n = std::min(n, GetAvailable(v.queues[i], kSampleLane));
  return n > 0 ? n : 0;
}

void SubmitPrimingPackets(uint32_t record, int32_t bytes) { SubmitPackets(record, bytes, false); }

void SubmitRefillPackets(uint32_t record, int32_t bytes) { SubmitPackets(record, bytes, true); }

// Fills one slot with interleaved stereo frames and submits it. The packet points at the slot
// inside the record, so the slot must not be written again until that packet has completed.
int32_t SubmitVoicePacket(uint32_t record, int32_t slot, int32_t frames) {
  SoundOutputVoice& v = V(record);
  VoiceEngineScratch& s = Scratch();
  const int32_t channels = std::clamp<int32_t>(v.channelCount, 1, 2);
  const uint32_t slot_address = ScratchField(v.packets[slot]);
  uint32_t write = slot_address;
  int32_t remaining = frames;
  // A region taken from a ring can be shorter than asked for where the ring wraps, and each
  // channel can wrap at its own place, hence several passes. For 256 frames with 100 before the
  // wrap, the first pass copies 100 and the next 156.
  for (int32_t pass = 0; pass < 2 * channels; ++pass) {
    for (int32_t i = 0; i < channels; ++i) {
      TakeRegion(v.queues[i], kSampleLane, remaining * 2, ScratchField(&s.chunks[i]));
    }
    const int32_t m = std::clamp<int32_t>(s.chunks[channels - 1].length / 2, 0, remaining);
    const uint32_t left = s.chunks[0].address;
    const uint32_t right = channels == 2 ? uint32_t(s.chunks[1].address) : 0u;
    for (int32_t f = 0; f < m; ++f) {
      Store<int16_t>(write, Load<int16_t>(left + 2 * uint32_t(f)));
      // A mono voice is still sent as stereo, with silence as the second input.
      Store<int16_t>(write + 2, channels == 2 ? Load<int16_t>(right + 2 * uint32_t(f)) : int16_t(0));
      write += 4;
    }
    for (int32_t i = 0; i < channels; ++i) {
      const DataSpan chunk = s.chunks[i];
      // The copied front part becomes free space for the producer, and the uncopied rest goes back
      // to the sample lane to be taken first next time. Both channels give up the same m frames.
      s.part.address = chunk.address;
      s.part.length = m * 2;
      PutRegion(v.queues[i], kFreeLane, ScratchField(&s.part));
      s.part.address = chunk.address + uint32_t(m * 2);
      s.part.length = chunk.length - m * 2;
      ReturnRegion(v.queues[i], kSampleLane, ScratchField(&s.part));
    }
    remaining -= m;
  }
  const uint32_t packet = ScratchField(s.packet);
  console::memset(packet, 0, sizeof(s.packet));
  Store<uint32_t>(packet, slot_address);
  // The length covers the frames really copied, 4 bytes each, which is less than requested if the
  // queues ran short.
  Store<uint32_t>(packet + 4, uint32_t((frames - remaining) * 4));
  Store<uint32_t>(packet + 84, uint32_t(slot));
  const int32_t status = console::AudioVoiceSubmitPacket(v.audioVoice, packet, 0);
  if (status < 0) {
    MwReportStatus("sound voice submit: the packet was refused ({:08X})", uint32_t(status));
    return -1;
  }
  return 0;
}

void ApplyVoiceRate(uint32_t record) {
  SoundOutputVoice& v = V(record);
  const VoiceLayerConstants& c = *VoiceConstants();
  // The pitch is a base 2 logarithm of the rate over the creation rate: 24,000 Hz gives -1 octave,
  // 48,000 gives 0 and 96,000 gives 1.
  const double pitch = std::log(double(v.requestedRate) * c.pitchScale) / std::log(double(c.pitchBase));
  console::AudioVoiceSetPitch(v.audioVoice, float(pitch));
  v.currentRate = v.requestedRate;
}

void StepStartingVoice(uint32_t record) {
  SoundOutputVoice& v = V(record);
  StopAndFlushAudio(v.audioVoice);
  if (v.pauseFlag != 0) return;
  if (v.requestedRate != v.currentRate) ApplyVoiceRate(record);
  const int32_t available = MeasureVoiceInput(record);
  // Waits for 80 percent of the step limit so that playback does not begin on a nearly empty
  // queue; a limit of 8192 asks for 6553 bytes. Once the end is marked no more input may come, so
  // any amount will do.
  if (v.endFlag == 0 && available < v.stepByteLimit * 8 / 10) return;
  if (LoadCounter(v.submitted) > 127) {
    SubmitRefillPackets(record, available);
  } else {
    SubmitPrimingPackets(record, available);
  }
  // The start is skipped when nothing is waiting to play. The state still moves on, and the
  // playing step starts the voice as soon as packets are there.
  if (LoadCounter(v.completed) < LoadCounter(v.submitted)) console::AudioVoiceStart(v.audioVoice, 1);
  v.state = kSoundVoicePlaying;
}

void StepPlayingVoice(uint32_t record) {
  SoundOutputVoice& v = V(record);
  // New packets go in before the running check, so a voice that ran dry can be scheduled again in
  // the same step.
  if (const int32_t available = MeasureVoiceInput(record); available > 0) {
    if (LoadCounter(v.submitted) > 127) {
      SubmitRefillPackets(record, available);
    } else {
      SubmitPrimingPackets(record, available);
    }
  }
  const bool running = (StatusByte(v.audioVoice) & console::kAudioVoiceActive) != 0;
  if (running && v.pauseFlag != 0) {
    console::AudioVoiceStop(v.audioVoice, 1);
  } else if (!running && v.pauseFlag == 0 && LoadCounter(v.completed) < LoadCounter(v.submitted)) {
    console::AudioVoiceStart(v.audioVoice, 1);
  }
  if (v.requestedRate != v.currentRate) ApplyVoiceRate(record);
  if (v.endFlag != 0) {
    VoiceEngineScratch& s = Scratch();
    GetVoicePosition(record, ScratchField(&s.position));
    // Both sides count whole packets, so a short last one is reckoned at full length. Three
    // packets of 256 frames end the voice at position 768, reached when the third completes.
    if (int64_t(s.position) >= LoadCounter(v.submitted) * v.framesPerPacket) {
      v.state = kSoundVoiceEnded;
      v.endFlag = 0;
    }
  }
}

float VoiceLevelFromValue(int32_t value) { return float(VoiceConstants()->levelScale * float(value)); }

// Turns decibels into a linear gain: -20 dB gives 10 to the power of -1, or 0.1, and 0 dB gives 1.
// At or below the floor of -96 dB the result is exactly 0.
float VoiceGainOfLevel(float level) {
  const VoiceLayerConstants& c = *VoiceConstants();
  if (level <= c.floorLevel) return c.floorGain;
  return float(std::pow(double(c.gainBase), double(c.gainExponentScale) * double(level)));
}

int32_t SetVoiceVolume(uint32_t record, float level) {
  EngineLock lock;
  console::AudioVoiceSetLevel(V(record).audioVoice, VoiceGainOfLevel(level));
  return 0;
}

// Uses the shared scratch records without locking; outside callers go through
// SetVoiceChannelLevelLocked.
int32_t SetVoiceChannelLevel(uint32_t record, int32_t input, int32_t speaker, float level) {
  if (!Alive(record, "channel level")) return -1;
  if (input < 0 || input > 1) {
    MwReportStatus("sound voice channel level: input channel {} (0 or 1)", input);
    return -1;
  }
  if (speaker < 0 || speaker > 5) {
    MwReportStatus("sound voice channel level: speaker {} (0 to 5)", speaker);
    return -1;
  }
  SoundOutputVoice& v = V(record);
  VoiceEngineScratch& s = Scratch();
  const float gain = VoiceGainOfLevel(level);
  const int32_t index = input * kVoiceSpeakers + speaker;
  Store<uint8_t>(ScratchField(s.levels), 1);
  Store<uint32_t>(ScratchField(s.levels) + 4, ScratchField(s.levelOutput));
  Store<uint32_t>(ScratchField(s.levelOutput), 0);
  Store<uint32_t>(ScratchField(s.levelOutput) + 4, ScratchField(s.levelList));
  Store<uint8_t>(ScratchField(s.levelList), 1);
  Store<uint32_t>(ScratchField(s.levelList) + 4, ScratchField(s.levelEntry));
  // The shift puts the map index into the top byte, which is the first byte in big-endian guest
  // memory.
  Store<uint32_t>(ScratchField(s.levelEntry), uint32_t(index) << 24);
  Store<float>(ScratchField(s.levelEntry) + 4, gain);
  console::AudioVoiceSetMapEntryLevels(v.audioVoice, ScratchField(s.levels));
  // The record's copy of the map is updated too, so it matches what the audio voice was told.
  v.channelMap[index].gain = gain;
  return 0;
}

int32_t SetVoiceChannelLevelLocked(uint32_t record, int32_t input, int32_t speaker, float level) {
  EngineLock lock;
  return SetVoiceChannelLevel(record, input, speaker, level);
}

// Makes the address that CreateSoundVoice stores as the completion callback callable from guest
// code, so this has to run before packets can complete.
void RegisterSoundVoiceRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&CountCompletedPacket>(), &rex::GuestAdapter<&CountCompletedPacket>);
}

}  // namespace game
