#include "game/render_queue/model_files.h"

#include <algorithm>

#include "game/car_dynamics/car_data.h"
#include "game/car_dynamics/car_records.h"
#include "game/support/guest.h"

namespace game {

void ReadModelDimensions(uint32_t record, uint32_t file) {
  CarModelDimensions& out = *GuestRef<CarModelDimensions>(record);
  const CarConstants& k = *kCarConstants;
  if (Load<uint32_t>(file) != kModelFileMagic || Load<uint16_t>(file + kModelFileVersionOffset) != kModelFileVersion) {
    for (be<float>* value : {&out.wheelbase, &out.frontTrackAddition, &out.rearTrackAddition, &out.frontMount,
                             &out.unscaledValue, &out.rearMount, &out.secondRear}) {
      *value = k.zero;
    }
    out.tableFlag = 0;
    out.kindFlag = 0;
    return;
  }
  const float scale = k.courseScale;
  const uint32_t d = file + kModelFileDimensionsOffset;
  out.wheelbase = Load<float>(d) * scale;
  out.frontTrackAddition = Load<float>(d + 4) * scale;
  out.rearTrackAddition = Load<float>(d + 8) * scale;
  out.frontMount = Load<float>(d + 12) * scale;
  out.unscaledValue = Load<float>(d + 16);
  out.rearMount = Load<float>(d + 20) * scale;
  out.secondRear = Load<float>(d + 24);

  uint8_t flagged = 0;
  const uint32_t table = Load<uint32_t>(file + kModelFileNodeTable2Offset);
  if (table != 0) {
    const bool relocated = (Load<uint16_t>(file + kModelFileFlagsOffset) & 1) != 0;
    const uint32_t start = relocated ? table : file + table;
    const int32_t count = std::min(Load<int32_t>(start), kModelNodeTableLimit);
    for (int32_t i = 0; i < count; ++i) {
      if ((Load<uint8_t>(start + 4 + uint32_t(i) * kModelNodeTable2RecordSize + 3) & 1) != 0) {
        flagged = 1;
        break;
      }
    }
  }
  out.tableFlag = flagged;
  const uint16_t kind = Load<uint16_t>(file + kModelFileKindOffset);
  out.kindFlag = kind == 3 || kind == 6 ? 0 : 1;
}

}  // namespace game
