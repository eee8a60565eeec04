// A chunk buffer over one block of guest memory, for the tests (and fuzz
// targets) of the video layer: side 1 holds the unread bytes of the block,
// side 0 is a free region that a user-data sink fills. Its function table
// (the object's first word) answers the slots the video layer calls
// through the guest function table: release (3), get (6), unget (7),
// put (8) and total (9). It checks that the caller uses it as a chunk
// buffer: a chunk given back or consumed must be the one at the front.
#pragma once

#include <cstdint>
#include <vector>

#include "guest_test.h"
#include "rex/memory.h"

namespace vk8test {

class BlockChunkBuffer {
 public:
  // The object (and its 40-byte table after it) at `object`, its data side
  // the block [data, data + size), its free side [free, free + free_size).
  BlockChunkBuffer(FakeRoutines& fakes, uint32_t object, uint32_t data, uint32_t size, uint32_t free = 0,
                   uint32_t free_size = 0)
      : object_(object), front_(data), end_(data + size), free_front_(free), free_end_(free + free_size) {
    const uint32_t table = object + 16;
    rex::Store<uint32_t>(object, table);
    for (uint32_t slot = 0; slot < 10; ++slot) rex::Store<uint32_t>(table + 4 * slot, 0);
    rex::Store<uint32_t>(table + 12, fakes.AddAnywhere([this](rex::PPCContext&, uint8_t*) { ++releases_; }));
    rex::Store<uint32_t>(table + 24, fakes.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      Get(int32_t(ctx.r4.s32), int32_t(ctx.r5.s32), uint32_t(ctx.r6.u32));
    }));
    rex::Store<uint32_t>(table + 28, fakes.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      Unget(int32_t(ctx.r4.s32), uint32_t(ctx.r5.u32));
    }));
    rex::Store<uint32_t>(table + 32, fakes.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      Put(int32_t(ctx.r4.s32), uint32_t(ctx.r5.u32));
    }));
    rex::Store<uint32_t>(table + 36, fakes.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      ctx.r3.u64 = uint64_t(int64_t(int32_t(ctx.r4.s32 == 1 ? end_ - front_ : free_end_ - free_front_)));
    }));
  }
  BlockChunkBuffer(const BlockChunkBuffer&) = delete;
  BlockChunkBuffer& operator=(const BlockChunkBuffer&) = delete;

  // Points the same object at another block (its counters start again).
  void Rebind(uint32_t data, uint32_t size) {
    front_ = data;
    end_ = data + size;
    taken_end_ = consumed_start_ = consumed_ = 0;
    misused_ = false;
  }
  uint32_t address() const { return object_; }
  // The next unread byte, the bytes left, the bytes consumed.
  uint32_t front() const { return front_; }
  uint32_t remaining() const { return end_ - front_; }
  uint32_t consumed() const { return consumed_; }
  // Bytes a sink received (free chunks put on the data side).
  const std::vector<uint8_t>& sunk() const { return sunk_; }
  // A chunk given back or consumed that was not the one at the front.
  bool misused() const { return misused_; }
  int releases() const { return releases_; }

 private:
  void Get(int32_t side, int32_t maximum, uint32_t chunk) {
    uint32_t& front = side == 1 ? front_ : free_front_;
    const uint32_t end = side == 1 ? end_ : free_end_;
    const uint32_t left = end - front;
    const uint32_t n = maximum < 0 ? 0 : (uint32_t(maximum) < left ? uint32_t(maximum) : left);
    rex::Store<uint32_t>(chunk, n != 0 ? front : 0);
    rex::Store<int32_t>(chunk + 4, int32_t(n));
    if (side == 1) taken_end_ = front + n;
    front += n;
  }
  void Unget(int32_t side, uint32_t chunk) {
    const uint32_t address = rex::Load<uint32_t>(chunk);
    const int32_t length = rex::Load<int32_t>(chunk + 4);
    if (length <= 0) return;
    uint32_t& front = side == 1 ? front_ : free_front_;
    if (address + uint32_t(length) != front) misused_ = true;
    front = address;
  }
  void Put(int32_t side, uint32_t chunk) {
    const uint32_t address = rex::Load<uint32_t>(chunk);
    const int32_t length = rex::Load<int32_t>(chunk + 4);
    if (length <= 0) return;
    if (side == 0) {
      // Consumed: it must follow what was consumed before.
      if (consumed_start_ == 0) consumed_start_ = address;
      if (address != consumed_start_ + consumed_ || address + uint32_t(length) > taken_end_) misused_ = true;
      consumed_ += uint32_t(length);
    } else {
      for (int32_t i = 0; i < length; ++i) sunk_.push_back(rex::Load<uint8_t>(address + uint32_t(i)));
    }
  }

  uint32_t object_, front_, end_, free_front_, free_end_;
  uint32_t taken_end_ = 0, consumed_start_ = 0, consumed_ = 0;
  std::vector<uint8_t> sunk_;
  bool misused_ = false;
  int releases_ = 0;
};

}  // namespace vk8test
