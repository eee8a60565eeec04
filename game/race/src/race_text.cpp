/*
 * Formats no text; a call only passes a fixed note to the log.
 */
#include "game/race/race_text.h"

#include "game/support/stand_in.h"

namespace game {

namespace {
StandInOnce g_race_text_note;
}  // namespace

// The argument is unnamed because its value changes nothing.
void FormatRaceText(uint32_t) { g_race_text_note.Log("Race texts", "not built: no course-name package is requested"); }

}  // namespace game
