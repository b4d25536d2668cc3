// The library's general exception class. It stands in support/, the leaf that
// every room may use, so that the layers over the outside libraries raise the
// same class as the rest of the library; frame/exceptions.h adds the kinds.
// Messages are UTF-8.
#pragma once

#include <exception>
#include <string>

namespace vv {

// The general exception class: raised with a message by every part of the library.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

}  // namespace vv
