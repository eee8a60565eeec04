/*
 * Maps handles and guest addresses to kernel objects. Each entry owns one reference, taken by
 * AddHandle or handed over by the create function, and dropped on removal. Lookups add a reference
 * for the caller while the lock is held, so a removal on another thread cannot free the object in
 * between.
 */
#include "rex/system/object_table.h"

namespace rex::system {

ObjectTable& ObjectTable::Get() {
  // Lives as long as the process: guest threads may still use it while the
  // process exits.
  static auto* table = new ObjectTable;
  return *table;
}

ObjectTable::~ObjectTable() {
  for (auto& [handle, object] : handles_) object->Release();
  for (auto& [address, object] : guest_objects_) object->Release();
}

uint32_t ObjectTable::AddHandle(XObject* object) {
  object->Retain();
  std::lock_guard lock(mutex_);
  // Step on from the last handle given, skipping the ones still open.
  while (handles_.contains(next_handle_)) {
    next_handle_ = next_handle_ >= kLastHandle ? kFirstHandle : next_handle_ + 4;
  }
  // Handles go up in steps of 4 and start over after kLastHandle, so a closed handle is not given
  // out again at once.
  uint32_t handle = next_handle_;
  next_handle_ = next_handle_ >= kLastHandle ? kFirstHandle : next_handle_ + 4;
  handles_.emplace(handle, object);
  return handle;
}

object_ref<XObject> ObjectTable::LookupHandle(uint32_t handle) const {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {};
  return retain_object(it->second);
}

bool ObjectTable::RemoveHandle(uint32_t handle) {
  XObject* object;
  {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(handle);
    if (it == handles_.end()) return false;
    object = it->second;
    handles_.erase(it);
  }
  // The last release deletes the object, so its destructor runs outside the table's lock.
  object->Release();
  return true;
}

object_ref<XObject> ObjectTable::GetGuestObject(uint32_t guest_address, const std::function<XObject*()>& create) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = guest_objects_.try_emplace(guest_address, nullptr);
  // Runs under the lock: threads asking for one address at the same time share a single object.
  if (inserted) it->second = create();
  return retain_object(it->second);
}

void ObjectTable::RemoveGuestObject(uint32_t guest_address) {
  XObject* object = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = guest_objects_.find(guest_address);
    if (it == guest_objects_.end()) return;
    object = it->second;
    guest_objects_.erase(it);
  }
  object->Release();
}

}  // namespace rex::system
