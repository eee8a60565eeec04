// Kernel objects of the guest: reference-counted host objects that guest
// threads wait on. Every wait and signal goes through one dispatcher lock, so
// a wait on several objects sees their states at one instant.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

namespace rex::system {

// Kernel statuses.
inline constexpr uint32_t kStatusSuccess = 0x00000000;
inline constexpr uint32_t kStatusWait0 = 0x00000000;  // + index of the object that ended a wait
inline constexpr uint32_t kStatusTimeout = 0x00000102;
inline constexpr uint32_t kStatusThreadIsTerminating = 0xC000004B;
inline constexpr uint32_t kStatusSemaphoreLimitExceeded = 0xC0000047;

class XObject {
 public:
  enum class Type { kThread, kEvent, kSemaphore, kFile, kFileSearch };

  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;

  Type type() const { return type_; }

  // Reference counting; the object is deleted when the last reference goes.
  void Retain() { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  void Release();

  // Waits until the object is signalled and takes the signal (an
  // auto-reset event resets, a semaphore count drops by one). `timeout`:
  // null waits without limit; otherwise the limit in 100-ns units, negative
  // as the console passes a relative limit (its magnitude counts), 0 only
  // tests the state. Returns kStatusSuccess or kStatusTimeout. The wait reason,
  // processor mode and alertable flag are accepted as the console passes them
  // and have no effect.
  uint32_t Wait(uint32_t wait_reason, uint32_t processor_mode, uint32_t alertable, const int64_t* timeout);

  // Waits for any (kStatusWait0 + index of the first signalled object) or
  // for all of the objects (kStatusWait0), or kStatusTimeout. An object may
  // appear only once in the list.
  static uint32_t WaitMultiple(std::span<XObject* const> objects, bool wait_all, const int64_t* timeout);

 protected:
  explicit XObject(Type type) : type_(type) {}
  virtual ~XObject() = default;

  // Both are called with the dispatcher lock held.
  virtual bool IsSignaled() const = 0;
  virtual void Satisfy() {}
  // For objects that can wake only the threads already waiting (a pulsed
  // event): a waiter takes a ticket when its wait begins and is signalled by
  // what happened since. Called with the dispatcher lock held; the ticket
  // is 0 and these fall back on the two above for every other object.
  virtual uint64_t BeginWait() { return 0; }
  virtual void EndWait() {}
  virtual bool IsSignaledSince(uint64_t) const { return IsSignaled(); }
  virtual void SatisfySince(uint64_t) { Satisfy(); }

  // Runs `change` under the dispatcher lock and wakes every waiter.
  template <typename F> static void Signal(F&& change) {
    LockDispatcher();
    change();
    UnlockDispatcherAndWake();
  }
  static void LockDispatcher();
  static void UnlockDispatcherAndWake();

 private:
  // Takes the signals when the wait is satisfied; dispatcher lock held.
  static bool TrySatisfy(std::span<XObject* const> objects, std::span<const uint64_t> tickets, bool wait_all,
                         uint32_t* status);

  const Type type_;
  std::atomic<uint32_t> ref_count_{1};
};

class XEvent final : public XObject {
 public:
  // Created with one reference, owned by the caller.
  XEvent(bool manual_reset, bool initial_state)
      : XObject(Type::kEvent), manual_reset_(manual_reset), signaled_(initial_state) {}

  void Set();
  void Reset();
  // Wakes the threads waiting at this moment (a manual-reset event all of
  // them, an auto-reset event one) and leaves the event not signalled; a
  // thread that begins its wait afterwards is not woken.
  void Pulse();

 private:
  bool IsSignaled() const override { return signaled_; }
  void Satisfy() override {
    if (!manual_reset_) signaled_ = false;
  }
  uint64_t BeginWait() override {
    ++waiters_;
    return pulses_;
  }
  void EndWait() override { --waiters_; }
  bool IsSignaledSince(uint64_t ticket) const override {
    return signaled_ || (ticket < pulses_ && (manual_reset_ || pulse_wakes_ > 0));
  }
  void SatisfySince(uint64_t ticket) override {
    if (signaled_) {
      Satisfy();
    } else if (ticket < pulses_ && !manual_reset_) {
      pulse_wakes_ = 0;
    }
  }

  const bool manual_reset_;
  bool signaled_;
  // Guarded by the dispatcher lock: the threads in a wait on the event, the
  // pulses so far, and the wake an auto-reset event's last pulse still owes.
  uint32_t waiters_ = 0;
  uint64_t pulses_ = 0;
  uint32_t pulse_wakes_ = 0;
};

class XSemaphore final : public XObject {
 public:
  XSemaphore(int32_t initial_count, int32_t maximum_count)
      : XObject(Type::kSemaphore), count_(initial_count), maximum_(maximum_count) {}

  // Raises the count; kStatusSemaphoreLimitExceeded (count unchanged) when
  // it would pass the maximum. The count before goes to `previous_count`.
  uint32_t Signal(int32_t increment, int32_t* previous_count);

 private:
  bool IsSignaled() const override { return count_ > 0; }
  void Satisfy() override { --count_; }

  int32_t count_;
  const int32_t maximum_;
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
