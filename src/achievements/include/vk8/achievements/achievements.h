// The game's achievements: the rows the overlays show (the runtime's
// achievements with their unlock state), their export for the launcher
// ("achievements/list.txt" and "achievements/icons/<image>.png" in the user
// data folder), the achievements list opened by the achievements key, and
// the unlock pop-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "rex/system/achievement_manager.h"
#include "rex/ui/overlay_dialogs.h"

namespace rex {
class Runtime;
}

namespace vk8 {

// The application's parts the module works with, as they are now; any may
// be null.
struct AppParts {
  rex::ui::ImGuiDrawer* imgui_drawer = nullptr;
  rex::ui::ImmediateDrawer* immediate_drawer = nullptr;
  rex::Runtime* runtime = nullptr;
};

// One achievement as the overlays and the export show it.
struct AchievementRow {
  rex::system::AchievementInfo info;
  // Windows file time; 1: unlocked with no time recorded; 0: locked.
  uint64_t unlock_time = 0;
  bool online_only = false;
  bool secret = false;
};

// The achievements that need online play, which this program does not
// offer.
inline constexpr uint32_t kOnlineOnlyAchievements[] = {2, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 34, 36};

// Keeps the function (asked again at every use) and makes the list the
// achievements action.
void InstallAchievements(std::function<AppParts()> parts);
// Closes the list and drops the function.
void UninstallAchievements();

// The runtime's achievements in its order, the online-only ones last; none
// without a runtime with a kernel.
std::vector<AchievementRow> BuildRows();

// The export runs at the next pop-up frame: at start and after every unlock.
void RequestAchievementExport();
// Writes the list and the missing icons when an export was requested.
void RunPendingAchievementExport();

// An image of the title data block that is a PNG icon: its image id and
// where its bytes lie in the block.
struct TitleDataIcon {
  uint32_t image_id = 0;
  size_t offset = 0;
  uint32_t size = 0;
};
// The icons of a title data block of `size` bytes (at most
// rex::system::kTitleDataSize are looked at); none when the tables do not
// fit. Nothing beyond the block is read.
std::vector<TitleDataIcon> TitleDataIcons(const uint8_t* block, size_t size);

// Opens the achievements list (the rows with their totals, scrolled with the
// keys, the controllers and the mouse; closed with B, Y, Back, the two
// overlay keys, Backspace or Y), when none is open. Nothing opens without a
// drawer or a runtime with a kernel.
void ShowAchievementList();
// The open list, or null.
rex::ui::ImGuiDialog* OpenAchievementList();

// The unlock pop-up on the drawer (null without one; also named
// CreatePopupDialog): each achievement
// notice slides up at the bottom centre for 5.75 s, one after the other,
// each with the unlock sound. Each frame it also does the module's
// background work: the unlock callback, the export and the preview
// (vk8_preview_achievement).
std::unique_ptr<rex::ui::AchievementNotificationDialog> MakeUnlockPopup(rex::ui::ImGuiDrawer* drawer);

}  // namespace vk8
