// Compares what two test hosts printed for the same call script: the Linux host
// running a .mexa64 module and the Windows host running the .dll build of the same
// module under Wine.
//
//   compare_outputs LINUX.txt WINDOWS.txt KEY=BOUND... [BOUND]
//
// Lines that report the interface-version tag differ between the hosts by design
// ("tag: ..." against "tag 100: ..." and "tag 101: ...") and are left out.  Every
// other line must match its counterpart: the text outside the hexadecimal floating
// numbers character for character, and each pair of numbers a, b within a relative
// bound, |a - b| <= BOUND max(|a|, |b|); the bound 0 asks for the same bits (-0 and
// +0 differ).  NaN matches NaN.
//
// A number printed as NAME=VALUE ("R=0x1.8p+0") is named NAME, and so is each element
// of an array printed as NAME=CLASS[DIMS](VALUES) ("out1=double[1x2](0x1p+0 0x1.8p+0)").
// Its bound is the first that applies of: LABEL:NAME, then LABEL: (any number of the
// line), for each key whose LABEL begins the line's label (the text before its first
// ':'), in the order given; NAME; the last, unnamed bound (0 when none is given).
//
// The two builds share their sources and their floating-point flags, but not their
// C runtime's pow and log, so results may differ in their last bits.  Prints, for
// each key, how many numbers differ and the largest relative difference (with the
// largest distance in units in the last place), and exits 0 iff every line matched.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/ulps.hpp"

namespace {

struct Number {
    std::string name;  // the NAME of NAME=VALUE, else empty
    std::string text;
    double value;
};

// One line split into its text with every number replaced by '#', and the numbers.
struct Parsed {
    std::string shape;
    std::vector<Number> numbers;
};

// Hexadecimal floating constants as printf's %a writes them, and the non-finite
// values written in their place, each with the name before an '=' if there is one.
const std::regex number_pattern(
    R"((?:\b([A-Za-z_][A-Za-z0-9_]*)=)?([-+]?\b(?:0[xX][0-9a-fA-F]+(?:\.[0-9a-fA-F]*)?[pP][-+]?[0-9]+|inf|nan)\b))",
    std::regex::icase);

// An array with its elements, as a test host prints a result slot whole.
const std::regex array_pattern(
    R"(\b([A-Za-z_][A-Za-z0-9_]*)=[A-Za-z0-9:]+\[[0-9x]*\]\(([^()]*)\))");

// The name of the array whose elements include position i of the line, else empty.
std::string array_name_at(const std::string& line, std::size_t i) {
    for (auto it = std::sregex_iterator(line.begin(), line.end(), array_pattern);
         it != std::sregex_iterator(); ++it) {
        const std::size_t start = static_cast<std::size_t>(it->position(2));
        if (i >= start && i < start + static_cast<std::size_t>(it->length(2))) return it->str(1);
    }
    return {};
}

Parsed parse(const std::string& line) {
    Parsed p;
    std::size_t done = 0;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number_pattern);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::size_t start = static_cast<std::size_t>(m.position(2));
        p.shape.append(line, done, start - done);
        p.shape += '#';
        done = start + static_cast<std::size_t>(m.length(2));
        const std::string text = m.str(2);
        const std::string name = m.length(1) ? m.str(1) : array_name_at(line, start);
        p.numbers.push_back({name, text, std::strtod(text.c_str(), nullptr)});
    }
    p.shape.append(line, done, std::string::npos);
    return p;
}

bool is_tag_line(const std::string& line) { return line.rfind("tag", 0) == 0; }

std::vector<std::string> read_lines(const char* path, bool& ok) {
    std::ifstream in(path);
    ok = static_cast<bool>(in);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF of the Windows host
        if (!line.empty() && !is_tag_line(line)) lines.push_back(line);
    }
    return lines;
}

bool parse_bound(const char* text, double& bound) {
    char* end = nullptr;
    bound = std::strtod(text, &end);
    return end != text && *end == '\0' && bound >= 0 && bound < 1;
}

// |a - b| / max(|a|, |b|): 0 for equal numbers and for two NaNs, infinite when only
// one is a NaN or an infinity.
double relative_distance(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INFINITY;
    if (a == b) return 0;
    if (std::isinf(a) || std::isinf(b)) return INFINITY;
    return std::fabs(a - b) / std::fmax(std::fabs(a), std::fabs(b));
}

// Largest difference seen under one key, and where.
struct Worst {
    double bound = 0;
    double relative = 0;
    double ulps = 0;
    std::size_t compared = 0;
    std::size_t differing = 0;
    std::string line;
};

// The key whose bound a number named name on a line labelled label takes.
std::string key_of(const std::map<std::string, Worst>& bounds,
                   const std::vector<std::string>& labels, const std::string& label,
                   const std::string& name) {
    for (const std::string& prefix : labels) {
        if (label.rfind(prefix, 0) != 0) continue;
        if (!name.empty() && bounds.count(prefix + ":" + name)) return prefix + ":" + name;
        if (bounds.count(prefix + ":")) return prefix + ":";
    }
    return bounds.count(name) ? name : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LINUX.txt WINDOWS.txt KEY=BOUND... [BOUND]\n", argv[0]);
        return 2;
    }
    std::map<std::string, Worst> by_key;  // "" is the unnamed bound
    std::vector<std::string> labels;      // the LABEL of each LABEL:NAME key, in order
    by_key[""];
    for (int i = 3; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        const std::string key =
            eq ? std::string(argv[i], static_cast<std::size_t>(eq - argv[i])) : std::string();
        double bound;
        if (!parse_bound(eq ? eq + 1 : argv[i], bound)) {
            std::fprintf(stderr, "a bound is KEY=BOUND or BOUND, with 0 <= BOUND < 1: '%s'\n",
                         argv[i]);
            return 2;
        }
        by_key[key].bound = bound;
        const std::size_t colon = key.find(':');
        if (colon != std::string::npos) labels.push_back(key.substr(0, colon));
    }
    bool ok_a = false, ok_b = false;
    const std::vector<std::string> a = read_lines(argv[1], ok_a);
    const std::vector<std::string> b = read_lines(argv[2], ok_b);
    if (!ok_a || !ok_b) {
        std::fprintf(stderr, "cannot read %s\n", ok_a ? argv[2] : argv[1]);
        return 2;
    }

    int failures = 0;
    if (a.size() != b.size()) {
        std::printf("FAIL: %zu lines from the Linux host, %zu from the Windows host\n", a.size(),
                    b.size());
        ++failures;
    }
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const Parsed pa = parse(a[i]), pb = parse(b[i]);
        bool same_names = pa.numbers.size() == pb.numbers.size();
        for (std::size_t k = 0; same_names && k < pa.numbers.size(); ++k)
            same_names = pa.numbers[k].name == pb.numbers[k].name;
        if (pa.shape != pb.shape || !same_names) {
            std::printf("FAIL: line %zu differs\n  linux:   %s\n  windows: %s\n", i + 1,
                        a[i].c_str(), b[i].c_str());
            ++failures;
            continue;
        }
        const std::string label = a[i].substr(0, a[i].find(':'));
        for (std::size_t k = 0; k < pa.numbers.size(); ++k) {
            Worst& w = by_key[key_of(by_key, labels, label, pa.numbers[k].name)];
            const double x = pa.numbers[k].value, y = pb.numbers[k].value;
            const double ulps = test_host::ulp_distance(x, y);
            const double relative = relative_distance(x, y);
            ++w.compared;
            if (ulps == 0) continue;
            ++w.differing;
            w.ulps = std::fmax(w.ulps, ulps);
            if (w.line.empty() || relative > w.relative) {
                w.relative = std::fmax(w.relative, relative);
                w.line = a[i];
            }
            if (w.bound == 0 || !(relative <= w.bound)) {
                std::printf(
                    "FAIL: line %zu: %s%s%s against %s, relative difference %.3g, %.0f ulps "
                    "(bound %g)\n  linux:   %s\n  windows: %s\n",
                    i + 1, pa.numbers[k].name.c_str(), pa.numbers[k].name.empty() ? "" : "=",
                    pa.numbers[k].text.c_str(), pb.numbers[k].text.c_str(), relative, ulps,
                    w.bound, a[i].c_str(), b[i].c_str());
                ++failures;
            }
        }
    }
    std::printf("%zu lines compared\n", a.size());
    for (const auto& [key, w] : by_key) {
        if (w.compared == 0) continue;
        std::printf(
            "  %s: %zu numbers, %zu not bit-identical, largest relative difference %.3g, "
            "largest distance %.0f ulps (bound %g)\n",
            key.empty() ? "other numbers" : key.c_str(), w.compared, w.differing, w.relative,
            w.ulps, w.bound);
        if (w.differing) std::printf("    largest on: %s\n", w.line.c_str());
    }
    return failures == 0 ? 0 : 1;
}
