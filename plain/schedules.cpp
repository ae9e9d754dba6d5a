// The direct-reduction loan's complete amortization schedule and its period summary (the rows
// and totals of a range of payments). Both compute every payment from the first one, so a
// row of the period summary is the same row the complete schedule prints; the period summary
// simply starts from the 32-bit starting balance the report keeps.
#include <string>

#include "dialogue/dialogue.h"
#include "plain/plain.h"

namespace korva::plain {

namespace {

constexpr const char* pause_text = "\n\n\tPRESS RETURN TO CONTINUE";

// Below the question of a complete schedule, once it is answered yes.
void make_room(Console& c) {
    c.set_cursor(22, 0);
    c.clear_to_end_of_line();
    c.set_cursor(13, 0);
}

void end_page(Console& c, OutputChannel& channel, std::string_view text) {
    c.channel_printf(channel, "\n");
    dialogue::pause(c, text);
}

constexpr const char* heading = "\n\n\r\r\t\t%s     Interest     Principal       Balance\n";
constexpr const char* row_format = "\n\r\t\t%4d       %9.2f     %9.2f     %9.2f";

// Each row of a report as the report's one prepared row format takes it.
template <typename WriteRow>
void write_schedule_row(const WriteRow& write, const loan::DirectReductionSchedule::Row& row) {
    write(truncated(row.number), static_cast<double>(row.interest),
          static_cast<double>(row.principal), row.balance);
}

}  // namespace

const dialogue::ReportLayout report_layout{
    .question_column = 5,
    .indent = "     ",
    .table_indent = "\t\t",
    .closing_indent = "\t",
    .fixed_principal_indent = "\t",
    .period_summary_pause = pause_text,
    .fixed_principal_pause = pause_text,
    .make_room = make_room,
    .finish_page = end_page,
};

dialogue::ReportLine report_rule(std::string_view lead) {
    return {std::string(lead),
            "==============================================================\n\r"};
}

void finish_page(Console& c, OutputChannel& channel) {
    end_page(c, channel, pause_text);
}

void print_full_schedule(Console& c, const loan::ScheduleTerms& terms, OutputChannel& channel) {
    c.set_cursor(22, report_layout.question_column);
    c.console_write("Do You Want A Complete Amortization Schedule? <  Y or N > ");
    if (!dialogue::read_yes(c)) {
        return;
    }
    make_room(c);
    c.channel_printf(channel, heading, loan::number_heading(terms.mode));
    loan::DirectReductionSchedule schedule = terms.full_schedule();
    const ReportFormat format(row_format);
    c.expect_rows(channel, static_cast<std::uint64_t>(truncated(terms.number_of_payments())));
    c.channel_rows(channel, format, [&](const auto& write) {
        while (!schedule.done()) {
            write_schedule_row(write, schedule.next());
        }
    });
    finish_page(c, channel);
}

}  // namespace korva::plain
