// What the packet writers share: the queue of the main view's game half and
// the writing of a packet of whole words.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/support/guest.h"

namespace game::writers {

enum class Layer { kLayer0, kLayer1 };

// The main view of the renderer, or 0.
uint32_t MainView(uint32_t renderer);
// The game half's QueueSlot of a layer of the main view; 0 without a view.
uint32_t LayerSlot(uint32_t renderer, Layer layer);
// A packet of whole words into the slot's queue; returns the payload, or 0
// when nothing was written (no slot or no room).
uint32_t WriteWords(uint32_t slot, uint32_t type, std::initializer_list<uint32_t> words);
// A packet whose payload is `bytes` copied from `source` after the given
// leading words.
uint32_t WriteCopy(uint32_t slot, uint32_t type, std::initializer_list<uint32_t> words, uint32_t source,
                   uint32_t bytes);
// The first word of a holder, 0 without one.
uint32_t HolderWord(uint32_t holder);

}  // namespace game::writers
