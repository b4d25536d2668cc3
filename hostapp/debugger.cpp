/*
 * Keeps each traced call as a line in memory and, when a stream is set, prints it indented by call
 * depth. The public methods only pick a kind and hand their arguments to Record, which does both
 * jobs; Texts reads the lines back by kind.
 */
#include "hostapp/debugger.h"

namespace vvhost {

void Debugger::Record(Kind kind, const std::string& text, const std::string& info, int level) {
  lines_.push_back({kind, text, info, level});
  if (!out_) return;
  // Leaving lowers the depth before printing and entering raises it after, so both lines of a call
  // align: "> A", its traces two columns deeper, then "< A". A leave without an enter stays at
  // depth 0. The depth moves only while a stream is set.
  if (kind == Kind::kLeave && depth_ > 0) --depth_;
  std::string indent(static_cast<size_t>(depth_) * 2, ' ');
  switch (kind) {
    case Kind::kSeparator: std::fprintf(out_, "%s----------------\n", indent.c_str()); break;
    case Kind::kEnter: std::fprintf(out_, "%s> %s\n", indent.c_str(), text.c_str()); break;
    case Kind::kLeave: std::fprintf(out_, "%s< %s\n", indent.c_str(), text.c_str()); break;
    case Kind::kTrace: std::fprintf(out_, "%s  %s\n", indent.c_str(), text.c_str()); break;
    case Kind::kLog:
    case Kind::kLogW:
      std::fprintf(out_, "%sLOG %s%s%s\n", indent.c_str(), info.c_str(), info.empty() ? "" : " ",
                   text.c_str());
      break;
  }
  if (kind == Kind::kEnter) ++depth_;
  // Flushed per line so that the trace survives a crash.
  std::fflush(out_);
}

void Debugger::TraceSeparator() { Record(Kind::kSeparator, "", "", 0); }
void Debugger::TraceEnter(const std::string& name, const std::string& info) {
  Record(Kind::kEnter, name, info, 0);
}
void Debugger::TraceLeave(const std::string& name, const std::string& info) {
  Record(Kind::kLeave, name, info, 0);
}
void Debugger::Trace(const std::string& msg, const std::string& title, int level) {
  Record(Kind::kTrace, msg, title, level);
}
void Debugger::Log(const std::string& msg, const std::string& title, int level) {
  Record(Kind::kLog, msg, title, level);
}
void Debugger::LogW(const std::string& msg, const std::string& title, int level) {
  Record(Kind::kLogW, msg, title, level);
}

std::vector<std::string> Debugger::Texts(Kind kind) const {
  std::vector<std::string> r;
  for (const Line& l : lines_)
    if (l.kind == kind) r.push_back(l.text);
  return r;
}

}  // namespace vvhost
