// How a Shift-click extends the selection of the item list: from the current row A to the clicked
// row C, growing or shrinking the unbroken run of selected rows, or replacing a scattered one.
#pragma once

#include <cstddef>
#include <vector>

// `selection`: positions of the selected rows in selection order (unique). Answers the new
// selection as positions, in the order the list keeps them.
std::vector<size_t> ShiftSelection(const std::vector<size_t>& selection, size_t current, size_t clicked);
