// The command-line fitter's input reader, tolerance parser and output form.

#include "cli/sample_reader.hpp"

#include <gtest/gtest.h>

#include "tests/support/same_double.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using kolvar_test::got_want;
using kolvar_test::same_double;

using kolvar_cli::InputError;
using kolvar_cli::NumberStatus;

// Checks the path from text to doubles and back: single tokens first, then whole strings, then
// input fed in pieces, then files on disk. Accepted input is compared number by number through
// expect_same, refused input by the exact text of the InputError, so a reworded message breaks
// these tests. SampleParser is driven as a sequence of feed calls closed by one finish or
// finish_with_lines, because a last token without a line end is complete only then. The chunk
// tests take a whole-string parse or a written-out list as reference and repeat it for each cut
// position.
constexpr double inf = std::numeric_limits<double>::infinity();

// The size check must be fatal because the loop indexes both vectors by got.size(). It leaves only
// this helper, not the calling test, so callers carry on after a mismatch. same_double has to
// accept NaN against NaN, which == would refuse: the expected lists contain NaN.
void expect_same(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same_double(got[i], want[i]))
            << "index " << i << ": " << got_want(got[i], want[i]);
}

// The message of the InputError that parsing text throws, or "" if none.
std::string parse_error(const std::string& text, std::size_t limit = kolvar_cli::max_samples,
                        const std::string& noun = "samples") {
    // Only InputError is turned into text. Another exception type passes through and fails the
    // test, and input that parses gives "", which matches none of the expected messages.
    try {
        kolvar_cli::parse_samples(text, "data.txt", noun, limit);
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

TEST(ParseNumber, AcceptsDecimalExponentSignedAndSpecialForms) {
    // Values are written as literals, so the compiler's own conversion is the reference.
    // "4.9e-324" is not exactly the smallest subnormal, 2^-1074 or about 4.94e-324, but must round
    // to it. The two zeros are separate rows because -0.0 and 0.0 differ in sign though == calls
    // them equal.
    const struct {
        const char* token;
        double value;
    } cases[] = {
        // plain and signed
        {"0", 0.0},
        {"-0", -0.0},
        {"+0", 0.0},
        {"1.5", 1.5},
        {"+1.5", 1.5},
        {"-2", -2.0},
        {"+.5", 0.5},
        {"7.", 7.0},
        {"0.1", 0.1},
        {"-0.30000000000000004", -0.30000000000000004},
        // exponent notation
        {"1e5", 1e5},
        {"1E5", 1e5},
        {"1e+2", 100.0},
        {"+2.5e-3", 2.5e-3},
        {"-1E-1", -0.1},
        // extremes of the range
        {"4.9e-324", 0x1p-1074},
        {"2.2250738585072014e-308", DBL_MIN},
        {"1.7976931348623157e308", DBL_MAX},
        // infinities in any letter case
        {"inf", inf},
        {"INF", inf},
        {"Inf", inf},
        {"+inf", inf},
        {"-inf", -inf},
        {"-INF", -inf},
        {"infinity", inf},
        {"Infinity", inf},
        {"-INFINITY", -inf},
    };
    for (const auto& c : cases) {
        const auto p = kolvar_cli::parse_number(c.token);
        ASSERT_EQ(p.status, NumberStatus::ok) << c.token;
        EXPECT_TRUE(same_double(p.value, c.value)) << c.token << ": " << got_want(p.value, c.value);
    }
    // NaN forms stand apart from the table since only NaN-ness is checked, not sign or payload.
    // The form with a parenthesised payload, "nan(1)", counts as one complete token.
    for (const char* token : {"nan", "NaN", "NAN", "-nan", "+nan", "-NaN", "nan(1)"}) {
        const auto p = kolvar_cli::parse_number(token);
        ASSERT_EQ(p.status, NumberStatus::ok) << token;
        EXPECT_TRUE(std::isnan(p.value)) << token;
    }
}

TEST(ParseNumber, RejectsPartialNumbersAndDoubleSigns) {
    // A valid prefix is not enough: "1e5x" starts with 1e5 but the whole token must be used up.
    // Blanks around a number and the hexadecimal "0x10" are refused too, though strtod would take
    // them. Well-formed numbers that a double can't hold get their own status, which lets the
    // reader word that error differently.
    const struct {
        const char* token;
        NumberStatus status;
    } cases[] = {
        {"1e5x", NumberStatus::not_a_number},
        {"--3", NumberStatus::not_a_number},
        {"+-3", NumberStatus::not_a_number},
        {"++1", NumberStatus::not_a_number},
        {"-+1", NumberStatus::not_a_number},
        {"+", NumberStatus::not_a_number},
        {"-", NumberStatus::not_a_number},
        {"", NumberStatus::not_a_number},
        {"abc", NumberStatus::not_a_number},
        {"1.2.3", NumberStatus::not_a_number},
        {"0x10", NumberStatus::not_a_number},
        {"e5", NumberStatus::not_a_number},
        {"1e", NumberStatus::not_a_number},
        {"1e+", NumberStatus::not_a_number},
        {".", NumberStatus::not_a_number},
        {"nanx", NumberStatus::not_a_number},
        {"infin", NumberStatus::not_a_number},
        {"1,5", NumberStatus::not_a_number},
        {" 1", NumberStatus::not_a_number},
        {"1 ", NumberStatus::not_a_number},
        // beyond the largest double, or non-zero and below half the smallest
        {"1e400", NumberStatus::out_of_range},
        {"-1e400", NumberStatus::out_of_range},
        {"1e-400", NumberStatus::out_of_range},
        {"+1e-400", NumberStatus::out_of_range},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kolvar_cli::parse_number(c.token).status, c.status) << "'" << c.token << "'";
}

TEST(ParseTolerance, TakesWholeNumbersIncludingNanAndInf) {
    // No range is imposed at this level: zero, negative and infinite tolerances all come back as
    // values.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"1e-10", 1e-10}, {"+0.5", 0.5}, {"0", 0.0},
                 {"-1", -1.0},     {"inf", inf},  {"-Inf", -inf}};
    for (const auto& c : cases) {
        const double got = *kolvar_cli::parse_tolerance(c.text);
        EXPECT_TRUE(same_double(got, c.value)) << c.text << ": " << got_want(got, c.value);
    }
    EXPECT_TRUE(std::isnan(*kolvar_cli::parse_tolerance("NaN")));
    // Unlike parse_number, the result doesn't tell the reasons apart: malformed text, a trailing
    // blank and the underflowing 1e-400 all give an empty optional.
    for (const char* bad : {"", "abc", "1e-3 ", "1e-3x", "--1", "1e-400"})
        EXPECT_FALSE(kolvar_cli::parse_tolerance(bad).has_value()) << "'" << bad << "'";
}

TEST(FormatDouble, ShortestFormThatReadsBack) {
    // Shortest means the fewest digits that still round to the same double. For 2^-1074 one digit
    // is enough, so 5e-324 is printed though the value is nearer 4.94e-324, while 0.1 + 0.2 needs
    // 17 digits to stay distinct from 0.3. The comparison is on text, so NaN needs no special
    // treatment here.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {2.0, "2"},
        {20.0, "20"},
        {-0.0, "-0"},
        {0.125, "0.125"},
        {1e22, "1e+22"},
        {0x1p-1074, "5e-324"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {0x1p-52, "2.220446049250313e-16"},
        {0.1 + 0.2, "0.30000000000000004"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(kolvar_cli::format_double(c.value), c.text);
}

TEST(FormatDouble, RandomBitPatternsReadBackExactly) {
    // The fixed seed gives the same bit patterns on each run, so a failure can be repeated.
    std::mt19937_64 rng(20240601);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t u = rng();
        double v;
        // Copying raw bits spreads the samples evenly over the exponents, so huge, tiny and
        // ordinary magnitudes all turn up. A distribution over a numeric interval would hardly
        // reach the small ones.
        std::memcpy(&v, &u, sizeof v);
        // The text "nan" can't carry a payload, so an exact round trip isn't expected. All
        // exponent bits are set in 1 of 2048 patterns, so about 49 of the 100000 draws are
        // skipped.
        if (std::isnan(v)) continue;
        const std::string text = kolvar_cli::format_double(v);
        const auto p = kolvar_cli::parse_number(text);
        ASSERT_EQ(p.status, NumberStatus::ok) << text;
        ASSERT_TRUE(same_double(p.value, v)) << text << ": " << got_want(p.value, v);
        // The C library reads the same text as a second opinion; otherwise an error shared by
        // format_double and parse_number could cancel out unnoticed.
        const double independent = std::strtod(text.c_str(), nullptr);
        ASSERT_TRUE(same_double(independent, v)) << text << ": " << got_want(independent, v);
    }
}

TEST(ParseSamples, SeparatorsLineEndsAndBlankLines) {
    // One comma may follow a number, with blanks before it, and a comma at the end opens no
    // further field: "1 , 2 ,3 ," holds three numbers, not four.
    const struct {
        const char* label;
        const char* text;
        std::vector<double> values;
    } cases[] = {
        {"spaces", "1 2  3", {1, 2, 3}},
        {"commas", "1,2,3", {1, 2, 3}},
        {"commas with blanks", "1 , 2 ,3 ,", {1, 2, 3}},
        {"trailing commas", "1,\n2,\n3,\n", {1, 2, 3}},
        {"CRLF", "1\r\n2\r\n3\r\n", {1, 2, 3}},
        {"CRLF and commas", "1,2,\r\n3,\r\n", {1, 2, 3}},
        {"blank lines", "\n\n1\n\n\r\n2\n\n", {1, 2}},
        {"tabs and form feeds", "\t1\t2\v3\f4", {1, 2, 3, 4}},
        {"no final line end", "1\n2", {1, 2}},
        {"mixed forms", " +1.5,-inf, NaN \r\n-2E-1", {1.5, -inf, std::nan(""), -0.2}},
    };
    for (const auto& c : cases) {
        // Failures inside expect_same are reported at the helper's own lines, so the trace is what
        // tells which case was running.
        SCOPED_TRACE(c.label);
        expect_same(kolvar_cli::parse_samples(c.text, "data.txt", "samples"), c.values);
    }
}

// Text from '#' to the end of its line is skipped, wherever the '#' stands; the
// line end itself still counts, so later errors name the right line.
TEST(ParseSamples, CommentsRunToTheEndOfTheLine) {
    // A '#' ends the token it touches, so "1#first" gives 1 and not an error. What follows it is
    // not checked: the doubled comma and the word in "#1,,2 abc" go unnoticed.
    const struct {
        const char* label;
        const char* text;
        std::vector<double> values;
    } cases[] = {
        {"header line", "# x, in metres\n1\n2\n", {1, 2}},
        {"after a number", "1 # first\n2\n", {1, 2}},
        {"glued to a number", "1#first\n2", {1, 2}},
        {"after a comma", "1, # note\n2,3", {1, 2, 3}},
        {"numbers and commas inside", "#1,,2 abc\n3", {3}},
        {"CRLF", "# head\r\n1\r\n# mid\r\n2\r\n", {1, 2}},
        {"no final line end", "1\n# last", {1}},
        {"two hashes", "## head ## more\n4", {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expect_same(kolvar_cli::parse_samples(c.text, "data.txt", "samples"), c.values);
    }
    EXPECT_EQ(parse_error("# head\n1\n# note\nabc\n"), "data.txt:4: not a number: 'abc'");
    // When nothing was read the message has no line number, since the fault belongs to the input
    // as a whole.
    EXPECT_EQ(parse_error("# only a header\n"), "data.txt: no samples");
    EXPECT_EQ(parse_error(",# note\n1"), "data.txt:1: empty field before ','");
}

TEST(ParseSamples, ErrorsNameFileLineAndToken) {
    const struct {
        const char* label;
        std::string text;
        const char* message;
    } cases[] = {
        {"word", "1\n2\nabc\n", "data.txt:3: not a number: 'abc'"},
        {"trailing junk, CRLF", "1\r\n2\r\n1e5x\r\n", "data.txt:3: not a number: '1e5x'"},
        {"double minus", "--3", "data.txt:1: not a number: '--3'"},
        {"plus minus", "1 +-3", "data.txt:1: not a number: '+-3'"},
        {"semicolon", "\n\n1;2", "data.txt:3: not a number: '1;2'"},
        {"control byte", "1\n2\x01", "data.txt:2: not a number: '2\\x01'"},
        {"long token", std::string(60, 'a'),
         "data.txt:1: not a number: 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...'"},
        {"overflow", "1\n1e400", "data.txt:2: number out of range for a double: '1e400'"},
        {"underflow", "1e-400", "data.txt:1: number out of range for a double: '1e-400'"},
        {"empty field", "1,,2", "data.txt:1: empty field before ','"},
        {"empty field with blanks", "1, ,2", "data.txt:1: empty field before ','"},
        {"comma starts a line", "1\n,2", "data.txt:2: empty field before ','"},
        {"comma starts the input", ",1", "data.txt:1: empty field before ','"},
        {"empty input", "", "data.txt: no samples"},
        {"only blanks", " \r\n\n\t\n", "data.txt: no samples"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.label;
}

TEST(ParseSamples, CountLimitIsCheckedAsNumbersArrive) {
    EXPECT_EQ(kolvar_cli::max_samples, 2147483647u);  // the drivers' signed 32-bit count
    EXPECT_EQ(kolvar_cli::parse_samples("1 2 3", "data.txt", "samples", 3).size(), 3u);
    EXPECT_EQ(parse_error("1 2 3\n4", 3), "data.txt:2: more than 3 samples");
    EXPECT_EQ(parse_error("1,2\n3,4", 3, "weights"), "data.txt:2: more than 3 weights");
    EXPECT_EQ(parse_error("1 2 3 4", 0), "data.txt:1: more than 0 samples");
}

// The parser must give the same numbers, and the same error, wherever the input is
// split into chunks: inside a token, between CR and LF, at a comma.
TEST(SampleParser, ChunkBoundariesAnywhere) {
    // Packs the awkward places for a cut into one text: signs, exponents, CRLF, a blank line, a
    // comma after a blank, and comments glued to numbers. The digits 9, 8 and 9 stand inside
    // comments, so one leaking out would change the count of 7.
    const std::string good =
        "# head 9\r\n1.5,-2e-3 ,\r\n\n+inf\tNaN,#8\r\n0.30000000000000004 7#,9\n-1E+2";
    const std::vector<double> want = kolvar_cli::parse_samples(good, "data.txt", "samples");
    ASSERT_EQ(want.size(), 7u);
    const std::string bad = "#0\n1\r\n2,3\r\n\r\n4 5,\r\n6 1e5x 7";
    const std::string bad_message = parse_error(bad);
    ASSERT_EQ(bad_message, "data.txt:6: not a number: '1e5x'");

    // Both ends are included, so an empty first chunk and an empty last chunk are covered as well.
    for (std::size_t cut = 0; cut <= good.size(); ++cut) {
        kolvar_cli::SampleParser p("data.txt", "samples");
        p.feed(std::string_view(good).substr(0, cut));
        p.feed(std::string_view(good).substr(cut));
        SCOPED_TRACE("cut at " + std::to_string(cut));
        expect_same(p.finish(), want);
    }
    {
        kolvar_cli::SampleParser p("data.txt", "samples");
        // The view points at the loop variable, so feed must be done with the byte before it
        // returns.
        for (char c : good) p.feed(std::string_view(&c, 1));
        SCOPED_TRACE("one byte at a time");
        expect_same(p.finish(), want);
    }
    for (std::size_t cut = 0; cut <= bad.size(); ++cut) {
        std::string message;
        // The try block spans construction, both feeds and finish because the cut decides which
        // call sees the end of the bad token.
        try {
            kolvar_cli::SampleParser p("data.txt", "samples");
            p.feed(std::string_view(bad).substr(0, cut));
            p.feed(std::string_view(bad).substr(cut));
            p.finish();
        } catch (const InputError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, bad_message) << "cut at " << cut;
    }
}

// The line of each number, wherever the chunks cut the text: runs of one number a
// line, several on a line, blank and comment lines between them.
TEST(SampleParser, LinesOfTheNumbers) {
    const std::string text = "# head\n1\n2\n3\n\n4 5,6\n7 # note\n#\n8\n9\n10 11\n";
    const std::vector<std::size_t> want = {2, 3, 4, 6, 6, 6, 7, 9, 10, 11, 11};
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        kolvar_cli::SampleParser p("data.txt", "samples");
        p.feed(std::string_view(text).substr(0, cut));
        p.feed(std::string_view(text).substr(cut));
        const kolvar_cli::Numbers n = p.finish_with_lines();
        ASSERT_EQ(n.values.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(n.values[i], static_cast<double>(i + 1)) << "cut at " << cut;
            // line_of takes a zero-based index into values and gives a one-based line.
            EXPECT_EQ(n.lines.line_of(i), want[i]) << "number " << i << ", cut at " << cut;
        }
    }
}

// A UTF-8 byte-order mark at the very start is skipped, wherever the chunks cut it;
// anywhere else, or broken off, its bytes are text and show in the message.
TEST(SampleParser, ByteOrderMarkAtTheStartIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = bom + "# head\n1.5, -2\n3";
    const std::vector<double> want = {1.5, -2, 3};
    // Cuts 1 and 2 fall inside the three-byte mark, so the parser can't decide on the first chunk
    // alone.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        kolvar_cli::SampleParser p("data.txt", "samples");
        p.feed(std::string_view(text).substr(0, cut));
        p.feed(std::string_view(text).substr(cut));
        SCOPED_TRACE("cut at " + std::to_string(cut));
        expect_same(p.finish(), want);
    }
    {
        kolvar_cli::SampleParser p("data.txt", "samples");
        for (char c : text) p.feed(std::string_view(&c, 1));
        expect_same(p.finish(), want);
    }
    EXPECT_EQ(parse_error(bom), "data.txt: no samples");
    EXPECT_EQ(parse_error("1\n" + bom + "2"), "data.txt:2: not a number: '\\xef\\xbb\\xbf2'");
    // The literal is split because a hex escape takes as many hex digits as follow: "\xBB1" would
    // be read as a single escape.
    EXPECT_EQ(parse_error("\xEF\xBB"
                          "1"),
              "data.txt:1: not a number: '\\xef\\xbb1'");
    // The input ends while the mark is still incomplete, so the bytes held back must be reported
    // when parsing finishes, not dropped.
    EXPECT_EQ(parse_error("\xEF\xBB"), "data.txt:1: not a number: '\\xef\\xbb'");
    // Only one mark is skipped; the second is already text and joins the token with the 1.
    EXPECT_EQ(parse_error(bom + bom + "1"), "data.txt:1: not a number: '\\xef\\xbb\\xbf1'");
}

// A token is refused once it is longer than any number needs, however the input is
// cut, so that input without separators (a file of NUL bytes) is never held whole.
// The exact decimal form of the smallest subnormal, 1076 characters, is taken.
TEST(SampleParser, TokenLengthIsBounded) {
    ASSERT_EQ(kolvar_cli::max_token_length, 4096u);
    char exact[1100];
    // 2^-1074 has exactly 1074 decimal places, so nothing is rounded away. With "0." and the minus
    // sign that makes 1077 characters, and the buffer has room for the terminator.
    std::snprintf(exact, sizeof exact, "-%.1074f", 0x1p-1074);
    ASSERT_EQ(std::strlen(exact), 1077u);
    expect_same(kolvar_cli::parse_samples(exact, "data.txt", "samples"), {-0x1p-1074});
    // 2 + 4094 characters is exactly the limit and is still read, as 0. One more zero, 4097
    // characters, is refused below.
    const std::string longest = "0." + std::string(4094, '0');
    expect_same(kolvar_cli::parse_samples("1\n" + longest, "data.txt", "samples"), {1, 0});

    const std::string message =
        "data.txt:2: token longer than 4096 characters: '0.00000000000000...'";
    EXPECT_EQ(parse_error("1\n" + longest + "0"), message);
    {
        std::string got;
        try {
            kolvar_cli::SampleParser p("data.txt", "samples");
            p.feed("1\n0.");
            // There is no finish call, so the error has to come out of feed itself, while the
            // token is still growing.
            for (int i = 0; i < 1000000; ++i) p.feed("0");
        } catch (const InputError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, message) << "fed a byte at a time";
    }
    std::string nul_start;
    // The message quotes only the first 16 bytes of an overlong token, and each NUL byte is
    // written as four characters.
    for (int i = 0; i < 16; ++i) nul_start += "\\x00";
    EXPECT_EQ(parse_error(std::string(3 << 20, '\0')),  // more than one read block
              "data.txt:1: token longer than 4096 characters: '" + nul_start + "...'");
}

// A file larger than one read block, so that tokens are cut by block ends.
TEST(ReadFile, LargeFileReadsBackExactly) {
    std::mt19937_64 rng(5);
    std::normal_distribution<double> normal(0, 3);
    std::vector<double> want(300000);
    for (auto& v : want) v = normal(rng);
    const std::string path = ::testing::TempDir() + "kolvar_reader_large.txt";
    // Binary mode writes the CR LF pairs exactly as given on any platform.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 17 significant digits identify a double uniquely, so exact equality can be demanded after
    // the round trip. Indices 2, 5, 8 and so on end a line, giving three numbers a line, and the
    // last index, 299999, ends the file with a line end.
    for (std::size_t i = 0; i < want.size(); ++i)
        std::fprintf(f, i % 3 == 2 ? "%.17g\r\n" : "%.17g, ", want[i]);
    // Closing flushes the buffered tail; without it read_file could miss the last numbers.
    std::fclose(f);
    expect_same(kolvar_cli::read_file(path, "samples"), want);
    std::remove(path.c_str());
}

TEST(ReadFile, UnreadableInputs) {
    // The two paths fail at different stages: the first can't be opened, while a directory opens
    // for reading and fails only at the read. The endings are the system's own error texts.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/nonexistent/kolvar.txt",
         "/nonexistent/kolvar.txt: cannot open: No such file or directory"},
        {"/", "/: cannot read: Is a directory"},
    };
    for (const auto& c : cases) {
        std::string message;
        try {
            kolvar_cli::read_file(c.path, "samples");
        } catch (const InputError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
