#pragma once

#include <QObject>
#include <QString>

namespace qml {

// Formatting and parsing of lengths, areas and quantities for QML, over core::Localizer.
class LocalizerWrapper : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString localizeDimensions(float dimensions, int suffix);
    Q_INVOKABLE QString localizeAreaSize(float dimensions, int suffix);
    Q_INVOKABLE QString localizeDimensions(float dimensions, bool inMeters);
    Q_INVOKABLE double evaluateDimensions(const QString& text, bool inMeters);
    Q_INVOKABLE QString localizeAreaSize(float dimensions, bool inMeters);
    Q_INVOKABLE QString getLicenses();
    Q_INVOKABLE QString localizeLiquids(float quantity);
    Q_INVOKABLE QString localizePaintPerformance(float perf);
};

} // namespace qml
