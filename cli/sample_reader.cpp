#include "cli/sample_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <system_error>

namespace kolvar_cli {

namespace {

constexpr std::size_t block_size = std::size_t{1} << 20;      // bytes per read
constexpr std::size_t shown_token_length = 40;                // longer tokens are cut in messages
constexpr std::size_t shown_start_length = 16;                // of a token too long for a number
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";  // U+FEFF in UTF-8

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// '#' ends a token too: it opens a comment that runs to the end of its line.
bool is_separator(char c) { return is_blank(c) || c == '\n' || c == ',' || c == '#'; }

// A token as messages show it: quoted, control bytes and bytes beyond ASCII as
// \xNN (so that an invisible character shows), cut after limit characters.
std::string quoted(std::string_view token, std::size_t limit = shown_token_length) {
    std::string s = "'";
    const std::size_t shown = token.size() < limit ? token.size() : limit;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c < 0x20 || c >= 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        } else {
            s += static_cast<char>(c);
        }
    }
    if (shown < token.size()) s += "...";
    s += "'";
    return s;
}

}  // namespace

ParsedNumber parse_number(std::string_view token) {
    // std::from_chars takes a leading '-' but not '+'; after a '+' no second sign.
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        if (!token.empty() && (token.front() == '+' || token.front() == '-'))
            return {NumberStatus::not_a_number, 0};
    }
    const char* const end = token.data() + token.size();
    double v = 0;
    const auto [ptr, ec] = std::from_chars(token.data(), end, v);
    if (token.empty() || ptr != end || ec == std::errc::invalid_argument)
        return {NumberStatus::not_a_number, 0};
    if (ec == std::errc::result_out_of_range) return {NumberStatus::out_of_range, 0};
    return {NumberStatus::ok, v};
}

std::optional<double> parse_tolerance(std::string_view text) {
    const ParsedNumber p = parse_number(text);
    if (p.status != NumberStatus::ok) return std::nullopt;
    return p.value;
}

std::string format_double(double v) {
    char buf[64];  // the longest shortest form, "-2.2250738585072014e-308", is 24
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;  // cannot fail with this buffer
    return std::string(buf, ptr);
}

SampleParser::SampleParser(std::string name, std::string noun, std::size_t limit)
    : name_(std::move(name)), noun_(std::move(noun)), limit_(limit) {}

void SampleParser::fail(const std::string& what) const {
    throw InputError(name_ + ":" + std::to_string(line_) + ": " + what);
}

// A token too long for a number, shown by its start; refused as soon as it is.
void SampleParser::too_long(std::string_view start) const {
    fail("token longer than " + std::to_string(max_token_length) +
         " characters: " + quoted(start.substr(0, shown_start_length + 1), shown_start_length));
}

// Holds the start of a token cut off by the end of a chunk.
void SampleParser::hold(std::string_view start) {
    if (pending_.size() + start.size() > max_token_length)
        too_long(pending_ + std::string(start.substr(0, shown_start_length + 1)));
    pending_.append(start);
}

void SampleParser::take(std::string_view token) {
    if (token.size() > max_token_length) too_long(token);
    // The count is checked before the number is stored, so no more than limit
    // numbers are ever held.
    if (drained_ + values_.size() >= limit_) {
        fail("more than " + std::to_string(limit_) + " " + noun_);
    }
    const ParsedNumber p = parse_number(token);
    if (p.status == NumberStatus::not_a_number) fail("not a number: " + quoted(token));
    if (p.status == NumberStatus::out_of_range)
        fail("number out of range for a double: " + quoted(token));
    lines_.add(drained_ + values_.size(), line_);
    values_.push_back(p.value);
    number_on_line_ = true;
}

void SampleParser::feed(std::string_view chunk) {
    // A byte-order mark at the very start is no text; the bytes of one that breaks off
    // are.
    while (!started_ && !chunk.empty()) {
        if (chunk.front() != byte_order_mark[bom_seen_]) {
            started_ = true;
            scan(byte_order_mark.substr(0, bom_seen_));
            break;
        }
        chunk.remove_prefix(1);
        started_ = ++bom_seen_ == byte_order_mark.size();
    }
    if (started_) scan(chunk);
}

void SampleParser::scan(std::string_view chunk) {
    std::size_t i = 0;
    const std::size_t n = chunk.size();
    if (in_comment_) {  // a comment of the previous chunk runs on to the line end
        while (i < n && chunk[i] != '\n') ++i;
        if (i == n) return;
        in_comment_ = false;
    }
    if (!pending_.empty()) {  // finish the token cut off by the previous chunk
        while (i < n && !is_separator(chunk[i])) ++i;
        hold(chunk.substr(0, i));
        if (i == n) return;
        take(pending_);
        pending_.clear();
    }
    while (i < n) {
        const char c = chunk[i];
        if (c == '\n') {
            ++line_;
            number_on_line_ = false;
            ++i;
        } else if (is_blank(c)) {
            ++i;
        } else if (c == '#') {  // a comment, up to but not including the line end
            while (i < n && chunk[i] != '\n') ++i;
            if (i == n) {
                in_comment_ = true;
                return;
            }
        } else if (c == ',') {
            // A comma closes the field of the number before it; one with no number
            // before it on its line (",," or a line starting with ',') is an empty
            // field, most likely a missing value, and would shift every later number.
            if (!number_on_line_) fail("empty field before ','");
            number_on_line_ = false;
            ++i;
        } else {
            std::size_t j = i;
            while (j < n && !is_separator(chunk[j])) ++j;
            if (j == n) {
                hold(chunk.substr(i));
                return;
            }
            take(chunk.substr(i, j - i));
            i = j;
        }
    }
}

std::vector<double> SampleParser::finish() { return finish_with_lines().values; }

Numbers SampleParser::finish_with_lines() {
    if (!started_) {  // the input is the start of a byte-order mark, or empty
        started_ = true;
        scan(byte_order_mark.substr(0, bom_seen_));
    }
    if (!pending_.empty()) {
        take(pending_);
        pending_.clear();
    }
    if (drained_ + values_.size() == 0) throw InputError(name_ + ": no " + noun_);
    return {std::move(values_), std::move(lines_)};
}

std::vector<double> SampleParser::drain() {
    std::vector<double> out = std::move(values_);
    values_.clear();
    drained_ += out.size();
    return out;
}

void LineMap::add(std::size_t index, std::size_t line) {
    if (!runs_.empty()) {
        Run& r = runs_.back();
        const std::size_t last = r.line + r.step * (r.count - 1);
        if (r.count == 1 && (line == last || line == last + 1)) r.step = line - last;
        if (line == last + r.step) {
            ++r.count;
            return;
        }
    }
    runs_.push_back({index, line, 0, 1});
}

std::size_t LineMap::line_of(std::size_t index) const {
    // the last run that begins at or before index
    const auto r = std::upper_bound(runs_.begin(), runs_.end(), index,
                                    [](std::size_t i, const Run& run) { return i < run.first; });
    if (r == runs_.begin()) return 0;
    const Run& run = *(r - 1);
    return run.line + run.step * (index - run.first);
}

std::vector<double> parse_samples(std::string_view text, const std::string& name,
                                  const std::string& noun, std::size_t limit) {
    SampleParser parser(name, noun, limit);
    parser.feed(text);
    return parser.finish();
}

namespace {

// Feeds parser the whole of in, block by block, calling after(parser) after each.
template <class After>
void feed_stream(std::FILE* in, const std::string& name, SampleParser& parser, After after) {
    const auto block = std::make_unique<char[]>(block_size);
    for (;;) {
        const std::size_t got = std::fread(block.get(), 1, block_size, in);
        parser.feed(std::string_view(block.get(), got));
        after(parser);
        if (got < block_size) {
            if (std::ferror(in)) throw InputError(name + ": cannot read: " + std::strerror(errno));
            break;
        }
    }
}

Numbers read_numbers_of(std::FILE* in, const std::string& name, const std::string& noun,
                        std::size_t limit) {
    SampleParser parser(name, noun, limit);
    feed_stream(in, name, parser, [](SampleParser&) {});
    return parser.finish_with_lines();
}

struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// The stream of path ("-": standard input) with the name messages give it.
std::FILE* open_input(const std::string& path, File& owner, std::string& name) {
    if (path == "-") {
        name = stdin_name;
        return stdin;
    }
    owner.reset(std::fopen(path.c_str(), "rb"));
    if (!owner) throw InputError(path + ": cannot open: " + std::strerror(errno));
    name = path;
    return owner.get();
}

}  // namespace

LineMap stream_numbers(const std::string& path, const std::string& noun, const ChunkSink& sink,
                       std::size_t limit) {
    File owner;
    std::string name;
    std::FILE* in = open_input(path, owner, name);
    SampleParser parser(name, noun, limit);
    std::size_t first = 0;
    const auto hand_on = [&](SampleParser& p) {
        const std::vector<double> chunk = p.drain();
        if (chunk.empty()) return;
        sink(chunk, first, p.lines());
        first += chunk.size();
    };
    feed_stream(in, name, parser, hand_on);
    Numbers rest = parser.finish_with_lines();
    if (!rest.values.empty()) sink(rest.values, first, rest.lines);
    return std::move(rest.lines);
}

std::vector<double> read_stream(std::FILE* in, const std::string& name, const std::string& noun,
                                std::size_t limit) {
    return read_numbers_of(in, name, noun, limit).values;
}

std::vector<double> read_file(const std::string& path, const std::string& noun, std::size_t limit) {
    return read_numbers(path, noun, limit).values;
}

Numbers read_numbers(const std::string& path, const std::string& noun, std::size_t limit) {
    File owner;
    std::string name;
    std::FILE* in = open_input(path, owner, name);
    return read_numbers_of(in, name, noun, limit);
}

}  // namespace kolvar_cli
