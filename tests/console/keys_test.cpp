// The key decoder: bytes as a terminal sends them, keys as the console reads them. Every case
// is fed whole and again one byte at a time, for a terminal may deliver a key in pieces.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/line_editor.h"

namespace korva::console {
namespace {

struct KeyCase {
    const char* name;
    std::string bytes;
    std::vector<int> keys;  // after a final timeout()
    // Where the bytes one at a time are other keys: an ESC that comes alone is the escape key.
    std::optional<std::vector<int>> keys_in_pieces = std::nullopt;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<int> drain(KeyDecoder& decoder) {
    std::vector<int> keys;
    while (const auto key = decoder.next()) {
        keys.push_back(*key);
    }
    return keys;
}

// ISO-8859-1: each byte from 0x80 up is the character of that number.
const HighHalf& latin1() {
    static const HighHalf high = [] {
        HighHalf h{};
        for (int i = 0; i < 128; ++i) {
            h[i] = static_cast<char32_t>(0x80 + i);
        }
        return h;
    }();
    return high;
}

class Decoding : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Decoding, WholeAndInPieces) {
    const KeyCase& c = GetParam();
    KeyDecoder whole;
    whole.feed(c.bytes);
    whole.timeout();
    EXPECT_EQ(drain(whole), c.keys);

    KeyDecoder pieces;
    std::vector<int> keys;
    for (char byte : c.bytes) {
        pieces.feed(std::string(1, byte));
        const auto got = drain(pieces);
        keys.insert(keys.end(), got.begin(), got.end());
    }
    pieces.timeout();
    const auto got = drain(pieces);
    keys.insert(keys.end(), got.begin(), got.end());
    EXPECT_EQ(keys, c.keys_in_pieces.value_or(c.keys));
    EXPECT_FALSE(pieces.holding());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Decoding,
    ::testing::Values(
        KeyCase{"ascii", "a1 ~", {'a', '1', ' ', '~'}},
        KeyCase{"cr_lf_is_one_enter", "1\r\n2", {'1', 13, '2'}},
        KeyCase{"lf_alone_is_enter", "\n\n", {13, 13}}, KeyCase{"cr_cr_is_two", "\r\r", {13, 13}},
        KeyCase{"lf_cr_is_two", "\n\r", {13, 13}},
        KeyCase{"del_and_bs_are_backspace", "\x7f\b", {8, 8}},
        KeyCase{"controls_as_they_are", std::string("\x03\x1a\t\x01\0", 5), {3, 26, 9, 1, 0}},
        KeyCase{"utf8_to_cp437", "\xC3\xA9\xE2\x95\x94\xC2\xA0", {0x82, 0xC9, 0xFF}},
        KeyCase{
            "not_in_cp437_stands_in", "\xE2\x82\xAC\xC5\x81\xC4\x99\xC8\x98", {'?', 'L', 'e', 'S'}},
        KeyCase{"combining_mark_leaves_its_letter", "e\xCC\xA8z", {'e', 'z'}},
        KeyCase{"control_glyphs_are_not_controls",
                "\xE2\x86\x92\xE2\x99\xAA\xE2\x8C\x82x",
                {'>', '?', '?', 'x'}},
        KeyCase{"flow_control_and_quit", "a\x13\x11\x1c", {'a', 3}},
        KeyCase{"raw_high_bytes", "\xFF\x80\xFEz", {'z'}},
        KeyCase{"broken_sequence_keeps_what_follows", "\xC3(\xE2\x95z", {'(', 'z'}},
        KeyCase{"overlong_and_surrogate", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80k", {'k'}},
        KeyCase{"incomplete_at_the_end", "k\xE2\x95", {'k'}},
        // The keys that move through a typed answer or page through a report come as their
        // own codes, with or without a modifier, in CSI or SS3 form.
        KeyCase{"editing_keys",
                "\x1b[C\x1b[1;5D\x1bOC\x1bOD\x1b[3~\x1b[3;5~x",
                {key::right, key::left, key::right, key::left, key::delete_char, key::delete_char,
                 'x'}},
        KeyCase{"paging_keys",
                "\x1b[A\x1b[B\x1bOA\x1bOB\x1b[1;5A\x1b[5~\x1b[6~\x1b[5;2~\x1b[H\x1b[F\x1bOH"
                "\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
                {key::up, key::down, key::up, key::down, key::up, key::page_up, key::page_down,
                 key::page_up, key::home, key::end, key::home, key::end, key::home, key::end,
                 key::home, key::end}},
        KeyCase{"function_keys", "\x1bOP\x1b[15~\x1b[[Ay", {'y'}},
        KeyCase{"bracketed_paste", "\x1b[200~12\r\x1b[201~", {'1', '2', 13}},
        KeyCase{"alt_keys", "\x1bx\x1b\xC3\xA9q", {'q'}, std::vector<int>{27, 'x', 27, 0x82, 'q'}},
        // As without the ESC, the lead byte alone is dropped, and the keys after it are kept.
        KeyCase{"alt_with_a_broken_sequence",
                "\x1b\xC3"
                "ab",
                {'a', 'b'},
                std::vector<int>{27, 'a', 'b'}},
        KeyCase{"control_strings",
                "\x1b]0;title\x07"
                "a\x1bP1$r\x1b\\b\x1b]11;rgb:0/0/0\x1b\\c",
                {'a', 'b', 'c'}},
        KeyCase{"unfinished_control_string", "\x1b]0;ab\x1b", {}},
        KeyCase{"lone_escape", "\x1b", {27}},
        KeyCase{"escape_then_sequence", "\x1b\x1b[B", {27, key::down}},
        KeyCase{"unfinished_sequence", "a\x1b[12", {'a'}},
        KeyCase{"escape_and_enter_in_one_burst", "\x1b\r\x1b\r\n\x1b\n", {27, 13, 27, 13, 27, 13}},
        KeyCase{"mouse_reports", "\x1b[M 5\rq\x1b[M\xC3\xA9!\x1b[<0;10;5Mr\x1b[M#!", {'q', 'r'}}));

// A terminal in a single-byte locale sends one byte a character: ISO-8859-1's é is 0xE9, which
// as UTF-8 would start a sequence and take the keys after it.
TEST(KeyDecoder, ReadsASingleByteCharacterSet) {
    KeyDecoder decoder;
    decoder.read_single_byte(latin1());
    decoder.feed("Jos\xE9 M\xFCller \xA4\x85\x1b\xE9!");
    EXPECT_EQ(drain(decoder), (std::vector<int>{'J', 'o', 's', 0x82, ' ', 'M', 0x81, 'l', 'l', 'e',
                                                'r', ' ', '?', '!'}));
    HighHalf latin2{};  // ISO-8859-2: Ł at 0xA3, ę at 0xEA; 0xA0 left without a character here
    latin2[0xA3 - 0x80] = U'Ł';
    latin2[0xEA - 0x80] = U'ę';
    KeyDecoder polish;
    polish.read_single_byte(latin2);
    polish.feed("\xA3\xEA\xA0k");
    EXPECT_EQ(drain(polish), (std::vector<int>{'L', 'e', 'k'}));
}

TEST(KeyDecoder, HoldsALoneEscapeUntilTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("a\x1b");
    EXPECT_EQ(drain(decoder), std::vector<int>{'a'});
    EXPECT_TRUE(decoder.holding());
    decoder.feed("[D");  // it was an arrow after all
    EXPECT_EQ(drain(decoder), std::vector<int>{key::left});
    decoder.feed("\x1b");
    decoder.timeout();
    decoder.feed("b");
    EXPECT_EQ(drain(decoder), (std::vector<int>{27, 'b'}));
    // Escape and then a letter typed before the timeout: both keys, no Alt combination.
    decoder.feed("\x1b");
    decoder.feed("y");
    EXPECT_EQ(drain(decoder), (std::vector<int>{27, 'y'}));
}

// Over a slow link a key's bytes come apart after the ESC, and the timeout has made the ESC the
// escape key before the rest arrives: the rest is still the key's, never typed text, while a
// bracket typed after Escape stays text.
TEST(KeyDecoder, TakesTheRestOfASequenceThatCameAfterTheTimeout) {
    const struct {
        const char* name;
        std::vector<std::string> after;  // fed one by one after the timeout
        std::vector<int> keys;           // after the escape key
    } cases[] = {
        {"page_down", {"[6~"}, {key::page_down}},
        {"up_with_a_modifier", {"[1;5A"}, {key::up}},
        {"right_arrow", {"[C", "x"}, {key::right, 'x'}},
        {"in_two_pieces", {"[6", "~"}, {key::page_down}},
        {"a_bracket_then_a_name", {"[ab"}, {'[', 'a', 'b'}},
        {"a_bracket_alone", {"[", "6~"}, {'[', '6', '~'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        decoder.feed("\x1b");
        decoder.timeout();
        std::vector<int> keys = drain(decoder);
        for (const std::string& bytes : c.after) {
            decoder.feed(bytes);
            const std::vector<int> got = drain(decoder);
            keys.insert(keys.end(), got.begin(), got.end());
        }
        std::vector<int> expected{key::escape};
        expected.insert(expected.end(), c.keys.begin(), c.keys.end());
        EXPECT_EQ(keys, expected);
        EXPECT_FALSE(decoder.holding());
    }
}

// In a single-byte set an Alt combination is ESC and one byte, whatever that byte would be in
// UTF-8: Alt-Ã (Ã) leaves the © (©) after it, and Alt-é (é) waits for nothing.
TEST(KeyDecoder, AltWithAnUpperHalfByteInASingleByteSet) {
    KeyDecoder decoder;
    decoder.read_single_byte(latin1());
    decoder.feed("\xA9");
    const std::vector<int> copyright = drain(decoder);
    ASSERT_EQ(copyright.size(), 1U);
    decoder.feed("\x1b\xC3\xA9");
    EXPECT_EQ(drain(decoder), copyright);
    decoder.feed("\x1b\xE9");
    EXPECT_FALSE(decoder.holding());
    decoder.feed("k");
    EXPECT_EQ(drain(decoder), std::vector<int>{'k'});
}

}  // namespace
}  // namespace korva::console
