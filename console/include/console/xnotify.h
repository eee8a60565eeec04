// The console's notification calls, on guest addresses: listeners that take
// the notifications of chosen areas and hand them out one at a time.
#pragma once

#include <cstdint>

namespace console {

// Notification identifiers and what their parameter holds.
inline constexpr uint32_t kNotifySystemUi = 9;                 // 1 a system screen opened, 0 it closed
inline constexpr uint32_t kNotifySigninChanged = 10;           // 0, or the user index + 1
inline constexpr uint32_t kNotifyStorageDevicesChanged = 11;   // 0
inline constexpr uint32_t kNotifyConnectionChanged = 0x02000001;  // connection status
inline constexpr uint32_t kNotifyInviteAccepted = 0x02000002;   // user index that accepted
inline constexpr uint32_t kNotifyLinkStateChanged = 0x02000003;  // 1 link up
inline constexpr uint32_t kNotifyVoiceChatAway = 0x02000009;    // flag

// Connection status of an established connection.
inline constexpr uint32_t kConnectionEstablished = 0x001510F0;

// Notification areas (bits of a listener's area mask): an identifier
// belongs to the area of bit (identifier >> 25).
inline constexpr uint32_t kNotifyAreaSystem = 0x01;
inline constexpr uint32_t kNotifyAreaOnline = 0x02;
inline constexpr uint32_t kNotifyAreaFriends = 0x04;
inline constexpr uint32_t kNotifyAreaCustom = 0x08;
inline constexpr uint32_t kNotifyAreaMediaPlayer = 0x20;
inline constexpr uint64_t NotificationArea(uint32_t id) { return (id >> 25) < 64 ? uint64_t{1} << (id >> 25) : 0; }

// Pop-up position bits.
inline constexpr uint32_t kNotifyPositionTop = 1;
inline constexpr uint32_t kNotifyPositionBottom = 2;
inline constexpr uint32_t kNotifyPositionLeft = 4;
inline constexpr uint32_t kNotifyPositionRight = 8;

// A listener for the notifications of the areas in `areas`; its handle, or 0
// when `areas` is 0 or no listener can be made.
uint32_t XNotifyCreateListener(uint64_t areas);
// Where the console's pop-ups appear.
void XNotifyPositionUI(uint32_t position);
// Takes the listener's oldest notification (with `id_filter` not 0: its
// oldest of that identifier) and writes its identifier at `id` and its
// parameter at `parameter`; 1 when one was taken, 0 when none is waiting or
// the listener or an address is bad.
uint32_t XNotifyGetNext(uint32_t listener, uint32_t id_filter, uint32_t id, uint32_t parameter);

}  // namespace console
