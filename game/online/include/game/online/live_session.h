// The Live session wrapper as the race flows use it: a kind-2 race asks it
// for its next command when the race ends early, steps it and closes it.
// The session layer is not built: the wrapper holds no session, so it is
// always idle (state word +28 = 0) and its calls keep nothing (logged once).
#pragma once

#include <cstdint>

namespace game {

inline constexpr uint32_t kLiveSessionSize = 64;
uint32_t LiveSessionObject();
// The race modes' name for the wrapper object.
inline uint32_t LiveSession() { return LiveSessionObject(); }
void RequestLiveSessionCommand(uint32_t session);
void UpdateLiveSession(uint32_t session);
uint32_t IsLiveSessionIdle(uint32_t session);
void CloseLiveSession(uint32_t session);

// Race mode D's statistics write. A 44-byte statistics record prepared:
// word +0 = -1, the other words and bytes 0.
inline constexpr uint32_t kRaceStatsRecordSize = 44;
void ResetLiveSession(uint32_t record);
// Starts the session's command chain with the record. Without a session
// layer nothing is kept and the state word stays 0 (logged once).
void StartLiveSession(uint32_t session, uint32_t record);
// The session's byte +316: 0 without a session layer.
uint32_t LiveSessionGet316(uint32_t session);
// The n-th 5-byte entry after the table's 4-byte header (reads nothing).
inline uint32_t IndexStatsColumn(int32_t n, uint32_t table) { return table + 4 + 5 * uint32_t(n); }
// The front end's online code word; 0 while the front end's online
// settings are not built.
int32_t OnlineCodeWord();

}  // namespace game
