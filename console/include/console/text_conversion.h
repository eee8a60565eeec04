// The system's code-page conversions between narrow and wide (UTF-16) text.
// Code page 0 (the default) is Latin-1: each byte is one unit; a unit above
// 255 becomes '?'. Wide text in guest memory is big-endian units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/byte_order.h"

namespace console {

// Converts `length` bytes at `text` (-1: up to and including its
// terminator) into at most `units` units at `wide`. Returns the units
// written; 0 when they do not all fit (what fits is written); with `units`
// 0 nothing is written and the units needed are returned.
int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, uint32_t text, int32_t length, uint32_t wide,
                            int32_t units);
// Converts `length` units at `wide` (-1: up to and including its
// terminator) into at most `size` bytes at `text`; the same results. The
// default character and its flag word are not used (0).
int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, uint32_t wide, int32_t length, uint32_t text,
                            int32_t size, uint32_t defaultChar, uint32_t usedDefault);

// Host forms for bounded texts: read up to the terminator or `max`
// bytes/units, write at most `capacity` and always terminate (capacity > 0).
// Return the characters written without the terminator.
std::size_t Latin1ToWide(const char* text, std::size_t max, rex::be<uint16_t>* wide, std::size_t capacity);
std::size_t WideToLatin1(const rex::be<uint16_t>* wide, std::size_t max, char* text, std::size_t capacity);

}  // namespace console
