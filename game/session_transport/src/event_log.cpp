/*
 * Keeps a ring of coloured text lines in guest memory, together with four program-wide pointers to
 * the slot table, the debug screen, that ring and a controller snapshot. CreateOnlineGlobals sets
 * up all four blocks or none, and DestroyOnlineGlobals frees them and zeroes the pointers. Session
 * code adds lines through SessionEvent and SessionEventValue, which do nothing while the ring's
 * pointer is zero. StepOnlineDiagnostics ties the blocks together: it refreshes the snapshot, runs
 * the slot objects, shows the ring and moves the page on when the button is pressed. The
 * formatters at the end turn addresses and wide text into characters in the caller's buffer.
 */
#include "game/session_transport/event_log.h"

#include <spdlog/spdlog.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/heap.h"
#include "console/text_conversion.h"
#include "game/controllers/controller_globals.h"
#include "game/controllers/menu_input.h"
#include "game/controllers/pad_reading.h"
#include "game/support/data_area.h"
#include "game/support/log.h"
#include "game/system_services/system_services.h"

namespace game {

namespace {

// The program-wide pointers, in the transport's data block.
constexpr uint32_t kGlobalsBase = kSessionTransportDataBlock + 0x100;
constexpr uint32_t kSlotTablePointer = kGlobalsBase + 0x0;
constexpr uint32_t kDebugScreenPointer = kGlobalsBase + 0x4;
constexpr uint32_t kEventLogPointer = kGlobalsBase + 0x8;
constexpr uint32_t kSnapshotPointer = kGlobalsBase + 0xC;

constexpr uint32_t kInitialSlotState = 3;
// The log's initial line text and its fixed formats.
constexpr char kInitialLine[] = "";
// The first format prints the value signed and the second as eight hexadecimal digits, so
// 0xFFFFFFFF comes out as "-1" in one and "0xFFFFFFFF" in the other.
constexpr char kFormatA[] = "%s %d";
constexpr char kFormatB[] = "%s 0x%08X";
// The debug screen's columns and the diagnostics button.
constexpr uint32_t kLogColumn = 5;

uint32_t g_print_count = 0;

// No zero test is made here. SessionEvent, SessionEventValue and StepOnlineDiagnostics test the
// pointer before they pass it on.
OnlineEventLog& LogAt(uint32_t log) { return *GuestRef<OnlineEventLog>(log); }

// The text is passed as an argument and not as the format, so braces inside a logged name are
// printed as they stand.
void ToProgramLog(const char* text) {
  if (auto* log = CoreLogger()) log->debug("[session] {}", text);
}

// Expands into a host buffer first, and LogOnlineEvent then cuts the result to one ring line. The
// caller owns va_start and va_end and must not read args again after this call.
void LogV(uint32_t log, uint32_t colour, const char* format, va_list args) {
  char buffer[1024];
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  LogOnlineEvent(log, buffer, colour);
}

}  // namespace

uint32_t SessionSlotTablePointer() { return Load<uint32_t>(kSlotTablePointer); }
uint32_t DebugScreenPointer() { return Load<uint32_t>(kDebugScreenPointer); }
uint32_t OnlineEventLogPointer() { return Load<uint32_t>(kEventLogPointer); }
uint32_t ControllerSnapshotPointer() { return Load<uint32_t>(kSnapshotPointer); }

void InitOnlineEventLog(uint32_t log) {
  OnlineEventLog& l = LogAt(log);
  l.nextIndex = 0;
  l.wrapped = 0;
  for (uint32_t i = 0; i < kEventLogLines; ++i) {
    std::memset(l.lines[i], 0, kEventLogLineSize);
    std::memcpy(l.lines[i], kInitialLine, sizeof(kInitialLine));
    l.colours[i] = event_colour::kWhite;
  }
}

// nextIndex is the line the next event will fill, so the write comes first and the index moves
// afterwards. Once the ring is full, each new event replaces the oldest one.
void LogOnlineEvent(uint32_t log, const char* text, uint32_t colour) {
  OnlineEventLog& l = LogAt(log);
  uint32_t index = l.nextIndex;
  if (index >= kEventLogLines) index = 0;  // a damaged index starts over
  // A longer text is cut to 255 characters.
  const std::size_t length = strnlen(text, kEventLogLineSize - 1);
  std::memcpy(l.lines[index], text, length);
  l.lines[index][length] = '\0';
  l.colours[index] = colour;
  ++index;
  if (index == kEventLogLines) {
    index = 0;
    // The flag is set when the last line has been filled and stays set until InitOnlineEventLog
    // runs again. OnlineEventLine needs it to know where the oldest line is.
    l.wrapped = 1;
  }
  l.nextIndex = index;
  // The index already points past the new line, so this steps back one. Adding kEventLogLines
  // before subtracting keeps index 0 from underflowing and makes it name the last line. The stored
  // copy is sent, so the program log shows the cut text too.
  ToProgramLog(l.lines[(index + kEventLogLines - 1) % kEventLogLines]);
}

void LogOnlineEventFormatted(uint32_t log, const char* text, uint32_t value, uint32_t colour) {
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), kFormatA, text, int32_t(value));
  LogOnlineEvent(log, buffer, colour);
}

void LogOnlineEventFormattedB(uint32_t log, const char* text, uint32_t value, uint32_t colour) {
  char buffer[512];
  std::snprintf(buffer, sizeof(buffer), kFormatB, text, value);
  LogOnlineEvent(log, buffer, colour);
}

void LogOnlineEventValue(uint32_t log, uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(log, colour, format, args);
  va_end(args);
}

const char* OnlineEventLine(uint32_t log, uint32_t i, uint32_t* colour) {
  const OnlineEventLog& l = LogAt(log);
  const uint32_t line = l.wrapped != 0 ? (uint32_t(l.nextIndex) + i) % kEventLogLines : i % kEventLogLines;
  if (colour != nullptr) *colour = l.colours[line];
  return l.lines[line];
}

void SessionEvent(uint32_t colour, const char* text) {
  if (const uint32_t log = OnlineEventLogPointer(); log != 0) LogOnlineEvent(log, text, colour);
}

void SessionEventValue(uint32_t colour, const char* format, ...) {
  const uint32_t log = OnlineEventLogPointer();
  // Leaving before va_start means that this early return has no argument list to close.
  if (log == 0) return;
  va_list args;
  va_start(args, format);
  LogV(log, colour, format, args);
  va_end(args);
}

uint32_t InitSessionSlotTable(uint32_t table) {
  SessionSlotTable& t = *GuestRef<SessionSlotTable>(table);
  for (SessionSlot& s : t.slots) {
    s.state = kInitialSlotState;
    s.object = 0;
  }
  // The result is the address just past the table, not the table itself.
  return table + sizeof(SessionSlotTable);
}

// The text is freed before its object, because the object holds the text's address. Zeroing the
// slot afterwards lets a second call, or DispatchSessionSlots, pass over it. The slot's state is
// left as it was.
void DestroyHandleList(uint32_t table) {
  for (SessionSlot& s : GuestRef<SessionSlotTable>(table)->slots) {
    const uint32_t object = s.object;
    if (object == 0) continue;
    console::free(GuestRef<SessionSlotObject>(object)->text);
    console::free(object);
    s.object = 0;
  }
}

// Page 0 runs nothing. On other pages each filled slot has its step routine called through the
// object's own virtual table; the slot's state plays no part.
void DispatchSessionSlots(uint32_t table, uint32_t page) {
  if (page == 0) return;
  for (const SessionSlot& s : GuestRef<SessionSlotTable>(table)->slots) {
    const uint32_t object = s.object;
    if (object != 0) CallGuest(VirtualRoutine(object, kSessionSlotStepSlot), object);
  }
}

// Draws nothing: the call count is its only effect, and DebugScreenPrintCount reads it.
void PrintDebugScreenLine(uint32_t, uint32_t, uint32_t, const char*, uint32_t) { ++g_print_count; }
uint32_t DebugScreenPrintCount() { return g_print_count; }

void ShowOnlineEventLog(uint32_t log, uint32_t page) {
  if (page == 0) return;
  for (uint32_t i = 0; i < kEventLogLines; ++i) {
    uint32_t colour = 0;
    const char* text = OnlineEventLine(log, i, &colour);
    PrintDebugScreenLine(DebugScreenPointer(), kLogColumn, i + 1, text, colour);
  }
}

void CaptureLocalControllerState(uint32_t snapshot) {
  const int32_t user = QueryActiveUserSignin(kSystemServices);
  const uint32_t shift = uint32_t(user) & 63;
  // Shifting a 32-bit value by 32 or more is undefined, hence the test. User 2 gives mask 4, while
  // user -1 becomes shift 63 and gives mask 0, which selects no controller.
  const uint32_t mask = shift < 32 ? 1u << shift : 0u;
  const uint32_t block = ReadControllerStates(mask);
  if (snapshot != 0 && block != 0) std::memcpy(GuestToHost(snapshot), GuestToHost(block), kControllerSnapshotSize);
}

uint32_t IsDiagnosticsButtonPressed() {
  return (GuestRef<MenuInputRepeat>(kMenuInputRepeat)->newButtons & kDiagnosticsButton) != 0 ? 1 : 0;
}

void StepOnlineDiagnostics(uint32_t holder) {
  OnlineGlobals& h = *GuestRef<OnlineGlobals>(holder);
  // The page is read once, so the slots and the log work from the same page, and a button press
  // takes effect only in the next step.
  const uint32_t page = h.page;
  CaptureLocalControllerState(ControllerSnapshotPointer());
  if (const uint32_t table = SessionSlotTablePointer(); table != 0) DispatchSessionSlots(table, page);
  if (const uint32_t log = OnlineEventLogPointer(); log != 0) ShowOnlineEventLog(log, page);
  // The debug screen's draw operation is empty.
  if (IsDiagnosticsButtonPressed() == 1) {
    uint32_t next = page + 1;
    // Past the last page the count returns to 0, where neither the slots nor the log are shown.
    if (next > kLastDiagnosticsPage) next = 0;
    h.page = next;
  }
}

// If one allocation fails, the others are given back and the four pointers are not written. The
// page is reset and the holder returned in both cases, so a caller learns of the failure only
// through the pointers. Call DestroyOnlineGlobals before calling this again, or the earlier blocks
// are lost.
uint32_t CreateOnlineGlobals(uint32_t holder) {
  const uint32_t table = console::malloc(sizeof(SessionSlotTable));
  const uint32_t screen = console::malloc(sizeof(DebugScreen));
  const uint32_t log = console::malloc(sizeof(OnlineEventLog));
  const uint32_t snapshot = console::malloc(kControllerSnapshotSize);
  if (table == 0 || screen == 0 || log == 0 || snapshot == 0) {
    if (auto* l = CoreLogger()) l->error("[session] no room for the online event log: the session code logs nothing");
    console::free(table);
    console::free(screen);
    console::free(log);
    console::free(snapshot);
  } else {
    InitSessionSlotTable(table);
    std::memset(GuestToHost(screen), 0, sizeof(DebugScreen));
    InitOnlineEventLog(log);
    std::memset(GuestToHost(snapshot), 0, kControllerSnapshotSize);
    // The pointers are stored only after the blocks are filled, so code that finds one set reads
    // initialised data.
    Store<uint32_t>(kSlotTablePointer, table);
    Store<uint32_t>(kDebugScreenPointer, screen);
    Store<uint32_t>(kEventLogPointer, log);
    Store<uint32_t>(kSnapshotPointer, snapshot);
  }
  GuestRef<OnlineGlobals>(holder)->page = 0;
  return holder;
}

// Works from the program-wide pointers and ignores its argument. The slot objects and the screen's
// list go first, while the blocks that hold their addresses can still be read.
void DestroyOnlineGlobals(uint32_t) {
  if (const uint32_t table = SessionSlotTablePointer(); table != 0) {
    DestroyHandleList(table);
    console::free(table);
  }
  if (const uint32_t screen = DebugScreenPointer(); screen != 0) {
    DebugScreen& s = *GuestRef<DebugScreen>(screen);
    console::free(s.listBegin);
    s.listBegin = 0;
    s.listEnd = 0;
    s.listCapacityEnd = 0;
    console::free(screen);
  }
  console::free(OnlineEventLogPointer());
  console::free(ControllerSnapshotPointer());
  Store<uint32_t>(kSlotTablePointer, 0);
  Store<uint32_t>(kDebugScreenPointer, 0);
  Store<uint32_t>(kEventLogPointer, 0);
  Store<uint32_t>(kSnapshotPointer, 0);
}

// The text is built and then dropped when the function returns. The arguments must still match the
// format, since vsnprintf reads them.
void OnlineTrace(uint32_t, uint32_t, uint32_t, uint32_t, const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
}

void FormatOnlineTextA(uint32_t a, uint32_t b) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%u %u", a, b);
}

void FormatOnlineTextB(uint32_t a, uint32_t b) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%u/%u", a, b);
}

// The caller's buffer needs 16 bytes: four three-digit numbers, three dots and the terminator. The
// high byte is printed first, so 0x01020304 starts with 1.
char* FormatInAddrTo(char* buffer, uint32_t address) {
  std::snprintf(buffer, 16, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
  return buffer;
}

char* FormatInAddrText(uint32_t, uint32_t address, char* buffer) { return FormatInAddrTo(buffer, address); }

// Reads six bytes and needs 18 in the buffer: twelve digits, five colons and the terminator.
char* FormatEnetAddressTo(char* buffer, const uint8_t* b) {
  std::snprintf(buffer, 18, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return buffer;
}

char* FormatEnetAddressText(uint32_t, const uint8_t* bytes, char* buffer) {
  return FormatEnetAddressTo(buffer, bytes);
}

char* FormatOnlineAddressTo(char* buffer, const uint8_t* bytes) {
  // Each pass writes two digits and a terminator, which the next pass overwrites. Twenty bytes
  // make 40 digits, so the buffer must hold 41.
  for (int i = 0; i < 20; ++i) std::snprintf(buffer + 2 * i, 3, "%02X", bytes[i]);
  return buffer;
}

char* FormatOnlineAddressText(uint32_t, const uint8_t* bytes, char* buffer) {
  return FormatOnlineAddressTo(buffer, bytes);
}

char* WideToNarrow(uint32_t, const be<uint16_t>* wide, uint32_t units, char* buffer, uint32_t size) {
  console::WideToLatin1(wide, units, buffer, size);
  return buffer;
}

}  // namespace game
