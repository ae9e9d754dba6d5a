// The named-screen driver: the stored screens, the parser of their text files, and the
// recogniser that finds requests in the console's output stream.
//
// A request is 0xFF 0xFF, a name of 1 to max_name_length capitals or digits, and "/". The
// bound keeps a stray 0xFF 0xFF in ordinary output from holding back more than a few bytes:
// as soon as a byte cannot continue a request, everything held is given back as text.
#include "console/screen_driver.h"

#include <charconv>
#include <stdexcept>

#include "console/cp437.h"

namespace korva::console {
namespace {

// Typed as char, like the bytes it is compared with in match_request, so the comparison holds
// whether char is signed or unsigned on the platform.
constexpr char request_mark = '\xFF';
constexpr char request_end = '/';
// Eight characters hold every screen name in use, and keep what a stray mark holds back short.
constexpr std::size_t max_name_length = 8;

// Plain ASCII ranges keep the test independent of the locale and well defined for bytes above
// 0x7F. Neither the mark nor "/" passes, so a name ends at the first byte of either kind.
bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Accepts just the names match_request can recognise in the output; a screen stored under another
// name could never be asked for.
bool is_valid_name(std::string_view name) {
    if (name.empty() || name.size() > max_name_length) {
        return false;
    }
    for (char c : name) {
        if (!is_name_char(c)) {
            return false;
        }
    }
    return true;
}

// What the bytes from `start` hold: a whole request (its length and name), the start of
// one that the next write may complete, or no request at all.
enum class Match { none, partial, whole };

// Reads at most one request from `start` and writes `length` only for Match::whole, mark and "/"
// included: 0xFF 0xFF HELP/ gives 2 + 4 + 1 = 7. Running out of bytes before a mismatch is
// partial, so the longest partial match is two marks and eight name characters, 10 bytes.
Match match_request(std::string_view bytes, std::size_t start, std::size_t& length) {
    std::size_t i = start;
    for (int mark = 0; mark < 2; ++mark, ++i) {
        if (i == bytes.size()) {
            return Match::partial;
        }
        if (bytes[i] != request_mark) {
            return Match::none;
        }
    }
    const std::size_t name_start = i;
    while (i < bytes.size() && is_name_char(bytes[i])) {
        // Reached only with another name character in hand: a ninth one rules the request out,
        // while exactly eight still leave room for "/" now or in the next write.
        if (i - name_start == max_name_length) {
            return Match::none;
        }
        ++i;
    }
    if (i == bytes.size()) {
        return Match::partial;
    }
    // The second test refuses an empty name, so 0xFF 0xFF "/" is ordinary text.
    if (bytes[i] != request_end || i == name_start) {
        return Match::none;
    }
    length = i + 1 - start;
    return Match::whole;
}

// Joins text to a text event already at the end of the list, so bytes passed over in several steps
// reach the writer as one run. Empty text adds no event. The bytes are copied, which lets feed
// pass views of held_ and shorten held_ afterwards.
void append_text(std::vector<ScreenDriver::Event>& events, std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (!events.empty() && events.back().kind == ScreenDriver::Event::Kind::text) {
        events.back().text += text;
    } else {
        events.push_back({ScreenDriver::Event::Kind::text, std::string(text), nullptr});
    }
}

// ---- the screen file parser ----

class Parser {
  public:
    // The file name is copied, but the contents are only viewed: they must outlive the parser and
    // each line or word taken from it.
    Parser(std::string_view file_name, std::string_view contents)
        : file_(file_name), rest_(contents) {}

    // Next line that is neither blank nor a comment; false at the end of the file.
    bool next_line(std::string_view& line) {
        while (!rest_.empty()) {
            const std::size_t end = rest_.find('\n');
            // On a last line without a line feed `end` is npos, and substr then takes all that is
            // left.
            line = rest_.substr(0, end);
            rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
            // Skipped lines count too, so the number in a message matches the one an editor shows.
            ++line_number_;
            if (!line.empty() && line.back() == '\r') {
                // Must come before the trim, which strips only blanks and tabs: a CR left behind
                // would hide the closing bar of a row.
                line.remove_suffix(1);  // a file saved with CR LF line ends
            }
            const std::string_view trimmed = trim(line);
            // A row of a screen begins with '|', so one whose text starts with '#' is not taken
            // for a comment.
            if (!trimmed.empty() && trimmed.front() != '#') {
                line = trimmed;
                return true;
            }
        }
        return false;
    }

    // Names the line read last, so a check should fail before the next line is fetched if its
    // message is to point at the right place.
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(file_ + ":" + std::to_string(line_number_) + ": " + what);
    }

    static std::string_view trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        }
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
            s.remove_suffix(1);
        }
        return s;
    }

    // Splits at blanks.
    static std::vector<std::string_view> words(std::string_view s) {
        std::vector<std::string_view> out;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
                ++i;
            }
            const std::size_t start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
                ++i;
            }
            if (i > start) {
                out.push_back(s.substr(start, i - start));
            }
        }
        return out;
    }

    // The whole word must be digits of the base: "12x" stops at the x and is refused, as are an
    // empty word and a value too large for int. A minus sign is accepted, so callers check the
    // range themselves.
    int number(std::string_view word, int base = 10) const {
        int value = 0;
        const auto [end, error] =
            std::from_chars(word.data(), word.data() + word.size(), value, base);
        if (error != std::errc{} || end != word.data() + word.size()) {
            fail("'" + std::string(word) + "' is not a number");
        }
        return value;
    }

    // The characters between the bars of one row, as code page 437, exactly `width` of them.
    std::vector<std::uint8_t> bar_row(std::string_view line, int width) const {
        // The length test matters for a lone '|', which would otherwise count as both the opening
        // and the closing bar.
        if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
            fail("expected a row written between two '|'");
        }
        const std::string_view inner = line.substr(1, line.size() - 2);
        std::vector<std::uint8_t> codes;
        std::size_t i = 0;
        while (i < inner.size()) {
            // Decodes one character at a time because the width is counted in characters, not
            // bytes: an é takes two bytes of the file but fills one cell.
            const Utf8Step step = decode_utf8(inner.substr(i));
            if (step.kind != Utf8Step::Kind::character) {
                fail("the row is not valid UTF-8");
            }
            i += step.length;
            const char32_t ch = step.character;
            const auto code = unicode_to_cp437(ch);
            // Control characters other than U+0000 are refused even if the conversion has a code
            // for them; a tab inside a row, for one, is an error.
            if (!code || (ch < 0x20 && ch != 0)) {
                fail("a character of the row is not in code page 437");
            }
            codes.push_back(*code);
        }
        if (codes.size() != static_cast<std::size_t>(width)) {
            fail("the row holds " + std::to_string(codes.size()) + " characters, the area is " +
                 std::to_string(width) + " wide");
        }
        return codes;
    }

    // Reads from the line after "screen <NAME>" through "end". Area and colour lines come first,
    // in either order, then the text, then optionally the colours; the two flags enforce this.
    // Without an area line the screen keeps StoredScreen's defaults, the full 25 x 80.
    StoredScreen parse_screen(std::string_view name) {
        if (!is_valid_name(name)) {
            fail("screen name '" + std::string(name) + "' must be 1 to " +
                 std::to_string(max_name_length) + " capitals or digits");
        }
        StoredScreen screen;
        screen.name = std::string(name);
        // A key stands for an attribute; '.' is the default colour unless the file says otherwise.
        std::map<char, std::uint8_t> colours{{'.', default_attribute}};
        std::string_view line;
        bool have_text = false;
        bool have_colours = false;
        while (true) {
            if (!next_line(line)) {
                fail("screen " + screen.name + " has no 'end'");
            }
            const auto w = words(line);
            // The area is closed once the text is read, because the cells are laid out from its
            // height and width. The line has at least one word, since next_line skips blank ones.
            if (w[0] == "area" && !have_text) {
                if (w.size() != 5) {
                    fail("expected: area <top> <left> <height> <width>");
                }
                screen.top = number(w[1]);
                screen.left = number(w[2]);
                screen.height = number(w[3]);
                screen.width = number(w[4]);
                // Subtracting from the screen size, rather than adding top and height, cannot
                // overflow however large the numbers in the file are. With top 20, a height of 5
                // fits and 6 does not.
                if (screen.top < 0 || screen.left < 0 || screen.height < 1 || screen.width < 1 ||
                    screen.height > screen_rows - screen.top ||
                    screen.width > screen_columns - screen.left) {
                    fail("the area does not fit on the 25 x 80 screen");
                }
            } else if (w[0] == "colour" && !have_text) {
                // A key is a single ASCII character because bar_row turns the colour rows into
                // code page 437, where printable ASCII keeps its own values and so still matches
                // the key.
                if (w.size() != 3 || w[1].size() != 1 || w[2].size() != 2 ||
                    static_cast<unsigned char>(w[1][0]) >= 0x80 || w[1][0] == '|') {
                    fail("expected: colour <key character> <two hex digits>");
                }
                // The digits are the attribute byte itself: 1F is foreground 15 on background 1. A
                // later line for the same key replaces the earlier one, '.' included.
                colours[w[1][0]] = static_cast<std::uint8_t>(number(w[2], 16));
            } else if (w[0] == "text" && w.size() == 1 && !have_text) {
                // Each cell starts with the colour '.' has at this point, which is all a screen
                // without a colours section gets.
                screen.cells.assign(static_cast<std::size_t>(screen.height * screen.width),
                                    Cell{' ', colours['.']});
                for (int row = 0; row < screen.height; ++row) {
                    if (!next_line(line)) {
                        fail("screen " + screen.name + " ends inside its text");
                    }
                    const auto codes = bar_row(line, screen.width);
                    for (int column = 0; column < screen.width; ++column) {
                        screen.cells[static_cast<std::size_t>(row * screen.width + column)].glyph =
                            codes[static_cast<std::size_t>(column)];
                    }
                }
                have_text = true;
            } else if (w[0] == "colours" && w.size() == 1 && have_text && !have_colours) {
                for (int row = 0; row < screen.height; ++row) {
                    if (!next_line(line)) {
                        fail("screen " + screen.name + " ends inside its colours");
                    }
                    const auto keys = bar_row(line, screen.width);
                    for (int column = 0; column < screen.width; ++column) {
                        const char key = static_cast<char>(keys[static_cast<std::size_t>(column)]);
                        // A blank can never be a key, as words() splits at it, so a colour row
                        // needs a defined key in each column, under blank text too.
                        const auto found = colours.find(key);
                        if (found == colours.end()) {
                            fail(std::string("colour key '") + key + "' is not defined");
                        }
                        screen.cells[static_cast<std::size_t>(row * screen.width + column)]
                            .attribute = found->second;
                    }
                }
                have_colours = true;
            } else if (w[0] == "end" && w.size() == 1) {
                if (!have_text) {
                    fail("screen " + screen.name + " has no text");
                }
                return screen;
            } else {
                // Also catches known words out of place, such as an area or colour line after the
                // text, or a second text section.
                fail("unexpected '" + std::string(line) + "'");
            }
        }
    }

  private:
    std::string file_;
    std::string_view rest_;
    int line_number_ = 0;
};

}  // namespace

// Gives one line per row, `height` in all; trailing blanks are dropped, and a blank row becomes an
// empty line.
std::string StoredScreen::text_utf8() const {
    std::string out;
    for (int row = 0; row < height; ++row) {
        std::string codes;
        for (int column = 0; column < width; ++column) {
            codes += static_cast<char>(cells[static_cast<std::size_t>(row * width + column)].glyph);
        }
        const std::size_t last = codes.find_last_not_of(' ');
        codes.resize(last == std::string::npos ? 0 : last + 1);
        out += cp437_to_utf8(codes);
        out += '\n';
    }
    return out;
}

void ScreenSet::add_file(std::string_view file_name, std::string_view contents) {
    Parser parser(file_name, contents);
    std::map<std::string, StoredScreen, std::less<>> added;
    std::string_view line;
    while (parser.next_line(line)) {
        const auto w = Parser::words(line);
        if (w[0] != "screen" || w.size() != 2) {
            parser.fail("expected: screen <NAME>");
        }
        // Checked before the body is parsed, so the message carries the line of the second
        // definition. Both maps are searched: `added` holds the screens of this file, which are
        // not in the set yet.
        if (screens_.count(w[1]) != 0 || added.count(w[1]) != 0) {
            parser.fail("screen " + std::string(w[1]) + " is defined twice");
        }
        StoredScreen screen = parser.parse_screen(w[1]);
        added.emplace(screen.name, std::move(screen));
    }
    // Only a file that parsed as a whole adds its screens.
    screens_.merge(added);
}

// Unlike add_file, a screen already stored under the name is replaced without an error. The name
// is copied out first because the screen it belongs to is moved in the same call.
void ScreenSet::add(StoredScreen screen) {
    std::string name = screen.name;
    screens_.insert_or_assign(std::move(name), std::move(screen));
}

// The pointer leads into the map, where adding other screens does not move it; it lasts as long as
// the set keeps that screen.
const StoredScreen* ScreenSet::find(std::string_view name) const {
    const auto found = screens_.find(name);
    return found == screens_.end() ? nullptr : &found->second;
}

// Names come in the map's sorted order, not the order of the files, so the screen compiler numbers
// its arrays the same way however its inputs are listed.
std::vector<std::string> ScreenSet::names() const {
    std::vector<std::string> out;
    for (const auto& [name, screen] : screens_) {
        out.push_back(name);
    }
    return out;
}

std::string screen_request(std::string_view name) {
    std::string out(2, request_mark);
    out += name;
    out += request_end;
    return out;
}

std::vector<ScreenDriver::Event> ScreenDriver::feed(std::string_view bytes) {
    std::vector<Event> events;
    if (screens_ == nullptr) {
        // No driver loaded: a request is just characters.
        append_text(events, bytes);
        return events;
    }
    // New bytes join those held from earlier writes, so a request split anywhere is matched as if
    // it had come in one piece. `all` views held_, which must stay unchanged until the erase at
    // the end.
    held_ += bytes;
    const std::string_view all = held_;
    std::size_t text_start = 0;
    std::size_t i = 0;
    // Everything before this offset is dealt with in this call; it stays at the end unless a
    // partial request is found.
    std::size_t keep_from = all.size();
    while (i < all.size()) {
        const std::size_t mark = all.find(request_mark, i);
        if (mark == std::string_view::npos) {
            break;
        }
        std::size_t length = 0;
        const Match match = match_request(all, mark, length);
        if (match == Match::partial) {
            keep_from = mark;
            break;
        }
        if (match == Match::whole) {
            // Strips the two marks and the "/": a request of length 7 has a name of 4.
            const std::string_view name = all.substr(mark + 2, length - 3);
            if (const StoredScreen* screen = screens_->find(name)) {
                // Text before the request goes out first, so the writer has handled it by the time
                // the screen is painted over it.
                append_text(events, all.substr(text_start, mark - text_start));
                events.push_back({Event::Kind::screen, {}, screen});
                text_start = mark + length;
                i = text_start;
                continue;
            }
        }
        // Not a request (or one for a screen the set lacks): the first 0xFF is a character,
        // and a request may still begin at the next byte.
        i = mark + 1;
    }
    append_text(events, all.substr(text_start, keep_from - text_start));
    held_.erase(0, keep_from);
    return events;
}

// A request cut in two by a flush is no longer recognised: its first part has gone out as text,
// and the rest arrives without its marks.
std::vector<ScreenDriver::Event> ScreenDriver::flush() {
    std::vector<Event> events;
    append_text(events, held_);
    held_.clear();
    return events;
}

// Offsets within the stored rectangle become screen positions by adding top and left. The cells
// are indexed unchecked, so there must be height * width of them, as parse_screen provides.
void ScreenDriver::paint(const StoredScreen& screen, Writer& writer) {
    for (int row = 0; row < screen.height; ++row) {
        for (int column = 0; column < screen.width; ++column) {
            writer.paint(screen.top + row, screen.left + column,
                         screen.cells[static_cast<std::size_t>(row * screen.width + column)]);
        }
    }
}

}  // namespace korva::console
