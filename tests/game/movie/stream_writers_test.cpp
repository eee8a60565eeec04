// The demultiplexer's default writers on a stream handle built by the stream
// layer: sub-stream choice and switches, whole payloads only, time stamps of
// the video track, the first audio times, packet sinks, the extra stream's
// header look-back, caller-fed input and the output tracks' end words.
#include <cstring>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "game/movie/movie_demux.h"
#include "game/movie_sound/stream_buffers.h"
#include "game/movie_stream/decoder_glue.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "stream_test.h"

namespace {

using namespace game;
using streamtest::kTrackArea;

constexpr uint32_t kCreate = 0x40800000;
constexpr uint32_t kHandleMemory = 0x40810000;
constexpr uint32_t kPayloads = 0x40840000;
constexpr uint32_t kRingMemory = 0x40850000;
constexpr uint32_t kSpan = 0x40860000;
constexpr int32_t kVideoSize = 0x1000;
constexpr int32_t kAudioSize = 0x800;

class StreamWriters : public streamtest::StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Claim(kCreate, 0x100);
    Claim(kHandleMemory, kStreamHandleSize + 64);
    Claim(kPayloads, 0x10000);
    Claim(kRingMemory, 0x1000);
    Claim(kSpan, 0x100);
    StartLibrary();
    std::memset(rex::GuestToHost(kCreate), 0, sizeof(StreamCreateParams));
    StreamCreateParams& p = ParamsOf(kCreate);
    // Source, demultiplexer, video, sound, the two sinks and the info sink:
    // tracks 1 (video), 2 (audio) and 7 (extra) are the demultiplexer's.
    p.stageHandlerList = StageList({0, 1, 2, 3, 6, 7, 8});
    p.trackBufferArea = kTrackArea;
    p.bufferSizes[0] = 0x4000;
    p.bufferSizes[1] = kVideoSize;
    p.bufferSizes[2] = kAudioSize;
    p.blockSize = 2048;
    p.handleMemory = kHandleMemory;
    p.handleMemorySize = int32_t(kStreamHandleSize + 32);
    stream_ = CreateStreamHandle(kCreate, 0);
    ASSERT_NE(stream_, 0u);
    StageOf(stream_, 1).instance = DemuxRecordAddress(stream_);
    DemuxReset(DemuxRecordOf(stream_));
    ASSERT_EQ(DemuxVideoTrack(stream_), 1);
    ASSERT_EQ(DemuxAudioTrack(stream_), 2);
    ASSERT_EQ(DemuxExtraTrack(stream_), 7);
    SetVideoRingMemory(stream_, kRingMemory, 64 * 16);
    video_capacity_ = GetTrackBufferSize(stream_, 1);
    audio_capacity_ = GetTrackBufferSize(stream_, 2);
    ASSERT_GT(video_capacity_, 1200);
    ASSERT_GT(audio_capacity_, 200);
    // The name marker the extra stream's header test compares with.
    Claim(kDecoderGlueImageData, kDecoderGlueImageDataEnd - kDecoderGlueImageData);
    WriteDecoderGlueImageData();
  }
  void TearDown() override {
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  SystemStreamDemux& D() { return *rex::GuestRef<SystemStreamDemux>(DemuxRecordOf(stream_)); }
  void Slot(int32_t slot, int32_t value) { StreamAt(stream_).effectiveOptions[slot] = value; }
  // A payload in guest memory: `bytes` first, then filler `fill` up to
  // `length`.
  uint32_t Payload(std::initializer_list<uint8_t> bytes, int32_t length, uint8_t fill, uint32_t at = 0) {
    const uint32_t address = kPayloads + at;
    for (int32_t i = 0; i < length; ++i) Store<uint8_t>(address + uint32_t(i), fill);
    uint32_t i = 0;
    for (uint8_t b : bytes) Store<uint8_t>(address + i++, b);
    return address;
  }
  // The bytes waiting in a track.
  std::vector<uint8_t> TrackBytes(int32_t track) {
    PeekTrackData(stream_, track, kSpan);
    const TrackSpan& s = *rex::GuestRef<TrackSpan>(kSpan);
    std::vector<uint8_t> out(size_t(s.firstLength + s.secondLength));
    std::memcpy(out.data(), rex::GuestToHost(s.firstAddress), size_t(int32_t(s.firstLength)));
    if (s.secondLength > 0) {
      std::memcpy(out.data() + int32_t(s.firstLength), rex::GuestToHost(s.secondAddress), size_t(int32_t(s.secondLength)));
    }
    return out;
  }
  std::vector<uint8_t> Tags(int32_t track, int32_t stride) {
    std::vector<uint8_t> tags;
    const std::vector<uint8_t> bytes = TrackBytes(track);
    for (size_t i = 0; i + size_t(stride) <= bytes.size(); i += size_t(stride)) tags.push_back(bytes[i + 4]);
    return tags;
  }
  uint32_t stream_ = 0;
  int32_t video_capacity_ = 0;
  int32_t audio_capacity_ = 0;
};

// Selection: the first packet's sub-stream plays; a request through slot 29
// waits for a cycle start (the first number seen again) whose payload starts
// with a sequence header or group of pictures; other sub-streams are taken
// and dropped.
TEST_F(StreamWriters, AVideoSwitchWaitsForACycleStartWhereDecodingCanStart) {
  Slot(29, -1);
  Slot(55, 0);
  struct Packet {
    int32_t number;
    uint8_t code;  // 00 00 01 code, then the tag byte
    uint8_t tag;
  };
  auto write = [&](const Packet& p) {
    const uint32_t payload = Payload({0, 0, 1, p.code, p.tag}, 16, 0x11);
    return WriteVideoPacket(stream_, p.number, payload, 16, -1);
  };
  for (const Packet& p : {Packet{0, 0xB3, 1}, Packet{1, 0xB3, 2}, Packet{0, 0x00, 3}}) EXPECT_EQ(write(p), 1);
  EXPECT_EQ(D().selectedVideoSubstream, 0);
  EXPECT_EQ(D().firstVideoSubstream, 0);
  Slot(29, 1);
  // Sub-stream 1's packet: no cycle start; 0 with a picture start: a cycle
  // start, but no decoding starts there; 0 with a GOP: the switch, and the
  // packet itself (sub-stream 0) is no longer written.
  for (const Packet& p : {Packet{1, 0xB3, 4}, Packet{0, 0x00, 5}, Packet{1, 0xB3, 6}, Packet{0, 0xB8, 7},
                          Packet{1, 0x00, 8}, Packet{0, 0xB3, 9}}) {
    EXPECT_EQ(write(p), 1);
  }
  EXPECT_EQ(D().selectedVideoSubstream, 1);
  EXPECT_EQ(Tags(1, 16), (std::vector<uint8_t>{1, 3, 5, 8}));
  EXPECT_EQ(D().lastVideoSubstream, 0);
}

// With slot 55 a cycle starts where the number falls below the last one.
TEST_F(StreamWriters, SlotFiftyFiveStartsACycleWhereTheNumberFalls) {
  Slot(55, 1);
  Slot(30, -1);
  for (int32_t n : {1, 2}) EXPECT_EQ(WriteAudioPacket(stream_, n, Payload({0, 0, 0, 0, uint8_t(n)}, 8, 0), 8, -1), 1);
  Slot(30, 2);
  EXPECT_EQ(WriteAudioPacket(stream_, 2, Payload({0, 0, 0, 0, 3}, 8, 0), 8, -1), 1) << "2 after 2: no cycle";
  EXPECT_EQ(D().selectedAudioSubstream, 1);
  EXPECT_EQ(WriteAudioPacket(stream_, 1, Payload({0, 0, 0, 0, 4}, 8, 0), 8, -1), 1) << "1 after 2: the switch";
  EXPECT_EQ(D().selectedAudioSubstream, 2);
  EXPECT_EQ(WriteAudioPacket(stream_, 2, Payload({0, 0, 0, 0, 5}, 8, 0), 8, -1), 1);
  EXPECT_EQ(Tags(2, 8), (std::vector<uint8_t>{1, 5}));
}

TEST_F(StreamWriters, APayloadIsWrittenWholeOrNotAtAll) {
  // Fill the video track but for 100 bytes.
  const int32_t filled = video_capacity_ - 100;
  EXPECT_EQ(WriteTrackData(stream_, 1, Payload({}, filled, 0x22), filled, -1), 1);
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({0, 0, 1, 0xB3}, 200, 0x33), 200, -1), 0) << "fits only partly";
  EXPECT_EQ(GetTrackDataSize(stream_, 1), filled);
  // Once read, the same packet fits (wrapping round the ring's end).
  ASSERT_EQ(ConsumeTrackData(stream_, 1, 1000), 0);
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({0, 0, 1, 0xB3}, 200, 0x33), 200, -1), 1);
  const std::vector<uint8_t> bytes = TrackBytes(1);
  ASSERT_EQ(bytes.size(), size_t(filled - 1000 + 200));
  EXPECT_EQ(bytes[size_t(filled - 1000)], 0);
  EXPECT_EQ(bytes[size_t(filled - 1000) + 3], 0xB3);
  EXPECT_EQ(bytes.back(), 0x33);
  // More than the track holds is dropped rather than offered for ever.
  EXPECT_EQ(WriteTrackData(stream_, 2, Payload({}, audio_capacity_ + 1, 0x44), audio_capacity_ + 1, -1), 1);
  EXPECT_EQ(GetTrackDataSize(stream_, 2), 0);
}

TEST_F(StreamWriters, DisabledStreamsAreConsumedUnwritten) {
  Slot(5, 0);
  Slot(6, 0);
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({0, 0, 1, 0xB3}, 64, 1), 64, 900), 1);
  EXPECT_EQ(WriteAudioPacket(stream_, 0, Payload({}, 64, 2), 64, 900), 1);
  EXPECT_EQ(GetTrackDataSize(stream_, 1), 0);
  EXPECT_EQ(GetTrackDataSize(stream_, 2), 0);
  EXPECT_EQ(D().selectedVideoSubstream, -1);
  EXPECT_EQ(D().firstAudioTimeAll, std::numeric_limits<int64_t>::max());
}

// The video track's time-stamp queue gets {stamp, write position, length}
// for stamped packets only; a full queue holds the packet back.
TEST_F(StreamWriters, StampedVideoPacketsQueueTheirPosition) {
  PeekTrackSpace(stream_, 1, kSpan);
  const uint32_t start = rex::GuestRef<TrackSpan>(kSpan)->firstAddress;
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({0, 0, 1, 0xB3}, 40, 1), 40, 3003), 1);
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({}, 24, 2), 24, -1), 1);
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({}, 30, 3), 30, 6006), 1);
  const TrackEntryRing& ring = StreamAt(stream_).tracks[1].block.input.entryRing;
  ASSERT_EQ(ring.count, 2);
  const TrackTimeStampEntry* e = rex::GuestRef<TrackTimeStampEntry>(kRingMemory).get();
  EXPECT_EQ(e[0].timeStamp, 3003);
  EXPECT_EQ(e[0].address, start);
  EXPECT_EQ(e[0].length, 40);
  EXPECT_EQ(e[1].timeStamp, 6006);
  EXPECT_EQ(e[1].address, start + 64);
  EXPECT_EQ(e[1].length, 30);
  // A full queue (64 entries): the stamped packet waits, unwritten.
  StreamAt(stream_).tracks[1].block.input.entryRing.count = 64;
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({}, 8, 4), 8, 9009), 0);
  EXPECT_EQ(GetTrackDataSize(stream_, 1), 94);
  EXPECT_EQ(WriteVideoPacket(stream_, 0, Payload({}, 8, 4), 8, -1), 1) << "unstamped: no queue entry needed";
}

TEST_F(StreamWriters, TheFirstAudioTimesAreTheSmallestStamps) {
  for (const int64_t stamp : {int64_t(9000), int64_t(-1), int64_t(4500), int64_t(7000)}) {
    EXPECT_EQ(WriteAudioPacket(stream_, 0, Payload({}, 16, 1), 16, stamp), 1);
  }
  EXPECT_EQ(D().firstAudioTimeAll, 4500);
  EXPECT_EQ(D().firstAudioTimeFile, 4500);
  // Another sub-stream's stamps do not count.
  EXPECT_EQ(WriteAudioPacket(stream_, 3, Payload({}, 16, 1), 16, 100), 1);
  EXPECT_EQ(D().firstAudioTimeAll, 4500);
  EXPECT_EQ(GetTrackDataSize(stream_, 2), 64);
}

// Sinks by stream id: only 0xBC to 0xFF are kept; a sink write needs room
// for the whole payload and may wrap.
TEST_F(StreamWriters, SinksTakeWholePayloadsAcrossTheirSeam) {
  EXPECT_EQ(MovieSetStreamIdHandler(stream_, 0xBB, 0x1234, 0, 0), 0);
  EXPECT_EQ(MovieSetStreamIdHandler(stream_, 0x100, 0x1234, 0, 0), 0);
  for (uint32_t sink : D().sinks) EXPECT_EQ(sink, 0u);
  EXPECT_EQ(MovieSetStreamIdHandler(stream_, 0xC0, 0x1234, 0x55, 0x66), 0);
  EXPECT_EQ(D().sinks[0xC0 - 0xBC], 0x1234u);
  EXPECT_EQ(D().sinkNotify, 0x55u);
  EXPECT_EQ(MovieSetStreamIdHandler(0x40000000, 0xC0, 0, 0, 0), kDemuxErrorStreamIdHandle);

  // The audio track's ring as a sink.
  uint32_t sink = 0;
  GetTrackChunkBuffer(stream_, 2, kSpan);
  sink = Load<uint32_t>(kSpan);
  ASSERT_NE(sink, 0u);
  const int32_t filled = GetAvailable(sink, 0) - 10;
  EXPECT_EQ(WriteSinkData(sink, Payload({}, filled, 1), filled), 1);
  EXPECT_EQ(WriteSinkData(sink, Payload({9}, 20, 2), 20), 0) << "no room";
  ASSERT_EQ(ConsumeTrackData(stream_, 2, 100), 0);
  EXPECT_EQ(WriteSinkData(sink, Payload({9}, 20, 2), 20), 1);
  const std::vector<uint8_t> bytes = TrackBytes(2);
  ASSERT_EQ(bytes.size(), size_t(filled - 100 + 20));
  EXPECT_EQ(bytes[size_t(filled - 100)], 9);
  EXPECT_EQ(bytes.back(), 2);
  EXPECT_EQ(Load<int32_t>(kDemuxSinkOverflowAddress), 0);
}

// The extra stream: a sub-stream with a sink gets the payload (and its
// callbacks run); with the marker at the end of 18 header bytes that the
// packet's own header holds, the payload goes with them as sub-stream 0.
TEST_F(StreamWriters, ExtraPacketsReachTheirSinkWithTheHeaderOnlyWhenThePacketHoldsIt) {
  uint32_t sink = 0;
  GetTrackChunkBuffer(stream_, 2, kSpan);
  sink = Load<uint32_t>(kSpan);
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  const uint32_t callback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    calls.emplace_back(ctx.r3.u32, ctx.r4.u32);
  });
  for (int32_t entry : {0, 1}) {
    const uint32_t words = kSpan + 0x40 + uint32_t(entry) * 16;
    Store<uint32_t>(words, sink);
    Store<uint32_t>(words + 4, callback);
    Store<uint32_t>(words + 8, callback);
    Store<uint32_t>(words + 12, 0x77);
    SetTrackInfoEntry(stream_, 7, entry, words);
  }
  // 18 header bytes ending with the marker, then 10 payload bytes.
  const uint32_t packet = Payload({}, 28, 0x5A);
  Store<uint8_t>(packet + 18, uint8_t(kNameMarker));
  D().packetHeaderBytes = 18;
  EXPECT_EQ(WriteExtraPacket(stream_, 1, packet + 18, 10, -1), 1);
  EXPECT_EQ(GetTrackDataSize(stream_, 2), 28);
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{stream_, 0u}, {0x77u, 0u}}));
  // A packet whose header is shorter: nothing before it is read; the
  // payload goes as it is to its own sub-stream.
  calls.clear();
  D().packetHeaderBytes = 6;
  EXPECT_EQ(WriteExtraPacket(stream_, 1, packet + 18, 10, -1), 1);
  EXPECT_EQ(GetTrackDataSize(stream_, 2), 38);
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{stream_, 1u}, {0x77u, 1u}}));
  // No sink for sub-stream 2: taken, nothing written.
  EXPECT_EQ(WriteExtraPacket(stream_, 2, packet + 18, 10, -1), 1);
  EXPECT_EQ(GetTrackDataSize(stream_, 2), 38);
  EXPECT_EQ(DefaultPacketWriter(1), &WriteVideoPacket);
  EXPECT_EQ(DefaultPacketWriter(0), &WriteAudioPacket);
  EXPECT_EQ(DefaultPacketWriter(2), &WriteExtraPacket);
  EXPECT_EQ(DefaultPacketWriter(3), nullptr);
}

TEST_F(StreamWriters, FedInputReachesTheInputTrack) {
  ASSERT_EQ(FeedTrack(stream_), 0);
  FeedInputRegion(stream_, kSpan);
  const TrackSpan& s = *rex::GuestRef<TrackSpan>(kSpan);
  ASSERT_GE(s.firstLength, 16);
  for (uint32_t i = 0; i < 16; ++i) Store<uint8_t>(s.firstAddress + i, uint8_t(i));
  EXPECT_EQ(FeedInputCommit(stream_, 16), 0);
  EXPECT_EQ(GetTrackDataSize(stream_, 0), 16);
  EXPECT_EQ(FeedInputEnd(stream_), 0);
  EXPECT_EQ(GetTrackCompleted(stream_, 0), 1);
  EXPECT_EQ(FeedNotSupported(stream_), kFeedNotSupportedError);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, kFeedNotSupportedError);
}

TEST_F(StreamWriters, TheOutputTracksEndTogether) {
  EXPECT_EQ(AllOutputTracksEnded(stream_), 0);
  SetTrackEndOfData(stream_, 1, 1);
  SetTrackEndOfData(stream_, 2, 1);
  EXPECT_EQ(AllOutputTracksEnded(stream_), 0) << "the extra track is still open";
  Store<int32_t>(kSpan, 7);
  DemuxInputEnded(stream_, kSpan);
  EXPECT_EQ(Load<int32_t>(kSpan), 0);
  EXPECT_EQ(GetTrackEndOfData(stream_, 7), 0);
  SetTrackEndOfData(stream_, 0, 1);
  DemuxInputEnded(stream_, kSpan);
  EXPECT_EQ(Load<int32_t>(kSpan), 1);
  EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
  EXPECT_EQ(AnyOutputComplete(stream_), 0);
  SetTrackCompleted(stream_, 7, 1);
  EXPECT_EQ(AnyOutputComplete(stream_), 1);
  SetOutputsComplete(stream_, 1);
  for (int32_t track : {1, 2, 7}) EXPECT_EQ(GetTrackCompleted(stream_, track), 1) << track;
  // A stage without outputs has them all ended.
  StageOf(stream_, 1).outputTracks[0] = kNoTrack;
  StageOf(stream_, 1).outputTracks[1] = kNoTrack;
  StageOf(stream_, 1).outputTracks[2] = kNoTrack;
  SetTrackEndOfData(stream_, 1, 0);
  EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
  for (const auto& [s49, s56, expected] : {std::tuple{0, 0, 1}, std::tuple{1, 0, 0}, std::tuple{0, 1, 0}}) {
    Slot(49, s49);
    Slot(56, s56);
    EXPECT_EQ(IsFinalEndCode(stream_, kClassProgramEnd), expected);
    EXPECT_EQ(IsFinalEndCode(stream_, kClassPack), 0);
  }
  CountEndCode(stream_);
  CountEndCode(stream_);
  EXPECT_EQ(GetEndCodeCount(stream_), 2);
}

}  // namespace
