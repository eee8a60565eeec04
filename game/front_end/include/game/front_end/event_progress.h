// Event results and progress: the status of a finished event and the reward
// counters its selected item earns, the lists of new results and due rewards
// a progress screen shows, and whether an event of the selected list would
// bring a reward.
#pragma once

#include <cstdint>

namespace game {

// Status 0 -> 2 (result 0) or 1, 3 -> 4 (result 0); the type-13 reward
// counters of the selected item's name lists go from 0 to 1.
void RecordEventResult(uint32_t block, int32_t event);
// Lists the events with new results and the rewards that became due, notes
// the milestones in the set and marks the new results as reported.
void EvaluateEventProgress(uint32_t set);
// 0 none, 1 a reward, 2 a type-11 reward.
int32_t CheckEventGrantsReward(uint32_t set, int32_t event);

}  // namespace game
