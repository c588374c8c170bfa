#include "support/FakePrintService.h"

#include <QJsonDocument>
#include <QSettings>

namespace dmvtest {

namespace {

QByteArray json(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

FakeHttpServer::Response error(int status, const QJsonObject& body) { return {status, json(body)}; }

std::vector<std::pair<QString, QString>> formPairs(const QByteArray& body)
{
    std::vector<std::pair<QString, QString>> out;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.emplace_back(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return out;
}

} // namespace

QString formValue(const QByteArray& body, const QByteArray& key)
{
    for (const auto& pair : formPairs(body))
        if (pair.first == QString::fromUtf8(key))
            return pair.second;
    return QString();
}

QStringList formKeys(const QByteArray& body)
{
    QStringList out;
    for (const auto& pair : formPairs(body))
        out << pair.first;
    return out;
}

QString accessToken(const FakeHttpServer::Request& request)
{
    return formValue(request.query(), "access_token");
}

FakePrintService::FakePrintService()
{
    const auto country = [](int id, const char* code, const QString& label, double vat, bool delivered) {
        return QJsonObject{{"id", id}, {"code", code}, {"label", label}, {"vatRate", vat}, {"isDelivered", delivered}};
    };
    countries = QJsonArray{country(1, "FR", QStringLiteral("France"), 20, true),
                           country(6, "US", QStringLiteral("États-Unis"), 0, true),
                           country(2, "DE", QStringLiteral("Allemagne"), 19, true),
                           country(4, "TA", QStringLiteral("Takeaway"), 0, true),
                           country(5, "AQ", QStringLiteral("Antarctique"), 0, false),
                           country(3, "GB", QStringLiteral("Royaume-Uni"), 20, true),
                           country(7, "BE", QStringLiteral("Belgique"), 21, true)};
    priceAnswer = QJsonObject{
        {"totalAllWithStandardShipping", 42.5},
        {"totalAllWithExpressShipping", 57.25},
        {"totalStandardShipping", 7.5},
        {"totalExpressShipping", 22.25},
        {"currencyCode", "EUR"},
        {"vatPrice", 7.08},
        {"totalPromoCode", 0},
        {"items", QJsonArray{QJsonObject{{"standardShippingUnitPrice", 7.5},
                                         {"expressShippingUnitPrice", 22.25},
                                         {"unitPrice", 35},
                                         {"height", 1.8},
                                         {"volume", 123},
                                         {"shopComponentId", 31}}}}};
    m_server.handler = [this](const Request& request) { return answer(request); };
}

bool FakePrintService::start(const QString& folder, ECertificate certificate)
{
    if (!m_certificates.make(folder))
        return false;
    switch (certificate) {
    case ECertificate::Trusted:
        return m_server.enableTls(m_certificates.serverCert, m_certificates.serverKey);
    case ECertificate::WrongHost:
        return m_server.enableTls(m_certificates.wrongHostCert, m_certificates.wrongHostKey);
    case ECertificate::Untrusted:
        return m_server.enableTls(m_certificates.untrustedCert, m_certificates.untrustedKey);
    }
    return false;
}

QString FakePrintService::apiHost() const
{
    QString url = m_server.url();
    url.chop(1);
    return url;
}

void FakePrintService::writeSettings(const QString& internalStoragePath) const
{
    QSettings services(internalStoragePath + "/services.ini", QSettings::IniFormat);
    services.setValue("print/apiHost", apiHost());
    services.setValue("print/clientId", print::kClientId);
    services.setValue("print/clientSecret", print::kClientSecret);
    services.setValue("print/publisherEmail", print::kPublisherEmail);
    services.setValue("print/publisherPassword", print::kPublisherPassword);
    services.setValue("print/caFile", m_certificates.caFile);
    services.sync();
}

QStringList FakePrintService::calls() const
{
    QStringList out;
    for (const Request& r : m_server.requests)
        out << QString::fromLatin1(r.method + ' ' + r.path());
    return out;
}

std::vector<FakePrintService::Request> FakePrintService::requests(const QByteArray& methodAndPath) const
{
    std::vector<Request> out;
    for (const Request& r : m_server.requests)
        if (r.method + ' ' + r.path() == methodAndPath)
            out.push_back(r);
    return out;
}

QStringList FakePrintService::secretsSeen() const
{
    QStringList out{print::kClientSecret, print::kPublisherPassword, print::kPublisherToken, print::kUserToken,
                    print::kUploadToken, print::kCustomerEmail, print::kCustomerPassword};
    for (const QString& s : m_seen)
        out << s;
    out.removeDuplicates();
    return out;
}

FakePrintService::Response FakePrintService::answer(const Request& request)
{
    for (const auto& pair : formPairs(request.body)) {
        if (pair.first.contains(QLatin1String("username")) || pair.first.contains(QLatin1String("password"))
            || pair.first.startsWith(QLatin1String("address[")))
            see(pair.second);
    }
    const auto found = m_routes.find(request.method + ' ' + request.path());
    return found != m_routes.end() ? found->second(request) : defaultAnswer(request);
}

FakePrintService::Response FakePrintService::defaultAnswer(const Request& r)
{
    const QByteArray path = r.path();
    const QString token = accessToken(r);
    const QJsonObject invalidToken{{"error", "invalid_grant"}, {"error_description", "The access token provided is invalid."}};
    if (r.method == "POST" && path == "/oauth/v2/token") {
        if (formValue(r.body, "client_id") != print::kClientId || formValue(r.body, "client_secret") != print::kClientSecret
            || formValue(r.body, "grant_type") != QLatin1String("password"))
            return error(400, {{"error", "invalid_client"}, {"error_description", "The client credentials are invalid"}});
        const QString user = formValue(r.body, "username");
        const QString password = formValue(r.body, "password");
        QString granted;
        if (user == print::kPublisherEmail && password == print::kPublisherPassword)
            granted = print::kPublisherToken;
        else if (accounts.count(user) && accounts[user] == password)
            granted = print::kUserToken;
        if (granted.isEmpty())
            return error(400, {{"error", "invalid_grant"}, {"error_description", "Invalid username and password combination"}});
        return {200, json({{"access_token", granted}, {"expires_in", tokenLifetimeSeconds}, {"token_type", "bearer"},
                           {"scope", QJsonValue()}, {"refresh_token", "REFRESH-unused"}})};
    }
    const bool publisher = token == print::kPublisherToken;
    const bool customer = token == print::kUserToken;
    if (r.method == "GET" && path == "/v1/countries")
        return publisher ? Response{200, QJsonDocument(countries).toJson(QJsonDocument::Compact)} : error(401, invalidToken);
    if (r.method == "POST" && path == "/v1/user") {
        if (!publisher)
            return error(401, invalidToken);
        const QString user = formValue(r.body, "user[username]");
        if (accounts.count(user))
            return error(400, {{"code", 400}, {"message", QStringLiteral("Cette adresse e-mail est déjà utilisée")}});
        if (!user.contains('@'))
            return error(400, {{"code", 400}, {"message", QStringLiteral("Adresse e-mail invalide")}});
        accounts[user] = formValue(r.body, "user[password]");
        return {200, json({{"id", print::kUserId}, {"username", user}})};
    }
    if (r.method == "GET" && path == "/v1/user")
        return customer ? Response{200, json({{"id", print::kUserId}, {"addresses", addresses}})} : error(401, invalidToken);
    if (r.method == "POST" && path == "/v1/price")
        return publisher ? Response{200, json(priceAnswer)} : error(401, invalidToken);
    if (r.method == "POST" && path == "/v1/address")
        return customer ? Response{200, json({{"id", nextAddressId++}})} : error(401, invalidToken);
    if (r.method == "PATCH" && path.startsWith("/v1/address/"))
        return customer ? Response{200, json({{"id", path.mid(12).toInt()}})} : error(401, invalidToken);
    if (r.method == "POST" && path == "/v1/order")
        return publisher ? Response{200, json({{"id", print::kOrderId}, {"upload_token", print::kUploadToken}})}
                         : error(401, invalidToken);
    if (r.method == "PATCH" && path == "/v1/order/" + QByteArray::number(print::kOrderId) + "/upload")
        return publisher ? Response{200, json({{"checkout_browser_url", apiHost() + "/pay"},
                                               {"checkout_webview_url", apiHost() + "/pay?view=embedded"},
                                               {"order_state_code", orderStateCode}})}
                         : error(401, invalidToken);
    if (r.method == "GET" && path == "/v1/order/" + QByteArray::number(print::kOrderId))
        return publisher ? Response{200, json({{"id", print::kOrderId}, {"order_state_code", orderStateCode}})}
                         : error(401, invalidToken);
    // The payment page: one button over the whole page; its press reports the result to the
    // program through the return address, as the service's page does.
    if (r.method == "GET" && path == "/pay")
        return {200, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Payment</title></head>"
                     "<body style=\"margin:0\"><form action=\"/pay/submit\" method=\"get\" style=\"margin:0\">"
                     "<button id=\"pay\" type=\"submit\" style=\"position:fixed;left:0;top:0;width:100vw;height:100vh;"
                     "font-size:28px;background:#2f7d4f;color:white;border:0\">Pay 42.50 EUR</button></form></body></html>",
                false, false, {"Content-Type: text/html; charset=utf-8"}};
    if (r.method == "GET" && path == "/pay/submit") {
        ++paymentPresses;
        if (paymentResult == QLatin1String("AUTHORISED"))
            orderStateCode = 2;
        const QByteArray back = "fabzat://paymentdone?authResult=" + paymentResult.toUtf8() + "&merchantReference="
                                + QByteArray::number(print::kOrderId);
        return {200, "<!DOCTYPE html><html><body style=\"background:#2f7d4f\"><script>location.href = \"" + back
                         + "\";</script></body></html>",
                false, false, {"Content-Type: text/html; charset=utf-8"}};
    }
    if (r.method == "PATCH" && path.startsWith("/v1/user/reset/"))
        return publisher ? Response{200, json({{"status", "ok"}})} : error(401, invalidToken);
    return {404, json({{"error", "not_found"}})};
}

} // namespace dmvtest
