// MPEG-1 system streams for tests: pictures of a moving pattern encoded by
// libavcodec's mpeg1video encoder (and a tone by its mp2 encoder) and
// multiplexed by libavformat's MPEG-1 system-stream muxer, in memory; and
// libavformat's demultiplexer over the same bytes, as the reference.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vk8test {

struct MpegStreamOptions {
  int pictures = 60;
  int width = 64;
  int height = 48;
  bool audio = false;     // a further elementary stream: mp2 sound (0xC0)
  int video_streams = 1;  // 1 or 2: a second video stream (0xE1) of another pattern
  int packet_size = 2048;  // the muxer's pack size
  int gop_size = 12;       // pictures from one I picture to the next
  int max_b_frames = 2;
  int bit_rate = 400000;
};

struct MpegStreams {
  std::string system;  // the multiplexed stream
  std::string video;   // the encoded video elementary stream, whole
  std::string problem;  // why it could not be made (then system is empty)
};

MpegStreams MakeSystemStream(const MpegStreamOptions& options);

// A system stream repeated up to `bytes` (whole copies), its end code
// dropped between them; for benchmarks over a long stream.
std::string RepeatSystemStream(std::string one, std::size_t bytes);

// The demultiplexer benchmarks' stream: 300 pictures of 320 x 176 with
// sound, repeated up to 50 MB (made once; empty when it cannot be made).
const std::string& BenchmarkSystemStream();

struct DemuxedPacket {
  int stream_id = 0;  // 0xE0, 0xC0 ...
  int64_t pts = -1;   // 90 kHz, -1 = none
  int64_t dts = -1;
  std::string payload;
};

// Every packet of an elementary stream in the order libavformat's MPEG
// demultiplexer reads them, without parsing (its packets are the system
// stream's packets). Without `payloads` the packets' bytes are not copied.
std::vector<DemuxedPacket> DemuxWithLibavformat(const std::string& system, std::string& problem, bool payloads = true);

// The pictures of a video elementary stream as libavcodec's MPEG-1 decoder
// gives them (one thread, its floating-point IDCT, display order), each
// plane packed row by row.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  int type = 0;  // 1 I, 2 P, 3 B
  std::vector<uint8_t> y, u, v;
};
std::vector<DecodedPicture> DecodeWithLibavcodec(const std::string& video, std::string& problem);

// The elementary stream cut into pictures by libavcodec's parser (its
// packets, in stream order).
std::vector<std::string> SplitPicturesWithLibavcodec(const std::string& video, std::string& problem);

// libavcodec's MPEG-1 decoder, one thread, kept open over repeated decodes
// of the same packets: what a benchmark times on its side.
class LibavcodecPictureDecoder {
 public:
  enum class Transform { kFloat, kDefault };  // its floating-point AAN IDCT, or its default one
  struct PictureView {
    int width = 0, height = 0, type = 0;
    const uint8_t* data[3] = {};
    int pitch[3] = {};
  };
  explicit LibavcodecPictureDecoder(Transform transform);
  ~LibavcodecPictureDecoder();
  // Sends every packet and the end, hands each picture (display order) to
  // `take` in place, and returns the number of pictures; the decoder is
  // then ready for the same packets again.
  int Decode(const std::vector<std::string>& packets, const std::function<void(const PictureView&)>& take = {});
  const std::string& problem() const { return problem_; }

 private:
  struct Codec;
  std::unique_ptr<Codec> codec_;
  std::string problem_;
};

// The moving pattern the streams carry: sample (x, y) of picture `index`
// in plane 0 (luma), 1 or 2.
uint8_t PatternSample(int index, int x, int y, int plane);

}  // namespace vk8test
