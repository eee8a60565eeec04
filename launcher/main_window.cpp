// Start-up, the main window with its tab pages and bottom bar, the window
// procedures and the routing of every command.
#include <SDL2/SDL.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "launcher.h"

// Builds the launcher's window, runs its message loop and takes it down again. wWinMain calls
// StartUp, which fills the shared record app with paths, settings, fonts and controls; a result of
// -1 leads into RunMessageLoop, and ShutDown follows in either case. User actions arrive at
// WindowProc or PageProc and meet in HandleCommand, which picks the routine. The art and copy work
// reports back through posted messages whose parameters carry heap objects that ArtArrived and
// CopyFinished take over. Controls are found by number through Ctl, so Add must have registered
// them first.
extern char** environ;

namespace launcher {

App app;
std::string folder_opener = "xdg-open";
bool art_loading = false;

void StandIn(const char* what) {
  // Keeps the texts themselves, so equal texts from different places are printed once in the life
  // of the process.
  static std::set<std::string> said;
  if (said.insert(what).second) std::fprintf(stderr, "[stand-in] %s\n", what);
}

namespace {

const char* const kTabNames[5] = {"Display", "Controls", "Achievements", "DLC", "Troubleshooting"};

// What the Troubleshooting page's last note says.
constexpr const char* kAboutText =
    "This is an unofficial PC build that holds no game data: the game files come from your own disc image, "
    "and the banner picture from the game's opening movie. It is not affiliated with or endorsed by the "
    "game's publisher, who owns the game's trademarks.";

bool ParseScreen(std::string_view command_line, int32_t* w, int32_t* h) {
  size_t at = command_line.find("--screen ");
  if (at == std::string_view::npos) return false;
  // The option's name and its space are 9 characters, so "--screen 1920x1080" leaves "1920x1080".
  // Both outputs stay untouched unless two numbers parse and reach 640 and 480, which lets the
  // caller put its defaults there beforehand.
  std::string rest(command_line.substr(at + 9));
  int a = 0, b = 0;
  if (std::sscanf(rest.c_str(), "%dx%d", &a, &b) != 2) return false;
  if (a < 640 || b < 480) return false;
  *w = a;
  *h = b;
  return true;
}

}  // namespace

// The art cache: a 24-byte header, then the pixels of both stills.
bool ReadArtCache(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t header[24];
  bool ok = std::fread(header, 1, 24, f) == 24 && std::memcmp(header, kArtMagic, 8) == 0;
  int32_t v[4] = {};
  if (ok) {
    std::memcpy(v, header + 8, 16);
    // The first still must exist and be at least 64 on a side; the second may be 0 x 0. The upper
    // bounds are checked before anything is allocated and hold the buffers to 4096 * 4096 * 4 = 64
    // MiB and 4096 * 1024 * 4 = 16 MiB.
    ok = v[0] >= 64 && v[0] <= 4096 && v[1] >= 64 && v[1] <= 4096 && v[2] >= 0 && v[2] <= 4096 && v[3] >= 0 &&
         v[3] <= 1024;
  }
  std::vector<uint8_t> s1, s2;
  if (ok) {
    uint64_t n1 = static_cast<uint64_t>(v[0]) * static_cast<uint64_t>(v[1]) * 4;
    uint64_t n2 = static_cast<uint64_t>(v[2]) * static_cast<uint64_t>(v[3]) * 4;
    s1.resize(n1);
    s2.resize(n2);
    ok = std::fread(s1.data(), 1, n1, f) == n1 && (n2 == 0 || std::fread(s2.data(), 1, n2, f) == n2);
  }
  std::fclose(f);
  if (!ok) return false;  // a short read or a rejected header leaves both stills out
  // The record is changed only from here on, when both stills have been read, so sizes and pixels
  // in app always come from the same file.
  app.still1_width = v[0];
  app.still1_height = v[1];
  app.still1 = std::move(s1);
  app.still2_width = v[2];
  app.still2_height = v[3];
  app.still2 = std::move(s2);
  return true;
}

namespace {

void LoadArtSources() {
  // The first picture that decodes and measures at least 64 x 64 wins; one that fails makes way
  // for the next name. A picture found here also means the cached stills are not loaded.
  for (const char* name : {"launcher-art.png", "launcher-art.jpg", "launcher-art.jpeg", "launcher-art.bmp"}) {
    std::string path = app.launcher_folder + name;
    if (!FileExists(path)) continue;
    std::unique_ptr<gdiplus::Bitmap> picture(gdiplus::Bitmap::FromFile(path));
    if (picture && picture->GetWidth() >= 64 && picture->GetHeight() >= 64) {
      app.user_picture = std::move(picture);
      return;
    }
  }
  if (MovieUsable(app.game_folder + "/opening.sfd")) ReadArtCache(app.game_folder + "/.vk8-launcher-art");
}

// Positions are DIPs within the page, which StartUp makes 720 x 352. The last note ends at 274 +
// 68 = 342, leaving 10 DIPs for anything added below it.
void BuildTroubleshooting(HWND page) {
  AddHeading(page, "Bug reports", 14);
  AddCheck(page, "Record a detailed log the next time I play", 24, 36, 672, kDetailedLog);
  AddNote(page,
          "When the game closes, the log, the exit code, your settings and a short description of this PC (Windows "
          "version, processor, memory, graphics card) are packed into bug-report.zip in the game folder. Nothing is "
          "sent anywhere; you decide who gets the file.",
          24, 60, 540, 50);
  AddButton(page, "Open logs folder", 24, 114, 150, 28, kOpenLogs);
  AddButton(page, "Open save data folder", 182, 114, 176, 28, kOpenSaveData);
  AddHeading(page, "Start over", 154);
  AddButton(page, "Restore default settings", 24, 176, 190, 28, kRestoreDefaults);
  AddButton(page, "Copy game files again...", 222, 176, 190, 28, kCopyAgain);
  AddNote(page,
          "Restoring puts the Display and Controls choices back as they were at first. Copying reads the game files "
          "from your disc image once more. Neither touches save data.",
          24, 210, 540, 34);
  AddHeading(page, "About this build", 252);
  AddNote(page, kAboutText, 24, 274, 540, 68);
}

// Starts a program with an argument vector (no shell) and does not wait;
// a thread reaps it. False when it could not be started.
bool SpawnDetached(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn call
  // has returned. The list has to end with a null pointer.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The process id is captured by value because the thread outlives this call. Waiting for the
  // child keeps it from staying behind as a zombie.
  std::thread([pid] {
    int status;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p(path);
  size_t start = 0;
  // Splits at the colons: "/usr/bin:/bin" gives "/usr/bin", then start = 9 gives "/bin". Empty
  // parts are skipped, so the current folder is not searched by way of them.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

std::string Gb(uint64_t bytes) {
  char buf[32];
  // Divides by 2^30, so 6442450944 bytes read as "6.0".
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / static_cast<double>(1ull << 30));
  return buf;
}

void CopyProgressTick() {
  disc::Progress* p = app.copy;
  if (app.setup_state != 2 || !p) return;
  uint64_t total = p->total.load();
  // A total of 0 would be divided by further down, so the tick waits until the size is known.
  // After a stop request the status line is left as it is.
  if (total == 0 || p->stop.load()) return;
  uint64_t copied = p->copied.load();
  std::string text = "Copying game files: " + Gb(copied) + " of " + Gb(total) + " GB";
  std::string name;
  {
    // The two counters are atomic, but the name is a string and must be copied under the lock.
    std::lock_guard lock(p->lock);
    name = p->current;
  }
  if (!name.empty()) text += "  (" + name + ")";
  // The label is written only when its text differs, which spares it needless repaints.
  if (GetWindowText(Ctl(kStatus)).substr(0, 255) != text) SetStatus(text);
  app.progress = static_cast<double>(copied) / static_cast<double>(total);
  InvalidateRect(app.main, &app.progress_rect, false);
}

void CopyFinished(WPARAM code, LPARAM text_param) {
  // The message hands over the string, and this pointer frees it on each of the ways out below.
  std::unique_ptr<std::string> detail(reinterpret_cast<std::string*>(text_param));
  KillTimer(app.main, 1);
  // The timer is stopped first, and the null pointer turns away a tick already waiting in the
  // queue. The copy's thread must not touch its Progress once it has posted this message.
  delete app.copy;
  app.copy = nullptr;
  // Second half of closing during a copy: WindowProc set the flag and asked for the stop, and the
  // window goes now that the copy has ended.
  if (app.close_after_stop) {
    DestroyWindow(app.main);
    return;
  }
  RefreshSetup();
  std::string message;
  // Codes 1, 3, 4 and 8 include those ReadTree returns. 0 and 1 end here without a box, the
  // failures share the status line and box below, and an unknown code shows nothing new.
  switch (code) {
    case 0:
      SetStatus("The game files are ready. Press Play.");
      LoadArtInBackground();
      SetFocus(Ctl(kPlay));
      return;
    case 1: SetStatus("Copying stopped. Choose the disc image again to carry on from where it stopped."); return;
    case 2: message = "The file could not be opened. Is it still being downloaded or used by another program?"; break;
    case 3: message = "This file is not an Xbox 360 game disc image: no game was found in it."; break;
    case 4:
      message = "The disc image is damaged: its list of files is broken, so nothing was copied. Make a new copy of the disc image.";
      break;
    case 5: message = "The disc image contains a file name that cannot be used on this PC, so nothing was copied."; break;
    case 6:
      message =
          "This is a different game, or a different version of Velkaro, than this build was made for. It only works "
          "with the USA disc (title ID 5A1C0E92).\n\nNothing was copied.";
      break;
    case 7: {
      unsigned long long needed = 0, free_bytes = 0;
      // The detail holds two byte counts: "6442450944 1073741824" is shown as 6.0 GB needed and
      // 1.0 GB free. Without a detail both stay 0.
      if (detail) std::sscanf(detail->c_str(), "%llu %llu", &needed, &free_bytes);
      message = "There is not enough free disk space for the game files: " + Gb(needed) +
                " GB are needed, and the drive this folder is on has " + Gb(free_bytes) +
                " GB free.\n\nFree some space, or move this folder to another drive, and choose the disc image again.";
      break;
    }
    case 8:
      message = "The disc image could not be read to the end. It may be damaged or incomplete.\n\nFiles copied so far are kept; choosing a good image carries on from there.";
      break;
    case 9:
      message = "A game file could not be written:\n" + (detail ? *detail : std::string()) +
                "\n\nIs this folder read-only, or still inside the zip? Extract the package to a normal folder first.";
      break;
    default: return;
  }
  SetStatus("The game files were not copied. Choose the disc image to try again.");
  MessageBox(app.main, message, "Velkaro", MB_OK | MB_ICONWARNING);
}

void ArtArrived(LPARAM param) {
  std::unique_ptr<ArtResult> result(reinterpret_cast<ArtResult*>(param));
  // Cleared even when no result came, since the flag tells whether an art thread runs.
  art_loading = false;
  // Art that the launcher already holds, from the user's own picture or the cache, is kept and the
  // late result is dropped.
  if (result && !app.user_picture && app.still1.empty()) {
    app.still1_width = result->still1_width;
    app.still1_height = result->still1_height;
    app.still1 = std::move(result->still1);
    app.still2_width = result->still2_width;
    app.still2_height = result->still2_height;
    app.still2 = std::move(result->still2);
    ComposeBanner();
  }
}

HWND g_audio_owner = nullptr;
// 0 means no device is open.
SDL_AudioDeviceID g_audio = 0;

}  // namespace

// "Open": xdg-open with the folder, else the path in the status line.
void OpenFolder(const std::string& folder) {
  if (!folder_opener.empty() && OnPath(folder_opener.c_str()) && SpawnDetached({folder_opener, folder})) return;
  SetStatus(folder);
}

// ---- Helpers ----------------------------------------------------------------

int32_t Px(int32_t dip) { return MulDiv(dip, app.dpi, 96); }

HWND Ctl(int32_t id) {
  // Looked up with find, because operator[] would add a null entry for an unknown number.
  auto it = app.controls.find(id);
  return it == app.controls.end() ? nullptr : it->second;
}

bool CheckGet(int32_t id) { return SendMessage(Ctl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetStatus(std::string_view text) { SetWindowText(Ctl(kStatus), text); }

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a file counts, and so does anything else that is not a
  // folder.
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HWND Add(HWND parent, std::string_view cls, std::string_view text, DWORD style, int32_t x, int32_t y, int32_t w,
         int32_t h, int32_t id, DWORD exstyle) {
  // Callers give DIPs and the conversion to pixels happens here, so a value already in pixels
  // would be scaled twice.
  HWND c = CreateWindowEx(exstyle, cls, text, style | WS_CHILD | WS_VISIBLE, Px(x), Px(y), Px(w), Px(h), parent, id);
  SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(app.message_font), 0);
  // Labels pass 0 and stay out of the map. A number used twice would leave Ctl finding the later
  // control.
  if (id > 0) app.controls[id] = c;
  return c;
}

HWND AddButton(HWND parent, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id) {
  HWND b = Add(parent, "BUTTON", text, BS_OWNERDRAW | WS_TABSTOP, x, y, w, h, id);
  // BS_OWNERDRAW brings the drawing requests to DrawButton; the subclass adds the hover tracking
  // that DrawButton relies on.
  SetWindowSubclass(b, ButtonProc, 1, 0);
  return b;
}

HWND AddCombo(HWND parent, int32_t x, int32_t y, int32_t w, int32_t id, const std::vector<std::string>& items) {
  // For a drop-down list the height of 240 includes the opened list, not just the closed box.
  HWND c = Add(parent, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, x, y, w, 240, id);
  for (const std::string& item : items) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  return c;
}

HWND AddCheck(HWND parent, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t id) {
  return Add(parent, "BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP, x, y, w, 22, id);
}

HWND AddNote(HWND parent, std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h) {
  HWND n = Add(parent, "STATIC", text, SS_NOPREFIX, x, y, w, h, 0);
  // PageProc looks handles up in this set to give notes their paler text colour.
  app.notes.insert(n);
  return n;
}

HWND AddHeading(HWND parent, std::string_view text, int32_t y) {
  HWND h = Add(parent, "STATIC", text, SS_NOPREFIX, 24, y, 672, 20, 0);
  SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(app.heading_font), 0);
  return h;
}

void ShowPage(int32_t n) {
  // Set before the tabs are invalidated, because DrawButton compares app.page with the tab's
  // number to place the accent bar. n must be 0 to 4, the index of a page.
  app.page = n;
  if (n == 2) RefreshAchievements();
  if (n == 3) RefreshDlc();
  for (int32_t i = 0; i < 5; ++i) ShowWindow(app.pages[static_cast<size_t>(i)], i == n ? SW_SHOW : SW_HIDE);
  for (int32_t i = 0; i < 5; ++i) InvalidateRect(Ctl(kTabFirst + i), nullptr, false);
}

void LayoutBar() {
  int32_t b = app.banner;
  HWND play = Ctl(kPlay), save = Ctl(kSave), stop = Ctl(kStop), status = Ctl(kStatus);
  std::string text = app.setup_state != 0 ? "Choose disc image..." : "Play";
  SetWindowText(play, text);
  // A memory DC is enough for measuring; the font must be selected first or the width would be
  // that of the default font.
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, app.play_font);
  SIZE s;
  GetTextExtentPoint32(dc, text, &s);
  DeleteDC(dc);
  // Play: its text in the Play font plus 64 DIPs, at least 134 DIPs.
  int32_t play_w = std::max(Px(134), s.cx + Px(64));
  // All positions follow from the right edge, 720 - 24 = 696. With a short text at 96 DPI, Play is
  // 134 wide and starts at 562, and Save starts at 562 - 12 - 88 = 462. A longer text pushes Save
  // and the status line to the left.
  int32_t right = Px(696);
  int32_t play_left = right - play_w;
  MoveWindow(play, play_left, Px(b + 366), play_w, Px(48), true);
  int32_t save_left = play_left - Px(12) - Px(88);
  MoveWindow(save, save_left, Px(b + 374), Px(88), Px(32), true);
  int32_t stop_left = right - Px(88);
  MoveWindow(stop, stop_left, Px(b + 374), Px(88), Px(32), true);
  int32_t status_right;
  // While copying, Stop replaces Play and Save, and copying again is disabled so that a second
  // copy cannot be asked for. The status line shrinks from 50 to 20 DIPs, which leaves room for
  // the progress bar from 396 to 404 below the banner.
  if (app.setup_state == 2) {
    ShowWindow(play, SW_HIDE);
    ShowWindow(save, SW_HIDE);
    ShowWindow(stop, SW_SHOW);
    EnableWindow(Ctl(kCopyAgain), false);
    status_right = stop_left - Px(20);
    MoveWindow(status, Px(24), Px(b + 366), status_right - Px(24), Px(20), true);
  } else {
    ShowWindow(play, SW_SHOW);
    ShowWindow(save, SW_SHOW);
    ShowWindow(stop, SW_HIDE);
    EnableWindow(Ctl(kCopyAgain), true);
    status_right = save_left - Px(16);
    MoveWindow(status, Px(24), Px(b + 366), status_right - Px(24), Px(50), true);
  }
  app.progress_rect = RECT{Px(24), Px(b + 396), status_right, Px(b + 404)};
  RECT client;
  GetClientRect(app.main, &client);
  // The band spans the whole bottom bar, so traces of controls that moved or were hidden are
  // painted over.
  RECT band{0, Px(b + 352), client.right, Px(b + 428)};
  RedrawWindow(app.main, &band, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

std::string UserDataRoot() {
  // The game program's own rule for its default user data folder.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the home folder is used
  // instead.
  if (xdg && *xdg == '/') return std::string(xdg) + "/vk8_zareda";
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 when there is no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r also returns 0 when the user has no entry; the null result tells the two apart.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
      home = result->pw_dir;
  }
  // Callers must test for the empty string, or paths built on it would start at the file system's
  // root.
  if (home.empty()) return {};
  return home + "/.local/share/vk8_zareda";
}

void SoundTest() {
  std::string program_folder;
  // Keeps the trailing slash, so the names below can be appended directly.
  if (!app.game_program.empty()) program_folder = app.game_program.substr(0, app.game_program.find_last_of('/') + 1);
  std::vector<std::string> candidates{app.launcher_folder + "achievement.wav"};
  if (!program_folder.empty()) {
    candidates.push_back(program_folder + "achievement.wav");
    candidates.push_back(program_folder + "sounds/achievement.wav");
  }
  for (const std::string& path : candidates) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    // Played asynchronously: queued on an SDL audio device that stays open
    // until the next sound.
    if (g_audio) SDL_CloseAudioDevice(g_audio);
    g_audio = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) {
      // With no callback in the spec, SDL plays what is queued. The device opens paused and has to
      // be started, and the queue holds its own copy of the samples, so the WAV buffer can be
      // freed at once.
      g_audio = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
      if (g_audio) {
        SDL_QueueAudio(g_audio, buffer, length);
        SDL_PauseAudioDevice(g_audio, 0);
      }
      SDL_FreeWAV(buffer);
    }
    g_audio_owner = app.main;
    SetStatus("Playing " + path.substr(path.find_last_of('/') + 1) + ".");
    return;
  }
  SetStatus("No achievement.wav was found.");
}

// ---- Window procedures --------------------------------------------------------

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_ACTIVATE:
      // A nonzero low word means the window became active. The user may be returning from the
      // game, so the list is brought up to date.
      if (LOWORD(wParam) != 0 && app.page == 2) RefreshAchievements();
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: PaintMainWindow(hwnd); return 0;
    case WM_CLOSE:
      if (app.setup_state == 2 && app.copy) {
        constexpr const char* kQuestion =
            "The game files are still being copied. Stop and close?\n\nFiles copied so far are kept: choosing the disc image again later carries on from there.";
        int answer = MessageBox(hwnd, kQuestion, "Velkaro", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        // The question box runs its own message loop, so CopyFinished may have deleted app.copy
        // while it was open. The state is therefore tested again before the stop.
        if (answer == IDYES && app.setup_state == 2 && app.copy) {
          app.close_after_stop = true;
          StopCopy();
        }
        // The window stays open for now; after a Yes, CopyFinished destroys it.
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_DRAWITEM: DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return 1;
    // Claims the erasing as done, because PaintMainWindow covers the whole client area and an
    // erase before it would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NOTIFY:
      if (lParam) KeyListDoubleClicked(*reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_COMMAND: return HandleCommand(hwnd, wParam);
    case WM_TIMER:
      if (wParam == 1) CopyProgressTick();
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, kBackground);
      SetTextColor(dc, kText);
      return reinterpret_cast<LRESULT>(app.background_brush);
    }
    case WM_MOUSEWHEEL:
      // The wheel message goes to the focused window, often not the list, so it is passed on while
      // the achievements page shows.
      if (app.page == 2 && Ctl(kAchievementList)) return SendMessage(Ctl(kAchievementList), msg, wParam, lParam);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_USER: return kIdentification;
    case WM_APP + 2: ArtArrived(lParam); return 0;
    case WM_APP + 3: CopyFinished(wParam, lParam); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT c;
      GetClientRect(hwnd, &c);
      FillRect(reinterpret_cast<HDC>(wParam), &c, app.white_brush);
      return 1;
    }
    case WM_DRAWITEM: DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return 1;
    // Controls on a page notify their parent, the page, so notifications and commands are handed
    // to the main window's routines.
    case WM_NOTIFY: return WindowProc(app.main, msg, wParam, lParam);
    case WM_COMMAND: return HandleCommand(app.main, wParam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, kPageWhite);
      SetTextColor(dc, app.notes.count(reinterpret_cast<HWND>(lParam)) ? kNoteText : kText);
      return reinterpret_cast<LRESULT>(app.white_brush);
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT HandleCommand(HWND window, WPARAM wParam) {
  uint16_t code = HIWORD(wParam);
  int32_t id = LOWORD(wParam);
  // The page routines come first because they also take codes other than clicks, such as a changed
  // selection, which the test below drops.
  if (SettingsPageCommand(id, code)) return 0;
  if (DlcPageCommand(id, code)) return 0;
  if (code != BN_CLICKED) return 0;
  if (id >= kTabFirst && id < kTabFirst + 5) {
    ShowPage(id - kTabFirst);
    return 0;
  }
  switch (id) {
    case kPlay:
      if (app.setup_state == 1) ChooseDiscImage(false);
      // The state is read again, so a choice that leaves it at 0 goes on to play from the same
      // click. During a copy, state 2, neither call is made.
      if (app.setup_state == 0) PlaySequence();
      break;
    case kSave: SaveAll(); break;
    case kOpenLogs: {
      std::string logs = app.launcher_folder + "logs";
      std::error_code ec;
      // The error code is not looked at: an existing folder is no error, and OpenFolder is called
      // either way.
      std::filesystem::create_directories(logs, ec);
      OpenFolder(logs);
      break;
    }
    case kOpenSaveData: {
      std::string root = UserDataRoot();
      if (!root.empty() && DirectoryExists(root))
        OpenFolder(root);
      else
        SetStatus("There is no save data yet. The folder is created the first time the game runs.");
      break;
    }
    case kStop: StopCopy(); break;
    case kCopyAgain:
      if (MessageBox(app.main,
                     "This copies all the game files from your disc image again and replaces the ones in the game "
                     "folder (about 6 GB). Save data and settings are not touched.\n\nChoose the disc image now?",
                     "Velkaro", MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        ChooseDiscImage(true);
      break;
    case kUnlockSound: SoundTest(); break;
    default: break;
  }
  return 0;
}

// ---- Routines of later pages, least forms -----------------------------------

void OpenFolderOf(const std::string& file) { OpenFolder(file.substr(0, file.find_last_of('/'))); }

// ---- Start-up -----------------------------------------------------------------

int StartUp(const std::string& launcher_folder, std::string_view command_line) {
  // Paths.
  app.launcher_folder = launcher_folder;
  // Code throughout the launcher appends names directly to this path, so the slash must be there.
  if (app.launcher_folder.empty() || app.launcher_folder.back() != '/') app.launcher_folder += '/';
  // Paths and settings are emptied first because StartUp can run more than once in a process.
  app.game_program.clear();
  for (const char* rel : {"bin/vk8_zareda", "vk8_zareda", "../src/vk8_zareda"}) {
    std::string p = app.launcher_folder + rel;
    if (FileExists(p)) {
      app.game_program = p;
      break;
    }
  }
  // Both settings files lie beside the game program: with "bin/vk8_zareda" found they are in
  // "bin/", and without a program in the launcher's own folder.
  std::string settings_folder =
      app.game_program.empty() ? app.launcher_folder : app.game_program.substr(0, app.game_program.find_last_of('/') + 1);
  app.game_settings_path = settings_folder + "vk8_zareda.toml";
  app.launcher_settings_path = settings_folder + "vk8_launcher.ini";
  // Stays the choice when neither folder below exists, so the path is never empty.
  app.game_folder = app.launcher_folder + "game";
  for (const char* rel : {"game", "../game"})
    if (DirectoryExists(app.launcher_folder + rel)) {
      app.game_folder = app.launcher_folder + rel;
      break;
    }
  // Screen size, then the command line's override.
  app.screen_width = GetSystemMetrics(SM_CXSCREEN);
  app.screen_height = GetSystemMetrics(SM_CYSCREEN);
  // The result can be ignored: a missing or rejected option leaves the two sizes just read in
  // place.
  ParseScreen(command_line, &app.screen_width, &app.screen_height);
  // Settings.
  std::string text;
  app.game_settings.entries.clear();
  app.launcher_settings.entries.clear();
  if (ReadFileUtf8(app.game_settings_path, text)) app.game_settings.Parse(text);
  text.clear();
  if (ReadFileUtf8(app.launcher_settings_path, text)) app.launcher_settings.Parse(text);
  // DPI and fonts.
  app.dpi = std::max(96, GetDeviceCaps(nullptr, LOGPIXELSX));
  if (app.dpi <= 95) app.dpi = 96;
  LOGFONT message = GetMessageFontLogFont();
  app.message_font = CreateFontIndirect(message);
  LOGFONT heading = message;
  heading.lfWeight = FW_BOLD;
  app.heading_font = CreateFontIndirect(heading);
  // Must be settled before MakeFont, which takes the face from app. The message font's own face is
  // the fallback.
  app.display_face = message.lfFaceName;
  if (FontFamilyExists("Bahnschrift"))
    app.display_face = "Bahnschrift";
  else if (FontFamilyExists("Segoe UI"))
    app.display_face = "Segoe UI";
  app.tab_font = MakeFont(15);
  app.play_font = MakeFont(21);
  app.white_brush = CreateSolidBrush(kPageWhite);
  app.background_brush = CreateSolidBrush(kBackground);
  // Window classes.
  WNDCLASS main_class;
  main_class.lpfnWndProc = WindowProc;
  main_class.lpszClassName = "VK8Launcher";
  RegisterClass(main_class);
  // Static, so later runs of StartUp reuse one brush; ShutDown does not free it and must not.
  static HBRUSH face = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
  WNDCLASS capture_class;
  capture_class.lpfnWndProc = CaptureProc;
  capture_class.lpszClassName = "VK8KeyCapture";
  capture_class.hbrBackground = face;
  RegisterClass(capture_class);
  WNDCLASS page_class;
  page_class.lpfnWndProc = PageProc;
  page_class.lpszClassName = "VK8Page";
  RegisterClass(page_class);
  WNDCLASS achievements_class;
  achievements_class.lpfnWndProc = AchievementsProc;
  achievements_class.lpszClassName = "VK8Achievements";
  RegisterClass(achievements_class);
  // Geometry: client 720 x (banner + 428) DIPs; a work area too low
  // shrinks the banner.
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT work;
  GetWorkArea(&work);
  app.banner = 208;
  RECT outer;
  // The first pass measures the full window and takes any excess height from the banner; the
  // second measures again with the new banner. At 96 DPI an excess of 71 pixels gives 208 - 71 - 1
  // = 136, the extra 1 covering rounding. The banner stops at 84, so on a very low screen the
  // window can still be too tall.
  for (int pass = 0; pass < 2; ++pass) {
    outer = RECT{0, 0, Px(720), Px(app.banner + 428)};
    AdjustWindowRectEx(&outer, style, false, WS_EX_CONTROLPARENT);
    int32_t excess = (outer.bottom - outer.top) - (work.bottom - work.top);
    if (pass == 0 && excess > 0)
      app.banner = std::max(84, app.banner - MulDiv(excess, 96, app.dpi) - 1);
    else
      break;
  }
  int32_t ow = outer.right - outer.left, oh = outer.bottom - outer.top;
  int32_t free_w = (work.right - work.left) - ow, free_h = (work.bottom - work.top) - oh;
  // Without room to centre, the window starts at the work area's edge, which keeps its title bar
  // within reach.
  int32_t x = free_w > 1 ? work.left + free_w / 2 : work.left;
  int32_t y = free_h > 1 ? work.top + free_h / 2 : work.top;
  app.main = CreateWindowEx(WS_EX_CONTROLPARENT, "VK8Launcher", "Velkaro", style, x, y, ow, oh, nullptr, 0);
  if (!app.main) return 1;
  LoadArtSources();
  // Tabs along the banner's bottom 40 DIPs.
  int32_t tab_x = Px(12);
  HDC measure = CreateCompatibleDC(nullptr);
  SelectObject(measure, app.tab_font);
  for (int32_t i = 0; i < 5; ++i) {
    // Created with a placeholder size, since AddButton takes DIPs while the width comes from the
    // measured text in pixels. Each tab is its text plus 24 DIPs and starts where the last one
    // ended.
    HWND tab = AddButton(app.main, kTabNames[i], 0, 0, 10, 10, kTabFirst + i);
    SIZE s;
    GetTextExtentPoint32(measure, kTabNames[i], &s);
    int32_t w = s.cx + Px(24);
    MoveWindow(tab, tab_x, Px(app.banner - 40), w, Px(40), true);
    tab_x += w;
  }
  DeleteDC(measure);
  // Pages.
  for (int32_t i = 0; i < 5; ++i)
    app.pages[static_cast<size_t>(i)] =
        CreateWindowEx(WS_EX_CONTROLPARENT, "VK8Page", "", WS_CHILD | WS_CLIPCHILDREN, 0, Px(app.banner), Px(720),
                       Px(352), app.main, 0);
  // The order of the pages must match kTabNames and the tab numbers, because ShowPage uses one
  // index for both.
  BuildDisplayPage(app.pages[0]);
  BuildControlsPage(app.pages[1]);
  BuildAchievementsPage(app.pages[2]);
  HWND unlock = AddButton(app.pages[2], "Play the unlock sound", 506, 10, 170, 26, kUnlockSound);
  // Raises the button above the list window, which was made earlier on the same page, without
  // moving or resizing it.
  SetWindowPos(unlock, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  BuildDlcPage(app.pages[3]);
  BuildTroubleshooting(app.pages[4]);
  // Bottom bar.
  int32_t b = app.banner;
  // Starting positions only; LayoutBar works out the real ones from the Play text and the setup
  // state.
  Add(app.main, "STATIC", "", SS_NOPREFIX, 24, b + 366, 400, 50, kStatus);
  AddButton(app.main, "Save", 462, b + 374, 88, 32, kSave);
  AddButton(app.main, "Play", 562, b + 366, 134, 48, kPlay);
  AddButton(app.main, "Stop", 608, b + 374, 88, 32, kStop);
  ComposeBanner();
  ShowPage(0);
  RefreshSetup();
  LoadIntoControls();
  // Comes after the controls have been filled, so that the baseline describes the loaded settings
  // rather than empty controls.
  RememberBaseline();
  // Leaves before the art thread starts and the window is shown, so a run with this option stays
  // invisible.
  if (command_line.find("--save-and-exit") != std::string_view::npos) return SaveAll() ? 0 : 1;
  LoadArtInBackground();
  ShowWindow(app.main, SW_SHOW);
  UpdateWindow(app.main);
  SetFocus(Ctl(kPlay));
  // Tells wWinMain to enter the message loop; any value from 0 up is an exit code.
  return -1;
}

void HandleLoopMessage(MSG& msg) {
  // A negative key state means the key is down. The active window is checked so that the shortcut
  // does not switch pages behind a message box or the key capture window.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 &&
      GetActiveWindow() == app.main) {
    // Adding 4 modulo 5 steps back without going negative: from page 0 to 4, and from 3 to 2.
    int32_t next = GetKeyState(VK_SHIFT) < 0 ? (app.page + 4) % 5 : (app.page + 1) % 5;
    ShowPage(next);
    // Moves the focus to the new tab, since it might otherwise stay on a control of the page just
    // hidden.
    SetFocus(Ctl(kTabFirst + next));
    return;
  }
  // Handles Tab, the arrow keys and Enter among the controls; a message it has taken must not be
  // dispatched a second time.
  if (!IsDialogMessage(app.main, &msg)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

int RunMessageLoop() {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) HandleLoopMessage(msg);
  // Reached when WM_QUIT arrives or GetMessage fails; the code carried by WM_QUIT is not used.
  return 0;
}

int wWinMain(std::string_view command_line) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the current folder stands in for the program's own.
  std::string folder = ec ? std::string("./") : exe.parent_path().string() + "/";
  int code = StartUp(folder, command_line);
  if (code < 0) code = RunMessageLoop();
  ShutDown();
  return code;
}

void ShutDown() {
  if (g_audio) SDL_CloseAudioDevice(g_audio);
  g_audio = 0;
  g_audio_owner = nullptr;
  // Both waits come before the window and app are taken down, because the threads' results are
  // addressed to that window.
  WaitForCopyThreads();
  WaitForArtThread();
  art_loading = false;
  // Normally the user has already closed the window; IsWindow keeps it from being destroyed twice.
  // Remaining controls go with it, before the fonts they use are deleted.
  if (app.main && IsWindow(app.main)) DestroyWindow(app.main);
  // The DC goes before the bitmap, which cannot be deleted while selected.
  if (app.banner_dc) DeleteDC(app.banner_dc);
  if (app.banner_bitmap) DeleteObject(app.banner_bitmap);
  for (void* o : {static_cast<void*>(app.message_font), static_cast<void*>(app.heading_font),
                  static_cast<void*>(app.tab_font), static_cast<void*>(app.play_font),
                  static_cast<void*>(app.white_brush), static_cast<void*>(app.background_brush)})
    if (o) DeleteObject(o);
  // Still set when a copy's closing message was never dispatched; otherwise null, which delete
  // accepts.
  delete app.copy;
  // Resetting the record clears the handles just freed, so a second StartUp or ShutDown does not
  // meet stale ones.
  app = App{};
  ach = AchievementsState{};
}

}  // namespace launcher
