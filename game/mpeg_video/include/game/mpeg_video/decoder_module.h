// The MPEG video decoder module's start and stop as the movie library calls
// them. The decoder is not built yet: the start only keeps the message hook
// it is given and says "[stand-in]".
#pragma once

#include <cstdint>

namespace game {

// The module's start; its message hook becomes the library's forwarder.
void StartVideoDecoderModule();
void StopVideoDecoderModule();
// The hook the decoder reports through (routine (user, text)) and its user
// word.
uint32_t VideoDecoderMessageHook();

}  // namespace game
