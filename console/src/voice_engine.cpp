/*
 * Emulates a voice chat engine with four local talkers and a limited set of remote ones, all
 * behind one mutex. A local microphone is a sine tone, produced on demand from the elapsed time
 * whenever the guest asks for data, and queued as mu-law bytes. Incoming bytes are decoded into a
 * queue for each remote talker, which MixVoiceChat plays into the output or TakeRemoteVoice
 * empties. A talker has to be registered before its data calls work, and a local one also needs
 * its chat mode started.
 */
#include "console/voice_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <numbers>

#include "console/online_services.h"
#include "console/timing.h"
#include "rex/cvar.h"
#include "rex/memory.h"

namespace console {
namespace {

// Has to be defined before g_tone_flag, whose initializer registers it: statics in one source file
// are set up in order of definition.
rex::cvar::Flag<uint32_t> g_tone(0);
rex::cvar::FlagRegistrar g_tone_flag =
    rex::cvar::RegisterFlag(g_tone.Entry("vk8_voice_tone", "Network",
                                         "The tone (Hz) a headset's microphone gives in voice chat; 0: no headset"))
        ? rex::cvar::FlagRegistrar("vk8_voice_tone")
        : rex::cvar::FlagRegistrar();

constexpr int32_t kFailed = int32_t(0x80004005);
constexpr int32_t kBadArgument = int32_t(0x80070057);
constexpr uint32_t kLocalUsers = 4;
constexpr uint32_t kMaxModes = 8;
// The peak of the tone, about a quarter of the 16-bit range.
constexpr float kToneLevel = 8000.0f;

struct LocalTalker {
  bool registered = false;
  bool chat = false;           // the chat mode runs
  uint32_t last_ms = 0;        // the microphone's clock
  double phase = 0.0;
  std::deque<uint8_t> waiting; // encoded, not yet taken
};
struct RemoteTalker {
  uint32_t priority = 0;
  std::deque<int16_t> decoded;  // not yet played
  double position = 0.0;        // in the decoded samples, while mixing
};
// `remote` and `order` hold the same identifiers and have to change together: the map sorts by
// identifier, the vector keeps the order of registration.
struct Engine {
  std::mutex mutex;
  std::array<LocalTalker, kLocalUsers> local;
  std::map<uint64_t, RemoteTalker> remote;
  std::vector<uint64_t> order;  // remote talkers in the order registered
};
Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// The microphone's tone since it was last read, at most the backlog.
void Listen(LocalTalker& t) {
  // Runs with the engine's mutex held by the caller.
  const uint32_t tone = g_tone.Get();
  const uint32_t now = GetTickCount();
  if (!t.registered || !t.chat || tone == 0) {
    // The clock moves on while nothing is recorded, so starting later does not produce sound for
    // the silent time.
    t.last_ms = now;
    return;
  }
  // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF6 to 0x0000000A is 20
  // ms, or 160 samples at 8 kHz.
  uint64_t samples = uint64_t(now - t.last_ms) * kVoiceSampleRate / 1000;
  // Advances by the time the samples cover, not to `now`, so a rounded-off part is made up next
  // time. It has to use the count before the cap, or a long gap would be worked off again in later
  // calls.
  t.last_ms += uint32_t(samples * 1000 / kVoiceSampleRate);
  samples = std::min<uint64_t>(samples, kVoiceBacklogSamples);
  const double step = 2.0 * std::numbers::pi * double(tone) / kVoiceSampleRate;
  for (uint64_t i = 0; i < samples; ++i) {
    t.waiting.push_back(MuLawEncode(int16_t(std::lround(kToneLevel * std::sin(t.phase)))));
    // The phase carries over between calls, so the tone joins without a jump; fmod keeps it small
    // enough to stay precise.
    t.phase = std::fmod(t.phase + step, 2.0 * std::numbers::pi);
  }
  while (t.waiting.size() > kVoiceBacklogSamples) t.waiting.pop_front();
}

// `modes` is the guest address of the list, so 0 means no list was given.
bool BadModes(uint32_t modes, uint32_t count) { return count == 0 || count > kMaxModes || modes == 0; }

bool IsChatMode(uint32_t modes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // One nonzero word is enough: a list of 0 and 1 counts, a list of zeros does not.
    if (rex::Load<uint32_t>(modes + 4 * i) != 0) return true;
  }
  return false;
}

}  // namespace

uint8_t MuLawEncode(int16_t sample) {
  // The bias guarantees a set bit at position 7 or above, which the exponent search relies on. The
  // clip keeps the biased value within 15 bits: 32635 + 132 = 32767.
  constexpr int32_t kBias = 0x84, kClip = 32635;
  int32_t s = sample;
  const uint8_t sign = s < 0 ? 0x80 : 0;
  // Done in 32 bits, because -32768 has no positive 16-bit counterpart.
  if (s < 0) s = -s;
  s = std::min(s, kClip) + kBias;
  int exponent = 7;
  // Finds the highest set bit; bit 14 gives exponent 7 and bit 7 gives 0. For 1000 the biased
  // value is 1132, so bit 10 gives 3, the mantissa is (1132 >> 6) & 15 = 1, and the inverted 0x31
  // is 0xCE.
  for (int32_t mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  const int mantissa = (s >> (exponent + 3)) & 0x0F;
  return uint8_t(~(sign | (exponent << 4) | mantissa));
}

int16_t MuLawDecode(uint8_t code) {
  code = uint8_t(~code);
  const int exponent = (code >> 4) & 7, mantissa = code & 0x0F;
  // Reverses the encoder up to rounding: 0xCE inverts to 0x31, giving (8 + 132) << 3 = 1120, and
  // less the bias 988 for the original 1000. The largest result, 32124, fits 16 bits.
  const int32_t magnitude = ((mantissa << 3) + 0x84) << exponent;
  return int16_t((code & 0x80) != 0 ? 0x84 - magnitude : magnitude - 0x84);
}

int32_t XhvStartLocalProcessingModes(uint32_t, uint32_t user, uint32_t modes, uint32_t count) {
  if (user >= kLocalUsers || BadModes(modes, count)) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  LocalTalker& t = e.local[user];
  if (!t.registered) return kFailed;
  // Starts the microphone's clock now, so time before the start yields no samples.
  t.last_ms = GetTickCount();
  t.chat = true;
  return 0;
}

int32_t XhvStopLocalProcessingModes(uint32_t, uint32_t user, uint32_t modes, uint32_t count) {
  if (user >= kLocalUsers || BadModes(modes, count)) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  // The chat flag is cleared by registering anew, unregistering or ResetVoiceEngine, not here.
  if (!e.local[user].registered) return kFailed;
  // Stopping the local-only mode leaves the chat mode running.
  return 0;
}

int32_t XhvStartRemoteProcessingModes(uint32_t, uint64_t xuid, uint32_t modes, uint32_t count) {
  if (BadModes(modes, count)) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  // Only checks that the talker is known and a chat mode is asked for; it changes no state.
  return e.remote.count(xuid) != 0 && IsChatMode(modes, count) ? 0 : kFailed;
}

int32_t XhvRegisterLocalTalker(uint32_t, uint32_t user) {
  if (user >= kLocalUsers) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  // Registering again is no error, but it empties the queue and ends the chat mode.
  e.local[user] = {};
  e.local[user].registered = true;
  return 0;
}

int32_t XhvUnregisterLocalTalker(uint32_t, uint32_t user) {
  if (user >= kLocalUsers) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  if (!e.local[user].registered) return kFailed;
  e.local[user] = {};
  return 0;
}

int32_t XhvRegisterRemoteTalker(uint32_t, uint64_t xuid, uint32_t, uint32_t, uint32_t) {
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  // A second registration fails and leaves the talker's queue and priority as they were.
  if (e.remote.count(xuid) != 0) return kFailed;
  if (e.remote.size() >= kVoiceEngineTalkerLimit) return kFailed;
  e.remote[xuid] = {};
  e.order.push_back(xuid);
  return 0;
}

int32_t XhvUnregisterRemoteTalker(uint32_t, uint64_t xuid) {
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  if (e.remote.erase(xuid) == 0) return kFailed;
  // Without this XhvGetRemoteTalkers would go on listing the removed talker.
  std::erase(e.order, xuid);
  return 0;
}

int32_t XhvGetRemoteTalkers(uint32_t, uint32_t count, uint32_t xuids) {
  if (count == 0 || xuids == 0) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  // `count` holds the room on entry and the number stored on return: room for 2 with 3 registered
  // gives the first two and writes 2.
  const uint32_t n = std::min<uint32_t>(rex::Load<uint32_t>(count), uint32_t(e.order.size()));
  for (uint32_t i = 0; i < n; ++i) rex::Store<uint64_t>(xuids + 8 * i, e.order[i]);
  rex::Store<uint32_t>(count, n);
  return 0;
}

// A nonzero tone gives every local user a headset, registered or not.
uint32_t XhvIsHeadsetPresent(uint32_t, uint32_t user) { return user < kLocalUsers && g_tone.Get() != 0 ? 1 : 0; }

uint32_t XhvIsLocalTalking(uint32_t, uint32_t user) {
  if (user >= kLocalUsers || g_tone.Get() == 0) return 0;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  return e.local[user].registered && e.local[user].chat ? 1 : 0;
}

uint32_t XhvIsRemoteTalking(uint32_t, uint64_t xuid) {
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  auto found = e.remote.find(xuid);
  // Talking means that decoded samples are still queued, so the answer turns to 0 once they are
  // played or taken.
  return found != e.remote.end() && !found->second.decoded.empty() ? 1 : 0;
}

uint32_t XhvGetDataReadyFlags(uint32_t) {
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  uint32_t flags = 0;
  for (uint32_t user = 0; user < kLocalUsers; ++user) {
    // Brings the queue up to date first, so polling alone is enough to make data appear. Users 0
    // and 2 with data give 0x5.
    Listen(e.local[user]);
    if (!e.local[user].waiting.empty()) flags |= 1u << user;
  }
  return flags;
}

int32_t XhvGetLocalChatData(uint32_t, uint32_t user, uint32_t buffer, uint32_t size, uint32_t packets) {
  // A zero buffer is accepted only when the size word asks for no bytes.
  if (user >= kLocalUsers || size == 0 || (buffer == 0 && rex::Load<uint32_t>(size) != 0)) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  LocalTalker& t = e.local[user];
  if (!t.registered) return kFailed;
  Listen(t);
  // The size word goes in as the room and comes back as the bytes given; whatever does not fit
  // stays queued for the next call.
  const uint32_t n = std::min<uint32_t>(rex::Load<uint32_t>(size), uint32_t(t.waiting.size()));
  for (uint32_t i = 0; i < n; ++i) {
    rex::Store<uint8_t>(buffer + i, t.waiting.front());
    t.waiting.pop_front();
  }
  rex::Store<uint32_t>(size, n);
  // Rounds up, so a partly filled packet counts: with packets of 10 bytes, 25 bytes would make 3.
  if (packets != 0) rex::Store<uint32_t>(packets, (n + kVoicePacketBytes - 1) / kVoicePacketBytes);
  return 0;
}

int32_t XhvSetPlaybackPriority(uint32_t, uint64_t xuid, uint32_t user, uint32_t priority) {
  if (user >= kLocalUsers) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  auto found = e.remote.find(xuid);
  if (found == e.remote.end()) return kFailed;
  found->second.priority = priority;
  // Also discards what is already queued, so the talker falls silent at once.
  if (priority == kVoiceNeverPlay) found->second.decoded.clear();
  return 0;
}

int32_t XhvSubmitIncomingChatData(uint32_t, uint64_t xuid, uint32_t data, uint32_t size) {
  if (size == 0) return kBadArgument;
  const uint32_t n = rex::Load<uint32_t>(size);
  if (n != 0 && data == 0) return kBadArgument;
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  auto found = e.remote.find(xuid);
  if (found == e.remote.end()) return kFailed;
  RemoteTalker& t = found->second;
  if (t.priority == kVoiceNeverPlay) return 0;  // taken and never played
  // The loop after this drops the oldest samples, so a talker nobody plays cannot grow the queue
  // without limit.
  for (uint32_t i = 0; i < n; ++i) t.decoded.push_back(MuLawDecode(rex::Load<uint8_t>(data + i)));
  while (t.decoded.size() > kVoiceBacklogSamples) t.decoded.pop_front();
  return 0;
}

// Takes effect the next time a local talker is read; ResetVoiceEngine leaves it set.
void SetVoiceTone(uint32_t hertz) { g_tone.Set(hertz); }

std::vector<int16_t> TakeRemoteVoice(uint64_t xuid) {
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  auto found = e.remote.find(xuid);
  if (found == e.remote.end()) return {};
  std::vector<int16_t> samples(found->second.decoded.begin(), found->second.decoded.end());
  // Samples taken here are gone for MixVoiceChat, which drains the same queue.
  found->second.decoded.clear();
  return samples;
}

void ResetVoiceEngine() {
  Engine& e = TheEngine();
  std::lock_guard lock(e.mutex);
  e.local = {};
  e.remote.clear();
  e.order.clear();
}

void MixVoiceChat(float* frames, uint32_t frame_count, uint32_t channels) {
  Engine& e = TheEngine();
  // Does not wait for the mutex: if another call holds it, this block simply gets no voice and the
  // samples stay queued for the next.
  std::unique_lock lock(e.mutex, std::try_to_lock);
  if (!lock.owns_lock() || e.remote.empty() || channels < 2) return;
  // 8 kHz voice held for six output frames each (48 kHz).
  constexpr double kStep = double(kVoiceSampleRate) / 48000.0;
  for (auto& [xuid, t] : e.remote) {
    // Stops when the queue runs dry and leaves the remaining frames as they were.
    for (uint32_t f = 0; f < frame_count && !t.decoded.empty(); ++f) {
      const float v = float(t.decoded.front()) / 32768.0f;
      // Adds to what the frame already holds, so talkers and other sound mix. Frames are
      // interleaved, and only the first two channels get voice.
      frames[std::size_t(f) * channels] += v;
      frames[std::size_t(f) * channels + 1] += v;
      // The fraction is kept between calls, so a block need not be a multiple of six frames; a
      // sample cut off by the end of one block continues in the next.
      t.position += kStep;
      if (t.position >= 1.0) {
        t.position -= 1.0;
        t.decoded.pop_front();
      }
    }
  }
}

}  // namespace console
