#include "forms/sarif.hpp"

#include "forms/json.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace errfold {

namespace {

// The notifications kept until the log closes: one run at a time.
char notes[SarifWriter::kNotes + kRunOverreach];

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
static_assert(kLongestResult <= Output::kCapacity);

// What each byte of a file name becomes in a URI: itself when it is
// unreserved or "/", "/" for a backslash, 0 when it is percent-encoded.
constexpr auto kUriBytes = [] {
    std::array<char, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        bytes[static_cast<std::size_t>(c)] = unreserved  ? static_cast<char>(c)
                                             : c == '\\' ? '/'
                                                         : 0;
    }
    return bytes;
}();

bool has_drive(std::string_view file) {
    return file.size() >= 3 && ((file[0] | 0x20) >= 'a' && (file[0] | 0x20) <= 'z') &&
           file[1] == ':' && (file[2] == '/' || file[2] == '\\');
}

} // namespace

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
    for (const char byte : file) {
        const auto c = static_cast<unsigned char>(byte);
        if (const char plain = kUriBytes[c]; plain != 0) {
            *at++ = plain;
        } else {
            at[0] = '%', at[1] = kHex[c >> 4], at[2] = kHex[c & 15];
            at += 3;
        }
    }
    return static_cast<std::size_t>(at - to);
}

void SarifWriter::open() {
    out_.put(kOpening);
}

bool SarifWriter::keep_note(const Report& report) {
    if (kNotes - notes_used_ < kNote.size() + kLongestJsonMessage + 3) return false;
    char* at = notes + notes_used_;
    if (notes_used_ != 0) *at++ = ',';
    at = std::copy(kNote.begin(), kNote.end(), at);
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
    put_json_message(result, report, R"(\n)");
    if (!report.placed()) {
        result.put(R"(},"locations":[{"message":{"text":"The build log names no file."}}]})");
        result.commit();
        return;
    }
    result.put(R"(},"locations":[{"physicalLocation":{"artifactLocation":{"uri":")");
    result.advance(file_uri(report.file, result.at()));
    result.put(R"("},"region":{"startLine":)");
    result.put_number(report.line);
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
