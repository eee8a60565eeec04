/*
 * Opens system screens through the XShow calls and checks the returned status, the recorded screen
 * request and the notifications around it. The answer set by SetScreenAnswer decides whether a
 * screen closes within the call or waits for AnswerScreen. One screen can be open at a time, so a
 * test that leaves one pending has to answer it before the next can open. Opening and closing
 * reach listener_ as a system notification with parameter 1, then 0. The device selector reports
 * its outcome in an overlapped record, not in its return value.
 */
#include "console/xui.h"

#include <functional>

#include "console/overlapped.h"
#include "console/status.h"
#include "console/xnotify.h"
#include "user_services_fixture.h"

namespace {

using namespace console;
using vk8test::UserServicesTest;
using vk8test::Notices;

constexpr uint32_t kDevice = 0x40004000;
constexpr uint32_t kXuiRequest = 0x40004010;
constexpr uint32_t kRecord = 0x40004100;

const Notices kOpenedAndClosed = {{kNotifySystemUi, 1}, {kNotifySystemUi, 0}};

class SystemScreens : public UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    Claim(kDevice, 4);
    Claim(kXuiRequest, sizeof(XOverlapped));
    Claim(kRecord, kInviteRecordSize);
    // Made before any screen opens, so each test sees the notifications from its first screen
    // onwards.
    listener_ = XNotifyCreateListener(kNotifyAreaSystem);
  }
  // Refers to the record in guest memory itself, so each read sees the status as it stands at that
  // moment.
  XOverlapped& Request() { return *rex::GuestRef<XOverlapped>(kXuiRequest); }
  uint32_t listener_ = 0;
};

// A call that should open a screen, held as a function so that the loops decide when it runs. The
// name only labels failures.
struct ScreenCase {
  const char* name;
  std::function<uint32_t()> show;
  uint32_t status;  // of the call that opened it
  ScreenKind kind;
};

// One accepted call for each kind of screen. The selector alone answers pending, even when its
// screen has already closed, because its result goes to the record at kXuiRequest.
std::vector<ScreenCase> Screens() {
  return {
      {"sign-in", [] { return XShowSigninUI(1, 2); }, kErrorSuccess, ScreenKind::kSignin},
      {"gamer card", [] { return XShowGamerCardUI(0, 0x55); }, kErrorSuccess, ScreenKind::kGamerCard},
      {"player review", [] { return XShowPlayerReviewUI(0, 0x55); }, kErrorSuccess, ScreenKind::kPlayerReview},
      {"game invite", [] { return XShowGameInviteUI(0, 0, 0, 0); }, kErrorSuccess, ScreenKind::kGameInvite},
      {"device selector", [] { return XShowDeviceSelectorUI(0, 1, 512, 0, kDevice, kXuiRequest); }, kErrorIoPending,
       ScreenKind::kDeviceSelector},
  };
}

TEST_F(SystemScreens, EachScreenOpensAndClosesAtOnceByDefault) {
  for (const ScreenCase& c : Screens()) {
    EXPECT_EQ(c.show(), c.status) << c.name;
    // LastScreen still tells of a screen that has closed, while OpenScreen is back to kNone.
    EXPECT_EQ(LastScreen().kind, c.kind) << c.name;
    EXPECT_EQ(OpenScreen().kind, ScreenKind::kNone) << c.name;
    // Draining also empties the queue, so the next case starts with no notifications left over.
    EXPECT_EQ(Drain(listener_), kOpenedAndClosed) << c.name;
  }
}

TEST_F(SystemScreens, APendingScreenStaysOpenUntilAnsweredAndKeepsOthersOut) {
  SetScreenAnswer(ScreenAnswer::kPending);
  for (const ScreenCase& c : Screens()) {
    EXPECT_EQ(c.show(), c.status) << c.name;
    EXPECT_EQ(OpenScreen().kind, c.kind) << c.name;
    EXPECT_EQ(Drain(listener_), (Notices{{kNotifySystemUi, 1}})) << c.name;
    // While it is open no other screen opens.
    EXPECT_EQ(XShowSigninUI(1, 1), kErrorBusy) << c.name;
    // Pending is no answer: it is refused and the screen stays open, which the cancel on the next
    // line relies on.
    EXPECT_FALSE(AnswerScreen(ScreenAnswer::kPending));
    EXPECT_TRUE(AnswerScreen(ScreenAnswer::kCancel)) << c.name;
    EXPECT_EQ(Drain(listener_), (Notices{{kNotifySystemUi, 0}})) << c.name;
  }
  // With no screen open there is nothing to answer.
  EXPECT_FALSE(AnswerScreen(ScreenAnswer::kAccept));
}

TEST_F(SystemScreens, TheDeviceSelectorEndsItsRequestWithTheChoice) {
  SetScreenAnswer(ScreenAnswer::kPending);
  // Cleared first, so that the device found here after accepting must have been written by the
  // answer.
  WriteBE<uint32_t>(kDevice, 0);
  // The byte count lies wholly above the low 32 bits; cut to one word it would read as 0.
  ASSERT_EQ(XShowDeviceSelectorUI(2, 1, 512, uint64_t{300} << 32, kDevice, kXuiRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorIoPending);
  const ScreenRequest asked = OpenScreen();
  EXPECT_EQ(asked.user, 2u);
  EXPECT_EQ(asked.content_type, 1u);
  EXPECT_EQ(asked.content_flags, 512u);
  EXPECT_EQ(asked.bytes_requested, uint64_t{300} << 32);
  ASSERT_TRUE(AnswerScreen(ScreenAnswer::kAccept));
  EXPECT_EQ(Request().status, kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kDevice), kHostStorageDevice);

  // Backing out leaves the device word alone and ends the request cancelled.
  WriteBE<uint32_t>(kDevice, 0);
  // The answer is now set beforehand, so the request has already ended when the call returns, yet
  // the call still answers pending.
  SetScreenAnswer(ScreenAnswer::kCancel);
  ASSERT_EQ(XShowDeviceSelectorUI(0, 1, 512, 0, kDevice, kXuiRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorCancelled);
  EXPECT_EQ(Request().extendedError, ExtendedErrorOf(kErrorCancelled));
  EXPECT_EQ(ReadBE<uint32_t>(kDevice), 0u);
}

TEST_F(SystemScreens, AnAcceptedSignInScreenSignsTheLocalPlayerIn) {
  // User 0 starts signed in, so it is signed out first. This change posts nothing to the listener,
  // as the drain below shows.
  SetSignin(0, kNotSignedIn);
  SetScreenAnswer(ScreenAnswer::kCancel);
  ASSERT_EQ(XShowSigninUI(1, 1), kErrorSuccess);
  EXPECT_EQ(GetUserProfile(0).signin_state, kNotSignedIn);
  EXPECT_EQ(Drain(listener_), kOpenedAndClosed);

  SetScreenAnswer(ScreenAnswer::kAccept);
  ASSERT_EQ(XShowSigninUI(1, 1), kErrorSuccess);
  EXPECT_EQ(GetUserProfile(0).signin_state, kSignedInLocally);
  // The sign-in change is posted while the screen is still open, between the opening and the
  // closing notification.
  EXPECT_EQ(Drain(listener_), (Notices{{kNotifySystemUi, 1}, {kNotifySigninChanged, 1}, {kNotifySystemUi, 0}}));

  // Already signed in: nothing changes.
  ASSERT_EQ(XShowSigninUI(1, 1), kErrorSuccess);
  EXPECT_EQ(Drain(listener_), kOpenedAndClosed);
}

TEST_F(SystemScreens, BadArgumentsAndSignedOutUsersOpenNothing) {
  // User indexes run from 0 to 3. A slot in that range with nobody signed in gives
  // kErrorNotLoggedOn; an index outside it is an invalid parameter.
  struct Case {
    const char* name;
    std::function<uint32_t()> show;
    uint32_t status;
  } cases[] = {
      {"no panes", [] { return XShowSigninUI(0, 1); }, kErrorInvalidParameter},
      {"five panes", [] { return XShowSigninUI(5, 1); }, kErrorInvalidParameter},
      {"card of nobody", [] { return XShowGamerCardUI(0, 0); }, kErrorInvalidParameter},
      {"card for signed-out", [] { return XShowGamerCardUI(1, 5); }, kErrorNotLoggedOn},
      {"card for no user", [] { return XShowGamerCardUI(0xFFFFFFFF, 5); }, kErrorInvalidParameter},
      {"review for signed-out", [] { return XShowPlayerReviewUI(3, 5); }, kErrorNotLoggedOn},
      {"invite for signed-out", [] { return XShowGameInviteUI(2, 0, 0, 0); }, kErrorNotLoggedOn},
      {"invite without list", [] { return XShowGameInviteUI(0, 0, 2, 0); }, kErrorInvalidParameter},
      {"selector without record", [] { return XShowDeviceSelectorUI(0, 1, 512, 0, kDevice, 0); },
       kErrorInvalidParameter},
      {"selector without device word", [] { return XShowDeviceSelectorUI(0, 1, 512, 0, 0, kXuiRequest); },
       kErrorInvalidParameter},
      {"selector for no user", [] { return XShowDeviceSelectorUI(4, 1, 512, 0, kDevice, kXuiRequest); },
       kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.show(), c.status) << c.name;
    // Nothing has opened since set-up, so even a screen that opened and closed at once would show
    // up here.
    EXPECT_EQ(LastScreen().kind, ScreenKind::kNone) << c.name;
  }
  EXPECT_TRUE(Drain(listener_).empty());
}

TEST_F(SystemScreens, AcceptedInvitationsAreFetchedByUser) {
  // Accepted invitations are posted to the online area, which listener_ does not take.
  uint32_t online = XNotifyCreateListener(kNotifyAreaOnline);
  EXPECT_EQ(XamInProcessRequestB(1, kRecord), kErrorNotFound);
  std::array<uint8_t, kInviteRecordSize> record{};
  // The bytes count up from 1, so a shifted copy or a record left unwritten would not compare
  // equal.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i + 1);
  AcceptInvitation(1, record);
  EXPECT_EQ(Drain(online), (Notices{{kNotifyInviteAccepted, 1}}));
  ASSERT_EQ(XamInProcessRequestB(1, kRecord), kErrorSuccess);
  EXPECT_EQ(0, std::memcmp(rex::GuestToHost(kRecord), record.data(), record.size()));
  // An invitation belongs to the user who accepted it; user 0 still has none.
  EXPECT_EQ(XamInProcessRequestB(0, kRecord), kErrorNotFound);
  EXPECT_EQ(XamInProcessRequestB(4, kRecord), kErrorInvalidParameter);
  EXPECT_EQ(XamInProcessRequestB(1, 0), kErrorInvalidParameter);
}

}  // namespace
