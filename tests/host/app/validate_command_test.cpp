// menuhost validate in-process: each rule a faulty plug-in breaks fails the check that runs it,
// the JUnit report is well-formed with one test case a check, and usage errors are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/ledger/contract_ledger.h"
#include "host/app/validate_command.h"
#include "host/validate/checks.h"
#include "platform/platform.h"
#include "tests/host/game_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

struct Ran {
    int status;
    std::string out;
    std::string err;
};

// A Windows validator's children are the menuhost program, not this test: here the checks run
// in-process there (the crash isolation is tested through the program).
Ran Validate(std::vector<std::string> args) {
#if defined(_WIN32)
    if (!args.empty()) {
        args.insert(args.begin(), "--in-process");
    }
#endif
    const ValidateSetup setup{
        MENU_SAMPLE_GAME_DIR,
        {fs::path(PORTICO_PLUGIN).parent_path(), fs::path(SORTIE_PLUGIN).parent_path()}};
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunValidate(args, setup, out, err);
    return {status, out.str(), err.str()};
}

// The faulty_rules plug-in, loaded first by the test with one fault selected: the validator's
// children load the same instance.
class SelectedFault {
public:
    explicit SelectedFault(const std::string& id) {
        library_ = platform::LibraryOpen(FAULTY_RULES_PLUGIN);
        auto select = reinterpret_cast<void (*)(const char*)>(
            library_ != nullptr ? platform::LibrarySymbol(library_, "SelectFault") : nullptr);
        if (select != nullptr) {
            select(id.c_str());
        }
    }
    ~SelectedFault() { platform::LibraryClose(library_); }
    bool Ready() const { return library_ != nullptr; }

private:
    void* library_;
};

// An empty folder for the scratch copies, inside a game folder removed at the end.
fs::path EmptyFolder(const GameFolder& g) {
    const fs::path dir = g.Path("validate-scratch");
    fs::create_directories(dir);
    return dir;
}

class ValidateRuleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ValidateRuleTest, TheBrokenRuleFailsItsCheck) {
    const std::string& id = GetParam();
    SelectedFault fault(id);
    ASSERT_TRUE(fault.Ready()) << platform::LibraryError();
    GameFolder scratch;
    const Ran r = Validate({"--as", "Main", "--strictness", "1", "--test-filter", "^init-exit$",
                            "--scratch", EmptyFolder(scratch).string(), FAULTY_RULES_PLUGIN});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("FAILED  init-exit: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[" + id + "]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("replay: load Main"), std::string::npos) << r.out;
}

std::vector<std::string> RuleIds() {
    std::vector<std::string> ids;
    for (const ContractRule& rule : ContractRules()) {
        ids.push_back(rule.id);
    }
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Rules, ValidateRuleTest, ::testing::ValuesIn(RuleIds()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             std::string name = row.param;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

TEST(ValidateTest, AFaultlessPluginPassesEveryCheckInProcessToo) {
    SelectedFault none("");
    ASSERT_TRUE(none.Ready());
    GameFolder scratch;
    const fs::path work = EmptyFolder(scratch);
    const Ran r = Validate({"--as=Main", "--strictness=3", "--in-process", "--scratch",
                            work.string(), FAULTY_RULES_PLUGIN});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("6 check(s): 6 passed, 0 failed"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_empty(work)) << "scratch copies are removed";
}

// A small XML well-formedness check: balanced elements, quoted attributes, known entities, no
// raw '<' or '&' in text. Returns the names of the elements in order, or a problem.
bool WellFormed(const std::string& xml, std::vector<std::string>* elements, std::string* why) {
    std::vector<std::string> open;
    size_t i = xml.rfind("<?xml", 0) == 0 ? xml.find("?>") + 2 : 0;
    auto entityAt = [&](size_t at) {
        for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (xml.compare(at, std::strlen(e), e) == 0) {
                return true;
            }
        }
        return false;
    };
    while (i < xml.size()) {
        if (xml[i] == '&' && !entityAt(i)) {
            *why = "a bare & at " + std::to_string(i);
            return false;
        }
        if (xml[i] != '<') {
            i++;
            continue;
        }
        const bool closing = xml.compare(i, 2, "</") == 0;
        size_t j = i + (closing ? 2 : 1);
        std::string name;
        while (j < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[j])) != 0)) {
            name += xml[j++];
        }
        if (name.empty()) {
            *why = "a bare < at " + std::to_string(i);
            return false;
        }
        bool selfClosing = false;
        while (j < xml.size() && xml[j] != '>') {
            if (xml[j] == '"') {
                const size_t end = xml.find('"', j + 1);
                for (size_t k = j + 1; k < end; ++k) {
                    if (xml[k] == '<' || (xml[k] == '&' && !entityAt(k))) {
                        *why = "an unescaped attribute at " + std::to_string(k);
                        return false;
                    }
                }
                j = end;
            } else if (xml[j] == '/') {
                selfClosing = true;
            }
            j++;
        }
        if (closing) {
            if (open.empty() || open.back() != name) {
                *why = "</" + name + "> closes nothing open";
                return false;
            }
            open.pop_back();
        } else {
            elements->push_back(name);
            if (!selfClosing) {
                open.push_back(name);
            }
        }
        i = j + 1;
    }
    if (!open.empty()) {
        *why = "<" + open.back() + "> is never closed";
        return false;
    }
    return true;
}

TEST(ValidateTest, TheJunitReportIsWellFormedWithOneTestCaseACheck) {
    // The label's text comes back quoted in the failure: quotes to escape.
    SelectedFault fault("label-destroyed");
    ASSERT_TRUE(fault.Ready());
    GameFolder scratch;
    const fs::path report = scratch.Path("report.xml");
    const Ran r =
        Validate({"--as", "Main", "--strictness", "2", "--junit", report.string(), "--scratch",
                  EmptyFolder(scratch).string(), "--only-failed", FAULTY_RULES_PLUGIN});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("passed  "), std::string::npos) << "--only-failed: " << r.out;
    std::ifstream in(report, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> elements;
    std::string why;
    ASSERT_TRUE(WellFormed(xml, &elements, &why)) << why << "\n" << xml;
    size_t checksAt2 = 0;
    for (const ValidateCheck& c : ValidateChecks()) {
        checksAt2 += c.strictness <= 2 ? 1 : 0;
    }
    EXPECT_EQ(std::count(elements.begin(), elements.end(), "testcase"),
              static_cast<std::ptrdiff_t>(checksAt2))
        << xml;
    EXPECT_GE(std::count(elements.begin(), elements.end(), "failure"), 1) << xml;
    EXPECT_NE(xml.find("&quot;left behind&quot;"), std::string::npos) << xml;
    EXPECT_FALSE(fs::exists(report.string() + ".tmp"));
}

TEST(ValidateTest, RefusesWhatItCannotRun) {
    GameFolder scratch;
    const std::string s = scratch.Root().string();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } rows[] = {
        {{"--strictness", "0", PORTICO_PLUGIN}, "--strictness takes a number from 1 to 10"},
        {{"--strictness=11", PORTICO_PLUGIN}, "--strictness takes a number from 1 to 10"},
        {{"--frobnicate", PORTICO_PLUGIN}, "unknown option --frobnicate"},
        {{}, "which library?"},
        {{PORTICO_PLUGIN, SORTIE_PLUGIN}, "one library at most"},
        {{"--test-filter", "(", PORTICO_PLUGIN}, "is not a regular expression"},
        {{"--test-filter", "nothing-matches", PORTICO_PLUGIN}, "no check at strictness 5 matches"},
        {{"--scratch", s, FAULTY_RULES_PLUGIN}, "name the screen to load it as with --as SCREEN"},
        {{"--as", "Nowhere", PORTICO_PLUGIN}, "no screen named Nowhere"},
        {{"--data", s + "/none", PORTICO_PLUGIN}, "no such folder"},
        {{s + "/none.so"}, "none.so: no such file"},
    };
    for (const auto& row : rows) {
        const Ran r = Validate(row.args);
        EXPECT_EQ(r.status, 2) << row.says << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("check(s):"), std::string::npos) << "nothing ran: " << r.out;
    }
}

} // namespace
} // namespace host
