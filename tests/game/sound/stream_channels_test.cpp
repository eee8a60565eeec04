/*
 * Checks the stream engine one piece at a time: channel requests, slot layout, header parsing,
 * filtering, packet completion, voice creation, levels and the submit step. The fixtures start the
 * engine and stop its worker threads at once, so a channel's phase and request change only through
 * the test's own calls and the audio library's callbacks. Tests write the channel record directly,
 * call one function and read the record back. The later fixtures build on a started sound system,
 * because real library voices are needed to count queued packets and hear the mix.
 */
#include <cstring>
#include <string>
#include <vector>

#include "console/audio.h"
#include "game/sound/sound_data.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_levels.h"
#include "game/sound/sound_system.h"
#include "game/sound/stream_engine.h"
#include "sound_test.h"

namespace {

using game::StreamChannel;

// These areas share the 0x2000 bytes claimed in SetUp. The header area has 0x1000 bytes left, room
// for the 2048-byte header that the walk tests write.
constexpr uint32_t kName = 0x40000000;
constexpr uint32_t kRecord = 0x40000100;
constexpr uint32_t kStreamChannelsLevels = 0x40000200;
constexpr uint32_t kHeader = 0x40001000;

class StreamChannels : public vk8test::SoundTest {
 protected:
  // The workers must be stopped before a test touches a record, or they could act on a phase the
  // test has just written. The channel count of 4 survives the stop.
  void SetUp() override {
    SoundTest::SetUp();
    Claim(kName, 0x2000);
    ASSERT_EQ(game::InitStreamEngine(4), 0);
    // The tests drive the passes themselves.
    game::StopStreamEngine();
  }
  static StreamChannel& C(int32_t channel) { return game::StreamChannelRecord(channel); }
  // Copies the terminator too, so a short name isn't followed by the rest of a longer one.
  static void Name(const std::string& name) { std::memcpy(rex::GuestToHost(kName), name.c_str(), name.size() + 1); }
  // Leaving out the request clears it, which keeps a request from an earlier step out of the next
  // check.
  static void SetPhase(int32_t channel, int32_t phase, int32_t request = game::kNoRequest) {
    C(channel).phase = phase;
    C(channel).request = request;
  }
};

TEST_F(StreamChannels, TheEngineTakesAtMostEightChannels) {
  EXPECT_EQ(game::InitStreamEngine(9), game::kStreamTooManyChannels);
  EXPECT_EQ(game::StreamChannelCount(), 4) << "a refused start changes nothing";
  EXPECT_FALSE(game::StreamWorkersRunning()) << "and starts no thread";
  // Eight is the largest accepted count. The workers of this second start are stopped as well, for
  // the same reason as in SetUp.
  ASSERT_EQ(game::InitStreamEngine(8), 0);
  game::StopStreamEngine();
  for (int32_t c = 0; c < 8; ++c) {
    EXPECT_EQ(game::SetStreamVolume(c, 0.5f), 0) << c;
    EXPECT_EQ(C(c).channelIndex, c);
  }
  EXPECT_EQ(game::SetStreamVolume(8, 0.5f), game::kSndBadStreamChannel);
}

TEST_F(StreamChannels, AChannelBeyondTheCountIsRefusedByEveryOperation) {
  const int32_t bad = game::kSndBadStreamChannel;
  Name("a.str");
  // Channel 4 is the first one past the count although its record exists, and 8 lies past the
  // records too. -1 is missing here because pause and stop take it to mean all channels.
  for (int32_t c : {4, -2, 8}) {
    EXPECT_EQ(game::SetupStreamChannel(c, 0x8000, 0x2000, 2, 0, 4), bad) << c;
    EXPECT_EQ(game::StreamPlay(c, kName, 0), bad) << c;
    EXPECT_EQ(game::StreamPlayAndWait(c, kName, 0), bad) << c;
    EXPECT_EQ(game::StreamGo(c), bad) << c;
    EXPECT_EQ(game::StreamStop(c), bad) << c;
    EXPECT_EQ(game::StreamStopAndClose(c), bad) << c;
    EXPECT_EQ(game::SetStreamPause(c, 1), bad) << c;
    EXPECT_EQ(game::SetStreamVolume(c, 1.0f), bad) << c;
    EXPECT_EQ(game::SetStreamFilterWidth(c, 3), bad) << c;
    EXPECT_EQ(game::SetStreamLevelMode(c, 1), bad) << c;
    EXPECT_EQ(game::SetStreamSpeakerLevels(c, kStreamChannelsLevels, 1.0f), bad) << c;
    EXPECT_EQ(game::GetStreamStatus(c, kRecord), bad) << c;
    EXPECT_EQ(game::GetStreamPosition(c, 4000), bad) << c;
  }
  // Channel 0 stays idle, so a refused index wasn't redirected to the first channel by the play
  // calls.
  EXPECT_EQ(C(0).phase, game::kStreamIdle);
}

TEST_F(StreamChannels, SetupCutsTheBufferIntoSlots) {
  struct Case {
    uint32_t buffer, slot;
    int32_t prime;
    int32_t result;
    uint32_t slotSize, slotCount, primeCount;
  };
  // A given slot size divides the buffer: 0x80000 / 0x2000 = 64 slots. With size 0 the prime count
  // sets the number of slots: 4 slots of 0x8000 from 0x20000, or 8 of 0x4000 when the prime count
  // is 0 too. Size 0x3000 doesn't divide 0x20000 evenly and is refused.
  const Case cases[] = {
      {0x80000, 0x2000, 16, 0, 0x2000, 64, 16},
      {0x20000, 0, 0, 0, 0x4000, 8, 8},
      {0x20000, 0, 4, 0, 0x8000, 4, 4},
      {0x20000, 0x3000, 4, game::kStreamBadSlotSize, 0, 0, 4},
  };
  for (const Case& k : cases) {
    // Clearing both fields lets the refused case prove that they aren't written, instead of
    // showing the values of the case before.
    C(1).slotSize = 0;
    C(1).slotCount = 0;
    EXPECT_EQ(game::SetupStreamChannel(1, k.buffer, k.slot, 2, 1, k.prime), k.result) << k.buffer << " " << k.slot;
    EXPECT_EQ(C(1).slotSize, k.slotSize);
    EXPECT_EQ(C(1).slotCount, k.slotCount);
    EXPECT_EQ(C(1).primeCount, k.primeCount);
    EXPECT_EQ(C(1).bufferSize, k.buffer) << "stored before the check";
    EXPECT_EQ(C(1).formatKind, 1);
  }
  EXPECT_EQ(game::SetupStreamChannel(2, 0x8000, 0x2000, 7, 0, 4), 0);
  // The fourth argument lands in status word 3 as given; GetStreamStatus later reports that word
  // at byte 12.
  EXPECT_EQ(C(2).statusWords[3], 7u);
  // Setup only records sizes. The buffer and the filter history get their memory here, so this
  // call has to follow the setup.
  ASSERT_EQ(game::AllocateStreamBuffers(), 0);
  EXPECT_NE(C(2).buffer, 0u);
  EXPECT_NE(C(2).filterHistory, 0u);
}

TEST_F(StreamChannels, APlayRequestStartsAnIdleChannelAndEndsABusyOne) {
  // Leftovers of an earlier stream: a play request must clear them, or the new stream would start
  // with caller levels and no fade-in.
  C(0).levelMode = 1;
  C(0).rampCounter = 9;
  C(0).closeFileOnStop = 1;
  Name("music/a.str");
  ASSERT_EQ(game::StreamPlay(0, kName, 0x800), 0);
  EXPECT_EQ(C(0).phase, game::kStreamStartRequested);
  EXPECT_EQ(C(0).request, game::kPlayRequest);
  EXPECT_EQ(C(0).startOffset, 0x800u);
  EXPECT_EQ(C(0).waitForGo, 0);
  EXPECT_EQ(C(0).levelMode, 0u);
  EXPECT_EQ(C(0).rampCounter, 0u);
  EXPECT_EQ(C(0).closeFileOnStop, 0);
  EXPECT_STREQ(C(0).fileName, "music/a.str");

  SetPhase(0, game::kStreamPlaying);
  Name("b");
  ASSERT_EQ(game::StreamPlayAndWait(0, kName, 0x1000), 0);
  // A busy channel isn't restarted on the spot. It moves to ending, while the play request, the
  // new name and the offset are already stored for the stream that follows.
  EXPECT_EQ(C(0).phase, game::kStreamEnding);
  EXPECT_EQ(C(0).request, game::kPlayRequest);
  EXPECT_EQ(C(0).waitForGo, 1);
  EXPECT_EQ(C(0).startOffset, 0x1000u);
  EXPECT_STREQ(C(0).fileName, "b");
}

TEST_F(StreamChannels, ANameOf79CharactersIsRefused) {
  Name("old");
  ASSERT_EQ(game::StreamPlay(1, kName, 0), 0);
  // A playing channel with a pause pending makes any change visible: a refusal has to come before
  // the phase, the request or the name is touched.
  SetPhase(1, game::kStreamPlaying, game::kPauseRequest);
  Name(std::string(79, 'n'));
  EXPECT_EQ(game::StreamPlay(1, kName, 0x800), game::kStreamNameTooLong);
  EXPECT_EQ(C(1).phase, game::kStreamPlaying);
  EXPECT_EQ(C(1).request, game::kPauseRequest);
  EXPECT_STREQ(C(1).fileName, "old");
  // 78 characters is the longest name accepted, 79 bytes with its terminator.
  Name(std::string(78, 'm'));
  EXPECT_EQ(game::StreamPlay(1, kName, 0x800), 0);
  EXPECT_EQ(std::string(C(1).fileName), std::string(78, 'm'));
}

TEST_F(StreamChannels, PauseStopAndGoActOnlyInTheirPhases) {
  struct Case {
    int32_t phase;
    int32_t pauseAll, stopAll;  // the request after SetStreamPause(-1, 1) / StreamStop(-1)
  };
  // A stop is accepted in all phases but idle. A pause is taken from the start request up to
  // playing, and has no effect once the channel is paused, ending or a sample stream.
  const Case cases[] = {
      {game::kStreamIdle, game::kNoRequest, game::kNoRequest},
      {game::kStreamStartRequested, game::kPauseRequest, game::kStopRequest},
      {game::kStreamOpening, game::kPauseRequest, game::kStopRequest},
      {game::kStreamPrimed, game::kPauseRequest, game::kStopRequest},
      {game::kStreamPlaying, game::kPauseRequest, game::kStopRequest},
      {game::kStreamPaused, game::kNoRequest, game::kStopRequest},
      {game::kStreamEnding, game::kNoRequest, game::kStopRequest},
      {game::kStreamSampleStream, game::kNoRequest, game::kStopRequest},
  };
  for (const Case& k : cases) {
    SetPhase(3, k.phase);
    ASSERT_EQ(game::SetStreamPause(-1, 1), 0);
    EXPECT_EQ(C(3).request, k.pauseAll) << "phase " << k.phase;
    // The pause above may have left its request, so phase and request are set again before the
    // stop is tried.
    SetPhase(3, k.phase);
    C(3).closeFileOnStop = 0;
    ASSERT_EQ(game::StreamStopAndClose(-1), 0);
    EXPECT_EQ(C(3).request, k.stopAll) << "phase " << k.phase;
    // The close flag follows the request: an idle channel that takes no stop must not be marked to
    // close its file either.
    EXPECT_EQ(C(3).closeFileOnStop, k.stopAll == game::kStopRequest ? 1 : 0);
    EXPECT_EQ(C(3).phase, k.phase) << "requests never move the phase";
  }
  SetPhase(2, game::kStreamPlaying);
  EXPECT_EQ(game::SetStreamPause(2, 0), 0);
  EXPECT_EQ(C(2).request, game::kNoRequest) << "a resume on a playing channel does nothing";
  SetPhase(2, game::kStreamPaused);
  C(2).rampCounter = 5;
  EXPECT_EQ(game::SetStreamPause(2, 0), 0);
  EXPECT_EQ(C(2).request, game::kResumeRequest);
  // A resume restarts the ramp at 0, so the sound fades in again instead of returning at full
  // level.
  EXPECT_EQ(C(2).rampCounter, 0u);
  // Go works from the primed phase. Here the channel is paused, below it is playing, and both are
  // refused.
  EXPECT_EQ(game::StreamGo(2), game::kStreamNotReady);
  SetPhase(2, game::kStreamPlaying);
  EXPECT_EQ(game::StreamGo(2), game::kStreamNotReady);
  SetPhase(2, game::kStreamPrimed);
  EXPECT_EQ(game::StreamGo(2), 0);
  EXPECT_EQ(C(2).request, game::kGoRequest);
  SetPhase(2, game::kStreamPlaying);
  C(2).closeFileOnStop = 1;
  EXPECT_EQ(game::StreamStop(2), 0);
  EXPECT_EQ(C(2).request, game::kStopRequest);
  // A plain stop clears the close flag, so a flag left by an earlier StreamStopAndClose doesn't
  // carry over.
  EXPECT_EQ(C(2).closeFileOnStop, 0);
}

TEST_F(StreamChannels, SettersWriteTheirFields) {
  const float levels[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  for (uint32_t i = 0; i < 6; ++i) rex::Store<float>(kStreamChannelsLevels + 4 * i, levels[i]);
  for (float ratio : {1.0f, 2.0f, 0.5f}) {
    ASSERT_EQ(game::SetStreamSpeakerLevels(1, kStreamChannelsLevels, ratio), 0);
    // The pitch is stored as a whole number, hence the cast of the converted ratio before
    // comparing.
    EXPECT_EQ(C(1).pitch, int32_t(game::RatioToPitch(ratio))) << ratio;
  }
  // The levels are copied without arithmetic, so exact equality is right here.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(float(C(1).speakerLevels[i]), levels[i]);
  EXPECT_EQ(game::SetStreamVolume(1, 7.5f), 0);
  EXPECT_EQ(float(C(1).level), 7.5f) << "no clamp";
  EXPECT_EQ(game::SetStreamFilterWidth(1, -3), 0);
  EXPECT_EQ(C(1).filterWidth, -3);
  EXPECT_EQ(game::SetStreamLevelMode(1, 1), 0);
  EXPECT_EQ(C(1).levelMode, 1u);
}

TEST_F(StreamChannels, PositionAndStatus) {
  EXPECT_EQ(game::GetStreamPosition(0, 192000), game::kStreamNotReady) << "idle: no description yet";
  SetPhase(0, game::kStreamPlaying);
  C(0).channelCount = 2;
  C(0).sampleRate = 0;
  // A sample rate of 0 is refused as not ready, since the position is divided by the rate.
  EXPECT_EQ(game::GetStreamPosition(0, 192000), game::kStreamNotReady);
  C(0).sampleRate = 48000;
  // At 4 bytes per stereo frame, 16 bytes are 4 frames, too short for one unit of the scale.
  // 192000 bytes are one second and give the full scale; 96003 bytes give half of it, with the odd
  // 3 bytes dropped.
  EXPECT_EQ(game::GetStreamPosition(0, 16), 0);
  EXPECT_EQ(game::GetStreamPosition(0, 192000), int32_t(game::kStreamPositionScale));
  EXPECT_EQ(game::GetStreamPosition(0, 96003), int32_t(game::kStreamPositionScale / 2));

  struct Case {
    int32_t phase, reduced;
  };
  // The status record has a coarser phase than the return value: phases 1 and 2 both read 1, and
  // from 3 on the value is one lower.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}};
  C(0).dataSize = 192000;
  C(0).submitPosition = 0x4000;
  C(0).statusWords[3] = 2;
  for (const Case& k : cases) {
    SetPhase(0, k.phase);
    EXPECT_EQ(game::GetStreamStatus(0, kRecord), k.phase);
    EXPECT_EQ(rex::Load<int32_t>(kRecord + 20), k.reduced) << k.phase;
  }
  EXPECT_EQ(rex::Load<uint32_t>(kRecord + 0), 192000u);
  EXPECT_EQ(rex::Load<uint32_t>(kRecord + 4), 48000u);
  EXPECT_EQ(rex::Load<uint32_t>(kRecord + 12), 2u);
  EXPECT_EQ(rex::Load<int32_t>(kRecord + 44), 0x4000);
  // This word is the length of the whole data as a time: 192000 bytes are one second. It doesn't
  // depend on the submit position of 0x4000.
  EXPECT_EQ(rex::Load<int32_t>(kRecord + 52), int32_t(game::kStreamPositionScale));
  SetPhase(0, game::kStreamSampleStream);
  // 77 is a marker: it would be overwritten if the sample stream phase wrote a reduced value.
  rex::Store<int32_t>(kRecord + 20, 77);
  EXPECT_EQ(game::GetStreamStatus(0, kRecord), game::kStreamSampleStream);
  EXPECT_EQ(rex::Load<int32_t>(kRecord + 20), 77) << "word 5 is left alone";
}

TEST_F(StreamChannels, StreamOffsetsComeFromTheDirectory) {
  const std::string dir = vk8test::MakeStreamDirectory({0, 3, 0x10});
  std::memcpy(rex::GuestToHost(kHeader), dir.data(), dir.size());
  struct Case {
    uint32_t directory;
    int32_t entry, offset;
  };
  // Directory entries count units of 2048 bytes, so entry 1 with value 3 starts at 6144. Entry 3
  // is one past the end; it, a negative entry and a null directory all give -1.
  const Case cases[] = {{kHeader, 0, 0}, {kHeader, 1, 3 * 2048}, {kHeader, 2, 0x10 * 2048},
                        {kHeader, 3, -1}, {kHeader, -1, -1},     {0, 0, -1}};
  for (const Case& k : cases) EXPECT_EQ(game::SndGetStreamOffset(k.directory, k.entry), k.offset) << k.entry;
}

class StreamHeaderWalk : public StreamChannels {
 protected:
  // The area is zeroed first, so a short header isn't completed by bytes of the one before. The
  // length passed on is the header's own, capped at 2048, which lets a test imitate a short read.
  int32_t Walk(const std::string& header, int32_t kind = 0) {
    C(0).formatKind = kind;
    std::memset(rex::GuestToHost(kHeader), 0, 2048);
    std::memcpy(rex::GuestToHost(kHeader), header.data(), std::min<std::size_t>(header.size(), 2048));
    return game::WalkStreamHeader(0, kHeader, uint32_t(std::min<std::size_t>(header.size(), 2048)));
  }
  // RIFF sizes are little-endian, unlike the big-endian guest memory, so the bytes are placed one
  // by one.
  static void PutLe32(std::string& h, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + std::size_t(i)] = char(v >> (8 * i));
  }
};

TEST_F(StreamHeaderWalk, AStreamHeaderGivesItsFormatLoopAndDataSize) {
  vk8test::StreamFileLayout spec{.channels = 2, .rate = 32000, .loopFrame = 100};
  ASSERT_EQ(Walk(vk8test::MakeStreamHeader(spec, 40000)), 1);
  EXPECT_EQ(C(0).channelCount, 2u);
  EXPECT_EQ(C(0).sampleRate, 32000u);
  EXPECT_EQ(C(0).dataSize, 40000u);
  EXPECT_EQ(C(0).loopStart, 400) << "frames times the block alignment";
  EXPECT_EQ(float(C(0).streamParams.streamLevel), 1.0f);
}

TEST_F(StreamHeaderWalk, LoopStartsOutsideTheDataPlayOnce) {
  struct Case {
    int32_t loopFrame;
    uint16_t noLoop;
    int32_t loopStart;
  };
  // Stereo frames of 4 bytes, 4000 bytes of data.
  const Case cases[] = {{-1, 0, -1},  {0, 0, 0},      {999, 0, 3996}, {1000, 0, -1},
                        {5, 1, -1},   {0x7FFFFFFF, 0, -1}};
  for (const Case& k : cases) {
    vk8test::StreamFileLayout spec{.loopFrame = k.loopFrame, .noLoop = k.noLoop};
    ASSERT_EQ(Walk(vk8test::MakeStreamHeader(spec, 4000)), 1);
    EXPECT_EQ(C(0).loopStart, k.loopStart) << k.loopFrame << " " << k.noLoop;
  }
  // On an XMA channel the sampler value is a byte position: a loop start
  // on the data's last byte plays once, one byte earlier loops.
  vk8test::StreamFileLayout last{.loopFrame = 3999};
  ASSERT_EQ(Walk(vk8test::MakeStreamHeader(last, 4000), 1), 1);
  EXPECT_EQ(C(0).loopStart, -1);
  vk8test::StreamFileLayout before{.loopFrame = 3998};
  ASSERT_EQ(Walk(vk8test::MakeStreamHeader(before, 4000), 1), 1);
  EXPECT_EQ(C(0).loopStart, 3998);
}

TEST_F(StreamHeaderWalk, BadHeadersHaveNoDataChunk) {
  const std::string good = vk8test::MakeStreamHeader({}, 4000);
  struct Case {
    const char* what;
    std::string header;
  };
  std::string wrapping = good;
  // Added to the chunk's start at 12 and its 8 header bytes, this size wraps back to 12. Without a
  // check the walk would visit the same chunk forever.
  PutLe32(wrapping, 16, 0xFFFFFFF8u);  // the format chunk's size word
  std::string past = good;
  // The chunk body starts at 20, so the next chunk would start at 2060, past the 2048 bytes.
  PutLe32(past, 16, 2040);  // the next chunk would start past the header
  std::string bad_tag = good;
  bad_tag[8] = 'X';
  std::string truncated_fmt(2048, '\0');
  truncated_fmt.replace(0, 12, std::string("RIFF\0\0\0\0WAVE", 12));
  truncated_fmt.replace(12, 4, "JUNK");
  // The filler's size is 2016, so its body runs from 20 to 2036. The format tag placed there has
  // its size word at 2040 and its body at 2044, with 4 bytes left for the fields.
  PutLe32(truncated_fmt, 16, 2048 - 12 - 8 - 8 - 4);
  truncated_fmt.replace(2040 - 4, 4, "fmt ");  // its fields would pass byte 2048
  const Case cases[] = {
      {"size word 0xFFFFFFF8", wrapping},
      {"data chunk past 2048", past},
      {"form tag", bad_tag},
      {"short read", good.substr(0, 2047)},
      {"fields past 2048", truncated_fmt},
  };
  for (const Case& k : cases) EXPECT_EQ(Walk(k.header), 0) << k.what;
}

TEST_F(StreamHeaderWalk, AChunkOfSizeZeroIsSkipped) {
  std::string h(2048, '\0');
  h.replace(0, 12, std::string("RIFF\0\0\0\0WAVE", 12));
  // The next chunk follows directly at 12 + 8 = 20. A walk that took size 0 for the end would miss
  // the data chunk.
  h.replace(12, 4, "LIST");  // size 0
  h.replace(20, 4, "data");
  PutLe32(h, 24, 1234);
  EXPECT_EQ(Walk(h), 1);
  EXPECT_EQ(C(0).dataSize, 1234u);
}

TEST_F(StreamHeaderWalk, AnXmaFormatChunkIsCopiedFieldByField) {
  std::string h(2048, '\0');
  h.replace(0, 12, std::string("RIFF\0\0\0\0WAVE", 12));
  h.replace(12, 4, "fmt ");
  PutLe32(h, 16, 32);
  // The fields are little-endian: 0x65, 0x01 is the tag 0x165, and 0x80, 0xBB, 0, 0 is 48000.
  // Nearly all fields hold different values, so a swapped pair would show.
  const uint8_t fmt[32] = {0x65, 0x01, 16, 0, 3, 0, 0x10, 0, 1, 0, 0xFF, 4, 0x00, 0x7D, 0, 0,
                           0x80, 0xBB, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0, 7, 2, 3, 0};
  std::memcpy(h.data() + 20, fmt, 32);
  h.replace(52, 4, "data");
  PutLe32(h, 56, 8192);
  // A value that differs from the chunk's 2 channels, to show which of the two descriptions is
  // written.
  C(0).channelCount = 6;
  ASSERT_EQ(Walk(h, 1), 1);
  const game::StreamXmaFormat& f = C(0).xmaFormat;
  EXPECT_EQ(f.formatTag, 0x165);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(f.encodeOptions, 3);
  EXPECT_EQ(f.largestSkip, 16);
  EXPECT_EQ(f.streamCount, 1);
  EXPECT_EQ(f.loopCount, 0xFF);
  EXPECT_EQ(f.version, 4);
  EXPECT_EQ(f.bytesPerSecond, 32000u);
  EXPECT_EQ(f.sampleRate, 48000u);
  EXPECT_EQ(f.loopStart, 16u);
  EXPECT_EQ(f.loopEnd, 32u);
  EXPECT_EQ(f.subframeData, 7);
  EXPECT_EQ(f.channelCount, 2);
  EXPECT_EQ(f.channelMask, 3);
  EXPECT_EQ(C(0).channelCount, 6u) << "an XMA format leaves the PCM description";
}

}  // namespace

namespace {

TEST_F(StreamChannels, TheStartUpMemberIsTheFloorLevelTwiceAndZero) {
  const float floor = rex::Load<float>(game::kSoundFloorLevel);
  for (int32_t i = 0; i < game::kStreamChannelRecords; ++i) {
    // Values unlike the expected ones, so each check proves a write and not a leftover.
    C(i).startupLevelA = 9.0f;
    C(i).startupLevelB = 9.0f;
    C(i).startupWord = 5;
    game::InitStreamEngineGlobals(game::StreamChannelAddress(i));
    EXPECT_EQ(float(C(i).startupLevelA), floor) << i;
    EXPECT_EQ(float(C(i).startupLevelB), floor) << i;
    EXPECT_EQ(C(i).startupWord, 0u) << i;
  }
  // The records lie 392 bytes apart without gaps; guest code that computes channel addresses
  // depends on this stride.
  EXPECT_EQ(game::StreamChannelAddress(7) - game::StreamChannelAddress(0), 7u * 392u);
}

}  // namespace

namespace {

class StreamFilter : public StreamChannels {
 protected:
  static constexpr uint32_t kSlot = 0x40000400;
  static constexpr uint32_t kHistory = 0x40000800;
  void SetUp() override {
    StreamChannels::SetUp();
    C(0).slotSize = 16;  // 8 samples
    C(0).channelCount = 2;
    C(0).filterHistory = kHistory;
    // The history is longer than the slot because an average reaches ahead: sample 7 at width 30
    // reads up to entry 7 + 29 * 2 = 65.
    for (uint32_t j = 0; j < 8 + 256; ++j) History(j) = int32_t(j) * 10 - 31;
    // The pattern would give 9 here, and entries 0, 2 and 4 would sum to -33, which 3 divides
    // exactly. With 10 the sum is -32, so the rounding direction shows.
    History(4) = 10;
    for (uint32_t i = 0; i < 8; ++i) Sample(i) = int16_t(1000 + i);
  }
  static rex::be<int32_t>& History(uint32_t j) { return rex::GuestRef<rex::be<int32_t>>(kHistory)[j]; }
  static rex::be<int16_t>& Sample(uint32_t i) { return rex::GuestRef<rex::be<int16_t>>(kSlot)[i]; }
  // The truncated average of `width` history entries one frame apart.
  static int32_t Average(uint32_t i, int32_t width) {
    int32_t sum = 0;
    // The step of 2 is the channel count: left samples are averaged with left ones, right with
    // right.
    for (int32_t k = 0; k < width; ++k) sum += History(i + uint32_t(k) * 2);
    return sum / width;
  }
};

TEST_F(StreamFilter, WidthsSmoothKeepTheDifferenceOrAreLimited) {
  struct Case {
    int32_t width, mode, used;
    bool difference;
    uint32_t filtered;  // samples changed
  };
  // A positive width replaces a sample by the average, a negative one keeps the sample minus the
  // average, and 40 is limited to 30. With mode 0 only the first stereo frame, 2 samples, is
  // changed.
  const Case cases[] = {{3, 1, 3, false, 8}, {-3, 1, 3, true, 8}, {40, 1, 30, false, 8}, {3, 0, 3, false, 2}};
  for (const Case& k : cases) {
    // The filter writes into the slot, so slot and history are filled anew before each case.
    SetUp();
    C(0).filterWidth = k.width;
    game::FilterStreamSlot(0, kSlot, k.mode);
    for (uint32_t i = 0; i < 8; ++i) {
      const int32_t original = 1000 + int32_t(i);
      const int32_t average = Average(i, k.used);
      const int32_t want = i >= k.filtered ? original : k.difference ? original - average : average;
      EXPECT_EQ(int16_t(Sample(i)), want) << "width " << k.width << " mode " << k.mode << " sample " << i;
    }
  }
  // Known answers: entries 0, 2, 4 are -31, -11, 10 (sum -32): -10, truncated
  // toward zero; entries 2, 4, 6 sum 28: 9.
  SetUp();
  C(0).filterWidth = 3;
  game::FilterStreamSlot(0, kSlot, 1);
  EXPECT_EQ(int16_t(Sample(0)), -10);
  EXPECT_EQ(int16_t(Sample(2)), 9);
  SetUp();
  C(0).filterWidth = 0;
  game::FilterStreamSlot(0, kSlot, 1);
  EXPECT_EQ(int16_t(Sample(0)), 1000) << "width 0 does nothing";
}

}  // namespace

namespace {

constexpr uint32_t kCompletion = 0x40000300;

// Whether the channel's packet event was signalled (and takes it).
bool TakeEvent(int32_t channel) {
  // The wait also consumes the signal, so one case can't leave an event behind for the next.
  return console::WaitKernelEvents(1, game::kStreamPacketEvents + 4 * uint32_t(channel), 0, 0, 0) == 0;
}

TEST_F(StreamChannels, CompletedPacketsCountRefillsEndStreamsAndSignal) {
  struct Case {
    int32_t phase;
    uint32_t value;
    int32_t refills, phaseAfter;
    uint32_t readPosition;
    bool signalled;
  };
  // A value other than 0 means a slot was freed, and 0 marks the last packet. While playing, 0
  // moves the stream to ending; while paused it changes nothing but still signals. A sample stream
  // takes the value as its read position, without refill or event.
  const Case cases[] = {
      {game::kStreamPlaying, 0x2000, 1, game::kStreamPlaying, 0, true},
      {game::kStreamPaused, 0x2000, 1, game::kStreamPaused, 0, true},
      {game::kStreamPlaying, 0, 0, game::kStreamEnding, 0, true},
      {game::kStreamPaused, 0, 0, game::kStreamPaused, 0, true},
      {game::kStreamEnding, 0x2000, 0, game::kStreamEnding, 0, false},
      {game::kStreamIdle, 0, 0, game::kStreamIdle, 0, false},
      {game::kStreamPrimed, 0x2000, 0, game::kStreamPrimed, 0, false},
      {game::kStreamSampleStream, 0x300, 0, game::kStreamSampleStream, 0x300, false},
  };
  for (const Case& k : cases) {
    SetPhase(2, k.phase);
    C(2).refillCount = 0;
    C(2).readPosition = 0;
    // The completion record holds the channel record's address, then the packet's value; the
    // callback finds its channel by that address.
    rex::Store<uint32_t>(kCompletion, game::StreamChannelAddress(2));
    rex::Store<uint32_t>(kCompletion + 4, k.value);
    game::StreamPacketCompleted(kCompletion);
    EXPECT_EQ(C(2).refillCount, k.refills) << "phase " << k.phase << " value " << k.value;
    EXPECT_EQ(C(2).phase, k.phaseAfter) << "phase " << k.phase << " value " << k.value;
    EXPECT_EQ(C(2).readPosition, k.readPosition) << "phase " << k.phase;
    EXPECT_EQ(TakeEvent(2), k.signalled) << "phase " << k.phase << " value " << k.value;
    EXPECT_FALSE(TakeEvent(1)) << "only the channel's own event";
  }
}

}  // namespace

namespace {

// Builds on the cue fixture because creating and mixing voices needs the audio library that
// SoundInit starts.
class StreamVoice : public vk8test::SoundCueTest {
 protected:
  static constexpr uint32_t kCreation = 0x40001000;
  static constexpr uint32_t kBuffer = 0x40002000;
  static constexpr uint32_t kState = 0x40001100;
  void SetUp() override {
    SoundCueTest::SetUp();
    // One claim covers the creation record, the state record and the packet buffer up to
    // 0x40005000; the largest test data, 9600 bytes from kBuffer, fits.
    Claim(kCreation, 0x4000);
    ASSERT_EQ(game::InitStreamEngine(4), 0);
    game::StopStreamEngine();
  }
  // A mono 16-bit voice of the library, without outputs, for channel 1.
  void GiveVoice() {
    std::memset(rex::GuestToHost(kCreation), 0, 88);
    rex::Store<uint8_t>(kCreation, 1);
    rex::Store<uint8_t>(kCreation + 4, 1);
    rex::Store<uint32_t>(kCreation + 8, 48000);
    rex::Store<uint8_t>(kCreation + 59, 4);
    ASSERT_EQ(console::AudioCreateSourceVoice(kCreation, kCreation + 0x100), 0);
    // The handle comes back at kCreation + 0x100, which is also kState. It has to be copied out
    // here, before Queued overwrites it with the voice's state.
    game::StreamChannelRecord(1).voice = rex::Load<uint32_t>(kCreation + 0x100);
  }
  static uint32_t Queued() {
    EXPECT_EQ(console::AudioVoiceGetState(game::StreamChannelRecord(1).voice, kState), 0);
    return rex::Load<uint32_t>(kState + 4);
  }
};

TEST_F(StreamVoice, PacketsGoToTheChannelsVoiceOnly) {
  game::StreamChannel& c = game::StreamChannelRecord(1);
  c.buffer = kBuffer;
  c.formatKind = 0;
  EXPECT_EQ(game::SubmitStreamPacket(1, 0x100, 0, 0), 0) << "no voice: nothing to submit";
  GiveVoice();
  EXPECT_EQ(game::SubmitStreamPacket(1, 0x100, 0, 0), 0);
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(game::SubmitStreamPacket(1, -4, 0x100, 0), 0);
  EXPECT_EQ(game::SubmitStreamPacket(-1, 0x100, 0x100, 0), 0);
  EXPECT_EQ(Queued(), 1u) << "a negative channel or count submits nothing";
  // A last argument of -1 doesn't hold the packet back: the count rises to 2.
  EXPECT_EQ(game::SubmitStreamPacket(1, 0x80, 0x100, -1), 0);
  EXPECT_EQ(Queued(), 2u);
  console::AudioVoiceRelease(c.voice);
  // The record must not keep a released handle, as CreateStreamVoice leaves any voice that isn't
  // zero in place.
  c.voice = 0;
}

}  // namespace

namespace {

TEST_F(StreamVoice, AChannelKeepsTheVoiceItHas) {
  game::StreamChannel& c = game::StreamChannelRecord(1);
  // Not a real voice. The test works because the creation returns before it uses the handle, and
  // the field is zeroed again so the tear-down doesn't meet it.
  c.voice = 0x1234;
  EXPECT_EQ(game::CreateStreamVoice(1, 2, 48000), 0);
  EXPECT_EQ(c.voice, 0x1234u);
  c.voice = 0;
}

// A stereo PCM stream with the direct-stereo flag sounds on outputs 0, 1 and
// 3 at its creation level (left on 0 and 3, right on 1); without the flag
// the voice is created silent.
TEST_F(StreamVoice, TheDirectStereoMapCarriesTheCreationLevel) {
  vk8test::InstallRoutines(&game::RegisterStreamEngineRoutines);
  // Group 1 (music) lies under the master group 0: the chain's level is -3.
  ASSERT_EQ(game::SetSoundGroupLevel(0, 0.0f), 0u);
  ASSERT_EQ(game::SetSoundGroupLevel(1, -3.0f), 0u);
  game::StreamChannel& c = game::StreamChannelRecord(1);
  for (uint16_t direct : {1, 0}) {
    c.formatKind = 0;
    c.primeCount = 4;
    c.buffer = kBuffer;
    c.level = 0.8f;
    c.streamParams.streamLevel = -6.0f;
    c.streamParams.soundGroup = 1;
    c.streamParams.directStereo = direct;
    ASSERT_EQ(game::CreateStreamVoice(1, 2, 48000), 0);
    ASSERT_NE(c.voice, 0u);
    const uint32_t bytes = WriteConstantPcm(kBuffer, 960, {8000, -4000});
    ASSERT_EQ(game::SubmitStreamPacket(1, int32_t(bytes), 0, 0), 0);
    ASSERT_EQ(console::AudioVoiceStart(c.voice, 0), 0);
    const std::vector<float> mix = Mix(480);
    // The levels add up before conversion: group chain -3 plus stream -6 is -9. The channel's 0.8
    // and a fixed 0.5 then multiply the gain.
    const float gain = 0.5f * 0.8f * game::LevelToGain(-9.0f);
    const float left = 8000.0f / 32768.0f, right = -4000.0f / 32768.0f;
    const float want[6] = {direct ? left * gain : 0.0f, direct ? right * gain : 0.0f, 0.0f,
                           direct ? left * gain : 0.0f, 0.0f, 0.0f};
    // Frame 200 lies well inside the 480 mixed frames, and the 960 submitted frames last beyond
    // them, so neither start nor end of the tone affects the value.
    for (uint32_t o = 0; o < 6; ++o) EXPECT_NEAR(mix[6 * 200 + o], want[o], 1e-4f) << "direct " << direct << " out " << o;
    // Half of the packet is still queued, so the voice is stopped and flushed before its release.
    console::AudioVoiceStopAndFlush(c.voice);
    console::AudioVoiceRelease(c.voice);
    c.voice = 0;
  }
}

}  // namespace

namespace {

// A mono PCM tone of constant value on a voice created silent: the computed
// levels put the stream on the centre (output 2) at level x gain, faded in
// over five updates (0 to 4 steps of 0.2), and on output 3 likewise; caller
// levels above the full level are sent as the full level.
TEST_F(StreamVoice, LevelUpdatesFadeInAndLimitCallerLevels) {
  vk8test::InstallRoutines(&game::RegisterStreamEngineRoutines);
  ASSERT_EQ(game::SetSoundGroupLevel(0, 0.0f), 0u);
  ASSERT_EQ(game::SetSoundGroupLevel(1, 0.0f), 0u);
  game::StreamChannel& c = game::StreamChannelRecord(1);
  c.formatKind = 0;
  c.primeCount = 4;
  c.buffer = kBuffer;
  c.level = 0.5f;
  c.channelCount = 1;
  c.streamParams.soundGroup = 1;
  ASSERT_EQ(game::CreateStreamVoice(1, 1, 48000), 0);
  const uint32_t bytes = WriteConstantPcm(kBuffer, 4800, {16000});
  ASSERT_EQ(game::SubmitStreamPacket(1, int32_t(bytes), 0, 0), 0);
  ASSERT_EQ(console::AudioVoiceStart(c.voice, 0), 0);
  const float sample = 16000.0f / 32768.0f;
  // The ramp counter of each update times 0.2 gives the fade, held at 1 from the sixth update on.
  // The counter itself keeps rising, to 7 after the loop.
  const float fades[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
  c.rampCounter = 0;
  for (float fade : fades) {
    ASSERT_EQ(game::UpdateStreamLevels(1), 0);
    // Seven mixes here and one below take 768 of the 4800 frames, so the tone never runs out.
    const std::vector<float> mix = Mix(96);
    EXPECT_NEAR(mix[6 * 90 + 2], sample * 0.5f * fade, 1e-4f) << "fade " << fade;
    EXPECT_NEAR(mix[6 * 90 + 0], 0.0f, 1e-6f) << "fade " << fade;
  }
  EXPECT_EQ(c.rampCounter, 7u);
  // Caller levels: 2.5 on output 2 is limited to the full level.
  const float levels[6] = {0.0f, 0.0f, 2.5f, 0.25f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < 6; ++i) c.speakerLevels[i] = levels[i];
  // Caller levels replace the computed ones: neither the channel's level 0.5 nor the fade applies.
  // Output 2 gets 1.0 instead of 2.5, and output 3 gets exactly 0.25.
  c.levelMode = 1;
  ASSERT_EQ(game::UpdateStreamLevels(1), 0);
  const std::vector<float> mix = Mix(96);
  EXPECT_NEAR(mix[6 * 90 + 2], sample * 1.0f, 1e-4f);
  EXPECT_NEAR(mix[6 * 90 + 3], sample * 0.25f, 1e-4f);
  console::AudioVoiceStopAndFlush(c.voice);
  console::AudioVoiceRelease(c.voice);
  c.voice = 0;
}

}  // namespace

namespace {

// Packets of 0x100 bytes from a ring of four slots over 0x340 bytes of data:
// three whole slots, then the last 0x40 bytes, final without a loop or
// continuing at the loop start with one. Each step finds one filled slot
// (as after a refill) and queues one packet; without one it queues none.
TEST_F(StreamVoice, SubmitStepsWalkTheRingToTheEndOrTheLoop) {
  vk8test::InstallRoutines(&game::RegisterStreamEngineRoutines);
  game::StreamChannel& c = game::StreamChannelRecord(1);
  struct Case {
    int32_t loopStart;
    int32_t positions[5];  // submitPosition after each step
    uint32_t queued;       // packets queued after five steps
  };
  // After three slots 0x40 bytes remain. Without a loop the fourth step sends them and sets -1, so
  // the fifth queues nothing. With the loop the fourth step continues at 0x80 and the fifth ends
  // at 0x180, five packets in all.
  const Case cases[] = {
      {-1, {0x100, 0x200, 0x300, -1, -1}, 4},
      {0x80, {0x100, 0x200, 0x300, 0x80, 0x180}, 5},
  };
  for (const Case& k : cases) {
    c.formatKind = 0;
    c.primeCount = 8;
    c.buffer = kBuffer;
    c.slotSize = 0x100;
    c.slotCount = 4;
    c.dataSize = 0x340;
    c.loopStart = k.loopStart;
    c.submitPosition = 0;
    c.submitSlot = 0;
    c.phase = game::kStreamIdle;
    game::StreamSubmitStep(1);
    EXPECT_EQ(c.submitPosition, 0) << "an idle channel submits nothing";
    c.phase = game::kStreamPlaying;
    ASSERT_EQ(game::CreateStreamVoice(1, 1, 48000), 0);
    // The count of filled slots limits submission: at 0 the step returns without a packet, even in
    // the playing phase.
    game::StreamReadySlots(1) = 0;
    game::StreamSubmitStep(1);
    EXPECT_EQ(c.submitPosition, 0) << "no filled slot, no packet";
    for (int step = 0; step < 5; ++step) {
      game::StreamReadySlots(1) = 1;
      game::StreamSubmitStep(1);
      EXPECT_EQ(c.submitPosition, k.positions[step]) << "loop " << k.loopStart << " step " << step;
    }
    // The slot index wraps at 4: four packets bring it back to 0, five to 1.
    EXPECT_EQ(c.submitSlot, k.queued % 4);
    EXPECT_EQ(Queued(), k.queued) << "loop " << k.loopStart;
    // The voice was never started, so its packets are still queued and have to be flushed before
    // the release.
    console::AudioVoiceStopAndFlush(c.voice);
    console::AudioVoiceRelease(c.voice);
    c.voice = 0;
  }
}

// The final packet's completion ends a playing stream.
TEST_F(StreamVoice, TheFinalPacketCompletesIntoEnding) {
  vk8test::InstallRoutines(&game::RegisterStreamEngineRoutines);
  game::StreamChannel& c = game::StreamChannelRecord(1);
  c.formatKind = 0;
  c.primeCount = 4;
  c.buffer = kBuffer;
  c.slotSize = 0x100;
  c.slotCount = 4;
  c.dataSize = 0x140;
  c.loopStart = -1;
  c.channelCount = 1;
  c.phase = game::kStreamPlaying;
  ASSERT_EQ(game::CreateStreamVoice(1, 1, 48000), 0);
  // 0x140 bytes fill one slot of 0x100 and 0x40 of the next. With two slots ready a single step
  // sends both packets.
  game::StreamReadySlots(1) = 2;
  game::StreamSubmitStep(1);
  ASSERT_EQ(c.submitPosition, -1) << "both filled slots queued at once";
  ASSERT_EQ(console::AudioVoiceStart(c.voice, 0), 0);
  // The data is 160 mono frames, so 480 frames play both packets to their end.
  Mix(480);
  // Phase and refill count change in the completion callbacks, so they may be read only after
  // these have run.
  console::WaitForAudioCompletions();
  EXPECT_EQ(c.phase, game::kStreamEnding);
  // The final packet carries 0, which ends the stream without counting a refill; the count of 1
  // comes from the first.
  EXPECT_EQ(c.refillCount, 1) << "the first packet frees its slot";
  console::AudioVoiceRelease(c.voice);
  c.voice = 0;
}

}  // namespace
