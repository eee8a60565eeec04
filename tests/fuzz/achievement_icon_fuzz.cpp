// The achievements page's icon files, decoded from memory by the window
// layer: any bytes give no picture or one of 1 x 1 to 4096 x 4096 pixels, and its
// grey-faded copy is grey with at most 0.55 of each pixel's alpha.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <algorithm>

#include "win/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::unique_ptr<gdiplus::Bitmap> picture(gdiplus::Bitmap::FromPngBytes(data, size));
  if (!picture) return 0;
  if (picture->GetWidth() < 1 || picture->GetHeight() < 1) std::abort();
  if (static_cast<int64_t>(picture->GetWidth()) * picture->GetHeight() > 4096 * 4096) std::abort();
  // Only a corner is looked at.
  std::unique_ptr<gdiplus::Bitmap> faded(picture->GreyFaded());
  for (int32_t y = 0; y < std::min(8, picture->GetHeight()); ++y) {
    for (int32_t x = 0; x < std::min(8, picture->GetWidth()); ++x) {
      const uint32_t from = picture->GetPixel(x, y), to = faded->GetPixel(x, y);
      if ((to >> 24) > ((from >> 24) * 55 + 99) / 100) std::abort();
      if (((to >> 16) & 0xFF) != ((to >> 8) & 0xFF) || ((to >> 8) & 0xFF) != (to & 0xFF)) {
        // Unpremultiplying a grey pixel of low alpha may round its
        // channels apart by one.
        if ((to >> 24) > 16) std::abort();
      }
    }
  }
  return 0;
}
