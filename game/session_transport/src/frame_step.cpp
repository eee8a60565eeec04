/*
 * Runs one frame of the session transport: it measures the time since the last frame for the peer
 * network, reads the waiting datagrams, and then does the heartbeat round and the current start
 * phase. Each datagram is checked against the size its type demands, offered to the reliable
 * channel's filter if there is one, and only then logged, counted and handed to its type's
 * handler. Draining uses the same reading loop but just logs what it removes. The drop and
 * dispatch counts live in one process-wide record behind a mutex.
 */
#include "game/session_transport/frame_step.h"

#include <spdlog/spdlog.h>
#include <cstring>
#include <mutex>

#include "console/network.h"
#include "console/timing.h"
#include "game/online/online_socket.h"
#include "game/session_transport/event_log.h"
#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/peer_update.h"
#include "game/session_transport/reliable_channel.h"
#include "game/session_transport/sender_log.h"
#include "game/session_transport/session_handlers.h"
#include "game/session_transport/session_send.h"
#include "game/session_transport/session_transport.h"
#include "game/support/log.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The first measurement after opening.
constexpr int32_t kFirstFrameUnits = 5;
// The receive loop's buffer and source block (the loop's stack locals).
constexpr uint32_t kSourceBlockSize = 16;
// The bound for DrainSessionSocket, so that draining ends even while new datagrams keep arriving.
constexpr uint32_t kMaxDrainedDatagrams = 4096;

// The mutex guards both count records, which are raised, read and reset under it.
struct DropLog {
  std::mutex mutex;
  SenderLog<DatagramFault> logged;
  DroppedSessionDatagrams counts;
  DispatchedSessionMessages dispatched;
};
// The record is built on first use, and the language makes that construction happen once even if
// several threads arrive together.
DropLog& Drops() {
  static DropLog drops;
  return drops;
}

const char* FaultText(DatagramFault fault) {
  switch (fault) {
    case DatagramFault::kLengthMismatch: return "its size word does not match its length";
    case DatagramFault::kUnknownType: return "its type is not known";
    case DatagramFault::kWrongSize: return "its size is not that of its type";
    case DatagramFault::kNone: break;
  }
  return "";
}

// Each fault is counted, but the warning is written only when First answers true for this sender
// and fault, so a stream of bad datagrams does not have to fill the log. The inner block ends the
// lock before the text is formatted and logged.
void NoteDrop(uint32_t source, DatagramFault fault) {
  DropLog& d = Drops();
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    switch (fault) {
      case DatagramFault::kLengthMismatch: ++d.counts.lengthMismatch; break;
      case DatagramFault::kUnknownType: ++d.counts.unknownType; break;
      case DatagramFault::kWrongSize: ++d.counts.wrongSize; break;
      case DatagramFault::kNone: break;
    }
  }
  if (!d.logged.First(source, fault)) return;
  char address[16];
  FormatInAddrTo(address, source);
  if (auto* l = CoreLogger()) l->warn("[session] dropped a datagram from {}: {}", address, FaultText(fault));
}

// The log text of a received message and of a drained one, by type.
const char* ReceivedText(uint8_t type) {
  // The position in the table is the message type, so the sixteen texts must stay in type order:
  // type 7 picks "received a member departure". A type added to kMessageTypeCount needs a text
  // here, or the index runs past the end.
  static const char* const kTexts[] = {
      "received a join request",     "received a join reply",       "received a member announcement",
      "received a heartbeat",        "received a session start",    "received a start confirmation",
      "received an acknowledgement", "received a member departure", "received a car state",
      "received a shared block",     "received a clock message",    "received the session block",
      "received a peer descriptor",  "received the peer list",      "received voice data",
      "received a message of type 15"};
  return type < kMessageTypeCount ? kTexts[type] : "received a message of an unknown type";
}

const char* DrainedText(uint8_t type) {
  // Type 6 has a null entry and type 15 has none, so both get the same text as an unknown type.
  static const char* const kTexts[] = {
      "drained a join request",     "drained a join reply",       "drained a member announcement",
      "drained a heartbeat",        "drained a session start",    "drained a start confirmation",
      nullptr,                      "drained a member departure", "drained a car state",
      "drained a shared block",     "drained a clock message",    "drained the session block",
      "drained a peer descriptor",  "drained the peer list",      "drained voice data"};
  return type < 15 && kTexts[type] != nullptr ? kTexts[type] : "drained a message of an unknown type";
}

// For types 3, 8, 10 and 14 logged comes back false and the returned 0 is not a colour to use.
// LogReceivedMessage tests logged before it touches the colour.
uint32_t ReceivedColour(uint8_t type, bool& logged) {
  logged = true;
  switch (type) {
    case 0: return event_colour::kMagenta;
    case 1: return event_colour::kDarkRed;
    case 2: return event_colour::kGreen;
    case 4:
    case 5:
    case 6:
    case 11:
    case 12: return event_colour::kRed;
    case 7:
    case 15: return event_colour::kNavy;
    case 9:
    case 13: return event_colour::kWhite;
    case 3:
    case 8:
    case 10:
    case 14: logged = false; return 0;
    default: return event_colour::kDarkRed;
  }
}

// The loop's stack buffers, cleared before each read.
struct ReceiveBuffers {
  // All three fields are guest addresses. The last one points to the word that receives the length
  // and is not the length itself.
  uint32_t message;
  uint32_t source;
  uint32_t length;
};

uint32_t ReadDatagram(uint32_t transport, const ReceiveBuffers& b) {
  InitMessageHeaderFill(b.message);
  std::memset(GuestToHost(b.source), 0, kSourceBlockSize);
  std::memset(GuestToHost(b.message), 0, kMaxMessageWireLength);
  // A read that stores no length leaves 0 here, and CheckSessionDatagram turns that down because
  // even a size word of 0 calls for two bytes.
  Store<uint32_t>(b.length, 0);
  return ReceivePacket(SessionTransportAt(transport).socketRecord, b.message, int32_t(kMaxMessageWireLength),
                       b.source, b.length);
}

uint32_t SourceAddress(uint32_t source) { return GuestRef<console::SocketAddressIn>(source)->address; }

// The receive loop's guest stack locals: a frame of the calling thread's
// stack holds them.
class StackLocals {
 public:
  // The block is taken from guest data and this class never gives it back, so an instance should
  // live as long as its thread, as the one in ReadDatagrams does.
  StackLocals() : base_(rex::memory::AllocateGuestData(kSize)) {}
  // With M for kMaxMessageWireLength, the message takes bytes 0 to M-1, four spare bytes follow,
  // the source block starts at M+4 and the length word at M+20. kSize must change along with these
  // offsets.
  ReceiveBuffers Buffers() const { return {base_, base_ + kMaxMessageWireLength + 4, base_ + kSize - 4}; }

 private:
  static constexpr uint32_t kSize = kMaxMessageWireLength + 4 + kSourceBlockSize + 4;
  uint32_t base_;
};

}  // namespace

// The size word leaves out its own two bytes, so a datagram of 110 bytes must carry 108. The
// length is tested first, then the type, then the size for that type; handlers rely on this order
// having passed before they read fields.
DatagramFault CheckSessionDatagram(uint32_t message, uint32_t length) {
  if (length < kMessageHeaderSize || uint32_t(Load<uint16_t>(message)) + 2 != length) {
    return DatagramFault::kLengthMismatch;
  }
  const uint8_t type = Load<uint8_t>(message + 2);
  if (type >= kMessageTypeCount) return DatagramFault::kUnknownType;
  const uint32_t size = Load<uint16_t>(message);
  switch (type) {
    case kMessageTypePeerList: {
      // The count comes from the message itself, so it is held to its maximum as well as to the
      // size: three descriptors need exactly 26 + 3 * kPeerDescriptorSize.
      const uint32_t n = Load<uint8_t>(message + kPeerListCountOffset);
      return n <= kMaxPeerListDescriptors && size == 26 + kPeerDescriptorSize * n ? DatagramFault::kNone
                                                                                   : DatagramFault::kWrongSize;
    }
    case kMessageTypeVoice: {
      // The same double test applies to voice: 100 bytes of sound need a size word of 108, and a
      // count above kMaxVoiceBytes fails even if the size agrees with it.
      const uint32_t bytes = Load<uint16_t>(message + kVoiceCountOffset);
      return bytes <= kMaxVoiceBytes && size == 8 + bytes ? DatagramFault::kNone : DatagramFault::kWrongSize;
    }
    default: return size == GetMessageSize(message) ? DatagramFault::kNone : DatagramFault::kWrongSize;
  }
}

DroppedSessionDatagrams DroppedSessionDatagramCounts() {
  std::lock_guard<std::mutex> lock(Drops().mutex);
  // The copy is made before the lock is released, so the caller gets counts that belong together.
  return Drops().counts;
}

void ResetDroppedSessionDatagrams() {
  std::lock_guard<std::mutex> lock(Drops().mutex);
  Drops().counts = {};
  Drops().dispatched = {};
  Drops().logged.Clear();
}

DispatchedSessionMessages DispatchedSessionMessageCounts() {
  std::lock_guard<std::mutex> lock(Drops().mutex);
  return Drops().dispatched;
}

// A zero counter means that no measurement has been made yet: the call then only stores the time
// and returns 5 units. Every call restarts the interval, so an extra call takes time away from the
// next result.
int32_t MeasureFrameTime(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  if (t.frameCounter == 0) {
    t.frameCounter = console::QueryPerformanceCounter();
    return kFirstFrameUnits;
  }
  const uint64_t now = console::QueryPerformanceCounter();
  const uint64_t difference = now - uint64_t(t.frameCounter);
  t.frameCounter = now;
  // The remainder goes into the conversion and is stored again afterwards, so what one frame
  // leaves over is carried into the next.
  float remainder = t.frameRemainder;
  const int32_t n = ClockUnitsOf(difference, t.frequency, remainder);
  t.frameRemainder = remainder;
  return n;
}

// Returns 0 only for a datagram that failed the check. A message kept by the filter, or one whose
// type has no handler, still returns 1.
uint32_t DispatchReceivedMessage(uint32_t transport, uint32_t message, uint32_t length, uint32_t source) {
  if (const DatagramFault fault = CheckSessionDatagram(message, length); fault != DatagramFault::kNone) {
    NoteDrop(source, fault);
    return 0;
  }
  SessionTransport& t = SessionTransportAt(transport);
  // The filter runs before the logging and counting, so a message it keeps is neither logged nor
  // counted as dispatched.
  if (t.reliableChannel != 0 && FilterReliableMessage(t.reliableChannel, message, source, 0) != 0) return 1;
  LogReceivedMessage(transport, message);
  const uint32_t network = PeerNetworkOf(transport);
  const uint8_t type = Load<uint8_t>(message + 2);
  {
    std::lock_guard<std::mutex> lock(Drops().mutex);
    // The check above has already refused types from kMessageTypeCount upwards, which bounds this
    // index. The lock ends before the handler runs, so a handler may ask for the counts without
    // blocking itself.
    ++Drops().dispatched.byType[type];
  }
  // Clock, session block, peer descriptor, peer list and voice messages belong to the peer network
  // and get its address; the other handlers get the transport.
  switch (type) {
    case kMessageTypeJoinRequest: HandleJoinRequest(transport, message, source); break;
    case kMessageTypeMemberAnnouncement: HandleMemberAnnouncement(transport, message, source); break;
    case kMessageTypeHeartbeat: HandleMessageType3(transport, message, source); break;
    case kMessageTypeSessionStart: HandleStartMessage(transport, message, source); break;
    case kMessageTypeStartConfirmation: HandleStartConfirm(transport, message, source); break;
    case kMessageTypeMemberDeparture: HandleMemberDeparture(transport, message, source); break;
    case kMessageTypeCarState: HandleMessageType8(transport, message, source); break;
    case kMessageTypeSharedBlock: HandleMessageType9(transport, message, source); break;
    case kMessageTypeClockSync: HandleMessageType10(network, message, source); break;
    case kMessageTypeSessionBlock: HandleMessageType11(network, message, source); break;
    case kMessageTypePeerDescriptor: HandleMessageType12(network, message, source); break;
    case kMessageTypePeerList: HandleMessageType13(network, message, source); break;
    case kMessageTypeVoice: HandleMessageType14(network, message, source); break;
    default: break;  // join replies are read while joining; acknowledgements and type 15 have no handler
  }
  return 1;
}

// Reads at most `limit` datagrams of the transport's socket, handing each
// that was taken to `take`, until none is waiting. A datagram the socket
// layer dropped (another port, too long: counted and logged there) does not
// end the reading; the bound does, so that a flood cannot hold the game
// thread.
template <typename Take> void ReadDatagrams(uint32_t transport, uint32_t limit, Take take) {
  // Each thread has its own buffers, and each kind of take has its own set. A handler may
  // therefore start a drain during a receive, but a receive nested in a receive would overwrite
  // the message still being handled.
  static thread_local StackLocals locals;
  const ReceiveBuffers b = locals.Buffers();
  const uint32_t socket = SessionTransportAt(transport).socketRecord;
  if (socket == 0 || IsSocketOpen(socket) == 0) return;
  for (uint32_t n = 0; n < limit; ++n) {
    const uint32_t read = ReadDatagram(transport, b);
    // Only an empty socket ends the loop early. A result that is neither nothing nor taken still
    // uses up one of the limit's turns.
    if (read == kReceiveNothing) return;
    if (read == kReceiveTaken) take(b);
  }
}

void ReceiveSessionMessages(uint32_t transport) {
  ReadDatagrams(transport, kMaxDatagramsPerFrame, [&](const ReceiveBuffers& b) {
    DispatchReceivedMessage(transport, b.message, Load<uint32_t>(b.length), SourceAddress(b.source));
  });
}

void LogReceivedMessage(uint32_t, uint32_t message) {
  const uint8_t type = Load<uint8_t>(message + 2);
  bool logged = false;
  const uint32_t colour = ReceivedColour(type, logged);
  if (!logged) return;
  if (type == kMessageTypePeerDescriptor) {
    SessionEventValue(colour, "%s with key %d", ReceivedText(type), int32_t(Load<uint32_t>(message + 16)));
  } else {
    SessionEvent(colour, ReceivedText(type));
  }
}

// Messages are thrown away without the size check, the filter, the handlers or the counts. The
// type byte is thus unchecked, which DrainedText allows for by giving a text for any value.
void DrainSessionSocket(uint32_t transport) {
  SessionEvent(event_colour::kWhite, "draining the socket");
  ReadDatagrams(transport, kMaxDrainedDatagrams, [](const ReceiveBuffers& b) {
    const uint8_t type = Load<uint8_t>(b.message + 2);
    if (type == kMessageTypePeerDescriptor) {
      SessionEventValue(event_colour::kGrey, "%s with key %d", DrainedText(type),
                        int32_t(Load<uint32_t>(b.message + 16)));
    } else if (type == kMessageTypeClockSync || type == kMessageTypePeerList) {
      SessionEvent(event_colour::kWhite, DrainedText(type));
    } else {
      SessionEvent(event_colour::kGrey, DrainedText(type));
    }
  });
}

uint32_t StepSessionTransport(uint32_t transport) {
  SessionTransport& t = SessionTransportAt(transport);
  // A stop word that is already set is returned at once: nothing is read or sent and no time is
  // measured.
  if (t.stopWord != 0) return t.stopWord;
  UpdatePeerNetwork(PeerNetworkOf(transport), MeasureFrameTime(transport));
  ReceiveSessionMessages(transport);
  RunHeartbeatRound(transport);
  // The phase is read after the messages have been handled, so a phase that a handler changes is
  // acted on in the same frame. The cast turns a negative phase into a large number, which does
  // nothing.
  switch (uint32_t(t.startPhase)) {
    case 0: EnterStartIdle(transport); break;
    case 2: SendSessionStart(transport); break;
    case 3: CheckStartTimeout(transport); break;
    case 4: BeginStartRegistration(transport); break;
    case 5: PollStartRegistration(transport); break;
    default: break;  // 1 idle; above 5 nothing
  }
  // Read again because the work above can have set it since the first test.
  return t.stopWord;
}

}  // namespace game
