// Wall dimensions and material drags in the real program, driven with a real pointer on its
// controls, found by name, and looked at through screenshots.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QThread>

#include <cstdlib>
#include <vector>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// The small black tiles of the catalogue's tiles.
const char* const kBlackTile = "tile_tile_black_small";

class WallSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("onSceneGraphInitialized2"); }, 20000));
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 30000));
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        waitStill();
    }
    // Until two screenshots a moment apart agree: the plan frames the house after loading,
    // and a switch of view takes many frames.
    QImage waitStill(int seconds = 20)
    {
        QImage last = m_session.screenshot();
        for (int i = 0; i < seconds * 2; ++i) {
            QThread::msleep(500);
            const QImage now = m_session.screenshot();
            if (now == last)
                return now;
            last = now;
        }
        return last;
    }
    // The house's walls: the box of the plan's dark grey wall fill below the tool bar. Only fill
    // at least 6 pixels across both ways counts, so the panels' dark text does not.
    static QRect wallBox(const QImage& image)
    {
        constexpr int top = 50, width = 1024, height = 600, least = 6;
        std::vector<int> across(width * height, 0), down(width * height, 0);
        for (int y = top; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (isWallFill(image.pixelColor(x, y))) {
                    across[y * width + x] = x > 0 ? across[y * width + x - 1] + 1 : 1;
                    down[y * width + x] = down[(y - 1) * width + x] + 1;
                }
        // A run's length is known at its end; spread it back over the run.
        for (int y = height - 1; y >= top; --y)
            for (int x = width - 1; x >= 0; --x) {
                int& a = across[y * width + x];
                if (a && x + 1 < width && across[y * width + x + 1] > a)
                    a = across[y * width + x + 1];
                int& d = down[y * width + x];
                if (d && y + 1 < height && down[(y + 1) * width + x] > d)
                    d = down[(y + 1) * width + x];
            }
        QRect box;
        for (int y = top; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (across[y * width + x] >= least && down[y * width + x] >= least)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    }
    static bool isWallFill(const QColor& c) { return qGray(c.rgb()) < 110 && std::abs(c.red() - c.blue()) < 60; }
    // Pixels in the rectangle that are much bluer than they are red: the selected colour.
    static int bluePixels(const QImage& image, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.blue() > 180 && c.red() < 120;
            }
        return count;
    }
    static int differing(const QImage& a, const QImage& b, const QRect& area)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                count += a.pixelColor(x, y) != b.pixelColor(x, y);
        return count;
    }
    void click(const QPoint& at)
    {
        m_session.run("xdotool", {"mousemove", "--window", QString::number(m_window), QString::number(at.x()),
                                  QString::number(at.y()), "click", "1"});
    }
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    bool undoable() { return m_session.control("undoButton").enabled; }
    bool redoable() { return m_session.control("redoButton").enabled; }
    // A real pointer drag in ten steps, the button held throughout.
    void drag(const QPoint& from, const QPoint& to)
    {
        const QString id = QString::number(m_window);
        QStringList args{"mousemove", "--window", id, QString::number(from.x()), QString::number(from.y()),
                         "mousedown", "1"};
        for (int step = 1; step <= 10; ++step) {
            const QPoint p = from + (to - from) * step / 10;
            args << "sleep" << "0.1" << "mousemove" << "--window" << id << QString::number(p.x())
                 << QString::number(p.y());
        }
        args << "sleep" << "0.3" << "mouseup" << "1";
        m_session.run("xdotool", args);
    }
    QImage shot(const QString& name)
    {
        const QImage image = m_session.screenshot();
        image.save(QDir::tempPath() + "/domovia-walls-" + name + ".png");
        return image;
    }
    void finish() { ASSERT_TRUE(m_session.endsCleanly(m_window)) << m_session.output().toStdString(); }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(WallSession, ASelectedWallShowsBothDimensionsInTheSelectedColour)
{
    const QImage before = shot("plan");
    const QRect house = wallBox(before);
    ASSERT_GT(house.width(), 200) << "no house in the plan";
    // The bottom wall of the left room, between its window and its door: the middle of the
    // lowest run of wall fill in that column (openings reach past the wall's faces).
    const int column = house.left() + house.width() * 3 / 10;
    int runEnd = -1, runStart = -1;
    for (int y = house.bottom(); y > house.top() && runStart < 0; --y) {
        const bool fill = isWallFill(before.pixelColor(column, y));
        if (fill && runEnd < 0)
            runEnd = y;
        else if (!fill && runEnd >= 0)
            runStart = y + 1;
    }
    ASSERT_GT(runStart, 0) << "no bottom wall under x " << column;
    click(QPoint(column, (runStart + runEnd) / 2));
    // Selected: the context panel says so.
    ASSERT_TRUE(m_session.waitForProperty("contextTitle", "text", "Wall"));
    const QImage selected = waitStill(5);
    selected.save(QDir::tempPath() + "/domovia-walls-selected.png");
    const QRect below(house.left() - 20, house.bottom() + 40, house.width() / 2 + 40, 200);
    EXPECT_EQ(bluePixels(before, below), 0);
    EXPECT_GT(bluePixels(selected, below), 60) << "no outer dimension line below the selected wall";
    // The inner one stands in the room, in the same colour.
    const QRect inside(house.left() + 10, house.top() + 10, house.width() / 2 - 20, house.height() - 20);
    EXPECT_GT(bluePixels(selected, inside), bluePixels(before, inside) + 60);
    finish();
}

TEST_F(WallSession, ATileDraggedOntoAWallIn3DIsOneUndoStep)
{
    click("viewButton");
    // The bar offers the 3D tools once the view is there.
    ASSERT_TRUE(m_session.waitForControl("paintTool", 30000).shown());
    waitStill(30);
    click("catalogueButton");
    click("materialsTab");
    click("category_Carrelages");
    ASSERT_TRUE(m_session.waitForProperty("category_Carrelages", "checked", "true"));
    const dmvtest::ProgramSession::Control tile = m_session.waitForControl(kBlackTile);
    ASSERT_TRUE(tile.shown());
    const QImage before = waitStill(5);
    before.save(QDir::tempPath() + "/domovia-walls-3d-before.png");
    ASSERT_FALSE(undoable());
    ASSERT_FALSE(redoable());
    // Onto the inner face of the top room near its corner, seen from above in the opening view:
    // every face of the room takes it.
    const QPoint face(627, 312);
    const QRect around(face.x() - 120, face.y() - 60, 240, 300);
    drag(tile.centre(), face);
    ASSERT_TRUE(dmvtest::waitFor([&] { return undoable(); }, 10000)) << "no undo step";
    const QImage painted = waitStill(5);
    painted.save(QDir::tempPath() + "/domovia-walls-3d-painted.png");
    EXPECT_GT(differing(before, painted, around), 20) << "the wall did not take the tile";
    EXPECT_FALSE(redoable());
    click("undoButton");
    // One undo takes it all back, and nothing more is left to undo.
    ASSERT_TRUE(dmvtest::waitFor([&] { return !undoable() && redoable(); }, 10000));
    const QImage undone = waitStill(5);
    undone.save(QDir::tempPath() + "/domovia-walls-3d-undone.png");
    EXPECT_LT(differing(before, undone, around), 5);
    finish();
}

} // namespace
