#include <cstring>

#include "game/screen_elements/screen_elements_data.h"
#include "game/screen_elements/screen_layout.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

GuestRef<NamedEntry> NamedAt(uint32_t group) { return GuestRef<NamedEntry>(group); }

// The cell shown for a digit: slot 7 + d.
constexpr int32_t kDigitSlot = 7;
// The choice cell of value d: slot 16 + d.
constexpr int32_t kChoiceSlot = 16;
constexpr int32_t kOptionSlotA = 25;
constexpr int32_t kOptionSlotB = 27;
// Texels between two digit cells: a roll step slides the window this far.
constexpr int32_t kDigitCellPitch = 20;

// One digit of the rolling number: starts a roll step toward the new digit
// when idle, then shows the running step's frame.
void RollDigit(uint32_t layout, int32_t k, int32_t digit, int32_t m, int32_t& last) {
  auto b = GuestRef<SlidePanelState>(Layout(layout)->slideBlock);
  const int32_t frames = Load<int32_t>(kRollStepFrames + 4 * uint32_t(k));
  int32_t current = b->current[k], target = b->target[k];
  if (b->remaining[k] == 0 && current == target && target != digit) {
    if (k == 2) {
      target = last < m ? current + 1 : current - 1;
      if (target == -1) target = 9;
      if (target >= 10) target = 0;
    } else if (current == 9 && digit == 0) {
      target = 0;
    } else if (current == 0 && digit == 9) {
      target = 9;
    } else {
      target = current < digit ? current + 1 : current - 1;
    }
    b->target[k] = target;
    last = m;
    // A step of no frames would never run: the digit takes its target at once.
    b->remaining[k] = frames > 0 ? frames : 1;
  }
  const int32_t remaining = b->remaining[k];
  if (remaining == 0) return;
  b->remaining[k] = remaining - 1;
  const int32_t step = frames > 0 ? kDigitCellPitch / frames : 0;
  int32_t shift = step * ((frames > 0 ? frames : 1) - (remaining - 1));
  const bool down = (current == 0 && target == 9) || (!(current == 9 && target == 0) && current > target);
  if (down) shift = -shift;
  GuestStackFrame frame;
  const uint32_t cell = frame.Allocate(sizeof(TexelRect));
  std::memcpy(GuestToHost(cell), GuestToHost(LayoutSlot(layout, kDigitSlot + current)), sizeof(TexelRect));
  auto r = GuestRef<TexelRect>(cell);
  r->top = r->top + shift;
  r->bottom = r->bottom + shift;
  SetElementRect(layout, NamedAt(Layout(layout)->groupA)->first + k, cell);
  if (remaining - 1 == 0) b->current[k] = target;
}

}  // namespace

void SetElementNumber(uint32_t layout, int32_t n) {
  auto l = Layout(layout);
  if (l->groupA == 0) return;
  // A negative value would pick cells below the digit slots.
  if (n < 0) n = 0;
  const int32_t m = n % 1000;
  const int32_t hundreds = m / 100;
  const int32_t digits[3] = {hundreds, (m - 100 * hundreds) / 10, m % 10};
  const int32_t first = NamedAt(l->groupA)->first;
  if (l->kind != 3) {
    for (int32_t k = 0; k < 3; ++k) SetElementRect(layout, first + k, LayoutSlot(layout, kDigitSlot + digits[k]));
    return;
  }
  if (l->slideBlock == 0) return;
  int32_t last = Load<int32_t>(kLayoutLastValue);
  for (int32_t k = 0; k < 3; ++k) RollDigit(layout, k, digits[k], m, last);
  Store<int32_t>(kLayoutLastValue, last);
}

void SelectElementDigit(uint32_t layout, int32_t n) {
  auto l = Layout(layout);
  const uint32_t group = l->mode == 1 && l->groupE != 0 ? uint32_t(l->groupE) : uint32_t(l->groupC);
  if (group == 0) return;
  if (n < 0) n = 0;
  const int32_t d = n % 10;
  const int32_t first = NamedAt(group)->first;
  if (l->choiceStyle != 1) {
    SetElementRect(layout, first, LayoutSlot(layout, kChoiceSlot + d));
    return;
  }
  ForEachEntryOfRun(layout, first, NamedAt(group)->count,
                    [&](int32_t i, int32_t j) { ElementEntry(layout, i)->visible = j == d - 1 ? 1 : 0; });
}

void SetFlagEntryVisible(uint32_t layout, uint32_t flag) {
  const uint32_t group = Layout(layout)->groupG;
  if (group == 0) return;
  const int32_t first = NamedAt(group)->first;
  if (IsElementEntry(layout, first)) ElementEntry(layout, first)->visible = flag & 0xFF;
}

void ApplyElementColours(uint32_t layout, uint32_t set) {
  auto l = Layout(layout);
  // Only sets 0 and 1 exist; another would read the next record.
  const uint32_t which = set & 0xFF;
  if (l->colourSets == 0 || which > 1) return;
  const int32_t records = l->colourSetCount;
  for (int32_t r = 0; r < records; ++r) {
    auto c = GuestRef<EntryColourSet>(l->colourSets + uint32_t(sizeof(EntryColourSet)) * uint32_t(r));
    ForEachEntryOfRun(layout, c->first, c->count, [&](int32_t i, int32_t) {
      auto e = ElementEntry(layout, i);
      e->red = c->set[which][0];
      e->green = c->set[which][1];
      e->blue = c->set[which][2];
    });
  }
}

void SetOptionalEntryRectA(uint32_t layout, int32_t which) {
  const uint32_t group = Layout(layout)->groupF;
  // Only slots 25 and 26 are group F's cells.
  if (group == 0 || which < 0 || which > 1) return;
  SetElementRect(layout, NamedAt(group)->first, LayoutSlot(layout, kOptionSlotA + which));
}

void SetOptionalEntryRectB(uint32_t layout, uint32_t flag) {
  const uint32_t group = Layout(layout)->groupB;
  if (group == 0) return;
  SetElementRect(layout, NamedAt(group)->first, LayoutSlot(layout, kOptionSlotB + (flag != 0 ? 1 : 0)));
}

int32_t SetValueAndUpdate(uint32_t object, uint32_t value) {
  Store<uint32_t>(object + 4, value);
  CallGuest(VirtualRoutine(object, 1), object);
  return 0;
}

}  // namespace game
