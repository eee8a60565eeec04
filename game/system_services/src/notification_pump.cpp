/*
 * Turns queued system notifications into state in the SystemServices object.
 * PumpSystemNotifications drains the queue through the handlers, then applies a pending sign-in
 * change and refreshes the current sign-in states. The handlers work together through the object:
 * OnSystemUi stores the name and sign-in states that OnSigninChanged later compares with.
 * InitSystemNotifications must run first, as it makes the listener the pump reads from.
 */
#include <cstring>

#include "console/xnotify.h"
#include "console/xui.h"
#include "game/save_data/add_on_content_list.h"
#include "services_internal.h"

namespace game {
namespace {

using namespace services;

// Gamer names compare as bytes up to the terminating zero.
bool SameName(const char* a, const char* b) { return std::strncmp(a, b, kGamerNameSize) == 0; }

// The terminating zero is copied too, but a name that fills all 16 bytes gets none, so readers
// must stop at kGamerNameSize.
void CopyName(char* to, const char* from) {
  for (uint32_t i = 0; i < kGamerNameSize; ++i) {
    to[i] = from[i];
    if (from[i] == 0) break;
  }
}

void TakeKnownSignInStates(SystemServices& s) {
  for (int i = 0; i < kSignInSlots; ++i) s.knownSignInState[i] = SigninState(i);
}

void OnSystemUi(uint32_t services, uint32_t parameter) {
  SystemServices& s = Services(services);
  s.systemUiShowing = parameter;
  // The states are taken when a screen opens and again when it closes; the name is taken only on
  // opening.
  TakeKnownSignInStates(s);
  if (parameter != 1) return;
  // GetActiveUserName refills userName as a side effect, so it must succeed before userName is
  // read.
  if (GetActiveUserName(services) != 0) CopyName(s.rememberedName, s.userName);
  // An empty first byte is how OnSigninChanged knows that no name is remembered.
  if (GetActiveUserName(services) == 0) std::memset(s.rememberedName, 0, kGamerNameSize);
}

// The first user whose sign-in changed in a way the game lets pass: went
// online, went offline, or stayed local while there is no connection; -1
// when none did.
int FindToleratedChange(const SystemServices& s) {
  // Each kind of change is searched over all slots before the next, so a user in slot 3 who went
  // online is found before one in slot 0 who went offline.
  for (int i = 0; i < kSignInSlots; ++i) {
    if (s.knownSignInState[i] == 1 && SigninState(i) == 2) return i;
  }
  for (int i = 0; i < kSignInSlots; ++i) {
    if (s.knownSignInState[i] == 2 && SigninState(i) == 1) return i;
  }
  for (int i = 0; i < kSignInSlots; ++i) {
    if (s.knownSignInState[i] == 1 && SigninState(i) == 1 && s.liveConnected == 0) return i;
  }
  return -1;
}

void OnSigninChanged(uint32_t services, uint32_t parameter) {
  SystemServices& s = Services(services);
  int32_t user = ActiveUserIndex();
  if (user == -1) return;
  // A parameter of 0 concerns everyone; otherwise it is the user's number plus one, so 2 concerns
  // user 1.
  if (parameter != 0 && parameter != uint32_t(user + 1)) return;
  bool remembered = s.rememberedName[0] != 0;
  // The same person, still signed in the same way: nothing changed.
  if (remembered && GetActiveUserName(services) != 0 && SameName(s.userName, s.rememberedName) && user >= 0 &&
      user < kSignInSlots && SigninState(user) == s.knownSignInState[user]) {
    return;
  }
  // The change is dropped only when nobody watches for it and the active user still has a name.
  // With signInWatch set, or without a name, it becomes 1.
  s.signInChanged = s.signInWatch == 0 && GetActiveUserName(services) != 0 ? 0 : 1;
  if (s.signInChanged == 1 && remembered && GetActiveUserName(services) != 0 &&
      SameName(s.userName, s.rememberedName)) {
    int i = FindToleratedChange(s);
    if (i >= 0) {
      // Taking over the new state keeps the same change from being found again at the next
      // notification.
      s.knownSignInState[i] = SigninState(i);
      s.signInChanged = 0;
    }
  }
}

void OnConnectionChanged(SystemServices& s, uint32_t parameter) {
  bool connected = parameter == console::kConnectionEstablished;
  // Repeated notices of the same connection state do not raise the change flag.
  if (connected && s.liveConnected != 1) {
    s.liveConnected = 1;
    s.liveConnectionChanged = 1;
  } else if (!connected && s.liveConnected != 0) {
    s.liveConnected = 0;
    s.liveConnectionChanged = 1;
  }
  // A connection change is only remembered while sign-in changes are watched.
  if (s.signInWatch == 0) s.liveConnectionChanged = 0;
}

void OnInviteAccepted(uint32_t services, uint32_t parameter) {
  SystemServices& s = Services(services);
  s.invitePending = 1;
  console::XamInProcessRequestB(parameter, FieldAt(services, offsetof(SystemServices, inviteInfo)));
  s.inviteUser = int32_t(parameter);
}

void OnLinkStateChanged(SystemServices& s, uint32_t parameter) {
  if (parameter == s.linkState) return;
  s.linkState = parameter;
  // State 1 means the link is up, and any other value sets linkDown. At start both words are 0, so
  // a first notice of 0 changes nothing.
  s.linkDown = parameter != 1 ? 1 : 0;
}

}  // namespace

void InitSystemNotifications(uint32_t services) {
  SystemServices& s = Services(services);
  s.listener = console::XNotifyCreateListener(kListenerAreas);
  console::XNotifyPositionUI(kNotificationPosition);
  s.storageDevice = 0;
  s.signInChanged = 0;
  s.signInWatch = 0;
  s.language = CallGuest<uint32_t>(kXGetLanguageAddress);
  std::memset(s.clearedWords, 0, sizeof(s.clearedWords));
  s.liveConnected = 0;
  s.liveConnectionChanged = 0;
  s.linkState = 0;
  s.linkDown = 0;
  s.invitePending = 0;
  s.inviteUser = -1;
  s.voiceChatAway = 1;
  std::memset(s.userName, 0, kGamerNameSize);
  std::memset(s.rememberedName, 0, kGamerNameSize);
  // Gives the first sign-in notification a state to compare with, even if no system screen has
  // opened yet.
  TakeKnownSignInStates(s);
}

void PumpSystemNotifications(uint32_t services) {
  SystemServices& s = Services(services);
  const uint32_t id_out = LocalAt(offsetof(ServiceLocals, notificationId));
  const uint32_t parameter_out = LocalAt(offsetof(ServiceLocals, notificationParameter));
  while (console::XNotifyGetNext(s.listener, 0, id_out, parameter_out) != 0) {
    uint32_t parameter = Locals().notificationParameter;
    switch (Locals().notificationId) {
      case console::kNotifySystemUi: OnSystemUi(services, parameter); break;
      case console::kNotifySigninChanged: OnSigninChanged(services, parameter); break;
      case console::kNotifyConnectionChanged: OnConnectionChanged(s, parameter); break;
      case console::kNotifyInviteAccepted: OnInviteAccepted(services, parameter); break;
      case console::kNotifyLinkStateChanged: OnLinkStateChanged(s, parameter); break;
      case console::kNotifyVoiceChatAway: s.voiceChatAway = parameter; break;
      default: break;
    }
  }

  if (s.signInChanged == 1) {
    // A pending sign-in change forgets the storage device and the user's
    // save state in every frame until the game takes it up.
    int32_t user = ActiveUserIndex();
    s.storageDevice = 0;
    // With nobody signed in and no connection, the connection change is dropped along with the
    // device.
    if (SigninState(user) == 0 && s.liveConnected == 0) s.liveConnectionChanged = 0;
    ResetSaveRecordA(kAddOnContentList, user);
  }
  // signInState follows the platform in every frame, while knownSignInState keeps the older states
  // that changes are measured against.
  for (int i = 0; i < kSignInSlots; ++i) s.signInState[i] = SigninState(i);
}

}  // namespace game
