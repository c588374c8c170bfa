// The interface's own QML files: each one compiles against the registered types, reads only
// members the program's objects have, every text it shows has its English and French
// translations, and a screen speaks the language the localizer reads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

#include <map>
#include <memory>

#include "Core/Presentation/Localizer.h"
#include "Core/Tools/ContextFields.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/CameraManagerWrapper.h"
#include "GUI_QML/CrashReportWrapper.h"
#include "GUI_QML/LocalizerWrapper.h"
#include "GUI_QML/MainWindow.h"
#include "GUI_QML/OnlineDatabaseWrapper.h"
#include "GUI_QML/PrintPreviewWrapper.h"
#include "GUI_QML/PrintableObjExporterWrapper.h"
#include "GUI_QML/ProjectManagerWrapper.h"
#include "GUI_QML/SharingWrapper.h"
#include "GUI_QML/SkinManagerWrapper.h"
#include "GUI_QML/StartupSequence.h"
#include "GUI_QML/SyncWrapper.h"
#include "GUI_QML/TextureImportWrapper.h"
#include "GUI_QML/WebViewWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "GUI_QML/Theme.h"
#include "support/TestSupport.h"

namespace {

// Checks the interface's QML in two ways: as text scanned with regular expressions, and as
// components that a QQmlEngine compiles or creates. The tests that walk the folder also demand a
// minimum count of files, uses or keys, because a wrong folder or a pattern that no longer matches
// would otherwise pass with nothing checked. The tests that use the engine call registerQmlTypes()
// first, so each can run alone. Two of them touch state shared by the whole process, the installed
// translator and the Theme singleton, and put it back before their local objects go away.
QString qmlFolder() { return QString::fromStdString(dmvtest::sourcePath("Resources/qml")); }

// A file that cannot be opened gives the same empty string as an empty file, so callers notice a
// bad path only through their own counts or through translations that do not come out.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Only compilation is tested here: no object is created, so an error that shows up when a binding
// runs is not seen by this test.
TEST(InterfaceFiles, EveryFileCompilesAgainstTheRegisteredTypes)
{
    qml::registerQmlTypes();
    QQmlEngine engine;
    const QStringList files = QDir(qmlFolder()).entryList({"*.qml"}, QDir::Files);
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        // The file's own URL is the base for resolving the sibling types it uses. A local file is
        // loaded at once, so isReady() can be asked on the next line.
        QQmlComponent component(&engine, QUrl::fromLocalFile(qmlFolder() + "/" + name));
        EXPECT_TRUE(component.isReady()) << name.toStdString() << ": " << component.errorString().toStdString();
    }
}

// The objects the program hands to every file by name ("settings" is left out: the web view has
// settings of its own).
const std::map<QString, const QMetaObject*>& contextObjects()
{
    // The keys must be the exact names the QML uses, and plain words, since they are also joined
    // into a regular expression below. An object missing from this map is simply not checked.
    static const std::map<QString, const QMetaObject*> objects = {
        {"application", &qml::ApplicationWrapper::staticMetaObject},
        {"sharing", &qml::SharingWrapper::staticMetaObject},
        {"sync", &qml::SyncWrapper::staticMetaObject},
        {"crashReport", &qml::CrashReportWrapper::staticMetaObject},
        {"webView", &qml::WebViewWrapper::staticMetaObject},
        {"startup", &qml::StartupSequence::staticMetaObject},
        {"projectManager", &qml::ProjectManagerWrapper::staticMetaObject},
        {"printableObjExporter", &qml::PrintableObjExporterWrapper::staticMetaObject},
        {"printPreview", &qml::PrintPreviewWrapper::staticMetaObject},
        {"skinManager", &qml::SkinManagerWrapper::staticMetaObject},
        {"localizer", &qml::LocalizerWrapper::staticMetaObject},
        {"cameraManager", &qml::CameraManagerWrapper::staticMetaObject},
        {"onlineDatabase", &qml::OnlineDatabaseWrapper::staticMetaObject},
        {"textureImporter", &qml::TextureImportWrapper::staticMetaObject},
    };
    return objects;
}

// Matches by bare name, because QML text gives no argument types. Inherited properties and methods
// count too, so a use of QObject's own members passes.
bool hasMember(const QMetaObject& object, const QString& name)
{
    if (object.indexOfProperty(name.toUtf8().constData()) >= 0)
        return true;
    for (int i = 0; i < object.methodCount(); ++i)
        if (QString::fromLatin1(object.method(i).name()) == name)
            return true;
    return false;
}

// Stricter than hasMember: a slot or invokable of the same name is not enough, since a Connections
// handler can only be attached to a signal.
bool hasSignal(const QMetaObject& object, const QString& name)
{
    for (int i = 0; i < object.methodCount(); ++i)
        if (object.method(i).methodType() == QMetaMethod::Signal && QString::fromLatin1(object.method(i).name()) == name)
            return true;
    return false;
}

// A member an object lacks reads as undefined without a word in the log: a binding then shows
// the wrong state, a handler never runs.
TEST(InterfaceFiles, EveryMemberAFileReadsOfTheProgramsObjectsExists)
{
    QStringList names;
    for (const auto& object : contextObjects())
        names << object.first;
    const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/|(^|[^:\"\\w])//[^\\n]*"),
                                     QRegularExpression::DotMatchesEverythingOption);
    // Captures the object and the first member after it: "sync.busy" gives "sync" and "busy". The
    // lookbehind rejects "root.sync.busy" and "mysync.busy", where the word is not the context
    // object. In a longer chain only the first member is checked.
    const QRegularExpression use(QStringLiteral("(?<![\\w.])(%1)\\.(\\w+)").arg(names.join('|')));
    const QRegularExpression target(QStringLiteral("target:\\s*([^\\n]*)"));
    // Only the "function onName(" form of handler is recognised, so a handler written "onName:" is
    // not counted or checked.
    const QRegularExpression handler(QStringLiteral("function\\s+on([A-Z]\\w*)\\s*\\("));
    // Bare names only: a word after a dot or directly before a parenthesis is a member or a call,
    // not an object.
    const QRegularExpression word(QStringLiteral("(?<![\\w.])\\w+(?![\\w(])"));
    int uses = 0;
    int handlers = 0;
    for (const QString& file : QDir(qmlFolder()).entryList({"*.qml"}, QDir::Files)) {
        const QString text = readText(qmlFolder() + "/" + file).replace(comment, QStringLiteral("\\1"));
        for (auto it = use.globalMatch(text); it.hasNext(); ++uses) {
            const QRegularExpressionMatch m = it.next();
            EXPECT_TRUE(hasMember(*contextObjects().at(m.captured(1)), m.captured(2)))
                << file.toStdString() << ": " << m.captured(0).toStdString();
        }
        // A Connections block on one of the objects: each handler answers one of its signals.
        for (int at = text.indexOf("Connections {"); at >= 0; at = text.indexOf("Connections {", at + 1)) {
            // Offset 12 is the opening brace of "Connections {", so the first step raises depth to
            // 1 and the loop stops at the brace that brings it back to 0. Nested handler bodies
            // stay inside: "{ { } }" goes 1, 2, 1, 0.
            int depth = 0;
            int end = at + 12;
            for (; end < text.size(); ++end) {
                if (text.at(end) == '{')
                    ++depth;
                else if (text.at(end) == '}' && --depth == 0)
                    break;
            }
            const QString block = text.mid(at, end - at);
            const QString expression = target.match(block).captured(1);
            const QMetaObject* object = nullptr;
            // The target may be a conditional such as "ready ? sync : null", so every bare word is
            // looked up. "ready" and "null" are not in the map, and "sync" is kept; with several
            // matches the last one wins.
            for (auto it = word.globalMatch(expression); it.hasNext();) {
                const auto found = contextObjects().find(it.next().captured(0));
                if (found != contextObjects().end())
                    object = found->second;
            }
            // The target is some other QML item, whose signals are not known here.
            if (!object)
                continue;
            for (auto it = handler.globalMatch(block); it.hasNext(); ++handlers) {
                QString signal = it.next().captured(1);
                // QML capitalises the signal's first letter after "on": "onBusyChanged" is
                // captured as "BusyChanged" and becomes "busyChanged". The pattern demands at
                // least one letter, so index 0 exists.
                signal[0] = signal.at(0).toLower();
                EXPECT_TRUE(hasSignal(*object, signal)) << file.toStdString() << ": " << expression.toStdString()
                                                        << " has no signal " << signal.toStdString();
            }
        }
    }
    EXPECT_GE(uses, 100);
    EXPECT_GE(handlers, 5);
}

TEST(InterfaceFiles, EveryShownTextHasItsEnglishAndFrenchRows)
{
    core::Localizer table;
    const std::string csv = readText(QString::fromStdString(dmvtest::sourcePath("Resources/Localization/localization.csv")))
                                .toStdString();
    table.loadTable(csv, "fr");
    // Matches a single double-quoted argument and steps over escaped quotes inside it.
    // qsTr(modelData) has no literal to capture, which is why such texts must be added to the list
    // below.
    const QRegularExpression qsTr(QStringLiteral("qsTr\\(\"((?:[^\"\\\\]|\\\\.)*)\"\\)"));
    // Texts picked from a list are translated as qsTr(modelData): the lists name them.
    const QStringList listed = {"Arrow", "Stick"};
    QStringList keys = listed;
    // The context panel's labels come from its field table.
    for (std::size_t i = 0; i < core::ContextFields::count(); ++i)
        keys << QString::fromUtf8(core::ContextFields::at(i).label);
    for (const QString& name : QDir(qmlFolder()).entryList({"*.qml"}, QDir::Files)) {
        const QString text = readText(qmlFolder() + "/" + name);
        for (auto it = qsTr.globalMatch(text); it.hasNext();)
            keys << it.next().captured(1);
    }
    ASSERT_GE(keys.size(), 30);
    // A second localizer, because one table answers in the one language it was loaded for.
    core::Localizer inEnglish;
    inEnglish.loadTable(csv, "en");
    for (const QString& key : keys) {
        const std::string k = key.toStdString();
        // A missing row or an empty cell gives the key back; French texts differ from their
        // keys except where both languages write the same word.
        const bool sameWord = k == "2D" || k == "3D" || k == "OK" || k == "Catalogue" || k == "Pipette"
                              || k == "Terrain" || k == "Dimensions" || k == "Licences" || k == "Altitude"
                              || k == "Visible";
        // A translation equal to its key is taken as missing, so "Projects" passes by giving
        // "Projets". A new text that is spelled the same in French has to be added to sameWord.
        EXPECT_TRUE(sameWord || table.translate(k) != k) << "no French for \"" << k << "\"";
        EXPECT_FALSE(inEnglish.translate(k).empty()) << k;
    }
}

TEST(InterfaceFiles, TheToolBarSpeaksTheLocalizersLanguage)
{
    qml::registerQmlTypes();
    core::Localizer localizer;
    qml::Translator translator;
    // Must be in place before the bar is created, since qsTr() asks the installed translators when
    // its binding is evaluated.
    QCoreApplication::installTranslator(&translator);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // No Probe.qml needs to exist: the URL only places this snippet in the QML folder, so that
    // ToolBar resolves to the file beside it.
    component.setData("import QtQuick 2.15\nToolBar { width: 1024 }", QUrl::fromLocalFile(qmlFolder() + "/Probe.qml"));
    const std::string csv = readText(QString::fromStdString(dmvtest::sourcePath("Resources/Localization/localization.csv")))
                                .toStdString();
    struct Case {
        const char* language;
        const char* projects;
        const char* catalogue;
    } cases[] = {{"fr", "Projets", "Catalogue"}, {"en", "Projects", "Catalogue"}};
    for (const Case& c : cases) {
        localizer.loadTable(csv, c.language);
        // A fresh bar for each language: loading another table does not by itself make existing
        // qsTr() bindings run again.
        std::unique_ptr<QObject> bar(component.create());
        ASSERT_TRUE(bar) << component.errorString().toStdString();
        QObject* projects = bar->findChild<QObject*>("projectsButton");
        ASSERT_NE(projects, nullptr);
        EXPECT_EQ(projects->property("text").toString(), QString::fromUtf8(c.projects)) << c.language;
        EXPECT_EQ(bar->findChild<QObject*>("catalogueButton")->property("text").toString(),
                  QString::fromUtf8(c.catalogue));
        // Before the engine is bound nothing of the editor can be used.
        EXPECT_FALSE(projects->property("enabled").toBool());
    }
    // The application holds only a pointer to this local translator, and later tests should not
    // have their texts translated by it.
    QCoreApplication::removeTranslator(&translator);
}

// A colour is written once, in the skin; every screen takes it through Theme, so a skin
// change reaches the whole interface.
TEST(InterfaceFiles, NoScreenWritesAColourOfItsOwn)
{
    // Looks for quoted hex colours, a fixed set of quoted names and the Qt colour functions.
    // "#fff" is caught, while "transparent" is not in the set and stays allowed. Comments are not
    // stripped here, so a quoted colour in a comment fails as well.
    const QRegularExpression literal(QStringLiteral(
        "\"(#[0-9a-fA-F]{3,8}|white|black|red|green|blue|grey|gray|yellow|orange)\"|Qt\\.(rgba|hsla|hsva)\\("));
    int screens = 0;
    for (const QString& name : QDir(qmlFolder()).entryList({"*.qml"}, QDir::Files)) {
        if (name == "Skin.qml")
            continue;
        // Counted after the skin is skipped, so the minimum below is of screens alone.
        ++screens;
        const QStringList lines = readText(qmlFolder() + "/" + name).split('\n');
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_FALSE(literal.match(lines[i]).hasMatch()) << name.toStdString() << ":" << i + 1 << ": "
                                                             << lines[i].trimmed().toStdString();
    }
    EXPECT_GE(screens, 10);
}

// Theme reads the skin object it is given: each colour by its name, and again whenever the skin
// changes one.
TEST(InterfaceFiles, ScreensTakeTheSkinsColoursThroughThemeAndFollowItsChanges)
{
    qml::registerQmlTypes();
    QQmlEngine engine;
    QQmlComponent skinComponent(&engine, QUrl::fromLocalFile(qmlFolder() + "/Skin.qml"));
    // The test owns the skin. It has to outlive Theme's use of it, hence the setSkin(nullptr) at
    // the end.
    std::unique_ptr<QObject> skin(skinComponent.create());
    ASSERT_TRUE(skin) << skinComponent.errorString().toStdString();
    QQmlComponent component(&engine);
    // Three kinds of binding take a theme colour here: a plain property, the grouped border.color,
    // and a colour property declared in the snippet.
    component.setData("import QtQuick 2.15\nimport Theme 1.0\n"
                      "Rectangle { color: Theme.panelColor; border.color: Theme.gridDivision1\n"
                      "    property color accent: Theme.accentuationColor }",
                      QUrl::fromLocalFile(qmlFolder() + "/Probe.qml"));
    std::unique_ptr<QObject> plate(component.create());
    ASSERT_TRUE(plate) << component.errorString().toStdString();
    // No skin yet: nothing drawn, and no warning either.
    qml::Theme::instance().setSkin(nullptr);
    EXPECT_FALSE(plate->property("accent").value<QColor>().isValid());

    qml::Theme::instance().setSkin(skin.get());
    EXPECT_EQ(plate->property("color").value<QColor>(), skin->property("panelColor").value<QColor>());
    // The fixed value ties the test to the skin: changing accentuationColor in Skin.qml means
    // changing it here. The other colours are compared with whatever the skin holds.
    EXPECT_EQ(plate->property("accent").value<QColor>(), QColor("#2f80ed"));
    QObject* border = plate->property("border").value<QObject*>();
    ASSERT_NE(border, nullptr);
    // The two names differ, gridDivision1 in Theme and gridDivision_1 in the skin, so this also
    // checks that Theme maps one to the other.
    EXPECT_EQ(border->property("color").value<QColor>(), skin->property("gridDivision_1").value<QColor>());
    // The plate is not created again: the new value can only arrive through change notifications
    // passing from the skin through Theme to the binding.
    skin->setProperty("accentuationColor", QColor("#123456"));
    EXPECT_EQ(plate->property("accent").value<QColor>(), QColor("#123456"));
    // Theme lives on after this test while the skin is destroyed at its end, so the pointer is
    // cleared first.
    qml::Theme::instance().setSkin(nullptr);
}

} // namespace
