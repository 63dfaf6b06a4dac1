#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace objc {

// A selector's name, registered once per process ("viewDidAppear:"). Looking a method up by a
// Selector skips hashing its text: code that calls one often keeps it in a constant.
//
//   static const objc::Selector kViewDidAppear("viewDidAppear:");
//   object->perform(kViewDidAppear, {animated});
//
// Made from text implicitly, so every call that takes one takes a name too. Any thread.
class Selector {
 public:
  Selector(std::string_view name);  // NOLINT: a name is a selector
  Selector(const char* name) : Selector(std::string_view(name)) {}
  Selector(const std::string& name) : Selector(std::string_view(name)) {}

  const std::string& name() const { return *name_; }
  // Dense, from 1, in the order names were first registered.
  std::uint32_t id() const { return id_; }

  friend bool operator==(const Selector& a, const Selector& b) { return a.id_ == b.id_; }

 private:
  const std::string* name_;
  std::uint32_t id_;
};

}  // namespace objc
