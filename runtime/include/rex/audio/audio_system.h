// The runtime's audio output: a host stream of mixed frames that the
// console's audio library fills.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rex::runtime {
class FunctionDispatcher;
}

namespace rex::audio {

// The output format every source renders: 48,000 frames per second of six
// interleaved float channels (front left, front right, centre,
// low-frequency, surround left, surround right).
inline constexpr uint32_t kOutputSampleRate = 48000;
inline constexpr uint32_t kOutputChannels = 6;

// What the output pulls its frames from.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Writes `frame_count` frames (kOutputChannels floats each) to `frames`.
  // Called on the output's own thread.
  virtual void Render(float* frames, uint32_t frame_count) = 0;
  // The output closes for good (the program is ending): the source's last
  // word, before it is let go.
  virtual void OutputClosing() {}
};

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;
  // Hands the output the source it pulls from; null makes it play silence.
  // When this returns, the source that was set before is no longer called.
  void SetSource(AudioSource* source);
  // Frames the output has pulled so far (silence included).
  uint64_t frames_pulled() const;
  // The program is ending: the source is told and let go; later sources are
  // not taken.
  void Close();
  // Plays a sound (frames as the output takes them) once, added to the
  // source's frames from the next pull on; returns at once.
  void PlayBeside(std::vector<float> frames);

 protected:
  // Fills `frame_count` frames from the source, or with silence without one.
  void Pull(float* frames, uint32_t frame_count);

 private:
  mutable std::mutex mutex_;
  AudioSource* source_ = nullptr;
  struct BesideSound {
    std::vector<float> frames;
    size_t at = 0;  // floats played
  };
  std::vector<BesideSound> beside_;
  uint64_t frames_pulled_ = 0;
  bool closed_ = false;
};

// The audio system the console's audio library plays through: the
// runtime's, while a runtime with one is set up; null otherwise.
void SetCurrentAudioSystem(AudioSystem* system);
AudioSystem* CurrentAudioSystem();

// Plays a WAVE file through the current audio system, beside the game's
// sound, without waiting for it (as the host's sound service plays a file
// asynchronously). False when there is no audio system or the file is not
// a WAVE file SDL can read and convert.
bool PlayWaveFileAsync(const std::filesystem::path& path);

namespace sdl {

// Audio output through SDL: one device opened for 48 kHz six-channel float
// frames (SDL converts to what the device takes), whose callback pulls from
// the source. SDL's dummy driver pulls at the same pace without a device.
class SDLAudioSystem final : public AudioSystem {
 public:
  // Null (logged) when SDL's audio or its device cannot start; the runtime
  // goes on without, and the audio library keeps time by itself.
  static std::unique_ptr<AudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
  ~SDLAudioSystem() override;

  const std::string& device_name() const { return device_name_; }

 private:
  SDLAudioSystem() = default;
  static void Callback(void* self, uint8_t* stream, int length);

  uint32_t device_ = 0;
  std::string device_name_;
};

}  // namespace sdl
}  // namespace rex::audio
