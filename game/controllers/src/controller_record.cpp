/*
 * Turns raw controller readings into button state per slot: what is held, newly pressed or
 * auto-repeating, and how far triggers and sticks are moved. UpdatePads fills the shared
 * PadStateTable and has to run before UpdateControllerRecord, which takes its readings from that
 * table. An update settles which controller the slot reads, checks that it is connected, rebuilds
 * the button words and then steps the vibration. The link from slot to controller lives in the
 * shared PadClaimEntry values, so a claim by one slot limits the others.
 */
#include "game/controllers/controller_record.h"

#include <cstring>

#include "console/crt.h"
#include "console/heap.h"
#include "game/controllers/pad_reading.h"

namespace game {
namespace {

GuestRef<PadChannel> Channel(uint32_t channel) { return GuestRef<PadChannel>(channel); }

// The PadState of a controller number, or null outside 0..3.
const PadState* PadOf(int controller) {
  if (controller < 0 || controller >= kPadCount) return nullptr;
  return &ThePadStateTable()->pads[controller];
}

bool AnyPadConnected() {
  for (const PadState& p : ThePadStateTable()->pads) {
    if (p.connected != 0) return true;
  }
  return false;
}

void ClearButtonWords(PadChannel& c) {
  c.held = 0;
  c.previousHeld = 0;
  c.pressed = 0;
  c.pulses = 0;
  for (auto& a : c.analog) a = 0;
}

// The console bit of button indices 0..13; 14..21 are stick half-axes.
constexpr uint16_t kPadButtonOfIndex[] = {
    pad_button::kBack,      pad_button::kStart,      pad_button::kDpadUp,       pad_button::kDpadRight,
    pad_button::kDpadDown,  pad_button::kDpadLeft,   pad_button::kLeftShoulder, pad_button::kRightShoulder,
    pad_button::kLeftThumb, pad_button::kRightThumb, pad_button::kY,            pad_button::kB,
    pad_button::kA,         pad_button::kX,
};
constexpr int kStickButtonFirstIndex = 14;

// The held branch of the auto-repeat: count down, pulse and reload at 0.
void StepHeldRepeat(PadChannel& c, uint32_t mask, int index) {
  // With a delay of 20 and an interval of 5, a held button pulses on its 20th update and then on
  // the 25th, 30th and so on; the pulse of the press itself is added in UpdateRecordButtons.
  if (--c.repeatCounters[index] == 0) {
    c.pulses |= mask;
    c.repeatCounters[index] = c.repeatInterval;
  }
}

int32_t ButtonAxis(uint32_t word, uint32_t negativeMask, uint32_t positiveMask) {
  if (word & positiveMask) return 1;
  if (word & negativeMask) return -1;
  return 0;
}

const PadChannel& RecordChannel(uint32_t record) { return GuestRef<ControllerRecord>(record)->channel; }

}  // namespace

int ChannelController(const PadChannel& channel) {
  return channel.followClaim != 0 ? PadClaimEntry(channel.slot) : channel.slot;
}

int SlotController(int slot) {
  return ChannelController(GuestRef<ControllerRecord>(ControllerRecordAddress(slot))->channel);
}

void InitControllerRecord(uint32_t record, int32_t slot, uint32_t repeatDelay, uint32_t repeatInterval) {
  // This must come first, because InitPadChannel clears followClaim, which the record needs set so
  // that it claims a controller.
  InitPadChannel(ChannelOf(record), slot, repeatDelay, repeatInterval);
  ControllerRecord& r = *GuestRef<ControllerRecord>(record);
  std::memset(r.actionButtons, 0, sizeof(r.actionButtons));
  std::memset(r.pendingButtons, 0, sizeof(r.pendingButtons));
  // Choice 2 of layout 1's action 5 is the right thumb button; every other choice starts at 0.
  r.actionButtons[1][5] = 2;
  r.channel.followClaim = 1;
}

void InitPadChannel(uint32_t channel, int32_t slot, uint32_t repeatDelay, uint32_t repeatInterval) {
  PadChannel& c = *Channel(channel);
  c.slot = int8_t(slot);
  PadClaimEntry(c.slot) = kNoPad;
  c.lastWords[0] = 0;
  c.lastWords[1] = 0;
  ClearButtonWords(c);
  // Only the low byte is kept, so a delay of 300 would act as 44.
  c.repeatDelay = uint8_t(repeatDelay);
  c.repeatInterval = uint8_t(repeatInterval);
  std::memset(c.repeatCounters, c.repeatDelay, sizeof(c.repeatCounters));
  c.reclaim = 0;
  c.claimedOnce = 0;
  c.firstFlag = 0;
  c.secondFlag = 1;
  c.kind = kKindNoController;
  SetMotorsAtRest(c);
  c.vibrationEnabled[0] = 1;
  c.vibrationEnabled[1] = 1;
  for (auto& w : c.spareWords) w = 0;
  c.followClaim = 0;
  c.vibrationFrames = 0;
  c.explicitPad = 0;
  c.vibrationRun = 0;
  c.vibrationIdle = 0;
  c.vibrationPause = 0;
  c.rememberedPad = -1;
}

void UpdatePads() { ReadPads(kPadStateTable); }

void UpdateControllerRecord(uint32_t channel) {
  PadChannel& c = *Channel(channel);

  // Claim step.
  if (c.followClaim != 0 && (PadClaimEntry(c.slot) == kNoPad || c.reclaim != 0)) {
    if (c.explicitPad == 0) {
      ClaimPadByPress(channel);
      if (PadClaimEntry(c.slot) == kNoPad) {
        c.kind = kKindNoController;
        return;
      }
      // A slot that claims again after a release starts reading on the next update, unless reclaim
      // is set.
      if (c.claimedOnce != 0 && c.reclaim == 0) return;
      c.claimedOnce = 1;
    } else if (AnyPadConnected()) {
      // A controller claimed or assigned before gets its slot back.
      PadClaimEntry(c.slot) = int8_t(c.rememberedPad & 0xFF);
    }
  }

  const PadState* pad = PadOf(ChannelController(c));
  int8_t kind = pad && pad->connected != 0 ? kKindPresent : kKindNoController;
  // Clearing on a change in either direction keeps bits of the former connection out of
  // previousHeld, where they would hide a new stick press.
  if (kind != c.kind) ClearButtonWords(c);
  c.kind = kind;

  if (c.kind == kKindPresent || c.kind == kKindLayout1) {
    UpdateRecordButtons(channel);
  } else {
    // Releasing the slot leaves explicitPad and rememberedPad alone, so the claim step can restore
    // the same controller once any is connected.
    PadClaimEntry(c.slot) = kNoPad;
    ClearButtonWords(c);
    std::memset(c.repeatCounters, c.repeatDelay, sizeof(c.repeatCounters));
    SetMotorsAtRest(c);
  }
  StepVibration(channel);
}

void UpdateRecordButtons(uint32_t channel) {
  PadChannel& c = *Channel(channel);
  const PadState* pad = PadOf(ChannelController(c));
  if (!pad) return;
  const PadState& p = *pad;

  // Saved before held is rebuilt, since StepStickButton finds new presses by comparing the two;
  // the other buttons take theirs from the PadState's pressedButtons.
  c.previousHeld = c.held;
  c.held = 0;
  c.pressed = 0;
  c.pulses = 0;
  uint16_t down = p.buttons;
  uint16_t went_down = p.pressedButtons;
  for (int index = 0; index < kStickButtonFirstIndex; ++index) {
    // A button's repeat reads only its own bit, so one pass does both steps.
    if (down & kPadButtonOfIndex[index]) c.held |= kRecordButtonOfIndex[index];
    if (went_down & kPadButtonOfIndex[index]) c.pressed |= kRecordButtonOfIndex[index];
    // Analog entries 8 and 9 carry the triggers although the button bits at these indices are the
    // thumb buttons; the other entries up to 13 stay 0.
    uint32_t value = index == 8 ? p.leftTriggerValue : index == 9 ? p.rightTriggerValue : 0;
    StepButtonRepeat(channel, kRecordButtonOfIndex[index], index, value);
  }

  // Indices 14..21: each stick axis's negative or positive half.
  const struct {
    int16_t value;
    int32_t direction;
  } sticks[] = {
      {p.stickLX, -1}, {p.stickLX, +1}, {p.stickLY, +1}, {p.stickLY, -1},
      {p.stickRX, -1}, {p.stickRX, +1}, {p.stickRY, +1}, {p.stickRY, -1},
  };
  int index = kStickButtonFirstIndex;
  for (const auto& s : sticks) {
    StepStickButton(channel, kRecordButtonOfIndex[index], index, s.value, s.direction);
    ++index;
  }
  // Done last so that presses of buttons and sticks alike pulse at once, without waiting for the
  // repeat delay.
  c.pulses |= c.pressed;
}

void StepButtonRepeat(uint32_t channel, uint32_t mask, int32_t index, uint32_t value) {
  PadChannel& c = *Channel(channel);
  c.analog[index] = uint16_t(value);
  if (c.held & mask) {
    StepHeldRepeat(c, mask, index);
  } else {
    c.repeatCounters[index] = c.repeatDelay;
  }
}

// Treats half of a stick axis as a button that is held above 128. A raw 20000 arrives as 156, so
// the half with direction +1 stores 156 and counts as held, while the -1 half stores 0.
void StepStickButton(uint32_t channel, uint32_t mask, int32_t index, int32_t value, int32_t direction) {
  PadChannel& c = *Channel(channel);
  if ((direction < 0 && value >= 0) || (direction > 0 && value < 0)) {
    c.analog[index] = 0;
    return;
  }
  int32_t m = value < 0 ? -value : value;
  // The shifted value reaches -256, one beyond the largest analog value.
  if (m > 255) m = 255;
  c.analog[index] = uint16_t(m);
  if (m <= 128) {
    c.repeatCounters[index] = c.repeatDelay;
    return;
  }
  c.held |= mask;
  if ((c.previousHeld & mask) == 0) c.pressed |= mask;
  StepHeldRepeat(c, mask, index);
}

// Only the lowest-numbered connected controller with Start or A down is considered in a call; if a
// slot already holds it, nothing changes.
void ClaimPadByPress(uint32_t channel) {
  PadChannel& c = *Channel(channel);
  for (int n = 0; n < kPadCount; ++n) {
    const PadState& p = *PadOf(n);
    if (p.connected == 0 || (p.buttons & (pad_button::kStart | pad_button::kA)) == 0) continue;
    for (int slot = 0; slot < kPadCount; ++slot) {
      if (PadClaimEntry(slot) == n) return;  // another slot (or this one) holds it
    }
    PadClaimEntry(c.slot) = int8_t(n);
    c.explicitPad = 1;
    c.rememberedPad = n;
    return;
  }
}

// The unsigned comparison makes a negative number a release too. A release returns 1 and lets the
// slot claim by press again; an assignment returns 0.
uint32_t AssignControllerPad(uint32_t channel, uint32_t controller) {
  PadChannel& c = *Channel(channel);
  if (controller < uint32_t(kPadCount)) {
    PadClaimEntry(c.slot) = int8_t(controller);
    c.rememberedPad = int32_t(controller);
    c.explicitPad = 1;
    return 0;
  }
  PadClaimEntry(c.slot) = kNoPad;
  c.rememberedPad = -1;
  c.explicitPad = 0;
  return 1;
}

// The three variants differ in the word they read: A follows held buttons, B answers only in the
// update of the press, C also fires on repeats. The positive side wins when both are down.
int32_t GetButtonAxisA(uint32_t record, uint32_t negativeMask, uint32_t positiveMask) {
  return ButtonAxis(RecordChannel(record).held, negativeMask, positiveMask);
}
int32_t GetButtonAxisB(uint32_t record, uint32_t negativeMask, uint32_t positiveMask) {
  return ButtonAxis(RecordChannel(record).pressed, negativeMask, positiveMask);
}
int32_t GetButtonAxisC(uint32_t record, uint32_t negativeMask, uint32_t positiveMask) {
  return ButtonAxis(RecordChannel(record).pulses, negativeMask, positiveMask);
}

uint32_t IsConfirmPressed(uint32_t record) {
  return (RecordChannel(record).pressed & (record_button::kA | record_button::kStart)) != 0 ? 1 : 0;
}
uint32_t IsCancelPressed(uint32_t record) {
  return (RecordChannel(record).pressed & (record_button::kB | record_button::kBack)) != 0 ? 1 : 0;
}

void DestructControllerRecord(uint32_t record) {
  // The channel's destructor is empty.
  GuestRef<ControllerRecord>(record)->classTable = kControllerRecordClassTable;
}

void DeleteControllerRecord(uint32_t record, uint32_t flags) {
  DestructControllerRecord(record);
  if (flags & 1) console::OperatorDelete(record);
}

uint32_t DeleteControllerRecordAddress() {
  // Allocated on first use and then kept, so that the class table and the function table get the
  // same address.
  static const uint32_t address = rex::AllocateHostRoutineAddress();
  return address;
}

void ControllerRecordsInitialiser() {
  for (int slot = 0; slot < kPadCount; ++slot) {
    GuestRef<ControllerRecord>(ControllerRecordAddress(slot))->classTable = kControllerRecordClassTable;
  }
  console::atexit(rex::HostRoutineAddress<&ControllerRecordsExitRoutine>());
}

void ControllerRecordsExitRoutine() {
  for (int slot = kPadCount; slot-- > 0;) DestructControllerRecord(ControllerRecordAddress(slot));
}

}  // namespace game
