// The Key object: six key-code constants, the movie player's last key, a
// key-down test against its key map, and the listener objects kept in the
// context's pending-action list; and the run of those listeners' key
// handlers (RunPendingActions) through the movie player's action executor.
//
// Scripts are outside input: a call without its argument tests no key
// (false) and adds or removes an undefined value; key codes 128 to 255 are
// never down. The run walks a copy of the list taken at its start, each
// entry held, so a handler that adds or removes listeners (itself
// included) changes the next run, not this one.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kKeyMemberTable = 0x824D5D08;
inline constexpr uint32_t kKeyMemberTableGuard = 0x824D5DB8;
inline constexpr uint32_t kKeyMemberCount = 10;
inline constexpr uint32_t kKeyHandlerTable = 0x8236CC7C;
inline constexpr uint32_t kKeyHandlerTableEnd = kKeyHandlerTable + 4 * kKeyMemberCount;

inline constexpr uint32_t kDispatchKeyMemberAddress = 0x82171D48;
inline constexpr uint32_t kGetKeyConstant0Address = 0x821717D8;
inline constexpr uint32_t kGetKeyConstant1Address = 0x82171850;
inline constexpr uint32_t kGetKeyConstant2Address = 0x821718C8;
inline constexpr uint32_t kGetKeyConstant3Address = 0x82171940;
inline constexpr uint32_t kGetKeyConstant4Address = 0x821719B8;
inline constexpr uint32_t kGetKeyConstant5Address = 0x82171A30;
inline constexpr uint32_t kGetLastKeyCodeAddress = 0x82171AA8;
inline constexpr uint32_t kTestKeyDownAddress = 0x82171B30;
inline constexpr uint32_t kRemoveListEntriesAddress = 0x82171BC0;
inline constexpr uint32_t kRemoveKeyListenerAddress = 0x82171C88;
inline constexpr uint32_t kAddKeyListenerAddress = 0x82171CE0;

// The member names (image data) and the two handler names RunPendingActions
// looks up (which = 0: the key-up handler, non-zero: the key-down one).
inline constexpr uint32_t kKeyNamesFirst = 0x82011824;
inline constexpr uint32_t kKeyNamesEnd = 0x82011884;
inline constexpr uint32_t kKeyUpHandlerName = 0x820114FC;
inline constexpr uint32_t kKeyDownHandlerName = 0x82011504;
inline constexpr uint32_t kKeyHandlerNamesEnd = kKeyDownHandlerName + 10;

// The six constants in member order (up, down, right, left, space,
// backspace).
inline constexpr int32_t kKeyConstants[6] = {38, 40, 39, 37, 32, 8};

struct BuiltinMember;
extern const BuiltinMember kKeyMembers[kKeyMemberCount];

// Slot 41 (at an address of our own): the one-time build.
uint32_t BuildKeyMemberTable(uint32_t object);
uint32_t DispatchKeyMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void GetKeyConstant0(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void GetKeyConstant1(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void GetKeyConstant2(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void GetKeyConstant3(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void GetKeyConstant4(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void GetKeyConstant5(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void GetLastKeyCode(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void TestKeyDown(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void RemoveKeyListener(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void AddKeyListener(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
// Removes every entry whose object is the reference's object.
void RemoveListEntries(uint32_t list, uint32_t ref);

// Runs, for each listener, its handler of the selected name with the
// listener's display object as the executor's target (a listener without one
// is appended to the scope chain first and runs with target 0).
void RunPendingActions(uint32_t context, uint32_t executor, uint32_t which);

void WriteKeyHandlerTable();
void WriteKeyMemberNames();
void WriteKeyHandlerNames();

void RegisterKeyObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
