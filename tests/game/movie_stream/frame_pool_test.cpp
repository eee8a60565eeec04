// The frame pool of a stream handle (states, presentation order, hold-back,
// index mapping, sequence ids), the handle's frame hand-out through a
// recording video sink with its counters and access mode, the other
// single-slot entry points, and the video track's time-stamp ring.
#include "game/movie_stream/frame_pool.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/sync_clock.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "stream_test.h"

namespace {

using namespace game;
using streamtest::kTrackArea;

constexpr uint32_t kCreate = 0x40800000;     // create parameters
constexpr uint32_t kHandleMemory = 0x40810000;
constexpr uint32_t kPool = 0x40820000;       // the video stage's instance
constexpr uint32_t kSinkTables = 0x40830000; // the video sink's handler table
// Shared scratch space: result words at the start, a time-stamp entry at +0x40 and a looked-up
// time stamp at +0x80.
constexpr uint32_t kWords = 0x40840000;
constexpr uint32_t kRingMemory = 0x40850000;

class FramePoolTest : public streamtest::StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Claim(kCreate, 0x100);
    Claim(kHandleMemory, kStreamHandleSize + 64);
    Claim(kPool, sizeof(VideoDecodeContext));
    Claim(kSinkTables, 0x1000);
    Claim(kWords, 0x100);
    Claim(kRingMemory, 0x2000);
    StartLibrary();
    // The stream layer's own construction of a handle: three input tracks,
    // the source, demultiplexer, video and video sink stages.
    std::memset(rex::GuestToHost(kCreate), 0, sizeof(StreamCreateParams));
    StreamCreateParams& p = ParamsOf(kCreate);
    p.stageHandlerList = StageList({0, 1, 2, 6});
    p.trackBufferArea = kTrackArea;
    p.bufferSizes[0] = 0x4000;
    p.bufferSizes[1] = 0x4000;
    p.bufferSizes[2] = 0x2000;
    p.blockSize = 2048;
    p.handleMemory = kHandleMemory;
    p.handleMemorySize = int32_t(kStreamHandleSize + 32);
    stream_ = CreateStreamHandle(kCreate, 0);
    ASSERT_NE(stream_, 0u);
    // The pool functions take the stream handle and find the pool through the video stage's
    // instance, so this line makes kPool the pool under test.
    StageOf(stream_, kVideoStreamStage).instance = kPool;
    Pool().frameCount = 16;
    // -1 means no sequence id. Ids start at 0, so a zeroed record would count as stamped with the
    // first id and would not be selected.
    for (FrameRecord& f : Pool().frames) f.sequenceId = -1;
    // The recording video sink: slot 11 hands out the next frame as the
    // movie glue's fetch does (its info record in use, the pool's current
    // frame, the payload address), slot 12 takes one back.
    const uint32_t fetch = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      sink_calls_.emplace_back(11, ctx.r4.u32);
      const uint32_t frame = SelectNextFrame(ctx.r3.u32);
      if (frame != 0) {
        const uint32_t info = FrameInfoOfRecord(ctx.r3.u32, frame);
        Store<uint32_t>(info, 1);
        Pool().currentFrame = frame;
        Store<uint32_t>(ctx.r4.u32, info + kFrameInfoPayloadOffset);
      }
      ctx.r3.s64 = sink_answer_;
    });
    const uint32_t give_back = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      sink_calls_.emplace_back(12, ctx.r4.u32);
      // The caller gives back the payload address, which is kFrameInfoPayloadOffset past the info
      // record. An address that maps to no frame, such as 0, is recorded and otherwise ignored.
      const uint32_t frame = FrameRecordOfInfo(ctx.r3.u32, ctx.r4.u32);
      if (frame != 0) {
        Store<uint32_t>(ctx.r4.u32 - kFrameInfoPayloadOffset, 0);
        ReleaseShownFrame(frame);
      }
      ctx.r3.s64 = 0;
    });
    Store<uint32_t>(kSinkTables + 4 * kStageSlotFetchFrame, fetch);
    Store<uint32_t>(kSinkTables + 4 * kStageSlotReleaseFrame, give_back);
    // The table is exchanged after the handle was created, so the creation still ran with the
    // library's own sink handlers.
    StageOf(stream_, kVideoOutputStage).handlerTable = kSinkTables;
  }
  void TearDown() override {
    MovieLibFinalize();
    StreamLayer::TearDown();
  }

  VideoDecodeContext& Pool() { return *rex::GuestRef<VideoDecodeContext>(kPool); }
  uint32_t FrameAt(uint32_t i) { return kPool + uint32_t(offsetof(VideoDecodeContext, frames)) + i * sizeof(FrameRecord); }
  FrameRecord& F(uint32_t i) { return Pool().frames[i]; }
  // Frame i ready with the four keys (service count, sequence headers, GOP
  // headers, picture key).
  void Ready(uint32_t i, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t state = FrameReady) {
    F(i).state = state;
    F(i).orderKey1 = k1;
    F(i).streamInfo.sequenceCount = k2;
    F(i).streamInfo.groupCount = k3;
    F(i).streamInfo.pictureKey = k4;
  }
  // -1 for no frame, as the expected values in the case table have it.
  int32_t IndexOf(uint32_t frame) { return frame == 0 ? -1 : int32_t((frame - FrameAt(0)) / sizeof(FrameRecord)); }
  int32_t Stat(uint32_t word) { return StreamAt(stream_).statistics[word]; }
  int64_t FirstFrameTime() { return Load<int64_t>(rex::HostToGuest(StreamAt(stream_).timingBlock) + kTimingFirstFrameTime); }

  uint32_t stream_ = 0;
  int32_t sink_answer_ = 0;
  std::vector<std::pair<int, uint32_t>> sink_calls_;
};

// --- Selection -----------------------------------------------------------------------

TEST_F(FramePoolTest, PresentationOrderAndHoldBack) {
  struct Frame {
    uint32_t index;
    int32_t keys[4];
    int32_t state;
  };
  struct Case {
    const char* what;
    std::vector<Frame> frames;
    int32_t input_ended, boundary;
    int32_t next;   // SelectNextFrame's record, -1 none
    int32_t ready;  // CountReadyFrames
  };
  // A lone ready frame waits because a picture still to be decoded may have to be shown before it;
  // a boundary or the end of input rules that out. The count is -1 for "exhausted" and 0 for
  // "nothing yet". In the ordering cases the frame that comes first has larger later keys, 9
  // against 0, which must not matter.
  const Case cases[] = {
      {"one ready frame is held back", {{3, {0, 0, 0, 0}, FrameReady}}, 0, 0, -1, 1},
      {"an ordering boundary lets it go", {{3, {0, 0, 0, 0}, FrameReady}}, 0, 1, 3, 1},
      {"the end lets it go", {{3, {0, 0, 0, 0}, FrameReadyReference}}, 1, 0, 3, 1},
      {"nothing ready and the end: exhausted", {{3, {0, 0, 0, 0}, FrameShownReference}}, 1, 0, -1, -1},
      {"nothing ready yet", {{3, {0, 0, 0, 0}, FrameDecoding}}, 0, 0, -1, 0},
      {"service count 3 before 5", {{1, {5, 0, 0, 0}, FrameReady}, {2, {3, 9, 9, 9}, FrameReady}}, 0, 0, 2, 2},
      {"then sequence headers", {{1, {1, 2, 0, 0}, FrameReady}, {2, {1, 1, 9, 9}, FrameReady}}, 0, 0, 2, 2},
      {"then GOP headers", {{1, {1, 1, 2, 0}, FrameReady}, {2, {1, 1, 1, 9}, FrameReady}}, 0, 0, 2, 2},
      {"then the picture key", {{1, {1, 1, 1, 0x10002}, FrameReadyReference}, {2, {1, 1, 1, 0x10001}, FrameReady}},
       0, 0, 2, 2},
      {"equal keys: the earlier record", {{4, {1, 1, 1, 1}, FrameReady}, {2, {1, 1, 1, 1}, FrameReady}}, 0, 0, 2, 2},
      {"keys compare signed", {{1, {0, 0, 0, 1}, FrameReady}, {2, {0, 0, 0, -1}, FrameReady}}, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    // Clears the frames of the previous case, and with them frameCount and the sequence ids, which
    // therefore have to be set again.
    std::memset(rex::GuestToHost(kPool), 0, sizeof(VideoDecodeContext));
    Pool().frameCount = 16;
    for (FrameRecord& f : Pool().frames) f.sequenceId = -1;
    for (const Frame& f : c.frames) Ready(f.index, f.keys[0], f.keys[1], f.keys[2], f.keys[3], f.state);
    Pool().inputEnded = c.input_ended;
    SetFramePoolBoundary(stream_, c.boundary);
    EXPECT_EQ(IndexOf(SelectNextFrame(stream_)), c.next) << c.what;
    EXPECT_EQ(CountReadyFrames(stream_), c.ready) << c.what;
  }
  // Records past frameCount are not looked at.
  std::memset(rex::GuestToHost(kPool), 0, sizeof(VideoDecodeContext));
  for (FrameRecord& f : Pool().frames) f.sequenceId = -1;
  Ready(5, 0, 0, 0, 0);
  Ready(6, 0, 0, 0, 1);
  // Five records means indices 0 to 4, so the ready frames 5 and 6 are out of sight, and the
  // allocation takes record 0.
  Pool().frameCount = 5;
  EXPECT_EQ(CountReadyFrames(stream_), 0);
  EXPECT_EQ(AllocateFrameRecord(stream_), FrameAt(0));
  Pool().frameCount = 40;  // never more than the sixteen records
  // Frames 5 and 6 are counted now. Record 0 was allocated above and is being decoded, so it is
  // not ready.
  EXPECT_EQ(CountReadyFrames(stream_), 2);
}

// Two events free a reference frame, being shown and being dropped by the decoder, and they may
// come in either order. Each moves the state one step, and the frame becomes free with the second.
TEST_F(FramePoolTest, AReferenceFrameIsFreeOnlyWhenShownAndDropped) {
  // Allocation takes the first free record that no decoder needs.
  F(0).state = FrameReady;
  F(1).referenced = 1;
  const uint32_t frame = AllocateFrameRecord(stream_);
  ASSERT_EQ(frame, FrameAt(2));
  EXPECT_EQ(F(2).state, FrameDecoding);
  MarkFrameReadyReferenced(frame);
  EXPECT_EQ(F(2).state, FrameReadyReference);
  ReleaseShownFrame(frame);
  EXPECT_EQ(F(2).state, FrameShownReference) << "shown, still a reference";
  EXPECT_NE(AllocateFrameRecord(stream_), frame);
  DropFrameReference(frame);
  EXPECT_EQ(F(2).state, FrameFree);
  // Dropped before it is shown: it waits as an ordinary ready frame.
  MarkFrameReadyReferenced(frame);
  DropFrameReference(frame);
  EXPECT_EQ(F(2).state, FrameReady);
  ReleaseShownFrame(frame);
  EXPECT_EQ(F(2).state, FrameFree);
  // Address 0 stands for "no frame", which an allocation or a selection can return; these calls
  // must accept it.
  MarkFrameReady(0);
  ReleaseShownFrame(0);
  DropFrameReference(0);
  MarkFrameFree(0);
  // No free record left.
  for (FrameRecord& f : Pool().frames) f.state = FrameReady;
  EXPECT_EQ(AllocateFrameRecord(stream_), 0u);
}

TEST_F(FramePoolTest, SequenceIdsStampFramesInAccessModeTwo) {
  Ready(0, 0, 0, 0, 1);
  Ready(1, 0, 0, 0, 2);
  Pool().inputEnded = 1;
  // A stamped frame is no candidate although its state is still ready.
  ASSERT_EQ(SelectNextFrame(stream_), FrameAt(0));
  // Selection skips a frame that carries an id. In this mode several frames can be out at once,
  // and without the stamp frame 0 would be selected again.
  F(0).sequenceId = NextFrameSequenceId(stream_);
  EXPECT_EQ(F(0).sequenceId, 0);
  EXPECT_EQ(SelectNextFrame(stream_), FrameAt(1));
  EXPECT_EQ(FindFrameBySequenceId(stream_, 0), FrameAt(0));
  EXPECT_EQ(FindFrameBySequenceId(stream_, 7), 0u);
  ReleaseShownFrame(FrameAt(0));
  // The release has to take the id away as well; a free record that kept it could still be found
  // by that id and would not be selected after its next decode.
  EXPECT_EQ(F(0).sequenceId, -1);
  EXPECT_EQ(FindFrameBySequenceId(stream_, 0), 0u);
  // The id wraps to 0 after the largest one.
  Pool().nextSequenceId = 2147483647;
  EXPECT_EQ(NextFrameSequenceId(stream_), 2147483647);
  EXPECT_EQ(NextFrameSequenceId(stream_), 0);
  EXPECT_EQ(NextFrameSequenceId(stream_), 1);
}

TEST_F(FramePoolTest, FramesAndTheirInfoRecordsShareAnIndex) {
  const uint32_t table = FrameInfoTableOf(stream_);
  EXPECT_EQ(FrameInfoOfRecord(stream_, FrameAt(9)), table + 9 * kFrameInfoRecordSize);
  // The way back starts from the payload address, 8 bytes into the info record, because that is
  // what a caller holds.
  EXPECT_EQ(FrameRecordOfInfo(stream_, table + 9 * kFrameInfoRecordSize + 8), FrameAt(9));
  EXPECT_EQ(FrameRecordOfInfo(stream_, table + 9 * kFrameInfoRecordSize), 0u) << "the record, not its payload";
  EXPECT_EQ(FrameRecordOfInfo(stream_, table + 15 * kFrameInfoRecordSize + 8), FrameAt(15));
  // An address inside a frame record is refused, not rounded down to the record's start.
  EXPECT_EQ(FrameInfoOfRecord(stream_, FrameAt(9) + 4), 0u);
  // With nine records the valid indices are 0 to 8.
  Pool().frameCount = 9;
  EXPECT_EQ(FrameInfoOfRecord(stream_, FrameAt(9)), 0u) << "past frameCount";
  EXPECT_EQ(FrameInfoOfRecord(stream_, FrameAt(8)), table + 8 * kFrameInfoRecordSize);
}

TEST_F(FramePoolTest, TheDueSecondFrameLooksAhead) {
  const uint32_t pair = kWords;
  // Picture keys 3, 1 and 2 give the order frame 1, frame 2, frame 0, so neither result can come
  // from the order of the records.
  Ready(0, 0, 0, 0, 3);
  Ready(1, 0, 0, 0, 1);
  Ready(2, 0, 0, 0, 2);
  // Three candidates, input going on: the latest is held back.
  SelectNextTwoFrames(stream_, pair, pair + 4);
  EXPECT_EQ(Load<uint32_t>(pair), FrameAt(1));
  EXPECT_EQ(Load<uint32_t>(pair + 4), FrameAt(2));
  // Two candidates: only the first is usable.
  F(0).state = FrameFree;
  SelectNextTwoFrames(stream_, pair, pair + 4);
  EXPECT_EQ(Load<uint32_t>(pair), FrameAt(1));
  EXPECT_EQ(Load<uint32_t>(pair + 4), 0u);
  // At the end of input nothing can come in between any more, and the last candidate is given out
  // too.
  Pool().inputEnded = 1;
  SelectNextTwoFrames(stream_, pair, pair + 4);
  EXPECT_EQ(Load<uint32_t>(pair + 4), FrameAt(2));
  // One candidate at the end; none while the input goes on.
  F(1).state = FrameFree;
  SelectNextTwoFrames(stream_, pair, pair + 4);
  EXPECT_EQ(Load<uint32_t>(pair), FrameAt(2));
  EXPECT_EQ(Load<uint32_t>(pair + 4), 0u);
  Pool().inputEnded = 0;
  SelectNextTwoFrames(stream_, pair, pair + 4);
  EXPECT_EQ(Load<uint32_t>(pair), 0u);

  // Only a playing handle looks ahead; without a clock source the second
  // frame counts as due.
  Ready(1, 0, 0, 0, 1);
  Pool().inputEnded = 1;
  // Candidates are there, frame 1 and frame 2 with the input ended, so the 0 comes from the
  // handle's state alone.
  EXPECT_EQ(SelectDueSecondFrame(stream_), 0u) << "state 1";
  StreamAt(stream_).streamState = 4;
  StreamAt(stream_).effectiveOptions[15] = 0;
  EXPECT_EQ(SelectDueSecondFrame(stream_), FrameAt(2));
  StreamAt(stream_).effectiveOptions[15] = 1;
  StreamAt(stream_).effectiveOptions[14] = 1;
  EXPECT_EQ(SelectDueSecondFrameChecked(stream_), FrameAt(2));
  // Handle 0 registers the callback for the library itself, which is where a call with an invalid
  // handle records its error.
  SetMovieErrorCallback(0, error_callback_, 0);
  EXPECT_EQ(SelectDueSecondFrameChecked(0), 0u);
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{0u, int32_t(0xFF000183)}}));
}

// --- Hand-out ---------------------------------------------------------------------------

TEST_F(FramePoolTest, ObtainingTwiceCountsOnceAndNotesTheFirstTimeOnce) {
  vk8test::TestClock clock(1000, 5000);
  // The tick clock reads the performance counter once the timer is taken.
  InitPerfTimer(0);
  Ready(0, 0, 0, 0, 1);
  Ready(1, 0, 0, 0, 2);
  // Without the end of input, frame 1 would be held back once frame 0 has been released.
  Pool().inputEnded = 1;
  const uint32_t word = kWords;
  EXPECT_EQ(ObtainFrame(stream_, word), 0);
  const uint32_t first = Load<uint32_t>(word);
  EXPECT_EQ(first, FrameInfoTableOf(stream_) + 8);
  EXPECT_EQ(StreamAt(stream_).accessMode, 1);
  EXPECT_EQ(Stat(kStatFramesOut), 1);
  EXPECT_EQ(FirstFrameTime(), 5000);
  // Moves the clock on, so that a first-frame time written a second time would read 5,700.
  clock.Advance(700);
  // Obtained again before the release: the same frame, not counted again.
  EXPECT_EQ(ObtainFrame(stream_, word), 0);
  EXPECT_EQ(Load<uint32_t>(word), first);
  EXPECT_EQ(Stat(kStatFramesOut), 1);
  EXPECT_EQ(FirstFrameTime(), 5000);
  EXPECT_EQ(ReleaseFrame(stream_, first), 0);
  EXPECT_EQ(Stat(kStatFramesBack), 1);
  EXPECT_EQ(F(0).state, FrameFree);
  EXPECT_EQ(ObtainFrame(stream_, word), 0);
  // Frame 1's payload: one info record further on, plus the 8 bytes in front of the payload.
  EXPECT_EQ(Load<uint32_t>(word), FrameInfoTableOf(stream_) + kFrameInfoRecordSize + 8);
  EXPECT_EQ(Stat(kStatFramesOut), 2);
  EXPECT_EQ(FirstFrameTime(), 5000) << "only the first frame notes its time";
  ASSERT_EQ(ReleaseFrame(stream_, Load<uint32_t>(word)), 0);
  // Nothing left: the frame word stays 0 and nothing is counted; a release
  // with no frame out still reaches the sink.
  Store<uint32_t>(word, 0x1234);
  sink_answer_ = 17;
  EXPECT_EQ(ObtainFrame(stream_, word), 17) << "the sink's result";
  EXPECT_EQ(Load<uint32_t>(word), 0u);
  EXPECT_EQ(Stat(kStatFramesOut), 2);
  sink_calls_.clear();
  // The sink gets the call with frame 0, but the frames-back counter stays at 2.
  EXPECT_EQ(ReleaseFrame(stream_, 0), 0);
  EXPECT_EQ(Stat(kStatFramesBack), 2);
  EXPECT_EQ(sink_calls_, (std::vector<std::pair<int, uint32_t>>{{12, 0u}}));
}

TEST_F(FramePoolTest, MixedAccessModesStopTheHandle) {
  SetMovieErrorCallback(stream_, error_callback_, 0x55);
  StreamAt(stream_).streamState = 4;
  // Mode 2 is already claimed. Obtaining and releasing a frame claim mode 1, and a handle keeps
  // the mode it was first used with.
  StreamAt(stream_).accessMode = 2;
  const uint32_t word = kWords;
  // The check comes before the sink is called. On failure the state 4 turns into -4, which keeps
  // the state it failed in, and the error goes to the handle's callback with its user word 0x55.
  EXPECT_EQ(ObtainFrame(stream_, word), int32_t(0xFF000207));
  EXPECT_TRUE(sink_calls_.empty());
  EXPECT_EQ(StreamAt(stream_).streamState, -4) << "failed while playing";
  EXPECT_EQ(StreamAt(stream_).accessMode, 2);
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{0x55u, int32_t(0xFF000207)}}));
  EXPECT_EQ(ReleaseFrame(stream_, 0), int32_t(0xFF000207));
  EXPECT_TRUE(sink_calls_.empty());
  // Claiming the mode already in force succeeds, also after the failure.
  EXPECT_EQ(ClaimAccessMode(stream_, 2), 0);
}

TEST_F(FramePoolTest, InvalidHandlesRecordTheirCodesOnTheLibrary) {
  SetMovieErrorCallback(0, error_callback_, 0);
  const uint32_t word = kWords;
  Store<uint32_t>(word, 0x99);
  // The calls in a braced list run from left to right, so the errors arrive in the order of the
  // codes below.
  const std::pair<const char*, int32_t> cases[] = {
      {"obtain", ObtainFrame(0, word)},      {"release", ReleaseFrame(0, 0)},      {"stop", RequestStop(0)},
      {"attach", AttachInputSourceChecked(0, 0)}, {"get info", GetSourceInfo(0, 0)}, {"set info", SetSourceInfo(0, 1, 2)},
  };
  const int32_t codes[] = {int32_t(0xFF000136), int32_t(0xFF000137), int32_t(0xFF00013C),
                           int32_t(0xFF000139), int32_t(0xFF000134), int32_t(0xFF000135)};
  ASSERT_EQ(errors_.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(cases[i].second, codes[i]) << cases[i].first;
    EXPECT_EQ(errors_[i].second, codes[i]) << cases[i].first;
  }
  EXPECT_EQ(Load<uint32_t>(word), 0u) << "the frame word is cleared first";
}

TEST_F(FramePoolTest, StopRequestsAndSourceInfoReachTheirStages) {
  std::vector<std::pair<int32_t, uint32_t>> calls;
  uint32_t tables[4];
  // Each stage gets a table of its own. The recorded number is stage x 100 + slot and the result
  // stage x 10 + slot, so both the stage called and the result passed back can be told apart.
  for (int32_t stage = 0; stage < 4; ++stage) {
    tables[stage] = kSinkTables + 0x100 * uint32_t(stage + 1);
    for (uint32_t slot = 5; slot <= 10; ++slot) {
      Store<uint32_t>(tables[stage] + 4 * slot, fakes_.AddAnywhere([&calls, stage, slot](rex::PPCContext& ctx, uint8_t*) {
        // Puts both arguments into one number: 0x30 and 0x0C give 0x3C. For a call without
        // arguments, 0 is expected.
        calls.emplace_back(stage * 100 + int32_t(slot), ctx.r4.u32 ^ ctx.r5.u32);
        ctx.r3.s64 = stage * 10 + int32_t(slot);
      }));
    }
    StageOf(stream_, stage).handlerTable = tables[stage];
  }
  // A stopped handle calls no stage and raises nothing.
  EXPECT_EQ(RequestStop(stream_), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(StreamAt(stream_).stopRequest, 0);
  StreamAt(stream_).streamState = 4;
  // Slot 5 of stages 1, 2 and 3 is called in that order; stage 0 is not asked. 35 is stage 3's
  // answer, 3 x 10 + 5.
  EXPECT_EQ(RequestStop(stream_), 35) << "the last stage's result";
  EXPECT_EQ(StreamAt(stream_).stopRequest, 1);
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, uint32_t>>{{105, 0u}, {205, 0u}, {305, 0u}}));
  calls.clear();
  // Source info goes to stage 0 alone: slot 9 reads it and slot 10 sets it.
  EXPECT_EQ(GetSourceInfo(stream_, 0x1200), 9);
  EXPECT_EQ(SetSourceInfo(stream_, 0x30, 0x0C), 10);
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, uint32_t>>{{9, 0x1200u}, {10, 0x3Cu}}));
}

// --- Time-stamp ring ------------------------------------------------------------------------

class TimeStampRingTest : public FramePoolTest {
 protected:
  uint32_t Ring() { return rex::HostToGuest(&TrackOf(stream_, kVideoTrackIndex).block.input.entryRing); }
  TrackEntryRing& R() { return TrackOf(stream_, kVideoTrackIndex).block.input.entryRing; }
  // Built at the same address each time, so a queued entry must be copied into the ring; a stored
  // pointer would show the latest entry everywhere.
  uint32_t Entry(int64_t pts, uint32_t address, int32_t length) {
    const uint32_t e = kWords + 0x40;
    auto r = rex::GuestRef<TrackTimeStampEntry>(e);
    r->timeStamp = pts;
    r->address = address;
    r->length = length;
    return e;
  }
  int64_t LookUp(uint32_t position) {
    const uint32_t out = kWords + 0x80;
    // The call returns 0 for a hit and for a miss alike. The time stamp or -1 is found in the
    // output word, preset here so that a missing write would show.
    Store<int64_t>(out, 0x77);
    EXPECT_EQ(LookUpTrackTimeStamp(stream_, kVideoTrackIndex, position, out), 0);
    return Load<int64_t>(out);
  }
  // Gives the extent of the track's buffer, which a look-up needs to find the second piece of a
  // payload that runs past its end.
  void Buffer(uint32_t address, int32_t size) {
    TrackOf(stream_, kVideoTrackIndex).block.input.source.bufferAddress = address;
    TrackOf(stream_, kVideoTrackIndex).block.input.source.usableSize = size;
  }
};

TEST_F(TimeStampRingTest, TheRingMemoryIsAlignedAndCleared) {
  std::memset(rex::GuestToHost(kRingMemory), 0xAB, 0x1000);
  // Rounding +4 up to a multiple of 8 costs 4 of the 1,028 bytes. The other 1,024 hold 64 entries
  // of 16 bytes.
  ASSERT_EQ(SetVideoRingMemory(stream_, kRingMemory + 4, 1028), 0);
  EXPECT_EQ(R().base, kRingMemory + 8);
  EXPECT_EQ(R().capacity, 64);
  EXPECT_EQ(R().count, 0);
  EXPECT_EQ(Load<uint32_t>(kRingMemory + 8), 0u);
  // The last word of the 64 entries; the byte checked next is the first one behind the region.
  EXPECT_EQ(Load<uint32_t>(kRingMemory + 8 + 1020), 0u);
  EXPECT_EQ(Load<uint8_t>(kRingMemory + 4 + 1028), 0xAB) << "nothing past the region";
  // Smaller than the gap: capacity 0, nothing cleared.
  InitEntryRing(Ring(), kRingMemory + 0x801, 5);
  EXPECT_EQ(R().capacity, 0);
  EXPECT_EQ(Load<uint8_t>(kRingMemory + 0x801), 0xAB);
  // No memory or no size: nothing happens; an invalid handle is refused.
  SetMovieErrorCallback(0, error_callback_, 0);
  EXPECT_EQ(SetVideoRingMemory(stream_, 0, 100), 0);
  EXPECT_EQ(SetVideoRingMemory(stream_, kRingMemory, 0), 0);
  EXPECT_EQ(R().base, kRingMemory + 0x808);
  EXPECT_EQ(SetVideoRingMemory(0, kRingMemory, 100), int32_t(0xFF000165));
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{0u, int32_t(0xFF000165)}}));
}

TEST_F(TimeStampRingTest, PushesFillTheRingAndALookUpFreesTheOlderEntries) {
  SetMovieErrorCallback(stream_, error_callback_, 0);
  Buffer(0x1000, 0x1000);
  // Capacity 3: memory for exactly three entries.
  ASSERT_EQ(SetVideoRingMemory(stream_, kRingMemory, 48), 0);
  const uint32_t full = kWords;
  // The push reports whether the ring is full after it, so the third one into three places already
  // gives 1 and the writer can stop before a push is refused.
  const int32_t expected_full[] = {0, 0, 1};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(QueueTrackTimeStamp(stream_, kVideoTrackIndex, Entry(1000 * (i + 1), 0x1000 + 0x100 * uint32_t(i), 0x100), full), 0);
    EXPECT_EQ(Load<int32_t>(full), expected_full[i]) << i;
  }
  EXPECT_EQ(IsTrackRingFull(stream_, kVideoTrackIndex), 1);
  // A fourth: refused, recorded on the handle, nothing overwritten.
  EXPECT_EQ(QueueTrackTimeStamp(stream_, kVideoTrackIndex, Entry(4000, 0x1300, 0x100), full), int32_t(0xFF000421));
  EXPECT_EQ(Load<int32_t>(full), 1);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(LookUp(0x1010), 1000) << "the oldest entry is still there";
  // The third entry's payload: the two older ones are dropped.
  EXPECT_EQ(LookUp(0x1250), 3000);
  EXPECT_EQ(R().count, 1);
  EXPECT_EQ(LookUp(0x1010), -1) << "gone";
  EXPECT_EQ(R().count, 1) << "a miss drops nothing";
  // Two more fit; the write index wraps.
  EXPECT_EQ(QueueTrackTimeStamp(stream_, kVideoTrackIndex, Entry(4000, 0x1300, 0x100), full), 0);
  EXPECT_EQ(QueueTrackTimeStamp(stream_, kVideoTrackIndex, Entry(5000, 0x1400, 0x100), full), 0);
  EXPECT_EQ(Load<int32_t>(full), 1);
  // The last byte of the payload at 0x1400; 0x1500, just behind it, is a miss. The entries for
  // 3000 and 4000 are dropped by this hit.
  EXPECT_EQ(LookUp(0x14FF), 5000);
  EXPECT_EQ(R().count, 1);
  EXPECT_EQ(LookUp(0x1500), -1);
  // No time stamp: not queued.
  EXPECT_EQ(QueueTrackTimeStamp(stream_, kVideoTrackIndex, Entry(-1, 0x1500, 0x100), full), 0);
  EXPECT_EQ(Load<int32_t>(full), 0);
  EXPECT_EQ(R().count, 1);
}

TEST_F(TimeStampRingTest, APayloadAcrossTheBufferEndHoldsBothPieces) {
  Buffer(0x1000, 0x1000);
  ASSERT_EQ(SetVideoRingMemory(stream_, kRingMemory, 1024), 0);
  const uint32_t full = kWords;
  struct Case {
    uint32_t position;
    int64_t found;
  };
  // {PTS 90,000, 0x1F00, 0x200}: 0x1F00..0x1FFF and 0x1000..0x10FF.
  const Case cases[] = {{0x1F80, 90000}, {0x1F00, 90000}, {0x1080, 90000}, {0x10FF, 90000}, {0x1100, -1},
                        {0x1EFF, -1},    {0x2080, 90000}, {0x2100, -1},    {0x0FFF, -1}};
  for (const Case& c : cases) {
    ASSERT_EQ(QueueTrackTimeStamp(stream_, kVideoTrackIndex, Entry(90000, 0x1F00, 0x200), full), 0);
    EXPECT_EQ(LookUp(c.position), c.found) << std::hex << c.position;
    // Empties the ring between the cases: no entries, and reading starts where the next push
    // writes. Otherwise a left-over entry could answer the next look-up.
    R().count = 0;
    R().readIndex = R().writeIndex;
  }
  // A track without ring memory answers -1.
  const uint32_t out = kWords + 0x80;
  EXPECT_EQ(LookUpTrackTimeStamp(stream_, 2, 0x1000, out), 0);
  EXPECT_EQ(Load<int64_t>(out), -1);
  // A push to a track without a ring is no error either; it is ignored and the track never reports
  // full, so a writer does not wait for it.
  EXPECT_EQ(QueueTrackTimeStamp(stream_, 2, Entry(1, 0x1000, 4), full), 0);
  EXPECT_EQ(IsTrackRingFull(stream_, 2), 0);
}

}  // namespace
