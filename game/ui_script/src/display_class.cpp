/*
 * Implements the built-in members that scripts use on display objects, such as _x, gotoAndPlay and
 * attachMovie. One array gives each member's name, kind and routine address; the member table and
 * the dispatch table are made from it, and registration binds the same addresses to the handlers.
 * A handler receives a result reference, the class object, the access mode and a record. It finds
 * the target through the class object's self value and acts on it through the movie player or the
 * script context. The tables, names and colour factor in guest memory must be written before
 * scripts use these members.
 */
#include "game/ui_script/display_class.h"

#include <spdlog/spdlog.h>

#include "console/crt.h"
#include "game/support/data_area.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/frame_control.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/value_text.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

// WriteDisplayRoutineTable fills this table and DispatchDisplayObjectMember reads it, so both have
// to use this one address.
constexpr uint32_t kDisplayRoutineTableAddress = kUiScriptDataBlock + 0x400;
// A parent chain longer than this is taken as broken (the path stops).
constexpr uint32_t kPathDepthLimit = 4096;

constexpr MemberKind kRw = MemberKind::ReadWrite;
constexpr MemberKind kRo = MemberKind::ReadOnly;
constexpr MemberKind kCall = MemberKind::Method;

auto ClassObjectAt(uint32_t object) { return GuestRef<KeyObject>(object); }
uint32_t ClassContext(uint32_t object) { return ClassObjectAt(object)->base.context; }
uint32_t ClassPlayer(uint32_t object) { return ClassObjectAt(object)->player; }
// Handlers are given the class object, not the display object. The value on which the member was
// used is found in this field and can be 0.
uint32_t ClassThis(uint32_t object) { return ClassObjectAt(object)->base.self; }
bool IsGetAccess(uint32_t mode) { return mode == uint32_t(MemberMode::Get); }

// The display object of the access's this, or 0 (said once).
uint32_t DisplayOfThis(uint32_t object) {
  const uint32_t self = ClassThis(object);
  const uint32_t d = self == 0 ? 0 : CallGuest<uint32_t>(ValueRoutine(self, ValueSlot::GetDisplayObject), self);
  if (d == 0) {
    // The flag is shared by all members that come through here, so the first miss of any of them
    // is logged and later ones pass silently.
    static OnceFlag once;
    if (once.First()) {
      CoreLogger()->warn("[script] a display-object member on a value without a display object: nothing done");
    }
  }
  return d;
}

void NumberResultIn(uint32_t result, double value) { InitSharedRef(result, NewNumberCell(value)); }
void IntegerResultIn(uint32_t result, int32_t value) { InitSharedRef(result, NewIntegerCell(value)); }

// The value a set gives, as a number.
double SetValueNumber(uint32_t object) {
  MemberArguments args(object);
  return NumberOf(args.Value(0));
}

// The two translation components through the movie player's position
// (GetDisplayObjectPosition and SetDisplayObjectPosition: ApplyFloatOffsets
// and ApplyFloatOffsetsB to the script runtime).
struct PositionWords {
  // The frame is declared first because members are initialised in that order and both words are
  // allocated from it. Holding it here keeps the words usable as long as the struct lives.
  GuestStackFrame frame;
  uint32_t x = frame.Allocate(4);
  uint32_t y = frame.Allocate(4);
};

// A text argument's pool string, given back when it goes.
class MemberTextArgument {
 public:
  MemberTextArgument(uint32_t object, uint32_t i) : text_(frame_.Allocate(sizeof(PoolString))) {
    MemberArguments args(object);
    TextOf(text_, args.Value(i));
  }
  ~MemberTextArgument() { PoolStringTidy(text_, 1, 0); }
  // The destructor gives back the pool string, so a copy would give back the same one twice.
  MemberTextArgument(const MemberTextArgument&) = delete;
  MemberTextArgument& operator=(const MemberTextArgument&) = delete;
  // The address is good only while this object lives, so callers keep it in a named local across
  // the call that reads the text.
  uint32_t Text() const { return StringData(text_); }

 private:
  // Must stay ahead of text_: members are initialised in declaration order, and text_ is allocated
  // from this frame.
  GuestStackFrame frame_;
  uint32_t text_;
};

// Turns a routine that takes just a display object into a member handler. The result stays empty,
// and without a display object the routine is not called.
template <void (*Routine)(uint32_t)> void TimelineMember(uint32_t result, uint32_t object) {
  EmptyResult(result);
  if (const uint32_t d = DisplayOfThis(object); d != 0) Routine(d);
}

// RemoveDisplayObject (InvalidateDisplayObject) deferred to the parent's
// next pass.
void RemoveLater(uint32_t d) { CallGuest(kRemoveDisplayObjectAddress, d, 1u); }

void SeekFrame(uint32_t result, uint32_t object, bool play) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  MemberArguments args(object);
  GuestStackFrame frame;
  // The frame number goes through guest memory because GotoFrameAndStop is given its address. A
  // script's frame 5 is stored as 4.
  const uint32_t n = frame.Allocate(4);
  // A label through FindFrameByLabel (ResolveDisplayObjectPath), any other
  // value its number less one.
  Store<int32_t>(n, ResolveIndexArgument(ClassContext(object), d, args.Ref(0)));
  GotoFrameAndStop(d, n);
  // Must come after the jump, which leaves the object stopped; playing first would be undone by
  // it.
  if (play) PlayDisplayObject(d);
}

// Converts a script point in place: reads its x and y members, transforms the pair and writes both
// back to the same object. If either member is missing it returns before any write, leaving the
// point as it was.
template <void (*Transform)(uint32_t, uint32_t, uint32_t)> void ConvertPointMember(uint32_t result, uint32_t object) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  MemberArguments args(object);
  const uint32_t point = args.Value(0);
  const uint32_t context = ClassContext(object);
  GuestStackFrame frame;
  const uint32_t key_x = frame.Allocate(sizeof(ScriptNameKey)), key_y = frame.Allocate(sizeof(ScriptNameKey));
  const uint32_t x = frame.Allocate(4), y = frame.Allocate(4);
  MakeScriptName(key_x, context, kPointXName);
  MakeScriptName(key_y, context, kPointYName);
  ScriptLocals member(1);
  CallGuest(ValueRoutine(point, ValueSlot::GetMember), member[0], point, key_x);
  if (member.Object(0) == 0) return;
  Store<float>(x, float(NumberOf(member.Object(0))));
  // The same cell receives y next. Without this release the reference to x would be overwritten
  // and never given back.
  ReleaseSharedRef(member[0]);
  CallGuest(ValueRoutine(point, ValueSlot::GetMember), member[0], point, key_y);
  if (member.Object(0) == 0) return;
  Store<float>(y, float(NumberOf(member.Object(0))));
  ReleaseSharedRef(member[0]);
  // Both coordinates are read before this call and written after it, since under a rotation each
  // new coordinate depends on both old ones.
  Transform(d, x, y);
  const uint32_t value = frame.Allocate(sizeof(SharedRef));
  // Reusing the cell for y without a release is right, because the SetMember routine takes over
  // the reference it is given.
  InitSharedRef(value, NewNumberCell(Load<float>(x)));
  CallGuest(ValueRoutine(point, ValueSlot::SetMember), point, key_x, value);
  InitSharedRef(value, NewNumberCell(Load<float>(y)));
  CallGuest(ValueRoutine(point, ValueSlot::SetMember), point, key_y, value);
}

// Looks up the display object's entry in the context's map, whose key is passed by address. The
// entry serves two callers: the path reads it as a name key, and _parent takes the script
// reference inside it.
uint32_t DisplayMapEntry(uint32_t context, uint32_t d) {
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(4);
  Store<uint32_t>(key, d);
  return ValueMapIndex(context + offsetof(ScriptContext, displayObjects), key);
}

}  // namespace

// Each routine address here must also be registered in RegisterDisplayClassRoutines, or the
// dispatch would lead to an address with no handler from this code. Names may share a routine:
// _soundbuftime, _focusrect and _highquality all use the one that answers 0.
const BuiltinMember kDisplayMembers[kDisplayMemberCount] = {
    {"_xscale", 0x8201146C, kRw, 1, 0x82172A00},         {"_currentframe", 0x8201144C, kRo, 0, 0x82172418},
    {"attachMovie", 0x82011A4C, kCall, uint32_t(-4), 0x821743F0},
    {"duplicateMovieClip", 0x82011A38, kCall, 2, 0x821744D8},
    {"_soundbuftime", 0x820114A4, kRo, 0, 0x82172520},   {"_focusrect", 0x82011A28, kRo, 0, 0x82172520},
    {"_highquality", 0x82011A18, kRo, 0, 0x82172520},    {"globalToLocal", 0x82011A08, kCall, 1, 0x821731B0},
    {"gotoAndPlay", 0x820119FC, kCall, 1, 0x82172E58},   {"gotoAndStop", 0x820119F0, kCall, 1, 0x82172EC8},
    {"swapDepths", 0x820119E4, kCall, 1, 0x82174688},    {"loadMovie", 0x820119D4, kCall, uint32_t(-2), 0x82172D08},
    {"localToGlobal", 0x820119C4, kCall, 1, 0x821733A8}, {"_parent", 0x820114B4, kRo, 0, 0x82172FD0},
    {"nextFrame", 0x820119B8, kCall, 0, 0x82172590},     {"_visible", 0x820119A8, kRw, 1, 0x821727E8},
    {"_yscale", 0x82011954, kRw, 1, 0x82172C30},         {"onKeyDown", 0x82011504, kRw, 1, 0x821745E0},
    {"onKeyUp", 0x820114FC, kRw, 1, 0x82174618},         {"onUnload", 0x8201199C, kRw, 1, 0x82174650},
    {"_name", 0x82011994, kRo, 0, 0x821735A0},           {"play", 0x8201198C, kCall, 0, 0x821725E0},
    {"prevFrame", 0x82011980, kCall, 0, 0x82172630},     {"removeMovieClip", 0x82011970, kCall, 0, 0x82172680},
    {"_rotation", 0x82011490, kRw, 1, 0x821726D8},       {"stop", 0x82011968, kCall, 0, 0x82172798},
    {"loadImage", 0x8201195C, kCall, 1, 0x82172DB0},     {"_xmouse", 0x8201149C, kRo, 0, 0x82172980},
    {"_totalframes", 0x8201145C, kRo, 0, 0x821724A0},    {"onEnterFrame", 0x82011474, kRw, 1, 0x82174570},
    {"_x", 0x82011434, kRw, 1, 0x821728A8},              {"_ymouse", 0x8201194C, kRo, 0, 0x82172BB0},
    {"_alpha", 0x8201143C, kRw, 1, 0x82172340},          {"_y", 0x82011438, kRw, 1, 0x82172AD8},
    {"_target", 0x82011944, kRo, 0, 0x82173070},         {"onLoad", 0x82011444, kRw, 1, 0x821745A8},
};

uint32_t DisplayRoutineTable() { return kDisplayRoutineTableAddress; }

uint32_t BuildDisplayObjectMemberTable(uint32_t) {
  return BuildMemberTableFrom(kDisplayMemberTable, kDisplayMemberTableGuard, kDisplayMembers, kDisplayMemberCount);
}

// Handlers are all called with the same four arguments, which is why many below carry parameters
// they leave unnamed.
uint32_t DispatchDisplayObjectMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record) {
  return DispatchThroughRoutineTable(kDisplayRoutineTableAddress, kDisplayMemberCount, result, object, mode, record);
}

// --- Transform and visibility.

void DisplayObjectColorScaleProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  auto o = DisplayObjectAt(d);
  if (IsGetAccess(mode)) {
    // Reads the fourth multiplier with a factor of its own, separate from the one used for
    // setting. It does so whether or not the user colour has been enabled.
    NumberResultIn(result, double(float(o->userColour.multiply[3])) * double(Load<float>(kColourReadScale)));
    return;
  }
  const double v = SetValueNumber(object);
  // The flag is raised together with the value, by a set only; a read leaves the object unchanged.
  o->userColourEnabled = 1;
  // With the write factor of 0.5 that WriteColourWriteScale stores, setting 100 puts 50 in the
  // multiplier.
  o->userColour.multiply[3] = float(double(Load<float>(kColourWriteScale)) * v);
}

void SetTransformRotation(uint32_t transform, double rotation) {
  // The argument is the address of the enable field inside the display object, so the object's
  // start is found by subtracting that field's offset. Passing the object itself would give a
  // wrong address.
  const uint32_t d = transform - offsetof(DisplayObject, userMatrixEnabled);
  auto o = DisplayObjectAt(d);
  // Kept as the script gave it, so a read of _rotation returns this number and need not work it
  // out from the matrix.
  o->scriptNumber = float(rotation);
  // cosf and sinf take radians, so the script's number is first multiplied by the unit factor.
  const float angle = float(rotation * double(Load<float>(kRotationUnit)));
  const float c = console::cosf(angle);
  const float s = console::sinf(angle);
  // The four elements are replaced, not multiplied: a rotation of 0 gives 1, 0, 0, 1, whatever
  // scale was on the diagonal before. Other elements of the matrix keep their values.
  o->userMatrix.m[0] = c;
  o->userMatrix.m[5] = c;
  o->userMatrix.m[1] = s;
  o->userMatrix.m[4] = -s;
  o->userMatrixEnabled = 1;
}

void DisplayObjectRotationProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  if (IsGetAccess(mode)) {
    NumberResultIn(result, float(DisplayObjectAt(d)->scriptNumber));
    return;
  }
  // The setter expects the enable field's address, so the offset is added here and taken off again
  // there.
  SetTransformRotation(d + offsetof(DisplayObject, userMatrixEnabled), SetValueNumber(object));
}

void DisplayObjectVisibleProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  if (IsGetAccess(mode)) {
    InitSharedRef(result, NewBooleanCell(DisplayObjectAt(d)->active));
    return;
  }
  MemberArguments args(object);
  DisplayObjectAt(d)->active = BooleanOf(args.Value(0));
}

// Takes the address of the new byte, not its value, and stores it as it is, without the boolean
// conversion of the property above.
void SetVisibleByteCallback(uint32_t display_object, uint32_t byte) {
  DisplayObjectAt(display_object)->active = Load<uint8_t>(byte);
}

namespace {
// The x or y member: reads the position's word, or sets it and the position.
void DisplayObjectPositionProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t PositionWords::*axis) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  PositionWords p;
  // Both words are read even for a set, since the setter takes the pair. Setting _x to 10 on an
  // object at (3, 7) changes one word and writes (10, 7).
  GetDisplayObjectPosition(d, p.x, p.y);
  if (IsGetAccess(mode)) {
    NumberResultIn(result, Load<float>(p.*axis));
    return;
  }
  Store<float>(p.*axis, float(SetValueNumber(object)));
  SetDisplayObjectPosition(d, p.x, p.y);
}
}  // namespace

void DisplayObjectXProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DisplayObjectPositionProperty(result, object, mode, &PositionWords::x);
}

void DisplayObjectYProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DisplayObjectPositionProperty(result, object, mode, &PositionWords::y);
}

namespace {

// a (element 0) or d (element 5): the other is written back as read.
void DiagonalProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t element) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  auto o = DisplayObjectAt(d);
  // Both elements are read before the new value is computed, so the one not addressed is written
  // back as it was at this point.
  const float a = o->userMatrix.m[0], dd = o->userMatrix.m[5];
  if (IsGetAccess(mode)) {
    NumberResultIn(result, element == 0 ? a : dd);
    return;
  }
  const float v = float(SetValueNumber(object));
  // Stored as given, with no percent factor. A value of 1 matches what a rotation of 0 leaves on
  // the diagonal.
  o->userMatrix.m[0] = element == 0 ? v : a;
  o->userMatrix.m[5] = element == 0 ? dd : v;
  // A set raises the flag even when the number did not change.
  o->userMatrixEnabled = 1;
}

}  // namespace

// Serves _xscale; the D property below serves _yscale. The element number picks the diagonal
// entry.
void DisplayObjectMatrixAProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DiagonalProperty(result, object, mode, 0);
}
void DisplayObjectMatrixDProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DiagonalProperty(result, object, mode, 5);
}

// --- Frames and the pointer. The movie player's frame control on the
// effective object: PlayDisplayObject (MarkObjectChainA), StopDisplayObject
// (ClearObjectChainMark), GotoFrameAndStop (MarkObjectChainB),
// NextFrameAndStop (MarkObjectChainC), PrevFrameAndStop (MarkObjectChainD);
// GetExecutedFrame (GetCurrentFrameIndex) and GetFrameCount
// (GetDisplayObjectExtent).

void DisplayObjectCurrentFrame(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  // Scripts count frames from 1 and the player from 0: index 4 is reported as 5, the number that
  // gotoAndStop turns back into 4.
  EmptyResult(result);
  if (const uint32_t d = DisplayOfThis(object); d != 0) IntegerResultIn(result, GetExecutedFrame(d) + 1);
}
void DisplayObjectFrameCount(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  // A count, not an index, so nothing is added: the last frame's number equals it.
  if (const uint32_t d = DisplayOfThis(object); d != 0) IntegerResultIn(result, GetFrameCount(d));
}
// Needs no display object, so it answers 0 even where the other members would log a warning.
void DisplayObjectZeroProperty(uint32_t result, uint32_t, uint32_t, uint32_t) { IntegerResultIn(result, 0); }
// The pointer position comes from the player, not from the object, so it is the same for every
// object of that player and is not converted to local coordinates.
void MoviePointerXProperty(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  NumberResultIn(result, PlayerAt(ClassPlayer(object))->pointerX);
}
void MoviePointerYProperty(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  NumberResultIn(result, PlayerAt(ClassPlayer(object))->pointerY);
}
// The timeline handlers from here on only adapt a player routine to the four-argument form that
// the dispatch calls.
void DisplayObjectNextFrame(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  TimelineMember<&NextFrameAndStop>(result, object);
}
void DisplayObjectPlay(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  TimelineMember<&PlayDisplayObject>(result, object);
}
void DisplayObjectPrevFrame(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  TimelineMember<&PrevFrameAndStop>(result, object);
}
void DisplayObjectRemove(uint32_t result, uint32_t object, uint32_t, uint32_t) { TimelineMember<&RemoveLater>(result, object); }
void DisplayObjectStop(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  TimelineMember<&StopDisplayObject>(result, object);
}
void DisplayObjectSeekAndPlay(uint32_t result, uint32_t object, uint32_t, uint32_t) { SeekFrame(result, object, true); }
void DisplayObjectSeekAndStop(uint32_t result, uint32_t object, uint32_t, uint32_t) { SeekFrame(result, object, false); }

// --- Hierarchy and loading.

void DisplayObjectParentProperty(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  const uint32_t context = ClassContext(object);
  const uint32_t p = DisplayObjectAt(d)->parent;
  // An object without a parent answers with the context's root reference instead of an empty
  // result, so a script walking up through _parent does not see where the chain ends.
  if (p == 0) {
    CopySharedRef(result, context + offsetof(ScriptContext, root));
    return;
  }
  CopySharedRef(result, DisplayMapEntry(context, p) + offsetof(NamedRef, ref));
}

// Climbs from the object to the top and puts each name in front of the path so far. For c inside b
// inside a, the path grows from separator-c to separator-b-separator-c; a has no parent, so it
// goes in front without a separator.
void DisplayObjectPathProperty(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t context = ClassContext(object);
  GuestStackFrame frame;
  const uint32_t path = frame.Allocate(sizeof(PoolString)), next = frame.Allocate(sizeof(PoolString));
  const uint32_t name = frame.Allocate(sizeof(PoolString)), piece = frame.Allocate(sizeof(PoolString));
  // All four strings are prepared before the try, because tidy_all runs over all of them wherever
  // an exception comes from.
  for (uint32_t s : {path, next, name, piece}) PoolStringTidy(s, 0, 0);
  auto tidy_all = [&]() {
    for (uint32_t s : {path, next, name, piece}) PoolStringTidy(s, 1, 0);
  };
  try {
    const uint32_t self = ClassThis(object);
    // Does the lookup itself, not through DisplayOfThis, so a missing display object logs nothing
    // and the result is a string value made from the still empty path.
    uint32_t x = self == 0 ? 0 : CallGuest<uint32_t>(ValueRoutine(self, ValueSlot::GetDisplayObject), self);
    for (uint32_t depth = 0; x != 0 && depth < kPathDepthLimit; ++depth) {
      const uint32_t p = DisplayObjectAt(x)->parent;
      // The previous round's name is given back first, since the next call fills the record anew.
      // The same holds for piece and next below.
      PoolStringTidy(name, 1, 0);
      GetNameKeyText(name, DisplayMapEntry(context, x));
      PoolStringTidy(piece, 1, 0);
      PoolStringConcatText(piece, p != 0 ? kPathSeparatorText : kEmptyImageText, name);
      PoolStringTidy(next, 1, 0);
      PoolStringConcat(next, piece, path);
      // The new path moves into `path`: its record is taken over whole.
      PoolStringTidy(path, 1, 0);
      for (uint32_t i = 0; i < sizeof(PoolString); i += 4) Store<uint32_t>(path + i, Load<uint32_t>(next + i));
      // Tidied with 0 so the record is reset without giving back its text, which now belongs to
      // path. With 1 the path would be left pointing at released memory.
      PoolStringTidy(next, 0, 0);
      x = p;
    }
    InitSharedRef(result, NewStringValue(path));
  } catch (...) {
    tidy_all();
    throw;
  }
  tidy_all();
}

namespace {

// LoadNestedMovie (ShapeHelperA) or AttachDrawerResource (ShapeHelperB).
void LoadByName(uint32_t result, uint32_t object, uint32_t loader) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  // A named local, so the text stays alive until the loader returns.
  const MemberTextArgument text(object, 0);
  CallGuest(loader, d, text.Text());
}

}  // namespace

void DisplayObjectLoadReplacement(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  LoadByName(result, object, kLoadNestedMovieAddress);
}
void DisplayObjectLoadAttachment(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  LoadByName(result, object, kAttachDrawerResourceAddress);
}

// --- Points, names, attaching, duplicating, depths and the event handlers.

void DisplayObjectPointToLocal(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  // The two conversions share one body and differ only in the direction of the transform.
  ConvertPointMember<&WorldToLocalPoint>(result, object);
}
void DisplayObjectPointToGlobal(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  ConvertPointMember<&LocalToWorldPoint>(result, object);
}

void DisplayObjectGetInstanceName(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  const uint32_t context = ClassContext(object);
  GuestStackFrame frame;
  const uint32_t key = frame.Allocate(sizeof(ScriptNameKey));
  const int32_t n = DisplayObjectAt(d)->id;
  // An id of -1 marks an object without a name, for which the result is an empty text. Other ids
  // index the player's object table, which gives the symbol.
  if (n == -1) {
    MakeScriptName(key, context, kEmptyImageText);
  } else {
    auto k = GuestRef<ScriptNameKey>(key);
    k->owner = context;
    k->symbolIndex = int32_t(CallGuest<uint32_t>(kGetObjectTableWordAddress, ClassPlayer(object), uint32_t(n)));
    // Both interned fields are cleared because this key identifies its name by symbol index alone;
    // leftover frame contents would otherwise be read as a string.
    k->internSet = 0;
    k->internedString = 0;
  }
  const uint32_t block = PoolAllocOrThrow(kScriptStringBlockSize);
  // The block's first word holds its size and the object starts 4 bytes in. DeleteContextBase
  // relies on the same layout when it frees from 4 bytes before the object.
  Store<uint32_t>(block, kScriptStringBlockSize);
  InitSharedRef(result, ConstructNameString(block + 4, key));
}

void DisplayObjectAttachMember(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  MemberArguments args(object);
  const uint32_t context = ClassContext(object);
  ScriptLocals none(1);
  // The fourth argument is optional: with three, an empty reference is passed in its place. It
  // sits in a local that lasts until the attach call is done.
  const uint32_t init = args.Count() == 4 ? args.Ref(3) : none[0];
  const int32_t depth = IntegerOf(args.Value(2));
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(sizeof(ScriptNameKey)), symbol = frame.Allocate(sizeof(ScriptNameKey));
  // The script gives symbol, name, depth. The keys are built name first, but the call below takes
  // the symbol before the name, so the two are easily swapped by mistake.
  CallGuest(ValueRoutine(args.Value(1), ValueSlot::GetNameKey), name, args.Value(1), context);
  CallGuest(ValueRoutine(args.Value(0), ValueSlot::GetNameKey), symbol, args.Value(0), context);
  AttachDisplayObjectFromSymbol(context, ClassThis(object), symbol, name, depth, init);
}

void DisplayObjectDuplicateMember(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  MemberArguments args(object);
  const uint32_t context = ClassContext(object);
  const int32_t depth = IntegerOf(args.Value(1));
  GuestStackFrame frame;
  const uint32_t name = frame.Allocate(sizeof(ScriptNameKey));
  CallGuest(ValueRoutine(args.Value(0), ValueSlot::GetNameKey), name, args.Value(0), context);
  // The object itself is the source of the copy, so the script gives only the new name and the
  // depth.
  AttachDisplayObject(context, d, name, depth);
}

void DisplayObjectSwapDepthsMember(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t a = DisplayOfThis(object);
  if (a == 0) return;
  MemberArguments args(object);
  const uint32_t v = args.Value(0);
  // The argument's own display object decides the case: if it has one, the two objects trade
  // depths; if not, it is read as a number, so swapDepths(5) moves this object to depth 5.
  const uint32_t b = CallGuest<uint32_t>(ValueRoutine(v, ValueSlot::GetDisplayObject), v);
  if (b != 0) {
    SwapDisplayObjectDepths(ClassContext(object), a, b);
  } else {
    MoveDisplayObjectToDepth(ClassContext(object), a, IntegerOf(v));
  }
}

// Gets or sets one event handler. A slot holds only a code position, so reading wraps it in a new
// function object each time, and two reads do not give the same object.
void DisplayObjectSlotProperty(uint32_t result, uint32_t object, uint32_t mode, uint32_t slot) {
  EmptyResult(result);
  const uint32_t d = DisplayOfThis(object);
  if (d == 0) return;
  if (IsGetAccess(mode)) {
    const uint32_t block = PoolAllocOrThrow(kScriptFunctionBlockSize);
    Store<uint32_t>(block, kScriptFunctionBlockSize);
    const uint32_t position = uint32_t(GetDisplayObjectSlot(d, int32_t(slot)));
    InitSharedRef(result, ConstructScriptFunction(block + 4, ClassContext(object), position, 0, 0, 0, 0));
    return;
  }
  MemberArguments args(object);
  const uint32_t v = args.Value(0);
  // A value that is not a script function gives 0 from the cast and stores -1 in the slot, which
  // is how a script removes a handler.
  const uint32_t f = console::RTDynamicCast(v, 0, kScriptValueType, kScriptFunctionType, 0);
  SetDisplayObjectSlot(d, int32_t(slot), f == 0 ? -1 : int32_t(uint32_t(GuestRef<ScriptFunction>(f)->codePosition)));
}

// The wrappers fix the slot number and drop the record they are called with. By the member table,
// slot 0 is onLoad, 1 onUnload, 2 onEnterFrame, 3 onKeyDown and 4 onKeyUp.
void DisplayObjectSlot0Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DisplayObjectSlotProperty(result, object, mode, 0);
}
void DisplayObjectSlot1Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DisplayObjectSlotProperty(result, object, mode, 1);
}
void DisplayObjectSlot2Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DisplayObjectSlotProperty(result, object, mode, 2);
}
void DisplayObjectSlot3Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DisplayObjectSlotProperty(result, object, mode, 3);
}
void DisplayObjectSlot4Property(uint32_t result, uint32_t object, uint32_t mode, uint32_t) {
  DisplayObjectSlotProperty(result, object, mode, 4);
}

// Must run before the first member access, because the dispatcher finds its routines in this
// table.
void WriteDisplayRoutineTable() {
  WriteMemberRoutineTable(kDisplayRoutineTableAddress, kDisplayMembers, kDisplayMemberCount);
}

void WriteDisplayMemberNames() {
  for (const BuiltinMember& m : kDisplayMembers) {
    // The key handler names are the Key object's texts.
    if (m.nameText != kKeyUpHandlerName && m.nameText != kKeyDownHandlerName) rex::WriteGuestString(m.nameText, m.name);
  }
  // These two are not members but the names ConvertPointMember looks up on a point. It passes
  // their addresses, so the texts have to be in guest memory.
  rex::WriteGuestString(kPointXName, "x");
  rex::WriteGuestString(kPointYName, "y");
}

// Needed before a script sets _alpha, since that handler loads its factor from this word on each
// set.
void WriteColourWriteScale() { Store<float>(kColourWriteScale, 0.5f); }

void RegisterDisplayClassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kBuildDisplayObjectMemberTableAddress, &rex::GuestAdapter<&BuildDisplayObjectMemberTable>);
  // The dispatcher is registered under an address obtained for the host routine, not under a fixed
  // guest address like the others.
  builder.Add(rex::HostRoutineAddress<&DispatchDisplayObjectMember>(),
              &rex::GuestAdapter<&DispatchDisplayObjectMember>);
  builder.Add(kSetTransformRotationAddress, &rex::GuestAdapter<&SetTransformRotation>);
  builder.Add(kSetVisibleByteCallbackAddress, &rex::GuestAdapter<&SetVisibleByteCallback>);
  builder.Add(0x82172340, &rex::GuestAdapter<&DisplayObjectColorScaleProperty>);
  builder.Add(0x82172418, &rex::GuestAdapter<&DisplayObjectCurrentFrame>);
  builder.Add(0x821724A0, &rex::GuestAdapter<&DisplayObjectFrameCount>);
  builder.Add(0x82172520, &rex::GuestAdapter<&DisplayObjectZeroProperty>);
  builder.Add(0x82172590, &rex::GuestAdapter<&DisplayObjectNextFrame>);
  builder.Add(0x821725E0, &rex::GuestAdapter<&DisplayObjectPlay>);
  builder.Add(0x82172630, &rex::GuestAdapter<&DisplayObjectPrevFrame>);
  builder.Add(0x82172680, &rex::GuestAdapter<&DisplayObjectRemove>);
  builder.Add(0x821726D8, &rex::GuestAdapter<&DisplayObjectRotationProperty>);
  builder.Add(0x82172798, &rex::GuestAdapter<&DisplayObjectStop>);
  builder.Add(0x821727E8, &rex::GuestAdapter<&DisplayObjectVisibleProperty>);
  builder.Add(0x821728A8, &rex::GuestAdapter<&DisplayObjectXProperty>);
  builder.Add(0x82172980, &rex::GuestAdapter<&MoviePointerXProperty>);
  builder.Add(0x82172A00, &rex::GuestAdapter<&DisplayObjectMatrixAProperty>);
  builder.Add(0x82172AD8, &rex::GuestAdapter<&DisplayObjectYProperty>);
  builder.Add(0x82172BB0, &rex::GuestAdapter<&MoviePointerYProperty>);
  builder.Add(0x82172C30, &rex::GuestAdapter<&DisplayObjectMatrixDProperty>);
  builder.Add(0x82172D08, &rex::GuestAdapter<&DisplayObjectLoadReplacement>);
  builder.Add(0x82172DB0, &rex::GuestAdapter<&DisplayObjectLoadAttachment>);
  builder.Add(0x82172E58, &rex::GuestAdapter<&DisplayObjectSeekAndPlay>);
  builder.Add(0x82172EC8, &rex::GuestAdapter<&DisplayObjectSeekAndStop>);
  builder.Add(0x82172FD0, &rex::GuestAdapter<&DisplayObjectParentProperty>);
  builder.Add(0x82173070, &rex::GuestAdapter<&DisplayObjectPathProperty>);
  builder.Add(0x821731B0, &rex::GuestAdapter<&DisplayObjectPointToLocal>);
  builder.Add(0x821733A8, &rex::GuestAdapter<&DisplayObjectPointToGlobal>);
  builder.Add(0x821735A0, &rex::GuestAdapter<&DisplayObjectGetInstanceName>);
  // The general slot routine has an address of its own although no member uses it directly. A
  // caller of this address passes the slot number as the fourth argument, where the wrappers
  // receive the record.
  builder.Add(0x82173A48, &rex::GuestAdapter<&DisplayObjectSlotProperty>);
  builder.Add(0x821743F0, &rex::GuestAdapter<&DisplayObjectAttachMember>);
  builder.Add(0x821744D8, &rex::GuestAdapter<&DisplayObjectDuplicateMember>);
  builder.Add(0x82174570, &rex::GuestAdapter<&DisplayObjectSlot2Property>);
  builder.Add(0x821745A8, &rex::GuestAdapter<&DisplayObjectSlot0Property>);
  builder.Add(0x821745E0, &rex::GuestAdapter<&DisplayObjectSlot3Property>);
  builder.Add(0x82174618, &rex::GuestAdapter<&DisplayObjectSlot4Property>);
  builder.Add(0x82174650, &rex::GuestAdapter<&DisplayObjectSlot1Property>);
  builder.Add(0x82174688, &rex::GuestAdapter<&DisplayObjectSwapDepthsMember>);
}

}  // namespace game
