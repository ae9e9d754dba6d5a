// The change-variable menu's arithmetic; see loan/change.h.
#include "loan/change.h"

namespace korva::loan {

// Maps a menu choice to its prompt, tests the typed value against the terms it will be combined
// with, then stores it and recomputes what depends on it. change_term does no checking, so
// check_change has to come first.
TermPrompt prompt_for(ChangedTerm changed) {
    switch (changed) {
        case ChangedTerm::amount:
            return TermPrompt::amount;
        case ChangedTerm::payment:
            return TermPrompt::new_payment;
        case ChangedTerm::term:
            return TermPrompt::years;
        case ChangedTerm::rate:
            break;
    }
    return TermPrompt::rate;
}

TermFault check_change(const ScheduleTerms& terms, ChangedTerm changed, double value) {
    switch (changed) {
        case ChangedTerm::term:
            return check_period(PeriodMode::monthly, terms.annual_rate, value);
        case ChangedTerm::rate:
            return check_rate_for_period(PeriodMode::monthly, value, terms.term);
        case ChangedTerm::amount:
        case ChangedTerm::payment:
            break;
    }
    return TermFault::none;
}

void change_term(ScheduleTerms& terms, ChangedTerm changed, double value) {
    switch (changed) {
        case ChangedTerm::amount:
            terms.amount = value;
            // The period summary starts from this copy, so it must follow every change of amount.
            terms.starting_balance = static_cast<float>(terms.amount);
            break;
        case ChangedTerm::payment:
            terms.payment = value;
            terms.amount = loan_for_payment(terms.payment, terms.annual_rate, terms.term);
            terms.starting_balance = static_cast<float>(terms.amount);
            // Returns instead of breaking so that the typed payment stands; the last line would
            // replace it with a recomputed one.
            return;
        case ChangedTerm::term:
            terms.term = value;
            break;
        case ChangedTerm::rate:
            terms.annual_rate = value;
            break;
    }
    // Reached for a new amount, term or rate, after the new value is stored.
    terms.payment = level_payment(PeriodMode::monthly, terms.amount, terms.annual_rate, terms.term);
}

}  // namespace korva::loan
