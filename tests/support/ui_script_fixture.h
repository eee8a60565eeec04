// Shared test support of the UI script runtime: a UI pool, the value class
// tables, a fake movie player whose kind-7 symbol table holds the texts a
// test gives, a script context on it (its lists and maps constructed), and
// plain script objects whose members (slot 13) a test sets by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <algorithm>

#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_value.h"
#include "ui_pool_fixture.h"

namespace vk8test {

class UiScriptTest : public UiPoolTest {
 protected:
  static constexpr uint32_t kPlayer = 0x4E000000;
  static constexpr uint32_t kContext = 0x4E001000;
  static constexpr uint32_t kSymbolTexts = 0x4E002000;
  static constexpr uint32_t kObjectTable = 0x4E003000;
  static constexpr uint32_t kObjects = 0x4E004000;   // plain objects, 32 bytes apart
  static constexpr uint32_t kMemberRefs = 0x4E006000;  // the references the objects hold
  static constexpr uint32_t kScratchKey = 0x4E008000;
  static constexpr uint32_t kScratchString = 0x4E008100;

  // `names`: the player's kind-7 symbols (sorted by the registration).
  void SetUpScript(std::vector<std::string> names, uint32_t pool_bytes = 0x40000) {
    MakePool(pool_bytes);
    WriteValueClasses();
    Claim(kPlayer, 0x400);
    Claim(kContext, game::kScriptContextSize);
    GiveSymbolNames(kPlayer, kSymbolTexts, names);
    auto c = game::ContextAt(kContext);
    c->classTable = game::kScriptContextClass;
    c->movie = kPlayer;
    game::TreeConstruct41(kContext + offsetof(game::ScriptContext, internedNames));
    game::InitRefList(kContext + offsetof(game::ScriptContext, operandStack));
    game::InitRefList(kContext + offsetof(game::ScriptContext, scopeChain));
    game::TreeConstruct41(kContext + offsetof(game::ScriptContext, displayObjects));
    game::InitRefList(kContext + offsetof(game::ScriptContext, pendingActions));
    for (uint32_t k = 0; k < game::kPresetNameCount; ++k) {
      c->presetNames[k].symbolIndex = -1;  // no preset names unless a test sets them
    }
    const uint32_t get = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ++lookups_[ctx.r4.u32];
      const uint32_t result = ctx.r3.u32;
      rex::Store<uint32_t>(result, 0);
      rex::Store<uint32_t>(result + 4, 0);
      const auto found = members_.find({ctx.r4.u32, KeyId(ctx.r5.u32)});
      if (found != members_.end()) game::CopySharedRef(result, found->second);
    });
    const uint32_t kind = fakes_.AddAnywhere([](rex::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 8; });
    const uint32_t destroy = fakes_.AddAnywhere([](rex::PPCContext&, uint8_t*) {});
    WriteSlots(kObjectTable, {{0, destroy}, {6, kind}, {13, get}});
  }

  // A plain script object (its class answers members by name).
  uint32_t NewObject() {
    const uint32_t object = kObjects + 32 * objects_++;
    WriteBE<uint32_t>(object, kObjectTable);
    WriteBE<uint32_t>(object + 4, 0);
    return object;
  }
  // Gives an object a member: the key as MakeScriptNameFromString makes it,
  // the object holding one reference to the value.
  void SetMember(uint32_t object, std::string_view name, uint32_t value) {
    const uint32_t ref = kMemberRefs + 8 * member_refs_++;
    Claim(ref, 8);
    game::InitSharedRef(ref, value);
    members_[{object, KeyId(MakeKey(name))}] = ref;
  }
  // A name key for a text made against the test's context (at the scratch
  // key; copy it before making another).
  uint32_t MakeKey(std::string_view text) {
    Claim(kScratchKey, 16);
    NewString(kScratchString, text);
    game::MakeScriptNameFromString(kScratchKey, kContext, kScratchString);
    game::PoolStringTidy(kScratchString, 1, 0);
    return kScratchKey;
  }
  // A reference cell in test memory holding the object (count 1).
  uint32_t HoldIn(uint32_t field, uint32_t object) {
    game::InitSharedRef(field, object);
    return field;
  }
  uint32_t CountOf(uint32_t object) const {
    for (const auto& [key, ref] : members_) {
      if (rex::Load<uint32_t>(ref) == object) return rex::Load<uint32_t>(rex::Load<uint32_t>(ref + 4));
    }
    return 0;
  }
  // Pushes a reference at the back of a pool list of references.
  void PushBack(uint32_t list, uint32_t ref) {
    const uint32_t head = rex::Load<uint32_t>(list + 4);
    const uint32_t node = game::NewPoolPair(list, head, rex::Load<uint32_t>(head + 4), ref);
    game::ListIncreaseSize(list, 1);
    rex::Store<uint32_t>(head + 4, node);
    rex::Store<uint32_t>(rex::Load<uint32_t>(node + 4), node);
  }

  std::map<uint32_t, int> lookups_;

 private:
  // What makes two keys equal: the index, or the interned text's address.
  static uint64_t KeyId(uint32_t key) {
    const int32_t index = rex::Load<int32_t>(key + 4);
    return index != -1 ? uint64_t(uint32_t(index)) : (uint64_t{1} << 32) | rex::Load<uint32_t>(key + 12);
  }

  std::map<std::pair<uint32_t, uint64_t>, uint32_t> members_;
  uint32_t objects_ = 0;
  uint32_t member_refs_ = 0;
};

}  // namespace vk8test
