// The default drawer's movie function call and the default sound hook's
// start and stop: the three built-in function names switch the handle's
// direction source or busy word, any other name goes to the screen's
// listener; a frame's sounds go to the callbacks the screen registered.
#pragma once

#include <cstdint>

namespace rex {
struct PPCContext;
}

namespace game {

// The function name's index comes from the movie's action code: an index
// outside the movie's function names calls nothing.
void CallMovieFunction(uint32_t drawer, uint32_t index, uint32_t target, uint32_t button);
// The callback with the sound name first and the call's other arguments
// (words and float registers) as they came; nothing without a callback.
void StartMovieSound(rex::PPCContext& ctx, uint8_t* base);
void StopMovieSound(rex::PPCContext& ctx, uint8_t* base);

// The text number a text-field name carries: the decimal after its first
// four characters (white space skipped, a sign, digits), 0 with none;
// saturating, and read no further than the name's end.
int32_t TextNumberOfName(uint32_t name);
// The packed decimal size code of a size in twentieths.
uint32_t TextSizeCode(uint32_t twentieths);
// A text field's record: offered to the screen's listener (slot 21), and
// unless it takes it, drawn as a text run by the renderer (slot 9).
void DrawTextRecord(uint32_t drawer, uint32_t renderer, uint32_t object, uint32_t record, uint32_t payload,
                    uint32_t state);
// A text run with the font system at the state's translation, in the run's
// colour under the state's multipliers; scaled to the box width when the
// face's measure differs from it.
void DrawTextRun(uint32_t renderer, uint32_t header, uint32_t payload, uint32_t state);
// The default renderer's begin of a movie's drawing opens the 2D layer's
// standard mode and forgets the image mode; its end closes the mode. The
// mask operations take their calls and change nothing (the player keeps the
// nesting, the mask quad stays); the second group-item kind draws nothing.
void BeginMovieDrawing(uint32_t renderer, uint32_t mask_mode, uint32_t mask_depth);
void EndMovieDrawing(uint32_t renderer);
void AcceptMaskOperation(uint32_t renderer);
void AcceptOtherItem(uint32_t renderer, uint32_t item, uint32_t state);
// An image item (the first group-item kind): its rectangle through the
// state's matrix, culled outside the stage, in the record's image mode;
// a marked image (red offset 1 or 2) goes to the screen's listener, one
// marked kPreviewImageMarker to its live item preview (green offset the
// preview's kind), inside
// a mask kind 1 it becomes the renderer's mask quad, else a textured quad
// of the player's image table (an image without a texture draws nothing,
// logged once per movie).
inline constexpr int32_t kPreviewImageMarker = 3;
void DrawImageItem(uint32_t renderer, uint32_t item, uint32_t state);
// The default drawer's other operations: the player's notices (its
// definition attached, its reset, before and after each advance) need
// nothing; a button draws nothing (buttons show through their sprites); the
// loads of nested movies and resources load nothing (said once) and so
// release nothing.
void AcceptDrawerNotice(uint32_t drawer);
// A movie's data command (slot 7) reaches nothing yet (said once).
void TakeNoDataCommand(uint32_t drawer, uint32_t data, uint32_t object, uint32_t button);
void DrawNoButton(uint32_t drawer, uint32_t renderer, uint32_t button, uint32_t state);
uint32_t DrawerLoadsNothing(uint32_t drawer, uint32_t argument);
void DrawerReleasesNothing(uint32_t drawer, uint32_t loaded);

}  // namespace game
