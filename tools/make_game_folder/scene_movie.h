// The folder's scene movie (movies/scene_a.mpg): four seconds of a moving
// pattern, 320 x 176 at 29.97 pictures per second, as an MPEG-1 system
// stream in 2,048-byte packs after one header pack of ours that carries the
// movie header block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace gamefolder {

inline constexpr int kSceneMovieWidth = 320;
inline constexpr int kSceneMovieHeight = 176;
inline constexpr int kSceneMoviePictures = 120;
inline constexpr uint32_t kSceneMoviePackSize = 2048;

// The movie header block: pack header, private stream 2 packet, the
// identification text, version 1.10 and one video stream (0xE0).
std::string SceneMovieHeaderPack();
// The whole file; empty when the encoder or the muxer failed (problem says
// why).
std::string SceneMovieBytes(std::string& problem);
// Writes movies/scene_a.mpg into the folder.
bool WriteSceneMovie(const std::filesystem::path& folder, std::string& problem);

}  // namespace gamefolder
