// The text provider of the online result screen's movies: for a dynamic
// text field named by a decimal identifier it fills text slots 0 to 2 with
// the values the field shows (answer 0: the movie player draws the field's
// own static text), draws a static text in the field's place (answer 1) or
// hides the field (answer 1). Leaderboard rows, the race's places, the
// screen's words and the selected saved entry are its sources; indexes
// outside their arrays hide the field and read nothing. Game thread.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The formats (printf formats; our game data) and the factors.
inline constexpr const char* kFieldNumberFormat = "%d";
inline constexpr const char* kFieldNoValueFormat = "-";
inline constexpr const char* kFieldNameFormat = "%s";
inline constexpr const char* kFieldDateFormat = "%02d/%02d/%02d";
inline constexpr const char* kFieldDecimalFormat = "%.2f";
inline constexpr const char* kFieldTwoPartDecimalFormat = "%d,%02d";
inline constexpr const char* kFieldGapFormat = "+%.3f";
inline constexpr const char* kFieldTimeUnitFormat = "%02d";
inline constexpr const char* kFieldThousandthsFormat = "%03d";
// Kilometres to miles; the average of the three split floats; two
// decimals; time units (1/3000 s) to seconds.
inline constexpr float kFieldUnitFactor = 0.621371f;
inline constexpr float kFieldAveragingFactor = 1.0f / 3.0f;
inline constexpr float kFieldSumBase = 0.0f;
inline constexpr float kFieldHundredthsFactor = 100.0f;
inline constexpr float kFieldGapFactor = 1.0f / 3000.0f;
// The room of one formatted text.
inline constexpr uint32_t kFieldTextRoom = 64;

// The floats the race modes keep beside the local entry's three split
// values (one per split; our data block: no race mode writes them yet, so
// they read 0 until one does).
inline constexpr uint32_t kSplitFloatBlock = OwnDataBlock(107);
inline be<float>& SplitFloat(int32_t k) { return GuestRef<be<float>>(kSplitFloatBlock)[k]; }
inline constexpr int32_t kSplitValues = 3;

// The provider is the movie's link entry; its third word is the screen.
int32_t ProvideOnlineFieldText(uint32_t provider, float x, float y, float red, float green, float blue, float alpha,
                               int32_t style, int32_t size, int32_t id);
// Minutes into slot 0, seconds into slot 1, thousandths into slot 2 (the
// first argument is not used).
void FormatTimeToTextSlots(uint32_t ignored, int32_t time);

// The movie player's text call on a link entry (listener, renderer,
// object, record, style code, size, field number, x, y, colour), answered
// by ProvideOnlineFieldText.
uint32_t OnlineFieldTextCall(uint32_t listener, uint32_t renderer, uint32_t object, uint32_t record, uint32_t style,
                             uint32_t size, int32_t id, float x, float y, float red, float green, float blue,
                             float alpha);
void RegisterOnlineFieldTextRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
