// The five calculations of the main menu, by the selection that starts each: both editions
// offer the same ones under the same digits, and '6' leaves.
#pragma once

#include <span>

#include "plain/loan/calc.h"

namespace korva::calc {

enum class Calculation { direct_reduction, daily_note, fixed_principal };

struct MenuChoice {
    char selection;
    Calculation calculation;
    PeriodMode mode;  // the daily note has none, and takes no notice of it
};

inline constexpr MenuChoice menu_choices[] = {
    {'1', Calculation::direct_reduction, PeriodMode::monthly},
    {'2', Calculation::direct_reduction, PeriodMode::weekly},
    {'3', Calculation::daily_note, PeriodMode::monthly},
    {'4', Calculation::fixed_principal, PeriodMode::monthly},
    {'5', Calculation::fixed_principal, PeriodMode::weekly},
};
inline constexpr char exit_selection = '6';

// The menu's choices with the calculators an edition runs for them. The console is the
// edition's; the loan library takes it only to pass it on.
template <typename Console>
struct Calculators {
    static constexpr std::span<const MenuChoice> entries{menu_choices};
    static constexpr char exit_selection = calc::exit_selection;

    void (*direct_reduction)(Console&, PeriodMode);
    void (*daily_note)(Console&);
    void (*fixed_principal)(Console&, PeriodMode);

    void run(Console& c, const MenuChoice& choice) const {
        switch (choice.calculation) {
            case Calculation::direct_reduction:
                direct_reduction(c, choice.mode);
                return;
            case Calculation::daily_note:
                daily_note(c);
                return;
            case Calculation::fixed_principal:
                fixed_principal(c, choice.mode);
                return;
        }
    }
};

}  // namespace korva::calc
