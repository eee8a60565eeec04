/*
 * Drives the user services of the system services record at kS on a simulated console: the active
 * user's identity, system screens, storage device selection, profile settings and achievements. A
 * test picks the active controller with SetActive, shapes that user through SignInPlayer,
 * SetSignin or EditUser, calls the services and then checks both the return values and the fields
 * left in the record. The device selection and the settings read share the field requestDone, so
 * each is polled to its end before another starts. EnumerateAchievements rebuilds its table from
 * the data registry, so the tests that call it register the definitions first.
 */
#include <cstring>
#include <string>

#include "rex/memory/guest_heap.h"
#include "console/status.h"
#include "console/xuser.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game_folder.h"
#include "system_services_test.h"
#include "table_blocks.h"

namespace {

using namespace game;
using console::ScreenAnswer;
using console::ScreenKind;
using vk8test::SystemServicesTest;

// Wider than 32 bits on purpose: a service that lost the high word would answer 0x42 and fail the
// comparison.
constexpr uint64_t kDriverXuid = 0x0009000000000042ull;

class UserServices : public SystemServicesTest {};

// One user on controller 1 goes through the three sign-in states. Identifier and name are given
// from a local sign-in on, the controller index only online. The privilege needs both: the first
// case lists 254 but is not signed in, the third is online but lists none, and both get 0.
TEST_F(UserServices, SignInServicesAnswerForTheActiveUserByState) {
  struct Case {
    uint32_t state;
    std::vector<uint32_t> privileges;
    int32_t online_index;
    uint64_t xuid;
    bool named;
    uint32_t privileged;
  } cases[] = {
      {console::kNotSignedIn, {254}, -1, 0, false, 0},
      {console::kSignedInLocally, {}, -1, kDriverXuid, true, 0},
      {console::kSignedInOnline, {}, 1, kDriverXuid, true, 0},
      {console::kSignedInOnline, {253, 254}, 1, kDriverXuid, true, 1},
  };
  // Controller 1 is active and not 0, so an answer taken from the wrong controller shows.
  SetActive(1);
  for (const Case& c : cases) {
    SignInPlayer(1, c.state, "Driver", kDriverXuid);
    EditUser(1, [&](console::UserProfile& p) { p.privileges = c.privileges; });
    // The 11 bytes include the terminator. Old text is planted in each round because a user
    // without a name must leave the field empty, not merely get 0 as the answer.
    std::memcpy(S().userName, "stale name", 11);
    EXPECT_EQ(GetPlayerSigninState(kS, 1), c.state);
    // Controller 0 keeps its sign-in from the fixture throughout the loop: this query goes by its
    // argument, not by the active controller.
    EXPECT_EQ(GetPlayerSigninState(kS, 0), console::kSignedInLocally);
    EXPECT_EQ(QueryActiveUserSignin(kS), c.online_index) << c.state;
    EXPECT_EQ(GetActiveUserXuid(kS), c.xuid) << c.state;
    // The answer is the guest address of the name field inside the record, so the text lasts only
    // until the next name query overwrites it.
    EXPECT_EQ(GetActiveUserName(kS), c.named ? kS + offsetof(SystemServices, userName) : 0u) << c.state;
    EXPECT_EQ(Name(S().userName), c.named ? "Driver" : "") << c.state;
    EXPECT_EQ(CheckActiveUserPrivilege(kS), c.privileged) << c.state;
  }
}

// Without a claim (-1) the services differ: the index and the identifier fall back on
// rememberedPad, while the name does not.
TEST_F(UserServices, WithoutAClaimedControllerTheRememberedPadStandsInForSome) {
  SetActive(-1);
  Player1().rememberedPad = 2;
  // No sign-in check: the remembered controller comes back as it is.
  EXPECT_EQ(QueryActiveUserSignin(kS), 2);
  // Nobody is signed in on controller 2 yet, so the fallback finds a controller but no identifier.
  EXPECT_EQ(GetActiveUserXuid(kS), 0u);
  SignInPlayer(2, console::kSignedInLocally, "Second", 0x22);
  EXPECT_EQ(GetActiveUserXuid(kS), 0x22u);
  // The name asks for user -1, which nobody is.
  std::memcpy(S().userName, "stale", 6);
  EXPECT_EQ(GetActiveUserName(kS), 0u);
  EXPECT_EQ(Name(S().userName), "");
  EXPECT_EQ(CheckActiveUserPrivilege(kS), 0u);

  Player1().rememberedPad = -1;
  // With neither a claim nor a remembered controller there is nothing to fall back on, and the
  // index is -1.
  EXPECT_EQ(QueryActiveUserSignin(kS), -1);
  EXPECT_EQ(GetActiveUserXuid(kS), 0u);

  // A record that does not follow claims is served by its own slot.
  Player1().followClaim = 0;
  EXPECT_EQ(GetActiveUserXuid(kS), console::kLocalPlayerXuid);
  // The identifier query does not touch the name field. It is still empty from the failed name
  // query above until the next call fills it.
  EXPECT_EQ(Name(S().userName), "");
  EXPECT_NE(GetActiveUserName(kS), 0u);
  EXPECT_EQ(Name(S().userName), console::LocalPlayerName());
}

// Each opener answers 0 when its screen was opened and 1 when it was not. The table runs them for
// controller 0 and compares the request the console received.
TEST_F(UserServices, SystemScreensOpenForTheActiveUser) {
  SetActive(0);
  struct Case {
    const char* name;
    // The lambdas capture nothing, which lets them convert to this plain function pointer.
    uint32_t (*open)();
    uint32_t result;
    // kNone stands for a call that must return before it asks the console for a screen.
    ScreenKind kind;
    uint64_t xuid;
    uint32_t flags;
  } cases[] = {
      {"sign-in mode 0", [] { return OpenSigninUi(kS, 0); }, 1, ScreenKind::kNone, 0, 0},
      {"sign-in mode 1", [] { return OpenSigninUi(kS, 1); }, 0, ScreenKind::kSignin, 0, 1},
      {"sign-in mode 2", [] { return OpenSigninUi(kS, 2); }, 0, ScreenKind::kSignin, 0, 2},
      {"sign-in mode 3", [] { return OpenSigninUi(kS, 3); }, 1, ScreenKind::kNone, 0, 0},
      {"gamer card of nobody", [] { return OpenGamerCardUi(kS, 0); }, 1, ScreenKind::kNone, 0, 0},
      {"gamer card", [] { return OpenGamerCardUi(kS, 0x77); }, 0, ScreenKind::kGamerCard, 0x77, 0},
      {"player review", [] { return OpenPlayerReviewUi(kS, 0x78); }, 0, ScreenKind::kPlayerReview, 0x78, 0},
      {"game invite", [] { return OpenGameInviteUi(kS); }, 0, ScreenKind::kGameInvite, 0, 0},
  };
  for (const auto& c : cases) {
    // Forgets the screen of the row before. Otherwise sign-in mode 3, which opens nothing, would
    // still find the request of mode 2.
    console::ResetUserServices();
    EXPECT_EQ(c.open(), c.result) << c.name;
    const console::ScreenRequest asked = console::LastScreen();
    EXPECT_EQ(asked.kind, c.kind) << c.name;
    EXPECT_EQ(asked.xuid, c.xuid) << c.name;
    EXPECT_EQ(asked.flags, c.flags) << c.name;
    // The sign-in mode travels in the flags; the pane count is 1 for mode 1 and mode 2 alike.
    EXPECT_EQ(asked.panes, c.kind == ScreenKind::kSignin ? 1u : 0u) << c.name;
    EXPECT_EQ(asked.user, 0u) << c.name;
    EXPECT_EQ(asked.recipient_count, 0u) << c.name;
  }
  // A screen the console refuses answers 1.
  SetActive(1);
  // Nobody is signed in on controller 1. The arguments are valid, so the 1 comes from the
  // console's refusal and not from the check for identifier 0.
  EXPECT_EQ(OpenGamerCardUi(kS, 0x77), 1u);
  EXPECT_EQ(OpenPlayerReviewUi(kS, 0x77), 1u);
  EXPECT_EQ(OpenGameInviteUi(kS), 1u);
  SetActive(0);
  // A pending answer leaves the gamer card open, so the sign-in screen asked for while it is up is
  // refused.
  console::SetScreenAnswer(ScreenAnswer::kPending);
  EXPECT_EQ(OpenGamerCardUi(kS, 0x77), 0u);
  EXPECT_EQ(OpenSigninUi(kS, 1), 1u);
}

// Opening starts the request, polling reports its end with 1, and only an accepted selection
// replaces storageDevice.
TEST_F(UserServices, ADeviceSelectionRunsUntilTheUserChooses) {
  SetActive(0);
  // 9 stands for a device chosen earlier and shows whether the selection overwrote it.
  S().storageDevice = 9;
  for (ScreenAnswer answer : {ScreenAnswer::kAccept, ScreenAnswer::kCancel}) {
    console::SetScreenAnswer(ScreenAnswer::kPending);
    // A leftover device from an earlier selection. It has to be cleared when the request starts,
    // or a cancelled screen could pass it on as the new choice.
    S().selectorDevice = 5;
    ASSERT_EQ(OpenDeviceSelectorUi(kS, 7), 0u);
    EXPECT_EQ(S().selectorDevice, 0u);
    EXPECT_EQ(S().requestDone, 0u);
    const console::ScreenRequest asked = console::OpenScreen();
    EXPECT_EQ(asked.kind, ScreenKind::kDeviceSelector);
    EXPECT_EQ(asked.content_type, 1u);
    EXPECT_EQ(asked.content_flags, 512u);
    // The size argument becomes the high word of the 64-bit byte count: 7 asks for 0x700000000
    // bytes.
    EXPECT_EQ(asked.bytes_requested, uint64_t{7} << 32);
    // Polled twice, since asking must not end or change a pending request, however often the
    // caller does it.
    EXPECT_EQ(PollDeviceSelectorRequest(kS), 0u);
    EXPECT_EQ(PollDeviceSelectorRequest(kS), 0u);
    EXPECT_EQ(S().storageDevice, 9u);

    // The answer alone changes nothing in the record that is looked at here; the poll after it
    // picks up the result.
    ASSERT_TRUE(console::AnswerScreen(answer));
    EXPECT_EQ(PollDeviceSelectorRequest(kS), 1u);
    EXPECT_EQ(S().requestDone, 1u);
    // A cancelled selection keeps the device chosen before.
    EXPECT_EQ(S().storageDevice, answer == ScreenAnswer::kAccept ? console::kHostStorageDevice : 9u);
    // Puts the marker back. After the accepted round the field holds the host's device, and the
    // cancelled round could not show that 9 is kept.
    S().storageDevice = 9;
  }

  // Answered at once: the request still starts pending and the first poll ends it.
  console::SetScreenAnswer(ScreenAnswer::kAccept);
  ASSERT_EQ(OpenDeviceSelectorUi(kS, 0), 0u);
  EXPECT_EQ(PollDeviceSelectorRequest(kS), 1u);
  EXPECT_EQ(S().storageDevice, console::kHostStorageDevice);

  // Refused at once (no controller): done without a device.
  SetActive(-1);
  S().storageDevice = 9;
  // The open reports its failure with 1 and also sets requestDone, so a caller that polls without
  // looking at the result still leaves its loop.
  EXPECT_EQ(OpenDeviceSelectorUi(kS, 0), 1u);
  EXPECT_EQ(S().requestDone, 1u);
  EXPECT_EQ(PollDeviceSelectorRequest(kS), 1u);
  EXPECT_EQ(S().storageDevice, 9u);
}

// Helpers for the settings read, whose steps depend on each other: reset, size query with buffer
// allocation, start of the read, polling, release.
class ProfileRead : public SystemServicesTest {
 protected:
  // Replaces the user's whole settings list. The order of a to d follows kProfileSettingIdList,
  // which is also the order of the four profile values.
  void SetProfileValues(uint32_t user, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    EditUser(user, [&](console::UserProfile& p) {
      p.settings = {{kProfileSettingIdList[0], a}, {kProfileSettingIdList[1], b},
                    {kProfileSettingIdList[2], c}, {kProfileSettingIdList[3], d}};
    });
  }
  // The whole read as the callers run it; false when it did not start.
  bool ReadProfile() {
    // Sets values 2 to 4 to 0 but leaves value 1 alone, as TheReadIsPolledUntilItEnds shows with
    // its 77.
    ResetProfileSettingsRequest(kS);
    // A refused size query leaves no buffer, so there is nothing to read or release.
    if (ReadActiveUserProfileSettings(kS) != 0) return false;
    ReadProfileSettingsForUser(kS);
    while (PollProfileSettingsRequest(kS) == 0) {
      // With no held request left to complete, the poll would answer 0 forever; giving up here
      // turns a hang into a failed test.
      if (console::CompleteHeldRequests() == 0) return false;
    }
    // Frees the buffer, and with it the raw settings. The tests compare the four values only after
    // this step.
    ReleaseProfileSettings(kS);
    return true;
  }
  void ExpectValues(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    EXPECT_EQ(S().profileValue1, a);
    EXPECT_EQ(S().profileValue2, b);
    EXPECT_EQ(S().profileValue3, c);
    EXPECT_EQ(S().profileValue4, d);
  }
};

// Covers how each setting is turned into its value, on different controllers and in both signed-in
// states.
TEST_F(ProfileRead, TheFourSettingsBecomeTheProfileValues) {
  struct Case {
    uint32_t user, state;
    uint32_t settings[4];
    // Values 1 and 2 are the settings unchanged, 0xFFFFFFFF included. Value 3 is a negation: 0
    // gives 1, while 2 and 3 give 0. Value 4 is 5 for a setting of 0 and 1 for the others tried,
    // so {0, 0, 2, 9} becomes {0, 0, 0, 1}.
    uint32_t values[4];
  } cases[] = {
      {0, console::kSignedInLocally, {7, 3, 0, 0}, {7, 3, 1, 5}},
      {0, console::kSignedInLocally, {0, 0, 2, 9}, {0, 0, 0, 1}},
      {2, console::kSignedInOnline, {4, 0xFFFFFFFF, 0, 1}, {4, 0xFFFFFFFF, 1, 1}},
      // Locally signed in on controller 3 while nobody is on 0.
      {3, console::kSignedInLocally, {1, 2, 3, 0}, {1, 2, 0, 5}},
  };
  for (const Case& c : cases) {
    console::ResetUserServices();
    // Must come before SignInPlayer: the cases for controllers 2 and 3 need controller 0 empty,
    // while the cases for controller 0 sign it in again on the next line.
    SetSignin(0, console::kNotSignedIn);
    SignInPlayer(c.user, c.state, "Driver", 0x100 + c.user);
    SetProfileValues(c.user, c.settings[0], c.settings[1], c.settings[2], c.settings[3]);
    SetActive(int8_t(c.user));
    ASSERT_TRUE(ReadProfile()) << c.user;
    ExpectValues(c.values[0], c.values[1], c.values[2], c.values[3]);
    EXPECT_EQ(S().settingsBuffer, 0u);
    // The size stays in the record after the release; only the buffer address is cleared.
    EXPECT_EQ(S().settingsSize, console::ProfileSettingsResultSize(4));
    // An online user is read by identifier, 0x102 for controller 2; a local user leaves the field
    // at 0.
    EXPECT_EQ(S().settingsXuid, c.state == console::kSignedInOnline ? 0x100u + c.user : 0u);
    // Keeps the 0x102 of the online case out of the local case that follows, which expects 0.
    S().settingsXuid = 0;
  }
}

TEST_F(ProfileRead, TheReadIsPolledUntilItEnds) {
  SetActive(0);
  SetProfileValues(0, 1, 2, 3, 4);
  // Held requests stay pending until CompleteHeldRequests, which makes the state between start and
  // end observable.
  console::HoldRequests(true);
  S().profileValue1 = 77;
  S().profileValue2 = 77;
  ResetProfileSettingsRequest(kS);
  // Both values were set to 77; the reset clears the second and keeps the first.
  ExpectValues(77, 0, 0, 0);
  ASSERT_EQ(ReadActiveUserProfileSettings(kS), 0u);
  // Kept in a local because the release sets the field to 0, and the heap is asked about this
  // block afterwards.
  const uint32_t buffer = S().settingsBuffer;
  // The heap hands out multiples of 16 bytes, so the expected size is rounded up: 100 bytes would
  // take a block of 112.
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(buffer), 16u * ((console::ProfileSettingsResultSize(4) + 15) / 16));
  ReadProfileSettingsForUser(kS);
  EXPECT_EQ(S().requestDone, 0u);
  EXPECT_EQ(PollProfileSettingsRequest(kS), 0u);
  EXPECT_EQ(PollProfileSettingsRequest(kS), 0u);
  // Exactly one request was outstanding: the two polls did not start the read again.
  EXPECT_EQ(console::CompleteHeldRequests(), 1u);
  EXPECT_EQ(PollProfileSettingsRequest(kS), 1u);
  EXPECT_EQ(S().requestDone, 1u);
  ReleaseProfileSettings(kS);
  ExpectValues(1, 2, 0, 1);
  EXPECT_EQ(S().settingsBuffer, 0u);
  EXPECT_EQ(rex::memory::GeneralHeap().BlockSize(buffer), 0u);  // returned to the heap
}

// Follows the calls of a caller that ignores the refusal and carries on with the read and the
// release.
TEST_F(ProfileRead, NobodySignedInReadsNothing) {
  SetActive(1);
  S().profileValue1 = 6;
  EXPECT_FALSE(ReadProfile());
  // Marked as done although nothing ran, so that a polling caller does not wait.
  EXPECT_EQ(S().requestDone, 1u);
  EXPECT_EQ(S().settingsBuffer, 0u);
  // Without a buffer the start is skipped: the request stays done and its status untouched.
  ReadProfileSettingsForUser(kS);
  EXPECT_EQ(S().requestDone, 1u);
  EXPECT_EQ(S().settingsRequest.status, 0u);
  ReleaseProfileSettings(kS);
  // Values 3 and 4 remain 0 from the reset. A release with an empty buffer would have made them 1
  // and 5, so this one converted nothing.
  ExpectValues(6, 0, 0, 0);
}

TEST_F(ProfileRead, AReadThatFailsLeavesEmptyValuesNotOldOnes) {
  SetActive(0);
  SetProfileValues(0, 1, 2, 3, 4);
  ASSERT_TRUE(ReadProfile());
  ExpectValues(1, 2, 0, 1);
  // The user signs out between the size query and the read.
  ASSERT_EQ(ReadActiveUserProfileSettings(kS), 0u);
  SetSignin(0, console::kNotSignedIn);
  ReadProfileSettingsForUser(kS);
  EXPECT_EQ(S().requestDone, 1u);
  EXPECT_EQ(PollProfileSettingsRequest(kS), 1u);
  ReleaseProfileSettings(kS);
  // An empty result counts as four settings of 0, and the usual conversion turns those into 0, 0,
  // 1, 5.
  ExpectValues(0, 0, 1, 5);
}

class AchievementList : public SystemServicesTest {
 protected:
  static AchievementTable& Table() { return *rex::GuestRef<AchievementTable>(kAchievementTable); }
  // Entry k stands for achievement k + 1, as the definitions number them.
  static void FillTable() {
    // words[3] holds the achievement's id less one, so a listed id such as 23 has to find the
    // entry with 22.
    for (int k = 0; k < kAchievementCount; ++k) Table().entries[k].words[3] = uint32_t(k);
  }
  static void SetList(std::vector<console::ProfileAchievement> list) {
    EditUser(0, [&](console::UserProfile& p) { p.achievements = list; });
  }
};

// The profile's order decides, not the order of the indices: with 23 listed before 35 the result
// is 1, although 35 alone gives 0.
TEST_F(AchievementList, TheFirstUnlockedAchievementListedGivesThePresenceIndex) {
  SetActive(0);
  FillTable();
  struct Case {
    // Each pair is an id and a 64-bit unlock value, 0 meaning locked. 0x100000000 counts as
    // unlocked although its low word is 0, so both halves have to be tested.
    std::vector<console::ProfileAchievement> list;
    int32_t result;
  } cases[] = {
      {{{35, 1}}, 0},
      {{{23, 1}}, 1},
      {{{1, 1}}, 2},
      {{{36, 1}}, 29},
      {{{23, 0x100000000ull}, {35, 1}}, 1},
      {{{35, 0}, {23, 1}}, 1},
      {{{99, 1}, {35, 0}}, -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    SetList(c.list);
    EXPECT_EQ(RefreshAchievementList(kS), c.result) << c.list.size();
    // The list buffer is released whatever the result, also when the list is empty or has no
    // match.
    EXPECT_EQ(S().achievementBuffer, 0u);
  }
  // The table is read, not changed.
  for (const AchievementEntry& e : Table().entries) EXPECT_EQ(e.unlocked, 0);

  // Signed online the list is asked for by identifier.
  SetSignin(0, console::kSignedInOnline);
  SetList({{23, 1}});
  EXPECT_EQ(RefreshAchievementList(kS), 1);
  SetSignin(0, console::kNotSignedIn);
  EXPECT_EQ(RefreshAchievementList(kS), -1);
  SetActive(-1);
  EXPECT_EQ(RefreshAchievementList(kS), -1);
}

// The 36 definitions give entry k the id byte 35 - k (achievement 36 - k),
// so only a match on the right id unlocks an entry.
TEST_F(AchievementList, EnumerationRebuildsTheTableAndSetsTheUnlockedEntries) {
  // The order matters: the routines and class tables have to exist before the registry is
  // constructed, and the registry before a block is registered in it.
  vk8test::InstallRoutines(&RegisterDataTableRoutines);
  WriteDataTableClassTables();
  Claim(kDataRegistry, sizeof(DataRegistry));
  ConstructDataRegistry(kDataRegistry);
  vk8test::TableBlockBuilder definitions(kAchievementTableType, 0, 16);
  definitions.Column("id", kColumnInt32, 0).Column("a", kColumnInt32, 4).Column("b", kColumnInt32, 8);
  definitions.Column("c", kColumnInt8, 12).Column("d", kColumnInt8, 13);
  // The last column carries the id, in reverse order. A rebuild that used the entry's position
  // instead would give wrong ids everywhere but in no obvious way elsewhere.
  for (int k = 0; k < kAchievementCount; ++k) definitions.Record({k, 0, 0, 0, kAchievementCount - 1 - k});
  const std::vector<uint8_t> block = definitions.Build();
  constexpr uint32_t kBlock = 0x40000000;
  WriteBytes(kBlock, block.data(), block.size());
  ASSERT_EQ(RegisterDataBlock(kDataRegistry, kBlock, uint32_t(block.size())), 1u);

  SetActive(0);
  // Spoils every entry and one pending record, so that the state checked afterwards can only come
  // from the rebuild.
  auto stale = [] {
    for (AchievementEntry& e : Table().entries) {
      e.words[3] = 7;
      e.marked = 1;
      e.unlocked = 1;
    }
    Table().pending[0].words[0] = 5;
  };
  // Takes the entry indices expected to be unlocked; std::count gives 1 for a listed index and 0
  // for the rest, which is compared with the flag directly.
  auto expect_unlocked = [](std::vector<int> unlocked) {
    for (int k = 0; k < kAchievementCount; ++k) {
      const AchievementEntry& e = Table().entries[k];
      EXPECT_EQ(e.words[3], uint32_t(kAchievementCount - 1 - k)) << k;
      EXPECT_EQ(e.marked, 0) << k;
      EXPECT_EQ(e.unlocked, std::count(unlocked.begin(), unlocked.end(), k)) << k;
    }
    EXPECT_EQ(Table().pending[0].words[0], 0u);
    EXPECT_EQ(S().achievementBuffer, 0u);
  };

  // Achievements 36, 2 and 1 unlocked (entries 0, 34, 35); 5 listed but
  // locked; 99 is none of the table's.
  stale();
  // Achievement a sits in entry 36 - a, so the locked 5 would be entry 31, which has to stay 0
  // although it is listed.
  SetList({{36, 1}, {5, 0}, {2, 3}, {99, 1}, {1, 0x100000000ull}});
  EnumerateAchievements(kS);
  expect_unlocked({0, 34, 35});

  // A listing that fails (the profile has nothing to list) leaves only the
  // rebuilt table.
  stale();
  SetList({});
  EnumerateAchievements(kS);
  expect_unlocked({});

  // Nobody signed in: only the rebuild.
  stale();
  // The profile would unlock entry 0 if it were asked; the empty result shows that a signed-out
  // user's list is not used.
  SetList({{36, 1}});
  SetSignin(0, console::kNotSignedIn);
  EnumerateAchievements(kS);
  expect_unlocked({});
}

// The generated folder's definitions: when the table is rebuilt from the
// player's profile, exactly the achievements the profile holds unlocked are
// known as unlocked (a locked one listed, and an id of none, are not), so
// an achievement earned in an earlier session is not earned again.
TEST_F(AchievementList, TheFoldersDefinitionsKnowTheProfilesUnlockedAchievementsByTheirIds) {
  vk8test::InstallRoutines(&RegisterDataTableRoutines);
  WriteDataTableClassTables();
  Claim(kDataRegistry, sizeof(DataRegistry));
  ConstructDataRegistry(kDataRegistry);
  constexpr uint32_t kFolderBlocks = 0x40000000;
  uint32_t at = kFolderBlocks;
  for (const std::string& block : gamefolder::DataTableBlocks()) {
    std::memcpy(rex::GuestToHost(at), block.data(), block.size());
    ASSERT_EQ(RegisterDataBlock(kDataRegistry, at, uint32_t(block.size())), 1u);
    // The next block starts on a multiple of 16: a block of 100 bytes moves the address on by 112.
    at += (uint32_t(block.size()) + 15) & ~15u;
  }
  SetActive(0);
  SetList({{1, 1}, {5, 0}, {20, 3}, {34, 1}, {36, 0x100000000ull}, {99, 1}});
  EnumerateAchievements(kS);
  for (int k = 0; k < kAchievementCount; ++k) {
    // In these definitions entry k is achievement k + 1, so the ids 1, 20, 34 and 36 are the
    // indices 0, 19, 33 and 35. Index 4 is listed but locked and stays 0.
    const bool held = k == 0 || k == 19 || k == 33 || k == 35;
    EXPECT_EQ(Table().entries[k].unlocked, held ? 1 : 0) << "achievement " << k + 1;
    EXPECT_EQ(Table().entries[k].marked, 0) << k;
  }
}

}  // namespace
