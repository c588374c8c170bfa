/*
 * Serves the skin object's colours to QML through one shared object. Nothing is cached: each read
 * asks the skin by property name, and any notify signal of the skin is passed on as the single
 * changed signal, so bindings read again.
 */
#include "GUI_QML/Theme.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QVariant>

namespace qml {

Theme& Theme::instance()
{
    static Theme theme;
    return theme;
}

QObject* Theme::provide(QQmlEngine*, QJSEngine*)
{
    Theme& theme = instance();
    // Every engine shares the one object; none may delete it.
    QQmlEngine::setObjectOwnership(&theme, QQmlEngine::CppOwnership);
    return &theme;
}

void Theme::setSkin(QObject* skin)
{
    // Otherwise the former skin would keep triggering changed.
    if (m_skin)
        disconnect(m_skin, nullptr, this, nullptr);
    m_skin = skin;
    if (skin) {
        const QMetaObject* meta = skin->metaObject();
        const QMetaMethod changedSignal = metaObject()->method(metaObject()->indexOfSignal("changed()"));
        // Starting at propertyOffset leaves out inherited properties such as objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.hasNotifySignal())
                connect(skin, property.notifySignal(), this, changedSignal);
        }
    }
    emit changed();
}

QColor Theme::colour(const char* name) const
{
    // A name the skin lacks also gives an invalid colour.
    return m_skin ? m_skin->property(name).value<QColor>() : QColor();
}

QVariant Theme::commentColors() const { return m_skin ? m_skin->property("commentColors") : QVariant(); }

} // namespace qml
