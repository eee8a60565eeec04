#include "rex/graphics/frame_record.h"

namespace rex::graphics {

bool FrameRecord::Add(const FrameCommand& command) {
  if (!HasRoomForCommand()) {
    ++dropped_;
    return false;
  }
  commands_.push_back(command);
  return true;
}

bool FrameRecord::AddData(std::span<const uint8_t> bytes, DataRange& range) {
  if (bytes.size() > max_data_bytes_ - data_.size()) {
    range = {};
    return false;
  }
  range.offset = uint32_t(data_.size());
  range.size = uint32_t(bytes.size());
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return true;
}

}  // namespace rex::graphics
