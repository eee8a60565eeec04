// Records of the online front-end screens that the game run resets.
#pragma once

#include <cstdint>

namespace game {

// Sets the second, third and fourth 32-bit words of the record to 0.
void ClearFlowRecordWords(uint32_t record);

}  // namespace game
