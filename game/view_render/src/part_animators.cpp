/*
 * Fades a part's value between 0 and 1, one small step per call, as its trigger switches on and
 * off. CreatePartAnimator picks one of three kinds from the low two bits of the definition's
 * flags, and the class table it installs decides which step routine virtual calls reach. Steps
 * count calls against a delay before the value moves, and EqualiseAnimatorLengths gives parts with
 * equal triggers one shared counter cap. The class tables and the constants at fixed guest
 * addresses must be written before an animator is created or stepped. Timed controllers and
 * flicker, pair and countdown records follow, each stepped on its own.
 */
#include "game/view_render/part_animators.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/heap.h"
#include "game/math/math_data.h"
#include "game/support/class_table.h"
#include "game/view_render/node_state.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

auto Animator(uint32_t a) { return GuestRef<PartAnimatorA>(a); }
float F(uint32_t address) { return Load<float>(address); }
// The two clamps are stored as doubles, so they are loaded at that width and then narrowed; F
// would read only half of the number.
float D(uint32_t address) { return float(Load<double>(address)); }

// The three tables differ only in their second entry, the step routine. Entry order is the slot
// number used in virtual calls, so an entry can't be moved without changing the slot constants
// too.
constexpr ClassSlot kSlotsA[kPartAnimatorSlotCount] = {
    MakeClassSlot<&DeletePartAnimatorA>(), MakeClassSlot<&StepPlainPartAnimator>(), MakeClassSlot<&GetControllerState>(),
    MakeClassSlot<&InitPartAnimator>(),    MakeClassSlot<&PartAnimatorChannels>(),  MakeClassSlot<&ResetPartAnimatorState>()};
constexpr ClassSlot kSlotsB[kPartAnimatorSlotCount] = {
    MakeClassSlot<&DeletePartAnimatorA>(), MakeClassSlot<&StepPartAnimatorB>(),    MakeClassSlot<&GetControllerState>(),
    MakeClassSlot<&InitPartAnimator>(),    MakeClassSlot<&PartAnimatorChannels>(), MakeClassSlot<&ResetPartAnimatorState>()};
constexpr ClassSlot kSlotsC[kPartAnimatorSlotCount] = {
    MakeClassSlot<&DeletePartAnimatorA>(), MakeClassSlot<&StepPartAnimatorC>(),    MakeClassSlot<&GetControllerState>(),
    MakeClassSlot<&InitPartAnimator>(),    MakeClassSlot<&PartAnimatorChannels>(), MakeClassSlot<&ResetPartAnimatorState>()};

// The counter and the fade once the on-state is known: on, one up (at
// most Q) and past the delay the value rises by S up to the upper clamp;
// off, one down (at least 0) and below delay plus length it falls by S
// down to the lower clamp.
void CountAndFade(uint32_t animator) {
  auto x = Animator(animator);
  const int32_t delay = uint16_t(x->delay), length = uint16_t(x->length);
  if (x->on != 0) {
    int32_t n = int32_t(x->counter) + 1;
    if (n > int32_t(uint16_t(x->cap))) n = uint16_t(x->cap);
    x->counter = n;
    // The value first rises when the counter reaches delay plus one; until then it keeps whatever
    // an earlier fade left.
    if (n > delay) {
      const float v = float(x->value) + float(x->step);
      x->value = v - F(kImageOne) >= 0.0f ? D(kAnimatorUpperClamp) : v;
    }
  } else {
    int32_t n = int32_t(x->counter) - 1;
    if (n < 0) n = 0;
    x->counter = n;
    // With the animator's own cap the fall starts on the first off step. A raised cap postpones
    // it: with delay 10, length 20 and cap 50, a full counter must drop from 50 to 29 before this
    // part begins to fall.
    if (n < delay + length) {
      const float v = float(x->value) - float(x->step);
      x->value = v >= 0.0f ? v : D(kAnimatorLowerClamp);
    }
  }
}

}  // namespace

// Allocated once on first use and fixed from then on. The address also serves as the type test
// elsewhere in these routines, while the entries are filled in by WritePartAnimatorClassTables.
uint32_t PartAnimatorAClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kPartAnimatorSlotCount);
  return table;
}
uint32_t PartAnimatorBClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kPartAnimatorSlotCount);
  return table;
}
uint32_t PartAnimatorCClassTable() {
  static const uint32_t table = rex::memory::AllocateGuestData(4 * kPartAnimatorSlotCount);
  return table;
}

// Builds the animator in a fixed order: clear the fields, install the class table, run the init
// routine through it, then link it to the part. The part's trigger word is non-zero only for types
// 2 and 3, which is how EqualiseAnimatorLengths recognises parts that can be grouped.
void CreatePartAnimator(uint32_t part, uint32_t definition) {
  const uint32_t type = Load<uint8_t>(definition + kPartDefinitionFlags) & 3;
  // Types 2 and 3 share one layout and one class table; they differ in threshold scale and in
  // which input they watch.
  const uint32_t bytes = type == 0 ? sizeof(PartAnimatorA) : type == 1 ? sizeof(PartAnimatorB) : sizeof(PartAnimatorC);
  const uint32_t animator = console::OperatorNew(bytes);
  if (animator == 0) {
    // The part goes on without an animator (its methods test for one).
    Store<uint32_t>(part + kPartAnimatorOffset, 0);
    Store<uint32_t>(part + kPartTriggerOffset, 0);
    return;
  }
  auto x = Animator(animator);
  x->delay = 0;
  x->length = 0;
  x->cap = 0;
  x->on = 0;
  x->counter = 0;
  x->value = F(kImageZero);
  x->step = F(kImageZero);
  x->classTable = type == 0 ? PartAnimatorAClassTable() : type == 1 ? PartAnimatorBClassTable() : PartAnimatorCClassTable();
  // The call goes through the table stored just above, so the table must already be in place and
  // filled.
  CallGuest(VirtualRoutine(animator, kPartAnimatorInitSlot), animator, definition);
  Store<uint32_t>(part + kPartAnimatorOffset, animator);
  if (type < 2) {
    Store<uint32_t>(part + kPartTriggerOffset, 0);
    return;
  }
  const float k = F(type == 2 ? kType2ThresholdScale : kType3ThresholdScale);
  const uint32_t on = Load<uint8_t>(definition + kPartDefinitionOnFactor);
  const uint32_t stay = Load<uint8_t>(definition + kPartDefinitionStayFactor);
  auto c = GuestRef<PartAnimatorC>(animator);
  c->onThreshold = float(on) * k;
  c->stayOnThreshold = float(stay) * k;
  // Type and both raw factors packed into one word, so equal words mean equal triggers. Type 2
  // with factors 10 and 5 gives 0x20A05; the type bits keep it from being 0.
  Store<uint32_t>(part + kPartTriggerOffset, type << 16 | on << 8 | stay);
}

// Loads timing and type from the definition and puts the fade back to its start. It doesn't touch
// the class table or the thresholds, which belong to CreatePartAnimator.
void InitPartAnimator(uint32_t animator, uint32_t definition) {
  auto x = Animator(animator);
  const uint8_t flags = Load<uint8_t>(definition + kPartDefinitionFlags);
  x->type = flags & 3;
  x->value = F(kImageZero);
  x->on = 0;
  x->counter = 0;
  const uint16_t delay = Load<uint16_t>(definition + kPartDefinitionDelay);
  const uint16_t length = Load<uint16_t>(definition + kPartDefinitionLength);
  x->delay = delay;
  x->length = length;
  // The sum is kept to 16 bits, so a delay and length that together exceed 65535 wrap around.
  x->cap = uint16_t(delay + length);
  // A length of 20 moves the value by 0.05 a step. A length of 0 gives an infinite step, which the
  // clamps turn into a jump straight to 1 or 0.
  x->step = F(kImageOne) / float(length);
  uint16_t channels = 0;
  // Flag bits 3, 4 and 5 become channel bits 1, 2 and 3. Bit 0 is never set, so state number 0
  // matches no channel in StepDelayedFade.
  if (flags & 0x08) channels |= 0x02;
  if (flags & 0x10) channels |= 0x04;
  if (flags & 0x20) channels |= 0x08;
  // A plain animator ends at +24: the flags would land past it.
  if (x->type == 0) return;
  Store<uint16_t>(animator + 24, channels);
  Store<uint16_t>(animator + 26, 0);
}

// Two thresholds keep an input that hovers near one level from toggling the fade: it switches on
// at the first and off only when it no longer exceeds the second. The counter is moved here and
// again in CountAndFade, which also brings it back into 0 to cap. From 0 with delay 3, the
// switching call leaves 1, the next 3, the next 5, so the value starts to rise on the third call.
void StepHysteresisFade(uint32_t animator, float x) {
  auto a = Animator(animator);
  auto c = GuestRef<PartAnimatorC>(animator);
  if (a->on == 0) {
    // The counter is left alone on the switching call; CountAndFade sees the on-state and adds the
    // first count.
    if (x >= float(c->onThreshold)) {
      a->on = 1;
    } else {
      a->counter = int32_t(a->counter) - 1;
    }
  } else if (x > float(c->stayOnThreshold)) {
    a->counter = int32_t(a->counter) + 1;
  } else {
    a->counter = int32_t(a->counter) - 1;
    a->on = 0;
  }
  CountAndFade(animator);
}

// Type 2 follows the first float of the inputs and type 3 the second; with another type the call
// changes nothing.
void StepPartAnimatorC(uint32_t animator, uint32_t inputs) {
  const uint8_t type = Animator(animator)->type;
  if (type == 2) StepHysteresisFade(animator, Load<float>(inputs));
  if (type == 3) StepHysteresisFade(animator, Load<float>(inputs + 4));
}

void StepPartAnimatorB(uint32_t animator, uint32_t record) {
  StepDelayedFade(animator, Load<uint16_t>(record + 8), Load<uint16_t>(record + 10));
}

// Raises the value while the state number is one of the animator's channels, the delay has passed
// and the second argument is at least the cap; otherwise lowers it. With delay 10, length 20 and
// cap 30, the rise begins on the eleventh active call and lasts about twenty calls, and a second
// argument of 29 turns it into a fall.
void StepDelayedFade(uint32_t animator, uint32_t first, uint32_t second) {
  auto x = Animator(animator);
  const uint32_t mask = Load<uint16_t>(animator + 24);
  // The state's bit is taken by a shift of its low six bits: 32 to 63 shift
  // the mask out, so those states count as inactive.
  const uint32_t shift = first & 63;
  const bool active = shift < 32 && ((mask >> shift) & 1) != 0;
  const float rate = x->step;
  const auto fall = [&] {
    const float v = float(x->value) - rate;
    x->value = v >= 0.0f ? v : D(kAnimatorLowerClamp);
  };
  int16_t state = 0;
  if (!active) {
    // Leaving the channel restarts the delay, but the value fades down from where it is instead of
    // dropping.
    x->counter = 0;
    fall();
  } else {
    const int32_t n = int32_t(x->counter) + 1;
    // Unlike in CountAndFade the counter isn't held at the cap; it goes on counting while the
    // state stays active.
    x->counter = n;
    // The end (delay plus ramp length, or the linked group's longest).
    const uint32_t end = uint16_t(x->cap);
    if (uint16_t(second) >= end && n > int32_t(uint16_t(x->delay))) {
      const float v = float(x->value) + rate;
      x->value = v - F(kImageOne) >= 0.0f ? D(kAnimatorUpperClamp) : v;
    } else {
      fall();
    }
    // Active states 1 to 3 are reported as 0 to 2, so a reported 0 can mean either the first
    // channel or no active one.
    state = int16_t(first - 1);
  }
  // Only this class has the state field, so the table address is checked before the store.
  if (x->classTable == PartAnimatorBClassTable()) GuestRef<PartAnimatorB>(animator)->state = state;
}

// Shared by all three class tables. Bit 0 of the flags decides whether the memory is freed; the
// address is returned either way and must not be used after a free.
uint32_t DeletePartAnimatorA(uint32_t animator, uint32_t flags) {
  Animator(animator)->classTable = PartAnimatorAClassTable();
  if ((flags & 1) != 0) console::OperatorDelete(animator);
  return animator;
}

// Other classes report no channels, so CollectChannelLengths passes over them.
uint32_t PartAnimatorChannels(uint32_t animator) {
  return Animator(animator)->classTable == PartAnimatorBClassTable() ? Load<uint16_t>(animator + 24) : 0u;
}

int32_t GetControllerState(uint32_t animator) {
  return Animator(animator)->classTable == PartAnimatorBClassTable() ? int32_t(GuestRef<PartAnimatorB>(animator)->state)
                                                                    : 0;
}

// Returns the fade to its start but keeps delay, length, cap and step, so the animator can run
// again without its definition.
void ResetPartAnimatorState(uint32_t animator) {
  auto x = Animator(animator);
  x->value = F(kImageZero);
  x->on = 0;
  x->counter = 0;
}

void ResetControllerState(uint32_t animator) {
  ResetPartAnimatorState(animator);
  if (Animator(animator)->classTable == PartAnimatorBClassTable()) GuestRef<PartAnimatorB>(animator)->state = 0;
}

void DampController(uint32_t controller) {
  auto c = GuestRef<TimedController>(controller);
  c->phase = std::fmaf(float(c->phase), kViewDampFactor, kViewDampOffset);
}

void ScaleController(uint32_t controller) {
  auto c = GuestRef<TimedController>(controller);
  c->phase = float(c->phase) * kViewDampFactor;
}

// Once the time reaches the period it is held there, so every later call pulses again until
// something lowers the time.
void TimerController(uint32_t controller) {
  auto c = GuestRef<TimedController>(controller);
  c->time = float(c->time) + kControllerFrameTime;
  if (float(c->time) >= float(c->period)) {
    c->time = float(c->period);
    PulseController(controller);
  }
}

// Damps the phase, then moves the level by one of two steps, depending on which side of the damp
// factor it lies.
void PulseController(uint32_t controller) {
  auto c = GuestRef<TimedController>(controller);
  DampController(controller);
  const float level = c->level;
  if (level < kViewDampFactor) {
    const float next = level + kPulseRiseStep;
    // A step past the bound lands exactly on the damp factor, and the strict comparison above then
    // sends the next call to the other branch.
    c->level = next > kPulseUpperBound ? kViewDampFactor : next;
  } else {
    const float next = level + kPulseFallStep;
    c->level = next - F(kImageOne) >= 0.0f ? D(kAnimatorUpperClamp) : next;
  }
}

void UpdateControllerBase(uint32_t controller) { TimerController(controller); }

// While the phase is under the decay level, the frame time just added is taken off again, so the
// clock stands still. If it was held at the period it ends one frame short, and the next call
// reaches the period and pulses once more.
void DecayController(uint32_t controller) {
  UpdateControllerBase(controller);
  auto c = GuestRef<TimedController>(controller);
  if (kDecayLevel > float(c->phase)) {
    const float t = float(c->time) - kControllerFrameTime;
    c->time = t < 0.0f ? D(kAnimatorLowerClamp) : t;
  }
}

void StepPlainPartAnimator(uint32_t, uint32_t) {}

// Gives parts with the same trigger word a common counter cap, the largest delay plus length among
// them. Sums of 30 and 65 leave both caps at 65, while each part keeps its own delay, length and
// step. One pass finds the maxima and a second stores them, since a later part may raise the
// maximum.
void EqualiseAnimatorLengths(uint32_t list, int32_t count) {
  struct Group {
    uint32_t descriptor;
    uint32_t longest;
  };
  std::vector<Group> groups;
  const uint32_t parts = Load<uint32_t>(list + 4);
  const auto part_at = [&](int32_t i) { return Load<uint32_t>(parts + 4 * uint32_t(i)); };
  const auto length_of = [](uint32_t animator) {
    return uint32_t(Load<uint16_t>(animator + 12)) + uint32_t(Load<uint16_t>(animator + 14));
  };
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t part = part_at(i);
    const uint32_t d = Load<uint32_t>(part + kPartTriggerOffset);
    const uint32_t animator = Load<uint32_t>(part + kPartAnimatorOffset);
    if (d == 0 || animator == 0) continue;
    const uint32_t len = length_of(animator);
    auto it = std::find_if(groups.begin(), groups.end(), [d](const Group& g) { return g.descriptor == d; });
    if (it != groups.end()) {
      it->longest = std::max(it->longest, len);
    } else {
      groups.push_back({d, len});
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t part = part_at(i);
    const uint32_t d = Load<uint32_t>(part + kPartTriggerOffset);
    const uint32_t animator = Load<uint32_t>(part + kPartAnimatorOffset);
    if (d == 0 || animator == 0) continue;
    // This lookup can't fail: the first pass used the same skip test and added a group for each
    // word that passed it.
    auto it = std::find_if(groups.begin(), groups.end(), [d](const Group& g) { return g.descriptor == d; });
    Animator(animator)->cap = uint16_t(it->longest);
  }
}

// Finds the longest delay plus length for channels 1 to 3 and stores three 16-bit results in a
// row; a channel nobody uses stays 0. An animator on channels 1 and 2 with a sum of 40 can raise
// both entries.
void CollectChannelLengths(uint32_t list, uint32_t results) {
  int16_t r[3] = {0, 0, 0};
  const int32_t count = Load<int32_t>(list);
  const uint32_t parts = Load<uint32_t>(list + 4);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t animator = Load<uint32_t>(Load<uint32_t>(parts + 4 * uint32_t(i)) + kPartAnimatorOffset);
    if (animator == 0) continue;
    // The sum is taken as signed 16-bit, so one above 32767 turns negative and never wins the
    // comparison.
    const int16_t len = int16_t(Load<uint16_t>(animator + 12) + Load<uint16_t>(animator + 14));
    const uint32_t flags = CallGuest<uint32_t>(VirtualRoutine(animator, kPartAnimatorChannelsSlot), animator);
    for (uint32_t k = 1; k <= 3; ++k) {
      if ((flags & (1u << k)) != 0 && len > r[k - 1]) r[k - 1] = len;
    }
  }
  for (uint32_t k = 0; k < 3; ++k) Store<int16_t>(results + 2 * k, r[k]);
}

void StepFlickerAnimator(uint32_t record, float x) {
  const float ka = F(kAnimatorFloorA), kb = F(kAnimatorDecay), u = F(kImageOne);
  float m;
  if (x < ka) {
    m = F(kImageZero);
  } else if (x < kb) {
    m = F(kAnimatorRiseScale) * float(kb - x);
  } else {
    m = u;
  }
  const float v = Load<float>(record + 12);
  float next;
  if (v < m) {
    next = std::fmaf(v, kb, ka);
    if (next - m >= 0.0f) next = m;
  } else {
    next = v * F(kAnimatorFall);
    if (next < m) next = m;
  }
  Store<float>(record + 12, next);
  // A linear congruential generator modulo 2 to the power 32. Its state lives in the record, so
  // each record has its own repeatable sequence.
  const uint32_t seed = Load<uint32_t>(record + 8) * 1664525u + 1013904223u;
  Store<uint32_t>(record + 8, seed);
  // The upper 24 bits are used because the low bits of such a generator repeat quickly, and 24
  // bits fit a float without rounding.
  const float r = float(seed >> 8);
  // Noise of 0 leaves the level as it is and 8388608, half the range, scales it by 0.875. The
  // unscaled level stays at +12, so the noise doesn't feed back into it.
  const float w = std::fmaf(-r, F(kFlickerSpread), F(kFlickerBase)) * next;
  Store<float>(record + 4, w - u < 0.0f ? w : D(kAnimatorUpperClamp));
}

void DecayAnimatorPair(uint32_t record) {
  const float kb = F(kAnimatorDecay), ka = F(kAnimatorFloorA);
  const float a = Load<float>(record + 4) * kb;
  Store<float>(record + 4, a < ka ? F(kImageZero) : a * kb);
  const float b = Load<float>(record + 8);
  if (b > F(kAnimatorPairCeiling)) {
    Store<float>(record + 8, F(kAnimatorPairCeiling));
  } else {
    // From 1 the second value needs about twenty calls to run out. The floor test turns the small
    // rounding remainder of repeated subtraction into an exact 0.
    const float next = b - F(kAnimatorPairStep);
    Store<float>(record + 8, next >= ka ? next : F(kImageZero));
  }
}

void StepCountdownAnimator(uint32_t record) {
  // The pair goes first, so the countdown's gate tests the second value of this call and not the
  // previous one.
  DecayAnimatorPair(record);
  StepAnimatorCountdown(record);
}

void StepAnimatorCountdown(uint32_t record) {
  if (Load<float>(record + 8) < F(kCountdownGate)) {
    const float c = Load<float>(record + 16) - F(kCountdownStep);
    Store<float>(record + 16, c >= 0.0f ? c : D(kAnimatorLowerClamp));
  }
}

void ClearAnimatorValue(uint32_t animator) { Store<float>(animator + 4, F(kImageZero)); }

// The routines above read these constants from guest memory on each call, so they must be stored
// before the first step.
void WritePartAnimatorImageData() {
  // Values by role: the flicker rises by an eighth of what is left and
  // falls by a tenth, its noise spreads the output over 0.75 to 1; the
  // pair decays by 0.9 a frame to below 1/1000; the countdown runs while
  // the second value is under a half.
  Store<float>(kAnimatorFloorA, 0.001f);
  Store<float>(kAnimatorDecay, 0.9f);
  Store<float>(kAnimatorRiseScale, 10.0f);
  Store<float>(kAnimatorFall, 0.9f);
  Store<float>(kFlickerBase, 1.0f);
  // Scaled by 2 to the power 24 to match the 24-bit noise, so the full range takes off just under
  // a quarter.
  Store<float>(kFlickerSpread, 0.25f / 16777216.0f);
  Store<float>(kAnimatorPairCeiling, 1.0f);
  Store<float>(kAnimatorPairStep, 0.05f);
  Store<float>(kCountdownGate, 0.5f);
  Store<double>(kAnimatorLowerClamp, 0.0);
  Store<double>(kAnimatorUpperClamp, 1.0);
}

void WritePartAnimatorClassTables() {
  WriteClassTable(PartAnimatorAClassTable(), kSlotsA);
  WriteClassTable(PartAnimatorBClassTable(), kSlotsB);
  WriteClassTable(PartAnimatorCClassTable(), kSlotsC);
}

// Uses the same slot arrays as the tables, so each routine a table names is also registered with
// the builder.
void RegisterPartAnimatorRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kSlotsA);
  RegisterClassTable(builder, kSlotsB);
  RegisterClassTable(builder, kSlotsC);
}

}  // namespace game
