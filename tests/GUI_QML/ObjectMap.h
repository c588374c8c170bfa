#pragma once
// Controls of the real program found by objectName: the session's copy of the interface is
// given a timer that writes, twice a second, every named item's place in the window to a file
// (QML's XMLHttpRequest may write files when QML_XHR_ALLOW_FILE_WRITE is set), which the test
// reads. Nothing of the program itself changes.

#include <QFile>
#include <QMap>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace dmvtest {

class ObjectMap {
public:
    struct Control {
        QRect rect; // window coordinates
        bool visible = false;
        bool enabled = false;
    };

    // Adds the writer to the interface's main file of the session at `qmlFolder`.
    ObjectMap(const QString& qmlFolder, const QString& mapFile) : m_file(mapFile)
    {
        QFile main(qmlFolder + "/MainLoader.qml");
        if (!main.open(QIODevice::ReadOnly))
            return;
        QByteArray text = main.readAll();
        main.close();
        const int end = text.lastIndexOf('}');
        if (end < 0)
            return;
        const QByteArray writer = QByteArray(R"QML(
    Timer {
        interval: 500; running: true; repeat: true
        onTriggered: {
            var lines = []
            function walk(item) {
                if (!item) return
                if (item.objectName !== undefined && item.objectName !== "" && item.mapToItem !== undefined) {
                    var p = item.mapToItem(null, 0, 0)
                    var shown = item.visible && item.opacity > 0
                    lines.push(item.objectName + "\t" + Math.round(p.x) + "\t" + Math.round(p.y) + "\t"
                               + Math.round(item.width) + "\t" + Math.round(item.height) + "\t"
                               + (shown ? 1 : 0) + "\t" + (item.enabled ? 1 : 0))
                }
                for (var i = 0; i < item.children.length; ++i) walk(item.children[i])
            }
            walk(root)
            var request = new XMLHttpRequest()
            request.open("PUT", ")QML") + QUrl::fromLocalFile(mapFile).toEncoded() + R"QML(")
            request.send(lines.join("\n") + "\n")
        }
    }
)QML";
        text.insert(end, writer);
        if (main.open(QIODevice::WriteOnly | QIODevice::Truncate))
            main.write(text);
    }

    // The variable the program needs for the writer.
    static QProcessEnvironment environment()
    {
        QProcessEnvironment env;
        env.insert("QML_XHR_ALLOW_FILE_WRITE", "1");
        return env;
    }

    // The named controls as last written; a name repeated keeps its last, shown, place.
    QMap<QString, Control> controls() const
    {
        QMap<QString, Control> found;
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            if (f.size() != 7)
                continue;
            Control c{QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()), f[5] == "1", f[6] == "1"};
            if (c.visible || !found.contains(f[0]))
                found[f[0]] = c;
        }
        return found;
    }

    // The control, shown and enabled; an empty rect when it is not.
    QRect usable(const QString& name) const
    {
        const QMap<QString, Control> all = controls();
        const auto it = all.find(name);
        return it != all.end() && it->visible && it->enabled && !it->rect.isEmpty() ? it->rect : QRect();
    }

private:
    QString m_file;
};

} // namespace dmvtest
