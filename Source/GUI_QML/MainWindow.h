#pragma once

#include <QApplication>
#include <QQuickView>
#include <QString>
#include <QStringList>
#include <QTranslator>

// The Qt application object. A project file handed over by the system (a file-open event,
// or a path on the command line) is imported at once when the editor runs, else kept as
// the project to open at start.
class DMVGuiApplication : public QApplication {
    Q_OBJECT
public:
    DMVGuiApplication(int& argc, char** argv);
    bool event(QEvent* event) override;
    // The command line's file paths, made absolute.
    static QStringList filesOfArguments();
    // Hands the command line's file paths over as file-open events.
    void openFilesOfArguments();
};

// The Qt Quick window showing a QML file of the resources folder.
class QtQuick2ApplicationViewer : public QQuickView {
    Q_OBJECT
public:
    explicit QtQuick2ApplicationViewer(QWindow* parent = nullptr);
    virtual void setMainQmlFile(const QString& file);
    static QString adjustPath(const QString& path);
    void showExpanded();

private:
    QString m_mainQmlFile;
};

namespace qml {

// The one main window: multisampled, no vertical sync, and it never closes by itself; a
// close request only tells the core the user wants to quit.
class DMVDeclarativeView : public QtQuick2ApplicationViewer {
    Q_OBJECT
public:
    DMVDeclarativeView();
    ~DMVDeclarativeView() override;
    static DMVDeclarativeView* instance();

    void setMainQmlFile(const QString& file) override;
    Q_INVOKABLE bool isMinimized() const { return windowState() == Qt::WindowMinimized; }
    Q_INVOKABLE bool isMaximized() const { return windowState() == Qt::WindowMaximized; }
    Q_INVOKABLE void showMinimized() { QWindow::showMinimized(); }
    Q_INVOKABLE void showMaximized() { QWindow::showMaximized(); }
    Q_INVOKABLE void showNormal() { QWindow::showNormal(); }

public slots:
    void update() { QQuickWindow::update(); }

signals:
    void mainQmlFileReloaded();

protected:
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    QString m_mainQmlFile;
};

// Answers the QML interface's translatable texts from the program's localisation table.
class Translator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace qml
