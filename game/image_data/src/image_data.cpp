#include "game/image_data/image_data.h"

#include <array>

#include "game/threads/thread_object.h"
#include "rex/memory.h"

namespace game {
namespace {

using SectionWriter = void (*)();

// One writer per subsystem whose data lives in the image, in image order.
constexpr std::array<SectionWriter, 1> kSections{
    &WriteThreadObjectClassTable,
};

}  // namespace

void WriteImageData() {
  rex::InitializeGuestMemory();
  for (SectionWriter write : kSections) {
    write();
  }
}

}  // namespace game
