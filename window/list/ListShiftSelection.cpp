/*
 * Tests whether the selection is one unbroken run, then picks a case by where the current row sits
 * in it and which way the click goes. A scattered selection, or a current row outside the run,
 * gives the plain ascending range between both rows.
 */
#include "window/list/ListShiftSelection.h"

#include <algorithm>

namespace {

void AppendRange(std::vector<size_t>* out, size_t from, size_t to) {
  for (size_t i = from; i <= to; ++i) out->push_back(i);
}

// The rows of the old selection that lie between two positions, in their old order, and the
// clicked row when it is missing.
std::vector<size_t> KeepBetween(const std::vector<size_t>& selection, size_t low, size_t high, size_t clicked) {
  std::vector<size_t> out;
  for (size_t p : selection)
    if (p >= low && p <= high) out.push_back(p);
  if (std::find(out.begin(), out.end(), clicked) == out.end()) out.push_back(clicked);
  return out;
}

}  // namespace

std::vector<size_t> ShiftSelection(const std::vector<size_t>& selection, size_t a, size_t c) {
  std::vector<size_t> out;
  bool run = !selection.empty();
  size_t m = 0, big = 0;
  if (run) {
    m = *std::min_element(selection.begin(), selection.end());
    big = *std::max_element(selection.begin(), selection.end());
    // Positions are unique, so a span equal to the count proves there is no gap: {4,2,3} gives
    // 4-2+1 = 3.
    run = big - m + 1 == selection.size();
  }
  if (run && c >= a) {
    if (a == big) {
      out = selection;
      if (c > a) AppendRange(&out, a + 1, c);
      return out;
    }
    if (a == m && c <= big) return KeepBetween(selection, a, c, c);
    // The run turns over its far end, which goes in last: {2,3,4} with a=2 and c=6 becomes 5,6,4.
    if (a == m) {
      AppendRange(&out, big + 1, c);
      out.push_back(big);
      return out;
    }
    if (m < a && a < big) {
      AppendRange(&out, a, c);
      return out;
    }
  } else if (run) {
    if (a == m) {
      out = selection;
      // c is below a in this branch, so a - 1 cannot wrap around.
      AppendRange(&out, c, a - 1);
      return out;
    }
    if (a == big && c >= m) return KeepBetween(selection, c, a, c);
    if (a == big) {
      AppendRange(&out, c, m - 1);
      out.push_back(m);
      return out;
    }
    if (m < a && a < big) {
      AppendRange(&out, c, a);
      return out;
    }
  }
  // A scattered selection, or a current row outside the run.
  AppendRange(&out, std::min(a, c), std::max(a, c));
  return out;
}
