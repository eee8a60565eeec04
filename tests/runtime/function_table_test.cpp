#include <cstring>

#include "guest_test.h"
#include "rex/ppc/guest_call.h"

namespace {

using vk8test::GuestMemoryTest;
using vk8test::LogCapture;

class FunctionTable : public GuestMemoryTest {};

double Blend(uint32_t selector, float weight, int32_t offset, double scale) {
  return double(selector) * weight + offset * scale;
}
int32_t Negate(int32_t v) { return -v; }
bool IsOdd(uint8_t v) { return v & 1; }
float Half(float v) { return v / 2; }

TEST_F(FunctionTable, CodeAddressSlotLivesInGuestMemory) {
  const uint32_t target = 0x82123450;
  ASSERT_TRUE(rex::SetGuestFunction(target, &rex::GuestAdapter<&Negate>));
  rex::PPCFunc* slot;
  std::memcpy(&slot, base() + 0x825A0000u + (target - 0x820C0000u) * 2, sizeof(slot));
  EXPECT_EQ(slot, &rex::GuestAdapter<&Negate>);
  EXPECT_EQ(rex::LookupGuestFunction(target), slot);
  rex::SetGuestFunction(target, nullptr);
}

TEST_F(FunctionTable, AdapterMovesIntegerAndFloatArgumentsByClass) {
  uint32_t target = fakes_.AddAnywhere(&rex::GuestAdapter<&Blend>);
  ctx_.r3.u64 = 3;
  ctx_.f1.f64 = 0.5;
  ctx_.r4.s64 = -2;
  ctx_.f2.f64 = 10.0;
  ASSERT_TRUE(rex::CallIndirect(ctx_, base(), target));
  EXPECT_DOUBLE_EQ(ctx_.f1.f64, 3 * 0.5 + -2 * 10.0);

  EXPECT_DOUBLE_EQ(rex::CallGuestWith<double>(ctx_, target, 4u, 0.25f, 1, 2.0), 3.0);
}

TEST_F(FunctionTable, ResultsAreExtendedByType) {
  uint32_t neg = fakes_.Add(0x82100000, &rex::GuestAdapter<&Negate>);
  ctx_.r3.u64 = 0xFFFFFFFF00000005ull;  // only the low word is the argument
  rex::CallIndirect(ctx_, base(), neg);
  EXPECT_EQ(ctx_.r3.s64, -5);

  uint32_t odd = fakes_.AddAnywhere(&rex::GuestAdapter<&IsOdd>);
  EXPECT_TRUE(rex::CallGuestWith<bool>(ctx_, odd, uint8_t(3)));
  EXPECT_EQ(ctx_.r3.u64, 1u);

  uint32_t half = fakes_.AddAnywhere(&rex::GuestAdapter<&Half>);
  EXPECT_EQ(rex::CallGuestWith<float>(ctx_, half, 3.0f), 1.5f);
}

TEST_F(FunctionTable, UnhandledTargetsAreLoggedAndNotCalled) {
  LogCapture log;
  const uint32_t targets[] = {
      0x82100004,  // code address with an empty slot
      0x82100002,  // misaligned
      0x40000000,  // data, outside every routine range
      0x8F0FFFF0,  // our own range, nothing registered
      0x820C0000u + 0x2766CCu,  // one past the code
  };
  for (uint32_t t : targets) {
    log.Clear();
    ctx_.missed_indirect_target = 0;
    ctx_.r3.u64 = 77;
    EXPECT_FALSE(rex::CallIndirect(ctx_, base(), t)) << std::hex << t;
    EXPECT_EQ(ctx_.missed_indirect_target, t);
    EXPECT_EQ(ctx_.r3.u64, 77u);
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%08X", t);
    EXPECT_TRUE(log.Contains(hex)) << hex;
  }
  EXPECT_EQ(rex::CallGuestWith<int32_t>(ctx_, 0x82100004, 9), 0);
}

TEST_F(FunctionTable, RegistrationOutsideRoutineRangesIsRefused) {
  LogCapture log;
  EXPECT_FALSE(rex::SetGuestFunction(0x40000000, &rex::GuestAdapter<&Negate>));
  EXPECT_TRUE(log.Contains("40000000"));
}

TEST_F(FunctionTable, BuilderSortsReplacesAndTerminates) {
  rex::FunctionTableBuilder builder;
  builder.Add(0x82200000, &rex::GuestAdapter<&Negate>);
  builder.Add(0x820C0000, &rex::GuestAdapter<&Half>);
  builder.Add(0x82200000, &rex::GuestAdapter<&IsOdd>);  // a replacement wins
  auto table = builder.Build();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].guest, 0x820C0000u);
  EXPECT_EQ(table[1].guest, 0x82200000u);
  EXPECT_EQ(table[1].host, &rex::GuestAdapter<&IsOdd>);
  EXPECT_EQ(table[2].guest, 0u);
  EXPECT_EQ(table[2].host, nullptr);

  ASSERT_TRUE(rex::InstallFunctionTable(table.data()));
  EXPECT_EQ(rex::LookupGuestFunction(0x820C0000), &rex::GuestAdapter<&Half>);
  EXPECT_EQ(rex::LookupGuestFunction(0x82200000), &rex::GuestAdapter<&IsOdd>);
  rex::SetGuestFunction(0x820C0000, nullptr);
  rex::SetGuestFunction(0x82200000, nullptr);
}

// The record handed to the runtime is a fixed format: the image layout at
// its byte offsets, the table's address, and zeros for the heap flag, the
// padding, the post-set-up routine and the reserved word.
TEST(PPCImageInfoTest, GuestImageInfoFillsTheFixedFormat) {
  static const rex::PPCFuncMapping table[] = {{0x820C0000, nullptr}, {0, nullptr}};
  const rex::PPCImageInfo info = rex::GuestImageInfo(table);
  uint8_t bytes[sizeof(info)];
  std::memcpy(bytes, &info, sizeof(info));
  auto word = [&](std::size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes + at, 4);
    return value;
  };
  EXPECT_EQ(word(0), 0x820C0000u);
  EXPECT_EQ(word(4), 0x2766CCu);
  EXPECT_EQ(word(8), 0x82000000u);
  EXPECT_EQ(word(12), 0x5A0000u);
  const rex::PPCFuncMapping* mappings;
  std::memcpy(&mappings, bytes + 16, sizeof(mappings));
  EXPECT_EQ(mappings, table);
  for (std::size_t at = 24; at < sizeof(bytes); ++at) EXPECT_EQ(bytes[at], 0) << at;
}

}  // namespace
