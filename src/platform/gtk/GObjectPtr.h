#pragma once

#include <utility>

namespace vx {

namespace gobject {
// Kept out of line so that headers holding GObjects need no GLib include.
void ref(void* object);
void unref(void* object);
}  // namespace gobject

// Owns one reference to a GObject and drops it when it goes.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) gobject::ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() {
        if (object_) gobject::unref(object_);
    }

    // Takes over a reference the caller already owns (a "transfer full" result).
    static GObjectPtr adopt(T* object) {
        GObjectPtr owner;
        owner.object_ = object;
        return owner;
    }
    // Adds a reference of its own (a "transfer none" result).
    static GObjectPtr retain(T* object) {
        if (object) gobject::ref(object);
        return adopt(object);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() { GObjectPtr().swap(*this); }
    void swap(GObjectPtr& other) noexcept { std::swap(object_, other.object_); }

private:
    T* object_ = nullptr;
};

}  // namespace vx
