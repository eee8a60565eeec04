// The UI script runtime's built-in objects as a scripted movie's creation
// leaves them: a context with its globals, the native-function object on a
// recording NativeTarget, a root display object with its script object, and
// helpers that read members and call methods through the context's member
// operations as scripts do.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "console/random.h"
#include "game/ui_movie_player/display_object.h"
#include "game/ui_movie_player/display_objects.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/builtin_object.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/key_object.h"
#include "game/ui_script/math_object.h"
#include "game/ui_script/native_functions.h"
#include "game/ui_script/script_calls.h"
#include "script_context_fixture.h"

namespace vk8test {


// An argument as a script pushes it.
struct Undefined {};
using Arg = std::variant<int32_t, double, std::string, Undefined>;

// A context with its globals and the native-function object, as the movie
// player's creation of a scripted movie leaves it.
class ScriptBuiltins : public ScriptContextTest {
 protected:
  static constexpr uint32_t kRefs = 0x4D060000;
  static constexpr uint32_t kText = 0x4D061000;
  static constexpr uint32_t kTarget = 0x4D062000;       // the NativeTarget object
  static constexpr uint32_t kTargetClass = 0x4D062100;  // its 19 slots
  static constexpr uint32_t kHandle = 0x4D062200;       // the UI movie handle
  static constexpr uint32_t kExecutor = 0x4D062300;
  static constexpr uint32_t kDisplays = 0x4D070000;

  void SetUp() override {
    ScriptContextTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMoviePlayerRoutines);
    SetUpContext({"alpha", "beta"});
    Claim(kRefs, 0x1000);
    Claim(kText, 0x1000);
    Claim(kTarget, 4);
    Claim(kTargetClass, 4 * game::kNativeTargetSlotCount);
    Claim(kHandle, game::kUiMovieHandleSize);
    Claim(kExecutor, 16);
    WriteBE<uint32_t>(kTarget, kTargetClass);
    for (uint32_t k = 1; k < game::kNativeTargetSlotCount; ++k) {
      WriteBE<uint32_t>(kTargetClass + 4 * k, fakes_.AddAnywhere([this, k](rex::PPCContext& ctx, uint8_t*) {
        calls_.push_back({k, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, float(ctx.f1.f64),
                          TextAt(ctx.r4.u32), TextAt(ctx.r5.u32), TextAt(ctx.r6.u32)});
        ctx.r3.u64 = 0x1234;
        ctx.f1.f64 = 0.1;
      }));
    }
    auto c = game::ContextAt(context_);
    c->nativeTarget = kTarget;
    c->movieObject = kHandle;
    game::CreateMovieScriptContext(context_, kPlayer);
    root_ = NewDisplay(0, 0);
    Slot(game::ScriptContextSlot::CreateDisplayScriptObject, {root_});
    Slot(game::ScriptContextSlot::BeginActionBlock, {root_});
    base_depth_ = Depth();
  }

  struct NativeCall {
    uint32_t slot, r3, r4, r5, r6;
    float f1;
    std::string text;  // what r4 names while the call runs (when it is a text)
    std::string text5, text6;  // what r5 and r6 name
  };
  std::string TextAt(uint32_t address) const {
    if (address < 0x10000u || address >= 0xE0000000u) return {};
    return std::string(rex::GuestStringView(address).substr(0, 64));
  }

  uint32_t NewDisplay(uint32_t n, uint32_t parent) {
    const uint32_t d = kDisplays + game::kDisplayObjectSize * n;
    Claim(d, game::kDisplayObjectSize);
    game::DisplayObjectAt(d)->parent = parent;
    game::DisplayObjectAt(d)->id = -1;
    for (auto& slot : game::DisplayObjectAt(d)->eventSlots) slot = -1;  // no blocks, as constructed
    return d;
  }
  uint32_t Global() const { return rex::Load<uint32_t>(context_ + offsetof(game::ScriptContext, global)); }
  void Push(const Arg& a) {
    if (const auto* i = std::get_if<int32_t>(&a)) {
      PushInt(*i);
    } else if (const auto* x = std::get_if<double>(&a)) {
      PushNum(*x);
    } else if (const auto* t = std::get_if<std::string>(&a)) {
      PushText(*t);
    } else {
      PushUndef();
    }
  }
  // object.method(args...) through the context's method call, the object
  // given by a reference that holds it; the result is left on the stack
  // (Entry()).
  void CallOn(uint32_t ref, std::string_view method, const std::vector<Arg>& args) {
    while (Depth() > base_depth_) game::DropTop(context_);
    for (auto it = args.rbegin(); it != args.rend(); ++it) Push(*it);
    PushInt(int32_t(args.size()));
    game::PushRef(context_, ref);
    PushText(method);
    Slot(game::ScriptContextSlot::ScriptContextCallMethod, {0x55});
    ASSERT_EQ(Depth(), base_depth_ + 1) << method;
  }
  // A global's member read through the context's member operation.
  void Read(std::string_view global, std::string_view member) {
    while (Depth() > base_depth_) game::DropTop(context_);
    Get(Global(), global);
    game::PushRef(context_, HeldRef());
    PushText(member);
    Slot(game::ScriptContextSlot::ScriptContextGetMember);
    ASSERT_EQ(Depth(), base_depth_ + 1) << member;
  }
  void CallGlobal(std::string_view global, std::string_view method, const std::vector<Arg>& args) {
    Get(Global(), global);
    CallOn(HeldRef(), method, args);
  }
  float Number() const { return NumberIn(Entry()); }

  uint32_t root_ = 0;
  uint32_t base_depth_ = 0;
  std::vector<NativeCall> calls_;
};

}  // namespace vk8test
