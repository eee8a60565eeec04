// The camera set's set-up from the course's camera data, its intro step and
// spectator selection, the pad input, the shake noise, the views'
// adjustment and the per-frame update. The camera classes' slots are
// recording fakes written into the class tables; the camera data comes from
// the data-block writer of the test support, in the general heap.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "camera_data_blocks.h"
#include "console/crt.h"
#include "console/heap.h"
#include "course_fixture.h"
#include "game/cameras/camera_data.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/car_dynamics/race_car.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/math/math_data.h"
#include "game/view_render/view_projection.h"
#include "game/race_modes/race_state.h"
#include "game/support/once_flag.h"
#include "guest_test.h"

namespace {

using game::CameraSet;
using game::ViewBlock;

// Runs the camera set's routines on emulated guest memory and compares the words they leave
// behind. The fixture claims fixed addresses for the set, two views, four cars and the race state,
// and fills the camera class tables with fakes that log their calls. A test usually builds a data
// block, binds it through the set-up routine, pokes the view block, pad or car words, calls one
// routine and reads back fields, globals and the call log. The derived fixtures start from a
// finished set-up and then clear the log, so their expectations cover just the step under test.
// Many cases share one set, so a case writes the words its result depends on before the call.
constexpr uint32_t kCameraSetupSet = 0x40010000;
constexpr uint32_t kCameraSetupView = 0x40000000;
// Sits 0x200 bytes after the first view. The highest view word used here is at +448, so writes to
// one view stay clear of the other.
constexpr uint32_t kCameraSetupView2 = 0x40000200;
constexpr uint32_t kCameraSetupCars = 0x40000400;
constexpr uint32_t kCarRecords = 0x40100000;  // cars 0x2000 apart
constexpr uint32_t kCameraSetupRaceState = 0x40200000;
constexpr uint32_t kGame = 0x40210000;
constexpr uint32_t kCameraSetupCourseBase = 0x40300000;

// Maps a camera number from 0 to 9 to its address inside the set. The numbers do not follow
// address order: cameras 9, 7 and 8 lie at 1288, 1320 and 1352, between camera 1 at 260 and camera
// 2 at 1412. A number above 9 would read past the table.
uint32_t CameraSetupCamera(uint32_t k) {
  constexpr uint32_t offsets[10] = {0, 260, 1412, 1668, 1932, 2616, 3164, 1320, 1352, 1288};
  return kCameraSetupSet + offsets[k];
}
// Per-car cameras are 1028 bytes apart from +3996. Sixteen of them end at 3996 + 16 * 1028 =
// 20444, below the view block at +20508.
uint32_t CameraSetupPerCar(uint32_t k) { return kCameraSetupSet + 3996 + 1028 * k; }
uint32_t Car(uint32_t i) { return kCarRecords + 0x2000 * i; }
// The lap and position words sit in the course tracker nested in the car, so two offsets are
// added. SelectSpectatorCamera reads its progress from them.
constexpr uint32_t kCarLaps = offsetof(game::RaceCar, tracker) + offsetof(game::CourseTracker, laps);
constexpr uint32_t kCarPosition = offsetof(game::RaceCar, tracker) + offsetof(game::CourseTracker, courseDistance);

// One logged call of a camera class slot. What the argument holds depends on the slot, and slots
// without a decoded argument log 0.
struct Call {
  uint32_t camera;
  uint32_t slot;
  // For the initialisation slot this is the second argument's distance from the set's start, so
  // the view block shows up as 20508.
  int32_t argument;  // the start parameter (-1000 for none), the car index
  int32_t announced;  // CurrentCameraIndex during the call
  // Member-wise equality lets a test compare a whole call list with one EXPECT_EQ, which checks
  // order and count as well as content.
  bool operator==(const Call&) const = default;
};

class CameraSetupTest : public vk8test::GuestMemoryTest {
 protected:
  // Claims and fills memory in dependency order: class tables before the set is created, the set
  // and views before a test can bind them. No data block is bound here; a test does that through
  // SetUpSet or a direct SetupCameraSet call.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterCameraRoutines);
    game::WriteMathImageData();
    WriteBE<float>(game::kCameraZero, 0.0f);
    Claim(game::kCameraImageData, game::kCameraImageDataEnd - game::kCameraImageData);
    game::WriteCameraImageData();
    Claim(game::kCameraBaseClassTable, game::kCameraClassTablesEnd - game::kCameraBaseClassTable);
    for (uint32_t table = game::kCameraBaseClassTable; table < game::kCameraClassTablesEnd;
         table += game::kCameraClassTableSize) {
      // Slots 1 to 7 of every table get a fake; slot 0 is left as it is. The fake captures its
      // slot number by value, because the loop variable is gone by the time it runs.
      for (uint32_t slot = 1; slot <= 7; ++slot) {
        WriteBE<uint32_t>(table + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
          int32_t argument = 0;
          // A null pointer is logged as -1000, so a start without a parameter can be told from a
          // start whose parameter is 0.
          if (slot == game::kActivateCameraSlot) argument = ctx.r4.u32 != 0 ? rex::Load<int32_t>(ctx.r4.u32) : -1000;
          if (slot == game::kSelectCameraSubjectSlot) argument = int32_t(ctx.r4.u32);
          if (slot == game::kInitCameraSlot) argument = int32_t(ctx.r4.u32 - kCameraSetupSet);
          // The current camera index is sampled during the call. That lets a test prove whether a
          // routine announced a camera before or after calling into it.
          calls_.push_back({ctx.r3.u32, slot, argument, rex::Load<int32_t>(game::kCurrentCameraIndex)});
        }));
      }
    }
    console::RegisterClassType(game::kCameraKind4ClassTable, game::kCourseCameraTypeDescriptor);
    Claim(kCameraSetupSet, sizeof(CameraSet));
    game::CreateCameraSet(kCameraSetupSet);
    Claim(kCameraSetupView, sizeof(game::PlayerView));
    Claim(kCameraSetupView2, sizeof(game::PlayerView));
    Claim(game::kViewSettings, 24);
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
    Claim(game::kCurrentCameraIndex, 4);
    Claim(game::kPreviousCameraIndex, 4);
    Claim(game::kZoneKey, 4);
    Claim(game::kZoneKeyCopy, 4);
    Claim(game::RaceStateHudPointer(), 4);
    Claim(kCameraSetupRaceState, sizeof(game::RaceState));
    // Starts without a game object, which counts as running: the intro tests see the clock advance
    // without ever calling Pause.
    WriteBE<uint32_t>(game::kGameObjectPointer, 0);
    // Holds 16 pointers, of which the loop below fills the first four. Tests that read further
    // cars' records must add them first.
    Claim(kCameraSetupCars, 64);
    for (uint32_t i = 0; i < 4; ++i) {
      Claim(Car(i), sizeof(game::RaceCar));
      WriteBE<uint32_t>(kCameraSetupCars + 4 * i, Car(i));
      WriteBE<int32_t>(Car(i) + offsetof(game::RaceCar, active), 1);
    }
  }

  // Publishes the race state and sets its kind word at +60. Set-up reads the kind, so call this
  // before SetUpSet when the kind matters.
  void RaceKind(int32_t kind) {
    WriteBE<uint32_t>(game::RaceStateHudPointer(), kCameraSetupRaceState);
    WriteBE<int32_t>(kCameraSetupRaceState + 60, kind);
  }
  // Either byte alone holds the game; the update and intro tests try them separately. Passing 0, 0
  // lets it run again with the object still present.
  void Pause(uint8_t a, uint8_t b) {
    Claim(kGame, sizeof(game::GameObject));
    WriteBE<uint32_t>(game::kGameObjectPointer, kGame);
    WriteBE<uint8_t>(kGame + 15, a);
    WriteBE<uint8_t>(kGame + 16, b);
  }
  // The camera data in a block of the general heap.
  uint32_t Place(const std::vector<uint8_t>& bytes) {
    // The block comes from the heap rather than a claimed range because the block checks need its
    // allocated size; the truncated cases below depend on that.
    const uint32_t block = console::OperatorNew(uint32_t(bytes.size()));
    EXPECT_NE(block, 0u);
    std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
    return block;
  }
  // Also overwrites layout_ with the offsets of the block just built. After a second call the
  // offsets describe the newer block, so read the older block's records first.
  uint32_t PlaceData(const vk8test::CameraDataValues& values) { return Place(vk8test::BuildCameraDataBlock(values, &layout_)); }
  // Defaults describe a plain race: mode 0, four cars, no lock, car slot 0 and controller 0.
  void SetUpSet(uint32_t data, int32_t mode = 0, uint32_t after = 0, int32_t cars = 4, uint32_t lock = 0,
                uint32_t slot = 0, uint32_t controller = 0) {
    // The callback column, after the after-intro camera, and the shot table, after the data block,
    // are fixed at 0. Tests that need either one call SetupCameraSet directly.
    game::SetupCameraSet(kCameraSetupSet, kCameraSetupView, kCameraSetupView2, Car(slot), kCameraSetupCars, cars, mode, after, 0, controller, data, 0, lock, slot);
  }
  // Installs the course line that positions are measured on. It is a square with 16 units between
  // points: (-32, -32) is position 0, (32, -32) is 4, (32, 32) is 8 and (-32, 32) is 12. The zone
  // and record expectations are derived from these corners. Call it before the set-up, which does
  // the measuring.
  void SetUpFixtureCourse() {
    const vk8test::FixtureCourse course = vk8test::MakeFixtureCourse(1);
    const vk8test::PlacedCourse placed =
        vk8test::PlaceCourse(course, kCameraSetupCourseBase, [this](uint32_t a, const auto& b) { WriteBytes(a, b.data(), b.size()); });
    Claim(game::kCourseLineAddress, sizeof(game::PathObject));
    Claim(game::kCourseLineGlobals, 24);
    game::SetUpCourseLine(game::CourseLine.address(), placed.points, placed.pointBytes, placed.profile, placed.spans,
                          placed.spanBytes, placed.gridA, placed.gridB);
  }
  // Returns a live reference into guest memory, so assigning through it changes the state the next
  // routine call will see. That is how tests jump a clock or force a choice.
  ViewBlock& Block() const { return rex::GuestRef<CameraSet>(kCameraSetupSet)->block; }
  // Filters the log by slot and keeps call order, so cameras can be compared per operation without
  // regard to calls of other slots in between.
  std::vector<Call> CallsOf(uint32_t slot) const {
    std::vector<Call> out;
    for (const Call& c : calls_) {
      if (c.slot == slot) out.push_back(c);
    }
    return out;
  }
  // Overwrites both words, so leaving out the held argument releases whatever an earlier case was
  // holding. Pressed buttons are at +20, held ones at +12.
  void Pad(uint32_t controller, uint32_t pressed, uint32_t held = 0) {
    WriteBE<uint32_t>(game::ControllerRecordAddress(int(controller)) + 20, pressed);
    WriteBE<uint32_t>(game::ControllerRecordAddress(int(controller)) + 12, held);
  }

  vk8test::FakeRoutines fakes_;
  // Set-up itself logs initialisation calls, so a test that expects an exact list clears this
  // after SetUpSet.
  std::vector<Call> calls_;
  vk8test::CameraDataLayout layout_;
};

// ---- Set-up ------------------------------------------------------------------------

TEST_F(CameraSetupTest, SetUpWordsByRaceStateAndViewMode) {
  // Two different intro lengths make it visible which one the view mode picked: 600 for mode 0 and
  // 900 for mode 1.
  const uint32_t data = PlaceData({.introLength = 600, .introLengthMode1 = 900});
  struct Case {
    int32_t race_kind, mode;
    uint32_t after, lock;
    int32_t after_word, second_watched, controller, clock, intro_length, announced;
    bool per_car;
  };
  // After-intro values 2 and -1 both end up as 0, while 1 is kept. Race kind 4 replaces controller
  // 2 with 0 and starts the clock at 1500, the value at which StepOpeningCameras stops asking for
  // camera 6. Only kind 4 together with mode 1 gives the second watched car and the per-car
  // cameras.
  const Case cases[] = {
      {3, 0, 2, 0, 0, 0, 2, 0, 600, 7, false},       {3, 0, uint32_t(-1), 0, 0, 0, 2, 0, 600, 7, false},
      {3, 0, 1, 1, 1, 0, 2, 0, 600, 7, false},       {4, 1, 0, 0, 0, 1, 0, 1500, 900, 8, true},
      {4, 0, 0, 0, 0, 0, 0, 1500, 600, 7, false},    {3, 1, 0, 0, 0, 0, 2, 0, 900, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.race_kind << " mode " << c.mode << " after " << c.after);
    // All cases reuse the same set, so the set-up must overwrite whatever the previous case left
    // in it.
    calls_.clear();
    RaceKind(c.race_kind);
    WriteBE<uint32_t>(game::kViewSetupFlags, 0);
    SetUpSet(data, c.mode, c.after, 3, c.lock, 1, 2);
    const ViewBlock& b = Block();
    EXPECT_EQ(int32_t(b.afterIntroCamera), c.after_word);
    EXPECT_EQ(int32_t(b.controllerIndex), c.controller);
    EXPECT_EQ(int32_t(b.clock), c.clock);
    EXPECT_EQ(int32_t(b.introLength), c.intro_length);
    EXPECT_EQ(ReadBE<int32_t>(game::kSecondWatchedCar), c.second_watched);
    EXPECT_EQ(ReadBE<int32_t>(game::kWatchedCar), 1);
    EXPECT_EQ(ReadBE<int32_t>(game::kCurrentCameraIndex), c.announced);
    EXPECT_EQ(ReadBE<int32_t>(game::kPreviousCameraIndex), c.announced);
    // The lock moves one bit: 0x00120000 has bits 20 and 17 set, 0x00140000 has bits 20 and 18.
    // Bit 20 puts a 1 in the three-bit display field.
    EXPECT_EQ(ReadBE<uint32_t>(game::kViewSetupFlags), c.lock != 0 ? 0x00140000u : 0x00120000u);
    // 68 is 0x44, so both players' four-bit groups start with the value 4, which goes with the
    // initial camera choice 4.
    EXPECT_EQ(ReadBE<uint32_t>(game::kViewOptionFlags), 68u);
    EXPECT_EQ(uint32_t(b.request), 4u);
    EXPECT_EQ(int32_t(b.cameraChoice), 4);
    EXPECT_EQ(uint32_t(b.activeWord), 7u);
    EXPECT_EQ(uint32_t(b.activeCamera), CameraSetupCamera(7));
    EXPECT_EQ(uint32_t(b.trackedCourseCamera), CameraSetupCamera(4));
    EXPECT_EQ(uint32_t(b.trackedCamera1), CameraSetupCamera(1));
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 324), 7);
    // The ten cameras first, each while the globals hold 0, then the
    // per-car cameras of the spectator mode with +20532 stepping.
    std::vector<Call> expected;
    // The argument 20508 shows that every camera is handed the view block. The logged index 0
    // matters from the second case on: the previous set-up left 7 or 8, so the index has to be
    // cleared before the cameras are initialised.
    for (uint32_t k = 0; k < 10; ++k) expected.push_back({CameraSetupCamera(k), 1, 20508, 0});
    if (c.per_car) {
      for (uint32_t k = 0; k < 3; ++k) expected.push_back({CameraSetupPerCar(k), 1, 20508, 0});
    }
    EXPECT_EQ(CallsOf(1), expected);
    // With per-car cameras the slot ends on the last one initialised, 2 for three cars. Otherwise
    // it keeps the slot passed in, which is 1.
    EXPECT_EQ(int32_t(b.playerSlot), c.per_car ? 2 : 1);
  }
}

TEST_F(CameraSetupTest, TheModeRoutinesFillTheCallbackTable) {
  SetUpSet(PlaceData({}));
  const ViewBlock& b = Block();
  // The table is indexed by view mode and then by callback column. Mode 0 uses one routine in all
  // three columns, mode 1 another in its first two.
  const uint32_t player = b.callbacks[0][0], director = b.callbacks[1][0];
  EXPECT_NE(player, director);
  EXPECT_EQ(uint32_t(b.callbacks[0][1]), player);
  EXPECT_EQ(uint32_t(b.callbacks[0][2]), player);
  EXPECT_EQ(uint32_t(b.callbacks[1][1]), director);
  // UpdatePlayerView has to cope with this empty entry; ViewModeOneWithColumnTwoRunsNoRoutine
  // covers that path.
  EXPECT_EQ(uint32_t(b.callbacks[1][2]), 0u) << "row 1 column 2 is not written";
}

// The set has room for sixteen per-car cameras. With 20 cars the set-up must stop at slot 15 and
// log it, since a seventeenth camera would run over the view block.
TEST_F(CameraSetupTest, OverSixteenCarsTheFirstSixteenGetPerCarCameras) {
  vk8test::LogCapture log;
  RaceKind(4);
  SetUpSet(PlaceData({}), 1, 0, 20);
  EXPECT_EQ(CallsOf(1).size(), 10u + 16u);
  EXPECT_EQ(int32_t(Block().playerSlot), 15);
  EXPECT_TRUE(log.Contains("20 cars in the race: the per-car cameras serve the first 16"));
}

// A non-zero argument wins and marks the data as supplied. A zero argument keeps the bound block
// but clears the mark, and the intro length is read again from whichever block is in use.
TEST_F(CameraSetupTest, TheDataBlockComesFromTheArgumentOrStaysBound) {
  const uint32_t given = PlaceData({.introLength = 10});
  const uint32_t bound = PlaceData({.introLength = 20});
  SetUpSet(given);
  EXPECT_EQ(uint32_t(Block().dataBlock), given);
  EXPECT_EQ(Block().dataSupplied, 1);
  EXPECT_EQ(int32_t(Block().introLength), 10);
  // Binding by hand first makes the two sources distinguishable: length 20 can come only from this
  // block, as the argument is 0.
  Block().dataBlock = bound;
  SetUpSet(0);
  EXPECT_EQ(uint32_t(Block().dataBlock), bound) << "a bound block is not looked up again";
  EXPECT_EQ(Block().dataSupplied, 0);
  EXPECT_EQ(int32_t(Block().introLength), 20);
}

TEST_F(CameraSetupTest, WithoutCameraDataTheSetRunsOnTheEmptyBlock) {
  vk8test::LogCapture log;
  Block().dataBlock = 0;
  SetUpSet(0);
  EXPECT_EQ(uint32_t(Block().dataBlock), game::kEmptyCameraData);
  EXPECT_EQ(int32_t(Block().introLength), 0);
  EXPECT_TRUE(log.Contains("camera data 00000000 not used: block: not a loaded block"));
  // The intro ends on its first step, on the plain camera.
  EXPECT_EQ(game::StepCameraSetB(kCameraSetupSet), 1);
}

// Each fault of the block, made in an otherwise good block: the set runs on
// the empty block, the log names the field, the bad block is not written.
TEST_F(CameraSetupTest, BadBlocksAreReplacedAndLeftUntouched) {
  // The untouched block at the end of the test is measured against the course, so the course has
  // to exist before any set-up.
  SetUpFixtureCourse();
  vk8test::CameraDataValues values{.introLength = 300};
  values.intro = {{0, 2, 0}, {100, 5, 0}};
  values.trackside = {{4, 1, -30}};
  values.spots = {{-32, -32, 32, -32}};
  values.zones = {{}};
  values.zoneLists[0] = {{0, 0}};
  // Every case copies these bytes and damages one thing, so a rejection can be put down to that
  // single change.
  const std::vector<uint8_t> good = vk8test::BuildCameraDataBlock(values, &layout_);
  // A case either replaces a word or shortens the block. A non-zero keep selects shortening, and
  // at and value are then ignored.
  struct Case {
    const char* what;
    std::size_t at;  // a big-endian word to replace
    uint32_t value;
    std::size_t keep;  // bytes of the block kept (the allocation's size)
    const char* log;
  };
  // Offsets are relative to the block. Script entries take 12 bytes, so keeping 24 bytes after the
  // intro's start holds both entries but loses the end marker. Program 3 has its script word at 28
  // + 8 * 3 = 52. The zone put 100 bytes before the end starts inside the block but cannot fit,
  // since its position words alone reach +296.
  const Case cases[] = {
      {"short header", 0, 0, 40, "header: shorter than 84 bytes"},
      {"intro script off the end", 4, 0x7FFFFFF0, 0, "intro script (+4): ends outside the block"},
      {"intro without end marker", 0, 300, std::size_t(layout_.intro + 24), "intro script (+4): ends outside the block"},
      {"second script", 12, uint32_t(good.size()), 0, "second script (+12): ends outside the block"},
      {"trackside table", 20, 0xFFFFFF00, 0, "trackside table (+20): outside the block"},
      {"spot table", 24, uint32_t(good.size()) + 0x10000, 0, "spot table (+24): outside the block"},
      {"program script", 28 + 8 * 3, uint32_t(good.size()) + 0x1000, 0, "program 3 script (+52): ends outside the block"},
      {"zone list", 32, uint32_t(good.size()) + 0x1000, 0, "zone list 0 (+32): a list or zone outside the block"},
      {"zone record", std::size_t(layout_.zoneLists[0] + 4), uint32_t(good.size()) - 100, 0,
       "zone list 0 (+32): a list or zone outside the block"},
      // The cameras rewrite a zone's words in place: a zone on the header
      // or on a list would rewrite them.
      {"zone on the header", std::size_t(layout_.zoneLists[0] + 4), 0, 0, "zone at +0: overlaps the header or a list"},
      {"zone on a script", std::size_t(layout_.zoneLists[0] + 4), layout_.zones + 100, 0,
       "overlaps the header or a list"},
      // The set-up writes the course positions of the records a script
      // names: the trackside table on the header.
      {"record on the header", 20, 0, 0, "record at +0: overlaps the header or a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vk8test::LogCapture log;
    std::vector<uint8_t> bad = good;
    if (c.keep == 0) vk8test::PutBE32(bad, c.at, c.value);
    if (c.keep != 0) bad.resize(c.keep);
    // A fresh allocation of exactly the damaged size, so the bounds check sees the shortened
    // length.
    const uint32_t block = Place(bad);
    SetUpSet(block);
    EXPECT_EQ(uint32_t(Block().dataBlock), game::kEmptyCameraData);
    EXPECT_TRUE(log.Contains(c.log)) << (log.Lines().empty() ? "" : log.Lines().back());
    // Compares with the bytes as placed. The set-up writes course positions into a block it
    // accepts, so every check has to be finished before the first of those writes.
    EXPECT_EQ(std::memcmp(rex::GuestToHost(block), bad.data(), bad.size()), 0) << "the block was written";
    // Resets the once flags so that those raised in this case do not carry over into the next.
    game::OnceFlag::ResetAll();
  }
  // The good block passes and has its records placed on the course.
  const uint32_t block = Place(good);
  SetUpSet(block);
  EXPECT_EQ(uint32_t(Block().dataBlock), block);
  EXPECT_EQ(ReadBE<float>(block + layout_.trackside + 56), 2.0f) << "(4, -30) is nearest point 2, (0, -32)";
  // The spot's two ends are the corners (-32, -32) and (32, -32), positions 0 and 4, stored at
  // +136 and +140 of its record.
  EXPECT_EQ(ReadBE<float>(block + layout_.spots + 136), 0.0f);
  EXPECT_EQ(ReadBE<float>(block + layout_.spots + 140), 4.0f);
}

TEST_F(CameraSetupTest, ZonesGetTheirCoursePositionsOnce) {
  SetUpFixtureCourse();
  vk8test::CameraDataValues values;
  values.zones = {
      {.startKind = 0, .startX = 32, .startZ = -32, .hasEnd = 1, .endKind = 0, .endX = 32, .endZ = 32},  // 4 to 8
      {.startKind = 1, .startZ = 7.5f, .hasEnd = 1, .endKind = 1, .endZ = 9.5f},
      {.startKind = 0, .startX = -32, .startZ = 32, .hasEnd = 0, .endKind = 1, .endZ = 3},  // ends where it starts
      {.startKind = 1, .startZ = 2, .hasEnd = 1, .endKind = 1, .endZ = 3, .startPosition = 5, .endPosition = 6},
      {.startKind = 2, .hasEnd = 1, .endKind = 3},  // other kinds stay unset
      {.startKind = 1, .startZ = 1, .hasEnd = 0},   // only on a list whose first key is below zero
  };
  // Zones 0, 2 and 4 go on list 0 and zones 1 and 3 on list 6, which shows that the walk covers
  // more than the first list.
  for (uint32_t z = 0; z < 5; ++z) values.zoneLists[z % 2 == 0 ? 0 : 6].push_back({float(z), z});
  // A first key below zero is already the end marker, so this list is empty and zone 5 must keep
  // its unset positions of -1.
  values.zoneLists[3] = {{-5, 5}};
  const uint32_t block = PlaceData(values);
  SetUpSet(block);
  auto zone = [&](uint32_t z, uint32_t word) { return ReadBE<float>(block + layout_.zones + vk8test::kCameraZoneBytes * z + word); };
  // Kind 0 looks up the nearest course point: (32, -32) gives 4. Kind 1 takes the Z value as the
  // position itself, so 7.5 stays 7.5. Zone 2 has no end and repeats its start, 12. Zone 3 arrives
  // with 5 and 6 already set and keeps them, although its Z values are 2 and 3.
  const std::array<std::array<float, 2>, 6> expected = {
      {{4, 8}, {7.5f, 9.5f}, {12, 12}, {5, 6}, {-1, -1}, {-1, -1}}};
  for (uint32_t z = 0; z < 6; ++z) {
    EXPECT_EQ(zone(z, 288), expected[z][0]) << "zone " << z;
    EXPECT_EQ(zone(z, 292), expected[z][1]) << "zone " << z;
  }
}

// A zone walk stays inside its block: over the image's empty block left
// unwritten (zero keys, zero offsets, as before the image data), no zone of
// its 96 bytes is whole, so nothing past the block is read as a zone or
// written; the walk ends at once instead of scanning guest memory for a key
// below zero.
TEST_F(CameraSetupTest, AZoneWalkStaysInsideItsBlock) {
  SetUpFixtureCourse();
  // With all keys zero the first list has no end marker, so the block's own bounds are what must
  // stop the walk.
  for (uint32_t at = game::kEmptyCameraData; at < game::kEmptyCameraDataEnd; at += 4) WriteBE<uint32_t>(at, 0);
  // What the walk would take for the first entry's zone (offset 0): its start
  // kind 1 and course position below zero, the position to be set from +20.
  auto zone = game::GuestRef<game::CameraZone>(game::kEmptyCameraData);
  // The start position is at +288 of a zone, past the 96 bytes of the block, so this word belongs
  // to something else and is put back at the end.
  const float saved = zone->startPosition;
  zone->startPosition = -1.0f;
  // An end marker right after the block, so a walk past it stops there.
  WriteBE<float>(game::kEmptyCameraDataEnd, -1.0f);
  Block().dataBlock = game::kEmptyCameraData;
  game::ResolveZoneCoursePositions(kCameraSetupSet, game::kEmptyCameraData);
  EXPECT_EQ(float(zone->startPosition), -1.0f) << "a zone reaching past the block was written";
  zone->startPosition = saved;
}

// ---- The intro step ----------------------------------------------------------------

class IntroTest : public CameraSetupTest {
 protected:
  // Leaves an intro of 300 with three entries, race kind 3, view mode 0 and camera 1 to follow the
  // intro. Camera 7 is active and has not been stopped.
  void SetUp() override {
    CameraSetupTest::SetUp();
    RaceKind(3);
    vk8test::CameraDataValues values{.introLength = 300, .introLengthMode1 = 300};
    values.intro = {{0, 2, 11}, {100, 0x10003, 12}, {250, 6, 13}};
    SetUpSet(PlaceData(values), 0, 1);
    // Drops the ten initialisation calls, so the tests can require exact start and stop lists or
    // an empty log.
    calls_.clear();
  }
};

TEST_F(IntroTest, TheScriptCutsByTheIntroClock) {
  // Clock before the step -> the entry's camera word; the next entry is
  // taken once the clock has passed its key.
  struct Step {
    int32_t clock;
    uint32_t word;
  };
  // An entry takes over after its key, not on it: at clock 100 camera 2 still runs and at 105 the
  // word is 0x10003. Likewise 250 keeps 0x10003 and 255 gives 6.
  const Step steps[] = {{0, 2}, {5, 2}, {100, 2}, {105, 0x10003}, {250, 0x10003}, {255, 6}};
  for (const Step& s : steps) {
    // Writing the clock jumps straight to the boundary under test instead of running the frames in
    // between.
    Block().introClock = s.clock;
    EXPECT_EQ(game::StepCameraSetB(kCameraSetupSet), 0);
    EXPECT_EQ(uint32_t(Block().activeWord), s.word) << "clock " << s.clock;
    EXPECT_EQ(int32_t(Block().introClock), s.clock + 5);
  }
  // Each change stopped the old camera and started the new one: camera 2
  // with the entry's parameter, camera 3 with 0 (0x10003), camera 6 with 13.
  const std::vector<Call> starts = {{CameraSetupCamera(2), 3, 11, 7}, {CameraSetupCamera(3), 3, 0, 7}, {CameraSetupCamera(6), 3, 13, 7}};
  EXPECT_EQ(CallsOf(3), starts);
  // The first stop goes to camera 7, which set-up made active. All calls see index 7, so in this
  // mode a cut does not change the announced index.
  const std::vector<Call> stops = {{CameraSetupCamera(7), 6, 0, 7}, {CameraSetupCamera(2), 6, 0, 7}, {CameraSetupCamera(3), 6, 0, 7}};
  EXPECT_EQ(CallsOf(6), stops);
  EXPECT_EQ(int32_t(Block().changeCount), 3);
  // Six steps give six view writes although there were just three cuts: writing the view does not
  // depend on a change.
  EXPECT_EQ(CallsOf(4).size(), 6u) << "the active camera writes the view every step";
  EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 328), 1) << "the cut flag";
}

TEST_F(IntroTest, TheSameWordTwiceStartsNothing) {
  game::StepCameraSetB(kCameraSetupSet);
  EXPECT_EQ(int32_t(Block().switched), 1);
  calls_.clear();
  // The first step cut from camera 7 to 2 and raised this flag. Clearing it by hand shows that a
  // step without a change does not raise it again.
  WriteBE<int32_t>(kCameraSetupView + 328, 0);
  game::StepCameraSetB(kCameraSetupSet);
  EXPECT_EQ(int32_t(Block().switched), 0);
  EXPECT_TRUE(CallsOf(3).empty());
  EXPECT_TRUE(CallsOf(6).empty());
  EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 328), 0);
}

TEST_F(IntroTest, TheIntroEndsAtItsLengthOrOnASkip) {
  struct Case {
    const char* what;
    int32_t race_kind, mode, clock;
    uint32_t pad0, pad1;
    int32_t result;
    uint32_t request;
  };
  // The length must be passed, not reached: 295 steps to 300 and goes on, 300 steps to 305 and
  // ends. Result 1 is the natural end and 2 a skip by button bits 0x4000 or 8. Pad 1 can skip only
  // in race kind 3. The following camera is 1 from the set-up, or 4 in view mode 1.
  const Case cases[] = {
      {"clock 295 -> 300, not past", 3, 0, 295, 0, 0, 0, 0x10003},
      {"clock 300 -> 305", 3, 0, 300, 0, 0, 1, 1},
      {"view mode 1 ends on camera 4", 3, 1, 300, 0, 0, 1, 4},
      {"skip on pad 0", 3, 0, 10, 0x4000, 0, 2, 1},
      {"skip with bit 8", 5, 0, 10, 8, 0, 2, 1},
      {"pad 1 in race kind 3", 3, 0, 10, 0, 0x4000, 2, 1},
      {"pad 1 in another kind", 5, 0, 10, 0, 0x4000, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaceKind(c.race_kind);
    // The mode and clock are poked directly, so the cases go on with the same set without a new
    // set-up.
    Block().modeRow = c.mode;
    Block().introClock = c.clock;
    Pad(0, c.pad0);
    Pad(1, c.pad1);
    EXPECT_EQ(game::StepCameraSetB(kCameraSetupSet), c.result);
    // For a step that does not end the intro the expected request is not compared, so that column
    // has no effect in those rows.
    if (c.result != 0) {
      EXPECT_EQ(uint32_t(Block().request), c.request);
      // After either ending, camera 7 is active again, which is also the state the next case
      // starts from.
      EXPECT_EQ(uint32_t(Block().activeWord), 7u);
      EXPECT_EQ(int32_t(Block().scriptCamera), 7);
    }
  }
}

TEST_F(IntroTest, APausedGameAdvancesNothing) {
  // Each pause byte is tried alone. The empty log shows that a held step does not even have the
  // active camera write its view.
  for (const auto& [a, b] : {std::pair<uint8_t, uint8_t>{1, 0}, {0, 1}}) {
    Pause(a, b);
    Block().introClock = 40;
    EXPECT_EQ(game::StepCameraSetB(kCameraSetupSet), 0);
    EXPECT_EQ(int32_t(Block().introClock), 40);
    EXPECT_TRUE(calls_.empty());
  }
}

TEST_F(IntroTest, ACameraTheSetDoesNotHaveIsRefused) {
  vk8test::LogCapture log;
  vk8test::CameraDataValues values{.introLength = 300};
  // The word 12 is past the last camera, 9. The step logs it, starts nothing and still returns 0,
  // so a bad entry does not end the intro.
  values.intro = {{0, 12, 0}};
  SetUpSet(PlaceData(values));
  calls_.clear();
  EXPECT_EQ(game::StepCameraSetB(kCameraSetupSet), 0);
  EXPECT_EQ(uint32_t(Block().activeWord), 7u) << "the camera is kept";
  EXPECT_TRUE(CallsOf(3).empty());
  EXPECT_TRUE(log.Contains("camera 12 requested (word 12): there are 10; the camera is kept"));
}

// ---- Views and shake ---------------------------------------------------------------

TEST_F(CameraSetupTest, AdjustedViewsScaleTheEyeSnapTheReferenceAndNegateTheAngles) {
  SetUpSet(PlaceData({}));
  // These constants are chosen for easy arithmetic and differ between eye and grid. An eye of 1.5
  // becomes 1.5 * 2 = 3, and a reference of 7.9 becomes 3.95 grid steps, cut to 3 and scaled back
  // to 12.
  WriteBE<float>(game::kViewOutputScale, 2.0f);  // K; grid 1/4 and 4
  WriteBE<float>(game::kReferenceGridScale, 0.25f);
  WriteBE<float>(game::kReferenceGridStep, 4.0f);
  for (uint32_t view : {kCameraSetupView, kCameraSetupView2}) {
    PutFloats(view + 112, {1.5f, -2, 3, 9});
    PutFloats(view + 128, {0.25f, -0.5f, 1});
    PutFloats(view + 384, {7.9f, 5, -9.1f, 8});
  }
  game::AdjustPlayerViews(kCameraSetupSet);
  // x: trunc(7.9 * 2 / 4) * 4 = 12; z: trunc(-9.1 * 2 / 4) * 4 = -16.
  for (uint32_t view : {kCameraSetupView, kCameraSetupView2}) {
    EXPECT_EQ((GetFloats<4>(view + 112)), (std::array<float, 4>{3, -4, 6, 9}));
    // The three angles change sign without being scaled. The fourth component of the eye and of
    // the reference passes through unchanged.
    EXPECT_EQ((GetFloats<3>(view + 128)), (std::array<float, 3>{-0.25f, 0.5f, -1}));
    EXPECT_EQ((GetFloats<4>(view + 384)), (std::array<float, 4>{12, 0, -16, 8}));
  }
  // With the copy switched off the second view must keep its values. The first is scaled a second
  // time, 3 to 6, because the routine works in place; calling it twice in a frame would therefore
  // scale twice.
  Block().secondaryViewCopy = 0;
  game::AdjustPlayerViews(kCameraSetupSet);
  EXPECT_EQ((GetFloats<3>(kCameraSetupView2 + 112)), (std::array<float, 3>{3, -4, 6})) << "one view only";
  EXPECT_EQ((GetFloats<3>(kCameraSetupView + 112)), (std::array<float, 3>{6, -8, 12}));
}

// With the image data's constants the views come out in world units: the
// eye times the grid step Q (1/4096), the reference point cut to whole grid
// units and then scaled by Q (G1 = G, G2 = Q), its height 0.
TEST_F(CameraSetupTest, AdjustedViewsAreInWorldUnits) {
  SetUpSet(PlaceData({}));
  struct Case {
    std::array<float, 4> eye, reference, world_eye, world_reference;
  };
  // The reference is cut towards zero before scaling: 10000.7 becomes 10000 / 4096, -0.9 becomes 0
  // and 4096.99 becomes exactly 1. The eye is not cut, so -409.6 becomes -0.1.
  const Case cases[] = {
      {{4096, -8192, 2048, 7}, {10000.7f, 55, -5000.3f, 1}, {1, -2, 0.5f, 7}, {10000.0f / 4096, 0, -5000.0f / 4096, 1}},
      {{-409.6f, 0, 61440, 0}, {-0.9f, 0, 4096.99f, 2}, {-0.1f, 0, 15, 0}, {0, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    PutFloats(kCameraSetupView + 112, {c.eye[0], c.eye[1], c.eye[2], c.eye[3]});
    PutFloats(kCameraSetupView + 384, {c.reference[0], c.reference[1], c.reference[2], c.reference[3]});
    game::AdjustPlayerViews(kCameraSetupSet);
    const auto eye = GetFloats<4>(kCameraSetupView + 112);
    // The eye gets a small tolerance because -0.1 has no exact float form. The reference is
    // compared exactly.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(eye[i], c.world_eye[i]) << "eye " << i << " of " << c.eye[0];
    EXPECT_EQ((GetFloats<4>(kCameraSetupView + 384)), c.world_reference) << c.reference[0];
  }
}

TEST_F(CameraSetupTest, ShakeNoiseFromSeedZero) {
  // The shake record lies 216 bytes into the view block: 20508 + 216 = 20724.
  const uint32_t shake = kCameraSetupSet + 20724;
  game::InitCameraShake(shake, Car(0));
  // The third component of the car's local velocity. Forward motion is negative there, which is
  // why the forward cases below have negative speeds.
  const uint32_t speed = Car(0) + offsetof(game::RaceCar, body) + offsetof(game::CarBody, localVelocity) + 8;
  struct Case {
    float speed, intensity;
  };
  // Speed 45 forward: v = 45 - 20 = 25, intensity 25 x 0.02 = 0.5; 100
  // forward: capped at one; 10 forward or backward: below the offset, zero.
  for (const Case c : {Case{-45, 0.5f}, Case{-100, 1.0f}, Case{-10, 0.0f}, Case{10, 0.0f}}) {
    WriteBE<float>(speed, c.speed);
    // Resetting the seed gives every case the same two random values, so only the intensity
    // differs.
    WriteBE<uint32_t>(shake, 0);
    game::UpdateShakeNoise(shake);
    // Unsigned arithmetic wraps at 32 bits, as the generator needs. From seed 0 the first step
    // yields the bare increment.
    const uint32_t seed1 = 1013904223u, seed2 = seed1 * 1664525u + 1013904223u;
    EXPECT_EQ(seed1 >> 8, 3960563u);
    EXPECT_EQ(ReadBE<uint32_t>(shake), seed2);
    EXPECT_EQ(ReadBE<float>(shake + 4), c.intensity);
    // The top 24 bits of a seed, times the intensity, times 5.0e-10. The largest possible value is
    // therefore about 16777215 * 5.0e-10 = 0.0084. The first seed feeds +8 and the second feeds
    // +12.
    EXPECT_EQ(ReadBE<float>(shake + 8), float(3960563u) * c.intensity * 5.0e-10f);
    EXPECT_EQ(ReadBE<float>(shake + 12), float(seed2 >> 8) * c.intensity * 5.0e-10f);
  }
}

// ---- Input -------------------------------------------------------------------------

class CameraInputTest : public CameraSetupTest {
 protected:
  // Mode 1 with car 0 as the own car and controller 1 as the pad in use, which is why these tests
  // write to pad 1.
  void SetUp() override {
    CameraSetupTest::SetUp();
    RaceKind(3);
    SetUpSet(PlaceData({}), 1, 0, 4, 0, 0, 1);
    Block().scriptIndex = 2;  // the gate of the spectator mode is open
    calls_.clear();
  }
  // The low four bits are the option group of player slot 0; the next four belong to slot 1.
  uint32_t Nibble() const { return ReadBE<uint32_t>(game::kViewOptionFlags) & 0xF; }
  uint32_t Display() const { return (ReadBE<uint32_t>(game::kViewSetupFlags) >> 20) & 7; }
};

TEST_F(CameraInputTest, PadStepAxes) {
  const uint32_t record = game::ControllerRecordAddress(1);
  struct Case {
    uint32_t buttons;
    int32_t step;
  };
  // Two independent axes are added: bits 32 and 128, and bits 0x20000 and 0x10000. Within a pair
  // the plus bit wins when both are down, so 160 gives 1. One plus bit from each pair gives 2.
  const Case cases[] = {{0, 0}, {32, 1}, {128, -1}, {160, 1}, {0x20000, 1}, {0x10000, -1}, {0x30000, 1}, {0x20020, 2}};
  for (const Case& c : cases) {
    WriteBE<uint32_t>(record + 20, c.buttons);
    EXPECT_EQ(game::ReadPadStepAxis(record), c.step) << std::hex << c.buttons;
  }
}

TEST_F(CameraInputTest, TheWatchedCarStepsOverInvalidCarsAndSetsTheChoice) {
  struct Case {
    const char* what;
    int32_t watched, choice;
    uint32_t pressed, held;
    std::array<int32_t, 4> active;
    int32_t new_watched, new_choice;
    uint32_t nibble, display;
    uint8_t found;
  };
  // Here 0x10 steps forward and 0x40 back, and back wins when both are pressed, unlike the camera
  // step. Cars that are not active are passed over: from 1 forward past 2 lands on 3. Landing on
  // the own car gives choice 4, on another car 1, or 0 when coming from choice 3. An inactive
  // watched car moves back without any press. With no active car nothing moves.
  const Case cases[] = {
      {"+1 onto car 1 from choice 4", 0, 4, 0x10, 0, {1, 1, 1, 1}, 1, 1, 4, 4, 1},
      {"-1 wraps to car 3", 0, 4, 0x40, 0, {1, 1, 1, 1}, 3, 1, 4, 4, 1},
      {"both bits: -1 wins", 2, 4, 0x50, 0, {1, 1, 1, 1}, 1, 1, 4, 4, 1},
      {"onto the own car: choice 4", 1, 1, 0x40, 0, {1, 1, 1, 1}, 0, 4, 4, 1, 1},
      {"from a mount choice", 1, 3, 0x10, 0, {1, 1, 1, 1}, 2, 0, 12, 2, 1},
      {"skips invalid cars", 1, 4, 0x10, 0, {1, 1, 0, 1}, 3, 1, 4, 4, 1},
      {"an invalid watched car steps back", 2, 4, 0, 0, {0, 1, 0, 1}, 1, 1, 4, 4, 1},
      {"stepping back wraps from 0", 1, 4, 0, 0, {0, 0, 0, 1}, 3, 1, 4, 4, 1},
      {"axis step", 1, 4, 0x40000, 0, {1, 1, 1, 1}, 2, 1, 4, 4, 1},
      {"held button: no axis step", 1, 4, 0x40000, 0x10, {1, 1, 1, 1}, 1, 4, 0, 0, 1},
      {"none valid", 1, 4, 0x10, 0, {0, 0, 0, 0}, 1, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t i = 0; i < 4; ++i) WriteBE<int32_t>(Car(i) + offsetof(game::RaceCar, active), c.active[i]);
    Block().watchedCar = c.watched;
    Block().cameraChoice = c.choice;
    Block().request = uint32_t(c.choice);
    WriteBE<uint32_t>(game::kViewOptionFlags, 0);
    WriteBE<uint32_t>(game::kViewSetupFlags, 0x20000);
    // 9 is a marker value. It shows afterwards whether the routine wrote the byte at all.
    WriteBE<uint8_t>(game::kCarFoundByte, 9);
    Pad(1, c.pressed, c.held);
    game::SelectWatchedCar(kCameraSetupSet);
    EXPECT_EQ(int32_t(Block().watchedCar), c.new_watched);
    EXPECT_EQ(int32_t(Block().previousWatchedCar), c.watched);
    EXPECT_EQ(int32_t(Block().cameraChoice), c.new_choice);
    EXPECT_EQ(uint32_t(Block().request), uint32_t(c.new_choice));
    EXPECT_EQ(Nibble(), c.nibble);
    EXPECT_EQ(Display(), c.display);
    // Bits 17 to 19 must survive the change of the display field in bits 20 to 22.
    EXPECT_EQ(ReadBE<uint32_t>(game::kViewSetupFlags) & 0xE0000, 0x20000u) << "the screen option is kept";
    // When the watched car stays valid and no step happens, the byte keeps its marker 9. A step
    // writes 1 and a failed search writes 0.
    EXPECT_EQ(ReadBE<uint8_t>(game::kCarFoundByte), c.nibble == 0 && c.found == 1 ? 9 : c.found);
  }
}

TEST_F(CameraInputTest, TheSpectatorChoiceTable) {
  struct Case {
    bool own;
    int32_t choice, d;
    int32_t nibble, display, new_choice;  // -1: no change
  };
  // On the own car a plus press runs 4, 0, 1 and back to 4, and a minus press runs the other way.
  // On another car the direction does not matter: choice 1 goes to 3, and 0, 3 or 0x10003 go to 1.
  // Choice 3 or 0x10003 on the own car and choice 4 on another car have no entry and leave
  // everything alone.
  const Case cases[] = {
      {true, 0, -1, 4, 1, 4},   {true, 0, 1, 4, 4, 1},   {true, 1, -1, 12, 2, 0},  {true, 1, 1, 4, 1, 4},
      {true, 4, 1, 12, 2, 0},   {true, 4, -1, 4, 4, 1},  {true, 3, 1, -1, -1, -1}, {true, 0x10003, -1, -1, -1, -1},
      {false, 1, 1, 12, 2, 3},  {false, 1, -1, 12, 2, 3}, {false, 0, 1, 2, 4, 1},  {false, 3, -1, 2, 4, 1},
      {false, 0x10003, 1, 2, 4, 1}, {false, 4, 1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "own " << c.own << " choice " << c.choice << " d " << c.d);
    Block().watchedCar = c.own ? 0 : 2;
    Block().cameraChoice = c.choice;
    // 99 is no choice the table can produce, so an unwanted write to the request would show.
    Block().request = 99;
    // The upper group belongs to the other player slot and has to come through unchanged.
    WriteBE<uint32_t>(game::kViewOptionFlags, 0xF0);
    WriteBE<uint32_t>(game::kViewSetupFlags, 0);
    Pad(1, c.d > 0 ? 0xA0 : 0x80);  // both bits count as +1
    game::CycleSpectatorCamera(kCameraSetupSet);
    if (c.new_choice < 0) {
      EXPECT_EQ(int32_t(Block().cameraChoice), c.choice);
      EXPECT_EQ(uint32_t(Block().request), 99u);
      EXPECT_EQ(ReadBE<uint32_t>(game::kViewOptionFlags), 0xF0u);
    } else {
      EXPECT_EQ(int32_t(Block().cameraChoice), c.new_choice);
      EXPECT_EQ(uint32_t(Block().request), uint32_t(c.new_choice));
      EXPECT_EQ(ReadBE<uint32_t>(game::kViewOptionFlags), 0xF0u | uint32_t(c.nibble));
      EXPECT_EQ(Display(), uint32_t(c.display));
    }
  }
  // The suspend byte, the lock and a closed gate keep everything.
  for (int gate = 0; gate < 3; ++gate) {
    Block().watchedCar = 0;
    Block().cameraChoice = 0;
    Block().toggleLock = gate == 0;
    Block().inputLock = gate == 1;
    Block().scriptIndex = gate == 2 ? 0 : 2;
    Pad(1, 0x20);
    game::CycleSpectatorCamera(kCameraSetupSet);
    EXPECT_EQ(int32_t(Block().cameraChoice), 0) << gate;
  }
}

TEST_F(CameraInputTest, TheViewModeChoiceTableUsesThePlayerGroup) {
  struct Case {
    int32_t choice, d;
    uint32_t bits, display;  // group bits b1..b4 as 1, 2, 4, 8
    int32_t new_choice;
  };
  const Case cases[] = {{0, -1, 4, 1, 4}, {0, 1, 4, 4, 1},  {1, -1, 12, 2, 0}, {1, 1, 4, 1, 4},
                        {4, 1, 12, 2, 0}, {4, -1, 4, 4, 1}, {3, 1, 3, 0, 3}};
  for (int32_t slot : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "slot " << slot << " choice " << c.choice << " d " << c.d);
      const uint32_t shift = slot == 0 ? 0 : 4;
      Block().playerSlot = slot;
      Block().toggleLock = 1;  // not tested by this routine
      Block().cameraChoice = c.choice;
      // Gives the group under test the value 3: the word is 0x33 for slot 0 and 0x330 for slot 1.
      // A change has to clear those two low bits and not merely add new ones, while choice 3 must
      // leave them at 3.
      WriteBE<uint32_t>(game::kViewOptionFlags, (3u << shift) | (0x300u >> (4 - shift)));
      WriteBE<uint32_t>(game::kViewSetupFlags, 0);
      Pad(1, 0, 0);
      // Uses the second button pair of the pad step, so both pairs are exercised across the two
      // choice tables.
      WriteBE<uint32_t>(game::ControllerRecordAddress(1) + 20, c.d > 0 ? 0x20000 : 0x10000);
      game::CycleViewModeCamera(kCameraSetupSet);
      EXPECT_EQ(int32_t(Block().cameraChoice), c.new_choice);
      EXPECT_EQ((ReadBE<uint32_t>(game::kViewOptionFlags) >> shift) & 0xF, c.bits);
      EXPECT_EQ(Display(), c.display);
    }
  }
}

TEST_F(CameraInputTest, TheOpeningHandsOverOnceAfter1500) {
  Block().modeRow = 0;
  Block().afterIntroCamera = 1;
  Block().clock = 0;
  Block().playerSlot = 1;
  WriteBE<uint32_t>(game::kViewOptionFlags, 0x50);
  std::vector<int32_t> handed;
  int32_t tracked = 0;
  // The clock grows by 5 per frame, so 303 frames run it from 5 to 1515, a few frames past the
  // hand-over.
  for (int frame = 0; frame < 303; ++frame) {
    calls_.clear();
    game::StepOpeningCameras(kCameraSetupSet);
    const int32_t clock = Block().clock;
    if (clock < 1500) {
      ASSERT_EQ(uint32_t(Block().request), 6u) << clock;
      // While the opening lasts, word +652 of camera 4 is 1, and the zone key follows the
      // opening's clock instead of a car's position.
      ASSERT_EQ(ReadBE<int32_t>(CameraSetupCamera(4) + 652), 1);
      ASSERT_EQ(ReadBE<float>(game::kZoneKey), float(clock));
    }
    if (Block().openingDone != 0 && handed.empty()) handed.push_back(clock);
    // Counts how often camera 1 is moved. The calls fall on clocks 1500, 1505, 1510 and 1515,
    // which makes the 4 expected below.
    for (const Call& c : calls_) tracked += c.camera == CameraSetupCamera(1) && c.slot == 5;
  }
  // The flag rises on the first frame past 1500, not on it. The request then ends at 1, the camera
  // given as afterIntroCamera.
  EXPECT_EQ(handed, std::vector<int32_t>{1505});
  EXPECT_EQ(uint32_t(Block().request), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewOptionFlags), 0x20u) << "b2 of group 1 set, b1 and b3 cleared";
  EXPECT_EQ(ReadBE<int32_t>(CameraSetupCamera(4) + 652), 0);
  EXPECT_EQ(tracked, 4) << "camera 1 moves from clock 1500 on";
}

// ---- The spectator mode ------------------------------------------------------------

TEST_F(CameraSetupTest, TheSpectatorProgramFollowsTheCarsCoursePosition) {
  SetUpFixtureCourse();
  RaceKind(4);
  vk8test::CameraDataValues values;
  // Three entries that switch away from camera word 4 and back, so both directions of a cut are
  // seen within one lap.
  values.programs[2] = {{0, 4, 0}, {3, 0x10001, 0}, {6, 4, 0}};
  const uint32_t block = PlaceData(values);
  WriteBE<int32_t>(Car(0) + kCarLaps, 0);
  WriteBE<float>(Car(0) + kCarPosition, 0.0f);
  SetUpSet(block, 1, 0, 2);
  // -1 matches no real lap, so the first frame counts as a new lap and takes the car's position as
  // it is.
  EXPECT_EQ(int32_t(Block().trackedLap), -1);
  struct Frame {
    int32_t lap;
    float position;
    int32_t program;
    float key;
    uint32_t request;
  };
  // An entry starts once the position is past its key: 3 keeps word 4 and 3.5 gives 0x10001.
  // Falling back to position 2 leaves the key at 3.5, so a car rolling backwards does not undo a
  // cut. A new lap drops the key to 0.5 and the program starts over.
  const Frame frames[] = {{0, 1, 2, 1, 4}, {0, 3, 2, 3, 4}, {0, 3.5f, 2, 3.5f, 0x10001}, {0, 2, 2, 3.5f, 0x10001},
                          {0, 6.5f, 2, 6.5f, 4},  {1, 0.5f, 2, 0.5f, 4}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << "lap " << f.lap << " at " << f.position);
    WriteBE<int32_t>(Car(0) + kCarLaps, f.lap);
    WriteBE<float>(Car(0) + kCarPosition, f.position);
    game::SelectSpectatorCamera(kCameraSetupSet);
    EXPECT_EQ(int32_t(Block().scriptIndex), f.program);
    EXPECT_EQ(float(Block().keyPosition), f.key);
    EXPECT_EQ(ReadBE<float>(game::kZoneKey), f.key);
    EXPECT_EQ(ReadBE<int32_t>(game::kCurrentCameraIndex), 2);
    EXPECT_EQ(uint32_t(Block().activeWord), f.request == 4 ? 4u : 0x10001u);
  }
}

// ---- The per-frame update ----------------------------------------------------------

TEST_F(CameraSetupTest, TheUpdateRunsTheModeRoutineUnlessPaused) {
  RaceKind(3);
  SetUpSet(PlaceData({}));
  struct Case {
    uint8_t a, b;
    bool steps;
  };
  for (const Case c : {Case{0, 0, true}, Case{1, 0, false}, Case{0, 1, false}, Case{1, 1, false}}) {
    Pause(c.a, c.b);
    Block().clock = 0;
    // 7 is a marker. A running update clears the byte to 0 and a held one leaves it, which shows
    // that the pause test comes before that write.
    Block().frameByte = 7;
    game::UpdatePlayerView(kCameraSetupSet);
    EXPECT_EQ(int32_t(Block().clock), c.steps ? 5 : 0) << int(c.a) << int(c.b);
    EXPECT_EQ(Block().frameByte, c.steps ? 0 : 7);
  }
}

// A running update steps the shake (its noise seed takes two steps of its
// generator, s' = 1664525 s + 1013904223, from 0) and hands the views over
// in world units (the eye that the mode routine left in grid units times
// Q = 1/4096); a held update does neither.
TEST_F(CameraSetupTest, TheUpdateStepsTheShakeAndHandsTheViewsOverInWorldUnits) {
  RaceKind(3);
  SetUpSet(PlaceData({}));
  const uint32_t shake = kCameraSetupSet + 20724;
  const uint32_t once = 1013904223u, twice = once * 1664525u + 1013904223u;
  // The held round comes first, and the shake seed and the eye are written again each time, so the
  // rounds do not influence one another.
  for (const bool held : {true, false}) {
    Pause(held ? 1 : 0, 0);
    game::InitCameraShake(shake, Car(0));
    PutFloats(kCameraSetupView + 112, {4096, -8192, 2048});
    game::UpdatePlayerView(kCameraSetupSet);
    EXPECT_EQ(ReadBE<uint32_t>(shake), held ? 0u : twice) << held;
    EXPECT_EQ((GetFloats<3>(kCameraSetupView + 112)), (held ? std::array<float, 3>{4096, -8192, 2048} : std::array<float, 3>{1, -2, 0.5f}))
        << held;
  }
}

// The callback entry for mode 1 and column 2 is empty. The update has to notice this and log it;
// the clock staying at 0 shows that no mode routine ran.
TEST_F(CameraSetupTest, ViewModeOneWithColumnTwoRunsNoRoutine) {
  vk8test::LogCapture log;
  RaceKind(3);
  game::SetupCameraSet(kCameraSetupSet, kCameraSetupView, kCameraSetupView2, Car(0), kCameraSetupCars, 2, 1, 0, 2, 0, PlaceData({}), 0, 0, 0);
  Block().clock = 0;
  game::UpdatePlayerView(kCameraSetupSet);
  EXPECT_EQ(int32_t(Block().clock), 0);
  EXPECT_TRUE(log.Contains("view mode 1 with callback column 2 has no camera routine; no camera step"));
}

}  // namespace

namespace {

// ---- Springs, the anchor test and the classes' shared operations ----------------

class CameraBehaviourTest : public CameraSetupTest {
 protected:
  static constexpr uint32_t kShake = kCameraSetupSet + 20724;
  // Binds just the shake record to car 0, with no data block. Tests that need a complete set call
  // SetUpSet themselves.
  void SetUp() override {
    CameraSetupTest::SetUp();
    game::InitCameraShake(kShake, Car(0));
  }
  // Spring B keeps its timer at +16 and its offset at +20, spring A at +32 and +36.
  float Spring(uint32_t field) const { return ReadBE<float>(kShake + field); }
  static constexpr uint32_t kTriggerA = offsetof(game::RaceCar, landingStrength);
  static constexpr uint32_t kTriggerB = offsetof(game::RaceCar, impactPeak);
};

TEST_F(CameraBehaviourTest, SpringBStartsOutsideItsBandSettlesAndClearsItsTrigger) {
  struct Case {
    float trigger;
    float velocity;  // the start velocity, 0 when the spring does not start
  };
  // a = min((|g| - 2) x 0.1, 1) x 0.02 + 0.005, forward for g > 0.
  const Case cases[] = {{2.0f, 0}, {-2.0f, 0}, {1.0f, 0}, {3.0f, 0.1f * 0.02f + 0.005f},
                        {-4.0f, -(0.2f * 0.02f + 0.005f)}, {12.0f, 0.025f}, {1000.0f, 0.025f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger);
    game::InitCameraShake(kShake, Car(0));
    WriteBE<float>(Car(0) + kTriggerB, c.trigger);
    game::StepMotionSpringB(kShake);
    EXPECT_EQ(ReadBE<float>(Car(0) + kTriggerB), 0.0f) << "the trigger is cleared every frame";
    if (c.velocity == 0) {
      EXPECT_EQ(Spring(16), 0.0f);
      EXPECT_EQ(Spring(20), 0.0f);
      continue;
    }
    // The first step moved the offset by the start velocity.
    EXPECT_FLOAT_EQ(Spring(20), c.velocity);
    // A run takes 0.75 seconds, which is 45 frames of 1/60, and the starting frame already uses
    // one of them.
    EXPECT_FLOAT_EQ(Spring(16), 0.75f - 1.0f / 60.0f);
    // A trigger while it runs is lost; the run ends within its 45 frames and
    // the offset is back at zero.
    float largest = std::abs(Spring(20));
    for (int frame = 0; frame < 50; ++frame) {
      // The strong trigger during the first 20 frames would restart or enlarge the swing if the
      // spring listened while running.
      WriteBE<float>(Car(0) + kTriggerB, frame < 20 ? 50.0f : 0.0f);
      game::StepMotionSpringB(kShake);
      largest = std::max(largest, std::abs(Spring(20)));
      if (frame == 20) {
        EXPECT_LT(std::abs(Spring(20)), largest) << "the oscillation decays";
      }
    }
    EXPECT_EQ(Spring(16), 0.0f);
    EXPECT_EQ(Spring(20), 0.0f);
  }
}

TEST_F(CameraBehaviourTest, SpringARestartsWhileItsTriggerStays) {
  WriteBE<float>(Car(0) + kTriggerA, 3.0f);
  game::StepMotionSpringA(kShake);
  // V = 0.002 x (3 x 1 + 1).
  EXPECT_FLOAT_EQ(Spring(36), 0.008f);
  EXPECT_EQ(ReadBE<float>(Car(0) + kTriggerA), 3.0f) << "trigger A is not cleared";
  int restarts = 0;
  // The timer only grows when a run starts, so counting rises counts starts. The first start lies
  // before the loop; runs of 60 frames leave room for two more in 130 frames.
  for (int frame = 0; frame < 130; ++frame) {
    const float timer = Spring(32);
    game::StepMotionSpringA(kShake);
    restarts += Spring(32) > timer;
  }
  EXPECT_EQ(restarts, 2) << "a run lasts 60 frames, then the next frame starts it again";
  WriteBE<float>(Car(0) + kTriggerA, 0.0f);
  // 70 frames outlast any run still going, so the offset must be back at zero and stay there
  // without a trigger.
  for (int frame = 0; frame < 70; ++frame) game::StepMotionSpringA(kShake);
  EXPECT_EQ(Spring(36), 0.0f);
}

TEST_F(CameraBehaviourTest, TheAnchorTestIsStrictAndNeedsItsEnableWord) {
  const uint32_t anchor = 0x40000800;
  // Just the anchor's position and its enable word at +52 matter to the test. The camera reaches
  // the anchor through +36 and the car through +12.
  PutFloats(anchor, {10, 0, 0});
  WriteBE<uint32_t>(CameraSetupCamera(2) + 36, anchor);
  WriteBE<uint32_t>(CameraSetupCamera(2) + 12, Car(0));
  const uint32_t position = Car(0) + offsetof(game::RaceCar, position);
  struct Case {
    int32_t enable;
    float x, y, z;
    uint32_t near;
  };
  // Range 50: (10 + 30, 40, 0) is exactly 50 away.
  const Case cases[] = {{1, 10, 0, 0, 1}, {1, 40, 40, 0, 0}, {1, 40, 39.9f, 0, 1}, {-1, 10, 0, 49, 1},
                        {0, 10, 0, 0, 0}};
  for (const Case& c : cases) {
    WriteBE<int32_t>(anchor + 52, c.enable);
    PutFloats(position, {c.x, c.y, c.z});
    EXPECT_EQ(game::TestCarNearAnchor(CameraSetupCamera(2)), c.near) << c.enable << " " << c.x << " " << c.y << " " << c.z;
  }
  // A camera without an anchor must answer 0 instead of following a null pointer.
  WriteBE<uint32_t>(CameraSetupCamera(2) + 36, 0);
  EXPECT_EQ(game::TestCarNearAnchor(CameraSetupCamera(2)), 0u);
}

TEST_F(CameraBehaviourTest, ActivationsPrepareTheViewsWithOrWithoutASecondOne) {
  WriteBE<float>(game::kViewNear, 0.5f);
  PutFloats(Car(0) + offsetof(game::RaceCar, valueFC8), {0.25f, 1.5f, -0.75f});
  // The second view pointer may be null. In that round the second view has to keep its marker
  // values.
  for (bool second : {true, false}) {
    SCOPED_TRACE(second);
    for (uint32_t view : {kCameraSetupView, kCameraSetupView2}) {
      // Fills the words from +324 to +448 with 99, so a word the activation leaves alone can be
      // told from one it resets to 0.
      for (uint32_t at = 324; at < 452; at += 4) WriteBE<int32_t>(view + at, 99);
    }
    for (uint32_t camera : {CameraSetupCamera(0), CameraSetupCamera(1)}) {
      WriteBE<uint32_t>(camera + 4, kCameraSetupView);
      WriteBE<uint32_t>(camera + 8, second ? kCameraSetupView2 : 0);
      WriteBE<uint32_t>(camera + 12, Car(0));
    }
    game::ActivateSetCamera(CameraSetupCamera(0), 0);
    // The words are the camera number 0, the cut flag, and two words that also come out as 0 and
    // 1. The tracking camera further down writes 1 to the first and third.
    EXPECT_EQ((std::array<int32_t, 4>{ReadBE<int32_t>(kCameraSetupView + 324), ReadBE<int32_t>(kCameraSetupView + 328),
                                      ReadBE<int32_t>(kCameraSetupView + 332), ReadBE<int32_t>(kCameraSetupView + 336)}),
              (std::array<int32_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 416), 0);
    for (uint32_t at = 420; at <= 444; at += 4) EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + at), -2) << at;
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 448), 99) << "+448 is not reset";
    EXPECT_EQ(ReadBE<float>(kCameraSetupView + 84), 0.5f);
    EXPECT_EQ((GetFloats<3>(CameraSetupCamera(0) + 32)), (std::array<float, 3>{0.25f, 1.5f, -0.75f}));
    EXPECT_EQ(ReadBE<int32_t>(CameraSetupCamera(0) + 48), 8) << "the angle keys are reset";
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView2 + 324), second ? 0 : 99);
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView2 + 420), second ? -2 : 99);
    game::ActivateTrackingCamera(CameraSetupCamera(1), 0);
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 324), 1);
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 332), 1);
    // The tracking camera marks the second view with -1, whereas the other activation gives both
    // views the same number.
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView2 + 324), second ? -1 : 99);
    // The stop resets the parameters only.
    WriteBE<int32_t>(kCameraSetupView + 416, 5);
    WriteBE<int32_t>(kCameraSetupView + 432, 5);
    // Stopping resets the words from +416 on but leaves the camera number, so the view still names
    // camera 1 afterwards.
    game::ResetViewParameters(CameraSetupCamera(1));
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 416), 0);
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 432), -2);
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 324), 1);
  }
}

TEST_F(CameraBehaviourTest, InitialisationsTakeTheViewBlock) {
  SetUpSet(PlaceData({}));
  const uint32_t block = kCameraSetupSet + 20508;
  // The fakes replaced the initialisation slots, so set-up did not fill these fields. The real
  // routine is called directly here.
  game::InitCameraWithMotion(CameraSetupCamera(0), block);
  EXPECT_EQ(ReadBE<uint32_t>(CameraSetupCamera(0) + 44), kShake);
  EXPECT_EQ(ReadBE<uint32_t>(CameraSetupCamera(0) + 4), kCameraSetupView);
  const uint32_t data = Block().dataBlock;
  game::InitCameraWithData(CameraSetupCamera(2), block);
  // The block stores offsets; the camera gets the table's address, block start plus offset. The
  // anchor pointer beside it starts at null.
  EXPECT_EQ(ReadBE<uint32_t>(CameraSetupCamera(2) + 32), data + layout_.trackside);
  EXPECT_EQ(ReadBE<uint32_t>(CameraSetupCamera(2) + 36), 0u);
  game::ClearCameraLinks(CameraSetupCamera(2));
  EXPECT_EQ(ReadBE<uint32_t>(CameraSetupCamera(2) + 4), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(CameraSetupCamera(2) + 8), kCameraSetupView2) << "only +4, +12 and +24";
}

// ---- The shot camera -------------------------------------------------------------

TEST_F(CameraSetupTest, DirectionToViewAngles) {
  const uint32_t out = 0x40000900;
  Claim(out, 16);
  constexpr float kQuarter = 1.5707964f;
  struct Case {
    float x, y, z;
    std::array<float, 3> angles;
  };
  // Looking along -z is heading 0; along -x a quarter turn; up at 45 degrees.
  const Case cases[] = {{0, 0, -1, {0, 0, 0}}, {-1, 0, 0, {0, kQuarter, 0}}, {0, 1, -1, {kQuarter / 2, 0, 0}}};
  // Results are in radians with pitch first and heading second. The fourth word, 4, is the angle
  // order.
  for (const Case& c : cases) {
    game::DirectionToEulerRecord(out, c.x, c.y, c.z);
    const auto a = GetFloats<3>(out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], c.angles[i], 1e-6f) << c.x << c.y << c.z << " angle " << i;
    EXPECT_EQ(ReadBE<int32_t>(out + 12), 4);
  }
}

TEST_F(CameraSetupTest, AShotStartsWithItsEyeOffTheCar) {
  RaceKind(3);
  const std::vector<uint8_t> table = vk8test::BuildCameraShotTable(12);
  const uint32_t shots = Place(table);
  // The direct call is needed to pass a shot table, which SetUpSet leaves at 0.
  game::SetupCameraSet(kCameraSetupSet, kCameraSetupView, kCameraSetupView2, Car(0), kCameraSetupCars, 2, 0, 0, 0, 0, PlaceData({}), shots, 0, 0);
  PutFloats(Car(0) + offsetof(game::RaceCar, position), {100, 0, -50});
  // The player record: 3 long (+68), 2 wide (+72), 1 high (+76).
  WriteBE<int32_t>(kCameraSetupRaceState + 824 + 68, 3);
  WriteBE<int32_t>(kCameraSetupRaceState + 824 + 72, 2);
  WriteBE<int32_t>(kCameraSetupRaceState + 824 + 76, 1);
  const uint32_t camera = CameraSetupCamera(6);
  // The view and car links are set by hand because the recording fakes do not fill them in during
  // set-up.
  WriteBE<uint32_t>(camera + 4, kCameraSetupView);
  WriteBE<uint32_t>(camera + 12, Car(0));
  WriteBE<int32_t>(camera + 28, -1);
  struct Case {
    const char* what;
    std::array<float, 3> eye, pivot;
    std::array<float, 3> offset;
  };
  // a = 0.5 (3 + 0.5) = 1.75, b = 1: radius 2.0156; follow height 1.5.
  const float radius = std::sqrt(1.75f * 1.75f + 1.0f);
  // An eye too close to the car is pushed out to half a unit beyond the radius: at distance 1 the
  // shift is 2.0156 - 1 + 0.5 = 1.5156. The distance includes the pivot, so (0.5, 0, 0) with pivot
  // (0, 0, 3) is already outside. Eyes above the follow height of 1.5, or nearly on the car's
  // centre, are not moved.
  const Case cases[] = {
      {"inside the radius, below the height", {1, 1, 0}, {0, 0, 0}, {radius - 1 + 0.5f, 0, 0}},
      {"the pivot counts", {0.5f, 0, 0}, {0, 0, 3}, {0, 0, 0}},
      {"above the follow height", {1, 2, 0}, {0, 0, 0}, {0, 0, 0}},
      {"outside the radius", {3, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"within the smallest radius", {0.2f, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A zeroed 288-byte shot with the eye at 0, its target at 24, the pivot at 48 and the field of
    // view at 100.
    std::vector<uint8_t> shot(288, 0);
    for (int i = 0; i < 3; ++i) {
      vk8test::PutBE32(shot, 4 * i, std::bit_cast<uint32_t>(c.eye[i]));
      vk8test::PutBE32(shot, 48 + 4 * i, std::bit_cast<uint32_t>(c.pivot[i]));
      vk8test::PutBE32(shot, 24 + 4 * i, std::bit_cast<uint32_t>(i == 0 ? -10.0f : 0.0f));
    }
    vk8test::PutBE32(shot, 100, std::bit_cast<uint32_t>(0.8f));
    const uint32_t s = Place(shot);
    WriteBE<int32_t>(kCameraSetupView + 328, 0);
    game::StartCameraShot(camera, s);
    EXPECT_EQ(ReadBE<uint32_t>(camera + 40), s);
    EXPECT_EQ(ReadBE<int32_t>(camera + 48), 0);
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetupView + 328), 1);
    EXPECT_EQ(ReadBE<float>(camera + 172), 1.5f);
    const auto offset = GetFloats<3>(camera + 752);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(offset[i], c.offset[i]) << i;
    // The stored eye is the car's position plus the shot's eye, without the push. The push is kept
    // apart at +752.
    EXPECT_EQ((GetFloats<3>(camera + 588)), (std::array<float, 3>{100 + c.eye[0], c.eye[1], -50 + c.eye[2]}));
    EXPECT_EQ(ReadBE<float>(camera + 628), 0.8f);
  }
}

TEST_F(CameraSetupTest, TheOpeningShotByRaceClockAndTheFeed) {
  RaceKind(3);
  const uint32_t shots = Place(vk8test::BuildCameraShotTable(12));
  game::SetupCameraSet(kCameraSetupSet, kCameraSetupView, kCameraSetupView2, Car(0), kCameraSetupCars, 2, 0, 0, 0, 0, PlaceData({}), shots, 0, 0);
  const uint32_t camera = CameraSetupCamera(6);
  game::InitShotCamera(camera, kCameraSetupSet + 20508);
  EXPECT_EQ(ReadBE<uint32_t>(camera + 36), shots);
  EXPECT_EQ(ReadBE<uint32_t>(camera + 40), shots) << "shot 0 runs from the start";
  // Shot 3 is the one used while the race clock is still well before the start.
  WriteBE<int32_t>(camera + 44, 3);
  struct Case {
    int32_t announced, clock;
    uint32_t shot;
  };
  // Early at -3,000 (shot 10), late at 0 (shot 11); a running program: none.
  const Case cases[] = {{0, -6000, shots + 3 * 288}, {0, -3000, shots + 10 * 288}, {0, -1, shots + 10 * 288},
                        {0, 0, shots + 11 * 288},    {2, 0, 0}};
  for (const Case& c : cases) {
    WriteBE<int32_t>(game::kCurrentCameraIndex, c.announced);
    WriteBE<int32_t>(kCameraSetupRaceState + 776, c.clock);
    EXPECT_EQ(game::ChooseOpeningShot(camera), c.shot) << c.clock;
  }
  // The feed: the opening shot restarts only when it changes or the camera
  // is not running; with a program a parameter picks the shot; a shot past
  // the table keeps the current one.
  WriteBE<int32_t>(game::kCurrentCameraIndex, 2);
  const uint32_t parameter = 0x40000A00;
  WriteBE<int32_t>(parameter, 5);
  game::StartRecordCamera(camera, parameter);
  EXPECT_EQ(ReadBE<uint32_t>(camera + 40), shots + 5 * 288);
  // A clock of 40 marks a shot in progress. A restart would set it back to 0, which tells the next
  // two calls apart.
  WriteBE<int32_t>(camera + 48, 40);
  WriteBE<uint8_t>(camera + 33, 1);
  game::StartRecordCamera(camera, parameter);
  EXPECT_EQ(ReadBE<int32_t>(camera + 48), 40) << "the running shot is not restarted";
  WriteBE<uint8_t>(camera + 33, 0);
  game::StartRecordCamera(camera, parameter);
  EXPECT_EQ(ReadBE<int32_t>(camera + 48), 0) << "a stopped camera restarts it";
  WriteBE<int32_t>(parameter, 1000);
  game::StartRecordCamera(camera, parameter);
  EXPECT_EQ(ReadBE<uint32_t>(camera + 40), shots + 5 * 288) << "shot 1000 is past the 12-shot table";
  // With a program announced there is no opening shot, and without a parameter there is no
  // numbered one either, so the camera is not running after this call.
  game::StartRecordCamera(camera, 0);
  EXPECT_EQ(ReadBE<uint8_t>(camera + 33), 0);
}

}  // namespace

namespace {

// A shot about the car's position (frame mode 1, no obstacle test): the eye
// runs from P0 to P1 and the target from T0 to T1 over their 300-unit
// profiles, the field of view from 0.5 to 1, and the view looks from the eye
// to the target.
TEST_F(CameraSetupTest, AShotPlaysItsPathsToTheirEnds) {
  RaceKind(3);
  SetUpSet(PlaceData({}));
  std::vector<uint8_t> shot(288, 0);
  // Writes consecutive floats from the given offset. It advances its own copy of the offset, so
  // the caller's value is not affected.
  auto put = [&shot](uint32_t at, std::initializer_list<float> values) {
    for (float v : values) {
      vk8test::PutBE32(shot, at, std::bit_cast<uint32_t>(v));
      at += 4;
    }
  };
  put(0, {6, 2, 0});     // P0
  put(12, {0, 2, 6});    // P1
  put(36, {0, 1, 0});    // T1 (T0 at the car)
  put(100, {0.5f, 1});   // field of view
  // Three stretches of 100 make up each 300-unit profile; the first word of each stays 0.
  for (uint32_t profile : {128u, 168u, 184u, 200u}) {
    for (uint32_t k = 1; k < 4; ++k) vk8test::PutBE32(shot, profile + 4 * k, 100);
  }
  vk8test::PutBE32(shot, 280, 1);
  vk8test::PutBE32(shot, 284, 1);
  const uint32_t s = Place(shot);
  const uint32_t camera = CameraSetupCamera(6);
  WriteBE<uint32_t>(camera + 4, kCameraSetupView);
  WriteBE<uint32_t>(camera + 12, Car(0));
  WriteBE<int32_t>(camera + 28, -1);
  PutFloats(Car(0) + offsetof(game::RaceCar, position), {100, 0, -50});
  game::StartCameraShot(camera, s);
  EXPECT_EQ((GetFloats<3>(camera + 752)), (std::array<float, 3>{0, 0, 0})) << "P0 lies outside the car";
  // 30 steps of 5 units reach clock 150. The eye is then midway between (6, 2, 0) and (0, 2, 6),
  // at (3, 2, 3), plus the car at (100, 0, -50).
  for (int step = 0; step < 30; ++step) game::StepShotCamera(camera);
  EXPECT_EQ(ReadBE<int32_t>(camera + 48), 150);
  EXPECT_EQ((GetFloats<3>(camera + 588)), (std::array<float, 3>{103, 2, -47})) << "half way at clock 150";
  // The last of these steps goes to 305, past the end of the profiles, so the paths must clamp to
  // their end points and not run on.
  for (int step = 30; step < 61; ++step) game::StepShotCamera(camera);
  EXPECT_EQ((GetFloats<3>(camera + 588)), (std::array<float, 3>{100, 2, -44}));
  EXPECT_EQ((GetFloats<3>(camera + 684)), (std::array<float, 3>{100, 1, -50}));
  EXPECT_EQ(ReadBE<float>(camera + 628), 1.0f);
  // From the eye at (100, 2, -44) to the target at (100, 1, -50) the view drops 1 over a distance
  // of 6. It looks straight along -z, so the heading is 0.
  EXPECT_NEAR(ReadBE<float>(camera + 140), std::atan2(-1.0f, 6.0f), 1e-6f) << "looking down to the target";
  EXPECT_NEAR(ReadBE<float>(camera + 144), 0.0f, 1e-6f);
  EXPECT_EQ(ReadBE<int32_t>(camera + 168), 4) << "the sway angles' order word";
  EXPECT_EQ(ReadBE<uint8_t>(camera + 32), 0) << "no obstacle test, no follow mode";
  // Later steps keep the final pose.
  game::StepShotCamera(camera);
  EXPECT_EQ((GetFloats<3>(camera + 588)), (std::array<float, 3>{100, 2, -44}));
}

}  // namespace
