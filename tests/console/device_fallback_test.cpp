// Report devices that fail, in memory: every way a printer or a disk file can refuse a report
// ends with one line in the program's words and the report, or the part not delivered, on the
// screen; a device that works gets the report exactly as the program wrote it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "tests/support/scripted_host.h"
#include "tests/support/text_expect.h"

namespace korva::console {
namespace {

using korva::testing::same_text;

// A device that keeps what it is given and fails where the test says.
struct FakeDevice : ReportDevice {
    bool absent = false;
    bool in_use = false;  // another program's report is there
    std::string open_failure;
    int failing_write = -1;  // which write fails (0 is the first), -1 none
    std::string write_failure = "the disk is full";
    std::string finish_failure;
    std::string replay_failure;
    bool device_text = false;      // takes device text, and replays it in small pieces
    bool left_to_deliver = false;  // the user stopped waiting for it at the finish

    std::string taken;               // every part taken, in order
    std::vector<std::size_t> sizes;  // of each part taken
    int writes = 0;
    int finishes = 0;
    std::vector<std::string> opened;

    struct Job : ReportJob {
        explicit Job(FakeDevice& device) : device_(device) {}
        std::string write(std::string_view report) override {
            if (device_.writes++ == device_.failing_write) {
                return device_.write_failure;
            }
            device_.taken += report;
            device_.sizes.push_back(report.size());
            return {};
        }
        bool takes_device_text() const override { return device_.device_text; }
        bool left_to_deliver() const override { return device_.left_to_deliver; }
        std::string finish() override {
            ++device_.finishes;
            return device_.finish_failure;
        }
        std::string replay(const std::function<void(std::string_view)>& show) const override {
            if (!device_.replay_failure.empty()) {
                return device_.replay_failure;
            }
            if (!device_.device_text) {
                show(device_.taken);
                return {};
            }
            // Device text turned back in pieces that end inside a CR LF or a character, as a
            // real read-back may.
            ReportTextDecoder decoder;
            for (std::size_t at = 0; at < device_.taken.size(); at += 7) {
                show(decoder.feed(std::string_view(device_.taken).substr(at, 7)));
            }
            show(decoder.finish());
            return {};
        }
        FakeDevice& device_;
    };

    Opened open(std::string_view name) override {
        opened.emplace_back(name);
        Opened result;
        if (absent || in_use || !open_failure.empty()) {
            result.absent = absent;
            result.in_use = in_use;
            result.reason = open_failure;
        } else {
            result.job = std::make_unique<Job>(*this);
        }
        return result;
    }
};

// A report of `rows` numbered rows, as the program writes it and as the transcript shows it.
struct Report {
    explicit Report(int rows) {
        for (int k = 1; k <= rows; ++k) {
            lines.push_back("\n\r\trow " + std::to_string(k));
            shown += "\n\trow " + std::to_string(k);
        }
    }
    std::vector<std::string> lines;
    std::string shown;
};

class DeviceFallback : public ::testing::Test {
  protected:
    DeviceFallback() {
        host.set_transcript(true);
        host.printer_device = &printer;
        host.disk_device = &disk;
    }
    // Writes the report to `name` and closes the channel; the kind it opened as.
    OutputChannel::Kind send(const char* name, const Report& report) {
        OutputChannel channel = console.open_channel(name);
        const OutputChannel::Kind kind = channel.kind();
        for (const std::string& line : report.lines) {
            console.channel_write(channel, line);
        }
        console.close_channel(channel);
        return kind;
    }

    ScriptedHost host{"\n"};
    FakeDevice printer;
    FakeDevice disk;
    Console console{host};
};

constexpr int one_buffer = 20;  // rows that stay within the channel's first buffer
// Rows that pass through it several times: each is at least ten bytes.
constexpr int many_buffers = static_cast<int>(3 * OutputChannel::piece_size / 10);

TEST_F(DeviceFallback, WorkingDevicesGetTheProgramsTextAndTheScreenNothing) {
    const Report report(many_buffers);
    std::string written;
    for (const std::string& line : report.lines) {
        written += line;
    }
    EXPECT_EQ(send("prn:", report), OutputChannel::Kind::printer);
    EXPECT_EQ(send("korva.prn", report), OutputChannel::Kind::file);
    EXPECT_TRUE(same_text(printer.taken, written));
    EXPECT_TRUE(same_text(disk.taken, written));
    EXPECT_EQ(printer.finishes, 1);
    EXPECT_EQ(disk.finishes, 1);
    EXPECT_EQ(disk.opened, std::vector<std::string>{"korva.prn"});
    EXPECT_EQ(host.transcript_text, "");
    EXPECT_EQ(host.keys_read, 0);
}

// A long report reaches each device in whole pieces of 256 KiB, all but its last part: a disk
// takes whole pages far faster than writes that end and begin inside one, and few large writes
// faster than many small ones.
TEST_F(DeviceFallback, LongReportsReachTheDevicesInWholePieces) {
    const Report report(many_buffers);
    send("prn:", report);
    send("korva.prn", report);
    for (const FakeDevice* device : {&printer, &disk}) {
        ASSERT_GT(device->sizes.size(), 2u);
        std::size_t total = 0;
        for (std::size_t i = 0; i < device->sizes.size(); ++i) {
            if (i + 1 < device->sizes.size()) {
                EXPECT_EQ(device->sizes[i], 256u * 1024u) << "part " << i;
            }
            total += device->sizes[i];
        }
        EXPECT_EQ(total, device->taken.size());
    }
    EXPECT_EQ(printer.taken, disk.taken);
}

// A channel dropped without its close (the program was interrupted) delivers nothing.
TEST_F(DeviceFallback, ChannelDroppedUnclosedNeverFinishesItsJob) {
    for (const char* name : {"prn:", "korva.prn"}) {
        OutputChannel channel = console.open_channel(name);
        console.channel_write(channel, "half a report");
    }
    EXPECT_EQ(printer.finishes + disk.finishes, 0);
    EXPECT_EQ(printer.taken + disk.taken, "");
    EXPECT_EQ(host.transcript_text, "");
}

TEST_F(DeviceFallback, DeviceThatCannotOpenIsToldAndTheReportShown) {
    struct Case {
        const char* name;
        bool absent;
        bool in_use;
        const char* failure;
        const char* message;
    };
    const Case cases[] = {
        {"prn:", true, false, "No printer here", "No printer here; the report is shown here.\n"},
        {"prn:", false, false, "No printer here",
         "Could not start the print job (No printer here); the report is shown here.\n"},
        {"a/rather/long/path/to/korva.prn", false, false, "No printer here",
         // A reason is given whole: a line too long for its row goes on over the next.
         "Could not create ...path/to/korva.prn (No printer here); the report is shown\n"
         "here.\n"},
        {"korva.prn", false, true, "",
         "korva.prn is in use by another program; the report is shown here.\n"},
    };
    for (const Case& c : cases) {
        ScriptedHost quiet;
        quiet.set_transcript(true);
        FakeDevice device;
        device.absent = c.absent;
        device.in_use = c.in_use;
        device.open_failure = c.failure;
        quiet.printer_device = &device;
        quiet.disk_device = &device;
        Console fresh(quiet);
        const Report report(one_buffer);
        OutputChannel channel = fresh.open_channel(c.name);
        EXPECT_EQ(channel.kind(), OutputChannel::Kind::console) << c.name;
        for (const std::string& line : report.lines) {
            fresh.channel_write(channel, line);
        }
        fresh.close_channel(channel);
        EXPECT_EQ(quiet.transcript_text, c.message + report.shown) << c.name;
        EXPECT_EQ(quiet.keys_read, 0);
    }
}

// A message too long for its row goes on over the next, broken between words, the reason
// whole; one of exactly the row's width takes one row, and one a character longer two.
TEST_F(DeviceFallback, AMessageTooLongForItsRowGoesOnOverTheNext) {
    const std::string frame_start = "Could not create korva.prn (";
    const std::string frame_end = "); the report is shown here.";
    const struct {
        std::string reason;
        std::string told;
    } cases[] = {
        {std::string(23, 'r'), frame_start + std::string(23, 'r') + frame_end + "\n"},
        {std::string(24, 'r'),
         frame_start + std::string(24, 'r') + "); the report is shown\nhere.\n"},
        {"too many levels of symbolic links in the folder",
         "Could not create korva.prn (too many levels of symbolic links in the folder);\n"
         "the report is shown here.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScriptedHost quiet;
        quiet.set_transcript(true);
        FakeDevice device;
        device.open_failure = c.reason;
        quiet.disk_device = &device;
        Console fresh(quiet);
        OutputChannel channel = fresh.open_channel("korva.prn");
        fresh.close_channel(channel);
        EXPECT_EQ(quiet.transcript_text, c.told);
    }
}

// The printer collects the report and delivers it at the end: when collecting fails, what it
// took and what it had not are shown, and the rest of the report follows on the screen.
TEST_F(DeviceFallback, PrinterThatFailsWhileCollectingShowsTheWholeReport) {
    printer.failing_write = 1;  // the second buffer's worth
    const Report report(many_buffers);
    send("prn:", report);
    EXPECT_EQ(host.transcript_text,
              "Could not collect the print job (the disk is full); the report is shown here.\n" +
                  report.shown);
    EXPECT_EQ(printer.finishes, 0);
    EXPECT_EQ(host.keys_read, 0);
}

// A report the printer did not print is shown in full, then the pause waits for Return.
TEST_F(DeviceFallback, PrinterThatRefusesAtTheEndShowsTheReportAndPauses) {
    struct Case {
        int failing_write;
        const char* finish_failure;
        bool left_to_deliver;
        int rows;
        const char* message;
        std::string pause;  // what follows the report shown
    };
    // Under the report, the reason again beside the pause.
    const std::string not_printed = "\tNOT PRINTED.  PRESS RETURN TO CONTINUE\n";
    const std::string status_3 =
        "\nThe report above was not printed (lp ended with status 3).\n" + not_printed;
    const Case cases[] = {
        {-1, "lp ended with status 3", false, one_buffer,
         "The report was not printed (lp ended with status 3); here it is:", status_3},
        {-1, "lp ended with status 3", false, many_buffers,
         "The report was not printed (lp ended with status 3); here it is:", status_3},
        {0, "", false, one_buffer,
         "The report was not printed (could not keep it: the disk is full); here it is:",
         "\nThe report above was not printed (could not keep it: the disk is full).\n" +
             not_printed},
        // lp's own sentence, too long for the usual frame, keeps its one period; beside the
        // pause it fits the usual frame, and its period inside the brackets is the only one.
        {-1, "lp: Destination \"kq\" is not accepting jobs.", false, one_buffer,
         "The report was not printed: lp: Destination \"kq\" is not accepting jobs.",
         "\nThe report above was not printed (lp: Destination \"kq\" is not accepting jobs.)\n" +
             not_printed},
        // The user stopped waiting for lp, which goes on with the job.
        {-1, "lp was left to finish the job", true, one_buffer,
         "The report is not printed yet (lp was left to finish the job); here it is:",
         "\nThe report above is not printed yet (lp was left to finish the job).\n"
         "\tNOT PRINTED YET.  PRESS RETURN TO CONTINUE\n"},
    };
    for (const Case& c : cases) {
        ScriptedHost host_of_case("\n");
        host_of_case.set_transcript(true);
        FakeDevice device;
        device.failing_write = c.failing_write;
        device.finish_failure = c.finish_failure;
        device.left_to_deliver = c.left_to_deliver;
        host_of_case.printer_device = &device;
        Console fresh(host_of_case);
        const Report report(c.rows);
        OutputChannel channel = fresh.open_channel("prn:");
        for (const std::string& line : report.lines) {
            fresh.channel_write(channel, line);
        }
        fresh.close_channel(channel);
        EXPECT_EQ(host_of_case.transcript_text,
                  std::string(c.message) + "\n" + report.shown + c.pause)
            << c.message << ", " << c.rows << " rows";
        EXPECT_EQ(host_of_case.keys_read, 1);
        EXPECT_EQ(device.finishes, c.failing_write < 0 ? 1 : 0);
    }
}

TEST_F(DeviceFallback, JobThatCannotBeReadBackIsTold) {
    printer.finish_failure = "lp ended with status 1";
    printer.replay_failure = "device error";
    send("prn:", Report(one_buffer));
    EXPECT_EQ(host.transcript_text,
              "The report was not printed (lp ended with status 1); here it is:\n"
              "(The report could not be read back: device error.)\n"
              "\nThe report above was not printed (lp ended with status 1).\n"
              "\tNOT PRINTED.  PRESS RETURN TO CONTINUE\n");
}

// A job that cannot be read back loses what it took, but what it had not yet taken is still
// shown after the message, and the rest of the report after it.
TEST_F(DeviceFallback, PrinterThatCannotBeReadBackStillShowsWhatItHadNotTaken) {
    printer.failing_write = 1;
    printer.replay_failure = "device error";
    const Report report(many_buffers);
    send("prn:", report);
    std::string written;
    for (const std::string& line : report.lines) {
        written += line;
    }
    std::string not_taken;
    for (char c : written.substr(printer.taken.size())) {
        if (c != '\r') {
            not_taken += c;
        }
    }
    ASSERT_FALSE(printer.taken.empty());
    EXPECT_EQ(host.transcript_text,
              "Could not collect the print job (the disk is full); the report is shown here.\n"
              "(The report could not be read back: device error.)\n" +
                  not_taken);
}

// A host that keeps what the program leaves to be said on the way out.
struct NotingHost : ScriptedHost {
    using ScriptedHost::ScriptedHost;
    void note_for_exit(std::string_view line) override { notes += std::string(line) + "\n"; }
    std::string notes;
};

// Ended with a report to a file open at a question, the program says on the way out that the
// file holds only part of the report (what it had collected is not delivered, as for any
// channel dropped unclosed); a report closed in the ordinary way leaves nothing to say.
TEST_F(DeviceFallback, FileLeftUnfinishedAtAQuestionIsTold) {
    const std::string told =
        "korva.prn holds only part of the report: the program was ended while writing it\n";
    const Report report(one_buffer);
    std::string written;
    for (const std::string& line : report.lines) {
        written += line;
    }
    NotingHost ending("");  // no keys: the question below meets the end of input
    ending.disk_device = &disk;
    {
        Console fresh(ending);
        OutputChannel channel = fresh.open_channel("korva.prn");
        for (const std::string& line : report.lines) {
            fresh.channel_write(channel, line);
        }
        char answer = 0;
        EXPECT_THROW((void)fresh.console_scan("%c", &answer), InputEnded);
    }
    EXPECT_EQ(disk.taken, "");
    EXPECT_EQ(disk.finishes, 0);
    EXPECT_EQ(ending.notes, told);

    NotingHost closing("");
    FakeDevice file;
    closing.disk_device = &file;
    Console fresh(closing);
    OutputChannel channel = fresh.open_channel("korva.prn");
    fresh.channel_write(channel, written);
    fresh.close_channel(channel);
    EXPECT_TRUE(same_text(file.taken, written));
    EXPECT_EQ(closing.notes, "");
}

// A hang-up between rows ends the input rather than interrupting: the file is told all the same.
TEST_F(DeviceFallback, FileCutByTheEndOfInputBetweenRowsIsTold) {
    struct EndsAfter : NotingHost {
        EndsAfter() : NotingHost("") {}
        void output_progress(const Grid&) override {
            if (--steps == 0) {
                throw InputEnded{};
            }
        }
        int steps = 3;
    } ending;
    ending.disk_device = &disk;
    {
        Console fresh(ending);
        OutputChannel channel = fresh.open_channel("korva.prn");
        const auto write_rows = [&] {
            for (const std::string& line : Report(many_buffers).lines) {
                fresh.channel_write(channel, line);
            }
        };
        EXPECT_THROW(write_rows(), InputEnded);
    }
    EXPECT_EQ(ending.notes,  // once, though the channel is dropped after the end
              "korva.prn holds only part of the report: the program was ended while writing it\n");
}

// A disk file delivers as it goes: after a failed write, only what it did not take is shown.
TEST_F(DeviceFallback, FileThatFailsShowsTheRestAndOneThatCannotFinishIsTold) {
    disk.failing_write = 1;
    const Report report(many_buffers);
    send("korva.prn", report);
    const std::string told =
        "Could not write korva.prn (the disk is full); the rest is shown here.\n";
    ASSERT_EQ(host.transcript_text.substr(0, told.size()), told);
    std::string taken_shown;
    for (char c : disk.taken) {
        if (c != '\r') {
            taken_shown += c;
        }
    }
    EXPECT_EQ(taken_shown + host.transcript_text.substr(told.size()), report.shown);
    EXPECT_FALSE(disk.taken.empty());
    EXPECT_EQ(disk.finishes, 0);

    ScriptedHost other;
    other.set_transcript(true);
    FakeDevice unfinished;
    unfinished.finish_failure = "device error";
    other.disk_device = &unfinished;
    Console fresh(other);
    OutputChannel channel = fresh.open_channel("korva.prn");
    fresh.channel_write(channel, "\tSummary\n");
    fresh.close_channel(channel);
    // The file is as it was, and the report is shown from what the job took.
    EXPECT_EQ(other.transcript_text,
              "Could not finish korva.prn (device error); it is as it was, and the report is\n"
              "shown here.\n\tSummary\n");
    EXPECT_EQ(unfinished.taken, "\tSummary\n");
}

// Rows handed over in batches (channel_rows) reach the screen, a file and the printer exactly
// as the same rows written one by one do, through pieces, rows that go the general way (a
// total of a million, a negative amount, a count beyond eight digits), a count that does
// not follow the one before, a device that fails along the way and a channel already closed;
// and rows that carry a static text (a month's name) as the same rows with the text as any
// other text, a text too long for a row's room among them.
TEST(RowBatches, AreTheRowsWrittenOneByOne) {
    struct Row {
        long long number;
        double interest, principal, balance, total;
    };
    std::vector<Row> rows;
    for (long long k = 1; k <= 40000; ++k) {
        const double balance = 999999.0 - static_cast<double>(k) * 7.25;
        rows.push_back({k, balance * 0.01, 7.25, balance, balance * 0.01 + 7.25});
    }
    rows[5].total = 1015000.0;
    rows[700].interest = -12.5;
    rows[701].balance = -99999.99;  // the sign widens the field
    rows[9000].number = 123456789;
    rows[300].number = 250;  // a step back: the row before is no guide to this one's count
    rows.push_back({40001, 0.0, 0.0, 0.0, 0.0});
    const ReportFormat schedule("\n\r          %4lld       %9.2f     %9.2f     %9.2f     %9.2f");
    const ReportFormat other("\n\r%lld|%.4f|%9.2f|%8.3f|%.1f");  // no schedule's shape
    const ReportFormat named("\n\r%4lld %-5s|%9.2f %9.2f %9.2f %9.2f");
    static constexpr StaticText names[] = {"Jan ", "", "Sept",
                                           "a name longer than the room a row keeps for it"};
    const auto name_of = [](const Row& r) { return names[r.number % 4]; };

    struct Case {
        const char* name;
        const char* channel;
        int failing_write;  // of the device, -1 none
        bool closed;
    };
    const Case cases[] = {
        {"screen", "con:", -1, false},         {"file", "korva.prn", -1, false},
        {"printer", "prn:", -1, false},        {"file failing", "korva.prn", 3, false},
        {"printer failing", "prn:", 2, false}, {"closed", "korva.prn", -1, true},
    };
    for (const ReportFormat* format : {&schedule, &other, &named}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (format == &other   ? ", other format"
                                                : format == &named ? ", named rows"
                                                                   : ""));
            struct Side {
                ScriptedHost host{"\n"};
                FakeDevice device;
                Console console{host};
                Side(const Case& c) {
                    host.set_transcript(true);
                    device.device_text = true;
                    device.failing_write = c.failing_write;
                    host.printer_device = &device;
                    host.disk_device = &device;
                }
            };
            Side one_by_one(c);
            Side batched(c);
            for (Side* side : {&one_by_one, &batched}) {
                OutputChannel channel = side->console.open_channel(c.channel);
                if (c.closed) {
                    side->console.close_channel(channel);
                }
                side->console.expect_rows(channel, rows.size());
                if (side == &one_by_one) {
                    for (const Row& r : rows) {
                        if (format == &named) {
                            side->console.channel_printf(channel, *format, r.number,
                                                         std::string_view(name_of(r)), r.interest,
                                                         r.principal, r.balance, r.total);
                        } else {
                            side->console.channel_printf(channel, *format, r.number, r.interest,
                                                         r.principal, r.balance, r.total);
                        }
                    }
                } else {
                    side->console.channel_rows(channel, *format, [&](const auto& write) {
                        for (const Row& r : rows) {
                            if (format == &named) {
                                write(r.number, name_of(r), r.interest, r.principal, r.balance,
                                      r.total);
                            } else {
                                write(r.number, r.interest, r.principal, r.balance, r.total);
                            }
                        }
                    });
                }
                side->console.channel_write(channel, "\n\rend\n");
                side->console.close_channel(channel);
            }
            EXPECT_TRUE(same_text(batched.device.taken, one_by_one.device.taken));
            EXPECT_EQ(batched.device.sizes, one_by_one.device.sizes);
            EXPECT_TRUE(same_text(batched.host.transcript_text, one_by_one.host.transcript_text));
            for (int row = 0; row < screen_rows; ++row) {
                EXPECT_EQ(batched.console.grid().row_text(row),
                          one_by_one.console.grid().row_text(row));
            }
            EXPECT_FALSE(one_by_one.device.taken.empty() &&
                         one_by_one.host.transcript_text.empty());
        }
    }
}

// A device that takes device text gets it formed as the report is written: CR LF line ends
// and the UTF-8 of the code page 437 glyphs; when such a report is not delivered, the screen
// still shows it exactly as the program wrote it.
TEST_F(DeviceFallback, DeviceTextIsFormedAsWrittenAndShownBackAsWritten) {
    const std::string name = "M\x81ller \x01\x7F";  // typed: u with diaeresis, a face, a house
    Report report(many_buffers);
    report.lines.insert(report.lines.begin(), "\tFor " + name + "\r\n");
    report.shown.insert(0, "\tFor " + cp437_to_utf8(name) + "\n");
    printer.device_text = true;
    disk.device_text = true;
    send("prn:", report);
    send("korva.prn", report);
    std::string expected = "\tFor M\xC3\xBCller \xE2\x98\xBA\xE2\x8C\x82\r\r\n";
    for (int k = 1; k <= many_buffers; ++k) {
        expected += "\r\n\r\trow " + std::to_string(k);
    }
    EXPECT_TRUE(same_text(printer.taken, expected));
    EXPECT_TRUE(same_text(disk.taken, expected));
    EXPECT_EQ(host.transcript_text, "");

    for (const int failing_write : {-1, 1}) {
        ScriptedHost host_of_case("\n");
        host_of_case.set_transcript(true);
        FakeDevice device;
        device.device_text = true;
        device.finish_failure = "lp ended with status 3";
        device.failing_write = failing_write;
        host_of_case.printer_device = &device;
        host_of_case.disk_device = &device;
        Console fresh(host_of_case);
        OutputChannel channel = fresh.open_channel(failing_write < 0 ? "prn:" : "korva.prn");
        for (const std::string& line : report.lines) {
            fresh.channel_write(channel, line);
        }
        fresh.close_channel(channel);
        if (failing_write < 0) {
            EXPECT_EQ(host_of_case.transcript_text,
                      "The report was not printed (lp ended with status 3); here it is:\n" +
                          report.shown +
                          "\nThe report above was not printed (lp ended with status 3).\n"
                          "\tNOT PRINTED.  PRESS RETURN TO CONTINUE\n");
        } else {
            const std::string told =
                "Could not write korva.prn (the disk is full); the rest is shown here.\n";
            ASSERT_EQ(host_of_case.transcript_text.substr(0, told.size()), told);
            ReportTextDecoder decoder;
            std::string taken_shown;
            for (const char c : decoder.feed(device.taken) + decoder.finish()) {
                if (c != '\r') {
                    taken_shown += c;
                }
            }
            std::string written;
            for (const std::string& line : report.lines) {
                for (const char c : line) {
                    if (c != '\r') {
                        written += c;
                    }
                }
            }
            EXPECT_EQ(taken_shown + utf8_to_cp437(host_of_case.transcript_text.substr(told.size())),
                      written);
            EXPECT_FALSE(device.taken.empty());
        }
    }
}

}  // namespace
}  // namespace korva::console
