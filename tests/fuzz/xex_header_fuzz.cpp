// The console image's headers: the size the first bytes announce, then the
// optional headers with the entry point and the execution info.
#include <cstdlib>
#include <span>
#include <string>

#include "rex/xex_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::string problem;
  const auto announced = rex::XexHeaderSize(bytes, problem);
  const auto info = rex::ParseXexHeaders(bytes, problem);
  // What the parser accepts, the size check accepts, and it lies inside the input.
  if (info && (!announced || info->header_size != *announced || info->header_size > size)) std::abort();
  if (!info && problem.empty()) std::abort();
  return 0;
}
