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

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kOut = 0x40201000;  // the fixture's scratch records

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
    for (uint32_t i = 0; i < 40; ++i) Store<uint8_t>(kOut + i, 0xEE);
    EXPECT_EQ(game::PackCarNetState(car_, kOut, 400, stamp), 34);
    EXPECT_EQ(Load<uint8_t>(kOut + 34), 0xEE) << "34 bytes written";
    const uint8_t* p = game::GuestToHost(kOut);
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
//   vy -0.25 + 10 -> 9; angles of the identity 0; spin 100, -200, 500;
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
      {"NaN x is the most negative word", 0, [](RaceCar& c) { c.position[0] = kNaN; }, 3, {0x00, 0x00, 0x20}},
      {"z at the lower bound", 0, [](RaceCar& c) { c.position[2] = -2097152.0f; }, 6, {0x00, 0x00, 0x00}},
      {"height below zero", 0, [](RaceCar& c) { c.position[1] = -1.5f; }, 9, {0xFF, 0xFF, 0x03}},
      {"vx above the top", 0, [](RaceCar& c) { c.velocity[0] = 40000.0f; }, 12, {0xFF, 0xFF}},
      {"vx below zero", 0, [](RaceCar& c) { c.velocity[0] = -60.0f; }, 12, {0x00, 0x00}},
      {"vz above the top", 0, [](RaceCar& c) { c.velocity[2] = 1e9f; }, 14, {0xFF, 0xFF}},
      {"vertical above 4095", 0, [](RaceCar& c) { c.velocity[1] = 5000.0f; }, 16, {0xFF, 0x0F}},
      {"vertical below zero", 0, [](RaceCar& c) { c.velocity[1] = -20.0f; }, 16, {0x00, 0x00}},
      {"NaN control A sets bit 0", 0, [](RaceCar& c) { c.controlLevels[0] = kNaN; }, 30, {0x55}},
      {"control A below the threshold", 0, [](RaceCar& c) { c.controlLevels[0] = 0.4f; }, 30, {0x54}},
      {"NaN control B sets bit 3", 0, [](RaceCar& c) { c.controlLevels[1] = kNaN; }, 30, {0x5D}},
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
