// Picture timing: the 90 kHz time base and presentation times from the
// packets' time stamps, the sound and video clocks, drop-frame time codes,
// the field bookkeeping and the frame numbers the game receives.
#include <climits>
#include <tuple>

#include "video_loop_test.h"

namespace {

using namespace game;
using videoloop::VideoLoopTest;

constexpr uint32_t kInfo = videoloop::kScratch;           // picture information
constexpr uint32_t kStamp = videoloop::kScratch + 0x100;  // a time-stamp entry
constexpr uint32_t kOut = videoloop::kScratch + 0x200;
constexpr uint32_t kCode = videoloop::kScratch + 0x300;   // a time code
constexpr uint32_t kCode2 = videoloop::kScratch + 0x340;

class VideoTiming : public VideoLoopTest {
 protected:
  void SetUp() override {
    VideoLoopTest::SetUp();
    Build();
  }
  VideoStreamInfo& Info() { return *rex::GuestRef<VideoStreamInfo>(kInfo); }
  void Picture(int32_t rate_code, int32_t tref, int32_t type) {
    MarkPictureInfoUnset(kInfo);
    Info().pictureRate = rate_code;
    Info().temporalReference = tref;
    Info().pictureCodingType = type;
  }
  // A time-stamp entry: time and the payload it belongs to.
  void Stamp(int64_t time, uint32_t address = 0x1000, int32_t length = 100) {
    auto& e = *rex::GuestRef<TrackTimeStampEntry>(kStamp);
    e.timeStamp = time;
    e.address = address;
    e.length = length;
  }
  int64_t Time(int32_t new_group = 0) {
    return PictureTimeFromStamp(stream_, rex::HostToGuest(&C().timeAnchor), kInfo, kStamp, new_group, kOut);
  }
  TimeCodeRecord& Code(uint32_t at = kCode) { return *rex::GuestRef<TimeCodeRecord>(at); }
  void SetCode(uint32_t at, int32_t rate, int32_t drop, int32_t h, int32_t m, int32_t s, int32_t p, int32_t offset = 0,
               int16_t extra = 0, int16_t carried = 0) {
    TimeCodeRecord& t = Code(at);
    t.rateCode = rate;
    t.dropFrame = drop;
    t.hours = h;
    t.minutes = m;
    t.seconds = s;
    t.frames = p;
    t.extraFrames = offset;
    t.reserved = extra;
    t.fieldCount = carried;
  }
  std::tuple<int, int, int, int> Hmsp(uint32_t at = kCode) {
    return {Code(at).hours, Code(at).minutes, Code(at).seconds, Code(at).frames};
  }
};

TEST_F(VideoTiming, FramesTurnInto90kHzTicksWithRateZeroGivingZero) {
  EXPECT_EQ(FramesTo90kHz(1, 29970), 3003);
  EXPECT_EQ(FramesTo90kHz(1, 25000), 3600);
  EXPECT_EQ(FramesTo90kHz(1, 59940), 1501);
  EXPECT_EQ(FramesTo90kHz(-2, 29970), -6006) << "truncated toward zero";
  EXPECT_EQ(FramesTo90kHz(7, 0), 0);
  // Frame-rate codes 0 and 9 to 15 have rate 0.
  for (int32_t code : {0, 9, 15}) EXPECT_EQ(FrameRateOfCode(code), 0) << code;
}

// The first stamped picture fixes the time base from its temporal
// reference: 9009 with reference 2 at 29.97 gives base 3003, and the
// picture itself is presented 6006 after it.
TEST_F(VideoTiming, TheFirstStampFixesTheTimeBaseFromItsTemporalReference) {
  EXPECT_EQ(W().baseTime, -1);
  Picture(4, 2, kPictureI);
  Stamp(9009);
  EXPECT_EQ(Time(), 6006);
  EXPECT_EQ(W().baseTime, 3003);
  EXPECT_EQ(Load<int64_t>(kOut), 9009) << "the anchor time of a new stamp";
  EXPECT_EQ(C().timeAnchor.anchorReference, 2);
  // A later stamp before the base is presented at 0, never before.
  Picture(4, 0, kPictureB);
  Stamp(1000, 0x2000);
  EXPECT_EQ(Time(), 0);
}

TEST_F(VideoTiming, AStampBeforeItsFramesGivesTimeBaseZero) {
  Picture(4, 5, kPictureP);
  Stamp(6006);  // five frames are 15015 ticks
  EXPECT_EQ(Time(), 6006);
  EXPECT_EQ(W().baseTime, 0);
}

// Between stamps, pictures are counted from the anchor; a new group folds
// the finished group's frames (largest distance + 1) into the offset.
TEST_F(VideoTiming, PicturesBetweenStampsCountFramesFromTheAnchorAcrossGroups) {
  Picture(3, 0, kPictureI);
  Stamp(36000);
  ASSERT_EQ(Time(), 0);
  ASSERT_EQ(W().baseTime, 36000);
  for (int32_t d : {1, 2, 3}) {
    Picture(3, d, d == 3 ? kPictureP : kPictureB);
    EXPECT_EQ(Time(), 3600 * d) << d;
  }
  // Anchor group with largest distance 2: the first picture of the new
  // group is 3 frames after the anchor.
  Picture(3, 0, kPictureI);
  Stamp(72000);
  ASSERT_EQ(Time(), 36000);
  Picture(3, 2, kPictureP);
  ASSERT_EQ(Time(), 36000 + 7200);
  Picture(3, 0, kPictureI);
  EXPECT_EQ(Time(1), 36000 + 3 * 3600);
  EXPECT_EQ(C().timeAnchor.frameOffset, 3);
  Picture(3, 1, kPictureB);
  EXPECT_EQ(Time(), 36000 + 4 * 3600);
}

// The new-stamp test compares the whole entry: the same time at another
// payload is a new stamp.
TEST_F(VideoTiming, AStampAtAnotherPayloadIsNewEvenWithTheSameTime) {
  Picture(3, 0, kPictureI);
  Stamp(36000, 0x1000);
  Time();
  Picture(3, 2, kPictureB);
  Stamp(36000, 0x1800);
  EXPECT_EQ(Time(), 0) << "re-anchored at the B picture";
  EXPECT_EQ(C().timeAnchor.anchorReference, 2);
  EXPECT_EQ(C().timeAnchor.maxDistance, 1) << "a B picture anchors with distance 1";
}

TEST_F(VideoTiming, TheSoundClockCountsReportedSamplesInFrames) {
  EXPECT_EQ(ReadSoundClock(stream_), -1) << "no report waiting";
  EXPECT_EQ(StreamAt(stream_).clock.soundTotal, 0);
  TimeEntry(stream_, kFirstEntry).scale = 29970;
  PushSoundPosition(stream_, 22050, 44100);
  PushSoundPosition(stream_, 22050, 44100);
  EXPECT_EQ(ReadSoundClock(stream_), 14985) << "half a second: 14.985 frames in thousandths";
  W().framesAccounted = 20000;
  EXPECT_EQ(ReadSoundClock(stream_), 9970);
  EXPECT_EQ(ReadSoundClock(stream_), -1);
  // Rate 0 gives no frames, not a saturated quotient.
  PushSoundPosition(stream_, 100, 0);
  EXPECT_EQ(ReadSoundClock(stream_), 0);
}

TEST_F(VideoTiming, TheVideoClockIsThePictureAfterTheLatestTimeCode) {
  EXPECT_EQ(ReadVideoClock(stream_), 0) << "no entry yet";
  TimedEntry& latest = TimeEntry(stream_, kLatestEntry);
  latest.present = 1;
  SetCode(rex::HostToGuest(&latest.timeCode), 5, 0, 0, 0, 1, 29, 0, 0, 0);
  TimeEntry(stream_, kFirstEntry).value = 1000;
  // 00:00:01:29 + 1 = 00:00:02:00 = 60 frames at 30 (thousandths), less the base.
  EXPECT_EQ(ReadVideoClock(stream_), 60000 - 1000);
}

TEST_F(VideoTiming, DropFrameTimeCodesSkipTwoPictureNumbersAtMinutesNotDivisibleByTen) {
  const std::tuple<int32_t, std::tuple<int, int, int, int>> cases[] = {
      {0, {0, 0, 0, 0}},        {1799, {0, 0, 59, 29}}, {1800, {0, 1, 0, 2}},    {1801, {0, 1, 0, 3}},
      {17982, {0, 10, 0, 0}},   {17983, {0, 10, 0, 1}}, {107892, {1, 0, 0, 0}},
  };
  for (const auto& [frames, expected] : cases) {
    TimeToTimecode(int64_t(frames) * 3003, 4, 1, 0, kCode);
    EXPECT_EQ(Hmsp(), expected) << frames;
    EXPECT_EQ(Code().fieldCount, 0) << frames;
  }
  // Non-drop 25 fps: seconds and minutes wrap, hours do not.
  TimeToTimecode(int64_t(25 * 3600 * 25 + 25 * 61 + 3) * 3600, 3, 0, 0, kCode);
  EXPECT_EQ(Hmsp(), std::make_tuple(25, 1, 1, 3));
  // Half a frame carries one field.
  TimeToTimecode(3003 + 1502, 4, 0, 0, kCode);
  EXPECT_EQ(Code().fieldCount, 1);
  EXPECT_EQ(Code().frames, 1);
  // Time 0 with temporal reference 5 clamps at 0.
  TimeToTimecode(0, 4, 1, 5, kCode);
  EXPECT_EQ(Hmsp(), std::make_tuple(0, 0, 0, 0));
  // Rate code 0 has no rate: frame 0.
  TimeToTimecode(90000, 0, 0, 0, kCode);
  EXPECT_EQ(Hmsp(), std::make_tuple(0, 0, 0, 0));
}

TEST_F(VideoTiming, AdvancingATimeCodeCarriesFieldsAndSkipsDroppedNumbers) {
  SetCode(kCode, 4, 1, 0, 0, 59, 29);
  AdvanceTimecode(kCode, kCode2);
  EXPECT_EQ(Hmsp(kCode2), std::make_tuple(0, 1, 0, 2));
  SetCode(kCode, 4, 1, 0, 9, 59, 29);
  AdvanceTimecode(kCode, kCode2);
  EXPECT_EQ(Hmsp(kCode2), std::make_tuple(0, 10, 0, 0));
  SetCode(kCode, 5, 0, 0, 59, 59, 29);
  AdvanceTimecode(kCode, kCode2);
  EXPECT_EQ(Hmsp(kCode2), std::make_tuple(1, 0, 0, 0));
  // One extra field and one carried: a whole extra frame, nothing carried.
  SetCode(kCode, 5, 0, 0, 0, 0, 10, 0, 1, 1);
  SetCode(kCode2, 0, 0, 0, 0, 0, 0, 7, 3, 9);
  AdvanceTimecode(kCode, kCode2);
  EXPECT_EQ(Code(kCode2).frames, 12);
  EXPECT_EQ(Code(kCode2).fieldCount, 0);
  EXPECT_EQ(Code(kCode2).extraFrames, 7) << "the picture offset is left as it was";
  EXPECT_EQ(Code(kCode2).reserved, 3) << "the extra fields are left as they were";
  // One extra field alone waits in the carried fields.
  SetCode(kCode, 5, 0, 0, 0, 0, 10, 0, 1, 0);
  AdvanceTimecode(kCode, kCode2);
  EXPECT_EQ(Code(kCode2).frames, 11);
  EXPECT_EQ(Code(kCode2).fieldCount, 1);
  // The temporal reference offset counts as pictures.
  SetCode(kCode, 5, 0, 0, 0, 0, 10, 4);
  AdvanceTimecode(kCode, kCode2);
  EXPECT_EQ(Code(kCode2).frames, 15);
}

// A reference picture whose temporal reference wrapped (t < r) clears the
// field entries between the two references, counting t + 1024.
TEST_F(VideoTiming, AWrappedTemporalReferenceClearsTheEntriesBetweenTheReferences) {
  for (FieldTableEntry& e : W().fieldTable) {
    e.fieldAdjust = 5;
    e.fieldsBefore = 5;
  }
  FrameRecord& newer = *rex::GuestRef<FrameRecord>(C().newerReference != 0 ? uint32_t(C().newerReference)
                                                                           : rex::HostToGuest(&C().frames[0]));
  C().newerReference = rex::HostToGuest(&newer);
  newer.streamInfo.temporalReference = 1020;
  Picture(4, 2, kPictureP);
  PrepareFrameTimecode(stream_, kInfo, 0);
  for (uint32_t k : {61u, 62u, 63u, 0u, 1u}) EXPECT_EQ(W().fieldTable[k].fieldAdjust, -1) << k;
  EXPECT_EQ(W().fieldTable[60].fieldAdjust, 5);
  EXPECT_EQ(W().fieldTable[2].fieldAdjust, 0) << "this picture's own extra fields";
  EXPECT_EQ(W().fieldTable[2].fieldsBefore, 10) << "the last entry before it: 5 + 5";
  EXPECT_EQ(W().fieldTable[3].fieldAdjust, 5);
  // A new group clears every entry.
  PrepareFrameTimecode(stream_, kInfo, 1);
  EXPECT_EQ(W().fieldTable[60].fieldAdjust, -1);
  EXPECT_EQ(W().fieldTable[2].fieldsBefore, 0);
}

// The frame numbers of decoded pictures: the first time code fixes the base
// frame, each picture's entry is relative to it, and the game's frame
// counts from the first decoded picture plus the frames handed on.
TEST_F(VideoTiming, FrameNumbersCountFromTheFirstTimeCodeAndTheFirstDecodedPicture) {
  TimeCodeRecord& current = StreamAt(stream_).clock.currentTimeCode;
  SetCode(rex::HostToGuest(&current), 5, 0, 0, 0, 10, 0, 3);
  NoteFirstTimecode(stream_);
  EXPECT_EQ(BaseFrame(stream_), 300000) << "10 s at 30 fps, the picture offset left out";
  EXPECT_EQ(FrameScale(stream_), 30000);
  NoteCurrentTimecode(stream_);
  EXPECT_EQ(TimeEntry(stream_, kCurrentEntry).value, 3000);
  EXPECT_EQ(TimeEntry(stream_, kLatestEntry).value, 3000);
  // The first decoded picture's entry without its offset (B pictures are
  // decoded at this level).
  C().decodeLevel = 5;
  NoteFirstDecodedTimecode(stream_);
  EXPECT_EQ(FirstDecodedFrame(stream_), 0);
  ValidateFirstDecodedEntry(stream_);
  EXPECT_EQ(TimeEntry(stream_, kFirstDecodedEntry).present, 1);
  W().framesAccounted = 1000;
  const uint32_t frame = rex::HostToGuest(&C().frames[3]);
  FinishFrameFromCurrent(stream_, frame);
  const FrameRecord& f = C().frames[3];
  EXPECT_EQ(f.gameWords[0], 3000 + 1000) << "gameFrame";
  EXPECT_EQ(f.gameWords[1], 30000) << "gameFps";
  EXPECT_EQ(f.presentTime[0], 4000);
  EXPECT_EQ(f.entryFrame, 3000);
  EXPECT_EQ(f.accountedFrame, 4000);
  EXPECT_EQ(W().largestGameFrame, 4000);
  // A later picture moves the latest entry; an earlier one does not.
  SetCode(rex::HostToGuest(&current), 5, 0, 0, 0, 10, 5, 0);
  NoteCurrentTimecode(stream_);
  EXPECT_EQ(TimeEntry(stream_, kLatestEntry).value, 5000);
  SetCode(rex::HostToGuest(&current), 5, 0, 0, 0, 10, 1, 0);
  NoteCurrentTimecode(stream_);
  EXPECT_EQ(TimeEntry(stream_, kLatestEntry).value, 5000);
  EXPECT_EQ(TimeEntry(stream_, kCurrentEntry).value, 1000);
  // The skipped entry keeps a picture before the first decoded one.
  TimeEntry(stream_, kFirstDecodedEntry).value = 2000;
  NoteSkippedTimecode(stream_);
  EXPECT_EQ(TimeEntry(stream_, kSkippedEntry).value, 1000);
}

// A group with a time gets its time code from the time; without one the
// latest time code is advanced.
TEST_F(VideoTiming, AGroupTakesItsTimeCodeFromItsTimeOrFromTheLatestPicture) {
  Picture(4, 0, kPictureI);
  Info().dropFrame = 1;
  ComputePictureTimecode(stream_, kInfo, int64_t(1800) * 3003, 1);
  TimeCodeRecord& current = StreamAt(stream_).clock.currentTimeCode;
  EXPECT_EQ(Hmsp(rex::HostToGuest(&current)), std::make_tuple(0, 1, 0, 2));
  NoteFirstTimecode(stream_);
  NoteCurrentTimecode(stream_);
  ComputePictureTimecode(stream_, kInfo, -1, 1);
  EXPECT_EQ(Hmsp(rex::HostToGuest(&current)), std::make_tuple(0, 1, 0, 3));
}

}  // namespace
