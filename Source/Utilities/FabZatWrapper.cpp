/*
 * Drives a 3D print service over HTTP: it opens a session, logs a customer in or creates the
 * account, stores the delivery address, prices a model, then creates, uploads and checks an order.
 * Requests go through track(), which keeps one reply slot per kind of request and passes the
 * finished reply to a handler; the handler reads it into an Answer, updates the members and emits
 * a signal or sends the next request. A session is a publisher token plus the country list, and
 * prices, payment checks and logins asked for before it is ready wait in flags that are taken up
 * again when it arrives. An order needs earlier results: a price for the selected country, an
 * address id from the service and the archive on disk. Prices are kept per scale, indexed by
 * m_scaleIndex.
 */
#include "Utilities/FabZatWrapper.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <map>

#include "Platform/FileHelper.h"
#include "Platform/Logger.h"
#include "Platform/PlatformSpecifications.h"
#include "Utilities/BoundedReply.h"
#include "Utilities/CredentialStore.h"
#include "Utilities/DownloadManager.h"
#include "Utilities/PrivateFile.h"
#include "Utilities/ProtoFile.h"

namespace utilities {

namespace {

// Goes out with both the price request and the order, so the two name the same shop.
const char* const kShopId = "202";
const QString kCredentialService = QStringLiteral("Domovia print service");

// What came back for one request.
struct Answer {
    // Covers transport errors as well as statuses from 400 up, so a transfer cut off after a 200
    // still counts as failed.
    bool failed = false;
    bool refused = false; // the service answered 4xx: no point in asking again as it is
    // Stays 0 when no HTTP status arrived, as after a lost connection; such an answer cannot count
    // as refused.
    int status = 0;
    int error = 0;
    QByteArray body;
};

// Gives the handlers one reading of a reply: a 404 read in full is failed and refused, a 503 is
// failed only, and a timeout is failed with status 0. The caller must still hold the reply, which
// track() deletes after the handler.
Answer readAnswer(QNetworkReply* reply)
{
    Answer a;
    a.error = static_cast<int>(reply->error());
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.failed = reply->error() != QNetworkReply::NoError || a.status >= 400;
    // An answer stopped on the way (too large, a redirect refused) says nothing of what was sent.
    a.refused = a.status >= 400 && a.status < 500 && BoundedReply::refusalOf(reply).isEmpty();
    a.body = BoundedReply::bodyOf(reply);
    return a;
}

// Bytes that do not parse, or a top level that is not an object, give an empty object, so callers
// can look keys up at once and get empty texts or zeros.
QJsonObject objectOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

// The service's error name, when it is a short key: its messages may quote what was sent.
QByteArray errorKey(const QByteArray& body)
{
    const QJsonObject object = objectOf(body);
    const QJsonValue error = object.value(QStringLiteral("error"));
    // The pattern admits neither spaces nor @, so a sentence or an e-mail address fails it, while
    // a key like invalid_grant passes.
    static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    if (error.isString() && plainKey.match(error.toString()).hasMatch())
        return error.toString().toLatin1();
    const QJsonValue code = object.value(QStringLiteral("code"));
    if (code.isDouble())
        return QByteArray::number(code.toInt());
    // Neither a plain key nor a numeric code was found; the log gets a dash instead of the raw
    // text.
    return "-";
}

// The body itself stays out of the log, since it may echo form fields such as a password.
void logFailure(const char* what, const Answer& a)
{
    LOG_ERROR("Error %s: status %d, network error %d, key %s", what, a.status, a.error, errorKey(a.body).constData());
}

// Meant for failed answers only, as a.failed is not looked at. The caller says what a 4xx means
// for its own request, for example AddressRejected; a 500 or a timeout becomes NetworkError.
FabZatWrapper::EFailure failureOf(const Answer& a, FabZatWrapper::EFailure refusal)
{
    return a.refused ? refusal : FabZatWrapper::EFailure::NetworkError;
}

// Empty when there is no platform instance, which exportForPrice() reports as a failed Copy step.
std::string backupFolder()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p ? p->getBackupPath() : std::string();
}

// Formats numbers for the service, not for display: a point as decimal separator whatever the
// locale, six significant digits and no trailing zeros, so 24.90 becomes "24.9". priceText() is
// the counterpart for the screen.
QString amount(float value) { return QString::number(value, 'g', 6); }

// Letters and digits drawn from the system's secure generator.
QString randomPassword()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the closing zero byte, which must not be drawn. 26 + 26 + 10 characters give
    // 62, and bounded(62) yields 0 to 61.
    const int size = static_cast<int>(sizeof(kAlphabet)) - 1;
    QString out;
    for (int i = 0; i < FabZatWrapper::kRandomPasswordLength; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(size)]);
    return out;
}

// The login record of the core schema, reached by name: this layer sits below the schema's
// own headers.
std::unique_ptr<google::protobuf::Message> newLoginMessage()
{
    // The lookup gives null when no type of this name is registered in the program. The function
    // then returns null, which loadLogin() takes as nothing to load and saveLogin() as a failed
    // save.
    const google::protobuf::Descriptor* type =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("proto.core.FabZatLogin");
    const google::protobuf::Message* prototype =
        type ? google::protobuf::MessageFactory::generated_factory()->GetPrototype(type) : nullptr;
    // New() hands a heap object to the caller, while the factory keeps the prototype.
    return std::unique_ptr<google::protobuf::Message>(prototype ? prototype->New() : nullptr);
}

// A missing key and a value that is not a string both give an empty text; numbers are not
// converted, so ids are read separately.
QString jsonText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// The address's texts and their keys in the service's records.
using AddressText = std::pair<const char*, QString FabZatWrapper::Address::*>;
// One table serves the comparison in sameAddress(), the filling of m_address in
// userInfosFinished() and the local copy made in addressFinished(). A text left out here would be
// ignored by the comparison, so a change to it alone would not be sent. The country is handled
// apart, because the client holds it as an index and the service as a code.
const AddressText kAddressTexts[] = {
    {"phoneNumber", &FabZatWrapper::Address::phoneNumber}, {"lastname", &FabZatWrapper::Address::lastname},
    {"firstname", &FabZatWrapper::Address::firstname},     {"address1", &FabZatWrapper::Address::address1},
    {"address2", &FabZatWrapper::Address::address2},       {"postalCode", &FabZatWrapper::Address::postalCode},
    {"city", &FabZatWrapper::Address::city},               {"state", &FabZatWrapper::Address::state}};

} // namespace

// Takes ownership of the network manager, passed in or made here: the destructor deletes it, so a
// caller must not.
FabZatWrapper::FabZatWrapper(QObject* parent, std::unique_ptr<CredentialStore> credentials, QNetworkAccessManager* network)
    : QObject(parent), m_credentials(std::move(credentials)), m_network(network ? network : new QNetworkAccessManager())
{
    // Fires once per start; sessionFailed() arms it again with a longer delay after the next
    // failure.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &FabZatWrapper::requestPublisherToken);
    setClock(Clock());
    if (!m_credentials) {
        const QString login = loginFilePath();
        // The fallback file sits beside the login file. Without a storage path it stays empty.
        const QString fallback = login.isEmpty() ? QString() : QFileInfo(login).absolutePath() + QStringLiteral("/fabzatcredentials.dat");
        m_credentials = CredentialStore::createDefault(kCredentialService, fallback);
    }
    reset();
}

FabZatWrapper::~FabZatWrapper()
{
    // No handler may run on a client that is going: the replies die with the network object.
    for (QNetworkReply* reply : m_replies)
        if (reply)
            QObject::disconnect(reply, nullptr, this, nullptr);
    // An upload still going ends here: its body holds the upload token.
    dropOrderUploadBody();
    // Comes after dropOrderUploadBody(), which still calls abort() on a reply that dies with this
    // object.
    delete m_network;
    m_network = nullptr;
}

// An empty clock restores the default. Times are in milliseconds and are only compared with each
// other, so a token time taken with one clock means nothing to another.
void FabZatWrapper::setClock(Clock clock)
{
    if (clock) {
        m_clock = std::move(clock);
        return;
    }
    // A monotonic timer, so setting the system time neither ends nor prolongs a token. The lambda
    // shares ownership, which keeps the timer alive as long as any copy of the clock.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer]() { return timer->elapsed(); };
}

// Empty without a platform instance: loadLogin() then returns at once and saveLogin() logs an
// error.
QString FabZatWrapper::loginFilePath()
{
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    return p ? QString::fromStdString(p->getInternalStoragePath()) + QStringLiteral("/fabzatlogin.dat") : QString();
}

// These keys go to the log and, as error text, out with the price signal, so a renamed key changes
// what receivers see. The switch has no default so that a compiler can warn about an enumerator
// without a case; the last return covers values outside the enum.
const char* FabZatWrapper::failureKey(EFailure failure)
{
    switch (failure) {
    case EFailure::None:
        return "none";
    case EFailure::NotConfigured:
        return "not_configured";
    case EFailure::NetworkError:
        return "network_error";
    case EFailure::CredentialsRefused:
        return "credentials_refused";
    case EFailure::AccountExists:
        return "account_exists";
    case EFailure::InvalidEmail:
        return "invalid_email";
    case EFailure::AddressRejected:
        return "address_rejected";
    case EFailure::OrderRejected:
        return "order_rejected";
    case EFailure::MissingInput:
        return "missing_input";
    case EFailure::InvalidReply:
        return "invalid_reply";
    case EFailure::PaymentNotConfirmed:
        return "payment_not_confirmed";
    }
    return "unknown";
}

// Accepts any index, including the -1 that stands for no selection. The pointer leads into
// m_countries and goes stale when the list grows or is sorted, so look it up again instead of
// keeping it.
const FabZatWrapper::Country* FabZatWrapper::countryAt(int index) const
{
    return index >= 0 && index < static_cast<int>(m_countries.size()) ? &m_countries[static_cast<size_t>(index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reset and settings

void FabZatWrapper::reset()
{
    // Run by the constructor and again for a later visit. The country list and the stored prices
    // are left in place, so the next session may need no more than a token.
    dropOrderUploadBody();
    m_retryTimer.stop();
    m_sessionAttempts = 0;
    m_lastFailure = EFailure::None;
    m_settings = ServiceSettings::load();
    // Starts from the default configuration at each reset, so authorities added for earlier
    // settings do not pile up.
    m_tls = QSslConfiguration::defaultConfiguration();
    if (!m_settings.printCaFile.isEmpty())
        DownloadManager::trustAuthoritiesIn(m_tls, m_settings.printCaFile);
    if (!isConfigured())
        LOG_INFO("Print service not configured");

    m_publisherToken.clear();
    m_userToken.clear();
    m_expressDelivery = false;
    m_tokenLifetime = 0;
    m_selected = -1;
    m_priced = -1;
    m_chosenCountryCode.clear();
    m_promotionCode.clear();
    m_loginEmail.clear();
    m_confirmedEmail.clear();
    m_createAccount = false;
    m_creationUnsure = false;
    m_reportToAddress = false;
    m_webViewUrl = QStringLiteral("about:blank");
    // An order not yet paid stays: its payment can still be asked about in this visit.
    m_pendingPrice = false;
    m_pendingPaymentCheck = false;
    m_sessionRequested = false;
    m_address = Address();
    m_scaleIndex = 0;
    // Only USD and GBP are taken from the system; a CHF system, for example, starts with EUR. The
    // currency named in a price answer replaces this choice later.
    const QString currency = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode);
    m_currencyCode = currency == QLatin1String("USD") || currency == QLatin1String("GBP") ? currency : QStringLiteral("EUR");
    // With a list kept from an earlier visit a country is chosen at once; otherwise m_selected
    // stays -1 until countriesRetrieved() has filled the list.
    if (!m_countries.empty())
        selectCountry();
}

// ---------------------------------------------------------------------------------------------
// Requests

QNetworkRequest FabZatWrapper::newRequest(const QByteArray& encodedPath, const QString* token) const
{
    // The path must arrive percent-encoded and without a query of its own: the bytes are joined as
    // they are and parsed in strict mode, which makes a malformed address invalid instead of
    // repairing it.
    QByteArray address = m_settings.printApiHost.toUtf8() + encodedPath;
    // Encoding keeps characters with a meaning in a query from changing the token: "a+b/c" goes
    // out as "a%2Bb%2Fc".
    if (token)
        address += "?access_token=" + token->toUtf8().toPercentEncoding();
    QNetworkRequest request(QUrl::fromEncoded(address, QUrl::StrictMode));
    request.setSslConfiguration(m_tls);
    // A transfer that stalls this long is aborted by Qt and still finishes, so its handler runs
    // and reports a network error instead of waiting for ever.
    request.setTransferTimeout(m_timeoutMs);
    return request;
}

QNetworkReply* FabZatWrapper::track(ERequest kind, QNetworkReply* reply, Handler handler)
{
    // A request of the same kind still in flight is superseded and never answers.
    if (QNetworkReply* previous = m_replies[kind]) {
        // Disconnected before abort(), because abort() emits finished() and would run the old
        // handler in the middle of starting the new request.
        QObject::disconnect(previous, nullptr, this, nullptr);
        previous->abort();
        previous->deleteLater();
    }
    m_replies[kind] = reply;
    connect(reply, &QNetworkReply::finished, this, [this, kind, reply, handler]() {
        // The slot is freed before the handler runs, so a handler, or a receiver of its signal,
        // can start a request of the same kind without track() aborting the reply being read. The
        // comparison keeps a reply from clearing a slot that belongs to another.
        if (m_replies[kind] == reply)
            m_replies[kind] = nullptr;
        (this->*handler)(reply);
        // Deferred, because this code still runs inside a signal of the reply. Whatever the reply
        // owns, such as the multipart of a price, goes with it.
        reply->deleteLater();
    });
    return reply;
}

// The token says on whose behalf the request is made: null for the two token requests, the
// publisher's for creating accounts and orders, the customer's for addresses.
void FabZatWrapper::postForm(ERequest kind, const QByteArray& path, const QString* token, const FormFields& form,
                             Handler handler)
{
    QNetworkRequest request = newRequest(path, token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    track(kind, BoundedReply::send(*m_network, request, "POST", encodeForm(form), BoundedReply::kAnswerBytes), handler);
}

// Both accounts log in through the password grant; the refresh token is not used.
FormFields FabZatWrapper::tokenForm(const QString& username, const QString& password) const
{
    return {{"client_id", m_settings.printClientId},
            {"client_secret", m_settings.printClientSecret},
            {"username", username},
            {"password", password},
            {"grant_type", QStringLiteral("password")}};
}

// ---------------------------------------------------------------------------------------------
// Session: publisher token and countries

bool FabZatWrapper::isPublisherTokenValid() const
{
    // With a lifetime of 3600000 ms, a token received at clock 10000 holds up to and including
    // 3610000. An empty token does not count, whatever the times say.
    return !m_publisherToken.isEmpty() && m_clock() - m_tokenTime <= m_tokenLifetime;
}

void FabZatWrapper::requestPublisherToken()
{
    if (!isConfigured())
        return;
    // A call made while a retry is waiting takes its place; otherwise the timer would later send a
    // second token request.
    m_retryTimer.stop();
    postForm(PublisherToken, "/oauth/v2/token", nullptr,
             tokenForm(m_settings.printPublisherEmail, m_settings.printPublisherPassword),
             &FabZatWrapper::publisherTokenRetrieved);
    // Does not wait for the reply: the remembered e-mail, password and address id are read now, so
    // they are in place when the session goes on to the login.
    loadLogin();
}

void FabZatWrapper::publisherTokenRetrieved(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    const QJsonObject object = objectOf(a.body);
    if (a.failed) {
        // Only an answer carrying an error key discards the token held so far; after a timeout an
        // older token may serve out its lifetime.
        if (object.contains(QStringLiteral("error"))) {
            m_publisherToken.clear();
            m_tokenLifetime = 0;
        }
        logFailure("retrieving token", a);
        // A refused publisher account is this build's settings at fault, not the network.
        sessionFailed(a.refused ? EFailure::NotConfigured : EFailure::NetworkError, !a.refused);
        return;
    }
    m_publisherToken = jsonText(object, "access_token");
    // The service counts in seconds and the clock in milliseconds: 3600 becomes 3600000. The cast
    // to 64 bits comes before the multiplication, which keeps long lifetimes from overflowing.
    m_tokenLifetime = m_publisherToken.isEmpty() ? 0 : static_cast<qint64>(object.value(QStringLiteral("expires_in")).toDouble()) * 1000;
    m_tokenTime = m_clock();
    if (m_publisherToken.isEmpty()) {
        LOG_ERROR("Error retrieving token: status %d, no access token", a.status);
        sessionFailed(EFailure::InvalidReply, true);
        return;
    }
    continueSession();
}

void FabZatWrapper::continueSession()
{
    // Only a client without countries fetches them; otherwise the token alone completes the
    // session and the waiting work goes on from here.
    if (m_countries.empty()) {
        track(Countries, BoundedReply::get(*m_network, newRequest("/v1/countries", &m_publisherToken), BoundedReply::kAnswerBytes),
              &FabZatWrapper::countriesRetrieved);
        return;
    }
    m_sessionAttempts = 0;
    // Selections are positions in this list, so after sorting the country is looked up again by
    // its code instead of trusting the old index.
    std::stable_sort(m_countries.begin(), m_countries.end(),
                     [](const Country& a, const Country& b) { return a.label < b.label; });
    selectCountry();
    m_priced = m_selected;
    continuePending();
}

void FabZatWrapper::continuePending()
{
    if (m_pendingPrice && m_selected >= 0) {
        // Cleared before the call, because requestPrice() returns without doing anything while
        // this flag is set. If the token has lapsed meanwhile, the call sets it again.
        m_pendingPrice = false;
        requestPrice(m_pendingFile, m_pendingHeight);
    }
    if (m_pendingPaymentCheck) {
        m_pendingPaymentCheck = false;
        checkOrderPayment();
    }
}

void FabZatWrapper::countriesRetrieved(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    if (a.failed) {
        logFailure("retrieving countries", a);
    } else {
        // A body that is not a JSON array gives no passes through the loop and is caught by the
        // check for an empty list further down.
        for (const QJsonValue& value : QJsonDocument::fromJson(a.body).array()) {
            const QJsonObject object = value.toObject();
            const QString label = jsonText(object, "label");
            if (!object.value(QStringLiteral("isDelivered")).toBool()) {
                m_undeliveredCountries += QLatin1Char('\n') + label;
                continue;
            }
            // Dropped although the service marks it as delivered, so it can be neither selected
            // nor listed among the undelivered countries.
            if (label == QLatin1String("Takeaway"))
                continue;
            Country country;
            // Going through QVariant accepts the id as a number or as a numeric string; toInt() on
            // the JSON value would give 0 for a string.
            country.id = object.value(QStringLiteral("id")).toVariant().toLongLong();
            country.code = jsonText(object, "code");
            country.label = label;
            country.vatRate = static_cast<float>(object.value(QStringLiteral("vatRate")).toDouble());
            m_countries.push_back(country);
        }
        std::stable_sort(m_countries.begin(), m_countries.end(),
                         [](const Country& x, const Country& y) { return x.label < y.label; });
        selectCountry();
        m_priced = m_selected;
    }
    // A list that did not come, or came empty, would leave a price waiting for ever.
    if (m_countries.empty()) {
        if (!a.failed)
            LOG_ERROR("Error retrieving countries: status %d, no delivery country", a.status);
        sessionFailed(a.failed ? EFailure::NetworkError : EFailure::InvalidReply, true);
        return;
    }
    m_sessionAttempts = 0;
    continuePending();
    // The list is filled now, so ensureSession() gets past the point where it set this flag and
    // goes on to the login.
    if (m_sessionRequested) {
        m_sessionRequested = false;
        ensureSession();
    }
}

// Decides between another attempt and giving up. It retries only when the caller allows it,
// attempts are left and something is waiting for the session; otherwise every waiting request is
// answered with the failure.
void FabZatWrapper::sessionFailed(EFailure failure, bool retry)
{
    ++m_sessionAttempts;
    if (retry && m_sessionAttempts < kMaxSessionAttempts &&
        (m_pendingPrice || m_sessionRequested || m_pendingPaymentCheck)) {
        // The delay doubles with each failure: with a base of 1000 ms, the first failure waits
        // 1000, the second 2000 and the third 4000, as long as attempts are left.
        const int delay = m_retryDelayMs << (m_sessionAttempts - 1);
        LOG_WARNING("Print service session failed (%s): attempt %d again in %d ms", failureKey(failure),
                    m_sessionAttempts + 1, delay);
        m_retryTimer.start(delay);
        return;
    }
    // Back to zero, so the next request starts with its full number of attempts.
    m_sessionAttempts = 0;
    m_lastFailure = failure;
    if (m_pendingPrice) {
        // This flag and the two below are cleared before their signals go out, so a receiver that
        // asks again at once starts a new wait.
        m_pendingPrice = false;
        failPrice(failure, QString::fromLatin1(failureKey(failure)));
    }
    if (m_sessionRequested) {
        m_sessionRequested = false;
        emit userLoginFailure(m_loginEmail);
    }
    if (m_pendingPaymentCheck) {
        m_pendingPaymentCheck = false;
        emit onOrderPaymentChecked(false);
    }
}

void FabZatWrapper::selectCountry()
{
    if (m_countries.empty()) {
        m_selected = -1;
        return;
    }
    // A country chosen by the user wins over the one the platform reports. The platform's code is
    // put in upper case for the exact comparison below, while the chosen code was copied from the
    // list itself.
    const QString wanted = m_chosenCountryCode.isEmpty() && platform::PlatformSpecifications::instance()
                               ? QString::fromStdString(platform::PlatformSpecifications::instance()->getUserCountry()).toUpper()
                               : m_chosenCountryCode;
    // The first country by label is the fallback. With Austria, Belgium and France listed as AT,
    // BE and FR, a platform value of "fr" selects index 2 and "jp" leaves 0.
    m_selected = 0;
    for (size_t i = 0; i < m_countries.size(); ++i) {
        if (m_countries[i].code == wanted) {
            m_selected = static_cast<int>(i);
            break;
        }
    }
    m_address.countryIndex = m_selected;
}

// An index outside the list changes nothing. The code is remembered beside the index because it
// still identifies the country after the list is sorted again, and hasValidPrice() compares codes
// to spot a price made for another country.
void FabZatWrapper::setCurrentCountryIndex(int index)
{
    const Country* country = countryAt(index);
    if (!country)
        return;
    m_selected = index;
    m_address.countryIndex = index;
    m_chosenCountryCode = country->code;
}

void FabZatWrapper::ensureSession()
{
    if (!isConfigured()) {
        m_lastFailure = EFailure::NotConfigured;
        emit userLoginFailure(m_loginEmail);
        return;
    }
    if (m_countries.empty()) {
        m_sessionRequested = true;
        // A request in flight or a waiting retry will find m_sessionRequested by itself. Starting
        // another one here would supersede the first and reset the count of attempts.
        if (!m_replies[PublisherToken] && !m_replies[Countries] && !m_retryTimer.isActive()) {
            m_sessionAttempts = 0;
            requestPublisherToken();
        }
        return;
    }
    if (m_loginEmail.isEmpty())
        loadLogin();
    // An account already confirmed in this visit is not logged in again.
    if (!m_loginEmail.isEmpty() && m_loginEmail != m_confirmedEmail) {
        login(m_loginEmail, false);
        return;
    }
    if (m_loginEmail == m_confirmedEmail)
        emit userLoginSuccess(m_address, m_loginEmail);
    else
        emit userLoginFailure(m_loginEmail);
}

// ---------------------------------------------------------------------------------------------
// Customer login

void FabZatWrapper::setPassword(const QString& password) { m_password = password; }

void FabZatWrapper::setAddress(const Address& address)
{
    // The caller's id is ignored: the id links the address to its record at the service, so an
    // edited address updates that record instead of creating a second one.
    const int id = m_address.id;
    m_address = address;
    m_address.id = id;
}

QString FabZatWrapper::storedPassword(const QString& email)
{
    QString password;
    if (email.isEmpty())
        return password;
    if (!m_credentials->read(email, &password)) {
        LOG_WARNING("Can't read the print service's password from the %s store", m_credentials->kind().toUtf8().constData());
        return QString();
    }
    // The kept pair mirrors what the store holds, which lets saveLogin() leave out a write that
    // would change nothing.
    m_keptAccount = email;
    m_keptPassword = password;
    return password;
}

// A caller that allows creation also gets failures through the address signals.
// userCreateFinished() calls startLogin() directly, because passing through here with
// createIfMissing false would clear that wish before the address had its answer.
void FabZatWrapper::login(const QString& email, bool createIfMissing)
{
    m_reportToAddress = createIfMissing;
    startLogin(email, createIfMissing);
}

void FabZatWrapper::startLogin(const QString& email, bool createIfMissing)
{
    // A password given through setPassword() holds for the e-mail that is already current. Another
    // e-mail takes what the store has for it, or an empty password.
    if (email != m_loginEmail)
        m_password = storedPassword(email);
    m_loginEmail = email;
    m_createAccount = createIfMissing;
    // These belong to the account logged in before; userInfosFinished() fills the list anew.
    m_addressList = QJsonArray();
    if (!isConfigured()) {
        failLogin(EFailure::NotConfigured, true);
        return;
    }
    if (m_password.isEmpty()) {
        // Nothing to try: only the service can say whether the account exists, by refusing
        // to create it again.
        if (createIfMissing) {
            createUser(email);
        } else {
            LOG_INFO("No password known for the print service's account");
            failLogin(EFailure::CredentialsRefused, true);
        }
        return;
    }
    postForm(UserToken, "/oauth/v2/token", nullptr, tokenForm(email, m_password), &FabZatWrapper::userTokenRetrieved);
}

// Account creation passes false for loginSignal, so its failures reach only the address signals.
// m_reportToAddress is cleared before those are emitted, so one request gets one such answer.
void FabZatWrapper::failLogin(EFailure failure, bool loginSignal)
{
    m_lastFailure = failure;
    if (loginSignal)
        emit userLoginFailure(m_loginEmail);
    if (!m_reportToAddress)
        return;
    m_reportToAddress = false;
    if (failure == EFailure::InvalidEmail)
        emit onInvalidEmail();
    else
        emit addressFailure();
}

void FabZatWrapper::userTokenRetrieved(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    if (a.failed) {
        logFailure("retrieving token", a);
        m_userToken.clear();
        // The account whose creation went unanswered was not made after all: make it now.
        if (a.refused && m_creationUnsure && m_createAccount) {
            // Reached in two steps: a creation timed out, so its password was kept, and a later
            // login with that password was refused, which shows that the account does not exist.
            // Clearing the mark lets the next refusal end in failLogin(), unless the new creation
            // goes unanswered as well.
            m_creationUnsure = false;
            createUser(m_loginEmail);
            return;
        }
        failLogin(failureOf(a, EFailure::CredentialsRefused), true);
        return;
    }
    m_creationUnsure = false;
    m_userToken = jsonText(objectOf(a.body), "access_token");
    if (m_userToken.isEmpty()) {
        LOG_ERROR("Error retrieving token: status %d, no access token", a.status);
        failLogin(EFailure::InvalidReply, true);
        return;
    }
    requestUserInfos();
}

void FabZatWrapper::createUser(const QString& email)
{
    m_loginEmail = email;
    // Kept before the account exists, so a reply lost on the way cannot lose the password.
    m_password = randomPassword();
    // A failed write does not stop the creation: the password stays in memory, and since the kept
    // pair then differs, saveLogin() tries to store it again.
    if (m_credentials->write(email, m_password)) {
        m_keptAccount = email;
        m_keptPassword = m_password;
    } else {
        LOG_WARNING("Can't keep the print service's password in the %s store", m_credentials->kind().toUtf8().constData());
    }
    platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance();
    // Sent with the publisher's token, as the customer has none before the account exists.
    postForm(UserCreate, "/v1/user", &m_publisherToken,
             {{"user[username]", email},
              {"user[password]", m_password},
              {"user[locale]", p ? QString::fromStdString(p->getUserLanguage()) : QString()}},
             &FabZatWrapper::userCreateFinished);
}

void FabZatWrapper::userCreateFinished(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    const QJsonObject object = objectOf(a.body);
    // The service can report an error in the body under a status below 400, so both keys together
    // count as a failure whatever the status.
    const bool serviceMessage = object.contains(QStringLiteral("code")) && object.contains(QStringLiteral("message"));
    if (a.failed || serviceMessage) {
        // What remains when no case below fits. A 500 or a timeout gives NetworkError, whatever
        // its message says; a 400 with code and message gives AccountExists or InvalidEmail by its
        // wording; a 400 without them, or a 200 with a different message, stays InvalidReply.
        EFailure failure = EFailure::InvalidReply;
        if (a.failed)
            logFailure("creating user", a);
        if (a.failed && !a.refused) {
            failure = EFailure::NetworkError;
            m_creationUnsure = true;
        }
        else if (serviceMessage && a.body.contains("utilis")) // the service's words for an e-mail in use
            failure = EFailure::AccountExists;
        else if (serviceMessage && a.failed)
            failure = EFailure::InvalidEmail;
        // The account was not made: the password kept for it would shadow the real one.
        if (failure == EFailure::AccountExists || failure == EFailure::InvalidEmail) {
            // Removes the entry only if it is the one this creation wrote. If the removal fails,
            // the kept password stays, in step with what the store still holds.
            if (m_keptAccount == m_loginEmail && m_keptPassword == m_password && m_credentials->remove(m_loginEmail))
                m_keptPassword.clear();
            m_password.clear();
        }
        failLogin(failure, false);
        return;
    }
    LOG_INFO("Successfully created user");
    m_creationUnsure = false;
    // Passes false, since the account was just made and a refusal must not create it again. The
    // e-mail is unchanged, so startLogin() uses the new password still in m_password.
    startLogin(m_loginEmail, false);
}

void FabZatWrapper::requestUserInfos()
{
    track(UserInfos, BoundedReply::get(*m_network, newRequest("/v1/user", &m_userToken), BoundedReply::kAnswerBytes),
          &FabZatWrapper::userInfosFinished);
}

// The service's copy holds exactly the client's country and texts.
bool FabZatWrapper::sameAddress(const QJsonObject& object) const
{
    // The comparison is exact and case-sensitive. A key the service leaves out equals an empty
    // text, so an unused second address line does not count as a difference.
    const Country* country = countryAt(m_address.countryIndex);
    if (!country || country->code != jsonText(object, "countryCode"))
        return false;
    for (const AddressText& text : kAddressTexts)
        if (jsonText(object, text.first) != m_address.*text.second)
            return false;
    return true;
}

void FabZatWrapper::userInfosFinished(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    const QJsonDocument document = QJsonDocument::fromJson(a.body);
    if (a.failed || !document.isObject()) {
        if (a.failed)
            logFailure("getting user infos", a);
        else
            LOG_ERROR("Error getting user infos: status %d, unreadable answer", a.status);
        // Without this, ensureSession() could still take the account for logged in.
        m_confirmedEmail.clear();
        failLogin(a.failed ? failureOf(a, EFailure::CredentialsRefused) : EFailure::InvalidReply, true);
        return;
    }
    const QJsonObject object = document.object();
    m_addressList = object.value(QStringLiteral("addresses")).toArray();
    // Another stored address is never taken over on a likeness: only the id this client
    // remembers, or a copy equal in every field.
    const int remembered = m_address.id;
    // Set back only if the service still lists the remembered id. With 12 remembered and 7 and 15
    // listed, it stays -1 here; the next loop may then find 15 as an exact copy, and otherwise
    // submitAddress() creates a new address.
    m_address.id = -1;
    for (const QJsonValue& value : m_addressList) {
        const QJsonObject candidate = value.toObject();
        const int id = candidate.value(QStringLiteral("id")).toInt(-1);
        if (id >= 0 && id == remembered) {
            m_address.id = id;
            break;
        }
    }
    for (int i = 0; m_address.id < 0 && i < m_addressList.size(); ++i)
        if (sameAddress(m_addressList[i].toObject()))
            m_address.id = m_addressList[i].toObject().value(QStringLiteral("id")).toInt(-1);
    // An empty last name means the customer has entered nothing yet, so the form is filled from
    // the service: from the entry with the matched id, or else from the first one listed. Its id
    // is taken over as well, so a later edit updates that record.
    if (m_address.lastname.isEmpty() && !m_addressList.isEmpty()) {
        QJsonObject source = m_addressList.first().toObject();
        for (const QJsonValue& value : m_addressList)
            if (m_address.id >= 0 && value.toObject().value(QStringLiteral("id")).toInt(-1) == m_address.id)
                source = value.toObject();
        for (const AddressText& text : kAddressTexts)
            if (source.contains(QLatin1String(text.first)))
                m_address.*text.second = jsonText(source, text.first);
        if (source.contains(QStringLiteral("countryCode"))) {
            const QString code = jsonText(source, "countryCode").toUpper();
            for (size_t i = 0; i < m_countries.size(); ++i) {
                if (m_countries[i].code.toUpper() == code) {
                    // Also records the code as the user's choice, so a later selectCountry() keeps
                    // the address's country instead of the platform's.
                    setCurrentCountryIndex(static_cast<int>(i));
                    break;
                }
            }
        }
        if (source.contains(QStringLiteral("id")))
            m_address.id = source.value(QStringLiteral("id")).toInt(-1);
    }
    saveLogin();
    m_userId = QString::number(object.value(QStringLiteral("id")).toVariant().toLongLong());
    // Set before any signal below, so a receiver that calls ensureSession() finds the account
    // confirmed.
    m_confirmedEmail = m_loginEmail;
    // The login is done; what follows is the address's answer.
    m_reportToAddress = false;
    // Can answer at once, for instance with addressSuccess() when the service already holds this
    // address, so that signal may come before userLoginSuccess().
    submitAddress();
    emit userLoginSuccess(m_address, m_loginEmail);
}

// ---------------------------------------------------------------------------------------------
// The login file

void FabZatWrapper::loadLogin()
{
    const QString path = loginFilePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    std::unique_ptr<google::protobuf::Message> message = newLoginMessage();
    // A damaged file is ignored as a whole and the members keep their values.
    if (!message || !message->ParseFromArray(bytes.constData(), bytes.size()) || !message->IsInitialized())
        return;
    const google::protobuf::Reflection* reflection = message->GetReflection();
    const google::protobuf::Descriptor* type = message->GetDescriptor();
    // The type is known only at run time, so these names must match the schema exactly; the
    // compiler cannot check them.
    const google::protobuf::FieldDescriptor* passwordField = type->FindFieldByName("password");
    const google::protobuf::FieldDescriptor* addressField = type->FindFieldByName("addressId");
    const QString email = QString::fromStdString(reflection->GetString(*message, type->FindFieldByName("email")));
    const QString filePassword = reflection->HasField(*message, passwordField)
                                     ? QString::fromStdString(reflection->GetString(*message, passwordField))
                                     : QString();
    // A password already set for the same e-mail is kept. Otherwise the one in the file comes
    // first and the credential store second.
    if (email != m_loginEmail || m_password.isEmpty())
        m_password = filePassword.isEmpty() ? storedPassword(email) : filePassword;
    m_loginEmail = email;
    m_address.id = reflection->HasField(*message, addressField)
                       ? QString::fromStdString(reflection->GetString(*message, addressField)).toInt()
                       : -1;
    // A file written before the credential store came holds the password: move it there.
    if (!filePassword.isEmpty())
        saveLogin();
}

void FabZatWrapper::saveLogin()
{
    // Called after a login and after address changes, so the store is written only when the
    // account or password differs from what it is known to hold.
    if (!m_password.isEmpty() && !m_loginEmail.isEmpty()
        && (m_keptAccount != m_loginEmail || m_keptPassword != m_password)) {
        if (m_credentials->write(m_loginEmail, m_password)) {
            m_keptAccount = m_loginEmail;
            m_keptPassword = m_password;
        } else {
            LOG_WARNING("Can't keep the print service's password in the %s store", m_credentials->kind().toUtf8().constData());
        }
    }
    const QString path = loginFilePath();
    std::unique_ptr<google::protobuf::Message> message = newLoginMessage();
    std::string bytes;
    bool ok = message != nullptr && !path.isEmpty();
    if (ok) {
        // The fresh message gets just the e-mail and the address id; the password goes to the
        // credential store and not into this file.
        const google::protobuf::Reflection* reflection = message->GetReflection();
        const google::protobuf::Descriptor* type = message->GetDescriptor();
        reflection->SetString(message.get(), type->FindFieldByName("email"), m_loginEmail.toStdString());
        // -1 means no address at the service and is left out; loadLogin() reads a missing field
        // back as -1.
        if (m_address.id != -1)
            reflection->SetString(message.get(), type->FindFieldByName("addressId"), std::to_string(m_address.id));
        ok = serializeMessage(*message, &bytes) && writePrivateFile(path, QByteArray::fromStdString(bytes));
    }
    if (!ok)
        LOG_ERROR("Can't save file : \"%s\"", path.toUtf8().constData());
}

// ---------------------------------------------------------------------------------------------
// Price

std::string FabZatWrapper::exportForPrice(const std::string& objPath)
{
    return exportForPrice(objPath, backupFolder(), nullptr);
}

// Turns a model into the base64 text of a zip and returns the path of that text, or an empty
// string on failure with the step in failed. For "/m/house.obj" and the folder "/d", the model is
// copied to "/d/objForPrice/house.obj", zipped as "/d/objForPrice.zip" and written to
// "/d/objForPrice.zip_base64". The folder and the zip are intermediates, removed on success as
// well.
std::string FabZatWrapper::exportForPrice(const std::string& objPath, const std::string& dataFolder,
                                          EPriceFileStep* failed)
{
    namespace files = platform::FileHelper;
    // Removes the intermediates as well, so a failed step does not leave a copy of the model
    // behind.
    const auto fail = [&](EPriceFileStep step, const std::string& folder, const std::string& zip) {
        if (failed)
            *failed = step;
        files::removeRecursively(folder);
        files::deleteFile(zip);
        LOG_ERROR("Error preparing the model for a price");
        return std::string();
    };
    if (failed)
        *failed = EPriceFileStep::None;
    if (dataFolder.empty())
        return fail(EPriceFileStep::Copy, std::string(), std::string());
    const std::string folder = dataFolder + "/objForPrice";
    const std::string zip = dataFolder + "/objForPrice.zip";
    const std::string result = zip + "_base64";
    const std::string target = folder + "/" + QFileInfo(QString::fromStdString(objPath)).fileName().toStdString();
    // The result of an earlier run goes first, so after a failure it cannot be mistaken for this
    // model's.
    if (files::exists(result))
        files::deleteFile(result);
    // A copy of the customer's model: nobody else's to read, and a link planted at the folder's
    // name is removed itself, never followed.
    if (!files::removeRecursively(folder) || !files::makePath(folder) ||
        !QFile::setPermissions(QString::fromStdString(folder),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !files::copyFile(objPath, target))
        return fail(EPriceFileStep::Copy, folder, zip);
    if (!files::zipDirectory(zip, folder, "Export for 3D Print"))
        return fail(EPriceFileStep::Zip, folder, zip);
    if (!files::fileToBase64File(zip, result))
        return fail(EPriceFileStep::Base64, folder, zip);
    files::removeRecursively(folder);
    files::deleteFile(zip);
    return result;
}

void FabZatWrapper::requestPrice(const QString& file, float height)
{
    if (!isConfigured()) {
        failPriceLater(EFailure::NotConfigured);
        return;
    }
    // While one price waits for the session, further calls return here: the file and height stored
    // first are the ones sent.
    if (m_pendingPrice)
        return;
    // Both are needed before sending: the token for the request and a selected country for the
    // form. The request is parked here and sent again by continuePending().
    if (!isPublisherTokenValid() || m_selected < 0) {
        m_pendingPrice = true;
        m_pendingFile = file;
        m_pendingHeight = height;
        if (!m_replies[PublisherToken] && !m_replies[Countries] && !m_retryTimer.isActive()) {
            m_sessionAttempts = 0;
            requestPublisherToken();
        }
        return;
    }
    m_pendingFile = file;
    m_pendingHeight = height;
    sendPrice();
}

void FabZatWrapper::sendPrice()
{
    // Owned by the smart pointer until the form is built, so the early return below closes and
    // frees it.
    auto body = std::make_unique<QFile>(m_pendingFile);
    if (!body->open(QIODevice::ReadOnly) || body->size() == 0) {
        LOG_ERROR("Error retrieving price: no model to send");
        failPriceLater(EFailure::MissingInput);
        return;
    }
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    const auto addText = [multipart](const char* name, const QString& value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
        part.setBody(value.toUtf8());
        multipart->append(part);
    };
    addText("shopId", QString::fromLatin1(kShopId));
    addText("currencyCode", m_currencyCode);
    // Dereferenced without a check, because requestPrice() sends only when a country is selected.
    addText("countryCode", selectedCountry()->code);
    addText("promoCode", m_promotionCode);
    addText("items[0][keyIdentifier]", QStringLiteral("TestKeyIdDomovia"));
    addText("items[0][height]", QString::number(m_pendingHeight, 'g', 6));
    addText("items[0][quantity]", QStringLiteral("1"));
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QMimeDatabase().mimeTypeForFile(m_pendingFile).name());
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"items[0][file]\""));
    // A price still in flight keeps its own file until its reply goes.
    m_priceBody = body.release();
    // Builds a chain of ownership: the file belongs to the multipart and the multipart to the
    // reply, further down. setBodyDevice() takes no ownership and reads while sending, so the file
    // must stay open that long; when track() deletes the reply, all three go.
    m_priceBody->setParent(multipart);
    filePart.setBodyDevice(m_priceBody);
    multipart->append(filePart);

    QNetworkReply* reply
        = BoundedReply::send(*m_network, newRequest("/v1/price", &m_publisherToken), "POST", multipart, BoundedReply::kAnswerBytes);
    multipart->setParent(reply);
    track(PriceRequest, reply, &FabZatWrapper::priceRetrieved);
    // Connected with this as receiver, so the disconnect in track() silences the progress of a
    // superseded price too.
    connect(reply, &QNetworkReply::uploadProgress, this, &FabZatWrapper::priceProgress);
}

void FabZatWrapper::priceProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // Qt can report 0 of 0, which would divide by zero. 512 of 2048 bytes gives 0.25.
    if (bytesSent != 0 && bytesTotal != 0)
        emit onPriceProgress(static_cast<float>(bytesSent) / static_cast<float>(bytesTotal));
}

QString FabZatWrapper::priceText(float value) const
{
    // Text for the screen in the system's number format: 1234.5 under an English locale becomes
    // "$1,234.50" or "1,234.50 £". It must not be sent to the service, which gets amount().
    const QString number = QLocale::system().toString(value, 'f', 2);
    if (m_currencyCode == QLatin1String("USD"))
        return QStringLiteral("$") + number;
    return number + (m_currencyCode == QLatin1String("GBP") ? QStringLiteral(" £") : QStringLiteral(" €"));
}

void FabZatWrapper::emitPrice(const QString& errorText, const QString& promotionTotal)
{
    // The texts stand in a fixed order set in priceRetrieved(): total with standard and with
    // express shipping, unit price, VAT, then the shipping per unit for standard and for express.
    emit price(m_priceTexts[0], m_priceTexts[1], m_priceTexts[2], m_priceTexts[3], m_priceTexts[4], m_priceTexts[5],
               errorText, false, promotionTotal);
}

// The totals of -1 and the empty country code make hasValidPrice() false for this scale, so
// createOrder() refuses to go on with an old price. The other scale keeps its price.
void FabZatWrapper::failPrice(EFailure failure, const QString& errorText)
{
    const int s = m_scaleIndex;
    m_lastFailure = failure;
    m_totalStandard[s] = -1.f;
    m_totalExpress[s] = -1.f;
    m_pricedCountryCode[s].clear();
    m_priceTexts[0].clear();
    m_priceTexts[1].clear();
    emitPrice(errorText, QStringLiteral("0"));
}

// The exporter listens for the price only once its request is made: a refusal found at once
// is answered from the event loop.
void FabZatWrapper::failPriceLater(EFailure failure)
{
    // With this as context, the pending call is dropped if the client is destroyed first.
    QTimer::singleShot(0, this, [this, failure]() { failPrice(failure, QString::fromLatin1(failureKey(failure))); });
}

void FabZatWrapper::priceRetrieved(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    if (m_priceBody) {
        m_priceBody->close();
        m_priceBody = nullptr; // deleted with its multipart, a child of the reply
    }
    if (a.failed) {
        logFailure("retrieving price", a);
        // The service's own words (a promotion code refused or used) go to the order screen.
        failPrice(failureOf(a, EFailure::OrderRejected),
                  a.refused ? QString::fromUtf8(a.body) : QString::fromLatin1(failureKey(EFailure::NetworkError)));
        return;
    }
    const QJsonObject object = objectOf(a.body);
    const QJsonArray items = object.value(QStringLiteral("items")).toArray();
    // Checked before anything is stored, as a missing total would otherwise be read as a price of
    // 0.
    if (!object.contains(QStringLiteral("totalAllWithStandardShipping")) || items.isEmpty() || !items.first().isObject()) {
        LOG_ERROR("Error retrieving price: status %d, unreadable answer", a.status);
        failPrice(EFailure::InvalidReply, QString::fromLatin1(failureKey(EFailure::InvalidReply)));
        return;
    }
    const auto number = [](const QJsonObject& o, const char* key) {
        return static_cast<float>(o.value(QLatin1String(key)).toDouble());
    };
    const int s = m_scaleIndex;
    m_totalStandard[s] = number(object, "totalAllWithStandardShipping");
    m_totalExpress[s] = number(object, "totalAllWithExpressShipping");
    m_totalStandardShipping[s] = number(object, "totalStandardShipping");
    m_totalExpressShipping[s] = number(object, "totalExpressShipping");
    const QString currency = jsonText(object, "currencyCode");
    // Comes before the texts are built, because priceText() picks the symbol from this member.
    // Later price requests and the order use this currency too.
    if (!currency.isEmpty())
        m_currencyCode = currency;
    m_vatPrice = number(object, "vatPrice");
    const QJsonObject item = items.first().toObject();
    m_standardShippingUnit[s] = number(item, "standardShippingUnitPrice");
    m_expressShippingUnit[s] = number(item, "expressShippingUnitPrice");
    m_unitPrice[s] = number(item, "unitPrice");
    m_height[s] = number(item, "height");
    m_volume[s] = item.value(QStringLiteral("volume")).toInt();
    m_shopComponentId[s] = item.value(QStringLiteral("shopComponentId")).toInt();

    m_priceTexts[0] = priceText(m_totalStandard[s]);
    m_priceTexts[1] = priceText(m_totalExpress[s]);
    m_priceTexts[2] = priceText(m_unitPrice[s]);
    m_priceTexts[3] = priceText(m_vatPrice);
    m_priceTexts[4] = priceText(m_standardShippingUnit[s]);
    m_priceTexts[5] = priceText(m_expressShippingUnit[s]);
    m_priced = m_selected;
    // Remembers which country the price was made for; hasValidPrice() compares it with the country
    // selected at that moment.
    m_pricedCountryCode[s] = selectedCountry() ? selectedCountry()->code : QString();
    emitPrice(QString(), priceText(number(object, "totalPromoCode")));
}

bool FabZatWrapper::hasValidPrice(int scaleIndex) const
{
    // Any index other than 1 counts as scale 0. A price made for FR turns invalid when BE is
    // selected and valid again on going back to FR. The total checked is that of the chosen
    // delivery, so switching to express needs a positive express total.
    const int s = scaleIndex == 1 ? 1 : 0;
    const Country* country = selectedCountry();
    return country && !m_pricedCountryCode[s].isEmpty() && m_pricedCountryCode[s] == country->code
           && (m_expressDelivery ? m_totalExpress[s] : m_totalStandard[s]) > 0.f;
}

// ---------------------------------------------------------------------------------------------
// Address

void FabZatWrapper::failAddress(EFailure failure)
{
    m_lastFailure = failure;
    emit addressFailure();
}

void FabZatWrapper::submitAddress()
{
    if (!isConfigured()) {
        failAddress(EFailure::NotConfigured);
        return;
    }
    const Address& a = m_address;
    if (a.lastname.isEmpty() && a.firstname.isEmpty() && a.address1.isEmpty() && a.address2.isEmpty()
        && a.postalCode.isEmpty() && a.city.isEmpty() && a.state.isEmpty() && a.phoneNumber.isEmpty()) {
        LOG_INFO("No delivery address to send");
        failAddress(EFailure::AddressRejected);
        return;
    }
    // The country check is also what lets addressForm() use the selected country without testing
    // it.
    if (m_userToken.isEmpty() || !selectedCountry()) {
        LOG_WARNING("Address not sent: no customer login or country");
        failAddress(m_userToken.isEmpty() ? EFailure::CredentialsRefused : EFailure::AddressRejected);
        return;
    }
    if (a.id == -1) {
        createAddress();
        return;
    }
    // Looks for the service's copy under the same id. If it is equal, nothing is sent and success
    // is reported at once; if it differs, or no copy is listed, the address is updated.
    for (const QJsonValue& value : m_addressList) {
        const QJsonObject stored = value.toObject();
        if (stored.value(QStringLiteral("id")).toInt(-1) != a.id)
            continue;
        if (sameAddress(stored)) {
            saveLogin();
            emit addressSuccess();
            return;
        }
        break;
    }
    // The id is this client's own (remembered or created here): its address is updated.
    updateAddress();
}

// The texts in the service's order; a new address also names its country by id.
FormFields FabZatWrapper::addressForm(bool withCountryId) const
{
    const Address& a = m_address;
    // Must not be null here; submitAddress() returns before this when no country is selected.
    const Country* country = selectedCountry();
    FormFields form = {{"address[firstname]", a.firstname},   {"address[lastname]", a.lastname},
                       {"address[address1]", a.address1},     {"address[address2]", a.address2},
                       {"address[postalCode]", a.postalCode}, {"address[city]", a.city},
                       {"address[state]", a.state}};
    if (withCountryId)
        form.emplace_back("address[country]", QString::number(country->id));
    form.emplace_back("address[countryCode]", country->code);
    form.emplace_back("address[phoneNumber]", a.phoneNumber);
    return form;
}

void FabZatWrapper::createAddress()
{
    postForm(AddressRequest, "/v1/address", &m_userToken, addressForm(true), &FabZatWrapper::addressFinished);
}

void FabZatWrapper::updateAddress()
{
    // Built by hand because postForm() sends only POST. It shares its slot with the creation, so a
    // newer address request supersedes an older one of either sort.
    QNetworkRequest request = newRequest("/v1/address/" + QByteArray::number(m_address.id), &m_userToken);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    track(AddressRequest,
          BoundedReply::send(*m_network, request, "PATCH", encodeForm(addressForm(false)), BoundedReply::kAnswerBytes),
          &FabZatWrapper::addressFinished);
}

void FabZatWrapper::addressFinished(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    if (a.failed) {
        logFailure("updating address", a);
        failAddress(failureOf(a, EFailure::AddressRejected));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(a.body);
    const QJsonObject object = document.object();
    // An error 500 can arrive in the body under a successful status. It is tested before the
    // general check, which would take the code key for a rejected address instead of trouble at
    // the service.
    if (a.body.contains("\"code\":500")) {
        LOG_ERROR("Error updating address: status %d, key 500", a.status);
        failAddress(EFailure::NetworkError);
        return;
    }
    const int id = object.value(QStringLiteral("id")).toInt(-1);
    // A stored address has an id and neither code nor message: {"id":31} passes, an object with
    // code 400 is AddressRejected, and a body that is not an object is InvalidReply.
    if (!document.isObject() || object.contains(QStringLiteral("code")) || object.contains(QStringLiteral("message")) || id < 0) {
        LOG_ERROR("Error updating address: status %d, key %s", a.status, errorKey(a.body).constData());
        failAddress(document.isObject() ? EFailure::AddressRejected : EFailure::InvalidReply);
        return;
    }
    LOG_INFO("Successfully updated address");
    m_address.id = id;
    // The service now holds this copy: an unchanged address is not sent again.
    QJsonObject copy{{QStringLiteral("id"), id},
                     {QStringLiteral("countryCode"), selectedCountry() ? selectedCountry()->code : QString()}};
    for (const AddressText& text : kAddressTexts)
        copy.insert(QLatin1String(text.first), m_address.*text.second);
    // The outdated copy under this id goes first, since submitAddress() stops at the first match
    // and would compare with the old texts.
    for (int i = 0; i < m_addressList.size(); ++i) {
        if (m_addressList[i].toObject().value(QStringLiteral("id")).toInt(-1) == id) {
            m_addressList.removeAt(i);
            break;
        }
    }
    m_addressList.append(copy);
    saveLogin();
    emit addressSuccess();
}

// ---------------------------------------------------------------------------------------------
// Order

void FabZatWrapper::failOrder(EFailure failure)
{
    // Missing input, a refused creation and a failed upload all end here, so one signal covers
    // every failure on the way to an uploaded order.
    m_lastFailure = failure;
    emit onOrderUploadFailure();
}

void FabZatWrapper::createOrder()
{
    if (!isConfigured()) {
        failOrder(EFailure::NotConfigured);
        return;
    }
    const int s = m_scaleIndex;
    const bool express = m_expressDelivery;
    const std::string archive = backupFolder() + "/export.zip_base64";
    // The archive is read only once the order exists, but it is checked now, so no order is
    // created that has nothing to upload.
    if (!platform::FileHelper::exists(archive) || platform::FileHelper::fileSize(archive) <= 0 || !hasValidPrice()
        || m_address.id < 0) {
        LOG_WARNING("Order not sent: archive, price for the country or address missing");
        failOrder(EFailure::MissingInput);
        return;
    }
    const QString total = amount(express ? m_totalExpress[s] : m_totalStandard[s]);
    FormFields form = {{"order[shopId]", QString::fromLatin1(kShopId)},
                       {"order[currencyCode]", m_currencyCode},
                       {"order[addressId]", QString::number(m_address.id)},
                       {"order[userId]", m_userId},
                       {"order[totalAll]", total}};
    if (!m_promotionCode.isEmpty())
        form.emplace_back("order[promoCode]", m_promotionCode);
    // The callback may be unset; the label then starts with the separator. A project "Villa" with
    // height 12.5 gives "Villa - 12.5".
    const QString projectName = m_projectName ? m_projectName() : QString();
    const FormFields rest = {
        {"order[totalShipping]", amount(express ? m_totalExpressShipping[s] : m_totalStandardShipping[s])},
        {"order[expressDelivery]", express ? QStringLiteral("1") : QStringLiteral("0")},
        {"order[lines][0][shopComponentId]", QString::number(m_shopComponentId[s])},
        {"order[lines][0][label]", projectName + QStringLiteral(" - ") + amount(m_height[s])},
        {"order[lines][0][unitPrice]", amount(m_unitPrice[s])},
        {"order[lines][0][shippingUnitPrice]", amount(express ? m_expressShippingUnit[s] : m_standardShippingUnit[s])},
        {"order[lines][0][quantity]", QStringLiteral("1")},
        {"order[lines][0][volume]", QString::number(m_volume[s])},
        {"order[lines][0][controlFileName]", QStringLiteral("preview.jpg")},
        {"order[lines][0][baseFileName]", QStringLiteral("export_line.zip")}};
    form.insert(form.end(), rest.begin(), rest.end());
    // The previous order is forgotten before the new one goes out, so a payment check in between
    // cannot answer for the old one.
    m_orderId = 0;
    m_orderUploaded = false;
    m_orderPaid = false;
    postForm(OrderCreate, "/v1/order", &m_publisherToken, form, &FabZatWrapper::orderCreateFinished);

    // Logged when the request is sent, without waiting for the answer, so these events count
    // attempts. Scale index 1 reads as 1/50 and 0 as 1/100.
    if (platform::PlatformSpecifications* p = platform::PlatformSpecifications::instance()) {
        const Country* country = countryAt(m_address.countryIndex);
        const std::pair<const char*, QString> events[] = {
            {"Fabzat Create Order: Scale", s != 0 ? QStringLiteral("1/50") : QStringLiteral("1/100")},
            {"Fabzat Create Order: Delivery", express ? QStringLiteral("Express") : QStringLiteral("Standard")},
            {"Fabzat Create Order: Country", country ? country->label : QString()},
            {"Fabzat Create Order: Volume", total}};
        for (const auto& event : events)
            p->analyticsLogEvent(event.first, {{"value", event.second.toStdString()}}, false);
    }
}

void FabZatWrapper::orderCreateFinished(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    if (a.failed) {
        logFailure("creating order", a);
        failOrder(failureOf(a, EFailure::OrderRejected));
        return;
    }
    const QJsonObject object = objectOf(a.body);
    m_uploadToken = jsonText(object, "upload_token");
    m_orderId = object.value(QStringLiteral("id")).toInt();
    // A missing id reads as 0, which elsewhere in this class means no order, so only positive ids
    // are accepted.
    if (m_uploadToken.isEmpty() || m_orderId <= 0) {
        LOG_ERROR("Error creating order: status %d, unreadable answer", a.status);
        failOrder(EFailure::InvalidReply);
        return;
    }
    uploadOrderFile();
}

void FabZatWrapper::dropOrderUploadBody()
{
    // The reply reads from the body file, so it is stopped before the file is closed. It is
    // disconnected before abort(), which would otherwise run orderUploadFinished() from here.
    if (QNetworkReply* upload = m_replies[OrderUpload]) {
        QObject::disconnect(upload, nullptr, this, nullptr);
        upload->abort();
        upload->deleteLater();
        m_replies[OrderUpload] = nullptr;
    }
    if (!m_orderUploadBody)
        return;
    const QString path = m_orderUploadBody->fileName();
    // Closed before the removal below, because Windows does not delete a file that is still open.
    m_orderUploadBody->close();
    m_orderUploadBody->deleteLater();
    m_orderUploadBody = nullptr;
    // It holds the upload token and a copy of the whole archive.
    QFile::remove(path);
}

void FabZatWrapper::uploadOrderFile()
{
    const QString a = QString::fromStdString(backupFolder());
    const QString bodyPath = a + QStringLiteral("/export_request");
    // This is the form prefix "order[uploadToken]=...&order[file]=" with its brackets
    // percent-encoded, as the body is written directly and does not pass through encodeForm().
    const QByteArray prefix = "order%5BuploadToken%5D=" + m_uploadToken.toUtf8().toPercentEncoding() + "&order%5Bfile%5D=";
    // Must come before the new body is written: both use the same path, so dropping the old one
    // afterwards would delete the new file.
    dropOrderUploadBody();
    if (!writeUploadBody(a + QStringLiteral("/export.zip_base64"), bodyPath, prefix)) {
        LOG_ERROR("Error uploading order: the request body can't be written");
        failOrder(EFailure::MissingInput);
        return;
    }
    m_orderUploadBody = new QFile(bodyPath, this);
    if (!m_orderUploadBody->open(QIODevice::ReadOnly)) {
        dropOrderUploadBody();
        failOrder(EFailure::MissingInput);
        return;
    }
    QNetworkRequest request = newRequest("/v1/order/" + QByteArray::number(m_orderId) + "/upload", &m_publisherToken);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = BoundedReply::send(*m_network, request, "PATCH", m_orderUploadBody, BoundedReply::kAnswerBytes);
    track(OrderUpload, reply, &FabZatWrapper::orderUploadFinished);
    connect(reply, &QNetworkReply::uploadProgress, this, &FabZatWrapper::orderUploadProgress);
}

void FabZatWrapper::orderUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    if (bytesSent != 0 && bytesTotal != 0)
        emit onUploadProgress(static_cast<float>(bytesSent) / static_cast<float>(bytesTotal));
}

void FabZatWrapper::orderUploadFinished(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    // track() has already freed the slot, so this only closes and deletes the body file. It runs
    // before the failure check, so a failed upload leaves no file behind either.
    dropOrderUploadBody();
    if (a.failed) {
        logFailure("uploading order", a);
        failOrder(failureOf(a, EFailure::OrderRejected));
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(a.body);
    if (!document.isObject()) {
        LOG_ERROR("Error uploading order: status %d, unreadable answer", a.status);
        failOrder(EFailure::InvalidReply);
        return;
    }
    const QJsonObject object = document.object();
    m_browserUrl = jsonText(object, "checkout_browser_url");
    m_webViewUrl = jsonText(object, "checkout_webview_url");
    const int state = object.value(QStringLiteral("order_state_code")).toInt();
    m_orderUploaded = true;
    // A missing state reads as 0 and so as unpaid. orderStateFinished() uses the same value for
    // paid, so the two must change together.
    m_orderPaid = state == 2;
    emit onOrderUploadSuccess(m_browserUrl, m_webViewUrl, state == 2);
}

// ---------------------------------------------------------------------------------------------
// Password reset

void FabZatWrapper::resetPassword(const QString& email)
{
    if (!isConfigured()) {
        m_lastFailure = EFailure::NotConfigured;
        emit onResetPasswordFailure();
        return;
    }
    // The e-mail becomes part of the path, so it is encoded first: @ turns into %40, and a slash
    // into %2F instead of starting a new segment.
    QNetworkRequest request = newRequest("/v1/user/reset/" + email.toUtf8().toPercentEncoding(), &m_publisherToken);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; boundary=--BOUNDARY--VelmorQuilletDomovia");
    track(PasswordReset, BoundedReply::send(*m_network, request, "PATCH", BoundedReply::kAnswerBytes),
          &FabZatWrapper::passwordResetFinished);
}

void FabZatWrapper::passwordResetFinished(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    if (a.failed) {
        logFailure("resetting password", a);
        m_lastFailure = failureOf(a, EFailure::InvalidEmail);
        emit onResetPasswordFailure();
        return;
    }
    LOG_INFO("Successfully resetting password");
    emit onResetPasswordSuccess();
}

// ---------------------------------------------------------------------------------------------
// Payment

void FabZatWrapper::checkOrderPayment()
{
    if (!isConfigured() || m_orderId <= 0) {
        m_lastFailure = isConfigured() ? EFailure::MissingInput : EFailure::NotConfigured;
        emit onOrderPaymentChecked(false);
        return;
    }
    // A later visit starts without a token: the question waits for one.
    if (!isPublisherTokenValid() || m_countries.empty()) {
        // continuePending() clears this flag and calls again once the session stands; if the
        // session fails for good, sessionFailed() answers false.
        m_pendingPaymentCheck = true;
        if (!m_replies[PublisherToken] && !m_replies[Countries] && !m_retryTimer.isActive()) {
            m_sessionAttempts = 0;
            requestPublisherToken();
        }
        return;
    }
    track(OrderState,
          BoundedReply::get(*m_network, newRequest("/v1/order/" + QByteArray::number(m_orderId), &m_publisherToken),
                            BoundedReply::kAnswerBytes),
          &FabZatWrapper::orderStateFinished);
}

void FabZatWrapper::dropOrder()
{
    // With the id back at 0, checkOrderPayment() answers false with MissingInput and sends
    // nothing.
    m_orderId = 0;
    m_orderUploaded = false;
    m_orderPaid = false;
}

void FabZatWrapper::orderStateFinished(QNetworkReply* reply)
{
    const Answer a = readAnswer(reply);
    if (a.failed) {
        logFailure("checking order payment", a);
        m_lastFailure = failureOf(a, EFailure::OrderRejected);
        emit onOrderPaymentChecked(false);
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(a.body);
    const QJsonValue state = document.object().value(QStringLiteral("order_state_code"));
    // The state must be a JSON number; the text "2" counts as unreadable and not as unpaid.
    if (!document.isObject() || !state.isDouble()) {
        LOG_ERROR("Error checking order payment: status %d, unreadable answer", a.status);
        m_lastFailure = EFailure::InvalidReply;
        emit onOrderPaymentChecked(false);
        return;
    }
    const bool paid = state.toInt() == 2;
    // Once seen as paid, an order stays so in this member, even if a later answer says otherwise;
    // the signal below reports the latest answer alone.
    m_orderPaid = m_orderPaid || paid;
    if (!paid) {
        LOG_INFO("The print service does not hold order %d as paid (state %d)", m_orderId, state.toInt());
        m_lastFailure = EFailure::PaymentNotConfirmed;
    }
    emit onOrderPaymentChecked(paid);
}

} // namespace utilities
