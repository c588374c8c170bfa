#pragma once

#include <QObject>

class QSocketNotifier;

namespace qml {

// A session that ends (logout, shutdown) or a terminal's Ctrl+C asks the program to stop with a
// signal: it is turned into the window's own close request, so the project, its picture and the
// settings are saved and the crash lock goes, as when the user closes the window. A second
// signal while that runs ends the program at once.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the signals could not be caught; the program then keeps the system's default.
    bool installed() const { return m_notifier != nullptr; }

private:
    void onSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace qml
