// The disk-file destination: one report of each calculator read back from korva.prn byte for
// byte (CR LF line ends, the layouts exactly), a file left by an earlier report replaced, and a
// korva.prn that cannot be written told to the user, with the report on the screen instead.
#include <algorithm>
#include <string>

#include "tests/screen/session.h"
#include "tests/support/name_keys.h"

namespace korva::screen::testing {
namespace {

using ReportFile = InTempDir;

TEST_F(ReportFile, DirectReductionSummaryDatedScheduleAndPeriodSummary) {
    {
        std::ofstream old(std::string(report_file_name), std::ios::binary);
        old << "an earlier report, longer than nothing\r\n";
    }
    // 1000 at .12 for a quarter year: three payments from November 2023, across a new year.
    Session s("Ann\r.12\r.25\rL\r1000\rN\rD\rY\r2023\r11\r\rY\r2\r3\r\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '1'); }));
    const std::string expected = crlf(
        "                  Direct Reduction Loan Amortization  (Monthly)"
        "\n\n          Date: 11-05-89      Prepared For: Ann"
        "\n\r         ==============================================================\n\r"
        "\n\r                      Loan Amount:           1000.00"
        "\n\n\r\r                      Interest Rate:          0.1200"
        "\n\n\r\r                      Number of Payments:         3"
        "\n\n\r\r                      Monthly Payment:        340.02"
        "\n\n\r\r                      Total to Repay:        1020.07"
        "\n\n\r\r         ==============================================================\n\r"
        "\n\n\r\r                 Mo. No.    Interest     Principal       Balance\n"
        "\n\r                  1 Nov       10.00        330.02        669.98"
        "\n\r                  2 Dec        6.70        333.32        336.66"
        "\n\n\r\r                    2023      16.70    Total Interest Paid \n\r"
        "\n\r                  3 Jan        3.37        336.66         -0.00"
        "\n\n\r\r                    2024       3.37    Total Interest Paid \n\r"
        "\n\n\r\r                              20.07    Total Interest Paid on Loan"
        "\n"
        "\n\n\r\r          Mo. No.     Interest     Principal       Balance\n"
        "\n\r             2            6.70        333.32        336.66"
        "\n\r             3            3.37        336.66         -0.00"
        "\n\n\n\n          Summary for Payments  2 to 3"
        "\n\n          Total Interest Paid       10.07"
        "\n          Total Principal Paid     669.98"
        "\n"
        "\n\n\r\r");
    EXPECT_EQ(read_report(), expected);
}

TEST_F(ReportFile, DailyNote) {
    Session s("Bo\r1000\r12\r30\rD\r\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '3'); }));
    const std::string expected = crlf(
        "                   Daily Note -- Interest Calculator             "
        "\n\n          Date: 11-05-89      Prepared For: Bo"
        "\n\r          ==============================================================\n\r"
        "\n\n\r                    Loan Amount:           1000.00"
        "\n\n\r\r                    Interest Rate:          0.1200"
        "\n\n\r\r                    Number of Days:            30"
        "\n\n\r\r                    Interest:                 9.86 *"
        "\n\n\r\r                                             10.00 **"
        "\n\n\r\r          ==============================================================\n\r"
        "\n\n\r\r               Interest Calculated using (*) 365 Day Banking Year"
        "\n\r                                        (**) 360 Day Banking Year"
        "\n"
        "\n\n\r\r");
    EXPECT_EQ(read_report(), expected);
}

// The name as the window showed it at its Enter is the name korva.prn holds.
TEST_F(ReportFile, TheNameInTheFileIsTheNameShown) {
    const std::string prompt = "Who is this Report Prepared for?  ";
    for (const korva::testing::NameKeys& k : korva::testing::name_key_cases()) {
        SCOPED_TRACE(k.what);
        Session s(k.keys + "\r1000\r12\r30\rD\r\r");
        s.host.keep_screens = true;
        ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '3'); }));
        // The screen as the Enter after the name found it: the last with the name's prompt.
        const auto at_enter = std::find_if(
            s.host.screens.rbegin(), s.host.screens.rend(), [&](const console::Grid& g) {
                return g.row_text(15).substr(10, prompt.size()) == prompt;
            });
        ASSERT_NE(at_enter, s.host.screens.rend());
        const std::string shown = at_enter->row_text(15).substr(10 + prompt.size());
        EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), k.name);
        EXPECT_NE(read_report().find("Prepared For: " + k.name + "\r\n"), std::string::npos)
            << read_report();
    }
}

TEST_F(ReportFile, FixedPrincipalNote) {
    Session s("Cy\r1000\r12\r300\rD\rY\r\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '4'); }));
    const std::string expected = crlf(
        "                   NOTE AMORTIZATION - Fixed Principal (Monthly)"
        "\n\n          Date: 11-05-89     Prepared For: Cy"
        "\n\r          ==============================================================\n\r"
        "\n\n\r                    Loan Amount:                    1000.00"
        "\n\n\r\r                    Interest Rate:                   0.1200"
        "\n\n\r\r                    Number of Payments:                  4"
        "\n\n\r\r                    Monthly Principal Payment:       300.00"
        "\n\n\r\r          ==============================================================\n\r"
        "\n\n\r\r          Mo. No.     Interest     Principal       Balance     Tot. Pay't\n"
        "\n\r             1           10.00        300.00        700.00        310.00"
        "\n\r             2            7.00        300.00        400.00        307.00"
        "\n\r             3            4.00        300.00        100.00        304.00"
        "\n\r             4            1.00        100.00          0.00        101.00"
        "\n"
        "\n\n\r\r");
    EXPECT_EQ(read_report(), expected);
}

// The file is complete at each pause, before the user answers it.
TEST_F(ReportFile, EverythingWrittenIsInTheFileAtThePause) {
    Session s("Bo\r1000\r12\r30\rD\r");  // the keys run out at the pause
    EXPECT_FALSE(s.run([](Console& c) { run_calculation(c, '3'); }));
    const std::string report = read_report();
    EXPECT_NE(report.find("(**) 360 Day Banking Year\r\n"), std::string::npos) << report;
}

// A korva.prn that cannot be created (here a directory of that name, which no user may open
// for writing) is told in one line, and the report comes to the screen instead.
TEST_F(ReportFile, AFileThatCannotBeWrittenSendsTheReportToTheScreen) {
    std::filesystem::create_directory(std::string(report_file_name));
    Session s("Bo\r1000\r12\r30\rD\r\r");
    ASSERT_TRUE(s.run([](Console& c) { run_calculation(c, '3'); }));
    EXPECT_EQ(s.count("korva.prn"), 1) << s.host.transcript_text;
    EXPECT_EQ(s.count("Interest Calculated using (*) 365 Day Banking Year"), 1)
        << s.host.transcript_text;
    EXPECT_TRUE(std::filesystem::is_directory(std::string(report_file_name)));
}

}  // namespace
}  // namespace korva::screen::testing
