// The kernel object tables: handles that the guest holds, and host objects
// that stand for kernel objects living in guest memory (critical sections),
// keyed by their guest address.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "rex/system/xobject.h"

namespace rex::system {

class ObjectTable {
 public:
  // The process's table.
  static ObjectTable& Get();

  ObjectTable() = default;
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;
  ~ObjectTable();

  // A new handle for the object (the table takes a reference of its own).
  // Handles are non-zero multiples of 4 and are not handed out again soon
  // after they are closed.
  uint32_t AddHandle(XObject* object);
  // The object of a handle, or null for 0, a closed or an unknown handle.
  object_ref<XObject> LookupHandle(uint32_t handle) const;
  // The same, and null unless the object is of the given type.
  template <typename T> object_ref<T> LookupHandle(uint32_t handle, XObject::Type type) const {
    object_ref<XObject> object = LookupHandle(handle);
    if (!object || object->type() != type) return {};
    return object_ref<T>(static_cast<T*>(object.release()));
  }
  // Closes a handle; false when it is not open.
  bool RemoveHandle(uint32_t handle);

  // The host object for a kernel object at a guest address, made by
  // `create` (which returns one reference) on first use.
  object_ref<XObject> GetGuestObject(uint32_t guest_address, const std::function<XObject*()>& create);
  // Forgets the host object of a guest address (when the guest builds a new
  // object there).
  void RemoveGuestObject(uint32_t guest_address);

 private:
  static constexpr uint32_t kFirstHandle = 0xF8000004;
  static constexpr uint32_t kLastHandle = 0xFFFFFFF0;

  mutable std::mutex mutex_;
  std::unordered_map<uint32_t, XObject*> handles_;
  std::unordered_map<uint32_t, XObject*> guest_objects_;
  uint32_t next_handle_ = kFirstHandle;
};

}  // namespace rex::system
