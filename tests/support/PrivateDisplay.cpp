/*
 * Runs an Xvfb child process and learns its display number through a pipe. start() and
 * startScreens() both go through launch(), which first calls stop(), so an object owns at most one
 * server. Only start() changes the environment, and only after a launch that worked. The
 * destructor calls stop() as well, which ends the server and deletes its folder.
 */
#include "support/PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace dmvtest {

namespace {

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execServer(int displayFd, const char* logPath, pid_t parent, char* const* argv)
{
    // A parent gone before prctl took hold would never send the signal.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
        _exit(126);
    const int null = open("/dev/null", O_RDWR);
    const int log = open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || log < 0)
        _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    dup2(log, 2);
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand.
    if (displayFd == 3)
        fcntl(3, F_SETFD, 0);
    else
        dup2(displayFd, 3);
    // Everything else the parent holds (a runner's pipes among them) stays with the parent.
    syscall(SYS_close_range, 4U, ~0U, 0U);
    execvp("Xvfb", argv);
    // _exit skips the exit handlers and buffered output copied from the parent.
    _exit(127);
}

} // namespace

PrivateDisplay::~PrivateDisplay() { stop(); }

// An empty DISPLAY counts as unset; a named one is taken without trying to connect.
bool PrivateDisplay::ensure()
{
    const char* display = std::getenv("DISPLAY");
    return (display && *display) || start();
}

bool PrivateDisplay::start()
{
    if (!launch({"1280x1024x24"}))
        return false;
    setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    setenv("DISPLAY", m_display.c_str(), 1);
    return true;
}

bool PrivateDisplay::startScreens(const std::vector<std::string>& screens) { return launch(screens); }

bool PrivateDisplay::launch(const std::vector<std::string>& screens)
{
    stop();
    // Made before the fork: the child may only exec.
    std::vector<std::string> words{"Xvfb", "-displayfd", "3"};
    for (std::size_t i = 0; i < screens.size(); ++i)
        words.insert(words.end(), {"-screen", std::to_string(i), screens[i]});
    // Several screens as one desktop: Qt then takes Xinerama's heads as its screens.
    if (screens.size() > 1)
        words.insert(words.end(), {"+xinerama", "-extension", "RANDR"});
    words.insert(words.end(), {"-nolisten", "tcp", "-noreset"});
    // These pointers lead into the strings of `words`, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    char dir[] = "/tmp/xvfb.XXXXXX";
    if (!mkdtemp(dir))
        return false;
    m_dir = dir;
    const std::string logPath = m_dir + "/log";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        stop();
        return false;
    }
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0)
        execServer(fds[1], logPath.c_str(), parent, argv.data());
    // With the parent's write end closed, a child that dies gives end of file at once.
    close(fds[1]);
    std::string number;
    if (m_pid > 0) {
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // The ten seconds count anew for each byte; "42" and a newline make the display ":42".
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
    }
    close(fds[0]);
    // Reached after a failed fork, a failed exec or silence. The log is printed before stop()
    // deletes it.
    if (number.empty()) {
        std::ifstream log(logPath);
        std::cerr << "Xvfb did not start" << (log ? ":\n" : "\n") << log.rdbuf();
        stop();
        return false;
    }
    m_display = ":" + number;
    return true;
}

void PrivateDisplay::stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Reaps the child, and makes sure it is gone before its folder is removed.
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    m_display.clear();
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        m_dir.clear();
    }
}

} // namespace dmvtest
