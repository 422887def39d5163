// checked_kolvar() and checked_wkolvar() (estimator/drivers.hpp), the drivers with a
// PassCheck, on Checked<D> (estimator/checked.hpp): the fits of kolvar() and wkolvar()
// bit for bit.  Only callers that can see an interrupt take these (the Python module);
// the modules kolvar and wkolvar do not link this unit.

#include "estimator/checked.hpp"
#include "estimator/drivers.hpp"
#include "estimator/unweighted.hpp"
#include "estimator/weighted.hpp"

namespace kolvar_estimator {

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
