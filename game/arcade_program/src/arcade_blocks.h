// The blocks of the arcade program's first range, named by their entries.
#pragma once

#include <cstdint>
#include <utility>

#include "game/arcade_program/arcade_instructions.h"

namespace game {

#define VK8_ARCADE_BLOCKS_0000(X)                                                                              \
  X(0000, 0x821AE208) X(0008, 0x821AE238) X(000C, 0x821AE2B8) X(0010, 0x821AE2D0) X(0018, 0x821AE3D8)          \
  X(001B, 0x821AE4A8) X(0020, 0x821AE540) X(0023, 0x821AE640) X(0028, 0x821AE6B8) X(0030, 0x821AE7A8)          \
  X(0038, 0x821AE7D0) X(0042, 0x821AE870) X(004D, 0x821AE968) X(0051, 0x821AE9D0) X(005B, 0x821AEAF0)          \
  X(005E, 0x821AEB58) X(0065, 0x821AEC40) X(008D, 0x821AEC58) X(00B4, 0x821AEEE0) X(00C3, 0x821AEFD8)          \
  X(00D2, 0x821AF0D0)
#define VK8_ARCADE_BLOCKS_0153(X)                                                                              \
  X(0153, 0x821AF6F0) X(0176, 0x821AF878) X(018F, 0x821AF998) X(0192, 0x821AF9E8) X(0195, 0x821AFA38)          \
  X(019E, 0x821AFB08) X(01A1, 0x821AFB58) X(01A4, 0x821AFBA8) X(01A7, 0x821AFBF8) X(01AA, 0x821AFC48)          \
  X(01AD, 0x821AFC98) X(01B9, 0x821AFD68) X(01BC, 0x821AFDB8) X(01BF, 0x821AFE08) X(01D4, 0x821B0008)          \
  X(01DA, 0x821B0070) X(01DC, 0x821B00F0) X(01E9, 0x821B01E8) X(0204, 0x821B04F8) X(0208, 0x821B0538)          \
  X(0221, 0x821B0708) X(022A, 0x821B0770) X(025B, 0x821B0AB0) X(025D, 0x821B0B38) X(0263, 0x821B0BF0)          \
  X(0267, 0x821B0C40)

#define VK8_DECLARE_ARCADE_BLOCK(entry, address) uint32_t ArcadeBlock##entry(uint32_t machine);
VK8_ARCADE_BLOCKS_0000(VK8_DECLARE_ARCADE_BLOCK)
VK8_ARCADE_BLOCKS_0153(VK8_DECLARE_ARCADE_BLOCK)
uint32_t ArcadeBlock1065(uint32_t machine);
#undef VK8_DECLARE_ARCADE_BLOCK

}  // namespace game
