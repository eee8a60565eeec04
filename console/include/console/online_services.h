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
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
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
// The host flag of XSessionCreate.
inline constexpr uint32_t kSessionHostFlag = 1;
// Creates a session for a signed-in user, its handle at `handle`. With the
// host flag it makes a hosted session: a new session id, the host's network
// address (this console's, 36 bytes at +8) and a random key (16 bytes at
// +44) into the information (60 bytes) at `info`, a random nonce (u64) at
// `nonce`; the session is found by XSessionSearch until XSessionDelete.
// Without the host flag, information whose session id is not 0 names a
// session to join: the handle opens on it and `info` and `nonce` are read,
// not written; with a zero id a session of this console alone is made (its
// id and nonce written as for a host).
uint32_t XSessionCreate(uint32_t flags, uint32_t user, uint32_t public_slots, uint32_t private_slots,
                        uint32_t nonce, uint32_t info, uint32_t overlapped, uint32_t handle);
// The local players (user indices at `users`) and remote players (64-bit
// user ids at `xuids`) of the session; the session keeps who joined.
uint32_t XSessionJoinLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t private_slots,
                           uint32_t overlapped);
uint32_t XSessionLeaveLocal(uint32_t session, uint32_t count, uint32_t users, uint32_t overlapped);
uint32_t XSessionJoinRemote(uint32_t session, uint32_t count, uint32_t xuids, uint32_t private_slots,
                            uint32_t overlapped);
uint32_t XSessionLeaveRemote(uint32_t session, uint32_t count, uint32_t xuids, uint32_t overlapped);
// The user ids joined to the session handle (local players first), for the
// host and tests; empty for an unknown handle.
std::vector<uint64_t> SessionHandleMembers(uint32_t session);

// The registration request: every caller registers its local players for
// the session it names; the results list each registrant so far. Without a
// buffer, or with a size below kRegistrationMinSize, the size is set to
// kRegistrationResultsSize and the answer is 122. Results: registrant count
// (u32) at +0, the address of the 24-byte registrants at +4; each
// registrant's user count at +12 and the address of its user ids (u64) at
// +16; all inside the caller's buffer.
inline constexpr uint32_t kRegistrationMinSize = 69;
inline constexpr uint32_t kRegistrationResultsSize = 1572;
uint32_t SessionRequest1A(uint32_t session, uint32_t flags, uint64_t nonce, uint32_t size, uint32_t results,
                          uint32_t overlapped);

// The matchmaking search of the hosted sessions: queries 0 and 1 (others
// answer 87). Without a buffer, or with a size below what `count` results
// need, the size is set to 8 + kSearchResultSize x count and the answer is
// 122. Results: the count (u32) at +0, the address of the 92-byte results
// at +4 (information 60 bytes, then open public, open private, filled
// public and filled private slots, then the property and context counts,
// then the property and context list addresses); each result's lists lie within its
// kSearchResultSize bytes of the buffer.
inline constexpr uint32_t kSearchResultSize = 894;
inline constexpr uint32_t kSearchRecordSize = 92;
uint32_t XSessionSearch(uint32_t procedure, uint32_t user, uint32_t count, uint16_t property_count,
                        uint16_t context_count, uint32_t properties, uint32_t contexts, uint32_t size,
                        uint32_t results, uint32_t overlapped);
// The last search given a buffer, as asked (for the host and tests).
struct SessionSearchQuery {
  uint32_t procedure = 0;
  uint32_t count = 0;
  struct Property {
    uint32_t id;
    uint8_t type;
    std::array<uint8_t, 8> value;  // as the record held it (a 32-bit value in the first four)
  };
  std::vector<std::pair<uint32_t, uint32_t>> contexts;  // id, value
  std::vector<Property> properties;
};
std::optional<SessionSearchQuery> LastSessionSearch();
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
// The console's skill view: rated by the service, it needs no 64-bit value.
inline constexpr uint32_t kSkillViewId = 0xFFFF0000;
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

enum class SessionCall {
  kStart, kEnd, kDelete, kCreate, kJoinLocal, kLeaveLocal, kWriteStats, kJoinRemote, kLeaveRemote, kRegister,
  kSearch
};
// How the calls of a kind answer from now on: `answer` is what the call
// returns (997 pending; any other value ends it at once, the record left as
// it was), `status` the final status of a pending request.
void SetSessionCallResult(SessionCall call, uint32_t answer, uint32_t status);
void HoldSessionRequests(bool hold);
// The statistics writes of the user answer `answer` from now on (nothing
// kept).
void FailStatsWritesFor(uint64_t xuid, uint32_t answer);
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
