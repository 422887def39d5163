// kolvar: command-line fitter of the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R)
// to the samples of a file or of standard input, unweighted (kolvar) or with a
// weight per sample (wkolvar).  Prints "R <value>" and "beta <value>", each value in
// the shortest form that reads back to the same double.  With a resolution, censoring
// marks or a confidence level the fit is that of the likelihood of every kind of
// observation (model/likelihood.hpp): the same two lines, then the bounds when a
// level is given, and warnings on standard error.
//
// Exit status: 0 when a result is printed (with or without a warning), 1 for bad
// input, nothing to fit, a failed read or write, or lack of memory, 2 for a bad
// command line.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sample_reader.hpp"
#include "estimator/drivers.hpp"
#include "model/likelihood.hpp"

namespace {

constexpr int exit_input = 1;
constexpr int exit_usage = 2;

// The level of the bounds of the likelihood fit when only --resolution or
// --censored is given (the bounds are then not printed).
constexpr double default_alpha = 0.05;

constexpr const char usage[] =
    "usage: kolvar [-w WEIGHTS] [-t TOL] [FILE]\n"
    "       kolvar [-w WEIGHTS] [--resolution DELTA] [--censored MARKS] [--alpha A] [FILE]\n"
    "\n"
    "Fits the exponential-power density\n"
    "  p(x) = R*beta^(1/R) / (2*Gamma(1/R)) * exp(-beta*|x|^R)\n"
    "by maximum likelihood to the samples in FILE, or in standard input when FILE\n"
    "is absent or '-', and prints two lines: 'R <value>' and 'beta <value>'.\n"
    "\n"
    "  -w WEIGHTS  give sample i the weight number i of the file WEIGHTS\n"
    "              ('-' for standard input); there must be one per sample, none\n"
    "              infinite, and their sum must not be 0.  Negative weights are\n"
    "              used as given\n"
    "  -t TOL      absolute tolerance of the root finder (default 2^-52);\n"
    "              nan and inf are passed on as given\n"
    "  --resolution DELTA\n"
    "              the samples are rounded to the grid of step DELTA > 0: sample x\n"
    "              stands for its cell [x - DELTA/2, x + DELTA/2]\n"
    "  --censored MARKS\n"
    "              one mark per sample in the file MARKS: 1 where the true value lies\n"
    "              at or beyond the sample, away from 0 (clipped data), 0 where it is\n"
    "              the sample itself\n"
    "  --alpha A   print 100(1 - A) % confidence bounds, 0 < A < 1, as the lines\n"
    "              'R_lower', 'R_upper', 'beta_lower', 'beta_upper'\n"
    "  -h, --help  print this help and exit\n"
    "  --          end of options (for a FILE whose name starts with '-')\n"
    "\n"
    "With --resolution, --censored or --alpha the likelihood of cells and censored\n"
    "samples is maximised (for exact samples alone R and beta are those of the plain\n"
    "fit); the samples must be finite, the weights are frequencies (>= 0), -t does\n"
    "not apply, and a fit that reaches the cap R = 20, or that exact zeros drive\n"
    "towards R = 0, gets a warning on standard error.  Long options also take\n"
    "their value after '=' (--alpha=0.01).\n"
    "\n"
    "Numbers are separated by white space or commas; decimal or exponent notation\n"
    "with an optional sign, or inf, infinity, nan in any letter case.  An empty\n"
    "field (two commas with nothing between them) is an error.  Text from '#' to\n"
    "the end of a line is a comment, so header lines and notes are skipped.\n";

struct UsageError {
    std::string message;
};

struct Options {
    bool help = false;
    std::optional<std::string> weights;
    std::optional<std::string> censored;
    std::optional<double> tol;
    std::optional<double> resolution;
    std::optional<double> alpha;
    std::string samples = "-";

    // Whether the fit is that of the likelihood of every kind of observation.
    bool likelihood() const { return resolution || censored || alpha; }
};

// The options that take a value.
bool takes_value(std::string_view name) {
    return name == "-w" || name == "-t" || name == "--resolution" || name == "--censored" ||
           name == "--alpha";
}

// A number of the command line, or a usage error naming what it should be.
double number_option(std::string_view value, const char* what, const char* should_be,
                     bool (*valid)(double)) {
    const kolvar_cli::ParsedNumber p = kolvar_cli::parse_number(value);
    if (p.status != kolvar_cli::NumberStatus::ok || !valid(p.value))
        throw UsageError{std::string("bad ") + what + ": '" + std::string(value) + "'" + should_be};
    return p.value;
}

void set_option(Options& o, std::string_view name, std::string_view value) {
    if (name == "-w") {
        o.weights = std::string(value);
    } else if (name == "--censored") {
        o.censored = std::string(value);
    } else if (name == "-t") {
        const auto tol = kolvar_cli::parse_tolerance(value);
        if (!tol) throw UsageError{"bad tolerance: '" + std::string(value) + "'"};
        o.tol = *tol;
    } else if (name == "--resolution") {
        o.resolution = number_option(value, "resolution", " (the grid step, a number > 0)",
                                     [](double d) { return d > 0 && std::isfinite(d); });
    } else {
        o.alpha = number_option(value, "alpha", " (a number between 0 and 1)",
                                [](double a) { return a > 0 && a < 1; });
    }
}

// At most one of the inputs from standard input.
void check_standard_input(const Options& o) {
    const struct {
        const char* noun;
        bool from_stdin;
    } inputs[] = {{"samples", o.samples == "-"},
                  {"weights", o.weights == "-"},
                  {"censoring marks", o.censored == "-"}};
    const char* first = nullptr;
    for (const auto& in : inputs) {
        if (!in.from_stdin) continue;
        if (first)
            throw UsageError{std::string(first) + " and " + in.noun +
                             " cannot both come from standard input"};
        first = in.noun;
    }
}

Options parse_arguments(int argc, char** argv) {
    Options o;
    bool have_file = false;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_done && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                options_done = true;
                continue;
            }
            if (arg == "-h" || arg == "--help") {
                o.help = true;
                continue;
            }
            // A value joined to its option (-t1e-10, --alpha=0.01) or the next argument.
            const bool is_long = arg[1] == '-';
            const std::size_t end = is_long ? arg.find('=') : 2;
            const std::string_view name = arg.substr(0, end);
            if (!takes_value(name)) throw UsageError{"unknown option '" + std::string(arg) + "'"};
            std::string_view value;
            if (end < arg.size()) {
                value = arg.substr(is_long ? end + 1 : end);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                throw UsageError{"option " + std::string(name) + " needs an argument"};
            }
            set_option(o, name, value);
            continue;
        }
        if (have_file) throw UsageError{"more than one FILE: '" + std::string(arg) + "'"};
        o.samples = std::string(arg);
        have_file = true;
    }
    check_standard_input(o);
    if (o.tol && o.likelihood())
        throw UsageError{
            "-t applies to the plain fit, not with --resolution, --censored or --alpha"};
    return o;
}

const std::string& input_name(const std::string& path) {
    static const std::string stdin_name = kolvar_cli::stdin_name;
    return path == "-" ? stdin_name : path;
}

// The numbers of the file at path, one for each of the n samples.
std::vector<double> read_per_sample(const std::string& path, const char* noun, std::size_t n) {
    std::vector<double> v = kolvar_cli::read_file(path, noun);
    if (v.size() != n)
        throw kolvar_cli::InputError(input_name(path) + ": " + std::to_string(v.size()) + " " +
                                     noun + " for " + std::to_string(n) + " samples");
    return v;
}

// Whether the weights sum to 0, so that they weigh nothing: added in index order
// after scaling by the power of two that brings the largest magnitude to [1, 2), so
// that the sum cannot overflow.  A NaN weight makes the sum NaN, not 0.
bool sum_is_zero(const std::vector<double>& g) {
    double largest = 0;
    for (const double v : g) {
        if (std::isnan(v)) return false;
        largest = std::fmax(largest, std::fabs(v));
    }
    if (largest == 0) return true;
    const int e = std::ilogb(largest);  // largest = f * 2^e, f in [1, 2)
    double sum = 0;
    for (const double v : g) sum = std::ldexp(v, -e) + sum;
    return sum == 0;
}

// Weights: finite (a NaN stands for an unknown weight and gives R 20 and beta nan, as
// a NaN sample does), not summing to 0; as frequencies of the likelihood fit also
// >= 0.  The message names the first weight in the way, counted from 1.
void check_weights(const std::vector<double>& g, const std::string& path, bool frequencies) {
    const std::string& name = input_name(path);
    for (std::size_t i = 0; i < g.size(); ++i) {
        const std::string which = name + ": weight " + std::to_string(i + 1);
        if (std::isinf(g[i])) throw kolvar_cli::InputError(which + " is infinite");
        if (frequencies && !(g[i] >= 0))
            throw kolvar_cli::InputError(
                which + " is " + (std::isnan(g[i]) ? "nan" : "negative") +
                "; with --resolution, --censored or --alpha the weights are frequencies, "
                "finite and >= 0");
    }
    if (sum_is_zero(g))
        throw kolvar_cli::InputError(name + ": the weights sum to 0, so they weigh nothing");
}

void check_marks(const std::vector<double>& c, const std::string& path) {
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] != 0 && c[i] != 1)
            throw kolvar_cli::InputError(
                input_name(path) + ": censoring mark " + std::to_string(i + 1) + " is " +
                kolvar_cli::format_double(c[i]) + "; marks are 0 (exact) or 1 (censored)");
}

void check_finite_samples(const std::vector<double>& x, const std::string& path) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!std::isfinite(x[i]))
            throw kolvar_cli::InputError(
                input_name(path) + ": sample " + std::to_string(i + 1) + " is " +
                kolvar_cli::format_double(x[i]) +
                "; --resolution, --censored and --alpha need finite samples");
}

std::string line(const char* name, double v) {
    return std::string(name) + " " + kolvar_cli::format_double(v) + "\n";
}

// The likelihood fit: its lines, and a warning on standard error where the fit ended
// at the cap or exact zeros drove R towards 0.  Nothing to fit is an input error.
std::string likelihood_fit(const Options& o, const std::vector<double>& x,
                           const std::vector<double>& g, const std::vector<double>& c,
                           std::string& warning) {
    namespace est = kolvar_estimator;
    kolvar_model::Observations obs;
    obs.x = x.data();
    obs.freq = g.empty() ? nullptr : g.data();
    obs.censored = c.empty() ? nullptr : c.data();
    obs.n = x.size();
    obs.delta = o.resolution.value_or(0);
    const kolvar_model::Estimate e = kolvar_model::ggd_fit(obs, o.alpha.value_or(default_alpha));
    if (e.status == kolvar_model::FitStatus::nothing)
        throw kolvar_cli::InputError(
            "nothing to fit: no sample tells anything of R and beta (every weight is 0, or "
            "every sample that is not censored is 0 or lies in the cell of 0 at this "
            "resolution; censored samples alone only bound the tails)");
    if (e.status == kolvar_model::FitStatus::cap) {
        warning = "warning: the likelihood has no maximum below the cap R = " +
                  kolvar_cli::format_double(est::fit_cap) +
                  " of the search: the data are flatter than any exponential-power density; "
                  "clipped samples must be marked with --censored";
    } else if (e.status == kolvar_model::FitStatus::zeros) {
        double zeros = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] == 0 && (c.empty() || c[i] == 0)) zeros += g.empty() ? 1 : g[i];
        warning = "warning: " + kolvar_cli::format_double(zeros) +
                  " exact zeros drove R towards 0 (R = " + kolvar_cli::format_double(e.R) +
                  ", below the smallest trial exponent " +
                  kolvar_cli::format_double(est::fit_first_trial) +
                  "): a point mass at 0 has no density; quantized data need their grid "
                  "step, --resolution DELTA";
    } else if (e.status == kolvar_model::FitStatus::fine_grid) {
        warning = "warning: the cells of 0 drove R towards 0 (R = " +
                  kolvar_cli::format_double(e.R) + "): the data lie on a grid of step " +
                  kolvar_cli::format_double(e.data_step) + ", coarser than the resolution";
    } else if (e.status == kolvar_model::FitStatus::higher_elsewhere) {
        warning = "warning: R = " + kolvar_cli::format_double(e.R) +
                  " is the plain fit's root, but the likelihood is higher at R = " +
                  kolvar_cli::format_double(e.higher_R);
    }
    std::string out = line("R", e.R) + line("beta", e.beta);
    if (o.alpha)
        out += line("R_lower", e.ci[0][0]) + line("R_upper", e.ci[1][0]) +
               line("beta_lower", e.ci[0][1]) + line("beta_upper", e.ci[1][1]);
    return out;
}

int run(int argc, char** argv) {
    Options o;
    try {
        o = parse_arguments(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kolvar: %s\nTry 'kolvar --help'.\n", e.message.c_str());
        return exit_usage;
    }
    if (o.help) {
        std::fputs(usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : exit_input;
    }

    const std::vector<double> x = kolvar_cli::read_file(o.samples, "samples");
    // The readers stop at max_samples, so the count fits the drivers' int.
    const int n = static_cast<int>(x.size());
    std::vector<double> g, c;
    if (o.weights) {
        g = read_per_sample(*o.weights, "weights", x.size());
        check_weights(g, *o.weights, o.likelihood());
    }
    if (o.censored) {
        c = read_per_sample(*o.censored, "censoring marks", x.size());
        check_marks(c, *o.censored);
    }

    std::string out, warning;
    if (o.likelihood()) {
        check_finite_samples(x, o.samples);
        out = likelihood_fit(o, x, g, c, warning);
    } else {
        const double tol = o.tol.value_or(kolvar_estimator::default_tolerance);
        double beta = 0;
        const double R = o.weights ? wkolvar(x.data(), g.data(), n, tol, &beta)
                                   : kolvar(x.data(), n, tol, &beta);
        out = line("R", R) + line("beta", beta);
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kolvar: cannot write the result: %s\n", std::strerror(errno));
        return exit_input;
    }
    if (!warning.empty()) std::fprintf(stderr, "kolvar: %s\n", warning.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const kolvar_cli::InputError& e) {
        std::fprintf(stderr, "kolvar: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fputs("kolvar: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kolvar: %s\n", e.what());
    }
    return exit_input;
}
