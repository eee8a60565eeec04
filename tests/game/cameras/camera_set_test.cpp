// The camera set: its layout and initial values, its destruction, the base
// fields and the subject query, the camera switches of the director and the
// online director with the view-option bits, the view-option toggle, the
// screen option and the shutdown order. The camera classes' slots are
// recording fakes written into the class tables.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/cameras/camera_data.h"
#include "game/cameras/camera_helpers.h"
#include "game/cameras/camera_set.h"
#include "game/cameras/course_cameras.h"
#include "game/cameras/player_view.h"
#include "game/cameras/race_cameras.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/controller_record.h"
#include "game/controllers/controllers.h"
#include "game/controllers/game_actions.h"
#include "game/math/math_data.h"
#include "guest_test.h"

namespace {

using game::CameraSet;
using game::ViewBlock;

// These are guest addresses, not host pointers. The tests pass them to the game routines as they
// are and reach the bytes behind them through ReadBE, WriteBE, GuestRef or GuestToHost.
constexpr uint32_t kCameraSetSet = 0x40010000;
constexpr uint32_t kCameraSetView = 0x40000000;
constexpr uint32_t kViewCopy = 0x40000200;
constexpr uint32_t kScript = 0x40000400;
constexpr uint32_t kCameraSetCars = 0x40000500;
// A nonzero value separates fields that load the constant at kCameraZero from fields cleared to a
// literal 0. The former read 0.25 after construction, the latter 0, and untouched ones keep the
// fill pattern.
constexpr float kZero = 0.25f;  // K0 as these tests choose it

// Gives the address of camera k inside the set, for k from 0 to 9. Camera 0 sits at offset 0, so
// the set's own address is also a camera address. The offsets do not rise with k: camera 9 at 1288
// comes before camera 7 at 1320 and camera 8 at 1352.
uint32_t Camera(uint32_t k) {
  constexpr uint32_t offsets[10] = {0, 260, 1412, 1668, 1932, 2616, 3164, 1320, 1352, 1288};
  return kCameraSetSet + offsets[k];
}
// The per-car cameras lie 1028 bytes apart, for k from 0 to 15. PerCar(2) is at set +6052 and
// PerCar(15) at set +19416.
uint32_t PerCar(uint32_t k) { return kCameraSetSet + 3996 + 1028 * k; }

class CameraSetTest : public vk8test::GuestMemoryTest {
 protected:
  // SetUp puts the constants in place before any test builds a set, because construction reads
  // them. The two free camera values are written after WriteCameraImageData, so they hold whatever
  // that call stored.
  void SetUp() override {
    GuestMemoryTest::SetUp();
    game::WriteMathImageData();
    WriteBE<float>(game::kCameraZero, kZero);
    Claim(game::kCameraImageData, game::kCameraImageDataEnd - game::kCameraImageData);
    game::WriteCameraImageData();
    // The free camera's start: 0.3 and 0.5 of S.
    WriteBE<float>(game::kFreeCameraPitch, 0.3f);
    WriteBE<float>(game::kFreeCameraFieldOfView, 0.5f);
    Claim(kCameraSetSet, sizeof(CameraSet));
    // The fill makes unwritten memory visible: a word that a routine leaves alone reads
    // 0xCDCDCDCD, while a cleared one reads 0.
    std::memset(rex::GuestToHost(kCameraSetSet), 0xCD, sizeof(CameraSet));
  }
  // Stores big-endian words one after the other, 4 bytes apart, as the guest code reads them. Car
  // lists and script entries are built with it.
  void PutWords(uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      WriteBE<uint32_t>(at, w);
      at += 4;
    }
  }
  rex::GuestRef<CameraSet> Set() const { return rex::GuestRef<CameraSet>(kCameraSetSet); }
  // The reference points into guest memory, so a value stored through it is what the next game
  // routine reads, and what a routine stores shows up in it without fetching it again.
  ViewBlock& Block() const { return Set()->block; }
  // Phases of the sixteen entries of the oscillator list at `list`.
  std::vector<float> Phases(uint32_t list) const {
    // A list starts with a 4-byte count, followed by entries of 12 bytes whose first float is the
    // phase. Entry 0 is read at list +4 and entry 15 at list +184.
    std::vector<float> phases;
    for (uint32_t e = 0; e < 16; ++e) phases.push_back(ReadBE<float>(list + 4 + 12 * e));
    return phases;
  }
};

TEST_F(CameraSetTest, ConstructionLaysOutTheCamerasAndTheirStartValues) {
  EXPECT_EQ(game::CreateCameraSet(kCameraSetSet), kCameraSetSet);
  auto s = Set();
  // Cameras 7 and 9 share one class table although they are separate objects, so the class word
  // alone does not identify a camera. The per-car cameras likewise carry the class of camera 1.
  const uint32_t classes[10] = {game::kCameraSetClassTable,   game::kCameraKind1ClassTable, game::kCameraKind2ClassTable,
                                game::kCameraKind3ClassTable, game::kCameraKind4ClassTable, game::kCameraKind5ClassTable,
                                game::kCameraKind6ClassTable, game::kCameraKind7ClassTable, game::kCameraKind8ClassTable,
                                game::kCameraKind7ClassTable};
  for (uint32_t k = 0; k < 10; ++k) {
    EXPECT_EQ(s->cameras[k], Camera(k)) << "camera " << k;
    EXPECT_EQ(ReadBE<uint32_t>(Camera(k)), classes[k]) << "camera " << k;
  }
  EXPECT_EQ(s->cameras[0], kCameraSetSet);
  EXPECT_NE(s->cameras[7], s->cameras[9]);
  for (uint32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(s->perCarCameras[k], PerCar(k)) << k;
    EXPECT_EQ(ReadBE<uint32_t>(PerCar(k)), game::kCameraKind1ClassTable) << k;
  }
  const std::vector<float> zeros(16, kZero);
  for (uint32_t list : {kCameraSetSet + 48, Camera(2) + 40, Camera(3) + 52, Camera(4) + 44, Camera(4) + 248, Camera(5) + 40,
                        Camera(5) + 244, Camera(6) + 180, Camera(6) + 384}) {
    EXPECT_EQ(Phases(list), zeros) << "list at set +" << (list - kCameraSetSet);
    EXPECT_EQ(ReadBE<uint32_t>(list), 0xCDCDCDCDu) << "the count is not set";
  }
  // These two words must be a literal zero, unlike the floats at +608 and +612 below, which take
  // the constant. 0.25f would read here as 0x3E800000.
  EXPECT_EQ(ReadBE<uint32_t>(Camera(2) + 32), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(Camera(5) + 32), 0u);
  EXPECT_EQ(ReadBE<float>(Camera(4) + 608), kZero);
  EXPECT_EQ(ReadBE<float>(Camera(4) + 612), kZero);
  // Angle triples: the order word cleared.
  for (uint32_t triple : {Camera(1) + 696, PerCar(15) + 696, Camera(4) + 480, Camera(6) + 140, Camera(6) + 156,
                          Camera(6) + 612}) {
    EXPECT_EQ(ReadBE<uint32_t>(triple + 12), 0u) << "triple at set +" << (triple - kCameraSetSet);
  }
  // Covers the words at +760, +764 and +768 of camera 1. The word at +756 itself is not compared.
  for (uint32_t word = 4; word < 16; word += 4) EXPECT_EQ(ReadBE<uint32_t>(Camera(1) + 756 + word), 0u) << word;
  // The free camera: S = 2 in this test.
  auto k8 = rex::GuestRef<game::CameraKind8>(Camera(8));
  EXPECT_EQ(float(k8->distance), 6.0f);
  EXPECT_EQ(int32_t(k8->autoTurn), 1);
  EXPECT_EQ(int32_t(k8->word56), 1);
  // The scale is set only now and the set is built again over the first one, so the values below
  // show the multiplication: yaw 2 x 0.25 = 0.5, pitch 2 x 0.3 = 0.6, field of view 2 x 0.5 = 1.
  // k8 needs no refresh because the camera address is the same.
  WriteBE<float>(game::kCameraScaleGlobal, 2.0f);
  game::CreateCameraSet(kCameraSetSet);
  EXPECT_EQ(float(k8->yaw), 2 * kZero);
  EXPECT_EQ(float(k8->pitch), 0.6f);
  EXPECT_EQ(float(k8->fieldOfView), 1.0f);
  EXPECT_EQ(float(k8->autoTurnSpeed), 0.02f);
  // Nothing of the view block.
  for (uint32_t at = 20508; at < 20784; ++at) {
    // Two constructions have run by now and these 276 bytes must still hold the fill, so whoever
    // builds a set has to initialize the view block separately. ASSERT stops at the first changed
    // byte instead of reporting each one.
    ASSERT_EQ(ReadBE<uint8_t>(kCameraSetSet + at), 0xCD) << "+" << at;
  }
}

TEST_F(CameraSetTest, AnUnusedSetIsReleasedToTheBaseClass) {
  game::CreateCameraSet(kCameraSetSet);
  // Release puts the base class table into the class word of all 26 cameras, so a virtual call
  // made afterwards would go through the base class. The pointer tables of the set are not
  // cleared.
  game::ReleaseCameraSet(kCameraSetSet);
  for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(ReadBE<uint32_t>(Camera(k)), game::kCameraBaseClassTable) << k;
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(ReadBE<uint32_t>(PerCar(k)), game::kCameraBaseClassTable) << k;
  EXPECT_EQ(Set()->cameras[3], Camera(3)) << "the tables stay";
}

TEST_F(CameraSetTest, BaseFieldsAndTheTargetCar) {
  game::CreateCameraSet(kCameraSetSet);
  // Seven distinct words make a swapped or shifted copy visible. They come from the start of the
  // view block and land at +4 to +28 of the camera, behind the class word at +0, which has to
  // survive the copy.
  for (uint32_t i = 0; i < 7; ++i) WriteBE<uint32_t>(kCameraSetSet + 20508 + 4 * i, 0x100 + i);
  game::CopyCameraBaseFields(Camera(3), kCameraSetSet + 20508);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(ReadBE<uint32_t>(Camera(3) + 4 + 4 * i), 0x100 + i) << i;
  EXPECT_EQ(ReadBE<uint32_t>(Camera(3)), game::kCameraKind3ClassTable);

  PutWords(kCameraSetCars, {0xA0, 0xA1, 0xA2});
  struct Case {
    int32_t index;
    uint32_t cars;
    int32_t count;
    uint32_t car;
  };
  // Index -1 selects the camera's own car and needs no list, so the first row passes a null list
  // with count 0. Other indices must lie in 0 to count - 1: with three cars, 2 gives 0xA2, while 3
  // and -2 give 0. A null list gives 0 even for an index within the count.
  const Case cases[] = {{-1, 0, 0, 0x77}, {-1, kCameraSetCars, 3, 0x77}, {0, kCameraSetCars, 3, 0xA0}, {2, kCameraSetCars, 3, 0xA2},
                        {3, kCameraSetCars, 3, 0},   {1, 0, 3, 0},        {-2, kCameraSetCars, 3, 0}};
  auto c = rex::GuestRef<game::CameraBase>(Camera(1));
  for (const Case& k : cases) {
    c->ownCar = 0x77;
    c->cars = k.cars;
    c->carCount = k.count;
    c->targetIndex = k.index;
    EXPECT_EQ(game::GetCameraTargetCar(Camera(1)), k.car) << k.index << " of " << k.count;
  }
}

// The class tables of our routines: destructors in slot 0, the subject
// query in slot 8, reached through the function table.
TEST_F(CameraSetTest, ClassTablesReachTheirRoutines) {
  // The routines are registered first because the class tables compared below hold their
  // addresses, and the calls at the end of the test go through those addresses.
  vk8test::InstallRoutines(&game::RegisterCameraRoutines);
  Claim(game::kCameraBaseClassTable, game::kCameraClassTablesEnd - game::kCameraBaseClassTable);
  Claim(game::kViewTargetClassTable, 4);
  game::WriteCameraClassTables();
  // The walk relies on the class tables lying back to back, kCameraClassTableSize apart, from the
  // base table up to the end mark. Kind 1 is the one class with a destructor of its own, and no
  // slot may be left zero.
  for (uint32_t table = game::kCameraBaseClassTable; table < game::kCameraClassTablesEnd;
       table += game::kCameraClassTableSize) {
    const uint32_t destructor = table == game::kCameraKind1ClassTable
                                    ? rex::HostRoutineAddress<&game::DeleteTrackingCamera>()
                                    : rex::HostRoutineAddress<&game::DeleteCameraBase>();
    EXPECT_EQ(ReadBE<uint32_t>(table), destructor) << std::hex << table;
    for (uint32_t slot = 1; slot < game::kCameraSlotCount; ++slot) EXPECT_NE(ReadBE<uint32_t>(table + 4 * slot), 0u);
  }
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewTargetClassTable), rex::HostRoutineAddress<&game::DeleteViewTarget>());
  // The classes' own routines in their slots; every class shuts down by
  // clearing its links and stops by resetting the view's parameters.
  struct Slot {
    uint32_t table, slot, routine;
  };
  // A slot is a 4-byte entry, so slot 3 of a class is read at table +12. The rows pin which
  // classes share a routine, such as InitCameraBase for kinds 3, 7 and 8, and which bring their
  // own.
  const Slot slots[] = {
      {game::kCameraSetClassTable, 1, rex::HostRoutineAddress<&game::InitCameraWithMotion>()},
      {game::kCameraSetClassTable, 3, rex::HostRoutineAddress<&game::ActivateSetCamera>()},
      {game::kCameraKind1ClassTable, 3, rex::HostRoutineAddress<&game::ActivateTrackingCamera>()},
      {game::kCameraKind2ClassTable, 1, rex::HostRoutineAddress<&game::InitCameraWithData>()},
      {game::kCameraKind3ClassTable, 1, rex::HostRoutineAddress<&game::InitCameraBase>()},
      {game::kCameraKind7ClassTable, 1, rex::HostRoutineAddress<&game::InitCameraBase>()},
      {game::kCameraKind8ClassTable, 1, rex::HostRoutineAddress<&game::InitCameraBase>()},
      {game::kCameraKind5ClassTable, 1, rex::HostRoutineAddress<&game::InitSpotCamera>()},
      {game::kCameraKind5ClassTable, 3, rex::HostRoutineAddress<&game::PlaceSpotCamera>()},
      {game::kCameraKind5ClassTable, 4, rex::HostRoutineAddress<&game::ApplyPoseCameraView>()},
      {game::kCameraKind5ClassTable, 5, rex::HostRoutineAddress<&game::StepSpotCameraMove>()},
      {game::kCameraKind4ClassTable, 1, rex::HostRoutineAddress<&game::InitCameraKind4>()},
      {game::kCameraKind4ClassTable, 3, rex::HostRoutineAddress<&game::ActivateCourseCamera>()},
      {game::kCameraKind4ClassTable, 4, rex::HostRoutineAddress<&game::WriteCameraKind4View>()},
      {game::kCameraKind4ClassTable, 5, rex::HostRoutineAddress<&game::UpdateCameraKind4>()},
      {game::kCameraKind8ClassTable, 4, rex::HostRoutineAddress<&game::StepFreeCamera>()},
      {game::kCameraKind6ClassTable, 1, rex::HostRoutineAddress<&game::InitShotCamera>()},
      {game::kCameraKind6ClassTable, 3, rex::HostRoutineAddress<&game::ActivateShotCamera>()},
  };
  for (const Slot& s : slots) EXPECT_EQ(ReadBE<uint32_t>(s.table + 4 * s.slot), s.routine) << std::hex << s.table << " " << s.slot;
  // Byte 8 is slot 2 and byte 24 is slot 6. The walk begins at the kind 7 table, so it covers that
  // table and those at higher addresses.
  for (uint32_t table = game::kCameraKind7ClassTable; table < game::kCameraClassTablesEnd;
       table += game::kCameraClassTableSize) {
    EXPECT_EQ(ReadBE<uint32_t>(table + 8), rex::HostRoutineAddress<&game::ClearCameraLinks>()) << std::hex << table;
    EXPECT_EQ(ReadBE<uint32_t>(table + 24), rex::HostRoutineAddress<&game::ResetViewParameters>()) << std::hex << table;
  }
  game::CreateCameraSet(kCameraSetSet);
  PutWords(kCameraSetCars, {0xA0, 0xA1});
  // Cameras 0, 3 and 8 belong to three different classes, yet the subject query of each must give
  // car 1 of the list, 0xA1, when it is called through the class table.
  for (uint32_t k : {0u, 3u, 8u}) {
    auto c = rex::GuestRef<game::CameraBase>(Camera(k));
    c->cars = kCameraSetCars;
    c->carCount = 2;
    c->targetIndex = 1;
    EXPECT_EQ(rex::CallGuest<uint32_t>(game::VirtualRoutine(Camera(k), game::kGetCameraSubjectSlot), Camera(k)), 0xA1u)
        << k;
  }
  // Per-car cameras are of kind 1, so this call runs DeleteTrackingCamera. It must leave the base
  // class table in the class word, as releasing the whole set does.
  rex::CallGuest<uint32_t>(game::VirtualRoutine(PerCar(4), game::kCameraDeleteSlot), PerCar(4), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(PerCar(4)), game::kCameraBaseClassTable);
}

TEST_F(CameraSetTest, ShakeStartAndTheCameraTimer) {
  // No set is built in this test, so whatever differs from the fill was written by
  // InitCameraShake. The words at +20 and +36 are not initialized by it, so their content is
  // undefined until something else writes them.
  const uint32_t shake = kCameraSetSet + 20724;
  game::InitCameraShake(shake, 0x5150);
  auto k = rex::GuestRef<game::CameraShake>(shake);
  EXPECT_EQ(uint32_t(k->car), 0x5150u);
  EXPECT_EQ(uint32_t(k->seed), 0u);
  EXPECT_EQ(int32_t(k->counter), 0);
  for (uint32_t at : {4u, 8u, 12u, 16u, 24u, 32u, 40u}) EXPECT_EQ(ReadBE<float>(shake + at), kZero) << "+" << at;
  for (uint32_t at : {20u, 36u}) EXPECT_EQ(ReadBE<uint32_t>(shake + at), 0xCDCDCDCDu) << "+" << at;
  WriteBE<int32_t>(game::kCameraTimer1000, 7);
  game::ResetCameraGlobalTo1000();
  EXPECT_EQ(ReadBE<int32_t>(game::kCameraTimer1000), 1000);
}

// A set with its switch words as the set-up leaves them and class tables of
// recording fakes.
class CameraSwitchTest : public CameraSetTest {
 protected:
  // One record for each virtual call that reaches a fake. The defaulted comparison lets a test
  // compare whole call lists, which checks order and count as well as content.
  struct Call {
    uint32_t camera;
    uint32_t slot;
    int32_t argument;  // the start parameter, or the subject index
    bool operator==(const Call&) const = default;
  };

  void SetUp() override {
    CameraSetTest::SetUp();
    Claim(game::kCameraBaseClassTable, game::kCameraClassTablesEnd - game::kCameraBaseClassTable);
    for (uint32_t table = game::kCameraBaseClassTable; table < game::kCameraClassTablesEnd;
         table += game::kCameraClassTableSize) {
      for (uint32_t slot : {game::kShutdownCameraSlot, game::kActivateCameraSlot, game::kDeactivateCameraSlot,
                            game::kSelectCameraSubjectSlot}) {
        // One fake serves all cameras of a class, so the camera is taken from r3, the object the
        // call was made on. For activation r4 is the address of the start parameter and is loaded
        // through; for subject selection r4 is the index itself. The other two slots record 0.
        WriteBE<uint32_t>(table + 4 * slot, fakes_.AddAnywhere([this, slot](rex::PPCContext& ctx, uint8_t*) {
          int32_t argument = 0;
          if (slot == game::kActivateCameraSlot) argument = rex::Load<int32_t>(ctx.r4.u32);
          if (slot == game::kSelectCameraSubjectSlot) argument = int32_t(ctx.r4.u32);
          calls_.push_back({ctx.r3.u32, slot, argument});
        }));
      }
    }
    game::CreateCameraSet(kCameraSetSet);
    Claim(kCameraSetView, sizeof(game::PlayerView));
    Claim(kViewCopy, sizeof(game::PlayerView));
    ViewBlock& b = Block();
    // Construction leaves the block at the fill pattern, so it is cleared here, after
    // CreateCameraSet. Without this the script, parameter and watched-car words would read
    // 0xCDCDCDCD and steer the switches.
    std::memset(&b, 0, sizeof(b));
    b.primaryView = kCameraSetView;
    b.primaryViewCopy = kViewCopy;
    b.request = 4;
    b.activeWord = 7;
    b.activeCamera = Camera(7);
    b.controllerIndex = 0;
    PutWords(kScript, {0, 6, 9});  // key, camera, parameter 9
    Claim(game::kViewSettings, 24);
    Claim(game::kControllerRecords, 4 * game::kControllerRecordSize);
  }
  // Makes word, camera and request agree, so that a switch happens only for what the test changes
  // afterwards. The low half of the word is the camera index and must be below 10: 0x10003 stands
  // for camera 3.
  void Active(uint32_t word) {
    Block().activeWord = word;
    Block().activeCamera = Camera(word & 0xFFFF);
    Block().request = word;
  }
  int32_t Leave(uint32_t view) const { return ReadBE<int32_t>(view + 348); }

  vk8test::FakeRoutines fakes_;
  std::vector<Call> calls_;
};

// A camera the set does not have is refused once in the log, then quietly.
TEST_F(CameraSwitchTest, RefusedCamerasAreLoggedOnce) {
  vk8test::LogCapture log;
  Active(4);
  for (int i = 0; i < 3; ++i) {
    // 0x1000C is 65548, whose low half is 12, beyond the last camera index 9. The request is
    // stored anew on each pass, so all three calls meet the same bad word and still only one line
    // may appear.
    Block().request = 0x1000C;
    game::SelectRequestedCamera(kCameraSetSet);
  }
  const std::string line = "core|warning|[camera] camera 12 requested (word 65548): there are 10; the camera is kept";
  EXPECT_EQ(log.Lines(), std::vector<std::string>{line});
  EXPECT_EQ(uint32_t(Block().activeCamera), Camera(4));
}

TEST_F(CameraSwitchTest, DirectorSwitchCases) {
  struct Case {
    const char* what;
    uint32_t active, request;
    int32_t script;        // script index
    int32_t requested_parameter, taken_parameter;
    std::vector<Call> calls;
    uint32_t active_after;  // camera index now active
    int32_t switched, leave;
  };
  // A switch needs a request word that differs from the active word as a whole, or a new requested
  // parameter. The low half picks the camera. With a script, high half h gives start parameter h -
  // 1, so 0x40002 starts camera 2 with 3, and with h = 0 the entry's third word, 9, is used. With
  // script index 0 the parameter is 0. Leaving camera 5 for 0 or 3 sets the view's leave word,
  // going on to 6 does not.
  const Case cases[] = {
      {"unchanged", 3, 3, 1, 0, 0, {}, 3, 0, 0},
      {"high half only: camera 3 again", 3, 0x10003, 1, 0, 0,
       {{Camera(3), game::kDeactivateCameraSlot, 0}, {Camera(3), game::kActivateCameraSlot, 0}}, 3, 1, 0},
      {"5 to 0 leaves", 5, 0, 0, 0, 0,
       {{Camera(5), game::kDeactivateCameraSlot, 0}, {Camera(0), game::kActivateCameraSlot, 0}}, 0, 1, 1},
      {"5 to 6 stays", 5, 6, 0, 0, 0,
       {{Camera(5), game::kDeactivateCameraSlot, 0}, {Camera(6), game::kActivateCameraSlot, 0}}, 6, 1, 0},
      {"5 to 65,539 leaves", 5, 0x10003, 0, 0, 0,
       {{Camera(5), game::kDeactivateCameraSlot, 0}, {Camera(3), game::kActivateCameraSlot, 0}}, 3, 1, 1},
      {"no script: parameter 0 whatever the high half", 7, 0x40002, 0, 0, 0,
       {{Camera(7), game::kDeactivateCameraSlot, 0}, {Camera(2), game::kActivateCameraSlot, 0}}, 2, 1, 0},
      {"script, high half 4: parameter 3", 7, 0x40002, 2, 0, 0,
       {{Camera(7), game::kDeactivateCameraSlot, 0}, {Camera(2), game::kActivateCameraSlot, 3}}, 2, 1, 0},
      {"script, no high half: the entry's parameter", 7, 2, 2, 0, 0,
       {{Camera(7), game::kDeactivateCameraSlot, 0}, {Camera(2), game::kActivateCameraSlot, 9}}, 2, 1, 0},
      {"same word, new parameter", 4, 4, 0, 5, 0,
       {{Camera(4), game::kDeactivateCameraSlot, 0}, {Camera(4), game::kActivateCameraSlot, 0}}, 4, 1, 0},
      {"camera 12 is refused", 4, 12, 0, 0, 0, {}, 4, 0, 0},
  };
  for (const Case& c : cases) {
    calls_.clear();
    Active(c.active);
    ViewBlock& b = Block();
    b.request = c.request;
    b.scriptIndex = c.script;
    b.scriptCursor = kScript;
    b.requestedParameter = c.requested_parameter;
    b.activeParameter = c.taken_parameter;
    // Starting at 7 shows that the routine writes the flag on each call: 0 when the camera is kept
    // and 1 when it switches.
    b.switched = 7;
    WriteBE<int32_t>(kCameraSetView + 348, 0);
    game::SelectRequestedCamera(kCameraSetSet);
    EXPECT_EQ(calls_, c.calls) << c.what;
    EXPECT_EQ(uint32_t(b.activeCamera), Camera(c.active_after)) << c.what;
    EXPECT_EQ(int32_t(b.switched), c.switched) << c.what;
    EXPECT_EQ(Leave(kCameraSetView), c.leave) << c.what;
    // The requested parameter is taken over in every row. If it stayed different from the active
    // one, the next call would see a change again and restart the same camera.
    EXPECT_EQ(int32_t(b.activeParameter), c.requested_parameter) << c.what;
    if (c.switched != 0) {
      EXPECT_EQ(uint32_t(b.activeWord), c.request) << c.what;
    }
  }
}

TEST_F(CameraSwitchTest, OnlineSwitchCases) {
  ViewBlock& b = Block();
  b.ownSlot = 0;
  b.scriptIndex = 1;
  b.scriptCursor = kScript;
  // Camera 0 for another car's view: camera 3 on that car instead.
  Active(5);
  // The watched car 2 is not the own slot 0, so camera 0 is replaced. The subject has to be
  // selected after the old camera is deactivated and before camera 3 is activated, so that
  // activation already finds the right car.
  b.request = 0;
  b.watchedCar = 2;
  b.previousWatchedCar = 2;
  game::SelectRequestedCameraOnline(kCameraSetSet);
  EXPECT_EQ(calls_, (std::vector<Call>{{Camera(5), game::kDeactivateCameraSlot, 0},
                                       {Camera(3), game::kSelectCameraSubjectSlot, 2},
                                       {Camera(3), game::kActivateCameraSlot, 0}}));
  EXPECT_EQ(uint32_t(b.activeCamera), Camera(3));
  // 65539 is 0x10003: low half 3 for the camera, high half 1 for start parameter 1 - 1 = 0. The
  // request itself is rewritten, so the next call compares equal instead of replacing camera 0
  // again.
  EXPECT_EQ(uint32_t(b.request), 65539u);
  EXPECT_EQ(uint32_t(b.activeWord), 65539u);
  EXPECT_EQ(Leave(kViewCopy), 1);
  EXPECT_EQ(Leave(kCameraSetView), 0) << "the online switch tells the view copy";
  // Camera 1: the watched car's own chase camera.
  calls_.clear();
  b.request = 1;
  game::SelectRequestedCameraOnline(kCameraSetSet);
  // Online, camera 1 means the per-car camera of the watched car, not camera 1 of the set: car 2
  // gives PerCar(2).
  EXPECT_EQ(uint32_t(b.activeCamera), PerCar(2));
  // Nothing changed but the watched car: a switch, and the view is told.
  calls_.clear();
  WriteBE<int32_t>(kViewCopy + 348, 0);
  // Request and active word are both still 1 here, so the difference between the previous and the
  // watched car is the only reason left to switch. The leave word was cleared just above because
  // the first switch had set it.
  b.previousWatchedCar = 2;
  b.watchedCar = 3;
  game::SelectRequestedCameraOnline(kCameraSetSet);
  EXPECT_EQ(uint32_t(b.activeCamera), PerCar(3));
  EXPECT_EQ(int32_t(b.switched), 1);
  EXPECT_EQ(Leave(kViewCopy), 1);
  // A per-car camera past the sixteenth is refused.
  calls_.clear();
  b.previousWatchedCar = 3;
  // The last per-car camera has index 15, so 16 is one too many. The call must neither deactivate
  // the current camera nor look past the table.
  b.watchedCar = 16;
  game::SelectRequestedCameraOnline(kCameraSetSet);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(uint32_t(b.activeCamera), PerCar(3));
  EXPECT_EQ(int32_t(b.switched), 0);
}

// Rule A for camera 0 and for requests with a start parameter, rule B for
// the others; the online rule takes camera 3 as rule A and camera 0 as B.
TEST_F(CameraSwitchTest, ViewOptionRules) {
  struct Case {
    bool online;
    int32_t slot;
    uint32_t request;
    uint32_t before, after;
  };
  // Each group owns four bits of the flags. Rule A leaves them at 0xC, as in 0xF3 to 0xFC; rule B
  // turns 0xF into 0x7. The director picks the group by slot: slot 0 uses the low four bits, slots
  // 1 and 3 the next four, so slot 3 turns 0xFF into 0x7F. The online rows change the low four
  // bits even for slot 1.
  const Case cases[] = {
      {false, 0, 0, 0x000000F3, 0x000000FC},  {false, 0, 1, 0x000000FF, 0x000000F7},
      {false, 0, 0x10005, 0x0000FF03, 0x0000FF0C}, {false, 1, 0, 0x0000003F, 0x000000CF},
      {false, 3, 2, 0x000000FF, 0x0000007F},  {true, 1, 3, 0x000000F3, 0x000000FC},
      {true, 0, 0, 0x000000FF, 0x000000F7},   {true, 0, 0x10004, 0x00000031, 0x0000003C},
  };
  for (const Case& c : cases) {
    Block().playerSlot = c.slot;
    Block().request = c.request;
    WriteBE<uint32_t>(game::kViewOptionFlags, c.before);
    if (c.online) game::ApplyOnlineViewBits(kCameraSetSet); else game::ApplyDirectorViewBits(kCameraSetSet);
    EXPECT_EQ(ReadBE<uint32_t>(game::kViewOptionFlags), c.after)
        << (c.online ? "online " : "director ") << c.slot << " " << c.request;
  }
}

TEST_F(CameraSwitchTest, AnUnchangedRequestStillRefreshesTheBits) {
  Active(1);
  Block().request = 1;
  // Request 1 without a start parameter falls under rule B, so 0xF becomes 0x7 although no camera
  // is called.
  WriteBE<uint32_t>(game::kViewOptionFlags, 0xF);
  game::SelectRequestedCamera(kCameraSetSet);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewOptionFlags), 0x7u);
}

TEST_F(CameraSwitchTest, PlainSwitch) {
  struct Case {
    uint32_t active, request;
    std::vector<Call> calls;
    uint32_t active_after;
    int32_t cut;
  };
  // This switch does not split the word into halves: 0x10004 is taken as index 65540 and refused,
  // where the director would take camera 4. Index 10 is the first one out of range. A real switch
  // sets the view's word at +328, not the leave word at +348.
  const Case cases[] = {
      {0, 1, {{Camera(0), game::kDeactivateCameraSlot, 0}, {Camera(1), game::kActivateCameraSlot, 0}}, 1, 1},
      {6, 6, {}, 6, 0},
      {7, 0x10004, {}, 7, 0},  // the whole word is the index: refused
      {7, 10, {}, 7, 0},
  };
  for (const Case& c : cases) {
    calls_.clear();
    Active(c.active);
    Block().request = c.request;
    Block().scriptIndex = 1;  // the plain switch never reads the script
    Block().scriptCursor = kScript;
    WriteBE<int32_t>(kCameraSetView + 328, 0);
    game::SwitchCameraPlain(kCameraSetSet);
    EXPECT_EQ(calls_, c.calls) << c.request;
    EXPECT_EQ(uint32_t(Block().activeCamera), Camera(c.active_after)) << c.request;
    EXPECT_EQ(ReadBE<int32_t>(kCameraSetView + 328), c.cut) << c.request;
    EXPECT_EQ(int32_t(Block().switched), 0) << "never the switched flag";
  }
}

TEST_F(CameraSwitchTest, HeldButtonAxis) {
  const uint32_t record = game::kControllerRecords;
  struct Case {
    uint32_t buttons;
    int32_t step;
  };
  // Two button pairs each add one step: 0x10 or 0x40000 counts +1, 0x40 or 0x80000 counts -1.
  // Within a pair the positive button wins, so 0x50 gives 1. The pairs are then summed: 0x40010
  // gives 2, and 0x40040 gives 1 - 1 = 0.
  const Case cases[] = {{0, 0},        {0x10, 1},       {0x40, -1},     {0x50, 1},       {0x40000, 1},
                        {0x80000, -1}, {0xC0000, 1},    {0x40010, 2},   {0x80040, -2},   {0x40040, 0}};
  for (const Case& c : cases) {
    WriteBE<uint32_t>(record + 20, c.buttons);
    EXPECT_EQ(game::ReadHeldButtonAxis(record), c.step) << std::hex << c.buttons;
  }
}

TEST_F(CameraSwitchTest, ShutdownRunsCamerasZeroToNineAndClearsTheDataWords) {
  Block().dataBlock = 0x1234;
  Block().secondDataBlock = 0x5678;
  game::ShutdownCameraSet(kCameraSetSet);
  std::vector<Call> expected;
  for (uint32_t k = 0; k < 10; ++k) expected.push_back({Camera(k), game::kShutdownCameraSlot, 0});
  // Comparing the whole list also shows that the per-car cameras get no shutdown call: exactly ten
  // calls are expected, in index order.
  EXPECT_EQ(calls_, expected);
  EXPECT_EQ(uint32_t(Block().dataBlock), 0u);
  EXPECT_EQ(uint32_t(Block().secondDataBlock), 0u);
}

// The pad: the record of the set's controller with the toggle action and
// the screen-option button.
class ViewOptionTest : public CameraSwitchTest {
 protected:
  void SetUp() override {
    CameraSwitchTest::SetUp();
    Claim(game::kControllerImageData, game::kControllerImageDataEnd - game::kControllerImageData);
    game::WriteControllerTables();
    record_ = game::ControllerRecordAddress(2);
    game::ResetControllerConfig(record_, 0);
    // Tries the 32 button bits one at a time until one triggers the toggle action, so the tests do
    // not depend on a fixed button mapping. The record must be configured before this probe.
    for (uint32_t bit = 0; bit < 32 && toggle_ == 0; ++bit) {
      WriteBE<uint32_t>(record_ + 20, 1u << bit);
      if (game::QueryActionPressed(record_, game::kToggleViewAction) != 0) toggle_ = 1u << bit;
    }
    // With toggle_ at 0 the rows marked as pressed would run with no button down, so the set-up
    // stops here instead.
    ASSERT_NE(toggle_, 0u) << "no button presses the toggle action";
    // The probe leaves its last button in the record. It is released so that each test starts with
    // nothing pressed.
    WriteBE<uint32_t>(record_ + 20, 0);
    Block().controllerIndex = 2;
  }
  uint32_t record_ = 0;
  uint32_t toggle_ = 0;
};

TEST_F(ViewOptionTest, ToggleCases) {
  struct Case {
    const char* what;
    int32_t slot;
    uint32_t active;
    bool pressed, locked;
    uint32_t request_after;
    uint32_t bits_before, bits_after;
  };
  // The toggle needs the button down, no lock, and camera 0 or 1 active. Going to camera 1 turns
  // the group's four bits from 5 into 2, going back to 0 turns them from 6 into 1; the other
  // group's bits stay. Slot 3 works on the same bits as slot 1. The last three rows must change
  // neither the request nor the flags.
  const Case cases[] = {
      {"group 0, camera 0 to 1", 0, 0, true, false, 1, 0xF5, 0xF2},
      {"group 0, camera 1 to 0", 0, 1, true, false, 0, 0xF6, 0xF1},
      {"group 1, camera 0 to 1", 1, 0, true, false, 1, 0x5F, 0x2F},
      {"group 1 (slot 3), camera 1 to 0", 3, 1, true, false, 0, 0x6F, 0x1F},
      {"opening shot: camera 6", 0, 6, true, false, 6, 0x05, 0x05},
      {"not pressed", 0, 0, false, false, 0, 0x05, 0x05},
      {"locked", 0, 0, true, true, 0, 0x05, 0x05},
  };
  for (const Case& c : cases) {
    Active(c.active);
    Block().playerSlot = c.slot;
    Block().toggleLock = c.locked ? 1 : 0;
    WriteBE<uint32_t>(record_ + 20, c.pressed ? toggle_ : 0);
    WriteBE<uint32_t>(game::kViewOptionFlags, c.bits_before);
    game::ToggleViewOption(kCameraSetSet);
    EXPECT_EQ(uint32_t(Block().request), c.request_after) << c.what;
    EXPECT_EQ(ReadBE<uint32_t>(game::kViewOptionFlags), c.bits_after) << c.what;
  }
}

TEST_F(ViewOptionTest, ScreenOptionSteps) {
  struct Case {
    uint32_t before;
    bool pressed, locked;
    uint32_t after;
  };
  // One of the bits 0x20000, 0x40000 and 0x80000 is set at a time, and a press moves it to the
  // next, wrapping from the last to the first. Other bits are kept, as 0x00180001 to 0x00120001
  // shows. If none of the three is set, a press changes nothing.
  const Case cases[] = {
      {0x00120000, true, false, 0x00140000}, {0x00140000, true, false, 0x00180000},
      {0x00180001, true, false, 0x00120001}, {0x00100000, true, false, 0x00100000},
      {0x00120000, false, false, 0x00120000}, {0x00120000, true, true, 0x00120000},
  };
  for (const Case& c : cases) {
    Block().toggleLock = c.locked ? 1 : 0;
    WriteBE<uint32_t>(record_ + 20, c.pressed ? game::kScreenOptionButton : 0);
    WriteBE<uint32_t>(game::kViewSetupFlags, c.before);
    game::CycleScreenOption(kCameraSetSet);
    EXPECT_EQ(ReadBE<uint32_t>(game::kViewSetupFlags), c.after) << std::hex << c.before;
  }
}

// The switch ends with the screen option, switch or not.
TEST_F(ViewOptionTest, TheSwitchStepsTheScreenOption) {
  // Request and active word are equal, so neither call below changes the camera. The button stays
  // down in the record between them, so each call steps the option once: 0x20000 to 0x40000 to
  // 0x80000.
  Active(4);
  WriteBE<uint32_t>(record_ + 20, game::kScreenOptionButton);
  WriteBE<uint32_t>(game::kViewSetupFlags, 0x00020000);
  game::SelectRequestedCamera(kCameraSetSet);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewSetupFlags), 0x00040000u);
  game::SelectRequestedCameraOnline(kCameraSetSet);
  EXPECT_EQ(ReadBE<uint32_t>(game::kViewSetupFlags), 0x00080000u);
}

}  // namespace
