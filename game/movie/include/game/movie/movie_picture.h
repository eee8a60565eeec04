// The pictures a movie handle hands to the game: the picture record the
// stream layer lends (MoviePicture), the description the game reads
// (MoviePictureInfo), the plane layout of a decoded frame, and the library
// routines that describe, lay out and hand back a picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

// The record lent to the game with each picture; it follows an 8-byte
// header whose first word is 1 while the picture is out.
struct MoviePicture {
  be<int32_t> width;           // 0: picture information word 0
  be<int32_t> height;          // 4: word 1
  be<int32_t> info2;           // 8
  be<int32_t> info3;           // 12
  be<int32_t> codingType;      // 16: 1 I, 2 P, 3 B
  be<int32_t> gameWords[2];    // 20: the second is the time unit
  be<int32_t> outputMode;      // 28: the stream object's output mode word
  be<uint32_t> frameAddress;   // 32: the luma plane of the frame's memory
  be<int32_t> frameWords[6];   // 36: frame record words 16..21 (20 the time value, 21 the side-data slot)
  be<int32_t> info16;          // 60
  be<int32_t> info17;          // 64
  be<int32_t> unwritten;       // 68
  be<int32_t> presence;        // 72: 1 when info16 is non-zero, else 2
  be<int64_t> time;            // 76
  be<int32_t> info14;          // 84: 1 or 2 field picture, 3 frame picture
  be<int32_t> info15;          // 88
  be<int32_t> info18;          // 92
  be<int32_t> info19;          // 96
  be<uint16_t> infoHalves[2];  // 100: information bytes 80..83
  uint8_t infoBytes[15];       // 104: information bytes 85, 86, 87 and 89..100
  uint8_t padding[9];          // 119
};
static_assert(offsetof(MoviePicture, frameAddress) == 32);
static_assert(offsetof(MoviePicture, frameWords) == 36);
static_assert(offsetof(MoviePicture, presence) == 72);
static_assert(offsetof(MoviePicture, info14) == 84);
static_assert(offsetof(MoviePicture, infoBytes) == 104);
static_assert(sizeof(MoviePicture) == 128);
inline constexpr uint32_t kMoviePictureFromPresence = 56;
// Frame record words in MoviePicture::frameWords.
inline constexpr uint32_t kPictureFrameWord16 = 0;
inline constexpr uint32_t kPictureNumberWord = 2;  // frame record word 18
inline constexpr uint32_t kPictureFrameWord19 = 3;
inline constexpr uint32_t kPictureTimeValueWord = 4;  // frame record word 20
inline constexpr uint32_t kPictureSideDataWord = 5;   // frame record word 21: a slot {address, length}

// The 36 words the handle update fills for the game.
struct MoviePictureInfo {
  be<uint32_t> frameAddress;    // 0: 0 when no picture is handed out
  be<int32_t> frameCopy;        // 1: word 9 again
  be<int32_t> outputKind;       // 2
  be<int32_t> width;            // 3
  be<int32_t> height;           // 4
  be<int32_t> info2;            // 5
  be<int32_t> info3;            // 6
  be<int32_t> codingType;       // 7
  be<int32_t> rate;             // 8: thousandths of a frame per second
  be<int32_t> frameNumber;      // 9
  be<int32_t> timeValue;        // 10
  be<int32_t> timeUnit;         // 11
  be<int32_t> pictureNumber;    // 12
  be<int32_t> entryFrame;       // 13
  be<int32_t> frameWord19;      // 14
  be<int32_t> frameWord16;      // 15
  be<int32_t> frameWord17;      // 16
  be<uint32_t> userData;        // 17
  be<int32_t> userDataLength;   // 18
  be<int32_t> fieldMode;        // 19: 0 or 2
  be<int32_t> pictureTail[14];  // 20: the 56 bytes of the picture from its presence word
  be<uint32_t> markedEntry;     // 34
  be<int32_t> markedLength;     // 35
};
static_assert(offsetof(MoviePictureInfo, rate) == 32);
static_assert(offsetof(MoviePictureInfo, pictureNumber) == 48);
static_assert(offsetof(MoviePictureInfo, pictureTail) == 80);
static_assert(sizeof(MoviePictureInfo) == 144);

// One picture in memory: the chroma planes, the luma plane, the pitches.
struct PlaneSet {
  be<uint32_t> chromaB;      // 0
  be<uint32_t> chromaR;      // 4
  be<uint32_t> luma;         // 8
  be<uint16_t> chromaPitch;  // 12
  be<uint16_t> lumaPitch;    // 14
};
static_assert(sizeof(PlaneSet) == 16);

// What MovieGetPicturePlanes fills: three plane addresses, three pitches.
struct MoviePlanes {
  be<uint32_t> base[3];
  be<int32_t> pitch[3];
};
static_assert(sizeof(MoviePlanes) == 24);

// --- Description and hand-back --------------------------------------------------

void FillPictureInfo(uint32_t handle, uint32_t picture, uint32_t info);
void MovieGetPicturePlanes(uint32_t frame_address, int32_t width, int32_t height, uint32_t planes);
void MovieReturnPicture(uint32_t handle);
void MovieSetNoFrameDrop(uint32_t handle, int32_t value);
int32_t MovieGetDroppedCount(uint32_t handle);
void MovieSetFrameAccessMode(uint32_t handle, int32_t mode);
int32_t MovieNextPictureDue(uint32_t handle);
void CopyPictureAttributes(uint32_t handle, uint32_t picture);
void NoteFrameNumber(uint32_t handle, uint32_t info);
void FillPictureUserData(uint32_t handle, uint32_t picture, uint32_t info);
void FindUserDataEntry(uint32_t handle, uint32_t picture, uint32_t info);
int32_t PictureFieldMode(uint32_t handle, uint32_t picture, uint32_t entry_address, int32_t entry_length);
int32_t MapOutputKind(int32_t mode);
int32_t CheckCodingType(int32_t type);
int32_t FrameNumberOfTime(int32_t a, int32_t b, int32_t c);
void PlaneSetToPlanes(uint32_t set, uint32_t planes);
// The plane layout of a frame of width x height at frame_address: sizes
// rounded up to 16, pitches to 128 bytes; chroma planes follow the luma.
void ComputeFramePlanes(uint32_t frame_address, int32_t width, int32_t height, uint32_t set);
}  // namespace game
