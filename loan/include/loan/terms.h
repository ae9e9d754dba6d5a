// The loan terms the calculators ask for, by name: each prompt asks for one term and each term
// is judged by one check. Both editions word their prompts and refusals themselves, in tables
// keyed by these names.
#pragma once

namespace korva::loan {

enum class TermPrompt {
    amount,
    rate,
    years,
    weeks,
    days,
    principal_payment,
    new_payment,
};

enum class TermCheck {
    amount,
    rate,
    period_years,
    period_weeks_or_days,
    payment,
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

}  // namespace korva::loan
