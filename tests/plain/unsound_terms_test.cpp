// Terms the prompts admit one by one but whose figures the 32-bit arithmetic cannot give
// soundly: a rate too small for the annuity's power, a period shorter than one payment, a
// payment below one cent. Each is refused with its messages and asked for again, on first
// entry and through the change-variable menu, and what is accepted after it gives the figures
// an ordinary loan gives.
#include <string>

#include "tests/plain/session.h"

namespace korva::plain::testing {
namespace {

const std::string rate_too_small =
    "\nYou have entered an incorrect interest rate."
    "\nIt is too small for the payment of this loan to be computed."
    "\nExample:  12.5 percent would be entered as  .1250\n"
    "\nPlease try again.";
const std::string less_than_one_payment =
    "\nYou have entered an incorrect period."
    "\nIt must be long enough for at least one payment.\n"
    "\nPlease try again.";
const std::string too_short_for_rate =
    "\nYou have entered an incorrect period."
    "\nAt this interest rate it is too short for the payment to be computed."
    "\nPlease enter a longer period.\n"
    "\nPlease try again.";
const std::string below_one_cent =
    "\nYou have entered an incorrect payment amount."
    "\nIt must be at least one cent (.01)."
    "\nUse no '$' or commas in the value.\n"
    "\nPlease try again.";

// The calculators, as the main menu starts them.
void monthly(Console& c) {
    run_calculation(c, '1');
}
void weekly(Console& c) {
    run_calculation(c, '2');
}
void fixed_monthly(Console& c) {
    run_calculation(c, '4');
}

struct Case {
    const char* what;
    void (*calculator)(Console&);
    std::string keys;
    const std::string* messages;  // written once, for the refused term
    const char* shown;            // a line of the last summary, with the figures accepted after
};

// Answers that end a direct-reduction report after its summary: printer no, (monthly: change
// no,) complete schedule no, period summary no.
const std::string monthly_end = "n\rn\rn\rn\r";
const std::string weekly_end = "n\rn\rn\r";

TEST(UnsoundTerms, RefusedAndAskedAgainInWords) {
    const Case cases[] = {
        {"a one-week weekly loan at .0000001", weekly, "Ann\r1000\r.0000001\r.12\r1\r" + weekly_end,
         &rate_too_small, "Weekly Payment:       1002.32"},
        {"one week at .000001, sound at 1040 weeks", weekly,
         "Ann\r1000\r.000001\r1\r1040\r" + weekly_end, &too_short_for_rate,
         "Weekly Payment:          0.96"},
        {"a monthly rate of 1e-9", monthly, "Smith\r100000\r1e-9\r.12\r30\r" + monthly_end,
         &rate_too_small, "Monthly Payment:       1028.61"},
        {"100000 at .00000001", monthly, "Smith\r100000\r.00000001\r.12\r30\r" + monthly_end,
         &rate_too_small, "Monthly Payment:       1028.61"},
        {"a term of 1e-7 years", monthly, "Smith\r100000\r.12\r1e-7\r30\r" + monthly_end,
         &less_than_one_payment, "Number of Payments:       360"},
        {"a term of .0833 years, a hair below one month", monthly,
         "Smith\r1000\r.12\r.0833\r.0834\r" + monthly_end, &less_than_one_payment,
         "Monthly Payment:       1009.19"},
        {"one year at .000001", monthly, "Smith\r100000\r.000001\r1\r40\r" + monthly_end,
         &too_short_for_rate, "Monthly Payment:        208.06"},
        {"change menu: a payment of 1e-7", monthly,
         "Smith\r100000\r.12\r30\rn\ry\rb\r1e-7\r1028.61\r" + monthly_end, &below_one_cent,
         "Loan Amount:          99999.75"},
        {"change menu: 1e-7 years", monthly,
         "Smith\r100000\r.12\r30\rn\ry\rc\r1e-7\r2.5\r" + monthly_end, &less_than_one_payment,
         "Monthly Payment:       3874.81"},
        {"change menu: a rate of 1e-9", monthly,
         "Smith\r100000\r.12\r30\rn\ry\rd\r1e-9\r.06\r" + monthly_end, &rate_too_small,
         "Monthly Payment:        599.55"},
        {"change menu: one year at the rate .000001", monthly,
         "Smith\r100000\r.000001\r40\rn\ry\rc\r1\r30\r" + monthly_end, &too_short_for_rate,
         "Number of Payments:       360"},
        {"a principal payment of .00000001 on 999999", fixed_monthly,
         "Smith\r999999\r.12\r.00000001\r1000\rn\rn\r", &below_one_cent,
         "Number of Payments:               1000"},
        {"a principal payment of 1e-45", fixed_monthly, "Smith\r999999\r.12\r1e-45\r.01\rn\rn\r",
         &below_one_cent, "Number of Payments:               99999900"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Session s(k.keys);
        const Session::End end = s.run(k.calculator);
        EXPECT_EQ(end, Session::End::returned);
        EXPECT_EQ(s.count(*k.messages), 1);
        EXPECT_EQ(s.count(k.shown), 1) << s.host.transcript_text;
        EXPECT_EQ(s.count("inf"), 0);
        EXPECT_EQ(s.count("nan"), 0);
    }
}

}  // namespace
}  // namespace korva::plain::testing
