// XMA sample data as a sound bank gives it, queued on an XMA voice of the
// console's audio library and mixed: libavcodec's decoder either gives
// frames or refuses the data, which then plays as silence; the packet
// completes either way and nothing past the data is read. Input: the data
// (one 2048-byte block or more).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/audio.h"
#include "fuzz_support.h"
#include "rex/memory.h"

namespace {

constexpr uint32_t kRecords = 0x41000000;
constexpr uint32_t kData = 0x42000000;
constexpr uint32_t kMixFrames = 4800;

void Fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  vk8fuzz::Guest();
  if (size > 0x10000) return 0;
  console::UseManualAudioClock(true);
  vk8fuzz::ZeroGuest(kRecords, 0x200);
  if (console::XAudioInitializeEntry(kRecords) != console::kAudioOk) Fail();
  const vk8fuzz::GuardedRange bytes(kData, data, size);
  // A mono 48 kHz XMA voice with one output to the main mix.
  const uint32_t create = kRecords, outputs = kRecords + 0x60, entry = kRecords + 0x70, map = kRecords + 0x80,
                 map_entries = kRecords + 0x90, handle_out = kRecords + 0xC0, packet = kRecords + 0x100;
  rex::Store<uint8_t>(create, 3);
  rex::Store<uint8_t>(create + 4, 1);
  rex::Store<uint32_t>(create + 8, 48000);
  rex::Store<uint8_t>(create + 12, 1);
  rex::Store<uint8_t>(create + 59, 1);
  rex::Store<uint32_t>(create + 68, outputs);
  rex::Store<uint8_t>(outputs, 1);
  rex::Store<uint32_t>(outputs + 4, entry);
  rex::Store<uint32_t>(entry + 4, map);
  rex::Store<uint8_t>(map, 1);
  rex::Store<uint32_t>(map + 4, map_entries);
  rex::Store<float>(map_entries + 4, 1.0f);
  if (console::AudioCreateSourceVoice(create, handle_out) != console::kAudioOk) Fail();
  const uint32_t voice = rex::Load<uint32_t>(handle_out);
  rex::Store<uint32_t>(packet, bytes.address());
  rex::Store<uint32_t>(packet + 4, bytes.size());
  if (console::AudioVoiceSubmitPacket(voice, packet, 1) != console::kAudioOk) Fail();
  console::AudioVoiceStart(voice, 0);
  std::vector<float> frames(kMixFrames * console::kAudioChannels);
  // Data of 2048-byte blocks decodes to a bounded number of frames: mixing
  // long enough ends the voice.
  for (int block = 0; block < 64; ++block) {
    console::RenderAudioFrames(frames.data(), kMixFrames);
    for (float v : frames) {
      if (!std::isfinite(v)) Fail();
    }
    const uint32_t status = kRecords + 0xD0;
    console::AudioVoiceGetStatus(voice, status);
    if (rex::Load<uint8_t>(status) & console::kAudioVoiceEnded) break;
  }
  if (console::GetAudioStatistics().packets_completed > 1) Fail();
  console::XAudioShutDownEntry();
  return 0;
}
