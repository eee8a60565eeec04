// The console's online library, voice chat engine and session calls as this
// program provides them: start-up and clean-up are counted, the voice engine
// creation keeps the parameters it was given (it makes no sound), and the
// session start and end run on session handles without a service behind
// them. A session request given an overlapped record answers 997 and its
// record is final when the caller next polls it, unless requests are held
// (then it stays pending until CompleteHeldSessionRequests). Results and
// failures are chosen by the host or a test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rex/byte_order.h"

namespace console {

int32_t OnlineStartup();
int32_t OnlineCleanup();

// The voice engine's creation record (48 bytes).
struct XhvInitParams {
  rex::be<uint32_t> maxRemoteTalkers;
  rex::be<uint32_t> maxLocalTalkers;
  rex::be<uint32_t> localModes;      // address of the local processing modes
  rex::be<uint32_t> localModeCount;
  rex::be<uint32_t> remoteModes;     // address of the remote processing modes
  rex::be<uint32_t> remoteModeCount;
  uint8_t options[24];
};
static_assert(sizeof(XhvInitParams) == 48);

// The most talkers an engine takes.
inline constexpr uint32_t kXhvMaxRemoteTalkers = 30;
inline constexpr uint32_t kXhvMaxLocalTalkers = 4;
inline constexpr uint32_t kXhvMaxModes = 8;
// Answers of a refused creation.
inline constexpr int32_t kXhvInvalidArgument = int32_t(0x80070057);
inline constexpr int32_t kXhvOutOfMemory = int32_t(0x8007000E);

// Creates the engine from the record at `parameters`; writes its address to
// the word at `engine`. 0 on success; kXhvInvalidArgument for a record the
// engine cannot take (talker counts of 0 or above its limits, mode lists
// missing or longer than 8), the chosen failure otherwise.
int32_t XHVCreateEngine(uint32_t parameters, uint32_t reserved, uint32_t engine);

// Session calls. A session is made by XSessionCreate (its handle closes
// with CloseHandle); join, leave and the statistics write answer 6 for a
// handle that names no session.
inline constexpr uint32_t kSessionUsesStats = 4;
inline constexpr uint32_t kSessionInfoSize = 60;
// Creates a session for a signed-in user: its nonce (u64) at `nonce`, its
// information (60 bytes, the 8-byte session id first) at `info`, its handle
// at `handle`.
uint32_t XSessionCreate(uint32_t flags, uint32_t user, uint32_t public_slots, uint32_t private_slots,
                        uint32_t nonce, uint32_t info, uint32_t overlapped, uint32_t handle);
uint32_t XSessionJoinLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t private_slots,
                           uint32_t overlapped);
uint32_t XSessionLeaveLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t overlapped);
// One property of a statistics write (24 bytes).
struct XUserProperty {
  rex::be<uint32_t> id;
  uint8_t pad0[4];
  uint8_t type;  // 0 context, 1 32-bit, 2 64-bit
  uint8_t pad1[7];
  uint8_t value[8];  // a 32-bit value in the first four bytes
};
static_assert(sizeof(XUserProperty) == 24);
// One view of a statistics write (12 bytes).
struct XSessionViewProperties {
  rex::be<uint32_t> viewId;
  rex::be<uint32_t> propertyCount;
  rex::be<uint32_t> properties;
};
static_assert(sizeof(XSessionViewProperties) == 12);
inline constexpr uint32_t kMaxWriteViews = 8;
// Keeps the user's row of each view in the online service's store: the
// rating is the view's 64-bit property, column n its n-th other value in
// write order. A request whose store change fails ends with 1627 (170 when
// the store stayed busy); 87 for counts outside their bounds or a view
// without a 64-bit property.
uint32_t XSessionWriteStats(uint32_t session, uint64_t xuid, uint32_t view_count, uint32_t views,
                            uint32_t overlapped);
uint32_t XSessionStart(uint32_t session, uint32_t flags, uint32_t overlapped);
uint32_t XSessionEnd(uint32_t session, uint32_t overlapped);
uint32_t XSessionDelete(uint32_t session, uint32_t overlapped);

// Host side.
struct VoiceEngineCreation {
  uint32_t maxRemoteTalkers = 0;
  uint32_t maxLocalTalkers = 0;
  std::vector<uint32_t> localModes;
  std::vector<uint32_t> remoteModes;
  bool optionsClear = false;  // the 24 further option bytes are all 0
};
struct OnlineServiceCalls {
  int startups = 0;
  int cleanups = 0;
  std::vector<VoiceEngineCreation> engines;  // every creation asked for, refused ones too
};
OnlineServiceCalls OnlineCalls();
// The answer of the next engine creations (0: created).
void SetVoiceEngineResult(int32_t result);

enum class SessionCall { kStart, kEnd, kDelete, kCreate, kJoinLocal, kLeaveLocal, kWriteStats };
// How the calls of a kind answer from now on: `answer` is what the call
// returns (997 pending; any other value ends it at once, the record left as
// it was), `status` the final status of a pending request.
void SetSessionCallResult(SessionCall call, uint32_t answer, uint32_t status);
void HoldSessionRequests(bool hold);
// Ends every held request, in the order made; returns how many.
std::size_t CompleteHeldSessionRequests();
struct SessionCallRecord {
  SessionCall call;
  uint32_t session;
  uint32_t flags;
  friend bool operator==(const SessionCallRecord&, const SessionCallRecord&) = default;
};
std::vector<SessionCallRecord> SessionCalls();

// Back to the start: nothing counted or recorded, creations succeed, session
// calls pending then successful, nothing held.
void ResetOnlineServices();

}  // namespace console
