/*
 * Checks a movie resource in guest memory, binds its tables to a player and builds a playable
 * movie from it. ValidateMovieResource walks the whole resource through ResourceCheck and records
 * the extent of each accepted one. BindMovieDefinitionView then turns header offsets into absolute
 * ranges. InstantiateMovie drives the full path: it releases the handle, validates, makes the
 * companions the caller left out, constructs the player, adds a script context if the header asks
 * for one, and resets the player state. Its failure exits after validation release what was made
 * so far.
 */
#include "game/ui_movie_player/movie_resource.h"

#include <cstring>
#include <map>
#include <mutex>

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/script_context_base.h"
#include "game/ui_script/script_context.h"
#include "game/ui_runtime/ui_pool.h"
#include "rex/ppc/function_table.h"

namespace game {

namespace {

// These slot numbers must match the class tables written for the renderer, sound hook and drawer.
constexpr uint32_t kCompanionAttachSlot = 1;
constexpr uint32_t kDrawerDefinitionSlot = 2;
constexpr uint32_t kDefaultFramePeriod = 60;
constexpr uint32_t kTextFieldRecordSize = 28;

// --- The check of a movie resource.

struct TableSpec {
  const char* name;
  uint32_t field;  // header offset of {offset, count}
  uint32_t entry;
};
// The header pairs lie 8 bytes apart from 84 to 148. BindMovieDefinitionView reads the same pairs
// through named fields with the same entry sizes, so both places must change together.
constexpr TableSpec kTables[] = {
    {"matrix", 84, kMatrixEntrySize},         {"colour", 92, kColourEntrySize},
    {"image", 100, kImageEntrySize},          {"40-byte record", 108, kRecord40EntrySize},
    {"focus-group", 116, kFocusGroupEntrySize}, {"character", 124, kCharacterEntrySize},
    {"button", 132, 4},                       {"symbol word", 140, 4},
    {"character index", 148, 4},
};

// Walks the resource once and stops at the first problem. Offsets are 64-bit and relative to the
// resource start. The stages fill members that later stages depend on, so their order matters.
class ResourceCheck {
 public:
  ResourceCheck(uint32_t resource, uint64_t size) : r_(resource), size_(size) {}

  MovieResourceProblem Run() {
    // The header comes first because the others read its words. The tables give the matrix, colour
    // and character counts, and the name tables give the counts that sprites and focus groups are
    // held against. An empty problem means the resource was accepted.
    if (!Header() || !Tables() || !NameTables() || !Characters() || !Lists()) return problem_;
    return {};
  }

 private:
  // Returns false so that a test can be written as condition || Fail(...), recording the problem
  // only when the condition does not hold.
  bool Fail(const char* reason, uint64_t offset) {
    problem_ = {reason, offset};
    return false;
  }
  // Subtracts instead of adding, so a huge length cannot wrap. With size 100, offset 96 leaves 4
  // bytes: a length of 4 passes and 8 does not. The first test keeps the subtraction from going
  // below zero.
  bool Inside(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  // Narrows the offset to 32 bits and tests nothing, so the caller must have shown that the four
  // bytes are inside.
  uint32_t Word(uint64_t offset) const { return Load<uint32_t>(r_ + uint32_t(offset)); }
  uint32_t Count(uint32_t field) const { return Word(field + 4); }

  bool Header() {
    if (!Inside(0, kMovieHeaderSize)) return Fail("header past the end", 0);
    for (uint32_t i = 0; i < 4; ++i) {
      if (Load<uint8_t>(r_ + i) != Load<uint8_t>(kMovieSignatureText + i)) return Fail("signature", i);
    }
    if (Word(4) != kMovieFormatStamp) return Fail("format stamp", 4);
    if ((Word(72) & kMoviePlayable) == 0) return Fail("playable flag clear", 72);
    // The terminator has to lie within the fixed name field, not merely somewhere later in the
    // resource.
    if (std::memchr(GuestToHost(r_ + 8), 0, kMovieNameBytes) == nullptr) return Fail("unterminated movie name", 8);
    return true;
  }

  bool Tables() {
    for (const TableSpec& t : kTables) {
      // The product is formed in 64 bits. In 32 bits, 0x40000000 entries of 4 bytes would wrap to
      // 0 and pass.
      if (!Inside(Word(t.field), uint64_t{Count(t.field)} * t.entry)) {
        problem_ = {std::string(t.name) + " table past the end", t.field};
        return false;
      }
    }
    matrices_ = Count(84);
    colours_ = Count(92);
    characters_ = Word(124);
    character_count_ = Count(124);
    return true;
  }

  // Accepts a name offset only if a zero byte follows before the end of the resource, which bounds
  // the later strcmp and the byte loop of NameEntryLess.
  bool Name(uint64_t entry) {
    const uint64_t name = Word(entry);
    if (name >= size_ || std::memchr(GuestToHost(r_ + uint32_t(name)), 0, std::size_t(size_ - name)) == nullptr) {
      return Fail("unterminated name", entry);
    }
    return true;
  }

  // strcmp compares as unsigned char, the order of the name tables.
  const char* NameAt(uint64_t entry) const { return reinterpret_cast<const char*>(GuestToHost(r_ + Word(entry))); }

  bool NameTables() {
    for (uint32_t k = 0; k < kNameTableCount; ++k) {
      const uint32_t field = 160 + 8 * k;
      // Name tables store the count first and the offset second, the reverse of the pairs in
      // kTables, so Count() does not apply here.
      const uint32_t count = Word(field), offset = Word(field + 4);
      if (!Inside(offset, uint64_t{count} * 4)) {
        problem_ = {"name table " + std::to_string(k) + " past the end", field};
        return false;
      }
      for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = uint64_t{offset} + 4 * i;
        if (!Name(entry)) return false;
        // Sorted: lookups are lower-bound searches.
        if (i > 0 && std::strcmp(NameAt(entry), NameAt(entry - 4)) < 0) return Fail("name table out of order", entry);
      }
      // Sprite labels, instance names and focus commands are later compared with these counts.
      names_[k] = count;
    }
    return true;
  }

  // Only meaningful for an index below character_count_, which each caller tests before reading
  // the kind.
  uint64_t EntryOf(uint32_t index) const { return uint64_t{characters_} + kCharacterEntrySize * uint64_t{index}; }
  uint32_t KindOf(uint32_t index) const { return Word(EntryOf(index)); }

  // Tests every kind before following any character's data, so the dispatch below sees known kinds
  // only. The root must be a sprite.
  bool Characters() {
    const uint32_t root = Word(224);
    if (root >= character_count_) return Fail("root character", 224);
    for (uint32_t i = 0; i < character_count_; ++i) {
      if (KindOf(i) >= kCharacterKindCount) return Fail("character kind", EntryOf(i));
    }
    if (KindOf(root) != kCharacterSprite) return Fail("root character is no sprite", 224);
    for (uint32_t i = 0; i < character_count_; ++i) {
      const uint64_t data = Word(EntryOf(i) + 4);
      if (KindOf(i) == kCharacterSprite) {
        if (!Sprite(data, EntryOf(i) + 4)) return false;
      } else if (KindOf(i) == kCharacterButton) {
        if (!Button(data, EntryOf(i) + 4)) return false;
      } else if (KindOf(i) == kCharacterStaticText) {
        if (!StaticText(data, EntryOf(i) + 4)) return false;
      } else if (KindOf(i) == kCharacterGroup) {
        if (!Group(data, EntryOf(i) + 4)) return false;
      } else if (KindOf(i) == kCharacterTextField) {
        if (!Inside(data, kTextFieldRecordSize)) return Fail("character data past the end", EntryOf(i) + 4);
      } else if (!Inside(data, 4)) {
        return Fail("character data past the end", EntryOf(i) + 4);
      }
    }
    return true;
  }

  // A button's record: its head (a matrix of the table: the hit test maps
  // through it) and its action entries, each naming a block inside the
  // resource.
  bool Button(uint64_t data, uint64_t field) {
    if (!Inside(data, sizeof(ButtonSource))) return Fail("character data past the end", field);
    if (!MatrixIndex(data + offsetof(ButtonSource, matrix))) return false;
    const uint64_t count = Word(data + 4);
    const uint64_t entries = data + sizeof(ButtonSource);
    // The 32-bit count is widened before it is multiplied, so the product cannot wrap and pass as
    // a short list.
    if (!Inside(entries, count * sizeof(ButtonActionEntry))) return Fail("button actions past the end", data + 4);
    for (uint64_t e = 0; e < count; ++e) {
      const uint64_t at = entries + sizeof(ButtonActionEntry) * e + 4;
      if (Word(at) >= size_) return Fail("action offset", at);
    }
    return true;
  }

  // A chain of `count` records of `bytes` each, the first at `first`, each
  // naming the next by the word at `link`; every one inside.
  bool Chain(uint64_t first, uint64_t count, uint32_t bytes, uint32_t link, const char* reason, bool items) {
    uint64_t at = first;
    for (uint64_t i = 0; i < count; ++i) {
      if (!Inside(at, bytes)) return Fail(reason, at);
      if (items && Word(at) >= kGroupItemKindCount) return Fail("group item kind", at);
      walked_ += bytes;
      // The budget of 16 times the size plus 4096 bytes is shared by all chains and frames. It
      // ends a chain that links back to itself under a huge count. For a 1000-byte resource it is
      // 20096 bytes, so with nothing else walked, 24-byte runs stop at the 838th.
      if (walked_ > 16 * size_ + 4096) return Fail("too many records", at);
      // The link is read even after the last record, but only followed if the loop goes on and
      // tests it with Inside.
      at = Word(at + link);
    }
    return true;
  }
  bool StaticText(uint64_t data, uint64_t field) {
    if (!Inside(data, 8)) return Fail("character data past the end", field);
    // The first run follows the 8-byte head, and each run keeps its link in its first word.
    return Chain(data + 8, Word(data), 24, 0, "text runs past the end", false);
  }
  bool Group(uint64_t data, uint64_t field) {
    if (!Inside(data, 4)) return Fail("character data past the end", field);
    // The first item follows the count word. An item starts with its kind, so its link sits at +4.
    return Chain(data + 4, Word(data), 12, 4, "group items past the end", true);
  }

  bool Sprite(uint64_t data, uint64_t field) {
    if (!Inside(data, sizeof(SpriteCharacterData))) return Fail("character data past the end", field);
    // Set anew for each sprite before its frames are walked, because Slot() compares against this
    // member and slot counts differ between sprites.
    slots_ = Word(data);
    if (slots_ > kMaxInstanceSlots) return Fail("instance slots", data);
    const uint64_t labels = Word(data + 4), label_count = Word(data + 8);
    const uint64_t frames = Word(data + 12), frame_count = Word(data + 16);
    if (!Inside(labels, label_count * kLabelEntrySize)) return Fail("label table past the end", data + 4);
    if (!Inside(frames, frame_count * kFrameRecordSize)) return Fail("frame table past the end", data + 12);
    for (uint64_t i = 0; i < label_count; ++i) {
      const uint64_t at = labels + kLabelEntrySize * i;
      // A label entry holds an index into the label name table and a frame number of this same
      // sprite.
      if (Word(at) >= names_[kLabelNames]) return Fail("label name", at);
      if (Word(at + 4) >= frame_count) return Fail("label frame", at + 4);
    }
    for (uint64_t i = 0; i < frame_count; ++i) {
      if (!Frame(frames + kFrameRecordSize * i)) return false;
    }
    return true;
  }

  // Walks one frame's commands, which lie back to back with a size fixed by their code. A wrong
  // size would make every following command be read from the wrong place.
  bool Frame(uint64_t record) {
    uint64_t cursor = Word(record);
    // Taken as signed, so a negative count means no commands.
    const int32_t count = int32_t(Word(record + 4));
    for (int32_t c = 0; c < count; ++c) {
      // Two range tests are needed: the code word must be readable before it can tell how long the
      // whole command is.
      if (!Inside(cursor, 4)) return Fail("command past the end", cursor);
      const uint32_t code = Word(cursor);
      // A size of 0 marks a code that is no command, even though its number is below the count.
      if (code >= kFrameCodeCount || kFrameCommandSizes[code] == 0) return Fail("command code", cursor);
      const uint32_t bytes = kFrameCommandSizes[code];
      if (!Inside(cursor, bytes)) return Fail("command past the end", cursor);
      walked_ += bytes;
      if (walked_ > 16 * size_ + 4096) return Fail("too many commands", cursor);
      if (!Command(code, cursor)) return false;
      cursor += bytes;
    }
    return true;
  }

  bool Slot(uint64_t at) { return Word(at) < slots_ || Fail("instance slot", at); }
  bool Character(uint64_t at) { return Word(at) < character_count_ || Fail("character index", at); }
  // -1 stands for an instance without a name; other values must index the instance name table.
  bool InstanceName(uint64_t at) {
    const int32_t name = int32_t(Word(at));
    return name == -1 || (name >= 0 && uint32_t(name) < names_[kInstanceNames]) || Fail("instance name", at);
  }
  // Tests the words a placement shares across its forms: slot at +4, character at +8, name at +12.
  bool Placement(uint64_t at) { return Slot(at + 4) && Character(at + 8) && InstanceName(at + 12); }
  bool MatrixIndex(uint64_t at) { return Word(at) < matrices_ || Fail("matrix index", at); }
  bool ColourIndex(uint64_t at) { return Word(at) < colours_ || Fail("colour index", at); }

  // A transform record that a by-reference command delegates to.
  bool SubRecord(uint64_t field) {
    const uint64_t at = Word(field);
    if (!Inside(at, 4)) return Fail("transform record past the end", field);
    const uint32_t kind = Word(at);
    // A by-reference command may delegate once only, so following it ends after a single step.
    if (kind == kFramePlaceByReference) return Fail("double delegation", at);
    if (kind != kFramePlaceMatrix && kind != kFramePlaceMatrixColour && kind != kTransformRecord &&
        kind != kMatrixRecord) {
      return Fail("transform kind", at);
    }
    // The placement kinds are also commands and take their size from that table; the two pure
    // transform kinds lie at or above kTransformRecord and share one size.
    const uint32_t bytes = kind < kTransformRecord ? kFrameCommandSizes[kind] : kTransformRecordSize;
    if (!Inside(at, bytes)) return Fail("transform record past the end", at);
    // The matrix index sits at a different place in each kind: +16 behind a full placement, +8 in
    // a transform record, +12 in a matrix record.
    switch (kind) {
      case kFramePlaceMatrix:
        return MatrixIndex(at + 16);
      case kFramePlaceMatrixColour:
        return MatrixIndex(at + 16) && ColourIndex(at + 20);
      case kTransformRecord:
        return MatrixIndex(at + 8) && ColourIndex(at + 12);
      default:
        return MatrixIndex(at + 12);
    }
  }

  bool Command(uint32_t code, uint64_t at) {
    switch (code) {
      case kFramePlaceByReference: {
        const uint64_t placement = Word(at + 4);
        // The size tested here has to cover the words Placement reads, the last of them at +12.
        if (!Inside(placement, kTransformRecordSize)) return Fail("placement past the end", at + 4);
        // Both delegated records must pass: the matrix is taken from the first and the colour from
        // the second.
        return Placement(placement) && SubRecord(at + 8) && SubRecord(at + 12);
      }
      case kFramePlaceMatrix:
        return Placement(at) && MatrixIndex(at + 16);
      case kFramePlaceMatrixColour:
        return Placement(at) && MatrixIndex(at + 16) && ColourIndex(at + 20);
      case kFrameRemove:
        return Slot(at + 4);
      case kFrameStartSound:
      case kFrameStopSound:
        return Character(at + 4);
      case kFrameChildEventAction: {
        if (!Slot(at + 4)) return false;
        if (Word(at + 8) >= kEventSlotCount) return Fail("event slot", at + 8);
        const int32_t action = int32_t(Word(at + 12));
        // -1 means no action; any other value must be an offset inside the resource.
        return action == -1 || (action >= 0 && uint64_t(action) < size_) || Fail("action offset", at + 12);
      }
      case kFrameAction:
        return Word(at + 4) < size_ || Fail("action offset", at + 4);
      // Codes that reach this point were accepted by Frame and have no operand tested here.
      default:
        return true;
    }
  }

  bool Lists() {
    const uint32_t buttons = Word(132), button_count = Count(132);
    for (uint32_t i = 0; i < button_count; ++i) {
      const uint64_t at = uint64_t{buttons} + 4 * i;
      // The range test must stay first, since KindOf on an index past the table would read outside
      // it.
      if (Word(at) >= character_count_ || KindOf(Word(at)) != kCharacterButton) return Fail("button character", at);
    }
    const uint32_t indices = Word(148), index_count = Count(148);
    for (uint32_t i = 0; i < index_count; ++i) {
      if (!Character(uint64_t{indices} + 4 * i)) return false;
    }
    const uint32_t groups = Word(116), group_count = Count(116);
    for (uint32_t i = 0; i < group_count; ++i) {
      if (!FocusGroup(uint64_t{groups} + kFocusGroupEntrySize * i)) return false;
    }
    return true;
  }

  // A focus group: its items inside, its selected item, each item's
  // neighbours (-1 or an item of the group) and its commands (-1 or a
  // movie function).
  bool FocusGroup(uint64_t at) {
    const uint64_t items = Word(at), count = Word(at + 4);
    if (!Inside(items, count * kFocusItemSize)) return Fail("focus-group items past the end", at);
    // Accepts -1 for none or an index below this group's item count. An empty group can therefore
    // only use -1.
    const auto item_index = [count](uint32_t word) { return int32_t(word) == -1 || word < count; };
    if (!item_index(Word(at + 8))) return Fail("focus-group selected item", at + 8);
    for (uint64_t n = 0; n < count; ++n) {
      const uint64_t item = items + kFocusItemSize * n;
      for (uint64_t d = 0; d < 4; ++d) {
        // Each of the four directions has a pair of words: neighbours at +4, +12, +20 and +28,
        // commands at +8, +16, +24 and +32.
        if (!item_index(Word(item + 4 + 8 * d))) return Fail("focus-item neighbour", item + 4 + 8 * d);
        const uint32_t command = Word(item + 8 + 8 * d);
        if (int32_t(command) != -1 && command >= names_[kFunctionNames]) return Fail("focus-item command", item + 8 + 8 * d);
      }
    }
    return true;
  }

  uint32_t r_;
  uint64_t size_;
  MovieResourceProblem problem_;
  uint32_t matrices_ = 0, colours_ = 0, characters_ = 0, character_count_ = 0, slots_ = 0;
  uint32_t names_[kNameTableCount] = {};
  // Bytes visited so far by chains and frames together; it is not reset between characters, so the
  // budget bounds the whole check.
  uint64_t walked_ = 0;
};

// Accepted resources by guest address, with the extent each was checked against. The lock covers
// every access to the map.
struct CheckedExtents {
  std::mutex lock;
  std::map<uint32_t, uint64_t> extents;
};
CheckedExtents& Extents() {
  static CheckedExtents extents;
  return extents;
}

void LogRefusal(const std::string& reason, uint64_t offset) {
  if (auto* log = CoreLogger()) log->warn("[ui] movie resource refused: {} at +{}", reason, offset);
}

uint32_t HeaderFlags(uint32_t resource) { return GuestRef<MovieResource>(resource)->flags; }

// Tells a companion which player it serves. A companion that could not be made is 0 and is passed
// over.
void Attach(uint32_t companion, uint32_t player) {
  if (companion != 0) CallGuest(VirtualRoutine(companion, kCompanionAttachSlot), companion, player);
}

// An array of absolute pointers to the names of a name table (0 when the
// table is empty or the pool cannot give it).
uint32_t NamePointers(uint32_t player, int32_t kind) {
  const auto v = ViewAt(player + kPlayerViewOffset);
  const TableTriple& table = v->nameTables[kind];
  const uint32_t n = table.count;
  if (n == 0 || uint64_t{n} * 4 > 0xFFFFFFFFull) return 0;
  const uint32_t array = PoolAlloc(4 * n);
  if (array == 0) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    Store<uint32_t>(array + 4 * i, v->resourceBase + Load<uint32_t>(table.begin + 4 * i));
  }
  return array;
}

// What InstantiateMovie made before the player could not be made.
void DropUnplayedCompanions(uint32_t handle, uint32_t host, uint32_t renderer, uint32_t sound_hook, uint32_t drawer) {
  auto h = UiHandleAt(handle);
  if (drawer != 0 && h->ownsDrawer != 0) PoolFree(drawer);
  if (sound_hook != 0 && h->ownsSoundHook != 0) PoolFree(sound_hook);
  if (renderer != 0 && h->ownsRenderer != 0) PoolFree(renderer);
  if (host != 0) CallGuest(VirtualRoutine(host, kMovieHostDeleteSlot), host, uint32_t{1});
  ReleaseUiMovieHandle(handle);
}

// A MovieScriptContext is the script runtime's ScriptContext of one movie.
using MovieScriptContext = ScriptContext;

// The movie's script context: a pool block of the context plus its size
// word; 0 when the pool cannot give it.
uint32_t NewMovieScriptContext() {
  const uint32_t bytes = kScriptContextSize + 4;
  const uint32_t block = PoolAlloc(bytes);
  if (block == 0) return 0;
  Store<uint32_t>(block, bytes);
  uint32_t context = 0;
  try {
    // Construction can throw when it lacks room. Only LogicError is turned into a 0 result, and
    // the block is freed first so that it does not leak.
    context = ConstructScriptContext(block + 4);
  } catch (const console::LogicError&) {
    PoolFree(block);
    return 0;
  }
  GuestRef<MovieScriptContext> c = ContextAt(context);
  c->nativeTarget = 0;
  c->movieObject = 0;
  c->classTable = kScriptContextClass;
  return context;
}

}  // namespace

MovieResourceProblem CheckMovieResource(uint32_t resource, uint64_t size) { return ResourceCheck(resource, size).Run(); }

uint8_t ValidateMovieResource(uint32_t resource) {
  if (resource == 0) return 0;
  // The size comes from the heap, not from the resource itself, and becomes the limit for each
  // offset in the check.
  const uint64_t extent = console::HeapBytesFrom(resource);
  if (extent == 0) {
    LogRefusal("not in a live allocation", 0);
    return 0;
  }
  const MovieResourceProblem problem = CheckMovieResource(resource, extent);
  if (!problem.reason.empty()) {
    LogRefusal(problem.reason, problem.offset);
    return 0;
  }
  // Only reached by an accepted resource. Validating the same address again replaces its extent.
  std::lock_guard lock(Extents().lock);
  Extents().extents[resource] = extent;
  return 1;
}

// Returns 0 for an address that was not accepted, so 0 can serve as the unknown case.
uint64_t CheckedMovieExtent(uint32_t resource) {
  std::lock_guard lock(Extents().lock);
  const auto found = Extents().extents.find(resource);
  return found == Extents().extents.end() ? 0 : found->second;
}

// Clears the listener in addition to emptying the handle. InstantiateMovie copies the listener
// into the companions and script context it makes, so a new one must be set before that call.
void ResetUiMovieHandle(uint32_t handle) {
  EmptyUiMovieHandle(handle);
  UiHandleAt(handle)->listener = 0;
}

// Zeroed ranges have equal begin and end and a count of 0, which lookups treat as empty tables.
void InitMovieDefinitionView(uint32_t view) { std::memset(GuestToHost(view), 0, sizeof(MovieDefinitionView)); }

void BindMovieDefinitionView(uint32_t view, uint32_t resource) {
  auto v = ViewAt(view);
  v->resourceBase = resource;
  v->resource = resource;
  // Returns with the table ranges untouched for a null or refused resource. On a freshly
  // initialised view they are empty, so lookups find nothing.
  if (resource == 0 || ValidateMovieResource(resource) == 0) return;
  const auto header = GuestRef<MovieResource>(resource);
  // Turns a header pair into an absolute half-open range. A resource at 0x1000 with offset 0x200,
  // count 3 and entry size 4 gives begin 0x1200 and end 0x120C. Validation has already bounded the
  // product.
  auto fill = [resource](TableTriple& t, uint32_t offset, uint32_t count, uint32_t entry) {
    t.begin = resource + offset;
    t.count = count;
    t.end = resource + offset + count * entry;
  };
  fill(v->matrices, header->matrices.offset, header->matrices.count, kMatrixEntrySize);
  fill(v->colours, header->colours.offset, header->colours.count, kColourEntrySize);
  fill(v->images, header->images.offset, header->images.count, kImageEntrySize);
  fill(v->records40, header->records40.offset, header->records40.count, kRecord40EntrySize);
  fill(v->characters, header->characters.offset, header->characters.count, kCharacterEntrySize);
  fill(v->focusGroups, header->focusGroups.offset, header->focusGroups.count, kFocusGroupEntrySize);
  fill(v->buttonCharacters, header->buttonCharacters.offset, header->buttonCharacters.count, 4);
  fill(v->symbolWords, header->symbolWords.offset, header->symbolWords.count, 4);
  fill(v->characterIndices, header->characterIndices.offset, header->characterIndices.count, 4);
  for (uint32_t k = 0; k < kNameTableCount; ++k) {
    fill(v->nameTables[k], header->nameTables[k].offset, header->nameTables[k].count, 4);
  }
}

void AttachMovieDefinition(uint32_t player, uint32_t resource) {
  BindMovieDefinitionView(player + kPlayerViewOffset, resource);
  auto p = PlayerAt(player);
  p->resourceFlag = resource != 0 && (HeaderFlags(resource) & kMovieResourceFlag) != 0 ? 1 : 0;
  if (const uint32_t drawer = p->drawer; drawer != 0) {
    // The drawer hears of the resource only after the view and the flag are set, so a handler that
    // looks at the player sees the new definition. The call is also made with resource 0.
    CallGuest(VirtualRoutine(drawer, kDrawerDefinitionSlot), drawer, resource);
  }
}

void SetPlayerScriptContext(uint32_t player, uint32_t context) { PlayerAt(player)->scriptContext = context; }

// Builds the player in memory the caller provides, at least kMoviePlayerSize bytes. It starts from
// zeroes, so fields not set below begin as 0.
void ConstructMovieInstance(uint32_t player, uint32_t host, uint32_t resource, uint32_t renderer, uint32_t sound_hook,
                            uint32_t script_context, uint32_t drawer, int32_t frame_period, uint32_t focus_follows) {
  std::memset(GuestToHost(player), 0, kMoviePlayerSize);
  auto p = PlayerAt(player);
  p->halted = 0;
  p->paused = 0;
  p->inputEnabled = 1;
  InitMovieDefinitionView(player + kPlayerViewOffset);
  p->root = 0;
  p->activeFocusGroup = 0;
  p->host = host;
  p->renderer = renderer;
  p->soundHook = sound_hook;
  p->scriptContext = script_context;
  p->drawer = drawer;
  // Companions learn their player before AttachMovieDefinition calls the drawer. The drawer field
  // must also be stored by then, because that function reads it from the player.
  Attach(renderer, player);
  Attach(sound_hook, player);
  Attach(drawer, player);
  AttachMovieDefinition(player, resource);
  p->framePeriod = frame_period;
  p->focusFollows = uint8_t(focus_follows);
}

// Returns 1 with the handle filled, or 0 after releasing it. A companion passed as 0 is made here
// and marked as owned by the handle. The unnamed parameter keeps the later arguments in their
// guest call positions.
uint32_t InstantiateMovie(uint32_t handle, uint32_t resource, uint32_t image_table, uint32_t, uint32_t drawer,
                          uint32_t sound_hook, uint32_t renderer) {
  // Releasing first lets a handle that still holds a movie be used again.
  ReleaseUiMovieHandle(handle);
  if (resource == 0 || ValidateMovieResource(resource) == 0) return 0;
  auto h = UiHandleAt(handle);
  h->resource = resource;
  uint32_t host = PoolAlloc(kMovieHostSize);
  if (host != 0) host = ConstructDisplayRecordSet(host);
  const auto header = GuestRef<MovieResource>(resource);
  // The flag must be taken before the next line assigns to renderer, or a renderer made here would
  // look like the caller's.
  h->ownsRenderer = renderer == 0 ? 1 : 0;
  if (renderer == 0 && (renderer = PoolAlloc(sizeof(MovieRenderer))) != 0) {
    std::memset(GuestToHost(renderer), 0, sizeof(MovieRenderer));
    auto r = GuestRef<MovieRenderer>(renderer);
    r->classTable = kMovieRendererClass;
    r->imageMode = -1;
    r->maskWord = -1;
    r->listener = uint32_t(h->listener);
    r->stageWidth = int32_t(int16_t(header->stageWidth));
    // Two single bytes, high byte first: 2 and 208 give 2 * 256 + 208 = 720.
    r->stageHeight = int32_t(header->stageHeight[0]) * 256 + header->stageHeight[1];
  }
  h->ownsSoundHook = sound_hook == 0 ? 1 : 0;
  if (sound_hook == 0 && (sound_hook = PoolAlloc(sizeof(MovieSoundHook))) != 0) {
    auto s = GuestRef<MovieSoundHook>(sound_hook);
    s->classTable = kMovieSoundHookClass;
    s->player = 0;
    s->startCallback = 0;
    s->stopCallback = 0;
  }
  h->ownsDrawer = drawer == 0 ? 1 : 0;
  if (drawer == 0 && (drawer = PoolAlloc(sizeof(MovieDrawer))) != 0) {
    std::memset(GuestToHost(drawer), 0, sizeof(MovieDrawer));
    auto d = GuestRef<MovieDrawer>(drawer);
    d->classTable = kMovieDrawerClass;
    d->listener = uint32_t(h->listener);
  }
  const uint32_t player = PoolAlloc(kMoviePlayerSize);
  if (player == 0) {
    // The player is not in the handle yet, so the host and companions have to be dropped one by
    // one here.
    DropUnplayedCompanions(handle, host, renderer, sound_hook, drawer);
    LogRefusal("no room for its player", 0);
    return 0;
  }
  ConstructMovieInstance(player, host, resource, renderer, sound_hook, 0, drawer, kDefaultFramePeriod, 0);
  // Stored before the steps that can still fail, because their exits only release the handle.
  h->player = player;
  // A new movie in a freed player's place logs its own faults and has the
  // budget every movie starts with.
  ForgetMovieFaults(player);
  ForgetScriptWorkBudget(player);
  if ((HeaderFlags(resource) & kMovieHasScripts) != 0) {
    const uint32_t context = NewMovieScriptContext();
    SetPlayerScriptContext(player, context);
    if (context == 0) {
      // Without its context a scripted movie would run none of its scripts.
      ReleaseUiMovieHandle(handle);
      LogRefusal("scripted movie without a script context", 72);
      return 0;
    }
    auto c = ContextAt(context);
    // NewMovieScriptContext leaves these two words at 0; they link the context back to the
    // listener and to this handle.
    c->nativeTarget = uint32_t(h->listener);
    c->movieObject = handle;
  }
  try {
    CallGuest(kResetMoviePlayerStateAddress, player);
  } catch (const console::LogicError&) {
    ReleaseUiMovieHandle(handle);
    LogRefusal("no room for its display objects", 0);
    return 0;
  }
  // The caller's image table wins; 0 falls back to the handle's default.
  PlayerAt(player)->imageTable = image_table != 0 ? image_table : uint32_t(h->defaultImageTable);
  // Only a drawer made here is known to have the MovieDrawer layout, so a caller's drawer is left
  // as it came.
  if (h->ownsDrawer != 0 && drawer != 0) {
    auto d = GuestRef<MovieDrawer>(drawer);
    // The drawer keeps addresses inside the handle, so the handle must stay where it is for as
    // long as this drawer is in use.
    d->busyWord = handle + offsetof(UiMovieHandle, busy);
    d->directionByte = handle + offsetof(UiMovieHandle, directionSource);
    // Either array may be 0, when its name table is empty or the pool has no room; the movie is
    // still reported as made.
    d->textNames = NamePointers(player, kTextFieldNames);
    d->functionNames = NamePointers(player, kFunctionNames);
  }
  return 1;
}

// Shared deleting routine of the three companion classes: bit 0 of flags frees the block, and the
// address is returned either way.
uint32_t DeleteMovieCompanion(uint32_t object, uint32_t flags) {
  if ((flags & 1) != 0) PoolFree(object);
  return object;
}

// One routine serves the renderer, sound hook and drawer, so each of them must keep its player
// word at +4, behind the class table word.
void AttachMovieCompanion(uint32_t object, uint32_t player) { Store<uint32_t>(object + 4, player); }

void RegisterMovieResourceRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kInstantiateMovieAddress, &rex::GuestAdapter<&InstantiateMovie>);
}

}  // namespace game
