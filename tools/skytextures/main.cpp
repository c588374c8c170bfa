// skytextures: computes the sky's pictures (dome gradient, clouds, sun glow, sun disk, stars),
// the two colour tables read by sun height, and the lens-flare shapes, as lossless WebP.
// A picture whose bytes are already there is left untouched.
//
//   dmv-skytextures <3D folder>
#include "../common/WebpFile.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels nominally run from 0 to 1. Values may overshoot while computing, as pack clamps them.
struct Rgb {
    double r, g, b;
};

// t is clamped, so the result never leaves the range between a and b.
Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    t = std::min(1.0, std::max(0.0, t));
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// An S-curve from 0 at e0 to 1 at e1, flat at both ends and 0.5 halfway. The two edges must
// differ, or the division is by zero.
double smooth(double e0, double e1, double x)
{
    const double t = std::min(1.0, std::max(0.0, (x - e0) / (e1 - e0)));
    return t * t * (3 - 2 * t);
}

// A colour keyed by the sun height coordinate c: 0 sun at the zenith, 0.5 on the horizon, 1 at the nadir.
Rgb byHeight(double c, const Rgb& noon, const Rgb& low, const Rgb& dusk, const Rgb& night)
{
    // Neighbouring bands meet in the same colour, low at 0.35 and dusk at 0.5, so there is no
    // visible step. For c = 0.56 the last band is half dusk, half night; from 0.62 on it stays
    // night.
    if (c < 0.35)
        return mix(noon, low, smooth(0.0, 0.35, c));
    if (c < 0.5)
        return mix(low, dusk, smooth(0.35, 0.5, c));
    return mix(dusk, night, smooth(0.5, 0.62, c));
}

QRgb pack(const Rgb& c, double a = 1.0)
{
    // Clamping comes before scaling, so an overshoot cannot spill into another channel: 1.2 gives
    // 255, and 0.5 gives 128.
    auto byte = [](double v) { return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, v)) * 255)); };
    return qRgba(byte(c.r), byte(c.g), byte(c.b), byte(a));
}

// Small deterministic hash noise, so every build draws the same pictures.
double hash(int x, int y, int seed)
{
    // The sums and products must stay unsigned: they wrap by design, and signed overflow would be
    // undefined. Changing a constant redraws the clouds and the stars.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits, so the result runs from 0 to 1 with both ends possible.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

// Blends the hash values at the four surrounding lattice points, with eased weights so that the
// cell borders do not show. Only x wraps at period; y does not.
double valueNoise(double x, double y, int period, int seed)
{
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // The second remainder handles negative columns: with period 8, column -1 becomes 7, and
    // column 8 becomes 0.
    auto at = [&](int i, int j) { return hash(((i % period) + period) % period, j, seed); };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Dome gradient: u is the sun height, v runs from the horizon (0) to the zenith (1).
QImage clearSky()
{
    QImage image(256, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Samples at pixel centres, so v never quite reaches 0 or 1. The top row is nearest the
        // zenith.
        const double v = 1.0 - (y + 0.5) / image.height();
        for (int x = 0; x < image.width(); ++x) {
            const double c = (x + 0.5) / image.width();
            const Rgb zenith = byHeight(c, {0.20, 0.42, 0.80}, {0.28, 0.45, 0.75}, {0.16, 0.20, 0.40}, {0.01, 0.02, 0.06});
            const Rgb horizon = byHeight(c, {0.70, 0.82, 0.95}, {0.85, 0.80, 0.70}, {0.95, 0.50, 0.25}, {0.03, 0.05, 0.10});
            // An exponent below 1 lets the zenith colour take over early: at v = 0.25 it already
            // has about 44 percent.
            image.setPixel(x, y, pack(mix(horizon, zenith, std::pow(v, 0.6))));
        }
    }
    return image;
}

QImage cloudDome()
{
    QImage image(256, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            double n = 0, amplitude = 0.5, frequency = 8;
            for (int octave = 0; octave < 4; ++octave) {
                // The period equals the number of cells across the picture, so the left and right
                // edges join at every octave. The octave is also the seed, which gives each layer
                // its own pattern. Frequencies must stay whole numbers for this to hold.
                n += amplitude * valueNoise(x / 256.0 * frequency, y / 64.0 * frequency / 2, static_cast<int>(frequency), octave);
                amplitude /= 2;
                frequency *= 2;
            }
            // The octaves add up to at most 0.9375. Below 0.5 the sky is fully clear, 0.65 gives
            // an opacity of 0.4, and 0.8 or more gives the limit of 0.8.
            image.setPixel(x, y, pack({1, 1, 1}, smooth(0.5, 0.8, n) * 0.8));
        }
    return image;
}

// Sun colour along u (the glow reads it at the sun height, the disk at half of it), the glow
// falling off along v away from the sun (v = 1 at the sun).
QImage sunGradient()
{
    QImage image(128, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const double v = 1.0 - (y + 0.5) / image.height();
        for (int x = 0; x < image.width(); ++x) {
            const double u = (x + 0.5) / image.width();
            const Rgb colour = byHeight(u, {1.0, 0.97, 0.88}, {1.0, 0.85, 0.60}, {1.0, 0.45, 0.15}, {0.0, 0.0, 0.0});
            // A tight core plus a faint wide halo. Near the sun the sum exceeds 1, about 1.15 in
            // the top row, and pack cuts it off; at v = 0.5 only about 0.03 is left.
            const double glow = std::pow(v, 12.0) + 0.25 * std::pow(v, 3.0);
            image.setPixel(x, y, pack({colour.r * glow, colour.g * glow, colour.b * glow}, glow));
        }
    }
    return image;
}

QImage radial(int size, const std::function<double(double)>& profile)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            const double a = profile(std::sqrt(dx * dx + dy * dy));
            image.setPixel(x, y, pack({a, a, a}, a));
        }
    return image;
}

QImage sunDisk()
{
    // Full brightness up to 0.35, a steep drop to 0.1 at 0.5, then a faint rim that fades out at
    // 1.
    return radial(64, [](double r) { return 1.0 - smooth(0.35, 0.5, r) * 0.9 - smooth(0.5, 1.0, r) * 0.1; });
}

QImage stars()
{
    QImage image(512, 256, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 255));
    for (int i = 0; i < 1400; ++i) {
        // The second argument picks a separate random series for each property of star i. Since
        // hash can return exactly 1, the factors are the last valid column and row, not the width
        // and height.
        const int x = static_cast<int>(hash(i, 1, 7) * 511), y = static_cast<int>(hash(i, 2, 7) * 255);
        // Squaring favours dim stars: a hash of 0.5 gives 0.7 on a scale from 0.6 to 1.
        const double b = 0.6 + 0.4 * std::pow(hash(i, 3, 7), 2.0);
        const double tint = hash(i, 4, 7);
        // tint shifts the star from bluish at 0 to reddish at 1. Two stars may fall on one pixel,
        // where the later one replaces the earlier.
        image.setPixel(x, y, pack({b * (0.85 + 0.15 * tint), b * 0.9, b * (1.0 - 0.15 * tint)}));
    }
    return image;
}

// One row of colours by sun height (read from the bottom row).
QImage table(const std::function<Rgb(double)>& colour)
{
    QImage image(64, 1, QImage::Format_RGB32);
    // Dividing by 63 makes the first pixel exactly c = 0 and the last exactly c = 1, unlike the
    // pictures sampled at pixel centres.
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, 0, pack(colour(x / double(image.width() - 1))));
    return image;
}


QImage flareHexagon()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The absolute values fold all four quadrants into one, so one slanted side describes
            // four.
            const double dx = std::fabs((x + 0.5) / 32 - 1), dy = std::fabs((y + 0.5) / 32 - 1);
            // Distance in the hexagon's own metric: flat sides left and right.
            const double d = std::max(dx, dx * 0.5 + dy * 0.8660254);
            // The first factor cuts the shape off between 0.8 and 0.9. The second brightens it
            // from 0.35 in the middle towards the rim, about 0.95 at 0.8.
            const double a = (1.0 - smooth(0.8, 0.9, d)) * (0.35 + 0.65 * smooth(0.3, 0.9, d));
            image.setPixel(x, y, pack({a, a, a}, a));
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dmv-skytextures <3D folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "skytextures: cannot create %s\n", argv[1]);
        return 1;
    }
    // Pairs each file name with the function that computes it. The names are what the pictures are
    // stored under, so renaming one leaves the old file behind.
    const struct {
        const char* name;
        std::function<QImage()> draw;
    } pictures[] = {
        {"clear_sky.webp", clearSky},
        {"clouddome.webp", cloudDome},
        {"sun_gradient.webp", sunGradient},
        {"sun_disk.webp", sunDisk},
        {"stars2.webp", stars},
        {"clear_sky_base.webp",
         [] { return table([](double c) { return byHeight(c, {0.62, 0.74, 0.88}, {0.70, 0.70, 0.68}, {0.55, 0.38, 0.30}, {0.03, 0.04, 0.08}); }); }},
        {"sun_ambient_colors.webp",
         [] { return table([](double c) { return byHeight(c, {0.52, 0.54, 0.58}, {0.48, 0.45, 0.40}, {0.30, 0.22, 0.20}, {0.04, 0.05, 0.09}); }); }},
        {"flareHalo2.webp", [] { return radial(128, [](double r) { return smooth(0.55, 0.8, r) * (1 - smooth(0.8, 1.0, r)) * 0.8 + (1 - smooth(0.0, 0.25, r)) * 0.6; }); }},
        {"flarePlainCircle.webp", [] { return radial(64, [](double r) { return (1 - smooth(0.85, 1.0, r)) * 0.6; }); }},
        {"flareHexagone.webp", flareHexagon},
    };
    int failures = 0;
    for (const auto& picture : pictures) {
        const QByteArray bytes = toolfiles::encodeLosslessWebp(picture.draw(), "skytextures", picture.name);
        // An empty encoding is not stored. Failures are counted and the loop goes on, so one bad
        // picture does not hold back the others.
        if (bytes.isEmpty() || !toolfiles::storeIfChanged(folder.filePath(QString::fromLatin1(picture.name)), bytes, "skytextures"))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
