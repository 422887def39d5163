// kolvar: command-line fitter of the exponential-power density
//   p(x) = R * beta^(1/R) / (2 * Gamma(1/R)) * exp(-beta * |x|^R)
// to the samples of a file or of standard input, unweighted (kolvar) or with a
// weight per sample (wkolvar).  Prints "R <value>" and "beta <value>", each value in
// the shortest form that reads back to the same double.  With a resolution, censoring
// marks or a confidence level the fit is that of the likelihood of every kind of
// observation (model/likelihood.hpp): the same two lines, then the bounds when a
// level is given.  The core decides every refusal and warning (model/checks.hpp);
// this file words them, with the file and line of an offending number.  Either fit
// warns on standard error of the cap, of exact zeros and of nothing to fit; only the
// likelihood fit, which scans the profile, of a higher likelihood elsewhere.  Several
// files are fitted each on its own (in parallel, estimator/threads.hpp), and printed
// in their order, each block headed by a line "file NAME"; a block's numbers are
// those of a call with that file alone.
//
// Exit status: 0 when a result is printed (with or without a warning), 1 for bad
// input, nothing to fit, a failed read or write, or lack of memory (in any of several
// files), 2 for a bad command line.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sample_reader.hpp"
#include "estimator/drivers.hpp"
#include "estimator/threads.hpp"
#include "model/cell_counts.hpp"
#include "model/checks.hpp"
#include "model/goodness.hpp"
#include "model/likelihood.hpp"
#include "numerics/fp_environment.hpp"

namespace {

constexpr int exit_input = 1;
constexpr int exit_usage = 2;

// The level of the bounds of the likelihood fit when only --resolution or
// --censored is given (the bounds are then not printed).
constexpr double default_alpha = 0.05;

constexpr const char usage[] =
    "usage: kolvar [-w WEIGHTS] [-t TOL] [FILE]\n"
    "       kolvar [-w WEIGHTS] [--resolution DELTA] [--censored MARKS] [--alpha A]\n"
    "              [--loc MU|fit] [--R R | --beta BETA] [--compare] [FILE]\n"
    "       kolvar [-t TOL | --resolution DELTA | --alpha A] FILE FILE...\n"
    "       kolvar --gof ad|ks|cvm|chi2 [--resamples B] [--seed S] [-w ...] [...] [FILE]\n"
    "\n"
    "Fits the exponential-power density\n"
    "  p(x) = R*beta^(1/R) / (2*Gamma(1/R)) * exp(-beta*|x|^R)\n"
    "by maximum likelihood to the samples in FILE, or in standard input when FILE\n"
    "is absent or '-', and prints two lines: 'R <value>' and 'beta <value>'.\n"
    "\n"
    "  -w WEIGHTS  give sample i the weight number i of the file WEIGHTS\n"
    "              ('-' for standard input); there must be one per sample, all\n"
    "              finite, and their sum must not be 0.  Negative weights are\n"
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
    "  --gof STATISTIC\n"
    "              test the likelihood fit: Anderson-Darling 'ad', Kolmogorov-Smirnov\n"
    "              'ks', Cramer-von Mises 'cvm' (exact samples, not censored) or\n"
    "              Pearson's 'chi2' (any); prints 'statistic', 'pvalue' (the parametric\n"
    "              bootstrap's, with the fit redone on each resample), and for chi2\n"
    "              'bins', 'df' and 'chi2_pvalue' (the asymptotic law's); the weights\n"
    "              are whole counts, censoring is clipping (one level a side)\n"
    "  --resamples B\n"
    "              resamples of the bootstrap, 0 to 1000000 (default 999; 0: none)\n"
    "  --seed S    seed of the resamples, a whole number (default 0): the same\n"
    "              numbers on any count of threads\n"
    "  --loc MU    the location: fit the density p(x - MU) (default 0); 'fit'\n"
    "              estimates it and prints 'loc' (and 'loc_lower', 'loc_upper'\n"
    "              with --alpha); a censored sample then lies beyond it away from MU\n"
    "  --R R, --beta BETA\n"
    "              fix R or beta at a positive number and estimate the other\n"
    "  --compare   print 'loglik', 'aic', 'bic' (of the free parameters: 2, 3 with\n"
    "              the location fitted, one less with R or beta fixed) and the\n"
    "              likelihood-ratio tests of R = 2 and of R = 1 against free R,\n"
    "              'lr_R2', 'p_R2', 'lr_R1', 'p_R1' (chi-square, 1 degree of freedom)\n"
    "  -h, --help  print this help and exit\n"
    "  --          end of options (for a FILE whose name starts with '-')\n"
    "\n"
    "With --resolution, --censored or --alpha the likelihood of cells and censored\n"
    "samples is maximised (for exact samples alone R and beta are those of the plain\n"
    "fit); the samples must be finite, the weights are frequencies (>= 0), -t does\n"
    "not apply.  Either fit warns on standard error when it reaches the cap R = 20,\n"
    "when exact zeros drive it towards R = 0, or when no sample tells anything of\n"
    "R and beta.  Long options also take their value after '=' (--alpha=0.01).\n"
    "\n"
    "Numbers are separated by white space or commas; decimal or exponent notation\n"
    "with an optional sign, or inf, infinity, nan in any letter case.  An empty\n"
    "field (two commas with nothing between them) is an error.  Text from '#' to\n"
    "the end of a line is a comment, so header lines and notes are skipped.\n"
    "\n"
    "With several FILEs each is fitted on its own, in parallel (KOLVAR_THREADS threads,\n"
    "default every core), and printed in their order: a line 'file NAME', then that\n"
    "file's lines; a file that cannot be fitted has its header and its error on\n"
    "standard error, and the others are fitted.  -w and --censored take one FILE.\n";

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
    std::optional<kolvar_model::GofStatistic> gof;
    std::size_t resamples = 999;
    std::uint64_t seed = 0;
    std::optional<double> loc;  // NaN: fitted
    std::optional<double> R, beta;
    bool compare = false;
    std::vector<std::string> files;  // none: standard input

    const std::string& samples() const {
        static const std::string standard_input = "-";
        return files.empty() ? standard_input : files.front();
    }

    // Whether the fit is that of the likelihood of every kind of observation.
    bool likelihood() const { return resolution || censored || alpha || gof || located(); }
    // Whether a location, a fixed parameter or the comparison is asked for.
    bool located() const { return loc || R || beta || compare; }
    kolvar_model::FitOptions fit_options() const {
        kolvar_model::FitOptions f;
        f.fit_loc = loc && std::isnan(*loc);
        f.loc = f.fit_loc ? 0 : loc.value_or(0);
        f.fixed.R = R.value_or(std::numeric_limits<double>::quiet_NaN());
        f.fixed.beta = beta.value_or(std::numeric_limits<double>::quiet_NaN());
        return f;
    }
};

// The options that take a value.
bool takes_value(std::string_view name) {
    return name == "-w" || name == "-t" || name == "--resolution" || name == "--censored" ||
           name == "--alpha" || name == "--gof" || name == "--resamples" || name == "--seed" ||
           name == "--loc" || name == "--R" || name == "--beta";
}

// A whole number of the command line from 0 to most.
std::uint64_t whole_option(std::string_view value, const char* what, std::uint64_t most) {
    std::uint64_t v = 0;
    bool ok = !value.empty() && value.size() <= 20;
    for (const char c : value) {
        ok = ok && c >= '0' && c <= '9' && v <= (most - static_cast<std::uint64_t>(c - '0')) / 10;
        if (ok) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!ok)
        throw UsageError{std::string("bad ") + what + ": '" + std::string(value) +
                         "'; a whole number from 0 to " + std::to_string(most)};
    return v;
}

// A number of the command line, or a usage error naming what it should be.
// The core decides whether its value is one; the refusal in its words.
double number_option(std::string_view value, const char* what,
                     kolvar_model::Verdict (*check)(double)) {
    const kolvar_cli::ParsedNumber p = kolvar_cli::parse_number(value);
    const kolvar_model::Verdict v = p.status == kolvar_cli::NumberStatus::ok
                                        ? check(p.value)
                                        : check(std::numeric_limits<double>::quiet_NaN());
    if (v.rule != kolvar_model::Rule::ok)
        throw UsageError{std::string("bad ") + what + ": '" + std::string(value) + "'; " +
                         kolvar_model::refusal_words[static_cast<int>(v.rule)].text};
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
        o.resolution = number_option(value, "resolution", kolvar_model::check_resolution);
    } else if (name == "--gof") {
        const auto& names = kolvar_model::gof_statistic_names;
        const auto k = std::find(std::begin(names), std::end(names), value) - std::begin(names);
        if (k == std::end(names) - std::begin(names))
            throw UsageError{"bad statistic: '" + std::string(value) + "'; ad, ks, cvm or chi2"};
        o.gof = static_cast<kolvar_model::GofStatistic>(k);
    } else if (name == "--resamples") {
        o.resamples = whole_option(value, "resamples", kolvar_model::max_resamples);
    } else if (name == "--seed") {
        o.seed = whole_option(value, "seed", UINT64_MAX);
    } else if (name == "--loc") {
        o.loc = value == "fit" ? std::numeric_limits<double>::quiet_NaN()
                               : number_option(value, "location", [](double v) {
                                     kolvar_model::FitOptions f;
                                     f.loc = v;
                                     return kolvar_model::check_options(f);
                                 });
    } else if (name == "--R" || name == "--beta") {
        const bool is_R = name == "--R";
        (is_R ? o.R : o.beta) =
            number_option(value, is_R ? "R" : "beta",
                          is_R ? +[](double v) {
                              kolvar_model::FitOptions f;
                              f.fixed.R = std::isnan(v) ? -1 : v;
                              return kolvar_model::check_options(f);
                          }
                               : +[](double v) {
                                     kolvar_model::FitOptions f;
                                     f.fixed.beta = std::isnan(v) ? -1 : v;
                                     return kolvar_model::check_options(f);
                                 });
    } else {
        o.alpha = number_option(value, "alpha", kolvar_model::check_alpha);
    }
}

// At most one of the inputs from standard input.
void check_standard_input(const Options& o) {
    const struct {
        const char* noun;
        bool from_stdin;
    } inputs[] = {{"samples", o.samples() == "-"},
                  {"weights", o.weights == "-"},
                  {"censoring marks", o.censored == "-"}};
    const char* first = nullptr;
    for (std::size_t i = 1; i < o.files.size(); ++i)
        if (o.files[i] == "-") {
            if (o.samples() == "-" || first)
                throw UsageError{"standard input can be one FILE only"};
            first = "samples";
        }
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
            if (arg == "--compare") {
                o.compare = true;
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
        o.files.emplace_back(arg);
    }
    if (o.files.size() > 1 && (o.weights || o.censored))
        throw UsageError{"-w and --censored take one FILE of samples, not " +
                         std::to_string(o.files.size())};
    check_standard_input(o);
    if (o.gof && o.located())
        throw UsageError{"--gof tests the zero-centred fit with R and beta free; it takes no "
                         "--loc, --R, --beta or --compare"};
    if (o.tol && o.likelihood())
        throw UsageError{
            "-t applies to the plain fit, not with --resolution, --censored or --alpha"};
    return o;
}

const std::string& input_name(const std::string& path) {
    static const std::string stdin_name = kolvar_cli::stdin_name;
    return path == "-" ? stdin_name : path;
}

// One input file: its path, its numbers with their lines, and what one number is.
struct Input {
    std::string path;
    kolvar_cli::Numbers numbers;
    const char* noun_one;  // "sample", "weight", "censoring mark"
    const char* noun;      // "samples", "weights", "censoring marks"
};

Input read_input(const std::string& path, const char* noun_one, const char* noun) {
    return {path, kolvar_cli::read_numbers(path, noun), noun_one, noun};
}

// The plain weighted fit's weights: one per sample.
void check_count(const Input& in, std::size_t n) {
    const std::size_t count = in.numbers.values.size();
    if (count != n)
        throw kolvar_cli::InputError(input_name(in.path) + ": " + std::to_string(count) + " " +
                                     in.noun + " for " + std::to_string(n) + " samples");
}

// The refusal of number index (from 0) of an input, of value v on line line.
std::string element_refusal(const std::string& name, std::size_t line, const char* noun_one,
                            std::size_t index, double v, const char* text) {
    return name + ":" + std::to_string(line) + ": " + noun_one + " " + std::to_string(index + 1) +
           " is " + kolvar_cli::format_double(v) + "; " + text;
}

// The core's refusal v in the fitter's words: the file and line of the offending
// number, or the file whose numbers as a whole are refused.
[[noreturn]] void refuse(const kolvar_model::Verdict& v, const Input& samples,
                         const Input* weights, const Input* marks) {
    const kolvar_model::Words& words = kolvar_model::refusal_words[static_cast<int>(v.rule)];
    const Input* in = words.slot == kolvar_model::Slot::x         ? &samples
                      : words.slot == kolvar_model::Slot::weights ? weights
                      : words.slot == kolvar_model::Slot::marks   ? marks
                                                                  : nullptr;
    if (in == nullptr) throw kolvar_cli::InputError(words.text);
    const std::string name = input_name(in->path);
    const std::size_t count = in->numbers.values.size();
    if (v.index == kolvar_model::no_element) {
        const std::size_t n = samples.numbers.values.size();
        const std::string counts = count != n && in != &samples
                                       ? std::to_string(count) + " " + in->noun + " for " +
                                             std::to_string(n) + " samples; "
                                       : "";
        throw kolvar_cli::InputError(name + ": " + counts + words.text);
    }
    throw kolvar_cli::InputError(element_refusal(name, in->numbers.lines.line_of(v.index),
                                                 in->noun_one, v.index,
                                                 in->numbers.values[v.index], words.text));
}

std::string line(const char* name, double v) {
    return std::string(name) + " " + kolvar_cli::format_double(v) + "\n";
}

// The extents of the numbers of an input: their count.
struct Count {
    std::int64_t n;
    kolvar_model::Extents extents() const { return {&n, 1}; }
};

// The lines of an estimate: R and beta, and the bounds where a level is given.
std::string estimate_lines(const Options& o, const kolvar_model::Estimate& e) {
    std::string out = line("R", e.R) + line("beta", e.beta);
    if (o.alpha)
        out += line("R_lower", e.ci[0][0]) + line("R_upper", e.ci[1][0]) +
               line("beta_lower", e.ci[0][1]) + line("beta_upper", e.ci[1][1]);
    return out;
}

// The likelihood fit: its lines, and the warning of its status on standard error.
std::string likelihood_fit(const Options& o, const Input& samples, const Input* weights,
                           const Input* marks, unsigned passes_threads,
                           kolvar_model::FitReport& report, std::string& location_warning) {
    const std::vector<double>& x = samples.numbers.values;
    const Count nx{static_cast<std::int64_t>(x.size())};
    const Count ng{weights ? static_cast<std::int64_t>(weights->numbers.values.size()) : 0};
    const Count nc{marks ? static_cast<std::int64_t>(marks->numbers.values.size()) : 0};
    kolvar_model::Arguments a;
    a.obs.x = x.data();
    a.obs.freq = weights ? weights->numbers.values.data() : nullptr;
    a.obs.censored = marks ? marks->numbers.values.data() : nullptr;
    a.obs.n = x.size();
    a.obs.delta = o.resolution.value_or(0);
    a.resolution_given = o.resolution.has_value();
    a.x_extents = nx.extents();
    a.freq_extents = ng.extents();
    a.marks_extents = nc.extents();
    const double alpha = o.alpha.value_or(default_alpha);
    if (o.gof) {
        const kolvar_model::GofReport test =
            kolvar_model::checked_gof(a, {*o.gof, o.resamples, o.seed, passes_threads, alpha});
        report = test.fit;
        if (test.verdict.rule != kolvar_model::Rule::ok) refuse(test.verdict, samples, weights, marks);
        std::string out = estimate_lines(o, report.estimate) + line("statistic", test.statistic) +
                          line("pvalue", test.pvalue);
        if (*o.gof == kolvar_model::GofStatistic::chi2)
            out += line("bins", test.bins) + line("df", test.df) +
                   line("chi2_pvalue", test.chi2_pvalue);
        return out;
    }
    const kolvar_model::FitOptions options = o.fit_options();
    const kolvar_model::OptionsReport r =
        kolvar_model::checked_fit_with(a, alpha, options, {}, passes_threads);
    report = {r.verdict, r.located.estimate, r.warning, r.off_grid};
    if (report.verdict.rule != kolvar_model::Rule::ok) refuse(report.verdict, samples, weights, marks);
    const kolvar_model::Estimate& e = report.estimate;
    std::string out = estimate_lines(o, e);
    if (options.fit_loc) out += line("loc", r.located.loc);
    if (o.alpha && options.fit_loc)
        out += line("loc_lower", r.located.loc_ci[0]) + line("loc_upper", r.located.loc_ci[1]);
    if (r.location_warning != kolvar_model::Warning::none)
        location_warning = kolvar_model::warning_text(r.location_warning, r.located) + " (--loc fit)";
    if (!o.compare) return out;
    const kolvar_model::Criteria c = kolvar_model::criteria(e.nll, r.located.parameters, e.count);
    out += line("loglik", c.loglik) + line("aic", c.aic) + line("bic", c.bic);
    if (options.fixed.R == options.fixed.R) return out;  // R fixed: nothing to test
    for (const double R0 : {2.0, 1.0}) {
        const kolvar_model::TestReport t =
            kolvar_model::checked_test_R(a, alpha, options, R0, {}, passes_threads);
        const std::string name = R0 == 2 ? "R2" : "R1";
        out += line(("lr_" + name).c_str(), t.test.lr.statistic) +
               line(("p_" + name).c_str(), t.test.lr.p);
    }
    return out;
}

// The likelihood fit of samples alone with a resolution, the samples streamed into their
// cell counts (model/cell_counts.hpp), so that memory holds the cells and not the
// samples: likelihood_fit's numbers, warnings and messages (an error of the reading
// before a refused sample, as when the whole is read first).
std::string counted_fit(const Options& o, const std::string& path,
                        kolvar_model::FitReport& report) {
    kolvar_model::CellCounts counts(*o.resolution);
    std::string refusal;  // of the first refused sample
    const auto add = [&](const std::vector<double>& chunk, std::size_t first,
                         const kolvar_cli::LineMap& lines) {
        if (!refusal.empty()) return;
        const Count n{static_cast<std::int64_t>(chunk.size())};
        kolvar_model::Arguments a;
        a.obs.x = chunk.data();
        a.obs.n = chunk.size();
        a.x_extents = n.extents();
        const kolvar_model::Verdict v = counts.add(a);
        if (v.rule == kolvar_model::Rule::ok) return;
        const char* text = kolvar_model::refusal_words[static_cast<int>(v.rule)].text;
        refusal = v.index == kolvar_model::no_element
                      ? input_name(path) + ": " + text
                      : element_refusal(input_name(path), lines.line_of(first + v.index),
                                        "sample", first + v.index, chunk[v.index], text);
    };
    kolvar_cli::stream_numbers(path, "samples", add);
    if (!refusal.empty()) throw kolvar_cli::InputError(refusal);
    report = counts.fit(o.alpha.value_or(default_alpha));
    if (report.verdict.rule != kolvar_model::Rule::ok)
        throw kolvar_cli::InputError(
            kolvar_model::refusal_words[static_cast<int>(report.verdict.rule)].text);
    return estimate_lines(o, report.estimate);
}

// What a fit of one file prints: its lines, and on standard error its warning or the
// error that ended it (then no lines).
struct Block {
    std::string out;
    std::string warning;
    std::string error;
};

// The fit of the numbers of the files read whole: its lines.
std::string read_fit(const Options& o, const std::string& path, unsigned passes_threads,
                     kolvar_model::FitReport& report, std::string& location_warning) {
    const Input samples = read_input(path, "sample", "samples");
    const std::vector<double>& x = samples.numbers.values;
    std::optional<Input> weights, marks;
    if (o.weights) weights = read_input(*o.weights, "weight", "weights");
    if (o.censored) marks = read_input(*o.censored, "censoring mark", "censoring marks");

    if (o.likelihood()) {
        return likelihood_fit(o, samples, weights ? &*weights : nullptr,
                              marks ? &*marks : nullptr, passes_threads, report, location_warning);
    }
    // The readers stop at max_samples, so the count fits the drivers' int.
    const int n = static_cast<int>(x.size());
    const double* g = nullptr;
    if (weights) {
        check_count(*weights, x.size());
        g = weights->numbers.values.data();
        const kolvar_model::Verdict v = kolvar_model::check_weights(g, x.size());
        if (v.rule != kolvar_model::Rule::ok) refuse(v, samples, &*weights, nullptr);
    }
    const double tol = o.tol.value_or(kolvar_estimator::default_tolerance);
    double beta = 0;
    // a file alone: the passes on KOLVAR_THREADS threads, else on every core; one of
    // several: on its own thread (the files are fitted side by side); the same bits
    const kolvar_estimator::Threading t{passes_threads};
    const double R = g ? kolvar_estimator::threaded_wkolvar(x.data(), g, n, tol, &beta, t)
                       : kolvar_estimator::threaded_kolvar(x.data(), n, tol, &beta, t);
    report = kolvar_model::plain_report(x.data(), g, x.size(), R, beta);
    return line("R", R) + line("beta", beta);
}

Block fit_input(const Options& o, const std::string& path, unsigned passes_threads) {
    Block b;
    kolvar_model::FitReport report;
    std::string location_warning;
    // samples alone with a resolution, nothing else asked: their cells, not the samples,
    // in memory
    b.out = o.resolution && !o.weights && !o.censored && !o.gof && !o.located()
                ? counted_fit(o, path, report)
                : read_fit(o, path, passes_threads, report, location_warning);
    if (report.warning != kolvar_model::Warning::none)
        b.warning = kolvar_model::warning_text(report.warning, report.estimate);
    if (report.off_grid.count > 0)
        b.warning += (b.warning.empty() ? "" : "; ") + kolvar_model::off_grid_text(report.off_grid);
    if (!location_warning.empty())
        b.warning += (b.warning.empty() ? "" : "\nkolvar: warning: ") + location_warning;
    return b;
}

// fit_input with its errors in the block, for a file among several: prefixed with
// the file's name where they do not begin with it.
Block fit_one_of_many(const Options& o, const std::string& path) {
    Block b;
    try {
        b = fit_input(o, path, 1);
    } catch (const kolvar_cli::InputError& e) {
        b.error = e.what();
    } catch (const std::bad_alloc&) {
        b.error = "out of memory";
    } catch (const std::exception& e) {
        b.error = e.what();
    }
    const std::string name = input_name(path);
    if (!b.error.empty() && b.error.compare(0, name.size() + 1, name + ":") != 0)
        b.error = name + ": " + b.error;
    if (!b.warning.empty()) b.warning = name + ": " + b.warning;
    return b;
}

bool write_out(const std::string& out) {
    if (std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0)
        return true;
    std::fprintf(stderr, "kolvar: cannot write the result: %s\n", std::strerror(errno));
    return false;
}

void warn(const Block& b) {
    if (!b.warning.empty()) std::fprintf(stderr, "kolvar: warning: %s\n", b.warning.c_str());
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
    if (o.files.size() <= 1) {
        const Block b = fit_input(o, o.samples(), kolvar_estimator::thread_count());
        if (!write_out(b.out)) return exit_input;
        warn(b);
        return 0;
    }
    // Each file on its own thread's turn; every block is printed after all are fitted,
    // in the order of the files.
    std::vector<Block> blocks(o.files.size());
    kolvar_estimator::for_each_task(blocks.size(), kolvar_estimator::thread_count(),
                                    [&](std::size_t i) {
                                        const kolvar_numerics::IeeeEnvironment ieee;
                                        blocks[i] = fit_one_of_many(o, o.files[i]);
                                    });
    int status = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!write_out("file " + input_name(o.files[i]) + "\n" + blocks[i].out)) return exit_input;
        warn(blocks[i]);
        if (!blocks[i].error.empty()) {
            std::fprintf(stderr, "kolvar: %s\n", blocks[i].error.c_str());
            status = exit_input;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const kolvar_numerics::IeeeEnvironment ieee;  // whatever a preloaded library set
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
