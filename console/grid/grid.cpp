// The cell grid: a ring of rows, so that a scroll moves the ring's top instead of the cells.
#include "console/grid.h"

namespace korva::console {

void Grid::scroll_up() {
    cells_[top_].fill(Cell{});
    top_ = (top_ + 1) % screen_rows;
}

void Grid::clear() {
    for (auto& row : cells_) {
        row.fill(Cell{});
    }
    rows_below.clear();
}

std::string Grid::row_text(int row) const {
    std::string text(screen_columns, ' ');
    for (int column = 0; column < screen_columns; ++column) {
        text[column] = static_cast<char>(at(row, column).glyph);
    }
    return text;
}

bool operator==(const Grid& a, const Grid& b) {
    if (a.cursor_row != b.cursor_row || a.cursor_column != b.cursor_column ||
        a.cursor_visible != b.cursor_visible || a.rows_below != b.rows_below) {
        return false;
    }
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            if (!(a.at(row, column) == b.at(row, column))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace korva::console
