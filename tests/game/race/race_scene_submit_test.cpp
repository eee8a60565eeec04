// The race scene's submission: what the render side receives for each view
// and car of a frame (through a recording render view), the frame
// parameters, and the scene's frame count.

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "car_test.h"
#include "game/cameras/player_view.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/derived_state.h"
#include "game/car_dynamics/race_car.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/effect_modules/effect_constants.h"
#include "game/effect_modules/module_lock.h"
#include "game/main_loop/static_initialisers.h"
#include "game/particle_effects/car_effect_emitters.h"
#include "game/particle_effects/effect_random.h"
#include "game/particle_effects/effect_requests.h"
#include "game/particle_effects/effect_system.h"
#include "game/threads/thread_object.h"
#include "game/race/race_controller.h"
#include "game/race/race_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"
#include "game/race_modes/race_state.h"
#include "game/render_queue/queue_sets.h"
#include "game/render_queue/render_thread.h"
#include "game/support/once_flag.h"
#include "game/view_render/view_render.h"

namespace {

using namespace game;

// What the render side was handed, copied when it was handed over (the
// submission rebuilds the same record for the next view or car).
struct ViewCall {
  uint32_t view;
  ViewRecord record;
};
struct ShadingCall {
  uint8_t lightFlag, parameterFlag;
  float parameter;
};
struct CarCall {
  uint32_t k;
  uint8_t flag, place, marker;
};
struct FrameCall {
  uint8_t paused;
  float step;
};

// Three player cars (slots 0 to 2) whose look-back query (slot 18) answers
// what the test says and two opponents (slots 4 and 5) on the driving
// course; a race manager, scene, race state and four views; a game object
// whose render system's main view has a queue set of recording routines.
class RaceSceneSubmit : public cartest::CarTest {
 protected:
  static constexpr uint32_t kScene = 0x40600000;
  static constexpr uint32_t kManager = kScene + 0x800;
  static constexpr uint32_t kViews = kScene + 0x1000;
  static constexpr uint32_t kState = kScene + 0x2000;
  static constexpr uint32_t kTable = kScene + 0x3000;
  static constexpr uint32_t kCarTable = kScene + 0x3200;
  static constexpr uint32_t kGame = kScene + 0x3300;
  static constexpr uint32_t kRenderer = kScene + 0x3400;
  static constexpr uint32_t kRenderView = kScene + 0x3600;
  static constexpr uint32_t kQueueSet = kScene + 0x3700;
  static constexpr uint32_t kQueueSetTable = kScene + 0x3800;
  static constexpr uint32_t kEnd = kScene + 0x3900;

  void SetUp() override {
    CarTest::SetUp();
    SetUpDrivingCourse();
    Claim(kScene, kEnd - kScene);
    std::memset(base() + kScene, 0, kEnd - kScene);
    Claim(kRaceDataBlock, kOwnDataBlockSize);
    Claim(kRaceImageData, kImageDataBlockSize);
    WriteRaceImageData();
    Claim(RaceStatePointer(), 4);
    Claim(kGameObjectPointer, 4);
    WriteBE<uint32_t>(RaceStatePointer(), kState);
    OnceFlag::ResetAll();

    CopyTableWithEmptyRoutines(kPlayerCarClassTable, kTable);
    WriteBE<uint32_t>(kTable + 4 * 18, fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ctx.r3.u64 = looking_back_;
    }));
    for (int slot = 0; slot < 3; ++slot) {
      SetUpRaceCar(slot, 1, kScratch, 1.0f + float(slot));
      C(slot).classTable = kTable;
      WriteBE<uint32_t>(Car(slot) + 0x40C, 0x100 + uint32_t(slot));
    }
    SetUpRaceCar(4, 2, kScratch, 5.0f);
    SetUpRaceCar(5, 2, kScratch, 6.0f);
    for (int slot : {0, 1, 2, 4, 5}) C(slot).active = 1;
    RaceManager& m = M();
    m.playerCount = 2;
    m.playerCars = Car(0);
    m.opponentCount = 2;
    m.opponentCars = Car(4);
    ConstructRaceScene(kScene);
    InstallRecordingRenderer();
  }

  // The game object's render system: its main view's queue set records the
  // four calls the submission makes through it.
  void InstallRecordingRenderer() {
    WriteBE<uint32_t>(kGameObjectPointer, kGame);
    GuestRef<GameObject>(kGame)->renderer = kRenderer;
    GuestRef<Renderer>(kRenderer)->mainView = kRenderView;
    GuestRef<RenderView>(kRenderView)->sets[0] = kQueueSet;
    GuestRef<QueueSet>(kQueueSet)->classTable = kQueueSetTable;
    SetSlot(kQueueSetOptionSlot, [this](rex::PPCContext& ctx, uint8_t* b) {
      frames_.push_back({b[ctx.r4.u32], rex::Load<float>(b, ctx.r4.u32 + 4)});
    });
    SetSlot(kQueueSetFrameSlot, [this](rex::PPCContext& ctx, uint8_t* b) {
      const uint8_t* r = b + ctx.r5.u32;
      cars_.push_back({ctx.r4.u32, r[0], r[1], r[8]});
    });
    SetSlot(kQueueSetFrameBSlot, [this](rex::PPCContext& ctx, uint8_t* b) {
      ViewCall call{ctx.r4.u32, {}};
      std::memcpy(&call.record, b + ctx.r5.u32, sizeof(ViewRecord));
      views_.push_back(call);
    });
    SetSlot(kQueueSetShadingSlot, [this](rex::PPCContext& ctx, uint8_t* b) {
      const uint32_t r = ctx.r4.u32;
      EXPECT_EQ(r, kRaceViewDescription + 608) << "the shading record starts at the block's +608";
      shadings_.push_back({b[r + 4], b[r + 5], rex::Load<float>(b, r + 128)});
    });
  }
  void SetSlot(uint32_t slot, vk8test::FakeRoutine routine) {
    WriteBE<uint32_t>(kQueueSetTable + 4 * slot, fakes_.AddAnywhere(std::move(routine)));
  }

  static RaceManager& M() { return ManagerAt(kManager); }
  static RaceScene& Scene() { return SceneAt(kScene); }
  static RaceState& State() { return RaceStateAt(kState); }
  static uint32_t View(int v) { return kViews + uint32_t(v) * kRaceViewSize; }
  static PlayerView& V(int v) { return *GuestRef<PlayerView>(View(v)); }
  static void Options(uint32_t flags, int32_t followed = 0, int32_t second = 0, uint8_t switch_byte = 0) {
    Store<uint32_t>(RaceOptions() + kRaceOptionsViewFlagsOffset, flags);
    Store<int32_t>(RaceOptions() + kRaceOptionsMainViewOffset, followed);
    Store<int32_t>(RaceOptions() + kRaceOptionsSecondIndexOffset, second);
    Store<uint8_t>(RaceOptions() + kRaceOptionsSwitchOffset, switch_byte);
  }
  static void Kind(int32_t kind) { State().header.raceKind = kind; }

  void Submit(int32_t follow, int32_t views, int32_t display_mode) {
    views_.clear();
    shadings_.clear();
    cars_.clear();
    frames_.clear();
    SubmitRaceScene(kScene, 0, kManager, kViews, follow, views, display_mode);
  }

  uint64_t looking_back_ = 0;
  std::vector<ViewCall> views_;
  std::vector<ShadingCall> shadings_;
  std::vector<CarCall> cars_;
  std::vector<FrameCall> frames_;
};

TEST_F(RaceSceneSubmit, ViewModesComeFromTheFollowWordTheLookBackAndTheViewFlags) {
  struct Case {
    uint32_t flags;
    int32_t follow;
    uint64_t looking_back;
    int32_t display_mode;
    uint32_t mode0, mode1;
  } const cases[] = {
      {0x01, 0, 0, 0, 0, 2}, {0x02, 0, 0, 0, 1, 2}, {0x03, 0, 0, 0, 0, 2},  // 0x1 wins over 0x2
      {0x00, 0, 0, 0, 2, 2}, {0x10, 0, 0, 0, 2, 0}, {0x20, 0, 0, 0, 2, 1},
      {0x30, 0, 0, 0, 2, 0}, {0x33, 1, 0, 0, 2, 2},                          // follow: mode 2
      {0x11, 0, 1, 0, 3, 3}, {0x11, 0, 1, 1, 3, 3},                          // looking back: mode 3
      {0x12, 0, 1, 2, 1, 0}, {0x00, 1, 1, 0, 2, 2},                          // display mode 2: the flags
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags " << k.flags << " follow " << k.follow << " back "
                                    << k.looking_back << " display " << k.display_mode);
    Options(k.flags);
    looking_back_ = k.looking_back;
    Submit(k.follow, 2, k.display_mode);
    ASSERT_EQ(views_.size(), 2u);
    EXPECT_EQ(views_[0].view, 0u);
    EXPECT_EQ(views_[1].view, 1u);
    EXPECT_EQ(uint32_t(views_[0].record.passMode), k.mode0);
    EXPECT_EQ(uint32_t(views_[1].record.passMode), k.mode1);
  }
}

TEST_F(RaceSceneSubmit, TheViewDescriptionCarriesTheViewsWords) {
  const float w = ReadBE<float>(kRaceSceneW);
  struct Case {
    float position;
    int32_t truncated;  // toward zero, saturated, NaN to the lowest word
    int32_t cut, leave;
    uint8_t event;
  } const cases[] = {
      {-7.9f, -7, 3, 0, 3},
      {12.99f, 12, 0x102, 0, 2},  // the low byte of +328
      {3e9f, std::numeric_limits<int32_t>::max(), 1, 1, 2},
      {-3e9f, std::numeric_limits<int32_t>::min(), 0, 5, 2},
      {std::nanf(""), std::numeric_limits<int32_t>::min(), 0, 0, 0},
  };
  for (int v = 0; v < 2; ++v) {
    PlayerView& view = V(v);
    for (int i = 0; i < 3; ++i) {
      view.eye[i] = 1.5f + float(i) + 10.0f * float(v);
      view.reference[i] = 4.5f + float(i) + 10.0f * float(v);
    }
    for (int i = 0; i < 9; ++i) view.displayWords[i] = 1000 * (v + 1) + 416 + 4 * i;
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "position " << k.position << " cut " << k.cut << " leave " << k.leave);
    V(1).coursePosition = k.position;
    V(1).cutFlag = k.cut;
    V(1).leaveFlag = k.leave;
    Submit(0, 2, 0);
    ASSERT_EQ(views_.size(), 2u);
    const ViewRecord& r = views_[1].record;
    EXPECT_EQ(int32_t(r.nodeTime), k.truncated);
    EXPECT_EQ(r.eventByte, k.event);
    EXPECT_EQ(r.nodeUpdateFlag, 0);
    EXPECT_EQ(r.pad0[0] | r.pad0[1], 0);
    EXPECT_EQ(int32_t(r.focusIndex), 1) << "f = v outside the follow races";
    EXPECT_EQ(uint32_t(r.nodeEventArgument), 0x101u) << "player car 1's +0x40C";
    const float vector[4] = {14.5f, 15.5f, 16.5f, w}, screen[4] = {11.5f, 12.5f, 13.5f, w};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(float(r.vector[i]), vector[i]) << i;
      EXPECT_EQ(float(r.screenPosition[i]), screen[i]) << i;
    }
    EXPECT_EQ(int32_t(r.gradeSelector), 2424);
    EXPECT_EQ(int32_t(r.colourSelector), 2420);
    EXPECT_EQ(uint32_t(r.filterSelector), 2448u);
    EXPECT_EQ(int32_t(r.depthRangeSelector), 2444);
    EXPECT_EQ(int32_t(r.depthPlaneSelector), 2436);
    EXPECT_EQ(int32_t(r.mainSelector), -2);
    EXPECT_EQ(uint32_t(r.lightBlockSwitch), 0u);
    EXPECT_EQ(uint32_t(views_[0].record.nodeEventArgument), 0x100u);
    EXPECT_EQ(float(views_[0].record.vector[0]), 4.5f);
  }
}

TEST_F(RaceSceneSubmit, ACutViewHandsItsShadingBeforeItsDescription) {
  struct Case {
    int32_t cut, camera;
    bool shading;
    uint8_t parameter_flag;
  } const cases[] = {{0, 5, false, 0}, {1, 5, true, 1}, {1, 2, true, 0}, {-1, 0, true, 0}};
  const float f5 = ReadBE<float>(kRaceSceneF5);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "cut " << k.cut << " camera " << k.camera);
    // A stale parameter from an earlier view stays unless camera 5 sets it.
    Store<float>(kRaceViewDescription + 736, -9.0f);
    Store<uint8_t>(kRaceViewDescription + 612, 7);
    V(0).cutFlag = k.cut;
    V(0).cameraIndex = k.camera;
    Submit(0, 1, 0);
    ASSERT_EQ(shadings_.size(), k.shading ? 1u : 0u);
    ASSERT_EQ(views_.size(), 1u);
    if (!k.shading) continue;
    EXPECT_EQ(shadings_[0].lightFlag, 0);
    EXPECT_EQ(shadings_[0].parameterFlag, k.parameter_flag);
    EXPECT_EQ(shadings_[0].parameter, k.parameter_flag != 0 ? f5 : -9.0f);
  }
}

TEST_F(RaceSceneSubmit, AViewIsShownByItsCameraOrTheOnlineFollowRules) {
  struct Case {
    int32_t kind, follow, camera;
    int32_t second, followed;
    uint8_t switch_byte;
    int32_t fade, focus;
  } const cases[] = {
      {0, 0, 0, 0, 0, 0, -2, 0}, {0, 0, 1, 0, 0, 0, -2, 0}, {0, 0, 5, 0, 0, 0, 0, 0},
      {0, 1, 2, 0, 3, 0, 0, 0},  // not a follow race: f = v
      {3, 1, 0, 0, 3, 0, -2, 3}, {3, 1, 4, 0, 3, 1, 0, 3}, {3, 0, 4, 0, 3, 1, 0, 0},
      {4, 1, 5, 2, 2, 1, 0, 2},  // the two indices agree and the camera shows
      {4, 1, 5, 1, 2, 1, -2, 2}, {4, 1, 0, 2, 2, 1, -2, 2},
      {4, 1, 0, 1, 2, 0, 0, 2},  // the switch byte 0 shows it
      {4, 0, 0, 1, 2, 0, -2, 0}, {4, 0, 6, 1, 2, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " follow " << k.follow << " camera " << k.camera
                                    << " indices " << k.second << "/" << k.followed << " switch " << int(k.switch_byte));
    Kind(k.kind);
    V(0).cameraIndex = k.camera;
    Options(0, k.followed, k.second, k.switch_byte);
    Submit(k.follow, 1, 0);
    ASSERT_EQ(views_.size(), 1u);
    EXPECT_EQ(int32_t(views_[0].record.fadeSelector), k.fade);
    EXPECT_EQ(int32_t(views_[0].record.focusIndex), k.focus);
  }
}

TEST_F(RaceSceneSubmit, EveryCarTakesItsSlotAndTheHiddenOnesShowByte0) {
  // Player cars 0 and 1, opponents 0 and 1 (participants 1 and 2).
  struct Case {
    int32_t kind, follow, followed, display_mode;
    uint32_t flags;
    int32_t c8;  // player car 1's +0xC8
    uint8_t hidden[4];
  } const cases[] = {
      {0, 0, 0, 0, 0x00, 0, {0, 0, 0, 0}},
      {0, 0, 0, 0, 0x08, 0, {1, 0, 0, 0}},
      {0, 0, 0, 0, 0x80, 0, {0, 1, 0, 0}},
      {0, 0, 0, 0, 0x00, 1, {0, 1, 0, 0}},
      {0, 0, 0, 1, 0x00, 0, {1, 1, 1, 1}},
      // Follow mode: a hide bit hides a player car only when it is the
      // followed one (f is view 0's focus: the option's +8 in kinds 3 and 4).
      {3, 1, 1, 0, 0x88, 0, {0, 1, 0, 0}},
      {3, 1, 0, 0, 0x88, 0, {1, 0, 0, 0}},
      {0, 1, 5, 0, 0x88, 0, {1, 0, 0, 0}},  // f = 0 outside kinds 3 and 4
      // The online race hides the followed opponent (participant i + 1).
      {4, 1, 1, 0, 0x08, 0, {0, 0, 1, 0}},
      {4, 1, 2, 0, 0x08, 0, {0, 0, 0, 1}},
      {4, 0, 1, 0, 0x08, 0, {1, 0, 0, 0}},
      {4, 1, 2, 0, 0x00, 0, {0, 0, 0, 0}},
      {3, 1, 2, 0, 0x08, 0, {0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " follow " << k.follow << " f " << k.followed
                                    << " display " << k.display_mode << std::hex << " flags " << k.flags);
    Kind(k.kind);
    Options(k.flags, k.followed);
    WriteBE<int32_t>(Car(1) + 0xC8, k.c8);
    Submit(k.follow, 1, k.display_mode);
    ASSERT_EQ(cars_.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(cars_[i].k, i);
      EXPECT_EQ(cars_[i].flag == 0, k.hidden[i] != 0) << "car " << i;
      EXPECT_NE(cars_[i].flag, 0xFF) << "car " << i;
    }
  }
}

TEST_F(RaceSceneSubmit, MissingAndInactiveCarsKeepTheirSlotsWithByteFF) {
  C(1).active = 0;
  C(4).active = 0;
  M().opponentCount = 3;  // opponent 2 (slot 6) is there but was never set up
  C(6).active = 0;
  Submit(0, 1, 0);
  ASSERT_EQ(cars_.size(), 5u);
  const uint8_t flags[5] = {cars_[0].flag, cars_[1].flag, cars_[2].flag, cars_[3].flag, cars_[4].flag};
  EXPECT_NE(flags[0], 0xFF);
  EXPECT_EQ(flags[1], 0xFF);
  EXPECT_EQ(flags[2], 0xFF);
  EXPECT_NE(flags[3], 0xFF);
  EXPECT_EQ(flags[4], 0xFF);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(cars_[i].k, i);
}

TEST_F(RaceSceneSubmit, PlayerCarsCarryTheirPlaceAndCar0ItsLeadInRaceKind2) {
  State().players[0].place = 0x1234567A;
  State().players[1].place = 3;
  M().carTable = kCarTable;
  struct Case {
    int32_t kind;
    uint32_t first;  // the car table's first car
    uint8_t marker0;
  } const cases[] = {{2, Car(0), 1}, {2, Car(4), 0}, {0, Car(0), 0xFF}, {3, Car(0), 0xFF}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind);
    Kind(k.kind);
    for (uint32_t i = 0; i < 4; ++i) WriteBE<uint32_t>(kCarTable + 4 * i, i == 0 ? k.first : Car(int(i)));
    if (k.first != Car(0)) WriteBE<uint32_t>(kCarTable + 4, Car(0));
    Submit(0, 1, 0);
    ASSERT_EQ(cars_.size(), 4u);
    EXPECT_EQ(cars_[0].place, 0x7A) << "the low byte of player record 0's word +148";
    EXPECT_EQ(cars_[1].place, 3);
    EXPECT_EQ(cars_[0].marker, k.marker0);
    EXPECT_EQ(cars_[1].marker, 0xFF);
    EXPECT_EQ(cars_[2].marker, 0xFF);
    EXPECT_EQ(cars_[3].marker, 0xFF);
  }
}

TEST_F(RaceSceneSubmit, TheDuplicatedSecondSlotShowsPlayerCar0Hidden) {
  M().playerCount = 1;
  M().opponentCount = 0;
  Scene().secondPlayerSlot = 1;
  Kind(2);
  State().players[0].place = 1;
  State().players[1].place = 2;
  C(0).active = 1;
  C(1).active = 0;  // the second slot is not player car 1
  Submit(0, 1, 0);
  ASSERT_EQ(cars_.size(), 2u);
  EXPECT_NE(cars_[0].flag, 0) << "player car 0 shown in its own slot";
  EXPECT_NE(cars_[0].flag, 0xFF);
  EXPECT_EQ(cars_[1].flag, 0) << "and hidden in the second";
  EXPECT_EQ(cars_[1].place, 2) << "with player record 1's place";
  EXPECT_EQ(cars_[1].marker, 0xFF);
  EXPECT_EQ(cars_[1].k, 1u);
}

TEST_F(RaceSceneSubmit, TheFrameIsCountedAndItsParametersSentPausedOrNot) {
  const float step = ReadBE<float>(kRaceFrameStep);
  for (uint8_t pause_a : {0, 1}) {
    for (uint8_t pause_b : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "pause bytes " << int(pause_a) << " " << int(pause_b));
      GuestRef<GameObject>(kGame)->pauseFlagA = pause_a;
      GuestRef<GameObject>(kGame)->pauseFlagB = pause_b;
      const uint32_t before = Scene().frameCounter;
      Submit(0, 1, 0);
      EXPECT_EQ(uint32_t(Scene().frameCounter), before + 1);
      ASSERT_EQ(frames_.size(), 1u);
      EXPECT_EQ(frames_[0].paused, pause_a != 0 || pause_b != 0 ? 1 : 0);
      EXPECT_EQ(frames_[0].step, step);
      EXPECT_EQ(cars_.size(), 4u) << "the cars are submitted in a paused frame too";
      EXPECT_EQ(views_.size(), 1u);
    }
  }
}

TEST_F(RaceSceneSubmit, NoMoreViewsThanPlayerCarsAreSubmitted) {
  vk8test::LogCapture log;
  Submit(0, 4, 0);
  EXPECT_EQ(views_.size(), 2u) << "two player cars";
  EXPECT_EQ(cars_.size(), 4u);
  EXPECT_TRUE(log.Contains("[race] the race scene has 4 views but 2 player cars"));
  log.Clear();
  Submit(0, 3, 0);
  EXPECT_EQ(views_.size(), 2u);
  EXPECT_FALSE(log.Contains("player cars")) << "logged once";
  // A view count of 0 submits no view but the cars and the frame all the same.
  Submit(0, 0, 0);
  EXPECT_TRUE(views_.empty());
  EXPECT_EQ(cars_.size(), 4u);
  EXPECT_EQ(frames_.size(), 1u);
}

TEST_F(RaceSceneSubmit, WithoutARenderSystemOnlyTheFrameIsCounted) {
  GuestRef<GameObject>(kGame)->renderer = 0;
  Scene().frameCounter = 41;
  Submit(0, 2, 0);
  EXPECT_TRUE(views_.empty());
  EXPECT_TRUE(cars_.empty());
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(uint32_t(Scene().frameCounter), 42u);
}

// One race frame of four cars through the submission with a real effect
// system: each posed car's display record goes to its effect emitter, whose
// posts land in the first request buffer in car order.
class RaceSceneEffects : public RaceSceneSubmit {
 protected:
  static constexpr uint32_t kSystem = 0x40610000;
  static constexpr uint32_t kSetup = kSystem + 0x100;  // a CarSceneRecord
  static constexpr uint32_t kPose = kSystem + 0x200;   // a display record of the test's own
  static constexpr uint32_t kConfiguration = kSystem + 0x400;

  void SetUp() override {
    RaceSceneSubmit::SetUp();
    vk8test::InstallRoutines(&RegisterThreadRoutines);
    vk8test::InstallRoutines(&RegisterParticleEffectRoutines);
    WriteThreadObjectClassTable();
    WriteEffectRequestHandlers();
    WriteEffectHelperImageData();
    Claim(kEffectConstants, kEffectConstantsEnd - kEffectConstants);
    WriteEffectConstantsImageData();
    WriteCarEffectImageData();
    for (int position : kEffectModuleLockPositions) InitLock(ModuleLockAt(position));
    Claim(EffectWorkerStateAddress(), sizeof(EffectWorkerState));
    std::memset(base() + EffectWorkerStateAddress(), 0, sizeof(EffectWorkerState));
    Claim(kSystem, 0x600);
    std::memset(base() + kSystem, 0, 0x600);
    ResetEffectBuffers(kSystem);
    CreateEffectSystem(kSystem);
    WriteBE<float>(kEffectC0, 0.0f);
    WriteBE<float>(kEffectC1, 1.0f);
    namespace ce = car_effects;
    const std::pair<uint32_t, float> values[] = {
        {ce::TrailWidthFactorA, 0.5f}, {ce::BurstAndWidthScale, 2.0f}, {ce::NearDistance, 50.0f},
        {ce::WrapDistance, 900.0f}, {ce::EmitThreshold, 0.5f}, {ce::MidFactor, 0.5f},
        {ce::NoiseLevelLow, 0.0f}, {ce::FrontPuffThreshold, 0.6f}, {ce::FrontPuffSlope, 1.0f},
        {ce::RearPuffThreshold, 0.6f}, {ce::RearPuffSlope, 0.5f}, {ce::PuffOpacityHigh, 0.5f},
        {ce::PuffMinWidth, 0.1f}, {ce::PuffTintA1, 0.8f}, {ce::PuffTintA2, 0.6f}, {ce::PuffTintA3, 0.4f},
        {ce::AnchorOffset, 2.0f},
    };
    for (const auto& [address, value] : values) WriteBE<float>(address, value);

    // The scene's four emitters as race set-up seeds them: player car 0 the
    // viewed car, player slot 1 the second slot of a kind-2 race (role 2),
    // two opponents.
    const uint32_t emitters = kScene + kRaceSceneEffectEmitters;
    ResetEffectEmitterCounts(emitters);
    WriteBE<int32_t>(kConfiguration + kSceneCarCountOffset, 4);
    CreateCarEffectEmitters(emitters, kConfiguration);
    const int32_t roles[] = {0, 2, 1, 1};
    for (uint32_t k = 0; k < 4; ++k) {
      WriteBE<int32_t>(kSetup + kSetupRoleOffset, roles[k]);
      WriteBE<int32_t>(kSetup + kSetupEnabledOffset, 1);
      WriteBE<float>(kSetup + kSetupFirstDimensionOffset, 0.4f);
      WriteBE<float>(kSetup + kSetupSecondDimensionOffset, 0.6f);
      InitCarEffectEmitter(emitters, k, kSetup);
    }
    // The cars: on the ground, no wheel on a loose surface, no slip, no
    // burst; opponent 0 (scene car 2) with every wheel on surface code 10
    // (tinted puffs) and its drive above both puff thresholds.
    for (int slot : {0, 1, 4, 5}) {
      RaceCar& c = C(slot);
      c.body.zoneLatch = 0;
      c.modelKindFlag = 0;
      c.publishedEngineMultiple = slot == 4 ? 1.0f : 0.0f;
      for (int w = 0; w < 4; ++w) {
        c.wheelContactB[w] = 0.0f;
        c.springFractions[w] = 0.25f;
        c.tracker.cornerSection[w] = slot == 4 ? 10 : 0;
      }
    }
    C(0).tracker.courseDistance = 100.0f;
    C(1).tracker.courseDistance = 101.0f;
    C(4).tracker.courseDistance = 130.0f;  // within 50 of the viewed car
    C(5).tracker.courseDistance = 400.0f;  // not near
  }
  void TearDown() override {
    ReleaseEffectEmitters(kScene + kRaceSceneEffectEmitters);
    DestroyEffectSystem(kSystem);
    WriteEffectRequestHandlers();
    RaceSceneSubmit::TearDown();
  }

  struct Posted {
    int32_t kind;
    uint32_t record;
  };
  static std::vector<Posted> Requests() {
    auto buffer = GuestRef<EffectRequestBuffer>(EffectWorker()->requestBufferA);
    std::vector<Posted> posted;
    for (uint32_t at = buffer->writeBase; at < buffer->writePosition; at += GetEffectRequestSize(Load<int32_t>(at))) {
      posted.push_back({Load<int32_t>(at), at});
    }
    return posted;
  }
  static std::array<float, 4> VectorAt(uint32_t address) {
    return {Load<float>(address), Load<float>(address + 4), Load<float>(address + 8), Load<float>(address + 12)};
  }
  // Where car `slot` stands in its display record.
  std::array<float, 3> PosedAt(int slot) {
    BuildCarDisplayPose(Car(slot), kPose, 1);
    auto r = GuestRef<CarDisplayRecord>(kPose);
    return {r->position[0], r->position[1], r->position[2]};
  }
};

TEST_F(RaceSceneEffects, AFourCarFramePostsEachNearCarsRecordsInCarOrder) {
  Claim(kPose, sizeof(CarDisplayRecord));
  const auto at0 = PosedAt(0), at4 = PosedAt(4);
  EXPECT_GT(std::hypot(at0[0] - at4[0], at0[2] - at4[2]), 10.0f) << "the fixture's cars stand apart";
  // Frame 1 with the recording render system (whose car call writes the
  // light colour itself), frame 2 without one: the light colour is then the
  // submission's own fill (c1), not the 0.25 left in the record.
  for (const bool render_system : {true, false}) {
    SCOPED_TRACE(render_system ? "frame 1, render system" : "frame 2, none");
    if (!render_system) GuestRef<GameObject>(kGame)->renderer = 0;
    for (auto& channel : GuestRef<CarDisplayRecord>(kRaceCarDisplayRecord)->lightColour) channel = 0.25f;
    ResetEffectCounts(EffectWorker()->requestBufferA);
    Submit(0, 1, 0);
    EXPECT_EQ(cars_.size(), render_system ? 4u : 0u);

    // Car 0: its anchor. Car 1 (role 2) posts nothing, car 3 is not near;
    // car 2: a front and a rear puff (wheels 0 and 3 in odd frames, 1 and 2
    // in even ones), then its anchor.
    const auto posted = Requests();
    ASSERT_EQ(posted.size(), 4u);
    const int32_t kinds[] = {4, 7, 7, 4};
    for (std::size_t i = 0; i < posted.size(); ++i) EXPECT_EQ(posted[i].kind, kinds[i]) << "record " << i;
    EXPECT_EQ(Load<int32_t>(posted[0].record + 16), 0) << "car 0's anchor slot";
    EXPECT_EQ(Load<int32_t>(posted[3].record + 16), 4) << "car 2's anchor slot";
    // Each anchor lies by its own car.
    for (const auto& [record, at] : {std::pair{posted[0].record, at0}, std::pair{posted[3].record, at4}}) {
      const auto anchor = VectorAt(record + 32);
      EXPECT_LT(std::hypot(anchor[0] - at[0], anchor[2] - at[2]), 5.0f);
    }

    // The puffs: the light colour (c1) times tint A of code 10, no speed
    // spread, opacity (drive - threshold) x slope, sizes MidFactor (front)
    // and c1 (rear), at one of car 2's wheels.
    struct Puff {
      float opacity, size;
    } const puffs[] = {{(1.0f - 0.6f) * 1.0f, 0.5f}, {(1.0f - 0.6f) * 0.5f, 1.0f}};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "front puff" : "rear puff");
      const uint32_t record = posted[std::size_t(1 + i)].record;
      EXPECT_EQ(VectorAt(record + 48), (std::array<float, 4>{0.8f, 0.6f, 0.4f, 1.0f}));
      EXPECT_EQ(Load<float>(record + 64), 0.0f);
      EXPECT_FLOAT_EQ(Load<float>(record + 68), puffs[i].opacity);
      EXPECT_EQ(Load<float>(record + 72), puffs[i].size);
      const auto position = VectorAt(record + 16);
      EXPECT_LT(std::hypot(position[0] - at4[0], position[2] - at4[2]), 5.0f);
    }
  }

  // The viewed car's distance is recorded; every emitter counted both frames.
  auto set = GuestRef<CarEffectEmitterSet>(kScene + kRaceSceneEffectEmitters);
  EXPECT_EQ(int32_t(set->viewedCount), 1);
  EXPECT_EQ(float(set->viewedDistances[0]), 100.0f);
  for (uint32_t k = 0; k < 4; ++k) {
    auto e = GuestRef<CarEffectEmitter>(set->emitters + k * uint32_t(sizeof(CarEffectEmitter)));
    EXPECT_EQ(int32_t(e->frameCount), 2) << "emitter " << k;
  }

  // A paused frame posts nothing.
  GuestRef<GameObject>(kGame)->pauseFlagA = 1;
  ResetEffectCounts(EffectWorker()->requestBufferA);
  Submit(0, 1, 0);
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
