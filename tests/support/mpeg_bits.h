// MPEG-1 video test support: a bit writer and the variable-length code lists
// of ISO/IEC 11172-2 written out as bit strings, for tests that build
// streams and check the decoder's tables against the standard's codes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk8test {

// Writes bits most significant first; spaces in a bit string are ignored.
class BitWriter {
 public:
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) PutBit(((value >> i) & 1) != 0);
  }
  void Put(std::string_view bits) {
    for (char c : bits) {
      if (c == '0' || c == '1') PutBit(c == '1');
    }
  }
  void PutBit(bool bit) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() = uint8_t(bytes_.back() | (0x80 >> (bits_ % 8)));
    ++bits_;
  }
  // Pads with zero bits to a whole byte.
  void AlignByte() {
    while (bits_ % 8 != 0) PutBit(false);
  }
  std::size_t bits() const { return bits_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t bits_ = 0;
};

// The number of bits in a bit string (spaces ignored).
inline int BitCount(std::string_view bits) {
  int n = 0;
  for (char c : bits) n += (c == '0' || c == '1') ? 1 : 0;
  return n;
}
inline uint32_t BitValue(std::string_view bits) {
  uint32_t v = 0;
  for (char c : bits) {
    if (c == '0' || c == '1') v = v << 1 | uint32_t(c == '1');
  }
  return v;
}

struct MpegCode {
  std::string_view bits;
  int value;
};
struct MpegCoefficientCode {
  std::string_view bits;  // without the sign bit
  int run, level;
};

// macroblock_address_increment 1..33, then stuffing (34) and escape (35).
inline constexpr MpegCode kMpegIncrementCodes[] = {
    {"1", 1}, {"011", 2}, {"010", 3}, {"0011", 4}, {"0010", 5}, {"0001 1", 6}, {"0001 0", 7},
    {"0000 111", 8}, {"0000 110", 9}, {"0000 1011", 10}, {"0000 1010", 11}, {"0000 1001", 12},
    {"0000 1000", 13}, {"0000 0111", 14}, {"0000 0110", 15}, {"0000 0101 11", 16}, {"0000 0101 10", 17},
    {"0000 0101 01", 18}, {"0000 0101 00", 19}, {"0000 0100 11", 20}, {"0000 0100 10", 21},
    {"0000 0100 011", 22}, {"0000 0100 010", 23}, {"0000 0100 001", 24}, {"0000 0100 000", 25},
    {"0000 0011 111", 26}, {"0000 0011 110", 27}, {"0000 0011 101", 28}, {"0000 0011 100", 29},
    {"0000 0011 011", 30}, {"0000 0011 010", 31}, {"0000 0011 001", 32}, {"0000 0011 000", 33},
    {"0000 0001 111", 34}, {"0000 0001 000", 35},
};

// macroblock_type as flags: 0x10 quant, 0x08 forward, 0x04 backward,
// 0x02 pattern, 0x01 intra.
inline constexpr MpegCode kMpegIntraTypeCodes[] = {{"1", 0x01}, {"01", 0x11}};
inline constexpr MpegCode kMpegPredictedTypeCodes[] = {
    {"1", 0x0A}, {"01", 0x02}, {"001", 0x08}, {"0001 1", 0x01}, {"0001 0", 0x1A}, {"0000 1", 0x12}, {"0000 01", 0x11},
};
inline constexpr MpegCode kMpegBidirectionalTypeCodes[] = {
    {"10", 0x0C},    {"11", 0x0E},    {"010", 0x04},    {"011", 0x06},     {"0010", 0x08},   {"0011", 0x0A},
    {"0001 1", 0x01}, {"0001 0", 0x1E}, {"0000 11", 0x1A}, {"0000 10", 0x16}, {"0000 01", 0x11},
};

// motion_code -16..16.
inline constexpr MpegCode kMpegMotionCodes[] = {
    {"0000 0011 001", -16}, {"0000 0011 011", -15}, {"0000 0011 101", -14}, {"0000 0011 111", -13},
    {"0000 0100 001", -12}, {"0000 0100 011", -11}, {"0000 0100 11", -10}, {"0000 0101 01", -9},
    {"0000 0101 11", -8},   {"0000 0111", -7},      {"0000 1001", -6},     {"0000 1011", -5},
    {"0000 111", -4},       {"0001 1", -3},         {"0011", -2},          {"011", -1},
    {"1", 0},               {"010", 1},             {"0010", 2},           {"0001 0", 3},
    {"0000 110", 4},        {"0000 1010", 5},       {"0000 1000", 6},      {"0000 0110", 7},
    {"0000 0101 10", 8},    {"0000 0101 00", 9},    {"0000 0100 10", 10},  {"0000 0100 010", 11},
    {"0000 0100 000", 12},  {"0000 0011 110", 13},  {"0000 0011 100", 14}, {"0000 0011 010", 15},
    {"0000 0011 000", 16},
};

// coded_block_pattern 1..63 (the code of 0 is listed apart).
inline constexpr MpegCode kMpegPatternCodes[] = {
    {"111", 60},       {"1101", 4},       {"1100", 8},       {"1011", 16},      {"1010", 32},
    {"1001 1", 12},    {"1001 0", 48},    {"1000 1", 20},    {"1000 0", 40},    {"0111 1", 28},
    {"0111 0", 44},    {"0110 1", 52},    {"0110 0", 56},    {"0101 1", 1},     {"0101 0", 61},
    {"0100 1", 2},     {"0100 0", 62},    {"0011 11", 24},   {"0011 10", 36},   {"0011 01", 3},
    {"0011 00", 63},   {"0010 111", 5},   {"0010 110", 9},   {"0010 101", 17},  {"0010 100", 33},
    {"0010 011", 6},   {"0010 010", 10},  {"0010 001", 18},  {"0010 000", 34},  {"0001 1111", 7},
    {"0001 1110", 11}, {"0001 1101", 19}, {"0001 1100", 35}, {"0001 1011", 13}, {"0001 1010", 49},
    {"0001 1001", 21}, {"0001 1000", 41}, {"0001 0111", 14}, {"0001 0110", 50}, {"0001 0101", 22},
    {"0001 0100", 42}, {"0001 0011", 15}, {"0001 0010", 51}, {"0001 0001", 23}, {"0001 0000", 43},
    {"0000 1111", 25}, {"0000 1110", 37}, {"0000 1101", 26}, {"0000 1100", 38}, {"0000 1011", 29},
    {"0000 1010", 45}, {"0000 1001", 53}, {"0000 1000", 57}, {"0000 0111", 30}, {"0000 0110", 46},
    {"0000 0101", 54}, {"0000 0100", 58}, {"0000 0011 1", 31}, {"0000 0011 0", 47}, {"0000 0010 1", 55},
    {"0000 0010 0", 59}, {"0000 0001 1", 27}, {"0000 0001 0", 39},
};

// dct_dc_size 0..11.
inline constexpr MpegCode kMpegLumaDcSizeCodes[] = {
    {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"1111 0", 6}, {"1111 10", 7},
    {"1111 110", 8}, {"1111 1110", 9}, {"1111 1111 0", 10}, {"1111 1111 1", 11},
};
inline constexpr MpegCode kMpegChromaDcSizeCodes[] = {
    {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"1111 0", 5}, {"1111 10", 6}, {"1111 110", 7},
    {"1111 1110", 8}, {"1111 1111 0", 9}, {"1111 1111 10", 10}, {"1111 1111 11", 11},
};

// dct_coeff_next (the first-coefficient form differs only in "1s" for run 0
// level 1 in place of "11s").
inline constexpr MpegCoefficientCode kMpegCoefficientCodes[] = {
    {"11", 0, 1}, {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"0010 1", 0, 3}, {"0011 1", 3, 1},
    {"0011 0", 4, 1}, {"0001 10", 1, 2}, {"0001 11", 5, 1}, {"0001 01", 6, 1}, {"0001 00", 7, 1},
    {"0000 110", 0, 4}, {"0000 100", 2, 2}, {"0000 111", 8, 1}, {"0000 101", 9, 1},
    {"0010 0110", 0, 5}, {"0010 0001", 0, 6}, {"0010 0101", 1, 3}, {"0010 0100", 3, 2},
    {"0010 0111", 10, 1}, {"0010 0011", 11, 1}, {"0010 0010", 12, 1}, {"0010 0000", 13, 1},
    {"0000 0010 10", 0, 7}, {"0000 0011 00", 1, 4}, {"0000 0010 11", 2, 3}, {"0000 0011 11", 4, 2},
    {"0000 0010 01", 5, 2}, {"0000 0011 10", 14, 1}, {"0000 0011 01", 15, 1}, {"0000 0010 00", 16, 1},
    {"0000 0001 1101", 0, 8}, {"0000 0001 1000", 0, 9}, {"0000 0001 0011", 0, 10}, {"0000 0001 0000", 0, 11},
    {"0000 0001 1011", 1, 5}, {"0000 0001 0100", 2, 4}, {"0000 0001 1100", 3, 3}, {"0000 0001 0010", 4, 3},
    {"0000 0001 1110", 6, 2}, {"0000 0001 0101", 7, 2}, {"0000 0001 0001", 8, 2}, {"0000 0001 1111", 17, 1},
    {"0000 0001 1010", 18, 1}, {"0000 0001 1001", 19, 1}, {"0000 0001 0111", 20, 1}, {"0000 0001 0110", 21, 1},
    {"0000 0000 1101 0", 0, 12}, {"0000 0000 1100 1", 0, 13}, {"0000 0000 1100 0", 0, 14},
    {"0000 0000 1011 1", 0, 15}, {"0000 0000 1011 0", 1, 6}, {"0000 0000 1010 1", 1, 7},
    {"0000 0000 1010 0", 2, 5}, {"0000 0000 1001 1", 3, 4}, {"0000 0000 1001 0", 5, 3},
    {"0000 0000 1000 1", 9, 2}, {"0000 0000 1000 0", 10, 2}, {"0000 0000 1111 1", 22, 1},
    {"0000 0000 1111 0", 23, 1}, {"0000 0000 1110 1", 24, 1}, {"0000 0000 1110 0", 25, 1},
    {"0000 0000 1101 1", 26, 1}, {"0000 0000 0111 11", 0, 16}, {"0000 0000 0111 10", 0, 17},
    {"0000 0000 0111 01", 0, 18}, {"0000 0000 0111 00", 0, 19}, {"0000 0000 0110 11", 0, 20},
    {"0000 0000 0110 10", 0, 21}, {"0000 0000 0110 01", 0, 22}, {"0000 0000 0110 00", 0, 23},
    {"0000 0000 0101 11", 0, 24}, {"0000 0000 0101 10", 0, 25}, {"0000 0000 0101 01", 0, 26},
    {"0000 0000 0101 00", 0, 27}, {"0000 0000 0100 11", 0, 28}, {"0000 0000 0100 10", 0, 29},
    {"0000 0000 0100 01", 0, 30}, {"0000 0000 0100 00", 0, 31}, {"0000 0000 0011 000", 0, 32},
    {"0000 0000 0010 111", 0, 33}, {"0000 0000 0010 110", 0, 34}, {"0000 0000 0010 101", 0, 35},
    {"0000 0000 0010 100", 0, 36}, {"0000 0000 0010 011", 0, 37}, {"0000 0000 0010 010", 0, 38},
    {"0000 0000 0010 001", 0, 39}, {"0000 0000 0010 000", 0, 40}, {"0000 0000 0011 111", 1, 8},
    {"0000 0000 0011 110", 1, 9}, {"0000 0000 0011 101", 1, 10}, {"0000 0000 0011 100", 1, 11},
    {"0000 0000 0011 011", 1, 12}, {"0000 0000 0011 010", 1, 13}, {"0000 0000 0011 001", 1, 14},
    {"0000 0000 0001 0011", 1, 15}, {"0000 0000 0001 0010", 1, 16}, {"0000 0000 0001 0001", 1, 17},
    {"0000 0000 0001 0000", 1, 18}, {"0000 0000 0001 0100", 6, 3}, {"0000 0000 0001 1010", 11, 2},
    {"0000 0000 0001 1001", 12, 2}, {"0000 0000 0001 1000", 13, 2}, {"0000 0000 0001 0111", 14, 2},
    {"0000 0000 0001 0110", 15, 2}, {"0000 0000 0001 0101", 16, 2}, {"0000 0000 0001 1111", 27, 1},
    {"0000 0000 0001 1110", 28, 1}, {"0000 0000 0001 1101", 29, 1}, {"0000 0000 0001 1100", 30, 1},
    {"0000 0000 0001 1011", 31, 1},
};

}  // namespace vk8test

namespace vk8test {

// Writes the syntax of an MPEG-1 video elementary stream: start codes on
// byte boundaries, headers with their fields, intra blocks of a DC only.
class VideoStreamWriter {
 public:
  BitWriter& bits() { return w_; }
  const std::vector<uint8_t>& bytes() const { return w_.bytes(); }

  void StartCode(uint32_t code) {
    w_.AlignByte();
    w_.Put(0x000001, 24);
    w_.Put(code, 8);
  }
  // Without matrices unless given (64 values each, in zig-zag order).
  void Sequence(int width, int height, const std::vector<uint8_t>& intra = {},
                const std::vector<uint8_t>& non_intra = {}, uint32_t bit_rate = 3750, uint32_t vbv = 20) {
    StartCode(0xB3);
    w_.Put(uint32_t(width), 12);
    w_.Put(uint32_t(height), 12);
    w_.Put(1, 4);  // square pels
    w_.Put(3, 4);  // 25 pictures/s
    w_.Put(bit_rate, 18);
    w_.Put(1, 1);
    w_.Put(vbv, 10);
    w_.Put(0, 1);
    w_.Put(intra.empty() ? 0 : 1, 1);
    for (uint8_t v : intra) w_.Put(v, 8);
    w_.Put(non_intra.empty() ? 0 : 1, 1);
    for (uint8_t v : non_intra) w_.Put(v, 8);
  }
  void Group(bool closed, bool broken = false, uint32_t hours = 0, uint32_t minutes = 0, uint32_t seconds = 0,
             uint32_t pictures = 0) {
    StartCode(0xB8);
    w_.Put(0, 1);
    w_.Put(hours, 5);
    w_.Put(minutes, 6);
    w_.Put(1, 1);
    w_.Put(seconds, 6);
    w_.Put(pictures, 6);
    w_.Put(closed ? 1 : 0, 1);
    w_.Put(broken ? 1 : 0, 1);
  }
  // f_code 0 leaves the direction out (types 1 and 4; backward for type 2).
  void Picture(uint32_t temporal_reference, uint32_t type, bool forward_full_pel = false, uint32_t forward_f = 1,
               bool backward_full_pel = false, uint32_t backward_f = 1, uint32_t vbv_delay = 0xFFFF) {
    StartCode(0x00);
    w_.Put(temporal_reference, 10);
    w_.Put(type, 3);
    w_.Put(vbv_delay, 16);
    if (type == 2 || type == 3) {
      w_.Put(forward_full_pel ? 1 : 0, 1);
      w_.Put(forward_f, 3);
    }
    if (type == 3) {
      w_.Put(backward_full_pel ? 1 : 0, 1);
      w_.Put(backward_f, 3);
    }
    w_.Put(0, 1);
  }
  void Slice(uint32_t row, uint32_t quantiser_scale = 8) {
    StartCode(row);
    w_.Put(quantiser_scale, 5);
    w_.Put(0, 1);
  }
  void SequenceEnd() { StartCode(0xB7); w_.AlignByte(); }
  void Code(std::string_view code) { w_.Put(code); }

  // A variable-length code of a list by its value.
  template <std::size_t N> void Value(const MpegCode (&codes)[N], int value) {
    for (const MpegCode& c : codes) {
      if (c.value == value) {
        w_.Put(c.bits);
        return;
      }
    }
  }
  // An intra block carrying only its DC differential (then end of block
  // unless the picture is a D-picture).
  void DcBlock(bool chroma, int differential, bool end_of_block = true);
  // The six blocks of an intra macroblock of uniform luma 128 + dy and
  // chroma 128 + dcb, 128 + dcr when its DC predictors are at 1024.
  void IntraDcBlocks(int dy, int dcb = 0, int dcr = 0, bool end_of_block = true) {
    DcBlock(false, dy, end_of_block);
    for (int k = 1; k < 4; ++k) DcBlock(false, 0, end_of_block);
    DcBlock(true, dcb, end_of_block);
    DcBlock(true, dcr, end_of_block);
  }
  // A motion vector's two motion codes (f_code 1: no residual bits).
  void Motion(int horizontal, int vertical);

 private:
  BitWriter w_;
};

}  // namespace vk8test

namespace vk8test {

inline void VideoStreamWriter::DcBlock(bool chroma, int differential, bool end_of_block) {
  const int magnitude = differential < 0 ? -differential : differential;
  int size = 0;
  while ((1 << size) <= magnitude) ++size;
  if (chroma) {
    Value(kMpegChromaDcSizeCodes, size);
  } else {
    Value(kMpegLumaDcSizeCodes, size);
  }
  if (size > 0) w_.Put(uint32_t(differential > 0 ? differential : differential + (1 << size) - 1), size);
  if (end_of_block) w_.Put("10");
}

}  // namespace vk8test

namespace vk8test {

inline void VideoStreamWriter::Motion(int horizontal, int vertical) {
  Value(kMpegMotionCodes, horizontal);
  Value(kMpegMotionCodes, vertical);
}

// A 32 x 32 stream of an I, a P and a B picture in two slices each (full-pel
// vectors), then the sequence end. Decoded, its luma macroblocks read:
// I 148 | 108 over 128 | 200; P 148 (zero vector) | 108 (skipped) over 60
// (intra, Cb 100) | 128, 200 (vector -8, 0); B 148, 108 (forward +8, 0) |
// 108 over 128, 200 (backward 0, +8) over 94 (average, Cb 114) | 164, 200.
inline std::vector<uint8_t> SmallIpbStream() {
  VideoStreamWriter s;
  s.Sequence(32, 32);
  s.Group(true);
  s.Picture(0, 1);
  s.Slice(1);
  s.Code("1 1");  // increment 1, intra
  s.IntraDcBlocks(20);
  s.Code("1 1");
  s.IntraDcBlocks(-40);  // 108 after 148: the predictor carries over
  s.Slice(2);
  s.Code("1 1");
  s.IntraDcBlocks(0);
  s.Code("1 1");
  s.IntraDcBlocks(72);
  s.Picture(3, 2, true, 1);
  s.Slice(1);
  s.Code("1 001");  // forward, not coded
  s.Motion(0, 0);
  s.Slice(2);
  s.Code("1 00011");  // intra
  s.IntraDcBlocks(-68, -28);
  s.Code("1 001");
  s.Motion(-8, 0);
  s.Picture(1, 3, true, 1, true, 1);
  s.Slice(1);
  s.Code("1");
  s.Value(kMpegBidirectionalTypeCodes, 0x08);
  s.Motion(8, 0);
  s.Code("1");
  s.Value(kMpegBidirectionalTypeCodes, 0x04);
  s.Motion(0, 8);
  s.Slice(2);
  for (int mb = 0; mb < 2; ++mb) {
    s.Code("1");
    s.Value(kMpegBidirectionalTypeCodes, 0x0C);
    s.Motion(0, 0);
    s.Motion(0, 0);
  }
  s.SequenceEnd();
  return s.bytes();
}

}  // namespace vk8test

namespace vk8test {

// An MPEG-1 program stream of one video stream (0xE0) carrying the bytes:
// one pack header, packets of up to 2,000 bytes without time stamps, the
// end code.
inline std::string PackVideo(const std::vector<uint8_t>& video) {
  std::string out("\x00\x00\x01\xBA\x21\x00\x01\x00\x01\x80\x00\x01", 12);
  for (std::size_t at = 0; at < video.size(); at += 2000) {
    const std::size_t n = std::min<std::size_t>(2000, video.size() - at);
    out += std::string("\x00\x00\x01\xE0", 4);
    out += static_cast<char>((n + 1) >> 8);
    out += static_cast<char>((n + 1) & 0xFF);
    out += '\x0F';  // no time stamps
    out.append(reinterpret_cast<const char*>(video.data() + at), n);
  }
  return out + std::string("\x00\x00\x01\xB9", 4);
}

// A 16 x 16 stream of one intra macroblock of DC differentials 20 (luma),
// 10 and -10 (chroma); with `mark`, user data holding "TMPGEXS" comes
// before the group.
inline std::vector<uint8_t> OneMacroblockIntraStream(bool mark) {
  VideoStreamWriter s;
  s.Sequence(16, 16);
  if (mark) {
    s.StartCode(0xB2);
    for (char c : std::string("TMPGEXS 2.5")) s.bits().Put(static_cast<uint8_t>(c), 8);
  }
  s.Group(true);
  s.Picture(0, 1);
  s.Slice(1);
  s.Code("1 1");
  s.IntraDcBlocks(20, 10, -10);
  s.SequenceEnd();
  return s.bytes();
}

}  // namespace vk8test
