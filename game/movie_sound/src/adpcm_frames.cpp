// The predictor coefficients and the ADPCM frame decoder: pure computation
// over caller memory, with the image's constants and nibble table read in
// place.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/crt.h"
#include "game/math/math_data.h"
#include "game/movie_sound/adpcm_decoding.h"
#include "game/support/float_words.h"

namespace game {

namespace {

// Decodes 4-bit ADPCM frames from guest memory into 16-bit samples stored high byte first, and
// works out the two predictor coefficients that decoding needs. For each frame, Scale yields the
// step size and advances the scramble sequence in guest memory, then Channel::Decode turns code
// after code into samples through a two-sample history. That history is loaded once per call and
// written back after the last frame, so consecutive blocks join without a break.
// WriteSoundDecoderImageData has to fill the nibble table and predictor constants before the
// decoders and ComputePredictorCoefficients read them.
int32_t Sext16(int32_t value) { return int16_t(uint16_t(uint32_t(value))); }
int32_t Saturate16(int32_t value) { return std::clamp(value, -32768, 32767); }

// What a frame decode needs beside the frame: the coefficients, the scramble
// sequence and the nibble table.
struct FrameCoding {
  int32_t c1, c2;
  uint32_t stateAddress;
  int32_t multiplier, addend;
  int32_t nibble[kNibbleValueCount];

  // Coefficients, multiplier and addend may arrive as raw 16-bit words, so each is sign-extended
  // here: 0xF000 becomes -4096.
  FrameCoding(int32_t coefficient1, int32_t coefficient2, uint32_t state, int32_t mul, int32_t add)
      : c1(Sext16(coefficient1)), c2(Sext16(coefficient2)), stateAddress(state), multiplier(Sext16(mul)),
        addend(Sext16(add)) {
    for (uint32_t i = 0; i < kNibbleValueCount; ++i) nibble[i] = Load<int32_t>(kNibbleValueTable + 4 * i);
  }

  // The frame's scale, the sequence stepped and stored; 0 at an end marker.
  int32_t Scale(uint32_t frame) const {
    const uint16_t word = Load<uint16_t>(frame);
    // The marker is tested before the sequence moves, so an end frame leaves the stored state as
    // it was.
    if (word & kAdpcmEndMarker) return 0;
    const int32_t state = int16_t(Load<uint16_t>(stateAddress));
    // The result lies between 1 and 8192, which keeps 0 free to mean the end. With a zero state
    // the word is used as it stands: 0x00FF gives 256.
    const int32_t scale = ((int32_t(word) ^ state) & 0x1FFF) + 1;
    // The sequence is a linear congruential step kept to 15 bits. The product is formed unsigned
    // so that it wraps instead of overflowing a signed integer.
    const uint32_t next = (uint32_t(multiplier) * uint32_t(state) + uint32_t(addend)) & 0x7FFF;
    Store<uint16_t>(stateAddress, uint16_t(next));
    return scale;
  }
};

struct Channel {
  int32_t newest, older;
  int32_t Decode(const FrameCoding& coding, int32_t code, int32_t scale) {
    // Coefficients are fixed point with 12 fraction bits. With c1 = 4096, c2 = 0 and newest = 100
    // the prediction is 100, and code 2 at scale 10 then gives sample 120. The unsigned sums wrap,
    // and the conversion back to signed before the shift keeps negative predictions negative.
    const int32_t prediction = int32_t(uint32_t(coding.c1) * uint32_t(newest) + uint32_t(coding.c2) * uint32_t(older)) >> 12;
    const int32_t sample = Saturate16(int32_t(uint32_t(code) * uint32_t(scale) + uint32_t(prediction)));
    // The older value has to be taken before newest is overwritten. The saturated sample enters
    // the history, so later predictions start from what was really output.
    older = newest;
    newest = sample;
    return sample;
  }
};

// A stored history is two 16-bit words, the newest sample first and the older one at offset 2;
// StoreHistory keeps the same order.
Channel LoadHistory(uint32_t history) {
  return {int16_t(Load<uint16_t>(history)), int16_t(Load<uint16_t>(history + 2))};
}
void StoreHistory(uint32_t history, const Channel& channel) {
  Store<uint16_t>(history, uint16_t(channel.newest));
  Store<uint16_t>(history + 2, uint16_t(channel.older));
}

// The arithmetic shift carries the sign down: 0x70 gives 7 and 0xF3 gives -1. Low nibbles take the
// table instead, because their sign bit is not the byte's.
int32_t HighCode(uint8_t byte) { return int8_t(byte) >> 4; }

// Both stereo decoders: `mix` false writes each channel to its plane, true
// the downmix to both.
int32_t DecodeStereo(bool mix, uint32_t frames, int32_t frame_count, uint32_t output1, uint32_t history1,
                     uint32_t output2, uint32_t history2, const FrameCoding& coding) {
  Channel left = LoadHistory(history1), right = LoadHistory(history2);
  const int32_t pairs = frame_count / 2;
  uint8_t* out1 = rex::GuestToHost(output1);
  uint8_t* out2 = rex::GuestToHost(output2);
  auto put = [&](int32_t l, int32_t r) {
    // Mixing works on copies of the two samples, so each channel's history stays unmixed. Two
    // samples of 10000 give 14000, while two of 32767 give 45873 and are clamped to 32767.
    if (mix) l = r = Saturate16((l + r) * 7 / 10);
    out1[0] = uint8_t(uint32_t(l) >> 8);
    out1[1] = uint8_t(l);
    out2[0] = uint8_t(uint32_t(r) >> 8);
    out2[1] = uint8_t(r);
    out1 += 2;
    out2 += 2;
  };
  // Frames alternate between the channels, so one pair yields 32 samples on each side.
  for (int32_t pair = 0; pair < pairs; ++pair) {
    const uint32_t first = frames + uint32_t(pair) * 2 * kAdpcmFrameBytes;
    const uint32_t second = first + kAdpcmFrameBytes;
    // Both channels draw from one scramble sequence, the first channel's frame before the
    // second's. Swapping these calls would give both frames the wrong scale.
    const int32_t scale1 = coding.Scale(first);
    // An end marker in either frame ends the whole pair before any of it is output. The return
    // value counts single frames, so a marker in the third pair gives 4. The stored histories are
    // left untouched on this path.
    if (scale1 == 0) return 2 * pair;
    const int32_t scale2 = coding.Scale(second);
    if (scale2 == 0) return 2 * pair;
    const uint8_t* codes1 = rex::GuestToHost(first + 2);
    const uint8_t* codes2 = rex::GuestToHost(second + 2);
    for (int k = 0; k < 16; ++k) {
      // Within each byte the high nibble is the earlier sample, so it must be decoded first.
      const int32_t l = left.Decode(coding, HighCode(codes1[k]), scale1);
      const int32_t r = right.Decode(coding, HighCode(codes2[k]), scale2);
      put(l, r);
      const int32_t l2 = left.Decode(coding, coding.nibble[codes1[k] & 15], scale1);
      const int32_t r2 = right.Decode(coding, coding.nibble[codes2[k] & 15], scale2);
      put(l2, r2);
    }
  }
  StoreHistory(history1, left);
  StoreHistory(history2, right);
  return frame_count;
}

}  // namespace

// Takes the smaller root t of b*t*t - 2*a*t + b = 0 and scales t and its square into the two
// coefficients. The sample rate is a divisor, which is why OpenAdpcmSound refuses a rate of 0
// before it sets the filter.
void ComputePredictorCoefficients(int32_t cutoff, int32_t sample_rate, uint32_t coefficient1, uint32_t coefficient2) {
  const double k = Load<double>(kPredictorRootArgument);
  const float w = Load<float>(kAnglePeriod), d = Load<float>(kImageOne);
  const float g1 = Load<float>(kPredictorFirstScale), g2 = Load<float>(kPredictorSecondScale);
  const float fc = float(double(cutoff)), fs = float(double(sample_rate));
  const double r = console::sqrt(k);
  const float x = float(w * fc) / fs;
  const float c = console::cosf(x);
  const float a = float(r) - c;
  const double r2 = console::sqrt(k);
  const float b = float(r2) - d;
  // This is the square root of a*a - b*b in factored form. The float casts fix where intermediates
  // are rounded, and because the results are truncated to integers, different rounding could shift
  // a coefficient by one.
  const float s = std::sqrt(float(a + b) * float(a - b));
  const float t = float(a - s) / b;
  const float p1 = g1 * t;
  const float p2 = g2 * float(t * t);
  // The low 16 bits are stored, and a negative coefficient regains its sign when FrameCoding
  // extends it.
  Store<uint16_t>(coefficient1, uint16_t(uint32_t(TruncateToWord(p1))));
  Store<uint16_t>(coefficient2, uint16_t(uint32_t(TruncateToWord(p2))));
}

// Returns the number of frames decoded, which is below frame_count when an end marker stops the
// run; the stored history is then left as it was. Each frame writes 32 samples, or 64 bytes.
int32_t DecodeAdpcmMono(uint32_t frames, int32_t frame_count, uint32_t output, uint32_t history, int32_t coefficient1,
                        int32_t coefficient2, uint32_t scramble_state, int32_t multiplier, int32_t addend) {
  const FrameCoding coding(coefficient1, coefficient2, scramble_state, multiplier, addend);
  Channel channel = LoadHistory(history);
  uint8_t* out = rex::GuestToHost(output);
  for (int32_t done = 0; done < frame_count; ++done) {
    const uint32_t frame = frames + uint32_t(done) * kAdpcmFrameBytes;
    const int32_t scale = coding.Scale(frame);
    if (scale == 0) return done;
    const uint8_t* codes = rex::GuestToHost(frame + 2);
    for (int k = 0; k < 16; ++k) {
      for (const int32_t code : {HighCode(codes[k]), coding.nibble[codes[k] & 15]}) {
        const int32_t sample = channel.Decode(coding, code, scale);
        out[0] = uint8_t(uint32_t(sample) >> 8);
        out[1] = uint8_t(sample);
        out += 2;
      }
    }
  }
  StoreHistory(history, channel);
  return frame_count;
}

int32_t DecodeAdpcmStereo(uint32_t frames, int32_t frame_count, uint32_t output1, uint32_t history1, uint32_t output2,
                          uint32_t history2, int32_t coefficient1, int32_t coefficient2, uint32_t scramble_state,
                          int32_t multiplier, int32_t addend) {
  const FrameCoding coding(coefficient1, coefficient2, scramble_state, multiplier, addend);
  return DecodeStereo(false, frames, frame_count, output1, history1, output2, history2, coding);
}

int32_t DecodeAdpcmStereoDownmix(uint32_t frames, int32_t frame_count, uint32_t output1, uint32_t history1,
                                 uint32_t output2, uint32_t history2, int32_t coefficient1, int32_t coefficient2,
                                 uint32_t scramble_state, int32_t multiplier, int32_t addend) {
  const FrameCoding coding(coefficient1, coefficient2, scramble_state, multiplier, addend);
  return DecodeStereo(true, frames, frame_count, output1, history1, output2, history2, coding);
}

int32_t DecodeAdpcmStereoFrames(uint32_t frames, int32_t frame_count, uint32_t output1, uint32_t history1,
                                uint32_t output2, uint32_t history2, int32_t coefficient1, int32_t coefficient2,
                                uint32_t scramble_state, int32_t multiplier, int32_t addend) {
  // The two decoders share one signature so that a pointer can choose between them. The switch is
  // read on each call, so a change takes effect with the next block.
  auto* decode = SoundDecoderWords()->downmix != 0 ? &DecodeAdpcmStereoDownmix : &DecodeAdpcmStereo;
  return decode(frames, frame_count, output1, history1, output2, history2, coefficient1, coefficient2,
                scramble_state, multiplier, addend);
}

void WriteSoundDecoderImageData() {
  Store<double>(kPredictorRootArgument, kPredictorRootArgumentValue);
  Store<float>(kPredictorFirstScale, kPredictorFirstScaleValue);
  Store<float>(kPredictorSecondScale, kPredictorSecondScaleValue);
  for (uint32_t i = 0; i < kNibbleValueCount; ++i) {
    // Entries 0 to 7 stand for themselves and 8 to 15 for -8 to -1, the two's complement reading
    // of a nibble.
    Store<int32_t>(kNibbleValueTable + 4 * i, i < 8 ? int32_t(i) : int32_t(i) - 16);
  }
  std::memcpy(rex::GuestToHost(kRawPcmTagAddress), kRawPcmTag, sizeof(kRawPcmTag));
  // G.711 mu-law: the byte inverted, then sign, three exponent and four
  // mantissa bits.
  for (uint32_t byte = 0; byte < kExpansionTableCount; ++byte) {
    const uint32_t u = ~byte & 0xFF;
    // The bias 0x84 is added before the shift and removed after it, which makes the exponent
    // segments meet. Byte 0xFF inverts to 0 and gives 0; byte 0x00 inverts to 0xFF and gives (0x78
    // + 0x84) << 7, less 0x84, which is 32124, stored as -32124.
    const int32_t magnitude = ((int32_t((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7)) - 0x84;
    Store<int16_t>(kExpansionTable + 2 * byte, int16_t((u & 0x80) ? -magnitude : magnitude));
  }
}

}  // namespace game
