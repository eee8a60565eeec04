// System-stream test support: writers of MPEG-1 pack, system and packet
// headers, and a fixture with a demultiplexer pool in guest memory, the
// stream layer's routines installed and recording callbacks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/movie_stream/stream_layer.h"
#include "game/movie_stream/system_stream.h"
#include "guest_test.h"
#include "mpeg_bits.h"

namespace systemtest {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Writes a 33-bit value as 3, 15 and 15 bits with a marker bit of 1 after each piece; with the
// 4-bit prefix this makes 5 bytes. 90000, for example, is split into 0, 2 and 24464.
inline void PutTimeStamp(vk8test::BitWriter& w, uint32_t prefix, uint64_t value) {
  w.Put(prefix, 4);
  w.Put(uint32_t(value >> 30) & 7, 3);
  w.Put(1, 1);
  w.Put(uint32_t(value >> 15) & 0x7FFF, 15);
  w.Put(1, 1);
  w.Put(uint32_t(value) & 0x7FFF, 15);
  w.Put(1, 1);
}

// An MPEG-1 pack header (12 bytes); `mpeg2` writes the '01' marker and the
// 14-byte MPEG-2 layout instead.
inline Bytes PackHeader(uint64_t scr, uint32_t mux_rate, bool mpeg2 = false) {
  vk8test::BitWriter w;
  w.Put(0x000001BA, 32);
  if (mpeg2) {
    // The MPEG-2 layout adds a 9-bit clock extension, written as 0 here, and ends in a stuffing
    // length of 0, so no stuffing bytes follow.
    w.Put(1, 2);
    w.Put(uint32_t(scr >> 30) & 7, 3);
    w.Put(1, 1);
    w.Put(uint32_t(scr >> 15) & 0x7FFF, 15);
    w.Put(1, 1);
    w.Put(uint32_t(scr) & 0x7FFF, 15);
    w.Put(1, 1);
    w.Put(0, 9);
    w.Put(1, 1);
    w.Put(mux_rate, 22);
    w.Put(3, 2);
    w.Put(0x1F, 5);
    w.Put(0, 3);
  } else {
    PutTimeStamp(w, 2, scr);
    w.Put(1, 1);
    w.Put(mux_rate, 22);
    w.Put(1, 1);
  }
  return w.bytes();
}

// One entry of the system header's stream table; a scale of 0 counts the size in units of 128
// bytes, 1 in units of 1024.
struct StreamBound {
  uint8_t id;
  uint32_t scale;
  uint32_t size;
};

inline Bytes SystemHeader(uint32_t rate_bound, uint32_t audio_bound, uint32_t video_bound,
                          const std::vector<StreamBound>& streams, uint32_t flags = 0, uint32_t restriction_byte = 0x7F) {
  vk8test::BitWriter w;
  w.Put(0x000001BB, 32);
  // The length leaves out the start code and itself: six fixed bytes and three per stream, so two
  // streams give 12 in a header of 18 bytes.
  w.Put(uint32_t(6 + 3 * streams.size()), 16);
  w.Put(1, 1);
  w.Put(rate_bound, 22);
  w.Put(1, 1);
  w.Put(audio_bound, 6);
  w.Put(flags, 4);  // fixed, CSPS, audio lock, video lock
  w.Put(1, 1);
  w.Put(video_bound, 5);
  w.Put(restriction_byte, 8);
  for (const StreamBound& s : streams) {
    w.Put(s.id, 8);
    w.Put(3, 2);
    w.Put(s.scale, 1);
    w.Put(s.size, 13);
  }
  return w.bytes();
}

// A negative value leaves a field out. A DTS is written only beside a PTS; alone it is dropped and
// the header says that there are no time stamps.
struct PacketFields {
  uint8_t id = 0xE0;
  int stuffing = 0;
  int std_scale = -1;  // -1: no STD field
  uint32_t std_size = 0;
  int64_t pts = -1;
  int64_t dts = -1;
};

// A packet header and `payload` bytes of payload.
inline Bytes Packet(const PacketFields& f, const Bytes& payload) {
  vk8test::BitWriter w;
  // Padding (0xBE) and private stream 2 (0xBF) carry their payload directly behind the length, so
  // the other fields are ignored.
  if (f.id != 0xBF && f.id != 0xBE) {
    for (int i = 0; i < f.stuffing; ++i) w.Put(0xFF, 8);
    if (f.std_scale >= 0) {
      w.Put(1, 2);
      w.Put(uint32_t(f.std_scale), 1);
      w.Put(f.std_size, 13);
    }
    // The prefix tells the reader what follows: 3 for a PTS with a DTS behind it, 2 for a PTS
    // alone, and the byte 0x0F for neither.
    if (f.pts >= 0 && f.dts >= 0) {
      PutTimeStamp(w, 3, uint64_t(f.pts));
      PutTimeStamp(w, 1, uint64_t(f.dts));
    } else if (f.pts >= 0) {
      PutTimeStamp(w, 2, uint64_t(f.pts));
    } else {
      w.Put(0x0F, 8);
    }
  }
  Bytes body = w.bytes();
  Append(body, payload);
  // The length field has 16 bits, high byte first, so header fields and payload together must stay
  // below 65536 bytes; 2000 is written as 07 D0.
  Bytes out = {0x00, 0x00, 0x01, f.id, uint8_t(body.size() >> 8), uint8_t(body.size() & 0xFF)};
  Append(out, body);
  return out;
}

class SystemStream : public vk8test::GuestMemoryTest {
 protected:
  static constexpr uint32_t kPool = 0x40200000;
  static constexpr uint32_t kData = 0x40300000;
  static constexpr uint32_t kWords = 0x40210000;
  static constexpr uint32_t kDataBytes = 0x100000;

  void SetUp() override {
    GuestMemoryTest::SetUp();
    vk8test::InstallRoutines(&game::RegisterMovieStreamRoutines);
    Claim(game::kDemuxPoolWord, 4);
    // The region holds eight objects, the default count of NewObject; a larger count needs a
    // larger claim.
    Claim(kPool, game::DemuxPoolBytes(8));
    Claim(kData, kDataBytes);
    Claim(kWords, 0x1000);
    library_errors_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      errors_.emplace_back(ctx.r3.u32, int32_t(ctx.r4.u32));
    });
    // The stream id arrives in r4 and the PTS as a full 64-bit value in r5. Tests have to register
    // 0x1234 as the argument, or the check on r3 fails.
    packets_seen_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      packets_.emplace_back(ctx.r4.u32, ctx.r5.s64);
      EXPECT_EQ(ctx.r3.u32, 0x1234u);
    });
    headers_seen_ = fakes_.AddAnywhere([this](rex::PPCContext& ctx, uint8_t*) {
      EXPECT_EQ(ctx.r3.u32, 0x5678u);
      reports_.push_back(*rex::GuestRef<game::SystemHeaderReport>(ctx.r4.u32));
    });
  }

  uint32_t NewObject(uint32_t count = 8) {
    // The pool is set up again on each call, so objects from earlier calls must not be used
    // afterwards.
    game::InitDemuxLibrary(count, kPool);
    return game::CreateDemux();
  }
  uint32_t Put(const Bytes& bytes) {
    // Bytes of an earlier, longer stream stay in memory behind the new ones; nothing is cleared.
    std::memcpy(rex::GuestToHost(kData), bytes.data(), bytes.size());
    return kData;
  }
  // RunDemux over the bytes: {result, consumed, flags}.
  struct Run {
    int32_t result;
    int32_t consumed;
    uint32_t flags;
  };
  // A negative length stands for all of `bytes`; a smaller one shortens only what RunDemux is
  // told, not what is copied.
  Run Demux(uint32_t object, const Bytes& bytes, int32_t length = -1) {
    const uint32_t data = Put(bytes);
    const int32_t result =
        game::RunDemux(object, data, length < 0 ? int32_t(bytes.size()) : length, kWords, kWords + 4);
    return {result, rex::Load<int32_t>(kWords), rex::Load<uint32_t>(kWords + 4)};
  }
  game::PacketInfo Info(uint32_t object) {
    EXPECT_EQ(game::GetPacketInfo(object, kWords + 0x100), 0);
    return *rex::GuestRef<game::PacketInfo>(kWords + 0x100);
  }

  uint32_t library_errors_ = 0;
  uint32_t packets_seen_ = 0;
  uint32_t headers_seen_ = 0;
  std::vector<std::pair<uint32_t, int32_t>> errors_;
  std::vector<std::pair<uint32_t, int64_t>> packets_;
  std::vector<game::SystemHeaderReport> reports_;
};

}  // namespace systemtest
