// menuhost at a terminal: the program runs on a pseudo-terminal, as it does for a person, and
// the test types at it. POSIX only (the test's terminal is a POSIX pseudo-terminal).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

    // Reads to the end and returns the exit status (-1 when the program did not end by itself).
    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && ReadSome(100)) {
        }
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (waitpid(child_, &status, WNOHANG) == child_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(50 * 1000);
        }
        return -1;
    }

    const std::string& Output() const {
        return output_;
    }

private:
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

} // namespace
