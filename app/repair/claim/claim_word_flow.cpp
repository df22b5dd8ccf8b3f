// The claim forms' word flow; see claim_word_flow.h.
#include "claim_word_flow.h"

#include <string>

namespace kestrova {

void FlowWords(std::string_view piece, int left, int right, int* x, WordFlowTarget& target,
               int* start_column, bool* first_word) {
  if (!piece.empty() && piece[0] == ' ' && *x == left) {
    size_t keep = piece.find_first_not_of(" \t\r\n\f\v");
    piece.remove_prefix(keep == std::string_view::npos ? piece.size() : keep);
  }
  std::string pending;  // a moved word, or the rest of a cut one, placed next
  bool pending_blank = false;
  bool have_pending = false;
  size_t pos = 0;
  for (;;) {
    std::string word;
    bool blank_follows = false;
    if (have_pending) {
      word = std::move(pending);
      blank_follows = pending_blank;
      have_pending = false;
    } else {
      if (pos > piece.size()) return;
      size_t blank = piece.find(' ', pos);
      blank_follows = blank != std::string_view::npos;
      size_t end = blank_follows ? blank : piece.size();
      word.assign(piece.substr(pos, end - pos));
      pos = end + 1;
    }
    const int width = target.Width(word);
    if (*x + width > right + 1) {
      if (*x > left) {
        *x = left;
        target.NewLine();
        if (*first_word) *start_column = left;
      } else {
        const size_t fits = target.Fits(*x, right, word);
        if (fits == 0) return;
        const std::string_view head = std::string_view(word).substr(0, fits);
        target.Draw(*x, head);
        *x += target.Width(head);
        *first_word = false;
        word.erase(0, fits);
      }
      pending = std::move(word);
      pending_blank = blank_follows;
      have_pending = true;
      continue;
    }
    target.Draw(*x, word);
    *x += width;
    if (blank_follows) *x += target.Blank(*x);
    *first_word = false;
  }
}

}  // namespace kestrova
