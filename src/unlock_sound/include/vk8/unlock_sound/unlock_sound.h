// The unlock sound: "achievement.wav" played beside the game's sound when an
// achievement pop-up starts showing (vk8_achievement_sound). The file is
// looked for next to the launcher (the program folder's parent folder), next
// to the program and in the program's "sounds" folder, in that order. UI
// thread.
#pragma once

#include <filesystem>
#include <optional>

namespace vk8 {

// Plays the sound once, without waiting for it; logs when there is none or
// it cannot be played.
void PlayUnlockSound();
// The same for a program in `program_folder` (empty: no folder).
void PlayUnlockSoundFrom(const std::filesystem::path& program_folder);
// The first of the three places that holds "achievement.wav".
std::optional<std::filesystem::path> FindUnlockSound(const std::filesystem::path& program_folder);

}  // namespace vk8
