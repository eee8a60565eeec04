// The front end's UI movies of the generated folder: the main movie (a
// title and the player's lines, whose first frame calls the movie function
// "main_menu", binds the main menu as a movie reference of its screen and
// selects the course of the player's lines), the
// main menu (two frames of seven buttons with their labels and highlights,
// each frame asking for focus group 0 and the screen's value queries which
// buttons are available: its items link each button to those beside it, whose focus
// handlers light and dim their highlights and whose press handlers send
// their commands through the native object), the map and the records
// screen, as members of the screen set's start record, and the font texts
// their labels show.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "font_blocks.h"
#include "game/front_end_screens/arcade_corner.h"
#include "game/online_screens/online_lobby.h"
#include "package_archives.h"
#include "race_texts.h"

// The member names of the screen set's start record that hold the movies.
inline constexpr const char* kMainMovieMember = "menu_text_00";
inline constexpr const char* kMainMenuMember = "menu_text_02";
// The records screen's movie: pool slot 2 of the front-end screen.
inline constexpr const char* kRecordsMember = "menu_text_03";
// The movie function the main movie's first frame calls.
inline constexpr const char* kMainMenuFunction = "main_menu";

// Both movies' stage: the screen's pixels.
inline constexpr int16_t kMenuStageWidth = 1280;
inline constexpr uint16_t kMenuStageHeight = 720;

// A text the menu shows: its text number, words, font face, size in whole
// units (its packed decimal is the text's alignment), where its text field
// stands (the title in the main movie, the labels in the main menu, in the
// menu's order) and its colour (red, green, blue, alpha bytes).
struct MenuTextPlace {
  int32_t text;
  const char* words;
  uint16_t face;
  uint16_t size;
  float x, y;
  uint32_t rgba;
};
// The title, then the twelve labels in two columns: Race, Two players,
// Attract race, Showcase, Map and Event race on the left; Save, Online,
// Garage, Arcade, Records and Time trial right of them, row by row.
std::vector<MenuTextPlace> FrontEndMenuLayout();
inline constexpr uint32_t kMenuButtonCount = 12;
inline constexpr int32_t kEventRaceLabelText = 63, kTimeTrialLabelText = 64, kSaveLabelText = 65;
inline constexpr int32_t kArcadeLabelText = 66, kArcadeHintText = 67;
inline constexpr int32_t kGarageLabelText = 68, kGarageHintText = 69;
inline constexpr int32_t kOnlineLabelText = 73;

// The label colour of the focused button (its highlight shows the label
// again in this colour), and of a button the screen reports unavailable.
inline constexpr uint32_t kMenuHighlightColour = 0x40E0FFFF;
inline constexpr uint32_t kMenuDisabledColour = 0x8C8C8CFF;
// The main menu's button plates: each button's plate under its label, its
// top left (kMenuPlateLeft, kMenuPlateTop) from the label's place, the
// focused button's lit plate in its highlight; a rounded box of the fill
// colour inside an edge of two pixels (red, green, blue, alpha bytes), no
// channel above 100 so that the labels stand out.
inline constexpr int16_t kMenuPlateWidth = 220, kMenuPlateHeight = 52;
inline constexpr float kMenuPlateLeft = -14, kMenuPlateTop = -26;
inline constexpr uint32_t kMenuPlateFill = 0x101C34E6, kMenuPlateEdge = 0x304864FF;
inline constexpr uint32_t kMenuLitPlateFill = 0x143C5CF0, kMenuLitPlateEdge = 0x286464FF;
// The main menu's texture list (the screen record's member that binds the
// menu's textures): the plate (slot 0) and the lit plate (slot 1).
std::string MainMenuTextureList();
// What each button of the main menu does when pressed (in the menu's
// order): the native object's SetOption(command, argument) for each of its
// commands; then, for a selection code other than 0, the shared selection
// variable set to the code, the shared variables broadcast to the screen's
// other movies (the native object's EndTransition, which keeps the code as
// the screen's selection code) and the busy movie function, which ends the
// menu's screen set.
struct MenuCommand {
  int32_t command;
  int32_t argument;
};
// A button may also ask a value first (the native object's GetOption, its
// answer dropped) and, after its commands, take movies off the screen's
// movie references (SelectItem(n)) and bind others (SetText(name, n)).
struct MenuBind {
  const char* movie;
  int32_t reference;
};
// It may also send a child of a referenced movie to a label (the native
// object's SetRangeValue(reference, child, label)).
struct MenuChildLabel {
  int32_t reference;
  const char* child;
  const char* label;
};
struct MenuPress {
  std::vector<MenuCommand> commands;
  int32_t selectionCode;
  int32_t query = 0;  // 0: none
  std::vector<int32_t> unbinds{};
  std::vector<MenuBind> binds{};
  // Sent in the frame after the press (the map's overview must not see the
  // pressing A as its own confirm).
  bool nextFrame = false;
  std::vector<MenuChildLabel> childLabels{};
  // The value query (GetOption) that says whether the button is available
  // (0 none: always): the menu asks it on every update and shows the label
  // in the disabled colour while it answers 0, and a press runs nothing
  // then.
  int32_t available = 0;
  // The value query the press waits for before its selection (0 none): the
  // press sends its commands and starts a child that asks the value on
  // every other update and, once it answers nonzero, sets the selection.
  int32_t waitFor = 0;
  // The value query (0 none) that, answering nonzero at the press, makes the
  // selection `otherCode` instead of `selectionCode`.
  int32_t otherWhen = 0;
  int32_t otherCode = 0;
};
std::vector<MenuPress> FrontEndMenuPresses();
// The lobby's page opened in the main menu's place (no command): the main
// menu and the main movie's texts off the screen, the lobby movie and its
// course map on. The Online button's press starts the lobby first; the
// main movie opens the page by itself, a moment after it starts, when the
// screen's lobby runs (value kLobbyPageValue: back from an online session's
// race the screen's entry has started the lobby).
MenuPress LobbyOpening();
inline constexpr const char* kLobbyCheckChild = "lobby_check";
// The main movie binds the main menu (the movie of this name) as the
// screen's movie reference 1 (the native object's SetText(name, n)), so
// that the screen draws it.
inline constexpr int32_t kMainMenuReference = 1;
// Two players is available while the second player's pad is there (the
// screen's value 803).
inline constexpr int32_t kSecondPlayerValue = 803;
// After its first frame the main movie asks the screen's value 1004 (the
// active user is signed in) on every update until it answers 1, then sends
// the sign-in and profile step's command once (which, with the profile
// read, opens the storage device selector and loads the progress).
inline constexpr int32_t kSignedInValue = 1004;
// The main movie is the screen's movie reference 0. Its title and the
// player's lines lie in one child, which stands on its first frame (shown),
// on the hidden label (nothing) or on the shown label (shown again): the
// map's press hides them and the map's exit shows them again, so that the
// map shows alone.
inline constexpr int32_t kTitleMovieReference = 0;
inline constexpr const char* kMenuTextsChild = "menu_texts";
inline constexpr const char* kMenuTextsHidden = "menu_texts_hidden";
inline constexpr const char* kMenuTextsShown = "menu_texts_shown";

// The player's lines the main movie shows through the screen's text
// elements (the field's text number is the element id; the element fills
// the text's slot): the profile's name, the course of the race the menu
// starts (the main movie's first frame selects the list record of the
// progress block's course key: command 100 with value query 133) and the
// laps of the progress block. Left at x, centred on y, in the label face.
std::vector<MenuTextPlace> FrontEndInfoLayout();
inline constexpr int32_t kProfileNameElement = 5001002;
inline constexpr int32_t kCourseNameElement = 3003002;
inline constexpr int32_t kLapCountElement = 7003005;
inline constexpr int32_t kCourseSelectCommand = 100;
inline constexpr int32_t kCourseKeyValue = 133;

// The message screen's movie: the message text (the placeholder text
// number the screen's text hook replaces with its message) centred at
// kMessageTextX, kMessageTextY, and one button (its focus group's one item)
// below it. Its first frame sends the screen the answer kMessageWaiting
// (id 3, the message is up); a press of the button sends kMessageAnswered,
// which ends the message (the answer moves away from 1). Its second and
// third frames hold the button's focus group, the third going back to the
// second.
inline constexpr const char* kMessageButtonName = "answer";
inline constexpr int32_t kMessageWaiting = 1, kMessageAnswered = 2;
inline constexpr float kMessageTextX = 640, kMessageTextY = 330;
std::string MessageMovie();

// The map menu's movie (pool slot 16 of the front-end screen: its member
// of the start record), the movie names the buttons bind, and the map's
// movie reference while it shows.
inline constexpr const char* kMapMenuMember = "menu_text_34";
inline constexpr const char* kMainMenuMovieName = "main_menu";
inline constexpr const char* kMapMovieName = "map_menu";
inline constexpr int32_t kMapMenuReference = 2;
// The map's view: the cursor, the map layer and its repeat layer and band
// children lie in a view child at this stage position; the cursor rests at
// (0, 55) after the map's reset, the map layer follows it to five times its
// negated position. Each area's name, highlight and label lie in the map
// layer where the cursor finds them: 1.2 times the area's world point (the
// map moves five map pixels a cursor pixel), area 1's the cursor's start
// (world (0, 275)), the others' their box's centre.
inline constexpr float kMapViewX = 640, kMapViewY = 300;
inline constexpr float kMapAreaWorld[8][2] = {{0, 275},      {-1472, 82},  {-1092, -247}, {-1092, -467},
                                              {-142, -907},  {1710, -27},  {1805, -247},  {2612, -1320}};
inline constexpr float kMapAreaTextShift = 30;   // the name starts right of the point
inline constexpr float kMapAreaLabelShift = 40;  // the label below the name
// The colours: the cursor, an area's name, its highlight and its label.
inline constexpr uint32_t kMapCursorColour = 0xFF40C0FF;
inline constexpr uint32_t kMapAreaColour = 0x8C8C8CFF;
inline constexpr uint32_t kMapAreaLitColour = kMenuHighlightColour;
inline constexpr uint32_t kMapAreaLabelColour = 0xFFE08CFF;
// The map's texts: the cursor mark, the title its intro shows, the hint,
// the info panel's text, and each area's name and label.
inline constexpr int32_t kMapCursorText = 36, kMapTitleText = 37, kMapHintText = 38, kMapPanelText = 39;
inline constexpr int32_t kMapAreaNameText = 40, kMapAreaLabelText = 50;
std::string MapMenuMovie();

// The records screen's movie (pool slot 2): its title, the shown course's
// name, the list's rows and the hint. Two updates after it comes on the
// screen it pages the leaderboard of the timed run's course (command 412
// with the course's stage key, then command 401 with page 0: the front-end
// leaderboard reads the page of ranks 1 to 10, then the player's own row,
// into the screen's ranking rows; its wait dialog holds the screen's extra
// movies, so the main movie hides its texts first); row r, one line, shows
// the position, the name and the time
// of the screen's own 64-byte ranking row r (rank r + 1 of the page) through
// the screen's text elements, nothing while the row holds no ranked entry.
// The button binds the movie as reference 3 in the main menu's place and
// hides the main movie's texts; a B press gives the screen back to the main
// menu (the records off their movie reference, the main menu on its own,
// the main movie's texts shown again) and rewinds the read for the next
// visit.
inline constexpr const char* kRecordsMovieName = "records";
inline constexpr int32_t kRecordsReference = 3;
inline constexpr int32_t kRecordsTitleText = 60, kRecordsLabelText = 61, kRecordsHintText = 62;
inline constexpr int32_t kRecordRows = 4;
inline constexpr int32_t kRecordPositionElement = 20050050, kRecordNameElement = 20050060,
                         kRecordTimeElement = 20050070;
inline constexpr int32_t kBoardStageCommand = 412, kBoardPageCommand = 401;
// The course the records show: the folder's course 0 (stage key 1), which
// the time trial races.
inline constexpr int32_t kRecordsCourse = 0, kRecordsStageKey = kRecordsCourse + 1;
// Where the fields stand (left at x, centred on y): the title below the
// dialog's message (the wait dialog is up while the rows are read), the
// course's shown name below the title; row r's position, name and time.
inline constexpr float kRecordPositionX = 300, kRecordCourseX = 350, kRecordNameX = 600, kRecordTimeX = 820;
inline constexpr float kRecordTitleY = 320, kRecordCourseY = 360, kRecordFirstRowY = 400, kRecordRowStep = 36;
inline constexpr uint32_t kRecordRowColour = 0xFFFFFFFF;
// The race slots of set 1 on the records screen: X is "Save race" (the
// slots listed for a save, then, once the dialog has come to rest, the last
// race saved into a new slot), Y is "Load race" (the slots listed for a
// load, then, once the dialog is at rest and the list holds a slot, the
// first listed slot shown on the slot row and loaded). The labels stand on
// kRaceSlotLabelY; the slot row (the listed slot's player name, race time
// and date, through the screen's slot text elements) on kSlotRowY.
inline constexpr int32_t kSaveRaceLabelText = 78, kLoadRaceLabelText = 79;
inline constexpr const char* kSaveRaceLabel = "X: Save race";
inline constexpr const char* kLoadRaceLabel = "Y: Load race";
inline constexpr float kSaveRaceLabelX = 80, kLoadRaceLabelX = 400, kRaceSlotLabelY = 615;
inline constexpr int32_t kSlotNameElement = 9051010, kSlotTimeElement = 9003015, kSlotDateElement = 9003013;
inline constexpr float kSlotNameX = 300, kSlotTimeX = 600, kSlotDateX = 860, kSlotRowY = 570;
// The commands that point the slot texts at a summary (1-based) and load
// summary n - 1 of the last list.
inline constexpr int32_t kSlotRowCommand = 823, kSlotLoadCommand = 824;
// The screen's value: the slots the last list found.
inline constexpr int32_t kListedSlotsValue = 830;
std::string RecordsMovie();

// The arcade movie (the main menu's Arcade button sends the arcade corner's
// start command and binds it as reference 4 in the main menu's place, the
// main movie's texts hidden): the screen inset of the arcade machine (an
// image item marked as the screen's inset, kind 2) of the machine's picture
// size times kArcadeInsetScale (whole pixels for each of the picture's, as
// large as the stage holds above the hint) at (kArcadeInsetX,
// kArcadeInsetY), centred on the stage's width, a hint, and B back to the
// main menu as on the records screen.
inline constexpr const char* kArcadeMember = "menu_text_04";
inline constexpr const char* kArcadeMovieName = "arcade";
inline constexpr int32_t kArcadeReference = 4;
inline constexpr int32_t kArcadeStartCommand = 831;
inline constexpr int32_t kArcadeInsetScale = 2;
inline constexpr int32_t kArcadeInsetWidth = kArcadeInsetScale * game::kArcadePictureWidth;
inline constexpr int32_t kArcadeInsetHeight = kArcadeInsetScale * game::kArcadePictureHeight;
inline constexpr float kArcadeInsetX = float(kMenuStageWidth - kArcadeInsetWidth) / 2, kArcadeInsetY = 36;
std::string ArcadeMovie();

// The garage movie (the main menu's Garage button finds the folder's car,
// the detail record of the search keys and the preview's model slot 1, asks
// for its screen set, whose texture set gives the preview its model, and
// binds the movie as reference 5 in the main menu's place, the main movie's
// texts hidden): the live item preview of the car on its turntable (an
// image item marked as the screen's preview, kind 1) in the rectangle at
// (kGaragePreviewX, kGaragePreviewY), a hint, and B back to the main menu.
inline constexpr const char* kGarageMember = "menu_text_05";
inline constexpr const char* kGarageMovieName = "garage";
inline constexpr int32_t kGarageReference = 5;
inline constexpr int32_t kGaragePreviewKind = 1;
inline constexpr int16_t kGaragePreviewWidth = 480, kGaragePreviewHeight = 270;
inline constexpr float kGaragePreviewX = 400, kGaragePreviewY = 250;  // below the main movie's title
// The screen-set command (the detail record's name as the screen key).
inline constexpr int32_t kScreenSetCommand = 903;
std::string GarageMovie();

// The online lobby's movie (the main menu's Online button starts the lobby,
// command 200 with 1, and binds it as reference 6 in the main menu's place,
// the main movie's texts hidden): its title and two hint lines, and the
// lobby's keys (LobbyKeys: the pad key, the commands sent, a value asked
// first); B closes the lobby (command 200 with 0) and gives the main menu
// back. The lobby talks to the player through the dialog movie's lobby
// child.
inline constexpr const char* kLobbyMember = "menu_text_06";
inline constexpr const char* kLobbyMovieName = "online_lobby";
inline constexpr int32_t kLobbyReference = 6;
inline constexpr int32_t kOnlineLobbyCommand = 200;
// The leaderboard's statistics session sequence (the time trial's press).
inline constexpr int32_t kStatsSessionCommand = 430;
inline constexpr int32_t kLobbyCreateCommand = 619, kLobbyQuickMatchCommand = 630, kLobbyReadyCommand = 671,
                         kLobbyStartCommand = 677;
// The game type argument of create and quick match: 1 standard, 0 ranked.
inline constexpr int32_t kLobbyStandard = 1, kLobbyRanked = 0;
// Ready asks value 685 first (it makes a player waiting in the session
// ready), then marks the player (671).
inline constexpr int32_t kLobbyReadyValue = 685;
inline constexpr int32_t kLobbyTitleText = 74, kLobbyCreateHintText = 75, kLobbyRaceHintText = 76;
inline constexpr float kLobbyTitleY = 290;
// The lobby's player rows: the names of the session's players in the list's
// order, the screen's string-list rows (text elements 6017038 to 6017044,
// each text "{0}"), one under the other.
inline constexpr int32_t kLobbyPlayerRowElement = 6017038, kLobbyPlayerRows = 7;
inline constexpr float kLobbyPlayerRowX = 420, kLobbyFirstRowY = 340, kLobbyRowStep = 36;
// The session list (a custom search's results): a child of the lobby
// movie, hidden on its first frame, that L3 and R3 (the custom search,
// command 650 with 1 for a standard session, with 0 for a ranked one) send
// to its shown label; its rows are the screen's online player records (the
// lobby's session entries) from the list's top row (command 660): the
// host's name (text elements 6041001 on), the filled places ("{0}", 6044005
// on) and the places ("of {0}", 6044013 on). The search shows the list from
// its first session with the first row highlighted (its fields drawn again
// in the highlight colour); Down and Up move the highlight a row over the
// sessions found (value 630) that the screen's records hold, and move the
// list's top row when the highlight would leave the shown rows. A or START
// joins the highlighted session (665 with its index selects it, 662 joins)
// and hides the list; while the list is open A does not make the player
// ready. The movie keeps the list's top row, the highlighted row and
// whether the list is open as members of its global object.
inline constexpr int32_t kLobbySearchCommand = 650, kLobbySelectCommand = 665, kLobbyJoinCommand = 662,
                         kLobbyListTopCommand = 660, kLobbyFoundValue = 630;
inline constexpr const char* kLobbyListTopName = "list_top";
inline constexpr const char* kLobbyListRowName = "list_row";
inline constexpr const char* kLobbyListOpenName = "list_open";
inline constexpr const char* kLobbyListChild = "session_list";
inline constexpr const char* kLobbyListHidden = "session_list_hidden";
inline constexpr const char* kLobbyListShown = "session_list_shown";
inline constexpr int32_t kLobbySessionNameElement = 6041001, kLobbySessionFilledElement = 6044005,
                         kLobbySessionPlacesElement = 6044013, kLobbySessionRows = 4;
inline constexpr float kLobbySessionNameX = 700, kLobbySessionFilledX = 1000, kLobbySessionPlacesX = 1040;
inline constexpr int32_t kLobbyListTitleText = 77;
inline constexpr float kLobbyListTitleX = 700, kLobbyListTitleY = 320;
std::vector<MenuTextPlace> LobbyListLayout();
std::vector<MenuTextPlace> LobbyLayout();
struct LobbyKey {
  uint8_t key;
  std::vector<MenuCommand> commands;
  int32_t query;  // 0: none
};
std::vector<LobbyKey> LobbyKeys();
// The lobby's race hand-offs: (the value asked on every update, the
// selection code it leaves), standard then ranked.
std::vector<std::pair<int32_t, int32_t>> LobbyRaceHandOffs();
std::string LobbyMovie();

// The in-session lobby's course map (pool slot 20 of the front-end screen:
// the movie set's member 18): its title, the course's ring of dots and the
// markers "Marker1".."Marker15" (one per remote entry of the lobby's player
// list), each off the map until the lobby places it on the map of a player
// who races while the local player waits. The Online press binds it as
// reference 7 beside the lobby; the lobby's B takes it off again.
inline constexpr const char* kCourseMapMember = "menu_text_18";
inline constexpr const char* kCourseMapMovieName = "course_map";
inline constexpr int32_t kCourseMapReference = 7;
inline constexpr int32_t kCourseMapTitleText = 85, kCourseMapDotText = 86, kCourseMapMarkerText = 87;
inline constexpr int32_t kCourseMapMarkers = 15, kCourseMapDots = 32;
// The map's centre on the screen and its pixels per world unit: the course
// records' map words (X base, Y base, scale, angle in degrees) hold them, so
// that a car's world x and z land on the ring at the course's radius.
inline constexpr float kCourseMapCentreX = 1080, kCourseMapCentreY = 190, kCourseMapScale = 7, kCourseMapAngle = 0;
std::string CourseMapMovie();

// The status screen's movie (the title's and the loading screens'): the
// panel child (frame labels tip, message and done) shows the status text
// (the placeholder text number the screen's text hook replaces) centred at
// kStatusTextX, bottom at kStatusTextY, on every frame; the root asks the
// screen's value query kStatusFlagQuery (the panel flag) on every update
// and calls the busy function once it answers 1, which ends the screen.
inline constexpr float kStatusTextX = 640, kStatusTextY = 640;
inline constexpr uint16_t kStatusTextSize = 32;  // centred on x, bottom at y
inline constexpr int32_t kStatusFlagQuery = 0;
std::string StatusMovie();
// The online result screen's eight movies, by the set-up table's movie
// word k (0 to 7: movies 1 to 5, the main movie, movies 6 and 7), from one
// table of elements (ResultMovieElements): text fields named by their
// field identifiers (the screen's text provider fills their slots), panels
// drawn from the movie's own textures, static texts and keys that send an
// event to the screen. Movie 1 (the screen's current movie, which takes
// the pad) binds movies 2 to 7 to the screen's movie references 1 to 6 on
// its first frame; the main movie holds the dialog child and its five looks.
inline constexpr uint32_t kResultMovieWords = 8, kResultMainMovieWord = 5;
inline constexpr int32_t kResultTitleText = 10001001, kResultContinueHintText = 10001002,
                         kResultPlaceField = 10001004, kResultTimeField = 10001033;
// The dialog's events: the answer (1: yes, 0: no) and the shown value.
inline constexpr int32_t kResultAnswerEvent = 1, kResultShownEvent = 3;
enum class ResultPart : uint8_t { Field, Text, Panel, Key };
struct ResultElement {
  uint32_t word = 0;  // the movie (table word)
  ResultPart part = ResultPart::Text;
  int32_t text = 0;               // a field's identifier, a static text's number
  float x = 0, y = 0;             // a field: left at x, centred on y; a panel's top left
  int16_t width = 0, height = 0;  // a panel's size
  uint32_t rgba = 0;              // a panel's or a text's colour
  uint32_t key = 0;               // a key: the pad key it takes
  int32_t event = 0, value = 0;   // a key: SetOption(event, value)
  std::vector<std::pair<int32_t, int32_t>> thenSends{};  // a key: further SetOptions, in order
  // A field of the panel's page row r (0 up): shown only while the screen's
  // shown count (value kResultShownCountValue) is above r; -1: always.
  int32_t row = -1;
  // A key: in a race of this console alone (the screen's result mode,
  // value kResultModeValue, kResultLastAloneMode or less) it sends
  // SetOption(aloneEvent, 0) instead; 0: the same in every race.
  int32_t aloneEvent = 0;
  uint32_t secondKey = 0;  // a key: another pad key it takes too (0 none)
  // A key with an aloneEvent: after a won event that the route follows with
  // another (result mode kResultRouteGoesOnMode) it sends
  // SetOption(routeEvent, 0) instead; 0: the aloneEvent then too.
  int32_t routeEvent = 0;
  // Shown (a key: taken) only after an online session's race, the screen's
  // result mode above kResultLastAloneMode: the other places' names and
  // gaps, the rating line and the leaderboard's keys, which a race of this
  // console alone has no values for.
  bool online = false;
  // Shown (a key: taken) only while the screen's result mode lies within
  // `modes` (with `outsideModes`: outside it); {0, 0}: in every mode (but
  // as `online` and `row` say).
  std::pair<int32_t, int32_t> modes{0, 0};
  bool outsideModes = false;
};
// The result modes of a race of two players on this console (5: a winner,
// 6: neither finished), whose race mode keeps no split times, and of a time
// trial (7: a run's time, 8: none), whose car runs alone: the first split
// is not shown in the one, the place line and the winner's marker not in
// the other, where the time trial's line (field 10004002, which the text
// provider draws as text 10066001 in these modes) stands instead; the
// winner's marker of a two-player race moves up into the first split's
// place, so that the column has no gap.
inline constexpr std::pair<int32_t, int32_t> kResultTwoPlayerModes{5, 6}, kResultTimeTrialModes{7, 8};
inline constexpr int32_t kResultTimeTrialField = 10004002, kResultTimeTrialText = 10066001;
// Movie 1's leaderboard panel: the first rows of the panel's page (rank,
// name and time by their field identifiers), the user's rating line (rank
// of the board's total, then the rating) and its keys: X shows the page of the stored board
// from page 0 (event 400 with mode 0, then 401 with page 0), Y the user's
// own rating (1131), RB the gamer card of the page's first row (403 with
// row 1); the rating line, the hint and these keys after an online
// session's race only. Each page row's fields stand in a child of their own that asks
// the shown count on every other update and shows them only while the
// count is above the row's number: rows past the board's end (or before a
// read) stay empty.
inline constexpr int32_t kResultPanelRows = 3;
// The best time's and the first split's labels (static texts before their
// fields) and the room they take.
inline constexpr int32_t kResultBestTimeLabel = 10001051, kResultFirstSplitLabel = 10001052;
inline constexpr float kResultLabelWidth = 150;
inline constexpr int32_t kResultShownCountValue = 400;
inline constexpr int32_t kResultRankField = 20050050, kResultNameField = 20050060, kResultRowTimeField = 20050070;
inline constexpr int32_t kResultRatingField = 10007009, kResultPanelHintText = 10001003;
// The rating of the user's own row ("Rating: n"), right of the rating line.
// The rows and the rating line keep inside the screen's title-safe area
// (kResultSafeRight: a rating of five digits ends left of it).
inline constexpr int32_t kResultRatingValueField = 10007007;
inline constexpr float kResultRowRankX = 700, kResultRowNameX = 740, kResultRowTimeX = 950;
inline constexpr float kResultFirstRowY = 180, kResultRowStep = 30, kResultRatingY = 275, kResultRatingValueX = 1030;
inline constexpr int32_t kResultSafeRight = 1216;
inline constexpr int32_t kResultPanelModeEvent = 400, kResultPanelPageEvent = 401, kResultGamerCardEvent = 403,
                         kResultMyRatingEvent = 1131;
// Continue (START or A): after a won event of a route with an event after
// it (result mode 0) the screen's result 2 (event 1101: the race flow
// counts the race, which moves the route on to its next event, and goes
// back to the menu); after any other race event 1103: alone the screen's
// result 0 (the menu, the time trial asking first whether to leave the
// results); after an online session's race the session left (a standard
// session's result asks first whether to leave it, the host's question
// saying that the others are disconnected) and the screen's result 0, the
// lobby's page after its close-down.
inline constexpr int32_t kResultLeaveEvent = 1103, kResultNextEventEvent = 1101;
// Back to the lobby (LB, after an online session's race, its hint at the
// foot of the screen): event 1102, the screen's result 3 while the session
// is back in its lobby (sub-state 1) or racing (5): the lobby's page in
// the session, for its next race; otherwise nothing (a ranked session
// ends after its race).
inline constexpr int32_t kResultLobbyEvent = 1102, kResultLobbyHintText = 10001053;
inline constexpr uint32_t kResultLobbyKey = 0x74;
inline constexpr int32_t kResultModeValue = 1100, kResultLastAloneMode = 8, kResultRouteGoesOnMode = 0;
std::vector<ResultElement> ResultMovieElements();
const char* ResultMovieName(uint32_t word);
// The movie of table word k.
std::string ResultMovie(uint32_t word);
// A result movie record: the movie offset word, the texture count and the
// texture entries (offset of the texture file from the record's start,
// slot, 0), the texture files, then the movie.
std::string ResultMovieRecord(uint32_t word);
// The texts the result movies show, by text number ("{n}": text slot n).
std::vector<std::pair<int32_t, std::string>> ResultTextWords();
// The status texts: the six tips and the sign-in sequence's three status
// texts, by text number.
inline std::vector<std::pair<int32_t, const char*>> StatusTextWords() {
  return {{23003001, "Tip: brake before the corner, not in it."},
          {23003002, "Tip: a clean line is faster than a late lunge."},
          {23003003, "Tip: records are kept for every course."},
          {23003004, "Tip: the map shows every area you can race in."},
          {23003005, "Tip: a second pad lets two players race."},
          {23003006, "Tip: save from the main menu after a race."},
          {9004031, "Loading your saved progress..."},
          {9004019, "Your saved progress could not be loaded."},
          {6045003, "The online service could not be reached."}};
}

// The save dialog's movie (the front-end screen's transition slot: its
// member of the start record). Its root places the dialog child and, on its
// first frame (where every restart of the movie begins), tells the screen
// the dialog is open and ready (command 3 with 1). The child has a frame
// for each of the twelve view labels: the busy views, the notices and the
// questions show the screen's message (the placeholder text the screen's
// text hook replaces with the message word) centred at kDialogTextX,
// kDialogTextY, and a hint below the menu; the device views a text of
// their own. A view that takes an answer reads it from the pad's keys:
// START answers 1 (yes, or OK), B answers 0 (no); an answer sends the
// screen the chosen button (command 1), puts the dialog at rest (command 3
// with 0) and asks value 7, which makes the screen's reply word 1. The
// close view puts the dialog at rest. (The pad's A stays the main menu's:
// the main menu keeps its input while the dialog is up.)
inline constexpr const char* kDialogMember = "menu_text_41";
inline constexpr float kDialogTextX = 640, kDialogTextY = 262;
inline constexpr float kDialogHintY = 712;
inline constexpr uint16_t kDialogTextSize = 32;  // centred on x, bottom at y
inline constexpr int32_t kDialogStatusCommand = 3, kDialogButtonCommand = 1, kDialogReplyValue = 7;
inline constexpr int32_t kDialogOkHintText = 80, kDialogQuestionHintText = 81, kDialogDeviceHintText = 82,
                         kDialogDeviceLostText = 83, kDialogDeviceResultText = 84;
inline constexpr uint32_t kDialogTextColour = 0xFFFFFFFF;
// The dialog's backdrops (red, green, blue, alpha bytes), under the message
// and under the keys' hint, so that the dialog's texts stand apart from the
// menu they show over: images 0 and 1 of the movie, the textures of slots 0
// and 1 of its texture list (the screen record's member that binds the
// transition slot's textures).
struct DialogBackdrop {
  float x, y;
  int16_t width, height;
};
inline constexpr DialogBackdrop kDialogMessageBackdrop = {240, kDialogTextY - 40, 800, 50};
inline constexpr DialogBackdrop kDialogHintBackdrop = {440, kDialogHintY - 32, 400, 40};
inline constexpr uint32_t kDialogBackdropColour = 0x1C2C58E8;
std::string DialogTextureList();
std::string DialogMovie();
// The online lobby's dialog child of the same movie (its name and looks are
// the lobby's): the wait look (label 1) shows the message, the notice look
// (2) the message with START as its answer, the question look (3) the
// message with START (yes) and B (no), each answered as the save dialog's
// views; the close look (4) puts the dialog at rest.
inline constexpr const char* kLobbyDialogLooks[] = {game::kLobbyWaitLook, game::kLobbyNoticeLook, game::kLobbyQuestionLook,
                                                   game::kLobbyCloseLook};
inline constexpr uint32_t kLobbyNoticeLookIndex = 1, kLobbyQuestionLookIndex = 2, kLobbyCloseLookIndex = 3;
// The texts the dialog shows: the message ids of the save dialog, and the
// dialog's own hints and device texts.
std::vector<std::pair<int32_t, const char*>> DialogTextWords();

// The race menu screens' movie, over the held race: its title ("Paused")
// and two buttons of one focus group, Continue and Quit race, lit while
// focused as the main menu's; a press answers through the selection
// screen's select mode (Continue the race flows' first answer, Quit race
// their second) and the busy function, which makes the screen report it; B
// and START answer as Continue.
inline constexpr int32_t kRaceMenuTitleText = 70, kRaceMenuContinueText = 71, kRaceMenuQuitText = 72;
std::vector<MenuTextPlace> RaceMenuLayout();
std::string RaceMenuMovie();
// The two movies as members of a package.
std::vector<vk8test::ArchiveMember> FrontEndMovieMembers();
// The texts of the title, of the menu's labels and of the player's lines
// (the course's line is the race information's text of the same id), of
// the map, the records screen and the race menu.
std::vector<vk8test::FontTextContent> FrontEndMovieTexts();
