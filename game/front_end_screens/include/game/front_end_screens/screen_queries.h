// The screen movies' value and list queries (host slots 3 and 2), the
// list, system-UI and online set-up commands 400 to 699, the small code
// maps they use and the text id maps of the text elements.
//
// Positions and entry numbers come from the movies and from downloaded
// pages: every read of a screen array is bounded by that array (12 entries
// of 64 bytes, 11 of 48, 17 player ids, 16 words of the online arrays and
// strings, 16 player records); a downloaded page is read only when its
// address is set and the entry lies below the screen's entry count. A read
// outside answers the neutral value and is logged once.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Text ids of small record codes (-1 outside their tables).
int32_t TextIdFromCode10(int32_t code);
int32_t TextIdFromCode8(int32_t code);
int32_t TextIdFromCode5(int32_t code);

// The online screens' code maps the queries use.
int32_t MapScreenItemA(int32_t value);
int32_t MapScreenItemB(uint32_t menu, int32_t id);
int32_t MapScreenSelection27(int32_t value);
int32_t MapOptionIndex9(int32_t value);

// (host, id): one value of the screen, its progress block, record tables or
// online state.
int32_t QueryScreenValue(uint32_t host, int32_t id);
// (host, id, n): one value of a numbered list.
int32_t QueryScreenListValue(uint32_t host, int32_t id, int32_t n);

// The text hook (listener, renderer, display object, text record, draw
// flags, text size, element id, position, colour): 0 when the drawer draws
// the field (with the text slots filled or untouched), 1 when the element
// was drawn here or shows nothing.
uint32_t FillScreenTextElement(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record, uint32_t flags,
                               uint32_t size, int32_t id, float x, float y, float red, float green, float blue,
                               float alpha);

// The screen's own lists and the online arrays (entry counts of the
// screen object).
inline constexpr int32_t kOwnEntries64 = 12;
inline constexpr uint32_t kOwnList64 = 14136;
inline constexpr int32_t kOwnEntries48 = 11;
inline constexpr uint32_t kOwnList48 = 14968;
inline constexpr uint32_t kPagedList64Word = 14904;
inline constexpr uint32_t kPagedList48Word = 15496;
inline constexpr int32_t kPageEntries = 10;
inline constexpr int32_t kPlayerIds = 17;
inline constexpr uint32_t kPlayerIdList = 12696;
inline constexpr int32_t kOnlineArrayWords = 16;
inline constexpr int32_t kScreenPlayerRecords = 16;
inline constexpr uint32_t kScreenPlayerRecordSize = 960;
inline constexpr uint32_t kPlayerRecordIdList = 824;

// The address of a 64-byte (48-byte) entry of the screen's list: in list
// mode 2 entry e of the downloaded list (page entries e below the screen's
// entry count +12232), else entry e of the screen's own array; 0 outside.
uint32_t ScreenListEntry64(uint32_t screen, bool paged, int32_t e);
uint32_t ScreenListEntry48(uint32_t screen, bool paged, int32_t e);
// Player record k of the online player records (0 outside or none).
uint32_t ScreenPlayerRecord(uint32_t screen, int32_t k);
// Word i of one of the online word arrays of the screen (0 outside).
int32_t ScreenOnlineWord(uint32_t screen, uint32_t array, int32_t i);

// The commands 400 to 699 of HandleScreenCommand; true when the binding
// step follows.
bool RunListCommand(uint32_t screen, int32_t id, int32_t argument);

// [stand-in] The online screens' set-up steps on the screen object (the
// online screens are not built): each records its call and keeps nothing;
// the stats column is 0.
void WriteSessionSettings(uint32_t screen);
void FillNetRecordsFromScreenA(uint32_t screen, int32_t value);
void FillNetRecordsFromScreenB(uint32_t screen, int32_t value);
void FillNetRecordsFromScreenC(uint32_t screen, int32_t value);
void ReleaseScreenHandle(uint32_t screen);
void CopyNetRecordFields(uint32_t screen, int32_t mode, int32_t index);
void StartQosForScreen(uint32_t screen);
void ForwardOnlinePeerQuery(uint32_t screen, int32_t position);
int32_t GetStatsColumnForScreen(uint32_t screen, int32_t record, int32_t column);

void RegisterScreenQueryRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
