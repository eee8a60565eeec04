#include "game/image_data/image_data.h"

#include "game/controllers/controllers.h"
#include "game/course/course_data.h"
#include "game/data_tables/data_tables.h"
#include "game/file_io/file_io.h"
#include "game/game_flow/game_flow.h"
#include "game/main_loop/game_run.h"
#include "game/math/math_data.h"
#include "game/packages/package_directory.h"
#include "game/system_services/system_services.h"
#include "game/threads/thread_object.h"
#include "rex/memory.h"

namespace game {
namespace {

using SectionWriter = void (*)();

// One writer per subsystem whose data lives in the image, in image order.
constexpr SectionWriter kSections[] = {
    &WriteControllerData,
    &WriteSystemServicesData,
    &WriteThreadObjectClassTable,
    &WriteMathImageData,
    &WriteCourseData,
    &WriteDataTablesData,
    &WritePackageDirectoryData,
    &WriteFileIoData,
    &WriteGameFlowData,
    &WriteMainLoopData,
};

}  // namespace

void WriteImageData() {
  rex::InitializeGuestMemory();
  for (SectionWriter write : kSections) {
    write();
  }
}

}  // namespace game
