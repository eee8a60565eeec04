#include <SDL.h>
#include <spdlog/logger.h>

#include "rex/audio/audio_system.h"
#include "rex/logging.h"

namespace rex::audio::sdl {

std::unique_ptr<AudioSystem> SDLAudioSystem::Create(runtime::FunctionDispatcher* dispatcher) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    GetLogger("apu")->warn("SDL audio could not be started ({}); running without sound", SDL_GetError());
    return nullptr;
  }
  return std::unique_ptr<AudioSystem>(new SDLAudioSystem());
}

SDLAudioSystem::~SDLAudioSystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

}  // namespace rex::audio::sdl
