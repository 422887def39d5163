// End-to-end tests of the built command-line fitter: it is run as a process, and its
// standard output, standard error and exit status are checked.  Results are compared
// with the drivers called directly on the same doubles, which checks the reading and
// the printing; the statistical checks use the sampling spread of the estimates.

#include <gtest/gtest.h>

#include "tests/support/same_double.hpp"
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "estimator/drivers.hpp"
#include "model/cell_counts.hpp"
#include "model/likelihood.hpp"

namespace {

using kolvar_test::got_want;
using kolvar_test::same_double;

namespace fs = std::filesystem;

constexpr double default_tol = 0x1p-52;

// Asymptotic standard deviations times sqrt(N) of the maximum-likelihood estimates,
// from the inverse Fisher information of the exponential-power density in (R, beta)
// (numerical integration; fisher_sd.m in this folder):
//   normal, sigma = 1 (R = 2, beta = 1/2):  sd(R) 4.45987, sd(beta) 2.05404
//   normal, sigma = 2 (R = 2, beta = 1/8):  sd(R) 4.45987, sd(beta) 0.886348
//   Laplace, b = 1    (R = 1, beta = 1):    sd(R) 1.85738, sd(beta) 2.82552
// and the influence of one zero sample on the estimates at sigma = 2, as N times
// the first-order change it causes: R -4.97261, beta 1.09339.
constexpr double sd_R_normal = 4.45987;
constexpr double sd_beta_normal1 = 2.05404;
constexpr double sd_beta_normal2 = 0.886348;
constexpr double sd_R_laplace = 1.85738;
constexpr double sd_beta_laplace = 2.82552;
constexpr double influence_zero_R = -4.97261;
constexpr double influence_zero_beta = 1.09339;
constexpr double z = 5;  // checks at 5 standard deviations: a false alarm about once in 1.7 million

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// The samples one per line in a form that reads back exactly (not the fitter's own).
std::string as_text(const std::vector<double>& x) {
    std::string s;
    char buf[40];
    for (double v : x) {
        std::snprintf(buf, sizeof buf, "%.17g\n", v);
        s += buf;
    }
    return s;
}

std::vector<double> normal_samples(std::size_t n, double sigma, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal(0, sigma);
    std::vector<double> x(n);
    for (auto& v : x) v = normal(rng);
    return x;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Result {
    bool exited;  // ended by exit, not by a signal
    int status;
    std::string out;
    std::string err;
};

// Runs a program in dir with the given arguments; standard input is the text stdin_text
// (or empty), standard output goes to stdout_path unless that is empty.
Result run_program(const fs::path& dir, const std::string& program,
                   const std::vector<std::string>& args, const std::string& stdin_text = "",
                   const std::string& stdout_path = "") {
    write(dir / "stdin.txt", stdin_text);
    std::string cmd = "cd " + quote(dir.string()) + " && exec " + quote(program);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " < stdin.txt > " + (stdout_path.empty() ? std::string("stdout.txt") : stdout_path) +
           " 2> stderr.txt";
    const int w = std::system(cmd.c_str());
    Result r{WIFEXITED(w), WIFEXITED(w) ? WEXITSTATUS(w) : -1, "", ""};
    if (stdout_path.empty()) r.out = slurp(dir / "stdout.txt");
    r.err = slurp(dir / "stderr.txt");
    return r;
}

struct Fit {
    double R;
    double beta;
};

// The two values of a successful run, after checking the output form: exactly the
// two lines "R <value>" and "beta <value>", nothing on standard error, status 0.
Fit parse_output(const Result& r) {
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::smatch m;
    static const std::regex form("R ([^ \n]+)\nbeta ([^ \n]+)\n");
    if (!std::regex_match(r.out, m, form)) {
        ADD_FAILURE() << "output is not two lines 'R <value>', 'beta <value>':\n" << r.out;
        return {std::nan(""), std::nan("")};
    }
    const std::string R = m[1], beta = m[2];
    char* end;
    Fit fit{};
    fit.R = std::strtod(R.c_str(), &end);
    EXPECT_EQ(*end, '\0') << R;
    fit.beta = std::strtod(beta.c_str(), &end);
    EXPECT_EQ(*end, '\0') << beta;
    return fit;
}

// Significant digits of a printed finite number ("0.00125" and "1.25e-3" have 3).
int significant_digits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c >= '0' && c <= '9') digits += c;
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 1;
    const auto last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

// The fewest significant digits with which %g reads back to v.
int shortest_digits(double v) {
    for (int p = 1; p <= 17; ++p) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v) return p;
    }
    return 17;
}

Fit direct(const std::vector<double>& x, double tol = default_tol) {
    Fit f{};
    f.R = kolvar(x.data(), static_cast<int>(x.size()), tol, &f.beta);
    return f;
}

Fit direct_weighted(const std::vector<double>& x, const std::vector<double>& g,
                    double tol = default_tol) {
    Fit f{};
    f.R = wkolvar(x.data(), g.data(), static_cast<int>(x.size()), tol, &f.beta);
    return f;
}

void expect_same_fit(const Fit& got, const Fit& want) {
    EXPECT_TRUE(same_double(got.R, want.R)) << "R: " << got_want(got.R, want.R);
    EXPECT_TRUE(same_double(got.beta, want.beta)) << "beta: " << got_want(got.beta, want.beta);
}

class Cli : public ::testing::Test {
protected:
    // N(0, 2^2) samples shared by the tests: large enough for the statistical checks.
    static constexpr std::size_t n = 200000;
    static constexpr double sigma = 2;

    static void SetUpTestSuite() {
        samples = new std::vector<double>(normal_samples(n, sigma, 12345));
    }
    static void TearDownTestSuite() {
        delete samples;
        samples = nullptr;
    }

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / (std::string("kolvar_cli_") + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    Result run(const std::vector<std::string>& args, const std::string& stdin_text = "",
               const std::string& stdout_path = "") {
        return run_program(dir, KOLVAR_CLI, args, stdin_text, stdout_path);
    }

    static std::vector<double>* samples;
    fs::path dir;
};

std::vector<double>* Cli::samples = nullptr;

TEST_F(Cli, NormalSamplesGiveRNearTwoAndPrintExactShortestValues) {
    write(dir / "normal.txt", as_text(*samples));
    const Result r = run({"normal.txt"});
    const Fit got = parse_output(r);
    expect_same_fit(got, direct(*samples));

    // Each value printed with the fewest digits that read back to it.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex("R (.+)\nbeta (.+)\n")));
    EXPECT_EQ(significant_digits(m[1]), shortest_digits(got.R)) << m[1];
    EXPECT_EQ(significant_digits(m[2]), shortest_digits(got.beta)) << m[2];

    const double root_n = std::sqrt(static_cast<double>(n));
    EXPECT_NEAR(got.R, 2, z * sd_R_normal / root_n);
    EXPECT_NEAR(got.beta, 1 / (2 * sigma * sigma), z * sd_beta_normal2 / root_n);
}

TEST_F(Cli, StandardInputWhenFileIsAbsentOrDash) {
    const std::vector<double> x(samples->begin(), samples->begin() + 5000);
    const std::string text = as_text(x);
    write(dir / "x.txt", text);
    const Fit want = direct(x);
    expect_same_fit(parse_output(run({"x.txt"})), want);
    expect_same_fit(parse_output(run({}, text)), want);
    expect_same_fit(parse_output(run({"-"}, text)), want);
    expect_same_fit(parse_output(run({"--", "x.txt"})), want);
}

// The estimator takes ln|x| = 0 for a zero sample, so one zero among many samples
// moves the estimates only by its influence, about 1/N, and does not force R = 20.
TEST_F(Cli, ZeroSampleBarelyMovesTheEstimate) {
    std::vector<double> x = *samples;
    x.insert(x.begin() + n / 2, 0.0);
    write(dir / "with_zero.txt", as_text(x));
    const Fit got = parse_output(run({"with_zero.txt"}));
    expect_same_fit(got, direct(x));

    const Fit without = direct(*samples);
    // Four times the first-order change: the second-order part is O(1/N^2).
    EXPECT_NEAR(got.R, without.R, 4 * std::fabs(influence_zero_R) / n);
    EXPECT_NEAR(got.beta, without.beta, 4 * std::fabs(influence_zero_beta) / n);
    EXPECT_LT(got.R, 3);
}

TEST_F(Cli, UnitWeightsMatchTheUnweightedFit) {
    const std::vector<double> x(samples->begin(), samples->begin() + 20000);
    const std::vector<double> ones(x.size(), 1.0);
    write(dir / "x.txt", as_text(x));
    // The weights as "1,1,...,1" in CRLF lines of ten: another layout than the samples.
    std::string w;
    for (std::size_t i = 0; i < x.size(); ++i) w += (i % 10 == 9) ? "1\r\n" : "1,";
    write(dir / "ones.txt", w);

    const Fit got = parse_output(run({"-w", "ones.txt", "x.txt"}));
    expect_same_fit(got, direct_weighted(x, ones));
    // The weighted objective rounds differently; the estimates agree to rounding, which
    // at this N and a root-finder tolerance of 2^-52 stays far below 1e-10 relative.
    const Fit unweighted = direct(x);
    EXPECT_NEAR(got.R, unweighted.R, 1e-10 * unweighted.R);
    EXPECT_NEAR(got.beta, unweighted.beta, 1e-10 * unweighted.beta);

    // Weights from standard input, and -w joined to its argument.
    expect_same_fit(parse_output(run({"-w", "-", "x.txt"}, w)), got);
    expect_same_fit(parse_output(run({"-wones.txt"}, as_text(x))), got);
}

// -t reaches the driver exactly as written, nan and inf included, as a host would
// pass them; the fits must also end.
TEST_F(Cli, ToleranceIsPassedOnExactly) {
    const std::vector<double> x(samples->begin(), samples->begin() + 2000);
    const std::vector<double> ones(x.size(), 1.0);
    write(dir / "x.txt", as_text(x));
    write(dir / "ones.txt", as_text(ones));
    // clang-format off
    const struct {
        const char* text;
        double tol;
    } cases[] = {
        {"1e-3", 1e-3}, {"+0.25", 0.25}, {"0", 0.0}, {"-1", -1.0},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-INF", -std::numeric_limits<double>::infinity()},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expect_same_fit(parse_output(run({"-t", c.text, "x.txt"})), direct(x, c.tol));
        expect_same_fit(parse_output(run({std::string("-t") + c.text, "-w", "ones.txt", "x.txt"})),
                        direct_weighted(x, ones, c.tol));
    }
    // A coarse tolerance must change the result, or the test above proves nothing.
    EXPECT_NE(direct(x, 0.25).R, direct(x).R);
}

TEST_F(Cli, BadInputIsReportedWithFileLineAndToken) {
    write(dir / "four.txt", "1\n2\n3\n4\n");
    write(dir / "three.txt", "1 1 1\n");
    write(dir / "bad.txt", "1\n2\nabc\n");
    write(dir / "bad_crlf.txt", "1\r\n2\r\n--3\r\n");
    write(dir / "bad_weights.txt", "1 x 1 1\n");
    write(dir / "empty.txt", "");
    write(dir / "gap.txt", "1,2\n3,,4\n");
    write(dir / "zero_weights.txt", "0 0 -0 0\n");
    write(dir / "cancelling_weights.txt", "1e300 -1e300 1e300 -1e300\n");
    write(dir / "infinite_weight.txt", "1 -inf 1 1\n");
    write(dir / "marks.txt", "0 1 0 2\n");
    write(dir / "nan_sample.txt", "1\n2\nnan\n4\n");
    write(dir / "nan_weight.txt", "1\nnan\n1\n1\n");
    write(dir / "marks_rows.txt", "0 0\n0 2\n");
    const char* usage_hint = "Try 'kolvar --help'.\n";
    const char* resolution_rule =
        "the resolution must be a positive finite number, the step of the grid (1 for "
        "integers)\n";
    const char* alpha_rule = "alpha must be a number between 0 and 1, e.g. 0.05 for 95 % bounds\n";
    // clang-format off
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string stdin_text;
        int status;
        std::string err;
    } cases[] = {
        {"missing file", {"missing.txt"}, "", 1,
         "kolvar: missing.txt: cannot open: No such file or directory\n"},
        {"directory", {"."}, "", 1, "kolvar: .: cannot read: Is a directory\n"},
        {"bad token", {"bad.txt"}, "", 1, "kolvar: bad.txt:3: not a number: 'abc'\n"},
        {"bad token, CRLF", {"bad_crlf.txt"}, "", 1, "kolvar: bad_crlf.txt:3: not a number: '--3'\n"},
        {"bad token on stdin", {}, "1\n\n1e5x\n", 1, "kolvar: <stdin>:3: not a number: '1e5x'\n"},
        {"empty field", {"gap.txt"}, "", 1, "kolvar: gap.txt:2: empty field before ','\n"},
        {"no samples", {"empty.txt"}, "", 1, "kolvar: empty.txt: no samples\n"},
        {"no samples on stdin", {"-"}, " \n\n", 1, "kolvar: <stdin>: no samples\n"},
        {"weight count", {"-w", "three.txt", "four.txt"}, "", 1,
         "kolvar: three.txt: 3 weights for 4 samples\n"},
        {"bad weight", {"-w", "bad_weights.txt", "four.txt"}, "", 1,
         "kolvar: bad_weights.txt:1: not a number: 'x'\n"},
        {"no weights", {"-w", "empty.txt", "four.txt"}, "", 1, "kolvar: empty.txt: no weights\n"},
        {"weights all 0", {"-w", "zero_weights.txt", "four.txt"}, "", 1,
         "kolvar: zero_weights.txt: the weights sum to 0, so they weigh nothing\n"},
        {"weights that cancel", {"-w", "cancelling_weights.txt", "four.txt"}, "", 1,
         "kolvar: cancelling_weights.txt: the weights sum to 0, so they weigh nothing\n"},
        {"infinite weight", {"-w", "infinite_weight.txt", "four.txt"}, "", 1,
         "kolvar: infinite_weight.txt:1: weight 2 is -inf; weights must be finite\n"},
        {"negative frequency", {"--alpha", "0.05", "-w", "cancelling_weights.txt", "four.txt"}, "",
         1, "kolvar: cancelling_weights.txt:1: weight 2 is -1e+300; frequencies must be finite "
            "and non-negative\n"},
        {"mark count", {"--censored", "three.txt", "four.txt"}, "", 1,
         "kolvar: three.txt: 3 censoring marks for 4 samples; the censoring marks must have "
         "the shape of x, one per observation\n"},
        {"bad mark", {"--censored", "marks.txt", "four.txt"}, "", 1,
         "kolvar: marks.txt:1: censoring mark 4 is 2; censoring marks are 0 (exact) or 1 "
         "(censored: the true value lies at or beyond the observation, away from 0); "
         "frequencies are another argument\n"},
        {"NaN weight", {"-w", "nan_weight.txt", "four.txt"}, "", 1,
         "kolvar: nan_weight.txt:2: weight 2 is nan; weights must be finite\n"},
        {"bad mark on the second line", {"--censored", "marks_rows.txt", "four.txt"}, "", 1,
         "kolvar: marks_rows.txt:2: censoring mark 4 is 2; censoring marks are 0 (exact) or 1 "
         "(censored: the true value lies at or beyond the observation, away from 0); "
         "frequencies are another argument\n"},
        {"NaN sample in a likelihood fit", {"--resolution", "1", "nan_sample.txt"}, "", 1,
         "kolvar: nan_sample.txt:3: sample 3 is nan; the observations to fit must be finite; "
         "leave out NaN and Inf\n"},
        {"nothing to fit", {"--alpha", "0.05"}, "0 0 -0", 1,
         "kolvar: nothing to fit: no observation tells anything of R and beta (every "
         "observation of non-zero frequency that is not censored is 0 or lies in the cell of 0 "
         "at this resolution; censored observations alone only bound the tails); give "
         "observations away from 0 that are not censored, or a smaller resolution\n"},
        {"bad tolerance", {"-t", "abc", "four.txt"}, "", 2,
         std::string("kolvar: bad tolerance: 'abc'\n") + usage_hint},
        {"tolerance with junk", {"-t", "1e-3x", "four.txt"}, "", 2,
         std::string("kolvar: bad tolerance: '1e-3x'\n") + usage_hint},
        {"empty tolerance", {"-t", "", "four.txt"}, "", 2,
         std::string("kolvar: bad tolerance: ''\n") + usage_hint},
        {"tolerance missing", {"four.txt", "-t"}, "", 2,
         std::string("kolvar: option -t needs an argument\n") + usage_hint},
        {"weights missing", {"-w"}, "", 2,
         std::string("kolvar: option -w needs an argument\n") + usage_hint},
        {"resolution 0", {"--resolution", "0", "four.txt"}, "", 2,
         std::string("kolvar: bad resolution: '0'; ") + resolution_rule + usage_hint},
        {"resolution inf", {"--resolution=inf", "four.txt"}, "", 2,
         std::string("kolvar: bad resolution: 'inf'; ") + resolution_rule + usage_hint},
        {"resolution missing", {"four.txt", "--resolution"}, "", 2,
         std::string("kolvar: option --resolution needs an argument\n") + usage_hint},
        {"alpha 1", {"--alpha", "1", "four.txt"}, "", 2,
         std::string("kolvar: bad alpha: '1'; ") + alpha_rule + usage_hint},
        {"alpha nan", {"--alpha=nan", "four.txt"}, "", 2,
         std::string("kolvar: bad alpha: 'nan'; ") + alpha_rule + usage_hint},
        {"tolerance with a likelihood fit", {"-t", "1e-9", "--alpha", "0.05", "four.txt"}, "", 2,
         std::string("kolvar: -t applies to the plain fit, not with --resolution, --censored or "
                     "--alpha\n") + usage_hint},
        {"marks and samples from stdin", {"--censored", "-"}, "1 2", 2,
         std::string("kolvar: samples and censoring marks cannot both come from standard input\n") +
             usage_hint},
        {"unknown option", {"-x", "four.txt"}, "", 2,
         std::string("kolvar: unknown option '-x'\n") + usage_hint},
        {"unknown long option", {"--tol=1", "four.txt"}, "", 2,
         std::string("kolvar: unknown option '--tol=1'\n") + usage_hint},
        {"weights for two files", {"-w", "four.txt", "four.txt", "three.txt"}, "", 2,
         std::string("kolvar: -w and --censored take one FILE of samples, not 2\n") + usage_hint},
        {"stdin twice", {"-", "four.txt", "-"}, "1 2", 2,
         std::string("kolvar: standard input can be one FILE only\n") + usage_hint},
        {"both from stdin", {"-w", "-"}, "1 2", 2,
         std::string("kolvar: samples and weights cannot both come from standard input\n") +
             usage_hint},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Result r = run(c.args, c.stdin_text);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, WriteFailureIsAnError) {
    write(dir / "four.txt", "1\n2\n3\n4\n");
    const Result r = run({"four.txt"}, "", "/dev/full");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kolvar: cannot write the result: No space left on device\n");
}

TEST_F(Cli, HelpPrintsUsage) {
    for (const char* flag : {"--help", "-h"}) {
        const Result r = run({flag});
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: kolvar [-w WEIGHTS] [-t TOL] [FILE]\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Text from '#' to\nthe end of a line is a comment"), std::string::npos)
            << r.out;
        for (const char* words : {"--resolution DELTA", "--censored MARKS", "--alpha A",
                                  "Negative weights are\n              used as given"})
            EXPECT_NE(r.out.find(words), std::string::npos) << words << " in\n" << r.out;
    }
}

// Data files with a header and notes after '#' fit as the bare numbers do, samples
// and weights alike.
TEST_F(Cli, CommentsInDataFilesAreSkipped) {
    const std::vector<double> x(samples->begin(), samples->begin() + 3000);
    const std::vector<double> g(x.size(), 2.0);
    write(dir / "x.txt", "# samples of N(0, 4)\n# one a line\n" + as_text(x) + "# end\n");
    std::string w = "# weights\r\n";
    for (std::size_t i = 0; i < g.size(); ++i) w += i % 100 == 0 ? "2 # a note 1 2 3\r\n" : "2\r\n";
    write(dir / "g.txt", w);
    expect_same_fit(parse_output(run({"x.txt"})), direct(x));
    expect_same_fit(parse_output(run({"-w", "g.txt", "x.txt"})), direct_weighted(x, g));
}

// A UTF-8 byte-order mark at the start of a file, as some editors write one, is not
// part of the first number: samples and weights fit as without it.
TEST_F(Cli, ByteOrderMarkIsSkipped) {
    const std::vector<double> x(samples->begin(), samples->begin() + 1000);
    const std::vector<double> g(x.size(), 0.5);
    const std::string bom = "\xEF\xBB\xBF";
    write(dir / "x.txt", bom + as_text(x));
    write(dir / "g.txt", bom + as_text(g));
    expect_same_fit(parse_output(run({"x.txt"})), direct(x));
    expect_same_fit(parse_output(run({"-w", "g.txt", "x.txt"})), direct_weighted(x, g));
    expect_same_fit(parse_output(run({}, bom + as_text(x))), direct(x));
}

// Input without separators ends at the token bound, in little memory: the address
// space is capped at 256 MiB, where holding the endless token of /dev/zero would run
// out of memory.  (The sanitizers reserve far more address space than that cap: there
// the input is 16 MiB of NUL bytes, uncapped, which without the bound would end with
// "not a number".)
TEST_F(Cli, EndlessTokenIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
    const std::string input = "head -c 16777216 /dev/zero | ";
    const std::string cap, name = "<stdin>", file = "-";
#else
    const std::string input, cap = "ulimit -v 262144 && ", name = "/dev/zero", file = "/dev/zero";
#endif
    const std::string cmd = input + cap + "exec " + quote(KOLVAR_CLI) + " " + file + " > " +
                            quote((dir / "out.txt").string()) + " 2> " +
                            quote((dir / "err.txt").string());
    const int w = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(w));
    EXPECT_EQ(WEXITSTATUS(w), 1);
    std::string nul;
    for (int i = 0; i < 16; ++i) nul += "\\x00";
    EXPECT_EQ(slurp(dir / "err.txt"),
              "kolvar: " + name + ":1: token longer than 4096 characters: '" + nul + "...'\n");
    EXPECT_EQ(slurp(dir / "out.txt"), "");
}

// The lines of a likelihood fit: "R", "beta", and with bounds "R_lower", "R_upper",
// "beta_lower", "beta_upper", each "<name> <value>"; status 0.
std::vector<double> parse_lines(const Result& r, bool bounds) {
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<const char*> names = {"R", "beta"};
    if (bounds) names.insert(names.end(), {"R_lower", "R_upper", "beta_lower", "beta_upper"});
    std::istringstream in(r.out);
    std::vector<double> values;
    std::string line;
    for (const char* name : names) {
        if (!std::getline(in, line)) {
            ADD_FAILURE() << "no line " << name << " in\n" << r.out;
            return values;
        }
        const std::string prefix = std::string(name) + " ";
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << "line '" << line << "', expected " << name;
        char* end;
        values.push_back(std::strtod(line.c_str() + prefix.size(), &end));
        EXPECT_EQ(*end, '\0') << line;
    }
    EXPECT_FALSE(std::getline(in, line)) << "more lines than expected in\n" << r.out;
    return values;
}

// The numbers of the core's fit for the same observations, in the order of the lines.
std::vector<double> core_fit(const std::vector<double>& x, const std::vector<double>& freq,
                             const std::vector<double>& censored, double delta, double alpha,
                             kolvar_model::FitStatus& status) {
    kolvar_model::Observations obs;
    obs.x = x.data();
    obs.freq = freq.empty() ? nullptr : freq.data();
    obs.censored = censored.empty() ? nullptr : censored.data();
    obs.n = x.size();
    obs.delta = delta;
    const kolvar_model::Estimate e = kolvar_model::ggd_fit(obs, alpha);
    status = e.status;
    return {e.R, e.beta, e.ci[0][0], e.ci[1][0], e.ci[0][1], e.ci[1][1]};
}

// --resolution, --censored and --alpha give the numbers of the core's fit for the
// same observations; R and beta stay the first two lines, and without --alpha they
// are the only ones.  On exact samples R and beta are those of the plain fit.
TEST_F(Cli, LikelihoodFitGivesTheCoresNumbers) {
    // Rounded to the integers: sigma 2 on a grid of step 1.
    std::vector<double> rounded(samples->begin(), samples->begin() + 5000);
    for (double& v : rounded) v = std::round(v);
    // Clipped at +-3, the clipped ones marked: exact samples, and rounded ones (a mark
    // at 3 then says |X| >= 2.5, the inner edge of the cell of 3).
    const std::vector<double> exact(samples->begin(), samples->begin() + 5000);
    std::vector<double> clipped_exact = exact, exact_marks(exact.size(), 0.0);
    std::vector<double> clipped = rounded, marks(rounded.size(), 0.0);
    for (std::size_t i = 0; i < exact.size(); ++i) {
        if (std::fabs(exact[i]) >= 3) {
            clipped_exact[i] = std::copysign(3.0, exact[i]);
            exact_marks[i] = 1;
        }
        if (std::fabs(rounded[i]) >= 3) {
            clipped[i] = std::copysign(3.0, rounded[i]);
            marks[i] = 1;
        }
    }
    std::vector<double> freq(rounded.size());
    for (std::size_t i = 0; i < freq.size(); ++i) freq[i] = static_cast<double>(i % 4);
    write(dir / "rounded.txt", as_text(rounded));
    write(dir / "clipped.txt", as_text(clipped));
    write(dir / "clipped_exact.txt", as_text(clipped_exact));
    write(dir / "marks.txt", as_text(marks));
    write(dir / "exact_marks.txt", as_text(exact_marks));
    write(dir / "freq.txt", as_text(freq));
    write(dir / "exact.txt", as_text(exact));
    const std::vector<double> none;
    const struct {
        const char* label;
        std::vector<std::string> args;
        const std::vector<double>& x;
        const std::vector<double>& freq;
        const std::vector<double>& censored;
        double delta, alpha;
        bool bounds;
    } cases[] = {
        {"resolution", {"--resolution", "1", "rounded.txt"}, rounded, none, none, 1, 0.05, false},
        {"resolution, bounds",
         {"--resolution=1", "--alpha=0.1", "rounded.txt"},
         rounded,
         none,
         none,
         1,
         0.1,
         true},
        {"censored cells",
         {"--resolution", "1", "--censored", "marks.txt", "--alpha", "0.01", "clipped.txt"},
         clipped,
         none,
         marks,
         1,
         0.01,
         true},
        {"censored exact",
         {"--censored", "exact_marks.txt", "clipped_exact.txt"},
         clipped_exact,
         none,
         exact_marks,
         0,
         0.05,
         false},
        {"frequencies",
         {"-w", "freq.txt", "--resolution", "1", "--alpha", "0.05", "rounded.txt"},
         rounded,
         freq,
         none,
         1,
         0.05,
         true},
        {"exact, bounds", {"--alpha", "0.05", "exact.txt"}, exact, none, none, 0, 0.05, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Result r = run(c.args);
        EXPECT_EQ(r.err, "");
        const std::vector<double> got = parse_lines(r, c.bounds);
        kolvar_model::FitStatus status;
        const std::vector<double> want =
            core_fit(c.x, c.freq, c.censored, c.delta, c.alpha, status);
        EXPECT_EQ(status, kolvar_model::FitStatus::interior);
        ASSERT_EQ(got.size(), c.bounds ? 6u : 2u);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same_double(got[i], want[i]))
                << "line " << i + 1 << ": " << got_want(got[i], want[i]);
    }
    // Exact samples: the first two lines of the plain fit, bit for bit.
    const Fit plain = direct(exact);
    const std::vector<double> with_bounds =
        parse_lines(run({"--alpha", "0.05", "exact.txt"}), true);
    ASSERT_EQ(with_bounds.size(), 6u);
    expect_same_fit({with_bounds[0], with_bounds[1]}, plain);
}

// A fit that ends at the cap, or that exact zeros drive towards R = 0, is still a
// result (status 0) with a warning on standard error, with --alpha or without.
// With --resolution alone the samples stream into their cell counts: 10^7 integers
// through a pipe give the core's fit of the same doubles (the counts' fit, ggd_fit's bit
// for bit: cell_counts_test), and the most resident memory of the children this test
// waited for (the fitter, and the shell and cat) stays far below the samples' 80 MB.
// The file is written and the counts filled a block at a time, so that the test's own
// memory, which a child's count inherits before its exec, stays small too.
TEST_F(Cli, ResolutionStreamsManyIntegersInTheMemoryOfTheirCells) {
    std::mt19937_64 rng(20270102);
    std::normal_distribution<double> normal(0, 10);
    kolvar_model::CellCounts counts(1);
    {
        std::ofstream out(dir / "integers.txt", std::ios::binary);
        std::vector<double> block(100000);
        for (int k = 0; k < 100; ++k) {
            std::string text;
            for (double& v : block) {
                v = std::round(normal(rng));
                text += std::to_string(static_cast<long>(v)) + "\n";
            }
            out << text;
            const std::int64_t n = static_cast<std::int64_t>(block.size());
            kolvar_model::Arguments a;
            a.obs.x = block.data();
            a.obs.n = block.size();
            a.x_extents = {&n, 1};
            ASSERT_EQ(counts.add(a).rule, kolvar_model::Rule::ok);
        }
    }
    const kolvar_model::Estimate e = counts.fit(0.05).estimate;
    const std::string cmd = "cd " + quote(dir.string()) + " && cat integers.txt | " +
                            quote(KOLVAR_CLI) + " --resolution 1 > piped.txt 2> stderr.txt";
    const int w = std::system(cmd.c_str());
    const Fit got = parse_output({WIFEXITED(w), WIFEXITED(w) ? WEXITSTATUS(w) : -1,
                                  slurp(dir / "piped.txt"), slurp(dir / "stderr.txt")});
    EXPECT_TRUE(same_double(got.R, e.R)) << got_want(got.R, e.R);
    EXPECT_TRUE(same_double(got.beta, e.beta)) << got_want(got.beta, e.beta);
    // AddressSanitizer's shadow memory and quarantine make resident memory no measure
    // of the fitter's own there: the bits are checked, the memory without it.
#if !defined(__SANITIZE_ADDRESS__)
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 24 * 1024) << "most resident KiB of a child";
#endif
}

TEST_F(Cli, FitsWarnOfTheCapAndOfZeros) {
    std::vector<double> uniform(2001);
    for (int i = 0; i <= 2000; ++i) uniform[i] = -1 + i / 1000.0;
    std::vector<double> rounded(samples->begin(), samples->begin() + 5000);
    for (double& v : rounded) v = std::round(v);
    double zeros = 0;
    for (const double v : rounded) zeros += v == 0;
    write(dir / "uniform.txt", as_text(uniform));
    write(dir / "rounded.txt", as_text(rounded));

    const std::string cap_warning =
        "kolvar: warning: the likelihood has no maximum below the cap R = 20 of the search: "
        "the data are flatter than any exponential-power density (evenly spread or bounded "
        "data, or very few); clipped samples need their censoring marks, data on a coarse grid "
        "its step as the resolution, and data on a bounded range another distribution\n";
    const Result cap = run({"--alpha", "0.05", "uniform.txt"});
    EXPECT_EQ(parse_lines(cap, true).at(0), 20);
    EXPECT_EQ(cap.err, cap_warning);
    const Result plain_cap = run({"uniform.txt"});
    EXPECT_EQ(plain_cap.status, 0);
    EXPECT_EQ(plain_cap.err, cap_warning);
    const std::vector<double> plain_cap_fit = parse_lines(plain_cap, false);
    expect_same_fit({plain_cap_fit.at(0), plain_cap_fit.at(1)}, direct(uniform));

    const Result collapsed = run({"--alpha", "0.05", "rounded.txt"});
    const double R = parse_lines(collapsed, true).at(0);
    EXPECT_LT(R, 0.05);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        collapsed.err, m,
        std::regex("kolvar: warning: (\\S+) exact zeros drove R towards 0 \\(R = (\\S+), below the "
                   "smallest trial exponent 0\\.05\\): a point mass at 0 has no density; "
                   "quantized data need the step of their grid as the resolution\n")))
        << collapsed.err;
    EXPECT_EQ(std::stod(m[1]), zeros);
    EXPECT_NEAR(std::stod(m[2]), R, 1e-5 * R) << m[2];  // R to 6 digits
    // The plain fit of the same data prints its two lines and the same warning.
    const Result plain = run({"rounded.txt"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, collapsed.err);
    const std::vector<double> plain_fit = parse_lines(plain, false);
    expect_same_fit({plain_fit.at(0), plain_fit.at(1)}, direct(rounded));
}

// The fits of the highest likelihood as the other front ends make them: censored zeros
// tell nothing (the cap), a censored sample beyond an exact one (R near 0.563), a
// resolution finer than the integers' grid (the grid's step named), and exact samples
// whose plain root is not the highest likelihood (named with --alpha; the plain fit
// does not scan for it).
TEST_F(Cli, FitsReachTheHighestLikelihoodOrSaySo) {
    write(dir / "one.txt", "0\n0\n1\n");
    write(dir / "one_marks.txt", "1\n1\n0\n");
    const Result zeros = run({"--censored", "one_marks.txt", "one.txt"});
    EXPECT_EQ(parse_lines(zeros, false).at(0), 20);
    EXPECT_NE(zeros.err.find("no maximum below the cap R = 20"), std::string::npos) << zeros.err;
    write(dir / "pair.txt", "0.5\n2.0\n");
    write(dir / "pair_marks.txt", "0\n1\n");
    const Result pair = run({"--censored", "pair_marks.txt", "pair.txt"});
    EXPECT_NEAR(parse_lines(pair, false).at(0), 0.563, 0.01);
    EXPECT_EQ(pair.err, "");
    std::vector<double> integers = normal_samples(200, 1, 3);
    for (double& v : integers) v = std::round(v);
    write(dir / "integers.txt", as_text(integers));
    const Result fine = run({"--resolution", "1e-6", "integers.txt"});
    EXPECT_LT(parse_lines(fine, false).at(0), 0.05);
    EXPECT_NE(fine.err.find("the data lie on a grid of step 1, coarser than the resolution "
                            "given; give 1 as the resolution"),
              std::string::npos)
        << fine.err;
    write(dir / "five.txt",
          "0.025076405383158668\n0.0064177720884973132\n-0.0030040996496958463\n"
          "-0.044842869798514928\n0.019067015348779075\n");
    const Result scanned = run({"--alpha", "0.05", "five.txt"});
    const Result plain = run({"five.txt"});
    EXPECT_EQ(parse_lines(scanned, true).at(0), parse_lines(plain, false).at(0));
    EXPECT_NE(scanned.err.find("the likelihood is higher at R = 20"), std::string::npos)
        << scanned.err;
    EXPECT_EQ(plain.err, "");
}

// The committed example data sets come from their generator, and fit as they should.
// Several files: one block each, in their order, each the output of a call with that
// file alone (numbers and warnings), whatever the thread count; a file that cannot be
// fitted has its header and its error, and the others are fitted.
TEST_F(Cli, SeveralFilesGiveTheBlocksOfSingleCallsInTheirOrder) {
    std::vector<std::string> names;
    for (int k = 0; k < 7; ++k) {
        names.push_back("set" + std::to_string(k) + ".txt");
        write(dir / names.back(), as_text(normal_samples(50 + 300 * k, 1 + k, 99 + k)));
    }
    write(dir / "flat.txt", "1 2 -3 0.5\n");         // the cap: a warning
    write(dir / "bad.txt", "1\n2\nabc\n");          // refused
    write(dir / "zeros.txt", "0 0 0\n");             // nothing to fit
    names.insert(names.begin() + 2, "flat.txt");
    names.insert(names.begin() + 4, "bad.txt");
    names.push_back("zeros.txt");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--alpha", "0.1"}, {"--resolution", "0.001"}}) {
        std::string out, err;
        for (const std::string& name : names) {
            std::vector<std::string> args = options;
            args.push_back(name);
            const Result one = run(args);
            out += "file " + name + "\n" + one.out;
            // the single call's message, with the file named where it does not name it
            std::string e = one.err;
            const std::string prefix = "kolvar: ", warning = "kolvar: warning: ";
            if (e.rfind(warning, 0) == 0) {
                e = warning + name + ": " + e.substr(warning.size());
            } else if (!e.empty() && e.rfind(prefix + name + ":", 0) != 0) {
                e = prefix + name + ": " + e.substr(prefix.size());
            }
            err += e;
        }
        std::vector<std::string> args = options;
        args.insert(args.end(), names.begin(), names.end());
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads << ", options "
                                            << options.size());
            setenv("KOLVAR_THREADS", threads, 1);
            const Result all = run(args);
            unsetenv("KOLVAR_THREADS");
            EXPECT_EQ(all.status, 1);
            EXPECT_EQ(all.out, out);
            EXPECT_EQ(all.err, err);
        }
    }
    const Result good = run({names[0], names[1]});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
}

TEST_F(Cli, ExampleDataSets) {
    const fs::path examples = KOLVAR_EXAMPLES;
    const struct {
        const char* file;
        std::vector<std::string> generator_args;
        double R, beta, sd_R, sd_beta;
    } cases[] = {
        {"normal.txt", {"normal", "3000", "1"}, 2, 0.5, sd_R_normal, sd_beta_normal1},
        {"laplace.txt", {"laplace", "3000", "2"}, 1, 1, sd_R_laplace, sd_beta_laplace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string committed = slurp(examples / c.file);
        const Result g = run_program(dir, KOLVAR_GENERATOR, c.generator_args);
        EXPECT_EQ(g.status, 0);
        EXPECT_TRUE(g.out == committed) << "the generator no longer writes the committed file";
        EXPECT_LT(committed.size(), 50000u);

        const Fit got = parse_output(run({(examples / c.file).string()}));
        const double root_n = std::sqrt(3000.0);
        EXPECT_NEAR(got.R, c.R, z * c.sd_R / root_n);
        EXPECT_NEAR(got.beta, c.beta, z * c.sd_beta / root_n);
    }
}

}  // namespace

namespace {

// --gof: the statistic and p-value lines, the same on any thread count for a seed; the
// test's refusals.
TEST_F(Cli, GoodnessOfFitLines) {
    std::vector<double> first(samples->begin(), samples->begin() + 400), cells = first;
    for (double& v : cells) v = std::round(4 * v) / 4;
    write(dir / "normal.txt", as_text(first));
    write(dir / "cells.txt", as_text(cells));
    const std::vector<std::string> args = {"--gof", "cvm", "--resamples", "99", "--seed", "7",
                                           "normal.txt"};
    setenv("KOLVAR_THREADS", "1", 1);
    const Result one = run(args);
    setenv("KOLVAR_THREADS", "3", 1);
    const Result three = run(args);
    unsetenv("KOLVAR_THREADS");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, three.out);
    EXPECT_TRUE(std::regex_match(
        one.out, std::regex("R \\S+\nbeta \\S+\nstatistic \\S+\npvalue 0\\.\\d+\n")))
        << one.out;
    const Result chi = run({"--gof", "chi2", "--resolution", "0.25", "--resamples=9", "cells.txt"});
    EXPECT_EQ(chi.status, 0);
    EXPECT_TRUE(std::regex_match(chi.out, std::regex("R \\S+\nbeta \\S+\nstatistic \\S+\npvalue "
                                                     "\\S+\nbins \\S+\ndf \\S+\nchi2_pvalue \\S+\n")))
        << chi.out;
    const Result edf = run({"--gof", "ad", "--resolution", "0.25", "cells.txt"});
    EXPECT_EQ(edf.status, 1);
    EXPECT_EQ(edf.err,
              "kolvar: the Kolmogorov-Smirnov, Anderson-Darling and Cramer-von Mises statistics "
              "take exact values without censoring; for cells (a resolution) or censored data "
              "take chi2\n");
    EXPECT_EQ(run({"--gof", "sw", "normal.txt"}).status, 2);
    EXPECT_EQ(run({"--gof", "ad", "--resamples", "-1", "normal.txt"}).status, 2);
}

}  // namespace
// The lines "name value" of a run, by name.
std::map<std::string, double> named_lines(const std::string& out) {
    std::map<std::string, double> lines;
    std::istringstream in(out);
    std::string name;
    double value;
    while (in >> name >> value) lines[name] = value;
    return lines;
}

TEST_F(Cli, LocationFixedParametersAndComparison) {
    std::vector<double> x(3001);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 300 + (*samples)[i];  // N(300, 2^2)
    write(dir / "shifted.txt", as_text(x));
    const Result r = run({"--loc", "fit", "--compare", "--alpha", "0.05", "shifted.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto v = named_lines(r.out);
    for (const char* name : {"R", "beta", "loc", "R_lower", "R_upper", "beta_lower", "beta_upper",
                             "loc_lower", "loc_upper", "loglik", "aic", "bic", "lr_R2", "p_R2",
                             "lr_R1", "p_R1"})
        EXPECT_EQ(v.count(name), 1u) << name << " in\n" << r.out;
    // N(300, 4): the location within 4 standard errors 2/sqrt(n), R = 2 not rejected
    EXPECT_LT(std::fabs(v["loc"] - 300), 4 * 2 / std::sqrt(3001.0));
    EXPECT_LT(v["loc_lower"], v["loc"]);
    EXPECT_GT(v["p_R2"], 1e-4);
    EXPECT_LT(v["p_R1"], 1e-6);
    EXPECT_EQ(v["aic"], 2 * 3 - 2 * v["loglik"]);  // three free parameters
    // R fixed at 2, zero-centred: beta = n / (2 sum x^2), and the zero-centred fit of
    // data about 300 warns, naming the option
    std::vector<double> y(samples->begin(), samples->begin() + 999);
    write(dir / "y.txt", as_text(y));
    double s = 0;
    for (const double t : y) s += t * t;
    v = named_lines(run({"--R", "2", "y.txt"}).out);
    EXPECT_EQ(v["R"], 2);
    EXPECT_EQ(v["beta"], 999 / (2 * s));
    const Result warned = run({"--beta", "0.125", "shifted.txt"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.err.find("not centred on 0"), std::string::npos) << warned.err;
    EXPECT_NE(warned.err.find("(--loc fit)"), std::string::npos) << warned.err;
    EXPECT_EQ(named_lines(warned.out)["beta"], 0.125);
    // bad values: usage errors in the core's words
    const Result bad_R = run({"--R", "-1", "y.txt"});
    EXPECT_EQ(bad_R.status, 2);
    EXPECT_NE(bad_R.err.find("kolvar: bad R: '-1'; a fixed R must be a positive finite number"),
              std::string::npos)
        << bad_R.err;
    const Result bad_loc = run({"--loc=middle", "y.txt"});
    EXPECT_EQ(bad_loc.status, 2);
    EXPECT_NE(bad_loc.err.find("the location must be a finite number, or fitted"), std::string::npos)
        << bad_loc.err;
}

namespace {

// The samples streamed into their cells (--resolution alone) are checked against the
// grid as those read whole are.
TEST_F(Cli, StreamedCellsWarnOffTheGrid) {
    write(dir / "odd.txt", "1\n3\n-5\n7\n9\n");
    for (const char* alpha : {"", "--alpha=0.05"}) {  // streamed, then read whole
        std::vector<std::string> args = {"--resolution", "2", "odd.txt"};
        if (*alpha) args.insert(args.begin(), alpha);
        const Result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("5 observations are not whole multiples of the resolution 2 "
                             "(the first: 1)"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
