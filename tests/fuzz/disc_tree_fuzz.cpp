// A disc image as outside input: the bytes as an image whose partition is
// at 0, through the file tree reader. Every read stays in the image, every
// call returns, and a tree that reads has paths within its limits.
#include <cstdio>
#include <cstdlib>

#include "disc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  disc::Image image;
  image.file = f;
  disc::Progress progress;
  int r = disc::ReadTree(image, progress);
  std::fclose(f);
  if (r != 0 && r != 3 && r != 4 && r != 8) std::abort();
  if (r == 0) {
    if (image.files.size() + image.dirs.size() > disc::kMaxItems) std::abort();
    for (const disc::Entry& e : image.files)
      if (e.path.size() > disc::kMaxPathLength || e.path.empty()) std::abort();
  }
  return 0;
}
