// The stream handle's life: creation into the live table, the construction
// in caller memory, the reset that stops and rebuilds a handle keeping what
// its caller configured, the stop and the close.
#include "game/movie/video_decode_context.h"
#include "game/movie_stream/stream_handles.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/video_decoder.h"
#include "stream_test.h"

namespace {

using namespace streamtest;

constexpr uint32_t kMemory = 0x40600000;  // handle memories, kMemoryStride apart
constexpr uint32_t kMemoryStride = 0x4000;
constexpr uint32_t kRecord = kScratch + 0x800;  // the caller's create words
constexpr int32_t kLeast = 14008;

class StreamHandles : public StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Claim(kMemory, 9 * kMemoryStride + 64);
    StartLibrary();
    SetMovieErrorCallback(0, error_callback_, 0);
  }
  void TearDown() override {
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  // The caller's 17 words: three input tracks, blocks of 2,048 bytes.
  uint32_t Record(uint32_t memory, int32_t size, uint32_t list, uint32_t area = kTrackArea) {
    std::memset(rex::GuestToHost(kRecord), 0, sizeof(StreamCreateParams));
    StreamCreateParams& p = ParamsOf(kRecord);
    p.stageHandlerList = list;
    p.trackBufferArea = area;
    p.bufferSizes[0] = 0x4000;
    p.bufferSizes[1] = 0x4000;
    p.bufferSizes[2] = 0x2000;
    p.blockSize = 2048;
    p.handleMemory = memory;
    p.handleMemorySize = size;
    return kRecord;
  }
  static int RingsInUse() {
    const auto& rings = BufferModules()->rings;
    return int(std::count_if(std::begin(rings), std::end(rings), [](const RingStreamBuffer& r) { return r.inUse != 0; }));
  }
  // A handler for one stage slot that runs `body` (and answers its result).
  void Handler(uint32_t list, int32_t stage, uint32_t slot, std::function<int32_t(rex::PPCContext&)> body) {
    const uint32_t table = Load<uint32_t>(list + 4 * uint32_t(stage));
    Store<uint32_t>(table + 4 * slot, fakes_.AddAnywhere([this, stage, slot, body](rex::PPCContext& ctx, uint8_t*) {
      handler_calls_.emplace_back(stage, int32_t(slot));
      ctx.r3.s64 = body(ctx);
    }));
  }
  std::vector<std::pair<int32_t, int32_t>> Calls(int32_t slot) const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& call : handler_calls_) {
      if (call.second == slot) out.push_back(call);
    }
    return out;
  }
};

TEST_F(StreamHandles, AHandleSitsAtTheFirst32ByteBoundaryOfItsClearedMemory) {
  const uint32_t memory = kMemory + 1;
  std::memset(rex::GuestToHost(kMemory), 0xAA, kLeast + 8);
  const uint32_t list = StageList({0, 1, 2, 6});
  const uint32_t stream = CreateStreamHandle(Record(memory, kLeast, list, kTrackArea + 5), 0);
  ASSERT_EQ(stream, kMemory + 32) << "31 bytes in";
  EXPECT_EQ(stream + kStreamHandleSize, memory + uint32_t(kLeast) - 1) << "it ends one byte before the end";
  // The whole memory is cleared, nothing around it.
  EXPECT_EQ(Load<uint8_t>(kMemory), 0xAA);
  EXPECT_EQ(Load<uint8_t>(memory), 0);
  EXPECT_EQ(Load<uint8_t>(memory + uint32_t(kLeast) - 1), 0);
  EXPECT_EQ(Load<uint8_t>(memory + uint32_t(kLeast)), 0xAA);
  // The track area is rounded up in the caller's words before the copy.
  EXPECT_EQ(ParamsOf(kRecord).trackBufferArea, kTrackArea + 32);
  EXPECT_EQ(uint32_t(StreamAt(stream).createParams[1]), kTrackArea + 32);
  EXPECT_EQ(Streams()->streamHandles[0], stream);
  const StreamHandle& s = StreamAt(stream);
  EXPECT_EQ(s.streamState, 1);
  EXPECT_EQ(s.requestedState, 1);
  EXPECT_EQ(s.pendingWork, 1);
  const int32_t info[16] = {0, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1, -1, -1, -1, -1, 0};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(s.streamInfo[i], info[i]) << i;
  EXPECT_EQ(s.callbacks.word21, 0x7FFFFFFF);
  EXPECT_EQ(s.clock.stepIncrement, 1000);
  EXPECT_EQ(s.clock.playCounter, -1);
  EXPECT_EQ(s.clock.lastFrameTime, -5);
  EXPECT_EQ(s.clock.extWrap, -1);
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
    if (i != 6) {
      ASSERT_EQ(s.userOptions[i], Streams()->defaultOptions[i]) << i;
    }
  }
  EXPECT_EQ(s.effectiveOptions[6], 0) << "no sound stage: sound off";
  EXPECT_EQ(s.userOptions[6], 0);
  EXPECT_EQ(s.effectiveOptions[5], 1);
  // Every stage present was started, in stage order.
  EXPECT_EQ(Calls(3), (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {1, 3}, {2, 3}, {6, 3}}));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(StreamHandles, CreationFailures) {
  const uint32_t list = StageList({0, 1, 2, 6});
  struct Case {
    const char* what;
    uint32_t memory;
    int32_t size;
    uint32_t area;
    uint32_t list;
    int32_t library_error;  // 0: none recorded
  };
  const Case cases[] = {
      {"no track area", kMemory, kLeast, 0, list, int32_t(0xFF000204)},
      {"14,007 bytes", kMemory, kLeast - 1, kTrackArea, list, int32_t(0xFF000205)},
      {"a negative size reads as large", kMemory, -1, kTrackArea, list, 0},
      {"above 28,016 bytes", kMemory, 28017, kTrackArea, list, 0},
      {"no memory", 0, kLeast, kTrackArea, list, 0},
  };
  for (const Case& c : cases) {
    errors_.clear();
    const int rings = RingsInUse();
    EXPECT_EQ(CreateStreamHandle(Record(c.memory, c.size, c.list, c.area), 0), 0u) << c.what;
    EXPECT_EQ(Streams()->streamHandles[0], 0u) << c.what;
    EXPECT_EQ(RingsInUse(), rings) << c.what;
    if (c.library_error != 0) {
      EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{0u, c.library_error}})) << c.what;
    } else {
      EXPECT_TRUE(errors_.empty()) << c.what;
    }
  }
  // The construction alone refuses memory too small for an aligned handle.
  EXPECT_EQ(ConstructStreamHandle(Record(kMemory, kLeast - 4, list), 0), 0u);

  // Without a source reader the stage set-up records 0xFF000302 on the handle
  // (whose error record is not the library's); the rings go back.
  errors_.clear();
  int rings = RingsInUse();
  EXPECT_EQ(CreateStreamHandle(Record(kMemory, kLeast, StageList({0, 6})), 0), 0u);
  EXPECT_EQ(Streams()->streamHandles[0], 0u);
  EXPECT_EQ(RingsInUse(), rings);
  EXPECT_EQ(StreamAt(kMemory).errors.firstError, int32_t(0xFF000302));
  EXPECT_TRUE(errors_.empty());

  // A stage whose start fails fails the construction, and its rings go back.
  const uint32_t failing = StageList({0, 1, 2, 6});
  Handler(failing, 2, 3, [](rex::PPCContext&) { return 9; });
  rings = RingsInUse();
  EXPECT_EQ(CreateStreamHandle(Record(kMemory, kLeast, failing), 0), 0u);
  EXPECT_EQ(RingsInUse(), rings);
  EXPECT_EQ(Streams()->streamHandles[0], 0u);

  // Every handle's memory has the size of the first: 20,000 after 14,008
  // fails with nothing recorded, and its table entry stays free.
  const uint32_t good = StageList({0, 1, 2, 6});
  ASSERT_NE(CreateStreamHandle(Record(kMemory, kLeast, good), 0), 0u);
  errors_.clear();
  EXPECT_EQ(CreateStreamHandle(Record(kMemory + kMemoryStride, 20000, good), 0), 0u);
  EXPECT_EQ(Streams()->streamHandles[1], 0u);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(StreamHandles, ANinthLiveHandleIsRefused) {
  const uint32_t list = StageList({0, 1, 2, 6});
  for (uint32_t i = 0; i < 8; ++i) {
    ASSERT_NE(CreateStreamHandle(Record(kMemory + i * kMemoryStride, kLeast, list), 0), 0u) << i;
  }
  EXPECT_EQ(CreateStreamHandle(Record(kMemory + 8 * kMemoryStride, kLeast, list), 0), 0u);
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{{0u, int32_t(0xFF000206)}}));
  // A closed handle frees its entry for the next.
  const uint32_t third = Streams()->streamHandles[2];
  EXPECT_EQ(CloseStreamHandle(third), 0);
  EXPECT_EQ(CreateStreamHandle(Record(kMemory + 8 * kMemoryStride, kLeast, list), 0), kMemory + 8 * kMemoryStride);
  EXPECT_EQ(Streams()->streamHandles[2], kMemory + 8 * kMemoryStride);
}

// A stage record's object word: the first word of the stage's working
// object, 0 for a stage without one and for a record past the stages.
TEST_F(StreamHandles, AStageRecordsObjectWordIsItsObjectsFirstWord) {
  const uint32_t stream = CreateStreamHandle(Record(kMemory, kLeast, StageList({0, 1, 2, 6})), 0);
  ASSERT_NE(stream, 0u);
  const uint32_t object = kScratch + 0x400, out = kScratch + 0x440;
  Claim(object, 8);
  Claim(out, 4);
  WriteBE<uint32_t>(object, 0x12345678);
  StageOf(stream, 3).instance = object;
  StageOf(stream, 4).instance = 0;
  struct Case {
    uint32_t record, word;
  };
  for (const Case c : {Case{3, 0x12345678u}, Case{4, 0u}, Case{kStageCount, 0u}}) {
    WriteBE<uint32_t>(out, 0xDEADBEEF);
    GetStreamRecordObjectWord(stream, c.record, out);
    EXPECT_EQ(ReadBE<uint32_t>(out), c.word) << c.record;
  }
}

TEST_F(StreamHandles, AResetOfAStoppedHandleChangesNothing) {
  const uint32_t stream = CreateStreamHandle(Record(kMemory, kLeast, StageList({0, 1, 2, 6})), 0);
  ASSERT_NE(stream, 0u);
  std::vector<uint8_t> before(kStreamHandleSize);
  std::memcpy(before.data(), rex::GuestToHost(stream), kStreamHandleSize);
  handler_calls_.clear();
  EXPECT_EQ(ResetStreamHandle(stream), 0);
  EXPECT_EQ(std::memcmp(before.data(), rex::GuestToHost(stream), kStreamHandleSize), 0);
  EXPECT_TRUE(handler_calls_.empty());
}

// A playing handle reset: the sound stops, the stages reset and start again
// in a handle built anew, and what the caller set is set again.
TEST_F(StreamHandles, AResetRebuildsTheHandleAndKeepsWhatTheCallerSet) {
  const uint32_t list = StageList({0, 1, 2, 3, 6, 7});
  // The source stage reports a sixth word that changes with each report;
  // the video decode stage takes a new decoder instance at each start.
  int32_t reports = 0;
  Handler(list, 0, 9, [&](rex::PPCContext& ctx) {
    Store<int32_t>(ctx.r4.u32 + 20, ++reports * 0x111);
    return 0;
  });
  std::vector<std::pair<uint32_t, uint32_t>> accepted;
  Handler(list, 0, 10, [&](rex::PPCContext& ctx) {
    accepted.emplace_back(ctx.r4.u32, ctx.r5.u32);
    return 0;
  });
  std::vector<int32_t> rebuilding;
  uint32_t instance = 0;
  Handler(list, 2, 3, [&](rex::PPCContext& ctx) {
    rebuilding.push_back(GetLibraryGlobal());
    const uint32_t old = instance;
    instance = CreateDecoderInstance();
    if (old != 0) ReleaseDecoderInstance(old);
    // As the video attach does: stage 2's instance is the handle's video
    // context, which holds the decoder.
    const uint32_t context = VideoContextAddress(ctx.r3.u32);
    StageOf(ctx.r3.u32, 2).instance = context;
    rex::GuestRef<VideoDecodeContext>(context)->decoder = instance;
    return 0;
  });
  const uint32_t stream = CreateStreamHandle(Record(kMemory, kLeast, list), 0);
  ASSERT_NE(stream, 0u);
  ASSERT_NE(instance, 0u);
  const uint32_t first_instance = instance;

  SetHandleOption(stream, 20, -3);
  SetHandleOption(stream, 8, 1);
  EXPECT_EQ(SetMovieErrorCallback(stream, error_callback_, 0x55), 0);
  EXPECT_EQ(SetDecoderParameter(instance, 3, 77), 0);
  EXPECT_EQ(SetUserClockSource(stream, 0x1234), 0);
  EXPECT_EQ(SetExternalClock(stream, 0x2345, 99, 0x66), 0);
  EXPECT_EQ(SetExtraClockSource(stream, 0x3456), 0);
  EXPECT_EQ(ChangeStepIncrement(stream, 500), 0);
  EXPECT_EQ(SetVideoRingMemory(stream, kScratch + 0x400, 160), 0);
  SetHeaderArrivalHook(stream, 0x4567, 0x77);
  StreamHandle& s = StreamAt(stream);
  for (uint32_t i = 0; i < 3; ++i) s.restartRecord[i] = 0x100 + i;
  s.streamState = 4;
  s.requestedState = 4;
  s.statistics[6] = 12;
  handler_calls_.clear();
  rebuilding.clear();

  ASSERT_EQ(ResetStreamHandle(stream), 0);
  EXPECT_EQ(GetLibraryGlobal(), 0);
  EXPECT_EQ(rebuilding, std::vector<int32_t>{1}) << "the stages start inside the rebuild";
  // The order: the sound stops, the source reports, every stage resets and
  // starts in the new handle, the source reports again and takes both words.
  std::vector<std::pair<int32_t, int32_t>> order;
  for (const auto& call : handler_calls_) {
    if (call.second != 2) order.push_back(call);
  }
  EXPECT_EQ(order, (std::vector<std::pair<int32_t, int32_t>>{{7, 7}, {0, 9},  {0, 4}, {1, 4},  {2, 4},  {3, 4},
                                                             {6, 4}, {7, 4},  {0, 3}, {1, 3},  {2, 3},  {3, 3},
                                                             {6, 3}, {7, 3},  {0, 9}, {0, 10}}));
  EXPECT_EQ(accepted, (std::vector<std::pair<uint32_t, uint32_t>>{{0x111u, 0x222u}}));
  EXPECT_EQ(GetTrackCompleted(stream, 0), 1) << "the carried source counts as complete";
  EXPECT_EQ(s.streamState, 1);
  EXPECT_EQ(s.requestedState, 1);
  EXPECT_EQ(s.statistics[6], 0) << "the statistics start again";
  // Options: the user's, and the effective ones equal them but for the
  // clock choice that the user clock sets again.
  EXPECT_EQ(s.userOptions[20], -3);
  for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
    if (i != 15) {
      ASSERT_EQ(s.effectiveOptions[i], s.userOptions[i]) << i;
    }
  }
  EXPECT_EQ(s.effectiveOptions[15], 4) << "the user clock";
  EXPECT_EQ(s.errors.errorCallback, error_callback_);
  EXPECT_EQ(s.errors.errorCallbackArg, 0x55u);
  // The new decoder instance took the saved parameters.
  ASSERT_NE(instance, first_instance);
  Store<int32_t>(kScratch, 0);
  EXPECT_EQ(GetDecoderParameter(instance, 3, kScratch), 0);
  EXPECT_EQ(Load<int32_t>(kScratch), 77);
  EXPECT_EQ(s.clock.clockSources[4], 0x1234u);
  EXPECT_EQ(s.clock.clockSources[6], 0x3456u);
  EXPECT_EQ(s.clock.extClock, 0x2345u);
  EXPECT_EQ(s.clock.extWrap, 99);
  EXPECT_EQ(s.clock.extClockArg, 0x66u);
  EXPECT_EQ(s.clock.stepIncrement, 500);
  EXPECT_EQ(s.callbacks.headerHook, 0x4567u);
  EXPECT_EQ(s.callbacks.headerHookArg, 0x77u);
  EXPECT_EQ(s.callbacks.word21, 0x7FFFFFFF);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s.restartRecord[i], 0x100 + i);
  EXPECT_EQ(s.tracks[1].block.input.entryRing.base, kScratch + 0x400);
  EXPECT_EQ(s.tracks[1].block.input.entryRing.capacity, 10);
  EXPECT_EQ(Streams()->streamHandles[0], stream) << "the same entry";
  EXPECT_TRUE(errors_.empty());
}

TEST_F(StreamHandles, AFailingSoundStopEndsTheResetInPlay) {
  const uint32_t list = StageList({0, 1, 2, 3, 6, 7});
  Handler(list, 7, 7, [](rex::PPCContext&) { return 5; });
  const uint32_t stream = CreateStreamHandle(Record(kMemory, kLeast, list), 0);
  ASSERT_NE(stream, 0u);
  StreamAt(stream).streamState = 4;
  handler_calls_.clear();
  EXPECT_EQ(ResetStreamHandle(stream), 5);
  EXPECT_EQ(StreamAt(stream).streamState, 4);
  EXPECT_EQ(handler_calls_, (std::vector<std::pair<int32_t, int32_t>>{{7, 7}}));
  EXPECT_EQ(GetLibraryGlobal(), 0);
}

TEST_F(StreamHandles, StopAndClose) {
  const int rings = RingsInUse();
  const uint32_t stream = CreateStreamHandle(Record(kMemory, kLeast, StageList({0, 1, 2, 6})), 0);
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(RingsInUse(), rings + 3) << "one ring per input track";
  StreamHandle& s = StreamAt(stream);
  s.streamState = 3;
  s.pendingWork = 0;
  EXPECT_EQ(StopStreamHandle(stream), 0);
  EXPECT_EQ(s.streamState, 1);
  EXPECT_EQ(s.pendingWork, 1);
  EXPECT_EQ(RingsInUse(), rings + 3) << "the rebuilt handle has its rings again";
  handler_calls_.clear();
  EXPECT_EQ(CloseStreamHandle(stream), 0);
  EXPECT_EQ(s.streamState, 0);
  EXPECT_EQ(Streams()->streamHandles[0], 0u);
  EXPECT_EQ(RingsInUse(), rings);
  EXPECT_EQ(Calls(4), (std::vector<std::pair<int32_t, int32_t>>{{0, 4}, {1, 4}, {2, 4}, {6, 4}}));
  // A closed handle is no longer valid.
  EXPECT_EQ(StopStreamHandle(stream), int32_t(0xFF000133));
  EXPECT_EQ(CloseStreamHandle(stream), int32_t(0xFF000131));
  EXPECT_EQ(CloseStreamHandle(0), int32_t(0xFF000131));
  EXPECT_EQ(errors_, (std::vector<std::pair<uint32_t, int32_t>>{
                         {0u, int32_t(0xFF000133)}, {0u, int32_t(0xFF000131)}, {0u, int32_t(0xFF000131)}}));
}

}  // namespace
