// The host's debugger: records every call for tests and, when given a stream,
// writes a readable trace of it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/debug_intf.h"

namespace vvhost {

class Debugger final : public vv::Implements<vv::RefCountedObject, vv::IDebugger> {
 public:
  enum class Kind { kSeparator, kEnter, kLeave, kTrace, kLog, kLogW };
  struct Line {
    Kind kind;
    std::string text;  // the name for enter and leave, else the message
    std::string info;  // the info for enter and leave, else the title
    int level;
  };

  bool GetActive() override { return active_; }
  void TraceSeparator() override;
  void TraceEnter(const std::string& name, const std::string& info) override;
  void TraceLeave(const std::string& name, const std::string& info) override;
  void Trace(const std::string& msg, const std::string& title, int level) override;
  void Log(const std::string& msg, const std::string& title, int level) override;
  void LogW(const std::string& msg, const std::string& title, int level) override;

  void SetActive(bool active) { active_ = active; }
  // Readable lines go to out as well (nullptr: recorded only).
  void SetOutput(std::FILE* out) { out_ = out; }
  const std::vector<Line>& Lines() const { return lines_; }
  // The recorded lines of one kind, their text only.
  std::vector<std::string> Texts(Kind kind) const;
  void ClearLines() { lines_.clear(); }

 private:
  void Record(Kind kind, const std::string& text, const std::string& info, int level);

  bool active_ = true;
  std::FILE* out_ = nullptr;
  int depth_ = 0;
  std::vector<Line> lines_;
};

}  // namespace vvhost
