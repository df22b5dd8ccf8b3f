// Collects what is written to the Status sink while it lives: the reports
// of the message layer, one string per line.
#pragma once

#include <string>
#include <vector>

#include "text_sinks.h"

namespace headdiag {

class StatusCapture : public Pane {
 public:
  StatusCapture() { SetPane(Stream::kStatus, this); }
  ~StatusCapture() override { SetPane(Stream::kStatus, nullptr); }
  void InsertText(std::string_view fragment) override { current_ += fragment; }
  void InsertLineEnd() override {
    lines_.push_back(current_);
    current_.clear();
  }
  // The complete lines so far; Take() also forgets them.
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }

 private:
  std::string current_;
  std::vector<std::string> lines_;
};

}  // namespace headdiag
