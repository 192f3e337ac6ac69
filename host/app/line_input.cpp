#include "host/app/line_input.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <utility>

#include "host/shell/typed_text.h"
#include "platform/platform.h"

#if defined(MENU_HAVE_LIBEDIT)
#include <histedit.h>
#endif

namespace host {

#if defined(MENU_HAVE_LIBEDIT)

namespace {

// The part two words begin with, letter case ignored, as the first one spells it.
size_t CommonLength(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && Lower(a.substr(n, 1)) == Lower(b.substr(n, 1))) {
        ++n;
    }
    return n;
}

} // namespace

struct LineInput::Editor {
    EditLine* line = nullptr;
    History* history = nullptr;
    LineInput* owner = nullptr;
    bool cancelled = false;
    std::string afterCursor; // of the line Ctrl-C cancelled, shown before the "^C"

    static const char* Prompt(EditLine* e) {
        Editor* self = Of(e);
        return self->owner->prompt_.c_str();
    }
    static Editor* Of(EditLine* e) {
        void* data = nullptr;
        el_get(e, EL_CLIENTDATA, &data);
        return static_cast<Editor*>(data);
    }

    // Ctrl-C: the line is given up; the editor returns as on Enter and Next says it was cancelled.
    static unsigned char Cancel(EditLine* e, int) {
        Editor* self = Of(e);
        const LineInfo* info = el_line(e);
        self->cancelled = true;
        self->afterCursor.assign(info->cursor, info->lastchar);
        return CC_NEWLINE;
    }

    // Tab: the word before the cursor completed as far as every choice agrees; when that adds
    // nothing and there are several, they are listed under the line.
    static unsigned char Complete(EditLine* e, int) {
        Editor* self = Of(e);
        const LineInfo* info = el_line(e);
        const std::string before(info->buffer, info->cursor);
        const Completion c = self->owner->complete_(before);
        if (c.words.empty() || c.start > before.size()) {
            return CC_REFRESH_BEEP;
        }
        const std::string typed = before.substr(c.start);
        size_t common = c.words[0].size();
        for (const std::string& word : c.words) {
            common = std::min(common, CommonLength(c.words[0], word));
        }
        std::string put = c.words[0].substr(0, common);
        if (c.words.size() == 1) {
            put += " ";
        }
        if (put.size() > typed.size() || (c.words.size() == 1 && put != typed)) {
            el_deletestr(e, static_cast<int>(typed.size()));
            el_insertstr(e, put.c_str());
            return CC_REFRESH;
        }
        // Several choices and nothing to add: they are listed, and the line drawn again below.
        std::string list = "\n";
        size_t column = 0;
        const size_t width = static_cast<size_t>(std::max(platform::TerminalColumns(1), 40));
        for (size_t i = 0; i < c.words.size(); ++i) {
            const std::string choice =
                c.words[i] + (i < c.notes.size() && !c.notes[i].empty() ? " " + c.notes[i] : "");
            if (column > 0 && column + choice.size() + 3 > width) {
                list += "\n";
                column = 0;
            }
            list += (column == 0 ? "" : "   ") + choice;
            column += choice.size() + 3;
        }
        list += "\n";
        std::fwrite(list.data(), 1, list.size(), stdout);
        std::fflush(stdout);
        return CC_REDISPLAY;
    }
};

LineInput::LineInput(std::string prompt, Completer complete)
    : prompt_(std::move(prompt)), complete_(std::move(complete)),
      editor_(std::make_unique<Editor>()) {
    Editor& ed = *editor_;
    ed.owner = this;
    ed.history = history_init();
    HistEvent event;
    history(ed.history, &event, H_SETSIZE, 500);
    history(ed.history, &event, H_SETUNIQUE, 1); // a repeat of the line before is not kept
    ed.line = el_init("menuhost", stdin, stdout, stderr);
    el_set(ed.line, EL_CLIENTDATA, &ed);
    el_set(ed.line, EL_PROMPT, &Editor::Prompt);
    el_set(ed.line, EL_EDITOR, "emacs");
    el_set(ed.line, EL_HIST, history, ed.history);
    // While a line is edited, Ctrl-C is a key of the editor's (it cancels the line) rather than
    // the terminal's interrupt; Ctrl-Z still suspends, and the editor draws the line again after.
    el_set(ed.line, EL_SIGNAL, 1);
    el_set(ed.line, EL_SETTY, "-d", "-intr", nullptr);
    // The wide call keeps the names as given; the narrow one keeps copies that el_end never
    // frees.
    el_wset(ed.line, EL_ADDFN, L"menuhost-cancel", L"cancel the line", &Editor::Cancel);
    el_set(ed.line, EL_BIND, "^C", "menuhost-cancel", nullptr);
    el_wset(ed.line, EL_ADDFN, L"menuhost-complete", L"complete the word", &Editor::Complete);
    el_set(ed.line, EL_BIND, "^I", "menuhost-complete", nullptr);
    el_source(ed.line, nullptr); // the person's own ~/.editrc, as other libedit programs read
}

LineInput::~LineInput() {
    el_end(editor_->line);
    history_end(editor_->history);
}

bool LineInput::Edits() {
    return true;
}

LineRead LineInput::Next(std::string* line) {
    Editor& ed = *editor_;
    std::cout.flush();
    ed.cancelled = false;
    int count = 0;
    const char* typed = el_gets(ed.line, &count);
    // An interrupt between two lines, before the editor took the terminal, cancels the line too.
    const bool interrupted = platform::TakeInterrupts() > 0;
    if (ed.cancelled || interrupted) {
        const std::string end = ed.cancelled ? ed.afterCursor + "^C\n" : std::string();
        std::fwrite(end.data(), 1, end.size(), stdout);
        std::fflush(stdout);
        return LineRead::kInterrupted;
    }
    if (typed == nullptr || count <= 0) {
        return LineRead::kEnd;
    }
    line->assign(typed, static_cast<size_t>(count));
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) {
        line->pop_back();
    }
    // Blank lines are not worth a place in the history.
    if (line->find_first_not_of(" \t") != std::string::npos) {
        HistEvent event;
        history(ed.history, &event, H_ENTER, line->c_str());
    }
    return LineRead::kLine;
}

#else

struct LineInput::Editor {};

LineInput::LineInput(std::string prompt, Completer complete)
    : prompt_(std::move(prompt)), complete_(std::move(complete)) {}

LineInput::~LineInput() = default;

bool LineInput::Edits() {
    return false;
}

LineRead LineInput::Next(std::string* line) {
    std::cout << prompt_ << std::flush;
    if (std::getline(std::cin, *line)) {
        return LineRead::kLine;
    }
    if (platform::InterruptedRead() == 0) {
        return LineRead::kEnd;
    }
    // Ctrl-C broke the read off; the terminal dropped what was typed and showed "^C" where it
    // was. Reading goes on, on a line of its own.
    std::cin.clear();
    std::clearerr(stdin);
    std::cout << "\n";
    return LineRead::kInterrupted;
}

#endif

} // namespace host
