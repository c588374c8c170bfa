/*
 * Drives the ordering of a print: the steps, the price, the address, the notices and the popups
 * that QML shows. The wrapper owns little of the order; session(), order() and client() look it up
 * through the application on each use, and callers cope with null. Requests go out through
 * askPrice() and setPreviewStep(), and their answers come back as signals to slots, which store
 * the texts and move on. Prices are kept per scale and delivery, and isPriceCurrent() is checked
 * before the summary and the upload. reset() starts a visit, and stopRunningTasks() cuts the
 * connections before it stops the order.
 */
#include "GUI_QML/PrintableObjExporterWrapper.h"

#include <QDesktopServices>
#include <QLocale>
#include <QStringList>

#include <algorithm>

#include "Architecture/Wall.h"
#include "Core/Application/Application.h"
#include "Core/Entities/ArchitectureSite.h"
#include "Core/Entities/StoreyNode.h"
#include "Core/Entities/WallEntity.h"
#include "Core/Presentation/Localizer.h"
#include "Core/Print/PrintExportSession.h"
#include "Core/Print/PrintOrder.h"
#include "Core/Session/EditSession.h"
#include "GUI_QML/PrintPreviewWrapper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Utilities/ServiceSettings.h"

namespace qml {

namespace {

// Set by the constructor and cleared by the destructor if it still points to that object, so with
// two wrappers the one made later is the one found.
PrintableObjExporterWrapper* g_instance = nullptr;

const QString kFabzatScheme = QStringLiteral("fabzat");

} // namespace

// The countries list gets a function, since the client belongs to an order that may not exist when
// the wrapper is made.
PrintableObjExporterWrapper::PrintableObjExporterWrapper(core::Application* application)
    : QObject(nullptr),
      m_application(application),
      m_countries([this]() -> const utilities::FabZatWrapper* { return client(); })
{
    g_instance = this;
    // The print export, made later, is handed the screen its application holds.
    if (m_application)
        m_application->setPrintOrderScreen(this);
    // The payment page shows at the upload step only.
    connect(this, &PrintableObjExporterWrapper::previewStepChanged, this, [this](int step) {
        if (step != static_cast<int>(EStep::Upload))
            hidePaymentPage();
    });
    reset();
    m_welcome = false;
}

PrintableObjExporterWrapper::~PrintableObjExporterWrapper()
{
    // Comes first, so that nothing still running for the order can call into a wrapper that is
    // half destroyed.
    stopRunningTasks();
    QDesktopServices::unsetUrlHandler(kFabzatScheme);
    // Another wrapper may have taken the place since; it must not be removed from the application.
    if (m_application && m_application->getPrintOrderScreen() == this)
        m_application->setPrintOrderScreen(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

PrintableObjExporterWrapper* PrintableObjExporterWrapper::getInstance() { return g_instance; }

// ---------------------------------------------------------------------------------------------
// What the wrapper reads

core::PrintExportSession* PrintableObjExporterWrapper::session() const
{
    return m_application ? m_application->getPrintExport() : nullptr;
}

// The result should not be kept: the order is reached through the session, which can be destroyed
// and replaced.
core::PrintOrder* PrintableObjExporterWrapper::order() const
{
    core::PrintExportSession* current = session();
    return current ? &current->order() : nullptr;
}

utilities::FabZatWrapper* PrintableObjExporterWrapper::client() const
{
    core::PrintOrder* current = order();
    return current ? &current->client() : nullptr;
}

// An index other than 1 counts as 0, so the result can index the two-row price tables.
int PrintableObjExporterWrapper::scale() const
{
    const core::PrintExportSession* current = session();
    return current && current->roomSets().scaleIndex() == 1 ? 1 : 0;
}

// 1 is express and 0 standard, the second index of the price tables. No client counts as standard.
int PrintableObjExporterWrapper::delivery() const
{
    const utilities::FabZatWrapper* c = client();
    return c && c->expressDelivery() ? 1 : 0;
}

QString PrintableObjExporterWrapper::translate(const char* key)
{
    const core::Localizer* localizer = core::Localizer::instance();
    return localizer ? QString::fromStdString(localizer->translate(key)) : QString::fromLatin1(key);
}

void PrintableObjExporterWrapper::analytics(const char* name, const std::map<std::string, std::string>& parameters)
{
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance())
        p->analyticsLogEvent(name, parameters, false);
}

bool PrintableObjExporterWrapper::isScaleSmall() const { return scale() == 0; }

// A missing price counts as modified, so the order is asked only when there is a price for the
// current scale and delivery that a change could make out of date.
bool PrintableObjExporterWrapper::wasModifiedRecently() const
{
    const core::PrintOrder* current = order();
    if (!current || m_prices[scale()][delivery()].isEmpty())
        return true;
    return current->hasSomethingToExport();
}

bool PrintableObjExporterWrapper::expressDelivery() const { return delivery() == 1; }

PrintableObjExporterWrapper::EStep PrintableObjExporterWrapper::currentStep() const
{
    const core::PrintOrder* current = order();
    return current ? current->previewStep() : EStep::Preview;
}

int PrintableObjExporterWrapper::previewStep() const { return static_cast<int>(currentStep()); }

int PrintableObjExporterWrapper::selectedCountryIndex() const
{
    const utilities::FabZatWrapper* c = client();
    return c ? c->currentCountryIndex() : 0;
}

// Without an order the text is "0"; with one it is what was stored for the scale and delivery,
// which is empty until a price has arrived.
QString PrintableObjExporterWrapper::price() const
{
    return order() ? m_prices[scale()][delivery()] : QStringLiteral("0");
}

// For the texts that depend on the scale but not on the delivery, hence arrays of two instead of
// tables of two by two.
QString PrintableObjExporterWrapper::priceText(const QString (&texts)[2]) const
{
    return order() ? texts[scale()] : QStringLiteral("0");
}

QString PrintableObjExporterWrapper::totalPromoCode() const { return priceText(m_totalPromoCodes); }
QString PrintableObjExporterWrapper::vat() const { return priceText(m_vats); }
QString PrintableObjExporterWrapper::unitPrice() const { return priceText(m_unitPrices); }

QString PrintableObjExporterWrapper::deliveryPrice() const
{
    return order() ? m_deliveryPrices[scale()][delivery()] : QStringLiteral("0");
}

QString PrintableObjExporterWrapper::deliveryPriceStandard() const
{
    return order() ? m_deliveryPrices[scale()][0] : QStringLiteral("0");
}

QString PrintableObjExporterWrapper::deliveryPriceExpress() const
{
    return order() ? m_deliveryPrices[scale()][1] : QStringLiteral("0");
}

QString PrintableObjExporterWrapper::excludedCountries() const
{
    const utilities::FabZatWrapper* c = client();
    return c ? c->undeliveredCountries() : QString();
}

QString PrintableObjExporterWrapper::webViewUrl() const
{
    const utilities::FabZatWrapper* c = client();
    return c ? c->webViewUrl() : utilities::ServiceSettings::load().printStartPage;
}

QString PrintableObjExporterWrapper::addressMain() const { return client() ? client()->address().address1 : QString(); }
QString PrintableObjExporterWrapper::addressComplement() const
{
    return client() ? client()->address().address2 : QString();
}
QString PrintableObjExporterWrapper::postCode() const { return client() ? client()->address().postalCode : QString(); }
QString PrintableObjExporterWrapper::city() const { return client() ? client()->address().city : QString(); }
QString PrintableObjExporterWrapper::phone() const { return client() ? client()->address().phoneNumber : QString(); }
QString PrintableObjExporterWrapper::name() const { return client() ? client()->address().lastname : QString(); }
QString PrintableObjExporterWrapper::firstName() const { return client() ? client()->address().firstname : QString(); }
QString PrintableObjExporterWrapper::countryState() const { return client() ? client()->address().state : QString(); }
QString PrintableObjExporterWrapper::promoCode() const { return client() ? client()->promotionCode() : QString(); }

// An index outside the list gives an empty text, so a caller may pass the address's country index
// unchecked, as country() does.
QString PrintableObjExporterWrapper::countryLabel(int index) const
{
    const utilities::FabZatWrapper* c = client();
    if (!c || index < 0 || index >= static_cast<int>(c->countries().size()))
        return QString();
    return c->countries()[static_cast<std::size_t>(index)].label;
}

QString PrintableObjExporterWrapper::country() const
{
    const utilities::FabZatWrapper* c = client();
    return c ? countryLabel(c->address().countryIndex) : QString();
}

// ---------------------------------------------------------------------------------------------
// Setters: each stores and emits, the same value too.

#define DMV_PLAIN_SETTER(Setter, Type, member, signal) \
    void PrintableObjExporterWrapper::Setter(Type value) \
    {                                                     \
        member = value;                                   \
        emit signal(member);                              \
    }

DMV_PLAIN_SETTER(setPasswordFail, bool, m_passwordFail, passwordFailChanged)
DMV_PLAIN_SETTER(setPasswordResetSuccess, bool, m_passwordResetSuccess, passwordResetSuccessChanged)
DMV_PLAIN_SETTER(setPasswordResetFailure, bool, m_passwordResetFailure, passwordResetFailureChanged)
DMV_PLAIN_SETTER(setPasswordManualInput, bool, m_passwordManualInput, passwordManualInputChanged)
DMV_PLAIN_SETTER(setOrderUploadFail, bool, m_orderUploadFail, orderUploadFailChanged)
DMV_PLAIN_SETTER(setUnprintableProjectAtScale, bool, m_unprintableProjectAtScale, unprintableProjectAtScaleChanged)
DMV_PLAIN_SETTER(setVideoSeen, bool, m_videoSeen, videoSeenChanged)
DMV_PLAIN_SETTER(setUnprintableRooms, const QString&, m_unprintableRooms, unprintableRoomsChanged)
DMV_PLAIN_SETTER(setEmail, const QString&, m_email, emailChanged)
DMV_PLAIN_SETTER(setGenericPopupTitle, const QString&, m_genericPopupTitle, genericPopupTitleChanged)
DMV_PLAIN_SETTER(setGenericPopupText, const QString&, m_genericPopupText, genericPopupTextChanged)
DMV_PLAIN_SETTER(setGenericPopupVisible, bool, m_genericPopupVisible, genericPopupVisibleChanged)
DMV_PLAIN_SETTER(setPaymentPopupTitle, const QString&, m_paymentPopupTitle, paymentPopupTitleChanged)
DMV_PLAIN_SETTER(setPaymentPopupDescription, const QString&, m_paymentPopupDescription, paymentPopupDescriptionChanged)
DMV_PLAIN_SETTER(setPaymentPopupOkText, const QString&, m_paymentPopupOkText, paymentPopupOkTextChanged)
DMV_PLAIN_SETTER(setPaymentPopupVisible, bool, m_paymentPopupVisible, paymentPopupVisibleChanged)
DMV_PLAIN_SETTER(setConsumePromoCode, bool, m_consumePromoCode, consumePromoCodeChanged)
DMV_PLAIN_SETTER(setBusyIndicatorVisible, bool, m_busyIndicatorVisible, busyIndicatorVisibleChanged)
DMV_PLAIN_SETTER(setWelcome, bool, m_welcome, welcomeChanged)
DMV_PLAIN_SETTER(setProgressText, const QString&, m_progressText, progressTextChanged)

#undef DMV_PLAIN_SETTER

// The notices the preview's panel shows as well.
#define DMV_NOTICE_SETTER(Setter, member, signal) \
    void PrintableObjExporterWrapper::Setter(bool value) \
    {                                                     \
        member = value;                                   \
        emit signal(member);                              \
        emit previewNoticesChanged();                     \
    }

DMV_NOTICE_SETTER(setUnprintableProject, m_unprintableProject, unprintableProjectChanged)
DMV_NOTICE_SETTER(setNoInternetConnection, m_noInternetConnection, noInternetConnectionChanged)
DMV_NOTICE_SETTER(setWallsTooThin, m_wallsTooThin, wallsTooThinChanged)
DMV_NOTICE_SETTER(setOneRoomRequired, m_oneRoomRequired, oneRoomRequiredChanged)

#undef DMV_NOTICE_SETTER

void PrintableObjExporterWrapper::setPreviewScreen(PrintPreviewWrapper* preview) { m_previewScreen = preview; }

// An equal value stops here, unlike in the setters above. A panel that writes back what it was
// just told thus causes no second notice.
void PrintableObjExporterWrapper::setPreviewPopupVisible(bool visible)
{
    if (m_previewPopup.visible == visible)
        return;
    m_previewPopup.visible = visible;
    emit previewNoticesChanged();
}

void PrintableObjExporterWrapper::setScaleVisible(bool visible)
{
    m_scaleVisible = visible;
    m_scaleVisibleProperty.set(visible);
    emit scaleVisibleChanged(visible);
}

// Shows the busy state; setPreviewStep() also reads the flag to avoid a second price request or a
// second order.
void PrintableObjExporterWrapper::setPriceRequestRunning(bool running)
{
    m_priceRequestRunning = running;
    emit priceRequestRunningChanged(running);
}

// One body for the address setters: field picks the member of Address to write and signal the
// notification to emit. The client takes a whole address, so the present one is copied, changed in
// one field and stored back; the other fields survive. Without a client the text is dropped and
// nothing is emitted.
void PrintableObjExporterWrapper::changeAddress(QString Address::*field, const QString& text,
                                                void (PrintableObjExporterWrapper::*signal)(QString))
{
    utilities::FabZatWrapper* c = client();
    if (!c)
        return;
    Address address = c->address();
    address.*field = text;
    c->setAddress(address);
    emit(this->*signal)(text);
}

void PrintableObjExporterWrapper::setAddressMain(const QString& text)
{
    changeAddress(&Address::address1, text, &PrintableObjExporterWrapper::addressMainChanged);
}
void PrintableObjExporterWrapper::setAddressComplement(const QString& text)
{
    changeAddress(&Address::address2, text, &PrintableObjExporterWrapper::addressComplementChanged);
}
void PrintableObjExporterWrapper::setPostCode(const QString& text)
{
    changeAddress(&Address::postalCode, text, &PrintableObjExporterWrapper::postCodeChanged);
}
void PrintableObjExporterWrapper::setCity(const QString& text)
{
    changeAddress(&Address::city, text, &PrintableObjExporterWrapper::cityChanged);
}
void PrintableObjExporterWrapper::setPhone(const QString& text)
{
    changeAddress(&Address::phoneNumber, text, &PrintableObjExporterWrapper::phoneChanged);
}
void PrintableObjExporterWrapper::setName(const QString& text)
{
    changeAddress(&Address::lastname, text, &PrintableObjExporterWrapper::nameChanged);
}
void PrintableObjExporterWrapper::setFirstName(const QString& text)
{
    changeAddress(&Address::firstname, text, &PrintableObjExporterWrapper::firstNameChanged);
}
void PrintableObjExporterWrapper::setCountryState(const QString& text)
{
    changeAddress(&Address::state, text, &PrintableObjExporterWrapper::countryStateChanged);
}

void PrintableObjExporterWrapper::setPromoCode(const QString& code)
{
    utilities::FabZatWrapper* c = client();
    if (!c)
        return;
    c->setPromotionCode(code);
    emit promoCodeChanged(code);
}

// ---------------------------------------------------------------------------------------------
// Visit, prices and scale

void PrintableObjExporterWrapper::connectSession()
{
    core::PrintExportSession* current = session();
    // Repeated calls end here: reset() calls this whenever it finds a client, and a session
    // connected twice would deliver its signals twice.
    if (!current || current == m_connectedSession)
        return;
    m_connectedSession = current;
    connect(current, &core::PrintExportSession::progressTextChanged, this, &PrintableObjExporterWrapper::setProgressText);
    // A room or a set taken out or in, from either panel, makes the price out of date.
    connect(current, &core::PrintExportSession::roomSetsChanged, this,
            [this]() { emit wasModifiedRecentlyChanged(wasModifiedRecently()); });
    // After the session is gone the pointer must not match a new one that happens to get the same
    // address.
    connect(current, &QObject::destroyed, this, [this]() { m_connectedSession = nullptr; });
}

// The plain members are set without a signal; the setters further down announce their values. The
// part that needs a client is skipped when there is none, as happens when the constructor runs
// before a session exists.
void PrintableObjExporterWrapper::reset()
{
    m_orderUploadFail = false;
    m_passwordFail = false;
    m_passwordResetSuccess = false;
    m_passwordResetFailure = false;
    m_passwordManualInput = false;
    m_email.clear();
    m_isEmailValid = true;
    m_unprintableProject = false;
    m_unprintableProjectAtScale = false;
    m_noInternetConnection = false;
    m_oneRoomRequired = false;
    // What the last visit found of its walls and its size holds for none after it.
    m_wallsTooThin = false;
    m_modelWasCut = false;
    m_previewPopup.visible = false;
    m_awaitingPayment = false;
    m_checkingPayment = false;
    m_pendingStep = EStep::Preview;

    setScaleVisible(true);
    setGenericPopupVisible(false);
    setPaymentPopupVisible(false);
    setBusyIndicatorVisible(false);
    setConsumePromoCode(false);

    setUnprintableRooms(QString());
    setProgressText(QStringLiteral("PRINT3D_PROGRESSBAR_PRINTABLE_OBJECTS"));
    m_dimensionsString.clear();
    setVideoSeen(true);

    if (utilities::FabZatWrapper* c = client()) {
        connectSession();
        c->reset();
        emit promoCodeChanged(c->promotionCode());
        emit isScaleSmallChanged(isScaleSmall());
        // True is sent without asking, as clearPrices() below leaves no price and
        // wasModifiedRecently() then answers true.
        emit wasModifiedRecentlyChanged(true);
        emit previewStepChanged(0);
        setPriceRequestRunning(false);
        clearPrices();
        emit orderAwaitingPaymentChanged(orderAwaitingPayment());
    }
    // From here on a URL with this scheme opened through QDesktopServices goes to the slot
    // onFabzatEvent. The slot is given by name, so the compiler does not notice when it is
    // renamed.
    QDesktopServices::setUrlHandler(kFabzatScheme, this, "onFabzatEvent");
    core::PrintExportSession::Exporter::setCancelFlag(0);
}

void PrintableObjExporterWrapper::clearPrices()
{
    for (auto& perScale : m_prices)
        for (QString& text : perScale)
            text.clear();
}

// These texts are looked up by scale and delivery at the time of the call, so a change of scale
// needs the same signals as a new price.
void PrintableObjExporterWrapper::emitPriceSignals()
{
    emit priceChanged(price());
    emit totalPromoCodeChanged(totalPromoCode());
    emit vatChanged(vat());
    emit unitPriceChanged(unitPrice());
    emit deliveryPriceChanged(deliveryPrice());
    emit deliveryPriceStandardChanged(deliveryPriceStandard());
    emit deliveryPriceExpressChanged(deliveryPriceExpress());
}

// Sends the request and returns; the answer comes by signal. continueToRecap is kept until then,
// and tells onPriceRetrieved() to go on to the summary.
void PrintableObjExporterWrapper::askPrice(bool exportPrint, bool continueToRecap)
{
    m_continueToRecap = continueToRecap;
    // Without a print preview there is nothing to price: nothing may show as running.
    if (!order())
        return;
    const int s = scale();
    // With neither delivery priced at this scale, exportPrint is forced on: askPrice(false, false)
    // at a scale that has no price yet becomes a request with true. One price of the two is enough
    // to leave it off.
    if (!exportPrint && m_prices[s][0].isEmpty() && m_prices[s][1].isEmpty())
        exportPrint = true;
    core::PrintOrder* current = order();
    if (current) {
        // The disconnect before each connect keeps a single connection however often a price is
        // asked; otherwise the second request's answer would run the slot twice.
        disconnect(current, &core::PrintOrder::sendPriceToGUI, this, &PrintableObjExporterWrapper::onPriceRetrieved);
        connect(current, &core::PrintOrder::sendPriceToGUI, this, &PrintableObjExporterWrapper::onPriceRetrieved);
        disconnect(current, &core::PrintOrder::priceOutdated, this, &PrintableObjExporterWrapper::onPriceOutdated);
        connect(current, &core::PrintOrder::priceOutdated, this, &PrintableObjExporterWrapper::onPriceOutdated);
        disconnect(&current->client(), &utilities::FabZatWrapper::onPriceProgress, this,
                   &PrintableObjExporterWrapper::onPriceProgress);
        connect(&current->client(), &utilities::FabZatWrapper::onPriceProgress, this,
                &PrintableObjExporterWrapper::onPriceProgress);
        // Noted at the time of asking, because the code may be edited before the answer arrives
        // and the error text depends on what was sent.
        m_promoCodeSent = !current->client().promotionCode().isEmpty();
    }
    // Set before the call, so an answer delivered inside askPrice() can still switch it off.
    setPriceRequestRunning(true);
    if (current)
        current->askPrice(exportPrint);
}

void PrintableObjExporterWrapper::onPriceRetrieved(QString priceStandard, QString priceExpress, QString unitPrice,
                                                   QString vat, QString standardShipping, QString expressShipping,
                                                   QString errorString, bool /*promoCodeUsed*/, QString totalPromoCode)
{
    setPriceRequestRunning(false);
    const int s = scale();
    if (m_application)
        m_application->setExportFor3DPrintProgressVisible(false);
    emit excludedCountriesChanged(excludedCountries());
    // One of the two prices is enough for a success; both empty means failure, whatever
    // errorString says.
    if (!priceStandard.isEmpty() || !priceExpress.isEmpty()) {
        m_prices[s][0] = priceStandard;
        m_prices[s][1] = priceExpress;
        m_totalPromoCodes[s] = totalPromoCode;
        m_vats[s] = vat;
        m_unitPrices[s] = unitPrice;
        m_deliveryPrices[s][0] = standardShipping;
        m_deliveryPrices[s][1] = expressShipping;
        emit wasModifiedRecentlyChanged(wasModifiedRecently());
        emitPriceSignals();
        analytics("Print3D Prices Retrieved / Price Standard Delivery", {{"value", m_prices[s][0].toStdString()}});
        analytics("Print3D Prices Retrieved / Price Express Delivery", {{"value", m_prices[s][1].toStdString()}});
        analytics("Print3D Prices Retrieved / Scale", {{"value", s == 1 ? "1/50" : "1/100"}});
        analytics("Print3D Prices Retrieved / Country", {{"value", country().toStdString()}});
        announceCountries();
        if (m_continueToRecap) {
            // Cleared first, so that a later price answer does not jump to the summary again. The
            // price is then checked here because setPreviewStep(EStep::Summary) with an outdated
            // one would ask for it again and its answer would come back here, a loop for as long
            // as the price stays out of date.
            m_continueToRecap = false;
            // Asked for the summary: it shows now, or says why it cannot.
            if (isPriceCurrent())
                setPreviewStep(EStep::Summary);
            else
                reportFailure(wasModifiedRecently() ? "PRINT3D_PRICE_OUTDATED" : "PRINT3D_PRICE_ERROR");
        }
        return;
    }
    clearPrices();
    emitPriceSignals();
    emit wasModifiedRecentlyChanged(wasModifiedRecently());
    setGenericPopupTitle(translate("TEXT_ERROR"));
    // The promotion code's texts only for a code that was sent and refused; every other failure
    // says what it was.
    const utilities::FabZatWrapper* c = client();
    const utilities::FabZatWrapper::EFailure failure =
        c ? c->lastFailure() : utilities::FabZatWrapper::EFailure::NotConfigured;
    // A text that starts with PRINT3D_ is taken as the key of a failed export; the client's last
    // failure then has no say in the message.
    const bool exportFailed = errorString.startsWith(QLatin1String("PRINT3D_"));
    // Three things must hold for a promotion text: a code was sent, the error is not an export
    // key, and the order was rejected. An answer containing "utilis" then reads as already used,
    // another one as invalid.
    if (m_promoCodeSent && !exportFailed && failure == utilities::FabZatWrapper::EFailure::OrderRejected)
        setGenericPopupText(translate(errorString.contains(QLatin1String("utilis")) ? "PRINT3D_PROMOCODE_ALREADY_USED"
                                                                                   : "PRINT3D_PROMOCODE_INVALID"));
    else if (!exportFailed && failure == utilities::FabZatWrapper::EFailure::NotConfigured)
        setGenericPopupText(translate("PRINT3D_SERVICE_NOT_CONFIGURED"));
    else if (!exportFailed && failure == utilities::FabZatWrapper::EFailure::NetworkError)
        setGenericPopupText(translate("PRINT3D_SERVICE_UNREACHABLE"));
    else
        setGenericPopupText(translate("PRINT3D_PRICE_ERROR"));
    setGenericPopupVisible(true);
}

// The request ends without a popup and the stored prices stay. QML learns of it through
// wasModifiedRecently.
void PrintableObjExporterWrapper::onPriceOutdated()
{
    setPriceRequestRunning(false);
    if (m_application)
        m_application->setExportFor3DPrintProgressVisible(false);
    emit wasModifiedRecentlyChanged(wasModifiedRecently());
}

// A stored text is not enough: the order must also confirm that the price belongs to what would be
// ordered now. setPreviewStep() relies on this for the summary and the upload.
bool PrintableObjExporterWrapper::isPriceCurrent() const
{
    const core::PrintOrder* current = order();
    return current && !m_prices[scale()][delivery()].isEmpty() && current->isPriceCurrent();
}

void PrintableObjExporterWrapper::announceCountries()
{
    if (m_countries.rowCount() == 0)
        m_countries.reload(m_countries.count());
    emit countryChanged(country());
    emit selectedCountryIndexChanged(selectedCountryIndex());
}

void PrintableObjExporterWrapper::toggleScale() { chooseScale(1 - scale()); }

void PrintableObjExporterWrapper::chooseScale(int scaleIndex)
{
    const int from = scale();
    if (scaleIndex == from)
        return;
    analytics("Print3D Scale Toggled");
    core::PrintExportSession* current = session();
    if (!current || !current->setScaleIndex(scaleIndex))
        return;
    // The new scale has to be set before its rooms can be collected. If there are none, the old
    // index is put back, a notice is raised and the signals below are not sent.
    if (current->roomSets().collectIncludedRooms().empty()) {
        setUnprintableProjectAtScale(true);
        current->setScaleIndex(from);
        return;
    }
    // -1 is the whole house; a set picked at the old scale may not be printable at the new one.
    current->setRoomSelection(-1);
    emit isScaleSmallChanged(isScaleSmall());
    emit wasModifiedRecentlyChanged(wasModifiedRecently());
    emitPriceSignals();
    emit modelWasCutChanged(current->roomSets().modelWasCut(scale()));
    updateDimensionsString();
    updateUnprintableRooms();
    // Must precede the test below, which reads m_modelWasCut for the new scale.
    updateModelWasCut();
    const int s = scale();
    // Prices of a scale seen before are still stored and shown again, so a request goes out only
    // where both are missing, and not for a model that was cut.
    if (!m_modelWasCut && m_prices[s][0].isEmpty() && m_prices[s][1].isEmpty())
        askPrice(false, false);
}

// The y extent comes first, then x. Both are doubled at scale index 1 and then converted: a y of 8
// gives 16.00cm, or 8 * 2 * 0.39370078 = 6.30 in inches, with the decimal sign of the locale.
QString PrintableObjExporterWrapper::dimensionsText(float x, float y, float height, int scaleIndex, bool metric,
                                                    const QLocale& locale)
{
    const float u = metric ? 1.0f : 0.39370078f;
    const QString unit = metric ? QStringLiteral("cm") : QStringLiteral("\"");
    const float k = scaleIndex == 1 ? 2.0f : 1.0f;
    const auto f = [&locale](float v) { return locale.toString(static_cast<double>(v), 'f', 2); };
    return f(y * k * u) + unit + QStringLiteral(" x ") + f(x * k * u) + unit + QStringLiteral(" x ") + f(height * u)
           + unit;
}

void PrintableObjExporterWrapper::updateDimensionsString()
{
    const core::PrintExportSession* current = session();
    if (!current)
        return;
    const core::Localizer* localizer = core::Localizer::instance();
    const auto& extents = current->roomSets().extents();
    m_dimensionsString = dimensionsText(extents.width, extents.depth, current->roomSets().modelHeight(), scale(),
                                        !localizer || localizer->isInMeters(), QLocale::system());
    emit dimensionsStringChanged(m_dimensionsString);
}

void PrintableObjExporterWrapper::updateUnprintableRooms()
{
    const core::PrintExportSession* current = session();
    if (!current)
        return;
    QStringList sorted;
    for (const std::string& name : current->roomSets().unprintableRoomNames(scale()))
        sorted.push_back(QString::fromStdString(name));
    if (sorted.isEmpty())
        return;
    // The names as texts, in the order texts compare, without repeats.
    std::sort(sorted.begin(), sorted.end());
    sorted.removeDuplicates();
    setUnprintableRooms(sorted.join(QStringLiteral(", ")));
    analytics("Print3D Project Has Unprintable Rooms", {{"Scale", scale() == 1 ? "Large" : "Small"}});
}

void PrintableObjExporterWrapper::fetchModelWasCut()
{
    if (const core::PrintExportSession* current = session())
        m_modelWasCut = current->roomSets().modelWasCut(scale());
    emit previewNoticesChanged();
}

void PrintableObjExporterWrapper::updateModelWasCut()
{
    fetchModelWasCut();
    emit modelWasCutChanged(m_modelWasCut);
}

void PrintableObjExporterWrapper::flagWallsTooThin()
{
    // The order's step shows it when it is tried; the preview's panel at once.
    m_wallsTooThin = true;
    emit previewNoticesChanged();
}

void PrintableObjExporterWrapper::showPaymentPopup(const QString& title, const QString& description,
                                                   const QString& okText)
{
    // The preview's own popups show on its panel.
    if (m_previewScreen) {
        // The whole popup is stored first and announced once, so the panel does not show a new
        // title with an old text.
        m_previewPopup = {title, description, okText, true};
        emit previewNoticesChanged();
        return;
    }
    showOrderPopup(title, description, okText);
}

void PrintableObjExporterWrapper::showOrderPopup(const QString& title, const QString& description,
                                                 const QString& okText)
{
    setPaymentPopupTitle(title);
    setPaymentPopupDescription(description);
    setPaymentPopupOkText(okText);
    setPaymentPopupVisible(true);
}

void PrintableObjExporterWrapper::paymentPopup(const char* titleKey, const char* descriptionKey)
{
    showOrderPopup(translate(titleKey), translate(descriptionKey), translate("PRINT3D_BACK_TO_EDITION"));
}

// ---------------------------------------------------------------------------------------------
// Rooms, countries, delivery and walls

// The lists of rooms and sets are the print preview's.
void PrintableObjExporterWrapper::retrieveRooms()
{
    if (session() && m_previewScreen)
        m_previewScreen->retrieveRooms();
}

void PrintableObjExporterWrapper::retrieveRoomSets()
{
    if (session() && m_previewScreen)
        m_previewScreen->retrieveRoomSets();
}

void PrintableObjExporterWrapper::setCurrentRoomSet(int index)
{
    analytics("Print3D Select Room Set");
    if (core::PrintExportSession* current = session())
        current->setRoomSelection(index);
}

void PrintableObjExporterWrapper::setSelectedCountryIndex(int index)
{
    utilities::FabZatWrapper* c = client();
    // The country can be changed in the address step only; elsewhere, or for the country already
    // set, the call does nothing.
    if (!c || index < 0 || index >= static_cast<int>(c->countries().size()) || index == c->currentCountryIndex()
        || currentStep() != EStep::Address)
        return;
    c->setCurrentCountryIndex(index);
    emit selectedCountryIndexChanged(c->currentCountryIndex());
    emit wasModifiedRecentlyChanged(wasModifiedRecently());
    emit countryChanged(countryLabel(index));
}

// One answer brings the prices of both deliveries, so switching shows the other stored price
// without a new request. The VAT, unit price and promotion total do not depend on the delivery and
// are not announced.
void PrintableObjExporterWrapper::setExpressDelivery(bool express)
{
    utilities::FabZatWrapper* c = client();
    if (!c)
        return;
    c->setExpressDelivery(express);
    emit expressDeliveryChanged(express);
    emit priceChanged(price());
    emit deliveryPriceChanged(deliveryPrice());
}

void PrintableObjExporterWrapper::thickenWalls()
{
    analytics("Print3D Thicken Walls Accepted");
    core::ArchitectureSite* site = m_application ? m_application->getCurrentSite() : nullptr;
    core::StoreyNode* node = site ? site->getActiveStoreyNode() : nullptr;
    if (node) {
        // A copy: the entities may be rebuilt as walls change.
        const core::StoreyNode::EntityList walls = node->getWallEntities();
        for (core::ElementEntity* entity : walls) {
            core::WallEntity* wallEntity = entity ? entity->asWallEntity() : nullptr;
            arch::Wall* wall = wallEntity ? wallEntity->getWall() : nullptr;
            if (!wall || wall->thickness() >= core::PrintOrder::kMinWallThickness)
                continue;
            // Each wall gets a transaction of its own, begun after the checks so that a wall
            // already thick enough opens none.
            core::Transaction thicken = m_application->getSession().begin("Thicken wall");
            wall->setThickness(core::PrintOrder::kMinWallThickness);
            thicken.end(true);
        }
    }
    // This flag also holds back the address step in setPreviewStep(), so clearing it lets the next
    // try go on.
    setWallsTooThin(false);
}

// ---------------------------------------------------------------------------------------------
// Steps

void PrintableObjExporterWrapper::moveToStep(EStep step)
{
    // Stored before it is announced, because slots that read previewStep() get it from the order.
    // Without an order the signal is still sent.
    if (core::PrintOrder* current = order())
        current->setPreviewStep(step);
    emit previewStepChanged(static_cast<int>(step));
}

void PrintableObjExporterWrapper::moveToPendingStep() { moveToStep(m_pendingStep); }

void PrintableObjExporterWrapper::setPreviewStep(int step) { setPreviewStep(static_cast<EStep>(step)); }

// Works as a gate: a step that needs the network notes the pending step, connects the answer slots
// and returns, while the rest go straight to moveToStep(). A step can also be held back by a
// notice or a promotion code not yet confirmed, and then the caller has to try again.
void PrintableObjExporterWrapper::setPreviewStep(EStep step)
{
    core::PrintOrder* current = order();
    if (!current)
        return;
    utilities::FabZatWrapper& c = current->client();
    using Wrapper = PrintableObjExporterWrapper;
    using Client = utilities::FabZatWrapper;
    if (step != EStep::Upload)
        m_awaitingPayment = false;
    // Applies to going forward from the preview and relies on the order of the steps in EStep.
    // Coming back from the summary to the address fails this test and falls through to
    // moveToStep() without another login.
    if (step == EStep::Address && current->previewStep() <= EStep::Preview) {
        // Both signals are sent whatever the outcome, so that a notice from an earlier try is
        // taken down or shown again. Thin walls are dealt with first.
        if (m_wallsTooThin) {
            emit wallsTooThinChanged(true);
            emit modelWasCutChanged(m_modelWasCut);
            return;
        }
        if (m_modelWasCut) {
            emit wallsTooThinChanged(false);
            emit modelWasCutChanged(true);
            return;
        }
        disconnect(&c, &Client::userLoginSuccess, this, &Wrapper::userLoginSuccess);
        disconnect(&c, &Client::userLoginFailure, this, &Wrapper::userLoginFailure);
        connect(&c, &Client::userLoginSuccess, this, &Wrapper::userLoginSuccess);
        connect(&c, &Client::userLoginFailure, this, &Wrapper::userLoginFailure);
        setPriceRequestRunning(true);
        // Set before ensureSession(), so an answer that arrives during the call already finds the
        // step it is for. The order's own step is left alone here.
        m_pendingStep = EStep::Address;
        c.ensureSession();
        emit wallsTooThinChanged(false);
        emit modelWasCutChanged(false);
        return;
    }
    if (step == EStep::Summary && !isPriceCurrent()) {
        // The summary shows the price of the order: the country changed, or the rooms, so it
        // is asked again and the summary follows its answer.
        if (!m_priceRequestRunning)
            askPrice(false, true);
        return;
    }
    if (step == EStep::Summary) {
        // The login slots were connected for the address step; dropped here, they do not react to
        // the login made below.
        disconnect(&c, &Client::userLoginSuccess, this, &Wrapper::userLoginSuccess);
        disconnect(&c, &Client::userLoginFailure, this, &Wrapper::userLoginFailure);
        disconnect(&c, &Client::addressSuccess, this, &Wrapper::addressSuccess);
        disconnect(&c, &Client::addressFailure, this, &Wrapper::addressFailure);
        disconnect(&c, &Client::onInvalidEmail, this, &Wrapper::onInvalidEmail);
        connect(&c, &Client::addressSuccess, this, &Wrapper::addressSuccess);
        connect(&c, &Client::addressFailure, this, &Wrapper::addressFailure);
        m_pendingStep = EStep::Summary;
        // Every network step shows as busy until its answer.
        setPriceRequestRunning(true);
        current->setPreviewStep(step);
        // The login is skipped only when the typed email is the confirmed one and the client is
        // logged in with it. The test for empty matters: with no email typed, confirmed or used
        // for a login, all three would be equal.
        if (!c.confirmedEmail().isEmpty() && c.confirmedEmail() == m_email && c.loginEmail() == m_email) {
            c.submitAddress();
        } else {
            // Connected on this path alone, and dropped above beforehand, so repeated tries do not
            // stack up.
            connect(&c, &Client::onInvalidEmail, this, &Wrapper::onInvalidEmail);
            c.login(m_email, true);
        }
        return;
    }
    if (step == EStep::Upload) {
        if (!isPriceCurrent()) {
            LOG_WARNING("The price shown is not of what would be ordered: no order is sent");
            reportFailure(wasModifiedRecently() ? "PRINT3D_PRICE_OUTDATED" : "PRINT3D_PRICE_ERROR");
            return;
        }
        // The first try with a promotion code stops here after raising the flag; a second try
        // finds it raised and goes on.
        if (!c.promotionCode().isEmpty() && !m_consumePromoCode) {
            setConsumePromoCode(true);
            return;
        }
        // A repeated press while the files or the upload are under way, or while a payment is
        // being checked, must not send the order twice.
        if ((m_pendingStep == EStep::Upload && m_priceRequestRunning) || m_checkingPayment) {
            LOG_WARNING("An order is on its way already: a second one is not started");
            return;
        }
        setConsumePromoCode(false);
        current->setPreviewStep(step);
        m_awaitingPayment = false;
        disconnect(current, &core::PrintOrder::orderFilesReady, this, &Wrapper::onExportReadyForUpload);
        // The lambda connected below cannot be named in a disconnect, so this signal's connections
        // to this object are dropped as a whole.
        disconnect(current, &core::PrintOrder::orderFilesFailed, this, nullptr);
        disconnect(&c, &Client::onOrderUploadSuccess, this, &Wrapper::onOrderUploadSuccess);
        disconnect(&c, &Client::onOrderUploadFailure, this, &Wrapper::onOrderUploadFailure);
        disconnect(&c, &Client::onUploadProgress, this, &Wrapper::onUploadProgress);
        connect(current, &core::PrintOrder::orderFilesReady, this, &Wrapper::onExportReadyForUpload);
        // A failure to prepare the files ends in the same slot as a failed upload; the key goes to
        // the log.
        connect(current, &core::PrintOrder::orderFilesFailed, this, [this](const QString& key) {
            LOG_ERROR("Error preparing the order's files: %s", key.toUtf8().constData());
            onOrderUploadFailure();
        });
        connect(&c, &Client::onOrderUploadSuccess, this, &Wrapper::onOrderUploadSuccess);
        connect(&c, &Client::onOrderUploadFailure, this, &Wrapper::onOrderUploadFailure);
        connect(&c, &Client::onUploadProgress, this, &Wrapper::onUploadProgress);
        setPriceRequestRunning(true);
        m_pendingStep = EStep::Upload;
        if (!current->prepareOrderFiles())
            onOrderUploadFailure();
        return;
    }
    // Reached by steps that wait for no answer, such as going back to the preview or to the
    // address from a later step.
    moveToStep(step);
}

void PrintableObjExporterWrapper::disconnectClient()
{
    core::PrintOrder* current = order();
    if (!current)
        return;
    disconnect(&current->client(), nullptr, this, nullptr);
    disconnect(current, nullptr, this, nullptr);
    // This also drops the destroyed handler of connectSession(), which is why the pointer is
    // cleared by hand below; connectSession() can then connect the same session anew.
    if (m_connectedSession)
        disconnect(m_connectedSession, nullptr, this, nullptr);
    m_connectedSession = nullptr;
}

void PrintableObjExporterWrapper::stopRunningTasks()
{
    core::PrintOrder* current = order();
    if (!current)
        return;
    // Done before stop(), so that signals given off while stopping no longer reach this wrapper.
    disconnectClient();
    m_checkingPayment = false;
    current->stop();
}

} // namespace qml
