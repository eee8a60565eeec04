// The sound groups the folder's sounds play in. The options' three volumes
// (music, effects, voice) set groups 1, 2 and 3 below the master group 0;
// every sound and stream names the group whose volume the player expects to
// move it (the folder has no spoken lines for group 3).
#pragma once

#include <array>
#include <string>

#include <fmt/format.h>

#include "game/sound/stream_engine.h"
#include "sound_fixtures.h"

namespace gamefolder {

inline constexpr int kMusicSoundGroup = 1;    // the menu's layered set, the race music
inline constexpr int kEffectsSoundGroup = 2;  // interface sounds, the showcase

// Groups below the effects group. The arcade machine's sound plays in the
// group every sample stream names. The race audio sets the level of groups
// 58, 59 and 61 at a race's start and end: the race's cars (the car banks)
// play in 58, its course (the course bank) in 59, and 61 is the race's third
// group (the folder's race has no sound of it).
inline constexpr int kArcadeSoundGroup = game::kSampleStreamGroup;
inline constexpr int kRaceCarsSoundGroup = 58;
inline constexpr int kRaceCourseSoundGroup = 59;
inline constexpr int kRaceThirdSoundGroup = 61;

// A sound's category names the category voice its send feeds, and the send
// follows the category's own group chain: the music's category (8: a dry
// category voice, like category 0's) lies under the music group, every other
// category under the effects group, so that each volume moves a sound's send
// with its direct sound.
inline constexpr int kMusicCategory = 8;

// At its default (90 of 100) an option volume sets its group 4 dB down
// ((1 - 0.9) x the cue level scale of -40 dB). The folder's sounds carry
// these 4 dB in their own levels, so that at the default volumes they sound
// as loud as they did in the master group.
inline constexpr float kDefaultVolumeDrop = 4.0f;

// The arcade's group carries the default volume's drop in its own level
// (a sample stream's own level is fixed at 0 dB).
inline std::string FolderSoundConfig() {
  std::array<int, 10> groups;
  groups.fill(kEffectsSoundGroup);
  groups[kMusicCategory] = kMusicSoundGroup;
  std::string more = fmt::format("grp{} = grp{} {} 0 0\n", kArcadeSoundGroup, kEffectsSoundGroup, kDefaultVolumeDrop);
  for (int group : {kRaceCarsSoundGroup, kRaceCourseSoundGroup, kRaceThirdSoundGroup}) {
    more += fmt::format("grp{} = grp{} 0 0 0\n", group, kEffectsSoundGroup);
  }
  return vk8test::StandardSoundConfig(groups, more);
}

// The tone in `group`, its level lifted by the default volume's drop.
inline vk8test::ToneEntry InSoundGroup(int group, vk8test::ToneEntry tone) {
  tone.soundGroup = group;
  tone.level += kDefaultVolumeDrop;
  return tone;
}

}  // namespace gamefolder
