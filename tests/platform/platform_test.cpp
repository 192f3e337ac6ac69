/*
 * Exercises the platform layer through GoogleTest. The areas are code-page-aware byte handling
 * (lead bytes, bounded copies, fitting, comparison, UTF-8 conversion), wildcard search and folder
 * listing, the current directory, CRLF text files and their write failures, dynamic libraries, and
 * crash reports. Many tests are tables of cases, each run under its own ScopedCodePage and tagged
 * with SCOPED_TRACE so a failure names its case. Buffer probes prefill with 0x7E and then check
 * that no byte at or past the given size changed. On POSIX, file-size limits and crash handlers
 * run in forked children, so the cap or the fault stays out of the test process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "platform/platform.h"
#include "tests/platform/code_page.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/process_threads.h"

namespace {

// ---- code page -----------------------------------------------------------------------------

TEST(CodePage, LeadBytesOfEachCodePage) {
    // Code page 0 is the single-byte default, where the table expects no byte to lead, even bytes
    // that lead in 932.
    struct Case {
        int codePage;
        unsigned char byte;
        int lead;
    } cases[] = {
        {0, 0x81, 0},   {0, 0xE0, 0},   {932, 0x80, 0}, {932, 0x81, 1}, {932, 0x9F, 1},
        {932, 0xA0, 0}, {932, 0xDF, 0}, {932, 0xE0, 1}, {932, 0xFC, 1}, {932, 0xFD, 0},
        {932, 0x5C, 0}, {936, 0x80, 0}, {936, 0x81, 1}, {936, 0xA0, 1}, {936, 0xFE, 1},
        {936, 0xFF, 0}, {949, 0xB0, 1}, {950, 0xA4, 1}, {950, 0x7F, 0},
    };
    for (const Case& c : cases) {
        // The loop has no case index, so this trace is what identifies a failing case.
        SCOPED_TRACE(std::to_string(c.codePage) + " byte " + std::to_string(c.byte));
        // A fresh ScopedCodePage for each case. ASSERT stops the test when switching fails, since
        // every later check would then probe the wrong code page.
        ScopedCodePage page(c.codePage);
        ASSERT_TRUE(page.ok());
        EXPECT_EQ(platform::ActiveCodePage(), c.codePage);
        EXPECT_EQ(platform::IsLeadByte(c.byte), c.lead);
    }
}

TEST(CodePage, UnknownCodePageIsRefusedAndKeepsTheActiveOne) {
    ScopedCodePage page(932);
    ASSERT_TRUE(page.ok());
    // A refused code page returns 0, and the active one must stay 932, not fall back to the
    // default.
    EXPECT_EQ(platform::SetCodePage(12345), 0);
    EXPECT_EQ(platform::ActiveCodePage(), 932);
}

// expected holds exactly `size` bytes, embedded NULs included, which is why the cases build it
// with explicit lengths.
struct CopyCase {
    const char* name;
    int codePage;
    const char* text;
    size_t size;
    std::string expected; // all `size` bytes
};

TEST(MbCopy, BoundaryProbes) {
    // MbCopy writes `size` bytes in total: text that fits, then zeros up to and including the last
    // byte. In "932 never splits", "a" plus a two-byte character needs 3 bytes, but size 3 leaves
    // room for only 2 before the NUL. The whole character is dropped and the tail is zero-filled,
    // giving "a\0\0" rather than half a character.
    const CopyCase cases[] = {
        {"exact fit", 0, "abc", 4, std::string("abc\0", 4)},
        {"one short", 0, "abcd", 4, std::string("abc\0", 4)},
        {"zero-fills the rest", 0, "a", 4, std::string("a\0\0\0", 4)},
        {"size one", 0, "abc", 1, std::string("\0", 1)},
        {"null text", 0, nullptr, 3, std::string("\0\0\0", 3)},
        {"932 never splits", 932, "a\x88\x9F", 3, std::string("a\0\0", 3)},
        {"932 whole character", 932, "a\x88\x9F", 4, std::string("a\x88\x9F\0", 4)},
        {"932 incomplete character dropped", 932, "ab\x88", 4, std::string("ab\0\0", 4)},
        {"932 half-width katakana is single", 932, "\xB1\xB2", 3, std::string("\xB1\xB2\0", 3)},
        {"936 never splits", 936, "\xC4\xE3", 2, std::string("\0\0", 2)},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedCodePage page(c.codePage);
        ASSERT_TRUE(page.ok());
        char buffer[16];
        // 0x7E marks untouched bytes, so a write past `size` shows up as a changed byte.
        std::memset(buffer, 0x7E, sizeof buffer);
        platform::MbCopy(buffer, c.text, c.size);
        EXPECT_EQ(std::string(buffer, c.size), c.expected);
        for (size_t i = c.size; i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], 0x7E) << "byte " << i << " written beyond the size";
        }
    }
    // With size zero not even a terminator may be written.
    char untouched = 0x7E;
    platform::MbCopy(&untouched, "abc", 0);
    EXPECT_EQ(untouched, 0x7E);
}

TEST(MbFitLength, StopsOnCharacterBoundaries) {
    // MbFitLength returns the longest prefix, within `limit` bytes, that ends on a character
    // boundary, without reserving room for a NUL. For "a\x88\x9F" with limit 2 in 932, the lead
    // byte at offset 1 would need offset 2 as well, so the result is 1. The same bytes under code
    // page 0 are single characters, so limit 1 gives 1. A lead byte followed by the terminator, as
    // in "a\x88", is dropped.
    struct Case {
        int codePage;
        const char* text;
        size_t limit;
        size_t expected;
    } cases[] = {
        {0, "abcdef", 4, 4},     {0, "ab", 10, 2},         {0, "\x88\x9F", 1, 1},
        {932, "\x88\x9F", 1, 0}, {932, "\x88\x9Fz", 2, 2}, {932, "a\x88\x9F", 2, 1},
        {932, "a\x88", 10, 1},   {932, "", 5, 0},          {932, "abc", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " limit " + std::to_string(c.limit));
        ScopedCodePage page(c.codePage);
        ASSERT_TRUE(page.ok());
        EXPECT_EQ(platform::MbFitLength(c.text, c.limit), c.expected);
    }
    // The limit bounds the read as well: an unterminated buffer is safe.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(platform::MbFitLength(unterminated, sizeof unterminated), 3u);
}

// Only the sign of a compare result is checked. Mapping it to -1, 0 or 1 lets the expected value
// and its negation match exactly.
int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

TEST(MbCompare, ExactAndCaseBlind) {
    // Exact comparison is by unsigned byte. The case-blind one folds only ASCII letters, to lower
    // case. So "_" (0x5F) sorts above "A" (0x41) exactly but below it case-blind, because "A"
    // becomes "a" (0x61). Under 932 the second byte of a double-byte character is a trail byte,
    // never folded, even when its value is an ASCII letter. The "\xE0\x40" against "\x9F\xFC" case
    // shows characters ordered by their lead byte's value.
    struct Case {
        int codePage;
        const char* a;
        const char* b;
        int exact;
        int noCase;
    } cases[] = {
        {0, "abc", "abc", 0, 0},
        {0, "abc", "ABC", 1, 0},
        {0, "ab", "abc", -1, -1},
        {0, "_", "a", -1, -1}, // letters fold to lower case, as Windows does
        {0, "_", "A", 1, -1},
        {0, "\xE9", "\xC9", 1, 1},   // only ASCII letters fold
        {0, "\x7F", "\x80", -1, -1}, // bytes are unsigned
        {0, "\x83\x41", "\x83\x61", -1, 0},
        {932, "\x83\x41", "\x83\x61", -1, -1}, // trail bytes are not letters
        {932, "A\x83\x41", "a\x83\x41", -1, 0},
        {932, "\x81\x40", "\x81\x40x", -1, -1},
        {932, "\xE0\x40", "\x9F\xFC", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + c.a + " / " + c.b);
        ScopedCodePage page(c.codePage);
        ASSERT_TRUE(page.ok());
        // Each pair is also compared reversed, so both functions must be antisymmetric.
        EXPECT_EQ(Sign(platform::MbCompare(c.a, c.b)), c.exact);
        EXPECT_EQ(Sign(platform::MbCompare(c.b, c.a)), -c.exact);
        EXPECT_EQ(Sign(platform::MbCompareNoCase(c.a, c.b)), c.noCase);
        EXPECT_EQ(Sign(platform::MbCompareNoCase(c.b, c.a)), -c.noCase);
    }
}

// ---- text for people ------------------------------------------------------------------------

TEST(ToUtf8, EachCodePageReadsAsThePlayerWouldSeeIt) {
    // Bytes with no mapping, lone lead bytes and unassigned pairs each come out as the same
    // three-byte replacement sequence. In "932 unassigned pair" only the lead byte is replaced,
    // and the following ASCII byte is read on its own. A lead byte before a space or at the end is
    // replaced, and whatever follows it is kept.
    struct Case {
        const char* name;
        int codePage;
        const char* text;
        std::string expected;
    } cases[] = {
        {"ASCII", 0, "Fly <now> & \"then\"", "Fly <now> & \"then\""},
        {"single-byte default is Windows-1252", 0, "\xE9t\xE9 \x80 \x93x\x94",
         "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"a hole of 1252", 0, "a\x81z", "a\xEF\xBF\xBDz"},
        {"932 double-byte", 932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"932 half-width katakana", 932, "\xB1", "\xEF\xBD\xB1"},
        {"932 lead byte before a space", 932, "a\x81 b", "a\xEF\xBF\xBD b"},
        {"932 unassigned pair", 932, "\x85\x40", "\xEF\xBF\xBD@"},
        {"932 lead byte at the end", 932, "x\x93", "x\xEF\xBF\xBD"},
        {"936", 936, "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {"949", 949, "\xC7\xD1", "\xED\x95\x9C"},
        {"950", 950, "\xA4\xA4", "\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedCodePage page(c.codePage);
        ASSERT_TRUE(page.ok());
        char out[64];
        const size_t length = std::strlen(c.text);
        // The return value counts input bytes consumed. A 64-byte output holds every case, so it
        // equals the full length, and out ends in a NUL for the string compare.
        EXPECT_EQ(platform::ToUtf8(c.text, length, out, sizeof out), length);
        EXPECT_EQ(std::string(out), c.expected);
    }
}

TEST(ToUtf8, BoundaryProbes) {
    ScopedCodePage page(932);
    ASSERT_TRUE(page.ok());
    const char* text = "\x93\xFA\x96\x7B"; // two characters of three UTF-8 bytes each
    // `size` includes the terminator, and output keeps whole characters. Both characters need 6
    // bytes plus the NUL, so 7 fits both. With 6, only the first fits (3 + 1), and 2 input bytes
    // are read. With 3, not even the first fits, so only the NUL is written.
    struct Case {
        const char* name;
        size_t size;
        size_t read;
        std::string written; // with its terminator
    } cases[] = {
        {"room for both", 7, 4, std::string("\xE6\x97\xA5\xE6\x9C\xAC\0", 7)},
        {"one byte short keeps whole characters", 6, 2, std::string("\xE6\x97\xA5\0", 4)},
        {"no room for one", 3, 0, std::string("\0", 1)},
        {"size one", 1, 0, std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[16];
        std::memset(out, 0x7E, sizeof out);
        // read counts input bytes, two for each character here, while each character takes three
        // output bytes.
        EXPECT_EQ(platform::ToUtf8(text, 4, out, c.size), c.read);
        EXPECT_EQ(std::string(out, c.written.size()), c.written);
        for (size_t i = c.size; i < sizeof out; ++i) {
            EXPECT_EQ(out[i], 0x7E) << "byte " << i << " written beyond the size";
        }
    }
    char untouched = 0x7E;
    // Zero output size writes nothing and consumes nothing.
    EXPECT_EQ(platform::ToUtf8(text, 4, &untouched, 0), 0u);
    EXPECT_EQ(untouched, 0x7E);
    // The length bounds the read (an unterminated buffer is safe), and a NUL ends the text.
    const char unterminated[3] = {'a', '\x93', '\xFA'};
    char out[16];
    // Only 2 of the 3 bytes are given, so the lead byte is last, its trail is never read, and it
    // becomes a replacement.
    EXPECT_EQ(platform::ToUtf8(unterminated, 2, out, sizeof out), 2u);
    EXPECT_EQ(std::string(out), "a\xEF\xBF\xBD");
    // Reading stops at the embedded NUL and reports 2 even though 5 bytes were allowed.
    EXPECT_EQ(platform::ToUtf8("ab\0cd", 5, out, sizeof out), 2u);
    EXPECT_EQ(std::string(out), "ab");
}

TEST(RandomBytes, FillsTheBufferAndDiffersBetweenCalls) {
    unsigned char a[32] = {};
    unsigned char b[32] = {};
    // A return of 1 means the buffer was filled. ASSERT stops the test on failure, because
    // comparing two untouched zero buffers would then be meaningless.
    ASSERT_EQ(platform::RandomBytes(a, sizeof a), 1);
    ASSERT_EQ(platform::RandomBytes(b, sizeof b), 1);
    // Two draws of 256 bits are equal with a chance of 2^-256.
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

// ---- directory search ------------------------------------------------------------------------

struct Entry {
    std::string name;
    bool directory;
    // Ordering is by name alone, with plain byte comparison, which puts upper-case names before
    // lower-case ones, as in "Sub.MSN" before "beta.msn". Equality also compares the directory
    // flag.
    bool operator<(const Entry& other) const { return name < other.name; }
    bool operator==(const Entry& other) const {
        return name == other.name && directory == other.directory;
    }
};

// Collects one search's results as a sorted list, so tests do not depend on the order the OS
// returns entries in.
std::vector<Entry> Search(const std::string& pattern) {
    std::vector<Entry> out;
    platform::FindData data;
    // Filling FindData with 0x5A first means fields the search leaves unset hold junk rather than
    // zeros that might pass by chance.
    std::memset(&data, 0x5A, sizeof data);
    void* search = platform::FindFirst(pattern.c_str(), &data);
    // A null handle means no match or a bad pattern. Both give an empty list, and there is no
    // handle to close.
    if (search == nullptr) {
        return out;
    }
    // do-while, because FindFirst has already filled the first entry.
    do {
        const std::string name = data.name;
        if (name != "." && name != "..") { // present or not depending on the OS
            out.push_back({name, (data.attributes & platform::kAttributeDirectory) != 0});
        }
    } while (platform::FindNext(search, &data) != 0);
    platform::FindClose(search);
    std::sort(out.begin(), out.end());
    return out;
}

class FindTest : public ::testing::Test {
protected:
    // The fixture mixes name cases, adds a file without a dot and a directory whose name matches
    // the .MSN patterns, so matching and the directory flag can each be seen.
    void SetUp() override {
        dir_.WriteFile("Alpha.MSN", "a");
        dir_.WriteFile("beta.msn", "b");
        dir_.WriteFile("Gamma.txt", "c");
        dir_.WriteFile("noext", "d");
        dir_.MakeDir("Sub.MSN");
    }
    // Joins with a backslash, which the platform accepts on every OS.
    std::string In(const char* tail) const { return dir_.Str() + "\\" + tail; }
    TempDir dir_;
};

TEST_F(FindTest, WildcardsIgnoreCaseAndReportDirectories) {
    // Upper and lower case patterns give the same set. "?" matches one character of either case.
    // "*.*" also matches "noext", a name with no dot. A pattern under a missing directory gives no
    // entries rather than an error.
    struct Case {
        const char* pattern;
        std::vector<Entry> expected;
    } cases[] = {
        {"*.MSN", {{"Alpha.MSN", false}, {"Sub.MSN", true}, {"beta.msn", false}}},
        {"*.msn", {{"Alpha.MSN", false}, {"Sub.MSN", true}, {"beta.msn", false}}},
        {"?ETA.*", {{"beta.msn", false}}},
        {"g*", {{"Gamma.txt", false}}},
        {"noext", {{"noext", false}}},
        {"*.*",
         {{"Alpha.MSN", false},
          {"Gamma.txt", false},
          {"Sub.MSN", true},
          {"beta.msn", false},
          {"noext", false}}},
        {"*.xyz", {}},
        {"missing\\*.msn", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Search(In(c.pattern)), c.expected);
    }
}

TEST_F(FindTest, ForwardSlashesAndRelativePatterns) {
    // A forward-slash separator works as well as a backslash.
    EXPECT_EQ(Search(dir_.Str() + "/*.txt"), (std::vector<Entry>{{"Gamma.txt", false}}));
    // This changes the process's current directory, so the next pattern is resolved relative to
    // the temp dir.
    ASSERT_EQ(platform::SetCurrentDir(dir_.Str().c_str()), 1);
    EXPECT_EQ(Search("*.txt"), (std::vector<Entry>{{"Gamma.txt", false}}));
    // Sub.MSN is empty. Only "." and ".." could match, and Search drops them.
    EXPECT_EQ(Search("Sub.MSN\\*"), std::vector<Entry>{});
}

// In code page 932 "\x95\x5C" is one character whose trail byte has the value of a backslash:
// it is part of the name, never a separator.
TEST_F(FindTest, TrailBytesThatLookLikeBackslashesStayInTheNameIn932) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows reads file names in its own ANSI code page, not the runtime's";
#else
    const std::string name = "\x95\x5C.MSN";
    dir_.WriteFile(name.c_str(), "x");
    ScopedCodePage page(932);
    ASSERT_TRUE(page.ok());
    // The exact name and a wildcard on the same lead byte must both treat 0x5C as that character's
    // trail, leaving the last backslash from In as the only separator.
    EXPECT_EQ(Search(In("\x95\x5C.MSN")), (std::vector<Entry>{{name, false}}));
    EXPECT_EQ(Search(In("\x95\x5C.*")), (std::vector<Entry>{{name, false}}));
#endif
}

// ListFolder calls the callback once per name, with the vector as its context. Its return, stored
// in *complete, is 1 when the folder was read to the end and 0 when it could not be read. Names
// are sorted because OS order varies.
std::vector<std::string> Listed(const std::string& folder, int* complete) {
    std::vector<std::string> names;
    *complete = platform::ListFolder(
        folder.c_str(),
        [](void* context, const char* name) {
            static_cast<std::vector<std::string>*>(context)->push_back(name);
        },
        &names);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FindTest, ListFolderNamesEveryEntryButDotAndDotDot) {
    dir_.MakeDir("Empty");
    int complete = 0;
    EXPECT_EQ(Listed(dir_.Str(), &complete),
              (std::vector<std::string>{"Alpha.MSN", "Empty", "Gamma.txt", "Sub.MSN", "beta.msn",
                                        "noext"}));
    EXPECT_EQ(complete, 1);
    // An empty folder also gives no names but reports 1, which is what tells it apart from an
    // unreadable one.
    EXPECT_EQ(Listed((dir_.path() / "Empty").string(), &complete), std::vector<std::string>{});
    EXPECT_EQ(complete, 1);
    // A missing folder, a plain file and an empty path each count as unreadable: no names and 0.
    for (const std::string& unreadable :
         {(dir_.path() / "missing").string(), (dir_.path() / "noext").string(), std::string()}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(Listed(unreadable, &complete), std::vector<std::string>{});
        EXPECT_EQ(complete, 0);
    }
}

TEST_F(FindTest, PathKindTellsFilesFoldersAndNothing) {
    const struct {
        std::string path;
        int kind;
    } cases[] = {
        {(dir_.path() / "Alpha.MSN").string(), platform::kPathFile},
        {(dir_.path() / "Sub.MSN").string(), platform::kPathFolder},
        {dir_.Str(), platform::kPathFolder},
        {(dir_.path() / "missing").string(), platform::kPathMissing},
        {(dir_.path() / "missing" / "below").string(), platform::kPathMissing},
        {(dir_.path() / "noext" / "below").string(),
         platform::kPathMissing}, // a file, not a folder
        {std::string(), platform::kPathMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::PathKind(c.path.c_str()), c.kind);
    }
    // A null path is accepted and reported as missing.
    EXPECT_EQ(platform::PathKind(nullptr), platform::kPathMissing);
}

TEST(Find, BadArgumentsStartNoSearch) {
    platform::FindData data;
    // Empty and null patterns start no search. FindNext and FindClose accept a null handle,
    // returning 0 and doing nothing.
    EXPECT_EQ(platform::FindFirst("", &data), nullptr);
    EXPECT_EQ(platform::FindFirst(nullptr, &data), nullptr);
    EXPECT_EQ(platform::FindNext(nullptr, &data), 0);
    platform::FindClose(nullptr);
}

// ---- current directory -----------------------------------------------------------------------

TEST(CurrentDir, BackslashesAcceptedAndFailuresReported) {
    TempDir dir;
    dir.MakeDir("one/two");
    ASSERT_EQ(platform::SetCurrentDir(dir.Str().c_str()), 1);
    // A relative path with a backslash separator is resolved from the directory set just before.
    ASSERT_EQ(platform::SetCurrentDir("one\\two"), 1);
    char buffer[1024];
    ASSERT_EQ(platform::GetCurrentDir(buffer, sizeof buffer), 1);
    EXPECT_EQ(std::filesystem::path(buffer).filename().string(), "two");
    // equivalent compares file identity, so a differently spelled path to the same directory still
    // passes, while the name check above pins the last component.
    EXPECT_TRUE(std::filesystem::equivalent(buffer, dir.path() / "one" / "two"));

    EXPECT_EQ(platform::SetCurrentDir("no\\such\\dir"), 0);
    EXPECT_EQ(platform::SetCurrentDir(""), 0);
    EXPECT_EQ(platform::SetCurrentDir(nullptr), 0);
    char tiny[2] = {'x', 'x'};
    // Two bytes cannot hold the path. The call fails but still leaves an empty string in the
    // buffer.
    EXPECT_EQ(platform::GetCurrentDir(tiny, sizeof tiny), 0);
    EXPECT_EQ(tiny[0], 0);
}

// ---- text files ------------------------------------------------------------------------------

TEST(TextFile, LineFeedsReachTheDiskAsCrLf) {
    TempDir dir;
    // On POSIX the backslash is translated as well, since the file must appear as out.ini inside
    // the temp dir.
    const std::string path = dir.Str() + "\\out.ini"; // backslash accepted on every OS
    platform::TextFile* file = platform::TextFileCreate(path.c_str());
    ASSERT_NE(file, nullptr);
    const char first[] = "[S]\nk=v\n";
    EXPECT_EQ(platform::TextFileWrite(file, first, std::strlen(first)), 1);
    // A zero-length write succeeds and adds nothing.
    EXPECT_EQ(platform::TextFileWrite(file, "", 0), 1);
    EXPECT_EQ(platform::TextFileWrite(file, "\n\nend", 5), 1);
    EXPECT_EQ(platform::TextFileClose(file), 1);
    // Every line feed gains a carriage return, consecutive ones included.
    EXPECT_EQ(dir.ReadFile("out.ini"), "[S]\r\nk=v\r\n\r\n\r\nend");
}

// Written in pieces of every size, so that line ends fall on both sides of every boundary of
// what the writer gathers before it hands bytes on.
TEST(TextFile, LongTextsInPiecesOfAnySizeKeepEveryByte) {
    TempDir dir;
    std::string text;
    // Builds about 100 KB of key lines of varying length, with a blank line after every fifth key.
    // The expected bytes are the same text with a carriage return before each line feed.
    for (int i = 0; text.size() < 100000; ++i) {
        text += "Key" + std::to_string(i) + "=" + std::string(static_cast<size_t>(i % 13), 'v');
        text += i % 5 == 0 ? "\n\n" : "\n";
    }
    std::string expected;
    for (char c : text) {
        if (c == '\n') {
            expected += '\r';
        }
        expected += c;
    }
    // Piece sizes range from one byte, through a small odd size and two larger ones, to the whole
    // text in a single write.
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{16385}, text.size()}) {
        SCOPED_TRACE(piece);
        const std::string path = dir.Str() + "/long.ini";
        platform::TextFile* file = platform::TextFileCreate(path.c_str());
        ASSERT_NE(file, nullptr);
        for (size_t at = 0; at < text.size(); at += piece) {
            // The last piece may be shorter than the others.
            const size_t n = std::min(piece, text.size() - at);
            ASSERT_EQ(platform::TextFileWrite(file, text.data() + at, n), 1);
        }
        EXPECT_EQ(platform::TextFileClose(file), 1);
        const std::string written = dir.ReadFile("long.ini");
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected); // not printed: 100 KB either side
    }
}

TEST(TextFile, ReplaceAndRemove) {
    TempDir dir;
    dir.WriteFile("target", "old");
    dir.WriteFile("source", "new");
    const std::string source = dir.Str() + "\\source";
    const std::string target = dir.Str() + "\\target";
    // ReplaceFile moves the source over an existing target: the target gets the source's content
    // and the source name disappears.
    EXPECT_EQ(platform::ReplaceFile(source.c_str(), target.c_str()), 1);
    EXPECT_EQ(dir.ReadFile("target"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "source"));
    // Both calls fail with 0 once their file is gone.
    EXPECT_EQ(platform::ReplaceFile(source.c_str(), target.c_str()), 0); // source is gone
    EXPECT_EQ(platform::RemoveFile(target.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "target"));
    EXPECT_EQ(platform::RemoveFile(target.c_str()), 0);
}

TEST(TextFile, FinalPathFollowsLinksAndRefusesLoopsAndSmallBuffers) {
    TempDir dir;
    dir.WriteFile("plain.ini", "x");
    const std::string plain = dir.Str() + "/plain.ini";
    char out[1024];
    EXPECT_EQ(platform::FinalPath(plain.c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::filesystem::path(out), std::filesystem::path(plain));
    // A buffer exactly as long as the path leaves no room for its NUL, so the call fails rather
    // than truncating.
    EXPECT_EQ(platform::FinalPath(plain.c_str(), out, plain.size()), 0); // no room for the NUL
    std::error_code ec;
    std::filesystem::create_symlink("b.ini", dir.path() / "a.ini", ec);
    std::filesystem::create_symlink("a.ini", dir.path() / "b.ini", ec);
    if (ec) {
        GTEST_SKIP() << "this system does not let the test make symbolic links";
    }
    const std::string loop = dir.Str() + "/a.ini";
    // a.ini and b.ini point at each other, and FinalPath must give up with 0 instead of following
    // them forever.
    EXPECT_EQ(platform::FinalPath(loop.c_str(), out, sizeof out), 0);
}

TEST(TextFile, OpenFailuresGiveNone) {
    TempDir dir;
    const std::string missing = dir.Str() + "\\no-such-dir\\x.ini";
    EXPECT_EQ(platform::TextFileCreate(missing.c_str()), nullptr);
    EXPECT_EQ(platform::TextFileCreate(""), nullptr);
    // Null handles are rejected with 0 by write and close alike.
    EXPECT_EQ(platform::TextFileWrite(nullptr, "x", 1), 0);
    EXPECT_EQ(platform::TextFileClose(nullptr), 0);
}

// The job handed to the child through the void* context of RunWithFileSizeLimit.
struct LimitedWrite {
    std::string path;
    size_t bytes;
};

// In the limited child: 1 when the failure was reported, 2 when the write was taken as done.
int WriteBeyondLimit(void* context) {
    const auto* job = static_cast<const LimitedWrite*>(context);
    // 3 when the file cannot even be created, which neither expected result accepts.
    platform::TextFile* file = platform::TextFileCreate(job->path.c_str());
    if (file == nullptr) {
        return 3;
    }
    const std::string line(job->bytes, 'x');
    const int wrote = platform::TextFileWrite(file, line.data(), line.size());
    const int closed = platform::TextFileClose(file);
    // The failure may surface at the write or only at close, depending on whether the data was
    // still gathered in memory, so either one counts as reported.
    return (wrote == 0 || closed == 0) ? 1 : 2;
}

TEST(TextFile, WriteFailureIsReported) {
    if (FileSizeLimitSupported() == 0) {
        GTEST_SKIP() << "file size limits need fork and setrlimit; not available on Windows";
    }
    TempDir dir;
    const struct {
        const char* name;
        size_t bytes;
    } cases[] = {{"fails at close (buffered)", 100}, {"fails while writing", 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LimitedWrite job{dir.Str() + "/limited.txt", c.bytes};
        // The limit is 16 bytes, and the result is WriteBeyondLimit's return taken from the
        // child's exit status. Both 100 and 100000 bytes must be reported as failures, while 8
        // bytes stay under the limit.
        EXPECT_EQ(RunWithFileSizeLimit(16, WriteBeyondLimit, &job), 1);
        LimitedWrite small{dir.Str() + "/small.txt", 8};
        EXPECT_EQ(RunWithFileSizeLimit(16, WriteBeyondLimit, &small), 2); // within the limit
    }
}

// ---- libraries
// -----------------------------------------------------------------------------------

TEST(Library, OpenFindCallAndClose) {
    // The library is opened by a path relative to the current directory.
    void* library = platform::LibraryOpen("./" MENU_TEST_LIBRARY);
    ASSERT_NE(library, nullptr) << platform::LibraryError();
    void* symbol = platform::LibrarySymbol(library, "PlatformTestAnswer");
    ASSERT_NE(symbol, nullptr) << platform::LibraryError();
    int (*answer)() = nullptr;
    // memcpy moves the address into a function pointer, because converting void* straight to a
    // function pointer is only conditionally supported in C++.
    std::memcpy(&answer, &symbol, sizeof answer);
    EXPECT_EQ(answer(), 42);

    // A missing export gives null and leaves a non-empty message.
    EXPECT_EQ(platform::LibrarySymbol(library, "NoSuchExport"), nullptr);
    EXPECT_GT(std::strlen(platform::LibraryError()), 0u);
    platform::LibraryClose(library);
}

// The code page belongs to the process: a library loaded after it was set (a plug-in, with its
// own copy of this layer) works in it too.
TEST(Library, ALibraryLoadedLaterWorksInTheCodePageSet) {
    // Each round loads the library afresh after setting the code page, first 932 and then the
    // default, so its answer must follow the code page active at load time.
    for (const int codePage : {932, 0}) {
        SCOPED_TRACE(codePage);
        ScopedCodePage page(codePage);
        ASSERT_TRUE(page.ok());
        void* library = platform::LibraryOpen("./" MENU_TEST_LIBRARY);
        ASSERT_NE(library, nullptr) << platform::LibraryError();
        void* symbol = platform::LibrarySymbol(library, "PlatformTestIsLeadByte");
        ASSERT_NE(symbol, nullptr) << platform::LibraryError();
        int (*isLeadByte)(unsigned char) = nullptr;
        std::memcpy(&isLeadByte, &symbol, sizeof isLeadByte);
        // 0x81 leads only under 932, while 'A' never leads.
        EXPECT_EQ(isLeadByte(0x81), codePage == 932 ? 1 : 0);
        EXPECT_EQ(isLeadByte('A'), 0);
        platform::LibraryClose(library);
    }
}

TEST(Library, FailuresCarryAMessage) {
    EXPECT_EQ(platform::LibraryOpen("./no-such-library.bin"), nullptr);
    EXPECT_GT(std::strlen(platform::LibraryError()), 0u);
    // An empty name and a null handle are rejected, and closing a null handle does nothing.
    EXPECT_EQ(platform::LibraryOpen(""), nullptr);
    EXPECT_EQ(platform::LibrarySymbol(nullptr, "x"), nullptr);
    platform::LibraryClose(nullptr);
}

// ---- crash reports ---------------------------------------------------------------------------

TEST(NameCrash, NamesCutToTheBufferAndNeverBeyond) {
    struct NameCase {
        const char* name;
        unsigned long code;
        size_t size;
        const char* expected;
    };
    // Names are cut to fit size - 1 characters plus a NUL. "access violation (0xC0000005)" is 29
    // characters, so size 30 fits it and 29 drops the ")". "SIGSEGV" is 7, so 8 fits and 7 gives
    // "SIGSEG". With size 10, "signal 12345" keeps 9 characters, "signal 12". Size one leaves only
    // the terminator.
    const NameCase cases[] = {
#if defined(_WIN32)
        {"access violation", 0xC0000005ul, 64, "access violation (0xC0000005)"},
        {"stack overflow", 0xC00000FDul, 64, "stack overflow (0xC00000FD)"},
        {"unknown code", 0xE06D7363ul, 64, "exception (0xE06D7363)"},
        {"exact fit", 0xC0000005ul, 30, "access violation (0xC0000005)"},
        {"one short", 0xC0000005ul, 29, "access violation (0xC0000005"},
#else
        {"SIGSEGV", SIGSEGV, 64, "SIGSEGV"},
        {"SIGABRT", SIGABRT, 64, "SIGABRT"},
        {"unknown signal", 42, 64, "signal 42"},
        {"exact fit", SIGSEGV, 8, "SIGSEGV"},
        {"one short", SIGSEGV, 7, "SIGSEG"},
        {"number cut", 12345, 10, "signal 12"},
#endif
        {"size one", 1000, 1, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[80];
        std::memset(buffer, 0x7E, sizeof buffer);
        platform::NameCrash(c.code, buffer, c.size);
        EXPECT_STREQ(buffer, c.expected);
        // Bytes after the terminator must still hold 0x7E.
        for (size_t i = std::strlen(c.expected) + 1; i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], 0x7E) << "byte " << i << " written beyond the name";
        }
    }
    char untouched = 0x7E;
    // Size zero writes nothing, not even a terminator.
    platform::NameCrash(11, &untouched, 0);
    EXPECT_EQ(untouched, 0x7E);
}

#if defined(_WIN32)
// set_difference needs both lists in ascending order. The result holds the ids present only in
// `after`.
std::vector<unsigned long> Added(const std::vector<unsigned long>& before,
                                 const std::vector<unsigned long>& after) {
    std::vector<unsigned long> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    return added;
}

// The thread that reports a stack overflow lives while a report is set, and a report of none
// ends it: a program that takes its report away before it returns has no thread of ours left
// waiting at its exit. Setting a report again starts it again.
TEST(OnCrash, TakingTheReportAwayEndsTheReportsThread) {
    // The report does nothing, because only the thread's lifetime is checked here.
    const auto report = [](const char*, int, void*) {};
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Taken after the trace, which may start a thread of GoogleTest's the first time.
        const std::vector<unsigned long> before = ThreadsOfThisProcess();
        platform::OnCrash(report, nullptr);
        const std::vector<unsigned long> started = Added(before, ThreadsOfThisProcess());
        // Setting a report starts exactly one thread.
        EXPECT_EQ(started.size(), 1u);
        platform::OnCrash(report, nullptr); // a new report, the same thread
        // Replacing the report keeps that same thread rather than adding another.
        EXPECT_EQ(Added(before, ThreadsOfThisProcess()), started);
        platform::OnCrash(nullptr, nullptr);
        // A report of none ends the thread, and the second round then shows a new report starts it
        // again.
        EXPECT_TRUE(Added(before, ThreadsOfThisProcess()).empty());
    }
}
#else
// The handlers run in a forked child (RunChild), which reports through its channel; a child
// that lives on after its fault exits 0, which the tests refuse.
int g_channel = -1;

// Writes through the channel that body stores in g_channel. Handler lambdas capture nothing, so
// they reach the channel only through this global.
void Say(const std::string& text) {
    platform::ChildWrite(g_channel, text.c_str(), text.size());
}

struct CrashRun {
    platform::ChildOutcome outcome;
    std::vector<std::string> lines;
};

// Runs `crash` in a child through RunChild. The function pointer travels as the void* context, and
// body casts it back. Each message Say sends ends in a line feed, and the expected lines come
// without it, so the line callback receives one message per call. If crash returns, body returns 0
// and the child exits 0, which every test here rejects.
CrashRun RunCrashing(void (*crash)()) {
    CrashRun run;
    auto body = [](void* context, int channel) {
        g_channel = channel;
        reinterpret_cast<void (*)()>(context)();
        return 0;
    };
    auto line = [](void* context, const char* text, size_t length) {
        static_cast<CrashRun*>(context)->lines.emplace_back(text, length);
    };
    run.outcome =
        platform::RunChild(body, reinterpret_cast<void*>(crash), nullptr, 0, 60, line, &run);
    return run;
}

// A fault inside the report comes back once, as "again", and then the process dies: no loop.
// (Raised signals the sanitizers leave alone, so the ending is the same in every build.)
TEST(OnCrash, ASecondFaultInTheReportIsReportedOnceThenTheProcessDies) {
    const CrashRun run = RunCrashing([] {
        platform::OnCrash(
            [](const char* what, int again, void*) {
                // again is 0 for the first fault and non-zero for a fault raised while the report
                // itself runs.
                Say(std::string(again != 0 ? "again " : "first ") + what + "\n");
                if (again == 0) {
                    std::raise(SIGILL); // the same fault again, inside its own report
                }
            },
            nullptr);
        // The outcome must be a crash by SIGILL with exactly two lines. A third line would mean
        // the report was re-entered again.
        std::raise(SIGILL);
    });
    EXPECT_EQ(run.outcome.kind, platform::ChildOutcome::kCrashed);
    EXPECT_STREQ(run.outcome.what, "SIGILL");
    EXPECT_EQ(run.lines, (std::vector<std::string>{"first SIGILL", "again SIGILL"}));
}

// The handler that was there before ours runs after the report, as it would have without it.
TEST(OnCrash, TheHandlerThatWasThereBeforeRunsAfterTheReport) {
    const CrashRun run = RunCrashing([] {
        // Installed before OnCrash, so this is the handler that was there first. Exiting with 42
        // shows it ran, and it ran after the report.
        std::signal(SIGFPE, [](int) {
            Say("previous handler\n");
            std::_Exit(42);
        });
        platform::OnCrash(
            [](const char* what, int, void*) { Say(std::string("report ") + what + "\n"); },
            nullptr);
        std::raise(SIGFPE);
    });
    EXPECT_EQ(run.outcome.kind, platform::ChildOutcome::kExited);
    EXPECT_EQ(run.outcome.code, 42);
    EXPECT_EQ(run.lines, (std::vector<std::string>{"report SIGFPE", "previous handler"}));
}

// A report of none leaves the handlers in place but silent: the fault ends the process as before.
TEST(OnCrash, NoReportLeavesTheFaultAsItWas) {
    const CrashRun run = RunCrashing([] {
        platform::OnCrash([](const char*, int, void*) { Say("reported\n"); }, nullptr);
        // Clearing the report keeps the handlers, but abort must still end the child by SIGABRT
        // with nothing said.
        platform::OnCrash(nullptr, nullptr);
        std::abort();
    });
    EXPECT_EQ(run.outcome.kind, platform::ChildOutcome::kCrashed);
    EXPECT_STREQ(run.outcome.what, "SIGABRT");
    EXPECT_TRUE(run.lines.empty());
}
#endif

} // namespace
