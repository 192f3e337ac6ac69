// menuhost at a terminal: the program runs on a pseudo-terminal, as it does for a person, and
// the test types at it: line editing and Tab where the build has the line editor, colour, Ctrl-C
// and Ctrl-D. POSIX only (the test's terminal is a POSIX pseudo-terminal).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A child program on its own pseudo-terminal: what it writes is collected, keys are typed.
class Terminal {
public:
    Terminal(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            return;
        }
        // A terminal of 40 rows and 100 columns, as a person's may be.
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 100;
        ioctl(master_, TIOCSWINSZ, &size);
        const std::string slave = ptsname(master_);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        child_ = fork();
        if (child_ == 0) {
            // A new session whose controlling terminal is the pseudo-terminal.
            setsid();
            const int fd = open(slave.c_str(), O_RDWR);
            if (fd < 0) {
                _exit(126);
            }
            dup2(fd, 0);
            dup2(fd, 1);
            dup2(fd, 2);
            close(master_);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (child_ > 0 && !exited_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Started() const { return master_ >= 0 && child_ > 0; }

    // Keys typed while the line editor reads (the terminal out of canonical mode) reach it as
    // they are. Typed a moment earlier, between two lines, the terminal's own line discipline
    // would take them first: a Ctrl-D there becomes an end of file the editor never sees.
    void Type(const std::string& keys) {
#if defined(MENU_PROMPT_EDITS)
        ASSERT_TRUE(WaitForEditing()) << output_;
#endif
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads until `text` has appeared `times` times in the whole output; false on a timeout or
    // when the program ends first.
    bool WaitFor(const std::string& text, int times = 1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Count(text) < times) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(100)) {
                return Count(text) >= times;
            }
        }
        return true;
    }

    // Ctrl-C typed while the program waits for a line: with the line editor, once it reads keys
    // (Ctrl-C is then a key of its own); with plain input, once the program sleeps in its read
    // with everything typed before taken, so that the interrupt breaks that read off.
    void InterruptTheLine() {
#if defined(MENU_PROMPT_EDITS)
        Type("\x03");
#else
        ASSERT_TRUE(WaitUntil([this] { return InputWaiting() == 0 && State() == 'S'; })) << output_;
        ASSERT_EQ(write(master_, "\x03", 1), 1);
#endif
    }

    // Ctrl-C typed while a step runs: once the line is taken and the terminal is back in its own
    // line mode, where Ctrl-C is the interrupt; done when the program has handled the signal
    // (two signals still pending at once would be one).
    void InterruptTheStep() {
        ASSERT_TRUE(WaitUntil([this] {
            termios modes{};
            return tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) != 0 &&
                   InputWaiting() == 0;
        })) << output_;
        const int echoed = Count("^C");
        ASSERT_EQ(write(master_, "\x03", 1), 1);
        // The terminal echoes "^C" once it has sent the signal.
        ASSERT_TRUE(WaitFor("^C", echoed + 1)) << output_;
        ASSERT_TRUE(WaitUntil([this] { return !InterruptWaits(); })) << output_;
    }

    // Reads to the end and returns the exit status as a shell gives it (128 and the signal for a
    // program a signal ended; -1 when the program did not end by itself).
    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && ReadSome(100)) {
        }
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (waitpid(child_, &status, WNOHANG) == child_) {
                exited_ = true;
                return WIFEXITED(status)     ? WEXITSTATUS(status)
                       : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                             : -1;
            }
            usleep(50 * 1000);
        }
        return -1;
    }

    const std::string& Output() const {
        return output_;
    }

private:
    // Reads what comes while waiting for `ready`; false after 20 s.
    template <typename Ready> bool WaitUntil(Ready ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ready()) {
                return true;
            }
            ReadSome(10);
        }
        return false;
    }
    // The bytes typed that the program has not read yet. (The terminal's side is opened only to
    // ask: kept open, it would keep the terminal from telling that the program has ended.)
    int InputWaiting() const {
        const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
        int waiting = -1;
        if (slave >= 0 && ioctl(slave, FIONREAD, &waiting) != 0) {
            waiting = -1;
        }
        if (slave >= 0) {
            close(slave);
        }
        return waiting;
    }
    // Whether a SIGINT is pending for the program or its handler still runs (the signal blocked
    // meanwhile), as the kernel tells it; false once the program is gone.
    bool InterruptWaits() const {
        std::ifstream status("/proc/" + std::to_string(child_) + "/status");
        unsigned long long masks = 0;
        for (std::string line; std::getline(status, line);) {
            for (const char* field : {"SigPnd:", "ShdPnd:", "SigBlk:"}) {
                if (line.rfind(field, 0) == 0) {
                    masks |= std::stoull(line.substr(std::strlen(field)), nullptr, 16);
                }
            }
        }
        return (masks & (1ull << (SIGINT - 1))) != 0;
    }
    // The program's state as the kernel tells it: 'S' asleep (in a read), 'R' running, ...
    char State() const {
        std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
    }

    // The master side reports the terminal's modes; the editor turns canonical mode off while it
    // reads a line and back on when it has one.
    bool WaitForEditing() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            termios modes{};
            if (tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) == 0) {
                return true;
            }
            ReadSome(10);
        }
        return false;
    }

    int Count(const std::string& text) const {
        int n = 0;
        for (size_t at = output_.find(text); at != std::string::npos;
             at = output_.find(text, at + text.size())) {
            ++n;
        }
        return n;
    }
    // false when the program has closed its side.
    bool ReadSome(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) < 0) {
            return false;
        }
        if ((p.revents & (POLLIN | POLLHUP)) == 0) {
            return true; // nothing yet
        }
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            return false; // EIO: the program ended
        }
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    std::string output_;
};

class PromptTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() /
                ("menuhost-pty-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(home_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    std::vector<std::string> Args() const {
        return {MENUHOST_PROGRAM, "--copy-of", MENU_SAMPLE_GAME_DIR, "--plugins",
                MENU_BUILD_DIR,   "--scratch", home_.string()};
    }
    // A clean environment: a known terminal and a home without anyone's editor settings.
    std::vector<std::string> Env(bool noColor) const {
        std::vector<std::string> env = {"TERM=xterm", "HOME=" + home_.string(), "LANG=C"};
        if (noColor) {
            env.emplace_back("NO_COLOR=1");
        }
        return env;
    }
    fs::path home_;
};

const std::regex kColour("\x1b\\[[0-9;]*m");

TEST_F(PromptTerminalTest, ColourOnATerminalUnlessNoColorAndCtrlDEndsCleanly) {
    for (const bool noColor : {false, true}) {
        SCOPED_TRACE(noColor ? "NO_COLOR=1" : "no NO_COLOR");
        Terminal t(Args(), Env(noColor));
        ASSERT_TRUE(t.Started());
        ASSERT_TRUE(t.WaitFor("> ")) << t.Output();
        t.Type("load Main\r");
        ASSERT_TRUE(t.WaitFor("\"Main Menu\"")) << t.Output();
        ASSERT_TRUE(t.WaitFor("> ", 2)) << t.Output();
        t.Type("\x04"); // Ctrl-D on an empty line
        EXPECT_EQ(t.Wait(), 0) << t.Output();
        const std::string& out = t.Output();
        EXPECT_EQ(std::regex_search(out, kColour), !noColor) << out;
        // The end of input leaves the prompt's line (the terminal may show ^D there); what
        // follows starts on a line of its own and ends with the contract check.
        const size_t prompt = out.rfind("> ");
        ASSERT_NE(prompt, std::string::npos);
        const size_t end = out.find('\n', prompt);
        ASSERT_NE(end, std::string::npos) << out;
        EXPECT_TRUE(std::regex_match(out.substr(prompt + 2, end - prompt - 2),
                                     std::regex("(\\^D|\x1b\\[[0-9;]*[A-Za-z]|\r)*")))
            << out;
        EXPECT_NE(out.find("== contract check: clean", end), std::string::npos) << out;
        EXPECT_EQ(out.find("-- load Main"), std::string::npos) << "typed steps are not echoed";
        EXPECT_EQ(out.find("kept the scratch folder"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(home_)) << "the scratch copy is removed at the end";
}

TEST_F(PromptTerminalTest, LinesCanBeEditedAndRecalled) {
#if !defined(MENU_PROMPT_EDITS)
    GTEST_SKIP() << "this build of menuhost has no line editing (no libedit for its target)";
#else
    Terminal t(Args(), Env(true));
    ASSERT_TRUE(t.Started());
    ASSERT_TRUE(t.WaitFor("> ")) << t.Output();
    // "oad Main", then Ctrl-A (start of line) and the missing "l".
    t.Type("oad Main\x01l\r");
    ASSERT_TRUE(t.WaitFor("\"Main Menu\"")) << t.Output();
    t.Type("leave\r");
    ASSERT_TRUE(t.WaitFor("== no screen loaded")) << t.Output();
    // Up twice: "leave", then "load Main" again. Backspace over a typo in between.
    t.Type("x\x7f\x1b[A\x1b[A\r");
    ASSERT_TRUE(t.WaitFor("\"Main Menu\"", 2)) << t.Output();
    t.Type("quit\r");
    EXPECT_EQ(t.Wait(), 0) << t.Output();
    EXPECT_NE(t.Output().find("== contract check: clean"), std::string::npos) << t.Output();
    EXPECT_EQ(t.Output().find("unknown step"), std::string::npos) << t.Output();
#endif
}

// The scratch copy the program made under `home`, or none.
fs::path ScratchCopyIn(const fs::path& home) {
    for (const auto& entry : fs::directory_iterator(home)) {
        if (entry.is_directory() && entry.path().filename().string().rfind("menuhost-", 0) == 0) {
            return entry.path();
        }
    }
    return fs::path();
}

// Ctrl-C cancels the line being typed and the prompt comes again; twice in a row it ends the
// session: the contract check, the scratch copy removed and said so, and the program ended as
// Ctrl-C ends one (130 in a shell).
TEST_F(PromptTerminalTest, CtrlCCancelsTheLineAndTwiceInARowEndsTheSession) {
    Terminal t(Args(), Env(true));
    ASSERT_TRUE(t.Started());
    ASSERT_TRUE(t.WaitFor("> ")) << t.Output();
    t.Type("load Mai");
    t.InterruptTheLine();
    ASSERT_TRUE(t.WaitFor("(the line is cancelled; Ctrl-C again, quit or Ctrl-D ends the session)"))
        << t.Output();
    ASSERT_TRUE(t.WaitFor("> ", 2)) << t.Output();
    t.Type("load Main\r");
    ASSERT_TRUE(t.WaitFor("\"Main Menu\"")) << t.Output();
    ASSERT_TRUE(t.WaitFor("> ", 3)) << t.Output();
    t.InterruptTheLine();
    ASSERT_TRUE(t.WaitFor("(the line is cancelled", 2)) << t.Output();
    ASSERT_TRUE(t.WaitFor("> ", 4)) << t.Output();
    t.InterruptTheLine();
    EXPECT_EQ(t.Wait(), 128 + SIGINT) << t.Output();
    const std::string& out = t.Output();
    const size_t ended = out.find("menuhost: Ctrl-C twice: the session ends");
    ASSERT_NE(ended, std::string::npos) << out;
    EXPECT_NE(out.find("== contract check: clean", ended), std::string::npos) << out;
    EXPECT_NE(out.find("menuhost: removed the scratch copy ", ended), std::string::npos) << out;
    EXPECT_EQ(out.find("no screen named Mai"), std::string::npos) << "the cancelled line ran";
    EXPECT_TRUE(fs::is_empty(home_)) << "the scratch copy is removed";
}

// Ctrl-C while a step runs ends the session once the step has returned, with the contract
// check; a second one while the step still runs ends the program at once, without the check, and
// leaves the scratch copy as the step left it, saying where it is.
TEST_F(PromptTerminalTest, CtrlCWhileAStepRunsEndsTheSession) {
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "twice while the step runs" : "once while the step runs");
        std::vector<std::string> args = Args();
        args.push_back(std::string("--plugin=portico=") + FAULTY_SLOW_PLUGIN);
        Terminal t(args, Env(true));
        ASSERT_TRUE(t.Started());
        ASSERT_TRUE(t.WaitFor("> ")) << t.Output();
        t.Type("load Main\r");
        ASSERT_TRUE(t.WaitFor("> ", 2)) << t.Output();
        const fs::path copy = ScratchCopyIn(home_);
        ASSERT_FALSE(copy.empty());
        t.Type("key 10\r"); // runs until the game folder holds proceed.txt
        // Its echo first: until the terminal has taken the line in, nothing is waiting to be
        // read, and a Ctrl-C then would throw the line away before the program saw it.
        ASSERT_TRUE(t.WaitFor("key 10")) << t.Output();
        t.InterruptTheStep();
        if (twice) {
            t.InterruptTheStep();
        } else {
            std::ofstream(copy / "proceed.txt") << "go on\n";
        }
        EXPECT_EQ(t.Wait(), 128 + SIGINT) << t.Output();
        const std::string& out = t.Output();
        if (twice) {
            EXPECT_NE(out.find("menuhost: Ctrl-C again while a step still runs: ended at once, "
                               "without the contract check; the scratch copy " +
                               copy.string() + " is left as the step left it"),
                      std::string::npos)
                << out;
            EXPECT_EQ(out.find("contract check:"), std::string::npos) << out;
            EXPECT_TRUE(fs::exists(copy / "menuhost.ini"));
            fs::remove_all(copy);
        } else {
            const size_t ended = out.find("menuhost: Ctrl-C while the step ran: the session ends");
            ASSERT_NE(ended, std::string::npos) << out;
            EXPECT_NE(out.find("== contract check: clean", ended), std::string::npos) << out;
            EXPECT_NE(out.find("menuhost: removed the scratch copy " + copy.string(), ended),
                      std::string::npos)
                << out;
            EXPECT_FALSE(fs::exists(copy));
        }
    }
}

// Tab completes the word being typed: a step, a screen, a row's text (quoted, letter case
// ignored); where it adds nothing, a second Tab lists the choices with what they are.
TEST_F(PromptTerminalTest, TabCompletesStepsScreensIdsAndRows) {
#if !defined(MENU_PROMPT_EDITS)
    GTEST_SKIP() << "this build of menuhost has no line editing (no libedit for its target)";
#else
    Terminal t(Args(), Env(true));
    ASSERT_TRUE(t.Started());
    ASSERT_TRUE(t.WaitFor("> ")) << t.Output();
    t.Type("lo\tSi\t\r"); // load SingleMission
    ASSERT_TRUE(t.WaitFor("== SingleMission  \"Single Mission\"")) << t.Output();
    t.Type("sel\t6 \t\t");
    ASSERT_TRUE(t.WaitFor("1 Year   2 Aircraft   3 Mission Type")) << t.Output();
    t.Type("2 sea\t\r"); // select 6 2 "Sea Hawk"
    ASSERT_TRUE(t.WaitFor("list 6 2 \"Aircraft\": row 4 \"Sea Hawk\" selected")) << t.Output();
    t.Type("pre\t\t\t");
    ASSERT_TRUE(t.WaitFor("1 Back   2 New Mission   3 Load Mission   4 Briefing   5 Fly"))
        << t.Output();
    t.Type("3\r");
    ASSERT_TRUE(t.WaitFor("page 3: sub-menu 7 \"Load Mission\" on screen")) << t.Output();
    t.Type("quit\r");
    EXPECT_EQ(t.Wait(), 0) << t.Output();
    EXPECT_NE(t.Output().find("== contract check: clean"), std::string::npos) << t.Output();
    EXPECT_EQ(t.Output().find("unknown step"), std::string::npos) << t.Output();
#endif
}

} // namespace
