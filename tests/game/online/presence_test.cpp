/*
 * Calls the presence setters and reads back what the console stored for the signed-in user.
 * Contexts and properties are looked up by user id, and property values are also checked in the
 * guest memory words that belong to them. The second half changes sign-in states to show when a
 * setter must leave everything as it was.
 */
#include "game/online/presence.h"

#include <functional>
#include <optional>
#include <vector>

#include "online_user_fixture.h"

namespace {

using namespace game;

class PresenceTest : public vk8test::OnlineUserTest {
 protected:
  void SetUp() override {
    OnlineUserTest::SetUp();
    // Room for seven 4-byte words, as many as there are property ids from 0x10000013 to
    // 0x10000019.
    Claim(kPresencePropertyWords, 28);
  }
  std::optional<uint32_t> Ctx(uint32_t id) { return console::StoredUserContext(own_, id); }
  // Gives no value when the property is unset or is not four bytes long. The bytes are joined with
  // the highest first, so FF FF FF F9 reads as -7; they are widened to unsigned before shifting so
  // that a high top byte cannot overflow a signed int.
  std::optional<int32_t> Prop(uint32_t id) {
    auto bytes = console::StoredUserProperty(own_, id);
    if (!bytes || bytes->size() != 4) return std::nullopt;
    return int32_t(uint32_t((*bytes)[0]) << 24 | uint32_t((*bytes)[1]) << 16 | uint32_t((*bytes)[2]) << 8 | (*bytes)[3]);
  }
};

TEST_F(PresenceTest, EachSetterPublishesItsContextsAndPropertiesAndThenItsPresence) {
  // All cases run on one user and stored values persist, so values are chosen to differ between
  // cases. The last two cases show that the third argument selects the presence, 2 for the value 3
  // and 11 for 0, while property 0x10000018 is stored either way.
  struct Case {
    const char* name;
    std::function<void()> call;
    uint32_t presence;
    std::vector<std::pair<uint32_t, uint32_t>> contexts;
    std::vector<std::pair<uint32_t, int32_t>> properties;
  } cases[] = {
      {"1 with context 5", [] { SetPresence1WithContext5(6, -7); }, 1, {{5, 6}}, {{0x10000013, -7}}},
      {"4 with context 2", [] { SetPresence4WithContext2(8); }, 4, {{2, 8}}, {}},
      {"5 with context 2", [] { SetPresence5WithContext2(9); }, 5, {{2, 9}}, {}},
      {"3 with property 19", [] { SetPresence3WithProperty19(12); }, 3, {}, {{0x10000019, 12}}},
      {"7 with context 6", [] { SetPresence7WithContext6(13); }, 7, {{6, 13}}, {}},
      {"10", [] { SetPresence10(); }, 10, {}, {}},
      {"2 with five properties", [] { SetPresenceWithProperty14(21, 22, 3, 24, 25); }, 2, {},
       {{0x10000014, 21}, {0x10000015, 22}, {0x10000018, 3}, {0x10000016, 24}, {0x10000017, 25}}},
      {"11 with five properties", [] { SetPresenceWithProperty14(31, 32, 0, 34, 35); }, 11, {},
       {{0x10000014, 31}, {0x10000015, 32}, {0x10000018, 0}, {0x10000016, 34}, {0x10000017, 35}}},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(Ctx(kPresenceContext), c.presence) << c.name;
    for (const auto& [id, value] : c.contexts) EXPECT_EQ(Ctx(id), value) << c.name << " context " << id;
    for (const auto& [id, value] : c.properties) {
      EXPECT_EQ(Prop(id), value) << c.name << " property " << std::hex << id;
      EXPECT_EQ(ReadBE<int32_t>(PresencePropertyWord(id)), value) << c.name << " word " << std::hex << id;
    }
  }
}

TEST_F(PresenceTest, Property19OnlyForAPositiveValueAndNothingWithoutAnOnlineUser) {
  SetPresence3WithProperty19(5);
  SetPresence3WithProperty19(0);
  // A value of 0 selects presence 9 instead of 3 and leaves the property at the 5 stored before.
  EXPECT_EQ(Ctx(kPresenceContext), 9u);
  EXPECT_EQ(Prop(0x10000019), 5);
  SetPresence3WithProperty19(-4);
  EXPECT_EQ(Ctx(kPresenceContext), 9u);
  EXPECT_EQ(Prop(0x10000019), 5);
  // Signed in locally only: nothing is set.
  SetSignin(0, console::kSignedInLocally);
  SetPresence10();
  SetPresenceWithProperty14(1, 1, 1, 1, 1);
  SetSignin(0, console::kSignedInOnline);
  EXPECT_EQ(Ctx(kPresenceContext), 9u);
  EXPECT_EQ(Prop(0x10000014), std::nullopt);
  // The active player's user not online, another user online: still nothing.
  SignInPlayer(1, console::kSignedInOnline, "Second", 0x0009000000000222);
  SetSignin(0, console::kSignedInLocally);
  SetPresence10();
  // The setter follows the active player's user and does not fall back to another user who is
  // online.
  EXPECT_EQ(console::StoredUserContext(0x0009000000000222, kPresenceContext), std::nullopt);
  SetSignin(0, console::kSignedInOnline);
  EXPECT_EQ(Ctx(kPresenceContext), 9u);
}

}  // namespace
