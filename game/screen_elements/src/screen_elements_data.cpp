/*
 * Fills guest memory with the constants that the screen element, layout and HUD widget routines
 * load at run time, and enters those routines in the function table. WriteScreenElementImageData
 * drives the data side, calling the layout writer and then the HUD widget writer; the fade step
 * has a writer of its own that this call does not include. RegisterScreenElementRoutines drives
 * the other side and passes one builder on to the layout and HUD widget registrations.
 */
#include "game/screen_elements/screen_elements_data.h"

#include <numbers>

#include "game/screen_elements/fade_overlay.h"
#include "game/screen_elements/hud_widgets.h"
#include "game/screen_elements/screen_element.h"
#include "game/screen_elements/screen_layout.h"
#include "widgets_internal.h"

namespace game {

namespace {

void WriteLayoutImageData() {
  // Degrees to radians: the animation routines take angles in degrees and multiply by this before
  // a sine or cosine, so 90 becomes pi / 2.
  Store<float>(kAngleFactor, std::numbers::pi_v<float> / 180.0f);
  Store<float>(kLayoutColourScale, 1.0f / 255.0f);
  Store<float>(kDialHubFactor, 0.5f);
  // Quarter turns: one triangle of the fan per quarter.
  for (uint32_t q = 0; q < 4; ++q) Store<float>(kDialSectorBounds + 4 * q, float(q + 1) * std::numbers::pi_v<float> / 2);
  Store<float>(kDialTickSpacing, 10.0f);
  Store<float>(kGlowDecay, 0.9f);
  Store<float>(kSlideOut1, 40.0f);
  Store<float>(kSlideShared, 24.0f);
  // Sliding back, sprite 1 runs from Out1 - Out1 / 30 to its base: Back1 = -Out1.
  Store<float>(kSlideBack1, -40.0f);
  const int32_t frames[3] = {5, 5, 4};
  for (uint32_t k = 0; k < 3; ++k) Store<int32_t>(kRollStepFrames + 4 * k, frames[k]);
  // Name i starts kLayoutGroupNameBytes * i past the first. The HUD widget data begins right after
  // the last slot, so the count and the slot size cannot change without moving it.
  for (uint32_t i = 0; i < kLayoutGroupNameCount; ++i) {
    rex::WriteGuestString(kLayoutGroupNames + kLayoutGroupNameBytes * i, kLayoutGroupNameTexts[i]);
  }
}

}  // namespace

void WriteScreenElementImageData() {
  // AnimateElementTransform also loads this factor as the swing of its second pulse, so a new
  // value would change that animation too.
  Store<float>(kElementCentreFactor, 0.5f);
  Store<float>(kOverlayRight, 1280.0f);
  Store<float>(kOverlayBottom, 720.0f);
  WriteLayoutImageData();
  widgets::WriteHudWidgetConstants();
  // Over a second (3000 units at 50 a frame) the alpha falls from 255 to 0
  // for a fade from black, and rises from 0 to 255 for a held fade to black.
  Store<float>(kFadeStartRate, -255.0f);
  Store<float>(kFadeHeldRate, 255.0f);
}

// The two fade rates rest on this step: 3000 / 50 = 60 frames for a full fade.
void WriteFadeStepConstant() { Store<float>(kFadeStepConstant, 50.0f); }

void RegisterScreenElementRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kReleaseElementBuffersAddress, &rex::GuestAdapter<&ReleaseElementBuffers>);
  builder.Add(kLookupElementResourcesAddress, &rex::GuestAdapter<&LookupElementResources>);
  builder.Add(kBindElementDataAddress, &rex::GuestAdapter<&BindElementData>);
  builder.Add(kReleaseElementEntriesAddress, &rex::GuestAdapter<&ReleaseElementEntries>);
  builder.Add(kFindElementEntryByNameAddress, &rex::GuestAdapter<&FindElementEntryByName>);
  builder.Add(kDrawElementRectAddress, &rex::GuestAdapter<&DrawElementRect>);
  builder.Add(kDrawElementIfVisibleAddress, &rex::GuestAdapter<&DrawElementIfVisible>);
  builder.Add(kSpriteGroupDrawStubAddress, &rex::GuestAdapter<&SpriteGroupDrawStub>);
  builder.Add(kStepFadeOverlayAddress, &rex::GuestAdapter<&StepFadeOverlay>);
  builder.Add(kStartFadeOverlayAddress, &rex::GuestAdapter<&StartFadeOverlay>);
  // From here on the routines have no address constant, so they are entered under the address
  // derived from the host function itself.
  builder.Add(rex::HostRoutineAddress<&StartHeldFadeOverlay>(), &rex::GuestAdapter<&StartHeldFadeOverlay>);
  builder.Add(rex::HostRoutineAddress<&InitElementColourState>(), &rex::GuestAdapter<&InitElementColourState>);
  builder.Add(rex::HostRoutineAddress<&EmptyElementRoutineA>(), &rex::GuestAdapter<&EmptyElementRoutineA>);
  builder.Add(rex::HostRoutineAddress<&EmptyElementRoutineB>(), &rex::GuestAdapter<&EmptyElementRoutineB>);
  builder.Add(rex::HostRoutineAddress<&EmptyElementRoutineC>(), &rex::GuestAdapter<&EmptyElementRoutineC>);
  RegisterScreenLayoutRoutines(builder);
  RegisterHudWidgetRoutines(builder);
}

}  // namespace game
