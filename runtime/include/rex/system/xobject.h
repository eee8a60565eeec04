// Kernel objects of the guest, as far as the module launch uses them: a
// reference-counted object that threads wait on until it is signalled.
// (Launch-only stand-in; the kernel's object system replaces this header.)
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace rex::system {

inline constexpr uint32_t kStatusSuccess = 0x00000000;
inline constexpr uint32_t kStatusTimeout = 0x00000102;

class XObject {
 public:
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  // Reference counting; the object is deleted when the last reference goes.
  void Retain() { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  // Waits until the object is signalled. `timeout`: null waits without
  // limit; 0 only tests the state (kStatusTimeout when not signalled). The
  // wait reason, processor mode and alertable flag have no effect.
  uint32_t Wait(uint32_t wait_reason, uint32_t processor_mode, uint32_t alertable, const int64_t* timeout);

 protected:
  XObject() = default;
  virtual ~XObject() = default;
  // Signals the object: every waiter wakes.
  void SetSignaled();

 private:
  std::atomic<uint32_t> ref_count_{1};
  std::mutex mutex_;
  std::condition_variable signaled_changed_;
  bool signaled_ = false;
};

// A reference that releases its object when it goes.
template <typename T> class object_ref {
 public:
  object_ref() = default;
  // Takes over one reference that the caller already holds.
  explicit object_ref(T* object) : object_(object) {}
  object_ref(const object_ref& other) : object_(other.object_) {
    if (object_) object_->Retain();
  }
  object_ref(object_ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  object_ref& operator=(object_ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~object_ref() {
    if (object_) object_->Release();
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Gives up the reference without releasing it.
  T* release() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  T* object_ = nullptr;
};

// Takes one more reference to an object.
template <typename T> object_ref<T> retain_object(T* object) {
  if (object) object->Retain();
  return object_ref<T>(object);
}

}  // namespace rex::system
