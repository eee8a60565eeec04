/*
 * Implements the script-visible sound object as a thin layer over the movie player's sound
 * interface. A script call enters through SoundDispatchMember, which picks a handler from the
 * routine table. The level, start and stop handlers follow the object's player to its sound hook
 * and call one of that interface's virtual slots. attachSound only stores a name in the script's
 * sound instance, and start later reads it back, so attaching comes before starting. The remaining
 * routines fill the member tables and bind the handlers to their guest addresses.
 */
#include "game/ui_script/sound_class.h"

#include "console/crt.h"
#include "game/support/guest.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "rex/memory.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

constexpr MemberKind kSoundMethod = MemberKind::Method;

// The movie player's sound interface, or 0.
uint32_t SoundInterface(uint32_t object) {
  const uint32_t player = GuestRef<SoundClassObject>(object)->player;
  return player == 0 ? 0 : uint32_t(PlayerAt(player)->soundHook);
}

// Slot k of the interface, or 0 when it has none there.
uint32_t InterfaceSlot(uint32_t sound, uint32_t k) { return VirtualRoutine(sound, k); }

// The sound instance the call's this is, or 0.
uint32_t SoundInstance(uint32_t object) {
  // The last argument 0 asks for a pointer cast, so a this of another type gives 0 instead of
  // throwing; both callers test for that.
  const uint32_t self = GuestRef<BuiltinObject>(object)->self;
  return self == 0 ? 0 : console::RTDynamicCast(self, 0, kScriptValueType, kStringHolderType, 0);
}

// The value starts at 0 and is always wrapped in an integer cell, so a script reads the number 0,
// not an empty result, when the player, the interface or the slot is absent.
void GetLevel(uint32_t result, uint32_t object, uint32_t slot) {
  const uint32_t sound = SoundInterface(object);
  int32_t value = 0;
  if (sound != 0 && InterfaceSlot(sound, slot) != 0) value = CallGuest<int32_t>(InterfaceSlot(sound, slot), sound);
  InitSharedRef(result, NewIntegerCell(value));
}

// The result is emptied before the first test, so the early return leaves it set too. The level
// passes on as a 32-bit word with no clamping here: -50 travels as 0xFFFFFFCE.
void SetLevel(uint32_t result, uint32_t object, uint32_t slot) {
  EmptyResult(result);
  const uint32_t sound = SoundInterface(object);
  MemberArguments args(object);
  if (sound == 0 || args.Count() == 0 || InterfaceSlot(sound, slot) == 0) return;
  CallGuest(InterfaceSlot(sound, slot), sound, uint32_t(IntegerOf(args.Value(0))));
}

// A value's text in a pool string, given back when it goes.
class SoundText {
 public:
  explicit SoundText(uint32_t value) : text_(frame_.Allocate(sizeof(PoolString))) { TextOf(text_, value); }
  ~SoundText() { PoolStringTidy(text_, 1, 0); }
  // A copy would share the guest string, and both destructors would tidy it.
  SoundText(const SoundText&) = delete;
  SoundText& operator=(const SoundText&) = delete;
  uint32_t Text() const { return StringData(text_); }
  uint32_t String() const { return text_; }

 private:
  // Must stay declared before text_: the constructor allocates the string from this frame, and
  // members go in reverse order after the destructor body, so the string is tidied while its
  // storage still exists.
  GuestStackFrame frame_;
  uint32_t text_;
};

}  // namespace

// Keep stop last, because WriteSoundMemberNames leaves out the final entry. start and stop carry
// -1 in the fourth field, and their handlers accept varying argument counts.
const BuiltinMember kSoundMembers[kSoundMemberCount] = {
    {"attachSound", 0x82011B54, kSoundMethod, 1, kSoundAttachAddress},
    {"getPan", 0x82011B4C, kSoundMethod, 0, kSoundGetLevelAAddress},
    {"getVolume", 0x82011B40, kSoundMethod, 0, kSoundGetLevelBAddress},
    {"setPan", 0x82011B38, kSoundMethod, 1, kSoundSetLevelAAddress},
    {"setVolume", 0x82011B2C, kSoundMethod, 1, kSoundSetLevelBAddress},
    {"start", 0x82011B24, kSoundMethod, uint32_t(-1), kSoundStartAddress},
    {"stop", 0x82011968, kSoundMethod, uint32_t(-1), kSoundStopAddress},
};

uint32_t BuildMemberTable7(uint32_t) {
  return BuildMemberTableFrom(kSoundMemberTable, kSoundMemberTableGuard, kSoundMembers, kSoundMemberCount);
}

uint32_t SoundDispatchMember(uint32_t result, uint32_t object, uint32_t mode, uint32_t record) {
  return DispatchThroughRoutineTable(kSoundHandlerTable, kSoundMemberCount, result, object, mode, record);
}

// Serves getPan, while the B routine serves getVolume; the two differ only in the interface slot.
// The unnamed parameters keep the signature shared by the handlers.
void SoundGetLevelA(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  GetLevel(result, object, kGetSoundLevelASlot);
}
void SoundGetLevelB(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  GetLevel(result, object, kGetSoundLevelBSlot);
}
void SoundSetLevelA(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  SetLevel(result, object, kSetSoundLevelASlot);
}
void SoundSetLevelB(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  SetLevel(result, object, kSetSoundLevelBSlot);
}

void SoundStart(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t sound = SoundInterface(object);
  if (sound == 0) return;
  const uint32_t instance = SoundInstance(object);
  if (instance == 0) return;
  MemberArguments args(object);
  // Arguments are optional from the right: start() plays one loop from the kValueZero offset,
  // start(2.5) one loop from 2.5, and start(2.5, 3) three loops from 2.5. The count is tested
  // before each Value call, so an absent argument is not read.
  const uint32_t loops = args.Count() >= 2 ? uint32_t(IntegerOf(args.Value(1))) : 1u;
  const double offset = args.Count() >= 1 ? NumberOf(args.Value(0)) : double(Load<float>(kValueZero));
  // The instance's text field is an embedded ScriptString, so its address serves directly as the
  // script value to take text from.
  const SoundText name(instance + offsetof(StringHolderObject, text));
  // r4 the name, f1 the offset (the third argument's place: r5 carries
  // nothing), r6 the loop count.
  CallGuest(InterfaceSlot(sound, kStartSoundSlot), sound, name.Text(), 0u, loops, offset);
}

void SoundStop(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t sound = SoundInterface(object);
  if (sound == 0) return;
  MemberArguments args(object);
  // Without an argument, kEmptyImageText stands in for the name. The name stored by attachSound is
  // not consulted, so a script passes a name to stop one particular sound.
  if (args.Count() == 0) {
    CallGuest(InterfaceSlot(sound, kStopSoundSlot), sound, kEmptyImageText);
    return;
  }
  const SoundText name(args.Value(0));
  CallGuest(InterfaceSlot(sound, kStopSoundSlot), sound, name.Text());
}

// Works like an assignment operator: three words are copied directly, the text is assigned from
// position 0 for its whole length, and the destination is returned. The destination must already
// be constructed.
uint32_t AssignScriptString(uint32_t destination, uint32_t source) {
  auto d = GuestRef<ScriptString>(destination);
  auto s = GuestRef<ScriptString>(source);
  d->baseWord = s->baseWord;
  d->ownsText = s->ownsText;
  d->name = s->name;
  PoolStringAssignSub(destination + offsetof(ScriptString, text), source + offsetof(ScriptString, text), 0,
                      kWholeString);
  return destination;
}

// Needs no player or interface, since it only changes the instance's stored name. A this that is
// no sound instance, or a call without arguments, leaves that name unchanged.
void SoundAttach(uint32_t result, uint32_t object, uint32_t, uint32_t) {
  EmptyResult(result);
  const uint32_t instance = SoundInstance(object);
  MemberArguments args(object);
  if (instance == 0 || args.Count() == 0) return;
  const SoundText name(args.Value(0));
  GuestStackFrame frame;
  const uint32_t temporary = frame.Allocate(sizeof(ScriptString));
  ConstructScriptString(temporary, name.String());
  // The temporary lives in guest memory, where C++ runs no destructor for it, so it is destroyed
  // by hand on both the normal and the throwing path.
  try {
    AssignScriptString(instance + offsetof(StringHolderObject, text), temporary);
  } catch (...) {
    DestroyScriptString(temporary);
    throw;
  }
  DestroyScriptString(temporary);
}

// SoundDispatchMember takes its routines from this table, so it has to be written before the first
// dispatch.
void WriteSoundHandlerTable() { WriteMemberRoutineTable(kSoundHandlerTable, kSoundMembers, kSoundMemberCount); }

void WriteSoundMemberNames() {
  // The stop name is written with the display class's names.
  WriteMemberNames(kSoundMembers, kSoundMemberCount - 1);
}

// The handler addresses here are the ones kSoundMembers lists, so a method added there also needs
// its routine added here.
void RegisterSoundClassRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kBuildMemberTable7Address, &rex::GuestAdapter<&BuildMemberTable7>);
  builder.Add(kSoundDispatchMemberAddress, &rex::GuestAdapter<&SoundDispatchMember>);
  builder.Add(kSoundGetLevelAAddress, &rex::GuestAdapter<&SoundGetLevelA>);
  builder.Add(kSoundGetLevelBAddress, &rex::GuestAdapter<&SoundGetLevelB>);
  builder.Add(kSoundSetLevelAAddress, &rex::GuestAdapter<&SoundSetLevelA>);
  builder.Add(kSoundSetLevelBAddress, &rex::GuestAdapter<&SoundSetLevelB>);
  builder.Add(kSoundStartAddress, &rex::GuestAdapter<&SoundStart>);
  builder.Add(kSoundStopAddress, &rex::GuestAdapter<&SoundStop>);
  builder.Add(kAssignScriptStringAddress, &rex::GuestAdapter<&AssignScriptString>);
  builder.Add(kSoundAttachAddress, &rex::GuestAdapter<&SoundAttach>);
}

}  // namespace game
