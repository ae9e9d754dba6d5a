// Room on the disk taken ahead of a long report's writes: the disk file, the print spool and
// the read-back's store all take it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korva::console {

// Room on the disk for a file that a long report is written to, taken ahead of the writes
// that fill it: the file system then has the blocks ready when the writes come, and a long
// report goes in about twice as fast as it does block by block. The room is taken past the
// file's end without changing its size, in steps that grow with the report, and only once the
// report is long enough for it to count; what the report did not fill is given back at the
// end. Where the file system cannot take room ahead, nothing is taken and the writes go as
// they would anyway: taking room never fails a report.
class RoomAhead {
  public:
    // Room is taken once the file is to hold `worth_it` bytes: from its first byte for a file
    // that is to be renamed over another (0), since a file system that allocates its blocks
    // late (ext4) writes out all of such a file in the rename, unless every block was taken.
    explicit RoomAhead(std::uint64_t worth_it = 1 << 20) : worth_it_(worth_it) {}

    // Before `length` more bytes are written at `end`, the file's end; no room is taken past
    // `most` (a file that must leave room for others).
    void before_write(int fd, std::uint64_t end, std::size_t length,
                      std::uint64_t most = UINT64_MAX);
    // Where the room taken ends: the bytes from the file's end to here are the file's already.
    std::uint64_t taken_to() const { return taken_to_; }
    // The room the report did not fill, given back; the file's size is as the writes left it.
    void give_back(int fd);

  private:
    std::uint64_t worth_it_;
    std::uint64_t taken_to_ = 0;  // room is taken up to here
    bool refused_ = false;        // the file system takes no room ahead
};

}  // namespace korva::console
