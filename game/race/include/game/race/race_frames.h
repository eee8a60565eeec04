// The race frame handlers' helpers: the race sound steps, the view switch of
// the two-view race, the views' reset for the game flow, and what the frames
// hand the race scene and the in-race menu.
#pragma once

#include <cstdint>

namespace game {

// RaceView offsets used by the frames.
// The view kind (+96), which the view's camera hands to the render view as
// the layer it feeds: kind k feeds the render view's camera slot k (1 to 4;
// see PlayerView). A one-view race draws slot 1 only.
inline constexpr uint32_t kRaceViewLayerOffset = 96;
inline constexpr uint32_t kRaceViewRoleOffset = 320;
inline constexpr uint32_t kRaceViewPrimaryOffset = 332;
inline constexpr uint32_t kRaceViewUpdateFlagA = 328;
inline constexpr uint32_t kRaceViewUpdateFlagB = 348;
inline constexpr uint32_t kRaceViewAmbienceWord = 416;
inline constexpr uint32_t kRaceViewSecondaryWords = 420;  // seven words, -2 for a secondary view
inline constexpr int32_t kRaceViewSecondaryWordCount = 7;
// The view kinds: the main view's and the secondary view's.
inline constexpr int32_t kRaceViewMain = 1;
inline constexpr int32_t kRaceViewSecondary = 2;

// Controller record buttons of the view switch (pressed and held).
inline constexpr uint32_t kViewSwitchLeft = 0x40;
inline constexpr uint32_t kViewSwitchRight = 0x10;

// Sound bits of the controller (+768).
inline constexpr uint32_t kSoundAmbienceStarted = 1;
inline constexpr uint32_t kSoundAmbienceStopped = 2;

// The effect worker's word in the render system.
inline constexpr uint32_t kRendererEffectWorkerOffset = 276;

// The main view that the two-view race shows (0 or 1), and the race options
// record (RaceOptions, initial values from the image's data) whose word +8
// keeps it.
uint32_t SelectedMainView();
uint32_t RaceOptions();
// Words +0 to +16 and the byte +20 are read and written.
inline constexpr uint32_t kRaceOptionsSize = 32;
inline constexpr uint32_t kRaceOptionsViewFlagsOffset = 4;   // view modes and hidden cars
inline constexpr uint32_t kRaceOptionsMainViewOffset = 8;    // also the followed car's index
inline constexpr uint32_t kRaceOptionsSecondIndexOffset = 12;
inline constexpr uint32_t kRaceOptionsOptionWordOffset = 16;
inline constexpr uint32_t kRaceOptionsSwitchOffset = 20;     // a byte

void StartAmbienceDuringIntro(uint32_t controller);
void StopAmbienceForRace(uint32_t controller);
// Flushes the render views until the render system has its view scene.
void ResetRaceViews(uint32_t ignored);
// Makes the view the main one (flag non-zero) or a secondary one.
void SetMainRaceView(uint32_t view, int32_t main);

}  // namespace game
