// Script context operations as the movie player calls them, through
// CallScriptSlot: push, push, add, store register, pop (one step: five
// operations). Reports operations per second and the share of a 1/60 s
// frame that 10,000 operations take ("frame_share_10k").
#include <benchmark/benchmark.h>

#include "game/ui_runtime/script_context_base.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_script/script_context.h"
#include "game/ui_script/script_slots.h"
#include "game/ui_script/script_stack.h"
#include "rex/memory.h"
#include "script_runtime_setup.h"

namespace {

using S = game::ScriptContextSlot;

void PushAddStorePop(benchmark::State& state) {
  rex::InitializeGuestMemory();
  vk8test::InstallScriptRuntime();
  game::InitPool(game::kUiPoolSize);
  const uint32_t block = game::PoolAlloc(game::kScriptContextSize);
  rex::Store<uint32_t>(block, game::kScriptContextSize);
  const uint32_t context = game::ConstructScriptContext(block + 4);
  game::ContextAt(context)->classTable = game::kScriptContextClass;
  int32_t i = 0;
  for (auto _ : state) {
    game::CallScriptSlot(context, S::PushInteger, {uint32_t(i++)});
    game::CallScriptSlot(context, S::PushInteger, {3});
    game::CallScriptSlot(context, S::AddOperator);
    game::CallScriptSlot(context, S::StoreRegister, {1});
    game::DropTop(context);
  }
  const double operations = double(state.iterations()) * 5;
  state.counters["operations_per_second"] = benchmark::Counter(operations, benchmark::Counter::kIsRate);
  // Seconds per operation (the rate's inverse) times 10,000, over 1/60 s.
  state.counters["frame_share_10k"] =
      benchmark::Counter(operations / (10000.0 * 60.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  game::ForgetScriptContextState(context);
  game::ShutdownPool();
}
BENCHMARK(PushAddStorePop);

}  // namespace

BENCHMARK_MAIN();
