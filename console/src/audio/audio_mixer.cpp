// The mixer: every playing source voice, resampled by linear interpolation
// to 48 kHz, through its output maps into the main bus or a submix voice's
// input; then every submix voice through its effect into its own outputs.
#include <algorithm>
#include <cmath>

#include "audio_voices.h"
#include "rex/memory.h"

namespace console::audio_detail {

namespace {

// One sample of a packet: channel `channel` of sample frame `frame`.
float PacketSample(const Voice& voice, const QueuedPacket& packet, uint64_t frame, uint32_t channel) {
  if (packet.decoded_form) return packet.decoded[std::size_t(frame * voice.channels + channel)];
  const uint64_t index = frame * voice.channels + channel;
  uint8_t* base = rex::GuestBase();
  // Format 2 holds unsigned bytes centred on 128, so 0 gives -1.0, 128 gives 0 and 255 just under
  // 1.0.
  if (voice.format == 2) {
    const uint8_t byte = rex::Load<uint8_t>(base, uint32_t(packet.data + index));
    return (float(byte) - 128.0f) * (1.0f / 128.0f);
  }
  // Any other undecoded format is read as signed 16-bit, two bytes a sample, hence the doubled
  // index.
  return float(rex::Load<int16_t>(base, uint32_t(packet.data + 2 * index))) * (1.0f / 32768.0f);
}

// The repeat count is the number of jumps back, not of plays: with repeat 2 the loop region is
// heard three times. All ones loops without end.
bool Looping(const Voice& voice, const QueuedPacket& packet) {
  return packet.loop_end > packet.loop_start && (packet.repeat == 0xFFFFFFFFu || voice.loops_done < packet.repeat);
}

// Adds `frame_count` frames of `channels` channels through the voice's
// output maps, scaled by `level`.
void Route(Library& library, const Voice& voice, const float* frames, uint32_t channels, uint32_t frame_count,
           float level) {
  for (uint32_t o = 0; o < voice.output_count; ++o) {
    const VoiceOutput& output = voice.outputs[o];
    float* target = library.main_bus.data();
    if (output.target != 0) {
      // A handle holds the slot number plus one in its low half and the slot's generation in its
      // high half: 0x00030005 is slot 4, generation 3. A slot reused since then has another
      // generation, so a stale send is dropped below.
      const uint32_t index = (output.target & 0xFFFFu) - 1;
      if (index >= library.voices.size()) continue;
      Voice& to = library.voices[index];
      if (!to.used || !to.submix || to.generation != (output.target >> 16) || &to == &voice) continue;
      target = to.input.data();
    }
    for (uint32_t m = 0; m < output.map_count; ++m) {
      const MapEntry& entry = output.map[m];
      // The map's channel numbers are checked here because both index raw sample buffers below.
      if (entry.input >= channels || entry.output >= kAudioChannels) continue;
      const float gain = level * entry.level;
      if (gain == 0.0f) continue;
      for (uint32_t f = 0; f < frame_count; ++f) {
        target[f * kAudioChannels + entry.output] += frames[f * channels + entry.input] * gain;
      }
    }
  }
}

// Fills the shared scratch buffer from the packet queue, then routes it. The position and loop
// count stay in the voice, so a packet can span many chunks.
void MixSourceVoice(Library& library, Voice& voice, uint32_t frame_count) {
  float* out = library.scratch.data();
  const uint32_t channels = voice.channels;
  // Frames left over when the queue runs dry stay silent.
  std::fill(out, out + std::size_t(frame_count) * channels, 0.0f);
  // Source frames per output frame: a 24000 Hz voice at ratio 1 steps by 0.5.
  const double step = double(voice.rate) / double(kAudioSampleRate) * double(voice.ratio);
  uint32_t f = 0;
  // Every pass fills frames or takes a packet off the queue, so the loop ends.
  while (f < frame_count && !voice.packets.empty() && !voice.ended) {
    QueuedPacket& packet = voice.packets.front();
    bool done = packet.frames == 0;  // refused data ends at once
    while (!done && f < frame_count) {
      const bool looping = Looping(voice, packet);
      // Once the repeats are used up the end moves to the packet's own, so the part after the loop
      // plays too.
      const uint64_t end = looping ? packet.loop_end : packet.frames;
      if (voice.position >= double(end)) {
        if (!looping) {
          done = true;
          break;
        }
        // Subtracting the loop's length keeps the fraction: in a loop from 100 to 200, position
        // 200.5 becomes 100.5.
        voice.position -= double(packet.loop_end - packet.loop_start);
        ++voice.loops_done;
        continue;
      }
      const uint64_t frame = uint64_t(voice.position);
      const float fraction = float(voice.position - double(frame));
      // A loop's last frame leads to its first; a packet's last frame holds.
      const uint64_t next = frame + 1 < end ? frame + 1 : looping ? packet.loop_start : frame;
      for (uint32_t c = 0; c < channels; ++c) {
        const float a = PacketSample(voice, packet, frame, c);
        const float b = next == frame ? a : PacketSample(voice, packet, next, c);
        out[f * channels + c] = a + (b - a) * fraction;
      }
      voice.position += step;
      ++f;
    }
    // The chunk may fill just as the packet runs out; it then completes now, not a chunk later.
    if (!done && !Looping(voice, packet) && voice.position >= double(packet.frames)) done = true;
    if (!done) break;
    // The overshoot carries into the next packet, so the join keeps its timing: 1000.5 in a
    // 1000-frame packet starts the next at 0.5.
    const double carry = std::max(0.0, voice.position - double(packet.frames));
    // Moved out first, because pop_front destroys the element that `packet` refers to.
    QueuedPacket finished = std::move(packet);
    voice.packets.pop_front();
    voice.position = carry;
    voice.loops_done = 0;
    CompletePacket(library, voice, finished);
    if (finished.last) voice.ended = true;
  }
  if (voice.ended) voice.started = false;
  if (library.capture) {
    const std::size_t index = std::size_t(&voice - library.voices.data());
    const uint32_t handle = (uint32_t(voice.generation) << 16) | uint32_t(index + 1);
    auto& kept = library.captured[handle];
    // Only the frames really produced are kept, without the silent padding.
    kept.insert(kept.end(), out, out + std::size_t(f) * channels);
  }
  Route(library, voice, out, channels, frame_count, voice.level);
}

// Effect 1 is a feedback delay. With wet and feedback both 0.5, a single 1.0 returns as 0.5 after
// `delay` frames and 0.25 after twice that.
void ProcessSubmixVoice(Library& library, Voice& voice, uint32_t frame_count) {
  float* in = voice.input.data();
  if (voice.effect_kind == 1 && voice.delay > 0) {
    for (uint32_t f = 0; f < frame_count; ++f) {
      // The line is a ring of `delay` frames, so this slot was last written `delay` frames ago. It
      // is read before it is overwritten.
      float* delayed = &voice.line[std::size_t(voice.line_at) * kAudioChannels];
      for (uint32_t c = 0; c < kAudioChannels; ++c) {
        const float x = in[f * kAudioChannels + c];
        const float d = delayed[c];
        in[f * kAudioChannels + c] = x + voice.wet * d;
        delayed[c] = x + voice.feedback * d;
      }
      voice.line_at = (voice.line_at + 1) % voice.delay;
    }
  }
  Route(library, voice, in, kAudioChannels, frame_count, voice.level);
}

}  // namespace

void MixChunk(Library& library, uint32_t frame_count) {
  std::fill(library.main_bus.begin(), library.main_bus.begin() + std::size_t(frame_count) * kAudioChannels, 0.0f);
  for (Voice& voice : library.voices) {
    // Senders add to these inputs, so the last chunk's sums must go first.
    if (voice.used && voice.submix) std::fill(voice.input.begin(), voice.input.end(), 0.0f);
  }
  // Sources run before the submix voices, whose inputs must already hold them.
  for (Voice& voice : library.voices) {
    if (voice.used && !voice.submix && voice.started && !voice.paused && !voice.ended) {
      MixSourceVoice(library, voice, frame_count);
    }
  }
  for (Voice& voice : library.voices) {
    // Submix voices run even with no sender playing, so a delay's tail rings on.
    if (voice.used && voice.submix) ProcessSubmixVoice(library, voice, frame_count);
  }
  library.frames_mixed += frame_count;
}

}  // namespace console::audio_detail
