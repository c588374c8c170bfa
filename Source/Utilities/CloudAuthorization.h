#pragma once

#include <QString>
#include <QUrl>

namespace utilities {

struct ServiceSettings;

// The OAuth 2 authorisation-code flow of the cloud storage: the link of the authorisation
// page, the check of the address that page lands on, and the exchange of the code for the
// access token. Each attempt (each time the page is opened) draws its own random state, kept
// for the process until the next attempt or a successful exchange, whichever object asks: an
// address landed on must carry the state of the latest attempt.
class CloudAuthorization {
public:
    // useRedirect false: no redirect address goes into the link nor the exchange (the page
    // then shows the code for the user to copy).
    CloudAuthorization(const ServiceSettings& settings, bool useRedirect);

    // Starts an attempt: the link of the authorisation page with a fresh state.
    QUrl beginAttempt();
    // The link of the attempt under way (one is started when none is).
    QUrl link();
    // The state of the attempt under way; empty when none is.
    static QString state();
    QUrl redirectUri() const { return QUrl(m_redirectUri); }

    // The code out of the text given back: a bare code, or the whole redirect address. An
    // address must be the configured redirect with this object's state and a code and no
    // error; anything else is refused with the reason.
    bool codeFrom(const QString& text, QString* code, QString* reason) const;
    // Exchanges the code for the access token; false with the error text on any answer
    // other than a 200 carrying a non-empty "access_token". A success ends the attempt.
    bool exchange(const QString& code, QString* accessToken, QString* error) const;

private:
    QString m_appKey;
    QString m_appSecret;
    QString m_redirectUri;
    QString m_apiHost;
    QString m_webHost;
    bool m_useRedirect;
};

} // namespace utilities
