/*
 * Sets up the font for screen texts and supplies the hooks through which screen movies have their
 * text fields filled. A hook finds its screen through the listener's owner, looks at the field's
 * text number and either draws a replacement itself or loads text slots for the ordinary drawing.
 * Its result carries the decision: 1 means the field is dealt with, even if nothing was drawn, and
 * 0 leaves it to the caller. The font system is shared, so slot contents written by one hook are
 * overwritten by the next that uses the same slots.
 */
#include "game/front_end/screen_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/data_tables/record_block.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/item_info_screen.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_records.h"
#include "game/save_data/progress_block.h"
#include "game/support/class_table.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "rex/memory.h"

#include "game/draw2d/font_system.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"

namespace game {

uint32_t FontOptionSelector() { return GuestRef<SystemServices>(kSystemServices)->language; }

void InitScreenText(uint32_t page_table, uint32_t font_resource, uint32_t texture_list) {
  int32_t count = Load<int32_t>(texture_list + kTextureListCountOffset);
  // The cap bounds the writes to page_table, which needs room for one word more than the face
  // limit. A zero or negative count skips the loop.
  if (count > kScreenTextFaceLimit) {
    if (auto* log = CoreLogger()) {
      log->warn("[text] the font's texture list names {} faces; the first {} are used", count, kScreenTextFaceLimit);
    }
    count = kScreenTextFaceLimit;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = texture_list + kTextureListEntries + kTextureListEntryBytes * uint32_t(i);
    // The entry's first word is an offset from the start of the list, not an address, hence the
    // addition.
    const uint32_t texture = AcquireNamedTexture(texture_list + Load<uint32_t>(entry), kScreenTextTextureGroup,
                                                 kScreenTextTextureId + uint32_t(i));
    // Textures go in from word 1, and faceTextures below points at that word. With two faces, the
    // words at +4 and +8 are written and face 0 finds its texture at +4.
    Store<uint32_t>(page_table + 4 * uint32_t(i + 1), texture);
  }
  const uint32_t font = GetFontSystem();
  // LoadFontResource: the font system's LoadFontData.
  LoadFontData(font, font_resource, 0);
  auto f = GuestRef<FontSystem>(font);
  f->faceTextures = page_table + 4;
  f->faceSize[0] = kScreenTextFaceSizes[0];
  f->faceSize[1] = kScreenTextFaceSizes[1];
  // One language selector turns word wrapping off; with the others, lines wrap at the width set
  // next.
  f->wordWrap = FontOptionSelector() == kNoWordWrapSelector ? 0 : 1;
  f->wrapWidth = kScreenTextWrapWidth;
  f->verticalClipTop = 170;
  f->verticalClipBottom = 450;
}


namespace {

GuestRef<ScreenMovieListener> ListenerAt(uint32_t listener) { return GuestRef<ScreenMovieListener>(listener); }

// The substitution: the field drawn unscaled with the screen's text number
// in place of the placeholder, or left empty for -1.
uint32_t Substitute(int32_t substitute, uint32_t code, float x, float y, float r, float g, float b, float a) {
  // Returning 1 without drawing keeps the placeholder text from appearing.
  if (substitute == -1) return 1;
  CallGuest(kDrawTextByIdAddress, GetFontSystem(), x, y, r, g, b, a, int32_t(0), code, substitute);
  return 1;
}

// The item record's words the hook reads.
constexpr uint32_t kItemTypeCode = 28, kItemCategory = 32, kItemTextKey = 72, kItemNumber = 84;

// The formatted number as an ASCII text into text slot n.
void NumberIntoSlot(uint32_t font, uint32_t slot, int32_t value) {
  const std::string format = rex::ReadGuestString(kItemNumberFormat, kItemNumberFormatSize);
  const console::PrintfArg arg{value};
  std::string text = console::FormatPrintf(format, std::span<const console::PrintfArg>(&arg, 1));
  // The text is cut to one byte less than the buffer, which leaves room for the terminating zero.
  text.resize(std::min<std::size_t>(text.size(), kItemNumberFormatSize - 1));
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kItemNumberFormatSize);
  rex::WriteGuestString(buffer, text);
  SetTextSlotAscii(font, font + uint32_t(offsetof(FontSystem, slots) + sizeof(TextSlot) * slot), buffer);
}

}  // namespace

// Fields other than the message placeholder get 0 and are drawn as they stand.
uint32_t MessageScreenDrawText(uint32_t listener, uint32_t, uint32_t, uint32_t, uint32_t code, uint32_t, int32_t number,
                               float x, float y, float r, float g, float b, float a) {
  if (number != kScreenMessageText) return 0;
  return Substitute(GuestRef<MessageScreen>(ListenerAt(listener)->owner)->messageText, code, x, y, r, g, b, a);
}

uint32_t StatusScreenDrawText(uint32_t listener, uint32_t, uint32_t, uint32_t, uint32_t code, uint32_t, int32_t number,
                              float x, float y, float r, float g, float b, float a) {
  if (number != kScreenMessageText) return 0;
  return Substitute(GuestRef<StatusScreen>(ListenerAt(listener)->owner)->statusText, code, x, y, r, g, b, a);
}

uint32_t SelectionDrawText(uint32_t listener, uint32_t, uint32_t, uint32_t, uint32_t code, uint32_t width,
                           int32_t number, float x, float y, float r, float g, float b, float a) {
  if (number == kSuppressedText) return 1;
  if (number == kEntryTextA || number == kEntryTextB) {
    const uint32_t owner = ListenerAt(listener)->owner;
    const auto& screen = *GuestRef<SelectionScreen>(owner);
    const uint32_t set = owner + uint32_t(offsetof(SelectionScreen, records));
    const int32_t n = GetVisibleEntryNumber(set, screen.pickGroup, screen.pickOrdinal);
    // The current pick has no entry, so the field stays empty.
    if (n == -1) return 1;
    const int32_t visible = screen.records.visibleListCount;
    // Numbers from the visible count upward address the extra group-4 entries. With 20 visible and
    // 3 extra, 20 to 22 pass and 23 leaves the field empty. The 64-bit subtraction cannot
    // overflow.
    if (n >= visible && int64_t(n) - visible >= int32_t(screen.records.extraGroup4Count)) return 1;
    // Slot 0 receives one of the entry's two text fields, chosen by the placeholder; the 0
    // returned next lets the caller draw the field with it.
    ClearTextSlot(GetFontSystem(), 0, number == kEntryTextA ? GetEntryField16(set, n) : GetEntryField20(set, n));
    return 0;
  }
  if (number != kButtonPictureA && number != kButtonPictureB) return 0;
  if (GuestRef<ProgressBlock>(kProgressBlock)->raceType != kButtonPictureRaceType) return 0;
  const int32_t drawn = number == kButtonPictureA ? 12003004 : 12003005;
  const uint32_t font = GetFontSystem();
  // GetGlyphWidth: the font system's GetTextFace, the text's face.
  const int32_t face = GetTextFace(font, drawn);
  // The face is range-checked before it indexes faceSize; a face outside the range gives measure 0
  // and so scale 1. A width of 64 over a measure of 32 gives scale 2, used for both directions.
  const int32_t measure = face >= 0 && face < int32_t(kFontFaceLimit) ? int32_t(GuestRef<FontSystem>(font)->faceSize[face]) : 0;
  // The field's width over the text's measure (a text without a measure
  // draws unscaled).
  const float scale = measure != 0 ? float(int32_t(width)) / float(measure) : 1.0f;
  CallGuest(kDrawTextByIdScaledAddress, font, x, y, scale, scale, r, g, b, a, int32_t(0), code, drawn);
  return 1;
}

// Multiplies and drops the fraction toward zero: 3 times 0.5 is 1.5 and gives 1. Values outside
// the 32-bit range saturate.
int32_t ItemUnitValue(int32_t number, float factor) {
  const float value = float(number) * factor;
  // NaN fails both comparisons below, and converting it or an out-of-range float to an integer is
  // undefined in C++, so these cases are settled before the cast.
  if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
  // As a float this limit rounds to 2147483648, so the test catches exactly the positive values
  // that do not fit.
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

// Prepares slots 0 to 4 and draws nothing; the result is 0 on every path, so the caller still
// draws the field. With no owner or no item found, the slots keep what they held.
uint32_t ItemInfoPrepareText(uint32_t listener, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, int32_t number, float,
                             float, float, float, float, float) {
  const uint32_t font = GetFontSystem();
  if (number != kItemFieldsText) return 0;
  const uint32_t owner = ListenerAt(listener)->owner;
  const uint32_t item = owner != 0 ? FindInfoItem(owner) : 0;
  if (item == 0) return 0;
  ClearTextSlot(font, 0, 15005000 + Load<int32_t>(item + kItemCategory));
  ClearTextSlot(font, 1, Load<int32_t>(item + kItemTextKey));
  int32_t type = Load<int32_t>(item + kItemTypeCode);
  // Types 2 and 3 trade places because their texts are numbered the other way round: type 2 uses
  // text 15004003 and type 3 uses 15004002.
  type = type == 2 ? 3 : type == 3 ? 2 : type;
  ClearTextSlot(font, 2, 15004000 + type);
  const int32_t value = Load<int32_t>(item + kItemNumber);
  NumberIntoSlot(font, 3, value);
  // Slot 4 shows the same number as slot 3, converted by the factor held in guest memory.
  NumberIntoSlot(font, 4, ItemUnitValue(value, Load<float>(kItemUnitFactor)));
  return 0;
}

namespace {
constexpr ClassSlot kTextHookSlots[] = {MakeClassSlot<&MessageScreenDrawText>(), MakeClassSlot<&StatusScreenDrawText>(),
                                        MakeClassSlot<&SelectionDrawText>(), MakeClassSlot<&ItemInfoPrepareText>()};
}  // namespace

void RegisterScreenTextRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kTextHookSlots); }

}  // namespace game
