// The repeat-picture tests and D-picture slices.
#include <gtest/gtest.h>

#include "video_test.h"

namespace {

using vk8test::BitWriter;

// Each macroblock_escape adds 33 to the increment coded after it. In a picture of 330 macroblocks
// the last is 329 past the first, and 329 = 9 x 33 + 32, hence the nine escapes with kIncrement32
// in the tests below.
constexpr const char* kEscape = "0000 0001 000";
constexpr const char* kStuffing = "0000 0001 111";

class RepeatPictureTest : public videotest::VideoLayerTest {
 protected:
  // Slice 1 of a picture of `count` macroblocks: the first and the last
  // macroblock with the given patterns, `escapes` escapes and the code of
  // `last` between them, then the bytes of `after`.
  std::vector<uint8_t> Slice(const char* first, int escapes, const char* last_code, const char* last,
                             const char* before_increment = "") {
    BitWriter w;
    // The slice start code for row 1, a five-bit quantizer_scale of 8 and extra_bit_slice 0;
    // `before_increment` then goes in ahead of the first increment, whose code "1" means 1.
    w.Put(0x00000101, 32);
    w.Put(8, 5);
    w.Put("0");
    w.Put(before_increment);
    w.Put("1");
    w.Put(first);
    for (int i = 0; i < escapes; ++i) w.Put(kEscape);
    w.Put(last_code);
    w.Put(last);
    w.AlignByte();
    return w.bytes();
  }
  int32_t P(std::vector<uint8_t> bytes, const std::vector<uint8_t>& after, int32_t count = 330) {
    bytes.insert(bytes.end(), after.begin(), after.end());
    Claim(kStream, bytes.size());
    WriteBytes(kStream, bytes.data(), bytes.size());
    return game::IsRepeatPPicture(kStream, int32_t(bytes.size()), count);
  }
  // `cut` shortens the size passed on, not the bytes in memory, so a parser that ignored the size
  // would still find the whole slice.
  int32_t B(std::vector<uint8_t> bytes, int32_t count = 330, int32_t cut = 0) {
    Claim(kStream, bytes.size());
    WriteBytes(kStream, bytes.data(), bytes.size());
    return game::IsRepeatBPicture(kStream, int32_t(bytes.size()) - cut, count);
  }
};

constexpr const char* kIncrement32 = "0000 0011 001";
constexpr const char* kIncrement33 = "0000 0011 000";

TEST_F(RepeatPictureTest, PPictureIsARepeatWhenAClosedGroupOrTheEndFollows) {
  // "00111" is the P macroblock_type 001 (motion without coefficients) and two vector components
  // coded 1, which means zero.
  const std::vector<uint8_t> slice = Slice("00111", 9, kIncrement32, "00111");
  // closed_gop follows 25 bits of time code, three bytes and one bit, so it is bit 0x40 of the
  // fourth byte.
  const std::vector<uint8_t> closed = {0, 0, 1, 0xB8, 0, 0, 0, 0x40};
  const std::vector<uint8_t> open = {0, 0, 1, 0xB8, 0, 0, 0, 0x00};
  const std::vector<uint8_t> end = {0, 0, 1, 0xB7};
  // A picture whose bits 14-16 read 3 passes; one whose read 0 stops.
  const std::vector<uint8_t> passing = {0, 0, 1, 0x00, 0x00, 0x01, 0x80, 0};
  const std::vector<uint8_t> failing = {0, 0, 1, 0x00, 0x00, 0x00, 0x00, 0};
  auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  EXPECT_EQ(P(slice, closed), 1);
  EXPECT_EQ(P(slice, open), 0);
  EXPECT_EQ(P(slice, end), 1);
  // The search passes over the sequence header and the passing picture and takes its answer from
  // the closed group. With the failing picture the same group no longer helps.
  EXPECT_EQ(P(slice, join(join({0, 0, 1, 0xB3, 1, 2}, passing), closed)), 1);
  EXPECT_EQ(P(slice, join(failing, closed)), 0);
  EXPECT_EQ(P(slice, {}), 0);
  // The closed GOP's flag byte past the data.
  EXPECT_EQ(P(slice, {0, 0, 1, 0xB8, 0, 0, 0}), 0);
}

TEST_F(RepeatPictureTest, BPictureAndTheCasesThatAreNoRepeat) {
  // In a B picture 0010 is forward and 010 backward prediction without coefficients, again with
  // zero vectors. One of each makes a repeat in either order.
  EXPECT_EQ(B(Slice("001011", 9, kIncrement32, "01011")), 1);
  EXPECT_EQ(B(Slice("01011", 9, kIncrement32, "001011")), 1);
  EXPECT_EQ(B(Slice("001011", 9, kIncrement32, "01011"), 330, 1), 0);  // ends before the last pattern
  EXPECT_EQ(B(Slice("00111", 9, kIncrement32, "01011")), 0);           // a P pattern
  // 34 macroblocks: the code for 33 at once, or an escape that leaves 0.
  EXPECT_EQ(B(Slice("001011", 0, kIncrement33, "01011"), 34), 1);
  // 33 + 1 = 34 would lead to address 34, but the last of 34 macroblocks is at address 33.
  EXPECT_EQ(B(Slice("001011", 1, "1", "01011"), 34), 0);
  // A macroblock_stuffing code before the first increment.
  EXPECT_EQ(B(Slice("001011", 9, kIncrement32, "01011", kStuffing)), 0);
  // The first increment 2, extra_bit_slice 1, slice row 2.
  std::vector<uint8_t> bytes = Slice("001011", 9, kIncrement32, "01011");
  std::vector<uint8_t> second = bytes;
  second[3] = 2;
  EXPECT_EQ(B(second), 0);
  BitWriter w;
  w.Put(0x00000101, 32);
  w.Put(8, 5);
  // An extra_bit_slice of 1 brings eight bits of extra information; the 0 after them ends the
  // list.
  w.Put("1 00000000 0 1 001011");
  w.AlignByte();
  EXPECT_EQ(B(w.bytes(), 1), 0);
  BitWriter two;
  two.Put(0x00000101, 32);
  two.Put(8, 5);
  // "011" codes increment 2, so the first macroblock would be at address 1 and not at 0.
  two.Put("0 011 001011");
  two.AlignByte();
  EXPECT_EQ(B(two.bytes(), 3), 0);
}

class DSliceTest : public videotest::VideoLayerTest {
 protected:
  void SetUp() override {
    VideoLayerTest::SetUp();
    instance_ = game::CreateDecoderInstance();
    auto d = Instance(instance_);
    d->streamInfo.macroblocksPerRow = 22;
    d->lastMacroblockAddress = 100000;
    // One before the first macroblock: an increment of 1 then leads to address 0, row 0, column 0.
    d->macroblockAddress = -1;
    d->macroblockColumn = -1;
    d->macroblockRow = 0;
    d->chunkBitOffset = 0;
    // Neither fake takes bits from the stream, so a macroblock in these tests is just its
    // increment, its type and end_of_macroblock, "1 1 1" in the shortest form.
    d->intraMacroblockRoutine = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(uint32_t(ctx.r3.u32), instance_);
      auto i = Instance(instance_);
      seen_.push_back({int32_t(i->macroblockAddress), int32_t(i->macroblockRow), int32_t(i->macroblockColumn)});
    });
    d->blockRoutine = fakes_.AddAnywhere([this](rex::PPCContext&, uint8_t*) { ++blocks_; });
  }
  uint32_t Decode(BitWriter& w) {
    w.AlignByte();
    std::vector<uint8_t> bytes = w.bytes();
    // This start code ends the slice. Its class is the result of the decode, and its four bytes
    // stay unread.
    for (uint8_t b : {0, 0, 1, 0}) bytes.push_back(b);  // the next picture
    auto& source = Source(bytes);
    const uint32_t cls = game::DecodeDPictureSlice(instance_, source.address());
    EXPECT_FALSE(source.misused());
    remaining_ = source.remaining();
    return cls;
  }
  struct Seen {
    int32_t address, row, column;
    bool operator==(const Seen&) const = default;
  };
  uint32_t instance_ = 0;
  std::vector<Seen> seen_;
  int blocks_ = 0;
  uint32_t remaining_ = 0;
};

TEST_F(DSliceTest, IncrementsEscapesAndStuffing) {
  BitWriter w;
  w.Put("1 1 1");                                  // increment 1, intra, end_of_macroblock
  w.Put(kStuffing);
  w.Put("1 1 1");
  // The increment of 71 leads from address 1 to 72 = 3 x 22 + 6, so to row 3, column 6. The
  // stuffing before the second macroblock added nothing.
  w.Put(kEscape);
  w.Put(kEscape);
  w.Put("0010 1 1");                               // 2 x 33 + 5 = 71
  EXPECT_EQ(Decode(w), game::kStartPicture);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0], (Seen{0, 0, 0}));
  EXPECT_EQ(seen_[1], (Seen{1, 0, 1}));
  EXPECT_EQ(seen_[2], (Seen{72, 3, 6}));
  EXPECT_EQ(blocks_, 3);
  EXPECT_EQ(remaining_, 4u);  // at the next start code
  EXPECT_EQ(uint32_t(Instance(instance_)->macroblockTypeFlags), 1u);
}

TEST_F(DSliceTest, EndOfMacroblockZeroEndsTheSlice) {
  BitWriter w;
  w.Put("1 1 1  1 1 0  1 1 1");
  EXPECT_EQ(Decode(w), game::kStartPicture);
  EXPECT_EQ(seen_.size(), 2u);
}

TEST_F(DSliceTest, HookRunsEveryIntervalOfMacroblocks) {
  int hooks = 0;
  std::vector<size_t> at;
  auto d = Instance(instance_);
  game::SetMacroblockHook(instance_, 3, fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
                            EXPECT_EQ(uint32_t(ctx.r3.u32), 0x99u);
                            ++hooks;
                            at.push_back(seen_.size());
                          }),
                          0x99);
  // The countdown starts at the full interval, so the first call comes after the third macroblock.
  // Ten macroblocks give three calls, and the tenth only begins a new interval.
  d->hookCountdown = 3;
  BitWriter w;
  for (int i = 0; i < 10; ++i) w.Put("1 1 1");
  Decode(w);
  EXPECT_EQ(hooks, 3);
  EXPECT_EQ(at, (std::vector<size_t>{3, 6, 9}));
}

TEST_F(DSliceTest, RefillAcrossTheMarginContinuesAtTheSameBit) {
  BitWriter w;
  // All bits are 1, so the addresses alone would not show a bit lost or read twice at a refill;
  // the count of 8,000 and the four bytes left over do.
  for (int i = 0; i < 8000; ++i) w.Put("1 1 1");  // 3,000 bytes
  Decode(w);
  ASSERT_EQ(seen_.size(), 8000u);
  for (int i = 0; i < 8000; ++i) ASSERT_EQ(seen_[size_t(i)].address, i);
  EXPECT_EQ(remaining_, 4u);
}

}  // namespace
