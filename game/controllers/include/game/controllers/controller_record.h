// The four controller records, one per player slot: the game's 32-bit button
// words with auto-repeat, an analog value per button index, which controller
// serves the slot (fixed, or claimed by START or A), the slot's action
// choices and its vibration state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/controllers/controller_globals.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int kRecordButtonCount = 30;
inline constexpr int kActionCount = 9;
inline constexpr int kActionLayoutCount = 2;
inline constexpr uint32_t kControllerRecordSize = 212;

// `kind` values.
inline constexpr int8_t kKindPresent = 0;
inline constexpr int8_t kKindLayout1 = 1;
inline constexpr int8_t kKindNoController = 4;

// The PadClaimTable value of a free slot.
inline constexpr int8_t kNoPad = -1;

// RecordButtons bits.
namespace record_button {
inline constexpr uint32_t kBack = 0x1;
inline constexpr uint32_t kStart = 0x8;
inline constexpr uint32_t kDpadUp = 0x10;
inline constexpr uint32_t kDpadRight = 0x20;
inline constexpr uint32_t kDpadDown = 0x40;
inline constexpr uint32_t kDpadLeft = 0x80;
inline constexpr uint32_t kLeftShoulder = 0x100;
inline constexpr uint32_t kRightShoulder = 0x200;
inline constexpr uint32_t kLeftThumb = 0x400;
inline constexpr uint32_t kRightThumb = 0x800;
inline constexpr uint32_t kY = 0x1000;
inline constexpr uint32_t kB = 0x2000;
inline constexpr uint32_t kA = 0x4000;
inline constexpr uint32_t kX = 0x8000;
inline constexpr uint32_t kLeftStickLeft = 0x10000;
inline constexpr uint32_t kLeftStickRight = 0x20000;
inline constexpr uint32_t kLeftStickUp = 0x40000;
inline constexpr uint32_t kLeftStickDown = 0x80000;
inline constexpr uint32_t kRightStickLeft = 0x100000;
inline constexpr uint32_t kRightStickRight = 0x200000;
inline constexpr uint32_t kRightStickUp = 0x400000;
inline constexpr uint32_t kRightStickDown = 0x800000;
}  // namespace record_button

// The RecordButtons bit of each button index that the update sets.
inline constexpr int kUpdatedButtonCount = 22;
inline constexpr uint32_t kRecordButtonOfIndex[kUpdatedButtonCount] = {
    record_button::kBack,           record_button::kStart,          record_button::kDpadUp,
    record_button::kDpadRight,      record_button::kDpadDown,       record_button::kDpadLeft,
    record_button::kLeftShoulder,   record_button::kRightShoulder,  record_button::kLeftThumb,
    record_button::kRightThumb,     record_button::kY,              record_button::kB,
    record_button::kA,              record_button::kX,              record_button::kLeftStickLeft,
    record_button::kLeftStickRight, record_button::kLeftStickUp,    record_button::kLeftStickDown,
    record_button::kRightStickLeft, record_button::kRightStickRight, record_button::kRightStickUp,
    record_button::kRightStickDown,
};

// The per-frame state of a record (180 bytes at record + 4).
struct PadChannel {
  uint8_t firstFlag;   // 0 after initialisation
  uint8_t secondFlag;  // 1 after initialisation
  uint8_t reclaim;
  uint8_t claimedOnce;
  int8_t slot;
  int8_t kind;
  uint8_t pad0[2];
  be<uint32_t> held;
  be<uint32_t> previousHeld;
  be<uint32_t> pressed;
  be<uint32_t> pulses;
  be<uint16_t> analog[kRecordButtonCount];
  be<uint32_t> spareWords[3];
  uint8_t repeatCounters[kRecordButtonCount];
  uint8_t repeatDelay;
  uint8_t repeatInterval;
  be<float> motorLevel[2];
  be<uint32_t> vibrationEnabled[2];
  be<uint32_t> followClaim;
  be<int32_t> vibrationFrames;
  uint8_t explicitPad;
  uint8_t vibrationPending;
  uint8_t pad1[2];
  be<int32_t> vibrationRun;
  be<int32_t> vibrationIdle;
  be<int32_t> vibrationPause;
  be<int32_t> rememberedPad;
  be<uint32_t> lastWords[2];
};
static_assert(sizeof(PadChannel) == 180);
static_assert(offsetof(PadChannel, slot) == 4);
static_assert(offsetof(PadChannel, kind) == 5);
static_assert(offsetof(PadChannel, held) == 8);
static_assert(offsetof(PadChannel, pressed) == 16);
static_assert(offsetof(PadChannel, pulses) == 20);
static_assert(offsetof(PadChannel, analog) == 24);
static_assert(offsetof(PadChannel, spareWords) == 84);
static_assert(offsetof(PadChannel, repeatCounters) == 96);
static_assert(offsetof(PadChannel, repeatDelay) == 126);
static_assert(offsetof(PadChannel, motorLevel) == 128);
static_assert(offsetof(PadChannel, vibrationEnabled) == 136);
static_assert(offsetof(PadChannel, followClaim) == 144);
static_assert(offsetof(PadChannel, vibrationFrames) == 148);
static_assert(offsetof(PadChannel, explicitPad) == 152);
static_assert(offsetof(PadChannel, vibrationPending) == 153);
static_assert(offsetof(PadChannel, vibrationRun) == 156);
static_assert(offsetof(PadChannel, rememberedPad) == 168);
static_assert(offsetof(PadChannel, lastWords) == 172);

struct ControllerRecord {
  be<uint32_t> classTable;
  PadChannel channel;
  uint8_t actionButtons[kActionLayoutCount][kActionCount];
  uint8_t pendingButtons[kActionCount];
  uint8_t pad0[1];
};
static_assert(sizeof(ControllerRecord) == kControllerRecordSize);
static_assert(offsetof(ControllerRecord, channel) == 4);
static_assert(offsetof(ControllerRecord, channel) + offsetof(PadChannel, slot) == 8);
static_assert(offsetof(ControllerRecord, channel) + offsetof(PadChannel, held) == 12);
static_assert(offsetof(ControllerRecord, channel) + offsetof(PadChannel, pressed) == 20);
static_assert(offsetof(ControllerRecord, channel) + offsetof(PadChannel, vibrationEnabled) == 140);
static_assert(offsetof(ControllerRecord, channel) + offsetof(PadChannel, followClaim) == 148);
static_assert(offsetof(ControllerRecord, actionButtons) == 184);
static_assert(offsetof(ControllerRecord, pendingButtons) == 202);

// The record of player slot i and its channel.
inline constexpr uint32_t ControllerRecordAddress(int slot) { return kControllerRecords + kControllerRecordSize * slot; }
inline constexpr uint32_t ChannelOf(uint32_t record) { return record + offsetof(ControllerRecord, channel); }

// The PadClaimTable entry of a player slot.
inline int8_t& PadClaimEntry(int slot) { return *reinterpret_cast<int8_t*>(GuestToHost(kPadClaimTable + uint32_t(slot))); }

// The controller serving a channel: PadClaimTable[slot] (-1 none) while it
// follows claims, else the slot number.
int ChannelController(const PadChannel& channel);
// The controller serving player slot `slot`'s record, as ChannelController.
int SlotController(int slot);

void InitControllerRecord(uint32_t record, int32_t slot, uint32_t repeatDelay, uint32_t repeatInterval);
void InitPadChannel(uint32_t channel, int32_t slot, uint32_t repeatDelay, uint32_t repeatInterval);
void UpdatePads();
void UpdateControllerRecord(uint32_t channel);
void UpdateRecordButtons(uint32_t channel);
void StepButtonRepeat(uint32_t channel, uint32_t mask, int32_t index, uint32_t value);
void StepStickButton(uint32_t channel, uint32_t mask, int32_t index, int32_t value, int32_t direction);
void ClaimPadByPress(uint32_t channel);
uint32_t AssignControllerPad(uint32_t channel, uint32_t controller);

int32_t GetButtonAxisA(uint32_t record, uint32_t negativeMask, uint32_t positiveMask);
int32_t GetButtonAxisB(uint32_t record, uint32_t negativeMask, uint32_t positiveMask);
int32_t GetButtonAxisC(uint32_t record, uint32_t negativeMask, uint32_t positiveMask);
uint32_t IsConfirmPressed(uint32_t record);
uint32_t IsCancelPressed(uint32_t record);

void DestructControllerRecord(uint32_t record);
void DeleteControllerRecord(uint32_t record, uint32_t flags);
// The guest address of DeleteControllerRecord (one of our own range).
uint32_t DeleteControllerRecordAddress();

// The static initialiser of the four ControllerRecords: each gets only its
// class pointer (the start-up list initialises the rest); the exit routine
// destroys record 3 first and record 0 last.
void ControllerRecordsInitialiser();
void ControllerRecordsExitRoutine();
inline constexpr int kControllerRecordsPosition = 77;

// Vibration: requests on a channel, and the step that ends each update.
inline constexpr float kVibrationRestLevel = 0.0f;
inline constexpr float kVibrationFullLevel = 1.0f;
inline constexpr int32_t kVibrationRunLimit = 600;   // frames of continuous use
inline constexpr int32_t kVibrationPauseFrames = 60;  // frames of the forced pause
inline constexpr int32_t kVibrationGapFrames = 60;    // rest frames that end a run

inline void SetMotorsAtRest(PadChannel& channel) {
  channel.motorLevel[0] = kVibrationRestLevel;
  channel.motorLevel[1] = kVibrationRestLevel;
}

// A motor's level (clamped to 0..1) and the send request; the player car's
// vibration calls it as SetControllerVibration with its controller block + 4.
void SetVibrationLevel(uint32_t channel, int32_t motor, float level);
// The race modes' name for it (they pass the controller record + 4, the
// channel, and a motor side 0 or 1).
inline void ClampFloatToLimits(uint32_t channel, int32_t side, float value) { SetVibrationLevel(channel, side, value); }
void SetVibrationLevelTimed(uint32_t channel, int32_t motor, uint32_t spare, int32_t frames, float level);
void StopVibration(uint32_t channel);
void StepVibration(uint32_t channel);

}  // namespace game
