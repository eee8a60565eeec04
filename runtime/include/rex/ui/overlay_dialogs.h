// The framework's overlay dialogs: frame statistics, the log console, the
// settings, the achievements list and the achievement toast.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rex/system/achievement_manager.h"
#include "rex/ui/imgui_drawer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace rex {
class LogCaptureSink;
class Runtime;
}  // namespace rex

namespace rex::ui {

struct FrameStats {
  double frame_time_ms = 0;
  double frames_per_second = 0;
  uint64_t frames_presented = 0;
};
using FrameStatsProvider = std::function<FrameStats()>;

// Frame time, rate and count in a corner.
class DebugOverlayDialog final : public ImGuiDialog {
 public:
  DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatsProvider provider);
  // Switches to another source (empty: none) from the next frame on.
  void SetFrameStatsProvider(FrameStatsProvider provider) { provider_ = std::move(provider); }
  const FrameStatsProvider& frame_stats_provider() const { return provider_; }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  FrameStatsProvider provider_;
};

// The most recent log lines, from the capture sink.
class ConsoleDialog final : public ImGuiDialog {
 public:
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink);

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  std::shared_ptr<LogCaptureSink> sink_;
  uint64_t seen_total_ = 0;
};

// Every registered flag, by category, changed at once while the program runs
// and saved on request into the settings file; and the key binds.
class SettingsDialog final : public ImGuiDialog {
 public:
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path settings_file);

  // Sets a flag as an edit in the dialog does: a value taken is saved by
  // the next Save; one refused is said in the status line. False when refused.
  bool Change(const std::string& name, const std::string& value);
  // The Save button: writes the flags changed here into the settings file,
  // or, when none changed, writes nothing and says so.
  void Save();
  // The status line shown beside the Save button.
  const std::string& status() const { return status_; }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  std::filesystem::path settings_file_;
  std::map<std::string, std::string> edits_;  // text being typed, by flag
  std::set<std::string> changed_;             // flags changed here, to save
  std::string status_;
};

// The achievements unlocked so far.
class AchievementsOverlayDialog final : public ImGuiDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer, Runtime* runtime,
                            system::AchievementManager* manager);

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  system::AchievementManager* manager_;
};

// Shows each achievement notice for a few seconds, one after the other.
class AchievementToastDialog : public ImGuiDialog {
 public:
  static constexpr double kShowSeconds = 5.0;

  AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer, Runtime* runtime);
  void OnAchievementEvent(const system::AchievementEvent& event) override;
  // Notices not yet shown to the end, oldest first.
  std::vector<system::AchievementEvent> notices() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  mutable std::mutex mutex_;
  std::deque<system::AchievementEvent> notices_;
  std::optional<uint64_t> shown_since_;  // clock counter when the front notice first showed
};

// A dialog that shows the runtime's achievement notices (the framework's
// toast factory makes one); Notify is callable from any thread.
class AchievementNotificationDialog : public ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  virtual void Notify(const system::AchievementEvent& event) = 0;
  void OnAchievementEvent(const system::AchievementEvent& event) override { Notify(event); }
};

// The icons of the title's achievements as textures of the immediate
// drawer's renderer, decoded from the PNG images of the title data block on
// first use. An image that is missing or not a PNG libpng can read gives
// none. UI thread.
class AchievementIconCache {
 public:
  AchievementIconCache(ImmediateDrawer* immediate_drawer, Runtime* runtime);
  ~AchievementIconCache();
  AchievementIconCache(const AchievementIconCache&) = delete;
  AchievementIconCache& operator=(const AchievementIconCache&) = delete;
  // The icon's texture (an SDL texture, as Dear ImGui's texture id), or null.
  void* GetIcon(const system::AchievementInfo& info);

 private:
  void Forget();
  ImmediateDrawer* immediate_drawer_;
  Runtime* runtime_;
  SDL_Renderer* renderer_ = nullptr;  // the textures' renderer
  std::map<uint32_t, SDL_Texture*> textures_;  // by image id; null: none
};

}  // namespace rex::ui
