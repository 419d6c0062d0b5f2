#pragma once
// Ownership of GLib objects. A GObjectPtr owns one reference to a GObject:
// it takes over the reference it is given (a "transfer full" return) and
// drops it when destroyed. retain() adds a reference of our own to an object
// someone else owns ("transfer none"). GLibPtr does the same for boxed and
// other GLib types that have a free function of their own. Move-only.

#include <glib-object.h>

#include <memory>
#include <string>

namespace zorva::shell::linux {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// A weak reference to a GObject: it keeps nothing alive, and get() gives a
// reference of one's own while the object lives, null once it is gone.
class WeakObject {
 public:
  explicit WeakObject(gpointer object) { g_weak_ref_init(&ref_, object); }
  ~WeakObject() { g_weak_ref_clear(&ref_); }
  WeakObject(const WeakObject&) = delete;
  WeakObject& operator=(const WeakObject&) = delete;
  GObject* get() { return static_cast<GObject*>(g_weak_ref_get(&ref_)); }

 private:
  GWeakRef ref_;
};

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

// An object handed to a C callback as its user data: `hand_over` releases it,
// and GLib gives it back to one of the functions below, which own it again.
template <class T>
gpointer hand_over(std::unique_ptr<T> owned) {
  return owned.release();
}
template <class T>
std::unique_ptr<T> take_back(gpointer data) {
  return std::unique_ptr<T>(static_cast<T*>(data));
}
template <class T>
void destroy_handed(gpointer data) {  // a GDestroyNotify
  take_back<T>(data).reset();
}
template <class T>
void destroy_handed_closure(gpointer data, GClosure*) {  // a GClosureNotify
  take_back<T>(data).reset();
}

// Bytes that own `data` without copying it.
inline BytesPtr bytes_owning(std::string data) {
  auto owned = std::make_unique<std::string>(std::move(data));
  const std::string& held = *owned;
  return BytesPtr(
      g_bytes_new_with_free_func(held.data(), held.size(), destroy_handed<std::string>, hand_over(std::move(owned))));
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

}  // namespace zorva::shell::linux
