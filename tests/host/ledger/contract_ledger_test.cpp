// The contract rules, tested once against the ledger that menuhost and the fake shell share.
#include "host/ledger/contract_ledger.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace host {
namespace {

// Runs the contract ledger's rule table and its bookkeeping through one scripted misbehaviour per
// rule, then through one session that keeps every promise. Each case drives a fresh ContractLedger
// through its recording calls, such as Acquired/Released, Lent/GivenBack, Pushed/Popped,
// Opened/Closed, LabelMade/LabelDestroyed and TableLoaded/TableUnloaded, and then
// CloseBooks("main") reports whatever is still held. A case passes when its rule fired with the
// expected wording, the sink saw exactly the ledger's own findings, and nothing is pending
// afterwards. These three globals are never read; only their addresses serve as distinct service,
// holder and document pointers.
int g_service;
int g_other;
int g_document;

// Turns findings into their printed lines so they can be compared with what a sink collected, in
// the same order.
std::vector<std::string> Lines(const std::vector<ContractFinding>& findings) {
    std::vector<std::string> out;
    for (const ContractFinding& f : findings) {
        out.push_back(f.Line());
    }
    return out;
}

// The rule table must line up with the Rule enum: entry i has to describe rule i, or a lookup by
// enum value would return the wrong rule.
TEST(ContractRules, EachRuleHasAUniqueIdADescriptionAndAMessage) {
    std::set<std::string> ids;
    // ContractRules() is called on each pass, so it must return the same table every time for the
    // index comparison to mean anything.
    for (size_t i = 0; i < ContractRules().size(); ++i) {
        const ContractRule& rule = ContractRules()[i];
        SCOPED_TRACE(rule.id);
        EXPECT_EQ(static_cast<size_t>(rule.rule), i); // RuleOf indexes by the enum
        // insert(...).second is false for an id that was already seen, so a duplicated id fails
        // here.
        EXPECT_TRUE(ids.insert(rule.id).second);
        EXPECT_NE(std::string(rule.description), "");
        EXPECT_NE(std::string(rule.message), "");
    }
    // ComposeMessage fills the rule's message with the given details in order, here the plug-in
    // name then the service id.
    EXPECT_EQ(ComposeMessage(Rule::ServiceReleased, {"main", "MMG"}), "main did not release MMG");
    // With one detail given, the second slot (the handle) is filled with the empty string, which
    // leaves "()" in the text.
    EXPECT_EQ(ComposeMessage(Rule::FileHandleOpen, {"FMG FileClose"}),
              "FMG FileClose(): no file is open under that handle"); // a missing detail is ""
}

// One misbehaviour a row: the rule it breaks fires, and the books end empty once closed.
TEST(ContractLedger, EachMisbehaviourFiresItsRule) {
    // One row per misbehaviour: a label for the trace, a script run against a fresh ledger, the
    // rule expected to fire, and a piece of text that its message must contain.
    struct Case {
        const char* name;
        std::function<void(ContractLedger&)> misbehave;
        Rule rule;
        const char* message;
    } const cases[] = {
        {"service kept", [](ContractLedger& l) { l.Acquired("MMG", &g_other, &g_service); },
         Rule::ServiceReleased, "main did not release MMG"},
        {"released through another holder",
         [](ContractLedger& l) {
             // a and b hold the same pointer, but only &a was recorded as the holder, so a release
             // through &b is refused (0) even though its value matches.
             void* a = &g_service;
             void* b = &g_service;
             l.Acquired("MMG", &a, &g_service);
             EXPECT_EQ(l.Released("MMG", &b, b, true), 0);
             // The release through the recorded holder still succeeds, so the rule fired without
             // anything being left held at close.
             EXPECT_EQ(l.Released("MMG", &a, a, true), 1);
         },
         Rule::ServiceReleaseMatches, "ReleaseService(\"MMG\") through a holder"},
        {"released under another id",
         [](ContractLedger& l) {
             // The holder and pointer match, but the id does not, so the ledger refuses the
             // release and the real one follows to leave the books empty.
             void* a = &g_service;
             l.Acquired("MMG", &a, &g_service);
             EXPECT_EQ(l.Released("MEM", &a, a, true), 0);
             l.Released("MMG", &a, a, true);
         },
         Rule::ServiceReleaseMatches, "ReleaseService(\"MEM\")"},
        {"second acquisition into a held holder",
         [](ContractLedger& l) {
             // Acquiring a second service into a holder the ledger still records as holding MMG
             // fires the rule, even if the holder's current value is never rewritten.
             void* a = nullptr;
             l.Acquired("MMG", &a, &g_service);
             l.Acquired("OPT", &a, &g_other);
             l.Released("OPT", &a, &g_other, true);
             l.Released("MMG", &a, &g_service, true);
         },
         Rule::ServiceHolderFree, "AcquireService(\"OPT\") into a holder that still holds MMG"},
        {"holder overwritten before the release",
         [](ContractLedger& l) {
             void* a = nullptr;
             l.Acquired("MMG", &a, &g_service);
             // The holder's current value (nullptr) no longer matches the recorded service, yet
             // the release is still counted (1), so only the intact-holder rule fires and nothing
             // stays held.
             EXPECT_EQ(l.Released("MMG", &a, nullptr, true), 1);
         },
         Rule::ServiceHolderIntact, "ReleaseService(MMG): the holder no longer points"},
        {"call after unbinding",
         [](ContractLedger& l) {
             void* a = nullptr;
             // Calls made before any acquisition are tolerated. Only a call after the service was
             // acquired and then released counts as a call while unbound.
             l.Called("MMG IsEntryActionDue -> 1"); // never bound yet: a test driving a service
             l.Acquired("MMG", &a, &g_service);
             l.Called("MMG IsEntryActionDue -> 1");
             l.Released("MMG", &a, &g_service, true);
             l.Called("MMG HasMissionControl -> 0");
         },
         Rule::CallWhileBound, "MMG HasMissionControl -> 0 after the plug-in unbound"},
        {"acquisition without a holder",
         [](ContractLedger& l) { EXPECT_EQ(l.Acquired("MMG", nullptr, &g_service), 0); },
         Rule::CallArguments, "AcquireService(\"MMG\") without a holder"},
        {"index past the list",
         [](ContractLedger& l) {
             // InRange takes (index, count) and returns 1 when 0 <= index < count. Here 2 of 3
             // passes and 3 of 3 is refused with 0.
             EXPECT_EQ(l.InRange("TER GetName", 2, 3), 1);
             EXPECT_EQ(l.InRange("TER GetName", 3, 3), 0);
         },
         Rule::IndexInRange, "TER GetName: index 3 is outside the list of 3"},
        {"negative index", [](ContractLedger& l) { l.InRange("OBJ list GetName", -1, 3); },
         Rule::IndexInRange, "index -1"},
        {"roster kept locked",
         [](ContractLedger& l) {
             void* roster = nullptr;
             // Nothing gives the roster back, so CloseBooks reports it; the message names both the
             // lock and the unlock call.
             l.Lent(LentDocument::PilotRoster, "MMG LockPilotRoster", &roster, &g_document);
         },
         Rule::DocumentGivenBack,
         "main did not give the pilot roster back (LockPilotRoster without UnlockPilotRoster)"},
        {"options given back through another holder",
         [](ContractLedger& l) {
             void* a = nullptr;
             void* b = nullptr;
             l.Lent(LentDocument::Options, "OPT GetOptions", &a, &g_document);
             // Giving back through a holder the document was not lent into is refused (0) and
             // leaves the loan open.
             EXPECT_EQ(l.GivenBack(LentDocument::Options, "OPT ReleaseOptions", &b, &g_document),
                       0);
             // A commit also counts as giving the options back when it comes through the right
             // holder, which closes the loan (1).
             EXPECT_EQ(l.GivenBack(LentDocument::Options, "OPT CommitOptions", &a, &g_document), 1);
         },
         Rule::DocumentLentThrough,
         "OPT ReleaseOptions through a holder the options document was not lent to"},
        {"options holder changed",
         [](ContractLedger& l) {
             void* a = nullptr;
             l.Lent(LentDocument::Options, "OPT GetOptions", &a, &g_document);
             // The holder is the right one, but the pointer handed back is not the lent document,
             // so the intact-holder rule fires.
             l.GivenBack(LentDocument::Options, "OPT ReleaseOptions", &a, &g_other);
         },
         Rule::DocumentHolderIntact,
         "OPT ReleaseOptions: the holder no longer points at the options document"},
        {"options lent twice into one holder",
         [](ContractLedger& l) {
             void* a = nullptr;
             l.Lent(LentDocument::Options, "OPT GetOptions", &a, &g_document);
             // A second loan into a holder that already holds the options document fires even
             // though it is the same document.
             l.Lent(LentDocument::Options, "OPT GetOptions", &a, &g_document);
             l.GivenBack(LentDocument::Options, "OPT ReleaseOptions", &a, &g_document);
         },
         Rule::DocumentHolderFree, "OPT GetOptions into a holder that already holds"},
        {"roster locked twice",
         [](ContractLedger& l) {
             void* a = nullptr;
             void* b = nullptr;
             l.Lent(LentDocument::PilotRoster, "MMG LockPilotRoster", &a, &g_document);
             // The roster admits one lock at a time: a second lock into a different holder fires,
             // even though both are later unlocked in reverse order.
             l.Lent(LentDocument::PilotRoster, "MMG LockPilotRoster", &b, &g_document);
             l.GivenBack(LentDocument::PilotRoster, "MMG UnlockPilotRoster", &b, &g_document);
             l.GivenBack(LentDocument::PilotRoster, "MMG UnlockPilotRoster", &a, &g_document);
         },
         Rule::RosterSingleLock, "MMG LockPilotRoster while the roster is still locked"},
        {"two directories not popped",
         [](ContractLedger& l) {
             // Pushes are counted; two pushes without pops give one finding at close that states
             // the count.
             l.Pushed();
             l.Pushed();
         },
         Rule::DirectoryPopped, "main pushed 2 directories and did not pop them"},
        {"pop without a push",
         [](ContractLedger& l) {
             l.Pushed();
             // A pop succeeds (1) only while the push count is above zero, so the second pop is
             // refused (0).
             EXPECT_EQ(l.Popped(), 1);
             EXPECT_EQ(l.Popped(), 0);
         },
         Rule::DirectoryPushedFirst, "FMG PopDirectory without a pushed directory"},
        {"file left open", [](ContractLedger& l) { l.Opened(3, "pilots\\a.plt"); },
         Rule::FileClosed, "main left file handle 3 open (pilots\\a.plt)"},
        {"file closed twice",
         [](ContractLedger& l) {
             // After a successful close the handle is forgotten, so closing it again finds no open
             // file and returns 0.
             l.Opened(3, "a");
             EXPECT_EQ(l.Closed("FMG FileClose", 3), 1);
             EXPECT_EQ(l.Closed("FMG FileClose", 3), 0);
         },
         Rule::FileHandleOpen, "FMG FileClose(3): no file is open under that handle"},
        {"read of a handle never opened",
         [](ContractLedger& l) { EXPECT_EQ(l.FileIsOpen("FMG FileRead", 9), 0); },
         Rule::FileHandleOpen, "FMG FileRead(9)"},
        {"label not destroyed", [](ContractLedger& l) { l.LabelMade(&g_other, "v07.05.05"); },
         Rule::LabelDestroyed, "main left label \"v07.05.05\" undestroyed"},
        {"label used after it was destroyed",
         [](ContractLedger& l) {
             // Once a label is destroyed its address no longer counts as a label the display made,
             // so using it afterwards is refused (0).
             l.LabelMade(&g_other, "a");
             EXPECT_EQ(l.LabelDestroyed("DSP DestroyTextLabel", &g_other), 1);
             EXPECT_EQ(l.LabelIsAlive("DSP label SetVisible", &g_other), 0);
         },
         Rule::LabelAlive, "DSP label SetVisible of a label the display did not make"},
        {"table loaded twice, unloaded once",
         [](ContractLedger& l) {
             // Table names are matched without regard to case: one load plus a second under
             // another case makes two loads of one table, one unload leaves one, and the finding
             // uses the lower-case name.
             l.TableLoaded("MenuText.str");
             l.TableLoaded("MENUTEXT.STR");
             EXPECT_EQ(l.TableUnloaded("menutext.str"), 1);
         },
         Rule::TableUnloaded, "main loaded string table menutext.str and did not unload it"},
        {"table unloaded and never loaded",
         [](ContractLedger& l) { EXPECT_EQ(l.TableUnloaded("a.str"), 0); }, Rule::TableLoadedFirst,
         "TXT UnloadStringTable(\"a.str\") of a table not loaded"},
        {"reserved arguments of an allocation",
         [](ContractLedger& l) {
             // ReservedZero takes the allocation size, the two reserved arguments and the tag, and
             // returns 1 only when both reserved arguments are zero.
             EXPECT_EQ(l.ReservedZero(8, 0, 0, "MAIN"), 1);
             EXPECT_EQ(l.ReservedZero(8, 0, 1, "MAIN"), 0);
         },
         Rule::MemoryReservedZero, "MEM Allocate(8, 0, 1, \"MAIN\")"},
    };
    // Collects the rules exercised by the cases so that the loop below can demand a case for each
    // rule the ledger itself can see.
    std::set<Rule> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> sunk;
        // The sink is called once for each finding, in the order found; its lines must equal
        // Findings() exactly.
        ContractLedger ledger([&](const ContractFinding& f) { sunk.push_back(f.Line()); });
        c.misbehave(ledger);
        // Closing the books is what reports anything still held ("service kept", "file left open",
        // and so on); cases whose rule fires during the script are run through it too.
        ledger.CloseBooks("main");
        // On failure this prints everything the sink received, to show which rules fired instead.
        EXPECT_TRUE(ledger.Fired(c.rule)) << ::testing::PrintToString(sunk);
        bool worded = false;
        for (const ContractFinding& f : ledger.Findings()) {
            // Both the rule and a substring of its message must match on one finding; a matching
            // rule with other wording does not count.
            worded = worded ||
                     (f.rule->rule == c.rule && f.message.find(c.message) != std::string::npos);
        }
        EXPECT_TRUE(worded) << ::testing::PrintToString(sunk);
        EXPECT_EQ(sunk, Lines(ledger.Findings())); // everything found reaches the sink
        // After CloseBooks nothing may stay pending, whether or not the script cleaned up after
        // itself.
        EXPECT_TRUE(ledger.Pending("main").empty());
        covered.insert(c.rule);
    }
    // The rules only a shell can see (its memory, the screen it was handed) are reported by the
    // shell itself; the faulty plug-ins show each of them firing in menuhost.
    for (const ContractRule& rule : ContractRules()) {
        // These four rules depend on the shell's memory or on the screen it was handed, so they
        // have no case here.
        const bool shellOnly =
            rule.rule == Rule::MemoryFreeAtReleaseTag || rule.rule == Rule::MemoryFreeAtExit ||
            rule.rule == Rule::MemoryFreeKnown || rule.rule == Rule::ScreenHandedOver;
        EXPECT_TRUE(shellOnly || covered.count(rule.rule) != 0) << rule.id << " has no case";
    }
}

// A session that acquires, lends, pushes, opens, makes and loads one of each and then undoes every
// one must end with no findings at all.
TEST(ContractLedger, KeptPromisesLeaveNothingAndPendingDoesNotReport) {
    ContractLedger ledger;
    void* a = nullptr;
    void* roster = nullptr;
    // A call before any service is bound is allowed, as in the unbinding case above.
    ledger.Called("MMG IsEntryActionDue -> 0"); // not bound yet: a test driving a service itself
    ledger.Acquired("MMG", &a, &g_service);
    // A service answered with nullptr is not booked, which is why six things are pending below,
    // not seven.
    ledger.Acquired("XYZ", &g_other, nullptr); // answered none: nothing to release
    ledger.Lent(LentDocument::PilotRoster, "MMG LockPilotRoster", &roster, &g_document);
    ledger.Pushed();
    ledger.Opened(4, "a");
    ledger.LabelMade(&g_other, "x");
    ledger.TableLoaded("a.str");
    // Six pending entries: MMG, the roster, one directory, file 4, the label and the table.
    EXPECT_EQ(ledger.Pending("main").size(), 6u);
    // Pending only lists what is held; it must not add findings or report to a sink.
    EXPECT_TRUE(ledger.Findings().empty()); // listing what is held reports nothing

    ledger.Called("MMG IsEntryActionDue -> 0");
    EXPECT_EQ(
        ledger.GivenBack(LentDocument::PilotRoster, "MMG UnlockPilotRoster", &roster, &g_document),
        1);
    EXPECT_EQ(ledger.Popped(), 1);
    EXPECT_EQ(ledger.Closed("FMG FileClose", 4), 1);
    EXPECT_EQ(ledger.LabelDestroyed("DSP DestroyTextLabel", &g_other), 1);
    // An upper-case name unloads the table loaded in lower case.
    EXPECT_EQ(ledger.TableUnloaded("A.STR"), 1);
    // The false last argument marks a service that was never supplied: the release is not counted
    // (0) and nothing is reported.
    EXPECT_EQ(ledger.Released("XYZ", &g_other, nullptr, false), 0); // never supplied: harmless
    EXPECT_EQ(ledger.Released("MMG", &a, &g_service, true), 1);
    ledger.CloseBooks("main");
    // On failure, prints every line the ledger found.
    EXPECT_TRUE(ledger.Findings().empty()) << ::testing::PrintToString(Lines(ledger.Findings()));
}

} // namespace
} // namespace host
