// The load chains the screen-task runner runs (selectors 0 to 10) and the
// release routines they leave: which load set goes into which arena, in
// which order the sets load, when screens and the race scene are built from
// what was loaded, and what is released when. Each task names its
// successor; a chain's last task logs "[flow] chain N done".
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

// The first task of chain `selector` (0 to 10).
uint32_t LoadChainHead(int32_t selector);

// Chain 0 (front end from nothing) and its entries F1b (chain 10) and F9b
// (chain 7).
void FrontEndTaskF1(uint32_t object);
void FrontEndTaskF1b(uint32_t object);
void FrontEndTaskF2(uint32_t object);
void FrontEndTaskF3(uint32_t object);
void FrontEndTaskF4(uint32_t object);
void FrontEndTaskF5(uint32_t object);
void FrontEndTaskF6(uint32_t object);
void FrontEndTaskF7(uint32_t object);
void FrontEndTaskF8(uint32_t object);
void FrontEndTaskF9(uint32_t object);
void FrontEndTaskF9b(uint32_t object);
void FrontEndTaskF10(uint32_t object);
// Chains 4 (screen-set reload) and 8 (course variant).
void ScreenSetReloadTask(uint32_t object);
void CourseVariantTask(uint32_t object);
// Chains 5 (A1, A2, then chain 6) and 6 (A3 to A7).
void ScreenRecordTaskA1(uint32_t object);
void ScreenRecordTaskA2(uint32_t object);
void ScreenRecordTaskA3(uint32_t object);
void ScreenRecordTaskA4(uint32_t object);
void ScreenRecordTaskA5(uint32_t object);
void ScreenRecordTaskA6(uint32_t object);
void ScreenRecordTaskA7(uint32_t object);
// Chain 9 (a race over the front end's resident sets).
void FrontEndRaceTaskB1(uint32_t object);
void FrontEndRaceTaskB2(uint32_t object);
void FrontEndRaceTaskB3(uint32_t object);
void FrontEndRaceTaskB4(uint32_t object);
void FrontEndRaceTaskB5(uint32_t object);
void FrontEndRaceTaskB6(uint32_t object);
void FrontEndRaceTaskB7(uint32_t object);
void FrontEndRaceTaskB8(uint32_t object);
void FrontEndRaceTaskB9(uint32_t object);
void FrontEndRaceTaskB10(uint32_t object);
void FrontEndRaceTaskB11(uint32_t object);
void FrontEndRaceTaskB12(uint32_t object);
// Chains 1, 2 and 3 (a race from nothing).
void RaceTaskR1(uint32_t object);
void RaceTaskR2(uint32_t object);
void RaceTaskR3(uint32_t object);
void RaceTaskR4(uint32_t object);
void RaceTaskR5(uint32_t object);
void RaceTaskR6(uint32_t object);
void RaceTaskR7(uint32_t object);
void RaceTaskR8(uint32_t object);
void RaceTaskR9(uint32_t object);
void RaceTaskR10(uint32_t object);
void RaceTaskR11(uint32_t object);
void RaceTaskR12(uint32_t object);
void RaceTaskR13(uint32_t object);
void RaceTaskR14(uint32_t object);

// The screen-record chain's course set-up (task A3).
void SetUpScreenRecordCourse(uint32_t object);

// Release routines.
void ReleaseFrontEndLoads(uint32_t object);
void ReleaseScreenRecordLoads(uint32_t object);
void ReleaseFrontEndRaceLoads(uint32_t object);
void ReleaseRaceChainLoads(uint32_t object);

void RegisterLoadChainRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
