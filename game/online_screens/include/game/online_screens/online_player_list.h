// Building the online player list from the online manager: the session
// settings as screen values, one entry per player (the local player first,
// then every occupied remote player record in table order) and a voice
// status per player kept with a small age counter.
#pragma once

#include <cstdint>

#include "game/online_manager/online_manager.h"

namespace game {

// The player record and net state fields the online screens read, by role.
inline uint32_t PlayerWordF(const PlayerRecord& r) { return r.peerId; }      // the player's peer key
inline uint32_t PlayerWordH(const PlayerRecord& r) { return r.profileByte; }
inline int32_t PlayerWordR(const PlayerRecord& r) { return r.role; }         // 1 marked, 2 with a target
// Word K: the player's console region index, the value of the title's
// statistics context 4 (the result screen's award 1 is for beating a player
// of another region).
inline uint32_t PlayerWordK(const PlayerRecord& r) { return r.profileByte; }
inline uint8_t PlayerByteG(const PlayerRecord& r) { return r.flagB; }
inline uint8_t PlayerByteP(const PlayerRecord& r) { return r.flagA; }
inline be<int32_t>& NetWord1(PlayerNetState& n) { return n.resultValue; }      // the rating
inline be<uint32_t>& NetWord2(PlayerNetState& n) { return n.raceWordA; }     // rated races
inline be<uint32_t>& NetWord3(PlayerNetState& n) { return n.raceWordB; }
inline be<uint32_t>& NetEntryWord(PlayerNetState& n) { return n.raceByte; }  // the chosen entry record

// Voice statuses of the list.
inline constexpr uint32_t kVoiceTalking = 0;
inline constexpr uint32_t kVoiceSilent = 1;
inline constexpr uint32_t kVoiceNone = 2;
inline constexpr uint32_t kVoiceExcluded = 3;
// Passes a player shows as talking after the voice stops.
inline constexpr uint32_t kVoiceHoldPasses = 10;

// Fills the list from the manager and the option tables; with `refresh` set
// the friends list is read again first. Without a manager nothing is
// built; a manager without a transport or player tables fills what it has.
void BuildOnlinePlayerList(uint32_t list, uint32_t manager, uint32_t tables, int32_t refresh);
// The friends list the builds share (100 entries and their count).
uint32_t PlayerListFriends();

}  // namespace game
