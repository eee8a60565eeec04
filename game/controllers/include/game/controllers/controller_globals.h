// Guest addresses of the controller layer: the globals and routines that
// have a given address, and, for those that have none, a data area of our
// own outside the image and a block of the image's data.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// Globals at their given addresses.
inline constexpr uint32_t kPadClaimTable = 0x823B0928;      // 4 signed bytes by player slot
inline constexpr uint32_t kControllerRecords = 0x823B0C2C;  // 4 x 212 bytes

// The system library's controller state read; the host may replace it.
inline constexpr uint32_t kXInputGetStateAddress = 0x8224C9C0;

// Routines at their given addresses.
inline constexpr uint32_t kIsCancelPressedAddress = 0x8210DCC0;
inline constexpr uint32_t kGetActionInputClassAddress = 0x8210DCE0;
inline constexpr uint32_t kGetActionInputWordAddress = 0x8210DD70;
inline constexpr uint32_t kQueryActionStateAddress = 0x8210E108;
inline constexpr uint32_t kQueryActionPressedAxisAddress = 0x8210E180;
inline constexpr uint32_t kQueryActionAnalogFullAddress = 0x8210E2B8;
inline constexpr uint32_t kQueryAction2Address = 0x8210E498;
inline constexpr uint32_t kQueryActionAnalogStubAddress = 0x8210E718;

// The controller layer's own data area (globals that have no given address).
inline constexpr uint32_t kControllerDataBase = kControllerDataBlock;
inline constexpr uint32_t kPadStateTable = kControllerDataBase + 0x000;         // 340 bytes
inline constexpr uint32_t kScaledPadStateTable = kControllerDataBase + 0x160;   // 356 bytes
inline constexpr uint32_t kCombinedPadState = kControllerDataBase + 0x2D0;      // 88 bytes
inline constexpr uint32_t kMenuInputRepeat = kControllerDataBase + 0x330;       // 96 bytes
inline constexpr uint32_t kPadReadStateRecord = kControllerDataBase + 0x390;    // 16 bytes
inline constexpr uint32_t kPadVibrationRecord = kControllerDataBase + 0x3A0;    // 4 bytes
// The ControllerRecord class table (our routines; written always).
inline constexpr uint32_t kControllerRecordClassTable = kControllerDataBase + 0x400;  // 4 bytes
inline constexpr uint32_t kControllerDataEnd = kControllerDataBase + 0x1000;

// Image data: the game actions' button tables, in the image data block.
inline constexpr uint32_t kActionBindingTable = kControllerImageData + 0x000;  // 8 bytes
inline constexpr uint32_t kButtonMaskTable = kControllerImageData + 0x010;     // 120 bytes
inline constexpr uint32_t kActionBindings = kControllerImageData + 0x100;      // 144 bytes
inline constexpr uint32_t kInputDescriptors = kControllerImageData + 0x200;
inline constexpr uint32_t kControllerImageDataEnd = kControllerImageData + kImageDataBlockSize;

}  // namespace game
