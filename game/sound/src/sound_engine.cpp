/*
 * Keeps a fixed table of wave descriptions and a fixed pool of voices in guest memory, and turns
 * operations on them into console audio calls whose parameter records are built on the guest
 * stack. A wave is first copied into a free slot; a voice then gets a category, is bound to the
 * wave's index, and can be started, adjusted and polled. Binding sets state to 1, and the
 * functions that act on a playing voice refuse any other state. Category voices are shared submix
 * voices held by the engine, and each bound voice is routed to one of them by a copied handle, so
 * they have to exist before a category is set. A handle of 0 stands for no voice throughout.
 */
#include "game/sound/sound_engine.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cstring>

#include "console/audio.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_data.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"

namespace game {

namespace {

// Both the source voice creation record and the packet record are allocated at this size. In a
// packet, six 12-byte loop entries starting at byte 12 end at byte 84, which leaves the last four
// bytes for the completion value.
constexpr uint32_t kAudioRecordSize = 88;

float FullLevel() { return Load<float>(kSoundFullLevel); }
float FloorLevel() { return Load<float>(kSoundFloorLevel); }
// The limits are loaded from guest memory at each call, and std::clamp needs the floor to be no
// higher than the full level.
float ClampLevel(float level) { return std::clamp(level, FloorLevel(), FullLevel()); }

GuestRef<SoundEngineObject> Engine(uint32_t engine) { return GuestRef<SoundEngineObject>(engine); }
GuestRef<EngineVoice> Voice(uint32_t rec) { return GuestRef<EngineVoice>(rec); }

// The block belongs to the frame passed in, so nested records that point at each other must come
// from one frame that outlives the audio call. Clearing it lets callers store just the fields that
// differ from zero.
uint32_t Zeroed(GuestStackFrame& frame, uint32_t size) {
  const uint32_t record = frame.Allocate(size);
  std::memset(GuestToHost(record), 0, size);
  return record;
}

// A map header of six entries {input, output n, level} at `entries`.
uint32_t WriteMap(GuestStackFrame& frame, const uint8_t (&inputs)[kSpeakerCount], float level) {
  const uint32_t header = Zeroed(frame, 8);
  const uint32_t entries = Zeroed(frame, 8 * kSpeakerCount);
  Store<uint8_t>(header, uint8_t(kSpeakerCount));
  Store<uint32_t>(header + 4, entries);
  // Entry n feeds output n from inputs[n]. With inputs {0, 1, 0, 0, 0, 0}, entry 1 becomes {1, 1,
  // level} and entry 2 becomes {0, 2, level}.
  for (uint32_t n = 0; n < kSpeakerCount; ++n) {
    Store<uint8_t>(entries + 8 * n, inputs[n]);
    Store<uint8_t>(entries + 8 * n + 1, uint8_t(n));
    Store<float>(entries + 8 * n + 4, level);
  }
  return header;
}

// The wave slot of the owner's wave table; 0 for an index of 512 or more.
uint32_t OwnedWaveSlot(uint32_t rec, uint32_t wave_index) {
  if (wave_index >= kWaveSlotCount) return 0;
  // The wave table is embedded in the engine, so the slot address is plain offset arithmetic from
  // the voice's owner. This needs InitEngineVoice to have stored the engine there first.
  const uint32_t engine = Voice(rec)->owner;
  return engine + uint32_t(offsetof(SoundEngineObject, waveTable) + offsetof(WaveTable, slots)) +
         wave_index * uint32_t(sizeof(WaveSlot));
}

// Fills the shared part of a source voice creation record.
void WriteVoiceFlags(uint32_t record, int32_t mode) {
  // Mode 1 sets this byte, and every other mode clears it. The four bytes after it are the same
  // for PCM and XMA voices.
  Store<uint8_t>(record + 56, mode == 1 ? 1 : 0);
  Store<uint8_t>(record + 57, 2);
  Store<uint8_t>(record + 58, 6);
  Store<uint8_t>(record + 59, 1);
  Store<uint8_t>(record + 60, 4);
}

}  // namespace

// Engine object.

uint32_t ConstructSoundEngine(uint32_t engine) {
  ConstructEnginePools(engine);
  // Zero handles make ReleaseCategoryVoices and SetCategoryEffect skip categories whose voice was
  // not created.
  for (auto& handle : Engine(engine)->categoryVoices) handle = 0;
  return engine;
}

// The order matters: the audio system must be up before the submix voices are created, and the
// pools are set up last. If the audio system fails to start, the function returns -1 before it
// touches the engine object.
int32_t InitSoundEngine(uint32_t engine) {
  GuestStackFrame frame;
  const uint32_t init = Zeroed(frame, 12);
  Store<uint8_t>(init + 1, 3);
  Store<uint32_t>(init + 4, kAudioConfigurationBlock);
  if (console::XAudioInitializeEntry(init) < 0) return -1;
  // A category voice that cannot be created does not fail the initialisation; its handle is 0 and
  // the engine runs without it.
  CreateCategoryVoices(engine);
  // The pool functions take the address of a cell holding the owner, not the owner itself, so the
  // engine address is put into guest memory first.
  const uint32_t owner = Zeroed(frame, 4);
  Store<uint32_t>(owner, engine);
  InitEnginePools(engine, owner);
  return 1;
}

// Builds one creation record and uses it for all the categories, so they differ only in the cell
// that receives the handle. The return value is 0 even if some voices fail; a caller has to look
// at the handles.
int32_t CreateCategoryVoices(uint32_t engine) {
  GuestStackFrame frame;
  const uint32_t record = Zeroed(frame, 28);
  Store<uint8_t>(record + 1, 1);
  Store<uint32_t>(record + 4, console::kAudioSampleRate);
  Store<uint8_t>(record + 9, uint8_t(kSpeakerCount));
  // One output, to the main output.
  const uint32_t descriptor = Zeroed(frame, 8);
  Store<uint8_t>(descriptor, 3);
  // The output list is reached through two levels of pointers: the record points at a count and
  // entry array, and the single entry points at the descriptor.
  const uint32_t descriptor_entry = Zeroed(frame, 4);
  Store<uint32_t>(descriptor_entry, descriptor);
  const uint32_t outputs = Zeroed(frame, 8);
  Store<uint8_t>(outputs, 1);
  Store<uint32_t>(outputs + 4, descriptor_entry);
  Store<uint32_t>(record + 12, outputs);
  // Input channel 0 to all six output channels at the full level.
  const uint8_t inputs[kSpeakerCount] = {0, 0, 0, 0, 0, 0};
  const uint32_t map_entry = Zeroed(frame, 8);
  Store<uint32_t>(map_entry + 4, WriteMap(frame, inputs, FullLevel()));
  const uint32_t maps = Zeroed(frame, 8);
  Store<uint8_t>(maps, 1);
  Store<uint32_t>(maps + 4, map_entry);
  Store<uint32_t>(record + 16, maps);
  const uint32_t handles = engine + uint32_t(offsetof(SoundEngineObject, categoryVoices));
  for (uint32_t c = 0; c < kCategoryCount; ++c) {
    // The cell is cleared on failure because later code takes any nonzero value for a live handle.
    if (console::AudioCreateSubmixVoice(record, handles + 4 * c) < 0) Store<uint32_t>(handles + 4 * c, 0);
  }
  return 0;
}

// Returns -1 for a category above 9, which also covers negative values converted to unsigned. It
// returns 0 otherwise, including when the category has no voice and nothing is applied.
int32_t SetCategoryEffect(uint32_t engine, uint32_t category, int32_t effect_index) {
  if (category > 9) return -1;
  // A negative index selects entry 0 silently, while an index past the end selects entry 0 with a
  // warning.
  if (effect_index < 0) effect_index = 0;
  if (effect_index >= kEffectDescriptorCount) {
    // The table has no such entry: the first (dry) is used instead.
    if (auto* log = CoreLogger()) {
      log->warn("[sound] category {}: effect {} is not in the effect table of {}; the first is used", category,
                effect_index, kEffectDescriptorCount);
    }
    effect_index = 0;
  }
  const uint32_t voice = Engine(engine)->categoryVoices[category];
  if (voice != 0) {
    GuestStackFrame frame;
    const uint32_t record = Zeroed(frame, 8);
    // The audio call gets the address and size of the table entry, so index 2 gives the table
    // start plus two descriptor sizes.
    Store<uint32_t>(record, kEffectDescriptorTable + kEffectDescriptorSize * uint32_t(effect_index));
    Store<uint32_t>(record + 4, kEffectDescriptorSize);
    console::AudioVoiceSetEffect(voice, 0, 1, 3, record);
  }
  return 0;
}

// Each handle is zeroed after its release, so a second call finds nothing to release.
void ReleaseCategoryVoices(uint32_t engine) {
  for (auto& handle : Engine(engine)->categoryVoices) {
    if (handle != 0) {
      console::AudioVoiceRelease(handle);
      handle = 0;
    }
  }
}

// The category voices are released while the audio system that made them is still running.
void ShutdownSoundEngine(uint32_t engine) {
  ReleaseCategoryVoices(engine);
  console::XAudioShutDownEntry();
}

void DestroySoundEngine(uint32_t engine) { DestroyEnginePools(engine); }

// Engine pools.

uint32_t ConstructEnginePools(uint32_t engine) {
  ConstructWaveTable(engine + uint32_t(offsetof(SoundEngineObject, waveTable)));
  ConstructVoiceTable(engine + uint32_t(offsetof(SoundEngineObject, voiceTable)));
  return engine;
}

// The wave table takes its owner from the caller's record, but the voice table is given a new
// record holding this engine. Voices depend on that: they find wave slots and category handles by
// adding engine offsets to their owner.
int32_t InitEnginePools(uint32_t engine, uint32_t owner_record) {
  Engine(engine)->owner = Load<uint32_t>(owner_record);
  InitWaveTable(engine + uint32_t(offsetof(SoundEngineObject, waveTable)), owner_record);
  GuestStackFrame frame;
  const uint32_t engine_record = frame.Allocate(4);
  Store<uint32_t>(engine_record, engine);
  InitVoiceTable(engine + uint32_t(offsetof(SoundEngineObject, voiceTable)), engine_record);
  return 1;
}

void ShutdownEnginePools(uint32_t) {}

// Tears down in the reverse of the construction order, so voices are released before the wave
// table they were bound from.
void DestroyEnginePools(uint32_t engine) {
  DestroyVoiceTable(engine + uint32_t(offsetof(SoundEngineObject, voiceTable)));
  DestroyWaveTable(engine + uint32_t(offsetof(SoundEngineObject, waveTable)));
}

void PollEngineVoices(uint32_t engine) { PollVoiceTable(engine + uint32_t(offsetof(SoundEngineObject, voiceTable))); }

// Clears the slot owners and the reserved field but leaves the in-use flags alone. InitWaveTable
// sets those, so it must run before AddWave searches for a free slot.
uint32_t ConstructWaveTable(uint32_t table) {
  for (uint32_t i = 0; i < kWaveSlotCount; ++i) {
    ConstructWaveSlot(table + uint32_t(offsetof(WaveTable, slots)) + i * uint32_t(sizeof(WaveSlot)));
  }
  GuestRef<WaveTable>(table)->reserved = 0;
  return table;
}

int32_t InitWaveTable(uint32_t table, uint32_t owner_record) {
  GuestRef<WaveTable>(table)->owner = Load<uint32_t>(owner_record);
  for (uint32_t i = 0; i < kWaveSlotCount; ++i) {
    InitWaveSlot(table + uint32_t(offsetof(WaveTable, slots)) + i * uint32_t(sizeof(WaveSlot)), owner_record);
  }
  return 0;
}

void DestroyWaveTable(uint32_t) {}

uint32_t ConstructVoiceTable(uint32_t table) {
  for (uint32_t i = 0; i < kEngineVoiceCount; ++i) ConstructEngineVoice(GetEngineVoice(table, int32_t(i)));
  return table;
}

int32_t InitVoiceTable(uint32_t table, uint32_t owner_record) {
  GuestRef<VoiceTable>(table)->owner = Load<uint32_t>(owner_record);
  for (uint32_t i = 0; i < kEngineVoiceCount; ++i) {
    if (InitEngineVoice(GetEngineVoice(table, int32_t(i)), owner_record) == -1) return -1;
  }
  return 0;
}

// Goes from the last voice to the first. The index is signed so that the loop can end at -1.
void DestroyVoiceTable(uint32_t table) {
  for (int32_t i = int32_t(kEngineVoiceCount) - 1; i >= 0; --i) DestroyEngineVoice(GetEngineVoice(table, i));
}

int32_t PollVoiceTable(uint32_t table) {
  for (uint32_t i = 0; i < kEngineVoiceCount; ++i) PollEngineVoice(GetEngineVoice(table, int32_t(i)));
  return 1;
}

// The unsigned comparison rejects both ends at once: -1 becomes 0xFFFFFFFF, which is past the
// count, and the result is 0.
uint32_t GetEngineVoice(uint32_t table, int32_t index) {
  if (uint32_t(index) >= kEngineVoiceCount) return 0;
  return table + uint32_t(offsetof(VoiceTable, voices)) + uint32_t(index) * uint32_t(sizeof(EngineVoice));
}

// Takes the first free slot and returns its index, the number that the bind functions expect. It
// returns -1 if that slot refuses the description, without trying another, and -3 if every slot is
// in use. The description starts 8 bytes into the record.
int32_t AddWave(uint32_t table, uint32_t record) {
  for (uint32_t i = 0; i < kWaveSlotCount; ++i) {
    const uint32_t slot = GetWaveSlot(table, i);
    if (IsWaveSlotUsed(slot) == 0) return FillWaveSlot(slot, record + 8) == 0 ? int32_t(i) : -1;
  }
  return -3;
}

// Does no range check; AddWave and ReleaseWave keep the index below kWaveSlotCount before they
// call it.
uint32_t GetWaveSlot(uint32_t table, uint32_t index) {
  return table + uint32_t(offsetof(WaveTable, slots)) + index * uint32_t(sizeof(WaveSlot));
}

// Only the flag is cleared, which makes the slot available to AddWave again; the description words
// stay until the next fill. Releasing a free slot or an index out of range does nothing and still
// returns 0.
int32_t ReleaseWave(uint32_t table, uint32_t index) {
  if (index >= kWaveSlotCount) return 0;  // no wave of ours
  auto slot = GuestRef<WaveSlot>(GetWaveSlot(table, index));
  if (slot->inUse != 0) slot->inUse = 0;
  return 0;
}

// Wave slots.

void ConstructWaveSlot(uint32_t slot) { GuestRef<WaveSlot>(slot)->owner = 0; }

void InitWaveSlot(uint32_t slot, uint32_t owner_record) {
  auto s = GuestRef<WaveSlot>(slot);
  s->owner = Load<uint32_t>(owner_record);
  s->inUse = 0;
  for (int word : {0, 1, 3, 4, 5}) s->description[word] = 0;
}

int32_t IsWaveSlotUsed(uint32_t slot) { return GuestRef<WaveSlot>(slot)->inUse != 0 ? 1 : 0; }

// Refuses a slot in use, so a wave has to be released before its slot can be refilled. All six
// words are copied before the slot is marked used. When a voice is created, word 3 is read as the
// address of the wave format, and words 2 and 1 become the first two words of the packet.
int32_t FillWaveSlot(uint32_t slot, uint32_t description) {
  auto s = GuestRef<WaveSlot>(slot);
  if (s->inUse != 0 || description == 0) return -1;
  for (uint32_t word = 0; word < 6; ++word) s->description[word] = Load<uint32_t>(description + 4 * word);
  s->inUse = 1;
  return 0;
}

// Engine voices.

void ConstructEngineVoice(uint32_t rec) {
  auto v = Voice(rec);
  v->owner = 0;
  v->voice = 0;
  v->categoryVoice = 0;
  v->waveIndex = 0;
  v->stopRequested = 0;
  v->state = 0;
  v->status = 0;
  // Both sends begin at the lowest level until SetEngineVoiceSends stores others.
  v->sendLevel = FloorLevel();
  v->secondSendLevel = FloorLevel();
  v->category = -1;
}

// Resets the binding and takes the owner, but leaves the send levels and the category as
// ConstructEngineVoice set them.
int32_t InitEngineVoice(uint32_t rec, uint32_t owner_record) {
  auto v = Voice(rec);
  v->owner = Load<uint32_t>(owner_record);
  v->voice = 0;
  v->categoryVoice = 0;
  v->status = 0;
  v->waveIndex = 0;
  v->stopRequested = 0;
  v->state = 0;
  return 0;
}

// Copies the category's handle into the voice. It must be called before a bind, because routing
// reads the handle while the voice is being created, and again after a release, which clears it. A
// negative category drops the handle, keeps the stored category number and returns -1.
int32_t SetEngineVoiceCategory(uint32_t rec, int32_t category) {
  auto v = Voice(rec);
  if (category < 0) {
    v->categoryVoice = 0;
    return -1;
  }
  v->category = category;
  // Categories beyond the ten have no category voice.
  v->categoryVoice = uint32_t(category) < kCategoryCount ? uint32_t(Engine(v->owner)->categoryVoices[category]) : 0;
  return 0;
}

// The clamped levels are only stored here. A playing voice gets the new sendLevel at the next
// SetEngineVoiceSpeakerLevels call.
void SetEngineVoiceSends(uint32_t rec, float send_level, float second_level) {
  auto v = Voice(rec);
  v->sendLevel = ClampLevel(send_level);
  v->secondSendLevel = ClampLevel(second_level);
}

int32_t BindPcmVoice(uint32_t rec, uint32_t wave_index, int32_t mode, int32_t loop_start, int32_t loop_length) {
  return BindEngineVoice(rec, wave_index, 0, mode, loop_start, loop_length);
}

int32_t BindXmaVoice(uint32_t rec, uint32_t wave_index, int32_t mode) {
  return BindEngineVoice(rec, wave_index, 1, mode, 0, 0);
}

// Frees what the voice was playing, creates a source voice for the wave, and marks the record as
// bound. Kind 0 is PCM and kind 1 is XMA; with another kind, created stays -1 and the bind fails.
int32_t BindEngineVoice(uint32_t rec, uint32_t wave_index, int32_t kind, int32_t mode, int32_t loop_start,
                        int32_t loop_length) {
  // This comes before the index check, so a bind that is refused has still ended the previous
  // sound.
  if (Voice(rec)->voice != 0) {
    StopEngineVoice(rec);
    ReleaseEngineVoice(rec);
  }
  if (wave_index >= kWaveSlotCount) return -1;
  int32_t created = -1;
  if (kind == 0) created = CreatePcmVoice(rec, wave_index, mode, loop_start, loop_length);
  else if (kind == 1) created = CreateXmaVoice(rec, wave_index, mode);
  // A result of 0 does not prove that a handle exists, since the create functions do not report a
  // failed audio call. That is why the functions for bound voices test the handle as well as the
  // state.
  if (created < 0) return -1;
  auto v = Voice(rec);
  v->waveIndex = wave_index;
  v->state = 1;
  v->stopRequested = 0;
  return 0;
}

int32_t CreatePcmVoice(uint32_t rec, uint32_t wave_index, int32_t mode, int32_t loop_start, int32_t loop_length) {
  const uint32_t slot = OwnedWaveSlot(rec, wave_index);
  if (slot == 0) return -1;
  auto s = GuestRef<WaveSlot>(slot);
  auto format = GuestRef<PcmWaveFormat>(s->description[3]);
  const uint16_t bits = format->bitsPerSample;
  // 16-bit samples give code 1, 8-bit samples give code 2, and any other depth gives 0.
  const uint8_t code = bits == 16 ? 1 : bits == 8 ? 2 : 0;
  // The record has one byte for the channel count, so just the low byte is kept: 0x0102 would
  // count as 2 channels.
  const uint32_t channels = uint8_t(format->channels & 0xFF);
  GuestStackFrame frame;
  const uint32_t record = Zeroed(frame, kAudioRecordSize);
  Store<uint8_t>(record, code);
  Store<uint8_t>(record + 4, uint8_t(channels));
  Store<uint32_t>(record + 8, format->sampleRate);
  WriteVoiceFlags(record, mode);
  const uint32_t handle_out = rec + uint32_t(offsetof(EngineVoice, voice));
  console::AudioCreateSourceVoice(record, handle_out);
  // Routing reads the handle that the creation call has just written, and it is done before the
  // packet is submitted.
  RouteEngineVoice(rec, channels);
  if (const uint32_t voice = Voice(rec)->voice; voice != 0) {
    const uint32_t packet = Zeroed(frame, kAudioRecordSize);
    Store<uint32_t>(packet, s->description[2]);
    Store<uint32_t>(packet + 4, s->description[1]);
    // A loop length of 0 means no loop. For example, start 100 and length 400 store 0xFFFFFFFF,
    // 100 and 400, while length 0 leaves this word at 0.
    Store<uint32_t>(packet + 8, loop_length != 0 ? 0xFFFFFFFFu : 0u);
    Store<int32_t>(packet + 12, loop_start);
    Store<int32_t>(packet + 16, loop_length);
    console::AudioVoiceSubmitPacket(voice, packet, 1);
  }
  return 0;
}

int32_t CreateXmaVoice(uint32_t rec, uint32_t wave_index, int32_t mode) {
  const uint32_t slot = OwnedWaveSlot(rec, wave_index);
  if (slot == 0) return -1;
  auto s = GuestRef<WaveSlot>(slot);
  const uint32_t data = s->description[2];
  // The data address must be a multiple of 2048, the size of an XMA packet: 0x1800 passes and
  // 0x1804 does not. The result is negative, so BindEngineVoice reports -1, and no voice has been
  // created yet.
  if (data % 2048 != 0) return int32_t(0x80000000u);
  const uint32_t format = s->description[3];
  const uint32_t streams = uint8_t(GuestRef<XmaWaveFormat>(format)->streamCount & 0xFF);
  // Stream descriptions follow the format header at 20-byte steps.
  auto stream = [&](uint32_t i) {
    return GuestRef<XmaStreamFormat>(format + uint32_t(offsetof(XmaWaveFormat, streams)) + 20 * i);
  };
  GuestStackFrame frame;
  const uint32_t record = Zeroed(frame, kAudioRecordSize);
  Store<uint8_t>(record, 3);
  Store<uint8_t>(record + 4, uint8_t(streams));
  // The record holds six stream entries at most (bytes 8 to 55).
  const uint32_t listed = std::min<uint32_t>(streams, kXmaVoiceStreams);
  for (uint32_t i = 0; i < listed; ++i) {
    Store<uint32_t>(record + 8 + 8 * i, stream(i)->sampleRate);
    Store<uint8_t>(record + 8 + 8 * i + 4, stream(i)->channels);
  }
  WriteVoiceFlags(record, mode);
  console::AudioCreateSourceVoice(record, rec + uint32_t(offsetof(EngineVoice, voice)));
  // The first stream alone decides between the stereo and the mono map; a format without streams
  // falls back to the mono one.
  RouteEngineVoice(rec, streams > 0 ? stream(0)->channels : 0);
  if (const uint32_t voice = Voice(rec)->voice; voice != 0) {
    const uint32_t packet = Zeroed(frame, kAudioRecordSize);
    Store<uint32_t>(packet, data);
    Store<uint32_t>(packet + 4, s->description[1]);
    // Unlike the PCM packet, this word does not depend on a loop length; the loop points come from
    // the streams themselves.
    Store<uint32_t>(packet + 8, 0xFFFFFFFFu);
    // Six 12-byte loop entries fit before the completion value.
    for (uint32_t i = 0; i < listed; ++i) {
      const uint32_t entry = packet + 12 + 12 * i;
      Store<uint32_t>(entry, stream(i)->loopStart);
      Store<uint32_t>(entry + 4, stream(i)->loopEnd);
      // The subframes value packs two numbers, so 0x35 is stored as 3 and then 5.
      Store<uint8_t>(entry + 8, uint8_t(stream(i)->subframes >> 4));
      Store<uint8_t>(entry + 9, uint8_t(stream(i)->subframes & 0x0F));
    }
    console::AudioVoiceSubmitPacket(voice, packet, 1);
  }
  return 0;
}

// Gives the voice two outputs, handle 0 and its category voice, which share one channel map. The
// map starts at the floor level, and SetEngineVoiceSpeakerLevels sets the real levels later.
int32_t RouteEngineVoice(uint32_t rec, uint32_t channel_count) {
  const uint32_t voice = Voice(rec)->voice;
  if (voice == 0) return 0;
  GuestStackFrame frame;
  // In the stereo map output 1 takes input 1 and the other five outputs take input 0. Channel
  // counts other than 2 use the mono map, which reads input 0 alone.
  const uint8_t stereo[kSpeakerCount] = {0, 1, 0, 0, 0, 0};
  const uint8_t mono[kSpeakerCount] = {0, 0, 0, 0, 0, 0};
  const uint32_t map = WriteMap(frame, channel_count == 2 ? stereo : mono, FloorLevel());
  const uint32_t entries = Zeroed(frame, 16);
  Store<uint32_t>(entries, 0);
  Store<uint32_t>(entries + 4, map);
  Store<uint32_t>(entries + 8, Voice(rec)->categoryVoice);
  Store<uint32_t>(entries + 12, map);
  const uint32_t record = Zeroed(frame, 8);
  Store<uint8_t>(record, 2);
  Store<uint32_t>(record + 4, entries);
  console::AudioVoiceSetOutputs(voice, record);
  return 0;
}

// Returns -2 if the voice is not bound and -1 if the audio call fails. A bound voice without a
// handle counts as started and returns 0.
int32_t StartEngineVoice(uint32_t rec) {
  if (Voice(rec)->state != 1) return -2;
  const uint32_t voice = Voice(rec)->voice;
  if (voice != 0 && console::AudioVoiceStart(voice, 0) < 0) return -1;
  return 0;
}

int32_t CheckEngineVoice(uint32_t rec) { return Voice(rec)->state == 1 ? 0 : -2; }

// Stops the sound but keeps the binding, so state stays 1 and the handle remains until
// ReleaseEngineVoice.
int32_t StopEngineVoice(uint32_t rec) {
  if (Voice(rec)->state != 1) return -2;
  if (const uint32_t voice = Voice(rec)->voice; voice != 0) console::AudioVoiceStop(voice, 1);
  return 0;
}

// Unlike StopEngineVoice, this acts once per binding: a second request returns -1 until the next
// successful bind clears stopRequested.
int32_t RequestEngineVoiceStop(uint32_t rec) {
  auto v = Voice(rec);
  if (v->state != 1) return -2;
  if (v->stopRequested == 1) return -1;
  if (v->voice != 0) console::AudioVoiceStop(v->voice, 1);
  v->stopRequested = 1;
  return 0;
}

int32_t SetEngineVoiceLevel(uint32_t rec, float level) {
  if (Voice(rec)->state != 1) return -2;
  if (const uint32_t voice = Voice(rec)->voice; voice != 0) console::AudioVoiceSetLevel(voice, ClampLevel(level));
  return 0;
}

int32_t SetEngineVoicePitch(uint32_t rec, float pitch) {
  if (Voice(rec)->state != 1) return -2;
  // The limits apply after scaling, so they are in the units the audio call takes and not in those
  // of the pitch argument.
  const float value = std::clamp(pitch * Load<float>(kSoundPitchScale), Load<float>(kSoundPitchLowest),
                                 Load<float>(kSoundPitchHighest));
  if (const uint32_t voice = Voice(rec)->voice; voice != 0) console::AudioVoiceSetPitch(voice, value);
  return 0;
}

// Sends two level sets in one call: the caller's speaker levels for the first output and the
// voice's send level, the same for each channel, for the second.
int32_t SetEngineVoiceSpeakerLevels(uint32_t rec, uint32_t levels, int32_t count) {
  if (Voice(rec)->state != 1) return -2;
  // A count of 9 is cut to 6 and a negative count becomes 0, which keeps the loop inside the
  // six-entry arrays.
  const uint32_t n = uint32_t(std::clamp<int32_t>(count, 0, int32_t(kSpeakerCount)));
  GuestStackFrame frame;
  const uint32_t channel_entries = Zeroed(frame, 8 * kSpeakerCount);
  const uint32_t send_entries = Zeroed(frame, 8 * kSpeakerCount);
  const float send = Voice(rec)->sendLevel;
  for (uint32_t i = 0; i < n; ++i) {
    const float level = ClampLevel(Load<float>(levels + 4 * i));
    // The clamped value is written back, so the caller's array in guest memory changes.
    Store<float>(levels + 4 * i, level);
    Store<uint8_t>(channel_entries + 8 * i, uint8_t(i));
    Store<float>(channel_entries + 8 * i + 4, level);
    Store<uint8_t>(send_entries + 8 * i, uint8_t(i));
    Store<float>(send_entries + 8 * i + 4, send);
  }
  const uint32_t headers = Zeroed(frame, 16);
  Store<uint8_t>(headers, uint8_t(n));
  Store<uint32_t>(headers + 4, channel_entries);
  Store<uint8_t>(headers + 8, uint8_t(n));
  Store<uint32_t>(headers + 12, send_entries);
  // Entries 0 and 1 follow the order in which RouteEngineVoice lists the two outputs. The second
  // one points 8 bytes into headers, at the header for the send levels.
  const uint32_t entries = Zeroed(frame, 16);
  Store<uint8_t>(entries, 0);
  Store<uint32_t>(entries + 4, headers);
  Store<uint8_t>(entries + 8, 1);
  Store<uint32_t>(entries + 12, headers + 8);
  const uint32_t record = Zeroed(frame, 8);
  Store<uint8_t>(record, 2);
  Store<uint32_t>(record + 4, entries);
  if (const uint32_t voice = Voice(rec)->voice; voice != 0) console::AudioVoiceSetChannelLevels(voice, record);
  return 0;
}

// Reads the stored status, which is as recent as the last PollEngineVoice call. A release sets it
// to 0, so a released voice is inactive.
int32_t IsEngineVoiceActive(uint32_t rec) { return (Voice(rec)->status & 3) != 0 ? 1 : 0; }

void PollEngineVoice(uint32_t rec) {
  auto v = Voice(rec);
  if (v->state != 1 || v->voice == 0) return;
  // The audio call writes the status straight into the voice record, where the next line and
  // IsEngineVoiceActive read it.
  console::AudioVoiceGetStatus(v->voice, rec + uint32_t(offsetof(EngineVoice, status)));
  // Bit 0x20 makes the poll release the voice. From then on state is 0, and calls such as
  // SetEngineVoicePitch return -2 until the next bind.
  if (v->status & 0x20) ReleaseEngineVoice(rec);
}

// Does nothing unless the voice is bound, so repeated calls are harmless. The wave index and the
// category number survive the release.
void ReleaseEngineVoice(uint32_t rec) {
  auto v = Voice(rec);
  if (v->state != 1) return;
  if (v->voice != 0) {
    console::AudioVoiceRelease(v->voice);
    v->voice = 0;
  }
  // This is a copy of a handle that the engine owns, so it is forgotten here and not released.
  v->categoryVoice = 0;
  v->status = 0;
  v->state = 0;
}

void DestroyEngineVoice(uint32_t rec) { ReleaseEngineVoice(rec); }

}  // namespace game
