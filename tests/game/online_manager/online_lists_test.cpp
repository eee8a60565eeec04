#include "game/online_manager/online_lists.h"

#include <cstring>

#include "console/status.h"
#include "game/online_manager/online_manager.h"
#include "game/session_transport/session_transport.h"
#include "online_user_fixture.h"

namespace {

using namespace game;

constexpr uint32_t kOnlineListsBlock = 0x40200000;
constexpr uint32_t kBlock2 = 0x40210000;
constexpr uint32_t kManager = 0x40220000;
constexpr uint32_t kTransport = 0x40221000;
constexpr uint32_t kResults = 0x40230000;
constexpr uint32_t kSlot = 0x40240000;

class OnlineLists : public vk8test::OnlineUserTest {
 protected:
  void SetUp() override {
    OnlineUserTest::SetUp();
    Claim(kOnlineListsBlock, sizeof(OnlineListBlock));
    Claim(kBlock2, sizeof(OnlineListBlock));
    Claim(kManager, sizeof(OnlineManagerBase));
    Claim(kTransport, sizeof(SessionTransport));
    Claim(kResults, 0x2000);
    Claim(kSlot, 4);
  }
  std::vector<uint64_t> Ids(uint32_t block) {
    std::vector<uint64_t> ids;
    for (uint32_t i = 0; i < ReadBE<uint32_t>(block + 19600); ++i) ids.push_back(ReadBE<uint64_t>(block + 196 * i));
    return ids;
  }
};

TEST_F(OnlineLists, TheFriendsListDropsPendingRequestsInOrderAndIsFoundById) {
  console::SetFriends(0, {{0xA0, "e0", 0}, {0xA1, "e1", 0x80000000}, {0xA2, "e2", 5},
                          {0xA3, "e3", 0x40000000}, {0xA4, "e4", 0x3FFFFFFF}});
  // Whatever the block held before is gone.
  std::memset(base() + kOnlineListsBlock, 0xEE, sizeof(OnlineListBlock));
  EXPECT_EQ(RefreshOnlineList(kOnlineListsBlock), kOnlineListsBlock);
  EXPECT_EQ(Ids(kOnlineListsBlock), (std::vector<uint64_t>{0xA0, 0xA2, 0xA4}));
  // The entries behind the count are zero.
  for (uint32_t i = 196 * 3; i < 19600; ++i) ASSERT_EQ(base()[kOnlineListsBlock + i], 0) << i;
  EXPECT_EQ(FindOnlineListEntry(kOnlineListsBlock, 0xA2), kOnlineListsBlock + 196);
  EXPECT_EQ(FindOnlineListEntry(kOnlineListsBlock, 0xA1), 0u);
  // The enumerator was closed: a second read works the same.
  EXPECT_EQ(QueryOnlineList(kBlock2, kBlock2 + 19600), 0u);
  EXPECT_EQ(Ids(kBlock2), Ids(kOnlineListsBlock));
}

TEST_F(OnlineLists, WithoutAnOnlineUserOrFriendsTheListIsEmpty) {
  console::SetFriends(0, {{0xA0, "e0", 0}});
  SignOut();
  std::memset(base() + kOnlineListsBlock, 0xEE, sizeof(OnlineListBlock));
  EXPECT_EQ(QueryOnlineList(kOnlineListsBlock, kOnlineListsBlock + 19600), 0u);
  EXPECT_TRUE(Ids(kOnlineListsBlock).empty());
  EXPECT_EQ(base()[kOnlineListsBlock + 19599], 0);
  // The count word is 0: nothing is read.
  Store<uint64_t>(kOnlineListsBlock, 0xA0);
  EXPECT_EQ(FindOnlineListEntry(kOnlineListsBlock, 0xA0), 0u);
  // Signed in, no friends: the enumeration's "no more" is success.
  SetSignin(0, console::kSignedInOnline);
  console::SetFriends(0, {});
  EXPECT_EQ(EnumerateFriendsList(0, kOnlineListsBlock, kOnlineListsBlock + 19600), 0u);
  EXPECT_TRUE(Ids(kOnlineListsBlock).empty());
  // A user index nobody is signed in on: the creation's error, list empty.
  EXPECT_EQ(EnumerateFriendsList(2, kOnlineListsBlock, kOnlineListsBlock + 19600), console::kErrorNotLoggedOn);
}

TEST_F(OnlineLists, AHostListensWithItsSessionIdAndAClientLooksUpTheHostsItFound) {
  // The manager's transport is in session 0x77; its search found two hosts,
  // the first of them this session.
  WriteBE<uint32_t>(kManager + kOnlineTransportOffset, kTransport);
  WriteBE<uint64_t>(kTransport + offsetof(SessionTransport, sessionInformation), 0x77);
  const uint32_t r0 = kResults + 0x100, r1 = kResults + 0x200, entries = kResults;
  WriteBE<uint64_t>(r0, 0x77);
  WriteBE<uint64_t>(r1, 0x88);
  WriteBE<uint32_t>(entries + 4, r0);
  WriteBE<uint32_t>(entries + 12, r1);
  WriteBE<int32_t>(kManager + offsetof(OnlineManagerBase, searchResultCount), 2);
  WriteBE<uint32_t>(kManager + offsetof(OnlineManagerBase, searchResults), entries);
  const uint32_t data = kResults + 0x400;
  WriteString(data, "session");
  EXPECT_EQ(StartQosListen(kManager, 13, 0, 8, data), 0u);
  EXPECT_EQ(StartQosLookup(kManager, kSlot), 0u);
  const uint32_t result = ReadBE<uint32_t>(kSlot);
  ASSERT_NE(result, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(result), 2u);
  EXPECT_EQ(ReadBE<uint32_t>(result + 4), 1u);  // the second host does not listen
  EXPECT_EQ(ReadBE<uint8_t>(result + 8) & console::kQosComplete, console::kQosComplete);
  EXPECT_EQ(ReadBE<uint16_t>(result + 8 + 2), kQosProbesPerHost);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + ReadBE<uint32_t>(result + 16)), "session");
  EXPECT_EQ(ReadBE<uint8_t>(result + 32), 0u);
  ReleaseQosResult(kManager, result);
  // Stopped (disable and release): no host answers.
  EXPECT_EQ(StartQosListen(kManager, 18, 0, 0, 0), 0u);
  StartQosLookup(kManager, kSlot);
  EXPECT_EQ(ReadBE<uint32_t>(ReadBE<uint32_t>(kSlot) + 4), 2u);
  ReleaseQosResult(kManager, ReadBE<uint32_t>(kSlot));
  // No search results: a lookup of 0 hosts.
  WriteBE<int32_t>(kManager + offsetof(OnlineManagerBase, searchResultCount), 0);
  EXPECT_EQ(StartQosLookup(kManager, kSlot), 0u);
  EXPECT_EQ(ReadBE<uint32_t>(ReadBE<uint32_t>(kSlot)), 0u);
  ReleaseQosResult(kManager, ReadBE<uint32_t>(kSlot));
}

}  // namespace
