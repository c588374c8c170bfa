// The interface's own QML files: each one compiles against the registered types, every text
// it shows has its English and French translations, and a screen speaks the language the
// localizer reads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

#include <memory>

#include "Core/Presentation/Localizer.h"
#include "Core/Tools/ContextFields.h"
#include "GUI_QML/MainWindow.h"
#include "GUI_QML/QmlTypes.h"
#include "GUI_QML/Theme.h"
#include "support/TestSupport.h"

namespace {

QString qmlFolder() { return QString::fromStdString(dmvtest::sourcePath("Resources/qml")); }

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(InterfaceFiles, EveryFileCompilesAgainstTheRegisteredTypes)
{
    qml::registerQmlTypes();
    QQmlEngine engine;
    const QStringList files = QDir(qmlFolder()).entryList({"*.qml"}, QDir::Files);
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        QQmlComponent component(&engine, QUrl::fromLocalFile(qmlFolder() + "/" + name));
        EXPECT_TRUE(component.isReady()) << name.toStdString() << ": " << component.errorString().toStdString();
    }
}

TEST(InterfaceFiles, EveryShownTextHasItsEnglishAndFrenchRows)
{
    core::Localizer table;
    const std::string csv = readText(QString::fromStdString(dmvtest::sourcePath("Resources/Localization/localization.csv")))
                                .toStdString();
    table.loadTable(csv, "fr");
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
    core::Localizer inEnglish;
    inEnglish.loadTable(csv, "en");
    for (const QString& key : keys) {
        const std::string k = key.toStdString();
        // A missing row or an empty cell gives the key back; French texts differ from their
        // keys except where both languages write the same word.
        const bool sameWord = k == "2D" || k == "3D" || k == "OK" || k == "Catalogue" || k == "Pipette"
                              || k == "Terrain" || k == "Dimensions" || k == "Licences" || k == "Altitude"
                              || k == "Visible";
        EXPECT_TRUE(sameWord || table.translate(k) != k) << "no French for \"" << k << "\"";
        EXPECT_FALSE(inEnglish.translate(k).empty()) << k;
    }
}

TEST(InterfaceFiles, TheToolBarSpeaksTheLocalizersLanguage)
{
    qml::registerQmlTypes();
    core::Localizer localizer;
    qml::Translator translator;
    QCoreApplication::installTranslator(&translator);
    QQmlEngine engine;
    QQmlComponent component(&engine);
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
    QCoreApplication::removeTranslator(&translator);
}

// A colour is written once, in the skin; every screen takes it through Theme, so a skin
// change reaches the whole interface.
TEST(InterfaceFiles, NoScreenWritesAColourOfItsOwn)
{
    const QRegularExpression literal(QStringLiteral(
        "\"(#[0-9a-fA-F]{3,8}|white|black|red|green|blue|grey|gray|yellow|orange)\"|Qt\\.(rgba|hsla|hsva)\\("));
    int screens = 0;
    for (const QString& name : QDir(qmlFolder()).entryList({"*.qml"}, QDir::Files)) {
        if (name == "Skin.qml")
            continue;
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
    std::unique_ptr<QObject> skin(skinComponent.create());
    ASSERT_TRUE(skin) << skinComponent.errorString().toStdString();
    QQmlComponent component(&engine);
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
    EXPECT_EQ(plate->property("accent").value<QColor>(), QColor("#2f80ed"));
    QObject* border = plate->property("border").value<QObject*>();
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("color").value<QColor>(), skin->property("gridDivision_1").value<QColor>());
    skin->setProperty("accentuationColor", QColor("#123456"));
    EXPECT_EQ(plate->property("accent").value<QColor>(), QColor("#123456"));
    qml::Theme::instance().setSkin(nullptr);
}

} // namespace
