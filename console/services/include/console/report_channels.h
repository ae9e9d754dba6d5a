// The console's report channels (channel.h): opening each on the screen, the host's printer or
// a disk file, forming its rows, handing its text to the device's job a piece at a time, and,
// when the outside world fails, telling the user and showing the report on the screen instead.
// Print jobs left to finish, and where a report to a file went, are told on the bottom row of
// the next fresh screen.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/channel.h"
#include "console/device.h"
#include "console/format.h"
#include "console/host.h"
#include "console/line_input.h"
#include "console/prepared_format.h"
#include "console/read_back.h"
#include "console/report_buffer.h"
#include "console/screen_output.h"
#include "console/wording.h"

namespace korva::console {

// A report's format prepared once, for every row of a schedule: parsed into its literal runs
// and fields both as the screen takes it and as a printer or a disk file does (CR LF line ends,
// written as the row is formed). Takes the conversions PreparedFormat takes.
class ReportFormat {
  public:
    explicit ReportFormat(std::string_view format)
        : screen_(format, LineEnds::as_written), device_(format, LineEnds::crlf) {}
    const PreparedFormat& screen() const { return screen_; }
    const PreparedFormat& device() const { return device_; }

  private:
    PreparedFormat screen_;
    PreparedFormat device_;
};

class ReportChannels {
  public:
    ReportChannels(Host& host, const Wording& wording, ScreenOutput& screen, LineInput& input,
                   ReadBack& read_back)
        : host_(host), wording_(wording), screen_(screen), input_(input), read_back_(read_back) {}
    ReportChannels(const ReportChannels&) = delete;
    ReportChannels& operator=(const ReportChannels&) = delete;
    // What became of a print job left to finish and not yet told is noted for the way out.
    ~ReportChannels();

    // What Console's members of the same names do.
    OutputChannel open_channel(std::string_view name);
    void channel_vprintf(OutputChannel& channel, const char* format, va_list args);
    template <typename... Values>
    void channel_printf(OutputChannel& channel, const ReportFormat& format,
                        const Values&... values) {
        const OutputChannel::Collecting* into = channel.collecting_;
        if (into != nullptr && into->buffer != nullptr &&
            (!into->device_form || (as_is(values) && ...))) {
            if (into->buffer == &screen_.held_report_text() && into->buffer->empty()) {
                screen_.flush_held_screen_request_bytes();  // what the screen holds back goes
                                                            // before the report
            }
            (into->device_form ? format.device() : format.screen())
                .append(*into->buffer, values...);
            ++*into->rows;
            collected(channel, *into->buffer);
            return;
        }
        format_buffer_.clear();
        format.screen().append(format_buffer_, values...);
        channel_write(channel, format_buffer_);
    }
    template <typename Produce>
    void channel_rows(OutputChannel& channel, const ReportFormat& format, Produce&& produce) {
        RowBatch batch(*this, channel, format);
        produce([&batch](const auto&... values) { batch.add(values...); });
        batch.flush();
    }
    void channel_write(OutputChannel& channel, std::string_view text);
    void expect_rows(OutputChannel& channel, std::uint64_t rows);
    void channel_flush(OutputChannel& channel);
    void close_channel(OutputChannel& channel);
    void close_channel_before_pause(OutputChannel& channel);

    // On the screen just cleared: the line a report left to say where it went or how it
    // failed, else the next print job's news, if any.
    void tell_on_fresh_screen();

  private:
    // Rows of numbers gathered for channel_rows, handed to the channel a batch at a time.
    class RowBatch {
      public:
        RowBatch(ReportChannels& channels, OutputChannel& channel, const ReportFormat& format)
            : channels_(channels), channel_(channel), format_(format) {}
        RowBatch(const RowBatch&) = delete;
        RowBatch& operator=(const RowBatch&) = delete;

        template <typename... Values>
        void add(const Values&... values) {
            constexpr std::size_t count = sizeof...(Values);
            if constexpr (count <= most_fields) {
                if (per_row_ == 0 && format_.screen().takes_numbers<Values...>()) {
                    per_row_ = count;
                }
                if (per_row_ == count) {
                    PreparedFormat::pack_numbers(numbers_.data() + rows_ * count, values...);
                    if (++rows_ == batch_rows) {
                        flush();
                    }
                    return;
                }
            }
            // Rows of other values go one by one.
            flush();
            channels_.channel_printf(channel_, format_, values...);
        }
        void flush();  // channel.cpp

      private:
        static constexpr std::size_t most_fields = 8;
        static constexpr std::size_t batch_rows = 64;
        ReportChannels& channels_;
        OutputChannel& channel_;
        const ReportFormat& format_;
        std::size_t per_row_ = 0;  // the numbers a row has, once rows of numbers come
        std::size_t rows_ = 0;
        std::array<PreparedFormat::Number, most_fields * batch_rows> numbers_;
    };

    void tell_user(std::string_view prefix, std::string reason, std::string_view suffix);
    void tell_user(const Wording::Message& message, std::string reason);
    void tell_user(const Wording::FileMessage& message, const std::string& name,
                   std::string reason);
    void show_collected(const OutputChannel::State& state, std::string_view text);
    void replay_job(const OutputChannel::State& state, std::string_view rest);
    // After report text was collected into `buffer`: once it holds a whole piece, the host's
    // chance to act, and the whole pieces to the channel's job (or, on the console, the run to
    // the screen).
    void collected(OutputChannel& channel, const ReportBuffer& buffer) {
        if (buffer.size() >= OutputChannel::piece_size) {
            hand_on_pieces(channel);
        }
    }
    void hand_on_pieces(OutputChannel& channel);
    template <typename T>
    static bool as_is(const T& value) {
        if constexpr (std::is_convertible_v<const T&, const char*>) {
            const char* text = value;
            return text == nullptr || goes_out_as_is(text);
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return goes_out_as_is(std::string_view(value));
        } else {
            return true;
        }
    }
    void finish_print_job(OutputChannel::State& state);
    // Gives the first `length` bytes collected to a file's job; on a failure tells the user
    // and shows the report from the first byte the file did not keep.
    void flush_file(OutputChannel::State* state, std::size_t length);
    void show_notice();
    // Print jobs left to finish: what became of each as it ends, for the bottom row of the
    // next fresh screen, one at a time, and what was not told there, for the way out.
    void gather_printer_news();
    void take_printer_news();
    void tell_printer_news_on_exit() noexcept;
    // How far a long report to a printer or a file has come, on the bottom row while it is
    // written; the row is given back as it was when the report is done or goes to the screen.
    void show_progress(OutputChannel::State& state);

    Host& host_;
    const Wording& wording_;
    ScreenOutput& screen_;
    LineInput& input_;
    ReadBack& read_back_;
    std::string format_buffer_;
    // A line for the bottom row of the next cleared screen (a job the printer took).
    std::string notice_;
    // The file the last report went to whole, until the notice saying where it is is shown:
    // it may be gone by then.
    std::unique_ptr<ReportJob> delivered_;
    std::string delivered_name_;
    std::deque<std::string> printer_news_;  // reasons, as ReportDevice::Later gives them
    std::size_t printers_at_work_ = 0;
};

}  // namespace korva::console
