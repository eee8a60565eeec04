// The screen-pass entry points of the 3D views: each takes the pass manager
// (PassManagerInstance; RunPassToTarget the PassManagerOwner of the render
// globals), puts it or one of its pass objects first, its own arguments
// after it, and continues in the manager's pass. A manager pointer of 0
// hands 0 on as the pass object. Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Pass group 1.
void RunPassFromResource(uint32_t a0);
void RunPassStateA();
void RunPassIndexedA(uint32_t a0, uint32_t a1);
// Pass group 2.
void RunPassToTarget(uint32_t a0);
void RunPassDepth();
void RunPassConstantTable(uint32_t a0, uint32_t a1);
// Pass group 3.
void RunPassSelectTargets(uint32_t a0);
void RunPassForwardA();
void RunPassForwardC(uint32_t a0, uint32_t a1);
// Pass group 4; RunPassEmptyA does nothing.
void RunPassParams(uint32_t a0);
void RunPassEmptyA();
void RunPassTwoTargets(uint32_t a0, uint32_t a1);
// Does nothing.
void RunPassEmptyB();
// The exposure pass of view a0 (0 to 3; any other value runs nothing).
void RunPassMainWrapper(uint32_t a0, uint32_t a1);
// Pass group 5 with three float arguments.
void RunPassForwardB(uint32_t a0, float f1, float f2, float f3);

}  // namespace game
