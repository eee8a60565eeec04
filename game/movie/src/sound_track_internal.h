// What the sound track's two files share: the stream slot reads and the
// track states that count a missing track as ended and never complete.
#pragma once

#include <cstdint>

#include "game/movie/sound_track.h"
#include "game/movie_stream/stream_options.h"
#include "game/movie_stream/stream_tracks.h"

namespace game {

inline int32_t SoundSlot(uint32_t stream, int32_t slot) { return GetHandleSlotWord(stream, slot); }
inline bool OwnTrack(uint32_t stream) { return SoundSlot(stream, kSoundSlotOwnTrack) != 0; }
inline int32_t TrackEnded(uint32_t stream, int32_t track) {
  return track == kNoTrack ? 1 : GetTrackEndOfData(stream, track);
}
inline int32_t TrackComplete(uint32_t stream, int32_t track) {
  return track == kNoTrack ? 0 : GetTrackCompleted(stream, track);
}

}  // namespace game
