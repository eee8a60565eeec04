// The launcher's art cache file: a header that is checked and pixels that
// must all be there; nothing is taken from a rejected or short file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/launcher_art_cache_fuzz." + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  launcher::app.still1.clear();
  launcher::app.still2.clear();
  bool ok = launcher::ReadArtCache(path);
  std::remove(path.c_str());
  if (!ok) {
    if (!launcher::app.still1.empty() || !launcher::app.still2.empty()) std::abort();
    return 0;
  }
  const auto& a = launcher::app;
  uint64_t n1 = static_cast<uint64_t>(a.still1_width) * static_cast<uint64_t>(a.still1_height) * 4;
  uint64_t n2 = static_cast<uint64_t>(a.still2_width) * static_cast<uint64_t>(a.still2_height) * 4;
  if (a.still1_width < 64 || a.still1_width > 4096 || a.still1_height < 64 || a.still1_height > 4096) std::abort();
  if (a.still2_width < 0 || a.still2_width > 4096 || a.still2_height < 0 || a.still2_height > 1024) std::abort();
  if (a.still1.size() != n1 || a.still2.size() != n2 || 24 + n1 + n2 > size) std::abort();
  if (std::memcmp(data, "VK8ART1", 8) != 0) std::abort();
  return 0;
}
