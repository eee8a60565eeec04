// Script function calls as the movie player makes them, through
// CallScriptSlot: a function of two arguments and four registers called
// through slot 56 and returned through slot 65 (its body a push). Reports
// calls per second and the share of a 1/60 s frame that 1,000 calls take
// ("frame_share_1k"); a member read through a built-in provider likewise.
#include <benchmark/benchmark.h>

#include "game/ui_runtime/script_context_base.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/function_objects.h"
#include "game/ui_script/script_calls.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_object.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "game/ui_movie_player/movie_records.h"
#include "rex/memory.h"
#include "script_runtime_setup.h"

namespace {

using S = game::ScriptContextSlot;
constexpr uint32_t kPlayer = 0x4D000000;
constexpr uint32_t kTexts = 0x4D001000;

uint32_t NewContext() {
  rex::InitializeGuestMemory();
  vk8test::InstallScriptRuntime();
  game::InitPool(game::kUiPoolSize);
  rex::WriteGuestString(kTexts, "f");
  rex::WriteGuestString(kTexts + 8, "Math");
  // The player's kind-7 names: "f" alone (its view's name table 7).
  rex::Store<uint32_t>(kTexts + 0x40, kTexts);
  const uint32_t table = kPlayer + game::kPlayerViewOffset + offsetof(game::MovieDefinitionView, nameTables) +
                         12 * uint32_t(game::kScriptNameSymbols);
  rex::Store<uint32_t>(kPlayer + game::kPlayerViewOffset, 0);
  rex::Store<uint32_t>(table, kTexts + 0x40);
  rex::Store<uint32_t>(table + 4, kTexts + 0x44);
  rex::Store<uint32_t>(table + 8, 1);
  const uint32_t block = game::PoolAlloc(game::kScriptContextSize);
  rex::Store<uint32_t>(block, game::kScriptContextSize);
  const uint32_t context = game::ConstructScriptContext(block + 4);
  game::ContextAt(context)->classTable = game::kScriptContextClass;
  game::CreateScriptGlobals(context, kPlayer);
  return context;
}

void Finish(uint32_t context) {
  game::DeleteScriptContext(context, 1);
  game::ShutdownPool();
}

void Report(benchmark::State& state, double per_iteration_share) {
  const double n = double(state.iterations());
  state.counters["calls_per_second"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  // Seconds per call times the count, over 1/60 s.
  state.counters["frame_share_1k"] =
      benchmark::Counter(n / (per_iteration_share * 60.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void CallAndReturn(benchmark::State& state) {
  const uint32_t context = NewContext();
  // f(a, b) with four registers (a and b in registers 1 and 2), bound in
  // the global object under symbol 0 ("f").
  rex::Store<int32_t>(kTexts + 0x100, -1);
  rex::Store<int32_t>(kTexts + 0x104, -2);
  const uint32_t global = game::ContextAt(context)->global.object;
  {
    game::ScriptLocals local(2);
    const uint32_t block = game::PoolAlloc(game::kScriptFunctionBlockSize);
    rex::Store<uint32_t>(block, game::kScriptFunctionBlockSize);
    game::InitSharedRef(local[0], game::ConstructScriptFunction(block + 4, context, 0x100, 2, 4, 0, kTexts + 0x100));
    const uint32_t key = kTexts + 0x200;
    game::MakeScriptName(key, context, kTexts);
    game::CopySharedRef(local[1], local[0]);
    game::ObjectSetMember(global, key, local[1]);
    game::SharedRefAt(local[1])->object = 0;
    game::SharedRefAt(local[1])->countCell = 0;
  }
  for (auto _ : state) {
    game::CallScriptSlot(context, S::PushInteger, {2});
    game::CallScriptSlot(context, S::PushInteger, {1});
    game::CallScriptSlot(context, S::PushInteger, {2});
    game::CallScriptSlot(context, S::PushStringConstant, {0});
    game::CallScriptSlot(context, S::ScriptContextCallFunction, {0x40});
    game::CallScriptSlot(context, S::PushInteger, {7});  // the body
    game::CallScriptSlot(context, S::ReturnFromFunction, {1});
    game::DropTop(context);
  }
  Report(state, 1000.0);
  Finish(context);
}
BENCHMARK(CallAndReturn);

void MemberThroughBuiltinProvider(benchmark::State& state) {
  const uint32_t context = NewContext();
  rex::WriteGuestString(kTexts + 0x300, "PI");
  for (auto _ : state) {
    game::PushNewValue(context, game::NewStringValueFromText(kTexts + 8));
    game::CallScriptSlot(context, S::GetVariable);
    game::PushNewValue(context, game::NewStringValueFromText(kTexts + 0x300));
    game::CallScriptSlot(context, S::ScriptContextGetMember);
    game::DropTop(context);
  }
  Report(state, 1000.0);
  Finish(context);
}
BENCHMARK(MemberThroughBuiltinProvider);

}  // namespace

BENCHMARK_MAIN();
