/*
 * Checks the user calls: names, sign-in state, privileges, profile settings and achievement
 * enumeration. Tests set up profiles with SignInPlayer and EditUser, place arguments in guest
 * memory as big-endian words, make the call and read the results back from kOut or kBuffer.
 * Profile reads first answer the size they need and fill the buffer on a second call. When a call
 * is given an overlapped record it answers kErrorIoPending, and the outcome is read from the
 * record. HoldRequests and CompleteHeldRequests separate the call from its completion.
 */
#include "console/xuser.h"

#include <string>

#include "console/handles.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "rex/cvar.h"
#include "user_services_fixture.h"

namespace {

using namespace console;
using vk8test::UserServicesTest;

constexpr uint32_t kOut = 0x40002000;       // output words
constexpr uint32_t kIds = 0x40002100;       // setting identifiers
constexpr uint32_t kXuids = 0x40002200;     // player identifiers
constexpr uint32_t kSize = 0x40002300;      // size word
constexpr uint32_t kXuserRequest = 0x40002400;   // overlapped record
constexpr uint32_t kBuffer = 0x40003000;    // results (4 KiB)

class XUser : public UserServicesTest {
 protected:
  void SetUp() override {
    UserServicesTest::SetUp();
    // Runs to 0x40002500, so this one claim also covers kIds, kXuids, kSize and kXuserRequest.
    Claim(kOut, 0x500);
    Claim(kBuffer, 0x1000);
    // Places the setting identifiers 100 to 103 in a row; a test that passes a count of 1 or 2
    // uses the first of them.
    for (uint32_t k = 0; k < 4; ++k) WriteBE<uint32_t>(kIds + 4 * k, 100 + k);
  }
  // The records follow an 8-byte header that holds their count and their address.
  XUserProfileSetting& Setting(uint32_t n) { return rex::GuestRef<XUserProfileSetting>(kBuffer + 8)[n]; }
  XOverlapped& Request() { return *rex::GuestRef<XOverlapped>(kXuserRequest); }
};

TEST(GamerName, LoginNamesBecomeNamesOfAtMost15Bytes) {
  // Control bytes are dropped, and a name left with nothing becomes "Player". The limit counts
  // bytes, not characters: 13 letters and a two-byte character make exactly 15 and are kept, while
  // after 14 letters the same character would need byte 16. The z behind it is not moved up to
  // fill the gap.
  struct Case {
    std::string login;
    std::string name;
  } cases[] = {
      {"alice", "alice"},
      {"", "Player"},
      {"\x01\x7F", "Player"},
      {"bob\tby", "bobby"},
      {"abcdefghijklmnopqrst", "abcdefghijklmno"},
      // A two-byte character across the 15-byte cut is left out whole.
      {"abcdefghijklmn\xC3\xA9z", "abcdefghijklmn"},
      {"abcdefghijklm\xC3\xA9z", "abcdefghijklm\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(GamerNameFromLogin(c.login), c.name) << c.login;
  EXPECT_EQ(GetUserProfile(0).name, LocalPlayerName());
}

TEST_F(XUser, ProfileNameSettingTakesThePlaceOfTheLoginName) {
  // Taken before the setting changes, as the name to expect once the setting is cleared.
  const std::string login_name = LocalPlayerName();
  auto flag = rex::cvar::FindFlag("user_profile_name");
  ASSERT_TRUE(flag);
  ASSERT_TRUE(flag->set_from_text("Night Driver With A Long Name"));
  // The setting is cut at 15 bytes just as a login name is.
  EXPECT_EQ(LocalPlayerName(), "Night Driver Wi");
  ASSERT_TRUE(flag->set_from_text(""));
  EXPECT_EQ(LocalPlayerName(), login_name);
}

TEST_F(XUser, UserCallsAnswerForEachSlot) {
  SignInPlayer(2, kSignedInOnline, "Racer", 0x0009000000000002ull);
  // Grants a single privilege, so that 254 is found and 253, asked for at the end, is not.
  EditUser(2, [](UserProfile& p) { p.privileges = {254}; });
  const std::string local = GetUserProfile(0).name;

  // The last three fields are compared only when the status is success; in the other rows they are
  // fillers.
  struct Case {
    uint32_t user;
    uint32_t state;
    uint32_t status;  // of the calls that need a signed-in user
    uint64_t xuid;
    std::string name;
    uint32_t privileged;
  } cases[] = {
      {0, kSignedInLocally, kErrorSuccess, kLocalPlayerXuid, local, 0},
      {1, kNotSignedIn, kErrorNotLoggedOn, 0, "", 0},
      {2, kSignedInOnline, kErrorSuccess, 0x0009000000000002ull, "Racer", 1},
      {4, kNotSignedIn, kErrorInvalidParameter, 0, "", 0},
      {0xFFFFFFFF, kNotSignedIn, kErrorInvalidParameter, 0, "", 0},
  };
  for (const Case& c : cases) {
    // Marks all three outputs afresh for each user: the identifier at kOut, the name at kOut + 8
    // and the privilege word at kOut + 32. A refused call must leave the marks as they are, and a
    // result from the user before cannot pass for a new one.
    WriteBE<uint64_t>(kOut, 0x1111);
    WriteString(kOut + 8, "old");
    WriteBE<uint32_t>(kOut + 32, 7);
    // This call has no error status: an index out of range reads the same as an empty slot.
    EXPECT_EQ(XUserGetSigninState(c.user), c.state) << c.user;
    EXPECT_EQ(XUserGetXUID(c.user, kOut), c.status) << c.user;
    EXPECT_EQ(XUserGetName(c.user, kOut + 8, 16), c.status) << c.user;
    EXPECT_EQ(XUserCheckPrivilege(c.user, 254, kOut + 32), c.status) << c.user;
    if (c.status == kErrorSuccess) {
      EXPECT_EQ(ReadBE<uint64_t>(kOut), c.xuid);
      EXPECT_EQ(rex::ReadGuestString(kOut + 8, 16), c.name);
      EXPECT_EQ(ReadBE<uint32_t>(kOut + 32), c.privileged);
    } else {
      EXPECT_EQ(ReadBE<uint64_t>(kOut), 0x1111u);
      EXPECT_EQ(rex::ReadGuestString(kOut + 8, 16), "old");
      EXPECT_EQ(ReadBE<uint32_t>(kOut + 32), 7u);
    }
  }
  // Only the privileges granted count.
  EXPECT_EQ(XUserCheckPrivilege(2, 253, kOut + 32), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 32), 0u);
}

TEST_F(XUser, NamesAreCheckedAgainstTheBufferSize) {
  SignInPlayer(1, kSignedInLocally, "Fifteen_Letters", 5);
  WriteString(kOut, "untouched");
  // The name has 15 letters and needs 16 bytes with its terminator. A size of 15 is refused with
  // nothing written, not answered with a shortened name.
  EXPECT_EQ(XUserGetName(1, kOut, 15), kErrorInsufficientBuffer);
  EXPECT_EQ(rex::ReadGuestString(kOut), "untouched");
  EXPECT_EQ(XUserGetName(1, kOut, 16), kErrorSuccess);
  EXPECT_EQ(rex::ReadGuestString(kOut), "Fifteen_Letters");
  // A longer profile name is given out as its first 15 bytes.
  SignInPlayer(1, kSignedInLocally, "ANameLongerThanFifteen", 5);
  EXPECT_EQ(XUserGetName(1, kOut, 16), kErrorSuccess);
  EXPECT_EQ(rex::ReadGuestString(kOut), "ANameLongerThan");
  EXPECT_EQ(XUserGetName(1, 0, 16), kErrorInvalidParameter);
  EXPECT_EQ(XUserGetXUID(1, 0), kErrorInvalidParameter);
}

TEST_F(XUser, ProfileSettingsAnswerTheSizeThenFillTheRecords) {
  // Settings 101 and 103 are left out on purpose; they still get a record, with the value 0.
  EditUser(0, [](UserProfile& p) { p.settings = {{100, 7}, {102, 0xFFFFFFFF}}; });
  // The 8-byte header and four records of 40 bytes make 168.
  const uint32_t needed = 8 + 4 * 40;
  WriteBE<uint32_t>(kSize, 0);
  EXPECT_EQ(XUserReadProfileSettings(0, 0, 4, kIds, kSize, 0, 0), kErrorInsufficientBuffer);
  EXPECT_EQ(ReadBE<uint32_t>(kSize), needed);
  // A buffer one byte short is answered the same way.
  WriteBE<uint32_t>(kSize, needed - 1);
  EXPECT_EQ(XUserReadProfileSettings(0, 0, 4, kIds, kSize, kBuffer, 0), kErrorInsufficientBuffer);
  EXPECT_EQ(ReadBE<uint32_t>(kSize), needed);
  // The header is not written when the buffer is too small.
  EXPECT_EQ(ReadBE<uint32_t>(kBuffer), 0u);
  // The size does not depend on who is read.
  WriteBE<uint32_t>(kSize, 0);
  // User 3 is signed out, yet the answer is the size and not kErrorNotLoggedOn: the size is
  // settled before the user is looked at.
  EXPECT_EQ(XUserReadProfileSettings(0, 3, 4, kIds, kSize, 0, 0), kErrorInsufficientBuffer);
  EXPECT_EQ(ReadBE<uint32_t>(kSize), needed);
  WriteBE<uint64_t>(kXuids, 0x99);
  // The size word already holds the 168 needed, so it is the missing buffer that makes this a size
  // query. No player has identifier 0x99, and that too goes unreported until a read has a buffer.
  EXPECT_EQ(XUserReadProfileSettingsByXuid(0, 0, 1, kXuids, 4, kIds, kSize, 0, 0), kErrorInsufficientBuffer);

  // The size word holds the 168 answered before, so this buffer is exactly large enough.
  ASSERT_EQ(XUserReadProfileSettings(0, 0, 4, kIds, kSize, kBuffer, 0), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kBuffer), 4u);
  // The second header word is the guest address of the first record.
  EXPECT_EQ(ReadBE<uint32_t>(kBuffer + 4), kBuffer + 8);
  const uint32_t values[4] = {7, 0, 0xFFFFFFFF, 0};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Setting(k).settingId, 100 + k);
    EXPECT_EQ(Setting(k).xuid, kLocalPlayerXuid);
    EXPECT_EQ(Setting(k).userIndex, 0u);
    // Reads the value by its byte position, 32 into each record, which pins the guest layout apart
    // from the structure's own fields. For the third record that is 8 + 80 + 32 = 120.
    EXPECT_EQ(ReadBE<uint32_t>(kBuffer + 8 + 40 * k + 32), values[k]) << k;
  }
}

TEST_F(XUser, ProfileSettingsByIdentifierGoPlayerByPlayer) {
  SignInPlayer(3, kSignedInOnline, "Other", 0x77);
  EditUser(3, [](UserProfile& p) { p.settings = {{101, 5}}; });
  WriteBE<uint64_t>(kXuids, 0x77);
  WriteBE<uint64_t>(kXuids + 8, kLocalPlayerXuid);
  WriteBE<uint32_t>(kSize, 0x1000);
  // Two players with two settings each give four records, all of one player's before the next: 0
  // and 1 belong to 0x77, 2 and 3 to the local player. Players come in the order asked, not in
  // slot order.
  ASSERT_EQ(XUserReadProfileSettingsByXuid(0, 0, 2, kXuids, 2, kIds, kSize, kBuffer, 0), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kBuffer), 4u);
  EXPECT_EQ(Setting(0).xuid, 0x77u);
  // The slot where the player was found, not the index of the requesting user, which is 0.
  EXPECT_EQ(Setting(0).userIndex, 3u);
  EXPECT_EQ(Setting(1).value, 5u);
  EXPECT_EQ(Setting(2).xuid, kLocalPlayerXuid);
  EXPECT_EQ(Setting(3).settingId, 101u);
  // The local player has no setting 101; the 5 of the other player must not carry over.
  EXPECT_EQ(Setting(3).value, 0u);

  // One unknown player fails the whole read, although the first identifier is still known.
  WriteBE<uint64_t>(kXuids + 8, 0x99);
  EXPECT_EQ(XUserReadProfileSettingsByXuid(0, 0, 2, kXuids, 2, kIds, kSize, kBuffer, 0), kErrorNoSuchUser);
}

TEST_F(XUser, ProfileReadsRefuseBadArgumentsAndSignedOutUsers) {
  // The size and the player identifier are good in each row, so a refusal can only come from the
  // row's own values.
  WriteBE<uint32_t>(kSize, 0x1000);
  WriteBE<uint64_t>(kXuids, kLocalPlayerXuid);
  // The read by identifier asks nothing of its requesting user but the index.
  struct Case {
    uint32_t user, count, ids, size, status, by_xuid_status;
  } cases[] = {
      {1, 4, kIds, kSize, kErrorNotLoggedOn, kErrorIoPending},
      {4, 4, kIds, kSize, kErrorInvalidParameter, kErrorInvalidParameter},
      {0, 0, kIds, kSize, kErrorInvalidParameter, kErrorInvalidParameter},
      {0, 33, kIds, kSize, kErrorInvalidParameter, kErrorInvalidParameter},
      {0, 4, 0, kSize, kErrorInvalidParameter, kErrorInvalidParameter},
      {0, 4, kIds, 0, kErrorInvalidParameter, kErrorInvalidParameter},
  };
  // Both calls are given an overlapped record, yet a refusal comes back as the return value itself
  // and not as pending. The buffer is checked between the two calls because in the first row the
  // second one is accepted.
  for (const Case& c : cases) {
    WriteBE<uint32_t>(kBuffer, 0);
    EXPECT_EQ(XUserReadProfileSettings(0, c.user, c.count, c.ids, c.size, kBuffer, kXuserRequest), c.status) << c.user;
    EXPECT_EQ(ReadBE<uint32_t>(kBuffer), 0u);
    EXPECT_EQ(XUserReadProfileSettingsByXuid(0, c.user, 1, kXuids, c.count, c.ids, c.size, kBuffer, kXuserRequest),
              c.by_xuid_status)
        << c.user;
  }
  EXPECT_EQ(XUserReadProfileSettingsByXuid(0, 0, 0, kXuids, 4, kIds, kSize, kBuffer, 0), kErrorInvalidParameter);
  EXPECT_EQ(XUserReadProfileSettingsByXuid(0, 0, 17, kXuids, 4, kIds, kSize, kBuffer, 0), kErrorInvalidParameter);
}

TEST_F(XUser, OverlappedReadsPendUntilCompleted) {
  EditUser(0, [](UserProfile& p) { p.settings = {{100, 3}}; });
  WriteBE<uint32_t>(kSize, 0x1000);
  // Completed at once: the call still answers pending, the record has ended.
  ASSERT_EQ(XUserReadProfileSettings(0, 0, 1, kIds, kSize, kBuffer, kXuserRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorSuccess);
  EXPECT_EQ(Setting(0).value, 3u);

  // While requests are held the record stays pending, until CompleteHeldRequests ends them and
  // returns how many there were.
  HoldRequests(true);
  ASSERT_EQ(XUserReadProfileSettings(0, 0, 1, kIds, kSize, kBuffer, kXuserRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorIoPending);
  EXPECT_EQ(CompleteHeldRequests(), 1u);
  EXPECT_EQ(Request().status, kErrorSuccess);
  EXPECT_EQ(Request().extendedError, 0u);
  // The request was completed once and is no longer held.
  EXPECT_EQ(CompleteHeldRequests(), 0u);
}

// Gives user 0 four achievements with identifiers 1 to 4. The second has an unlock time with only
// its high word set, the third one with only its low word set, so swapped halves would show.
class Achievements : public XUser {
 protected:
  void SetUp() override {
    XUser::SetUp();
    EditUser(0, [](UserProfile& p) {
      p.achievements = {{1, 0}, {2, 0x0000000100000000ull}, {3, 5}, {4, 0}};
    });
  }
  // Unlike the setting records, the items start at the very beginning of the buffer.
  XAchievementDetails& Item(uint32_t n) { return rex::GuestRef<XAchievementDetails>(kBuffer)[n]; }
  // Creates an enumerator over count items from the zero-based position first. It leaves the
  // needed size in kSize and the handle in kOut, which is why the tests take the item count at
  // kOut + 4. The check is EXPECT_EQ because the ASSERT forms cannot be used in a function that
  // returns a value.
  uint32_t Enumerator(uint32_t first, uint32_t count, uint64_t xuid = 0) {
    EXPECT_EQ(XUserCreateAchievementEnumerator(0, 0, xuid, 0xFFFFFFFF, first, count, kSize, kOut), kErrorSuccess);
    return ReadBE<uint32_t>(kOut);
  }
};

TEST_F(Achievements, AnEnumeratorGivesItsWindowOnceThenNoMore) {
  uint32_t e = Enumerator(1, 2);
  // Two items of 36 bytes and 4 more bytes for the text behind them, 76 in all.
  EXPECT_EQ(ReadBE<uint32_t>(kSize), 2 * 36 + 4u);
  ASSERT_EQ(XEnumerate(e, kBuffer, 0x1000, kOut + 4, 0), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4), 2u);
  EXPECT_EQ(Item(0).id, 2u);
  // The unlock time is split with its high word first: 0x0000000100000000 reads as 1, then 0.
  EXPECT_EQ(Item(0).unlockTime[0], 1u);
  EXPECT_EQ(Item(0).unlockTime[1], 0u);
  EXPECT_EQ(Item(1).id, 3u);
  EXPECT_EQ(Item(1).unlockTime[1], 5u);
  // The texts are one empty text after the items.
  EXPECT_EQ(Item(1).label, kBuffer + 72);
  EXPECT_EQ(rex::ReadGuestString(Item(1).description), "");
  EXPECT_EQ(XEnumerate(e, kBuffer, 0x1000, kOut + 4, 0), kErrorNoMoreFiles);
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4), 0u);
  EXPECT_EQ(CloseHandle(e), 1u);
  EXPECT_EQ(XEnumerate(e, kBuffer, 0x1000, kOut + 4, 0), kErrorInvalidHandle);
  EXPECT_EQ(CloseHandle(e), 0u);

  // A window past the end lists nothing; one that runs over is cut.
  EXPECT_EQ(XEnumerate(Enumerator(4, 36), kBuffer, 0x1000, kOut + 4, 0), kErrorNoMoreFiles);
  // Position 2 is the achievement with identifier 3, so only two of the 36 asked for are left.
  ASSERT_EQ(XEnumerate(Enumerator(2, 36), kBuffer, 0x1000, kOut + 4, 0), kErrorSuccess);
  EXPECT_EQ(ReadBE<uint32_t>(kOut + 4), 2u);
}

TEST_F(Achievements, BuffersAndArgumentsAreChecked) {
  uint32_t e = Enumerator(0, 36);
  // The size needed follows the four items there are, not the 36 asked for: 4 * 36 + 4 = 148, and
  // 147 is refused. A refusal does not use up the window, so the same enumerator still succeeds
  // below.
  EXPECT_EQ(XEnumerate(e, kBuffer, 4 * 36 + 3, kOut + 4, 0), kErrorInsufficientBuffer);
  EXPECT_EQ(XEnumerate(e, 0, 0x1000, kOut + 4, 0), kErrorInvalidParameter);
  EXPECT_EQ(XEnumerate(e, kBuffer, 4 * 36 + 4, kOut + 4, 0), kErrorSuccess);

  struct Case {
    uint32_t user;
    uint64_t xuid;
    uint32_t count;
    uint32_t handle;
    uint32_t status;
  } cases[] = {
      {1, 0, 36, kOut, kErrorNotLoggedOn},
      {4, 0, 36, kOut, kErrorInvalidParameter},
      {0, 0x1234, 36, kOut, kErrorNoSuchUser},
      {0, 0, 0, kOut, kErrorInvalidParameter},
      {0, 0, 257, kOut, kErrorInvalidParameter},
      {0, 0, 36, 0, kErrorInvalidParameter},
      {0, kLocalPlayerXuid, 36, kOut, kErrorSuccess},
  };
  // No row passes an address for the size, and the last one still succeeds, so that output is
  // optional.
  for (const Case& c : cases) {
    EXPECT_EQ(XUserCreateAchievementEnumerator(0, c.user, c.xuid, 0, 0, c.count, 0, c.handle), c.status) << c.user;
  }
}

TEST_F(Achievements, AnOverlappedEnumerationEndsInTheRecord) {
  HoldRequests(true);
  // No address is given for the item count; it arrives as the result in the record.
  ASSERT_EQ(XEnumerate(Enumerator(0, 36), kBuffer, 0x1000, 0, kXuserRequest), kErrorIoPending);
  EXPECT_EQ(Request().status, kErrorIoPending);
  CompleteHeldRequests();
  EXPECT_EQ(Request().status, kErrorSuccess);
  EXPECT_EQ(Request().result, 4u);
}

TEST(Overlapped, ExtendedErrorsAreFailureCodesOfTheStatus) {
  EXPECT_EQ(ExtendedErrorOf(kErrorSuccess), 0u);
  // The status fills the low 16 bits under 0x8007, as in a Win32 HRESULT: 1223 is 0x04C7, and 18
  // below is 0x0012. Success stays 0 and gets no prefix.
  EXPECT_EQ(ExtendedErrorOf(kErrorCancelled), 0x800704C7u);
  EXPECT_EQ(ExtendedErrorOf(kErrorNoMoreFiles), 0x80070012u);
}

}  // namespace
