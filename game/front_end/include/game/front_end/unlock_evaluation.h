// Which items the player may choose and how far the game is done: the unlock
// evaluation over a loaded record-table set and the saved progress, and the
// item filter that narrows the available items to one category and group.
#pragma once

#include <cstdint>

namespace game {

// Marks the available items and achieved rewards, the feature flags of the
// achieved rewards, the available items per category and the completion
// ratio; latches the unlock flag of an item its save byte unlocks.
void EvaluateUnlocks(uint32_t set);
// Copies the availability into the first (selector 0) or second selection
// and keeps the items of the category (6: all) and group (-1: none).
void FilterItemList(uint32_t set, int32_t group, int32_t category, uint32_t selector);

// The progress block's words by index, bounded by their arrays: outside
// them a read gives 0 and a write does nothing (logged once).
int32_t EventStatus(int32_t event);
void SetEventStatus(int32_t event, int32_t status);
int32_t RewardCounter(int32_t counter);
void SetRewardCounter(int32_t counter, int32_t value);
// Whether the event record names the reward record's name in any of its six
// slots (stopping at the first empty slot when `stopAtEmpty`).
bool EventNamesReward(uint32_t event, uint32_t rewardName, bool stopAtEmpty);

}  // namespace game
