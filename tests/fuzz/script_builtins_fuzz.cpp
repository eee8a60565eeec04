// The built-in objects' members as scripts call them: each call picks the
// Math, Key, native-function, display-object class or sound class object
// (the last two on a display object's script value and a sound instance),
// one of its members and up to five
// arguments (integers, numbers, texts, undefined) from the input, and reads
// or calls the member as the context's member operations do; a pick past
// the members runs the key listeners' handlers. The native object's target
// answers every slot without doing anything.
// No call ends the program or reaches outside the pool; once the results
// and the listeners are given back, every pool block the calls took came
// back. Input: the call bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "game/support/stack_frame.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_context_base.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/display_class.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/sound_class.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/math_object.h"
#include "game/ui_script/native_functions.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_stack.h"
#include "script_runtime_setup.h"

namespace {

constexpr uint32_t kPoolBytes = 0x100000;
constexpr uint32_t kPlayer = 0x4D000000;
constexpr uint32_t kTarget = 0x4D001000;
constexpr uint32_t kTargetClass = 0x4D001100;
constexpr uint32_t kHandle = 0x4D001200;
constexpr uint32_t kExecutor = 0x4D001300;
constexpr uint32_t kTexts = 0x4D002000;
constexpr uint32_t kDisplay = 0x4D003000;
constexpr uint32_t kLocalMatrix = 0x4D003200;
constexpr uint32_t kObjectCount = 5;
constexpr uint32_t kMaxArguments = 5;

uint32_t UsedBlocks() {
  uint32_t n = 0;
  for (uint32_t h = game::Pool()->usedHead; h != 0 && n <= kPoolBytes / 16; h = rex::Load<uint32_t>(h)) ++n;
  return n;
}

// The built-in object a wrapper bound under `name` provides.
uint32_t BuiltinNamed(uint32_t context, const char* name) {
  game::GuestStackFrame frame;
  const uint32_t text = frame.Allocate(16);
  rex::WriteGuestString(text, name);
  const uint32_t key = frame.Allocate(sizeof(game::ScriptNameKey));
  game::MakeScriptName(key, context, text);
  const uint32_t ref = frame.Allocate(8);
  const uint32_t global = game::ContextAt(context)->global.object;
  rex::CallGuest(game::ValueRoutine(global, game::ValueSlot::GetMember), ref, global, key);
  const uint32_t wrapper = rex::Load<uint32_t>(ref);
  const uint32_t provider = wrapper == 0 ? 0 : uint32_t(game::ScriptObjectAt(wrapper)->memberProvider);
  game::ReleaseSharedRef(ref);
  return provider;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk8fuzz::Guest();
  vk8test::InstallScriptRuntime();
  // A target whose every slot answers without doing anything.
  rex::Store<uint32_t>(kTarget, kTargetClass);
  for (uint32_t k = 0; k < game::kNativeTargetSlotCount; ++k) {
    rex::Store<uint32_t>(kTargetClass + 4 * k, game::kBuiltinGetKindAddress);
  }
  game::InitPool(kPoolBytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0x4000) return 0;
  game::ResetPool();
  const uint32_t block = game::PoolAlloc(game::kScriptContextSize);
  rex::Store<uint32_t>(block, game::kScriptContextSize);
  const uint32_t context = game::ConstructScriptContext(block + 4);
  auto c = game::ContextAt(context);
  c->classTable = game::kScriptContextClass;
  c->movie = kPlayer;
  c->nativeTarget = kTarget;
  c->movieObject = kHandle;
  game::CreateMovieScriptContext(context, kPlayer);
  // A root display object with its script value, and a sound instance.
  for (uint32_t i = 0; i < game::kDisplayObjectSize; i += 4) rex::Store<uint32_t>(kDisplay + i, 0);
  for (uint32_t i = 0; i < 64; i += 4) rex::Store<uint32_t>(kLocalMatrix + i, 0);
  auto d = game::DisplayObjectAt(kDisplay);
  d->id = -1;
  d->player = kPlayer;
  d->localMatrix = kLocalMatrix;
  d->executedFrame = -1;
  for (auto& slot : d->eventSlots) slot = -1;
  game::CreateDisplayScriptObject(context, kDisplay);
  const uint32_t constructed = UsedBlocks();
  const uint32_t holder_block = game::PoolAlloc(game::kStringHolderBlockSize);
  rex::Store<uint32_t>(holder_block, game::kStringHolderBlockSize);
  game::GuestStackFrame holder_frame;
  const uint32_t holder = holder_frame.Allocate(8);
  game::InitSharedRef(holder, game::ConstructStringHolderObject(holder_block + 4));
  const uint32_t objects[kObjectCount] = {BuiltinNamed(context, "Math"), BuiltinNamed(context, "Key"),
                                          BuiltinNamed(context, "movie"), c->displayClassObject.object,
                                          c->soundClassObject.object};
  const uint32_t selves[kObjectCount] = {objects[0], objects[1], objects[2], d->attachedElement,
                                         rex::Load<uint32_t>(holder)};
  const uint32_t tables[kObjectCount] = {game::BuildMathMemberTable(0), game::BuildKeyMemberTable(0),
                                         game::NativeMemberTable(objects[2]), game::BuildDisplayObjectMemberTable(0),
                                         game::BuildMemberTable7(0)};
  const uint32_t counts[kObjectCount] = {game::kMathMemberCount, game::kKeyMemberCount, game::kNativeFunctionCount,
                                         game::kDisplayMemberCount, game::kSoundMemberCount};
  for (uint32_t object : objects) VK8_FUZZ_CHECK(object != 0);
  const uint32_t interned = c->internedNames.count;

  vk8fuzz::InputReader in(data, size);
  bool abandoned = false;
  while (!in.empty()) {
    const uint32_t which = in.U8() % kObjectCount;
    const uint32_t member = in.U8();
    if (member >= counts[which]) {
      try {
        game::RunPendingActions(context, kExecutor, member & 1);
      } catch (...) {
        abandoned = true;
      }
      continue;
    }
    const uint32_t n = in.U8() % (kMaxArguments + 1);
    game::ScriptLocals args(kMaxArguments);
    uint32_t text_at = kTexts;
    try {
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t type = in.U8() % 4;
        if (type == 0) {
          game::InitSharedRef(args[i], game::NewIntegerCell(int32_t(int8_t(in.U8())) * 3));
        } else if (type == 1) {
          game::InitSharedRef(args[i], game::NewNumberCell(double(int8_t(in.U8())) / 8.0));
        } else if (type == 2) {
          const uint32_t length = in.U8() % 24;
          std::string text;
          for (uint32_t k = 0; k < length; ++k) text.push_back(char(in.U8()));
          rex::WriteGuestString(text_at, text.c_str());
          game::InitSharedRef(args[i], game::NewStringValueFromText(text_at));
          text_at += 32;
        } else {
          game::InitSharedRef(args[i], game::NewUndefinedValue());
        }
      }
      game::GuestStackFrame frame;
      const uint32_t key = frame.Allocate(sizeof(game::ScriptNameKey));
      const uint32_t record = tables[which] + 16 * member;
      game::MakeScriptName(key, context, rex::Load<uint32_t>(record));
      const uint32_t result = frame.Allocate(8);
      const uint32_t object = objects[which], self = selves[which];
      const uint32_t kind = rex::Load<uint32_t>(record + 4);
      if (kind == uint32_t(game::MemberKind::Method)) {
        game::CallBuiltinMember(result, object, self, key, n, n == 0 ? 0 : args[0]);
        game::ReleaseSharedRef(result);
      } else if (kind == uint32_t(game::MemberKind::ReadWrite) && n > 0) {
        const uint32_t value = frame.Allocate(8);
        game::CopySharedRef(value, args[0]);
        game::SetBuiltinMember(object, self, key, value);
      } else {
        game::GetBuiltinMember(result, object, self, key);
        game::ReleaseSharedRef(result);
      }
    } catch (...) {
      abandoned = true;
    }
  }

  // The listeners and what their runs put on the scope chain go back.
  game::ClearRefList(context + offsetof(game::ScriptContext, pendingActions));
  game::ClearRefList(context + offsetof(game::ScriptContext, scopeChain));
  game::ReleaseSharedRef(holder);  // with the sound name attached to it
  if (!abandoned && c->internedNames.count == interned) VK8_FUZZ_CHECK(UsedBlocks() == constructed);
  game::DeleteScriptContext(context, 0);
  return 0;
}
