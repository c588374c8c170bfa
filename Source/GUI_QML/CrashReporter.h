#pragma once

namespace qml {

// Start-up of crash reporting. On this platform crashes are caught by the logger's crash
// lock, so the start only notes that reporting is on.
class CrashReporter {
public:
    void checkCrashes();
    bool started() const { return m_started; }

private:
    bool m_started = false;
};

} // namespace qml
