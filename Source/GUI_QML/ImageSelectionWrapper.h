#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

namespace qml {

// A picked picture made ready to lie under the plan (turned, scaled to a working size, saved
// as a PNG of a name of its own in the temporary folder), then laid under the active storey as
// one undo step.
class ImageSelectionWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSize imgSize READ imgSize CONSTANT)
    // The last picture prepared or laid was refused for being cut short.
    Q_PROPERTY(bool incomplete READ incomplete)
    // Why the last picture read could not be kept in the project; empty when it was.
    Q_PROPERTY(QString failure READ failure)
public:
    explicit ImageSelectionWrapper(QObject* parent = nullptr);

    QSize imgSize() const { return m_size; }
    bool incomplete() const { return m_incomplete; }
    QString failure() const { return m_failure; }
    // The folder of the working copies, in the temporary folder.
    static QString workingFolder();

    Q_INVOKABLE void processImage(const QUrl& fineName, float angle = 0.0f, float width = 1024.0f);
    Q_INVOKABLE void processImage(const QString& fineName, float angle = 0.0f, float width = 1024.0f);
    // False (and no plan) without an open project or a readable, whole picture. The picture
    // is deleted only when it is the copy processImage wrote.
    Q_INVOKABLE bool createPlan(const QString& fileName, float width, float height);

signals:
    void imageSelected(QString img);
    void imageProcessed(QString img, float ratio);
    void planCreated();

private:
    QSize m_size;
    float m_ratio = 0.0f;
    bool m_incomplete = false;
    QString m_failure;
    // The copy processImage wrote last, until createPlan takes it.
    QString m_processed;
};

} // namespace qml
