// XMA through libavcodec's xma2 decoder: one decoder per packet, its streams
// described by the extradata the decoder takes for XMA2 data.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstring>

#include "console/audio.h"

namespace console {

namespace {

// XMA data is a sequence of 2048-byte blocks.
constexpr std::size_t kXmaBlockSize = 2048;
// The decoder's extradata for one stream: version byte 3, the stream
// count, and from byte 32 one 4-byte entry per stream whose first byte is
// its channel count.
constexpr int kExtradataSize = 36;

class AvXmaDecoder final : public XmaDecoder {
 public:
  AvXmaDecoder() { av_log_set_level(AV_LOG_QUIET); }

  bool Decode(std::span<const uint8_t> data, uint32_t channels, uint32_t sample_rate,
              std::vector<float>& frames) override {
    frames.clear();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_XMA2);
    if (!codec || channels == 0 || channels > 2 || data.size() < kXmaBlockSize) return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) return false;
    bool ok = false;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    context->sample_rate = int(sample_rate);
    context->block_align = int(kXmaBlockSize);
    av_channel_layout_default(&context->ch_layout, int(channels));
    context->extradata = static_cast<uint8_t*>(av_mallocz(kExtradataSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (packet && frame && context->extradata) {
      context->extradata_size = kExtradataSize;
      context->extradata[0] = 3;
      context->extradata[1] = 1;
      context->extradata[32] = uint8_t(channels);
      ok = avcodec_open2(context, codec, nullptr) == 0 && context->sample_fmt == AV_SAMPLE_FMT_FLTP;
    }
    for (std::size_t at = 0; ok && at + kXmaBlockSize <= data.size(); at += kXmaBlockSize) {
      if (av_new_packet(packet, int(kXmaBlockSize)) != 0) break;
      std::memcpy(packet->data, data.data() + at, kXmaBlockSize);
      const int sent = avcodec_send_packet(context, packet);
      av_packet_unref(packet);
      if (sent < 0) {
        ok = false;
        break;
      }
      while (avcodec_receive_frame(context, frame) == 0) {
        const uint32_t have = uint32_t(std::min(frame->ch_layout.nb_channels, int(channels)));
        const std::size_t first = frames.size();
        frames.resize(first + std::size_t(frame->nb_samples) * channels, 0.0f);
        for (uint32_t c = 0; c < have; ++c) {
          const float* plane = reinterpret_cast<const float*>(frame->extended_data[c]);
          for (int i = 0; i < frame->nb_samples; ++i) frames[first + std::size_t(i) * channels + c] = plane[i];
        }
        av_frame_unref(frame);
      }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    if (!ok || frames.empty()) {
      frames.clear();
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<XmaDecoder> CreateXmaDecoder() { return std::make_unique<AvXmaDecoder>(); }

}  // namespace console
