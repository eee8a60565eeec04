/*
 * Checks the call that records achievement writes from a guest list of user and id pairs, with the
 * answer given either at once or through an overlapped request. Each test lays pairs out in guest
 * memory with SetPairs, makes the call, then compares the request's status and extended error with
 * the recorded list. The status chosen for writes, the holding of requests and the recorded list
 * live outside the fixture class, so a test's later calls depend on what its earlier ones set.
 */
#include "console/achievement_writes.h"

#include "console/overlapped.h"
#include "console/status.h"
#include "user_services_fixture.h"

namespace {

using namespace console;
using vk8test::UserServicesTest;

constexpr uint32_t kPairs = 0x40002000;
constexpr uint32_t kRequest = 0x40002100;

class AchievementWriteCalls : public UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    Claim(kRequest, sizeof(XOverlapped));
  }
  // Each pair takes 8 bytes, user first and then id, both big-endian. The list starts 0x100 bytes
  // below the request, so it holds 32 pairs before it would overwrite it.
  void SetPairs(std::initializer_list<AchievementWrite> pairs) {
    uint32_t at = kPairs;
    for (const AchievementWrite& p : pairs) {
      WriteBE<uint32_t>(at, p.user);
      WriteBE<uint32_t>(at + 4, p.id);
      at += 8;
    }
  }
  XOverlapped& Request() { return *rex::GuestRef<XOverlapped>(kRequest); }
};

TEST_F(AchievementWriteCalls, WritesAreRecordedAndEndWithTheChosenStatus) {
  SignInPlayer(2, kSignedInLocally, "Two", 2);
  SetPairs({{0, 4}, {2, 11}});
  EXPECT_EQ(XUserMessageB0008(2, kPairs, kRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorSuccess);
  EXPECT_EQ(XGetOverlappedExtendedError(kRequest), 0u);
  EXPECT_EQ(AchievementWrites(), (std::vector<AchievementWrite>{{0, 4}, {2, 11}}));

  // A failure chosen for the next writes; without a record the status is
  // the answer.
  SetAchievementWriteStatus(kErrorNotFound);
  SetPairs({{0, 5}});
  EXPECT_EQ(XUserMessageB0008(1, kPairs, kRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorNotFound);
  EXPECT_EQ(XGetOverlappedExtendedError(kRequest), ExtendedErrorOf(kErrorNotFound));
  EXPECT_EQ(XUserMessageB0008(1, kPairs, 0), kErrorNotFound);
  // Two writes from the first call and one from each failed call: a chosen failure changes the
  // answer, not the recording.
  EXPECT_EQ(AchievementWrites().size(), 4u);

  ResetUserServices();
  EXPECT_TRUE(AchievementWrites().empty());
  // The reset also puts the chosen status back to success.
  EXPECT_EQ(XUserMessageB0008(1, kPairs, 0), kErrorSuccess);
}

TEST_F(AchievementWriteCalls, HeldWritesStayPendingUntilCompleted) {
  HoldRequests(true);
  SetAchievementWriteStatus(kErrorCancelled);
  SetPairs({{0, 1}});
  EXPECT_EQ(XUserMessageB0008(1, kPairs, kRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorIoPending);
  EXPECT_EQ(XGetOverlappedExtendedError(kRequest), 0u);
  EXPECT_EQ(CompleteHeldRequests(), 1u);
  EXPECT_EQ(Request().status, kErrorCancelled);
  EXPECT_EQ(XGetOverlappedExtendedError(kRequest), ExtendedErrorOf(kErrorCancelled));
}

TEST_F(AchievementWriteCalls, BadListsAndSignedOutUsersWriteNothing) {
  // User 0 is signed in, slot 1 is empty and user 7 is out of range, at offsets 0, 8 and 16.
  SetPairs({{0, 1}, {1, 2}, {7, 3}});
  const struct {
    uint32_t count;
    uint32_t pairs;
    uint32_t status;
  } cases[] = {
      {0, kPairs, kErrorInvalidParameter},
      {1, 0, kErrorInvalidParameter},
      {2, kPairs, kErrorNotLoggedOn},  // slot 1 is empty
      {3, kPairs + 8, kErrorNotLoggedOn},
      {1, kPairs + 16, kErrorInvalidParameter},  // user 7
  };
  for (const auto& c : cases) {
    // The marker shows that a refused call leaves the request untouched. In the case of two pairs
    // the first is valid, yet the list stays empty, so one bad pair stops the whole call.
    WriteBE<uint32_t>(kRequest, 0x1234);
    EXPECT_EQ(XUserMessageB0008(c.count, c.pairs, kRequest), c.status) << c.count << " at " << c.pairs;
    EXPECT_EQ(Request().status, 0x1234u);
  }
  EXPECT_TRUE(AchievementWrites().empty());
}

}  // namespace
