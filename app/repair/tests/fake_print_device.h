// A printer device that records what was printed: 10 pixels to the
// millimetre, every character 10 pixels wide in any font (or, with
// widths_follow_font, half the font's height), a font's height a fifth of
// its tenths of a point (the main font's 100: 20 pixels), and the
// fixed-pitch default font 40 pixels high.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "repair/printing/print_device.h"

namespace kestrova::testing {

struct PrintLog {
  struct Text {
    int page;
    int x, y;
    std::string text;
    int font_height;
    bool bold;
  };
  struct Shape {
    char kind;  // 'L' line, 'F' frame, 'R' filled rectangle
    int page;
    int x1, y1, x2, y2, pen;
  };
  std::vector<std::string> events;  // "job NAME", "page", "end page", "end job"
  std::vector<Text> texts;
  std::vector<Shape> shapes;
  int jobs = 0;
  int pages = 0;
  size_t measured = 0;  // characters whose width was asked for
  bool fail_start_job = false;
  bool fail_end_page = false;
  // The texts of one page joined by "|", in drawing order.
  std::string PageText(int page) const {
    std::string out;
    for (const Text& t : texts) {
      if (t.page != page || t.text == " ") continue;
      if (!out.empty()) out += "|";
      out += t.text;
    }
    return out;
  }
};

class FakePrintDevice final : public PrintDevice {
 public:
  FakePrintDevice(PrintLog& log, int width_mm = 210, int height_mm = 297)
      : log_(log), width_mm_(width_mm), height_mm_(height_mm) {}

  bool widths_follow_font = false;

  int PageWidth() const override { return width_mm_ * 10; }
  int PageHeight() const override { return height_mm_ * 10; }
  double PageWidthMm() const override { return width_mm_; }
  double PageHeightMm() const override { return height_mm_; }
  bool StartJob(const std::string& name) override {
    log_.events.push_back("job " + name);
    ++log_.jobs;
    return !log_.fail_start_job;
  }
  bool StartPage() override {
    log_.events.push_back("page");
    ++log_.pages;
    return true;
  }
  bool EndPage() override {
    log_.events.push_back("end page");
    return !log_.fail_end_page;
  }
  bool EndJob() override {
    log_.events.push_back("end job");
    return true;
  }
  void SelectFont(const LogFont& font) override {
    height_ = font.height / 5;
    bold_ = font.weight >= 700;
  }
  void SelectDefaultFont() override {
    height_ = 40;
    bold_ = false;
  }
  int FontHeight() const override { return height_; }
  int FontLeading() const override { return 2; }
  int TextWidth(std::string_view text) const override {
    log_.measured += text.size();
    const int each = widths_follow_font ? std::max(1, height_ / 2) : 10;
    return each * static_cast<int>(text.size());
  }
  void DrawText(int x, int y, std::string_view text) override {
    log_.texts.push_back({log_.pages, x, y, std::string(text), height_, bold_});
  }
  void DrawLine(int x1, int y1, int x2, int y2, int pen) override {
    log_.shapes.push_back({'L', log_.pages, x1, y1, x2, y2, pen});
  }
  void FrameRect(int l, int t, int r, int b, int pen) override {
    log_.shapes.push_back({'F', log_.pages, l, t, r, b, pen});
  }
  void FillRect(int l, int t, int r, int b) override {
    log_.shapes.push_back({'R', log_.pages, l, t, r, b, 0});
  }

 private:
  PrintLog& log_;
  int width_mm_, height_mm_;
  int height_ = 20;
  bool bold_ = false;
};

}  // namespace kestrova::testing
