#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "Core/Presentation/ApplicationListener.h"
#include "GUI_QML/PrintOrderListModels.h"

namespace core {
class Application;
class PrintExportSession;
} // namespace core

namespace qml {

class PrintableObjExporterWrapper;

// The print preview's panel for QML: the room sets of the storey shown with the scales they
// print at, the scale, the set selected, the rooms and the objects left out, what the preview
// could not do, and the export with its progress and outcome. It holds the order's room-set,
// room and left-out lists (the delivery countries are the order's, which has the print
// service's client). What the preview could not do is the order screen's, which the preview
// tells: the panel shows it from there, and its scale is chosen there. The export itself is the
// core's, made on the first entry into the preview; before that the panel has nothing to show.
class PrintPreviewWrapper : public QObject, public core::ApplicationListener, public RoomModel::Actions {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QVariantList roomSets READ roomSets NOTIFY changed)
    Q_PROPERTY(int printableCount READ printableCount NOTIFY changed)
    Q_PROPERTY(int scaleIndex READ scaleIndex WRITE setScaleIndex NOTIFY changed)
    Q_PROPERTY(bool wholeHouse READ wholeHouse NOTIFY changed)
    Q_PROPERTY(int currentRoomSet READ currentRoomSet NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString archivePath READ archivePath NOTIFY outcomeChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY outcomeChanged)
    // "idle", "fetching", "ready", "unprintable" or "offline".
    Q_PROPERTY(QString previewState READ previewState NOTIFY changed)
    Q_PROPERTY(bool noInternetConnection READ noInternetConnection WRITE setNoInternetConnection NOTIFY noticesChanged)
    // False when no content server is set up: the printable data is never fetched.
    Q_PROPERTY(bool contentServerConfigured READ contentServerConfigured NOTIFY noticesChanged)
    Q_PROPERTY(bool unprintableProject READ unprintableProject WRITE setUnprintableProject NOTIFY noticesChanged)
    Q_PROPERTY(bool wallsTooThin READ wallsTooThin NOTIFY noticesChanged)
    Q_PROPERTY(bool modelWasCut READ modelWasCut NOTIFY noticesChanged)
    Q_PROPERTY(bool oneRoomRequired READ oneRoomRequired WRITE setOneRoomRequired NOTIFY noticesChanged)
    Q_PROPERTY(bool popupVisible READ popupVisible WRITE setPopupVisible NOTIFY noticesChanged)
    Q_PROPERTY(QString popupTitle READ popupTitle NOTIFY noticesChanged)
    Q_PROPERTY(QString popupDescription READ popupDescription NOTIFY noticesChanged)
    Q_PROPERTY(QString popupOkText READ popupOkText NOTIFY noticesChanged)
    Q_PROPERTY(QObject* roomSetsModel READ roomSetsModel CONSTANT)
    Q_PROPERTY(QObject* roomsListModel READ roomsListModel CONSTANT)
    Q_PROPERTY(QObject* excludedObjectsModel READ excludedObjectsModel CONSTANT)

public:
    // The application outlives the wrapper. Without an order screen the panel shows no notice.
    PrintPreviewWrapper(core::Application* application, PrintableObjExporterWrapper* orderScreen);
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
    QString archivePath() const { return m_archivePath; }
    QString failure() const { return m_failure; }

    QString previewState() const;
    bool noInternetConnection() const;
    void setNoInternetConnection(bool offline);
    bool contentServerConfigured() const;
    bool unprintableProject() const;
    void setUnprintableProject(bool unprintable);
    bool wallsTooThin() const;
    bool modelWasCut() const;
    bool oneRoomRequired() const;
    void setOneRoomRequired(bool required);
    bool popupVisible() const;
    void setPopupVisible(bool visible);
    QString popupTitle() const;
    QString popupDescription() const;
    QString popupOkText() const;
    RoomSetModel* roomSetsModel() { return &m_roomSets; }
    RoomModel* roomsListModel() { return &m_rooms; }
    ExcludedObjectModel* excludedObjectsModel() { return &m_excluded; }

    // -1 for the whole house.
    Q_INVOKABLE bool selectRoomSet(int index);
    // Writes the model, then the order archive; false when it cannot start.
    Q_INVOKABLE bool exportModel();
    Q_INVOKABLE void cancel();

    void onEditionModeChanged(core::EEditionModeState mode) override;

    // RoomModel::Actions: the user's check boxes, each sent to the analytics first.
    void excludeRoomRow(int row) override;
    void includeRoomRow(int row) override;
    void excludeRoomSetRow(int row) override;
    void includeRoomSetRow(int row) override;
    // The lists announced anew from the preview.
    void retrieveRooms();
    void retrieveRoomSets();

signals:
    void changed();
    void exportingChanged();
    void progressChanged();
    void outcomeChanged();
    void noticesChanged();

private:
    core::PrintExportSession* session() const;
    void attach();
    void refreshLists();
    // No archive, failure or progress shown.
    void clearOutcome();

    core::Application* m_application;
    QPointer<PrintableObjExporterWrapper> m_orderScreen;
    core::PrintExportSession* m_attached = nullptr;
    float m_progress = 0.0f;
    QString m_archivePath;
    QString m_failure;
    RoomSetModel m_roomSets;
    RoomModel m_rooms;
    ExcludedObjectModel m_excluded;
};

} // namespace qml
