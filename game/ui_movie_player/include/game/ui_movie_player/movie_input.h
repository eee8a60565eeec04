// Input to UI movies: the pad words of the controller records turned into
// key, navigate and activate events (four mappings, picked by the handle's
// pad source and direction source), single input codes, and the player's
// handling of an event: its key map, pointer position and last key, key
// events down the display-object tree and to the script's key listeners,
// every other event to the active focus group. Also the focus-group request
// of a frame's actions and its application after each update, and the hit
// test of a button.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Event types.
enum MovieEventType : uint32_t {
  kMovieEventNavigate = 0,
  kMovieEventPointer = 1,
  kMovieEventFocusById = 2,
  kMovieEventActivate = 3,
  kMovieEventRelease = 4,
  kMovieEventKeyDown = 5,
  kMovieEventKeyUp = 6,
  kMovieEventTypeCount = 8,
};
// Navigate directions.
inline constexpr uint32_t kNavigateUp = 1;
inline constexpr uint32_t kNavigateDown = 2;
inline constexpr uint32_t kNavigateLeft = 3;
inline constexpr uint32_t kNavigateRight = 4;

// One event, built by its poster and handed over by address. `data` is the
// key code (first byte), the direction, a button id or the pointer's x.
struct MovieInputEvent {
  be<uint32_t> type;
  uint8_t data[4];
  be<float> y;
  uint8_t consumed;
  uint8_t unused13[3];
};
static_assert(sizeof(MovieInputEvent) == 16 && offsetof(MovieInputEvent, data) == 4);
static_assert(offsetof(MovieInputEvent, y) == 8 && offsetof(MovieInputEvent, consumed) == 12);

// The controller record's two button words the mappings read: the first
// (buttons pressed in this frame) and the second (presses with auto-repeat).
inline constexpr uint32_t kPadFirstButtonWord = 20;
inline constexpr uint32_t kPadSecondButtonWord = 24;

// Keys the pad posts.
inline constexpr uint8_t kActivateKey = 0x63;       // "c", followed by an activate event
inline constexpr uint8_t kSecondControllerKey = 0x6C;  // "l"

// One frame of pad input for the movie in the handle (nothing for pad
// source -1 or an empty handle).
void PostGamepadToMovie(uint32_t handle);
// One event from an 8-bit code: 0 activate, 1 to 4 up, left, down, right,
// 5 to 255 that key down.
void PostMovieInputCode(uint32_t handle, uint32_t code);
// The mappings of a pad source 1 to 3: directions from the first (A) or the
// second (B) button word; C: controller 0, directions from the second word
// and the second controller's key.
void MapGamepadToKeysA(uint32_t handle);
void MapGamepadToKeysB(uint32_t handle);
void MapGamepadToKeysC(uint32_t handle);

// Applies one event to the player (nothing while it is halted or its input
// is off).
void HandleMovieInput(uint32_t player, uint32_t event);
// The script context's key-down (slot 77) and key-up (slot 78) listeners
// with the executor; nothing without a context.
void NotifyKeyDownListeners(uint32_t executor);
void NotifyKeyUpListeners(uint32_t executor);

// Focus requests of the frame's actions; -1 for none (the focus parameters
// are kept then).
void RequestFocusGroup(uint32_t player, int32_t index, uint32_t requester);
// The request of the last update: -1, or an index the host has no group
// for, clears the active group; a group newly requested is activated.
void UpdateFocusGroup(uint32_t player);

// 1 when (x, y) mapped into the button's space lies in [0, width) x
// [0, height) of its record; 0 for NaN and for a button not placed yet.
uint32_t PointInButtonBounds(uint32_t button, float x, float y);

void RegisterMovieInputRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
