#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace dmvtest {

// Collects what Qt warns of while it lives, such as QAbstractItemModelTester's complaints, so a
// test tells which model call went wrong instead of only failing.
class TesterMessages {
public:
    TesterMessages() { m_previous = qInstallMessageHandler(&TesterMessages::handle); }
    ~TesterMessages() { qInstallMessageHandler(m_previous); }
    TesterMessages(const TesterMessages&) = delete;
    TesterMessages& operator=(const TesterMessages&) = delete;
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            messages() << text;
    }
    QtMessageHandler m_previous;
};

} // namespace dmvtest
