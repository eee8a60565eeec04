// Sound level arithmetic (levels, pans and pitches summed; levels turned
// into gains and back) and the sound system's own random generator.
#pragma once

#include <cstdint>

namespace game {

float SumLevels(float a, float b, float c, float d, float floor);
float SumPitch(int32_t a, int32_t b, int32_t c, float d);
float SumPan(float a, float b, float c);
// The cue manager's silence level.
float GetSilenceLevel();
float LevelToGain(float level);
float GainToLevel(float gain);
float RatioToPitch(float ratio);
// seed = seed x 110515245 + 12345; bits 16 to 30 of the new seed.
int32_t Rand15();
int32_t Rand15Max();

}  // namespace game
