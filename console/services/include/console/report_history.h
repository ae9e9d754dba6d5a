// What a report wrote on the screen, kept so that the pause after it can page back through it.
// A schedule of millions of rows scrolls past in one run; its text goes to a temporary file
// (removed from its folder as soon as it is open, so nothing is left behind however the program
// ends) and only every line_stride-th line start is remembered, so the memory it takes stays
// small however long the report was, and a page is found with one short read.
//
// Lines are what the report wrote between line feeds, with a CR before the line feed dropped; a
// last line without its line feed counts too. When the file cannot be made or written (a full
// disk), what was kept before stays readable and cut_short() says that the rest was not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korva::console {

class ReportHistory {
  public:
    static constexpr std::size_t line_stride = 256;

    ReportHistory() = default;
    ReportHistory(const ReportHistory&) = delete;
    ReportHistory& operator=(const ReportHistory&) = delete;
    ~ReportHistory();

    // Forgets the last report and starts keeping a new one.
    void start();
    // Forgets the report and gives its file back.
    void clear();
    // Text as the report writes it on the screen.
    void append(std::string_view text);

    bool empty() const { return line_count() == 0; }
    std::size_t line_count() const;
    // True when part of the report could not be kept: the lines after line_count() are lost.
    bool cut_short() const { return cut_short_; }
    // Up to `count` lines from line `first` (from 0), fewer at the end.
    std::vector<std::string> lines(std::size_t first, std::size_t count);

  private:
    bool flush();
    bool read_at(std::uint64_t offset, char* into, std::size_t length);
    void note_line_start(std::uint64_t offset);

    int fd_ = -1;
    std::string pending_;             // appended, not yet in the file
    std::uint64_t size_ = 0;          // bytes in the file and pending
    std::uint64_t kept_ = 0;          // bytes the file holds
    std::size_t complete_lines_ = 0;  // line feeds seen
    bool open_line_ = false;          // text after the last line feed
    bool cut_short_ = false;
    bool file_ends_a_line_ = true;       // the last byte written was a line feed
    std::vector<std::uint64_t> starts_;  // the start of every line_stride-th line
};

}  // namespace korva::console
