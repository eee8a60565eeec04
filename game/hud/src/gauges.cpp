#include "console/heap.h"
#include "game/car_dynamics/race_car.h"
#include "game/data_tables/data_registry.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/sprite_draw.h"
#include "game/race/entry_record.h"
#include "game/hud/race_hud_base.h"
#include "game/race_modes/race_state.h"
#include "hud_internal.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/float_words.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Words of the first player's record (from race state +824) and of his
// entry record at its start.
constexpr uint32_t kLayoutKeyWord = 4;
constexpr uint32_t kLayoutSelectorWord = 44;
constexpr uint32_t kStateWordB = 120;
// The car record's meter range.
constexpr uint32_t kCarRecordMeterFull = 152;
constexpr uint32_t kCarRecordMeterThreshold = 144;
// The blink of the warning sprites: bit 3 of the frame count.
constexpr int32_t kWarningBlinkBit = 3;
// Race state words of the sprite set: the course name text and the map flag.
constexpr uint32_t kCourseNameText = 64;
constexpr uint32_t kCourseMapFlagWord = 1920;
static_assert(offsetof(RaceState, hudSetupWords) == kCourseMapFlagWord);

uint32_t FirstRecord(uint32_t state) { return state + uint32_t(offsetof(RaceState, players)); }
// The instruments read the car through its record: the colours follow its
// zone switch, the warning its shift point, the state its pulse request, the
// picture its transmission (manual or not).
const RaceCar* CarOrNull(uint32_t car) { return car != 0 ? GuestRef<RaceCar>(car).get() : nullptr; }

float SpeedFactor(uint32_t state) {
  return Load<float>(RaceStateAt(state).players[0].setupWord884 != 0 ? kSpeedFactorAlternative : kSpeedFactor);
}

// 1 when the warning starts (flag byte 0) or on the shown half of the
// blink; the flag byte follows the warning word.
uint32_t WarningShow(uint32_t hud, uint32_t flag_byte, bool warning) {
  if (!warning) {
    Store<uint8_t>(flag_byte, 0);
    return 0;
  }
  uint32_t show = 1;
  if (Load<uint8_t>(flag_byte) != 0) show = ((Hud(hud)->clock.ticks / kRaceClockStep) >> kWarningBlinkBit & 1) == 0;
  Store<uint8_t>(flag_byte, 1);
  return show;
}

}  // namespace

void CreateGaugeLayout(uint32_t hud) {
  const uint32_t layout = console::OperatorNew(sizeof(ScreenLayout));
  if (layout != 0) InitScreenLayout(layout);
  Hud(hud)->gaugeLayout = layout;
  const uint32_t state = hud::HudRaceState();
  if (layout == 0 || state == 0) return;
  const uint32_t record = FirstRecord(state);
  CreateScreenLayoutFromData(layout, Load<uint32_t>(record + kLayoutKeyWord),
                             Load<int32_t>(record + kLayoutSelectorWord));
  const PlayerHudRecord& player = RaceStateAt(state).players[0];
  SetOptionalEntryRectB(layout, uint32_t(int32_t(player.setupWord884)));
  const RaceCar* car = CarOrNull(player.car);
  SetOptionalEntryRectA(layout, car != nullptr && car->powerUnit.manual != 0 ? 1 : 0);
}

void UpdateGaugeLayout(uint32_t hud) {
  const uint32_t layout = Hud(hud)->gaugeLayout;
  const uint32_t state = hud::HudRaceState();
  if (layout == 0 || state == 0) return;
  const uint32_t record = FirstRecord(state);
  const PlayerHudRecord& player = RaceStateAt(state).players[0];
  const RaceCar* car = CarOrNull(player.car);
  ApplyElementColours(layout, car != nullptr && car->zoneSwitch != 0 ? 1 : 0);
  ApplyElementValue(layout, player.engineMultiple);
  TransformElementSprites(layout, player.loadLevel);
  SetElementNumber(layout, TruncateToWord(float(player.speed) * SpeedFactor(state)));
  SelectElementDigit(layout, player.gear);
  ApplyElementState(layout, Load<int32_t>(record + kStateWordB), car != nullptr ? int32_t(car->pulseRequest) : 0);
  SetFlagEntryVisible(layout, WarningShow(hud, kGaugeBlinkFlag, car != nullptr && car->shiftPointCopy != 0));
}

void DrawGaugeLayout(uint32_t hud) { SpriteGroupDrawStub(Hud(hud)->gaugeLayout); }

void DrawStatusElement(uint32_t hud) { CallGuest(kDrawHudSpriteGroupsAddress, uint32_t(Hud(hud)->statusElement)); }

void BindMeterItem(uint32_t item) {
  auto m = GuestRef<MeterItem>(item);
  const int32_t e = FindElementEntryByName(m->element, m->side == 0 ? kMeterItemNames[0] : kMeterItemNames[1]);
  auto at = [e](int32_t k) { return int32_t(uint32_t(e) + uint32_t(k)); };
  m->colourEntry = e;
  m->numberEntries[0] = at(3);
  m->numberEntries[1] = at(4);
  m->numberEntries[2] = at(5);
  m->digitEntry = at(8);
  m->pictureEntries[0] = at(10);
  m->pictureEntries[1] = at(11);
  m->warningEntry = at(9);
}

void UpdateMeterItem(uint32_t hud) {
  const uint32_t meter = Hud(hud)->meterItem;
  const uint32_t state = hud::HudRaceState();
  const uint32_t address = Hud(hud)->viewedCar;
  if (meter == 0 || address == 0 || state == 0) return;
  const RaceCar& car = *GuestRef<RaceCar>(address);
  const uint32_t cars = Load<uint32_t>(RegistryTypeSlot(kDataRegistry, kCarTableType));
  // The car's name text against the table's key column (column 0).
  const uint32_t record = cars != 0 ? FindTableRecord(cars, Load<uint32_t>(address + offsetof(RaceCar, startRecord) + kEntryPackageName), 0, 0, kTextEqual) : 0;
  SetEntryHighlight(meter, car.zoneSwitch != 0 ? 1 : 0);
  // A car without a record keeps its needle.
  if (record != 0) {
    TransformElementQuads(meter, float(Load<int32_t>(record + kCarRecordMeterFull)),
                          float(Load<int32_t>(record + kCarRecordMeterThreshold)), car.engineSpeedMultipleB);
  }
  SetIndicatorBRect(meter, car.powerUnit.manual != 0 ? 1 : 0);
  SetupEntryRects(meter, TruncateToWord(car.scaledSpeed * SpeedFactor(state)));
  SetDigitEntryRect(meter, car.gearDisplayB);
  SetIndicatorCVisible(meter, WarningShow(hud, kMeterBlinkFlag, car.shiftPointCopy != 0));
}

void CreateHudSpriteSet(uint32_t hud) {
  const uint32_t set = console::OperatorNew(sizeof(MapWidget));
  if (set != 0) InitMapWidget(set);
  Hud(hud)->spriteSet = set;
  const uint32_t state = hud::HudRaceState();
  if (set != 0) {
    const uint32_t map_flag = state != 0 && Load<uint32_t>(state + kCourseMapFlagWord) != 0 ? 1 : 0;
    // The race state's word +64 is the course name's address; without a
    // race state (or a name) there is an empty one.
    GuestStackFrame frame;
    uint32_t name = state != 0 ? Load<uint32_t>(state + kCourseNameText) : 0;
    if (name == 0) {
      name = frame.Allocate(4);
      Store<uint32_t>(name, 0);
    }
    AttachMapWidget(set, HudMainElement(hud), name, map_flag);
  }
  Hud(hud)->markerLatch = 0;
}

}  // namespace game
