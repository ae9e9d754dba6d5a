// Dialogues on the screen model with the real screen set: which named screen the user sees at
// each question, the error screen of each refused term, the name entry's rules, and answers
// that leave text pending for the next read.
#include <string>
#include <vector>

#include "tests/screen/session.h"

namespace korva::screen::testing {
namespace {

using loan::TermCheck;
using loan::TermPrompt;
using Names = std::vector<std::string>;

struct Step {
    Names screens;  // named screens in view
    int row;        // and the question on this row
    const char* text;
};

TEST(ScreenSequence, OneCalculationThroughChoiceOneAndBack) {
    const std::string keys = "\r1\rJo\r.12\r30\rL\r100000\rN\rM\rN\rN\rY\r";
    Session s(keys);
    EXPECT_FALSE(s.run([](Console& c) { run_shell(c); }));
    const std::vector<Step> expected = {
        {{"KORVA"}, 24, "Press ENTER to start"},
        {{"KORVA2"}, 22, "Please Enter Your Selection"},
        {{"BOX", "WINDOW"}, 15, "Who is this Report Prepared for?"},
        {{"BOX", "WINDOW"}, 15, "Enter Interest Rate:"},
        {{"BOX", "WINDOW"}, 15, "Enter the Period in Years:"},
        {{"BOX", "WINDOW"}, 15, "Do you wish to enter (P)ayment or (L)oan Amount (P or L)?"},
        {{"BOX", "WINDOW"}, 15, "Enter Loan Amount:"},
        {{"KORVA5"}, 22, "Do You Wish to Change Any Variables? <Y or N>"},
        {{"KORVA5"}, 22, "Do you want output to go to Printer, Disk File or Monitor (P,D,M)?"},
        {{}, 22, "Do You Want A Complete Amortization Schedule? <  Y or N >"},
        {{}, 24, "Do You Want A Period Summary Schedule? <  Y or N >"},
        {{}, 24, "Would you like to return to the main menu? (Y or N)"},
        {{"KORVA2"}, 22, "Please Enter Your Selection"},
    };
    // The last menu is shown when the keys run out.
    std::vector<console::Grid> seen = screens_at_line_starts(s, keys);
    seen.push_back(s.screen());
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(screens_shown(seen[i]), expected[i].screens) << "step " << i;
        EXPECT_NE(row_utf8(seen[i], expected[i].row).find(expected[i].text), std::string::npos)
            << "step " << i << ": " << row_utf8(seen[i], expected[i].row);
    }
    // The title box holds the calculator's title at (3, 15).
    EXPECT_EQ(row_utf8(seen[2], 3).substr(row_utf8(seen[2], 3).find("MORTGAGE")),
              "MORTGAGE or INSTALLMENT LOAN AMORTIZATION  (Monthly)  ║");
}

struct Refusal {
    TermPrompt prompt;
    const char* typed;
    const char* screen;
    const char* valid;  // typed next, and accepted
    float value;
};

class ErrorScreens : public ::testing::TestWithParam<Refusal> {};

TEST_P(ErrorScreens, RefusedTermShowsItsScreenThenTheWindowAgain) {
    const Refusal& t = GetParam();
    const std::string keys = std::string(t.typed) + "\r\r" + t.valid + "\r";
    Session s(keys);
    float value = -1;
    ASSERT_TRUE(s.run([&](Console& c) { value = prompt_term(c, t.prompt); }));
    EXPECT_EQ(value, t.value);
    const std::vector<console::Grid> seen = screens_at_line_starts(s, keys);
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(screens_shown(seen[1]), (Names{"WINDOW", t.screen}));
    // The refused answer stays in view above the error screen; the answer to it is read at
    // the start of the row below.
    EXPECT_NE(row_utf8(seen[1], 15).find(t.typed), std::string::npos) << row_utf8(seen[1], 15);
    EXPECT_EQ(seen[1].cursor_row, 16);
    EXPECT_EQ(seen[1].cursor_column, 0);
    EXPECT_EQ(screens_shown(seen[2]), (Names{"WINDOW"}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorScreens,
    ::testing::Values(Refusal{TermPrompt::amount, "0", "ERRAMT2", "5000", 5000},
                      Refusal{TermPrompt::amount, "-5", "ERRAMT2", "0.5", 0.5F},
                      Refusal{TermPrompt::amount, "999999.99", "ERRAMT2", "999999.9", 999999.9F},
                      Refusal{TermPrompt::amount, "998.99", "ERRAMT", "999", 999},
                      Refusal{TermPrompt::rate, "0.5", "ERRINT", ".35", .35F},
                      Refusal{TermPrompt::rate, "35.5", "ERRINT", "35", 35},
                      Refusal{TermPrompt::rate, "-1", "ERRINT", "1", 1},
                      Refusal{TermPrompt::years, "40.5", "ERRPERM", "40", 40},
                      Refusal{TermPrompt::weeks, "1041", "ERRPERW", "1040", 1040},
                      Refusal{TermPrompt::days, "0", "ERRPERW", "30", 30},
                      Refusal{TermPrompt::principal_payment, "0", "ERRPAY", "500000", 500000},
                      Refusal{TermPrompt::new_payment, "1000000", "ERRPAY", "1028.61", 1028.61F}));

struct Judgement {
    double value;
    TermCheck check;
    const char* answer;  // typed at the screen, if one is shown
    int result;
    int keys_read;
};

TEST(ValidateTerm, LimitsAndTheSmallAmountConfirmation) {
    const Judgement cases[] = {
        {.35, TermCheck::rate, "", 1, 0},         {12.5, TermCheck::rate, "", 1, 0},
        {0.36, TermCheck::rate, "\r", 0, 1},      {0.9999, TermCheck::rate, "\r", 0, 1},
        {0.5, TermCheck::amount, "", 1, 0},       {999, TermCheck::amount, "", 1, 0},
        {1, TermCheck::amount, "Y\r", 1, 2},      {998.99, TermCheck::amount, "y\r", 1, 2},
        {1, TermCheck::amount, "N\r", 0, 2},      {1, TermCheck::amount, " Y\r", 0, 3},
        {1, TermCheck::amount, "\r", 0, 1},       {40, TermCheck::period_years, "", 1, 0},
        {0.5, TermCheck::period_years, "", 1, 0}, {1040, TermCheck::period_weeks_or_days, "", 1, 0},
        {1e6, TermCheck::payment, "\r", 0, 1},
    };
    for (const Judgement& t : cases) {
        Session s(t.answer);
        int result = -1;
        ASSERT_TRUE(s.run([&](Console& c) { result = validate_term(c, t.value, t.check); }))
            << t.value << " " << static_cast<int>(t.check);
        EXPECT_EQ(result, t.result) << t.value << " " << static_cast<int>(t.check);
        EXPECT_EQ(s.host.keys_read, t.keys_read) << t.value << " " << static_cast<int>(t.check);
    }
}

// $100: no number is taken, so 0 brings up ERRAMT2, whose answer takes the '$' without waiting;
// the next attempt reads 100 from the same line, and ERRAMT then waits for a new answer.
TEST(PendingText, DollarSignBeforeTheAmount) {
    Session s("$100\rY\r");
    float value = -1;
    ASSERT_TRUE(s.run([&](Console& c) { value = prompt_term(c, TermPrompt::amount); }));
    EXPECT_EQ(value, 100);
    EXPECT_EQ(s.count("LOAN AMOUNT REFUSED"), 1);
    ASSERT_EQ(s.host.screens.size(), 7U);  // "$100", Enter, then Y and Enter at ERRAMT
    EXPECT_EQ(screens_shown(s.host.screens[5]), (Names{"WINDOW", "ERRAMT"}));
}

// While an error screen waits for its answer the cursor is hidden, wherever a refusal comes
// from; the prompt after it has its cursor again.
TEST(ErrorScreens, HideTheCursorWhileTheyWait) {
    struct Case {
        const char* keys;
        TermPrompt prompt;
        const char* screen;
    };
    const Case cases[] = {
        {"0\rx\r.05\r", TermPrompt::rate, "ERRINT"},     // out of limits
        {"5\rn\r5000\r", TermPrompt::amount, "ERRAMT"},  // the small amount's confirmation
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.screen);
        Session s(k.keys);
        ASSERT_TRUE(s.run([&](Console& c) { prompt_term(c, k.prompt); }));
        ASSERT_GE(s.host.screens.size(), 4U);
        EXPECT_TRUE(s.host.screens[0].cursor_visible);  // at the prompt
        EXPECT_EQ(screens_shown(s.host.screens[2]), (Names{"WINDOW", k.screen}));
        EXPECT_FALSE(s.host.screens[2].cursor_visible);
        EXPECT_FALSE(s.host.screens[3].cursor_visible);  // the answer typed, Enter to come
        EXPECT_TRUE(s.host.screens[4].cursor_visible);   // the prompt again
    }
}

// A prompt keeps its value across attempts: an answer with no number in it is judged with the
// earlier attempt's 5, so the confirmation comes back once for each character the answers take.
TEST(PendingText, AnswerWithoutANumberKeepsTheEarlierValue) {
    Session s("5\rN\rab\rY\r");
    float value = -1;
    ASSERT_TRUE(s.run([&](Console& c) { value = prompt_term(c, TermPrompt::amount); }));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(s.count("PLEASE CONFIRM THE LOAN AMOUNT"), 4);
    EXPECT_EQ(s.count("LOAN AMOUNT REFUSED"), 0);
}

struct NameCase {
    const char* what;
    std::string keys;
    std::string name;
    int length_messages;
};

TEST(PreparedFor, LengthBackspaceAndControlCharacters) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const NameCase cases[] = {
        {"thirty", thirty + "\r", thirty, 0},
        {"thirty_one", thirty + "4\r\rOk\r", "Ok", 1},
        {"backspaced", thirty + "456\b\b\b\r", thirty, 0},
        {"smith", "Smith\b\r", "Smit", 0},
        {"tab", "Ann\t\r", "Ann", 0},  // neither kept nor shown
        {"backspace_when_empty", "\b\bAl\r", "Al", 0},
        {"empty", "\r", "", 0},
    };
    for (const NameCase& t : cases) {
        Session s(t.keys);
        std::string name = "unset";
        ASSERT_TRUE(s.run([&](Console& c) { read_prepared_for(c, name); })) << t.what;
        EXPECT_EQ(name, t.name) << t.what;
        EXPECT_EQ(s.count("The maximum number of characters permited is 30."), t.length_messages)
            << t.what;
        EXPECT_EQ(s.screen().cursor_row, 16) << t.what;
        EXPECT_EQ(s.screen().cursor_column, 0) << t.what;
    }
}

TEST(PreparedFor, LengthMessageAtRowsTwentyTwoAndTwentyThree) {
    Session s(std::string(31, 'x') + "\r");
    EXPECT_FALSE(s.run([](Console& c) {
        std::string name;
        read_prepared_for(c, name);
    }));
    EXPECT_EQ(row_utf8(s.screen(), 22),
              "               The maximum number of characters permited is 30.");
    EXPECT_EQ(row_utf8(s.screen(), 23), "                       Please hit [ENTER] to continue");
}

struct SelectionCase {
    const char* what;
    const char* keys;
    bool ends;  // the program ends by itself with these keys
    int incorrect;
    const char* title;  // a calculator's title in view when the keys run out, if any
};

TEST(Selection, OnlyTheFirstCharacterCounts) {
    const SelectionCase cases[] = {
        {"six_and_one", "\r61\r", true, 0, nullptr},
        {"seven_zero_letter", "\r7\r0\rq\r6\r", true, 3, nullptr},
        {"enter_alone", "\r\r6\r", true, 1, nullptr},
        {"blank_then_three", "\r 3\r", false, 1, "DAILY NOTE  --  INTEREST CALCULATOR"},
        {"title_line_rest", "\r5\r", false, 0, "(Weekly)"},
        {"title_rest_pending", "x4\r", false, 0, "(Monthly)"},
    };
    for (const SelectionCase& t : cases) {
        Session s(t.keys);
        EXPECT_EQ(s.run([](Console& c) { run_shell(c); }), t.ends) << t.what;
        EXPECT_EQ(s.count("You have entered an incorrect selection number !!"), t.incorrect)
            << t.what;
        if (t.title != nullptr) {
            EXPECT_NE(row_utf8(s.screen(), 3).find(t.title), std::string::npos)
                << t.what << ": " << row_utf8(s.screen(), 3);
        }
    }
}

TEST(ReturnQuestion, OnlyYesGoesBackToTheMenu) {
    // A daily note to the monitor, then the return question.
    const std::string note = "3\rJo\r1000\r.12\r30\rM\r\r";
    for (const auto& [answer, menus] :
         std::vector<std::pair<std::string, int>>{{"Y\r", 2}, {"y\r", 2}, {"N\r", 1}, {"\r", 1}}) {
        Session s("\r" + note + answer + "6\r");
        EXPECT_TRUE(s.run([](Console& c) { run_shell(c); }));
        EXPECT_EQ(s.count("Please Enter Your Selection"), menus) << answer;
    }
}

TEST(ChangeMenu, WrongLetterAsksAgain) {
    Session s("Jo\r.12\r30\rL\r100000\rY\rx\r\rc\r15\r");
    EXPECT_FALSE(s.run([](Console& c) { run_calculation(c, '1'); }));
    EXPECT_EQ(s.count("You have made an incorrect selection <a-d only>"), 1);
    EXPECT_EQ(s.count("Hit Return to try again."), 1);
    EXPECT_TRUE(shows(s.screen(), "KORVA5"));
    EXPECT_NE(row_utf8(s.screen(), 11).find("Number of Payments:       180"), std::string::npos);
}

using OutputAnswers = InTempDir;

// The rest of the output answer stays pending: the next one-character read takes the word's
// second letter without waiting.
TEST_F(OutputAnswers, WholeWordsAnswerTheNextQuestionToo) {
    {
        Session s("Jo\r1000\r.12\r30\rDisk\r");  // the pause takes the i
        EXPECT_TRUE(s.run([](Console& c) { run_calculation(c, '3'); }));
        EXPECT_NE(read_report().find("Daily Note -- Interest Calculator"), std::string::npos);
    }
    {
        Session s("Jo\r1000\r.12\r300\rMonitor\r");  // the schedule question takes the o
        EXPECT_TRUE(s.run([](Console& c) { run_calculation(c, '4'); }));
        EXPECT_EQ(s.count("Tot. Pay't"), 0);
        EXPECT_EQ(s.count("PRESS RETURN TO CONTINUE"), 0);
    }
    {
        // The schedule question takes the o, the period summary question the n.
        Session s("Jo\r10000\r.12\r52\rMonitor\r");
        EXPECT_TRUE(s.run([](Console& c) { run_calculation(c, '2'); }));
        EXPECT_EQ(s.count("Wk. No."), 0);
        EXPECT_EQ(s.count("Enter the Starting Payment Number"), 0);
    }
}

}  // namespace
}  // namespace korva::screen::testing
