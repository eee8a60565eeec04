// The console's user calls, on guest addresses: sign-in state, identifier,
// gamer name, privileges, profile settings and the achievement list of the
// users in console/user_services.h. Statuses are those of console/status.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/byte_order.h"

namespace console {

// The result record of a profile-settings read: a count and the guest
// address of the setting records, which follow the header in the caller's
// buffer.
struct XUserProfileSettingsResult {
  rex::be<uint32_t> settingCount;
  rex::be<uint32_t> settings;
};
static_assert(sizeof(XUserProfileSettingsResult) == 8);

// One setting of a profile (40 bytes). The 32-bit value of a setting is the
// first word of its data value.
struct XUserProfileSetting {
  rex::be<uint32_t> userIndex;  // the user read, or the requesting user for a read by identifier
  rex::be<uint32_t> pad0;
  rex::be<uint64_t> xuid;
  rex::be<uint32_t> settingId;
  rex::be<uint32_t> pad1[3];
  rex::be<uint32_t> value;
  rex::be<uint32_t> valueHigh;
};
static_assert(sizeof(XUserProfileSetting) == 40);
static_assert(offsetof(XUserProfileSetting, xuid) == 8);
static_assert(offsetof(XUserProfileSetting, settingId) == 16);
static_assert(offsetof(XUserProfileSetting, value) == 32);

// The size a read of `entries` settings needs: the header and the records.
inline constexpr uint32_t ProfileSettingsResultSize(uint32_t entries) {
  return uint32_t(sizeof(XUserProfileSettingsResult) + entries * sizeof(XUserProfileSetting));
}

// One achievement as the enumerator gives it (36 bytes). The three texts
// point into the caller's buffer after the items.
struct XAchievementDetails {
  rex::be<uint32_t> id;
  rex::be<uint32_t> label;
  rex::be<uint32_t> description;
  rex::be<uint32_t> unachieved;
  rex::be<uint32_t> imageId;
  rex::be<uint32_t> credit;
  rex::be<uint32_t> unlockTime[2];  // high and low word; 0 when not unlocked
  rex::be<uint32_t> flags;
};
static_assert(sizeof(XAchievementDetails) == 36);
static_assert(offsetof(XAchievementDetails, unlockTime) == 24);
static_assert(offsetof(XAchievementDetails, flags) == 32);

// The size one enumeration of `items` achievements needs: the items and the
// one empty text that their text pointers share.
inline constexpr uint64_t AchievementListSize(uint64_t items) { return items * sizeof(XAchievementDetails) + 4; }

// 0 not signed in, 1 signed in locally, 2 signed in online; 0 for an index
// outside 0-3.
uint32_t XUserGetSigninState(uint32_t user);
// Writes the user's identifier (u64) at `xuid`.
uint32_t XUserGetXUID(uint32_t user, uint32_t xuid);
// Writes the gamer name, zero-terminated, into the `size` bytes at `buffer`;
// 122 and nothing written when they cannot hold it.
uint32_t XUserGetName(uint32_t user, uint32_t buffer, uint32_t size);
// Writes 1 at `result` when the user holds the privilege, else 0.
uint32_t XUserCheckPrivilege(uint32_t user, uint32_t privilege, uint32_t result);

// The user's current value of a context, or of a property (`size` bytes at
// `value`; a size that does not fit the type in the id's top four bits, or
// more than kMaxPropertyBytes of a text or binary value, answers 87). The
// online service keeps them (console/online_service.h): 0 when kept, or
// when no service is open; 170 when its store stayed busy, 1627 when it
// failed. A user not signed in gets 1245 (87 for an index outside 0-3) and
// nothing is kept.
uint32_t XUserSetContext(uint32_t user, uint32_t id, uint32_t value);
uint32_t XUserSetProperty(uint32_t user, uint32_t id, uint32_t size, uint32_t value);

// Reads `count` settings (identifiers at `ids`) of a signed-in user into the
// buffer at `results`, whose size is the word at `size`. A missing buffer or
// a size below the one needed answers 122 with that size in the word, for
// any user. With an overlapped record the call answers 997 and the record
// ends the request.
uint32_t XUserReadProfileSettings(uint32_t title, uint32_t user, uint32_t count, uint32_t ids, uint32_t size,
                                  uint32_t results, uint32_t overlapped);
// The same for the `xuid_count` players whose identifiers (u64) are at
// `xuids`, asked by user `requester`; records go player by player.
uint32_t XUserReadProfileSettingsByXuid(uint32_t title, uint32_t requester, uint32_t xuid_count, uint32_t xuids,
                                        uint32_t count, uint32_t ids, uint32_t size, uint32_t results,
                                        uint32_t overlapped);

// Creates an enumerator over achievements first .. first + count - 1 of a
// signed-in user (xuid 0) or of the signed-in player with that identifier.
// The buffer size one XEnumerate needs goes to `size` (when not 0), the
// enumerator's handle to `handle`. `details` is accepted as given: the
// items always carry everything the stand-in knows.
uint32_t XUserCreateAchievementEnumerator(uint32_t title, uint32_t user, uint64_t xuid, uint32_t details,
                                          uint32_t first, uint32_t count, uint32_t size, uint32_t handle);
// Gives the enumerator's items (achievements, or for a content enumerator
// its next packages as XContentData records, console/content.h) into the `size` bytes at `buffer`, their
// number at `items` (when not 0 and no overlapped record is given); 18 once
// everything was given, 122 when the buffer cannot hold the items.
uint32_t XEnumerate(uint32_t handle, uint32_t buffer, uint32_t size, uint32_t items, uint32_t overlapped);

}  // namespace console
