// Key binds: named actions fired by a key, for the overlay layer. Keys are
// named as SDL names them ("F3", "Escape", "A", "`"), case ignored, plus
// "Backtick" for the key left of 1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rex/ui/ui_event.h"

namespace rex::ui {

using BindAction = std::function<void()>;

// Registers (or replaces) the bind of that name. False (logged) when the key
// name is unknown.
bool RegisterBind(const std::string& name, const std::string& key, const std::string& description,
                  BindAction action);
// Removes a bind; nothing happens for an unknown name.
void UnregisterBind(std::string_view name);
// Fires every bind of a key going down (not its auto-repeat), in
// registration order, and marks the event handled when one fired. Returns
// whether one fired. UI thread.
bool ProcessKeyEvent(KeyEvent& event);

struct BindInfo {
  std::string name;
  std::string key;
  std::string description;
};
// The registered binds, in registration order.
std::vector<BindInfo> ListBinds();

// The SDL scancode of a key name, or nullopt for an unknown name.
std::optional<int32_t> ScancodeFromKeyName(std::string_view key);

}  // namespace rex::ui
