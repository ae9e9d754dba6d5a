// Entry of the report name and of the loan terms. Each term asked for has its prompt text and
// its check (the pairs are in loan/terms.h); each check has fixed limits and the messages
// that explain a refused value. Both are tables, below, as they are printed on the screen.
//
// Terms are read as 32-bit floats and judged widened to doubles against limits that are
// doubles exactly, so a typed 999999.99 (the float one million) is refused and .35 (a float
// just below the double .35) is accepted.
#include <string>

#include "dialogue/dialogue.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

constexpr std::size_t max_prepared_for = 35;

using loan::TermCheck;
using loan::TermPrompt;

struct PromptCode {
    TermPrompt prompt;
    const char* text;
};

constexpr PromptCode prompt_codes[] = {
    {TermPrompt::amount, "\n\n\t  Enter Loan Amount:  "},
    {TermPrompt::rate, "\n\n\t  Enter Interest Rate:  "},
    {TermPrompt::years, "\n\n\t  Enter the Period in Years:  "},
    {TermPrompt::weeks, "\n\n\t  Enter the Period in Weeks:  "},
    {TermPrompt::days, "\n\n\t  Enter the Period in Days:  "},
    {TermPrompt::principal_payment, "\n\n\t  Enter the Payment on Principal:  "},
    {TermPrompt::new_payment, "\n\n\t  Enter the Your New Payment:  "},
};

struct ValidationKind {
    TermCheck kind;
    double upper_limit;  // inclusive; every kind also needs a value above zero
    const char* messages[5];
};

constexpr ValidationKind validation_kinds[] = {
    {TermCheck::amount,
     loan::limits::max_amount,
     {"\nYou have entered an incorrect amount.",
      "\nIt must be greater than zero and less than one million.",
      "\nUse no '$' or commas in the value.\n", "\nPlease try again."}},
    {TermCheck::rate,
     loan::limits::max_rate,
     {"\nYou have entered an incorrect interest rate.",
      "\nIt must be greater than 0 and less than .35 percent.",
      "\nPlease Note:  A decimal point is in front of the rate.",
      "\nExample:  12.5 percent would be entered as  .1250\n", "\nPlease try again."}},
    {TermCheck::period_years,
     loan::limits::max_years,
     {"\nYou have entered an incorrect period.",
      "\nIt must be greater than zero and less than 40 years.\n", "\nPlease try again."}},
    {TermCheck::period_weeks_or_days,
     loan::limits::max_weeks_or_days,
     {"\nYou have entered an incorrect period.",
      "\nIt must be greater than zero and less than 1040 weeks or days.\n", "\nPlease try again."}},
    {TermCheck::payment,
     loan::limits::max_amount,
     {"\nYou have entered an incorrect payment amount.",
      "\nIt must be greater than zero and less than the loan amount.",
      "\nUse no '$' or commas in the value.\n", "\nPlease try again."}},
};

// A loan amount from 1 to just under 999 may be a larger number cut short at a comma, so the
// user is asked whether it is meant.
bool confirm_small_amount(Console& c, double value) {
    c.console_printf("\nYou have entered %9.2f as the Loan Amount.", value);
    c.console_printf("\nIf this is not correct, you probably used a comma in the number.");
    c.console_printf(
        "\nPlease indicate if this is the correct amount by (Y or N) then hit enter.  ");
    return dialogue::read_yes(c);
}

}  // namespace

std::string read_prepared_for(Console& c) {
    for (;;) {
        c.console_write("        Who is this Report Prepared for?  ");
        c.clear_to_end_of_line();
        // Edited as an answer is; what it keeps is what the screen shows, and no control key
        // is either, so a name never ends in one. An empty name is accepted as empty text:
        // the report then simply names nobody.
        std::string name = c.read_text_line();
        if (name.size() > max_prepared_for) {
            c.console_printf("\n\nThe maximum number of characters permited is 35.\n\n");
            continue;
        }
        return name;
    }
}

float prompt_term(Console& c, TermPrompt prompt, const loan::SoundCheck& sound) {
    const char* text = dialogue::line_of(prompt_codes, &PromptCode::prompt, prompt).text;
    const loan::TermCheck check = loan::check_of(prompt);
    float value = 0;
    for (;;) {
        c.console_printf("%s", text);
        dialogue::read_number(c, value);
        if (validate_term(c, static_cast<double>(value), check)) {
            const loan::TermFault fault =
                loan::check_typed_term(check, static_cast<double>(value), sound);
            if (fault == loan::TermFault::none) {
                return value;
            }
            write_term_fault(c, fault);
        }
    }
}

bool validate_term(Console& c, double value, TermCheck check) {
    const ValidationKind& entry = dialogue::line_of(validation_kinds, &ValidationKind::kind, check);
    if (check == TermCheck::amount && value >= loan::limits::confirm_low &&
        value <= loan::limits::confirm_high) {
        return confirm_small_amount(c, value);
    }
    if (value > 0.0 && value <= entry.upper_limit) {
        return true;
    }
    write_messages(c, entry.messages);
    return false;
}

void write_messages(Console& c, std::span<const char* const> messages) {
    for (const char* message : messages) {
        if (message != nullptr) {
            c.console_write(message);
        }
    }
}

}  // namespace korva::plain
