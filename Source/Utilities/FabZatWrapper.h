#pragma once

#include <QJsonArray>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Utilities/PrintServiceForm.h"
#include "Utilities/ServiceSettings.h"

class QFile;
class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace utilities {

class CredentialStore;

// The client of the 3D-print service's HTTP API: the application's publisher token, the
// customer's login (kept in "fabzatlogin.dat", the password in a credential store), the
// delivery countries and address, the price of a model, the order with its upload, and the
// password reset. Everything runs on the main thread and every outcome arrives as a signal;
// a failure also leaves its reason in lastFailure(). Logs name the request, the HTTP status
// and the service's error key, never a token, password, e-mail, name or address.
class FabZatWrapper : public QObject {
    Q_OBJECT
public:
    // The customer's delivery address.
    struct Address {
        int countryIndex = 0; // position of its country in countries()
        int id = -1;          // the service's id; -1 when the service holds none for it
        QString phoneNumber;
        QString lastname;
        QString firstname;
        QString address1;
        QString address2;
        QString postalCode;
        QString city;
        QString state;
    };

    // One delivery country.
    struct Country {
        qint64 id = 0;
        QString code;
        QString label;
        float vatRate = 0.f;
    };

    // Why the last request failed, so the order screen can say what went wrong.
    enum class EFailure {
        None,
        NotConfigured,      // the settings lack the service's address or the application's account
        NetworkError,       // no connection, TLS refused, no answer in time, the service failed (5xx), or its
                            // answer was stopped (too large, a redirect off its host)
        CredentialsRefused, // the customer's e-mail and password were not accepted
        AccountExists,      // an account for the e-mail exists and its password is not known here
        InvalidEmail,       // the service refuses the e-mail address
        AddressRejected,    // the service refuses the delivery address, or there is none to send
        OrderRejected,      // the service refuses the order or its upload
        MissingInput,       // nothing valid to send: no model, no archive, no price for the country
        InvalidReply,       // an answer that cannot be read
        PaymentNotConfirmed // the service does not hold the order as paid
    };
    Q_ENUM(EFailure)

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr int kTimeoutMs = 30000;
    // Publisher token and country requests are tried this many times, the waits doubling.
    static constexpr int kMaxSessionAttempts = 3;
    static constexpr int kFirstRetryDelayMs = 1000;
    static constexpr int kRandomPasswordLength = 24;

    // Without a store, the desktop's secret service or an owner-only file beside the login file.
    // The requests go through `network` when one is given (the client deletes it), else through
    // a manager of its own.
    explicit FabZatWrapper(QObject* parent = nullptr, std::unique_ptr<CredentialStore> credentials = nullptr,
                           QNetworkAccessManager* network = nullptr);
    ~FabZatWrapper() override;

    // Starts a visit of the print mode: drops the tokens, the login and the address, keeps the
    // country list, the password, the last figures and an order not yet paid.
    void reset();
    // Countries, publisher token and the stored customer login; ends in userLoginSuccess or
    // userLoginFailure.
    void ensureSession();
    // With createIfMissing, an e-mail without a known password gets a new account (with a
    // random password) unless the service says one exists; the outcome then also arrives as
    // addressSuccess, addressFailure or onInvalidEmail.
    void login(const QString& email, bool createIfMissing);
    // The password for the next login of the same e-mail.
    void setPassword(const QString& password);
    // Country index and texts; the service's id stays.
    void setAddress(const Address& address);
    // The customer's choice, kept across token renewals; an index outside the list is ignored.
    void setCurrentCountryIndex(int index);
    void setExpressDelivery(bool express) { m_expressDelivery = express; }
    const std::vector<Country>& countries() const { return m_countries; }
    // Position of the selected country; 0 when none.
    int currentCountryIndex() const { return m_selected < 0 ? 0 : m_selected; }

    // Zips the OBJ file alone and writes its Base64 into the application data folder; the
    // path written, or "" when a step failed. Touches no member: any thread may call.
    static std::string exportForPrice(const std::string& objPath);
    // The step at which a price file could not be made.
    enum class EPriceFileStep { None, Copy, Zip, Base64 };
    // The same into `dataFolder`, saying in `failed` which step failed.
    static std::string exportForPrice(const std::string& objPath, const std::string& dataFolder,
                                      EPriceFileStep* failed);
    // Asks the price of the model file (from exportForPrice) at the model height. Answer: price.
    void requestPrice(const QString& file, float height);
    // Makes the service hold the client's address. Answer: addressSuccess or addressFailure.
    void submitAddress();
    // Creates the order for the last price and uploads the order archive. Answer:
    // onOrderUploadSuccess or onOrderUploadFailure.
    void createOrder();
    void resetPassword(const QString& email);
    // Asks the service whether the order uploaded last is paid, whatever a payment page said.
    // Answer: onOrderPaymentChecked.
    void checkOrderPayment();
    // The order uploaded last (0 while none).
    int orderId() const { return m_orderId; }
    // An order was uploaded and the service has not said it is paid.
    bool hasUnpaidOrder() const { return m_orderId > 0 && m_orderUploaded && !m_orderPaid; }
    // The payment of the order uploaded last was given up: nothing to ask about any more.
    void dropOrder();

    bool isConfigured() const { return m_settings.isPrintServiceConfigured(); }
    EFailure lastFailure() const { return m_lastFailure; }
    // A short stable name of the failure, for logs and error texts.
    static const char* failureKey(EFailure failure);

    const Address& address() const { return m_address; }
    const QString& promotionCode() const { return m_promotionCode; }
    void setPromotionCode(const QString& code) { m_promotionCode = code; }
    // Labels of the countries the service does not deliver, each preceded by "\n".
    const QString& undeliveredCountries() const { return m_undeliveredCountries; }
    int scaleIndex() const { return m_scaleIndex; }
    void setScaleIndex(int index) { m_scaleIndex = index == 1 ? 1 : 0; }
    bool expressDelivery() const { return m_expressDelivery; }
    const QString& loginEmail() const { return m_loginEmail; }
    const QString& confirmedEmail() const { return m_confirmedEmail; }
    const QString& userId() const { return m_userId; }
    const QString& currencyCode() const { return m_currencyCode; }
    const QString& browserUrl() const { return m_browserUrl; }
    const QString& webViewUrl() const { return m_webViewUrl; }
    // Null when none.
    const Country* selectedCountry() const { return countryAt(m_selected); }
    const Country* pricedCountry() const { return countryAt(m_priced); }
    // A successful price at the current scale for the selected country and the delivery.
    bool hasValidPrice() const { return hasValidPrice(m_scaleIndex); }
    bool hasValidPrice(int scaleIndex) const;

    // The current project's name for the order line, given by the layers above.
    void setProjectNameSource(std::function<QString()> source) { m_projectName = std::move(source); }
    // A request that receives nothing for this long fails (kTimeoutMs unless changed).
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // The wait before the first retry of the session (kFirstRetryDelayMs unless changed).
    void setRetryDelay(int milliseconds) { m_retryDelayMs = milliseconds; }
    // The clock of the token lifetime (a monotonic clock unless changed).
    void setClock(Clock clock);

    // The internal storage folder + "/fabzatlogin.dat".
    static QString loginFilePath();

signals:
    void price(QString, QString, QString, QString, QString, QString, QString, bool, QString);
    void userLoginSuccess(FabZatWrapper::Address& address, QString email);
    void userLoginFailure(QString email);
    void onInvalidEmail();
    void addressSuccess();
    void addressFailure();
    void onOrderUploadSuccess(QString browserUrl, QString webViewUrl, bool paymentDone);
    void onOrderUploadFailure();
    // paid false: lastFailure() says whether the service said so or could not be asked.
    void onOrderPaymentChecked(bool paid);
    void onResetPasswordSuccess();
    void onResetPasswordFailure();
    void onPriceProgress(float progress);
    void onUploadProgress(float progress);

private:
    enum ERequest {
        PublisherToken,
        UserToken,
        PriceRequest,
        Countries,
        OrderCreate,
        OrderUpload,
        UserCreate,
        UserInfos,
        AddressRequest,
        PasswordReset,
        OrderState,
        RequestCount
    };
    using Handler = void (FabZatWrapper::*)(QNetworkReply*);

    const Country* countryAt(int index) const;
    QNetworkRequest newRequest(const QByteArray& encodedPath, const QString* token) const;
    FormFields tokenForm(const QString& username, const QString& password) const;
    FormFields addressForm(bool withCountryId) const;
    QNetworkReply* track(ERequest kind, QNetworkReply* reply, Handler handler);
    void postForm(ERequest kind, const QByteArray& path, const QString* token, const FormFields& form, Handler handler);

    // Session
    void requestPublisherToken();
    void publisherTokenRetrieved(QNetworkReply* reply);
    void continueSession();
    void countriesRetrieved(QNetworkReply* reply);
    void sessionFailed(EFailure failure, bool retry);
    // What waited for the session goes on.
    void continuePending();
    void selectCountry();
    bool isPublisherTokenValid() const;
    // Customer
    void startLogin(const QString& email, bool createIfMissing);
    void userTokenRetrieved(QNetworkReply* reply);
    void createUser(const QString& email);
    void userCreateFinished(QNetworkReply* reply);
    void requestUserInfos();
    void userInfosFinished(QNetworkReply* reply);
    void failLogin(EFailure failure, bool loginSignal);
    void loadLogin();
    void saveLogin();
    QString storedPassword(const QString& email);
    // Price, address, order, reset
    void sendPrice();
    void priceRetrieved(QNetworkReply* reply);
    void priceProgress(qint64 bytesSent, qint64 bytesTotal);
    void failPrice(EFailure failure, const QString& errorText);
    void failPriceLater(EFailure failure);
    void emitPrice(const QString& errorText, const QString& promotionTotal);
    QString priceText(float value) const;
    bool sameAddress(const QJsonObject& object) const;
    void createAddress();
    void updateAddress();
    void addressFinished(QNetworkReply* reply);
    void failAddress(EFailure failure);
    void orderCreateFinished(QNetworkReply* reply);
    void uploadOrderFile();
    void orderUploadFinished(QNetworkReply* reply);
    void orderUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void failOrder(EFailure failure);
    void dropOrderUploadBody();
    void passwordResetFinished(QNetworkReply* reply);
    void orderStateFinished(QNetworkReply* reply);

    ServiceSettings m_settings;
    QSslConfiguration m_tls;
    std::unique_ptr<CredentialStore> m_credentials;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_replies[RequestCount] = {};
    QTimer m_retryTimer;
    Clock m_clock;
    std::function<QString()> m_projectName;
    int m_timeoutMs = kTimeoutMs;
    int m_retryDelayMs = kFirstRetryDelayMs;
    int m_sessionAttempts = 0;
    EFailure m_lastFailure = EFailure::None;

    Address m_address;
    QString m_promotionCode;
    QString m_undeliveredCountries;
    int m_scaleIndex = 0;
    QString m_publisherToken;
    QString m_userToken;
    qint64 m_tokenTime = 0;
    qint64 m_tokenLifetime = 0;

    // The last price, per scale (0: 1/100, 1: 1/50).
    float m_totalStandard[2] = {0.f, 0.f};
    float m_totalExpress[2] = {0.f, 0.f};
    float m_standardShippingUnit[2] = {0.f, 0.f};
    float m_expressShippingUnit[2] = {0.f, 0.f};
    float m_totalStandardShipping[2] = {0.f, 0.f};
    float m_totalExpressShipping[2] = {0.f, 0.f};
    float m_unitPrice[2] = {0.f, 0.f};
    float m_height[2] = {0.f, 0.f};
    int m_volume[2] = {0, 0};
    QString m_pricedCountryCode[2]; // empty: no valid price at that scale
    float m_vatPrice = 0.f;
    QString m_currencyCode;
    QString m_priceTexts[6];
    QFile* m_priceBody = nullptr;
    QString m_pendingFile;
    float m_pendingHeight = 0.f;
    bool m_pendingPrice = false;
    bool m_pendingPaymentCheck = false;

    int m_orderId = 0;
    // The order's archive went up (its payment page was handed out), and the service said it
    // is paid.
    bool m_orderUploaded = false;
    bool m_orderPaid = false;
    // The priced model at the service, per scale like the figures.
    int m_shopComponentId[2] = {0, 0};
    QString m_uploadToken;
    QString m_browserUrl;
    QString m_webViewUrl;
    QFile* m_orderUploadBody = nullptr;

    QString m_userId;
    QString m_loginEmail;
    QString m_password;
    // What the credential store is known to hold (account and password), to write only changes.
    QString m_keptAccount;
    QString m_keptPassword;
    QString m_confirmedEmail;
    std::vector<Country> m_countries;
    int m_selected = -1;
    int m_priced = -1;
    QString m_chosenCountryCode; // the customer's choice; empty while none
    QJsonArray m_addressList;
    bool m_sessionRequested = false;
    bool m_expressDelivery = false;
    bool m_createAccount = false;
    // An account was asked for with m_password and the service's answer was lost: the account
    // may or may not exist.
    bool m_creationUnsure = false;
    bool m_reportToAddress = false; // the running login answers through the address signals
};

} // namespace utilities
