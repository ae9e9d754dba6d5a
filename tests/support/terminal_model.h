// A small model of a terminal that understands exactly the sequences the renderer lists: the
// renderer's bytes are played on it, and the test reads back the cells, the cursor and the
// colours as the screen attributes they stand for; a scrolling region is scrolled as a
// terminal scrolls it. Anything else the bytes hold (a sequence the
// renderer does not list, a raw control byte, a line feed that would scroll) is a failure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/grid.h"

namespace korva::testing {

// The terminal's view of one cell: the Unicode character, the screen attribute its colours stand
// for, and whether both its colours were set explicitly (rather than left to the terminal's
// own foreground and background).
struct ModelCell {
    char32_t ch = U' ';
    std::uint8_t attribute = console::default_attribute;
    bool explicit_pair = false;
    bool operator==(const ModelCell& other) const {
        return ch == other.ch && attribute == other.attribute;
    }
};

class TerminalModel {
  public:
    std::array<std::array<ModelCell, console::screen_columns>, console::screen_rows> cells{};
    int row = 0;
    int column = 0;
    bool cursor_visible = true;
    bool hidden_while_drawing = true;  // no glyph was drawn with the cursor showing
    std::uint8_t attribute = console::default_attribute;
    int glyphs_drawn = 0;
    int erases = 0;              // ESC [ 2 J seen
    bool colour_sent = false;    // an SGR with a colour parameter
    bool eight_colours = false;  // bright foregrounds come as bold (1), 90-97 are refused
    int region_top = 0;          // the scrolling region (ESC [ t ; b r)
    int region_bottom = console::screen_rows - 1;
    int scrolls = 0;  // the region scrolled by ESC M or ESC D

    // Puts the model in the state the terminal is in after showing `grid`.
    void show(const console::Grid& grid);
    void play(const std::string& bytes);
    // True when the model shows `grid`; `why` says what differs when it does not.
    bool shows(const console::Grid& grid, std::string& why) const;

  private:
    void index(int direction);
    std::size_t glyph(const std::string& bytes, std::size_t i);
    void sgr(const std::vector<int>& params);
    std::size_t control_sequence(const std::string& bytes, std::size_t i);

    bool fg_explicit_ = false;
    bool bg_explicit_ = false;
    bool bold_ = false;
};

}  // namespace korva::testing
