/*
 * Feeds colours, flags and texts from the QML skin object into the core skin manager, and answers
 * QML's questions about skin files and pixel density. The root object has to be set before the
 * skin properties are connected, because the skin is looked up beneath it. From then on a change
 * signal from a followed property leads to a full copy, in which only values that differ are
 * written. The path and density queries need no skin object and fall back to plain defaults when
 * the core manager does not exist.
 */
#include "GUI_QML/SkinManagerWrapper.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QUrl>
#include <QVariant>

#include "Core/Presentation/SkinManager.h"
#include "GUI_QML/QtText.h"
#include "GUI_QML/Theme.h"
#include "Platform/PlatformSpecifications.h"

namespace qml {

namespace {

// These names decide only which change signals are followed. What gets copied comes from the core
// manager's own member tables, so a property listed there but not here is refreshed only when one
// of these changes.
const char* const kSkinProperties[] = {
    "accentuationColor", "accentuationAlphaColor", "invalidColor", "dimensionLineColor",
    "dimensionLineSelectedColor", "dimensionFrameColor", "dimensionFrameSelectedColor", "dimensionTextColor",
    "dimensionTextSelectedColor", "distanceLineColor", "distanceFrameColor", "distanceTextColor",
    "wallStrokeColor", "wallFillWithHatching", "wallFillColor", "wallFillInvalidColor",
    "roomNameColor", "roomFillColor", "roomFillInvalidColor", "snapLineColor",
    "groundMaterial", "view2DBackgroundImage", "view2DBackgroundRepeatImage", "view2DBackgroundColor",
    "gridDivision_0", "gridDivision_1", "gridDivision_2", "gridDivision_3",
};

// One change signal recopies everything, so this comparison keeps set() from being called for
// values that stayed the same.
template <typename Property, typename Value>
void setIfDifferent(Property& property, const Value& value)
{
    if (!(property.getStoredValue() == value))
        property.set(value);
}

// A value that cannot become a colour, such as a property the skin lacks, ends as opaque black (0,
// 0, 0, 1).
math::Vector4<float> toVector(const QVariant& value)
{
    QColor color = value.value<QColor>();
    if (!value.canConvert<QColor>())
        color = QColor();
    return math::Vector4<float>(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                                static_cast<float>(color.blueF()), static_cast<float>(color.alphaF()));
}

} // namespace

// Looked up afresh on each call and null while no root is set or it has no such direct child, so
// callers must check the result.
QObject* SkinManagerWrapper::skinObject() const
{
    return m_root ? m_root->findChild<QObject*>(QStringLiteral("dmGUI"), Qt::FindDirectChildrenOnly) : nullptr;
}

void SkinManagerWrapper::connectSkinProperties()
{
    QObject* skin = skinObject();
    // The screens' colours come from the same object.
    Theme::instance().setSkin(skin);
    if (!skin)
        return;
    const QMetaObject* meta = skin->metaObject();
    // The slot is found by its text signature, which the compiler does not check: renaming
    // updateProperties() means changing this string too.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("updateProperties()"));
    for (const char* name : kSkinProperties) {
        const int index = meta->indexOfProperty(name);
        if (index < 0)
            continue;
        const QMetaProperty property = meta->property(index);
        if (property.hasNotifySignal())
            connect(skin, property.notifySignal(), this, slot);
    }
    // Signals report only later changes, so the values the skin already holds are copied here.
    updateProperties();
}

void SkinManagerWrapper::updateProperties()
{
    QObject* skin = skinObject();
    core::SkinManager* manager = core::SkinManager::instance();
    if (!skin || !manager)
        return;
    for (const auto& entry : core::SkinManager::colorMembers())
        setIfDifferent(manager->*(entry.member), toVector(skin->property(entry.name)));
    for (const auto& entry : core::SkinManager::flagMembers())
        setIfDifferent(manager->*(entry.member), skin->property(entry.name).toBool());
    for (const auto& entry : core::SkinManager::textMembers())
        setIfDifferent(manager->*(entry.member), toUtf8(skin->property(entry.name).toString()));
}

// An unresolved path comes back unchanged. A resolved one is returned as found if it exists from
// the working directory, otherwise it is put behind the resource directory, or behind "." without
// platform specifications: "a/b.png" then gives "./a/b.png".
QString SkinManagerWrapper::resolvePath(const QString& path, const QString& /*theme*/)
{
    core::SkinManager* manager = core::SkinManager::instance();
    const std::string found = manager ? manager->resolvePath(toUtf8(path)) : std::string();
    if (found.empty())
        return path;
    const QString text = fromUtf8(found);
    if (QFileInfo::exists(text))
        return text;
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return fromUtf8((p ? p->getResourcePath() : std::string(".")) + "/" + found);
}

QString SkinManagerWrapper::resolveURL(const QString& path, const QString& theme)
{
    // An unchanged path that is no existing file was not resolved, and may already be a URL such
    // as "qrc:/a.png"; making it a file URL would break it.
    const QString resolved = resolvePath(path, theme);
    if (resolved == path && !QFileInfo::exists(path))
        return path;
    return QUrl::fromLocalFile(resolved).toString();
}

QColor SkinManagerWrapper::getMaterialColor(const QString&, const QString&) { return QColor::fromRgbF(1, 1, 1, 1); }

bool SkinManagerWrapper::getMaterialRepeat(const QString&, const QString&) { return false; }

double SkinManagerWrapper::getDevicePixelRatio()
{
    core::SkinManager* manager = core::SkinManager::instance();
    return manager ? manager->getScaleFactor() : 1.0;
}

bool SkinManagerWrapper::isRetina()
{
    core::SkinManager* manager = core::SkinManager::instance();
    return manager && manager->isRetina();
}

QString SkinManagerWrapper::toRetinaPath(const QString& path)
{
    return fromUtf8(core::SkinManager::toRetinaPath(toUtf8(path)));
}

bool SkinManagerWrapper::isRetinaPath(const QString& path) { return path.contains(QStringLiteral("@2x")); }

} // namespace qml
