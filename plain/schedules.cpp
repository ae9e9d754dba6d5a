// The direct-reduction loan's complete amortization schedule and its period summary (the rows
// and totals of a range of payments). Both compute every payment from the first one, so a
// row of the period summary is the same row the complete schedule prints; the period summary
// simply starts from the 32-bit starting balance the report keeps.
#include <string>

#include "dialogue/dialogue.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

constexpr const char* heading = "\n\n\r\r\t\t%s     Interest     Principal       Balance\n";
constexpr const char* row_format = "\n\r\t\t%4d       %9.2f     %9.2f     %9.2f";

// Each row of a report as the report's one prepared row format takes it.
template <typename WriteRow>
void write_row(const WriteRow& write, const loan::DirectReductionSchedule::Row& row) {
    write(truncated(row.number), static_cast<double>(row.interest),
          static_cast<double>(row.principal), row.balance);
}

}  // namespace

void press_return_to_continue(Console& c) {
    dialogue::pause(c, "\n\n\tPRESS RETURN TO CONTINUE");
}

void print_full_schedule(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel) {
    c.set_cursor(22, 5);
    c.console_write("Do You Want A Complete Amortization Schedule? <  Y or N > ");
    if (!dialogue::read_yes(c)) {
        return;
    }
    c.set_cursor(22, 0);
    c.clear_to_end_of_line();
    c.set_cursor(13, 0);
    c.channel_printf(channel, heading, loan::number_heading(terms.mode));
    loan::DirectReductionSchedule schedule = terms.full_schedule();
    const ReportFormat format(row_format);
    c.expect_rows(channel, static_cast<std::uint64_t>(truncated(terms.number_of_payments())));
    c.channel_rows(channel, format, [&](const auto& write) {
        while (!schedule.done()) {
            write_row(write, schedule.next());
        }
    });
    c.channel_printf(channel, "\n");
    press_return_to_continue(c);
}

void print_period_summary(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel) {
    c.console_write("\n\n     Do You Want A Period Summary Schedule? <  Y or N > ");
    if (!dialogue::read_yes(c)) {
        return;
    }
    const double payments = terms.number_of_payments();
    float end = 0;
    float start = 0;
    dialogue::ask_number_until(
        c, "\n     Enter the Starting Payment Number:  ", start,
        [&](float first) { return loan::first_payment_fits(first, payments); },
        [&] {
            c.console_printf("\n\n     You have entered an incorrect starting payment");
            c.console_printf("\n     It must be larger than zero and less than %d\n",
                             truncated(payments));
        });
    dialogue::ask_number_until(
        c, "\n     Enter the Ending Payment Number:  ", end,
        [&](float last) { return loan::last_payment_fits(last, start, payments); },
        [&] {
            c.console_printf("\n\n     You have entered an incorrect ending payment");
            c.console_printf("\n     It must be greater than %d and less than %d\n",
                             truncated(start), truncated(payments));
        });

    c.clear_screen();
    c.set_cursor(1, 0);
    c.channel_printf(channel, heading, loan::number_heading(terms.mode));
    const ReportFormat format(row_format);
    loan::PeriodTotals totals;
    c.channel_rows(channel, format, [&](const auto& write) {
        totals = loan::period_summary(
            terms, start, end,
            [&](const loan::DirectReductionSchedule::Row& row) { write_row(write, row); });
    });
    c.channel_printf(channel, "\n\n\n\n\tSummary for Payments  %d to %d", truncated(start),
                     truncated(end));
    c.channel_printf(channel, "\n\n\tTotal Interest Paid   %9.2f",
                     static_cast<double>(totals.interest));
    c.channel_printf(channel, "\n\tTotal Principal Paid  %9.2f",
                     static_cast<double>(totals.principal));
    c.channel_printf(channel, "\n");
    press_return_to_continue(c);
}

}  // namespace korva::plain
