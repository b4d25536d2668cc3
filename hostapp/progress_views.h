// The host's progress displays: one that records every call for tests, and one
// that draws a bar with caption and percentage on a terminal (plain lines when the
// output is not a terminal).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "frame/com.h"
#include "frame/host/progress_view_intf.h"

namespace vvhost {

// The position arithmetic both displays share: sub-ranges map a position of 0..max
// into [low, high] of the whole bar.
class ProgressState {
 public:
  void Start(int max);
  void SetPosition(int position) { position_ = position; }
  int Position() const { return position_; }
  void SetSubRange(int low, int high);
  void EndSubRange() { subRange_ = false; }
  // The whole bar's percentage, 0..100.
  int Percent() const;

 private:
  int max_ = 100;
  int position_ = 0;
  bool subRange_ = false;
  int low_ = 0;
  int high_ = 100;
};

class RecordingProgressView final : public vv::Implements<vv::RefCountedObject, vv::IProgressView> {
 public:
  int GetPosition() override { return state_.Position(); }
  bool IsShown() override { return shown_; }
  void SetPosition(int position) override;
  void SetCaption(const std::string& caption) override;
  void ShowAgain() override;
  void Start(const std::string& text, int max, const std::string& caption) override;
  void Finish() override;
  void SetSubRange(int low, int high) override;
  void EndSubRange() override;

  // Each call as "Name(args)", in order.
  const std::vector<std::string>& Calls() const { return calls_; }

 private:
  ProgressState state_;
  bool shown_ = false;
  std::vector<std::string> calls_;
};

class TerminalProgressView final : public vv::Implements<vv::RefCountedObject, vv::IProgressView> {
 public:
  explicit TerminalProgressView(std::FILE* out);

  int GetPosition() override { return state_.Position(); }
  bool IsShown() override { return shown_; }
  void SetPosition(int position) override;
  void SetCaption(const std::string& caption) override;
  void ShowAgain() override;
  void Start(const std::string& text, int max, const std::string& caption) override;
  void Finish() override;
  void SetSubRange(int low, int high) override { state_.SetSubRange(low, high); }
  void EndSubRange() override { state_.EndSubRange(); }

  // The host's word that the work shown is over: one line "<caption> done" once
  // the library's call has returned, whatever position the work left the bar at
  // and however often it started the bar again; nothing when the bar was never
  // started.
  void Done();

 private:
  void Draw();

  std::FILE* out_;
  bool terminal_;
  ProgressState state_;
  bool shown_ = false;
  bool started_ = false;
  std::string caption_;
  std::string text_;
};

}  // namespace vvhost
