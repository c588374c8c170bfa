#pragma once

#include <QString>

namespace utilities {

// Addresses and application credentials of the outside services. They are settings of this
// build, read from "services.ini" in the platform's internal storage folder; a key missing
// there keeps its built-in value. An address that would carry credentials in the clear
// (neither HTTPS nor plain HTTP to this machine) is dropped with a warning, so requests to it
// fail instead of leaking. Credentials are never logged.
struct ServiceSettings {
    // Cloud storage (archives of projects).
    QString cloudAppKey;
    QString cloudAppSecret;
    QString cloudWebHost = QStringLiteral("https://www.dropbox.com/");
    QString cloudApiHost = QStringLiteral("https://api.dropboxapi.com/");
    QString cloudContentHost = QStringLiteral("https://content.dropboxapi.com/");
    QString cloudRedirectUri = QStringLiteral("https://www.dropbox.com/1/oauth2/redirect_uri");
    // Photo gallery: the service's root (ending in "/sharephoto/") and the password salt.
    QString galleryBaseAddress;
    QString gallerySalt;
    // The gallery's pages for a new account and a forgotten password, opened in the browser.
    QString galleryRegisterUrl = QStringLiteral("https://gallery.velmor-interactive.example/EN/registration");
    QString galleryForgotPasswordUrl = QStringLiteral("https://gallery.velmor-interactive.example/pop/EN/passoublie.html");
    // Content server of the printable data (scheme and host), and a file of certificate
    // authorities trusted for it besides the system's (PEM; empty: the system's alone). Nothing
    // is built in: without an address the printable data is not fetched.
    QString contentBaseAddress;
    QString contentCaFile;
    // Where the support mail (with a crash log) goes.
    QString supportAddress = QStringLiteral("support@velmor-interactive.example");
    // 3D-print service: the API's address (HTTPS only; a bare host name means HTTPS), the
    // application's client id and secret, the publisher account, and a file of certificate
    // authorities trusted besides the system's (PEM; empty: the system's alone). Nothing is
    // built in: without them the print service is not configured.
    QString printApiHost;
    QString printClientId;
    QString printClientSecret;
    QString printPublisherEmail;
    QString printPublisherPassword;
    QString printCaFile;
    // The page the order screen's web view shows before a payment page (HTTPS; "about:blank"
    // unless set).
    QString printStartPage = QStringLiteral("about:blank");

    // Every value the print service needs is present.
    bool isPrintServiceConfigured() const;

    // The file's path: the internal storage folder + "/services.ini".
    static QString filePath();
    // The built-in values overlaid with those of the file.
    static ServiceSettings load();
    // True for HTTPS, and for plain HTTP to a loopback address.
    static bool isSafeAddress(const QString& address);
};

} // namespace utilities
