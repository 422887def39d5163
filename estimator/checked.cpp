// checked_kolvar() and checked_wkolvar() (estimator/drivers.hpp), the drivers with a
// PassCheck: Checked<D> is the data set D with the check made before each of its
// passes (DLDR and S0); the passes themselves are D's, so the fits are those of
// kolvar() and wkolvar() bit for bit.  Only callers that can see an interrupt take
// these (the Python module); the modules kolvar and wkolvar do not link this unit.

#include <utility>

#include "estimator/drivers.hpp"
#include "estimator/unweighted.hpp"
#include "estimator/weighted.hpp"

namespace kolvar_estimator {
namespace {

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

}  // namespace

double checked_kolvar(const double* x, int n, double tol, double* beta, PassCheck check) {
    Checked<Unweighted> data(check, x, n);
    return fit_in_range(data, tol, beta);
}

double checked_wkolvar(const double* x, const double* g, int n, double tol, double* beta,
                       PassCheck check) {
    Checked<Weighted> data(check, x, g, n);
    return fit_in_range(data, tol, beta);
}

}  // namespace kolvar_estimator
