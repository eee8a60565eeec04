// The video side of a stream object: the decoder configuration, the attach
// and detach of the decoder, the frames and reference pictures handed to the
// decoder, the picture record lent to the game and its hand-back.
#include <cstddef>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "game/movie/decoder_config.h"
#include "game/movie/movie_demux.h"
#include "game/movie/movie_control.h"
#include "game/movie/movie_stages.h"
#include "game/movie/video_decode_context.h"
#include "game/movie_stream/frame_pool.h"
#include "game/movie_stream/video_decoder.h"
#include "movie_test.h"
#include "mpeg_bits.h"

namespace {

using namespace game;
using movie_test::MovieTest;

constexpr uint32_t kStreamMemory = 0x40200000;  // a stream handle
constexpr uint32_t kConfigWords = 0x40210000;   // the caller's configuration
constexpr uint32_t kFrames = 0x42000000;        // frame memory, 512 KiB per frame
constexpr uint32_t kFrameStride = 0x80000;
constexpr uint32_t kSideData = 0x40220000;
constexpr uint32_t kScratch = 0x40230000;
constexpr int32_t kFrameSetting = 16;

class VideoContext : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    Claim(kStreamMemory, kStreamHandleSize);
    Claim(kConfigWords, 0x200);
    Claim(kSideData, 0x10000);
    Claim(kScratch, 0x1000);
    Claim(kFrames, 18 * kFrameStride);
    StartLibrary();
    // The stream handle as its construction leaves it: running, options
    // from the defaults, the output mode and the frame-count setting.
    StreamHandle& s = StreamAt(kStreamMemory);
    s.streamState = 1;
    for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
      s.effectiveOptions[i] = Load<int32_t>(kStreamDefaultOptionsAddress + 4 * i);
    }
    s.effectiveOptions[0] = 11;
    s.effectiveOptions[1] = 22;
    s.createParams[kCreateOutputModeWord] = kOutputModeReferences;
    s.createParams[kCreateFrameCountWord] = kFrameSetting;
    Configure(4);
  }
  void TearDown() override {
    MovieLibFinalize();
    MovieTest::TearDown();
  }
  // A configuration of `count` frames with explicit buffers: two display
  // buffers, then the frames, kFrameStride apart.
  void Configure(int32_t count) {
    for (uint32_t i = 0; i < 9; ++i) Store<int32_t>(kConfigWords + 4 * i, int32_t(100 + i));
    Store<int32_t>(kConfigWords + 4 * kDecoderFrameCount, count);
    Store<uint32_t>(kConfigWords + 64, kFrames);
    Store<uint32_t>(kConfigWords + 68, kFrames + kFrameStride);
    for (uint32_t i = 0; i < 16; ++i) Store<uint32_t>(kConfigWords + 128 + 4 * i, kFrames + (i + 2) * kFrameStride);
    MovieSetDecoderBuffers(kConfigWords, kConfigWords + 64, kConfigWords + 128);
  }
  static constexpr uint32_t kStream = kStreamMemory;
  VideoDecodeContext& C() { return *rex::GuestRef<VideoDecodeContext>(VideoDecodeContextOf(kStream)); }
  FrameRecord& F(uint32_t i) { return C().frames[i]; }
  uint32_t FrameAddress(uint32_t i) { return rex::HostToGuest(&C().frames[i]); }
  int32_t FirstError() { return StreamAt(kStream).errors.firstError; }
  int32_t GlobalError() { return Streams()->globalErrors.firstError; }

  // One picture of the given type and size through AcquireDecodeFrame.
  int32_t Acquire(int32_t type, uint32_t& frame, int32_t width = 720, int32_t height = 480) {
    const uint32_t info = kScratch;
    MarkPictureInfoUnset(info);
    VideoStreamInfo& i = *rex::GuestRef<VideoStreamInfo>(info);
    i.width = width;
    i.height = height;
    i.pictureCodingType = type;
    const int32_t result = AcquireDecodeFrame(kStream, info, kScratch + 0x100, kScratch + 0x200);
    frame = Load<uint32_t>(kScratch + 0x200);
    return result;
  }
  DecodeTarget& Target() { return *rex::GuestRef<DecodeTarget>(kScratch + 0x100); }
};

// --- The frame pool and the context --------------------------------------------------------

// The pool's four words are the context's (currentFrame = currentPictureId,
// inputEnded = inputDrained, orderBoundary = headerSeen, serviceCount =
// sequenceCount) and its records are the context's 16 frame records.
TEST_F(VideoContext, TheFramePoolIsTheContextsFramePart) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  const uint32_t context = VideoDecodeContextOf(kStream);
  ASSERT_EQ(context, VideoContextAddress(kStream));
  EXPECT_EQ(FramePoolOf(kStream), context);
  EXPECT_EQ(offsetof(VideoDecodeContext, currentFrame), 112u);
  EXPECT_EQ(offsetof(VideoDecodeContext, inputEnded), 124u);
  EXPECT_EQ(offsetof(VideoDecodeContext, orderBoundary), 128u);
  EXPECT_EQ(offsetof(VideoDecodeContext, serviceCount), 136u);
  EXPECT_EQ(offsetof(VideoDecodeContext, frames), 380u);
  EXPECT_EQ(offsetof(FrameRecord, frameAddress), 20u);
  EXPECT_EQ(offsetof(FrameRecord, sequenceId), 100u);
  EXPECT_EQ(offsetof(FrameRecord, streamInfo), 104u);
  SetFramePoolEnded(kStream);
  EXPECT_EQ(Load<int32_t>(context + 124), 1);
  SetFramePoolBoundary(kStream, 7);
  EXPECT_EQ(Load<int32_t>(context + 128), 7);
  EXPECT_EQ(NextFrameSequenceId(kStream), 0);
  EXPECT_EQ(NextFrameSequenceId(kStream), 1);
  // The configured four frames are in use; TakeFreeFrame gives them in order.
  EXPECT_EQ(C().frameCount, 4);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(AllocateFrameRecord(kStream), context + 380 + i * 240);
  EXPECT_EQ(AllocateFrameRecord(kStream), 0u);
  // Frame i's picture record is the handle's frame-information record i.
  EXPECT_EQ(FrameInfoOfRecord(kStream, FrameAddress(2)), FrameInfoTableOf(kStream) + 2 * kFrameInfoRecordSize);
}

// --- Attach, configuration, detach ------------------------------------------------------------

TEST_F(VideoContext, AttachCopiesTheConfigurationAndStartsEveryWord) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  VideoDecodeContext& c = C();
  EXPECT_EQ(StageOf(kStream, kVideoStreamStage).instance, VideoContextAddress(kStream));
  EXPECT_EQ(c.config[0], 100);
  EXPECT_EQ(c.config[kDecoderDisplayBase], 0) << "explicit buffers";
  EXPECT_EQ(c.config[kDecoderFrameCount], 4);
  EXPECT_EQ(c.displayBuffers[1], kFrames + kFrameStride);
  EXPECT_EQ(c.frameAddresses[3], kFrames + 5 * kFrameStride);
  EXPECT_EQ(c.frameAddresses[4], 0u) << "beyond the frame count";
  EXPECT_EQ(c.decodeLevel, 5);
  EXPECT_EQ(c.acceptMask, 0xC0);
  EXPECT_EQ(c.lastGroupNumber, -1);
  EXPECT_EQ(c.frameLimit, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(c.displayIndex[0], 0);
  EXPECT_EQ(c.displayIndex[1], 1);
  EXPECT_EQ(c.pictureInfo.width, -1) << "picture information unset";
  EXPECT_EQ(c.timeAnchor.lastStampTime, -1);
  EXPECT_EQ(c.timeAnchor.lastStampWords[1], -1);
  EXPECT_EQ(c.sideData.decoderBuffer.address, 0u);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(F(i).sequenceId, -1) << i;
    EXPECT_EQ(F(i).gameWords[1], 1) << i;
    EXPECT_EQ(F(i).timeCode[10], 1) << "fps word of the time-code entry";
    EXPECT_EQ(F(i).frameAddress, c.frameAddresses[i]) << i;
    EXPECT_EQ(F(i).sideDataSlot, rex::HostToGuest(&c.sideData.frameSlots[i])) << i;
    EXPECT_EQ(F(i).streamInfo.pictureCodingType, -1) << i;
  }
  // The decoder, with options 1, 2 and 6 from slots 0, 1 and the output mode.
  ASSERT_NE(c.decoder, 0u);
  EXPECT_EQ(CheckDecoder(c.decoder), 0);
  for (const auto& [option, value] : {std::pair{1, 11}, std::pair{2, 22}, std::pair{6, 3}}) {
    EXPECT_EQ(GetDecoderParameter(c.decoder, option, kScratch), 0);
    EXPECT_EQ(Load<int32_t>(kScratch), value) << option;
  }
}

TEST_F(VideoContext, WithoutVideoTheAttachSucceedsWithoutADecoder) {
  StreamAt(kStream).effectiveOptions[5] = 0;
  EXPECT_EQ(VideoAttach(kStream), 0);
  EXPECT_EQ(VideoDecodeContextOf(kStream), 0u);
  EXPECT_EQ(VideoDecoderOfStream(kStream), 0u);
  EXPECT_EQ(VideoDetach(kStream), 0);
}

TEST_F(VideoContext, TheConfigurationCheckTakesOneToSixteenPresentFrames) {
  for (const auto& [count, expected] : {std::pair{0, -1}, std::pair{17, -1}, std::pair{16, 0}, std::pair{1, 0}}) {
    Configure(count);
    EXPECT_EQ(CheckDecoderConfig(), expected) << count;
  }
  // Frames beyond the count are stored as 0 although the caller has more.
  Configure(3);
  EXPECT_EQ(DecoderConfiguration()->frames[2], kFrames + 4 * kFrameStride);
  EXPECT_EQ(DecoderConfiguration()->frames[3], 0u);
  // A missing frame fails; an odd display buffer is rounded up to 128.
  Store<uint32_t>(kConfigWords + 128 + 4, 0);
  Store<uint32_t>(kConfigWords + 64, 0x1001);
  MovieSetDecoderBuffers(kConfigWords, kConfigWords + 64, kConfigWords + 128);
  EXPECT_EQ(DecoderConfiguration()->displayBuffers[0], 0x1080u);
  EXPECT_EQ(CheckDecoderConfig(), -1);
  // The attach refuses it without a stream object.
  EXPECT_EQ(VideoAttach(kStream), kVideoErrorConfig);
  EXPECT_EQ(GlobalError(), kVideoErrorConfig);
  EXPECT_EQ(FirstError(), 0);
}

// Each live handle has its own context slot; a ninth finds none.
TEST_F(VideoContext, EveryHandleHasItsOwnContextSlot) {
  // Eight other handles take the eight slots.
  auto other = [](uint32_t i) { return 0x50000000u + 0x10000u * i; };
  std::vector<uint32_t> contexts;
  for (uint32_t i = 0; i < 8; ++i) contexts.push_back(VideoContextAddress(other(i)));
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_NE(contexts[i], 0u);
    EXPECT_EQ(VideoContextAddress(other(i)), contexts[i]) << "the same slot again";
    for (uint32_t j = 0; j < i; ++j) EXPECT_GE(contexts[i] - contexts[j], uint32_t(sizeof(VideoDecodeContext)));
  }
  // This handle finds none: its attach fails as without a decoder.
  EXPECT_EQ(VideoAttach(kStream), kVideoErrorNoDecoder);
  ReleaseVideoContext(other(3));
  StreamAt(kStream).streamState = 1;
  EXPECT_EQ(VideoAttach(kStream), 0);
  EXPECT_EQ(VideoDecodeContextOf(kStream), contexts[3]);
}

TEST_F(VideoContext, NoFreeDecoderFailsTheAttach) {
  std::vector<uint32_t> taken;
  while (const uint32_t d = CreateDecoderInstance()) taken.push_back(d);
  EXPECT_EQ(taken.size(), 8u);
  EXPECT_EQ(VideoAttach(kStream), kVideoErrorNoDecoder);
  EXPECT_EQ(GlobalError(), kVideoErrorNoDecoder);
  ReleaseDecoderInstance(taken[0]);
  EXPECT_EQ(VideoAttach(kStream), 0);
  EXPECT_EQ(C().decoder, taken[0]);
}

TEST_F(VideoContext, TheDecodersErrorsReachTheStreamObjectButTheQuietOnes) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  for (const int32_t quiet : {-2, -3}) ReportDecoderError(C().decoder, quiet);
  EXPECT_EQ(FirstError(), 0);
  EXPECT_EQ(StreamAt(kStream).streamState, 1);
  ReportDecoderError(C().decoder, int32_t(0xFF000F05));
  EXPECT_EQ(FirstError(), int32_t(0xFF000F05));
  EXPECT_EQ(StreamAt(kStream).streamState, -1);
  ReportDecoderError(C().decoder, -1);
  EXPECT_EQ(FirstError(), int32_t(0xFF000F05)) << "the first code stays";
}

// The detach gives the stream object's (rewritten) layout back, so the next
// attach sees it, and frees the decoder.
TEST_F(VideoContext, DetachWritesTheLayoutBackAndFreesTheDecoder) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  const uint32_t decoder = C().decoder;
  C().frameAddresses[4] = 0x42F00000;
  C().frameAddresses[5] = 0x43000000;
  C().config[kDecoderFrameCount] = 6;
  C().displayBuffers[0] = 0x43100000;
  ASSERT_EQ(SetPictureOutput(kStream, kSideData, 20, 0x100), 0);
  const uint32_t context = VideoDecodeContextOf(kStream);
  EXPECT_EQ(VideoDetach(kStream), 0);
  EXPECT_EQ(rex::GuestRef<VideoDecodeContext>(context)->decoder, 0u);
  EXPECT_EQ(VideoDecodeContextOf(kStream), 0u) << "the slot is given back";
  EXPECT_NE(CheckDecoder(decoder), 0) << "released";
  const DecoderConfig& d = *DecoderConfiguration();
  EXPECT_EQ(d.frames[5], 0x43000000u);
  EXPECT_EQ(d.words[kDecoderFrameCount], 6);
  EXPECT_EQ(d.displayBuffers[0], 0x43100000u);
  EXPECT_EQ(d.sideDataBase, kSideData);
  EXPECT_EQ(d.sideDataCount, 20);
  EXPECT_EQ(d.sideDataSize, 0x100);
  // Detaching again (no decoder) changes nothing.
  const DecoderConfig before = d;
  EXPECT_EQ(VideoDetach(kStream), 0);
  EXPECT_EQ(std::memcmp(&before, &d, sizeof(DecoderConfig)), 0);
  // A stored output set-up reaches the next attach's side-data buffers.
  DecoderConfiguration()->outputSetUp = 1;
  ASSERT_EQ(VideoAttach(kStream), 0);
  EXPECT_EQ(C().frameAddresses[5], 0x43000000u);
  EXPECT_EQ(C().sideData.frameSlots[0].address, kSideData + 0x100);
}

TEST_F(VideoContext, TheModuleStartClearsTheConfiguration) {
  DecoderConfiguration()->outputSetUp = 1;
  ASSERT_NE(DecoderConfiguration()->frames[0], 0u);
  EXPECT_EQ(VideoModuleStart(), 0);
  const std::vector<uint8_t> zero(offsetof(DecoderConfig, sideDataBase), 0);
  EXPECT_EQ(std::memcmp(rex::GuestToHost(kDecoderConfigAddress), zero.data(), zero.size()), 0);
  EXPECT_EQ(DecoderConfiguration()->outputSetUp, 0);
}

// --- Decode frames and references ---------------------------------------------------------------

// Output mode 3: the references move forward at every I and P picture; B
// pictures predict from both but never become one. The planes of a 720 x 480
// reference: luma pitch 768, chroma pitch 384, luma 368,640 bytes, chroma
// 92,160.
TEST_F(VideoContext, ReferencesMoveAtIAndPPicturesWithTheirPlanes) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  C().currentTime = 9000;
  uint32_t f[4] = {};
  ASSERT_EQ(Acquire(1, f[0]), 0);
  EXPECT_EQ(F(0).time, 9000) << "the context's current picture time";
  EXPECT_EQ(F(0).streamInfo.width, 720);
  ASSERT_EQ(Acquire(2, f[1]), 0);
  EXPECT_EQ(C().olderReference, f[0]);
  EXPECT_EQ(C().newerReference, f[1]);
  const DecodeTarget& t = Target();
  EXPECT_EQ(t.olderReference.luma, F(0).frameAddress);
  EXPECT_EQ(t.olderReference.chromaB, F(0).frameAddress + 368640);
  EXPECT_EQ(t.olderReference.chromaR, F(0).frameAddress + 368640 + 92160);
  EXPECT_EQ(t.olderReference.lumaPitch, 768);
  EXPECT_EQ(t.olderReference.chromaPitch, 384);
  EXPECT_EQ(t.newerReference.luma, F(1).frameAddress);
  EXPECT_EQ(t.outputLuma, F(1).frameAddress);
  EXPECT_EQ(t.pictureInfo, rex::HostToGuest(&F(1).streamInfo));
  // The decoder marks decoded references state 4; a B picture leaves them.
  F(0).state = FrameReadyReference;
  F(1).state = FrameReadyReference;
  ASSERT_EQ(Acquire(3, f[2]), 0);
  EXPECT_EQ(C().olderReference, f[0]);
  EXPECT_EQ(C().newerReference, f[1]);
  EXPECT_EQ(t.outputLuma, F(2).frameAddress);
  // The next P picture lets the oldest go: deliverable again, state 2.
  F(2).state = FrameFree;
  ASSERT_EQ(Acquire(2, f[3]), 0);
  EXPECT_EQ(C().olderReference, f[1]);
  EXPECT_EQ(F(0).state, FrameReady);
}

TEST_F(VideoContext, NoFreeFrameWaitsAndTheSecondFieldTakesTheFirstsFrame) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  uint32_t frame = 0;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Acquire(3, frame), 0);
  EXPECT_EQ(C().waiting, 0);
  EXPECT_EQ(Acquire(3, frame), -1);
  EXPECT_EQ(frame, 0u);
  EXPECT_EQ(C().waiting, 1);
  // A pending field decodes into its frame without taking a new one (and
  // does not move the references).
  C().pendingFrame = FrameAddress(2);
  const uint32_t newer = C().newerReference;
  EXPECT_EQ(Acquire(2, frame), 0);
  EXPECT_EQ(frame, FrameAddress(2));
  EXPECT_EQ(C().newerReference, newer);
  EXPECT_EQ(C().waiting, 0);
}

// Other output modes: the two display buffers alternate at every reference.
TEST_F(VideoContext, WithoutHeldReferencesTheDisplayBuffersAlternate) {
  StreamAt(kStream).createParams[kCreateOutputModeWord] = 0;
  ASSERT_EQ(VideoAttach(kStream), 0);
  C().displayPlanes[0].luma = 0x1000;
  C().displayPlanes[1].luma = 0x2000;
  uint32_t frame = 0;
  ASSERT_EQ(Acquire(1, frame), 0);
  EXPECT_EQ(Target().olderReference.luma, 0x2000u);
  EXPECT_EQ(Target().newerReference.luma, 0x1000u);
  EXPECT_EQ(C().newerReference, frame);
  ASSERT_EQ(Acquire(3, frame), 0);
  EXPECT_EQ(Target().olderReference.luma, 0x2000u) << "B pictures do not flip";
  ASSERT_EQ(Acquire(2, frame), 0);
  EXPECT_EQ(Target().olderReference.luma, 0x1000u);
  EXPECT_EQ(Target().newerReference.luma, 0x2000u);
}

TEST_F(VideoContext, ReferenceCountsFollowThePictureType) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  C().olderReference = FrameAddress(0);
  C().newerReference = FrameAddress(1);
  F(0).decoderCounts[0] = 3;
  F(0).decoderCounts[1] = 5;
  F(1).decoderCounts[0] = 10;
  F(1).decoderCounts[1] = 20;
  const uint32_t context = VideoDecodeContextOf(kStream);
  for (const auto& [type, a, b] : {std::tuple{1, 0, 0}, std::tuple{2, 3, 5}, std::tuple{3, 13, 25}, std::tuple{4, 0, 0}}) {
    C().pictureInfo.pictureCodingType = type;
    GetReferenceCounts(kStream, context, kScratch, kScratch + 4);
    EXPECT_EQ(Load<int32_t>(kScratch), a) << type;
    EXPECT_EQ(Load<int32_t>(kScratch + 4), b) << type;
  }
}

// --- Side-data buffers -----------------------------------------------------------------------------

TEST_F(VideoContext, PictureOutputNeedsThreeMoreBuffersThanTheFrameSetting) {
  ASSERT_EQ(VideoAttach(kStream), 0);
  EXPECT_EQ(SetPictureOutput(kStream, kSideData, 18, 0x100), kVideoErrorOutputCount);
  EXPECT_EQ(FirstError(), kVideoErrorOutputCount);
  EXPECT_EQ(C().sideData.base, 0u);
  StreamAt(kStream).streamState = 1;
  EXPECT_EQ(SetPictureOutput(kStream, kSideData, 20, 0x100), 0);
  const SideDataArea& a = C().sideData;
  EXPECT_EQ(a.count, 20);
  EXPECT_EQ(a.decoderBuffer.address, kSideData);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(a.frameSlots[i].address, kSideData + 0x100 * (i + 1)) << i;
  // Fewer buffers fill fewer slots.
  StreamAt(kStream).createParams[kCreateFrameCountWord] = 2;
  EXPECT_EQ(SetPictureOutput(kStream, kSideData, 5, 0x40), 0);
  EXPECT_EQ(a.frameSlots[3].address, kSideData + 0x100);
  EXPECT_EQ(a.frameSlots[4].address, kSideData + 0x100 * 5) << "slot 4 and on keep their values";
  // Any zero clears the area.
  EXPECT_EQ(SetPictureOutput(kStream, kSideData, 5, 0), 0);
  const std::vector<uint8_t> zero(sizeof(SideDataArea), 0);
  EXPECT_EQ(std::memcmp(&a, zero.data(), zero.size()), 0);
  // The library's entry: an invalid stream object is refused without one.
  MovieSetVideoOutput(kStream + 0x10000, kSideData, 20, 0x100);
  EXPECT_EQ(GlobalError(), kVideoErrorOutputHandle);
  MovieSetVideoOutput(kStream, kSideData, 20, 0x80);
  EXPECT_EQ(a.frameSlots[0].address, kSideData + 0x80);
}

TEST_F(VideoContext, SideDataIsCopiedIntoTheFramesSlot) {
  for (uint32_t i = 0; i < 12; ++i) Store<uint8_t>(kSideData + i, uint8_t(0xA0 + i));
  Store<uint32_t>(kScratch, kSideData);
  Store<int32_t>(kScratch + 4, 12);
  Store<uint32_t>(kScratch + 8, kSideData + 0x800);
  Store<int32_t>(kScratch + 12, 0);
  Store<uint8_t>(kSideData + 0x800 + 12, 0x55);
  CopyPictureSideData(kScratch + 8, kScratch);
  EXPECT_EQ(Load<int32_t>(kScratch + 12), 12);
  EXPECT_EQ(std::memcmp(rex::GuestToHost(kSideData), rex::GuestToHost(kSideData + 0x800), 12), 0);
  EXPECT_EQ(Load<uint8_t>(kSideData + 0x800 + 12), 0x55);
}

// --- The picture record and its hand-over --------------------------------------------------------------

class PictureHandOver : public VideoContext {
 protected:
  void SetUp() override {
    VideoContext::SetUp();
    ASSERT_EQ(VideoAttach(kStream), 0);
    // Two decoded pictures, in presentation order 1 then 0; the ready frame
    // alone would wait for the next picture.
    for (uint32_t i = 0; i < 2; ++i) {
      F(i).state = FrameReady;
      F(i).orderKey1 = int32_t(1 - i);
      F(i).streamInfo.sequenceCount = 0;
      F(i).streamInfo.groupCount = 0;
      F(i).streamInfo.pictureKey = 0;
      F(i).streamInfo.width = 352;
      F(i).streamInfo.height = 240;
      F(i).streamInfo.pictureCodingType = int32_t(i + 1);
    }
  }
  uint32_t Get(uint32_t id_out = 0) {
    Store<uint32_t>(kScratch + 0x300, 0xDEADBEEF);
    EXPECT_EQ(MovieGetPicture(kStream, kScratch + 0x300, id_out), 0);
    return Load<uint32_t>(kScratch + 0x300);
  }
};

TEST_F(PictureHandOver, ThePictureRecordCarriesTheFramesWords) {
  FrameRecord& f = F(1);
  f.gameWords[0] = 41;
  f.gameWords[1] = 42;
  f.decoderCounts[0] = 7;
  f.decoderCounts[1] = 8;
  f.entryFrame = 12;
  f.accountedFrame = 13;
  f.time = 0x123456789LL;
  const uint32_t info = rex::HostToGuest(&f.streamInfo);
  for (uint32_t w : {2u, 3u, 14u, 15u, 17u, 18u, 19u}) Store<int32_t>(info + 4 * w, int32_t(1000 + w));
  Store<int32_t>(info + 64, 0);  // word 16: absent
  Store<uint16_t>(info + 80, 0x8081);
  Store<uint16_t>(info + 82, 0x8283);
  for (uint32_t b = 84; b <= 100; ++b) Store<uint8_t>(info + b, uint8_t(b));
  // The next record's in-use word must survive the 119-byte picture.
  const uint32_t next_record = FrameInfoTableOf(kStream) + 2 * kFrameInfoRecordSize;
  Store<int32_t>(next_record, 0x77);

  const uint32_t picture = Get();
  ASSERT_EQ(picture, FrameInfoTableOf(kStream) + kFrameInfoRecordSize + 8) << "frame 1 comes first";
  EXPECT_EQ(Load<int32_t>(PictureRecordBase(picture)), 1);
  EXPECT_EQ(C().currentFrame, FrameAddress(1));
  const MoviePicture& p = *rex::GuestRef<MoviePicture>(picture);
  EXPECT_EQ(p.width, 352);
  EXPECT_EQ(p.height, 240);
  EXPECT_EQ(p.info2, 1002);
  EXPECT_EQ(p.codingType, 2);
  EXPECT_EQ(p.gameWords[0], 41);
  EXPECT_EQ(p.gameWords[1], 42);
  EXPECT_EQ(p.outputMode, 3);
  EXPECT_EQ(p.frameAddress, f.frameAddress);
  EXPECT_EQ(p.frameWords[0], 7);
  EXPECT_EQ(p.frameWords[1], 8);
  EXPECT_EQ(p.frameWords[3], 12);
  EXPECT_EQ(p.frameWords[4], 13);
  EXPECT_EQ(uint32_t(p.frameWords[5]), uint32_t(f.sideDataSlot));
  EXPECT_EQ(p.info16, 0);
  EXPECT_EQ(p.info17, 1017);
  EXPECT_EQ(p.presence, 2) << "word 16 is 0";
  EXPECT_EQ(p.time, 0x123456789LL);
  EXPECT_EQ(p.info14, 1014);
  EXPECT_EQ(p.info19, 1019);
  EXPECT_EQ(p.infoHalves[0], 0x8081);
  EXPECT_EQ(p.infoHalves[1], 0x8283);
  const uint8_t bytes[15] = {85, 86, 87, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100};
  EXPECT_EQ(std::memcmp(p.infoBytes, bytes, 15), 0);
  EXPECT_EQ(Load<int32_t>(next_record), 0x77);
  // Word 16 set: presence 1.
  MovieReleasePicture(kStream, picture, 0);
  F(1).state = FrameReady;
  Store<int32_t>(info + 64, 5);
  ASSERT_EQ(Get(), picture);
  EXPECT_EQ(p.presence, 1);
}

TEST_F(PictureHandOver, APictureGoesBackOnceAndOnlyWhenItIsTheCurrentOne) {
  const uint32_t first = Get();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(MovieReleasePicture(kStream, first, 0), 0);
  EXPECT_EQ(Load<int32_t>(PictureRecordBase(first)), 0);
  EXPECT_EQ(F(1).state, FrameFree);
  EXPECT_EQ(MovieReleasePicture(kStream, first, 0), kVideoErrorNotLent);
  EXPECT_EQ(FirstError(), kVideoErrorNotLent);
  StreamAt(kStream).streamState = 1;
  // Frame 0 alone waits until the input has ended.
  EXPECT_EQ(Get(), 0u);
  SetFramePoolEnded(kStream);
  const uint32_t second = Get();
  ASSERT_EQ(second, FrameInfoTableOf(kStream) + 8);
  // A picture still marked lent whose frame is not the current one.
  Store<int32_t>(PictureRecordBase(first), 1);
  EXPECT_EQ(MovieReleasePicture(kStream, first, 0), kVideoErrorWrongPicture);
  // An address outside the handle's picture records.
  StreamAt(kStream).streamState = 1;
  StreamAt(kStream).errors.firstError = 0;
  EXPECT_EQ(MovieReleasePicture(kStream, kScratch + 8, 0), kVideoErrorNotLent);
  EXPECT_EQ(MovieReleasePicture(kStream, second, 0), 0);
  EXPECT_EQ(Get(), 0u) << "nothing left";
}

// A reference picture given back stays a reference (state 3) until a newer
// reference replaces it; then it is free.
TEST_F(PictureHandOver, AReferenceGivenBackIsFreedWhenItIsReplaced) {
  F(1).state = FrameReadyReference;
  F(0).state = FrameReadyReference;
  C().olderReference = FrameAddress(1);
  C().newerReference = FrameAddress(0);
  const uint32_t picture = Get();
  ASSERT_EQ(picture, FrameInfoTableOf(kStream) + kFrameInfoRecordSize + 8);
  ASSERT_EQ(MovieReleasePicture(kStream, picture, 0), 0);
  EXPECT_EQ(F(1).state, FrameShownReference);
  uint32_t frame = 0;
  ASSERT_EQ(Acquire(2, frame), 0);
  EXPECT_EQ(frame, FrameAddress(2));
  EXPECT_EQ(F(1).state, FrameFree);
  EXPECT_EQ(C().olderReference, FrameAddress(0));
}

TEST_F(PictureHandOver, InStreamRecordModePicturesAreNamedByIds) {
  StreamAt(kStream).accessMode = kRecordModeStreamRecords;
  const uint32_t picture = Get(kScratch + 0x310);
  ASSERT_NE(picture, 0u);
  EXPECT_EQ(Load<int32_t>(kScratch + 0x310), 0);
  EXPECT_EQ(F(1).sequenceId, 0);
  EXPECT_EQ(MovieReleasePicture(kStream, 0, 5), kVideoErrorNoRecord);
  StreamAt(kStream).streamState = 1;
  EXPECT_EQ(MovieReleasePicture(kStream, 0, 0), 0);
  EXPECT_EQ(F(1).sequenceId, -1);
  EXPECT_EQ(F(1).state, FrameFree);
  EXPECT_EQ(Load<int32_t>(PictureRecordBase(picture)), 0);
}

TEST_F(PictureHandOver, NoPictureGoesOutAfterAStopRequest) {
  StreamAt(kStream).stopRequest = 1;
  EXPECT_EQ(Get(), 0u);
  EXPECT_EQ(Load<int32_t>(FrameInfoTableOf(kStream) + kFrameInfoRecordSize), 0) << "not marked lent";
  EXPECT_EQ(F(1).state, FrameReady) << "kept for later";
}

// The stream layer's frame hand-out reaches the video sink's fetch and
// give-back on a handle built from the library's stage tables.
TEST_F(VideoContext, TheLibrarysStageTablesAttachLendAndDetach) {
  const uint32_t list = kMovieStageHandlerList;
  const uint32_t video = Load<uint32_t>(list + 4 * 2);
  const uint32_t sink = Load<uint32_t>(list + 4 * 6);
  ASSERT_NE(video, 0u);
  ASSERT_NE(sink, 0u);
  StageOf(kStream, 2).handlerTable = video;
  StageOf(kStream, 6).handlerTable = sink;
  ASSERT_EQ(CallStageHandler(kStream, 2, kStageSlotStart, 0, 0), 0);
  const uint32_t decoder = VideoDecoderOfStream(kStream);
  ASSERT_NE(decoder, 0u);
  F(0).state = FrameReady;
  SetFramePoolEnded(kStream);
  ASSERT_EQ(ObtainFrame(kStream, kScratch + 0x400), 0);
  const uint32_t picture = Load<uint32_t>(kScratch + 0x400);
  EXPECT_EQ(picture, FrameInfoTableOf(kStream) + 8);
  EXPECT_EQ(ReleaseFrame(kStream, picture), 0);
  EXPECT_EQ(F(0).state, FrameFree);
  ASSERT_EQ(CallStageHandler(kStream, 2, kStageSlotReset, 0, 0), 0);
  EXPECT_NE(CheckDecoder(decoder), 0);
}

// The start primes the decoder from a stored sequence header of the header
// snapshot; with slot 48 set it then accepts a sequence header or GOP first.
TEST_F(VideoContext, TheStartPrimesTheDecoderFromTheStoredSequenceHeader) {
  constexpr uint32_t kSnapshot = kScratch + 0x400;
  static_assert(0x400 + kHeaderSnapshotBytes <= 0x1000);
  StageOf(kStream, 1).instance = DemuxRecordAddress(kStream);
  DemuxReset(DemuxRecordOf(kStream));
  ASSERT_EQ(VideoAttach(kStream), 0);
  ASSERT_EQ(VideoStart(kStream), 0);
  EXPECT_EQ(C().decodeLevel, 2);
  EXPECT_EQ(C().acceptMask, 0xC0) << "no snapshot";
  EXPECT_EQ(HeaderSnapshotArea(kStream), 0u);

  std::memset(rex::GuestToHost(kSnapshot), 0, kHeaderSnapshotBytes);
  rex::GuestRef<SystemStreamDemux>(DemuxRecordOf(kStream))->snapshot = kSnapshot;
  const uint32_t area = HeaderSnapshotArea(kStream);
  ASSERT_EQ(area, kSnapshot + sizeof(DemuxHeaderSnapshot));
  VideoHeaderSnapshot& v = *rex::GuestRef<VideoHeaderSnapshot>(area);
  vk8test::VideoStreamWriter w;
  w.Sequence(352, 240);
  w.bits().AlignByte();
  v.holds = 1;
  v.headerLength = int32_t(w.bytes().size());
  std::memcpy(v.header, w.bytes().data(), w.bytes().size());
  for (uint32_t i = 0; i < 11; ++i) v.firstEntry[i] = int32_t(50 + i);
  StreamAt(kStream).effectiveOptions[48] = 1;
  ASSERT_EQ(VideoStart(kStream), 0);
  EXPECT_EQ(C().acceptMask, 0xC8);
  const DecoderInstance& d = *rex::GuestRef<DecoderInstance>(C().decoder);
  EXPECT_EQ(d.streamInfo.width, 352);
  EXPECT_EQ(d.streamInfo.height, 240);
  EXPECT_EQ(StreamAt(kStream).clock.timedEntries[0].present, 50);
  EXPECT_EQ(StreamAt(kStream).clock.timedEntries[0].scale, 60);
  EXPECT_EQ(FirstError(), 0);
  // A stored header the decoder does not take.
  std::memset(v.header, 0x5A, 64);
  v.headerLength = 64;
  EXPECT_EQ(VideoStart(kStream), kVideoErrorStoredHeader);
  EXPECT_EQ(FirstError(), kVideoErrorStoredHeader);
  // Once a sequence header was decoded the snapshot is not consulted.
  C().serviceCount = 1;
  EXPECT_EQ(HeaderSnapshotArea(kStream), 0u);
}

}  // namespace
