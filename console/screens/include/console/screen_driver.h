// The named-screen driver: a layer of console output that recognises the request 0xFF 0xFF,
// a name in capitals and "/" in the bytes written to the console, and paints the stored
// screen of that name through the writer. A full screen replaces every cell; a partial one
// (an input window, an error box) covers only its own rectangle. The request never moves the
// cursor. A name the set does not hold, or bytes that turn out not to be a request, reach the
// screen as the ordinary characters they are.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/grid.h"
#include "console/writer.h"

namespace korva::console {

struct StoredScreen {
    std::string name;
    int top = 0;  // the rectangle the screen covers
    int left = 0;
    int height = screen_rows;
    int width = screen_columns;
    std::vector<Cell> cells;  // height * width, row by row
    // The screen's text as a person reads it, for a transcript.
    std::string text_utf8() const;
};

class ScreenSet {
  public:
    // Parses one screen file (format in console/screens/screen_file.md); throws std::runtime_error
    // with the file's name and line on a malformed file.
    void add_file(std::string_view file_name, std::string_view contents);
    const StoredScreen* find(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, StoredScreen, std::less<>> screens_;
};

// The bytes of a request: 0xFF 0xFF, the name, "/".
std::string screen_request(std::string_view name);

class ScreenDriver {
  public:
    explicit ScreenDriver(const ScreenSet* screens) : screens_(screens) {}

    // Output events the console acts on, in order.
    struct Event {
        enum class Kind { text, screen } kind;
        std::string text;                      // kind text: bytes for the writer
        const StoredScreen* screen = nullptr;  // kind screen: paint it
    };

    // Splits console output into text and screen requests. A request may arrive split over
    // several writes; bytes that might still start one are held back until it is clear.
    std::vector<Event> feed(std::string_view bytes);
    // Gives back held-back bytes as text (called before input is read).
    std::vector<Event> flush();

    static void paint(const StoredScreen& screen, Writer& writer);

  private:
    const ScreenSet* screens_;
    std::string held_;
};

}  // namespace korva::console
