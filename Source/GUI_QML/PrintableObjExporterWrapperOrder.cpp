// The order screen's account, address, order upload and payment.
#include "GUI_QML/PrintableObjExporterWrapper.h"

#include <QDesktopServices>
#include <QUrlQuery>

#include "Core/Application/Application.h"
#include "Core/Print/PrintOrder.h"
#include "GUI_QML/PlatformWrapper.h"
#include "GUI_QML/QtText.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"

namespace qml {

namespace {

using Client = utilities::FabZatWrapper;
using EFailure = utilities::FabZatWrapper::EFailure;

// A page handed to the screen by the service: the card data goes there.
bool isPaymentPageAddress(const QString& address)
{
    // QUrl lower-cases the scheme while parsing, so an address written with HTTPS in capitals
    // still passes. Strict mode refuses malformed text instead of repairing it, and the host test
    // turns away an address that has the right scheme but names no server.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Keeps only scheme and host, so the path and query of a payment address stay out of the log. Port
// and user name are left out too.
QString shownAddress(const QUrl& url) { return url.scheme() + QStringLiteral("://") + url.host(); }

// The window's web view is the platform's.
platform::PlatformSpecifications* webViews() { return platform::PlatformSpecifications::instance(); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Account

void PrintableObjExporterWrapper::userLoginSuccess(Address& address, QString email)
{
    analytics("Print3D User Logged In");
    // The country list goes out first; the found country follows further down as a label made from
    // its index, not through a setter like the other fields.
    announceCountries();
    setPasswordManualInput(false);
    // A copy: each setter below hands the client a new record.
    const Address found = address;
    setEmail(email);
    setAddressMain(found.address1);
    setAddressComplement(found.address2);
    setPostCode(found.postalCode);
    setCity(found.city);
    emit countryChanged(countryLabel(found.countryIndex));
    setPhone(found.phoneNumber);
    setName(found.lastname);
    setFirstName(found.firstname);
    setCountryState(found.state);
    setPriceRequestRunning(false);
    moveToPendingStep();
    // Takes back the false that onInvalidEmail may have left from an earlier try.
    m_isEmailValid = true;
    emit isEmailValidChanged(true);
}

// Fills the address form from a contact chosen in QML. An object of another type, or null, changes
// nothing, since qobject_cast then answers null.
void PrintableObjExporterWrapper::takeContact(QObject* picked)
{
    const auto* contact = qobject_cast<const ContactProperties*>(picked);
    if (!contact)
        return;
    // An email already typed survives a contact that has none; the other fields are overwritten
    // even by empty values.
    if (!contact->email().isEmpty())
        setEmail(contact->email());
    setName(contact->lastname());
    setFirstName(contact->firstname());
    setAddressMain(contact->street());
    setPostCode(contact->postalCode());
    setCity(contact->city());
    setCountryState(contact->state());
    setPhone(contact->phone());
    const Client* c = client();
    const QString iso = contact->isoCountry();
    if (!c || iso.isEmpty())
        return;
    // The contact carries a country code while the screen works with positions in the service's
    // list, so the code is searched for there. With no match the selected country stays as it was.
    const int countries = static_cast<int>(c->countries().size());
    for (int i = 0; i < countries; ++i)
        if (c->countries()[static_cast<std::size_t>(i)].code == iso)
            setSelectedCountryIndex(i);
}

void PrintableObjExporterWrapper::userLoginFailure(QString email)
{
    setEmail(email);
    setPriceRequestRunning(false);
    // No stored login opens the address step; a service that cannot be used says so instead.
    const Client* c = client();
    // A missing client is treated as a service that is not configured, so both cases end in the
    // same message. addressFailure does the same.
    const EFailure failure = c ? c->lastFailure() : EFailure::NotConfigured;
    if (failure == EFailure::NotConfigured || failure == EFailure::NetworkError) {
        reportFailure(failure == EFailure::NotConfigured ? "PRINT3D_SERVICE_NOT_CONFIGURED"
                                                         : "PRINT3D_SERVICE_UNREACHABLE");
        return;
    }
    // A failed login does not carry the user on to the summary: with that step pending the screen
    // stays where it is, and any other pending step is opened.
    if (m_pendingStep != EStep::Summary)
        moveToPendingStep();
}

// Shared by addressFailure and onInvalidEmail. It steps back only from Summary; an order at
// another step keeps it, and with no order nothing happens.
void PrintableObjExporterWrapper::stayAtAddress()
{
    // The summary was not reached: the step is the one shown.
    if (core::PrintOrder* current = order())
        if (current->previewStep() == EStep::Summary)
            current->setPreviewStep(EStep::Address);
}

void PrintableObjExporterWrapper::addressSuccess()
{
    setPriceRequestRunning(false);
    moveToPendingStep();
}

void PrintableObjExporterWrapper::addressFailure()
{
    setPriceRequestRunning(false);
    // Done before the failure is sorted, so both the password request and the popup appear over
    // the address step.
    stayAtAddress();
    const Client* c = client();
    const EFailure failure = c ? c->lastFailure() : EFailure::NotConfigured;
    // Only a refused login asks for the password; the other failures say what they were.
    if (failure == EFailure::CredentialsRefused || failure == EFailure::AccountExists) {
        setPasswordFail(true);
        return;
    }
    // Every failure not named here ends in the unreachable message, so a new EFailure value gets
    // that text until it has its own branch.
    reportFailure(failure == EFailure::AddressRejected ? "PRINT3D_ADDRESS_REJECTED"
                  : failure == EFailure::NotConfigured ? "PRINT3D_SERVICE_NOT_CONFIGURED"
                                                       : "PRINT3D_SERVICE_UNREACHABLE");
}

void PrintableObjExporterWrapper::onInvalidEmail()
{
    // No popup here: the email flag and its signal are what tell the screen. The busy state must
    // end as well, because no other answer handler runs from this slot.
    stayAtAddress();
    m_isEmailValid = false;
    emit isEmailValidChanged(false);
    setPriceRequestRunning(false);
}

void PrintableObjExporterWrapper::userLoginWithPassword(const QString& password)
{
    analytics("Print3D User Has Own Password");
    Client* c = client();
    if (!c)
        return;
    // From here the outcome is taken by the address slots below. Left connected, the stored-login
    // slots could handle the same answer too and overwrite the typed form with the stored address.
    disconnect(c, &Client::userLoginSuccess, this, &PrintableObjExporterWrapper::userLoginSuccess);
    disconnect(c, &Client::userLoginFailure, this, &PrintableObjExporterWrapper::userLoginFailure);
    // The user may try several passwords. Without UniqueConnection each try would add another
    // connection, and one answer would run the slot several times.
    connect(c, &Client::addressSuccess, this, &PrintableObjExporterWrapper::addressSuccess, Qt::UniqueConnection);
    connect(c, &Client::addressFailure, this, &PrintableObjExporterWrapper::addressFailure, Qt::UniqueConnection);
    connect(c, &Client::onInvalidEmail, this, &PrintableObjExporterWrapper::onInvalidEmail, Qt::UniqueConnection);
    // addressSuccess moves to the pending step, so the target has to be set before the request
    // starts.
    m_pendingStep = EStep::Summary;
    setPasswordFail(false);
    setPriceRequestRunning(true);
    // login() is not given the password, so the client must hold it before the call.
    c->setPassword(password);
    c->login(m_email, true);
}

void PrintableObjExporterWrapper::resetPassword()
{
    Client* c = client();
    if (!c)
        return;
    // Both answers are connected before the request, and each of them ends the busy state set
    // below.
    connect(c, &Client::onResetPasswordSuccess, this, &PrintableObjExporterWrapper::onResetPasswordSuccess,
            Qt::UniqueConnection);
    connect(c, &Client::onResetPasswordFailure, this, &PrintableObjExporterWrapper::onResetPasswordFailure,
            Qt::UniqueConnection);
    setPriceRequestRunning(true);
    c->resetPassword(m_email);
}

void PrintableObjExporterWrapper::onResetPasswordSuccess()
{
    setPriceRequestRunning(false);
    setPasswordResetSuccess(true);
}

void PrintableObjExporterWrapper::onResetPasswordFailure()
{
    setPriceRequestRunning(false);
    setPasswordResetFailure(true);
}

void PrintableObjExporterWrapper::reportFailure(const char* failureKey)
{
    setGenericPopupTitle(translate("TEXT_ERROR"));
    setGenericPopupText(translate(failureKey));
    // Made visible last, so the popup opens with its own title and text and not those of the
    // message before.
    setGenericPopupVisible(true);
}

// ---------------------------------------------------------------------------------------------
// Order upload

void PrintableObjExporterWrapper::onExportReadyForUpload()
{
    setProgressText(QStringLiteral("PRINT3D_PROGRESSBAR_SENDING_MODEL_FOR_ORDER"));
    if (Client* c = client())
        c->createOrder();
}

void PrintableObjExporterWrapper::onPriceProgress(float progress)
{
    // Progress arrives as a fraction and is shown as a percentage: 0.25 becomes 25. Upload
    // progress uses the same scale through onUploadProgress.
    if (m_application)
        m_application->setExportFor3DPrintProgress(progress * 100.0f);
}

void PrintableObjExporterWrapper::onUploadProgress(float progress) { onPriceProgress(progress); }

void PrintableObjExporterWrapper::onOrderUploadFailure()
{
    // The step is left alone: only the failure flag, the busy state and the progress bar change.
    setOrderUploadFail(true);
    setPriceRequestRunning(false);
    if (m_application)
        m_application->setExportFor3DPrintProgressVisible(false);
}

// Ends the upload in one of two ways: an order already paid is closed at once, while an unpaid one
// moves on and opens the payment page, in the window or in the browser.
void PrintableObjExporterWrapper::onOrderUploadSuccess(QString browserUrl, QString webViewUrl, bool paymentDone)
{
    // This branch returns before m_awaitingPayment is raised, so a payment result navigated to
    // later is not acted on for this order.
    if (paymentDone) {
        analytics("Print3D Order Complete", {{"Price", price().toStdString()}});
        paymentPopup("PRINT3D_ORDER_COMPLETED_TITLE", "PRINT3D_ORDER_COMPLETED");
        // Nothing runs any more: the screen is not left busy.
        setPriceRequestRunning(false);
        if (m_application)
            m_application->setExportFor3DPrintProgressVisible(false);
        moveToStep(EStep::Preview);
        return;
    }
    // Scale and delivery index the price table directly, so both must lie within it. With scale 1
    // and delivery 1 the report takes m_prices[1][1] and names it Express at 1/50; other values
    // are reported as Standard and 1/100.
    const int s = scale();
    analytics("Print3D Order Successfully uploaded", {{"Price ", m_prices[s][delivery()].toStdString()},
                                                      {"Delivery Type", delivery() == 1 ? "Express" : "Standard"},
                                                      {"Scale", s == 1 ? "1/50" : "1/100"},
                                                      {"Country", country().toStdString()}});
    setPriceRequestRunning(false);
    if (m_application)
        m_application->setExportFor3DPrintProgressVisible(false);
    moveToPendingStep();
    // Raised before the page is shown, because onEmbeddedNavigation ignores results while it is
    // down.
    m_awaitingPayment = true;
    emit orderAwaitingPaymentChanged(true);
    const bool embedded = m_application && m_application->isWebViewAvailable();
    // The address tested below is the one that will be opened: the web view's when the window has
    // one, otherwise the browser's. No application counts as no web view.
    const QString page = embedded ? webViewUrl : browserUrl;
    if (!isPaymentPageAddress(page)) {
        onWebViewFailed(QUrl(page), QStringLiteral("the service's payment page is not an HTTPS address"));
        return;
    }
    if (embedded) {
        LOG_INFO("The payment page shows in the window");
        emit webViewUrlChanged(webViewUrl);
        showPaymentPage(webViewUrl);
    } else {
        LOG_INFO("No web view: the payment page opens in the browser");
        // The embedded view's navigation does not cover this route; the payment is noticed through
        // onFabzatEvent or another call of checkPayment.
        QDesktopServices::openUrl(QUrl(browserUrl));
    }
}

// ---------------------------------------------------------------------------------------------
// Payment

void PrintableObjExporterWrapper::onEmbeddedNavigation(const QUrl& url)
{
    // Ordinary pages visited during payment pass through here too and are ignored; only the
    // service's own scheme and host announce a result.
    if (url.scheme() != QLatin1String("fabzat") || url.host().compare(QLatin1String("paymentdone"), Qt::CaseInsensitive) != 0)
        return;
    if (!m_awaitingPayment) {
        LOG_WARNING("A payment result came with no order awaiting payment: ignored");
        return;
    }
    // The parameter may occur more than once, so all its values are gathered and the branches set
    // the priority: AUTHORISED, REFUSED, CANCELLED, then ERROR. With ERROR and PENDING together no
    // branch applies, and the order goes on waiting.
    const QStringList results = QUrlQuery(url).allQueryItemValues(QStringLiteral("authResult"), QUrl::FullyDecoded);
    if (results.contains(QLatin1String("AUTHORISED"))) {
        // The page's word is not enough: the service says whether the order is paid.
        checkPayment();
    } else if (results.contains(QLatin1String("REFUSED"))) {
        paymentPopup("PRINT3D_PAYMENT_REFUSED_TITLE", "PRINT3D_PAYMENT_REFUSED");
        // Lowered before the step changes, so a second result from the same page is ignored
        // instead of raising another popup.
        m_awaitingPayment = false;
        setPreviewStep(EStep::Upload);
    } else if (results.contains(QLatin1String("CANCELLED"))) {
        // The payment was given up: there is no paid order to ask about later.
        if (Client* c = client())
            c->dropOrder();
        emit orderAwaitingPaymentChanged(false);
        setPreviewStep(EStep::Summary);
    } else if (results.contains(QLatin1String("ERROR")) && !results.contains(QLatin1String("PENDING"))) {
        paymentPopup("PRINT3D_PAYMENT_FAILED_TITLE", "PRINT3D_PAYMENT_FAILED");
        m_awaitingPayment = false;
        setPreviewStep(EStep::Upload);
    }
}

// Handles an address reaching the program from outside the window. Its content is never read as a
// result: it only prompts a question to the service, so a made-up address cannot mark an order as
// paid.
void PrintableObjExporterWrapper::onFabzatEvent(const QUrl& url)
{
    LOG_WARNING("A payment address from outside the embedded view (%s) is not taken as a payment result",
                shownAddress(url).toUtf8().constData());
    // An order paid in the system's browser counts once the service says so.
    if (orderAwaitingPayment())
        checkPayment();
}

// Asks the client's own record, not m_awaitingPayment, which covers only orders uploaded through
// this object.
bool PrintableObjExporterWrapper::orderAwaitingPayment() const
{
    const Client* c = client();
    return c && c->hasUnpaidOrder();
}

void PrintableObjExporterWrapper::checkPayment()
{
    Client* c = client();
    // The order uploaded last, of this visit or an earlier one, until the service says it is paid.
    if (!c || !c->hasUnpaidOrder() || m_checkingPayment)
        return;
    // Stays up until onPaymentChecked, so a page that reports its result twice starts one check.
    m_checkingPayment = true;
    // Connected before the request, so an answer given during the call is not lost.
    // onPaymentChecked takes the connection off again.
    connect(c, &Client::onOrderPaymentChecked, this, &PrintableObjExporterWrapper::onPaymentChecked,
            Qt::UniqueConnection);
    setPriceRequestRunning(true);
    c->checkOrderPayment();
}

void PrintableObjExporterWrapper::onPaymentChecked(bool paid)
{
    if (Client* c = client())
        disconnect(c, &Client::onOrderPaymentChecked, this, &PrintableObjExporterWrapper::onPaymentChecked);
    // Lowered for both answers; otherwise an unpaid order could not be checked again.
    m_checkingPayment = false;
    setPriceRequestRunning(false);
    if (paid) {
        m_awaitingPayment = false;
        emit orderAwaitingPaymentChanged(false);
        analytics("Print3D Order Complete", {{"Price", price().toStdString()}});
        moveToStep(EStep::Completed);
        return;
    }
    // When not paid, m_awaitingPayment is left as it was. The client's last failure tells a
    // service that answered without confirming the payment from one that gave no usable answer.
    const Client* c = client();
    if (c && c->lastFailure() == EFailure::PaymentNotConfirmed)
        paymentPopup("PRINT3D_PAYMENT_NOT_CONFIRMED_TITLE", "PRINT3D_PAYMENT_NOT_CONFIRMED");
    else
        reportFailure("PRINT3D_SERVICE_UNREACHABLE");
}

// ---------------------------------------------------------------------------------------------
// The embedded payment page

QRect PrintableObjExporterWrapper::paymentPagePlacement() const
{
    if (!m_paymentArea)
        return QRect();
    // The web view is placed in window terms, so the item's corner is mapped out of its parents
    // into the scene. Corner and size are rounded separately: a corner at 12.4, 80.6 becomes 12,
    // 81.
    const QPointF corner = m_paymentArea->mapToScene(QPointF(0.0, 0.0));
    return QRect(qRound(corner.x()), qRound(corner.y()), qRound(m_paymentArea->width()),
                 qRound(m_paymentArea->height()));
}

void PrintableObjExporterWrapper::setPaymentArea(QQuickItem* area)
{
    if (m_paymentArea == area)
        return;
    // Drops every connection from the old item to this object, including the destroyed one, so the
    // old item can no longer move or hide the page.
    if (m_paymentArea)
        disconnect(m_paymentArea, nullptr, this, nullptr);
    m_paymentArea = area;
    if (area) {
        // The four signals share one member type, which the braced list needs. Each change of
        // position or size places the page again.
        for (auto moved : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                           &QQuickItem::heightChanged})
            connect(area, moved, this, &PrintableObjExporterWrapper::placePaymentPage);
        // A page over an item that is gone would cover whatever takes its place.
        connect(area, &QObject::destroyed, this, &PrintableObjExporterWrapper::hidePaymentPage);
    } else {
        hidePaymentPage();
    }
    emit paymentAreaChanged(area);
}

void PrintableObjExporterWrapper::showPaymentPage(const QString& url)
{
    // Asked only where the window has a web view.
    platform::PlatformSpecifications* p = webViews();
    // Without an area there is nowhere to put the page: nothing is shown and m_paymentShown stays
    // down, so later moves and hides do nothing.
    if (!m_paymentArea || !p)
        return;
    const QRect place = paymentPagePlacement();
    p->showWebView(toUtf8(url), place.x(), place.y(), place.width(), place.height());
    m_paymentShown = true;
    emit paymentPageChanged(true);
}

void PrintableObjExporterWrapper::placePaymentPage()
{
    if (!m_paymentShown || !m_paymentArea)
        return;
    const QRect place = paymentPagePlacement();
    if (platform::PlatformSpecifications* p = webViews())
        p->moveWebView(place.x(), place.y(), place.width(), place.height());
    // Sent although the page was already shown, so listeners also hear of a new place or size.
    emit paymentPageChanged(true);
}

void PrintableObjExporterWrapper::hidePaymentPage()
{
    if (!m_paymentShown)
        return;
    // Lowered before the platform is called, so a hide that comes back in here returns at once and
    // the signal goes out once.
    m_paymentShown = false;
    if (platform::PlatformSpecifications* p = webViews())
        p->hideWebView();
    emit paymentPageChanged(false);
}

void PrintableObjExporterWrapper::onWebViewFailed(const QUrl& url, const QString& reason)
{
    LOG_ERROR("Error showing the page of %s: %s", shownAddress(url).toUtf8().constData(), reason.toUtf8().constData());
    setBusyIndicatorVisible(false);
    reportFailure("PRINT3D_PAYMENT_PAGE_UNAVAILABLE");
}

} // namespace qml
