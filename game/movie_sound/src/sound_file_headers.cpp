// The plain sound file headers: raw PCM, RIFF WAVE, AIFF and ".snd". Each
// detector compares the first twelve bytes; each parser reads only the bytes
// it is given (a field past them means the header is not whole yet) and the
// openers refuse layouts the converters cannot play.
#include <algorithm>
#include <cstring>

#include "game/movie_sound/sound_headers.h"

namespace game {

namespace {


// None of these readers checks a bound. The caller must have compared the offset with the length
// it was given.
uint8_t FileByte(uint32_t bytes, int64_t at) { return Load<uint8_t>(bytes + uint32_t(at)); }
uint16_t FileBe16(uint32_t bytes, int64_t at) { return Load<uint16_t>(bytes + uint32_t(at)); }
uint32_t FileBe32(uint32_t bytes, int64_t at) { return Load<uint32_t>(bytes + uint32_t(at)); }
// Built byte by byte, since a plain guest load reads big-endian: the bytes 44 AC give 0xAC44,
// which is 44100.
uint16_t FileLe16(uint32_t bytes, int64_t at) { return uint16_t(FileByte(bytes, at) | FileByte(bytes, at + 1) << 8); }
uint32_t FileLe32(uint32_t bytes, int64_t at) { return uint32_t(FileLe16(bytes, at)) | uint32_t(FileLe16(bytes, at + 2)) << 16; }

// The 64-bit numerator keeps the lowest 32-bit value divided by -1 from overflowing in the
// division; a divisor of 0 gives 0.
int32_t FileDiv(int32_t a, int32_t b) { return b == 0 ? 0 : int32_t(int64_t(a) / b); }

// The first offset whose four bytes read the tag, -1 when none does.
int64_t FindTag(uint32_t bytes, int32_t length, uint32_t tag) {
  // Steps by one byte and ignores chunk sizes, so a match can lie at an odd offset. The bound
  // keeps the four-byte read inside the data, and a length below 4 gives -1.
  for (int64_t at = 0; at + 4 <= length; ++at) {
    if (FileBe32(bytes, at) == tag) return at;
  }
  return -1;
}

// The opener shared by the four formats: the parser's layout into the
// decoder, the ADPCM-only fields cleared, the working copies made.
int32_t OpenPlain(uint32_t decoder, int32_t length, int32_t parsed, const PlainLayout& layout, SoundCodecKind kind) {
  SoundDecoder& d = DecoderAt(decoder);
  // Set before the checks, so it is 1 on each return path. The result is the header size on
  // success, 0 when more bytes are needed and -1 for a refusal.
  d.headerRead = 1;
  if (parsed == kHeaderBytesMissing) return 0;
  if (parsed != 0) return -1;
  // The converters play one or two channels at a rate.
  if ((layout.channelCount != 1 && layout.channelCount != 2) || layout.sampleRate == 0 || layout.headerSize <= 0) {
    return -1;
  }
  // The header is whole only up to its first sample.
  if (layout.headerSize > length) return 0;
  // No check follows from here on, so a refused or incomplete header has changed nothing in the
  // decoder but headerRead.
  d.encoding = kPlainEncoding;
  d.bitsPerSample = layout.bitsPerSample;
  d.channelCount = layout.channelCount;
  d.bytesPerFrame = layout.bytesPerFrame;
  d.samplesPerBlock = layout.samplesPerBlock;
  d.sampleRate = layout.sampleRate;
  d.totalFrames = layout.totalFrames;
  // A plain layout carries no loop, so the loop fields are zeroed to keep values of an earlier
  // sound from staying in a reused record.
  d.cutoff = 0;
  d.loopWord1 = 0;
  d.loopWord2 = 0;
  d.loopFlag = 0;
  d.loopStart = 0;
  d.loopEnd = 0;
  d.loopStartByte = 0;
  d.loopEndByte = 0;
  // The block step works from these copies, so they are made after the header fields above have
  // been stored.
  d.workChannels = d.channelCount;
  d.workBytesPerFrame = d.bytesPerFrame;
  d.workSamplesPerBlock = d.samplesPerBlock;
  d.workOutput = d.outputBuffer;
  d.workCapacity = d.outputCapacity;
  d.workDistance = d.planeDistance;
  d.deliveredFrames = 0;
  d.ownWritePosition = 0;
  d.codecKind = kind;
  // Together with codecKind this picks the converter, so its numbers must match the cases in the
  // step functions.
  d.sampleFormat = layout.sampleFormat;
  return layout.headerSize;
}

// The AIFF sample rate from the 80-bit extended value's exponent and the top
// 16 bits of its mantissa.
uint32_t ExtendedRate(uint16_t exponent, uint16_t mantissa_top) {
  // At exponent 0x400E the top 16 bits are the rate itself, and each step below it halves the
  // value: mantissa 0xAC44 gives 44100 there and 22050 at 0x400D. An exponent above 0x400E wraps
  // to a large shift.
  const uint32_t shift = uint32_t(0x400E - exponent) & 0xFFFF & 63;
  // Shifting a 32-bit value by 32 or more is undefined in C++, so those cases give 0, a rate that
  // OpenPlain refuses.
  return shift >= 32 ? 0 : uint32_t(mantissa_top) >> shift;
}

}  // namespace

int32_t IsRawPcmHeader(uint32_t bytes) {
  return std::memcmp(rex::GuestToHost(bytes), rex::GuestToHost(kRawPcmTagAddress), 4) == 0 ? 1 : 0;
}
// Bytes 4 to 7 hold the file's size and are not compared. Twelve bytes must be readable.
int32_t IsWaveHeader(uint32_t bytes) { return FileBe32(bytes, 0) == kRiffTag && FileBe32(bytes, 8) == kWaveTag ? 1 : 0; }
int32_t IsAiffHeader(uint32_t bytes) { return FileBe32(bytes, 0) == kFormTag && FileBe32(bytes, 8) == kAiffTag ? 1 : 0; }
int32_t IsSndHeader(uint32_t bytes) {
  const uint32_t magic = FileBe32(bytes, 0);
  return magic == kSndTag || magic == kSndOldTag ? 1 : 0;
}

int32_t ParseRawPcmHeader(uint32_t bytes, int32_t length, PlainLayout& layout) {
  // The last field read is the 16-bit rate at offset 42, so 44 bytes are enough.
  if (length < 44) return kHeaderBytesMissing;
  const uint8_t coding = FileByte(bytes, 8);
  // The low two bits give 1 to 4 channels; OpenPlain refuses 3 and 4.
  layout.channelCount = int8_t((FileByte(bytes, 9) & 3) + 1);
  layout.sampleRate = FileBe16(bytes, 42);
  // Codings 2 and 3 share format 2. A larger coding leaves the layout's format as it was.
  if (coding <= 3) layout.sampleFormat = int16_t(coding == 3 ? 2 : coding);
  layout.bitsPerSample = 16;
  layout.bytesPerFrame = 2;
  layout.samplesPerBlock = 1;
  layout.totalFrames = int32_t(FileBe32(bytes, 12)) / 2;
  // The size is stored in units of 16 bytes, so 2 means 32. A stored 0 gives a header size that
  // OpenPlain refuses.
  layout.headerSize = int16_t(16 * FileByte(bytes, 7));
  return 0;
}

int32_t ParseWaveHeader(uint32_t bytes, int32_t length, PlainLayout& layout) {
  // A tag not found means "more bytes" only while fewer than kWaveHeaderBytes have arrived. After
  // that it is a refusal, so the caller is not kept waiting on a file without the tag.
  const bool may_grow = length < kWaveHeaderBytes;
  const int64_t format = FindTag(bytes, length, kWaveFormatTag);
  if (format < 0) return may_grow ? kHeaderBytesMissing : -1;
  if (format % 4 != 0) return -1;
  // The bits field at offset 22 from the tag is the last one read, and it ends at 24.
  if (format + 24 > length) return kHeaderBytesMissing;
  if (int16_t(FileLe16(bytes, format + 8)) > 1) return -1;
  const int64_t data = FindTag(bytes, length, kWaveDataTag);
  if (data < 0) return may_grow ? kHeaderBytesMissing : -1;
  if (data + 8 > length) return kHeaderBytesMissing;
  // headerSize is a signed 16-bit field, so a first sample beyond 32767 could not be stored.
  if (data + 8 > 0x7FFF) return -1;
  layout.headerSize = int16_t(data + 8);
  layout.sampleRate = FileLe32(bytes, format + 12);
  layout.channelCount = int8_t(FileByte(bytes, format + 10));
  const int8_t alignment = int8_t(FileByte(bytes, format + 20));
  const uint8_t bits = FileByte(bytes, format + 22);
  layout.bitsPerSample = int8_t(bits);
  layout.bytesPerFrame = alignment;
  layout.samplesPerBlock = 1;
  const int32_t size = int32_t(FileLe32(bytes, data + 4));
  layout.totalFrames = FileDiv(size, alignment);
  if (bits == 0 || alignment == 0 || (layout.channelCount != 1 && layout.channelCount != 2) ||
      layout.sampleRate == 0) {
    return -1;
  }
  if (bits == 16 || bits == 8) {
    // Whole sample frames of the channels' samples only.
    if (alignment != layout.channelCount * (bits / 8)) return -1;
    // These numbers select the converter in StepWaveSound.
    layout.sampleFormat = bits == 16 ? 0 : 1;
    return 0;
  }
  // A header of 4 bits selects the split 16-bit layout, so bits and frame size are replaced by
  // those of 16-bit samples. For stereo, 4096 data bytes make 4096 / 2 / 2 = 1024 frames.
  if (bits == 4) {
    layout.sampleFormat = 2;
    layout.bitsPerSample = 16;
    layout.bytesPerFrame = int8_t(2 * layout.channelCount);
    layout.samplesPerBlock = 4;
    layout.totalFrames = FileDiv(size / 2, layout.channelCount);
    return 0;
  }
  return -1;
}

// Walks the chunks until both the common and the sound data chunk are found, in either order. The
// result is the guest address of the first sample; on 0, missing tells a short buffer from a
// refusal.
uint32_t ParseAiffHeader(uint32_t bytes, int32_t length, PlainLayout& layout, bool& missing) {
  missing = false;
  if (length < 12 || FileBe32(bytes, 0) != kFormTag || FileBe32(bytes, 8) != kAiffTag) return 0;
  // The stored size leaves out the first 8 bytes of the file. The sum is 64-bit, so a large size
  // cannot wrap.
  const int64_t end = 8 + int64_t(FileBe32(bytes, 4));
  int64_t position = 12;
  uint32_t first_sample = 0;
  bool common = false, sound = false;
  while (position < end) {
    if (position + 8 > length) {
      missing = true;
      return 0;
    }
    const int64_t chunk = position;
    const uint32_t tag = FileBe32(bytes, position);
    const uint32_t size = FileBe32(bytes, position + 4);
    position += 8;
    if (tag == kSoundDataTag && !sound) {
      if (position + 4 > length) {
        missing = true;
        return 0;
      }
      // The first sample lies within a header size's reach.
      const int64_t first = chunk + 16 + int64_t(FileBe32(bytes, position));
      // The 16 bytes added are the chunk's tag and size and the two words before its samples: a
      // chunk at 38 with offset 0 has its first sample at 54. The limit keeps the distance within
      // the signed 16-bit headerSize.
      if (first > 0x7FFF) return 0;
      sound = true;
      first_sample = bytes + uint32_t(first);
      if (common) break;
      position += 4;
    } else if (tag == kCommonTag && !common) {
      // The fields read below span 18 bytes, so a shorter common chunk is refused.
      if (size < 18) return 0;
      if (position + 18 > length) {
        missing = true;
        return 0;
      }
      common = true;
      layout.channelCount = int8_t(FileBe16(bytes, position));
      layout.totalFrames = int32_t(FileBe32(bytes, position + 2));
      layout.bitsPerSample = int8_t(FileBe16(bytes, position + 6));
      layout.sampleRate = ExtendedRate(FileBe16(bytes, position + 8), FileBe16(bytes, position + 10));
      if (sound) break;
      position += 18;
    } else if (tag != kSoundDataTag && tag != kCommonTag) {
      // Chunks are padded to an even length, so a size of 5 moves on by 6.
      position += (int64_t(size) + 1) & ~int64_t(1);
    }
  }
  // Reaching the end with one of the two chunks absent is a refusal, as missing is still false.
  return common && sound ? first_sample : 0;
}

int32_t ReadAiffLayout(uint32_t bytes, int32_t length, PlainLayout& layout) {
  layout.headerSize = 0;
  if (length < kAiffHeaderBytes) return kHeaderBytesMissing;
  bool missing = false;
  const uint32_t first = ParseAiffHeader(bytes, length, layout, missing);
  if (first == 0) return missing ? kHeaderBytesMissing : -1;
  layout.headerSize = int16_t(uint16_t(first - bytes));
  // The difference is narrowed to 16 bits above, so 0 and negative values are turned away here.
  if (layout.headerSize <= 0) return -1;
  layout.bytesPerFrame = int8_t(layout.bitsPerSample * layout.channelCount / 8);
  layout.samplesPerBlock = 1;
  // Linear 8- and 16-bit samples only.
  if (layout.bitsPerSample != 8 && layout.bitsPerSample != 16) return -1;
  // StepAiffSound reads 1 as signed 8-bit and anything else as big-endian 16-bit.
  layout.sampleFormat = layout.bitsPerSample == 8 ? 1 : 0;
  return 0;
}

uint32_t ParseSndHeader(uint32_t bytes, int32_t length, PlainLayout& layout, bool& missing) {
  missing = false;
  // Six 32-bit words are read, the last one the channel count at offset 20.
  if (length < 24) {
    missing = true;
    return 0;
  }
  if (IsSndHeader(bytes) == 0) return 0;
  const uint32_t offset = FileBe32(bytes, 4);
  if (offset > 0x7FFF) return 0;
  // The header counts as whole only once the data reaches the first sample. An offset equal to the
  // length passes.
  if (offset > uint32_t(length)) {
    missing = true;
    return 0;
  }
  const uint32_t encoding = FileBe32(bytes, 12);
  // The format numbers run opposite to the file's encodings: 1 is 8-bit mu-law and goes to the
  // companded converter, 2 is 8-bit linear and 3 is 16-bit linear.
  if (encoding == 1) layout.sampleFormat = 2;
  if (encoding == 2) layout.sampleFormat = 1;
  if (encoding == 3) layout.sampleFormat = 0;
  if (encoding < 1 || encoding > 3) return 0;
  layout.bitsPerSample = encoding == 3 ? 16 : 8;
  layout.sampleRate = FileBe32(bytes, 16);
  const uint32_t channels = FileBe32(bytes, 20);
  if (channels != 1 && channels != 2) return 0;
  layout.channelCount = int8_t(channels);
  const int32_t size = int32_t(FileBe32(bytes, 8));
  // For 4000 data bytes in stereo, 16-bit samples give 4000 / 2 / 2 = 1000 frames and 8-bit ones
  // 2000.
  layout.totalFrames = encoding == 3 ? FileDiv(size / 2, int32_t(channels)) : FileDiv(size, int32_t(channels));
  return bytes + offset;
}

int32_t ReadSndLayout(uint32_t bytes, int32_t length, PlainLayout& layout) {
  layout.headerSize = 0;
  if (length < 8) return kHeaderBytesMissing;
  bool missing = false;
  const uint32_t first = ParseSndHeader(bytes, length, layout, missing);
  if (first == 0) return missing ? kHeaderBytesMissing : -1;
  layout.headerSize = int16_t(uint16_t(first - bytes));
  // An offset field of 0 passes the parser but ends here, since the samples would begin on the
  // header itself.
  if (layout.headerSize <= 0) return -1;
  layout.bytesPerFrame = int8_t(layout.bitsPerSample * layout.channelCount / 8);
  layout.samplesPerBlock = 1;
  return 0;
}

int32_t OpenRawPcmSound(uint32_t decoder, uint32_t bytes, int32_t length) {
  PlainLayout layout;
  const int32_t parsed = ParseRawPcmHeader(bytes, length, layout);
  // The layout may be only partly filled when parsing fails. OpenPlain therefore looks at the
  // parse result before it reads a field.
  return OpenPlain(decoder, length, parsed, layout, kCodecRawPcm);
}

int32_t OpenWaveSound(uint32_t decoder, uint32_t bytes, int32_t length) {
  PlainLayout layout;
  const int32_t parsed = ParseWaveHeader(bytes, length, layout);
  return OpenPlain(decoder, length, parsed, layout, kCodecWave);
}

int32_t OpenAiffSound(uint32_t decoder, uint32_t bytes, int32_t length) {
  PlainLayout layout;
  const int32_t parsed = ReadAiffLayout(bytes, length, layout);
  return OpenPlain(decoder, length, parsed, layout, kCodecAiff);
}

int32_t OpenSndSound(uint32_t decoder, uint32_t bytes, int32_t length) {
  PlainLayout layout;
  const int32_t parsed = ReadSndLayout(bytes, length, layout);
  return OpenPlain(decoder, length, parsed, layout, kCodecSnd);
}

}  // namespace game
