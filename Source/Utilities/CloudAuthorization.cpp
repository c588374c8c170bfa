/*
 * Runs the authorisation-code flow from link to access token. Both link calls put a random state
 * into g_attemptState and build the page's address around it, codeFrom accepts a returned address
 * only when it carries that same state, and exchange posts the code and clears the state once a
 * token has arrived. The state is shared by all objects in the process, so a later beginAttempt
 * makes addresses from earlier links fail.
 */
#include "Utilities/CloudAuthorization.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>

#include "Utilities/CloudClient.h"
#include "Utilities/ServiceSettings.h"

namespace utilities {

namespace {

// Four 32-bit words from the system's generator make 16 bytes, written as 32 hex digits that need
// no escaping in a URL.
QString randomState()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

// The value is percent-encoded, so "a&b" goes out as "a%26b" and can't start another item; the key
// goes in as it stands and must need no encoding.
QByteArray formItem(const char* key, const QString& value)
{
    return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
}

// One attempt at a time for the whole program: the panel that opened the page may be gone by
// the time the address comes back.
QString g_attemptState;

} // namespace

CloudAuthorization::CloudAuthorization(const ServiceSettings& settings, bool useRedirect)
    : m_appKey(settings.cloudAppKey),
      m_appSecret(settings.cloudAppSecret),
      m_redirectUri(settings.cloudRedirectUri),
      m_apiHost(settings.cloudApiHost),
      m_webHost(settings.cloudWebHost),
      m_useRedirect(useRedirect)
{
}

QString CloudAuthorization::state() { return g_attemptState; }

QUrl CloudAuthorization::beginAttempt()
{
    g_attemptState = randomState();
    return link();
}

QUrl CloudAuthorization::link()
{
    // An attempt under way keeps its state, so asking for the link again doesn't invalidate one
    // already opened.
    if (g_attemptState.isEmpty())
        g_attemptState = randomState();
    QUrl url = CloudClient::routeUrl(m_webHost, QStringLiteral("oauth2/authorize"));
    QByteArray query = "response_type=code&" + formItem("client_id", m_appKey);
    if (m_useRedirect && !m_redirectUri.isEmpty())
        query += '&' + formItem("redirect_uri", m_redirectUri);
    query += '&' + formItem("state", g_attemptState);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

bool CloudAuthorization::codeFrom(const QString& text, QString* code, QString* reason) const
{
    const QString given = text.trimmed();
    // Text with neither "://" nor "?" is taken as a bare code, unless an "&" or "=" shows it to be
    // a piece of a query.
    if (!given.contains(QLatin1String("://")) && !given.contains('?')) {
        if (given.isEmpty() || given.contains('&') || given.contains('=')) {
            *reason = QStringLiteral("no authorisation code");
            return false;
        }
        *code = given;
        return true;
    }
    const QUrl landed(given, QUrl::StrictMode);
    const QUrl expected(m_redirectUri, QUrl::StrictMode);
    if (m_redirectUri.isEmpty() || !landed.isValid()
        || landed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) != expected.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment)) {
        *reason = QStringLiteral("the address is not the redirect address");
        return false;
    }
    const QUrlQuery query(landed);
    if (query.hasQueryItem(QStringLiteral("error"))) {
        *reason = QStringLiteral("authorisation refused: ") + query.queryItemValue(QStringLiteral("error"));
        return false;
    }
    // A missing state reads as an empty string, which would equal an empty g_attemptState, so
    // having no attempt is refused first.
    if (g_attemptState.isEmpty() || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != g_attemptState) {
        *reason = QStringLiteral("the state does not match this authorisation");
        return false;
    }
    *code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code->isEmpty()) {
        *reason = QStringLiteral("no authorisation code");
        return false;
    }
    return true;
}

bool CloudAuthorization::exchange(const QString& code, QString* accessToken, QString* error) const
{
    QByteArray body = formItem("grant_type", QStringLiteral("authorization_code")) + '&' + formItem("code", code)
                      + '&' + formItem("client_id", m_appKey) + '&' + formItem("client_secret", m_appSecret);
    // OAuth wants the same redirect address here as in the link, so this condition must stay the
    // same as the one in link().
    if (m_useRedirect && !m_redirectUri.isEmpty())
        body += '&' + formItem("redirect_uri", m_redirectUri);
    QNetworkRequest request(CloudClient::routeUrl(m_apiHost, QStringLiteral("oauth2/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    QNetworkAccessManager network;
    const CloudClient::Reply reply = CloudClient::send(network, request, body);
    if (reply.status == 0) {
        *error = reply.errorText;
        return false;
    }
    if (reply.status != 200) {
        *error = QStringLiteral("ERROR. Unexpected status %1").arg(reply.status) + QString::fromUtf8(reply.body);
        return false;
    }
    // An answer that isn't a JSON object also ends as an empty token and is refused below.
    const QString token = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("access_token")).toString();
    if (token.isEmpty()) {
        *error = QStringLiteral("ERROR. No access token in the answer");
        return false;
    }
    *accessToken = token;
    // Cleared only on success: after a failure the attempt's state still stands.
    g_attemptState.clear();
    return true;
}

} // namespace utilities
