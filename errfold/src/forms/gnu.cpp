#include "forms/gnu.hpp"

#include <cstring>

namespace errfold {

void GnuWriter::put_text(std::string_view text) {
    for (const char* cr;
         (cr = static_cast<const char*>(std::memchr(text.data(), '\r', text.size())));) {
        const std::size_t before = static_cast<std::size_t>(cr - text.data());
        out_.put({text.data(), before});
        out_.put(" ");
        text.remove_prefix(before + 1);
    }
    out_.put(text);
}

void GnuWriter::write(const Report& report) {
    if (report.placed()) {
        put_text(report.file);
        out_.put(":");
        put_number(out_, report.line);
        if (report.column != 0) {
            out_.put(":");
            put_number(out_, report.column);
        }
        out_.put(": error:");
        if (!report.message.empty()) out_.put(" ");
        put_text(report.message);
    } else {
        out_.put("errfold: error: ");
        put_text(report.header);
    }
    for (int i = 0; i < report.continuation_count; ++i) {
        out_.put(i == 0 ? " " : " - ");
        put_text(report.continuations[i]);
    }
    out_.put("\n");
}

} // namespace errfold
