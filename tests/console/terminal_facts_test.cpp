// The terminal's facts: descriptions compiled with tic into a terminfo directory of the test's
// own, read back as the renderer's facts; NO_COLOR; and the locale's UTF-8 decision, with the
// named locale installed or not.
#include "console/terminal_facts.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace korva::console {
namespace {

// Terminal types of the test's own, as a terminfo source file: one with everything, one like
// GNU screen's default (no alternate screen, eight colours), one with exactly sixteen colours
// as xterm-16color has, one that addresses the cursor in another dialect than ANSI, one with no
// colours and no cursor or autowrap switches, and one with no colours but bold and reverse.
constexpr const char* test_descriptions = R"(korva-full|a terminal with everything,
	cols#80, lines#25, colors#256, pairs#256,
	clear=\E[H\E[2J, cup=\E[%i%p1%d;%p2%dH,
	smcup=\E[?1049h, rmcup=\E[?1049l, civis=\E[?25l, cnorm=\E[?25h,
	rmam=\E[?7l, smam=\E[?7h, sgr0=\E[m,
	setaf=\E[3%p1%dm, setab=\E[4%p1%dm,
korva-noalt|no alternate screen,
	cols#80, lines#25, colors#8, pairs#64,
	clear=\E[H\E[J, cup=\E[%i%p1%d;%p2%dH, civis=\E[?25l, cnorm=\E[?25h,
	rmam=\E[?7l, smam=\E[?7h, setaf=\E[3%p1%dm, setab=\E[4%p1%dm,
korva-16color|sixteen colours,
	cols#80, lines#25, colors#16, pairs#256,
	clear=\E[H\E[2J, cup=\E[%i%p1%d;%p2%dH, setaf=\E[3%p1%dm, setab=\E[4%p1%dm,
korva-vt52|another dialect,
	cols#80, lines#24, clear=\EH\EJ, cup=\EY%p1%' '%+%c%p2%' '%+%c,
korva-mono|cursor only,
	am, cols#80, lines#25, clear=\E[H\E[J, cup=\E[%i%p1%d;%p2%dH,
korva-boldrev|no colours but bold and reverse,
	am, cols#80, lines#25, clear=\E[H\E[J, cup=\E[%i%p1%d;%p2%dH,
	bold=\E[1m, rev=\E[7m, sgr0=\E[m,
)";

class TerminalDescriptions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new korva::testing::TempFolder("korva-terminfo");
        const std::string& dir = folder_->path();
        std::ofstream(dir + "/test.src") << test_descriptions;
        const std::string command = "tic -o '" + dir + "' '" + dir + "/test.src' > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "tic could not compile the descriptions";
        const char* old = std::getenv("TERMINFO");
        old_terminfo_ = old ? new std::string(old) : nullptr;
        ::setenv("TERMINFO", dir.c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (old_terminfo_ != nullptr) {
            ::setenv("TERMINFO", old_terminfo_->c_str(), 1);
        } else {
            ::unsetenv("TERMINFO");
        }
        delete folder_;
        delete old_terminfo_;
    }
    static inline korva::testing::TempFolder* folder_ = nullptr;
    static inline std::string* old_terminfo_ = nullptr;
};

TEST_F(TerminalDescriptions, DescriptionsGiveTheFactsTheRendererDrawsBy) {
    const auto full = facts_for(read_terminal_description("korva-full"), nullptr, Charset::utf8);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->alternate_screen && full->hides_cursor && full->switches_autowrap);
    EXPECT_EQ(full->colours, Colours::sixteen);
    EXPECT_EQ(full->charset, Charset::utf8);

    const auto noalt = facts_for(read_terminal_description("korva-noalt"), "", Charset::ascii);
    ASSERT_TRUE(noalt);
    EXPECT_FALSE(noalt->alternate_screen);
    EXPECT_EQ(noalt->colours, Colours::eight) << "an empty NO_COLOR is no request";
    EXPECT_EQ(noalt->charset, Charset::ascii);

    const auto sixteen =
        facts_for(read_terminal_description("korva-16color"), nullptr, Charset::utf8);
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->colours, Colours::sixteen) << "sixteen colours are enough for sixteen";

    const auto mono = facts_for(read_terminal_description("korva-mono"), nullptr, Charset::utf8);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->colours, Colours::none);
    EXPECT_FALSE(mono->alternate_screen || mono->hides_cursor || mono->switches_autowrap);
    EXPECT_FALSE(mono->corner_safe) << "autowrap on for good, and no late wrap";
    EXPECT_FALSE(mono->bold || mono->reverse);
    // No colours, but emphasis: a vt100's bold and reverse.
    const auto boldrev =
        facts_for(read_terminal_description("korva-boldrev"), nullptr, Charset::utf8);
    ASSERT_TRUE(boldrev);
    EXPECT_EQ(boldrev->colours, Colours::none);
    EXPECT_TRUE(boldrev->bold && boldrev->reverse);
    EXPECT_FALSE(full->bold || full->reverse) << "colours show the emphasis themselves";
    // GNU screen's description: no autowrap switch, but the wrap waits for the next glyph.
    const auto screen = facts_for(read_terminal_description("screen"), nullptr, Charset::utf8);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->switches_autowrap);
    EXPECT_TRUE(screen->corner_safe);
}

TEST_F(TerminalDescriptions, TerminalsThatCannotAddressTheCursorGetNone) {
    for (const char* term :
         {"dumb", "korva-vt52", "no-such-terminal-type", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(term ? term : "(unset)");
        EXPECT_FALSE(facts_for(read_terminal_description(term), nullptr, Charset::utf8));
    }
}

TEST_F(TerminalDescriptions, NoColorTurnsColourOff) {
    const auto facts = facts_for(read_terminal_description("korva-full"), "1", Charset::utf8);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->colours, Colours::none);
    EXPECT_TRUE(facts->alternate_screen) << "nothing but colour changes";
    EXPECT_FALSE(facts->bold || facts->reverse);
}

TEST(LocaleCharset, UtfEightFromTheInstalledCodesetOrElseFromTheNames) {
    struct Case {
        const char* codeset;  // null: the named locale is not installed
        const char* lc_all;
        const char* lc_ctype;
        const char* lang;
        Charset want;
    };
    const Case cases[] = {
        {"UTF-8", nullptr, nullptr, "C.UTF-8", Charset::utf8},
        {"ANSI_X3.4-1968", nullptr, nullptr, nullptr, Charset::ascii},
        {"ISO-8859-1", nullptr, nullptr, "de_DE.UTF-8", Charset::ascii},  // installed wins
        {nullptr, nullptr, nullptr, "fi_FI.UTF-8", Charset::utf8},
        {nullptr, "", "", "pt_BR.utf8", Charset::utf8},                // empty ones are unset
        {nullptr, nullptr, "sv_SE.UTF-8@euro", "C", Charset::utf8},    // LC_CTYPE before LANG
        {nullptr, "C", "en_GB.UTF-8", "en_GB.UTF-8", Charset::ascii},  // LC_ALL rules
        {nullptr, nullptr, "UTF-8", "C", Charset::utf8},  // a codeset alone, as macOS sends it
        {nullptr, "en_US.ISO-8859-15", nullptr, nullptr, Charset::ascii},
        {nullptr, "xx_YY", nullptr, nullptr, Charset::ascii},
        {nullptr, nullptr, nullptr, nullptr, Charset::ascii},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_charset(c.codeset, c.lc_all, c.lc_ctype, c.lang), c.want)
            << (c.codeset ? c.codeset : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
            << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace korva::console
