// The race voice's data in the game folder: the commentary's tuning table
// (a data-table block of table type 9) and the voice's course section data
// (the stream package's second voice member).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gamefolder {

// Record 0: every cue spoken once a race except the close-car calls (82,
// 86, 87), which may come again after 30 seconds; equal cue-set weights;
// event magnitude thresholds 0.25 and 0.75.
std::string CommentaryTable();
// Voice sets 0 to 2, each with phrases for events 0 to 5 (the race intros),
// 55, 56 and 115 (the last followed by the phrase of event 5, and
// remembered), the clips in stream bank 1; every event (0..158) has its
// priority in the event matrix, announcements (115 on) before the rest.
std::string VoicePhraseData();
// The 30 course entries with the named courses first, each with two
// sections (course points 2 to 5 and 9 to 12) and their five levels'
// reference times.
std::string VoiceSectionData(std::span<const char* const> courses);
// The game sound object's 40 mix records (table type 3, 268 bytes each):
// mix (4 * group + variant) turns on every fourth of the 22 layers from
// layer (group + variant) % 4, at volume 0.5 + variant / 10, every layer
// (on or off) with a fade of 250 ms; group 0's mixes lead with layer 0,
// turning once in 120 updates; group 9 is silent.
std::string GameCueMixTable();
// Whether layer k of mix (group, variant) of that table is on: every fourth
// layer from group + variant, in every group but 9 (which is silent).
inline constexpr bool MenuMixLayerOn(int32_t group, int32_t variant, int32_t k) {
  return group != 9 && (k - group - variant) % 4 == 0;
}
// The tone (Hz) of layer k of the menu's layered cue set (bank 522): note
// k of a pentatonic scale rising from 110 Hz, to the nearest whole hertz
// (each layer loops one second of its tone).
double MenuLayerTone(int32_t k);
// The layers' samples: one loop of kMenuLayerFrames frames at
// kMenuLayerRate Hz.
inline constexpr uint32_t kMenuLayerRate = 16000;
inline constexpr uint32_t kMenuLayerFrames = 16000;

}  // namespace gamefolder
