/*
 * Checks how a Localizer writes lengths, areas, dimensions and liquids in metric and imperial
 * form, and how typed lengths are read back into metres. Writing depends on the localizer's state:
 * the loaded language sets the decimal sign, and the settings choose the unit system. Parsing is
 * static and knows neither, so it is told the unit system and accepts both decimal signs. Values
 * that cannot be written give an empty text, and input that cannot be read gives NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Presentation/Localizer.h"
#include "Core/Presentation/Settings.h"
#include "support/TestSupport.h"

using core::Localizer;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

TEST(Units, LengthsAndAreasInBothSystems)
{
    Localizer l;
    struct Case {
        std::string text;
        std::string expected;
    };
    // Imperial lengths round to whole inches before splitting: 1.7 m is 66.93 inches, so 67, or 5
    // feet 7. A negative length takes the foot below and counts inches up from it: -0.1 m is about
    // -4 inches, written as -1 foot and 8 inches. Square feet are cut, not rounded: 10 m² is 107.6
    // and gives 107. A suffix value outside the enumeration gives the bare number.
    const std::vector<Case> cases = {
        { l.localizeLength(true, 2.0f), "2.00 m" },
        { l.localizeLength(true, -0.126f), "-0.13 m" },
        { l.localizeLength(core::ELocSuffixNone, 2.0f), "2.00" },
        { l.localizeLength(core::ELocSuffixMeter, 2.0f), "2.00 m" },
        { l.localizeLength(static_cast<core::ELocSuffix>(7), 2.0f), "2.00" },
        { l.localizeLength(false, 0.3048f), "1'" },
        { l.localizeLength(false, 0.0254f), "1''" },
        { l.localizeLength(false, 0.30f), "1'" }, // 11.81 inches carry into the foot
        { l.localizeLength(false, 0.29f), "11''" },
        { l.localizeLength(false, 1.7f), "5' 7''" },
        { l.localizeLength(false, 1.524f), "5'" },
        { l.localizeLength(false, 0.0f), "0''" },
        { l.localizeLength(false, -0.1f), "-1' 8''" },
        { l.localizeLength(core::ELocSuffixImperial, 0.1778f), "7''" },
        { l.localizeAreaSize(true, 12.34f), "12.3 m\xC2\xB2" },
        { l.localizeAreaSize(core::ELocSuffixNone, 12.34f), "12.3" },
        { l.localizeAreaSize(false, 10.0f), "107 ft\xC2\xB2" },
        { l.localizeAreaSize(false, 1.0f), "10 ft\xC2\xB2" },
        { l.localizeDimensions(math::Vector3<float>(1.0f, 2.5f, 0.75f), true), "1.00 m x 2.50 m x 0.75 m" },
        { l.localizeDimensions(math::Vector3<float>(1.0f, 2.5f, 0.75f), core::ELocSuffixNone),
            "1.00 x 2.50 x 0.75" },
        { l.localizeDimensions(math::Vector3<float>(0.3048f, 1.7f, 0.0254f), false), "1' x 5' 7'' x 1''" },
        { l.localizeLiquids(10.0f), "10.00 L / 2.64 US gal" },
        { l.localizePaintPerformance(10.0f), "10.00 m\xC2\xB2 (107 ft\xC2\xB2) / L (0.26 US gal)" },
    };
    // The index is printed on failure because many cases share the same expected text.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].text, cases[i].expected) << i;
}

TEST(Units, ValuesWithoutATextGiveNone)
{
    Localizer l;
    // Must exist before the calls below, so that the errors they log are counted.
    dmvtest::LogCapture capture;
    EXPECT_EQ(l.localizeLength(true, kNan), "");
    EXPECT_EQ(l.localizeLength(false, kNan), "");
    // Converting a float that does not fit an int is undefined in C++, so such values have to be
    // refused before they are split into feet and inches.
    EXPECT_EQ(l.localizeLength(false, kInf), "");
    EXPECT_EQ(l.localizeLength(false, -kInf), "");
    EXPECT_EQ(l.localizeLength(core::ELocSuffixImperial, kNan), "");
    EXPECT_EQ(l.localizeLength(false, 1e30f), ""); // finite, but no whole number of feet fits an int
    EXPECT_EQ(l.localizeAreaSize(false, kInf), "");
    EXPECT_EQ(l.localizeAreaSize(false, kNan), "");
    // One component without a text empties the whole result; no partial "1.00 m x" is left.
    EXPECT_EQ(l.localizeDimensions(math::Vector3<float>(1.0f, kNan, 1.0f), true), "");
    EXPECT_EQ(l.localizeDimensions(math::Vector3<float>(1.0f, kNan, 1.0f), false), "");
    EXPECT_EQ(l.localizeDimensions(math::Vector3<float>(1.0f, kInf, 1.0f), false), "");
    EXPECT_EQ(l.localizePaintPerformance(kInf), "");
    // Asks only that something was logged as an error, not which of the calls did it.
    EXPECT_GT(capture.count(Logger::ERROR), 0);
    // Metric writes what the standard library writes.
    EXPECT_EQ(l.localizeLength(true, kInf), "inf m");
}

TEST(Units, TypedLengthsParse)
{
    struct Case {
        const char* text;
        bool inMeters;
        float metres; // NaN: refused
    };
    // In feet mode a bare first number means feet and a second one inches, whether or not the
    // marks are typed: "6" is 6 * 0.3048 = 1.8288, and "5 3" is 63 inches, 63 * 0.0254 = 1.6002.
    // Metric input takes one decimal sign, which needs a digit after it, and no unit but "m".
    // Signs and exponents are refused, as is a number too large for a float.
    const std::vector<Case> cases = {
        { "2,50", true, 2.5f },
        { "2.5 m", true, 2.5f },
        { " 3m ", true, 3.0f },
        { "3", true, 3.0f },
        { "2,5,1", true, kNan },
        { "-1", true, kNan },
        { "1e3", true, kNan },
        { "", true, kNan },
        { "m", true, kNan },
        { "2.", true, kNan },
        { "3 mm", true, kNan },
        { "\xD9\xA3", true, kNan },
        { "5' 6''", false, 1.6764f },
        { "3\"", false, 0.0762f },
        { "3''", false, 0.0762f },
        { "6", false, 1.8288f },
        { "5' 3", false, 1.6002f },
        { "5'3''", false, 1.6002f },
        { "5 3", false, 1.6002f },
        { "", false, kNan },
        { "  ", false, kNan },
        { "'", false, kNan },
        { "5' 6' 7", false, kNan },
        { "-1", false, kNan },
        { "99999999999999999999999999999999999999999999", false, kNan },
    };
    for (const Case& c : cases) {
        const float value = Localizer::evaluateDimensions(c.text, c.inMeters);
        // NaN is unequal to everything, itself included, so a refusal needs its own check;
        // EXPECT_NEAR could not pass on it.
        if (std::isnan(c.metres))
            EXPECT_TRUE(std::isnan(value)) << c.text << " gave " << value;
        else
            EXPECT_NEAR(value, c.metres, 1e-5f) << c.text;
    }
}

// Numbers are written as the interface's language writes them, and what is written reads
// back when typed; feet and inches have no decimals to change.
TEST(Units, NumbersFollowTheLanguageOfTheTexts)
{
    // The first row names the languages, and each later row holds a key and its texts, separated
    // by semicolons.
    const std::string table = "key;en;fr\nDone;Done;Fait\n";
    Localizer l;
    l.loadTable(table, "fr");
    EXPECT_EQ(l.getDecimalPoint(), ',');
    EXPECT_EQ(l.localizeLength(true, 0.0f), "0,00 m");
    EXPECT_EQ(l.localizeLength(core::ELocSuffixNone, 2.5f), "2,50");
    EXPECT_EQ(l.localizeAreaSize(true, 12.34f), "12,3 m\xC2\xB2");
    EXPECT_EQ(l.localizeDimensions(math::Vector3<float>(1.0f, 0.5f, 2.25f), true), "1,00 m x 0,50 m x 2,25 m");
    EXPECT_EQ(l.localizeLength(false, 0.3048f), "1'");
    // The parser is not told the language, so it has to take the comma in "2,50 m" by itself.
    EXPECT_NEAR(Localizer::evaluateDimensions(l.localizeLength(true, 2.5f), true), 2.5f, 1e-6f);
    EXPECT_NEAR(Localizer::evaluateDimensions(l.localizeLength(core::ELocSuffixNone, 3.75f), true), 3.75f, 1e-6f);
    // "xx" is not a column of the table and must give the point, as English does. Loading over the
    // French state also shows that the comma does not linger.
    for (const char* language : {"en", "xx"}) {
        l.loadTable(table, language);
        EXPECT_EQ(l.localizeLength(true, 0.0f), "0.00 m") << language;
    }
}

TEST(Units, UnitSystemFollowsTheSettings)
{
    // Without settings the localizer falls back to metres.
    EXPECT_TRUE(Localizer().isInMeters());
    core::Settings settings;
    Localizer l(&settings);
    EXPECT_TRUE(l.isInMeters());
    // Changed after the localizer was built, so the unit system must not be fixed at construction.
    settings.setInMeters(false);
    EXPECT_FALSE(l.isInMeters());
}

} // namespace
