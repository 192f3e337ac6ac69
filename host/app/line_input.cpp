#include "host/app/line_input.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#if defined(MENU_HAVE_LIBEDIT)
#include <editline/readline.h>
#endif

namespace host {

LineInput::LineInput(std::string prompt) : prompt_(std::move(prompt)) {
#if defined(MENU_HAVE_LIBEDIT)
    using_history();
#endif
}

LineInput::~LineInput() {
#if defined(MENU_HAVE_LIBEDIT)
    clear_history();
#endif
}

bool LineInput::Edits() {
#if defined(MENU_HAVE_LIBEDIT)
    return true;
#else
    return false;
#endif
}

bool LineInput::Next(std::string* line) {
#if defined(MENU_HAVE_LIBEDIT)
    std::cout.flush();
    char* typed = readline(prompt_.c_str());
    if (typed == nullptr) {
        return false;
    }
    *line = typed;
    std::free(typed);
    // Blank lines and a repeat of the line before are not worth a place in the history.
    if (!line->empty()) {
        const HIST_ENTRY* last = history_length > 0 ? history_get(history_length) : nullptr;
        if (last == nullptr || last->line == nullptr || *line != last->line) {
            add_history(line->c_str());
        }
    }
    return true;
#else
    std::cout << prompt_ << std::flush;
    return static_cast<bool>(std::getline(std::cin, *line));
#endif
}

} // namespace host
