// The host's views of the company subsystem: the registration wizard, the
// operator's login, the choice among several companies and the greeting.
//
// Two forms of each: a scripted one for tests, which answers from a queue of
// answers in order and records every call ("Execute(...)"), and a terminal one for
// vvhost, which asks on an input stream and writes to an output stream.
#pragma once

#include <deque>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "frame/com.h"
#include "frame/host/dkdj_company_mgr_intf.h"
#include "hostapp/stand_in.h"

namespace vvhost {

// --- scripted ----------------------------------------------------------------------

// Each Execute takes the front answer; once they are used up it answers 1 (nothing
// registered). Recorded as "Execute(KJYWRBM, mode)" of the information it got.
class ScriptedRegisteView final : public StandIn<vv::IDKDJRegisteView> {
 public:
  struct Answer {
    int result = 0;
    ComPtr<vv::IKjywrInfo> company;
  };
  int Execute(vv::IDKDJRegisteInfo* info, ComPtr<vv::IKjywrInfo>& company) override;

  std::deque<Answer> answers;
};

// Each Execute takes the front answer; otherwise once they are used up.
class ScriptedLoginView final : public StandIn<vv::IDKDJLoginView> {
 public:
  bool Execute() override;

  std::deque<bool> answers;
  bool otherwise = false;
};

// Each Execute takes the front answer, the index of the company to choose in the
// list it got (-1 or outside the list: none); none once they are used up.
// Recorded as "Execute(code, code, ...)" of the candidates.
class ScriptedMutilSelector final : public StandIn<vv::IDKDJMutilSelector> {
 public:
  void Execute(vv::IKjywrInfos* companies, ComPtr<vv::IKjywrInfo>& company) override;

  std::deque<int> answers;
};

class ScriptedWelcomeView final : public StandIn<vv::IDKDJWelcomeView> {
 public:
  void Execute() override { Note("Execute"); }
};

// --- on a terminal -------------------------------------------------------------------

// Asks for the taxpayer number, puts it into the information (mode 0) and has
// registrar register it; 0 when a company came back. An empty line or the end of
// the input registers nothing.
class TerminalRegisteView final : public vv::Implements<vv::RefCountedObject, vv::IDKDJRegisteView> {
 public:
  using Registrar = std::function<void(vv::IDKDJRegisteInfo* info, ComPtr<vv::IKjywrInfo>& company)>;
  TerminalRegisteView(std::istream& in, std::ostream& out, Registrar registrar)
      : in_(in), out_(out), registrar_(std::move(registrar)) {}
  int Execute(vv::IDKDJRegisteInfo* info, ComPtr<vv::IKjywrInfo>& company) override;

 private:
  std::istream& in_;
  std::ostream& out_;
  Registrar registrar_;
};

// Asks whether the operator logs in: "y" lets the login go on.
class TerminalLoginView final : public vv::Implements<vv::RefCountedObject, vv::IDKDJLoginView> {
 public:
  TerminalLoginView(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  bool Execute() override;

 private:
  std::istream& in_;
  std::ostream& out_;
};

// Lists the companies, numbered from 1, and reads the number of the one to log into.
class TerminalMutilSelector final : public vv::Implements<vv::RefCountedObject, vv::IDKDJMutilSelector> {
 public:
  TerminalMutilSelector(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  void Execute(vv::IKjywrInfos* companies, ComPtr<vv::IKjywrInfo>& company) override;

 private:
  std::istream& in_;
  std::ostream& out_;
};

class TerminalWelcomeView final : public vv::Implements<vv::RefCountedObject, vv::IDKDJWelcomeView> {
 public:
  explicit TerminalWelcomeView(std::ostream& out) : out_(out) {}
  void Execute() override;

 private:
  std::ostream& out_;
};

}  // namespace vvhost
