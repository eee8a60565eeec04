// A player car driven by an input recorder: a scripted controller sequence
// (the stick swaying, the triggers, shifts both ways, the switches, the
// second layout for a stretch; B, action 6, which is not recorded, released) is
// recorded while the car drives the fixture course, the recording exported,
// imported into the recorder built afresh and played back from the same
// start: the car's bytes are the same in every frame, bit for bit.

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "car_test.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/car_motion.h"
#include "controllers_test.h"
#include "game/controllers/controller_record.h"
#include "game/hud/coded_streams.h"
#include "game/hud/input_recorder.h"

namespace {

using game::RaceCar;
using vk8test::Gamepad;
namespace pad = vk8test::pad;

class RecordedDrive : public vk8test::ControllersFixture<cartest::CarTest> {
 protected:
  static constexpr uint32_t kRecorder = kScratch;  // the car's PlayerControlState
  static constexpr uint32_t kTable = kScratch + 0x30000;
  static constexpr uint32_t kList = kScratch + 0x33000;
  static constexpr uint32_t kEntry = kScratch + 0x33100;  // the race entry (zeros)
  static constexpr uint32_t kImport = kScratch + 0x40000;
  static constexpr uint32_t kImportBytes = 0x40000;
  static constexpr float kStart = 14.0f;
  static constexpr uint32_t kFrames = 300;

  void SetUp() override {
    ControllersFixture::SetUp();
    SetUpDrivingCourse();
    CopyTableWithEmptyRoutines(game::kPlayerCarClassTable, kTable);
    Claim(kRecorder, sizeof(game::InputRecorder));
    Claim(kList, 4);
    Claim(kEntry, 0x100);
    Claim(kImport, kImportBytes);
    car_ = Car(0);
    WriteBE<uint32_t>(kList, car_);
    // The coder's tables.
    Claim(game::kStreamCodeTable, game::kStreamCodeTablesEnd - game::kStreamCodeTable);
    Claim(game::kStreamSymbolOrder, 2 * game::kStreamSymbolCount);
    Claim(game::kStreamCoderClassTable, 4);
    game::WriteStreamCodeImageData();
    game::WriteStreamCoderClassTable();
    InitInput();
    // Player 1 claims pad 0 as the title's START press does.
    Press(Gamepad{pad::kA});
    Press(Gamepad{});
  }
  void TearDown() override {
    game::DestroyInputRecorder(kRecorder);
    ControllersFixture::TearDown();
  }

  void Press(const Gamepad& g) {
    pads_.Set(0, g);
    Update();
  }

  // The recorder built afresh (holding `imported` streams when given),
  // bound to controller 0, started in `mode`; the car set up as a race sets
  // it up with the recorder as its controls.
  void Start(uint32_t mode, const std::vector<uint8_t>& imported = {}) {
    // Both runs start from the same bytes: the car record as the first one
    // found it, and the placement seeding the remote history as the first
    // car placed after the image's start does.
    std::memset(rex::GuestToHost(car_), 0, game::kRaceCarSize);
    *game::CarSeedFlag = 1;
    game::ConstructInputRecorder(kRecorder);
    if (!imported.empty()) {
      ASSERT_LE(imported.size(), kImportBytes);
      WriteBytes(kImport, imported.data(), imported.size());
      ASSERT_EQ(game::ImportStreams(game::RecorderStore(kRecorder), kImport, uint32_t(imported.size())),
                int32_t(game::kRecorderStreams));
    }
    game::BindRecorderController(kRecorder, 0);
    game::StartInputRecorder(kRecorder, mode, 0);
    SetUpRaceCar(0, 1, kEntry, kStart);
    RaceCar& c = game::CarAt(car_);
    game::SetCarMode(car_, game::kCarModeRacing);
    c.active = 1;
    c.classTable = kTable;
    c.classWord = kRecorder;
    game::SettleCarsOnGrid(1, kList, 1, car_, 0, 0);
  }

  // The recorder's frame, then the race frame's car steps.
  void Step() {
    game::StepInputRecorder(kRecorder);
    StepRacingPlayerCar(car_, kList);
  }

  std::vector<uint8_t> CarBytes() const {
    const uint8_t* at = rex::GuestToHost(car_);
    return {at, at + game::kRaceCarSize};
  }

  // Frame f of the script: mostly throttle with the stick swaying both
  // ways, braking and shifting now and then, the switches, the second
  // layout for a stretch. B (action 6) stays released: its state is not
  // recorded, so the car copies it live in both runs.
  static Gamepad Script(uint32_t f) {
    Gamepad g;
    g.thumb_lx = int16_t(24000 * std::sin(float(f) / 20.0f));
    g.right_trigger = uint8_t(f % 90 < 70 ? 255 : 0);
    g.left_trigger = uint8_t(f % 90 >= 75 ? 200 : 0);
    if (f % 40 == 10) g.buttons |= pad::kRightShoulder;
    if (f % 55 == 20) g.buttons |= pad::kLeftShoulder;
    if (f % 17 == 3) g.buttons |= pad::kLeftThumb;
    return g;
  }

  std::vector<uint8_t> Export() const {
    std::vector<uint8_t> out;
    const uint32_t store = game::RecorderStore(kRecorder);
    for (uint32_t n = 0; n < game::kRecorderStreams; ++n) {
      game::BeginStreamExport(store, n);
      const uint32_t size = game::GetStreamExportSize(store, n);
      for (uint32_t i = 0; i < size; ++i) out.push_back(uint8_t(game::ReadStreamExportByte(store, n)));
    }
    return out;
  }

  uint32_t car_ = 0;
};

TEST_F(RecordedDrive, ARecordedDrivePlaysBackToTheSameCarBytesEveryFrame) {
  std::vector<std::vector<uint8_t>> recorded;
  Start(game::kRecorderRecording);
  ASSERT_FALSE(HasFatalFailure());
  const std::array<float, 3> start_position = {float(game::CarAt(car_).body.position[0]),
                                               float(game::CarAt(car_).body.position[1]),
                                               float(game::CarAt(car_).body.position[2])};
  float travelled = 0;
  bool steered_left = false, steered_right = false, shifted = false, braked = false;
  for (uint32_t f = 0; f < kFrames; ++f) {
    Press(Script(f));
    Channel(0).kind = f >= 150 && f < 180 ? game::kKindLayout1 : game::kKindPresent;
    Step();
    const game::InputRecorder& r = *rex::GuestRef<game::InputRecorder>(kRecorder);
    steered_left = steered_left || int32_t(r.steering) < -100;
    steered_right = steered_right || int32_t(r.steering) > 100;
    shifted = shifted || int32_t(r.shift) != 0;
    braked = braked || int32_t(r.brake) > 0;
    recorded.push_back(CarBytes());
  }
  const RaceCar& c = game::CarAt(car_);
  for (int i = 0; i < 3; i += 2) {
    const float d = float(c.body.position[i]) - start_position[i];
    travelled += d * d;
  }
  travelled = std::sqrt(travelled);
  game::FinishInputRecorder(kRecorder);
  ASSERT_EQ(rex::Load<uint32_t>(kRecorder + game::kRecorderFrameCount), kFrames);
  // The script drove the car: it moved (in world units, across the ground)
  // and every control took part.
  EXPECT_GT(travelled, 1.0f) << "the car did not drive";
  EXPECT_TRUE(steered_left && steered_right && shifted && braked);
  const std::vector<uint8_t> exported = Export();

  // Played back: the pads stay idle, so only the recording drives the car.
  game::DestroyInputRecorder(kRecorder);
  Start(game::kRecorderPlaying, exported);
  ASSERT_FALSE(HasFatalFailure());
  for (uint32_t f = 0; f < kFrames; ++f) {
    Press(Gamepad{});
    Step();
    const std::vector<uint8_t> bytes = CarBytes();
    if (bytes != recorded[f]) {
      std::string where;
      for (size_t at = 0; at < bytes.size(); ++at) if (bytes[at] != recorded[f][at]) where += " " + std::to_string(at);
      FAIL() << "frame " << f << ": the car's bytes differ at " << where;
    }
  }
}

}  // namespace
