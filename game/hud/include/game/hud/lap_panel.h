// The race HUD's lap panel: its record, the formatters of its time and
// difference texts, the slides of its rows, the split comparison of the
// split-view race, its creation, per-frame update, row animators and text
// draw. Game thread only.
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

// --- Image data ----------------------------------------------------------------------

// Frame counters (guest data): the lap table's slide and the split panel's
// fades and hold.
inline constexpr uint32_t kLapSlideCounter = 0x823AFC90;
inline constexpr uint32_t kLapSplitCounter = 0x823AFC94;
// The slide's duration in frames (initialised data of the image).
inline constexpr uint32_t kLapSlideDuration = 0x823414C0;
// The split panel's fade step a frame.
inline constexpr uint32_t kLapSplitFadeStep = 0x82000C10;
// The row slide's limits: the height a row rises to, the x it moves in to,
// the height it falls back to (the race info's name height) and the x it
// leaves by (shared with the commentary's place limit).
inline constexpr uint32_t kLapRowRiseLimit = 0x82002E80;
inline constexpr uint32_t kLapRowInLimit = 0x82001D24;
inline constexpr uint32_t kLapRowFallLimit = 0x82003304;
inline constexpr uint32_t kLapRowOutLimit = 0x82001614;
// The row animators' start places, speeds and the bob's band.
inline constexpr uint32_t kLapRowHideX = 0x82003590;
inline constexpr uint32_t kLapRowStartX = 0x82003594;
inline constexpr uint32_t kLapRow2Speed = 0x82003598;
inline constexpr uint32_t kLapRow2StartX = 0x8200359C;
inline constexpr uint32_t kLapBobLow = 0x820035A0;
inline constexpr uint32_t kLapBobDownStep = 0x820035A4;
inline constexpr uint32_t kLapBobHigh = 0x820035A8;
inline constexpr uint32_t kLapRow3StartX = 0x820035AC;
inline constexpr uint32_t kLapRow4BobX = 0x820035B0;
inline constexpr uint32_t kLapRow5BobX = 0x820035B4;  // also row 4's start height in mode 2
inline constexpr uint32_t kLapBobStep = 0x820015F8;
inline constexpr uint32_t kLapRow2FastSpeed = 0x820017AC;
// The text places: the single layout's x and two heights, the split
// layout's x and four heights.
inline constexpr uint32_t kLapDeltaY = 0x82003530;
inline constexpr uint32_t kLapTextX = 0x82003534;
inline constexpr uint32_t kLapTimeY = 0x82003538;
inline constexpr uint32_t kLapSplitTime1Y = 0x8200353C;
inline constexpr uint32_t kLapSplitDelta0Y = 0x82003540;
inline constexpr uint32_t kLapSplitTextX = 0x82003544;
inline constexpr uint32_t kLapSplitTime0Y = 0x82003548;
inline constexpr uint32_t kLapSplitDelta1Y = 0x820023AC;
// The row animators' frame tables: four sets of four rows of the widgets'
// rectangle table A each; row 2 in mode 1 has one set of its own.
inline constexpr uint32_t kLapRowFrameTables[5] = {0x820030C8, 0x82003108, 0x82003148, 0x82003188, 0x820031C8};
inline constexpr uint32_t kLapRow2ModeOneFrames = 0x82003218;
inline constexpr uint32_t kLapFrameTablesFirst = kLapRowFrameTables[0];
inline constexpr uint32_t kLapFrameTablesEnd = kLapRow2ModeOneFrames + 16;
inline constexpr uint32_t kLapRowConstantsFirst = kLapRowHideX;
inline constexpr uint32_t kLapRowConstantsEnd = kLapRow5BobX + 4;
inline constexpr uint32_t kLapTextPlacesFirst = kLapDeltaY;
inline constexpr uint32_t kLapTextPlacesEnd = kLapSplitTime0Y + 4;

// The sound a shown split plays.
inline constexpr int32_t kLapPanelSound = 33;
// The panel's show and the split panel's fade and hold, in frames.
inline constexpr int32_t kLapPanelShowFrames = 300;
inline constexpr int32_t kLapRowsHoldFrames = 240;
inline constexpr int32_t kLapSplitFadeFrames = 30;
inline constexpr int32_t kLapSplitHoldFrames = 240;

inline constexpr uint32_t kResetLapPanelRowsAddress = 0x82102B40;
inline constexpr uint32_t kSlideLapPanelAddress = 0x82102BF0;
inline constexpr uint32_t kStepLapPanelRowAddress = 0x82102D58;
inline constexpr uint32_t kUpdateLapPanelSplitAddress = 0x82102EF0;
inline constexpr uint32_t kDrawLapPanelAddress = 0x82103220;
inline constexpr uint32_t kCreateLapPanelAddress = 0x82104390;
inline constexpr uint32_t kUpdateLapPanelAddress = 0x82105938;
inline constexpr uint32_t kUpdateLapPanelSingleAddress = 0x82105428;
inline constexpr uint32_t kAnimateLapPanelRowAddresses[5] = {0x82104A28, 0x82104C10, 0x82104E00, 0x82105008,
                                                             0x82105218};

// --- Rows and slides --------------------------------------------------------------------

// The mode clamped to 0..2 into +172, the frame count 0, the lap table's rows
// laid out at slide position 0 and shown, the slide and the row words 0.
void ResetLapPanelRows(uint32_t record, int32_t mode);
// One frame of the lap table's slide: in (the sound 33 in a race with normal
// views), held until the panel has shown 240 frames, out.
void SlideLapPanel(uint32_t record);
// One frame of row r's slide of entry k by `step`: rise, move in, fall, move
// out, hide. The x and y changes go to the two guest floats.
void StepLapPanelRow(uint32_t record, int32_t row, int32_t entry, float step, uint32_t dx_out, uint32_t dy_out);
// One frame of the split-view race's comparison panel: waits until both
// players have left the shown timing point, then fades in 30 frames, holds
// 240, fades out 30 and hides.
void UpdateLapPanelSplit(uint32_t record);
// The texts: the split layout's four while faded in, else player i's time
// and difference between the show's 60th (split-view race) or 120th frame and
// its 240th.
void DrawLapPanel(uint32_t record, int32_t player);

// --- The panel on the race HUD ---------------------------------------------------------------

// The record (+208) and the lap table item (+204), or in the split-view race
// the two lap line items (+264, +268) bound to the main element.
void CreateLapPanel(uint32_t hud);
void DrawRaceHudLapPanel(uint32_t hud);
void UpdateLapPanel(uint32_t hud);
// The single-view race's update: collects the timing points left, shows the
// next one (times, texts, rows) and runs the show for 300 frames.
void UpdateLapPanelSingle(uint32_t record);
void AnimateLapPanelRow1(uint32_t record);
void AnimateLapPanelRow2(uint32_t record);
void AnimateLapPanelRow3(uint32_t record);
void AnimateLapPanelRow4(uint32_t record);
void AnimateLapPanelRow5(uint32_t record);

void WriteLapPanelTexts();
void WriteLapPanelCounters();
void WriteLapPanelImageData();
void WriteLapPanelRowConstants();
void WriteLapPanelTextPlaces();
void WriteLapPanelFrameTables();
void RegisterLapPanelRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
