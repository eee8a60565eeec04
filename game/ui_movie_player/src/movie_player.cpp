/*
 * Answers lookups against a loaded movie's tables and sets up or queries a few small guest
 * records. Symbol lookups read the definition view held inside the player at kPlayerViewOffset, so
 * that view must be bound to a resource first; a zeroed view holds empty tables, and each lookup
 * then gives its failure value. A name search runs a lower bound over sorted table words, then
 * confirms the match. The registration routine at the end puts these functions at their guest
 * addresses and calls the registration of the sibling modules.
 */
#include "game/ui_movie_player/movie_player.h"

#include "game/support/guest.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/focus_groups.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_movie_player/draw_pass.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/movie_script_context.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/record_vectors.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// Stands for the searched name in place of a table word, so one comparison serves both orders of
// its arguments. GetObjectTableWord also returns it for an index out of range.
constexpr uint32_t kKeyWord = 0xFFFFFFFFu;

uint32_t TextOf(uint32_t resource_base, uint32_t key, uint32_t word) {
  return word == kKeyWord ? key : resource_base + word;
}

}  // namespace

// Compares byte by byte as unsigned values, the order the resource check demands of the tables.
// Equal texts give false at their shared terminator, so both texts must end in a zero byte.
bool NameEntryLess(uint32_t resource_base, uint32_t key, uint32_t a, uint32_t b) {
  const uint8_t* x = GuestToHost(TextOf(resource_base, key, a));
  const uint8_t* y = GuestToHost(TextOf(resource_base, key, b));
  for (;; ++x, ++y) {
    if (*x != *y) return *x < *y;
    if (*x == 0) return false;
  }
}

// Halves the range until the first entry not below the key is left, or end if there is none. With
// 5 entries, half is 2: if entry 2 is less, the search goes on at entry 3 with 2 left.
uint32_t LowerBoundNameEntry(uint32_t resource_base, uint32_t begin, uint32_t end, uint32_t key) {
  uint32_t first = begin;
  uint32_t count = (end - begin) / 4;
  while (count > 0) {
    const uint32_t half = count / 2;
    const uint32_t mid = first + 4 * half;
    if (NameEntryLess(resource_base, key, Load<uint32_t>(mid), kKeyWord)) {
      first = mid + 4;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

int32_t SearchNameTable(uint32_t view, int32_t kind, uint32_t name) {
  if (kind < 0 || kind >= int32_t(kNameTableCount) || name == 0) return -1;
  const auto v = ViewAt(view);
  const TableTriple& table = v->nameTables[kind];
  const uint32_t begin = table.begin, end = table.end;
  if (end <= begin) return -1;
  const uint32_t base = v->resourceBase;
  const uint32_t first = LowerBoundNameEntry(base, begin, end, name);
  if (first == end) return -1;
  const uint32_t word = Load<uint32_t>(first);
  // The lower bound only promises an entry not below the name; equality is neither side being
  // less.
  if (NameEntryLess(base, name, word, kKeyWord) || NameEntryLess(base, name, kKeyWord, word)) return -1;
  return int32_t((first - begin) / 4);
}

int32_t FindMovieSymbol(uint32_t player, int32_t kind, uint32_t name) {
  return SearchNameTable(player + kPlayerViewOffset, kind, name);
}

uint32_t GetMovieSymbolName(uint32_t player, int32_t kind, int32_t n) {
  if (kind < 0 || kind >= int32_t(kNameTableCount) || n < 0) return kNoNameText;
  const auto v = ViewAt(player + kPlayerViewOffset);
  const TableTriple& table = v->nameTables[kind];
  // Comparing unsigned against the entry count keeps the word read below inside the table.
  if (uint32_t(n) >= (table.end - table.begin) / 4) return kNoNameText;
  return v->resourceBase + Load<uint32_t>(table.begin + 4 * uint32_t(n));
}

uint32_t GetObjectTableWord(uint32_t player, int32_t n) {
  const TableTriple& table = ViewAt(player + kPlayerViewOffset)->symbolWords;
  if (n < 0 || uint32_t(n) >= table.count) return kKeyWord;
  return Load<uint32_t>(table.begin + 4 * uint32_t(n));
}

// Returns 1 only if the ids match and the byte at +8 is zero after the virtual call; it is read
// afterwards because the call may change it.
uint32_t DisplayObjectFlushA(uint32_t x, uint32_t w) {
  if (Load<uint32_t>(x + 4) != Load<uint32_t>(w + kDisplayObjectId)) return 0;
  CallGuest(VirtualRoutine(x, 1), x, w);
  return Load<uint8_t>(x + 8) == 0 ? 1 : 0;
}

void InitButtonRecord(uint32_t button, uint32_t source) {
  auto b = GuestRef<ButtonRecord>(button);
  b->classTable = kDisplayRecordClass;
  b->secondaryPlacement = 0;
  b->primaryPlacement = 0;
  b->source = source;
  b->firstEntry = source + uint32_t(sizeof(ButtonSource));
  b->entryCount = GuestRef<ButtonSource>(source)->entryCount;
  b->state = 1;
  b->owner = 0;
  b->previousButton = 0;
  b->nextButton = 0;
  // The entries follow the source head directly, so this is the address one past the last entry
  // and equals firstEntry for a button without entries.
  b->endOfEntries = b->firstEntry + uint32_t(sizeof(ButtonActionEntry)) * b->entryCount;
}

// The key map is a bit set of 32-bit words. Code 65 reads word 2, bit 1; the mask to 8 bits keeps
// the word index within 0 to 7.
uint32_t IsMovieKeyDown(uint32_t player, uint32_t code) {
  const uint32_t k = code & 0xFF;
  return (uint32_t(PlayerAt(player)->keyMap[k >> 5]) >> (k & 31)) & 1;
}

void RegisterMoviePlayerRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kIsMovieKeyDownAddress, &rex::GuestAdapter<&IsMovieKeyDown>);
  builder.Add(kFindMovieSymbolAddress, &rex::GuestAdapter<&FindMovieSymbol>);
  builder.Add(kGetMovieSymbolNameAddress, &rex::GuestAdapter<&GetMovieSymbolName>);
  builder.Add(kGetObjectTableWordAddress, &rex::GuestAdapter<&GetObjectTableWord>);
  builder.Add(kDisplayObjectFlushAAddress, &rex::GuestAdapter<&DisplayObjectFlushA>);
  builder.Add(kInitButtonRecordAddress, &rex::GuestAdapter<&InitButtonRecord>);
  RegisterFocusGroupRoutines(builder);
  RegisterMovieInputRoutines(builder);
  RegisterMovieControlRoutines(builder);
  RegisterDisplayObjectRoutines(builder);
  RegisterFrameControlRoutines(builder);
  RegisterMovieResourceRoutines(builder);
  RegisterUiMoviePlayerTableRoutines(builder);
  RegisterDisplayObjectCallRoutines(builder);
  RegisterUpdatePassRoutines(builder);
  RegisterActionBlockRoutines(builder);
  RegisterMovieScriptContextRoutines(builder);
  RegisterDrawPassRoutines(builder);
}

}  // namespace game
