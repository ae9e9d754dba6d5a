// The console services on a scripted host: line input with its pending rest, the echo of keys,
// the date stamp, the screen operations and the transcript.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "tests/support/screen_expect.h"
#include "tests/support/scripted_host.h"

namespace korva::console {
namespace {

using korva::testing::rows_are;

// The members' order matters: host is declared first, so it is built before the console that is
// constructed on it and destroyed after it. Each test gets a fresh pair, so no pending input,
// cursor position or script carries over.
struct ConsoleTest : ::testing::Test {
    ScriptedHost host;
    Console console{host};
};

TEST_F(ConsoleTest, ARestOfTheLineIsReadWithoutWaiting) {
    host.type("1 2\r");
    char first = 0;
    char second = 0;
    EXPECT_EQ(console.console_scan("%c", &first), 1);
    EXPECT_EQ(first, '1');
    // The first read has already consumed the whole line through Enter, so an unchanged count
    // below shows that the second answer came from the pending rest.
    const int keys_after_line = host.keys_read;
    // Even with %c the blank between the answers is skipped: the rest is " 2", and '2' is what
    // arrives.
    EXPECT_EQ(console.console_scan("%c", &second), 1);
    EXPECT_EQ(second, '2');
    EXPECT_EQ(host.keys_read, keys_after_line);
    // The line is used up: the next read waits for keys, and the script has none.
    EXPECT_THROW(console.console_scan("%c", &second), InputEnded);
}

TEST_F(ConsoleTest, AnUntakenAnswerStaysPendingForOtherFormats) {
    host.type("$100\r");
    float value = 0;
    char answer = 0;
    // A mismatch returns 0, unlike the -1 of an empty or abandoned line, and leaves both the
    // target and the '$' untouched.
    EXPECT_EQ(console.console_scan("%f", &value), 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(console.console_scan("%c", &answer), 1);
    EXPECT_EQ(answer, '$');
    EXPECT_EQ(console.console_scan("%f", &value), 1);
    EXPECT_EQ(value, 100.0f);
    EXPECT_THROW(console.console_scan("%c", &answer), InputEnded);
}

TEST_F(ConsoleTest, EmptyLineAndEndOfInputAssignNothing) {
    // The literals are split because a hex escape takes every hex digit that follows: "\x1a7"
    // would be read as one escape, not Ctrl-Z and then '7'.
    host.type(
        "\r"
        "12\x1a"
        "7\r");
    // The targets of %d here are 16 bits wide, unlike the int that the standard scanf expects. The
    // starting 5 shows whether a failed read wrote anything.
    std::int16_t value = 5;
    EXPECT_EQ(console.console_scan("%d", &value), -1);  // the empty line
    EXPECT_EQ(console.console_scan("%d", &value), -1);  // "12" abandoned by Ctrl-Z
    EXPECT_EQ(value, 5);
    EXPECT_EQ(console.console_scan("%d", &value), 1);
    EXPECT_EQ(value, 7) << "the abandoned 12 was kept";
}

TEST_F(ConsoleTest, DroppedPendingInputWaitsForANewLine) {
    host.type("19863\r4\r");
    std::int16_t year = 0;
    // The width splits the answer: %4d takes 1986 and leaves "3" pending. Without the drop below,
    // the next read would return that 3 instead of waiting for the 4.
    EXPECT_EQ(console.console_scan("%4d", &year), 1);
    EXPECT_EQ(year, 1986);
    console.drop_pending_input();
    EXPECT_EQ(console.console_scan("%2d", &year), 1);
    EXPECT_EQ(year, 4);
}

TEST_F(ConsoleTest, TypedLineIsEchoedAndEditedWhereTheCursorStands) {
    host.type("12x\b\b3\t4\r");
    console.set_cursor(3, 20);
    console.console_write("Amount: ");
    float value = 0;
    EXPECT_EQ(console.console_scan("%f", &value), 1);
    EXPECT_EQ(value, 13.0f);
    EXPECT_TRUE(rows_are(console.grid(), 3, {std::string(20, ' ') + "Amount: 13  4"}));
    EXPECT_EQ(console.grid().cursor_row, 4);  // Enter: start of the next row
    EXPECT_EQ(console.grid().cursor_column, 0);
    // "\t4" less its tab is what the next read takes, without a key.
    const int keys_after_line = host.keys_read;
    EXPECT_EQ(console.console_scan("%f", &value), 1);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(host.keys_read, keys_after_line);
}

TEST_F(ConsoleTest, LineHoldsAtMost511Characters) {
    host.type(std::string(600, 'a') + "b\r");
    char first = 0;
    EXPECT_EQ(console.console_scan("%c", &first), 1);
    const int keys_after_line = host.keys_read;
    for (int rest = 0; rest < 510; ++rest) {
        char c = 0;
        ASSERT_EQ(console.console_scan("%c", &c), 1);
        ASSERT_EQ(c, 'a') << rest;
    }
    EXPECT_EQ(host.keys_read, keys_after_line);
    EXPECT_THROW(console.console_scan("%c", &first), InputEnded) << "more than 511 were kept";
    // 511 echoed: six full rows and 31 columns of the seventh, then Enter.
    EXPECT_TRUE(rows_are(console.grid(), 5, {std::string(80, 'a'), std::string(31, 'a')}));
    EXPECT_EQ(console.grid().cursor_row, 7);
}

TEST_F(ConsoleTest, InputEndsAndInterruptsAsTheScriptSays) {
    host.type("a\x1b");  // a trailing ESC is a key of its own, and then the script has run out
    EXPECT_THROW(console.read_text_line(), InputEnded);
    EXPECT_TRUE(rows_are(console.grid(), 0, {"a"}));
    host.type("\x03");
    try {
        console.read_text_line();
        FAIL() << "Ctrl-C did not interrupt";
    } catch (const Interrupted& interrupted) {
        EXPECT_EQ(interrupted.signal, SIGINT);
    }
}

TEST_F(ConsoleTest, HeldOutputReachesTheScreenBeforeAKeyIsRead) {
    host.keep_screens = true;
    host.type("\r");
    console.console_write("A\xFF");  // might begin a screen request
    char c = 0;
    console.console_scan("%c", &c);
    // One key was read, so one screen was kept. It must already show the held \xFF, displayed as a
    // no-break space.
    ASSERT_EQ(host.screens.size(), 1u);
    EXPECT_TRUE(rows_are(host.screens[0], 0, {"A\u00a0"}));
}

// A screen request in the program's own text is obeyed; the same bytes in a value it shows
// (a typed name) are shown as characters.
TEST(ScreenRequests, OnlyTheProgramsOwnTextIsObeyed) {
    ScreenSet screens;
    screens.add_file("test.scr", "screen BOX\narea 0 10 1 3\ntext\n|###|\nend\n");
    ScriptedHost host;
    Console console(host, &screens);
    const std::string request = screen_request("BOX");
    console.console_printf("%s", request.c_str());
    EXPECT_TRUE(rows_are(console.grid(), 0, {"\u00a0\u00a0BOX/"}));
    console.console_write(request);
    EXPECT_TRUE(rows_are(console.grid(), 0, {"\u00a0\u00a0BOX/    ###"}));
    EXPECT_EQ(console.grid().cursor_column, 6);
}

TEST_F(ConsoleTest, ScreenOperations) {
    console.console_printf("%9.2f|%s", 0.125, "x");
    EXPECT_TRUE(rows_are(console.grid(), 0, {"     0.13|x"}));
    console.set_cursor(2, 7);
    console.clear_screen();
    EXPECT_TRUE(rows_are(console.grid(), 0, {""}));
    EXPECT_EQ(console.grid().cursor_row, 2);
    EXPECT_EQ(console.grid().cursor_column, 7);
    console.console_write("abcdef");
    console.set_cursor(2, 9);
    console.clear_to_end_of_line();
    EXPECT_TRUE(rows_are(console.grid(), 2, {"       ab"}));
    console.cursor_off();
    EXPECT_FALSE(console.grid().cursor_visible);
    console.cursor_on();
    EXPECT_TRUE(console.grid().cursor_visible);
    try {
        console.exit_program(3);
        FAIL() << "exit_program returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
    }
}

TEST(DateStamp, MonthDayYear) {
    struct Case {
        int year, month, day;
        const char* stamp;
    };
    // A day of every month: the months before October carry a blank for their leading zero.
    const Case cases[] = {
        {2027, 1, 4, " 1-04-27"},  {2024, 2, 29, " 2-29-24"}, {2005, 3, 4, " 3-04-05"},
        {2026, 4, 30, " 4-30-26"}, {2026, 5, 1, " 5-01-26"},  {2026, 6, 15, " 6-15-26"},
        {2026, 7, 31, " 7-31-26"}, {2026, 8, 9, " 8-09-26"},  {2026, 9, 30, " 9-30-26"},
        {2026, 10, 1, "10-01-26"}, {1989, 11, 5, "11-05-89"}, {2000, 12, 31, "12-31-00"},
        {2100, 1, 1, " 1-01-00"}};
    for (const Case& c : cases) {
        ScriptedHost host;
        host.set_today(c.year, c.month, c.day);
        const Console console(host);
        EXPECT_EQ(console.date_stamp(), c.stamp);
        EXPECT_EQ(format_date_stamp(c.year, c.month, c.day), c.stamp);
    }
    ScriptedHost host;  // the scripted day unless a test says otherwise
    EXPECT_EQ(Console(host).date_stamp(), "11-05-89");
}

TEST(Transcript, IsThePlainTextOfEverythingWrittenInOrder) {
    ScreenSet screens;
    screens.add_file("test.scr", "screen BOX\narea 10 10 2 5\ntext\n|╔═══╗|\n|╚═══╝|\nend\n");
    ScriptedHost host(
        "7\b8\r"
        "q\r");
    host.set_transcript(true);
    Console console(host, &screens);
    console.console_write("ab\r\ncd");
    console.set_cursor(10, 0);
    console.console_write("x");
    console.set_cursor(10, 5);  // the same row: no new line
    console.console_write("y\t\xC9" + screen_request("BOX") + "z");
    console.clear_screen();
    console.console_write("N: ");
    float value = 0;
    console.console_scan("%f", &value);
    console.read_text_line();
    EXPECT_EQ(value, 8.0f);
    EXPECT_EQ(host.transcript_text, "ab\ncd\nxy\t╔\n╔═══╗\n╚═══╝\nz\nN: 7\b \b8\nq");
}

}  // namespace
}  // namespace korva::console
