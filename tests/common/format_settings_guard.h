// Keeps the process's date settings (ProcessFormatSettings) as they were when the
// guard was made and puts them back when it ends, on every way out of a test.
#pragma once

#include "frame/text/dates.h"

namespace vvtest {

class FormatSettingsGuard {
 public:
  FormatSettingsGuard() : saved_(vv::ProcessFormatSettings()) {}
  ~FormatSettingsGuard() { vv::ProcessFormatSettings() = saved_; }
  FormatSettingsGuard(const FormatSettingsGuard&) = delete;
  FormatSettingsGuard& operator=(const FormatSettingsGuard&) = delete;

 private:
  vv::TFormatSettings saved_;
};

}  // namespace vvtest
