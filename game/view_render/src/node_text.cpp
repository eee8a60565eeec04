#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/data_tables/record_block.h"
#include "game/render_handlers/image_slots.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/view_render/view_nodes.h"

namespace game {

namespace {

constexpr uint32_t kImageSlotSetBytes = sizeof(ImageSlotSet);
constexpr uint32_t kDefaultTextBytes = 352;

// The node's style record: the definition's (+12), else the default style.
uint32_t StyleOfRecord(uint32_t record) {
  const uint32_t definition = record != 0 ? Load<uint32_t>(record) : 0;
  const uint32_t style = definition != 0 ? Load<uint32_t>(definition + 12) : 0;
  return style != 0 ? style : kDefaultNodeStyle;
}

// Default text k of a style, 0 when the style has none; a definition's style
// must hold its three default texts inside the definition's block.
uint32_t DefaultText(uint32_t record, uint32_t style, uint32_t k) {
  const uint32_t texts = Load<uint32_t>(style + 136);
  if (texts == 0) return 0;
  if (style != kDefaultNodeStyle) {
    const uint32_t definition = Load<uint32_t>(record);
    console::HeapExtent extent;
    if (!console::FindHeapExtent(definition, extent) || texts < extent.start ||
        uint64_t(texts) + 3 * kDefaultTextBytes > uint64_t(extent.start) + extent.size) {
      static OnceFlag refused;
      if (refused.First()) {
        if (auto* log = CoreLogger()) {
          log->warn("[view] node definition {:08X}: its default texts lie outside the definition; not shown",
                    definition);
        }
      }
      return 0;
    }
  }
  return texts + kDefaultTextBytes * k;
}

}  // namespace

void CreateNodeText(uint32_t node, uint32_t record, uint32_t entries) {
  const uint32_t style = StyleOfRecord(record);
  const uint32_t text = console::OperatorNew(kImageSlotSetBytes);
  // The text object's constructor (ConstructTextObject).
  if (text != 0) InitImageSlotSet(text, style, 0);
  Store<uint32_t>(node + 7984, text);
  SetNodeTextLines(node, entries);
  Store<uint32_t>(node + 3988, text);
  Store<uint32_t>(node + 7972, text);
}

void SetNodeTextLines(uint32_t node, uint32_t entries) {
  const uint32_t record = Load<uint32_t>(node + 7988);
  const uint32_t text = Load<uint32_t>(node + 7984);
  if (text == 0 || record == 0 || entries == 0) return;
  const uint32_t style = StyleOfRecord(record);
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t entry = entries + 16 * k;
    const uint8_t number = Load<uint8_t>(entry);
    uint32_t line = 0;
    if (number != 0) {
      // A number past the chain keeps the line's default text (sound form).
      const uint32_t chained = GetRecordInChain(Load<uint32_t>(kTextRecordChain), int32_t(number) - 1);
      if (chained != 0) line = chained + 4 * Load<uint32_t>(kTextLineOffsets + 4 * k);
    }
    if (line == 0) line = DefaultText(record, style, k);
    // The line into the text object (ForwardFontOp).
    if (line != 0) UpdateImageSlot(text, k, line, entry + 4);
  }
}

void WriteTextLineOffsets() {
  // Values by role: the lines take successive words of a chain record.
  for (uint32_t k = 0; k < 3; ++k) Store<uint32_t>(kTextLineOffsets + 4 * k, k);
}

}  // namespace game
