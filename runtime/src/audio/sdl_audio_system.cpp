/*
 * Mixes the program's sound and feeds it to SDL. SDL's audio thread calls Callback, which turns
 * the byte length into frames and calls Pull; Pull takes the source's frames, or silence, and adds
 * the sounds queued by PlayBeside on top. The source, the queue and the frame count are all used
 * under one mutex, so SetSource and Close wait for a Pull in progress. PlayWaveFileAsync decodes a
 * whole file on the calling thread and hands it to the current system.
 */
#include <SDL.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <atomic>

#include "rex/audio/audio_system.h"
#include "rex/logging.h"

namespace rex::audio {

namespace {

std::atomic<AudioSystem*> g_current_audio{nullptr};

}  // namespace

void AudioSystem::SetSource(AudioSource* source) {
  std::lock_guard lock(mutex_);
  // Once closed, a late source is dropped, so Pull stays silent for good.
  source_ = closed_ ? nullptr : source;
}

void AudioSystem::Close() {
  std::lock_guard lock(mutex_);
  // Told under the lock: no Render is running at this moment, and none follows, because source_ is
  // cleared before the lock is released.
  if (source_) source_->OutputClosing();
  source_ = nullptr;
  closed_ = true;
}

uint64_t AudioSystem::frames_pulled() const {
  std::lock_guard lock(mutex_);
  return frames_pulled_;
}

void AudioSystem::Pull(float* frames, uint32_t frame_count) {
  std::lock_guard lock(mutex_);
  if (source_) {
    source_->Render(frames, frame_count);
  } else {
    std::fill(frames, frames + std::size_t(frame_count) * kOutputChannels, 0.0f);
  }
  const size_t floats = size_t(frame_count) * kOutputChannels;
  for (BesideSound& sound : beside_) {
    // A sound may end inside the buffer: with 100 floats left and more wanted, only 100 are added,
    // at reaches the size and the erase below drops the sound.
    const size_t n = std::min(floats, sound.frames.size() - sound.at);
    for (size_t i = 0; i < n; ++i) frames[i] += sound.frames[sound.at + i];
    sound.at += n;
  }
  std::erase_if(beside_, [](const BesideSound& sound) { return sound.at >= sound.frames.size(); });
  frames_pulled_ += frame_count;
}

// Takes interleaved floats already at the output's rate and channel count, since Pull adds them
// unconverted. They are moved into the queue, so the audio thread is not kept waiting for a copy.
void AudioSystem::PlayBeside(std::vector<float> frames) {
  if (frames.empty()) return;
  std::lock_guard lock(mutex_);
  if (closed_) return;
  beside_.push_back({std::move(frames), 0});
}

// True means the sound was decoded and handed over, not that it has been played.
bool PlayWaveFileAsync(const std::filesystem::path& path) {
  AudioSystem* system = CurrentAudioSystem();
  if (!system) return false;
  SDL_AudioSpec spec{};
  uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!SDL_LoadWAV(path.string().c_str(), &spec, &data, &length)) return false;
  // To 48 kHz stereo float; the stereo goes to the front left and right.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, int(kOutputSampleRate)) < 0) {
    SDL_FreeWAV(data);
    return false;
  }
  // SDL converts in place, so the buffer needs room for the largest intermediate size: 16-bit mono
  // turned into stereo float grows fourfold even at an unchanged rate.
  std::vector<uint8_t> buffer(size_t(length) * std::max(cvt.len_mult, 1));
  std::copy(data, data + length, buffer.begin());
  SDL_FreeWAV(data);
  cvt.buf = buffer.data();
  cvt.len = int(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
  // Lengths are in bytes and a stereo frame takes 8, so 4800 bytes are 600 frames.
  const size_t stereo_frames = size_t(cvt.needed ? cvt.len_cvt : cvt.len) / (2 * sizeof(float));
  const float* stereo = reinterpret_cast<const float*>(buffer.data());
  std::vector<float> frames(stereo_frames * kOutputChannels, 0.0f);
  for (size_t f = 0; f < stereo_frames; ++f) {
    frames[f * kOutputChannels] = stereo[2 * f];
    frames[f * kOutputChannels + 1] = stereo[2 * f + 1];
  }
  system->PlayBeside(std::move(frames));
  return true;
}

void SetCurrentAudioSystem(AudioSystem* system) { g_current_audio.store(system, std::memory_order_release); }
AudioSystem* CurrentAudioSystem() { return g_current_audio.load(std::memory_order_acquire); }

namespace sdl {

namespace {

// Frames per callback: 10 ms at 48 kHz, rounded to a power of two.
constexpr uint16_t kCallbackFrames = 512;

}  // namespace

std::unique_ptr<AudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher*) {
  auto* log = GetLogger("apu");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (log) log->warn("[apu] SDL audio could not be started ({}); running without sound output", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<SDLAudioSystem> system(new SDLAudioSystem());
  SDL_AudioSpec wanted{};
  wanted.freq = int(kOutputSampleRate);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = uint8_t(kOutputChannels);
  wanted.samples = kCallbackFrames;
  wanted.callback = &SDLAudioSystem::Callback;
  // The callback keeps this raw address; returning the unique_ptr moves the pointer, not the
  // object, so it stays valid.
  wanted.userdata = system.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts our format to the device's.
  system->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (system->device_ == 0) {
    if (log) log->warn("[apu] no audio device could be opened ({}); running without sound output", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  system->device_name_ = driver ? driver : "unknown";
  if (log) {
    log->info("[apu] audio output: device \"{}\", {} Hz, {} channels", system->device_name_, obtained.freq,
              obtained.channels);
  }
  // SDL opens a device paused, so no callback has run before this point and the fields above are
  // set in time.
  SDL_PauseAudioDevice(system->device_, 0);
  return system;
}

SDLAudioSystem::~SDLAudioSystem() {
  // Closing the device ends the callbacks, which must happen before the members that Pull uses are
  // destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLAudioSystem::Callback(void* self, uint8_t* stream, int length) {
  auto* system = static_cast<SDLAudioSystem*>(self);
  const uint32_t frames = uint32_t(length) / uint32_t(sizeof(float) * kOutputChannels);
  system->Pull(reinterpret_cast<float*>(stream), frames);
}

}  // namespace sdl
}  // namespace rex::audio
