// The ASCII stand-ins a terminal without UTF-8 gets: readable, never '?' where a fair one exists.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace korva::console {
namespace {

std::string as_ascii(std::string_view utf8) {
    std::string out;
    for (const char c : utf8_to_cp437(utf8)) {
        out += cp437_to_ascii(static_cast<std::uint8_t>(c));
    }
    return out;
}

TEST(Cp437Ascii, StandInsReadLikeTheGlyphs) {
    const struct {
        const char* utf8;
        const char* ascii;
    } cases[] = {
        {"╔═╗║╚╝┌─┐│└┘", "+-+|+++-+|++"},
        {"░▒▓█", "####"},
        {"→←↑↓►◄▲▼", "><^v><^v"},
        {"«»", "<>"},
        {"éèêëÉàâäåÄÅçÇ", "eeeeEaaaaAAcC"},
        {"ïîìíñÑôöòóÖüûùúÜÿ", "iiiinNooooOuuuuUy"},
        {"æÆßªº", "aAsao"},
        {"Payment 123.45", "Payment 123.45"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(as_ascii(c.utf8), c.ascii) << c.utf8;
    }
}

// A transcript for a locale without UTF-8: nothing beyond ASCII, and nothing taken for a control.
TEST(Cp437Ascii, TranscriptTextStaysReadable) {
    EXPECT_EQ(utf8_to_ascii("╔══╗\r\n║ Łódź é\t€\b ♪→ ║\n"), "+--+\r\n| Lodz e\t?\b ?> |\n");
    EXPECT_EQ(utf8_to_ascii("a\xC3(\xE2\x95"), "a?(?");
}

// What code page 437 lacks reaches the screen and the reports as a letter a reader knows, never
// as nothing; what it has stays itself, and a control's glyph never turns into the control.
TEST(Cp437StandIn, KeepsEveryCharacterVisible) {
    const struct {
        const char* utf8;
        const char* cp437;
    } cases[] = {
        {"Łukasz Wałęsa", "Lukasz Walesa"},
        {"Ș ș Ț ț Ő ű Č ř Ħ ı Ŀ Đ ø", "S s T t O u C r H i L D o"},
        {"Ắ ệ ỹ ẞ", "A e y ?"},                // Vietnamese letters; the capital sharp s
        {"José Müller", "Jos\x82 M\x81ller"},  // code page 437 has these
        {"€ “a” ☃ Ж ∂", "? ?a? ? ? ?"},        // no fair stand-in
        {"→♪⌂", ">??"},                        // glyphs of 0x1A, 0x0D and 0x7F
    };
    for (const auto& c : cases) {
        std::string got;
        std::size_t i = 0;
        const std::string_view utf8 = c.utf8;
        while (i < utf8.size()) {
            const Utf8Step step = decode_utf8(utf8.substr(i));
            got += static_cast<char>(cp437_stand_in(step.character));
            i += step.length;
        }
        EXPECT_EQ(got, c.cp437) << c.utf8;
    }
    // Text from other programs (what lp says) takes the same stand-ins.
    EXPECT_EQ(utf8_to_cp437("Łódź €"),
              "L\xA2"
              "dz ?");
}

}  // namespace
}  // namespace korva::console
