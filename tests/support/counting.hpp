#pragma once
// A data set that forwards to another and records every pass over the samples made
// through it: each call of DLDR or S0 is one pass.  Instantiating the fit with it
// counts the passes of a fit without touching the objective's loop.  Used by the
// termination tests and by the benchmark.

#include <vector>

#include "estimator/fit.hpp"

namespace kolvar_test {

// The exponents of the passes of one fit (objective evaluations and passes for the
// sum S0 alone), in call order.
struct PassLog {
    std::vector<double> all;
    int passes() const { return static_cast<int>(all.size()); }
};

template <class D>
class Counting {
public:
    Counting(const D& data, PassLog& log) : data_(data), log_(log) {}

    kolvar_estimator::Eval DLDR(double R) const {
        log_.all.push_back(R);
        return data_.DLDR(R);
    }
    double S0(double R) const {
        log_.all.push_back(R);
        return data_.S0(R);
    }
    double count() const { return data_.count(); }

private:
    const D& data_;
    PassLog& log_;
};

}  // namespace kolvar_test
