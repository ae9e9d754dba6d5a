// What each number of the loan arithmetic is: money, a rate or a count. The widths are part of
// the results (loan.h), and the formulas mix the three freely (a rate times money, money over a
// count), so they are told apart by name, not by new types: each name stands for the width the
// results require, and the terms, the schedules' rows and the formulas are declared with them.
#pragma once

#include <cstdint>

namespace korva::loan {

// Money: an amount, a payment, a period's interest or principal, a total, a balance. Nothing is
// rounded to cents; money is rounded only when printed, by the console's one rule.
using Money = float;       // as typed, a period's parts and the reports' running totals
using WideMoney = double;  // a balance carried from period to period, and money for a report

// A rate: always the decimal fraction (.1250 for 12.5 percent), a year's unless it says a
// period's or a day's, however it was typed.
using Rate = float;       // as typed, and the daily rates
using WideRate = double;  // widened for the formulas

// A count: of years, weeks or days, of payments or of periods a year.
using Count = float;       // as typed, and the facts of a period mode
using WideCount = double;  // a number of payments and a schedule's row counter: exact for every
                           // row, so a schedule always ends
using PaymentNumber = std::int64_t;  // the fixed-principal note's count and row numbers

}  // namespace korva::loan
