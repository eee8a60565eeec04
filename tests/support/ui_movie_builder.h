// UI movie resources as the movie player reads them (big-endian): the
// header with its tables, sorted name tables, sprites with frames, labels
// and frame commands, transform records, text, group and sound
// characters, buttons, focus groups and action blocks. Names must all be
// given before their indices are asked for (Symbol sorts the table).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/ui_movie_player/movie_numbering.h"
#include "game/ui_movie_player/movie_records.h"

namespace vk8test {

class UiMovieBuilder {
 public:
  // A piece of the resource; `refs` are words at byte positions that hold
  // the offset of another piece (plus the word already there).
  struct Piece {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, int>> refs;
  };
  // A frame command: its words, with words that name pieces.
  struct Command {
    std::vector<uint32_t> words;
    std::vector<std::pair<uint32_t, int>> refs;  // word index -> piece
  };

  UiMovieBuilder();

  UiMovieBuilder& Name(std::string name);
  UiMovieBuilder& Flags(uint32_t flags);
  UiMovieBuilder& FrameRate(int32_t rate);
  UiMovieBuilder& Stage(int16_t width, uint16_t height);
  UiMovieBuilder& Signature(std::string four);
  UiMovieBuilder& Stamp(uint32_t stamp);

  // Table entries; each returns its index.
  uint32_t Matrix(float a, float b, float c, float d, float tx, float ty);
  uint32_t Colour(std::array<float, 4> multiply, std::array<float, 4> offset);
  uint32_t Image(int16_t width, int16_t height, int8_t mode);
  // The names of a name table (kept sorted by unsigned bytes).
  UiMovieBuilder& Names(int32_t kind, std::vector<std::string> names);
  // A name's index in its sorted table; -1 when absent.
  int32_t Symbol(int32_t kind, const std::string& name) const;

  // Characters; each returns its character index.
  uint32_t Sprite(uint32_t instance_slots);
  uint32_t Character(uint32_t kind, std::vector<uint8_t> data);
  // A button character (kind 1) listed among the buttons.
  uint32_t Button(uint32_t button_id, std::vector<uint8_t> rest = {});
  // A button whose record holds its hit box, matrix and action entries
  // {condition mask, action block piece}.
  uint32_t ButtonWithActions(uint32_t button_id, float width, float height, uint32_t matrix,
                             std::vector<std::pair<uint32_t, int>> entries);
  // A static text of `parts` text runs under a character matrix (run i's
  // words 1 to 5 are 100 (i + 1) + 1 ...), and a group of {kind, matrix}
  // items; each chained as the draw pass reads them.
  uint32_t StaticText(uint32_t matrix, uint32_t parts);
  uint32_t Group(std::vector<std::pair<uint32_t, uint32_t>> items);
  UiMovieBuilder& Root(uint32_t character);
  // A frame of a sprite and a label on one; the frame's index.
  uint32_t Frame(uint32_t sprite, std::vector<Command> commands);
  UiMovieBuilder& Label(uint32_t sprite, const std::string& name, int32_t frame);
  // A frame record written as given (its stream offset and count).
  UiMovieBuilder& RawFrame(uint32_t sprite, uint32_t stream_offset, int32_t count);

  // Pieces of their own: transform records, placement records, focus
  // items, action blocks.
  int AddPiece(std::vector<uint8_t> bytes);
  int TransformRecord(uint32_t matrix, uint32_t colour);  // kind 12
  int MatrixRecord(uint32_t matrix);                      // kind 13
  int PlacementRecord(uint32_t slot, uint32_t character, int32_t name);
  // A focus group: its items (36 bytes each) and the selected item.
  uint32_t FocusGroup(std::vector<std::array<uint8_t, 36>> items, uint32_t selected);
  int ActionBlock(std::vector<uint8_t> bytes);
  UiMovieBuilder& SymbolWords(std::vector<uint32_t> words);

  // Commands.
  static Command Skip();
  // The frame's action block (queued for the frame by the update pass).
  static Command FrameAction(int block);
  static Command PlaceByReference(int placement, int matrix_record, int colour_record);
  static Command PlaceMatrix(uint32_t slot, uint32_t character, int32_t name, uint32_t matrix);
  static Command PlaceMatrixColour(uint32_t slot, uint32_t character, int32_t name, uint32_t matrix, uint32_t colour);
  static Command Remove(uint32_t slot);
  static Command StartSound(uint32_t character);
  static Command StopSound(uint32_t character);
  static Command ChildEvent(uint32_t slot, uint32_t event, int32_t action);
  static Command Mask(game::FrameCode code);
  static Command Words(std::vector<uint32_t> words);

  std::vector<uint8_t> Build();
  // Offsets in the last build.
  uint32_t PieceOffset(int piece) const { return offsets_.at(piece); }
  uint32_t SpriteDataOffset(uint32_t sprite) const;
  uint32_t FrameStreamOffset(uint32_t sprite, uint32_t frame) const;
  uint32_t FrameRecordOffset(uint32_t sprite, uint32_t frame) const;
  uint32_t NameTextOffset(int32_t kind, int32_t index) const;
  uint32_t NameEntryOffset(int32_t kind, int32_t index) const;
  uint32_t CharacterEntryOffset(uint32_t character) const;

  // The bytes in a block of the console heap (the player's check reads as
  // far as the heap holds); the block's guest address.
  static uint32_t Place(const std::vector<uint8_t>& bytes);

 private:
  struct SpriteDef {
    uint32_t slots = 0;
    std::vector<std::pair<std::string, int32_t>> labels;
    std::vector<std::vector<Command>> frames;
    std::map<uint32_t, std::pair<uint32_t, int32_t>> raw;  // frame -> {offset, count}
    int data = -1, frameTable = -1;
    std::vector<int> streams;
  };
  struct CharacterDef {
    uint32_t kind;
    int data;
    int sprite = -1;
  };

  std::string name_ = "movie";
  std::string signature_;
  uint32_t flags_ = 0x8, stamp_ = 0;
  int32_t rate_ = 60;
  int16_t width_ = 640;
  uint16_t height_ = 480;
  uint32_t root_ = 0;
  std::vector<std::array<float, 16>> matrices_;
  std::vector<std::array<float, 8>> colours_;
  std::vector<std::array<uint8_t, 12>> images_;
  std::array<std::vector<std::string>, 8> names_;
  std::vector<CharacterDef> characters_;
  std::vector<SpriteDef> sprites_;
  std::vector<uint32_t> buttons_;
  std::vector<std::pair<int, uint32_t>> groups_;  // items piece, count
  std::vector<uint32_t> groupSelected_;
  std::vector<uint32_t> symbolWords_;
  std::vector<Piece> pieces_;
  std::vector<uint32_t> offsets_;
  std::array<std::vector<int>, 8> nameTextPieces_;
  std::array<int, 8> nameTablePieces_{};
  int characterTable_ = -1;
};

}  // namespace vk8test
