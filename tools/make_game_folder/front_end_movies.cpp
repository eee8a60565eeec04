#include "front_end_movies.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "game/front_end/screen_text.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "race_texts.h"
#include "ui_movie_builder.h"

namespace {

using vk8test::UiMovieBuilder;

// The font texts: the title, then the four labels.
constexpr int32_t kTitleText = 30;
constexpr const char* kLabels[] = {"Race", "Two players", "Attract race", "Showcase"};
constexpr const char* kButtonNames[] = {"race", "two_players", "attract", "showcase"};
constexpr uint16_t kTitleFace = 0, kLabelFace = 1;
constexpr const char* kFocusSoundName = "menu_00004";
// The script's names the movies read: the native object and its members
// (SetOption sends a command, SetText binds a movie reference,
// EndTransition broadcasts the shared variables).
constexpr const char* kNativeObjectName = "movie";
constexpr const char* kSetOptionName = "SetOption";
constexpr const char* kGetOptionName = "GetOption";
constexpr const char* kSetTextName = "SetText";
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
static_assert(game::kForwardedScriptSlots[6] == 24 && game::kForwardedScriptSlots[8] == 26 &&
              game::kForwardedScriptSlots[1] == 7);
static_assert(game::kContinueAtSlots[1] == 57);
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

// A focus item: its button id, its up and down neighbours (-1 none); no
// left or right neighbours and no commands.
std::array<uint8_t, 36> FocusItem(int32_t button, int32_t up, int32_t down) {
  std::vector<uint8_t> bytes;
  AppendWord(bytes, uint32_t(button));
  for (int32_t neighbour : {up, down, -1, -1}) {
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

std::string MainMovie() {
  UiMovieBuilder b;
  const MenuTextPlace place = FrontEndMenuLayout()[0];
  b.Name("main_title").Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  const std::vector<MenuTextPlace> info = FrontEndInfoLayout();
  std::vector<std::string> fields = {TextFieldName(kTitleText)};
  for (const MenuTextPlace& p : info) fields.push_back(TextFieldName(p.text));
  b.Names(game::kTextFieldNames, fields);
  b.Names(game::kInstanceNames, {"root", "title"});
  b.Names(game::kFunctionNames, {kMainMenuFunction});
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetTextName, kMainMenuFunction, kSetOptionName, kGetOptionName});
  const uint32_t root = b.Sprite(1 + uint32_t(info.size()));
  const uint32_t title =
      b.Character(game::kCharacterTextField, TextRecord(0, FaceMeasure(kTitleFace), 20 * place.size, place.rgba, kTitleText));
  const uint32_t at = b.Matrix(1, 0, 0, 1, place.x, place.y);
  std::vector<UiMovieBuilder::Command> commands = {UiMovieBuilder::PlaceMatrix(0, title, b.Symbol(game::kInstanceNames, "title"), at)};
  for (uint32_t i = 0; i < info.size(); ++i) {
    const MenuTextPlace& p = info[i];
    const uint32_t name = uint32_t(b.Symbol(game::kTextFieldNames, TextFieldName(p.text)));
    const uint32_t line =
        b.Character(game::kCharacterTextField, TextRecord(name, FaceMeasure(p.face), 20 * p.size, p.rgba, p.text));
    commands.push_back(UiMovieBuilder::PlaceMatrix(1 + i, line, -1, b.Matrix(1, 0, 0, 1, p.x, p.y)));
  }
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
  b.Root(root);
  return Bytes(b.Build());
}

// The press of a menu button: its commands, then its selection code set on
// the global object, broadcast and the busy movie function.
std::vector<uint8_t> PressCode(UiMovieBuilder& b, const MenuPress& press) {
  std::vector<uint32_t> code;
  for (const MenuCommand& c : press.commands) CallNative(b, code, kSetOptionName, {Integer(c.command), Integer(c.argument)});
  if (press.selectionCode != 0) {
    Push(code, {Text(b, kGlobalName)});
    code.push_back(kOpGetVariable);
    Push(code, {Text(b, game::kSelectionCodeVariable), Integer(press.selectionCode)});
    code.push_back(kOpSetMember);
    CallNative(b, code, kEndTransitionName, {});
    code.push_back(game::kOpHostCommand);
    code.push_back(uint32_t(b.Symbol(game::kFunctionNames, game::kBusyFunctionValue)));
  }
  code.push_back(game::kOpEnd);
  return Code(code);
}

std::string MainMenu() {
  UiMovieBuilder b;
  b.Name("main_menu").Stage(kMenuStageWidth, kMenuStageHeight).Flags(game::kMoviePlayable | game::kMovieHasScripts);
  const std::vector<MenuTextPlace> layout = FrontEndMenuLayout();
  std::vector<std::string> labels, instances = {"root"};
  for (uint32_t i = 0; i < 4; ++i) {
    labels.push_back(TextFieldName(kTitleText + 1 + int32_t(i)));
    instances.push_back(kButtonNames[i]);
    instances.push_back(std::string("glow_") + kButtonNames[i]);
  }
  b.Names(game::kTextFieldNames, labels);
  b.Names(game::kInstanceNames, instances);
  b.Names(game::kFocusItemNames, {kButtonNames[0], kButtonNames[1], kButtonNames[2], kButtonNames[3]});
  b.Names(game::kFocusGroupNames, {"menu"});
  // The script's names and the sounds' names share name table 7.
  static_assert(game::kScriptNameSymbols == game::kSoundNames);
  b.Names(game::kScriptNameSymbols, {kNativeObjectName, kSetOptionName, kEndTransitionName, kGlobalName,
                                     game::kSelectionCodeVariable, kFocusSoundName});
  b.Names(game::kFunctionNames, {game::kBusyFunctionValue});
  const uint32_t root = b.Sprite(12);
  std::vector<UiMovieBuilder::Command> place, glows;
  std::vector<std::array<uint8_t, 36>> items;
  const uint32_t white = b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
  const uint32_t identity = b.Matrix(1, 0, 0, 1, 0, 0);
  const int stop = b.ActionBlock(Code({game::kOpStop, game::kOpEnd}));
  // The focus-in sound: its name carries menu cue 4 after five characters.
  const uint32_t focus_sound = b.Character(game::kCharacterSound, Code({uint32_t(b.Symbol(game::kSoundNames, kFocusSoundName))}));
  const std::vector<MenuPress> presses = FrontEndMenuPresses();
  for (uint32_t i = 0; i < 4; ++i) {
    const MenuTextPlace& p = layout[1 + i];
    const int32_t glow_id = b.Symbol(game::kInstanceNames, std::string("glow_") + kButtonNames[i]);
    // The highlight: a sprite over the label that shows the label in the
    // highlight colour from its second frame on. A frame's commands run at
    // every update while the sprite stays on it, so the click is on the
    // second frame, which plays on once, and the third frame stops it.
    const uint32_t glow = b.Sprite(1);
    const uint32_t lit = b.Character(game::kCharacterTextField,
                                     TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, labels[i])),
                                                FaceMeasure(kLabelFace), 20 * p.size, kMenuHighlightColour, p.text));
    b.Frame(glow, {UiMovieBuilder::FrameAction(stop)});
    b.Frame(glow, {UiMovieBuilder::PlaceMatrix(0, lit, -1, identity), UiMovieBuilder::StartSound(focus_sound)});
    b.Frame(glow, {UiMovieBuilder::PlaceMatrix(0, lit, -1, identity), UiMovieBuilder::FrameAction(stop)});
    // The button: focus in lights its highlight and plays it on, focus out
    // puts it out, a press sends its command.
    const int lights = b.ActionBlock(
        Code({game::kOpSetTargetPath, 1, uint32_t(glow_id), game::kOpGotoFrame, 1, game::kOpPlay, game::kOpEnd}));
    const int dims = b.ActionBlock(Code({game::kOpSetTargetPath, 1, uint32_t(glow_id), game::kOpGotoFrame, 0, game::kOpEnd}));
    const int pressed = b.ActionBlock(PressCode(b, presses[i]));
    const uint32_t button = b.ButtonWithActions(uint32_t(b.Symbol(game::kFocusItemNames, kButtonNames[i])), 600, 60,
                                                identity, {{0x400, lights}, {0x800, dims}, {0x100, pressed}});
    const uint32_t label =
        b.Character(game::kCharacterTextField, TextRecord(uint32_t(b.Symbol(game::kTextFieldNames, labels[i])),
                                                          FaceMeasure(kLabelFace), 20 * p.size, p.rgba, p.text));
    const uint32_t at = b.Matrix(1, 0, 0, 1, p.x, p.y);
    place.push_back(UiMovieBuilder::PlaceMatrixColour(2 * i, button, b.Symbol(game::kInstanceNames, kButtonNames[i]), at, white));
    place.push_back(UiMovieBuilder::PlaceMatrix(2 * i + 1, label, -1, at));
    glows.push_back(UiMovieBuilder::PlaceMatrix(8 + i, glow, glow_id, at));
    items.push_back(FocusItem(b.Symbol(game::kFocusItemNames, kButtonNames[i]), int32_t(i) - 1,
                              i + 1 < 4 ? int32_t(i) + 1 : -1));
  }
  // Two frames placing the same buttons, labels and highlights (these over
  // the labels), each asking for the menu's focus group: the group stays
  // active while the root plays.
  place.insert(place.end(), glows.begin(), glows.end());
  const int focus = b.ActionBlock(Code({game::kOpRequestFocusGroup, 0, game::kOpEnd}));
  place.push_back(UiMovieBuilder::FrameAction(focus));
  b.Frame(root, place);
  b.Frame(root, std::move(place));
  b.FocusGroup(std::move(items), 0);
  b.Root(root);
  return Bytes(b.Build());
}

}  // namespace

std::string RaceMenuMovie() {
  UiMovieBuilder b;
  b.Name("race_menu").Stage(kMenuStageWidth, kMenuStageHeight);
  const uint32_t root = b.Sprite(1);
  b.Frame(root, {});
  b.Root(root);
  return Bytes(b.Build());
}

std::vector<vk8test::ArchiveMember> FrontEndMovieMembers() {
  return {{kMainMovieMember, MainMovie()}, {kMainMenuMember, MainMenu()}};
}

std::vector<MenuTextPlace> FrontEndMenuLayout() {
  std::vector<MenuTextPlace> layout = {{kTitleText, "Choose a race", kTitleFace, kTitleSize, 640, 210, kWhite}};
  for (int32_t i = 0; i < 4; ++i) {
    layout.push_back({kTitleText + 1 + i, kLabels[i], kLabelFace, kLabelSize, 560, 300 + 70 * float(i), kLabelColour});
  }
  return layout;
}

std::vector<MenuPress> FrontEndMenuPresses() {
  return {{{}, game::kSelectionCodeRace},
          {{}, game::kSelectionCodeTwoPlayers},
          {{{game::kAttractRaceCommand, 1}}, 0},
          {{{game::kDetailSearchCommand, 1}, {game::kDetailCopyCommand, 0}}, 0}};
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
  return texts;
}
