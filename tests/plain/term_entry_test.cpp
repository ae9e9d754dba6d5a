// Entry of the name and the loan terms: every validation kind at and around its limits with
// its exact messages, the small-amount confirmation, the name's length and control-character
// rules, and typed answers that leave text pending.
#include <cstring>
#include <string>
#include <vector>

#include "tests/plain/session.h"

namespace korva::plain::testing {
namespace {

using loan::TermCheck;
using loan::TermPrompt;

const std::string amount_messages =
    "\nYou have entered an incorrect amount."
    "\nIt must be greater than zero and less than one million."
    "\nUse no '$' or commas in the value.\n"
    "\nPlease try again.";
const std::string rate_messages =
    "\nYou have entered an incorrect interest rate."
    "\nIt must be greater than 0 and less than .35 percent."
    "\nPlease Note:  A decimal point is in front of the rate."
    "\nExample:  12.5 percent would be entered as  .1250\n"
    "\nPlease try again.";
const std::string years_messages =
    "\nYou have entered an incorrect period."
    "\nIt must be greater than zero and less than 40 years.\n"
    "\nPlease try again.";
const std::string weeks_messages =
    "\nYou have entered an incorrect period."
    "\nIt must be greater than zero and less than 1040 weeks or days.\n"
    "\nPlease try again.";
const std::string payment_messages =
    "\nYou have entered an incorrect payment amount."
    "\nIt must be greater than zero and less than the loan amount."
    "\nUse no '$' or commas in the value.\n"
    "\nPlease try again.";

std::string confirmation(const char* shown) {
    return std::string("\nYou have entered ") + shown +
           " as the Loan Amount."
           "\nIf this is not correct, you probably used a comma in the number."
           "\nPlease indicate if this is the correct amount by (Y or N) then hit enter.  ";
}

TEST(ValidateTerm, LimitsAndMessages) {
    struct Case {
        TermCheck check;
        float value;  // as typed: a 32-bit float
        int accepted;
        const std::string* messages;  // nullptr: nothing written
    };
    const Case cases[] = {
        {TermCheck::amount, 0, 0, &amount_messages},
        {TermCheck::amount, -5, 0, &amount_messages},
        {TermCheck::amount, 0.5F, 1, nullptr},  // below the confirmation band
        {TermCheck::amount, 999, 1, nullptr},
        {TermCheck::amount, 999999.9F, 1, nullptr},
        {TermCheck::amount, 999999.99F, 0, &amount_messages},  // the float one million
        {TermCheck::rate, .35F, 1, nullptr},
        {TermCheck::rate, .0001F, 1, nullptr},
        {TermCheck::rate, .36F, 0, &rate_messages},
        {TermCheck::rate, 12.5F, 0, &rate_messages},
        {TermCheck::rate, 0, 0, &rate_messages},
        {TermCheck::rate, -.1F, 0, &rate_messages},
        {TermCheck::period_years, 40, 1, nullptr},
        {TermCheck::period_years, 0.5F, 1, nullptr},
        {TermCheck::period_years, 40.5F, 0, &years_messages},
        {TermCheck::period_years, 0, 0, &years_messages},
        {TermCheck::period_years, -1, 0, &years_messages},
        {TermCheck::period_weeks_or_days, 1040, 1, nullptr},
        {TermCheck::period_weeks_or_days, 0.5F, 1, nullptr},
        {TermCheck::period_weeks_or_days, 1041, 0, &weeks_messages},
        {TermCheck::period_weeks_or_days, 1040.1F, 0, &weeks_messages},
        {TermCheck::period_weeks_or_days, 0, 0, &weeks_messages},
        {TermCheck::payment, 500000, 1, nullptr},  // whatever the loan amount: the limit is fixed
        {TermCheck::payment, 0.01F, 1, nullptr},
        {TermCheck::payment, 999999.9F, 1, nullptr},
        {TermCheck::payment, 999999.99F, 0, &payment_messages},
        {TermCheck::payment, 0, 0, &payment_messages},
        {TermCheck::payment, -1, 0, &payment_messages},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(k.check)) + " " + std::to_string(k.value));
        Session s("");
        EXPECT_EQ(validate_term(s.console, static_cast<double>(k.value), k.check), k.accepted);
        EXPECT_EQ(s.host.transcript_text, k.messages != nullptr ? *k.messages : "");
        EXPECT_EQ(s.host.keys_read, 0);
    }
}

TEST(ValidateTerm, SmallAmountsAskForConfirmation) {
    struct Case {
        float value;
        const char* shown;
        const char* answer;
        int accepted;
    };
    const Case cases[] = {
        {1, "     1.00", "Y\r", 1},       {1, "     1.00", "y\r", 1},
        {998.99F, "   998.99", "n\r", 0}, {500, "   500.00", "N\r", 0},
        {500, "   500.00", " y\r", 0},    {500, "   500.00", "\r", 0},
        {500, "   500.00", "x\r", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        Session s(k.answer);
        EXPECT_EQ(validate_term(s.console, static_cast<double>(k.value), TermCheck::amount),
                  k.accepted);
        // A refused confirmation writes nothing more than the question and the typed answer.
        EXPECT_EQ(s.host.transcript_text,
                  confirmation(k.shown) + std::string(k.answer, std::strlen(k.answer) - 1) + "\n");
    }
}

TEST(ReadPreparedFor, Names) {
    const std::string name35(35, 'n');
    struct Case {
        std::string keys;
        std::string name;
        int too_long_messages;
        int prompts;
    };
    const Case cases[] = {
        {name35 + "\r", name35, 0, 1},
        {name35 + "x\rBob\r", "Bob", 1, 2},
        {std::string(80, 'w') + "\rBob\r", "Bob", 1, 2},  // keys beyond the room are read too
        {name35 + "xy\b\b\r", name35, 0, 1},              // backspaces bring it back to 35
        {"Smith\b\r", "Smit", 0, 1},                      // a backspace takes its letter back
        {"Smitx\bh\r", "Smith", 0, 1},
        {"   \r", "   ", 0, 1},
        {"\r", "", 0, 1},  // an empty name is accepted as empty text
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        Session s(k.keys);
        s.console.set_cursor(7, 0);
        EXPECT_EQ(read_prepared_for(s.console), k.name);
        EXPECT_EQ(s.count("The maximum number of characters permited is 35."), k.too_long_messages);
        EXPECT_EQ(s.count("Who is this Report Prepared for?"), k.prompts);
        EXPECT_EQ(s.host.keys_read, static_cast<int>(k.keys.size()));
    }
}

TEST(ReadPreparedFor, WherePromptsAreWrittenAgain) {
    const std::string prompt = "        Who is this Report Prepared for?";
    // The row shows the name as it is kept, and the cursor waits at its start for the next
    // prompt's line feeds.
    Session same_row("Smithson\b\b\r");
    same_row.console.set_cursor(7, 0);
    EXPECT_EQ(read_prepared_for(same_row.console), "Smiths");
    EXPECT_TRUE(rows_are(same_row.screen(), 7, {prompt + "  Smiths", ""}));
    EXPECT_EQ(same_row.screen().cursor_row, 7);
    EXPECT_EQ(same_row.screen().cursor_column, 0);

    // After the length message, at column 0 two rows below it.
    Session below(std::string(36, 'x') + "\rJo\r");
    below.console.set_cursor(7, 0);
    read_prepared_for(below.console);
    EXPECT_TRUE(
        rows_are(below.screen(), 7,
                 {prompt + "  " + std::string(36, 'x'), "",
                  "The maximum number of characters permited is 35.", "", prompt + "  Jo"}));
}

TEST(PromptTerm, TypedAnswers) {
    struct Case {
        TermPrompt prompt;
        const char* keys;
        float value;
        std::string expected_output;  // everything written, the echo of the typed lines included
    };
    const std::string amount = "\n\n\t  Enter Loan Amount:  ";
    const std::string rate = "\n\n\t  Enter Interest Rate:  ";
    const Case cases[] = {
        {TermPrompt::amount, "250000\r", 250000, amount + "250000\n"},
        // 1 is read; the confirmation takes the comma; 000 is read as 0 and refused; only then
        // is a new line waited for.
        {TermPrompt::amount, "1,000\r5000\r", 5000,
         amount + "1,000\n" + confirmation("     1.00") + amount + amount_messages + amount +
             "5000\n"},
        {TermPrompt::amount, "$100\r2000\r", 2000,
         amount + "$100\n" + amount_messages + amount + "2000\n"},
        {TermPrompt::rate, "12.5\r.125\r", .125F,
         rate + "12.5\n" + rate_messages + rate + ".125\n"},
        // 12 is refused; the rest gives no number, so the same 12 is refused again and the
        // rest is thrown away instead of being met again and again.
        {TermPrompt::rate, "12abc\r.1\r", .1F,
         rate + "12abc\n" + rate_messages + rate + rate_messages + rate + ".1\n"},
        {TermPrompt::rate, ".35\r", .35F, rate + ".35\n"},
        // A line that gave no number is dropped, so the confirmation of the value kept from
        // the earlier attempt waits for the user's own answer.
        {TermPrompt::amount, "5\rn\rabc\ry\r", 5,
         amount + "5\n" + confirmation("     5.00") + "n\n" + amount + "abc\n" +
             confirmation("     5.00") + "y\n"},
        {TermPrompt::years, "40.5\r2.55\r", 2.55F,
         "\n\n\t  Enter the Period in Years:  40.5\n" + years_messages +
             "\n\n\t  Enter the Period in Years:  2.55\n"},
        {TermPrompt::weeks, "520\r", 520, "\n\n\t  Enter the Period in Weeks:  520\n"},
        {TermPrompt::days, "\r30.5\r", 30.5F,
         "\n\n\t  Enter the Period in Days:  \n" + weeks_messages +
             "\n\n\t  Enter the Period in Days:  30.5\n"},
        {TermPrompt::principal_payment, "300\r", 300,
         "\n\n\t  Enter the Payment on Principal:  300\n"},
        {TermPrompt::new_payment, "0\r1028.61\r", 1028.61F,
         "\n\n\t  Enter the Your New Payment:  0\n" + payment_messages +
             "\n\n\t  Enter the Your New Payment:  1028.61\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        Session s(k.keys);
        float value = 0;
        ASSERT_EQ(s.run([&](Console& c) { value = prompt_term(c, k.prompt); }),
                  Session::End::returned);
        EXPECT_EQ(value, k.value);
        EXPECT_EQ(s.host.transcript_text, k.expected_output);
        float rest = 0;
        EXPECT_THROW(s.console.console_scan("%f", &rest), console::InputEnded)
            << "a rest stayed pending";
    }
}

TEST(PromptTerm, RestOfAnAcceptedAnswerStaysPending) {
    Session s("100000 .12 30\r");
    EXPECT_EQ(prompt_term(s.console, TermPrompt::amount), 100000);
    EXPECT_EQ(prompt_term(s.console, TermPrompt::rate), .12F);
    EXPECT_EQ(prompt_term(s.console, TermPrompt::years), 30);
    EXPECT_EQ(s.host.keys_read, 14);
}

TEST(TermEntry, ScreenLayoutOfAWholeEntry) {
    Session s("Smith\r1000\r.12\r30\r");
    s.console.set_cursor(7, 0);
    read_prepared_for(s.console);
    prompt_term(s.console, TermPrompt::amount);
    prompt_term(s.console, TermPrompt::rate);
    prompt_term(s.console, TermPrompt::days);
    EXPECT_TRUE(rows_are(
        s.screen(), 7,
        {"        Who is this Report Prepared for?  Smith", "",
         "          Enter Loan Amount:  1000", "", "", "          Enter Interest Rate:  .12", "",
         "", "          Enter the Period in Days:  30", ""}));
}

}  // namespace
}  // namespace korva::plain::testing
