// The join handshake's and the session start's edges: who may join, the
// order of the introductions, the joiner's request and time-out, the start
// without members, repeated start messages and the registrant check.
#include <cstring>
#include <string>
#include <vector>

#include "console/online_services.h"
#include "console/timing.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_send.h"
#include "session_consoles.h"

namespace {

using namespace game;

// Fixed guest addresses for a hand-built message and for the registration results; SetUp claims
// both before a test stores to them.
constexpr uint32_t kMessage = 0x40200000;
constexpr uint32_t kResults = 0x40300000;

// The tests call the message handlers directly on the host's or the client's transport and read
// the answer from its queue of pending reliable messages, so nothing has to be delivered between
// the consoles.
class JoinStart : public vk8test::SessionConsoles {
 protected:
  void SetUp() override {
    vk8test::SessionConsoles::SetUp();
    Claim(kMessage, 0x1000);
    Claim(kResults, 0x1000);
    T(host_).gameType = 1;  // a standard game takes players at any time
    Slots(8, 0);
  }
  // The host's slots: its own private one filled, nobody else yet.
  void Slots(uint32_t publicOpen, uint32_t privateOpen) {
    T(host_).publicSlotsOpen = publicOpen;
    T(host_).privateSlotsOpen = privateOpen;
    T(host_).publicSlotsFilled = 0;
    T(host_).privateSlotsFilled = 1;
  }
  static uint32_t Request(uint64_t id, uint32_t privateFlag) {
    // Every request is built in the same memory, so it is cleared first and the header written
    // afterwards. Only one request can exist at a time.
    std::memset(GuestToHost(kMessage), 0, kMaxMessageWireLength);
    PrepareMessageOfType(kMessage, kMessageTypeJoinRequest);
    Store<uint64_t>(kMessage + 76, id);
    Store<uint32_t>(kMessage + 84, privateFlag);
    // The same for every request, whatever sender address the caller hands to the handler, which
    // lets a test tell the two addresses apart.
    Store<uint32_t>(kMessage + 8, 0x7F000005);  // its network address
    return kMessage;
  }
  // The host's pending reliable messages: type and destination, in order.
  std::vector<std::pair<uint8_t, uint32_t>> Pending(uint32_t t) const {
    std::vector<std::pair<uint8_t, uint32_t>> out;
    for (uint32_t i = 0; i < PendingReliableCount(Channel(t)); ++i) {
      // Each record keeps the guest address of its message; the type is the byte at +2 of that
      // message.
      const ReliableRecord& r = ReliableRecordAt(PendingReliableRecord(Channel(t), i));
      out.emplace_back(Load<uint8_t>(r.message + 2), r.address);
    }
    return out;
  }
  // The user id an announcement pending at `i` names.
  uint64_t Announced(uint32_t t, uint32_t i) const {
    return Load<uint64_t>(ReliableRecordAt(PendingReliableRecord(Channel(t), i)).message + 76);
  }
  uint32_t ReplyResult(uint32_t t) const {
    // Reads the newest message, so at least one must be pending and the reply must be the last one
    // queued. That holds for refusals and for a join into an empty list; with members listed,
    // introductions follow the reply.
    const uint32_t n = PendingReliableCount(Channel(t));
    return Load<uint32_t>(ReliableRecordAt(PendingReliableRecord(Channel(t), n - 1)).message + 8);
  }
};

TEST_F(JoinStart, AvailabilityCountsPrivateSlotsOnlyForAPrivateRequest) {
  struct Case {
    // Two open private slots do not help a public request, which gets 1, while a private request
    // takes one and gets 0. With nothing open, the private request is refused too.
    uint32_t publicOpen, privateOpen, privateFlag, result;
  } const cases[] = {{0, 2, 0, 1}, {0, 2, 1, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.publicOpen << " " << c.privateOpen << " " << c.privateFlag);
    // Emptied for each case, because the same user id would otherwise be found in the list and
    // answered with 3.
    SetMembers(host_, {});
    Slots(c.publicOpen, c.privateOpen);
    HandleJoinRequest(host_, Request(0x50, c.privateFlag), 0x7F000005);
    EXPECT_EQ(ReplyResult(host_), c.result);
    EXPECT_EQ(MemberCount(host_), c.result == 0 ? 1u : 0u);
  }
  // A listed user: 3 even with room, and no second record.
  SetMembers(host_, {{0x50, 0x7F000005, "Listed"}});
  Slots(4, 0);
  HandleJoinRequest(host_, Request(0x50, 0), 0x7F000005);
  EXPECT_EQ(ReplyResult(host_), 3u);
  EXPECT_EQ(MemberCount(host_), 1u);
  // A ranked session takes players only while its hosting has begun.
  T(host_).gameType = 0;
  T(host_).peerNetwork.table.block.sessionState = 13;
  HandleJoinRequest(host_, Request(0x51, 0), 0x7F000006);
  EXPECT_EQ(ReplyResult(host_), 4u);
  // A console that hosts nothing: 2.
  HandleJoinRequest(client_, Request(0x52, 0), kOtherAddress);
  EXPECT_EQ(ReplyResult(client_), 2u);
}

TEST_F(JoinStart, TheNewMemberAndEachListedOneAreIntroducedInListOrder) {
  SetMembers(host_, {});
  HandleJoinRequest(host_, Request(0x50, 0), 0x7F000005);
  EXPECT_EQ(Pending(host_), (std::vector<std::pair<uint8_t, uint32_t>>{{1, 0x7F000005}})) << "no one to introduce";
  SetMembers(host_, {{kClientId, kClientAddress, "Client"}, {kOtherId, kOtherAddress, "Other"}, {0x40, 0x7F000007, "Fifth"}});
  Slots(2, 0);
  // Drops what the first join left queued, so index 0 below is the reply to the second one.
  DestroyReliableChannel(Channel(host_));
  // A private request with no private slot open: it is accepted on one of the two public slots.
  HandleJoinRequest(host_, Request(0x60, 1), 0x7F000008);
  using P = std::pair<uint8_t, uint32_t>;
  // The reply comes first. Then each listed member gives a pair: that member announced to the
  // newcomer, and the newcomer announced to that member. For the client this is index 1, sent to
  // 0x7F000008 and naming kClientId, then index 2, sent to kClientAddress and naming 0x60.
  EXPECT_EQ(Pending(host_), (std::vector<P>{{1, 0x7F000008}, {2, 0x7F000008}, {2, kClientAddress}, {2, 0x7F000008},
                                            {2, kOtherAddress}, {2, 0x7F000008}, {2, 0x7F000007}}));
  const uint64_t announced[] = {kClientId, 0x60, kOtherId, 0x60, 0x40, 0x60};
  // Shifted by one to step over the reply at index 0.
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(Announced(host_, i + 1), announced[i]) << i;
  // The new member's announcement carries its private flag as one byte.
  EXPECT_EQ(Load<uint8_t>(ReliableRecordAt(PendingReliableRecord(Channel(host_), 2)).message + 96), 1);
  EXPECT_EQ(MemberCount(host_), 4u);
  // The send address is the one passed to the handler, while the secure address comes from the
  // address inside the request, so the two differ.
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 3)).sendAddress, 0x7F000008u);
  EXPECT_EQ(SessionMemberAt(MemberAt(host_, 3)).secureAddress, 0x7F000005u) << "from its network address";
}

TEST_F(JoinStart, RepliesMapToJoinResults) {
  struct Case {
    // Refusals only. Replies 5 and 7 both end as result 9, so the reply code cannot be recovered
    // from the result.
    uint32_t reply, result;
  } const cases[] = {{1, 5}, {2, 6}, {3, 10}, {4, 3}, {5, 9}, {7, 9}};
  for (const Case& c : cases) {
    std::memset(GuestToHost(kMessage), 0, kMaxMessageWireLength);
    PrepareMessageOfType(kMessage, kMessageTypeJoinReply);
    Store<uint32_t>(kMessage + 8, c.reply);
    EXPECT_EQ(HandleJoinReply(client_, kMessage, kHostAddress), c.result) << c.reply;
  }
  EXPECT_EQ(T(client_).localJoined, 0) << "a refusal joins nothing";
}

TEST_F(JoinStart, TheJoinRequestCarriesTheNameCutTo15AndTimesOutAfter10000Ms) {
  // The request takes its name and user id from the signed-in profile, so this must be set before
  // joining. The name has 19 characters, more than the message can hold.
  console::UserProfile p;
  p.signin_state = console::kSignedInOnline;
  p.xuid = kClientId;
  p.name = "ABCDEFGHIJKLMNOPQRS";
  console::SetUserProfile(0, p);
  Claim(0x40400000, 60);
  std::memset(GuestToHost(0x40400000), 0, 60);
  // The session information has the session id at +0 and the host's address at +8; the rest stays
  // zero.
  Store<uint64_t>(0x40400000, 0x1234);
  Store<uint32_t>(0x40400008, kHostAddress);
  // Empties the queue, so the join request is record 0.
  DestroyReliableChannel(Channel(client_));
  JoinSessionByInfo(client_, 0x40400000, 1);
  ASSERT_EQ(PendingReliableCount(Channel(client_)), 1u);
  const uint32_t request = ReliableRecordAt(PendingReliableRecord(Channel(client_), 0)).message;
  std::string name;
  // The name field is 16 two-byte units at +44 and ends at +76, where the user id begins. Fifteen
  // letters leave the last unit for the terminator; without it the loop would collect 16.
  for (uint32_t i = 0; i < 16; ++i) {
    const uint16_t unit = Load<uint16_t>(request + 44 + 2 * i);
    if (unit == 0) break;
    name.push_back(char(unit));
  }
  EXPECT_EQ(name, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(Load<uint64_t>(request + 76), kClientId);
  EXPECT_EQ(Load<uint32_t>(request + 84), 1u);
  EXPECT_EQ(T(client_).localMember.privateFlag, 1u);
  EXPECT_EQ(T(client_).secondMember.sendAddress, kHostAddress);
  // The limit is exclusive: at exactly 10,000 ms the join is still waiting, and one millisecond
  // later it fails.
  AdvanceMs(10000);
  EXPECT_EQ(PollJoinRequest(client_), 0u) << "10,000 ms";
  AdvanceMs(1);
  EXPECT_EQ(PollJoinRequest(client_), 4u) << "10,001 ms";
  // A session delete while joining fails the join.
  JoinSessionByInfo(client_, 0x40400000, 0);
  // Set after the second join has begun, so the poll sees the delete in the middle of a join that
  // has not timed out.
  T(client_).deleteState = kDeletePending;
  EXPECT_EQ(PollJoinRequest(client_), 3u);
  // An address that cannot be resolved sends nothing: 2.
  Store<uint32_t>(0x40400008, 0);
  // Earlier requests are still queued, so the count is compared with this one and not with zero.
  const uint32_t pending = PendingReliableCount(Channel(client_));
  JoinSessionByInfo(client_, 0x40400000, 0);
  EXPECT_EQ(T(client_).joinState, 2u);
  EXPECT_EQ(PendingReliableCount(Channel(client_)), pending);
}

TEST_F(JoinStart, TheGameTypeChoosesTheJoinFlags) {
  Claim(0x40400000, 0x4000);
  struct Case {
    int32_t gameType;
    // Type 0 is the ranked one and has 16 more than the others (62 = 46 + 16); types 1 and 5 share
    // a value.
    uint32_t flags;
  } const cases[] = {{0, 62}, {1, 46}, {5, 46}};
  for (const Case& c : cases) {
    std::memset(GuestToHost(0x40400000), 0, 8 + 894);
    // A result list with one entry: the count at +0, the address of the first result at +4, and
    // the result itself from +8, beginning with its session id and host address.
    Store<uint32_t>(0x40400000, 1);
    Store<uint32_t>(0x40400004, 0x40400008);
    Store<uint64_t>(0x40400008, 0x77);
    Store<uint32_t>(0x40400010, kHostAddress);
    Store<uint32_t>(0x40400008 + 60, 3);  // open public
    Store<uint32_t>(0x40400008 + 72, 1);  // filled private
    T(client_).searchResults = 0x40400000;
    T(client_).searchSize = 8 + 894;
    // Clears the recorded calls, so the last one belongs to this case.
    console::ResetOnlineServices();
    JoinSessionFromSearch(client_, 0, c.gameType, 0);
    const std::vector<console::SessionCallRecord> calls = console::SessionCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().call, console::SessionCall::kCreate);
    EXPECT_EQ(calls.back().flags, c.flags) << c.gameType;
    EXPECT_EQ(T(client_).joinState, 0u);
  }
  // Outside the results found: 3, nothing sent.
  console::ResetOnlineServices();
  // The list has one result, so index 1 is the first one outside it.
  JoinSessionFromSearch(client_, 1, 1, 0);
  EXPECT_EQ(T(client_).joinState, 3u);
  EXPECT_TRUE(console::SessionCalls().empty());
  T(client_).searchResults = 0;
}

TEST_F(JoinStart, AHostWithoutMembersStartsAfterTenSecondsOrAtOnceOnAConfirmation) {
  console::UserProfile p;
  p.signin_state = console::kSignedInOnline;
  p.xuid = kHostId;
  p.name = "Host";
  console::SetUserProfile(0, p);
  CreateHostSession(host_, 3, 2, 0, 1, 0);
  // The session must really exist before the start, because the registration further down works on
  // its handle.
  ASSERT_EQ(PollHostSessionCreate(host_), 1u);
  SetMembers(host_, {});
  RequestSessionStart(host_);
  const uint32_t sent = PacketsSent(host_);
  SendSessionStart(host_);
  EXPECT_EQ(PacketsSent(host_), sent) << "nobody to tell";
  // With nobody to tell, the host still enters phase 3 and waits; it does not go straight on to
  // registering.
  EXPECT_EQ(T(host_).startPhase, 3u);
  // One millisecond past the ten seconds.
  AdvanceMs(10001);
  CheckStartTimeout(host_);
  EXPECT_EQ(T(host_).startPhase, 4u);
  // Put back by hand to try the second way out of the wait, where a confirmation ends it without
  // any time passing.
  T(host_).startPhase = 3;
  HandleStartConfirm(host_, kMessage, kClientAddress);
  EXPECT_EQ(T(host_).startPhase, 4u) << "an empty list counts as all confirmed";
  // Registered, but with nobody to start with: 6, and idle again.
  BeginStartRegistration(host_);
  EXPECT_EQ(GetSessionStartStatus(host_), 6u);
  EXPECT_EQ(T(host_).startPhase, 0u);
  EXPECT_NE(T(host_).registrationResults, 0u);
  EXPECT_EQ(T(host_).registrationSize, console::kRegistrationResultsSize);
  // Without a console session the registration cannot start: 4.
  const int32_t handle = T(host_).sessionHandle;
  T(host_).sessionHandle = -1;
  BeginStartRegistration(host_);
  EXPECT_EQ(GetSessionStartStatus(host_), 4u);
  T(host_).sessionHandle = handle;
  // Resetting returns the status to 0 and leaves no registration results behind.
  ResetSessionRequests(host_);
  EXPECT_EQ(GetSessionStartStatus(host_), 0u);
  EXPECT_EQ(T(host_).registrationResults, 0u);
}

TEST_F(JoinStart, AMemberIgnoresAStartWhileRegisteringAndRegistersAgainAfterwards) {
  const uint32_t start = kMessage;
  // From phase 2 to 5 a start is already under way, so a repeated message must leave the phase
  // alone. The loop below covers the others, 0, 1 and 6, from which the member goes to phase 4.
  for (uint32_t phase : {2u, 3u, 4u, 5u}) {
    T(client_).startPhase = phase;
    HandleStartMessage(client_, start, kHostAddress);
    EXPECT_EQ(T(client_).startPhase, phase);
  }
  for (uint32_t phase : {0u, 1u, 6u}) {
    T(client_).startPhase = phase;
    HandleStartMessage(client_, start, kHostAddress);
    EXPECT_EQ(T(client_).startPhase, 4u) << phase;
  }
  // On the host a finished start begins again with another confirmation.
  T(host_).startPhase = 6;
  // Every member is marked as confirmed, so the single confirmation below completes the set and
  // the host need not wait for the others.
  for (uint32_t i = 0; i < MemberCount(host_); ++i) SessionMemberAt(MemberAt(host_, i)).startConfirmed = 1;
  HandleStartConfirm(host_, start, kClientAddress);
  EXPECT_EQ(T(host_).startPhase, 4u);
}

TEST_F(JoinStart, TheRegistrantCheckTakesOneToSixteenRegistrantsInsideTheBuffer) {
  // Registrants of 24 bytes at +8, their ids after them.
  auto results = [&](uint32_t count, std::vector<uint64_t> ids) {
    std::memset(GuestToHost(kResults), 0, 0x1000);
    Store<uint32_t>(kResults, count);
    Store<uint32_t>(kResults + 4, kResults + 8);
    // With two registrants the ids begin at 8 + 48 = 56, and the second registrant's id pointer,
    // at 8 + 24 + 16 = 48, holds the address 8 bytes after that.
    const uint32_t idsAt = kResults + 8 + 24 * count;
    for (uint32_t i = 0; i < count; ++i) {
      Store<uint32_t>(kResults + 8 + 24 * i + 16, idsAt + 8 * i);
      // Registrants beyond the given list get ids from 0x9000 up, which match no member.
      Store<uint64_t>(idsAt + 8 * i, i < ids.size() ? ids[i] : 0x9000 + i);
    }
    T(host_).registrationResults = kResults;
    T(host_).registrationSize = 0x1000;
    // 1 is the value that remains when the check passes, so the expectations below see only what a
    // failure writes.
    T(host_).startStatus = 1;
  };
  struct Case {
    // The limits are tried on both sides. Seventeen registrants with their ids take 8 + 17 * 32 =
    // 552 bytes and fit in the buffer, so it is the count that is refused.
    uint32_t count;
    uint32_t status;
  } const cases[] = {{0, 8}, {1, 1}, {16, 1}, {17, 8}};
  for (const Case& c : cases) {
    // The list is built again for each case, because the check marks members as departed.
    SetMembers(host_, {{kClientId, kClientAddress, "Client"}, {kOtherId, kOtherAddress, "Other"}});
    // The client is named twice and the other member third. A count of 1 therefore leaves the
    // other out, while a count of 16 includes both, and the repeated id does no harm.
    results(c.count, {kClientId, kClientId, kOtherId});
    CheckRegistrants(host_);
    EXPECT_EQ(T(host_).startStatus, c.status) << c.count;
    if (c.status == 1) {
      EXPECT_EQ(SessionMemberAt(MemberAt(host_, 0)).departed, 0) << c.count;
      // One registrant names only the client: the other is departed.
      EXPECT_EQ(SessionMemberAt(MemberAt(host_, 1)).departed, c.count == 1 ? 1 : 0) << c.count;
    }
  }
  // An id pointer outside the buffer: 8.
  SetMembers(host_, {{kClientId, kClientAddress, "Client"}});
  results(2, {kClientId, kClientId});
  // This is the second registrant's id pointer; it now points 0x2000 into a buffer of 0x1000
  // bytes. The first registrant stays valid, so the check has to look at each pointer.
  Store<uint32_t>(kResults + 8 + 24 + 16, kResults + 0x2000);
  CheckRegistrants(host_);
  EXPECT_EQ(T(host_).startStatus, 8u);
  // On a client: 7.
  T(client_).startStatus = 1;
  CheckRegistrants(client_);
  EXPECT_EQ(T(client_).startStatus, 7u);
  // The results lie in memory claimed by the test, so the pointer is dropped before the teardown.
  T(host_).registrationResults = 0;
}

}  // namespace
