// The lengths of the statements of a many-row write.
#pragma once

#include <cstddef>

namespace solvanta {

// How many rows the next statement of a many-row write takes, of the `left`
// still to write, `most` being the most one statement takes: `most` while
// that many are left, else the largest power of two not above what is left.
// A write of any length then uses statements of a few lengths only, each
// prepared once and kept, instead of one of its own length for its last rows
// (preparing a statement of a few hundred rows costs as much as running it).
constexpr std::size_t statementRows(std::size_t left, std::size_t most)
{
    if (left >= most) return most;
    std::size_t rows = 1;
    while (rows * 2 <= left) rows *= 2;
    return rows;
}

// The place of a statement of `rows` rows (a power of two) among those kept.
constexpr std::size_t statementSlot(std::size_t rows)
{
    std::size_t slot = 0;
    while ((std::size_t(1) << slot) < rows) ++slot;
    return slot;
}

} // namespace solvanta
