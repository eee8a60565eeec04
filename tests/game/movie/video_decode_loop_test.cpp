// The video decode loop over the video track: start codes across the
// ring's seam, units released and skipped, the step helpers and decoder
// options, the first sequence's frame memory, refused sequences, end codes,
// the skip rules, and whole streams from libavcodec's encoder, muxed by
// libavformat, whose pictures leave in display order at libavformat's time
// stamps with libavcodec's samples.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "game/movie_stream/least_stream_object.h"
#include "mpeg_streams.h"
#include "video_loop_test.h"

namespace {

using namespace game;
using videoloop::kScratch;
using videoloop::VideoLoopTest;

constexpr uint32_t kRegion = kScratch;          // a TrackSpan
constexpr uint32_t kWords = kScratch + 0x40;
constexpr uint32_t kFirstPart = kScratch + 0x100;
constexpr uint32_t kSecondPart = kScratch + 0x200;
constexpr uint32_t kPlanes = kScratch + 0x80;    // a PlaneSet
constexpr uint32_t kSnapshot = kScratch + 0x400;  // a header snapshot (demultiplexer and video parts)
constexpr int64_t kFrameTicks = 3003;          // one picture at 29.97 Hz

struct Shown {
  int type = 0;
  int width = 0;
  int height = 0;
  int64_t time = 0;
  int32_t frame = 0;  // the game's frame number (whole frames)
  std::vector<uint8_t> y, u, v;
};

vk8test::MpegStreams MakeStreams(int pictures, int width, int height, int gop, int b_frames = 2) {
  vk8test::MpegStreamOptions o;
  o.pictures = pictures;
  o.width = width;
  o.height = height;
  o.gop_size = gop;
  o.max_b_frames = b_frames;
  auto streams = vk8test::MakeSystemStream(o);
  // The encoder's pictures end with the sequence end code.
  streams.video += std::string("\0\0\1\xB7", 4);
  return streams;
}

class VideoDecodeLoop : public VideoLoopTest {
 protected:
  void SetUp() override { VideoLoopTest::SetUp(); }

  // A region of two parts in scratch memory.
  void Parts(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
    WriteBytes(kFirstPart, first.data(), first.size());
    WriteBytes(kSecondPart, second.data(), second.size());
    TrackSpan& r = *rex::GuestRef<TrackSpan>(kRegion);
    r.firstAddress = first.empty() ? 0 : kFirstPart;
    r.firstLength = int32_t(first.size());
    r.secondAddress = second.empty() ? 0 : kSecondPart;
    r.secondLength = int32_t(second.size());
  }
  uint32_t Class() { return Load<uint32_t>(kWords); }

  // The pictures the game can take now, copied and given back.
  void Drain(std::vector<Shown>& out) {
    for (int guard = 0; guard < 64; ++guard) {
      ASSERT_EQ(MovieGetPicture(stream_, kWords, 0), 0);
      const uint32_t picture = Load<uint32_t>(kWords);
      if (picture == 0) return;
      const MoviePicture& p = *rex::GuestRef<MoviePicture>(picture);
      Shown s;
      s.type = p.codingType;
      s.width = p.width;
      s.height = p.height;
      s.time = p.time;
      s.frame = p.gameWords[0] / 1000;  // time-code frames count in thousandths
      ComputeFramePlanes(p.frameAddress, s.width, s.height, kPlanes);
      const PlaneSet& planes = *rex::GuestRef<PlaneSet>(kPlanes);
      const int cw = (s.width + 1) / 2, ch = (s.height + 1) / 2;
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) s.y.push_back(Load<uint8_t>(planes.luma + uint32_t(y * planes.lumaPitch + x)));
      }
      for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
          s.u.push_back(Load<uint8_t>(planes.chromaB + uint32_t(y * planes.chromaPitch + x)));
          s.v.push_back(Load<uint8_t>(planes.chromaR + uint32_t(y * planes.chromaPitch + x)));
        }
      }
      out.push_back(std::move(s));
      ASSERT_EQ(MovieReleasePicture(stream_, picture, 0), 0);
    }
  }
  // The system stream's video packets through the video writer, the decode
  // step run and the pictures taken whenever the track is full, then the
  // end of the video track.
  std::vector<Shown> Play(const std::string& system, std::vector<int64_t>* stamps = nullptr) {
    std::vector<Shown> shown;
    std::string problem;
    const auto packets = vk8test::DemuxWithLibavformat(system, problem);
    EXPECT_TRUE(problem.empty()) << problem;
    for (const auto& packet : packets) {
      if (packet.stream_id != 0xE0) continue;
      if (stamps != nullptr && packet.pts >= 0) stamps->push_back(packet.pts);
      int guard = 0;
      while (Feed(packet.payload, packet.pts) == 0 && ++guard < 1000) {
        VideoDecodeStep(stream_);
        Drain(shown);
      }
      EXPECT_LT(guard, 1000) << "the video track never took a packet";
      VideoDecodeStep(stream_);
      Drain(shown);
    }
    EndAndDrain(shown);
    EXPECT_EQ(GetPictureTrackEnded(stream_), 1);
    return shown;
  }
  // The end of the video track, then steps until the picture track ends.
  void EndAndDrain(std::vector<Shown>& shown) {
    SetTrackEndOfData(stream_, kVideoTrackIndex, 1);
    SetTrackCompleted(stream_, kVideoTrackIndex, 1);
    for (int guard = 0; guard < 1000 && GetPictureTrackEnded(stream_) != 1; ++guard) {
      VideoDecodeStep(stream_);
      Drain(shown);
    }
  }
};

// --- Start codes across the seam --------------------------------------------------------

TEST_F(VideoDecodeLoop, AStartCodeAcrossTheSeamIsFoundAtItsAddressInTheFirstPart) {
  Build();
  Parts({0x11, 0x22, 0x00, 0x00}, {0x01, 0xB3, 0x44});
  EXPECT_EQ(FindStartCodeAcrossSeam(kRegion, kUnitStartMask, kWords), kFirstPart + 2);
  EXPECT_EQ(Class(), uint32_t(kStartSequence));
  EXPECT_EQ(RegionOffset(kRegion, kFirstPart + 2), 2);
  EXPECT_EQ(RegionOffset(kRegion, kSecondPart + 1), 5);
  EXPECT_EQ(RegionOffset(kRegion, kSecondPart + 3), 0) << "outside both parts";
  EXPECT_EQ(FindLastStartCodeAcrossSeam(kRegion, kUnitEndMask, kWords), kFirstPart + 2);
  // Outside the mask: not found.
  EXPECT_EQ(FindStartCodeAcrossSeam(kRegion, kStartPicture, kWords), 0u);
  EXPECT_EQ(Class(), 0u);
  // 2 + 1 bytes leave no seam position to try.
  Parts({0x00, 0x00}, {0x01});
  EXPECT_EQ(FindStartCodeAcrossSeam(kRegion, 0xFF, kWords), 0u);
  // In the second part; the last of several is found from the end.
  Parts({0x00, 0x00, 0x01, 0x00, 0x55}, {0x00, 0x00, 0x01, 0xB8, 0x00, 0x00, 0x01, 0xB7});
  EXPECT_EQ(FindStartCodeAcrossSeam(kRegion, kStartGroup, kWords), kSecondPart);
  EXPECT_EQ(FindLastStartCodeAcrossSeam(kRegion, kUnitEndMask, kWords), kSecondPart + 4);
  EXPECT_EQ(Class(), uint32_t(kStartSequenceEnd));
  EXPECT_EQ(FindLastStartCodeAcrossSeam(kRegion, kStartPicture, kWords), kFirstPart);
}

TEST_F(VideoDecodeLoop, ARememberedUnitEndStandsUnlessItIsTheHeadersOwnPicture) {
  Build();
  // seq header at 0, picture at 8, picture at 16.
  Parts({0, 0, 1, 0xB3, 9, 9, 9, 9, 0, 0, 1, 0x00, 9, 9, 9, 9, 0, 0, 1, 0x00, 9, 9}, {});
  EXPECT_EQ(CheckRememberedUnitEnd(kRegion, kStartSequence, 0), 1) << "nothing remembered";
  EXPECT_EQ(CheckRememberedUnitEnd(kRegion, kStartSequence, kFirstPart + 1), 1) << "at the region's start";
  EXPECT_EQ(CheckRememberedUnitEnd(kRegion, kStartSequence, kFirstPart + 8), 1) << "the headers' own picture";
  EXPECT_EQ(CheckRememberedUnitEnd(kRegion, kStartSequence, kFirstPart + 16), 0);
  EXPECT_EQ(CheckRememberedUnitEnd(kRegion, kStartPicture, kFirstPart + 8), 0);
  EXPECT_EQ(CheckRememberedUnitEnd(kRegion, kStartPicture, kFirstPart + 20), 1) << "fewer than 4 bytes";
  EXPECT_EQ(CheckRememberedUnitEnd(kRegion, kStartPicture, kFirstPart + 0x800), 1) << "outside the data";
}

// --- Releasing and skipping bytes ----------------------------------------------------------

TEST_F(VideoDecodeLoop, ReleasingKeepsTheLastThreeBytesAndCountsOnlyNonZeroBytesAsDiscarded) {
  Build();
  ASSERT_EQ(Feed(std::string(10, '\x55')), 1);
  EXPECT_EQ(ReleaseToNextUnit(stream_, kUnitEndMask), 7);
  EXPECT_EQ(TrackBytes(), 3);
  EXPECT_EQ(W().discardedVideoBytes, 7);
  EXPECT_EQ(ReleaseToNextUnit(stream_, kUnitEndMask), 0) << "three bytes stay";
  ConsumeTrackData(stream_, kVideoTrackIndex, 3);
  // Zero stuffing before a start code is released without counting.
  ASSERT_EQ(Feed(std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0xB3, 1, 2, 3}), 1);
  EXPECT_EQ(ReleaseToNextUnit(stream_, kUnitEndMask), 5);
  EXPECT_EQ(W().discardedVideoBytes, 7);
  EXPECT_EQ(W().videoBytesConsumed, 12);
}

// A unit that leaves less than a read block free in the video track can
// never be completed: the movie stops with its error and one warning.
TEST_F(VideoDecodeLoop, AUnitThatCannotFitTheVideoTrackStopsTheMovieWithOneLine) {
  Build(0x2000);
  vk8test::LogCapture log;
  const int32_t capacity = GetTrackBufferSize(stream_, kVideoTrackIndex);
  ASSERT_GT(capacity, 2048);
  ASSERT_EQ(Feed(std::string(std::size_t(capacity - 2048), '\x55')), 1);
  EXPECT_EQ(CheckVideoTrackRoom(stream_), 0) << "a whole read block is free";
  ASSERT_EQ(Feed(std::string(1, '\x55')), 1);
  EXPECT_EQ(CheckVideoTrackRoom(stream_), kVideoErrorUnitTooLarge);
  EXPECT_EQ(CheckVideoTrackRoom(stream_), kVideoErrorUnitTooLarge);
  EXPECT_EQ(FirstError(), kVideoErrorUnitTooLarge);
  const std::string line =
      "[movie] movie: a video unit does not fit its buffer (" + std::to_string(capacity - 2047) + " bytes)";
  const auto lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&line](const std::string& l) { return l.find(line) != std::string::npos; }),
            1);
}

TEST_F(VideoDecodeLoop, SeveralSequenceEndCodesAreAllConsumed) {
  Build();
  ASSERT_EQ(Feed(std::vector<uint8_t>{0, 0, 1, 0xB7, 0, 0, 1, 0xB7, 0, 0, 1, 0xB7, 0, 0, 1, 0xB3, 7}), 1);
  SkipSequenceEndCodes(stream_, VideoTrackObjectOf(stream_));
  EXPECT_EQ(TrackBytes(), 5);
  EXPECT_EQ(W().videoBytesConsumed, 12);
  EXPECT_EQ(GetTrackBytesConsumed(stream_, kVideoTrackIndex), 12);
}

// Bytes before the first start code are skipped; without a start code all
// but the last three go.
TEST_F(VideoDecodeLoop, BytesBeforeTheFirstStartCodeAreSkippedAndTheLastThreeWait) {
  Build();
  ASSERT_EQ(Feed(std::string(10, '\x42')), 1);
  VideoDecodeStep(stream_);
  EXPECT_EQ(TrackBytes(), 3);
  EXPECT_EQ(W().discardedVideoBytes, 7);
  EXPECT_EQ(FirstError(), 0);
  EXPECT_EQ(GetPictureTrackEnded(stream_), 0);
}

// --- Step helpers and decoder options -------------------------------------------------------------

TEST_F(VideoDecodeLoop, DecoderOptionsAreReadAndSetOnTheAttachedDecoder) {
  Build();
  const uint32_t decoder = VideoDecoderOfStream(stream_);
  EXPECT_EQ(MovieTrackCallA(stream_, kWords, 70), 16) << "GetDecoderOptions: at most 16";
  EXPECT_EQ(MovieTrackCallA(stream_, kWords, 3), 0);
  EXPECT_EQ(MovieSetDecoderOption(stream_, 3, 9), 0);
  EXPECT_EQ(rex::GuestRef<DecoderInstance>(decoder)->parameters[3], 9);
  EXPECT_EQ(MovieSetDecoderOption(stream_, 5, 7), 0);
  EXPECT_EQ(rex::GuestRef<DecoderInstance>(decoder)->parameters[5], 0) << "option 5 is always 0";
  EXPECT_EQ(MovieSetDecoderOption(0x40900000, 3, 1), int32_t(0xFF000181));
  EXPECT_EQ(Streams()->globalErrors.firstError, int32_t(0xFF000181));
}

// A handle attached again (its construction attaches, a set-up attaches
// once more) gives its first decoder back to the pool of eight.
TEST_F(VideoDecodeLoop, AttachingAgainGivesTheFirstDecoderBack) {
  Build();
  const uint32_t first = VideoDecoderOfStream(stream_);
  for (int n = 0; n < 10; ++n) ASSERT_EQ(VideoAttach(stream_), 0) << n;
  EXPECT_NE(VideoDecoderOfStream(stream_), 0u);
  EXPECT_EQ(rex::GuestRef<DecoderInstance>(first)->state == 1, VideoDecoderOfStream(stream_) != first);
  int free_instances = 0;
  const uint32_t instances = rex::GuestRef<DecoderLibraryState>(kDecoderLibraryState)->instances;
  for (uint32_t i = 0; i < 8; ++i) free_instances += rex::GuestRef<DecoderInstance>(instances + i * kDecoderInstanceSize)->state == 1 ? 1 : 0;
  EXPECT_EQ(free_instances, 7);
}

TEST_F(VideoDecodeLoop, DecoderStatusesPassWhenBytesWereUsed) {
  Build();
  EXPECT_EQ(CheckDecoderStatus(stream_, 0, 0, kVideoErrorSlices), 0);
  EXPECT_EQ(CheckDecoderStatus(stream_, -2, 5, kVideoErrorSlices), 0);
  EXPECT_EQ(CheckDecoderStatus(stream_, -3, 1, kVideoErrorSlices), 0);
  EXPECT_EQ(FirstError(), 0) << "nothing recorded";
  EXPECT_EQ(CheckDecoderStatus(stream_, -3, 0, kVideoErrorSlices), -3);
  EXPECT_EQ(FirstError(), -3);
  EXPECT_EQ(CheckDecoderStatus(stream_, int32_t(0xFF030209), 40, kVideoErrorSlices), kVideoErrorSlices);
}

TEST_F(VideoDecodeLoop, EnoughDecodedFramesAndTheEndOfThePictureTrack) {
  Build();
  StreamAt(stream_).createParams[kCreateFrameCountWord] = 2;
  EXPECT_EQ(HasEnoughDecodedFrames(stream_), 0);
  C().frames[0].state = FrameReady;
  EXPECT_EQ(HasEnoughDecodedFrames(stream_), 0);
  C().frames[1].state = FrameReadyReference;
  EXPECT_EQ(HasEnoughDecodedFrames(stream_), 1) << "frame-count setting 2, no prefill limit";
  W().prefillLimit = 3;
  EXPECT_EQ(HasEnoughDecodedFrames(stream_), 1) << "the smaller of 2 and 3";
  // Enough frames complete the picture track (the stream may leave
  // preparing) only once the video input has all arrived.
  SetTrackCompleted(stream_, kVideoTrackIndex, 1);
  FinishPictureTrack(stream_);
  EXPECT_EQ(GetTrackCompleted(stream_, PictureTrackOf(stream_)), 0) << "the video track has not ended";
  SetTrackEndOfData(stream_, kVideoTrackIndex, 1);
  FinishPictureTrack(stream_);
  EXPECT_EQ(GetTrackCompleted(stream_, PictureTrackOf(stream_)), 1) << "enough frames, all input arrived";
  EXPECT_EQ(GetPictureTrackEnded(stream_), 0) << "complete is not ended: the frames still wait";
  SetTrackCompleted(stream_, PictureTrackOf(stream_), 0);
  SetTrackEndOfData(stream_, kVideoTrackIndex, 0);
  // The picture track ends once the input is drained and no frame waits.
  EndPictureTrackWhenDone(stream_);
  EXPECT_EQ(GetPictureTrackEnded(stream_), 0);
  C().inputEnded = 1;
  C().frames[0].state = FrameFree;
  C().frames[1].state = FrameFree;
  EndPictureTrackWhenDone(stream_);
  EXPECT_EQ(GetPictureTrackEnded(stream_), 1);
  FinishPictureTrack(stream_);
  EXPECT_EQ(GetTrackCompleted(stream_, PictureTrackOf(stream_)), 1);
  EXPECT_EQ(GetHandleSlotWord(stream_, 5), 1) << "pictures may still be wanted: video stays on";
}

TEST_F(VideoDecodeLoop, TheSequenceHeaderIsKeptOnceInTheSnapshotAtMost512Bytes) {
  Build();
  Claim(kSnapshot, kHeaderSnapshotBytes);
  rex::GuestRef<SystemStreamDemux>(DemuxRecordOf(stream_))->snapshot = kSnapshot;
  std::vector<uint8_t> header(600);
  for (size_t i = 0; i < header.size(); ++i) header[i] = uint8_t(i * 7);
  WriteBytes(kFirstPart, header.data(), header.size());
  Store<uint32_t>(kWords, kFirstPart);
  Store<int32_t>(kWords + 4, 600);
  TimeEntry(stream_, kFirstEntry).value = 1234;
  SaveSequenceHeader(stream_, 1000, kWords);
  const VideoHeaderSnapshot& v = *rex::GuestRef<VideoHeaderSnapshot>(HeaderSnapshotArea(stream_));
  EXPECT_EQ(v.holds, 1);
  EXPECT_EQ(v.headerLength, 512);
  EXPECT_EQ(v.header[511], uint8_t(511 * 7));
  EXPECT_EQ(v.bytesPerSecond, 50000);
  EXPECT_EQ(v.rateKnown, 1);
  EXPECT_EQ(v.firstEntry[9], 1234);
  Store<int32_t>(kWords + 4, 10);
  SaveSequenceHeader(stream_, 0x3FFFF, kWords);
  EXPECT_EQ(v.headerLength, 512) << "a second call changes nothing";
  EXPECT_EQ(v.bytesPerSecond, 50000);
}

// --- Frame memory ---------------------------------------------------------------------------------

TEST_F(VideoDecodeLoop, AMovieOnePixelLargerFailsOnlyWhenTheRoundedSizesDiffer) {
  Build();
  EXPECT_EQ(FrameMemoryNeed(721, 480), FrameMemoryNeed(720, 480)) << "736 and 720 take the same 128-byte units";
  EXPECT_GT(FrameMemoryNeed(720, 481), FrameMemoryNeed(720, 480));
  EXPECT_EQ(FrameStride(720, 480), 256 * (8 * 30 * (6 + 3)) + 128);
  const uint32_t info = kWords;
  for (const auto& [w, h, result] : {std::tuple{721, 480, 0}, std::tuple{720, 481, kVideoErrorFrameMemory},
                                     std::tuple{736, 480, 0}, std::tuple{769, 480, kVideoErrorFrameMemory}}) {
    Store<int32_t>(info, w);
    Store<int32_t>(info + 4, h);
    EXPECT_EQ(FrameMemoryLayout(stream_, info), result) << w << " x " << h;
  }
}

// With a frame-memory base the frames are laid out one stride apart from
// it; memory for exactly the configured frames passes; in output mode 3 the
// two display buffers are the first records and the initial references.
TEST_F(VideoDecodeLoop, FrameMemoryThatFitsExactlyTheConfiguredFramesIsLaidOut) {
  Build();
  VideoDecodeContext& c = C();
  c.config[kDecoderFrameBase] = int32_t(videoloop::kFrames);
  c.config[kDecoderDisplayBase] = int32_t(videoloop::kFrames + 0x300000);
  c.config[kDecoderFrameCount] = 3;
  c.config[kDecoderLargestWidth] = 64;
  c.config[kDecoderLargestHeight] = 48;
  Store<int32_t>(kWords, 64);
  Store<int32_t>(kWords + 4, 48);
  ASSERT_EQ(FrameMemoryLayout(stream_, kWords), 0);
  const uint32_t stride = uint32_t(FrameStride(64, 48));
  EXPECT_EQ(stride, 256u * 8 * 3 * 2 + 128);
  EXPECT_EQ(c.frameCount, 5);
  EXPECT_EQ(c.frames[0].frameAddress, videoloop::kFrames + 0x300000);
  EXPECT_EQ(c.frames[1].frameAddress, videoloop::kFrames + 0x300000 + stride);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(c.frames[2 + i].frameAddress, videoloop::kFrames + i * stride) << i;
  EXPECT_EQ(c.olderReference, rex::HostToGuest(&c.frames[0]));
  EXPECT_EQ(c.newerReference, rex::HostToGuest(&c.frames[1]));
  EXPECT_EQ(c.displayPlanes[0].lumaPitch, 128);
  // A smaller movie gets more frames of its stride (at most 14 in mode 3).
  Store<int32_t>(kWords, 16);
  Store<int32_t>(kWords + 4, 16);
  ASSERT_EQ(FrameMemoryLayout(stream_, kWords), 0);
  EXPECT_EQ(c.frameCount, 2 + std::min<int32_t>(14, int32_t(3 * stride / FrameStride(16, 16))));
}

// --- Skip rules ------------------------------------------------------------------------------------

TEST_F(VideoDecodeLoop, PictureTypeSlotsSkipTheirTypeAndOtherTypesAlways) {
  Build();
  Slot(2, 1);
  Slot(3, 1);
  Slot(4, 0);
  EXPECT_EQ(SkipByPictureType(stream_, kPictureI), 0);
  EXPECT_EQ(SkipByPictureType(stream_, kPictureP), 0);
  EXPECT_EQ(SkipByPictureType(stream_, kPictureB), 1);
  EXPECT_EQ(SkipByPictureType(stream_, 4), 1) << "a D picture";
  EXPECT_EQ(SkipByPictureType(stream_, 0), 1);
}

// After start the level lets I pictures through; each decoded reference
// opens the next type; a skipped reference drops back.
TEST_F(VideoDecodeLoop, TheDecodeLevelOpensPAndBPicturesAfterDecodedReferences) {
  Build();
  VideoDecodeContext& c = C();
  c.decodeLevel = 2;
  c.newGroup = 0;
  auto step = [&](int32_t type) {
    c.pictureInfo.pictureCodingType = type;
    const int32_t skipped = SkipByDecodeLevel(stream_, type);
    UpdateDecodeLevel(stream_, rex::HostToGuest(&c.pictureInfo), skipped);
    return std::pair{skipped, int32_t(c.decodeLevel)};
  };
  EXPECT_EQ(step(kPictureB), std::pair(1, 2));
  EXPECT_EQ(step(kPictureI), std::pair(0, 3));
  EXPECT_EQ(step(kPictureB), std::pair(1, 3));
  EXPECT_EQ(step(kPictureP), std::pair(0, 5));
  EXPECT_EQ(step(kPictureB), std::pair(0, 5));
  c.pictureInfo.pictureCodingType = kPictureP;
  UpdateDecodeLevel(stream_, rex::HostToGuest(&c.pictureInfo), 1);
  EXPECT_EQ(c.decodeLevel, 2) << "a skipped reference";
}

TEST_F(VideoDecodeLoop, ASeekTargetSkipsThePicturesBeforeItUntilTheFirstIsDecoded) {
  Build();
  W().seekTarget[0] = 2;
  W().seekTarget[1] = 1;
  TimedEntry& current = TimeEntry(stream_, kCurrentEntry);
  current.scale = 30000;
  for (int32_t frame : {0, 30, 59}) {
    current.value = frame * 1000;
    EXPECT_EQ(SkipBeforeSeekTarget(stream_), 1) << frame;
  }
  current.value = 60000;
  EXPECT_EQ(SkipBeforeSeekTarget(stream_), 0);
  TimeEntry(stream_, kFirstDecodedEntry).present = 1;
  current.value = 0;
  EXPECT_EQ(SkipBeforeSeekTarget(stream_), 0) << "the seek rule no longer applies";
}

TEST_F(VideoDecodeLoop, LatePicturesNeedAClockAndStopAtTheLimitInARow) {
  Build();
  TimeEntry(stream_, kFirstDecodedEntry).present = 1;
  TimeEntry(stream_, kFirstDecodedEntry).value = 0;
  TimedEntry& current = TimeEntry(stream_, kCurrentEntry);
  current.value = 5000;
  current.scale = 30000;
  MovieClockRecord& clock = StreamAt(stream_).clock;
  clock.clockTime = -1;
  clock.clockScale = 1;
  EXPECT_EQ(SkipLatePicture(stream_, kPictureB), 0) << "no clock";
  clock.clockTime = 1;  // one second: frame 5 is late
  EXPECT_EQ(SkipLatePicture(stream_, kPictureB), 1);
  EXPECT_EQ(SkipLatePicture(stream_, kPictureB), 1);
  EXPECT_EQ(C().skippedInRow, 2);
  EXPECT_EQ(SkipLatePicture(stream_, kPictureB), 0) << "mode 1000, at most 2 in a row";
  W().lateSkipMode = 1001;
  EXPECT_EQ(SkipLatePicture(stream_, kPictureB), 1) << "no limit above 1000";
  // A late offset moves the picture's time earlier.
  C().skippedInRow = 0;
  W().lateSkipMode = 1000;
  current.value = 40000;
  EXPECT_EQ(SkipLatePicture(stream_, kPictureB), 0);
  W().lateOffset[0] = 1;
  W().lateOffset[1] = 2;  // half a second: 15 frames
  current.value = 40000;
  EXPECT_EQ(SkipLatePicture(stream_, kPictureB), 1);
}

// --- Sequences -------------------------------------------------------------------------------------

class Sequences : public VideoDecodeLoop {
 protected:
  void SetUp() override {
    VideoDecodeLoop::SetUp();
    Build();
    Slot(6, 0);  // no sound: the video clock counts the frames of a sequence
  }
  // An elementary stream through the track in pieces, stepped and drained.
  std::vector<Shown> PlayElementary(const std::string& video, size_t piece = 1500) {
    std::vector<Shown> shown;
    for (size_t at = 0; at < video.size(); at += piece) {
      const std::string part = video.substr(at, piece);
      int guard = 0;
      while (Feed(part) == 0 && ++guard < 1000) {
        VideoDecodeStep(stream_);
        Drain(shown);
      }
      VideoDecodeStep(stream_);
      Drain(shown);
    }
    EndAndDrain(shown);
    return shown;
  }
};

// With slot 49 set a sequence end restarts decoding at the next sequence
// header; without it decoding ends there.
TEST_F(Sequences, ASequenceEndRestartsDecodingOnlyWithSlot49) {
  const auto a = MakeStreams(8, 64, 48, 6), b = MakeStreams(7, 64, 48, 6);
  ASSERT_TRUE(a.problem.empty() && b.problem.empty());
  ASSERT_EQ(a.video.substr(a.video.size() - 4), std::string("\0\0\1\xB7", 4));
  Slot(49, 1);
  const auto both = PlayElementary(a.video + b.video);
  EXPECT_EQ(both.size(), 15u);
  EXPECT_EQ(C().serviceCount, 2) << "a restart at each end code";
  EXPECT_EQ(W().framesAccounted, 15000) << "both sequences' frames handed on";
  // Pictures keep their order: the second sequence's after the first's.
  for (size_t i = 1; i < both.size(); ++i) EXPECT_GT(both[i].frame, both[i - 1].frame) << i;
  EXPECT_EQ(FirstError(), 0);
}

TEST_F(Sequences, WithoutSlot49TheFirstSequenceEndEndsTheVideo) {
  const auto a = MakeStreams(8, 64, 48, 6), b = MakeStreams(7, 64, 48, 6);
  const auto first = PlayElementary(a.video + b.video);
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(C().inputEnded, 1);
  EXPECT_EQ(GetPictureTrackEnded(stream_), 1);
}

// A second sequence of another size is refused (its pictures are not
// decoded into frames laid out for the first) and nothing is recorded.
TEST_F(Sequences, ASecondSequenceOfAnotherSizeIsRefused) {
  const auto a = MakeStreams(8, 64, 48, 6), b = MakeStreams(7, 32, 32, 6);
  Slot(49, 1);
  const auto shown = PlayElementary(a.video + b.video);
  EXPECT_EQ(shown.size(), 8u);
  for (const Shown& s : shown) EXPECT_EQ(s.width, 64);
  EXPECT_EQ(FirstError(), 0);
  EXPECT_EQ(Load<int32_t>(MovieInformationOf(stream_)), 64);
}

TEST_F(Sequences, ASequenceCallbackThatRefusesKeepsEveryPictureOut) {
  const auto a = MakeStreams(8, 64, 48, 6);
  int32_t answer = 1;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  W().sequenceCallback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    sizes.emplace_back(int32_t(ctx.r4.u32), int32_t(ctx.r5.u32));
    ctx.r3.u64 = uint64_t(answer);
  });
  EXPECT_TRUE(PlayElementary(a.video).empty());
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes[0], std::pair(64, 48));
  EXPECT_EQ(Load<int32_t>(MovieInformationOf(stream_) + 16), 0) << "no first sequence was set up";
}

// Slices and pictures that arrive before any sequence header are dropped;
// decoding starts at the sequence header.
TEST_F(Sequences, SlicesBeforeASequenceHeaderAreDropped) {
  const auto a = MakeStreams(8, 64, 48, 6), b = MakeStreams(7, 64, 48, 6);
  // a from its second picture to its second sequence header.
  const std::string picture("\0\0\1\0", 4);
  const size_t second = a.video.find(picture, a.video.find(picture) + 4);
  const size_t header = a.video.find(std::string("\0\0\1\xB3", 4), 4);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(header, std::string::npos);
  ASSERT_LT(second, header);
  const auto shown = PlayElementary(a.video.substr(second, header - second) + b.video);
  EXPECT_EQ(shown.size(), 7u);
  EXPECT_EQ(FirstError(), 0);
  EXPECT_GT(W().discardedVideoBytes, 0);
}

// The movie library takes decoded frames from the stream once their time
// has come by the playback clock, in display order, and gives them back.
TEST_F(Sequences, TheLibraryTakesDecodedFramesOnceTheClockReachesThem) {
  const auto a = MakeStreams(8, 64, 48, 6);
  ASSERT_EQ(Feed(a.video), 1);
  for (int n = 0; n < 40; ++n) VideoDecodeStep(stream_);
  MovieClockRecord& clock = StreamAt(stream_).clock;
  clock.clockScale = 30000;
  clock.clockTime = 3004;  // just past picture 3 (3 / 29.97 s)
  std::vector<int32_t> frames;
  for (int n = 0; n < 8; ++n) {
    const uint32_t picture = AcquireStreamPicture(stream_);
    if (picture == 0) break;
    frames.push_back(rex::GuestRef<MoviePicture>(picture)->gameWords[0] / 1000);
    ReleaseStreamPicture(stream_, picture);
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(StreamNextPictureDue(stream_), 0) << "picture 4 is not due yet";
  clock.clockTime = 4005;
  EXPECT_EQ(StreamNextPictureDue(stream_), 1);
  const StreamHandle& s = StreamAt(stream_);
  EXPECT_EQ(s.statistics[kStatFramesOut], 4);
  EXPECT_EQ(s.statistics[kStatFramesBack], 4);
}

// A clock 15.5 pictures into the movie: the B pictures before it are late
// and skipped, at most two in a row (the third of a run of three is
// decoded); references and later pictures are all decoded.
TEST_F(Sequences, LatePicturesAreSkippedAtMostTwoInARow) {
  const auto a = MakeStreams(24, 64, 48, 12, 3);
  std::string problem;
  const auto reference = vk8test::DecodeWithLibavcodec(a.video, problem);
  ASSERT_EQ(reference.size(), 24u);
  MovieClockRecord& clock = StreamAt(stream_).clock;
  clock.clockTime = 31 * 1001;
  clock.clockScale = 60000;
  const auto shown = PlayElementary(a.video);
  std::set<int32_t> frames;
  for (const Shown& s : shown) frames.insert(s.frame);
  int skipped = 0;
  int run = 0;
  for (int i = 0; i < 24; ++i) {
    const bool present = frames.count(i) == 1;
    if (reference[size_t(i)].type != 3) {
      EXPECT_TRUE(present) << "reference picture " << i;
      run = 0;
      continue;
    }
    ++run;
    if (i >= 16) {
      EXPECT_TRUE(present) << "B picture " << i << " is not late";
    } else {
      EXPECT_EQ(present, run == 3) << "B picture " << i << ", " << run << " of its run";
    }
    skipped += present ? 0 : 1;
  }
  EXPECT_GT(skipped, 2);
  EXPECT_EQ(int(shown.size()), 24 - skipped);
  EXPECT_EQ(W().skippedByType[3], skipped);
}

// A system stream's video (libavformat's muxer writes no sequence end code)
// whose last picture in coded order, a B picture, is late: skipping it
// passes over the rest of the ended video track, which ends the pictures
// without an error (the decoder finds no next picture to skip to).
TEST_F(Sequences, ALateLastPictureWithoutASequenceEndIsSkippedToTheEndOfTheVideo) {
  auto a = MakeStreams(12, 64, 48, 12);
  a.video.resize(a.video.size() - 4);  // no sequence end code
  std::string problem;
  const auto reference = vk8test::DecodeWithLibavcodec(a.video, problem);
  ASSERT_EQ(reference.size(), 12u);
  ASSERT_EQ(reference[10].type, 3) << "the last picture in coded order is picture 10, a B picture";
  MovieClockRecord& clock = StreamAt(stream_).clock;
  clock.clockTime = 100 * 1001;  // every picture is late
  clock.clockScale = 30000;
  const auto shown = PlayElementary(a.video);
  EXPECT_EQ(FirstError(), 0);
  EXPECT_EQ(C().inputEnded, 1);
  EXPECT_EQ(GetPictureTrackEnded(stream_), 1);
  std::set<int32_t> frames;
  for (const Shown& s : shown) frames.insert(s.frame);
  EXPECT_EQ(frames.count(10), 0u) << "the last B picture is skipped";
  EXPECT_GT(W().skippedByType[3], 0);
  EXPECT_EQ(W().videoBytesConsumed, int32_t(a.video.size())) << "the whole video, the skipped last picture's too";
}

// --- Whole streams -----------------------------------------------------------------------------

struct StreamCase {
  int width, height, gop, pictures;
};

class WholeStreams : public VideoDecodeLoop, public ::testing::WithParamInterface<StreamCase> {};

// Pictures leave in display order, at libavformat's time stamps, with every
// sample within the decoder's bounds of libavcodec's decode: 1 on I
// pictures, 2 on P and B, mean squared error at most 0.02 and 0.06.
TEST_P(WholeStreams, PicturesLeaveInDisplayOrderAtTheirTimeStampsWithLibavcodecsSamples) {
  const StreamCase k = GetParam();
  Build(0x8000);  // a small track: units wrap round the ring
  const auto streams = MakeStreams(k.pictures, k.width, k.height, k.gop);
  ASSERT_TRUE(streams.problem.empty()) << streams.problem;
  std::string problem;
  const auto reference = vk8test::DecodeWithLibavcodec(streams.video, problem);
  ASSERT_TRUE(problem.empty()) << problem;
  ASSERT_EQ(int(reference.size()), k.pictures);
  std::vector<int64_t> stamps;
  const auto shown = Play(streams.system, &stamps);
  EXPECT_EQ(FirstError(), 0);
  ASSERT_EQ(shown.size(), reference.size());
  const int64_t base = *std::min_element(stamps.begin(), stamps.end());
  EXPECT_EQ(W().baseTime, base) << "frame 0 is at the first picture's stamp";
  std::set<int64_t> times;
  int types[4] = {};
  for (size_t i = 0; i < shown.size(); ++i) {
    const Shown& s = shown[i];
    const auto& r = reference[i];
    ASSERT_EQ(s.width, k.width);
    ASSERT_EQ(s.height, k.height);
    EXPECT_EQ(s.type, r.type) << "picture " << i;
    EXPECT_EQ(s.time, int64_t(i) * kFrameTicks) << "picture " << i;
    EXPECT_EQ(s.frame, int32_t(i)) << "picture " << i;
    times.insert(s.time);
    ++types[std::clamp(s.type, 0, 3)];
    const int bound = r.type == 1 ? 1 : 2;
    const double mse_bound = r.type == 1 ? 0.02 : 0.06;
    for (const auto& [ours, theirs, plane] : {std::tuple{&s.y, &r.y, "Y"}, std::tuple{&s.u, &r.u, "Cb"},
                                              std::tuple{&s.v, &r.v, "Cr"}}) {
      ASSERT_EQ(ours->size(), theirs->size());
      int worst = 0;
      double sum = 0;
      for (size_t n = 0; n < ours->size(); ++n) {
        const int d = std::abs(int((*ours)[n]) - int((*theirs)[n]));
        worst = std::max(worst, d);
        sum += double(d) * d;
      }
      EXPECT_LE(worst, bound) << plane << " of picture " << i;
      EXPECT_LE(sum / double(ours->size()), mse_bound) << plane << " of picture " << i;
    }
  }
  EXPECT_GT(types[1], 1);
  EXPECT_GT(types[2], 0);
  EXPECT_GT(types[3], 0);
  // Every stamped picture's stamp, less the base, is a presentation time.
  for (int64_t stamp : stamps) EXPECT_EQ(times.count(stamp - base), 1u) << stamp;
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeStreams,
                         ::testing::Values(StreamCase{33, 17, 6, 40}, StreamCase{352, 240, 6, 30}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
