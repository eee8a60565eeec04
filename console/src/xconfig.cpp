#include "console/xconfig.h"

namespace console {

uint32_t XGetLanguage() { return kConsoleLanguage; }
uint32_t XGetGameRegion() { return kConsoleGameRegion; }

}  // namespace console
