// The middle of a set of timings (of an even number, the mean of the middle two): the figure
// the benchmarks print, as it holds against the runs a loaded machine slows down.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace korva::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace korva::bench
