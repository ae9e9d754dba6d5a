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
        {"Payment 123.45", "Payment 123.45"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(as_ascii(c.utf8), c.ascii) << c.utf8;
    }
}

}  // namespace
}  // namespace korva::console
