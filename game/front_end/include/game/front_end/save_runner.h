// A least runner of the front end's progress saves until its save screens
// are built: at the first front-end start, once player 1 has a controller
// (the device selector is that player's), it asks for a storage device,
// resets the progress block to its defaults, checks the progress save on the
// device (with the add-on test) and loads it; the loaded options, or the
// defaults' when nothing is loaded, are applied. Each time the front end is
// back after a race it saves the progress.
#pragma once

#include <cstdint>

namespace game {

// The runner's steps.
enum FrontEndSaveSteps : uint32_t {
  kFrontEndSavesNotStarted,
  kFrontEndSavesSelectingDevice,
  kFrontEndSavesChecking,
  kFrontEndSavesLoading,
  kFrontEndSavesReady,
  kFrontEndSavesSaving,
  kFrontEndSavesNoDevice,
};

// Called when the front end starts (its flow is entered).
void OnFrontEndStarted();
// One step per front-end frame.
void RunFrontEndSaves();
// No check, load or save is running or waiting for the runner (the save
// screens would hold the menu until then).
bool FrontEndSavesAtRest();
// The runner's step (for tests) and its reset (a new run).
uint32_t FrontEndSaveStep();
void ResetFrontEndSaves();

}  // namespace game
