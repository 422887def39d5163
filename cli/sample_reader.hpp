#pragma once
// Reading the command-line fitter's input: numbers separated by white space or
// commas, in decimal or exponent notation with an optional sign, or inf, infinity
// and nan in any letter case; text from '#' to the end of a line is a comment (a
// header line, a note after a number); a UTF-8 byte-order mark at the start of the
// input is skipped.  The text is parsed as it streams in, so a file is read in large
// blocks and never held whole: the count is checked against a limit before each
// number is stored, and a token (the text between two separators) is refused once
// it is longer than any number needs.  Also the tolerance argument and the output
// form.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "estimator/drivers.hpp"

namespace kolvar_cli {

// Most samples (or weights) read: as many as the drivers take.
constexpr std::size_t max_samples = kolvar_estimator::max_samples;

// Longest token taken.  Every double has an exact decimal form of at most 1077
// characters (2^-1074 in fixed notation: "0." and 1074 digits, with a sign); a
// longer token, such as a file of NUL bytes, is no number.
constexpr std::size_t max_token_length = 4096;

// A problem with the input; what() is the message to show after "kolvar: ",
// e.g. "data.txt:3: not a number: 'abc'".
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Outcome of parsing one token.
enum class NumberStatus { ok, not_a_number, out_of_range };

struct ParsedNumber {
    NumberStatus status;
    double value;  // meaningful only when status is ok
};

// The whole of token as a double: an optional '+' or '-', then what
// std::from_chars takes in general format (decimal or exponent notation, inf,
// infinity, nan, nan(chars), any letter case).  Anything left over, a second sign,
// or no digits makes it not_a_number; a value whose magnitude overflows, or that
// is non-zero but rounds to zero, is out_of_range.
ParsedNumber parse_number(std::string_view token);

// The tolerance argument: a whole token as for parse_number, nan and inf included.
std::optional<double> parse_tolerance(std::string_view text);

// The shortest text that reads back to the same double, as std::to_chars writes it.
std::string format_double(double v);

// The line of each number of an input, as runs of numbers that stand one to a line
// or several on one line, so that a file of one number a line costs one run.
class LineMap {
public:
    // Number index (the next one, counted from 0) is on line (counted from 1).
    void add(std::size_t index, std::size_t line);
    // The line of number index, one that add gave.
    std::size_t line_of(std::size_t index) const;

private:
    struct Run {
        std::size_t first;  // index of its first number
        std::size_t line;   // that number's line
        std::size_t step;   // lines from one number to the next: 0 or 1
        std::size_t count;  // numbers in the run
    };
    std::vector<Run> runs_;
};

// The numbers of one input with their lines.
struct Numbers {
    std::vector<double> values;
    LineMap lines;
};

// Incremental parser of one input.  name is how messages call the input (a path or
// "<stdin>"), noun what its numbers are ("samples", "weights"), limit the largest
// count accepted.  feed() may split the text anywhere, even inside a token, a
// byte-order mark or between the CR and LF of a line end.  Every error throws
// InputError.
class SampleParser {
public:
    SampleParser(std::string name, std::string noun, std::size_t limit = max_samples);

    void feed(std::string_view chunk);
    // Ends the input and returns the numbers in order; no numbers at all is an error.
    std::vector<double> finish();
    // The same with the line of each number (the numbers not drained).
    Numbers finish_with_lines();
    // The numbers parsed since the last drain; the count, the limit and the lines go
    // on over all of them.
    std::vector<double> drain();
    // The lines of the numbers so far.
    const LineMap& lines() const { return lines_; }

private:
    void scan(std::string_view text);
    void take(std::string_view token);
    void hold(std::string_view start);
    [[noreturn]] void too_long(std::string_view start) const;
    [[noreturn]] void fail(const std::string& what) const;

    std::string name_;
    std::string noun_;
    std::size_t limit_;
    std::vector<double> values_;
    std::size_t drained_ = 0;  // numbers handed on by drain
    LineMap lines_;
    std::string pending_;          // start of a token cut off by the end of a chunk
    std::size_t line_ = 1;         // 1-based line of the next character
    bool number_on_line_ = false;  // a number since the last comma or line start
    bool in_comment_ = false;      // inside a comment cut off by the end of a chunk
    bool started_ = false;         // past a byte-order mark, or sure there is none
    std::size_t bom_seen_ = 0;     // bytes of a byte-order mark seen at the start
};

// All numbers of the text at once (as one chunk).
std::vector<double> parse_samples(std::string_view text, const std::string& name,
                                  const std::string& noun, std::size_t limit = max_samples);

// All numbers of an open stream, read in large blocks; name as for SampleParser.
std::vector<double> read_stream(std::FILE* in, const std::string& name, const std::string& noun,
                                std::size_t limit = max_samples);

// All numbers of the file at path, or of standard input when path is "-".
std::vector<double> read_file(const std::string& path, const std::string& noun,
                              std::size_t limit = max_samples);
// The same with the line of each number.
Numbers read_numbers(const std::string& path, const std::string& noun,
                     std::size_t limit = max_samples);

// The numbers of the file at path (or of standard input, "-") handed on in order, a
// chunk of about a read block at a time: sink(chunk, first, lines) with first the index
// of the chunk's first number and lines those of every number so far; returns the
// lines of all.  The errors of read_numbers, each when the reading reaches it.
using ChunkSink =
    std::function<void(const std::vector<double>& chunk, std::size_t first, const LineMap& lines)>;
LineMap stream_numbers(const std::string& path, const std::string& noun, const ChunkSink& sink,
                       std::size_t limit = max_samples);

// How messages name standard input.
constexpr const char* stdin_name = "<stdin>";

}  // namespace kolvar_cli
