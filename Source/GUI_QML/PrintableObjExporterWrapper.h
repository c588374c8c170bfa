#pragma once

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QString>
#include <QUrl>

#include <map>
#include <string>

#include "Core/Print/PrintOrder.h"
#include "Core/Print/PrintOrderScreen.h"
#include "GUI_QML/PrintOrderListModels.h"
#include "Utilities/FabZatWrapper.h"
#include "Utilities/Property.h"

namespace core {
class Application;
class PrintExportSession;
} // namespace core

namespace qml {

class PrintPreviewWrapper;

// The 3D-print order screen as QML sees it: the price texts of both scales, the step of the
// order (core::PrintOrder::EStep, which QML reads as "OrderStep"), the account, the delivery address, the popups and the flags the screen shows. It keeps no export
// logic: it reads the print export and its order (made on the first entry into the print
// preview) and the print service's client, and turns the screen's requests into calls on them.
// Without them every getter answers its default and every request does nothing. It is the one
// order screen the print preview tells: the preview's panel shows its notices from here.
class PrintableObjExporterWrapper : public QObject, public core::PrintOrderScreen {
    Q_OBJECT
    Q_PROPERTY(bool isScaleSmall READ isScaleSmall NOTIFY isScaleSmallChanged)
    Q_PROPERTY(bool wasModifiedRecently READ wasModifiedRecently NOTIFY wasModifiedRecentlyChanged)
    Q_PROPERTY(bool priceRequestRunning READ priceRequestRunning NOTIFY priceRequestRunningChanged)
    Q_PROPERTY(bool expressDelivery READ expressDelivery WRITE setExpressDelivery NOTIFY expressDeliveryChanged)
    Q_PROPERTY(bool isEmailValid READ isEmailValid NOTIFY isEmailValidChanged)
    Q_PROPERTY(bool passwordFail READ passwordFail WRITE setPasswordFail NOTIFY passwordFailChanged)
    Q_PROPERTY(bool passwordResetSuccess READ passwordResetSuccess WRITE setPasswordResetSuccess NOTIFY
                   passwordResetSuccessChanged)
    Q_PROPERTY(bool passwordResetFailure READ passwordResetFailure WRITE setPasswordResetFailure NOTIFY
                   passwordResetFailureChanged)
    Q_PROPERTY(bool passwordManualInput READ passwordManualInput WRITE setPasswordManualInput NOTIFY
                   passwordManualInputChanged)
    Q_PROPERTY(bool orderUploadFail READ orderUploadFail WRITE setOrderUploadFail NOTIFY orderUploadFailChanged)
    Q_PROPERTY(bool modelWasCut READ modelWasCut NOTIFY modelWasCutChanged)
    Q_PROPERTY(bool unprintableProject READ unprintableProject WRITE setUnprintableProject NOTIFY
                   unprintableProjectChanged)
    Q_PROPERTY(bool unprintableProjectAtScale READ unprintableProjectAtScale WRITE setUnprintableProjectAtScale
                   NOTIFY unprintableProjectAtScaleChanged)
    Q_PROPERTY(bool noInternetConnection READ noInternetConnection WRITE setNoInternetConnection NOTIFY
                   noInternetConnectionChanged)
    Q_PROPERTY(bool welcome READ welcome WRITE setWelcome NOTIFY welcomeChanged)
    Q_PROPERTY(bool wallsTooThin READ wallsTooThin WRITE setWallsTooThin NOTIFY wallsTooThinChanged)
    Q_PROPERTY(bool oneRoomRequired READ oneRoomRequired WRITE setOneRoomRequired NOTIFY oneRoomRequiredChanged)
    Q_PROPERTY(bool scaleVisible READ scaleVisible WRITE setScaleVisible NOTIFY scaleVisibleChanged)
    Q_PROPERTY(bool videoSeen READ videoSeen WRITE setVideoSeen NOTIFY videoSeenChanged)
    Q_PROPERTY(int previewStep READ previewStep WRITE setPreviewStep NOTIFY previewStepChanged)
    Q_PROPERTY(int selectedCountryIndex READ selectedCountryIndex WRITE setSelectedCountryIndex NOTIFY
                   selectedCountryIndexChanged)
    Q_PROPERTY(QString dimensionsString READ dimensionsString NOTIFY dimensionsStringChanged)
    Q_PROPERTY(QString price READ price NOTIFY priceChanged)
    Q_PROPERTY(QString totalPromoCode READ totalPromoCode NOTIFY totalPromoCodeChanged)
    Q_PROPERTY(QString vat READ vat NOTIFY vatChanged)
    Q_PROPERTY(QString unitPrice READ unitPrice NOTIFY unitPriceChanged)
    Q_PROPERTY(QString deliveryPrice READ deliveryPrice NOTIFY deliveryPriceChanged)
    Q_PROPERTY(QString deliveryPriceStandard READ deliveryPriceStandard NOTIFY deliveryPriceStandardChanged)
    Q_PROPERTY(QString deliveryPriceExpress READ deliveryPriceExpress NOTIFY deliveryPriceExpressChanged)
    Q_PROPERTY(QString unprintableRooms READ unprintableRooms WRITE setUnprintableRooms NOTIFY unprintableRoomsChanged)
    Q_PROPERTY(QString excludedCountries READ excludedCountries NOTIFY excludedCountriesChanged)
    Q_PROPERTY(QString webViewUrl READ webViewUrl NOTIFY webViewUrlChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString addressMain READ addressMain WRITE setAddressMain NOTIFY addressMainChanged)
    Q_PROPERTY(QString addressComplement READ addressComplement WRITE setAddressComplement NOTIFY
                   addressComplementChanged)
    Q_PROPERTY(QString postCode READ postCode WRITE setPostCode NOTIFY postCodeChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY cityChanged)
    Q_PROPERTY(QString country READ country NOTIFY countryChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY firstNameChanged)
    Q_PROPERTY(QString countryState READ countryState WRITE setCountryState NOTIFY countryStateChanged)
    Q_PROPERTY(QString promoCode READ promoCode WRITE setPromoCode NOTIFY promoCodeChanged)
    Q_PROPERTY(QString genericPopupTitle READ genericPopupTitle WRITE setGenericPopupTitle NOTIFY
                   genericPopupTitleChanged)
    Q_PROPERTY(QString genericPopupText READ genericPopupText WRITE setGenericPopupText NOTIFY genericPopupTextChanged)
    Q_PROPERTY(bool genericPopupVisible READ genericPopupVisible WRITE setGenericPopupVisible NOTIFY
                   genericPopupVisibleChanged)
    Q_PROPERTY(QString paymentPopupTitle READ paymentPopupTitle WRITE setPaymentPopupTitle NOTIFY
                   paymentPopupTitleChanged)
    Q_PROPERTY(QString paymentPopupDescription READ paymentPopupDescription WRITE setPaymentPopupDescription NOTIFY
                   paymentPopupDescriptionChanged)
    Q_PROPERTY(QString paymentPopupOkText READ paymentPopupOkText WRITE setPaymentPopupOkText NOTIFY
                   paymentPopupOkTextChanged)
    Q_PROPERTY(bool paymentPopupVisible READ paymentPopupVisible WRITE setPaymentPopupVisible NOTIFY
                   paymentPopupVisibleChanged)
    Q_PROPERTY(bool consumePromoCode READ consumePromoCode WRITE setConsumePromoCode NOTIFY consumePromoCodeChanged)
    Q_PROPERTY(QString progressText READ progressText WRITE setProgressText NOTIFY progressTextChanged)
    Q_PROPERTY(bool busyIndicatorVisible READ busyIndicatorVisible WRITE setBusyIndicatorVisible NOTIFY
                   busyIndicatorVisibleChanged)
    // An order went up and the service has not said it is paid: "I have paid" can ask it, in
    // a later visit of the preview too.
    Q_PROPERTY(bool orderAwaitingPayment READ orderAwaitingPayment NOTIFY orderAwaitingPaymentChanged)
    // The item of the screen the embedded payment page covers, while the screen shows; the page
    // is shown over it when the service hands one out, follows it as it moves or resizes, and
    // is hidden when the order leaves the upload step or the item is withdrawn.
    Q_PROPERTY(QQuickItem* paymentArea READ paymentArea WRITE setPaymentArea NOTIFY paymentAreaChanged)
    // Whether the page shows, and where: the item's place in the window, in whole pixels.
    Q_PROPERTY(bool paymentPageShown READ paymentPageShown NOTIFY paymentPageChanged)
    Q_PROPERTY(QRect paymentPagePlacement READ paymentPagePlacement NOTIFY paymentPageChanged)

public:
    using Address = utilities::FabZatWrapper::Address;
    using EStep = core::PrintOrder::EStep;
    void emptySlot() {}

    // The application outlives the wrapper; null leaves every getter at its default.
    explicit PrintableObjExporterWrapper(core::Application* application);
    ~PrintableObjExporterWrapper() override;

    // The one instance, null while none.
    static PrintableObjExporterWrapper* getInstance();

    // ---- Getters ----
    bool isScaleSmall() const;
    bool wasModifiedRecently() const;
    bool priceRequestRunning() const { return m_priceRequestRunning; }
    bool expressDelivery() const;
    bool isEmailValid() const { return m_isEmailValid; }
    bool passwordFail() const { return m_passwordFail; }
    bool passwordResetSuccess() const { return m_passwordResetSuccess; }
    bool passwordResetFailure() const { return m_passwordResetFailure; }
    bool passwordManualInput() const { return m_passwordManualInput; }
    bool orderUploadFail() const { return m_orderUploadFail; }
    bool modelWasCut() const { return m_modelWasCut; }
    bool unprintableProject() const { return m_unprintableProject; }
    bool unprintableProjectAtScale() const { return m_unprintableProjectAtScale; }
    bool noInternetConnection() const { return m_noInternetConnection; }
    bool welcome() const { return m_welcome; }
    bool wallsTooThin() const { return m_wallsTooThin; }
    bool oneRoomRequired() const { return m_oneRoomRequired; }
    bool scaleVisible() const { return m_scaleVisible; }
    bool videoSeen() const { return m_videoSeen; }
    int previewStep() const;
    int selectedCountryIndex() const;
    QString dimensionsString() const { return m_dimensionsString; }
    QString price() const;
    QString totalPromoCode() const;
    QString vat() const;
    QString unitPrice() const;
    QString deliveryPrice() const;
    QString deliveryPriceStandard() const;
    QString deliveryPriceExpress() const;
    QString unprintableRooms() const { return m_unprintableRooms; }
    QString excludedCountries() const;
    QString webViewUrl() const;
    QString email() const { return m_email; }
    QString addressMain() const;
    QString addressComplement() const;
    QString postCode() const;
    QString city() const;
    QString country() const;
    QString phone() const;
    QString name() const;
    QString firstName() const;
    QString countryState() const;
    QString promoCode() const;
    QString genericPopupTitle() const { return m_genericPopupTitle; }
    QString genericPopupText() const { return m_genericPopupText; }
    bool genericPopupVisible() const { return m_genericPopupVisible; }
    QString paymentPopupTitle() const { return m_paymentPopupTitle; }
    QString paymentPopupDescription() const { return m_paymentPopupDescription; }
    QString paymentPopupOkText() const { return m_paymentPopupOkText; }
    bool paymentPopupVisible() const { return m_paymentPopupVisible; }
    bool consumePromoCode() const { return m_consumePromoCode; }
    QString progressText() const { return m_progressText; }
    bool busyIndicatorVisible() const { return m_busyIndicatorVisible; }
    bool orderAwaitingPayment() const;
    QQuickItem* paymentArea() const { return m_paymentArea; }
    bool paymentPageShown() const { return m_paymentShown; }
    QRect paymentPagePlacement() const;

    // ---- Setters (each stores and emits, even the same value) ----
    void setExpressDelivery(bool express);
    void setPasswordFail(bool fail);
    void setPasswordResetSuccess(bool success);
    void setPasswordResetFailure(bool failure);
    void setPasswordManualInput(bool manual);
    void setOrderUploadFail(bool failure);
    void setUnprintableProject(bool unprintable) override;
    void setUnprintableProjectAtScale(bool unprintable);
    void setNoInternetConnection(bool noConnection) override;
    void setWelcome(bool welcome) override;
    void setWallsTooThin(bool tooThin);
    void setOneRoomRequired(bool oneRoom);
    void setScaleVisible(bool visible);
    void setVideoSeen(bool seen);
    // A step number as QML writes it, or a step: the step machine runs.
    void setPreviewStep(int step);
    void setPreviewStep(EStep step);
    void setSelectedCountryIndex(int index);
    void setUnprintableRooms(const QString& rooms);
    void setEmail(const QString& email);
    void setAddressMain(const QString& text);
    void setAddressComplement(const QString& text);
    void setPostCode(const QString& text);
    void setCity(const QString& text);
    void setPhone(const QString& text);
    void setName(const QString& text);
    void setFirstName(const QString& text);
    void setCountryState(const QString& text);
    void setPromoCode(const QString& code);
    void setGenericPopupTitle(const QString& title);
    void setGenericPopupText(const QString& text);
    void setGenericPopupVisible(bool visible);
    void setPaymentPopupTitle(const QString& title);
    void setPaymentPopupDescription(const QString& description);
    void setPaymentPopupOkText(const QString& text);
    void setPaymentPopupVisible(bool visible);
    void setConsumePromoCode(bool consume);
    void setProgressText(const QString& key) override;
    void setBusyIndicatorVisible(bool visible);
    void setPaymentArea(QQuickItem* area);

    // ---- For the rest of the program ----
    void reset();
    void updateDimensionsString() override;
    void fetchModelWasCut() override;
    void updateModelWasCut();
    void flagWallsTooThin() override;
    void onPrintVisitStarted() override { reset(); }
    // The print preview's panel: its lists of rooms and sets are the order's, and the preview's
    // own popups show there.
    void setPreviewScreen(PrintPreviewWrapper* preview);
    // The popup of a download that timed out, shown on the preview's panel.
    struct Popup {
        QString title;
        QString description;
        QString okText;
        bool visible = false;
    };
    const Popup& previewPopup() const { return m_previewPopup; }
    void setPreviewPopupVisible(bool visible);
    // The delivery countries of the service, for the address step's choice.
    CountryModel* countriesModel() { return &m_countries; }
    void showPaymentPopup(const QString& title, const QString& description, const QString& okText) override;
    Q_INVOKABLE void askPrice(bool exportPrint, bool continueToRecap) override;
    // The bound copy of scaleVisible the print preview's measuring ruler reads.
    const utilities::BasicProperty<bool, PrintableObjExporterWrapper, &PrintableObjExporterWrapper::emptySlot>&
    scaleVisibleProperty() const
    {
        return m_scaleVisibleProperty;
    }

    // A navigation of the embedded web view to the "fabzat" scheme, which it does not load: the
    // only place a payment result is read from.
    void onEmbeddedNavigation(const QUrl& url);
    // The embedded view could not show a page (or gave up waiting for it).
    void onWebViewFailed(const QUrl& url, const QString& reason);
    // The dimensions text of a print: the extents x and y of the printed rooms in metres, the
    // model's height at the scale, in centimetres (metric) or inches, numbers in the locale.
    static QString dimensionsText(float x, float y, float height, int scaleIndex, bool metric, const QLocale& locale);
    // An order waits for its payment (the payment page was handed out).
    bool isAwaitingPayment() const { return m_awaitingPayment; }

    Q_INVOKABLE void setCurrentRoomSet(int index);
    Q_INVOKABLE void retrieveRoomSets();
    Q_INVOKABLE void retrieveRooms();
    Q_INVOKABLE void askPrice(bool exportPrint) { askPrice(exportPrint, false); }
    Q_INVOKABLE void toggleScale();
    // The scale of the print, from either panel: 0 for 1/100, 1 for 1/50.
    void chooseScale(int scaleIndex);
    Q_INVOKABLE void resetPassword();
    Q_INVOKABLE void userLoginWithPassword(const QString& password);
    Q_INVOKABLE void thickenWalls();
    Q_INVOKABLE void stopRunningTasks();
    // Asks the service whether the order is paid (for a payment made outside the program).
    Q_INVOKABLE void checkPayment();
    // The delivery address, the e-mail address (when the card has one) and the country (when
    // the service delivers there) from a contact card the user picked.
    Q_INVOKABLE void takeContact(QObject* contact);

public slots:
    // A "fabzat" address handed to the program from outside the embedded view (the desktop's URL
    // handler): never taken as a payment result, at most a reason to ask the service.
    void onFabzatEvent(const QUrl& url);

signals:
    void isScaleSmallChanged(bool flag);
    void wasModifiedRecentlyChanged(bool flag);
    void priceRequestRunningChanged(bool flag);
    void previewStepChanged(int step);
    void selectedCountryIndexChanged(int step);
    void priceChanged(QString price);
    void totalPromoCodeChanged(QString totalPromoCode);
    void vatChanged(QString vat);
    void unitPriceChanged(QString unitPrice);
    void deliveryPriceChanged(QString deliveryPrice);
    void deliveryPriceStandardChanged(QString deliveryPrice);
    void deliveryPriceExpressChanged(QString deliveryPrice);
    void expressDeliveryChanged(int step);
    void passwordFailChanged(bool fail);
    void passwordResetSuccessChanged(bool success);
    void passwordResetFailureChanged(bool failure);
    void passwordManualInputChanged(bool failure);
    void orderUploadFailChanged(bool failure);
    void dimensionsStringChanged(QString dimensions);
    void emailChanged(QString email);
    void addressMainChanged(QString addressMain);
    void addressComplementChanged(QString addressComplement);
    void postCodeChanged(QString postCode);
    void cityChanged(QString city);
    void countryChanged(QString country);
    void phoneChanged(QString phone);
    void nameChanged(QString name);
    void firstNameChanged(QString firstName);
    void countryStateChanged(QString countryState);
    void promoCodeChanged(QString code);
    void isEmailValidChanged(bool emailValid);
    void unprintableRoomsChanged(QString ur);
    void excludedCountriesChanged(QString countries);
    void modelWasCutChanged(bool cut);
    void unprintableProjectChanged(bool unprintable);
    void unprintableProjectAtScaleChanged(bool unprintable);
    void welcomeChanged(bool welcome);
    void wallsTooThinChanged(bool tooThin);
    void noInternetConnectionChanged(bool internet);
    void oneRoomRequiredChanged(bool oneRoom);
    void scaleVisibleChanged(bool visible);
    void videoSeenChanged(bool seen);
    void webViewUrlChanged(QString url);
    void genericPopupTitleChanged(QString url);
    void genericPopupTextChanged(QString url);
    void genericPopupVisibleChanged(bool visible);
    void paymentPopupTitleChanged(QString title);
    void progressTextChanged(QString text);
    void paymentPopupDescriptionChanged(QString desc);
    void paymentPopupOkTextChanged(QString text);
    void paymentPopupVisibleChanged(bool visible);
    void busyIndicatorVisibleChanged(bool visible);
    void consumePromoCodeChanged(bool consume);
    void orderAwaitingPaymentChanged(bool awaiting);
    void paymentAreaChanged(QQuickItem* area);
    void paymentPageChanged(bool shown);
    // What the preview's panel shows of the screen changed: a notice or its popup.
    void previewNoticesChanged();

private slots:
    void onPriceRetrieved(QString priceStandard, QString priceExpress, QString unitPrice, QString vat,
                          QString standardShipping, QString expressShipping, QString errorString, bool promoCodeUsed,
                          QString totalPromoCode);
    void userLoginSuccess(utilities::FabZatWrapper::Address& address, QString email);
    void userLoginFailure(QString email);
    void addressSuccess();
    void addressFailure();
    void onExportReadyForUpload();
    void onOrderUploadSuccess(QString browserUrl, QString webViewUrl, bool paymentDone);
    void onOrderUploadFailure();
    void onResetPasswordSuccess();
    void onResetPasswordFailure();
    void onInvalidEmail();
    void onPriceProgress(float progress);
    void onUploadProgress(float progress);

private:
    core::PrintExportSession* session() const;
    core::PrintOrder* order() const;
    utilities::FabZatWrapper* client() const;
    int scale() const;
    int delivery() const;
    QString priceText(const QString (&texts)[2]) const;
    static QString translate(const char* key);
    static void analytics(const char* name, const std::map<std::string, std::string>& parameters = {});

    void clearPrices();
    void emitPriceSignals();
    void updateUnprintableRooms();
    void setPriceRequestRunning(bool running);
    // The last price shown is of exactly what would be ordered now.
    bool isPriceCurrent() const;
    void onPriceOutdated();
    EStep currentStep() const;
    void moveToPendingStep();
    void moveToStep(EStep step);
    void announceCountries();
    void changeAddress(QString Address::*field, const QString& text, void (PrintableObjExporterWrapper::*signal)(QString));
    QString countryLabel(int index) const;
    void reportFailure(const char* failureKey);
    void stayAtAddress();
    void paymentPopup(const char* titleKey, const char* descriptionKey);
    void showOrderPopup(const QString& title, const QString& description, const QString& okText);
    void onPaymentChecked(bool paid);
    void showPaymentPage(const QString& url);
    void placePaymentPage();
    void hidePaymentPage();
    void connectSession();
    void disconnectClient();

    core::Application* m_application;
    core::PrintExportSession* m_connectedSession = nullptr;
    QPointer<PrintPreviewWrapper> m_previewScreen;
    CountryModel m_countries;

    // Per scale s (0: 1/100, 1: 1/50) and delivery d (0: standard, 1: express).
    QString m_prices[2][2];
    QString m_totalPromoCodes[2];
    QString m_vats[2];
    QString m_unitPrices[2];
    QString m_deliveryPrices[2][2];
    bool m_priceRequestRunning = false;
    bool m_passwordFail = false;
    bool m_passwordResetSuccess = false;
    bool m_passwordResetFailure = false;
    bool m_passwordManualInput = false;
    QString m_email;
    EStep m_pendingStep = EStep::Preview;
    bool m_isEmailValid = true;
    QString m_unprintableRooms;
    bool m_unprintableProject = false;
    bool m_unprintableProjectAtScale = false;
    bool m_welcome = false;
    bool m_wallsTooThin = false;
    bool m_modelWasCut = false;
    bool m_noInternetConnection = false;
    bool m_oneRoomRequired = false;
    bool m_orderUploadFail = false;
    bool m_scaleVisible = false;
    QString m_genericPopupTitle;
    QString m_genericPopupText;
    QString m_paymentPopupTitle;
    QString m_paymentPopupDescription;
    QString m_paymentPopupOkText;
    QString m_progressText;
    QString m_dimensionsString;
    bool m_genericPopupVisible = false;
    bool m_paymentPopupVisible = false;
    bool m_busyIndicatorVisible = false;
    bool m_videoSeen = false;
    bool m_consumePromoCode = false;
    bool m_continueToRecap = false;
    // Whether the last price request sent a promotion code.
    bool m_promoCodeSent = false;
    bool m_awaitingPayment = false;
    bool m_checkingPayment = false;
    Popup m_previewPopup;
    QPointer<QQuickItem> m_paymentArea;
    bool m_paymentShown = false;
    utilities::BasicProperty<bool, PrintableObjExporterWrapper, &PrintableObjExporterWrapper::emptySlot>
        m_scaleVisibleProperty{this, false};
};

} // namespace qml
