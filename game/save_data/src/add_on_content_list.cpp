#include "game/save_data/add_on_content_list.h"

#include <cstring>

namespace game {

void ResetSaveRecordA(uint32_t list, int32_t user) {
  AddOnContentList& l = *GuestRef<AddOnContentList>(list);
  l.state = 0;
  l.stepCount = 0;
  std::memset(l.packPresent, 0, sizeof(l.packPresent));
  std::memset(l.descriptorPresent, 0, sizeof(l.descriptorPresent));
  l.userIndex = user;
}

}  // namespace game
