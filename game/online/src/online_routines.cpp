/*
 * Puts initialiser routines and the exit routines paired with them into one constant table, and
 * registers that table with the function table builder it is given. None of the routines runs
 * here; one added to the table is registered by the same call.
 */
#include "game/online/online_routines.h"

#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/support/class_table.h"

namespace game {

namespace {

constexpr ClassSlot kInitialiserRoutines[] = {MakeClassSlot<&StatsViewInitialiser>(),
                                              MakeClassSlot<&StatsViewExitRoutine>(),
                                              MakeClassSlot<&LiveSessionInitialiser>(),
                                              MakeClassSlot<&LiveSessionExitRoutine>(),
                                              MakeClassSlot<&StatsWriteParamsInitialiser>(),
                                              MakeClassSlot<&StatsWriteParamsExitRoutine>()};

}  // namespace

void RegisterOnlineServicesRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kInitialiserRoutines);
}

}  // namespace game
