// The UI movie player as far as the UI runtime reaches it: the movie
// player's fields the runtime reads, its symbol tables, and the display
// record, symbol record and action executor set-ups of the movie host.
//
// This build has no movie player yet. The symbol tables answer from texts
// registered for a player (RegisterMovieSymbols: what a fixture or, later,
// the movie resource provides); DisplayObjectFlushA is whole; the path
// look-up answers -1 and the three set-ups store only their record's class
// table, a zeroed record and the player. Each stand-in says so once
// ("[stand-in]"). The UI runtime calls these through their addresses, so
// that the movie player's own routines take their place there.
#pragma once

#include <cstdint>
#include <vector>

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
// The image's empty text.
inline constexpr uint32_t kEmptyImageText = 0x8200ED32;

inline constexpr uint32_t kFindMovieSymbolAddress = 0x8217AB38;
inline constexpr uint32_t kGetMovieSymbolNameAddress = 0x8217B208;
inline constexpr uint32_t kDisplayObjectFlushAAddress = 0x8217DC88;
inline constexpr uint32_t kResolveDisplayObjectPathAddress = 0x8217CB70;
inline constexpr uint32_t kInitDisplayObjectRecordAddress = 0x8217A860;
inline constexpr uint32_t kLookupBuiltinSymbolsAddress = 0x8217C198;
inline constexpr uint32_t kBindDisplayObjectOwnerAddress = 0x821794B8;

// Gives a player the symbol table of a kind: the guest addresses of
// zero-terminated texts, kept sorted by their bytes. Replaces what was
// there; an empty list removes it.
void RegisterMovieSymbols(uint32_t player, int32_t kind, std::vector<uint32_t> texts);
void ClearMovieSymbols();

// The index of a text among the player's symbols of a kind (exact bytes),
// or -1.
int32_t FindMovieSymbol(uint32_t player, int32_t kind, uint32_t text);
// The text of symbol `index` of a kind, or the image's empty text.
uint32_t GetMovieSymbolName(uint32_t player, int32_t kind, int32_t index);
// 1 when x's word +4 is w's id (+208) and, after x's slot 1 was called with
// w, x's byte +8 is 0; slot 1 is called only for a matching id.
uint32_t DisplayObjectFlushA(uint32_t x, uint32_t w);
// The frame a path of named children yields: -1 in this build.
int32_t ResolveDisplayObjectPath(uint32_t display_object, uint32_t text);
// InitButtonRecord: a 44-byte record of class 0x82010B9C.
void InitDisplayObjectRecord(uint32_t record, uint32_t data);
// InitFocusGroup: the 56-byte record of a definition entry.
void LookupBuiltinSymbols(uint32_t record, uint32_t owner, uint32_t host, uint32_t definition, int32_t index,
                          uint32_t entry);
// Binds the movie host's action executor to its player.
void BindDisplayObjectOwner(uint32_t executor, uint32_t player);

void RegisterMoviePlayerRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
