// Entry of the report name and of the loan terms. Each term has a prompt code that selects
// its prompt text and its validation kind; each kind has fixed limits and the messages that
// explain a refused value. Both are tables, below, as they are printed on the screen.
//
// Terms are read as 32-bit floats and judged widened to doubles against limits that are
// doubles exactly, so a typed 999999.99 (the float one million) is refused and .35 (a float
// just below the double .35) is accepted.
#include <iterator>
#include <string>

#include "plain/plain.h"

namespace korva::plain {

namespace {

struct PromptCode {
    char code;
    const char* prompt;
    char kind;
};

constexpr PromptCode prompt_codes[] = {
    {'1', "\n\n\t  Enter Loan Amount:  ", 'a'},
    {'2', "\n\n\t  Enter Interest Rate:  ", 'b'},
    {'3', "\n\n\t  Enter the Period in Years:  ", 'c'},
    {'4', "\n\n\t  Enter the Period in Weeks:  ", 'd'},
    {'5', "\n\n\t  Enter the Period in Days:  ", 'd'},
    {'6', "\n\n\t  Enter the Payment on Principal:  ", 'e'},
    {'7', "\n\n\t  Enter the Your New Payment:  ", 'e'},
};

struct ValidationKind {
    char kind;
    double upper_limit;  // inclusive; every kind also needs a value above zero
    const char* messages[5];
};

constexpr ValidationKind validation_kinds[] = {
    {'a',
     calc::limits::max_amount,
     {"\nYou have entered an incorrect amount.",
      "\nIt must be greater than zero and less than one million.",
      "\nUse no '$' or commas in the value.\n", "\nPlease try again."}},
    {'b',
     calc::limits::max_rate,
     {"\nYou have entered an incorrect interest rate.",
      "\nIt must be greater than 0 and less than .35 percent.",
      "\nPlease Note:  A decimal point is in front of the rate.",
      "\nExample:  12.5 percent would be entered as  .1250\n", "\nPlease try again."}},
    {'c',
     calc::limits::max_years,
     {"\nYou have entered an incorrect period.",
      "\nIt must be greater than zero and less than 40 years.\n", "\nPlease try again."}},
    {'d',
     calc::limits::max_weeks_or_days,
     {"\nYou have entered an incorrect period.",
      "\nIt must be greater than zero and less than 1040 weeks or days.\n", "\nPlease try again."}},
    {'e',
     calc::limits::max_amount,
     {"\nYou have entered an incorrect payment amount.",
      "\nIt must be greater than zero and less than the loan amount.",
      "\nUse no '$' or commas in the value.\n", "\nPlease try again."}},
};

constexpr int enter_key = 13;
constexpr int end_of_input_key = -1;

bool is_control(unsigned char ch) {
    return ch < 32 || ch == 127;
}

// A loan amount from 1 to just under 999 may be a larger number cut short at a comma, so the
// user is asked whether it is meant.
bool confirm_small_amount(Console& c, double value) {
    c.console_printf("\nYou have entered %9.2f as the Loan Amount.", value);
    c.console_printf("\nIf this is not correct, you probably used a comma in the number.");
    c.console_printf(
        "\nPlease indicate if this is the correct amount by (Y or N) then hit enter.  ");
    char answer = 0;
    c.console_scan("%c", &answer);
    return answer == 'Y' || answer == 'y';
}

}  // namespace

std::string read_prepared_for(Console& c) {
    for (;;) {
        c.console_write("        Who is this Report Prepared for?  ");
        c.clear_to_end_of_line();
        // The name has no line editing: every key is echoed and kept as typed, a backspace
        // included. Keys beyond the room for the name are still read and counted.
        std::string name;
        std::size_t count = 0;
        for (;;) {
            const int key = c.read_key_echo();
            if (key == enter_key) {
                break;
            }
            ++count;
            if (name.size() < max_prepared_for + 1) {
                name += key == end_of_input_key ? '\xFF' : static_cast<char>(key);
            }
        }
        if (count > max_prepared_for) {
            c.console_printf("\n\nThe maximum number of characters permited is 35.\n\n");
            continue;
        }
        // A name ending in a control character (a backspace, say) is asked for again on the
        // same row. An empty name has no last character and is accepted as empty text: the
        // report then simply names nobody.
        if (!name.empty() && is_control(static_cast<unsigned char>(name.back()))) {
            continue;
        }
        return name;
    }
}

float prompt_term(Console& c, char code, const calc::TermCheck& check) {
    const PromptCode* entry = &prompt_codes[0];
    for (const PromptCode& p : prompt_codes) {
        if (p.code == code) {
            entry = &p;
        }
    }
    float value = 0;
    for (;;) {
        c.console_printf("%s", entry->prompt);
        const int assigned = c.console_scan("%f", &value);
        // An answer that gave no number leaves its text pending, and no other read would take
        // it before the next attempt met it again. Throw the rest of that line away, so that
        // the messages are followed by a wait for a newly typed line.
        if (assigned < 1 && c.has_pending_input()) {
            c.drop_pending_input();
        }
        if (validate_term(c, static_cast<double>(value), entry->kind) != 0) {
            const calc::TermFault fault =
                calc::check_typed_term(entry->kind, static_cast<double>(value), check);
            if (fault == calc::TermFault::none) {
                return value;
            }
            write_term_fault(c, fault);
        }
    }
}

int validate_term(Console& c, double value, char kind) {
    const ValidationKind* entry = nullptr;
    for (const ValidationKind& v : validation_kinds) {
        if (v.kind == kind) {
            entry = &v;
        }
    }
    if (entry == nullptr) {
        return 0;  // no caller passes another kind; refusing is the safe answer
    }
    if (kind == 'a' && value >= calc::limits::confirm_low && value <= calc::limits::confirm_high) {
        return confirm_small_amount(c, value) ? 1 : 0;
    }
    if (value > 0.0 && value <= entry->upper_limit) {
        return 1;
    }
    for (const char* message : entry->messages) {
        if (message != nullptr) {
            c.console_write(message);
        }
    }
    return 0;
}

}  // namespace korva::plain
