/*
 * Lends the options document and takes it back. On commit, it writes the document over its file
 * only when the take-back succeeds and the document was read completely.
 */
#include "host/shell/options_service.h"

namespace host {

void HostOptions::GetOptions(ConfigDocument** holder) {
    options.Lend("OPT GetOptions", holder);
}

void HostOptions::ReleaseOptions(ConfigDocument** holder) {
    options.TakeBack("OPT ReleaseOptions", holder);
}

void HostOptions::CommitOptions(ConfigDocument** holder) {
    // The document is fetched first; a failed take-back or no document ends the commit before
    // anything is counted or saved.
    ConfigDocument* document = options.Document();
    if (options.TakeBack("OPT CommitOptions", holder) == 0 || document == nullptr) {
        return;
    }
    commits++;
    if (!complete) {
        journal_->Error("the options document was not read completely, so it is not written "
                        "back over its file");
        return;
    }
    if (document->Save(nullptr) == 0) {
        journal_->Error(Format("the options could not be written to %s; the file on disk is "
                               "unchanged",
                               document->fileName));
        return;
    }
    journal_->Note(Format("options written to %s", document->fileName));
}

} // namespace host
