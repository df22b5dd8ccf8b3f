// Array commands: INLIST searches, SORT, LSORT and RSORT order an array's
// elements in groups with a Shell sort. The first argument is always the
// array's name.
#include <cstring>
#include <vector>

#include "language/keywords.h"
#include "kplatform/numbers.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// Matches only when the element has exactly the kind the result cell holds, so the integer 3 never
// matches the double 3.0; strings compare with strcmp and doubles with ==.
bool SameValue(const ValueNode* e, int kind, const ResultCell& v) {
  if (e->kind != kind) return false;
  switch (kind) {
    case kString: return std::strcmp(e->text, v.text.c_str()) == 0;
    case kInteger: return e->integer == v.integer;
    default: return e->real == v.real;
  }
}

// LSORT orders strings by length before text, and RSORT reverses the order through the exchange
// test in ShellSort.
enum SortOp { kSort = 1, kLsort, kRsort };
// Lies outside -1..1, so it can never be mistaken for a sign.
constexpr int kIncomparable = 2;

template <typename T>
int Sign(T a, T b) {
  // Gives -1, 0 or 1 without subtracting, so neither int32 overflow nor size_t wraparound can flip
  // the sign.
  return (a > b) - (a < b);
}

// -1, 0, 1, or kIncomparable.
int CompareElements(const ValueNode* x, const ValueNode* y, int op) {
  if (x->kind == kString && y->kind == kString) {
    // With LSORT a shorter string comes first whatever its text, so "b" sorts before "aa".
    if (op == kLsort) {
      const size_t lx = std::strlen(x->text), ly = std::strlen(y->text);
      if (lx != ly) return Sign(lx, ly);
    }
    const int c = std::strcmp(x->text, y->text);
    return Sign(c, 0);
  }
  // Fills both an integer and a double view; a string gets an integer view through CInteger only
  // when the other element is an integer, and otherwise its integer view stays 0.
  auto number = [](const ValueNode* n, int other_kind, int32_t* i, double* d) {
    if (n->kind == kInteger) *i = n->integer, *d = n->integer;
    if (n->kind == kDouble) *d = n->real, *i = TruncateToInt32(n->real);
    if (n->kind == kString) {
      if (other_kind == kInteger) *i = CInteger(n->text);
      *d = kplatform::LeadingDouble(n->text);
    }
  };
  const bool known = (x->kind == kString || x->kind == kInteger || x->kind == kDouble) &&
                     (y->kind == kString || y->kind == kInteger || y->kind == kDouble);
  // Elements of any other kind make the pair incomparable, which stops the whole sort.
  if (!known) return kIncomparable;
  int32_t xi = 0, yi = 0;
  double xd = 0, yd = 0;
  number(x, y->kind, &xi, &xd);
  number(y, x->kind, &yi, &yd);
  // Integer arithmetic unless the earlier element is a double, or a string
  // meets a double.
  const bool as_double = x->kind == kDouble || (x->kind == kString && y->kind == kDouble);
  // The integer view truncates doubles: x = 3 against y = 3.7 compares 3 with 3 and gives 0, while
  // x = 3.7 against y = 3 compares as doubles and gives 1.
  return as_double ? Sign(xd, yd) : Sign(xi, yi);
}

// SORT's Shell sort of the groups, halving the gap; `compare` gives -1, 0,
// 1 or kIncomparable, which stops the sort (false).
template <typename Key, typename Compare>
bool ShellSort(std::vector<Key>& keys, Compare compare, int op) {
  // Gaps are n/2, n/4 and so on down to 1, so 5 keys use gaps 2 then 1; fewer than two keys skip
  // the loop.
  for (size_t gap = keys.size() / 2; gap > 0; gap /= 2) {
    for (size_t i = gap; i < keys.size(); ++i) {
      for (size_t j = i; j >= gap; j -= gap) {
        const int c = compare(keys[j - gap], keys[j]);
        if (c == kIncomparable) return false;
        // RSORT also exchanges equal keys and sorts descending, while SORT and LSORT exchange only
        // on a strict "greater" and sort ascending.
        const bool exchange = op == kRsort ? c <= 0 : c > 0;
        if (!exchange) break;
        std::swap(keys[j - gap], keys[j]);
      }
    }
  }
  return true;
}

}  // namespace

// The first argument is a name node that is not evaluated. The second is evaluated into the result
// cell, which SameValue reads, and the 0-based index of the first match then overwrites the cell's
// integer.
int CmdInlist(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || args->kind != kName) return rt.Fail("#1");
  ScriptVariable* v = rt.FindVariable(args->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("No variable");
  const int kind = args->next == nullptr ? kFailed : rt.Evaluate(args->next);
  if (!Succeeded(kind)) return rt.Fail("#2");
  int32_t index = 0;
  // The walk ends at the end of the chain or after index *v->extent, whichever comes first.
  for (const ValueNode* e = *v->values; e != nullptr && index <= *v->extent; e = e->next, ++index) {
    if (SameValue(e, kind, rt.result())) {
      rt.result().integer = index;
      return kInteger;
    }
  }
  return rt.Fail("Not Inlist");
}

// Moves groups of `group` consecutive elements, ordered by each group's first element: with group
// 2, [b 2 a 1] becomes [a 1 b 2].
int CmdSort(Runtime& rt, ValueNode* args, int op) {
  if (args == nullptr || args->kind != kName) return rt.Fail("#1");
  ScriptVariable* v = rt.FindVariable(args->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("No such variable");
  int32_t group = 1;
  if (args->next != nullptr) {
    if (rt.Evaluate(args->next) != kInteger) return rt.Fail("#2");
    group = rt.result().integer;
    if (group == 0) return rt.Fail("#2 = 0??");
    if (group < 0) return rt.Fail("#2");
  }
  rt.result().integer = 1;
  if (*v->extent == 0) return kInteger;
  std::vector<ValueNode*> elements;
  ValueNode* rest = *v->values;
  // `rest` ends up as the first node past the sorted range, and it is reattached after the sorted
  // groups.
  for (int32_t i = 0; i <= *v->extent && rest != nullptr; ++i, rest = rest->next) elements.push_back(rest);
  // For example, 5 elements in groups of 2 fail here before anything is moved.
  if (elements.size() % static_cast<size_t>(group) != 0) return rt.Fail("Array badly grouped");

  const size_t size = static_cast<size_t>(group);
  const size_t groups = elements.size() / size;
  std::vector<size_t> order(groups);  // order[k]: the first element of the k-th group
  // Only the group heads are checked, so the other members of a group may be of any kind.
  bool all_integers = true;
  for (size_t k = 0; k < groups; ++k) {
    order[k] = k * size;
    all_integers = all_integers && elements[k * size]->kind == kInteger;
  }
  if (all_integers) {
    // The common case, on keys side by side instead of nodes spread over
    // the pool: the same comparisons, so the same order.
    struct Key {
      int32_t value;
      size_t first;
    };
    std::vector<Key> keys(groups);
    for (size_t k = 0; k < groups; ++k) keys[k] = {elements[order[k]]->integer, order[k]};
    // `first` carries each group's starting element back into `order` after the keys are sorted.
    ShellSort(keys, [](const Key& a, const Key& b) { return Sign(a.value, b.value); }, op);
    for (size_t k = 0; k < groups; ++k) order[k] = keys[k].first;
  } else if (!ShellSort(order, [&](size_t a, size_t b) { return CompareElements(elements[a], elements[b], op); }, op)) {
    // Fails before any relinking, so the array keeps its old order.
    return rt.Fail("Bad variable in list");
  }
  // Rewrites the chain from its head in the new order and renumbers each node from 0 through
  // Reindex, so the links and the index agree.
  ValueNode** link = v->values;
  uint32_t at = 0;
  for (const size_t first : order) {
    for (size_t k = 0; k < size; ++k) {
      *link = elements[first + k];
      v->elements->Reindex(at++, *link);
      link = &(*link)->next;
    }
  }
  *link = rest;
  rt.result().integer = 1;
  return kInteger;
}

}  // namespace kmorv
