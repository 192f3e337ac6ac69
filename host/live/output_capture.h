// What a session says, passed on to where it always goes (the terminal) and kept, so that the
// live view can show a step's own words beside the picture and answer a refused step with the
// prompt's message. Kept text is bounded: a step that says more keeps its beginning.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace host {

class OutputCapture {
public:
    explicit OutputCapture(std::ostream& to);
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // The stream to give the session.
    std::ostream& Stream() { return stream_; }
    // What was said since the last Take, without terminal colours, and forgets it.
    std::string Take();

    static constexpr size_t kKept = 64 * 1024;

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(std::ostream& to) : to_(to) {}
        std::string kept;
        size_t dropped = 0;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        std::ostream& to_;
    };
    Buffer buffer_;
    std::ostream stream_;
};

} // namespace host
