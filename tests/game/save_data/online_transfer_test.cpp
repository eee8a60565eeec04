// The online save transfer over the console's online storage (the online
// service's store of the test's own): uploads, downloads by an owner's id,
// the pending polls, refused starts and fetches that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/online_service.h"
#include "console/online_storage.h"
#include "console/status.h"
#include "game/save_data/online_transfer.h"
#include "game/save_data/save_data.h"
#include "online_user_fixture.h"

namespace {

using namespace game;

constexpr uint32_t kTransfer = kOnlineTransferAddress;
// Uploads read from one block and downloads write to another, so fetched bytes cannot be mistaken
// for the source still lying in memory.
constexpr uint32_t kSend = 0x40500000;
constexpr uint32_t kFetch = 0x40600000;

// A test fills the transfer's fields, starts an upload or download, then polls until it ends. The
// one guest object at kTransfer carries request, state and result, so a test runs its transfers
// one after another.
class OnlineTransferTest : public vk8test::OnlineUserTest {
 protected:
  void SetUp() override {
    OnlineUserTest::SetUp();
    Claim(kTransfer, sizeof(OnlineTransfer));
    Claim(kSend, 0x1000);
    Claim(kFetch, 0x1000);
    Claim(kSaveImageData, kOnlineTransferItemName + kOnlineTransferItemNameRoom - kSaveImageData);
    WriteSaveDataImageData();
    InitContentRequestBlocks(kTransfer);
    auto t = T();
    t->user = 0;
    // The value and the name become the end of the item's path: 7 and "racedata" give
    // "00000007/racedata".
    t->itemValue = 7;
    const std::u16string_view name = u"racedata";
    for (std::size_t i = 0; i < name.size(); ++i) t->itemName[i] = name[i];
    // The bytes run 1, 4, 7 and so on modulo 256. Since 3 is odd, no value repeats within 256
    // bytes, so a shifted copy does not compare equal.
    for (uint32_t i = 0; i < 0x1000; ++i) WriteBE<uint8_t>(kSend + i, uint8_t(i * 3 + 1));
  }
  // The hold is lifted before the wait, since a request still held would not end. The wait then
  // keeps a request from outliving the test's guest memory.
  void TearDown() override {
    console::HoldOnlineStorage(false);
    console::AwaitOnlineStorage();
    OnlineUserTest::TearDown();
  }
  GuestRef<OnlineTransfer> T() { return GuestRef<OnlineTransfer>(kTransfer); }
  // Polls once per frame until the transfer is over; the final status.
  int32_t PollToEnd() {
    // Ten frames bound the wait. Finish is called only once a poll has returned 1; the -1 below is
    // neither success nor the buffer error the tests look for.
    for (int frame = 0; frame < 10; ++frame) {
      if (PollOnlineTransfer(kTransfer) == 1) return FinishOnlineTransfer(kTransfer);
      console::AwaitOnlineStorage();  // the next frame comes once the storage has ended the request
    }
    ADD_FAILURE() << "the transfer did not end";
    return -1;
  }
  // The explicit size keeps zero bytes, at which a plain C string would end.
  static std::string GuestBytes(uint32_t address, std::size_t size) {
    return std::string(static_cast<const char*>(static_cast<const void*>(GuestToHost(address))), size);
  }
  std::vector<uint8_t> Sent(uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(GuestToHost(kSend));
    return {b, b + count};
  }
};

// The second initialisation runs over a used object, which shows what it resets and what it leaves
// alone.
TEST_F(OnlineTransferTest, AFreshObjectIsIdle) {
  T()->ownerId = 0x1234;
  InitContentRequestBlocks(kTransfer);
  EXPECT_EQ(T()->pathSize, 512u);
  EXPECT_EQ(T()->ownerId, 0x1234u) << "the id is not touched";
  EXPECT_EQ(T()->user, 0u);
  EXPECT_EQ(PollOnlineTransfer(kTransfer), 1u);
  EXPECT_EQ(T()->busy, 0u);
}

TEST_F(OnlineTransferTest, AnUploadIsPendingUntilTheStorageEndsItThenItsOwnerFetchesIt) {
  // With the storage held the request cannot end early, so the three pending polls do not depend
  // on timing.
  console::HoldOnlineStorage(true);
  T()->buffer = kSend;
  T()->count = 300;
  ASSERT_EQ(StartOnlineUpload(kTransfer), 0u);
  EXPECT_EQ(T()->busy, 1u);
  EXPECT_EQ(T()->kind, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PollOnlineTransfer(kTransfer), 0u) << "997 while pending";
  EXPECT_EQ(T()->busy, 1u);
  console::HoldOnlineStorage(false);
  EXPECT_EQ(PollToEnd(), 0);
  EXPECT_EQ(T()->busy, 0u);
  const std::string path(T()->path);
  // The storage is asked for the item by the path without its first 17 characters.
  EXPECT_EQ(path.substr(17), "1/00000007/racedata") << path;
  EXPECT_EQ(console::StoredOnlineItem(own_, path.substr(17)), Sent(300));

  // Another player fetches it by the owner's id.
  T()->ownerId = own_;
  T()->buffer = kFetch;
  // For an upload the count is the bytes to send; for a download it is the room in the buffer. The
  // size really fetched, 300, comes back in the result block.
  T()->count = 0x1000;
  ASSERT_EQ(StartOnlineDownload(kTransfer), 0u);
  EXPECT_EQ(T()->kind, 1u);
  EXPECT_EQ(PollToEnd(), 0);
  EXPECT_EQ(GuestBytes(kFetch, 300), GuestBytes(kSend, 300));
  EXPECT_EQ(Load<uint32_t>(kTransfer + offsetof(OnlineTransfer, resultBlock)), 300u);
}

TEST_F(OnlineTransferTest, ADownloadByAnotherPlayersIdFetchesThatPlayersCopy) {
  const uint64_t other = own_ + 1;
  const std::vector<uint8_t> theirs = {9, 8, 7, 6, 5};
  ASSERT_TRUE(console::StoreOnlineItem(other, "1/00000007/racedata", theirs, nullptr));
  T()->ownerId = other;
  T()->buffer = kFetch;
  T()->count = 0x1000;
  ASSERT_EQ(StartOnlineDownload(kTransfer), 0u);
  EXPECT_EQ(PollToEnd(), 0);
  EXPECT_EQ(GuestBytes(kFetch, 5), std::string("\x09\x08\x07\x06\x05"));
  // An item larger than the buffer is refused, not cut; an unknown one fails.
  std::memset(GuestToHost(kFetch), 0, 16);
  T()->count = 4;
  // The item has five bytes and the buffer room for four. The start still succeeds, and the
  // refusal shows only in the final status.
  ASSERT_EQ(StartOnlineDownload(kTransfer), 0u);
  EXPECT_EQ(PollToEnd(), int32_t(console::kErrorInsufficientBuffer));
  EXPECT_EQ(GuestBytes(kFetch, 5), std::string(5, '\0'));
  T()->count = 0x1000;
  // Nothing is stored under value 8, so this request also starts and then fails.
  T()->itemValue = 8;
  ASSERT_EQ(StartOnlineDownload(kTransfer), 0u);
  EXPECT_NE(PollToEnd(), 0);
}

TEST_F(OnlineTransferTest, ARefusedStartLeavesTheObjectIdle) {
  SignOut();
  T()->buffer = kSend;
  T()->count = 10;
  EXPECT_NE(StartOnlineUpload(kTransfer), 0u);
  EXPECT_EQ(T()->busy, 0u);
  EXPECT_EQ(PollOnlineTransfer(kTransfer), 1u) << "at once";
  // With the service closed the download's start is refused as well, and again the object stays
  // idle.
  console::CloseOnlineService();
  EXPECT_NE(StartOnlineDownload(kTransfer), 0u);
  EXPECT_EQ(T()->busy, 0u);
}

}  // namespace
