/*
 * Answers the calls of the graphics frame with a log message and touches no device state, target
 * or parameter block. Each routine owns a function-local static, so its logging state is separate
 * from the others' and lasts across calls. Three of the sprite routines also have guest addresses,
 * which RegisterFrameStepRoutines ties to adapters in the function table; that has to happen
 * before anything calls them through the table.
 */
#include "game/graphics_device/frame_steps.h"

#include "game/support/stand_in.h"

namespace game {

namespace {

// Passed with every message, so that all of them appear under one service name.
constexpr const char* kService = "graphics frame";

}  // namespace

void SetRenderTargetSet() {
  static StandInOnce once;
  once.Log(kService, "SetRenderTargetSet: no targets bound");
}

void RestoreDepthSurface() {
  static StandInOnce once;
  once.Log(kService, "RestoreDepthSurface: no depth surface bound");
}

// The parameters are unnamed because their values are ignored; their types and number still fix
// how callers pass them.
void ApplyGameViewport(uint32_t, uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "ApplyGameViewport: no viewport set");
}

// Gives 0 whatever the threshold is, so no caller sees a sign of a presented frame.
int32_t DrawCompositeStage(double) {
  static StandInOnce once;
  once.Log(kService, "DrawCompositeStage: nothing composed");
  return 0;
}

// The first parameter is a byte, so a wider argument is cut to its low eight bits before it
// arrives: 0x100 becomes 0.
void DrawTargetCopy(uint8_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawTargetCopy: no target copied");
}

void DrawFrameOverlay(uint8_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawFrameOverlay: no frame composed or presented");
}

void SetPassRenderStateC(uint32_t) {
  static StandInOnce once;
  once.Log(kService, "SetPassRenderStateC: no cull mode set");
}

void ResolveDisplayTarget() {
  static StandInOnce once;
  once.Log(kService, "ResolveDisplayTarget: nothing resolved");
}

// None of the ten arguments is stored, so the screen filter parameters keep the values they had
// before the command.
void ExecParameterBlockCommand(uint32_t, uint8_t, uint8_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                               uint32_t) {
  static StandInOnce once;
  once.Log(kService, "ExecParameterBlockCommand: screen filter parameters not kept");
}

void DrawSpriteGroupA(uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawSpriteGroupA: nothing drawn");
}

void DrawSpriteGroupB(uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawSpriteGroupB: nothing drawn");
}

void DrawSpriteGroupC(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawSpriteGroupC: nothing drawn");
}

// Reached through the function table as well as directly. The adapter is instantiated from this
// signature, so a change to the parameter list also changes what guest callers must pass.
void DrawSpriteGroupD(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawSpriteGroupD: nothing drawn");
}

void DrawSpriteGroupE(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawSpriteGroupE: nothing drawn");
}

void DrawSpriteGroupF(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  static StandInOnce once;
  once.Log(kService, "DrawSpriteGroupF: nothing drawn");
}

void ExecRenderStateCommand28() {
  static StandInOnce once;
  once.Log(kService, "ExecRenderStateCommand28: no states set");
}

void ExecRenderStateCommand29() {
  static StandInOnce once;
  once.Log(kService, "ExecRenderStateCommand29: no states set");
}

void ExecRenderStateCommand30() {
  static StandInOnce once;
  once.Log(kService, "ExecRenderStateCommand30: no states set");
}

void ExecRenderStateCommand31() {
  static StandInOnce once;
  once.Log(kService, "ExecRenderStateCommand31: no states set");
}

void ExecFullscreenQuadCommand() {
  static StandInOnce once;
  once.Log(kService, "ExecFullscreenQuadCommand: nothing drawn");
}

// The address is derived from the routine itself through the template argument, so callers and the
// registration below get the same value without a number kept by hand.
uint32_t DrawSpriteGroupDAddress() { return rex::HostRoutineAddress<&DrawSpriteGroupD>(); }
uint32_t DrawSpriteGroupEAddress() { return rex::HostRoutineAddress<&DrawSpriteGroupE>(); }
uint32_t DrawSpriteGroupFAddress() { return rex::HostRoutineAddress<&DrawSpriteGroupF>(); }

// Each address must be paired with the adapter of the same routine; a mixed pair would run another
// routine with the wrong number of arguments, as D and E take six and five. Groups A, B and C
// aren't added here.
void RegisterFrameStepRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(DrawSpriteGroupDAddress(), &rex::GuestAdapter<&DrawSpriteGroupD>);
  builder.Add(DrawSpriteGroupEAddress(), &rex::GuestAdapter<&DrawSpriteGroupE>);
  builder.Add(DrawSpriteGroupFAddress(), &rex::GuestAdapter<&DrawSpriteGroupF>);
}

}  // namespace game
