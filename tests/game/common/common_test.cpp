/*
 * Checks three routines of the game's common code against guest memory: a colour conversion, a
 * routine that changes nothing, and one that fills part of a record. Each test writes its own
 * starting contents or compares a result just produced, so the two fixed addresses can be shared
 * and the tests can run in any order. Results are compared as raw bytes or as big-endian words.
 */
#include <climits>
#include <cstring>

#include "game/common/common.h"
#include "guest_test.h"

namespace {

using vk8test::GuestMemoryTest;

constexpr uint32_t kColour = 0x40007000;
constexpr uint32_t kRecord = 0x40007100;

class CommonRoutines : public GuestMemoryTest {};

TEST_F(CommonRoutines, HsvToColourBySector) {
  struct Case {
    int32_t hue, saturation, value;
    uint8_t alpha;
    uint8_t bytes[4];  // alpha, red, green, blue
  };
  // Division truncates before the subtraction: hue 359 lies 59 into sector 5, 255 * 59 / 60 gives
  // 250, and blue is 255 - 250 = 5. In the first overflow row 255 - INT32_MIN wraps to INT32_MIN +
  // 255, times 3 wraps to -2147482883, and dividing by 255 gives -8421501, whose low byte is the
  // blue 131.
  const Case cases[] = {
      {123, 0, 200, 255, {255, 200, 200, 200}},  // no saturation: grey whatever the hue
      {-7, 0, 200, 255, {255, 200, 200, 200}},
      {0, 255, 255, 128, {128, 255, 0, 0}},      // sector 0
      {60, 255, 255, 128, {128, 255, 255, 0}},   // sector 1, f = 0
      {120, 255, 255, 128, {128, 0, 255, 0}},    // sector 2
      {150, 255, 255, 1, {1, 0, 255, 128}},
      {200, 255, 255, 1, {1, 0, 170, 255}},      // sector 3
      {240, 255, 255, 128, {128, 0, 0, 255}},    // sector 4
      {270, 255, 255, 1, {1, 128, 0, 255}},
      {330, 255, 255, 1, {1, 255, 0, 128}},      // sector 5
      {30, 128, 100, 9, {9, 100, 74, 49}},       // p = 49, t = 74
      {360, 255, 255, 128, {128, 255, 0, 0}},    // hues wrap into 0..359
      {720, 255, 255, 128, {128, 255, 0, 0}},
      {-360, 255, 255, 128, {128, 255, 0, 0}},
      {-1, 255, 255, 2, {2, 255, 0, 5}},         // -1 is 359
      {-361, 255, 255, 2, {2, 255, 0, 5}},
      // Saturations and values beyond 0..255 wrap in 32 bits as on the
      // console (255 - s overflows for the lowest words).
      {0, INT32_MIN, 3, 7, {7, 3, 3, 131}},
      {200, INT32_MIN + 1, 77, 7, {7, 205, 77, 77}},
      {90, INT32_MAX, 1000, 7, {7, 232, 232, 235}},
  };
  Claim(kColour, 4);
  for (const auto& c : cases) {
    game::HsvToColour(kColour, c.hue, c.saturation, c.value, c.alpha);
    EXPECT_EQ(0, std::memcmp(rex::GuestToHost(kColour), c.bytes, 4))
        << "hue " << c.hue << " saturation " << c.saturation << " value " << c.value << ": got "
        << std::hex << ReadBE<uint32_t>(kColour);
  }
}

TEST_F(CommonRoutines, NoOpThroughTheTableChangesNothing) {
  vk8test::InstallRoutines(&game::RegisterCommonRoutines);
  // The factor runs from 1 to 15, so no register starts at zero and a cleared one would show.
  for (int i = 0; i < 32; ++i) ctx_.gpr(i).u64 = 0x1111111111111111ull * uint64_t(i % 15 + 1);
  ctx_.f1.f64 = 2.5;
  ctx_.r3.u32 = kRecord;  // as a caller passing a diagnostic text
  WriteString(kRecord, "diagnostic text");
  // Taken after the last set-up write; any earlier and the comparison would report the test's own
  // changes.
  const rex::PPCContext before = ctx_;
  ASSERT_TRUE(rex::CallIndirect(ctx_, base(), rex::HostRoutineAddress<&game::NoOp>()));
  EXPECT_EQ(0, std::memcmp(&before, &ctx_, sizeof(ctx_)));
  EXPECT_EQ(rex::ReadGuestString(kRecord), "diagnostic text");
}

TEST_F(CommonRoutines, FillRecordDefaultsWritesOnlyItsFiveWords) {
  // Distinct words expose a stray or shifted write. Sixteen of them reach three words past the
  // last default, word 12 at byte 48.
  for (uint32_t i = 0; i < 16; ++i) WriteBE<uint32_t>(kRecord + 4 * i, 0xA5A50000 + i);
  game::FillRecordDefaults(kRecord);
  for (uint32_t i = 0; i < 16; ++i) {
    uint32_t expected = 0xA5A50000 + i;
    switch (i) {
      case 1: expected = 696; break;
      case 2: expected = 4; break;
      case 3: expected = 1280; break;
      case 5: expected = 128; break;
      case 12: expected = 5; break;
    }
    EXPECT_EQ(ReadBE<uint32_t>(kRecord + 4 * i), expected) << "word " << i;
  }
}

}  // namespace
