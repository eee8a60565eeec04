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
// The default renderer's begin and end of a movie's drawing (the image
// mode forgotten), and the operations it accepts without drawing (masks:
// the player keeps their nesting; the second group-item kind).
void BeginMovieDrawing(uint32_t renderer);
void EndMovieDrawing(uint32_t renderer);
void AcceptMaskOperation(uint32_t renderer);
void AcceptOtherItem(uint32_t renderer);

}  // namespace game
