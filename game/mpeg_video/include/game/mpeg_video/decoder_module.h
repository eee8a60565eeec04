// The MPEG video decoder module's start and stop as the movie library calls
// them: the first start sets the decoder library up (its tables and eight
// instances) and keeps the message hook.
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
