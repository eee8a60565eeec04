/*
 * Runs the platform's user, profile, achievement and system-screen calls for the active user.
 * Small results arrive in the shared ServiceLocals words, so two threads must not be in these
 * routines at once. The device selector and the profile read are started and then polled, and
 * share requestDone, so one must end before the other starts. A profile read goes through
 * ReadActiveUserProfileSettings, ReadProfileSettingsForUser, PollProfileSettingsRequest until it
 * answers 1, and ReleaseProfileSettings. Achievement listings start and finish within one call.
 */
#include "game/system_services/system_services.h"

#include <algorithm>
#include <cstring>

#include "console/heap.h"
#include "console/handles.h"
#include "console/status.h"
#include "console/xconfig.h"
#include "console/xui.h"
#include "console/xuser.h"
#include "game/achievements/achievement_table.h"
#include "game/controllers/controller_record.h"
#include "services_internal.h"

namespace game {

namespace services {

PadChannel& PlayerOneChannel() { return GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel; }

int32_t ActiveUserIndex() { return SlotController(0); }

uint32_t SigninState(int32_t user) {
  uint32_t state = console::XUserGetSigninState(uint32_t(user));
  return state == 1 || state == 2 ? state : 0;
}

}  // namespace services

namespace {

using namespace services;

// The active user with the fallback some routines add: player 1's last
// claimed controller when no controller is claimed now.
int32_t ActiveUserIndexWithFallback() {
  int32_t user = ActiveUserIndex();
  int32_t remembered = PlayerOneChannel().rememberedPad;
  // With no claimed controller and a remembered pad of 2 this gives 2; a claimed controller 0
  // stays 0 whatever is remembered.
  return user == -1 && remembered != -1 ? remembered : user;
}

// Result buffers. Until the guest heap exists each has a fixed place of its
// own, which needs no freeing; a request larger than the place gets no
// buffer. The buffer starts cleared, so a read that fails leaves an empty
// result rather than an older one.
// A result buffer of operator new[], cleared so that a read that fails
// leaves zeros rather than old heap contents.
uint32_t NewResultBuffer(uint32_t size) {
  // The caller owns the buffer and must give it back with OperatorDeleteArray.
  uint32_t buffer = console::OperatorNewArray(size);
  std::memset(GuestToHost(buffer), 0, size);
  return buffer;
}

// The presence index of each achievement table entry.
constexpr int32_t kAchievementPresenceIndex[kAchievementCount] = {
    2, 20, 22, 13, 4, 5, 6, 32, 10, 11, 12, 3, 30, 23, 24, 25, 26, 27,
    14, 15, 16, 17, 1, 28, 18, 19, 8, 31, 9, 21, 34, 33, 35, 7, 0, 29,
};

// The unlock time is held in two words, and either one being non-zero counts as unlocked.
bool IsUnlocked(const console::XAchievementDetails& item) { return item.unlockTime[0] != 0 || item.unlockTime[1] != 0; }

// Lists the active user's achievements into the list buffer and hands the
// items to `visit` when the listing worked; then drops the buffer and closes
// the enumerator. Nothing is listed when the active user is not signed in or
// no enumerator could be made.
template <typename Visit> void ListAchievements(uint32_t services, Visit visit) {
  int32_t user = ActiveUserIndex();
  uint64_t xuid;
  switch (SigninState(user)) {
    // A user who is signed in only locally is listed with a zero XUID; an online user's own XUID
    // is passed.
    case 1: xuid = 0; break;
    case 2: xuid = GetActiveUserXuid(services); break;
    default: return;
  }
  // On failure there is neither a buffer nor an enumerator yet, so the early return has nothing to
  // release.
  if (console::XUserCreateAchievementEnumerator(0, uint32_t(user), xuid, 0xFFFFFFFF, 0, kAchievementCount,
                                                LocalAt(offsetof(ServiceLocals, listSize)),
                                                LocalAt(offsetof(ServiceLocals, enumerator))) != 0) {
    return;
  }
  uint32_t enumerator = Locals().enumerator;
  SystemServices& s = Services(services);
  s.achievementBuffer = NewResultBuffer(kAchievementListBytes);
  if (console::XEnumerate(enumerator, s.achievementBuffer, kAchievementListBytes,
                          LocalAt(offsetof(ServiceLocals, items)), 0) == console::kErrorSuccess) {
    // The reported item count is capped at what the buffer can hold, so the visitor cannot run
    // past its end.
    uint32_t count = std::min<uint32_t>(Locals().items, kAchievementListBytes / sizeof(console::XAchievementDetails));
    visit(GuestRef<console::XAchievementDetails>(s.achievementBuffer), count);
  }
  // The items are gone from here on, so a visitor must copy what it wants to keep.
  console::OperatorDeleteArray(s.achievementBuffer);
  s.achievementBuffer = 0;
  console::CloseHandle(enumerator);
}

}  // namespace

uint32_t GetPlayerSigninState(uint32_t services, int32_t user) { return SigninState(user); }

int32_t QueryActiveUserSignin(uint32_t services) {
  int32_t user = ActiveUserIndex();
  // Without a claimed controller the answer is the remembered pad, whatever its sign-in state.
  // With one, the answer is the user only when online (state 2), else -1.
  if (user == -1) return PlayerOneChannel().rememberedPad;
  return console::XUserGetSigninState(uint32_t(user)) == 2 ? user : -1;
}

// Returns 0 when the user is not signed in or the query fails. Unlike GetActiveUserName, it falls
// back to the remembered pad.
uint64_t GetActiveUserXuid(uint32_t services) {
  int32_t user = ActiveUserIndexWithFallback();
  if (SigninState(user) == 0) return 0;
  if (console::XUserGetXUID(uint32_t(user), LocalAt(offsetof(ServiceLocals, xuid))) != 0) return 0;
  return Locals().xuid;
}

// Returns the guest address of userName inside the object, not a copy, so the next call overwrites
// the text. It returns 0 when the user is not signed in, which also clears the name, or when the
// query fails.
uint32_t GetActiveUserName(uint32_t services) {
  int32_t user = ActiveUserIndex();
  uint32_t name = FieldAt(services, offsetof(SystemServices, userName));
  if (SigninState(user) == 0) {
    std::memset(Services(services).userName, 0, kGamerNameSize);
    return 0;
  }
  return console::XUserGetName(uint32_t(user), name, kGamerNameSize) == 0 ? name : 0;
}

uint32_t CheckActiveUserPrivilege(uint32_t services) {
  uint32_t status = console::XUserCheckPrivilege(uint32_t(ActiveUserIndex()), kMultiplayerPrivilege,
                                                 LocalAt(offsetof(ServiceLocals, privilege)));
  // The output word is read only after success, since a failed call may leave an older value
  // there. A failure therefore counts as a missing privilege.
  return status == 0 ? uint32_t(Locals().privilege) : 0;
}

uint32_t OpenSigninUi(uint32_t services, uint32_t mode) {
  // Modes other than 1 and 2 are refused without calling the platform.
  if (mode != 1 && mode != 2) return 1;
  return console::XShowSigninUI(1, mode) == 0 ? 0 : 1;
}

uint32_t OpenGamerCardUi(uint32_t services, uint64_t xuid) {
  if (xuid == 0) return 1;
  return console::XShowGamerCardUI(uint32_t(ActiveUserIndex()), xuid) == 0 ? 0 : 1;
}

uint32_t OpenPlayerReviewUi(uint32_t services, uint64_t xuid) {
  return console::XShowPlayerReviewUI(uint32_t(ActiveUserIndex()), xuid) == 0 ? 0 : 1;
}

uint32_t OpenGameInviteUi(uint32_t services) {
  return console::XShowGameInviteUI(uint32_t(ActiveUserIndex()), 0, 0, 0) == 0 ? 0 : 1;
}

uint32_t OpenDeviceSelectorUi(uint32_t services, uint32_t sizeWord) {
  SystemServices& s = Services(services);
  // Cleared first, so that a non-zero value at the end of the request can only be a new choice.
  s.selectorDevice = 0;
  // The size word becomes the upper half of a 64-bit size: 0x10 is passed as 0x1000000000.
  uint32_t status = console::XShowDeviceSelectorUI(
      uint32_t(ActiveUserIndex()), kSelectorContentType, kSelectorContentFlags, uint64_t{sizeWord} << 32,
      FieldAt(services, offsetof(SystemServices, selectorDevice)),
      FieldAt(services, offsetof(SystemServices, selectorRequest)));
  bool running = status == console::kErrorIoPending;
  s.requestDone = running ? 0 : 1;
  return running ? 0 : 1;
}

uint32_t PollDeviceSelectorRequest(uint32_t services) {
  SystemServices& s = Services(services);
  if (s.requestDone == 1) return 1;
  if (s.selectorRequest.status == console::kErrorIoPending) return 0;
  // When nothing was chosen, the earlier storage device stays in use.
  if (s.selectorDevice != 0) s.storageDevice = s.selectorDevice;
  s.requestDone = 1;
  return 1;
}

// Clears values 2 to 4; profileValue1 keeps its old value until ReleaseProfileSettings writes it.
void ResetProfileSettingsRequest(uint32_t services) {
  SystemServices& s = Services(services);
  s.profileValue2 = 0;
  s.profileValue3 = 0;
  s.profileValue4 = 0;
}

// First step of a profile read: it asks for the size with no buffer, then allocates one of that
// size. No request is left running, so requestDone is 1 throughout.
uint32_t ReadActiveUserProfileSettings(uint32_t services) {
  SystemServices& s = Services(services);
  s.requestDone = 1;
  ResetProfileSettingsRequest(services);
  s.settingsSize = 0;
  s.settingsBuffer = 0;
  uint32_t size = FieldAt(services, offsetof(SystemServices, settingsSize));
  uint32_t xuid = FieldAt(services, offsetof(SystemServices, settingsXuid));
  uint32_t status;
  switch (SigninState(ActiveUserIndex())) {
    case 1:
      status = console::XUserReadProfileSettings(0, 0, kProfileSettingCount, kProfileSettingIds, size, 0, 0);
      break;
    case 2:
      // Kept in the object because the call takes a guest address, and ReadProfileSettingsForUser
      // passes the same field again without refreshing it.
      s.settingsXuid = GetActiveUserXuid(services);
      status = console::XUserReadProfileSettingsByXuid(0, 0, 1, xuid, kProfileSettingCount, kProfileSettingIds, size,
                                                       0, 0);
      break;
    default:
      return 1;
  }
  // With no buffer given, the insufficient-buffer status is the expected answer. Any other status,
  // or a size of 0, means there is nothing to read.
  if (status != console::kErrorInsufficientBuffer || s.settingsSize == 0) return 1;
  s.settingsBuffer = NewResultBuffer(s.settingsSize);
  return s.settingsBuffer != 0 ? 0 : 1;
}

void ReadProfileSettingsForUser(uint32_t services) {
  SystemServices& s = Services(services);
  // The request block is cleared before it is used again, so the poll does not see the status of
  // an earlier read.
  s.settingsRequest = {};
  int32_t user = ActiveUserIndex();
  uint32_t size = FieldAt(services, offsetof(SystemServices, settingsSize));
  uint32_t request = FieldAt(services, offsetof(SystemServices, settingsRequest));
  uint32_t xuid = FieldAt(services, offsetof(SystemServices, settingsXuid));
  uint32_t status;
  switch (SigninState(user)) {
    case 1:
      status = console::XUserReadProfileSettings(0, uint32_t(user), kProfileSettingCount, kProfileSettingIds, size,
                                                 s.settingsBuffer, request);
      break;
    case 2:
      status = console::XUserReadProfileSettingsByXuid(0, 0, 1, xuid, kProfileSettingCount, kProfileSettingIds, size,
                                                       s.settingsBuffer, request);
      break;
    default:
      // With nobody signed in no read starts. Marking it done lets the poll answer 1, and the
      // cleared buffer then yields zeros.
      s.requestDone = 1;
      return;
  }
  // Only a pending status leaves something to poll; a read that ended at once, well or badly, is
  // done here.
  s.requestDone = status == console::kErrorIoPending ? 0 : 1;
}

uint32_t PollProfileSettingsRequest(uint32_t services) {
  SystemServices& s = Services(services);
  if (s.requestDone == 1) return 1;
  if (s.settingsRequest.status == console::kErrorIoPending) return 0;
  s.requestDone = 1;
  return 1;
}

void ReleaseProfileSettings(uint32_t services) {
  SystemServices& s = Services(services);
  // Without a buffer the stored values stay as they are, which also makes a second call harmless.
  if (s.settingsBuffer == 0) return;
  const console::XUserProfileSettingsResult& result = *GuestRef<console::XUserProfileSettingsResult>(s.settingsBuffer);
  // A setting the result does not hold (a read that failed) reads 0.
  auto value = [&](uint32_t k) -> uint32_t {
    return k < result.settingCount ? uint32_t(GuestRef<console::XUserProfileSetting>(result.settings)[k].value) : 0;
  };
  s.profileValue1 = value(0);
  s.profileValue2 = value(1);
  // The third and fourth settings are mapped, not copied. An empty result reads 0 for all four,
  // which stores 0, 0, 1 and 5.
  s.profileValue3 = value(2) == 0 ? 1 : 0;
  s.profileValue4 = value(3) != 0 ? 1 : 5;
  console::OperatorDeleteArray(s.settingsBuffer);
  s.settingsBuffer = 0;
}

void EnumerateAchievements(uint32_t services) {
  LoadAchievementTable(kAchievementTable);
  AchievementTable& table = *GuestRef<AchievementTable>(kAchievementTable);
  ListAchievements(services, [&](GuestRef<console::XAchievementDetails> items, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const console::XAchievementDetails& item = items[i];
      for (AchievementEntry& entry : table.entries) {
        // A listed id is one above the entry's fourth word, so an entry holding 4 matches id 5.
        // The byte is only ever set here, not cleared for locked items.
        if (entry.words[3] + 1 == item.id && IsUnlocked(item)) entry.unlocked = 1;
      }
    }
  });
}

int32_t RefreshAchievementList(uint32_t services) {
  const AchievementTable& table = *GuestRef<AchievementTable>(kAchievementTable);
  int32_t found = -1;
  ListAchievements(services, [&](GuestRef<console::XAchievementDetails> items, uint32_t count) {
    // The search follows the order of the platform's list, not of the table, and stops at the
    // first unlocked item that has an entry.
    for (uint32_t i = 0; i < count && found < 0; ++i) {
      const console::XAchievementDetails& item = items[i];
      for (int k = 0; k < kAchievementCount; ++k) {
        if (table.entries[k].words[3] + 1 == item.id && IsUnlocked(item)) {
          found = k;
          break;
        }
      }
    }
  });
  // The table position is turned into a presence index: an entry found at position 3 returns 13.
  return found < 0 ? -1 : kAchievementPresenceIndex[found];
}

void RegisterSystemServicesRoutines(rex::FunctionTableBuilder& builder) {
  // InitSystemNotifications calls this address through the function table, so the routine must be
  // registered before that runs.
  builder.Add(kXGetLanguageAddress, &rex::GuestAdapter<&console::XGetLanguage>);
}

// Must run before any profile read, since those calls pass the guest address of this list.
void WriteSystemServicesData() {
  for (uint32_t k = 0; k < kProfileSettingCount; ++k) {
    Store<uint32_t>(kProfileSettingIds + 4 * k, kProfileSettingIdList[k]);
  }
}

}  // namespace game
