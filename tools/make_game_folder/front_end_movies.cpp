#include "front_end_movies.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>

#include <fmt/format.h>

#include "game/achievements/achievement_table.h"
#include "game/front_end/message_screen.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/selection_screen.h"
#include "game/front_end/status_screen.h"
#include "game/front_end/screen_text.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/image_data/map_menu_data.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/online_lobby.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_companions.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "achievement_data.h"
#include "course_scene.h"
#include "image_files.h"
#include "race_texts.h"
#include "ui_movie_builder.h"

namespace {

using vk8test::UiMovieBuilder;

// The font texts: the title, then the labels.
constexpr int32_t kTitleText = 30;
constexpr const char* kLabels[] = {"Race", "Two players", "Attract race", "Showcase", "Map", "Records", "Event race",
                                   "Time trial", "Save", "Arcade", "Garage", "Online"};
constexpr const char* kButtonNames[] = {"race",       "two_players", "attract", "showcase", "map",    "records",
                                        "event_race", "time_trial",  "save",    "arcade",   "garage", "online"};
constexpr uint32_t kButtonCount = uint32_t(std::size(kButtonNames));
static_assert(kButtonCount == kMenuButtonCount);
// The buttons stand in a grid of two columns: Race, Two players, Attract
// race, Showcase, Map and Event race down the left; right of them Save,
// Online, Garage, Arcade, Records and Time trial. Up and down move along a
// column, left and right across a row.
constexpr uint32_t kAttractButton = 2, kShowcaseButton = 3, kMapButton = 4, kRecordsButton = 5, kEventRaceButton = 6,
                   kTimeTrialButton = 7, kSaveButton = 8, kArcadeButton = 9, kGarageButton = 10, kOnlineButton = 11;
constexpr uint32_t kMenuGridRows = 6;
constexpr uint32_t kMenuGrid[kMenuGridRows][2] = {{0, kSaveButton},
                                                  {1, kOnlineButton},
                                                  {kAttractButton, kGarageButton},
                                                  {kShowcaseButton, kArcadeButton},
                                                  {kMapButton, kRecordsButton},
                                                  {kEventRaceButton, kTimeTrialButton}};
struct MenuGridPlace {
  uint32_t row, column;
};
constexpr MenuGridPlace MenuGridPlaceOf(uint32_t button) {
  for (uint32_t row = 0; row < kMenuGridRows; ++row) {
    for (uint32_t column = 0; column < 2; ++column) {
      if (kMenuGrid[row][column] == button) return {row, column};
    }
  }
  return {kMenuGridRows, 0};
}
constexpr bool EveryButtonInTheGrid() {
  for (uint32_t button = 0; button < kButtonCount; ++button) {
    if (MenuGridPlaceOf(button).row == kMenuGridRows) return false;
  }
  return true;
}
static_assert(EveryButtonInTheGrid());
// The right column's labels stand this far right of the left one's.
constexpr float kRightColumnShift = 240;
constexpr uint16_t kTitleFace = 0, kLabelFace = 1;
constexpr const char* kFocusSoundName = "menu_00004";
// The sound of the Map button's press, as the map opens: menu cue 20011,
// the map's mix (group 1) of the menu's layered cue set.
constexpr const char* kMapCueSoundName = "menu_20011";
// The menu's music: menu cue 20001, the main menu's mix (group 0) of the
// layered cue set, started as the menu's movie starts.
constexpr const char* kMenuCueSoundName = "menu_20001";
// The keys the pad's B and START post to a movie.
constexpr uint32_t kBackKey = 0x66, kStartKey = 0x7A;
// The keys the pad's up and down post (beside their navigate events).
constexpr uint32_t kUpKey = 0x77, kDownKey = 0x78;
// The keys of X and Y (the records screen's race slots, the result
// screen's leaderboard and rating) and of the right shoulder.
constexpr uint32_t kSaveRaceKey = 0x73, kLoadRaceKey = 0x65, kRightShoulderKey = 0x62;
// The script's names the movies read: the native object and its members
// (SetOption sends a command, SetText binds a movie reference,
// EndTransition broadcasts the shared variables).
constexpr const char* kNativeObjectName = "movie";
constexpr const char* kSetOptionName = "SetOption";
constexpr const char* kGetOptionName = "GetOption";
constexpr const char* kSelectItemName = "SelectItem";
constexpr const char* kSetTextName = "SetText";
constexpr const char* kSetRangeValueName = "SetRangeValue";
constexpr const char* kEndTransitionName = "EndTransition";
// The global object's name: the host reads a movie's variables there.
constexpr const char* kGlobalName = "_global";
// Script opcodes: get a variable (context slot 24), set a member (slot 26),
// call a method (the second continue-at opcode) and drop the top value
// (slot 7).
constexpr uint32_t kOpGetVariable = game::kOpForwardToScript + 6;
constexpr uint32_t kOpSetMember = game::kOpForwardToScript + 8;
constexpr uint32_t kOpCallMethod = game::kOpContinueAt + 1;
constexpr uint32_t kOpDropValue = game::kOpForwardToScript + 1;
// Greater than (slot 42): the value below the top greater than the top.
constexpr uint32_t kOpGreaterThan = game::kOpForwardToScript + 23;
static_assert(game::kForwardedScriptSlots[6] == 24 && game::kForwardedScriptSlots[8] == 26 &&
              game::kForwardedScriptSlots[1] == 7 && game::kForwardedScriptSlots[23] == 42);
static_assert(game::kContinueAtSlots[1] == 57);
// The forwarding opcode of a script context slot.
constexpr uint32_t ScriptSlotOp(uint32_t slot) {
  for (uint32_t i = 0; i < std::size(game::kForwardedScriptSlots); ++i) {
    if (game::kForwardedScriptSlots[i] == slot) return game::kOpForwardToScript + i;
  }
  return game::kOpEnd;
}
// A member's value, the sum and difference of two values, "less than" and
// "and".
constexpr uint32_t kOpGetMember = ScriptSlotOp(25), kOpAdd = ScriptSlotOp(29), kOpSubtract = ScriptSlotOp(30),
                   kOpLessThan = ScriptSlotOp(41), kOpLogicalAnd = ScriptSlotOp(46);
static_assert(kOpGetMember != game::kOpEnd && kOpAdd != game::kOpEnd && kOpSubtract != game::kOpEnd &&
              kOpLessThan != game::kOpEnd && kOpLogicalAnd != game::kOpEnd);
// Sizes in whole units: their packed decimal is the text's alignment (0x32:
// centred on x, bottom at y; 0x24: left at x, centred on y).
constexpr uint16_t kTitleSize = 32, kLabelSize = 24;
constexpr uint32_t kWhite = 0xFFFFFFFF, kLabelColour = 0xFFE08CFF;

// A text field's name carries its text number after its first four
// characters.
std::string TextFieldName(int32_t text) { return fmt::format("text{}", text); }
// The face's measure as the box width: the text is drawn unscaled.
int16_t FaceMeasure(uint16_t face) { return int16_t(game::kScreenTextFaceSizes[face]); }

void AppendWord(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (24 - 8 * i)));
}

// A text field's record: its name (name table 2), box width, size in
// twentieths, colour and the text number as its payload.
std::vector<uint8_t> TextRecord(uint32_t name, int16_t width, uint16_t size, uint32_t rgba, int32_t text) {
  std::vector<uint8_t> r(28, 0);
  for (int i = 0; i < 4; ++i) r[i] = uint8_t(name >> (24 - 8 * i));
  r[10] = uint8_t(uint16_t(width) >> 8);
  r[11] = uint8_t(width);
  r[20] = uint8_t(size >> 8);
  r[21] = uint8_t(size);
  for (int i = 0; i < 4; ++i) r[24 + i] = uint8_t(rgba >> (24 - 8 * i));
  AppendWord(r, uint32_t(text));
  return r;
}

// A focus item: its button id, its up, down, left and right neighbours (-1
// none); no commands.
std::array<uint8_t, 36> FocusItem(int32_t button, int32_t up, int32_t down, int32_t left = -1, int32_t right = -1) {
  std::vector<uint8_t> bytes;
  AppendWord(bytes, uint32_t(button));
  for (int32_t neighbour : {up, down, left, right}) {
    AppendWord(bytes, uint32_t(neighbour));
    AppendWord(bytes, 0xFFFFFFFFu);
  }
  std::array<uint8_t, 36> item{};
  std::copy(bytes.begin(), bytes.end(), item.begin());
  return item;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// An action block of opcode words.
std::vector<uint8_t> Code(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) AppendWord(bytes, w);
  return bytes;
}

// A pushed value: {push type, value}.
using Pushed = std::pair<uint32_t, uint32_t>;
Pushed Integer(int32_t value) { return {game::kPushInteger, uint32_t(value)}; }
Pushed Text(UiMovieBuilder& b, const char* text) { return {game::kPushWord, uint32_t(b.Symbol(game::kScriptNameSymbols, text))}; }

void Push(std::vector<uint32_t>& code, const std::vector<Pushed>& values) {
  code.push_back(game::kOpPush);
  code.push_back(uint32_t(8 * values.size()));
  for (const auto& [type, value] : values) {
    code.push_back(type);
    code.push_back(value);
  }
}

// A call of the native object's member, its result dropped (the script's
// operand stack: the arguments last first, their count, the object, the
// member's name).
// With `on_stack` arguments already pushed (the last ones, last first)
// before the given ones; the result kept when `keep`.
void CallNative(UiMovieBuilder& b, std::vector<uint32_t>& code, const char* member, std::vector<Pushed> arguments,
                int32_t on_stack = 0, bool keep = false) {
  std::vector<Pushed> values(arguments.rbegin(), arguments.rend());
  values.push_back(Integer(int32_t(arguments.size()) + on_stack));
  values.push_back(Text(b, kNativeObjectName));
  Push(code, values);
  code.push_back(kOpGetVariable);
  Push(code, {Text(b, member)});
  code.push_back(kOpCallMethod);
  if (!keep) code.push_back(kOpDropValue);
}

std::vector<uint32_t> WhenAvailable(UiMovieBuilder& b, int32_t value, const std::vector<uint32_t>& then,
                                    const std::vector<uint32_t>& otherwise = {});

// A group character of one image item that shows the movie's next image
// (the texture of the same slot in its texture list) whole, `width` x
// `height` from its placement's origin.
uint32_t ImageCharacter(UiMovieBuilder& b, int16_t width, int16_t height, uint32_t identity) {
  const uint32_t image = b.Image(width, height, 0);
  std::vector<uint8_t> item;
  for (uint32_t w : {1u, uint32_t(game::kGroupItemImage), 0u, identity, image, 0u}) AppendWord(item, w);
  for (float f : {0.0f, 0.0f, float(width), float(height)}) AppendWord(item, std::bit_cast<uint32_t>(f));
  return b.Character(game::kCharacterGroup, item);
}

// A movie's texture list: its first word 0, the count, one entry per PNG
// {its file's offset, its slot (the image index of the movie's image
// records), a word not read}, then the files, each 16-byte aligned: "K8T",
// the image file kind, its key (the screen gives its own), the size, then
// the PNG. Padded to 16 bytes.
std::vector<uint8_t> TextureList(const std::vector<std::vector<uint8_t>>& pngs) {
  std::vector<uint8_t> head;
  AppendWord(head, 0);
  AppendWord(head, uint32_t(pngs.size()));
  head.resize(8 + 12 * pngs.size(), 0);
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    head.resize((head.size() + 15) & ~std::size_t(15), 0);
    const uint32_t at = uint32_t(head.size());
    for (int k = 0; k < 4; ++k) {
      head[8 + 12 * i + k] = uint8_t(at >> (24 - 8 * k));
      head[8 + 12 * i + 4 + k] = uint8_t(uint32_t(i) >> (24 - 8 * k));
    }
    AppendWord(head, 0x4B385400);
    AppendWord(head, 1u << 16);
    AppendWord(head, 0x4000000 + uint32_t(i));
    AppendWord(head, uint32_t(pngs[i].size()));
    head.insert(head.end(), pngs[i].begin(), pngs[i].end());
  }
  head.resize((head.size() + 15) & ~std::size_t(15), 0);
  return head;
}

// A small image of one colour (red, green, blue, alpha bytes), which an
// image item stretches over its box.
std::vector<uint8_t> SolidPng(uint32_t rgba) {
  constexpr uint32_t kSide = 8;
  const uint32_t argb = (rgba & 0xFF) << 24 | rgba >> 8;
  std::vector<uint8_t> pixels;
  for (uint32_t i = 0; i < kSide * kSide; ++i) {
    for (int k = 0; k < 4; ++k) pixels.push_back(uint8_t(argb >> (24 - 8 * k)));
  }
  return vk8test::EncodePng(kSide, kSide, pixels);
}


// Code that runs `then` when the truth on top of the stack holds, else
// `otherwise` (the truth decides a jump over a jump past `then`).
void AppendChoice(std::vector<uint32_t>& code, const std::vector<uint32_t>& then, const std::vector<uint32_t>& otherwise) {
  code.insert(code.end(), {game::kOpIf, uint32_t(4 * (otherwise.size() + 2))});
  code.insert(code.end(), otherwise.begin(), otherwise.end());
  code.insert(code.end(), {game::kOpJump, uint32_t(4 * then.size())});
  code.insert(code.end(), then.begin(), then.end());
}

// Code that leaves a truth on the stack (`condition`), then `then` when it
// holds, else `otherwise`.
std::vector<uint32_t> Branch(std::vector<uint32_t> condition, const std::vector<uint32_t>& then,
                             const std::vector<uint32_t>& otherwise = {}) {
  AppendChoice(condition, then, otherwise);
  return condition;
}

// Code that runs `then` only when the value query `value` answers non-zero.
std::vector<uint32_t> WhenAvailable(UiMovieBuilder& b, int32_t value, const std::vector<uint32_t>& then,
                                    const std::vector<uint32_t>& otherwise) {
  std::vector<uint32_t> code;
  CallNative(b, code, kGetOptionName, {Integer(value)}, 0, true);
  AppendChoice(code, then, otherwise);
  return code;
}

// Code that runs `then` when the value query `value` answers more than
// `floor`, else `otherwise`.
std::vector<uint32_t> WhenAbove(UiMovieBuilder& b, int32_t value, int32_t floor, const std::vector<uint32_t>& then,
                                const std::vector<uint32_t>& otherwise) {
  std::vector<uint32_t> code;
  CallNative(b, code, kGetOptionName, {Integer(value)}, 0, true);
  Push(code, {Integer(floor)});
  code.push_back(kOpGreaterThan);
  AppendChoice(code, then, otherwise);
  return code;
}

// The press of a menu button: its commands, then its selection code set on
// the global object, broadcast and the busy movie function; nothing while
// its value query says it is not available.
// The selection of a press: its selection code set on the global object,
// broadcast and the busy movie function.
void AppendSelection(UiMovieBuilder& b, std::vector<uint32_t>& code, int32_t selection_code) {
  Push(code, {Text(b, kGlobalName)});
  code.push_back(kOpGetVariable);
  Push(code, {Text(b, game::kSelectionCodeVariable), Integer(selection_code)});
  code.push_back(kOpSetMember);
  CallNative(b, code, kEndTransitionName, {});
  code.push_back(game::kOpHostCommand);
  code.push_back(uint32_t(b.Symbol(game::kFunctionNames, game::kBusyFunctionValue)));
}

// A press's screen changes: the movies it takes off the screen and puts on,
// and the children it sends to a label.
void AppendPress(UiMovieBuilder& b, std::vector<uint32_t>& code, const MenuPress& press) {
  for (const int32_t n : press.unbinds) CallNative(b, code, kSelectItemName, {Integer(n)});
  for (const MenuBind& m : press.binds) CallNative(b, code, kSetTextName, {Text(b, m.movie), Integer(m.reference)});
  for (const MenuChildLabel& l : press.childLabels) {
    CallNative(b, code, kSetRangeValueName, {Integer(l.reference), Text(b, l.child), Text(b, l.label)});
  }
}

// A press that waits (`wait_id`: its waiting child) starts the child instead
// of selecting.
std::vector<uint8_t> PressCode(UiMovieBuilder& b, const MenuPress& press, int32_t wait_id = -1) {
  std::vector<uint32_t> code;
  if (press.query != 0) CallNative(b, code, kGetOptionName, {Integer(press.query)});
  for (const MenuCommand& c : press.commands) CallNative(b, code, kSetOptionName, {Integer(c.command), Integer(c.argument)});
  AppendPress(b, code, press);
  if (press.waitFor != 0) {
    code.insert(code.end(), {game::kOpSetTargetPath, 1, uint32_t(wait_id), game::kOpGotoFrame, 1, game::kOpPlay,
                             game::kOpSetTargetPath, 0});
  } else if (press.selectionCode != 0 && press.otherWhen != 0) {
    std::vector<uint32_t> other, selection;
    AppendSelection(b, other, press.otherCode);
    AppendSelection(b, selection, press.selectionCode);
    const std::vector<uint32_t> choice = WhenAvailable(b, press.otherWhen, other, selection);
    code.insert(code.end(), choice.begin(), choice.end());
  } else if (press.selectionCode != 0) {
    AppendSelection(b, code, press.selectionCode);
  }
  if (press.available != 0) code = WhenAvailable(b, press.available, code);
  code.push_back(game::kOpEnd);
  return Code(code);
}

std::string MainMovie() {
  UiMovieBuilder b;
  const MenuTextPlace place = FrontEndMenuLayout()[0];
  b.Name("main_title").Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  const std::vector<MenuTextPlace> info = FrontEndInfoLayout();
  std::vector<std::string> fields = {TextFieldName(kTitleText)};
  for (const MenuTextPlace& p : info) fields.push_back(TextFieldName(p.text));
  b.Names(game::kTextFieldNames, fields);
  b.Names(game::kInstanceNames, {"root", "title", kMenuTextsChild, kLobbyCheckChild});
  b.Names(game::kLabelNames, {kMenuTextsHidden, kMenuTextsShown});
  b.Names(game::kFunctionNames, {kMainMenuFunction});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetTextName, kMainMenuFunction, kSetOptionName, kGetOptionName,
                                     kSelectItemName, kSetRangeValueName, kLobbyMovieName, kCourseMapMovieName,
                                     kMenuTextsChild, kMenuTextsHidden});
  const uint32_t title =
      b.Character(game::kCharacterTextField, TextRecord(0, FaceMeasure(kTitleFace), 20 * place.size, place.rgba, kTitleText));
  const uint32_t at = b.Matrix(1, 0, 0, 1, place.x, place.y);
  std::vector<UiMovieBuilder::Command> shown = {UiMovieBuilder::PlaceMatrix(0, title, b.Symbol(game::kInstanceNames, "title"), at)};
  for (uint32_t i = 0; i < info.size(); ++i) {
    const MenuTextPlace& p = info[i];
    const uint32_t name = uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(p.text)));
    const uint32_t line =
        b.Character(game::kCharacterTextField, TextRecord(name, FaceMeasure(p.face), 20 * p.size, p.rgba, p.text));
    shown.push_back(UiMovieBuilder::PlaceMatrix(1 + i, line, -1, b.Matrix(1, 0, 0, 1, p.x, p.y)));
  }
  // The texts' child: its first frame and the shown label's hold the texts,
  // the hidden label's none; each stops there.
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  shown.push_back(UiMovieBuilder::FrameAction(stop));
  const uint32_t texts = b.Sprite(1 + uint32_t(info.size()));
  b.Frame(texts, shown);
  b.Frame(texts, {UiMovieBuilder::FrameAction(stop)});
  b.Label(texts, kMenuTextsHidden, 1);
  b.Frame(texts, shown);
  b.Label(texts, kMenuTextsShown, 2);
  // The lobby's check: a child whose third frame (the screen's entry, which
  // starts the lobby back from an online session's race, has run by then)
  // asks whether the screen's lobby runs and then opens the lobby's page in
  // the place of the main menu that the root's first frame bound, as the
  // Online button's press does; it stops there.
  const uint32_t check = b.Sprite(1);  // (room for its frame's actions)
  b.Frame(check, {});
  b.Frame(check, {});
  std::vector<uint32_t> open_lobby;
  AppendPress(b, open_lobby, LobbyOpening());
  open_lobby = WhenAvailable(b, game::kLobbyPageValue, open_lobby);
  open_lobby.insert(open_lobby.end(), {game::kOpStop, game::kOpEnd});
  b.Frame(check, {UiMovieBuilder::FrameAction(b.ActionBlock(Code(open_lobby)))});
  const uint32_t root = b.Sprite(2);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const UiMovieBuilder::Command place_texts =
      UiMovieBuilder::PlaceMatrix(0, texts, b.Symbol(game::kInstanceNames, kMenuTextsChild), identity);
  const UiMovieBuilder::Command place_check =
      UiMovieBuilder::PlaceMatrix(1, check, b.Symbol(game::kInstanceNames, kLobbyCheckChild), identity);
  std::vector<UiMovieBuilder::Command> commands = {place_texts, place_check};
  // Its one frame's action asks the host for the main menu and binds it as
  // the screen's movie reference (once: the frame does not change).
  std::vector<uint32_t> code = {game::kOpHostCommand, uint32_t(b.Symbol(game::kFunctionNames, kMainMenuFunction))};
  CallNative(b, code, kSetTextName, {Text(b, kMainMenuFunction), Integer(kMainMenuReference)});
  // SetOption(100, GetOption(133)): the list record of the course key.
  CallNative(b, code, kGetOptionName, {Integer(kCourseKeyValue)}, 0, true);
  CallNative(b, code, kSetOptionName, {Integer(kCourseSelectCommand)}, 1);
  code.push_back(game::kOpEnd);
  const int show_menu = b.ActionBlock(Code(code));
  commands.push_back(UiMovieBuilder::FrameAction(show_menu));
  b.Frame(root, std::move(commands));
  // Then, once the active user is signed in (value 1004), the sign-in and
  // profile step (command 10) once: the second frame asks, the third goes
  // back to it, the fourth stops (each frame places the texts' child again).
  std::vector<uint32_t> profile;
  CallNative(b, profile, kSetOptionName, {Integer(game::kProfileStepCommand), Integer(0)});
  profile.insert(profile.end(), {game::kOpGotoFrame, 3, game::kOpStop});
  std::vector<uint32_t> ask = WhenAvailable(b, kSignedInValue, profile);
  ask.push_back(game::kOpEnd);
  b.Frame(root, {place_texts, place_check, UiMovieBuilder::FrameAction(b.ActionBlock(Code(ask)))});
  b.Frame(root, {place_texts, place_check,
                 UiMovieBuilder::FrameAction(b.ActionBlock(Code({game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd})))});
  b.Frame(root, {place_texts, place_check, UiMovieBuilder::FrameAction(stop)});
  b.Root(root);
  return Bytes(b.Build());
}

// A button's highlight: a sprite over its label that shows the label in the
// highlight colour (the field `lit` makes) from its second frame on, with
// the focus sound. A frame's commands run at every update while the sprite
// stays on it, so the click is on the second frame, which plays on once,
// and the third frame stops it. `lights` (for the focus in) sends it there,
// `dims` (the focus out) back to its first.
struct Highlight {
  uint32_t sprite;
  int lights, dims;
};
// With a `plate` (a character and its matrix) the lit frames show it under
// the label.
struct PlatePlace {
  uint32_t character, matrix;
};
Highlight MakeHighlight(UiMovieBuilder& b, int32_t glow_id, const std::function<uint32_t()>& lit_field,
                        uint32_t focus_sound, int stop, uint32_t identity, std::optional<PlatePlace> plate = {}) {
  const uint32_t glow = b.Sprite(plate ? 2 : 1);
  const uint32_t lit = lit_field();
  std::vector<UiMovieBuilder::Command> shown;
  if (plate) shown.push_back(UiMovieBuilder::PlaceMatrix(0, plate->character, -1, plate->matrix));
  shown.push_back(UiMovieBuilder::PlaceMatrix(plate ? 1 : 0, lit, -1, identity));
  std::vector<UiMovieBuilder::Command> first = shown, then = shown;
  first.push_back(UiMovieBuilder::StartSound(focus_sound));
  then.push_back(UiMovieBuilder::FrameAction(stop));
  b.Frame(glow, {UiMovieBuilder::FrameAction(stop)});
  b.Frame(glow, std::move(first));
  b.Frame(glow, std::move(then));
  const int lights = b.ActionBlock(
      Code({game::kOpSetTargetPath, 1, uint32_t(glow_id), game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd}));
  const int dims = b.ActionBlock(Code({game::kOpSetTargetPath, 1, uint32_t(glow_id), game::kOpGotoFrame, 0, game::kOpEnd}));
  return {glow, lights, dims};
}

std::string MainMenu() {
  UiMovieBuilder b;
  b.Name(kMainMenuMovieName).Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  const std::vector<MenuPress> presses = FrontEndMenuPresses();
  std::vector<std::string> labels, instances = {"root", "map_cue", "menu_cue"};
  for (uint32_t i = 0; i < kButtonCount; ++i) {
    labels.push_back(TextFieldName(layout[1 + i].text));
    instances.push_back(kButtonNames[i]);
    instances.push_back(std::string("glow_") + kButtonNames[i]);
    if (presses[i].nextFrame) instances.push_back(std::string("later_") + kButtonNames[i]);
    if (presses[i].available != 0) instances.push_back(std::string("label_") + kButtonNames[i]);
    if (presses[i].waitFor != 0) instances.push_back(std::string("wait_") + kButtonNames[i]);
  }
  b.Names(game::kTextFieldNames, labels);
  b.Names(game::kInstanceNames, instances);
  b.Names(game::kFocusItemNames, std::vector<std::string>(std::begin(kButtonNames), std::end(kButtonNames)));
  b.Names(game::kFocusGroupNames, {"menu"});
  // The script's names and the sounds' names share name table 7.
  static_assert(game::kScriptNameSymbols == game::kSoundNames);
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetOptionName, kEndTransitionName, kGlobalName,
                                     game::kSelectionCodeVariable, kFocusSoundName, kGetOptionName, kSelectItemName,
                                     kSetTextName, kMapMovieName, kSetRangeValueName, kMenuTextsChild,
                                     kMenuTextsHidden, kRecordsMovieName, kMapCueSoundName, kArcadeMovieName,
                                     kGarageMovieName, kLobbyMovieName, kCourseMapMovieName, kMenuCueSoundName});
  b.Names(game::kFunctionNames, {game::kBusyFunctionValue});
  // Slots: buttons and labels, highlights, the later and waiting children,
  // the map's sound, the plates, the menu's music.
  const uint32_t root = b.Sprite(5 * kButtonCount + 2);
  std::vector<UiMovieBuilder::Command> place, glows, laters;
  std::vector<std::array<uint8_t, 36>> items;
  const uint32_t white = b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  // The buttons' plates: images 0 (each button's, under its label) and 1
  // (the focused one's, in its highlight), the textures of slots 0 and 1 of
  // the menu's texture list.
  const uint32_t plate = ImageCharacter(b, kMenuPlateWidth, kMenuPlateHeight, identity);
  const uint32_t lit_plate = ImageCharacter(b, kMenuPlateWidth, kMenuPlateHeight, identity);
  const uint32_t plate_offset = b.Matrix(1, 0, 0, 1, kMenuPlateLeft, kMenuPlateTop);
  // The focus-in sound: its name carries menu cue 4 after five characters.
  const uint32_t focus_sound = b.Character(game::kCharacterSound, Code({uint32_t(b.Symbol(game::kSoundNames, kFocusSoundName))}));
  // The map's sound: a child whose second frame starts it once and plays on
  // to a frame that stops (a frame's commands run at every update it stays
  // on); the Map button's press plays it there.
  const int32_t map_cue_id = b.Symbol(game::kInstanceNames, "map_cue");
  const uint32_t map_cue = b.Sprite(1);
  {
    const uint32_t sound = b.Character(game::kCharacterSound, Code({uint32_t(b.Symbol(game::kSoundNames, kMapCueSoundName))}));
    b.Frame(map_cue, {UiMovieBuilder::FrameAction(stop)});
    b.Frame(map_cue, {UiMovieBuilder::StartSound(sound)});
    b.Frame(map_cue, {UiMovieBuilder::FrameAction(stop)});
  }
  // The menu's music: a child that plays from its first frame, starts the
  // menu's cue once on its second and stops on its third, each time the
  // menu's movie places it (it opens, or starts again).
  const int32_t menu_cue_id = b.Symbol(game::kInstanceNames, "menu_cue");
  const uint32_t menu_cue = b.Sprite(1);
  {
    const uint32_t sound = b.Character(game::kCharacterSound, Code({uint32_t(b.Symbol(game::kSoundNames, kMenuCueSoundName))}));
    b.Frame(menu_cue, {});
    b.Frame(menu_cue, {UiMovieBuilder::StartSound(sound)});
    b.Frame(menu_cue, {UiMovieBuilder::FrameAction(stop)});
  }
  // The availability of the buttons that have a value query, asked on every
  // update: the label sprite on its frame 0 (the label in its colour) or 1
  // (in the disabled colour); then the target is the root again.
  std::vector<uint32_t> availability;
  const auto label_field = [&](uint32_t i, uint32_t rgba) {
    const MenuTextPlace& p = layout[1 + i];
    return b.Character(game::kCharacterTextField, TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, labels[i])),
                                                             FaceMeasure(kLabelFace), 20 * p.size, rgba, p.text));
  };
  for (uint32_t i = 0; i < kButtonCount; ++i) {
    const MenuTextPlace& p = layout[1 + i];
    const int32_t glow_id = b.Symbol(game::kInstanceNames, std::string("glow_") + kButtonNames[i]);
    // The button: focus in lights its highlight and plays it on, focus out
    // puts it out, a press sends its command.
    const Highlight highlight = MakeHighlight(b, glow_id, [&] { return label_field(i, kMenuHighlightColour); }, focus_sound,
                                              stop, identity, PlatePlace{lit_plate, plate_offset});
    const uint32_t glow = highlight.sprite;
    const int lights = highlight.lights, dims = highlight.dims;
    // A press for the next frame starts its sprite, whose second frame
    // sends it (the frame's pad no longer holds the A). That frame queues
    // two actions, the press and the stop: a sprite's table holds as many
    // queued actions as the sprite has instance slots, so it has two.
    int pressed = 0;
    if (presses[i].nextFrame) {
      const int32_t later_id = b.Symbol(game::kInstanceNames, std::string("later_") + kButtonNames[i]);
      const uint32_t later = b.Sprite(2);
      b.Frame(later, {UiMovieBuilder::FrameAction(stop)});
      b.Frame(later, {});
      b.Frame(later, {UiMovieBuilder::FrameAction(b.ActionBlock(PressCode(b, presses[i]))), UiMovieBuilder::FrameAction(stop)});
      laters.push_back(UiMovieBuilder::PlaceMatrix(3 * kButtonCount + uint32_t(laters.size()), later, later_id, identity));
      std::vector<uint32_t> code = {game::kOpSetTargetPath, 1, uint32_t(later_id), game::kOpGotoFrame, 1, game::kOpPlay};
      if (i == kMapButton) {
        code.insert(code.end(), {game::kOpSetTargetPath, 0, game::kOpSetTargetPath, 1, uint32_t(map_cue_id),
                                 game::kOpGotoFrame, 1, game::kOpPlay});
      }
      code.push_back(game::kOpEnd);
      pressed = b.ActionBlock(Code(code));
    } else if (presses[i].waitFor != 0) {
      // The waiting child: frame 1 asks the value (nonzero: the selection,
      // then back to its resting frame 0), frame 2 goes back to frame 1.
      const int32_t wait_id = b.Symbol(game::kInstanceNames, std::string("wait_") + kButtonNames[i]);
      const uint32_t wait = b.Sprite(1);
      std::vector<uint32_t> select;
      AppendSelection(b, select, presses[i].selectionCode);
      select.insert(select.end(), {game::kOpGotoFrame, 0, game::kOpStop});
      std::vector<uint32_t> ask = WhenAvailable(b, presses[i].waitFor, select);
      ask.push_back(game::kOpEnd);
      b.Frame(wait, {UiMovieBuilder::FrameAction(stop)});
      b.Frame(wait, {UiMovieBuilder::FrameAction(b.ActionBlock(Code(ask)))});
      b.Frame(wait, {UiMovieBuilder::FrameAction(b.ActionBlock(Code({game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd})))});
      laters.push_back(UiMovieBuilder::PlaceMatrix(3 * kButtonCount + uint32_t(laters.size()), wait, wait_id, identity));
      pressed = b.ActionBlock(PressCode(b, presses[i], wait_id));
    } else {
      pressed = b.ActionBlock(PressCode(b, presses[i]));
    }
    const uint32_t button = b.ButtonWithActions(uint32_t(b.Symbol(game::kFocusItemNames, kButtonNames[i])), 600, 60,
                                                identity, {{0x400, lights}, {0x800, dims}, {0x100, pressed}});
    uint32_t label = label_field(i, p.rgba);
    int32_t label_id = -1;
    if (presses[i].available != 0) {
      label_id = b.Symbol(game::kInstanceNames, std::string("label_") + kButtonNames[i]);
      const uint32_t shown = label;
      label = b.Sprite(1);
      b.Frame(label, {UiMovieBuilder::PlaceMatrix(0, shown, -1, identity), UiMovieBuilder::FrameAction(stop)});
      b.Frame(label, {UiMovieBuilder::PlaceMatrix(0, label_field(i, kMenuDisabledColour), -1, identity),
                      UiMovieBuilder::FrameAction(stop)});
      const std::vector<uint32_t> on = {game::kOpSetTargetPath, 1, uint32_t(label_id), game::kOpGotoFrame, 0};
      const std::vector<uint32_t> off = {game::kOpSetTargetPath, 1, uint32_t(label_id), game::kOpGotoFrame, 1};
      const std::vector<uint32_t> ask = WhenAvailable(b, presses[i].available, on, off);
      availability.insert(availability.end(), ask.begin(), ask.end());
      availability.insert(availability.end(), {game::kOpSetTargetPath, 0});
    }
    const uint32_t at = b.Matrix(1, 0, 0, 1, p.x, p.y);
    place.push_back(UiMovieBuilder::PlaceMatrix(4 * kButtonCount + 1 + i, plate, -1,
                                                b.Matrix(1, 0, 0, 1, p.x + kMenuPlateLeft, p.y + kMenuPlateTop)));
    place.push_back(UiMovieBuilder::PlaceMatrixColour(2 * i, button, b.Symbol(game::kInstanceNames, kButtonNames[i]), at, white));
    place.push_back(UiMovieBuilder::PlaceMatrix(2 * i + 1, label, label_id, at));
    glows.push_back(UiMovieBuilder::PlaceMatrix(2 * kButtonCount + i, glow, glow_id, at));
    // Each button's neighbours are those beside it in the menu's grid (-1
    // past its edges).
    const MenuGridPlace g = MenuGridPlaceOf(i);
    const auto grid = [](uint32_t row, uint32_t column) {
      return row < kMenuGridRows ? int32_t(kMenuGrid[row][column]) : -1;
    };
    items.push_back(FocusItem(b.Symbol(game::kFocusItemNames, kButtonNames[i]), g.row == 0 ? -1 : grid(g.row - 1, g.column),
                              grid(g.row + 1, g.column), g.column == 1 ? grid(g.row, 0) : -1,
                              g.column == 0 ? grid(g.row, 1) : -1));
  }
  // Two frames placing the same buttons, labels and highlights (these over
  // the labels), each asking for the menu's focus group and for the
  // buttons' availability: the group stays active while the root plays.
  place.insert(place.end(), glows.begin(), glows.end());
  place.insert(place.end(), laters.begin(), laters.end());
  place.push_back(UiMovieBuilder::PlaceMatrix(4 * kButtonCount, map_cue, map_cue_id, identity));
  place.push_back(UiMovieBuilder::PlaceMatrix(5 * kButtonCount + 1, menu_cue, menu_cue_id, identity));
  std::vector<uint32_t> update = {game::kOpRequestFocusGroup, 0};
  update.insert(update.end(), availability.begin(), availability.end());
  update.push_back(game::kOpEnd);
  place.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(Code(update))));
  b.Frame(root, place);
  b.Frame(root, std::move(place));
  b.FocusGroup(std::move(items), 0);
  b.Root(root);
  return Bytes(b.Build());
}

// The frames of the map movie's zooms: the map's cursor slides to its new
// place in eight.
constexpr int32_t kMapZoomFrames = 12;

// The map's texts: the cursor mark, the intro's title, the hint, then each
// area's name and label.
struct MapText {
  int32_t text;
  uint16_t face;
  std::string words;
};
constexpr const char* kAreaNames[8] = {"Harbour", "Old Town", "Hills", "Forest", "Coast Road", "Airfield", "Canyon", "Summit"};
std::vector<MapText> MapTexts() {
  std::vector<MapText> texts = {{kMapCursorText, kTitleFace, "+"},
                                {kMapTitleText, kTitleFace, "Map"},
                                {kMapHintText, kLabelFace, "B: back to the menu"},
                                {kMapPanelText, kLabelFace, "Route point"}};
  for (int32_t g = 0; g < 8; ++g) {
    texts.push_back({kMapAreaNameText + g, kLabelFace, kAreaNames[g]});
    texts.push_back({kMapAreaLabelText + g, kLabelFace, fmt::format("Area {}", g + 1)});
  }
  return texts;
}

// The labels of a range of the map's names.
std::vector<game::MapMenuName> NameRange(game::MapMenuName first, game::MapMenuName last) {
  std::vector<game::MapMenuName> names;
  for (uint32_t n = first; n <= last; ++n) names.push_back(game::MapMenuName(n));
  return names;
}

// The status child's labels: those of the zooms, the route and the places,
// then the exit.
std::vector<game::MapMenuName> StatusLabels() {
  std::vector<game::MapMenuName> labels = NameRange(game::StatusLabelZoomIn, game::StatusLabelPlace);
  labels.push_back(game::StatusLabelExit);
  return labels;
}
// The pointer child's labels: the reset, then those of the cells.
std::vector<game::MapMenuName> PointerLabels() {
  std::vector<game::MapMenuName> labels = {game::PointerLabelReset};
  for (const game::MapMenuName n : NameRange(game::PointerLabelGate13, game::PointerLabelType14)) labels.push_back(n);
  return labels;
}

}  // namespace

std::string MapMenuMovie() {
  using game::MapMenuName;
  UiMovieBuilder b;
  b.Name(kMapMovieName).Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  const std::vector<MapText> texts = MapTexts();
  std::vector<std::string> fields;
  for (const MapText& t : texts) fields.push_back(TextFieldName(t.text));
  b.Names(game::kTextFieldNames, fields);
  std::vector<std::string> instances = {"view"};
  for (uint32_t n = 0; n < game::kMapMenuNameCount; ++n) instances.push_back(game::kMapMenuNameTexts[n]);
  b.Names(game::kInstanceNames, instances);
  // Every label a child of the map plays: one frame each, in the name order.
  std::vector<std::string> labels;
  for (uint32_t n = game::ExitLabel; n < game::kMapMenuNameCount; ++n) labels.push_back(game::kMapMenuNameTexts[n]);
  b.Names(game::kLabelNames, labels);
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetTextName, kSelectItemName, kMainMenuMovieName, kSetOptionName,
                                     kSetRangeValueName, kMenuTextsChild, kMenuTextsShown, kMenuCueSoundName});
  const auto id = [&](MapMenuName n) { return b.Symbol(game::kInstanceNames, game::kMapMenuNameTexts[n]); };
  const auto field = [&](int32_t text, uint32_t rgba) {
    const MapText* t = nullptr;
    for (const MapText& m : texts) t = m.text == text ? &m : t;
    const uint16_t size = t->face == kTitleFace ? kTitleSize : kLabelSize;
    return b.Character(game::kCharacterTextField, TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(text))),
                                                             FaceMeasure(t->face), 20 * size, rgba, text));
  };
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  // A child that stays on each label's frame it is sent to: frame 0 and
  // every label frame hold `content` (0 none) where `first` says so, and
  // stop there.
  const auto animated = [&](const std::vector<MapMenuName>& with, uint32_t content, bool first) {
    const uint32_t sprite = b.Sprite(1);
    const auto frame = [&](bool show, int action) {
      std::vector<UiMovieBuilder::Command> commands;
      if (show && content != 0) commands.push_back(UiMovieBuilder::PlaceMatrix(0, content, -1, identity));
      commands.push_back(UiMovieBuilder::FrameAction(action));
      b.Frame(sprite, commands);
    };
    frame(first, stop);
    for (std::size_t f = 0; f < with.size(); ++f) {
      frame(true, stop);
      b.Label(sprite, game::kMapMenuNameTexts[with[f]], int32_t(f + 1));
    }
    return sprite;
  };
  const std::vector<MapMenuName> moves = NameRange(game::MoveLabelUp, game::StillLabel);
  const std::vector<MapMenuName> bands = NameRange(game::BandLabel1, game::BandLabelMiddle);

  // The map layer: each area's name, its highlight (the name lit) and its
  // label child, at 1.2 times the area's world point.
  std::vector<UiMovieBuilder::Command> map_places;
  uint32_t slot = 0;
  for (int32_t g = 0; g < 8; ++g) {
    const float x = 1.2f * kMapAreaWorld[g][0] + kMapAreaTextShift, y = 1.2f * kMapAreaWorld[g][1];
    const uint32_t at = b.Matrix(1, 0, 0, 1, x, y), below = b.Matrix(1, 0, 0, 1, x, y + kMapAreaLabelShift);
    map_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, field(kMapAreaNameText + g, kMapAreaColour), -1, at));
    const uint32_t lit = animated({}, field(kMapAreaNameText + g, kMapAreaLitColour), true);
    map_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, lit, id(game::MapMenuNameAt(game::AreaChildName1, g)), at));
    const uint32_t label = animated(bands, field(kMapAreaLabelText + g, kMapAreaLabelColour), false);
    map_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, label, id(game::MapMenuNameAt(game::AreaLabelName1, g)), below));
  }
  const uint32_t map_layer = b.Sprite(slot);
  map_places.push_back(UiMovieBuilder::FrameAction(stop));
  b.Frame(map_layer, map_places);
  for (std::size_t f = 0; f < moves.size(); ++f) {
    b.Frame(map_layer, map_places);
    b.Label(map_layer, game::kMapMenuNameTexts[moves[f]], int32_t(f + 1));
  }

  // The view: the map layer, the repeat layer, the band children and the
  // cursor.
  std::vector<UiMovieBuilder::Command> view_places;
  slot = 0;
  view_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, map_layer, id(game::MapLayer), identity));
  view_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, animated(moves, 0, false), id(game::RepeatLayer), identity));
  for (int i = 0; i < 5; ++i) {
    view_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, animated({}, 0, false), id(game::MapMenuNameAt(game::BandChild1, i)), identity));
  }
  view_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, animated(moves, field(kMapCursorText, kMapCursorColour), true),
                                                    id(game::CursorChild), b.Matrix(1, 0, 0, 1, 0, 55)));
  view_places.push_back(UiMovieBuilder::FrameAction(stop));
  const uint32_t view = b.Sprite(slot);
  b.Frame(view, view_places);

  // The screen's other children at the root, each with the labels it plays:
  // the intro shows the title; the status child's exit gives the screen back
  // to the main menu (the map off its movie reference, the menu on its own,
  // the main movie's title and lines shown again) and starts the menu's cue
  // once: the layered set goes back from the map's mix (or the one its video
  // left) to the main menu's. The exit's frame plays on to the frame after
  // it, which stops (a frame's sound starts at every update it stays on).
  std::vector<uint32_t> exit_code;
  CallNative(b, exit_code, kSelectItemName, {Integer(kMapMenuReference)});
  CallNative(b, exit_code, kSetTextName, {Text(b, kMainMenuMovieName), Integer(kMainMenuReference)});
  CallNative(b, exit_code, kSetRangeValueName,
             {Integer(kTitleMovieReference), Text(b, kMenuTextsChild), Text(b, kMenuTextsShown)});
  exit_code.push_back(game::kOpEnd);
  const int leave = b.ActionBlock(Code(exit_code));
  const uint32_t menu_sound =
      b.Character(game::kCharacterSound, Code({uint32_t(b.Symbol(game::kSoundNames, kMenuCueSoundName))}));
  std::vector<UiMovieBuilder::Command> root_places;
  slot = 0;
  root_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, view, b.Symbol(game::kInstanceNames, "view"),
                                                    b.Matrix(1, 0, 0, 1, kMapViewX, kMapViewY)));
  root_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, field(kMapHintText, kWhite), -1, b.Matrix(1, 0, 0, 1, 80, 660)));
  const std::pair<MapMenuName, std::vector<MapMenuName>> others[] = {
      {game::ExitChild, {game::ExitLabel}},
      {game::PointerChild, PointerLabels()},
      {game::SwitchChild, {game::SwitchLabelHome, game::SwitchLabelAway}},
      {game::ZoomChildA, {game::OverviewEntryLabel, game::ZoomChildLabel}},
      {game::ZoomChildB, {game::OverviewEntryLabel, game::ZoomChildLabel}},
      {game::CompletedMarkChild, {}},
      {game::RouteListChild, {game::RouteListLabelA, game::RouteListLabelB}},
      {game::RouteConfirmChild, {game::RouteConfirmLabelYes, game::RouteConfirmLabelNo}},
      {game::HintChildPrev, NameRange(game::HintPrevLabel0, game::HintPrevLabel3)},
      {game::HintChildCur, NameRange(game::HintCurLabelNone, game::HintCurLabel3)},
      {game::PlacePromptChild13, {game::PlacePromptLabel}},
      {game::PlacePromptChild14, {game::PlacePromptLabel}},
  };
  // The status child: frame 0 and the frame after each label's stop it (a
  // play from a stop lands there). The zooms' labels run kMapZoomFrames
  // frames (the cursor's slide) and then send the map its next state: the
  // detail map (21) after the zoom in, the overview (11) after the zoom
  // out; the exit gives the screen back to the main menu; the others stop.
  const uint32_t status = b.Sprite(1);
  b.Frame(status, {UiMovieBuilder::FrameAction(stop)});
  b.Frame(status, {UiMovieBuilder::FrameAction(stop)});
  int32_t status_frame = 2;
  for (const MapMenuName label : StatusLabels()) {
    b.Label(status, game::kMapMenuNameTexts[label], status_frame);
    if (label == game::StatusLabelZoomIn || label == game::StatusLabelZoomOut) {
      for (int32_t f = 1; f < kMapZoomFrames; ++f) b.Frame(status, {});
      std::vector<uint32_t> code;
      CallNative(b, code, kSetOptionName,
                 {Integer(game::kMovieMenuStateCommand), Integer(label == game::StatusLabelZoomIn ? 21 : 11)});
      code.push_back(game::kOpStop);
      code.push_back(game::kOpEnd);
      b.Frame(status, {UiMovieBuilder::FrameAction(b.ActionBlock(Code(code)))});
      status_frame += kMapZoomFrames - 1;
    } else if (label == game::StatusLabelExit) {
      b.Frame(status, {UiMovieBuilder::StartSound(menu_sound), UiMovieBuilder::FrameAction(leave)});
    } else {
      b.Frame(status, {UiMovieBuilder::FrameAction(stop)});
    }
    b.Frame(status, {UiMovieBuilder::FrameAction(stop)});
    status_frame += 2;
  }
  root_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, status, id(game::StatusChild), identity));
  for (const auto& [child, with] : others) {
    root_places.push_back(UiMovieBuilder::PlaceMatrix(slot++, animated(with, 0, false), id(child), identity));
  }
  root_places.push_back(UiMovieBuilder::PlaceMatrix(
      slot++, animated({game::IntroLabelShow, game::IntroLabelSkip}, field(kMapTitleText, kWhite), false),
      id(game::IntroChild), b.Matrix(1, 0, 0, 1, kMapViewX, 120)));
  // The info panel: its text on every panel label's frame (none before the
  // first); the map places it beside the cursor.
  root_places.push_back(UiMovieBuilder::PlaceMatrix(
      slot++, animated(NameRange(game::PanelLabelRoute, game::PanelLabelTyped), field(kMapPanelText, kWhite), false),
      id(game::InfoPanelChild), identity));
  root_places.push_back(UiMovieBuilder::FrameAction(stop));
  const uint32_t root = b.Sprite(slot);
  b.Frame(root, root_places);
  b.Root(root);
  return Bytes(b.Build());
}

std::string RecordsMovie() {
  UiMovieBuilder b;
  b.Name(kRecordsMovieName).Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  // The fields: the title, the hint, the course's name, then each row's
  // position, name and time.
  struct Field {
    int32_t text;
    uint16_t face;
    float x, y;
  };
  std::vector<Field> fields = {{kRecordsTitleText, kTitleFace, 640, kRecordTitleY},
                               {kRecordsHintText, kLabelFace, 80, 660},
                               {gamefolder::kCourseTitleIds[kRecordsCourse], kLabelFace, kRecordCourseX, kRecordCourseY}};
  static_assert(kRecordRows <= game::kBoardPageRows);
  for (int32_t r = 0; r < kRecordRows; ++r) {
    const float y = kRecordFirstRowY + kRecordRowStep * float(r);
    fields.push_back({kRecordPositionElement + r, kLabelFace, kRecordPositionX, y});
    fields.push_back({kRecordNameElement + r, kLabelFace, kRecordNameX, y});
    fields.push_back({kRecordTimeElement + r, kLabelFace, kRecordTimeX, y});
  }
  fields.push_back({kSaveRaceLabelText, kLabelFace, kSaveRaceLabelX, kRaceSlotLabelY});
  fields.push_back({kLoadRaceLabelText, kLabelFace, kLoadRaceLabelX, kRaceSlotLabelY});
  const std::vector<Field> slot_fields = {{kSlotNameElement, kLabelFace, kSlotNameX, kSlotRowY},
                                          {kSlotTimeElement, kLabelFace, kSlotTimeX, kSlotRowY},
                                          {kSlotDateElement, kLabelFace, kSlotDateX, kSlotRowY}};
  std::vector<std::string> names;
  for (const Field& f : fields) names.push_back(TextFieldName(f.text));
  for (const Field& f : slot_fields) names.push_back(TextFieldName(f.text));
  b.Names(game::kTextFieldNames, names);
  b.Names(game::kInstanceNames, {"root", "back", "save_race", "load_race", "slot_row", "slot_wait", "board_read"});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetTextName, kSelectItemName, kMainMenuMovieName,
                                     kSetRangeValueName, kMenuTextsChild, kMenuTextsShown, kSetOptionName,
                                     kGetOptionName});
  const auto text_field = [&](const Field& f) {
    const uint16_t size = f.face == kTitleFace ? kTitleSize : kLabelSize;
    return b.Character(game::kCharacterTextField,
                       TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(f.text))), FaceMeasure(f.face),
                                  20 * size, kRecordRowColour, f.text));
  };
  const uint32_t root = b.Sprite(uint32_t(fields.size()) + 6);
  std::vector<UiMovieBuilder::Command> place;
  uint32_t slot = 0;
  for (const Field& f : fields) {
    place.push_back(UiMovieBuilder::PlaceMatrix(slot++, text_field(f), -1, b.Matrix(1, 0, 0, 1, f.x, f.y)));
  }
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  const int32_t row_id = b.Symbol(game::kInstanceNames, "slot_row");
  const int32_t wait_id = b.Symbol(game::kInstanceNames, "slot_wait");
  // The slot row: nothing until a load's list has found a slot (its texts
  // read the summary the slot row command points at), then the slot's
  // name, time and date.
  const uint32_t row = b.Sprite(uint32_t(slot_fields.size()));
  b.Frame(row, {UiMovieBuilder::FrameAction(stop)});
  std::vector<UiMovieBuilder::Command> row_shown;
  for (uint32_t i = 0; i < slot_fields.size(); ++i) {
    const Field& f = slot_fields[i];
    row_shown.push_back(UiMovieBuilder::PlaceMatrix(i, text_field(f), -1, b.Matrix(1, 0, 0, 1, f.x, f.y)));
  }
  row_shown.push_back(UiMovieBuilder::FrameAction(stop));
  b.Frame(row, row_shown);
  // The second steps: the waiting child asks on every other update whether
  // the dialog has come to rest (a frame that asks, one that goes back to
  // it). The load's (frame 1): with a slot listed, the row on the first
  // listed slot and its load, else nothing; the save's (frame 3): the save
  // into a new slot. Either then stops on its empty frame 0.
  const std::vector<uint32_t> rest = {game::kOpGotoFrame, 0, game::kOpStop};
  std::vector<uint32_t> load = {game::kOpSetTargetPath, 2, uint32_t(-2), uint32_t(row_id), game::kOpGotoFrame, 1,
                                game::kOpSetTargetPath, 0};
  CallNative(b, load, kSetOptionName, {Integer(kSlotRowCommand), Integer(1)});
  CallNative(b, load, kSetOptionName, {Integer(kSlotLoadCommand), Integer(1)});
  load.insert(load.end(), rest.begin(), rest.end());
  std::vector<uint32_t> load_ask = WhenAvailable(b, game::kDialogAtRestValue, WhenAvailable(b, kListedSlotsValue, load, rest));
  load_ask.push_back(game::kOpEnd);
  std::vector<uint32_t> save;
  CallNative(b, save, kSetOptionName, {Integer(game::kSaveRaceCommand), Integer(0)});
  save.insert(save.end(), rest.begin(), rest.end());
  std::vector<uint32_t> save_ask = WhenAvailable(b, game::kDialogAtRestValue, save);
  save_ask.push_back(game::kOpEnd);
  const uint32_t wait = b.Sprite(1);
  b.Frame(wait, {UiMovieBuilder::FrameAction(stop)});
  b.Frame(wait, {UiMovieBuilder::FrameAction(b.ActionBlock(Code(load_ask)))});
  b.Frame(wait, {UiMovieBuilder::FrameAction(b.ActionBlock(Code({game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd})))});
  b.Frame(wait, {UiMovieBuilder::FrameAction(b.ActionBlock(Code(save_ask)))});
  b.Frame(wait, {UiMovieBuilder::FrameAction(b.ActionBlock(Code({game::kOpGotoFrame, 3, game::kOpPlay, game::kOpEnd})))});
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, row, row_id, b.Matrix(1, 0, 0, 1, 0, 0)));
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, wait, wait_id, b.Matrix(1, 0, 0, 1, 0, 0)));
  // X and Y (their keys): the first step (the list), then the waiting
  // child on its step; the row hidden again until a load's list finds a
  // slot.
  const auto first_step = [&](int32_t list_command, uint32_t wait_frame) {
    std::vector<uint32_t> code;
    CallNative(b, code, kSetOptionName, {Integer(list_command), Integer(0)});
    code.insert(code.end(), {game::kOpSetTargetPath, 1, uint32_t(row_id), game::kOpGotoFrame, 0, game::kOpSetTargetPath,
                             0, game::kOpSetTargetPath, 1, uint32_t(wait_id), game::kOpGotoFrame, wait_frame,
                             game::kOpPlay, game::kOpSetTargetPath, 0, game::kOpEnd});
    return b.ActionBlock(Code(code));
  };
  const uint32_t slot_identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t save_button =
      b.ButtonWithActions(uint32_t(b.Symbol(game::kInstanceNames, "save_race")), 1, 1, slot_identity,
                          {{game::kButtonKeyPress | kSaveRaceKey, first_step(game::kSaveRaceListCommand, 3)}});
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, save_button, b.Symbol(game::kInstanceNames, "save_race"), slot_identity));
  const uint32_t load_button =
      b.ButtonWithActions(uint32_t(b.Symbol(game::kInstanceNames, "load_race")), 1, 1, slot_identity,
                          {{game::kButtonKeyPress | kLoadRaceKey, first_step(game::kLoadRaceListCommand, 1)}});
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, load_button, b.Symbol(game::kInstanceNames, "load_race"), slot_identity));
  // The leaderboard read: a child that pages the course's leaderboard two
  // updates after the movie comes on the screen, then stops. The read holds
  // the screen's extra movies (the main movie among them) while its dialog
  // is up, so it starts only once the main movie has taken the hidden label
  // of its texts the press sent it to.
  const int32_t read_id = b.Symbol(game::kInstanceNames, "board_read");
  {
    std::vector<uint32_t> read;
    CallNative(b, read, kSetOptionName, {Integer(kBoardStageCommand), Integer(kRecordsStageKey)});
    CallNative(b, read, kSetOptionName, {Integer(kBoardPageCommand), Integer(0)});
    read.push_back(game::kOpEnd);
    const uint32_t reader = b.Sprite(1);
    b.Frame(reader, {});
    b.Frame(reader, {});
    b.Frame(reader, {UiMovieBuilder::FrameAction(b.ActionBlock(Code(read)))});
    b.Frame(reader, {UiMovieBuilder::FrameAction(stop)});
    place.push_back(UiMovieBuilder::PlaceMatrix(slot++, reader, read_id, b.Matrix(1, 0, 0, 1, 0, 0)));
  }
  // B (its key) gives the screen back to the main menu, the leaderboard
  // read rewound for the next visit.
  std::vector<uint32_t> back = {game::kOpSetTargetPath, 1, uint32_t(read_id), game::kOpGotoFrame, 0, game::kOpPlay,
                                game::kOpSetTargetPath, 0};
  CallNative(b, back, kSelectItemName, {Integer(kRecordsReference)});
  CallNative(b, back, kSetTextName, {Text(b, kMainMenuMovieName), Integer(kMainMenuReference)});
  CallNative(b, back, kSetRangeValueName,
             {Integer(kTitleMovieReference), Text(b, kMenuTextsChild), Text(b, kMenuTextsShown)});
  back.push_back(game::kOpEnd);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t button = b.ButtonWithActions(uint32_t(b.Symbol(game::kInstanceNames, "back")), 1, 1, identity,
                                              {{game::kButtonKeyPress | kBackKey, b.ActionBlock(Code(back))}});
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, button, b.Symbol(game::kInstanceNames, "back"), identity));
  b.Frame(root, std::move(place));
  b.Root(root);
  return Bytes(b.Build());
}

namespace {

// A screen of one image item marked for the screen's host (colour offsets:
// the marker, then the kind), a hint, and B back to the main menu as on the
// records screen (the movie off its reference, the main menu and the main
// movie's texts back).
struct MarkedScreen {
  const char* name;
  int32_t reference;
  int32_t hintText;
  int16_t width, height;
  float x, y;
  float marker, kind;
};
std::string MarkedImageMovie(const MarkedScreen& m) {
  UiMovieBuilder b;
  b.Name(m.name).Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  b.Names(game::kTextFieldNames, {TextFieldName(m.hintText)});
  b.Names(game::kInstanceNames, {"root", "back", "inset"});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetTextName, kSelectItemName, kMainMenuMovieName,
                                     kSetRangeValueName, kMenuTextsChild, kMenuTextsShown});
  const uint32_t root = b.Sprite(3);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t image = b.Image(m.width, m.height, 0);
  std::vector<uint8_t> item;
  for (uint32_t w : {1u, uint32_t(game::kGroupItemImage), 0u, identity, image, 0u}) AppendWord(item, w);
  for (float f : {0.0f, 0.0f, float(m.width), float(m.height)}) AppendWord(item, std::bit_cast<uint32_t>(f));
  const uint32_t inset = b.Character(game::kCharacterGroup, item);
  const uint32_t marked = b.Colour({1, 1, 1, 1}, {m.marker, m.kind, 0, 0});
  std::vector<UiMovieBuilder::Command> place;
  place.push_back(UiMovieBuilder::PlaceMatrixColour(0, inset, b.Symbol(game::kInstanceNames, "inset"),
                                                    b.Matrix(1, 0, 0, 1, m.x, m.y), marked));
  const uint32_t hint = b.Character(
      game::kCharacterTextField, TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(m.hintText))),
                                            FaceMeasure(kLabelFace), 20 * kLabelSize, kRecordRowColour, m.hintText));
  place.push_back(UiMovieBuilder::PlaceMatrix(1, hint, -1, b.Matrix(1, 0, 0, 1, 80, 660)));
  // B (its key) gives the screen back to the main menu.
  std::vector<uint32_t> back;
  CallNative(b, back, kSelectItemName, {Integer(m.reference)});
  CallNative(b, back, kSetTextName, {Text(b, kMainMenuMovieName), Integer(kMainMenuReference)});
  CallNative(b, back, kSetRangeValueName,
             {Integer(kTitleMovieReference), Text(b, kMenuTextsChild), Text(b, kMenuTextsShown)});
  back.push_back(game::kOpEnd);
  const uint32_t button = b.ButtonWithActions(uint32_t(b.Symbol(game::kInstanceNames, "back")), 1, 1, identity,
                                              {{game::kButtonKeyPress | kBackKey, b.ActionBlock(Code(back))}});
  place.push_back(UiMovieBuilder::PlaceMatrix(2, button, b.Symbol(game::kInstanceNames, "back"), identity));
  b.Frame(root, std::move(place));
  b.Root(root);
  return Bytes(b.Build());
}

}  // namespace

// The inset: the machine's picture enlarged, marked (colour offset 1) with
// the inset kind as its second offset.
std::string ArcadeMovie() {
  return MarkedImageMovie({kArcadeMovieName, kArcadeReference, kArcadeHintText, int16_t(kArcadeInsetWidth),
                           int16_t(kArcadeInsetHeight), kArcadeInsetX, kArcadeInsetY, 1.0f,
                           float(game::kInsetArcadeKind)});
}

// The preview: marked (colour offset 3) with the preview's kind.
std::string GarageMovie() {
  return MarkedImageMovie({kGarageMovieName, kGarageReference, kGarageHintText, kGaragePreviewWidth,
                           kGaragePreviewHeight, kGaragePreviewX, kGaragePreviewY, float(game::kPreviewImageMarker),
                           float(kGaragePreviewKind)});
}

std::vector<MenuTextPlace> LobbyLayout() {
  return {{kLobbyTitleText, "Online", kTitleFace, kTitleSize, 640, kLobbyTitleY, kWhite},
          {kLobbyCreateHintText, "Y: create a race   X: quick match   L3: search   (LB, RB, R3: ranked)", kLabelFace,
           kLabelSize, 80, 620, kRecordRowColour},
          {kLobbyRaceHintText, "A: ready   BACK: start the race   B: back to the menu", kLabelFace, kLabelSize, 80, 660,
           kRecordRowColour}};
}

// The session list's title and its rows' fields (the first row's place;
// row r lies kLobbyRowStep x r lower).
std::vector<MenuTextPlace> LobbyListLayout() {
  std::vector<MenuTextPlace> fields = {{kLobbyListTitleText, "Sessions   Up, Down: pick   A, START: join", kLabelFace, kLabelSize,
                                        kLobbyListTitleX, kLobbyListTitleY, kWhite}};
  for (int32_t r = 0; r < kLobbySessionRows; ++r) {
    const float y = kLobbyFirstRowY + kLobbyRowStep * float(r);
    fields.push_back({kLobbySessionNameElement + r, "{0}", kLabelFace, kLabelSize, kLobbySessionNameX, y, kRecordRowColour});
    fields.push_back({kLobbySessionFilledElement + r, "{0}", kLabelFace, kLabelSize, kLobbySessionFilledX, y, kRecordRowColour});
    fields.push_back({kLobbySessionPlacesElement + r, "of {0}", kLabelFace, kLabelSize, kLobbySessionPlacesX, y,
                      kRecordRowColour});
  }
  return fields;
}

std::vector<std::pair<int32_t, int32_t>> LobbyRaceHandOffs() {
  return {{game::kStandardSessionRaceValue, game::kSessionRaceStandard},
          {game::kRankedSessionRaceValue, game::kSessionRaceRanked}};
}

std::vector<LobbyKey> LobbyKeys() {
  return {{0x65, {{kLobbyCreateCommand, kLobbyStandard}}, 0},
          {0x73, {{kLobbyQuickMatchCommand, kLobbyStandard}}, 0},
          {0x74, {{kLobbyCreateCommand, kLobbyRanked}}, 0},
          {0x62, {{kLobbyQuickMatchCommand, kLobbyRanked}}, 0},
          {game::kActivateKey, {{kLobbyReadyCommand, 0}}, kLobbyReadyValue},
          {0x71, {{kLobbyStartCommand, 0}}, 0},
          {0x72, {{kLobbySearchCommand, kLobbyStandard}}, 0},
          {0x76, {{kLobbySearchCommand, kLobbyRanked}}, 0}};
}

// The lobby: its title and hints, and the keys of LobbyKeys on one button;
// B closes the lobby (command 200 with 0) and gives the screen back to the
// main menu as the records screen does.
std::string LobbyMovie() {
  UiMovieBuilder b;
  b.Name(kLobbyMovieName).Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  const std::vector<MenuTextPlace> layout = LobbyLayout();
  std::vector<std::string> names;
  for (const MenuTextPlace& p : layout) names.push_back(TextFieldName(p.text));
  for (int32_t r = 0; r < kLobbyPlayerRows; ++r) names.push_back(TextFieldName(kLobbyPlayerRowElement + r));
  const std::vector<MenuTextPlace> list_fields = LobbyListLayout();
  for (const MenuTextPlace& p : list_fields) names.push_back(TextFieldName(p.text));
  b.Names(game::kTextFieldNames, names);
  b.Names(game::kInstanceNames, {"root", "keys", kLobbyListChild, "list_keys", "list_glow"});
  b.Names(game::kLabelNames, {kLobbyListHidden, kLobbyListShown});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetOptionName, kGetOptionName, kSetTextName, kSelectItemName,
                                     kMainMenuMovieName, kSetRangeValueName, kMenuTextsChild, kMenuTextsShown,
                                     kEndTransitionName, kGlobalName, game::kSelectionCodeVariable, kLobbyListChild,
                                     kLobbyListHidden, kLobbyListShown, kLobbyListTopName, kLobbyListRowName,
                                     kLobbyListOpenName});
  b.Names(game::kFunctionNames, {game::kBusyFunctionValue});
  const uint32_t root = b.Sprite(uint32_t(layout.size()) + uint32_t(kLobbyPlayerRows) + 2);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const auto text_field = [&](const MenuTextPlace& p) {
    return b.Character(game::kCharacterTextField,
                       TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(p.text))), FaceMeasure(p.face),
                                  20 * p.size, p.rgba, p.text));
  };
  // The list child's look: SetRangeValue on the lobby's own reference.
  const auto list_look = [&](std::vector<uint32_t>& code, const char* label) {
    CallNative(b, code, kSetRangeValueName, {Integer(kLobbyReference), Text(b, kLobbyListChild), Text(b, label)});
  };
  // The list's place: the global members of its first row shown (the
  // screen's list top, command 660), of the highlighted row among the shown
  // ones and of the list being open.
  const auto global = [&](const char* name) {
    std::vector<uint32_t> code;
    Push(code, {Text(b, kGlobalName)});
    code.push_back(kOpGetVariable);
    Push(code, {Text(b, name)});
    code.push_back(kOpGetMember);
    return code;
  };
  const auto set_global = [&](std::vector<uint32_t>& code, const char* name, const std::vector<uint32_t>& value) {
    Push(code, {Text(b, kGlobalName)});
    code.push_back(kOpGetVariable);
    Push(code, {Text(b, name)});
    code.insert(code.end(), value.begin(), value.end());
    code.push_back(kOpSetMember);
  };
  const auto plus = [&](std::vector<uint32_t> code, int32_t n) {
    Push(code, {Integer(n < 0 ? -n : n)});
    code.push_back(n < 0 ? kOpSubtract : kOpAdd);
    return code;
  };
  const auto sum = [&](std::vector<uint32_t> a, const std::vector<uint32_t>& c) {
    a.insert(a.end(), c.begin(), c.end());
    a.push_back(kOpAdd);
    return a;
  };
  const auto less = [&](std::vector<uint32_t> a, const std::vector<uint32_t>& c) {
    a.insert(a.end(), c.begin(), c.end());
    a.push_back(kOpLessThan);
    return a;
  };
  const auto constant = [&](int32_t n) {
    std::vector<uint32_t> code;
    Push(code, {Integer(n)});
    return code;
  };
  const std::vector<uint32_t> top = global(kLobbyListTopName), row = global(kLobbyListRowName);
  // The session under the highlight: its index, and whether the search
  // found it (the sessions found, value 630).
  const std::vector<uint32_t> picked = sum(top, row);
  std::vector<uint32_t> found;
  CallNative(b, found, kGetOptionName, {Integer(kLobbyFoundValue)}, 0, true);
  // The list top sent to the screen.
  const auto send_top = [&](std::vector<uint32_t>& code) {
    code.insert(code.end(), top.begin(), top.end());
    CallNative(b, code, kSetOptionName, {Integer(kLobbyListTopCommand)}, 1);
  };
  const int32_t glow_id = b.Symbol(game::kInstanceNames, "list_glow");
  // The highlight onto the highlighted row (its frame: the row), from the
  // list (the highlight is its child while it is shown).
  const auto light_row = [&](std::vector<uint32_t>& code) {
    code.insert(code.end(), {game::kOpSetTargetPath, 1, uint32_t(glow_id)});
    const std::vector<uint32_t> frame = plus(row, 1);
    code.insert(code.end(), frame.begin(), frame.end());
    code.insert(code.end(), {game::kOpGotoFrameFromScript, 0, game::kOpSetTargetPath, 0});
  };
  // Down: the next row while there is a session there (of the ones the
  // screen's records hold): the highlight moves, and at the last shown row
  // the list moves up under it.
  std::vector<uint32_t> down;
  {
    std::vector<uint32_t> next_row, next_top;
    set_global(next_row, kLobbyListRowName, plus(row, 1));
    set_global(next_top, kLobbyListTopName, plus(top, 1));
    send_top(next_top);
    std::vector<uint32_t> has_next = less(plus(picked, 1), found);
    const std::vector<uint32_t> held = less(plus(picked, 1), constant(game::kScreenPlayerRecords));
    has_next.insert(has_next.end(), held.begin(), held.end());
    has_next.push_back(kOpLogicalAnd);
    down = Branch(has_next, Branch(less(plus(row, 1), constant(kLobbySessionRows)), next_row, next_top));
    light_row(down);
    down.push_back(game::kOpEnd);
  }
  // Up: the row before while the highlight is below the first shown row,
  // else the list moves down a row while it is not at its first session.
  std::vector<uint32_t> up;
  {
    std::vector<uint32_t> back_row, back_top;
    set_global(back_row, kLobbyListRowName, plus(row, -1));
    set_global(back_top, kLobbyListTopName, plus(top, -1));
    send_top(back_top);
    up = Branch(less(constant(0), row), back_row, Branch(less(constant(0), top), back_top));
    light_row(up);
    up.push_back(game::kOpEnd);
  }
  // A and START join the session under the highlight when there is one
  // (665 selects it, 662 joins) and hide the list.
  std::vector<uint32_t> join;
  {
    std::vector<uint32_t> go = picked;
    CallNative(b, go, kSetOptionName, {Integer(kLobbySelectCommand)}, 1);
    CallNative(b, go, kSetOptionName, {Integer(kLobbyJoinCommand), Integer(0)});
    set_global(go, kLobbyListOpenName, constant(0));
    list_look(go, kLobbyListHidden);
    join = Branch(less(picked, found), go);
  }
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  std::vector<UiMovieBuilder::Command> list_place;
  uint32_t list_slot = 0;
  for (const MenuTextPlace& p : list_fields) {
    list_place.push_back(UiMovieBuilder::PlaceMatrix(list_slot++, text_field(p), -1, b.Matrix(1, 0, 0, 1, p.x, p.y)));
  }
  {
    // The highlight: one frame per shown row, the row's fields in the
    // highlight colour over them.
    const uint32_t glow = b.Sprite(3);
    for (int32_t r = 0; r < kLobbySessionRows; ++r) {
      std::vector<UiMovieBuilder::Command> lit;
      for (const MenuTextPlace& p : list_fields) {
        const int32_t first = p.text - r;
        if (first != kLobbySessionNameElement && first != kLobbySessionFilledElement && first != kLobbySessionPlacesElement) {
          continue;
        }
        MenuTextPlace q = p;
        q.rgba = kMenuHighlightColour;
        lit.push_back(UiMovieBuilder::PlaceMatrix(uint32_t(lit.size()), text_field(q), -1, b.Matrix(1, 0, 0, 1, p.x, p.y)));
      }
      lit.push_back(UiMovieBuilder::FrameAction(stop));
      b.Frame(glow, std::move(lit));
    }
    list_place.push_back(UiMovieBuilder::PlaceMatrix(list_slot++, glow, glow_id, identity));
  }
  {
    std::vector<uint32_t> start = join;
    start.push_back(game::kOpEnd);
    std::vector<std::pair<uint32_t, int>> list_actions = {{game::kButtonKeyPress | kStartKey, b.ActionBlock(Code(start))},
                                                          {game::kButtonKeyPress | kDownKey, b.ActionBlock(Code(down))},
                                                          {game::kButtonKeyPress | kUpKey, b.ActionBlock(Code(up))}};
    // A search key while the list is shown: the highlight back on the first
    // row (the lobby's keys, which run after the list's, show the list anew
    // from its first session; a list shown from hidden starts there).
    std::vector<uint32_t> first_row;
    set_global(first_row, kLobbyListRowName, constant(0));
    light_row(first_row);
    first_row.push_back(game::kOpEnd);
    const int again = b.ActionBlock(Code(first_row));
    for (const LobbyKey& k : LobbyKeys()) {
      if (k.commands.front().command == kLobbySearchCommand) list_actions.push_back({game::kButtonKeyPress | k.key, again});
    }
    const int32_t id = b.Symbol(game::kInstanceNames, "list_keys");
    const uint32_t list_keys = b.ButtonWithActions(uint32_t(id), 1, 1, identity, list_actions);
    list_place.push_back(UiMovieBuilder::PlaceMatrix(list_slot++, list_keys, id, identity));
  }
  list_place.push_back(UiMovieBuilder::FrameAction(stop));
  const uint32_t list = b.Sprite(list_slot);
  b.Frame(list, {UiMovieBuilder::FrameAction(stop)});
  b.Frame(list, {UiMovieBuilder::FrameAction(stop)});
  b.Label(list, kLobbyListHidden, 1);
  b.Frame(list, std::move(list_place));
  b.Label(list, kLobbyListShown, 2);
  std::vector<UiMovieBuilder::Command> place;
  uint32_t slot = 0;
  std::vector<MenuTextPlace> fields = layout;
  for (int32_t r = 0; r < kLobbyPlayerRows; ++r) {
    fields.push_back({kLobbyPlayerRowElement + r, "", kLabelFace, kLabelSize, kLobbyPlayerRowX,
                      kLobbyFirstRowY + kLobbyRowStep * float(r), kRecordRowColour});
  }
  for (const MenuTextPlace& p : fields) {
    place.push_back(UiMovieBuilder::PlaceMatrix(slot++, text_field(p), -1, b.Matrix(1, 0, 0, 1, p.x, p.y)));
  }
  std::vector<std::pair<uint32_t, int>> actions;
  for (const LobbyKey& k : LobbyKeys()) {
    std::vector<uint32_t> code;
    if (k.query != 0) CallNative(b, code, kGetOptionName, {Integer(k.query)});
    for (const MenuCommand& c : k.commands) CallNative(b, code, kSetOptionName, {Integer(c.command), Integer(c.argument)});
    // The search shows the list from its first session, highlighted; every
    // other session key hides it.
    const bool search = k.commands.front().command == kLobbySearchCommand;
    set_global(code, kLobbyListTopName, constant(0));
    set_global(code, kLobbyListRowName, constant(0));
    set_global(code, kLobbyListOpenName, constant(search ? 1 : 0));
    if (search) send_top(code);
    list_look(code, search ? kLobbyListShown : kLobbyListHidden);
    // While the list is open, A joins its highlighted session instead.
    if (k.key == game::kActivateKey) code = Branch(global(kLobbyListOpenName), join, code);
    code.push_back(game::kOpEnd);
    actions.push_back({game::kButtonKeyPress | k.key, b.ActionBlock(Code(code))});
  }
  std::vector<uint32_t> back;
  CallNative(b, back, kSetOptionName, {Integer(kOnlineLobbyCommand), Integer(0)});
  CallNative(b, back, kSelectItemName, {Integer(kLobbyReference)});
  CallNative(b, back, kSelectItemName, {Integer(kCourseMapReference)});
  CallNative(b, back, kSetTextName, {Text(b, kMainMenuMovieName), Integer(kMainMenuReference)});
  CallNative(b, back, kSetRangeValueName,
             {Integer(kTitleMovieReference), Text(b, kMenuTextsChild), Text(b, kMenuTextsShown)});
  back.push_back(game::kOpEnd);
  actions.push_back({game::kButtonKeyPress | kBackKey, b.ActionBlock(Code(back))});
  const uint32_t keys = b.ButtonWithActions(uint32_t(b.Symbol(game::kInstanceNames, "keys")), 1, 1, identity, actions);
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, keys, b.Symbol(game::kInstanceNames, "keys"), identity));
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, list, b.Symbol(game::kInstanceNames, kLobbyListChild), identity));
  // The race hand-off: on every update the lobby asks whether the session's
  // race has started (standard, then ranked); the answer that comes leaves
  // that race's selection code and ends the screen set, as a race button's
  // press does. The second and third frames ask, the third going back to
  // the second.
  std::vector<uint32_t> ask;
  for (const auto& [value, code] : LobbyRaceHandOffs()) {
    std::vector<uint32_t> race;
    Push(race, {Text(b, kGlobalName)});
    race.push_back(kOpGetVariable);
    Push(race, {Text(b, game::kSelectionCodeVariable), Integer(code)});
    race.push_back(kOpSetMember);
    CallNative(b, race, kEndTransitionName, {});
    race.insert(race.end(), {game::kOpHostCommand, uint32_t(b.Symbol(game::kFunctionNames, game::kBusyFunctionValue))});
    const std::vector<uint32_t> check = WhenAvailable(b, value, race);
    ask.insert(ask.end(), check.begin(), check.end());
  }
  std::vector<uint32_t> ask_and_loop = ask;
  ask.push_back(game::kOpEnd);
  ask_and_loop.insert(ask_and_loop.end(), {game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd});
  std::vector<UiMovieBuilder::Command> second = place, third = place;
  second.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(Code(ask))));
  third.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(Code(ask_and_loop))));
  b.Frame(root, std::move(place));
  b.Frame(root, std::move(second));
  b.Frame(root, std::move(third));
  b.Root(root);
  return Bytes(b.Build());
}

// The course map: the title above the ring, the ring's dots on the
// course's radius about the map's centre, and the markers, each a child of
// its own (a marker text) parked off the map.
std::string CourseMapMovie() {
  UiMovieBuilder b;
  b.Name(kCourseMapMovieName).Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable);
  const int32_t texts[] = {kCourseMapTitleText, kCourseMapDotText, kCourseMapMarkerText};
  std::vector<std::string> fields;
  for (int32_t t : texts) fields.push_back(TextFieldName(t));
  b.Names(game::kTextFieldNames, fields);
  std::vector<std::string> markers;
  for (int32_t j = 1; j <= kCourseMapMarkers; ++j) markers.push_back(fmt::format("Marker{}", j));
  b.Names(game::kInstanceNames, markers);
  const auto field = [&](int32_t text, uint16_t face, uint16_t size, uint32_t rgba) {
    return b.Character(game::kCharacterTextField, TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(text))),
                                                             FaceMeasure(face), 20 * size, rgba, text));
  };
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  // A marker: its text at the child's origin, on one stopped frame.
  // The dots and markers centred on their points (size 22: centred on x and y).
  constexpr uint16_t kCentredSize = 22;
  const uint32_t marker_text = field(kCourseMapMarkerText, kLabelFace, kCentredSize, kMenuHighlightColour);
  const uint32_t marker = b.Sprite(1);
  b.Frame(marker, {UiMovieBuilder::PlaceMatrix(0, marker_text, -1, identity), UiMovieBuilder::FrameAction(stop)});
  const uint32_t root = b.Sprite(uint32_t(1 + kCourseMapDots + kCourseMapMarkers));
  std::vector<UiMovieBuilder::Command> place;
  uint32_t slot = 0;
  const float radius = gamefolder::kFolderCourseRadius * kCourseMapScale;
  place.push_back(UiMovieBuilder::PlaceMatrix(slot++, field(kCourseMapTitleText, kLabelFace, kTitleSize, kWhite), -1,
                                              b.Matrix(1, 0, 0, 1, kCourseMapCentreX, kCourseMapCentreY - radius - 30)));
  const uint32_t dot = field(kCourseMapDotText, kLabelFace, kCentredSize, kMenuDisabledColour);
  for (int32_t k = 0; k < kCourseMapDots; ++k) {
    const float a = 2.0f * std::numbers::pi_v<float> * float(k) / float(kCourseMapDots);
    place.push_back(UiMovieBuilder::PlaceMatrix(
        slot++, dot, -1,
        b.Matrix(1, 0, 0, 1, kCourseMapCentreX + radius * std::cos(a), kCourseMapCentreY + radius * std::sin(a))));
  }
  for (int32_t j = 1; j <= kCourseMapMarkers; ++j) {
    place.push_back(UiMovieBuilder::PlaceMatrix(slot++, marker, b.Symbol(game::kInstanceNames, markers[j - 1]),
                                                b.Matrix(1, 0, 0, 1, 0, game::kCourseMapOffMap)));
  }
  place.push_back(UiMovieBuilder::FrameAction(stop));
  b.Frame(root, std::move(place));
  b.Root(root);
  return Bytes(b.Build());
}

std::string MessageMovie() {
  UiMovieBuilder b;
  b.Name("message").Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  b.Names(game::kTextFieldNames, {TextFieldName(game::kScreenMessageText)});
  b.Names(game::kInstanceNames, {"root", kMessageButtonName});
  b.Names(game::kFocusItemNames, {kMessageButtonName});
  b.Names(game::kFocusGroupNames, {"message"});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetOptionName});
  const uint32_t root = b.Sprite(2);
  const uint32_t text = b.Character(game::kCharacterTextField,
                                    TextRecord(0, FaceMeasure(kTitleFace), 20 * kTitleSize, kWhite, game::kScreenMessageText));
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t white = b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
  // The message's answer: the native object's SetOption(3, value), which the
  // screen's listener takes as its choice.
  const auto answer = [&](int32_t value) {
    std::vector<uint32_t> code;
    CallNative(b, code, kSetOptionName, {Integer(game::kMessageChoiceId), Integer(value)});
    return code;
  };
  std::vector<uint32_t> shown = answer(kMessageWaiting);
  shown.push_back(game::kOpEnd);
  std::vector<uint32_t> pressed = answer(kMessageAnswered);
  pressed.push_back(game::kOpEnd);
  const int on_show = b.ActionBlock(Code(shown));
  const int on_press = b.ActionBlock(Code(pressed));
  const int focus = b.ActionBlock(Code({game::kOpRequestFocusGroup, 0, game::kOpEnd}));
  const int loop = b.ActionBlock(Code({game::kOpRequestFocusGroup, 0, game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd}));
  const int32_t button_id = b.Symbol(game::kFocusItemNames, kMessageButtonName);
  const uint32_t button = b.ButtonWithActions(uint32_t(button_id), 600, 60, identity, {{0x100, on_press}});
  const uint32_t text_at = b.Matrix(1, 0, 0, 1, kMessageTextX, kMessageTextY);
  const uint32_t button_at = b.Matrix(1, 0, 0, 1, kMessageTextX - 300, kMessageTextY + 60);
  const std::vector<UiMovieBuilder::Command> place = {
      UiMovieBuilder::PlaceMatrix(0, text, -1, text_at),
      UiMovieBuilder::PlaceMatrixColour(1, button, b.Symbol(game::kInstanceNames, kMessageButtonName), button_at, white)};
  // Its first frame (where a restart puts it) says the message is up; the
  // second and third ask for the button's focus group on every update (the
  // group stays active while it is asked for), the third going back to the
  // second.
  std::vector<UiMovieBuilder::Command> first = place, second = place, third = place;
  first.push_back(UiMovieBuilder::FrameAction(on_show));
  second.push_back(UiMovieBuilder::FrameAction(focus));
  third.push_back(UiMovieBuilder::FrameAction(loop));
  b.Frame(root, std::move(first));
  b.Frame(root, std::move(second));
  b.Frame(root, std::move(third));
  b.FocusGroup({FocusItem(button_id, -1, -1)}, 0);
  b.Root(root);
  return Bytes(b.Build());
}

namespace {

constexpr const char* kResultMovieNames[kResultMovieWords] = {"result_1", "result_2", "result_3",    "result_4",
                                                              "result_5", "result_main", "result_6", "result_7"};
// The dialog child's looks in the order of the screen's look table (the
// screen's image data names them): notice, question, second question,
// wait, close; each a frame of the child from its second frame.
constexpr const char* kResultDialogChild = "Dialog";
constexpr const char* kResultDialogLooks[] = {"notice", "question", "question2", "wait", "close"};
constexpr uint32_t kResultNoticeLook = 0, kResultQuestionLook = 1, kResultSecondQuestionLook = 2, kResultCloseLook = 4;
// The dialog's message field (the provider draws the dialog's message id
// there) and its hints.
constexpr int32_t kResultMessageField = 3001001;
constexpr float kResultDialogX = 280, kResultDialogY = 300;
// The dialog's key hint: this far below its message, inside its backdrop.
constexpr float kResultDialogHintDrop = 36;
constexpr uint32_t kResultPanelColour = 0x2A3F78C0, kResultDialogColour = 0x101830E0;
constexpr float kResultPanelX = 200, kResultPanelTop = 300, kResultPanelStep = 56;
constexpr int16_t kResultPanelWidth = 880, kResultPanelHeight = 46;

// Panel k's top (movies 2 to 7 in a column).
float PanelTop(int k) { return kResultPanelTop + kResultPanelStep * float(k); }

std::string KeyName(const ResultElement& e) { return fmt::format("key_{:x}_{}_{}", e.key, e.event, e.value); }

// A child that shows its elements only while a value query answers more
// than a floor and no more than a ceiling (or, `outside`, otherwise): a
// page row's (the shown count above the row's number), the online rows'
// (the result mode above the last mode of a race alone) and those of some
// result modes.
struct ResultGate {
  int32_t value = 0, floor = 0, ceiling = INT32_MAX;
  bool outside = false;
  std::string name;
  friend bool operator==(const ResultGate& a, const ResultGate& b) {
    return a.value == b.value && a.floor == b.floor && a.ceiling == b.ceiling && a.outside == b.outside;
  }
};
std::optional<ResultGate> GateOf(const ResultElement& e) {
  if (e.row >= 0) return ResultGate{kResultShownCountValue, e.row, INT32_MAX, false, fmt::format("board_row_{}", e.row)};
  if (e.online) return ResultGate{kResultModeValue, kResultLastAloneMode, INT32_MAX, false, "online_rows"};
  if (e.modes != std::pair<int32_t, int32_t>{0, 0}) {
    const auto [first, last] = e.modes;
    return ResultGate{kResultModeValue, first - 1, last, e.outsideModes,
                      fmt::format("modes_{}_{}{}", first, last, e.outsideModes ? "_not" : "")};
  }
  return std::nullopt;
}
// Code that runs `then` while the gate shows its elements, else `otherwise`.
std::vector<uint32_t> WhenShown(UiMovieBuilder& b, const ResultGate& gate, const std::vector<uint32_t>& then,
                                const std::vector<uint32_t>& otherwise) {
  const std::vector<uint32_t>& in = gate.outside ? otherwise : then;
  const std::vector<uint32_t>& out = gate.outside ? then : otherwise;
  if (gate.ceiling == INT32_MAX) return WhenAbove(b, gate.value, gate.floor, in, out);
  return WhenAbove(b, gate.value, gate.floor, WhenAbove(b, gate.value, gate.ceiling, out, in), out);
}

}  // namespace

const char* ResultMovieName(uint32_t word) { return word < kResultMovieWords ? kResultMovieNames[word] : ""; }

std::vector<ResultElement> ResultMovieElements() {
  using P = ResultPart;
  std::vector<ResultElement> e = {
      // Movie 1: the title, the local player's place and time, Continue.
      {0, P::Text, kResultTitleText, 640, 140, 0, 0, kWhite},
      {0, P::Field, kResultPlaceField, 440, 210, 0, 0, kLabelColour},
      {0, P::Field, kResultTimeField, 440, 250, 0, 0, kWhite},
      {0, P::Text, kResultContinueHintText, 80, 660, 0, 0, kRecordRowColour},
      {0, P::Key, 0, 0, 0, 0, 0, 0, kStartKey, kResultLeaveEvent, 0, {}, -1, kResultLeaveEvent, game::kActivateKey,
       kResultNextEventEvent},
      // After an online session's race: the leaderboard's keys and the
      // user's rating line.
      {.word = 0, .part = P::Text, .text = kResultPanelHintText, .x = 640, .y = 660, .rgba = kRecordRowColour, .online = true},
      {.word = 0, .part = P::Field, .text = kResultRatingField, .x = kResultRowRankX, .y = kResultRatingY, .rgba = kWhite,
       .online = true},
      {.word = 0, .part = P::Field, .text = kResultRatingValueField, .x = kResultRatingValueX, .y = kResultRatingY,
       .rgba = kWhite, .online = true},
      {.word = 0, .part = P::Key, .key = kSaveRaceKey, .event = kResultPanelModeEvent, .thenSends = {{kResultPanelPageEvent, 0}},
       .online = true},
      {.word = 0, .part = P::Key, .key = kLoadRaceKey, .event = kResultMyRatingEvent, .online = true},
      {.word = 0, .part = P::Key, .key = kRightShoulderKey, .event = kResultGamerCardEvent, .value = 1, .online = true},
      {.word = 0, .part = P::Text, .text = kResultLobbyHintText, .x = 80, .y = 690, .rgba = kRecordRowColour, .online = true},
      {.word = 0, .part = P::Key, .key = kResultLobbyKey, .event = kResultLobbyEvent, .online = true},
  };
  for (int32_t r = 0; r < kResultPanelRows; ++r) {
    const float y = kResultFirstRowY + kResultRowStep * float(r);
    e.push_back({0, P::Field, kResultRankField + r, kResultRowRankX, y, 0, 0, kWhite, 0, 0, 0, {}, r});
    e.push_back({0, P::Field, kResultNameField + r, kResultRowNameX, y, 0, 0, kWhite, 0, 0, 0, {}, r});
    e.push_back({0, P::Field, kResultRowTimeField + r, kResultRowTimeX, y, 0, 0, kWhite, 0, 0, 0, {}, r});
  }
  // Movies 2 to 7: a panel of their own texture each, and their fields, in
  // a column: the place line, the best time, the local first split, the
  // winner's marker; below them, after an online session's race only, the
  // first two places' names and the second place's gap.
  // A time the screen's text provider may replace by a placeholder (the
  // best time before a leaderboard read, a missing split) has its label as
  // a static text of its own before it, which the placeholder leaves.
  // A row's panel, label and fields may show in some result modes only
  // (the panel with them, or in every mode: `panelEvery`), and a row may
  // stand in the place of another (`at`: its panel's number in the column).
  struct PanelRow {
    uint32_t word;
    std::vector<int32_t> fields;
    bool online;
    int32_t label = 0;  // the static text before the field (0 none)
    int at = 0;
    std::pair<int32_t, int32_t> modes{0, 0};
    bool outsideModes = false;
    bool panelEvery = false;
  };
  const PanelRow rows[] = {{1, {10009020}, false, 0, 0, kResultTimeTrialModes, true, true},
                           {1, {kResultTimeTrialField}, false, 0, -1, kResultTimeTrialModes},
                           {2, {10050011}, false, kResultBestTimeLabel, 1},
                           {3, {10001030}, false, kResultFirstSplitLabel, 2, kResultTwoPlayerModes, true},
                           {4, {10062001}, false, 0, 3, {kResultTwoPlayerModes.first, kResultTimeTrialModes.second}, true},
                           {4, {10062001}, false, 0, 2, kResultTwoPlayerModes},
                           {6, {6031001, 10060016}, true, 0, 4},
                           {7, {10060001}, true, 0, 5}};
  for (const PanelRow& row : rows) {
    const int k = row.at < 0 ? 0 : row.at;
    const auto gated = [&](ResultElement element) {
      element.online = row.online;
      element.modes = row.modes;
      element.outsideModes = row.outsideModes;
      return element;
    };
    // (at -1: the fields of the panel of row 0, which stands in every mode.)
    if (row.at >= 0) {
      ResultElement panel = gated({row.word, P::Panel, 0, kResultPanelX, PanelTop(k), kResultPanelWidth, kResultPanelHeight,
                                   kResultPanelColour});
      if (row.panelEvery) {
        panel.modes = {0, 0};
        panel.outsideModes = false;
      }
      e.push_back(panel);
    }
    const float y = PanelTop(k) + kResultPanelHeight / 2.0f;
    float x = kResultPanelX + 30;
    if (row.label != 0) {
      e.push_back(gated({row.word, P::Text, row.label, x, y, 0, 0, kWhite}));
      x += kResultLabelWidth;
    }
    for (std::size_t f = 0; f < row.fields.size(); ++f) {
      e.push_back(gated({row.word, P::Field, row.fields[f], x + 440 * float(f), y, 0, 0, kWhite}));
    }
  }
  // The main movie: the dialog's backdrop (its own texture) and message.
  e.push_back({kResultMainMovieWord, P::Panel, 0, 240, kResultDialogY - 60, 800, 120, kResultDialogColour});
  e.push_back({kResultMainMovieWord, P::Field, kResultMessageField, kResultDialogX, kResultDialogY, 0, 0, kWhite});
  return e;
}

std::vector<std::pair<int32_t, std::string>> ResultTextWords() {
  std::vector<std::pair<int32_t, std::string>> t = {
      {kResultTitleText, "Race results"},
      {kResultContinueHintText, "START: Continue"},
      {kResultPlaceField, "Place: {0}"},
      {kResultTimeField, "Time: {0}:{1}.{2}"},
      {6031001, "Winner: {0}"},
      {10060016, "Second: {0}"},
      {kResultBestTimeLabel, "Best time:"},
      {10050011, "{0}:{1}.{2}"},
      {kResultFirstSplitLabel, "First split:"},
      {10001030, "{0}:{1}.{2}"},
      {10060001, "Second place: {0} s behind"},
      {10062001, "{0}"},
      {10009020, "{0}"},
      // The placeholders of a missing time and a missing row; the winner's
      // marker and the others'.
      {10001021, "--:--.---"},
      {10001022, "-"},
      // The time trial's line (the field's own text outside a time trial).
      {kResultTimeTrialField, "Time trial"},
      {kResultTimeTrialText, "Your time trial run"},
      {10005002, "You won the race"},
      {10005003, "Race over"},
      {kResultPanelHintText, "X: Leaderboard   Y: My rating"},
      {kResultLobbyHintText, "LB: Back to the lobby"},
      {kResultRatingField, "My rating: rank {0} of {1}"},
      {kResultRatingValueField, "Rating: {0}"}};
  // The place lines: of a race of two players on this console (the place
  // is player 1's) 10009002 + place, of every other race 10009004 + place
  // (0 = first).
  t.push_back({10009002, "Player 1 wins the race!"});
  t.push_back({10009003, "Player 2 wins the race!"});
  constexpr const char* kOrdinals[] = {"1st", "2nd", "3rd"};
  for (int32_t n = 0; n < 16; ++n) {
    t.push_back({10009004 + n, n == 0 ? std::string("You won the race!")
                                      : "You finished " + (n < 3 ? std::string(kOrdinals[n]) : std::to_string(n + 1) + "th")});
  }
  return t;
}

std::string ResultMovie(uint32_t word) {
  using P = ResultPart;
  std::vector<ResultElement> elements;
  for (const ResultElement& e : ResultMovieElements()) {
    if (e.word == word) elements.push_back(e);
  }
  const bool main = word == kResultMainMovieWord;
  UiMovieBuilder b;
  b.Name(ResultMovieName(word)).Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  std::vector<std::string> fields, instances = {"root"},
                                   symbols = {kNativeObjectName, kSetOptionName, kSetTextName, kGetOptionName};
  std::vector<ResultGate> gates;
  for (const ResultElement& e : elements) {
    if (e.part == P::Field || e.part == P::Text) fields.push_back(TextFieldName(e.text));
    if (e.part == P::Key) instances.push_back(KeyName(e));
    if (const auto gate = GateOf(e); gate && std::find(gates.begin(), gates.end(), *gate) == gates.end()) {
      gates.push_back(*gate);
    }
  }
  for (const ResultGate& g : gates) instances.push_back(g.name);
  if (word == 0) {
    for (uint32_t w = 0; w < kResultMovieWords; ++w) {
      if (w != 0 && w != kResultMainMovieWord) symbols.push_back(kResultMovieNames[w]);
    }
  }
  if (main) {
    instances.push_back(kResultDialogChild);
    for (const char* key : {"ok_keys", "yes_no_keys"}) instances.push_back(key);
    for (int32_t hint : {kDialogOkHintText, kDialogQuestionHintText}) fields.push_back(TextFieldName(hint));
    // The front-end menu record's dialog child (the save dialog's runner
    // shows its views there: the achievements' message list after a race)
    // and its keys.
    for (const char* name : {game::kDialogNameTexts[game::DialogChild], "menu_ok_keys", "menu_yes_no_keys"}) {
      instances.push_back(name);
    }
    std::vector<std::string> labels(std::begin(kResultDialogLooks), std::end(kResultDialogLooks));
    for (uint32_t v = game::BusyView; v < game::kDialogNameCount; ++v) {
      if (std::find(labels.begin(), labels.end(), game::kDialogNameTexts[v]) == labels.end()) labels.push_back(game::kDialogNameTexts[v]);
    }
    b.Names(game::kLabelNames, labels);
  }
  b.Names(game::kTextFieldNames, fields);
  b.Names(game::kInstanceNames, instances);
  b.Names(game::kScriptNameSymbols, symbols);
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  const auto text = [&](const ResultElement& e) {
    const uint32_t name = uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(e.text)));
    const bool title = e.text == kResultTitleText;
    return b.Character(game::kCharacterTextField, TextRecord(name, FaceMeasure(title ? kTitleFace : kLabelFace),
                                                             20 * (title ? kTitleSize : kLabelSize), e.rgba, e.text));
  };
  // A panel: an image item of the movie's next texture (its image index is
  // the texture's slot).
  const auto panel = [&](const ResultElement& e) { return ImageCharacter(b, e.width, e.height, identity); };
  const auto send = [&](std::vector<uint32_t>& code, int32_t event, int32_t value) {
    CallNative(b, code, kSetOptionName, {Integer(event), Integer(value)});
  };
  std::vector<UiMovieBuilder::Command> shown;
  uint32_t slot = 0;
  std::vector<UiMovieBuilder::Command> dialog_parts;  // the main movie's message, shown in the dialog's looks
  std::vector<std::vector<UiMovieBuilder::Command>> gated_parts(gates.size());  // each gate's elements
  // An element's place: its gate's child, else the root.
  const auto place = [&](const ResultElement& e, uint32_t character, int32_t id, uint32_t at) {
    if (const auto gate = GateOf(e)) {
      auto& parts = gated_parts[std::size_t(std::find(gates.begin(), gates.end(), *gate) - gates.begin())];
      parts.push_back(UiMovieBuilder::PlaceMatrix(uint32_t(parts.size()), character, id, at));
    } else {
      shown.push_back(UiMovieBuilder::PlaceMatrix(slot++, character, id, at));
    }
  };
  for (const ResultElement& e : elements) {
    const uint32_t at = b.Matrix(1, 0, 0, 1, e.x, e.y);
    switch (e.part) {
      case P::Panel: place(e, panel(e), -1, at); break;
      case P::Field:
      case P::Text:
        if (main && !GateOf(e)) {
          dialog_parts.push_back(UiMovieBuilder::PlaceMatrix(0, text(e), -1, at));
        } else {
          place(e, text(e), -1, at);
        }
        break;
      case P::Key: {
        std::vector<uint32_t> code;
        send(code, e.event, e.value);
        for (const auto& [event, value] : e.thenSends) send(code, event, value);
        if (e.aloneEvent != 0) {
          std::vector<uint32_t> alone;
          send(alone, e.aloneEvent, 0);
          if (e.routeEvent != 0) {
            // Result mode 0 alone: above -1 and not above 0.
            std::vector<uint32_t> route;
            send(route, e.routeEvent, 0);
            alone = WhenAbove(b, kResultModeValue, kResultRouteGoesOnMode, alone,
                              WhenAbove(b, kResultModeValue, kResultRouteGoesOnMode - 1, route, alone));
          }
          code = WhenAbove(b, kResultModeValue, kResultLastAloneMode, code, alone);
        }
        code.push_back(game::kOpEnd);
        const int32_t id = b.Symbol(game::kInstanceNames, KeyName(e));
        const int action = b.ActionBlock(Code(code));
        std::vector<std::pair<uint32_t, int>> actions = {{game::kButtonKeyPress | e.key, action}};
        if (e.secondKey != 0) actions.push_back({game::kButtonKeyPress | e.secondKey, action});
        place(e, b.ButtonWithActions(uint32_t(id), 1, 1, identity, actions), id, identity);
        break;
      }
    }
  }
  // Each gate's child: frames 0 and 1 empty, 2 and 3 its elements; frames
  // 0 and 2 ask the gate's value and go to the other pair when the
  // showing changes, else on to 1 or 3, which go back to 0 or 2.
  for (std::size_t g = 0; g < gates.size(); ++g) {
    const ResultGate& gate = gates[g];
    const auto& parts = gated_parts[g];
    const uint32_t child = b.Sprite(uint32_t(parts.size()));
    const auto action = [&](std::vector<uint32_t> code) {
      code.push_back(game::kOpEnd);
      return UiMovieBuilder::FrameAction(b.ActionBlock(Code(code)));
    };
    const std::vector<uint32_t> play = {game::kOpPlay};
    b.Frame(child, {action(WhenShown(b, gate, {game::kOpGotoFrame, 2, game::kOpPlay}, play))});
    b.Frame(child, {action({game::kOpGotoFrame, 0, game::kOpPlay})});
    std::vector<UiMovieBuilder::Command> shown_part = parts, again = parts;
    shown_part.push_back(action(WhenShown(b, gate, play, {game::kOpGotoFrame, 0, game::kOpPlay})));
    again.push_back(action({game::kOpGotoFrame, 2, game::kOpPlay}));
    b.Frame(child, std::move(shown_part));
    b.Frame(child, std::move(again));
    shown.push_back(UiMovieBuilder::PlaceMatrix(slot++, child, b.Symbol(game::kInstanceNames, gate.name), identity));
  }
  const uint32_t root = b.Sprite(slot + (main ? 2 : 1));
  if (main) {
    // The dialog child: nothing on its first frame, then its looks, each
    // stopping there: the notice shows the message and takes START (the
    // dialog closed), the questions take START (yes) and B (no), the wait
    // shows the message, the close puts the dialog away (closed).
    // The keys' hint under the message: START alone, or START and B.
    const uint32_t hint_at = b.Matrix(1, 0, 0, 1, kResultDialogX, kResultDialogY + kResultDialogHintDrop);
    const auto hint = [&](int32_t text_id) {
      ResultElement e{kResultMainMovieWord, P::Text, text_id, 0, 0, 0, 0, kMenuHighlightColour};
      return UiMovieBuilder::PlaceMatrix(2, text(e), -1, hint_at);
    };
    std::vector<uint32_t> closed;
    send(closed, kResultShownEvent, 0);
    const auto answer = [&](int32_t value) {
      std::vector<uint32_t> code;
      send(code, kResultAnswerEvent, value);
      send(code, kResultShownEvent, 0);
      code.push_back(game::kOpEnd);
      return b.ActionBlock(Code(code));
    };
    std::vector<uint32_t> ok = closed;
    ok.push_back(game::kOpEnd);
    const int32_t ok_id = b.Symbol(game::kInstanceNames, "ok_keys"), yes_no_id = b.Symbol(game::kInstanceNames, "yes_no_keys");
    const uint32_t ok_keys = b.ButtonWithActions(uint32_t(ok_id), 1, 1, identity,
                                                 {{game::kButtonKeyPress | kStartKey, b.ActionBlock(Code(ok))}});
    const uint32_t yes_no_keys = b.ButtonWithActions(
        uint32_t(yes_no_id), 1, 1, identity,
        {{game::kButtonKeyPress | kStartKey, answer(1)}, {game::kButtonKeyPress | kBackKey, answer(0)}});
    closed.insert(closed.end(), {game::kOpStop, game::kOpEnd});
    const int close = b.ActionBlock(Code(closed));
    const uint32_t child = b.Sprite(3);
    b.Frame(child, {UiMovieBuilder::FrameAction(stop)});
    for (uint32_t look = 0; look < std::size(kResultDialogLooks); ++look) {
      std::vector<UiMovieBuilder::Command> commands;
      if (look != kResultCloseLook) commands = dialog_parts;
      if (look == kResultNoticeLook) {
        commands.push_back(UiMovieBuilder::PlaceMatrix(1, ok_keys, ok_id, identity));
        commands.push_back(hint(kDialogOkHintText));
      }
      if (look == kResultQuestionLook || look == kResultSecondQuestionLook) {
        commands.push_back(UiMovieBuilder::PlaceMatrix(1, yes_no_keys, yes_no_id, identity));
        commands.push_back(hint(kDialogQuestionHintText));
      }
      commands.push_back(UiMovieBuilder::FrameAction(look == kResultCloseLook ? close : stop));
      b.Frame(child, std::move(commands));
      b.Label(child, kResultDialogLooks[look], int32_t(look + 1));
    }
    shown.push_back(UiMovieBuilder::PlaceMatrix(slot, child, b.Symbol(game::kInstanceNames, kResultDialogChild), identity));
    // The menu record's dialog child: nothing on its first frame, then a
    // frame a view of the save dialog's runner, each stopping there; the
    // message views show the message, a one-answer view takes START, a
    // two-answer view START (yes) and B (no), each answer said as the
    // runner takes it (the answer, the dialog at rest, the reply); the close
    // view puts the dialog at rest.
    const auto reply = [&](int32_t value) {
      std::vector<uint32_t> code;
      send(code, kDialogButtonCommand, value);
      send(code, kDialogStatusCommand, 0);
      CallNative(b, code, kGetOptionName, {Integer(kDialogReplyValue)});
      code.push_back(game::kOpEnd);
      return b.ActionBlock(Code(code));
    };
    const int32_t menu_ok_id = b.Symbol(game::kInstanceNames, "menu_ok_keys");
    const int32_t menu_yes_no_id = b.Symbol(game::kInstanceNames, "menu_yes_no_keys");
    const uint32_t menu_ok = b.ButtonWithActions(uint32_t(menu_ok_id), 1, 1, identity,
                                                 {{game::kButtonKeyPress | kStartKey, reply(1)}});
    const uint32_t menu_yes_no = b.ButtonWithActions(
        uint32_t(menu_yes_no_id), 1, 1, identity,
        {{game::kButtonKeyPress | kStartKey, reply(1)}, {game::kButtonKeyPress | kBackKey, reply(0)}});
    const uint32_t menu_child = b.Sprite(3);
    b.Frame(menu_child, {UiMovieBuilder::FrameAction(stop)});
    for (uint32_t v = game::BusyView; v < game::kDialogNameCount; ++v) {
      const bool one = v == game::NoticeView || v == game::NoticeAltView || v == game::ListView || v == game::DeviceResultView;
      const bool two = v == game::QuestionView || v == game::QuestionAltView || v == game::ConfirmView || v == game::DeviceLostView;
      std::vector<UiMovieBuilder::Command> commands;
      if (v != game::CloseView) commands = dialog_parts;
      if (one) {
        commands.push_back(UiMovieBuilder::PlaceMatrix(1, menu_ok, menu_ok_id, identity));
        commands.push_back(hint(kDialogOkHintText));
      }
      if (two) {
        commands.push_back(UiMovieBuilder::PlaceMatrix(1, menu_yes_no, menu_yes_no_id, identity));
        commands.push_back(hint(kDialogQuestionHintText));
      }
      commands.push_back(UiMovieBuilder::FrameAction(v == game::CloseView ? close : stop));
      b.Frame(menu_child, std::move(commands));
      b.Label(menu_child, game::kDialogNameTexts[v], int32_t(v));
    }
    shown.push_back(UiMovieBuilder::PlaceMatrix(slot + 1, menu_child,
                                                b.Symbol(game::kInstanceNames, game::kDialogNameTexts[game::DialogChild]),
                                                identity));
    // The root's first frame (where the screen's restart puts it) says the
    // dialog is shown; its second stops.
    std::vector<uint32_t> open;
    send(open, kResultShownEvent, 1);
    open.push_back(game::kOpEnd);
    std::vector<UiMovieBuilder::Command> first = shown;
    first.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(Code(open))));
    b.Frame(root, std::move(first));
    shown.push_back(UiMovieBuilder::FrameAction(stop));
    b.Frame(root, std::move(shown));
  } else if (word == 0) {
    // Movie 1's first frame binds movies 2 to 7 to the screen's movie
    // references 1 to 6; its second stops.
    std::vector<uint32_t> bind;
    int32_t reference = 1;
    for (uint32_t w = 1; w < kResultMovieWords; ++w) {
      if (w != kResultMainMovieWord) CallNative(b, bind, kSetTextName, {Text(b, kResultMovieNames[w]), Integer(reference++)});
    }
    bind.push_back(game::kOpEnd);
    std::vector<UiMovieBuilder::Command> first = shown;
    first.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(Code(bind))));
    b.Frame(root, std::move(first));
    shown.push_back(UiMovieBuilder::FrameAction(stop));
    b.Frame(root, std::move(shown));
  } else {
    shown.push_back(UiMovieBuilder::FrameAction(stop));
    b.Frame(root, std::move(shown));
  }
  b.Root(root);
  return Bytes(b.Build());
}

std::string ResultMovieRecord(uint32_t word) {
  // One texture (a small image of the panel's colour) per panel, its slot
  // the panel's image index.
  std::vector<std::vector<uint8_t>> files;
  for (const ResultElement& e : ResultMovieElements()) {
    if (e.word == word && e.part == ResultPart::Panel) files.push_back(SolidPng(e.rgba));
  }
  // The list's first word is the movie's offset: the movie follows it.
  std::vector<uint8_t> head = TextureList(files);
  const uint32_t movie_at = uint32_t(head.size());
  for (int k = 0; k < 4; ++k) head[k] = uint8_t(movie_at >> (24 - 8 * k));
  return Bytes(head) + ResultMovie(word);
}

std::string StatusMovie() {
  UiMovieBuilder b;
  b.Name("status").Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  using game::kStatusPanelNameTexts;
  b.Names(game::kTextFieldNames, {TextFieldName(game::kScreenMessageText)});
  b.Names(game::kInstanceNames, {"root", kStatusPanelNameTexts[game::StatusPanelChild]});
  b.Names(game::kLabelNames, {kStatusPanelNameTexts[game::StatusTipLabel], kStatusPanelNameTexts[game::StatusMessageLabel],
                              kStatusPanelNameTexts[game::StatusDoneLabel]});
  b.Names(game::kFunctionNames, {game::kBusyFunctionValue});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kGetOptionName});
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  // The panel: the status text on every frame (a text of -1 shows nothing),
  // its first frame and each label's frame stopping there.
  const uint32_t text = b.Character(game::kCharacterTextField,
                                    TextRecord(0, FaceMeasure(kLabelFace), 20 * kStatusTextSize, kWhite, game::kScreenMessageText));
  const std::vector<UiMovieBuilder::Command> shown = {
      UiMovieBuilder::PlaceMatrix(0, text, -1, b.Matrix(1, 0, 0, 1, kStatusTextX, kStatusTextY)),
      UiMovieBuilder::FrameAction(stop)};
  const uint32_t panel = b.Sprite(1);
  for (int frame = 0; frame < 4; ++frame) b.Frame(panel, shown);
  b.Label(panel, kStatusPanelNameTexts[game::StatusTipLabel], 1);
  b.Label(panel, kStatusPanelNameTexts[game::StatusMessageLabel], 2);
  b.Label(panel, kStatusPanelNameTexts[game::StatusDoneLabel], 3);
  // The root: the panel on every frame; its second and third frames ask the
  // screen for its panel flag (GetOption) and call the busy function once it
  // answers 1, which ends the screen; the third goes back to the second.
  const uint32_t root = b.Sprite(1);
  const UiMovieBuilder::Command place =
      UiMovieBuilder::PlaceMatrix(0, panel, b.Symbol(game::kInstanceNames, kStatusPanelNameTexts[game::StatusPanelChild]), identity);
  const std::vector<uint32_t> busy = {game::kOpHostCommand, uint32_t(b.Symbol(game::kFunctionNames, game::kBusyFunctionValue))};
  std::vector<uint32_t> check = WhenAvailable(b, kStatusFlagQuery, busy);
  std::vector<uint32_t> check_and_loop = check;
  check.push_back(game::kOpEnd);
  check_and_loop.insert(check_and_loop.end(), {game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd});
  b.Frame(root, {place});
  b.Frame(root, {place, UiMovieBuilder::FrameAction(b.ActionBlock(Code(check)))});
  b.Frame(root, {place, UiMovieBuilder::FrameAction(b.ActionBlock(Code(check_and_loop)))});
  b.Root(root);
  return Bytes(b.Build());
}

std::string DialogMovie() {
  using game::kDialogNameTexts;
  UiMovieBuilder b;
  b.Name("save_dialog").Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  b.Names(game::kTextFieldNames,
          {TextFieldName(game::kScreenMessageText), TextFieldName(kDialogOkHintText), TextFieldName(kDialogQuestionHintText),
           TextFieldName(kDialogDeviceHintText), TextFieldName(kDialogDeviceLostText),
           TextFieldName(kDialogDeviceResultText)});
  b.Names(game::kInstanceNames, {"root", kDialogNameTexts[game::DialogChild], "ok_keys", "yes_no_keys", game::kLobbyDialogChild});
  std::vector<std::string> labels;
  for (uint32_t v = game::BusyView; v < game::kDialogNameCount; ++v) labels.push_back(kDialogNameTexts[v]);
  for (const char* look : kLobbyDialogLooks) labels.push_back(look);
  b.Names(game::kLabelNames, labels);
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetOptionName, kGetOptionName});
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  const auto field = [&](int32_t text, uint32_t rgba) {
    return b.Character(game::kCharacterTextField, TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(text))),
                                                             FaceMeasure(kLabelFace), 20 * kDialogTextSize, rgba, text));
  };
  const uint32_t message = field(game::kScreenMessageText, kDialogTextColour);
  const uint32_t text_at = b.Matrix(1, 0, 0, 1, kDialogTextX, kDialogTextY);
  const uint32_t hint_at = b.Matrix(1, 0, 0, 1, kDialogTextX, kDialogHintY);
  // The backdrops (images 0 and 1), in slots 0 and 1 of a view, under its
  // texts: a view that shows a text has the message's, one with a hint the
  // hint's too.
  const auto backdrop = [&](const DialogBackdrop& d, uint32_t slot) {
    return UiMovieBuilder::PlaceMatrix(slot, ImageCharacter(b, d.width, d.height, identity), -1, b.Matrix(1, 0, 0, 1, d.x, d.y));
  };
  const UiMovieBuilder::Command message_backdrop = backdrop(kDialogMessageBackdrop, 0);
  const UiMovieBuilder::Command hint_backdrop = backdrop(kDialogHintBackdrop, 1);
  constexpr uint32_t kTextSlot = 2, kHintSlot = 3, kKeysSlot = 4, kViewSlots = 5;
  // An answer: the chosen button, the dialog at rest, the reply.
  const auto answer = [&](int32_t button) {
    std::vector<uint32_t> code;
    CallNative(b, code, kSetOptionName, {Integer(kDialogButtonCommand), Integer(button)});
    CallNative(b, code, kSetOptionName, {Integer(kDialogStatusCommand), Integer(0)});
    CallNative(b, code, kGetOptionName, {Integer(kDialogReplyValue)});
    code.push_back(game::kOpEnd);
    return b.ActionBlock(Code(code));
  };
  const int yes = answer(1), no = answer(0);
  // The keys a view takes: START, and B where the view has a second answer
  // (two buttons of their own names: a button is found by its name).
  const int32_t ok_id = b.Symbol(game::kInstanceNames, "ok_keys");
  const int32_t yes_no_id = b.Symbol(game::kInstanceNames, "yes_no_keys");
  const uint32_t ok_keys =
      b.ButtonWithActions(uint32_t(ok_id), 1, 1, identity, {{game::kButtonKeyPress | kStartKey, yes}});
  const uint32_t yes_no_keys = b.ButtonWithActions(
      uint32_t(yes_no_id), 1, 1, identity,
      {{game::kButtonKeyPress | kStartKey, yes}, {game::kButtonKeyPress | kBackKey, no}});
  enum class Shows { Message, MessageAndOk, MessageAndYesNo, DeviceLost, DeviceResult, Nothing };
  const auto view_of = [](uint32_t v) {
    switch (v) {
      case game::BusyView: case game::BusyTipView: case game::BusyAltView: return Shows::Message;
      case game::NoticeView: case game::NoticeAltView: case game::ListView: return Shows::MessageAndOk;
      case game::QuestionView: case game::QuestionAltView: case game::ConfirmView: return Shows::MessageAndYesNo;
      case game::DeviceLostView: return Shows::DeviceLost;
      case game::DeviceResultView: return Shows::DeviceResult;
      default: return Shows::Nothing;
    }
  };
  // The dialog child: nothing on its first frame, then one frame a view,
  // each stopping there.
  const uint32_t dialog = b.Sprite(kViewSlots);
  b.Frame(dialog, {UiMovieBuilder::FrameAction(stop)});
  std::vector<uint32_t> rest;
  CallNative(b, rest, kSetOptionName, {Integer(kDialogStatusCommand), Integer(0)});
  rest.insert(rest.end(), {game::kOpStop, game::kOpEnd});
  const int close = b.ActionBlock(Code(rest));
  for (uint32_t v = game::BusyView; v < game::kDialogNameCount; ++v) {
    std::vector<UiMovieBuilder::Command> commands;
    const auto hint = [&](int32_t text) {
      commands.push_back(hint_backdrop);
      commands.push_back(UiMovieBuilder::PlaceMatrix(kHintSlot, field(text, kMenuHighlightColour), -1, hint_at));
    };
    const Shows shows = view_of(v);
    if (shows != Shows::Nothing) commands.push_back(message_backdrop);
    if (shows == Shows::Message || shows == Shows::MessageAndOk || shows == Shows::MessageAndYesNo) {
      commands.push_back(UiMovieBuilder::PlaceMatrix(kTextSlot, message, -1, text_at));
    }
    if (shows == Shows::DeviceLost) {
      commands.push_back(UiMovieBuilder::PlaceMatrix(kTextSlot, field(kDialogDeviceLostText, kDialogTextColour), -1, text_at));
    }
    if (shows == Shows::DeviceResult) {
      commands.push_back(UiMovieBuilder::PlaceMatrix(kTextSlot, field(kDialogDeviceResultText, kDialogTextColour), -1, text_at));
    }
    if (shows == Shows::MessageAndOk || shows == Shows::DeviceResult) hint(kDialogOkHintText);
    if (shows == Shows::MessageAndYesNo) hint(kDialogQuestionHintText);
    if (shows == Shows::DeviceLost) hint(kDialogDeviceHintText);
    if (shows != Shows::Message && shows != Shows::Nothing) {
      const bool two = shows == Shows::MessageAndYesNo || shows == Shows::DeviceLost;
      commands.push_back(UiMovieBuilder::PlaceMatrix(kKeysSlot, two ? yes_no_keys : ok_keys, two ? yes_no_id : ok_id, identity));
    }
    commands.push_back(UiMovieBuilder::FrameAction(shows == Shows::Nothing ? close : stop));
    b.Frame(dialog, std::move(commands));
    b.Label(dialog, kDialogNameTexts[v], int32_t(v));
  }
  // The online lobby's dialog child: nothing on its first frame, then its
  // four looks in order, each stopping there: the wait look shows the
  // message, the notice look the message with START, the question look the
  // message with START (yes) and B (no), the close look puts the dialog at
  // rest.
  const uint32_t lobby = b.Sprite(kViewSlots);
  b.Frame(lobby, {UiMovieBuilder::FrameAction(stop)});
  for (uint32_t k = 0; k < std::size(kLobbyDialogLooks); ++k) {
    std::vector<UiMovieBuilder::Command> commands;
    if (k != kLobbyCloseLookIndex) {
      commands.push_back(message_backdrop);
      commands.push_back(UiMovieBuilder::PlaceMatrix(kTextSlot, message, -1, text_at));
    }
    if (k == kLobbyNoticeLookIndex) {
      commands.push_back(hint_backdrop);
      commands.push_back(UiMovieBuilder::PlaceMatrix(kHintSlot, field(kDialogOkHintText, kMenuHighlightColour), -1, hint_at));
      commands.push_back(UiMovieBuilder::PlaceMatrix(kKeysSlot, ok_keys, ok_id, identity));
    }
    if (k == kLobbyQuestionLookIndex) {
      commands.push_back(hint_backdrop);
      commands.push_back(UiMovieBuilder::PlaceMatrix(kHintSlot, field(kDialogQuestionHintText, kMenuHighlightColour), -1, hint_at));
      commands.push_back(UiMovieBuilder::PlaceMatrix(kKeysSlot, yes_no_keys, yes_no_id, identity));
    }
    commands.push_back(UiMovieBuilder::FrameAction(k == kLobbyCloseLookIndex ? close : stop));
    b.Frame(lobby, std::move(commands));
    b.Label(lobby, kLobbyDialogLooks[k], int32_t(k + 1));
  }
  // The root: the two dialog children; its first frame says the dialog is
  // open, its second stops.
  std::vector<uint32_t> open;
  CallNative(b, open, kSetOptionName, {Integer(kDialogStatusCommand), Integer(1)});
  open.push_back(game::kOpEnd);
  const uint32_t root = b.Sprite(2);
  const UiMovieBuilder::Command place =
      UiMovieBuilder::PlaceMatrix(0, dialog, b.Symbol(game::kInstanceNames, kDialogNameTexts[game::DialogChild]), identity);
  const UiMovieBuilder::Command place_lobby =
      UiMovieBuilder::PlaceMatrix(1, lobby, b.Symbol(game::kInstanceNames, game::kLobbyDialogChild), identity);
  b.Frame(root, {place, place_lobby, UiMovieBuilder::FrameAction(b.ActionBlock(Code(open)))});
  b.Frame(root, {place, place_lobby, UiMovieBuilder::FrameAction(stop)});
  b.Root(root);
  return Bytes(b.Build());
}

std::vector<std::pair<int32_t, const char*>> DialogTextWords() {
  return {{9004002, "Continue without saving?"},
          {9004003, "Checking the storage device..."},
          {9004004, "The storage device cannot be used."},
          {9004006, "The storage device could not be read."},
          {9004007, "The saved progress is damaged."},
          {9004011, "Save your progress now?"},
          {9004012, "Save your progress to this storage device?"},
          {9004013, "Saving your progress..."},
          {9004014, "There is not enough free space on the storage device."},
          {9004015, "Your progress could not be saved."},
          {9004016, "Your progress has been saved."},
          {9004017, "Load your saved progress?"},
          {9004018, "Loading..."},
          {9004020, "Your saved progress has been loaded."},
          {9004021, "There is no saved progress on the storage device."},
          {9004022, "Continue without loading?"},
          {9004023, "This save slot is empty."},
          {9004024, "No saved races were found."},
          {9004025, "Replace the race in this save slot?"},
          {9004026, "Save the race in a new save slot?"},
          {9004027, "Load the race in this save slot?"},
          {9004028, "The storage device has changed. Save to it now?"},
          {9004029, "Saving your progress to the storage device..."},
          {9004033, "This save slot is empty."},
          {9004034, "No saved replays were found."},
          {9004035, "Replace the replay in this save slot?"},
          {9004036, "Save the replay in a new save slot?"},
          {9004037, "Load the replay in this save slot?"},
          {9004042, "A download this save needs is not installed."},
          {9052003, "There is no free save slot."},
          {3061001, "Preparing your save file..."},
          {3061002, "No items are available yet."},
          {20008001, "Uploading..."},
          {20021003, "Sign in to save your progress?"},
          // The online lobby's messages (6045003 is a status text).
          {6004001, "Searching for sessions..."},
          {6005020, "No session was found."},
          {6025001, "The host has ended the session."},
          {6026001, "You have been removed from the session."},
          {6028069, "Looking for a race..."},
          {6028071, "The search could not be completed."},
          {6028088, "The connection to the session was lost."},
          {6029001, "Reading the leaderboard..."},
          {6040001, "Start the race now?"},
          {6045002, "The online search failed."},
          {6045007, "The session could not be created."},
          {6045012, "The host has left the session."},
          {6045016, "The leaderboard could not be read."},
          {6049001, "The session is over."},
          {6052001, "Creating the session..."},
          // The online result screen's flow.
          {10009001, "Leave the results?"},
          {10007011, "Leave the session?"},
          {6045010, "Leave the session? The other players will be disconnected."},
          {10003001, "Save your ghost to the leaderboard?"},
          {10004001, "Saving..."},
          {20053003, "The save could not be completed."},
          {20053006, "The online session could not be completed."},
          {20058001, "Ending the session..."},
          {6045014, "Writing the race statistics..."},
          {6045015, "The race statistics could not be written."},
          {6045005, "The session has ended."},
          {kDialogOkHintText, "START: OK"},
          {kDialogQuestionHintText, "START: Yes    B: No"},
          {kDialogDeviceHintText, "START: choose a storage device    B: continue"},
          {kDialogDeviceLostText, "The storage device was removed."},
          {kDialogDeviceResultText, "There is no saved progress on this storage device."}};
}

std::vector<vk8test::FontTextContent> StatusTexts() {
  std::vector<vk8test::FontTextContent> texts;
  for (const auto& [number, words] : StatusTextWords()) texts.push_back({number, kLabelFace, vk8test::AsciiCodes(words)});
  return texts;
}

std::vector<MenuTextPlace> RaceMenuLayout() {
  return {{kRaceMenuTitleText, "Paused", kTitleFace, kTitleSize, 640, 300, kWhite},
          {kRaceMenuContinueText, "Continue", kLabelFace, kLabelSize, 560, 380, kLabelColour},
          {kRaceMenuQuitText, "Quit race", kLabelFace, kLabelSize, 560, 450, kLabelColour}};
}

std::string RaceMenuMovie() {
  UiMovieBuilder b;
  b.Name("race_menu").Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  const std::vector<MenuTextPlace> layout = RaceMenuLayout();
  constexpr const char* kNames[] = {"continue", "quit"};
  // The selection screen's select mode, which the race flows read as the
  // menu's answer: value 3 leaves it 0 (the first answer), value 0 makes it
  // 1 (the second).
  constexpr int32_t kAnswerValues[] = {3, 0};
  std::vector<std::string> fields;
  for (const MenuTextPlace& p : layout) fields.push_back(TextFieldName(p.text));
  b.Names(game::kTextFieldNames, fields);
  b.Names(game::kInstanceNames, {"root", "glow_continue", "glow_quit", "keys"});
  b.Names(game::kFocusItemNames, {kNames[0], kNames[1]});
  b.Names(game::kFocusGroupNames, {"race_menu"});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetOptionName, kFocusSoundName});
  b.Names(game::kFunctionNames, {game::kBusyFunctionValue});
  const auto field = [&](const MenuTextPlace& p, uint32_t rgba) {
    return b.Character(game::kCharacterTextField, TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(p.text))),
                                                             FaceMeasure(p.face), 20 * p.size, rgba, p.text));
  };
  // An answer: the select mode set, then the busy function, which makes the
  // screen's update report it.
  const auto answer = [&](int32_t value) {
    std::vector<uint32_t> code;
    CallNative(b, code, kSetOptionName, {Integer(game::kSelectionModeId), Integer(value)});
    code.insert(code.end(), {game::kOpHostCommand, uint32_t(b.Symbol(game::kFunctionNames, game::kBusyFunctionValue)),
                             game::kOpEnd});
    return b.ActionBlock(Code(code));
  };
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const uint32_t white = b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  const uint32_t focus_sound = b.Character(game::kCharacterSound, Code({uint32_t(b.Symbol(game::kSoundNames, kFocusSoundName))}));
  const uint32_t root = b.Sprite(8);
  std::vector<UiMovieBuilder::Command> place = {
      UiMovieBuilder::PlaceMatrix(0, field(layout[0], layout[0].rgba), -1, b.Matrix(1, 0, 0, 1, layout[0].x, layout[0].y))};
  std::vector<std::array<uint8_t, 36>> items;
  for (uint32_t i = 0; i < 2; ++i) {
    const MenuTextPlace& p = layout[1 + i];
    // The label, and over it a highlight that shows it in the highlight
    // colour while the button has the focus (as the main menu's).
    const int32_t glow_id = b.Symbol(game::kInstanceNames, std::string("glow_") + kNames[i]);
    const Highlight glow = MakeHighlight(b, glow_id, [&] { return field(p, kMenuHighlightColour); }, focus_sound, stop, identity);
    const int32_t item_id = b.Symbol(game::kFocusItemNames, kNames[i]);
    const uint32_t button = b.ButtonWithActions(
        uint32_t(item_id), 600, 60, identity, {{0x400, glow.lights}, {0x800, glow.dims}, {0x100, answer(kAnswerValues[i])}});
    const uint32_t at = b.Matrix(1, 0, 0, 1, p.x, p.y);
    place.push_back(UiMovieBuilder::PlaceMatrixColour(1 + 3 * i, button, -1, at, white));
    place.push_back(UiMovieBuilder::PlaceMatrix(2 + 3 * i, field(p, p.rgba), -1, at));
    place.push_back(UiMovieBuilder::PlaceMatrix(3 + 3 * i, glow.sprite, glow_id, at));
    items.push_back(FocusItem(item_id, i == 0 ? -1 : 0, i == 0 ? 1 : -1));
  }
  // B and START answer as Continue does: the race goes on.
  const int back = answer(kAnswerValues[0]);
  const uint32_t keys = b.ButtonWithActions(uint32_t(b.Symbol(game::kInstanceNames, "keys")), 1, 1, identity,
                                            {{game::kButtonKeyPress | kBackKey, back},
                                             {game::kButtonKeyPress | kStartKey, back}});
  place.push_back(UiMovieBuilder::PlaceMatrix(7, keys, b.Symbol(game::kInstanceNames, "keys"), identity));
  // Two frames that ask for the menu's focus group on every update.
  place.push_back(UiMovieBuilder::FrameAction(b.ActionBlock(Code({game::kOpRequestFocusGroup, 0, game::kOpEnd}))));
  b.Frame(root, place);
  b.Frame(root, std::move(place));
  b.FocusGroup(std::move(items), 0);
  b.Root(root);
  return Bytes(b.Build());
}

namespace {

// A plate: a box of `fill` with corners rounded by 10 pixels inside an edge
// of two pixels of `edge`, its outline smoothed over a pixel.
std::vector<uint8_t> PlatePng(uint32_t fill, uint32_t edge) {
  constexpr float kRadius = 10, kEdge = 2;
  const uint32_t w = uint32_t(kMenuPlateWidth), h = uint32_t(kMenuPlateHeight);
  std::vector<uint8_t> argb;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // The distance inside the rounded box (negative outside it).
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      const float cx = std::clamp(px, kRadius, float(w) - kRadius), cy = std::clamp(py, kRadius, float(h) - kRadius);
      const float inside = kRadius - std::hypot(px - cx, py - cy);
      const uint32_t rgba = inside < kEdge ? edge : fill;
      const float cover = std::clamp(inside + 0.5f, 0.0f, 1.0f);
      argb.push_back(uint8_t(float(rgba & 0xFF) * cover));
      for (int k = 0; k < 3; ++k) argb.push_back(uint8_t(rgba >> (24 - 8 * k)));
    }
  }
  return vk8test::EncodePng(w, h, argb);
}

}  // namespace

std::string DialogTextureList() {
  return Bytes(TextureList({SolidPng(kDialogBackdropColour), SolidPng(kDialogBackdropColour)}));
}

std::string MainMenuTextureList() {
  return Bytes(TextureList({PlatePng(kMenuPlateFill, kMenuPlateEdge), PlatePng(kMenuLitPlateFill, kMenuLitPlateEdge)}));
}

std::vector<vk8test::ArchiveMember> FrontEndMovieMembers() {
  return {{kMainMovieMember, MainMovie()},
          {kMainMenuMember, MainMenu()},
          {kRecordsMember, RecordsMovie()},
          {kArcadeMember, ArcadeMovie()},
          {kGarageMember, GarageMovie()},
          {kLobbyMember, LobbyMovie()},
          {kCourseMapMember, CourseMapMovie()},
          {kMapMenuMember, MapMenuMovie()},
          {kDialogMember, DialogMovie()}};
}

// A label's text number: the first column's first five follow the title's.
int32_t MenuLabelText(uint32_t button) {
  switch (button) {
    case kRecordsButton: return kRecordsLabelText;
    case kEventRaceButton: return kEventRaceLabelText;
    case kTimeTrialButton: return kTimeTrialLabelText;
    case kSaveButton: return kSaveLabelText;
    case kArcadeButton: return kArcadeLabelText;
    case kGarageButton: return kGarageLabelText;
    case kOnlineButton: return kOnlineLabelText;
    default: return kTitleText + 1 + int32_t(button);
  }
}

std::vector<MenuTextPlace> FrontEndMenuLayout() {
  constexpr float kTitleX = float(kMenuStageWidth) / 2;
  // The left column's labels: the grid of plates, from the left column's
  // plate to the right column's, stands centred under the title.
  constexpr float kLeftColumnX = kTitleX - (kRightColumnShift + float(kMenuPlateWidth)) / 2 - kMenuPlateLeft;
  std::vector<MenuTextPlace> layout = {{kTitleText, "Choose a race", kTitleFace, kTitleSize, kTitleX, 210, kWhite}};
  // Each label where the menu's grid puts its button.
  for (uint32_t i = 0; i < kButtonCount; ++i) {
    const MenuGridPlace g = MenuGridPlaceOf(i);
    layout.push_back({MenuLabelText(i), kLabels[i], kLabelFace, kLabelSize, kLeftColumnX + kRightColumnShift * float(g.column),
                      300 + 70 * float(g.row), kLabelColour});
  }
  return layout;
}

std::vector<MenuPress> FrontEndMenuPresses() {
  MenuPress two_players{{}, game::kSelectionCodeTwoPlayers};
  two_players.available = kSecondPlayerValue;
  MenuPress online = LobbyOpening();
  online.commands = {{kOnlineLobbyCommand, 1}};
  return {{{}, game::kSelectionCodeRace},
          two_players,
          {{{game::kAttractRaceCommand, 1}}, 0},
          {{{game::kDetailSearchCommand, 1}, {game::kDetailCopyCommand, 0}}, 0},
          // The map: the value that binds the map menu again, the menu run
          // and its states entered: 1 finds the area children (the map
          // hidden), 6 shows the map, 0 resets the map and the cursor, 11
          // opens the overview; the main menu off the screen, the main
          // movie's title and lines hidden, the map on.
          {{{game::kMovieMenuCommand, 1},
            {game::kMovieMenuStateCommand, 1},
            {game::kMovieMenuStateCommand, 6},
            {game::kMovieMenuStateCommand, 0},
            {game::kMovieMenuStateCommand, 11}},
           0,
           game::kMapReopenValue,
           {kMainMenuReference},
           {{kMapMovieName, kMapMenuReference}},
           true,
           {{kTitleMovieReference, kMenuTextsChild, kMenuTextsHidden}}},
          // The records: the main menu and the main movie's texts off the
          // screen, the records on (which page the timed run's course's
          // leaderboard from its first rank).
          {{},
           0,
           0,
           {kMainMenuReference},
           {{kRecordsMovieName, kRecordsReference}},
           false,
           {{kTitleMovieReference, kMenuTextsChild, kMenuTextsHidden}}},
          // The event race: the map route's event list from its first event,
          // or, while the route goes on from its last counted event, that
          // route's next event.
          {{}, game::kSelectionCodeEventRace, 0, {}, {}, false, {}, 0, 0, game::kRouteGoesOnValue,
           game::kSelectionCodeNextEvent},
          // The time trial (race type 2): a timed run against the course
          // record, whose times are written to the statistics: the
          // statistics session started first (command 430), the selection
          // once its sequence has ended.
          {{{kStatsSessionCommand, 0}}, game::kSelectionCodeTimeTrial, 0, {}, {}, false, {}, 0,
           game::kBoardSessionDoneValue},
          // Save: the save dialog's progress save (command 1001 with 0: the
          // question, then the save).
          {{{game::kSaveCommand, 0}}, 0},
          // The arcade corner: the start word set, the main menu and the
          // main movie's texts off the screen, the arcade movie on.
          {{{kArcadeStartCommand, 1}},
           0,
           0,
           {kMainMenuReference},
           {{kArcadeMovieName, kArcadeReference}},
           false,
           {{kTitleMovieReference, kMenuTextsChild, kMenuTextsHidden}}},
          // The garage: the folder's car found (its detail record, model
          // slot 1) and its screen set asked for, the main menu and the main
          // movie's texts off the screen, the garage movie on.
          {{{game::kDetailSearchCommand, 1}, {kScreenSetCommand, 0}},
           0,
           0,
           {kMainMenuReference},
           {{kGarageMovieName, kGarageReference}},
           false,
           {{kTitleMovieReference, kMenuTextsChild, kMenuTextsHidden}}},
          // Online: the lobby started (command 200 with 1) and its page
          // opened.
          online};
}

MenuPress LobbyOpening() {
  return {{},
          0,
          0,
          {kMainMenuReference},
          {{kLobbyMovieName, kLobbyReference}, {kCourseMapMovieName, kCourseMapReference}},
          false,
          {{kTitleMovieReference, kMenuTextsChild, kMenuTextsHidden}}};
}

std::vector<MenuTextPlace> FrontEndInfoLayout() {
  return {{kProfileNameElement, "{0}", kLabelFace, kLabelSize, 80, 60, kWhite},
          {kCourseNameElement, "{0}", kLabelFace, kLabelSize, 80, 100, kWhite},
          {kLapCountElement, "{0} laps", kLabelFace, kLabelSize, 80, 140, kWhite}};
}

std::vector<vk8test::FontTextContent> FrontEndMovieTexts() {
  std::vector<vk8test::FontTextContent> texts;
  for (const MenuTextPlace& p : FrontEndMenuLayout()) texts.push_back({p.text, p.face, vk8test::AsciiCodes(p.words)});
  // The name's and the laps' lines (the course's is the race information's)
  // and the lap counts 1 to 9 that the laps' slot shows.
  for (const MenuTextPlace& p : FrontEndInfoLayout()) {
    if (p.text != kCourseNameElement) texts.push_back({p.text, p.face, gamefolder::TextCodes(p.words)});
  }
  for (int32_t n = 1; n <= 9; ++n) texts.push_back({kLapCountElement + n, kLabelFace, vk8test::AsciiCodes(std::to_string(n))});
  for (const MapText& t : MapTexts()) texts.push_back({t.text, t.face, vk8test::AsciiCodes(t.words)});
  // The records screen: its title and hint, and its rows' texts (the slots
  // of the position and the name; the time's minutes, seconds and
  // thousandths).
  texts.push_back({kRecordsTitleText, kTitleFace, vk8test::AsciiCodes("Record times")});
  texts.push_back({kRecordsHintText, kLabelFace, vk8test::AsciiCodes("B: back to the menu")});
  texts.push_back({kSaveRaceLabelText, kLabelFace, vk8test::AsciiCodes(kSaveRaceLabel)});
  texts.push_back({kLoadRaceLabelText, kLabelFace, vk8test::AsciiCodes(kLoadRaceLabel)});
  // The slot row's texts: the name's slot, the time's minutes, seconds and
  // thousandths, the date's slot.
  texts.push_back({kSlotNameElement, kLabelFace, gamefolder::TextCodes("{0}")});
  texts.push_back({kSlotTimeElement, kLabelFace, gamefolder::TextCodes("{0}:{1}.{2}")});
  texts.push_back({kSlotDateElement, kLabelFace, gamefolder::TextCodes("{0}")});
  texts.push_back({kArcadeHintText, kLabelFace, vk8test::AsciiCodes("START: play   B: back to the menu")});
  texts.push_back({kGarageHintText, kLabelFace, vk8test::AsciiCodes("Garage   B: back to the menu")});
  for (const MenuTextPlace& p : LobbyLayout()) texts.push_back({p.text, p.face, vk8test::AsciiCodes(p.words)});
  for (int32_t r = 0; r < kLobbyPlayerRows; ++r) {
    texts.push_back({kLobbyPlayerRowElement + r, kLabelFace, gamefolder::TextCodes("{0}")});
  }
  for (const MenuTextPlace& p : LobbyListLayout()) {
    texts.push_back({p.text, p.face, p.text == kLobbyListTitleText ? vk8test::AsciiCodes(p.words) : gamefolder::TextCodes(p.words)});
  }
  texts.push_back({kCourseMapTitleText, kLabelFace, vk8test::AsciiCodes("Course map")});
  texts.push_back({kCourseMapDotText, kLabelFace, vk8test::AsciiCodes("+")});
  texts.push_back({kCourseMapMarkerText, kLabelFace, vk8test::AsciiCodes("O")});
  for (const MenuTextPlace& p : RaceMenuLayout()) texts.push_back({p.text, p.face, vk8test::AsciiCodes(p.words)});
  for (vk8test::FontTextContent& t : StatusTexts()) texts.push_back(std::move(t));
  for (const auto& [number, words] : ResultTextWords()) texts.push_back({number, kLabelFace, gamefolder::TextCodes(words)});
  for (const auto& [number, words] : DialogTextWords()) texts.push_back({number, kLabelFace, vk8test::AsciiCodes(words)});
  // The dialog's message list: each achievement's unlock message.
  for (uint32_t n = 0; n < uint32_t(game::kAchievementCount); ++n) {
    texts.push_back({gamefolder::AchievementMessageText(n), kLabelFace, vk8test::AsciiCodes(gamefolder::AchievementMessage(n))});
  }
  for (int32_t r = 0; r < kRecordRows; ++r) {
    texts.push_back({kRecordPositionElement + r, kLabelFace, gamefolder::TextCodes("{0}")});
    texts.push_back({kRecordNameElement + r, kLabelFace, gamefolder::TextCodes("{0}")});
    texts.push_back({kRecordTimeElement + r, kLabelFace, gamefolder::TextCodes("{0}:{1}.{2}")});
  }
  return texts;
}
