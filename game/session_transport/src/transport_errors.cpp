/*
 * Raises the length error for a pool vector that is too long, and registers the routine so that
 * guest code can call it at its fixed address.
 */
#include "game/session_transport/transport_errors.h"

#include "console/crt.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/guest_call.h"

namespace game {

void ThrowPoolVectorLengthError() { console::ThrowLengthError(kVectorTooLongText); }

namespace {
void ThrowPoolVectorLengthErrorFromTable(rex::PPCContext&, uint8_t*) { ThrowPoolVectorLengthError(); }
}  // namespace

void RegisterTransportErrorRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kThrowPoolVectorLengthErrorAddress, &ThrowPoolVectorLengthErrorFromTable);
}

}  // namespace game
