// The screen movies' host operations: the numbered commands with one
// argument (HandleScreenCommand: the built-in commands below 400 and from
// 700 up, then the binding step that writes the argument into every
// variable bound to the id), the shared script variables copied between the
// pool's movies, the movie references and the restart of a movie by name.
// The host records' class table.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

void HandleScreenCommand(uint32_t host, int32_t id, int32_t argument);
// Commands the menus send: 11 with a non-zero argument answers the first
// query 1 (the attract race); 902 finds the detail record of the search
// keys and the argument, 910 hands it to query 6.
inline constexpr int32_t kAttractRaceCommand = 11;
inline constexpr int32_t kDetailSearchCommand = 902;
inline constexpr int32_t kDetailCopyCommand = 910;
// 201 runs the map menu (argument non-zero) or stops it; 399 sets the map
// menu's state (the argument) and enters it.
inline constexpr int32_t kMovieMenuCommand = 201;
inline constexpr int32_t kMovieMenuStateCommand = 399;
// 10 runs the sign-in and profile step; 1001 starts the progress save (0:
// its question, then the save) or load (non-zero).
inline constexpr int32_t kProfileStepCommand = 10;
inline constexpr int32_t kSaveCommand = 1001;
// The race slots of set 1: 1005 lists them for a save (menu action 15);
// 1006 saves the last race into slot `argument` - 1 (0: a new slot; menu
// action 16); 1007 lists them for a load (menu action 11, which 821 asks
// for only at the course variant 6 the loads choose); 824 loads one.
// Before a race flow has kept a race, 1005 and 1006 do nothing.
inline constexpr int32_t kSaveRaceListCommand = 1005;
inline constexpr int32_t kSaveRaceCommand = 1006;
inline constexpr int32_t kLoadRaceListCommand = 1007;
// The list search: the first stage record whose key is `wanted`, else the
// stage count.
int32_t StageListSearch(uint32_t tables, int32_t wanted);
// The list record of a level 1 to 5, else -1.
int32_t LevelRecordIndex(int32_t level);
// The cue of a list record 0 to 29, else -1.
int32_t RecordCueId(int32_t record);
// The cue of a second choice of a category, else -1.
int32_t SelectionCueId(int32_t category, int32_t choice);
// The vibration pulse's strength and length.
inline constexpr float kCommandVibrationStrength = 1.0f;
inline constexpr int32_t kCommandVibrationFrames = 10;

void PullMovieVariable(uint32_t host, uint32_t name);
void PullSharedVariables(uint32_t host);
void BroadcastMovieVariable(uint32_t host, uint32_t name);
void BroadcastSharedVariables(uint32_t host);
void BindMovieReference(uint32_t host, uint32_t name, int32_t n);
void UnbindMovieReference(uint32_t host, int32_t n);
void RestartNamedMovie(uint32_t host, uint32_t name);
void ApplyToReferencedMovie(uint32_t host, int32_t n, uint32_t child, uint32_t label);
// A movie function the default drawer hands on (host, name, target, button
// record): the screens give none of their own, so the call does nothing.
uint32_t CallScreenMovieFunction(uint32_t host, uint32_t name, uint32_t target, uint32_t button);
// A movie that restarts itself by name restarts once its block has run:
// the screen's next per-frame step restarts it (a leave or a build drops it).
void RunPendingMovieRestart();
void DropPendingMovieRestart();
inline constexpr int32_t kMovieReferenceLow = -10;
inline constexpr int32_t kMovieReferenceHigh = 10;

// The host records' class (the slots the movies' native object calls): 6
// the commands, 3 the value query, 2 the list query, 21 the text
// elements, 1 and 5 one variable's pull and broadcast, 8 and 9 the
// shared ones', 10 and 11 the reference's bind and unbind, 12 the restart
// by name, 14 the two operations on a referenced movie, 17 the menu cue,
// 19 and 20 the marked images (the screen's insets), 22 the movie
// functions, 23 the images marked as the live item preview (the preview
// element, DrawPreviewElement); every other slot answers 0 with a warning
// (once each).
inline constexpr uint32_t kScreenHostSlotCount = 24;
void WriteScreenMovieHostClass(uint32_t table);
// The host class of the front-end screen's hosts (a table of our own,
// written with the screen classes).
uint32_t ScreenMovieHostClass();

void RegisterScreenCommandRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
