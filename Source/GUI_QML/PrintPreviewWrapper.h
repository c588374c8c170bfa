#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

#include "Core/Presentation/ApplicationListener.h"
#include "Core/Print/PrintOrderScreen.h"
#include "GUI_QML/PrintOrderListModels.h"

namespace core {
class Application;
class PrintExportSession;
} // namespace core

namespace qml {

// The print preview's panel for QML: the room sets of the storey shown with the scales they
// print at, the scale, the set selected, the rooms and the objects left out, what the preview
// could not do, and the export with its progress and outcome. It stands in as the order
// screen the preview talks to, with its room-set, room and left-out lists (the delivery
// countries are the order's, which has the print service's client). The export itself is the
// core's, made on the first entry into the preview; before that the panel has nothing to show.
class PrintPreviewWrapper : public QObject,
                            public core::ApplicationListener,
                            public core::PrintOrderScreen,
                            public RoomModel::Actions {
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

    QString previewState() const;
    bool noInternetConnection() const { return m_noInternet; }
    void setNoInternetConnection(bool offline) override;
    bool contentServerConfigured() const;
    bool unprintableProject() const { return m_unprintable; }
    void setUnprintableProject(bool unprintable) override;
    bool wallsTooThin() const { return m_wallsTooThin; }
    bool modelWasCut() const { return m_modelWasCut; }
    bool oneRoomRequired() const { return m_oneRoomRequired; }
    void setOneRoomRequired(bool required);
    bool popupVisible() const { return m_popupVisible; }
    void setPopupVisible(bool visible);
    QString popupTitle() const { return m_popup[0]; }
    QString popupDescription() const { return m_popup[1]; }
    QString popupOkText() const { return m_popup[2]; }
    RoomSetModel* roomSetsModel() { return &m_roomSets; }
    RoomModel* roomsListModel() { return &m_rooms; }
    ExcludedObjectModel* excludedObjectsModel() { return &m_excluded; }

    // -1 for the whole house.
    Q_INVOKABLE bool selectRoomSet(int index);
    // Writes the model, then the order archive; false when it cannot start.
    Q_INVOKABLE bool exportModel();
    Q_INVOKABLE void cancel();

    void onEditionModeChanged(core::EEditionModeState mode) override;

    // core::PrintOrderScreen
    void setWelcome(bool welcome) override;
    void flagWallsTooThin() override;
    void fetchModelWasCut() override;
    void askPrice(bool exportPrint, bool continueToRecap) override;
    void setProgressText(const QString& key) override;
    void showPaymentPopup(const QString& title, const QString& description, const QString& okText) override;

    // RoomModel::Actions: the user's check boxes, each sent to the analytics first.
    void excludeRoomRow(int row) override;
    void includeRoomRow(int row) override;
    void excludeRoomSetRow(int row) override;
    void includeRoomSetRow(int row) override;
    // The lists announced anew from the preview.
    void retrieveRooms();
    void retrieveRoomSets();
    // Who changes the scale when the panel's scale is written (the order screen, which shows
    // the scale's size and price); without one the preview alone.
    void setScaleChooser(std::function<void(int)> chooser) { m_scaleChooser = std::move(chooser); }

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
    core::PrintExportSession* m_attached = nullptr;
    float m_progress = 0.0f;
    QString m_progressText;
    QString m_archivePath;
    QString m_failure;
    bool m_welcome = true;
    bool m_noInternet = false;
    bool m_unprintable = false;
    bool m_wallsTooThin = false;
    bool m_modelWasCut = false;
    bool m_oneRoomRequired = false;
    bool m_popupVisible = false;
    QString m_popup[3];
    std::function<void(int)> m_scaleChooser;
    RoomSetModel m_roomSets;
    RoomModel m_rooms;
    ExcludedObjectModel m_excluded;
};

} // namespace qml
