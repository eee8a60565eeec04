// A course map widget attached to an element made of the input: the sprite
// block and the named-entry block (groups "map" and "markers"), with the
// course map table of the input in the HUD layout source; then every marker
// slot placed with looks of the input, in and past the marker rows. The
// table is read only when it passes the table check; the widget keeps its
// element and mirror byte, and a slot names an entry of the element or none.
// Input: two code characters, the mirror byte, a look byte, three big-endian
// member sizes, then the members.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/sprite_draw.h"
#include "game/math/math_data.h"
#include "game/routines/routines.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_element.h"
#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "heap_input.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/function_table.h"

namespace {

constexpr uint32_t kElement = 0x41000000;
constexpr uint32_t kWidget = 0x41000100;
constexpr uint32_t kClass = 0x41000200;
constexpr uint32_t kCode = 0x41000210;
constexpr std::size_t kMembers = 3;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace game;
  vk8fuzz::Guest();
  static const bool ready = [] {
    if (!rex::InstallFunctionTable(GameFunctionTable().data())) std::abort();
    WriteMathImageData();
    WriteScreenElementImageData();
    WriteHudWidgetTables();
    WriteRowHeight();
    WriteDataTableClassTables();
    return true;
  }();
  (void)ready;
  rex::memory::GeneralHeap().ResetForTesting();
  rex::memory::PhysicalHeap().ResetForTesting();
  constexpr std::size_t kHead = 4 + 4 * kMembers;
  if (size < kHead || size > 0x100000) return 0;
  const vk8fuzz::HeapMembers<kMembers> input(data, size, 4);
  const uint32_t* members = input.blocks;
  const uint32_t* sizes = input.sizes;
  vk8fuzz::ZeroGuest(kElement, 0x300);
  Store<uint8_t>(kCode, data[0]);
  Store<uint8_t>(kCode + 1, data[1]);
  Store<uint32_t>(kClass + 4, rex::HostRoutineAddress<&BindMapWidgetEntries>());
  vk8fuzz::ZeroGuest(kHudLayoutSource, sizeof(HudLayoutSource));
  GuestRef<HudLayoutSource>(kHudLayoutSource)->courseMapTable = members[2];

  const int32_t count = int32_t(sizes[0] / kSpriteEntrySize);
  InitElementSpriteList(kElement, members[0], count, 0);
  BindElementData(kElement, members[1], sizes[1]);
  InitMapWidget(kWidget);
  Store<uint32_t>(kWidget, kClass);
  AttachMapWidget(kWidget, kElement, kCode, data[2]);
  auto m = GuestRef<MapWidget>(kWidget);
  Check(m->element == kElement);
  Check(m->mirror == data[2]);
  for (int32_t slot = 0; slot < kMapMarkerSlots; ++slot) {
    PlaceMapMarker(kWidget, slot, int32_t(data[3] % 8) - 1 + slot % 2, 1, float(slot) * 10.0f, 5.0f, 0.5f);
  }
  // A marker slot names an entry of the group, or none.
  const uint32_t group = FindElementEntry(kElement, kMarkerGroupName);
  for (int32_t slot = 1; slot < kMapMarkerSlots; ++slot) Check(group != 0 || m->slots[slot] == -1);
  ReleaseElementEntries(kElement);
  ReleaseElementBuffers(kElement);
  return 0;
}
