// A movie handle's output records and the sound output: handles built by
// the movie library, the console audio on its manual clock and recording
// voices (800 samples a pass), the performance counter a test clock. The
// container of three stereo tracks is written into the record's buffer as
// the demultiplexer writes audio stream 1's packets.
#include <optional>
#include <string>
#include <vector>

#include "adpcm_coding.h"
#include "adpcm_stream.h"
#include "game/media_platform/server_callbacks.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_outputs.h"
#include "game/movie/movie_playback.h"
#include "game/movie_sound/sound_outputs.h"
#include "game/movie_sound/sound_players.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/track_container.h"
#include "game/movie_stream/stream_handle.h"
#include "movie_test.h"
#include "recording_voices.h"
#include "sound_decoder_setup.h"
#include "stream_ring_io.h"
#include "track_containers.h"

namespace {

using namespace game;
using movie_test::kWords;
using Samples = std::vector<int16_t>;

constexpr uint32_t kOutputMemory = 0x48000000;
constexpr uint32_t kOutputStride = 0x100000;
constexpr int32_t kSoundOutputTotal = 520596;
constexpr uint32_t kPlaces = 0x40102000;
constexpr uint32_t kTime = 0x40104000;
constexpr uint32_t kVoiceSpan = 0x40105000;

class MovieOutputs : public movie_test::MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    Claim(kMovieSoundTablesBlock, kOwnDataBlockSize);
    Claim(kContainerSignatureAddress, kContainerSignatureLength);
    Claim(kOutputMemory, 4 * kOutputStride);
    Claim(kPlaces, 0x4000);
    vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, uint32_t(n)); });
    WriteContainerSignature();
    audio_.emplace();
    ASSERT_TRUE(audio_->started());
    StartLibrary();
  }
  void TearDown() override {
    MovieLibFinalize();
    audio_.reset();
    MovieTest::TearDown();
  }

  uint32_t NewHandle(uint32_t index) {
    GameParams();
    GiveWorkMemory(index);
    return MovieCreateHandle(movie_test::kParams);
  }
  uint32_t Memory(uint32_t index) { return kOutputMemory + index * kOutputStride; }
  static uint32_t Record(uint32_t handle, uint32_t kind) { return rex::HostToGuest(&HandleAt(handle).outputs[kind]); }
  static OutputRecord& R(uint32_t handle, uint32_t kind) { return HandleAt(handle).outputs[kind]; }
  static SoundPlayerRecord& P(uint32_t player) { return *GuestRef<SoundPlayerRecord>(player); }
  static uint32_t Sink(uint32_t handle, int32_t id) {
    return GuestRef<SystemStreamDemux>(DemuxRecordOf(HandleAt(handle).streamObject))->sinks[uint32_t(id - 0xBC)];
  }
  static int32_t ServerStarts() { return SoundPlayer()->serverStartCount; }

  // A stereo 48,000 Hz track of `frames` samples a channel.
  struct Track {
    std::string bytes;
    std::vector<Samples> samples;
  };
  static Track Stereo(int frames, int32_t seed) {
    vk8test::StereoTestTrack t = vk8test::MakeStereoTestTrack(frames, uint32_t(seed), 11000, 8000 + seed, kPlaces);
    return Track{std::move(t.bytes), std::move(t.samples)};
  }
  // The container: its header, the tracks' bytes in chunks of 2,000 taken in
  // turn, the end chunk.
  static std::string Container(const std::vector<Track>& tracks) {
    std::vector<std::string> bytes;
    for (const Track& t : tracks) bytes.push_back(t.bytes);
    return vk8test::MakeInterleavedContainer(bytes, int(bytes.size()));
  }
  // A frame: the sound player's server and the outputs' pass (group 2),
  // then the voices.
  void Pass() {
    MwRunServerGroup(2);
    voices_.Pass();
  }
  uint32_t Voice(uint32_t output) { return GuestRef<SoundOutput>(output)->voice; }

  std::optional<vk8test::ManualAudio> audio_;
  vk8test::RecordingVoices voices_{kVoiceSpan, 800};
};

// The sizes the sound output asks for: one byte less refuses the open (the
// kind stays acquired, the record keeps what it was given and is not live);
// the whole total gives a live record whose buffer starts after the player's
// 431,404 bytes and takes audio stream 1's packets.
TEST_F(MovieOutputs, TheOpenNeedsTheWholeTotalAndTheBufferFollowsThePlayer) {
  EXPECT_EQ(MovieCalcSoundOutputSize(), kSoundOutputTotal);
  const uint32_t handle = NewHandle(0);
  ASSERT_NE(handle, 0u);
  const uint32_t second = NewHandle(1);
  ASSERT_NE(second, 0u);

  MovieOpenSoundOutput(handle, Memory(0), kSoundOutputTotal - 1, 1);
  EXPECT_EQ(IsOutputLive(Record(handle, 0)), 0);
  EXPECT_EQ(R(handle, 0).instance, 0u);
  EXPECT_EQ(R(handle, 0).buffer, 0u);
  EXPECT_EQ(R(handle, 0).outputMemory, Memory(0));
  EXPECT_EQ(R(handle, 0).outputMemorySize, kSoundOutputTotal - 1);
  EXPECT_EQ(R(handle, 0).audioStream, 1);
  EXPECT_EQ(R(handle, 0).outputInterface, SoundOutputInterface());
  EXPECT_EQ(GuestRef<OutputKindEntryRecord>(OutputKindEntry(0))->userCount, 1) << "the kind stays acquired";
  EXPECT_EQ(DebugLinesContaining("520,595 bytes of memory, 520,596 needed") +
                DebugLinesContaining("520595 bytes of memory, 520596 needed"),
            1);
  EXPECT_EQ(Sink(handle, 0xC1), 0u);

  MovieOpenSoundOutput(second, Memory(1), kSoundOutputTotal, 1);
  ASSERT_EQ(IsOutputLive(Record(second, 0)), 1);
  const OutputRecord& r = R(second, 0);
  EXPECT_EQ(GetSoundOutputInstance(second), uint32_t(r.instance));
  EXPECT_EQ(P(r.instance).inUse, 1);
  EXPECT_EQ(P(r.instance).trackCount, 3);
  EXPECT_EQ(P(r.instance).channels, 2);
  const RingStreamBuffer& ring = *GuestRef<RingStreamBuffer>(r.buffer);
  EXPECT_EQ(ring.base, Memory(1) + 431404u);
  EXPECT_EQ(ring.size, 81000);
  EXPECT_EQ(ring.overhang, 8192);
  EXPECT_EQ(Sink(second, 0xC1), uint32_t(r.buffer));
  EXPECT_EQ(Sink(second, 0xC0), 0u) << "only audio stream 1";
  EXPECT_EQ(GuestRef<OutputKindEntryRecord>(OutputKindEntry(0))->userCount, 2);
}

// Two handles with the sound output: the player server starts with the
// first and stops with the last close; a close takes the buffer away from
// its audio stream and releases the player and the buffer.
TEST_F(MovieOutputs, TheServerRunsFromTheFirstOpenToTheLastClose) {
  const int32_t before = ServerStarts();
  const uint32_t a = NewHandle(0), b = NewHandle(1);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  MovieOpenSoundOutput(a, Memory(0), kSoundOutputTotal, 1);
  EXPECT_EQ(ServerStarts(), before + 1);
  MovieOpenSoundOutput(b, Memory(1), kSoundOutputTotal, 1);
  EXPECT_EQ(ServerStarts(), before + 1) << "started once";
  const uint32_t player = R(a, 0).instance, buffer = R(a, 0).buffer;
  ASSERT_NE(player, 0u);

  MovieCloseSoundOutput(a);
  EXPECT_EQ(IsOutputLive(Record(a, 0)), 0);
  EXPECT_EQ(R(a, 0).active, 0);
  EXPECT_EQ(R(a, 0).instance, 0u);
  EXPECT_EQ(R(a, 0).buffer, 0u);
  EXPECT_EQ(P(player).inUse, 0) << "destroyed";
  EXPECT_EQ(GuestRef<RingStreamBuffer>(buffer)->inUse, 0) << "released";
  EXPECT_EQ(Sink(a, 0xC1), 0u) << "the released buffer gets no packets";
  EXPECT_EQ(ServerStarts(), before + 1) << "b still plays";
  EXPECT_EQ(IsOutputLive(Record(b, 0)), 1);
  MovieCloseSoundOutput(a);  // closed: nothing
  EXPECT_EQ(ServerStarts(), before + 1);

  MovieCloseSoundOutput(b);
  EXPECT_EQ(ServerStarts(), before);
  EXPECT_EQ(GuestRef<OutputKindEntryRecord>(OutputKindEntry(0))->userCount, 0);
  // A handle destroyed with its output open closes it too.
  MovieOpenSoundOutput(b, Memory(1), kSoundOutputTotal, 1);
  EXPECT_EQ(ServerStarts(), before + 1);
  MovieDestroyHandle(b);
  EXPECT_EQ(ServerStarts(), before);
}

// Record 1 never has an interface: every record call answers 0 or does
// nothing; so does a record that is not live.
TEST_F(MovieOutputs, RecordsThatAreNotLiveAnswerZero) {
  const uint32_t handle = NewHandle(0);
  ASSERT_NE(handle, 0u);
  MovieOpenSoundOutput(handle, Memory(0), kSoundOutputTotal, 1);
  EXPECT_EQ(MovieOpenOutput(handle, 1, Memory(1), kSoundOutputTotal, 2), 0u);
  EXPECT_EQ(R(handle, 1).outputMemory, 0u) << "no interface: the record untouched";
  EXPECT_EQ(MovieControlOutput(Record(handle, 1)), 0);
  EXPECT_EQ(GetOutputInstance(handle, 1), 0u);
  EXPECT_EQ(OutputQuerySizes(1, kWords, kWords + 4, kWords + 8), 0);
  EXPECT_EQ(OutputCreate(1, Memory(1), 1000), 0u);
  // The open record, switched inactive, is not live: nothing reaches its player.
  const uint32_t player = R(handle, 0).instance;
  P(player).loop = 7;
  R(handle, 0).active = 0;
  MovieControlSound(Record(handle, 0), 1);
  OutputSetVolume(Record(handle, 0), -300);
  OutputSetStart(Record(handle, 0), 1);
  EXPECT_EQ(MovieControlOutput(Record(handle, 0)), 0);
  EXPECT_EQ(P(player).outputFlag, 0);
  EXPECT_EQ(P(player).trackVolumes[0], 0);
  EXPECT_EQ(P(player).loop, 7);
  R(handle, 0).active = 1;
  MovieControlSound(Record(handle, 0), 1);
  OutputSetVolume(Record(handle, 0), -300);
  OutputSetStart(Record(handle, 0), 1);
  EXPECT_EQ(P(player).outputFlag, 1);
  for (int track = 0; track < 3; ++track) EXPECT_EQ(P(player).trackVolumes[track], -300) << track;
  EXPECT_EQ(P(player).trackVolumes[3], 0);
  EXPECT_EQ(P(player).loop, 1);
}

// The status: the player's states 0..3 as they are, any other (and a null
// player) as 4.
TEST_F(MovieOutputs, TheStatusPassesZeroToThreeAndMakesTheRestFour) {
  const uint32_t handle = NewHandle(0);
  ASSERT_NE(handle, 0u);
  MovieOpenSoundOutput(handle, Memory(0), kSoundOutputTotal, 1);
  const uint32_t player = R(handle, 0).instance;
  for (const auto& [state, status] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 4}, {200, 4}}) {
    P(player).state = uint8_t(state);
    EXPECT_EQ(SoundOutputGetStatus(player), status) << state;
    EXPECT_EQ(MovieControlOutput(Record(handle, 0)), status) << state;
  }
  EXPECT_EQ(SoundOutputGetStatus(0), 4);
  P(player).state = 0;
}

// The sound time before the sound plays: no samples, and a rate of 1 (what
// an output that has not started reports) becomes 48,000; each reading
// becomes the reference.
TEST_F(MovieOutputs, TheSoundTimeBeforeTheSoundPlays) {
  vk8test::TestClock clock(1'000'000, 5'000'000);
  const uint32_t handle = NewHandle(0);
  ASSERT_NE(handle, 0u);
  MovieOpenSoundOutput(handle, Memory(0), kSoundOutputTotal, 1);
  const uint32_t player = R(handle, 0).instance;
  SoundPlayerRecord& p = P(player);
  p.playTimeValue = 555;
  WriteBE<int32_t>(kTime, 77);
  WriteBE<int32_t>(kTime + 4, 77);
  EXPECT_EQ(SoundOutputGetTime(player, kTime, kTime + 4), 0);
  EXPECT_EQ(ReadBE<int32_t>(kTime), 0);
  EXPECT_EQ(ReadBE<int32_t>(kTime + 4), 48000);
  EXPECT_EQ(p.playTimeValue, 0);
  EXPECT_EQ(int64_t(p.playTimeCounter), 5'000'000);
  clock.Set(5'500'000);
  p.state = kPlayerStarting;
  EXPECT_EQ(SoundOutputGetTime(player, kTime, kTime + 4), 0);
  EXPECT_EQ(int64_t(p.playTimeCounter), 5'500'000);
}

// Through the handle's entries: the start sets the player's input to the
// record's buffer (held: the handle is paused), the container written into
// the buffer as the demultiplexer writes audio stream 1 brings the player
// to 2 (the handle's start waits for it), the resume releases the outputs
// and each output plays exactly its track; the stream's external clock is
// the sound time. A restart stops the player, empties the buffer and hands
// it the stream again.
TEST_F(MovieOutputs, TheExtraOutputPlaysTheContainersTracksThroughTheHandle) {
  vk8test::TestClock clock(1'000'000, 5'000'000);
  const uint32_t handle = NewHandle(0);
  ASSERT_NE(handle, 0u);
  MovieAttachSoundOutput(handle, Memory(0), kSoundOutputTotal);
  const uint32_t player = R(handle, 0).instance, buffer = R(handle, 0).buffer;
  ASSERT_NE(player, 0u);
  const StreamHandle& s = *GuestRef<StreamHandle>(HandleAt(handle).streamObject);
  EXPECT_EQ(s.effectiveOptions[15], 5) << "the external clock";
  EXPECT_EQ(s.effectiveOptions[6], 0) << "no own sound track";
  MovieSetPause(handle, 1);
  MovieStartHandle(handle);
  EXPECT_EQ(P(player).input, buffer);
  EXPECT_EQ(P(player).state, kPlayerStarting);
  EXPECT_EQ(P(player).outputFlag, 1) << "held while paused";
  EXPECT_EQ(Sink(handle, 0xC1), buffer);

  const std::vector<Track> tracks = {Stereo(6000, 3), Stereo(5000, 4), Stereo(5500, 5)};
  const std::string bytes = Container(tracks);
  std::size_t at = 0;
  const auto feed = [&] {
    if (at < bytes.size()) {
      std::memcpy(rex::GuestToHost(kPlaces + 0x1000), bytes.data() + at, std::min<std::size_t>(2048, bytes.size() - at));
      const int32_t n = int32_t(std::min<std::size_t>(2048, bytes.size() - at));
      if (WriteSinkData(buffer, kPlaces + 0x1000, n) == 1) at += std::size_t(n);
    }
  };
  for (int pass = 0; pass < 100 && P(player).state == kPlayerStarting; ++pass) {
    EXPECT_EQ(MovieControlOutput(Record(handle, 0)), 1);
    feed();
    Pass();
  }
  ASSERT_EQ(P(player).state, kPlayerPlaying);
  EXPECT_EQ(MovieControlOutput(Record(handle, 0)), kOutputStatusReady);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(voices_.Count(Voice(P(player).trackOutputs[i]), 0), 0) << "held";
  MovieSetPause(handle, 0);
  EXPECT_EQ(P(player).outputFlag, 0);
  // The sound time follows track 0's samples while it plays (read each
  // pass, as the stream's clock reads it).
  ASSERT_EQ(P(player).state, kPlayerPlaying);
  int32_t last = -1;
  for (int pass = 0; pass < 300 && P(player).state == kPlayerPlaying; ++pass) {
    feed();
    Pass();
    clock.Advance(16'667);
    SoundOutputGetTime(player, kTime, kTime + 4);
    const int32_t heard = int32_t(voices_.Count(Voice(P(player).trackOutputs[0]), 0));
    if (P(player).state == kPlayerPlaying && heard < 6000) {
      EXPECT_EQ(ReadBE<int32_t>(kTime), heard) << pass;
      EXPECT_EQ(ReadBE<int32_t>(kTime + 4), 48000);
    }
    // (Past the short last packet the output's position first counts it
    // whole, 6,144, then the 6,000 played.)
    if (heard < 6000) {
      EXPECT_GE(ReadBE<int32_t>(kTime), last) << pass;
    }
    last = ReadBE<int32_t>(kTime);
  }
  EXPECT_EQ(P(player).state, kPlayerFinished);
  // Finished: the time runs on from the last reading taken while it played,
  // at 48,000 a second of the counter (0.25 s: 12,000 samples).
  const int32_t reference = P(player).playTimeValue;
  EXPECT_GT(reference, 0);
  clock.Set(uint64_t(int64_t(P(player).playTimeCounter)) + 250'000);
  SoundOutputGetTime(player, kTime, kTime + 4);
  EXPECT_EQ(ReadBE<int32_t>(kTime), reference + 12000);
  EXPECT_EQ(P(player).playTimeValue, reference) << "the reference stays";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const uint32_t voice = Voice(P(player).trackOutputs[i]);
    EXPECT_TRUE(voices_.Taken(voice, 0) == tracks[std::size_t(i)].samples[0]);
    EXPECT_TRUE(voices_.Taken(voice, 1) == tracks[std::size_t(i)].samples[1]);
  }
  // The sound time is what the stream's external clock reads.
  const MovieClockRecord& c = s.clock;
  EXPECT_EQ(c.extClock, rex::HostRoutineAddress<&SoundOutputGetTime>());
  EXPECT_EQ(c.extClockArg, player);
  EXPECT_EQ(c.extWrap, -1);

  // Restart: the player stops, the buffer empties, the stream writes into it
  // again and the player reads it from the start.
  MovieRestartOutput(handle, 0);
  EXPECT_EQ(P(player).state, kPlayerStopped);
  EXPECT_EQ(GuestRef<RingStreamBuffer>(buffer)->dataCount, 0);
  EXPECT_EQ(Sink(handle, 0xC1), buffer);

  MovieDetachSoundOutput(handle);
  EXPECT_EQ(IsOutputLive(Record(handle, 0)), 0);
  EXPECT_EQ(c.extClock, 0u);
  EXPECT_EQ(Sink(handle, 0xC1), 0u);
}

}  // namespace
