// Term entry of the screen edition: the prepared-for name and the loan terms, each asked in
// the input window at (15, 10), and the checks that refuse a term with an error screen.
//
// A term is read as a 32-bit float and judged widened to a double against limits that are
// doubles exactly. A prompt keeps its value across attempts: an answer with no number in it
// leaves the previous attempt's value, and the error screen's one-character answer takes the
// first character of what is still pending, so pending text always runs out.
#include "dialogue/dialogue.h"
#include "screen/screen.h"

namespace korva::screen {

namespace {

constexpr std::size_t max_prepared_for = 30;

using dialogue::read_answer;
using loan::TermCheck;
using loan::TermPrompt;

struct PromptCode {
    TermPrompt prompt;
    const char* text;
};

constexpr PromptCode prompt_codes[] = {
    {TermPrompt::amount, "Enter Loan Amount:  "},
    {TermPrompt::rate, "Enter Interest Rate:  "},
    {TermPrompt::years, "Enter the Period in Years:  "},
    {TermPrompt::weeks, "Enter the Period in Weeks:  "},
    {TermPrompt::days, "Enter the Period in Days:  "},
    {TermPrompt::principal_payment, "Enter the Principal Payment:  "},
    {TermPrompt::new_payment, "Enter Payment Amount:  "},
};

// Each kind's upper limit and error screen. Every kind needs 0 < value <= upper; the amount
// (its confirmation band) and the rate (a fraction or a percentage) have steps of their own
// below.
struct ValidationKind {
    TermCheck kind;
    double upper;
    const char* screen;
};

constexpr ValidationKind validation_kinds[] = {
    {TermCheck::amount, loan::limits::max_amount, "ERRAMT2"},
    {TermCheck::rate, 35.0, "ERRINT"},
    {TermCheck::period_years, loan::limits::max_years, "ERRPERM"},
    {TermCheck::period_weeks_or_days, loan::limits::max_weeks_or_days, "ERRPERW"},
    {TermCheck::payment, loan::limits::max_amount, "ERRPAY"},
};

// The answer to an error screen is the first character of the pending rest, or of a newly
// typed line.
bool refuse(Console& c, const ValidationKind& kind) {
    show_screen(c, kind.screen);
    answer_error_screen(c);
    return false;
}

}  // namespace

char answer_error_screen(Console& c) {
    const bool shown = c.grid().cursor_visible;
    c.cursor_off();
    const char answer = read_answer(c);
    if (shown) {
        c.cursor_on();
    }
    return answer;
}

double rate_as_fraction(double typed_rate) {
    return typed_rate >= 1 ? typed_rate / 100 : typed_rate;
}

void read_prepared_for(Console& c, std::string& prepared_for) {
    for (;;) {
        c.set_cursor(15, 10);
        show_screen(c, "WINDOW");
        c.console_write("Who is this Report Prepared for?  ");
        // Edited as an answer is; what it keeps is what the screen shows, and no control key
        // is either, so a name never ends in one. An empty name (Enter alone) is taken as
        // empty text.
        std::string name = c.read_text_line();
        if (name.size() > max_prepared_for) {
            c.set_cursor(22, 0);
            c.console_write("               The maximum number of characters permited is 30.\n");
            c.console_write("                       Please hit [ENTER] to continue");
            read_answer(c);
            continue;
        }
        prepared_for = std::move(name);
        c.console_write("\n");
        return;
    }
}

float prompt_term(Console& c, TermPrompt prompt, const loan::SoundCheck& sound) {
    const char* text = dialogue::line_of(prompt_codes, &PromptCode::prompt, prompt).text;
    const loan::TermCheck check = loan::check_of(prompt);
    // The value stays once per call: an answer with no number keeps the previous attempt's
    // value, and its text stays pending for the error screen's answer to take.
    float value = 0;
    for (;;) {
        c.set_cursor(15, 10);
        show_screen(c, "WINDOW");
        c.console_printf("%s", text);
        c.console_scan("%f", &value);
        if (validate_term(c, static_cast<double>(value), check)) {
            const loan::TermFault fault =
                loan::check_typed_term(check, static_cast<double>(value), sound);
            if (fault == loan::TermFault::none) {
                return value;
            }
            show_term_fault(c, fault);
        }
    }
}

bool validate_term(Console& c, double value, TermCheck check) {
    const ValidationKind& k = dialogue::line_of(validation_kinds, &ValidationKind::kind, check);
    switch (check) {
        case TermCheck::amount:
            if (value >= loan::limits::confirm_low && value <= loan::limits::confirm_high) {
                // So small an amount may come from a comma typed inside a larger number.
                show_screen(c, "ERRAMT");
                return dialogue::is_yes(answer_error_screen(c));
            }
            break;
        case TermCheck::rate:
            // A decimal fraction up to .35, or a percentage from 1 to 35; nothing between.
            if (value <= 0.0) {
                return refuse(c, k);
            }
            if (value > loan::limits::max_rate && value < 1.0) {
                return refuse(c, k);
            }
            return value <= k.upper || refuse(c, k);
        default:
            break;
    }
    return (value > 0.0 && value <= k.upper) || refuse(c, k);
}

}  // namespace korva::screen
