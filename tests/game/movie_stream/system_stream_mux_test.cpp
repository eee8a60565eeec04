// The demultiplexer over whole streams of libavformat's MPEG-1 muxer: the
// packets, their time stamps and payloads are libavformat's demultiplexer's.
#include "game/movie_stream/video_decoder.h"
#include "mpeg_streams.h"
#include "system_stream_test.h"

namespace {

using namespace game;
using namespace systemtest;

// A pts or dts of -1 means that the packet header carried no such time stamp.
struct OurPacket {
  int stream_id;
  int64_t pts, dts;
  std::string payload;
};

// Walks the stream as a movie layer does: RunDemux at each unit, the
// payload taken after the consumed bytes, padding dropped.
std::vector<OurPacket> Walk(uint32_t object, uint32_t data, uint32_t size, uint32_t words) {
  std::vector<OurPacket> packets;
  uint32_t at = data;
  const uint32_t end = data + size;
  // A start code takes four bytes, and RunDemux parses nothing from fewer, so a shorter rest could
  // not move the walk on.
  while (at + 4 <= end) {
    RunDemux(object, at, int32_t(end - at), words, words + 4);
    const int32_t consumed = rex::Load<int32_t>(words);
    const uint32_t flags = rex::Load<uint32_t>(words + 4);
    // The consumed count covers the headers up to the payload, so `at` now points at the payload's
    // first byte.
    at += uint32_t(consumed);
    if ((flags & StartCodeEnd) != 0 && (flags & StartCodePacket) == 0) break;
    // Without a whole packet the object's packet information still describes an earlier one, and
    // its length would lead the walk astray.
    if ((flags & StartCodePacket) == 0 || (flags & StartCodeIncomplete) != 0) {
      ADD_FAILURE() << "no packet at " << (at - data) << ", flags " << flags;
      break;
    }
    GetPacketInfo(object, words + 16);
    const PacketInfo& p = *rex::GuestRef<PacketInfo>(words + 16);
    const uint32_t length = uint32_t(int32_t(p.payloadLength));
    if (p.kind != PacketKindPadding) {
      packets.push_back({int32_t(p.streamId), p.pts, p.dts,
                         std::string(reinterpret_cast<const char*>(rex::GuestToHost(at)), length)});
    }
    // A padding payload is stepped over too; otherwise the next call would begin inside its filler
    // bytes.
    at += length;
  }
  return packets;
}

TEST_F(SystemStream, ALibavformatStreamSplitsIntoLibavformatsPackets) {
  for (const bool audio : {false, true}) {
    vk8test::MpegStreamOptions options;
    options.pictures = 60;
    options.width = 160;
    options.height = 112;
    options.audio = audio;
    const vk8test::MpegStreams made = vk8test::MakeSystemStream(options);
    ASSERT_TRUE(made.problem.empty()) << made.problem;
    // The copy into guest memory below has no bound of its own, so the stream has to fit the
    // region claimed at kData.
    ASSERT_LT(made.system.size(), kDataBytes);
    std::string problem;
    const std::vector<vk8test::DemuxedPacket> reference = vk8test::DemuxWithLibavformat(made.system, problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_GT(reference.size(), 10u);

    // NewObject sets up the pool again, so the second pass starts with no time stamps or bounds
    // left from the first.
    const uint32_t object = NewObject();
    std::memcpy(rex::GuestToHost(kData), made.system.data(), made.system.size());
    const std::vector<OurPacket> ours = Walk(object, kData, uint32_t(made.system.size()), kWords);
    ASSERT_EQ(ours.size(), reference.size()) << "audio " << audio;
    std::string joined;
    for (size_t i = 0; i < ours.size(); ++i) {
      const OurPacket& o = ours[i];
      const vk8test::DemuxedPacket& r = reference[i];
      EXPECT_EQ(o.stream_id, r.stream_id) << i;
      EXPECT_EQ(o.pts, r.pts) << i;
      // libavformat gives a packet with a PTS alone that PTS as its DTS.
      EXPECT_EQ(o.dts >= 0 ? o.dts : o.pts, r.dts) << i;
      EXPECT_EQ(o.payload.size(), r.payload.size()) << i;
      EXPECT_TRUE(o.payload == r.payload) << i;
      // 0xE0 is the first video stream id; audio payloads stay out, so the result can be compared
      // with the encoder's video alone.
      if (o.stream_id == 0xE0) joined += o.payload;
    }
    EXPECT_TRUE(joined == made.video) << "the video payloads join into the encoded stream";
    // The joined stream holds the 60 pictures.
    std::memcpy(rex::GuestToHost(kData), joined.data(), joined.size());
    int pictures = 0;
    // The search resumes four bytes after a hit so that the same picture code is not counted
    // twice; a result of 0 means none is left.
    for (uint32_t at = kData, end = kData + uint32_t(joined.size()); at < end;) {
      const uint32_t found = FindNextStartCode(at, int32_t(end - at), kStartPicture);
      if (found == 0) break;
      ++pictures;
      at = found + 4;
    }
    EXPECT_EQ(pictures, 60);
  }
}

}  // namespace
