// cells_time: the fit of N integer samples round(10 x), x standard normal from a fixed
// seed, with resolution 1 (ggd_fit) against the plain fit kolvar() of the same samples
// and of the unrounded ones, and the data set of the cells formed by counting values
// against sorting every entry; best of ROUNDS calls each.  Exits with status 1 when the
// two data sets differ.
//
//   cells_time [N [ROUNDS]]          defaults 10000000 3

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "estimator/drivers.hpp"
#include "model/cells.hpp"
#include "model/likelihood.hpp"

namespace {

double best_of(int rounds, const std::function<void()>& f) {
    double best = HUGE_VAL;
    for (int k = 0; k < rounds; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (t < best) best = t;
    }
    return best;
}

bool same(const std::vector<kolvar_model::Distinct>& a,
          const std::vector<kolvar_model::Distinct>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 10000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::mt19937_64 engine(20270101);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<double> y(x.size());  // the same samples unrounded
    for (std::size_t i = 0; i < x.size(); ++i) {
        y[i] = normal(engine);
        x[i] = std::round(10 * y[i]);
    }
    kolvar_model::Observations obs;
    obs.x = x.data();
    obs.n = x.size();
    obs.delta = 1;
    double beta = 0, R = 0;
    kolvar_model::Estimate e{};
    const double plain = best_of(rounds, [&] {
        R = kolvar(x.data(), static_cast<int>(n), kolvar_estimator::default_tolerance, &beta);
    });
    double R_y = 0;
    const double plain_y = best_of(rounds, [&] {
        R_y = kolvar(y.data(), static_cast<int>(n), kolvar_estimator::default_tolerance, &beta);
    });
    const double fit = best_of(rounds, [&] { e = kolvar_model::ggd_fit(obs, 0.05); });
    kolvar_model::DataSet counted, sorted;
    const double count = best_of(rounds, [&] { counted = kolvar_model::data_set(obs); });
    const double sort = best_of(rounds, [&] { sorted = kolvar_model::data_set(obs, true, false); });
    std::printf("%ld samples round(10 x), %zu distinct cells; best of %d\n", n,
                counted.cells.size(), rounds);
    std::printf("kolvar(x)                 %8.4f s   R = %.17g\n", plain, R);
    std::printf("kolvar(x / 10 unrounded)  %8.4f s   R = %.17g\n", plain_y, R_y);
    std::printf("ggd_fit(x, delta = 1)     %8.4f s   R = %.17g   %.3f and %.3f of those\n", fit,
                e.R, fit / plain, fit / plain_y);
    std::printf("cells counted by value    %8.4f s\n", count);
    std::printf("cells sorted              %8.4f s\n", sort);
    if (!same(counted.cells, sorted.cells) || counted.count != sorted.count) {
        std::printf("the counted cells differ from the sorted ones\n");
        return 1;
    }
    return 0;
}
