#pragma once
// The real program run by tests and benchmarks in a folder tree of its own, on the display
// of the caller: its own home, and an interface file the caller chooses.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QVector>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

#include "Core/Presentation/Settings.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

namespace dmvtest {

// One run of the program in a folder tree of its own: its binary beside a resources folder
// whose interface file the test chooses, and a home of its own.
class ProgramSession {
public:
    enum class Interface { Real, Probe, Missing, Broken };

    explicit ProgramSession(Interface kind, const QByteArray& probe = QByteArray())
    {
        const QString root = m_dir.path();
        QDir().mkpath(root + "/app/bin");
        QDir().mkpath(root + "/app/Resources/qml");
        QDir().mkpath(root + "/home/tmp");
        const QString binary = QCoreApplication::applicationDirPath() + "/../bin/domovia";
        m_binary = root + "/app/bin/domovia";
        // A copy: the program finds its resources beside its own, resolved, path.
        if (!QFile::copy(binary, m_binary))
            report("the program to be placed", "no copy of " + binary + " at " + m_binary);
        QFile::setPermissions(m_binary, QFileDevice::ExeOwner | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QDir resources(QString::fromStdString(dmvtest::sourcePath("Resources")));
        for (const QString& entry : resources.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot))
            if (entry != "qml")
                QFile::link(resources.absoluteFilePath(entry), root + "/app/Resources/" + entry);
        const QString loader = root + "/app/Resources/qml/MainLoader.qml";
        if (kind == Interface::Real) {
            const QDir screens(resources.absoluteFilePath("qml"));
            for (const QString& file : screens.entryList(QDir::Files))
                QFile::copy(screens.absoluteFilePath(file), root + "/app/Resources/qml/" + file);
        }
        else if (kind != Interface::Missing)
            write(loader, kind == Interface::Probe ? probe : QByteArray("import QtQuick 2.15\nItem {"));
    }

    // The program where an installation put it, with its own resources; only the home is
    // the session's.
    struct Installed {
        QString binary;
    };
    explicit ProgramSession(const Installed& installed) : m_binary(installed.binary)
    {
        QDir().mkpath(home() + "/tmp");
    }

    // The folder the session's files live in.
    QString root() const { return m_dir.path(); }

    ~ProgramSession()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString home() const { return m_dir.path() + "/home"; }
    QString dataFolder() const { return home() + "/data/Velmor Interactive/Domovia"; }

    // The folders of the library's projects.
    QStringList projectFolders() const
    {
        return QDir(dataFolder() + "/projects").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // The scene file of the library's largest project (the default house once laid down); empty
    // when there is none.
    QString largestProjectScene() const
    {
        QString scene;
        const QDir projects(dataFolder() + "/projects");
        for (const QString& folder : projectFolders()) {
            const QFileInfo file(projects.filePath(folder + "/project.proto"));
            if (file.exists() && (scene.isEmpty() || file.size() > QFileInfo(scene).size()))
                scene = file.filePath();
        }
        return scene;
    }
    // The scene file of the one project that was not there before; empty when there is none.
    QString newProjectScene(const QStringList& before) const
    {
        for (const QString& folder : projectFolders())
            if (!before.contains(folder))
                return dataFolder() + "/projects/" + folder + "/project.proto";
        return QString();
    }

    // Starts the program with these arguments and extra environment variables.
    void start(const QStringList& arguments = QStringList(), const QProcessEnvironment& extra = QProcessEnvironment())
    {
        m_process.setProcessEnvironment(environment(extra));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(m_binary, arguments);
        m_started = m_process.waitForStarted(dmvtest::scaled(10000));
        if (!m_started)
            report("the program to start", m_binary + ": " + m_process.errorString());
    }

    // One more start of the program in the same home while the first may still run, waited for
    // until it ends: its exit code (-1 when it did not end in time) and what it wrote.
    struct Run {
        int exitCode = -1;
        QString output;
    };
    Run startAnother(const QStringList& arguments, int timeoutMs = 20000)
    {
        QProcess another;
        another.setProcessEnvironment(environment(QProcessEnvironment()));
        another.setProcessChannelMode(QProcess::MergedChannels);
        another.start(m_binary, arguments);
        Run run;
        if (!another.waitForFinished(dmvtest::scaled(timeoutMs))) {
            another.kill();
            another.waitForFinished(5000);
        } else if (another.exitStatus() == QProcess::NormalExit) {
            run.exitCode = another.exitCode();
        }
        run.output = QString::fromUtf8(another.readAll());
        return run;
    }

    // The X window of the program, 0 when none appears. Asked again until it does: a search
    // can end early when a window it looks at goes meanwhile.
    unsigned long window()
    {
        unsigned long found = 0;
        bool ended = false;
        dmvtest::waitFor([&] {
            QStringList search{"5", "xdotool", "search", "--sync"};
            // This program's own: the window of one that ended a moment ago can still be listed
            // by a starved X server, and a close sent there would reach nobody.
            if (m_started && pid() > 0)
                search << "--all" << "--pid" << QString::number(pid());
            search << "--name" << "^Domovia$";
            const QString out = run("timeout", search);
            found = out.split('\n', Qt::SkipEmptyParts).value(0).toULong();
            // A program this session started and that has ended shows no window any more.
            ended = found == 0 && m_started && !running();
            return found != 0 || ended;
        }, 20000);
        if (found == 0)
            report("the program's window", ended ? QStringLiteral("the program ended: ") + output().right(2000)
                                                 : QStringLiteral("none"));
        return found;
    }

    // Starts the program (again, in the same home) and waits until the project it opens has
    // loaded and the busy cover is gone; its window, 0 when that did not happen in time.
    unsigned long startWithProject(int timeoutMs = 30000)
    {
        const int loaded = output().count("Project loaded");
        start();
        const unsigned long found = window();
        if (found == 0 || !dmvtest::waitFor([&] { return output().count("Project loaded") > loaded; }, timeoutMs) ||
            !waitForControlGone("busyCover", timeoutMs))
            return 0;
        return found;
    }

    QString run(const QString& program, const QStringList& arguments)
    {
        // A machine short of processes or memory can refuse a start for a moment; a lost
        // xdotool call would read as the program ignoring the input.
        for (int attempt = 0;; ++attempt) {
            QProcess p;
            p.start(program, arguments);
            if (p.waitForStarted(dmvtest::scaled(10000))) {
                p.waitForFinished(dmvtest::scaled(30000));
                return QString::fromUtf8(p.readAllStandardOutput());
            }
            if (attempt == 4) {
                report(program + " to start", p.errorString());
                return {};
            }
            QThread::msleep(200 << attempt);
        }
    }

    void close(unsigned long window)
    {
        run("python3", {QString::fromStdString(dmvtest::sourcePath("tests/GUI_QML/x11_close.py")),
                        QString::number(window)});
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }

    // Waits for the end; the exit code, -1 when it did not end.
    int finish(int timeoutMs = 20000)
    {
        if (!m_process.waitForFinished(dmvtest::scaled(timeoutMs))) {
            report("the program to end", QStringLiteral("still running after %1 ms").arg(dmvtest::scaled(timeoutMs)));
            return -1;
        }
        m_output += QString::fromUtf8(m_process.readAll());
        if (m_process.exitStatus() == QProcess::NormalExit)
            return m_process.exitCode();
        // Qt gives the signal that ended it as its code.
        report("the program to end by itself", QStringLiteral("it ended by signal %1").arg(m_process.exitCode()));
        return -1;
    }

    // Drains what the program wrote so far.
    QString output()
    {
        // What is still in the pipe too: without an event loop nothing else takes it in.
        while (running() && m_process.waitForReadyRead(0)) {
        }
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

    QImage screenshot()
    {
        const QString file = m_dir.path() + "/shot.png";
        QFile::remove(file); // a shot that failed must not pass for the one before
        run("import", {"-window", "root", file});
        return QImage(file);
    }

    // A screenshot saved at the path for a look afterwards, taken once it shows what was asked
    // for (or the last one after the seconds): the window may take a few frames on a loaded
    // machine, a switch of view many more.
    template <typename Shows>
    QImage screenshotWhen(const QString& path, Shows shows, int seconds)
    {
        QImage image = screenshot();
        image.save(path);
        for (int i = 0; i < dmvtest::scaled(seconds * 4) && !shows(image); ++i) {
            QThread::msleep(250);
            image = screenshot();
            image.save(path);
        }
        return image;
    }

    // A control of the interface as the program's lookup finds it by its objectName: where it
    // stands in the window's pixels (a null rectangle while none is shown) and whether it takes
    // clicks.
    struct Control {
        QRect rect;
        bool enabled = false;
        // Whether the program answered at all: one busy building a frame answers nothing.
        bool answered = false;
        bool shown() const { return !rect.isNull(); }
        QPoint centre() const { return rect.center(); }
    };

    // Where the program's lookup listens (see the program's session probe).
    QString probePath() const { return m_dir.path() + "/probe"; }

    // One request to the lookup, its one-line answer; "" while the program does not answer.
    QString ask(const QString& request)
    {
        QLocalSocket socket;
        socket.connectToServer(probePath());
        if (!socket.waitForConnected(dmvtest::scaled(2000)))
            return QString();
        socket.write((request + '\n').toUtf8());
        QByteArray line;
        while (!line.endsWith('\n') && socket.waitForReadyRead(dmvtest::scaled(10000)))
            line += socket.readAll();
        return QString::fromUtf8(line).trimmed();
    }

    // The nth (from 0) shown control of that name, in the order of the window's item tree.
    Control control(const QString& name, int index = 0)
    {
        const QString answer = ask(QStringLiteral("item %1 %2").arg(name).arg(index));
        const QStringList words = answer.split(' ');
        Control found;
        if (words.size() == 5)
            found = {QRect(words[0].toInt(), words[1].toInt(), words[2].toInt(), words[3].toInt()), words[4] == "1"};
        found.answered = !answer.isEmpty();
        return found;
    }

    // The control's property as text ("" without such a control or property).
    QString property(const QString& name, const QString& property)
    {
        const QString value = ask(QStringLiteral("property %1 %2").arg(name, property));
        return value == QLatin1String("none") ? QString() : value;
    }

    // The control once it shows (and takes clicks, unless told otherwise); not shown when it
    // did not in time.
    Control waitForControl(const QString& name, int timeoutMs = 20000, int index = 0, bool enabled = true)
    {
        Control found;
        const bool ready = dmvtest::waitFor([&] {
            found = control(name, index);
            return found.shown() && (found.enabled || !enabled);
        }, timeoutMs);
        if (!ready) {
            report(QStringLiteral("%1 #%2 to show%3").arg(name).arg(index).arg(enabled ? " enabled" : ""), describe(found));
            showStacksIfSilent(found);
        }
        return ready ? found : Control();
    }

    // Until the control is gone from the window (or the time is up); true when it went: the
    // program said so, or ended.
    bool waitForControlGone(const QString& name, int timeoutMs = 20000)
    {
        Control last;
        const bool gone = dmvtest::waitFor([&] {
            last = control(name);
            return !last.shown() && (last.answered || !running());
        }, timeoutMs);
        if (!gone) {
            report(name + " to go", describe(last));
            showStacksIfSilent(last);
        }
        return gone;
    }

    // Until the control's property reads the value; true when it did in time.
    bool waitForProperty(const QString& name, const QString& key, const QString& value, int timeoutMs = 20000)
    {
        QString last;
        const bool read = dmvtest::waitFor([&] {
            last = property(name, key);
            return last == value;
        }, timeoutMs);
        if (!read)
            report(QStringLiteral("%1.%2 to read \"%3\"").arg(name, key, value), QStringLiteral("\"%1\"").arg(last));
        return read;
    }

    // A left click in the middle of the control once it shows, takes clicks and stands still (a
    // panel just opened may still be laid out); false when it never did.
    bool click(unsigned long window, const QString& name, int index = 0)
    {
        Control target;
        const bool settled = dmvtest::waitFor([&] {
            const Control before = control(name, index);
            QThread::msleep(50);
            target = control(name, index);
            return target.shown() && target.enabled && target.rect == before.rect;
        }, 20000);
        if (!settled) {
            report(QStringLiteral("%1 #%2 to show enabled and still, to click it").arg(name).arg(index), describe(target));
            showStacksIfSilent(target);
            return false;
        }
        run("xdotool", {"mousemove", "--window", QString::number(window), QString::number(target.centre().x()),
                        QString::number(target.centre().y()), "click", "1"});
        return true;
    }

    // A pressed pointer moved as a hand moves it: slowly off the press point (a drag begins
    // where the pointer is once it has moved far enough), then in strides.
    void drag(unsigned long window, const QPoint& from, const QPoint& to, int steps = 8)
    {
        const QString id = QString::number(window);
        QStringList args{"mousemove", "--window", id, QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
        const auto moveTo = [&](const QPointF& p) {
            args << "sleep" << "0.05" << "mousemove" << "--window" << id << QString::number(qRound(p.x()))
                 << QString::number(qRound(p.y()));
        };
        const QPointF a(from), b(to);
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        for (double d = 2; d <= 12 && d < length; d += 2)
            moveTo(a + (b - a) * (d / length));
        for (int step = 1; step <= steps; ++step)
            moveTo(a + (b - a) * (double(step) / steps));
        args << "sleep" << "0.25" << "mouseup" << "1";
        run("xdotool", args);
    }

    // The text typed into the text field of that name, over what it held; false when the field
    // never showed, never took the keyboard or did not take the text.
    bool typeInto(unsigned long window, const QString& name, const QString& text)
    {
        if (!click(window, name))
            return false;
        // Typed again over what landed: a letter off the keyboard's map can be lost on the way
        // (xdotool lends it a key code of its own, which the program may not have learnt yet),
        // and on a starved machine a whole run of keys was once seen to type nothing.
        for (int attempt = 0; attempt < 4; ++attempt)
            if (typeKeys(window, name, text) && waitForProperty(name, "text", text))
                return true;
        return false;
    }

    // The text typed, over what the field held, once the field has the keyboard (a click or a
    // button gives it focus, which a loaded program takes a while to hand over); false when it
    // never had it. Keys sent earlier would reach whatever held the focus before.
    bool typeKeys(unsigned long window, const QString& name, const QString& text)
    {
        if (!waitForProperty(name, "activeFocus", "true"))
            return false;
        mapKeysOf(text);
        const QString id = QString::number(window);
        run("xdotool", {"key", "--window", id, "ctrl+a"});
        run("xdotool", {"type", "--window", id, "--delay", "20", text});
        return true;
    }

    // The path typed into the program's file dialog of that title, once it shows and has the
    // keyboard, and the choice made; false when no such dialog showed.
    bool pickInFileDialog(const QString& title, const QString& path)
    {
        const QString found = run("timeout", {"20", "xdotool", "search", "--sync", "--name", "^" + title + "$"});
        const QString id = found.split('\n', Qt::SkipEmptyParts).value(0);
        if (id.isEmpty()) {
            report("the file dialog \"" + title + "\"", QStringLiteral("none"));
            return false;
        }
        run("xdotool", {"windowfocus", "--sync", id});
        mapKeysOf(path);
        // To the focus, not sent to the window: the name field's completer list takes keys too.
        run("xdotool", {"type", "--delay", "20", path});
        run("xdotool", {"key", "Return"});
        return true;
    }

    // Keys sent to the control once it has the keyboard; false when it never had it.
    bool keysTo(unsigned long window, const QString& name, const QStringList& keys)
    {
        if (!waitForProperty(name, "activeFocus", "true"))
            return false;
        run("xdotool", QStringList{"key", "--window", QString::number(window)} + keys);
        return true;
    }

    // Until two screenshots a little apart agree (six seconds at most unless told): the window
    // has settled after a start or a change of view. The last screenshot.
    QImage settle(int seconds = 6)
    {
        QImage last = screenshot();
        for (int i = 0; i < dmvtest::scaled(seconds * 10 / 3); ++i) {
            QThread::msleep(300);
            const QImage now = screenshot();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }

    // Starts the program on its library and waits for the project it opens to show, the busy
    // cover gone and the window settled; its window, 0 when it does not show.
    unsigned long startOnProject()
    {
        start();
        const unsigned long id = window();
        if (id == 0 || !dmvtest::waitFor([&] { return output().contains("Project loaded"); }, 30000) ||
            !waitForControlGone("busyCover"))
            return 0;
        settle();
        return id;
    }

    // "3D" pressed until the tool bar drops the plan's tools; false when the view did not go.
    bool switchTo3D(unsigned long window)
    {
        // A click the start-up's busy cover took is given again, once.
        for (int attempt = 0; attempt < 2; ++attempt)
            if (click(window, "viewButton") && waitForControlGone("wallTool", 30000))
                return true;
        return false;
    }

    // Closes the window as a user does; true when the program then ended with 0 and its
    // interface reported no error (the output tells otherwise).
    bool endsCleanly(unsigned long window, int timeoutMs = 20000)
    {
        close(window);
        // A request the program never saw (the X call lost on a starved machine) is made once
        // more; one it saw and did not act on still fails below.
        const auto seen = [&] { return !running() || output().contains("The window was asked to close"); };
        if (!dmvtest::waitFor(seen, timeoutMs / 4)) {
            report("the program to take the close request", "no sign of it: asked once more");
            close(window);
        }
        return finish(timeoutMs) == 0 && !output().contains(".qml:");
    }

    // The settings file as the program reads it, handed to use; what use returns (false
    // too when the file could not be read and must be).
    template <typename Use>
    bool withSettings(bool mustExist, Use use) const
    {
        class Running : public core::SettingsHost {
        public:
            bool isApplicationInitialized() const override { return true; }
            bool isGraphicalQualityAvailable(int) const override { return true; }
            bool isCELShadingAvailable(int) const override { return true; }
            int maxShadowCount() const override { return 8; }
        } host;
        QDir().mkpath(dataFolder());
        core::Settings settings;
        settings.setHost(&host);
        const bool read = settings.loadFile((dataFolder() + "/settings.proto").toStdString());
        return (read || !mustExist) && use(settings);
    }

    // Settings written the way the program writes them, before it starts; false when they
    // could not be.
    bool storeWindow(int x, int y, int width, int height, bool maximized, bool fullscreen) const
    {
        return withSettings(false, [&](core::Settings& settings) {
            settings.setWindowX(x);
            settings.setWindowY(y);
            settings.setWindowWidth(width);
            settings.setWindowHeight(height);
            settings.setWindowMaximized(maximized);
            settings.setWindowFullscreen(fullscreen);
            return settings.save();
        });
    }

    // What the program runs in: the session's own home and folders.
    QProcessEnvironment environment(const QProcessEnvironment& extra) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert("HOME", home());
        env.insert("XDG_DATA_HOME", home() + "/data");
        env.insert("XDG_CONFIG_HOME", home() + "/config");
        env.insert("TMPDIR", home() + "/tmp");
        env.insert("DOMOVIA_SESSION_PROBE", probePath());
        return env;
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

private:
    // What a step waited for and the last it saw, where the test's output shows it.
    static void report(const QString& waitedFor, const QString& saw)
    {
        std::fprintf(stderr, "[session] waited for %s; last saw %s\n", waitedFor.toUtf8().constData(),
                     saw.toUtf8().constData());
    }
    // A program that answers nothing for the whole of a wait is stuck or starved: where its
    // threads stand tells which. Once a session, as the stacks are long.
    void showStacksIfSilent(const Control& last)
    {
        if (last.answered || !running() || m_stacksShown)
            return;
        m_stacksShown = true;
        const QString stacks
            = run("gdb", {"-p", QString::number(pid()), "-batch", "-nx", "-ex", "thread apply all bt 30"});
        std::fprintf(stderr, "[session] where the silent program stands:\n%s\n", stacks.toUtf8().constData());
    }
    static QString describe(const Control& c)
    {
        if (!c.answered)
            return QStringLiteral("no answer from the program");
        if (!c.shown())
            return QStringLiteral("it not shown");
        return QStringLiteral("it at %1,%2 %3x%4, %5")
            .arg(c.rect.x())
            .arg(c.rect.y())
            .arg(c.rect.width())
            .arg(c.rect.height())
            .arg(c.enabled ? "enabled" : "disabled");
    }

    // Letters the keyboard map lacks get keys of their own for good. Left to xdotool, such a
    // letter borrows a spare key only while it is typed, and a program that reads the key late
    // (a loaded machine) reads it with the map already put back: another letter or none.
    void mapKeysOf(const QString& text)
    {
        static QSet<uint> mapped; // the display is the test process's own
        QVector<uint> missing;
        for (const uint code : text.toUcs4())
            if ((code < 0x20 || code > 0x7e) && !mapped.contains(code) && !missing.contains(code))
                missing << code;
        if (missing.isEmpty())
            return;
        QVector<int> free;
        for (const QString& line : run("xmodmap", {"-pke"}).split('\n')) {
            const QStringList words = line.simplified().split(' ');
            if (words.size() == 3 && words[0] == QLatin1String("keycode") && words[2] == QLatin1String("="))
                free << words[1].toInt();
        }
        QStringList expressions;
        for (const uint code : missing) {
            if (free.isEmpty()) {
                report("a spare key", QStringLiteral("none left for U+%1").arg(code, 4, 16, QChar('0')));
                break;
            }
            expressions << "-e" << QStringLiteral("keycode %1 = U%2").arg(free.takeLast()).arg(code, 4, 16, QChar('0'));
            mapped.insert(code);
        }
        run("xmodmap", expressions);
    }

    QTemporaryDir m_dir;
    QString m_binary;
    QProcess m_process;
    bool m_stacksShown = false;
    QString m_output;
    bool m_started = false;
};

} // namespace dmvtest
