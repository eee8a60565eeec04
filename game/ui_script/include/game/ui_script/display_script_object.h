// Display script objects (kind 10): the script object of a movie's display
// object, with its children by depth and the depth map from a child to its
// depth; their creation for display objects the movie places and for the
// copies scripts attach, and the names of the numbered display properties.
//
// Depths come from scripts: depth -1 is never placed (one past it would
// wrap); a parent without a display script object gets no member for its
// child (logged once); the child loops read the vector's storage again at
// each step, since a visit may attach children and move it.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/support/data_area.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_script/script_object.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kDisplayScriptObjectClass = 0x82011154;
inline constexpr uint32_t kDisplayScriptObjectTypeName = 0x820111FC;
static_assert(kDisplayScriptObjectTypeName == kDisplayScriptObjectClass + 168);
inline constexpr uint32_t kDisplayScriptObjectBlockSize = 60;

struct DisplayScriptObject {
  ScriptObject base;
  be<uint32_t> displayObject;  // +20
  uint8_t createdByScript;     // +24
  uint8_t pad25[3];
  be<uint32_t> childrenWord;   // +28 not used
  be<uint32_t> childrenBegin;  // +32 display objects by depth (0: empty)
  be<uint32_t> childrenEnd;
  be<uint32_t> childrenStorageEnd;
  PoolTree depthMap;           // +44 child -> depth (24-byte nodes)
};
static_assert(sizeof(DisplayScriptObject) == 56);
static_assert(offsetof(DisplayScriptObject, displayObject) == 20 && offsetof(DisplayScriptObject, createdByScript) == 24);
static_assert(offsetof(DisplayScriptObject, childrenBegin) == 32 && offsetof(DisplayScriptObject, childrenEnd) == 36 &&
              offsetof(DisplayScriptObject, childrenStorageEnd) == 40);
static_assert(offsetof(DisplayScriptObject, depthMap) == 44);

// The numbered display properties' names (20 text addresses) and the
// format of an unnamed instance's name (applied to its address).
inline constexpr uint32_t kDisplayPropertyCount = 20;
inline constexpr uint32_t kDisplayPropertyNames = 0x8236CB38;
inline constexpr uint32_t kDisplayPropertyNamesEnd = kDisplayPropertyNames + 4 * kDisplayPropertyCount;
inline constexpr uint32_t kUnnamedInstanceFormat = 0x8201142C;
inline constexpr uint32_t kUnnamedInstanceFormatEnd = kUnnamedInstanceFormat + 8;
// The property texts where no image gives them: our own data.
inline constexpr uint32_t kDisplayPropertyTexts = kUiScriptDataBlock + 0x200;
inline constexpr uint32_t kDisplayPropertyTextsEnd = kDisplayPropertyTexts + 16 * kDisplayPropertyCount;

inline constexpr uint32_t kConstructDisplayScriptObjectAddress = 0x8216D1D0;
inline constexpr uint32_t kRenderChildrenAddress = 0x8216D250;
inline constexpr uint32_t kForwardChildrenAddress = 0x8216D318;
inline constexpr uint32_t kDispatchEventToChildrenAddress = 0x8216D3A8;
inline constexpr uint32_t kInvalidateChildrenAddress = 0x8216D438;
inline constexpr uint32_t kDisplayGetKindAddress = 0x8216D238;
inline constexpr uint32_t kDisplayGetTypeNameAddress = 0x8216D240;
inline constexpr uint32_t kPlaceChildAtDepthAddress = 0x8216E2C0;
inline constexpr uint32_t kRemoveChildEntryAddress = 0x82166FE8;
inline constexpr uint32_t kDestroyDisplayScriptObjectAddress = 0x8216D590;
inline constexpr uint32_t kDeleteDisplayScriptObjectAddress = 0x8216E1D0;
inline constexpr uint32_t kCreateDisplayScriptObjectAddress = 0x8216E580;
inline constexpr uint32_t kAttachDisplayObjectAddress = 0x8216F338;
inline constexpr uint32_t kMakePropertyNameAddress = 0x8216F570;
// The movie's symbol kind of its exported symbols.
inline constexpr int32_t kExportedSymbols = 4;
inline constexpr uint32_t kDepthOfChildAddress = 0x82172F30;
inline constexpr uint32_t kAttachDisplayObjectFromSymbolAddress = 0x82173678;
inline constexpr uint32_t kSwapDisplayObjectDepthsAddress = 0x821738E8;
inline constexpr uint32_t kMoveDisplayObjectToDepthAddress = 0x821739B8;

uint32_t ConstructDisplayScriptObject(uint32_t object, uint32_t d, uint32_t by_script);
// A new one in its own block, held by no reference yet.
uint32_t NewDisplayScriptObject(uint32_t d, uint32_t by_script);
// The child loops (slots 1 to 4 of the class).
void RenderChildren(uint32_t object);
void ForwardChildren(uint32_t object);
void DispatchEventToChildren(uint32_t object, uint32_t event);
void InvalidateChildren(uint32_t object);
int32_t DisplayGetKind(uint32_t object);
uint32_t DisplayGetTypeName(uint32_t object);
// Slot 9: the display object it stands for.
uint32_t DisplayGetDisplayObject(uint32_t object);
// Entry i = c (the vector grown with empty entries), depth map [c] = i.
void PlaceChildAtDepth(uint32_t object, uint32_t i, uint32_t c);
// Forgets c in the depth map and empties its entry when it still holds c.
void RemoveChildEntry(uint32_t object, uint32_t c);
uint32_t DestroyDisplayScriptObject(uint32_t object);
uint32_t DeleteDisplayScriptObject(uint32_t object, uint32_t flags);
// Context operations.
void CreateDisplayScriptObject(uint32_t context, uint32_t d);
void AttachDisplayObject(uint32_t context, uint32_t source, uint32_t name, int32_t depth);
// The child's depth in the depth map, or -1.
int32_t DepthOfChild(uint32_t object, uint32_t child);
// Attaches a new child made from the exported symbol that `symbol` (a name
// key) names under the parent value at the depth (0x4000 and above less
// 0x4000), its members copied from the init reference's object (when not
// 0 and not empty), registered under `name`; the occupant of the depth is
// removed first. Nothing for an unknown symbol or a parent that is no
// display value.
void AttachDisplayObjectFromSymbol(uint32_t context, uint32_t parent_value, uint32_t symbol, uint32_t name,
                                   int32_t depth, uint32_t init);
// Swaps two children of one parent; nothing across parents, for a parent
// without a display value or for a child not in its depth map.
void SwapDisplayObjectDepths(uint32_t context, uint32_t a, uint32_t b);
// Moves a child to the depth, removing the depth's occupant.
void MoveDisplayObjectToDepth(uint32_t context, uint32_t node, int32_t depth);
// A display property's name for a number on a display script object,
// else the property value's own name key.
void MakePropertyName(uint32_t out, uint32_t context, uint32_t target, uint32_t property);

void WriteDisplayPropertyNames();
// The property names' texts alone: they lie in our own data area, which no
// image carries, so they are written always (an image's table points at
// them).
void WriteDisplayPropertyTexts();
void WriteUnnamedInstanceFormat();
void RegisterDisplayScriptObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
