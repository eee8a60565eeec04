// Byte spans and tagged header entries: splitting a span at a length limit,
// and finding an entry in a header of 16-byte heads (a 7-character tag and
// an 8-digit hexadecimal length) each followed by its payload. Headers come
// from movie files: an entry whose head or payload passes the span ends the
// search.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

struct ByteSpan {
  be<uint32_t> pointer;
  be<int32_t> length;
};
static_assert(sizeof(ByteSpan) == 8);

// head = source cut at limit; tail = the rest ({0, 0} when nothing is left).
// source may be head.
void ClampSpan(uint32_t source, int32_t limit, uint32_t head, uint32_t tail);
// The entry's head address, with its payload in result; 0 (result {0, 0})
// when the tag is not found, the stop tag comes first, or an entry passes
// the span.
uint32_t LookupNamedEntry(uint32_t header, uint32_t tag, uint32_t stop_tag, uint32_t result);
// The value of the 8 characters at text; a character that is no hexadecimal
// digit counts 0.
uint32_t ParseHex8(uint32_t text);

}  // namespace game
