/*
 * Parses text such as "Polygon[(0,0),(1,0)]" or "Segment[(0,0),(1,0)]" into rings and segments,
 * and logs the rings of a multi-polygon. The parsers share a forward-moving cursor whose calls
 * must follow the order of the text, since a successful match moves it on. Failure is reported
 * through a flag or return value, not by an exception.
 */
#include <cstdlib>
#include <cstring>

#include "Math/MultiPolygon.h"
#include "Math/Polygon2.h"
#include "Math/Segment2.h"
#include "Platform/Logger.h"

namespace math {

namespace {

// Reads over a NUL-terminated text and never past it.
class Cursor {
public:
    // Points into the string's own buffer, so the string must outlive the cursor and stay
    // unchanged.
    explicit Cursor(const std::string& text) : m_p(text.c_str()) {}

    bool literal(const char* word)
    {
        const size_t n = std::strlen(word);
        // A text shorter than the word differs at its NUL, where strncmp stops.
        if (std::strncmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }
    bool number(float& out)
    {
        char* end = nullptr;
        out = std::strtof(m_p, &end);
        // strtof leaves end at the start when it converts nothing. It also skips leading white
        // space, so "( 1, 2)" is accepted but "(1 ,2)" is not.
        if (end == m_p)
            return false;
        m_p = end;
        return true;
    }
    // Consumes one character; '\0' at the end of the text.
    char next() { return *m_p ? *m_p++ : '\0'; }

    // "(" then n comma-separated numbers then ")".
    bool point(float* coords, int n)
    {
        if (!literal("("))
            return false;
        for (int i = 0; i < n; ++i) {
            if (!number(coords[i]))
                return false;
            // With n = 2 a comma must follow coordinate 0 and ")" coordinate 1.
            if (!literal(i + 1 < n ? "," : ")"))
                return false;
        }
        return true;
    }

private:
    const char* m_p;
};

// "Segment[" and two points of n coordinates, each followed by one character.
bool readSegment(const std::string& text, float* first, float* second, int n)
{
    Cursor c(text);
    return c.literal("Segment[") && c.point(first, n) && c.next() == ',' && c.point(second, n)
        && c.next() == ']';
}

const char* s_viewerAddress = "";

} // namespace

Polygon2f parsePolygon(std::string text, bool* ok)
{
    Polygon2f ring;
    Cursor c(text);
    bool good = false;
    if (c.literal("{}")) {
        good = true;
    } else if (c.literal("Polygon[")) {
        // A point is required first, so "Polygon[]" fails and an empty ring is spelled "{}".
        // Points read before an error stay in the returned ring: "Polygon[(0,0),(1,0)" gives two
        // points with ok false.
        for (;;) {
            float xy[2];
            if (!c.point(xy, 2))
                break;
            ring.push_back({xy[0], xy[1]});
            const char sep = c.next();
            if (sep == ']') {
                good = true;
                break;
            }
            if (sep != ',')
                break;
        }
    }
    if (ok)
        *ok = good;
    return ring;
}

template <>
bool Segment2<float>::fromString(std::string text, Segment2<float>& out)
{
    out = Segment2<float>();
    // Read into temporaries, so a half-read segment does not reach out.
    float a[2], b[2];
    if (!readSegment(text, a, b, 2))
        return false;
    out = Segment2<float>({a[0], a[1]}, {b[0], b[1]});
    return true;
}

bool parseSegment(std::string text, Segment3f& out)
{
    out = Segment3f();
    float a[3], b[3];
    if (!readSegment(text, a, b, 3))
        return false;
    out.start = {a[0], a[1], a[2]};
    out.end = {b[0], b[1], b[2]};
    return true;
}

void logMultiPolygon(const MultiPolygonf& mp)
{
    LOG_INFO("Contours:");
    for (const Polygon2f& ring : mp.contours)
        LOG_INFO("Go to : %s %s", s_viewerAddress, ring.toString().c_str());
    LOG_INFO("Holes:");
    for (const Polygon2f& ring : mp.holes)
        LOG_INFO("Go to : %s %s", s_viewerAddress, ring.toString().c_str());
}

} // namespace math
