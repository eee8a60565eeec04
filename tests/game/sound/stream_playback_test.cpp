// Stream files played through the stream engine's passes: the tests drive
// the control pass, the refill pass and the submit step one by one (the
// worker threads are stopped) and mix the audio library on their own clock;
// a few run the real threads and wait for the state they check.
#include <chrono>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/audio.h"
#include "console/files.h"
#include "console/handles.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_levels.h"
#include "game/sound/stream_engine.h"
#include "host_test.h"
#include "sound_test.h"

namespace {

using game::StreamChannel;

constexpr uint32_t kStreamPlaybackName = 0x40000000;
constexpr uint32_t kState = 0x40000100;
constexpr uint32_t kStreamPlaybackSamples = 0x40010000;
// Channel 1: mono PCM, four slots of 0x400 bytes (512 frames), three primed
// packets' room (two queued while priming).
constexpr uint32_t kSlot = 0x400;
constexpr uint32_t kSlotFrames = kSlot / 2;

// Sample i of a stream: a value that differs from its neighbours, so a slot
// played at the wrong place shows.
int16_t SampleAt(uint32_t i) { return int16_t(int32_t((i * 37u) % 20000u) - 10000); }
std::vector<int16_t> Samples(uint32_t frames) {
  std::vector<int16_t> out(frames);
  for (uint32_t i = 0; i < frames; ++i) out[i] = SampleAt(i);
  return out;
}

class StreamPlayback : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    console::ResetFileSystemForTesting();
    ASSERT_TRUE(console::MountFileDevice("game", dir_.path()));
    Claim(kStreamPlaybackName, 0x200);
    Claim(kStreamPlaybackSamples, 0x10000);
    ASSERT_EQ(game::SetSoundGroupLevel(0, 0.0f), 0u);
    ASSERT_EQ(game::InitStreamEngine(4), 0);
    game::StopStreamEngine();
    ASSERT_EQ(game::SetupStreamChannel(0, 0x10000, 0x1000, 2, 0, 8), 0);
    ASSERT_EQ(game::SetupStreamChannel(1, 4 * kSlot, kSlot, 2, 0, 3), 0);
    ASSERT_EQ(game::SetupStreamChannel(2, 4 * kSlot, kSlot, 2, 1, 3), 0);
    ASSERT_EQ(game::SetupStreamChannel(3, 4 * kSlot, kSlot, 2, 0, 3), 0);
    ASSERT_EQ(game::AllocateStreamBuffers(), 0);
  }
  void TearDown() override {
    game::StopStreamEngine();
    for (int32_t c = 0; c < 4; ++c) {
      StreamChannel& ch = C(c);
      if (ch.voice != 0) console::AudioVoiceRelease(ch.voice);
      if (ch.file != 0) console::CloseHandle(ch.file);
      ch.voice = 0;
      ch.file = 0;
    }
    console::SetXmaDecoderForTesting(nullptr);
    console::ResetFileSystemForTesting();
    SoundCueTest::TearDown();
  }
  static StreamChannel& C(int32_t channel) { return game::StreamChannelRecord(channel); }
  void File(const std::string& name, const std::string& content) { dir_.Write(name, content); }
  static int32_t Play(int32_t channel, const std::string& name, uint32_t offset = 0, bool wait = false) {
    std::memcpy(rex::GuestToHost(kStreamPlaybackName), name.c_str(), name.size() + 1);
    return wait ? game::StreamPlayAndWait(channel, kStreamPlaybackName, offset) : game::StreamPlay(channel, kStreamPlaybackName, offset);
  }
  static void Passes(int count) {
    for (int i = 0; i < count; ++i) game::StreamControlPass();
  }
  // From a play request to a playing stream at the full level: the start
  // and opening passes, the go, then five level updates of the fade-in.
  static void StartPlaying() { Passes(8); }
  static uint32_t Queued(int32_t channel) {
    EXPECT_EQ(console::AudioVoiceGetState(C(channel).voice, kState), 0);
    return rex::Load<uint32_t>(kState + 4);
  }
  // Mixes `frames` in chunks, answering each chunk's completed packets as
  // the threads would (refill first, then one submit step per packet, then
  // a control pass); the centre channel of every frame.
  std::vector<float> Run(int32_t channel, uint32_t frames, uint32_t chunk = 128) {
    std::vector<float> centre;
    uint64_t completed = console::GetAudioStatistics().packets_completed;
    for (uint32_t done = 0; done < frames; done += chunk) {
      const std::vector<float> mix = Mix(chunk);
      for (uint32_t f = 0; f < chunk; ++f) centre.push_back(mix[6 * f + 2]);
      console::WaitForAudioCompletions();
      const uint64_t now = console::GetAudioStatistics().packets_completed;
      game::StreamRefillPass();
      for (; completed < now; ++completed) game::StreamSubmitStep(channel);
      game::StreamControlPass();
    }
    return centre;
  }
  // The centre output of a mono stream at the full level: the sample times
  // the gain of its stream level (1.0, the fixture's parameter chunk).
  static float Expected(int16_t sample) { return float(sample) / 32768.0f * game::LevelToGain(1.0f); }

  vk8test::TempDir dir_;
};

// The tone mixes to the file's samples times the level once the five
// updates of the fade-in have passed; before them the first update is silent.
TEST_F(StreamPlayback, APcmToneStreamMixesToItsSamplesTimesTheLevel) {
  const std::vector<int16_t> tone = vk8test::MakeToneSamples(1, 4 * kSlotFrames, 48000, 375.0, 12000);
  File("tone.str", vk8test::MakeStreamFile({.channels = 1}, tone));
  ASSERT_EQ(Play(1, "tone.str"), 0);
  Passes(3);
  ASSERT_EQ(C(1).phase, game::kStreamPlaying);
  ASSERT_EQ(C(1).dataSize, uint32_t(tone.size() * 2));
  const std::vector<float> silent = Mix(16);
  for (uint32_t f = 0; f < 16; ++f) EXPECT_EQ(silent[6 * f + 2], 0.0f) << "fade 0, frame " << f;
  Passes(5);
  const std::vector<float> centre = Run(1, 3 * kSlotFrames);
  for (uint32_t f = 0; f + 16 < 3 * kSlotFrames; f += 7) {
    ASSERT_NEAR(centre[f], Expected(tone[f + 16]), 2e-4f) << "frame " << f + 16;
  }
}

// Loops: the data is followed by the data from the loop start, again and
// again, whether the data ends on a slot boundary or inside a slot, and when
// it fits into the primed packets; a stream shorter than a slot is one final
// packet and ends.
TEST_F(StreamPlayback, LoopsContinueAtTheLoopStartAndShortStreamsEnd) {
  struct Case {
    const char* what;
    uint32_t frames;
    int32_t loopFrame;
  };
  const Case cases[] = {
      {"ends on a slot", 6 * kSlotFrames, 100},
      {"ends inside a slot", 5 * kSlotFrames + kSlotFrames / 2, 100},
      {"fits the primed packets", kSlotFrames + 150, 30},
      {"shorter than a slot", 300, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    File("loop.str", vk8test::MakeStreamFile({.channels = 1, .loopFrame = k.loopFrame}, Samples(k.frames)));
    ASSERT_EQ(Play(1, "loop.str"), 0);
    Passes(2);
    ASSERT_EQ(C(1).phase, game::kStreamPrimed);
    const bool once = k.loopFrame < 0;
    EXPECT_EQ(Queued(1), once ? 1u : 2u);
    if (!once) {
      EXPECT_NE(C(1).submitPosition, -1) << "the last primed packet is not final";
    }
    Passes(6);
    const uint32_t frames = 3 * k.frames + 1000;
    // Chunks shorter than any packet: each completion is answered before
    // the next packet ends, as the submit thread answers it at once.
    const std::vector<float> centre = Run(1, frames, 32);
    for (uint32_t f = 0; f < frames; ++f) {
      uint32_t i = f;
      float want = 0.0f;
      if (!once) {
        if (i >= k.frames) i = uint32_t(k.loopFrame) + (i - k.frames) % (k.frames - uint32_t(k.loopFrame));
        want = Expected(SampleAt(i));
      } else if (i < k.frames) {
        want = Expected(SampleAt(i));
      }
      ASSERT_NEAR(centre[f], want, 2e-4f) << "frame " << f;
    }
    if (once) {
      EXPECT_EQ(C(1).phase, game::kStreamIdle) << "the final packet ends the stream";
      EXPECT_EQ(C(1).voice, 0u);
      console::CloseHandle(C(1).file);
      C(1).file = 0;
    } else {
      EXPECT_EQ(C(1).phase, game::kStreamPlaying);
      ASSERT_EQ(game::StreamStopAndClose(1), 0);
      Passes(2);
      ASSERT_EQ(C(1).phase, game::kStreamIdle);
      EXPECT_EQ(C(1).file, 0u) << "the closing stop closes the file";
    }
  }
}

// The submit step queues only slots that hold their data: a packet whose
// slot the refill has not read again waits for the refill, and packets that
// completed together are replaced at one wake-up. Each slot's frames are
// checked against the stream, so a slot played before its refill (it still
// holds the data of four slots earlier) shows.
TEST_F(StreamPlayback, PacketsWaitForTheRefillOfTheirSlot) {
  File("long.str", vk8test::MakeStreamFile({.channels = 1}, Samples(12 * kSlotFrames)));
  ASSERT_EQ(Play(1, "long.str"), 0);
  StartPlaying();
  ASSERT_EQ(C(1).phase, game::kStreamPlaying);
  ASSERT_EQ(Queued(1), 2u);
  std::vector<float> centre;
  const auto mix = [&](uint32_t frames) {
    const std::vector<float> out = Mix(frames);
    for (uint32_t f = 0; f < frames; ++f) centre.push_back(out[6 * f + 2]);
    console::WaitForAudioCompletions();
  };
  // Slots 2 and 3 still hold their first data and are queued one by one.
  for (int i = 0; i < 2; ++i) {
    mix(kSlotFrames);
    game::StreamSubmitStep(1);
    EXPECT_EQ(Queued(1), 2u) << "packet " << i + 2;
  }
  // Slot 0 has played but is not read again: nothing is queued for it.
  mix(kSlotFrames);
  game::StreamSubmitStep(1);
  EXPECT_EQ(Queued(1), 1u) << "the stream's fifth slot is not in the ring yet";
  EXPECT_EQ(C(1).submitPosition, int32_t(4 * kSlot));
  game::StreamRefillPass();
  game::StreamSubmitStep(1);
  EXPECT_EQ(Queued(1), 2u) << "the refill lets the held packet go";
  // Two packets complete before the submit step runs: one step queues two.
  mix(2 * kSlotFrames);
  game::StreamRefillPass();
  game::StreamSubmitStep(1);
  EXPECT_EQ(Queued(1), 2u) << "completions that came together";
  mix(2 * kSlotFrames);
  ASSERT_EQ(centre.size(), 7u * kSlotFrames);
  for (uint32_t f = 0; f < centre.size(); ++f) {
    ASSERT_NEAR(centre[f], Expected(SampleAt(f)), 2e-4f) << "frame " << f;
  }
}

// A ring of fewer slots than primed packets primes the slots it holds, and
// the stream plays through it in order.
TEST_F(StreamPlayback, ARingSmallerThanThePrimingPlaysInOrder) {
  ASSERT_EQ(game::SetupStreamChannel(3, 2 * kSlot, kSlot, 2, 0, 8), 0);
  const uint32_t frames = 6 * kSlotFrames + 100;
  File("small.str", vk8test::MakeStreamFile({.channels = 1}, Samples(frames)));
  ASSERT_EQ(Play(3, "small.str"), 0);
  Passes(2);
  ASSERT_EQ(C(3).phase, game::kStreamPrimed);
  EXPECT_EQ(Queued(3), 2u) << "one packet per slot of the ring";
  Passes(6);
  const std::vector<float> centre = Run(3, frames + 512, 32);
  for (uint32_t f = 0; f < frames + 512; ++f) {
    ASSERT_NEAR(centre[f], f < frames ? Expected(SampleAt(f)) : 0.0f, 2e-4f) << "frame " << f;
  }
  EXPECT_EQ(C(3).phase, game::kStreamIdle);
}

// Requests answered by the control pass.
TEST_F(StreamPlayback, StopPauseResumeAndGo) {
  File("a.str", vk8test::MakeStreamFile({.channels = 1}, Samples(8 * kSlotFrames)));
  // A stop during the opening: idle, no voice; the plain stop keeps the
  // file, the closing one closes it.
  for (bool close : {false, true}) {
    ASSERT_EQ(Play(1, "a.str"), 0);
    Passes(1);
    ASSERT_EQ(C(1).phase, game::kStreamOpening);
    ASSERT_EQ(close ? game::StreamStopAndClose(1) : game::StreamStop(1), 0);
    Passes(1);
    EXPECT_EQ(C(1).phase, game::kStreamIdle);
    EXPECT_EQ(C(1).request, game::kNoRequest);
    EXPECT_EQ(C(1).voice, 0u);
    EXPECT_EQ(C(1).file != 0, !close) << "close " << close;
  }
  // Pause while primed: paused without starting the voice; resume starts it.
  ASSERT_EQ(Play(1, "a.str"), 0);
  Passes(2);
  ASSERT_EQ(C(1).phase, game::kStreamPrimed);
  ASSERT_EQ(game::SetStreamPause(1, 1), 0);
  Passes(2);
  EXPECT_EQ(C(1).phase, game::kStreamPaused);
  EXPECT_EQ(Mix(64)[6 * 32 + 2], 0.0f) << "the voice has not started";
  EXPECT_EQ(Queued(1), 2u);
  ASSERT_EQ(game::SetStreamPause(1, 0), 0);
  Passes(1);
  EXPECT_EQ(C(1).phase, game::kStreamPlaying);
  Passes(6);
  EXPECT_NEAR(Mix(64)[6 * 32 + 2], Expected(SampleAt(32)), 2e-4f) << "resumed from the stream's start";
  // A play and wait stays primed until the go request.
  ASSERT_EQ(Play(1, "a.str", 0, true), 0);
  Passes(4);
  EXPECT_EQ(C(1).phase, game::kStreamPrimed);
  ASSERT_EQ(game::StreamGo(1), 0);
  Passes(1);
  EXPECT_EQ(C(1).phase, game::kStreamPlaying);
  EXPECT_EQ(game::StreamGo(1), game::kStreamNotReady);
}

// A play on a busy channel ends its stream and starts the new offset of the
// file that is open; the new name is not used.
TEST_F(StreamPlayback, APlayOnABusyChannelRestartsAtTheNewOffsetOfTheOpenFile) {
  const std::string first = vk8test::MakeStreamFileBytes({.channels = 1}, std::string(3 * kSlot, '\x01'));
  const std::string second = vk8test::MakeStreamFile({.channels = 2, .rate = 24000}, Samples(2 * kSlotFrames));
  File("two.str", first + second);
  ASSERT_EQ(Play(1, "two.str"), 0);
  StartPlaying();
  ASSERT_EQ(C(1).phase, game::kStreamPlaying);
  ASSERT_EQ(Play(1, "missing.str", uint32_t(first.size())), 0);
  EXPECT_EQ(C(1).phase, game::kStreamEnding);
  Passes(1);
  EXPECT_EQ(C(1).phase, game::kStreamStartRequested);
  EXPECT_EQ(C(1).voice, 0u) << "the old voice is torn down";
  Passes(2);
  EXPECT_EQ(C(1).phase, game::kStreamPrimed);
  EXPECT_EQ(C(1).channelCount, 2u);
  EXPECT_EQ(C(1).sampleRate, 24000u);
  EXPECT_EQ(C(1).dataSize, 2 * kSlotFrames * 2u);
}

// Streams that cannot play return the channel to idle: a missing file, a
// header without a data chunk, format values the voice cannot take, a file
// shorter than its first read, a channel without buffers.
TEST_F(StreamPlayback, RefusedStreamsReturnTheChannelToIdle) {
  std::string no_data = vk8test::MakeStreamHeader({.channels = 1}, 64);
  no_data.replace(2040, 4, "dat ");
  std::string big = vk8test::MakeStreamHeader({.channels = 1}, 0);
  big.replace(2044, 4, std::string("\x00\x00\x00\x80", 4));
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"no data chunk", no_data + std::string(64, '\0')},
      {"seven channels", vk8test::MakeStreamFile({.channels = 7}, Samples(70))},
      {"no channels", vk8test::MakeStreamFile({.channels = 0}, Samples(70))},
      {"rate 0", vk8test::MakeStreamFile({.channels = 1, .rate = 0}, Samples(70))},
      {"2^31 data bytes", big},
      {"empty data", vk8test::MakeStreamFile({.channels = 1}, {})},
      {"short file", vk8test::MakeStreamHeader({.channels = 1}, 4000) + std::string(100, '\0')},
      {"short header", std::string(1000, 'R')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    File("bad.str", k.file);
    ASSERT_EQ(Play(1, "bad.str"), 0);
    Passes(3);
    EXPECT_EQ(C(1).phase, game::kStreamIdle);
    EXPECT_EQ(C(1).request, game::kNoRequest);
    EXPECT_EQ(C(1).voice, 0u);
    ASSERT_EQ(game::StreamStopAndClose(1), 0);
    if (C(1).file != 0) console::CloseHandle(C(1).file);
    C(1).file = 0;
  }
  ASSERT_EQ(Play(1, "absent.str"), 0);
  Passes(2);
  EXPECT_EQ(C(1).phase, game::kStreamIdle);
  EXPECT_EQ(C(1).lastError, game::kStreamOpenFailed);
  EXPECT_EQ(C(1).file, 0u);
  // A channel whose buffers were never allocated.
  C(3).buffer = 0;
  File("ok.str", vk8test::MakeStreamFile({.channels = 1}, Samples(100)));
  ASSERT_EQ(Play(3, "ok.str"), 0);
  Passes(3);
  EXPECT_EQ(C(3).phase, game::kStreamIdle);
  EXPECT_EQ(C(3).file, 0u) << "nothing was opened";
}

// A refill read that comes short (the file ends before its data) returns the
// channel to idle; voice and file stay.
TEST_F(StreamPlayback, AFailedRefillReadEndsTheStream) {
  const std::string header = vk8test::MakeStreamHeader({.channels = 1}, 8 * kSlot);
  File("cut.str", header + std::string(4 * kSlot + 10, '\0'));
  ASSERT_EQ(Play(1, "cut.str"), 0);
  StartPlaying();
  ASSERT_EQ(C(1).phase, game::kStreamPlaying);
  Run(1, kSlotFrames + 128);
  EXPECT_EQ(C(1).phase, game::kStreamIdle);
  EXPECT_EQ(C(1).request, game::kNoRequest);
  EXPECT_NE(C(1).voice, 0u);
  EXPECT_NE(C(1).file, 0u);
  // The next stream does not inherit the voice and its queued packets: the
  // opening releases it before the ring is read again.
  const uint32_t old_voice = C(1).voice;
  ASSERT_EQ(Play(1, "cut.str"), 0);
  Passes(2);
  ASSERT_EQ(C(1).phase, game::kStreamPrimed);
  EXPECT_NE(C(1).voice, old_voice);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 1u);
  EXPECT_EQ(Queued(1), 2u) << "only the new stream's primed packets";
}

// A compressed channel: the fake decoder turns each data byte into one
// frame of value byte / 256; a packet whose first byte is 0xFF is refused
// and plays as silence, and the final packet still ends the stream.
class ByteDecoder : public console::XmaDecoder {
 public:
  bool Decode(std::span<const uint8_t> data, uint32_t channels, uint32_t, std::vector<float>& frames) override {
    if (!data.empty() && data[0] == 0xFF) return false;
    for (uint8_t b : data) {
      for (uint32_t c = 0; c < channels; ++c) frames.push_back(float(b) / 256.0f);
    }
    return true;
  }
};

TEST_F(StreamPlayback, ACompressedStreamPlaysThroughTheDecoderAndEnds) {
  console::SetXmaDecoderForTesting(std::make_unique<ByteDecoder>());
  const vk8test::StreamFileLayout spec{.channels = 1, .xmaStreams = 1, .xmaLoopStart = 16, .xmaLoopEnd = 64, .xmaSubframes = 0x21};
  std::string data(kSlot + 100, '\x40');
  data[kSlot] = '\xFF';  // the second packet is refused
  File("x.str", vk8test::MakeStreamFileBytes(spec, data));
  ASSERT_EQ(Play(2, "x.str"), 0);
  Passes(2);
  ASSERT_EQ(C(2).phase, game::kStreamPrimed);
  EXPECT_EQ(uint16_t(C(2).xmaFormat.streamCount), 1u);
  EXPECT_EQ(uint32_t(C(2).xmaFormat.loopStart), 16u);
  EXPECT_EQ(uint32_t(C(2).xmaFormat.loopEnd), 64u);
  EXPECT_EQ(C(2).xmaFormat.subframeData, 0x21);
  EXPECT_EQ(Queued(2), 2u);
  EXPECT_EQ(C(2).submitPosition, -1) << "the second packet is the final one";
  // Every packet carries the loop points and subframes of the format (the
  // library cuts the refused packet's loop end to its no frames); the final
  // one completes with 0 and ends the voice.
  const std::vector<console::AudioQueuedPacket> packets = console::QueuedAudioPacketsForTesting(C(2).voice);
  ASSERT_EQ(packets.size(), 2u);
  const struct {
    uint32_t data, size, loopEnd, completion;
    bool last;
  } want[] = {{C(2).buffer, kSlot, 64, kSlot, false}, {C(2).buffer + kSlot, 100, 0, 0, true}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(packets[i].data, want[i].data);
    EXPECT_EQ(packets[i].size, want[i].size);
    EXPECT_EQ(packets[i].loop_start, 16u);
    EXPECT_EQ(packets[i].loop_end, want[i].loopEnd);
    EXPECT_EQ(packets[i].loop_subframes[0], 2u);
    EXPECT_EQ(packets[i].loop_subframes[1], 1u);
    EXPECT_EQ(packets[i].completion, want[i].completion);
    EXPECT_EQ(packets[i].last, want[i].last);
  }
  Passes(6);
  const std::vector<float> centre = Run(2, 2 * kSlot);
  const float level = game::LevelToGain(1.0f) * 0.25f;
  EXPECT_NEAR(centre[100], level, 2e-4f);
  EXPECT_NEAR(centre[kSlot + 50], 0.0f, 1e-6f) << "refused data is silence";
  EXPECT_EQ(C(2).phase, game::kStreamIdle) << "the final packet still ends the stream";
  // A compressed header of two streams is refused.
  File("x2.str", vk8test::MakeStreamFileBytes({.channels = 1, .xmaStreams = 2}, std::string(100, '\x40')));
  ASSERT_EQ(game::StreamStopAndClose(2), 0);
  if (C(2).file != 0) console::CloseHandle(C(2).file);
  C(2).file = 0;
  ASSERT_EQ(Play(2, "x2.str"), 0);
  Passes(3);
  EXPECT_EQ(C(2).phase, game::kStreamIdle);
}

}  // namespace

namespace {

class SampleStreams : public StreamPlayback {
 protected:
  // `frames` mono frames at kSamples + offset.
  uint32_t Buffer(uint32_t offset, uint32_t frames, int16_t value) {
    return WriteConstantPcm(kStreamPlaybackSamples + offset, frames, {value});
  }
};

// Buffers queue on the channel's voice; the report is what is queued ahead of
// the voice's position, limited to 0 and 4,800.
TEST_F(SampleStreams, QueuedAmountsAreReportedWithinTheirLimits) {
  const uint32_t bytes = Buffer(0, 480, 8000);
  ASSERT_GE(game::OpenSampleStream(1, kStreamPlaybackSamples, int32_t(bytes), 1, 48000), 0);
  EXPECT_EQ(C(1).phase, game::kStreamSampleStream);
  EXPECT_EQ(game::SubmitSampleStreamBuffer(1, kStreamPlaybackSamples, 0), int32_t(bytes)) << "nothing queued, only reported";
  EXPECT_EQ(Queued(1), 1u);
  for (int i = 0; i < 5; ++i) game::SubmitSampleStreamBuffer(1, kStreamPlaybackSamples, int32_t(bytes));
  EXPECT_EQ(game::SubmitSampleStreamBuffer(1, kStreamPlaybackSamples, int32_t(bytes)), game::kSampleStreamQueueLimit);
  game::SetSampleStreamParams(1, 1.0f);
  const std::vector<float> mix = Mix(7 * 480);
  console::WaitForAudioCompletions();
  EXPECT_EQ(C(1).readPosition, 7 * bytes) << "completed packets count";
  EXPECT_EQ(game::SubmitSampleStreamBuffer(1, kStreamPlaybackSamples, 0), 0) << "all played";
  EXPECT_GT(mix[6 * 100 + 2], 0.0f) << "the buffers sound";
  // More completed than queued reports 0.
  C(1).readPosition = 7 * bytes + 64;
  EXPECT_EQ(game::SubmitSampleStreamBuffer(1, kStreamPlaybackSamples, 0), 0);
}

// Opening on a sample stream releases its voice first; closing -1 leaves
// sample streams alone; releasing a channel without a voice only idles it.
TEST_F(SampleStreams, OpenCloseAndRelease) {
  const uint32_t bytes = Buffer(0, 256, 1000);
  ASSERT_GE(game::OpenSampleStream(1, kStreamPlaybackSamples, int32_t(bytes), 1, 48000), 0);
  const uint32_t first = C(1).voice;
  ASSERT_NE(first, 0u);
  ASSERT_GE(game::OpenSampleStream(1, kStreamPlaybackSamples, int32_t(bytes), 1, 48000), 0);
  EXPECT_NE(C(1).voice, 0u);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 1u) << "the first voice was released";
  EXPECT_EQ(game::CloseSampleStream(-1), 0);
  Passes(2);
  EXPECT_EQ(C(1).phase, game::kStreamSampleStream) << "the control pass leaves sample streams alone";
  EXPECT_NE(C(1).voice, 0u);
  EXPECT_EQ(game::CloseSampleStream(9), game::kSndBadStreamChannel);
  EXPECT_EQ(game::CloseSampleStream(1), 0);
  EXPECT_EQ(C(1).phase, game::kStreamIdle);
  EXPECT_EQ(C(1).voice, 0u);
  EXPECT_EQ(game::SubmitSampleStreamBuffer(1, kStreamPlaybackSamples, int32_t(bytes)), 0) << "no voice: nothing queued";
  C(2).phase = game::kStreamSampleStream;
  game::ReleaseSampleStreamVoice(2);
  EXPECT_EQ(C(2).phase, game::kStreamIdle);
}

// The level of a sample stream: the caller's level, no stream level, group
// 7 and no fade.
TEST_F(SampleStreams, TheLevelIsTheCallersWithoutFade) {
  const uint32_t bytes = Buffer(0, 4800, 16000);
  ASSERT_GE(game::OpenSampleStream(1, kStreamPlaybackSamples, int32_t(bytes), 1, 48000), 0);
  EXPECT_EQ(game::SetSampleStreamParams(1, 0.5f), 0);
  EXPECT_EQ(C(1).streamParams.soundGroup, game::kSampleStreamGroup);
  EXPECT_EQ(float(C(1).streamParams.streamLevel), 0.0f);
  EXPECT_EQ(C(1).rampCounter, game::kSampleStreamRamp + 1);
  // Group 7 is not in the standard configuration: its chain adds nothing.
  const float want = 16000.0f / 32768.0f * 0.5f * game::LevelToGain(0.0f);
  EXPECT_NEAR(Mix(64)[6 * 32 + 2], want, 2e-4f);
}

}  // namespace

namespace {

// The real worker threads, on the library's test clock: the test mixes and
// waits for the state it checks.
class StreamThreads : public StreamPlayback {
 protected:
  void SetUp() override {
    StreamPlayback::SetUp();
    ASSERT_EQ(game::InitStreamEngine(4), 0);
    ASSERT_TRUE(game::StreamWorkersRunning());
  }
  static int32_t PhaseOf(int32_t channel) {
    return int32_t(rex::GuestAtomicLoad32(game::StreamChannelAddress(channel) + uint32_t(offsetof(StreamChannel, phase))));
  }
};

// A stream without a loop plays to its end: the threads open, prime, start,
// refill and submit it, and the final packet returns the channel to idle.
TEST_F(StreamThreads, AStreamPlaysToItsEndAndTheChannelIdles) {
  File("end.str", vk8test::MakeStreamFile({.channels = 1}, Samples(7 * kSlotFrames + 40)));
  const uint64_t before = console::GetAudioStatistics().packets_completed;
  ASSERT_EQ(Play(1, "end.str"), 0);
  vk8test::AwaitTrue([] { return PhaseOf(1) == game::kStreamPlaying; });
  vk8test::AwaitTrue([this] {
    Mix(128);
    return PhaseOf(1) == game::kStreamIdle;
  });
  game::StopStreamEngine();
  EXPECT_EQ(console::GetAudioStatistics().packets_completed - before, 8u) << "seven whole slots and the rest";
  EXPECT_EQ(C(1).voice, 0u);
  EXPECT_NE(C(1).file, 0u) << "a plain end keeps the file";
}

// A sample stream opened on a channel that plays a file stream stops it and
// waits until the control thread has torn its voice down.
TEST_F(StreamThreads, ASampleStreamWaitsForThePlayingStreamToEnd) {
  File("loop.str", vk8test::MakeStreamFile({.channels = 1, .loopFrame = 0}, Samples(6 * kSlotFrames)));
  ASSERT_EQ(Play(1, "loop.str"), 0);
  vk8test::AwaitTrue([] { return PhaseOf(1) == game::kStreamPlaying; });
  const uint32_t bytes = WriteConstantPcm(kStreamPlaybackSamples, 256, {1000});
  EXPECT_GE(game::OpenSampleStream(1, kStreamPlaybackSamples, int32_t(bytes), 1, 48000), 0);
  game::StopStreamEngine();
  EXPECT_EQ(C(1).phase, game::kStreamSampleStream);
  EXPECT_NE(C(1).voice, 0u);
  EXPECT_EQ(console::GetAudioStatistics().source_voices, 1u) << "the file stream's voice is gone";
}

// The stop flag ends the three threads; the engine logs its stop, and
// requests stay unanswered afterwards.
TEST_F(StreamThreads, TheStopFlagEndsTheThreads) {
  vk8test::LogCapture capture;
  game::StopStreamEngine();
  EXPECT_FALSE(game::StreamWorkersRunning());
  EXPECT_TRUE(capture.Contains("[sound] Stream engine stopped"));
  File("a.str", vk8test::MakeStreamFile({.channels = 1}, Samples(100)));
  ASSERT_EQ(Play(1, "a.str"), 0);
  EXPECT_EQ(C(1).phase, game::kStreamStartRequested);
  game::StopStreamEngine();  // a second stop finds nothing to stop
  EXPECT_EQ(C(1).phase, game::kStreamStartRequested);
}

}  // namespace
