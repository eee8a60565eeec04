#include "game/online/voice_chat.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "console/network.h"
#include "console/online_services.h"
#include "console/voice_engine.h"
#include "console/xnotify.h"
#include "game/online/online_data.h"
#include "game/online/online_services.h"
#include "game/online/online_socket.h"
#include "game/session_transport/frame_step.h"
#include "game/session_transport/messages.h"
#include "net_test.h"
#include "online_user_fixture.h"

namespace {

using namespace game;
using vk8test::LoopbackConsoles;

constexpr uint32_t kVoiceChatA = 0x40500000;  // the talking console's voice state
constexpr uint32_t kVoiceChatB = 0x40500100;  // the listening console's
constexpr uint32_t kVoiceChatSocketA = 0x40501000;
constexpr uint32_t kVoiceChatSocketB = 0x40501100;
constexpr uint32_t kVoiceChatMessage = 0x40502000;
constexpr uint32_t kVoiceChatBuffer = 0x40503000;
constexpr uint32_t kVoiceChatFrom = 0x40504000;
constexpr uint32_t kVoiceChatLength = 0x40504020;
constexpr uint64_t kVoiceChatMsTicks = 50'000;
constexpr uint32_t kTone = 440;

class VoiceChatTest : public vk8test::OnlineUserTest {
 protected:
  void SetUp() override {
    OnlineUserTest::SetUp();
    console::ResetNetwork();
    console::ResetVoiceEngine();
    for (uint32_t a : {kVoiceChatA, kVoiceChatB}) Claim(a, sizeof(VoiceChatState));
    Claim(kVoiceChatSocketA, 0x200);
    Claim(kVoiceChatMessage, 0x400);
    Claim(kVoiceChatBuffer, 0x400);
    Claim(kVoiceChatFrom, 0x40);
    Claim(kOnlineServicesDataBlock, 8);
    WriteOnlineImageData();
    ASSERT_EQ(StartOnlineServices(), 1u);
    console::SetVoiceTone(kTone);
    InitVoiceChatState(kVoiceChatA);
    InitVoiceChatState(kVoiceChatB);
  }
  void TearDown() override {
    DestroyVoiceChatState(kVoiceChatA);
    DestroyVoiceChatState(kVoiceChatB);
    console::SetVoiceTone(0);
    console::ResetVoiceEngine();
    StopOnlineServices();
    console::ResetNetwork();
    OnlineUserTest::TearDown();
  }
  VoiceChatState& V(uint32_t s) { return VoiceChatStateAt(s); }
  void Ms(uint32_t ms) { clock_.Advance(ms * kVoiceChatMsTicks); }

  // The talker's frame: poll, and when due build the message, send it from
  // A's socket to B's and hand what B received to its voice chat.
  bool TalkerFrame() {
    if (PollVoiceChat(kVoiceChatA) == 0) return false;
    BuildMessageType14(kVoiceChatA, kVoiceChatMessage);
    if (Load<uint16_t>(kVoiceChatMessage + kVoiceCountOffset) == 0) return false;
    EXPECT_EQ(SendPacket(kVoiceChatSocketA, kVoiceChatMessage, LoopbackConsoles::Address("127.0.0.3")), 1u);
    uint32_t r = kReceiveNothing;
    for (int i = 0; i < 1000 && r == kReceiveNothing; ++i) r = ReceivePacket(kVoiceChatSocketB, kVoiceChatBuffer, 508, kVoiceChatFrom, kVoiceChatLength);
    EXPECT_EQ(r, kReceiveTaken);
    EXPECT_EQ(Load<uint8_t>(kVoiceChatBuffer + 2), kMessageTypeVoice);
    // The session transport takes it: its size word fits what arrived.
    EXPECT_EQ(CheckSessionDatagram(kVoiceChatBuffer, Load<uint32_t>(kVoiceChatLength)), DatagramFault::kNone);
    EXPECT_EQ(SubmitIncomingVoice(kVoiceChatB, kVoiceChatBuffer + kMessageHeaderSize, own_), 1u);
    return true;
  }
  // The frequency of a run of samples from its rising zero crossings.
  static double Frequency(const std::vector<int16_t>& s) {
    int first = -1, last = -1, crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
      if (s[i - 1] < 0 && s[i] >= 0) {
        if (first < 0) first = int(i);
        last = int(i);
        ++crossings;
      }
    }
    if (crossings < 2) return 0;
    return double(crossings - 1) * console::kVoiceSampleRate / double(last - first);
  }

  LoopbackConsoles consoles_;
  vk8test::TestClock clock_{50'000'000};
};

TEST_F(VoiceChatTest, TheToneGoesOutAsType14AndIsDecodedAtItsFrequencyUntilTheTalkerIsMuted) {
  LoopbackConsoles::Become("127.0.0.2");
  ClearSocketRecord(kVoiceChatSocketA);
  ASSERT_EQ(OpenOnlineSocket(kVoiceChatSocketA), 1u);
  LoopbackConsoles::Become("127.0.0.3");
  ClearSocketRecord(kVoiceChatSocketB);
  ASSERT_EQ(OpenOnlineSocket(kVoiceChatSocketB), 1u);
  ASSERT_EQ(StartVoiceChat(kVoiceChatA), 1u);
  ASSERT_EQ(StartVoiceChat(kVoiceChatB), 1u);
  ASSERT_EQ(OpenNotificationListener(kVoiceChatA), 1u);
  ASSERT_EQ(OpenNotificationListener(kVoiceChatB), 1u);
  EXPECT_EQ(IsLocalHeadsetPresent(kVoiceChatA), 1u);
  EXPECT_EQ(IsLocalPlayerTalking(kVoiceChatA), 1u);
  // B hears A (this test's user stands for A's).
  ASSERT_EQ(AddRemoteTalker(kVoiceChatB, own_), 1u);
  EXPECT_EQ(IsTalkerMuted(kVoiceChatB, own_), 0u);
  int messages = 0;
  std::vector<int16_t> heard;
  for (int frame = 0; frame < 120; ++frame) {
    Ms(12);
    messages += TalkerFrame() ? 1 : 0;
    const std::vector<int16_t> more = console::TakeRemoteVoice(own_);
    heard.insert(heard.end(), more.begin(), more.end());
  }
  EXPECT_GT(messages, 50);
  ASSERT_GT(heard.size(), 4000u);
  EXPECT_NEAR(Frequency(heard), kTone, kTone * 0.02);
  // Mixed into the output: the first frames of a mix carry the voice.
  Ms(12);
  TalkerFrame();
  std::vector<float> frames(6 * 480, 0.0f);
  console::MixVoiceChat(frames.data(), 480, 6);
  float peak = 0;
  for (std::size_t i = 0; i < frames.size(); i += 6) peak = std::max(peak, std::abs(frames[i]));
  EXPECT_GT(peak, 0.1f);

  // A's user muted on B's console: the notification re-queries, and A
  // stays silent.
  console::SetMutedUsers(0, {own_});
  console::PostNotification(kNotifyMuteListChanged, 0);
  PollVoiceChat(kVoiceChatB);
  EXPECT_EQ(IsTalkerMuted(kVoiceChatB, own_), 1u);
  console::TakeRemoteVoice(own_);
  for (int frame = 0; frame < 20; ++frame) {
    Ms(12);
    TalkerFrame();
  }
  EXPECT_TRUE(console::TakeRemoteVoice(own_).empty());
  EXPECT_EQ(IsRemotePlayerTalking(kVoiceChatB, own_), 0u);
  // Unmuted: heard again.
  console::SetMutedUsers(0, {});
  console::PostNotification(kNotifyMuteListChanged, 0);
  PollVoiceChat(kVoiceChatB);
  EXPECT_EQ(IsTalkerMuted(kVoiceChatB, own_), 0u);
  Ms(12);
  TalkerFrame();
  EXPECT_FALSE(console::TakeRemoteVoice(own_).empty());
}

TEST_F(VoiceChatTest, ThePollSendsAbove70BufferedBytesAtOnceAndOtherwiseAfter200Ms) {
  ASSERT_EQ(StartVoiceChat(kVoiceChatA), 1u);
  ASSERT_EQ(OpenNotificationListener(kVoiceChatA), 1u);
  // 62 buffered and one millisecond of voice (8 bytes): 70, not yet due.
  V(kVoiceChatA).buffered = 62;
  Ms(1);
  EXPECT_EQ(PollVoiceChat(kVoiceChatA), 0u);
  EXPECT_EQ(V(kVoiceChatA).buffered, 70u);
  // Another millisecond: 78, due at once.
  Ms(1);
  EXPECT_EQ(PollVoiceChat(kVoiceChatA), 1u);
  EXPECT_EQ(V(kVoiceChatA).buffered, 78u);
  BuildMessageType14(kVoiceChatA, kVoiceChatMessage);
  EXPECT_EQ(Load<uint16_t>(kVoiceChatMessage + kVoiceCountOffset), 78u);
  EXPECT_EQ(GetMessageWireLength(kVoiceChatMessage), 88u);
  EXPECT_EQ(V(kVoiceChatA).buffered, 0u);
  // 91 buffered: nothing fetched, due.
  V(kVoiceChatA).buffered = 91;
  Ms(5);
  EXPECT_EQ(PollVoiceChat(kVoiceChatA), 1u);
  EXPECT_EQ(V(kVoiceChatA).buffered, 91u);
  // A few bytes wait for 200 ms after the last message.
  BuildMessageType14(kVoiceChatA, kVoiceChatMessage);
  console::SetVoiceTone(0);  // the headset unplugged: nothing more comes
  V(kVoiceChatA).buffered = 10;
  Ms(200);
  EXPECT_EQ(PollVoiceChat(kVoiceChatA), 0u);
  Ms(1);
  EXPECT_EQ(PollVoiceChat(kVoiceChatA), 1u);
  // Nothing buffered: never due.
  V(kVoiceChatA).buffered = 0;
  Ms(5000);
  EXPECT_EQ(PollVoiceChat(kVoiceChatA), 0u);
}

TEST_F(VoiceChatTest, RemoteTalkersGetTheirMuteStateOnlyWhileActiveAndTheMuteListKeepsEachIdOnce) {
  console::SetMutedUsers(0, {0x77});
  // No local talker: nothing registered.
  EXPECT_EQ(AddRemoteTalker(kVoiceChatA, 0x77), 0u);
  // Inactive (the start refused without an online user) but a user recorded:
  // registered, no mute query.
  V(kVoiceChatA).localUser = 0;
  EXPECT_EQ(AddRemoteTalker(kVoiceChatA, 0x77), 1u);
  EXPECT_EQ(IsTalkerMuted(kVoiceChatA, 0x77), 0u);
  ASSERT_EQ(StartVoiceChat(kVoiceChatA), 1u);
  EXPECT_EQ(AddRemoteTalker(kVoiceChatA, 0x77), 1u);
  EXPECT_EQ(AddRemoteTalker(kVoiceChatA, 0x77), 1u);
  EXPECT_EQ(IsTalkerMuted(kVoiceChatA, 0x77), 1u);
  EXPECT_EQ(V(kVoiceChatA).muteCount, 1u);
  // Voice from a muted talker is taken and never played.
  WriteBE<uint16_t>(kVoiceChatBuffer, 3);
  EXPECT_EQ(SubmitIncomingVoice(kVoiceChatA, kVoiceChatBuffer, 0x77), 1u);
  EXPECT_TRUE(console::TakeRemoteVoice(0x77).empty());
  // A failed mute query: 0, the state as it was.
  console::SetMuteQueryResult(1627);
  EXPECT_EQ(AddRemoteTalker(kVoiceChatA, 0x78), 0u);
  EXPECT_EQ(RefreshMuteList(kVoiceChatA), 0u);
  EXPECT_EQ(IsTalkerMuted(kVoiceChatA, 0x77), 1u);
  console::SetMuteQueryResult(0);
  EXPECT_EQ(RemoveRemoteTalker(kVoiceChatA, 0x77), 1u);
  EXPECT_EQ(IsTalkerMuted(kVoiceChatA, 0x77), 0u);
  EXPECT_EQ(V(kVoiceChatA).muteCount, 0u);
  // An empty message submits an empty block; one from an unknown talker fails.
  WriteBE<uint16_t>(kVoiceChatBuffer, 0);
  EXPECT_EQ(SubmitIncomingVoice(kVoiceChatA, kVoiceChatBuffer, 0x78), 1u);
  EXPECT_EQ(SubmitIncomingVoice(kVoiceChatA, kVoiceChatBuffer, 0x99), 0u);
  // Stopped: every talker unregistered, inactive, the listener closed.
  ASSERT_EQ(OpenNotificationListener(kVoiceChatA), 1u);
  StopVoiceChat(kVoiceChatA);
  EXPECT_EQ(V(kVoiceChatA).active, 0);
  EXPECT_EQ(V(kVoiceChatA).localUser, -1);
  EXPECT_EQ(V(kVoiceChatA).listener, 0xFFFFFFFFu);
  EXPECT_EQ(SubmitIncomingVoice(kVoiceChatA, kVoiceChatBuffer, 0x78), 0u);
  // Nobody online: the start fails.
  SignOut();
  EXPECT_EQ(StartVoiceChat(kVoiceChatA), 0u);
  EXPECT_EQ(IsLocalPlayerTalking(kVoiceChatA), 0u);
}

TEST_F(VoiceChatTest, WithoutAnEngineTheRoutinesDoNothing) {
  StopOnlineServices();
  Store<uint32_t>(kVoiceEngineAddress, 0);
  EXPECT_EQ(StartVoiceChat(kVoiceChatA), 0u);
  V(kVoiceChatA).localUser = 0;
  EXPECT_EQ(AddRemoteTalker(kVoiceChatA, 0x77), 0u);
  WriteBE<uint16_t>(kVoiceChatBuffer, 5);
  EXPECT_EQ(SubmitIncomingVoice(kVoiceChatA, kVoiceChatBuffer, 0x77), 0u);
  EXPECT_EQ(PollVoiceChat(kVoiceChatA), 0u);
  EXPECT_EQ(IsLocalHeadsetPresent(kVoiceChatA), 0u);
}

TEST(MuLaw, EncodingKeepsTheSignAndTheLevelWithinItsStep) {
  for (int32_t s = -32768; s <= 32767; s += 97) {
    const int16_t d = console::MuLawDecode(console::MuLawEncode(int16_t(s)));
    EXPECT_LE(std::abs(d - s), std::max(8, std::abs(s) / 16)) << s;
    if (std::abs(s) > 8) {
      EXPECT_EQ(d < 0, s < 0) << s;
    }
  }
}

}  // namespace
