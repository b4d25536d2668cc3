/*
 * Turns progress calls into either a log of strings or a line drawn on a stream, with one shared
 * piece of arithmetic behind both. The two views hand positions and sub-ranges to a ProgressState,
 * and the drawing one asks it for a percentage at each redraw. Start resets that state and marks
 * the view shown; until then, or until ShowAgain, nothing is drawn.
 */
#include "hostapp/progress_views.h"

#include <unistd.h>

#include <algorithm>

namespace vvhost {

void ProgressState::Start(int max) {
  // Keeps max_ above zero, which Percent relies on when it divides; a max of 0 or less counts as
  // 100.
  max_ = max > 0 ? max : 100;
  position_ = 0;
  subRange_ = false;
}

void ProgressState::SetSubRange(int low, int high) {
  subRange_ = true;
  low_ = low;
  high_ = high;
}

int ProgressState::Percent() const {
  double fraction = std::clamp(static_cast<double>(position_) / max_, 0.0, 1.0);
  double whole = subRange_ ? (low_ + fraction * (high_ - low_)) / max_ : fraction;
  return static_cast<int>(std::clamp(whole, 0.0, 1.0) * 100.0 + 0.5);
}

void RecordingProgressView::SetPosition(int position) {
  state_.SetPosition(position);
  calls_.push_back("SetPosition(" + std::to_string(position) + ")");
}
void RecordingProgressView::SetCaption(const std::string& caption) {
  calls_.push_back("SetCaption(" + caption + ")");
}
void RecordingProgressView::ShowAgain() {
  shown_ = true;
  calls_.push_back("ShowAgain()");
}
void RecordingProgressView::Start(const std::string& text, int max, const std::string& caption) {
  state_.Start(max);
  shown_ = true;
  calls_.push_back("Start(" + text + "," + std::to_string(max) + "," + caption + ")");
}
void RecordingProgressView::Finish() {
  shown_ = false;
  calls_.push_back("Finish()");
}
void RecordingProgressView::SetSubRange(int low, int high) {
  state_.SetSubRange(low, high);
  calls_.push_back("SetSubRange(" + std::to_string(low) + "," + std::to_string(high) + ")");
}
void RecordingProgressView::EndSubRange() {
  state_.EndSubRange();
  calls_.push_back("EndSubRange()");
}

TerminalProgressView::TerminalProgressView(std::FILE* out)
    : out_(out), terminal_(out && isatty(fileno(out))) {}

void TerminalProgressView::Draw() {
  if (!out_ || !shown_) return;
  int percent = state_.Percent();
  if (terminal_) {
    constexpr int kWidth = 30;
    int filled = percent * kWidth / 100;
    // The carriage return redraws over the same line, and the escape sequence erases what a longer
    // earlier text left behind.
    std::fprintf(out_, "\r%s [%s%s] %3d%% %s\033[K", caption_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), percent, text_.c_str());
  } else {
    std::fprintf(out_, "%s %3d%% %s\n", caption_.c_str(), percent, text_.c_str());
  }
  std::fflush(out_);
}

void TerminalProgressView::SetPosition(int position) {
  state_.SetPosition(position);
  Draw();
}
void TerminalProgressView::SetCaption(const std::string& caption) {
  text_ = caption;
  Draw();
}
void TerminalProgressView::ShowAgain() {
  shown_ = true;
  Draw();
}
void TerminalProgressView::Start(const std::string& text, int max, const std::string& caption) {
  state_.Start(max);
  shown_ = true;
  started_ = true;
  caption_ = caption;
  text_ = text;
  Draw();
}
void TerminalProgressView::Finish() {
  // Ends the bar's line; testing shown_ keeps a second Finish from adding another newline.
  if (terminal_ && shown_ && out_) std::fprintf(out_, "\n");
  shown_ = false;
}
void TerminalProgressView::Done() {
  if (!out_ || !started_) return;
  std::fprintf(out_, "%s done\n", caption_.c_str());
  std::fflush(out_);
  started_ = false;
}

}  // namespace vvhost
