#include "game/ui_movie_player/movie_player.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "game/ui_runtime/record_vectors.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

struct SymbolTables {
  std::mutex lock;
  std::map<std::pair<uint32_t, int32_t>, std::vector<uint32_t>> tables;
};
SymbolTables& Symbols() {
  static SymbolTables symbols;
  return symbols;
}

std::string_view TextAt(uint32_t address) { return rex::GuestStringView(address); }

// Byte order of the symbol tables: unsigned bytes, the shorter first.
bool TextLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return uint8_t(x) < uint8_t(y);
  });
}

}  // namespace

void RegisterMovieSymbols(uint32_t player, int32_t kind, std::vector<uint32_t> texts) {
  std::sort(texts.begin(), texts.end(), [](uint32_t a, uint32_t b) { return TextLess(TextAt(a), TextAt(b)); });
  std::lock_guard lock(Symbols().lock);
  if (texts.empty()) {
    Symbols().tables.erase({player, kind});
  } else {
    Symbols().tables[{player, kind}] = std::move(texts);
  }
}

void ClearMovieSymbols() {
  std::lock_guard lock(Symbols().lock);
  Symbols().tables.clear();
}

int32_t FindMovieSymbol(uint32_t player, int32_t kind, uint32_t text) {
  static StandInOnce said;
  said.Log("UI movie player", "symbol tables are not read from movies yet: names come from registered tables");
  std::lock_guard lock(Symbols().lock);
  const auto found = Symbols().tables.find({player, kind});
  if (found == Symbols().tables.end()) return -1;
  const std::vector<uint32_t>& table = found->second;
  const std::string_view wanted = TextAt(text);
  const auto it = std::lower_bound(table.begin(), table.end(), wanted,
                                   [](uint32_t entry, std::string_view w) { return TextLess(TextAt(entry), w); });
  if (it == table.end() || TextAt(*it) != wanted) return -1;
  return int32_t(it - table.begin());
}

uint32_t GetMovieSymbolName(uint32_t player, int32_t kind, int32_t index) {
  std::lock_guard lock(Symbols().lock);
  const auto found = Symbols().tables.find({player, kind});
  if (found == Symbols().tables.end() || index < 0 || std::size_t(index) >= found->second.size()) {
    return kEmptyImageText;
  }
  return found->second[std::size_t(index)];
}

uint32_t DisplayObjectFlushA(uint32_t x, uint32_t w) {
  if (Load<uint32_t>(x + 4) != Load<uint32_t>(w + kDisplayObjectId)) return 0;
  CallGuest(VirtualRoutine(x, 1), x, w);
  return Load<uint8_t>(x + 8) == 0 ? 1 : 0;
}

int32_t ResolveDisplayObjectPath(uint32_t, uint32_t) {
  static StandInOnce said;
  said.Log("UI movie player", "display-object paths are not resolved yet: every path gives -1");
  return -1;
}

void InitDisplayObjectRecord(uint32_t record, uint32_t) {
  static StandInOnce said;
  said.Log("UI movie player", "button records are not read from movies yet: they hold their class only");
  Store<uint32_t>(record, kDisplayRecordClass);
}

void LookupBuiltinSymbols(uint32_t record, uint32_t, uint32_t, uint32_t, int32_t, uint32_t) {
  static StandInOnce said;
  said.Log("UI movie player", "focus groups are not read from movies yet: their records are empty");
  for (uint32_t w = 0; w < kSymbolRecordSize; w += 4) Store<uint32_t>(record + w, 0);
}

void BindDisplayObjectOwner(uint32_t executor, uint32_t player) {
  static StandInOnce said;
  said.Log("UI movie player", "the action executor is bound to its player only (no script context)");
  Store<uint32_t>(executor, player);
}

void RegisterMoviePlayerRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kFindMovieSymbolAddress, &rex::GuestAdapter<&FindMovieSymbol>);
  builder.Add(kGetMovieSymbolNameAddress, &rex::GuestAdapter<&GetMovieSymbolName>);
  builder.Add(kDisplayObjectFlushAAddress, &rex::GuestAdapter<&DisplayObjectFlushA>);
  builder.Add(kResolveDisplayObjectPathAddress, &rex::GuestAdapter<&ResolveDisplayObjectPath>);
  builder.Add(kInitDisplayObjectRecordAddress, &rex::GuestAdapter<&InitDisplayObjectRecord>);
  builder.Add(kLookupBuiltinSymbolsAddress, &rex::GuestAdapter<&LookupBuiltinSymbols>);
  builder.Add(kBindDisplayObjectOwnerAddress, &rex::GuestAdapter<&BindDisplayObjectOwner>);
}

}  // namespace game
