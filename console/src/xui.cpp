/*
 * Turns requests for system screens into a ScreenRequest and passes it to detail::ShowScreen while
 * the state lock is held. Each call checks its arguments before it builds the request, and the
 * screens that act for a signed-in user check that too. XamInProcessRequestB shows no screen: it
 * copies the invite stored for a user slot into guest memory.
 */
#include "console/xui.h"

#include <cstring>

#include "console/status.h"
#include "rex/memory.h"
#include "user_state.h"

namespace console {
namespace {

constexpr uint32_t kMaxSigninPanes = 4;

// The gamer card and player review screens: one player, for a signed-in user.
uint32_t ShowPlayerScreen(ScreenKind kind, uint32_t user, uint64_t xuid) {
  detail::LockedState l = detail::Lock();
  if (xuid == 0) return kErrorInvalidParameter;
  // A nonzero status is the error and goes straight back to the caller; 0 lets the request go on.
  if (uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  ScreenRequest request;
  request.kind = kind;
  request.user = user;
  request.xuid = xuid;
  // The two zeros stand where the device selector passes its device address and overlapped block;
  // this screen has neither.
  return detail::ShowScreen(l.state, request, 0, 0);
}

}  // namespace

uint32_t XShowSigninUI(uint32_t panes, uint32_t flags) {
  detail::LockedState l = detail::Lock();
  if (panes == 0 || panes > kMaxSigninPanes) return kErrorInvalidParameter;
  ScreenRequest request;
  request.kind = ScreenKind::kSignin;
  request.panes = panes;
  request.flags = flags;
  return detail::ShowScreen(l.state, request, 0, 0);
}

uint32_t XShowGamerCardUI(uint32_t user, uint64_t xuid) { return ShowPlayerScreen(ScreenKind::kGamerCard, user, xuid); }

uint32_t XShowPlayerReviewUI(uint32_t user, uint64_t xuid) {
  return ShowPlayerScreen(ScreenKind::kPlayerReview, user, xuid);
}

uint32_t XShowGameInviteUI(uint32_t user, uint32_t recipients, uint32_t count, uint32_t text) {
  detail::LockedState l = detail::Lock();
  // An empty list needs no address: count 0 with recipients 0 passes, count 3 with recipients 0 is
  // refused.
  if (count != 0 && recipients == 0) return kErrorInvalidParameter;
  if (uint32_t status = detail::CheckSignedIn(l.state, user)) return status;
  ScreenRequest request;
  request.kind = ScreenKind::kGameInvite;
  request.user = user;
  request.recipient_count = count;
  return detail::ShowScreen(l.state, request, 0, 0);
}

uint32_t XShowDeviceSelectorUI(uint32_t user, uint32_t content_type, uint32_t content_flags,
                               uint64_t bytes_requested, uint32_t device, uint32_t overlapped) {
  detail::LockedState l = detail::Lock();
  // Only the slot number is checked here, so the selector also opens for a slot where nobody is
  // signed in.
  if (user >= kUserCount || device == 0 || overlapped == 0) return kErrorInvalidParameter;
  ScreenRequest request;
  request.kind = ScreenKind::kDeviceSelector;
  request.user = user;
  request.content_type = content_type;
  request.content_flags = content_flags;
  request.bytes_requested = bytes_requested;
  return detail::ShowScreen(l.state, request, device, overlapped);
}

uint32_t XamInProcessRequestB(uint32_t user, uint32_t record) {
  detail::LockedState l = detail::Lock();
  if (user >= kUserCount || record == 0) return kErrorInvalidParameter;
  const auto& invite = l.state.invites[user];
  if (!invite) return kErrorNotFound;
  // The call takes no size from the guest: the record must have room for the whole stored invite.
  std::memcpy(rex::GuestToHost(record), invite->data(), invite->size());
  return kErrorSuccess;
}

}  // namespace console
