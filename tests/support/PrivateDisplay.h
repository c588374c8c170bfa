#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dmvtest {

// A private Xvfb on a free display (-displayfd lets the server pick it, free of races), for the
// GL test programs and the GL benchmarks. The server dies with the process that started it,
// even one killed by a test runner's timeout, and holds none of that process's descriptors, so
// a runner reading the process's output never waits on a leftover server.
class PrivateDisplay {
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay();

    // Starts a server and points DISPLAY and XDG_RUNTIME_DIR at it; false (with the server's
    // own messages on stderr) when none could be started.
    bool start();
    // A server with these screens ("WxHxDepth", the first the primary) beside the one DISPLAY
    // names, which stays as it is; several make one desktop of overlapping heads.
    bool startScreens(const std::vector<std::string>& screens);
    // ":N" while a server of this object runs.
    const std::string& display() const { return m_display; }
    // The display already named by DISPLAY, else start().
    bool ensure();
    // Ends the server this object started and removes its folder; nothing otherwise.
    void stop();
    // The server's process, -1 when this object runs none.
    pid_t serverPid() const { return m_pid; }

private:
    bool launch(const std::vector<std::string>& screens);

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_dir;
};

} // namespace dmvtest
