// What both real devices need from POSIX: whole writes, temporary files no child inherits,
// reading a file back in pieces, and errno in plain words.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace korva::console::posix_io {

// Writes all of `bytes`, through partial writes and interruptions; 0 or the errno. `written`,
// when given, counts what reached the descriptor, all of it or not.
int write_all(int fd, std::string_view bytes, std::size_t* written = nullptr);

// errno in the few words any user would recognise, short enough for a one-row message.
std::string plain_reason(int error);

// A temporary file that lp and other children do not inherit; null with errno set.
std::FILE* private_tmpfile();

// Reads the first `size` bytes of a file in pieces, handing each to `take`, which returns 0 or
// an errno. Returns 0 or the errno of the first failure.
int read_back(int fd, std::size_t size, const std::function<int(std::string_view)>& take);

}  // namespace korva::console::posix_io
