// The screen passes of the pass manager's five pass groups and its exposure
// passes, as the graphics manager's pass entry points reach them: each takes
// the pass object (or the manager) first.
//
// This build has no screen passes yet. The closing steps that only restore
// device state and targets, and the scene-target step of group 3, are
// built; every other pass draws nothing and says so in the log
// ("[stand-in]"): the first call of each at info level, every later one at
// debug level, each with its pass object and arguments.
// Render thread only.
#pragma once

#include <cstdint>

namespace game {

// Pass group 1, the constant filter pass: set-up for n views, the draw of
// view i with its seven constant registers, and the end, which sets alpha
// blending, alpha test and depth test to 1 and sampler 0's magnification and
// minification filters to 1 (linear).
void BeginConstantFilterPass(uint32_t record, uint32_t view_count);
void DrawConstantFilterPass(uint32_t record, uint32_t view, uint32_t constants);
void EndConstantFilterPass(uint32_t record);

// Pass group 2, the glow pass: set-up, the draw of view i with its
// GlowRecord, and the end: the states of EndConstantFilterPass, then the
// current targets bound again (RebindCurrentTargets).
void BeginGlowPass(uint32_t record, uint32_t view_count);
void DrawGlowPass(uint32_t record, uint32_t view, uint32_t glow);
void EndGlowPass(uint32_t record);

// Pass group 3, the view composite pass: the set-up, and through the
// manager its draw (RunPassC) and its end (RunPassA: the scene targets made
// current with SetRenderTargetSet).
void SetUpViewCompositePass(uint32_t record, uint32_t view_count);
void RunPassA(uint32_t manager);
void RunPassC(uint32_t manager, uint32_t view, uint32_t params);

// Pass group 4, the textured layer pass: set-up and the draw of view i with
// its LayerSet.
void SetUpTexturedLayerPass(uint32_t record, uint32_t view_count);
void DrawTexturedLayerPass(uint32_t record, uint32_t view, uint32_t layers);

// The exposure pass of view `index` (0 to 3, unsigned); any other index
// returns at once.
void RunPassMain(uint32_t manager, uint32_t index, uint32_t params);
// Pass group 5, the tinted disc in `colour` with three float parameters.
void RunPassB(uint32_t manager, uint32_t colour, float a, float b, float c);

}  // namespace game
