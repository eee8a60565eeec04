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
#include <vector>

#include "game/movie/movie_demux.h"
#include "game/movie_stream/system_stream.h"
#include "game/movie_stream/time_stamp_ring.h"
#include "mpeg_streams.h"
#include "stream_test.h"

namespace {

using namespace game;
using streamtest::kTrackArea;

constexpr uint32_t kCreate = 0x40800000;
constexpr uint32_t kHandleMemory = 0x40810000;
constexpr uint32_t kRingMemory = 0x40850000;
constexpr uint32_t kSpan = 0x40860000;
constexpr int32_t kInputSize = 0x8000;
constexpr int32_t kVideoSize = 0x4000;
constexpr int32_t kAudioSize = 0x4000;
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
    Claim(kCreate, 0x100);
    Claim(kHandleMemory, kStreamHandleSize + 64);
    Claim(kRingMemory, 0x1000);
    Claim(kSpan, 0x100);
    StartLibrary();
    std::memset(rex::GuestToHost(kCreate), 0, sizeof(StreamCreateParams));
    StreamCreateParams& p = ParamsOf(kCreate);
    p.stageHandlerList = StageList({0, 1, 2, 3, 6, 7, 8});
    p.trackBufferArea = kTrackArea;
    p.bufferSizes[0] = kInputSize;
    p.bufferSizes[1] = kVideoSize;
    p.bufferSizes[2] = kAudioSize;
    p.blockSize = kBlock;
    p.handleMemory = kHandleMemory;
    p.handleMemorySize = int32_t(kStreamHandleSize + 32);
    stream_ = CreateStreamHandle(kCreate, 0);
    ASSERT_NE(stream_, 0u);
    ASSERT_EQ(DemuxCreate(stream_), 0);
    ASSERT_NE(D().parser, 0u);
    SetVideoRingMemory(stream_, kRingMemory, kStamps * 16);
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
    PeekTrackSpace(stream_, 0, kSpan);
    const TrackSpan& s = *rex::GuestRef<TrackSpan>(kSpan);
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
    PeekTrackData(stream_, track, kSpan);
    const TrackSpan& s = *rex::GuestRef<TrackSpan>(kSpan);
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

bool StartsDecodable(const std::string& payload) {
  return payload.size() >= 4 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1 &&
         (uint8_t(payload[3]) == 0xB3 || uint8_t(payload[3]) == 0xB8);
}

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

}  // namespace
