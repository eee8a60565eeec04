// The online event log and the session code's diagnostics: a ring of the last
// 28 coloured lines that every session step writes, a table of twelve
// debug-page slots, a debug text screen (which draws nothing in this
// program), a snapshot of the local controller and the per-frame
// diagnostics step that cycles through the pages. The four globals are
// created with the session transport (OnlineGlobals) and freed with it.
// Each line also goes to the program log at debug level ("[session] ...").
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kEventLogLines = 28;
inline constexpr uint32_t kEventLogLineSize = 256;

struct OnlineEventLog {
  be<uint32_t> nextIndex;  // 0 to 27
  uint8_t wrapped;         // 1 once every line was written
  uint8_t unused5[3];
  char lines[kEventLogLines][kEventLogLineSize];
  be<uint32_t> colours[kEventLogLines];  // ARGB
};
static_assert(offsetof(OnlineEventLog, lines) == 8);
static_assert(offsetof(OnlineEventLog, colours) == 8 + 28 * 256);
static_assert(sizeof(OnlineEventLog) == 7288);

inline constexpr uint32_t kSessionSlotCount = 12;
struct SessionSlot {
  be<uint32_t> state;   // 3 at creation
  be<uint32_t> object;  // a slot object; 0 none
};
struct SessionSlotTable {
  SessionSlot slots[kSessionSlotCount];
};
static_assert(sizeof(SessionSlotTable) == 96);
// A slot object: class table, a word, then its text member (an owned text
// buffer); class-table slot 2 is its per-frame step.
struct SessionSlotObject {
  be<uint32_t> classTable;
  be<uint32_t> word4;
  be<uint32_t> text;  // a heap block, 0 none
};
inline constexpr uint32_t kSessionSlotStepSlot = 2;

// The debug text screen: a text area and a growable list of lines.
struct DebugScreen {
  char text[64];
  be<uint32_t> listBegin;
  be<uint32_t> listEnd;
  be<uint32_t> listCapacityEnd;
};
static_assert(sizeof(DebugScreen) == 76);

// The diagnostics holder the transport owns: the page shown (0 to 4, 0 none).
struct OnlineGlobals {
  be<uint32_t> page;
};
inline constexpr uint32_t kLastDiagnosticsPage = 4;
inline constexpr uint32_t kDiagnosticsButton = 0x400;

// The program-wide pointers (0 while no transport exists).
uint32_t SessionSlotTablePointer();
uint32_t DebugScreenPointer();
uint32_t OnlineEventLogPointer();
uint32_t ControllerSnapshotPointer();
inline constexpr uint32_t kControllerSnapshotSize = 88;

// Line colours (ARGB).
namespace event_colour {
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kGrey = 0xFF808080;
inline constexpr uint32_t kDarkRed = 0xFF800000;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kDarkGreen = 0xFF008000;
inline constexpr uint32_t kYellow = 0xFFFFFF00;
inline constexpr uint32_t kCyan = 0xFF00FFFF;
inline constexpr uint32_t kBlue = 0xFF0000FF;
inline constexpr uint32_t kNavy = 0xFF000080;
inline constexpr uint32_t kMagenta = 0xFFFF00FF;
inline constexpr uint32_t kPurple = 0xFF800080;
inline constexpr uint32_t kTeal = 0xFF008080;
}  // namespace event_colour

void InitOnlineEventLog(uint32_t log);
// Copies the text (cut to 255 characters) into the next line.
void LogOnlineEvent(uint32_t log, const char* text, uint32_t colour);
// The text and the value through the log's two fixed formats.
void LogOnlineEventFormatted(uint32_t log, const char* text, uint32_t value, uint32_t colour);
void LogOnlineEventFormattedB(uint32_t log, const char* text, uint32_t value, uint32_t colour);
// printf conventions.
void LogOnlineEventValue(uint32_t log, uint32_t colour, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// The line `i` oldest first (i from 0 to 27) and its colour.
const char* OnlineEventLine(uint32_t log, uint32_t i, uint32_t* colour = nullptr);

// Writes a line to the transport's event log when one exists (the session
// routines' way of reaching it).
void SessionEvent(uint32_t colour, const char* text);
void SessionEventValue(uint32_t colour, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

uint32_t CreateOnlineGlobals(uint32_t holder);
void DestroyOnlineGlobals(uint32_t holder);
uint32_t InitSessionSlotTable(uint32_t table);
void DestroyHandleList(uint32_t table);
void DispatchSessionSlots(uint32_t table, uint32_t page);
void ShowOnlineEventLog(uint32_t log, uint32_t page);
void CaptureLocalControllerState(uint32_t snapshot);
uint32_t IsDiagnosticsButtonPressed();
void StepOnlineDiagnostics(uint32_t holder);
// The debug screen's print operation (empty in this program); counted for
// tests.
void PrintDebugScreenLine(uint32_t screen, uint32_t column, uint32_t row, const char* text, uint32_t colour);
uint32_t DebugScreenPrintCount();
void OnlineTrace(uint32_t screen, uint32_t column, uint32_t row, uint32_t colour, const char* format, ...);
void FormatOnlineTextA(uint32_t a, uint32_t b);
void FormatOnlineTextB(uint32_t a, uint32_t b);

// Text helpers: each writes into `buffer` and returns it.
char* FormatInAddrTo(char* buffer, uint32_t address);
char* FormatInAddrText(uint32_t any, uint32_t address, char* buffer);
char* FormatEnetAddressTo(char* buffer, const uint8_t* bytes);
char* FormatEnetAddressText(uint32_t any, const uint8_t* bytes, char* buffer);
char* FormatOnlineAddressTo(char* buffer, const uint8_t* bytes);
char* FormatOnlineAddressText(uint32_t any, const uint8_t* bytes, char* buffer);
// Converts the wide text (big-endian units, terminated within `units`) with
// its terminator into `size` bytes at `buffer` (code page 0, always
// terminated); returns the buffer.
char* WideToNarrow(uint32_t any, const be<uint16_t>* wide, uint32_t units, char* buffer, uint32_t size);

}  // namespace game
