// Compares what two test hosts printed for the same call script: the Linux host
// running a .mexa64 module and the Windows host running the .dll build of the same
// module under Wine.
//
//   compare_outputs LINUX.txt WINDOWS.txt NAME=MAX_ULPS... [MAX_ULPS]
//
// Lines that report the interface-version tag differ between the hosts by design
// ("tag: ..." against "tag 100: ..." and "tag 101: ...") and are left out.  Every
// other line must match its counterpart: the text outside the hexadecimal floating
// numbers character for character, and each pair of numbers within a bound in units
// in the last place.  A number printed as NAME=VALUE ("R=0x1.8p+0") has the bound
// given for NAME, and so does each element of an array printed as
// NAME=CLASS[DIMS](VALUES) ("out1=double[1x2](0x1p+0 0x1.8p+0)"); any other number
// the last, unnamed bound (0 when none is given).
// NaN matches NaN; -0 and +0 are one unit apart.
//
// The two builds share their sources and their floating-point flags, but not their
// C runtime's pow and log, so results may differ in their last bits.  Prints the
// largest distance found for each name, and exits 0 iff every line matched.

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
    return end != text && *end == '\0' && bound >= 0;
}

// Largest distance seen for one name, and where.
struct Worst {
    double bound = 0;
    double ulps = 0;
    std::size_t compared = 0;
    std::size_t differing = 0;
    std::string line;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LINUX.txt WINDOWS.txt NAME=MAX_ULPS... [MAX_ULPS]\n",
                     argv[0]);
        return 2;
    }
    std::map<std::string, Worst> by_name;  // "" is the unnamed bound
    by_name[""];
    for (int i = 3; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        const std::string name =
            eq ? std::string(argv[i], static_cast<std::size_t>(eq - argv[i])) : std::string();
        double bound;
        if (!parse_bound(eq ? eq + 1 : argv[i], bound)) {
            std::fprintf(stderr, "a bound is NAME=ULPS or ULPS, with ULPS >= 0: '%s'\n", argv[i]);
            return 2;
        }
        by_name[name].bound = bound;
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
        for (std::size_t k = 0; k < pa.numbers.size(); ++k) {
            const std::string& name = by_name.count(pa.numbers[k].name) ? pa.numbers[k].name : "";
            Worst& w = by_name[name];
            const double d = test_host::ulp_distance(pa.numbers[k].value, pb.numbers[k].value);
            ++w.compared;
            if (d != 0) ++w.differing;
            if (d > w.ulps) {
                w.ulps = d;
                w.line = a[i];
            }
            if (d > w.bound) {
                std::printf(
                    "FAIL: line %zu: %s%s%s against %s, %.0f ulps apart (bound %.0f)\n"
                    "  linux:   %s\n  windows: %s\n",
                    i + 1, pa.numbers[k].name.c_str(), pa.numbers[k].name.empty() ? "" : "=",
                    pa.numbers[k].text.c_str(), pb.numbers[k].text.c_str(), d, w.bound,
                    a[i].c_str(), b[i].c_str());
                ++failures;
            }
        }
    }
    std::printf("%zu lines compared\n", a.size());
    for (const auto& [name, w] : by_name) {
        if (w.compared == 0) continue;
        std::printf(
            "  %s: %zu numbers, %zu not bit-identical, largest difference %.0f ulps "
            "(bound %.0f)\n",
            name.empty() ? "other numbers" : name.c_str(), w.compared, w.differing, w.ulps,
            w.bound);
        if (w.ulps > 0) std::printf("    largest on: %s\n", w.line.c_str());
    }
    return failures == 0 ? 0 : 1;
}
