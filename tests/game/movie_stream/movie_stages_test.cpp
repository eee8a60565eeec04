// The movie library's source and demultiplexer stages over the folder's
// movie as it arrives in the handle's read ring a piece at a time: the
// video track (emptied by the test after each step) receives exactly
// libavformat's video payloads; with garbage between units; cut short
// anywhere.
#include <algorithm>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "game/movie/movie_demux.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_outputs.h"
#include "game/movie/movie_playback.h"
#include "game/movie/movie_service_steps.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_sound/track_container.h"
#include "movie_sound.h"
#include "recording_voices.h"
#include "sound_decoder_setup.h"
#include "mpeg_streams.h"
#include "scene_movie.h"
#include "stream_test.h"

namespace {

using namespace streamtest;
using movie_test::kParams;

const std::string& FolderMovie() {
  static const std::string bytes = [] {
    std::string problem;
    return gamefolder::SceneMovieBytes(problem);
  }();
  return bytes;
}

// What libavformat reads of the movie's video stream: its payloads.
std::string VideoOf(const std::string& movie) {
  std::string problem;
  std::string video;
  for (const auto& p : vk8test::DemuxWithLibavformat(movie, problem)) {
    if (p.stream_id == 0xE0) video += p.payload;
  }
  EXPECT_TRUE(problem.empty()) << problem;
  return video;
}

int Pictures(const std::string& video) {
  int n = 0;
  for (size_t at = video.find(std::string("\0\0\1\0", 4)); at != std::string::npos;
       at = video.find(std::string("\0\0\1\0", 4), at + 4)) {
    ++n;
  }
  return n;
}

class MovieStages : public StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    StartLibrary();
    GameParams();
    GiveWorkMemory(0);
    handle_ = MovieCreateHandle(kParams);
    ASSERT_NE(handle_, 0u);
    stream_ = HandleAt(handle_).streamObject;
    ring_ = HandleAt(handle_).filePlayer;
    HandleAt(handle_).inputSource = ring_;
    ASSERT_EQ(MovieSetupStreamTable(handle_), 0);
    ASSERT_FALSE(FolderMovie().empty());
    ASSERT_NE(DemuxRecordOf(stream_), 0u) << "the stage's start made its demultiplexer";
  }
  void TearDown() override {
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  // The source and demultiplexer stages, then the video track emptied.
  void Steps() {
    CallStageHandler(stream_, 0, kStageSlotStep, 0, 0);
    CallStageHandler(stream_, 1, kStageSlotStep, 0, 0);
    PeekTrackData(stream_, 1, kScratch + 0x80);
    const TrackSpan& s = *GuestRef<TrackSpan>(kScratch + 0x80);
    for (const auto& [address, length] : {std::pair{uint32_t(s.firstAddress), int32_t(s.firstLength)},
                                          std::pair{uint32_t(s.secondAddress), int32_t(s.secondLength)}}) {
      if (length > 0) video_.append(reinterpret_cast<const char*>(rex::GuestToHost(address)), size_t(length));
    }
    if (const int32_t n = GetTrackDataSize(stream_, 1); n > 0) ConsumeTrackData(stream_, 1, n);
    TrackEntryRing& stamps = TrackOf(stream_, 1).block.input.entryRing;
    stamps.count = 0;
    stamps.readIndex = stamps.writeIndex;
  }
  // The bytes into the read ring a piece at a time, the stages run after
  // each; then the source complete and the stages run to the end.
  void Feed(const std::string& bytes, size_t piece) {
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const int32_t n = int32_t(std::min<size_t>(piece, bytes.size() - at));
      const uint32_t span = kScratch + 0x40;
      TakeRegion(ring_, 0, n, span);
      ASSERT_EQ(Load<int32_t>(span + 4), n) << "the ring has room";
      std::memcpy(rex::GuestToHost(Load<uint32_t>(span)), bytes.data() + at, size_t(n));
      PutRegion(ring_, 1, span);
      Steps();
    }
    SetTrackCompleted(stream_, 0, 1);
    for (int i = 0; i < 4; ++i) Steps();
  }
  const SystemStreamDemux& D() { return *GuestRef<SystemStreamDemux>(DemuxRecordOf(stream_)); }
  int Count(const std::string& fragment) const {
    int n = 0;
    for (const std::string& line : log_.Lines()) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }

  std::string video_;
  uint32_t handle_ = 0;
  uint32_t stream_ = 0;
  uint32_t ring_ = 0;
  vk8test::LogCapture log_;
};

TEST_F(MovieStages, TheFoldersMovieGoesThroughWholeHoweverItArrives) {
  const std::string reference = VideoOf(FolderMovie());
  ASSERT_EQ(Pictures(reference), 120);
  // Pieces of 97 bytes (start codes split between pieces); a whole sector.
  for (const size_t piece : {size_t(97), size_t(2048)}) {
    SCOPED_TRACE(piece);
    TearDown();
    SetUp();
    log_.Clear();
    video_.clear();
    Feed(FolderMovie(), piece);
    EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), int32_t(FolderMovie().size()));
    EXPECT_TRUE(video_ == reference) << video_.size() << " against " << reference.size();
    EXPECT_EQ(D().demuxedBytes, FolderMovie().size());
    // The pack headers, the system header and the headers of the sound's
    // packets.
    EXPECT_EQ(D().overheadBytes, 1578u);
    EXPECT_EQ(D().picturesWritten, 120) << "start codes split between pieces and packets count once";
    EXPECT_EQ(Count("[movie] movie: finished, 466944 bytes demultiplexed, 1578 overhead, 120 pictures"), 1);
    EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
  }
}

TEST_F(MovieStages, GarbageBetweenUnitsIsSkippedToTheNextUnit) {
  std::string bytes = FolderMovie();
  const std::string run(37, '\x47');
  bytes.insert(2048 * 3, run);
  bytes.insert(2048, std::string(5, '\x00') + run);
  Feed(bytes, 97);
  EXPECT_TRUE(video_ == VideoOf(FolderMovie()));
  EXPECT_EQ(D().demuxedBytes, bytes.size());
  EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
}

// Cut anywhere in its first nine sectors, the movie ends once its input
// has, nothing read past what came, the video so far a start of the whole.
TEST_F(MovieStages, AMovieCutAnywhereEndsItsOutputs) {
  const std::string head = FolderMovie().substr(0, 2048 * 9);
  const std::string reference = VideoOf(FolderMovie());
  for (size_t cut = 97; cut < head.size(); cut += 97 * 7) {
    SCOPED_TRACE(cut);
    TearDown();
    SetUp();
    video_.clear();
    Feed(head.substr(0, cut), 97);
    EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
    EXPECT_LE(D().demuxedBytes, cut);
    EXPECT_EQ(reference.compare(0, video_.size(), video_), 0);
  }
}

// subtitled.mpg with the extra sound output attached: its audio stream 1
// (0xC1) goes, piece by piece, into the output's buffer and nowhere else:
// what the buffer gives its reader is exactly libavformat's 0xC1 payloads,
// the folder's three-track container; the video comes through unchanged.
TEST_F(MovieStages, TheSubtitledMoviesContainerGoesIntoTheExtraOutputsBuffer) {
  Claim(kMovieSoundTablesBlock, kOwnDataBlockSize);
  Claim(kContainerSignatureAddress, kContainerSignatureLength);
  constexpr uint32_t kOutputMemory = 0x48000000;
  Claim(kOutputMemory, 0x100000);
  vk8test::SetUpSoundDecoderImageData([this](uint32_t a, std::size_t n) { Claim(a, uint32_t(n)); });
  WriteContainerSignature();
  vk8test::ManualAudio audio;
  ASSERT_TRUE(audio.started());
  std::string problem;
  const std::string movie = gamefolder::SceneMovieBytes(problem, true);
  ASSERT_FALSE(movie.empty()) << problem;
  std::string extra;
  int first_audio = 0;
  for (const auto& p : vk8test::DemuxWithLibavformat(movie, problem)) {
    if (p.stream_id == 0xC1) extra += p.payload;
    if (first_audio == 0 && (p.stream_id & 0xE0) == 0xC0) first_audio = p.stream_id;
  }
  // The stream's own sound track takes the first audio stream it meets:
  // 0xC0, as in the other movies.
  EXPECT_EQ(first_audio, 0xC0);
  ASSERT_TRUE(problem.empty()) << problem;
  EXPECT_TRUE(extra == gamefolder::MovieSoundContainer(gamefolder::kSceneMovieSoundSeconds)) << extra.size();

  MovieAttachSoundOutput(handle_, kOutputMemory, MovieCalcSoundOutputSize());
  const OutputRecord& record = HandleAt(handle_).outputs[0];
  ASSERT_NE(record.instance, 0u);
  const uint32_t buffer = record.buffer;
  HandleAt(handle_).inputSource = ring_;
  ASSERT_EQ(MovieSetupStreamTable(handle_), 0);
  std::string received;
  const uint32_t span = kScratch + 0x100;
  const auto steps = [&] {
    for (int round = 0; round < 3; ++round) {
      Steps();
      while (GetAvailable(buffer, 1) > 0) {
        TakeRegion(buffer, 1, GetAvailable(buffer, 1), span);
        received.append(reinterpret_cast<const char*>(rex::GuestToHost(Load<uint32_t>(span))),
                        size_t(Load<int32_t>(span + 4)));
        PutRegion(buffer, 0, span);
      }
    }
  };
  for (size_t at = 0; at < movie.size(); at += 2048) {
    const int32_t n = int32_t(std::min<size_t>(2048, movie.size() - at));
    TakeRegion(ring_, 0, n, kScratch + 0x40);
    ASSERT_EQ(Load<int32_t>(kScratch + 0x44), n);
    std::memcpy(rex::GuestToHost(Load<uint32_t>(kScratch + 0x40)), movie.data() + at, size_t(n));
    PutRegion(ring_, 1, kScratch + 0x40);
    steps();
  }
  SetTrackCompleted(stream_, 0, 1);
  steps();
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), int32_t(movie.size()));
  EXPECT_EQ(received.size(), extra.size());
  EXPECT_TRUE(received == extra) << "every byte of audio stream 1 once, in order";
  EXPECT_TRUE(video_ == VideoOf(movie));
  EXPECT_EQ(GetTrackBytesSupplied(stream_, 2), 0) << "audio stream 1 is not the stream's own sound";
  MovieDetachSoundOutput(handle_);
}

}  // namespace
