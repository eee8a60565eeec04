/*
 * Starts, polls and finishes asynchronous transfers to and from online storage, all described by
 * one request block in guest memory. The caller fills in user, item, buffer and count, and the
 * owner id for a download. A start then builds the path, clears the overlapped block and sets busy
 * once the platform answers pending. PollOnlineTransfer clears busy when the request is over, and
 * FinishOnlineTransfer reads the outcome from the same overlapped block, so it belongs after a
 * poll that returned 1.
 */
#include "game/save_data/online_transfer.h"

#include <cstring>

#include "console/online_storage.h"
#include "console/overlapped.h"
#include "console/status.h"
#include "game/support/stack_frame.h"

namespace game {

static_assert(kOnlineTransferItemName + kOnlineTransferItemNameRoom <= kSystemServicesImageData + 0x600,
              "the item name runs into the save dialog's names");

namespace {

// One value serves two tests: a start that returns it was accepted, and an overlapped status equal
// to it means that the request still runs.
constexpr uint32_t kPending = console::kErrorIoPending;

GuestRef<OnlineTransfer> Transfer(uint32_t transfer) { return GuestRef<OnlineTransfer>(transfer); }
uint32_t Field(uint32_t transfer, std::size_t offset) { return transfer + uint32_t(offset); }
// The request ends on the storage worker: its status word is shared.
uint32_t Status(uint32_t transfer) { return console::OverlappedStatus(Field(transfer, offsetof(OnlineTransfer, overlapped))); }
// A status left over from an earlier request could pass for the new one's, so both starts zero the
// whole block before they hand it over.
void ClearOverlapped(uint32_t transfer) { std::memset(Transfer(transfer)->overlapped, 0, sizeof(OnlineTransfer::overlapped)); }

}  // namespace

uint32_t InitContentRequestBlocks(uint32_t transfer) {
  auto t = Transfer(transfer);
  const uint64_t owner = t->ownerId;  // not touched
  // The memset covers the whole block, owner id included, which is why that id is carried across
  // it in a local.
  std::memset(t.get(), 0, sizeof(OnlineTransfer));
  t->ownerId = owner;
  t->pathSize = kOnlineTransferPathRoom;
  return 0;
}

namespace {

// The path step: +8 copied to +24, the room 512, then the platform's path
// builder for `who` (the user index or the owner id).
template <typename Who, typename Builder> uint32_t BuildPath(uint32_t transfer, Who who, Builder builder) {
  auto t = Transfer(transfer);
  t->itemValueCopy = uint32_t(t->itemValue);
  // The room is set again before each build, because the builder gets the address of pathSize and
  // can overwrite it.
  t->pathSize = kOnlineTransferPathRoom;
  return builder(who, kOnlineTransferFacility, Field(transfer, offsetof(OnlineTransfer, itemValueCopy)), 4,
                 Field(transfer, offsetof(OnlineTransfer, itemName)), Field(transfer, offsetof(OnlineTransfer, path)),
                 Field(transfer, offsetof(OnlineTransfer, pathSize)), t->itemValue);
}

}  // namespace

uint32_t BuildOnlinePathForUser(uint32_t transfer) {
  return BuildPath(transfer, uint32_t(Transfer(transfer)->user), &console::XLiveBaseRequest58035A);
}

uint32_t BuildOnlinePathForOwner(uint32_t transfer) {
  return BuildPath(transfer, uint64_t(Transfer(transfer)->ownerId), &console::XLiveBaseRequest58035B);
}

uint32_t StartOnlineUpload(uint32_t transfer) {
  BuildOnlinePathForUser(transfer);  // its result is not judged: the start uses the buffer as it is
  ClearOverlapped(transfer);
  auto t = Transfer(transfer);
  const uint32_t result = console::XamAsyncRequestB(t->user, Field(transfer, offsetof(OnlineTransfer, path)), t->count,
                                                    t->buffer, Field(transfer, offsetof(OnlineTransfer, overlapped)));
  // Busy and kind change on a pending answer alone; on another result both keep their old values
  // and that result goes back to the caller.
  if (result != kPending) return result;
  t->kind = 0;
  t->busy = 1;
  return 0;
}

uint32_t StartOnlineDownload(uint32_t transfer) {
  BuildOnlinePathForOwner(transfer);
  ClearOverlapped(transfer);
  auto t = Transfer(transfer);
  const uint32_t result = console::XamAsyncRequestA(
      t->user, Field(transfer, offsetof(OnlineTransfer, path)), t->count, t->buffer, sizeof(OnlineTransfer::resultBlock),
      Field(transfer, offsetof(OnlineTransfer, resultBlock)), Field(transfer, offsetof(OnlineTransfer, overlapped)));
  if (result != kPending) return result;
  t->busy = 1;
  t->kind = 1;
  return 0;
}

uint32_t PollOnlineTransfer(uint32_t transfer) {
  auto t = Transfer(transfer);
  // A 1 means that nothing is running, whether a transfer ended or none was started. It says
  // nothing about success.
  if (t->busy != 1) return 1;
  if (Status(transfer) == kPending) return 0;
  t->busy = 0;
  return 1;
}

int32_t FinishOnlineTransfer(uint32_t transfer) {
  GuestStackFrame frame;
  const uint32_t bytes = frame.Allocate(4);  // not used further
  // The last argument is the wait flag: with 0 the call does not block.
  return int32_t(console::XGetOverlappedResult(Field(transfer, offsetof(OnlineTransfer, overlapped)), bytes, 0));
}

void OnlineTransferInitialiser() { InitContentRequestBlocks(kOnlineTransferAddress); }

}  // namespace game
