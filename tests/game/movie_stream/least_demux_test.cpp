// The movie library's least demultiplexer stage over the folder's movie as
// it arrives in the handle's read ring 97 bytes at a time: its header, its
// packs, packets and pictures; with garbage between units; cut short.
#include "game/movie/least_demux.h"

#include <string>

#include <gtest/gtest.h>

#include "game/movie/movie_handle.h"
#include "game/movie/movie_service_steps.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/header_info.h"
#include "game/movie_stream/system_stream.h"
#include "scene_movie.h"
#include "stream_test.h"

namespace {

using namespace streamtest;
using movie_test::kParams;

constexpr int32_t kDemuxStage = 1;

const std::string& FolderMovie() {
  static const std::string bytes = [] {
    std::string problem;
    return gamefolder::SceneMovieBytes(problem);
  }();
  return bytes;
}

const std::string kFinished =
    "movie: header 1.10 (video 0xE0, 320 x 176, 29.970 frames/s); 20 packs, 230 video packets, 120 pictures; finished";

class LeastDemux : public StreamLayer {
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
  }
  void TearDown() override {
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  // The bytes into the read ring (track 0's source) a piece at a time, the
  // stage run after each; then the end.
  void Feed(const std::string& bytes, size_t piece = 97) {
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const int32_t n = int32_t(std::min<size_t>(piece, bytes.size() - at));
      const uint32_t span = kScratch + 0x40;
      TakeRegion(ring_, 0, n, span);
      ASSERT_EQ(Load<int32_t>(span + 4), n) << "the ring has room";
      std::memcpy(rex::GuestToHost(Load<uint32_t>(span)), bytes.data() + at, size_t(n));
      PutRegion(ring_, 1, span);
      RunLeastDemux(stream_, kDemuxStage, false);
    }
    RunLeastDemux(stream_, kDemuxStage, true);
  }
  // A new movie on the same handle.
  void Restart() {
    ReleaseLeastDemux(stream_);
    std::memset(&LeastDemuxOf(stream_), 0, sizeof(LeastDemuxRecord));
    ClearHeaderInfoFlags(HeaderInfoOf(stream_));
    if (const int32_t rest = GetAvailable(ring_, 1); rest > 0) ConsumeTrackData(stream_, 0, rest);
    log_.Clear();
  }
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


TEST_F(LeastDemux, TheCountsDoNotDependOnHowTheBytesArrive) {
  for (const size_t piece : {1, 3, 1000, 100000}) {
    Restart();
    Feed(FolderMovie(), piece);
    const LeastDemuxRecord& r = LeastDemuxOf(stream_);
    EXPECT_EQ(r.pictures, 120) << piece;
    EXPECT_EQ(r.packets[PacketKindVideo], 230) << piece;
    EXPECT_EQ(Count(kFinished), 1) << piece;
  }
}

TEST_F(LeastDemux, TheFoldersMovieArrivingInPiecesIsCountedWhole) {
  Feed(FolderMovie());
  const LeastDemuxRecord& r = LeastDemuxOf(stream_);
  EXPECT_EQ(r.mode, kLeastDemuxStopped);
  EXPECT_EQ(r.packs, 20);
  EXPECT_EQ(r.packets[PacketKindVideo], 230);
  EXPECT_EQ(r.packets[PacketKindPrivate], 1) << "the header packet";
  EXPECT_EQ(r.pictures, 120) << "picture start codes split between pieces and packets count once";
  EXPECT_EQ(Count(kFinished), 1);
  EXPECT_EQ(Count("skipped"), 0);
  EXPECT_EQ(Count("ends inside"), 0);
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), int32_t(FolderMovie().size()));
  // The stage gave its object back at the reset.
  const uint32_t object = r.demux;
  ReleaseLeastDemux(stream_);
  EXPECT_EQ(CheckDemux(object), -1);
}

TEST_F(LeastDemux, GarbageBetweenUnitsIsSkippedToTheNextUnit) {
  std::string bytes = FolderMovie();
  // Runs without a start code after the header pack and between two packs.
  const std::string run(37, '\x47');
  bytes.insert(2048 * 3, run);
  bytes.insert(2048, std::string(5, '\x00') + run);
  Feed(bytes);
  const LeastDemuxRecord& r = LeastDemuxOf(stream_);
  EXPECT_EQ(r.packets[PacketKindVideo], 230);
  EXPECT_EQ(r.pictures, 120);
  EXPECT_EQ(Count(kFinished), 1);
  EXPECT_EQ(Count("[movie] movie: 42 bytes that start no unit skipped (later runs are not logged)"), 1)
      << "the first run, once";
  EXPECT_EQ(Count("skipped"), 1);
  EXPECT_EQ(Count("ends inside"), 0);
}

TEST_F(LeastDemux, AMovieCutAnywhereStopsWithOneLine) {
  // The header pack and the next eight packs of the movie, cut at every
  // 97th byte.
  const std::string head = FolderMovie().substr(0, 2048 * 9);
  for (size_t cut = 97; cut < head.size(); cut += 97) {
    Restart();
    Feed(head.substr(0, cut));
    const LeastDemuxRecord& r = LeastDemuxOf(stream_);
    EXPECT_EQ(r.mode, kLeastDemuxStopped) << cut;
    EXPECT_EQ(Count("; finished"), 1) << cut;
    EXPECT_LE(Count("ends inside a packet"), 1) << cut;
    EXPECT_EQ(Count("ends inside a packet") + Count("skipped"), cut % 2048 == 0 ? 0 : 1) << cut;
    EXPECT_EQ(GetAvailable(ring_, 1), 0) << cut;
  }
  // A cut inside a packet's payload names the bytes of the packet that came.
  Restart();
  Feed(head.substr(0, 500));
  EXPECT_EQ(Count("[movie] movie: the stream ends inside a packet (488 bytes left)"), 1) << "the header packet's 6 + 482 bytes";
}

}  // namespace
