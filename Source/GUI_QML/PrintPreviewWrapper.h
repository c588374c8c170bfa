#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include "Core/Presentation/ApplicationListener.h"

namespace core {
class Application;
class PrintExportSession;
} // namespace core

namespace qml {

// The print preview's panel for QML: the room sets of the storey shown with the scales they
// print at, the scale, the set selected, and the export with its progress and outcome. The
// export itself is the core's, made on the first entry into the preview; before that the
// panel has nothing to show.
class PrintPreviewWrapper : public QObject, public core::ApplicationListener {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QVariantList roomSets READ roomSets NOTIFY changed)
    Q_PROPERTY(int printableCount READ printableCount NOTIFY changed)
    Q_PROPERTY(int scaleIndex READ scaleIndex WRITE setScaleIndex NOTIFY changed)
    Q_PROPERTY(bool wholeHouse READ wholeHouse NOTIFY changed)
    Q_PROPERTY(int currentRoomSet READ currentRoomSet NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString archivePath READ archivePath NOTIFY outcomeChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY outcomeChanged)

public:
    // The application outlives the wrapper.
    explicit PrintPreviewWrapper(core::Application* application);
    ~PrintPreviewWrapper() override;

    bool available() const { return session() != nullptr; }
    QVariantList roomSets() const;
    int printableCount() const;
    int scaleIndex() const;
    void setScaleIndex(int scaleIndex);
    bool wholeHouse() const;
    int currentRoomSet() const;
    bool exporting() const;
    float progress() const { return m_progress; }
    QString progressText() const { return m_progressText; }
    QString archivePath() const { return m_archivePath; }
    QString failure() const { return m_failure; }

    // -1 for the whole house.
    Q_INVOKABLE bool selectRoomSet(int index);
    // Writes the model, then the order archive; false when it cannot start.
    Q_INVOKABLE bool exportModel();
    Q_INVOKABLE void cancel();

    void onEditionModeChanged(core::EEditionModeState mode) override;

signals:
    void changed();
    void exportingChanged();
    void progressChanged();
    void outcomeChanged();

private:
    core::PrintExportSession* session() const;
    void attach();

    core::Application* m_application;
    core::PrintExportSession* m_attached = nullptr;
    float m_progress = 0.0f;
    QString m_progressText;
    QString m_archivePath;
    QString m_failure;
};

} // namespace qml
