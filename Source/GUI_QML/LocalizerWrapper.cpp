/*
 * Gives QML the core localizer's texts for lengths, areas, liquids, paint performance and
 * licences, and turns typed dimensions back into a number. The formatting calls share one helper
 * that looks the localizer up at call time and converts its UTF-8 result. Parsing uses a static
 * function instead and so needs no localizer instance.
 */
#include "GUI_QML/LocalizerWrapper.h"

#include "Core/Presentation/Localizer.h"
#include "GUI_QML/QtText.h"


namespace qml {

namespace {
// Without a localizer the call is not run and the result is a null QString, so the methods below
// need no check of their own.
template <typename Call>
QString withLocalizer(Call call)
{
    const core::Localizer* localizer = core::Localizer::instance();
    return localizer ? fromUtf8(call(*localizer)) : QString();
}
} // namespace

QString LocalizerWrapper::localizeDimensions(float dimensions, int suffix)
{
    // QML passes the suffix as a plain int; it must be a value of core::ELocSuffix, as the cast
    // does not check it.
    return withLocalizer([&](const core::Localizer& l) {
        return l.localizeLength(static_cast<core::ELocSuffix>(suffix), dimensions);
    });
}

QString LocalizerWrapper::localizeAreaSize(float dimensions, int suffix)
{
    return withLocalizer([&](const core::Localizer& l) {
        return l.localizeAreaSize(static_cast<core::ELocSuffix>(suffix), dimensions);
    });
}

QString LocalizerWrapper::localizeDimensions(float dimensions, bool inMeters)
{
    return withLocalizer([&](const core::Localizer& l) { return l.localizeLength(inMeters, dimensions); });
}

double LocalizerWrapper::evaluateDimensions(const QString& text, bool inMeters)
{
    return core::Localizer::evaluateDimensions(toUtf8(text), inMeters);
}

QString LocalizerWrapper::localizeAreaSize(float dimensions, bool inMeters)
{
    return withLocalizer([&](const core::Localizer& l) { return l.localizeAreaSize(inMeters, dimensions); });
}

QString LocalizerWrapper::getLicenses()
{
    return withLocalizer([](const core::Localizer& l) { return l.getLicenses(); });
}

QString LocalizerWrapper::localizeLiquids(float quantity)
{
    return withLocalizer([&](const core::Localizer& l) { return l.localizeLiquids(quantity); });
}

QString LocalizerWrapper::localizePaintPerformance(float perf)
{
    return withLocalizer([&](const core::Localizer& l) { return l.localizePaintPerformance(perf); });
}

} // namespace qml
