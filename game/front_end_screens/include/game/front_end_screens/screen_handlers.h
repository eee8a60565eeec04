// The front-end screen's handlers that the game flow calls: the result
// query, the request handler (screen entry, movie set, texture set), the
// texture binder of a movie set, the entry reset and the release steps.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The result query n = 1 .. 10 (0 for any other n).
int32_t RunScreenHandlerA(uint32_t screen, uint32_t n);
// A screen request (kind 0 screen entry, 1 movie set, 5 texture set); 0.
// The third argument is not read.
uint32_t RunScreenHandlerB(uint32_t screen, uint32_t request, uint32_t unused);
// Binds the textures of every movie of a movie set (slots 1 to 41 and the
// transition slot) into the texture table.
void RunScreenHandlerC(uint32_t screen, uint32_t movie_set);
// One movie's textures (group 4, keys from 0x04000000 + the words in use)
// into the sub-table, which becomes the slot's image table; their number.
uint32_t LoadMovieTextures(uint32_t screen, uint32_t resource, uint32_t slot, uint32_t sub_table);
void ResetScreenEntryState(uint32_t screen);
void ReleaseScreenViewObject(uint32_t screen, uint32_t unload);
// The release steps of the front end's teardown (the load chains' screen
// close): two render frames handed over, then the screen's scene nodes and
// their textures go; the movie textures' table cleared and its group
// unloaded.
void ReleaseScreenRenderObjects(uint32_t screen);
void ReleaseScreenTextures(uint32_t screen);
// The scene loader's callbacks.
void CreateScreenSceneNode(uint32_t screen, uint32_t description, uint32_t index);
uint32_t AcquireSceneTexture(uint32_t context, uint32_t name);
void SetBlendStateForScreenA(uint32_t screen);
void SetBlendStateForScreenB(uint32_t screen);
// The list cursor shared by every screen (a guest word).
uint32_t ScreenListCursor();
// The movie set's word of slots 1 to 41 and of the transition slot (42).
inline constexpr uint32_t kMovieSetSlotWords[42] = {
    16, 20, 24, 32, 40,  44,  48,  56,  64,  84,  100, 140, 28,  36,  108, 148, 12,  52,  76,  80,  112,
    116, 120, 124, 128, 132, 92, 96, 60, 164, 172, 68, 144, 152, 156, 160, 136, 168, 72, 88, 104, 176};
inline constexpr uint32_t kMovieSetMainWord = 8;
inline constexpr uint32_t kMovieSetTransitionIndex = 41;
// The main movie's child and its opening label of each screen-entry
// sub-kind 0 to 9 (texts of our image data).
uint32_t EntryChildName();
uint32_t EntryLabel(uint32_t sub_kind);
void WriteScreenHandlerImageData();
void RegisterScreenHandlerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
