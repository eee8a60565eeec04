/*
 * Splits address-and-length spans in guest memory and finds a tagged entry in a chain of entries.
 * An entry is a 16-byte head, with the tag text at its start and eight hex digits of payload
 * length at byte 8, then the payload, and the next head follows directly. The lookup checks each
 * head and payload against the end of the span before it uses them. Its result points into the
 * searched bytes, so it is good only as long as they stay in place.
 */
#include "game/movie/byte_spans.h"

#include <cstring>

namespace game {

namespace {

constexpr uint32_t kEntryHead = 16;
constexpr uint32_t kTagLength = 7;

uint32_t DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return uint32_t(c - '0');
  if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return uint32_t(c - 'a' + 10);
  // Other characters count as digit 0, so the text 0000001G parses as 16 and no error is reported.
  return 0;
}

// strncmp over 7 characters of two guest texts.
bool TagsMatch(uint32_t at, uint32_t tag) {
  for (uint32_t i = 0; i < kTagLength; ++i) {
    const uint8_t a = Load<uint8_t>(at + i);
    const uint8_t b = Load<uint8_t>(tag + i);
    if (a != b) return false;
    if (a == 0) return true;
  }
  return true;
}

}  // namespace

void ClampSpan(uint32_t source, int32_t limit, uint32_t head, uint32_t tail) {
  const uint32_t pointer = Load<uint32_t>(source);
  const int32_t length = Load<int32_t>(source + 4);
  // A negative limit counts as 0.
  const int32_t bound = limit < 0 ? 0 : limit;
  const int32_t first = bound < length ? bound : length;
  Store<uint32_t>(head, pointer);
  Store<int32_t>(head + 4, first);
  const int32_t rest = int32_t(uint32_t(length) - uint32_t(first));
  Store<int32_t>(tail + 4, rest);
  // An empty tail gets address 0. A length of 10 with a limit of 4 gives 4 bytes and then 6 at
  // pointer + 4.
  Store<uint32_t>(tail, rest != 0 ? pointer + uint32_t(first) : 0);
}

uint32_t ParseHex8(uint32_t text) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 8; ++i) value = value * 16 + DigitValue(Load<uint8_t>(text + i));
  return value;
}

uint32_t LookupNamedEntry(uint32_t header, uint32_t tag, uint32_t stop_tag, uint32_t result) {
  Store<uint32_t>(result, 0);
  Store<int32_t>(result + 4, 0);
  const uint64_t begin = Load<uint32_t>(header);
  const int32_t length = Load<int32_t>(header + 4);
  if (length <= 0) return 0;
  // Positions are summed in 64 bits: a length field never wraps the cursor.
  const uint64_t end = begin + uint64_t(length);
  uint64_t cursor = begin;
  while (cursor < end) {
    if (cursor + kEntryHead > end) return 0;
    const uint32_t at = uint32_t(cursor);
    const uint64_t payload = ParseHex8(at + 8);
    if (cursor + kEntryHead + payload > end) return 0;
    if (TagsMatch(at, tag)) {
      Store<uint32_t>(result, at + kEntryHead);
      Store<int32_t>(result + 4, int32_t(payload));
      return at;
    }
    if (stop_tag != 0 && TagsMatch(at, stop_tag)) return 0;
    // The step is at least 16 even for an empty payload, so the walk always ends.
    cursor += kEntryHead + payload;
  }
  return 0;
}

}  // namespace game
