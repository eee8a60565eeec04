// Picture description, plane layout and hand-back, and the frame-drop test.
#include "game/movie/movie_picture.h"

#include "console/crt.h"
#include "game/movie/movie_library.h"
#include "game/movie/movie_playback.h"
#include "game/movie_stream/least_stream_object.h"
#include "game/movie_stream/named_blocks.h"
#include "game/movie_stream/stream_clock.h"
#include "game/movie_stream/stream_glue_calls.h"
#include "game/movie_stream/stream_layer.h"
#include "game/support/stack_frame.h"
#include "movie_internal.h"

namespace game {

namespace {

MoviePicture& Picture(uint32_t picture) { return *GuestRef<MoviePicture>(picture); }
MoviePictureInfo& Info(uint32_t info) { return *GuestRef<MoviePictureInfo>(info); }

// The picture's side-data slot {address, length}, or a null slot.
struct SideData {
  uint32_t address = 0;
  int32_t length = 0;
};
SideData SideDataOf(const MoviePicture& p) {
  const uint32_t slot = uint32_t(int32_t(p.frameWords[kPictureSideDataWord]));
  // The frame word is itself the guest address of a two-word slot; 0 means the picture has no side
  // data, and the result is address 0 with length 0.
  if (slot == 0) return {};
  return {Load<uint32_t>(slot), Load<int32_t>(slot + 4)};
}

}  // namespace

// 1 and 2 pass through; anything else, 0 and negative values included, becomes 3.
int32_t MapOutputKind(int32_t mode) { return mode == 1 || mode == 2 ? mode : 3; }

int32_t CheckCodingType(int32_t type) {
  // A bad type is logged and replaced by 1, so the picture info holds a value from 1 to 4.
  if (type >= 1 && type <= 4) return type;
  MovieDebugPrint("movie picture: coding type {} (1 to 4)", type);
  return 1;
}

// A time unit of 0 gives frame 0 (no frame number), not the saturated
// quotient of a division by zero.
int32_t FrameNumberOfTime(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  // Computes a * b / (c * 1000), with b in thousandths of a frame per second. For a = 2002, b =
  // 30000 and c = 1001 that is 60,060,000 / 1,001,000 = 60. The unsigned product wraps on
  // overflow, where a signed one would be undefined.
  return MulDiv32(a, b, int32_t(uint32_t(c) * 1000u));
}

void FillPictureInfo(uint32_t handle, uint32_t picture, uint32_t info) {
  const uint32_t stream = HandleAt(handle).streamObject;
  const MoviePicture& p = Picture(picture);
  const int32_t coding = CheckCodingType(p.codingType);
  GuestStackFrame frame;
  const uint32_t rate_word = frame.Allocate(4);
  // Zeroed first, so a query that fails without writing leaves a rate of 0 and both frame numbers
  // come out as 0.
  Store<int32_t>(rate_word, 0);
  if (MovieQueryBuffer(stream, rate_word) != 0) MovieDebugPrint("movie picture: the stream rate could not be read");
  const int32_t rate = Load<int32_t>(rate_word);
  const int32_t time_value = p.frameWords[kPictureTimeValueWord];
  const int32_t time_unit = p.gameWords[1];
  MoviePictureInfo& out = Info(info);
  out.frameNumber = FrameNumberOfTime(time_value, rate, time_unit);
  out.entryFrame = FrameNumberOfTime(p.frameWords[kPictureFrameWord19], rate, time_unit);
  out.frameAddress = p.frameAddress;
  out.outputKind = MapOutputKind(p.outputMode);
  out.width = p.width;
  out.height = p.height;
  out.info2 = p.info2;
  out.info3 = p.info3;
  out.codingType = coding;
  out.rate = rate;
  out.timeValue = time_value;
  out.timeUnit = time_unit;
  out.pictureNumber = p.frameWords[kPictureNumberWord];
  out.frameWord19 = p.frameWords[kPictureFrameWord19];
  out.frameWord16 = p.frameWords[kPictureFrameWord16];
  out.frameWord17 = p.frameWords[kPictureFrameWord16 + 1];
  FillPictureUserData(handle, picture, info);
  FindUserDataEntry(handle, picture, info);
  // Must follow FindUserDataEntry, which fills the marked entry and length passed here.
  out.fieldMode = PictureFieldMode(handle, picture, out.markedEntry, out.markedLength);
  // Copies the picture's bytes from its presence field onwards as one block, so pictureTail has to
  // keep the layout of that part of MoviePicture.
  console::memcpy(rex::HostToGuest(out.pictureTail), picture + uint32_t(offsetof(MoviePicture, presence)),
                  kMoviePictureFromPresence);
}

void FillPictureUserData(uint32_t handle, uint32_t picture, uint32_t info) {
  MovieHandle& h = HandleAt(handle);
  MoviePictureInfo& out = Info(info);
  const uint32_t own_block = rex::HostToGuest(h.controlBlock);
  // Side data is passed on only when user data is enabled and the control block pointer leads away
  // from the handle's own block; otherwise both fields are cleared.
  if (GetUserDataEnabled() == 1 && h.controlBlockPtr != own_block) {
    SideData slot = SideDataOf(Picture(picture));
    // Skips the first four bytes: address 0x1000 with length 20 becomes 0x1004 with 16. A slot of
    // four bytes or fewer goes out unchanged.
    if (slot.address != 0 && slot.length > 4) {
      slot.address += 4;
      slot.length -= 4;
    }
    out.userData = slot.address;
    out.userDataLength = slot.length;
    return;
  }
  out.userData = 0;
  out.userDataLength = 0;
}

void FindUserDataEntry(uint32_t, uint32_t picture, uint32_t info) {
  MoviePictureInfo& out = Info(info);
  // Cleared before the early return, so a picture without an entry does not keep the one of the
  // picture before it.
  out.markedEntry = 0;
  out.markedLength = 0;
  const SideData slot = SideDataOf(Picture(picture));
  if (slot.address == 0 || slot.length <= 4) return;
  GuestStackFrame frame;
  const uint32_t entry = frame.Allocate(8);
  FindMarkedUserData(slot.address + 4, slot.length - 4, entry, entry + 4);
  const uint32_t p = Load<uint32_t>(entry);
  const int32_t n = Load<int32_t>(entry + 4);
  // Address and length are taken only as a pair; a null address or a length of 0 or less counts as
  // nothing found.
  if (p != 0 && n > 0) {
    out.markedEntry = p;
    out.markedLength = n;
  }
}

int32_t PictureFieldMode(uint32_t, uint32_t picture, uint32_t entry_address, int32_t entry_length) {
  const MoviePicture& p = Picture(picture);
  const int32_t structure = p.info14;
  int32_t result = 0;
  if (structure <= 0 || structure > 3) {
    MovieDebugPrint("movie picture: picture structure {} (1 to 3)", structure);
  } else if (structure == 1 || structure == 2) {
    // Structures 1 and 2 always give mode 2, while structure 3 gives 2 only when the first info
    // byte is 0. A structure out of range is logged and gives 0.
    result = 2;
  } else {
    result = p.infoBytes[0] == 0 ? 2 : 0;
  }
  // A mark of 1 in the user data overrides the result above, even for a structure out of range.
  if (GetUserDataEnabled() == 1 && UserDataMark(entry_address, entry_length) == 1) return 2;
  return result;
}

void CopyPictureAttributes(uint32_t handle, uint32_t picture) {
  MovieHandle& h = HandleAt(handle);
  const MoviePicture& p = Picture(picture);
  // Fixed layout of eight words: info14 and info15 at 0 and 1, the three info bytes at 2 to 4,
  // info16 and info17 at 5 and 6, and 0 at 7.
  h.pictureAttributes[0] = p.info14;
  h.pictureAttributes[1] = p.info15;
  for (uint32_t i = 0; i < 3; ++i) h.pictureAttributes[2 + i] = p.infoBytes[i];
  h.pictureAttributes[5] = p.info16;
  h.pictureAttributes[6] = p.info17;
  h.pictureAttributes[7] = 0;
}

void NoteFrameNumber(uint32_t handle, uint32_t info) {
  MovieHandle& h = HandleAt(handle);
  const int32_t number = Info(info).pictureNumber;
  // The extra track steps only when the number rises: going from 4 to 5 steps it once, and seeing
  // 5 again does not.
  if (h.highestPicture < number) ExtraTrackStep(handle);
  // Stored even when it is lower, so after a jump back the next rise is measured from the new
  // number.
  h.highestPicture = number;
}

void MovieReturnPicture(uint32_t handle) {
  if (!CheckOpen(handle, "picture hand-back")) return;
  MovieSetFrameAccessMode(handle, 1);
  const uint32_t stream = MovieGetStream(handle);
  MovieHandle& h = HandleAt(handle);
  // Releases only while a delivery is outstanding. The counts are then made equal, so a second
  // call before the next delivery does nothing.
  if (h.returnedCount < h.deliveredCount) {
    ReleaseStreamPicture(stream, uint32_t(int32_t(h.lastPicture)));
    h.returnedCount += 1;
    h.deliveredCount = h.returnedCount;
  }
}

void ComputeFramePlanes(uint32_t frame_address, int32_t width, int32_t height, uint32_t set) {
  // Rounds the width up to 16, counts rows of 16 lines and rounds both pitches up to 128. For 720
  // by 480 there are 30 rows, with a luma pitch of 768 and a chroma pitch of 384. The first chroma
  // plane then starts at 768 * 16 * 30 = 368640 and the second 384 * 8 * 30 = 92160 bytes later,
  // at 460800.
  const uint32_t w16 = (uint32_t(width) + 15u) & ~15u;
  const uint32_t rows = (uint32_t(height) + 15u) / 16u;
  const uint32_t luma_pitch = 128u * ((w16 + 127u) / 128u);
  const uint32_t chroma_pitch = 128u * ((w16 / 2u + 127u) / 128u);
  PlaneSet& s = *GuestRef<PlaneSet>(set);
  s.luma = frame_address;
  s.chromaB = frame_address + luma_pitch * 16u * rows;
  s.chromaR = s.chromaB + chroma_pitch * 8u * rows;
  s.lumaPitch = uint16_t(luma_pitch);
  s.chromaPitch = uint16_t(chroma_pitch);
}

void PlaneSetToPlanes(uint32_t set, uint32_t planes) {
  const PlaneSet& s = *GuestRef<PlaneSet>(set);
  MoviePlanes& out = *GuestRef<MoviePlanes>(planes);
  out.base[0] = s.luma;
  out.base[1] = s.chromaB;
  out.base[2] = s.chromaR;
  // Widened as unsigned, so a pitch of 32768 or more stays positive. Both chroma planes share one
  // pitch.
  out.pitch[0] = int32_t(uint16_t(s.lumaPitch));
  out.pitch[1] = int32_t(uint16_t(s.chromaPitch));
  out.pitch[2] = int32_t(uint16_t(s.chromaPitch));
}

void MovieGetPicturePlanes(uint32_t frame_address, int32_t width, int32_t height, uint32_t planes) {
  GuestStackFrame frame;
  const uint32_t set = frame.Allocate(sizeof(PlaneSet));
  ComputeFramePlanes(frame_address, width, height, set);
  PlaneSetToPlanes(set, planes);
}

void MovieSetFrameAccessMode(uint32_t handle, int32_t mode) {
  MovieHandle& h = HandleAt(handle);
  // 0 means no mode chosen yet, and the first caller decides; a different mode later is logged and
  // ignored. Starting or restarting the handle sets it back to 0.
  if (h.frameAccessMode == 0) {
    h.frameAccessMode = mode;
  } else if (h.frameAccessMode != mode) {
    MovieDebugPrint("movie: frame access mode {} already set; {} ignored", int32_t(h.frameAccessMode), mode);
  }
}

int32_t MovieNextPictureDue(uint32_t handle) {
  if (!CheckOpen(handle, "next picture")) return 0;
  const uint32_t stream = MovieGetStream(handle);
  // Without a stream the answer is 0, which also ends the drop loop in MovieUpdateHandle.
  return stream != 0 ? StreamNextPictureDue(stream) : 0;
}

void MovieSetNoFrameDrop(uint32_t handle, int32_t value) {
  if (!CheckOpen(handle, "frame drop")) return;
  // A value other than 0 turns off the late-picture dropping in MovieUpdateHandle.
  HandleAt(handle).noFrameDrop = value;
}

int32_t MovieGetDroppedCount(uint32_t handle) {
  if (!CheckOpen(handle, "dropped count")) return 0;
  return HandleAt(handle).droppedCount;
}

}  // namespace game
