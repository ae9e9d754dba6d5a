// Whole calculations driven the way a user types them: the summaries on the console, the
// change-variable menu, the schedules and the period summary's bounds, and the printer path,
// where a stand-in lp on PATH records each job so the exact report bytes can be checked.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plain/session.h"
#include "tests/support/name_keys.h"
#include "tests/support/temp_folder.h"

namespace korva::plain::testing {
namespace {

namespace fs = std::filesystem;
using loan::PeriodMode;

const std::string rule(62, '=');

// The direct-reduction summary as the console shows it (tabs at every eighth column).
std::vector<std::string> direct_summary(const char* mode, const char* name, const char* amount,
                                        const char* rate, const char* payments,
                                        const char* payment) {
    return {std::string(17, ' ') + "Direct Reduction Loan Amortization  (" + mode + ")",
            "",
            std::string("        Date: 11-05-89      Prepared For: ") + name,
            "        " + rule,
            "",
            "",
            std::string("                        Loan Amount:         ") + amount,
            "",
            std::string("                        Interest Rate:          ") + rate,
            "",
            std::string("                        Number of Payments:      ") + payments,
            "",
            std::string("                        ") + mode + " Payment:     " + payment,
            "",
            "        " + rule};
}

TEST(DirectReduction, MonthlySummaryOnTheConsole) {
    Session s("Smith\r100000\r.12\r30\rn\r");
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '1'); }), Session::End::input_ended);
    std::vector<std::string> want =
        direct_summary("Monthly", "Smith", "100000.00", "0.1200", " 360", "  1028.61");
    want.resize(22);
    want.push_back("     Do You Wish to Change Any Variables? <Y or N>");
    EXPECT_TRUE(screen_is(s.screen(), want));
    EXPECT_EQ(s.count("     Do you wish the output to go to the printer? (Y or N):  n"), 1);
}

TEST(DirectReduction, WeeklyGoesStraightToTheSchedule) {
    Session s("Ann\r10000\r.12\r520\r\r");
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '2'); }), Session::End::input_ended);
    EXPECT_EQ(s.count("Enter the Period in Weeks:"), 1);
    std::vector<std::string> want =
        direct_summary("Weekly", "Ann", " 10000.00", "0.1200", " 520", "    33.04");
    want.resize(22);
    want.push_back("     Do You Want A Complete Amortization Schedule? <  Y or N >");
    EXPECT_TRUE(screen_is(s.screen(), want));
    EXPECT_EQ(s.count("Change Any Variables"), 0);
}

// Each change ends a pass; the next pass asks the printer question again and shows the
// summary with the new figures.
TEST(DirectReduction, ChangeVariableMenu) {
    struct Case {
        const char* change;
        const char* amount;
        const char* rate;
        const char* payments;
        const char* payment;
    };
    const Case cases[] = {
        {"a\r50000\r", " 50000.00", "0.1200", " 360", "   514.31"},
        {"A\r50000\r", " 50000.00", "0.1200", " 360", "   514.31"},
        {"b\r1028.61\r", " 99999.75", "0.1200", " 360", "  1028.61"},
        {"c\r2.5\r", "100000.00", "0.1200", "  30", "  3874.81"},
        {"d\r.06\r", "100000.00", "0.0600", " 360", "   599.55"},
        {"B\r1028.61\r", " 99999.75", "0.1200", " 360", "  1028.61"},
        {"C\r2.5\r", "100000.00", "0.1200", "  30", "  3874.81"},
        {"D\r.06\r", "100000.00", "0.0600", " 360", "   599.55"},
        {"x\r\ra\r50000\r", " 50000.00", "0.1200", " 360", "   514.31"},  // wrong, then right
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        Session s(std::string("Smith\r100000\r.12\r30\rn\ry\r") + k.change + "n\r");
        ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '1'); }), Session::End::input_ended);
        EXPECT_TRUE(
            rows_are(s.screen(), 0,
                     direct_summary("Monthly", "Smith", k.amount, k.rate, k.payments, k.payment)));
        EXPECT_EQ(s.count("Do you wish the output to go to the printer?"), 2);
        EXPECT_EQ(s.count("CHANGE VARIABLE MENU"), k.change[0] == 'x' ? 2 : 1);
        EXPECT_EQ(s.count("You have made an incorrect selection <a-d only>"),
                  k.change[0] == 'x' ? 1 : 0);
    }
}

TEST(DirectReduction, ChangeVariableMenuScreen) {
    Session s("Smith\r100000\r.12\r30\rn\ry\r");
    s.run([](Console& c) { run_calculation(c, '1'); });
    Canvas want;
    want.put(3, 30, "CHANGE VARIABLE MENU")
        .put(6, 25, "a ==>   Change Loan Amount")
        .put(7, 25, "b ==>   Change Payment Amount")
        .put(8, 25, "c ==>   Change Number of Payments")
        .put(9, 25, "d ==>   Change Interest Rate")
        .put(12, 20, "Enter Variable To Change:");
    EXPECT_TRUE(screen_is(s.screen(), want.utf8()));
    EXPECT_EQ(s.screen().cursor_row, 12);
    EXPECT_EQ(s.screen().cursor_column, 47);
}

TEST(DirectReduction, CompleteScheduleOnTheConsole) {
    Session s("Smith\r100000\r.12\r30\rn\rn\ry\r");
    s.run([](Console& c) { run_calculation(c, '1'); });
    const std::string row360 = "                 360           10.19       1018.43          0.11";
    EXPECT_TRUE(rows_are(s.screen(), 21, {row360, "", "", "        PRESS RETURN TO CONTINUE"}));
    EXPECT_EQ(s.count("\n\t\tMo. No.     Interest     Principal       Balance\n"), 1);
    EXPECT_EQ(s.count("\t\t   1         1000.00         28.61      99971.39"), 1);
    EXPECT_EQ(s.count("\t\t 360           10.19       1018.43          0.11"), 1);
    EXPECT_EQ(s.count("\t\t 361 "), 0);
}

TEST(DirectReduction, ScheduleHeadingRightUnderTheSummary) {
    Session s("Smith\r100000\r.12\r.25\rn\rn\ry\r");
    s.run([](Console& c) { run_calculation(c, '1'); });
    // A quarter of a year: 3 rows, so nothing has scrolled when the pause waits.
    const console::Grid& g = s.screen();
    EXPECT_EQ(row_utf8(g, 14), "        " + rule);
    EXPECT_EQ(row_utf8(g, 15), "                Mo. No.     Interest     Principal       Balance");
    EXPECT_EQ(row_utf8(g, 16), "");
    EXPECT_EQ(row_utf8(g, 17).substr(0, 20), "                   1");
    EXPECT_EQ(row_utf8(g, 19).substr(0, 20), "                   3");
    EXPECT_TRUE(rows_are(g, 20, {"", "", "        PRESS RETURN TO CONTINUE"}));
}

// The period summary's bounds: (keys at the start and end prompts, what is refused, and the
// summary line that results). The loan: 10000 at .12 for 2.55 years, 30 payments.
TEST(DirectReduction, PeriodSummaryBounds) {
    struct Case {
        const char* bounds;
        int bad_start;
        int bad_end;
        const char* summary;  // nullptr: still asking
    };
    const Case cases[] = {
        {"12\r12\r", 0, 0, "Summary for Payments  12 to 12"},
        {"0\r0.5\r31\r30\r31\r30\r", 3, 1, "Summary for Payments  30 to 30"},
        {"2.5\r1\r4\r", 0, 1, "Summary for Payments  2 to 4"},
        {"abc\r1\rx\r30\r", 1, 1, "Summary for Payments  1 to 30"},
        {"5\r31\r", 0, 1, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bounds);
        Session s(std::string("Smith\r10000\r.12\r2.55\rn\rn\rn\ry\r") + k.bounds);
        s.run([](Console& c) { run_calculation(c, '1'); });
        EXPECT_EQ(s.count("\n\n     You have entered an incorrect starting payment"
                          "\n     It must be larger than zero and less than 30\n"),
                  k.bad_start);
        EXPECT_EQ(s.count("You have entered an incorrect ending payment"), k.bad_end);
        if (k.summary != nullptr) {
            EXPECT_EQ(s.count(k.summary), 1);
        } else {
            EXPECT_EQ(s.count("Summary for Payments"), 0);
        }
    }
}

TEST(DirectReduction, PeriodSummaryRowsAndTotals) {
    // Rows 1 and 2 of the 100000 loan, and their sums.
    Session s("Smith\r100000\r.12\r30\rn\rn\rn\ry\r1\r2\r");
    s.run([](Console& c) { run_calculation(c, '1'); });
    EXPECT_EQ(s.count("\n\n     Do You Want A Period Summary Schedule? <  Y or N > y\n"
                      "\n     Enter the Starting Payment Number:  1\n"
                      "\n     Enter the Ending Payment Number:  2\n"),
              1);
    EXPECT_TRUE(rows_are(
        s.screen(), 1,
        {"", "", "                Mo. No.     Interest     Principal       Balance", "",
         "                   1         1000.00         28.61      99971.39",
         "                   2          999.71         28.90      99942.49", "", "", "",
         "        Summary for Payments  1 to 2", "", "        Total Interest Paid     1999.71",
         "        Total Principal Paid      57.51", "", "", "        PRESS RETURN TO CONTINUE"}));
    // The end messages name the start, truncated.
    Session bad("Smith\r100000\r.12\r30\rn\rn\rn\ry\r12.7\r3\r");
    bad.run([](Console& c) { run_calculation(c, '1'); });
    EXPECT_EQ(bad.count("\n\n     You have entered an incorrect ending payment"
                        "\n     It must be greater than 12 and less than 360\n"),
              1);
}

// A loan of whole years runs exactly term x 12 payments, so its last payment is also the
// largest first payment: 10000 at .12 for one year, 12 payments, summed from 12 to 12. The
// figures of its last row, worked out exactly from the 32-bit rate and payment (0.119999997
// and 888.488220215): the balance before it 879.6871047, its interest 8.7968709 and principal
// 879.6913494, and the balance after it -0.0042447, a little overpaid.
TEST(DirectReduction, PeriodSummaryOfTheLastPaymentOfWholeYears) {
    Session s("Smith\r10000\r.12\r1\rn\rn\rn\ry\r13\r12\r13\r12\r");
    s.run([](Console& c) { run_calculation(c, '1'); });
    EXPECT_EQ(s.count("\n\n     You have entered an incorrect starting payment"
                      "\n     It must be larger than zero and less than 12\n"),
              1);
    EXPECT_EQ(s.count("\n\n     You have entered an incorrect ending payment"
                      "\n     It must be greater than 12 and less than 12\n"),
              1);
    EXPECT_TRUE(rows_are(
        s.screen(), 1,
        {"", "", "                Mo. No.     Interest     Principal       Balance", "",
         "                  12            8.80        879.69         -0.00", "", "", "",
         "        Summary for Payments  12 to 12", "", "        Total Interest Paid        8.80",
         "        Total Principal Paid     879.69", "", "", "        PRESS RETURN TO CONTINUE"}));
}

TEST(DirectReduction, PeriodSummaryAfterAPaymentChangeStartsFromTheNewAmount) {
    // A new payment recomputes the amount; the period summary starts from it.
    Session s("Smith\r100000\r.12\r30\rn\ry\rb\r514.31\rn\rn\rn\ry\r1\r1\r");
    s.run([](Console& c) { run_calculation(c, '1'); });
    // The new amount is 50000.36; its first row, not the first row of the 100000 loan.
    EXPECT_EQ(s.count("Loan Amount:          50000.36"), 1);
    EXPECT_EQ(s.count("Summary for Payments  1 to 1"), 1);
    EXPECT_EQ(s.count("\t\t   1          500.00         14.31      49986.05"), 1);
}

// A stand-in lp on PATH: each job is its standard input, kept in a file of its own.
class Printer : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(dir_ / "bin");
        fs::create_directory(dir_ / "jobs");
        install_lp(
            "n=$(ls \"$JOBS\" | grep -c '^job'); cat > \"$JOBS/job$n\"; "
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$JOBS/args$n\"");
        const char* path = std::getenv("PATH");
        old_path_ = path != nullptr ? path : "";
        ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }
    void install_lp(const std::string& body) {
        const fs::path lp = dir_ / "bin" / "lp";
        std::ofstream(lp) << "#!/bin/sh\nPATH=/usr/bin:/bin\nJOBS='" << (dir_ / "jobs").string()
                          << "'\n"
                          << body << "\n";
        fs::permissions(lp, fs::perms::owner_all);
    }
    std::vector<std::string> jobs() const {
        std::vector<std::string> out;
        for (int n = 0; fs::exists(dir_ / "jobs" / ("job" + std::to_string(n))); ++n) {
            std::ifstream in(dir_ / "jobs" / ("job" + std::to_string(n)), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            out.push_back(text.str());
        }
        return out;
    }
    // The report as the program hands it over, with "\n" sent as CR LF.
    static std::string device(std::string_view text) {
        std::string out;
        for (char ch : text) {
            out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        }
        return out;
    }

    // The sessions of these tests print through the stand-in lp on PATH.
    using Session = korva::testing::SystemDevicesSession;

    const korva::testing::TempFolder folder_{"korva-plain-lp"};
    const fs::path dir_ = folder_.path();
    std::string old_path_;
};

const std::string daily_note_report =
    "\t         Daily Note -- Interest Calculator             "
    "\n\n\tDate: 11-05-89      Prepared For: Smith"
    "\n\r\t==============================================================\n\r"
    "\n\n\r\t\t\tLoan Amount:           1000.00"
    "\n\n\r\r\t\t\tInterest Rate:          0.1200"
    "\n\n\r\r\t\t\tNumber of Days:            30"
    "\n\n\r\r\t\t\tInterest:                 9.86 *"
    "\n\n\r\r\t\t\t                         10.00 **"
    "\n\n\r\r\t==============================================================\n\r"
    "\n\n\r\r\t\tInterest Calculated using (*) 365 Day Banking Year"
    "\n\r\t\t                         (**) 360 Day Banking Year"
    "\n"
    "\n\n\r\r";

TEST_F(Printer, DailyNoteIsOneJobWithExactText) {
    Session s("Smith\r1000\r.12\r30.5\rY\r\r");
    s.host.keep_screens = true;
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '3'); }), Session::End::returned);
    std::string want = daily_note_report;
    // 30.5 days: the interest of the whole 30.5 days, the days printed as 30.
    want.replace(want.find("     9.86 *"), 11, "    10.03 *");
    want.replace(want.find("    10.00 **"), 12, "    10.17 **");
    EXPECT_EQ(jobs(), std::vector<std::string>{device(want)});
    // No destination or options, so the user's lp defaults apply; only the job's name.
    std::ifstream args(dir_ / "jobs" / "args0");
    std::ostringstream given;
    given << args.rdbuf();
    EXPECT_EQ(given.str(), "-t\nDaily Note -- Interest Calculator for Smith\n");
    // With the printer chosen the screen holds nothing but the pause.
    Canvas pause;
    pause.put(2, 8, "PRESS RETURN TO CONTINUE");
    EXPECT_TRUE(screen_is(s.host.screens.back(), pause.utf8()));
}

// The name as the screen showed it when it was entered is the name the print job prints.
TEST_F(Printer, TheNamePrintedIsTheNameShown) {
    const std::string prompt = "        Who is this Report Prepared for?  ";
    int n = 0;
    for (const korva::testing::NameKeys& k : korva::testing::name_key_cases()) {
        SCOPED_TRACE(k.what);
        Session s(k.keys + "\r1000\r.12\r30\rY\r\r");
        s.host.keep_screens = true;
        ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '3'); }), Session::End::returned);
        const auto at_amount =
            std::find_if(s.host.screens.begin(), s.host.screens.end(), [](const console::Grid& g) {
                return row_utf8(g, 9) == "          Enter Loan Amount:";
            });
        ASSERT_NE(at_amount, s.host.screens.end());
        EXPECT_EQ(row_utf8(*at_amount, 7), prompt + k.name);
        const std::vector<std::string> printed = jobs();
        ASSERT_EQ(printed.size(), static_cast<std::size_t>(n + 1));
        EXPECT_NE(printed[n].find("Prepared For: " + k.name + "\r\n"), std::string::npos)
            << printed[n];
        ++n;
    }
}

TEST_F(Printer, WholeWordYesAtThePrinterQuestion) {
    // "Yes": the Y chooses the printer and "es" stays pending for the next questions.
    // Daily note: the pause takes the e at once; the return question then waits.
    Session daily("\r3\rSmith\r1000\r.12\r30\rYes\rn\r");
    EXPECT_EQ(daily.run(run_shell), Session::End::returned);
    EXPECT_EQ(jobs(), std::vector<std::string>{device(daily_note_report)});
    EXPECT_EQ(daily.count("Would you like to return to the main menu?"), 1);

    // Fixed principal: the schedule question takes the e, so no schedule is printed.
    Session fixed("\r4\rSmith\r1000\r.12\r300\rYes\rn\r");
    EXPECT_EQ(fixed.run(run_shell), Session::End::returned);
    ASSERT_EQ(jobs().size(), 2U);
    EXPECT_EQ(jobs()[1].find("Interest     Principal"), std::string::npos);
    EXPECT_EQ(fixed.count("PRESS RETURN TO CONTINUE"), 0);

    // Direct reduction: the change question takes the e and the schedule question the s;
    // the period summary question waits for a new line.
    Session direct("\r1\rSmith\r100000\r.12\r30\rYes\rn\rn\r");
    EXPECT_EQ(direct.run(run_shell), Session::End::returned);
    ASSERT_EQ(jobs().size(), 3U);
    EXPECT_EQ(jobs()[2].find("Interest     Principal"), std::string::npos);
    EXPECT_EQ(direct.count("Do You Want A Period Summary Schedule? <  Y or N > n"), 1);
}

TEST_F(Printer, FixedPrincipalReportAndSchedule) {
    Session s("Smith\r1000\r.12\r300\ry\ry\r\r");
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '4'); }), Session::End::returned);
    const std::string want =
        "\t         NOTE AMORTIZATION - Fixed Principal (Monthly)"
        "\n\n\tDate: 11-05-89     Prepared For: Smith"
        "\n\r\t==============================================================\n\r"
        "\n\n\r\t\t\tLoan Amount:                    1000.00"
        "\n\n\r\r\t\t\tInterest Rate:                   0.1200"
        "\n\n\r\r\t\t\tNumber of Payments:                  4"
        "\n\n\r\r\t\t\tMonthly Principal Payment:       300.00"
        "\n\n\r\r\t==============================================================\n\r"
        "\n\n\r\r\tMo. No.     Interest     Principal       Balance     Tot. Pay't\n"
        "\n\r\t   1           10.00        300.00        700.00        310.00"
        "\n\r\t   2            7.00        300.00        400.00        307.00"
        "\n\r\t   3            4.00        300.00        100.00        304.00"
        "\n\r\t   4            1.00        100.00          0.00        101.00"
        "\n"
        "\n\n\r\r";
    EXPECT_EQ(jobs(), std::vector<std::string>{device(want)});
}

TEST_F(Printer, EachPassIsItsOwnJob) {
    // Printer in the first pass, console in the second: one job with the first summary.
    Session s("Smith\r100000\r.12\r30\ry\ry\ra\r50000\rn\rn\rn\rn\r");
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '1'); }), Session::End::returned);
    const std::string first_pass =
        "\t         Direct Reduction Loan Amortization  (Monthly)"
        "\n\n\tDate: 11-05-89      Prepared For: Smith"
        "\n\r\t==============================================================\n\r"
        "\n\n\r\t\t\tLoan Amount:         100000.00"
        "\n\n\r\r\t\t\tInterest Rate:          0.1200"
        "\n\n\r\r\t\t\tNumber of Payments:       360"
        "\n\n\r\r\t\t\tMonthly Payment:       1028.61"
        "\n\n\r\r\t==============================================================\n\r";
    EXPECT_EQ(jobs(), std::vector<std::string>{device(first_pass)});
    EXPECT_EQ(s.count("Monthly Payment:        514.31"), 1);  // the second pass, on the screen
}

TEST_F(Printer, DirectReductionWithBothSchedules) {
    Session s("Smith\r100000\r.12\r30\ry\rn\ry\r\ry\r1\r2\r\r");
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '1'); }), Session::End::returned);
    const std::vector<std::string> printed = jobs();
    ASSERT_EQ(printed.size(), 1U);
    const std::string& job = printed[0];
    const std::string heading =
        device("\n\n\r\r\t\tMo. No.     Interest     Principal       Balance\n");
    const std::string head =
        device("\n\n\r\r\t==============================================================\n\r") +
        heading + device("\n\r\t\t   1         1000.00         28.61      99971.39");
    EXPECT_NE(job.find(head), std::string::npos);
    const std::string tail =
        device("\n\r\t\t 360           10.19       1018.43          0.11\n" +
               std::string("\n\n\r\r\t\tMo. No.     Interest     Principal       Balance\n") +
               "\n\r\t\t   1         1000.00         28.61      99971.39"
               "\n\r\t\t   2          999.71         28.90      99942.49"
               "\n\n\n\n\tSummary for Payments  1 to 2"
               "\n\n\tTotal Interest Paid     1999.71"
               "\n\tTotal Principal Paid      57.51\n"
               "\n\n\r\r");
    ASSERT_GE(job.size(), tail.size());
    EXPECT_EQ(job.substr(job.size() - tail.size()), tail);
    // Every line feed went out as CR LF.
    for (std::size_t at = job.find('\n'); at != std::string::npos; at = job.find('\n', at + 1)) {
        ASSERT_EQ(job[at - 1], '\r') << at;
    }
    // Nothing of the report reached the screen: only the questions and pauses.
    EXPECT_EQ(s.count("Direct Reduction Loan Amortization"), 0);
    EXPECT_EQ(s.count("PRESS RETURN TO CONTINUE"), 2);
}

TEST_F(Printer, AFailingPrinterShowsTheReportOnTheConsole) {
    install_lp("echo 'lp: no paper' >&2; exit 1");
    Session s("Smith\r1000\r.12\r30\ry\r\r\r");
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '3'); }), Session::End::returned);
    EXPECT_TRUE(jobs().empty());
    // Told before the report shown in its place, and again under it, beside the pause.
    EXPECT_EQ(s.count("The report was not printed (lp: no paper); here it is:"), 1);
    EXPECT_EQ(s.count("The report above was not printed (lp: no paper)."), 1);
    EXPECT_EQ(s.count("Interest:                 9.86 *"), 1);

    fs::remove(dir_ / "bin" / "lp");  // no lp at all
    Session none("Smith\r1000\r.12\r30\ry\r\r");
    ASSERT_EQ(none.run([](Console& c) { run_calculation(c, '3'); }), Session::End::returned);
    EXPECT_EQ(none.count("Interest:                 9.86 *"), 1);
}

TEST(DailyNote, ConsoleReportAndLargestAmount) {
    Session s("Smith\r999999.94\r.35\r1040\rn\r");
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '3'); }), Session::End::input_ended);
    EXPECT_TRUE(
        screen_is(s.screen(), {std::string(17, ' ') + "Daily Note -- Interest Calculator",
                               "",
                               "        Date: 11-05-89      Prepared For: Smith",
                               "        " + rule,
                               "",
                               "",
                               "                        Loan Amount:         999999.94",
                               "",
                               "                        Interest Rate:          0.3500",
                               "",
                               "                        Number of Days:          1040",
                               "",
                               "                        Interest:            997260.19 *",
                               "",
                               "                                             1011111.00 **",
                               "",
                               "        " + rule,
                               "",
                               "",
                               "                Interest Calculated using (*) 365 Day Banking Year",
                               "                                         (**) 360 Day Banking Year",
                               "",
                               "",
                               "        PRESS RETURN TO CONTINUE"}));
}

TEST(FixedPrincipal, ConsoleSummaryAndCounts) {
    struct Case {
        PeriodMode mode;
        const char* terms;
        const char* count;
        const char* last_row;  // nullptr: no rows
    };
    const Case cases[] = {
        {PeriodMode::weekly, "1000\r.12\r300\r", "   4",
         "           4            0.23        100.00          0.00        100.23"},
        {PeriodMode::monthly, "25000\r.10\r1000\r", "  25",
         "          25            8.33       1000.00          0.00       1008.33"},
        {PeriodMode::monthly, ".5\r.12\r1\r", "   0", nullptr},
        {PeriodMode::monthly, "999999\r.12\r40000\r", "  25",
         "          25          399.99      39999.00          0.00      40398.99"},
        // A principal payment below 1.00: as many payments as repay the amount.
        {PeriodMode::monthly, "10\ry\r.12\r.25\r", "  40",
         "          40            0.00          0.25          0.00          0.25"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.terms);
        Session s(std::string("Smith\r") + k.terms + "n\ry\r");
        ASSERT_EQ(s.run([&](Console& c) {
            run_calculation(c, k.mode == PeriodMode::monthly ? '4' : '5');
        }),
                  Session::End::input_ended);
        const bool weekly = k.mode == PeriodMode::weekly;
        EXPECT_EQ(s.count(std::string("NOTE AMORTIZATION - Fixed Principal (") +
                          (weekly ? "Weekly)" : "Monthly)")),
                  1);
        EXPECT_EQ(s.count(std::string("Number of Payments:               ") + k.count), 1);
        EXPECT_EQ(s.count(weekly ? "\tWk. No.     Interest" : "\tMo. No.     Interest"), 1);
        // The pause stands three rows under the last row, or four under a heading with no rows.
        int pause = 24;
        while (pause > 3 && row_utf8(s.screen(), pause) != "        PRESS RETURN TO CONTINUE") {
            --pause;
        }
        if (k.last_row != nullptr) {
            EXPECT_EQ(row_utf8(s.screen(), pause - 3), k.last_row);
        } else {
            EXPECT_EQ(row_utf8(s.screen(), pause - 4),
                      "        Mo. No.     Interest     Principal       Balance     Tot. Pay't");
        }
    }
}

TEST(FixedPrincipal, SummaryScreenAndDecliningTheSchedule) {
    Session s("Smith\r1000\r.12\r300\rn\rn\r");
    s.host.keep_screens = true;
    ASSERT_EQ(s.run([](Console& c) { run_calculation(c, '4'); }), Session::End::returned);
    // The screen as the answer to the schedule question is being typed.
    EXPECT_TRUE(screen_is(s.host.screens.back(),
                          {std::string(17, ' ') + "NOTE AMORTIZATION - Fixed Principal (Monthly)",
                           "",
                           "        Date: 11-05-89     Prepared For: Smith",
                           "        " + rule,
                           "",
                           "",
                           "                        Loan Amount:                    1000.00",
                           "",
                           "                        Interest Rate:                   0.1200",
                           "",
                           "                        Number of Payments:                  4",
                           "",
                           "                        Monthly Principal Payment:       300.00",
                           "",
                           "        " + rule,
                           "",
                           "",
                           "",
                           "",
                           "",
                           "",
                           "",
                           "     Do You Want A Complete Amortization Schedule? <  Y or N > n",
                           "",
                           ""}));
    EXPECT_EQ(s.count("PRESS RETURN TO CONTINUE"), 0);
}

}  // namespace
}  // namespace korva::plain::testing
