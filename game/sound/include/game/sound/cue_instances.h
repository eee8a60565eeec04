// The cue instance table's operations: voice allocation by play
// probability, voice-limit class and stealing by priority and age; the
// per-frame state step and clocks; stop, reset and the record accessors.
#pragma once

#include <cstdint>

namespace game {

inline constexpr int32_t kSndNoVictim = int32_t(0x8000000Du);
inline constexpr int32_t kSndClassLimitZero = int32_t(0x8000000Eu);
inline constexpr int32_t kSndProbabilitySkip = int32_t(0x80000010u);
inline constexpr int32_t kSndUndefinedClass = int32_t(0x80000011u);
inline constexpr int32_t kSndBadInstance = int32_t(0x80000013u);

// Voice block fields the allocation reads (the entry's SoundEntry from its
// byte 40: class at entry 88, priority at 100, probability at 104).
inline constexpr uint32_t kVoiceBlockLimitClass = 48;
inline constexpr uint32_t kVoiceBlockPriority = 60;
inline constexpr uint32_t kVoiceBlockProbability = 64;

int32_t AllocateCueInstance(uint32_t table, uint32_t play_id, uint32_t voice_block, int32_t limit_class,
                            float audibility);
int32_t AllocateFlatCueInstance(uint32_t table, uint32_t play_id, uint32_t voice_block, int32_t limit_class);
// A positioned sound is claimed with the audibility factor of its 3D block.
int32_t AllocatePositionedCueInstance(uint32_t table, uint32_t play_id, uint32_t voice_block, int32_t limit_class,
                                      uint32_t block3d);
int32_t FindInstanceSlot(uint32_t table, uint32_t first, uint32_t last, int32_t priority, int32_t limit_class);
int32_t GetVoiceLimit(int32_t limit_class);
int32_t ResetCueInstance(uint32_t table, uint32_t index);
int32_t StopInstanceSlot(uint32_t table, uint32_t index);
int32_t StopAllInstances(uint32_t table);
int32_t IsInstanceActive(uint32_t table, uint32_t index);
int32_t IsInstanceFree(uint32_t table, uint32_t index);
uint32_t ReadInstancePlayId(uint32_t table, uint32_t index);
int32_t ReadInstanceBankSlot(uint32_t table, uint32_t index);
uint32_t ReadInstanceEntry(uint32_t table, uint32_t index);
// Whole records and the three caller parameters (paramA, paramB, paramC).
int32_t LoadInstanceRecord(uint32_t table, uint32_t index, uint32_t out);
int32_t StoreInstanceRecord(uint32_t table, uint32_t index, uint32_t record);
int32_t GetInstanceParams(uint32_t table, uint32_t index, uint32_t out);
int32_t SetInstanceParams(uint32_t table, uint32_t index, uint32_t params);

}  // namespace game
