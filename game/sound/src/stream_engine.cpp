#include "game/sound/stream_engine.h"

#include "game/support/stand_in.h"

namespace game {

int32_t InitStreamEngine(int32_t) {
  LogStandInCall("Stream engine", "start: no stream channels or threads");
  return 0;
}

int32_t SetupStreamChannel(int32_t, uint32_t, uint32_t, int32_t, int32_t, int32_t) { return kSndBadStreamChannel; }
int32_t AllocateStreamBuffers() { return 0; }
int32_t StreamPlay(int32_t, uint32_t, uint32_t) { return kSndBadStreamChannel; }
int32_t StreamPlayAndWait(int32_t, uint32_t, uint32_t) { return kSndBadStreamChannel; }
int32_t StreamGo(int32_t) { return kSndBadStreamChannel; }
int32_t StreamStop(int32_t) { return kSndBadStreamChannel; }
int32_t StreamStopAndClose(int32_t) { return kSndBadStreamChannel; }
int32_t SetStreamPause(int32_t, int32_t) { return kSndBadStreamChannel; }
int32_t SetStreamVolume(int32_t, float) { return kSndBadStreamChannel; }
int32_t SetStreamFilterWidth(int32_t, int32_t) { return kSndBadStreamChannel; }
int32_t SetStreamLevelMode(int32_t, uint32_t) { return kSndBadStreamChannel; }
int32_t SetStreamSpeakerLevels(int32_t, uint32_t, float) { return kSndBadStreamChannel; }
int32_t GetStreamStatus(int32_t, uint32_t) { return kSndBadStreamChannel; }
int32_t GetStreamPosition(int32_t, int32_t) { return kSndBadStreamChannel; }
int32_t OpenSampleStream(int32_t, uint32_t, int32_t, int32_t, int32_t) { return kSndBadStreamChannel; }
int32_t SubmitSampleStreamBuffer(int32_t, uint32_t, int32_t) { return kSndBadStreamChannel; }
int32_t CloseSampleStream(int32_t) { return kSndBadStreamChannel; }
int32_t SetSampleStreamParams(int32_t, float) { return 0; }
int32_t GetStreamOffset(uint32_t, uint32_t, int32_t) { return -1; }

}  // namespace game
