#include "vk8/unlock_sound/unlock_sound.h"

#include <system_error>

#include <spdlog/spdlog.h>

#include "rex/audio/audio_system.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/host_flags.h"
#include "rex/host_routines.h"

namespace vk8 {
namespace {

rex::cvar::Flag<bool> g_achievement_sound{true};
rex::cvar::FlagRegistrar g_achievement_sound_flag = rex::RegisterHostFlag(g_achievement_sound.Entry(
    "vk8_achievement_sound", "VK8",
    "Play a sound when an achievement is unlocked. Put your own achievement.wav next to the launcher to change the sound."));

constexpr const char* kSoundFile = "achievement.wav";

void Log(const char* line) {
  if (auto* log = rex::HostLog()) SPDLOG_LOGGER_INFO(log, "{}", line);
}

}  // namespace

std::optional<std::filesystem::path> FindUnlockSound(const std::filesystem::path& program_folder) {
  if (program_folder.empty()) return std::nullopt;
  for (const std::filesystem::path& candidate :
       {program_folder.parent_path() / kSoundFile, program_folder / kSoundFile, program_folder / "sounds" / kSoundFile}) {
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) return candidate;
  }
  return std::nullopt;
}

void PlayUnlockSoundFrom(const std::filesystem::path& program_folder) {
  if (!g_achievement_sound.Get()) return;
  const std::optional<std::filesystem::path> file = FindUnlockSound(program_folder);
  if (!file) {
    Log("[achievements] no achievement.wav found; the pop-up is silent");
    return;
  }
  if (!rex::audio::PlayWaveFileAsync(*file)) Log("[achievements] the sound could not be played");
}

// The program's own folder (what GetModuleFileNameW gives on the console's
// host) and the runtime's output in the place of PlaySoundW with
// SND_FILENAME | SND_NODEFAULT | SND_ASYNC: the file alone, never a default
// sound, and no wait.
void PlayUnlockSound() { PlayUnlockSoundFrom(rex::filesystem::GetExecutableFolder()); }

}  // namespace vk8
