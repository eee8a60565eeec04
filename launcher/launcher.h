// VK8 Launcher: the state record `app` and the routines of its window, pages
// and commands. Everything here runs on the UI thread.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "disc_image/disc.h"
#include "settings.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/window.h"

#ifndef VK8_GAME_EXECUTABLE_SHA256_TEXT
#define VK8_GAME_EXECUTABLE_SHA256_TEXT ""
#endif

namespace launcher {

using namespace win;

// Control identifiers.
enum : int {
  kTabFirst = 100,  // 100-104: Display, Controls, Achievements, DLC, Troubleshooting
  kPlay = 120,
  kSave = 121,
  kRestoreDefaults = 122,
  kOpenLogs = 123,
  kOpenSaveData = 124,
  kDetailedLog = 125,
  kStatus = 126,
  kStop = 127,
  kCopyAgain = 128,
  kAchievementList = 129,
  kUnlockSound = 130,
  kContentList = 131,
  kAddContentFiles = 132,
  kAddContentFolder = 133,
  kOpenContentFolder = 134,
  kContentNote = 135,
};

// Colours (COLORREF 0x00BBGGRR; ARGB 0xAARRGGBB for the anti-aliased drawing).
inline constexpr COLORREF kBackground = 0xEEF3F1;
inline constexpr COLORREF kPageWhite = 0xFFFFFF;
inline constexpr COLORREF kBannerDark = 0x1D1916;
inline constexpr COLORREF kSeparator = 0xCEDAD5;
inline constexpr COLORREF kProgressFill = 0x008A4E;
inline constexpr COLORREF kText = 0x26231E;
inline constexpr COLORREF kNoteText = 0x6E685F;
inline constexpr COLORREF kDisabledText = 0xA9A49C;
inline constexpr COLORREF kTabActive = 0xFFFFFF;
inline constexpr COLORREF kTabHover = 0xECEAE6;
inline constexpr COLORREF kTabOther = 0xB6B1A9;
inline constexpr COLORREF kAccent = 0x2EF5BF;

// The launcher's answer to WM_USER, so that another program can tell this
// window is the launcher's ("VK8L").
inline constexpr LRESULT kIdentification = 0x564B384C;
// The byte size of the game's shipped opening movie, a build setting; the
// movie and the art cache beside it are used only at this size. 0 accepts
// a movie of any size.
#ifndef VK8_OPENING_MOVIE_BYTES
#define VK8_OPENING_MOVIE_BYTES 0
#endif
inline constexpr uint64_t kOpeningMovieBytes = VK8_OPENING_MOVIE_BYTES;
// The size the launcher checks: kOpeningMovieBytes (tests set another).
extern uint64_t opening_movie_bytes;
// The art cache's first 8 bytes.
inline constexpr char kArtMagic[8] = {'V', 'K', '8', 'A', 'R', 'T', '1', '\0'};

// A result of the art thread (WM_APP + 2): two stills, 4 bytes per pixel.
struct ArtResult {
  int32_t still1_width = 0, still1_height = 0;
  std::vector<uint8_t> still1;
  int32_t still2_width = 0, still2_height = 0;
  std::vector<uint8_t> still2;
};

struct App {
  HINSTANCE instance = nullptr;
  HWND main = nullptr;
  std::array<HWND, 5> pages{};
  int32_t page = 0;
  std::map<int32_t, HWND> controls;
  std::set<HWND> notes;
  HWND hovered = nullptr;
  int32_t dpi = 96;
  int32_t banner = 208;  // DIPs, never below 84
  HBRUSH white_brush = nullptr, background_brush = nullptr;
  HFONT message_font = nullptr, heading_font = nullptr, tab_font = nullptr, play_font = nullptr;
  std::string display_face;
  HDC banner_dc = nullptr;
  HBITMAP banner_bitmap = nullptr;
  std::unique_ptr<gdiplus::Bitmap> user_picture;
  int32_t still1_width = 0, still1_height = 0;
  std::vector<uint8_t> still1;
  int32_t still2_width = 0, still2_height = 0;
  std::vector<uint8_t> still2;
  int32_t setup_state = 0;  // 0 ready, 1 game files missing, 2 copying
  disc::Progress* copy = nullptr;
  double progress = 0;
  RECT progress_rect;
  bool close_after_stop = false;
  std::string launcher_folder;  // ends in "/"
  std::string game_program;     // empty when not found
  std::string game_folder;      // no trailing "/"
  std::string game_settings_path;
  std::string launcher_settings_path;
  Settings game_settings, launcher_settings;
  std::vector<Entry> baseline;
  bool defaults_requested = false;
  int32_t screen_width = 1920, screen_height = 1080;
  std::array<std::string, 24> bindings;
  bool playstation_names = false;
};

// One row of the key bindings: settings key, Xbox and PlayStation names,
// action hint, default keys (key names separated by commas).
struct Binding {
  const char* key;
  const char* xbox;
  const char* playstation;
  const char* hint;
  const char* defaults;
};
extern const Binding kBindings[24];
// The name of a virtual-key code in the settings file, empty when the key
// cannot be bound.
std::string KeyName(int vk);
// The key the capture window took, empty when cancelled.
extern std::string captured_key;

extern App app;
// Whether the art thread runs (at most one at a time).
extern bool art_loading;

// Start-up: everything before the message loop. Returns the exit code with
// "--save-and-exit", else -1 with the window shown and Play focused.
int StartUp(const std::string& launcher_folder, std::string_view command_line);
// The message loop; the exit code when it ends.
int RunMessageLoop();
// One message of the loop: Ctrl+Tab and Ctrl+Shift+Tab switch pages, the
// rest goes through the dialog navigation or is dispatched.
void HandleLoopMessage(MSG& msg);
// The launcher program: StartUp in the executable's own folder, then the loop.
int wWinMain(std::string_view command_line);
// Frees everything StartUp made (tests run the launcher more than once).
void ShutDown();

// Reads the art cache (".vk8-launcher-art": the magic "VK8ART1", four
// 32-bit sizes, then both stills' pixels) into app; false, with the stills
// untouched, when its header is rejected or a read comes up short.
bool ReadArtCache(const std::string& path);

// Says once in the log that a routine is not built yet ("[stand-in] ...").
void StandIn(const char* what);

// Helpers of the pages.
HWND Ctl(int32_t id);
bool CheckGet(int32_t id);
void SetStatus(std::string_view text);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
HWND Add(HWND parent, std::string_view cls, std::string_view text, DWORD style, int32_t x, int32_t y, int32_t w,
         int32_t h, int32_t id, DWORD exstyle = 0);
HWND AddButton(HWND parent, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id);
HWND AddCombo(HWND parent, int32_t x, int32_t y, int32_t w, int32_t id, const std::vector<std::string>& items);
HWND AddCheck(HWND parent, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t id);
HWND AddNote(HWND parent, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h);
HWND AddHeading(HWND parent, std::string_view text, int32_t y);
int32_t Px(int32_t dip);  // MulDiv(dip, DPI, 96)

void ShowPage(int32_t n);
void LayoutBar();
LRESULT WindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT PageProc(HWND, UINT, WPARAM, LPARAM);
LRESULT HandleCommand(HWND window, WPARAM wParam);
void SoundTest();
std::string UserDataRoot();

// The owner-drawn look.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
HFONT MakeFont(int32_t size);
void DrawButton(const DRAWITEMSTRUCT& item);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM, uintptr_t, uintptr_t);
void PaintMainWindow(HWND hwnd);

// The digest of the supported disc's default.xex (64 upper-case hex
// digits), a build setting; empty passes no digest.
inline constexpr const char kGameExecutableSha256[] = VK8_GAME_EXECUTABLE_SHA256_TEXT;
// What the copy checks against: kGameExecutableSha256, null when it is empty
// (tests set their image's digest).
extern const char* expected_executable_digest;
// Makes the next copy thread fail to start (tests).
extern bool fail_next_copy_thread;

// Routines of the pages (some in their least forms until their pages come).
void BuildDisplayPage(HWND page);
void BuildControlsPage(HWND page);
void RefreshBindList();
void ChangeKey(bool add);
void ClearKey();
void ResetKeys();
LRESULT CaptureProc(HWND, UINT, WPARAM, LPARAM);
void StoreInto(Settings& game, Settings& launcher_settings);
void RestoreDefaults();
void UpdateEnabledStates();
// The commands of the Display and Controls pages; false when not theirs.
bool SettingsPageCommand(int id, uint16_t code);
void KeyListDoubleClicked(const NMHDR& nm);
// Starts a program (an argument vector, no shell) in the launcher folder
// and waits for it while dispatching the launcher's messages. False when
// it could not start, or when a WM_QUIT came first (posted again). A
// signal that ended it gives 128 + the signal's number.
bool RunAndWait(const std::vector<std::string>& commandLine, uint32_t* exitCode);
// The process id RunAndWait started last (tests signal it).
extern std::atomic<int> last_started_process;
// The number of sound output devices (SDL's); tests put their own in.
extern std::function<int()> audio_output_devices;
// The program that opens a folder for the user (tests name none).
extern std::string folder_opener;
// Shows a folder: xdg-open, else its path in the status line.
void OpenFolder(const std::string& folder);
// Shows the folder of a file the same way.
void OpenFolderOf(const std::string& file);
// The banner (banner.cpp).
// Paints the banner bitmap from the art held and redraws the main window.
void ComposeBanner();
// Starts the art thread when the banner lacks art and the movie is usable.
void LoadArtInBackground();
// Waits until no art thread runs.
void WaitForArtThread();
// Whether the opening movie is a regular file of the expected size.
bool MovieUsable(const std::string& path);
// The art thread: the stills of the movie, the cache written, WM_APP + 2
// posted to the owner. Its parameter is owned by it.
uint32_t ArtThread(void* parameter);
// The picture and logo of a movie file (null without a picture).
std::unique_ptr<ArtResult> MakeArt(const std::string& movie);
// The 872 x 80 logo keyed out of a 1280 x 720 still (blue, green, red, x);
// returns how many of its pixels are more than half covered.
int32_t CutLogo(const uint8_t* still, std::vector<uint8_t>* logo);
// The logo of a 1280 x 720 still when 12 to 60 per cent of it is covered
// (else false and no logo).
bool KeyLogo(const uint8_t* still, std::vector<uint8_t>* logo);
// Writes the art cache through path + ".tmp"; false (the temporary file
// removed) when a write fails.
bool WriteArtCache(const std::string& path, const ArtResult& art);
// Draws the image so that it covers (0, 0, w, h), its source rectangle
// centred across and placed at focus_y down, edges mirrored.
void DrawCover(gdiplus::Graphics& g, const gdiplus::Bitmap& image, int32_t w, int32_t h, double focus_y);
// Adds one flat-topped hexagon in the box to the path.
void AddHexagon(gdiplus::GraphicsPath& path, float x, float y, float w, float h);
void RefreshSetup();
void LoadIntoControls();
void RememberBaseline();
bool SaveAll();
void PlaySequence();
void ChooseDiscImage(bool copy_all);
void StopCopy();
bool GameFilesReady();
std::string PickDiscImage();
// Asks a running copy to stop and waits until no copy thread is left.
void WaitForCopyThreads();
// The achievements page (page 2): the list the game program exports.
struct Achievement {
  int32_t id = 0;
  int32_t gamerscore = 0;
  int32_t image = 0;  // the icon is icons/<image>.png
  bool online_only = false;
  bool secret = false;
  uint64_t unlock_time = 0;  // Windows file time (100 ns since 1601, UTC); 0 = locked
  std::u16string name, description, how_to;
  bool operator==(const Achievement&) const = default;
};
struct AchievementsState {
  std::vector<Achievement> items;  // display order
  // Icon number -> its decoded picture, null when it failed (not tried again).
  std::map<int32_t, std::unique_ptr<gdiplus::Bitmap>> icons;
  int64_t list_time = 0;           // list.txt's last-write time (ns) when read
  bool loaded = false;
  int32_t scroll = 0;
  int32_t content_height = 0;
};
extern AchievementsState ach;
// The unlocked line of a card: "Unlocked" and the local date of the
// unlock time (a Windows file time), or "Unlocked" alone for a time below 2
// or one with no local date.
std::string UnlockText(uint64_t unlock_time);
// UserDataRoot + "/achievements/"; empty without a user data folder.
std::string AchievementFolder();
// The achievements of list.txt's text (a byte order mark already dropped),
// online-only ones last; false when the first line is not the list's.
bool ParseAchievementList(std::string_view text, std::vector<Achievement>* items);
// Brings ach up to date with list.txt; true when what the page shows changed.
bool ReloadAchievements();
// Reloads, sets the scroll range and repaints when needed.
void RefreshAchievements();
// Clamps and applies a scroll position in pixels.
void ScrollAchievements(HWND list, int32_t position);
LRESULT AchievementsProc(HWND, UINT, WPARAM, LPARAM);
// The list window (control 129) on the achievements page.
void BuildAchievementsPage(HWND page);

// The DLC page (page 3).
// The content folder: UserDataRoot + "/content/00000001/00000002/packages";
// empty without a user data folder.
std::string ContentFolder();
void BuildDlcPage(HWND page);
// Refills the content list: the content folder's package folders, each by
// its display name from dlc-installed.txt, else by its folder name.
void RefreshDlc();
// Installs files and folders with the game program's install mode and
// shows what it added.
void AddDlc(const std::vector<std::string>& paths);
// The DLC page's commands; false when not theirs.
bool DlcPageCommand(int id, uint16_t code);
// dlc-installed.txt: folder name -> display name (a later line wins).
std::map<std::string, std::string> ReadInstalledNames(std::string_view text);
// What an install run's result file says.
struct DlcResult {
  bool complete = false;  // the header and a done line
  int32_t added = 0, not_added = 0;
  std::string added_list, not_added_list;  // "\n    " before each item
};
DlcResult ReadDlcResult(std::string_view text);
struct DlcOutcome {
  std::string summary;  // the status line
  std::string message;  // the box
  bool warning = false;
};
DlcOutcome DlcOutcomeOf(DlcResult result);
// The install run's argument vector (empty when no path is left), and the
// command-line text its length is counted on.
std::vector<std::string> DlcInstallCommand(const std::vector<std::string>& paths, std::string* command_text);

}  // namespace launcher
