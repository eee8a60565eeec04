/*
 * Writes the guest-memory data the race HUD depends on and registers the host routines that answer
 * at its guest addresses. One writer puts an attach and a bind routine address into each item
 * class table, another stores the entry names the items look up, and the rest store animation
 * steps and speed factors. The registration then ties address constants to host functions, so a
 * bind address stored in a table leads to the function added under the same constant. A table slot
 * is therefore usable only once its address has also been registered.
 */
#include <iterator>
#include <numbers>
#include <string_view>

#include "game/hud/race_hud_base.h"
#include "rex/memory.h"

namespace game {

namespace {

// One row of the class table fill. All three members are 32-bit guest addresses: the class table
// itself, and the two routines whose addresses are stored into its attach and bind slots.
struct ItemClass {
  uint32_t table;
  uint32_t attach;
  uint32_t bind;
};

// Turns a host function into a guest address that can be stored in a table slot like any other
// routine address. It is evaluated at run time, which is why the rows that use it sit in a const
// array rather than a constexpr one.
template <auto Fn> uint32_t Own() { return rex::HostRoutineAddress<Fn>(); }

// The entry group names the items look up, each within the bytes before the
// next text of the image.
struct EntryName {
  // Where the text is written in guest memory; the room there is fixed, so a longer text would run
  // into whatever follows it.
  uint32_t address;
  std::string_view text;
};
// Array constants pair with their texts by index: index 0 of kHudItemCNames is the lap list and 1
// to 3 are its rows. Swapping two texts would make the items find each other's entries without any
// error here.
constexpr EntryName kEntryNames[] = {
    {kHudItemCNames[0], "LAPLIST"},       {kHudItemCNames[1], "LAPROW1"},
    {kHudItemCNames[2], "LAPROW2"},       {kHudItemCNames[3], "LAPROW3"},
    {kHudItemALabelName, "SIGN"},         {kHudItemBName, "COUNTDOWN"},
    {kHudItemDLabelName, "TIMELABEL"},    {kHudItemDTimeName, "TIME"},
    {kEntrantListName, "ENTRANTS"},       {kLapLineNames[0], "LAPLINE1"},
    {kLapLineNames[1], "LAPLINE2"},       {kLapTableRowsName, "LAPPANEL"},
    {kLapTableLayoutName, "LPBASE"},      {kPositionItemName, "POSITION"},
    {kLapTotalLabelName, "LAPTOTALLABEL"}, {kLapTotalNumberName, "LAPTOTAL"},
    {kLapCountLabelName, "LAPCOUNTLABEL"}, {kLapCountNumberName, "LAPCOUNT"},
    {kMeterItemNames[0], "METER"},        {kMeterItemNames[1], "METER2"},
};

}  // namespace

// Fills the two slots of each listed class. Most rows share AttachHudItem and differ in the bind
// routine; the time, number, lap table and map classes bring an attach routine of their own.
// Constants and Own addresses can be mixed freely because a slot just holds a 32-bit address.
void WriteRaceHudClassTables() {
  const ItemClass classes[] = {
      {kHudItemAClassTable, Own<&AttachHudItem>(), kBindHudItemAAddress},
      {kHudItemBClassTable, Own<&AttachHudItem>(), kBindHudItemBAddress},
      {kHudItemCClassTable, Own<&AttachLapTimeTable>(), kBindHudItemCAddress},
      {kHudItemDClassTable, Own<&AttachSwitchedTimeDisplay>(), kBindHudItemDAddress},
      {kEntrantListClassTable, Own<&AttachHudItem>(), kBindEntrantListItemAddress},
      {kLapLineClassTable, Own<&AttachHudItem>(), kBindLapLineItemAddress},
      {kLapTableClassTable, Own<&AttachHudItem>(), kBindLapTableItemAddress},
      {kPositionItemClassTable, Own<&AttachTwoNumberDisplay>(), kBindPositionItemAddress},
      // The lap total (the time to beat) labelled by the second label row
      // (TOTAL), the lap count (the run's time) by the first (TIME).
      {kLapTotalClassTable, Own<&AttachTimeDisplayB>(), kBindLapTotalItemAddress},
      {kLapCountClassTable, Own<&AttachTimeDisplayA>(), kBindLapCountItemAddress},
      {kMeterItemClassTable, kAttachNumberBarWidgetAddress, kBindMeterItemAddress},
      {kMapWidgetClassTable, kAttachMapWidgetAddress, Own<&BindMapWidgetEntries>()},
      {kMapMarkerItemAClassTable, kAttachCountPanelWidgetAddress, kBindMapMarkerItemAAddress},
      {kMapMarkerItemBClassTable, Own<&AttachHudItem>(), kBindMapMarkerItemBAddress},
      {kRaceInfoItemClassTable, Own<&AttachHudItem>(), kBindRaceInfoItemAddress},
  };
  // Compares only the number of rows with kRaceHudClassTables, so a class added there without a
  // row here stops the build. It does not check that the tables are the same ones or in the same
  // order.
  static_assert(std::size(classes) == std::size(kRaceHudClassTables));
  for (const ItemClass& c : classes) {
    // Slots are 32-bit words, so slot n lies 4 * n bytes into the table. Other slots are left as
    // they are.
    Store<uint32_t>(c.table + 4 * kWidgetAttachSlot, c.attach);
    Store<uint32_t>(c.table + 4 * kWidgetBindSlot, c.bind);
  }
  // Tables not listed above are handled by this call.
  WriteRaceHudDerivedClassTables();
}

void WriteRaceHudNames() {
  // Each text goes to its own address, so the order of the table does not matter.
  for (const EntryName& name : kEntryNames) rex::WriteGuestString(name.address, name.text);
  // The fade-in reaches full alpha in 120 frames.
  Store<float>(kHudFadeInStep, 1.0f / float(kHudFadeInFrames));
}

void WriteHudClockConstants() {
  // The steps are in radians per frame: a turn of about 6.283 divided by 90 gives about 0.0698,
  // and divided by 60 about 0.1047.
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  Store<float>(kPulse90Step, kTurn / 90.0f);
  Store<float>(kPulse60Step, kTurn / 60.0f);
  // Both pulses breathe between 0 and 1.
  Store<float>(kHudPulseAmplitude, 0.5f);
  // With a wave between -1 and 1, the offset plus the amplitude times the wave gives 0.5 - 0.5 = 0
  // at the bottom and 0.5 + 0.5 = 1 at the top.
  Store<float>(kHudPulseOffset, 0.5f);
}

// The speed the cars publish for the HUD (car +240) is a quarter of the
// body's speed in world units a second, and a world unit of our data is
// 10 m (the generated folder's round course lies 110 to 170 m from its
// centre): the factors give kilometres an hour and miles an hour.
constexpr float kPublishedSpeedShare = 0.25f, kMetresPerWorldUnit = 10.0f;
// The factor is 3.6 * 10 / 0.25 = 144. A body at 5 units a second moves 50 m a second and
// publishes 1.25, and 1.25 * 144 = 180 km/h.
void WriteSpeedFactor() { Store<float>(kSpeedFactor, 3.6f * kMetresPerWorldUnit / kPublishedSpeedShare); }
void WriteSpeedFactorAlternative() {
  // The same derivation with miles an hour per metre a second gives about 89.48, so a published
  // 1.25 shows as about 111.8 mph.
  Store<float>(kSpeedFactorAlternative, 2.2369363f * kMetresPerWorldUnit / kPublishedSpeedShare);
}

// Nothing here checks that an address and a function belong together, so a swapped pair would send
// guest calls to the wrong routine.
void RegisterRaceHudBaseRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kCreateHudItemAAddress, &rex::GuestAdapter<&CreateHudItemA>);
  builder.Add(kCreateHudItemBAddress, &rex::GuestAdapter<&CreateHudItemB>);
  builder.Add(kReleaseGaugeLayoutAddress, &rex::GuestAdapter<&ReleaseGaugeLayout>);
  builder.Add(kReleaseHudSpriteSetAddress, &rex::GuestAdapter<&ReleaseHudSpriteSet>);
  builder.Add(kReleaseHudItemCAddress, &rex::GuestAdapter<&ReleaseHudItemC>);
  builder.Add(kCreateHudItemDAddress, &rex::GuestAdapter<&CreateHudItemD>);
  builder.Add(kCreateEntrantListItemAddress, &rex::GuestAdapter<&CreateEntrantListItem>);
  builder.Add(kCreatePositionItemAddress, &rex::GuestAdapter<&CreatePositionItem>);
  builder.Add(kCreateLapTotalItemAddress, &rex::GuestAdapter<&CreateLapTotalItem>);
  builder.Add(kCreateLapCountItemAddress, &rex::GuestAdapter<&CreateLapCountItem>);
  builder.Add(kConstructRaceHudBaseAddress, &rex::GuestAdapter<&ConstructRaceHudBase>);
  builder.Add(kReleaseRaceHudBaseAddress, &rex::GuestAdapter<&ReleaseRaceHudBase>);
  builder.Add(kResetHudClockAddress, &rex::GuestAdapter<&ResetHudClock>);
  builder.Add(kUpdateHudClockAddress, &rex::GuestAdapter<&UpdateHudClock>);
  builder.Add(kStartHudFadeInAddress, &rex::GuestAdapter<&StartHudFadeIn>);
  builder.Add(kUpdateHudFadeInAddress, &rex::GuestAdapter<&UpdateHudFadeIn>);
  builder.Add(kBindHudItemAAddress, &rex::GuestAdapter<&BindHudItemA>);
  builder.Add(kBindHudItemBAddress, &rex::GuestAdapter<&BindHudItemB>);
  builder.Add(kReleaseHudItemAAddress, &rex::GuestAdapter<&ReleaseHudItemA>);
  builder.Add(kUpdateHudItemAAddress, &rex::GuestAdapter<&UpdateHudItemA>);
  builder.Add(kUpdateHudItemBAddress, &rex::GuestAdapter<&UpdateHudItemB>);
  builder.Add(kReleaseHudItemBAddress, &rex::GuestAdapter<&ReleaseHudItemB>);
  builder.Add(kBindHudItemCAddress, &rex::GuestAdapter<&BindHudItemC>);
  builder.Add(kCreateGaugeLayoutAddress, &rex::GuestAdapter<&CreateGaugeLayout>);
  builder.Add(kBindMapMarkerItemAAddress, &rex::GuestAdapter<&BindMapMarkerItemA>);
  builder.Add(kUpdateMapMarkerItemAAddress, &rex::GuestAdapter<&UpdateMapMarkerItemA>);
  builder.Add(kReleaseCourseMapAAddress, &rex::GuestAdapter<&ReleaseCourseMapA>);
  builder.Add(kBindMapMarkerItemBAddress, &rex::GuestAdapter<&BindMapMarkerItemB>);
  builder.Add(kReleaseCourseMapBAddress, &rex::GuestAdapter<&ReleaseCourseMapB>);
  builder.Add(kStepRaceHudLayerAddress, &rex::GuestAdapter<&StepRaceHudLayer>);
  builder.Add(kDrawRaceHudLayerAddress, &rex::GuestAdapter<&DrawRaceHudLayer>);
  builder.Add(kCreateStatusElementAddress, &rex::GuestAdapter<&CreateStatusElement>);
  builder.Add(kCreateCourseMapAAddress, &rex::GuestAdapter<&CreateCourseMapA>);
  builder.Add(kCreateCourseMapBAddress, &rex::GuestAdapter<&CreateCourseMapB>);
  builder.Add(kReleaseStatusElementAddress, &rex::GuestAdapter<&ReleaseStatusElement>);
  builder.Add(kUpdateGaugeLayoutAddress, &rex::GuestAdapter<&UpdateGaugeLayout>);
  builder.Add(kDrawGaugeLayoutAddress, &rex::GuestAdapter<&DrawGaugeLayout>);
  builder.Add(kBindMeterItemAddress, &rex::GuestAdapter<&BindMeterItem>);
  builder.Add(kUpdateMeterItemAddress, &rex::GuestAdapter<&UpdateMeterItem>);
  builder.Add(kDrawStatusElementAddress, &rex::GuestAdapter<&DrawStatusElement>);
  builder.Add(kCreateHudSpriteSetAddress, &rex::GuestAdapter<&CreateHudSpriteSet>);
  builder.Add(kCreateHudItemCAddress, &rex::GuestAdapter<&CreateHudItemC>);
  builder.Add(kUpdateHudItemCAddress, &rex::GuestAdapter<&UpdateHudItemC>);
  builder.Add(kBindHudItemDAddress, &rex::GuestAdapter<&BindHudItemD>);
  builder.Add(kUpdateHudItemDAddress, &rex::GuestAdapter<&UpdateHudItemD>);
  builder.Add(kReleaseHudItemDAddress, &rex::GuestAdapter<&ReleaseHudItemD>);
  builder.Add(kBindEntrantListItemAddress, &rex::GuestAdapter<&BindEntrantListItem>);
  builder.Add(kUpdateEntrantListAddress, &rex::GuestAdapter<&UpdateEntrantList>);
  builder.Add(kReleaseEntrantListAddress, &rex::GuestAdapter<&ReleaseEntrantList>);
  builder.Add(kBindLapLineItemAddress, &rex::GuestAdapter<&BindLapLineItem>);
  builder.Add(kBindLapTableItemAddress, &rex::GuestAdapter<&BindLapTableItem>);
  builder.Add(kReleaseLapPanelAddress, &rex::GuestAdapter<&ReleaseLapPanel>);
  builder.Add(kBindPositionItemAddress, &rex::GuestAdapter<&BindPositionItem>);
  builder.Add(kUpdatePositionItemAddress, &rex::GuestAdapter<&UpdatePositionItem>);
  builder.Add(kReleasePositionItemAddress, &rex::GuestAdapter<&ReleasePositionItem>);
  builder.Add(kBindLapTotalItemAddress, &rex::GuestAdapter<&BindLapTotalItem>);
  builder.Add(kUpdateLapTotalItemAddress, &rex::GuestAdapter<&UpdateLapTotalItem>);
  builder.Add(kReleaseLapTotalItemAddress, &rex::GuestAdapter<&ReleaseLapTotalItem>);
  builder.Add(kBindLapCountItemAddress, &rex::GuestAdapter<&BindLapCountItem>);
  builder.Add(kUpdateLapCountItemAddress, &rex::GuestAdapter<&UpdateLapCountItem>);
  builder.Add(kReleaseLapCountItemAddress, &rex::GuestAdapter<&ReleaseLapCountItem>);
  // AttachHudItem is added under its host routine address, the same value Own puts into the attach
  // slots, so calls through those slots arrive here.
  builder.Add(rex::HostRoutineAddress<&AttachHudItem>(), &rex::GuestAdapter<&AttachHudItem>);
  RegisterRaceHudClassRoutines(builder);
  // Adds the race info routines, among them the one behind kBindRaceInfoItemAddress, which the
  // class table writer stores.
  RegisterRaceInfoRoutines(builder);
}

}  // namespace game
