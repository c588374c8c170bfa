// The QML-facing objects of the shell, driven without a window: enumerations, preference,
// skin and localisation wrappers, input conversion and the application object's helpers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include <cmath>
#include <fstream>
#include <memory>

#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "Core/Presentation/SkinManager.h"
#include "Core/Presentation/CameraManager.h"
#include "Engine3D/GUI/GUILayer.h"
#include "GUI_QML/ApplicationWrapper.h"
#include "GUI_QML/CameraManagerWrapper.h"
#include "GUI_QML/CatalogueProperties.h"
#include "GUI_QML/CotationWrapper.h"
#include "GUI_QML/EnumWrappers.h"
#include "Core/Interaction/DragPayload.h"
#include "GUI_QML/InputItem.h"
#include "GUI_QML/LocalizerWrapper.h"
#include "GUI_QML/MainWindow.h"
#include "GUI_QML/PlatformWrapper.h"
#include "GUI_QML/QmlTypes.h"
#include "GUI_QML/RenderItem.h"
#include "GUI_QML/SettingsWrapper.h"
#include "GUI_QML/SkinManagerWrapper.h"
#include "GUI_QML/SmallTypes.h"
#include "support/EditorFixture.h"
#include "support/TestSupport.h"

namespace {

// Every emission of a signal, with its arguments.
class Spy {
public:
    // Sender is deduced from the object and from the signal, so both must name the same class. For
    // a derived object with a base's signal the caller casts the pointer first, as the typed-value
    // test does with its recording editor.
    template <typename Sender, typename... Args>
    Spy(Sender* sender, void (Sender::*signal)(Args...))
    {
        // The slot runs inside the emission itself, so a test can count right after the write that
        // caused it. The lambda holds this spy's address and no context object ends the
        // connection, so a spy must stay where it was built for as long as its sender may emit.
        QObject::connect(sender, signal, [this](Args... args) { m_calls.push_back(QVariantList{QVariant::fromValue(args)...}); });
    }
    // Given as an int so that it compares with plain literals and loop counters without mixing
    // signed and unsigned.
    int count() const { return static_cast<int>(m_calls.size()); }
    // An index past the last emission throws from the vector's own check. Tests therefore assert
    // the count before they read an emission.
    const QVariantList& at(int i) const { return m_calls.at(static_cast<std::size_t>(i)); }

private:
    std::vector<QVariantList> m_calls;
};

// Runs one QML expression by making it the binding of a throwaway object. The value is copied out
// as a QVariant before that object is destroyed at return.
QVariant evaluate(QQmlEngine& engine, const QByteArray& imports, const QByteArray& expression)
{
    QQmlComponent component(&engine);
    // The text is compiled from memory, and the binding is worked out during creation, so the
    // property can be read as soon as create returns. The caller's imports go first, one per line,
    // and may be empty.
    component.setData(imports + "\nimport QtQuick 2.15\nQtObject { property var value: " + expression + " }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and the null object is handled in the return below.
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object ? object->property("value") : QVariant();
}

TEST(ShellEnumerations, KeysResolveInQmlAsTheirTablesSay)
{
    // The modules must be registered before an engine resolves the imports, otherwise creation of
    // the test object fails on its import lines.
    qml::registerQmlTypes();
    QQmlEngine engine;
    const QByteArray imports = "import ToolState 1.0\nimport EditionModeState 1.0\nimport Permissions 1.0\n"
                               "import LocSuffix 1.0\nimport PerspectiveCameraState 1.0";
    // The expected value is a QVariant so that a row can hold a truth value or a number.
    struct Case {
        const char* expression;
        QVariant expected;
    } cases[] = {
        {"ToolState.ToolStatePaintBrushTool3D === ToolState.ToolStateWallTraceTool", true},
        {"ToolState.ToolStatePipetteTool3D", 7},
        {"EditionModeState.EditionModeStatePrint3D", 2},
        {"EditionModeState.EditionModeStateTransition3DToPrint3D", 6},
        {"Permissions.Camera", 1},
        {"LocSuffix.ELocSuffixImperial", 2},
        {"PerspectiveCameraState.TransitionPrint3DPreviewTo2D", 11},
    };
    // Both sides are compared as integers: true counts as 1. An expression that fails to evaluate
    // gives an invalid QVariant, hence 0, and no row expects 0, so such a failure cannot pass as a
    // match.
    for (const Case& c : cases)
        EXPECT_EQ(evaluate(engine, imports, c.expression).toInt(), c.expected.toInt()) << c.expression;
    // Mapping 4 back gives the first key declared with it.
    const QMetaEnum tools = QMetaEnum::fromType<ToolStateEnumWrapper::EToolState>();
    // The first row above showed that ToolStatePaintBrushTool3D has the same value as
    // ToolStateWallTraceTool, so the way back from the number is ambiguous and depends on the
    // order of declaration.
    EXPECT_STREQ(tools.valueToKey(4), "ToolStateWallTraceTool");
    // QML of Qt 5.15 reads only keys that begin with a capital; the meta-object has it first.
    const QMetaEnum modes = QMetaEnum::fromType<EditionModeStateWrapper::EEditionModeState>();
    EXPECT_STREQ(modes.key(0), "lala");
    EXPECT_EQ(modes.keyToValue("lala"), 666);
}

// The settings need a host that says the application runs, or saves write nothing.
class RunningHost : public core::SettingsHost {
public:
    bool isApplicationInitialized() const override { return true; }
    // Level 0 is the sole one on offer. The quality test relies on this: it stores 2 and must read
    // back 0.
    bool isGraphicalQualityAvailable(int level) const override { return level == 0; }
    bool isCELShadingAvailable(int level) const override { return level == 0; }
    int maxShadowCount() const override { return 8; }
};

// The wrappers in these tests are built without arguments and still act on the fixture's settings
// object, so that object has to exist before a wrapper is made.
class SettingsWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host comes first because the save below asks it whether the application runs;
        // without it no file would be written.
        settings.setHost(&host);
        path = dir.file("settings.proto");
        settings.loadFile(path);
        // Writes a first version of the file, so that the tests comparing bytes before and after a
        // change start from real content.
        settings.save();
    }
    // A file that cannot be opened gives an empty array, the same as an empty file. The
    // comparisons therefore depend on the save made in SetUp.
    QByteArray fileBytes() const
    {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    dmvtest::ScratchDir dir;
    RunningHost host;
    // Declared after the host and the directory, so it is destroyed before them and the host
    // pointer it was given stays valid for its whole life.
    core::Settings settings;
    std::string path;
};

TEST_F(SettingsWrapperTest, WritesEmitOnceAndUnchangedValuesEmitNothing)
{
    qml::SettingsWrapper wrapper;
    Spy snap(&wrapper, &qml::SettingsWrapper::snapChanged);
    Spy fov(&wrapper, &qml::SettingsWrapper::fovChanged);
    // The writes go through the property system by name, the way a QML binding does, and not
    // through a C++ setter.
    wrapper.setProperty("snap", false);
    wrapper.setProperty("snap", false);
    wrapper.setProperty("fov", 75.0);
    // Two writes of false give one emission: the first changes the value, the second finds it
    // already there. The assertion is fatal because the next line reads emission 0.
    ASSERT_EQ(snap.count(), 1);
    EXPECT_FALSE(snap.at(0).at(0).toBool());
    EXPECT_EQ(fov.count(), 1);
    EXPECT_FALSE(wrapper.property("snap").toBool());
    // A change made by the core reaches QML the same way.
    settings.setSnap(true);
    // The core's own setter takes the value from false back to true, which adds the second
    // emission without any write through the wrapper.
    EXPECT_EQ(snap.count(), 2);
    EXPECT_TRUE(wrapper.display3DPerformanceSettings());
}

TEST_F(SettingsWrapperTest, CameraControlReachesTheFileOnlyAtSave)
{
    qml::SettingsWrapper wrapper;
    Spy spy(&wrapper, &qml::SettingsWrapper::cameraControlChanged);
    // Taken after the wrapper exists, so whatever its construction might do to the file is not
    // mistaken for an effect of the write below.
    const QByteArray before = fileBytes();
    wrapper.setProperty("cameraControl", QStringLiteral("Stick"));
    EXPECT_EQ(spy.count(), 1);
    // The signal has already gone out here while the file is unchanged: the new value lives in
    // memory until a save.
    EXPECT_EQ(fileBytes(), before);
    // Called by name, as QML would, so this also checks that the method is invokable. If the name
    // were not found, nothing would be written and the comparison below would fail.
    QMetaObject::invokeMethod(&wrapper, "save");
    EXPECT_NE(fileBytes(), before);
}

TEST_F(SettingsWrapperTest, TheLanguageChoiceIsSavedAtOnceAndSignalledOnce)
{
    qml::SettingsWrapper wrapper;
    Spy spy(&wrapper, &qml::SettingsWrapper::languageChanged);
    // An empty string is the state before a choice is made, and the same value is written at the
    // end to withdraw the choice.
    EXPECT_EQ(wrapper.property("language").toString(), QString());
    const QByteArray before = fileBytes();
    wrapper.setProperty("language", QStringLiteral("fr"));
    wrapper.setProperty("language", QStringLiteral("fr"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("fr"));
    EXPECT_EQ(settings.getLanguage(), "fr");
    // No save was called in this test, so the difference in the file comes from the language write
    // itself. This is the opposite of the camera control, which waits for a save.
    EXPECT_NE(fileBytes(), before);
    // Back to the system's.
    wrapper.setProperty("language", QString());
    // Clearing the choice is a change like any other: one emission for fr, one for the empty
    // string.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(settings.getLanguage(), "");
}

TEST_F(SettingsWrapperTest, QualityReadsTheLevelTheMachineRunsButSignalsTheStoredOne)
{
    qml::SettingsWrapper wrapper;
    Spy spy(&wrapper, &qml::SettingsWrapper::graphicalQualityChanged);
    wrapper.setProperty("graphicalQuality", 2);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the 2 that was written, although a read through the property gives
    // another level.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    // The read is limited to what the host offers. RunningHost accepts level 0 alone, so the
    // stored 2 comes back as 0. Code that reacts to the signal must not assume that its argument
    // equals the property.
    EXPECT_EQ(wrapper.property("graphicalQuality").toInt(), 0);
}

TEST_F(SettingsWrapperTest, NonAsciiSkinNamesRoundTrip)
{
    qml::SettingsWrapper wrapper;
    // Three scripts in one name: a conversion through a single-byte encoding would lose at least
    // one of them.
    const QString name = QStringLiteral("Тема été 家");
    Spy spy(&wrapper, &qml::SettingsWrapper::skinChanged);
    wrapper.setProperty("skin", name);
    // The core keeps the name as UTF-8 bytes, so the comparison is made on bytes here and on the
    // QString below.
    EXPECT_EQ(settings.getSkin(), std::string(name.toUtf8().constData()));
    EXPECT_EQ(wrapper.property("skin").toString(), name);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), name);
}

TEST(LocalizerWrapperTest, FormsAndParsesAsTheCoreDoes)
{
    // The wrapper takes no reference to the localizer, so this object must exist first and stay
    // alive while the wrapper is used.
    core::Localizer localizer;
    qml::LocalizerWrapper wrapper;
    // The second argument selects the overload by its type: an integer picks the suffix form, a
    // bool the unit system. Here 1 adds the metre sign, while 0 and 3 in the next checks give the
    // bare number.
    EXPECT_EQ(wrapper.localizeDimensions(2.5f, 1), QStringLiteral("2.50 m"));
    EXPECT_EQ(wrapper.localizeDimensions(2.5f, 0), QStringLiteral("2.50"));
    EXPECT_EQ(wrapper.localizeDimensions(2.5f, 3), QStringLiteral("2.50"));
    // With false the metres are shown in feet: 0.3048 m is exactly one foot.
    EXPECT_EQ(wrapper.localizeDimensions(0.3048f, false), QStringLiteral("1'"));
    // 0.3 m is about 11.8 inches. Rounded to 12 inches it must carry over into a whole foot and
    // read 1', not zero feet and twelve inches.
    EXPECT_EQ(wrapper.localizeDimensions(0.3f, false), QStringLiteral("1'"));
    // 9.346 m² is about 100.6 ft², and the expected text is 100, not 101. A change to ordinary
    // rounding would fail here.
    EXPECT_EQ(wrapper.localizeAreaSize(9.346f, false), QString::fromUtf8("100 ft²"));
    EXPECT_EQ(wrapper.localizeAreaSize(10.0f, true), QString::fromUtf8("10.0 m²"));
    // Five feet three inches are 63 inches, and 63 times 0.0254 gives 1.6002 m. Whatever the unit
    // system, the result is in metres.
    EXPECT_NEAR(wrapper.evaluateDimensions(QStringLiteral("5' 3''"), false), 1.6002, 1e-5);
    // A comma is taken as the decimal mark, and the unit typed after the number does not spoil the
    // parse.
    EXPECT_NEAR(wrapper.evaluateDimensions(QStringLiteral("2,5 m"), true), 2.5, 1e-6);
    // Empty input gives NaN and not 0, so a caller can tell a missing value from a real zero. It
    // has to be tested with isnan, as NaN equals nothing.
    EXPECT_TRUE(std::isnan(wrapper.evaluateDimensions(QString(), true)));
    EXPECT_EQ(wrapper.localizeLiquids(1.0f), QStringLiteral("1.00 L / 0.26 US gal"));
    // Called from QML, a boolean reaches the unit-system form and a number the suffix form.
    QQmlEngine engine;
    // The engine does not take ownership of a context property. The wrapper is declared before the
    // engine, so it outlives it.
    engine.rootContext()->setContextProperty("localizer", &wrapper);
    EXPECT_EQ(evaluate(engine, "", "localizer.localizeDimensions(2.5, true)").toString(), QStringLiteral("2.50 m"));
    EXPECT_EQ(evaluate(engine, "", "localizer.localizeDimensions(2.5, 0)").toString(), QStringLiteral("2.50"));
}

TEST(SkinManagerWrapperTest, OneQmlColourChangeReachesExactlyThatField)
{
    core::SkinManager skins;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nItem { property alias skin: s\n QtObject { id: s; objectName: \"dmGUI\";"
                      " property color wallStrokeColor: \"#ff0000\"; property color roomFillColor: \"#00ff00\";"
                      " property bool wallFillWithHatching: true; property string groundMaterial: \"Gazon é\" } }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    qml::SkinManagerWrapper wrapper;
    wrapper.setRootObject(root.get());
    // The root has to be set before this call, since the skin is looked up under it. The call also
    // copies the present values, which is why the checks below pass before any property has
    // changed.
    wrapper.connectSkinProperties();
    // Colours arrive as four floats from 0 to 1 with opacity last: #ff0000 becomes 1, 0, 0, 1.
    EXPECT_EQ(skins.wallStrokeColor.getStoredValue(), math::Vector4<float>(1, 0, 0, 1));
    EXPECT_TRUE(skins.wallFillWithHatching.getStoredValue());
    EXPECT_EQ(skins.groundMaterial.getStoredValue(), std::string("Gazon é"));
    // A property the skin lacks reads as an invalid colour: black, opaque.
    EXPECT_EQ(skins.snapLineColor.getStoredValue(), math::Vector4<float>(0, 0, 0, 1));

    // Remembered before the change, so that a refresh which disturbed another field would show up
    // in the comparison below.
    const math::Vector4<float> room = skins.roomFillColor.getStoredValue();
    QObject* skin = root->property("skin").value<QObject*>();
    // The write fires the QML property's own change signal, and that signal alone carries the new
    // colour to the core: nothing calls the wrapper again.
    skin->setProperty("wallStrokeColor", QColor(0, 0, 255));
    EXPECT_EQ(skins.wallStrokeColor.getStoredValue(), math::Vector4<float>(0, 0, 1, 1));
    EXPECT_EQ(skins.roomFillColor.getStoredValue(), room);

    // The marker may stand anywhere in the path, here in a directory name and not in the file
    // name.
    EXPECT_TRUE(wrapper.isRetinaPath(QStringLiteral("@2x/a.png")));
    EXPECT_EQ(wrapper.toRetinaPath(QStringLiteral("a.webp")), QStringLiteral("a@2x.webp"));
    EXPECT_EQ(wrapper.resolvePath(QString(), QString()), QString());
    // A file that is not found gives back the path as it was passed in, not an empty string.
    EXPECT_EQ(wrapper.resolveURL(QStringLiteral("missing/none.webp"), QString()), QStringLiteral("missing/none.webp"));
    // An unknown material yields opaque white, so the caller gets a valid colour in any case.
    EXPECT_EQ(wrapper.getMaterialColor(QStringLiteral("x"), QString()), QColor::fromRgbF(1, 1, 1, 1));
}

// Records what reaches the engine.
class RecordingTarget : public qml::InputTarget {
public:
    // One list for all kinds of call, so a test checks the order between mouse, key, gesture and
    // drag calls as well as their numbers.
    std::vector<std::string> calls;
    void add(const std::string& text) { calls.push_back(text); }
    // Joins the numbers with commas and no spaces: 5 and 6 become 5,6. The expected strings in the
    // tests depend on this exact form.
    static std::string args(std::initializer_list<int> values)
    {
        std::string s;
        for (int v : values)
            s += (s.empty() ? "" : ",") + std::to_string(v);
        return s;
    }
    // The order is button, buttons, modifiers, then the position, so a left press with Control at
    // 11, 20 reads press 1,1,1,11,20.
    void mousePress(int b, int bs, int m, int x, int y) override { add("press " + args({b, bs, m, x, y})); }
    void mouseMove(int b, int bs, int m, int x, int y) override { add("move " + args({b, bs, m, x, y})); }
    void mouseRelease(int b, int bs, int m, int x, int y) override { add("release " + args({b, bs, m, x, y})); }
    void touchPress(int id, int x, int y) override { add("touchPress " + args({id, x, y})); }
    void touchMove(int id, int x, int y) override { add("touchMove " + args({id, x, y})); }
    void touchRelease(int id, int x, int y) override { add("touchRelease " + args({id, x, y})); }
    void wheel(int bs, int m, int x, int y, int o, int d) override { add("wheel " + args({bs, m, x, y, o, d})); }
    // Of the six arguments the last one alone is recorded, so the expected text shows the angle
    // and nothing about position or buttons.
    void rotateGesture(int, int, int, int, int, int a) override { add("rotate " + args({a})); }
    void rotateGestureEnd(int, int, int, int, int, int) override { add("rotateEnd"); }
    // The answer decides whether the item accepts the Qt event. Claiming Key_A here and refusing
    // every release below lets one test see both outcomes.
    bool keyPress(int key, int, int m) override
    {
        add("keyPress " + args({key, m}));
        return key == Qt::Key_A;
    }
    bool keyRelease(int key, int, int m) override
    {
        add("keyRelease " + args({key, m}));
        return false;
    }
    // The text tells apart a drag with a usable payload from one without, so a lost payload
    // changes the log.
    void dragEnter(const std::string& t, const std::any& p, int x, int y) override
    {
        add("dragEnter " + t + (core::dragPayloadOf(p) ? " payload " : " null ") + args({x, y}));
    }
    void dragMove(const std::string& t, const std::any&, int x, int y) override
    {
        add("dragMove " + t + " " + args({x, y}));
    }
    void dragExit(const std::string& t, const std::any&, int x, int y) override
    {
        add("dragExit " + t + " " + args({x, y}));
    }
    void drop(const std::string& t, const std::any& p, int x, int y) override
    {
        // The drop carries what the enter carried.
        add("drop " + t + (core::dragPayloadOf(p) ? " payload " : " ") + args({x, y}));
    }
    void focusOut() override { add("focusOut"); }
};

TEST(InputConversion, DevicePixelsButtonsAndModifiers)
{
    // With true the point is rounded before it is scaled: 10.6 and 20.4 become 11 and 20, then 22
    // and 40. With false it is scaled first and the fraction dropped: 21.2 and 40.8 become 21 and
    // 40.
    EXPECT_EQ(qml::InputItem::toDevice(QPointF(10.6, 20.4), 2.0, true), QPoint(22, 40));
    EXPECT_EQ(qml::InputItem::toDevice(QPointF(10.6, 20.4), 2.0, false), QPoint(21, 40));
    // Control and Meta share one bit, so holding both still gives 1.
    EXPECT_EQ(qml::InputItem::modifiersOf(Qt::ControlModifier | Qt::MetaModifier), 1);
    // Alt and Shift make up the 6 between them; the keypad flag adds nothing.
    EXPECT_EQ(qml::InputItem::modifiersOf(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier), 6);
    // A button the engine does not know becomes 0, and in a set of buttons it is dropped: left
    // with forward leaves 1.
    EXPECT_EQ(qml::InputItem::buttonOf(Qt::BackButton), 0);
    EXPECT_EQ(qml::InputItem::buttonOf(Qt::MiddleButton), 4);
    EXPECT_EQ(qml::InputItem::buttonsOf(Qt::LeftButton | Qt::ForwardButton), 1);
    // The digit row by its X11 key code, whatever the layout's key symbol; other keys pass.
    const std::pair<quint32, int> digits[] = {{10, 18}, {11, 19}, {12, 20}, {13, 21}, {14, 23}, {15, 22}};
    for (const auto& d : digits)
        EXPECT_EQ(qml::InputItem::nativeKeyOf(d.first, 0x26), d.second) << d.first;
    // Codes 9 and 16 lie just outside the table on either side. They and 0 must return the key
    // symbol passed as the second argument.
    EXPECT_EQ(qml::InputItem::nativeKeyOf(9, 0xff1b), 0xff1b);
    EXPECT_EQ(qml::InputItem::nativeKeyOf(16, 0x37), 0x37);
    EXPECT_EQ(qml::InputItem::nativeKeyOf(0, 33554431), 33554431);
}

TEST(InputItemEvents, EventsReachTheEngineAsItsCallsExpect)
{
    qml::InputItem item;
    RecordingTarget target;
    item.setTarget(&target);
    // The event is delivered synchronously, so its accepted flag is final when the lambda reads it
    // and the temporary event is still alive.
    auto send = [&](QEvent&& e) { QCoreApplication::sendEvent(&item, &e); return e.isAccepted(); };

    send(QMouseEvent(QEvent::MouseButtonPress, QPointF(10.6, 20.4), Qt::LeftButton, Qt::LeftButton,
                     Qt::ControlModifier | Qt::MetaModifier));
    // Qt reports no buttons held in a release, yet the expected call is release 1,1,0,11,20: the
    // button being released still counts among the held ones for the engine.
    send(QMouseEvent(QEvent::MouseButtonRelease, QPointF(10.6, 20.4), Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    // A back button alone is no engine button: nothing on press, a release of button 0.
    send(QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), Qt::BackButton, Qt::BackButton, Qt::NoModifier));
    send(QMouseEvent(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::BackButton, Qt::NoButton, Qt::NoModifier));
    // Holding a key: one press, the repeats ignored, one release.
    EXPECT_TRUE(send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier)));
    send(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(), true));
    send(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true));
    EXPECT_FALSE(send(QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier)));
    // The pinch is turned into a wheel call at its own position: 0.05 at 3, 4 is expected as wheel
    // 0,0,3,4,2,10.
    send(QNativeGestureEvent(Qt::ZoomNativeGesture, nullptr, QPointF(), QPointF(), QPointF(3, 4), 0.05, 0, 0));
    // The same end event follows both gestures, but only the one after a rotation may produce a
    // call. The item therefore has to remember which gesture is running.
    send(QNativeGestureEvent(Qt::EndNativeGesture, nullptr, QPointF(), QPointF(), QPointF(), 0, 0, 0));
    // The expected 21 is twice the angle with the fraction dropped: 10.6 gives 21.2. Rounding the
    // angle first would give 22.
    send(QNativeGestureEvent(Qt::RotateNativeGesture, nullptr, QPointF(), QPointF(), QPointF(), 10.6, 0, 0));
    send(QNativeGestureEvent(Qt::EndNativeGesture, nullptr, QPointF(), QPointF(), QPointF(), 0, 0, 0));
    send(QFocusEvent(QEvent::FocusOut));
    // Dragged without data, so the target must see an empty payload and log null.
    item.enterDrag(QString::fromUtf8("matériau"), nullptr, 5, 6);

    const std::vector<std::string> expected = {
        "press 1,1,1,11,20", "release 1,1,0,11,20", "release 0,0,0,1,1", "keyPress 65,0", "keyRelease 65,0",
        "wheel 0,0,3,4,2,10", "rotate 21", "rotateEnd", "focusOut", "dragEnter matériau null 5,6",
    };
    // The whole list is compared, so an extra call, such as one for an ignored key repeat, fails
    // as surely as a missing one.
    EXPECT_EQ(target.calls, expected);
}

// Each kind of drag carries its own record, copied, whatever QML does with its views; a kind
// that does not go with its data, or a copy before any was made, carries nothing.
TEST(InputItemEvents, DragsCarryTypedCopiesOfTheirRecords)
{
    core::DatabaseManager::ObjectInformation sofa;
    sofa.id = "sofa_3";
    sofa.category = "Salon";
    core::DatabaseManager::MaterialInformation oak;
    oak.id = "ch\u00eane";
    // Held by plain pointers so that the test can delete them halfway, before the payloads are
    // looked at.
    auto* object = new qml::ObjectProperties(sofa);
    auto* material = new qml::MaterialProperties(oak);
    const std::any objectDrag = qml::InputItem::dragPayload("Object", object);
    const std::any materialDrag = qml::InputItem::dragPayload("Material", material);
    // The same material view serves both kinds. The kind alone decides the lastPickedOverlay flag
    // in the resulting record.
    const std::any overlayDrag = qml::InputItem::dragPayload("MaterialOverlay", material);
    // An object's view under the material kind: the type of the data is checked, and the result is
    // an empty payload instead of a misread record.
    const std::any mismatched = qml::InputItem::dragPayload("Material", object);
    // The views QML made go away; the copies stay the payloads'.
    delete object;
    delete material;
    // get_if gives null for an empty payload as well as for a record of the other kind, so the
    // assertion below covers both before the pointer is used.
    const auto* catalogue = std::get_if<core::ObjectDrag>(core::dragPayloadOf(objectDrag));
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(catalogue->record.id, "sofa_3");
    EXPECT_EQ(catalogue->record.category, "Salon");
    const auto* plain = std::get_if<core::MaterialDrag>(core::dragPayloadOf(materialDrag));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->record.id, "ch\u00eane");
    EXPECT_FALSE(plain->lastPickedOverlay);
    const auto* overlay = std::get_if<core::MaterialDrag>(core::dragPayloadOf(overlayDrag));
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->lastPickedOverlay);
    // A plain QObject is neither of the two views, so it must be turned down even under a valid
    // kind.
    QObject other;
    for (const std::any& none : {mismatched, qml::InputItem::dragPayload("Object", &other),
                                 qml::InputItem::dragPayload("Object", nullptr),
                                 qml::InputItem::dragPayload("Something", nullptr),
                                 qml::InputItem::dragPayload("ObjectCopy", nullptr)})
        EXPECT_EQ(core::dragPayloadOf(none), nullptr);
}

TEST(PlatformWrapperTest, APickedContactFillsTheSameObjectEachTime)
{
    qml::PlatformWrapper wrapper;
    Spy changes(&wrapper, &qml::PlatformWrapper::contactChanged);
    // No object exists until the first pick, so QML bindings have to cope with null up to then.
    EXPECT_EQ(wrapper.contact(), nullptr);
    // The keys are the platform's spelling, while the object's properties begin in lower case:
    // ISOCountry ends up in isoCountry.
    std::map<std::string, std::string> first = {{"Lastname", "Lef\u00e8vre"}, {"Firstname", "Zo\u00e9"},
                                                {"City", "Besan\u00e7on"},     {"PostalCode", "25000"},
                                                {"ISOCountry", "FR"},           {"Phone", "+33 3 81"}};
    wrapper.onContactPicked(first);
    QObject* contact = wrapper.contact();
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->property("lastname").toString(), QString::fromUtf8("Lef\u00e8vre"));
    EXPECT_EQ(contact->property("city").toString(), QString::fromUtf8("Besan\u00e7on"));
    EXPECT_EQ(contact->property("isoCountry").toString(), QStringLiteral("FR"));
    // A contact without its postal address empties the address fields of the one before.
    std::map<std::string, std::string> second = {{"Lastname", "Martin"}, {"Email", "m@example.org"}};
    wrapper.onContactPicked(second);
    // The address is the same after the second pick, so a pointer that QML kept from the first one
    // still works and shows the new person.
    EXPECT_EQ(wrapper.contact(), contact);
    EXPECT_EQ(contact->property("lastname").toString(), QStringLiteral("Martin"));
    EXPECT_EQ(contact->property("email").toString(), QStringLiteral("m@example.org"));
    EXPECT_TRUE(contact->property("city").toString().isEmpty());
    EXPECT_TRUE(contact->property("postalCode").toString().isEmpty());
    // The signal goes out for each pick although the object's address did not change the second
    // time; it announces new contents, not a new object.
    EXPECT_EQ(changes.count(), 2);
}

TEST(InputItemClock, EachUpdateMeasuresTheTimeSinceThePrevious)
{
    qml::InputItem item;
    // The first call has no earlier call to measure from, and must still give a small step instead
    // of a huge one.
    EXPECT_LT(item.takeElapsed(), 0.05f);
    // The call itself restarts the measurement, so calling it twice in one frame would split that
    // frame's time between the two.
    const float second = item.takeElapsed();
    EXPECT_GE(second, 0.0f);
    EXPECT_LT(second, 0.05f);
}

TEST(RenderItemGeometry, DevicePixelsCountFromTheBottom)
{
    // Arguments are the item's rectangle, the window's height and the pixel ratio. 800 by 600 at
    // ratio 2 becomes 1600 by 1200, and an item filling the window starts at 0.
    const qml::DeviceGeometry full = qml::deviceGeometry(QRectF(0, 0, 800, 600), 600, 2.0);
    EXPECT_TRUE(full.hasSize);
    EXPECT_EQ(full.width, 1600);
    EXPECT_EQ(full.height, 1200);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    const qml::DeviceGeometry inset = qml::deviceGeometry(QRectF(10, 44, 300, 200), 600, 1.0);
    // Qt counts y from the top and the target from the bottom: below an item 200 high placed at 44
    // in a window of 600, there remain 356.
    EXPECT_EQ(inset.y, 600 - 200 - 44);
    // No size: the target keeps its own, the offset still moves.
    const qml::DeviceGeometry empty = qml::deviceGeometry(QRectF(7, 0, 0, 100), 600, 1.0);
    EXPECT_FALSE(empty.hasSize);
    EXPECT_EQ(empty.x, 7);
}

TEST(ApplicationWrapperHelpers, StatesSizesAndParameters)
{
    // Qt gives its active state the value 4, so the mapping is no plain copy: 4 becomes 3, while
    // the number 3 is no Qt state and yields -1, as does 8.
    const int states[][2] = {{Qt::ApplicationSuspended, 0}, {Qt::ApplicationHidden, 1},
                             {Qt::ApplicationInactive, 2}, {Qt::ApplicationActive, 3}, {3, -1}, {8, -1}};
    for (const auto& s : states)
        EXPECT_EQ(qml::ApplicationWrapper::deviceStateOf(s[0]), s[1]) << s[0];
    EXPECT_EQ(qml::ApplicationWrapper::minimumWindowSize(1), QSize(426, 240));
    EXPECT_EQ(qml::ApplicationWrapper::minimumWindowSize(3), QSize(640, 480));

    // The list is read in pairs of key and value. A last key without a value is dropped, so k3
    // does not appear at all.
    const auto odd = qml::ApplicationWrapper::parameterMap({"k1", "v1", "k2", "v2", "k3"});
    EXPECT_EQ(odd, (std::map<std::string, std::string>{{"k1", "v1"}, {"k2", "v2"}}));
    // A repeated key keeps its last value: b replaces a.
    const auto repeated = qml::ApplicationWrapper::parameterMap({"k", "a", "k", "b"});
    EXPECT_EQ(repeated, (std::map<std::string, std::string>{{"k", "b"}}));
    EXPECT_TRUE(qml::ApplicationWrapper::parameterMap({"alone"}).empty());
}

TEST(ApplicationWrapperHelpers, EnvironmentHoldsTheTablesValues)
{
    // Changes the environment of the whole test process, so the values stay in force for tests
    // that run after this one.
    qml::ApplicationWrapper::prepareEnvironment();
    const char* table[][2] = {{"QT_LOGGING_RULES", "qt.qpa.gl=true"}, {"QSG_INFO", "1"},
                              {"QML_FORCE_THREADED_RENDERER", "0"}, {"QML_BAD_GUI_RENDER_LOOP", "1"},
                              {"QSG_RENDER_LOOP", "basic"}, {"QT_AUTO_SCREEN_SCALE_FACTOR", "0"}};
    for (const auto& row : table)
        EXPECT_EQ(qgetenv(row[0]), QByteArray(row[1])) << row[0];
}

TEST(ApplicationWrapperStartup, NoProjectIsReopenedAfterACrash)
{
    dmvtest::ScratchDir dir;
    // The directory name has to agree with the name given to the logger below, or the logger would
    // not find the lock.
    QDir().mkpath(QString::fromStdString(dir.file("Domovia_Allterran")));
    {
        // The inner block closes the stream, so the lock is written out before the logger looks
        // for it.
        std::ofstream lock(dir.file("Domovia_Allterran/.crash_lock"));
        lock << "2026-12-30";
    }
    core::Settings settings;
    // A real position is stored on purpose: the -1 expected below then comes from the crash check
    // and not from the setting.
    settings.setProjectIndexToLoadAtStart(0);
    // The argument count and array are locals declared before the wrapper, so they outlive it.
    int argc = 1;
    char name[] = "domovia";
    char* argv[] = {name, nullptr};
    qml::ApplicationWrapper wrapper(argc, argv);
    {
        Logger::Options options;
        options.tempPath = dir.path();
        Logger logger("Allterran", options);
        // Fatal, because without a detected crash the next check would prove nothing about
        // crashes.
        ASSERT_TRUE(logger.crashed());
        EXPECT_EQ(wrapper.getProjectIndexToLoadAtStart(), -1);
    }
    // With no project library yet, nothing is at any position.
    EXPECT_EQ(wrapper.getProjectIndexToLoadAtStart(), -1);
    // A negative setting is passed through as it is, not turned into -1.
    settings.setProjectIndexToLoadAtStart(-3);
    EXPECT_EQ(wrapper.getProjectIndexToLoadAtStart(), -3);
}

TEST(SmallTypes, FileDialogAndDragDataDefaultsAndSignals)
{
    qml::FileDialogWrapper dialog;
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Image files (*.jpg *.jpeg *.png *.webp)"});
    EXPECT_FALSE(dialog.visible());
    Spy folder(&dialog, &qml::FileDialogWrapper::folderChanged);
    dialog.setFolder(QUrl("file:///tmp"));
    dialog.setFolder(QUrl("file:///tmp"));
    // Setting the same folder again still signals, unlike the settings wrapper, which stays silent
    // on an unchanged value.
    EXPECT_EQ(folder.count(), 2);
    Spy accepted(&dialog, &qml::FileDialogWrapper::accepted);
    Spy rejected(&dialog, &qml::FileDialogWrapper::rejected);
    // An empty path stands for a dialog closed without a choice and is reported as rejected; a
    // path that is not empty is reported as accepted and travels with the signal.
    dialog.onFilePicked("");
    dialog.onFilePicked("/tmp/Фото été.png");
    EXPECT_EQ(rejected.count(), 1);
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(accepted.at(0).at(0).toString(), QString::fromUtf8("/tmp/Фото été.png"));

    qml::DragData drag;
    EXPECT_TRUE(drag.type().isEmpty());
    EXPECT_EQ(drag.data(), nullptr);
    qml::WindowDecoration border;
    EXPECT_EQ(border.borderPosition(), qml::WindowDecoration::BorderCount);
}

TEST(Translator, DisambiguatedTextsShowTheirSource)
{
    core::Localizer localizer;
    // The first line of the table names the languages and the first column holds the keys,
    // separated by semicolons.
    localizer.loadTable("KEY;en\nHELLO;Hello there\n", "en");
    qml::Translator translator;
    EXPECT_EQ(translator.translate("ctx", "HELLO"), QStringLiteral("Hello there"));
    // A null string, not merely an empty one, is what makes Qt fall back to the source text.
    EXPECT_TRUE(translator.translate("ctx", "HELLO", "comment").isNull());
    // An unknown key comes back as itself, so a gap in the table shows on screen as the key.
    EXPECT_EQ(translator.translate("ctx", "MISSING"), QStringLiteral("MISSING"));
    // Absolute paths are left alone; a relative one is looked up in the Resources directory beside
    // the program's own.
    EXPECT_EQ(QtQuick2ApplicationViewer::adjustPath("/abs/a.qml"), QStringLiteral("/abs/a.qml"));
    EXPECT_EQ(QtQuick2ApplicationViewer::adjustPath("qml/a.qml"),
              QCoreApplication::applicationDirPath() + "/../Resources/qml/a.qml");
}

} // namespace

namespace {

TEST(CameraManagerWrapperTest, ModeWritesEmitOnlyOnChangeAndSticksAreSafe)
{
    dmvtest::Editor editor;
    // The wrapper is built without arguments, so the camera manager it works on has to exist
    // before it.
    core::CameraManager camera(editor.context);
    qml::CameraManagerWrapper wrapper;
    Spy state(&wrapper, &qml::CameraManagerWrapper::perspectiveCameraStateChanged);
    const int current = wrapper.perspectiveCameraState();
    wrapper.setProperty("perspectiveCameraState", current);
    EXPECT_EQ(state.count(), 0);
    wrapper.setProperty("perspectiveCameraState", static_cast<int>(core::FPSCamera));
    // The change may be announced more than once on the way, so the test asks for at least one
    // signal and checks the last one.
    ASSERT_GE(state.count(), 1);
    EXPECT_EQ(state.at(state.count() - 1).at(0).toInt(), static_cast<int>(core::FPSCamera));
    EXPECT_EQ(wrapper.perspectiveCameraState(), static_cast<int>(core::FPSCamera));
    // No expectation follows these calls; they have to return normally, including a right stick
    // that is moved and released without a press.
    wrapper.leftStickPressed();
    wrapper.leftStickMoved(QVector2D(0.5f, 0.5f));
    wrapper.rightStickMoved(QVector2D(0.5f, 0.5f));
    wrapper.leftStickReleased();
    wrapper.rightStickReleased();
}

TEST(InputItemBorderZones, KeptByTheCameraInDevicePixels)
{
    dmvtest::Editor editor;
    core::CameraManager camera(editor.context);
    qml::InputItem item;
    Spy left(&item, &qml::InputItem::leftBorderZoneChanged);
    item.setProperty("leftBorderZone", 12.0);
    item.setProperty("bottomBorderZone", 7.0);
    // Reading gives back the value in QML units, while the camera holds it multiplied by the pixel
    // ratio. The conversion must be undone on the way out.
    EXPECT_FLOAT_EQ(item.property("leftBorderZone").toFloat(), 12.0f);
    // The camera numbers its borders: 0 is the left one and 3, in the next check, the bottom one.
    EXPECT_FLOAT_EQ(camera.getBorderZone(0), 12.0f * static_cast<float>(qGuiApp->devicePixelRatio()));
    EXPECT_FLOAT_EQ(camera.getBorderZone(3), 7.0f * static_cast<float>(qGuiApp->devicePixelRatio()));
    // Writing the bottom zone must not signal the left one, so the count stays at 1.
    EXPECT_EQ(left.count(), 1);
}

TEST(GUILayerTargetTest, FocusLossReleasesAHeldKeyInTheEngine)
{
    engine3D::GUILayer layer;
    qml::GUILayerTarget target(&layer);
    qml::InputItem item;
    item.setTarget(&target);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&item, &press);
    // Read before the focus is lost, because afterwards the owner is null whether or not the key
    // was ever held.
    const bool held = layer.keyOwner(Qt::Key_A) != nullptr;
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&item, &out);
    EXPECT_EQ(layer.keyOwner(Qt::Key_A), nullptr);
    // If the layer never took the key, the check above passes trivially, so the test reports
    // itself as skipped and not as a success.
    if (!held)
        GTEST_SKIP() << "the layer's root keeps no key owner";
}

} // namespace

TEST(ShellEnumerations, EveryRegisteredTypeImportsAtVersionOne)
{
    qml::registerQmlTypes();
    QQmlEngine engine;
    // Each pair is the module to import and the type to create in it. They can differ: RenderItem
    // provides Scene3D.
    const char* const types[][2] = {
        {"RenderItem", "Scene3D"},       {"InputItem", "Scene3DPicking"},
        {"DragData", "DragData"},        {"WindowDecoration", "WindowDecoration"},
        {"ToolState", "ToolState"},      {"BrowserState", "BrowserState"},
        {"EditionModeState", "EditionModeState"}, {"DeviceType", "DeviceType"},
        {"InputType", "InputType"},      {"PerspectiveCameraState", "PerspectiveCameraState"},
        {"AdMobId", "AdMobId"},          {"Permissions", "Permissions"},
        {"CotationEditor", "CotationEditor"}, {"LocSuffix", "LocSuffix"},
        {"DMVFileDialog", "DMVFileDialog"}, {"ImageSelector", "ImageSelector"},
        {"ObjectsDB", "ObjectsDB"},      {"PlatformWrapper", "PlatformWrapper"},
        {"ObjectPreviewItem", "ObjectPreviewItem"},
        {"DropboxChooser", "DropboxChooser"}, {"GalleryManager", "GalleryManager"},
    };
    for (const auto& type : types) {
        QQmlComponent component(&engine);
        // The type is created as the value of a property, so types that are not visual items can
        // be tested the same way as those that are.
        component.setData(QByteArray("import ") + type[0] + " 1.0\nimport QtQuick 2.15\nItem { property var made: " +
                              type[1] + " {} }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object && object->property("made").value<QObject*>())
            << type[0] << ": " << component.errorString().toStdString();
    }
}

// Records what the editor would apply to its dimension.
class RecordingCotationEditor : public qml::CotationWrapper {
public:
    std::vector<std::pair<core::CotationEntity*, float>> applied;

protected:
    // Takes the place of the real change to a dimension. This matters because the tests use
    // made-up addresses, which must not be followed.
    void applyValue(core::CotationEntity* cotation, float value) override { applied.emplace_back(cotation, value); }
};

// Makes a distinct, non-null pointer from a small number; dimension(1) is address 16. No object
// lies behind it, so it may be compared but not dereferenced.
core::CotationEntity* dimension(std::uintptr_t id) { return reinterpret_cast<core::CotationEntity*>(id * 16); }

TEST(CotationEditor, AnnouncementsGiveTheVisibilitySequenceAndTheLatestValues)
{
    // Each step: the dimension announced (0: a hide call), the show flag, its value; then the
    // visibility signals it must emit and the dimension edited afterwards.
    struct Step {
        int cotation;
        bool show;
        float value;
        // The trailing underscore is needed because Qt defines the plain word as a macro.
        std::vector<bool> signals_;
        int editedAfter;
    };
    // In the second row, showing dimension 2 while 1 is edited must emit false and then true: the
    // first editing is closed before the second opens. In the third, hiding a dimension that is
    // not the edited one emits nothing.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the same one twice", {{1, true, 2.f, {true}, 1}, {1, true, 3.f, {true}, 1}}},
        {"a second one while the first is edited", {{1, true, 2.f, {true}, 1}, {2, true, 4.f, {false, true}, 2}}},
        {"another one hidden changes nothing", {{1, true, 2.f, {true}, 1}, {2, false, 9.f, {}, 1}}},
        {"the edited one hidden closes it", {{1, true, 2.f, {true}, 1}, {1, false, 0.5f, {false}, 0}}},
        {"nothing edited: a hidden one or no dimension", {{1, false, 2.f, {}, 0}, {-1, true, 2.f, {}, 0}}},
        {"the core's hide call", {{1, true, 2.f, {true}, 1}, {0, false, 0.f, {false}, 0}}},
    };
    for (const Case& c : cases) {
        qml::CotationWrapper editor;
        Spy visibility(&editor, &qml::CotationWrapper::visibilityChanged);
        // Number of signals already checked, so that each step is compared with its own emissions
        // alone.
        int seen = 0;
        float shown = 0.f; // the value of the latest announcement that reached the editor
        for (const Step& step : c.steps) {
            if (step.cotation == 0)
                editor.onHideCotation();
            else
                editor.onShowCotation(step.cotation < 0 ? nullptr : dimension(static_cast<std::uintptr_t>(step.cotation)),
                                      math::Vector2<float>(10.f * step.value, 20.f), step.show, step.value,
                                      step.value * 2);
            // Fatal, since the loop below reads that many emissions from the spy.
            ASSERT_EQ(visibility.count() - seen, static_cast<int>(step.signals_.size())) << c.name;
            for (std::size_t i = 0; i < step.signals_.size(); ++i)
                EXPECT_EQ(visibility.at(seen + static_cast<int>(i)).at(0).toBool(), step.signals_[i]) << c.name;
            seen = visibility.count();
            // An announcement that emits nothing, or closes the editor, must not count as shown.
            // In the third row the value 9 is ignored and 2 remains expected.
            if (step.editedAfter && !step.signals_.empty())
                shown = step.value;
            EXPECT_EQ(editor.editedCotation(),
                      step.editedAfter ? dimension(static_cast<std::uintptr_t>(step.editedAfter)) : nullptr)
                << c.name;
        }
        // Rows that end with the editor closed have no displayed values to compare. The first row
        // ends on 3, so its range is 6 and its x position 30.
        if (editor.visible()) {
            EXPECT_FLOAT_EQ(editor.cotationValue(), shown) << c.name;
            EXPECT_FLOAT_EQ(editor.rangeMax(), shown * 2) << c.name;
            EXPECT_FLOAT_EQ(editor.positionX(), 10.f * shown) << c.name;
            EXPECT_FLOAT_EQ(editor.positionY(), 20.f) << c.name;
        }
    }
}

TEST(CotationEditor, TypedValueAppliesOnlyWhileShownAndKeepsTheDimension)
{
    RecordingCotationEditor editor;
    // The cast lets the spy deduce one class from both arguments, since the signal belongs to the
    // base.
    Spy visibility(static_cast<qml::CotationWrapper*>(&editor), &qml::CotationWrapper::visibilityChanged);
    // Before a dimension is shown, the value is kept but not applied. It still emits a visibility
    // signal of false, the first of the five checked at the end.
    editor.setCotationValue(1.f);
    EXPECT_TRUE(editor.applied.empty());
    EXPECT_FLOAT_EQ(editor.cotationValue(), 1.f);

    editor.onShowCotation(dimension(1), math::Vector2<float>(5.f, 6.f), true, 2.f, 4.f);
    editor.setCotationValue(2.f); // the value shown is still applied
    ASSERT_EQ(editor.applied.size(), 1u);
    EXPECT_EQ(editor.applied[0].first, dimension(1));
    EXPECT_FLOAT_EQ(editor.applied[0].second, 2.f);
    // Applying a value closes the editor but keeps its dimension, so that the core's next
    // announcement of the same one can be recognised.
    EXPECT_FALSE(editor.visible());
    EXPECT_EQ(editor.editedCotation(), dimension(1));
    editor.setCotationValue(3.f); // closed: nothing more moves
    EXPECT_EQ(editor.applied.size(), 1u);

    // The kept dimension's next announcement reopens it as an update.
    editor.onShowCotation(dimension(1), math::Vector2<float>(7.f, 8.f), true, 3.f, 4.f);
    EXPECT_TRUE(editor.visible());
    ASSERT_EQ(visibility.count(), 5);
    // In order: the value typed before anything is shown, the first announcement, the value
    // applied, the value typed while closed, the reopening.
    const bool expected[] = {false, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(visibility.at(i).at(0).toBool(), expected[i]) << i;
}

// Counts what listens to the frame's start.
class CountingWindow : public QQuickWindow {
public:
    // QObject keeps receivers protected, which is why a derived window is needed. It counts
    // connections, so a doubled one is visible without rendering a frame.
    int renderers() const { return receivers(SIGNAL(beforeRendering())); }
};

TEST(RenderItemWindow, LeavingAndReenteringAWindowKeepsOnePaintConnection)
{
    CountingWindow window;
    // Qt may connect to this signal itself, so the test measures from this baseline and not from
    // zero.
    const int qtOwn = window.renderers();
    qml::RenderItem item;
    item.setParentItem(window.contentItem());
    EXPECT_EQ(window.renderers(), qtOwn + 1);
    // Losing its parent takes the item out of the window, which must drop the connection made on
    // entry.
    item.setParentItem(nullptr);
    item.setParentItem(window.contentItem());
    item.setParentItem(nullptr);
    item.setParentItem(window.contentItem());
    // The item has entered three times by now. Without the disconnection on leaving, the count
    // would be three above the baseline and the scene would be painted three times a frame.
    EXPECT_EQ(window.renderers(), qtOwn + 1);
    // The engine's picture lies under the interface: Qt does not clear over it.
    EXPECT_FALSE(window.clearBeforeRendering());
}
