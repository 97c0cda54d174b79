#pragma once
// Buffers of a frame's pixels read back from the device.

#include <memory>
#include <utility>
#include <vector>

// An allocator whose growth leaves new elements unset: a frame read back
// writes every one, so zeroing megabytes of them first is wasted.
template <class T>
struct TUnsetAllocator : std::allocator<T> {
  TUnsetAllocator() = default;
  template <class U>
  TUnsetAllocator(const TUnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* P) noexcept {
    ::new (static_cast<void*>(P)) U;
  }
  template <class U, class... TArgs>
  void construct(U* P, TArgs&&... Args) {
    ::new (static_cast<void*>(P)) U(std::forward<TArgs>(Args)...);
  }
};
// A frame's pixels read back as floats.
using TFramePixels = std::vector<float, TUnsetAllocator<float>>;
