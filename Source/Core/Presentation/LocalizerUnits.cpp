/*
 * Writes lengths, areas, liquid volumes and paint coverage as text, and reads typed lengths back
 * into metres. The overloads taking a bool pick a suffix and hand over to those taking an
 * ELocSuffix, which send metric values through number() and imperial ones through
 * toFeetAndInches() or toSquareFeet(). Both imperial conversions rest on wholeAndTwelfths(), which
 * refuses values that an int cannot hold, and the formatting methods answer a refusal with an
 * empty string. The reading side does not depend on the language: evaluateDimensions() takes a
 * comma or a point whatever m_decimalPoint is.
 */
#include "Core/Presentation/Localizer.h"

#include <QLocale>
#include <QRegExp>
#include <QString>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "Core/Presentation/Settings.h"
#include "Platform/Logger.h"

namespace core {

namespace {

constexpr float kMetresPerFoot = 0.3048f;
constexpr float kSquareMetresPerSquareFoot = 0.09290304f;
constexpr float kMetresPerInch = 0.0254f;
constexpr float kInchesPerFoot = 12.0f;
constexpr float kGallonsPerLitre = 0.26417f;

const char* const kSquared = "\xC2\xB2";

// Half away from zero; false for a value that is not finite.
bool roundHalfAway(float r, float& rounded)
{
    if (!std::isfinite(r))
        return false;
    if (r > -0.5f && r < 0.5f) {
        rounded = 0.0f;
    } else if (r > 0.0f) {
        // The neighbour farther from zero is kept unless it is more than a half away: 2.5 is 0.5
        // below 3 and gives 3, while 2.4 is 0.6 below 3 and falls back to 2. The negative branch
        // mirrors this, so -2.5 gives -3.
        const float c = std::ceil(r);
        rounded = c - r > 0.5f ? c - 1.0f : c;
    } else {
        const float f = std::floor(r);
        rounded = r - f > 0.5f ? f + 1.0f : f;
    }
    return true;
}

// Whole units and twelfths of one; false when either cannot be had as an int.
bool wholeAndTwelfths(float units, int& whole, int& twelfths)
{
    const float w = std::floor(units);
    float rounded = 0.0f;
    // 1.7 m is 5.577 feet, so w is 5 and 0.577 * 12 = 6.93 rounds to 7. For an infinite input
    // units - w is NaN, so this one test refuses infinities as well as NaN.
    if (!roundHalfAway((units - w) * kInchesPerFoot, rounded))
        return false;
    float total = w;
    // Rounding can reach a full unit: 1.82 m is 5.971 feet, whose 11.65 inches round to 12, and
    // that has to read 6 feet 0 and not 5 feet 12.
    if (rounded >= kInchesPerFoot) {
        total += 1.0f;
        rounded = 0.0f;
    }
    // Beyond an int the conversion is undefined; no such length or area is ever real.
    const float limit = 2147483648.0f; // 2^31, exact in a float
    // A 32-bit int holds -2^31 but not 2^31, hence >= on one side and < on the other.
    if (!(total >= -limit && total < limit))
        return false;
    whole = static_cast<int>(total);
    twelfths = static_cast<int>(rounded);
    return true;
}

std::string joined(const std::string& a, const std::string& b, const std::string& c, const char* separator)
{
    return a + separator + b + separator + c;
}

} // namespace

std::string Localizer::fixed(float value, int decimals)
{
    std::ostringstream out;
    // A new stream starts with the global locale, which may bring a decimal comma or digit
    // grouping; number() counts on a plain "." here.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::string Localizer::number(float value, int decimals) const
{
    // A dependency on the language for bindings that write numbers.
    if (m_settings)
        (void)m_settings->getLanguage();
    std::string text = fixed(value, decimals);
    // The classic locale writes at most one "." and no grouping, so swapping that character is
    // enough: 1.7 with two decimals becomes "1,70" where the separator is a comma.
    if (m_decimalPoint != '.')
        for (char& c : text)
            if (c == '.')
                c = m_decimalPoint;
    return text;
}

bool Localizer::toFeetAndInches(float metres, std::string& text)
{
    int feet = 0;
    int inches = 0;
    DMV_CHECK(wholeAndTwelfths(metres / kMetresPerFoot, feet, inches), false,
              "Can't round %g m to feet and inches", static_cast<double>(metres));
    // A zero part is left out, except that a zero length still needs a text and reads 0''. Five
    // feet seven gives 5' 7'', six feet exactly gives 6'.
    if (feet == 0)
        text = std::to_string(inches) + "''";
    else if (inches != 0)
        text = std::to_string(feet) + "' " + std::to_string(inches) + "''";
    else
        text = std::to_string(feet) + "'";
    return true;
}

bool Localizer::toSquareFeet(float squareMetres, std::string& text)
{
    int whole = 0;
    int twelfths = 0;
    // The twelfths are not written and count only through the carry: 10 m² is 107.64 square feet
    // and gives 107, while 107.97 has 11.64 twelfths, which round to a full unit and give 108.
    DMV_CHECK(wholeAndTwelfths(squareMetres / kSquareMetresPerSquareFoot, whole, twelfths), false,
              "Can't round %g m%s to square feet", static_cast<double>(squareMetres), kSquared);
    text = std::to_string(whole) + " ft" + kSquared;
    return true;
}

std::string Localizer::localizeLength(bool inMeters, float length) const
{
    // NaN is what evaluateDimensions() returns for text it can't read, so such a result shows as
    // an empty string.
    if (std::isnan(length))
        return std::string();
    return localizeLength(inMeters ? ELocSuffixMeter : ELocSuffixImperial, length);
}

std::string Localizer::localizeAreaSize(bool inMeters, float area) const
{
    return localizeAreaSize(inMeters ? ELocSuffixMeter : ELocSuffixImperial, area);
}

std::string Localizer::localizeDimensions(const math::Vector3<float>& size, bool inMeters) const
{
    if (std::isnan(size.x) || std::isnan(size.y) || std::isnan(size.z))
        return std::string();
    return localizeDimensions(size, inMeters ? ELocSuffixMeter : ELocSuffixImperial);
}

std::string Localizer::localizeLength(ELocSuffix suffix, float length) const
{
    std::string text;
    switch (suffix) {
    case ELocSuffixImperial:
        return toFeetAndInches(length, text) ? text : std::string();
    case ELocSuffixMeter:
        return number(length, 2) + " m";
    default:
        return number(length, 2);
    }
}

std::string Localizer::localizeAreaSize(ELocSuffix suffix, float area) const
{
    std::string text;
    switch (suffix) {
    case ELocSuffixImperial:
        return toSquareFeet(area, text) ? text : std::string();
    case ELocSuffixMeter:
        return number(area, 1) + " m" + kSquared;
    default:
        return number(area, 1);
    }
}

std::string Localizer::localizeDimensions(const math::Vector3<float>& size, ELocSuffix suffix) const
{
    switch (suffix) {
    case ELocSuffixImperial: {
        std::string x, y, z;
        // One side without a text leaves the whole size without one.
        if (!toFeetAndInches(size.x, x) || !toFeetAndInches(size.y, y) || !toFeetAndInches(size.z, z))
            return std::string();
        return joined(x, y, z, " x ");
    }
    case ELocSuffixMeter:
        // joined() puts the separator between the sides only, so the last side gets its unit here:
        // "1.00 m x 2.00 m x 3.00 m".
        return joined(number(size.x, 2), number(size.y, 2), number(size.z, 2), " m x ") + " m";
    default:
        return joined(number(size.x, 2), number(size.y, 2), number(size.z, 2), " x ");
    }
}

std::string Localizer::localizeLiquids(float litres) const
{
    return number(litres, 2) + " L / " + number(litres * kGallonsPerLitre, 2) + " US gal";
}

std::string Localizer::localizePaintPerformance(float areaPerLitre) const
{
    std::string squareFeet;
    if (!toSquareFeet(areaPerLitre, squareFeet))
        return std::string();
    // The gallons are those of one litre, whatever the argument: 10 gives "10.00 m² (107 ft²) / L
    // (0.26 US gal)".
    return number(areaPerLitre, 2) + " m" + kSquared + " (" + squareFeet + ") / L ("
        + number(kGallonsPerLitre, 2) + " US gal)";
}

float Localizer::evaluateDimensions(const std::string& utf8, bool inMeters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
    bool ok = false;
    if (inMeters) {
        QRegExp metric("^\\s*(\\d+((,|\\.)\\d+)?)\\s*m?\\s*$", Qt::CaseSensitive, QRegExp::RegExp);
        if (metric.indexIn(text) != 0)
            return nan;
        // The English locale takes a comma for digit grouping, so "1,70 m" must become "1.70"
        // before it is parsed. The pattern has no sign, which makes negative text NaN.
        const float value = QLocale(QStringLiteral("en")).toFloat(metric.cap(1).replace(',', '.'), &ok);
        return ok ? value : nan;
    }
    QRegExp imperial(
        "^\\s*((\\d+)\\s*'?)?\\s*((\\d+)\\s*((\'\')|\")?)?\\s*$", Qt::CaseSensitive, QRegExp::RegExp);
    if (imperial.indexIn(text) != 0)
        return nan;
    const QString feetText = imperial.cap(2);
    const QString inchesText = imperial.cap(4);
    // Both halves of the pattern are optional, so blank text matches it and has to be turned away
    // here.
    if (feetText.isEmpty() && inchesText.isEmpty())
        return nan;
    float feet = 0.0f;
    float inches = 0.0f;
    if (!feetText.isEmpty()) {
        // The pattern admits digits without limit; a number too large for a float fails here and
        // makes the whole text NaN.
        feet = feetText.toFloat(&ok);
        if (!ok)
            return nan;
    }
    if (!inchesText.isEmpty()) {
        inches = inchesText.toFloat(&ok);
        if (!ok)
            return nan;
    }
    // 5' 7'' gives 7 * 0.0254 + 5 * 0.3048 = 1.7018; a half that was not typed stays 0.
    return inches * kMetresPerInch + feet * kMetresPerFoot;
}

} // namespace core
