#pragma once
// The project's one COM smart pointer (the camera, the development host and
// the tests' virtual camera all use it). A counted reference to a COM
// interface: AddRef on copy, Release when it lets go. Use
// IID_PPV_ARGS(ptr.ReleaseAndGetAddressOf()) or &ptr to receive an interface
// from a call; both release what the pointer held first, so a pointer reused
// in a loop never leaks.

#include <unknwn.h>

#include <memory>
#include <utility>

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to p.
  explicit ComPtr(T* p) : p_(p) { AddRefIfAny(); }
  ComPtr(const ComPtr& other) : p_(other.p_) { AddRefIfAny(); }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    if (p_ != other.p_) {
      ComPtr copy(other);
      Swap(copy);
    }
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != std::addressof(other)) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Releases the interface held, if any.
  void Reset() {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  // Takes over a reference that the caller already owns (no AddRef).
  void Attach(T* p) {
    Reset();
    p_ = p;
  }
  // Hands the reference over to the caller, who must release it.
  T* Detach() { return std::exchange(p_, nullptr); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // The slot for an out-parameter: releases the old interface first.
  T** ReleaseAndGetAddressOf() {
    Reset();
    return &p_;
  }
  T** operator&() { return ReleaseAndGetAddressOf(); }

  // QueryInterface into another smart pointer; returns its result.
  template <typename U>
  HRESULT As(ComPtr<U>& out) const {
    if (!p_) {
      out.Reset();
      return E_POINTER;
    }
    return p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf()));
  }

  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

 private:
  void AddRefIfAny() {
    if (p_) p_->AddRef();
  }

  T* p_ = nullptr;
};
