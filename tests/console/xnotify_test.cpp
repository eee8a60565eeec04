/*
 * Posts notifications and checks what each listener hands back, either one at a time through
 * XNotifyGetNext or all together through the fixture's Drain. A listener's area mask decides what
 * enters its queue, and posting order decides what leaves it. The last connection status outlives
 * its posting and is told to listeners made later. Reads deliver the identifier and the parameter
 * as big-endian words at two guest addresses.
 */
#include "console/xnotify.h"

#include "console/handles.h"
#include "user_services_fixture.h"

namespace {

using namespace console;
using vk8test::UserServicesTest;
using vk8test::Notices;

constexpr uint32_t kId = 0x40005000;
constexpr uint32_t kParameter = 0x40005004;

class Notifications : public UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    // One claim of 8 bytes covers both output words, since kParameter is kId + 4.
    Claim(kId, 8);
  }
};

TEST_F(Notifications, ListenersTakeTheAreasTheyAskedFor) {
  uint32_t system = XNotifyCreateListener(kNotifyAreaSystem);
  uint32_t both = XNotifyCreateListener(kNotifyAreaSystem | kNotifyAreaOnline | kNotifyAreaCustom);
  ASSERT_NE(system, 0u);
  ASSERT_NE(both, system);
  // A mask that names no area makes no listener and gives handle 0.
  EXPECT_EQ(XNotifyCreateListener(0), 0u);

  PostNotification(kNotifySigninChanged, 1);
  PostNotification(kNotifyConnectionChanged, kConnectionEstablished);
  PostNotification(kNotifySystemUi, 1);
  PostNotification(0x0A000001, 3);  // an area neither asked for
  EXPECT_EQ(Drain(system), (Notices{{kNotifySigninChanged, 1}, {kNotifySystemUi, 1}}));
  EXPECT_EQ(Drain(both), (Notices{{kNotifySigninChanged, 1}, {kNotifyConnectionChanged, kConnectionEstablished},
                                  {kNotifySystemUi, 1}}));
  // Once closed, a listener takes nothing.
  PostNotification(kNotifySystemUi, 0);
  // Closed with the notification above still queued, so the failed read below comes from the
  // closed handle and not from an empty queue.
  EXPECT_EQ(CloseHandle(system), 1u);
  EXPECT_EQ(XNotifyGetNext(system, 0, kId, kParameter), 0u);
}

// A listener made after the connection changed is told the last status
// first (the online service signs in before the game listens); one that
// does not listen to the online area is not, and nothing is told before
// any status was posted.
TEST_F(Notifications, ALaterListenerIsToldTheLastConnectionStatus) {
  // Listens from before the first status, so it collects all four notifications below, repeats
  // included.
  const uint32_t before = XNotifyCreateListener(kNotifyAreaSystem | kNotifyAreaOnline);
  EXPECT_EQ(Drain(before), Notices{}) << "no status yet";
  PostNotification(kNotifyConnectionChanged, kConnectionEstablished);
  PostNotification(kNotifyConnectionChanged, 0);
  PostNotification(kNotifyConnectionChanged, kConnectionEstablished);
  PostNotification(kNotifySystemUi, 1);
  const uint32_t online = XNotifyCreateListener(kNotifyAreaSystem | kNotifyAreaOnline);
  const uint32_t system = XNotifyCreateListener(kNotifyAreaSystem);
  EXPECT_EQ(Drain(online), (Notices{{kNotifyConnectionChanged, kConnectionEstablished}}));
  EXPECT_EQ(Drain(system), Notices{});
  EXPECT_EQ(Drain(before), (Notices{{kNotifyConnectionChanged, kConnectionEstablished}, {kNotifyConnectionChanged, 0},
                                    {kNotifyConnectionChanged, kConnectionEstablished}, {kNotifySystemUi, 1}}));
  // A status of 0 replaces the stored one and is itself told to the next listener; it does not
  // count as having no status.
  PostNotification(kNotifyConnectionChanged, 0);
  EXPECT_EQ(Drain(XNotifyCreateListener(kNotifyAreaOnline)), (Notices{{kNotifyConnectionChanged, 0}})) << "the last one";
}

TEST_F(Notifications, AFilterTakesTheOldestOfItsIdentifier) {
  uint32_t l = XNotifyCreateListener(0x2F);
  PostNotification(kNotifySystemUi, 1);
  PostNotification(kNotifyLinkStateChanged, 1);
  PostNotification(kNotifyLinkStateChanged, 0);
  // The match lies behind a system notification and is the older of two, so parameter 1 comes out
  // and the other two stay queued.
  ASSERT_EQ(XNotifyGetNext(l, kNotifyLinkStateChanged, kId, kParameter), 1u);
  EXPECT_EQ(ReadBE<uint32_t>(kId), kNotifyLinkStateChanged);
  EXPECT_EQ(ReadBE<uint32_t>(kParameter), 1u);
  EXPECT_EQ(XNotifyGetNext(l, kNotifyVoiceChatAway, kId, kParameter), 0u);
  // Missing output addresses take nothing.
  EXPECT_EQ(XNotifyGetNext(l, 0, 0, kParameter), 0u);
  EXPECT_EQ(XNotifyGetNext(l, 0, kId, 0), 0u);
  EXPECT_EQ(XNotifyGetNext(0, 0, kId, kParameter), 0u);
  // The refused reads above removed nothing: both remaining notifications are still here, in
  // posting order.
  EXPECT_EQ(Drain(l), (Notices{{kNotifySystemUi, 1}, {kNotifyLinkStateChanged, 0}}));
}

TEST_F(Notifications, AFullListenerDropsItsOldest) {
  vk8test::LogCapture log;
  uint32_t l = XNotifyCreateListener(kNotifyAreaSystem);
  // The bound is inclusive, so one more than the limit is posted, with parameters 0 to the limit.
  // Only parameter 0 is pushed out, which leaves 1 at the front.
  for (uint32_t i = 0; i <= kNotificationQueueLimit; ++i) PostNotification(kNotifySystemUi, i);
  Notices taken = Drain(l);
  ASSERT_EQ(taken.size(), kNotificationQueueLimit);
  EXPECT_EQ(taken.front().second, 1u);
  EXPECT_EQ(taken.back().second, kNotificationQueueLimit);
  EXPECT_TRUE(log.Contains("dropped notification 00000009 (0)"));
}

TEST_F(Notifications, ThePopUpPositionIsKept) {
  XNotifyPositionUI(kNotifyPositionBottom | kNotifyPositionLeft);
  EXPECT_EQ(NotificationPosition(), 6u);
  // The position is part of the state that a reset puts back to 0.
  ResetUserServices();
  EXPECT_EQ(NotificationPosition(), 0u);
}

}  // namespace
