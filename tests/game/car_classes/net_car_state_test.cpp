// The car state record a console sends of its own car, its packer and the
// seeding of a car's remote-car state block.

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "car_test.h"
#include "game/car_classes/networked_car.h"
#include "game/car_classes/player_car.h"
#include "game/car_dynamics/race_car.h"

namespace {

using game::RaceCar;

constexpr float kNetCarStateNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kNetCarStateOut = 0x40201000;  // the fixture's scratch records

// A turn of `angle` about the vertical axis.
void SetTurn(game::Quaternion& q, float angle) {
  q.x = 0.0f;
  q.y = std::sin(angle / 2);
  q.z = 0.0f;
  q.w = std::cos(angle / 2);
}

class NetCarState : public cartest::CarTest {
 protected:
  void SetUp() override {
    CarTest::SetUp();
    Claim(game::kNetCarConstantsAddress, game::kNetCarConstantsEnd - game::kNetCarConstantsAddress);
    // Round values that the byte tables below follow.
    game::NetCarConstants& k = *game::kNetCarConstants;
    k.velocityScale = 2.0f;
    k.velocityOffset = 100.0f;
    k.verticalVelocityOffset = 10.0f;
    k.verticalVelocityScale = 4.0f;
    k.angleScale = 1000.0f;
    k.byteScale = 200.0f;
    k.indicatorThreshold = 0.5f;
    car_ = Car(0);
    Reset();
  }
  // The fixture's car: the state the record table below follows.
  void Reset() {
    game::ConstructPlayerCar(car_);
    RaceCar& c = R();
    const float position[3] = {10.7f, 2.2f, -3.5f}, velocity[3] = {1.5f, -0.25f, -2.0f},
                spin[3] = {0.1f, -0.2f, 0.5f};
    for (int i = 0; i < 3; ++i) {
      c.position[i] = position[i];
      c.velocity[i] = velocity[i];
      c.vectorD[i] = spin[i];
    }
    SetTurn(c.orientation, 0.0f);
    c.controlLevels[0] = 0.7f;
    c.controlLevels[1] = 0.2f;
    c.pulseRequest = 2;
    c.overRevCopy = 3;
    c.contactFlag = 0;
    c.jumpEvent = 1;
    c.rearCount = 0.5f;
    c.publishedValue = 0.25f;
    c.remoteSeeded = 1;
  }
  RaceCar& R() { return game::CarAt(car_); }
  std::vector<uint8_t> Pack(int32_t stamp) {
    for (uint32_t i = 0; i < 40; ++i) Store<uint8_t>(kNetCarStateOut + i, 0xEE);
    EXPECT_EQ(game::PackCarNetState(car_, kNetCarStateOut, 400, stamp), 34);
    EXPECT_EQ(Load<uint8_t>(kNetCarStateOut + 34), 0xEE) << "34 bytes written";
    const uint8_t* p = game::GuestToHost(kNetCarStateOut);
    return {p, p + 34};
  }
  template <typename T>
  static T Load(uint32_t a) {
    return game::Load<T>(a);
  }
  template <typename T>
  static void Store(uint32_t a, T v) {
    game::Store<T>(a, v);
  }

  uint32_t car_ = 0;
};

// The record of the fixture's car, byte by byte:
//   stamp 0x123456; x 10.7 -> 10 + 0x200000; z -3.5 -> -3 + 0x200000;
//   y 2.2 -> 2 + 0x40000; vx 1.5 * 2 + 100 = 103; vz -2 * 2 + 100 = 96;
//   vy -0.25 * 4 + 10 = 9; angles of the identity 0; spin 100, -200, 500;
//   flags: control A (0.7) 1, code 2 << 1, control B (0.2) 0, over-rev 1 << 4,
//   contact 0, jump 1 << 6 = 0x55; level 0.5 * 200 = 100; published 250.
const std::vector<uint8_t> kBase = {0x56, 0x34, 0x12, 0x0A, 0x00, 0x20, 0xFD, 0xFF, 0x1F, 0x02, 0x00, 0x04,
                                    0x67, 0x00, 0x60, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x64, 0x00, 0x38, 0xFF, 0xF4, 0x01, 0x55, 0x64, 0xFA, 0x00};

TEST_F(NetCarState, PacksTheCarByteByByte) { EXPECT_EQ(Pack(0x123456), kBase); }

TEST_F(NetCarState, PackerEdgeCases) {
  struct Case {
    const char* name;
    int32_t stamp;
    std::function<void(RaceCar&)> set;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"stamp past 22 bits", 0x400005, [](RaceCar&) {}, 0, {0x05, 0x00, 0x00}},
      {"stamp all ones", -1, [](RaceCar&) {}, 0, {0xFF, 0xFF, 0x3F}},
      {"x at the lower bound", 0, [](RaceCar& c) { c.position[0] = -2097152.0f; }, 3, {0x00, 0x00, 0x00}},
      {"x at the upper bound", 0, [](RaceCar& c) { c.position[0] = 2097151.0f; }, 3, {0xFF, 0xFF, 0x3F}},
      {"x past the bound wraps", 0, [](RaceCar& c) { c.position[0] = 14680064.0f; }, 3, {0x00, 0x00, 0x00}},
      {"x below the bound wraps", 0, [](RaceCar& c) { c.position[0] = -2097153.0f; }, 3, {0xFF, 0xFF, 0xFF}},
      {"NaN x is the most negative word", 0, [](RaceCar& c) { c.position[0] = kNetCarStateNaN; }, 3, {0x00, 0x00, 0x20}},
      {"z at the lower bound", 0, [](RaceCar& c) { c.position[2] = -2097152.0f; }, 6, {0x00, 0x00, 0x00}},
      {"height below zero", 0, [](RaceCar& c) { c.position[1] = -1.5f; }, 9, {0xFF, 0xFF, 0x03}},
      {"vx above the top", 0, [](RaceCar& c) { c.velocity[0] = 40000.0f; }, 12, {0xFF, 0xFF}},
      {"vx below zero", 0, [](RaceCar& c) { c.velocity[0] = -60.0f; }, 12, {0x00, 0x00}},
      {"vz above the top", 0, [](RaceCar& c) { c.velocity[2] = 1e9f; }, 14, {0xFF, 0xFF}},
      {"vertical above 4095", 0, [](RaceCar& c) { c.velocity[1] = 5000.0f; }, 16, {0xFF, 0x0F}},
      {"vertical below zero", 0, [](RaceCar& c) { c.velocity[1] = -20.0f; }, 16, {0x00, 0x00}},
      {"vertical scaled: 2.6 x 4 + 10", 0, [](RaceCar& c) { c.velocity[1] = 2.6f; }, 16, {0x14, 0x00}},
      {"NaN control A sets bit 0", 0, [](RaceCar& c) { c.controlLevels[0] = kNetCarStateNaN; }, 30, {0x55}},
      {"control A below the threshold", 0, [](RaceCar& c) { c.controlLevels[0] = 0.4f; }, 30, {0x54}},
      {"NaN control B sets bit 3", 0, [](RaceCar& c) { c.controlLevels[1] = kNetCarStateNaN; }, 30, {0x5D}},
      {"code 3", 0, [](RaceCar& c) { c.pulseRequest = 3; }, 30, {0x57}},
      {"code 4 packs as 0", 0, [](RaceCar& c) { c.pulseRequest = 4; }, 30, {0x51}},
      {"negative code packs as 0", 0, [](RaceCar& c) { c.pulseRequest = -1; }, 30, {0x51}},
      {"contact and landing", 0, [](RaceCar& c) { c.contactFlag = 1, c.jumpEvent = 7; }, 30, {0xF5}},
      {"over-rev bit 0 only", 0, [](RaceCar& c) { c.overRevCopy = 2; }, 30, {0x45}},
      {"level above one", 0, [](RaceCar& c) { c.rearCount = 1.5f; }, 31, {0xC8}},
      {"level below zero", 0, [](RaceCar& c) { c.rearCount = -1.0f; }, 31, {0x00}},
      {"negative published value", 0, [](RaceCar& c) { c.publishedValue = -0.5f; }, 32, {0x0C, 0xFE}},
      // A turn of 0.5005 about the vertical axis is angle 1, the heading:
      // 500.5 truncated.
      {"heading",
       0,
       [](RaceCar& c) { SetTurn(c.orientation, 0.5005f); },
       18,
       {0x00, 0x00, 0xF4, 0x01, 0x00, 0x00}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Reset();
    k.set(R());
    const std::vector<uint8_t> got = Pack(k.stamp);
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + long(k.at), got.begin() + long(k.at + k.bytes.size())), k.bytes);
    EXPECT_EQ(got[2] & 0xC0, 0);
    EXPECT_EQ(got[17] & 0xF0, 0);
  }
}

TEST_F(NetCarState, TheSendingCarKeepsItsLevelClamped) {
  for (const auto& [level, kept] : {std::pair{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}}) {
    R().rearCount = level;
    Pack(1);
    EXPECT_EQ(float(R().rearCount), kept) << level;
  }
}

TEST_F(NetCarState, TheFirstPackSeedsOnce) {
  RaceCar& c = R();
  c.remoteSeeded = 0;
  c.recordDecoded = 1;
  EXPECT_EQ(Pack(0x123456), kBase);
  EXPECT_EQ(c.remoteSeeded, 1);
  EXPECT_EQ(c.recordDecoded, 0);
  EXPECT_EQ(float(c.targetPosition[0]), 10.7f);
  // Seeded now: a second pack leaves the block alone.
  c.targetPosition[0] = 99.0f;
  c.position[0] = 20.0f;
  Pack(2);
  EXPECT_EQ(float(c.targetPosition[0]), 99.0f);
}

TEST_F(NetCarState, SeedFillsTheRemoteBlockFromTheBody) {
  RaceCar& c = R();
  SetTurn(c.orientation, 0.5f);
  // Every byte of the block marked, wheel set A a pattern.
  std::memset(&c.remoteSeeded, 0xEE, offsetof(RaceCar, classWord) - offsetof(RaceCar, remoteSeeded));
  auto* a = reinterpret_cast<uint8_t*>(&c.wheelsA);
  for (size_t i = 0; i < sizeof(game::WheelSet); ++i) a[i] = uint8_t(i * 7);
  game::SeedRemoteCarState(car_);

  using V3 = std::vector<float>;
  auto three = [](const game::be<float>* v) { return V3{v[0], v[1], v[2]}; };
  const V3 position{10.7f, 2.2f, -3.5f}, velocity{1.5f, -0.25f, -2.0f}, zero{0, 0, 0};
  struct Case {
    const char* name;
    V3 got, want;
  } const cases[] = {
      {"target position", three(c.targetPosition), position},
      {"smoothed position", three(c.smoothedPosition), position},
      {"previous smoothed position", three(c.previousSmoothedPosition), position},
      {"received velocity", three(c.receivedVelocity), velocity},
      {"smoothed velocity", three(c.smoothedVelocity), velocity},
      {"+0x1828", three(c.remoteVector1828), zero},
      {"received spin", three(c.receivedSpin), zero},
      {"accepted tilts",
       {c.acceptedTiltDifference[0], c.acceptedTiltDifference[1], c.acceptedSurfaceTilt[0], c.acceptedSurfaceTilt[1]},
       {0, 0, 0, 0}},
      {"angles", {c.remoteHeading, c.remotePitch, c.remoteRoll}, {0.5f, 0, 0}},
      {"angle changes", {c.remoteHeadingChange, c.remotePitchChange, c.remoteRollChange}, zero},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(k.got.size(), k.want.size()) << k.name;
    for (size_t i = 0; i < k.got.size(); ++i) EXPECT_NEAR(k.got[i], k.want[i], 1e-5f) << k.name << " " << i;
  }
  EXPECT_EQ(int32_t(c.remoteStepFrame), 0);
  EXPECT_EQ(int32_t(c.remoteStamp), 0);
  EXPECT_EQ(int32_t(c.remoteStepWord), 0);
  for (const auto* q : {&c.targetOrientation, &c.smoothedOrientation}) {
    EXPECT_EQ(std::memcmp(q, &c.orientation, sizeof c.orientation), 0);
  }
  EXPECT_EQ(std::memcmp(&c.wheelsB, &c.wheelsA, sizeof(game::WheelSet)), 0) << "wheel set B equals A";
  EXPECT_EQ(c.remoteByte1E25, 0);
  EXPECT_EQ(c.surfaceLocked, 0);
  EXPECT_EQ(c.airborne, 0);
  // What the seed does not write keeps its value: the received record's
  // fields, the backward flag and the decoded mark.
  EXPECT_EQ(game::Load<uint32_t>(VK8_CAR_FIELD(car_, receivedPosition)), 0xEEEEEEEEu);
  EXPECT_EQ(game::Load<uint32_t>(VK8_CAR_FIELD(car_, receivedOrientation)), 0xEEEEEEEEu);
  EXPECT_EQ(c.backwardFlag, 0xEE);
  EXPECT_EQ(c.recordDecoded, 0xEE);
  EXPECT_EQ(c.remoteSeeded, 0xEE);
}

TEST(CarNetStateRecord, FieldsAreLittleEndian) {
  game::CarNetState r{};
  game::WriteNetField(r.positionX, 0xAB123456u);
  EXPECT_EQ(r.positionX[0], 0x56);
  EXPECT_EQ(r.positionX[1], 0x34);
  EXPECT_EQ(r.positionX[2], 0x12);
  EXPECT_EQ(game::ReadNetField(r.positionX), 0x123456u);
  EXPECT_EQ(r.positionZ[0], 0) << "no spill into the next field";
}

}  // namespace

namespace {

// The decoder, on a second car that receives the records of the first.
class NetCarDecode : public NetCarState {
 protected:
  static constexpr uint32_t kRecord = 0x40201100;
  void SetUp() override {
    NetCarState::SetUp();
    Claim(game::kRemoteCarConstantsAddress, game::kRemoteCarConstantsEnd - game::kRemoteCarConstantsAddress);
    game::WriteRemoteCarConstants();
    // Round values again: a velocity field is 100 + 2 v, the vertical one
    // 10 + 4 v, an angle field 1000 a radian, the level byte 200 for one.
    game::RemoteCarConstants& k = *game::kRemoteCarConstants;
    k.velocityBias = 100.0f;
    k.decodeVelocityScale = 0.5f;
    k.verticalVelocityBias = 10.0f;
    k.decodeVerticalVelocityScale = 0.25f;
    k.angleQuantum = 0.001f;
    k.horizontalSpinFactor = 2.0f;
    k.decodeByteScale = 1.0f / 200.0f;
    k.smoothingUpperBound = 1.0f;
    k.smoothingLowerBound = 0.0f;
    remote_ = Car(1);
    game::ConstructPlayerCar(remote_);
    game::CarAt(remote_).kind = 0x2002;
  }
  RaceCar& Remote() { return game::CarAt(remote_); }
  int32_t Decode(std::vector<uint8_t> record) {
    WriteBytes(kRecord, record.data(), record.size());
    return game::UnpackRemoteCarState(remote_, kRecord);
  }
  // A record of stamp `stamp`: the base table with its stamp replaced.
  static std::vector<uint8_t> WithStamp(int32_t stamp) {
    std::vector<uint8_t> r = kBase;
    r[0] = uint8_t(stamp), r[1] = uint8_t(stamp >> 8), r[2] = uint8_t(stamp >> 16);
    return r;
  }
  uint32_t remote_ = 0;
};

TEST_F(NetCarDecode, TheFirstRecordSeedsAndTheSecondTakesEffect) {
  RaceCar& r = Remote();
  r.remoteSeeded = 0;
  // The first record seeds the car (stamp 0 after the seed) and is then
  // decoded, but the has-data mark the reset cleared stays clear.
  EXPECT_EQ(Decode(WithStamp(5)), 1);
  EXPECT_EQ(r.remoteSeeded, 1);
  EXPECT_EQ(r.recordDecoded, 0);
  EXPECT_EQ(int32_t(r.remoteStamp), 5);
  EXPECT_EQ(Decode(WithStamp(6)), 1);
  EXPECT_EQ(r.recordDecoded, 1);
  // Not newer: refused, nothing but the mark changes.
  struct Case {
    int32_t first, second;
    int32_t taken;
  };
  for (const Case k : {Case{7, 5, 0}, Case{7, 7, 0}, Case{7, 8, 1}}) {
    ASSERT_EQ(Decode(WithStamp(k.first)), 1);
    r.recordDecoded = 0;
    r.targetPosition[0] = 99.0f;
    r.rearCount = 0.75f;
    EXPECT_EQ(Decode(WithStamp(k.second)), k.taken) << k.first << " then " << k.second;
    EXPECT_EQ(r.recordDecoded, 1);
    EXPECT_EQ(int32_t(r.remoteStamp), k.taken ? k.second : k.first);
    EXPECT_EQ(int32_t(r.remoteStepFrame), k.taken ? k.second : k.first);
    EXPECT_EQ(float(r.targetPosition[0]), k.taken ? 10.0f : 99.0f);
    EXPECT_EQ(float(r.rearCount), k.taken ? 0.5f : 0.75f);
    // The next case starts from a stamp below its own.
    r.remoteStamp = 0;
  }
}

TEST_F(NetCarDecode, FieldsDecodeAsThePackerWroteThem) {
  RaceCar& r = Remote();
  r.remoteSeeded = 1;
  ASSERT_EQ(Decode(kBase), 1);
  // The base record: stamp 0x123456; x 10, z -3, y 2; vx (103 - 100) / 2,
  // vz (96 - 100) / 2, vy (9 - 10) / 4; the identity; spin 100, -200, 500
  // thousandths (x and z doubled); flags 0x55; level 100 / 200; 250 / 1000.
  EXPECT_EQ(int32_t(r.remoteStamp), 0x123456);
  const float position[3] = {10, 2, -3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(float(r.targetPosition[i]), position[i]) << i;
    EXPECT_EQ(float(r.receivedPosition[i]), position[i]) << i;
  }
  EXPECT_EQ(float(r.receivedVelocity[0]), 1.5f);
  EXPECT_EQ(float(r.receivedVelocity[1]), -0.25f);
  EXPECT_EQ(float(r.receivedVelocity[2]), -2.0f);
  EXPECT_NEAR(float(r.receivedSpin[0]), 0.2f, 1e-6f);
  EXPECT_NEAR(float(r.receivedSpin[1]), -0.2f, 1e-6f);
  EXPECT_NEAR(float(r.receivedSpin[2]), 1.0f, 1e-6f);
  EXPECT_NEAR(float(r.targetOrientation.w), 1.0f, 1e-6f);
  EXPECT_EQ(std::memcmp(&r.receivedOrientation, &r.targetOrientation, sizeof r.targetOrientation), 0);
  EXPECT_EQ(float(r.controlLevels[0]), 1.0f);
  EXPECT_EQ(int32_t(r.pulseRequest), 2);
  EXPECT_EQ(float(r.controlLevels[1]), 0.0f);
  EXPECT_EQ(int32_t(r.overRevCopy), 1);
  EXPECT_EQ(int32_t(r.contactFlag), 0);
  EXPECT_EQ(int32_t(r.jumpEvent), 1);
  EXPECT_EQ(float(r.rearCount), 0.5f);
  EXPECT_NEAR(float(r.receivedPublishedValue), 0.25f, 1e-6f);

  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    std::function<float(RaceCar&)> field;
    float want;
  };
  const Case cases[] = {
      {"x at the bias", 3, {0x00, 0x00, 0x20}, [](RaceCar& c) { return float(c.targetPosition[0]); }, 0},
      {"x at the top", 3, {0xFF, 0xFF, 0x3F}, [](RaceCar& c) { return float(c.targetPosition[0]); }, 2097151},
      {"x at zero", 3, {0x00, 0x00, 0x00}, [](RaceCar& c) { return float(c.targetPosition[0]); }, -2097152},
      {"height at its bias", 9, {0x00, 0x00, 0x04}, [](RaceCar& c) { return float(c.targetPosition[1]); }, 0},
      {"height of 0x200000", 9, {0x00, 0x00, 0x20}, [](RaceCar& c) { return float(c.receivedPosition[1]); },
       float(0x200000 - 0x40000)},
      {"vertical: top four bits not read", 16, {0x0B, 0xF0}, [](RaceCar& c) { return float(c.receivedVelocity[1]); },
       0.25f},
      {"vertical at the top", 16, {0xFF, 0x0F}, [](RaceCar& c) { return float(c.receivedVelocity[1]); },
       (4095 - 10) / 4.0f},
      {"flags 0xC9: control A", 30, {0xC9}, [](RaceCar& c) { return float(c.controlLevels[0]); }, 1},
      {"flags 0xC9: pulse 0", 30, {0xC9}, [](RaceCar& c) { return float(int32_t(c.pulseRequest)); }, 0},
      {"flags 0xC9: control B", 30, {0xC9}, [](RaceCar& c) { return float(c.controlLevels[1]); }, 1},
      {"flags 0xC9: over-rev 0", 30, {0xC9}, [](RaceCar& c) { return float(int32_t(c.overRevCopy)); }, 0},
      {"flags 0xC9: jump 3", 30, {0xC9}, [](RaceCar& c) { return float(int32_t(c.jumpEvent)); }, 3},
      {"level byte clamped at one", 31, {0xFF}, [](RaceCar& c) { return float(c.rearCount); }, 1},
      {"negative steering", 32, {0x0C, 0xFE}, [](RaceCar& c) { return float(c.receivedPublishedValue); }, -0.5f},
      // A heading field of 3142 thousandths is past half a turn: wrapped to
      // -3.1412, the quaternion's y is sin(-1.5706), not sin(1.571).
      {"heading wrapped", 20, {0x46, 0x0C}, [](RaceCar& c) { return float(c.targetOrientation.y) < 0 ? -1.0f : 1.0f; },
       -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    r.remoteStamp = 0;
    std::vector<uint8_t> record = kBase;
    std::copy(k.bytes.begin(), k.bytes.end(), record.begin() + long(k.at));
    ASSERT_EQ(Decode(record), 1);
    EXPECT_NEAR(k.field(r), k.want, 1e-6f);
  }
}

TEST_F(NetCarDecode, ARecordRoundTripsThroughThePackerAndTheDecoder) {
  // The stand-in constants of both ends.
  game::WriteNetCarConstants();
  game::WriteRemoteCarConstants();
  RaceCar& c = R();
  SetTurn(c.orientation, 0.75f);
  Remote().remoteSeeded = 1;
  ASSERT_EQ(Decode(Pack(100)), 1);
  RaceCar& r = Remote();
  // Positions to the whole unit, angles to pi/32768.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(float(r.receivedPosition[i]), float(c.position[i]), 1.0f) << i;
  }
  // The velocity arrives in course units a step on every axis, the unit the
  // remote car's steps move it by and weigh its length in: the published
  // velocity times G / (60 x 0.25), horizontally to that over 128,
  // vertically over 64.
  const float step = game::kStandInGridScale / (60.0f * 0.25f);
  EXPECT_NEAR(float(r.receivedVelocity[0]), float(c.velocity[0]) * step, step / 128);
  EXPECT_NEAR(float(r.receivedVelocity[2]), float(c.velocity[2]) * step, step / 128);
  EXPECT_NEAR(float(r.receivedVelocity[1]), float(c.velocity[1]) * step, step / 128);
  EXPECT_NEAR(float(r.targetOrientation.y), std::sin(0.375f), 1e-4f);
  EXPECT_NEAR(float(r.targetOrientation.w), std::cos(0.375f), 1e-4f);
  EXPECT_NEAR(float(r.rearCount), 0.5f, 1.0f / 255);
}

// The vertical velocity travels in 64ths of the published unit, 32 either
// way: the stand-in constants of both ends bring it to the nearest 64th, so
// that a speed a hair below zero (a car on level ground) arrives as 0, and
// it arrives in course units a step, as the horizontal ones.
TEST_F(NetCarDecode, TheVerticalVelocityArrivesToTheNearest64thInCourseUnits) {
  game::WriteNetCarConstants();
  game::WriteRemoteCarConstants();
  struct Case {
    float sent;
    int32_t sixtyFourths;  // of the published unit, as received
  };
  const Case cases[] = {{-0.001f, 0}, {0.001f, 0},  {-0.007f, 0},  {0.007f, 0},      {-0.01f, -1},
                        {0.01f, 1},   {-2.3f, -147}, {1.7f, 109},   {31.98f, 2047},   {-32, -2048},
                        {-50, -2048}, {50, 2047}};
  const float step = game::kStandInGridScale / (60.0f * 0.25f);
  int32_t stamp = 100;
  for (const Case& k : cases) {
    R().velocity[1] = k.sent;
    Remote().remoteSeeded = 1;
    ASSERT_EQ(Decode(Pack(stamp++)), 1) << k.sent;
    const float want = float(k.sixtyFourths) / 64.0f * step;
    EXPECT_NEAR(float(Remote().receivedVelocity[1]), want, 1e-5f * std::fabs(want) + 1e-6f) << k.sent;
  }
}

TEST_F(NetCarDecode, TheResetWritesTheSettingsAndClearsTheCarsSmoothing) {
  game::RemoteCarConstants& k = *game::kRemoteCarConstants;
  k.positionGain = 0.125f;
  k.headingGain = 0.25f;
  k.headingRateGain = 0.375f;
  k.smoothingUpperBound = 0.875f;
  k.smoothingLowerBound = -0.5f;
  game::RemoteSmoothingSettings& s = *game::kRemoteSmoothingSettings;
  std::memset(&s, 0, sizeof s);
  RaceCar& r = Remote();
  r.largestRecordAge = 40;
  r.smoothedSteering = 3;
  r.recordDecoded = 1;
  r.remoteSeeded = 0;
  r.remoteStamp = 77;
  game::ResetRemoteCarSmoothing(remote_);
  EXPECT_EQ(float(s.positionGain), 0.125f);
  EXPECT_EQ(float(s.velocityErrorGain), 0.875f) << "the upper bound";
  EXPECT_EQ(float(s.headingGain), 0.25f);
  EXPECT_EQ(float(s.headingRateGain), 0.375f);
  EXPECT_EQ(s.smoothingOn, 1);
  EXPECT_EQ(s.predictionOn, 1);
  EXPECT_EQ(s.thirdSwitch, 1);
  EXPECT_EQ(int32_t(r.largestRecordAge), 0);
  EXPECT_EQ(float(r.smoothedSteering), -0.5f) << "the lower bound";
  EXPECT_EQ(int32_t(r.remoteStamp), 0) << "seeded";
  EXPECT_EQ(r.recordDecoded, 0);
  EXPECT_EQ(r.remoteSeeded, 1);
}

}  // namespace
