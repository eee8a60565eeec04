/*
 * Keeps a process-wide list of named key binds and runs their actions on key presses. RegisterBind
 * turns a key name into a scancode, and ProcessKeyEvent compares that with the event's. A mutex
 * guards the list, but actions run on copies of their pointers after it is released.
 */
#include "rex/ui/key_binds.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <SDL.h>
#include <spdlog/logger.h>

#include "rex/logging.h"

namespace rex::ui {
namespace {

struct Bind {
  BindInfo info;
  int32_t scancode;
  // Shared, so an action that unregisters its own bind is not destroyed while it runs.
  std::shared_ptr<const BindAction> action;
};

struct BindRegistry {
  std::mutex mutex;
  std::vector<Bind> binds;  // registration order
};

BindRegistry& Binds() {
  static BindRegistry registry;
  return registry;
}

}  // namespace

std::optional<int32_t> ScancodeFromKeyName(std::string_view key) {
  std::string name(key);
  std::string lower = name;
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "backtick") return SDL_SCANCODE_GRAVE;
  SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
  if (scancode == SDL_SCANCODE_UNKNOWN) return std::nullopt;
  return scancode;
}

bool RegisterBind(const std::string& name, const std::string& key, const std::string& description,
                  BindAction action) {
  auto scancode = ScancodeFromKeyName(key);
  // An unknown key leaves an existing bind of this name as it was.
  if (!scancode) {
    GetLogger("core")->error("Bind {}: unknown key '{}'", name, key);
    return false;
  }
  auto& registry = Binds();
  std::lock_guard lock(registry.mutex);
  Bind bind{{name, key, description}, *scancode, std::make_shared<const BindAction>(std::move(action))};
  auto it = std::find_if(registry.binds.begin(), registry.binds.end(),
                         [&](const Bind& b) { return b.info.name == name; });
  // Replacing in place keeps the bind's position, and with it the order in which actions sharing a
  // key run.
  if (it != registry.binds.end()) {
    *it = std::move(bind);
  } else {
    registry.binds.push_back(std::move(bind));
  }
  return true;
}

void UnregisterBind(std::string_view name) {
  auto& registry = Binds();
  std::lock_guard lock(registry.mutex);
  std::erase_if(registry.binds, [&](const Bind& b) { return b.info.name == name; });
}

std::vector<BindInfo> ListBinds() {
  auto& registry = Binds();
  std::lock_guard lock(registry.mutex);
  std::vector<BindInfo> binds;
  for (const Bind& bind : registry.binds) binds.push_back(bind.info);
  return binds;
}

bool ProcessKeyEvent(KeyEvent& event) {
  // Holding a key down fires its binds once.
  if (!event.pressed() || event.repeat()) return false;
  std::vector<std::shared_ptr<const BindAction>> actions;
  {
    auto& registry = Binds();
    std::lock_guard lock(registry.mutex);
    for (const Bind& bind : registry.binds) {
      if (bind.scancode == event.scancode()) actions.push_back(bind.action);
    }
  }
  // Outside the lock: an action may change the binds.
  for (auto& action : actions) {
    if (*action) (*action)();
  }
  // A matching bind marks the event handled even if its action is an empty function.
  if (!actions.empty()) event.set_handled(true);
  return !actions.empty();
}

}  // namespace rex::ui
