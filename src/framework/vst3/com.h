// What every COM object of the module shares: interface-id comparison and a reference count
// that starts with the creator's reference and deletes the object when the last one goes.
#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>

namespace tw::framework::vst3 {

// A null id matches nothing.
inline bool iid_equal(const Steinberg::TUID a, const Steinberg::TUID b) {
  return a != nullptr && Steinberg::FUnknownPrivate::iidEqual(a, b);
}

class RefCount {
 public:
  Steinberg::uint32 add() { return ++refs_; }
  // Drops one reference; the last one runs `destroy` (a lambda of the object, which may reach
  // a private destructor).
  template <class Destroy>
  Steinberg::uint32 release(Destroy destroy) {
    const Steinberg::uint32 left = --refs_;
    if (left == 0) destroy();
    return left;
  }

 private:
  std::atomic<Steinberg::uint32> refs_{1};
};

}  // namespace tw::framework::vst3
