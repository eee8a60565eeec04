// The arcade machine's data of the console image, for the tests and the game
// folder: an encoder of the compressed graphics images (the fewest tokens
// that decode to the bytes given), hand-made token lists for the decoder's
// edge cases, and a writer of the whole data at its guest addresses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vk8test {

// One token: the 9-bit window offset (the copy source is the output
// position minus 511 - offset), the copy length 0-127 and the literal.
struct ArcadeToken {
  uint32_t offset = 0;
  uint32_t length = 0;
  uint8_t literal = 0;
};

// An image of the output size and the tokens as given.
std::string ArcadeImageBytes(int32_t output_size, std::span<const ArcadeToken> tokens);
// The tokens of an optimal parse of `bytes` (each copies the longest match
// or a shorter one from the last 511 bytes, then writes a literal).
std::vector<ArcadeToken> ArcadeImageTokens(std::span<const uint8_t> bytes);
// ArcadeImageBytes of that parse: decodes to exactly `bytes`.
std::string EncodeArcadeImage(std::span<const uint8_t> bytes);

// What an image carries for the arcade machine besides its program: the
// texts, the four compressed images, the waveform table (256 4-bit levels)
// and the sample stream's parameter.
struct ArcadeImageData {
  std::string keptValueFormat = "%06X";
  std::string pausedText = "PAUSE";
  std::string runningText = "@@@@@";
  std::vector<std::string> images;  // four encoded images
  std::vector<uint8_t> waveforms;
  float parameter = 1.0f;
};
// Writes it at its guest addresses; false (nothing written) when an image
// does not fit its span, a text its eight bytes or the table its 256.
bool WriteArcadeImageData(const ArcadeImageData& data);

}  // namespace vk8test
