#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace foundation {

// A failure as the platform reports it: a domain, a code within it and a readable description,
// with what the layer beneath said (an errno text, a libcurl or OpenSSL message) when there is one.
struct Error {
  std::string domain;
  long code = 0;
  std::string localizedDescription;
  std::string cause = {};

  friend bool operator==(const Error&, const Error&) = default;
};

// Either a value or the error that prevented it.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  const T& value() const& { return std::get<0>(state_); }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }

  // Only when !ok().
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success, or the error that prevented it.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  // Only when !ok().
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr long kPropertyListReadCorruptError = 3840;

// A failed system call: the errno value as the code, with what was being done ("rename a to b")
// and the system's text, which is also kept as the cause.
inline Error posixError(std::string_view context, int code) {
  std::string cause = std::strerror(code);
  return Error{kPOSIXErrorDomain, code, std::string(context) + ": " + cause, cause};
}

}  // namespace foundation
