// Display-object events and focus groups: key events down the tree (the
// children first, then the object's attached element, its nested player,
// its buttons' key handlers and its key event actions), the event table
// that hands every other event to a focus-group operation, and the focus
// group itself (FocusGroup, movie_records.h): its set-up from the movie's
// definition, activation, focus moves with focus-out and focus-in handlers,
// navigation along the items' neighbour links with the edge and blocked
// commands, and press and release of the focused button.
//
// Focus groups are outside input (the movie's records, checked when the
// movie is instantiated): a neighbour walk is bounded by the item count, a
// direction outside 1 to 4 moves nothing. Handlers may change the tree
// while an event travels down it: removals wait for the mark (the pending
// removal byte) until the walk is over, and each next sibling is read after
// its elder's dispatch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"
#include "game/ui_movie_player/movie_player_data.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Button event masks.
inline constexpr uint32_t kButtonPressMask = 0x100;
inline constexpr uint32_t kButtonReleaseMask = 0x200;
inline constexpr uint32_t kButtonFocusInMask = 0x400;
inline constexpr uint32_t kButtonFocusOutMask = 0x800;
// Button states.
inline constexpr uint32_t kButtonCommandState = 0x2;
inline constexpr uint32_t kButtonBlockedState = 0x4;
inline constexpr uint32_t kButtonSkippedState = 0x8;

// A focus group's definition (12 bytes) and a focus item (36 bytes).
struct FocusGroupDefinition {
  be<uint32_t> itemsOffset;
  be<uint32_t> itemCount;
  be<int32_t> selectedItem;
};
struct FocusItemLink {
  be<int32_t> neighbour;
  be<int32_t> command;
};
struct FocusItem {
  be<int32_t> buttonId;
  FocusItemLink links[4];  // by direction index: up, down, left, right
};
static_assert(sizeof(FocusGroupDefinition) == 12 && sizeof(FocusItem) == 36);
static_assert(offsetof(FocusItem, links) == 4);

// The player's data: the direction table (navigate directions 1 to 4 to
// direction indices) and the three fixed command names (name table 5):
// activate (a press on a command button), blocked, edge. Texts of ours.
inline constexpr uint32_t kMovieInputImageData = ImageDataBlock(17) + 0x700;
inline constexpr uint32_t kFocusDirectionTable = kMovieInputImageData;
inline constexpr uint32_t kFocusActivateCommandText = kMovieInputImageData + 0x10;
inline constexpr uint32_t kFocusBlockedCommandText = kMovieInputImageData + 0x20;
inline constexpr uint32_t kFocusEdgeCommandText = kMovieInputImageData + 0x30;
inline constexpr uint32_t kMovieInputImageDataEnd = kMovieInputImageData + 0x40;
static_assert(kMovieInputImageData >= kUiMovieImageDataEnd);
static_assert(kMovieInputImageDataEnd <= ImageDataBlock(17) + kImageDataBlockSize / 2);
inline constexpr int32_t kFocusDirectionValues[4] = {0, 1, 2, 3};
inline constexpr const char* kFocusActivateCommandValue = "focus_activate";
inline constexpr const char* kFocusBlockedCommandValue = "focus_blocked";
inline constexpr const char* kFocusEdgeCommandValue = "focus_edge";

// MovieEventHandlerTable: eight routine addresses (0 none) by event type.
uint32_t MovieEventHandlerTable();

// Tree dispatch of one event (MovieInputEvent).
void DispatchDisplayObjectEvent(uint32_t object, uint32_t event);
// The handler of the event's type with the group; nothing without one.
void DispatchMovieEvent(uint32_t group, uint32_t event);

// InitFocusGroup (LookupBuiltinSymbols to the UI runtime): the 56-byte
// record of definition entry `definition` of the view.
uint32_t InitFocusGroup(uint32_t out, uint32_t player, uint32_t host, uint32_t view, int32_t index,
                        uint32_t definition);
void ActivateFocusGroup(uint32_t group);
void SetFocusItem(uint32_t group, int32_t item);
// The first item with the button id made the selected one (-1 none).
int32_t FindDisplayRecordById(uint32_t group, int32_t button_id);

// The entries of the event table.
void NavigateFocus(uint32_t group, uint32_t event);
void FocusItemAtPoint(uint32_t group, uint32_t event);
void FocusItemById(uint32_t group, uint32_t event);
void PressFocusItem(uint32_t group, uint32_t event);
void ReleaseFocusItem(uint32_t group, uint32_t event);

// The direction table and the command names (image data), and the event
// table (written always).
void WriteMovieInputImageData();
void WriteMovieEventHandlerTable();
void RegisterFocusGroupRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
