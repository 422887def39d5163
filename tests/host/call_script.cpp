// Reader and runner of call scripts (format in call_script.hpp).

#include "tests/host/call_script.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <stdexcept>
#include <vector>

#include "estimator/drivers.hpp"
#include "tests/host/generator.hpp"
#include "tests/host/ulps.hpp"
#include "tests/support/same_double.hpp"

namespace test_host {

namespace {

// Reads a test script line by line, calls a module's entry point as the script says and prints one
// PASS or FAIL line per check. run_call_script feeds the lines to one Runner, whose driver and
// error mode, set by earlier statements, hold for the calls after them. A call line becomes a Call
// with its arguments and expectations, goes through call_module, and the outcome is compared with
// a message, written values, the driver called directly or an earlier labelled result. Faults are
// gathered so that one line reports them together. A SyntaxError ends its own line alone, which
// then counts as a failed check.
struct SyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using kolvar_test::bits_of;
using kolvar_test::same_bits;
using kolvar_test::same_double;

// Splits a line at blanks outside double quotes and parentheses.
std::vector<std::string> tokens_of(const std::string& line) {
    // Quotes, backslashes and parentheses stay in the token, so that unquote and parse_array can
    // still check them. Thus x=double[1x3](1 2 3) is one token, and parse_values later splits the
    // text inside its parentheses with this same function.
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    int depth = 0;
    bool have = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            cur += c;
            // The character after a backslash is copied unexamined, so that an escaped quote does
            // not end the quoted text.
            if (c == '\\' && i + 1 < line.size()) {
                cur += line[++i];
            } else if (c == '"') {
                quoted = false;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
            // Blanks in a row give no empty tokens: after the first one nothing is pending.
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
            continue;
        }
        cur += c;
        have = true;
    }
    // A quote or parenthesis left open would have swallowed the rest of the line into one token,
    // so the line is refused here.
    if (quoted) throw SyntaxError("unterminated quote");
    if (depth != 0) throw SyntaxError("unbalanced parentheses");
    if (have) out.push_back(cur);
    return out;
}

// The text of a double-quoted token, with \" and \\ taken as escapes.
std::string unquote(const std::string& t) {
    // The size test comes first because a lone quote is both front and back of its token, and an
    // empty token has neither.
    if (t.size() < 2 || t.front() != '"' || t.back() != '"')
        throw SyntaxError("expected a quoted text, got " + t);
    std::string s;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        // Drops the backslash and keeps what follows, whatever it is: "a\"b" gives a"b, and \n
        // gives a plain n. The bound keeps the closing quote out of the pair.
        if (t[i] == '\\' && i + 2 < t.size()) ++i;
        s += t[i];
    }
    return s;
}

// Reads one value of a script: inf and nan with an optional sign, else anything strtod takes,
// hexadecimal included. These are the forms hex_double prints, so a value can be copied from a
// report into a script; a NaN keeps its sign but not its payload.
double parse_number(const std::string& s) {
    const char* p = s.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Spelled out here, not left to the C library, so that every host reads them alike.
    if (std::strcmp(p, "inf") == 0 || std::strcmp(p, "Inf") == 0)
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    // copysign sets the sign bit explicitly, so that -nan and nan differ in that bit.
    if (std::strcmp(p, "nan") == 0 || std::strcmp(p, "NaN") == 0)
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    char* end = nullptr;
    errno = 0;
#if defined(__MINGW32__)
    const double v = __mingw_strtod(s.c_str(), &end);  // correctly rounded, reads hex
#else
    const double v = std::strtod(s.c_str(), &end);
#endif
    // The end still at the start means that nothing was read; a character left over, as in 1.5z,
    // means that only part of the text was a number.
    if (end == s.c_str() || *end != '\0') throw SyntaxError("not a number: " + s);
    return v;
}

long long parse_integer(const std::string& s) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // strtoll reports overflow through errno alone, hence the reset before the call. An empty text
    // needs its own test, because there the end already points at the terminating zero.
    if (s.empty() || *end != '\0' || errno != 0) throw SyntaxError("not an integer: " + s);
    return v;
}

// Pseudo-random samples from a seed: sums of twelve uniforms on [0, 1) less 6, from
// the hosts' 64-bit stream (generator.hpp), added in doubles in a fixed order, so
// every host makes the same values.
std::vector<double> generated(std::uint64_t seed, std::size_t count) {
    std::vector<double> v(count);
    Stream stream(seed);
    for (double& value : v) {
        double sum = 0;
        // The shift keeps the top 53 bits, as many as a double holds, so each uniform is exact
        // before it is added. Twelve of them have mean 6 and variance 1, so the value less 6 has
        // mean 0 and variance 1. Adding in another order could change the last bits.
        for (int k = 0; k < 12; ++k) sum += static_cast<double>(stream.word() >> 11) * 0x1p-53;
        value = sum - 6;
    }
    return v;
}

// Values for count elements, in storage order. An empty list is returned empty, which the array
// makers take as zeros; otherwise the number of values must match count exactly.
std::vector<double> parse_values(const std::string& text, std::size_t count) {
    const std::vector<std::string> words = tokens_of(text);
    std::vector<double> v;
    // gen SEED replaces the whole list and fills all count elements, so the length test below is
    // not needed for it.
    if (!words.empty() && words[0] == "gen") {
        if (words.size() != 2) throw SyntaxError("gen takes one seed");
        return generated(static_cast<std::uint64_t>(parse_integer(words[1])), count);
    }
    for (const std::string& w : words) {
        const std::size_t star = w.find('*');
        if (star == std::string::npos) {
            v.push_back(parse_number(w));
        } else {
            // The value stands before the star and the repeat count after it: for four elements,
            // 2*3 1 gives 2 2 2 1.
            const double x = parse_number(w.substr(0, star));
            const long long k = parse_integer(w.substr(star + 1));
            if (k < 0) throw SyntaxError("negative repeat count: " + w);
            v.insert(v.end(), static_cast<std::size_t>(k), x);
        }
    }
    // Checked after the repeats are expanded, so 2*3 1 counts as four values.
    if (!v.empty() && v.size() != count)
        throw SyntaxError("array of " + std::to_string(count) + " elements given " +
                          std::to_string(v.size()) + " values");
    return v;
}

// Builds an argument from CLASS[:FLAG...][DIMS][(RE[|IM])], for example double:complex[1x2](1 2|3
// 4). Every fault of the form is a SyntaxError, thrown before the module is called. The caller
// owns the array.
ArrayPtr parse_array(const std::string& form) {
    const std::size_t open = form.find('[');
    const std::size_t close = form.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        throw SyntaxError("array needs [dims]: " + form);

    // Class and flags.
    std::vector<std::string> head;
    {
        std::string part;
        for (char c : form.substr(0, open)) {
            if (c == ':') {
                head.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        // The last part has no colon after it and is added here. With no flags this is the class
        // name itself, so head[0] exists in every case.
        head.push_back(part);
    }
    ClassId cls;
    if (!class_from_name(head[0], cls)) throw SyntaxError("unknown class: " + head[0]);
    bool complex = false, sparse = false, unbacked = false;
    for (std::size_t i = 1; i < head.size(); ++i) {
        if (head[i] == "complex")
            complex = true;
        else if (head[i] == "sparse")
            sparse = true;
        else if (head[i] == "unbacked")
            unbacked = true;
        else
            throw SyntaxError("unknown flag: " + head[i]);
    }

    // Dimensions.
    std::vector<mwSize> dims;
    {
        std::string part;
        // The added x ends the last dimension like the others: 2x3 becomes 2x3x, which gives 2 and
        // then 3. An empty [] leaves an empty part, which parse_integer refuses.
        const std::string d = form.substr(open + 1, close - open - 1) + "x";
        for (char c : d) {
            if (c == 'x') {
                const long long v = parse_integer(part);
                if (v < 0) throw SyntaxError("negative dimension in " + form);
                dims.push_back(static_cast<mwSize>(v));
                part.clear();
            } else {
                part += c;
            }
        }
    }
    if (dims.size() < 2) throw SyntaxError("an array has at least two dimensions: " + form);

    // Values.
    std::string re_text, im_text;
    const std::string rest = form.substr(close + 1);
    if (!rest.empty()) {
        // The two tests together also show that rest has at least two characters, since one
        // character cannot be both parentheses; the size less 2 below therefore cannot wrap.
        if (rest.front() != '(' || rest.back() != ')')
            throw SyntaxError("values go in parentheses: " + form);
        const std::string inner = rest.substr(1, rest.size() - 2);
        const std::size_t bar = inner.find('|');
        // Without a bar, substr takes the whole text as real parts. A complex array written that
        // way gets imaginary parts of zero, because im_text stays empty.
        re_text = inner.substr(0, bar);
        if (bar != std::string::npos) {
            if (!complex) throw SyntaxError("imaginary parts of a real array: " + form);
            im_text = inner.substr(bar + 1);
        }
    }
    // Returned before the size limit is tested, since an unbacked array may have a shape far
    // beyond what can be held and nothing is allocated for it.
    if (unbacked) {
        if (sparse || !rest.empty()) throw SyntaxError("an unbacked array has no values: " + form);
        return make_unbacked(cls, dims, complex);
    }
    mwSize numel = 1;
    for (mwSize d : dims) numel *= d;
    // The same bound of 2^28 elements that the host sets for arrays a module creates, tested
    // before parse_values and make_full allocate storage for the elements.
    if (numel > (mwSize{1} << 28)) throw SyntaxError("array too large to hold: " + form);
    const std::size_t n = static_cast<std::size_t>(numel);
    const std::vector<double> re = parse_values(re_text, n);
    const std::vector<double> im = parse_values(im_text, n);
    if (sparse) {
        if (dims.size() != 2) throw SyntaxError("a sparse array has two dimensions: " + form);
        if (cls != ClassId::Double && cls != ClassId::Logical)
            throw SyntaxError("sparse arrays are double or logical: " + form);
        return make_sparse(cls, dims[0], dims[1], complex, re, im);
    }
    return make_full(cls, dims, complex, re, im);
}

// Results of an accepted call, kept for same=.
struct Result {
    // R and beta of one call. has_beta is false when the call asked for fewer than two results,
    // and comparisons of beta are then skipped, except that beta= in the script reports a fault.
    double R = 0;
    bool has_beta = false;
    double beta = 0;
};

// outK(I)=VALUE: element I (from 1, storage order) of result slot K - 1.
struct ElementWant {
    // Both are kept from 0, and show_results adds 1 again when it names the element in a fault.
    std::size_t slot = 0, index = 0;
    double value = 0;
};

// One call statement as parsed. It owns its argument arrays, which must outlive the module call:
// driver_result reads the same arrays afterwards.
struct Call {
    std::string label;
    int nlhs = 1;
    ErrorMode mode = ErrorMode::Throw;
    enum class Expect { None, Ok, Driver, Message } expect = Expect::None;
    std::string message;
    std::string same;
    bool has_R = false, has_beta = false;
    double R = 0, beta = 0;
    enum class Show { Scalars, All, Shape } show = Show::Scalars;
    GeneratorPlan plan;
    long long calls = -1;  // mexCallMATLAB calls expected; -1: any number
    std::vector<ElementWant> elements;
    double ulps = 0;
    std::vector<ArrayPtr> args;
};

// The generator's behaviour from gen=ok|reject|fail:N|short:N|single:N.
void read_plan(const std::string& v, GeneratorPlan& plan) {
    using Misbehaviour = GeneratorPlan::Misbehaviour;
    // The two forms do not mix: ok and reject take no number, while fail, short and single need
    // one.
    const std::size_t colon = v.find(':');
    const std::string kind = v.substr(0, colon);
    if (colon == std::string::npos) {
        if (kind == "ok") {
            plan.kind = Misbehaviour::None;
        } else if (kind == "reject") {
            plan.kind = Misbehaviour::Reject;
        } else {
            throw SyntaxError("gen=ok|reject|fail:N|short:N|single:N, not gen=" + v);
        }
        return;
    }
    if (kind == "fail") {
        plan.kind = Misbehaviour::Fail;
    } else if (kind == "short") {
        plan.kind = Misbehaviour::Short;
    } else if (kind == "single") {
        plan.kind = Misbehaviour::Single;
    } else {
        throw SyntaxError("gen=ok|reject|fail:N|short:N|single:N, not gen=" + v);
    }
    const long long at = parse_integer(v.substr(colon + 1));
    // The host raises its counter before comparing it with at, so the first generator call is 1,
    // and an at left at 0 matches no call. The upper bound also lets the value fit an int.
    if (at < 1 || at > 1000000) throw SyntaxError("gen=" + kind + ":N counts calls from 1");
    plan.at = static_cast<int>(at);
}

// An element expectation from its key "outK(I)" and value; false when the key has
// another form.
bool read_element(const std::string& key, const std::string& value, ElementWant& e) {
    // The shortest key of this form, out1(1), has seven characters. A key that fails these tests
    // is not an error: line goes on to try it as R, beta or an argument.
    if (key.size() < 7 || key.compare(0, 3, "out") != 0 || key.back() != ')') return false;
    const std::size_t open = key.find('(');
    if (open == std::string::npos) return false;
    const long long slot = parse_integer(key.substr(3, open - 3));
    const long long index = parse_integer(key.substr(open + 1, key.size() - open - 2));
    if (slot < 1 || index < 1) throw SyntaxError("outK(I) counts slots and elements from 1");
    // For out1(2) the text between out and the parenthesis is 1 and the text inside is 2, which
    // gives slot 0 and index 1.
    e.slot = static_cast<std::size_t>(slot - 1);
    e.index = static_cast<std::size_t>(index - 1);
    e.value = parse_number(value);
    return true;
}

// State of one script run. Statements are handled in order, and what an earlier one sets or
// records is there for the later ones. The ScriptHost is held by reference and must outlive the
// Runner.
class Runner {
public:
    Runner(const ScriptHost& host, std::FILE* out) : host_(host), out_(out) {}

    void line(const std::string& text, int number);
    int checks() const { return checks_; }
    int failures() const { return failures_; }

private:
    void run_call(Call& c);
    void show_results(const Call& c, const CallOutcome& o, std::string head,
                      std::vector<std::string> faults);
    void tag(const std::vector<std::string>& t);
    bool driver_result(const Call& c, Result& r, std::string& why) const;
    void report(const std::string& head, const std::vector<std::string>& faults);

    const ScriptHost& host_;
    std::FILE* out_;
    // Name from the last driver statement; empty until there is one, and expect=driver is then a
    // fault.
    std::string driver_;
    ErrorMode mode_ = ErrorMode::Throw;
    // Results of accepted calls by label, read by same=. Refused calls and calls with show= leave
    // no entry.
    std::map<std::string, Result> results_;
    int checks_ = 0;
    int failures_ = 0;
};

// The one place where checks are counted. A check passes only when its list of faults is empty,
// and the faults are joined by semicolons on the same line.
void Runner::report(const std::string& head, const std::vector<std::string>& faults) {
    ++checks_;
    std::string s = head;
    if (faults.empty()) {
        s += " -> PASS";
    } else {
        ++failures_;
        s += " -> FAIL (";
        for (std::size_t i = 0; i < faults.size(); ++i) s += (i ? "; " : "") + faults[i];
        s += ")";
    }
    std::fprintf(out_, "%s\n", s.c_str());
    // Flushed after each check, so that the lines already reported are not lost if a later module
    // call brings the process down.
    std::fflush(out_);
}

ErrorMode mode_of(const std::string& v) {
    if (v == "throw") return ErrorMode::Throw;
    if (v == "longjmp") return ErrorMode::LongJmp;
    throw SyntaxError("err is throw or longjmp, not " + v);
}

// Handles one line of the script. number counts from 1; it serves the script errors and gives a
// call without label= its default label, such as line12.
void Runner::line(const std::string& raw, int number) {
    std::string text = raw;
    if (!text.empty() && text.back() == '\r') text.pop_back();  // a script with CR LF ends
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[first] == '#') return;  // blank or comment
    try {
        const std::vector<std::string> t = tokens_of(text);
        // A line holding only other white space, such as a form feed, passes the test for blanks
        // and tabs above but gives no token.
        if (t.empty()) return;
        if (t[0] == "tag") {
            tag(t);
        } else if (t[0] == "driver") {
            if (t.size() != 2 || (t[1] != "kolvar" && t[1] != "wkolvar"))
                throw SyntaxError("driver kolvar|wkolvar");
            driver_ = t[1];
        } else if (t[0] == "set") {
            if (t.size() != 2 || t[1].compare(0, 4, "err=") != 0)
                throw SyntaxError("set err=throw|longjmp");
            mode_ = mode_of(t[1].substr(4));
        } else if (t[0] == "call") {
            Call c;
            c.label = "line" + std::to_string(number);
            // Copied before the keys are read, so that err= changes the mode of this call alone
            // and the set statement still holds for the next.
            c.mode = mode_;
            for (std::size_t i = 1; i < t.size(); ++i) {
                // Split at the first equals sign, so the value may hold more of them, as in
                // expect="a=b".
                const std::size_t eq = t[i].find('=');
                if (eq == std::string::npos || eq == 0)
                    throw SyntaxError("expected KEY=VALUE: " + t[i]);
                const std::string key = t[i].substr(0, eq);
                const std::string value = t[i].substr(eq + 1);
                if (key == "label") {
                    c.label = value;
                } else if (key == "nlhs") {
                    c.nlhs = static_cast<int>(parse_integer(value));
                } else if (key == "err") {
                    c.mode = mode_of(value);
                } else if (key == "expect") {
                    if (value == "ok") {
                        c.expect = Call::Expect::Ok;
                    } else if (value == "driver") {
                        c.expect = Call::Expect::Driver;
                    } else {
                        // Any other word must be a quoted message. A misspelt expect=okay
                        // therefore fails in unquote and is not taken as a text to compare.
                        c.expect = Call::Expect::Message;
                        c.message = unquote(value);
                    }
                } else if (key == "same") {
                    c.same = value;
                } else if (key == "show") {
                    if (value == "all") {
                        c.show = Call::Show::All;
                    } else if (value == "shape") {
                        c.show = Call::Show::Shape;
                    } else {
                        throw SyntaxError("show=all|shape, not show=" + value);
                    }
                } else if (key == "seed") {
                    const long long seed = parse_integer(value);
                    if (seed < 0) throw SyntaxError("a seed is not negative: " + value);
                    c.plan.seed = static_cast<std::uint64_t>(seed);
                } else if (key == "gen") {
                    read_plan(value, c.plan);
                } else if (key == "calls") {
                    c.calls = parse_integer(value);
                    if (c.calls < 0) throw SyntaxError("calls=N counts calls: " + value);
                } else if (key == "ulps") {
                    // Applies to outK(I)= alone; R= and beta= are compared without a tolerance.
                    c.ulps = static_cast<double>(parse_integer(value));
                    if (c.ulps < 0) throw SyntaxError("ulps=N is not negative: " + value);
                } else if (ElementWant e; read_element(key, value, e)) {
                    c.elements.push_back(e);
                } else if (key == "R") {
                    c.has_R = true;
                    c.R = parse_number(value);
                } else if (key == "beta") {
                    c.has_beta = true;
                    c.beta = parse_number(value);
                } else {
                    // Every key not known above names an argument. The name itself is not used:
                    // arguments reach the module in the order written. A misspelt key usually ends
                    // here as a script error, because its value lacks [dims].
                    c.args.push_back(parse_array(value));
                }
            }
            // same=, R= and beta= alone are enough, because run_call reports a refusal as a fault
            // unless a message is expected.
            if (c.expect == Call::Expect::None && c.same.empty() && !c.has_R && !c.has_beta)
                throw SyntaxError("a call needs expect=, same=, R= or beta=");
            if (c.expect == Call::Expect::Message && (!c.same.empty() || c.has_R || c.has_beta))
                throw SyntaxError("a refused call has no results to compare");
            const bool shown = c.show != Call::Show::Scalars;
            // show_results makes none of these comparisons, so asking for them together is refused
            // and not silently skipped. With the rule above, a shown call expects either ok or a
            // message.
            if (shown &&
                (c.expect == Call::Expect::Driver || !c.same.empty() || c.has_R || c.has_beta))
                throw SyntaxError("show= goes with expect=ok or expect=\"MESSAGE\" only");
            if (!c.elements.empty() && !(shown && c.expect == Call::Expect::Ok))
                throw SyntaxError("outK(I)= goes with show= and expect=ok");
            // Reached only when the whole line has been read and its keys agree, so a faulty
            // statement never calls the module.
            run_call(c);
        } else {
            throw SyntaxError("unknown statement " + t[0]);
        }
    } catch (const SyntaxError& e) {
        // Counted as a failed check, so that a mistake in the script cannot let the run pass; the
        // next line is then read as usual.
        report("line " + std::to_string(number) + ": " + e.what(), {"script error"});
    }
}

// Compares a tag text the host reads with the one in the script. Without an ID the host is asked
// for 0, and the report leaves a 0 out.
void Runner::tag(const std::vector<std::string>& t) {
    int id = 0;
    std::string want;
    if (t.size() == 2) {
        want = unquote(t[1]);
    } else if (t.size() == 3) {
        id = static_cast<int>(parse_integer(t[1]));
        want = unquote(t[2]);
    } else {
        throw SyntaxError("tag [ID] \"TEXT\"");
    }
    std::string got;
    std::vector<std::string> faults;
    if (host_.tag == nullptr || !host_.tag(id, got)) {
        faults.push_back("this host reads no such tag");
    } else if (got != want) {
        faults.push_back("got \"" + got + "\"");
    }
    report(std::string("tag ") + (id ? std::to_string(id) + " " : "") + "\"" + want + "\"", faults);
}

// The driver called directly on the arguments of c as the module reads them.
bool Runner::driver_result(const Call& c, Result& r, std::string& why) const {
    const bool weighted = driver_ == "wkolvar";
    if (driver_.empty()) {
        why = "no driver statement before expect=driver";
        return false;
    }
    // Tests the one pointer that the call below will use; a host may supply only one of the two
    // drivers.
    if (weighted ? host_.weighted == nullptr : host_.unweighted == nullptr) {
        why = "this host has no " + driver_ + " driver";
        return false;
    }
    const std::size_t need = weighted ? 2 : 1;
    if (c.args.size() < need) {
        why = weighted ? "expect=driver needs x and g" : "expect=driver needs x";
        return false;
    }
    auto real_double = [](const mxArray& a) {
        // backed is part of the test because the driver reads the data, and an unbacked array has
        // a shape but no elements.
        return a.cls == ClassId::Double && !a.complex && !a.sparse && a.backed;
    };
    const mxArray& x = *c.args[0];
    const mwSize n = element_count(x);
    // The upper limit, 2^31-1, must hold before n is converted to int for the driver.
    if (!real_double(x) || n < 1 || n > kolvar_estimator::max_samples) {
        why = "expect=driver needs a real double x of 1 to 2^31-1 elements";
        return false;
    }
    // g may be longer than x: the driver is told n, the length of x, and nothing of the length of
    // g.
    if (weighted && (!real_double(*c.args[1]) || element_count(*c.args[1]) < n)) {
        why = "expect=driver needs a real double g of at least n elements";
        return false;
    }
    double tol = kolvar_estimator::default_tolerance;
    // The tolerance follows the data: it is the second argument after x alone and the third after
    // x and g. Only its first element is used, and the default stands when it is absent.
    const std::size_t tol_slot = weighted ? 2 : 1;
    if (c.args.size() > tol_slot) {
        const mxArray& t = *c.args[tol_slot];
        if (!real_double(t) || element_count(t) < 1) {
            why = "expect=driver needs a real double TOL";
            return false;
        }
        tol = element(t, 0);
    }
    try {
        double beta = 0;
        // beta is requested even when the module was asked for one result; run_call compares it
        // only if the module returned one.
        r.R = weighted ? host_.weighted(x.real.data(), c.args[1]->real.data(), static_cast<int>(n),
                                        tol, &beta)
                       : host_.unweighted(x.real.data(), static_cast<int>(n), tol, &beta);
        r.beta = beta;
        r.has_beta = true;
    } catch (const std::bad_alloc&) {
        // Turned into a fault here, since line catches only SyntaxError and the exception would
        // otherwise end the whole run.
        why = "the driver ran out of memory";
        return false;
    }
    return true;
}

// The 1x1 real double result in slot i, or null.
const mxArray* scalar_result(const CallOutcome& o, std::size_t i) {
    // The slot is null both when the module left it alone and when it holds a foreign handle;
    // run_call reports the second case on its own.
    if (i >= o.slots.size() || !o.slots[i]) return nullptr;
    const mxArray& a = *o.slots[i];
    if (a.cls != ClassId::Double || a.complex || a.sparse || a.dims.size() != 2 || a.dims[0] != 1 ||
        a.dims[1] != 1)
        return nullptr;
    return &a;
}

// Faults of the slots of an accepted call that asked for the first `wanted` results:
// a slot after them written (past_message), arrays left at the end that are not
// exactly those results, mxMalloc blocks left.  Returns whether a slot after them
// was written.
bool check_slots(const CallOutcome& o, std::size_t wanted, const char* past_message,
                 std::vector<std::string>& faults) {
    // slots has max(nlhs, 1) entries, so this looks only at results the host did offer. Writes
    // beyond them are seen through the guard slots.
    bool later_written = false;
    for (std::size_t i = wanted; i < o.slots.size(); ++i)
        if (o.slots[i] || o.foreign[i]) later_written = true;
    if (later_written) faults.push_back(past_message);
    // left counts the live arrays in and out of slots. If two results are wanted and a third array
    // is forgotten, left is 3 and unplaced is 1, so both faults are reported.
    if (o.left != static_cast<int>(wanted))
        faults.push_back("left " + std::to_string(o.left) + " arrays, not " +
                         std::to_string(wanted));
    if (o.unplaced != 0)
        faults.push_back(std::to_string(o.unplaced) + " created arrays left unplaced");
    if (o.blocks_left != 0)
        faults.push_back(std::to_string(o.blocks_left) + " mxMalloc blocks left unfreed");
    return later_written;
}

// What the module did through the host besides creating arrays, each count when
// not 0: " destroyed=D calls=C".
std::string traffic(const CallOutcome& o) {
    std::string s;
    if (o.destroyed != 0) s += " destroyed=" + std::to_string(o.destroyed);
    if (o.host_calls != 0) s += " calls=" + std::to_string(o.host_calls);
    return s;
}

// Runs one call and judges it. Faults that matter however the call ended come first; then the path
// divides into escaped, refused, accepted with show= and accepted with scalar results, and each
// path makes exactly one report.
void Runner::run_call(Call& c) {
    std::vector<const mxArray*> args;
    for (const ArrayPtr& a : c.args) args.push_back(a.get());
    const CallOutcome o = call_module(host_.entry, c.nlhs, args, c.mode, c.plan);

    std::vector<std::string> faults;
    if (o.escaped)
        faults.push_back("a C++ exception left mexFunction" +
                         (o.escaped_what.empty() ? "" : ": " + o.escaped_what));
    if (o.error_call_survived) faults.push_back("the module went on after the error call");
    if (o.arguments_changed) faults.push_back("an argument was modified");
    if (o.unbacked_data_reads > 0) faults.push_back("the data of an unbacked argument was taken");
    for (std::size_t j = 0; j < o.guard_written.size(); ++j)
        if (o.guard_written[j]) faults.push_back("a slot past the result slots was written");
    for (std::size_t i = 0; i < o.foreign.size(); ++i)
        if (o.foreign[i]) faults.push_back("slot " + std::to_string(i) + " holds a foreign handle");
    faults.insert(faults.end(), o.misuse.begin(), o.misuse.end());
    // The host counts a call before it checks or runs it, so one that fails counts too: with
    // gen=fail:2 the call that fails is the second, and calls=2 fits.
    if (c.calls >= 0 && o.host_calls != c.calls)
        faults.push_back("called the host " + std::to_string(o.host_calls) + " times, not " +
                         std::to_string(c.calls));

    std::string head = c.label + ": ";
    if (o.escaped) {  // a real host would have aborted: nothing else to look at
        report(head + "escaped", faults);
        return;
    }
    const std::string mode = c.mode == ErrorMode::Throw ? "throw" : "longjmp";
    if (o.refused) {
        // Before it calls the host a module has checked its arguments and owns
        // nothing; after, what it leaves when the call ends is the host's to free.
        head += std::string(o.host_error ? "ended by the host" : "refused") + " \"" + o.message +
                "\" err=" + mode + " created=" + std::to_string(o.created) + traffic(o);
        if (o.host_calls == 0 && (o.created != 0 || o.blocks_left != 0))
            faults.push_back("a refused call created arrays");
        if (o.host_calls != 0)
            head += " freed: " + std::to_string(o.left) + " arrays, " +
                    std::to_string(o.blocks_left) + " blocks";
        // Holds for expect=ok, expect=driver and calls with only same=, R= or beta=. The host's
        // own error is compared in the same way as the module's, so a text such as "test host:
        // randn failed" can be expected.
        if (c.expect != Call::Expect::Message) {
            faults.push_back("expected the call to be accepted");
        } else if (o.message != c.message) {
            faults.push_back("expected \"" + c.message + "\"");
        }
        report(head, faults);
        return;
    }

    if (c.show != Call::Show::Scalars) {
        show_results(c, o, head, faults);
        return;
    }

    // Accepted: slot 0 always, slot 1 for two or more results, nothing else.
    const std::size_t wanted = c.nlhs >= 2 ? 2 : 1;
    Result got;
    const mxArray* r = scalar_result(o, 0);
    const mxArray* b = c.nlhs >= 2 ? scalar_result(o, 1) : nullptr;
    if (r == nullptr) faults.push_back("slot 0 holds no 1x1 real double");
    if (c.nlhs >= 2 && b == nullptr) faults.push_back("slot 1 holds no 1x1 real double");
    // The NaN only fills the report when slot 0 has no usable scalar; the fault added above
    // already makes the check fail.
    got.R = r ? element(*r, 0) : std::numeric_limits<double>::quiet_NaN();
    got.has_beta = b != nullptr;
    got.beta = b ? element(*b, 0) : 0;
    const bool later_written =
        check_slots(o, wanted, "a result slot after the second was written", faults);

    head += "accepted R=" + hex_double(got.R) +
            " beta=" + (got.has_beta ? hex_double(got.beta) : "-") +
            " created=" + std::to_string(o.created) + traffic(o);
    if (c.nlhs >= 3) head += std::string(" slot2=") + (later_written ? "written" : "untouched");

    // Reaching this point means that the call was accepted, so an expected refusal did not happen.
    if (c.expect == Call::Expect::Message) faults.push_back("expected \"" + c.message + "\"");
    // The driver called directly and an earlier call run the same code on the same
    // data: every bit the same, a NaN's payload included.
    if (c.expect == Call::Expect::Driver) {
        Result want;
        std::string why;
        if (!driver_result(c, want, why)) {
            faults.push_back(why);
        } else {
            if (!same_bits(got.R, want.R)) faults.push_back("driver gives R=" + hex_double(want.R));
            if (got.has_beta && !same_bits(got.beta, want.beta))
                faults.push_back("driver gives beta=" + hex_double(want.beta));
        }
    }
    if (!c.same.empty()) {
        const auto it = results_.find(c.same);
        if (it == results_.end()) {
            faults.push_back("no earlier accepted call " + c.same);
        } else {
            if (!same_bits(got.R, it->second.R))
                faults.push_back(c.same + " gave R=" + hex_double(it->second.R));
            // Skipped when either call asked for one result only; R is still compared.
            if (got.has_beta && it->second.has_beta && !same_bits(got.beta, it->second.beta))
                faults.push_back(c.same + " gave beta=" + hex_double(it->second.beta));
        }
    }
    // A value written in the script keeps a NaN but not its payload.
    if (c.has_R && !same_double(got.R, c.R)) faults.push_back("expected R=" + hex_double(c.R));
    // Unlike the comparisons above, a missing beta is a fault here, because the script names its
    // value.
    if (c.has_beta && (!got.has_beta || !same_double(got.beta, c.beta)))
        faults.push_back("expected beta=" + hex_double(c.beta));
    // Stored after the comparison with same=, so a call is never compared with itself. It is
    // stored even when the check has faults, and a repeated label replaces the earlier result.
    results_[c.label] = got;
    report(head, faults);
}

// The array in a result slot as the script writes an argument, its elements in
// hexadecimal: "double[2x2](0x1p+0 0x1.8p+0 -0x0p+0 inf)"; with values false, its
// class and shape alone.
std::string array_text(const mxArray& a, bool values) {
    std::string s = class_name(a.cls);
    if (a.complex) s += ":complex";
    if (a.sparse) s += ":sparse";
    s += "[";
    for (std::size_t d = 0; d < a.dims.size(); ++d) s += (d ? "x" : "") + std::to_string(a.dims[d]);
    s += "]";
    // Values are printed for full real doubles alone, because element reads the storage as doubles
    // and would misread any other class. An empty array gives double[0x0]().
    if (!values || a.cls != ClassId::Double || a.complex || a.sparse) return s;
    s += "(";
    const std::size_t n = static_cast<std::size_t>(element_count(a));
    for (std::size_t i = 0; i < n; ++i) s += (i ? " " : "") + hex_double(element(a, i));
    return s + ")";
}

// An accepted call whose every result is shown: each of the max(nlhs, 1) slots must
// hold a full real double array, and no slot after them may be written.
void Runner::show_results(const Call& c, const CallOutcome& o, std::string head,
                          std::vector<std::string> faults) {
    // Equals the number of slots call_module returns, so every slot offered must be filled, and a
    // write past them shows as a guard slot in run_call.
    const std::size_t wanted = static_cast<std::size_t>(c.nlhs >= 1 ? c.nlhs : 1);
    std::string shown;
    for (std::size_t i = 0; i < wanted; ++i) {
        const std::string name = "out" + std::to_string(i + 1);
        const mxArray* a = i < o.slots.size() ? o.slots[i].get() : nullptr;
        if (a == nullptr) {
            faults.push_back("slot " + std::to_string(i) + " was not written");
            shown += " " + name + "=-";
            continue;
        }
        if (a->cls != ClassId::Double || a->complex || a->sparse)
            faults.push_back("slot " + std::to_string(i) + " holds no full real double array");
        // Printed even after a fault on its class, so that the report shows what the slot did
        // hold.
        shown += " " + name + "=" + array_text(*a, c.show == Call::Show::All);
    }
    check_slots(o, wanted, "a result slot past nlhs was written", faults);
    if (c.expect == Call::Expect::Message) faults.push_back("expected \"" + c.message + "\"");
    for (const ElementWant& e : c.elements) {
        const std::string name =
            "out" + std::to_string(e.slot + 1) + "(" + std::to_string(e.index + 1) + ")";
        const mxArray* a = e.slot < o.slots.size() ? o.slots[e.slot].get() : nullptr;
        // Class and index are tested before the value is read: outside the storage element returns
        // a NaN, which would be taken for a computed result.
        if (a == nullptr || a->cls != ClassId::Double || a->complex || a->sparse ||
            e.index >= static_cast<std::size_t>(element_count(*a))) {
            faults.push_back(name + " does not exist");
        } else if (ulp_distance(element(*a, e.index), e.value) > c.ulps) {
            faults.push_back(name + "=" + hex_double(element(*a, e.index)) + ", not " +
                             hex_double(e.value));
        }
    }
    report(head + "accepted created=" + std::to_string(o.created) + traffic(o) + shown, faults);
}

}  // namespace

// Writes v exactly from its bits, without the C library's formatting: 1.5 gives 0x1.8p+0 and -2
// gives -0x1p+1. NaNs that differ only in payload print alike, although same_bits tells them
// apart.
std::string hex_double(double v) {
    const std::uint64_t u = bits_of(v);
    const bool negative = (u >> 63) != 0;
    const int biased = static_cast<int>((u >> 52) & 0x7ff);
    std::uint64_t fraction = u & ((std::uint64_t{1} << 52) - 1);
    std::string s = negative ? "-" : "";
    if (biased == 0x7ff) return s + (fraction ? "nan" : "inf");
    // Zero has its own form; as a subnormal it would come out with the exponent -1022. The sign is
    // kept, so -0 prints as -0x0p+0.
    if (biased == 0 && fraction == 0) return s + "0x0p+0";
    const int exponent = biased == 0 ? -1022 : biased - 1023;  // subnormals: 0x0.xxx p-1022
    s += biased == 0 ? "0x0" : "0x1";
    if (fraction != 0) {
        static const char digits[] = "0123456789abcdef";
        // The 52 fraction bits make 13 hexadecimal digits, filled from the last one backwards.
        // Leading zeros matter: the smallest subnormal is 0x0.0000000000001p-1022.
        std::string hex(13, '0');
        for (int i = 12; i >= 0; --i, fraction >>= 4)
            hex[static_cast<std::size_t>(i)] = digits[fraction & 0xf];
        // Trailing zeros carry no value: for 1.5 the digits 8000000000000 become 8. The fraction
        // is not 0 here, so at least one digit remains.
        hex.erase(hex.find_last_not_of('0') + 1);
        s += "." + hex;
    }
    s += exponent < 0 ? "p-" : "p+";
    s += std::to_string(exponent < 0 ? -exponent : exponent);
    return s;
}

// Runs the whole script, faults or not, and returns true only if every check passed. A script that
// cannot be opened gives a message and no summary line.
bool run_call_script(const char* path, const ScriptHost& host, std::FILE* out) {
    // Opened in binary so that line ends arrive alike on every platform; Runner::line removes the
    // carriage return itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(out, "cannot read %s\n", path);
        return false;
    }
    Runner runner(host, out);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) runner.line(text, ++number);
    std::fprintf(out, "summary: %d checks, %d failed\n", runner.checks(), runner.failures());
    // A script without a single check, such as an empty file, is not a success.
    return runner.failures() == 0 && runner.checks() > 0;
}

}  // namespace test_host
