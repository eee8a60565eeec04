// The car object: construction and destruction along the class chain, the
// base reset, the course binding, the small operations and their class-table
// calls, and the frame math they use.
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "car_test.h"
#include "console/heap.h"
#include "game/car_classes/player_car.h"
#include "game/car_classes/wheel_set.h"
#include "game/course/course_tracker.h"
#include "game/math/math.h"
#include "rex/memory/guest_heap.h"

namespace cartest {
namespace {

using game::RaceCar;

// Runs the car's constructors, destructors, resets and small operations on guest memory, then
// reads the result back by field, by raw word or as whole byte ranges. Where untouched memory
// matters, the range is filled with this byte first, so anything still reading 0xAB was left
// alone. Tests that only need some valid car construct an opponent. Calls through the class table
// are observed by pointing a car at a table copied to scratch memory, with recording fakes in the
// slots of interest; the copy has to be installed after construction, which writes the car's own
// table.
constexpr uint8_t kJunk = 0xAB;
// Four junk bytes read as one word; the value is the same in either byte order.
constexpr uint32_t kJunkWord = 0xABABABAB;

class CarObject : public CarTest {
 protected:
  static uint32_t Word(uint32_t address) { return rex::Load<uint32_t>(address); }
  // Expects a 16-byte angle record in its reset state: three angles and an order word of 0.
  // Comparing bits makes a negative zero fail, which a float comparison would let through.
  static void ExpectReset(uint32_t record, const std::string& what) {
    const game::EulerAngles& e = *game::GuestRef<game::EulerAngles>(record);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bits(e.angle[i]), 0u) << what << " angle " << i;
    EXPECT_EQ(int32_t(e.order), 0) << what;
  }
};

TEST_F(CarObject, AConstructedCarHasTheBaseDefaultsAndKeepsWhatNoConstructorSets) {
  // Both kinds are built over the same junk, so each difference between them below comes from
  // their constructors.
  for (int32_t kind : {1, 2}) {
    Fill(Car(0), game::kRaceCarSize, kJunk);
    const uint32_t car = Car(0);
    // All ones instead of junk, so that every cleared bit shows: bits that 0xABABABAB already
    // holds as 0 could not tell clearing from keeping.
    WriteBE<uint32_t>(VK8_CAR_FIELD(car, control), 0xFFFFFFFF);
    EXPECT_EQ(kind == 1 ? game::ConstructPlayerCar(car) : game::ConstructOpponentCar(car), car);
    const RaceCar& c = C(0);
    const std::string what = kind == 1 ? "player" : "opponent";

    EXPECT_EQ(uint32_t(c.classTable), kind == 1 ? game::kPlayerCarClassTable : game::kOpponentCarClassTable);
    EXPECT_EQ(uint32_t(c.seed), 0u) << what;
    for (int i = 0; i < 3; ++i) {
      // The root reset alone leaves position[1] at 0, as a later test checks, so -1 shows that
      // construction does more than that reset.
      EXPECT_EQ(float(c.position[i]), -1.0f) << what;
      EXPECT_EQ(float(c.velocity[i]), -1.0f) << what;
    }
    // Bits 14 to 31 of the control word clear, 0 to 13 as the memory held.
    EXPECT_EQ(uint32_t(c.control), 0x3FFFu) << what;
    EXPECT_EQ(c.remoteSeeded, 0) << what;
    EXPECT_EQ(float(c.valueFC8), 0.0f);
    EXPECT_EQ(float(c.valueFCC), 0.0f);
    EXPECT_EQ(float(c.valueFD0), 0.0f);
    if (kind == 1) {
      EXPECT_EQ(uint32_t(c.classWord), 0u);
      EXPECT_EQ(int32_t(c.autoDrive), 0);
      EXPECT_EQ(int32_t(c.classWordB), 0);
    } else {
      // The opponent's constructor leaves this word as the memory held it, while the player's
      // clears it.
      EXPECT_EQ(uint32_t(c.classWord), kJunkWord);
      EXPECT_EQ(int32_t(c.autoDrive), -1);
      EXPECT_EQ(int32_t(c.classWordB), 1);
    }

    // The root reset: identity quaternion, the default wheel vectors and the
    // words it names.
    EXPECT_EQ(float(c.orientation.x), 0.0f);
    EXPECT_EQ(float(c.orientation.y), 0.0f);
    EXPECT_EQ(float(c.orientation.z), 0.0f);
    EXPECT_EQ(float(c.orientation.w), 1.0f);
    EXPECT_EQ(int32_t(c.word0AC), -1);
    EXPECT_EQ(float(c.vectorD[1]), 1.0f);
    const float k1 = K().wheelVectorA, k2 = K().wheelVectorHeight, k3 = K().wheelVectorB;
    // The vector runs B, height, A, the reverse of the order in which the constants are read
    // above. Wheel 3 stands for the four here, in both position arrays.
    const float wheel3[3] = {k3, k2, k1};
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(float(c.wheelPositions[3][j]), wheel3[j]);
      EXPECT_EQ(float(c.wheelPositionsB[3][j]), wheel3[j]);
    }
    EXPECT_EQ(int32_t(c.gearDisplay), 1);
    EXPECT_EQ(float(c.nearestWallVector[2]), float(K().wallVectorBase));
    EXPECT_EQ(float(c.baseFactors[1]), 1.0f);
    EXPECT_EQ(Word(VK8_CAR_FIELD(car, wallContact) + 0x18), 0u);

    // Angle records of the car, its body and both wheel sets.
    for (uint32_t i = 0; i < 4; ++i) {
      ExpectReset(VK8_CAR_FIELD(car, wheelAngles) + 16 * i, what + " wheel angles");
      ExpectReset(VK8_CAR_FIELD(car, wheelAnglesB) + 16 * i, what + " second wheel angles");
      for (uint32_t set : {VK8_CAR_FIELD(car, wheelsA), VK8_CAR_FIELD(car, wheelsB)}) {
        // Both sets begin with their wheel records, so wheel i lies i record sizes past the start
        // of the set.
        const uint32_t wheel = set + i * uint32_t(sizeof(game::WheelRecord));
        ExpectReset(wheel + offsetof(game::WheelRecord, angles), what + " wheel record");
        ExpectReset(wheel + offsetof(game::WheelRecord, secondAngles), what + " wheel record");
        ExpectReset(wheel + offsetof(game::WheelRecord, groundTilt), what + " wheel record");
      }
    }
    for (uint32_t set : {VK8_CAR_FIELD(car, wheelsA), VK8_CAR_FIELD(car, wheelsB)}) {
      ExpectReset(set + offsetof(game::WheelSet, attitude), what + " set attitude");
    }
    for (std::size_t record : {offsetof(game::CarBody, angles), offsetof(game::CarBody, secondAngles),
                               offsetof(game::CarBody, tiltAngles), offsetof(game::CarBody, planeAngles)}) {
      ExpectReset(VK8_CAR_FIELD(car, body) + uint32_t(record), what + " body angles");
    }

    // The tracker in its construction state, the hit list's header clear,
    // the data block headers 0.
    Fill(kScratch, sizeof(game::CourseTracker), kJunk);
    // The expected tracker is made by the reset routine over the same junk. Fields that it does
    // not write hold 0xAB on both sides, so the byte comparison covers the whole struct, padding
    // included.
    game::ResetCourseTrackerEntry(kScratch);
    EXPECT_EQ(Bytes(VK8_CAR_FIELD(car, tracker), sizeof(game::CourseTracker)),
              Bytes(kScratch, sizeof(game::CourseTracker)));
    EXPECT_EQ(int32_t(c.hitList.count), 0);
    EXPECT_EQ(uint32_t(c.hitList.owner), 0u);
    // Clearing the list means clearing its count and owner; the entries themselves keep their old
    // bytes.
    EXPECT_EQ(uint32_t(c.hitList.hits[0]), kJunkWord);
    for (uint32_t word : {0x00u, 0x04u, 0x08u, 0x0Cu}) EXPECT_EQ(Word(VK8_CAR_FIELD(car, laneChoice) + word), 0u);
    for (uint32_t word : {0x00u, 0x04u, 0x08u}) EXPECT_EQ(Word(VK8_CAR_FIELD(car, profile) + word), 0u);

    // What no constructor sets keeps the memory's bytes: the race identity,
    // the race values, the wheels' travel, the start record's other words.
    EXPECT_EQ(uint32_t(c.active), kJunkWord);
    EXPECT_EQ(uint32_t(c.kind), kJunkWord);
    EXPECT_EQ(Bits(c.startDistance), kJunkWord);
    EXPECT_EQ(Bits(c.wheelsA.wheels[2].travel), kJunkWord);
    EXPECT_EQ(Bits(c.body.mass), kJunkWord);
    EXPECT_EQ(Word(VK8_CAR_FIELD(car, startRecord) + 0x44), kJunkWord);
    // This word and the junk one before it lie in the same record, which shows that the reset
    // clears single words there and not the whole block.
    EXPECT_EQ(Word(VK8_CAR_FIELD(car, startRecord) + 0x30), 0u);  // cleared by the reset
  }
}

// The word is shared by all cars, not stored in one. It is set to 7 before each construction, so
// the second opponent must clear it again, and a player's construction must leave the 7 standing.
TEST_F(CarObject, EveryOpponentConstructionClearsTheOpponentsWord) {
  for (int slot : {0, 1}) {
    *game::OpponentGlobalWord = 7;
    game::ConstructOpponentCar(Car(slot));
    EXPECT_EQ(int32_t(*game::OpponentGlobalWord), 0) << slot;
  }
  *game::OpponentGlobalWord = 7;
  game::ConstructPlayerCar(Car(2));
  EXPECT_EQ(int32_t(*game::OpponentGlobalWord), 7);
}

TEST_F(CarObject, DestructionRestoresTheBaseTablesAndFreesOnlyOnRequest) {
  // In place: the derived destructor, then the base's, then the root's:
  // the object ends with the root's table and nothing else changes.
  const std::pair<uint32_t (*)(uint32_t), void (*)(uint32_t)> classes[] = {
      {&game::ConstructPlayerCar, &game::DestroyPlayerCar}, {&game::ConstructOpponentCar, &game::DestroyOpponentCar}};
  for (const auto& [construct, destroy] : classes) {
    construct(Car(0));
    std::vector<uint8_t> before = CarBytes(0);
    destroy(Car(0));
    EXPECT_EQ(uint32_t(C(0).classTable), game::kCourseTrackerBaseClassTable);
    std::vector<uint8_t> after = CarBytes(0);
    // The class table word at offset 0 is the one permitted change, so it is blanked in both
    // copies before they are compared.
    std::fill(before.begin(), before.begin() + 4, 0);
    std::fill(after.begin(), after.begin() + 4, 0);
    EXPECT_EQ(after, before);
  }

  // The deleting destructors in slot 0 of every table.
  auto& heap = rex::memory::GeneralHeap();
  // Baseline for the leak check at the end: each pass must give back exactly the block it
  // allocates.
  const std::size_t blocks = heap.LiveBlocks();
  for (uint32_t table : {game::kCourseTrackerBaseClassTable, game::kRaceCarClassTable,
                         game::kOpponentCarClassTable, game::kPlayerCarClassTable}) {
    for (uint32_t flags : {0u, 1u}) {
      const uint32_t car = console::OperatorNew(game::kRaceCarSize);
      game::ConstructOpponentCar(car);
      // The table is swapped after construction, so the call below reaches the destructor of the
      // class under test whatever class built the object.
      game::CarAt(car).classTable = table;
      // Slot 0 is the table's first word. The routine returns the object's address with either
      // flag value, even when it has released the block.
      EXPECT_EQ(rex::CallGuest<uint32_t>(rex::Load<uint32_t>(table), car, flags), car);
      EXPECT_EQ(uint32_t(game::CarAt(car).classTable), game::kCourseTrackerBaseClassTable);
      // A block size of 0 means the heap no longer holds the block, which is expected for flags 1
      // alone.
      EXPECT_EQ(heap.BlockSize(car) == 0, flags == 1) << std::hex << table << " flags " << flags;
      // With flags 0 the destructor leaves the memory to its caller, so the test has to release
      // it.
      if (flags == 0) console::OperatorDelete(car);
    }
  }
  EXPECT_EQ(heap.LiveBlocks(), blocks);
}

// Filling with junk and then setting three identity fields separates what the reset writes from
// what it must keep.
TEST_F(CarObject, TheRootResetLeavesIdentityTrackerAndBodyAlone) {
  Fill(Car(0), game::kRaceCarSize, kJunk);
  RaceCar& c = C(0);
  c.active = 1;
  c.kind = 0x2002;
  c.index = 1;
  // Snapshot from the tracker at 0x3C8 up to the body at 0x740. The comparison below uses the part
  // before 0x720.
  const std::vector<uint8_t> tracker = Bytes(VK8_CAR_FIELD(Car(0), tracker), 0x740 - 0x3C8);
  const std::vector<uint8_t> rest = Bytes(VK8_CAR_FIELD(Car(0), body), game::kRaceCarSize - 0x740);
  game::ResetCourseTrackerBase(Car(0));
  EXPECT_EQ(float(c.orientation.w), 1.0f);
  EXPECT_EQ(float(c.orientation.x), 0.0f);
  EXPECT_EQ(int32_t(c.word0AC), -1);
  EXPECT_EQ(uint32_t(c.seed), 0u);
  EXPECT_EQ(int32_t(c.courseSolveHold), 0);
  EXPECT_EQ(float(c.position[1]), 0.0f);
  EXPECT_EQ(int32_t(c.pulseRequest), 0);
  EXPECT_EQ(int32_t(c.active), 1);
  EXPECT_EQ(int32_t(c.kind), 0x2002);
  EXPECT_EQ(int32_t(c.index), 1);
  // The tracker, geometry word, hit list and the words after it stay.
  EXPECT_EQ(Bytes(VK8_CAR_FIELD(Car(0), tracker), 0x720 - 0x3C8),
            std::vector<uint8_t>(tracker.begin(), tracker.begin() + (0x720 - 0x3C8)));
  EXPECT_EQ(Bytes(VK8_CAR_FIELD(Car(0), body), game::kRaceCarSize - 0x740), rest);
}

TEST_F(CarObject, TheCourseBindingFollowsTheCarKind) {
  struct Case {
    int32_t kind;
    uint32_t shape;  // offset of the bound shape in the record
  };
  // The odd kinds listed bind the shape at offset 0, and so does 0x2002, although it is even. Its
  // two bits taken singly, 2 and 0x2000, bind the shape at 112, so a test of the lowest bit alone
  // would not satisfy this table.
  const Case cases[] = {{1, 0}, {2, 112}, {0x1001, 0}, {0x2002, 0}, {0x8001, 0}, {0x2000, 112}, {3, 0}, {0, 112}};
  for (const Case& k : cases) {
    game::ConstructOpponentCar(Car(0));
    C(0).kind = k.kind;
    game::SetCarCourse(Car(0), kGeometry);
    EXPECT_EQ(uint32_t(C(0).geometry), kGeometry);
    EXPECT_EQ(uint32_t(C(0).hitList.owner), kGeometry + k.shape) << std::hex << k.kind;
    // The twin binds the stored record again, for the kind as it is now.
    C(0).kind = k.shape == 0 ? 2 : 1;
    game::SetCarCourseB(Car(0));
    EXPECT_EQ(uint32_t(C(0).hitList.owner), kGeometry + (k.shape == 0 ? 112u : 0u)) << std::hex << k.kind;
  }
}

TEST_F(CarObject, TheOrientationFrameIsTheQuaternionsRotationOverARestRow) {
  const uint32_t q = kScratch, frame = kScratch + 0x40, expected = kScratch + 0x80;
  struct Case {
    float x, y, z, w;
  };
  // Half the square root of 2, about 0.7071. With y and w both at this value the quaternion is a
  // quarter turn about the y axis.
  const float h = std::numbers::sqrt2_v<float> / 2;
  for (const Case& k : {Case{0, 0, 0, 0}, Case{0, h, 0, h}, Case{0.5f, -0.5f, 0.5f, 0.5f}}) {
    PutFloats(q, {k.x, k.y, k.z, k.w});
    Fill(frame, 64, kJunk);
    game::BuildCarOrientationFrame(frame, q);
    // The rotation fills three rows of 16 bytes, 48 in all; the frame adds a fourth row for the
    // position.
    Fill(expected, 48, 0);
    game::QuaternionToMatrix(expected, q);
    for (uint32_t r = 0; r < 3; ++r) {
      for (uint32_t col = 0; col < 3; ++col) {
        EXPECT_EQ(ReadBE<float>(frame + 16 * r + 4 * col), ReadBE<float>(expected + 16 * r + 4 * col));
      }
    }
    // The position row is written as zeros, since this frame carries rotation only.
    EXPECT_EQ(GetFloats<3>(frame + 48), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(ReadBE<uint32_t>(frame + 60), kJunkWord);  // past the frame
    // Of the three cases only the all-zero quaternion has w at 0. Every product in the rotation is
    // then 0, which leaves ones on the diagonal.
    if (k.w == 0) {
      // A step of 20 bytes is one row of 16 plus one column of 4, so offsets 0, 20 and 40 walk
      // down the diagonal.
      for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(ReadBE<float>(frame + 20 * r), 1.0f);  // identity
    }
  }
}

TEST_F(CarObject, OpponentsTakeTheLateralFractionAsTheirReferenceValues) {
  game::ConstructOpponentCar(Car(0));
  C(0).body.lateralFraction = 0.375f;
  // Differs from the fraction, so the 0.375 expected below cannot be a leftover.
  C(0).body.drive.laneTarget = 5;
  game::SyncBodyReferenceValues(Car(0));
  EXPECT_EQ(float(C(0).body.drive.laneTarget), 0.375f);
  EXPECT_EQ(float(C(0).body.drive.courseLateral), 0.375f);
  EXPECT_EQ(float(C(0).body.lateralFraction), 0.375f);
}

TEST_F(CarObject, StepOperationsCallTheirSlotsInOrder) {
  // A class table of recording fakes over the RaceCar's.
  const uint32_t table = kScratch;
  // The whole table is copied so that slots without a fake still lead to real routines. This loop
  // counts entries and multiplies by 4, whereas the kCarSlot constants used below are already byte
  // offsets.
  for (uint32_t slot = 0; slot < game::kCarClassSlots; ++slot) {
    WriteBE<uint32_t>(table + 4 * slot, rex::Load<uint32_t>(game::kRaceCarClassTable + 4 * slot));
  }
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  for (uint32_t slot : {game::kCarSlotOpponentStep, game::kCarSlotPostStep, game::kCarSlotCourseZones,
                        game::kCarSlotPublish}) {
    // Each fake notes its slot and r3, the register holding the first argument, so the list proves
    // both the order of the calls and the car they were made for.
    WriteBE<uint32_t>(table + slot, fakes_.AddAnywhere([&calls, slot](rex::PPCContext& ctx, uint8_t*) {
      calls.emplace_back(slot, uint32_t(ctx.r3.u64));
    }));
  }
  game::ConstructOpponentCar(Car(1));
  C(1).classTable = table;

  game::RunOpponentStepThenFinish(Car(1));
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0xF4, Car(1)}, {0x58, Car(1)}}));
  // Emptied between the two operations so that each is compared with its own calls only.
  calls.clear();
  game::CloseCarStep(Car(1));
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0x30, Car(1)}, {0x34, Car(1)}}));

  // The opponent's own table reaches RunOpponentStepThenFinish, and every
  // car table holds CloseCarStep in the closing slot.
  EXPECT_EQ(rex::Load<uint32_t>(game::kOpponentCarClassTable + game::kCarSlotOpponentStepThenFinish),
            rex::HostRoutineAddress<&game::RunOpponentStepThenFinish>());
  for (uint32_t car_table : {game::kRaceCarClassTable, game::kOpponentCarClassTable, game::kPlayerCarClassTable}) {
    EXPECT_EQ(rex::Load<uint32_t>(car_table + game::kCarSlotClose), rex::HostRoutineAddress<&game::CloseCarStep>());
  }
}

TEST_F(CarObject, VibrationRequestsKeepTheLastPerMotor) {
  // The base class's request, which the opponents keep.
  game::ConstructOpponentCar(Car(0));
  RaceCar& c = C(0);
  c.vibrationFrames[0] = 3;
  c.vibrationStrengths[0] = 0.5f;
  // The slot constant is a byte offset, so it is converted to an index before the lookup. Going
  // through the table tests the routine an opponent really holds.
  const uint32_t post = game::VirtualRoutine(Car(0), game::CarSlotIndex(game::kCarSlotPostEvent));
  // The arguments after the car are motor, frames and strength; motor 1 is asked for while motor 0
  // holds a request of its own.
  rex::CallGuest(post, Car(0), int32_t(1), int32_t(30), 0.75f);
  EXPECT_EQ(int32_t(c.vibrationFrames[1]), 30);
  EXPECT_EQ(float(c.vibrationStrengths[1]), 0.75f);
  // A request for one motor must not disturb the other.
  EXPECT_EQ(int32_t(c.vibrationFrames[0]), 3);
  EXPECT_EQ(float(c.vibrationStrengths[0]), 0.5f);
  rex::CallGuest(post, Car(0), int32_t(1), int32_t(5), 0.25f);  // a weaker request replaces it too
  EXPECT_EQ(int32_t(c.vibrationFrames[1]), 5);
  EXPECT_EQ(float(c.vibrationStrengths[1]), 0.25f);
}

TEST_F(CarObject, PlaneRotationsTurnTwoColumnsAndLeaveTheRest) {
  const uint32_t m = kScratch;
  const float angle = std::numbers::pi_v<float> / 6;
  const float c = std::cos(angle), s = std::sin(angle);
  struct Case {
    int32_t a, b;
  };
  // The last pair runs from 2 to 0, not upwards, which fixes the direction of the turn: swapping a
  // and b would flip the signs of the sines.
  for (const Case& k : {Case{0, 1}, Case{1, 2}, Case{2, 0}}) {
    Fill(m, 48, kJunk);
    for (uint32_t r = 0; r < 3; ++r) {
      // Starting from identity makes the result the rotation itself: at 30 degrees the cosine is
      // about 0.866 and the sine 0.5.
      for (uint32_t col = 0; col < 3; ++col) WriteBE<float>(m + 16 * r + 4 * col, r == col ? 1.0f : 0.0f);
    }
    EXPECT_EQ(game::RotateMatrixInPlane(m, angle, k.a, k.b), m);
    const auto at = [&](int32_t r, int32_t col) { return ReadBE<float>(m + 16 * uint32_t(r) + 4 * uint32_t(col)); };
    // Column a becomes a cos - b sin, column b becomes b cos + a sin.
    EXPECT_NEAR(at(k.a, k.a), c, 1e-6f);
    EXPECT_NEAR(at(k.a, k.b), s, 1e-6f);
    EXPECT_NEAR(at(k.b, k.a), -s, 1e-6f);
    EXPECT_NEAR(at(k.b, k.b), c, 1e-6f);
    // The three indices add up to 3, so the column outside the plane is what remains: 2 for the
    // pair 0 and 1, 0 for 1 and 2, 1 for 2 and 0.
    const int32_t other = 3 - k.a - k.b;
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(at(r, other), r == other ? 1.0f : 0.0f);
    // The fourth word of each row is no part of the matrix and must keep its junk.
    for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(ReadBE<uint32_t>(m + 16 * r + 12), kJunkWord);
  }

  Fill(m, 16, kJunk);
  EXPECT_EQ(game::ResetAngleTriple(m), m);
  EXPECT_EQ(GetFloats<3>(m), (std::array<float, 3>{0, 0, 0}));
  // The order word behind the three angles is cleared too, so the reset covers 16 bytes.
  EXPECT_EQ(ReadBE<uint32_t>(m + 12), 0u);
}

TEST_F(CarObject, AWheelSetConstructionResetsOnlyItsAngleRecords) {
  const uint32_t set = kScratch;
  Fill(set, sizeof(game::WheelSet), kJunk);
  EXPECT_EQ(game::ConstructWheelSet(set), set);
  // Map of the bytes that construction may change. Three records for each of four wheels and the
  // set's attitude make 13 records, or 208 bytes; the final loop requires junk everywhere else.
  std::vector<bool> reset(sizeof(game::WheelSet), false);
  auto mark = [&](uint32_t offset) { std::fill(reset.begin() + offset, reset.begin() + offset + 16, true); };
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t wheel = k * uint32_t(sizeof(game::WheelRecord));
    for (std::size_t record : {offsetof(game::WheelRecord, angles), offsetof(game::WheelRecord, secondAngles),
                               offsetof(game::WheelRecord, groundTilt)}) {
      ExpectReset(set + wheel + uint32_t(record), "wheel " + std::to_string(k));
      mark(wheel + uint32_t(record));
    }
  }
  ExpectReset(set + offsetof(game::WheelSet, attitude), "attitude");
  mark(offsetof(game::WheelSet, attitude));
  for (uint32_t i = 0; i < sizeof(game::WheelSet); ++i) {
    if (!reset[i]) {
      // Stops at the first wrong byte, since one misplaced write would otherwise report a long run
      // of failures.
      ASSERT_EQ(*(base() + set + i), kJunk) << "byte " << i;
    }
  }
}

}  // namespace
}  // namespace cartest
