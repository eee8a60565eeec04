#include "game/session_transport/reliable_channel.h"

#include <cstring>

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_filter_note;
}  // namespace

uint32_t ConstructReliableChannel(uint32_t channel, uint32_t owner) {
  std::memset(GuestToHost(channel), 0, sizeof(ReliableChannel));
  ReliableChannelAt(channel).owner = owner;
  return channel;
}

void DestroyReliableChannel(uint32_t channel) { std::memset(GuestToHost(channel), 0, sizeof(ReliableChannel)); }

void SetReliableChannelOwner(uint32_t channel, uint64_t ownerId) { ReliableChannelAt(channel).ownerId = ownerId; }

uint32_t FilterReliableMessage(uint32_t, uint32_t, uint32_t, uint32_t) {
  g_filter_note.Log("Reliable channel", "not built: every message passes, none is acknowledged");
  return 0;
}

}  // namespace game
