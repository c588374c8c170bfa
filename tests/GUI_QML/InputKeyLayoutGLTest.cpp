/*
 * Shows a focused input item in a real window and sends it Ctrl chords with xdotool under two
 * keyboard layouts set by setxkbmap. The item passes its key presses to a recording target, and
 * the codes recorded under each layout are compared with one fixed list. The window has to be
 * exposed and then active before the first chord, or the keys would go elsewhere.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QQuickWindow>

#include <string>
#include <vector>

#include "GUI_QML/InputItem.h"
#include "support/WaitFor.h"

namespace {

// Keeps the native key of each key press; everything else is dropped.
class NativeKeys : public qml::InputTarget {
public:
    std::vector<int> pressed;
    void mousePress(int, int, int, int, int) override {}
    void mouseMove(int, int, int, int, int) override {}
    void mouseRelease(int, int, int, int, int) override {}
    void touchPress(int, int, int) override {}
    void touchMove(int, int, int) override {}
    void touchRelease(int, int, int) override {}
    void wheel(int, int, int, int, int, int) override {}
    void rotateGesture(int, int, int, int, int, int) override {}
    void rotateGestureEnd(int, int, int, int, int, int) override {}
    bool keyPress(int key, int nativeKey, int modifiers) override
    {
        // xdotool presses Ctrl before the digit key, and that press arrives as an event of its
        // own. Leaving it out keeps one entry per chord.
        if ((modifiers & 1) && key != Qt::Key_Control)
            pressed.push_back(nativeKey);
        return true;
    }
    bool keyRelease(int, int, int) override { return true; }
    void dragEnter(const std::string&, const std::any&, int, int) override {}
    void dragMove(const std::string&, const std::any&, int, int) override {}
    void dragExit(const std::string&, const std::any&, int, int) override {}
    void drop(const std::string&, const std::any&, int, int) override {}
    void focusOut() override {}
};

// Blocks until the program ends; false if it cannot start, runs past ten seconds or exits with a
// non-zero code.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Ctrl with each key of the digit row, named by what the layout prints on it, through the X
// server: the shortcuts must see the same native keys whatever the layout.
TEST(InputKeyLayout, TheDigitRowGivesTheSameNativeKeysOnEveryLayout)
{
    QQuickWindow window;
    // Covers the point (100, 100), where the pointer is put later.
    window.setGeometry(0, 0, 200, 200);
    qml::InputItem item;
    item.setParentItem(window.contentItem());
    item.setSize(QSizeF(200, 200));
    item.setFocus(true);
    NativeKeys target;
    item.setTarget(&target);
    window.show();
    ASSERT_TRUE(dmvtest::waitFor([&] { return window.isExposed(); }));
    // No window manager: the pointer gives the focus.
    ASSERT_TRUE(run("xdotool", {"mousemove", "100", "100"}));
    window.requestActivate();
    ASSERT_TRUE(dmvtest::waitFor([&] { return window.isActive(); }));

    struct Layout {
        const char* name;
        QStringList keys;
    };
    // Both lists name the same six keys from left to right: what types 1 under us types ampersand
    // under fr.
    const Layout layouts[] = {{"us", {"1", "2", "3", "4", "5", "6"}},
                              {"fr", {"ampersand", "eacute", "quotedbl", "apostrophe", "parenleft", "minus"}}};
    for (const Layout& layout : layouts) {
        if (!run("setxkbmap", {layout.name}))
            GTEST_SKIP() << "setxkbmap " << layout.name << " failed";
        QCoreApplication::processEvents();
        target.pressed.clear();
        for (const QString& key : layout.keys)
            ASSERT_TRUE(run("xdotool", {"key", "ctrl+" + key}));
        // xdotool may end before the window has handled its key events, so the count is waited
        // for.
        ASSERT_TRUE(dmvtest::waitFor([&] { return target.pressed.size() >= 6; })) << layout.name;
        // The order matters: the fifth key gives 23 and the sixth 22.
        EXPECT_EQ(target.pressed, (std::vector<int>{18, 19, 20, 21, 23, 22})) << layout.name;
    }
    // The layout belongs to the X server and would outlast this process.
    run("setxkbmap", {"us"});
}

} // namespace
