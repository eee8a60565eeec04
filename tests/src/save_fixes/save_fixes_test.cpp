// The save fixes over fake content calls at the calls' addresses: what each
// override changes, passes on and logs.
#include "vk8/save_fixes/save_fixes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/content.h"
#include "guest_test.h"
#include "rex/cvar.h"

namespace {

// The fixture claims 0x1000 bytes from here, so the records below, and the picture address kArea +
// 0x800 that the thumbnail test passes, must stay under kArea + 0x1000.
constexpr uint32_t kArea = 0x40100000;
constexpr uint32_t kRoot = kArea;             // root name
constexpr uint32_t kContent = kArea + 0x100;  // content data record
constexpr uint32_t kRequest = kArea + 0x400;  // overlapped record
constexpr uint32_t kOtherRequest = kArea + 0x440;
constexpr uint32_t kDeviceData = kArea + 0x500;
// Appears as 0x3e5 in the log lines, which print results in hexadecimal.
constexpr uint32_t kIoPending = 997;

// A call goes through the routine table to the override, which answers it alone or goes on to the
// fake underneath. A test then compares the result, the guest memory, calls_ and the log.
class SaveFixesTest : public vk8test::GuestMemoryTest {
 protected:
  void SetUp() override {
    GuestMemoryTest::SetUp();
    // Each fake stands for the library's call: it records that it ran and
    // answers the result set for it.
    for (uint32_t address :
         {console::kXContentCreateAddress, console::kXGetOverlappedResultAddress, console::kXContentCloseAddress,
          console::kXContentDeleteAddress, console::kXContentSetThumbnailAddress,
          console::kXContentCreateEnumeratorAddress, console::kXContentGetDeviceStateAddress,
          console::kXContentGetDeviceDataAddress}) {
      // The address is captured by value because the loop makes one lambda per address, and each
      // must go on recording its own.
      fakes_.Add(address, [this, address](rex::PPCContext& ctx, uint8_t*) {
        calls_.push_back(address);
        // Results are taken from the front whichever call asks, and 0 is the answer once none are
        // left. With {997, 2} a create gets 997 and the query after it gets 2.
        ctx.r3.u64 = results_.empty() ? 0 : results_.front();
        if (!results_.empty()) results_.erase(results_.begin());
      });
    }
    // The overrides go in over the fakes, so the fakes come first. The tests that replace a fake
    // make this call again afterwards.
    vk8test::InstallRoutines(&vk8::RegisterSaveFixRoutines);
    Claim(kArea, 0x1000);
    WriteString(kRoot, "savedata");
  }

  // Calls through the table (so the override), with r3 to r9.
  uint32_t Call(uint32_t address, std::vector<uint32_t> args) {
    // Seven values are read below, so a shorter list is filled up with 0.
    args.resize(7, 0);
    return rex::CallGuestWith<uint32_t>(ctx_, address, args[0], args[1], args[2], args[3], args[4], args[5], args[6]);
  }
  // Writes a content data record: device, type, display name, file name.
  void Content(uint32_t device, uint32_t type, std::u16string name, std::string file) {
    WriteBE<uint32_t>(kContent, device);
    WriteBE<uint32_t>(kContent + 4, type);
    // The name is stored as 16-bit units, high byte first. Offsets 8 to 263 hold 128 units, so a
    // name may have at most 127 before its terminator; one of 100 units ends at 8 + 200 = 208.
    for (std::size_t i = 0; i < name.size(); ++i) WriteBE<uint16_t>(kContent + 8 + 2 * uint32_t(i), name[i]);
    WriteBE<uint16_t>(kContent + 8 + 2 * uint32_t(name.size()), 0);
    // No terminator is written. A file name of 42 bytes fills offsets 264 to 305, so byte 306 is
    // the first one past it.
    WriteBytes(kContent + 264, file.data(), file.size());
  }
  // The "[save]" lines logged so far.
  std::vector<std::string> Lines() const {
    const std::string prefix = "core|info|";
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines()) {
      // rfind from position 0 matches only at the start of the line, so a "[save]" line of another
      // logger or level is left out and shows up as a missing line.
      if (line.rfind(prefix + "[save]", 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
  }

  vk8test::LogCapture log_;
  // Addresses of the fakes that ran, in order. A call that an override answers by itself leaves no
  // entry, which is how a test tells the two apart.
  std::vector<uint32_t> calls_;
  std::vector<uint32_t> results_;
};

TEST_F(SaveFixesTest, AnAsynchronousCreateOfMissingSaveDataFinishesAsNoSaveDataYet) {
  Content(1, 1, u"Progress", "SAVE");
  // Both codes must be turned into the same answer. The second round reuses the record, so
  // finishing one create must not stop the next one on it from being followed.
  for (uint32_t not_found : {2u, 3u}) {
    log_.Clear();
    // The fakes write no guest memory, so a status other than 997 after the query can only come
    // from the override.
    WriteBE<uint32_t>(kRequest, kIoPending);
    results_ = {kIoPending, not_found};
    EXPECT_EQ(Call(console::kXContentCreateAddress, {0, kRoot, kContent, 3, 0, 0, kRequest}), kIoPending);
    EXPECT_EQ(Call(console::kXGetOverlappedResultAddress, {kRequest, 0, 1}), vk8::ERROR_FUNCTION_FAILED);
    // The status word holds 1627 in the console's byte order.
    const uint8_t* status = base() + kRequest;
    // 1627 is 0x65B, that is 6 * 256 + 91, so the bytes read 00 00 06 5B from the lowest address
    // up.
    EXPECT_EQ((std::vector<int>{status[0], status[1], status[2], status[3]}), (std::vector<int>{0, 0, 0x06, 0x5B}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "[save] XContentCreate(user=0, root='savedata', device=1, type=1, name='Progress', "
                           "file='SAVE', flags=0x3) -> 0x3e5",
                           "[save] content open: not found (" + std::to_string(not_found) +
                               ") -> reporting ERROR_FUNCTION_FAILED so the game treats it as 'no save data yet'"}));
  }
  // Each wrapped call ran once per round, in order.
  EXPECT_EQ(calls_, (std::vector<uint32_t>{console::kXContentCreateAddress, console::kXGetOverlappedResultAddress,
                                           console::kXContentCreateAddress, console::kXGetOverlappedResultAddress}));
}

TEST_F(SaveFixesTest, ANotFoundResultOfAnythingButAnAsynchronousCreatePassesUnchanged) {
  Content(1, 1, u"Progress", "SAVE");
  // Set to a known value so that the check at the end can show that no override wrote to it.
  WriteBE<uint32_t>(kRequest, 2);
  // A synchronous create (no overlapped record): nothing to finish later.
  results_ = {2, 2};
  EXPECT_EQ(Call(console::kXContentCreateAddress, {0, kRoot, kContent, 3, 0, 0, 0}), 2u);
  // The record was named by no create in this test, so its 2 comes back as 2 and not as 1627.
  EXPECT_EQ(Call(console::kXGetOverlappedResultAddress, {kRequest, 0, 1}), 2u);
  // A query of another request (a close, say).
  results_ = {3};
  EXPECT_EQ(Call(console::kXGetOverlappedResultAddress, {kOtherRequest, 0, 1}), 3u);
  EXPECT_EQ(ReadBE<uint32_t>(kRequest), 2u) << "the record is left as it is";
  EXPECT_EQ(Lines().size(), 1u) << "only the create is logged";
}

TEST_F(SaveFixesTest, AnIncompleteRequestStaysPendingUntilItsFinalResult) {
  Content(1, 1, u"Progress", "SAVE");
  // Used up in order: the create gets 997, the first query 996 (not finished), the second 0
  // (finished), and the third 2.
  results_ = {kIoPending, 996, 0, 2};
  Call(console::kXContentCreateAddress, {0, kRoot, kContent, 3, 0, 0, kRequest});
  log_.Clear();
  // 996 is not a final result, so nothing is logged and the record must stay known as a create's,
  // or the next query would pass without its line.
  EXPECT_EQ(Call(console::kXGetOverlappedResultAddress, {kRequest, 0, 0}), 996u);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Call(console::kXGetOverlappedResultAddress, {kRequest, 0, 0}), 0u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[save] content open/create finished with result 0x0"}));
  // Reported once: a later query of the same record is no longer a create's.
  EXPECT_EQ(Call(console::kXGetOverlappedResultAddress, {kRequest, 0, 0}), 2u);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(SaveFixesTest, TheThumbnailIsStoredOnlyWhenAskedForOrWithAnOverlappedRecord) {
  // The first call must not take a result: 87 has to be left for the second call and 0 for the
  // third.
  results_ = {87, 0};
  EXPECT_EQ(Call(console::kXContentSetThumbnailAddress, {0, kContent, kArea + 0x800, 4096, 0}), 0u)
      << "success without reaching the content store";
  EXPECT_TRUE(calls_.empty());
  // The flag is still off here; the overlapped record alone sends the call on, and the library's
  // 87 (0x57) comes back unchanged.
  EXPECT_EQ(Call(console::kXContentSetThumbnailAddress, {0, kContent, kArea + 0x800, 512, kRequest}), 87u);
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_save_thumbnail", "yes"));
  EXPECT_EQ(Call(console::kXContentSetThumbnailAddress, {0, kContent, kArea + 0x800, 100, 0}), 0u);
  // This fixture does not restore the flag, so the test puts it back before the checks that
  // follow, for the tests that run later.
  ASSERT_TRUE(rex::cvar::SetFlag("vk8_save_thumbnail", "false"));
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "[save] XContentSetThumbnail(4096 bytes): not stored, so the save folder holds only the save "
                         "data",
                         "[save] XContentSetThumbnail(512 bytes) -> 0x57",
                         "[save] XContentSetThumbnail(100 bytes) -> 0x0"}));
  const auto flag = rex::cvar::FindFlag("vk8_save_thumbnail");
  ASSERT_TRUE(flag);
  EXPECT_EQ(flag->category, "VK8");
  EXPECT_EQ(flag->default_value, "false");
}

TEST_F(SaveFixesTest, TextsAreCapturedWithinTheirLimitsBeforeTheCall) {
  // 100 characters, two of them outside ASCII: the first 64, each such
  // character as '?'. A file name of 42 bytes without a terminator, and a
  // root name of 20.
  std::u16string name = u"\u00e9t\u4e2d";
  name.resize(100, u'x');
  // The device has its top bit set, so the expected 4261412864 also shows that it is printed as an
  // unsigned number.
  Content(0xFE000000, 0x10000, name, std::string(42, 'F'));
  WriteString(kRoot, "abcdefghijklmnopqrst");
  WriteString(kContent + 306, "X");  // just past the file name
  // For the delete and the close. The create below is replaced by a fake that answers 0 itself and
  // takes nothing from this list.
  results_ = {5, 0x12};
  // A create that changes the record and the root name: the line shows what
  // was asked.
  fakes_.Add(console::kXContentCreateAddress, [this](rex::PPCContext& ctx, uint8_t*) {
    calls_.push_back(console::kXContentCreateAddress);
    // The second create passes null for both pointers, so the fake must not write through them.
    if (ctx.r5.u32 != 0) WriteBE<uint32_t>(kContent, 9);
    if (ctx.r4.u32 != 0) WriteString(kRoot, "changed");
    ctx.r3.u64 = 0;
  });
  vk8test::InstallRoutines(&vk8::RegisterSaveFixRoutines);
  Call(console::kXContentCreateAddress, {1, kRoot, kContent, 0x10, 0, 0, 0});
  // The first create overwrote the root name, which the close logs below, so it is written again.
  WriteString(kRoot, "abcdefghijklmnopqrst");
  WriteBE<uint32_t>(kContent, 0xFE000000);
  Call(console::kXContentCreateAddress, {2, 0, 0, 0, 0, 0, 0});
  Call(console::kXContentDeleteAddress, {0, kContent, 0});
  Call(console::kXContentCloseAddress, {kRoot, 0});
  // 3 + 61 = 64 characters, the limit for a display name; a root name is cut to 16, so the twenty
  // letters end at 'p'.
  const std::string shown = "?t?" + std::string(61, 'x');
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "[save] XContentCreate(user=1, root='abcdefghijklmnop', device=4261412864, type=65536, name='" +
                             shown + "', file='" + std::string(42, 'F') + "', flags=0x10) -> 0x0",
                         "[save] XContentCreate(user=2, root='(null)', device=0, type=0, name='(null)', "
                         "file='(null)', flags=0x0) -> 0x0",
                         "[save] XContentDelete(file='" + std::string(42, 'F') + "') -> 0x5",
                         "[save] XContentClose(root='abcdefghijklmnop') -> 0x12"}));
}

TEST_F(SaveFixesTest, TheCallsGetTheirArgumentsUnchangedAndTheEnumeratorIsLogged) {
  std::vector<uint32_t> args;
  fakes_.Add(console::kXContentCreateEnumeratorAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    // r3 to r9 are the seven registers that Call fills, so an override that changed or dropped one
    // on the way would show here.
    args = {ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32, ctx.r9.u32};
    ctx.r3.u64 = 0x80070012;
  });
  vk8test::InstallRoutines(&vk8::RegisterSaveFixRoutines);
  EXPECT_EQ(Call(console::kXContentCreateEnumeratorAddress, {3, 0x12, 1, 0x20, 1, 0x40, 0x44}), 0x80070012u);
  EXPECT_EQ(args, (std::vector<uint32_t>{3, 0x12, 1, 0x20, 1, 0x40, 0x44}));
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "[save] XContentCreateEnumerator(device=18, type=1, flags=0x20) -> 0x80070012"}));
}

TEST_F(SaveFixesTest, PollingTheDeviceStateLogsARepeatedAnswerFourTimesAtMost) {
  // Ten equal answers give four lines, the first and three repeats. Of the next three, 1167 and
  // the return to 0 are changes and are logged; the last 0 is a repeat with the allowance used up.
  // That makes six lines for 13 calls.
  results_ = std::vector<uint32_t>(10, 0);
  for (int i = 0; i < 10; ++i) Call(console::kXContentGetDeviceStateAddress, {7, 0});
  EXPECT_EQ(Lines().size(), 4u) << "the first call and three repeats";
  results_ = {1167, 0, 0};
  for (int i = 0; i < 3; ++i) Call(console::kXContentGetDeviceStateAddress, {7, 0});
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "[save] XContentGetDeviceState(device=7) -> 0x0", "[save] XContentGetDeviceState(device=7) -> 0x0",
                         "[save] XContentGetDeviceState(device=7) -> 0x0", "[save] XContentGetDeviceState(device=7) -> 0x0",
                         "[save] XContentGetDeviceState(device=7) -> 0x48f",
                         "[save] XContentGetDeviceState(device=7) -> 0x0"}))
      << "every change is logged; the repeat count is never reset";
  EXPECT_EQ(calls_.size(), 13u) << "every call reaches the library";
}

TEST_F(SaveFixesTest, DeviceDataShowsWholeMegabytesOnlyForASuccessfulCall) {
  // Sizes off a whole megabyte show the rounding down: 512 MB and 5 bytes gives 512, and one byte
  // under 3 MB gives 2.
  WriteBE<uint64_t>(kDeviceData + 8, (512ull << 20) + 5);
  WriteBE<uint64_t>(kDeviceData + 16, (3ull << 20) - 1);
  results_ = {0, 1167};
  EXPECT_EQ(Call(console::kXContentGetDeviceDataAddress, {1, kDeviceData}), 0u);
  // The sizes of the first call are still in memory, so the zeros in its line show that they are
  // not read after a failure.
  EXPECT_EQ(Call(console::kXContentGetDeviceDataAddress, {2, kDeviceData}), 1167u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "[save] XContentGetDeviceData(device=1) -> 0x0, total 512 MB, free 2 MB",
                         "[save] XContentGetDeviceData(device=2) -> 0x48f, total 0 MB, free 0 MB"}));
}

}  // namespace
