#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QJSEngine;
class QQmlEngine;

// The colours the screens draw with: the skin's own ("dmGUI", which the plan reads too) and
// the interface's panels, inks and states, all written in the skin object alone. Each entry
// is the theme's name and the skin property it reads.
#define DMV_THEME_COLOURS(X)                                                                                         \
    X(accentuationColor, "accentuationColor") X(accentuationAlphaColor, "accentuationAlphaColor")                  \
    X(invalidColor, "invalidColor") X(dimensionLineColor, "dimensionLineColor")                                     \
    X(dimensionLineSelectedColor, "dimensionLineSelectedColor") X(dimensionFrameColor, "dimensionFrameColor")       \
    X(dimensionFrameSelectedColor, "dimensionFrameSelectedColor") X(dimensionTextColor, "dimensionTextColor")       \
    X(dimensionTextSelectedColor, "dimensionTextSelectedColor") X(distanceLineColor, "distanceLineColor")           \
    X(distanceFrameColor, "distanceFrameColor") X(distanceTextColor, "distanceTextColor")                           \
    X(wallStrokeColor, "wallStrokeColor") X(wallFillColor, "wallFillColor")                                         \
    X(wallFillInvalidColor, "wallFillInvalidColor") X(roomNameColor, "roomNameColor")                               \
    X(roomFillColor, "roomFillColor") X(roomFillInvalidColor, "roomFillInvalidColor")                               \
    X(snapLineColor, "snapLineColor") X(view2DBackgroundColor, "view2DBackgroundColor")                             \
    X(gridDivision0, "gridDivision_0") X(gridDivision1, "gridDivision_1") X(gridDivision2, "gridDivision_2")        \
    X(gridDivision3, "gridDivision_3")                                                                               \
    X(panelColor, "panelColor") X(floatingPanelColor, "floatingPanelColor") X(sidePanelColor, "sidePanelColor")     \
    X(veilColor, "veilColor") X(dimColor, "dimColor") X(libraryColor, "libraryColor") X(inkColor, "inkColor")       \
    X(checkedInkColor, "checkedInkColor") X(secondaryInkColor, "secondaryInkColor")                                 \
    X(mutedInkColor, "mutedInkColor") X(hintInkColor, "hintInkColor") X(placeholderInkColor, "placeholderInkColor") \
    X(hoverColor, "hoverColor") X(tileColor, "tileColor") X(rowColor, "rowColor") X(borderColor, "borderColor")     \
    X(swatchBorderColor, "swatchBorderColor") X(separatorColor, "separatorColor")                                   \
    X(favouriteColor, "favouriteColor") X(failureBackgroundColor, "failureBackgroundColor")                         \
    X(successBackgroundColor, "successBackgroundColor") X(successInkColor, "successInkColor")                       \
    X(warningBackgroundColor, "warningBackgroundColor") X(warningBorderColor, "warningBorderColor")

#define DMV_THEME_PROPERTY(name, key) Q_PROPERTY(QColor name READ name NOTIFY changed)
#define DMV_THEME_READER(name, key)                                                                                  \
    QColor name() const { return colour(key); }

namespace qml {

// The QML singleton "Theme" (import Theme 1.0): the skin object's colours as properties, read
// from that object and changed whenever one of its values changes. Until the skin object is
// known the colours are invalid (drawn as nothing).
class Theme : public QObject {
    Q_OBJECT
    DMV_THEME_COLOURS(DMV_THEME_PROPERTY)
    // The colours a comment may take, as the skin lists them.
    Q_PROPERTY(QVariant commentColors READ commentColors NOTIFY changed)
public:
    static Theme& instance();
    // The singleton's provider for the QML type registration.
    static QObject* provide(QQmlEngine* engine, QJSEngine* script);

    // Follows the skin object's values from now on (null: none).
    void setSkin(QObject* skin);
    QObject* skin() const { return m_skin; }

    DMV_THEME_COLOURS(DMV_THEME_READER)
    QVariant commentColors() const;
    // The skin object's colour of that name; invalid without one.
    QColor colour(const char* name) const;

signals:
    void changed();

private:
    Theme() = default;

    QPointer<QObject> m_skin;
};

} // namespace qml
