// The words a user reads once French is picked in the settings, in the real program driven
// by real X input: the catalogue's names and search, its materials, the numbers of lengths and
// areas, and the surfaces report's materials.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegExp>

#include "GUI_QML/ProgramSession.h"
#include "support/WaitFor.h"

namespace {

using dmvtest::ProgramSession;

// Each test gets its own program, already switched to French when the body runs: a fatal failure
// in SetUp, even one raised inside click, makes gtest skip the body. The helpers address controls
// by name and get their properties back as text.
class FrenchWordsSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_session.start();
        m_window = m_session.window();
        ASSERT_NE(m_window, 0u) << m_session.output().toStdString();
        ASSERT_TRUE(dmvtest::waitFor([&] { return m_session.output().contains("Project loaded"); }, 60000))
            << m_session.output().toStdString();
        // The log line alone is not enough: the cover has to be gone before the settings button
        // can take a click.
        ASSERT_TRUE(m_session.waitForControlGone("busyCover"));
        click("settingsButton");
        click("language_fr");
        // The translated title shows that the new language has reached the interface, and it can
        // only be read while the dialog is still open.
        ASSERT_TRUE(m_session.waitForProperty("settingsTitle", "text", QString::fromUtf8("R\u00e9glages")));
        click("closeSettingsButton");
        ASSERT_TRUE(m_session.waitForControlGone("settingsDialog"));
    }
    // The assertion returns from this helper alone: a failed click marks the test as failed, but
    // the calling body goes on to its next line.
    void click(const QString& control) { ASSERT_TRUE(m_session.click(m_window, control)) << control.toStdString(); }
    QString text(const QString& control) { return m_session.property(control, "text"); }
    bool typeInto(const QString& field, const QString& wanted) { return m_session.typeInto(m_window, field, wanted); }
    bool reads(const QString& control, const QString& wanted) { return m_session.waitForProperty(control, "text", wanted); }
    void shot(const QString& name)
    {
        // The condition accepts any picture, so these shots are for looking at and no check
        // depends on them.
        m_session.screenshotWhen(QDir::tempPath() + "/domovia-french-" + name + ".png", [](const QImage&) { return true; }, 1);
    }

    ProgramSession m_session{ProgramSession::Interface::Real};
    unsigned long m_window = 0;
};

TEST_F(FrenchWordsSession, TheCatalogueTheNumbersAndTheReportSpeakFrench)
{
    // Objects by their French names, found by them.
    click("catalogueButton");
    ASSERT_TRUE(typeInto("catalogueSearch", QString::fromUtf8("canap\u00e9")))
        << text("catalogueSearch").toStdString();
    // An empty count converts to 0, so a list that is not filled yet just keeps the wait going.
    EXPECT_TRUE(dmvtest::waitFor([&] { return m_session.property("catalogueTiles", "count").toInt() >= 2; }, 10000))
        << "canapé finds " << m_session.property("catalogueTiles", "count").toStdString();
    shot("01-search");
    ASSERT_TRUE(typeInto("catalogueSearch", QString::fromUtf8("canap\u00e9 trois")));
    EXPECT_TRUE(reads("tileLabel_sofa_three", QString::fromUtf8("Canap\u00e9 trois places")))
        << text("tileLabel_sofa_three").toStdString();

    // Within a category the search says where it looked.
    click("category_Chambre");
    ASSERT_TRUE(typeInto("catalogueSearch", "zzz"));
    EXPECT_TRUE(dmvtest::waitFor([&] {
        const QString hint = text("catalogueHint");
        // Both the category and the typed word must appear; a hint that speaks of the whole
        // catalogue is refused.
        return hint.contains("Chambre") && hint.contains("zzz") && !hint.contains("catalogue");
    }, 10000)) << text("catalogueHint").toStdString();
    shot("02-nothing-in-category");

    // Materials by their names.
    click("catalogueSearch");
    // The click before this puts the focus in the field, so the keys select and erase "zzz".
    // Waiting for the empty text keeps the next click from overtaking them.
    m_session.run("xdotool", {"key", "--window", QString::number(m_window), "ctrl+a", "BackSpace"});
    ASSERT_TRUE(m_session.waitForProperty("catalogueSearch", "text", ""));
    click("materialsTab");
    click("category_Parquets");
    EXPECT_TRUE(reads("tileLabel_floor_oak", QString::fromUtf8("Parquet ch\u00eane"))) << text("tileLabel_floor_oak").toStdString();
    EXPECT_TRUE(reads("category_Parquets", "Parquets"));
    shot("03-materials");
    click("catalogueButton");

    // Lengths with the decimal comma, and typed back with it.
    EXPECT_TRUE(dmvtest::waitFor([&] { return text("storeyButton0").contains("0,00 m"); }, 10000))
        << text("storeyButton0").toStdString();
    click("planPictureButton");
    EXPECT_TRUE(reads("planPictureWidth", "10,00 m")) << text("planPictureWidth").toStdString();
    click("planPictureCancel");
    ASSERT_TRUE(m_session.waitForControlGone("planPictureDialog"));

    // The default house's surfaces: areas with the comma, materials by their names.
    click("projectsButton");
    click("surfaceReportButton");
    ASSERT_TRUE(m_session.waitForProperty("surfaceReportList", "count", "3"));
    const QString room = text("surfaceRowTitle0");
    // Wants a comma with exactly one decimal before the unit: "12,5 m" matches, while "12.5 m" and
    // "12,50 m" do not.
    EXPECT_TRUE(room.contains(QRegExp("\\d,\\d m"))) << room.toStdString();
    int lines = 0;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 8; ++i) {
            const QString line = text(QStringLiteral("surfaceMaterialText%1_%2").arg(row).arg(i));
            // The loops try 24 names, 3 rows of 8, without knowing how many lines a row has; a
            // name that gives no text is passed over.
            if (line.isEmpty())
                continue;
            ++lines;
            // Keys are written with an underscore, as floor_oak is, so one in the text means the
            // name was not looked up.
            EXPECT_FALSE(line.contains('_')) << "a material shows its key: " << line.toStdString();
        }
    // Without this minimum, a report with no material lines at all would pass the loop above.
    EXPECT_GE(lines, 4);
    EXPECT_TRUE(text("surfaceMaterialText0_0").startsWith("Parquet")) << text("surfaceMaterialText0_0").toStdString();
    shot("04-report");
    click("closeSurfaceReportButton");
    ASSERT_TRUE(m_session.endsCleanly(m_window, 60000)) << m_session.output().toStdString();
}

} // namespace
