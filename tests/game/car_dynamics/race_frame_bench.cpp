// The race's car step for a full field, and the car frame math against the
// same steps in host float code.
//
//   build/<preset>/tests/game/car_dynamics/game_car_dynamics_bench
//
// The field: 3 player cars and 16 opponents on the fixture course in the
// stand-in grid's units, set up as a race sets them up (reset for the race,
// bound to their CarSpec, placed on the course, released; the opponents
// with their racing-line table and the game folder's driver records: the
// driver table's drivers 0 to 2 in turn, their named profile and score
// curves), the player cars driven by the automatic driver; stepped by the
// race's car step (StepRaceCars) of a race of kind 0 with flags 3:
// course-order sort, gaps, collisions. The class tables are the real ones,
// with every slot whose operation is not built yet holding an empty
// routine, so the figure covers the scheduling and the operations built so
// far. `frame_share` is the time of one field step as a share of a
// 1/60 s frame (16.67 ms); the run fails when a car's position is not a
// number or the field has not moved. BM_RunOpponentPhases16 is the
// opponents' share of it: their thirteen phases and end-of-step slot.
//
// BM_RemoteCarSteps14 runs the course and motion steps of 14 remote cars
// (copies of the field's cars fed a record every sixth frame), its
// frame_share as above; BM_RemoteCarFiveSteps14 all five of a race frame's
// remote-car steps (course, steer, motion, wheel, pose).
//
// BM_ResolveCarCollisions20 runs the collision pass over 20 player cars
// (outline 0, a 2 x 4 box) packed 0.8 world units apart in a 5 x 4 block,
// every pair inside the bounding circles and most overlapping: the pass's
// worst case. Its frame_share as above.
//
// BM_SubmitRaceScene19 hands the same field (one view, no render system, so
// the figure is the submission's own work: the view description and every
// car's display record) to the race scene's submission.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "car_test.h"
#include "driver_data.h"
#include "car_fixture.h"
#include "game/car_classes/car_classes.h"
#include "game/car_classes/car_collisions.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/opponent_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_data.h"
#include "game/car_classes/wheel_set.h"
#include "game/car_dynamics/car_dynamics.h"
#include "game/car_dynamics/car_motion.h"
#include "game/car_dynamics/derived_state.h"
#include "game/course/area_map.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/math/math.h"
#include "game/race/race_car_step.h"
#include "game/race/race_data.h"
#include "game/race/race_controller.h"
#include "game/race/race_manager.h"
#include "game/race/race_scene.h"

namespace {

constexpr int kPlayers = 3;
constexpr int kOpponents = 16;
constexpr int kField = kPlayers + kOpponents;

// The car test fixture, used outside a test to build the field.
class Field : public cartest::CarTest {
 public:
  void TestBody() override {}
  void Build() {
    SetUp();
    SetUpDrivingCourse();
    // Tables with the unbuilt slots filled by an empty routine.
    tables_[0] = CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kScratch);
    tables_[1] = CopyTableWithEmptyRoutines(game::kOpponentCarClassTable, kScratch + 0x400);
    Claim(kEntry, 0x100);
    // The folder's driver table and named curves, read by the table reader.
    vk8test::InstallRoutines(&game::RegisterDataTableRoutines);
    Claim(game::kRecordBlockClassTable, 4 * game::kRecordBlockSlotCount);
    game::WriteDataTableClassTables();
    game::WriteDriverNamePatterns();
    const std::string table = gamefolder::DriverTableMember(), names = gamefolder::DriverNamesMember();
    Claim(kDriverTable, uint32_t(table.size()));
    Claim(kDriverNames, uint32_t(names.size()));
    WriteBytes(kDriverTable, reinterpret_cast<const uint8_t*>(table.data()), table.size());
    WriteBytes(kDriverNames, reinterpret_cast<const uint8_t*>(names.data()), names.size());
    // The opponents' racing-line table: the course line.
    const uint32_t path = game::CourseLine.address();
    for (int i = 0; i < vk8test::FixtureCourse::kLoopPoints; ++i) {
      WriteBE<float>(kLineTable + 8 * uint32_t(i), 0.0f);
      WriteBE<int16_t>(kLineTable + 8 * uint32_t(i) + 4,
                       int16_t(-ReadBE<int16_t>(ReadBE<uint32_t>(path) + 24 * uint32_t(i) + 12)));
    }
    for (int i = 0; i < kField; ++i) {
      const bool player = i < kPlayers;
      const float start = 0.75f * float(i), lateral = 2.5f * (float(i % 3) - 1.0f);  // world units
      const uint32_t car = SetUpRaceCar(i, player ? 1 : 2, kEntry, start, lateral);
      game::RaceCar& c = C(i);
      if (!player) {
        // Bound as the race start binds an opponent.
        game::InitOpponentCarSpec(car, kSpecEntry);
        game::PlaceCarOnCourse(car);
        game::SyncBodyReferenceValues(car);
        c.classWord = kLineTable;
        // The records read the opponent array's count from the 16 bytes
        // before it, which a race's array has; here they are the last
        // player car's last word, so the count stands in them meanwhile.
        c.driverIndex = (i - kPlayers) % 3;
        const uint32_t count = Car(kPlayers) - 16, kept = ReadBE<uint32_t>(count);
        WriteBE<int32_t>(count, kOpponents);
        game::LoadCarTableBlocks(car, kDriverNames, kDriverTable, 0, Car(0), Car(kPlayers), uint32_t(i - kPlayers));
        WriteBE<uint32_t>(count, kept);
      }
      game::SetCarMode(car, game::kCarModePreStart);
      c.active = 1;
      c.autoDrive = 1;
      c.classTable = tables_[player ? 0 : 1];
      // A section course, the speed rule on.
      c.courseFlags = 1;
      c.latchZoneFlag = 1;
      WriteBE<uint32_t>(kList + 4 * uint32_t(i), car);
    }
    // The race manager of a race of kind 0 with the course-order sort and
    // the collisions on (flags 3), the race step's constants stood in.
    Claim(game::kRaceImageData, game::kRaceImageDataEnd - game::kRaceImageData);
    game::WriteRaceImageData();
    game::RaceManager& m = *game::GuestRef<game::RaceManager>(kManager);
    Claim(kManager, sizeof(game::RaceManager));
    m.raceFlags = 3;
    m.playerCount = kPlayers;
    m.opponentCount = kOpponents;
    m.playerCars = Car(0);
    m.opponentCars = Car(kPlayers);
    m.carTable = kList;
    for (int i = 0; i < kField; ++i) C(i).startMode = game::kCarModeRacing;
    // Settled on the grid; the first step's mode word releases them, which
    // closes the clutches.
    game::SettleCarsOnGrid(kField, kList, kPlayers, Car(0), kOpponents, Car(kPlayers));
    for (int i = 0; i < kField; ++i) start_[std::size_t(i)] = {C(i).body.position[0], C(i).body.position[2]};
    // One second of racing, so that the field is under way when it is
    // measured (and checked after the first timed step).
    for (int frame = 0; frame < 60; ++frame) Step();
  }
  // An empty string when every car's position is a number and the field has
  // moved since it was built; else what is wrong.
  std::string Check() const {
    float moved = 0;
    for (int i = 0; i < kField; ++i) {
      const game::RaceCar& c = C(i);
      const float x = c.body.position[0], y = c.body.position[1], z = c.body.position[2];
      if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return "car " + std::to_string(i) + " is not a number";
      moved += std::hypot(x - start_[std::size_t(i)][0], z - start_[std::size_t(i)][1]);
    }
    if (!(moved > 0)) return "no car has moved";
    return {};
  }
  static uint32_t CarAddress(int slot) { return Car(slot); }
  // Remote cars: copies of the field's cars in an array of their own, their
  // smoothing reset and a first record taken (the car's own position and a
  // move of 0.1 world units a frame along its heading).
  static constexpr int kRemoteCars = 14;
  static constexpr uint32_t kRemoteArray = 0x40480000;
  static uint32_t RemoteAddress(int slot) { return kRemoteArray + uint32_t(slot) * game::kRaceCarSize; }
  void BuildRemoteCars() {
    Claim(kRemoteArray, uint32_t(kRemoteCars) * game::kRaceCarSize);
    Claim(game::kRemoteCarConstantsAddress, game::kRemoteCarConstantsEnd - game::kRemoteCarConstantsAddress);
    game::WriteRemoteCarConstants();
    for (int i = 0; i < kRemoteCars; ++i) {
      const uint32_t car = RemoteAddress(i);
      std::memcpy(base() + car, base() + Car(i), game::kRaceCarSize);
      game::RaceCar& c = game::CarAt(car);
      c.kind = 0x2002;
      game::ResetRemoteCarSmoothing(car);
      Receive(car, 0);
    }
  }
  // A record of the car's own state at `frame`, as the decoder writes it.
  static void Receive(uint32_t car, int32_t frame) {
    game::RaceCar& c = game::CarAt(car);
    const float heading = c.body.angles.angle[1];
    const float move[3] = {-std::sin(heading) * 0.1f * game::kStandInGridScale, 0.0f,
                           -std::cos(heading) * 0.1f * game::kStandInGridScale};
    for (int j = 0; j < 3; ++j) {
      c.receivedPosition[j] = c.position[j];
      c.targetPosition[j] = c.position[j];
      c.smoothedPosition[j] = c.position[j];
      c.receivedVelocity[j] = move[j];
    }
    c.receivedOrientation = c.orientation;
    c.remoteStamp = frame;
    c.remoteStepFrame = frame;
    c.recordDecoded = 1;
  }
  // The race scene and its one view, for the scene submission.
  void BuildScene() {
    Claim(game::kRaceDataBlock, game::kOwnDataBlockSize);
    Claim(kScene, 0x1000 + game::kRaceViewSize);
    game::ConstructRaceScene(kScene);
  }
  void SubmitScene() { game::SubmitRaceScene(kScene, 0, kManager, kScene + 0x1000, 0, 1, 0); }
  static uint32_t SceneFrames() { return game::SceneAt(kScene).frameCounter; }
  void Finish() { TearDown(); }
  // One race frame's car step of the field.
  void Step() { game::StepRaceCars(kManager); }
  // The opponents' phases alone.
  void StepOpponents() { game::RunOpponentPhases(kOpponents, Car(0), Car(kPlayers)); }

 private:
  static constexpr uint32_t kList = kScratch + 0x800;
  static constexpr uint32_t kEntry = kScratch + 0x900;  // the race entry record (zeros)
  static constexpr uint32_t kManager = kScratch + 0xA00;  // the race manager (820 bytes)
  static constexpr uint32_t kScene = 0x40600000;          // the race scene, its view 0x1000 after it
  static constexpr uint32_t kLineTable = kScratch + 0xE00;  // the opponents' racing-line table
  static constexpr uint32_t kDriverTable = 0x40680000;      // the folder's driver table block
  static constexpr uint32_t kDriverNames = 0x40690000;      // and its named curves
  uint32_t tables_[2] = {};
  std::array<std::array<float, 2>, kField> start_{};
};

Field* g_field = nullptr;

void BM_RaceFrameCarStep19(benchmark::State& state) {
  for (auto _ : state) {
    g_field->Step();
    benchmark::ClobberMemory();
  }
  // Seconds per step times 60: the share of a 1/60 s frame.
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (const std::string problem = g_field->Check(); !problem.empty()) state.SkipWithError(problem.c_str());
}
BENCHMARK(BM_RaceFrameCarStep19);

void BM_RunOpponentPhases16(benchmark::State& state) {
  for (auto _ : state) {
    g_field->StepOpponents();
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (const std::string problem = g_field->Check(); !problem.empty()) state.SkipWithError(problem.c_str());
}
BENCHMARK(BM_RunOpponentPhases16);

// The per-car body steps over the whole field, each alone and then all four
// in the order of a car's physics step: course contact, suspension, forces,
// body motion (the wall solve is not built yet). The first `count` cars of
// the field take the step: the whole field, or its player cars.
template <void (*Step)(uint32_t), int count = kField>
void BM_FieldStep19(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) Step(Field::CarAddress(i));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldStep19<&game::ResolveCarCourseContact>)->Name("BM_FieldCourseContact19");
BENCHMARK(BM_FieldStep19<&game::ComputeSuspensionForces>)->Name("BM_FieldSuspension19");
BENCHMARK(BM_FieldStep19<&game::ComputeCarForces>)->Name("BM_FieldForces19");
BENCHMARK(BM_FieldStep19<&game::StepCarBodyMotion>)->Name("BM_FieldBodyMotion19");

void BM_FieldBodySteps19(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kField; ++i) {
      const uint32_t car = Field::CarAddress(i);
      game::ResolveCarCourseContact(car);
      game::ComputeSuspensionForces(car);
      game::ComputeCarForces(car);
      game::StepCarBodyMotion(car);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldBodySteps19);

// The wheel steps per car over the whole field: the evaluation of set A
// (ground samples, suspension, contact plane), the load split, the spin and
// steering update, and the player's force step (load split, suspension,
// forces; its grip force and the body motion are not built yet).
void BM_FieldWheelSteps19(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kField; ++i) {
      const uint32_t car = Field::CarAddress(i);
      const game::CarBody& body = game::CarAt(car).body;
      game::EvaluateWheelSetA(car);
      game::Vector3 g;
      g.x = body.upScaled[0];
      g.y = body.upScaled[1];
      g.z = body.upScaled[2];
      game::DistributeWheelLoads(car + game::kWheelSetAOffset, body.mass, g);
      game::SpinCarWheels(car);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldWheelSteps19);

void BM_FieldPlayerCarPhysics19(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kField; ++i) game::StepPlayerCarPhysics(Field::CarAddress(i));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldPlayerCarPhysics19);

// The course solution of every car of the field for a move of two segments
// (longer than the sub-step) whose end is refilled into a full hit list of
// the fixture's walls; each car starts from the same body every time.
void BM_FieldCourseSolution19(benchmark::State& state) {
  struct Saved {
    std::array<float, 3> position, previous, velocity;
  };
  std::array<Saved, kField> saved{};
  for (int i = 0; i < kField; ++i) {
    game::CarBody& b = game::CarAt(Field::CarAddress(i)).body;
    for (int j = 0; j < 3; ++j) {
      saved[std::size_t(i)].position[std::size_t(j)] = b.position[j];
      saved[std::size_t(i)].previous[std::size_t(j)] = float(b.position[j]) - (j == 1 ? 0.5f : 3.0f);
      saved[std::size_t(i)].velocity[std::size_t(j)] = 10.0f;
    }
  }
  for (auto _ : state) {
    for (int i = 0; i < kField; ++i) {
      game::CarBody& b = game::CarAt(Field::CarAddress(i)).body;
      for (int j = 0; j < 3; ++j) {
        b.position[j] = saved[std::size_t(i)].position[std::size_t(j)];
        b.previousPosition[j] = saved[std::size_t(i)].previous[std::size_t(j)];
        b.worldVelocity[j] = saved[std::size_t(i)].velocity[std::size_t(j)];
      }
      game::UpdateCarCourseSolution(Field::CarAddress(i));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldCourseSolution19);

// The network car's body step from the motion state, every car of the field.
void BM_FieldSyncBodyFromMotionState19(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kField; ++i) game::SyncBodyFromMotionState(Field::CarAddress(i));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldSyncBodyFromMotionState19);

// The race scene's display record of every car of the field.
void BM_FieldBuildCarDisplayPose19(benchmark::State& state) {
  constexpr uint32_t kRecords = 0x40110000;
  for (auto _ : state) {
    for (int i = 0; i < kField; ++i) {
      game::BuildCarDisplayPose(Field::CarAddress(i), kRecords + uint32_t(sizeof(game::CarDisplayRecord)) * uint32_t(i), 1);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FieldBuildCarDisplayPose19);

// The race scene's submission of the field: one view, 19 cars; the share of
// a 1/60 s frame as for the car step.
void BM_SubmitRaceScene19(benchmark::State& state) {
  const uint32_t before = Field::SceneFrames();
  for (auto _ : state) {
    g_field->SubmitScene();
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (Field::SceneFrames() - before != uint32_t(state.iterations())) state.SkipWithError("frames were not counted");
}
BENCHMARK(BM_SubmitRaceScene19);

// The remote-car steps `Steps` of 14 remote cars (the most an online race
// has), a record every sixth frame as a race receives them; `frame_share`
// as for the field step.
template <void (*Steps)(uint32_t car, int32_t frame)>
void BM_RemoteCars14(benchmark::State& state) {
  int32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < Field::kRemoteCars; ++i) {
      const uint32_t car = Field::RemoteAddress(i);
      if (frame % 6 == 0) Field::Receive(car, frame);
      Steps(car, frame);
    }
    benchmark::ClobberMemory();
  }
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (int i = 0; i < Field::kRemoteCars; ++i) {
    const game::RaceCar& c = game::CarAt(Field::RemoteAddress(i));
    if (!std::isfinite(float(c.smoothedPosition[0])) || !std::isfinite(float(c.smoothedPosition[2])) ||
        !std::isfinite(float(c.body.position[0]))) {
      state.SkipWithError("a remote car's estimate is not a number");
    }
  }
}
// The course and motion steps.
void CourseAndMotion(uint32_t car, int32_t frame) {
  game::RemoteCarCourseStep(car, frame);
  game::RemoteCarMotionStep(car);
}
// All five of a race frame, in the race's order: course, steer, motion,
// wheel and drivetrain, the pose from the body.
void FiveSteps(uint32_t car, int32_t frame) {
  game::RemoteCarCourseStep(car, frame);
  game::RemoteCarSteerStep(car);
  game::RemoteCarMotionStep(car);
  game::RemoteCarWheelStep(car);
  game::UpdateCarPoseFromBody(car);
}
BENCHMARK(BM_RemoteCars14<&CourseAndMotion>)->Name("BM_RemoteCarSteps14");
BENCHMARK(BM_RemoteCars14<&FiveSteps>)->Name("BM_RemoteCarFiveSteps14");

// The collision pass over 20 cars packed in a block (see the head).
void BM_ResolveCarCollisions20(benchmark::State& state) {
  constexpr uint32_t kCars = 0x4A000000, kOutlines = 0x4A200000, kTable = 0x4A201000;
  constexpr int kCount = 20;
  const float g = game::kStandInGridScale;
  std::memset(rex::GuestToHost(kCars), 0, kCount * game::kRaceCarSize);
  std::memset(rex::GuestToHost(kOutlines), 0, 0x1000);
  vk8test::WriteFixtureOutlinePair(static_cast<uint8_t*>(rex::GuestToHost(kOutlines)), g);
  game::WriteCarCollisionConstants();
  for (int i = 0; i < kCount; ++i) {
    const uint32_t car = kCars + uint32_t(i) * game::kRaceCarSize;
    game::RaceCar& c = game::CarAt(car);
    c.active = 1;
    c.kind = 1;
    c.position[0] = float(i % 5) * 0.8f * g;
    c.position[2] = float(i / 5) * 0.8f * g;
    c.velocity[0] = 0.01f * float(i);
    c.velocity[2] = 1.0f;
    c.bodyHeight = g;
    c.tracker.heading = 0.05f * float(i);
    c.geometry = kOutlines;
    game::Store<uint32_t>(kTable + 4 * uint32_t(i), car);
  }
  int32_t contacts = 0;
  for (auto _ : state) {
    game::ResolveCarCollisions(kCount, kTable);
    benchmark::ClobberMemory();
  }
  for (int i = 0; i < kCount; ++i) contacts += game::CarAt(kCars + uint32_t(i) * game::kRaceCarSize).collisionWord;
  state.counters["frame_share"] =
      benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  if (contacts != kCount) state.SkipWithError("not every car of the block touched another");
}
BENCHMARK(BM_ResolveCarCollisions20);

// The player cars' whole step (slot +0x08: contact, catch-up and boost,
// vibration, drivetrain, forces, body motion, pose, progress) and their
// vibration update alone, for the three player cars of the field.
BENCHMARK(BM_FieldStep19<&game::StepPlayerCar, kPlayers>)->Name("BM_StepPlayerCar3");
BENCHMARK(BM_FieldStep19<&game::UpdatePlayerVibration, kPlayers>)->Name("BM_UpdatePlayerVibration3");

// ---- Frame math ---------------------------------------------------------------------

constexpr uint32_t kA = 0x40100000, kB = 0x40100040, kOut = 0x40100080;

void PutMatrix(uint32_t m, float seed) {
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 4; ++c) rex::Store<float>(m + 16 * r + 4 * c, seed + 0.37f * float(r) - 0.11f * float(c));
  }
}

void BM_MultiplyMatrix3x3(benchmark::State& state) {
  PutMatrix(kA, 0.5f);
  PutMatrix(kB, -1.25f);
  for (auto _ : state) {
    game::MultiplyMatrix3x3(kOut, kA, kB);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MultiplyMatrix3x3);

void BM_MultiplyMatrix3x3_HostFloat(benchmark::State& state) {
  std::array<std::array<float, 3>, 3> a{}, b{}, out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) a[r][c] = 0.5f + 0.37f * float(r) - 0.11f * float(c), b[r][c] = -a[r][c];
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) out[i][k] = std::fma(a[1][k], b[i][1], std::fma(a[2][k], b[i][2], b[i][0] * a[0][k]));
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MultiplyMatrix3x3_HostFloat);

void BM_RotateMatrixInPlane(benchmark::State& state) {
  PutMatrix(kA, 0.5f);
  float angle = 0.3f;
  for (auto _ : state) {
    game::RotateMatrixInPlane(kA, angle, 2, 0);
    angle = -angle;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateMatrixInPlane);

void BM_RotateMatrixInPlane_HostFloat(benchmark::State& state) {
  std::array<std::array<float, 3>, 3> m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = 0.5f + 0.37f * float(r) - 0.11f * float(c);
  }
  float angle = 0.3f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(angle);
    const float s = std::sin(angle), c = std::cos(angle);
    for (auto& row : m) {
      const float u = row[2], v = row[0];
      row[2] = std::fma(u, c, -(v * s));
      row[0] = std::fma(v, c, s * u);
    }
    angle = -angle;
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_RotateMatrixInPlane_HostFloat);

void BM_NormalizeVector3Into(benchmark::State& state) {
  for (uint32_t i = 0; i < 3; ++i) rex::Store<float>(kA + 4 * i, 1.5f - float(i));
  for (auto _ : state) {
    game::NormalizeVector3Into(kOut, kA);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_NormalizeVector3Into);

void BM_NormalizeVector3Into_HostFloat(benchmark::State& state) {
  std::array<float, 3> v = {1.5f, 0.5f, -0.5f}, out{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(v);
    const float q = std::fma(v[2], v[2], std::fma(v[0], v[0], v[1] * v[1]));
    const float s = 1.0f / std::sqrt(q);
    for (int i = 0; i < 3; ++i) out[std::size_t(i)] = v[std::size_t(i)] * s;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_NormalizeVector3Into_HostFloat);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The field's fixture sets up guest memory, image data and the routines;
  // it is torn down before the program's static objects are.
  auto field = std::make_unique<Field>();
  field->Build();
  field->BuildScene();
  field->BuildRemoteCars();
  g_field = field.get();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  field->Finish();
  g_field = nullptr;
  return 0;
}
