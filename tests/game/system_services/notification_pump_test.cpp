/*
 * Posts console notifications, runs the pump and checks what it leaves in the SystemServices block
 * and the add-on content list. A posted notification has no effect on that state until the next
 * Pump, and state carries over from one pump to the next. The sign-in tests depend on this order:
 * a system screen opens and the active user's name is remembered, the sign-in changes, and a
 * sign-in notification is then judged against what was remembered.
 */
#include <array>

#include "console/xnotify.h"
#include "system_services_test.h"

namespace {

using namespace game;
using console::PostNotification;
using vk8test::SystemServicesTest;

class NotificationPump : public SystemServicesTest {
 protected:
  void SetUp() override {
    SystemServicesTest::SetUp();
    SetActive(0);
    InitSystemNotifications(kS);
  }
  static void Pump() { PumpSystemNotifications(kS); }
  static void Post(uint32_t id, uint32_t parameter) { PostNotification(id, parameter); }
};

TEST_F(NotificationPump, InitialisationCreatesTheListenerAndClearsTheState) {
  // Filling the block with 0xAA first proves that a field reading 0 afterwards was written by the
  // initialisation, and that one still reading 0xAAAAAAAA was not touched.
  std::memset(&S(), 0xAA, sizeof(SystemServices));
  SignInPlayer(2, console::kSignedInOnline, "Two", 2);
  fakes_.Add(kXGetLanguageAddress, [](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 4; });
  InitSystemNotifications(kS);
  const SystemServices& s = S();
  EXPECT_NE(s.listener, 0u);
  EXPECT_EQ(console::NotificationPosition(), 6u);
  EXPECT_EQ(s.language, 4u);
  EXPECT_EQ(s.storageDevice, 0u);
  EXPECT_EQ(s.signInChanged, 0u);
  EXPECT_EQ(s.signInWatch, 0u);
  for (uint32_t w : s.clearedWords) EXPECT_EQ(w, 0u);
  EXPECT_EQ(s.liveConnected, 0u);
  EXPECT_EQ(s.liveConnectionChanged, 0u);
  EXPECT_EQ(s.linkState, 0u);
  EXPECT_EQ(s.linkDown, 0u);
  EXPECT_EQ(s.invitePending, 0u);
  EXPECT_EQ(s.inviteUser, -1);
  EXPECT_EQ(s.voiceChatAway, 1u);
  EXPECT_EQ(Name(s.userName), "");
  EXPECT_EQ(Name(s.rememberedName), "");
  // These are sign-in states by controller: 0 is signed out, 1 signed in locally, 2 online.
  // Controller 2 has the online sign-in made above.
  const uint32_t known[4] = {1, 0, 2, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.knownSignInState[i], known[i]) << i;
  // What the pump refreshes is left to it.
  EXPECT_EQ(s.signInState[0], 0xAAAAAAAAu);
  EXPECT_EQ(s.settingsSize, 0xAAAAAAAAu);

  // Without the host's replacement the console's own language answers.
  fakes_.Clear();
  InstallServiceRoutines();
  InitSystemNotifications(kS);
  EXPECT_EQ(S().language, 1u);
}

TEST_F(NotificationPump, SystemScreensSetTheShowingWordAndRememberWhoWasSignedIn) {
  SignInPlayer(0, console::kSignedInLocally, "Driver", 1);
  Post(console::kNotifySystemUi, 1);
  Pump();
  EXPECT_EQ(S().systemUiShowing, 1u);
  EXPECT_EQ(Name(S().rememberedName), "Driver");
  // Controller 1 goes online while the screen is up. Closing the screen brings the known sign-in
  // states up to date but keeps the name taken when it opened.
  SetSignin(1, console::kSignedInOnline);
  Post(console::kNotifySystemUi, 0);
  Pump();
  EXPECT_EQ(S().systemUiShowing, 0u);
  EXPECT_EQ(Name(S().rememberedName), "Driver");
  EXPECT_EQ(S().knownSignInState[1], 2u);

  // Nobody signed in when the next screen opens: the name is forgotten.
  SetSignin(0, console::kNotSignedIn);
  Post(console::kNotifySystemUi, 1);
  Pump();
  EXPECT_EQ(Name(S().rememberedName), "");
  EXPECT_EQ(S().knownSignInState[0], 0u);

  // A screen the game opens shows through the pump until it is answered.
  SetSignin(0, console::kSignedInLocally);
  console::SetScreenAnswer(console::ScreenAnswer::kPending);
  ASSERT_EQ(OpenGamerCardUi(kS, 0x99), 0u);
  Pump();
  EXPECT_EQ(S().systemUiShowing, 1u);
  EXPECT_EQ(Name(S().rememberedName), "Driver");
  // A second pump with the answer still pending shows that pumping alone does not clear the
  // showing word.
  Pump();
  EXPECT_EQ(S().systemUiShowing, 1u);
  ASSERT_TRUE(console::AnswerScreen(console::ScreenAnswer::kAccept));
  Pump();
  EXPECT_EQ(S().systemUiShowing, 0u);
}

// One sign-in notification after a system screen opened on the active user.
struct SigninCase {
  const char* name;
  int8_t active;
  uint32_t state_at_screen;  // 0: nobody signed in when the screen opened
  uint32_t state_after;
  const char* name_after;
  // Goes into signInWatch after the initialisation, which would clear it.
  uint32_t watch;
  // The active controller's index plus one marks the change as that user's own. It is not a bit
  // mask: with controller 1 active, 2 counts but 3 does not. With 0, the remembered name and the
  // watch word decide.
  uint32_t parameter;
  uint32_t changed;
  // The known state moves only in the watched rows where the same person is still signed in, such
  // as 1 to 2 on going online. When the change counts, it keeps its old value.
  uint32_t known_after;
};

TEST_F(NotificationPump, SignInNotificationsDecideWhetherTheChangeCounts) {
  const SigninCase cases[] = {
      {"same user, same state", 0, 1, 1, "Driver", 1, 0, 0, 1},
      {"another user's parameter", 1, 1, 0, "Driver", 1, 3, 0, 1},
      {"the active user's parameter", 1, 1, 0, "Driver", 1, 2, 1, 1},
      {"signed out, unwatched", 0, 1, 0, "Driver", 0, 1, 1, 1},
      {"someone else signed in, unwatched", 0, 1, 1, "Other", 0, 0, 0, 1},
      {"someone else signed in, watched", 0, 1, 1, "Other", 1, 0, 1, 1},
      {"went online, watched", 0, 1, 2, "Driver", 1, 0, 0, 2},
      {"went offline, watched", 0, 2, 1, "Driver", 1, 0, 0, 1},
      {"went online, unwatched", 0, 1, 2, "Driver", 0, 0, 0, 1},
      {"nobody was signed in, watched", 0, 0, 1, "Driver", 1, 0, 1, 0},
      {"nobody was signed in, unwatched", 0, 0, 1, "Driver", 0, 0, 0, 0},
  };
  for (const SigninCase& c : cases) {
    console::ResetUserServices();
    SetSignin(0, console::kNotSignedIn);
    SetActive(c.active);
    SignInPlayer(c.active, c.state_at_screen, "Driver", 5);
    // Initialising after the sign-in makes the known state equal state_at_screen; the screen
    // opened next stores the name. Only then may the sign-in change, or there would be nothing to
    // compare it with.
    InitSystemNotifications(kS);
    Post(console::kNotifySystemUi, 1);
    Pump();
    SignInPlayer(c.active, c.state_after, c.name_after, 5);
    S().signInWatch = c.watch;
    Post(console::kNotifySigninChanged, c.parameter);
    Pump();
    EXPECT_EQ(S().signInChanged, c.changed) << c.name;
    EXPECT_EQ(S().knownSignInState[c.active], c.known_after) << c.name;
    S().signInChanged = 0;
  }
}

TEST_F(NotificationPump, ASignInBackByTheSamePersonPassesOnlyWithoutAConnection) {
  for (uint32_t connected : {0u, 1u}) {
    console::ResetUserServices();
    SignInPlayer(0, console::kSignedInLocally, "Driver", 5);
    SignInPlayer(2, console::kSignedInLocally, "Two", 6);
    InitSystemNotifications(kS);
    // Set after the initialisation, which clears both words.
    S().liveConnected = connected;
    S().signInWatch = 1;
    Post(console::kNotifySystemUi, 1);
    Pump();
    // Signed out while the screen showed, then back in as the same person.
    SetSignin(0, console::kNotSignedIn);
    // Closing the screen while controller 0 is signed out records its known state as 0. The return
    // is therefore a change from 0 to 1, even though the remembered name still matches.
    Post(console::kNotifySystemUi, 0);
    Pump();
    SetSignin(0, console::kSignedInLocally);
    Post(console::kNotifySigninChanged, 1);
    Pump();
    // Without a connection user 2, still signed in locally, lets it pass.
    EXPECT_EQ(S().signInChanged, connected) << connected;
    EXPECT_EQ(S().knownSignInState[0], 0u);
  }
}

TEST_F(NotificationPump, WhileASignInChangeIsPendingEveryFrameForgetsStorageAndSaveState) {
  SetActive(1);
  SetSignin(0, console::kNotSignedIn);
  AddOnContentList& list = *rex::GuestRef<AddOnContentList>(kAddOnContentList);
  // Puts non-zero values back into the fields before a pump, so a later 0 must come from that pump
  // and not from an earlier one.
  auto dirty = [&] {
    S().storageDevice = 5;
    list.state = 2;
    list.stepCount = 3;
    list.userIndex = 9;
    std::memset(list.packPresent, 1, sizeof(list.packPresent));
    std::memset(list.descriptorPresent, 1, sizeof(list.descriptorPresent));
    list.descriptors[0][0] = 0x77;
    S().liveConnectionChanged = 1;
  };
  // With no change pending, the pump must leave all of this alone.
  dirty();
  Pump();
  EXPECT_EQ(S().storageDevice, 5u);
  EXPECT_EQ(list.state, 2u);

  S().signInChanged = 1;
  // Two frames show that the clearing is repeated: the pump leaves signInChanged at 1, so the
  // state is wiped again until something else resets that word.
  for (int frame = 0; frame < 2; ++frame) {
    dirty();
    Pump();
    EXPECT_EQ(S().storageDevice, 0u);
    EXPECT_EQ(list.state, 0u);
    EXPECT_EQ(list.stepCount, 0u);
    // The list is handed to the active controller, 1, in place of the 9 written by dirty.
    EXPECT_EQ(list.userIndex, 1);
    for (uint8_t b : list.packPresent) EXPECT_EQ(b, 0);
    for (uint8_t b : list.descriptorPresent) EXPECT_EQ(b, 0);
    // Only the presence flags are cleared; the descriptor bytes stay, so they mean nothing without
    // their flag.
    EXPECT_EQ(list.descriptors[0][0], 0x77);
    // Nobody is signed in on controller 1 and there is no connection.
    EXPECT_EQ(S().liveConnectionChanged, 0u);
    EXPECT_EQ(S().signInChanged, 1u);
  }
  // A signed-in user, or a connection, keeps the connection change.
  SetSignin(1, console::kSignedInLocally);
  dirty();
  Pump();
  EXPECT_EQ(S().liveConnectionChanged, 1u);
  SetSignin(1, console::kNotSignedIn);
  // No refill is needed here: the connection change is still 1 from the pump before, and
  // signInChanged is still pending.
  S().liveConnected = 1;
  Pump();
  EXPECT_EQ(S().liveConnectionChanged, 1u);
}

TEST_F(NotificationPump, ConnectionNotificationsFollowTheConnection) {
  struct Step {
    uint32_t watch, status;
    uint32_t connected, changed;
  } steps[] = {
      {1, console::kConnectionEstablished, 1, 1},
      {1, console::kConnectionEstablished, 1, 0},  // no change the second time
      {1, 0x80151000, 0, 1},
      {1, 0x80151001, 0, 0},
      {0, console::kConnectionEstablished, 1, 0},  // not remembered unwatched
      {0, 0, 0, 0},
  };
  // The rows build on one another, since the connection state carries over; the second row reports
  // no change only because the first connected. The changed word is reset before each post so that
  // it tells of that step alone.
  for (const Step& step : steps) {
    S().signInWatch = step.watch;
    S().liveConnectionChanged = 0;
    Post(console::kNotifyConnectionChanged, step.status);
    Pump();
    EXPECT_EQ(S().liveConnected, step.connected) << std::hex << step.status;
    EXPECT_EQ(S().liveConnectionChanged, step.changed) << std::hex << step.status;
  }
}

TEST_F(NotificationPump, AnAcceptedInvitationIsFetchedAndKept) {
  std::array<uint8_t, console::kInviteRecordSize> record{};
  // Distinct bytes, 0x80, 0x81 and so on, make a shifted or short copy show up in the comparison.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(0x80 + i);
  console::AcceptInvitation(2, record);
  Pump();
  EXPECT_EQ(S().invitePending, 1u);
  EXPECT_EQ(S().inviteUser, 2);
  EXPECT_EQ(0, std::memcmp(&S().inviteInfo, record.data(), record.size()));

  // A fetch that fails leaves the record as it was.
  S().invitePending = 0;
  // The user and the pending word follow the notification whatever the fetch gives: inviteUser
  // becomes 3 while inviteInfo still holds the bytes fetched for user 2.
  Post(console::kNotifyInviteAccepted, 3);
  Pump();
  EXPECT_EQ(S().invitePending, 1u);
  EXPECT_EQ(S().inviteUser, 3);
  EXPECT_EQ(0, std::memcmp(&S().inviteInfo, record.data(), record.size()));
}

TEST_F(NotificationPump, LinkVoiceAndOtherNotifications) {
  Post(console::kNotifyLinkStateChanged, 1);
  Pump();
  EXPECT_EQ(S().linkState, 1u);
  EXPECT_EQ(S().linkDown, 0u);
  Post(console::kNotifyLinkStateChanged, 0);
  Pump();
  EXPECT_EQ(S().linkState, 0u);
  EXPECT_EQ(S().linkDown, 1u);
  // The value already held changes nothing.
  S().linkDown = 7;
  Post(console::kNotifyLinkStateChanged, 0);
  Pump();
  EXPECT_EQ(S().linkDown, 7u);
  // A new value of 5 sets linkDown to 1 just as 0 did, so the word does not depend on the link
  // state being exactly 0. The 7 above survived because an unchanged value is skipped.
  Post(console::kNotifyLinkStateChanged, 5);
  Pump();
  EXPECT_EQ(S().linkDown, 1u);

  Post(console::kNotifyVoiceChatAway, 0);
  Pump();
  EXPECT_EQ(S().voiceChatAway, 0u);

  // Others are read and dropped; several are drained in one pump.
  SystemServices before = S();
  Post(0x02000004, 1);
  Post(0x0000000B, 1);
  // Posted last, so the 3 arrives only if the same pump read past the two notifications it
  // ignores.
  Post(console::kNotifyVoiceChatAway, 3);
  Pump();
  EXPECT_EQ(S().voiceChatAway, 3u);
  // Put back to its value in the snapshot, so the comparison of the whole block finds a change in
  // any other field.
  S().voiceChatAway = 0;
  EXPECT_EQ(0, std::memcmp(&before, &S(), sizeof(SystemServices)));
}

TEST_F(NotificationPump, EveryPumpRefreshesTheSignInStates) {
  SignInPlayer(3, console::kSignedInOnline, "Three", 3);
  SetSignin(0, console::kNotSignedIn);
  // Nothing is posted in this test: signInState is read afresh by the pump itself, unlike
  // knownSignInState, which waits for a notification.
  Pump();
  const uint32_t states[4] = {0, 0, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(S().signInState[i], states[i]) << i;
  SetSignin(3, console::kSignedInLocally);
  Pump();
  EXPECT_EQ(S().signInState[3], 1u);
}

}  // namespace
