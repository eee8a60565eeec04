/*
 * Pins the byte layout of session messages by building each one in claimed guest memory and
 * reading it back through the size, wire length and payload functions. A table test walks the
 * message types; a second test takes one buffer through the header functions in turn, each step
 * starting from the bytes the step before left.
 */
#include "game/session_transport/messages.h"

#include <cstring>
#include <vector>

#include "guest_test.h"

namespace {

using namespace game;

constexpr uint32_t kMessageFormatMessage = 0x40000000;

class MessageFormat : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    Claim(kMessageFormatMessage, 0x400);
  }
};

struct TypeCase {
  uint8_t type;
  // Zero except for type 13, whose size is 26 + 32 * count: 2 gives 90 and 15 gives 506.
  uint8_t countByte;    // message +17 (the peer-list count)
  uint16_t voiceBytes;  // message +8 (the voice byte count)
  uint32_t size;        // GetMessageSize
  uint32_t wire;        // GetMessageWireLength
};

TEST_F(MessageFormat, EveryTypeHasItsSizeAndWireLength) {
  // Wire length is size + 2 for types 0 to 13 and 15. Voice (14) keeps size 6 and has wire length
  // 10 + its byte count, so 100 gives 110. The unknown types 16 and 255 have size 0 and wire
  // length 8.
  const std::vector<TypeCase> cases = {
      {0, 0, 0, 98, 100},   {1, 0, 0, 122, 124},   {2, 0, 0, 95, 97},  {3, 0, 0, 10, 12},
      {4, 0, 0, 18, 20},    {5, 0, 0, 18, 20},     {6, 0, 0, 18, 20},  {7, 0, 0, 58, 60},
      {8, 0, 0, 40, 42},    {9, 0, 0, 24, 26},     {10, 0, 0, 26, 28}, {11, 0, 0, 26, 28},
      {12, 0, 0, 38, 40},   {13, 0, 0, 26, 28},    {13, 15, 0, 506, 508},
      {13, 2, 0, 90, 92},   {14, 0, 100, 6, 110},  {14, 0, 0, 6, 10},  {15, 0, 0, 6, 8},
      {16, 0, 0, 0, 8},     {255, 0, 0, 0, 8},
  };
  for (const TypeCase& c : cases) {
    std::memset(GuestToHost(kMessageFormatMessage), 0, 0x400);
    PrepareMessageOfType(kMessageFormatMessage, c.type);
    // Stored after PrepareMessageOfType, which writes more than the size and type (the next test
    // sees it clear byte 3).
    Store<uint8_t>(kMessageFormatMessage + 17, c.countByte);
    if (c.type == kMessageTypeVoice) Store<uint16_t>(kMessageFormatMessage + 8, c.voiceBytes);
    EXPECT_EQ(GetMessageSize(kMessageFormatMessage), c.size) << int(c.type) << "/" << int(c.countByte);
    EXPECT_EQ(GetMessageWireLength(kMessageFormatMessage), c.wire) << int(c.type) << "/" << int(c.countByte);
    EXPECT_EQ(GetMessagePayload(kMessageFormatMessage), kMessageFormatMessage + (c.type == kMessageTypePeerDescriptor ? 8u : 28u));
  }
}

TEST_F(MessageFormat, HeadersAreStampedAndTheByteOrderIsLeftAlone) {
  // A voice message: InitMessageHeader stamps 6, the wire length follows
  // the byte count whatever the size word says.
  std::memset(GuestToHost(kMessageFormatMessage), 0xAB, 64);
  EXPECT_EQ(InitMessageHeader(kMessageFormatMessage, kMessageTypeVoice), 6u);
  EXPECT_EQ(Load<uint16_t>(kMessageFormatMessage), 6);
  EXPECT_EQ(Load<uint8_t>(kMessageFormatMessage + 3), 0xAB) << "bytes 3 to 7 stay";
  Store<uint16_t>(kMessageFormatMessage + 8, 100);
  SetMessageSize(kMessageFormatMessage, 108);
  EXPECT_EQ(GetMessageWireLength(kMessageFormatMessage), 110u);
  PrepareMessageOfType(kMessageFormatMessage, kMessageTypeHeartbeat);
  EXPECT_EQ(Load<uint8_t>(kMessageFormatMessage + 3), 0);
  EXPECT_EQ(Load<uint16_t>(kMessageFormatMessage), 10);
  // Type 0 with its size 98 replaces the heartbeat's header.
  InitMessageHeaderFill(kMessageFormatMessage);
  EXPECT_EQ(Load<uint8_t>(kMessageFormatMessage + 2), 0);
  EXPECT_EQ(Load<uint16_t>(kMessageFormatMessage), 98);
  // A descriptor's key lies 8 bytes after the pointer.
  Store<uint32_t>(kMessageFormatMessage + 16, 0x01020304);
  EXPECT_EQ(GetWordAfterHeader(kMessageFormatMessage + 8), 0x01020304u);
  EXPECT_EQ(SkipMessageHeader(kMessageFormatMessage), kMessageFormatMessage + 8);
  // Copied after the stores above, so the comparison covers the size word, the type and the key at
  // 16.
  std::vector<uint8_t> before(GuestToHost(kMessageFormatMessage), GuestToHost(kMessageFormatMessage) + 128);
  NormalizeMessageByteOrder(kMessageFormatMessage);
  NormalizeMessageByteOrder(kMessageFormatMessage);
  EXPECT_EQ(std::vector<uint8_t>(GuestToHost(kMessageFormatMessage), GuestToHost(kMessageFormatMessage) + 128), before);
}

}  // namespace
