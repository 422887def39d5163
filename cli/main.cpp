// kolvar: command-line fitter of the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R)
// to the samples of a file or of standard input, unweighted (kolvar) or with a
// weight per sample (wkolvar).  Prints "R <value>" and "beta <value>", each value in
// the shortest form that reads back to the same double.
//
// Exit status: 0 on success, 1 for bad input, a failed read or write, or lack of
// memory, 2 for a bad command line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sample_reader.hpp"
#include "estimator/drivers.hpp"

namespace {

constexpr int exit_input = 1;
constexpr int exit_usage = 2;

constexpr const char usage[] =
    "usage: kolvar [-w WEIGHTS] [-t TOL] [FILE]\n"
    "\n"
    "Fits the exponential-power density\n"
    "  p(x) = R*beta^(1/R) / (2*Gamma(1/R)) * exp(-beta*|x|^R)\n"
    "by maximum likelihood to the samples in FILE, or in standard input when FILE\n"
    "is absent or '-', and prints two lines: 'R <value>' and 'beta <value>'.\n"
    "\n"
    "  -w WEIGHTS  give sample i the weight number i of the file WEIGHTS\n"
    "              ('-' for standard input); there must be one per sample\n"
    "  -t TOL      absolute tolerance of the root finder (default 2^-52);\n"
    "              nan and inf are passed on as given\n"
    "  -h, --help  print this help and exit\n"
    "  --          end of options (for a FILE whose name starts with '-')\n"
    "\n"
    "Numbers are separated by white space or commas; decimal or exponent notation\n"
    "with an optional sign, or inf, infinity, nan in any letter case.  An empty\n"
    "field (two commas with nothing between them) is an error.\n";

struct UsageError {
    std::string message;
};

struct Options {
    bool help = false;
    std::optional<std::string> weights;
    double tol = kolvar_estimator::default_tolerance;
    std::string samples = "-";
};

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
            // -w and -t take the next argument, or the rest of this one (-t1e-10).
            if (arg[1] == 'w' || arg[1] == 't') {
                std::string_view value;
                if (arg.size() > 2) {
                    value = arg.substr(2);
                } else if (i + 1 < argc) {
                    value = argv[++i];
                } else {
                    throw UsageError{"option -" + std::string(1, arg[1]) + " needs an argument"};
                }
                if (arg[1] == 'w') {
                    o.weights = std::string(value);
                } else {
                    const auto tol = kolvar_cli::parse_tolerance(value);
                    if (!tol) throw UsageError{"bad tolerance: '" + std::string(value) + "'"};
                    o.tol = *tol;
                }
                continue;
            }
            throw UsageError{"unknown option '" + std::string(arg) + "'"};
        }
        if (have_file) throw UsageError{"more than one FILE: '" + std::string(arg) + "'"};
        o.samples = std::string(arg);
        have_file = true;
    }
    if (o.weights && *o.weights == "-" && o.samples == "-")
        throw UsageError{"samples and weights cannot both come from standard input"};
    return o;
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
    double beta = 0;
    double R;
    if (o.weights) {
        const std::vector<double> g = kolvar_cli::read_file(*o.weights, "weights");
        if (g.size() != x.size()) {
            const std::string& name = *o.weights == "-" ? kolvar_cli::stdin_name : *o.weights;
            throw kolvar_cli::InputError(name + ": " + std::to_string(g.size()) + " weights for " +
                                         std::to_string(x.size()) + " samples");
        }
        R = wkolvar(x.data(), g.data(), n, o.tol, &beta);
    } else {
        R = kolvar(x.data(), n, o.tol, &beta);
    }

    const std::string out =
        "R " + kolvar_cli::format_double(R) + "\nbeta " + kolvar_cli::format_double(beta) + "\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kolvar: cannot write the result: %s\n", std::strerror(errno));
        return exit_input;
    }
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
