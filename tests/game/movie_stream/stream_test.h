// The stream layer's test fixture: the movie library's test set-up with a
// stream handle's memory and track area, recording stage handler tables and
// a recording error callback.
#pragma once

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_stream/stream_layer.h"
#include "movie_test.h"

namespace streamtest {

using namespace game;

inline constexpr uint32_t kStream = 0x40400000;      // a stream handle built by the tests
inline constexpr uint32_t kTrackArea = 0x40500000;   // its track buffers
inline constexpr uint32_t kTables = 0x40110000;      // stage handler tables and lists
inline constexpr uint32_t kScratch = 0x40120000;

class StreamLayer : public movie_test::MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    Claim(kStream, kStreamHandleSize + 64);
    Claim(kTrackArea, 0x20000);
    Claim(kTables, 0x1000);
    Claim(kScratch, 0x1000);
    // The error callback records (argument, code).
    error_callback_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      errors_.emplace_back(ctx.r3.u32, int32_t(ctx.r4.u32));
      ctx.r3.u64 = 0;
    });
  }

  // The handle of the stream layer built in place from its create words, as
  // the construction lays out its head: state 1, options from the built-in
  // defaults.
  uint32_t BuildStream(std::vector<int32_t> sizes, int32_t block_size, uint32_t stage_list = 0) {
    std::memset(rex::GuestToHost(kStream), 0, kStreamHandleSize);
    StreamCreateParams& p = ParamsOf(kStream);
    p.stageHandlerList = stage_list;
    p.trackBufferArea = kTrackArea;
    for (size_t k = 0; k < 7; ++k) p.bufferSizes[k] = k < sizes.size() ? sizes[k] : 0;
    p.blockSize = block_size;
    StreamHandle& s = StreamAt(kStream);
    for (uint32_t i = 0; i < kStreamOptionCount; ++i) {
      s.effectiveOptions[i] = Load<int32_t>(kStreamDefaultOptionsAddress + 4 * i);
      s.userOptions[i] = s.effectiveOptions[i];
    }
    s.streamState = 1;
    return kStream;
  }
  // A stage handler list with tables for the given stages; every handler
  // records (stage, slot) and answers `answer`.
  uint32_t StageList(std::initializer_list<int32_t> present, int32_t answer = 0) {
    const uint32_t list = kTables;
    for (uint32_t k = 0; k < kStageCount; ++k) Store<uint32_t>(list + 4 * k, 0);
    for (int32_t k : present) {
      const uint32_t table = kTables + 0x100 + uint32_t(k) * 0x40;
      answer_ = answer;
      for (uint32_t slot = 0; slot < 13; ++slot) {
        uint32_t& handler = handlers_[size_t(k)][slot];
        if (handler == 0) {
          handler = fakes_.AddAnywhere([this, k, slot](rex::PPCContext& ctx, uint8_t*) {
            handler_calls_.emplace_back(k, int32_t(slot));
            ctx.r3.s64 = answer_;
          });
        }
        Store<uint32_t>(table + 4 * slot, handler);
      }
      Store<uint32_t>(list + 4 * uint32_t(k), table);
    }
    return list;
  }

  uint32_t error_callback_ = 0;
  std::vector<std::pair<uint32_t, int32_t>> errors_;
  std::vector<std::pair<int32_t, int32_t>> handler_calls_;
  // One recording routine per stage and slot, made on first use.
  uint32_t handlers_[kStageCount][13] = {};
  int32_t answer_ = 0;
};

}  // namespace streamtest
