/*
 * Writes reports as one SARIF log. open() puts the head, which ends inside the results array.
 * write() builds each result in the output's room through a Cursor, or keeps a report with no
 * place as a notification in the notes buffer. close() ends the results and writes the invocation
 * holding the kept notes. file_uri makes each file name a URI reference, copying plain runs and
 * escaping the bytes between them.
 */
#include "forms/sarif.hpp"

#include "forms/json.hpp"
#include "forms/plain_run.hpp"

#include <algorithm>
#include <array>

namespace errfold {

namespace {

// The notifications kept until the log closes: one run at a time.
char notes[SarifWriter::kNotes + kRunOverreach];

// PACKAGE_VERSION joins the literal as a string; the head stays open inside the results array for
// close() to end.
constexpr std::string_view kOpening =
    R"({"version":"2.1.0","$schema":"https://json.schemastore.org/sarif-2.1.0.json",)"
    R"x("runs":[{"tool":{"driver":{"name":"errfold","informationUri":"man:errfold(1)",)x"
    R"("semanticVersion":")" PACKAGE_VERSION R"(",)"
    R"("rules":[{"id":"error","name":"BuildError",)"
    R"("shortDescription":{"text":"An error the build reported."},)"
    R"("fullDescription":{"text":"An error report of the build, read from its output by errfold."},)"
    R"("help":{"text":"The build reported an error here; its message says what to change."},)"
    R"("defaultConfiguration":{"level":"error"}}]}},"columnKind":"unicodeCodePoints","results":[)";
constexpr std::string_view kResult =
    R"({"ruleId":"error","ruleIndex":0,"level":"error","message":{"text":)";
constexpr std::string_view kNote = R"({"level":"error","message":{"text":)";

// The longest result a report makes.
constexpr std::size_t kLongestResult =
    kLongestJsonMessage + 3 * LineReader::kMaxChars + 2 * Cursor::kLongestNumber + 512;
// A Cursor asks room() once for this many bytes, and room() can offer at most kCapacity.
static_assert(kLongestResult <= Output::kCapacity);

// The bytes a URI takes as they are: the unreserved ones and "/".
constexpr auto kPlainInUri = [] {
    std::array<bool, 256> plain{};
    for (int c = 0; c < 256; ++c)
        plain[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                                             c == '_' || c == '~' || c == '/';
    return plain;
}();

// What a URI cannot take as it is: all but the unreserved bytes and "/".
struct UriStops {
    // Two or more lane loads a step; copy_plain_run asserts it is a whole count of lanes within
    // kRunOverreach.
    static constexpr std::size_t kStep = 32;
    static bool stops(unsigned char c) { return !kPlainInUri[c]; }
    // No test of eight at once: a word always goes on byte by byte.
    static std::uint64_t word_stops(std::uint64_t /*word*/) { return 1; }
    // For 'Q' (0x51), OR 0x20 gives 'q' (0x71), and less 'a' leaves 16, under 26, so the lane
    // counts as a letter; the compares are joined before the bits are gathered once.
    static std::uint32_t lane_stops(const Lanes& lanes) {
        constexpr auto kWidth = LineLanes::kWidth;
        using vector::splat;
        // A small letter, a capital one folded onto it, or a digit.
        const Lanes alphanumeric =
            reinterpret_cast<Lanes>(((lanes | splat<kWidth>(0x20)) - splat<kWidth>('a')) <
                                    splat<kWidth>(26)) |
            reinterpret_cast<Lanes>((lanes - splat<kWidth>('0')) < splat<kWidth>(10));
        const Lanes plain = alphanumeric | lanes_equal(lanes, '-') | lanes_equal(lanes, '.') |
                            lanes_equal(lanes, '_') | lanes_equal(lanes, '~') |
                            lanes_equal(lanes, '/');
        return lanes_set(~plain);
    }
};

// A letter, a colon, then a slash or backslash, as in "c:\x"; OR 0x20 folds capitals onto small
// letters.
bool has_drive(std::string_view file) {
    return file.size() >= 3 && ((file[0] | 0x20) >= 'a' && (file[0] | 0x20) <= 'z') &&
           file[1] == ':' && (file[2] == '/' || file[2] == '\\');
}

} // namespace

// file.front() is read before any test, so the name must not be empty; write() calls this only for
// a placed report, whose file is not empty.
std::size_t file_uri(std::string_view file, char* to) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char* at = to;
    const bool drive = has_drive(file);
    if (drive || file.front() == '/' || file.front() == '\\') {
        constexpr std::string_view kScheme = "file://";
        at = std::copy(kScheme.begin(), kScheme.end(), at);
        if (drive) {
            *at++ = '/';
            *at++ = file[0];
            *at++ = ':';
            file.remove_prefix(2);
        }
    }
    for (;;) {
        // May write up to kRunOverreach bytes past the run; the bytes written after it overwrite
        // them.
        const std::size_t plain = copy_plain_run<UriStops>(file, at);
        at += plain;
        file.remove_prefix(plain);
        if (file.empty()) break;
        const auto c = static_cast<unsigned char>(file.front());
        if (c == '\\') {
            *at++ = '/';
        } else {
            at[0] = '%', at[1] = kHex[c >> 4], at[2] = kHex[c & 15];
            at += 3;
        }
        file.remove_prefix(1);
    }
    return static_cast<std::size_t>(at - to);
}

void SarifWriter::open() {
    out_.put(kOpening);
}

bool SarifWriter::keep_note(const Report& report) {
    // Room for the longest note: its head, its message, a comma and two braces; without it,
    // write() makes the report a result instead.
    if (kNotes - notes_used_ < kNote.size() + kLongestJsonMessage + 3) return false;
    char* at = notes + notes_used_;
    if (notes_used_ != 0) *at++ = ',';
    at = std::copy(kNote.begin(), kNote.end(), at);
    // json_message may write past its count, into the kRunOverreach bytes behind notes.
    at += json_message(report, R"(\n)", at);
    *at++ = '}', *at++ = '}';
    notes_used_ = static_cast<std::size_t>(at - notes);
    return true;
}

void SarifWriter::write(const Report& report) {
    if (!report.placed() && keep_note(report)) return;
    Cursor result(out_, kLongestResult);
    result.put(first_result_ ? "" : ",");
    first_result_ = false;
    result.put(kResult);
    result.advance(json_message(report, R"(\n)", result.at()));
    // Reached only when the notes had no room: a location holding a message only.
    if (!report.placed()) {
        result.put(R"(},"locations":[{"message":{"text":"The build log names no file."}}]})");
        result.commit();
        return;
    }
    result.put(R"(},"locations":[{"physicalLocation":{"artifactLocation":{"uri":")");
    result.advance(file_uri(report.file, result.at()));
    result.put(R"("},"region":{"startLine":)");
    result.put_number(report.line);
    // A column of 0 means the header gave none, so startColumn is left out.
    if (report.column != 0) {
        result.put(R"(,"startColumn":)");
        result.put_number(report.column);
    }
    result.put("}}}]}");
    result.commit();
}

void SarifWriter::close() {
    out_.put(R"(],"invocations":[{"executionSuccessful":true,"toolExecutionNotifications":[)");
    out_.put({notes, notes_used_});
    out_.put("]}]}]}\n");
    notes_used_ = 0;
}

} // namespace errfold
