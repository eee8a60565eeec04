/*
 * Draws a movie through its renderer by replaying the executed frame's commands of each display
 * object, starting at the player's root. DrawMovie brackets the pass with the renderer's begin and
 * end calls, and DrawDisplayObject walks one frame with the draw command table. The character
 * routines take an object, a placement and an optional record, combine the transforms on a guest
 * stack frame and call the renderer or the drawer. Sprites and nested players lead back into the
 * same path, so the pass is recursive. The open mask mode and depth live on the player, where mask
 * commands change them during the walk.
 */
#include "game/ui_movie_player/draw_pass.h"

#include <cstring>

#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/affine_2d.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_commands.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/record_vectors.h"
#include "rex/ppc/function_table.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr uint32_t kRendererBeginSlot = 2;
constexpr uint32_t kRendererGroupItemSlot = 7;  // 7 the first kind, 8 the second
constexpr uint32_t kRendererTextRunSlot = 9;
constexpr uint32_t kRendererEndSlot = 10;
constexpr uint32_t kDrawerButtonSlot = 8;
constexpr uint32_t kDrawerTextFieldSlot = 9;
constexpr uint32_t kAttachedElementDrawSlot = 2;
constexpr uint32_t kTextFieldHeaderSize = 28;

uint32_t PlayerOf(uint32_t object) { return ObjectAt(object)->player; }
// The word at placement + 8 is an index into the view's characters, and the entry's data is an
// offset from the resource base, so the sum is a guest address. The index is used as it stands:
// the placement must name an existing character.
uint32_t CharacterData(uint32_t object, uint32_t placement) {
  const auto v = ViewAt(ObjectAt(object)->view);
  const uint32_t character = Load<uint32_t>(placement + 8);
  return v->resourceBase + GuestRef<CharacterEntry>(v->characters.begin + kCharacterEntrySize * character)->data;
}
// Entry i of the movie's matrix table, or 0 past it.
uint32_t TableMatrix(uint32_t object, uint32_t i) {
  const auto v = ViewAt(ObjectAt(object)->view);
  return i < v->matrices.count ? uint32_t(v->matrices.begin) + kMatrixEntrySize * i : 0;
}

// The world transform of the object under the placement's transform: the
// matrix into `matrix`, the colour into the state's colour transform.
void PlacementTransform(uint32_t object, uint32_t placement, uint32_t record, uint32_t matrix, uint32_t state) {
  // A record, when there is one, replaces the placement as the source of both matrix and colour.
  // Inline commands pass 0 and supply both themselves.
  const uint32_t r = record != 0 ? record : placement;
  const uint32_t world = object + offsetof(DisplayObject, world);
  MultiplyAffine2D(matrix, world, GetRecordMatrix(object, r));
  ChainColourTransform(state + offsetof(WorldTransform, colour), world + offsetof(WorldTransform, colour),
                       GetRecordColour(object, r));
}

// The renderer is fetched from the player at each call and passed first, as the object of the
// virtual call. It is not tested for 0 here, so the player must have one.
template <typename... Args> void RendererCall(uint32_t player, uint32_t slot, Args... args) {
  const uint32_t renderer = PlayerAt(player)->renderer;
  CallGuest(VirtualRoutine(renderer, slot), renderer, args...);
}

}  // namespace

// Copies the mask state of this very moment, so it has to run after the frame's earlier mask
// commands and before the state is handed on.
void StampMaskState(uint32_t player, uint32_t draw_state) {
  auto s = GuestRef<MovieDrawState>(draw_state);
  const auto p = PlayerAt(player);
  s->maskMode = uint32_t(p->maskMode);
  s->maskDepth = int32_t(uint32_t(p->maskDepth));
}

// The two mask arguments seed the player's own mask state, so a nested movie starts under the mask
// of its parent. A parent in mode 1 at depth 2 passes 1 and 2; a mask begun on the nested player
// then raises that player's depth to 3.
void DrawMovie(uint32_t player, uint32_t mask_mode, int32_t mask_depth) {
  auto p = PlayerAt(player);
  if (p->halted != 0 || p->renderer == 0) return;
  RendererCall(player, kRendererBeginSlot, mask_mode, uint32_t(mask_depth));
  p->maskMode = mask_mode;
  p->maskDepth = uint32_t(mask_depth);
  // A movie without a root still gets its begin and end calls, which keeps the two paired for the
  // renderer.
  if (const uint32_t root = p->root; root != 0) DrawDisplayObject(root);
  RendererCall(player, kRendererEndSlot);
}

void DrawDisplayObject(uint32_t object) {
  const auto o = ObjectAt(object);
  const int32_t frame = o->executedFrame;
  // An object that fails this test also hides its attached element and nested movie. The range
  // test is needed because WalkFrameCommands indexes the frame records without one.
  if (o->active == 0 || frame < 0 || frame >= OwnFrameCount(object)) return;
  WalkFrameCommands(object, frame, DrawCommandTable());
  if (const uint32_t element = o->attachedElement; element != 0) {
    CallGuest(VirtualRoutine(element, kAttachedElementDrawSlot), element);
  }
  // The mask state is read after the walk, so the nested movie inherits whatever mask the object's
  // commands left open.
  if (const uint32_t nested = o->nestedPlayer; nested != 0) {
    const auto p = PlayerAt(o->player);
    DrawMovie(nested, p->maskMode, int32_t(uint32_t(p->maskDepth)));
  }
}

void DrawUpdatedDisplayObject(uint32_t, uint32_t object) {
  if (GetExecutedFrame(object) != -1) DrawDisplayObject(object);
}

// The text data holds a run count, a matrix index at + 4 and the first run at + 8. A matrix index
// past the table drops the whole text.
void DrawStaticTextCharacter(uint32_t object, uint32_t placement, uint32_t record) {
  const uint32_t player = PlayerOf(object);
  const uint32_t text = CharacterData(object, placement);
  const uint32_t character_matrix = TableMatrix(object, Load<uint32_t>(text + 4));
  if (character_matrix == 0) return;
  GuestStackFrame frame;
  const uint32_t m = frame.Allocate(sizeof(AffineMatrix2D));
  const uint32_t state = frame.Allocate(sizeof(MovieDrawState));
  // The colour goes straight into state, while the matrix waits in m; the next product adds the
  // character's own matrix and writes the result to the start of state.
  PlacementTransform(object, placement, record, m, state);
  MultiplyAffine2D(state, m, character_matrix);
  StampMaskState(player, state);
  const uint32_t base = ObjectResourceBase(object);
  uint32_t part = text + 8;
  for (uint32_t i = 0; i < Load<uint32_t>(text); ++i) {
    RendererCall(player, kRendererTextRunSlot, part, part + uint32_t(sizeof(TextRunHeader)), state);
    // A run's first word is the offset of the next run from the resource base, so the runs form a
    // chain and need not lie side by side. The count ends the loop, not the link.
    part = base + Load<uint32_t>(part);
  }
}

void DrawTextFieldCharacter(uint32_t object, uint32_t placement, uint32_t record) {
  const uint32_t player = PlayerOf(object);
  const uint32_t drawer = PlayerAt(player)->drawer;
  if (drawer == 0) return;
  const uint32_t field = CharacterData(object, placement);
  GuestStackFrame frame;
  const uint32_t state = frame.Allocate(sizeof(MovieDrawState));
  // No further character matrix applies to a text field, so matrix and colour can both go directly
  // into state and no scratch matrix is needed.
  PlacementTransform(object, placement, record, state, state);
  StampMaskState(player, state);
  CallGuest(VirtualRoutine(drawer, kDrawerTextFieldSlot), drawer, uint32_t(PlayerAt(player)->renderer), object, field,
            field + kTextFieldHeaderSize, state);
}

void DrawButtonCharacter(uint32_t object, uint32_t placement, uint32_t record) {
  const uint32_t player = PlayerOf(object);
  const uint32_t drawer = PlayerAt(player)->drawer;
  if (drawer == 0) return;
  const uint32_t context = ObjectAt(object)->context;
  const uint32_t button =
      CallGuest<uint32_t>(VirtualRoutine(context, kTableCurrentSlot), context, Load<uint32_t>(placement + 4));
  // The lookup may give an object of another class, so the first word is tested before the address
  // is read as a ButtonRecord; 0 comes first because that test loads from it.
  if (button == 0 || Load<uint32_t>(button) != kDisplayRecordClass) return;
  const uint32_t source = GuestRef<ButtonRecord>(button)->source;
  // The source's first word selects a symbol name. If the name's first byte is 0, the name is
  // empty and the button is not drawn.
  if (Load<uint8_t>(GetMovieSymbolName(player, kFocusItemNames, Load<int32_t>(source))) == 0) return;
  const uint32_t button_matrix = TableMatrix(object, GuestRef<ButtonSource>(source)->matrix);
  if (button_matrix == 0) return;
  GuestStackFrame frame;
  const uint32_t m = frame.Allocate(sizeof(AffineMatrix2D));
  const uint32_t state = frame.Allocate(sizeof(MovieDrawState));
  PlacementTransform(object, placement, record, m, state);
  MultiplyAffine2D(state, m, button_matrix);
  // StampMaskState is not used here: a button is handed over with mask mode and depth 0, whatever
  // masks are open on the player.
  GuestRef<MovieDrawState>(state)->maskMode = 0;
  GuestRef<MovieDrawState>(state)->maskDepth = 0;
  CallGuest(VirtualRoutine(drawer, kDrawerButtonSlot), drawer, uint32_t(PlayerAt(player)->renderer), button, state);
}

// A group is a count followed by chained items. The transform in g stays fixed for the whole loop,
// while scratch is shared by the items: its colour is set once, and DrawGroupItem rewrites its
// matrix and mask fields.
void DrawGroupCharacter(uint32_t object, uint32_t placement, uint32_t record) {
  const uint32_t group = CharacterData(object, placement);
  GuestStackFrame frame;
  const uint32_t g = frame.Allocate(sizeof(AffineMatrix2D));
  const uint32_t scratch = frame.Allocate(sizeof(MovieDrawState));
  PlacementTransform(object, placement, record, g, scratch);
  GuestRef<MovieDrawState>(scratch)->maskMode = 0;
  const uint32_t base = ObjectResourceBase(object);
  uint32_t item = group + 4;
  for (uint32_t i = 0; i < Load<uint32_t>(group); ++i) {
    // The item's first word is its kind and picks the handler; the second, at + 4, is the next
    // item's offset from the resource base.
    CallGuest(Load<uint32_t>(GroupItemTable() + 4 * Load<uint32_t>(item)), object, item, g, scratch);
    item = base + Load<uint32_t>(item + 4);
  }
}

namespace {

void DrawGroupItem(uint32_t object, uint32_t item, uint32_t group_matrix, uint32_t state, uint32_t slot) {
  const uint32_t item_matrix = TableMatrix(object, Load<uint32_t>(item + 8));
  if (item_matrix == 0) return;
  // Starting again from group_matrix for each item keeps one item's transform from carrying over
  // into the next. An item without a table matrix is left out and the group goes on.
  MultiplyAffine2D(state, group_matrix, item_matrix);
  StampMaskState(PlayerOf(object), state);
  RendererCall(PlayerOf(object), slot, item, state);
}

}  // namespace

void DrawGroupItemFirstKind(uint32_t object, uint32_t item, uint32_t group_matrix, uint32_t state) {
  DrawGroupItem(object, item, group_matrix, state, kRendererGroupItemSlot);
}
void DrawGroupItemSecondKind(uint32_t object, uint32_t item, uint32_t group_matrix, uint32_t state) {
  DrawGroupItem(object, item, group_matrix, state, kRendererGroupItemSlot + 1);
}

// The placement serves only to find the live child, which draws with its own world transform; the
// placement's matrix and the record are not applied here.
void DrawSpriteCharacter(uint32_t object, uint32_t placement, uint32_t) {
  const uint32_t context = ObjectAt(object)->context;
  const uint32_t child =
      CallGuest<uint32_t>(VirtualRoutine(context, kTableCurrentSlot), context, Load<uint32_t>(placement + 4));
  if (IsDisplayObject(child)) DrawDisplayObject(child);
}

void RegisterDrawPassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(rex::HostRoutineAddress<&DrawMovie>(), &rex::GuestAdapter<&DrawMovie>);
  builder.Add(kDrawUpdatedDisplayObjectAddress, &rex::GuestAdapter<&DrawUpdatedDisplayObject>);
}

}  // namespace game
