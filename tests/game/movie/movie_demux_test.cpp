// The demultiplexer's server step on a stream handle built by the stream
// layer: system streams made by libavcodec's encoders and libavformat's
// muxer go through MovieDemuxStep whole and in blocks cut at every 997th
// byte, and the video and audio tracks end up holding exactly libavformat's
// payloads of the selected sub-streams, the time-stamp queue its PTS;
// hand-built units show the resynchronisation, the end codes and the
// waiting; the stream information, the absent-stream rule and the header
// snapshot of a file queued twice.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/movie/movie_demux.h"
#include "game/movie/video_decode_loop.h"
#include "game/movie_stream/header_info.h"
#include "game/movie_stream/system_stream.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "mpeg_streams.h"
#include "scene_movie.h"
#include "stream_test.h"

namespace {

using namespace game;
using namespace std::string_literals;
using streamtest::kTrackArea;

constexpr uint32_t kMovieDemuxCreate = 0x40800000;
constexpr uint32_t kMovieDemuxHandleMemory = 0x40810000;
constexpr uint32_t kMovieDemuxRingMemory = 0x40850000;
constexpr uint32_t kMovieDemuxSpan = 0x40860000;
constexpr int32_t kInputSize = 0x8000;
constexpr int32_t kMovieDemuxVideoSize = 0x4000;
constexpr int32_t kMovieDemuxAudioSize = 0x4000;
constexpr int32_t kBlock = 2048;
constexpr int32_t kStamps = 64;

// --- Hand-built system-stream units ------------------------------------------------------

std::string StartCode(uint8_t code) { return std::string("\0\0\1", 3) + char(code); }

std::string Pack(int32_t mux_rate = 100) {
  std::string p = StartCode(0xBA);
  p += std::string("\x21\x00\x01\x00\x01", 5);
  const uint32_t bits = (1u << 23) | (uint32_t(mux_rate) << 1) | 1u;
  p += char(bits >> 16);
  p += char(bits >> 8);
  p += char(bits);
  return p;
}

std::string TimeStamp(int64_t pts) {
  std::string t;
  t += char(0x21 | ((pts >> 29) & 0x0E));
  t += char((pts >> 22) & 0xFF);
  t += char(((pts >> 14) & 0xFE) | 1);
  t += char((pts >> 7) & 0xFF);
  t += char(((pts << 1) & 0xFE) | 1);
  return t;
}

std::string Packet(uint8_t id, const std::string& payload, int64_t pts = -1) {
  const std::string fields = pts >= 0 ? TimeStamp(pts) : std::string("\x0F", 1);
  const size_t length = fields.size() + payload.size();
  std::string p = StartCode(id);
  p += char(length >> 8);
  p += char(length);
  return p + fields + payload;
}

// A system header announcing `video` and `audio` streams, with `entries`
// stream-table entries.
std::string SystemHeader(int video, int audio, int entries) {
  std::string body;
  const uint32_t rate = (1u << 23) | (1000u << 1) | 1u;
  body += char(rate >> 16);
  body += char(rate >> 8);
  body += char(rate);
  body += char((audio << 2) | 0x02);
  body += char(0xE0 | video);
  body += char(0xFF);
  for (int i = 0; i < entries; ++i) {
    body += char(0xE0 + (i % 16));
    body += char(0xE0);
    body += char(0x40);
  }
  std::string h = StartCode(0xBB);
  h += char(body.size() >> 8);
  h += char(body.size());
  return h + body;
}

std::string Filled(size_t n, char c) { return std::string(n, c); }

// --- The fixture ----------------------------------------------------------------------------

struct Stamp {
  int64_t time;
  int32_t length;
  bool operator==(const Stamp&) const = default;
};

class MovieDemux : public streamtest::StreamLayer {
 protected:
  void SetUp() override {
    StreamLayer::SetUp();
    Claim(kMovieDemuxCreate, 0x100);
    Claim(kMovieDemuxHandleMemory, kStreamHandleSize + 64);
    Claim(kMovieDemuxRingMemory, 0x1000);
    Claim(kMovieDemuxSpan, 0x100);
    StartLibrary();
    std::memset(rex::GuestToHost(kMovieDemuxCreate), 0, sizeof(StreamCreateParams));
    StreamCreateParams& p = ParamsOf(kMovieDemuxCreate);
    p.stageHandlerList = StageList({0, 1, 2, 3, 6, 7, 8});
    p.trackBufferArea = kTrackArea;
    p.bufferSizes[0] = kInputSize;
    p.bufferSizes[1] = kMovieDemuxVideoSize;
    p.bufferSizes[2] = kMovieDemuxAudioSize;
    p.blockSize = kBlock;
    p.handleMemory = kMovieDemuxHandleMemory;
    p.handleMemorySize = int32_t(kStreamHandleSize + 32);
    stream_ = CreateStreamHandle(kMovieDemuxCreate, 0);
    ASSERT_NE(stream_, 0u);
    ASSERT_EQ(DemuxCreate(stream_), 0);
    ASSERT_NE(D().parser, 0u);
    SetVideoRingMemory(stream_, kMovieDemuxRingMemory, kStamps * 16);
  }
  void TearDown() override {
    DemuxDestroy(stream_);
    MovieLibFinalize();
    StreamLayer::TearDown();
  }
  SystemStreamDemux& D() { return *rex::GuestRef<SystemStreamDemux>(DemuxRecordOf(stream_)); }
  void Slot(int32_t slot, int32_t value) { StreamAt(stream_).effectiveOptions[slot] = value; }

  // Bytes into the input track (as much as it has room for); the count put.
  size_t Put(const std::string& bytes, size_t at, size_t n) {
    PeekTrackSpace(stream_, 0, kMovieDemuxSpan);
    const TrackSpan& s = *rex::GuestRef<TrackSpan>(kMovieDemuxSpan);
    n = std::min<size_t>(n, size_t(s.firstLength + s.secondLength));
    const size_t first = std::min<size_t>(n, size_t(int32_t(s.firstLength)));
    std::memcpy(rex::GuestToHost(s.firstAddress), bytes.data() + at, first);
    if (n > first) std::memcpy(rex::GuestToHost(s.secondAddress), bytes.data() + at + first, n - first);
    if (n > 0) {
      EXPECT_EQ(CommitTrackData(stream_, 0, int32_t(n)), 0);
    }
    return n;
  }
  // The bytes of a track, taken out of it.
  std::string Take(int32_t track) {
    PeekTrackData(stream_, track, kMovieDemuxSpan);
    const TrackSpan& s = *rex::GuestRef<TrackSpan>(kMovieDemuxSpan);
    std::string out(reinterpret_cast<const char*>(rex::GuestToHost(s.firstAddress)), size_t(int32_t(s.firstLength)));
    if (s.secondLength > 0) {
      out.append(reinterpret_cast<const char*>(rex::GuestToHost(s.secondAddress)), size_t(int32_t(s.secondLength)));
    }
    if (!out.empty()) {
      EXPECT_EQ(ConsumeTrackData(stream_, track, int32_t(out.size())), 0);
    }
    return out;
  }
  // The video track's queued stamps, taken out of the queue.
  void TakeStamps() {
    TrackEntryRing& ring = StreamAt(stream_).tracks[1].block.input.entryRing;
    for (int32_t i = 0; i < ring.count; ++i) {
      const auto& e = *rex::GuestRef<TrackTimeStampEntry>(ring.base + 16 * uint32_t((ring.readIndex + i) % ring.capacity));
      stamps_.push_back({e.timeStamp, e.length});
    }
    ring.readIndex = ring.writeIndex;
    ring.count = 0;
  }
  void Drain() {
    video_ += Take(1);
    audio_ += Take(2);
    TakeStamps();
  }
  // The whole stream in blocks of `block` bytes, a step after each, then the
  // input's end and steps until every output track has ended.
  void Run(const std::string& bytes, size_t block) {
    size_t at = 0;
    int idle = 0;
    while (at < bytes.size() && idle < 4) {
      const size_t put = Put(bytes, at, std::min(block, bytes.size() - at));
      at += put;
      EXPECT_EQ(MovieDemuxStep(stream_), 0);
      Drain();
      idle = put == 0 ? idle + 1 : 0;
    }
    ASSERT_EQ(at, bytes.size()) << "the input stalled";
    SetTrackEndOfData(stream_, 0, 1);
    for (int i = 0; i < 100 && AllOutputTracksEnded(stream_) == 0; ++i) {
      EXPECT_EQ(MovieDemuxStep(stream_), 0);
      Drain();
    }
    EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
  }

  uint32_t stream_ = 0;
  std::string video_;
  std::string audio_;
  std::vector<Stamp> stamps_;
};

struct Expected {
  std::string video;
  std::string audio;
  std::vector<Stamp> stamps;
};

// What the tracks must hold: libavformat's payloads of stream 0xE0 and
// 0xC0, and the PTS of each stamped 0xE0 packet with its payload's length.
Expected ExpectedOf(const std::vector<vk8test::DemuxedPacket>& packets, int video_id = 0xE0) {
  Expected e;
  for (const auto& p : packets) {
    if (p.stream_id == video_id) {
      e.video += p.payload;
      if (p.pts >= 0) e.stamps.push_back({p.pts, int32_t(p.payload.size())});
    } else if (p.stream_id == 0xC0) {
      e.audio += p.payload;
    }
  }
  return e;
}

const vk8test::MpegStreams& TwoVideosOneAudio() {
  static const vk8test::MpegStreams s = [] {
    vk8test::MpegStreamOptions o;
    o.pictures = 40;
    o.audio = true;
    o.video_streams = 2;
    return vk8test::MakeSystemStream(o);
  }();
  return s;
}

const vk8test::MpegStreams& OneVideo() {
  static const vk8test::MpegStreams s = [] {
    vk8test::MpegStreamOptions o;
    o.pictures = 30;
    return vk8test::MakeSystemStream(o);
  }();
  return s;
}

std::vector<vk8test::DemuxedPacket> Reference(const std::string& system) {
  std::string problem;
  auto packets = vk8test::DemuxWithLibavformat(system, problem);
  EXPECT_TRUE(problem.empty()) << problem;
  return packets;
}

// --- Whole streams against libavformat ----------------------------------------------------------

// (stream: 0 one video, 1 two videos and one audio; block size)
class WholeStreams : public MovieDemux, public ::testing::WithParamInterface<std::tuple<int, size_t>> {};

TEST_P(WholeStreams, TheTracksHoldLibavformatsPayloadsOfTheSelectedSubStreams) {
  const vk8test::MpegStreams& s = std::get<0>(GetParam()) == 0 ? OneVideo() : TwoVideosOneAudio();
  ASSERT_TRUE(s.problem.empty()) << s.problem;
  const Expected expected = ExpectedOf(Reference(s.system));
  ASSERT_FALSE(expected.video.empty());
  Slot(29, -1);
  Slot(30, -1);
  Run(s.system, std::get<1>(GetParam()));
  EXPECT_TRUE(video_ == expected.video) << video_.size() << " bytes against " << expected.video.size();
  EXPECT_TRUE(audio_ == expected.audio) << audio_.size() << " bytes against " << expected.audio.size();
  EXPECT_EQ(stamps_, expected.stamps);
  EXPECT_EQ(D().selectedVideoSubstream, 0);
  // The picture start codes written, one split between two payloads
  // included.
  int pictures = 0;
  for (size_t at = expected.video.find(std::string("\0\0\1\0", 4)); at != std::string::npos;
       at = expected.video.find(std::string("\0\0\1\0", 4), at + 4)) {
    ++pictures;
  }
  EXPECT_EQ(D().picturesWritten, pictures);
  EXPECT_EQ(pictures, std::get<0>(GetParam()) == 0 ? 30 : 40);
  // Every byte went through; the packs' and system headers' bytes are the
  // overhead.
  EXPECT_EQ(GetTrackDataSize(stream_, 0), 0);
  EXPECT_EQ(D().demuxedBytes, s.system.size());
  EXPECT_GT(D().overheadBytes, 0u);
  EXPECT_LT(D().overheadBytes, s.system.size() / 10);
}

// Whole (as much as the input track holds at once) and cut at every 997th
// byte.
INSTANTIATE_TEST_SUITE_P(Blocks, WholeStreams,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(size_t(kInputSize), size_t(997))));

// With the video track full and the input track full behind it, the packet
// that does not fit waits whole: once the track is read, every payload
// arrives.
TEST_F(MovieDemux, APacketWaitsForRoomWhileTheInputIsFull) {
  static const vk8test::MpegStreams s = [] {
    vk8test::MpegStreamOptions o;
    o.pictures = 90;
    o.width = 160;
    o.height = 120;
    o.audio = true;
    return vk8test::MakeSystemStream(o);
  }();
  ASSERT_TRUE(s.problem.empty()) << s.problem;
  const Expected expected = ExpectedOf(Reference(s.system));
  Slot(29, -1);
  Slot(30, -1);
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    at += Put(s.system, at, s.system.size() - at);
    EXPECT_EQ(MovieDemuxStep(stream_), 0);
  }
  ASSERT_EQ(GetTrackDataSize(stream_, 0), GetTrackBufferSize(stream_, 0)) << "the input is full";
  const int32_t read = GetTrackBytesConsumed(stream_, 0);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  EXPECT_EQ(GetTrackBytesConsumed(stream_, 0), read) << "the packet waits for room, nothing is skipped";
  Drain();
  Run(s.system.substr(at), 997);
  EXPECT_TRUE(video_ == expected.video) << video_.size() << " bytes against " << expected.video.size();
  EXPECT_TRUE(audio_ == expected.audio) << audio_.size() << " bytes against " << expected.audio.size();
  EXPECT_EQ(stamps_, expected.stamps);
}

// A request for video sub-stream 1 through slot 29, made after the first
// packets, takes effect at the first packet of sub-stream 0 (a cycle start)
// whose payload begins with a sequence header or GOP; that packet is not
// written, sub-stream 1's after it are.
TEST_F(MovieDemux, AVideoSwitchTakesEffectAtTheNextCycleStartWhereDecodingCanStart) {
  Slot(29, -1);
  Slot(55, 0);
  auto video = [](uint8_t id, uint8_t code, char tag) {
    return Packet(id, StartCode(code) + std::string(1, tag) + Filled(59, tag));
  };
  std::string first = Pack() + SystemHeader(2, 0, 2) + video(0xE0, 0xB3, 'a') + video(0xE1, 0xB3, 'b');
  std::string second = Pack() + video(0xE0, 0x00, 'c') + video(0xE1, 0x00, 'd') + video(0xE0, 0xB8, 'e') +
                       video(0xE1, 0x00, 'f') + video(0xE0, 0x00, 'g') + Pack() + Filled(kBlock, 0);
  Put(first + Filled(kBlock, 0), 0, first.size() + kBlock);
  ASSERT_EQ(MovieDemuxStep(stream_), 0);
  Drain();
  Slot(29, 1);
  Run(second, second.size());
  std::string tags;
  for (size_t i = 0; i + 64 <= video_.size(); i += 64) tags += video_[i + 4];
  EXPECT_EQ(tags, "acf");
  EXPECT_EQ(D().selectedVideoSubstream, 1);
}

// --- Waiting, resynchronisation and end codes -------------------------------------------------

// A packet whose payload has not all arrived is parsed again from its start
// code once it has; a start code split between two arrivals waits too (1 to
// 3 bytes at the end of what arrived may begin one); once no more bytes come,
// bytes that start no unit end the stream unread.
TEST_F(MovieDemux, IncompleteUnitsWaitForTheirBytes) {
  const std::string p1 = Packet(0xE0, Filled(2100, 'a'), 3003);
  const std::string p2 = Packet(0xE0, Filled(3000, 'b'), 6006);
  const std::string bytes = Pack() + SystemHeader(1, 0, 1) + p1 + p2 + Pack() + "\0\0\1"s;
  const size_t cut1 = bytes.size() - 3 - 12 - p2.size() + 2;  // "00 00" of p2's start code arrived
  const size_t cut2 = cut1 + 1500;                            // p2's header and half its payload
  Put(bytes, 0, cut1);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  Drain();
  EXPECT_EQ(GetTrackDataSize(stream_, 0), 2) << "the two bytes wait";
  EXPECT_EQ(video_, Filled(2100, 'a'));
  Put(bytes, cut1, cut2 - cut1);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  Drain();
  EXPECT_EQ(GetTrackDataSize(stream_, 0), 1502) << "the packet waits whole";
  EXPECT_EQ(video_.size(), 2100u);
  Put(bytes, cut2, bytes.size() - cut2);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  Drain();
  EXPECT_EQ(video_, Filled(2100, 'a') + Filled(3000, 'b'));
  EXPECT_EQ(stamps_, (std::vector<Stamp>{{3003, 2100}, {6006, 3000}}));
  // The last pack header waits for more than a block while input may come;
  // once the input has ended it is taken, and the three bytes after it end
  // the stream unread.
  EXPECT_EQ(GetTrackDataSize(stream_, 0), 15);
  EXPECT_EQ(AllOutputTracksEnded(stream_), 0);
  SetTrackEndOfData(stream_, 0, 1);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  EXPECT_EQ(GetTrackDataSize(stream_, 0), 3);
  EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
  EXPECT_EQ(D().demuxedBytes, bytes.size() - 3);
  EXPECT_EQ(D().overheadBytes, uint64_t(12 + 15 + 12));
}

// A program end code with parameter slots 49 and 56 clear ends every output
// track; with slot 49 it is counted and skipped, with slot 56 skipped. After
// it, a run of exactly L zero bytes and then three bytes of garbage are
// skipped in the same step; junk bytes beyond L after the end code count as
// overhead.
TEST_F(MovieDemux, EndCodesEndTheStreamOrAreSkipped) {
  const std::string after = Filled(kBlock, 0) + "xyz" + Pack() + Packet(0xE0, Filled(100, 'b'));
  const std::string bytes = Pack() + Packet(0xE0, Filled(100, 'a')) + StartCode(0xB9) + after;
  struct Case {
    int32_t slot49, slot56;
    int32_t counted;
    std::string video;
    size_t left;
  };
  for (const Case& c : {Case{0, 0, 0, Filled(100, 'a'), after.size() + 4}, Case{1, 0, 1, Filled(100, 'a') + Filled(100, 'b'), 0},
                        Case{0, 1, 0, Filled(100, 'a') + Filled(100, 'b'), 0}}) {
    SCOPED_TRACE(c.slot49 * 10 + c.slot56);
    ASSERT_EQ(DemuxCreate(stream_), 0);
    Take(0);
    for (int32_t track : {1, 2, 7}) SetTrackEndOfData(stream_, track, 0);
    SetTrackEndOfData(stream_, 0, 0);
    video_.clear();
    Slot(49, c.slot49);
    Slot(56, c.slot56);
    const int32_t read_before = GetTrackBytesConsumed(stream_, 0);
    Put(bytes, 0, bytes.size());
    SetTrackEndOfData(stream_, 0, 1);
    EXPECT_EQ(MovieDemuxStep(stream_), 0);
    Drain();
    EXPECT_EQ(video_, c.video);
    EXPECT_EQ(GetTrackDataSize(stream_, 0), int32_t(c.left));
    EXPECT_EQ(GetEndCodeCount(stream_), c.counted);
    EXPECT_EQ(AllOutputTracksEnded(stream_), 1);
    EXPECT_EQ(D().endCodeSeen, c.left != 0 ? 1 : 0);
    // The input position just past the end code.
    EXPECT_EQ(D().endCodePosition, read_before + 12 + 107 + 4);
    if (c.left == 0) {
      EXPECT_EQ(D().demuxedBytes, bytes.size());
      // The two pack headers, and of the junk after the end code what goes
      // beyond L bytes: 4 of the zero run and the 3 garbage bytes.
      EXPECT_EQ(D().overheadBytes, uint64_t(12 + 12 + 4 + 3));
    }
  }
}

// Packets of a stream id with a registered sink go to the sink (its notify
// called with the id), the rest to the default writers; padding is taken.
TEST_F(MovieDemux, SinksTakeTheirStreamsPackets) {
  GetTrackChunkBuffer(stream_, 2, kMovieDemuxSpan);
  const uint32_t sink = Load<uint32_t>(kMovieDemuxSpan);
  std::vector<std::pair<uint32_t, uint32_t>> notified;
  const uint32_t notify = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    notified.emplace_back(ctx.r3.u32, ctx.r4.u32);
  });
  ASSERT_EQ(MovieSetStreamIdHandler(stream_, 0xE1, sink, notify, 0x99), 0);
  const std::string bytes = Pack() + Packet(0xE0, Filled(50, 'v')) + Packet(0xE1, Filled(40, 's')) +
                            Packet(0xBE, Filled(30, 'p')) + Packet(0xE0, Filled(20, 'w'));
  Put(bytes, 0, bytes.size());
  SetTrackEndOfData(stream_, 0, 1);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  Drain();
  EXPECT_EQ(video_, Filled(50, 'v') + Filled(20, 'w'));
  EXPECT_EQ(audio_, Filled(40, 's')) << "the sink is the audio track's ring";
  EXPECT_EQ(notified, (std::vector<std::pair<uint32_t, uint32_t>>{{0x99u, 0xE1u}}));
  EXPECT_EQ(D().demuxedBytes, bytes.size());
}

// The stream object's packet callback gets, for each packet, {stream id,
// the time stamp, the bytes demultiplexed before it}.
TEST_F(MovieDemux, ThePacketCallbackSeesEachPacket) {
  std::vector<std::tuple<uint32_t, uint8_t, int64_t, uint64_t>> seen;
  const uint32_t callback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    const uint32_t record = ctx.r4.u32;
    seen.emplace_back(ctx.r3.u32, Load<uint8_t>(record), Load<int64_t>(record + 8), Load<uint64_t>(record + 16));
  });
  StreamAt(stream_).callbacks.packetCallback = callback;
  StreamAt(stream_).callbacks.packetCallbackArg = 0x1234;
  const std::string bytes = Pack() + Packet(0xE0, Filled(50, 'v'), 9000) + Packet(0xC0, Filled(30, 'a'));
  Put(bytes, 0, bytes.size());
  SetTrackEndOfData(stream_, 0, 1);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_tuple(0x1234u, uint8_t(0xE0), int64_t(9000), uint64_t(12)));
  EXPECT_EQ(seen[1], std::make_tuple(0x1234u, uint8_t(0xC0), int64_t(-1), uint64_t(12 + 61)));
}

// The movie header block (a pack header and a private stream 2 packet, the
// folder's) is taken by the stream when its packet follows the pack header
// it is counted from, also when the two reach the demultiplexer in
// different steps: the header-arrival hook gets the whole 2,048-byte block,
// the stream keeps its digest, and the packets after it still play. The same
// packet behind another unit, or a private stream 2 packet that holds no
// header, is not taken.
enum class HeaderLayout { kAlone, kBehindPacket, kBehindSystemHeader, kNoHeader };
struct HeaderCase {
  const char* name;
  HeaderLayout layout;
  size_t block;
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
class MovieHeaderPackets : public MovieDemux, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(MovieHeaderPackets, TheMovieHeaderPacketAfterItsPackHeaderIsTakenByTheStream) {
  const HeaderCase& c = GetParam();
  const std::string header = gamefolder::SceneMovieHeaderPack();
  ASSERT_EQ(header.size(), 2048u);
  const std::string header_packet = header.substr(12);
  const std::string video = Packet(0xE0, Filled(50, 'v'));
  std::string bytes;
  int videos = 1;
  switch (c.layout) {
    case HeaderLayout::kAlone:
      bytes = header + video;
      break;
    case HeaderLayout::kBehindPacket:
      bytes = Pack() + video + header_packet + video;
      videos = 2;
      break;
    case HeaderLayout::kBehindSystemHeader:
      bytes = Pack() + SystemHeader(1, 0, 1) + header_packet + video;
      break;
    case HeaderLayout::kNoHeader:
      bytes = Pack() + Packet(0xBF, Filled(2030, 'h')) + video;
      break;
  }
  const bool taken = c.layout == HeaderLayout::kAlone;
  std::vector<std::pair<uint32_t, std::string>> hooked;
  const uint32_t hook = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    const auto* at = reinterpret_cast<const char*>(rex::GuestToHost(ctx.r4.u32));
    hooked.emplace_back(ctx.r3.u32, std::string(at, size_t(ctx.r5.s32)));
  });
  StreamAt(stream_).callbacks.headerHook = hook;
  StreamAt(stream_).callbacks.headerHookArg = 0x4321;
  Run(bytes, c.block);
  std::string played;
  for (int i = 0; i < videos; ++i) played += Filled(50, 'v');
  EXPECT_EQ(video_, played);
  const MovieHeaderInfo& info = *rex::GuestRef<MovieHeaderInfo>(HeaderInfoOf(stream_));
  if (taken) {
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].first, 0x4321u);
    EXPECT_TRUE(hooked[0].second == header) << "the whole block from its pack start code";
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.headerWord192, gamefolder::kSceneMoviePictures);
    EXPECT_EQ(info.headerLength, 2048);
  } else {
    EXPECT_TRUE(hooked.empty());
    EXPECT_EQ(info.valid, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MovieHeaderPackets,
    ::testing::Values(HeaderCase{"InOneStep", HeaderLayout::kAlone, 1 << 20},
                      HeaderCase{"InBlocksOf997Bytes", HeaderLayout::kAlone, 997},
                      HeaderCase{"ThePackAloneInAStep", HeaderLayout::kAlone, 12},
                      HeaderCase{"BehindAPacket", HeaderLayout::kBehindPacket, 1 << 20},
                      HeaderCase{"BehindASystemHeader", HeaderLayout::kBehindSystemHeader, 1 << 20},
                      HeaderCase{"NoHeaderInThePacket", HeaderLayout::kNoHeader, 1 << 20}),
    [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

// --- Create, destroy, module -------------------------------------------------------------------

TEST_F(MovieDemux, CreateAndDestroyReportTheirFailures) {
  // The pool holds eight parsers: the test's own is one of them.
  std::vector<uint32_t> taken;
  for (uint32_t p = CreateDemux(); p != 0; p = CreateDemux()) taken.push_back(p);
  EXPECT_EQ(taken.size(), size_t(kDemuxPoolCount - 1));
  ASSERT_EQ(DemuxDestroy(stream_), 0);
  EXPECT_EQ(D().parser, 0u);
  EXPECT_EQ(DemuxCreate(stream_), 0) << "the destroyed one is free again";
  ASSERT_EQ(DestroyDemux(taken.back()), 0);
  taken.pop_back();
  EXPECT_EQ(DemuxStageStart(stream_, 0, 0, 0), 0) << "a second start gives the first parser back";
  for (uint32_t p : taken) DestroyDemux(p);
  // Every parser taken: no parser for a new one.
  for (uint32_t p = CreateDemux(); p != 0; p = CreateDemux()) taken.push_back(p);
  ASSERT_EQ(DemuxDestroy(stream_), 0);
  const uint32_t last = CreateDemux();
  ASSERT_NE(last, 0u);
  EXPECT_EQ(DemuxCreate(stream_), kDemuxErrorNoParser);
  EXPECT_EQ(Streams()->globalErrors.firstError, kDemuxErrorNoParser);
  // A parser destroyed twice records the failure on the stream object.
  DestroyDemux(last);
  ASSERT_EQ(DemuxCreate(stream_), 0);
  DestroyDemux(D().parser);
  EXPECT_EQ(DemuxDestroy(stream_), 0);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, kDemuxErrorDestroy);
  for (uint32_t p : taken) DestroyDemux(p);
  EXPECT_EQ(DemuxNotSupported(stream_), kDemuxErrorNotSupported);
  // The module start clears the sink-overflow count.
  Store<int32_t>(kDemuxSinkOverflowAddress, 5);
  EXPECT_EQ(DemuxModuleFinalize(), 0);
  EXPECT_EQ(DemuxModuleInit(), 0);
  EXPECT_EQ(Load<int32_t>(kDemuxSinkOverflowAddress), 0);
  EXPECT_NE(CreateDemux(), 0u);
}

// --- Stream information, absent streams, the header snapshot -------------------------------

// The mux rate of the stream's first pack header (50 bytes per second).
int32_t FirstMuxRate(const std::string& system) {
  const size_t at = system.find(StartCode(0xBA));
  const auto b = [&](size_t i) { return uint32_t(uint8_t(system[at + i])); };
  return int32_t(((b(9) & 0x7F) << 15) | (b(10) << 7) | (b(11) >> 1));
}

// While the stream object prepares (state 2) each step collects the stream
// information: the counts the system headers announce, the rate; a stream
// that announces no audio and sent none has audio switched off (slot 80
// set, the video output there); before any system header nothing is known.
TEST_F(MovieDemux, TheStreamInformationComesFromTheSystemHeaders) {
  struct Case {
    const vk8test::MpegStreams* stream;
    int32_t slot80;
    int32_t videos, audios;
    int32_t audio_on;
  };
  for (const Case& c : {Case{&OneVideo(), 1, 1, 0, 0}, Case{&OneVideo(), 0, 1, 0, 1}, Case{&TwoVideosOneAudio(), 1, 2, 1, 1}}) {
    ASSERT_TRUE(c.stream->problem.empty());
    SCOPED_TRACE(c.videos * 10 + c.slot80);
    ASSERT_EQ(DemuxCreate(stream_), 0);
    for (int32_t track : {1, 2, 7}) SetTrackEndOfData(stream_, track, 0);
    SetTrackEndOfData(stream_, 0, 0);
    MovieInformation& info = *rex::GuestRef<MovieInformation>(MovieInformationOf(stream_));
    info.streamRate = 0;
    info.audioStreamCount = -1;
    info.videoStreamCount = -1;
    Slot(6, 1);
    Slot(80, c.slot80);
    StreamAt(stream_).streamState = 2;
    // Nothing parsed yet: nothing is known, audio stays on.
    EXPECT_EQ(MovieDemuxStep(stream_), 0);
    EXPECT_EQ(info.videoStreamCount, -1);
    EXPECT_EQ(GetHandleSlotWord(stream_, 6), 1);
    Run(c.stream->system, 997);
    EXPECT_EQ(D().videoStreamCount, c.videos);
    EXPECT_EQ(D().audioStreamCount, c.audios);
    EXPECT_EQ(info.videoStreamCount, c.videos);
    EXPECT_EQ(info.audioStreamCount, c.audios);
    EXPECT_EQ(info.streamRate, FirstMuxRate(c.stream->system));
    EXPECT_GT(info.streamRate, 0);
    EXPECT_EQ(GetHandleSlotWord(stream_, 6), c.audio_on);
    EXPECT_EQ(GetHandleSlotWord(stream_, 5), 1) << "video was sent";
    video_.clear();
    audio_.clear();
    stamps_.clear();
  }
}

// Once the input is complete and fully read, the output tracks are marked
// complete; the expected size is lowered to the byte limit, or without one
// to the track's size.
TEST_F(MovieDemux, TheOutputsCompleteOnceTheInputIsFullyRead) {
  struct Case {
    int32_t expected, limit;
    int32_t read;
    int32_t full;
  };
  const int32_t size = GetTrackBufferSize(stream_, 0);
  for (const Case& c : {Case{1000, 0, 999, 0}, Case{1000, 0, 1000, 1}, Case{1000, 500, 500, 1}, Case{1000, 500, 499, 0},
                        Case{size + 100, 0, size, 1}, Case{0, 0, 0, 1}}) {
    D().expectedInputSize = c.expected;
    D().inputByteLimit = c.limit;
    TrackOf(stream_, 0).block.input.suppliedBytes = c.read;
    EXPECT_EQ(InputFullyRead(stream_), c.full) << c.expected << " " << c.limit << " " << c.read;
  }
  TrackOf(stream_, 0).block.input.suppliedBytes = 1000;
  D().expectedInputSize = 1000;
  D().inputByteLimit = 0;
  StreamAt(stream_).streamState = 2;
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  EXPECT_EQ(AnyOutputComplete(stream_), 0) << "the input is not complete yet";
  SetTrackCompleted(stream_, 0, 1);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  for (int32_t track : {1, 2, 7}) EXPECT_EQ(GetTrackCompleted(stream_, track), 1) << track;
}

// System headers go into the snapshot by what they announce, at most 176
// bytes of each.
TEST_F(MovieDemux, SystemHeadersAreKeptInTheSnapshotTruncated) {
  D().snapshot = DemuxRecordOf(stream_) + kDemuxSnapshotOffset;
  auto& snap = *rex::GuestRef<DemuxHeaderSnapshot>(D().snapshot);
  std::memset(&snap, 0, sizeof(snap));
  const std::string video = SystemHeader(1, 0, 60);  // 12 + 180 bytes
  const std::string audio = SystemHeader(0, 1, 2);
  ASSERT_EQ(video.size(), 192u);
  const std::string bytes = Pack() + video + Pack() + audio + Pack() + Packet(0xE0, Filled(40, 'v'));
  Put(bytes, 0, bytes.size());
  SetTrackEndOfData(stream_, 0, 1);
  EXPECT_EQ(MovieDemuxStep(stream_), 0);
  EXPECT_EQ(snap.videoHeaderLength, kSnapshotHeaderBytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(snap.videoHeader), 176), video.substr(0, 176));
  EXPECT_EQ(snap.audioHeaderLength, int32_t(audio.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(snap.audioHeader), audio.size()), audio);
  EXPECT_EQ(D().demuxedBytes, bytes.size());
}

// A file queued behind the first: the snapshot the first file's
// information filled (and the stream layer completed) gives the second its
// sub-stream choice, first audio time and base time; the second file's own
// first audio time gives the file time offset. A stored header that no
// longer parses restores nothing.
TEST_F(MovieDemux, AFileQueuedTwiceKeepsTheFirstFilesChoiceAndTimeBase) {
  const vk8test::MpegStreams& s = TwoVideosOneAudio();
  ASSERT_TRUE(s.problem.empty());
  int64_t first_audio = std::numeric_limits<int64_t>::max();
  for (const auto& p : Reference(s.system)) {
    if (p.stream_id == 0xC0 && p.pts >= 0) first_audio = std::min(first_audio, p.pts);
  }
  ASSERT_LT(first_audio, std::numeric_limits<int64_t>::max());
  D().snapshot = DemuxRecordOf(stream_) + kDemuxSnapshotOffset;
  auto& snap = *rex::GuestRef<DemuxHeaderSnapshot>(D().snapshot);
  std::memset(&snap, 0, sizeof(snap));
  D().baseTime = 12345;
  Slot(29, -1);
  Slot(30, -1);
  StreamAt(stream_).streamState = 2;
  Run(s.system, 997);
  EXPECT_EQ(snap.firstAudioTimeAll, first_audio);
  EXPECT_EQ(snap.firstVideoSubstream, 0);
  EXPECT_EQ(snap.firstAudioSubstream, 0);
  EXPECT_EQ(snap.videoStreamCount, 2);
  EXPECT_EQ(snap.audioStreamCount, 1);
  EXPECT_EQ(snap.baseTime, 12345);
  EXPECT_EQ(snap.bytesPerSecond, FirstMuxRate(s.system) * 50);
  EXPECT_GT(snap.videoHeaderLength, 0);
  snap.valid = 1;  // the stream layer completes the snapshot

  // The second file's stream state starts again.
  const uint32_t parser = D().parser;
  DemuxReset(DemuxRecordOf(stream_));
  D().parser = parser;
  D().baseTime = 0;
  for (int32_t track : {0, 1, 2, 7}) SetTrackEndOfData(stream_, track, 0);
  ASSERT_EQ(RestoreHeaderSnapshot(stream_), 0);
  EXPECT_EQ(D().firstAudioTimeAll, first_audio);
  EXPECT_EQ(D().firstVideoSubstream, 0);
  EXPECT_EQ(D().baseTime, 12345);
  // Its headers parsed again: the counts are known before its own come.
  DemuxCollectStreamInfo(stream_);
  EXPECT_EQ(D().videoStreamCount, 2);
  // The second file's audio starts later; its video is sub-stream 1 and 0.
  const int64_t later = first_audio + 90000;
  const std::string second = Pack() + SystemHeader(2, 1, 3) + Packet(0xE1, StartCode(0xB3) + Filled(60, '1')) +
                             Packet(0xC0, Filled(64, 'a'), later) + Packet(0xE0, StartCode(0xB3) + Filled(60, '0'));
  video_.clear();
  Run(second, second.size());
  EXPECT_EQ(D().fileTimeOffset, later - first_audio);
  EXPECT_EQ(D().firstAudioTimeAll, first_audio) << "the first file's stays the smallest";
  EXPECT_EQ(D().firstAudioTimeFile, later);
  EXPECT_EQ(snap.firstAudioTimeAll, first_audio) << "a valid snapshot is kept";
  // With slot 55 clear a cycle starts at the first sub-stream seen: the
  // first file's 0, not this file's first packet's 1.
  EXPECT_EQ(D().firstVideoSubstream, 0);

  // A stored header that no longer parses: nothing is restored.
  snap.videoHeader[3] = 0x00;
  D().firstVideoSubstream = 7;
  EXPECT_EQ(RestoreHeaderSnapshot(stream_), kDemuxErrorSnapshot);
  EXPECT_EQ(D().firstVideoSubstream, 7);
  EXPECT_EQ(StreamAt(stream_).errors.firstError, kDemuxErrorSnapshot);
}

}  // namespace
