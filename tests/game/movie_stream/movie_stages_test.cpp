// The movie library's stages over the folder's movie as it arrives in the
// handle's read ring a piece at a time: the demultiplexer cuts it into the
// video track, the least video stage counts its pictures, and the end line
// names what went through; with garbage between units; cut short anywhere.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "game/movie/movie_demux.h"
#include "game/movie/movie_handle.h"
#include "game/movie/movie_service_steps.h"
#include "game/movie_sound/stream_buffers.h"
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

// What libavformat reads of the movie's video stream: its payload bytes and
// the picture start codes in them.
struct VideoReference {
  size_t bytes = 0;
  int pictures = 0;
};
VideoReference ReferenceOf(const std::string& movie) {
  std::string problem;
  std::string video;
  for (const auto& p : vk8test::DemuxWithLibavformat(movie, problem)) {
    if (p.stream_id == 0xE0) video += p.payload;
  }
  EXPECT_TRUE(problem.empty()) << problem;
  VideoReference r;
  r.bytes = video.size();
  for (size_t at = video.find(std::string("\0\0\1\0", 4)); at != std::string::npos;
       at = video.find(std::string("\0\0\1\0", 4), at + 4)) {
    ++r.pictures;
  }
  return r;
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
  void Steps() { CallAllStageHandlers(stream_, kStageSlotStep); }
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

  uint32_t handle_ = 0;
  uint32_t stream_ = 0;
  uint32_t ring_ = 0;
  vk8test::LogCapture log_;
};

TEST_F(MovieStages, TheFoldersMovieGoesThroughWholeHoweverItArrives) {
  const VideoReference reference = ReferenceOf(FolderMovie());
  ASSERT_EQ(reference.pictures, 120);
  // Pieces of 97 bytes (start codes split between pieces); a whole sector.
  for (const size_t piece : {size_t(97), size_t(2048)}) {
    SCOPED_TRACE(piece);
    TearDown();
    SetUp();
    log_.Clear();
    Feed(FolderMovie(), piece);
    EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), int32_t(FolderMovie().size()));
    EXPECT_EQ(GetTrackBytesConsumed(stream_, 1), int32_t(reference.bytes)) << "the video payloads, every byte";
    EXPECT_EQ(D().demuxedBytes, FolderMovie().size());
    EXPECT_EQ(Count("[movie] movie: finished, " + std::to_string(FolderMovie().size()) + " bytes demultiplexed, " +
                    std::to_string(uint64_t(D().overheadBytes)) + " overhead, 120 pictures"),
              1);
    EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
    EXPECT_EQ(GetStageEndSeen(stream_, kVideoOutputStage), 1) << "the end reached the video sink";
  }
}

TEST_F(MovieStages, GarbageBetweenUnitsIsSkippedToTheNextUnit) {
  std::string bytes = FolderMovie();
  const std::string run(37, '\x47');
  bytes.insert(2048 * 3, run);
  bytes.insert(2048, std::string(5, '\x00') + run);
  Feed(bytes, 97);
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 1), int32_t(ReferenceOf(FolderMovie()).bytes));
  EXPECT_EQ(D().demuxedBytes, bytes.size());
  EXPECT_EQ(Count(" 120 pictures"), 1);
}

// Cut anywhere in its first nine sectors, the movie ends once its input
// has: one end line, nothing read past what came.
TEST_F(MovieStages, AMovieCutAnywhereEndsWithOneLine) {
  const std::string head = FolderMovie().substr(0, 2048 * 9);
  for (size_t cut = 97; cut < head.size(); cut += 97 * 7) {
    SCOPED_TRACE(cut);
    TearDown();
    SetUp();
    log_.Clear();
    Feed(head.substr(0, cut), 97);
    EXPECT_EQ(Count("[movie] movie: finished, "), 1);
    EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
    EXPECT_LE(D().demuxedBytes, cut);
  }
}

}  // namespace
