// rulertexture: the print ruler's strip as lossless WebP. One picture width is one unit of
// the labels (a centimetre or an inch) and repeats along the strip; the ruler maps the top
// half of the picture, so the bottom half stays blank.
//
//   dmv-rulertexture <output .webp>
#include "../common/WebpFile.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

constexpr int kSide = 256;

QImage drawRuler()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255));
    QPainter p(&image);
    const int strip = kSide / 2;
    p.fillRect(0, 0, kSide, strip, QColor(250, 244, 214));
    // Edges along the strip, then ticks hanging from the model side: the unit, its half and
    // its tenths.
    p.fillRect(0, 0, kSide, 3, QColor(40, 40, 40));
    p.fillRect(0, strip - 3, kSide, 3, QColor(40, 40, 40));
    const QColor ink(30, 30, 30);
    for (int i = 0; i < 10; ++i) {
        const int x = i * kSide / 10;
        const int length = i == 0 ? strip * 7 / 10 : (i == 5 ? strip / 2 : strip / 4);
        const int width = i == 0 ? 6 : 3;
        // The unit tick straddles the seam, half at each end of the repeat.
        if (i == 0) {
            p.fillRect(0, 0, width / 2, length, ink);
            p.fillRect(kSide - width / 2, 0, width / 2, length, ink);
        } else {
            p.fillRect(x - width / 2, 0, width, length, ink);
        }
    }
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dmv-rulertexture <output .webp>\n");
        return 2;
    }
    const QByteArray bytes = toolfiles::encodeLosslessWebp(drawRuler(), "rulertexture", "ruler");
    if (bytes.isEmpty())
        return 1;
    return toolfiles::storeIfChanged(QString::fromLocal8Bit(argv[1]), bytes, "rulertexture") ? 0 : 1;
}
