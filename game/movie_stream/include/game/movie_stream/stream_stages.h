// The nine processing stages of a stream handle: their records, the routing
// of the tracks between the stages that are present (a multiplexed system
// stream or a single elementary stream), the calls into a stage's handler
// table, and the library-level interfaces attached at start-up.
#pragma once

#include <cstdint>

#include "game/movie_stream/stream_handle.h"

namespace game {

inline constexpr int32_t kVideoDecodeStage = 2;
inline constexpr int32_t kVideoOutputStage = 6;
inline constexpr int32_t kSoundOutputStage = 7;

// Handler table slots the stream layer calls.
inline constexpr uint32_t kStageSlotStep = 2;
inline constexpr uint32_t kStageSlotStart = 3;
inline constexpr uint32_t kStageSlotReset = 4;
inline constexpr uint32_t kStageSlotStopRequest = 5;
inline constexpr uint32_t kStageSlotStartSound = 6;
// The same slot of the video decode stage: playback starts.
inline constexpr uint32_t kStageSlotStartPlayback = 6;
inline constexpr uint32_t kStageSlotStopSound = 7;
inline constexpr uint32_t kStageSlotSoundPause = 8;
inline constexpr uint32_t kStageSlotGetSourceInfo = 9;
inline constexpr uint32_t kStageSlotSetSourceInfo = 10;
inline constexpr uint32_t kStageSlotFetchFrame = 11;
inline constexpr uint32_t kStageSlotReleaseFrame = 12;
inline constexpr uint32_t kInterfaceTableEntries = 15;

int32_t SetupStages(uint32_t stream, uint32_t records, uint32_t params);
void InitStageRecord(uint32_t record, uint32_t handler_table);
int32_t RouteStages(uint32_t stream, uint32_t stage_handler_list);
void RouteDemuxOutputs(uint32_t stream, uint32_t stage_handler_list);
void RouteVideoChain(uint32_t stream, uint32_t stage_handler_list);
void RouteAudioChain(uint32_t stream, uint32_t stage_handler_list);
void LinkInfoSink(uint32_t stream, uint32_t stage_handler_list);
void LinkStageInput(uint32_t stream, int32_t track, int32_t stage);
void LinkStageOutput(uint32_t stream, int32_t stage, int32_t output, int32_t track);
void LinkStageOutput0(uint32_t stream, int32_t stage, int32_t track);
void LinkStageOutput1(uint32_t stream, int32_t stage, int32_t track);
void LinkStageOutput2(uint32_t stream, int32_t stage, int32_t track);
int32_t CallStageHandler(uint32_t stream, int32_t stage, uint32_t slot, uint32_t a, uint32_t b);
int32_t CallAllStageHandlers(uint32_t stream, uint32_t slot);
int32_t HasStageHandler(uint32_t stream, int32_t stage);
void SetStageEndSeen(uint32_t stream, int32_t stage, int32_t value);
int32_t GetStageEndSeen(uint32_t stream, int32_t stage);
void SetStageCompleteSeen(uint32_t stream, int32_t stage, int32_t value);
int32_t GetStageCompleteSeen(uint32_t stream, int32_t stage);
int32_t AttachInterfaces(uint32_t copy, uint32_t table);
int32_t DetachInterfaces(uint32_t copy);
int32_t CallInterfaceSlot(uint32_t copy, uint32_t slot);

}  // namespace game
