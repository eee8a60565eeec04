// Timeline control of display objects (play, stop, go to a frame or a
// label and hold), and the operations by id of a movie player: they change
// the object with the id now when it exists and hand a deferred command to
// the player's host, which repeats the change on objects with that id that
// are created later (always when the caller asks to persist, else only
// when no object had the id).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// --- Deferred commands (the host's id watchers: word +4 is the id, byte +8
// the persist byte; slot 0 destroys, slot 1 invokes on an object).
struct DeferredObjectCommand {
  be<uint32_t> classTable;
  be<int32_t> id;
  uint8_t persist;
  uint8_t unused9[3];
};
static_assert(offsetof(DeferredObjectCommand, id) == 4 && offsetof(DeferredObjectCommand, persist) == 8);
struct DeferredCallCommand {
  be<uint32_t> classTable;
  be<int32_t> id;
  uint8_t persist;
  uint8_t unused9[3];
  be<uint32_t> walker;  // walker(object)
};
struct DeferredWordCommand {
  be<uint32_t> classTable;
  be<int32_t> id;
  uint8_t persist;
  uint8_t unused9[3];
  be<uint32_t> value;
  be<uint32_t> walker;  // walker(object, address of the value)
};
struct DeferredFloatPairCommand {
  be<uint32_t> classTable;
  be<int32_t> id;
  uint8_t persist;
  uint8_t unused9[3];
  be<float> x;
  be<float> y;
  be<uint32_t> walker;  // walker(object, address of x, address of y)
};
struct DeferredActiveCommand {
  be<uint32_t> classTable;
  be<int32_t> id;
  uint8_t persist;
  uint8_t active;
  uint8_t unused10[2];
  be<uint32_t> walker;  // walker(object, address of the byte)
};
static_assert(offsetof(DeferredCallCommand, id) == 4 && offsetof(DeferredCallCommand, persist) == 8);
static_assert(offsetof(DeferredCallCommand, walker) == 12 && sizeof(DeferredCallCommand) == 16);
static_assert(offsetof(DeferredWordCommand, value) == 12 && offsetof(DeferredWordCommand, walker) == 16);
static_assert(offsetof(DeferredFloatPairCommand, x) == 12 && offsetof(DeferredFloatPairCommand, walker) == 20);
static_assert(offsetof(DeferredActiveCommand, active) == 9 && offsetof(DeferredActiveCommand, walker) == 12);

// The class tables (slot 0 DeleteDeferredCommand, slot 1 the member's
// invoke, slot 2 DeferredCommandNoOp) and the base class table.
uint32_t DeferredCallClass();
uint32_t DeferredWordClass();
uint32_t DeferredFloatPairClass();
uint32_t DeferredActiveClass();
uint32_t DeferredCommandBaseClass();

uint32_t DeleteDeferredCommand(uint32_t command, uint32_t flags);
// True when both are deferred commands of one class for one id with one
// walker (the later one then replaces the earlier in the host's queue).
bool SameDeferredCommand(uint32_t a, uint32_t b);
void InvokeDeferredCall(uint32_t command, uint32_t object);
void InvokeDeferredWord(uint32_t command, uint32_t object);
void InvokeDeferredPair(uint32_t command, uint32_t object);
void InvokeDeferredActive(uint32_t command, uint32_t object);
void DeferredCommandNoOp(uint32_t command);

// --- Frame control; each works on the effective object.
void PlayDisplayObject(uint32_t object);
void StopDisplayObject(uint32_t object);
void GotoFrameAndStop(uint32_t object, uint32_t frame);  // address of an s32
void NextFrameAndStop(uint32_t object);
void PrevFrameAndStop(uint32_t object);
void GotoLabelAndStop(uint32_t object, uint32_t label);  // address of an s32 label index
// Stores the byte at `active` as the object's active flag (the walker of
// SetActiveById's commands).
void StoreActiveFlag(uint32_t object, uint32_t active);

// The position of an object is its local translation plus its user
// translation; setting it changes the user translation only (the script
// runtime's x and y members call both).
inline constexpr uint32_t kGetDisplayObjectPositionAddress = 0x8217C698;
inline constexpr uint32_t kSetDisplayObjectPositionAddress = 0x8217C6C0;
void GetDisplayObjectPosition(uint32_t object, uint32_t x, uint32_t y);  // addresses of f32s
void SetDisplayObjectPosition(uint32_t object, uint32_t x, uint32_t y);

// The guest addresses of the walkers above.
uint32_t PlayDisplayObjectAddress();
uint32_t StopDisplayObjectAddress();
uint32_t GotoFrameAndStopAddress();
uint32_t StoreActiveFlagAddress();
uint32_t SetDisplayObjectPositionAddress();

// --- Operations by id: 1 when an object had the id and was changed now.
uint32_t ApplyWalkerToObject(uint32_t player, int32_t id, uint32_t persist, uint32_t walker);
uint32_t ApplyWordById(uint32_t player, int32_t id, uint32_t persist, uint32_t walker, uint32_t value);
uint32_t ApplyFloatPairById(uint32_t player, int32_t id, uint32_t persist, uint32_t walker, uint32_t x, uint32_t y);
uint32_t ApplyToDisplayObjectA(uint32_t player, int32_t id, int32_t frame, uint32_t persist);
uint32_t SetPositionById(uint32_t player, int32_t id, float x, float y, uint32_t persist);
uint32_t SetActiveById(uint32_t player, int32_t id, uint32_t active, uint32_t persist);
uint32_t PlayObjectById(uint32_t player, int32_t id, uint32_t persist);
// The host's button record with the id (its find operation), or 0.
uint32_t FindHostObjectById(uint32_t player, int32_t id);
uint32_t StopObjectById(uint32_t player, int32_t id, uint32_t persist);

void WriteDeferredCommandClasses();
void RegisterFrameControlRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
