// The one UTF-8 decoder, as keys, screen files and lp's messages all meet it: strict about
// leads, continuation bytes, overlong forms, surrogates and the range.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "console/cp437.h"
#include "console/screen_driver.h"
#include "console/utf8.h"

namespace korva::console {
namespace {

using Kind = Utf8Step::Kind;

TEST(Utf8, DecodesStrictly) {
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
        char32_t character;
        std::size_t length;
    };
    const Case cases[] = {
        {"ascii", "a", Kind::character, 'a', 1},
        {"two bytes", "\xC3\xA9x", Kind::character, 0xE9, 2},
        {"three bytes", "\xE2\x95\x94", Kind::character, 0x2554, 3},
        {"four bytes", "\xF0\x9F\x98\x80", Kind::character, 0x1F600, 4},
        {"stray continuation", "\x80", Kind::invalid, 0, 1},
        {"impossible lead", "\xFF", Kind::invalid, 0, 1},
        {"overlong lead", "\xC0\xAF", Kind::invalid, 0, 1},
        {"bad continuation", "\xC3(", Kind::invalid, 0, 1},
        {"broken after two", "\xE2\x95z", Kind::invalid, 0, 2},
        {"overlong three", "\xE0\x80\xAF", Kind::invalid, 0, 3},
        {"surrogate", "\xED\xA0\x80", Kind::invalid, 0, 3},
        {"beyond the range", "\xF4\x90\x80\x80", Kind::invalid, 0, 4},
        {"incomplete", "\xE2\x95", Kind::incomplete, 0, 2},
    };
    for (const Case& c : cases) {
        const Utf8Step step = decode_utf8(c.bytes);
        EXPECT_EQ(step.kind, c.kind) << c.name;
        EXPECT_EQ(step.length, c.length) << c.name;
        if (c.kind == Kind::character) {
            EXPECT_EQ(step.character, c.character) << c.name;
        }
    }
}

// A bad continuation byte is no part of a character: it neither changes the character before
// it nor hides the one it is.
TEST(Utf8, TextFromOtherProgramsShowsEachBrokenSequenceAsOneMark) {
    EXPECT_EQ(utf8_to_cp437("J\xC3\xBCrg"), "J\x81rg");
    EXPECT_EQ(utf8_to_cp437("a\xC3(b"), "a?(b");
    EXPECT_EQ(utf8_to_cp437("\xE2\x95z\xC0\x80\x80"), "?z???");
    EXPECT_EQ(utf8_to_cp437("end\xE2\x95"), "end?");
    EXPECT_EQ(utf8_to_cp437("\xE2\x82\xAC"), "?");  // no euro sign in code page 437
}

TEST(Utf8, ScreenFileRowsMustBeStrictUtf8) {
    for (const std::string row : {"|\xC3(|", "|\xE0\x80\xA0|", "|\xC3|"}) {
        ScreenSet set;
        EXPECT_THROW(set.add_file("bad.scr", "screen BAD\narea 0 0 1 1\ntext\n" + row + "\nend\n"),
                     std::runtime_error)
            << row;
    }
    ScreenSet set;
    set.add_file("good.scr", "screen GOOD\narea 0 0 1 1\ntext\n|\xE2\x95\x94|\nend\n");
    EXPECT_EQ(set.find("GOOD")->cells[0].glyph, 0xC9);
}

}  // namespace
}  // namespace korva::console
