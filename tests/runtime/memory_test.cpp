/*
 * Checks that guest addresses reach the right host bytes and that values lie there in big-endian
 * order. The tests write by one route (scalar and vector stores, typed records, the fixture's
 * helpers) and look at the result by another, in several cases the raw host bytes. The middle
 * tests cover alignment, typed fields and bounded strings. The last two cover the reservation pair
 * and the atomic operations, where what happens between a load and its store decides the outcome.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "guest_test.h"
#include "rex/ppc/context.h"

namespace {

using vk8test::GuestMemoryTest;

class GuestMemory : public GuestMemoryTest {};

TEST_F(GuestMemory, ScalarStoresAreBigEndian) {
  const uint32_t a = 0x40001000;
  Claim(a, 32);
  rex::Store<uint32_t>(base(), a, 0x11223344);
  rex::Store<uint16_t>(base(), a + 4, 0xA1B2);
  rex::Store<uint64_t>(base(), a + 8, 0x0102030405060708ull);
  rex::Store<float>(base(), a + 16, 1.0f);
  rex::Store<double>(base(), a + 24, -2.0);
  // Bytes 6, 7 and 20 to 23 are not stored by this test, so the comparison also needs the claimed
  // range to start as zeros.
  const uint8_t expected[32] = {0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(rex::GuestToHost(a), expected, sizeof(expected)));
  EXPECT_EQ(rex::Load<uint32_t>(a), 0x11223344u);
  EXPECT_EQ(rex::Load<uint16_t>(a + 4), 0xA1B2u);
  EXPECT_EQ(rex::Load<uint64_t>(a + 8), 0x0102030405060708ull);
  EXPECT_EQ(rex::Load<float>(a + 16), 1.0f);
  EXPECT_EQ(rex::Load<double>(a + 24), -2.0);
  // The same two bytes read as signed give 0xA1B2 - 0x10000 = -24142.
  EXPECT_EQ(rex::Load<int16_t>(a + 4), int16_t(0xA1B2));
}

TEST_F(GuestMemory, HighRegionIsShiftedBy4096) {
  struct Case {
    uint32_t address;
    // This is 64 bits wide because the shift carries the last case past 32 bits: 0xFFFFFFFC +
    // 0x1000 = 0x100000FFC.
    uint64_t host_offset;
  };
  const Case cases[] = {
      {0xDFFFFFF0u, 0xDFFFFFF0ull},
      {0xE0000000u, 0xE0001000ull},
      {0xFFFFFFFCu, 0x100000FFCull},
  };
  for (const auto& c : cases) {
    WriteBE<uint32_t>(c.address, 0xCAFEBABE);
    uint8_t* host = base() + c.host_offset;
    EXPECT_EQ(host[0], 0xCA) << std::hex << c.address;
    EXPECT_EQ(host[3], 0xBE) << std::hex << c.address;
    EXPECT_EQ(rex::HostToGuest(host), c.address);
  }
}

TEST_F(GuestMemory, ScalarsAcrossTheHighRegionEdgeOrTheTopLandByteByByte) {
  // Eight-byte accesses that cross 0xE0000000 at each byte, or wrap past
  // 0xFFFFFFFF to address 0: each byte lies at its own guest address, and
  // the 4096 bytes between the regions (and what lies past the reservation)
  // stay untouched.
  const uint32_t cases[] = {0xDFFFFFF9u, 0xDFFFFFFCu, 0xDFFFFFFFu, 0xFFFFFFF9u, 0xFFFFFFFDu, 0xFFFFFFFFu};
  for (uint32_t address : cases) {
    WriteBE<uint64_t>(address, 0x0102030405060708ull);
    // For 0xDFFFFFFC the first four bytes end the low region and the fifth lies at 0xE0000000; for
    // 0xFFFFFFFD the uint32_t sum address + 3 wraps to 0.
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(*rex::GuestToHost(address + i), i + 1) << std::hex << address << " byte " << i;
    }
    EXPECT_EQ(ReadBE<uint64_t>(address), 0x0102030405060708ull) << std::hex << address;
    EXPECT_EQ(rex::Load<uint32_t>(address + 4), 0x05060708u) << std::hex << address;
    EXPECT_EQ(rex::Load<uint16_t>(address + 1), 0x0203u) << std::hex << address;
    rex::Store<uint32_t>(base(), address + 2, 0xA1B2C3D4u);
    EXPECT_EQ(ReadBE<uint64_t>(address), 0x0102A1B2C3D40708ull) << std::hex << address;
    // The pointer is taken from base() directly, because GuestToHost would add the shift and step
    // over the gap.
    const uint8_t* gap = base() + rex::kGuestHighRegionStart;
    EXPECT_TRUE(std::all_of(gap, gap + rex::kGuestHighRegionShift, [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(GuestMemory, VectorAccessReversesSixteenBytes) {
  const uint32_t a = 0x40002000;
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(i);
  WriteBytes(a, bytes, 16);
  rex::Vector128 v = rex::LoadVector(base(), a + 5);  // the low four address bits are ignored
  // Host byte 15 holds guest byte 0, so on a little-endian host u32[3] is the first guest word,
  // already in host order.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v.u8[15 - i], i);
  EXPECT_EQ(v.u32[3], 0x00010203u);  // the first guest word
  EXPECT_EQ(v.u32[0], 0x0C0D0E0Fu);

  Claim(a + 16, 16);
  rex::StoreVector(base(), a + 16, v);
  EXPECT_EQ(0, std::memcmp(rex::GuestToHost(a + 16), bytes, 16));
}

struct Sample {
  rex::be<uint32_t> id;
  rex::be<float> speed;
  rex::be<uint16_t> flags;
  uint8_t pad[2];
};
static_assert(sizeof(Sample) == 12);

TEST_F(GuestMemory, TypedReferencesReachBigEndianRecords) {
  auto records = Record<Sample>(0x40003000);
  Claim(0x40003000, 3 * sizeof(Sample));
  records[2].id = 7;
  records[2].speed = 2.5f;
  // Starting from zero, the OR gives 0x8001 and the addition 0x8002; each step reads the
  // big-endian field and writes it back.
  records[2].flags |= 0x8001;
  records[2].flags += 1;
  EXPECT_EQ(ReadBE<uint32_t>(0x40003000 + 24), 7u);
  EXPECT_EQ(ReadBE<float>(0x40003000 + 28), 2.5f);
  EXPECT_EQ(ReadBE<uint16_t>(0x40003000 + 32), 0x8002u);
  EXPECT_EQ((records + 2).address(), 0x40003018u);
  EXPECT_EQ((records + 2)->speed, 2.5f);
  EXPECT_FALSE(rex::GuestRef<Sample>());

  // Records have no alignment: one read from a file can lie at any address.
  static_assert(alignof(Sample) == 1);
  auto odd = Record<Sample>(0x40003101);
  // The record starts at an odd address, so speed lies at 0x40003101 + 4 = 0x40003105.
  odd->speed = -0.5f;
  odd[1].flags = 0x1234;
  odd->speed *= 2.0f;
  EXPECT_EQ(ReadBE<float>(0x40003105), -1.0f);
  EXPECT_EQ(ReadBE<uint16_t>(0x40003101 + 12 + 8), 0x1234u);
  Claim(0x40003101, 2 * sizeof(Sample));
}

TEST_F(GuestMemory, StringsAreBoundedAndTerminated) {
  WriteString(0x40004000, "game:\\default.xex");
  EXPECT_EQ(rex::ReadGuestString(0x40004000), "game:\\default.xex");
  EXPECT_EQ(rex::ReadGuestString(0x40004000, 4), "game");
}

TEST_F(GuestMemory, ReservationPairSucceedsOnlyWhenUntouched) {
  const uint32_t a = 0x40005000;
  WriteBE<uint32_t>(a, 5);
  EXPECT_EQ(rex::LoadReserved32(ctx_, base(), a), 5u);
  EXPECT_TRUE(rex::StoreConditional32(ctx_, base(), a, 6));
  EXPECT_EQ(ctx_.cr0.eq, 1);
  EXPECT_EQ(ReadBE<uint32_t>(a), 6u);

  EXPECT_EQ(rex::LoadReserved32(ctx_, base(), a), 6u);
  WriteBE<uint32_t>(a, 9);  // another writer got in between
  EXPECT_FALSE(rex::StoreConditional32(ctx_, base(), a, 7));
  EXPECT_EQ(ctx_.cr0.eq, 0);
  EXPECT_EQ(ReadBE<uint32_t>(a), 9u);
}

TEST_F(GuestMemory, AtomicAddOnBigEndianWordLosesNoUpdate) {
  const uint32_t a = 0x40006000;
  WriteBE<uint32_t>(a, 0x000000FF);  // carries across bytes of the big-endian image
  auto work = [] {
    for (int i = 0; i < 20000; ++i) rex::GuestAtomicFetchAdd32(a, 1);
  };
  std::thread t1(work), t2(work);
  t1.join();
  t2.join();
  EXPECT_EQ(ReadBE<uint32_t>(a), 0xFFu + 40000u);
  // The add returns the old value 40255 and leaves 40254. The compare-exchange also returns the
  // old value, so it has succeeded exactly when the result equals the expected value.
  EXPECT_EQ(rex::GuestAtomicFetchAdd32(a, -1), 0xFFu + 40000u);
  EXPECT_EQ(rex::GuestAtomicCompareExchange32(a, 1, 2), 0xFFu + 39999u);  // fails, returns current
  EXPECT_EQ(rex::GuestAtomicCompareExchange32(a, 0xFFu + 39999u, 2), 0xFFu + 39999u);
  EXPECT_EQ(ReadBE<uint32_t>(a), 2u);
}

}  // namespace
