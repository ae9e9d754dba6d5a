// The loan terms the calculators ask for, by name: each prompt asks for one term and each term
// is judged by one check. Both editions word their prompts and refusals themselves; the
// one-character codes the terms are known by (prompts '1' to '7', checks 'a' to 'e') are read
// here, once, so that inside the programs a term is an enum and no code can be mistyped.
#pragma once

namespace korva::calc {

enum class TermPrompt {
    amount,             // '1'
    rate,               // '2'
    years,              // '3'
    weeks,              // '4'
    days,               // '5'
    principal_payment,  // '6'
    new_payment,        // '7'
};

enum class TermCheck {
    amount,                // 'a'
    rate,                  // 'b'
    period_years,          // 'c'
    period_weeks_or_days,  // 'd'
    payment,               // 'e'
};

// The check a prompt's answer must pass.
constexpr TermCheck check_of(TermPrompt prompt) {
    switch (prompt) {
        case TermPrompt::amount:
            return TermCheck::amount;
        case TermPrompt::rate:
            return TermCheck::rate;
        case TermPrompt::years:
            return TermCheck::period_years;
        case TermPrompt::weeks:
        case TermPrompt::days:
            return TermCheck::period_weeks_or_days;
        case TermPrompt::principal_payment:
        case TermPrompt::new_payment:
            break;
    }
    return TermCheck::payment;
}

// The prompt or the check a one-character code names. The codes come from the program, never
// from the user, so a code no table has is a fault in the program: both throw
// std::invalid_argument rather than ask for some other term or pass a value unchecked.
TermPrompt prompt_for_code(char code);
TermCheck check_for_code(char kind);

}  // namespace korva::calc
