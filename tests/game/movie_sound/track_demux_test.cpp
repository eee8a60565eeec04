// The interleaved track container's header reader and the track
// demultiplexer: headers the tests craft, containers of padded chunks fed
// into an input ring in pieces while the pump runs, the end chunk, headerless
// data, and chunks that wait or can never move.
#include "game/movie_sound/track_demux.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/media_platform/media_core.h"
#include "game/media_platform/media_globals.h"
#include "game/movie_sound/sound_player.h"
#include "game/movie_sound/stream_buffers.h"
#include "guest_test.h"
#include "track_containers.h"

namespace {

using namespace game;
using vk8test::ContainerHeaderLayout;
using vk8test::MakeContainerHeader;
using vk8test::MakeDataChunk;
using vk8test::MakeEndChunk;
using vk8test::TrackBytes;

// The 0x30000 bytes claimed from here also cover kParsed, kTrackDemuxSpan and kBufferArray, so
// those three have no claim of their own. Test data written here must stay under 0x10000 bytes or
// it runs into kParsed.
constexpr uint32_t kData = 0x40000000;      // a header to parse
constexpr uint32_t kParsed = 0x40010000;    // the ContainerHeader read
constexpr uint32_t kTrackDemuxSpan = 0x40020000;
constexpr uint32_t kBufferArray = 0x40020100;
constexpr uint32_t kInputArea = 0x40100000;
constexpr uint32_t kTrackAreas = 0x40200000;
// The player's input ring and track rings.
constexpr int32_t kInputSize = 81000;
// Ring and overhang together take 81000 + 8192 = 89192 bytes, inside the 0x20000 (131072) claimed
// at kInputArea. Growing either one means checking that claim.
constexpr int32_t kInputOverhang = 8192;
constexpr int32_t kTrackSize = 8192;
constexpr int32_t kTrackOverhang = 64;
// Room for one track ring with its overhang: 8192 + 64 = 8256 bytes in a stride of 16384. SetUp
// claims four strides, so Start can lay out at most four tracks.
constexpr uint32_t kTrackStride = 0x4000;

// The smallest usual layout: one region, one extra and `count` equal stereo tracks. Tests change
// single fields of it before building the bytes.
ContainerHeaderLayout Tracks(int count) {
  ContainerHeaderLayout layout;
  layout.regions = {{0, 0, 0, 0}};
  layout.extras = {{0, 1, 0, 0}};
  for (int i = 0; i < count; ++i) layout.tracks.push_back({48000, 2});
  return layout;
}

// Sets up the guest memory, routines and tables that the demultiplexer needs, and plays both of
// its neighbours: Feed is the producer that fills the input ring, Drain the consumer that empties
// the track rings.
class TrackDemuxTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&RegisterMediaPlatformRoutines);
    vk8test::InstallRoutines(&RegisterMovieSoundRoutines);
    // The blocks are claimed before the Write and Init calls below put anything into them.
    for (uint32_t block : {kMediaPlatformDataBlock, kStreamBufferDataBlock, kMovieSoundTablesBlock}) {
      Claim(block, kOwnDataBlockSize);
    }
    Claim(kContainerSignatureAddress, kContainerSignatureLength);
    Claim(kData, 0x30000);
    Claim(kInputArea, 0x20000);
    Claim(kTrackAreas, kTrackStride * 4);
    WriteMediaPlatformData();
    WriteMovieSoundData();
    WriteContainerSignature();
    InitRingStreamBuffers();
    InitMemoryStreamBuffers();
    // Comes after both kinds of stream buffer are set up; TearDown ends the three in the opposite
    // order.
    InitDemultiplexerTable();
  }
  void TearDown() override {
    FinalizeDemultiplexerTable();
    FinalizeMemoryStreamBuffers();
    FinalizeRingStreamBuffers();
    GuestMemoryTest::TearDown();
  }

  // A demultiplexer over the player's input ring and `tracks` track rings,
  // started.
  uint32_t Start(int tracks, int32_t input_size = kInputSize, int32_t track_size = kTrackSize) {
    // Replaces input_ and track_rings_ without destroying the previous rings, and the new ones lie
    // over the same guest memory. Tests that loop over Start therefore release the demultiplexer
    // and destroy its rings at the end of each pass.
    input_ = CreateRingStreamBuffer(kInputArea, input_size, kInputOverhang);
    track_rings_.clear();
    for (int i = 0; i < tracks; ++i) {
      track_rings_.push_back(CreateRingStreamBuffer(kTrackAreas + kTrackStride * uint32_t(i), track_size, kTrackOverhang));
      // Guest memory is big-endian, and the array holds one 32-bit buffer address per track: track
      // 1's is at 0x40020104. It is filled before CreateTrackDemultiplexer is given its address.
      WriteBE<uint32_t>(kBufferArray + 4 * uint32_t(i), track_rings_.back());
    }
    received_.assign(size_t(tracks), std::string());
    const uint32_t d = CreateTrackDemultiplexer(tracks, 0, kBufferArray);
    SetDemultiplexerInput(d, input_);
    StartTrackDemultiplexer(d);
    return d;
  }
  TrackDemultiplexer& D(uint32_t d) { return *GuestRef<TrackDemultiplexer>(d); }

  // Puts up to `most` bytes of the rest of `bytes` into the input; returns
  // how many it took.
  std::size_t Feed(uint32_t buffer, std::string_view bytes, std::size_t most) {
    // One region can be shorter than what was asked for, as at the ring's end, so the loop goes on
    // until `most` bytes are in, `bytes` is used up or no room is left.
    std::size_t put = 0;
    while (put < bytes.size() && put < most) {
      TakeRegion(buffer, 0, int32_t(std::min(bytes.size() - put, most - put)), kTrackDemuxSpan);
      const DataSpan room = *GuestRef<DataSpan>(kTrackDemuxSpan);
      // A full ring ends the feeding early, so a caller with more to send must go on from the
      // returned count, not from what it asked for.
      if (room.length <= 0) break;
      std::memcpy(GuestToHost(room.address), bytes.data() + put, size_t(int32_t(room.length)));
      // Side 0 of a buffer is free room and side 1 is unread data. Taking from 0 and putting to 1
      // makes the copied bytes readable; Drain goes the other way, from 1 to 0, to free them.
      PutRegion(buffer, 1, kTrackDemuxSpan);
      put += size_t(int32_t(room.length));
    }
    return put;
  }
  // Empties every track ring into received_.
  void Drain() {
    for (size_t i = 0; i < track_rings_.size(); ++i) {
      for (;;) {
        // The huge length asks for whatever can be had in one region; data that wrap around the
        // ring's end come in a further round.
        TakeRegion(track_rings_[i], 1, 1 << 30, kTrackDemuxSpan);
        const DataSpan data = *GuestRef<DataSpan>(kTrackDemuxSpan);
        if (data.length <= 0) break;
        received_[i].append(reinterpret_cast<const char*>(GuestToHost(data.address)), size_t(int32_t(data.length)));
        PutRegion(track_rings_[i], 0, kTrackDemuxSpan);
      }
    }
  }
  int32_t Unread() { return GetAvailable(input_, 1); }

  uint32_t input_ = 0;
  int callbacks_ = 0;
  std::vector<uint32_t> track_rings_;
  std::vector<std::string> received_;
  vk8test::LogCapture log_;
};

// --- The container header ---------------------------------------------------------

TEST_F(TrackDemuxTest, ContainerHeadersCraftedAndRefused) {
  // Builds a header from a fresh three-track layout with one change, so the cases cannot affect
  // each other.
  auto with = [](auto change) {
    ContainerHeaderLayout layout = Tracks(3);
    change(layout);
    return MakeContainerHeader(layout);
  };
  // Overwrites bytes in place, so the header keeps its size. It reaches values that the layout
  // builder would not produce by itself.
  auto patched = [](std::string bytes, std::size_t at, std::string_view with_bytes) {
    bytes.replace(at, with_bytes.size(), with_bytes);
    return bytes;
  };
  const std::string good = MakeContainerHeader(Tracks(3));
  std::string bad_signature = good;
  // The signature is the last thing in the header, so flipping one bit of the final byte spoils
  // the signature and nothing else.
  bad_signature.back() ^= 1;
  std::string tagged_data = good;
  tagged_data.replace(0, 4, "MUVP");
  const std::string signature(reinterpret_cast<const char*>(kContainerSignature), kContainerSignatureLength);
  struct Case {
    const char* what;
    std::string bytes;
    int32_t offered;
    int32_t expected;
  };
  // The length field at byte 4 leaves out the first 8 bytes. 0xFFFFFFF8 + 8 therefore wraps to 0,
  // and 0x10 gives a header of 24 bytes whose 6-byte signature would start at 18, inside the
  // leading 32 bytes. For the tables, a total of 102 puts the signature at 96, just where they
  // end, while 101 puts it at 95 and is refused. Ten regions end the tables at 240, far past a
  // total of 200.
  const std::vector<Case> cases = {
      {"whole", good, 6144, 6144},
      {"one byte short", good, 6143, -1},
      {"more bytes offered", good + std::string(100, 'x'), 6244, 6144},
      {"wrong signature", bad_signature, 6144, -1},
      {"wrong signature, more data", bad_signature + std::string(4000, 0), 10144, -1},
      {"data chunk tag", tagged_data, 6144, 0},
      {"no tag at all", std::string(6144, 'q'), 6144, 0},
      {"headerless but short", std::string(6143, 'q'), 6143, -1},
      {"declared past the bytes", with([](ContainerHeaderLayout& s) { s.totalLength = 8000; }), 6144,
       kContainerHeaderRefused},
      {"declared length wraps", patched(good, 4, "\xFF\xFF\xFF\xF8"), 6144, kContainerHeaderRefused},
      {"another length", with([](ContainerHeaderLayout& s) { s.totalLength = 4000; }), 6144, 4000},
      {"361 regions", with([](ContainerHeaderLayout& s) { s.regions.resize(361); }), 6144, kContainerHeaderRefused},
      {"360 regions", with([](ContainerHeaderLayout& s) { s.regions.resize(360); }), 6144, 6144},
      {"5 extras", with([](ContainerHeaderLayout& s) { s.extras.resize(5); }), 6144, kContainerHeaderRefused},
      {"33 tracks", with([](ContainerHeaderLayout& s) { s.tracks.resize(33); }), 6144, kContainerHeaderRefused},
      {"tables into the signature", with([](ContainerHeaderLayout& s) { s.totalLength = 200, s.regions.resize(10); }),
       6144, kContainerHeaderRefused},
      {"fixed fields into the signature", patched(patched(good, 4, std::string("\0\0\0\x10", 4)), 18, signature),
       6144, kContainerHeaderRefused},
      // One region, one extra and three tracks end at byte 96.
      {"tables end at the signature", with([](ContainerHeaderLayout& s) { s.totalLength = 102; }) + good, 6144, 102},
      {"tables one byte into it", with([](ContainerHeaderLayout& s) { s.totalLength = 101; }) + good, 6144,
       kContainerHeaderRefused},
  };
  for (const Case& c : cases) {
    // A fill that no case would write: if the first word still reads 0xAAAAAAAA after a negative
    // result, the parser left the output alone.
    std::memset(GuestToHost(kParsed), 0xAA, sizeof(ContainerHeader));
    WriteBytes(kData, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ParseContainerHeader(kData, c.offered, kParsed), c.expected) << c.what;
    if (c.expected < 0) {
      EXPECT_EQ(ReadBE<uint32_t>(kParsed), 0xAAAAAAAAu) << c.what << ": nothing written";
    }
    // Clears this case's bytes so that a shorter next case is not followed by leftovers of this
    // one.
    std::memset(GuestToHost(kData), 0, c.bytes.size());
  }
}

TEST_F(TrackDemuxTest, AHeaderIsReadFieldByField) {
  ContainerHeaderLayout layout = Tracks(0);
  layout.infoByte1 = 7;
  layout.infoByte2 = 9;
  layout.infoValue = 29970;
  layout.infoWord = -5;
  layout.regions = {{100, 200, 300, 400}, {-1, -2, -3, -4}};
  layout.extras = {{1, -2, 3, -4}, {5, 6, 7, 8}};
  layout.tracks = {{48000, 2}, {44100, 1}, {22050, 2}};
  const std::string bytes = MakeContainerHeader(layout);
  WriteBytes(kData, bytes.data(), bytes.size());
  std::memset(GuestToHost(kParsed), 0, sizeof(ContainerHeader));
  ASSERT_EQ(ParseContainerHeader(kData, 6144, kParsed), 6144);
  // A reference into guest memory, not a copy: the later parses into kParsed show through `h`
  // without reading it again.
  const ContainerHeader& h = *GuestRef<ContainerHeader>(kParsed);
  EXPECT_EQ(h.infoByte1, 7);
  EXPECT_EQ(h.infoByte2, 9);
  EXPECT_EQ(float(h.infoValue), 29970.0f);
  EXPECT_EQ(int32_t(h.infoWord), -5);
  EXPECT_EQ(int32_t(h.regionCount), 2);
  EXPECT_EQ(int32_t(h.regions[1].offset), -1);
  EXPECT_EQ(int32_t(h.regions[1].fourth), -4);
  EXPECT_EQ(int32_t(h.regions[0].size), 200);
  EXPECT_EQ(int32_t(h.extraCount), 2);
  EXPECT_EQ(int16_t(h.extras[0].values[3]), -4);
  EXPECT_EQ(int16_t(h.extras[1].values[0]), 5);
  EXPECT_EQ(h.trackCount, 3);
  EXPECT_EQ(int32_t(h.tracks[1].sampleRate), 44100);
  EXPECT_EQ(h.tracks[1].channelCount, 1);
  EXPECT_EQ(h.tracks[2].channelCount, 2);
  EXPECT_EQ(int32_t(h.tracks[3].sampleRate), 0) << "the others stay zero";
  // Negative counts (128 and more) give no entries.
  std::string negative = bytes;
  // The two regions of 16 bytes follow the first 32 bytes, which puts the extra count at byte 64.
  // It is a signed byte, so 0x80 reads as -128.
  negative[32 + 2 * 16] = char(0x80);
  // The track count follows the extras. With no extras read it is looked for 8 bytes after the
  // extra count, at 72, where the first extra used to be; with two extras of 8 bytes it would be
  // at 88.
  negative[32 + 2 * 16 + 8] = char(0xFF);
  WriteBytes(kData, negative.data(), negative.size());
  // Zeroed first, so the 0 expected in extras[0] shows that no entry was written; the earlier
  // parse had left a 1 there.
  std::memset(GuestToHost(kParsed), 0, sizeof(ContainerHeader));
  ASSERT_EQ(ParseContainerHeader(kData, 6144, kParsed), 6144);
  EXPECT_EQ(int32_t(h.extraCount), -128);
  EXPECT_EQ(h.trackCount, -1);
  EXPECT_EQ(int16_t(h.extras[0].values[0]), 0);
  // Headerless data: the defaults.
  std::memset(GuestToHost(kData), 'x', 6144);
  // Filled with 0xAA so that the zeros checked below must have been written by the parser as
  // defaults and cannot be left over.
  std::memset(GuestToHost(kParsed), 0xAA, sizeof(ContainerHeader));
  ASSERT_EQ(ParseContainerHeader(kData, 6144, kParsed), 0);
  EXPECT_EQ(int32_t(h.regionCount), 1);
  EXPECT_EQ(int32_t(h.regions[0].size), 0);
  EXPECT_EQ(int32_t(h.extraCount), 1);
  EXPECT_EQ(int16_t(h.extras[0].values[1]), 1);
  EXPECT_EQ(h.trackCount, 1);
  EXPECT_EQ(int32_t(h.tracks[0].sampleRate), 0);
  EXPECT_EQ(h.infoByte1, 0);
  // A chunk header needs 16 bytes.
  const std::string chunk = MakeDataChunk(5, "abcd", 3, -9);
  WriteBytes(kData, chunk.data(), chunk.size());
  EXPECT_EQ(ParseChunkHeader(kData, 15, kParsed), 0);
  ASSERT_EQ(ParseChunkHeader(kData, 16, kParsed), 16);
  const ChunkHeader& c = *GuestRef<ChunkHeader>(kParsed);
  EXPECT_EQ(uint32_t(c.tag), kContainerDataTag);
  EXPECT_EQ(uint32_t(c.length), 4u + 3u + 8u);
  EXPECT_EQ(c.track, 5);
  EXPECT_EQ(int16_t(c.payloadLength), 4);
  EXPECT_EQ(int32_t(c.tailValue), -9);
}

// --- The header phase -----------------------------------------------------------

TEST_F(TrackDemuxTest, TheHeaderPhaseWaitsFor6144BytesEvenForHeaderlessData) {
  for (const bool headerless : {false, true}) {
    SCOPED_TRACE(headerless ? "headerless" : "container");
    const std::string header = headerless ? TrackBytes(0, 6144) : MakeContainerHeader(Tracks(2));
    const uint32_t d = Start(2);
    // Stands in for a guest callback: r3 carries the value given to SetDemultiplexerCallback, r4
    // the address of the header inside the demultiplexer. It captures `d` by reference, so it is
    // valid only within this pass of the loop.
    const uint32_t callback = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, 0x5150u);
      EXPECT_EQ(ctx.r4.u32, d + offsetof(TrackDemultiplexer, header));
      EXPECT_EQ(GetContainerTrackCount(d), 2) << "the header is read before the call";
      ++callbacks_;
    });
    SetDemultiplexerCallback(d, callback, 0x5150);
    Feed(input_, header, 6143);
    // Repeated pumps one byte short of the header must change nothing; a partial read that was not
    // given back would show in Unread.
    for (int i = 0; i < 3; ++i) PumpTrackDemultiplexers();
    EXPECT_EQ(D(d).state, kDemuxHeader);
    EXPECT_EQ(Unread(), 6143) << "nothing consumed";
    Feed(input_, std::string_view(header).substr(6143), 1);
    // Four bytes past the header show exactly how much is consumed: 4 stay behind a container
    // header, all 6148 stay for headerless data.
    Feed(input_, "0123", 4);
    StepTrackDemultiplexer(d);
    EXPECT_EQ(D(d).state, kDemuxTransfer);
    EXPECT_EQ(GetContainerMode(d), headerless ? kContainerHeaderless : kContainerWithHeader);
    EXPECT_EQ(Unread(), headerless ? 6148 : 4) << "a header is consumed whole, headerless data not at all";
    EXPECT_EQ(callbacks_, headerless ? 0 : 1);
    if (headerless) {
      // The 6148 bytes fit into track 0's ring of 8192, so a single transfer step moves them all.
      StepTrackDemultiplexer(d);
      Drain();
      EXPECT_EQ(received_[0], header + "0123") << "headerless data go to track 0 unchanged";
      EXPECT_EQ(received_[1], "");
      EXPECT_EQ(D(d).state, kDemuxTransfer) << "headerless data never end by themselves";
    }
    // The pump takes no handle, so this demultiplexer is released before its rings go and the next
    // pass builds new ones over the same memory.
    ReleaseTrackDemultiplexer(d);
    DestroyStreamBuffer(input_);
    for (uint32_t ring : track_rings_) DestroyStreamBuffer(ring);
    callbacks_ = 0;
  }
}

TEST_F(TrackDemuxTest, AHeaderOfAnotherLengthStopsWithTheInputUntouched) {
  struct Case {
    const char* what;
    std::string header;
    const char* report;
  };
  // The header phase takes 6144 bytes and accepts only a header of just that length. 2048 parses
  // well but differs, 7000 reaches past the bytes taken, and 40 tracks exceed the limit of 32. The
  // short header gets 5000 bytes behind it because with fewer than 6144 in the ring the phase
  // would go on waiting.
  ContainerHeaderLayout shorter = Tracks(1), longer = Tracks(1), crowded = Tracks(1);
  shorter.totalLength = 2048;
  longer.totalLength = 7000;
  crowded.tracks.resize(40);
  const Case cases[] = {
      {"shorter", MakeContainerHeader(shorter) + std::string(5000, 'x'),
       "track demultiplexer: the container header's length (found / taken) is 2048 / 6144"},
      {"longer", MakeContainerHeader(longer), "a container header that cannot be read whole"},
      {"40 tracks", MakeContainerHeader(crowded), "a container header that cannot be read whole"},
  };
  for (const Case& c : cases) {
    const uint32_t d = Start(1);
    Feed(input_, c.header, c.header.size());
    StepTrackDemultiplexer(d);
    EXPECT_EQ(D(d).state, kDemuxError) << c.what;
    EXPECT_EQ(Unread(), int32_t(c.header.size())) << c.what;
    EXPECT_EQ(GetRingBufferCounter(input_, 1, 0), 0u) << c.what << ": the region went back";
    EXPECT_TRUE(log_.Contains(c.report)) << c.what;
    // A further step with the same input shows that the error state is final: nothing is parsed
    // again and nothing consumed.
    StepTrackDemultiplexer(d);
    EXPECT_EQ(Unread(), int32_t(c.header.size())) << c.what << ": state 4 does nothing";
    ReleaseTrackDemultiplexer(d);
    DestroyStreamBuffer(input_);
    for (uint32_t ring : track_rings_) DestroyStreamBuffer(ring);
  }
}

// --- Chunk transfer -------------------------------------------------------------

struct ChunkPlan {
  uint8_t track;
  int32_t payload;
  int32_t padding;
};

// Two tracks of padded chunks of many lengths through the player's input
// ring in pieces of one size: each track ring holds exactly its chunks' P
// bytes, in order, and the end chunk ends the transfer.
TEST_F(TrackDemuxTest, PaddedChunksOfTwoTracksArriveExactlyInAnyPieces) {
  std::vector<ChunkPlan> plan;
  for (int i = 0; i < 40; ++i) {
    // Tracks alternate, payloads run from 1 to 3000 bytes and padding from 0 to 699. For i = 1
    // that is track 1 with 1 + 977 = 978 bytes and 131 of padding.
    plan.push_back({uint8_t(i % 2), 1 + (i * 977) % 3000, (i * 131) % 700});
    // Chunks nearly as long as the input ring's overhang, their payloads
    // nearly a whole track ring.
    if (i % 7 == 3) plan.push_back({uint8_t(i % 2), 8000, 100});
  }
  std::string container = MakeContainerHeader(Tracks(2));
  std::string expected[2];
  // Each track's bytes go on from where its last chunk stopped, so a lost, repeated or swapped
  // chunk shows in the comparison.
  std::size_t offsets[2] = {0, 0};
  int32_t last_tail = 0;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const ChunkPlan& c = plan[i];
    const std::string payload = TrackBytes(c.track, size_t(c.payload), offsets[c.track]);
    offsets[c.track] += payload.size();
    expected[c.track] += payload;
    // The tail values are 0, 10, 20 and so on. They avoid -1, which would make a step run the
    // transfer a second time.
    last_tail = int32_t(i) * 10;
    container += MakeDataChunk(c.track, payload, c.padding, last_tail);
  }
  container += MakeEndChunk();
  // Single bytes split the header and the chunks at each possible place, 997 falls out of step
  // with the chunk lengths, and 8000 brings several small chunks at once.
  for (const std::size_t piece : {std::size_t(1), std::size_t(997), std::size_t(8000)}) {
    SCOPED_TRACE(piece);
    const uint32_t d = Start(2);
    std::size_t fed = 0;
    int passes = 0;
    // The limit turns a stalled transfer into a failure instead of an endless loop. Pieces of one
    // byte need at least one pass per byte; the container has at most 203440 bytes before its end
    // chunk, so 400000 leaves ample room.
    while (D(d).state < kDemuxEnd && passes < 400000) {
      fed += Feed(input_, std::string_view(container).substr(fed), piece);
      PumpTrackDemultiplexers();
      Drain();
      ++passes;
    }
    EXPECT_EQ(D(d).state, kDemuxEnd);
    EXPECT_EQ(fed, container.size());
    EXPECT_EQ(Unread(), 0);
    // Sizes are compared first, and the contents as a plain truth value, so a mismatch does not
    // print tens of kilobytes.
    ASSERT_EQ(received_[0].size(), expected[0].size());
    EXPECT_TRUE(received_[0] == expected[0]);
    ASSERT_EQ(received_[1].size(), expected[1].size());
    EXPECT_TRUE(received_[1] == expected[1]);
    ReleaseTrackDemultiplexer(d);
    DestroyStreamBuffer(input_);
    for (uint32_t ring : track_rings_) DestroyStreamBuffer(ring);
  }
}

TEST_F(TrackDemuxTest, GarbageIsDroppedAndASplitChunkWaits) {
  const uint32_t d = Start(2);
  const std::string a = MakeDataChunk(0, "first", 3, 11), b = MakeDataChunk(1, "second", 0, 22);
  // The 7 bytes of garbage lie between the header and the first tag, where the search must skip
  // them. The closing "MUV" is the start of b's own tag, whose rest is fed below.
  Feed(input_, MakeContainerHeader(Tracks(2)) + "garbage" + a + "MUV", 1 << 20);
  StepTrackDemultiplexer(d);  // the header
  // The result is the tail value of the last chunk moved, here a's 11, or kNoChunkAccepted when
  // none moved.
  EXPECT_EQ(DemultiplexChunks(d), 11);
  Drain();
  EXPECT_EQ(received_[0], "first");
  EXPECT_EQ(Unread(), 3) << "the start of a tag waits for its rest";
  // Half of the next chunk: nothing moves, nothing is consumed.
  Feed(input_, b.substr(3, 10), 10);
  // Now 3 + 10 = 13 bytes of b are there, fewer than the 16 of a chunk header, so even its length
  // cannot be read yet.
  EXPECT_EQ(DemultiplexChunks(d), kNoChunkAccepted);
  EXPECT_EQ(Unread(), 13);
  // The remaining 9 bytes complete b's 22: 16 of header and 6 of payload, without padding.
  Feed(input_, b.substr(13), b.size());
  EXPECT_EQ(DemultiplexChunks(d), 22);
  Drain();
  EXPECT_EQ(received_[1], "second");
  // A region without any tag is dropped whole.
  Feed(input_, "no tag in here", 100);
  EXPECT_EQ(DemultiplexChunks(d), kNoChunkAccepted);
  EXPECT_EQ(Unread(), 0);
  EXPECT_EQ(D(d).state, kDemuxTransfer);
}

TEST_F(TrackDemuxTest, TheEndChunkEndsUnlessMoreDataFollowAndContinueIsSet) {
  struct Case {
    bool more, continue_after_end;
    uint8_t state;
    bool continue_left;
  };
  // Only the last combination carries on. In the second the flag is set but nothing follows the
  // end chunk, so the transfer ends and the flag reads zero afterwards.
  for (const Case c : {Case{false, false, kDemuxEnd, false}, Case{false, true, kDemuxEnd, false},
                       Case{true, false, kDemuxEnd, false}, Case{true, true, kDemuxTransfer, true}}) {
    SCOPED_TRACE(testing::Message() << c.more << c.continue_after_end);
    const uint32_t d = Start(1);
    SetDemultiplexerContinue(d, c.continue_after_end ? 1 : 0);
    std::string bytes = MakeContainerHeader(Tracks(1)) + MakeDataChunk(0, "one", 0) + MakeEndChunk();
    // The loose bytes after the end chunk check that a continued transfer looks for the next tag
    // and does not expect a chunk right there.
    if (c.more) bytes += "skipped" + MakeDataChunk(0, "two", 2);
    Feed(input_, bytes, bytes.size());
    for (int step = 0; step < 3; ++step) StepTrackDemultiplexer(d);  // the header, "one", the end chunk
    EXPECT_EQ(D(d).state, c.state);
    EXPECT_EQ(D(d).continueAfterEnd != 0, c.continue_left);
    // In the continued case this step moves "two"; in the other three the state is the end and
    // nothing more may arrive.
    StepTrackDemultiplexer(d);
    Drain();
    EXPECT_EQ(received_[0], c.continue_left ? "onetwo" : "one") << "after the end chunk, from its next tag on";
    ReleaseTrackDemultiplexer(d);
    DestroyStreamBuffer(input_);
    DestroyStreamBuffer(track_rings_[0]);
  }
}

TEST_F(TrackDemuxTest, ACallMovesAtMostOneChunkPerDeclaredTrack) {
  const uint32_t d = Start(3);
  std::string bytes = MakeContainerHeader(Tracks(3));
  // The tracks alternate 0, 1, 0 and the tail value is the chunk's index. A limit of three chunks
  // thus gives track 0 the first and third, track 1 the second, and a result of 2.
  for (int i = 0; i < 7; ++i) bytes += MakeDataChunk(uint8_t(i % 2), std::string(10, char('a' + i)), 0, i);
  Feed(input_, bytes, bytes.size());
  StepTrackDemultiplexer(d);
  EXPECT_EQ(DemultiplexChunks(d), 2) << "three chunks, whatever their tracks";
  Drain();
  EXPECT_EQ(received_[0], std::string(10, 'a') + std::string(10, 'c'));
  EXPECT_EQ(received_[1], std::string(10, 'b'));
  // A tail value of -1 runs the transfer once more in the same step.
  const uint32_t one = Start(1);
  std::string minus = MakeContainerHeader(Tracks(1));
  for (int i = 0; i < 4; ++i) minus += MakeDataChunk(0, std::string(1, char('p' + i)), 0, -1);
  Feed(input_, minus, minus.size());
  StepTrackDemultiplexer(one);
  // The second step is the transfer. "p" ends with -1, so the transfer runs again and moves "q";
  // that also ends with -1, but there is no third run, and "r" and "s" stay in the input.
  StepTrackDemultiplexer(one);
  Drain();
  EXPECT_EQ(received_[0], "pq") << "twice, and only twice";
}

TEST_F(TrackDemuxTest, AFullTrackRingHoldsEveryTrackAndHoldStopsTheTransfer) {
  const uint32_t d = Start(2);
  // The first 5000 bytes leave 8192 - 5000 = 3192 free in track 0's ring, too few for the second
  // chunk. Chunks move strictly in input order, so the small one for track 1 is held up although
  // its own ring is empty.
  std::string bytes = MakeContainerHeader(Tracks(2));
  bytes += MakeDataChunk(0, std::string(5000, 'a'), 0) + MakeDataChunk(0, std::string(5000, 'b'), 0) +
           MakeDataChunk(1, std::string(10, 'c'), 0);
  Feed(input_, bytes, bytes.size());
  StepTrackDemultiplexer(d);
  StepTrackDemultiplexer(d);
  EXPECT_EQ(GetAvailable(track_rings_[0], 1), 5000);
  EXPECT_EQ(GetAvailable(track_rings_[1], 1), 0) << "the chunk behind the waiting one waits too";
  StepTrackDemultiplexer(d);
  EXPECT_EQ(GetAvailable(track_rings_[1], 1), 0);
  // Set before the drain makes room, so that `hold` is the only thing left that can keep the
  // waiting chunk from moving.
  D(d).hold = 1;
  Drain();
  StepTrackDemultiplexer(d);
  EXPECT_EQ(GetAvailable(track_rings_[0], 1), 0) << "held";
  D(d).hold = 0;
  // Two declared tracks allow two chunks in one call, so both waiting chunks move in this step.
  StepTrackDemultiplexer(d);
  Drain();
  EXPECT_EQ(received_[0], std::string(5000, 'a') + std::string(5000, 'b'));
  EXPECT_EQ(received_[1], std::string(10, 'c'));
}

// Chunks that could never move stop the transfer at once: reported, state 4,
// the input as it was.
TEST_F(TrackDemuxTest, ChunksThatCanNeverMoveStopTheTransfer) {
  // Overwrites the big-endian length at bytes 4 to 7 and leaves the chunk's real size alone: 90000
  // is stored as 00 01 5F 90.
  auto with_length = [](std::string chunk, uint32_t length) {
    for (int i = 0; i < 4; ++i) chunk[4 + std::size_t(i)] = char(length >> (24 - 8 * i));
    return chunk;
  };
  std::string short_payload = MakeDataChunk(0, "abcdef", 0);
  short_payload[11] = 7;  // P 7 in a payload of 6
  struct Case {
    const char* what;
    std::string chunk;
    const char* report;
  };
  // No amount of waiting helps these. Only tracks 0 and 1 have buffers, a length of 4 does not
  // even cover the 8 header bytes it counts, 90000 + 8 exceeds the ring's 81000, 0xFFFFFFFC + 8
  // wraps to 4, and a payload of 8193 exceeds even an empty track ring of 8192.
  const Case cases[] = {
      {"a track without a buffer", MakeDataChunk(2, "x", 0), "a chunk for a track without a buffer"},
      {"L below 8", with_length(MakeDataChunk(0, "abcdef", 0), 4), "shorter than its header or longer than its input"},
      {"L + 8 past the input ring", with_length(MakeDataChunk(0, "ab", 0), 90000),
       "shorter than its header or longer than its input"},
      {"L + 8 wrapping", with_length(MakeDataChunk(0, "ab", 0), 0xFFFFFFFC),
       "shorter than its header or longer than its input"},
      {"P above the track ring's size", MakeDataChunk(1, std::string(8193, 'z'), 0),
       "a chunk's payload larger than its track's buffer"},
      {"payload shorter than P", short_payload, "a chunk shorter than its payload length"},
  };
  for (const Case& c : cases) {
    const uint32_t d = Start(2);
    // The good chunk in front shows that what came before the bad one is still delivered. Both are
    // reached in one transfer step, since two declared tracks allow two chunks.
    const std::string bytes = MakeContainerHeader(Tracks(2)) + MakeDataChunk(1, "ok", 1) + c.chunk;
    Feed(input_, bytes, bytes.size());
    StepTrackDemultiplexer(d);
    StepTrackDemultiplexer(d);
    EXPECT_EQ(D(d).state, kDemuxError) << c.what;
    EXPECT_EQ(Unread(), int32_t(c.chunk.size())) << c.what << ": the chunk stays in the input";
    EXPECT_TRUE(log_.Contains(c.report)) << c.what;
    Drain();
    EXPECT_EQ(received_[1], "ok") << c.what;
    ReleaseTrackDemultiplexer(d);
    DestroyStreamBuffer(input_);
    for (uint32_t ring : track_rings_) DestroyStreamBuffer(ring);
  }
}

TEST_F(TrackDemuxTest, HeaderlessInputLargerThanTrackZerosRoomIsCopiedInPart) {
  const uint32_t d = Start(1);
  const std::string bytes = TrackBytes(3, 20000);
  Feed(input_, bytes, bytes.size());
  StepTrackDemultiplexer(d);
  ASSERT_EQ(GetContainerMode(d), kContainerHeaderless);
  StepTrackDemultiplexer(d);
  EXPECT_EQ(GetAvailable(track_rings_[0], 1), kTrackSize);
  EXPECT_EQ(Unread(), 20000 - kTrackSize);
  // Of 20000 bytes 8192 have moved and 11808 are left, which takes at least two more steps of up
  // to 8192 each. Every step needs the drain before it, as the ring was left full.
  for (int i = 0; i < 4; ++i) {
    Drain();
    StepTrackDemultiplexer(d);
  }
  Drain();
  EXPECT_TRUE(received_[0] == bytes);
}

// A memory block as the input: the whole container is there at once.
TEST_F(TrackDemuxTest, AMemoryBlockInputIsSplitAlike) {
  const std::string bytes = MakeContainerHeader(Tracks(2)) + MakeDataChunk(1, "from memory", 4) +
                            MakeDataChunk(0, "zero", 0) + "MU";
  WriteBytes(kData, bytes.data(), bytes.size());
  const uint32_t d = Start(2);
  const uint32_t block = CreateMemoryStreamBuffer(kData, int32_t(bytes.size()));
  // Replaces the ring that Start attached, before the first step has read anything from it. Unread
  // still looks at that ring, so the check at the end asks the block itself.
  SetDemultiplexerInput(d, block);
  StepTrackDemultiplexer(d);
  StepTrackDemultiplexer(d);
  // The first step takes the header, the second both chunks, and this one finds only "MU", which
  // it must leave in place.
  StepTrackDemultiplexer(d);
  Drain();
  EXPECT_EQ(received_[0], "zero");
  EXPECT_EQ(received_[1], "from memory");
  EXPECT_EQ(D(d).state, kDemuxTransfer);
  EXPECT_EQ(GetAvailable(block, 1), 2) << "the start of a tag stays";
}

// --- The table --------------------------------------------------------------------

TEST_F(TrackDemuxTest, TheTableIsReferenceCountedAndRecordsAreReused) {
  std::vector<uint32_t> records;
  for (uint32_t i = 0; i < kTrackDemultiplexerCount; ++i) {
    records.push_back(CreateTrackDemultiplexer(1, 0, kBufferArray));
    ASSERT_NE(records.back(), 0u);
  }
  EXPECT_EQ(CreateTrackDemultiplexer(1, 0, kBufferArray), 0u) << "four records";
  // The table is still full, so a result of 0 alone would not show that 33 is refused for its
  // value; the logged report does.
  EXPECT_EQ(CreateTrackDemultiplexer(33, 0, kBufferArray), 0u);
  EXPECT_TRUE(log_.Contains("a track count outside 0 to 32"));
  ReleaseTrackDemultiplexer(records[2]);
  EXPECT_EQ(D(records[2]).inUse, 0);
  EXPECT_EQ(CreateTrackDemultiplexer(1, 0, kBufferArray), records[2]);
  // Restarting keeps the input, the buffers and the mode.
  D(records[0]).containerMode = kContainerHeaderless;
  D(records[0]).counters[1] = 5;
  // Not a real buffer. The address is only stored and compared here, so no step or pump may run on
  // this record.
  SetDemultiplexerInput(records[0], 0x1234);
  StartTrackDemultiplexer(records[0]);
  EXPECT_EQ(D(records[0]).state, kDemuxHeader);
  EXPECT_EQ(int32_t(D(records[0]).counters[1]), 0);
  EXPECT_EQ(GetContainerMode(records[0]), kContainerHeaderless);
  EXPECT_EQ(uint32_t(D(records[0]).input), 0x1234u);
  StopTrackDemultiplexer(records[0]);
  EXPECT_EQ(D(records[0]).state, kDemuxIdle);
  // Two starts and one end keep the records; the second end zeroes them.
  InitDemultiplexerTable();
  FinalizeDemultiplexerTable();
  EXPECT_EQ(D(records[1]).inUse, 1);
  FinalizeDemultiplexerTable();
  EXPECT_EQ(D(records[1]).inUse, 0);
  InitDemultiplexerTable();  // TearDown's end balances it
}

}  // namespace
