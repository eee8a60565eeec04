// The runtime's audio output.
#pragma once

#include <memory>

namespace rex::runtime {
class FunctionDispatcher;
}

namespace rex::audio {

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;
};

namespace sdl {

// Audio output through SDL. It starts SDL's audio; the guest's voices are
// not played yet, so it outputs nothing.
class SDLAudioSystem final : public AudioSystem {
 public:
  // Null (logged) when SDL's audio cannot start; the runtime goes on without.
  static std::unique_ptr<AudioSystem> Create(runtime::FunctionDispatcher* dispatcher);
  ~SDLAudioSystem() override;

 private:
  SDLAudioSystem() = default;
};

}  // namespace sdl
}  // namespace rex::audio
