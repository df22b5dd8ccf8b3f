// The claim forms' word flow; see claim_word_flow.h.
#include "claim_word_flow.h"

#include <algorithm>

namespace kestrova {

void FlowText(std::string_view text, int left, int right, int* x, WordFlowTarget& target) {
  int start_column = *x;
  bool first_word = true;
  // The next cut of each kind, searched again only once passed, so a text
  // of many pieces is read once.
  size_t crlf = text.find("\r\n");
  size_t marks = text.find("++++");
  size_t from = 0;
  for (;;) {
    if (crlf != std::string_view::npos && crlf < from) crlf = text.find("\r\n", from);
    if (marks != std::string_view::npos && marks < from) marks = text.find("++++", from);
    const size_t cut = std::min(crlf, marks);
    FlowWords(text.substr(from, cut == std::string_view::npos ? cut : cut - from), left, right,
              x, target, &start_column, &first_word);
    if (cut == std::string_view::npos) return;
    // A CR LF is skipped as 2 bytes and "++++" as 4; for example "a\r\nb" gives the pieces "a" and
    // "b", with the second on a new line at the first piece's start column.
    from = cut + (cut == crlf ? 2 : 4);
    target.NewLine();
    *x = start_column;
  }
}

void FlowWords(std::string_view piece, int left, int right, int* x, WordFlowTarget& target,
               int* start_column, bool* first_word) {
  // Leading blanks are dropped only at the area's left edge; the test looks for a space, but all
  // whitespace is then stripped.
  if (!piece.empty() && piece[0] == ' ' && *x == left) {
    size_t keep = piece.find_first_not_of(" \t\r\n\f\v");
    piece.remove_prefix(keep == std::string_view::npos ? piece.size() : keep);
  }
  // A moved word, or the rest of a cut one, is placed next: both are views
  // into the piece.
  std::string_view pending;
  bool pending_blank = false;
  bool have_pending = false;
  size_t pos = 0;
  for (;;) {
    std::string_view word;
    bool blank_follows = false;
    if (have_pending) {
      word = pending;
      blank_follows = pending_blank;
      have_pending = false;
    } else {
      // After the last word, pos is size + 1; an empty piece still yields one empty word first.
      if (pos > piece.size()) return;
      size_t blank = piece.find(' ', pos);
      blank_follows = blank != std::string_view::npos;
      size_t end = blank_follows ? blank : piece.size();
      word = piece.substr(pos, end - pos);
      pos = end + 1;
    }
    const size_t fits = word.empty() ? 0 : target.Fits(*x, right, word);
    // An empty word, from two blanks in a row, fits while x has not passed right + 1.
    const bool fits_whole = word.empty() ? *x <= right + 1 : fits == word.size();
    if (!fits_whole) {
      // A word that does not fit after the left edge wraps whole to a new line and is tried again
      // there.
      if (*x > left) {
        *x = left;
        target.NewLine();
        if (*first_word) *start_column = left;
      } else {
        // At the left edge with not one character fitting, the rest of the piece is dropped; this
        // also ends the loop in an area with no room.
        if (fits == 0) return;
        // With columns 0 to 4, "abcdefgh" at 0 draws "abcde" and sets x = 5; then "fgh" wraps to
        // the next line.
        const std::string_view head = word.substr(0, fits);
        target.Draw(*x, head);
        *x += target.Width(head);
        *first_word = false;
        word.remove_prefix(fits);
      }
      pending = word;
      pending_blank = blank_follows;
      have_pending = true;
      continue;
    }
    target.Draw(*x, word);
    *x += target.Width(word);
    if (blank_follows) *x += target.Blank(*x);
    *first_word = false;
  }
}

}  // namespace kestrova
