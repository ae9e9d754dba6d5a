// Term entry of the screen edition: the prepared-for name and the loan terms, each asked in
// the input window at (15, 10), and the checks that refuse a term with an error screen.
//
// A term is read as a 32-bit float and judged widened to a double against limits that are
// doubles exactly. A prompt keeps its value across attempts: an answer with no number in it
// leaves the previous attempt's value, and the error screen's one-character answer takes the
// first character of what is still pending, so pending text always runs out.
#include <array>
#include <stdexcept>

#include "screen/screen.h"

namespace korva::screen {

namespace {

constexpr int key_enter = 13;
constexpr int key_backspace = 8;
constexpr int key_end_of_input = -1;
// Storage for the name: 30 characters and the Enter key, which becomes the terminator.
constexpr std::size_t name_room = max_prepared_for + 1;

struct PromptCode {
    char code;
    const char* text;
    char kind;
};

constexpr std::array<PromptCode, 7> prompt_codes{{
    {'1', "Enter Loan Amount:  ", 'a'},
    {'2', "Enter Interest Rate:  ", 'b'},
    {'3', "Enter the Period in Years:  ", 'c'},
    {'4', "Enter the Period in Weeks:  ", 'd'},
    {'5', "Enter the Period in Days:  ", 'd'},
    {'6', "Enter the Principal Payment:  ", 'e'},
    {'7', "Enter Payment Amount:  ", 'e'},
}};

// Kinds whose only rule is 0 < value <= upper; 'a' (confirmation band) and 'b' (fraction or
// percentage) have their own steps below.
struct ValidationKind {
    char kind;
    double upper;
    const char* screen;
};

constexpr std::array<ValidationKind, 5> validation_kinds{{
    {'a', calc::limits::max_amount, "ERRAMT2"},
    {'b', 35.0, "ERRINT"},
    {'c', calc::limits::max_years, "ERRPERM"},
    {'d', calc::limits::max_weeks_or_days, "ERRPERW"},
    {'e', calc::limits::max_amount, "ERRPAY"},
}};

const PromptCode& find_prompt(char code) {
    for (const PromptCode& p : prompt_codes) {
        if (p.code == code) {
            return p;
        }
    }
    throw std::invalid_argument("unknown prompt code");
}

const ValidationKind* find_kind(char kind) {
    for (const ValidationKind& k : validation_kinds) {
        if (k.kind == kind) {
            return &k;
        }
    }
    return nullptr;
}

// The answer to an error screen: the first character of the pending rest, or of a newly typed
// line.
char read_answer(Console& c) {
    char answer = '\0';
    c.console_scan("%c", &answer);
    return answer;
}

int refuse(Console& c, const ValidationKind& kind) {
    show_screen(c, kind.screen);
    read_answer(c);
    return 0;
}

bool is_control(unsigned char ch) {
    return ch < 32 || ch == 127;
}

}  // namespace

float rate_as_fraction(float typed_rate) {
    return typed_rate >= 1.0F ? static_cast<float>(static_cast<double>(typed_rate) / 100)
                              : typed_rate;
}

void read_prepared_for(Console& c, std::string& prepared_for) {
    for (;;) {
        std::array<unsigned char, name_room> stored{};
        std::size_t count = 0;  // keys kept, Enter included; may run past the storage
        c.set_cursor(15, 10);
        show_screen(c, "WINDOW");
        c.console_write("Who is this Report Prepared for?  ");
        for (;;) {
            const int key = c.read_key_echo();
            if (key == key_backspace) {
                // Nothing stored yet: the backspace is ignored, the count stays at zero.
                if (count > 0) {
                    --count;
                }
                continue;
            }
            const auto byte =
                static_cast<unsigned char>(key == key_end_of_input ? 0xFF : key & 0xFF);
            if (count < stored.size()) {
                stored[count] = byte;
            }
            ++count;
            if (key == key_enter) {
                break;
            }
        }
        if (count > name_room) {
            c.set_cursor(22, 0);
            c.console_write("               The maximum number of characters permited is 30.\n");
            c.console_write("                       Please hit [ENTER] to continue");
            read_answer(c);
            continue;
        }
        // A name that ends in a control character is asked for again without a word. An
        // empty name (Enter alone) has no last character and is taken as empty text.
        if (count >= 2 && is_control(stored[count - 2])) {
            continue;
        }
        prepared_for.assign(stored.begin(), stored.begin() + static_cast<long>(count - 1));
        c.console_write("\n");
        return;
    }
}

float prompt_term(Console& c, char code, const calc::TermCheck& check) {
    const PromptCode& prompt = find_prompt(code);
    float value = 0;  // once per call: a failed read keeps the previous attempt's value
    for (;;) {
        c.set_cursor(15, 10);
        show_screen(c, "WINDOW");
        c.console_printf("%s", prompt.text);
        c.console_scan("%f", &value);
        if (validate_term(c, static_cast<double>(value), prompt.kind) != 0) {
            const calc::TermFault fault =
                calc::check_typed_term(prompt.kind, static_cast<double>(value), check);
            if (fault == calc::TermFault::none) {
                return value;
            }
            show_term_fault(c, fault);
        }
    }
}

int validate_term(Console& c, double value, char kind) {
    const ValidationKind* k = find_kind(kind);
    if (k == nullptr) {
        // No caller passes another kind; accepting it keeps a prompt from asking forever.
        return 1;
    }
    switch (kind) {
        case 'a':
            if (value >= calc::limits::confirm_low && value <= calc::limits::confirm_high) {
                // So small an amount may come from a comma typed inside a larger number.
                show_screen(c, "ERRAMT");
                const char answer = read_answer(c);
                return answer == 'Y' || answer == 'y' ? 1 : 0;
            }
            break;
        case 'b':
            // A decimal fraction up to .35, or a percentage from 1 to 35; nothing between.
            if (value <= 0.0) {
                return refuse(c, *k);
            }
            if (value > calc::limits::max_rate && value < 1.0) {
                return refuse(c, *k);
            }
            return value <= k->upper ? 1 : refuse(c, *k);
        default:
            break;
    }
    return value > 0.0 && value <= k->upper ? 1 : refuse(c, *k);
}

}  // namespace korva::screen
