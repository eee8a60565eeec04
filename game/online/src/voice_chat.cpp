/*
 * Runs the voice chat of an online session on the console's voice engine, with all state in one
 * VoiceChatState block that callers name by address. PollVoiceChat gathers the local user's voice
 * data into the block's buffer and says when to send; BuildMessageType14 moves that buffer into a
 * message, and SubmitIncomingVoice hands a received one to the engine. Muted users are kept in a
 * circular, doubly linked list around a sentinel node, refreshed from the console when a talker is
 * added or a mute notification arrives. InitVoiceChatState must come first, since it creates the
 * sentinel, and PollVoiceChat does nothing until OpenNotificationListener has succeeded.
 */
#include "game/online/voice_chat.h"

#include <algorithm>
#include <cstring>

#include "console/handles.h"
#include "console/heap.h"
#include "console/online_stats.h"
#include "console/status.h"
#include "console/timing.h"
#include "console/voice_engine.h"
#include "console/xnotify.h"
#include "game/online/online_data.h"
#include "game/session_transport/messages.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"

namespace game {

namespace {

constexpr uint32_t kNoListener = 0xFFFFFFFF;
constexpr uint32_t kRemoteTalkerCapacity = 14;

uint32_t Engine() { return Load<uint32_t>(kVoiceEngineAddress); }
// Both 0 and kNoListener count as no listener, so a failed creation is never polled or closed.
bool HasListener(const VoiceChatState& v) { return v.listener != kNoListener && v.listener != 0; }

// The mute list.
MuteListNode& Node(uint32_t node) { return *GuestRef<MuteListNode>(node); }

// Frees every node but the sentinel, which is linked back to itself: that is the empty list.
// `next` is read before the delete because the node's memory is gone afterwards.
void EraseMutes(VoiceChatState& v) {
  const uint32_t sentinel = v.muteSentinel;
  if (sentinel == 0) return;
  for (uint32_t node = Node(sentinel).next; node != sentinel;) {
    const uint32_t next = Node(node).next;
    console::OperatorDelete(node);
    node = next;
  }
  Node(sentinel).next = sentinel;
  Node(sentinel).previous = sentinel;
  v.muteCount = 0;
}

// Walks the whole list instead of stopping at the first match, so no node with this xuid is left.
// The sentinel spares the unlinking any special case for the first or last node.
void RemoveMute(VoiceChatState& v, uint64_t xuid) {
  const uint32_t sentinel = v.muteSentinel;
  if (sentinel == 0) return;
  for (uint32_t node = Node(sentinel).next; node != sentinel;) {
    const uint32_t next = Node(node).next;
    if (Node(node).xuid == xuid) {
      Node(Node(node).previous).next = next;
      Node(next).previous = Node(node).previous;
      console::OperatorDelete(node);
      v.muteCount = v.muteCount - 1;
    }
    node = next;
  }
}

// Inserts before the sentinel, which is the end of the list. If no node can be allocated, list and
// count stay as they were.
void AppendMute(VoiceChatState& v, uint64_t xuid) {
  const uint32_t sentinel = v.muteSentinel;
  if (sentinel == 0) return;
  const uint32_t node = console::OperatorNew(sizeof(MuteListNode));
  if (node == 0) return;
  const uint32_t last = Node(sentinel).previous;
  Node(node).xuid = xuid;
  Node(node).next = sentinel;
  Node(node).previous = last;
  Node(last).next = node;
  Node(sentinel).previous = node;
  v.muteCount = v.muteCount + 1;
}

void CloseListener(VoiceChatState& v) {
  if (HasListener(v)) {
    console::CloseHandle(v.listener);
    v.listener = kNoListener;
  }
}

// Asks the console whether the local user muted `xuid`; sets the list and
// the playback priority. False when the query failed.
bool QueryMute(VoiceChatState& v, uint64_t xuid) {
  GuestStackFrame frame;
  const uint32_t muted = frame.Allocate(4);
  Store<uint32_t>(muted, 0);
  // A failed query returns before anything is touched, so the user's previous mute entry and
  // priority stay in force.
  if (console::XLiveBaseRequest5800E(uint32_t(int32_t(v.localUser)), xuid, muted) != 0) return false;
  // Removing before appending keeps one node at most per user: querying a muted user twice leaves
  // muteCount at 1, not 2.
  RemoveMute(v, xuid);
  const bool is_muted = Load<uint32_t>(muted) != 0;
  if (is_muted) AppendMute(v, xuid);
  console::XhvSetPlaybackPriority(Engine(), xuid, uint32_t(int32_t(v.localUser)), is_muted ? kMutedPriority : 0);
  return true;
}

}  // namespace

// Overwrites the block without freeing what it held, so a block in use has to go through
// DestroyVoiceChatState first. localUser starts at -1 because 0 is a valid user index.
void InitVoiceChatState(uint32_t state) {
  VoiceChatState& v = VoiceChatStateAt(state);
  std::memset(&v, 0, sizeof(v));
  const uint32_t sentinel = console::OperatorNew(sizeof(MuteListNode));
  if (sentinel != 0) {
    Node(sentinel).next = sentinel;
    Node(sentinel).previous = sentinel;
    Node(sentinel).xuid = 0;
  }
  // May be 0 when the allocation failed; the list routines then return at once and nobody counts
  // as muted.
  v.muteSentinel = sentinel;
  v.listener = kNoListener;
  v.localUser = -1;
}

void DestroyVoiceChatState(uint32_t state) {
  StopVoiceChat(state);
  VoiceChatState& v = VoiceChatStateAt(state);
  EraseMutes(v);
  if (v.muteSentinel != 0) console::OperatorDelete(v.muteSentinel);
  v.muteSentinel = 0;
}

uint32_t StartVoiceChat(uint32_t state) {
  VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  if (engine == 0) return 0;
  const int32_t user = QueryActiveUserSignin(0);
  if (user < 0) {
    if (v.localUser >= 0) {
      console::XhvUnregisterLocalTalker(engine, uint32_t(int32_t(v.localUser)));
      v.localUser = -1;
    }
    v.active = 0;
    return 0;
  }
  v.localUser = user;
  bool ok = true;
  // A repeated start while chat is active skips the registration and only applies the processing
  // modes again.
  if (v.active == 0) ok = console::XhvRegisterLocalTalker(engine, uint32_t(user)) >= 0;
  if (ok) {
    const bool started = console::XhvStartLocalProcessingModes(engine, uint32_t(user), kLocalVoiceModes + 4, 1) >= 0;
    const bool stopped = started && console::XhvStopLocalProcessingModes(engine, uint32_t(user), kLocalVoiceModes, 1) >= 0;
    // If either mode call fails, the talker is unregistered, so a failed start leaves no
    // half-configured talker in the engine.
    if (!stopped) {
      console::XhvUnregisterLocalTalker(engine, uint32_t(user));
      ok = false;
    }
  }
  if (!ok) {
    v.localUser = -1;
    v.active = 0;
    return 0;
  }
  v.byte1 = 0;
  v.buffered = 0;
  v.active = 1;
  return 1;
}

void StopVoiceChat(uint32_t state) {
  VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  if (engine != 0) {
    GuestStackFrame frame;
    const uint32_t count = frame.Allocate(4);
    const uint32_t ids = frame.Allocate(8 * kRemoteTalkerCapacity);
    // The word carries the capacity in and the number of talkers out; the result is clamped again
    // before it indexes the 14 ids.
    Store<uint32_t>(count, kRemoteTalkerCapacity);
    if (console::XhvGetRemoteTalkers(engine, count, ids) >= 0) {
      const uint32_t n = std::min(Load<uint32_t>(count), kRemoteTalkerCapacity);
      for (uint32_t i = 0; i < n; ++i) console::XhvUnregisterRemoteTalker(engine, Load<uint64_t>(ids + 8 * i));
    }
    if (v.active != 0) {
      if (v.localUser >= 0) console::XhvUnregisterLocalTalker(engine, uint32_t(int32_t(v.localUser)));
      v.localUser = -1;
      v.active = 0;
    }
  }
  EraseMutes(v);
  CloseListener(v);
}

// Starts from a clean slate: mutes are dropped and an earlier listener is closed before its handle
// is overwritten. The send timer also restarts here.
uint32_t OpenNotificationListener(uint32_t state) {
  VoiceChatState& v = VoiceChatStateAt(state);
  EraseMutes(v);
  CloseListener(v);
  v.lastSendTick = console::GetTickCount();
  v.listener = console::XNotifyCreateListener(1);
  return HasListener(v) ? 1 : 0;
}

uint32_t AddRemoteTalker(uint32_t state, uint64_t xuid) {
  VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  if (engine == 0 || v.localUser < 0) return 0;
  console::XhvRegisterRemoteTalker(engine, xuid, 0, 0, 0);
  console::XhvStartRemoteProcessingModes(engine, xuid, kRemoteVoiceModes, 1);
  // Without active local chat the mute state isn't queried, and the call still reports success.
  if (v.active == 0) return 1;
  return QueryMute(v, xuid) ? 1 : 0;
}

uint32_t RemoveRemoteTalker(uint32_t state, uint64_t xuid) {
  VoiceChatState& v = VoiceChatStateAt(state);
  RemoveMute(v, xuid);
  if (const uint32_t engine = Engine(); engine != 0) console::XhvUnregisterRemoteTalker(engine, xuid);
  return 1;
}

// Asks again for each talker registered with the engine, not for each list entry. It stops at the
// first failed query with 0, leaving the remaining talkers' entries unchanged; having nothing to
// refresh counts as success.
uint32_t RefreshMuteList(uint32_t state) {
  VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  if (engine == 0 || v.active == 0 || v.localUser < 0) return 1;
  GuestStackFrame frame;
  const uint32_t count = frame.Allocate(4);
  const uint32_t ids = frame.Allocate(8 * kRemoteTalkerCapacity);
  Store<uint32_t>(count, kRemoteTalkerCapacity);
  if (console::XhvGetRemoteTalkers(engine, count, ids) < 0) return 1;
  const uint32_t n = std::min(Load<uint32_t>(count), kRemoteTalkerCapacity);
  for (uint32_t i = 0; i < n; ++i) {
    if (!QueryMute(v, Load<uint64_t>(ids + 8 * i))) return 0;
  }
  return 1;
}

uint32_t IsTalkerMuted(uint32_t state, uint64_t xuid) {
  const VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t sentinel = v.muteSentinel;
  if (sentinel == 0) return 0;
  for (uint32_t node = Node(sentinel).next; node != sentinel; node = Node(node).next) {
    if (Node(node).xuid == xuid) return 1;
  }
  return 0;
}

uint32_t PollVoiceChat(uint32_t state) {
  VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  if (engine == 0 || !HasListener(v)) return 0;
  const uint32_t ready = console::XhvGetDataReadyFlags(engine);
  {
    GuestStackFrame frame;
    const uint32_t id = frame.Allocate(8);
    // Takes at most one notification per call; others wait for later polls.
    if (console::XNotifyGetNext(v.listener, 0, id, id + 4) != 0 && Load<uint32_t>(id) == kNotifyMuteListChanged) {
      RefreshMuteList(state);
    }
  }
  bool due = false;
  // The flags hold one bit per user index: for user 2, a value of 4 shifted right by 2 gives 1, so
  // data is ready. The bound of 32 keeps the shift defined.
  if (v.active != 0 && v.localUser >= 0 && v.localUser < 32 && (ready >> uint32_t(int32_t(v.localUser)) & 1) != 0) {
    const uint32_t buffered = v.buffered;
    // Can't wrap below 0, because each read is clamped to the room left and `buffered` thus never
    // passes kVoiceBufferSize.
    const uint32_t room = kVoiceBufferSize - buffered;
    if (room <= kVoiceRoomToSend) {
      due = true;
    } else {
      GuestStackFrame frame;
      const uint32_t size = frame.Allocate(8);
      Store<uint32_t>(size, room);
      Store<uint32_t>(size + 4, 0);
      console::XhvGetLocalChatData(engine, uint32_t(int32_t(v.localUser)),
                                   state + offsetof(VoiceChatState, voice) + buffered, size, size + 4);
      const uint32_t got = std::min<uint32_t>(Load<uint32_t>(size) & 0xFFFF, room);
      v.buffered = buffered + got;
      due = v.buffered > kVoiceSendAbove;
    }
  }
  if (due) return 1;
  // Sends a small remainder once it has waited long enough. Unsigned subtraction survives the tick
  // counter's wrap: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
  return (v.buffered & 0xFFFF) != 0 && console::GetTickCount() - uint32_t(v.lastSendTick) > kVoiceSendAfterMs ? 1 : 0;
}

// Writes a 16-bit byte count followed directly by the voice bytes. With an empty buffer the
// message is still valid, with count 0.
uint32_t BuildMessageType14(uint32_t state, uint32_t message) {
  VoiceChatState& v = VoiceChatStateAt(state);
  InitMessageHeader(message, kMessageTypeVoice);
  Store<uint16_t>(message + kVoiceCountOffset, 0);
  // The size word follows the count, so that the receiver's length check
  // (size + 2 = the datagram's length) holds for the bytes carried.
  SetMessageSize(message, GetMessageBodyLength(message));
  if (v.buffered != 0) {
    if (v.buffered > kVoiceBufferSize) return message;
    std::memcpy(GuestToHost(message + kVoiceCountOffset + 2), v.voice, v.buffered);
    Store<uint16_t>(message + kVoiceCountOffset, uint16_t(uint32_t(v.buffered)));
    SetMessageSize(message, GetMessageBodyLength(message));
    // Building consumes the data: the next poll fills the buffer from its start, so a message that
    // is built but not sent loses its voice.
    v.buffered = 0;
  }
  v.lastSendTick = console::GetTickCount();
  return message;
}

uint32_t SubmitIncomingVoice(uint32_t, uint32_t payload, uint64_t xuid) {
  const uint32_t engine = Engine();
  if (engine == 0) return 0;
  GuestStackFrame frame;
  const uint32_t size = frame.Allocate(4);
  // The count comes from the sender, so it is capped: 0xFFFF becomes kVoiceBufferSize. The engine
  // takes the size by address, hence the stack word.
  Store<uint32_t>(size, std::min<uint32_t>(Load<uint16_t>(payload), kVoiceBufferSize));
  return console::XhvSubmitIncomingChatData(engine, xuid, payload + 2, size) >= 0 ? 1 : 0;
}

uint32_t IsLocalHeadsetPresent(uint32_t state) {
  const VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  if (engine == 0 || v.localUser < 0) return 0;
  return console::XhvIsHeadsetPresent(engine, uint32_t(int32_t(v.localUser))) != 0 ? 1 : 0;
}

uint32_t IsLocalPlayerTalking(uint32_t state) {
  const VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  // Checks the current sign-in as well as localUser, which keeps its old value after a sign-out
  // until chat is started again or stopped.
  if (engine == 0 || QueryActiveUserSignin(0) < 0 || v.localUser < 0) return 0;
  return console::XhvIsLocalTalking(engine, uint32_t(int32_t(v.localUser))) != 0 ? 1 : 0;
}

uint32_t IsRemotePlayerTalking(uint32_t state, uint64_t xuid) {
  const VoiceChatState& v = VoiceChatStateAt(state);
  const uint32_t engine = Engine();
  if (engine == 0 || QueryActiveUserSignin(0) < 0 || v.localUser < 0) return 0;
  return console::XhvIsRemoteTalking(engine, xuid) != 0 ? 1 : 0;
}

}  // namespace game
