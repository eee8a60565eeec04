/*
 * Builds a UI movie file from separately described parts and can copy it into the console heap.
 * The adding methods keep matrices, colours, images and names in lists and store variable data as
 * pieces, byte runs with references to other pieces by number. Build turns the lists into further
 * pieces, gives each piece its place behind the header, and then turns references into offsets
 * from the movie's start. The offset queries read the places that the last Build assigned, so they
 * need a Build first and another one after changes.
 */
#include "ui_movie_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "console/heap.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "rex/memory.h"

namespace vk8test {

namespace {

void PutWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}
void AppendWord(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  PutWord(bytes, uint32_t(bytes.size() - 4), value);
}
void AppendFloat(std::vector<uint8_t>& bytes, float value) { AppendWord(bytes, std::bit_cast<uint32_t>(value)); }
uint32_t GetWord(const std::vector<uint8_t>& bytes, uint32_t at) {
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Compares bytes as unsigned, so a byte of 0x80 or more sorts after ASCII even where char is
// signed.
bool ByteLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return uint8_t(x) < uint8_t(y); });
}

UiMovieBuilder::Command Make(std::vector<uint32_t> words) { return {std::move(words), {}}; }

}  // namespace

UiMovieBuilder::UiMovieBuilder() : signature_(game::kMovieSignatureValue, 4), stamp_(game::kMovieFormatStamp) {}

UiMovieBuilder& UiMovieBuilder::Name(std::string name) {
  name_ = std::move(name);
  return *this;
}
UiMovieBuilder& UiMovieBuilder::Flags(uint32_t flags) {
  flags_ = flags;
  return *this;
}
UiMovieBuilder& UiMovieBuilder::FrameRate(int32_t rate) {
  rate_ = rate;
  return *this;
}
UiMovieBuilder& UiMovieBuilder::Stage(int16_t width, uint16_t height) {
  width_ = width;
  height_ = height;
  return *this;
}
UiMovieBuilder& UiMovieBuilder::Signature(std::string four) {
  signature_ = std::move(four);
  // Cut or zero-filled to four bytes, because Build copies exactly four.
  signature_.resize(4);
  return *this;
}
UiMovieBuilder& UiMovieBuilder::Stamp(uint32_t stamp) {
  stamp_ = stamp;
  return *this;
}

// Fills a 4 x 4 matrix of floats: a and b begin the first four, c and d the second, and the
// translation sits at 12 and 13. The ones at 10 and 15 leave depth and the last component
// unchanged. The result is the index by which placements and records name the matrix; equal
// matrices are not merged.
uint32_t UiMovieBuilder::Matrix(float a, float b, float c, float d, float tx, float ty) {
  std::array<float, 16> m{};
  m[0] = a;
  m[1] = b;
  m[4] = c;
  m[5] = d;
  m[10] = 1.0f;
  m[12] = tx;
  m[13] = ty;
  m[15] = 1.0f;
  matrices_.push_back(m);
  return uint32_t(matrices_.size() - 1);
}

// The eight floats are the four multipliers followed by the four offsets. Returns the colour's
// index in the movie's table.
uint32_t UiMovieBuilder::Colour(std::array<float, 4> multiply, std::array<float, 4> offset) {
  std::array<float, 8> c{};
  std::copy(multiply.begin(), multiply.end(), c.begin());
  std::copy(offset.begin(), offset.end(), c.begin() + 4);
  colours_.push_back(c);
  return uint32_t(colours_.size() - 1);
}

uint32_t UiMovieBuilder::Image(int16_t width, int16_t height, int8_t mode) {
  std::array<uint8_t, 12> r{};
  // Width and height are big-endian 16-bit values at 4 and 6, so a width of 300 becomes 01 2C. The
  // bytes not set here stay zero.
  r[4] = uint8_t(uint16_t(width) >> 8);
  r[5] = uint8_t(width);
  r[6] = uint8_t(uint16_t(height) >> 8);
  r[7] = uint8_t(height);
  r[8] = uint8_t(mode);
  images_.push_back(r);
  return uint32_t(images_.size() - 1);
}

// Replaces the whole table of this kind. Sorting decides the numbers of the names, so numbers
// taken from Symbol before this call may no longer fit: "b", "a" is stored as "a" = 0, "b" = 1. A
// kind outside the table array throws.
UiMovieBuilder& UiMovieBuilder::Names(int32_t kind, std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), ByteLess);
  names_.at(std::size_t(kind)) = std::move(names);
  return *this;
}

// Gives the position in the sorted table, the first one for a duplicate name, and -1 for a name
// that is not there.
int32_t UiMovieBuilder::Symbol(int32_t kind, const std::string& name) const {
  const auto& table = names_.at(std::size_t(kind));
  const auto it = std::find(table.begin(), table.end(), name);
  return it == table.end() ? -1 : int32_t(it - table.begin());
}

// Returns a character index, which differs from the sprite's position in sprites_ as soon as other
// characters exist. The data piece is made in Build, since frames and labels can still be added
// until then.
uint32_t UiMovieBuilder::Sprite(uint32_t instance_slots) {
  sprites_.push_back({});
  sprites_.back().slots = instance_slots;
  characters_.push_back({game::kCharacterSprite, -1, int(sprites_.size() - 1)});
  return uint32_t(characters_.size() - 1);
}

uint32_t UiMovieBuilder::Character(uint32_t kind, std::vector<uint8_t> data) {
  // Gives even an empty character one word of data.
  if (data.size() < 4) data.resize(4);
  characters_.push_back({kind, AddPiece(std::move(data))});
  return uint32_t(characters_.size() - 1);
}

// `rest` follows the id as raw bytes and gets no references, so offsets in it would stay as given.
// Use ButtonWithActions for entries that point to action blocks.
uint32_t UiMovieBuilder::Button(uint32_t button_id, std::vector<uint8_t> rest) {
  std::vector<uint8_t> data;
  AppendWord(data, button_id);
  data.insert(data.end(), rest.begin(), rest.end());
  // The record's head: entry count, width, height, matrix (0 when not given).
  if (data.size() < sizeof(game::ButtonSource)) data.resize(sizeof(game::ButtonSource));
  const uint32_t character = Character(game::kCharacterButton, std::move(data));
  // Buttons are also listed by character index in a table of their own, which Build writes in the
  // order they were added.
  buttons_.push_back(character);
  return character;
}

// Each entry pairs a condition with the piece number of an action block. Behind the 20-byte head,
// the first condition lies at 20 and its block offset at 24, the second pair at 28 and 32.
uint32_t UiMovieBuilder::ButtonWithActions(uint32_t button_id, float width, float height, uint32_t matrix,
                                           std::vector<std::pair<uint32_t, int>> entries) {
  std::vector<uint8_t> data;
  AppendWord(data, button_id);
  AppendWord(data, uint32_t(entries.size()));
  AppendFloat(data, width);
  AppendFloat(data, height);
  AppendWord(data, matrix);
  Piece piece;
  for (const auto& [condition, block] : entries) {
    AppendWord(data, condition);
    // The reference must be noted before its word is appended, while the size is still that word's
    // position. The zero written there becomes the block's offset in Build.
    piece.refs.push_back({uint32_t(data.size()), block});
    AppendWord(data, 0);
  }
  piece.bytes = std::move(data);
  pieces_.push_back(std::move(piece));
  characters_.push_back({game::kCharacterButton, int(pieces_.size() - 1)});
  buttons_.push_back(uint32_t(characters_.size() - 1));
  return uint32_t(characters_.size() - 1);
}

uint32_t UiMovieBuilder::StaticText(uint32_t matrix, uint32_t parts) {
  Piece piece;
  AppendWord(piece.bytes, parts);
  AppendWord(piece.bytes, matrix);
  // The number this piece gets when it is pushed below; nothing may be added to pieces_ in
  // between, or the links would point into another piece.
  const int self = int(pieces_.size());
  for (uint32_t i = 0; i < parts; ++i) {
    // Word 0 names the next part (past the last: the character's end).
    piece.refs.push_back({uint32_t(piece.bytes.size()), self});
    // Parts are 24 bytes behind an 8-byte head. With two parts the links hold 32 and 56, the
    // second being the end; Build adds the piece's own place to both.
    AppendWord(piece.bytes, 8 + 24 * (i + 1));
    // Filler that differs in each word, so a mixed-up part or word shows: the first part holds 101
    // to 105, the second 201 to 205.
    for (uint32_t w = 1; w < 6; ++w) AppendWord(piece.bytes, 100 * (i + 1) + w);
  }
  pieces_.push_back(std::move(piece));
  characters_.push_back({game::kCharacterStaticText, self});
  return uint32_t(characters_.size() - 1);
}

// Writes a count and 12-byte items: the pair's first word, a link to the next item, the pair's
// second word. As in StaticText the links refer to this same piece, so the first item's link holds
// 16 before Build moves it, and the last one points to the end.
uint32_t UiMovieBuilder::Group(std::vector<std::pair<uint32_t, uint32_t>> items) {
  Piece piece;
  AppendWord(piece.bytes, uint32_t(items.size()));
  const int self = int(pieces_.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    AppendWord(piece.bytes, items[i].first);
    piece.refs.push_back({uint32_t(piece.bytes.size()), self});
    AppendWord(piece.bytes, uint32_t(4 + 12 * (i + 1)));
    AppendWord(piece.bytes, items[i].second);
  }
  pieces_.push_back(std::move(piece));
  characters_.push_back({game::kCharacterGroup, self});
  return uint32_t(characters_.size() - 1);
}

UiMovieBuilder& UiMovieBuilder::Root(uint32_t character) {
  root_ = character;
  return *this;
}

// `sprite` is the character index that Sprite returned. Returns the frame's number within that
// sprite, counting raw frames too.
uint32_t UiMovieBuilder::Frame(uint32_t sprite, std::vector<Command> commands) {
  SpriteDef& s = sprites_.at(std::size_t(characters_.at(sprite).sprite));
  s.frames.push_back(std::move(commands));
  return uint32_t(s.frames.size() - 1);
}

UiMovieBuilder& UiMovieBuilder::RawFrame(uint32_t sprite, uint32_t stream_offset, int32_t count) {
  SpriteDef& s = sprites_.at(std::size_t(characters_.at(sprite).sprite));
  // The empty frame keeps the numbering; the raw entry under its number makes Build write the
  // given offset and count unchanged, which allows records that point anywhere.
  s.frames.push_back({});
  s.raw[uint32_t(s.frames.size() - 1)] = {stream_offset, count};
  return *this;
}

// The name is looked up in Build, so the label names may be set after this call.
UiMovieBuilder& UiMovieBuilder::Label(uint32_t sprite, const std::string& name, int32_t frame) {
  sprites_.at(std::size_t(characters_.at(sprite).sprite)).labels.push_back({name, frame});
  return *this;
}

// Pieces are only ever appended, and Build starts from a copy of this list, so the returned number
// stays valid as a reference target.
int UiMovieBuilder::AddPiece(std::vector<uint8_t> bytes) {
  pieces_.push_back({std::move(bytes), {}});
  return int(pieces_.size() - 1);
}

int UiMovieBuilder::TransformRecord(uint32_t matrix, uint32_t colour) {
  std::vector<uint8_t> r;
  for (uint32_t w : {uint32_t(game::kTransformRecord), 0u, matrix, colour}) AppendWord(r, w);
  return AddPiece(std::move(r));
}

// The matrix index is word 3 here, but word 2 in a transform record.
int UiMovieBuilder::MatrixRecord(uint32_t matrix) {
  std::vector<uint8_t> r;
  for (uint32_t w : {uint32_t(game::kMatrixRecord), 0u, 0u, matrix}) AppendWord(r, w);
  return AddPiece(std::move(r));
}

// A name of -1 is stored as 0xFFFFFFFF.
int UiMovieBuilder::PlacementRecord(uint32_t slot, uint32_t character, int32_t name) {
  std::vector<uint8_t> r;
  for (uint32_t w : {0u, slot, character, uint32_t(name)}) AppendWord(r, w);
  return AddPiece(std::move(r));
}

uint32_t UiMovieBuilder::FocusGroup(std::vector<std::array<uint8_t, 36>> items, uint32_t selected) {
  std::vector<uint8_t> bytes;
  for (const auto& item : items) bytes.insert(bytes.end(), item.begin(), item.end());
  groups_.push_back({AddPiece(std::move(bytes)), uint32_t(items.size())});
  // Kept parallel to groups_: the same index must name the same group in both lists.
  groupSelected_.push_back(selected);
  return uint32_t(groups_.size() - 1);
}

int UiMovieBuilder::ActionBlock(std::vector<uint8_t> bytes) { return AddPiece(std::move(bytes)); }

UiMovieBuilder& UiMovieBuilder::SymbolWords(std::vector<uint32_t> words) {
  symbolWords_ = std::move(words);
  return *this;
}

UiMovieBuilder::Command UiMovieBuilder::Skip() { return Make({game::kFrameSkip}); }
UiMovieBuilder::Command UiMovieBuilder::FrameAction(int block) { return {{game::kFrameAction, 0, 0, 0}, {{1, block}}}; }
// The three arguments are piece numbers, as returned by PlacementRecord, MatrixRecord or
// TransformRecord. They fill words 1 to 3 through references, which leaves the words themselves
// zero until Build.
UiMovieBuilder::Command UiMovieBuilder::PlaceByReference(int placement, int matrix_record, int colour_record) {
  return {{game::kFramePlaceByReference, 0, 0, 0}, {{1, placement}, {2, matrix_record}, {3, colour_record}}};
}
UiMovieBuilder::Command UiMovieBuilder::PlaceMatrix(uint32_t slot, uint32_t character, int32_t name, uint32_t matrix) {
  return Make({game::kFramePlaceMatrix, slot, character, uint32_t(name), matrix});
}
UiMovieBuilder::Command UiMovieBuilder::PlaceMatrixColour(uint32_t slot, uint32_t character, int32_t name,
                                                          uint32_t matrix, uint32_t colour) {
  return Make({game::kFramePlaceMatrixColour, slot, character, uint32_t(name), matrix, colour});
}
UiMovieBuilder::Command UiMovieBuilder::Remove(uint32_t slot) { return Make({game::kFrameRemove, slot}); }
UiMovieBuilder::Command UiMovieBuilder::StartSound(uint32_t character) {
  return Make({game::kFrameStartSound, character});
}
UiMovieBuilder::Command UiMovieBuilder::StopSound(uint32_t character) {
  return Make({game::kFrameStopSound, character});
}
UiMovieBuilder::Command UiMovieBuilder::ChildEvent(uint32_t slot, uint32_t event, int32_t action) {
  return Make({game::kFrameChildEventAction, slot, event, uint32_t(action)});
}
UiMovieBuilder::Command UiMovieBuilder::Mask(game::FrameCode code) { return Make({code}); }
UiMovieBuilder::Command UiMovieBuilder::Words(std::vector<uint32_t> words) { return Make(std::move(words)); }

// Works on a copy of the pieces, so it can be called again after more parts are added; the piece
// numbers and offsets kept in members are then replaced. Tables are added after whatever they
// refer to, because their references need the numbers of those pieces.
std::vector<uint8_t> UiMovieBuilder::Build() {
  std::vector<Piece> all = pieces_;
  auto add = [&all](std::vector<uint8_t> bytes, std::vector<std::pair<uint32_t, int>> refs = {}) {
    all.push_back({std::move(bytes), std::move(refs)});
    return int(all.size() - 1);
  };
  auto words = [](std::initializer_list<uint32_t> list) {
    std::vector<uint8_t> b;
    for (uint32_t w : list) AppendWord(b, w);
    return b;
  };

  std::vector<uint8_t> bytes;
  for (const auto& m : matrices_) {
    for (float f : m) AppendFloat(bytes, f);
  }
  const int matrices = add(std::move(bytes));
  // The vector was moved from, so it is set to empty before it collects the next table.
  bytes = {};
  for (const auto& c : colours_) {
    for (float f : c) AppendFloat(bytes, f);
  }
  const int colours = add(std::move(bytes));
  bytes = {};
  for (const auto& r : images_) bytes.insert(bytes.end(), r.begin(), r.end());
  const int images = add(std::move(bytes));
  // An empty piece takes no room, so this table's offset equals that of the piece after it, with a
  // count of 0.
  const int records40 = add({});

  // Focus groups.
  std::vector<std::pair<uint32_t, int>> refs;
  bytes = {};
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    // Points word 0 of the group's three words to its items; the words after it are the item count
    // and the selected item.
    refs.push_back({uint32_t(bytes.size()), groups_[g].first});
    for (uint32_t w : {0u, groups_[g].second, groupSelected_[g]}) AppendWord(bytes, w);
  }
  const int groups = add(std::move(bytes), std::move(refs));

  // Name tables.
  for (int k = 0; k < 8; ++k) {
    // Clears the numbers of an earlier Build, which would otherwise shift the index of each name.
    nameTextPieces_[k].clear();
    refs = {};
    bytes = {};
    for (const std::string& n : names_[k]) {
      std::vector<uint8_t> text(n.begin(), n.end());
      text.push_back(0);
      nameTextPieces_[k].push_back(add(std::move(text)));
      refs.push_back({uint32_t(bytes.size()), nameTextPieces_[k].back()});
      AppendWord(bytes, 0);
    }
    nameTablePieces_[k] = add(std::move(bytes), std::move(refs));
  }

  // Sprites: their frame streams, frame and label tables, data.
  for (SpriteDef& s : sprites_) {
    s.streams.clear();
    refs = {};
    std::vector<uint8_t> frames;
    for (std::size_t f = 0; f < s.frames.size(); ++f) {
      const auto raw = s.raw.find(uint32_t(f));
      if (raw != s.raw.end()) {
        // Holds the frame's place in the list so that later frames keep their index.
        // FrameStreamOffset throws for such a frame, as it has no stream piece.
        s.streams.push_back(-1);
        AppendWord(frames, raw->second.first);
        AppendWord(frames, uint32_t(raw->second.second));
        continue;
      }
      std::vector<uint8_t> stream;
      std::vector<std::pair<uint32_t, int>> stream_refs;
      for (const Command& c : s.frames[f]) {
        const uint32_t at = uint32_t(stream.size());
        for (uint32_t w : c.words) AppendWord(stream, w);
        // Turns a word index within the command into a byte position in the stream. A command
        // behind one of four words starts at 16, so its word 1 lies at 20.
        for (const auto& [word, piece] : c.refs) stream_refs.push_back({at + 4 * word, piece});
      }
      s.streams.push_back(add(std::move(stream), std::move(stream_refs)));
      refs.push_back({uint32_t(frames.size()), s.streams.back()});
      AppendWord(frames, 0);
      // The second word of a frame record counts commands, not words or bytes.
      AppendWord(frames, uint32_t(s.frames[f].size()));
    }
    s.frameTable = add(std::move(frames), std::move(refs));
    auto sorted = s.labels;
    std::vector<uint8_t> labels;
    std::vector<std::pair<int32_t, int32_t>> entries;
    // Labels are stored by name number and sorted by it, then by frame. A name missing from the
    // label table gets -1 and so comes first.
    for (const auto& [name, frame] : sorted) entries.push_back({Symbol(game::kLabelNames, name), frame});
    std::sort(entries.begin(), entries.end());
    for (const auto& [label, frame] : entries) {
      AppendWord(labels, uint32_t(label));
      AppendWord(labels, uint32_t(frame));
    }
    const int label_table = add(std::move(labels));
    // Five words: slots, label table, label count, frame table, frame count. The zeros at 4 and 12
    // are filled from the references.
    s.data = add(words({s.slots, 0, uint32_t(s.labels.size()), 0, uint32_t(s.frames.size())}),
                 {{4, label_table}, {12, s.frameTable}});
  }

  // Characters.
  refs = {};
  bytes = {};
  for (const CharacterDef& c : characters_) {
    AppendWord(bytes, c.kind);
    // A sprite's data piece has just been made by the loop above, so this table has to come after
    // the sprites.
    refs.push_back({uint32_t(bytes.size()), c.sprite >= 0 ? sprites_[std::size_t(c.sprite)].data : c.data});
    AppendWord(bytes, 0);
  }
  characterTable_ = add(std::move(bytes), std::move(refs));
  bytes = {};
  for (uint32_t b : buttons_) AppendWord(bytes, b);
  const int buttons = add(std::move(bytes));
  bytes = {};
  for (uint32_t w : symbolWords_) AppendWord(bytes, w);
  const int symbol_words = add(std::move(bytes));
  const int indices = add({});

  // Lay out: the header, then every piece at a multiple of 4.
  offsets_.assign(all.size(), 0);
  // All places are fixed before a reference is resolved, because a piece may refer to one that
  // lies behind it. A piece of 5 bytes takes 8, and the gap stays zero.
  uint32_t at = game::kMovieHeaderSize;
  for (std::size_t i = 0; i < all.size(); ++i) {
    offsets_[i] = at;
    at += uint32_t((all[i].bytes.size() + 3) / 4 * 4);
  }
  std::vector<uint8_t> out(at, 0);
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::copy(all[i].bytes.begin(), all[i].bytes.end(), out.begin() + offsets_[i]);
    for (const auto& [pos, piece] : all[i].refs) {
      // Adds to the word instead of replacing it, so a reference can point inside a piece: a link
      // holding 32 in a piece placed at 400 becomes 432, while a placeholder of 0 becomes the
      // target's start.
      PutWord(out, offsets_[i] + pos, GetWord(out, offsets_[i] + pos) + offsets_.at(std::size_t(piece)));
    }
  }
  std::copy(signature_.begin(), signature_.begin() + 4, out.begin());
  PutWord(out, 4, stamp_);
  // The name field runs from 8 to 71; at most 63 bytes are copied, so a zero always ends it.
  std::copy_n(name_.begin(), std::min<std::size_t>(name_.size(), 63), out.begin() + 8);
  PutWord(out, 72, flags_);
  PutWord(out, 76, uint32_t(rate_));
  out[80] = uint8_t(uint16_t(width_) >> 8);
  out[81] = uint8_t(width_);
  out[82] = uint8_t(height_ >> 8);
  out[83] = uint8_t(height_);
  // The order is the order in the header: nine pairs of offset and count from 84 to 155.
  const std::pair<int, uint32_t> tables[] = {
      {matrices, uint32_t(matrices_.size())}, {colours, uint32_t(colours_.size())}, {images, uint32_t(images_.size())},
      {records40, 0},                         {groups, uint32_t(groups_.size())},   {characterTable_, uint32_t(characters_.size())},
      {buttons, uint32_t(buttons_.size())},   {symbol_words, uint32_t(symbolWords_.size())}, {indices, 0},
  };
  for (std::size_t t = 0; t < std::size(tables); ++t) {
    PutWord(out, 84 + 8 * uint32_t(t), offsets_[std::size_t(tables[t].first)]);
    PutWord(out, 88 + 8 * uint32_t(t), tables[t].second);
  }
  for (uint32_t k = 0; k < 8; ++k) {
    // Here the count comes before the offset, the reverse of the tables above. Eight pairs from
    // 160 end right before the root character at 224.
    PutWord(out, 160 + 8 * k, uint32_t(names_[k].size()));
    PutWord(out, 164 + 8 * k, offsets_[std::size_t(nameTablePieces_[k])]);
  }
  PutWord(out, 224, root_);
  return out;
}

uint32_t UiMovieBuilder::SpriteDataOffset(uint32_t sprite) const {
  return offsets_.at(std::size_t(sprites_.at(std::size_t(characters_.at(sprite).sprite)).data));
}
uint32_t UiMovieBuilder::FrameStreamOffset(uint32_t sprite, uint32_t frame) const {
  return offsets_.at(std::size_t(sprites_.at(std::size_t(characters_.at(sprite).sprite)).streams.at(frame)));
}
// The place of the frame's record in the sprite's frame table, which raw frames have as well;
// FrameStreamOffset gives the commands that the record points to. The frame number is not checked
// here.
uint32_t UiMovieBuilder::FrameRecordOffset(uint32_t sprite, uint32_t frame) const {
  return offsets_.at(std::size_t(sprites_.at(std::size_t(characters_.at(sprite).sprite)).frameTable)) +
         game::kFrameRecordSize * frame;
}
uint32_t UiMovieBuilder::NameTextOffset(int32_t kind, int32_t index) const {
  return offsets_.at(std::size_t(nameTextPieces_.at(std::size_t(kind)).at(std::size_t(index))));
}
// The place of the word that holds the name's offset, while NameTextOffset gives the place of the
// characters themselves.
uint32_t UiMovieBuilder::NameEntryOffset(int32_t kind, int32_t index) const {
  return offsets_.at(std::size_t(nameTablePieces_.at(std::size_t(kind)))) + 4 * uint32_t(index);
}
uint32_t UiMovieBuilder::CharacterEntryOffset(uint32_t character) const {
  return offsets_.at(std::size_t(characterTable_)) + game::kCharacterEntrySize * character;
}

uint32_t UiMovieBuilder::Place(const std::vector<uint8_t>& bytes) {
  // Asks for at least one byte, so an empty movie still gets a block. The caller owns the block,
  // and the offsets in it remain relative to the movie's start.
  const uint32_t block = console::malloc(uint32_t(std::max<std::size_t>(bytes.size(), 1)));
  if (block == 0) throw std::runtime_error("no heap block for the movie");
  std::memcpy(rex::GuestToHost(block), bytes.data(), bytes.size());
  return block;
}

}  // namespace vk8test
