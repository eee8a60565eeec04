// The folder's scene movie (movies/scene_a.mpg): four seconds of pictures
// that show their own numbers over a moving pattern, 320 x 176 at 29.97 pictures per second, and their sound (a
// 2 kHz burst at each whole second, movie_sound.h), as an MPEG-1 system
// stream in 2,048-byte packs after one header pack of ours that carries the
// movie header block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace gamefolder {

inline constexpr int kSceneMovieWidth = 320;
inline constexpr int kSceneMovieHeight = 176;
inline constexpr int kSceneMoviePictures = 120;
// The sound runs a quarter of a second past the last picture.
inline constexpr double kSceneMovieSoundSeconds = 4.25;
inline constexpr uint32_t kSceneMoviePackSize = 2048;

// What each picture shows: in its upper kSceneMovieNumberRows rows the
// background colour but for one bar of the bar colour, kSceneMovieBarWidth
// columns wide, whose left column tells the picture's number n:
// SceneMovieBarColumn(n); below them a moving pattern. The
// colours are RGB; the pictures hold them as BT.601 Y, Cb and Cr in MPEG's
// video range (SceneMovieYCbCr), which a player turns back into these
// colours.
struct SceneMovieColour {
  uint8_t r, g, b;
};
inline constexpr SceneMovieColour kSceneMovieBackground{150, 40, 130};
inline constexpr SceneMovieColour kSceneMovieBar{60, 200, 190};
inline constexpr int kSceneMovieBarWidth = 8;
inline constexpr int kSceneMovieNumberRows = 80;  // five rows of macroblocks
inline constexpr int kSceneMovieFirstBarColumn = 24;
constexpr int SceneMovieBarColumn(int picture) { return kSceneMovieFirstBarColumn + 2 * picture; }
static_assert(SceneMovieBarColumn(kSceneMoviePictures - 1) + kSceneMovieBarWidth + kSceneMovieFirstBarColumn <=
              kSceneMovieWidth);
struct SceneMovieSamples {
  uint8_t y, cb, cr;
};
SceneMovieSamples SceneMovieYCbCr(SceneMovieColour colour);

// An MPEG-1 video encoded by libavcodec's mpeg1video (two B pictures
// between references) and multiplexed by libavformat's MPEG-1 system-stream
// muxer.
struct MovieEncoding {
  int width = 0, height = 0;
  int rate_num = 30000, rate_den = 1001;  // pictures per second
  int pictures = 0;
  int gop_size = 12;
  int bit_rate = 1'200'000;
  int buffer_bits = 327680;  // the VBV buffer: 40 KiB
  uint32_t pack_size = 2048;
  // Audio stream 0xC0 beside the video when not empty: the sound player's
  // compressed stream (movie_sound.h), cut into packets of whole frames.
  std::string sound;
  int sound_rate = 48000;
  int sound_channels = 2;
  // Audio stream 0xC1 when not empty: the extra output's container
  // (movie_sound.h), in packets stamped in proportion to its bytes over the
  // sound's length.
  std::string extra_sound;
  double extra_sound_seconds = 0;
};
// Fills picture `index`: planes Y, Cb, Cr (4:2:0) with their pitches.
using PictureFiller = std::function<void(int index, uint8_t* const planes[3], const int pitches[3])>;
// The system stream; empty when the encoder or the muxer failed (problem
// says why).
std::string EncodeMovie(const MovieEncoding& encoding, const PictureFiller& fill, std::string& problem);

// The movie header block: pack header, private stream 2 packet, the
// identification text, version 1.10, one video stream (0xE0) and one audio
// stream (0xC0), the length in pictures at byte 192; with `extra_sound` a
// second audio stream (0xC1).
std::string SceneMovieHeaderPack(bool extra_sound = false);
// The whole file; empty when the encoder or the muxer failed (problem says
// why). With `extra_sound` it also carries the extra output's container as
// audio stream 0xC1 (movies/subtitled.mpg).
std::string SceneMovieBytes(std::string& problem, bool extra_sound = false);
// Writes movies/scene_a.mpg into the folder.
bool WriteSceneMovie(const std::filesystem::path& folder, std::string& problem);
// The map menu's two videos (movie layers 1 and 5, by the layers' movie
// names): the scene movie's pictures under those names, the first with the
// extra output's container.
inline constexpr const char* kMapVideoFiles[] = {"movies/subtitled.mpg", "movies/roll_d.mpg"};
bool WriteMapVideos(const std::filesystem::path& folder, std::string& problem);

}  // namespace gamefolder
