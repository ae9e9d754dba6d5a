// The plain edition's drawn screens: the double-line frame pieces, the calculators' title box,
// the title screen with its logo and title panel, and the framed main menu. Everything is
// written as ordinary console output in code page 437, so the frames land wherever the cursor
// and the line feeds put them.
#include <string>

#include "plain/plain.h"

namespace korva::plain {

namespace {

constexpr char top_left = '\xC9';
constexpr char top_right = '\xBB';
constexpr char bottom_left = '\xC8';
constexpr char bottom_right = '\xBC';
constexpr char horizontal = '\xCD';
constexpr char vertical = '\xBA';
constexpr char divider_left = '\xCC';
constexpr char divider_right = '\xB9';
constexpr char dark_shade = '\xB2';
constexpr char light_shade = '\xB0';

constexpr int frame_inside = 59;
const std::string frame_margin(8, ' ');

std::string frame_line(char left, char fill, char right) {
    return frame_margin + left + std::string(frame_inside, fill) + right;
}

// The logo: three block letters of dark shade, each 8 columns wide at columns 2 to 9 and five
// rows high, standing in their own frames; the rest of each word and a line on what it covers
// stand to the right, within column 36. '#' marks a shaded cell.
struct LogoWord {
    const char* letter[5];
    const char* rest;         // the rest of the word, on the letter's middle row
    const char* description;  // on the letter's bottom row
};

constexpr LogoWord logo_words[] = {
    {{"##      ", "##      ", "##      ", "##      ", "########"},
     "O  A  N  S",
     "monthly and weekly"},
    {{"##    ##", "###  ###", "## ## ##", "##    ##", "##    ##"},
     "O  R  T  G  A  G  E  S",
     "payments and schedules"},
    {{"##    ##", "###   ##", "## ## ##", "##   ###", "##    ##"},
     "O  T  E  S",
     "daily and set principal"},
};
constexpr int logo_frame_tops[] = {2, 9, 16};

std::string shaded(const char* pattern) {
    std::string row(pattern);
    for (char& cell : row) {
        if (cell == '#') {
            cell = dark_shade;
        }
    }
    return row;
}

// The logo's lines for rows 3 to 21, each beginning with "\n". The rows between the letters
// (the frames' edges) stay empty; the frames are drawn over them afterwards.
void write_logo_lettering(Console& c) {
    c.console_write("\n");  // row 2: the first frame's top edge
    for (std::size_t word = 0; word < std::size(logo_words); ++word) {
        const LogoWord& w = logo_words[word];
        for (int line = 0; line < 5; ++line) {
            std::string text = "  " + shaded(w.letter[line]);
            if (line == 2) {
                text += "   " + std::string(w.rest);
            } else if (line == 4) {
                text += "   " + std::string(w.description);
            }
            c.console_write("\n" + text);
        }
        if (word + 1 < std::size(logo_words)) {
            c.console_write("\n\n");  // this frame's bottom edge, the next frame's top edge
        }
    }
}

struct PlacedText {
    int row;
    int column;
    const char* text;
};

constexpr PlacedText title_panel_texts[] = {
    {8, 52, "KORVA"},
    {10, 57, "Loan Calculator"},
    {14, 52, "Mortgages  *  Loans"},
    {16, 52, "Notes  *  Interest"},
    {18, 50, "Reports to the Screen"},
    {19, 52, "or to the Printer"},
};

constexpr PlacedText main_menu_texts[] = {
    {2, 20, "KORVA -- MAIN MENU"},
    {3, 25, "Loans & Notes"},
    {5, 12, "Type the number of a calculation and press ENTER"},
};

// The menu's entries, one every other row from row 8, each label in a field this wide before
// its arrow and key; the way out is centred in the field.
constexpr int first_entry_row = 8;
constexpr int entry_column = 13;
constexpr std::size_t label_width = 45;

// A frame line after a line break, as one write. (Appended rather than "\n" + line, which
// GCC 12 at -O3 takes for an overlapping copy and warns of.)
std::string on_next_line(const std::string& line) {
    std::string text(1, '\n');
    text += line;
    return text;
}

template <std::size_t N>
void write_placed(Console& c, const PlacedText (&texts)[N]) {
    for (const PlacedText& t : texts) {
        c.set_cursor(t.row, t.column);
        c.console_write(t.text);
    }
}

// The frame pieces are 69 columns wide, edges at columns 8 and 68; every piece but the top
// begins with "\n", so they stack down the screen.
void draw_frame_top(Console& c) {
    c.console_write(frame_line(top_left, horizontal, top_right));
}

void draw_frame_side(Console& c) {
    c.console_write(on_next_line(frame_line(vertical, ' ', vertical)));
}

void draw_frame_divider(Console& c) {
    c.console_write(on_next_line(frame_line(divider_left, horizontal, divider_right)));
}

void draw_frame_bottom(Console& c) {
    c.console_write(on_next_line(frame_line(bottom_left, horizontal, bottom_right)));
}

// A frame 12 columns wide and 7 rows high at columns 0 to 11, from `top_row` down.
void draw_logo_frame(Console& c, int top_row) {
    c.set_cursor(top_row, 0);
    c.console_write(top_left + std::string(10, horizontal) + top_right);
    for (int row = top_row + 1; row <= top_row + 5; ++row) {
        c.set_cursor(row, 0);
        c.console_write(std::string(1, vertical));
        c.set_cursor(row, 11);
        c.console_write(std::string(1, vertical));
    }
    c.set_cursor(top_row + 6, 0);
    c.console_write(bottom_left + std::string(10, horizontal) + bottom_right);
}

}  // namespace

void draw_title_box(Console& c) {
    c.cursor_off();
    c.clear_screen();
    c.set_cursor(1, 0);
    draw_frame_top(c);
    for (int i = 0; i < 3; ++i) {
        draw_frame_side(c);
    }
    draw_frame_bottom(c);
    c.set_cursor(3, 15);
    c.cursor_on();
}

void show_title_screen(Console& c) {
    c.clear_screen();
    c.cursor_off();
    c.set_cursor(1, 0);
    write_logo_lettering(c);
    for (int top : logo_frame_tops) {
        draw_logo_frame(c, top);
    }

    const std::string panel_edge(31, dark_shade);
    c.set_cursor(4, 45);
    c.console_write(panel_edge);
    const std::string panel_row =
        std::string{dark_shade, light_shade} + std::string(27, ' ') + light_shade + dark_shade;
    for (int row = 5; row <= 20; ++row) {
        c.set_cursor(row, 45);
        c.console_write(panel_row);
    }
    c.set_cursor(21, 45);
    c.console_write(panel_edge);
    c.console_write("\n");
    write_placed(c, title_panel_texts);

    c.set_cursor(24, 48);
    c.cursor_on();
    c.console_write("    Press ENTER to start");
    // Any line ends the title screen; what follows its first character stays pending and is
    // taken by the first selection read.
    char unused = 0;
    c.console_scan("%c", &unused);
}

void draw_main_menu(Console& c, std::span<const dialogue::MenuEntry> menu) {
    c.clear_screen();
    c.set_cursor(0, 0);
    c.cursor_off();
    draw_frame_top(c);
    for (int i = 0; i < 5; ++i) {
        draw_frame_side(c);
    }
    draw_frame_divider(c);
    // A blank row above, between and below the entries.
    const int entry_rows = 2 * static_cast<int>(menu.size()) + 1;
    for (int i = 0; i < entry_rows; ++i) {
        draw_frame_side(c);
    }
    draw_frame_bottom(c);
    write_placed(c, main_menu_texts);
    int row = first_entry_row;
    for (const dialogue::MenuEntry& entry : menu) {
        const std::size_t blanks = label_width - entry.label.size();
        const std::size_t before = entry.run == nullptr ? blanks / 2 : 0;
        std::string line(before, ' ');
        line.append(entry.label).append(blanks - before, ' ').append("====>  ");
        line += entry.key;
        c.set_cursor(row, entry_column);
        c.console_write(line);
        row += 2;
    }
    // The selection prompt goes on the row below the frame.
    c.set_cursor(first_entry_row - 1 + entry_rows + 1, 17);
    c.cursor_on();
}

}  // namespace korva::plain
