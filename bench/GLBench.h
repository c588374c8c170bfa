#pragma once
// What the GL benchmarks share: a display (a private Xvfb when there is none, started like
// scripts/with-xvfb.sh does), a GL context on an offscreen surface, and the engine set up.
// Qt's GL classes live here; the benchmarks themselves use only GL 1.1 entry points from it.

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine3D/RenderEngine.h"

namespace dmvbench {

class PrivateDisplay {
public:
    // True when a display is there or could be started.
    bool ensure()
    {
        const char* d = std::getenv("DISPLAY");
        if (d && *d)
            return true;
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0)
                dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            stop();
            return false;
        }
        char dir[] = "/tmp/xvfb.XXXXXX";
        if (mkdtemp(dir))
            setenv("XDG_RUNTIME_DIR", dir, 1);
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~PrivateDisplay() { stop(); }

private:
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    pid_t m_pid = -1;
};

// Display, application, current context and initialised engine, or a reason why not.
struct GLSession {
    PrivateDisplay display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<engine3D::RenderEngine> engine;

    bool start(int& argc, char** argv, std::string& why)
    {
        if (!display.ensure()) {
            why = "no display and no Xvfb to start";
            return false;
        }
        app.reset(new QGuiApplication(argc, argv));
        QSurfaceFormat format;
        format.setVersion(2, 1);
        format.setDepthBufferSize(24);
        context.reset(new QOpenGLContext());
        context->setFormat(format);
        surface.reset(new QOffscreenSurface());
        surface->setFormat(format);
        surface->create();
        if (!context->create() || !context->makeCurrent(surface.get())) {
            why = "no GL context";
            return false;
        }
        engine.reset(new engine3D::RenderEngine());
        engine->initialize();
        return true;
    }
    // start(), or false after saying why the program is skipped.
    bool startOrSkip(int& argc, char** argv, const char* program)
    {
        std::string why;
        if (start(argc, argv, why))
            return true;
        std::printf("%s skipped: %s\n", program, why.c_str());
        return false;
    }
};

inline bool smoke() { return std::getenv("DMV_BENCH_SMOKE") != nullptr; }

} // namespace dmvbench
