// The race info element: the info screen element (RaceHudBase +104) with the
// race info item bound to it, the course record it shows, its draw (course
// name and length, then either the timed panel image or the race's count,
// event, class and grade texts) and its release.
#include <algorithm>
#include <array>
#include <string>

#include <spdlog/spdlog.h>

#include "console/format.h"
#include "console/heap.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/font_system.h"
#include "game/hud/race_hud_base.h"
#include "game/math/math_data.h"
#include "game/scene/texture_registry.h"
#include "game/support/float_words.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "hud_internal.h"
#include "rex/memory.h"

namespace game {

namespace {

#define HUD_WORD(field) uint32_t(offsetof(RaceHudBase, field))

// Texture list kind of the info element.
constexpr uint32_t kRaceInfoTextureKind = 3;
// Race state words: the header's event (shown as a number), class, grade,
// race kind and event key; the course name key (the settings' first word);
// the two flags of entries 4 and 5.
#define STATE_WORD(field) uint32_t(offsetof(RaceState, field))
constexpr uint32_t kStateCourseKey = STATE_WORD(settings);
constexpr uint32_t kStateEntry4Flag = STATE_WORD(hudSetupWords[2]);
constexpr uint32_t kStateEntry5Flag = STATE_WORD(hudSetupWords[0]);
// Course record words: the length (thousandths shown) and the name's text id.
constexpr uint32_t kCourseLengthWord = 8;
constexpr uint32_t kCourseNameIdWord = 20;
// Event record word that picks the rectangle row of entry 7.
constexpr uint32_t kEventRowWord = 12;
// The panel: frames counted before it fades, the fade's frames, its texture.
constexpr int32_t kPanelShowFrames = 1800;
constexpr int32_t kPanelFadeFrames = 60;
constexpr uint32_t kPanelTextureKey = 0x050001F8;
constexpr uint32_t kPanelColour = 0xFFFFFFFF;
// Fixed text ids and draw flags.
constexpr int32_t kCourseNameLine = 3003002;
constexpr int32_t kCourseLengthLine = 3003003;
constexpr int32_t kClassLine = 13002001;
constexpr uint32_t kNumberFlags = 1;
// The offset of a count below 100.
constexpr int32_t kShortNumberOffset = 24;
// The bounded buffers of the formatted texts (a text slot holds 33 glyphs).
constexpr uint32_t kTextBufferBytes = 40;
constexpr std::size_t kInfoFormatLimit = 32;

constexpr std::array<int32_t, 10> kEventTexts = {5005002, 5005003, 5005004, 5005005, 5005006,
                                                  5005007, 5005008, 5005009, 5005010, 5005011};
constexpr std::array<int32_t, 3> kEventTextsB = {5005059, 5005060, 5005061};
constexpr std::array<int32_t, 8> kClassTexts = {5001036, 5001037, 5001040, 5001038,
                                                5001041, 5001039, 5001042, 5001043};
constexpr std::array<int32_t, 5> kGradeTexts = {5005012, 5005015, 5005013, 5005014, 5005016};

float InfoConstant(uint32_t address) { return Load<float>(address); }
int32_t InfoStateWord(uint32_t state, uint32_t offset) { return state != 0 ? Load<int32_t>(state + offset) : 0; }

// sprintf of the image's format into a bounded guest buffer.
void FormatInto(uint32_t buffer, uint32_t format, std::span<const console::PrintfArg> args) {
  std::string text = console::FormatPrintf(rex::ReadGuestString(format, kInfoFormatLimit), args);
  text.resize(std::min<std::size_t>(text.size(), kTextBufferBytes - 1));
  rex::WriteGuestString(buffer, text);
}

uint32_t SlotAddress(uint32_t font, uint32_t slot) {
  return font + uint32_t(offsetof(FontSystem, slots) + sizeof(TextSlot) * slot);
}

// The text draws through their addresses (where a host fix may stand).
void DrawTextSlot(uint32_t font, float x, float y, float r, float g, float b, float a, int32_t id) {
  CallGuest(kDrawTextByIdAddress, font, x, y, r, g, b, a, int32_t(0), uint32_t(0), id);
}
void DrawTextSlotTimed(uint32_t font, float x, float y, float scale, float colour, float alpha, uint32_t flags,
                       int32_t id) {
  CallGuest(kDrawTextByIdScaledAddress, font, x, y, scale, scale, colour, colour, colour, alpha, int32_t(0), flags,
            id);
}

int32_t EventText(uint32_t selector) {
  if (selector < kEventTexts.size()) return kEventTexts[selector];
  if (selector - kEventTexts.size() < kEventTextsB.size()) return kEventTextsB[selector - kEventTexts.size()];
  return kEventTexts[0];
}
int32_t ClassText(int32_t n) { return n >= 1 && n <= 8 ? kClassTexts[uint32_t(n - 1)] : kClassTexts[0]; }
int32_t GradeText(int32_t n) { return n >= 1 && n <= 5 ? kGradeTexts[uint32_t(n - 1)] : kGradeTexts[0]; }

// Record lookup B's rectangle row: word +12 of 1 to 5 gives rows 2 to 6,
// anything else (and no record) row 2.
int32_t EventRow(uint32_t record) {
  const int32_t w = record != 0 ? Load<int32_t>(record + kEventRowWord) : 0;
  return w >= 1 && w <= 5 ? w + 1 : 2;
}

uint32_t FindRecordByKey(uint32_t table_type, uint32_t key) {
  const uint32_t table = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, table_type));
  return table != 0 && key != 0 ? FindTableRecord(table, key, 0, 0, kTextEqual) : 0;
}

void LogMissingRecord(const char* what, uint32_t key) {
  auto* log = CoreLogger();
  if (log == nullptr) return;
  if (key == 0) {
    log->warn("[hud] the race state names no {}: the race info has no {} record", what, what);
  } else {
    log->warn("[hud] no {} record for \"{}\"", what, rex::ReadGuestString(key, 64));
  }
}

// The panel path: the state machine of the timed panel, then its image.
void DrawRaceInfoPanel(uint32_t hud) {
  auto h = Hud(hud);
  switch (int32_t(h->infoPanelState)) {
    case 0:
      h->infoPanelCounter = h->infoPanelCounter + 1;
      if (h->infoPanelCounter >= kPanelShowFrames) {
        h->infoPanelCounter = kPanelFadeFrames;
        h->infoPanelState = 1;
      }
      break;
    case 1: {
      const float fade = float(h->infoPanelCounter) * InfoConstant(kRaceInfoPanelFadeStep);
      h->infoTextFade = fade;
      SetFiveEntriesAlpha(h->raceInfoItem, fade);
      h->infoPanelCounter = h->infoPanelCounter - 1;
      if (h->infoPanelCounter <= 0) {
        h->infoTextFade = InfoConstant(kImageZero);
        SetFiveEntriesVisible(h->raceInfoItem, 0);
        h->infoPanelState = 2;
      }
      break;
    }
    default:
      break;
  }
  if (const uint32_t texture = FindTextureInMap(kPanelTextureKey); texture != 0) {
    DrawElementSprites(0, 0, kPanelColour, texture, InfoConstant(kRaceInfoPanelX), InfoConstant(kRaceInfoPanelY));
  }
}

// The text path: the count, the event text and the class line.
void DrawRaceInfoTexts(uint32_t font, uint32_t state, uint32_t buffer) {
  const int32_t n = InfoStateWord(state, STATE_WORD(header.event));
  const int32_t offset = n < 100 ? kShortNumberOffset : 0;
  const std::array<console::PrintfArg, 1> number{n};
  FormatInto(buffer, kRaceInfoNumberFormat, number);
  const float one = InfoConstant(kImageOne), half = InfoConstant(kImageOneHalf);
  CallGuest(kDrawTextStringScaledAddress, font, InfoConstant(kRaceInfoNumberX), InfoConstant(kRaceInfoNumberY), one, one, one,
            one, one, one, offset, kNumberFlags, int32_t(0), buffer);
  DrawTextSlotTimed(font, InfoConstant(kRaceInfoEventX), InfoConstant(kRaceInfoEventY), half, one, one, 0,
                    EventText(Load<uint32_t>(kEventSelectorWord)));
  ClearTextSlot(font, 0, ClassText(InfoStateWord(state, STATE_WORD(header.raceClass))));
  ClearTextSlot(font, 2, GradeText(InfoStateWord(state, STATE_WORD(header.grade))));
  SetTextSlotAscii(font, SlotAddress(font, 1), buffer);
  DrawTextSlotTimed(font, InfoConstant(kRaceInfoEventX), InfoConstant(kRaceInfoClassY), half, one, one, 0, kClassLine);
}

}  // namespace

void SetUpRaceInfoElement(uint32_t hud) {
  const HudElementData data = GuestRef<HudDataTable>(kHudLayoutSource)->raceInfo;
  hud::BuildElementFromData(hud, hud + HUD_WORD(infoElement), kRaceInfoTextureKind, data, HUD_WORD(infoTextures),
                            HUD_WORD(infoSprites));
}

void BindRaceInfoItem(uint32_t item) {
  for (uint32_t k = 0; k < kRaceInfoEntries; ++k) Store<int32_t>(item + 8 + 4 * k, int32_t(k));
}

void CreateRaceInfoItem(uint32_t hud) {
  auto h = Hud(hud);
  const uint32_t item = console::OperatorNew(kRaceInfoItemSize);
  if (item != 0) {
    Store<uint32_t>(item + 4, 0);
    Store<uint32_t>(item, kRaceInfoItemClassTable);
    CallGuest(VirtualRoutine(item, kWidgetAttachSlot), item, hud + HUD_WORD(infoElement));
  }
  h->raceInfoItem = item;
  const uint32_t state = hud::HudRaceState();
  const uint32_t course_key = uint32_t(InfoStateWord(state, kStateCourseKey));
  const uint32_t course = FindRecordByKey(kCourseTableType, course_key);
  // Without a course record the draw skips the course name and length.
  if (course == 0) LogMissingRecord("course", course_key);
  h->infoPanelState = 0;
  h->infoPanelCounter = 0;
  h->courseRecord = course;
  h->infoTextFade = InfoConstant(kImageOne);
  // Without the item there are no entries to set.
  if (item == 0) return;
  if (Load<uint8_t>(kRaceInfoPanelByte) != 0) {
    SetFourEntriesVisible(item, 0);
    SetEntryFieldFromTable(item, 1, 1);
    SetEntryFieldFromTable(item, 4, 0);
    SetEntryFieldFromTable(item, 5, 0);
    return;
  }
  const int32_t kind = InfoStateWord(state, STATE_WORD(header.raceKind));
  if (kind == 0 || kind == 10) {
    SetFourEntriesVisible(item, 1);
    const uint32_t selector = Load<uint32_t>(kEventSelectorWord);
    const int32_t v = Load<int32_t>(kEventKindTable + 4 * selector);
    const bool shown = v == 1 || (v == 2 && Load<int32_t>(kGameStateEventWord) == 0);
    SetEntryFieldFromTable(item, 6, shown ? 1 : 0);
    const uint32_t event_key = uint32_t(InfoStateWord(state, STATE_WORD(header.eventKey)));
    const uint32_t event = FindRecordByKey(kEventTableType, event_key);
    if (event == 0) LogMissingRecord("event", event_key);
    SetEntryRectFromTableB(item, 7, EventRow(event));
  } else {
    SetFourEntriesVisible(item, 0);
  }
  SetEntryFieldFromTable(item, 4, InfoStateWord(state, kStateEntry4Flag) != 0 ? 1 : 0);
  SetEntryFieldFromTable(item, 5, InfoStateWord(state, kStateEntry5Flag) != 0 ? 1 : 0);
}

void DrawRaceInfo(uint32_t hud) {
  auto h = Hud(hud);
  SpriteGroupDrawStub(hud + HUD_WORD(infoElement));
  const uint32_t font = GetFontSystem();
  const uint32_t state = hud::HudRaceState();
  GuestStackFrame frame;
  const uint32_t buffer = frame.Allocate(kTextBufferBytes);
  const float one = InfoConstant(kImageOne), half = InfoConstant(kImageOneHalf);
  if (const uint32_t course = h->courseRecord; course != 0) {
    ClearTextSlot(font, 0, Load<int32_t>(course + kCourseNameIdWord));
    DrawTextSlot(font, InfoConstant(kRaceInfoNameX), InfoConstant(kRaceInfoNameY), one, one, one, h->infoTextFade,
                 kCourseNameLine);
    const int32_t v = Load<int32_t>(course + kCourseLengthWord);
    const std::array<console::PrintfArg, 2> first{v / 1000, v % 1000};
    FormatInto(buffer, kRaceInfoLengthFormat, first);
    SetTextSlotAscii(font, SlotAddress(font, 0), buffer);
    const float factor = InfoConstant(kRaceInfoUnitFactor);
    const int32_t m = TruncateToWord(float(int32_t(uint32_t(v) * 1000u)) * factor);
    const int32_t w = TruncateToWord(float(v) * factor);
    const std::array<console::PrintfArg, 2> second{w, m % 1000};
    FormatInto(buffer, kRaceInfoLengthFormat, second);
    SetTextSlotAscii(font, SlotAddress(font, 1), buffer);
    DrawTextSlotTimed(font, InfoConstant(kRaceInfoNameX), InfoConstant(kRaceInfoLengthY), half, one, h->infoTextFade, 0,
                      kCourseLengthLine);
  }
  if (Load<uint8_t>(kRaceInfoPanelByte) != 0) {
    DrawRaceInfoPanel(hud);
    return;
  }
  // Without a race there are no race texts.
  const int32_t kind = InfoStateWord(state, STATE_WORD(header.raceKind));
  if (state != 0 && (kind == 0 || kind == 10)) DrawRaceInfoTexts(font, state, buffer);
}

void ReleaseRaceInfo(uint32_t hud) {
  for (const uint32_t offset : {HUD_WORD(infoSprites), HUD_WORD(infoTextures), HUD_WORD(raceInfoItem)}) {
    if (const uint32_t block = Load<uint32_t>(hud + offset); block != 0) {
      console::OperatorDelete(block);
      Store<uint32_t>(hud + offset, 0);
    }
  }
  const uint32_t element = hud + HUD_WORD(infoElement);
  ReleaseElementBuffers(element);
  ReleaseElementEntries(element);
}

// Positions inside 1280 x 720: the course lines upper left, the race's texts
// upper right, the panel image lower right.
void WriteRaceInfoImageData() {
  Store<float>(kRaceInfoNameX, 64.0f);
  Store<float>(kRaceInfoNameY, 72.0f);
  Store<float>(kRaceInfoLengthY, 112.0f);
  Store<float>(kRaceInfoNumberX, 1120.0f);
  Store<float>(kRaceInfoNumberY, 72.0f);
  Store<float>(kRaceInfoEventX, 880.0f);
  Store<float>(kRaceInfoEventY, 120.0f);
  Store<float>(kRaceInfoClassY, 152.0f);
  Store<float>(kRaceInfoPanelX, 960.0f);
  Store<float>(kRaceInfoPanelY, 520.0f);
  // Metres to miles: the length in thousandths of a mile.
  Store<float>(kRaceInfoUnitFactor, 1.0f / 1609.344f);
  rex::WriteGuestString(kRaceInfoNumberFormat, "%d");
  rex::WriteGuestString(kRaceInfoLengthFormat, "%d.%03d");
}

// The panel's text fades out over its 60 frames.
void WriteRaceInfoPanelFadeStep() { Store<float>(kRaceInfoPanelFadeStep, 1.0f / float(kPanelFadeFrames)); }

void RegisterRaceInfoRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kSetUpRaceInfoElementAddress, &rex::GuestAdapter<&SetUpRaceInfoElement>);
  builder.Add(kBindRaceInfoItemAddress, &rex::GuestAdapter<&BindRaceInfoItem>);
  builder.Add(kDrawRaceInfoAddress, &rex::GuestAdapter<&DrawRaceInfo>);
  builder.Add(kReleaseRaceInfoAddress, &rex::GuestAdapter<&ReleaseRaceInfo>);
}

}  // namespace game
