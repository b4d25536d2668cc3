// The host's helper functions: parameter strings, temporary files, dates,
// decryption and unzipping (IBaseFuncs), request files and the parameter table
// (IBusinFuncs).
#pragma once

#include <string>

#include "frame/com.h"

namespace vv {

struct IBaseFuncs : IInterface {
  static constexpr Guid kIID = "{D8794A99-DD94-4EBD-9AD1-971071DA26DF}"_guid;
  using Parent = IInterface;

  // The value of key in the parameter string params ("key=value;" pairs): what
  // follows "key=" up to the next ";"; the empty text when the key is absent.
  virtual std::string GetParam(const std::string& params, const std::string& key) = 0;
  // Appends the pair key "=" value ";" to params.
  virtual void SetParam(std::string& params, const std::string& key, const std::string& value) = 0;
  // "1" for True, "0" for False.
  virtual std::string BoolToText(bool value) = 0;
  // True exactly for "1"; the library reads the texts BoolToText writes.
  virtual bool TextToBool(const std::string& text) = 0;
};

struct IBusinFuncs : IInterface {
  static constexpr Guid kIID = "{FCA5C80E-2DB8-463B-9B1C-B75363F005B3}"_guid;
  using Parent = IInterface;
};

}  // namespace vv
