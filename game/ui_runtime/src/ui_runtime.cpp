/*
 * Sets up the UI runtime in two ways: it collects the registration of its routine groups into one
 * call, and it writes the error texts and a constant that other code reads from fixed guest
 * addresses. The writers are separate from the registration and from each other, so each has to be
 * called for its data to be present.
 */
#include "game/ui_runtime/ui_runtime.h"

#include "game/session_transport/transport_errors.h"
#include "game/ui_runtime/display_object_table.h"
#include "game/ui_runtime/element_lists.h"
#include "game/ui_runtime/movie_handles.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/name_keys.h"
#include "game/ui_runtime/object_fields.h"
#include "game/ui_runtime/script_names.h"
#include "game/ui_runtime/script_context_base.h"
#include "game/ui_runtime/script_string.h"
#include "game/ui_runtime/pool_containers.h"
#include "game/ui_runtime/pool_trees.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_script/bounded_iterator.h"
#include "game/ui_runtime/pool_string.h"
#include "game/ui_runtime/script_objects.h"
#include "game/ui_runtime/shared_ref.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "game/ui_runtime/value_cells.h"
#include "game/ui_runtime/value_text.h"
#include <limits>

#include "game/support/guest.h"
#include "rex/memory.h"

namespace game {

// A new group needs its call in this list to be registered along with the rest. The calls share
// nothing here but the builder.
void RegisterUiRuntimeRoutines(rex::FunctionTableBuilder& builder) {
  RegisterUiPoolRoutines(builder);
  RegisterPoolStringRoutines(builder);
  RegisterSharedRefRoutines(builder);
  RegisterPoolContainerRoutines(builder);
  RegisterPoolTreeRoutines(builder);
  RegisterRecordVectorRoutines(builder);
  RegisterMovieHostRoutines(builder);
  RegisterScriptNameRoutines(builder);
  RegisterScriptStringRoutines(builder);
  RegisterMovieHandleRoutines(builder);
  RegisterElementListRoutines(builder);
  RegisterDisplayObjectTableRoutines(builder);
  RegisterBoundedIteratorRoutines(builder);
  RegisterTransportErrorRoutines(builder);
  RegisterScriptObjectRoutines(builder);
  RegisterValueMethodRoutines(builder);
  RegisterCellMethodRoutines(builder);
  RegisterValueTextRoutines(builder);
  RegisterNameKeyRoutines(builder);
  RegisterObjectFieldRoutines(builder);
  RegisterScriptContextBaseRoutines(builder);
}

// Texts by role, each within the room up to the next.
void WriteUiRuntimeErrorTexts() {
  rex::WriteGuestString(kMapEraseEndText, "map erase at end");
  rex::WriteGuestString(kVectorTooLongText, "vector too long");
  rex::WriteGuestString(kListTooLongText, "list too long");
  // CheckInsertLength throws with this text, so it must be in place before an insert can be
  // refused.
  rex::WriteGuestString(kSetTooLongText, "map/set too long");
}

// The stored infinity is positive and carries no sign from a dividend.
void WriteDivideByZeroQuotient() { Store<float>(kDivideByZeroQuotient, std::numeric_limits<float>::infinity()); }

void WriteUiRuntimeImageData() {
  rex::WriteGuestString(kStringTooLongText, "string too long");
  rex::WriteGuestString(kStringPositionText, "invalid string position");
  // PoolAllocOrThrow throws with this text, so it must be written before an allocation can fail.
  rex::WriteGuestString(kPoolExhaustedText, "UI pool exhausted");
}

}  // namespace game
