#pragma once
// Checked<D>: the data set D with a PassCheck (estimator/drivers.hpp) made before each
// of its passes (DLDR and S0).  The passes themselves are D's, so a fit on it is the
// fit on D bit for bit.

#include <utility>

#include "estimator/drivers.hpp"
#include "estimator/fit.hpp"

namespace kolvar_estimator {

template <class D>
class Checked : public D {
public:
    template <class... Args>
    explicit Checked(PassCheck check, Args&&... args)
        : D(std::forward<Args>(args)...), check_(check) {}

    Eval DLDR(double R) const {
        check_();
        return D::DLDR(R);
    }
    double S0(double R) const {
        check_();
        return D::S0(R);
    }

private:
    PassCheck check_;
};

}  // namespace kolvar_estimator
