// Entry of the game program.
#include <memory>

#include "game/routines/routines.h"
#include "rex/memory.h"
#include "rex/rex_app.h"

namespace {

std::unique_ptr<rex::ui::WindowedApp> CreateApp(rex::ui::WindowedAppContext& context) {
  rex::PPCImageInfo image_info{};
  image_info.code_base = rex::kGuestCodeBase;
  image_info.code_size = rex::kGuestCodeSize;
  image_info.image_base = rex::kGuestImageBase;
  image_info.image_size = rex::kGuestImageSize;
  image_info.func_mappings = game::GameFunctionTable().data();
  return std::make_unique<rex::ReXApp>(context, "vk8_zareda", image_info, "");
}

}  // namespace

int main(int argc, char** argv) { return rex::ui::RunMain(argc, argv, CreateApp); }
