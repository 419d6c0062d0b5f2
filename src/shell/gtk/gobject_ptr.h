#pragma once
// Owns one reference to a GObject: takes over the reference it is given
// (a "transfer full" return), releases it when destroyed. Move-only.

#include <glib-object.h>

#include <utility>

namespace zorva::shell::gtk {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* owned) : object_(owned) {}
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_) g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace zorva::shell::gtk
