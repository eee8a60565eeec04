// The car showcase: the wheel layout and the car pose from its tracks, the
// scene's clock with its lead-in, end hold and skip, and its movie screen.
// No render system: the view calls do nothing; what the showcase hands them
// is checked in the records it builds.
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../animation/clip_writer.h"
#include <fmt/format.h>
#include "game/audio_control/game_audio.h"
#include "game/audio_control/language_bank.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/particle_effects/effect_assets.h"
#include "game/particle_effects/effect_system.h"
#include "game/race/race_frames.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_thread.h"
#include "game/scene/scene_nodes.h"
#include "game/scene/texture_registry.h"
#include "console/heap.h"
#include "game/car_dynamics/derived_state.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/screen_object.h"
#include "game/game_flow/game_flow.h"
#include "game/game_flow/front_end_handlers.h"
#include "game/game_flow/game_state.h"
#include "game/scene_objects/scene_helpers.h"
#include "game/view_render/view_draw.h"
#include "game/game_flow/showcase_scene.h"
#include "game/math/math_data.h"
#include "game/render_handlers/mesh_data.h"
#include "game/support/data_area.h"
#include "guest_test.h"
#include "scene_parts.h"
#include "showcase_package.h"

namespace {

using game::CarDisplayRecord;
using game::ShowcaseScene;

constexpr float kPi = 3.14159265f;
constexpr uint32_t kRecord = 0x40020000;

// A clip of `frames` frames with a key every frame.
animtest::ClipPlan Clip(uint16_t frames) {
  animtest::ClipPlan plan;
  plan.frame_count = frames;
  plan.key_spacing = 0;
  return plan;
}

class ShowcaseTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterGameFlowRoutines);
    vk8test::InstallRoutines(&game::RegisterScreenObjectRoutines);
    game::WriteScreenObjectClassTables();
    game::WriteShowcaseClassTables();
    // Chosen constants: frames as time units, lead-in 3, skip after 5, an end
    // hold of 2 frames, trim 1; side factors -0.5 and +0.5; wheels under
    // 0.1 do not spin; angles in 65,536ths of a turn.
    Claim(game::kShowcaseImageData, game::kShowcaseImageDataEnd - game::kShowcaseImageData);
    const std::pair<uint32_t, float> constants[] = {
        {game::ShowcaseZero, 0.0f},       {game::ShowcaseUnit, 1.0f},     {game::ShowcaseLeadIn, 3.0f},
        {game::ShowcaseSkipTime, 5.0f},   {game::ShowcaseEndHold, 2.0f},  {game::ShowcaseEndTrim, 1.0f},
        {game::ShowcaseClockScale, 0.5f}, {game::WheelMinRadius, 0.1f},   {game::WheelSideFactorA, -0.5f},
        {game::WheelSideFactorB, 0.5f},   {game::BinaryAngleScale, 1.0f / 65536}, {game::FullTurn, 2 * kPi},
        {game::kAnglePeriod, 2 * kPi},    {game::kAngleInversePeriod, 0.5f / kPi}};
    for (const auto& [address, value] : constants) WriteBE<float>(address, value);
    Claim(game::kControllerDataBlock, game::kOwnDataBlockSize);
    Claim(game::kAudioControlDataBlock, game::kOwnDataBlockSize);
    Claim(kRecord, game::kShowcaseCarPoseSize);
    scene_ = console::OperatorNew(sizeof(ShowcaseScene));
    std::memset(rex::GuestToHost(scene_), 0, sizeof(ShowcaseScene));
    game::InitWheelLayout(Wheels());
  }

  rex::GuestRef<ShowcaseScene> S() { return rex::GuestRef<ShowcaseScene>(scene_); }
  rex::GuestRef<CarDisplayRecord> Pose() { return rex::GuestRef<CarDisplayRecord>(kRecord); }
  uint32_t Wheels() const { return scene_ + offsetof(ShowcaseScene, wheels); }
  uint32_t At(std::size_t offset) const { return scene_ + uint32_t(offset); }

  // A clip block in a heap allocation of its own size.
  uint32_t Block(const animtest::ClipPlan& plan) {
    const std::vector<uint8_t> bytes = animtest::WriteClip(plan);
    const uint32_t block = console::OperatorNew(uint32_t(bytes.size()));
    WriteBytes(block, bytes.data(), bytes.size());
    return block;
  }
  // One float track (the switches, the drive) with these frame values.
  uint32_t ValueTrack(std::vector<float> values) {
    animtest::ClipPlan plan = Clip(uint16_t(values.size()));
    plan.frame_size = 4;
    plan.tracks = {{.type = 8}};
    animtest::LittleEndianBytes keys;
    for (float v : values) keys.F32(v);
    plan.keys = keys.bytes;
    return Block(plan);
  }
  // The body: position (k, 0, 2k) and angles (1024 k, -512 k, 0) at frame k.
  uint32_t BodyTrack(uint16_t frames) {
    animtest::ClipPlan plan = Clip(frames);
    plan.frame_size = 20;
    plan.tracks = {{.type = 11, .full_offset = 0}, {.type = 7, .full_offset = 12}};
    animtest::LittleEndianBytes keys;
    for (int k = 0; k < frames; ++k) {
      keys.F32(float(k)).F32(0.0f).F32(2.0f * float(k));
      keys.U16(uint16_t(1024 * k)).U16(uint16_t(-512 * k)).U16(0).U16(0);
    }
    plan.keys = keys.bytes;
    return Block(plan);
  }
  // Binds a track's cursor as the set-up does.
  void Bind(std::size_t cursor, std::size_t data_word, uint32_t block) {
    rex::Store<uint32_t>(At(data_word), block);
    ASSERT_EQ(game::BindTrackCursor(At(cursor), block), 1u);
  }
  // The car data block with its wheel dimensions.
  uint32_t CarData(uint32_t bytes) {
    const uint32_t data = console::OperatorNew(bytes);
    std::memset(rex::GuestToHost(data), 0, bytes);
    if (bytes >= 72) PutFloats(data + 48, {2.5f, 1.5f, 1.6f, 0.3f, 9.0f, 0.35f});
    return data;
  }

  uint32_t scene_ = 0;
};

// --- The wheel layout ----------------------------------------------------------

TEST_F(ShowcaseTest, TheWheelLayoutTakesTheCarsDimensionsAndPlacesTheFourWheels) {
  auto l = rex::GuestRef<game::WheelLayout>(Wheels());
  EXPECT_EQ(GetFloats<7>(Wheels()), (std::array<float, 7>{0, 0, 0, 1, 1, 0, 0})) << "InitWheelLayout";
  // Car data that cannot hold the dimensions (none, 64 bytes) keeps them.
  game::LoadWheelLayout(Wheels(), 0);
  game::LoadWheelLayout(Wheels(), CarData(64));
  EXPECT_EQ(float(l->frontRadius), 1.0f);
  l->frontAngle = 2.0f;
  game::LoadWheelLayout(Wheels(), CarData(80));
  // +64 (9) is not read.
  EXPECT_EQ(GetFloats<7>(Wheels()), (std::array<float, 7>{2.5f, 1.5f, 1.6f, 0.3f, 0.35f, 0, 0}));
  struct Case {
    void (*offset)(uint32_t, uint32_t);
    std::array<float, 3> xyz;
  };
  const Case cases[] = {{&game::GetWheelOffsetFrontA, {-0.75f, 0.3f, 1.25f}},
                        {&game::GetWheelOffsetFrontB, {0.75f, 0.3f, 1.25f}},
                        {&game::GetWheelOffsetRearA, {-0.8f, 0.35f, -1.25f}},
                        {&game::GetWheelOffsetRearB, {0.8f, 0.35f, -1.25f}}};
  for (const Case& c : cases) {
    c.offset(Wheels(), kRecord);
    EXPECT_EQ(GetFloats<3>(kRecord), c.xyz);
  }
}

TEST_F(ShowcaseTest, WheelsSpinByDistanceOverRadiusWrappedIntoHalfATurn) {
  auto l = rex::GuestRef<game::WheelLayout>(Wheels());
  l->frontRadius = 0.25f;
  l->rearRadius = 0.5f;
  const uint32_t angle = kRecord, spin = kRecord + 4;
  game::SpinFrontWheels(Wheels(), 0.125f, angle, spin);
  EXPECT_EQ(ReadBE<float>(spin), -0.5f);
  EXPECT_EQ(ReadBE<float>(angle), -0.5f);
  EXPECT_EQ(float(l->frontAngle), -0.5f);
  // 3.5 radians more backwards: -4 wraps to 2 pi - 4.
  game::SpinFrontWheels(Wheels(), 0.875f, angle, spin);
  EXPECT_EQ(ReadBE<float>(spin), -3.5f);
  EXPECT_NEAR(ReadBE<float>(angle), 2 * kPi - 4.0f, 1e-6f);
  EXPECT_EQ(float(l->frontAngle), ReadBE<float>(angle));
  // The rear axle keeps its own angle; a wheel under WheelMinRadius never spins.
  game::SpinRearWheels(Wheels(), -0.5f, angle, spin);
  EXPECT_EQ(ReadBE<float>(spin), 1.0f);
  l->rearRadius = 0.05f;
  game::SpinRearWheels(Wheels(), 100.0f, angle, spin);
  EXPECT_EQ(ReadBE<float>(spin), 0.0f);
  EXPECT_EQ(ReadBE<float>(angle), 1.0f);
}

// --- The car pose ----------------------------------------------------------------

TEST_F(ShowcaseTest, ThePoseTakesTheBodyAndSwitchTracksAtTheClampedTrackTime) {
  game::LoadWheelLayout(Wheels(), CarData(80));
  Bind(offsetof(ShowcaseScene, bodyCursor), offsetof(ShowcaseScene, bodyTrack), BodyTrack(10));
  // Switch values exactly ShowcaseUnit count as on.
  Bind(offsetof(ShowcaseScene, firstSwitchCursor), offsetof(ShowcaseScene, firstSwitchTrack),
       ValueTrack({0, 0, 0, 1.0f, 0.5f, 0, 0, 0, 0, 2.0f}));
  Bind(offsetof(ShowcaseScene, secondSwitchCursor), offsetof(ShowcaseScene, secondSwitchTrack),
       ValueTrack({0, 0, 0, 0.999f, 1.0f, 0, 0, 0, 0, 1.0f}));
  struct Case {
    float track_time;
    float frame;  // where the tracks are sampled
    uint8_t first_switch;
    float second_switch;
  };
  // Below zero: frame 0; beyond the last frame: frame 9.
  const Case cases[] = {{3.0f, 3, 1, 0.0f}, {4.0f, 4, 0, 1.0f}, {-5.0f, 0, 0, 0.0f}, {50.0f, 9, 1, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track_time);
    game::BuildCarPoseRecord(scene_, c.track_time, kRecord);
    auto r = Pose();
    EXPECT_EQ(r->flag, 1);
    EXPECT_EQ(r->zoneSwitch, c.first_switch);
    EXPECT_EQ(float(r->brakeDisplay[1]), c.second_switch);
    EXPECT_EQ(GetFloats<3>(kRecord + 16), (std::array<float, 3>{c.frame, 0, 2 * c.frame}));
    EXPECT_EQ(GetFloats<3>(At(offsetof(ShowcaseScene, carPosition))), (std::array<float, 3>{c.frame, 0, 2 * c.frame}));
    EXPECT_EQ(GetFloats<4>(At(offsetof(ShowcaseScene, previousCarPosition))),
              GetFloats<4>(At(offsetof(ShowcaseScene, carPosition))));
    // 1024 k and -512 k of 65,536 per turn.
    EXPECT_FLOAT_EQ(float(r->angles[0]), c.frame * 1024 / 65536 * 2 * kPi);
    EXPECT_FLOAT_EQ(float(r->angles[1]), -c.frame * 512 / 65536 * 2 * kPi);
    EXPECT_EQ(float(r->angles[2]), 0.0f);
    EXPECT_EQ(GetFloats<3>(kRecord + 52), (std::array<float, 3>{-0.75f, 0.3f, 1.25f}));
    EXPECT_EQ(GetFloats<3>(kRecord + 88), (std::array<float, 3>{0.8f, 0.35f, -1.25f}));
  }
}

TEST_F(ShowcaseTest, TheDriveTrackTurnsTheWheelsByTheDistanceTheBodyMoved) {
  game::LoadWheelLayout(Wheels(), CarData(80));
  Bind(offsetof(ShowcaseScene, bodyCursor), offsetof(ShowcaseScene, bodyTrack), BodyTrack(10));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Frames 0-1 drive forwards, 2 stands, 3 backwards, 4 is not a number.
  Bind(offsetof(ShowcaseScene, driveCursor), offsetof(ShowcaseScene, driveTrack),
       ValueTrack({1.0f, 1.0f, 0.0f, -1.0f, nan, 1.0f, 1, 1, 1, 1}));
  auto s = S();
  auto spins = [&] { return std::array<float, 2>{ReadBE<float>(kRecord + 148), ReadBE<float>(kRecord + 152)}; };
  auto wheel = [&](uint32_t offset) { return ReadBE<float>(kRecord + offset); };

  // Frame 0 at rest: the body has not moved, so the spin is -0.
  game::BuildCarPoseRecord(scene_, 0.0f, kRecord);
  EXPECT_TRUE(std::signbit(spins()[0]) && spins()[0] == 0.0f);
  EXPECT_TRUE(std::signbit(spins()[1]));
  // Frame 1: the body moved by |(1, 0, 2)| = sqrt 5.
  game::BuildCarPoseRecord(scene_, 1.0f, kRecord);
  const float d = std::sqrt(5.0f);
  EXPECT_NEAR(spins()[0], -d / 0.3f, 1e-4f);
  EXPECT_NEAR(spins()[1], -d / 0.35f, 1e-4f);
  const float front = s->frontWheelAngle, rear = s->rearWheelAngle;
  EXPECT_NEAR(front, -d / 0.3f + 2 * kPi, 1e-4f);
  EXPECT_NEAR(rear, -d / 0.35f + 2 * kPi, 1e-4f);
  EXPECT_EQ(wheel(100), front);
  EXPECT_EQ(wheel(112), front);
  EXPECT_EQ(wheel(124), rear);
  EXPECT_EQ(wheel(136), rear);
  // Frame 2, drive 0: the wheels keep their angles and report no spin.
  game::BuildCarPoseRecord(scene_, 2.0f, kRecord);
  EXPECT_EQ(spins(), (std::array<float, 2>{0, 0}));
  EXPECT_EQ(wheel(100), front);
  EXPECT_EQ(wheel(136), rear);
  EXPECT_EQ(float(s->frontWheelAngle), front);
  // Frame 3, backwards: the body moved sqrt 5 again, the wheels turn forwards.
  game::BuildCarPoseRecord(scene_, 3.0f, kRecord);
  EXPECT_NEAR(spins()[0], d / 0.3f, 1e-4f);
  EXPECT_NEAR(float(s->frontWheelAngle), front + d / 0.3f - 2 * kPi, 1e-4f);
  // Frame 4, not a number: the wheel fields keep the builder's zeros.
  game::BuildCarPoseRecord(scene_, 4.0f, kRecord);
  EXPECT_EQ(spins(), (std::array<float, 2>{0, 0}));
  EXPECT_EQ(wheel(100), 0.0f);
  EXPECT_EQ(wheel(124), 0.0f);
}

TEST_F(ShowcaseTest, WithoutABodyTrackTheCarStaysAtItsStartAndTheWheelsDoNotTurn) {
  Bind(offsetof(ShowcaseScene, driveCursor), offsetof(ShowcaseScene, driveTrack), ValueTrack({1, 1, 1, 1}));
  PutFloats(At(offsetof(ShowcaseScene, carPosition)), {0, 0, 0, 1});
  for (float t : {0.0f, 1.0f, 2.0f}) {
    game::BuildCarPoseRecord(scene_, t, kRecord);
    EXPECT_EQ(GetFloats<4>(At(offsetof(ShowcaseScene, carPosition))), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_TRUE(std::signbit(ReadBE<float>(kRecord + 148))) << "spin -0";
    EXPECT_EQ(GetFloats<3>(kRecord + 52), (std::array<float, 3>{0, 0, 0})) << "no wheel offsets";
  }
  // Tracks without data leave their cursors untouched.
  EXPECT_EQ(ReadBE<uint32_t>(At(offsetof(ShowcaseScene, bodyCursor) + 28)), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(At(offsetof(ShowcaseScene, firstSwitchCursor) + 28)), 0u);
}

TEST_F(ShowcaseTest, ARefusedTrackBlockIsNotBoundAndSamplesToTheDefaults) {
  // A block whose header claims more tracks than it holds.
  animtest::ClipPlan plan = Clip(4);
  plan.frame_size = 4;
  plan.tracks = {{.type = 8}};
  std::vector<uint8_t> bytes = animtest::WriteClip(plan);
  animtest::PutLE16(bytes, 2, 500);
  const uint32_t block = console::OperatorNew(uint32_t(bytes.size()));
  WriteBytes(block, bytes.data(), bytes.size());
  rex::Store<uint32_t>(At(offsetof(ShowcaseScene, firstSwitchTrack)), block);
  EXPECT_EQ(game::BindTrackCursor(At(offsetof(ShowcaseScene, firstSwitchCursor)), block), 0u);
  EXPECT_EQ(game::TrackCursorFrames(At(offsetof(ShowcaseScene, firstSwitchCursor))), 0u);
  game::BuildCarPoseRecord(scene_, 2.0f, kRecord);
  EXPECT_EQ(Pose()->zoneSwitch, 0);
}

// --- The scene's clock and its screen -------------------------------------------------

class ShowcaseClockTest : public ShowcaseTest {
 protected:
  void SetUp() override {
    ShowcaseTest::SetUp();
    S()->endTime = 6.0f;
    S()->endHold = 2.0f;
    game::CreateShowcaseScreen(scene_);
    screen_ = S()->screen;
  }
  void TearDown() override {
    game::ReleaseShowcaseScreen(scene_);
    ShowcaseTest::TearDown();
  }
  void Confirm(bool pressed) {
    Record<game::ControllerRecord>(game::ControllerRecordAddress(0))->channel.pressed =
        pressed ? game::record_button::kA : 0;
  }
  uint8_t FinishByte() { return ReadBE<uint8_t>(screen_ + 188); }
  uint32_t screen_ = 0;
};

TEST_F(ShowcaseClockTest, TheScreenOpensWithTheSceneDataAndTheStreamKey) {
  ASSERT_NE(screen_, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(screen_), game::ShowcaseScreenClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(screen_ + game::kShowcaseScreenInterface), game::ShowcaseScreenInterfaceTable());
  EXPECT_EQ(ReadBE<uint8_t>(screen_ + 192 + 28), 1) << "the UI movie handle's byte";
  WriteBE<uint32_t>(screen_ + 252, 0x1234);
  EXPECT_EQ(game::GetShowcaseScreenWord(screen_), 0x1234u);
  EXPECT_EQ(S()->screenFinished, 0u);
}

// The clock advances a frame per update; from the lead-in (a clock of exactly
// 3 included) the screen is polled; a clock past the end time (6) counts the
// hold 2, 1, 0, -1 down and the update that finds it below zero ends the
// showcase; a clock of exactly 6 leaves the hold alone.
TEST_F(ShowcaseClockTest, TheHoldAfterTheEndTimeRunsOutOnTheFourthUpdatePastIt) {
  // The screen asks to finish before the lead-in: nothing until its first poll.
  game::RequestScreenFinish(screen_);
  std::vector<uint32_t> results;
  std::vector<float> holds;
  std::vector<uint32_t> finished;
  for (int update = 0; update < 12; ++update) {
    results.push_back(game::UpdateShowcaseScene(scene_));
    holds.push_back(S()->endHold);
    finished.push_back(S()->screenFinished);
    if (results.back() == 1) break;
  }
  EXPECT_EQ(results, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(holds, (std::vector<float>{2, 2, 2, 2, 2, 2, 1, 0, -1, -1}));
  // Polled first on the fourth update (clock 3 on entry).
  EXPECT_EQ(finished, (std::vector<uint32_t>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(float(S()->clock), 10.0f);
  EXPECT_EQ(float(S()->previousClock), 9.0f);
}

TEST_F(ShowcaseClockTest, ASkipNeedsAClockPastTheSkipTimeAndTellsTheScreenEvenWhenItHasFinished) {
  Confirm(true);
  std::vector<uint32_t> results;
  for (int update = 0; update < 8; ++update) {
    results.push_back(game::UpdateShowcaseScene(scene_));
    if (results.back() == 1) break;
  }
  // Clocks 1 to 5 after the advance do not skip; 6 does.
  EXPECT_EQ(results, (std::vector<uint32_t>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(FinishByte(), 1) << "slot 19 asked the screen to finish";
  // Once the screen has finished, a skip still calls slot 19.
  game::PollShowcaseScreen(scene_);
  EXPECT_EQ(S()->screenFinished, 1u);
  EXPECT_EQ(FinishByte(), 0);
  EXPECT_EQ(game::UpdateShowcaseScene(scene_), 1u);
  EXPECT_EQ(FinishByte(), 1);
  // Not pressed: no skip.
  Confirm(false);
  EXPECT_EQ(game::UpdateShowcaseScene(scene_), 0u);
}

// --- Start and end ------------------------------------------------------------------

// A filled scene starts: flags set, context, camera (on its track) and screen
// made, clock and positions at their start values; its end releases all of
// it and clears the flags last.
TEST_F(ShowcaseTest, AStartedShowcaseEndsWithEverythingReleased) {
  Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
  Claim(game::SceneFlagByte(), 4);
  Claim(game::ShowcaseRenderFlag(), 4);
  S()->cameraTrack = BodyTrack(10);
  S()->carData = CarData(80);
  S()->streamKey = 7;
  S()->screenData[0] = 0x1000;
  game::StartShowcaseScene(scene_);
  auto s = S();
  EXPECT_EQ(ReadBE<uint8_t>(game::SceneFlagByte()), 1);
  EXPECT_EQ(ReadBE<uint8_t>(game::ShowcaseRenderFlag()), 1);
  const uint32_t camera = s->camera, context = s->resourceContext, screen = s->screen;
  ASSERT_NE(camera, 0u);
  ASSERT_NE(context, 0u);
  ASSERT_NE(screen, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(camera), game::ShowcaseCameraClassTable());
  EXPECT_EQ(ReadBE<uint32_t>(camera + game::kShowcaseCameraTrack), uint32_t(s->cameraTrack));
  EXPECT_EQ(ReadBE<uint32_t>(screen + game::kShowcaseScreenStreamKey), 7u);
  // The camera track's last frame 9 less the trim 1.
  EXPECT_EQ(float(s->endTime), 8.0f);
  EXPECT_EQ(float(s->endHold), 2.0f);
  EXPECT_EQ(GetFloats<4>(At(offsetof(ShowcaseScene, carPosition))), (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(GetFloats<4>(At(offsetof(ShowcaseScene, previousCarPosition))), (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(float(s->wheels.wheelbase), 2.5f) << "the car data's layout";
  // The camera follows its track from the lead-in: frame 0 at clock 4.
  for (int update = 0; update < 5; ++update) game::UpdateShowcaseScene(scene_);
  EXPECT_EQ(GetFloats<3>(camera + game::kShowcaseCameraPosition), (std::array<float, 3>{0, 0, 0}));
  game::UpdateShowcaseScene(scene_);
  EXPECT_EQ(GetFloats<3>(camera + game::kShowcaseCameraPosition), (std::array<float, 3>{1, 0, 2}));

  game::EndShowcaseScene(scene_);
  EXPECT_EQ(s->camera, 0u);
  EXPECT_EQ(s->resourceContext, 0u);
  EXPECT_EQ(console::HeapBytesFrom(camera), 0u) << "the camera is freed";
  EXPECT_EQ(console::HeapBytesFrom(context), 0u) << "the resource context is freed";
  EXPECT_EQ(console::HeapBytesFrom(screen), 0u) << "the screen is freed";
  EXPECT_EQ(ReadBE<uint8_t>(game::SceneFlagByte()), 0);
  EXPECT_EQ(ReadBE<uint8_t>(game::ShowcaseRenderFlag()), 0);
}

// The start and the end call the other subsystems in their orders: the
// effect textures bound and the worker resumed before the scene flag is set;
// the render flag set after the view is activated; at the end the views are
// closed and handed frames until the render side reports them finished, and
// only then are texture groups 3, 2 and 1 unloaded and the objects freed;
// the worker is suspended, the textures unbound and the scene flag cleared
// last.
TEST_F(ShowcaseTest, TheStartAndTheEndCallTheOtherSubsystemsInTheirOrder) {
  constexpr uint32_t kGameObject = 0x40030000, kRenderer = 0x40030100, kWorker = 0x40031000;
  Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
  Claim(game::SceneFlagByte(), 4);
  Claim(game::ShowcaseRenderFlag(), 4);
  Claim(game::kGameObjectPointer, 4);
  Record<game::GameObject>(kGameObject)->renderer = kRenderer;
  WriteBE<uint32_t>(game::kGameObjectPointer, kGameObject);
  WriteBE<uint32_t>(kRenderer + game::kRendererEffectWorkerOffset, kWorker);
  S()->cameraTrack = BodyTrack(10);
  S()->carData = CarData(80);
  S()->carTextureList = 0x2000;
  S()->streamKey = 7;

  std::vector<std::string> calls;
  // Records the routine's name, its first `count` arguments and whether the
  // render flag is up; `result` is handed back.
  auto record = [&](const char* name, int count, std::function<uint32_t(rex::PPCContext&)> result = nullptr) {
    return [&calls, name, count, result](rex::PPCContext& ctx, uint8_t*) {
      const uint64_t args[] = {ctx.r3.u64, ctx.r4.u64, ctx.r5.u64};
      std::string text = name;
      for (int i = 0; i < count; ++i) text += fmt::format(" {:x}", uint32_t(args[i]));
      if (rex::Load<uint8_t>(game::ShowcaseRenderFlag()) != 0) text += " (flag)";
      calls.push_back(text);
      if (result) ctx.r3.u64 = result(ctx);
    };
  };
  // The render side reports its views finished at the third question.
  int questions = 0;
  fakes_.Add(rex::HostRoutineAddress<&game::BindEffectAssets>(), record("BindEffectAssets", 0));
  fakes_.Add(rex::HostRoutineAddress<&game::UnbindEffectAssets>(), record("UnbindEffectAssets", 0));
  fakes_.Add(rex::HostRoutineAddress<&game::ResumeEffectWorker>(), record("ResumeEffectWorker", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::SuspendEffectWorker>(), record("SuspendEffectWorker", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::SetSceneFlagByte>(),
             record("SetSceneFlagByte", 1, [](rex::PPCContext& ctx) { return game::SetSceneFlagByte(uint32_t(ctx.r3.u64)); }));
  fakes_.Add(rex::HostRoutineAddress<&game::ViewSetupPair>(), record("ViewSetupPair", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::ViewCallJ>(), record("ViewCallJ", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::ViewCallI>(), record("ViewCallI", 2));
  fakes_.Add(rex::HostRoutineAddress<&game::AcquireNamedTextureEx>(), record("AcquireNamedTextureEx", 2));
  fakes_.Add(rex::HostRoutineAddress<&game::InitRaceAudio>(), record("InitRaceAudio", 2));
  fakes_.Add(rex::HostRoutineAddress<&game::StartRaceStream>(), record("StartRaceStream", 2));
  fakes_.Add(rex::HostRoutineAddress<&game::StopAllCarSounds>(), record("StopAllCarSounds", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::ViewCallSetState2>(), record("ViewCallSetState2", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::ViewCallE>(), record("ViewCallE", 3));
  fakes_.Add(rex::HostRoutineAddress<&game::ViewCallF>(), record("ViewCallF", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::ViewCallD>(),
             record("ViewCallD", 1, [&questions](rex::PPCContext&) { return ++questions == 3 ? 1u : 0u; }));
  fakes_.Add(rex::HostRoutineAddress<&game::SubmitRenderFrame>(), record("SubmitRenderFrame", 2));
  fakes_.Add(rex::HostRoutineAddress<&game::UnloadTextureGroup>(), record("UnloadTextureGroup", 1));
  fakes_.Add(rex::HostRoutineAddress<&game::DestroyShowcaseCamera>(),
             record("DestroyShowcaseCamera", 2, [](rex::PPCContext& ctx) {
               return game::DestroyShowcaseCamera(uint32_t(ctx.r3.u64), uint32_t(ctx.r4.u64));
             }));
  fakes_.Add(rex::HostRoutineAddress<&game::DestroyResourceContext>(),
             record("DestroyResourceContext", 1, [](rex::PPCContext& ctx) {
               game::DestroyResourceContext(uint32_t(ctx.r3.u64));
               return 0u;
             }));

  game::StartShowcaseScene(scene_);
  const uint32_t camera = S()->camera, context = S()->resourceContext;
  ASSERT_NE(camera, 0u);
  ASSERT_NE(context, 0u);
  const std::string r = fmt::format("{:x}", kRenderer);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "BindEffectAssets",
                       fmt::format("ResumeEffectWorker {:x}", kWorker),
                       "SetSceneFlagByte 1",
                       "ViewSetupPair " + r,
                       "ViewCallJ " + r,
                       "AcquireNamedTextureEx 2000 1 (flag)",
                       "ViewCallI " + r + " 0 (flag)",
                       fmt::format("InitRaceAudio {:x} {:x} (flag)", game::RaceAudio(), camera),
                       fmt::format("StartRaceStream {:x} 7 (flag)", game::StreamManager()),
                   }));
  EXPECT_EQ(ReadBE<uint8_t>(game::SceneFlagByte()), 1);

  calls.clear();
  game::EndShowcaseScene(scene_);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       fmt::format("StopAllCarSounds {:x} (flag)", game::RaceAudio()),
                       "ViewCallSetState2 " + r + " (flag)",
                       "ViewCallE " + r + " 0 0 (flag)",
                       "ViewCallF " + r,
                       "ViewCallD " + r,
                       "SubmitRenderFrame " + r + " 0",
                       "ViewCallD " + r,
                       "SubmitRenderFrame " + r + " 0",
                       "ViewCallD " + r,
                       "UnloadTextureGroup 3",
                       "UnloadTextureGroup 2",
                       "UnloadTextureGroup 1",
                       fmt::format("DestroyShowcaseCamera {:x} 1", camera),
                       fmt::format("DestroyResourceContext {:x}", context),
                       fmt::format("SuspendEffectWorker {:x}", kWorker),
                       "UnbindEffectAssets",
                       "SetSceneFlagByte 0",
                   }));
  EXPECT_EQ(S()->camera, 0u);
  EXPECT_EQ(S()->resourceContext, 0u);
  EXPECT_EQ(S()->screen != 0 ? console::HeapBytesFrom(S()->screen) : 0u, 0u) << "the screen is freed";
  EXPECT_EQ(ReadBE<uint8_t>(game::SceneFlagByte()), 0);
}

// The game folder's showcase, its members placed as the front end's build
// places them, runs with the program's constants: tracks from the lead-in
// of 60 frames, the camera clip's 240 frames less 1 and the trim of 5 give
// the end time 234, and the hold of 30 frames runs out on the 32nd update
// past it, the 266th. By then the car stands at its clip's frame 204 along
// z with its wheels turned and the camera circles at its radius.
TEST_F(ShowcaseTest, TheFoldersShowcaseRunsFromItsPackagesToItsEnd) {
  Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
  Claim(game::SceneFlagByte(), 4);
  Claim(game::ShowcaseRenderFlag(), 4);
  game::WriteShowcaseImageData();
  // Each member in a block of its own size, found by the names the front
  // end looks them up by.
  auto find = [](game::FrontEndName name) -> uint32_t {
    for (const vk8test::ArchivePackage& package : gamefolder::ShowcasePackages()) {
      for (const vk8test::ArchiveMember& member : package.members) {
        if (member.name != game::kFrontEndNameTexts[name]) continue;
        const uint32_t block = console::OperatorNew(uint32_t(member.data.size()));
        std::memcpy(rex::GuestToHost(block), member.data.data(), member.data.size());
        return block;
      }
    }
    return 0;
  };
  auto s = S();
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t block = find(game::FrontEndName(game::kShowcaseLanguageMember0 + i));
    ASSERT_NE(block, 0u) << i;
    WriteBE<uint32_t>(At(offsetof(ShowcaseScene, screenData)) + 4 * i, block);
  }
  s->carData = find(game::kShowcaseCarMember);
  s->carTextureList = find(game::kShowcaseTextureMember);
  ASSERT_NE(s->carData, 0u);
  ASSERT_NE(s->carTextureList, 0u);

  game::StartShowcaseScene(scene_);
  EXPECT_EQ(float(s->endTime), 234.0f);
  EXPECT_EQ(float(s->wheels.wheelbase), gamefolder::kShowcaseWheelbase);
  EXPECT_EQ(float(s->wheels.rearRadius), gamefolder::kShowcaseRearRadius);
  int updates = 0;
  while (updates < 1000 && game::UpdateShowcaseScene(scene_) == 0) ++updates;
  EXPECT_EQ(updates + 1, 266);
  // The last track time: clock 265 on entry, less the lead-in and a frame.
  const float z = -gamefolder::kShowcaseDriveHalf + 2 * gamefolder::kShowcaseDriveHalf * 204.0f / 239.0f;
  EXPECT_NEAR(float(s->carPosition[2]), z, 1e-4f);
  EXPECT_EQ(float(s->carPosition[0]), 0.0f);
  EXPECT_NE(float(s->frontWheelAngle), 0.0f) << "the wheels turned";
  EXPECT_NE(float(s->rearWheelAngle), 0.0f);
  const auto camera = GetFloats<3>(s->camera + game::kShowcaseCameraPosition);
  EXPECT_NEAR(camera[0] * camera[0] + camera[2] * camera[2],
              gamefolder::kShowcaseCameraRadius * gamefolder::kShowcaseCameraRadius, 1e-3f);
  EXPECT_EQ(camera[1], gamefolder::kShowcaseCameraHeight);
  const uint32_t context = s->resourceContext, screen = s->screen;
  game::EndShowcaseScene(scene_);
  EXPECT_EQ(s->camera, 0u);
  EXPECT_EQ(console::HeapBytesFrom(context), 0u);
  EXPECT_EQ(console::HeapBytesFrom(screen), 0u);
}

// The garage's texture set (the folder car's screen set, its second
// package's member for the screen table) is a texture pack that holds the
// car's body texture, the key the car model's material names: without it
// the preview's car draws with no texture of its own.
TEST_F(ShowcaseTest, TheGaragesTextureSetHoldsTheCarBodyTexture) {
  const std::vector<vk8test::ArchivePackage> packages = gamefolder::ShowcasePackages();
  const vk8test::ArchiveMember* pack = nullptr;
  for (const vk8test::ArchivePackage& package : packages) {
    for (const vk8test::ArchiveMember& member : package.members) {
      if (member.name == game::kFrontEndNameTexts[game::kScreenTableMemberF4]) pack = &member;
    }
  }
  ASSERT_NE(pack, nullptr);
  const std::string& bytes = pack->data;
  auto word = [&](std::size_t at) {
    uint32_t v = 0;
    for (std::size_t k = 0; k < 4 && at + k < bytes.size(); ++k) v = v << 8 | uint8_t(bytes[at + k]);
    return v;
  };
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(word(0), game::kTexturePackMagic);
  ASSERT_EQ(word(8), 1u) << "offsets at +24 + 8i";
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < word(16); ++i) keys.push_back(word(16 + word(24 + 8 * i) + 8));
  EXPECT_EQ(keys, std::vector<uint32_t>{gamefolder::kCarBodyTextureKey});
}

// A camera block that is missing or refused is not bound: the end time is
// ShowcaseZero, so the hold starts counting on the first update.
TEST_F(ShowcaseTest, WithoutACameraTrackTheEndTimeIsZero) {
  Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
  Claim(game::SceneFlagByte(), 4);
  Claim(game::ShowcaseRenderFlag(), 4);
  game::StartShowcaseScene(scene_);
  EXPECT_EQ(float(S()->endTime), 0.0f);
  EXPECT_EQ(ReadBE<uint32_t>(S()->camera + game::kShowcaseCameraTrack), 0u);
  EXPECT_EQ(game::UpdateShowcaseScene(scene_), 0u);
  EXPECT_EQ(float(S()->endHold), 1.0f);
  game::EndShowcaseScene(scene_);
}

}  // namespace
