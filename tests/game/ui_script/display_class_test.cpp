// The display-object class's members on real display-object records, and
// the sound class on a recording sound interface, as scripts reach them.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_script/display_class.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/sound_class.h"
#include "script_builtins_fixture.h"

namespace {

using game::ValueKind;
using game::ValueSlot;
using S = game::ScriptContextSlot;
using vk8test::Arg;

// Powers of two whose product is 1: an alpha of 0.6 is stored as 0.3 and reads back as 0.6.
// Because they differ, using the write scale for a read, or the reverse, shows in the stored
// value.
constexpr float kK1 = 2.0f, kK2 = 0.5f;
// Radians per rotation unit, with 65536 units to a full turn, so 16384 units make a quarter turn.
// It is rounded to single here because the expected angles are compared exactly.
const float kK3 = float(2.0 * 3.14159265358979323846 / 65536.0);

// Display records numbered by the test, each with a local matrix and a script object. Placed
// builds them, Value and RefOf find the script object again, and the typed readers check a
// member's kind before unpacking it. CallOn needs the reference from RefOf, while Get and Set take
// the object from Value.
class DisplayMembers : public vk8test::ScriptBuiltins {
 protected:
  static constexpr uint32_t kLocal = 0x4D064000;   // local matrices, 64 bytes apart
  static constexpr uint32_t kNested = 0x4D065000;  // a loaded movie's player
  static constexpr uint32_t kExports = 0x4D066000;

  // The base set-up comes first because Placed needs its context, its player and root_. The
  // constants and both member tables are in place before the first display object is made.
  void SetUp() override {
    ScriptBuiltins::SetUp();
    Claim(game::kColourReadScale, 4);
    Claim(game::kColourWriteScale, 4);
    Claim(game::kRotationUnit, 4);
    rex::Store<float>(game::kColourReadScale, kK1);
    rex::Store<float>(game::kColourWriteScale, kK2);
    rex::Store<float>(game::kRotationUnit, kK3);
    // The movie player's constants (the point mapping's inverse uses them).
    Claim(game::kUiMovieImageData, game::kUiMovieImageDataEnd - game::kUiMovieImageData);
    game::WriteUiMoviePlayerImageData();
    // The length runs from the table's start through the four bytes of its guard word, so the
    // build-once guard is covered as well as the records.
    Claim(game::kDisplayMemberTable, game::kDisplayMemberTableGuard + 4 - game::kDisplayMemberTable);
    Claim(game::kSoundMemberTable, game::kSoundMemberTableGuard + 4 - game::kSoundMemberTable);
    Claim(kLocal, 0x400);
    Claim(kNested, game::kMoviePlayerSize);
    // Number 1, since the base fixture gave number 0 to root_. Both offsets are exact in binary,
    // so any rounding seen in the tests comes from the values added to them.
    d_ = Placed(1, root_, 10.5f, 20.25f);
  }

  // A display object under the parent with its script object and a local
  // matrix translating by (x, y).
  uint32_t Placed(uint32_t n, uint32_t parent, float x = 0, float y = 0) {
    // The number picks both the record and the matrix address, so it must be unique within a test:
    // reusing one would overwrite a display object still in use.
    const uint32_t d = NewDisplay(n, parent);
    auto o = game::DisplayObjectAt(d);
    const uint32_t local = kLocal + 64 * n;
    // Bytes 48 and 52 are floats 12 and 13 of the matrix, the same translation elements the user
    // matrix has in m[12] and m[13].
    rex::Store<float>(local + 48, x);
    rex::Store<float>(local + 52, y);
    o->localMatrix = local;
    o->userMatrix.m[0] = 1.0f;
    o->userMatrix.m[5] = 1.0f;
    // The member _currentframe reads one more than this field, so -1 makes a fresh object answer
    // 0.
    o->executedFrame = -1;
    Slot(S::CreateDisplayScriptObject, {d});
    return d;
  }
  uint32_t Value(uint32_t d) const { return game::DisplayObjectAt(d)->attachedElement; }
  // The display map's reference to the display object's script object.
  uint32_t RefOf(uint32_t d) {
    // The map lookup takes the address of its key, not the key itself, so the display object's
    // address goes through a scratch word that each call overwrites.
    rex::Store<uint32_t>(kText + 0xF00, d);
    // The lookup gives the map entry, and the reference to the script object lies 16 bytes into
    // it. The map owns that reference, so callers don't release it.
    return game::ValueMapIndex(context_ + offsetof(game::ScriptContext, displayObjects), kText + 0xF00) + 16;
  }
  float NumberMember(uint32_t d, std::string_view name) {
    const uint32_t v = Get(Value(d), name);
    // EXPECT and not ASSERT, because a googletest ASSERT can't be used in a function that returns
    // a value. A wrong kind is reported and the cell is still read.
    EXPECT_EQ(Kind(v), int32_t(ValueKind::Number)) << name;
    return NumberIn(v);
  }
  int32_t IntegerMember(uint32_t d, std::string_view name) {
    const uint32_t v = Get(Value(d), name);
    // Number and Integer are separate kinds, so a frame count that came back as a float would fail
    // here even with the right value.
    EXPECT_EQ(Kind(v), int32_t(ValueKind::Integer)) << name;
    return IntegerIn(v);
  }
  std::string TextMember(uint32_t d, std::string_view name) {
    const uint32_t v = Get(Value(d), name);
    EXPECT_EQ(Kind(v), int32_t(ValueKind::String)) << name;
    return TextIn(v);
  }
  void SetNumber(uint32_t d, std::string_view name, double x) { Set(Value(d), name, game::NewNumberCell(x)); }
  // Exported symbols (kind 4) of the player.
  void GiveExports(std::vector<std::string> names) {
    // The position in the sorted list is the symbol's index, which the attach test relies on:
    // "button" is 0 and "panel" is 1.
    std::sort(names.begin(), names.end());
    // The pointer array comes first and the texts follow it. With "button" and "panel" the texts
    // start at kExports + 8, and the second one at kExports + 15, after six letters and a
    // terminator.
    uint32_t text = kExports + 4 * uint32_t(names.size());
    Claim(kExports, 0x400);
    for (std::size_t i = 0; i < names.size(); ++i) {
      rex::WriteGuestString(text, names[i]);
      rex::Store<uint32_t>(kExports + 4 * uint32_t(i), text);
      text += uint32_t(names[i].size()) + 1;
    }
    // Each name table is a 12-byte triple in the player's definition view: the start of the
    // pointers, their end, and their number. For two names the end is kExports + 8 and the last
    // word is 2.
    const uint32_t triple = kPlayer + game::kPlayerViewOffset + offsetof(game::MovieDefinitionView, nameTables) +
                            12 * uint32_t(game::kExportedSymbols);
    WriteBE<uint32_t>(triple, kExports);
    WriteBE<uint32_t>(triple + 4, kExports + 4 * uint32_t(names.size()));
    WriteBE<uint32_t>(triple + 8, uint32_t(names.size()));
  }

  uint32_t d_ = 0;
};

TEST_F(DisplayMembers, TheTableAndTheAccessesThisReaches) {
  const uint32_t table = game::BuildDisplayObjectMemberTable(0);
  ASSERT_EQ(table, game::kDisplayMemberTable);
  for (uint32_t i = 0; i < game::kDisplayMemberCount; ++i) {
    auto r = rex::GuestRef<game::script::MemberRecord>(table + 16 * i);
    EXPECT_EQ(r->index, i);
    EXPECT_EQ(r->name, game::kDisplayMembers[i].nameText);
  }
  // The record after the last member closes the table, with a zero name and kind 1.
  auto closing = rex::GuestRef<game::script::MemberRecord>(table + 16 * game::kDisplayMemberCount);
  EXPECT_EQ(closing->name, 0u);
  EXPECT_EQ(closing->kind, 1u);
  EXPECT_EQ(rex::GuestRef<game::script::MemberRecord>(table + 16 * 2)->arity, uint32_t(-4));
  // A read-only property refuses a write and keeps the record.
  game::DisplayObjectAt(d_)->executedFrame = 4;
  Set(Value(d_), "_currentframe", game::NewIntegerCell(9));
  // The raw field is checked, not the member, which would read 5 here.
  EXPECT_EQ(game::DisplayObjectAt(d_)->executedFrame, 4);
  // Two accesses in a row with different this reach their own records.
  const uint32_t other = Placed(2, root_, -3.0f, 0.0f);
  // The first object is read after the second was made, so a member access that kept the latest
  // object instead of its own this would answer -3.
  EXPECT_EQ(NumberMember(d_, "_x"), 10.5f);
  EXPECT_EQ(NumberMember(other, "_x"), -3.0f);
  // A value without a display object: undefined, nothing done.
  const uint32_t plain = game::NewPlainScriptObject();
  // With the display class as provider the plain object does find "_x"; what it lacks is the
  // display record behind it. The read then gives a zero value address, which is undefined.
  game::ObjectInstallProvider(plain, game::ContextAt(context_)->displayClassObject.object);
  EXPECT_EQ(Get(plain, "_x"), 0u);
}

TEST_F(DisplayMembers, TransformAndVisibility) {
  auto o = game::DisplayObjectAt(d_);
  // Neither 0.3 nor 0.7 is exact in binary. Adding 10.5 drops low bits of 0.3, so subtracting 10.5
  // again gives a slightly different offset, and the expectations below repeat that arithmetic
  // instead of naming 0.3.
  o->userMatrix.m[12] = 0.3f;
  o->userMatrix.m[13] = 0.7f;
  const float x = NumberMember(d_, "_x");
  EXPECT_EQ(x, 10.5f + 0.3f);
  // x set to itself: the offset comes back up to the rounding of (local +
  // offset) - local; the y offset is rewritten from the current y.
  SetNumber(d_, "_x", x);
  EXPECT_EQ(float(o->userMatrix.m[12]), x - 10.5f);
  EXPECT_EQ(float(o->userMatrix.m[13]), (20.25f + 0.7f) - 20.25f);
  EXPECT_EQ(o->userMatrixEnabled, 1);
  SetNumber(d_, "_y", 30.0);
  // The setter stores the wanted position minus the local one: 30 - 20.25 = 9.75, which is exact,
  // so the read gives 30 again.
  EXPECT_EQ(float(o->userMatrix.m[13]), 30.0f - 20.25f);
  EXPECT_EQ(NumberMember(d_, "_y"), 30.0f);
  // Rotation 0: a = d = 1, b = 0, c = -0; read back 0.
  o->userMatrixEnabled = 0;
  SetNumber(d_, "_rotation", 0.0);
  EXPECT_EQ(float(o->userMatrix.m[0]), 1.0f);
  EXPECT_EQ(float(o->userMatrix.m[5]), 1.0f);
  EXPECT_EQ(float(o->userMatrix.m[1]), 0.0f);
  // An equality check can't tell -0 from 0, so the sign bit is tested.
  EXPECT_TRUE(std::signbit(float(o->userMatrix.m[4])));
  EXPECT_EQ(o->userMatrixEnabled, 1);
  EXPECT_EQ(NumberMember(d_, "_rotation"), 0.0f);
  // A sixth of a turn (65536ths): cos and sin of the single angle.
  SetNumber(d_, "_rotation", 65536.0 / 6);
  // The rounding steps matter, as the results are compared exactly: the argument becomes single,
  // is multiplied in double, and the product is rounded to single. 65536 / 6 units give about
  // 1.0472 radians, a third of pi.
  const float angle = float(double(float(65536.0 / 6)) * double(kK3));
  EXPECT_EQ(float(o->userMatrix.m[0]), std::cos(angle));
  EXPECT_EQ(float(o->userMatrix.m[1]), std::sin(angle));
  EXPECT_EQ(float(o->userMatrix.m[4]), -std::sin(angle));
  // Matrix a after the rotation keeps b and c, and d as it was.
  const float b = o->userMatrix.m[1], c = o->userMatrix.m[4], dd = o->userMatrix.m[5];
  // The scale replaces the matrix element outright and isn't combined with the rotation: m[0] goes
  // from about 0.5 to 2, not to 1.
  SetNumber(d_, "_xscale", 2.0);
  EXPECT_EQ(float(o->userMatrix.m[0]), 2.0f);
  EXPECT_EQ(float(o->userMatrix.m[1]), b);
  EXPECT_EQ(float(o->userMatrix.m[4]), c);
  EXPECT_EQ(float(o->userMatrix.m[5]), dd);
  EXPECT_EQ(NumberMember(d_, "_xscale"), 2.0f);
  SetNumber(d_, "_yscale", 3.0);
  EXPECT_EQ(float(o->userMatrix.m[5]), 3.0f);
  EXPECT_EQ(float(o->userMatrix.m[0]), 2.0f);
  // The colour: written as K2 v, read as K1 times that.
  SetNumber(d_, "_alpha", 0.6);
  EXPECT_EQ(o->userColourEnabled, 1);
  // The argument is rounded to single before the scale is applied, so the expected value starts
  // from 0.6f and not from 0.6.
  EXPECT_EQ(float(o->userColour.multiply[3]), float(double(kK2) * double(0.6f)));
  EXPECT_EQ(NumberMember(d_, "_alpha"), float(double(float(double(kK2) * double(0.6f))) * double(kK1)));
  // Visible from a number: its truth.
  o->active = 1;
  Set(Value(d_), "_visible", game::NewIntegerCell(0));
  EXPECT_EQ(o->active, 0);
  Set(Value(d_), "_visible", game::NewNumberCell(2.5));
  EXPECT_EQ(o->active, 1);
  const uint32_t v = Get(Value(d_), "_visible");
  EXPECT_EQ(Kind(v), int32_t(ValueKind::Boolean));
  EXPECT_EQ(BooleanIn(v), 1);
  // The movie player's deferred visible byte.
  Claim(kText + 0xE00, 1);
  rex::Store<uint8_t>(kText + 0xE00, 0);
  // The callback takes the address of the byte. The object is still visible from the write of 2.5,
  // so the 0 found there must hide it.
  game::SetVisibleByteCallback(d_, kText + 0xE00);
  EXPECT_EQ(o->active, 0);
}

TEST_F(DisplayMembers, FramesAndThePointer) {
  auto o = game::DisplayObjectAt(d_);
  EXPECT_EQ(IntegerMember(d_, "_currentframe"), 0) << "before the first frame";
  // Made-up bounds: the count comes from their distance, 56 bytes at 8 bytes a frame, which is 7.
  o->frames.begin = 0x1000;
  o->frames.end = 0x1000 + 8 * 7;
  EXPECT_EQ(IntegerMember(d_, "_totalframes"), 7);
  const uint32_t ref = RefOf(d_);
  // Scripts count frames from 1 and the record from 0, so frame 1 is stored as 0. The same step
  // turns the 0 passed to gotoAndPlay below into -1, without clamping.
  CallOn(ref, "gotoAndStop", {int32_t(1)});
  EXPECT_EQ(o->currentFrame, 0);
  EXPECT_EQ(o->hold, 1);
  EXPECT_EQ(o->playing, 0);
  CallOn(ref, "gotoAndPlay", {int32_t(0)});
  EXPECT_EQ(o->currentFrame, -1);
  EXPECT_EQ(o->playing, 1);
  CallOn(ref, "gotoAndStop", {std::string("nowhere")});
  EXPECT_EQ(o->currentFrame, -1) << "a label it lacks";
  // A known start for the relative moves: two nextFrame calls lead from 3 to 5, and prevFrame back
  // to 4.
  o->currentFrame = 3;
  CallOn(ref, "play", {});
  EXPECT_EQ(o->playing, 1);
  CallOn(ref, "stop", {});
  EXPECT_EQ(o->playing, 0);
  CallOn(ref, "nextFrame", {});
  CallOn(ref, "nextFrame", {});
  EXPECT_EQ(o->currentFrame, 5) << "relative to the next frame, twice";
  EXPECT_EQ(o->playing, 0);
  CallOn(ref, "prevFrame", {});
  EXPECT_EQ(o->currentFrame, 4);
  CallOn(ref, "removeMovieClip", {});
  EXPECT_EQ(o->pendingRemoval, 1);
  // A replacement: its root answers and is controlled.
  const uint32_t inner = Placed(3, 0);
  game::PlayerAt(kNested)->root = inner;
  o->nestedPlayer = kNested;
  game::DisplayObjectAt(inner)->executedFrame = 8;
  // The answer is 8 + 1 from the nested root; the outer object's own executedFrame would have
  // given 0.
  EXPECT_EQ(IntegerMember(d_, "_currentframe"), 9);
  CallOn(ref, "gotoAndStop", {int32_t(3)});
  EXPECT_EQ(game::DisplayObjectAt(inner)->currentFrame, 2);
  EXPECT_EQ(o->currentFrame, 4) << "the replaced object itself unchanged";
  // The pointer, the same for every display object; the zero property.
  auto p = game::PlayerAt(kPlayer);
  p->pointerX = 12.5f;
  p->pointerY = -4.0f;
  // These are the player's values unchanged: d_ lies at 10.5, yet _xmouse isn't made relative to
  // it.
  EXPECT_EQ(NumberMember(d_, "_xmouse"), 12.5f);
  EXPECT_EQ(NumberMember(root_, "_ymouse"), -4.0f);
  EXPECT_EQ(IntegerMember(d_, "_focusrect"), 0);
}

TEST_F(DisplayMembers, HierarchyPathsAndLoads) {
  const uint32_t child = Placed(4, d_);
  // The top object's parent is the root object; a child's its parent's value.
  EXPECT_EQ(Get(Value(root_), "_parent"), rex::Load<uint32_t>(context_ + offsetof(game::ScriptContext, root)));
  EXPECT_EQ(Get(Value(child), "_parent"), Value(d_));
  // Paths: the names from the top down, joined by the separator.
  const std::string root_name = fmt::format("inst{:X}", root_), d_name = fmt::format("inst{:X}", d_),
                    child_name = fmt::format("inst{:X}", child);
  EXPECT_EQ(TextMember(root_, "_target"), root_name);
  EXPECT_EQ(TextMember(child, "_target"), root_name + "." + d_name + "." + child_name);
  EXPECT_EQ(TextMember(d_, "_name"), "");
  // The loads hand the text to the loader as a name.
  std::vector<std::pair<uint32_t, std::string>> loads;
  for (uint32_t address : {game::kLoadNestedMovieAddress, game::kAttachDrawerResourceAddress}) {
    // One recorder stands in for both loaders. It copies the address, since the loop variable is
    // gone when the call comes, and copies the text while the call still holds it.
    fakes_.Add(address, [&loads, address, this](rex::PPCContext& ctx, uint8_t*) {
      loads.push_back({ctx.r3.u32, (address == game::kLoadNestedMovieAddress ? "movie:" : "image:") +
                                       std::string(TextAt(ctx.r4.u32))});
    });
  }
  CallOn(RefOf(d_), "loadMovie", {std::string("menu_b")});
  // An integer argument is converted to its text, so the loader sees "42".
  CallOn(RefOf(d_), "loadImage", {int32_t(42)});
  EXPECT_EQ(loads, (std::vector<std::pair<uint32_t, std::string>>{{d_, "movie:menu_b"}, {d_, "image:42"}}));
  // A child never placed has no depth.
  EXPECT_EQ(game::DepthOfChild(Value(d_), child), -1);
}

TEST_F(DisplayMembers, AttachDuplicateAndDepths) {
  GiveExports({"button", "panel"});
  std::vector<uint32_t> removed;
  fakes_.Add(game::kRemoveDisplayObjectAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    EXPECT_EQ(ctx.r4.u32, 0u) << "removed at once";
    removed.push_back(ctx.r3.u32);
  });
  // Numbers from 10 upwards stay clear of 0 and 1, which root_ and d_ use.
  uint32_t made = 10;
  std::vector<int32_t> symbols;
  // Register 3 carries the parent and register 4 the symbol's index. The new record has no script
  // object yet, so the nonzero value checked below must come from the attach itself.
  fakes_.Add(game::kCreateCharacterInstanceAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    symbols.push_back(ctx.r4.s32);
    ctx.r3.u64 = NewDisplay(made++, ctx.r3.u32);
  });
  const uint32_t ref = RefOf(d_);
  CallOn(ref, "attachMovie", {std::string("panel"), std::string("alpha"), int32_t(0x4000)});
  ASSERT_EQ(symbols, std::vector<int32_t>{1}) << "panel is export 1";
  const uint32_t first = rex::GuestRef<game::DisplayScriptObject>(Value(d_))->childrenBegin;
  ASSERT_NE(first, 0u);
  // The child array holds one display address per depth, four bytes each, so its first word is
  // depth 0.
  const uint32_t at0 = rex::Load<uint32_t>(first);
  EXPECT_EQ(game::DepthOfChild(Value(d_), at0), 0) << "0x4000 is depth 0";
  EXPECT_NE(Value(at0), 0u);
  EXPECT_EQ(Get(Value(d_), "alpha"), Value(at0)) << "the parent names its child";
  CallOn(ref, "attachMovie", {std::string("button"), std::string("beta"), int32_t(0x3FFF)});
  // The start of the array is loaded again, because growing it to hold depth 0x3FFF may have moved
  // it.
  const uint32_t at3fff = rex::Load<uint32_t>(rex::GuestRef<game::DisplayScriptObject>(Value(d_))->childrenBegin + 4 * 0x3FFF);
  EXPECT_EQ(game::DepthOfChild(Value(d_), at3fff), 0x3FFF);
  // Over an occupied depth: the occupant goes first.
  CallOn(ref, "attachMovie", {std::string("button"), std::string("gamma"), int32_t(0)});
  // The list has a single entry, which also shows that the two attaches to free depths removed
  // nothing.
  EXPECT_EQ(removed, std::vector<uint32_t>{at0});
  // An unknown symbol and a parent that is no display value change nothing.
  symbols.clear();
  CallOn(ref, "attachMovie", {std::string("none"), std::string("delta"), int32_t(5)});
  EXPECT_TRUE(symbols.empty());
  const uint32_t plain = game::NewPlainScriptObject();
  Claim(kText + 0xD00, 16);
  // "panel" is a known export, so the parent alone can be the reason why no instance is made.
  WriteString(kText + 0xD40, "panel");
  game::MakeScriptName(kText + 0xD00, context_, kText + 0xD40);
  game::AttachDisplayObjectFromSymbol(context_, plain, kText + 0xD00, kText + 0xD00, 1, 0);
  EXPECT_TRUE(symbols.empty());
  game::InitSharedRef(kText + 0xD20, plain);  // given back
  game::ReleaseSharedRef(kText + 0xD20);
  // Swaps: two children of one parent exchange depths; across parents
  // nothing; with a number the object moves to that depth.
  const uint32_t child_b = rex::Load<uint32_t>(rex::GuestRef<game::DisplayScriptObject>(Value(d_))->childrenBegin);
  game::SwapDisplayObjectDepths(context_, child_b, at3fff);
  EXPECT_EQ(game::DepthOfChild(Value(d_), child_b), 0x3FFF);
  EXPECT_EQ(game::DepthOfChild(Value(d_), at3fff), 0);
  const uint32_t elsewhere = Placed(30, root_);
  game::SwapDisplayObjectDepths(context_, child_b, elsewhere);
  EXPECT_EQ(game::DepthOfChild(Value(d_), child_b), 0x3FFF) << "across parents: unchanged";
  removed.clear();
  CallOn(RefOf(child_b), "swapDepths", {int32_t(7)});
  EXPECT_EQ(game::DepthOfChild(Value(d_), child_b), 7);
  EXPECT_TRUE(removed.empty()) << "depth 7 was free";
  CallOn(RefOf(child_b), "swapDepths", {int32_t(0)});
  // The object moved here is the one at depth 7. Depth 0 was held by at3fff since the first swap,
  // so that one is removed.
  EXPECT_EQ(removed, std::vector<uint32_t>{at3fff}) << "the occupant of depth 0 goes";
  // Duplicate: through the movie player's duplication under the scope's
  // display object.
  const uint32_t before = made;
  fakes_.Add(game::kDuplicateDisplayObjectAddress, [&](rex::PPCContext& ctx, uint8_t*) {
    // Here the parent comes in register 4, unlike in the creation call, where it is in register 3.
    ctx.r3.u64 = NewDisplay(made++, ctx.r4.u32);
  });
  CallOn(ref, "duplicateMovieClip", {std::string("copy"), int32_t(3)});
  EXPECT_EQ(made, before + 1);
}

TEST_F(DisplayMembers, PointsAndEventHandlers) {
  // The world matrix is set directly, so x becomes 2x + 10 and y becomes 4y - 1: (1.5, 2) maps to
  // (13, 7). Scales that are powers of two keep the inverse exact, so the way back can be compared
  // without a tolerance.
  auto& m = game::DisplayObjectAt(d_)->world.matrix.m;
  m[0] = 2.0f;
  m[5] = 4.0f;
  m[12] = 10.0f;
  m[13] = -1.0f;
  const uint32_t point = game::NewPlainScriptObject();
  Claim(kText + 0xC00, 8);
  // This reference keeps the point alive across the calls, which take it off the stack; it is
  // released at the end of the test.
  game::InitSharedRef(kText + 0xC00, point);
  Set(point, "x", game::NewNumberCell(1.5));
  Set(point, "y", game::NewNumberCell(2.0));
  // The point is argument 0: pushed by its reference.
  auto convert = [&](uint32_t point_ref, const char* method) {
    while (Depth() > base_depth_) game::DropTop(context_);
    // Pushed by hand, as CallOn's arguments can't carry an object. The order is the argument, the
    // count, the receiver, then the method name.
    game::PushRef(context_, point_ref);
    PushInt(1);
    game::PushRef(context_, RefOf(d_));
    PushText(method);
    Slot(S::ScriptContextCallMethod, {0x55});
  };
  convert(kText + 0xC00, "localToGlobal");
  EXPECT_EQ(NumberIn(Get(point, "x")), 2.0f * 1.5f + 10.0f);
  EXPECT_EQ(NumberIn(Get(point, "y")), 4.0f * 2.0f - 1.0f);
  convert(kText + 0xC00, "globalToLocal");
  EXPECT_EQ(NumberIn(Get(point, "x")), 1.5f);
  EXPECT_EQ(NumberIn(Get(point, "y")), 2.0f);
  // A point without y is left as it is.
  const uint32_t lone = game::NewPlainScriptObject();
  Claim(kText + 0xC08, 8);
  game::InitSharedRef(kText + 0xC08, lone);
  Set(lone, "x", game::NewNumberCell(1.0));
  convert(kText + 0xC08, "localToGlobal");
  // Had x been converted alone, it would read 2 * 1 + 10 = 12.
  EXPECT_EQ(NumberIn(Get(lone, "x")), 1.0f);
  // The event handlers are the record's slot words.
  auto o = game::DisplayObjectAt(d_);
  // A pool block starts with a word for its size, and the object follows at block + 4.
  const uint32_t block = game::PoolAlloc(game::kScriptFunctionBlockSize);
  rex::Store<uint32_t>(block, game::kScriptFunctionBlockSize);
  Set(Value(d_), "onEnterFrame", game::ConstructScriptFunction(block + 4, context_, 0x480, 0, 0, 0, 0));
  // The slot keeps the code position, not the function object, so the read below answers with a
  // function made from that number.
  EXPECT_EQ(o->eventSlots[2], 0x480);
  const uint32_t f = Get(Value(d_), "onEnterFrame");
  ASSERT_EQ(Kind(f), int32_t(ValueKind::Function));
  EXPECT_EQ(rex::GuestRef<game::ScriptFunction>(f)->codePosition, 0x480u);
  Set(Value(d_), "onEnterFrame", game::NewIntegerCell(7));
  EXPECT_EQ(o->eventSlots[2], -1) << "not a function";
  // An empty slot still reads as a function, whose position is the -1 seen as unsigned.
  EXPECT_EQ(rex::GuestRef<game::ScriptFunction>(Get(Value(d_), "onEnterFrame"))->codePosition, 0xFFFFFFFFu);
  const std::pair<const char*, int> slots[] = {{"onLoad", 0}, {"onUnload", 1}, {"onKeyDown", 3}, {"onKeyUp", 4}};
  for (const auto& [name, k] : slots) {
    // A different value per slot, so that two names mapped to each other's slots would show.
    o->eventSlots[k] = 0x100 + k;
    EXPECT_EQ(rex::GuestRef<game::ScriptFunction>(Get(Value(d_), name))->codePosition, uint32_t(0x100 + k)) << name;
  }
  game::ReleaseSharedRef(kText + 0xC00);
  game::ReleaseSharedRef(kText + 0xC08);
}

// --- The sound class on a recording interface.

class SoundMembers : public DisplayMembers {
 protected:
  static constexpr uint32_t kHook = 0x4D067000, kHookClass = 0x4D067100, kInstanceRef = 0x4D067200;

  void SetUp() override {
    DisplayMembers::SetUp();
    Claim(kHook, 16);
    Claim(kHookClass, 32);
    Claim(kInstanceRef, 8);
    // The interface object's first word points to its table of slots, as with the native target of
    // the base fixture.
    rex::Store<uint32_t>(kHook, kHookClass);
    // Slots 2 to 7 fill the 32-byte table from its third word. Each returns 40 plus its number, so
    // a result tells which slot gave it.
    for (uint32_t k = 2; k < 8; ++k) {
      rex::Store<uint32_t>(kHookClass + 4 * k, fakes_.AddAnywhere([this, k](rex::PPCContext& ctx, uint8_t*) {
        EXPECT_EQ(ctx.r3.u32, kHook);
        // Register 4 is kept both raw and as text, because some slots get a text address and
        // others a level. A level gives an empty text: 2 is below the addresses TextAt reads, and
        // -20, seen as unsigned, is above them.
        sounds_.push_back({k, TextAt(ctx.r4.u32), ctx.r4.u32, float(ctx.f1.f64), ctx.r6.u32});
        ctx.r3.u64 = 40 + k;
      }));
    }
    // A sound instance: a string holder served by the sound class.
    const uint32_t block = game::PoolAlloc(game::kStringHolderBlockSize);
    rex::Store<uint32_t>(block, game::kStringHolderBlockSize);
    instance_ = game::ConstructStringHolderObject(block + 4);
    // The sound class as provider is what lets CallOn find the sound methods on this plain string
    // holder, which keeps the attached name.
    game::ObjectInstallProvider(instance_, game::ContextAt(context_)->soundClassObject.object);
    game::InitSharedRef(kInstanceRef, instance_);
  }
  void TearDown() override {
    // Released before the base tears down the context and the pool the instance lives in.
    game::ReleaseSharedRef(kInstanceRef);
    DisplayMembers::TearDown();
  }
  // Kept out of SetUp so that a test can also run with no interface in the player.
  void Install() { game::PlayerAt(kPlayer)->soundHook = kHook; }

  struct SoundCall {
    uint32_t slot;
    std::string text;
    uint32_t r4;
    float f1;
    uint32_t r6;
  };
  std::vector<SoundCall> sounds_;
  uint32_t instance_ = 0;
};

TEST_F(SoundMembers, WithoutAnInterfaceNothingHappens) {
  CallOn(kInstanceRef, "getVolume", {});
  EXPECT_EQ(IntegerIn(Entry()), 0);
  CallOn(kInstanceRef, "getPan", {});
  EXPECT_EQ(IntegerIn(Entry()), 0);
  CallOn(kInstanceRef, "start", {1.0});
  CallOn(kInstanceRef, "stop", {});
  CallOn(kInstanceRef, "setVolume", {int32_t(3)});
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(SoundMembers, StartStopAndLevelsReachTheInterface) {
  Install();
  rex::Store<float>(game::kValueZero, 0.125f);  // the offset a start without one passes
  CallOn(kInstanceRef, "start", {});
  CallOn(kInstanceRef, "attachSound", {std::string("menu_move")});
  CallOn(kInstanceRef, "start", {2.5});
  CallOn(kInstanceRef, "start", {0.25, int32_t(3)});
  CallOn(kInstanceRef, "stop", {});
  CallOn(kInstanceRef, "stop", {std::string("menu_move")});
  // Restored before the assertions, since a failing ASSERT leaves the test at once and would skip
  // it.
  rex::Store<float>(game::kValueZero, 0.0f);
  // Six methods were called but five calls arrive: attachSound only stores the name.
  ASSERT_EQ(sounds_.size(), 5u);
  EXPECT_EQ(sounds_[0].slot, 2u);
  EXPECT_EQ(sounds_[0].text, "") << "nothing attached yet";
  EXPECT_EQ(sounds_[0].f1, 0.125f);
  EXPECT_EQ(sounds_[0].r6, 1u);
  EXPECT_EQ(sounds_[1].text, "menu_move");
  EXPECT_EQ(sounds_[1].f1, 2.5f);
  EXPECT_EQ(sounds_[1].r6, 1u) << "one argument: one loop";
  EXPECT_EQ(sounds_[2].f1, 0.25f);
  EXPECT_EQ(sounds_[2].r6, 3u);
  EXPECT_EQ(sounds_[3].slot, 3u);
  // Compared as an address: a stop without an argument passes the shared empty text, not the
  // attached name.
  EXPECT_EQ(sounds_[3].r4, game::kEmptyImageText) << "stop without a name";
  EXPECT_EQ(sounds_[4].text, "menu_move");
  // The levels: A through slots 4 and 5, B through 6 and 7.
  sounds_.clear();
  CallOn(kInstanceRef, "getPan", {});
  EXPECT_EQ(IntegerIn(Entry()), 44);
  CallOn(kInstanceRef, "getVolume", {});
  EXPECT_EQ(IntegerIn(Entry()), 46);
  CallOn(kInstanceRef, "setPan", {int32_t(-20)});
  CallOn(kInstanceRef, "setVolume", {2.9});
  CallOn(kInstanceRef, "setVolume", {});  // without a level: nothing
  ASSERT_EQ(sounds_.size(), 4u);
  EXPECT_EQ(sounds_[2].slot, 5u);
  EXPECT_EQ(int32_t(sounds_[2].r4), -20);
  EXPECT_EQ(sounds_[3].slot, 7u);
  // The level is cut to an integer, so 2.9 arrives as 2.
  EXPECT_EQ(sounds_[3].r4, 2u);
}

TEST_F(SoundMembers, AThisThatIsNoSoundAndTheTableOnce) {
  Install();
  // The class's members on a display value: start and attach do nothing,
  // stop still works.
  const uint32_t sound_class = game::ContextAt(context_)->soundClassObject.object;
  Claim(kText + 0xB00, 64);
  WriteString(kText + 0xB40, "start");
  game::MakeScriptName(kText + 0xB00, context_, kText + 0xB40);
  // Called through the class directly, because the display value's own provider is the display
  // class and not the sound class.
  game::CallBuiltinMember(kText + 0xB20, sound_class, Value(d_), kText + 0xB00, 0, 0);
  WriteString(kText + 0xB40, "stop");
  game::MakeScriptName(kText + 0xB00, context_, kText + 0xB40);
  game::CallBuiltinMember(kText + 0xB20, sound_class, Value(d_), kText + 0xB00, 0, 0);
  ASSERT_EQ(sounds_.size(), 1u);
  EXPECT_EQ(sounds_[0].slot, 3u);
  // The table: written once.
  const uint32_t table = game::BuildMemberTable7(0);
  EXPECT_EQ(table, game::kSoundMemberTable);
  // A marker no build would write: if the second call filled the table again, the 5 would be lost.
  rex::GuestRef<game::script::MemberRecord>(table)->arity = 5;
  EXPECT_EQ(game::BuildMemberTable7(0), table);
  EXPECT_EQ(rex::GuestRef<game::script::MemberRecord>(table)->arity, 5u);
  EXPECT_EQ(rex::GuestRef<game::script::MemberRecord>(table + 16 * 7)->kind, 1u);
  // An interface without level slots has no levels.
  rex::Store<uint32_t>(kHookClass + 4 * 6, 0);
  rex::Store<uint32_t>(kHookClass + 4 * 7, 0);
  sounds_.clear();
  CallOn(kInstanceRef, "getVolume", {});
  EXPECT_EQ(IntegerIn(Entry()), 0);
  CallOn(kInstanceRef, "setVolume", {int32_t(1)});
  EXPECT_TRUE(sounds_.empty());
}

}  // namespace
