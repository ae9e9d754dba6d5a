// What a report wrote on the screen, kept so that the pause after it can page back through it.
// A schedule of millions of rows scrolls past in one run; its text goes to a temporary file
// (removed from its folder as soon as it is open, so nothing is left behind however the program
// ends) and only every line_stride-th line start is remembered, so the memory it takes stays
// small however long the report was, and a page is found with one short read.
//
// The file never fills its file system: it keeps at most most_kept bytes, and stops short of
// the last free space, leaving at least half of what was free when the report started (and no
// less than least_left_free) for other programs. It is given back as soon as the report's last
// pause ends.
//
// Where no temporary file can be made (TMPDIR missing or not writable; a host with none to give,
// as the page, which has no file system), the text is kept in memory instead, in pieces, up to
// `memory_room` bytes; the rest is then not kept, as with a full disk, and why_in_memory() says why
// there was no file.
//
// Lines are what the report wrote between line feeds, with a CR before the line feed dropped; a
// last line without its line feed counts too. When the file cannot be made or written (a full
// disk), what was kept before stays readable and cut_short() says that the rest was not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/room_ahead.h"

namespace korva::console {

class ReportHistory {
  public:
    static constexpr std::size_t line_stride = 256;
    static constexpr std::size_t default_memory_room = 64 * 1024 * 1024;
    // A long report's text is kept to be read back up to this much: a quarter of a gigabyte
    // holds millions of rows, more than anyone pages through.
    static constexpr std::uint64_t most_kept = 256ULL * 1024 * 1024;
    static constexpr std::uint64_t least_left_free = 8ULL * 1024 * 1024;
    // The bytes free for this user on the file system of the file `fd`; nothing when unknown.
    using FreeSpace = std::function<std::optional<std::uint64_t>(int fd)>;

    // Where the text's file comes from: a file no other program can find, or -1 with why not
    // (the text is then kept in memory).
    using OpenStore = std::function<int(std::string& why)>;

    explicit ReportHistory(std::size_t memory_room = default_memory_room,
                           OpenStore open_store = &open_unnamed_temp_file)
        : memory_room_(memory_room),
          open_store_(std::move(open_store)),
          free_space_(&free_space_of) {}
    ReportHistory(const ReportHistory&) = delete;
    ReportHistory& operator=(const ReportHistory&) = delete;
    ~ReportHistory();

    // For tests: how the free space of the temporary file's file system is measured.
    void measure_free_space(FreeSpace measure) { free_space_ = std::move(measure); }

    // Forgets the last report and starts keeping a new one.
    void start();
    // Forgets the report and gives its file back.
    void clear();
    // Text as the report writes it on the screen; nothing before start() or after clear().
    void append(std::string_view text);
    // A line the program tells the user on a row of its own while the report is kept (why it
    // is on the screen, say): a line left open is ended first, as the screen starts a new row.
    void append_line(std::string_view text);

    bool empty() const { return line_count() == 0; }
    std::size_t line_count() const;
    // True when part of the report could not be kept: the lines after line_count() are lost.
    bool cut_short() const { return cut_short_; }
    // Why part of the report, or all of it, was not kept, in a few words ("the disk is full");
    // empty while it is all kept.
    const std::string& why_cut() const { return why_cut_; }
    // Why the report is kept in memory, not in a temporary file ("TMPDIR is missing"); empty
    // when it has its file, or no file system was asked.
    const std::string& why_in_memory() const { return why_in_memory_; }
    // What was appended goes into the store now (it waits for a whole piece otherwise): at a
    // pause, so that cut_short() knows whether all of it could be kept. False when it could not.
    bool flush();
    // Up to `count` lines from line `first` (from 0), fewer at the end.
    std::vector<std::string> lines(std::size_t first, std::size_t count);

  private:
    static std::optional<std::uint64_t> free_space_of(int fd);
    bool read_at(std::uint64_t offset, char* into, std::size_t length);
    // Counts the line feeds of `text`, appended after the first size_ bytes, and keeps the
    // starts of the lines due to be kept.
    void note_line_starts(std::string_view text);
    void note_line_starts_wide(std::string_view text);  // where 32 bytes compare at once

    // What was pending and then `then` into the file, as one write, `carried` pending after
    // it; false when it is full.
    bool keep(std::string_view then, std::string_view carried = {});
    // How many more bytes the file may take, at least `wanted` where they fit, and why not more.
    std::uint64_t file_room(std::uint64_t wanted, std::string& why_not);
    // Into the file or memory, one after the other: how much went in.
    std::size_t store(std::string_view first, std::string_view second);

    std::size_t memory_room_;
    OpenStore open_store_;
    FreeSpace free_space_;
    int fd_ = -1;
    std::uint64_t left_free_ = least_left_free;  // free space the file leaves to others
    std::string why_cut_;
    std::string why_in_memory_;
    RoomAhead room_;  // in the file, given back with it
    bool in_memory_ = false;
    std::vector<std::string> memory_;  // pieces of `piece` bytes, the last one filling
    std::string pending_;              // appended, not yet in the file
    std::uint64_t size_ = 0;           // bytes in the file and pending
    std::uint64_t kept_ = 0;           // bytes the file holds
    std::size_t complete_lines_ = 0;   // line feeds seen
    bool open_line_ = false;           // text after the last line feed
    bool cut_short_ = false;
    bool file_ends_a_line_ = true;       // the last byte written was a line feed
    std::vector<std::uint64_t> starts_;  // the start of every line_stride-th line
};

}  // namespace korva::console
