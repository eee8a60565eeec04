// Movie resources: the check of their bytes (every refusal leaves the
// handle empty), instantiation with default and passed companions, the
// definition view, and the release of a UI movie handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "game/ui_script/script_context.h"
#include "ui_movie_fixture.h"

namespace {

using game::MoviePlayer;
using game::UiMovieHandle;
using vk8test::UiMovieBuilder;

// Checks movie resources from raw bytes through instantiation to release. A builder lays out a
// movie, which is placed in guest memory and handed to the checker, to instantiation or to both;
// the tests then read the player, host and companions back through the handle at kHandle. Refusal
// tests damage a valid movie and expect one exact reason, while pool tests keep the movie valid
// and vary the memory it gets. Movie() sets button_ as it builds, so it has to run before that
// member is read.
class MovieResource : public vk8test::UiMovieTest {
 protected:
  // A root sprite placing a child sprite and a button, two labels, a
  // matrix and a colour, names of kinds 0, 2, 3 and 5.
  UiMovieBuilder Movie() {
    // The counts made here are the bounds the refusal cases step over: 3 characters, 3 instance
    // names, 1 matrix, 1 colour, and a root with 4 instance slots and 2 frames. Adding to this
    // movie turns an index such as character 3 or matrix 1 into a valid one, and the case that
    // uses it no longer spoils anything.
    UiMovieBuilder b;
    b.Names(game::kLabelNames, {"start", "end"});
    b.Names(game::kTextFieldNames, {"score", "caption"});
    b.Names(game::kInstanceNames, {"root", "title", "ok"});
    b.Names(game::kFunctionNames, {"quit"});
    const uint32_t root = b.Sprite(4);
    const uint32_t child = b.Sprite(1);
    b.Frame(child, {});
    button_ = b.Button(7);
    const uint32_t m = b.Matrix(1, 0, 0, 1, 10, 20);
    const uint32_t c = b.Colour({1, 1, 1, 0.5f}, {0, 0, 0, 0});
    b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, child, b.Symbol(game::kInstanceNames, "title"), m),
                   UiMovieBuilder::PlaceMatrixColour(1, button_, b.Symbol(game::kInstanceNames, "ok"), m, c)});
    b.Frame(root, {UiMovieBuilder::Skip()});
    b.Label(root, "start", 0).Label(root, "end", 1);
    // The two stage values differ in sign handling: the width reads back as -2, the height as the
    // positive 65281 (0xFF01), so a reader that treated both alike would get one of them wrong.
    b.Root(root).Stage(-2, 0xFF01);
    return b;
  }
  // The button's character index, a valid index that is not a sprite, which the "root kind" case
  // writes as the root character.
  uint32_t button_ = 0;
};

TEST_F(MovieResource, APlayableMovieGetsAPlayerHostCompanionsAndARoot) {
  UiMovieBuilder b = Movie();
  const uint32_t resource = PlaceMovie(b);
  // Both words are set before instantiation because it reads them from the handle: the listener
  // reaches the renderer and drawer, and the image table stands in when none is passed.
  WriteBE<uint32_t>(kHandle + offsetof(UiMovieHandle, listener), 0x4D100000);
  WriteBE<uint32_t>(kHandle + offsetof(UiMovieHandle, defaultImageTable), 0x4D200000);
  ASSERT_EQ(Instantiate(resource), 1u);
  const auto h = *rex::GuestRef<UiMovieHandle>(kHandle);
  EXPECT_EQ(h.resource, resource);
  EXPECT_EQ(h.ownsRenderer, 1u);
  EXPECT_EQ(h.ownsSoundHook, 1u);
  EXPECT_EQ(h.ownsDrawer, 1u);
  const auto p = *rex::GuestRef<MoviePlayer>(h.player);
  EXPECT_EQ(p.inputEnabled, 1);
  EXPECT_EQ(p.framePeriod, 60);
  EXPECT_EQ(p.frameAccumulator, 60.0f) << "the first advance runs one step";
  EXPECT_EQ(p.scriptContext, 0u) << "flags 0x8 alone: no scripts";
  EXPECT_EQ(p.imageTable, 0x4D200000u) << "no image table given: the handle's default";
  EXPECT_EQ(p.view.resourceBase, resource);
  EXPECT_EQ(p.view.matrices.begin, resource + ReadBE<uint32_t>(resource + 84));
  EXPECT_EQ(p.view.matrices.count, 1u);
  // One matrix takes 64 bytes and end is one past the last record, so begin and end differ by the
  // count times 64.
  EXPECT_EQ(p.view.matrices.end - p.view.matrices.begin, 64u);
  EXPECT_EQ(p.view.characters.count, 3u);
  EXPECT_EQ(p.view.images.begin, p.view.images.end) << "a count-0 table";
  // The root: the root character, named "root" in name table 3.
  EXPECT_EQ(p.rootSymbol, b.Symbol(game::kInstanceNames, "root"));
  const auto root = *rex::GuestRef<game::DisplayObject>(p.root);
  EXPECT_EQ(root.id, p.rootSymbol);
  EXPECT_EQ(root.player, h.player);
  EXPECT_EQ(root.parent, 0u);
  EXPECT_EQ(root.view, h.player + 8);
  EXPECT_EQ(root.characterData, resource + b.SpriteDataOffset(0));
  EXPECT_EQ(root.frames.count, 2u);
  EXPECT_NE(root.context, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(root.context + 8), 4u) << "its table has the sprite's 4 instance slots";
  // The host, prepared with the player and its one button.
  const auto host = *rex::GuestRef<game::MovieHost>(p.host);
  EXPECT_EQ(host.owner, h.player);
  // The movie has one button and so one display record of 44 bytes; the child sprite gets none.
  EXPECT_EQ(host.displayRecords.last - host.displayRecords.first, 44u);
  // Companions: attached to the player; the renderer's stage.
  const auto r = *rex::GuestRef<game::MovieRenderer>(p.renderer);
  EXPECT_EQ(r.player, h.player);
  EXPECT_EQ(r.listener, 0x4D100000u);
  EXPECT_EQ(r.stageWidth, -2) << "sign-extended";
  EXPECT_EQ(r.stageHeight, 0xFF01) << "byte 82 x 256 + byte 83";
  EXPECT_EQ(ReadBE<uint32_t>(p.soundHook + 4), h.player);
  const auto d = *rex::GuestRef<game::MovieDrawer>(p.drawer);
  EXPECT_EQ(d.player, h.player);
  EXPECT_EQ(d.listener, 0x4D100000u);
  // The drawer keeps addresses inside the handle itself, not copies of the values, so the handle
  // has to stay where it is for as long as the drawer uses them.
  EXPECT_EQ(d.busyWord, kHandle + 16);
  EXPECT_EQ(d.directionByte, kHandle + 28);
  ASSERT_NE(d.textNames, 0u);
  // The array holds one guest pointer per text field name, in name-table order, and the pointers
  // lead into the resource's own bytes. The resource must therefore outlive the drawer.
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(ReadBE<uint32_t>(d.textNames + 4 * uint32_t(i)), resource + b.NameTextOffset(game::kTextFieldNames, i));
  }
  ASSERT_NE(d.functionNames, 0u);
  EXPECT_EQ(rex::GuestStringView(ReadBE<uint32_t>(d.functionNames)), "quit");
  EXPECT_EQ(game::CheckedMovieExtent(resource), console::HeapBytesFrom(resource));
}

// A movie with one bare sprite and no names. Absent tables give null pointers instead of
// zero-length arrays, and the root's symbol is -1, since 0 would be a valid name index.
TEST_F(MovieResource, EmptyNameTablesGiveTheDrawerNoArrays) {
  UiMovieBuilder b;
  b.Root(b.Sprite(0));
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  const auto d = *rex::GuestRef<game::MovieDrawer>(ReadBE<uint32_t>(Player() + offsetof(MoviePlayer, drawer)));
  EXPECT_EQ(d.textNames, 0u);
  EXPECT_EQ(d.functionNames, 0u);
  EXPECT_EQ(ReadBE<int32_t>(Player() + offsetof(MoviePlayer, rootSymbol)), -1) << "no name table 3";
}

TEST_F(MovieResource, PassedCompanionsStayTheCallers) {
  constexpr uint32_t kClass = 0x4D300000, kObjects = 0x4D301000;
  // The fakes capture these locals by reference and record what the code under test passes them:
  // r3 is the companion, r4 the player.
  std::vector<std::pair<uint32_t, uint32_t>> attached;
  int deleted = 0;
  const uint32_t attach = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    attached.push_back({ctx.r3.u32, ctx.r4.u32});
  });
  const uint32_t del = fakes_.AddAnywhere([&](rex::PPCContext&, uint8_t*) { ++deleted; });
  const uint32_t other = fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 0; });
  // One fake class table serves all three companions. Slot 0 is the delete method and slot 1 the
  // attach method; the other twelve return 0, so a call to any of them is harmless and goes
  // unrecorded.
  for (uint32_t s = 0; s < 14; ++s) WriteBE<uint32_t>(kClass + 4 * s, s == 0 ? del : s == 1 ? attach : other);
  const uint32_t drawer = kObjects, sound = kObjects + 64, renderer = kObjects + 128;
  for (uint32_t o : {drawer, sound, renderer}) WriteBE<uint32_t>(o, kClass);
  UiMovieBuilder b = Movie();
  ASSERT_EQ(game::InstantiateMovie(kHandle, PlaceMovie(b), 0x4D400000, 0, drawer, sound, renderer), 1u);
  const auto h = *rex::GuestRef<UiMovieHandle>(kHandle);
  EXPECT_EQ(h.ownsRenderer, 0u);
  EXPECT_EQ(h.ownsSoundHook, 0u);
  EXPECT_EQ(h.ownsDrawer, 0u);
  EXPECT_EQ(ReadBE<uint32_t>(h.player + offsetof(MoviePlayer, imageTable)), 0x4D400000u);
  // The attach order is the reverse of the argument order, which is drawer, sound hook, renderer.
  // The vector comparison also catches a companion attached twice.
  const std::vector<std::pair<uint32_t, uint32_t>> in_order = {{renderer, h.player}, {sound, h.player}, {drawer, h.player}};
  EXPECT_EQ(attached, in_order) << "renderer, sound hook, drawer";
  EXPECT_EQ(ReadBE<uint32_t>(drawer + 8), 0u) << "no name arrays in a passed drawer";
  game::ReleaseUiMovieHandle(kHandle);
  EXPECT_EQ(deleted, 0) << "the handle owns none of them";
  // The class word is still in place, so the release did not overwrite the start of the caller's
  // object either.
  EXPECT_EQ(ReadBE<uint32_t>(drawer), kClass);
}

TEST_F(MovieResource, AScriptedMovieGetsItsScriptContext) {
  UiMovieBuilder b = Movie();
  // Bit 0 added to the 0x8 of the plain movie is what asks for a script context.
  b.Flags(0x9);
  WriteBE<uint32_t>(kHandle + offsetof(UiMovieHandle, listener), 0x4D100000);
  ASSERT_EQ(Instantiate(PlaceMovie(b)), 1u);
  const uint32_t context = ReadBE<uint32_t>(Player() + offsetof(MoviePlayer, scriptContext));
  ASSERT_NE(context, 0u);
  const auto c = game::ContextAt(context);
  EXPECT_EQ(c->classTable, game::kScriptContextClass);
  EXPECT_EQ(c->nativeTarget, 0x4D100000u) << "the handle's listener";
  EXPECT_EQ(c->movieObject, kHandle);
  EXPECT_EQ(ReadBE<uint32_t>(context - 4), game::kScriptContextSize + 4) << "its block's size word";
}

TEST_F(MovieResource, AScriptedMovieWhoseContextThePoolCannotGiveIsRefused) {
  UiMovieBuilder b = Movie();
  b.Flags(0x9);
  const uint32_t resource = PlaceMovie(b);
  // Pools from small to large: the first that holds the player and its
  // companions but not the context refuses the movie.
  bool refused_for_the_context = false;
  // The 16-byte steps are there to hit the narrow range of sizes where the player and companions
  // fit and the context does not. The loop condition ends the search at the first such refusal,
  // before the pool is replaced, so the checks after the loop look at the very pool that refused.
  for (uint32_t bytes = 1024; bytes < 16384 && !refused_for_the_context; bytes += 16) {
    game::ShutdownPool();
    MakePool(bytes);
    vk8test::LogCapture log;
    const uint32_t result = Instantiate(resource);
    refused_for_the_context = log.Contains("[ui] movie resource refused: scripted movie without a script context at +72");
    // Once the movie fits, larger pools cannot show the refusal any more. The loop stops here and
    // the assertion below reports that the range was never hit.
    if (result == 1) {
      game::ReleaseUiMovieHandle(kHandle);
      break;
    }
  }
  ASSERT_TRUE(refused_for_the_context);
  EXPECT_EQ(Player(), 0u);
  EXPECT_EQ(game::Pool()->usedHead, 0u) << "what was made went back";
}

TEST_F(MovieResource, APoolTooSmallForThePlayerOrItsRootLeavesTheHandleEmpty) {
  UiMovieBuilder b = Movie();
  const uint32_t resource = PlaceMovie(b);
  // Pools from small to large until the movie fits: every failure empties
  // the handle and gives back what was taken.
  bool player_refused = false, root_refused = false, fitted = false;
  for (uint32_t bytes = 256; bytes < 16384 && !fitted; bytes += 16) {
    game::ShutdownPool();
    MakePool(bytes);
    // A fresh capture for each size, so a message from a smaller pool is not counted for this one.
    vk8test::LogCapture log;
    fitted = Instantiate(resource) == 1;
    if (fitted) break;
    // The flags gather over all sizes, as a given pool shows one refusal at most: the smallest
    // have no room for the player, somewhat larger ones take the player but not its display
    // objects.
    player_refused |= log.Contains("[ui] movie resource refused: no room for its player at +0");
    root_refused |= log.Contains("[ui] movie resource refused: no room for its display objects at +0");
    EXPECT_EQ(Player(), 0u) << bytes;
    EXPECT_EQ(game::Pool()->usedHead, 0u) << bytes;
  }
  EXPECT_TRUE(fitted);
  EXPECT_TRUE(player_refused);
  EXPECT_TRUE(root_refused);
}

// Each refusal: the reason, and a handle left empty.
struct Refusal {
  const char* name;
  // Damages the built bytes in place. The builder comes along for its offsets, so a case can find
  // a name, frame or command without fixed positions.
  std::function<void(std::vector<uint8_t>&, const UiMovieBuilder&)> spoil;
  // The exact text the checker returns, which the log also carries between its prefix and the
  // offset.
  std::string reason;
};

// Stores a word most significant byte first, as the resource holds it: 0x10001 becomes 00 01 00
// 01. Access through at() makes an offset outside the vector throw instead of writing past it.
void PutWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + uint32_t(i)) = uint8_t(value >> (24 - 8 * i));
}
uint32_t ReadWord(const std::vector<uint8_t>& bytes, uint32_t at) {
  return uint32_t(bytes.at(at)) << 24 | uint32_t(bytes.at(at + 1)) << 16 | uint32_t(bytes.at(at + 2)) << 8 |
         bytes.at(at + 3);
}

TEST_F(MovieResource, BadResourcesAreRefusedWithTheHandleEmpty) {
  // Bad indices are mostly the first value out of range, such as slot 4 of 4 or character 3 of 3,
  // so an off-by-one in the checker shows. In a place-matrix command the slot is at +4, the
  // character at +8, the name at +12 and the matrix at +16, 20 bytes in all; the second command's
  // colour index is thus at 20 + 20. The "root kind" case captures this, because button_ is not
  // set until Movie() runs in the loop below.
  std::vector<Refusal> cases = {
      {"signature", [](auto& v, auto&) { v[2] ^= 0x20; }, "signature"},
      {"stamp", [](auto& v, auto&) { PutWord(v, 4, 0x7782D30E); }, "format stamp"},
      {"flag", [](auto& v, auto&) { PutWord(v, 72, 0x7); }, "playable flag clear"},
      {"movie name", [](auto& v, auto&) { std::fill(v.begin() + 8, v.begin() + 72, 'x'); }, "unterminated movie name"},
      {"root", [](auto& v, auto&) { PutWord(v, 224, 3); }, "root character"},
      {"root kind", [this](auto& v, auto&) { PutWord(v, 224, button_); }, "root character is no sprite"},
      {"name", [](auto& v, auto& b) {
         // The name starts inside the movie, but its two bytes are the last ones and neither is
         // zero, so a scan for the terminator has to stop at the end.
         PutWord(v, b.NameEntryOffset(game::kInstanceNames, 1), uint32_t(v.size() - 2));
         v[v.size() - 2] = 'a';
         v[v.size() - 1] = 'b';
       }, "unterminated name"},
      {"name past", [](auto& v, auto& b) { PutWord(v, b.NameEntryOffset(0, 0), uint32_t(v.size())); },
       "unterminated name"},
      {"order", [](auto& v, auto& b) {
         // The first entry now names the same text as the third with a different name between
         // them, which no sorted table can hold.
         PutWord(v, b.NameEntryOffset(game::kInstanceNames, 0), ReadWord(v, b.NameEntryOffset(game::kInstanceNames, 2)));
       }, "name table out of order"},
      {"code", [](auto& v, auto& b) { PutWord(v, b.FrameStreamOffset(0, 1), 12); }, "command code"},
      {"code past the table", [](auto& v, auto& b) { PutWord(v, b.FrameStreamOffset(0, 1), 14); }, "command code"},
      {"frame action", [](auto& v, auto& b) {
         PutWord(v, b.FrameStreamOffset(0, 0), game::kFrameAction);
         PutWord(v, b.FrameStreamOffset(0, 0) + 4, uint32_t(v.size()));
       }, "action offset"},
      {"command past the end", [](auto& v, auto& b) {
         // The command starts 8 bytes before the end, so its code can be read but its 20 bytes do
         // not fit. Checking the code word alone would let the operands be read past the movie.
         PutWord(v, b.FrameRecordOffset(0, 1), uint32_t(v.size() - 8));
         PutWord(v, uint32_t(v.size() - 8), game::kFramePlaceMatrix);
       }, "command past the end"},
      {"stream past the end", [](auto& v, auto& b) { PutWord(v, b.FrameRecordOffset(0, 1), uint32_t(v.size())); },
       "command past the end"},
      {"instance slot", [](auto& v, auto& b) { PutWord(v, b.FrameStreamOffset(0, 0) + 4, 4); }, "instance slot"},
      {"character", [](auto& v, auto& b) { PutWord(v, b.FrameStreamOffset(0, 0) + 8, 3); }, "character index"},
      {"instance name", [](auto& v, auto& b) { PutWord(v, b.FrameStreamOffset(0, 0) + 12, 3); }, "instance name"},
      {"matrix index", [](auto& v, auto& b) { PutWord(v, b.FrameStreamOffset(0, 0) + 16, 1); }, "matrix index"},
      {"colour index", [](auto& v, auto& b) { PutWord(v, b.FrameStreamOffset(0, 0) + 20 + 20, 1); }, "colour index"},
      {"label frame", [](auto& v, auto& b) { PutWord(v, ReadWord(v, b.SpriteDataOffset(0) + 4) + 4, 2); },
       "label frame"},
      {"character kind", [](auto& v, auto& b) { PutWord(v, b.CharacterEntryOffset(1), 6); }, "character kind"},
      {"instance slots", [](auto& v, auto& b) { PutWord(v, b.SpriteDataOffset(0), 0x10001); }, "instance slots"},
  };
  // In header order: table t has its offset at 84 + 8t and its count at 88 + 8t, from the matrices
  // at 84 to the character indices at 148. The names are also the start of the expected reasons,
  // so the order matters.
  const char* tables[] = {"matrix", "colour", "image", "40-byte record", "focus-group", "character", "button",
                          "symbol word", "character index"};
  for (uint32_t t = 0; t < 9; ++t) {
    // A count chosen to overflow as well as to be too large: 0x08000000 matrices of 64 bytes are
    // 2^33 bytes, which is 0 in 32 bits. A size worked out in 32 bits would look like an empty
    // table.
    cases.push_back({tables[t], [t](auto& v, auto&) { PutWord(v, 88 + 8 * t, 0x08000000); },
                     std::string(tables[t]) + " table past the end"});
    // Here the table begins inside the movie, 3 bytes before its end, so even a single four-byte
    // entry runs one byte over. Checking the start alone is not enough.
    cases.push_back({tables[t], [t](auto& v, auto&) { PutWord(v, 84 + 8 * t, uint32_t(v.size() - 3)); PutWord(v, 88 + 8 * t, 1); },
                     std::string(tables[t]) + " table past the end"});
  }
  for (uint32_t k = 0; k < 8; ++k) {
    // The same overflow for the eight name tables: 0x40000000 words are 2^32 bytes, again 0 in 32
    // bits.
    cases.push_back({"name table", [k](auto& v, auto&) { PutWord(v, 160 + 8 * k, 0x40000000); },
                     "name table " + std::to_string(k) + " past the end"});
  }
  // Cuts the movie inside its header, before the root character's word at 224.
  cases.push_back({"header", [](auto& v, auto&) { v.resize(200); }, "header past the end"});
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // A new movie for every case, so damage does not carry over from one to the next.
    UiMovieBuilder b = Movie();
    std::vector<uint8_t> bytes = b.Build();
    bytes.resize((bytes.size() + 15) / 16 * 16);  // the heap holds exactly these bytes
    c.spoil(bytes, b);
    const uint32_t resource = UiMovieBuilder::Place(bytes);
    // Instantiate is given no size, so the heap block must not extend past the padded movie, or
    // reads past the end would land in spare bytes. The rounding matters for the header case,
    // where 200 bytes occupy 208, still short of the word at 224.
    ASSERT_EQ(console::HeapBytesFrom(resource), (bytes.size() + 15) / 16 * 16);
    const game::MovieResourceProblem problem = game::CheckMovieResource(resource, bytes.size());
    EXPECT_EQ(problem.reason, c.reason);
    EXPECT_LE(problem.offset, bytes.size());
    // The default image table belongs to the handle and not to the movie, so a refusal must leave
    // it alone while the player and resource words stay zero.
    WriteBE<uint32_t>(kHandle + offsetof(UiMovieHandle, defaultImageTable), 0x4D500000);
    vk8test::LogCapture log;
    EXPECT_EQ(Instantiate(resource), 0u);
    EXPECT_EQ(Player(), 0u);
    EXPECT_EQ(ReadBE<uint32_t>(kHandle + offsetof(UiMovieHandle, resource)), 0u);
    EXPECT_EQ(ReadBE<uint32_t>(kHandle + offsetof(UiMovieHandle, defaultImageTable)), 0x4D500000u);
    EXPECT_TRUE(log.Contains("[ui] movie resource refused: " + c.reason + " at +")) << log.Lines().size();
    console::free(resource);
  }
}

// Focus groups and button records: a group's selected item and its items'
// neighbours name items of the group or none, their commands movie
// functions or none; a button's matrix is one of the table's.
TEST_F(MovieResource, FocusItemsAndButtonsThatNameNothingAreRefused) {
  const auto movie = [] {
    UiMovieBuilder b;
    b.Names(game::kFunctionNames, {"go"});
    const uint32_t root = b.Sprite(1);
    const uint32_t m = b.Matrix(1, 0, 0, 1, 0, 0);
    const uint32_t button = b.ButtonWithActions(0, 10, 10, m, {});
    b.Frame(root, {UiMovieBuilder::PlaceMatrix(0, button, -1, m)});
    // Two items: item 0 goes down to item 1 with command 0, item 1 up to 0.
    std::vector<std::array<uint8_t, 36>> items(2);
    // Nine words for each item. Word 3 is a neighbour and word 4 the command that goes with it;
    // word 1 is a neighbour too. All ones means none, which is why the "negative neighbour" case
    // uses -2: a checker that took any negative value as none would accept it.
    const uint32_t words[2][9] = {{0, ~0u, ~0u, 1, 0, ~0u, ~0u, ~0u, ~0u}, {0, 0, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}};
    for (int n = 0; n < 2; ++n) {
      for (int w = 0; w < 9; ++w) {
        for (int i = 0; i < 4; ++i) items[n][4 * w + i] = uint8_t(words[n][w] >> (24 - 8 * i));
      }
    }
    b.FocusGroup(items, 1);
    b.Root(root);
    return b;
  };
  // The first item's words, and the button's record.
  const auto item = [](const std::vector<uint8_t>& v) { return ReadWord(v, ReadWord(v, 116)); };
  // A character entry is a kind followed by the offset of its record, so the button's record is
  // found through the word at +4. The button is character 1, after the root sprite.
  const auto button = [](const std::vector<uint8_t>& v, const UiMovieBuilder& b) {
    return ReadWord(v, b.CharacterEntryOffset(1) + 4);
  };
  const std::vector<Refusal> cases = {
      {"selected item", [](auto& v, auto&) { PutWord(v, ReadWord(v, 116) + 8, 2); }, "focus-group selected item"},
      {"neighbour", [&](auto& v, auto&) { PutWord(v, item(v) + 12, 2); }, "focus-item neighbour"},
      {"negative neighbour", [&](auto& v, auto&) { PutWord(v, item(v) + 4, uint32_t(-2)); }, "focus-item neighbour"},
      {"command", [&](auto& v, auto&) { PutWord(v, item(v) + 16, 1); }, "focus-item command"},
      {"button matrix", [&](auto& v, auto& b) { PutWord(v, button(v, b) + 16, 1); }, "matrix index"},
      {"button actions", [&](auto& v, auto& b) { PutWord(v, button(v, b) + 4, 0x1000000); }, "button actions past the end"},
  };
  {
    // The undamaged movie has to pass first; otherwise the refusals below could come from the
    // movie itself and not from the damage.
    UiMovieBuilder b = movie();
    const std::vector<uint8_t> bytes = b.Build();
    EXPECT_EQ(game::CheckMovieResource(UiMovieBuilder::Place(bytes), bytes.size()).reason, "") << "the movie as built";
  }
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    UiMovieBuilder b = movie();
    std::vector<uint8_t> bytes = b.Build();
    c.spoil(bytes, b);
    const uint32_t resource = UiMovieBuilder::Place(bytes);
    EXPECT_EQ(game::CheckMovieResource(resource, bytes.size()).reason, c.reason);
    EXPECT_EQ(Instantiate(resource), 0u);
    EXPECT_EQ(Player(), 0u);
    console::free(resource);
  }
}

TEST_F(MovieResource, ATransformRecordDelegatesOneLevelOnly) {
  UiMovieBuilder b;
  b.Names(game::kInstanceNames, {"a"});
  const uint32_t root = b.Sprite(2);
  const uint32_t child = b.Sprite(0);
  const uint32_t m = b.Matrix(2, 0, 0, 2, 0, 0);
  const uint32_t c = b.Colour({1, 1, 1, 1}, {0, 0, 0, 0});
  const int placement = b.PlacementRecord(1, child, 0);
  const int matrix = b.MatrixRecord(m);
  const int colour = b.TransformRecord(m, c);
  // A by-reference command kept as a piece of its own: delegating to it
  // would delegate twice.
  std::vector<uint8_t> nested;
  // Four big-endian words: the by-reference code 1 and three references left at 0. They need no
  // valid targets, since the piece is to be refused for its code before they are followed.
  for (uint32_t w : {1u, 0u, 0u, 0u}) {
    for (int i = 0; i < 4; ++i) nested.push_back(uint8_t(w >> (24 - 8 * i)));
  }
  const int by_reference = b.AddPiece(nested);
  // Frame 0 delegates once through each of its three references and must be accepted. Frame 1
  // differs only in the last one, so the single problem reported has to be the second level.
  b.Frame(root, {UiMovieBuilder::PlaceByReference(placement, matrix, colour)});
  b.Frame(root, {UiMovieBuilder::PlaceByReference(placement, matrix, by_reference)});
  b.Root(root);
  std::vector<uint8_t> bytes = b.Build();
  const uint32_t resource = UiMovieBuilder::Place(bytes);
  const game::MovieResourceProblem problem = game::CheckMovieResource(resource, bytes.size());
  EXPECT_EQ(problem.reason, "double delegation");
  // The offset names the nested command, not the frame command that refers to it.
  EXPECT_EQ(problem.offset, b.PieceOffset(by_reference));
}

// Frames may share their commands, so the check counts the bytes it
// walks: frames that walk one stream of skips again and again are taken
// up to 16 bytes for each byte of the movie and 4,096 more, and refused one
// command past that.
TEST_F(MovieResource, FramesThatWalkOneStreamAgainAreCheckedUpToTheWalkLimit) {
  constexpr uint32_t kSkips = 64;  // frame 0's commands, which every frame walks
  // The movie with `frames` frames (the others walking frame 0's stream),
  // `total` commands walked in all; its bytes.
  const auto movie = [&](uint32_t frames, uint64_t total, uint32_t stream) {
    UiMovieBuilder b;
    const uint32_t root = b.Sprite(0);
    b.Frame(root, std::vector<UiMovieBuilder::Command>(kSkips, UiMovieBuilder::Skip()));
    uint64_t left = total - kSkips;
    for (uint32_t f = 1; f < frames; ++f) {
      const uint32_t count = uint32_t(std::min<uint64_t>(left, kSkips));
      b.RawFrame(root, stream, int32_t(count));
      left -= count;
    }
    b.Root(root);
    std::vector<uint8_t> bytes = b.Build();
    return std::make_pair(bytes, b.FrameStreamOffset(root, 0));
  };
  // Enough frames to walk one command past the limit (each frame adds 8
  // bytes to the movie and so 32 commands to the limit).
  uint32_t frames = 2;
  uint64_t limit = 0;
  uint32_t stream = 0;
  // A frame adds 64 possible commands but raises the limit by 32, so the search ends. With S bytes
  // besides the frame records it needs more than S/8 + 32 frames: for S = 800, 133 frames can walk
  // 8512 commands against a limit of 8480.
  for (;; ++frames) {
    // A trial build to learn the size and the stream's offset, both of which change with the
    // number of frames. Its extra frames have a count of 0, so the stream offset 0 is never
    // walked.
    const auto [bytes, at] = movie(frames, kSkips, 0);
    stream = at;
    limit = (16 * uint64_t(bytes.size()) + 4096) / 4;
    if (uint64_t(frames) * kSkips > limit) break;
  }
  // Both totals use the same number of frames, so the movie's size and its limit are equal and one
  // command alone decides the result.
  for (const auto& [total, reason] : {std::pair{limit, ""}, std::pair{limit + 1, "too many commands"}}) {
    SCOPED_TRACE(total);
    const auto [bytes, at] = movie(frames, total, stream);
    // The repeated frames were given the offset from the trial build. If the layout had moved,
    // they would walk other bytes and the count would mean nothing.
    ASSERT_EQ(at, stream);
    ASSERT_EQ((16 * uint64_t(bytes.size()) + 4096) / 4, limit) << "the movie's size as counted";
    const uint32_t resource = UiMovieBuilder::Place(bytes);
    EXPECT_EQ(game::CheckMovieResource(resource, bytes.size()).reason, reason);
    console::free(resource);
  }
}

TEST_F(MovieResource, ReleasingAnEmptyHandleRewritesOnlyItsClearedWords) {
  WriteBE<uint32_t>(kHandle + 24, 3);
  WriteBE<uint8_t>(kHandle + 28, 0);
  WriteBE<uint32_t>(kHandle + 32, 0x11111111);
  WriteBE<uint32_t>(kHandle + 36, 0x22222222);
  // The second pass releases a handle that has already been reset, and must give the same result.
  // The byte at +28 goes to 1, not 0, so the reset is no plain zero fill.
  for (int i = 0; i < 2; ++i) {
    game::ReleaseUiMovieHandle(kHandle);
    EXPECT_EQ(ReadBE<uint32_t>(kHandle + 24), 0u);
    EXPECT_EQ(ReadBE<uint8_t>(kHandle + 28), 1);
    EXPECT_EQ(ReadBE<uint32_t>(kHandle + 32), 0x11111111u);
    EXPECT_EQ(ReadBE<uint32_t>(kHandle + 36), 0x22222222u);
  }
}

TEST_F(MovieResource, AReleasedMovieGivesBackEveryBlockOnce) {
  const std::vector<uint32_t> before = UsedBlocks();
  UiMovieBuilder b = Movie();
  const uint32_t resource = PlaceMovie(b);
  ASSERT_EQ(Instantiate(resource), 1u);
  // Nine new blocks at least: the player, the host, three companions, two name arrays, the root
  // and its table.
  EXPECT_GT(UsedBlocks().size(), before.size() + 8) << "player, host, companions, name arrays, root, table";
  game::ReleaseUiMovieHandle(kHandle);
  EXPECT_EQ(UsedBlocks(), before);
  EXPECT_EQ(Player(), 0u);
  // Instantiating again replaces the old movie the same way.
  ASSERT_EQ(Instantiate(resource), 1u);
  const std::size_t one_movie = UsedBlocks().size();
  ASSERT_EQ(Instantiate(resource), 1u);
  // Counts are compared, not block lists, because the new movie's blocks may lie at other
  // addresses. An old movie left behind would add its blocks to the count.
  EXPECT_EQ(UsedBlocks().size(), one_movie);
  game::ReleaseUiMovieHandle(kHandle);
  EXPECT_EQ(UsedBlocks(), before);
}

TEST_F(MovieResource, TheScriptContextAndHostGoAfterThePlayerBlock) {
  // A fixture player: the host and script context are fakes that record
  // whether the player block is still in use when they are deleted.
  constexpr uint32_t kFakeClass = 0x4D600000, kHost = 0x4D601000, kContext = 0x4D602000;
  const uint32_t player = game::PoolAlloc(game::kMoviePlayerSize);
  // Zeroed so that the host and script context set below are the only objects the release finds in
  // this player.
  for (uint32_t w = 0; w < game::kMoviePlayerSize; w += 4) rex::Store<uint32_t>(player + w, 0);
  std::vector<std::pair<uint32_t, bool>> deleted;
  const uint32_t del = fakes_.AddAnywhere([&](rex::PPCContext& ctx, uint8_t*) {
    const std::vector<uint32_t> used = UsedBlocks();
    // UsedBlocks lists a block by its header, 16 bytes before the address that PoolAlloc returns.
    const bool player_used = std::find(used.begin(), used.end(), player - 16) != used.end();
    EXPECT_EQ(ctx.r4.u32, 1u) << "deleted with their memory";
    deleted.push_back({ctx.r3.u32, player_used});
  });
  WriteBE<uint32_t>(kFakeClass, del);
  WriteBE<uint32_t>(kHost, kFakeClass);
  WriteBE<uint32_t>(kContext, kFakeClass);
  rex::Store<uint32_t>(player + offsetof(MoviePlayer, host), kHost);
  rex::Store<uint32_t>(player + offsetof(MoviePlayer, scriptContext), kContext);
  // The player is the handle's first word, so this write alone makes the handle look occupied.
  WriteBE<uint32_t>(kHandle, player);
  game::ReleaseUiMovieHandle(kHandle);
  // The order counts: the context goes first, then the host, and both find the player's block
  // already given back. Their delete methods therefore must not read the player.
  const std::vector<std::pair<uint32_t, bool>> expected = {{kContext, false}, {kHost, false}};
  EXPECT_EQ(deleted, expected);
}

}  // namespace
