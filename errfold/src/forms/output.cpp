/*
 * Output's slow paths: a put that finds no room, and flush, which sends the pending block and
 * keeps the first write error.
 */
#include "forms/output.hpp"

#include <cstring>

namespace errfold {

Output::Output(ByteSink& sink, char* block) : sink_(sink), block_(block) {}

void Output::put_past_room(std::string_view bytes) {
    if (error_ != 0) return;
    if (bytes.size() > kCapacity - used_ && !flush()) return;
    // Too large for any block: it is sent at once, after the flush above.
    if (bytes.size() > kCapacity) {
        error_ = sink_.write(bytes);
        return;
    }
    std::memcpy(block_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

bool Output::flush() {
    if (error_ == 0 && used_ > 0) error_ = sink_.write({block_, used_});
    used_ = 0;
    return error_ == 0;
}

} // namespace errfold
