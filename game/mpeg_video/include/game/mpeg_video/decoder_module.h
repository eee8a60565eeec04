// The MPEG video decoder module's start and stop as the movie library calls
// them: the first start sets the decoder library up (its tables and eight
// instances); every start runs the decoder-side glue (the hook module and the
// decoder module's start count), every stop takes it down.
#pragma once

#include <cstdint>

namespace game {

void StartVideoDecoderModule();
void StopVideoDecoderModule();

}  // namespace game
