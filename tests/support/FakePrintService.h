#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "support/FakeHttpServer.h"
#include "support/TestCertificates.h"

namespace dmvtest {

// Values of the print-service fixtures. None of them may ever reach a log.
namespace print {
inline const QString kClientId = QStringLiteral("3_1a2b3c4d5e6f7g8h9i0jklmnopqrstuvwxyz0123456789abcdefg");
inline const QString kClientSecret = QStringLiteral("zq8w7e6r5t4y3u2i1o0pasdfghjklmnbvcxz1234567890qwer");
inline const QString kPublisherEmail = QStringLiteral("publisher.vx81@print-fixture.example");
inline const QString kPublisherPassword = QStringLiteral("Pub!Pass-4471-kq9");
inline const QString kPublisherToken = QStringLiteral("PUBTOKEN-d81f3c2a9e77b41c");
inline const QString kUserToken = QStringLiteral("USRTOKEN-5b0e6c1f24a9d837");
inline const QString kUploadToken = QStringLiteral("UPLTOKEN-9c3a17e4b2f6d058");
inline const QString kCustomerEmail = QStringLiteral("odile.quenneville+print@fixture-mail.example");
inline const QString kCustomerPassword = QStringLiteral("Tulip-Vase-83-Quay");
inline const int kOrderId = 555;
inline const int kUserId = 4242;
} // namespace print

// A stand-in for the 3D-print service on 127.0.0.1 over HTTPS, with the routes of its API and
// a small state (accounts, the customer's stored addresses), answering as the service does;
// any route's answer can be replaced. Every request is kept in order.
class FakePrintService {
public:
    enum class ECertificate { Trusted, WrongHost, Untrusted };
    using Request = FakeHttpServer::Request;
    using Response = FakeHttpServer::Response;
    using Route = std::function<Response(const Request&)>;

    FakePrintService();

    // Makes the certificates in the folder and serves HTTPS with the chosen one.
    bool start(const QString& folder, ECertificate certificate = ECertificate::Trusted);
    // "https://127.0.0.1:<port>"
    QString apiHost() const;
    const TestCertificates& certificates() const { return m_certificates; }
    // The print service's keys of "services.ini" in the folder, pointing at this service.
    void writeSettings(const QString& internalStoragePath) const;

    // Replaces the answer of "METHOD /path" (the path without its query).
    // An empty answer gives the route back to the service's own.
    void route(const QByteArray& methodAndPath, Route answer)
    {
        if (answer)
            m_routes[methodAndPath] = std::move(answer);
        else
            m_routes.erase(methodAndPath);
    }
    // "METHOD /path" of every request so far, in order.
    QStringList calls() const;
    std::vector<Request> requests(const QByteArray& methodAndPath) const;
    const std::vector<Request>& log() const { return m_server.requests; }
    FakeHttpServer& server() { return m_server; }

    // Every token handed out and every password, e-mail and address text received.
    QStringList secretsSeen() const;

    // The service's state.
    std::map<QString, QString> accounts;   // e-mail -> password
    QJsonArray addresses;                  // the customer's stored addresses
    QJsonArray countries;                  // what GET /v1/countries answers
    QJsonObject priceAnswer;               // what POST /v1/price answers
    int tokenLifetimeSeconds = 3600;
    int orderStateCode = 1;
    // What the payment page's button reports back to the program ("authResult=..."); a press
    // with "AUTHORISED" also makes the order paid.
    QString paymentResult = QStringLiteral("AUTHORISED");
    // Presses of the payment page's button so far.
    int paymentPresses = 0;
    int nextAddressId = 901;

private:
    Response answer(const Request& request);
    Response defaultAnswer(const Request& request);
    void see(const QString& text) { if (!text.isEmpty()) m_seen.insert(text); }

    FakeHttpServer m_server;
    TestCertificates m_certificates;
    std::map<QByteArray, Route> m_routes;
    std::set<QString> m_seen;
};

// One value of a form body ("a=b&c=d"), decoded; empty when absent.
QString formValue(const QByteArray& body, const QByteArray& key);
// The keys of a form body, decoded, in order.
QStringList formKeys(const QByteArray& body);
// The value of the query's "access_token".
QString accessToken(const FakeHttpServer::Request& request);

} // namespace dmvtest
