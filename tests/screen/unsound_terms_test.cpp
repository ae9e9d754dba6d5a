// Terms the error screens of their kinds let through but whose figures the 32-bit arithmetic
// cannot give soundly: a rate too small for the annuity's power, a period shorter than one
// payment, a payment below one cent. Each brings up its own error screen under the input
// window, and after the answer to it the term is asked for again; on first entry, at the
// payment entry and through the change-variable menu.
#include <string>
#include <vector>

#include "tests/screen/session.h"

namespace korva::screen::testing {
namespace {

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
    const char* keys;    // from the name on; the run ends at the question after the summary
    const char* screen;  // the error screen of the refused term
    int row;             // a line of the summary screen, with the figures accepted after it
    const char* shown;
};

// The fixed-principal summary's count and the direct-reduction summary's lines.
constexpr int amount_row = 7;
constexpr int count_row = 11;
constexpr int payment_row = 13;

TEST(UnsoundTerms, RefusedWithTheirErrorScreens) {
    const Case cases[] = {
        {"a one-week weekly loan at .0000001", weekly, "Jo\r1000\r.0000001\r\r.12\r1\r", "ERRINT2",
         payment_row, "Weekly  Payment:       1002.32"},
        {"one week at .000001, sound at 1040 weeks", weekly, "Jo\r1000\r.000001\r1\r\r1040\r",
         "ERRPER2", payment_row, "Weekly  Payment:          0.96"},
        {"a monthly rate of 1e-9", monthly, "Jo\r1e-9\r\r.12\r30\rL\r100000\r", "ERRINT2",
         payment_row, "Monthly Payment:       1028.61"},
        {"100000 at .00000001", monthly, "Jo\r.00000001\r\r.12\r30\rL\r100000\r", "ERRINT2",
         payment_row, "Monthly Payment:       1028.61"},
        {"a term of 1e-7 years", monthly, "Jo\r.12\r1e-7\r\r30\rL\r100000\r", "ERRPER1", count_row,
         "Number of Payments:       360"},
        {"one year at .000001", monthly, "Jo\r.000001\r1\r\r40\rL\r100000\r", "ERRPER2",
         payment_row, "Monthly Payment:        208.06"},
        {"a payment of 1e-7 at the payment entry", monthly, "Jo\r.12\r30\rP\r1e-7\r\r1028.61\r",
         "ERRPAY2", amount_row, "Loan Amount:          99999.75"},
        {"change menu: a payment of 1e-7", monthly,
         "Jo\r.12\r30\rL\r100000\rY\rb\r1e-7\r\r1028.61\r", "ERRPAY2", amount_row,
         "Loan Amount:          99999.75"},
        {"change menu: 1e-7 years", monthly, "Jo\r.12\r30\rL\r100000\rY\rc\r1e-7\r\r2.5\r",
         "ERRPER1", payment_row, "Monthly Payment:       3874.81"},
        {"change menu: a rate of 1e-9", monthly, "Jo\r.12\r30\rL\r100000\rY\rd\r1e-9\r\r9\r",
         "ERRINT2", payment_row, "Monthly Payment:        804.62"},
        {"change menu: one year at the rate .000001", monthly,
         "Jo\r.000001\r40\rL\r100000\rY\rc\r1\r\r30\r", "ERRPER2", count_row,
         "Number of Payments:       360"},
        {"a principal payment of .00000001 on 999999", fixed_monthly,
         "Jo\r999999\r.12\r.00000001\r\r1000\r", "ERRPAY2", count_row,
         "Number of Payments:           1000"},
        {"a principal payment of 1e-45", fixed_monthly, "Jo\r999999\r12\r1e-45\r\r.01\r", "ERRPAY2",
         count_row, "Number of Payments:           99999900"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Session s(k.keys);
        EXPECT_FALSE(s.run(k.calculator));
        int refusals = 0;
        for (const console::Grid& g : screens_at_line_starts(s, k.keys)) {
            refusals += shows(g, k.screen) ? 1 : 0;
        }
        EXPECT_EQ(refusals, 1);
        const console::Grid& g = s.screen();
        EXPECT_TRUE(shows(g, "KORVA5")) << korva::testing::screen_is(g, {}).message();
        EXPECT_NE(row_utf8(g, k.row).find(k.shown), std::string::npos) << row_utf8(g, k.row);
        EXPECT_EQ(s.count("inf"), 0);
        EXPECT_EQ(s.count("nan"), 0);
    }
}

}  // namespace
}  // namespace korva::screen::testing
