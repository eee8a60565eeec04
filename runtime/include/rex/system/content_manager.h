// The runtime's view of the console's content store: what the host modules
// (the content installer) ask of it. The store itself is the console's
// (console/content.h), which the game's content calls read; it is handed to
// the kernel state when the kernel is set up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rex/byte_order.h"

namespace rex::system::xam {

inline constexpr uint32_t kAggregateDisplayNameUnits = 128;  // with the terminator
inline constexpr uint32_t kAggregateFileNameBytes = 42;      // no terminator when it is full

// A package's description with the title it belongs to, big-endian.
struct XCONTENT_AGGREGATE_DATA {
  be<uint32_t> device_id;
  be<uint32_t> content_type;
  be<uint16_t> display_name[kAggregateDisplayNameUnits];
  char file_name[kAggregateFileNameBytes];
  uint8_t reserved[14];
  be<uint32_t> title_id;
  uint8_t reserved_end[4];
};
static_assert(sizeof(XCONTENT_AGGREGATE_DATA) == 328);
static_assert(offsetof(XCONTENT_AGGREGATE_DATA, display_name) == 0x008);
static_assert(offsetof(XCONTENT_AGGREGATE_DATA, file_name) == 0x108);
static_assert(offsetof(XCONTENT_AGGREGATE_DATA, title_id) == 0x140);

class ContentManager {
 public:
  virtual ~ContentManager() = default;
  // The packages of one content type on one device, for a user (0: content
  // of no user) and a title. May throw an exception of the standard family
  // when the store cannot be read.
  virtual std::vector<XCONTENT_AGGREGATE_DATA> ListContent(uint32_t device_id, uint64_t xuid, uint32_t content_type,
                                                           uint32_t title_id) = 0;
  // Writes the store's description of the package `data` names (its display
  // name). 0 on success, else an error code.
  virtual uint32_t WriteContentHeaderFile(uint64_t xuid, const XCONTENT_AGGREGATE_DATA& data, uint32_t flags) = 0;
};

}  // namespace rex::system::xam
