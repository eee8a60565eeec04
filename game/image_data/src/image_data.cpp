#include "game/image_data/image_data.h"

#include <array>

#include "game/controllers/controllers.h"
#include "game/math/math_data.h"
#include "rex/memory.h"

namespace game {
namespace {

using SectionWriter = void (*)();

// One writer per subsystem whose data lives in the image, in image order.
constexpr SectionWriter kSections[] = {
    &WriteControllerData,
    &WriteMathImageData,
};

}  // namespace

void WriteImageData() {
  rex::InitializeGuestMemory();
  for (SectionWriter write : kSections) {
    write();
  }
}

}  // namespace game
