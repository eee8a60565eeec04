// A voice message (type 14) is what a peer sends: its payload (the 16-bit
// voice byte count, then the voice bytes) goes through SubmitIncomingVoice
// to the voice engine, which decodes it for the talker. The payload lies at
// the start of a receive buffer's 500 bytes between guard bands, so a read
// outside them fails; a count above 100 is cut to the 100 a message holds,
// and nothing more than that is decoded.
// Input: the payload, as it stands after the message header.
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <vector>

#include "console/voice_engine.h"
#include "fuzz_support.h"
#include "game/online/online_data.h"
#include "game/online/voice_chat.h"

namespace {

using namespace game;

constexpr uint32_t kPayload = 0x40010000;
constexpr std::size_t kReceiveRoom = 500;  // a 508-byte buffer after the header
constexpr uint64_t kTalker = 0x0009000000000042;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  Store<uint32_t>(kVoiceEngineAddress, 0x40020000);  // the engine stands for its address only
  console::XhvRegisterRemoteTalker(0x40020000, kTalker, 0, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::size_t n = std::min(size, kReceiveRoom);
  vk8fuzz::GuardedRange payload(kPayload, data, n, kReceiveRoom);
  const uint32_t count = Load<uint16_t>(kPayload);
  const uint32_t taken = SubmitIncomingVoice(0, kPayload, kTalker);
  VK8_FUZZ_CHECK(taken == 1);
  const std::vector<int16_t> decoded = console::TakeRemoteVoice(kTalker);
  VK8_FUZZ_CHECK(decoded.size() == std::min<uint32_t>(count, kVoiceBufferSize));
  return 0;
}
