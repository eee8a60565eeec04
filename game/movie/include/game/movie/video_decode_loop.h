// The video decode loop of a stream handle: the server step of the video
// decode stage (stage 2) that cuts the compressed video of the video track
// (track 1, the videoInputTrack) into units at MPEG video start codes, lets
// the decoder read their headers (DecodePicture) and decode or skip their
// pictures into the frame records, and decides when the picture track (the
// stage's output, the pictureTrack) is complete. With it the unit scanning
// across the seam of the track's ring buffer, the step helpers and decoder
// options, the first-sequence set-up with the frame memory layout, and the
// output track's operations.
//
// The stream layer's names as this code calls them: the track object is the
// track's ChunkBuffer; GetTrackReadRegion = PeekTrackData and a region
// (TrackRegion) is a TrackSpan; CommitTrackRead = ConsumeTrackData;
// GetTrackConsumed = GetTrackBytesConsumed; GetTrackCapacity =
// GetTrackBufferSize; GetTrackEnded / SetTrackEnded = GetTrackEndOfData /
// SetTrackEndOfData; the remembered unit end = the track's scan position;
// FindPreviousStartCode = FindPrevStartCode; ReadBufferCounter = the
// ChunkBuffer's data total (ChunkTotal, side 1); DecodeHeaders =
// ParseVideoHeaders, DecodeSlices = DecodeVideoPicture, GetPictureInfo =
// GetVideoStreamInfo, GetDecoderBitRate = GetVideoBitRate,
// GetSequenceParameters = GetVideoVbvInfo, SkipPictureInDecoder =
// SkipToNextPicture; GetDecoderOption / SetDecoderOption =
// GetDecoderParameter / SetDecoderParameter; GetDecoderOptions,
// SetDecoderOptions and SetDecoderHookWords are the stage's MovieTrackCallA,
// MovieTrackCallB and MovieTrackCallC; CountWaitingFrames = CountReadyFrames.
// readBlockSize is the handle's input block size (create word 10).
#pragma once

#include <cstdint>

#include "game/movie_stream/stream_handle.h"
#include "rex/ppc/function_table.h"

namespace game {

using TrackRegion = TrackSpan;

// Error codes, recorded with RecordMovieError (MovieRecordError).
inline constexpr int32_t kVideoErrorHeaders = int32_t(0xFF000F04);
inline constexpr int32_t kVideoErrorPictureInfo = int32_t(0xFF000F05);
inline constexpr int32_t kVideoErrorSlices = int32_t(0xFF000F06);
inline constexpr int32_t kVideoErrorSkip = int32_t(0xFF000F07);
inline constexpr int32_t kVideoErrorUnsupported = int32_t(0xFF000F0D);
inline constexpr int32_t kVideoErrorOption = int32_t(0xFF000F12);
inline constexpr int32_t kVideoErrorBitRate = int32_t(0xFF000F16);
inline constexpr int32_t kVideoErrorFrameMemory = int32_t(0xFF000F17);
inline constexpr int32_t kVideoErrorUnitTooLarge = int32_t(0xFF000F1C);
inline constexpr int32_t kVideoErrorOptionHandle = int32_t(0xFF000181);

// Start-code class masks of the loop.
inline constexpr uint32_t kUnitStartMask = 0xCE;
inline constexpr uint32_t kUnitEndMask = 0xCC;
inline constexpr int32_t kAcceptSequenceOnly = 0xC0;
inline constexpr int32_t kAcceptGroup = 0xC8;
inline constexpr int32_t kAcceptPicture = 0xCC;

// --- Unit scanning across the seam ------------------------------------------------

uint32_t FindStartCodeAcrossSeam(uint32_t region, uint32_t mask, uint32_t class_out);
uint32_t FindLastStartCodeAcrossSeam(uint32_t region, uint32_t mask, uint32_t class_out);
int32_t RegionOffset(uint32_t region, uint32_t address);
int32_t CheckRememberedUnitEnd(uint32_t region, uint32_t current_class, uint32_t end);
int32_t CheckVideoTrackRoom(uint32_t stream);
int32_t ReleaseToNextUnit(uint32_t stream, uint32_t mask);
void SkipSequenceEndCodes(uint32_t stream, uint32_t track_object);
int32_t IsVideoInputDrained(uint32_t stream, int32_t length, uint32_t unit_class);
// 1 when the video track has ended and no start code of `mask` follows the
// unit at its head: that unit runs to the end of the video.
int32_t IsLastVideoUnit(uint32_t stream, uint32_t mask);
void ReadVideoRegion(uint32_t stream, uint32_t span_out);
void RefreshVideoStartState(uint32_t stream);

// --- Step helpers, decoder options, output track ------------------------------------

int32_t MovieSetDecoderOption(uint32_t stream, int32_t option, int32_t value);
void PrepareVideoStep(uint32_t stream);
void PrimeDecoderFromHandleHeader(uint32_t stream);
void EndPictureTrackWhenDone(uint32_t stream);
int32_t PictureTrackDrained(uint32_t stream, int32_t waiting);
int32_t HasEnoughDecodedFrames(uint32_t stream);
int32_t IsVideoInputFinished(uint32_t stream);
void ValidateFirstDecodedEntry(uint32_t stream);
uint32_t UpdateVideoPosition64(uint32_t stream);
int32_t SkipPictureUnseen(uint32_t stream, uint32_t track_object);
int32_t CheckDecoderStatus(uint32_t stream, int32_t status, int32_t count, int32_t code);
int32_t GetPictureTrackEnded(uint32_t stream);
void SetPictureTrackEnded(uint32_t stream, int32_t value);
int32_t GetVideoTrackEnded(uint32_t stream);
int32_t CommitVideoRead(uint32_t stream, int32_t count);
int32_t FillMovieInformation(uint32_t info, int32_t bit_rate, uint32_t sequence, int32_t buffer_size);
void SaveSequenceHeader(uint32_t stream, int32_t bit_rate, uint32_t header);
// The per-type statistics of pictures skipped unseen.
void CountPictureByType(uint32_t stream, int32_t kind, int32_t type);
// The video stage's picture track and the movie information record.
int32_t PictureTrackOf(uint32_t stream);
uint32_t MovieInformationOf(uint32_t stream);
// The video track's ChunkBuffer (the track object), 0 = none.
uint32_t VideoTrackObjectOf(uint32_t stream);
// The handle's input block size.
int32_t ReadBlockSize(uint32_t stream);

int32_t ReadOutputTrackRegion(uint32_t stream, uint32_t out, uint32_t arg);
int32_t CommitOutputTrackRead(uint32_t stream, uint32_t a, uint32_t b);
int32_t IsPlaybackOver(uint32_t stream);
int32_t PropagateOutputTrackState(uint32_t stream);
int32_t VideoTrackIdle(uint32_t stream);
int32_t RestartVideoDecoder(uint32_t stream);
int32_t VideoOperationUnsupported(uint32_t stream);
void VideoTrackNothing(uint32_t stream);

// --- Picture decode and frame memory ----------------------------------------------------

int32_t DecodePicture(uint32_t stream, uint32_t unit, uint32_t track_object, uint32_t unit_class, uint32_t status_out);
int32_t SetupOnFirstSequence(uint32_t stream, uint32_t decoder, uint32_t info, uint32_t unit);
int32_t FrameMemoryLayout(uint32_t stream, uint32_t info);
void PictureTime(uint32_t stream, uint32_t info, uint32_t position, uint32_t time_out, uint32_t anchor_out,
                 int32_t new_group);
void ShowPicture(uint32_t stream, uint32_t info, int64_t time, int32_t new_group);
// Need(w, h): the frame memory of one frame of a w x h picture, and the
// frame stride of a picture of that size.
int64_t FrameMemoryNeed(int32_t width, int32_t height);
int64_t FrameStride(int32_t width, int32_t height);

// --- The loop --------------------------------------------------------------------------

int32_t VideoDecodeStep(uint32_t stream);
int32_t VideoDecodeLoop(uint32_t stream);
int32_t FindNextVideoUnit(uint32_t stream, uint32_t length_out, uint32_t class_out, uint32_t skip_out);
int32_t HandleVideoUnit(uint32_t stream, int32_t length, uint32_t unit_class, int32_t skip, uint32_t more_out);
int32_t DecodePictureSlices(uint32_t stream, uint32_t track_object);
int32_t ShouldSkipPicture(uint32_t stream, uint32_t out);
int32_t RestartAfterSequenceEnd(uint32_t stream);
void FinishPictureTrack(uint32_t stream);
// Slot 2 of the video decode stage: (stream, two unused words, 0).
int32_t VideoDecodeStageStep(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);

}  // namespace game
