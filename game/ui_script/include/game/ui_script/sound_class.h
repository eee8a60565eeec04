// The sound class: the member provider of the script's sound instances
// (string holders whose text is the attached sound's name). Its seven
// members attach a sound name, start and stop sounds and get and set two
// levels through the movie player's sound interface (player +228).
//
// Scripts are outside input: without an interface the getters answer 0 and
// the rest do nothing; an argument the call did not pass reads as
// undefined, and attaching or setting a level without one does nothing; a
// this that is no sound instance makes start and attach do nothing. An
// interface whose level slots are empty has no levels (0, nothing set).
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kSoundMemberTable = 0x824D6018;
inline constexpr uint32_t kSoundMemberTableGuard = 0x824D6098;
inline constexpr uint32_t kSoundMemberCount = 7;
inline constexpr uint32_t kSoundHandlerTable = 0x8236CD44;
inline constexpr uint32_t kSoundHandlerTableEnd = kSoundHandlerTable + 4 * kSoundMemberCount;

inline constexpr uint32_t kBuildMemberTable7Address = 0x82173B38;
inline constexpr uint32_t kSoundGetLevelAAddress = 0x82173C78;
inline constexpr uint32_t kSoundGetLevelBAddress = 0x82173D18;
inline constexpr uint32_t kSoundSetLevelAAddress = 0x82173DB8;
inline constexpr uint32_t kSoundSetLevelBAddress = 0x82173E38;
inline constexpr uint32_t kSoundStartAddress = 0x82173EB8;
inline constexpr uint32_t kSoundStopAddress = 0x82173FE8;
inline constexpr uint32_t kAssignScriptStringAddress = 0x821740A8;
inline constexpr uint32_t kSoundAttachAddress = 0x82174128;
inline constexpr uint32_t kSoundDispatchMemberAddress = 0x821741C8;

// The sound interface's slots: StartSound (name, offset, loop count),
// StopSound (name), GetSoundLevelA, SetSoundLevelA, GetSoundLevelB,
// SetSoundLevelB.
inline constexpr uint32_t kStartSoundSlot = 2;
inline constexpr uint32_t kStopSoundSlot = 3;
inline constexpr uint32_t kGetSoundLevelASlot = 4;
inline constexpr uint32_t kSetSoundLevelASlot = 5;
inline constexpr uint32_t kGetSoundLevelBSlot = 6;
inline constexpr uint32_t kSetSoundLevelBSlot = 7;

// The member names (the stop name is the display class's).
inline constexpr uint32_t kSoundNamesFirst = 0x82011B24;
inline constexpr uint32_t kSoundNamesEnd = 0x82011B64;

struct BuiltinMember;
extern const BuiltinMember kSoundMembers[kSoundMemberCount];

uint32_t BuildMemberTable7(uint32_t object);
uint32_t SoundDispatchMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void SoundAttach(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void SoundGetLevelA(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void SoundGetLevelB(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void SoundSetLevelA(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void SoundSetLevelB(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void SoundStart(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
void SoundStop(uint32_t result, uint32_t object, uint32_t mode, uint32_t record);
// Copies the word +4, the owns-text byte, the name key and the text.
uint32_t AssignScriptString(uint32_t destination, uint32_t source);

void WriteSoundHandlerTable();
void WriteSoundMemberNames();

void RegisterSoundClassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
