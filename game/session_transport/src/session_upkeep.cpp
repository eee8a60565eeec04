// The session upkeep step (status lines, the reliable channel's upkeep and
// the diagnostics step, all only while the online flag is set), the status
// line helpers, and the log helpers of the search and registration code.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/heap.h"
#include "console/timing.h"
#include "game/game_flow/game_state.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_transport.h"
#include "membership_internal.h"

namespace game {

namespace mb = membership;

namespace {

namespace colour {
// Colours are 0xAARRGGBB with full alpha, the layout AgeFadeColour builds by hand.
constexpr uint32_t kBrightRed = 0xFFFF0000, kMagenta = 0xFFFF00FF, kGrey = 0xFF808080, kDarkRed = 0xFF800000,
                   kCyan = 0xFF00FFFF, kWhite = 0xFFFFFFFF, kLightGrey = 0xFF707070, kGreen = 0xFF00FF00,
                   kDarkGreen = 0xFF008000, kTeal = 0xFF008080;
}

// The attribute lets the compiler check the arguments against the format. Big-endian guest fields
// are cast to plain integers at the calls, because variadic arguments get no conversion to the
// type the format expects.
void Print(uint32_t column, uint32_t row, uint32_t c, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Print(uint32_t column, uint32_t row, uint32_t c, const char* format, ...) {
  const uint32_t screen = DebugScreenPointer();
  // Without a debug screen the line is dropped, so callers need no test of their own.
  if (screen == 0) return;
  // Longer text is cut to 255 characters and a terminator.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  PrintDebugScreenLine(screen, column, row, line, c);
}

// A null result means the id has no label; LogUserContext then prints the id in hexadecimal and in
// dark red.
const char* ContextName(uint32_t id) {
  switch (id) {
    case 2: return "key";
    case 9: return "descriptor";
    case 10: return "context 10";
    case 11: return "context 11";
    case 12: return "setting D";
    case 13: return "setting C";
    case 14: return "setting E";
    case 16: return "context 16";
    case 0x800A: return "game type";
    case 0x800B: return "game mode";
    default: return nullptr;
  }
}

const char* PropertyName(uint32_t id) {
  switch (id) {
    case 0x1000001A: return "session property";
    case 0x1000002F: return "setting B";
    case 0x2000002E: return "session time";
    default: return nullptr;
  }
}

}  // namespace

// Green fades to black over two seconds after the tick. A tick of now gives 510000 / 2000 = 255,
// one second old gives 255000 / 2000 = 127, and two seconds or more gives 0.
uint32_t AgeFadeColour(uint32_t, uint32_t tick) {
  // The subtraction is unsigned and then read as signed, so a tick taken just before the counter
  // wraps still gives a small negative age.
  const int32_t age = int32_t(tick - console::GetTickCount());
  const int64_t scaled = 255 * int64_t(age) + 510000;
  int32_t g = 0;
  // Division truncates towards zero, so values between -1999 and 1999 give 0 as well; below that g
  // keeps its 0 and cannot turn negative.
  if (scaled > -2000) g = int32_t(scaled / 2000);
  // A tick in the future gives more than 255, which runs into the red
  // channel as the game's colour does.
  return 0xFF000000u | uint32_t(g) * 256u;
}

// The info block holds the 8-byte session id at offset 0 and the host's address at offset 8.
void DrawSessionInfoLine(uint32_t, uint32_t column, uint32_t row, uint32_t info, uint32_t c) {
  // Room for the longest dotted address, 15 characters, and its terminator.
  char address[16];
  Print(column, row, c, "session %016llX host %s", static_cast<unsigned long long>(Load<uint64_t>(info)),
        FormatInAddrTo(address, Load<uint32_t>(info + 8)));
}

void DrawSessionSlotsLine(uint32_t transport) {
  const SessionTransport& t = mb::T(transport);
  // OpenSessionTransport fills the slot counts with 0xFFFFFFFF, which reads as -1 here. One such
  // count is enough to turn the line grey.
  const int32_t counts[4] = {int32_t(t.publicSlotsFilled), int32_t(t.publicSlotsOpen), int32_t(t.privateSlotsFilled),
                             int32_t(t.privateSlotsOpen)};
  bool negative = false;
  for (int32_t n : counts) negative = negative || n < 0;
  Print(43, 3, negative ? colour::kGrey : colour::kMagenta, "public %d/%d private %d/%d", counts[0], counts[1],
        counts[2], counts[3]);
}

// Takes two rows: the identity on row, and three addresses on row + 1, where an address of 0 is
// drawn in grey.
void DrawSessionMemberLine(uint32_t, uint32_t column, uint32_t row, const char* label, uint32_t member, uint32_t c) {
  const SessionMember& m = SessionMemberAt(member);
  char name[129];
  WideToNarrow(0, m.name, kMemberNameUnits, name, sizeof(name));
  Print(column, row, c, "%s %016llX %s private %u departed %u", label, static_cast<unsigned long long>(uint64_t(m.userId)),
        name, uint32_t(m.privateFlag), uint32_t(m.departed));
  const uint32_t addresses[3] = {Load<uint32_t>(member), m.secureAddress, m.sendAddress};
  const uint32_t set[3] = {colour::kGreen, colour::kDarkGreen, colour::kGreen};
  // Column 46 puts the addresses at 41, 60 and 79. A column below 5 would make the first one
  // negative, and the cast to unsigned would turn it into a huge value.
  const int32_t columns[3] = {int32_t(column) - 5, int32_t(column) + 14, int32_t(column) + 33};
  for (int i = 0; i < 3; ++i) {
    char text[16];
    Print(uint32_t(columns[i]), row + 1, addresses[i] != 0 ? set[i] : colour::kGrey, "%s",
          FormatInAddrTo(text, addresses[i]));
  }
}

void DrawSessionMemberLines(uint32_t transport, uint32_t column, uint32_t row) {
  const SessionTransport& t = mb::T(transport);
  // The second member record holds the host on a client and is unused on the host, so only a
  // client colours it by the time it was last heard.
  if (t.hosting != 0) {
    DrawSessionMemberLine(transport, column, row, "second", mb::SecondMemberOf(transport), colour::kLightGrey);
  } else {
    const uint32_t c = t.secondMember.userId == 0 ? colour::kLightGrey : AgeFadeColour(transport, t.secondMember.lastHeard);
    DrawSessionMemberLine(transport, column, row, "host", mb::SecondMemberOf(transport), c);
  }
  DrawSessionMemberLine(transport, column, row + 2, "local", mb::LocalMemberOf(transport), colour::kCyan);
  // Each member takes two rows: from row 6, the second member is on 6 and 7, the local one on 8
  // and 9, and the list starts at 10.
  row += 4;
  for (uint32_t i = 0, n = MemberCount(transport); i < n; ++i, row += 2) {
    const uint32_t member = MemberAt(transport, i);
    // The list fades by age on the host only; a client draws it in plain white.
    const uint32_t c = t.hosting != 0 ? AgeFadeColour(transport, SessionMemberAt(member).lastHeard) : colour::kWhite;
    DrawSessionMemberLine(transport, column, row, "member", member, c);
  }
}

// The lines are drawn before the channel and the diagnostics are stepped, so they show the state
// from before this call's upkeep.
void StepSessionUpkeep(uint32_t transport) {
  if (Load<uint8_t>(kOnlineFlagAddress) == 0) return;
  const SessionTransport& t = mb::T(transport);
  DrawSessionInfoLine(transport, 43, 2, mb::SessionIdOf(transport), colour::kBrightRed);
  DrawSessionSlotsLine(transport);
  Print(70, 3, colour::kDarkRed, "host %u", uint32_t(t.hosting));
  Print(52, 4, t.sessionHandle == -1 ? colour::kGrey : colour::kCyan, "handle %d", int32_t(t.sessionHandle));
  Print(52, 5, colour::kWhite, "nonce %016llX", static_cast<unsigned long long>(uint64_t(t.sessionNonce)));
  Print(74, 4, colour::kWhite, "user %d", int32_t(t.activeUser));
  Print(74, 5, colour::kDarkRed, "start %u", uint32_t(t.startStatus));
  DrawSessionMemberLines(transport, 46, 6);
  // The constructor leaves this pointer and the diagnostics pointer at 0 when their memory could
  // not be allocated.
  if (t.reliableChannel != 0) UpdateReliableChannel(t.reliableChannel);
  if (t.onlineGlobals != 0) StepOnlineDiagnostics(t.onlineGlobals);
}

void LogUserContext(uint32_t id, uint32_t value) {
  if (const char* name = ContextName(id)) {
    SessionEventValue(colour::kTeal, "context %s = %u", name, value);
  } else {
    SessionEventValue(colour::kDarkRed, "context %08X = %u", id, value);
  }
}

// Works as LogUserContext does, with the property labels.
void LogUserProperty(uint32_t id, uint32_t value) {
  if (const char* name = PropertyName(id)) {
    SessionEventValue(colour::kTeal, "property %s = %u", name, value);
  } else {
    SessionEventValue(colour::kDarkRed, "property %08X = %u", id, value);
  }
}

void FreeTransportSearchResults(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  // Returning here keeps a repeated call from freeing twice and from logging a release that did
  // not happen.
  if (t.searchResults == 0) return;
  console::OperatorDeleteArray(t.searchResults);
  t.searchResults = 0;
  if (OnlineEventLogPointer() != 0) SessionEvent(colour::kWhite, "search results released");
}

void FreeRegistrationResults(uint32_t transport) {
  SessionTransport& t = mb::T(transport);
  if (t.registrationResults == 0) return;
  console::OperatorDeleteArray(t.registrationResults);
  t.registrationResults = 0;
  if (OnlineEventLogPointer() != 0) SessionEvent(colour::kWhite, "registration results released");
}

}  // namespace game
