// The online result screen's flow of dialogs, saving, session and
// statistics write: one step a frame on the screen's flow step (0 idle, 1
// to 18). Each step waits for the player (the dialog shown value and the
// answer the movie callbacks write) or for an asynchronous operation (the
// save driver, the Live session wrapper, the statistics write) and then
// moves the flow on; many steps also set the screen state. Game thread.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The flow steps.
inline constexpr int32_t kFlowIdle = 0;
inline constexpr int32_t kFlowLeaveQuestion = 1, kFlowLeaveAnswer = 2, kFlowLeaving = 3;
inline constexpr int32_t kFlowBoardCheck = 4, kFlowBoardPanel = 5;
inline constexpr int32_t kFlowSaveCheck = 6, kFlowSaveAnswer = 7, kFlowSaveStart = 8, kFlowSaving = 9;
inline constexpr int32_t kFlowSessionStart = 10, kFlowSaveNotice = 11, kFlowSessionCommand = 12;
inline constexpr int32_t kFlowSessionCommandWait = 13, kFlowSessionPanel = 14;
inline constexpr int32_t kFlowStatsStart = 15, kFlowStatsWait = 16, kFlowClosingNotice = 17, kFlowNoticeClose = 18;

// The dialog's message ids (texts of the game's text tables).
inline constexpr int32_t kTextLeaveQuestion = 10009001;
inline constexpr int32_t kTextLeaveQuestionClient = 10007011;
inline constexpr int32_t kTextLeaveQuestionHost = 6045010;
inline constexpr int32_t kTextSaveQuestion = 10003001;
inline constexpr int32_t kTextSaving = 10004001;
inline constexpr int32_t kTextSaveFailed = 20053003;
inline constexpr int32_t kTextSessionFailed = 20053006;
inline constexpr int32_t kTextSessionCommandWait = 20058001;
inline constexpr int32_t kTextStatsWriting = 6045014;
inline constexpr int32_t kTextStatsWriteFailed = 6045015;
inline constexpr int32_t kTextClosingNotice = 6045005;

// The panel modes the flow opens: the board after the race (step 4) and
// after the session command (step 13).
inline constexpr int32_t kPanelModeBoard = 3, kPanelModeSessionBoard = 4;
// The save the flow asks of the save driver: the online transfer's upload.
inline constexpr uint32_t kFlowSaveMode = 2, kFlowSaveOperation = 5;

// The flow's statistics write timer (a float of our guest data) and its
// start value.
inline constexpr float kStatsTimerStart = 0.0f;
uint32_t ResultStatsTimer();

void StepResultScreenFlow(uint32_t screen);
// The dialog child to its notice look, with the message flag.
void ShowResultMessage(uint32_t screen, int32_t flag);
// The dialog child to its question look (variant 0) or second question look
// (any other variant), with the question value; the answer becomes -1.
void ShowResultQuestion(uint32_t screen, int32_t value, int32_t variant);

}  // namespace game
