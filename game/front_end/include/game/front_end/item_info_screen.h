// The item-info screen: the data of one item record of the front end's item
// table, found by the screen's item key. Its movie asks the listener for
// numbers and draws the item's texts through the text slots the text hook
// fills. Game thread only.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The movie's value ids that answer the item's info word plus 1.
inline constexpr int32_t kItemInfoValueIdA = 2000;
inline constexpr int32_t kItemInfoValueIdB = 2001;

// The screen's construction: the screen object, its embedded handle empty,
// the listener's class (value, play cue, the text hook; every other slot
// answers 0).
void ConstructItemInfoScreen(uint32_t screen);
uint32_t ItemInfoScreenListenerClass();

// The loader (texture group 5, 64 textures, the handle reset first; then
// infoFlag and infoWord 0) and the unloader of its movie.
void LoadItemInfoScreen(uint32_t screen, uint32_t movieResource, uint32_t textureList);
void UnloadItemInfoScreen(uint32_t screen);

// The item record of the screen's item key in the registry's item table, 0
// when there is none (logged once).
uint32_t FindInfoItem(uint32_t screen);
// The listener's value operation: ids 2000 and 2001 the item record's word
// at +112 plus 1; any other id, or an item key without a record, 0.
int32_t ItemInfoGetValue(uint32_t listener, int32_t id);

void WriteItemInfoScreenClassTables();
void RegisterItemInfoScreenRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
