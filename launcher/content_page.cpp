// The DLC page: the installed content from the game program's list and the
// content folder, and adding content by running the game program's install
// mode and reading its result file.
#include <cstdio>
#include <filesystem>

#include "launcher.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// Shown when the page is built, and put back by SetAddingState once an add run has ended.
constexpr const char* kContentNoteText =
    "To remove content, delete its folder (\"Open content folder\"), and take its file out of the DLC folder if it is there.";
constexpr const char* kLogsHint =
    "The log of this attempt is dlc-install.log in the logs folder (Troubleshooting tab, \"Open logs folder\").";
// The longest command line passed on at once.
constexpr size_t kMaxCommandLine = 30000;

// Only wraps the text and escapes nothing, so a double quote inside it would end the quoted part
// early. DlcInstallCommand drops content paths that hold one.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// printf with one or two counts.
std::string Counted(const char* format, int32_t a, int32_t b = 0) {
  // The formats used here are short sentences with at most two counts, well below 128 characters.
  // A longer text would be cut by snprintf, not written past the end.
  char text[128];
  // A format with a single %d leaves b unused, which printf allows.
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

void SetAddingState(bool adding) {
  // Play is disabled together with the two add buttons, so while AddDlc waits these buttons can
  // start neither the game nor a second add run. Each call with true needs a later call with
  // false.
  for (int32_t id : {kAddContentFiles, kAddContentFolder, kPlay}) EnableWindow(Ctl(id), !adding);
  SetWindowText(Ctl(kContentNote),
                adding ? "Adding... a game window opens for a moment and closes again." : kContentNoteText);
}

}  // namespace

std::string ContentFolder() {
  const std::string root = UserDataRoot();
  // An unknown user data root gives an empty string, not a path that would start at "/content".
  // Callers test for empty before using the folder.
  return root.empty() ? std::string() : root + "/content/00000001/00000002/packages";
}

std::map<std::string, std::string> ReadInstalledNames(std::string_view text) {
  std::map<std::string, std::string> names;
  for (const std::string& line : SplitOn(text, '\n')) {
    const std::vector<std::string> fields = SplitOn(Trim(line), '\t');
    // Lines with fewer than two fields or an empty first field are skipped, and further fields are
    // ignored. When a key occurs twice, the later line wins. RefreshDlc looks folder names up by
    // this key.
    if (fields.size() >= 2 && !fields[0].empty()) names[fields[0]] = fields[1];
  }
  return names;
}

DlcResult ReadDlcResult(std::string_view text) {
  DlcResult result;
  const std::vector<std::string> lines = SplitOn(text, '\n');
  bool done = false;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitOn(Trim(line), '\t');
    // The closing line counts only with exactly four fields, so one cut off partway leaves the
    // result incomplete. Its own counts are not used; the totals come from the lines read here.
    if (fields.size() == 4 && fields[0] == "done") {
      done = true;
      continue;
    }
    if (fields.size() < 3) continue;
    if (fields[0] == "installed") {
      ++result.added;
      // Each list entry starts with its own line break, so DlcOutcomeOf can append the whole list
      // straight after "Added:". The line "installed", "A", "B" adds a row showing A.
      result.added_list += "\n    " + fields[1];
    } else if (fields[0] == "refused" || fields[0] == "failed") {
      ++result.not_added;
      // The third field goes first: "refused", "x", "y" is listed as "y: x".
      result.not_added_list += "\n    " + fields[2] + ": " + fields[1];
    }
  }
  // Complete needs both the exact first line and a closing line. The counts and lists gathered
  // above are kept either way, so an interrupted run can still report what it added.
  result.complete = !lines.empty() && Trim(lines[0]) == "VK8-DLC-INSTALL 1" && done;
  return result;
}

// Takes the result by value because an unfinished run adds an entry of its own below. With 2
// added, none refused and no closing line, the summary says 2 were added before it stopped,
// not_added becomes 1, and the message is shown as a warning.
DlcOutcome DlcOutcomeOf(DlcResult result) {
  DlcOutcome outcome;
  if (result.complete) {
    if (result.not_added > 0) {
      outcome.summary = Counted("%d added, %d not added.", result.added, result.not_added);
    } else if (result.added == 1) {
      outcome.summary = Counted("%d content package added.", result.added);
    } else {
      outcome.summary = Counted("%d content packages added.", result.added);
    }
  } else {
    outcome.summary = Counted("Adding content did not finish (%d added before it stopped).", result.added);
    ++result.not_added;
    result.not_added_list +=
        "\n    The game program stopped before it was done. The log of this attempt is dlc-install.log in the logs folder (Troubleshooting tab, \"Open logs folder\").";
  }
  outcome.message = outcome.summary;
  if (result.added > 0) outcome.message += "\n\nAdded:" + result.added_list;
  if (result.not_added > 0) outcome.message += "\n\nNot added:" + result.not_added_list;
  if (result.added > 0) outcome.message += "\n\nThe game looks for added content each time it starts.";
  outcome.warning = result.not_added > 0;
  return outcome;
}

// Builds the same command twice: the returned argument list, one unquoted element per argument,
// and command_text, a quoted single line that AddDlc uses to measure the length. An option added
// to one has to be added to the other. command_text is filled even when the returned list is
// empty.
std::vector<std::string> DlcInstallCommand(const std::vector<std::string>& paths, std::string* command_text) {
  std::string content;
  for (std::string path : paths) {
    // A trailing separator goes; the root stays the root.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path.find('"') != std::string::npos) continue;
    // The paths share one argument, separated by "|": "/a/b/" and "/c" become "/a/b|/c".
    if (!content.empty()) content += '|';
    content += path;
  }
  const std::string log = app.launcher_folder + "logs/dlc-install.log";
  // AddDlc deletes and later reads this same path, so the two places must stay equal.
  const std::string result = app.launcher_folder + "logs/dlc-install-result.txt";
  *command_text = Quoted(app.game_program) + " --game_data_root " + Quoted(app.game_folder) +
                  " --gpu_plugin=xenos --fullscreen=false --log_file " + Quoted(log) + " " +
                  Quoted("--vk8_install_result=" + result) + " " + Quoted("--vk8_install_content=" + content);
  if (content.empty()) return {};
  return {app.game_program,         "--game_data_root", app.game_folder, "--gpu_plugin=xenos", "--fullscreen=false",
          "--log_file",             log,                "--vk8_install_result=" + result,
          "--vk8_install_content=" + content};
}

void BuildDlcPage(HWND page) {
  AddHeading(page, "Downloadable content", 14);
  AddNote(page,
          "If you own downloadable content for Velkaro, you can add it to the game here. Use the content files from "
          "your own Xbox 360's storage. They are in the folder Content\\0000000000000000\\5A1C0E92\\00000002 and have "
          "long names without an extension. The files are only read, and nothing is downloaded.\nYou can also put "
          "them in the DLC folder next to this launcher: the game adds new ones each time it starts.",
          24, 36, 672, 68);
  Add(page, "LISTBOX", "", LBS_NOSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 24, 110, 672, 134, kContentList,
      WS_EX_CLIENTEDGE);
  AddButton(page, "Add content files...", 24, 252, 170, 28, kAddContentFiles);
  AddButton(page, "Add a folder...", 202, 252, 130, 28, kAddContentFolder);
  AddButton(page, "Open content folder", 526, 252, 170, 28, kOpenContentFolder);
  HWND note = AddNote(page, kContentNoteText, 24, 288, 672, 34);
  // AddNote gets no control id here, so the handle is stored under the id that SetAddingState uses
  // to change the text.
  app.controls[kContentNote] = note;
}

void RefreshDlc() {
  HWND list = Ctl(kContentList);
  // Without the list control there is nothing to fill.
  if (!list) return;
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  std::map<std::string, std::string> names;
  const std::string root = UserDataRoot();
  // The names file is optional. If it can't be read the map stays empty and the rows show the
  // folder names instead.
  if (std::string text; !root.empty() && ReadFileUtf8(root + "/dlc-installed.txt", text)) {
    names = ReadInstalledNames(text);
  }
  const std::string folder = ContentFolder();
  bool listed = false;
  if (folder.empty()) {
    EnableWindow(list, false);
  } else {
    std::error_code ec;
    // With an error code the constructor does not throw. A missing or unreadable folder sets ec,
    // the loop is skipped and the placeholder row below is shown.
    fs::directory_iterator it(folder, ec), end;
    bool failed = static_cast<bool>(ec);
    for (; !ec && it != end; it.increment(ec)) {
      // A separate error code, so that one entry whose type can't be read is passed over without
      // ending the loop or marking the listing as failed.
      std::error_code e;
      if (!it->is_directory(e)) continue;
      const std::string name = it->path().filename().string();
      const auto found = names.find(name);
      const std::string shown = found != names.end() ? found->second : name;
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
      listed = true;
    }
    // increment reports its error through ec as well, so it is looked at again after the loop. A
    // listing that broke off keeps the rows it found but is disabled.
    failed = failed || static_cast<bool>(ec);
    EnableWindow(list, !failed && listed);
  }
  if (!listed) {
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("No downloadable content has been added."));
    EnableWindow(list, false);
  }
}

void AddDlc(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // Setup has to be finished first, since the command needs both the game program and the game
  // folder.
  if (app.game_program.empty() || app.setup_state != 0 || !GameFilesReady()) {
    MessageBox(app.main,
               "Set the game up first: the game files have to be copied from your disc image before content can be added.",
               "Velkaro", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (UserDataRoot().empty()) {
    MessageBox(app.main, "The save data folder could not be found.", "Velkaro", MB_OK | MB_ICONERROR);
    return;
  }
  std::error_code ec;
  fs::create_directories(app.launcher_folder + "logs", ec);
  std::string command_text;
  const std::vector<std::string> command = DlcInstallCommand(paths, &command_text);
  // The limit applies to the quoted text, which is longer than the bare arguments because of its
  // quotes and spaces.
  if (command.empty() || command_text.size() > kMaxCommandLine) {
    MessageBox(app.main,
               "That is too many files to pass on at once. Use \"Add a folder...\" and choose the folder they are in.",
               "Velkaro", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::string result_path = app.launcher_folder + "logs/dlc-install-result.txt";
  // A report left by an earlier run must go before the start. Otherwise a run that writes nothing
  // would be taken for the earlier one's outcome.
  fs::remove(result_path, ec);
  SetStatus("Adding downloadable content...");
  SetAddingState(true);
  uint32_t code = 0;
  // The exit code is not evaluated; what was added is judged from the result file alone.
  const bool ran = RunAndWait(command, &code);
  // The main window may be gone by the time the wait ends, so no control is touched before this
  // test.
  if (!IsWindow(app.main)) return;
  SetAddingState(false);
  SetForegroundWindow(app.main);
  std::string text;
  if (!ran || !ReadFileUtf8(result_path, text)) {
    SetStatus("The content could not be added.");
    MessageBox(app.main,
               std::string("The content could not be added: the game program did not report back.\n\nCheck that the "
                           "game itself starts with Play. ") +
                   kLogsHint,
               "Velkaro", MB_OK | MB_ICONWARNING);
    RefreshDlc();
    return;
  }
  const DlcOutcome outcome = DlcOutcomeOf(ReadDlcResult(text));
  SetStatus(outcome.summary);
  // The list is refreshed before the message box, which blocks until it is closed, so the new
  // content is already visible behind it.
  RefreshDlc();
  MessageBox(app.main, outcome.message, "Velkaro", MB_OK | (outcome.warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

// Returns true when the click belonged to this page, even if nothing was chosen. Other
// notifications and ids return false.
bool DlcPageCommand(int id, uint16_t code) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kAddContentFiles: {
      OpenFileRequest request;
      request.owner = app.main;
      request.title = "Choose your Velkaro content files";
      request.filters = {{"All files (*.*)", "*.*"}};
      request.multiple = true;
      // An empty selection ends at the first test in AddDlc, without a message.
      AddDlc(GetOpenFileNames(request));
      return true;
    }
    case kAddContentFolder: {
      OpenFileRequest request;
      request.owner = app.main;
      request.title = "Choose the folder that holds your Velkaro content files";
      if (auto folder = BrowseForFolder(request); folder && !folder->empty()) AddDlc({*folder});
      return true;
    }
    case kOpenContentFolder: {
      const std::string folder = ContentFolder();
      if (!folder.empty() && DirectoryExists(folder)) {
        OpenFolder(folder);
      } else {
        SetStatus("No downloadable content has been added yet.");
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace launcher
