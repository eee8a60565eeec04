// The race HUD's lap panel: its record and the formatters of its time and
// difference texts. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The lap panel record (204 bytes, RaceHudBase +208).
struct LapPanelRecord {
  be<uint32_t> item;          // single view: the lap table item; split view: RaceHudBase +264
  be<uint32_t> changeFlags;   // bit 0 slot 0 left the shown split, bit 1 the compared slot
  be<int32_t> lap;            // lap index of the split shown
  be<int32_t> split;          // split index shown
  be<int32_t> state;          // 0 waiting for a split, 1 showing
  be<int32_t> frames;         // frames shown in state 1
  uint8_t cleared24;          // cleared at creation
  uint8_t unused25[3];
  be<int32_t> timeA;          // slot 0's time at the shown split
  be<int32_t> timeB;          // the compared slot's
  uint8_t unused36[12];
  char timeTexts[2][10];
  char deltaTexts[2][12];
  be<float> rowX[5];
  be<float> rowY[5];
  be<int32_t> rowState[5];
  be<int32_t> rowFrameSet[5];
  be<int32_t> mode;           // 0 to 2
  be<int32_t> rowFrames[5];
  be<int32_t> slideState;
  be<float> fade;
};
static_assert(offsetof(LapPanelRecord, cleared24) == 24);
static_assert(offsetof(LapPanelRecord, timeA) == 28);
static_assert(offsetof(LapPanelRecord, timeB) == 32);
static_assert(offsetof(LapPanelRecord, timeTexts) == 48);
static_assert(offsetof(LapPanelRecord, deltaTexts) == 68);
static_assert(offsetof(LapPanelRecord, rowX) == 92);
static_assert(offsetof(LapPanelRecord, rowY) == 112);
static_assert(offsetof(LapPanelRecord, rowState) == 132);
static_assert(offsetof(LapPanelRecord, rowFrameSet) == 152);
static_assert(offsetof(LapPanelRecord, mode) == 172);
static_assert(offsetof(LapPanelRecord, rowFrames) == 176);
static_assert(offsetof(LapPanelRecord, slideState) == 196);
static_assert(offsetof(LapPanelRecord, fade) == 200);
static_assert(sizeof(LapPanelRecord) == 204);

// The format texts (image data): minutes, seconds, thousandths; the
// difference's with its sign text first; the two sign texts.
inline constexpr uint32_t kLapTimeFormat = 0x82003504;
inline constexpr uint32_t kLapDeltaFormat = 0x82003514;
inline constexpr uint32_t kLapDeltaPlus = 0x82003528;
inline constexpr uint32_t kLapDeltaMinus = 0x8200352C;
inline constexpr uint32_t kLapPanelTextsFirst = kLapTimeFormat;
inline constexpr uint32_t kLapPanelTextsEnd = kLapDeltaMinus + 4;

inline constexpr uint32_t kFormatLapTimeAddress = 0x82102A60;
inline constexpr uint32_t kFormatLapTimeDeltaAddress = 0x82102AB8;

// The time t (3000 units a second) as minutes (modulo 100), seconds and
// thousandths through the image's format into text slot 0 or 1 (10 bytes):
// at most 9 characters and the terminating zero, whatever the format makes.
// The length written.
int32_t FormatLapTime(uint32_t record, int32_t slot, int32_t t);
// The difference d with the sign text of its sign and its magnitude into
// difference slot 0 or 1 (12 bytes), bounded likewise. The length written.
int32_t FormatLapTimeDelta(uint32_t record, int32_t slot, int32_t d);

void WriteLapPanelTexts();
void RegisterLapPanelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
