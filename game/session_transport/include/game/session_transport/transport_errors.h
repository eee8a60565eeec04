// The session transport's raise of the pool vectors' length error (the
// runtime library's length error with the vector text of the image), which
// the UI runtime's vectors share.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kThrowPoolVectorLengthErrorAddress = 0x822304D0;

[[noreturn]] void ThrowPoolVectorLengthError();

void RegisterTransportErrorRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
