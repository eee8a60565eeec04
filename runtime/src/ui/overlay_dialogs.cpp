/*
 * Draws the runtime's ImGui overlays: frame figures, a log console, a settings editor, a list of
 * unlocked achievements and short notices for new ones; it also decodes achievement icons into SDL
 * textures. The dialogs rebuild their windows in OnDraw from freshly fetched data, so what must
 * outlast a frame, such as half-typed settings or the notice queue, sits in members. An
 * achievement event is queued under a mutex and asks the window for a paint, and the drawing then
 * works through the queue. Icons are cached per renderer, since a texture cannot outlive the
 * renderer that made it.
 */
#include "rex/ui/overlay_dialogs.h"

#include <SDL.h>
#include <fmt/format.h>
#include <png.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "rex/clock.h"
#include "rex/cvar.h"
#include "rex/log_capture_sink.h"
#include "rex/runtime.h"
#include "rex/ui/immediate_drawer.h"
#include "rex/ui/key_binds.h"
#include "rex/ui/window.h"

namespace rex::ui {
namespace {

// Shared by the frame figures and the achievement notice. NoInputs lets clicks pass through to
// what lies below, and NoFocusOnAppearing with NoNav leaves the keyboard focus where it was when a
// notice pops up.
constexpr ImGuiWindowFlags kCornerFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                          ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;

// Levels without a case of their own, info among them, fall to the near-white default.
ImVec4 LevelColour(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug: return {0.6f, 0.6f, 0.6f, 1.0f};
    case spdlog::level::warn: return {1.0f, 0.8f, 0.3f, 1.0f};
    case spdlog::level::err:
    case spdlog::level::critical: return {1.0f, 0.4f, 0.4f, 1.0f};
    default: return {0.95f, 0.95f, 0.95f, 1.0f};
  }
}

}  // namespace

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, FrameStatsProvider provider)
    : ImGuiDialog(drawer), provider_(std::move(provider)) {}

void DebugOverlayDialog::OnDraw(ImGuiIO& io) {
  PlaceInCorner(io, false);
  if (ImGui::Begin("Debug overlay", nullptr, kCornerFlags)) {
    if (provider_) {
      FrameStats stats = provider_();
      ImGui::TextUnformatted(fmt::format("{:.1f} fps", stats.frames_per_second).c_str());
      ImGui::TextUnformatted(fmt::format("{:.2f} ms per frame", stats.frame_time_ms).c_str());
      ImGui::TextUnformatted(fmt::format("{} frames", stats.frames_presented).c_str());
    } else {
      ImGui::TextUnformatted("No frame statistics");
    }
  }
  // ImGui wants an End for each Begin, even when Begin returns false for a collapsed or clipped
  // window, so this call stays outside the if. The other dialogs keep the same shape.
  ImGui::End();
}

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink)
    : ImGuiDialog(drawer), sink_(std::move(sink)) {}

void ConsoleDialog::OnDraw(ImGuiIO& io) {
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * 0.45f), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(drawer()->overlay_style().background_alpha);
  if (ImGui::Begin("Console", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                           ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    if (!sink_) {
      ImGui::TextUnformatted("No log lines are captured");
    } else {
      // Only the lines in view are copied out of the ring (the copy is all
      // that holds its lock) and formatted.
      const LogCaptureSink::Window lines = sink_->Lines();
      // Goes on growing when the ring is full and count stands still: 500 + 1000 = 1500 becomes
      // 501 + 1000 = 1501. Comparing count alone would miss those new lines.
      const uint64_t total = lines.first + lines.count;
      std::vector<LogCaptureSink::Entry> visible;
      ImGuiListClipper clipper;
      clipper.Begin(int(lines.count));
      while (clipper.Step()) {
        // The clipper counts rows from 0 within this window of lines, while the sink goes by
        // running line numbers. With lines.first at 100 and a display range of 10 to 30, first is
        // 110 and shown is 20.
        const uint64_t first = lines.first + uint64_t(clipper.DisplayStart);
        const std::size_t shown = std::size_t(clipper.DisplayEnd - clipper.DisplayStart);
        // CopyLines returns the number of the first line it could still copy. Asked for 110 and
        // answering 113, it makes skipped 3: rows 0 to 2 are drawn empty and row 3 takes
        // visible[0].
        const std::size_t skipped = std::size_t(sink_->CopyLines(first, shown, visible) - first);
        for (std::size_t i = 0; i < shown; ++i) {
          if (i < skipped || i - skipped >= visible.size()) {  // gone from the ring since
            // An empty row still takes up a line's height, so the rows drawn agree with the range
            // the clipper handed out.
            ImGui::TextUnformatted("");
            continue;
          }
          const LogCaptureSink::Entry& entry = visible[i - skipped];
          ImGui::PushStyleColor(ImGuiCol_Text, LevelColour(entry.level));
          ImGui::TextUnformatted(fmt::format("[{}] {}", entry.logger, entry.line).c_str());
          ImGui::PopStyleColor();
        }
      }
      // Follows new lines unless the reader has scrolled up.
      bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
      // ImGui works out the scroll maximum in Begin from the previous frame's content, so a reader
      // at the end still counts as at the bottom although lines have just come in. Without the
      // test on the total, the view would be pulled down in frames that bring nothing new.
      if (total != seen_total_ && at_bottom) ImGui::SetScrollHereY(1.0f);
      seen_total_ = total;
    }
  }
  ImGui::End();
}

SettingsDialog::SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path settings_file)
    : ImGuiDialog(drawer), settings_file_(std::move(settings_file)) {}

void SettingsDialog::OnDraw(ImGuiIO& io) {
  PlaceCentered(io, 640, 480);
  if (ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    // Grouped anew in each frame, so values changed elsewhere show up at once. The map sorts the
    // categories by name, which puts the unnamed one, shown as "Other", first.
    std::map<std::string, std::vector<cvar::FlagEntry>> by_category;
    for (auto& entry : cvar::ListFlags()) by_category[entry.category].push_back(std::move(entry));
    for (auto& [category, entries] : by_category) {
      if (!ImGui::CollapsingHeader(category.empty() ? "Other" : category.c_str())) continue;
      for (const cvar::FlagEntry& entry : entries) {
        const std::string value = entry.get_as_text();
        // Gives each flag its own ImGui ID scope. PopID must run once for each push, so nothing
        // may leave the loop body between the two.
        ImGui::PushID(entry.name.c_str());
        bool set = false;
        std::string new_value;
        if (entry.type == cvar::FlagType::kBoolean) {
          bool on = cvar::ParseBoolean(value);
          if (ImGui::Checkbox(entry.name.c_str(), &on)) {
            set = true;
            new_value = on ? "true" : "false";
          }
        } else {
          // Seeds the buffer from the flag the first time and afterwards returns the one already
          // there, so half-typed text survives from frame to frame. A refused entry goes away by
          // itself: with the flag at "60" and "abc" typed, Change fails, and in the next frame the
          // idle field is set back to "60".
          std::string& text = edits_.try_emplace(entry.name, value).first->second;
          // Applied when typing ends (Enter or leaving the field); while not
          // typed in, the field follows changes made elsewhere.
          ImGui::InputText(entry.name.c_str(), &text, entry.secret ? ImGuiInputTextFlags_Password : 0);
          if (ImGui::IsItemDeactivatedAfterEdit()) {
            set = true;
            new_value = text;
          } else if (!ImGui::IsItemActive()) {
            text = value;
          }
        }
        if (set) Change(entry.name, new_value);
        // IsItemHovered asks about the last widget submitted, so this must come before the "(next
        // start)" label. The "%s" keeps percent signs in the help text literal.
        if (!entry.help.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", entry.help.c_str());
        if (entry.lifecycle == cvar::Lifecycle::kRequiresRestart) {
          ImGui::SameLine();
          ImGui::TextDisabled("(next start)");
        }
        ImGui::PopID();
      }
    }
    if (ImGui::CollapsingHeader("Keys")) {
      for (const BindInfo& bind : ListBinds()) {
        ImGui::TextUnformatted(fmt::format("{:<10} {}", bind.key, bind.description).c_str());
      }
    }
    ImGui::Separator();
    if (ImGui::Button("Save")) Save();
    if (!status_.empty()) {
      ImGui::SameLine();
      ImGui::TextUnformatted(status_.c_str());
    }
  }
  ImGui::End();
}

// Applies the value to the running flag at once; writing it to disk is left to Save. Only accepted
// changes enter changed_, so a refused value leaves nothing to be saved.
bool SettingsDialog::Change(const std::string& name, const std::string& value) {
  if (cvar::SetFlag(name, value)) {
    changed_.insert(name);
    status_.clear();
    return true;
  }
  const auto entry = cvar::FindFlag(name);
  // The value of a secret flag is kept out of the message, which is shown on screen in plain text.
  status_ = entry && entry->secret ? fmt::format("{} does not take that value", name)
                                   : fmt::format("{} does not take '{}'", name, value);
  return false;
}

void SettingsDialog::Save() {
  // Nothing to write: the settings file stays as it is (or absent).
  if (changed_.empty()) {
    status_ = "Nothing changed; nothing was saved";
    return;
  }
  std::string error;
  std::vector<std::string> names(changed_.begin(), changed_.end());
  if (cvar::SaveConfig(settings_file_, names, error)) {
    status_ = fmt::format("Saved to {}", settings_file_.string());
    // The names are dropped only after a successful write, so after a failure another press of
    // Save tries the same set again.
    changed_.clear();
  } else {
    status_ = fmt::format("Not saved: {}", error);
  }
}

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer,
                                                     Runtime* runtime, system::AchievementManager* manager)
    : ImGuiDialog(drawer), manager_(manager) {}

void AchievementsOverlayDialog::OnDraw(ImGuiIO& io) {
  PlaceCentered(io, 480, 360);
  if (ImGui::Begin("Achievements", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    // Without a manager the list is empty, and the window reads the same as when nothing has been
    // unlocked.
    auto unlocked = manager_ ? manager_->UnlockedAchievements() : std::vector<system::AchievementEvent>{};
    if (unlocked.empty()) ImGui::TextUnformatted("No achievement unlocked yet");
    for (const auto& achievement : unlocked) {
      ImGui::TextUnformatted(achievement.name.c_str());
      if (!achievement.description.empty()) ImGui::TextDisabled("%s", achievement.description.c_str());
    }
  }
  ImGui::End();
}

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer,
                                               Runtime* runtime)
    : ImGuiDialog(drawer) {}

void AchievementToastDialog::OnAchievementEvent(const system::AchievementEvent& event) {
  {
    // The lock covers the push alone and is released before the paint request, so no window call
    // runs with the mutex held.
    std::lock_guard lock(mutex_);
    notices_.push_back(event);
  }
  if (drawer()) drawer()->window()->RequestPaint();
}

std::vector<system::AchievementEvent> AchievementToastDialog::notices() const {
  std::lock_guard lock(mutex_);
  return {notices_.begin(), notices_.end()};
}

void AchievementToastDialog::OnDraw(ImGuiIO& io) {
  system::AchievementEvent notice;
  {
    std::lock_guard lock(mutex_);
    const uint64_t now = clock::QueryCounter();
    const auto show_ticks = uint64_t(kShowSeconds * double(clock::QueryFrequency()));
    // A notice's time starts when it is first drawn, not when its event arrived. Once it is up,
    // the notice is popped and the start time reset, so the next one starts its own full time in
    // this same call; three events at once are shown one after another. The unsigned difference is
    // compared in counter ticks: 4 seconds at 1,000 ticks a second would be 4,000.
    if (!notices_.empty() && shown_since_ && now - *shown_since_ >= show_ticks) {
      notices_.pop_front();
      shown_since_.reset();
    }
    // Returns before the paint request at the end, so an empty queue stops asking for frames.
    if (notices_.empty()) return;
    if (!shown_since_) shown_since_ = now;
    // Copied out so that the window can be built after the lock is released.
    notice = notices_.front();
  }
  PlaceInCorner(io, true);
  if (ImGui::Begin("Achievement unlocked", nullptr, kCornerFlags)) {
    ImGui::TextUnformatted("Achievement unlocked");
    ImGui::TextUnformatted(notice.name.c_str());
    if (!notice.description.empty()) ImGui::TextDisabled("%s", notice.description.c_str());
  }
  ImGui::End();
  // Keeps frames coming while a notice shows, so that it goes in time.
  drawer()->window()->RequestPaint();
}

AchievementIconCache::AchievementIconCache(ImmediateDrawer* immediate_drawer, Runtime* runtime)
    : immediate_drawer_(immediate_drawer), runtime_(runtime) {}

AchievementIconCache::~AchievementIconCache() { Forget(); }

void AchievementIconCache::Forget() {
  // Only while their renderer is the drawer's still.
  if (immediate_drawer_ && renderer_ && immediate_drawer_->renderer() == renderer_) {
    for (auto& [id, texture] : textures_)
      if (texture) SDL_DestroyTexture(texture);
  }
  textures_.clear();
}

// Returns the icon's SDL_Texture, decoded on the first request for its id and taken from the map
// afterwards. The cache keeps ownership: the caller must not destroy the texture, nor hold it past
// Forget or a change of renderer.
void* AchievementIconCache::GetIcon(const system::AchievementInfo& info) {
  SDL_Renderer* renderer = immediate_drawer_ ? immediate_drawer_->renderer() : nullptr;
  if (!renderer || !runtime_ || !runtime_->guest_memory()) return nullptr;
  if (renderer != renderer_) {
    // The textures belonged to a renderer that went (and took them along).
    textures_.clear();
    renderer_ = renderer;
  }
  auto found = textures_.find(info.image_id);
  if (found != textures_.end()) return found->second;
  // Inserts a null entry before the work starts, and the reference fills it in on success. A
  // failure below therefore stays in the map too, and later calls for that id return null without
  // decoding again.
  SDL_Texture*& texture = textures_[info.image_id];
  const uint8_t* block = runtime_->guest_memory() + system::kTitleDataAddress;
  const std::optional<system::TitleDataTable> table = system::ReadTitleDataTable(block, system::kTitleDataSize);
  if (!table) return nullptr;
  for (const system::TitleDataEntry& entry : table->entries) {
    if (entry.name_space != system::kTitleDataImages || entry.id != info.image_id) continue;
    // Widened to 64 bits before adding, so the sum cannot wrap at 32 bits and slip past the range
    // check that follows.
    const uint64_t start = uint64_t(table->data_start) + entry.offset;
    if (start + entry.size > system::kTitleDataSize) return nullptr;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, block + start, entry.size)) return nullptr;
    image.format = PNG_FORMAT_RGBA;
    constexpr uint32_t kLargestIcon = 1024;
    // The size comes from the image's own header, so it is bounded before the buffer is allocated:
    // 1024 x 1024 x 4 bytes is 4 MiB at most. This exit has to free the image itself, because
    // libpng does so only when a read fails or finishes.
    if (image.width == 0 || image.height == 0 || image.width > kLargestIcon || image.height > kLargestIcon) {
      png_image_free(&image);
      return nullptr;
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return nullptr;
    // SDL names this format from the highest bits down, so on a little-endian machine its bytes
    // lie in memory as R, G, B, A, the order PNG_FORMAT_RGBA writes.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, int(image.width),
                                int(image.height));
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), int(image.width * 4));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
  }
  return nullptr;
}

}  // namespace rex::ui
