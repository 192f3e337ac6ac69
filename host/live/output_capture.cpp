/*
 * Tees a session's output. A streambuf under stream_ writes every byte on to the terminal stream,
 * keeps up to kKept of them and counts the rest. Take strips terminal colour sequences from the
 * kept text, adds a note of how many bytes were dropped, and empties both.
 */
#include "host/live/output_capture.h"

namespace host {

OutputCapture::OutputCapture(std::ostream& to) : buffer_(to), stream_(&buffer_) {}

std::streambuf::int_type OutputCapture::Buffer::overflow(int_type c) {
    // A flush-style call with eof writes nothing and reports success.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize OutputCapture::Buffer::xsputn(const char* s, std::streamsize n) {
    const auto count = static_cast<size_t>(n);
    // room is what is left of the 64 KiB. With 65530 bytes kept, a 10-byte write keeps 6 and
    // counts 4 dropped, but all 10 bytes still reach the terminal.
    const size_t room = kept.size() < kKept ? kKept - kept.size() : 0;
    kept.append(s, count < room ? count : room);
    dropped += count > room ? count - room : 0;
    to_.write(s, n);
    return n;
}

int OutputCapture::Buffer::sync() {
    to_.flush();
    return to_ ? 0 : -1;
}

std::string OutputCapture::Take() {
    std::string text;
    text.reserve(buffer_.kept.size());
    // Terminal colours (ESC [ ... letter) are for the terminal only.
    for (size_t i = 0; i < buffer_.kept.size(); ++i) {
        if (buffer_.kept[i] == '\x1b' && i + 1 < buffer_.kept.size() &&
            buffer_.kept[i + 1] == '[') {
            i += 2;
            // Skips to the final byte of the sequence, '@' through '~'; the for loop's ++i then
            // steps over that byte too.
            while (i < buffer_.kept.size() && !(buffer_.kept[i] >= '@' && buffer_.kept[i] <= '~')) {
                ++i;
            }
            continue;
        }
        text += buffer_.kept[i];
    }
    if (buffer_.dropped > 0) {
        text += "\n... " + std::to_string(buffer_.dropped) + " more byte(s) on the terminal\n";
    }
    buffer_.kept.clear();
    buffer_.dropped = 0;
    return text;
}

} // namespace host
