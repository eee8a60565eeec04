// An encoder of the compressed package format for the tests, the benchmark
// and the generated game folder: greedy matches of 3 to 34 bytes up to 2040 bytes back, literal
// runs of 1 to 256 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vk8test {

std::string EncodeTokens(std::string_view data);

// How many bytes beyond the unpacked size the in-place buffer must reserve
// (the second unpacked-extent size) so that the output of the tokens never
// overtakes the compressed bytes still to be read.
uint32_t InPlaceMargin(std::string_view tokens, std::size_t unpacked_size);

// `size` bytes of which about half come from matches (repeats of recent
// bytes, runs of one byte) and half are random literals.
std::string MixedData(std::size_t size, uint32_t seed);

}  // namespace vk8test
