/*
 * Tests ConfigDocument by building documents from INI text with Load, then checking lookups,
 * setters, removals, numbered-section counts and saves against exact file bytes.
 * CountingMemoryTest counts allocations and frees and can fail one chosen allocation, and TempDir
 * is a scratch folder that SetUp makes the current directory. Saved files end each line in CR LF
 * and put a blank line after each section, so the expected texts are written with bare LF and
 * converted by Crlf. Several tests also pin cursor state, because lookups leave the section and
 * value cursors on what they found.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config_document.h"
#include "core/text.h"
#include "core/trace.h"
#include "counting_memory.h"
#include "platform/platform.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/trace_log.h"

namespace {

// The tests compare pointers against these three arrays (for example value->text == kEmpty), so
// Load must give the document these very objects and not copies.
const char kEmpty[] = "";
const char kTrue[] = "Yes";
const char kFalse[] = "No";

// Builds a document the way an owner's loader does (through the helpers documented in the
// header), from INI lines "[Section]" and "key=text".
void Load(ConfigDocument& doc, const std::string& text, int32_t poolSize = 4096,
          int addMissing = 0) {
    // Every name and text lives in this pool, and Current() returns the string added last. A small
    // poolSize, such as 16 in the full-pool test, makes later additions fail. An ASSERT failing in
    // this helper returns only from Load, not from the test.
    doc.strings.Reset(poolSize);
    ASSERT_NE(doc.strings.start, nullptr);
    ConfigSection* section = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Files written by Save end lines in CR LF, so dropping the CR lets a saved file be loaded
        // again line for line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            // The first and last characters are dropped, so "[Alpha]" gives "Alpha"; a header
            // without a closing bracket still loses its last character.
            ASSERT_EQ(doc.strings.AddString(line.substr(1, line.size() - 2).c_str()), 1);
            section = new ConfigSection(doc.strings.Current());
            ASSERT_NE(section, nullptr);
            ASSERT_EQ(doc.sections.Append(reinterpret_cast<intptr_t>(section)), 1);
            continue;
        }
        ASSERT_NE(section, nullptr) << "key before any section: " << line;
        // With no '=', equals is npos, so the key is the whole line and equals + 1 wraps to 0,
        // making the value the whole line too: "abc" gives key "abc" and text "abc".
        const size_t equals = line.find('=');
        ASSERT_EQ(doc.strings.AddString(line.substr(0, equals).c_str()), 1);
        char* name = doc.strings.Current();
        ASSERT_EQ(doc.strings.AddString(line.substr(equals + 1).c_str()), 1);
        char* value = doc.strings.Current();
        ASSERT_EQ(section->AddValue(new ConfigValue(name, value)), 1) << line;
    }
    // A stored name, so a document can be saved with Save(nullptr) even when a test never names a
    // file.
    std::strcpy(doc.fileName, "unsaved.ini");
    doc.addMissing = addMissing;
    doc.emptyWord = kEmpty;
    doc.trueWord = kTrue;
    doc.falseWord = kFalse;
}

// Puts a CR before each LF: "[S]\nk=v\n\n" becomes "[S]\r\nk=v\r\n\r\n". A CR already in the text
// is kept, so "a\r\n" would become "a\r\r\n".
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::vector<std::string> SectionNames(ConfigDocument& doc) {
    std::vector<std::string> out;
    // Walking the list moves its cursor, and lookups resume from that cursor, so calling this
    // helper changes what a later lookup starts from.
    for (doc.sections.Rewind(); doc.sections.cursor != nullptr; doc.sections.Advance()) {
        out.emplace_back(reinterpret_cast<ConfigSection*>(doc.sections.CurrentValue())->name);
    }
    return out;
}

std::vector<std::string> KeyNames(ConfigDocument& doc, const char* section) {
    std::vector<std::string> out;
    // Relies on FindName leaving the sections cursor on the section it found, which CurrentValue
    // then reads.
    if (doc.sections.FindName(section) == 0) {
        return out;
    }
    CursorList& values = reinterpret_cast<ConfigSection*>(doc.sections.CurrentValue())->values;
    for (values.Rewind(); values.cursor != nullptr; values.Advance()) {
        out.emplace_back(reinterpret_cast<ConfigValue*>(values.CurrentValue())->name);
    }
    return out;
}

// Documents saved in a scratch directory that is also the current directory.
class ConfigDocumentTest : public CountingMemoryTest {
protected:
    void SetUp() override {
        CountingMemoryTest::SetUp();
        // The base SetUp runs first, then relative names such as "out.ini" resolve inside the
        // scratch folder.
        std::filesystem::current_path(dir_.path());
    }
    std::string Saved(ConfigDocument& doc, const char* name) {
        // EXPECT rather than ASSERT, so a failed save is reported and the comparison still runs on
        // whatever the file then holds.
        EXPECT_EQ(doc.Save(name), 1);
        return dir_.ReadFile(name);
    }
    TempDir dir_;
};

// ---- values ----------------------------------------------------------------------------------

TEST_F(ConfigDocumentTest, TextConstructorConvertsThenTrims) {
    // Each row traces one text through the constructor: "-3.5e2x" gives int -3 (conversion stops
    // at '.') and float -350. "99999999999" saturates to INT32_MAX, "1e999" gives int 1 and float
    // FLT_MAX, and hex and "inf" give 0. An empty text stores no text at all.
    struct Case {
        const char* name;
        const char* trimmedName;
        const char* text;
        int32_t intValue;
        float floatValue;
        const char* stored; // none for no text
    } cases[] = {
        {" Key\t", "Key", " 12abc ", 12, 12.0f, "12abc"},
        {"k", "k", "abc", 0, 0.0f, "abc"},
        {"k", "k", "-3.5e2x", -3, -350.0f, "-3.5e2x"},
        {"k", "k", "+7", 7, 7.0f, "+7"},
        {"k", "k", ".5", 0, 0.5f, ".5"},
        {"k", "k", "0x1A", 0, 0.0f, "0x1A"},
        {"k", "k", "inf", 0, 0.0f, "inf"},
        {"k", "k", "99999999999", INT32_MAX, 99999999999.0f, "99999999999"},
        {"k", "k", "-99999999999", INT32_MIN, -99999999999.0f, "-99999999999"},
        {"k", "k", "1e999", 1, FLT_MAX, "1e999"},
        {"k", "k", "", 0, 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string name = c.name;
        std::string text = c.text;
        // The name and text are copied into writable strings because the constructor trims them in
        // place.
        ConfigValue value(name.data(), text.data());
        EXPECT_STREQ(value.name, c.trimmedName);
        EXPECT_EQ(value.type, 0);
        EXPECT_EQ(value.intValue, c.intValue);
        EXPECT_FLOAT_EQ(value.floatValue, c.floatValue);
        if (c.stored == nullptr) {
            EXPECT_EQ(value.text, nullptr);
        } else {
            EXPECT_STREQ(value.text, c.stored);
        }
    }
    std::string name = "n";
    // The integer constructor gives type 1, no text, and a float equal to the integer.
    ConfigValue number(name.data(), 42);
    EXPECT_EQ(number.type, 1);
    EXPECT_EQ(number.text, nullptr);
    EXPECT_FLOAT_EQ(number.floatValue, 42.0f);
    ConfigValue word(name.data(), kTrue); // a word is never trimmed, so never written
    EXPECT_EQ(word.text, kTrue);
}

// ---- reading ---------------------------------------------------------------------------------

TEST_F(ConfigDocumentTest, GetIntSwitchesTheSavedForm) {
    ConfigDocument doc;
    Load(doc, "[S]\nyear=1944th\nmap=Channel\nkept=text\n");
    // "1944th" reads as 1944, "Channel" reads as 0, and both are saved in that integer form, while
    // the untouched key keeps its text. Section and key names match whatever their case.
    EXPECT_EQ(doc.GetInt("S", "year", 5), 1944);
    EXPECT_EQ(doc.GetInt("s", "MAP", 5), 0);
    EXPECT_EQ(doc.GetInt("S", "missing", 5), 5);
    EXPECT_FALSE(doc.HasKey("S", "missing")); // addMissing off
    EXPECT_EQ(Saved(doc, "out.ini"), Crlf("[S]\nyear=1944\nmap=0\nkept=text\n\n"));
}

// Texts are matched against trueWord and falseWord ignoring case, and "1" reads as true. With
// addMissing on, a "1" is rewritten as the true word, while a text that already matches a word is
// left as written. Any other text turns into the number 0 whatever the default. A missing key with
// addMissing on is stored as the word for its default, so default 7 returns 7 and saves "Yes".
TEST_F(ConfigDocumentTest, GetBoolTable) {
    struct Case {
        const char* name;
        const char* text; // none: key missing
        int addMissing;
        int defaultValue;
        int result;
        const char* savedLine;
    } cases[] = {
        {"true word other case", "yES", 0, 0, 1, "flag=yES"},
        {"false word", "no", 1, 1, 0, "flag=no"},
        {"digit one, addMissing", "1", 1, 0, 1, "flag=Yes"},
        {"digit one", "1", 0, 0, 1, "flag=1"},
        {"unknown text becomes a number", "maybe", 0, 1, 0, "flag=0"},
        {"missing, addMissing stores false word", nullptr, 1, 0, 0, "flag=No"},
        {"missing, addMissing stores true word", nullptr, 1, 7, 7, "flag=Yes"},
        {"missing, nothing stored", nullptr, 0, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigDocument doc;
        Load(doc, c.text != nullptr ? std::string("[S]\nflag=") + c.text + "\n" : "[S]\n", 4096,
             c.addMissing);
        EXPECT_EQ(doc.GetBool("S", "flag", c.defaultValue), c.result);
        const std::string expected =
            c.savedLine != nullptr ? "[S]\n" + std::string(c.savedLine) + "\n\n" : "[S]\n\n";
        EXPECT_EQ(Saved(doc, "bool.ini"), Crlf(expected));
    }
}

TEST_F(ConfigDocumentTest, GetStringCaseModesAndDefaults) {
    ConfigDocument doc;
    Load(doc, "[S]\nmap=Channel Map\nblank=\n");
    char buffer[260];
    // The last argument picks the case: 1 upper, 2 lower, 0 as stored.
    doc.GetString("S", "map", "x", buffer, sizeof buffer, 1);
    EXPECT_STREQ(buffer, "CHANNEL MAP");
    doc.GetString("S", "map", "x", buffer, sizeof buffer, 2);
    EXPECT_STREQ(buffer, "channel map");
    doc.GetString("S", "map", "x", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "Channel Map");
    doc.GetString("S", "blank", "x", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "");
    doc.GetString("S", "missing", "Default", buffer, sizeof buffer, 1);
    EXPECT_STREQ(buffer, "Default"); // no case mapping on a default
    EXPECT_FALSE(doc.HasKey("S", "missing"));
    char small[5];
    // A five-byte buffer holds four characters and the terminator.
    doc.GetString("S", "map", "x", small, sizeof small, 0);
    EXPECT_STREQ(small, "Chan");
    doc.GetString("S", "map", "x", nullptr, 10, 0); // no buffer: nothing happens

    doc.addMissing = 1;
    // With addMissing on, the default is stored unmapped, so the later call with another default
    // returns "Default".
    doc.GetString("S", "added", "Default", buffer, sizeof buffer, 1);
    EXPECT_STREQ(buffer, "Default");
    doc.GetString("S", "added", "other", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "Default");
}

// ---- writing ---------------------------------------------------------------------------------

TEST_F(ConfigDocumentTest, SettersChangeFormsAndAppendInOrder) {
    ConfigDocument doc;
    Load(doc, "[Alpha]\nName=Smith\nYear=1944\n[Beta]\nx=1\n");
    // SetInt on an existing key keeps its old text, so GetString and the saved line still show
    // "Smith". A key newly made by SetInt has no text and reads and saves as empty.
    EXPECT_EQ(doc.SetInt("alpha", "name", 7), 1); // existing: integer form, old text kept
    char buffer[260];
    doc.GetString("ALPHA", "NAME", "", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "Smith");
    EXPECT_EQ(doc.SetInt("Alpha", "Count", 3), 1); // new key, end of its section
    doc.GetString("Alpha", "Count", "z", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, ""); // no text: saved empty
    EXPECT_EQ(doc.SetString("Beta", "x", ""), 1);
    // A missing section is created at the end of the list and a new text is trimmed to "padded".
    EXPECT_EQ(doc.SetString("Gamma", "Text", "  padded  "), 1); // new: trimmed
    EXPECT_EQ(doc.SetString("Beta", "y", "  kept  "), 1);
    // The first call made y with the trimmed "kept"; this call finds y and stores "  kept  "
    // untrimmed, which is what gets saved.
    EXPECT_EQ(doc.SetString("Beta", "y", "  kept  "), 1); // existing: untrimmed
    EXPECT_EQ(doc.SetBool("Gamma", "On", 1), 1);
    // SetBool on an existing key stores the false word, so x saves as "No".
    EXPECT_EQ(doc.SetBool("Beta", "x", 0), 1);
    EXPECT_EQ(doc.SetString("Gamma", "Empty", nullptr), 1);

    EXPECT_EQ(SectionNames(doc), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(KeyNames(doc, "Alpha"), (std::vector<std::string>{"Name", "Year", "Count"}));
    EXPECT_EQ(Saved(doc, "set.ini"), Crlf("[Alpha]\nName=Smith\nYear=1944\nCount=\n\n"
                                          "[Beta]\nx=No\ny=  kept  \n\n"
                                          "[Gamma]\nText=padded\nOn=Yes\nEmpty=\n\n"));
}

// Setting an empty text stores the document's emptyWord pointer itself, not a copy in the pool.
TEST_F(ConfigDocumentTest, EmptyTextStoresTheSharedEmptyWord) {
    ConfigDocument doc;
    Load(doc, "[S]\nk=v\n");
    ASSERT_EQ(doc.SetString("S", "k", ""), 1);
    ConfigValue* value = doc.Find("S", "k");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text, kEmpty);
    EXPECT_EQ(Saved(doc, "e.ini"), Crlf("[S]\nk=\n\n"));
}

TEST_F(ConfigDocumentTest, LineBreaksInsideTextsCannotAddLines) {
    ConfigDocument doc;
    Load(doc, "[S]\nk=v\n");
    ASSERT_EQ(doc.SetString("S", "k", "a\r\n[Injected]\nx=1"), 1);
    ASSERT_EQ(doc.SetString("S", "name\nkey", "t"), 1);
    // Each CR and LF is saved as a space, so CR LF becomes two spaces and "[Injected]" cannot
    // start a line of its own.
    EXPECT_EQ(Saved(doc, "lines.ini"), Crlf("[S]\nk=a  [Injected] x=1\nname key=t\n\n"));
    char buffer[64];
    doc.GetString("S", "k", "", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "a\r\n[Injected]\nx=1"); // only the file form changes
}

// Type 2 is written with six decimals, and the clamped FLT_MAX from "1e999" prints its whole
// integer part.
TEST_F(ConfigDocumentTest, FloatTypeWritesSixDecimals) {
    ConfigDocument doc;
    Load(doc, "[S]\nf=1.5\nbig=1e999\n");
    doc.Find("S", "f")->type = 2; // an owner may load values as floats
    doc.Find("S", "big")->type = 2;
    EXPECT_EQ(Saved(doc, "f.ini"),
              Crlf("[S]\nf=1.500000\nbig=340282346638528859811704183484516925440.000000\n\n"));
}

TEST_F(ConfigDocumentTest, RemovalUndoesAdditionsAndReleasesTheirBlocks) {
    ConfigDocument doc;
    Load(doc, "[Keep]\nk=v\n");
    const int freesBefore = memory.frees;
    ASSERT_EQ(doc.SetInt("Keep", "Added", 1), 1); // a value and its node
    ASSERT_EQ(doc.SetString("New", "a", "x"), 1); // a section, its node, a value and its node
    ASSERT_EQ(doc.SetInt("New", "b", 2), 1);
    EXPECT_EQ(doc.RemoveKey("keep", "added"), 1);
    EXPECT_EQ(doc.RemoveSection("NEW"), 1);
    // Eight frees: the Added value and its node make two, and section New with its node plus
    // values a and b with their nodes make six.
    EXPECT_EQ(memory.frees, freesBefore + 8);
    // Removing what is already gone returns 0, as does removing from a section that never existed.
    EXPECT_EQ(doc.RemoveSection("New"), 0);
    EXPECT_EQ(doc.RemoveKey("Keep", "Added"), 0);
    EXPECT_EQ(doc.RemoveKey("Gone", "k"), 0);
    EXPECT_EQ(SectionNames(doc), (std::vector<std::string>{"Keep"}));
    EXPECT_EQ(Saved(doc, "undo.ini"), Crlf("[Keep]\nk=v\n\n"));
    ASSERT_EQ(doc.SetString("New", "a", "y"), 1); // the names can be added again
    EXPECT_EQ(Saved(doc, "undo.ini"), Crlf("[Keep]\nk=v\n\n[New]\na=y\n\n"));
}

TEST_F(ConfigDocumentTest, CountNumberedSectionsStopsAtTheFirstGap) {
    ConfigDocument doc;
    Load(doc, "[Pilot001]\n[pilot002]\n[Pilot004]\n[Pilot]\n");
    // Pilot001 and pilot002 match (case ignored), Pilot003 is missing, so counting stops at 2 even
    // though Pilot004 exists.
    EXPECT_EQ(doc.CountNumberedSections("Pilot%03d"), 2);
    EXPECT_EQ(doc.CountNumberedSections("Other%d"), 0);
    TraceLog log;
    // These three formats each return 0 and trace one message, hence three; "Other%d" simply finds
    // nothing and traces none.
    EXPECT_EQ(doc.CountNumberedSections("Pilot%s"), 0); // not an integer conversion
    EXPECT_EQ(doc.CountNumberedSections("Pilot"), 0);   // no conversion: never loops
    EXPECT_EQ(doc.CountNumberedSections(nullptr), 0);
    EXPECT_EQ(log.messages.size(), 3u);
}

TEST_F(ConfigDocumentTest, LookupsResumeAtTheCursor) {
    ConfigDocument doc;
    Load(doc, "[A]\na=1\nb=2\nc=3\n[B]\nd=4\n");
    EXPECT_EQ(doc.GetInt("A", "b", 0), 2);
    // After GetInt the sections cursor stays on A at index 0 and A's values cursor stays on b at
    // index 1.
    EXPECT_EQ(doc.sections.cursorIndex, 0);
    auto* section = reinterpret_cast<ConfigSection*>(doc.sections.CurrentValue());
    EXPECT_EQ(section->values.cursorIndex, 1);
    EXPECT_EQ(doc.GetInt("A", "c", 0), 3);
    EXPECT_EQ(section->values.cursorIndex, 2);
    EXPECT_EQ(doc.HasSection("b"), 1);
    EXPECT_EQ(doc.sections.cursorIndex, 1);
    EXPECT_EQ(doc.HasKey("B", "a"), 0);
    EXPECT_EQ(doc.HasSection(""), 0);
}

// ---- failures --------------------------------------------------------------------------------

TEST_F(ConfigDocumentTest, FullPoolRefusesAndTracesAndLeavesListsUnchanged) {
    struct Case {
        const char* name;
        int (*set)(ConfigDocument&);
        const char* message;
    } cases[] = {
        {"SetInt key", [](ConfigDocument& d) { return d.SetInt("S", "LongKeyName", 1); },
         "Unable to append string LongKeyName to the buffer!"},
        {"SetString text", [](ConfigDocument& d) { return d.SetString("S", "k", "LongText"); },
         "Unable to append string LongText to the buffer!"},
        {"SetString key", [](ConfigDocument& d) { return d.SetString("S", "LongKeyName", ""); },
         "Unable to append string key name LongKeyName to the buffer!"},
        {"SetBool key", [](ConfigDocument& d) { return d.SetBool("S", "LongKeyName", 1); },
         "Unable to append string key name LongKeyName to the buffer!"},
        {"new section", [](ConfigDocument& d) { return d.SetInt("NewSection", "k", 1); },
         "Unable to append string NewSection to the buffer!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigDocument doc;
        // The loaded strings leave 6 bytes free, and each case needs more: "LongKeyName" takes 12
        // with its terminator, "NewSection" 11 and "LongText" 9.
        Load(doc, "[S]\nold=1\n", 16); // 10 bytes used, 6 free
        TraceLog log;
        // The failed change returns 0, leaves both lists as loaded and traces exactly one message
        // naming the string that did not fit.
        EXPECT_EQ(c.set(doc), 0);
        EXPECT_EQ(SectionNames(doc), std::vector<std::string>{"S"});
        EXPECT_EQ(KeyNames(doc, "S"), std::vector<std::string>{"old"});
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0], c.message);
    }
}

TEST_F(ConfigDocumentTest, EveryFailedAllocationLeavesTheDocumentAsItWas) {
    using Change = int (*)(ConfigDocument&);
    const Change changes[] = {
        [](ConfigDocument& d) { return d.SetInt("New", "k", 1); },
        [](ConfigDocument& d) { return d.SetString("S", "k2", "text"); },
        [](ConfigDocument& d) { return d.SetBool("New", "b", 1); },
    };
    for (Change change : changes) {
        // n counts which allocation from here on fails, raised by one each round until the change
        // succeeds; every failing round must leave the document as loaded.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            ConfigDocument doc;
            Load(doc, "[S]\nk=1\n");
            // failAt is the attempt count that fails, so attempts + n fails the n-th allocation
            // made by the change.
            memory.failAt = memory.attempts + n;
            const int result = change(doc);
            // Cleared before the checks so that the helpers and the save below allocate normally.
            memory.failAt = 0;
            if (result == 1) {
                EXPECT_EQ(Saved(doc, "ok.ini").empty(), false);
                break;
            }
            EXPECT_EQ(SectionNames(doc), std::vector<std::string>{"S"});
            EXPECT_EQ(KeyNames(doc, "S"), std::vector<std::string>{"k"});
            // Ten rounds are enough for these changes; more means an allocation failure the change
            // never gets past.
            ASSERT_LT(n, 10) << "the change never succeeds";
        }
    }
}

TEST_F(ConfigDocumentTest, RefusedValuesAreReleased) {
    ConfigDocument doc;
    Load(doc, "[S]\nk=1\n");
    std::string name = "K";
    // "K" matches the existing "k", so the value is refused; AddValue must free it, or the
    // fixture's final count reports a leak.
    EXPECT_EQ(doc.AddValue("S", new ConfigValue(name.data(), 2)), 0); // duplicate key
    EXPECT_EQ(doc.AddValue("S", nullptr), 0);
    EXPECT_EQ(doc.GetInt("S", "k", 0), 1);
    // The books are checked when the test ends: a dropped record would show as a leak.
}

// ---- saving ----------------------------------------------------------------------------------

TEST_F(ConfigDocumentTest, RoundTripKeepsEveryByte) {
    // The blank lines between sections come from Save, since Load skips empty lines; the text is
    // written so that saving reproduces it byte for byte.
    const std::string original = "[SingleMission]\nMissionYear=1944\nMissionMap=Channel\n\n"
                                 "[Pilot]\nCallsign=Red One\nEmpty=\n\n[Last]\n\n";
    ConfigDocument doc;
    Load(doc, original);
    EXPECT_EQ(Saved(doc, "round.ini"), Crlf(original));

    ConfigDocument again;
    // Reloads the CR LF file; Load drops each CR, so the reloaded document matches the first.
    Load(again, dir_.ReadFile("round.ini"));
    EXPECT_EQ(again.GetInt("SingleMission", "MissionYear", 0), 1944);
    again.SetInt("SingleMission", "MissionYear", 1918);
    again.SetString("Pilot", "Callsign", "Blue Two");
    EXPECT_EQ(Saved(again, "round.ini"),
              Crlf("[SingleMission]\nMissionYear=1918\nMissionMap=Channel\n\n"
                   "[Pilot]\nCallsign=Blue Two\nEmpty=\n\n[Last]\n\n"));

    // Whole numbers are written in full, both ends of their range included.
    ConfigDocument numbers;
    Load(numbers, "[N]\n");
    numbers.SetInt("N", "zero", 0);
    numbers.SetInt("N", "low", INT32_MIN);
    numbers.SetInt("N", "high", INT32_MAX);
    numbers.SetInt("N", "minus", -7);
    EXPECT_EQ(Saved(numbers, "numbers.ini"),
              Crlf("[N]\nzero=0\nlow=-2147483648\nhigh=2147483647\nminus=-7\n\n"));
}

TEST_F(ConfigDocumentTest, NewNameGetsDirectoryAndExtension) {
    ConfigDocument doc;
    Load(doc, "[S]\nk=v\n");
    ASSERT_EQ(doc.Save("options"), 1);
    // A bare name gets ".\\" in front and ".INI" after, and the result becomes the stored name
    // that Save(nullptr) reuses.
    EXPECT_STREQ(doc.fileName, ".\\options.INI");
    EXPECT_EQ(dir_.ReadFile("options.INI"), Crlf("[S]\nk=v\n\n"));
    doc.SetString("S", "k", "w");
    ASSERT_EQ(doc.Save(nullptr), 1); // the stored name again
    EXPECT_EQ(dir_.ReadFile("options.INI"), Crlf("[S]\nk=w\n\n"));
    // The save goes through a temporary named with ".tmp", which must be gone after success.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "options.INI.tmp"));

    // An empty name fails and also clears the stored name.
    EXPECT_EQ(doc.Save(""), 0); // an empty name leaves no file name
    EXPECT_STREQ(doc.fileName, "");
}

TEST_F(ConfigDocumentTest, FailedSavesKeepTheOldFileAndLeaveNoTemporary) {
    dir_.WriteFile("kept.ini", "old contents");
    dir_.MakeDir("folder.ini");
    struct Case {
        const char* name;
        const char* fileName;
    } cases[] = {
        {"directory does not exist", "missing\\x.ini"},
        {"target is a directory", "folder.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigDocument doc;
        Load(doc, "[S]\nk=v\n");
        EXPECT_EQ(doc.Save(c.fileName), 0);
        // A failed save leaves no temporary behind; after the loop the directory is still a
        // directory and the unrelated file keeps its old bytes.
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / (std::string(c.fileName) + ".tmp")));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "folder.ini"));
    EXPECT_EQ(dir_.ReadFile("kept.ini"), "old contents");
}

// Links made by the test; false where the system refuses them (Windows without the right).
bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& link) {
    // The error_code overload reports failure instead of throwing, so the test can skip rather
    // than crash.
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

TEST_F(ConfigDocumentTest, SaveWritesThroughLinksAndNeverThroughAStaleTemporary) {
    dir_.MakeDir("real");
    dir_.WriteFile("real/roster.ini", "old contents");
    dir_.WriteFile("victim.txt", "not ours");
    // Relative link targets resolve from the link's own folder: link.ini points at
    // real/roster.ini, chain.ini at link.ini, and dangling.ini at real/made.ini, which does not
    // exist yet. real/roster.ini.tmp is left as a stale temporary pointing at victim.txt.
    if (!MakeLink("real/roster.ini", dir_.path() / "link.ini") ||
        !MakeLink("link.ini", dir_.path() / "chain.ini") ||
        !MakeLink("real/made.ini", dir_.path() / "dangling.ini") ||
        !MakeLink(dir_.path() / "victim.txt", dir_.path() / "real" / "roster.ini.tmp")) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    struct Case {
        const char* name;
        const char* fileName;
        const char* link; // stays a link
        const char* written;
    } const cases[] = {
        {"a link, and a stale temporary that is a link", "link.ini", "link.ini", "real/roster.ini"},
        {"a chain of links", "chain.ini", "chain.ini", "real/roster.ini"},
        {"a link whose target does not exist yet", "dangling.ini", "dangling.ini", "real/made.ini"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigDocument doc;
        // Each round saves its own number, so a write that lands in the wrong file shows as a
        // mismatch.
        Load(doc, "[S]\nround=" + std::to_string(++round) + "\n");
        std::strcpy(doc.fileName, c.fileName);
        ASSERT_EQ(doc.Save(nullptr), 1);
        EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / c.link));
        EXPECT_EQ(dir_.ReadFile(c.written), Crlf("[S]\nround=" + std::to_string(round) + "\n\n"));
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / (std::string(c.written) + ".tmp")));
        EXPECT_FALSE(std::filesystem::is_symlink(dir_.path() / (std::string(c.written) + ".tmp")));
    }
    // The stale temporary's target must keep its bytes, so the save must not have written through
    // that temporary link.
    EXPECT_EQ(dir_.ReadFile("victim.txt"), "not ours");
}

TEST_F(ConfigDocumentTest, SaveSyncsTheFolderAfterTheRename) {
#if defined(_WIN32)
    GTEST_SKIP() << "the rename is written through on Windows; there is no folder to sync";
#endif
    std::vector<std::string> synced;
    platform::SetFolderSyncObserver(
        [](const char* folder, void* context) {
            static_cast<std::vector<std::string>*>(context)->emplace_back(folder);
        },
        &synced);
    dir_.MakeDir("sub");
    ConfigDocument doc;
    Load(doc, "[S]\nk=v\n");
    EXPECT_EQ(doc.Save("sub\\options.ini"), 1);
    // Cleared before the check because the observer holds a pointer to the local vector.
    platform::SetFolderSyncObserver(nullptr, nullptr);
    // Saving "sub\\options.ini" syncs only the folder "sub", once.
    EXPECT_EQ(synced, std::vector<std::string>{"sub"});
}

// Carries the document through the void pointer that the size-limited runner passes to its
// callback.
struct SaveJob {
    ConfigDocument* doc;
};

int SaveInChild(void* context) {
    return static_cast<SaveJob*>(context)->doc->Save(nullptr);
}

TEST_F(ConfigDocumentTest, WriteFailureReturnsZeroAndKeepsTheOldFile) {
    if (FileSizeLimitSupported() == 0) {
        GTEST_SKIP() << "file size limits need fork and setrlimit; not available on Windows";
    }
    dir_.WriteFile("full.ini", "old contents");
    ConfigDocument doc;
    Load(doc, "[SingleMission]\nMissionYear=1944\nMissionMap=Channel\n");
    std::strcpy(doc.fileName, "full.ini");
    SaveJob job{&doc};
    // The saved text is 57 bytes, so a 20-byte limit makes the write fail part-way; Save returns
    // 0, and the old file and the absence of a temporary are checked next.
    EXPECT_EQ(RunWithFileSizeLimit(20, SaveInChild, &job), 0); // the disk fills part-way
    EXPECT_EQ(dir_.ReadFile("full.ini"), "old contents");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "full.ini.tmp"));
    // With 4096 bytes allowed, the same save succeeds and replaces the file.
    EXPECT_EQ(RunWithFileSizeLimit(4096, SaveInChild, &job), 1); // room enough
    EXPECT_EQ(dir_.ReadFile("full.ini"),
              Crlf("[SingleMission]\nMissionYear=1944\nMissionMap=Channel\n\n"));
}

} // namespace
