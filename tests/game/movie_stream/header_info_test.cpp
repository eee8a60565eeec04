// The stream handle's movie header information: the header packet taken
// from the demultiplexed payloads, the digest, the attached record's copy;
// and the attached playback information's data rate.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_stream/attached_info.h"
#include "game/movie_stream/header_info.h"
#include "movie_header_test.h"
#include "scene_movie.h"
#include "stream_test.h"

namespace {

using namespace game;
using namespace streamtest;
using headertest::Block;
using headertest::HeaderBlock;

// Fixture for one stream handle. A test writes a header block into the guest buffer with Put,
// offers its payload with Offer as the demultiplexer would, then reads the digest through Info()
// and the kept flag through Stored().
class HeaderInfo : public StreamLayer {
 protected:
  static constexpr uint32_t kBuffer = 0x40700000;
  static constexpr uint32_t kAttached = 0x40710000;

  // The handle has to exist before its header flags are cleared and its sync block is set up.
  // Tests that change limitNumerator start from the values InitSyncBlock leaves here.
  void SetUp() override {
    StreamLayer::SetUp();
    Claim(kBuffer, 0x10000);
    Claim(kAttached, sizeof(AttachedPlaybackInfo));
    InitHeaderRegistry();
    stream_ = BuildStream({}, 0);
    ClearHeaderInfoFlags(HeaderInfoOf(stream_));
    InitSyncBlock(rex::HostToGuest(StreamAt(stream_).syncBlock));
  }
  MovieHeaderInfo& Info() { return HeaderInfoAt(HeaderInfoOf(stream_)); }
  // The bytes at the buffer's start; the payload follows `prefix` + 12.
  uint32_t Put(const Block& b, uint32_t offset = 0) {
    // No bounds check: offset plus block size must stay inside the 0x10000 bytes claimed for
    // kBuffer.
    std::memcpy(rex::GuestToHost(kBuffer + offset), b.data(), b.size());
    return kBuffer + offset;
  }
  // Offers the payload of the header pack at `at` (a 6-byte packet prefix).
  int32_t Offer(uint32_t at, int32_t length, int32_t prefix = 6, int32_t number = 2, uint32_t span = kBuffer) {
    // The payload starts after the 12-byte pack header and the packet prefix, so with the usual 6
    // bytes it is 18 bytes in, and a full block leaves 2048 - 18 = 2030 payload bytes. `span` is
    // the lowest address the look back for those headers may reach.
    return TakeHeaderPacket(stream_, number, at + 12 + uint32_t(prefix), length, kScratch, span);
  }
  // Reads the word the last Offer wrote: 1 when the header was kept, 0 when it was recognised but
  // one was already held. The tests read it only after an Offer that returned 1.
  int32_t Stored() { return Load<int32_t>(kScratch); }

  uint32_t stream_ = 0;
};

// Copies by length through iterators, so zero bytes inside the pack do not cut it short.
Block FolderHeader() {
  const std::string pack = gamefolder::SceneMovieHeaderPack();
  return Block(pack.begin(), pack.end());
}

TEST_F(HeaderInfo, TheFoldersHeaderPackIsTakenWithItsDigest) {
  // Both words are preset to non-zero values, so the zeros expected below prove that the digest
  // overwrites them.
  Info().audioByte25 = 55;  // the audio words come from the audio stream's descriptor
  Info().audioWord28 = 56;
  const uint32_t at = Put(FolderHeader());
  ASSERT_EQ(Offer(at, 2048 - 18), 1);
  EXPECT_EQ(Stored(), 1);
  const MovieHeaderInfo& h = Info();
  EXPECT_EQ(h.valid, 1);
  EXPECT_EQ(h.versionMajor, 1);
  EXPECT_EQ(h.versionMinor, 10);
  EXPECT_EQ(h.videoStreamId, 0xE0);
  EXPECT_EQ(h.audioStreamId, 0xC0);
  EXPECT_EQ(h.privateStream1Id, 0);
  EXPECT_EQ(h.videoWidth, 320);
  EXPECT_EQ(h.videoHeight, 176);
  EXPECT_EQ(h.videoFrameRate, 29970);
  EXPECT_EQ(h.videoExtended, 0);
  // The folder's audio descriptor gives only its stream id.
  EXPECT_EQ(h.audioByte25, 0);
  EXPECT_EQ(h.audioWord28, 0);
  EXPECT_EQ(h.headerWord192, gamefolder::kSceneMoviePictures) << "the length in pictures";
  EXPECT_EQ(h.headerLength, 2048);
  // The payload pointer was 18 bytes further on, so this match shows that the copy goes back to
  // the pack header.
  EXPECT_EQ(std::memcmp(h.headerBytes, rex::GuestToHost(at), 2048), 0) << "kept from its pack start code on";
  // The version is major * 100 + minor: 1 * 100 + 10 = 110.
  EXPECT_EQ(GetHeaderVersion(stream_), 110);
  EXPECT_EQ(GetExtendedVideoValue(stream_), -1);
  EXPECT_EQ(Headers()->used, 0) << "every slot given back";
}

TEST_F(HeaderInfo, APacketWithAThirtyTwoBitLengthHasAnEightBytePrefix) {
  // The block is counted from its pack start code: only the packet's
  // prefix grows (00 00 01 BF and four length bytes), the payload starts
  // 20 bytes in.
  Block b = HeaderBlock(1, 10, "1.10", {{0xE0, {{28, 0x14}, {29, 0x00}, {30, 0xF0}, {31, 3}}}});
  // The last four bytes are the big-endian length 0x7EC = 2028, which is 2048 less the 12-byte
  // pack header and this 8-byte prefix.
  const uint8_t prefix[8] = {0x00, 0x00, 0x01, 0xBF, 0x00, 0x00, 0x07, 0xEC};
  std::memcpy(b.data() + 12, prefix, sizeof(prefix));
  const uint32_t at = Put(b);
  ASSERT_EQ(Offer(at, 2048 - 20, 8), 1);
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(Info().headerLength, 2048);
  // Bytes 28 to 30 are 14 00 F0. Read as two 12-bit numbers they are 0x140 = 320 and 0x0F0 = 240.
  // Rate code 3 is 25 frames a second in MPEG video, held in thousandths as 25000.
  EXPECT_EQ(Info().videoWidth, 320);
  EXPECT_EQ(Info().videoHeight, 240);
  EXPECT_EQ(Info().videoFrameRate, 25000);
}

TEST_F(HeaderInfo, OnlyPrivateStream2PacketsWithTheirHeadersInTheSpanAreTaken) {
  // The block sits 0x100 bytes into the buffer, so the default span starts well below it and the
  // cases can move the span's start past one header at a time.
  const uint32_t at = Put(FolderHeader(), 0x100);
  EXPECT_EQ(Offer(at, 2048 - 18, 6, 1), 0) << "private stream 1";
  EXPECT_EQ(Offer(at, 2048 - 18, 6, 2, at + 1), 0) << "the pack header lies before the span";
  EXPECT_EQ(Offer(at, 2048 - 18, 6, 2, at + 13), 0) << "the packet's start code lies before the span";
  EXPECT_EQ(Offer(at + 1, 2048 - 18), 0) << "no start code 6 or 8 bytes before";
  // 2000 + 18 gives only 2018 bytes from the pack start code.
  EXPECT_EQ(Offer(at, 2000), 0) << "a block short of 2,048 bytes";
  EXPECT_EQ(Info().valid, 0);
  // The bound is inclusive: a span that starts exactly at the pack header is enough. The refused
  // offers above left nothing behind that blocks this one.
  EXPECT_EQ(Offer(at, 2048 - 18, 6, 2, at), 1);
  EXPECT_EQ(Info().valid, 1);
}

TEST_F(HeaderInfo, ASecondHeaderIsRecognisedButNotKept) {
  std::vector<std::pair<uint32_t, int32_t>> hooks;
  // Stands in for the guest callback: r3 carries the registered argument, r4 the block's start and
  // r5 its length. The length counts from the pack start code, so 2048 arrives and not 2030.
  const uint32_t hook = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    hooks.emplace_back(ctx.r3.u32, int32_t(ctx.r5.u32));
    EXPECT_EQ(ctx.r4.u32, kBuffer);
  });
  StreamAt(stream_).callbacks.headerHook = hook;
  StreamAt(stream_).callbacks.headerHookArg = 0x77;
  Block first = FolderHeader();
  // Bytes 177 to 179 of the block are expected in streamInfo words 9 to 11.
  first[176 + 1] = 5;
  first[176 + 2] = 6;
  first[176 + 3] = 7;
  Put(first);
  ASSERT_EQ(Offer(kBuffer, 2048 - 18), 1);
  EXPECT_EQ(Stored(), 1);
  EXPECT_EQ(StreamAt(stream_).streamInfo[9], 5) << "the mirror words";
  EXPECT_EQ(StreamAt(stream_).streamInfo[10], 6);
  EXPECT_EQ(StreamAt(stream_).streamInfo[11], 7);
  Block second = HeaderBlock(2, 10, "2.10");
  Put(second);
  ASSERT_EQ(Offer(kBuffer, 2048 - 18), 1);
  // The offer still returns 1 because the packet is a header, but the valid one already held
  // stays, so the major version remains 1.
  EXPECT_EQ(Stored(), 0);
  EXPECT_EQ(Info().versionMajor, 1);
  ASSERT_EQ(hooks.size(), 2u) << "the hook hears both";
  EXPECT_EQ(hooks[0], std::make_pair(0x77u, 2048));
  // A longer header keeps its first 2,048 bytes.
  ClearHeaderInfoValid(HeaderInfoOf(stream_));
  // Clearing the valid mark makes room again, and the 2.10 block still in the buffer replaces the
  // first one.
  EXPECT_EQ(StoreMovieHeader(stream_, kBuffer, 3000), 1);
  EXPECT_EQ(Info().headerLength, 2048);
  EXPECT_EQ(Info().versionMajor, 2);
}

TEST_F(HeaderInfo, MissingDescriptorsAndOldVersionsInTheDigest) {
  Info().audioByte25 = 9;
  // The only stream described is audio 0xC3. The missing video stream gets id 0 but -1 in its
  // value fields, so an absent value can be told from a real 0.
  Put(HeaderBlock(1, 7, "1.7", {{0xC3, {{25, 1}, {26, 4}, {27, 5}, {28, 0x44}, {32, 1}}}}));
  ASSERT_EQ(Offer(kBuffer, 2048 - 18), 1);
  const MovieHeaderInfo& h = Info();
  EXPECT_EQ(h.audioStreamId, 0xC3);
  EXPECT_EQ(h.audioByte25, 1);
  EXPECT_EQ(h.audioByte26, 4);
  EXPECT_EQ(h.audioByte27, 5);
  EXPECT_EQ(h.audioWord28, 0x44);
  EXPECT_EQ(h.videoStreamId, 0);
  for (const int32_t word : {int32_t(h.videoByte25), int32_t(h.videoValue26), int32_t(h.videoWidth),
                             int32_t(h.videoHeight), int32_t(h.videoFrameRate)}) {
    EXPECT_EQ(word, -1);
  }
  EXPECT_EQ(h.videoExtended, 0);
  EXPECT_EQ(h.headerWord180, 0) << "before 1.10";
  EXPECT_EQ(h.headerValue136, 0);
  // A 2.10 video stream with its extension.
  ClearHeaderInfoFlags(HeaderInfoOf(stream_));
  // `h` refers to the live digest, so the checks below see this second header. Byte 35 is 0x10,
  // giving low flag 0 and high flag 1, and the 70 in byte 37 does not come through: the digest
  // holds -1.
  Put(HeaderBlock(2, 10, "2.10", {{0xE2, {{32, 1}, {33, 40}, {35, 0x10}, {37, 70}}}}));
  ASSERT_EQ(Offer(kBuffer, 2048 - 18), 1);
  EXPECT_EQ(h.videoExtended, 1);
  EXPECT_EQ(h.videoByte33, 40);
  EXPECT_EQ(h.videoBit35Low, 0);
  EXPECT_EQ(h.videoBit35High, 1);
  EXPECT_EQ(h.videoByte37, -1);
  EXPECT_EQ(GetExtendedVideoValue(stream_), 40);
}

TEST_F(HeaderInfo, TheAttachedRecordTakesAndGivesBackTheBlock) {
  // The record is attached before the header is offered, so that taking the header also exports
  // it.
  SetAttachedInfo(stream_, kAttached);
  AttachedPlaybackInfo& a = *GuestRef<AttachedPlaybackInfo>(kAttached);
  Put(FolderHeader());
  ASSERT_EQ(Offer(kBuffer, 2048 - 18), 1);
  EXPECT_EQ(a.headerInfo.valid, 1) << "exported";
  EXPECT_EQ(a.headerInfo.videoWidth, 320);
  // While the demultiplexer stage's word 8 is above 0 the record is not used.
  Store<int32_t>(kScratch + 0x100 + 32, 1);
  StageOf(stream_, 1).instance = kScratch + 0x100;
  EXPECT_EQ(GetAttachedHeaderInfo(stream_), 0u);
  StageOf(stream_, 1).instance = 0;
  // A rebuilt handle loads the record's block and refreshes the digest.
  ClearHeaderInfoFlags(HeaderInfoOf(stream_));
  // The handle's width is set to 0 and the record's to 1, so 320 can only come from digesting the
  // stored bytes again.
  Info().videoWidth = 0;
  a.headerInfo.videoWidth = 1;  // the digest is computed again from the bytes
  LoadAttachedHeader(stream_);
  EXPECT_EQ(Info().valid, 1);
  EXPECT_EQ(Info().videoWidth, 320);
  // A length word out of range in the record never reads past the bytes.
  a.headerInfo.headerLength = 100000;
  LoadAttachedHeader(stream_);
  EXPECT_EQ(Info().videoWidth, 320);
}

// --- Attached playback information ------------------------------------------------------

class AttachedRate : public HeaderInfo {
 protected:
  void SetUp() override {
    HeaderInfo::SetUp();
    // Must follow the base SetUp, which creates stream_ and claims the record's memory.
    SetAttachedInfo(stream_, kAttached);
  }
  AttachedPlaybackInfo& A() { return *GuestRef<AttachedPlaybackInfo>(kAttached); }
  void Stages(std::initializer_list<int32_t> present) {
    const uint32_t list = StageList(present);
    // Copies one 4-byte guest word per stage from the list into handlerTable. The other stage
    // fields, such as stageValue, are left to the test.
    for (uint32_t k = 0; k < kStageCount; ++k) StageOf(stream_, int32_t(k)).handlerTable = Load<uint32_t>(list + 4 * k);
  }
  void Options(int32_t video, int32_t sound) {
    StreamAt(stream_).effectiveOptions[kOptionVideoOn] = video;
    StreamAt(stream_).effectiveOptions[kOptionSoundOn] = sound;
  }
};

TEST_F(AttachedRate, SoundOnWithAnEmptySoundRecordWaits) {
  Stages({1, 3});
  Options(0, 1);
  // The automatic total is found by following stage 0's first output track to its reader, stage 1,
  // and adding totalBytesOffset to that stage's value: 5000 + 0.
  StageOf(stream_, 1).stageValue = 5000;
  StageOf(stream_, 0).outputTracks[0] = 0;
  TrackOf(stream_, 0).readerStage = 1;
  A().totalBytesOffset = 0;
  SyncStep(stream_);
  EXPECT_EQ(A().started, 0);
  EXPECT_EQ(A().autoTotalBytes, 5000) << "the automatic total is still found";
  // With sound on, the start waits for soundInfo.ready. Once it is set, the next step takes the
  // system stream's rate. No play time is known, so dataRate falls back to that start rate.
  A().soundInfo.ready = 1;
  A().systemInfo.dataRate = 1234;
  A().systemInfo.rateKnown = 1;
  SyncStep(stream_);
  EXPECT_EQ(A().started, 1);
  EXPECT_EQ(A().systemInfo.ready, 1);
  EXPECT_EQ(A().startDataRate, 1234);
  EXPECT_EQ(A().startRateKnown, 1);
  EXPECT_EQ(A().dataRate, 1234);
}

TEST_F(AttachedRate, TheStartRateFromTheSystemStreamAndTheHeader) {
  struct Case {
    const char* what;
    uint8_t major, minor;
    const char* version;
    int32_t word180, word188, total_bytes;
    int32_t start_rate;
  };
  // The system rate is 2018 in each case. For 1.07 it is scaled by 2048 / 2018 to 2048, while 1.08
  // keeps it. In 1.10 word 180 replaces it, unless total bytes and word 188 are both given:
  // 1500000 * 1000 / 10000 = 150000.
  const Case cases[] = {
      {"1.07: 2,018-byte units", 1, 7, "1.7", 0, 0, 0, 2048},
      {"1.08", 1, 8, "1.8", 0, 0, 0, 2018},
      {"word 180", 1, 10, "1.10", 300000, 0, 0, 300000},
      {"total bytes over the play time", 1, 10, "1.10", 300000, 10000, 1500000, 150000},
  };
  Stages({1});
  Options(0, 0);
  for (const Case& c : cases) {
    // Clears `started` and the rates of the previous case, so each result comes from its own
    // header.
    std::memset(&A(), 0, sizeof(AttachedPlaybackInfo));
    Block b = HeaderBlock(c.major, c.minor, c.version);
    headertest::PutLe32(b, 180, uint32_t(c.word180));
    headertest::PutLe32(b, 188, uint32_t(c.word188));
    Put(b);
    ClearHeaderInfoFlags(HeaderInfoOf(stream_));
    StoreMovieHeader(stream_, kBuffer, 2048);
    // The record was just zeroed, so this case's block has to be put into it before TakeStartRate
    // runs.
    CopyHeaderInfo(kAttached + uint32_t(offsetof(AttachedPlaybackInfo, headerInfo)), HeaderInfoOf(stream_));
    A().systemInfo.dataRate = 2018;
    A().totalBytes = c.total_bytes;
    A().totalBytesOffset = -1;
    TakeStartRate(stream_);
    EXPECT_EQ(A().started, 1) << c.what;
    EXPECT_EQ(A().startDataRate, c.start_rate) << c.what;
  }
}

TEST_F(AttachedRate, TheDataRateRules) {
  struct Case {
    const char* what;
    int32_t forced, total, duration, scale, start, auto_total, auto_value, auto_scale;
    int32_t rate;
  };
  // The order of choice is the forced rate, the user's total over the user's time, the start rate,
  // then the automatic values. A rate is total * scale / time, and a user total goes before the
  // automatic one: 600000 * 2 / 60 = 20000.
  const Case cases[] = {
      {"forced", 500, 900, 3, 1, 7, 0, 0, 1, 500},
      {"user total over user time", 0, 900000, 30, 1, 7, 0, 0, 1, 30000},
      {"start rate", 0, 900000, 0, 1, 7, 0, 0, 1, 7},
      {"automatic total and time", 0, 0, 0, 1, 0, 900000, 30, 1, 30000},
      {"user total, automatic time", 0, 600000, 0, 1, 0, 900000, 60, 2, 20000},
      {"nothing known", 0, 0, 0, 1, -5, 0, 0, 1, -5},
  };
  for (const Case& c : cases) {
    A().forcedDataRate = c.forced;
    A().totalBytes = c.total;
    A().durationValue = c.duration;
    A().durationScale = c.scale;
    A().startDataRate = c.start;
    A().autoTotalBytes = c.auto_total;
    A().autoDurationValue = c.auto_value;
    A().autoDurationScale = c.auto_scale;
    UpdateDataRate(stream_);
    EXPECT_EQ(A().dataRate, c.rate) << c.what;
  }
}

TEST_F(AttachedRate, TheAutomaticValuesAndTheirLimits) {
  Stages({1});
  StageOf(stream_, 0).outputTracks[0] = 0;
  TrackOf(stream_, 0).readerStage = 1;
  StageOf(stream_, 1).stageValue = 900000;
  StreamAt(stream_).clock.timedEntries[2].value = 30;
  StreamAt(stream_).clock.timedEntries[2].scale = 1;
  // A negative offset keeps the total from being found once the limit is set.
  SyncBlockOf(stream_).limitNumerator = 5;
  A().totalBytesOffset = -1;
  UpdateAutoRate(stream_);
  EXPECT_EQ(A().autoTotalBytes, 0);
  EXPECT_EQ(A().autoDurationValue, 30);
  EXPECT_EQ(A().dataRate, 0);
  A().totalBytesOffset = 100;
  UpdateAutoRate(stream_);
  // 900000 from the stage plus the offset of 100. Over 30 seconds that is 30003.33, cut to 30003
  // by integer division.
  EXPECT_EQ(A().autoTotalBytes, 900100);
  EXPECT_EQ(A().dataRate, 30003);
  // Option 49 set: nothing changes.
  A().autoTotalBytes = 0;
  StreamAt(stream_).effectiveOptions[kOptionSlotFlag] = 1;
  UpdateAutoRate(stream_);
  EXPECT_EQ(A().autoTotalBytes, 0);
}

TEST_F(AttachedRate, SettersValidateTheHandleAndNeedARecord) {
  // Registered for handle 0, the handle the setters below are given, so their errors arrive in
  // errors_.
  SetMovieErrorCallback(0, error_callback_, 3);
  struct Case {
    int32_t code;
    // The lambdas capture nothing and so convert to plain function pointers, which lets setters
    // with different arguments share one table.
    int32_t (*set)(uint32_t);
  };
  const Case cases[] = {
      {kErrorSetAttachedInfo, [](uint32_t s) { return SetAttachedInfo(s, 0); }},
      {kErrorSetTotalBytes, [](uint32_t s) { return SetTotalBytes(s, 1); }},
      {kErrorSetDuration, [](uint32_t s) { return SetDuration(s, 1, 1); }},
      {kErrorSetForcedDataRate, [](uint32_t s) { return SetForcedDataRate(s, 1); }},
      {kErrorSetTotalBytesOffset, [](uint32_t s) { return SetTotalBytesOffset(s, 1); }},
  };
  for (const Case& c : cases) {
    errors_.clear();
    EXPECT_EQ(c.set(0), c.code);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].second, c.code);
  }
  EXPECT_EQ(SetForcedDataRate(stream_, 777), 0);
  EXPECT_EQ(A().forcedDataRate, 777);
  // The setter derives the rate itself, with no SyncStep needed, and a forced rate goes before the
  // other sources.
  EXPECT_EQ(A().dataRate, 777) << "derived at once";
  EXPECT_EQ(SetTotalBytesOffset(stream_, 9), 0);
  EXPECT_EQ(A().totalBytesOffset, 9);
  // Attaching 0 detaches the record. Its memory stays readable through A(), which uses the fixed
  // address, so the test can see that it was not written.
  SetAttachedInfo(stream_, 0);
  EXPECT_EQ(SetTotalBytes(stream_, 5), 0) << "nothing attached: nothing stored";
  EXPECT_EQ(A().totalBytes, 0);
  // The options are copied once each.
  SetAttachedInfo(stream_, kAttached);
  // -1 marks an option not copied yet. Video goes from -1 to 1 on the first call and keeps 1 on
  // the second; sound already holds 0, so neither call changes it.
  A().videoOptionCopy = -1;
  A().soundOptionCopy = 0;
  RecordStreamOptions(stream_, 1, 1);
  RecordStreamOptions(stream_, 0, 0);
  EXPECT_EQ(A().videoOptionCopy, 1);
  EXPECT_EQ(A().soundOptionCopy, 0);
}

TEST_F(AttachedRate, ANewSyncBlockHasNoLimit) {
  const SyncBlock& b = SyncBlockOf(stream_);
  // These are the values InitSyncBlock wrote in the fixture's SetUp; the negative numerator stands
  // for no limit.
  EXPECT_EQ(b.limitNumerator, -3);
  EXPECT_EQ(b.limitDenominator, 1);
  EXPECT_EQ(b.reserved, 0u);
}

}  // namespace
