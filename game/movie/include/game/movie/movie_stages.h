// The stage handler tables the movie library gives its stream handles (one
// list for the three create templates): the source stage moves the bytes of
// the handle's read ring into track 0 and marks its end once no more come
// (it says "[stand-in]" once); the demultiplexer (movie_demux.h) cuts track 0
// into the video, audio and extra tracks and logs the movie's end line; the
// video decode stage runs the video decode loop (video_decode_loop.h); the
// video sink passes the picture track's end on.
// A read ring that is itself the
// input track's source (the stream table) is read by the demultiplexer
// directly.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"
#include "rex/ppc/function_table.h"

namespace game {

// Image data after the library's constants: the list of nine table
// addresses (0 = stage absent), then one 13-word table per present stage.
// They hold our routines' addresses: written always (an image's own
// values would name routines of another process).
inline constexpr uint32_t kMovieStageHandlerList = kMovieImageData + 0x260;
inline constexpr uint32_t kMovieStageTables = kMovieImageData + 0x290;
inline constexpr uint32_t kMovieStageTableBytes = 13 * 4;
inline constexpr uint32_t kMovieStageTablesEnd = kMovieStageTables + 4 * kMovieStageTableBytes;
static_assert(kMovieStageHandlerList >= kMovieImageData + 0x250 && kMovieStageTablesEnd <= kMovieImageData + 0x360);
// The sound track's table (stage 3), the sound interface's (stage 7) and
// the extra track's (stage 8), and
// SkipLeadingFrames' reference frame (ours: a frame of silence, 18 zero
// bytes): in the library's own data, written with the tables.
inline constexpr uint32_t kMovieSoundStageTables = kMovieDataBlock + 0x3100;
inline constexpr uint32_t kMovieSoundStageTablesEnd = kMovieSoundStageTables + 3 * kMovieStageTableBytes;
inline constexpr uint32_t kSoundReferenceFrame = kMovieDataBlock + 0x3200;
inline constexpr uint32_t kSoundReferenceFrameEnd = kSoundReferenceFrame + 18;
static_assert(kMovieSoundStageTablesEnd <= kSoundReferenceFrame && kSoundReferenceFrameEnd <= kMovieDataBlock + 0x4000);

// Slot 2 of stages 0 and 6 (stage 1's is MovieDemuxStep, stage 2's the video
// decode loop's VideoDecodeStageStep): (stream handle, two unused words, 0)
// -> 0.
int32_t MovieSourceStageStep(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
int32_t MovieVideoSinkStep(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
// Slot 6 of stage 2: playback starts (VideoStart primes the decoder).
int32_t VideoStagePlay(uint32_t stream, uint32_t a, uint32_t b, uint32_t c);
// The movie handle whose stream handle this is, or 0.
uint32_t MovieHandleOfStream(uint32_t stream);

void WriteMovieStageTables();
void RegisterMovieStageRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
