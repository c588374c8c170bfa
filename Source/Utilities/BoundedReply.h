#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;

namespace utilities {

// A request to an outside server whose answer is held to what its client can take, as the reply
// its client sees: the body is read as it comes and kept up to a cap, and an answer that
// announces or brings more is stopped at once; from before each request goes out, no more than a
// few blocks wait in Qt's network thread, however late this thread is. One redirect is followed,
// only where the download queue follows one (the host asked, never from HTTPS to HTTP), by a new
// request made here (Qt would read the redirected answer without that limit); the redirect's own
// body is never read. A stopped reply ends with OperationCanceledError, with why in refusal().
// Made a child of its manager, as Qt's replies are.
class BoundedReply : public QNetworkReply {
    Q_OBJECT
public:
    // What a web service's JSON answer may hold.
    static constexpr qint64 kAnswerBytes = 1024 * 1024;
    // Redirects followed for one request.
    static constexpr int kMaxRedirects = 1;

    static BoundedReply* get(QNetworkAccessManager& manager, const QNetworkRequest& request, qint64 maxBytes);
    // A request of any verb without a body.
    static BoundedReply* send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                              qint64 maxBytes);
    // With a body, sent again whole when a 307 or 308 redirect asks for it.
    static BoundedReply* send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                              const QByteArray& body, qint64 maxBytes);
    // The device stays the caller's; it must live as long as the reply.
    static BoundedReply* send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                              QIODevice* body, qint64 maxBytes);
    // The form stays the caller's; it must live as long as the reply (a child of it, say).
    static BoundedReply* send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                              QHttpMultiPart* body, qint64 maxBytes);

    // The reply as a bounded one; null for any other.
    static BoundedReply* of(QNetworkReply* reply);
    // The whole body of a finished reply: what was kept (empty once stopped), or all of it for
    // a reply not bounded.
    static QByteArray bodyOf(QNetworkReply* reply);
    // Why the reply was stopped; empty when it was not.
    static QString refusalOf(QNetworkReply* reply);

    ~BoundedReply() override;

    // What was read so far and what is left in the answer; empty once stopped.
    QByteArray takeBody();
    const QString& refusal() const { return m_refusal; }
    bool stopped() const { return !m_refusal.isEmpty(); }

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    enum class EBody { None, Bytes, Device, Form };

    BoundedReply(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb, qint64 maxBytes);
    static BoundedReply* start(BoundedReply* reply);
    // Sends the request as it stands now (the first, or a redirect's) through the held path.
    void sendRequest();
    QNetworkReply* issue(const QNetworkRequest& request);
    void checkHead();
    void readBody();
    void innerFinished();
    void followRedirect(const QUrl& target, int status);
    void sendBodyAgain();
    // Ends this reply with this reason, at once (its finished signal comes before this returns).
    void stop(const QString& why);
    void finish(NetworkError error, const QString& errorText);
    // Lets the request in flight go: no signal of it reaches this reply any more.
    void dropInner();
    void copyHead();
    // Why a redirect to the target is not followed; empty when it is.
    QString redirectRefusal(const QUrl& target) const;
    QString tooLarge() const;

    QPointer<QNetworkAccessManager> m_manager;
    QNetworkRequest m_next;
    QByteArray m_verb;
    EBody m_bodyKind = EBody::None;
    QByteArray m_bytes;
    QPointer<QIODevice> m_device;
    QPointer<QHttpMultiPart> m_form;
    QPointer<QNetworkReply> m_inner;
    const qint64 m_maxBytes;
    // The first address asked: every redirect is held to it.
    const QUrl m_asked;
    QByteArray m_body;
    qint64 m_received = 0;
    int m_redirects = 0;
    QString m_refusal;
};

} // namespace utilities
