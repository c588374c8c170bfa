// skinicons: draws the skins' pictures (grips, control points, selection icons, the wall
// hatching) into the skin folders, each at its plain and its "@2x" size, as lossless WebP.
// A picture whose bytes are already there is left untouched.
//
//   dmv-skinicons <GUI folder>
#include "../common/WebpFile.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// main fills this by position, so the order accent, outline, fill must match its initialisers.
// Swapping two members would still compile and silently swap colours.
struct Palette {
    QColor accent; // the skin's own colour
    QColor outline; // contrast ring
    QColor fill; // inside of discs
};

using Draw = std::function<void(QPainter&, double size, const Palette&)>;

// One drawing routine serves both sizes, because it receives the side in pixels and gives
// positions and widths as fractions of it.
struct Picture {
    const char* skin;
    const char* name; // without extension
    int size; // plain size in pixels; "@2x" is twice that
    Draw draw;
};

// Round caps run half the width past both ends of a line, which the routines must leave room for
// near the picture's edge.
QPen pen(const QColor& colour, double width)
{
    QPen p(colour, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void disc(QPainter& p, double s, const Palette& c, double radius)
{
    p.setPen(pen(c.outline, s * 0.08));
    p.setBrush(c.fill);
    p.drawEllipse(QPointF(s / 2, s / 2), radius * s, radius * s);
}

// An arrow head at tip pointing along angle (radians).
void arrowHead(QPainter& p, QPointF tip, double angle, double length, const QColor& colour)
{
    QPainterPath head;
    head.moveTo(tip);
    // The two back corners lie length away from the tip, 0.5 radians to either side. The head is
    // therefore about 0.88 of length deep and 0.96 of length wide.
    head.lineTo(tip - QPointF(std::cos(angle - 0.5) * length, std::sin(angle - 0.5) * length));
    head.lineTo(tip - QPointF(std::cos(angle + 0.5) * length, std::sin(angle + 0.5) * length));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

// Corners given as fractions of the picture's side.
QPolygonF polygon(double s, std::initializer_list<QPointF> corners)
{
    // The first corner is not repeated at the end, since drawPolygon closes the outline itself.
    QPolygonF result;
    for (const QPointF& corner : corners)
        result << corner * s;
    return result;
}

void controlPoint(QPainter& p, double s, const Palette& c)
{
    disc(p, s, c, 0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.16, s * 0.16);
}

// Four arrows at quarter turns around a small disc. Each shaft ends at 0.40 of the side from the
// centre, while the head reaches from 0.48 back to about 0.375, so the head hides the shaft's
// rounded end.
void controlPointMove(QPainter& p, double s, const Palette& c)
{
    disc(p, s, c, 0.22);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 4; ++i) {
        const double a = i * pi / 2;
        const QPointF dir(std::cos(a), std::sin(a));
        // Must be set on each pass, because arrowHead leaves the painter without a pen and the
        // next shaft would not be drawn.
        p.setPen(pen(c.accent, s * 0.06));
        p.drawLine(QPointF(s / 2, s / 2) + dir * (s * 0.26), QPointF(s / 2, s / 2) + dir * (s * 0.40));
        arrowHead(p, QPointF(s / 2, s / 2) + dir * (s * 0.48), a, s * 0.12, c.accent);
    }
}

void arrowCircle(QPainter& p, double s, const Palette& c)
{
    const double pi = std::acos(-1.0);
    const QRectF ring(s * 0.14, s * 0.14, s * 0.72, s * 0.72);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(c.outline, s * 0.12));
    // drawArc counts in sixteenths of a degree: from 30 degrees through 300 more, leaving a 60
    // degree gap around 3 o'clock. The wide outline goes first, so the narrower accent arc on top
    // leaves a rim of 0.025 of the side on either edge.
    p.drawArc(ring, 30 * 16, 300 * 16);
    p.setPen(pen(c.accent, s * 0.07));
    p.drawArc(ring, 30 * 16, 300 * 16);
    // Qt's arcs turn counter-clockwise from 3 o'clock, y down on screen.
    const double end = -(30 + 300) * pi / 180;
    // The negated angle suits cos and sin with y growing downwards. For 330 degrees it gives about
    // (0.81, 0.68) of the side, the lower right end of the arc.
    const QPointF tip(s / 2 + std::cos(end) * s * 0.36, s / 2 + std::sin(end) * s * 0.36);
    arrowHead(p, tip + QPointF(std::cos(end + pi / 2), std::sin(end + pi / 2)) * (s * 0.08), end + pi / 2,
        s * 0.2, c.accent);
}

void gripWall(QPainter& p, double s, const Palette& c)
{
    p.setPen(pen(c.outline, s * 0.06));
    p.setBrush(c.fill);
    p.drawRoundedRect(QRectF(s * 0.3, s * 0.08, s * 0.4, s * 0.84), s * 0.12, s * 0.12);
    const double pi = std::acos(-1.0);
    p.setPen(pen(c.accent, s * 0.06));
    p.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.7));
    // With y growing downwards, -pi / 2 points up and pi / 2 points down. Both heads reach back
    // over the ends of the line.
    arrowHead(p, QPointF(s * 0.5, s * 0.2), -pi / 2, s * 0.14, c.accent);
    arrowHead(p, QPointF(s * 0.5, s * 0.8), pi / 2, s * 0.14, c.accent);
}

void wallIcon(QPainter& p, double s, const Palette& c)
{
    p.setPen(pen(c.outline, s * 0.03));
    p.setBrush(c.accent);
    for (int row = 0; row < 4; ++row) {
        // Odd rows start half a brick further left, so the joints are staggered.
        const double offset = (row % 2) ? s * 0.1 : 0.0;
        for (double x = s * 0.1 - offset; x < s * 0.9; x += s * 0.2) {
            // Clipping to 0.1 and 0.9 of the side keeps the wall's ends straight. In an odd row at
            // size 64 this gives a half brick of 6.4 pixels at either end and three whole ones of
            // 12.8 between them.
            const double left = std::max(x, s * 0.1);
            const double right = std::min(x + s * 0.2, s * 0.9);
            p.drawRect(QRectF(left, s * (0.1 + row * 0.2), right - left, s * 0.2));
        }
    }
}

void roomIcon(QPainter& p, double s, const Palette& c)
{
    p.setPen(pen(c.outline, s * 0.08));
    p.setBrush(c.fill);
    // An L-shaped room with its notch at the lower left. The corners must follow the outline in
    // order, or the edges would cross.
    p.drawPolygon(polygon(s,
        { { 0.12, 0.12 }, { 0.88, 0.12 }, { 0.88, 0.88 }, { 0.45, 0.88 }, { 0.45, 0.55 }, { 0.12, 0.55 } }));
    p.setPen(pen(c.accent, s * 0.06));
    p.drawLine(QPointF(s * 0.6, s * 0.12), QPointF(s * 0.6, s * 0.4)); // an inner wall
}

void terrainIcon(QPainter& p, double s, const Palette& c)
{
    p.setPen(pen(c.outline, s * 0.05));
    p.setBrush(c.accent);
    p.drawPolygon(
        polygon(s, { { 0.06, 0.85 }, { 0.35, 0.3 }, { 0.55, 0.6 }, { 0.7, 0.45 }, { 0.94, 0.85 } }));
}

// Tiles seamlessly: the diagonals leave one edge where the next tile picks them up.
void hatching(QPainter& p, double s, const Palette&)
{
    // render hands over a transparent image, so without this fill the gaps between the lines would
    // be see-through.
    p.fillRect(QRectF(0, 0, s, s), QColor(255, 255, 255));
    p.setPen(pen(QColor(60, 60, 60), s / 32));
    for (int i = -1; i <= 4; ++i) {
        const double x = i * s / 4;
        p.drawLine(QPointF(x, s), QPointF(x + s, 0));
    }
}

// The picture is drawn afresh at the requested pixel size, so the "@2x" twin is not an enlarged
// copy. An empty result counts as a failure in main.
QByteArray render(const Picture& picture, int size, const Palette& palette)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and most of the drawings leave their corners untouched.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        picture.draw(p, size, palette);
    }
    return toolfiles::encodeLosslessWebp(image, "skinicons", picture.name);
}

} // namespace

int main(int argc, char** argv)
{
    // Painting shapes on a QImage needs no GUI application; drawing text would.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dmv-skinicons <GUI folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const Palette neutral { QColor(64, 120, 200), QColor(40, 44, 52), QColor(250, 250, 250) };
    const Palette milli { QColor(0, 158, 142), QColor(28, 46, 52), QColor(255, 255, 255) };
    // The grips take each skin's colours; the rest is drawn once.
    const std::vector<std::pair<const char*, Draw>> grips = {
        { "controlPoint", controlPoint },
        { "controlPoint_move", controlPointMove },
        { "controlPoint_arrowCircle", arrowCircle },
        { "gripWall", gripWall },
    };
    // Two skins with four grips each, plus four shared pictures, make 12 entries and 24 files.
    std::vector<Picture> pictures;
    for (const char* skin : { "AllterranDefault", "AllterranThemeMilli" })
        for (const auto& grip : grips)
            pictures.push_back({ skin, grip.first, 64, grip.second });
    pictures.push_back({ "AllterranDefault", "wallIcon", 64, wallIcon });
    pictures.push_back({ "AllterranDefault", "roomIcon", 64, roomIcon });
    pictures.push_back({ "AllterranDefault", "terrainIcon", 64, terrainIcon });
    pictures.push_back({ "Common", "hatching", 64, hatching });
    bool ok = true;
    for (const Picture& picture : pictures) {
        // Converting to QString compares the text; comparing the char pointers would compare
        // addresses. Any other skin name, "Common" included, gets the neutral colours.
        const Palette& palette = QString(picture.skin) == "AllterranThemeMilli" ? milli : neutral;
        const QString folder = root + "/" + picture.skin;
        // mkpath also succeeds when the folder exists, so repeating it for each picture is
        // harmless. A failure here ends the run, while a failed picture only changes the exit
        // code.
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "skinicons: cannot make %s\n", folder.toUtf8().constData());
            return 1;
        }
        for (int scale : { 1, 2 }) {
            const QByteArray bytes = render(picture, picture.size * scale, palette);
            const QString name = QString(picture.name) + (scale == 2 ? "@2x" : "") + ".webp";
            // Empty bytes skip the store, so a failed encoding never replaces a file. ok comes
            // last so that an earlier failure does not keep later pictures from being written.
            ok = !bytes.isEmpty() && toolfiles::storeIfChanged(folder + "/" + name, bytes, "skinicons") && ok;
        }
    }
    return ok ? 0 : 1;
}
