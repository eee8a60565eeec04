/*
 * Thin entry points that look up the pass manager and forward their arguments to one of its groups
 * 1 to 4 or to the manager itself. They keep no state of their own, so the manager must exist
 * before any that uses it is called.
 */
#include "game/graphics_device/pass_entry_points.h"

#include "game/common/common.h"
#include "game/graphics_device/render_globals.h"
#include "game/render_queue/pass_groups.h"
#include "game/render_queue/pass_manager.h"

namespace game {

namespace {

// Read anew on every call, so a manager made later or replaced is picked up.
uint32_t Manager() { return Load<uint32_t>(kPassManagerInstance); }

// The empty entry of pass group 4.
void ForwardEmptyPass(uint32_t) { NoOp(); }

}  // namespace

void RunPassFromResource(uint32_t a0) { BeginConstantFilterPass(PassGroupOf(Manager(), 1), a0); }
void RunPassStateA() { EndConstantFilterPass(PassGroupOf(Manager(), 1)); }
void RunPassIndexedA(uint32_t a0, uint32_t a1) { DrawConstantFilterPass(PassGroupOf(Manager(), 1), a0, a1); }

// Takes the manager from the globals' owner field, unlike its neighbours, so it depends on
// InitGraphicsManager having stored it there.
void RunPassToTarget(uint32_t a0) { BeginGlowPass(PassGroupOf(GraphicsGlobals()->PassManagerOwner, 2), a0); }
void RunPassDepth() { EndGlowPass(PassGroupOf(Manager(), 2)); }
void RunPassConstantTable(uint32_t a0, uint32_t a1) { DrawGlowPass(PassGroupOf(Manager(), 2), a0, a1); }

void RunPassSelectTargets(uint32_t a0) { SetUpViewCompositePass(PassGroupOf(Manager(), 3), a0); }
void RunPassForwardA() { RunPassA(Manager()); }
void RunPassForwardC(uint32_t a0, uint32_t a1) { RunPassC(Manager(), a0, a1); }

void RunPassParams(uint32_t a0) { SetUpTexturedLayerPass(PassGroupOf(Manager(), 4), a0); }
void RunPassEmptyA() { ForwardEmptyPass(PassGroupOf(Manager(), 4)); }
void RunPassTwoTargets(uint32_t a0, uint32_t a1) { DrawTexturedLayerPass(PassGroupOf(Manager(), 4), a0, a1); }

// Touches neither the manager nor a group, so it can run before either exists.
void RunPassEmptyB() { NoOp(); }
void RunPassMainWrapper(uint32_t a0, uint32_t a1) { RunPassMain(Manager(), a0, a1); }
void RunPassForwardB(uint32_t a0, float f1, float f2, float f3) { RunPassB(Manager(), a0, f1, f2, f3); }

}  // namespace game
