// The UI movie player's symbol lookups and the routines the UI runtime
// reaches by address: the search of a movie's sorted name tables, the
// symbol names, the watcher test of a new display object, the host's button
// record set-up and the key query of scripts. The host's focus-group set-up
// (its LookupBuiltinSymbols) is InitFocusGroup (focus_groups.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// Fields of the MoviePlayer (the movie instance) the runtime reads.
inline constexpr uint32_t kMoviePlayerDefinition = 12;
inline constexpr uint32_t kMoviePlayerHost = 220;
inline constexpr uint32_t kMoviePlayerScriptContext = 232;
// Display object fields.
inline constexpr uint32_t kDisplayObjectId = 208;

// The symbol kind of script names and strings.
inline constexpr int32_t kScriptNameSymbols = 7;
// The image's empty text (the no-name text).
inline constexpr uint32_t kEmptyImageText = 0x8200ED32;

inline constexpr uint32_t kFindMovieSymbolAddress = 0x8217AB38;
inline constexpr uint32_t kGetMovieSymbolNameAddress = 0x8217B208;
inline constexpr uint32_t kGetObjectTableWordAddress = 0x8217B258;
inline constexpr uint32_t kDisplayObjectFlushAAddress = 0x8217DC88;
inline constexpr uint32_t kFindFrameByLabelAddress = 0x8217CB70;
inline constexpr uint32_t kInitButtonRecordAddress = 0x8217A860;
inline constexpr uint32_t kLookupBuiltinSymbolsAddress = 0x8217C198;
inline constexpr uint32_t kBindDisplayObjectOwnerAddress = 0x821794B8;
inline constexpr uint32_t kIsMovieKeyDownAddress = 0x8217AC50;
inline constexpr uint32_t kSelectFocusItemByNameAddress = 0x8215B520;

// NameEntryLess: entry words of a name table; the word -1 stands for the
// key itself, any other for resource base + word. Unsigned bytes, a text
// that ends first is less.
bool NameEntryLess(uint32_t resource_base, uint32_t key, uint32_t a, uint32_t b);
// LowerBoundNameEntry: the first entry of [begin, end) not less than the
// key.
uint32_t LowerBoundNameEntry(uint32_t resource_base, uint32_t begin, uint32_t end, uint32_t key);
// The symbol index of the NUL-terminated `name` in name table `kind` of a
// definition view, or -1 (also for a kind outside 0..7).
int32_t SearchNameTable(uint32_t view, int32_t kind, uint32_t name);
// SearchNameTable on the player's definition view.
int32_t FindMovieSymbol(uint32_t player, int32_t kind, uint32_t name);
// The name with symbol index n, or the no-name text for any n outside the
// table.
uint32_t GetMovieSymbolName(uint32_t player, int32_t kind, int32_t n);
// Word n of the player's symbol-word table (the kind-7 symbol of the name
// of display object n); -1 past the table.
uint32_t GetObjectTableWord(uint32_t player, int32_t n);
// 1 when x's word +4 is w's id (+208) and, after x's slot 1 was called with
// w, x's byte +8 is 0; slot 1 is called only for a matching id.
uint32_t DisplayObjectFlushA(uint32_t x, uint32_t w);
// A 44-byte ButtonRecord (class 0x82010B9C) from the button's record in the
// resource: its action entries, state 1, no placement and no owner.
void InitButtonRecord(uint32_t button, uint32_t source);
// 1 when the key's bit of the player's key map is set (the low byte of the
// code).
uint32_t IsMovieKeyDown(uint32_t player, uint32_t code);

void RegisterMoviePlayerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
