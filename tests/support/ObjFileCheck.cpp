/*
 * Checks OBJ files in two independent ways: a line reader that counts elements and tests the
 * surface's topology, and the assimp command-line tool, whose printed report is picked apart with
 * regular expressions. The reader works in one pass, gathering positions and edge counts as it
 * goes, and judges the edges only once all faces are in.
 */
#include "support/ObjFileCheck.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <fstream>
#include <map>
#include <unordered_map>
#include <sstream>
#include <utility>
#include <vector>

namespace dmvtest {

// A file that cannot be opened gives the default stats: no faces, not closed.
ObjFileStats readObjFile(const std::string& path)
{
    ObjFileStats stats;
    std::ifstream in(path, std::ios::binary);
    std::vector<math::Vector3f> positions;
    // Positions written alike are one point, whichever block wrote them.
    std::vector<std::uint64_t> keys;
    // Maps the text of the three coordinates to a point number, so "1.0" and "1.00" are different
    // points.
    std::unordered_map<std::string, std::uint64_t> points;
    std::unordered_map<std::uint64_t, int> edges;
    bool anyUsed = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "v") {
            std::string x, y, z;
            words >> x >> y >> z;
            positions.push_back({std::stof(x), std::stof(y), std::stof(z)});
            // emplace keeps an existing entry, so a repeated position gets its first number: lines
            // A, B, A give keys 0, 1, 0.
            keys.push_back(points.emplace(x + " " + y + " " + z, points.size()).first->second);
            ++stats.positions;
        } else if (tag == "vt") {
            ++stats.texCoords;
        } else if (tag == "o") {
            ++stats.objects;
        } else if (tag == "f") {
            ++stats.faces;
            std::vector<std::uint64_t> corners;
            std::string corner;
            while (words >> corner) {
                const std::size_t slash = corner.find('/');
                // Corners are read as "v" or "v/vt", counted from 1. A negative number wraps to a
                // huge one and fails the range test below.
                const std::uint64_t v = std::stoull(corner.substr(0, slash));
                if (v == 0 || v > positions.size()) {
                    stats.referencesValid = false;
                    // The bad corner is left out, which keeps the indexing below in range; the
                    // face goes on with the corners it has left.
                    continue;
                }
                if (slash != std::string::npos) {
                    const std::uint64_t t = std::stoull(corner.substr(slash + 1));
                    if (t == 0 || t > stats.texCoords)
                        stats.referencesValid = false;
                }
                corners.push_back(v - 1);
                const math::Vector3f& p = positions[v - 1];
                // The box starts at the first used position; starting from the zero defaults would
                // always pull the origin in.
                if (!anyUsed) {
                    stats.minimum = stats.maximum = p;
                    anyUsed = true;
                }
                stats.minimum = {std::min(stats.minimum.x, p.x), std::min(stats.minimum.y, p.y),
                                 std::min(stats.minimum.z, p.z)};
                stats.maximum = {std::max(stats.maximum.x, p.x), std::max(stats.maximum.y, p.y),
                                 std::max(stats.maximum.z, p.z)};
            }
            // Only triangles are tested for area. Comparing keys also catches two "v" lines with
            // the same text.
            if (corners.size() == 3) {
                const std::uint64_t a = keys[corners[0]], b = keys[corners[1]], c = keys[corners[2]];
                if (a == b || b == c || a == c) {
                    ++stats.collapsedFaces;
                } else {
                    const math::Vector3f& p0 = positions[corners[0]];
                    const math::Vector3f u = positions[corners[1]] - p0, w = positions[corners[2]] - p0;
                    // The cross product of two sides is zero for points in a line: (0,0,0),
                    // (1,0,0), (2,0,0) give u = (1,0,0), w = (2,0,0), n = 0. The test is exact, so
                    // a very thin triangle is not counted.
                    const math::Vector3f n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
                    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
                        ++stats.flatFaces;
                }
            }
            for (std::size_t i = 0; i < corners.size(); ++i) {
                std::uint64_t a = keys[corners[i]], b = keys[corners[(i + 1) % corners.size()]];
                // A side between equal points has no length and is no edge.
                if (a == b)
                    continue;
                // The smaller key goes first, so neighbours that run along an edge in opposite
                // directions count the same one. The pair is packed into 64 bits, which needs keys
                // below 2^32.
                if (b < a)
                    std::swap(a, b);
                ++edges[(a << 32) | b];
            }
        }
    }
    // An edge used once counts as both open and border; one used four times is open but no border.
    for (const auto& edge : edges) {
        if (edge.second != 2)
            ++stats.openEdges;
        if (edge.second % 2)
            ++stats.borderEdges;
    }
    // Without the face count, a file with no faces would pass as closed.
    stats.closed = stats.faces > 0 && stats.openEdges == 0;
    return stats;
}

bool readWithAssimp(const std::string& path, AssimpStats& out, std::string& error)
{
    QProcess assimp;
    assimp.start(QStringLiteral("assimp"), {QStringLiteral("info"), QString::fromStdString(path),
                                            QStringLiteral("--raw"), QStringLiteral("-s")});
    if (!assimp.waitForStarted(10000)) {
        error = "assimp does not start (install assimp-utils)";
        return false;
    }
    if (!assimp.waitForFinished(60000) || assimp.exitCode() != 0) {
        error = "assimp failed: " + assimp.readAllStandardError().toStdString();
        return false;
    }
    const QString text = QString::fromUtf8(assimp.readAllStandardOutput());
    // The label must start a line, so "Vertices: 24" gives 24. Without a match the value keeps
    // what it had.
    const auto number = [&](const char* label, std::uint64_t& value) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1:\\s+(\\d+)").arg(QLatin1String(label)),
                               QRegularExpression::MultilineOption)
                .match(text);
        if (m.hasMatch())
            value = m.captured(1).toULongLong();
        return m.hasMatch();
    };
    const auto point = [&](const char* label, math::Vector3f& value) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1 point\\s+\\(([^ ]+) ([^ ]+) ([^ ]+)\\)").arg(QLatin1String(label)),
                               QRegularExpression::MultilineOption)
                .match(text);
        if (m.hasMatch())
            value = {m.captured(1).toFloat(), m.captured(2).toFloat(), m.captured(3).toFloat()};
        return m.hasMatch();
    };
    // Both counts are required, whereas the box is optional: without its lines the points stay
    // zero and the call still succeeds.
    if (!number("Vertices", out.vertices) || !number("Faces", out.faces)) {
        error = "assimp printed no counts: " + text.toStdString();
        return false;
    }
    point("Minimum", out.minimum);
    point("Maximum", out.maximum);
    return true;
}

// Leaving out --raw lets assimp run its processing first. The first word after the label is
// returned.
std::string assimpPrimitiveTypes(const std::string& path)
{
    QProcess assimp;
    assimp.start(QStringLiteral("assimp"),
                 {QStringLiteral("info"), QString::fromStdString(path), QStringLiteral("-s")});
    if (!assimp.waitForStarted(10000) || !assimp.waitForFinished(60000) || assimp.exitCode() != 0)
        return std::string();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Primitive Types:\\s+(\\S+)"),
                                                         QRegularExpression::MultilineOption)
                                          .match(QString::fromUtf8(assimp.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

} // namespace dmvtest
