// The front-end screen's build (its movie pool linked to the host records,
// the movies instantiated and their textures bound, the record tables, the
// value and command binding tables, the exchange words reset), its leave
// (the movies, textures and render objects released, the online record
// published, the menu's selection code turned into the race type) and the
// copy of the online screen record.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// (screen, movie set, texture movie set or 0); its class slot 3.
void BuildFrontEndScreen(uint32_t screen, uint32_t movie_set, uint32_t texture_set);
// Its class slot 4.
void LeaveFrontEndScreen(uint32_t screen);

// A binding: the id and the target (an offset of the screen object or of
// the progress block).
enum class BindingBase : uint8_t { kScreen, kProgress };
struct Binding {
  int32_t id;
  BindingBase base;
  uint32_t offset;
};
inline constexpr uint32_t kCommandBindingCount = 73;
inline constexpr uint32_t kValueBindingCount = 44;
extern const Binding kCommandBindings[kCommandBindingCount];
extern const Binding kValueBindings[kValueBindingCount];

// The race type (progress block +36) a selection code leaves; -1 for a
// code that leaves it unchanged.
int32_t RaceTypeOfSelection(int32_t code);
// The code of an event race (race type 0), from the first event of the
// map route's event list.
inline constexpr int32_t kSelectionCodeEventRace = 1000;
// The code of a map route's next event: it leaves the race type (0, the
// last event race's) and the route's cursor (moved on by the race flow when
// the last event counted) as they are.
inline constexpr int32_t kSelectionCodeNextEvent = 1001;
// The code of a time trial (race type 2), a timed run against the course
// record.
inline constexpr int32_t kSelectionCodeTimeTrial = 1100;
// The codes of a single race (race type 1) and of a two-player race (3).
inline constexpr int32_t kSelectionCodeRace = 1200;
inline constexpr int32_t kSelectionCodeTwoPlayers = 1400;

// The shared script variables of the screen's movies (texts of our image
// data): five names and the empty name that ends the list; the first holds
// the menu's selection code.
inline constexpr uint32_t kSharedVariableCount = 5;
inline constexpr const char* kSelectionCodeVariable = "menuSelection";
uint32_t SharedVariableName(uint32_t position);
inline constexpr uint32_t kSelectionCodeSlot = 12;

// The global copy of the screen's online player list (the global list);
// the screen's own list is its OnlineScreenRecord.
uint32_t SharedOnlineScreenRecord();
// Every field but the class word and the word at +372 (also named
// CopyOnlineScreenRecord).
void AssignOnlinePlayerList(uint32_t destination, uint32_t source);

void RegisterFrontEndBuildRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
