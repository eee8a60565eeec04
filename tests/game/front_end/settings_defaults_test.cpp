// The progress block's defaults (every row at its offset, the user's name,
// the region flag, the kept reward marks, the best times) and the option
// application (layouts, vibration, volumes, sound mode, output).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/crt.h"
#include "console/user_services.h"
#include "console/xconfig.h"
#include "controllers_test.h"
#include "game/audio_control/sound_facade.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/settings_defaults.h"
#include "game/main_loop/static_initialisers.h"
#include "game/online/online_data.h"
#include "game/online/online_services.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/progress_record.h"
#include "game/save_data/save_data.h"
#include "game/sound/sound_system.h"
#include "game/system_services/system_services.h"
#include "sound_test.h"

namespace {

using namespace game;

class SettingsTest : public vk8test::ControllersFixture<vk8test::SoundTest> {
 protected:
  void SetUp() override {
    ControllersFixture::SetUp();
    console::ResetUserServices();
    Claim(kProgressBlock, kProgressBlockSize);
    Claim(kProgressTable, sizeof(ProgressTable));
    Claim(kProgressRecord, sizeof(ProgressRecord));
    Claim(kSystemServicesDataBlock, kOwnDataBlockSize);
    Claim(kOnlineImageData, kOnlineImageDataEnd - kOnlineImageData);
    Claim(kFrontEndServicesImageData, kFrontEndServicesImageDataEnd - kFrontEndServicesImageData);
    Claim(RegistryTypeSlot(kDataRegistry, 0), 4 * kRegistryTypeCount);
    WriteOnlineImageData();
    WriteFrontEndServicesImageData();
    InitInput();
    for (int k = 0; k < 4; ++k) {
      Channel(k).followClaim = 0;
      Channel(k).kind = kKindPresent;
      PadClaimEntry(k) = int8_t(k);
    }
  }
  void TearDown() override {
    console::ResetUserServices();
    console::SetGameRegionForTesting(console::kConsoleGameRegion);
    ControllersFixture::TearDown();
  }
  static ProgressBlock& P() { return Progress(); }
  static SystemServices& Services() { return *GuestRef<SystemServices>(kSystemServices); }
  static void SignIn(uint32_t user, uint32_t state, const char* name) {
    console::UserProfile p = console::GetUserProfile(user);
    p.signin_state = state;
    p.name = name;
    console::SetUserProfile(user, p);
  }
  static std::string Name() { return std::string(P().playerName, strnlen(P().playerName, kPlayerNameSize)); }
  int32_t Word(uint32_t offset) { return ReadBE<int32_t>(kProgressBlock + offset); }
};

// Every row of the defaults at its offset in the block, from a block full of
// another pattern: a row written at a wrong place or with a wrong value, or a
// row left out, shows.
TEST_F(SettingsTest, EveryRowGetsItsDefaultAtItsOffsetAndTheFirstWordAndRewardMarksStay) {
  std::memset(rex::GuestToHost(kProgressBlock), 0xA5, sizeof(ProgressBlock));
  for (int i = 0; i < 20; ++i) WriteBE<int32_t>(kProgressBlock + 6196 + 4 * i, 100 + i);
  Services().profileValue1 = 7;
  Services().profileValue2 = 8;
  Services().profileValue3 = 2;
  SignIn(0, 0, "");
  ResetGameSettings(kProgressBlock);

  EXPECT_EQ(Name(), "Player");
  for (uint32_t i = 6; i < kPlayerNameSize; ++i) EXPECT_EQ(P().playerName[i], 0) << "name byte " << i;
  struct Row {
    uint32_t offset;
    int count;
    int32_t value;
  };
  const Row rows[] = {
      {0, 1, int32_t(0xA5A5A5A5)},  // the first word is not touched
      {36, 1, 0},      {40, 1, 1},       {44, 5, 1},     {64, 5, 1},   {84, 1, 1},   {88, 2, 0},
      {96, 1, 7},      {100, 1, 1},      {104, 1, 1},    {108, 1, 8},  {112, 1, 0},  {116, 1, 1},
      {120, 4, 2},     {136, 4, 1},      {152, 4, 1},    {168, 3, 90}, {180, 1, 0},  {184, 1, 0},
      {188, 1, 1},     {192, 1, 0},      {200, 1, 0},    {204, 2, 1},  {212, 250, 0}, {1212, 1, 0},
      {1216, 1, 0},    {1220, 600, 0},   {3620, 600, 0x7F7F7F},        {6020, 1, 2}, {6024, 1, 3},
      {6028, 1, 0},    {6032, 1, 3},     {6036, 12, 1},  {6084, 4, 0}, {6100, 1, 0}, {6104, 1, 0},
      {6108, 1, 0},    {6112, 1, 0},     {6116, 1, -1},  {6120, 19, 0}, {6276, 300, 0},
      // the progression words
      {7476, 5, 0},    {7496, 2, 1},     {7504, 1, 0},   {7508, 1, 0}, {7512, 1, 3}, {7516, 1, 0},
      {7520, 1, 6},    {7524, 2, 0},     {7532, 1, 8},   {7536, 2, 0}, {7544, 1, 2}, {7548, 1, 0},
      {7552, 1, 3},    {7556, 1, 0},     {7560, 1, 6},   {7564, 2, 0}, {7572, 1, 8}, {7576, 10, 0},
      {7616, 50, 0},
  };
  for (const Row& r : rows) {
    for (int i = 0; i < r.count; ++i) EXPECT_EQ(Word(r.offset + 4 * i), r.value) << "offset " << r.offset + 4 * i;
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Word(6196 + 4 * i), 100 + i) << "reward mark " << i;
  EXPECT_EQ(Word(196), 1) << "the console's region is 0xFF";
}

// The signed-in user's name replaces the default; signed out, the default
// comes back over a stored name. The active user is the first record's
// user index, mapped through the claim table when the record follows claims.
TEST_F(SettingsTest, TheActiveUsersNameIsFormattedIntoTheField) {
  struct Case {
    const char* what;
    uint32_t state;
    uint32_t follow;
    int8_t mapped;
    const char* expected;
  };
  SignIn(2, 2, "SecondUser");
  const Case cases[] = {
      {"signed in locally", 1, 0, 0, "Tester"},
      {"signed in online", 2, 0, 0, "Tester"},
      {"not signed in", 0, 0, 0, "Player"},
      {"mapped to user 2", 0, 1, 2, "SecondUser"},
      {"mapped to no user", 1, 1, -1, "Player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(P().playerName, "stored before", 14);
    SignIn(0, c.state, "Tester");
    Channel(0).followClaim = c.follow;
    PadClaimEntry(0) = c.mapped;
    ResetGameSettings(kProgressBlock);
    EXPECT_EQ(Name(), c.expected);
  }
}

// The format turns the gamer name into the stored name within the field:
// longer results are cut to 31 characters and a terminator; only %s takes the
// name, other conversions stay as text.
TEST_F(SettingsTest, TheFormattedNameNeverLeavesItsField) {
  SignIn(0, 1, "ABCDEFGHIJKLMNO");
  struct Case {
    const char* format;
    const char* expected;
  };
  const Case cases[] = {
      {"%s", "ABCDEFGHIJKLMNO"},
      {"[%s]", "[ABCDEFGHIJKLMNO]"},
      {"%s and %s and %s", "ABCDEFGHIJKLMNO and ABCDEFGHIJK"},
      {"%d %x %n %s 100%%", "%d %x %n ABCDEFGHIJKLMNO 100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::memset(P().playerName, 'Z', kPlayerNameSize);
    std::memset(rex::GuestToHost(kPlayerNameFormat), 0, kSettingsTextSize);
    std::memcpy(rex::GuestToHost(kPlayerNameFormat), c.format, std::strlen(c.format));
    ResetGameSettings(kProgressBlock);
    EXPECT_EQ(Name(), c.expected);
    EXPECT_EQ(P().playerName[kPlayerNameSize - 1], 0);
  }
}

TEST_F(SettingsTest, OnlyRegion0xFFRaisesTheRegionFlag) {
  for (const auto& [region, flag] : {std::pair{0xFFu, 1}, std::pair{0x1FFu, 0}, std::pair{0xFF00u, 0},
                                     std::pair{0xFFFFFFFFu, 0}, std::pair{0x7Fu, 0}, std::pair{0u, 0}}) {
    console::SetGameRegionForTesting(region);
    P().regionFlag = 5;
    ResetGameSettings(kProgressBlock);
    EXPECT_EQ(P().regionFlag, flag) << std::hex << region;
  }
}

// The best times go back to their defaults only while the item table is
// registered; without it they stay as they were.
TEST_F(SettingsTest, TheBestTimesResetOnlyWithTheItemTable) {
  for (const bool registered : {false, true}) {
    SCOPED_TRACE(registered ? "item table registered" : "no item table");
    std::memset(&BestTimes(), 0x11, sizeof(ProgressTable));
    WriteBE<uint32_t>(RegistryTypeSlot(kDataRegistry, 2), registered ? 0x40000000u : 0u);
    ResetGameSettings(kProgressBlock);
    const ProgressTable& t = BestTimes();
    EXPECT_EQ(t.times.bestA[0] != 0x11111111u, registered);
    EXPECT_EQ(t.times.bestB[149] != 0x11111111u, registered);
    EXPECT_EQ(t.extras.words[5] == 0u, registered);
    EXPECT_EQ(t.extras.tableA[0] == 0u, registered);
  }
}

// The start-up builds the block's defaults and says so; at exit the
// progress record gets its class table back.
TEST_F(SettingsTest, TheStartUpInitialiserWritesTheDefaultsAndLogsThem) {
  WriteSaveDataTables();
  vk8test::InstallRoutines(&RegisterStaticInitialiserRoutines);
  SignIn(0, 0, "");
  std::memset(rex::GuestToHost(kProgressBlock), 0, sizeof(ProgressBlock));
  vk8test::LogCapture log;
  vk8test::GuestThread thread([&]() -> uint32_t {
    ProgressBlockInitialiser();
    EXPECT_TRUE(log.Contains("[settings] defaults: player \"Player\", region flag 1"));
    EXPECT_EQ(P().volumeLevels[2], 90);
    EXPECT_EQ(P().selectedEvents[0], -1);
    WriteBE<uint32_t>(kProgressRecord, 0x1234);  // a derived class's, say
    console::exit(0);
  });
  thread.Join();
  EXPECT_EQ(ReadBE<uint32_t>(kProgressRecord), kProgressRecordClassTable);
}

class OptionsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Claim(kAudioControlDataBlock, kOwnDataBlockSize);
    InitSoundFacadeGlobals(kSoundFacadeState);
    StartEngineServices(kSoundFacadeState, 0, 0);
    ResetGameSettings(kProgressBlock);
  }
  void TearDown() override {
    StopEngineServices(kSoundFacadeState);
    ReleaseSoundFacadeGlobals(kSoundFacadeState);
    SettingsTest::TearDown();
  }
  static SoundSettingsBlock& Sound() {
    return *GuestRef<SoundSettingsBlock>(GuestRef<SoundFacadeState>(kSoundFacadeState)->outputSettings);
  }
};

// Layout word n gives each of the nine actions choice n - 1 in the pad's
// active layout slot; 0 passes -1, which assigns nothing.
TEST_F(OptionsTest, EachPadTakesItsLayout) {
  for (int k = 0; k < 4; ++k) std::memset(Record(k).actionButtons, 9, sizeof(Record(k).actionButtons));
  P().controllerLayout[0] = 1;
  P().controllerLayout[1] = 2;
  P().controllerLayout[2] = 0;
  P().controllerLayout[3] = 2;
  Channel(3).kind = kKindLayout1;
  ApplyOptionSettings(kProgressBlock);
  for (int a = 0; a < kActionCount; ++a) {
    EXPECT_EQ(Record(0).actionButtons[0][a], 0) << "action " << a;
    EXPECT_EQ(Record(1).actionButtons[0][a], 1) << "action " << a;
    EXPECT_EQ(Record(2).actionButtons[0][a], 0) << "layout 0: the cleared choices, nothing assigned";
    EXPECT_EQ(Record(3).actionButtons[1][a], 1) << "pad 3 uses its layout slot 1";
    EXPECT_EQ(Record(3).actionButtons[0][a], 9) << "its slot 0 is left alone";
  }
}

// Vibration on switches the active slot's switch on; off stops the motors
// of a pad mapped to a user and switches off in any case; a slot of 2 or
// more is left alone.
TEST_F(OptionsTest, VibrationSwitchesFollowTheVibrationWords) {
  struct Case {
    const char* what;
    int32_t word;
    int8_t slot;
    uint32_t switchBefore;
    int8_t mapped;
    uint32_t switchAfter;
    bool motorsStopped;
  };
  const Case cases[] = {
      {"on, switch off", 1, 0, 0, 0, 1, false},
      {"on, switch on", 1, 1, 1, 0, 1, false},
      {"off, switch on, mapped", 0, 0, 1, 0, 0, true},
      {"off, slot 1, mapped", 0, 1, 1, 1, 0, true},
      {"off, switch on, unmapped", 0, 0, 1, -1, 0, false},
      {"off, switch already off", 0, 0, 0, 0, 0, false},
      {"off, switch 2", 0, 0, 2, 0, 2, false},
      {"off, slot 4", 0, 4, 1, 0, 1, false},
      {"on, slot 4", 1, 4, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PadChannel& ch = Channel(0);
    ch.kind = c.slot;
    PadClaimEntry(0) = c.mapped;
    ch.vibrationEnabled[0] = 7;
    ch.vibrationEnabled[1] = 7;
    if (c.slot < 2) ch.vibrationEnabled[c.slot] = c.switchBefore;
    ch.motorLevel[0] = 0.75f;
    ch.motorLevel[1] = 0.5f;
    ch.vibrationPending = 0;
    P().vibration[0] = c.word;
    ApplyOptionSettings(kProgressBlock);
    if (c.slot < 2) {
      EXPECT_EQ(ch.vibrationEnabled[c.slot], c.switchAfter);
      EXPECT_EQ(ch.vibrationEnabled[1 - c.slot], 7u) << "the other slot's switch";
    } else {
      EXPECT_EQ(ch.vibrationEnabled[0], 7u);
      EXPECT_EQ(ch.vibrationEnabled[1], 7u);
    }
    EXPECT_EQ(float(ch.motorLevel[0]), c.motorsStopped ? Load<float>(FrontEndFloatA) : 0.75f);
    EXPECT_EQ(float(ch.motorLevel[1]), c.motorsStopped ? Load<float>(FrontEndFloatA) : 0.5f);
    EXPECT_EQ(ch.vibrationPending, c.motorsStopped ? 1 : 0);
  }
}

// The three levels reach the facade's settings; sound modes 1 and 2 are
// exchanged and 3 is ignored; output configurations 0 and 1 become 2 and 1,
// any other is ignored.
TEST_F(OptionsTest, VolumesModesAndOutputReachTheSoundSettings) {
  P().volumeLevels[0] = 10;
  P().volumeLevels[1] = 20;
  P().volumeLevels[2] = 30;
  ApplyOptionSettings(kProgressBlock);
  EXPECT_EQ(Sound().levels[0], 10);
  EXPECT_EQ(Sound().levels[1], 20);
  EXPECT_EQ(Sound().levels[2], 30);
  struct Case {
    int32_t mode, voiceSet, output, outputMode;
  };
  for (const Case& c : {Case{1, 2, 1, 1}, Case{2, 1, 0, 2}, Case{3, 1, 1, 1}, Case{0, 0, 2, 1}, Case{-1, 0, -1, 1},
                        Case{2, 1, 0, 2}}) {
    P().soundMode = c.mode;
    P().outputConfiguration = c.output;
    ApplyOptionSettings(kProgressBlock);
    EXPECT_EQ(Sound().voiceSet, c.voiceSet) << "sound mode " << c.mode;
    EXPECT_EQ(SndGetOutputMode(), c.outputMode) << "output configuration " << c.output;
  }
}

}  // namespace
