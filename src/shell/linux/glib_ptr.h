#pragma once
// Ownership of GLib objects. A GObjectPtr owns one reference to a GObject:
// it takes over the reference it is given (a "transfer full" return) and
// drops it when destroyed. retain() adds a reference of our own to an object
// someone else owns ("transfer none"). GLibPtr does the same for boxed and
// other GLib types that have a free function of their own. Move-only.

#include <glib-object.h>

#include <memory>

namespace zorva::shell::linux_desktop {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* value) const {
    Free(value);
  }
};

template <class T, auto Free>
using GLibPtr = std::unique_ptr<T, FreeWith<Free>>;

using ErrorPtr = GLibPtr<GError, g_error_free>;
using VariantPtr = GLibPtr<GVariant, g_variant_unref>;
using BytesPtr = GLibPtr<GBytes, g_bytes_unref>;
using TextPtr = GLibPtr<char, g_free>;  // a string GLib allocated

// Drops a floating GVariant that will not be passed on after all.
inline void drop_floating(GVariant* value) { VariantPtr(g_variant_ref_sink(value)).reset(); }

// Hands an owner to a GLib out-parameter (`GError**`, `gchar**`, …): the
// owner takes what the call stored when the full expression ends.
//   ErrorPtr error;
//   if (!g_file_load_contents(file, nullptr, &data, &size, nullptr, out(error))) …
template <class T, class Deleter>
class OutParameter {
 public:
  explicit OutParameter(std::unique_ptr<T, Deleter>& owner) : owner_(owner) {}
  OutParameter(const OutParameter&) = delete;
  OutParameter& operator=(const OutParameter&) = delete;
  ~OutParameter() { owner_.reset(raw_); }
  operator T**() && { return &raw_; }

 private:
  std::unique_ptr<T, Deleter>& owner_;
  T* raw_ = nullptr;
};

template <class T, class Deleter>
OutParameter<T, Deleter> out(std::unique_ptr<T, Deleter>& owner) {
  return OutParameter<T, Deleter>(owner);
}

// Runs a GLib callback's body so that nothing it throws unwinds into GLib's C
// frames. A call in flight is still answered: its responder answers as it
// unwinds. Anything else the body was doing is dropped.
template <class Body>
void guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace zorva::shell::linux_desktop
