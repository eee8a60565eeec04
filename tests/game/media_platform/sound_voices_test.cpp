// The sound voice engine over the console audio library on its manual
// clock: start and refill of the packet ring, the mix it gives, scheduling,
// pause, rate, end, position, refusals, and the channel-map levels.
#include "game/media_platform/sound_voices.h"

#include <cmath>
#include <vector>

#include "console/audio.h"
#include "game/media_platform/voice_layer.h"
#include "game/media_platform/voice_outputs.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "media_test.h"

namespace media_test {
namespace {

using namespace game;

// Guest memory where Ring() lays its rings one after another. The operations below read and write
// guest addresses, so the test data has to live there too.
constexpr uint32_t kRingMemory = kBuffers;       // channel rings
constexpr int32_t kRingSize = 0x20000;           // 65,536 samples each
// Room reserved behind each ring's 0x20000 bytes. Ring() must count it in the spacing, or one
// ring's overhang would lie over the next ring's samples.
constexpr int32_t kOverhang = 8224;
constexpr uint32_t kOut = kWords;                 // out words of the operations
// The out words, the span and the queue list are kept 0x100 bytes apart, so a helper that writes
// its result to kOut can't damage a span or a queue list still in use.
constexpr uint32_t kSpan = kWords + 0x100;
constexpr uint32_t kQueues = kWords + 0x200;
// 8,224 bytes are 4,112 samples of 16 bits, which is why many tests feed exactly 4,112: that is
// one full step of a channel.
constexpr int32_t kLimit = 8224;                  // the output layer's step byte limit

// Fixture for the engine alone. It brings up the ring buffers, the voice layer and the audio
// library, and its helpers wrap the guest-memory calls. Tests built on it step voices themselves
// and then call FinishVoiceUpdate() to let scheduled voices start.
class SoundVoices_ : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMovieSoundRoutines);
    Claim(kStreamBufferDataBlock, kOwnDataBlockSize);
    WriteMovieSoundData();
    InitRingStreamBuffers();
    ASSERT_EQ(VoiceLayerInitialize(), 0);
    // With the manual clock, audio time moves only when Mix() renders frames. This is what lets
    // the tests expect exact counts of packets and exact positions.
    console::UseManualAudioClock(true);
    console::UseRawAudioOutputForTesting(true);
    ASSERT_EQ(console::XAudioInitializeEntry(0), console::kAudioOk);
  }
  void TearDown() override {
    // Voices go first, while the audio library that holds their audio voices and the rings they
    // read from are still up. The rest is then taken down in the reverse order of SetUp().
    for (uint32_t v : voices_) DestroySoundVoiceLocked(v);
    console::XAudioShutDownEntry();
    console::UseRawAudioOutputForTesting(false);
    VoiceLayerFinalize();
    FinalizeRingStreamBuffers();
    MediaTest::TearDown();
  }

  // Gives a view of the record in guest memory, not a copy, so a field read after a step or a mix
  // shows the engine's current value.
  SoundOutputVoice& V(uint32_t record) { return *rex::GuestRef<SoundOutputVoice>(record); }
  int64_t Submitted(uint32_t record) { return V(record).submitted; }
  int64_t Completed(uint32_t record) { return V(record).completed; }

  uint32_t Ring() {
    // Every call takes a fresh area: the second ring starts 131,072 + 8,224 + 64 = 139,360 bytes
    // after the first.
    const uint32_t base = kRingMemory + ring_count_++ * uint32_t(kRingSize + kOverhang + 64);
    const uint32_t ring = CreateRingStreamBuffer(base, kRingSize, kOverhang);
    EXPECT_NE(ring, 0u);
    return ring;
  }
  // Puts samples into a ring's data lane (big-endian 16-bit).
  void Feed(uint32_t ring, const std::vector<int16_t>& samples) {
    std::size_t at = 0;
    while (at < samples.size()) {
      // Lane 0 hands out free room and lane 1 takes filled data. The span may be shorter than
      // asked for, so the loop repeats with what is left until every sample is in.
      TakeRegion(ring, 0, int32_t(2 * (samples.size() - at)), kSpan);
      const DataSpan span = *rex::GuestRef<DataSpan>(kSpan);
      // An empty span would leave the index where it is and the loop would never end, so a full
      // ring fails here.
      ASSERT_GT(span.length, 0) << "the ring is full";
      for (int32_t i = 0; i < span.length / 2; ++i) WriteBE<int16_t>(span.address + 2 * uint32_t(i), samples[at++]);
      PutRegion(ring, 1, kSpan);
    }
  }
  // A voice over the rings (one or two), with the output layer's limit.
  uint32_t Voice(std::vector<uint32_t> rings) {
    EXPECT_EQ(CreateSoundVoiceLocked(kOut), 0);
    // The record address must be read at once, because the other helpers reuse kOut for their own
    // results.
    const uint32_t record = ReadBE<uint32_t>(kOut);
    EXPECT_NE(record, 0u);
    for (std::size_t i = 0; i < rings.size(); ++i) WriteBE<uint32_t>(kQueues + 4 * uint32_t(i), rings[i]);
    EXPECT_EQ(SetSoundVoiceSources(record, kQueues, int32_t(rings.size()), kLimit), 0);
    // Registers the voice for TearDown(). A test that destroys its voice itself must take it off
    // this list first.
    voices_.push_back(record);
    return record;
  }
  // Mixes frames; the six channels of each.
  std::vector<float> Mix(uint32_t frames) {
    std::vector<float> out(std::size_t(frames) * console::kAudioChannels);
    console::RenderAudioFrames(out.data(), frames);
    // Completions are waited for before returning, so the completed counts and queue lengths a
    // test reads next already include the packets just played.
    console::WaitForAudioCompletions();
    return out;
  }
  static std::vector<int16_t> Ramp(int32_t count, int16_t start, int16_t step) {
    std::vector<int16_t> ramp(static_cast<std::size_t>(count));
    // The cast wraps past the 16-bit range: in a ramp from 0 with step 1, sample 32,768 becomes
    // -32,768. Tests compare against the ramp's own values, so the wrap does not disturb them.
    for (int32_t i = 0; i < count; ++i) ramp[static_cast<std::size_t>(i)] = int16_t(start + i * step);
    return ramp;
  }
  int32_t State(uint32_t record) {
    // Overwrites kOut, as Position() and Status() do, so a value left there by an earlier call is
    // lost.
    GetSoundVoiceState(record, kOut);
    return ReadBE<int32_t>(kOut);
  }
  int64_t Position(uint32_t record) {
    EXPECT_EQ(GetVoicePositionLocked(record, kOut), 0);
    return ReadBE<int64_t>(kOut);
  }
  uint8_t Status(uint32_t record) {
    console::AudioVoiceGetStatus(V(record).audioVoice, kOut);
    return ReadBE<uint8_t>(kOut);
  }

  std::vector<uint32_t> voices_;
  uint32_t ring_count_ = 0;
};

TEST_F(SoundVoices_, ARampMixedAtGainOneIsTheRampOnTheFrontSpeakers) {
  const uint32_t left = Ring(), right = Ring();
  // The two ramps differ in start and direction, so swapped or mixed-up channels would show as
  // wrong samples.
  const auto l = Ramp(5000, -2500, 1), r = Ramp(5000, 3000, -1);
  Feed(left, l);
  Feed(right, r);
  const uint32_t voice = Voice({left, right});
  ASSERT_EQ(StartSoundVoice(voice), 0);
  EXPECT_EQ(State(voice), kSoundVoiceStarting);
  StepSoundVoice(voice);
  EXPECT_EQ(State(voice), kSoundVoicePlaying);
  // The step takes 8,224 bytes a channel: 4,112 frames, 16 whole packets;
  // the 16 frames left over wait in the rings.
  EXPECT_EQ(Submitted(voice), 16);
  // 904 samples a channel stay behind, 1,808 bytes: whole packets only are taken as long as the
  // end isn't marked.
  EXPECT_EQ(GetAvailable(left, 1), 2 * (5000 - 4096));
  const auto packets = console::QueuedAudioPacketsForTesting(V(voice).audioVoice);
  ASSERT_EQ(packets.size(), 16u);
  for (uint32_t k = 0; k < 16; ++k) {
    // The packets lie inside the voice record, from byte 8 on. One slot is 256 frames x 2 channels
    // x 2 bytes = 1,024 bytes, so slot 3 starts at byte 3,080.
    EXPECT_EQ(packets[k].data, voice + 8 + 1024 * k) << "packet " << k << " in slot " << k;
    EXPECT_EQ(packets[k].size, 1024u);
    // The completion value is the slot's index, not a running packet number.
    EXPECT_EQ(packets[k].completion, k);
    EXPECT_FALSE(packets[k].last);
  }
  // This mix must also use up nothing: after the update the first frame heard is still sample 0.
  EXPECT_EQ(Mix(256), std::vector<float>(256 * 6, 0.0f)) << "scheduled, not started before the update";
  FinishVoiceUpdate();
  const auto mix = Mix(4096);
  for (uint32_t f = 0; f < 4096; ++f) {
    // Exact comparison is sound here, since a 16-bit value divided by 32,768 fits a float without
    // rounding.
    ASSERT_EQ(mix[f * 6 + 0], float(l[f]) / 32768.0f) << "left, frame " << f;
    ASSERT_EQ(mix[f * 6 + 1], float(r[f]) / 32768.0f) << "right, frame " << f;
    for (uint32_t s = 2; s < 6; ++s) ASSERT_EQ(mix[f * 6 + s], 0.0f) << "speaker " << s;
  }
  EXPECT_EQ(Completed(voice), 16);
  EXPECT_EQ(Position(voice), 4096);
}

TEST_F(SoundVoices_, AStartingVoiceWaitsForEightyPercentOfItsLimitUnlessItsEndIsMarked) {
  const uint32_t ring = Ring();
  const uint32_t voice = Voice({ring});
  // The threshold is computed in whole numbers: 65,792 / 10 gives 6,579 bytes. 3,289 samples miss
  // it by one byte, and the single sample fed below brings 6,580.
  Feed(ring, Ramp(3289, 1, 1));  // 6,578 bytes: one short of 8,224 x 8 / 10
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  EXPECT_EQ(State(voice), kSoundVoiceStarting);
  EXPECT_EQ(Submitted(voice), 0);
  Feed(ring, {7});
  StepSoundVoice(voice);
  EXPECT_EQ(State(voice), kSoundVoicePlaying);
  EXPECT_EQ(Submitted(voice), 12) << "3,290 frames: 12 whole packets";
  // 3,290 - 3,072 leaves 218 samples, or 436 bytes, in the ring.
  EXPECT_EQ(GetAvailable(ring, 1), 2 * (3290 - 12 * 256)) << "the remainder stays queued";

  // With the end flag, a few frames start the voice, the short packet too.
  const uint32_t other = Ring();
  const uint32_t short_voice = Voice({other});
  Feed(other, Ramp(300, 1, 1));
  StartSoundVoice(short_voice);
  // The end is marked before the first step. Without it 600 bytes would be far below the start
  // threshold and the voice would go on waiting.
  MarkSoundVoiceEnd(short_voice);
  StepSoundVoice(short_voice);
  EXPECT_EQ(State(short_voice), kSoundVoicePlaying);
  const auto packets = console::QueuedAudioPacketsForTesting(V(short_voice).audioVoice);
  ASSERT_EQ(packets.size(), 2u);
  // 300 - 256 = 44 frames, at 4 bytes for a left and right pair.
  EXPECT_EQ(packets[1].size, 44u * 4);
  EXPECT_EQ(GetAvailable(other, 1), 0);
}

TEST_F(SoundVoices_, AMonoVoiceWritesSilenceIntoEveryRightSample) {
  const uint32_t ring = Ring();
  const auto samples = Ramp(4112, 100, 3);
  Feed(ring, samples);
  const uint32_t voice = Voice({ring});
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  ASSERT_EQ(Submitted(voice), 16);
  for (uint32_t f = 0; f < 16 * 256; ++f) {
    // Reads the packet memory in the record itself: each frame holds the left sample at byte 0 and
    // the right at byte 2, both big-endian. A slot keeps whatever was there before unless the
    // right half is written too.
    ASSERT_EQ(ReadBE<int16_t>(voice + 8 + 4 * f), samples[f]);
    ASSERT_EQ(ReadBE<int16_t>(voice + 8 + 4 * f + 2), 0) << "frame " << f;
  }
  FinishVoiceUpdate();
  const auto mix = Mix(512);
  for (uint32_t f = 0; f < 512; ++f) ASSERT_EQ(mix[f * 6 + 1], 0.0f);
}

TEST_F(SoundVoices_, Packet128GoesIntoSlotZeroOnlyAfterACompletionFreedIt) {
  const uint32_t left = Ring(), right = Ring();
  const auto l = Ramp(40000, 0, 1), r = Ramp(40000, 0, -1);
  Feed(left, l);
  Feed(right, r);
  const uint32_t voice = Voice({left, right});
  StartSoundVoice(voice);
  // Eight steps take 8 x 4,096 = 32,768 of the 40,000 frames, so the ninth is stopped by the lack
  // of a slot and not by a lack of samples.
  for (int step = 0; step < 9; ++step) StepSoundVoice(voice);
  EXPECT_EQ(Submitted(voice), 128) << "eight steps of 16 packets fill the ring; the ninth finds no free slot";
  EXPECT_EQ(V(voice).refilled, 0);
  FinishVoiceUpdate();
  // Exactly one packet's worth of frames, so that one slot and no more becomes free.
  Mix(256);
  EXPECT_EQ(Completed(voice), 1);
  StepSoundVoice(voice);
  EXPECT_EQ(Submitted(voice), 129);
  // Moves from 0 to 1 with the first packet written into a slot that has already been played.
  EXPECT_EQ(V(voice).refilled, 1);
  const auto packets = console::QueuedAudioPacketsForTesting(V(voice).audioVoice);
  // 127 packets still waiting plus the new one.
  ASSERT_EQ(packets.size(), 128u);
  EXPECT_EQ(packets.back().data, voice + 8) << "slot 0 again";
  EXPECT_EQ(packets.back().completion, 0u);
  // The refilled packet holds frames 32,768 to 33,023 and plays in turn.
  const auto mix = Mix(128 * 256);
  // A stride of 97 samples the long mix at changing places within the packets. The last two
  // checks, f = 32,592 and 32,689, fall in the refilled packet.
  for (uint32_t f = 0; f < 128 * 256; f += 97) {
    ASSERT_EQ(mix[f * 6], float(l[256 + f]) / 32768.0f) << "frame " << 256 + f;
  }
}

TEST_F(SoundVoices_, VoicesScheduledInOnePassStartWithTheSameSample) {
  const uint32_t a = Ring(), b = Ring();
  Feed(a, Ramp(4112, 1000, 1));
  // The second ramp is the negative of the first, so the voices cancel only when they run in step.
  // A shift of a single frame would leave 1/32,768 in the mix.
  Feed(b, Ramp(4112, -1000, -1));
  const uint32_t first = Voice({a}), second = Voice({b});
  StartSoundVoice(first);
  StepSoundVoice(first);
  EXPECT_EQ(Mix(100), std::vector<float>(600, 0.0f)) << "the first waits for the update";
  StartSoundVoice(second);
  StepSoundVoice(second);
  FinishVoiceUpdate();
  // Both on the left speaker: their sum is 0 in every frame.
  const auto mix = Mix(1000);
  for (uint32_t f = 0; f < 1000; ++f) ASSERT_EQ(mix[f * 6], 0.0f) << "frame " << f;
  EXPECT_EQ(Position(first), 1000);
  EXPECT_EQ(Position(second), 1000);
}

TEST_F(SoundVoices_, APausedVoiceKeepsItsPacketsAndResumesWhereItStopped) {
  const uint32_t ring = Ring();
  const auto samples = Ramp(4112, 10, 1);
  Feed(ring, samples);
  const uint32_t voice = Voice({ring});
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  FinishVoiceUpdate();
  // 256 frames finish packet 0 and the other 44 are taken from packet 1. The pause therefore falls
  // inside a packet, and 15 of the 16 remain queued.
  Mix(300);
  PauseSoundVoice(voice);
  StepSoundVoice(voice);
  EXPECT_EQ(Status(voice) & console::kAudioVoiceActive, 0);
  EXPECT_EQ(console::QueuedAudioPacketsForTesting(V(voice).audioVoice).size(), 15u) << "the queue stays";
  EXPECT_EQ(Mix(256), std::vector<float>(256 * 6, 0.0f));
  StepSoundVoice(voice);
  EXPECT_EQ(Status(voice) & console::kAudioVoiceActive, 0) << "still held";
  ResumeSoundVoice(voice);
  StepSoundVoice(voice);
  // The resumed voice is started again by the update, like a new one, and must go on at sample
  // 300, not at the start of packet 1.
  FinishVoiceUpdate();
  const auto mix = Mix(10);
  for (uint32_t f = 0; f < 10; ++f) EXPECT_EQ(mix[f * 6], float(samples[300 + f]) / 32768.0f);

  // A paused starting voice stays starting.
  const uint32_t other = Ring();
  Feed(other, Ramp(4112, 1, 1));
  const uint32_t held = Voice({other});
  // Paused before it is started: the full step of data in its ring would otherwise be enough to
  // make it play.
  PauseSoundVoice(held);
  StartSoundVoice(held);
  StepSoundVoice(held);
  EXPECT_EQ(State(held), kSoundVoiceStarting);
  EXPECT_EQ(Submitted(held), 0);
}

TEST_F(SoundVoices_, ADifferentRateIsAppliedAtTheNextStepAndPlaysAtItsTrueSpeed) {
  const uint32_t ring = Ring();
  Feed(ring, Ramp(4112, 0, 2));
  const uint32_t voice = Voice({ring});
  SetSoundVoiceRate(voice, 48000);
  EXPECT_EQ(V(voice).requestedRate, 48000);
  SetSoundVoiceRate(voice, 24000);
  EXPECT_EQ(V(voice).requestedRate, 24000);
  // Reports the rate in effect, while requestedRate holds the one waiting for the next step.
  GetSoundVoiceRate(voice, kOut);
  EXPECT_EQ(ReadBE<int32_t>(kOut), 48000) << "not before a step";
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  GetSoundVoiceRate(voice, kOut);
  EXPECT_EQ(ReadBE<int32_t>(kOut), 24000);
  FinishVoiceUpdate();
  const auto mix = Mix(512);
  // Half speed: frame 2k of the mix is sample k (2k x 2 / 32768), the odd
  // frames lie halfway between.
  for (uint32_t f = 0; f < 512; f += 2) ASSERT_EQ(mix[f * 6], float(2 * (f / 2)) / 32768.0f) << "frame " << f;
  // The position counts source frames, not output frames: 512 frames at 48,000 use 256 at 24,000.
  EXPECT_EQ(Position(voice), 256);
}

TEST_F(SoundVoices_, WithItsEndMarkedTheVoiceEndsOncePlayedPastItsLastPacket) {
  const uint32_t ring = Ring();
  Feed(ring, Ramp(4096 + 300, 1, 1));
  const uint32_t voice = Voice({ring});
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  // The first step takes 16 whole packets, 4,096 frames, and leaves the 300 for after the end is
  // marked.
  ASSERT_EQ(Submitted(voice), 16);
  MarkSoundVoiceEnd(voice);
  StepSoundVoice(voice);
  EXPECT_EQ(Submitted(voice), 18) << "300 frames: one whole packet and a short one";
  FinishVoiceUpdate();
  // Plays 4,352 of the 4,396 frames, up to the start of the short packet.
  Mix(17 * 256);
  StepSoundVoice(voice);
  EXPECT_EQ(State(voice), kSoundVoicePlaying) << "the short packet is not played yet";
  Mix(44);
  EXPECT_EQ(Completed(voice), 18);
  // 4,608 is reported though 4,396 frames were fed, because the position is built from whole
  // completed packets here.
  EXPECT_EQ(Position(voice), 18 * 256) << "a short last packet counts as 256 frames";
  StepSoundVoice(voice);
  EXPECT_EQ(State(voice), kSoundVoiceEnded);
  // The mark is used up by the end, and a further step leaves the ended state alone.
  EXPECT_EQ(V(voice).endFlag, 0);
  StepSoundVoice(voice);
  EXPECT_EQ(State(voice), kSoundVoiceEnded);
}

TEST_F(SoundVoices_, AStopDropsThePacketsAndTheirCompletionsAreNotCounted) {
  const uint32_t ring = Ring();
  Feed(ring, Ramp(20000, 1, 1));
  const uint32_t voice = Voice({ring});
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  FinishVoiceUpdate();
  // 600 = 2 x 256 + 88: two packets are complete and the third is under way when the stop comes,
  // which leaves 14 to flush.
  Mix(600);
  EXPECT_EQ(Completed(voice), 2);
  ASSERT_EQ(StopSoundVoice(voice), 0);
  EXPECT_EQ(State(voice), kSoundVoiceStopped);
  EXPECT_EQ(Submitted(voice), 0);
  EXPECT_EQ(Completed(voice), 2) << "the 14 flushed packets are not counted";
  EXPECT_TRUE(console::QueuedAudioPacketsForTesting(V(voice).audioVoice).empty());
  StepSoundVoice(voice);
  EXPECT_EQ(State(voice), kSoundVoiceStopped);
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  // The restart needs no new feeding: 20,000 - 4,096 samples are still in the ring after the stop.
  // The completed and refilled counts begin again at 0.
  EXPECT_EQ(Submitted(voice), 16);
  EXPECT_EQ(Completed(voice), 0);
  EXPECT_EQ(V(voice).refilled, 0);
}

TEST_F(SoundVoices_, BadRecordsAndArgumentsAreRefusedWithTheirMessages) {
  const uint32_t ring = Ring();
  const uint32_t voice = Voice({ring});
  struct Case {
    const char* name;
    int32_t result;
    const char* fragment;
  };
  WriteBE<uint32_t>(kQueues, ring);
  // The calls run while this table is built, in the order written, so all refusals have happened
  // before the first check below.
  const Case cases[] = {
      {"start of a null record", StartSoundVoice(0), "start: no voice record"},
      {"create without an out reference", CreateSoundVoice(0), "no out reference"},
      {"sources of 3 channels", SetSoundVoiceSources(voice, kQueues, 3, kLimit), "3 channels"},
      {"sources without queues", SetSoundVoiceSources(voice, 0, 1, kLimit), "sources: no voice record"},
      {"channel count 0", SetSoundVoiceChannelCount(voice, 0), "channel count: 0"},
      {"level of input 2", SetVoiceChannelLevel(voice, 2, 0, 0.0f), "input channel 2"},
      {"level of speaker 6", SetVoiceChannelLevel(voice, 0, 6, 0.0f), "speaker 6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, -1) << c.name;
    // Each fragment must be found exactly once, which shows both that the refusal was reported and
    // that no other case gave the same line.
    EXPECT_EQ(MediaLinesContaining(c.fragment), 1) << c.name;
  }
  EXPECT_EQ(V(voice).channelCount, 1) << "nothing stored by the refusals";
  EXPECT_EQ(V(voice).queues[0], ring);
  const uint32_t dead = Voice({ring});
  // Taken off the list so that TearDown() doesn't destroy the record a second time.
  voices_.pop_back();
  ASSERT_EQ(DestroySoundVoiceLocked(dead), 0);
  EXPECT_EQ(StepSoundVoice(dead), -1);
  EXPECT_EQ(MediaLinesContaining("step: the voice record is not alive"), 1);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 1u) << "its audio voice released";
}

TEST_F(SoundVoices_, AChannelLevelSetsOneMapEntryAndItsGainFollowsTheLevel) {
  const uint32_t left = Ring(), right = Ring();
  Feed(left, Ramp(4112, 0, 4));
  Feed(right, Ramp(4112, 0, -4));
  const uint32_t voice = Voice({left, right});
  // 0 (full) on speaker 2 from input 0; -6.02 dB on speaker 4 from input 1;
  // the floor level silences input 0 on speaker 0.
  ASSERT_EQ(SetVoiceChannelLevelLocked(voice, 0, 2, VoiceLevelFromValue(0)), 0);
  ASSERT_EQ(SetVoiceChannelLevelLocked(voice, 1, 4, VoiceLevelFromValue(-602)), 0);
  ASSERT_EQ(SetVoiceChannelLevelLocked(voice, 0, 0, VoiceConstants()->floorLevel), 0);
  const float half = VoiceGainOfLevel(VoiceLevelFromValue(-602));
  EXPECT_NEAR(half, 0.5f, 0.001f);
  EXPECT_EQ(V(voice).channelMap[2].gain, 1.0f);
  // The map holds six entries for each input: input 1 on speaker 4 is entry 1 x 6 + 4 = 10.
  EXPECT_EQ(V(voice).channelMap[10].gain, half);
  EXPECT_EQ(V(voice).channelMap[0].gain, 0.0f);
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  FinishVoiceUpdate();
  const auto mix = Mix(256);
  for (uint32_t f = 0; f < 256; ++f) {
    EXPECT_EQ(mix[f * 6 + 0], 0.0f);
    // Input 1 still reaches speaker 1 at full gain, as its own entry there was not changed. The
    // cast to signed matters: -4 times an unsigned frame number would wrap to a huge value.
    EXPECT_EQ(mix[f * 6 + 1], float(-4 * int32_t(f)) / 32768.0f);
    EXPECT_EQ(mix[f * 6 + 2], float(4 * f) / 32768.0f);
    EXPECT_EQ(mix[f * 6 + 4], float(-4 * int32_t(f)) / 32768.0f * half);
  }
  // The floor and just above it.
  const VoiceLayerConstants& c = *VoiceConstants();
  EXPECT_EQ(VoiceGainOfLevel(c.floorLevel), c.floorGain);
  EXPECT_EQ(VoiceGainOfLevel(-95.99f), float(std::pow(10.0, 0.05 * double(-95.99f))));
  // The volume scales the whole voice.
  SetVoiceVolume(voice, VoiceLevelFromValue(-602));
  const auto quieter = Mix(16);
  // 256 frames were mixed before, so frame 8 of this mix is sample 264, value 1,056. It is halved
  // without another step or update.
  EXPECT_FLOAT_EQ(quieter[6 * 8 + 2], float(4 * (256 + 8)) / 32768.0f * half);
}

// The output layer's slots over the engine.
class VoiceOutputs_ : public SoundVoices_ {
 protected:
  void SetUp() override {
    SoundVoices_::SetUp();
    // Needs the voice layer and the audio library already running, so it comes after the base
    // set-up. The tear-down releases the slots' voices before the base shuts those down.
    VoiceOutInit();
  }
  void TearDown() override {
    VoiceOutShutdown();
    SoundVoices_::TearDown();
  }
  uint32_t Output(std::vector<uint32_t> rings) {
    // The voice made here belongs to its slot and is not put on voices_. It goes away with
    // VoiceOutRelease() or the last VoiceOutShutdown().
    for (std::size_t i = 0; i < rings.size(); ++i) WriteBE<uint32_t>(kQueues + 4 * uint32_t(i), rings[i]);
    return VoiceOutCreate(kQueues, int32_t(rings.size()));
  }
  // Goes from the slot to its engine record. The slot must hold a voice, so the tests on bare
  // slots don't use it.
  SoundOutputVoice& E(uint32_t slot) { return V(SlotAt(slot)->voice); }
  float Gain(uint32_t slot, int input, int speaker) { return E(slot).channelMap[input * 6 + speaker].gain; }
};

TEST_F(VoiceOutputs_, ThirtyTwoSlotsAtMostEachWithItsVoice) {
  const uint32_t ring = Ring();
  std::vector<uint32_t> slots;
  // All voices share one ring. That is harmless here because none is started or stepped, so
  // nothing is taken from it.
  for (int i = 0; i < 32; ++i) slots.push_back(Output({ring}));
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(slots[std::size_t(i)], SoundOutputSlotAddress(uint32_t(i)));
    EXPECT_EQ(SlotAt(slots[std::size_t(i)])->channelCount, 1);
    EXPECT_EQ(E(slots[std::size_t(i)]).stepByteLimit, 8224);
    EXPECT_EQ(E(slots[std::size_t(i)]).queues[0], ring);
  }
  EXPECT_EQ(Output({ring}), 0u) << "the 33rd";
  VoiceOutRelease(slots[5]);
  EXPECT_EQ(SlotAt(slots[5])->inUse, 0);
  EXPECT_EQ(SlotAt(slots[5])->voice, 0u);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 31u);
  EXPECT_EQ(Output({ring, ring}), slots[5]) << "the first free slot again";
  EXPECT_EQ(SlotAt(slots[5])->channelCount, 2);
}

TEST_F(VoiceOutputs_, TheStateIsPlayingOnlyAndRunningMovesTheVoice) {
  const uint32_t ring = Ring();
  Feed(ring, Ramp(4112, 1, 1));
  const uint32_t slot = Output({ring});
  EXPECT_EQ(VoiceOutGetState(slot), 0);
  VoiceOutSetRunning(slot, 1);
  EXPECT_EQ(E(slot).state, kSoundVoiceStarting);
  EXPECT_EQ(VoiceOutGetState(slot), 0) << "starting";
  // One server call does both halves that the engine tests do by hand: it steps the slots' voices
  // and then starts the scheduled ones.
  VoiceOutExecuteServer();
  EXPECT_EQ(VoiceOutGetState(slot), 2);
  VoiceOutStopIfFlag(slot, 0);
  EXPECT_EQ(VoiceOutGetState(slot), 2) << "flag 0 does nothing";
  // The state is written straight into the record to reach the ended case without playing the
  // voice out.
  E(slot).state = kSoundVoiceEnded;
  EXPECT_EQ(VoiceOutGetState(slot), 0) << "ended";
  E(slot).state = kSoundVoicePlaying;
  VoiceOutSetRunning(slot, 2);
  EXPECT_EQ(E(slot).state, kSoundVoiceStopped) << "any flag but 1 stops";
  EXPECT_EQ(VoiceOutMaxValue(slot), 0x7FFFFFFF);
  // The 16 samples that did not fill a packet are still counted after the stop.
  EXPECT_EQ(VoiceOutGetQueuedSamples(slot), 4112 - 16 * 256);
  // A slot without a voice: nothing written, nothing done.
  WriteBE<uint32_t>(kOut, 7);
  WriteBE<uint32_t>(kOut + 4, 7);
  // Marks a slot as used by hand, with its voice left at 0. The 7s written above would show any
  // write to the out words.
  SlotAt(SoundOutputSlotAddress(9))->inUse = 1;
  VoiceOutGetPosition(SoundOutputSlotAddress(9), kOut, kOut + 4);
  EXPECT_EQ(ReadBE<uint32_t>(kOut), 7u);
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4), 7u);
  VoiceOutSetRunning(SoundOutputSlotAddress(9), 1);
  EXPECT_EQ(VoiceOutGetState(SoundOutputSlotAddress(9)), 0);
  SlotAt(SoundOutputSlotAddress(9))->inUse = 0;
}

TEST_F(VoiceOutputs_, TheStepStartsTheScheduledVoicesOnlyWhenASlotIsInUse) {
  const uint32_t ring = Ring();
  Feed(ring, Ramp(4112, 1, 1));
  // A voice of the engine outside the slots, scheduled.
  const uint32_t voice = Voice({ring});
  StartSoundVoice(voice);
  StepSoundVoice(voice);
  VoiceOutExecuteServer();
  EXPECT_EQ(Status(voice) & console::kAudioVoiceActive, 0) << "no slot in use: no update";
  // The slot has nothing to step, yet its use mark is enough to make the server run the update,
  // which starts the outside voice as well.
  SlotAt(SoundOutputSlotAddress(4))->inUse = 1;  // in use, without a voice
  VoiceOutExecuteServer();
  EXPECT_NE(Status(voice) & console::kAudioVoiceActive, 0);
  SlotAt(SoundOutputSlotAddress(4))->inUse = 0;
}

TEST_F(VoiceOutputs_, OnlyTheFirstInitClearsAndOnlyTheLastShutdownReleases) {
  const uint32_t ring = Ring();
  const uint32_t slot = Output({ring});
  // One use from the base fixture's set-up and one from the first VoiceOutInit().
  EXPECT_EQ(VoiceLayer()->voiceUsers, 2);
  VoiceOutInit();
  EXPECT_EQ(VoiceLayer()->outputUsers, 2);
  EXPECT_EQ(VoiceLayer()->voiceUsers, 2) << "the voice layer counted once";
  EXPECT_EQ(SlotAt(slot)->inUse, 1) << "not cleared";
  VoiceOutShutdown();
  EXPECT_EQ(SlotAt(slot)->inUse, 1) << "not the last";
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 1u);
  VoiceOutShutdown();
  EXPECT_EQ(SlotAt(slot)->inUse, 0);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 0u);
  // Back to the base fixture's own use: the last shutdown gives up the one the outputs held.
  EXPECT_EQ(VoiceLayer()->voiceUsers, 1);
  VoiceOutInit();  // for the tear-down
}

// Pans: the distance to each speaker picks a level of the pan table;
// speakers 3 to 5 always get the floor level.
TEST_F(VoiceOutputs_, APanSetsTheSixLevelsOfItsInputByDistance) {
  const uint32_t ring = Ring();
  const uint32_t slot = Output({ring, ring});
  const VoiceLayerConstants& c = *VoiceConstants();
  // The expected gain for a table distance, computed the same way as the map entries so that they
  // can be compared exactly.
  const auto g = [&](int distance) { return VoiceGainOfLevel(c.panTable[distance]); };
  // Left, centre and right sit at -15, 0 and 15, and distances stop at 15. Pan 20 is 35 from the
  // left, taken as 15, then 5 from the right and 20 from the centre, again 15. Pan -5 gives 10, 20
  // taken as 15, and 5.
  struct Case {
    int32_t pan;
    float left, right, centre;
  } cases[] = {
      {0, g(15), g(15), g(0)}, {-15, g(0), g(15), g(15)}, {15, g(15), g(0), g(15)}, {20, g(15), g(5), g(15)},
      {-5, g(10), g(15), g(5)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pan);
    VoiceOutSetPan(slot, 1, k.pan);
    EXPECT_EQ(SlotAt(slot)->pan[1], k.pan);
    EXPECT_EQ(Gain(slot, 1, 0), k.left);
    EXPECT_EQ(Gain(slot, 1, 1), k.right);
    EXPECT_EQ(Gain(slot, 1, 2), k.centre);
    for (int s = 3; s < 6; ++s) EXPECT_EQ(Gain(slot, 1, s), c.floorGain);
    EXPECT_EQ(Gain(slot, 0, 0), 1.0f) << "the other input untouched";
  }
  EXPECT_EQ(g(0), 1.0f);
  EXPECT_EQ(g(15), 0.0f);
  // Distances 5 and 10 are those of a pan between two neighbouring speakers. The squares of their
  // gains add up to 1, so loudness holds as the sound moves.
  EXPECT_NEAR(g(5) * g(5) + g(10) * g(10), 1.0f, 1e-5f) << "constant power";
  // Explicit levels switch the pan off for good.
  VoiceOutSetSpeakerLevel(slot, 1, 4, -600);
  EXPECT_EQ(SlotAt(slot)->levelsSet, 1);
  EXPECT_EQ(Gain(slot, 1, 4), VoiceGainOfLevel(VoiceLevelFromValue(-600)));
  VoiceOutSetPan(slot, 1, 0);
  EXPECT_EQ(SlotAt(slot)->pan[1], 0) << "stored";
  // The last case above must stay pan -5, since its centre gain is what this expects. If pan 0 had
  // been applied, the gain would be 1.
  EXPECT_EQ(Gain(slot, 1, 2), g(5)) << "no level moved: still pan -5's";
  // A slot without a voice: the volume is only stored; a pan reports the
  // missing record six times.
  const uint32_t bare = SoundOutputSlotAddress(20);
  VoiceOutSetVolume(bare, -300);
  EXPECT_EQ(SlotAt(bare)->volume, -300);
  VoiceOutSetPan(bare, 0, 3);
  // One message for each of the six speaker levels a pan tries to set.
  EXPECT_EQ(MediaLinesContaining("channel level: no voice record"), 6);
}

TEST_F(VoiceOutputs_, StereoPansAtTheFrontAndFullVolumePlayTheInputsUnchanged) {
  const uint32_t left = Ring(), right = Ring();
  const auto l = Ramp(4112, 5, 7), r = Ramp(4112, -5, -3);
  Feed(left, l);
  Feed(right, r);
  const uint32_t slot = Output({left, right});
  VoiceOutSetVolume(slot, 0);
  // Input 0 at the far left has distance 0 to the left speaker and the full 15 to the others, so
  // it is heard there alone at gain 1. Input 1 mirrors it on the right.
  VoiceOutSetPan(slot, 0, -15);
  VoiceOutSetPan(slot, 1, 15);
  VoiceOutSetSampleRate(slot, 48000);
  VoiceOutSetRunning(slot, 1);
  VoiceOutExecuteServer();
  const auto mix = Mix(1024);
  for (uint32_t f = 0; f < 1024; ++f) {
    ASSERT_EQ(mix[f * 6 + 0], float(l[f]) / 32768.0f);
    ASSERT_EQ(mix[f * 6 + 1], float(r[f]) / 32768.0f);
    ASSERT_EQ(mix[f * 6 + 2], 0.0f);
  }
  VoiceOutGetPosition(slot, kOut, kOut + 4);
  EXPECT_EQ(ReadBE<uint32_t>(kOut), 1024u);
  EXPECT_EQ(ReadBE<int32_t>(kOut + 4), 48000);
  // Held: nothing more is heard until released.
  VoiceOutSetPause(slot, 1);
  VoiceOutExecuteServer();
  EXPECT_EQ(Mix(256), std::vector<float>(256 * 6, 0.0f));
  VoiceOutSetPause(slot, 0);
  VoiceOutExecuteServer();
  // The 256 silent frames used no samples: the next one heard is number 1,024, where the hold
  // began.
  EXPECT_EQ(Mix(1)[0], float(l[1024]) / 32768.0f);
}

}  // namespace
}  // namespace media_test
