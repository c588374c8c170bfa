#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

namespace utilities {

// Holds the reply of a request to an outside server to what its client can take: the body is
// read as it comes and kept up to a cap, and an answer that announces or brings more is stopped
// at once; no more than a few blocks wait in Qt's network thread; one redirect is followed, only
// where the download queue follows one (the host asked, never from HTTPS to HTTP) and only when
// its own body is announced within the cap, since Qt reads that body unseen. A stopped reply
// ends aborted, with why in refusal(). Lives as a child of its reply.
class BoundedReply : public QObject {
    Q_OBJECT
public:
    // What a web service's JSON answer may hold.
    static constexpr qint64 kAnswerBytes = 1024 * 1024;
    // Redirects followed for one request. Qt follows one soundly; from the second on it sends
    // the request again several times and ends with no answer and no error.
    static constexpr int kMaxRedirects = 1;

    // Leaves each redirect of the request to the watcher; before the request is sent.
    static void prepare(QNetworkRequest& request);
    // Watches the reply of a prepared request, at once after it was made.
    static BoundedReply* watch(QNetworkReply* reply, qint64 maxBytes);
    // The watcher of the reply; null when it has none.
    static BoundedReply* of(QNetworkReply* reply);
    // The whole body of a finished reply: what its watcher kept (empty once stopped), or all of
    // it for a reply not watched.
    static QByteArray bodyOf(QNetworkReply* reply);
    // Why the reply was stopped; empty when it was not.
    static QString refusalOf(QNetworkReply* reply);

    // What was read so far and what is left in the reply; empty once stopped.
    QByteArray takeBody();
    const QString& refusal() const { return m_refusal; }
    bool stopped() const { return !m_refusal.isEmpty(); }

private:
    BoundedReply(QNetworkReply* reply, qint64 maxBytes);
    void checkHead();
    void readBody();
    void checkRedirect(const QUrl& target);
    // Ends the reply with this reason, at once (its finished signal comes before this returns).
    void stop(const QString& why);
    // Why a redirect to the target is not followed; empty when it is.
    QString redirectRefusal(const QUrl& target) const;
    QString tooLarge() const;

    QNetworkReply* m_reply;
    const qint64 m_maxBytes;
    // The first address asked: every redirect is held to it.
    const QUrl m_asked;
    QByteArray m_body;
    qint64 m_received = 0;
    int m_redirects = 0;
    QString m_refusal;
};

} // namespace utilities
