// The console's system screens, on guest addresses. Each opens at most one
// screen at a time (170 while another is open) and answers 0 once the screen
// is open; the device selector answers through its overlapped record. How
// the screens answer is set in console/user_services.h.
#pragma once

#include <cstdint>

namespace console {

// Sign-in screen with `panes` (1 to 4) player panes.
uint32_t XShowSigninUI(uint32_t panes, uint32_t flags);
// Gamer card and player review of the player `xuid` (not 0), for a signed-in user.
uint32_t XShowGamerCardUI(uint32_t user, uint64_t xuid);
uint32_t XShowPlayerReviewUI(uint32_t user, uint64_t xuid);
// Game invitation to `count` recipients (u64 identifiers at `recipients`)
// with an optional text, for a signed-in user.
uint32_t XShowGameInviteUI(uint32_t user, uint32_t recipients, uint32_t count, uint32_t text);
// Storage device selector: answers 997 and ends the request at `overlapped`
// when the user has chosen (the device at `device`) or backed out (1223).
uint32_t XShowDeviceSelectorUI(uint32_t user, uint32_t content_type, uint32_t content_flags,
                               uint64_t bytes_requested, uint32_t device, uint32_t overlapped);

// Copies the game invitation that `user` accepted into the record at
// `record` (84 bytes); 1168 when that user accepted none.
uint32_t XamInProcessRequestB(uint32_t user, uint32_t record);

}  // namespace console
