#pragma once

#include <memory>

namespace ui {

// Access to the shared_ptr that owns an object, typed as any class of its hierarchy. Empty while
// the object is being constructed or when no shared_ptr owns it.
template <class Base>
class Shared : public std::enable_shared_from_this<Base> {
 public:
  template <class T = Base>
  std::shared_ptr<T> self() {
    return std::dynamic_pointer_cast<T>(this->weak_from_this().lock());
  }
  template <class T = Base>
  std::shared_ptr<const T> self() const {
    return std::dynamic_pointer_cast<const T>(this->weak_from_this().lock());
  }
  template <class T = Base>
  std::weak_ptr<T> weakSelf() {
    return self<T>();
  }

 protected:
  Shared() = default;
  Shared(const Shared&) = default;
  Shared& operator=(const Shared&) = default;
  ~Shared() = default;
};

// The liveness of an object, readable through weak pointers from the moment it is constructed
// (unlike weak_from_this, which starts only once a shared_ptr owns the object).
class Lifetime {
 public:
  Lifetime() = default;
  Lifetime(const Lifetime&) : token_(std::make_shared<char>()) {}
  Lifetime& operator=(const Lifetime&) { return *this; }
  std::weak_ptr<const void> token() const { return token_; }

 private:
  std::shared_ptr<const void> token_ = std::make_shared<char>();
};

// A non-owning reference that reads as empty once its object is gone. Views refer to their
// superview and constraints to their items this way, so that a view can build its subviews and
// constraints in its own constructor.
template <class T>
class LiveRef {
 public:
  LiveRef() = default;
  LiveRef(T* object) : object_(object), alive_(object ? object->lifetime().token() : std::weak_ptr<const void>()) {}

  T* get() const { return alive_.expired() ? nullptr : object_; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }

 private:
  T* object_ = nullptr;
  std::weak_ptr<const void> alive_;
};

}  // namespace ui
