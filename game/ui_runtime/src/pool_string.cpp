/*
 * Implements guest strings that keep up to 15 characters inline and longer text in a separate
 * block. Heap strings and pool strings share one set of templates-by-table: a StringKind supplies
 * the allocator, the release routine and the length limit, and the public routines pick the kind.
 * An assignment first grows the string, then copies the text, then writes length and terminator.
 * Capacity alone tells where the text lives, so it must stay in step with the storage. A string
 * must be released through the same kind that allocated it.
 */
#include "game/ui_runtime/pool_string.h"

#include <algorithm>

#include "console/crt.h"
#include "console/heap.h"
#include "game/ui_movie_player/action_blocks.h"
#include "game/ui_runtime/ui_pool.h"
#include "game/ui_runtime/ui_runtime_data.h"
#include "rex/ppc/guest_call.h"

namespace game {

namespace {

GuestRef<PoolString> Str(uint32_t s) { return GuestRef<PoolString>(s); }

// What tells the two kinds apart: where storage comes from and goes back to,
// and the largest length.
struct StringKind {
  uint64_t (*max_size)();
  uint32_t (*allocate)(uint64_t bytes);
  void (*release)(uint32_t block);
};

uint64_t HeapMaxSize() { return kHeapStringMaxSize; }
uint32_t HeapAllocate(uint64_t bytes) { return console::OperatorNew(uint32_t(bytes)); }
uint32_t PoolAllocate(uint64_t bytes) {
  // A size beyond 32 bits is treated as a failed allocation, as the cast would otherwise cut it
  // down to a small block.
  const uint32_t block = bytes > 0xFFFFFFFFu ? 0 : PoolAlloc(uint32_t(bytes));
  if (block == 0) console::ThrowLengthError(kPoolExhaustedText);
  return block;
}

constexpr StringKind kHeapString{&HeapMaxSize, &HeapAllocate, &console::OperatorDelete};
constexpr StringKind kPoolString{&PoolStringMaxSize, &PoolAllocate, &PoolFree};

// Finds the text through StringData, so capacity and block address must already be right when this
// runs.
void Terminate(uint32_t s, uint32_t length) {
  Str(s)->length = length;
  Store<uint8_t>(StringData(s) + length, 0);
}

// Resets a string to inline storage, keeping its first n characters; n must fit inline, at most
// 15. Only the low byte of `built` counts: 0 means the storage holds no string yet, so its old
// capacity is not trusted and nothing is released.
void Tidy(const StringKind& kind, uint32_t s, uint32_t built, uint32_t n) {
  auto str = Str(s);
  if ((built & 0xFF) != 0 && str->capacity >= 16) {
    // The block address occupies the same bytes as inline text, so it is saved before the copy
    // overwrites it.
    const uint32_t block = Load<uint32_t>(s + 4);
    if (n > 0) console::memcpy_s(s + 4, 16, block, n);
    kind.release(block);
  }
  str->capacity = kInlineStringCapacity;
  str->length = n;
  Store<uint8_t>(s + 4 + n, 0);
}

// Moves the text to a new block with room for n characters, keeping the first `keep`. The block is
// one byte larger than the capacity, for the terminator.
void Realloc(const StringKind& kind, uint32_t s, uint32_t n, uint32_t keep) {
  const uint64_t max = kind.max_size();
  const uint64_t old_capacity = Str(s)->capacity;
  // Rounds up to a multiple of 16 less one, and grows by at least half when the request is only
  // slightly larger. From capacity 47, a request for 48 rounds to 63; 63 / 3 = 21 is below 47 / 2
  // = 23, so the capacity becomes 47 + 23 = 70. Near the limit exactly n is used.
  uint64_t capacity = n | 15u;
  if (capacity > max) {
    capacity = n;
  } else if (capacity / 3 < old_capacity / 2 && old_capacity + old_capacity / 2 <= max) {
    capacity = old_capacity + old_capacity / 2;
  }
  // Taken before the old text is given up: a failure leaves the string whole.
  const uint32_t block = kind.allocate(capacity + 1);
  if (keep > 0) console::memcpy_s(block, uint32_t(capacity + 1), StringData(s), keep);
  // The old text has been copied by now. Tidy frees its block and goes back to inline, and only
  // then are the new address and capacity put in place.
  Tidy(kind, s, 1, 0);
  Store<uint32_t>(s + 4, block);
  Str(s)->capacity = uint32_t(capacity);
  Terminate(s, keep);
}

// Makes room for n characters and returns 1 if there is text to write. For n = 0 it empties the
// string itself and returns 0, so callers skip both the copy and the terminator. A nonzero low
// byte in `trim` lets a short string give its block back.
uint32_t Grow(const StringKind& kind, uint32_t s, uint32_t n, uint32_t trim) {
  if (n > kind.max_size()) console::ThrowLengthError(kStringTooLongText);
  auto str = Str(s);
  if (str->capacity < n) {
    Realloc(kind, s, n, str->length);
  } else if ((trim & 0xFF) != 0 && n < 16) {
    Tidy(kind, s, 1, std::min<uint32_t>(n, str->length));
  } else if (n == 0) {
    Terminate(s, 0);
  }
  return n > 0 ? 1 : 0;
}

uint32_t AssignSub(const StringKind& kind, uint32_t s, uint32_t source, uint32_t position, uint32_t count) {
  const uint32_t source_length = Str(source)->length;
  if (source_length < position) console::ThrowOutOfRange(kStringPositionText);
  const uint32_t n = std::min(source_length - position, count);
  // A string assigned from part of itself is cut down in place, tail first so that `position`
  // still holds. For "abcdef" with position 2 and count 3, erasing from 5 leaves "abcde", and
  // erasing the first two leaves "cde".
  if (s == source) {
    StringErase(s, position + n, kWholeString);
    StringErase(s, 0, position);
    return s;
  }
  ChargeScriptText(n);
  if (Grow(kind, s, n, 0) != 0) {
    // StringData is asked after Grow, which may have moved the text to another block.
    console::memcpy_s(StringData(s), Str(s)->capacity, StringData(source) + position, n);
    Terminate(s, n);
  }
  return s;
}

uint32_t AssignText(const StringKind& kind, uint32_t s, uint32_t text, uint32_t count) {
  const uint32_t data = StringData(s);
  // Text inside the string's own storage goes through AssignSub, since growing could free it
  // before it is copied. The sum is 64-bit so it cannot wrap at the top of the guest address
  // space.
  if (text >= data && uint64_t{text} < uint64_t{data} + Str(s)->length) {
    return AssignSub(kind, s, s, text - data, count);
  }
  ChargeScriptText(count);
  if (Grow(kind, s, count, 0) != 0) {
    console::memcpy_s(StringData(s), Str(s)->capacity, text, count);
    Terminate(s, count);
  }
  return s;
}

// Constructs `result` by `build`; whatever it took is given back when it
// raises.
template <typename Build> uint32_t Construct(uint32_t result, Build build) {
  // The result is taken as raw storage: this makes it a valid empty string, so the cleanup below
  // has something well formed to release.
  PoolStringTidy(result, 0, 0);
  try {
    build();
  } catch (...) {
    PoolStringTidy(result, 1, 0);
    throw;
  }
  return result;
}

}  // namespace

// The address holds only until the string is next reallocated or tidied, so callers fetch it again
// after growth.
uint32_t StringData(uint32_t s) { return Str(s)->capacity < 16 ? s + 4 : Load<uint32_t>(s + 4); }

std::string StringText(uint32_t s) {
  // The length decides the size, so zero bytes inside the text are kept.
  std::string text(Str(s)->length, '\0');
  const uint32_t data = StringData(s);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = char(Load<uint8_t>(data + uint32_t(i)));
  return text;
}

// One byte is kept back for the terminator: 100 free bytes allow 99 characters, and 0 or 1 free
// byte gives 1. The answer changes as the pool fills, so it is asked anew for each check.
uint64_t PoolStringMaxSize() {
  const uint64_t free = PoolFreeBytes();
  return free < 2 ? 1 : free - 1;
}

void StringTidy(uint32_t s, uint32_t built, uint32_t n) { Tidy(kHeapString, s, built, n); }
void PoolStringTidy(uint32_t s, uint32_t built, uint32_t n) { Tidy(kPoolString, s, built, n); }
void StringDestroy(uint32_t s) { StringTidy(s, 1, 0); }

uint32_t StringGrow(uint32_t s, uint32_t n, uint32_t trim) { return Grow(kHeapString, s, n, trim); }
uint32_t PoolStringGrow(uint32_t s, uint32_t n, uint32_t trim) { return Grow(kPoolString, s, n, trim); }
void StringRealloc(uint32_t s, uint32_t n, uint32_t k) { Realloc(kHeapString, s, n, k); }
void PoolStringRealloc(uint32_t s, uint32_t n, uint32_t k) { Realloc(kPoolString, s, n, k); }

uint32_t StringAssignSub(uint32_t s, uint32_t source, uint32_t position, uint32_t count) {
  return AssignSub(kHeapString, s, source, position, count);
}
uint32_t PoolStringAssignSub(uint32_t s, uint32_t source, uint32_t position, uint32_t count) {
  return AssignSub(kPoolString, s, source, position, count);
}

uint32_t ReturnEmptyPoolString(uint32_t result) {
  PoolStringTidy(result, 0, 0);
  return result;
}
uint32_t ReturnConstPoolStringA(uint32_t result) { return PoolStringAssignCStr(result, kNullTypeName); }
uint32_t ReturnConstPoolStringB(uint32_t result) { return PoolStringAssignCStr(result, kUndefinedTypeName); }

// Serves both kinds of string, because it moves text within the existing storage and neither
// allocates nor frees.
uint32_t StringErase(uint32_t s, uint32_t position, uint32_t count) {
  auto str = Str(s);
  const uint32_t length = str->length;
  if (position > length) console::ThrowOutOfRange(kStringPositionText);
  // The count is cut to what follows `position`. Erasing 3 from position 1 of "abcdef" moves the
  // two characters "ef" down and leaves "aef".
  count = std::min(count, length - position);
  if (count == 0) return s;
  const uint32_t data = StringData(s);
  console::memmove_s(data + position, str->capacity - position, data + position + count, length - position - count);
  Terminate(s, length - count);
  return s;
}

// Compares part of the string with the given text as unsigned bytes. The result is the difference
// of the first unequal pair; when one is a prefix of the other the shorter sorts first, so "ab"
// against "abc" gives -1.
int32_t StringCompareText(uint32_t s, uint32_t position, uint32_t count, uint32_t text, uint32_t text_length) {
  const uint32_t length = Str(s)->length;
  if (position > length) console::ThrowOutOfRange(kStringPositionText);
  count = std::min(count, length - position);
  const uint32_t data = StringData(s) + position;
  const uint32_t common = std::min(count, text_length);
  ChargeScriptText(common);
  for (uint32_t i = 0; i < common; ++i) {
    const int32_t a = Load<uint8_t>(data + i), b = Load<uint8_t>(text + i);
    if (a != b) return a - b;
  }
  return count < text_length ? -1 : count == text_length ? 0 : 1;
}

// Treats `s` as raw storage and does not release a block it may hold, so a string already in use
// belongs with PoolStringAssignText instead.
uint32_t PoolStringAssignCStr(uint32_t s, uint32_t text) {
  PoolStringTidy(s, 0, 0);
  return PoolStringAssignText(s, text, uint32_t(rex::GuestStringView(text).size()));
}

uint32_t PoolStringAssignText(uint32_t s, uint32_t text, uint32_t count) {
  return AssignText(kPoolString, s, text, count);
}

uint32_t StringAssignText(uint32_t s, uint32_t text, uint32_t count) { return AssignText(kHeapString, s, text, count); }

uint32_t PoolStringAppendSub(uint32_t s, uint32_t source, uint32_t position, uint32_t count) {
  const uint32_t source_length = Str(source)->length;
  if (position > source_length) console::ThrowOutOfRange(kStringPositionText);
  const uint32_t n = std::min(source_length - position, count);
  const uint64_t length = Str(s)->length;
  // Added in 64 bits, so two long strings cannot wrap to a small total and pass the limit.
  const uint64_t total = length + n;
  if (total > PoolStringMaxSize()) console::ThrowLengthError(kStringTooLongText);
  if (n == 0) return s;
  ChargeScriptText(n);
  // Taken after the growth: the source may be this string's own text.
  if (PoolStringGrow(s, uint32_t(total), 0) != 0) {
    console::memmove_s(StringData(s) + uint32_t(length), Str(s)->capacity - uint32_t(length),
                       StringData(source) + position, n);
    Terminate(s, uint32_t(total));
  }
  return s;
}

uint32_t PoolStringConcatText(uint32_t result, uint32_t text, uint32_t s) {
  return Construct(result, [&] {
    PoolStringAssignText(result, text, uint32_t(rex::GuestStringView(text).size()));
    PoolStringAppendSub(result, s, 0, kWholeString);
  });
}

// `result` must not be `a` or `b`, because Construct resets it before either is read.
uint32_t PoolStringConcat(uint32_t result, uint32_t a, uint32_t b) {
  return Construct(result, [&] {
    PoolStringAssignSub(result, a, 0, kWholeString);
    PoolStringAppendSub(result, b, 0, kWholeString);
  });
}

void RegisterPoolStringRoutines(rex::FunctionTableBuilder& builder) {
  builder.Add(kStringTidyAddress, &rex::GuestAdapter<&StringTidy>);
  builder.Add(kPoolStringTidyAddress, &rex::GuestAdapter<&PoolStringTidy>);
  builder.Add(kStringDestroyAddress, &rex::GuestAdapter<&StringDestroy>);
  builder.Add(kStringGrowAddress, &rex::GuestAdapter<&StringGrow>);
  builder.Add(kPoolStringGrowAddress, &rex::GuestAdapter<&PoolStringGrow>);
  builder.Add(kStringReallocAddress, &rex::GuestAdapter<&StringRealloc>);
  builder.Add(kPoolStringReallocAddress, &rex::GuestAdapter<&PoolStringRealloc>);
  builder.Add(kStringAssignSubAddress, &rex::GuestAdapter<&StringAssignSub>);
  builder.Add(kPoolStringAssignSubAddress, &rex::GuestAdapter<&PoolStringAssignSub>);
  builder.Add(kReturnEmptyPoolStringAddress, &rex::GuestAdapter<&ReturnEmptyPoolString>);
  builder.Add(kReturnConstPoolStringAAddress, &rex::GuestAdapter<&ReturnConstPoolStringA>);
  builder.Add(kReturnConstPoolStringBAddress, &rex::GuestAdapter<&ReturnConstPoolStringB>);
  builder.Add(kStringEraseAddress, &rex::GuestAdapter<&StringErase>);
  builder.Add(kStringCompareTextAddress, &rex::GuestAdapter<&StringCompareText>);
  builder.Add(kPoolStringAssignCStrAddress, &rex::GuestAdapter<&PoolStringAssignCStr>);
  builder.Add(kPoolStringAssignTextAddress, &rex::GuestAdapter<&PoolStringAssignText>);
  builder.Add(kStringAssignTextAddress, &rex::GuestAdapter<&StringAssignText>);
  builder.Add(kPoolStringAppendSubAddress, &rex::GuestAdapter<&PoolStringAppendSub>);
  builder.Add(kPoolStringConcatTextAddress, &rex::GuestAdapter<&PoolStringConcatText>);
  builder.Add(kPoolStringConcatAddress, &rex::GuestAdapter<&PoolStringConcat>);
}

}  // namespace game
