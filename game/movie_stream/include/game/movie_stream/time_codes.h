// Time codes of the video's group-of-pictures headers and the timed entries
// that wrap one with a time and scale; a time code converts to a time
// through the converter of its rate code and drop-frame flag (one frame
// 1000 units and one field 500, at the frame rate's scale).
#pragma once

#include <cstdint>

#include "rex/ppc/function_table.h"

namespace game {

void ClearTimeCode(uint32_t time_code);
void InitTimedEntry(uint32_t entry, int32_t value);
// Writes (time, scale); (0, 1) and 0xFF000221 (recorded on the library)
// when the rate code and drop flag have no converter.
int32_t ConvertTimeCode(uint32_t time_code, uint32_t time_out, uint32_t scale_out);
// The converters: (scale, time code, time address, scale address).
int32_t TimeCode24(int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out);
int32_t TimeCode30(int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out);
int32_t TimeCode60(int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out);
int32_t TimeCode24Drop(int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out);
int32_t TimeCode30Drop(int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out);
int32_t TimeCode60Drop(int32_t scale, uint32_t time_code, uint32_t time_out, uint32_t scale_out);

void WriteTimeCodeConverterTable();
void RegisterTimeCodeRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
