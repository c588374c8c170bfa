#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/PrivateDisplay.h"

namespace {

bool hasXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// Gone, or a zombie nobody has reaped yet: either way no longer serving.
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Whether the process holds the pipe whose inode is given.
bool holdsPipe(pid_t pid, ino_t inode)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    const std::string wanted = "pipe:[" + std::to_string(inode) + "]";
    bool found = false;
    while (dirent* e = readdir(d)) {
        char target[256] = {};
        const std::string link = dir + "/" + e->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && wanted == target)
            found = true;
    }
    closedir(d);
    return found;
}

// A server left by a failing check is not left running.
struct EndAtExit {
    pid_t pid;
    ~EndAtExit()
    {
        if (pid > 0 && !ended(pid))
            kill(pid, SIGKILL);
    }
};

} // namespace

// A test runner reads a test's output through a pipe until every writer has closed it. The
// private server must hold no end of that pipe, and must end when the test is killed.
TEST(PrivateDisplayTest, TheServerHoldsNoOutputPipeAndDiesWithItsStarter)
{
    if (!hasXvfb())
        GTEST_SKIP() << "no Xvfb";
    int output[2], report[2];
    ASSERT_EQ(pipe(output), 0);
    ASSERT_EQ(pipe(report), 0);
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        close(output[0]);
        close(report[0]);
        dup2(output[1], 1);
        dmvtest::PrivateDisplay display;
        pid_t server = display.start() ? display.serverPid() : -1;
        if (write(report[1], &server, sizeof server) != sizeof server)
            _exit(1);
        pause();
        _exit(0);
    }
    close(output[1]);
    close(report[1]);
    pid_t server = -1;
    ASSERT_EQ(read(report[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    close(report[0]);
    ASSERT_GT(server, 0) << "the server did not start";
    const EndAtExit cleanup{server};
    struct stat pipeStat {};
    ASSERT_EQ(fstat(output[0], &pipeStat), 0);
    EXPECT_FALSE(holdsPipe(server, pipeStat.st_ino));

    kill(starter, SIGKILL);
    waitpid(starter, nullptr, 0);
    // Every writer gone: the reader sees the end at once.
    pollfd p{output[0], POLLIN, 0};
    char c = 0;
    EXPECT_TRUE(poll(&p, 1, 5000) == 1 && read(output[0], &c, 1) == 0) << "a writer of the output is left";
    close(output[0]);
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = ended(server);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the server outlived the process that started it";
}
