/*
 * Plays sound files, and samples supplied by the caller, through one ring buffer and one voice per
 * channel. Calls from the game mostly post a request, and the control thread turns requests into
 * phase changes, opens files and creates voices. The refill thread reads file data into slots that
 * have been played, and the submit thread queues filled slots as packets; a packet's completion
 * wakes it again. Where both locks are needed, the ring lock is taken before the engine lock.
 * InitStreamEngine, SetupStreamChannel and AllocateStreamBuffers have to run in that order before
 * a stream can play.
 */
#include "game/sound/stream_engine.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "console/audio.h"
#include "console/crt.h"
#include "game/common/common.h"
#include "rex/memory/guest_heap.h"
#include "console/files.h"
#include "console/handles.h"
#include "console/heap.h"
#include "console/status.h"
#include "console/threads.h"
#include "console/timing.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_levels.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// The engine lock: guards every channel's phase and request.
std::mutex& EngineLock() {
  // Taken inside the ring lock where both are held, so code that holds this one must not ask for a
  // ring lock. It is not held across file reads or voice calls, which keeps the game's requests
  // from waiting on them.
  static std::mutex lock;
  return lock;
}

// Each channel's ring lock: the control pass, the submit step and the refill
// pass of one channel run one at a time, so the ring positions, the file and
// the voice have one user at a time; the status queries and the
// sample-stream operations hold it too.
std::mutex& RingLock(int32_t channel) {
  static std::mutex locks[kStreamChannelRecords];
  // The index is not checked here; callers have to bring one below kStreamChannelRecords.
  return locks[channel];
}

// The number of channels in use, not of records. It is 0 until InitStreamEngine, so BadChannel
// refuses each channel before that.
std::atomic<int32_t> g_channel_count{0};

int32_t ChannelCount() { return g_channel_count.load(std::memory_order_acquire); }
bool BadChannel(int32_t channel) { return channel < 0 || channel >= ChannelCount(); }

// Fields that threads share outside the engine lock are read and written
// whole, with acquire loads and release stores.
template <typename T> T AtomicGet(const be<T>& field) {
  be<T> image{};
  // The atomic access works on the stored big-endian word as a whole, and the byte order is
  // converted on the private copy afterwards.
  image.set_raw(std::atomic_ref(const_cast<be<T>&>(field).raw_word()).load(std::memory_order_acquire));
  return image.get();
}
template <typename T> void AtomicSet(be<T>& field, T value) {
  be<T> image{};
  image.set(value);
  std::atomic_ref(field.raw_word()).store(image.raw(), std::memory_order_release);
}
int32_t PhaseOf(const StreamChannel& c) { return AtomicGet(c.phase); }
void SetPhase(StreamChannel& c, int32_t phase) { AtomicSet(c.phase, phase); }
// Moves the phase only when it still holds `from` (the completion routine
// turns a playing channel into an ending one without the lock).
bool MovePhase(StreamChannel& c, int32_t from, int32_t to) {
  be<int32_t> expected{}, desired{};
  expected.set(from);
  desired.set(to);
  // The comparison is made on raw words, so both values are put into stored byte order first.
  // False means another thread moved the phase meanwhile; the control pass then keeps the request
  // for its next round.
  auto raw = expected.raw();
  return std::atomic_ref(c.phase.raw_word()).compare_exchange_strong(raw, desired.raw(), std::memory_order_acq_rel);
}

// The worker threads and their stop flag.
struct StreamWorkers {
  std::mutex lock;  // start and stop (the exit stops them from the output's closing)
  std::atomic<bool> stop{false};
  // Stays true until all threads have been waited for, so it tells OpenSampleStreamVoice whether
  // somebody can still end a stream.
  std::atomic<bool> running{false};
  // A handle of 0 marks a thread that did not start or has already been closed.
  uint32_t threads[3] = {};
};
StreamWorkers& Workers() {
  static StreamWorkers workers;
  return workers;
}
bool Stopping() { return Workers().stop.load(std::memory_order_acquire); }

spdlog::logger* StreamLog() { return CoreLogger(); }

// Rounds toward zero with saturation; not-a-number gives the lowest value.
int32_t SaturateToInt32(double value) {
  // Not-a-number fails both range tests below and would reach the cast, whose result would be
  // undefined.
  if (std::isnan(value)) return INT32_MIN;
  if (value >= 2147483648.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

// Posts a play; the file is opened later by the control thread, so a missing file shows up in the
// phase and lastError and not in the result here.
int32_t PostPlay(int32_t channel, uint32_t file_name, uint32_t start_offset, int32_t wait_for_go) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  const char* name = reinterpret_cast<const char*>(GuestToHost(file_name));
  const std::size_t length = strnlen(name, kStreamFileNameSize);
  // strnlen stops at the field's size, so a name without a terminator is refused along with one
  // that is too long. The name is copied with its terminator further down.
  if (length + 1 >= kStreamFileNameSize) return kStreamNameTooLong;
  StreamChannel& c = StreamChannelRecord(channel);
  std::lock_guard hold(EngineLock());
  // A busy channel goes to Ending with the play request left standing: the control pass releases
  // the old voice and then starts the new stream. An idle channel has nothing to tear down and
  // goes straight to StartRequested.
  if (PhaseOf(c) != kStreamIdle) {
    c.request = kPlayRequest;
    SetPhase(c, kStreamEnding);
  } else {
    SetPhase(c, kStreamStartRequested);
    c.request = kPlayRequest;
  }
  c.startOffset = start_offset;
  c.waitForGo = wait_for_go;
  c.closeFileOnStop = 0;
  // A new stream goes back to computed speaker levels and fades in from the start, so
  // SetStreamLevelMode has to be called after the play.
  AtomicSet(c.levelMode, 0u);
  AtomicSet(c.rampCounter, 0u);
  std::memcpy(c.fileName, name, length + 1);
  return 0;
}

void PostStop(StreamChannel& c, int32_t close_file) {
  std::lock_guard hold(EngineLock());
  // Only a note for the control thread: the voice plays on until its next pass over the channel.
  c.request = kStopRequest;
  c.closeFileOnStop = close_file;
}

int32_t Stop(int32_t channel, int32_t close_file) {
  // Channel -1 addresses each channel that is not idle and succeeds even when there is none.
  if (channel == -1) {
    for (int32_t i = 0; i < ChannelCount(); ++i) {
      if (PhaseOf(StreamChannelRecord(i)) != kStreamIdle) PostStop(StreamChannelRecord(i), close_file);
    }
    return 0;
  }
  if (BadChannel(channel)) return kSndBadStreamChannel;
  StreamChannel& c = StreamChannelRecord(channel);
  // An idle channel gets no request, because the control pass does not look at idle channels and
  // the request would stay posted.
  if (PhaseOf(c) != kStreamIdle) PostStop(c, close_file);
  return 0;
}

void PauseStep(StreamChannel& c, int32_t pause) {
  const int32_t phase = PhaseOf(c);
  // Relies on the phases being numbered in playing order. A pause posted during opening waits in
  // the request and takes effect once the channel is primed.
  if (pause == 1 && phase >= kStreamStartRequested && phase <= kStreamPlaying) {
    std::lock_guard hold(EngineLock());
    c.request = kPauseRequest;
  } else if (pause == 0 && phase == kStreamPaused) {
    std::lock_guard hold(EngineLock());
    c.request = kResumeRequest;
    // The counter goes back to 0 so the resumed stream fades in again.
    AtomicSet(c.rampCounter, 0u);
  }
}

// GetStreamPosition with the channel's ring lock held.
int32_t StreamPositionOf(const StreamChannel& c, int32_t byte_count) {
  // Rate and channel count come from the stream's header, so there is no answer before the opening
  // has begun or when the header left either of them empty.
  if (PhaseOf(c) < kStreamOpening || int32_t(c.sampleRate) <= 0 || c.channelCount == 0) return kStreamNotReady;
  if (byte_count <= 16) return 0;
  // Samples take two bytes: 176400 bytes of stereo are 44100 frames, which at 44100 Hz is exactly
  // one times kStreamPositionScale.
  const int64_t frames = int64_t(byte_count) / (2 * int64_t(uint32_t(c.channelCount)));
  return SaturateToInt32(kStreamPositionScale * double(frames) / double(uint32_t(c.sampleRate)));
}

// With six channels the filter looks up to 30 x 6 = 180 entries ahead, which fits the 256 spare
// entries from AllocateStreamBuffers. Raising either limit means checking that allocation.
constexpr int64_t kMaxFilterWidth = 30;
constexpr uint32_t kPacketRecordSize = 88;
constexpr uint32_t kCreationRecordSize = 88;
// The factor of a direct-stereo stream's overall level.
constexpr float kStereoLevelScale = 0.5f;
// The fade-in: 0 to 4 steps over the first five level updates.
constexpr float kStreamRampStep = 0.2f;
// The computed speaker levels' five speakers (radians): front at 0, front
// left/right at +-30 degrees, rear at +-110 degrees, the back sector
// wrapping at +-180 degrees; each slope falls from full to 0 across its
// sector.
constexpr float kStreamPanPi = 3.14159265f;
constexpr float kStreamSpeakerA1 = kStreamPanPi / 6.0f;
constexpr float kStreamSpeakerA2 = kStreamPanPi * 11.0f / 18.0f;
constexpr float kStreamSpeakerA4 = -kStreamSpeakerA1;
constexpr float kStreamSpeakerA3 = -kStreamSpeakerA2;
constexpr float kStreamPanWrap = kStreamPanPi;
constexpr float kStreamFrontSlope = 1.0f / kStreamSpeakerA1;
constexpr float kStreamSideSlope = 1.0f / (kStreamSpeakerA2 - kStreamSpeakerA1);
constexpr float kStreamBackSlope = 1.0f / (kStreamPanWrap - kStreamSpeakerA2);
constexpr int64_t kMaxStreamChannels = 6;

// The four-character tags of the header walk.
bool TagIs(const uint8_t* at, const char (&tag)[5]) { return std::memcmp(at, tag, 4) == 0; }
// The value is put together byte by byte, so neither the machine's byte order nor the alignment of
// the field matters.
uint16_t Le16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
uint32_t Le32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

// Bytes each chunk's fields reach into its data.
constexpr uint32_t kPcmFormatReach = 14;
// Each reach is the end of the last field read from the chunk: the channel mask at byte 30 takes 2
// bytes, which gives 32, and the loop start at 44 takes 4, which gives 48. Reading a further field
// means raising the reach.
constexpr uint32_t kXmaFormatReach = 32;
constexpr uint32_t kSamplerReach = 48;
constexpr uint32_t kParamReach = sizeof(StreamParamChunk);

// The thread bodies, the completion routine and the exit routine are handed out as guest
// addresses, so they are entered in the function table by RegisterStreamEngineRoutines.
constexpr ClassSlot kStreamEngineRoutines[] = {MakeClassSlot<&StreamEngineRecordsInitialiser>(),
                                               MakeClassSlot<&StreamEngineRecordsExitRoutine>(),
                                               MakeClassSlot<&StreamPacketCompleted>(),
                                               MakeClassSlot<&StreamControlThread>(),
                                               MakeClassSlot<&StreamSubmitThread>(),
                                               MakeClassSlot<&StreamRefillThread>()};

// The level sum of the stream's sound group chain; 0 when the walk fails.
float StreamGroupLevel(const StreamChannel& c) {
  // The game's thread writes the groups; the chain is walked under their lock.
  std::lock_guard hold(SoundGroupLock());
  GuestStackFrame frame;
  const uint32_t sums = frame.Allocate(sizeof(GroupChainSums));
  return WalkGroupChain(uint32_t(uint16_t(c.streamParams.soundGroup)), sums) == 0
             ? float(GuestRef<GroupChainSums>(sums)->level)
             : 0.0f;
}

// The filter's input: the slot's samples sign-extended, then (from the
// following slot) channelCount x width more, the width limited as the
// filter limits it and the copy to one slot.
void FillFilterHistory(const StreamChannel& c, uint32_t slot, uint32_t following) {
  if (c.filterHistory == 0 || c.buffer == 0) return;
  const uint32_t half = uint32_t(c.slotSize) / 2;
  const be<int16_t>* ring = GuestRef<be<int16_t>>(c.buffer).get();
  be<int32_t>* history = GuestRef<be<int32_t>>(c.filterHistory).get();
  // The filter writes its result back into the ring, so it has to read from this copy; otherwise
  // its later sums would mix in samples that are already filtered.
  for (uint32_t i = 0; i < half; ++i) history[i] = int16_t(ring[slot * half + i]);
  int64_t width = AtomicGet(c.filterWidth);
  width = std::min<int64_t>(width < 0 ? -width : width, kMaxFilterWidth);
  const int64_t channels = std::clamp<int64_t>(int64_t(uint32_t(c.channelCount)), 0, kMaxStreamChannels);
  // The last samples of a slot need the start of the next one: a stereo stream of width 8 copies
  // 16 more samples.
  const uint32_t extra = uint32_t(std::min<int64_t>(channels * width, half));
  for (uint32_t i = 0; i < extra; ++i) history[half + i] = int16_t(ring[following * half + i]);
}

bool DirectStereo(const StreamChannel& c, uint32_t channels) {
  // Such a stream is sent to the speakers as it is, with one overall level, and is not panned.
  return c.streamParams.directStereo != 0 && channels == 2;
}

// The stream file calls of the worker threads.
// Reads `count` bytes at the file's position into guest memory: the bytes
// delivered, or -1 when the read fails.
int64_t ReadStream(uint32_t file, uint32_t at, uint32_t count) {
  GuestStackFrame frame;
  const uint32_t got = frame.Allocate(4);
  Store<uint32_t>(got, 0);
  if (console::ReadFile(file, at, count, got, 0) == 0) return -1;
  return int64_t(Load<uint32_t>(got));
}
bool SeekStream(uint32_t file, uint64_t position) {
  GuestStackFrame frame;
  const uint32_t high = frame.Allocate(4);
  Store<uint32_t>(high, uint32_t(position >> 32));
  // The low word of a valid position can equal the failure value, so the last error is cleared
  // first and decides the case.
  console::SetLastError(0);
  const uint32_t low = console::SetFilePointer(file, int32_t(uint32_t(position)), high, console::kFileBegin);
  return low != console::kInvalidSetFilePointer || console::GetLastError() == 0;
}
void CloseStreamFile(StreamChannel& c) {
  if (c.file == 0) return;
  console::CloseHandle(c.file);
  c.file = 0;
}
// File order is little-endian, the ring holds big-endian samples.
void SwapSamples(uint32_t at, uint64_t bytes) {
  uint8_t* p = reinterpret_cast<uint8_t*>(GuestToHost(at));
  // The bound leaves a single odd byte at the end as it is.
  for (uint64_t i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
}

// Why a walked header's stream cannot be played (null: it can). Channel
// counts and rates reach the voice and the position arithmetic, the data
// size the first read's signed comparison, and an empty stream would queue
// one empty packet that never completes.
const char* StreamFormatRefusal(const StreamChannel& c) {
  if (uint32_t(c.dataSize) >= 0x80000000u) return "data size of 2^31 bytes or more";
  if (c.dataSize == 0) return "no data";
  if (c.formatKind == 1) {
    // A compressed stream takes its channel count and rate from xmaFormat when the voice is
    // created, so the PCM checks below do not apply to it.
    if (uint16_t(c.xmaFormat.streamCount) != 1) return "compressed stream count other than 1";
    return nullptr;
  }
  const uint32_t channels = c.channelCount;
  if (channels < 1 || channels > uint32_t(kMaxStreamChannels)) return "channel count outside 1-6";
  if (c.sampleRate == 0) return "sample rate 0";
  return nullptr;
}

void SetPhaseLocked(StreamChannel& c, int32_t phase, bool clear_request) {
  std::lock_guard hold(EngineLock());
  // Request and phase change under one lock, so no other thread sees the new phase with the old
  // request.
  if (clear_request) c.request = kNoRequest;
  SetPhase(c, phase);
}

// Stops, flushes and releases the channel's voice. The flushed packets'
// completions run on the library's thread: they are waited for, so none
// of them reaches the channel's next stream.
void ReleaseStreamVoice(StreamChannel& c) {
  if (c.voice == 0) return;
  console::AudioVoiceStopAndFlush(c.voice);
  console::AudioVoiceRelease(c.voice);
  // Zero marks the channel as having no voice; the level, submit and refresh steps test for it.
  c.voice = 0;
  console::WaitForAudioCompletions();
}

// The packet of one ring slot, filtered first for a PCM channel with a
// filter width; the slot's successor supplies the filter's last samples.
void SubmitSlot(int32_t channel, StreamChannel& c, int64_t length, int32_t final_mark) {
  const uint32_t slot = c.submitSlot;
  const uint32_t slot_count = c.slotCount;
  const uint32_t slot_size = c.slotSize;
  if (length > 0 && c.formatKind == 0 && AtomicGet(c.filterWidth) != 0) {
    // The history has to be filled before the filter runs, since the filter takes its input from
    // there and its output goes to the slot.
    FillFilterHistory(c, slot, (slot + 1) % slot_count);
    FilterStreamSlot(channel, c.buffer + slot * slot_size, 1);
  }
  SubmitStreamPacket(channel, int32_t(length), slot * slot_size, final_mark);
  c.submitSlot = (slot + 1) % slot_count;
  uint32_t& ready = StreamReadySlots(channel);
  // The test keeps the unsigned counter from wrapping below 0, which would make every slot look
  // filled.
  if (ready > 0) --ready;
}

// The packets queued on the channel's voice (0 without one).
uint32_t QueuedPackets(const StreamChannel& c) {
  if (c.voice == 0) return 0;
  GuestStackFrame frame;
  const uint32_t state = frame.Allocate(8);
  std::memset(GuestToHost(state), 0, 8);
  // A query that fails counts as an empty queue, so the submit step may then add packets up to its
  // full depth.
  if (console::AudioVoiceGetState(c.voice, state) < 0) return 0;
  return Load<uint32_t>(state + 4);
}

void SignalPacketEvent(int32_t channel) {
  // Wakes the submit thread for this channel, just as a completed packet does.
  console::SignalKernelEvent(Load<uint32_t>(kStreamPacketEvents + 4 * uint32_t(channel)));
}

// The opening steps of a channel in phase Opening (its ring lock held): the
// file, the header and its checks, the first data read, the voice and the
// primed packets.
void OpenStream(int32_t channel) {
  StreamChannel& c = StreamChannelRecord(channel);
  auto* log = StreamLog();
  if (c.buffer == 0 || c.filterHistory == 0) {
    SetPhaseLocked(c, kStreamIdle, true);
    if (log) log->warn("[sound] stream channel {}: no buffers, the stream is not played", channel);
    return;
  }
  // A voice left by a failed refill read may still play packets of the
  // ring: it goes before the ring is read again, and the stream gets a new
  // voice of its own format.
  ReleaseStreamVoice(c);
  // A count left from the previous stream would let old ring contents be submitted as if they were
  // new.
  StreamReadySlots(channel) = 0;
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(kStreamFileNameSize);
  uint32_t start_offset;
  {
    // The game's thread may post another play while this one opens, so offset and name are copied
    // together under the lock; the file calls then use the private copy.
    std::lock_guard hold(EngineLock());
    start_offset = c.startOffset;
    std::memcpy(GuestToHost(name), c.fileName, kStreamFileNameSize);
  }
  Store<uint8_t>(name + kStreamFileNameSize - 1, 0);
  if (c.file == 0) {
    const uint32_t file = console::CreateFile(name, console::kGenericRead, 0, 0, console::kOpenExisting, 0, 0);
    if (file == console::kInvalidHandleValue) {
      c.lastError = kStreamOpenFailed;
      SetPhaseLocked(c, kStreamIdle, true);
      if (log) log->warn("[sound] stream channel {}: {} does not open", channel, reinterpret_cast<const char*>(GuestToHost(name)));
      return;
    }
    c.file = file;
  }
  // The ring serves as scratch space for the header, and the first data read overwrites it. A
  // failed seek or read passes 0 bytes on, which the header walk refuses.
  const int64_t header_bytes = SeekStream(c.file, start_offset) ? ReadStream(c.file, c.buffer, kStreamHeaderSize) : -1;
  {
    std::lock_guard hold(EngineLock());
    // A newer play replaces this one at once: the channel goes back to StartRequested and opens
    // again with the new name. The same test follows each long step of the opening.
    if (c.request == kPlayRequest) {
      c.request = kNoRequest;
      SetPhase(c, kStreamStartRequested);
      return;
    }
  }
  const int32_t found = WalkStreamHeader(channel, c.buffer, header_bytes < 0 ? 0u : uint32_t(header_bytes));
  // Evaluated after the walk, which has by now stored the sizes and the format in the channel.
  const char* refusal = found == 1 ? StreamFormatRefusal(c) : "no data chunk";
  bool end = false;
  int32_t close_file = 0;
  {
    std::lock_guard hold(EngineLock());
    if (c.request == kStopRequest || refusal != nullptr) {
      c.request = kNoRequest;
      SetPhase(c, kStreamIdle);
      close_file = c.closeFileOnStop;
      end = true;
    } else if (c.request == kPlayRequest) {
      c.request = kNoRequest;
      SetPhase(c, kStreamStartRequested);
      return;
    }
  }
  if (end) {
    if (refusal != nullptr && log) log->warn("[sound] stream channel {}: the stream at {} is refused: {}", channel, start_offset, refusal);
    if (close_file != 0) CloseStreamFile(c);
    return;
  }
  // The file stands right behind the header, so the data follows without a seek. A stream smaller
  // than the ring is read whole.
  const uint32_t first = std::min<uint32_t>(c.bufferSize, c.dataSize);
  if (ReadStream(c.file, c.buffer, first) != int64_t(first)) {
    SetPhaseLocked(c, kStreamIdle, true);
    if (log) log->warn("[sound] stream channel {}: the stream at {} is shorter than its data", channel, start_offset);
    return;
  }
  const uint64_t slot_size = c.slotSize;
  const uint64_t slot_count = c.slotCount;
  if (c.formatKind == 0) SwapSamples(c.buffer, first);
  // Rounded up, so a partly filled last slot counts: 0x3000 bytes in slots of 0x2000 fill two
  // slots.
  uint64_t filled = (uint64_t(first) + slot_size - 1) / slot_size;
  uint64_t read = first;
  // A looping stream shorter than the ring fills the rest of it from the
  // loop start, slot after slot as the refills would, so every slot the
  // submit step reaches holds data before the refill thread runs.
  const uint64_t data_size = uint32_t(c.dataSize);
  while (c.loopStart != -1 && read >= data_size && filled < slot_count) {
    const uint64_t loop = uint32_t(int32_t(c.loopStart));
    // Each round reads from the loop start to the end of the data or as much as the ring still
    // holds, whichever is less.
    const uint64_t bytes = std::min((slot_count - filled) * slot_size, data_size - loop);
    const uint32_t at = c.buffer + uint32_t(filled * slot_size);
    if (!SeekStream(c.file, uint64_t(start_offset) + kStreamHeaderSize + loop) ||
        ReadStream(c.file, at, uint32_t(bytes)) != int64_t(bytes)) {
      SetPhaseLocked(c, kStreamIdle, true);
      if (log) log->warn("[sound] stream channel {}: the stream at {} is shorter than its data", channel, start_offset);
      return;
    }
    if (c.formatKind == 0) SwapSamples(at, bytes);
    filled += (bytes + slot_size - 1) / slot_size;
    // Remembers how far into the data the file now stands, which is where the refill goes on.
    read = loop + bytes;
  }
  AtomicSet(c.readPosition, uint32_t(read));
  c.writeSlot = uint32_t(filled % slot_count);
  StreamReadySlots(channel) = uint32_t(std::min(filled, slot_count));
  {
    std::lock_guard hold(EngineLock());
    // The reads may have taken long, so a stop posted meanwhile is honoured here before a voice is
    // created for nothing.
    if (c.request == kStopRequest) {
      c.request = kNoRequest;
      SetPhase(c, kStreamIdle);
      close_file = c.closeFileOnStop;
      end = true;
    } else if (c.request == kPlayRequest) {
      c.request = kNoRequest;
      SetPhase(c, kStreamStartRequested);
      return;
    }
  }
  if (end) {
    if (close_file != 0) CloseStreamFile(c);
    return;
  }
  // The voice comes after the header, whose rate and channel count it needs. When there is none
  // the channel goes idle.
  if (CreateStreamVoice(channel, c.channelCount, c.sampleRate) < 0) {
    SetPhaseLocked(c, kStreamIdle, false);
    return;
  }
  // Completions counted for an earlier stream would make the refill overwrite slots that have not
  // been played yet.
  AtomicSet(c.refillCount, 0);
  c.submitSlot = 0;
  c.submitPosition = 0;
  const int64_t prime = int64_t(uint32_t(c.primeCount));
  // A ring of fewer slots than primed packets primes the slots it holds.
  for (int64_t packet = 0; packet + 1 < prime && StreamReadySlots(channel) > 0; ++packet) {
    const int64_t position = c.submitPosition;
    // The test is strict, so a slot that ends exactly at the end of the data is handled below as
    // the last piece and gets the final mark.
    if (position + int64_t(slot_size) < int64_t(data_size)) {
      SubmitSlot(channel, c, int64_t(slot_size), 0);
      c.submitPosition = int32_t(position + int64_t(slot_size));
      continue;
    }
    // Going on at loopStart covers both cases: a looping stream continues there, and -1 tells the
    // submit step that nothing is left.
    c.submitPosition = c.loopStart;
    SubmitSlot(channel, c, int64_t(data_size) - position, c.loopStart == -1 ? -1 : 0);
    break;
  }
  std::lock_guard hold(EngineLock());
  // A play posted during the priming sends the channel through Ending, so the voice just created
  // is released before the new stream opens.
  SetPhase(c, c.request == kPlayRequest ? kStreamEnding : kStreamPrimed);
}

// One channel of the control pass.
void ControlChannel(int32_t channel) {
  StreamChannel& c = StreamChannelRecord(channel);
  std::lock_guard ring(RingLock(channel));
  // What has to be done is decided under the engine lock and carried out after it is released, so
  // file and voice calls do not hold up the game's requests.
  bool opening = false, start = false, pause = false, levels = false, paused = false, tear_down = false;
  int32_t close_file = 0;
  {
    std::lock_guard hold(EngineLock());
    const int32_t request = c.request;
    switch (PhaseOf(c)) {
      case kStreamStartRequested:
        if (request == kStopRequest) {
          c.request = kNoRequest;
          SetPhase(c, kStreamIdle);
          return;
        }
        // The play that led here is now used up. A pause stays posted and is answered when the
        // channel is primed.
        if (request == kPlayRequest) c.request = kNoRequest;
        SetPhase(c, kStreamOpening);
        c.submitPosition = 0;
        AtomicSet(c.readPosition, 0u);
        c.writeSlot = 0;
        return;
      case kStreamOpening:
        opening = true;
        break;
      case kStreamPrimed:
        if (request == kPlayRequest) {
          // The request is kept on purpose: the Ending step sees the play and restarts the channel
          // instead of leaving it idle.
          SetPhase(c, kStreamEnding);
        } else if (request == kStopRequest) {
          c.request = kNoRequest;
          SetPhase(c, kStreamEnding);
        } else if (request == kPauseRequest) {
          c.request = kNoRequest;
          // The voice has not been started yet, so there is nothing to stop; resuming starts it.
          SetPhase(c, kStreamPaused);
        } else if (request == kGoRequest ||
                   ((request == kNoRequest || request == kResumeRequest) && c.waitForGo == 0)) {
          // A stream from StreamPlay starts here by itself. One from StreamPlayAndWait has
          // waitForGo set and stays primed until StreamGo posts its request.
          c.request = kNoRequest;
          SetPhase(c, kStreamPlaying);
          start = true;
        }
        break;
      case kStreamPlaying:
        // The final packet's completion may have ended the stream meanwhile:
        // the phase moves only from Playing.
        if (request == kPlayRequest) {
          MovePhase(c, kStreamPlaying, kStreamEnding);
        } else if (request == kStopRequest) {
          // When the phase had already moved, the request is left in place and the Ending step
          // clears it on the next pass.
          if (MovePhase(c, kStreamPlaying, kStreamEnding)) c.request = kNoRequest;
        } else if (request == kPauseRequest) {
          if (MovePhase(c, kStreamPlaying, kStreamPaused)) {
            c.request = kNoRequest;
            pause = true;
          }
        }
        // A playing channel gets its levels set on each pass, so volume and group changes are
        // picked up and the fade-in moves on.
        levels = true;
        break;
      case kStreamPaused:
        if (request == kStopRequest) {
          c.request = kNoRequest;
          SetPhase(c, kStreamEnding);
        } else if (request == kResumeRequest) {
          c.request = kNoRequest;
          SetPhase(c, kStreamPlaying);
          start = true;
        }
        // Also set in the pass that resumes the stream, which is why the steps below distinguish a
        // resume from a first start.
        paused = true;
        break;
      case kStreamEnding:
        if (request == kPlayRequest) {
          SetPhase(c, kStreamStartRequested);
        } else {
          c.request = kNoRequest;
          SetPhase(c, kStreamIdle);
        }
        // Read under the lock together with the phase, since a new play resets it.
        close_file = c.closeFileOnStop;
        tear_down = true;
        break;
      default:  // Idle; a sample stream belongs to its caller
        return;
    }
  }
  if (opening) {
    OpenStream(channel);
    return;
  }
  if (tear_down) {
    // The voice goes before the file, and its packets have completed when this returns.
    ReleaseStreamVoice(c);
    if (close_file != 0) CloseStreamFile(c);
    return;
  }
  // On a first start the levels are set before the voice runs, so nothing is heard at the levels
  // it was created with. A resumed stream gets its levels below, after the fade-in counter is back
  // at 0.
  if (start && !paused) UpdateStreamLevels(channel);
  if (start && c.voice != 0) console::AudioVoiceStart(c.voice, 0);
  if (pause && c.voice != 0) console::AudioVoiceStop(c.voice, 0);
  // A paused channel is held at counter 0 on each pass, so its computed levels are silent and a
  // resume begins the fade from there.
  if (paused) AtomicSet(c.rampCounter, 0u);
  if (levels || paused) UpdateStreamLevels(channel);
}

// One channel of the refill pass: only a channel whose ring is live
// (primed, playing or paused) is refilled, so the reads never meet the
// control thread's opening reads or its closing of the file.
void RefillChannel(int32_t channel) {
  StreamChannel& c = StreamChannelRecord(channel);
  std::lock_guard ring(RingLock(channel));
  const int32_t phase = PhaseOf(c);
  if (phase != kStreamPrimed && phase != kStreamPlaying && phase != kStreamPaused) return;
  // Counts the slots whose packets have completed and which have not been read again; the
  // completion routine raises it from another thread.
  const int64_t pending = AtomicGet(c.refillCount);
  if (pending < 1) return;
  const uint64_t slot_size = c.slotSize;
  const uint64_t slot_count = c.slotCount;
  const uint64_t write_slot = c.writeSlot;
  uint64_t slots = uint64_t(pending);
  // One pass does a single read without a break, so it stops at the end of the ring: with 64
  // slots, write slot 62 and 3 pending, two slots are read and the third waits for the next pass.
  if (write_slot + slots >= slot_count) slots = slot_count > write_slot ? slot_count - write_slot : 0;
  uint64_t bytes = slots * slot_size;
  const uint64_t read = AtomicGet(c.readPosition);
  const uint64_t data_size = c.dataSize;
  // The read also stops at the end of the data. With 0x800 bytes left one slot is taken, although
  // only part of it is filled.
  if (read + bytes >= data_size) {
    bytes = data_size > read ? data_size - read : 0;
    slots = (bytes + slot_size - 1) / slot_size;
  }
  // Only the slots read now are subtracted, in one atomic step, because completions may add to the
  // counter at the same moment; storing a new value would lose them.
  rex::GuestAtomicFetchAdd32(StreamChannelAddress(channel) + uint32_t(offsetof(StreamChannel, refillCount)),
                             -int32_t(slots));
  if (c.file == 0) return;
  if (ReadStream(c.file, c.buffer + uint32_t(write_slot * slot_size), uint32_t(bytes)) != int64_t(bytes)) {
    SetPhaseLocked(c, kStreamIdle, true);
    if (auto* log = StreamLog()) log->warn("[sound] stream channel {}: a refill read failed, the stream ends", channel);
    return;
  }
  c.writeSlot = uint32_t((write_slot + slots) % slot_count);
  if (c.formatKind == 0) SwapSamples(c.buffer + uint32_t(write_slot * slot_size), bytes);
  if (slots > 0) {
    // Raised once the data is in place and in the right byte order, since from then on the submit
    // step may send the slots.
    StreamReadySlots(channel) += uint32_t(slots);
    // A packet the submit step held back for want of a filled slot goes now.
    SignalPacketEvent(channel);
  }
  uint64_t position = read + bytes;
  if (position >= data_size) {
    // Without a loop the reading goes back to the beginning, but those slots are never heard: the
    // submit step stops after the last piece of the data, before it reaches them.
    position = c.loopStart == -1 ? 0 : uint64_t(uint32_t(int32_t(c.loopStart)));
    uint32_t start_offset;
    {
      std::lock_guard hold(EngineLock());
      start_offset = c.startOffset;
    }
    // The data begins after the stream's header sector.
    SeekStream(c.file, uint64_t(start_offset) + kStreamHeaderSize + position);
  }
  // File position and readPosition move together; the next pass reads without a seek and depends
  // on that.
  AtomicSet(c.readPosition, uint32_t(position));
}

// A packet of caller memory on a sample stream's voice.
int32_t SubmitCallerPacket(const StreamChannel& c, uint32_t samples, int32_t byte_count) {
  GuestStackFrame frame;
  const uint32_t packet = frame.Allocate(kPacketRecordSize);
  std::memset(GuestToHost(packet), 0, kPacketRecordSize);
  // The packet refers to the caller's memory by address and nothing is copied here, so the samples
  // have to stay in place until the packet completes.
  Store<uint32_t>(packet + 0, samples);
  Store<uint32_t>(packet + 4, uint32_t(byte_count));
  // This word comes back to StreamPacketCompleted as the packet's value and is added to the bytes
  // played.
  Store<uint32_t>(packet + 84, uint32_t(byte_count));
  return console::AudioVoiceSubmitPacket(c.voice, packet, 0);
}

}  // namespace

void StreamEngineRecordsInitialiser() {
  // Covers all records, not just the channels that a later start will use.
  for (int32_t i = 0; i < kStreamChannelRecords; ++i) InitStreamEngineGlobals(StreamChannelAddress(i));
  console::atexit(rex::HostRoutineAddress<&StreamEngineRecordsExitRoutine>());
}

// The records' destructor is empty.
void StreamEngineRecordsExitRoutine() {}

void RegisterStreamEngineRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kStreamEngineRoutines);
}

// The submit step submits only a filled slot, so a slot the refill has not
// read again never reaches the mixer; and the refill writes only slots
// whose packets have completed.
uint32_t& StreamReadySlots(int32_t channel) {
  // Plain integers are enough because the refill, submit and opening steps use them with the
  // channel's ring lock held.
  static uint32_t ready[kStreamChannelRecords];
  return ready[channel];
}

StreamChannel& StreamChannelRecord(int32_t channel) { return *GuestRef<StreamChannel>(StreamChannelAddress(channel)); }

int32_t StreamChannelCount() { return ChannelCount(); }

void InitStreamEngineGlobals(uint32_t record) {
  StreamChannel& c = *GuestRef<StreamChannel>(record);
  c.startupLevelA = Load<float>(kSoundFloorLevel);
  // Both startup levels begin at the floor level.
  c.startupLevelB = Load<float>(kSoundFloorLevel);
  c.startupWord = 0;
}

int32_t InitStreamEngine(int32_t count) {
  if (count > kStreamChannelRecords) return kStreamTooManyChannels;
  // A second start (tests start the engine once each) first ends the
  // threads of the one before.
  StopStreamEngine();
  // The count is set before the phases and the threads, since the passes and BadChannel go by it.
  g_channel_count.store(count, std::memory_order_release);
  for (int32_t i = 0; i < count; ++i) {
    StreamChannel& c = StreamChannelRecord(i);
    AtomicSet(c.level, Load<float>(kSoundFullLevel));
    SetPhase(c, kStreamIdle);
  }
  // The events have to exist before the submit thread does, which waits on their table right away.
  CreateStreamChannelEvents();
  StreamWorkers& w = Workers();
  // Taken only after StopStreamEngine has returned, because that function takes the same lock and
  // the mutex is not recursive.
  std::lock_guard start(w.lock);
  // The flag is still set from an earlier stop; threads created before this line would end at
  // once.
  w.stop.store(false, std::memory_order_release);
  const uint32_t bodies[3] = {rex::HostRoutineAddress<&StreamControlThread>(),
                              rex::HostRoutineAddress<&StreamSubmitThread>(),
                              rex::HostRoutineAddress<&StreamRefillThread>()};
  // The control and submit threads share one hardware thread, and the refill with its file reads
  // has another.
  constexpr uint32_t kHardwareThreads[3] = {4, 4, 5};
  uint32_t started = 0;
  for (uint32_t t = 0; t < 3; ++t) {
    w.threads[t] = console::CreateThread(0, 0, bodies[t], 0, 0, 0);
    // The engine goes on without a thread that could not be created; the number in the log line
    // tells how many run.
    if (w.threads[t] == 0) continue;
    console::XSetThreadProcessor(w.threads[t], kHardwareThreads[t]);
    ++started;
  }
  w.running.store(true, std::memory_order_release);
  // The program's exit closes the audio output: the threads end first.
  console::SetAudioClosingHandler(&StopStreamEngine);
  if (auto* log = StreamLog()) log->info("[sound] Stream engine started: {} channels, {} worker threads", count, started);
  return 0;
}

bool StreamWorkersRunning() { return Workers().running.load(std::memory_order_acquire); }

void StopStreamEngine() {
  StreamWorkers& w = Workers();
  std::lock_guard stop(w.lock);
  // Shutdown and the program's exit may both call this; the second call finds nothing running and
  // returns.
  if (!w.running.load(std::memory_order_acquire)) return;
  w.stop.store(true, std::memory_order_release);
  // Every body looks at the flag at least once per wait slice.
  for (uint32_t& thread : w.threads) {
    if (thread == 0) continue;
    // Waits without a limit, so this must not be called from one of the three worker threads,
    // which would wait for itself.
    console::WaitForSingleObject(thread, console::kInfinite);
    console::CloseHandle(thread);
    thread = 0;
  }
  w.running.store(false, std::memory_order_release);
  if (auto* log = StreamLog()) log->info("[sound] Stream engine stopped");
}

void CreateStreamChannelEvents() {
  // Events are made for all records, because the submit thread waits on the whole table whatever
  // the channel count is.
  for (int32_t i = 0; i < kStreamChannelRecords; ++i) {
    Store<uint32_t>(kStreamPacketEvents + 4 * uint32_t(i), console::AudioCreateEvent(0, 0));
    StreamChannel& c = StreamChannelRecord(i);
    // The completion routine gets just the record's address and finds the channel's event through
    // this index.
    c.channelIndex = i;
    c.voice = 0;
  }
}

// Runs on the audio library's thread and takes no lock, so it touches shared fields by atomic
// operations only. The completion record holds the channel record's address and then the value
// stored with the packet: its byte count, or 0 for the last packet of a stream.
void StreamPacketCompleted(uint32_t completion_record) {
  const uint32_t record = Load<uint32_t>(completion_record);
  const uint32_t value = Load<uint32_t>(completion_record + 4);
  StreamChannel& c = *GuestRef<StreamChannel>(record);
  const uint32_t phase_word = record + uint32_t(offsetof(StreamChannel, phase));
  const int32_t phase = int32_t(rex::GuestAtomicLoad32(phase_word));
  if (phase == kStreamSampleStream) {
    // For a sample stream readPosition counts the bytes played, which SubmitSampleStreamBuffer
    // subtracts from the bytes handed over.
    rex::GuestAtomicFetchAdd32(record + uint32_t(offsetof(StreamChannel, readPosition)), int32_t(value));
    return;
  }
  // Packets flushed while a channel ends complete as well; they must not free slots or wake the
  // submit step.
  if (phase != kStreamPlaying && phase != kStreamPaused) return;
  if (value != 0) {
    // One completed packet frees one slot for the refill.
    rex::GuestAtomicFetchAdd32(record + uint32_t(offsetof(StreamChannel, refillCount)), 1);
  } else {
    // The final packet ends a playing stream; a paused one stays paused.
    rex::GuestAtomicCompareExchange32(phase_word, uint32_t(kStreamPlaying), uint32_t(kStreamEnding));
  }
  const int32_t index = c.channelIndex;
  if (index >= 0 && index < kStreamChannelRecords) {
    console::SignalKernelEvent(Load<uint32_t>(kStreamPacketEvents + 4 * uint32_t(index)));
  }
}

int32_t CreateStreamVoice(int32_t channel, uint32_t channel_count, uint32_t sample_rate) {
  StreamChannel& c = StreamChannelRecord(channel);
  // An existing voice is kept with its old format, so callers release it first when they need
  // another one.
  if (c.voice != 0) return 0;
  const bool direct = DirectStereo(c, channel_count);
  const float floor = Load<float>(kSoundFloorLevel);
  // A direct stereo voice starts at the stream's real level. Others start at the floor level and
  // are raised by UpdateStreamLevels.
  const float level =
      direct ? kStereoLevelScale * AtomicGet(c.level) * LevelToGain(float(c.streamParams.streamLevel) + StreamGroupLevel(c))
             : floor;
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(kCreationRecordSize);
  // The output record: one entry to the main output (target 0) whose map
  // header names the six map entries.
  const uint32_t output = frame.Allocate(8);
  const uint32_t entry = frame.Allocate(8);
  const uint32_t header = frame.Allocate(8);
  const uint32_t map = frame.Allocate(8 * 6);
  std::memset(GuestToHost(record), 0, kCreationRecordSize);
  std::memset(GuestToHost(header), 0, 8);
  std::memset(GuestToHost(output), 0, 8);
  Store<uint8_t>(output, 1);
  Store<uint32_t>(output + 4, entry);
  Store<uint32_t>(entry, 0);
  Store<uint32_t>(entry + 4, header);
  Store<uint8_t>(header, 6);
  Store<uint32_t>(header + 4, map);
  for (uint32_t o = 0; o < 6; ++o) {
    // A direct stereo stream feeds outputs 0, 1 and 3; output 1 takes the second input channel and
    // the other two the first. The remaining outputs stay at the floor.
    const bool loud = direct && (o == 0 || o == 1 || o == 3);
    const uint8_t input = direct && o == 1 ? uint8_t(channel_count - 1) : 0;
    Store<uint8_t>(map + 8 * o, input);
    Store<uint8_t>(map + 8 * o + 1, uint8_t(o));
    Store<uint16_t>(map + 8 * o + 2, 0);
    Store<float>(map + 8 * o + 4, loud ? level : floor);
  }
  // A sample stream carries the caller's 16-bit samples on any channel.
  const bool sample_stream = PhaseOf(c) == kStreamSampleStream;
  if (c.formatKind == 1 && !sample_stream) {
    const StreamXmaFormat& f = c.xmaFormat;
    // A compressed stream is described by the format from its header, while the other branch uses
    // the caller's channel count and rate.
    Store<uint8_t>(record, 3);
    Store<uint8_t>(record + 4, uint8_t(uint16_t(f.streamCount)));
    // The format record holds one stream entry.
    if (uint16_t(f.streamCount) >= 1) {
      Store<uint32_t>(record + 8, f.sampleRate);
      Store<uint8_t>(record + 12, f.channelCount);
    }
  } else {
    Store<uint8_t>(record, 1);
    Store<uint8_t>(record + 4, uint8_t(channel_count));
    Store<uint32_t>(record + 8, sample_rate);
  }
  Store<uint8_t>(record + 56, direct ? 1 : 0);
  Store<uint8_t>(record + 57, 1);
  Store<uint8_t>(record + 58, 6);
  // A file stream passes its prime count. A sample stream has no primed ring and passes 8.
  Store<uint8_t>(record + 59, sample_stream ? 8 : uint8_t(uint32_t(c.primeCount)));
  Store<uint32_t>(record + 68, output);
  Store<uint32_t>(record + 76, rex::HostRoutineAddress<&StreamPacketCompleted>());
  // This address comes back as the first word of the completion record.
  Store<uint32_t>(record + 84, StreamChannelAddress(channel));
  // The call gets the address of the channel's voice field and stores the new voice there.
  const int32_t status =
      console::AudioCreateSourceVoice(record, StreamChannelAddress(channel) + uint32_t(offsetof(StreamChannel, voice)));
  if (status < 0) {
    if (auto* log = CoreLogger()) log->warn("[sound] stream channel {}: no voice ({:08X})", channel, uint32_t(status));
  }
  return status;
}

// Pans the stream between the two speakers next to its azimuth and stores six levels for
// UpdateStreamLevels. The entries of g are front, right, rear right, rear left and left. The
// result overwrites speakerLevels, so levels set by the caller survive only in level mode 1.
void ComputeStreamSpeakerLevels(int32_t channel) {
  StreamChannel& c = StreamChannelRecord(channel);
  const float gain = LevelToGain(float(c.streamParams.streamLevel) + StreamGroupLevel(c));
  const float base = AtomicGet(c.level) * gain;
  const float full = Load<float>(kSoundFullLevel);
  const float floor = Load<float>(kSoundFloorLevel);
  float g[5] = {floor, floor, floor, floor, floor};
  const float az = c.panAzimuth;
  // The sector tests below are strict on both sides, so an angle exactly on a speaker is handled
  // first and gets that speaker alone.
  if (az == 0.0f) {
    g[0] = full;
  } else if (az == kStreamSpeakerA1) {
    g[1] = full;
  } else if (az == kStreamSpeakerA2) {
    g[2] = full;
  } else if (az == kStreamSpeakerA3) {
    g[3] = full;
  } else if (az == kStreamSpeakerA4) {
    g[4] = full;
  } else if (az > 0.0f && az < kStreamSpeakerA1) {
    // Gains change linearly and the pair adds up to the full level: 15 degrees lies halfway to the
    // right speaker and gives both one half.
    g[0] = kStreamFrontSlope * (kStreamSpeakerA1 - az);
    g[1] = full - g[0];
  } else if (az > kStreamSpeakerA1 && az < kStreamSpeakerA2) {
    g[1] = kStreamSideSlope * (kStreamSpeakerA2 - az);
    g[2] = full - g[1];
  } else if (az > kStreamSpeakerA2) {
    // The back sector is 70 degrees wide on this side: at 145 degrees the slope gives one half to
    // each rear speaker.
    g[2] = kStreamBackSlope * (kStreamPanWrap - az);
    g[3] = full - g[2];
  } else if (az > kStreamSpeakerA4 && az < 0.0f) {
    g[4] = kStreamFrontSlope * (0.0f - az);
    g[0] = full - g[4];
  } else if (az > kStreamSpeakerA3 && az < kStreamSpeakerA4) {
    g[3] = kStreamSideSlope * (kStreamSpeakerA4 - az);
    g[4] = full - g[3];
  } else if (az < kStreamSpeakerA3) {
    g[3] = kStreamBackSlope * (kStreamPanWrap + az);
    g[2] = full - g[3];
  }
  for (float& v : g) v = std::max(v, floor);
  // Reorders the gains to the output order: left, right, front, low frequency, rear left, rear
  // right.
  const float pan[6] = {g[4], g[1], g[0], 1.0f, g[3], g[2]};
  // Output 3 gets the overall level without panning.
  for (uint32_t i = 0; i < 6; ++i) AtomicSet(c.speakerLevels[i], i == 3 ? base : base * pan[i]);
}

int32_t UpdateStreamLevels(int32_t channel) {
  StreamChannel& c = StreamChannelRecord(channel);
  const float full = Load<float>(kSoundFullLevel);
  const uint32_t counter = AtomicGet(c.rampCounter);
  const int32_t ramp = int32_t(counter);
  // Counter values 0 to 4 give 0, 0.2, 0.4, 0.6 and 0.8; from 5 on the stream is at full level.
  const float fade = ramp <= 4 ? kStreamRampStep * float(ramp) : full;
  AtomicSet(c.rampCounter, counter + 1);
  float levels[6];
  if (AtomicGet(c.levelMode) == 1) {
    // In this mode the speaker levels come from SetStreamSpeakerLevels, so only the group chain,
    // the fade and the upper limit are applied; the stream's own level and volume are left out.
    const float gain = LevelToGain(StreamGroupLevel(c));
    for (uint32_t i = 0; i < 6; ++i) levels[i] = std::min(AtomicGet(c.speakerLevels[i]) * gain * fade, full);
  } else if (DirectStereo(c, c.channelCount)) {
    const float gain = LevelToGain(float(c.streamParams.streamLevel) + StreamGroupLevel(c));
    // One overall level is enough here. The fade, the speaker levels and the pitch do not apply to
    // a direct stereo stream.
    if (c.voice != 0) console::AudioVoiceSetLevel(c.voice, AtomicGet(c.level) * gain * kStereoLevelScale);
    return 0;
  } else {
    ComputeStreamSpeakerLevels(channel);
    for (uint32_t i = 0; i < 6; ++i) levels[i] = AtomicGet(c.speakerLevels[i]) * fade;
  }
  if (c.voice == 0) return 0;
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(8);
  const uint32_t entry = frame.Allocate(8);
  const uint32_t header = frame.Allocate(8 * 6);
  std::memset(GuestToHost(record), 0, 8);
  std::memset(GuestToHost(entry), 0, 8);
  std::memset(GuestToHost(header), 0, 8 * 6);
  Store<uint8_t>(record, 1);
  Store<uint32_t>(record + 4, entry);
  Store<uint8_t>(entry, 0);
  const uint32_t map = frame.Allocate(8);
  std::memset(GuestToHost(map), 0, 8);
  // In this function map is the short record with the count and header holds the six entries it
  // points to; CreateStreamVoice uses the two names the other way round.
  Store<uint8_t>(map, 6);
  Store<uint32_t>(map + 4, header);
  Store<uint32_t>(entry + 4, map);
  for (uint32_t i = 0; i < 6; ++i) {
    // Each entry is 8 bytes: the output number and, from byte 4, its level.
    Store<uint8_t>(header + 8 * i, uint8_t(i));
    Store<float>(header + 8 * i + 4, levels[i]);
  }
  console::AudioVoiceSetChannelLevels(c.voice, record);
  console::AudioVoiceSetPitch(c.voice, Load<float>(kSoundPitchScale) * float(AtomicGet(c.pitch)));
  return 0;
}

// Called by the submit thread after an event, which can stand for several completions, so it fills
// the queue in a loop. It may also find nothing to do.
void StreamSubmitStep(int32_t channel) {
  StreamChannel& c = StreamChannelRecord(channel);
  std::lock_guard ring(RingLock(channel));
  const int32_t phase = PhaseOf(c);
  if (phase != kStreamPrimed && phase != kStreamPlaying && phase != kStreamPaused) return;
  // The voice's queue is topped up to the primed depth from the filled
  // slots: completions that came together wake this step once, and a packet
  // held back until its slot was read again goes with the next one.
  const uint64_t depth = uint64_t(uint32_t(c.primeCount)) > 1 ? uint64_t(uint32_t(c.primeCount)) - 1 : 1;
  uint64_t queued = QueuedPackets(c);
  while (queued < depth && StreamReadySlots(channel) > 0) {
    const int32_t position = c.submitPosition;
    // The last piece of a stream without a loop has been submitted; what the ring holds beyond it
    // is not part of the stream.
    if (position == -1) return;
    const int64_t slot_size = int64_t(uint32_t(c.slotSize));
    const int64_t data_size = int64_t(uint32_t(c.dataSize));
    int64_t length = slot_size;
    int32_t next = int32_t(position + slot_size);
    // The last piece may be shorter than a slot: 0x5000 bytes in slots of 0x2000 end with a packet
    // of 0x1000 at position 0x4000. The next piece then comes from the loop start.
    if (int64_t(position) + slot_size >= data_size) {
      length = data_size - position;
      next = c.loopStart;
    }
    c.submitPosition = next;
    // Only a stream without a loop gets a final packet; next is the loop start here, and -1 means
    // there is none.
    SubmitSlot(channel, c, length, next == -1 ? -1 : 0);
    ++queued;
  }
}

int32_t SubmitStreamPacket(int32_t channel, int32_t count, uint32_t offset, int32_t final_mark) {
  if (channel < 0 || count < 0) return 0;
  const StreamChannel& c = StreamChannelRecord(channel);
  GuestStackFrame frame;
  const uint32_t packet = frame.Allocate(kPacketRecordSize);
  std::memset(GuestToHost(packet), 0, kPacketRecordSize);
  Store<uint32_t>(packet + 0, c.buffer + offset);
  Store<uint32_t>(packet + 4, uint32_t(count));
  if (c.formatKind == 1) {
    // One loop entry per XMA stream; the format record holds one.
    const StreamXmaFormat& f = c.xmaFormat;
    Store<uint32_t>(packet + 12, f.loopStart);
    Store<uint32_t>(packet + 16, f.loopEnd);
    // One byte holds two values, which the packet wants apart: 0x3A becomes 3 and 0x0A.
    Store<uint8_t>(packet + 20, uint8_t(f.subframeData >> 4));
    Store<uint8_t>(packet + 21, uint8_t(f.subframeData & 0x0F));
  }
  const bool final = final_mark == -1;
  // The final packet carries 0, which makes its completion end the stream. The others carry their
  // byte count, which counts as a slot to refill.
  Store<uint32_t>(packet + 84, final ? 0u : uint32_t(count));
  if (c.voice == 0) return 0;
  const int32_t status = console::AudioVoiceSubmitPacket(c.voice, packet, final ? 1 : 0);
  if (status < 0) {
    if (auto* log = CoreLogger()) log->warn("[sound] stream channel {}: packet refused ({:08X})", channel, uint32_t(status));
  }
  return status;
}

int32_t SetupStreamChannel(int32_t channel, uint32_t buffer_size, uint32_t slot_size, int32_t configuration,
                           int32_t format_kind, int32_t prime_count) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  StreamChannel& c = StreamChannelRecord(channel);
  // A prime count of 0 or less means 8. It is also the divisor below, so it must not stay at 0.
  if (prime_count <= 0) prime_count = 8;
  c.primeCount = uint32_t(prime_count);
  c.formatKind = format_kind;
  c.bufferSize = buffer_size;
  if (slot_size != 0) {
    // The slots have to cover the ring exactly, because slot numbers wrap at slotCount and offsets
    // are slot times slotSize.
    if (buffer_size % slot_size != 0) return kStreamBadSlotSize;
    c.slotSize = slot_size;
    c.slotCount = buffer_size / slot_size;
  } else {
    // Without a slot size the ring gets one slot per primed packet: 0x20000 bytes and a prime
    // count of 4 give four slots of 0x8000.
    c.slotSize = buffer_size / uint32_t(prime_count);
    c.slotCount = uint32_t(prime_count);
  }
  // Kept only to be handed back by GetStreamStatus.
  c.statusWords[3] = uint32_t(configuration);
  return 0;
}

int32_t AllocateStreamBuffers() {
  for (int32_t i = 0; i < ChannelCount(); ++i) {
    StreamChannel& c = StreamChannelRecord(i);
    c.buffer = console::XPhysicalAlloc(c.bufferSize, 0xFFFFFFFFu, 0, 0);
    // One 32-bit entry for each 16-bit sample of a slot, plus 256 for the filter's look ahead: a
    // slot of 0x2000 bytes needs 4096 + 256 entries. A channel left without either buffer is
    // turned away by OpenStream.
    c.filterHistory = console::XPhysicalAlloc((c.slotSize / 2 + 256) * 4, 0xFFFFFFFFu, 0, 0);
  }
  return 0;
}

int32_t StreamPlay(int32_t channel, uint32_t file_name, uint32_t start_offset) {
  return PostPlay(channel, file_name, start_offset, 0);
}
int32_t StreamPlayAndWait(int32_t channel, uint32_t file_name, uint32_t start_offset) {
  return PostPlay(channel, file_name, start_offset, 1);
}

int32_t StreamGo(int32_t channel) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  StreamChannel& c = StreamChannelRecord(channel);
  // A go is accepted only when the first packets are queued. Before that the caller gets
  // kStreamNotReady and has to ask again.
  if (PhaseOf(c) != kStreamPrimed) return kStreamNotReady;
  std::lock_guard hold(EngineLock());
  c.request = kGoRequest;
  return 0;
}

int32_t StreamStop(int32_t channel) { return Stop(channel, 0); }
int32_t StreamStopAndClose(int32_t channel) { return Stop(channel, 1); }

int32_t SetStreamPause(int32_t channel, int32_t pause) {
  if (channel == -1) {
    // Each channel is judged by its own phase, so pausing all leaves idle ones alone.
    for (int32_t i = 0; i < ChannelCount(); ++i) PauseStep(StreamChannelRecord(i), pause);
    return 0;
  }
  if (BadChannel(channel)) return kSndBadStreamChannel;
  PauseStep(StreamChannelRecord(channel), pause);
  return 0;
}

int32_t SetStreamVolume(int32_t channel, float level) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  AtomicSet(StreamChannelRecord(channel).level, level);
  return 0;
}

int32_t SetStreamFilterWidth(int32_t channel, int32_t width) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  // Stored as given: 0 turns the filter off, a negative width selects the difference from the
  // average, and the limit of 30 is applied where the width is used.
  AtomicSet(StreamChannelRecord(channel).filterWidth, width);
  return 0;
}

int32_t SetStreamLevelMode(int32_t channel, uint32_t mode) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  AtomicSet(StreamChannelRecord(channel).levelMode, mode);
  return 0;
}

int32_t SetStreamSpeakerLevels(int32_t channel, uint32_t levels, float pitch_ratio) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  StreamChannel& c = StreamChannelRecord(channel);
  // These levels are used in level mode 1; in the other modes the computed panning replaces them
  // or they are not sent.
  for (uint32_t i = 0; i < 6; ++i) AtomicSet(c.speakerLevels[i], Load<float>(levels + 4 * i));
  // The ratio becomes a whole pitch number: a ratio of 1 has logarithm 0 and leaves the pitch
  // unchanged, and extreme ratios saturate.
  AtomicSet(c.pitch, SaturateToInt32(double(RatioToPitch(pitch_ratio))));
  return 0;
}

int32_t GetStreamStatus(int32_t channel, uint32_t record) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  StreamChannel& c = StreamChannelRecord(channel);
  // Keeps the opening and the refill from changing the fields halfway through the copy. A query
  // can therefore wait for a file read to finish.
  std::lock_guard ring(RingLock(channel));
  c.statusWords[0] = c.dataSize;
  c.statusWords[1] = c.sampleRate;
  const int32_t phase = PhaseOf(c);
  Store<uint32_t>(record + 0, c.dataSize);
  Store<uint32_t>(record + 4, c.sampleRate);
  Store<uint32_t>(record + 8, 0);
  Store<uint32_t>(record + 12, c.statusWords[3]);
  Store<uint32_t>(record + 16, 0);
  if (phase != kStreamSampleStream) {
    // StartRequested and Opening are reported alike as 1, and the later phases move down by one;
    // the table relies on the phases counting up from Idle at 0.
    static constexpr int32_t kReduced[] = {0, 1, 1, 2, 3, 4, 5};
    Store<int32_t>(record + 20, phase >= 0 && phase <= kStreamEnding ? kReduced[phase] : 0);
  }
  Store<uint32_t>(record + 24, 0);
  Store<float>(record + 28, AtomicGet(c.level));
  Store<float>(record + 32, c.panAzimuth);
  Store<uint32_t>(record + 36, 0);
  Store<uint32_t>(record + 40, 0);
  // For a sample stream word 11 holds the voice position from the last SubmitSampleStreamBuffer,
  // and it is added to the bytes handed over.
  Store<int32_t>(record + 44, int32_t(c.statusWords[11]) + c.submitPosition);
  Store<uint32_t>(record + 48, 0);
  // The play time of all the data, so this is the stream's length and not its current position.
  Store<int32_t>(record + 52, StreamPositionOf(c, int32_t(c.dataSize)));
  return phase;
}

int32_t GetStreamPosition(int32_t channel, int32_t byte_count) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  std::lock_guard ring(RingLock(channel));
  return StreamPositionOf(StreamChannelRecord(channel), byte_count);
}


int32_t GetStreamOffset(uint32_t, uint32_t directory_block, int32_t entry) {
  if (directory_block == 0 || entry < 0) return -1;
  // The directory's second word is its number of entries.
  if (uint32_t(entry) >= Load<uint32_t>(directory_block + 4)) return -1;
  // Entries are stored in sectors of 2048 bytes: a value of 3 gives offset 6144.
  return int32_t(Load<uint32_t>(directory_block + 16 + 4 * uint32_t(entry)) * 2048u);
}

// Replaces each sample by the average of itself and the following ones of the same channel, width
// samples in all. A negative width keeps the sample minus that average: for 10 and 20 with width 2
// the first result is 15, with width -2 it is -5. FillFilterHistory has to supply the input first.
void FilterStreamSlot(int32_t channel, uint32_t slot, int32_t mode) {
  const StreamChannel& c = StreamChannelRecord(channel);
  int64_t width = AtomicGet(c.filterWidth);
  const bool difference = width < 0;
  if (difference) width = -width;
  if (width > kMaxFilterWidth) width = kMaxFilterWidth;
  if (width == 0) return;
  // The history holds slotSize/2 + 256 entries: with at most six channels
  // and width 30 a sum never reads past it.
  const int64_t channels = int64_t(uint32_t(c.channelCount));
  if (channels < 1 || channels > kMaxStreamChannels || c.filterHistory == 0) return;
  int64_t count = int64_t(uint32_t(c.slotSize) / 2);
  // Mode 0 leaves the last samples unfiltered, since their sums would need the next slot.
  // SubmitSlot uses mode 1 and has those samples in the history.
  if (mode == 0) count = std::max<int64_t>(0, count - channels * width);
  const be<int32_t>* history = GuestRef<be<int32_t>>(c.filterHistory).get();
  be<int16_t>* samples = GuestRef<be<int16_t>>(slot).get();
  for (int64_t i = 0; i < count; ++i) {
    int64_t sum = 0;
    // Samples of different channels alternate, so a step of one channel count stays on the same
    // channel.
    for (int64_t k = 0; k < width; ++k) sum += int32_t(history[i + k * channels]);
    const int64_t average = sum / width;
    const int64_t value = difference ? int64_t(int16_t(samples[i])) - average : average;
    // Keeps the low 16 bits, so a difference outside the sample range wraps and is not clipped.
    samples[i] = int16_t(uint16_t(uint64_t(value) & 0xFFFF));
  }
}

// Walks the chunks of a RIFF header and stores format, loop start, stream parameters and data size
// in the channel. Returns 1 when a data chunk is found inside the header and 0 otherwise; fields
// stored before a failure stay in the channel.
int32_t WalkStreamHeader(int32_t channel, uint32_t header, uint32_t header_bytes) {
  StreamChannel& c = StreamChannelRecord(channel);
  // Cleared first, so a refused header leaves no loop point from the previous stream.
  c.loopStart = -1;
  if (header_bytes < kStreamHeaderSize) return 0;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(GuestToHost(header));
  if (!TagIs(h, "RIFF") || !TagIs(h + 8, "WAVE")) return 0;
  const bool xma = c.formatKind == 1;
  uint64_t block_align = 1;
  int64_t loop_start = -1;
  bool no_loop = false;
  bool found = false;
  // Every chunk's header and the fields read from it lie inside the 2048
  // bytes; sizes are added in 64 bits so a size word never wraps the walk
  // back onto itself.
  uint64_t at = 12;
  // Starts behind the 12 bytes of the file's own header; a chunk is looked at only when its tag
  // and size fit completely.
  while (at + 8 <= kStreamHeaderSize) {
    const uint8_t* chunk = h + at;
    const uint64_t size = Le32(chunk + 4);
    const uint8_t* d = chunk + 8;
    const uint64_t room = kStreamHeaderSize - (at + 8);
    // The walk ends here, so format, loop and parameter chunks count only when they come before
    // the data.
    if (TagIs(chunk, "data")) {
      c.dataSize = uint32_t(size);
      found = true;
      break;
    }
    if (TagIs(chunk, "fmt ")) {
      if (!xma) {
        // A chunk that is cut off by the header's end stops the walk with no data found, and the
        // stream is refused.
        if (room < kPcmFormatReach) break;
        c.channelCount = Le16(d + 2);
        c.sampleRate = Le32(d + 4);
        block_align = Le16(d + 12);
      } else {
        if (room < kXmaFormatReach) break;
        StreamXmaFormat& f = c.xmaFormat;
        f.formatTag = Le16(d + 0);
        f.bitsPerSample = Le16(d + 2);
        f.encodeOptions = Le16(d + 4);
        f.largestSkip = Le16(d + 6);
        f.streamCount = Le16(d + 8);
        f.loopCount = d[10];
        f.version = d[11];
        f.bytesPerSecond = Le32(d + 12);
        f.sampleRate = Le32(d + 16);
        f.loopStart = Le32(d + 20);
        f.loopEnd = Le32(d + 24);
        f.subframeData = d[28];
        f.channelCount = d[29];
        f.channelMask = Le16(d + 30);
      }
    } else if (TagIs(chunk, "smpl")) {
      if (room < kSamplerReach) break;
      // In a PCM stream the loop start counts frames and is turned into bytes: frame 1000 with 4
      // bytes per frame gives 4000. The format chunk has to come first, or the factor is still 1.
      loop_start = int64_t(Le32(d + 44)) * int64_t(xma ? 1 : block_align);
    } else if (TagIs(chunk, "vkpr")) {
      if (room < kParamReach) break;
      StreamParamChunk& p = c.streamParams;
      // The file holds floats as little-endian words, so the bits are assembled first and then
      // taken over unchanged.
      p.streamLevel = std::bit_cast<float>(Le32(d + 0));
      p.param4 = std::bit_cast<float>(Le32(d + 4));
      p.soundGroup = Le16(d + 8);
      p.param10 = Le16(d + 10);
      p.param12 = std::bit_cast<float>(Le32(d + 12));
      p.param16 = Le32(d + 16);
      p.noLoop = Le16(d + 20);
      p.directStereo = Le16(d + 22);
      p.param24 = std::bit_cast<float>(Le32(d + 24));
      p.param28 = std::bit_cast<float>(Le32(d + 28));
      p.param32 = Le32(d + 32);
      p.param36 = Le32(d + 36);
      // Remembered until the end, because the loop chunk may come after this one.
      no_loop = p.noLoop == 1;
    }
    at += 8 + size;
  }
  if (!found) return 0;
  // A loop start outside the data (or on its last byte) plays the stream once.
  if (loop_start < 0 || loop_start + 1 >= int64_t(uint32_t(c.dataSize)) || loop_start > INT32_MAX || no_loop) {
    loop_start = -1;
  }
  c.loopStart = int32_t(loop_start);
  return 1;
}

void StreamControlPass() {
  // The count is read again on each step, and each channel takes its own ring lock, so a slow open
  // holds up later channels of this pass but not the refill of others.
  for (int32_t channel = 0; channel < ChannelCount(); ++channel) ControlChannel(channel);
}

void StreamRefillPass() {
  for (int32_t channel = 0; channel < ChannelCount(); ++channel) RefillChannel(channel);
}

uint32_t StreamControlThread(uint32_t) {
  while (!Stopping()) {
    StreamControlPass();
    // The period bounds how long a posted request waits for an answer and also sets the speed of
    // the fade-in, which moves one step per pass.
    console::Sleep(kStreamControlPeriodMs);
  }
  return 0;
}

uint32_t StreamSubmitThread(uint32_t) {
  while (!Stopping()) {
    const uint32_t index =
        console::WaitKernelEvents(uint32_t(kStreamChannelRecords), kStreamPacketEvents, 0, kStreamWaitSliceMs, 0);
    // The result is the number of the event that was signalled, which is the channel number as
    // well. A timeout just leads back to the stop flag.
    if (index < uint32_t(kStreamChannelRecords)) {
      StreamSubmitStep(int32_t(index));
    } else if (index != console::kWaitTimeout) {
      // A table the wait refuses: wait out the slice rather than spin.
      console::Sleep(kStreamWaitSliceMs);
    }
  }
  return 0;
}

uint32_t StreamRefillThread(uint32_t) {
  while (!Stopping()) {
    StreamRefillPass();
    // Completions do not wake this thread, so the queued packets have to last for at least one
    // period and the read that follows.
    console::Sleep(kStreamRefillPeriodMs);
  }
  return 0;
}

int32_t OpenSampleStream(int32_t channel, uint32_t samples, int32_t byte_count, int32_t channel_count,
                         int32_t sample_rate) {
  if (BadChannel(channel)) return kSndBadStreamChannel;
  const int32_t phase = PhaseOf(StreamChannelRecord(channel));
  // A stop is never answered in a sample stream: its voice is released here.
  if (phase == kStreamSampleStream) {
    ReleaseSampleStreamVoice(channel);
  } else if (phase != kStreamIdle) {
    // Only posted here; OpenSampleStreamVoice waits for the channel to become idle.
    StreamStop(channel);
  }
  return OpenSampleStreamVoice(channel, samples, byte_count, channel_count, sample_rate);
}

int32_t OpenSampleStreamVoice(int32_t channel, uint32_t samples, int32_t byte_count, int32_t channel_count,
                              int32_t sample_rate) {
  StreamChannel& c = StreamChannelRecord(channel);
  if (PhaseOf(c) == kStreamSampleStream) ReleaseSampleStreamVoice(channel);
  if (PhaseOf(c) != kStreamIdle) {
    StreamStop(channel);
    // The control thread ends the stream; without it (stopped at exit) the
    // channel never becomes idle and no sample stream opens.
    while (PhaseOf(c) != kStreamIdle && StreamWorkersRunning() && !Stopping()) console::Sleep(kSampleStreamWaitMs);
    // The wait can end because the workers stopped, so the phase is looked at once more before the
    // channel is taken over.
    if (PhaseOf(c) != kStreamIdle) {
      if (auto* log = StreamLog()) log->warn("[sound] stream channel {}: the stream does not end, no sample stream", channel);
      return kStreamTooManyChannels;
    }
  }
  // Taken only after the wait above. The control thread needs this lock to end the old stream, so
  // holding it while waiting would block both.
  std::lock_guard ring(RingLock(channel));
  // From this phase on the control, refill and submit steps leave the channel alone.
  SetPhaseLocked(c, kStreamSampleStream, false);
  // readPosition counts the bytes played and submitPosition the bytes handed over; the first
  // buffer is counted right away.
  AtomicSet(c.readPosition, 0u);
  c.submitPosition = byte_count;
  // The header of an earlier file stream may have set this, and it would bypass the speaker
  // levels. The new voice starts at the floor level and gets its levels from
  // SetSampleStreamParams.
  c.streamParams.directStereo = 0;
  if (c.voice != 0) {
    console::AudioVoiceRelease(c.voice);
    c.voice = 0;
  }
  if (CreateStreamVoice(channel, uint32_t(channel_count), uint32_t(sample_rate)) < 0) return kStreamTooManyChannels;
  // The first buffer is not the voice's last: later buffers follow it.
  SubmitCallerPacket(c, samples, byte_count);
  return console::AudioVoiceStart(c.voice, 0);
}

// Queues one more buffer and returns how many bytes still wait to be played, so the caller knows
// when to supply the next. With a byte_count of 0 it only asks.
int32_t SubmitSampleStreamBuffer(int32_t channel, uint32_t samples, int32_t byte_count) {
  if (BadChannel(channel)) return 0;
  StreamChannel& c = StreamChannelRecord(channel);
  std::lock_guard ring(RingLock(channel));
  // Without a voice (a failed open) nothing is queued and nothing waits.
  if (c.voice == 0) return 0;
  if (byte_count != 0) {
    SubmitCallerPacket(c, samples, byte_count);
    // The running total is added as unsigned words and may wrap; the difference below stays right
    // as long as less than 2^31 bytes are queued.
    c.submitPosition = int32_t(uint32_t(int32_t(c.submitPosition)) + uint32_t(byte_count));
  }
  GuestStackFrame frame;
  const uint32_t state = frame.Allocate(8);
  std::memset(GuestToHost(state), 0, 8);
  console::AudioVoiceGetState(c.voice, state);
  // Rounded down to a multiple of 32: 1000 becomes 992.
  const uint32_t voice_position = Load<uint32_t>(state) & ~31u;
  c.statusWords[11] = voice_position;
  const int32_t queued =
      int32_t(uint32_t(int32_t(c.submitPosition)) - AtomicGet(c.readPosition) - voice_position);
  // With 12288 bytes handed over, 4096 completed and a voice position of 1024, 7168 are left.
  // Completions and position are read at different moments, so the difference can fall below 0 and
  // is clamped.
  return std::clamp(queued, 0, kSampleStreamQueueLimit);
}

int32_t ApplySampleStreamParams(int32_t channel, float level) {
  StreamChannel& c = StreamChannelRecord(channel);
  std::lock_guard ring(RingLock(channel));
  AtomicSet(c.level, level);
  // No header describes a sample stream, so its own level is neutral and its group is a fixed one;
  // the caller's level goes into the volume.
  c.streamParams.streamLevel = 0.0f;
  AtomicSet(c.rampCounter, kSampleStreamRamp);
  c.streamParams.soundGroup = kSampleStreamGroup;
  // The control pass skips sample streams, so their levels reach the voice only through this call.
  // Later group changes are heard after the next one.
  if (c.voice != 0) UpdateStreamLevels(channel);
  return 0;
}

void ReleaseSampleStreamVoice(int32_t channel) {
  StreamChannel& c = StreamChannelRecord(channel);
  // The ring lock is taken here, so callers must not hold it; OpenSampleStreamVoice calls this
  // before it takes the lock itself.
  std::lock_guard ring(RingLock(channel));
  ReleaseStreamVoice(c);
  // Leaves a posted request in place; the next play overwrites it.
  SetPhaseLocked(c, kStreamIdle, false);
}

int32_t CloseSampleStream(int32_t channel) {
  if (channel == -1) return StreamStop(-1);
  if (BadChannel(channel)) return kSndBadStreamChannel;
  // Works directly on the voice, without waiting for the control thread.
  ReleaseSampleStreamVoice(channel);
  return 0;
}

int32_t SetSampleStreamParams(int32_t channel, float level) {
  if (BadChannel(channel)) return 0;
  return ApplySampleStreamParams(channel, level);
}

uint32_t SoundByteObject(int index) {
  // Both bytes are allocated together on first use, so index is 0 or 1 and the addresses stay the
  // same for the whole run.
  static const uint32_t objects = rex::memory::AllocateGuestData(2);
  return objects + uint32_t(index);
}

void SoundByteObjectAInitialiser() {
  NoOp();
  // Each of the two initialisers registers the same exit routine, which therefore runs once for
  // each and does nothing.
  console::atexit(rex::HostRoutineAddress<&SoundByteObjectExitRoutine>());
}

void SoundByteObjectBInitialiser() {
  NoOp();
  console::atexit(rex::HostRoutineAddress<&SoundByteObjectExitRoutine>());
}

void SoundByteObjectExitRoutine() {}

}  // namespace game
