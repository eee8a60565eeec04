/*
 * Builds MPEG-1 test streams in memory with FFmpeg and takes them apart again for comparison.
 * Generated pictures and a tone go through encoders, and their packets through one muxer whose
 * output callback appends to a string; the first video stream's packets are also kept on their
 * own. In the other direction an elementary stream is cut into pictures and decoded into packed
 * planes, or a system stream is read packet by packet through an input callback over a string.
 * Setup failures that are checked come back as text in a problem string, so callers look at that
 * before they use a result.
 */
#include "mpeg_streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace vk8test {

namespace {

struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct OutputFree {
  void operator()(AVFormatContext* f) const {
    // avformat_free_context leaves a caller-made I/O context alone, so it goes first. Its buffer
    // is reached through pb because libavformat may have replaced the one it was given.
    if (f->pb != nullptr) {
      av_freep(&f->pb->buffer);
      avio_context_free(&f->pb);
    }
    avformat_free_context(f);
  }
};

// Muxer output callback; opaque is the string to append to. Returning the full size reports that
// everything was taken.
int WriteBytes(void* opaque, uint8_t* data, int size) {
  static_cast<std::string*>(opaque)->append(reinterpret_cast<const char*>(data), std::size_t(size));
  return size;
}

struct Reader {
  const std::string* bytes;
  std::size_t at = 0;
};
// Demuxer input callback over a Reader, whose position carries over between calls. A 10000-byte
// string read 4096 bytes at a time gives 4096, 4096, 1808 and then AVERROR_EOF; the end is
// signalled by that code, not by a count of 0.
int ReadBytes(void* opaque, uint8_t* data, int size) {
  auto* r = static_cast<Reader*>(opaque);
  const std::size_t n = std::min<std::size_t>(std::size_t(size), r->bytes->size() - r->at);
  if (n == 0) return AVERROR_EOF;
  std::memcpy(data, r->bytes->data() + r->at, n);
  r->at += n;
  return int(n);
}

// Fills a 4:2:0 frame: the chroma planes are half size, rounded up. Rows are stepped by linesize,
// which can be larger than the width because of alignment padding.
void FillPicture(AVFrame* frame, int index, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame->data[0][y * frame->linesize[0] + x] = PatternSample(index, x, y, 0);
  }
  for (int y = 0; y < (height + 1) / 2; ++y) {
    for (int x = 0; x < (width + 1) / 2; ++x) {
      frame->data[1][y * frame->linesize[1] + x] = PatternSample(index, x, y, 1);
      frame->data[2][y * frame->linesize[2] + x] = PatternSample(index, x, y, 2);
    }
  }
}

}  // namespace

// Luma wraps at 256, and both chroma planes stay within 64 to 191. For index 2 at (100, 10), luma
// is 300 + 10 + 10 = 320, wrapped to 64; plane 1 is 64 + 12 = 76 and plane 2 is 64 + 104 = 168.
// Plane 1 varies only down the picture and plane 2 only across it, so swapped chroma planes show
// up.
uint8_t PatternSample(int index, int x, int y, int plane) {
  if (plane == 0) return uint8_t((x * 3 + y + 5 * index) & 0xFF);
  if (plane == 1) return uint8_t(64 + (y + index) % 128);
  return uint8_t(64 + (x + 2 * index) % 128);
}

std::vector<std::string> SplitPicturesWithLibavcodec(const std::string& video, std::string& problem) {
  std::vector<std::string> packets;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG1VIDEO);
  if (codec == nullptr || parser == nullptr) {
    problem = "no mpeg1video parser";
    if (parser != nullptr) av_parser_close(parser);
    return packets;
  }
  // Never opened for decoding; the parser needs a context to work with.
  std::unique_ptr<AVCodecContext, CodecFree> d(avcodec_alloc_context3(codec));
  const auto* data = reinterpret_cast<const uint8_t*>(video.data());
  int left = int(video.size());
  // The last call, with no data, hands over the last picture.
  for (bool last = false; !last;) {
    // Decided before the call, so one more call follows after the bytes run out. An empty stream
    // makes just that one call.
    last = left == 0;
    uint8_t* out = nullptr;
    int out_size = 0;
    const int used = av_parser_parse2(parser, d.get(), &out, &out_size, last ? nullptr : data, left, AV_NOPTS_VALUE,
                                      AV_NOPTS_VALUE, 0);
    data += used;
    left -= used;
    // A call can consume bytes without finishing a picture, which leaves out_size at 0. The bytes
    // are copied at once because out is only lent by the parser.
    if (out_size > 0) packets.emplace_back(reinterpret_cast<const char*>(out), std::size_t(out_size));
  }
  av_parser_close(parser);
  return packets;
}

// Keeps the FFmpeg types out of the header. The context stays null when no decoder is found, which
// avcodec_free_context accepts.
struct LibavcodecPictureDecoder::Codec {
  AVCodecContext* context = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  ~Codec() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
  }
};

LibavcodecPictureDecoder::LibavcodecPictureDecoder(Transform transform) : codec_(std::make_unique<Codec>()) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  if (codec == nullptr) {
    problem_ = "no mpeg1video decoder";
    return;
  }
  codec_->context = avcodec_alloc_context3(codec);
  codec_->context->thread_count = 1;
  // The floating-point AAN transform: libavcodec's closest to the exact
  // IDCT that the bounds compare with.
  if (transform == Transform::kFloat) codec_->context->idct_algo = FF_IDCT_FAAN;
  if (avcodec_open2(codec_->context, codec, nullptr) < 0) problem_ = "the mpeg1video decoder did not open";
}

// Defined here because unique_ptr can only destroy Codec where that type is complete.
LibavcodecPictureDecoder::~LibavcodecPictureDecoder() = default;

int LibavcodecPictureDecoder::Decode(const std::vector<std::string>& packets,
                                     const std::function<void(const PictureView&)>& take) {
  if (!problem_.empty()) return 0;
  AVCodecContext* d = codec_->context;
  AVFrame* frame = codec_->frame;
  int pictures = 0;
  // Takes every picture that is ready, until the decoder wants more input or has ended. One packet
  // need not give one picture: a reference picture can be held back until later ones have been
  // decoded.
  auto receive = [&] {
    while (avcodec_receive_frame(d, frame) == 0) {
      ++pictures;
      if (take) {
        PictureView v;
        v.width = frame->width;
        v.height = frame->height;
        v.type = frame->pict_type == AV_PICTURE_TYPE_I ? 1 : frame->pict_type == AV_PICTURE_TYPE_P ? 2 : 3;
        for (int i = 0; i < 3; ++i) {
          // These point into the decoder's frame, which is released right after take returns, so a
          // callback that keeps samples must copy them.
          v.data[i] = frame->data[i];
          v.pitch[i] = frame->linesize[i];
        }
        take(v);
      }
      av_frame_unref(frame);
    }
  };
  AVPacket* packet = codec_->packet;
  for (const std::string& p : packets) {
    packet->data = reinterpret_cast<uint8_t*>(const_cast<char*>(p.data()));
    packet->size = int(p.size());
    avcodec_send_packet(d, packet);
    receive();
  }
  // A null packet starts draining, which brings out the pictures still held. From then on the
  // decoder accepts no packets until its buffers are flushed.
  avcodec_send_packet(d, nullptr);
  receive();
  // Ready for the same pictures again.
  avcodec_flush_buffers(d);
  return pictures;
}

std::vector<DecodedPicture> DecodeWithLibavcodec(const std::string& video, std::string& problem) {
  std::vector<DecodedPicture> pictures;
  const std::vector<std::string> packets = SplitPicturesWithLibavcodec(video, problem);
  // The split writes problem only on failure, so it must come in empty; text left from an earlier
  // call would end the work here.
  if (!problem.empty()) return pictures;
  LibavcodecPictureDecoder decoder(LibavcodecPictureDecoder::Transform::kFloat);
  decoder.Decode(packets, [&](const LibavcodecPictureDecoder::PictureView& v) {
    DecodedPicture p;
    p.width = v.width;
    p.height = v.height;
    p.type = v.type;
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    // Copies only the visible part of each row and drops the pitch's padding, so sample (x, y)
    // ends up at y * width + x.
    for (int y = 0; y < p.height; ++y) p.y.insert(p.y.end(), v.data[0] + y * v.pitch[0], v.data[0] + y * v.pitch[0] + p.width);
    for (int y = 0; y < ch; ++y) {
      p.u.insert(p.u.end(), v.data[1] + y * v.pitch[1], v.data[1] + y * v.pitch[1] + cw);
      p.v.insert(p.v.end(), v.data[2] + y * v.pitch[2], v.data[2] + y * v.pitch[2] + cw);
    }
    pictures.push_back(std::move(p));
  });
  problem = decoder.problem();
  return pictures;
}

// The order of steps matters: encoders are opened before their parameters are copied to the
// streams, the header is written before any packet, and each encoder is drained before the
// trailer.
MpegStreams MakeSystemStream(const MpegStreamOptions& options) {
  MpegStreams out;
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (codec == nullptr) {
    out.problem = "no mpeg1video encoder";
    return out;
  }
  const int video_count = std::clamp(options.video_streams, 1, 2);
  std::unique_ptr<AVCodecContext, CodecFree> videos[2];
  for (int v = 0; v < video_count; ++v) {
    videos[v].reset(avcodec_alloc_context3(codec));
    AVCodecContext* video = videos[v].get();
    video->width = options.width;
    video->height = options.height;
    // One tick is one picture, so a picture's index serves directly as its pts.
    video->time_base = AVRational{1001, 30000};
    video->framerate = AVRational{30000, 1001};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->bit_rate = options.bit_rate;
    video->gop_size = options.gop_size;
    video->max_b_frames = options.max_b_frames;
    video->flags |= AV_CODEC_FLAG_BITEXACT;
    // The rate control's buffer and peak scale with the bit rate (327,680
    // bits and 800 kbit/s at 400 kbit/s).
    video->rc_buffer_size = int(int64_t(327680) * options.bit_rate / 400000);
    video->rc_max_rate = 2 * int64_t(options.bit_rate);
    if (avcodec_open2(video, codec, nullptr) < 0) {
      out.problem = "the mpeg1video encoder did not open";
      return out;
    }
  }
  AVCodecContext* video = videos[0].get();
  std::unique_ptr<AVCodecContext, CodecFree> sound;
  if (options.audio) {
    const AVCodec* mp2 = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (mp2 == nullptr) {
      out.problem = "no mp2 encoder";
      return out;
    }
    sound.reset(avcodec_alloc_context3(mp2));
    sound->sample_rate = 44100;
    sound->sample_fmt = AV_SAMPLE_FMT_S16;
    sound->bit_rate = 128000;
    av_channel_layout_default(&sound->ch_layout, 2);
    sound->time_base = AVRational{1, 44100};
    if (avcodec_open2(sound.get(), mp2, nullptr) < 0) {
      out.problem = "the mp2 encoder did not open";
      return out;
    }
  }
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, av_guess_format("mpeg", nullptr, nullptr), nullptr, nullptr) < 0) {
    out.problem = "no MPEG-1 system-stream muxer";
    return out;
  }
  std::unique_ptr<AVFormatContext, OutputFree> mux(raw);
  constexpr int kIoBuffer = 4096;
  // The buffer must come from av_malloc, since libavformat may free or replace it. The callback
  // writes straight into out.system.
  mux->pb = avio_alloc_context(static_cast<unsigned char*>(av_malloc(kIoBuffer)), kIoBuffer, 1, &out.system, nullptr,
                               &WriteBytes, nullptr);
  mux->packet_size = options.packet_size;
  mux->flags |= AVFMT_FLAG_BITEXACT;
  AVStream* video_streams[2] = {nullptr, nullptr};
  // The muxer numbers streams by kind in order of creation, so the videos become 0xE0 and 0xE1 and
  // the sound 0xC0.
  for (int v = 0; v < video_count; ++v) {
    video_streams[v] = avformat_new_stream(mux.get(), nullptr);
    avcodec_parameters_from_context(video_streams[v]->codecpar, videos[v].get());
    // Only a request: writing the header may replace it, so drain rescales to whatever the stream
    // then holds.
    video_streams[v]->time_base = videos[v]->time_base;
  }
  AVStream* sound_stream = nullptr;
  if (sound) {
    sound_stream = avformat_new_stream(mux.get(), nullptr);
    avcodec_parameters_from_context(sound_stream->codecpar, sound.get());
    sound_stream->time_base = sound->time_base;
  }
  if (avformat_write_header(mux.get(), nullptr) < 0) {
    out.problem = "the muxer did not start";
    return out;
  }
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  auto drain = [&](AVCodecContext* c, AVStream* s, bool keep) {
    while (avcodec_receive_packet(c, packet.get()) == 0) {
      // The bytes are saved first because av_interleaved_write_frame takes over the packet's data
      // and leaves it blank.
      if (keep) out.video.append(reinterpret_cast<const char*>(packet->data), std::size_t(packet->size));
      // With a 90 kHz stream clock, one picture tick becomes 3003, so picture 3 lands at 9009.
      av_packet_rescale_ts(packet.get(), c->time_base, s->time_base);
      packet->stream_index = s->index;
      av_interleaved_write_frame(mux.get(), packet.get());
    }
  };
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = video->pix_fmt;
  frame->width = video->width;
  frame->height = video->height;
  av_frame_get_buffer(frame.get(), 0);
  std::unique_ptr<AVFrame, FrameFree> samples;
  int64_t sample_pts = 0;
  if (sound) {
    samples.reset(av_frame_alloc());
    samples->format = sound->sample_fmt;
    samples->nb_samples = sound->frame_size;
    av_channel_layout_copy(&samples->ch_layout, &sound->ch_layout);
    samples->sample_rate = sound->sample_rate;
    av_frame_get_buffer(samples.get(), 0);
  }
  for (int i = 0; i < options.pictures; ++i) {
    av_frame_make_writable(frame.get());
    for (int v = 0; v < video_count; ++v) {
      // An encoder may still hold the last picture for reordering. This gives the frame a fresh
      // buffer in that case, so that filling it doesn't alter a picture waiting to be encoded.
      av_frame_make_writable(frame.get());
      // The offset of 100 sets the second stream apart: its picture 5 carries pattern 105.
      FillPicture(frame.get(), i + 100 * v, options.width, options.height);
      frame->pts = i;
      avcodec_send_frame(videos[v].get(), frame.get());
      drain(videos[v].get(), video_streams[v], v == 0);
    }
    // The sound up to the picture's end.
    while (sound && sample_pts * 30000 < int64_t(i + 1) * 1001 * 44100) {
      av_frame_make_writable(samples.get());
      auto* pcm = reinterpret_cast<int16_t*>(samples->data[0]);
      for (int n = 0; n < samples->nb_samples; ++n) {
        // The phase follows the running sample number, so the 440 Hz tone continues smoothly
        // across frames. Both interleaved channels get the same value.
        const int16_t v = int16_t(8000 * std::sin(double(sample_pts + n) * 2 * M_PI * 440 / 44100));
        pcm[2 * n] = v;
        pcm[2 * n + 1] = v;
      }
      samples->pts = sample_pts;
      // Advances by a whole mp2 frame of 1152 samples. Picture 0 ends at about 1471.5 samples, so
      // it takes two frames, up to 2304; picture 1 ends at about 2942.9 and needs one more.
      sample_pts += samples->nb_samples;
      avcodec_send_frame(sound.get(), samples.get());
      drain(sound.get(), sound_stream, false);
    }
  }
  for (int v = 0; v < video_count; ++v) {
    // A null frame makes the encoder give up the pictures it kept back for B pictures; without it
    // the last ones would be lost.
    avcodec_send_frame(videos[v].get(), nullptr);
    drain(videos[v].get(), video_streams[v], v == 0);
  }
  if (sound) {
    avcodec_send_frame(sound.get(), nullptr);
    drain(sound.get(), sound_stream, false);
  }
  av_write_trailer(mux.get());
  avio_flush(mux->pb);
  return out;
}

// Copies are added only while they fit whole: 1000 bytes ending in the end code shrink to 996, and
// a limit of 5000 gives five copies, 4980 bytes. The result has no end code, and is empty if the
// input is empty or a single copy exceeds the limit.
std::string RepeatSystemStream(std::string one, std::size_t bytes) {
  if (one.size() >= 4 && one.compare(one.size() - 4, 4, std::string("\0\0\1\xB9", 4)) == 0) one.resize(one.size() - 4);
  std::string all;
  while (!one.empty() && all.size() + one.size() <= bytes) all += one;
  return all;
}

const std::string& BenchmarkSystemStream() {
  // Built on the first call and shared afterwards; a failure is remembered too, as an empty
  // string.
  static const std::string bytes = [] {
    MpegStreamOptions options;
    options.pictures = 300;
    options.width = 320;
    options.height = 176;
    options.audio = true;
    const MpegStreams made = MakeSystemStream(options);
    return made.problem.empty() ? RepeatSystemStream(made.system, std::size_t(50) << 20) : std::string();
  }();
  return bytes;
}

std::vector<DemuxedPacket> DemuxWithLibavformat(const std::string& system, std::string& problem, bool payloads) {
  std::vector<DemuxedPacket> packets;
  Reader reader{&system};
  constexpr int kIoBuffer = 4096;
  AVIOContext* io = avio_alloc_context(static_cast<unsigned char*>(av_malloc(kIoBuffer)), kIoBuffer, 0, &reader,
                                       &ReadBytes, nullptr, nullptr);
  AVFormatContext* input = avformat_alloc_context();
  input->pb = io;
  // The packets as they are in the stream: no parser joins or splits them.
  input->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN | AVFMT_FLAG_CUSTOM_IO;
  // On failure this frees the context and sets input to null, so that path must not use it.
  if (avformat_open_input(&input, nullptr, av_find_input_format("mpeg"), nullptr) < 0) {
    problem = "libavformat did not open the stream";
  } else {
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
      DemuxedPacket p;
      // libavformat's id is the whole start code, such as 0x1E0; the low byte is the stream id.
      p.stream_id = input->streams[packet->stream_index]->id & 0xFF;
      p.pts = packet->pts == AV_NOPTS_VALUE ? -1 : packet->pts;
      p.dts = packet->dts == AV_NOPTS_VALUE ? -1 : packet->dts;
      if (payloads) p.payload.assign(reinterpret_cast<const char*>(packet->data), std::size_t(packet->size));
      packets.push_back(std::move(p));
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
  }
  if (input != nullptr) avformat_free_context(input);
  // Custom I/O stays with its creator whether or not the stream opened, so it is released here,
  // after the context that used it.
  av_freep(&io->buffer);
  avio_context_free(&io);
  return packets;
}

}  // namespace vk8test
