#include "vk8/achievements/achievements.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include <deque>
#include <mutex>

#include <fmt/format.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "rex/cvar.h"
#include "rex/host_flags.h"
#include "rex/host_routines.h"
#include "rex/runtime.h"
#include "rex/system/kernel_state.h"
#include "vk8/overlay_keys/overlay_keys.h"
#include "vk8/unlock_sound/unlock_sound.h"

namespace vk8 {
namespace {

namespace fs = std::filesystem;

rex::cvar::Flag<int32_t> g_preview{0};
rex::cvar::FlagRegistrar g_preview_flag = rex::RegisterHostFlag(g_preview.Entry(
    "vk8_preview_achievement", "VK8",
    "Diagnostic: show the unlock pop-up for the achievement with this number (1 to 36) a few seconds after the game starts. Nothing is unlocked."));

struct Achievements {
  std::function<AppParts()> parts;
  rex::ui::ImGuiDialog* list = nullptr;  // the open list
  // The manager the unlock callback was registered with (once each).
  rex::system::AchievementManager* callback_manager = nullptr;
  double tick_start = 0;  // s; 0 until a tick found the manager
  bool previewed = false;
  std::unique_ptr<rex::ui::AchievementIconCache> icons;
};

// Kept past the exit: the icon cache's textures die with their renderer.
Achievements& State() {
  static Achievements* state = new Achievements;
  return *state;
}

// True at start: the first pop-up frame with a kernel exports.
std::atomic<bool> g_export_pending{true};

constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

rex::system::AchievementManager* Manager(const AppParts& parts) {
  if (!parts.runtime || !parts.runtime->kernel_state()) return nullptr;
  return parts.runtime->kernel_state()->achievement_manager();
}

AppParts CurrentParts() { return State().parts ? State().parts() : AppParts{}; }

bool IsOnlineOnly(uint32_t id) {
  return std::find(std::begin(kOnlineOnlyAchievements), std::end(kOnlineOnlyAchievements), id) !=
         std::end(kOnlineOnlyAchievements);
}

void Log(const std::string& line) {
  if (auto* log = rex::HostLog()) SPDLOG_LOGGER_INFO(log, "{}", line);
}

// Texts are one field of one line: TAB, LF and CR become spaces.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

void ExportIcons(const AppParts& parts, const fs::path& icons) {
  const uint8_t* memory = parts.runtime->guest_memory();
  if (!memory) return;
  const uint8_t* block = memory + rex::system::kTitleDataAddress;
  if (std::memcmp(block, "XDBF", 4) != 0) {
    Log("[achievements] the game's title data is not where it is expected; no icons copied");
    return;
  }
  int written = 0;
  for (const TitleDataIcon& icon : TitleDataIcons(block, rex::system::kTitleDataSize)) {
    const fs::path file = icons / (std::to_string(icon.image_id) + ".png");
    std::error_code error;
    if (fs::is_regular_file(file, error) && fs::file_size(file, error) == icon.size && !error) continue;
    // Through a partial file, as the list: a failed write leaves the old
    // icon whole.
    fs::path part = file;
    part += ".part";
    FILE* out = std::fopen(part.string().c_str(), "wb");
    if (!out) continue;
    const bool ok = std::fwrite(block + icon.offset, 1, icon.size, out) == icon.size;
    if (std::fclose(out) != 0 || !ok) continue;
    fs::rename(part, file, error);
    if (!error) ++written;
  }
  if (written > 0) Log(fmt::format("[achievements] {} icons written to {}", written, icons.string()));
}

void WriteList(const std::vector<AchievementRow>& rows, const fs::path& folder) {
  const fs::path list = folder / "list.txt";
  const fs::path part = folder / "list.txt.part";
  FILE* out = std::fopen(part.string().c_str(), "wb");
  if (!out) return;
  std::string text =
      "VK8-ACHIEVEMENTS 1\n"
      "# id, gamerscore, online only, secret, unlock time (0 = locked), image, name, description, how to earn it\n";
  for (const AchievementRow& row : rows) {
    text += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", row.info.id, row.info.gamerscore,
                        row.online_only ? 1 : 0, row.secret ? 1 : 0, row.unlock_time, row.info.image_id,
                        Field(row.info.name), Field(row.info.description), Field(row.info.how_to_earn));
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !ok) return;  // the partial file stays; the old list is whole
  std::error_code error;
  fs::rename(part, list, error);
  if (error) {
    fs::remove(list, error);
    fs::rename(part, list, error);
  }
}

void Export() {
  const AppParts parts = CurrentParts();
  if (!parts.runtime) return;
  const std::vector<AchievementRow> rows = BuildRows();
  if (rows.empty() || parts.runtime->user_data_root().empty()) return;
  const fs::path folder = parts.runtime->user_data_root() / "achievements";
  const fs::path icons = folder / "icons";
  std::error_code error;
  fs::create_directories(icons, error);
  ExportIcons(parts, icons);
  WriteList(rows, folder);
}

}  // namespace

std::vector<TitleDataIcon> TitleDataIcons(const uint8_t* block, size_t size) {
  size = std::min(size, rex::system::kTitleDataSize);
  std::vector<TitleDataIcon> icons;
  const std::optional<rex::system::TitleDataTable> table = rex::system::ReadTitleDataTable(block, size);
  if (!table) return icons;
  for (const rex::system::TitleDataEntry& entry : table->entries) {
    if (entry.name_space != rex::system::kTitleDataImages || (entry.id >> 32) != 0 || entry.size < 8) continue;
    const uint64_t start = uint64_t(table->data_start) + entry.offset;
    if (start + entry.size > size) continue;
    if (std::memcmp(block + start, kPngSignature, sizeof(kPngSignature)) != 0) continue;
    icons.push_back({uint32_t(entry.id), size_t(start), entry.size});
  }
  return icons;
}

void InstallAchievements(std::function<AppParts()> parts) {
  State().parts = std::move(parts);
  SetAchievementsAction(ShowAchievementList);
}

void UninstallAchievements() {
  auto& state = State();
  delete state.list;
  state.list = nullptr;
  state.icons.reset();
  state.parts = nullptr;
}

std::vector<AchievementRow> BuildRows() {
  rex::system::AchievementManager* manager = Manager(CurrentParts());
  if (!manager) return {};
  std::vector<AchievementRow> rows;
  for (rex::system::AchievementInfo& info : manager->ListAchievements()) {
    AchievementRow row;
    row.unlock_time = manager->GetUnlockTime(info.id);
    if (row.unlock_time == 0 && manager->IsUnlocked(info.id)) row.unlock_time = 1;
    row.online_only = IsOnlineOnly(info.id);
    row.secret = (info.flags & rex::system::kAchievementShownBeforeEarned) == 0;
    row.info = std::move(info);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const AchievementRow& a, const AchievementRow& b) { return !a.online_only && b.online_only; });
  return rows;
}

void RequestAchievementExport() { g_export_pending.store(true); }

void RunPendingAchievementExport() {
  if (g_export_pending.exchange(false)) Export();
}


namespace {

// A text made with a printf format.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof(text), format, args...);
  return text;
}

constexpr ImU32 Rgba(int r, int g, int b, double alpha) { return IM_COL32(r, g, b, int(alpha)); }

// The layout unit: 1 at 720 display lines, never below the size for 480.
float Unit(const ImGuiIO& io) { return std::max(io.DisplaySize.y, 480.0f) / 720.0f; }

ImVec2 TextSize(float size, const std::string& text) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
}

rex::ui::AchievementIconCache* IconCache(const AppParts& parts) {
  auto& state = State();
  if (!state.icons && parts.immediate_drawer && parts.runtime)
    state.icons = std::make_unique<rex::ui::AchievementIconCache>(parts.immediate_drawer, parts.runtime);
  return state.icons.get();
}

// An achievement's icon, or the placeholder: "?" for a locked secret one,
// "G" for one without an icon.
void DrawIcon(ImDrawList* list, const AchievementRow& row, ImVec2 corner, float size, float radius, float fade) {
  const bool locked = row.unlock_time == 0;
  const ImVec2 end(corner.x + size, corner.y + size);
  if (!(locked && row.secret)) {
    const AppParts parts = CurrentParts();
    if (parts.immediate_drawer && parts.runtime) {
      if (void* texture = IconCache(parts)->GetIcon(row.info)) {
        const ImU32 tint = locked ? Rgba(110, 110, 110, 255 * fade) : Rgba(255, 255, 255, 255 * fade);
        list->AddImageRounded(ImTextureID(texture), corner, end, ImVec2(0, 0), ImVec2(1, 1), tint, radius);
        return;
      }
    }
  }
  list->AddRectFilled(corner, end, Rgba(52, 58, 64, 255 * fade), radius);
  const char* letter = locked && row.secret ? "?" : "G";
  const float text_size = size / 2;
  const ImVec2 extent = TextSize(text_size, letter);
  list->AddText(ImGui::GetFont(), text_size,
                ImVec2(corner.x + (size - extent.x) / 2, corner.y + (size - extent.y) / 2),
                Rgba(158, 168, 173, 255 * fade), letter);
}

constexpr double kFadeInSeconds = 0.3, kStillUntilSeconds = 5.3, kShowSeconds = 5.75;
constexpr double kPreviewAfterSeconds = 6;

class Popup final : public rex::ui::AchievementNotificationDialog {
 public:
  using AchievementNotificationDialog::AchievementNotificationDialog;
  void Notify(const rex::system::AchievementEvent& event) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(event);
  }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  void Tick();

  std::mutex mutex_;
  std::deque<rex::system::AchievementEvent> queue_;
  rex::system::AchievementEvent current_;
  bool showing_ = false;
  double show_start_ = 0;
};

void Popup::Tick() {
  auto& state = State();
  const AppParts parts = CurrentParts();
  rex::system::AchievementManager* manager = Manager(parts);
  if (!manager) return;
  const double now = OverlayNowSeconds();
  if (state.callback_manager != manager) {
    // Once for the runtime's kernel (one a process, but tests make more).
    state.callback_manager = manager;
    state.tick_start = 0;
    state.previewed = false;
    manager->RegisterUnlockCallback([](const rex::system::AchievementEvent&) { RequestAchievementExport(); });
  }
  if (state.tick_start == 0) state.tick_start = now;
  RunPendingAchievementExport();
  const int32_t n = g_preview.Get();
  if (n > 0 && !state.previewed && now - state.tick_start > kPreviewAfterSeconds) {
    state.previewed = true;
    if (std::optional<rex::system::AchievementInfo> info = manager->FindAchievement(uint32_t(n))) {
      Log(fmt::format("[achievements] showing the pop-up for {} as a preview", info->name));
      Notify({info->id, info->name, info->description});
    }
  }
}

void Popup::OnDraw(ImGuiIO& io) {
  Tick();
  const double now = OverlayNowSeconds();
  if (!showing_) {
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) {
      current_ = std::move(queue_.front());
      queue_.pop_front();
      showing_ = true;
      show_start_ = now;
      PlayUnlockSound();
    }
  }
  if (!showing_) return;
  const double t = now - show_start_;
  if (t >= kShowSeconds) {
    showing_ = false;
    return;
  }
  double a = 1, s = 0;
  if (t < kFadeInSeconds) {
    a = t / kFadeInSeconds;
    s = 36 * (1 - a) * (1 - a);
  } else if (t > kStillUntilSeconds) {
    a = 1 - (t - kStillUntilSeconds) / (kShowSeconds - kStillUntilSeconds);
  }
  const float m = Unit(io);
  // The achievement as the title data has it, shown as unlocked.
  AchievementRow row;
  if (rex::system::AchievementManager* manager = Manager(CurrentParts())) {
    if (auto info = manager->FindAchievement(current_.achievement_id)) row.info = std::move(*info);
  }
  if (row.info.name.empty()) row.info = {current_.achievement_id, current_.name, current_.description, "", 0, 0, 0};
  row.unlock_time = 1;
  const std::string title = "Achievement unlocked";
  const std::string score = Printf("%uG", row.info.gamerscore);
  const ImVec2 T = TextSize(16 * m, title), G = TextSize(22 * m, score), N = TextSize(22 * m, row.info.name);
  const float icon = 60 * m, h = 80 * m, e = (h - icon) / 2;
  const float text_width = std::max(G.x + 12 * m + N.x, T.x);
  const float w = std::max(e + icon + 18 * m + text_width + 36 * m, 380 * m);
  const float x = (io.DisplaySize.x - w) / 2;
  const float y = io.DisplaySize.y - 92 * m - h + float(s) * m;
  ImDrawList* list = ImGui::GetForegroundDrawList();
  list->AddRectFilled(ImVec2(x, y + 4 * m), ImVec2(x + w, y + h + 4 * m), Rgba(0, 0, 0, 90 * a), h / 2);
  list->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), Rgba(22, 25, 29, 240 * a), h / 2);
  list->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), Rgba(191, 245, 46, 170 * a), h / 2, 0, 2 * m);
  DrawIcon(list, row, ImVec2(x + e, y + e), icon, icon / 2, float(a));
  list->AddCircle(ImVec2(x + e + icon / 2, y + e + icon / 2), icon / 2 + 1.5f * m, Rgba(191, 245, 46, 255 * a), 48,
                  2 * m);
  const float tx = x + e + icon + 18 * m, ty = y + (h - (T.y + 5 * m + G.y)) / 2;
  ImFont* font = ImGui::GetFont();
  list->AddText(font, 16 * m, ImVec2(tx, ty), Rgba(158, 168, 173, 255 * a), title.c_str());
  list->AddText(font, 22 * m, ImVec2(tx, ty + T.y + 5 * m), Rgba(191, 245, 46, 255 * a), score.c_str());
  list->AddText(font, 22 * m, ImVec2(tx + G.x + 12 * m, ty + T.y + 5 * m), Rgba(255, 255, 255, 255 * a),
                row.info.name.c_str());
}

}  // namespace

std::unique_ptr<rex::ui::AchievementNotificationDialog> MakeUnlockPopup(rex::ui::ImGuiDrawer* drawer) {
  if (!drawer) return nullptr;
  return std::make_unique<Popup>(drawer);
}

namespace {

constexpr double kRowsRefreshSeconds = 0.5;
constexpr double kHoldRepeatAfterSeconds = 0.4, kRepeatSeconds = 0.07;
constexpr uint64_t kUnixEpochFileTime = 116'444'736'000'000'000ull;
constexpr ImU32 kAccent = IM_COL32(191, 245, 46, 255);
constexpr ImU32 kDim = IM_COL32(158, 168, 173, 255);
constexpr ImU32 kFaint = IM_COL32(104, 113, 119, 255);

// What a row says at its right: the unlock and its local date, or that it
// needs online play.
std::string StatusText(const AchievementRow& row) {
  if (row.unlock_time != 0) {
    if (row.unlock_time <= kUnixEpochFileTime - 1) return "Unlocked";
    const time_t seconds = time_t((row.unlock_time - kUnixEpochFileTime) / 10'000'000);
    std::tm local{};
    char date[32] = {};
    if (!localtime_r(&seconds, &local) || std::strftime(date, sizeof(date), "%Y-%m-%d", &local) == 0) return "Unlocked";
    return std::string("Unlocked ") + date;
  }
  return row.online_only ? "Online only" : "";
}

void RightAligned(ImDrawList* list, float size, float right, float top, ImU32 colour, const std::string& text) {
  list->AddText(ImGui::GetFont(), size, ImVec2(right - TextSize(size, text).x, top), colour, text.c_str());
}

class ListDialog final : public rex::ui::ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  ~ListDialog() override;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  std::vector<AchievementRow> rows_;
  double rows_time_ = 0;
  float scroll_now_ = 0, scroll_target_ = 0, scroll_applied_ = 0;
  int32_t held_direction_ = 0;
  double hold_start_ = 0, last_held_step_ = 0, last_key_step_ = 0;
};

ListDialog::~ListDialog() {
  OverlayClosed();
  if (State().list == this) State().list = nullptr;
}

void ListDialog::OnDraw(ImGuiIO& io) {
  const double now = OverlayNowSeconds();
  if (rows_.empty() || now - rows_time_ > kRowsRefreshSeconds) {
    rows_ = BuildRows();
    rows_time_ = now;
  }
  // Input: always taken, used once armed.
  const bool armed = OverlayInputArmed();
  const uint32_t presses = TakePadPresses();
  const uint32_t held = HeldPadButtons();
  const std::optional<uint16_t> quit_key = QuitKeyCode(), achievements_key = AchievementsKeyCode();
  const std::vector<OverlayKey> keys = TakeOverlayKeys();
  int32_t steps = 0;
  bool close = false, to_top = false, to_end = false;
  if (armed) {
    if (presses & (pad::kB | pad::kY | pad::kBack)) close = true;
    if (presses & pad::kDpadUp) steps -= 1;
    if (presses & pad::kDpadDown) steps += 1;
    if (presses & (pad::kDpadLeft | pad::kLeftShoulder)) steps -= 4;
    if (presses & (pad::kDpadRight | pad::kRightShoulder)) steps += 4;
    const int32_t direction = (held & pad::kDpadDown) ? 1 : (held & pad::kDpadUp) ? -1 : 0;
    if (direction != held_direction_) {
      held_direction_ = direction;
      hold_start_ = last_held_step_ = now;
    } else if (direction != 0 && now - hold_start_ > kHoldRepeatAfterSeconds && now - last_held_step_ > kRepeatSeconds) {
      last_held_step_ = now;
      steps += direction;
    }
    for (const OverlayKey& key : keys) {
      switch (key.code) {
        case vkey::kPageUp:
        case vkey::kLeft: steps -= 4; break;
        case vkey::kPageDown:
        case vkey::kRight: steps += 4; break;
        case vkey::kEnd: to_end = true; break;
        case vkey::kHome: to_top = true; break;
        case vkey::kUp:
        case vkey::kDown:
          if (key.repeat && now - last_key_step_ < kRepeatSeconds) break;
          steps += key.code == vkey::kUp ? -1 : 1;
          last_key_step_ = now;
          break;
        default:
          if (!key.repeat && ((quit_key && key.code == *quit_key) || (achievements_key && key.code == *achievements_key) ||
                              key.code == vkey::kBackspace || key.code == vkey::kY))
            close = true;
      }
    }
  }
  // Totals; the online-only ones apart.
  int32_t online = 0, total = 0, earned = 0;
  uint32_t total_score = 0, earned_score = 0;
  for (const AchievementRow& row : rows_) {
    if (row.online_only) {
      ++online;
      continue;
    }
    ++total;
    total_score += row.info.gamerscore;
    if (row.unlock_time != 0) {
      ++earned;
      earned_score += row.info.gamerscore;
    }
  }
  const float g = Unit(io);
  const float r = 84 * g, header = 58 * g;
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(8, 10, 12, 175));
  ImGui::SetNextWindowSize(
      ImVec2(std::min(io.DisplaySize.x - 40 * g, 820 * g), std::min(io.DisplaySize.y - 40 * g, 620 * g)));
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10 * g);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 12 * g);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.086f, 0.098f, 0.114f, 0.98f));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, ImVec4(0.30f, 0.34f, 0.37f, 1));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, ImVec4(0.40f, 0.45f, 0.48f, 1));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, ImVec4(0.749f, 0.961f, 0.18f, 1));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoNav;
  ImGui::Begin("##vk8_achievements", nullptr, flags);
  const ImVec2 wp = ImGui::GetWindowPos(), ws = ImGui::GetWindowSize();
  const float wx = wp.x, wy = wp.y, ww = ws.x, wh = ws.y;
  const float c = ww - 60 * g;
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImFont* font = ImGui::GetFont();
  list->AddText(font, 30 * g, ImVec2(wx + 30 * g, wy + 22 * g), IM_COL32_WHITE, "Achievements");
  list->AddRectFilled(ImVec2(wx + 30 * g, wy + 62 * g), ImVec2(wx + 126 * g, wy + 66 * g), kAccent);
  RightAligned(list, 20 * g, wx + ww - 30 * g, wy + 24 * g, IM_COL32_WHITE, Printf("%d of %d earned", earned, total));
  RightAligned(list, 17 * g, wx + ww - 30 * g, wy + 50 * g, kAccent, Printf("%uG of %uG", earned_score, total_score));
  list->AddRectFilled(ImVec2(wx + 30 * g, wy + 84 * g), ImVec2(wx + 30 * g + c, wy + 90 * g), IM_COL32(48, 54, 60, 255),
                      3 * g);
  if (total > 0 && earned > 0) {
    list->AddRectFilled(ImVec2(wx + 30 * g, wy + 84 * g), ImVec2(wx + 30 * g + earned * c / total, wy + 90 * g),
                        kAccent, 3 * g);
  }
  ImGui::SetCursorPos(ImVec2(30 * g, 104 * g));
  ImGui::BeginChild("##rows", ImVec2(c + 18 * g, wh - 104 * g - 46 * g), false, ImGuiWindowFlags_NoNav);
  const float H = ImGui::GetWindowHeight();
  const float content = float(rows_.size()) * r + (online > 0 ? header : 0);
  const float limit = std::max(content - H, 0.0f);
  const float y_now = ImGui::GetScrollY();
  if (std::fabs(y_now - scroll_applied_) > 1.5f) scroll_target_ = scroll_now_ = y_now;
  float target = to_top ? 0 : scroll_target_ + float(steps) * r;
  if (to_end) target = limit;
  target = std::clamp(target, 0.0f, limit);
  scroll_target_ = target;
  scroll_now_ += std::min(io.DeltaTime * 16, 1.0f) * (target - scroll_now_);
  if (std::fabs(target - scroll_now_) < 0.5f) scroll_now_ = target;
  ImGui::SetScrollY(scroll_now_);
  scroll_applied_ = std::floor(scroll_now_);

  ImDrawList* rows_list = ImGui::GetWindowDrawList();
  const float child_top = ImGui::GetWindowPos().y;
  auto visible = [&](float cy, float height) { return cy + height > child_top && cy < child_top + H; };
  bool header_done = false;
  for (const AchievementRow& row : rows_) {
    if (row.online_only && !header_done) {
      header_done = true;
      const ImVec2 at = ImGui::GetCursorScreenPos();
      if (visible(at.y, header)) {
        rows_list->AddText(font, 17 * g, ImVec2(at.x, at.y + 24 * g), kDim,
                           Printf("Need online play, which this version does not have (%d)", online).c_str());
      }
      ImGui::Dummy(ImVec2(c, header));
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float cx = at.x, cy = at.y;
    if (visible(cy, r)) {
      const bool unlocked = row.unlock_time != 0;
      const bool hidden = !unlocked && row.secret;
      const float top = cy + 4 * g, bottom = cy + 80 * g;
      rows_list->AddRectFilled(ImVec2(cx, top), ImVec2(cx + c, bottom),
                               unlocked ? IM_COL32(40, 50, 34, 255) : IM_COL32(34, 39, 44, 255), 8 * g);
      if (unlocked) {
        rows_list->AddRectFilled(ImVec2(cx, top), ImVec2(cx + 4 * g, bottom), kAccent, 8 * g,
                                 ImDrawFlags_RoundCornersLeft);
      }
      DrawIcon(rows_list, row, ImVec2(cx + 16 * g, top + 10 * g), 56 * g, 8 * g, 1);
      const float right = cx + c - 18 * g;
      const std::string score = Printf("%uG", row.info.gamerscore);
      RightAligned(rows_list, 20 * g, right, top + 12 * g, unlocked ? kAccent : kDim, score);
      const std::string status = StatusText(row);
      if (!status.empty()) RightAligned(rows_list, 14 * g, right, top + 42 * g, unlocked ? kAccent : kFaint, status);
      const float x0 = cx + 16 * g + 56 * g + 16 * g;
      const float column_end =
          right - std::max(TextSize(14 * g, status).x, TextSize(20 * g, score).x) - 16 * g;
      rows_list->PushClipRect(ImVec2(x0, top), ImVec2(std::max(column_end, x0), bottom), true);
      const std::string& name = hidden ? std::string("Secret achievement") : row.info.name;
      rows_list->AddText(font, 20 * g, ImVec2(x0, top + 10 * g),
                         unlocked ? IM_COL32_WHITE : IM_COL32(214, 219, 222, 255), name.c_str());
      const std::string description = hidden ? std::string("Keep playing to find out what this one is.")
                                      : (unlocked || row.info.how_to_earn.empty()) ? row.info.description
                                                                                   : row.info.how_to_earn;
      rows_list->AddText(font, 14.5f * g, ImVec2(x0, top + 37 * g),
                         unlocked ? IM_COL32(190, 200, 186, 255) : kDim, description.c_str(), nullptr,
                         std::max(column_end - x0, 1.0f));
      rows_list->PopClipRect();
    }
    ImGui::Dummy(ImVec2(c, r));
  }
  ImGui::EndChild();
  list->AddText(font, 15 * g, ImVec2(wx + 30 * g, wy + wh - 31 * g), kFaint,
                "Up / Down: scroll        B or Esc: back");
  ImGui::End();
  ImGui::PopStyleColor(6);
  ImGui::PopStyleVar(5);
  if (close) Close();
}

}  // namespace

void ShowAchievementList() {
  auto& state = State();
  const AppParts parts = CurrentParts();
  if (!state.parts || !parts.imgui_drawer || state.list || !Manager(parts)) return;
  state.list = new ListDialog(parts.imgui_drawer);
  OverlayOpened();
  Log("[achievements] list opened");
}

rex::ui::ImGuiDialog* OpenAchievementList() { return State().list; }

}  // namespace vk8
