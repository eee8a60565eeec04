/*
 * Builds small MPEG-1 movies in memory and writes them as files. The path starts at
 * SceneMovieBytes, which sets up one encoding; EncodeMovie then draws pictures through
 * FillPicture, compresses them with libavcodec and interleaves them with ready-made sound in
 * libavformat's system-stream muxer. The muxer's output comes back through WritePacket into a
 * string, and the block from SceneMovieHeaderPack goes in front of it. The stream ids written in
 * that block have to match the order in which EncodeMovie adds its streams. Setup failures travel
 * up as an empty string or false, with the reason in `problem`.
 */
#include "scene_movie.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "game/movie_stream/movie_header.h"
#include "movie_sound.h"

namespace gamefolder {

namespace {

constexpr int kBitRate = 1'200'000;
constexpr int kMuxRate = 2520;  // 50-byte units: 126,000 bytes per second

// An MPEG-1 pack header with a clock reference of 0.
void PutPackHeader(std::string& out) {
  // The last three bytes carry the 22-bit mux rate in parts of 7, 8 and 7 bits, with a marker bit
  // set at each end. For 2520 the parts are 0, 19 and 88, so the bytes are 0x80, 0x13 and 0xB1.
  const uint8_t bytes[12] = {0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01,
                             uint8_t(0x80 | ((kMuxRate >> 15) & 0x7F)), uint8_t((kMuxRate >> 7) & 0xFF),
                             uint8_t(((kMuxRate & 0x7F) << 1) | 1)};
  out.append(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Picture `index`: in its upper half the background with the bar at its
// number's column (the chroma planes have half the columns and rows; the
// bar's columns are even); in its lower half a moving pattern, diagonal
// luma bands that move right and chroma ramps that move down.
void FillPicture(int index, uint8_t* const planes[3], const int pitches[3]) {
  const SceneMovieSamples background = SceneMovieYCbCr(kSceneMovieBackground), bar = SceneMovieYCbCr(kSceneMovieBar);
  const int bar_from = SceneMovieBarColumn(index), bar_to = bar_from + kSceneMovieBarWidth;
  // The right edge is exclusive, so the bar is exactly kSceneMovieBarWidth columns wide.
  const auto in_bar = [&](int x) { return x >= bar_from && x < bar_to; };
  for (int y = 0; y < kSceneMovieHeight; ++y) {
    for (int x = 0; x < kSceneMovieWidth; ++x) {
      // The bands are 16 samples wide and shift by 4 a picture, so the luma pattern repeats every
      // 8 pictures. Rows step by the pitch, which may be larger than the width.
      planes[0][y * pitches[0] + x] =
          y < kSceneMovieNumberRows ? (in_bar(x) ? bar.y : background.y)
                                    : uint8_t(((x + y + 4 * index) / 16 % 2) != 0 ? 200 : 40);
    }
  }
  for (int y = 0; y < kSceneMovieHeight / 2; ++y) {
    for (int x = 0; x < kSceneMovieWidth / 2; ++x) {
      // Chroma row y covers luma rows 2y and 2y + 1, and column x likewise, so both tests double
      // the coordinate to make the colour change where the luma does.
      const bool number = 2 * y < kSceneMovieNumberRows;
      const SceneMovieSamples& s = in_bar(2 * x) ? bar : background;
      planes[1][y * pitches[1] + x] = number ? s.cb : uint8_t(64 + (y + 2 * index) % 128);
      planes[2][y * pitches[2] + x] = number ? s.cr : uint8_t(64 + x % 128);
    }
  }
}

// The muxer's output callback: `opaque` is the string EncodeMovie registered, and returning the
// full size reports that everything was taken.
int WritePacket(void* opaque, uint8_t* data, int size) {
  static_cast<std::string*>(opaque)->append(reinterpret_cast<const char*>(data), std::size_t(size));
  return size;
}

// These deleters let unique_ptr own the libraries' objects, so the early returns in EncodeMovie
// release whatever exists by then. The free functions want the address of a pointer in order to
// null it; here that is just the deleter's own parameter.
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FormatFree {
  void operator()(AVFormatContext* f) const {
    // avformat_free_context leaves a caller-supplied I/O context alone, and avio_context_free
    // leaves its buffer, so both are released here first. The buffer is taken from the context
    // because libavformat may have replaced the one it was given.
    if (f->pb != nullptr) {
      av_freep(&f->pb->buffer);
      avio_context_free(&f->pb);
    }
    avformat_free_context(f);
  }
};

}  // namespace

// Uses the BT.601 weights and limited range: luma 16 to 235, chroma 112 either side of 128. Pure
// red (255, 0, 0) has y = 0.299 and becomes 81, 90, 240; white becomes 235, 128, 128.
SceneMovieSamples SceneMovieYCbCr(SceneMovieColour colour) {
  const double r = colour.r / 255.0, g = colour.g / 255.0, b = colour.b / 255.0;
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const auto level = [](double v) { return uint8_t(std::lround(std::clamp(v, 1.0, 254.0))); };
  return {level(16 + 219 * y), level(128 + 224 * (b - y) / 1.772), level(128 + 224 * (r - y) / 1.402)};
}

std::string SceneMovieHeaderPack(bool extra_sound) {
  std::string block;
  PutPackHeader(block);
  // The packet length counts what follows the length field: the block less the 12-byte pack header
  // and 6 bytes of packet start code and length.
  const uint32_t length = game::kMovieHeaderBlockSize - 18;
  const uint8_t packet[6] = {0x00, 0x00, 0x01, 0xBF, uint8_t(length >> 8), uint8_t(length & 0xFF)};
  block.append(reinterpret_cast<const char*>(packet), sizeof(packet));
  // Zero-fills the block to its fixed size before fields are written at their offsets; whatever is
  // not set below stays 0.
  block.resize(game::kMovieHeaderBlockSize, '\0');
  std::memcpy(&block[game::kMovieHeaderIdOffset], game::kMovieHeaderIdText, sizeof(game::kMovieHeaderIdText));
  block[game::kMovieHeaderMajorOffset] = 1;
  block[game::kMovieHeaderMinorOffset] = 10;
  const std::string title = std::string("scene movie ") + game::kMovieHeaderVersionMarker + "1.10";
  std::memcpy(&block[game::kMovieHeaderTitleOffset], title.data(), title.size());
  // The movie's length in pictures (little-endian): the player's loop rule
  // takes its pass period from it and the picture rate, and queues the file
  // again only when it is not 0.
  for (uint32_t i = 0; i < 4; ++i) {
    block[offsetof(game::MovieHeaderBlock, field192) + i] = char(uint32_t(kSceneMoviePictures) >> (8 * i));
  }
  char* video = &block[game::kMovieHeaderStreamTable];
  video[game::kStreamDescriptorId] = char(0xE0);
  // Width and height are 12 bits each, packed into three bytes. A 320 by 240 picture (0x140,
  // 0x0F0) would give 0x14, 0x00, 0xF0.
  video[game::kStreamDescriptorPictureSize] = char(kSceneMovieWidth >> 4);
  video[game::kStreamDescriptorPictureSize + 1] = char(((kSceneMovieWidth & 0xF) << 4) | (kSceneMovieHeight >> 8));
  video[game::kStreamDescriptorPictureSize + 2] = char(kSceneMovieHeight & 0xFF);
  video[game::kStreamDescriptorFrameRateCode] = 4;
  char* audio = &block[game::kMovieHeaderStreamTable + game::kMovieStreamDescriptorSize];
  audio[game::kStreamDescriptorId] = char(0xC0);
  // Without the extra sound this third descriptor stays all zero.
  if (extra_sound) block[game::kMovieHeaderStreamTable + 2 * game::kMovieStreamDescriptorSize] = char(0xC1);
  return block;
}

// Returns the whole stream, or an empty string with `problem` set when the encoder or muxer cannot
// be set up. The order matters: the encoder opens before its parameters are copied to the video
// stream, and all streams exist before the muxer's header is written.
std::string EncodeMovie(const MovieEncoding& e, const PictureFiller& fill, std::string& problem) {
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (codec == nullptr) {
    problem = "libavcodec has no mpeg1video encoder";
    return {};
  }
  std::unique_ptr<AVCodecContext, CodecFree> c(avcodec_alloc_context3(codec));
  c->width = e.width;
  c->height = e.height;
  // One tick is one picture, so the picture index serves directly as its timestamp.
  c->time_base = AVRational{e.rate_den, e.rate_num};
  c->framerate = AVRational{e.rate_num, e.rate_den};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->bit_rate = e.bit_rate;
  c->gop_size = e.gop_size;
  // With B pictures the encoder holds frames back and emits them out of display order, so a sent
  // picture need not yield a packet at once.
  c->max_b_frames = 2;
  // Keeps library version details out of the output; the muxer gets the same flag below.
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  c->rc_buffer_size = e.buffer_bits;
  c->rc_max_rate = 2 * e.bit_rate;
  if (avcodec_open2(c.get(), codec, nullptr) < 0) {
    problem = "the mpeg1video encoder did not open";
    return {};
  }
  std::string stream;
  const AVOutputFormat* format = av_guess_format("mpeg", nullptr, nullptr);
  AVFormatContext* raw_mux = nullptr;
  if (format == nullptr || avformat_alloc_output_context2(&raw_mux, format, nullptr, nullptr) < 0) {
    problem = "libavformat has no MPEG-1 system-stream muxer";
    return {};
  }
  std::unique_ptr<AVFormatContext, FormatFree> mux(raw_mux);
  constexpr int kIoBuffer = 4096;
  auto* io_buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  // The context keeps a pointer to `stream`, which is declared before `mux` and so outlives it.
  mux->pb = avio_alloc_context(io_buffer, kIoBuffer, 1, &stream, nullptr, &WritePacket, nullptr);
  mux->packet_size = int(e.pack_size);
  mux->flags |= AVFMT_FLAG_BITEXACT;
  AVStream* video = avformat_new_stream(mux.get(), nullptr);
  avcodec_parameters_from_context(video->codecpar, c.get());
  video->time_base = c->time_base;
  // The sound as the muxer's first audio stream (0xC0): its payload passes
  // as it is.
  // Audio streams are numbered in the order they are added: 0xC0, 0xC1.
  const auto add_audio = [&]() {
    AVStream* stream = avformat_new_stream(mux.get(), nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    // Declaring MP2 makes the muxer number the stream from 0xC0.
    stream->codecpar->codec_id = AV_CODEC_ID_MP2;
    stream->codecpar->sample_rate = e.sound_rate;
    av_channel_layout_default(&stream->codecpar->ch_layout, e.sound_channels);
    stream->time_base = AVRational{1, e.sound_rate};
    return stream;
  };
  AVStream* audio = !e.sound.empty() ? add_audio() : nullptr;
  AVStream* extra = !e.extra_sound.empty() ? add_audio() : nullptr;
  if (avformat_write_header(mux.get(), nullptr) < 0) {
    problem = "the muxer did not start";
    return {};
  }
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  av_frame_get_buffer(frame.get(), 0);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (audio != nullptr) {
    // Packets of 1,152 bytes (32 frames a channel, 1,024 samples), stamped
    // with the sample they start near; the stream header rides in the first,
    // the end chunk in the last.
    const std::size_t piece = std::size_t(32 * 18 * e.sound_channels);
    std::size_t at = 0;
    int64_t sample = 0;
    while (at < e.sound.size()) {
      std::size_t n = std::min(e.sound.size() - at, piece);
      // A remainder shorter than a piece joins the current packet, so the end never sits in a
      // small packet of its own. With pieces of 1,152 bytes, 3,000 bytes go out as 1,152 and
      // 1,848.
      if (e.sound.size() - (at + n) < piece) n = e.sound.size() - at;
      std::unique_ptr<AVPacket, PacketFree> sound(av_packet_alloc());
      av_new_packet(sound.get(), int(n));
      std::memcpy(sound->data, e.sound.data() + at, n);
      // The muxer keeps a time base of its own for the stream.
      sound->pts = sound->dts = av_rescale_q(sample, AVRational{1, e.sound_rate}, audio->time_base);
      sound->duration = av_rescale_q(1024, AVRational{1, e.sound_rate}, audio->time_base);
      sound->stream_index = audio->index;
      av_interleaved_write_frame(mux.get(), sound.get());
      at += n;
      sample += 1024;
    }
  }
  if (extra != nullptr) {
    // Pieces of 2,016 bytes, each stamped with the sample its first byte
    // stands at when the whole container spans the sound's length.
    constexpr std::size_t kPiece = 2016;
    const double total = e.extra_sound_seconds * e.sound_rate;
    for (std::size_t at = 0; at < e.extra_sound.size(); at += kPiece) {
      const std::size_t n = std::min(e.extra_sound.size() - at, kPiece);
      std::unique_ptr<AVPacket, PacketFree> piece(av_packet_alloc());
      av_new_packet(piece.get(), int(n));
      std::memcpy(piece->data, e.extra_sound.data() + at, n);
      // Time is shared out by byte position: in a container of 8,064 bytes lasting 2 seconds at
      // 48,000 Hz, the piece at byte 4,032 is stamped with sample 48,000.
      const int64_t sample = int64_t(total * double(at) / double(e.extra_sound.size()));
      piece->pts = piece->dts = av_rescale_q(sample, AVRational{1, e.sound_rate}, extra->time_base);
      piece->stream_index = extra->index;
      av_interleaved_write_frame(mux.get(), piece.get());
    }
  }
  // Takes every packet the encoder has ready and stops when it wants more input or has ended. The
  // interleaving write takes over the packet's data and leaves it blank, so one packet object
  // serves throughout.
  auto drain = [&]() {
    while (avcodec_receive_packet(c.get(), packet.get()) == 0) {
      av_packet_rescale_ts(packet.get(), c->time_base, video->time_base);
      packet->stream_index = video->index;
      av_interleaved_write_frame(mux.get(), packet.get());
    }
  };
  for (int i = 0; i < e.pictures; ++i) {
    // The encoder may still hold the previous picture's buffer; this call then gives the frame a
    // new one. The plane pointers are therefore read afterwards, for each picture.
    av_frame_make_writable(frame.get());
    uint8_t* planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
    const int pitches[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
    fill(i, planes, pitches);
    frame->pts = i;
    avcodec_send_frame(c.get(), frame.get());
    drain();
  }
  // A null frame ends the input and makes the encoder release the pictures it still holds. The
  // trailer then writes out the packets queued for interleaving.
  avcodec_send_frame(c.get(), nullptr);
  drain();
  av_write_trailer(mux.get());
  // Pushes any bytes left in the I/O buffer into `stream` before it is returned; FormatFree does
  // not flush.
  avio_flush(mux->pb);
  return stream;
}

std::string SceneMovieBytes(std::string& problem, bool extra_sound) {
  MovieEncoding e;
  e.width = kSceneMovieWidth;
  e.height = kSceneMovieHeight;
  e.pictures = kSceneMoviePictures;
  e.bit_rate = kBitRate;
  e.pack_size = kSceneMoviePackSize;
  e.sound = MovieSoundStream(kSceneMovieSoundSeconds);
  if (extra_sound) {
    e.extra_sound = MovieSoundContainer(kSceneMovieSoundSeconds);
    e.extra_sound_seconds = kSceneMovieSoundSeconds;
  }
  const std::string stream = EncodeMovie(e, &FillPicture, problem);
  // An empty stream means failure, so no header is returned on its own.
  if (stream.empty()) return {};
  return SceneMovieHeaderPack(extra_sound) + stream;
}

namespace {

bool WriteMovieFile(const std::filesystem::path& path, const std::string& bytes, std::string& problem) {
  std::error_code ec;
  // The error code is not examined: if the folder is missing, the file does not open and the check
  // after the write reports it.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    problem = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool WriteSceneMovie(const std::filesystem::path& folder, std::string& problem) {
  const std::string bytes = SceneMovieBytes(problem);
  if (bytes.empty()) return false;
  return WriteMovieFile(folder / "movies" / "scene_a.mpg", bytes, problem);
}

bool WriteMapVideos(const std::filesystem::path& folder, std::string& problem) {
  for (std::size_t i = 0; i < std::size(kMapVideoFiles); ++i) {
    // The first video alone carries the second sound stream. A failure stops the loop and leaves
    // the files already written in place.
    const std::string bytes = SceneMovieBytes(problem, i == 0);
    if (bytes.empty() || !WriteMovieFile(folder / kMapVideoFiles[i], bytes, problem)) return false;
  }
  return true;
}

}  // namespace gamefolder
