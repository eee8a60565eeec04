// The movie stills: a program-stream demultiplexer over the open file, the
// start-code scan of the video elementary stream, the cutting of each
// still's group, and its decoding and colour conversion.
#include "movie_still.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/movie/still_picture.h"

namespace launcher {

namespace {

// Reads the program stream's packets (MPEG-1 or MPEG-2 packs) from a file.
class Demuxer {
 public:
  // The file is borrowed: reading starts at its current position, only moves forward, and nothing
  // here closes it.
  explicit Demuxer(FILE* file) : file_(file) {}
  // The next packet of a stream (type 0xBD ... 0xEF): its type and payload;
  // false at the end of the file.
  bool Next(uint8_t* type, std::vector<uint8_t>* payload) {
    // Pack headers and skipped packets loop round again, so a call returns only with a packet to
    // use or with false. A packet header that runs past its packet also gives false, which the
    // caller treats like the end of the file.
    for (;;) {
      int code = NextStartCode();
      if (code < 0) return false;
      if (code == 0xBA) {
        if (!SkipPackHeader()) return false;
        continue;
      }
      if (code == 0xB9) continue;  // program end: the file may go on
      if (code < 0xBB) continue;   // not a system start code
      uint8_t length_bytes[2];
      if (!Read(length_bytes, 2)) return false;
      const size_t length = (size_t{length_bytes[0]} << 8) | length_bytes[1];
      std::vector<uint8_t> packet(length);
      if (!Read(packet.data(), length)) return false;
      // System headers, stream maps, padding and private stream 2 carry no PES header that Payload
      // could parse. Their bytes are read first, so the search resumes after them and not inside
      // their data.
      if (code == 0xBB || code == 0xBE || code == 0xBF || code == 0xBC) continue;
      *type = static_cast<uint8_t>(code);
      return Payload(packet, payload);
    }
  }

 private:
  bool Read(uint8_t* to, size_t n) { return n == 0 || std::fread(to, 1, n, file_) == n; }
  // The byte after the next 00 00 01; -1 at the end.
  int NextStartCode() {
    // All ones, so the first bytes of the file can't complete a start code with zeros that were
    // never read. For 00 00 01 E0 the window becomes 0x000001E0 and 0xE0 is returned.
    uint32_t window = 0xFFFFFFFF;
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
      window = (window << 8) | static_cast<uint32_t>(c);
      if ((window & 0xFFFFFF00u) == 0x00000100u) return static_cast<int>(window & 0xFF);
    }
    return -1;
  }
  bool SkipPackHeader() {
    uint8_t first;
    if (!Read(&first, 1)) return false;
    if ((first & 0xC0) == 0x40) {
      // MPEG-2: 10 bytes in all, the last one's low 3 bits give stuffing.
      uint8_t rest[9];
      if (!Read(rest, 9)) return false;
      uint8_t stuffing[7];
      // The mask limits the stuffing to 7 bytes, which is the size of the array.
      return Read(stuffing, rest[8] & 7);
    }
    uint8_t rest[7];  // MPEG-1: 8 bytes in all
    return Read(rest, 7);
  }
  // The payload after the packet header (MPEG-1 or MPEG-2 form).
  static bool Payload(const std::vector<uint8_t>& p, std::vector<uint8_t>* payload) {
    size_t at = 0;
    // Top bits 10 mark the MPEG-2 form: two flag bytes, then the length of the optional fields.
    // With p[2] = 5 the payload starts at byte 8.
    if (!p.empty() && (p[0] & 0xC0) == 0x80) {
      if (p.size() < 3) return false;
      at = 3 + size_t{p[2]};
    } else {
      while (at < p.size() && p[at] == 0xFF && at < 16) ++at;  // stuffing
      if (at < p.size() && (p[at] & 0xC0) == 0x40) at += 2;   // buffer size
      if (at < p.size()) {
        if ((p[at] & 0xF0) == 0x20) at += 5;                   // PTS
        else if ((p[at] & 0xF0) == 0x30) at += 10;             // PTS and DTS
        else if (p[at] == 0x0F) at += 1;                       // neither
      }
    }
    // The steps above may move past the end of a short packet, so this check has to come before
    // the iterators are formed.
    if (at > p.size()) return false;
    payload->assign(p.begin() + static_cast<std::ptrdiff_t>(at), p.end());
    return true;
  }

  FILE* file_;
};

// The encoder's mark in the user data (7 bytes, no terminator compared).
constexpr char kEncoderMark[] = "TMPGEXS";
constexpr size_t kEncoderMarkLength = sizeof kEncoderMark - 1;

uint8_t Clamp255(int64_t fixed) {
  // Adding 32768, half of 65536, rounds to nearest. Saturated colours leave the byte range: luma
  // 255 with a blue difference of 127 gives 480, which clamps to 255.
  const int64_t v = (fixed + 32768) >> 16;
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

// Returns 1 on success and 0 on failure, in which case the buffer keeps its old contents. Growth
// may move the data, so callers should hold offsets into it, not pointers.
int BytesAppend(ByteBuffer* buffer, const uint8_t* bytes, size_t length) {
  if (length > SIZE_MAX - buffer->size) return 0;
  const size_t need = buffer->size + length;
  if (need > buffer->capacity) {
    // Capacity starts at 1 MiB and doubles. With 1,000,000 bytes held and 2,000,000 to add, it
    // goes from 1,048,576 through 2,097,152 to 4,194,304.
    size_t capacity = buffer->capacity == 0 ? size_t{1} << 20 : buffer->capacity * 2;
    while (capacity < need) {
      if (capacity > SIZE_MAX / 2) return 0;
      capacity *= 2;
    }
    auto* grown = static_cast<uint8_t*>(std::realloc(buffer->data, capacity));
    if (!grown) return 0;
    buffer->data = grown;
    buffer->capacity = capacity;
  }
  if (length) std::memcpy(buffer->data + buffer->size, bytes, length);
  buffer->size = need;
  return 1;
}

// Joins the saved sequence header and the group's bytes into one contiguous stream for the
// decoder. The still is written only on success, and then owns a malloc block that vk8_movie_free
// releases.
bool DecodeIntra(const uint8_t* header, size_t header_length, const uint8_t* picture, size_t picture_length,
                 bool encoder_flag, MovieStill* still) {
  std::vector<uint8_t> joined;
  joined.reserve(header_length + picture_length);
  joined.insert(joined.end(), header, header + header_length);
  joined.insert(joined.end(), picture, picture + picture_length);
  game::StillPlanes planes;
  if (!game::DecodeStillPicture(joined.data(), joined.size(), encoder_flag, &planes)) return false;
  // Coding type 1 is an intra picture, which needs no reference to other pictures.
  if (planes.coding_type != 1 || planes.width <= 15 || planes.height <= 15) return false;
  // Chroma is halved in both directions with the width rounded up: a width of 17 has 9 chroma
  // samples per row.
  const int32_t w = planes.width, h = planes.height, cw = (w + 1) / 2;
  auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
  if (!pixels) return false;
  // Full-range BT.601 in 16.16 fixed point.
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      const int64_t y = planes.y[static_cast<size_t>(row) * w + col];
      const size_t c = static_cast<size_t>(row / 2) * cw + static_cast<size_t>(col / 2);
      const int64_t d = planes.cb[c] - 128, e = planes.cr[c] - 128;
      uint8_t* p = pixels + (static_cast<size_t>(row) * w + col) * 4;
      // Byte order is blue, green, red, then opaque alpha.
      p[0] = Clamp255((y << 16) + 116130 * d);
      p[1] = Clamp255((y << 16) - 22554 * d - 46802 * e);
      p[2] = Clamp255((y << 16) + 91881 * e);
      p[3] = 255;
    }
  }
  still->width = w;
  still->height = h;
  still->pixels = pixels;
  return true;
}

}  // namespace launcher

using launcher::ByteBuffer;
using launcher::BytesAppend;

// Releases the pixels but not the MovieStill itself. Clearing it makes a second call harmless,
// since free accepts null.
extern "C" void vk8_movie_free(MovieStill* still) {
  if (!still) return;
  std::free(still->pixels);
  *still = MovieStill{0, 0, nullptr};
}

// Returns how many stills were decoded. They need not be the first ones, so callers should test
// each entry's pixels.
extern "C" int vk8_movie_stills(FILE* file, const int32_t* pictures, int32_t count, MovieStill* stills) {
  // Runs before the argument checks, so every entry is defined even when the call returns early.
  // Old pixels are overwritten, not freed.
  for (int32_t i = 0; i < count; ++i) stills[i] = MovieStill{0, 0, nullptr};
  if (!file || count < 1) return 0;
  launcher::Demuxer demux(file);
  ByteBuffer es;
  std::vector<uint8_t> header;  // the saved sequence header
  size_t scan = 0;
  int64_t picture_count = 0;
  bool collecting = false, encoder = false;
  size_t collection = 0;
  int begun = 0;
  int32_t next = 0, decoded = 0;
  // Closes the current request, with end exclusive. The index advances even when decoding fails or
  // no sequence header has been seen, leaving that entry empty.
  auto finish = [&](size_t end) {
    if (!header.empty() && launcher::DecodeIntra(header.data(), header.size(), es.data + collection, end - collection,
                                                 encoder, &stills[next]))
      ++decoded;
    ++next;
    collecting = false;
  };
  std::vector<uint8_t> payload;
  bool ended = false;
  while (next < count) {
    uint8_t type = 0;
    // Holds back the newest bytes until what follows a start code has arrived: a sequence header
    // with both matrices takes 140 bytes and the mark search reaches 40. At the end of the file
    // only the 4 bytes of a start code are required.
    size_t margin = 160;
    if (demux.Next(&type, &payload)) {
      if (type == 0xE0 && !BytesAppend(&es, payload.data(), payload.size())) break;
    } else {
      ended = true;
      margin = 4;
    }
    while (scan + margin <= es.size && next < count) {
      const size_t last = es.size - margin;
      const auto* zero = static_cast<const uint8_t*>(std::memchr(es.data + scan, 0, last - scan + 1));
      if (!zero) {
        scan = last + 1;
        break;
      }
      const size_t p = static_cast<size_t>(zero - es.data);
      if (es.data[p + 1] != 0 || es.data[p + 2] != 1) {
        // Advances by one byte only, so that in 00 00 00 01 the code starting at the second zero
        // is still found.
        scan = p + 1;
        continue;
      }
      const uint8_t c = es.data[p + 3];
      scan = p + 4;
      if (c == 0xB3 || c == 0xB7 || c == 0xB8) {
        // A group with a single picture has no second picture start to close it, so the next
        // header does. This comes before the test for 0xB8 below, which may open the next request
        // at the same position.
        if (collecting) finish(p);
        collecting = false;
        if (c == 0xB3 && es.size - p >= 12) {
          const bool intra = (es.data[p + 11] & 2) != 0;
          // A loaded intra matrix pushes the flag for the second matrix 64 bytes further on. The
          // header is therefore 76 bytes with one matrix and 140 with both.
          const size_t flags_at = p + 11 + (intra ? 64 : 0);
          if (flags_at < es.size) {
            const size_t length = 12 + (intra ? 64 : 0) + ((es.data[flags_at] & 1) ? 64 : 0);
            if (es.size - p >= length) header.assign(es.data + p, es.data + p + length);
          }
        }
        // A request opens at the first group header with at least that many picture starts before
        // it. With groups of 15 pictures, a request for 20 waits until the count is 30.
        if (c == 0xB8 && next < count && picture_count >= pictures[next]) {
          collecting = true;
          collection = p;
          begun = 0;
        }
      } else if (c == 0x00) {
        ++picture_count;
        // The second picture start ends the cut, so the decoder gets the group header and its
        // first picture only.
        if (collecting && ++begun == 2) finish(p);
      } else if (c == 0xB2) {
        if (es.size - p >= 11) {
          // Once found, the mark stays set for all later stills.
          for (size_t q = p + 4; q + launcher::kEncoderMarkLength <= std::min(p + 40, es.size) && !encoder; ++q)
            encoder = std::memcmp(es.data + q, launcher::kEncoderMark, launcher::kEncoderMarkLength) == 0;
        }
      }
    }
    // A collection that outgrows its bound ends its still undecoded.
    if (collecting && es.size - collection > launcher::kMaxStillBytes) {
      ++next;
      collecting = false;
    }
    if (ended && collecting && next < count) {
      finish(es.size);
      break;
    }
    // Drops scanned bytes only after 1 MiB, to keep the moves rare, and never while collecting,
    // because collection is an offset into this buffer.
    if (scan > (size_t{1} << 20) && !collecting) {
      std::memmove(es.data, es.data + scan, es.size - scan);
      es.size -= scan;
      scan = 0;
    }
    if (ended) break;
  }
  std::free(es.data);
  return decoded;
}
