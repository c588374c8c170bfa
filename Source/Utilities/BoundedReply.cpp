/*
 * Sends an HTTP request and presents the answer as a QNetworkReply that ends with an error when
 * the body passes a byte limit or a redirect is not allowed. Each request runs as an inner reply:
 * checkHead judges its headers, readBody gathers its bytes in m_body, and innerFinished passes on
 * the outcome. A redirect drops the inner reply and sends another from m_next, m_verb and
 * m_bodyKind. Normal ends, refusals and cancellation all go through finish, which signals the
 * caller once.
 */
#include "Utilities/BoundedReply.h"

#include <QHttpMultiPart>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QtNetwork/private/qhttpmultipart_p.h>

#include <cstring>

#include "Platform/Logger.h"
#include "Utilities/DownloadManager.h"

namespace utilities {

namespace {

bool isFollowed(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// Scheme, host and port: a path or query may carry what the client sent.
QString placeOf(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QNetworkAccessManager::Operation operationOf(const QByteArray& verb)
{
    if (verb == "GET")
        return QNetworkAccessManager::GetOperation;
    if (verb == "HEAD")
        return QNetworkAccessManager::HeadOperation;
    if (verb == "POST")
        return QNetworkAccessManager::PostOperation;
    if (verb == "PUT")
        return QNetworkAccessManager::PutOperation;
    if (verb == "DELETE")
        return QNetworkAccessManager::DeleteOperation;
    return QNetworkAccessManager::CustomOperation;
}

// The form's own device, read from where it is: Qt sends a form from there on.
bool rewindForm(QHttpMultiPart* form)
{
    // QHttpMultiPart offers no public way to its device, so this goes through Qt's private header
    // and depends on Qt's internals staying as they are.
    auto* d = static_cast<QHttpMultiPartPrivate*>(QObjectPrivate::get(form));
    QIODevice* device = d->device;
    return device && device->reset();
}

} // namespace

BoundedReply* BoundedReply::get(QNetworkAccessManager& manager, const QNetworkRequest& request, qint64 maxBytes)
{
    return send(manager, request, "GET", maxBytes);
}

BoundedReply* BoundedReply::send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                                 qint64 maxBytes)
{
    return start(new BoundedReply(manager, request, verb, maxBytes));
}

BoundedReply* BoundedReply::send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                                 const QByteArray& body, qint64 maxBytes)
{
    auto* reply = new BoundedReply(manager, request, verb, maxBytes);
    reply->m_bodyKind = EBody::Bytes;
    reply->m_bytes = body;
    return start(reply);
}

BoundedReply* BoundedReply::send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                                 QIODevice* body, qint64 maxBytes)
{
    auto* reply = new BoundedReply(manager, request, verb, maxBytes);
    reply->m_bodyKind = body ? EBody::Device : EBody::None;
    reply->m_device = body;
    return start(reply);
}

BoundedReply* BoundedReply::send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                                 QHttpMultiPart* body, qint64 maxBytes)
{
    auto* reply = new BoundedReply(manager, request, verb, maxBytes);
    reply->m_bodyKind = body ? EBody::Form : EBody::None;
    reply->m_form = body;
    return start(reply);
}

BoundedReply* BoundedReply::start(BoundedReply* reply)
{
    // Sending waits until here because the body fields are set after construction, and sendRequest
    // needs them.
    reply->sendRequest();
    return reply;
}

BoundedReply* BoundedReply::of(QNetworkReply* reply) { return qobject_cast<BoundedReply*>(reply); }

QByteArray BoundedReply::bodyOf(QNetworkReply* reply)
{
    BoundedReply* bounded = of(reply);
    return bounded ? bounded->takeBody() : reply->readAll();
}

QString BoundedReply::refusalOf(QNetworkReply* reply)
{
    const BoundedReply* bounded = of(reply);
    return bounded ? bounded->refusal() : QString();
}

BoundedReply::BoundedReply(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb,
                           qint64 maxBytes)
    : QNetworkReply(&manager), m_manager(&manager), m_next(request), m_verb(verb), m_maxBytes(maxBytes),
      m_asked(request.url())
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operationOf(verb));
    // What is kept is m_body: no second buffer in QIODevice.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

BoundedReply::~BoundedReply()
{
    dropInner();
    // What the caller hung on this reply (a form, its files) may still be read by a request let
    // go and not yet deleted: it goes after them.
    const QObjectList held = children();
    // The list is a copy, as setParent takes each child out of children() during the loop.
    for (QObject* child : held) {
        child->setParent(nullptr);
        child->deleteLater();
    }
}

QNetworkReply* BoundedReply::issue(const QNetworkRequest& request)
{
    QNetworkAccessManager& manager = *m_manager;
    const bool post = m_verb == "POST";
    const bool put = m_verb == "PUT";
    // POST and PUT have calls of their own; with a body, every other verb goes out as a custom
    // request, as does a POST or PUT without one.
    switch (m_bodyKind) {
    case EBody::Bytes:
        return post ? manager.post(request, m_bytes)
               : put ? manager.put(request, m_bytes)
                     : manager.sendCustomRequest(request, m_verb, m_bytes);
    case EBody::Device:
        return post ? manager.post(request, m_device.data())
               : put ? manager.put(request, m_device.data())
                     : manager.sendCustomRequest(request, m_verb, m_device.data());
    case EBody::Form:
        return post ? manager.post(request, m_form.data())
               : put ? manager.put(request, m_form.data())
                     : manager.sendCustomRequest(request, m_verb, m_form.data());
    case EBody::None:
        break;
    }
    if (m_verb == "GET")
        return manager.get(request);
    if (m_verb == "HEAD")
        return manager.head(request);
    if (m_verb == "DELETE")
        return manager.deleteResource(request);
    return manager.sendCustomRequest(request, m_verb);
}

void BoundedReply::sendRequest()
{
    QNetworkRequest request = m_next;
    // Each redirect is seen here and followed by a request of this reply's, never by Qt.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* inner = m_manager ? DownloadManager::limitReadAhead(*m_manager, [&]() { return issue(request); })
                                     : nullptr;
    if (!inner) {
        // Finished on the next turn, once the caller has had the reply.
        QMetaObject::invokeMethod(
            this, [this]() { finish(ProtocolFailure, QStringLiteral("the request could not be sent")); },
            Qt::QueuedConnection);
        return;
    }
    m_inner = inner;
    connect(inner, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkHead);
    connect(inner, &QNetworkReply::readyRead, this, &BoundedReply::readBody);
    connect(inner, &QNetworkReply::finished, this, &BoundedReply::innerFinished);
    connect(inner, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
    connect(inner, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
    connect(inner, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
}

void BoundedReply::dropInner()
{
    QNetworkReply* inner = m_inner;
    // Cleared and disconnected before abort(), which emits finished() at once: innerFinished would
    // otherwise run for a request that was given up. With no inner reply this does nothing, so
    // callers need not check.
    m_inner = nullptr;
    if (!inner)
        return;
    inner->disconnect(this);
    inner->abort();
    // Not deleted here: its manager may be deleting its replies, this one among them.
    inner->deleteLater();
}

QByteArray BoundedReply::takeBody()
{
    // Fetches what the inner reply still holds. This may emit readyRead or go over the limit, in
    // which case the body comes back empty.
    readBody();
    QByteArray body;
    body.swap(m_body);
    return body;
}

qint64 BoundedReply::bytesAvailable() const { return m_body.size() + QNetworkReply::bytesAvailable(); }

qint64 BoundedReply::readData(char* data, qint64 maxSize)
{
    const qint64 n = qMin<qint64>(maxSize, m_body.size());
    if (n <= 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, m_body.constData(), static_cast<std::size_t>(n));
    m_body.remove(0, static_cast<int>(n));
    return n;
}

void BoundedReply::abort() { close(); }

void BoundedReply::close()
{
    dropInner();
    m_body.clear();
    QNetworkReply::close();
    finish(OperationCanceledError, tr("Operation canceled"));
}

QString BoundedReply::redirectRefusal(const QUrl& target) const
{
    // Each target is measured against the address first asked for, not against the last hop.
    if (DownloadManager::isRedirectAllowed(m_asked, target))
        return QString();
    return QStringLiteral("a redirect to %1 was refused: it leaves %2 or goes from HTTPS to HTTP")
        .arg(placeOf(target), m_asked.host());
}

QString BoundedReply::tooLarge() const { return QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBytes); }

void BoundedReply::copyHead()
{
    // setRawHeader replaces a header already there, so the second run from innerFinished adds no
    // duplicates. It also fills the parsed headers, from which checkHead reads the length.
    for (const RawHeaderPair& header : m_inner->rawHeaderPairs())
        setRawHeader(header.first, header.second);
    for (int code = 0; code <= QNetworkRequest::AutoDeleteReplyOnFinishAttribute; ++code) {
        const auto attribute = static_cast<QNetworkRequest::Attribute>(code);
        const QVariant value = m_inner->attribute(attribute);
        if (value.isValid())
            setAttribute(attribute, value);
    }
    setUrl(m_inner->url());
}

void BoundedReply::checkHead()
{
    const int status = m_inner->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = m_inner->rawHeader("Location");
    if (isFollowed(status) && !location.isEmpty()) {
        const QUrl target = m_inner->url().resolved(QUrl::fromEncoded(location));
        const QString refused = redirectRefusal(target);
        // Refused targets are not counted. The count goes up before it is compared, so
        // kMaxRedirects redirects are followed and the next one ends the reply.
        if (!refused.isEmpty())
            stop(refused);
        else if (++m_redirects > kMaxRedirects)
            stop(QStringLiteral("a redirect after a redirect was refused"));
        else
            followRedirect(target, status);
        return;
    }
    copyHead();
    const QVariant length = header(QNetworkRequest::ContentLengthHeader);
    // A declared length over the limit ends the reply before the body is read; without one,
    // readBody counts. A length equal to the limit passes.
    if (length.isValid() && length.toLongLong() > m_maxBytes) {
        stop(tooLarge());
        return;
    }
    emit metaDataChanged();
}

void BoundedReply::followRedirect(const QUrl& target, int status)
{
    // dropInner clears m_inner but deletes later, so this pointer stays valid for the connect
    // below.
    QNetworkReply* redirect = m_inner;
    // The redirect's own body is left unread.
    dropInner();
    m_next.setUrl(target);
    setUrl(target);
    // A POST answered with 302 goes on as a GET without a body; with 307 it stays a POST. A Bytes
    // body is kept in m_bytes and can be sent again at once, so it needs no wait.
    if (status != 307 && status != 308) {
        // As Qt and browsers go on: a GET without the body (a HEAD stays one).
        if (m_verb != "HEAD")
            m_verb = "GET";
        m_bodyKind = EBody::None;
        m_next.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        m_next.setHeader(QNetworkRequest::ContentLengthHeader, QVariant());
        setOperation(operationOf(m_verb));
    } else if (m_bodyKind == EBody::Device || m_bodyKind == EBody::Form) {
        // The request let go reads the body until it is deleted: the body is read again after.
        connect(redirect, &QObject::destroyed, this, &BoundedReply::sendBodyAgain, Qt::QueuedConnection);
        return;
    }
    sendRequest();
}

void BoundedReply::sendBodyAgain()
{
    // The caller may have aborted while the old request was waiting to be deleted.
    if (isFinished())
        return;
    // The body must start from its beginning again: a device that is null, sequential or cannot be
    // reset ends the reply, rather than sending a shortened body.
    const bool rewound = m_bodyKind == EBody::Device ? m_device && !m_device->isSequential() && m_device->reset()
                                                     : m_form && rewindForm(m_form);
    if (!rewound) {
        stop(QStringLiteral("a redirect that sends the body again was refused: it cannot be read again"));
        return;
    }
    sendRequest();
}

void BoundedReply::readBody()
{
    bool read = false;
    while (m_inner && !stopped() && m_inner->bytesAvailable() > 0) {
        const QByteArray chunk = m_inner->read(DownloadManager::kReadAheadBytes);
        if (chunk.isEmpty())
            break;
        // Counts the whole answer, not m_body, which shrinks as the caller reads. With a limit of
        // 100, 60 bytes already taken and 50 more make 110 and stop the reply; exactly 100 pass.
        m_received += chunk.size();
        if (m_received > m_maxBytes) {
            stop(tooLarge());
            return;
        }
        m_body += chunk;
        read = true;
    }
    // Emitted once after the loop, so a slot that reads or closes the reply does not act while the
    // loop is using m_inner.
    if (read)
        emit readyRead();
}

void BoundedReply::innerFinished()
{
    // Takes the bytes still unread before the inner reply goes. Reading them can end this reply,
    // by the limit or by a slot that closes it, hence the check that follows.
    readBody();
    if (stopped() || !m_inner)
        return;
    copyHead();
    const NetworkError error = m_inner->error();
    const QString errorText = m_inner->errorString();
    dropInner();
    finish(error, errorText);
}

void BoundedReply::stop(const QString& why)
{
    if (stopped() || isFinished())
        return;
    // Set before finish, so a slot on finished() can already ask for the reason.
    m_refusal = why;
    m_body.clear();
    m_body.squeeze();
    LOG_WARNING("The answer from %s was stopped: %s", placeOf(m_asked).toUtf8().constData(), why.toUtf8().constData());
    dropInner();
    finish(OperationCanceledError, why);
}

void BoundedReply::finish(NetworkError error, const QString& errorText)
{
    // Several paths lead here, such as a close after a stop; the first to arrive decides the
    // error, and the signals go out once.
    if (isFinished())
        return;
    if (error != NoError)
        setError(error, errorText);
    // Set before the signals, so a slot that reads past the end gets -1 rather than 0.
    setFinished(true);
    if (error != NoError)
        emit errorOccurred(error);
    emit readChannelFinished();
    emit finished();
}

} // namespace utilities
