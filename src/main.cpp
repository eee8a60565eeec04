// Entry of the game program.
#include "rex/ui/windowed_app.h"
#include "vk8/app/vk8_zareda_app.h"

int main(int argc, char** argv) { return rex::ui::RunMain(argc, argv, vk8::ApplicationFactory()); }
