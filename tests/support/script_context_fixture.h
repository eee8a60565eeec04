// Shared test support of the script context: a UI pool, the value and
// object classes and the context class table as the image data writes
// them, a fake movie player whose kind-7 symbols are the names a test
// gives, and a context constructed on it the way the player builds one.
// Slots are called through CallScriptSlot, as the movie player calls them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/support/once_flag.h"
#include "game/ui_runtime/script_context_base.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/display_class.h"
#include "game/ui_script/sound_class.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/math_object.h"
#include "game/ui_script/native_functions.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/display_script_object.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_script/script_value.h"
#include "game/ui_script/ui_script.h"
#include "script_runtime_setup.h"
#include "ui_pool_fixture.h"

namespace vk8test {

class ScriptContextTest : public UiPoolTest {
 protected:
  static constexpr uint32_t kPlayer = 0x4D000000;
  static constexpr uint32_t kSymbolTexts = 0x4D001000;
  static constexpr uint32_t kTopRef = 0x4D002000;  // where Top copies the top reference

  void SetUp() override {
    UiPoolTest::SetUp();
    InstallRoutines(&game::RegisterUiScriptRoutines);
    game::OnceFlag::ResetAll();
  }
  void TearDown() override {
    if (context_ != 0) game::ForgetScriptContextState(context_);
    UiPoolTest::TearDown();
  }

  // The pool, the classes, the player with its names and the context.
  void SetUpContext(std::vector<std::string> names = {"alpha", "beta", "gamma", "delta", "epsilon"},
                    uint32_t pool_bytes = 0x80000) {
    MakePool(pool_bytes);
    WriteValueClasses();
    Claim(game::kScriptContextClass, 4 * game::kScriptContextSlotCount);
    Claim(game::kScriptObjectClass, 0x400);
    Claim(game::kStrictEqualityTable, 14 * 14);
    game::WriteUiScriptClassTables();
    game::WriteScriptObjectTypeNames();
    game::WriteStrictEqualityTable();
    Claim(game::kDisplayPropertyNames, 4 * game::kDisplayPropertyCount);
    Claim(game::kDisplayPropertyTexts, game::kDisplayPropertyTextsEnd - game::kDisplayPropertyTexts);
    game::WriteDisplayPropertyNames();
    game::WriteUnnamedInstanceFormat();
    Claim(game::kBuiltinObjectClass, 0x1000);  // the base and the four classes of the globals
    Claim(game::kUiScriptDataBlock, 0x500);  // with the display class's routine table
    Claim(game::kPresetNameTable, 4 * game::kPresetNameCount);
    Claim(game::kKeyObjectName, 16);
    Claim(game::kPathSeparatorText, 2);
    Claim(game::kEmptyImageText, 1);
    game::WriteBuiltinObjectClassTable();
    game::WriteBuiltinTypeName();
    game::WriteScriptGlobalClassTables();
    game::WritePresetNames();
    game::WriteGlobalObjectNames();
    game::WritePathTexts();
    // The built-in objects' routine tables, member tables and image data.
    Claim(game::kMathRoutineTable, game::kMathRoutineTableEnd - game::kMathRoutineTable);
    Claim(game::kKeyHandlerTable, game::kKeyHandlerTableEnd - game::kKeyHandlerTable);
    Claim(game::kNativeHandlerTable, game::kNativeHandlerTableEnd - game::kNativeHandlerTable);
    Claim(game::kMathMemberTable, game::kMathMemberTableGuard + 4 - game::kMathMemberTable);
    Claim(game::kKeyMemberTable, game::kKeyMemberTableGuard + 4 - game::kKeyMemberTable);
    Claim(game::kKeyUpHandlerName, game::kKeyHandlerNamesEnd - game::kKeyUpHandlerName);
    Claim(game::kMathSharedConstantsFirst, game::kMathSharedConstantsEnd - game::kMathSharedConstantsFirst);
    Claim(game::kMathRandomScale, 4);
    Claim(game::kMathZero, 4);
    Claim(game::kMathRoundHalf, 4);
    Claim(game::kMathPi, 4);
    Claim(game::kMovieSignatureText, game::kMovieSignatureTextEnd - game::kMovieSignatureText);
    game::WriteMathRoutineTable();
    game::WriteKeyHandlerTable();
    game::WriteNativeHandlerTable();
    Claim(game::kSoundHandlerTable, game::kSoundHandlerTableEnd - game::kSoundHandlerTable);
    game::WriteDisplayRoutineTable();
    game::WriteSoundHandlerTable();
    Claim(game::kColourWriteScale, 4);
    WriteBuiltinObjectImageData();
    Claim(kPlayer, 0x400);
    Claim(kTopRef, 8);
    Claim(kMemberScratch, 56);
    GiveSymbolNames(kPlayer, kSymbolTexts, names);
    const uint32_t block = game::PoolAlloc(game::kScriptContextSize);
    rex::Store<uint32_t>(block, game::kScriptContextSize);
    context_ = game::ConstructScriptContext(block + 4);
    game::ContextAt(context_)->classTable = game::kScriptContextClass;
    game::ContextAt(context_)->movie = kPlayer;
  }

  game::ScriptSlotResult Slot(game::ScriptContextSlot slot, std::initializer_list<uint32_t> words = {},
                              double f1 = 0.0) {
    return game::CallScriptSlot(context_, slot, words, f1);
  }
  void PushInt(int32_t i) { Slot(game::ScriptContextSlot::PushInteger, {uint32_t(i)}); }
  void PushNum(double x) { Slot(game::ScriptContextSlot::PushNumber, {}, x); }
  void PushBool(bool b) { Slot(game::ScriptContextSlot::PushBoolean, {b ? 1u : 0u}); }
  void PushUndef() { Slot(game::ScriptContextSlot::PushUndefined); }
  // A string value of the text, pushed.
  void PushText(std::string_view text) {
    NewString(kScratchString, text);
    game::PushNewValue(context_, game::NewStringValue(kScratchString));
    game::PoolStringTidy(kScratchString, 1, 0);
  }

  // Member of an object by name, held (at HeldRef) until the next call.
  uint32_t Get(uint32_t object, std::string_view name) {
    game::ReleaseSharedRef(HeldRef());
    WriteString(kMemberText, name);
    game::MakeScriptName(kMemberScratch, context_, kMemberText);
    rex::CallGuest(game::ValueRoutine(object, game::ValueSlot::GetMember), HeldRef(), object, kMemberScratch);
    return rex::Load<uint32_t>(HeldRef());
  }
  // Sets an object's member to a fresh value (the member holds it).
  void Set(uint32_t object, std::string_view name, uint32_t value) {
    WriteString(kMemberText, name);
    game::MakeScriptName(kMemberScratch + 16, context_, kMemberText);
    game::InitSharedRef(kMemberScratch + 32, value);
    rex::CallGuest(game::ValueRoutine(object, game::ValueSlot::SetMember), object, kMemberScratch + 16,
                   kMemberScratch + 32);
  }
  static constexpr uint32_t HeldRef() { return kMemberScratch + 48; }

  uint32_t Depth() const { return game::StackCount(context_); }
  // The node of the entry `down` below the top (0: the top).
  uint32_t EntryNode(uint32_t down = 0) const {
    uint32_t node = rex::Load<uint32_t>(rex::Load<uint32_t>(Stack() + 4) + 4);
    for (uint32_t i = 0; i < down; ++i) node = rex::Load<uint32_t>(node + 4);
    return node;
  }
  uint32_t Entry(uint32_t down = 0) const { return rex::Load<uint32_t>(EntryNode(down) + 8); }
  uint32_t EntryCount(uint32_t down = 0) const {
    const uint32_t cell = rex::Load<uint32_t>(EntryNode(down) + 12);
    return cell == 0 ? 0 : rex::Load<uint32_t>(cell);
  }
  int32_t Kind(uint32_t value) const { return game::KindOf(value); }
  int32_t IntegerIn(uint32_t value) const { return rex::Load<int32_t>(value + 8); }
  float NumberIn(uint32_t value) const { return rex::Load<float>(value + 8); }
  uint8_t BooleanIn(uint32_t value) const { return rex::Load<uint8_t>(value + 8); }
  std::string TextIn(uint32_t value) const { return game::ScriptStringText(value); }
  // The top entry's text form.
  std::string TopText() const { return std::string(rex::GuestStringView(game::TopOperandText(context_))); }
  uint32_t Stack() const { return game::OperandStack(context_); }
  uint32_t CountOfCell(uint32_t ref) const {
    const uint32_t cell = rex::Load<uint32_t>(ref + 4);
    return cell == 0 ? 0 : rex::Load<uint32_t>(cell);
  }
  static constexpr uint32_t kScratchString = 0x4D003000;
  static constexpr uint32_t kMemberScratch = 0x4D003100;  // keys, a value and the held reference
  static constexpr uint32_t kMemberText = 0x4D003200;

  uint32_t context_ = 0;
};

}  // namespace vk8test
