// The online layer's constants of the game's data (our own image data, in
// kOnlineImageData) and the online services' globals (in their data block).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The send budget of the race's car states (ProcessNetplayerRecords) and the
// cost of one car-state message to a peer (a type-8 message on the wire and
// the 66 bytes the socket counts with it).
struct SendBudgetConstants {
  be<float> ZeroWeight;
  be<float> IdleShare;
  be<float> PairWeightScale;
  be<float> PairWeightMin;
  be<float> PairWeightMax;
  be<float> BudgetBase;
  be<float> BudgetFactorAlone;
  be<float> BudgetFactorGroup;
  be<float> StandardGameDeduction;
  be<float> FixedDeduction;
  be<float> PeerShareCap;
  be<float> sendInterval;
};
static_assert(sizeof(SendBudgetConstants) == 48);

// The default player name (a zero-terminated text of at most 16 bytes).
inline constexpr uint32_t kDefaultPlayerName = kOnlineImageData + 0x000;
inline constexpr uint32_t kDefaultPlayerNameSize = 16;
// The own-console address: the destination the session transport gives a
// message to its own console; SendPacket sends those to 127.0.0.1. No real
// peer address is 0.0.0.1.
inline constexpr uint32_t kOwnConsoleAddress = kOnlineImageData + 0x010;
// The voice engine's processing modes: the local talker's two (local only,
// then chat), the remote talkers' one (chat).
inline constexpr uint32_t kLocalVoiceModes = kOnlineImageData + 0x014;
inline constexpr uint32_t kRemoteVoiceModes = kOnlineImageData + 0x01C;
inline constexpr uint32_t kSendBudgetConstants = kOnlineImageData + 0x020;
// The game's shared empty text: a race entry whose first word is its address
// is not used.
inline constexpr uint32_t kSharedEmptyText = kOnlineImageData + 0x050;
// The diagnostic display flag (a byte): while set, the session transport
// draws its diagnostic lines on the debug screen.
inline constexpr uint32_t kOnlineDiagnosticsFlag = kOnlineImageData + 0x054;
inline constexpr uint32_t kOnlineImageDataEnd = kOnlineImageData + 0x058;

inline constexpr uint32_t kVoiceModeLocalOnly = 1;
inline constexpr uint32_t kVoiceModeChat = 2;

inline SendBudgetConstants& SendBudget() { return *GuestRef<SendBudgetConstants>(kSendBudgetConstants); }

// Writes the stand-ins of this data.
void WriteOnlineImageData();

// The online services' globals.
inline constexpr uint32_t kVoiceEngineAddress = kOnlineServicesDataBlock + 0x000;   // the engine's address
inline constexpr uint32_t kOnlineStartedAddress = kOnlineServicesDataBlock + 0x004; // byte: 1 once started

}  // namespace game
