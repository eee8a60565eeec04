/*
 * Steps through the packed commands of one timeline frame and hands each to the handler that its
 * code selects in a table given by the caller. Updating and drawing differ in that table, and the
 * place commands then choose a second handler by the character's kind. The object's commandCursor
 * is the shared state: the walker only sets its start, and each handler must move it past its own
 * command. Matrix and colour lookups for records and the nested mask switches on the player are
 * here too.
 */
#include "game/ui_movie_player/frame_commands.h"

#include "game/support/guest.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"

namespace game {

namespace {


uint32_t KindEntry(uint32_t table, uint32_t record) { return Load<uint32_t>(table + 4 * Load<uint32_t>(record)); }

uint32_t CharacterEntryAt(uint32_t object, uint32_t index) {
  return ViewAt(ObjectAt(object)->view)->characters.begin + kCharacterEntrySize * index;
}
uint32_t HandlerFor(uint32_t table, uint32_t entry) {
  return Load<uint32_t>(table + 4 * GuestRef<CharacterEntry>(entry)->kind);
}

// An inline command is its own placement, with the character index at + 8, so the separate record
// argument is 0.
void UpdateInline(uint32_t object, uint32_t size) {
  const uint32_t command = CommandCursor(object);
  const uint32_t entry = CharacterEntryAt(object, Load<uint32_t>(command + 8));
  if (const uint32_t handler = HandlerFor(UpdateCharacterTable(), entry); handler != 0) {
    CallGuest(handler, object, entry, command, uint32_t{0});
  }
  // The cursor moves on even when the kind has no handler; otherwise the walker would read the
  // same command again.
  AdvanceCommandCursor(object, size);
}

// Unlike an update handler, a draw handler is not given the character entry and has to find the
// character through the placement.
void DrawInline(uint32_t object, uint32_t size) {
  const uint32_t command = CommandCursor(object);
  const uint32_t entry = CharacterEntryAt(object, Load<uint32_t>(command + 8));
  if (const uint32_t handler = HandlerFor(DrawCharacterTable(), entry); handler != 0) {
    CallGuest(handler, object, command, uint32_t{0});
  }
  AdvanceCommandCursor(object, size);
}

// The renderer's slots that switch a mask kind on and off: kind 1 on 3
// and off 4, kind 2 on 5 and off 6.
constexpr uint32_t kMaskOnSlot[] = {0, 3, 5};

void BeginMask(uint32_t player, uint32_t mode) {
  auto p = PlayerAt(player);
  const uint32_t renderer = p->renderer;
  // Begin and end both leave the mask state alone when there is no renderer, so the depth stays
  // balanced.
  if (renderer == 0) return;
  p->maskMode = mode;
  p->maskDepth = p->maskDepth + 1;
  CallGuest(VirtualRoutine(renderer, kMaskOnSlot[mode]), renderer);
}

void EndMask(uint32_t player, uint32_t mode) {
  auto p = PlayerAt(player);
  const uint32_t renderer = p->renderer;
  if (renderer == 0) return;
  const int32_t depth = int32_t(uint32_t(p->maskDepth)) - 1;
  p->maskDepth = uint32_t(depth);
  // The mode is cleared only when the outermost mask ends. With two nested masks of kind 1, the
  // first end takes the depth from 2 to 1 and keeps mode 1; the second reaches 0 and resets the
  // mode.
  p->maskMode = depth > 0 ? mode : 0;
  CallGuest(VirtualRoutine(renderer, kMaskOnSlot[mode] + 1), renderer);
}

}  // namespace

// The record's first word is its kind and selects the lookup routine. The routines below that
// forward to a sub-record come back through here, so one record may lead to another before an
// address results.
uint32_t GetRecordMatrix(uint32_t object, uint32_t record) {
  return CallGuest<uint32_t>(KindEntry(MatrixKindTable(), record), object, record);
}
uint32_t GetRecordColour(uint32_t object, uint32_t record) {
  return CallGuest<uint32_t>(KindEntry(ColourKindTable(), record), object, record);
}
uint32_t MatrixFromFirstSubRecord(uint32_t object, uint32_t record) {
  return GetRecordMatrix(object, ObjectResourceBase(object) + Load<uint32_t>(record + 8));
}
// Sub-records are stored as offsets from the object's resource base, the first at + 8 and the
// second at + 12, so the base must be added before the lookup goes on.
uint32_t ColourFromSecondSubRecord(uint32_t object, uint32_t record) {
  return GetRecordColour(object, ObjectResourceBase(object) + Load<uint32_t>(record + 12));
}
uint32_t ColourFromFirstSubRecord(uint32_t object, uint32_t record) {
  return GetRecordColour(object, ObjectResourceBase(object) + Load<uint32_t>(record + 8));
}

void WalkFrameCommands(uint32_t object, int32_t frame, uint32_t table) {
  auto o = ObjectAt(object);
  // The frame must lie within the object's frame records, since it is not tested here;
  // DrawDisplayObject does so before it calls.
  const uint32_t record = o->frames.begin + kFrameRecordSize * uint32_t(frame);
  const auto f = *GuestRef<FrameRecord>(record);
  o->commandCursor = ObjectResourceBase(object) + f.commands;
  for (int32_t i = 0; i < f.count; ++i) {
    const uint32_t code = Load<uint32_t>(o->commandCursor);
    // The length of an unknown command is not known, so the next one cannot be found and the rest
    // of the frame is given up.
    if (code >= kFrameCodeCount) return;
    const uint32_t handler = Load<uint32_t>(table + 4 * code);
    // A table needs a routine for each code in use, if only one of the Skip routines, because the
    // cursor moves on only inside the handlers.
    if (handler != 0) CallGuest(handler, object);
  }
}

// The command holds at + 4 the offset of a placement stored elsewhere in the resource. The command
// itself goes along as the record; when drawing, PlacementTransform takes matrix and colour from
// it instead of from the placement.
void PlaceCharacterUpdateByReference(uint32_t object) {
  const uint32_t command = CommandCursor(object);
  const uint32_t placement = ObjectResourceBase(object) + Load<uint32_t>(command + 4);
  const uint32_t entry = CharacterEntryAt(object, Load<uint32_t>(placement + 8));
  if (const uint32_t handler = HandlerFor(UpdateCharacterTable(), entry); handler != 0) {
    CallGuest(handler, object, entry, placement, command);
  }
  AdvanceCommandCursor(object, kFrameCommandSizes[kFramePlaceByReference]);
}
void PlaceCharacterUpdateInline20(uint32_t object) { UpdateInline(object, kFrameCommandSizes[kFramePlaceMatrix]); }
void PlaceCharacterUpdateInline24(uint32_t object) { UpdateInline(object, kFrameCommandSizes[kFramePlaceMatrixColour]); }

void PlaceCharacterDrawByReference(uint32_t object) {
  const uint32_t command = CommandCursor(object);
  const uint32_t placement = ObjectResourceBase(object) + Load<uint32_t>(command + 4);
  const uint32_t entry = CharacterEntryAt(object, Load<uint32_t>(placement + 8));
  if (const uint32_t handler = HandlerFor(DrawCharacterTable(), entry); handler != 0) {
    CallGuest(handler, object, placement, command);
  }
  AdvanceCommandCursor(object, kFrameCommandSizes[kFramePlaceByReference]);
}
void PlaceCharacterDrawInline20(uint32_t object) { DrawInline(object, kFrameCommandSizes[kFramePlaceMatrix]); }
void PlaceCharacterDrawInline24(uint32_t object) { DrawInline(object, kFrameCommandSizes[kFramePlaceMatrixColour]); }

// The number must be the full byte length of the command skipped. With a wrong one, the walker
// would take an operand for the next command's code.
void SkipFrameCommand4(uint32_t object) { AdvanceCommandCursor(object, 4); }
void SkipFrameCommand8(uint32_t object) { AdvanceCommandCursor(object, 8); }
void SkipFrameCommand16(uint32_t object) { AdvanceCommandCursor(object, 16); }

// The mask state belongs to the player, so a mask begun here also covers other objects of that
// player drawn before the matching end command. The command is a lone code word, hence the 4
// bytes.
void MaskFrameCommandBeginA(uint32_t object) {
  BeginMaskA(ObjectAt(object)->player);
  AdvanceCommandCursor(object, 4);
}
void MaskFrameCommandEndA(uint32_t object) {
  EndMaskA(ObjectAt(object)->player);
  AdvanceCommandCursor(object, 4);
}
void MaskFrameCommandBeginB(uint32_t object) {
  BeginMaskB(ObjectAt(object)->player);
  AdvanceCommandCursor(object, 4);
}
void MaskFrameCommandEndB(uint32_t object) {
  EndMaskB(ObjectAt(object)->player);
  AdvanceCommandCursor(object, 4);
}

// The kinds 1 and 2 index kMaskOnSlot, whose entry 0 is only a filler, so no other value may be
// passed on.
void BeginMaskA(uint32_t player) { BeginMask(player, 1); }
void EndMaskA(uint32_t player) { EndMask(player, 1); }
void BeginMaskB(uint32_t player) { BeginMask(player, 2); }
void EndMaskB(uint32_t player) { EndMask(player, 2); }


}  // namespace game
