/*
 * Tests for loading, using and saving INI documents, each built over the HostDataTest fixture,
 * which writes inputs under its folder, reads them back and counts live host blocks. A document is
 * loaded from a file or from text, queried, changed and saved, and each test ends with
 * DestroyIniDocument and, in most tests, a check that no host block is left. Failed loads are
 * checked in detail: the result names the file and line, and the document is left empty with no
 * file name, so Save refuses to touch the file. The last test checks name folding and hashing
 * under a single-byte and a double-byte code page.
 */
#include "host/ini/ini_document.h"
#include "host/ini/ini_loader.h"
#include "host/ini/ini_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/host/data_fixture.h"
#include "tests/platform/code_page.h"

namespace {

// The bytes every save must produce: CRLF line ends, no spaces around '=', and a blank line after
// each section, the last one included. A ';' or '#' inside a value stays part of the text.
const std::string kCanonical = "[Pilot]\r\n"
                               "LastName=Hale\r\n"
                               "FirstName=\r\n"
                               "Motto=fly; fight # twice\r\n"
                               "\r\n"
                               "[SingleMission]\r\n"
                               "MissionYear=1972\r\n"
                               "LoadMission=TRUE\r\n"
                               "\r\n";

struct RoundTripCase {
    const char* label;
    std::string input;
};

class IniRoundTrip : public HostDataTest {};

// Loading and saving gives the canonical text whatever the comments, blanks and line ends.
TEST_F(IniRoundTrip, SaveWritesCanonicalBytes) {
    // The second case trims spaces and tabs around names, values and the section name, drops the
    // byte-order mark, comment and blank lines, and allows a comment after a header. The last key,
    // with no line end, still ends up in the output.
    const RoundTripCase cases[] = {
        {"canonical", kCanonical},
        {"lf, comments, blanks, bom, no final line end", "\xEF\xBB\xBF; pilot data\n"
                                                         "# written by hand\n"
                                                         "\n"
                                                         "[ Pilot ]   ; the pilot\n"
                                                         "  LastName =  Hale  \n"
                                                         "FirstName=\n"
                                                         "\t; inside a section\n"
                                                         "Motto = fly; fight # twice\n"
                                                         "[SingleMission]\n"
                                                         "MissionYear\t=\t1972\n"
                                                         "LoadMission=TRUE"},
        {"mixed line ends", "[Pilot]\r\nLastName=Hale\nFirstName=\r\nMotto=fly; fight # twice\n"
                            "\r\n[SingleMission]\nMissionYear=1972\r\nLoadMission=TRUE\r\n"},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = Write("doc.ini", c.input);
        ConfigDocument doc;
        const IniResult result = LoadIniDocument(path.c_str(), 1, &doc);
        ASSERT_EQ(result.ok, 1) << result.message;
        // The document keeps the path it was loaded from, which is why Save(nullptr) writes back
        // to the same file.
        EXPECT_STREQ(doc.fileName, path.c_str());
        ASSERT_EQ(doc.Save(nullptr), 1);
        EXPECT_EQ(Read(path), kCanonical);
        DestroyIniDocument(&doc);
        // Checked per case, so a leak is tied to the case label in the trace.
        EXPECT_EQ(LiveHostBlocks(), 0);
    }
}

class IniDocumentShape : public HostDataTest {};

TEST_F(IniDocumentShape, ValuesAreMadeByTheTextConstructor) {
    const std::string text = "[Values]\n"
                             "Digits=1972abc\n"
                             "Ratio=  2.5  \n"
                             "Negative= -40 \n"
                             "Word=hello\n"
                             "Empty=\n";
    ConfigDocument doc;
    // Loaded with 0 here, which leaves addMissing at 0, as checked below.
    ASSERT_EQ(LoadIniDocumentFromText("values.ini", text.data(), text.size(), 0, &doc).ok, 1);
    struct Expect {
        const char* key;
        const char* text; // none for no text
        int32_t intValue;
        float floatValue;
    };
    // intValue takes the leading integer and stops at the first other byte: "1972abc" gives 1972,
    // "2.5" gives 2, "hello" gives 0. floatValue reads "2.5" whole. An empty value has a null
    // text, not "".
    const Expect expected[] = {{"Digits", "1972abc", 1972, 1972.0f},
                               {"Ratio", "2.5", 2, 2.5f},
                               {"Negative", "-40", -40, -40.0f},
                               {"Word", "hello", 0, 0.0f},
                               {"Empty", nullptr, 0, 0.0f}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.key);
        // The section is written "[Values]" but is asked for as "values", so this also relies on
        // lookups ignoring case.
        ConfigValue* value = doc.Find("values", e.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, 0);
        EXPECT_STREQ(value->name, e.key);
        if (e.text == nullptr) {
            EXPECT_EQ(value->text, nullptr);
        } else {
            EXPECT_STREQ(value->text, e.text);
        }
        EXPECT_EQ(value->intValue, e.intValue);
        EXPECT_FLOAT_EQ(value->floatValue, e.floatValue);
        // Names and texts live in the document's pool.
        EXPECT_GE(value->name, doc.strings.start);
        EXPECT_LT(value->name, doc.strings.start + doc.strings.capacity);
    }
    EXPECT_EQ(doc.addMissing, 0);
    EXPECT_STREQ(doc.emptyWord, "");
    EXPECT_STREQ(doc.trueWord, kIniTrueWord);
    EXPECT_STREQ(doc.falseWord, kIniFalseWord);
    DestroyIniDocument(&doc);
}

TEST_F(IniDocumentShape, NamesAreUniqueIgnoringCaseAndFoundIgnoringCase) {
    // Names that differ by more than case are distinct; lookups ignore case.
    const std::string text = "[Pilot001]\nLastName=A\nLastNames=B\n[Pilot002]\nlastname=C\n";
    ConfigDocument doc;
    ASSERT_EQ(LoadIniDocumentFromText("roster.ini", text.data(), text.size(), 0, &doc).ok, 1);
    EXPECT_EQ(doc.sections.count, 2);
    // Matches Pilot001 and Pilot002 through the zero-padded three-digit pattern.
    EXPECT_EQ(doc.CountNumberedSections("Pilot%03d"), 2);
    char buffer[32];
    doc.GetString("PILOT001", "LASTNAMES", "", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "B");
    doc.GetString("pilot002", "LastName", "", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "C");
    DestroyIniDocument(&doc);
}

TEST_F(IniDocumentShape, PoolKeepsRoomForAdditions) {
    const std::string text = "[S]\nK=1\n";
    ConfigDocument doc;
    ASSERT_EQ(LoadIniDocumentFromText("a.ini", text.data(), text.size(), 1, &doc).ok, 1);
    // About 57 KiB of new keys and texts fit in the default headroom.
    const std::string value(49, 'v');
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(doc.SetString("S", ("Key" + std::to_string(i)).c_str(), value.c_str()), 1) << i;
    }
    DestroyIniDocument(&doc);

    // A small headroom is honoured: a text longer than it is refused and nothing is added.
    ASSERT_EQ(LoadIniDocumentFromText("a.ini", text.data(), text.size(), 1, &doc, 8).ok, 1);
    // Thirty bytes of text cannot fit in 8 bytes of headroom, so the call returns 0 and, as the
    // next line checks, the key is not created either.
    EXPECT_EQ(doc.SetString("S", "New", "a text longer than eight bytes"), 0);
    EXPECT_EQ(doc.HasKey("S", "New"), 0);
    // Replacing K with a four-letter text still fits the small headroom.
    EXPECT_EQ(doc.SetString("S", "K", "tiny"), 1);
    DestroyIniDocument(&doc);
    EXPECT_EQ(LiveHostBlocks(), 0);
}

struct ErrorCase {
    const char* label;
    std::string text;
    int line;
    const char* fragment;
};

class IniErrors : public HostDataTest {};

TEST_F(IniErrors, EveryErrorNamesFileLineAndLeavesNoDocument) {
    std::string longSection = "[Long]\n";
    for (int k = 0; k < 40; ++k) {
        longSection += "Key" + std::to_string(k) + "=1\n";
    }
    const ErrorCase cases[] = {
        {"duplicate key in a long section, first among the early keys", longSection + "KEY3=2\n",
         42, "duplicate key KEY3 in section [Long] (first at line 5"},
        {"duplicate key in a long section, first among the late keys", longSection + "key30=2\n",
         42, "duplicate key key30 in section [Long] (first at line 32"},
        {"unterminated header", "[S]\nA=1\n[Pilot\nB=2\n", 3, "no closing \"]\""},
        {"text after header", "[S] extra\n", 1, "after the section header"},
        {"empty section name", "[  ]\n", 1, "empty section name"},
        {"key outside a section", "; note\nA=1\n[S]\n", 2, "outside a section"},
        {"line without equals", "[S]\nA=1\njunk\n", 3, "expected Key=Value"},
        {"key without name", "[S]\n = 1\n", 2, "without a name"},
        {"duplicate key ignoring case", "[S]\nKey=1\nOther=2\nKEY=3\n", 4,
         "duplicate key KEY in section [S] (first at line 2"},
        {"duplicate section ignoring case", "[Pilot]\nA=1\n[Other]\n[PILOT]\n", 4,
         "duplicate section [PILOT] (first at line 1"},
        {"over-long line", "[S]\nK=" + std::string(kIniMaxLineLength - 1, 'x') + "\n", 2,
         "longer than 4096 bytes"},
        {"NUL byte", std::string("[S]\nK=a\0b\n", 10), 2, "NUL byte at column 4"},
        {"control byte", "[S]\nK=a\x1b[0m\n", 2, "control byte 0x1B at column 4"},
        {"delete byte", "[S]\nK=\x7f\n", 2, "control byte 0x7F"},
        {"lone carriage return", "[S]\rK=1\n", 1, "carriage return without line feed"},
        // Long lines are scanned eight bytes at a time: a bad byte past the first eight, after
        // an allowed tab and high bytes, is still found and named at its column.
        {"control byte far into a line",
         "[S]\nKey=\tabc\xE9\xE9"
         "defghij\x01kl\n",
         2, "control byte 0x01 at column 18"},
        {"delete byte far into a line", "[S]\nKey=abcdefghijklmnop\x7fq\r\n", 2,
         "control byte 0x7F at column 21"},
        {"carriage return inside a long line", "[S]\nKey=abcdefghijkl\rmnop\r\n", 2,
         "carriage return without line feed at column 17"},
    };
    // Columns are 1-based bytes. In "[S]\nK=a\0b\n" the NUL follows "K=a" and is column 4; the
    // string is built with length 10 so the NUL is not cut off. In the far case, "Key=" plus a
    // tab, "abc", two high bytes and "defghij" take columns 1 to 17, so 0x01 is column 18.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = Write("bad.ini", c.text);
        ConfigDocument doc;
        const IniResult result = LoadIniDocument(path.c_str(), 1, &doc);
        EXPECT_EQ(result.ok, 0);
        EXPECT_EQ(result.notFound, 0);
        EXPECT_EQ(result.line, c.line);
        EXPECT_NE(result.message.find(path + ":" + std::to_string(c.line) + ": "),
                  std::string::npos)
            << result.message;
        EXPECT_NE(result.message.find(c.fragment), std::string::npos) << result.message;
        // Flagged as unreadable: empty, no file name, so it can never be saved over the file.
        EXPECT_EQ(doc.sections.count, 0);
        EXPECT_STREQ(doc.fileName, "");
        EXPECT_EQ(doc.Save(nullptr), 0);
        // A failed load leaves the file's bytes exactly as written.
        EXPECT_EQ(Read(path), c.text);
        DestroyIniDocument(&doc);
        EXPECT_EQ(LiveHostBlocks(), 0);
    }
}

TEST_F(IniErrors, LineLengthLimitIsExact) {
    // The limit counts the bytes before the line end, CR excluded.
    const std::string fits = "[S]\r\nK=" + std::string(kIniMaxLineLength - 2, 'x') + "\r\n";
    const std::string over = "[S]\r\nK=" + std::string(kIniMaxLineLength - 1, 'x') + "\r\n";
    IniFile file;
    EXPECT_EQ(ParseIniText("f.ini", fits.data(), fits.size(), &file).ok, 1);
    EXPECT_EQ(file.sections.at(0).entries[0].text.size(), kIniMaxLineLength - 2);
    const IniResult result = ParseIniText("f.ini", over.data(), over.size(), &file);
    EXPECT_EQ(result.ok, 0);
    EXPECT_EQ(result.line, 2);
}

TEST_F(IniErrors, UnreadableFiles) {
    ConfigDocument doc;
    // Only a file that cannot be found sets notFound, and the message begins with the path and ":
    // cannot open".
    const std::string missing = (dir / "absent.ini").string();
    IniResult result = LoadIniDocument(missing.c_str(), 1, &doc);
    EXPECT_EQ(result.ok, 0);
    EXPECT_EQ(result.notFound, 1);
    EXPECT_EQ(result.message.rfind(missing + ": cannot open", 0), 0u) << result.message;

    // A directory fails to load but is not reported as not found.
    result = LoadIniDocument(dir.string().c_str(), 1, &doc); // a directory
    EXPECT_EQ(result.ok, 0);
    EXPECT_EQ(result.notFound, 0);
    EXPECT_FALSE(result.message.empty());

    // A 300-byte path is refused before any open, with a message naming the 259-byte limit.
    const std::string tooLong(300, 'p');
    result = LoadIniDocument(tooLong.c_str(), 1, &doc);
    EXPECT_EQ(result.ok, 0);
    EXPECT_NE(result.message.find("longer than 259"), std::string::npos) << result.message;
    DestroyIniDocument(&doc);
}

TEST_F(IniErrors, LoadingWithoutMemoryServiceFailsClearly) {
    // The HOST binding is removed only for the load and bound again at once, so nothing after the
    // load runs without it.
    UnbindShell("HOST");
    const std::string text = "[S]\nK=1\n";
    ConfigDocument doc;
    const IniResult result = LoadIniDocumentFromText("a.ini", text.data(), text.size(), 1, &doc);
    BindShell("HOST", &shell);
    EXPECT_EQ(result.ok, 0);
    EXPECT_NE(result.message.find("memory service"), std::string::npos) << result.message;
    EXPECT_EQ(doc.sections.count, 0);
}

TEST_F(IniErrors, EveryRefusedAllocationFailsCleanly) {
    // Fail the N-th allocation for every N until a load gets through untouched.
    const std::string text = "[A]\nK=1\nL=two\n[B]\nM=3\n";
    // Each pass resets the counters and refuses the n-th allocation; the loop ends at the first n
    // beyond what a load needs, when it loads with no failure. The assertion at 100 stops a loader
    // that never succeeds.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        shell.memory.allocations = 0;
        shell.memory.failures = 0;
        shell.memory.failAt = n;
        ConfigDocument doc;
        const IniResult result =
            LoadIniDocumentFromText("a.ini", text.data(), text.size(), 1, &doc);
        // Cleared before the checks and the destroy, so they run without an injected refusal.
        shell.memory.failAt = 0;
        if (result.ok == 1) {
            EXPECT_EQ(shell.memory.failures, 0);
            EXPECT_EQ(doc.GetInt("B", "M", 0), 3);
            DestroyIniDocument(&doc);
            EXPECT_EQ(LiveHostBlocks(), 0);
            break;
        }
        EXPECT_NE(result.message.find("memory"), std::string::npos) << result.message;
        EXPECT_EQ(doc.sections.count, 0);
        EXPECT_STREQ(doc.fileName, "");
        DestroyIniDocument(&doc);
        EXPECT_EQ(LiveHostBlocks(), 0);
        ASSERT_LT(n, 100);
    }
}

TEST_F(IniDocumentShape, EmptyDocumentForAFileNotYetWritten) {
    const std::string path = (dir / "options.ini").string();
    ConfigDocument doc;
    // The file does not exist yet; GetInt on a missing key with default 7 stores it, so the save
    // writes one section with one key.
    ASSERT_EQ(InitEmptyIniDocument(&doc, path.c_str(), 1), 1);
    EXPECT_EQ(doc.GetInt("Pilot", "PilotID", 7), 7); // addMissing stores it
    ASSERT_EQ(doc.Save(nullptr), 1);
    EXPECT_EQ(Read(path), "[Pilot]\r\nPilotID=7\r\n\r\n");
    DestroyIniDocument(&doc);
    EXPECT_EQ(LiveHostBlocks(), 0);
}

} // namespace

// Names compare as their folded keys do: only ASCII letters fold, and the trail byte of a
// double-byte character (which may look like a capital) never does. Equal names hash alike.
TEST(IniNames, LookupsMatchTheFoldedNames) {
    struct Case {
        const char* label;
        int codePage;
        const char* name; // as in the file
        const char* asked;
        bool equal;
    };
    // Cases with code page 932 use a lead byte, so the byte after it is a trail byte that never
    // folds, while the plain letters after it still fold.
    const Case cases[] = {
        {"case ignored", 0, "SecondRangeCount", "secondrangecount", true},
        {"prefix is not a match", 0, "Year", "Years", false},
        {"longer name is not a match", 0, "Years", "Year", false},
        {"empty", 0, "", "", true},
        {"high bytes kept", 0, "\xC9t\xE9", "\xC9T\xE9", true},
        {"double-byte trail kept", 932, "\x83\x41x", "\x83\x61X", false},
        {"double-byte equal", 932, "\x83\x41x", "\x83\x41X", true},
        {"lead byte at the end", 932, "A\x83", "a\x83", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The code page holds only for this case, so the folding rules differ from case to case.
        ScopedCodePage page(c.codePage);
        ASSERT_TRUE(page.ok());
        EXPECT_EQ(SameIniName(c.name, c.asked), c.equal);
        EXPECT_EQ(SameIniName(c.asked, c.name), c.equal);
        EXPECT_EQ(FoldIniName(c.name) == FoldIniName(c.asked), c.equal);
        if (c.equal) {
            // Only equal names need equal hashes; unequal names may still collide.
            EXPECT_EQ(HashIniName(c.name), HashIniName(c.asked));
        }

        const std::string text = std::string("[S]\n") + c.name + "=1\n";
        IniFile file;
        // An empty name is a key without a name and fails to parse, so the lookups below run only
        // for non-empty names.
        ASSERT_EQ(ParseIniText("t.ini", text.data(), text.size(), &file).ok, c.name[0] != '\0');
        if (c.name[0] != '\0') {
            EXPECT_EQ(file.sections[0].Find(c.asked) != nullptr, c.equal);
            // The section written as "[S]" is found as "s", so section lookups ignore case too.
            EXPECT_NE(file.Find("s"), nullptr);
        }
    }
    // A null name folds to an empty string rather than failing.
    EXPECT_EQ(FoldIniName(static_cast<const char*>(nullptr)), "");
}
