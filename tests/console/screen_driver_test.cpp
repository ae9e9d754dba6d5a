// The named-screen driver: requests found in console output (whole, split over writes, or
// not requests at all), painting full and partial screens, and the screen file parser.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen_driver.h"
#include "tests/support/screen_expect.h"
#include "tests/support/scripted_host.h"

namespace korva::screen_files {
std::vector<std::pair<std::string_view, std::string_view>> demo_screens();
console::ScreenSet demo_compiled_screens();
}  // namespace korva::screen_files

namespace korva::console {
namespace {

using testing::row_utf8;

ScreenSet demo_set() {
    ScreenSet set;
    for (const auto& [name, contents] : screen_files::demo_screens()) {
        set.add_file(name, contents);
    }
    return set;
}

std::string repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// What the driver made of a run of writes: the text in order, with "[NAME]" where a screen
// was requested.
std::string events_of(ScreenDriver& driver, const std::vector<std::string>& writes) {
    std::string out;
    auto take = [&out](const std::vector<ScreenDriver::Event>& events) {
        for (const auto& event : events) {
            if (event.kind == ScreenDriver::Event::Kind::text) {
                out += event.text;
            } else {
                out += "[" + event.screen->name + "]";
            }
        }
    };
    for (const auto& write : writes) {
        take(driver.feed(write));
    }
    take(driver.flush());
    return out;
}

TEST(ScreenDriver, EmbeddedFilesParse) {
    const auto files = screen_files::demo_screens();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].first, "demo_full.scr");
    EXPECT_EQ(files[1].first, "demo_window.scr");
    EXPECT_EQ(demo_set().names(), (std::vector<std::string>{"DEMO", "DEMOWIN"}));
}

// The set compiled at build time is the one the files give when parsed: every screen, its
// rectangle and every cell.
TEST(ScreenDriver, CompiledSetHoldsTheScreensOfItsFiles) {
    const ScreenSet parsed = demo_set();
    const ScreenSet compiled = screen_files::demo_compiled_screens();
    ASSERT_EQ(compiled.names(), parsed.names());
    for (const std::string& name : parsed.names()) {
        const StoredScreen& want = *parsed.find(name);
        const StoredScreen& got = *compiled.find(name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ((std::vector<int>{got.top, got.left, got.height, got.width}),
                  (std::vector<int>{want.top, want.left, want.height, want.width}))
            << name;
        EXPECT_EQ(got.cells, want.cells) << name;
        EXPECT_EQ(got.text_utf8(), want.text_utf8()) << name;
    }
}

TEST(ScreenDriver, FullScreenReplacesEveryCellAndKeepsTheCursor) {
    const ScreenSet set = demo_set();
    ScriptedHost host;
    Console console(host, &set);
    for (int i = 0; i < 30; ++i) {
        console.console_write("old text that must vanish\n");
    }
    console.set_cursor(7, 33);
    console.console_write(screen_request("DEMO"));
    console.console_write("X");

    const Grid& grid = console.grid();
    EXPECT_EQ(row_utf8(grid, 0), "╔" + repeat("═", 78) + "╗");
    EXPECT_EQ(row_utf8(grid, 2),
              "║" + std::string(29, ' ') + "DEMONSTRATION SCREEN" + std::string(29, ' ') + "║");
    EXPECT_EQ(grid.at(4, 19).glyph, ' ');
    EXPECT_EQ(grid.at(4, 20).glyph, 0xB0);  // the shades, light to full
    EXPECT_EQ(grid.at(4, 59).glyph, 0xDB);
    EXPECT_EQ(grid.at(0, 0), (Cell{0xC9, 0x1F}));    // frame corner, white on blue
    EXPECT_EQ(grid.at(12, 79), (Cell{0xBA, 0x1F}));  // frame side
    EXPECT_EQ(grid.at(2, 30).attribute, 0x4E);       // the highlighted title
    EXPECT_EQ(grid.at(2, 29).attribute, default_attribute);
    EXPECT_EQ(grid.at(12, 40), (Cell{' ', default_attribute}));
    // The request did not move the cursor: the program's text lands where it stood.
    EXPECT_EQ(grid.at(7, 33).glyph, 'X');
    EXPECT_EQ(grid.cursor_row, 7);
    EXPECT_EQ(grid.cursor_column, 34);
    for (int row = 0; row < screen_rows; ++row) {
        EXPECT_EQ(row_utf8(grid, row).find("old"), std::string::npos) << "row " << row;
    }
}

TEST(ScreenDriver, PartialScreenCoversOnlyItsArea) {
    const ScreenSet set = demo_set();
    ScriptedHost host;
    Console console(host, &set);
    for (int row = 0; row < screen_rows; ++row) {
        console.set_cursor(row, 0);
        // The bottom row one short, so that the screen does not scroll.
        console.console_write(
            std::string(row < screen_rows - 1 ? 80 : 79, static_cast<char>('a' + row)));
    }
    console.set_cursor(15, 10);
    const Grid before = console.grid();
    console.console_write(screen_request("DEMOWIN"));
    const Grid& after = console.grid();

    EXPECT_EQ(after.cursor_row, 15);
    EXPECT_EQ(after.cursor_column, 10);
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const bool inside = row >= 10 && row < 14 && column >= 20 && column < 50;
            if (inside) {
                EXPECT_EQ(after.at(row, column).attribute, 0x70) << row << "," << column;
            } else {
                EXPECT_EQ(after.at(row, column), before.at(row, column)) << row << "," << column;
            }
        }
    }
    EXPECT_EQ(row_utf8(after, 10),
              std::string(20, 'k') + "┌" + repeat("─", 28) + "┐" + std::string(30, 'k'));
    EXPECT_EQ(row_utf8(after, 11),
              std::string(20, 'l') + "│ Enter the amount:          │" + std::string(30, 'l'));
}

TEST(ScreenDriver, RequestSplitOverWritesIsStillARequest) {
    const ScreenSet set = demo_set();
    const std::string stream = "ab" + screen_request("DEMOWIN") + "cd";
    // Every way of cutting the stream in two, and byte by byte.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        ScreenDriver driver(&set);
        EXPECT_EQ(events_of(driver, {stream.substr(0, cut), stream.substr(cut)}), "ab[DEMOWIN]cd")
            << "cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (char c : stream) {
        bytes.emplace_back(1, c);
    }
    ScreenDriver driver(&set);
    EXPECT_EQ(events_of(driver, bytes), "ab[DEMOWIN]cd");

    // Through the console too: the screen is painted once the request is complete.
    ScriptedHost host;
    Console console(host, &set);
    console.console_write("\xFF");
    console.console_write(
        "\xFF"
        "DEMO");
    console.console_write("WIN/");
    EXPECT_EQ(console.grid().at(10, 20).glyph, 0xDA);
    EXPECT_EQ(row_utf8(console.grid(), 0), "");
}

TEST(ScreenDriver, BytesThatAreNoRequestComeBackUnchanged) {
    const ScreenSet set = demo_set();
    const std::string ff = "\xFF";
    const struct {
        std::vector<std::string> writes;
        std::string expected;
    } cases[] = {
        {{ff + ff + "NOSUCH/"}, ff + ff + "NOSUCH/"},        // unknown name
        {{ff + ff + "demo/"}, ff + ff + "demo/"},            // not capitals
        {{ff + ff + "/"}, ff + ff + "/"},                    // no name
        {{ff + ff + "DEMO"}, ff + ff + "DEMO"},              // never completed
        {{ff + ff + "DEMOWIN12/"}, ff + ff + "DEMOWIN12/"},  // name too long
        {{ff + "DEMO/"}, ff + "DEMO/"},                      // one mark only
        {{ff + ff + ff + "DEMO/x"}, ff + "[DEMO]x"},         // a mark too many
        {{ff + ff + "NOSUCH", "/" + ff + ff + "DEMO/"}, ff + ff + "NOSUCH/[DEMO]"},
        {{"plain text, no marks"}, "plain text, no marks"},
    };
    for (const auto& c : cases) {
        ScreenDriver driver(&set);
        EXPECT_EQ(events_of(driver, c.writes), c.expected) << c.expected;
    }

    // A stray mark holds back no more than a request could be: once the name is too long,
    // everything comes back at once, without waiting for a flush.
    ScreenDriver driver(&set);
    EXPECT_TRUE(driver.feed(ff + ff + "ABCDEFGH").empty());
    const auto released = driver.feed("I");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].text, ff + ff + "ABCDEFGHI");

    // Without screens, a request shows as the characters it is, on the console as well.
    ScriptedHost host;
    Console console(host);
    console.console_write(screen_request("DEMO"));
    EXPECT_EQ(row_utf8(console.grid(), 0), "\u00A0\u00A0DEMO/");
}

TEST(ScreenDriver, TextForTranscriptsTrimsEachRow) {
    ScreenSet set;
    set.add_file("t.scr", "screen T1\narea 3 4 3 6\ntext\n|ab    |\n|      |\n|  ═ c |\nend\n");
    const StoredScreen* screen = set.find("T1");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->top, 3);
    EXPECT_EQ(screen->left, 4);
    EXPECT_EQ(screen->text_utf8(), "ab\n\n  ═ c\n");
}

TEST(ScreenFile, MalformedFilesAreRefusedWithFileAndLine) {
    const std::string head = "# comment\nscreen BAD\narea 0 0 2 3\n";
    const struct {
        std::string contents;
        std::string where;  // file:line that the message must start with
        std::string what;   // and a word of the reason
    } cases[] = {
        {head + "text\n|abc|\n|ab|\nend\n", "bad.scr:6:", "2 characters"},
        {head + "text\n|abc|\n|abc\nend\n", "bad.scr:6:", "'|'"},
        {head + "text\n|abc|\n|a€c|\nend\n", "bad.scr:6:", "code page 437"},
        {head + "text\n|abc|\n|abc|\ncolours\n|..x|\n|...|\nend\n", "bad.scr:8:", "'x'"},
        {head + "text\n|abc|\n|abc|\n", "bad.scr:6:", "no 'end'"},
        {head + "text\n|abc|\n", "bad.scr:5:", "inside its text"},
        {head + "end\n", "bad.scr:4:", "no text"},
        {"screen BAD\narea 20 0 6 80\n", "bad.scr:2:", "does not fit"},
        {"screen BAD\narea 2147483647 0 1 1\ntext\n|a|\nend\n", "bad.scr:2:", "does not fit"},
        {"screen BAD\narea 0 2147483647 1 1\ntext\n|a|\nend\n", "bad.scr:2:", "does not fit"},
        {"screen BAD\narea 0 0 x 80\n", "bad.scr:2:", "not a number"},
        {"screen BAD\ncolour xy 1F\n", "bad.scr:2:", "colour"},
        {"screen bad\n", "bad.scr:1:", "capitals"},
        {"screen TOOLONGNAME\n", "bad.scr:1:", "capitals"},
        {"text\n", "bad.scr:1:", "screen"},
        {"screen A\narea 0 0 1 1\ntext\n|a|\nend\nscreen A\n", "bad.scr:6:", "twice"},
    };
    for (const auto& c : cases) {
        ScreenSet set;
        try {
            set.add_file("bad.scr", c.contents);
            ADD_FAILURE() << "accepted:\n" << c.contents;
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
        }
        EXPECT_TRUE(set.names().empty()) << "a refused file added screens";
    }

    // A name already held by the set is refused too, and the set keeps what it had.
    ScreenSet set = demo_set();
    EXPECT_THROW(set.add_file("again.scr", "screen DEMO\narea 0 0 1 1\ntext\n|a|\nend\n"),
                 std::runtime_error);
    EXPECT_EQ(set.find("DEMO")->height, screen_rows);
}

TEST(ScreenFile, AcceptsCrLfCommentsAndCaseOfHex) {
    ScreenSet set;
    set.add_file("ok.scr",
                 "screen OK\r\n  area 1 2 1 3  \r\ncolour . 1f\r\ncolour k 4E\r\ntext\r\n"
                 "# between rows\r\n|a|b|\r\ncolours\r\n|.k.|\r\nend\r\n");
    const StoredScreen* screen = set.find("OK");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->cells.size(), 3u);
    EXPECT_EQ(screen->cells[0], (Cell{'a', 0x1F}));
    EXPECT_EQ(screen->cells[1], (Cell{'|', 0x4E}));
    EXPECT_EQ(screen->cells[2], (Cell{'b', 0x1F}));
}

}  // namespace
}  // namespace korva::console
