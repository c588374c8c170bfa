// The catalogue's furniture, openings and stairs, each built from boxes and round parts, and
// its pictures drawn by a small depth-buffered rasteriser of the same triangles.
#include "Objects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "Engine3D/GL/TextureFile.h"
#include "../common/Raster.h"
#include "../common/SwingPicture.h"
#include "Engine3D/GL/VertexFormat.h"
#include "Engine3D/engine3D.pb.h"

namespace catalogue {

namespace {

// Builds each catalogue object as named parts made of triangles, then writes the files for it: a
// packed model, a material library, an icon, a plan picture, a bay picture for what swings, and
// its table row. The shape functions assemble a Builder in drawing axes, with the width along x
// and the front towards -y, and done() turns the result into the object's own axes, so all later
// code works on turned parts. The part named "b_o" is the volume cut out of a wall; it goes into
// the model file but is kept out of the pictures and the material rows. objectBox and writeObjects
// get their shapes from the same objects() list, so boxes and files agree.
constexpr double kPi = 3.14159265358979323846;
constexpr int kIconSide = 256;
// Model units are metres, so a plan pixel is one centimetre: an object 0.95 wide gives a picture
// 95 pixels wide.
constexpr int kPlanPixelsPerMetre = 100;
// GL_TRIANGLES.
constexpr int kTriangles = 4;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back unchanged, which avoids a division by zero when a face has no area.
V3 unit(V3 a)
{
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

struct Vertex {
    V3 position, normal;
    double u = 0, v = 0;
};

// One named part of a model: one mesh with one sub-mesh.
struct Part {
    std::string name;
    // Must be a key of palette(), since both the library writer and the shading look it up with
    // at(), which throws on an unknown name.
    std::string material;
    std::vector<Vertex> vertices;
    // Sixteen-bit indices limit a part to 65,536 vertices, counting every box and round merged
    // into it. A box adds 24 vertices and a 16-sided round at most 160.
    std::vector<std::uint16_t> indices;
};

// The corners go counter-clockwise as seen from outside, because the normal is the cross product
// of the edges a-b and a-d; the reverse order would turn the face inwards. The four vertices are
// not shared with neighbouring faces, so each face keeps its own flat normal. Texture coordinates
// run 0 to 1 over the face whatever its size.
void addQuad(Part& part, V3 a, V3 b, V3 c, V3 d)
{
    const V3 n = unit(cross(b - a, d - a));
    // Taken before the pushes, so the indices count from the first of this quad's own vertices
    // even when the part already holds other shapes.
    const auto base = static_cast<std::uint16_t>(part.vertices.size());
    part.vertices.push_back({a, n, 0, 0});
    part.vertices.push_back({b, n, 1, 0});
    part.vertices.push_back({c, n, 1, 1});
    part.vertices.push_back({d, n, 0, 1});
    for (int i : {0, 1, 2, 0, 2, 3})
        part.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// Same winding rule as addQuad. The first corner gets the middle of the texture and the other two
// get the ends of one edge, which suits a cap whose first corner is its centre.
void addTriangle(Part& part, V3 a, V3 b, V3 c)
{
    const V3 n = unit(cross(b - a, c - a));
    const auto base = static_cast<std::uint16_t>(part.vertices.size());
    part.vertices.push_back({a, n, 0.5, 0.5});
    part.vertices.push_back({b, n, 0, 0});
    part.vertices.push_back({c, n, 1, 0});
    for (int i : {0, 1, 2})
        part.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// lo must be below hi on every axis; swapped corners would turn the winding, and with it the
// normals, the wrong way.
void addBox(Part& part, V3 lo, V3 hi)
{
    // Corners 0 to 3 go round the bottom, counter-clockwise seen from above, and 4 to 7 lie
    // directly over them, so corner i + 4 is above corner i.
    const V3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    addQuad(part, p[0], p[3], p[2], p[1]); // bottom
    addQuad(part, p[4], p[5], p[6], p[7]); // top
    addQuad(part, p[0], p[1], p[5], p[4]); // front (-y)
    addQuad(part, p[2], p[3], p[7], p[6]); // back (+y)
    addQuad(part, p[1], p[2], p[6], p[5]); // right (+x)
    addQuad(part, p[3], p[0], p[4], p[7]); // left (-x)
}

// A round part about a vertical axis: a cylinder, a frustum or (top radius 0) a cone.
void addRound(Part& part, double cx, double cy, double r0, double r1, double z0, double z1, int sides = 16)
{
    for (int i = 0; i < sides; ++i) {
        // The two edges of side i. The last side ends at a full turn, which closes the shape on
        // the first side.
        const double a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides;
        const V3 b0{cx + r0 * std::cos(a0), cy + r0 * std::sin(a0), z0};
        const V3 b1{cx + r0 * std::cos(a1), cy + r0 * std::sin(a1), z0};
        const V3 t0{cx + r1 * std::cos(a0), cy + r1 * std::sin(a0), z1};
        const V3 t1{cx + r1 * std::cos(a1), cy + r1 * std::sin(a1), z1};
        // With a top radius of 0 both top corners fall on the axis, so the side becomes one
        // triangle and the top cap, which would have no area, is left out.
        if (r1 > 0) {
            addQuad(part, b0, b1, t1, t0);
            addTriangle(part, {cx, cy, z1}, t0, t1);
        } else {
            addTriangle(part, b0, b1, t0);
        }
        // The rim corners are passed in reverse so that the bottom cap faces down; it is added for
        // cones and cylinders alike.
        addTriangle(part, {cx, cy, z0}, b1, b0);
    }
}

struct ObjectDef {
    std::string id, category;
    // The shapes here use 2 for doors, windows and openings, 3 for lamps hung from the ceiling and
    // 0 for everything else. The value is copied to the table, and 2 is also required for a bay
    // picture.
    int constraint = 0;
    std::string en, fr;
    std::vector<Part> parts;
    // The leaves that swing open, each hinged at its outer edge; none for a bare opening.
    int leaves = 0;
};

// Collects one object's parts in drawing axes. box and round return the builder so that calls can
// be chained, and more parts can be added to a builder that a shape function has returned, as long
// as done() has not yet produced the final object.
class Builder {
public:
    Builder(std::string id, std::string category, int constraint, std::string en, std::string fr)
    {
        m_object.id = std::move(id);
        m_object.category = std::move(category);
        m_object.constraint = constraint;
        m_object.en = std::move(en);
        m_object.fr = std::move(fr);
    }
    Builder& box(const std::string& name, const std::string& material, V3 lo, V3 hi)
    {
        addBox(part(name, material), lo, hi);
        return *this;
    }
    Builder& round(const std::string& name, const std::string& material, double cx, double cy, double r0, double r1,
                   double z0, double z1)
    {
        addRound(part(name, material), cx, cy, r0, r1, z0, z1);
        return *this;
    }
    // Drawn facing -y with the width along x; a model file holds it in the object's own axes,
    // as placed objects and walls read them: width along y, front towards +x (a quarter turn).
    Builder& swinging(int leaves)
    {
        m_object.leaves = leaves;
        return *this;
    }
    ObjectDef done()
    {
        // Works on a copy, so the builder stays in drawing axes and a second call would not turn
        // the parts twice.
        ObjectDef out = m_object;
        for (Part& part : out.parts)
            for (Vertex& v : part.vertices) {
                // The turn is a pure rotation, so normals take the same formula as positions and
                // the winding of the triangles stays valid.
                v.position = toObjectAxes(v.position);
                v.normal = toObjectAxes(v.normal);
            }
        return out;
    }
    // A quarter turn counter-clockwise seen from above: the drawn front (0, -1, 0) becomes (1, 0,
    // 0), and the width axis (1, 0, 0) becomes (0, 1, 0). Public because the light and the icon's
    // view direction are also given in drawing axes and must be turned like the parts.
    static V3 toObjectAxes(V3 p) { return {-p.y, p.x, p.z}; }

private:
    Part& part(const std::string& name, const std::string& material)
    {
        // Shapes with the same name are merged into one part, which later becomes one mesh. The
        // material counts only when the part is created; a later call with the same name and
        // another material keeps the first one. Shapes that need different materials therefore
        // need different names.
        for (Part& p : m_object.parts)
            if (p.name == name)
                return p;
        m_object.parts.push_back({name, material, {}, {}});
        // The reference holds only until another part is added, as the vector may then move its
        // elements; box and round use it at once.
        return m_object.parts.back();
    }
    ObjectDef m_object;
};

// Colours of the shared materials (linear 0..1).
const std::map<std::string, V3>& palette()
{
    // Built on the first call and shared after that. A material used by any shape needs an entry
    // here, including "cut", because the cut volume's material is written to the library too.
    static const std::map<std::string, V3> colours = {
        {"wood", {0.62, 0.44, 0.28}},     {"wood_light", {0.80, 0.66, 0.48}}, {"white", {0.93, 0.93, 0.91}},
        {"glass", {0.62, 0.78, 0.88}},    {"metal", {0.55, 0.57, 0.60}},      {"fabric", {0.42, 0.46, 0.52}},
        {"fabric_warm", {0.72, 0.55, 0.42}}, {"ceramic", {0.96, 0.96, 0.97}}, {"black", {0.14, 0.14, 0.15}},
        {"leaf", {0.30, 0.52, 0.24}},     {"bark", {0.40, 0.28, 0.18}},       {"cushion", {0.86, 0.82, 0.74}},
        {"lamp", {1.00, 0.94, 0.74}},     {"stone", {0.70, 0.68, 0.64}},      {"canvas", {0.88, 0.36, 0.30}},
        {"cut", {1.0, 0.0, 1.0}}};
    return colours;
}

// A door leaf of width w, height h in a wall, its cut volume through any wall up to 60 cm.
Builder door(const std::string& id, const std::string& en, const std::string& fr, double w, double h,
             const std::string& leafMaterial, bool glazed, int leaves)
{
    Builder b(id, "Portes", 2, en, fr);
    // The frame lies outside the width w and above the height h, so w and h are the clear opening.
    // A door with w = 0.83 measures 0.95 over its frame.
    const double f = 0.06, d = 0.08;
    b.box("frame", "white", {-w / 2 - f, -d / 2, 0}, {-w / 2, d / 2, h + f})
        .box("frame", "white", {w / 2, -d / 2, 0}, {w / 2 + f, d / 2, h + f})
        .box("frame", "white", {-w / 2, -d / 2, h}, {w / 2, d / 2, h + f});
    const double leaf = w / leaves;
    for (int i = 0; i < leaves; ++i) {
        const double x0 = -w / 2 + i * leaf, x1 = x0 + leaf;
        // A glazed leaf is two rails 0.12 high and two stiles 0.1 wide around a thinner pane; the
        // stiles stop at the rails so that the boxes do not overlap.
        if (glazed) {
            b.box("leaf", leafMaterial, {x0, -0.02, 0}, {x1, 0.02, 0.12})
                .box("leaf", leafMaterial, {x0, -0.02, h - 0.12}, {x1, 0.02, h})
                .box("leaf", leafMaterial, {x0, -0.02, 0.12}, {x0 + 0.1, 0.02, h - 0.12})
                .box("leaf", leafMaterial, {x1 - 0.1, -0.02, 0.12}, {x1, 0.02, h - 0.12})
                .box("glass", "glass", {x0 + 0.1, -0.005, 0.12}, {x1 - 0.1, 0.005, h - 0.12});
        } else {
            b.box("leaf", leafMaterial, {x0, -0.02, 0}, {x1, 0.02, h});
        }
        // Even leaves have the handle near their right edge and odd ones near their left, so a
        // pair meets in the middle. For w = 1.4 with two leaves the joint is at x = 0, and hx is
        // -0.08 and then 0.08. A single leaf has it on the right.
        const double hx = i % 2 ? x0 + 0.08 : x1 - 0.08;
        b.box("handle", "metal", {hx - 0.06, -0.07, 1.0}, {hx + 0.02, 0.07, 1.03});
    }
    // As wide and high as the frame, so that the frame sits in the hole, and 0.3 deep to each side
    // of the wall's middle, which gives the 60 cm.
    b.box("b_o", "cut", {-w / 2 - f, -0.3, 0}, {w / 2 + f, 0.3, h + f});
    b.swinging(leaves);
    return b;
}

// A window of width w and height h whose frame starts at the model's floor (the sill height
// is the placement's altitude).
Builder window(const std::string& id, const std::string& en, const std::string& fr, double w, double h, int leaves)
{
    Builder b(id, "Fenetres", 2, en, fr);
    const double f = 0.06, d = 0.1;
    // Unlike a door's, this frame lies inside w and h, so the cut volume below is exactly w by h.
    b.box("frame", "white", {-w / 2, -d / 2, 0}, {w / 2, d / 2, f})
        .box("frame", "white", {-w / 2, -d / 2, h - f}, {w / 2, d / 2, h})
        .box("frame", "white", {-w / 2, -d / 2, f}, {-w / 2 + f, d / 2, h - f})
        .box("frame", "white", {w / 2 - f, -d / 2, f}, {w / 2, d / 2, h - f});
    const double leaf = (w - 2 * f) / leaves;
    // Starts at 1 so that posts stand only between leaves. With w = 1.8 and three leaves, each is
    // (1.8 - 0.12) / 3 = 0.56 wide and the posts are centred at x = -0.28 and 0.28; one leaf gives
    // no post.
    for (int i = 1; i < leaves; ++i) {
        const double x = -w / 2 + f + i * leaf;
        b.box("frame", "white", {x - f / 2, -d / 2, f}, {x + f / 2, d / 2, h - f});
    }
    // One pane runs behind all the posts. The sill reaches below z = 0 and out to y = -0.2 on the
    // front, so the window's visible box is larger than its frame.
    b.box("glass", "glass", {-w / 2 + f, -0.005, f}, {w / 2 - f, 0.005, h - f})
        .box("sill", "stone", {-w / 2 - 0.03, -0.2, -0.04}, {w / 2 + 0.03, 0.02, 0})
        .box("b_o", "cut", {-w / 2, -0.3, 0}, {w / 2, 0.3, h});
    b.swinging(leaves);
    return b;
}

// The lining covers the top and sides just outside the clear opening, with none at the bottom. z0
// lifts the whole opening: the hatch runs from 0.9 to 1.5. swinging() is not called, so leaves
// stays 0 and no bay picture is written.
Builder opening(const std::string& id, const std::string& en, const std::string& fr, double w, double z0, double h)
{
    Builder b(id, "Ouvertures", 2, en, fr);
    b.box("lining", "white", {-w / 2 - 0.02, -0.1, z0 + h}, {w / 2 + 0.02, 0.1, z0 + h + 0.02})
        .box("lining", "white", {-w / 2 - 0.02, -0.1, z0}, {-w / 2, 0.1, z0 + h})
        .box("lining", "white", {w / 2, -0.1, z0}, {w / 2 + 0.02, 0.1, z0 + h})
        .box("b_o", "cut", {-w / 2, -0.3, z0}, {w / 2, 0.3, z0 + h});
    return b;
}

Builder legs(Builder b, const std::string& material, double w, double d, double h, double t)
{
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0}) {
            const double x = sx * (w / 2 - t), y = sy * (d / 2 - t);
            b.box("legs", material, {x - t / 2, y - t / 2, 0}, {x + t / 2, y + t / 2, h});
        }
    return b;
}

Builder sofa(const std::string& id, const std::string& en, const std::string& fr, double w)
{
    Builder b(id, "Salon", 0, en, fr);
    const double d = 0.9;
    b.box("base", "fabric", {-w / 2, -d / 2, 0.08}, {w / 2, d / 2, 0.42})
        .box("back", "fabric", {-w / 2, d / 2 - 0.2, 0.42}, {w / 2, d / 2, 0.85})
        .box("arms", "fabric", {-w / 2, -d / 2, 0.42}, {-w / 2 + 0.18, d / 2 - 0.2, 0.62})
        .box("arms", "fabric", {w / 2 - 0.18, -d / 2, 0.42}, {w / 2, d / 2 - 0.2, 0.62})
        .box("feet", "black", {-w / 2 + 0.05, -d / 2 + 0.05, 0}, {-w / 2 + 0.1, -d / 2 + 0.1, 0.08})
        .box("feet", "black", {w / 2 - 0.1, -d / 2 + 0.05, 0}, {w / 2 - 0.05, -d / 2 + 0.1, 0.08})
        .box("feet", "black", {-w / 2 + 0.05, d / 2 - 0.1, 0}, {-w / 2 + 0.1, d / 2 - 0.05, 0.08})
        .box("feet", "black", {w / 2 - 0.1, d / 2 - 0.1, 0}, {w / 2 - 0.05, d / 2 - 0.05, 0.08});
    // The width between the two 0.18 arms is divided into seats of about 0.6, rounded to the
    // nearest whole number. For w = 2.1 that is 1.74 / 0.6 = 2.9, so 3; for 1.6 it is 2, and for
    // 0.85 it is 1. The minimum of 1 keeps the division below valid for a narrow seat.
    const int seats = std::max(1, static_cast<int>((w - 0.36) / 0.6 + 0.5));
    const double seat = (w - 0.36) / seats;
    for (int i = 0; i < seats; ++i) {
        const double x0 = -w / 2 + 0.18 + i * seat;
        b.box("cushions", "cushion", {x0 + 0.01, -d / 2 + 0.02, 0.42}, {x0 + seat - 0.01, d / 2 - 0.2, 0.52});
    }
    return b;
}

Builder table(const std::string& id, const std::string& category, const std::string& en, const std::string& fr,
              double w, double d, double h, const std::string& top, const std::string& leg)
{
    // The legs stop 0.04 short of h, at the underside of the top, so h is the finished height.
    Builder b = legs(Builder(id, category, 0, en, fr), leg, w, d, h - 0.04, 0.05);
    b.box("top", top, {-w / 2, -d / 2, h - 0.04}, {w / 2, d / 2, h});
    return b;
}

Builder cabinet(const std::string& id, const std::string& category, const std::string& en, const std::string& fr,
                double w, double d, double h, const std::string& body, const std::string& front, int doors)
{
    Builder b(id, category, 0, en, fr);
    // The body starts 0.02 behind the front so that the doors fill that gap and the depth without
    // handles is exactly d. The handles stand out another 0.03, which does count in the object's
    // box.
    b.box("body", body, {-w / 2, -d / 2 + 0.02, 0}, {w / 2, d / 2, h});
    const double door = w / doors;
    for (int i = 0; i < doors; ++i) {
        const double x0 = -w / 2 + i * door;
        b.box("doors", front, {x0 + 0.005, -d / 2, 0.02}, {x0 + door - 0.005, -d / 2 + 0.02, h - 0.01});
        // As with door leaves, neighbouring handles face each other in pairs; with three doors the
        // last one has its handle on the right.
        const double hx = i % 2 ? x0 + 0.05 : x0 + door - 0.05;
        b.box("handles", "metal", {hx - 0.01, -d / 2 - 0.03, h * 0.45}, {hx + 0.01, -d / 2, h * 0.6});
    }
    return b;
}

Builder bed(const std::string& id, const std::string& en, const std::string& fr, double w)
{
    Builder b(id, "Chambre", 0, en, fr);
    const double l = 2.0;
    b.box("frame", "wood", {-w / 2, -l / 2, 0.1}, {w / 2, l / 2, 0.3})
        .box("headboard", "wood", {-w / 2, l / 2 - 0.06, 0}, {w / 2, l / 2, 1.0})
        .box("mattress", "white", {-w / 2 + 0.03, -l / 2 + 0.03, 0.3}, {w / 2 - 0.03, l / 2 - 0.06, 0.5})
        .box("duvet", "fabric_warm", {-w / 2 + 0.01, -l / 2 + 0.01, 0.45}, {w / 2 - 0.01, l / 2 - 0.5, 0.55});
    // A bed wider than 1.2 gets two pillows. For w = 1.6 the pitch is 1.44 / 2 = 0.72 and each
    // pillow is 0.68 wide, which leaves a gap of 0.04.
    const int pillows = w > 1.2 ? 2 : 1;
    for (int i = 0; i < pillows; ++i) {
        const double x0 = -w / 2 + 0.08 + i * (w - 0.16) / pillows;
        b.box("pillows", "cushion", {x0, l / 2 - 0.45, 0.5}, {x0 + (w - 0.16) / pillows - 0.04, l / 2 - 0.1, 0.62});
    }
    // The legs fill the 0.1 between the floor and the frame, whose underside is at z = 0.1.
    return legs(std::move(b), "wood", w, l, 0.1, 0.06);
}

Builder stairs(const std::string& id, const std::string& en, const std::string& fr, int steps, bool landing)
{
    Builder b(id, "Escaliers", 0, en, fr);
    // The flight always climbs 2.7 in total, so more steps mean lower ones: 15 steps give a rise
    // of 0.18 each, and the top of the last one is at 2.7.
    const double w = 0.9, rise = 2.7 / steps, run = 0.26;
    double y = 0;
    for (int i = 0; i < steps; ++i) {
        const double z = (i + 1) * rise;
        // The landing takes the place of the middle step. With 16 steps that is i = 8, after 8
        // treads, so it starts at y = 2.08 with its top at 9 x 0.16875 = 1.51875. It is two
        // flights wide, to carry the return flight beside the first.
        if (landing && i == steps / 2) {
            b.box("landing", "wood", {-w / 2, y, z - 0.05}, {w / 2 + w, y + w, z});
            // The rest climbs beside the first flight, back the other way.
            for (int j = i + 1; j < steps; ++j) {
                // The return flight goes on counting j, so the heights continue without a jump,
                // while y runs back from the landing's near edge. With 16 steps, j = 9 starts at y
                // = 2.08 and j = 15 ends at y = 0.26 with its top at 2.7.
                const double zz = (j + 1) * rise, yy = y - (j - i - 1) * run;
                b.box("steps", "wood", {w / 2, yy - run, zz - 0.05}, {w / 2 + w, yy, zz});
            }
            break;
        }
        b.box("steps", "wood", {-w / 2, y, z - 0.05}, {w / 2, y + run, z});
        y += run;
    }
    // y now holds the length of the first flight only, since the loop leaves it alone at the
    // landing: 15 x 0.26 = 3.9 for the straight stairs and 2.08 for those with a landing. The
    // height is scaled down to 1.485 for the latter.
    b.box("stringer", "white", {-w / 2 - 0.04, 0, 0}, {-w / 2, y, 2.7 * (landing ? 0.55 : 1.0)});
    return b;
}

Builder spiralStairs()
{
    Builder b("stairs_spiral", "Escaliers", 0, "Spiral stairs", "Escalier en colimaçon");
    b.round("post", "metal", 0, 0, 0.06, 0.06, 0, 2.9);
    const int steps = 14;
    for (int i = 0; i < steps; ++i) {
        // Twelve steps make a full turn, so the last two of the 14 lie above the first two, about
        // 2.31 higher. The treads are squares aligned with the axes; only their centres go round
        // the post.
        const double a = 2 * kPi * i / 12.0, z = (i + 1) * 2.7 / steps;
        const V3 c{std::cos(a) * 0.45, std::sin(a) * 0.45, 0};
        b.box("steps", "wood", {c.x - 0.28, c.y - 0.28, z - 0.04}, {c.x + 0.28, c.y + 0.28, z});
    }
    return b;
}

Builder lamp(const std::string& id, const std::string& en, const std::string& fr, int constraint, double height,
             double shade)
{
    Builder b(id, "Luminaires", constraint, en, fr);
    if (constraint == 3) {
        // Hung from the ceiling: the model's top is the ceiling.
        b.round("rod", "metal", 0, 0, 0.01, 0.01, -height, 0)
            .round("canopy", "white", 0, 0, 0.06, 0.06, -0.03, 0)
            .round("shade", "lamp", 0, 0, shade, shade * 0.4, -height - 0.25, -height);
    } else {
        // The stem ends 0.05 inside the shade, which begins at height - 0.25, so no gap shows
        // between them.
        b.round("base", "metal", 0, 0, shade * 0.6, shade * 0.5, 0, 0.03)
            .round("stem", "metal", 0, 0, 0.012, 0.012, 0.03, height - 0.2)
            .round("shade", "lamp", 0, 0, shade, shade * 0.7, height - 0.25, height);
    }
    return b;
}

std::vector<ObjectDef> objects()
{
    // The order matters: writeObjects stores each object's position in the table, so an entry
    // inserted in the middle renumbers those after it. The ids name the output files and are what
    // objectBox searches for, so they must be unique.
    std::vector<ObjectDef> list;
    // Calls done() last, so the extra boxes and rounds chained in the list below are still given
    // in drawing axes, with the back at +y.
    auto add = [&](Builder b) { list.push_back(b.done()); };
    add(door("door_single", "Single door", "Porte simple", 0.83, 2.04, "white", false, 1));
    add(door("door_double", "Double door", "Porte double", 1.4, 2.04, "white", false, 2));
    add(door("door_glazed", "Glazed door", "Porte vitrée", 0.83, 2.04, "wood_light", true, 1));
    add(door("door_entrance", "Front door", "Porte d'entrée", 0.93, 2.15, "wood", false, 1));
    add(door("door_french", "French window", "Porte-fenêtre", 1.2, 2.15, "white", true, 2));
    add(window("window_single", "Casement window", "Fenêtre à un vantail", 0.6, 1.0, 1));
    add(window("window_double", "Double casement window", "Fenêtre à deux vantaux", 1.2, 1.25, 2));
    add(window("window_triple", "Triple window", "Fenêtre à trois vantaux", 1.8, 1.25, 3));
    add(window("window_picture", "Picture window", "Baie vitrée", 2.4, 2.0, 2));
    add(window("window_small", "Small window", "Petite fenêtre", 0.45, 0.6, 1));
    add(opening("opening_passage", "Passage", "Passage", 0.9, 0, 2.1));
    add(opening("opening_wide", "Wide opening", "Grande ouverture", 2.0, 0, 2.2));
    add(opening("opening_hatch", "Serving hatch", "Passe-plat", 1.0, 0.9, 0.6));
    add(stairs("stairs_straight", "Straight stairs", "Escalier droit", 15, false));
    add(stairs("stairs_landing", "Stairs with landing", "Escalier avec palier", 16, true));
    add(spiralStairs());
    add(sofa("sofa_three", "Three-seat sofa", "Canapé trois places", 2.1));
    add(sofa("sofa_two", "Two-seat sofa", "Canapé deux places", 1.6));
    add(sofa("armchair", "Armchair", "Fauteuil", 0.85));
    add(table("coffee_table", "Salon", "Coffee table", "Table basse", 1.1, 0.6, 0.42, "wood", "black"));
    add(cabinet("tv_unit", "Salon", "TV unit", "Meuble TV", 1.6, 0.42, 0.5, "white", "wood_light", 3));
    add(cabinet("bookcase", "Salon", "Bookcase", "Bibliothèque", 0.9, 0.32, 2.0, "wood_light", "wood_light", 2));
    add(bed("bed_double", "Double bed", "Lit double", 1.6));
    add(bed("bed_single", "Single bed", "Lit simple", 0.9));
    add(cabinet("wardrobe", "Chambre", "Wardrobe", "Armoire", 1.2, 0.6, 2.1, "white", "white", 2));
    add(cabinet("nightstand", "Chambre", "Bedside table", "Table de chevet", 0.45, 0.4, 0.5, "wood", "wood", 1));
    add(table("desk", "Chambre", "Desk", "Bureau", 1.2, 0.6, 0.75, "wood_light", "metal"));
    add(cabinet("kitchen_base", "Cuisine", "Base cabinet", "Meuble bas", 0.6, 0.6, 0.9, "white", "white", 1));
    add(cabinet("kitchen_sink", "Cuisine", "Sink unit", "Meuble évier", 1.2, 0.6, 0.9, "white", "white", 2)
            .box("basin", "metal", {-0.4, -0.25, 0.9}, {0.4, 0.25, 0.92})
            .round("tap", "metal", 0, 0.22, 0.015, 0.015, 0.92, 1.2));
    add(cabinet("fridge", "Cuisine", "Fridge", "Réfrigérateur", 0.6, 0.65, 1.85, "white", "white", 1));
    add(cabinet("cooker", "Cuisine", "Cooker", "Cuisinière", 0.6, 0.6, 0.9, "metal", "black", 1)
            .round("hobs", "black", -0.14, -0.12, 0.09, 0.09, 0.9, 0.91)
            .round("hobs", "black", 0.14, -0.12, 0.09, 0.09, 0.9, 0.91)
            .round("hobs", "black", -0.14, 0.14, 0.09, 0.09, 0.9, 0.91)
            .round("hobs", "black", 0.14, 0.14, 0.09, 0.09, 0.9, 0.91));
    add(table("dining_table", "Cuisine", "Dining table", "Table à manger", 1.6, 0.9, 0.75, "wood", "wood"));
    // A chair is a small table whose top serves as the seat, with a back standing on its rear
    // edge.
    add(table("chair", "Cuisine", "Chair", "Chaise", 0.45, 0.45, 0.46, "wood", "wood")
            .box("back", "wood", {-0.225, 0.19, 0.46}, {0.225, 0.225, 0.9}));
    // Four walls and a floor instead of one block, so that the tub is hollow when seen from above.
    add(Builder("bathtub", "SalleDeBain", 0, "Bathtub", "Baignoire")
            .box("tub", "ceramic", {-0.85, -0.375, 0}, {0.85, -0.325, 0.55})
            .box("tub", "ceramic", {-0.85, 0.325, 0}, {0.85, 0.375, 0.55})
            .box("tub", "ceramic", {-0.85, -0.325, 0}, {-0.8, 0.325, 0.55})
            .box("tub", "ceramic", {0.8, -0.325, 0}, {0.85, 0.325, 0.55})
            .box("tub", "ceramic", {-0.8, -0.325, 0}, {0.8, 0.325, 0.1}));
    add(Builder("shower", "SalleDeBain", 0, "Shower", "Douche")
            .box("tray", "ceramic", {-0.45, -0.45, 0}, {0.45, 0.45, 0.05})
            .box("screen", "glass", {-0.45, -0.46, 0.05}, {0.45, -0.45, 2.0})
            .round("head", "metal", 0, 0.4, 0.01, 0.01, 0.05, 2.0));
    add(Builder("washbasin", "SalleDeBain", 0, "Washbasin", "Lavabo")
            .box("cabinet", "wood_light", {-0.35, -0.22, 0.4}, {0.35, 0.22, 0.82})
            .box("basin", "ceramic", {-0.3, -0.2, 0.82}, {0.3, 0.2, 0.87})
            .round("tap", "metal", 0, 0.16, 0.015, 0.015, 0.87, 1.0)
            .box("mirror", "glass", {-0.3, 0.2, 1.1}, {0.3, 0.22, 1.8}));
    add(Builder("toilet", "SalleDeBain", 0, "Toilet", "WC")
            .box("cistern", "ceramic", {-0.19, 0.2, 0.4}, {0.19, 0.35, 0.8})
            .round("bowl", "ceramic", 0, -0.05, 0.16, 0.2, 0, 0.4)
            .round("seat", "white", 0, -0.05, 0.2, 0.2, 0.4, 0.43));
    add(lamp("ceiling_lamp", "Ceiling lamp", "Plafonnier", 3, 0.05, 0.2));
    add(lamp("pendant_lamp", "Pendant lamp", "Suspension", 3, 0.7, 0.25));
    add(lamp("floor_lamp", "Floor lamp", "Lampadaire", 0, 1.6, 0.22));
    add(lamp("table_lamp", "Table lamp", "Lampe de table", 0, 0.5, 0.14));
    add(Builder("tree", "Exterieur", 0, "Tree", "Arbre")
            .round("trunk", "bark", 0, 0, 0.15, 0.1, 0, 2.0)
            .round("crown", "leaf", 0, 0, 1.4, 0.0, 1.5, 5.0));
    // Both rounds share the name "foliage" and so form one part: a frustum with a cone on top that
    // starts at the same radius, 0.3.
    add(Builder("shrub", "Exterieur", 0, "Shrub", "Arbuste")
            .round("foliage", "leaf", 0, 0, 0.45, 0.3, 0, 0.9)
            .round("foliage", "leaf", 0, 0, 0.3, 0.0, 0.9, 1.1));
    add(table("garden_table", "Exterieur", "Garden table", "Table de jardin", 1.4, 0.8, 0.74, "wood_light", "metal"));
    add(Builder("garden_bench", "Exterieur", 0, "Garden bench", "Banc de jardin")
            .box("seat", "wood", {-0.75, -0.22, 0.42}, {0.75, 0.22, 0.46})
            .box("back", "wood", {-0.75, 0.18, 0.5}, {0.75, 0.22, 0.85})
            .box("legs", "metal", {-0.72, -0.2, 0}, {-0.68, 0.2, 0.42})
            .box("legs", "metal", {0.68, -0.2, 0}, {0.72, 0.2, 0.42}));
    add(Builder("parasol", "Exterieur", 0, "Parasol", "Parasol")
            .round("base", "stone", 0, 0, 0.25, 0.25, 0, 0.08)
            .round("pole", "metal", 0, 0, 0.02, 0.02, 0.08, 2.4)
            .round("canopy", "canvas", 0, 0, 1.4, 0.05, 1.95, 2.4));
    return list;
}

// ---- Model files ----------------------------------------------------------------------------

void setVector(proto::math::Vector3f* out, V3 v)
{
    out->set_x(static_cast<float>(v.x));
    out->set_y(static_cast<float>(v.y));
    out->set_z(static_cast<float>(v.z));
}

// Only ever grows the given box, so calls can be chained over several parts. The caller must start
// with lo at kBig and hi at -kBig; a box started at zero would wrongly include the origin. No
// vertices leave the box as it was.
void bounds(const std::vector<Vertex>& vertices, V3& lo, V3& hi)
{
    for (const Vertex& v : vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
}

constexpr double kBig = std::numeric_limits<double>::max();

std::string vertexBytes(const std::vector<Vertex>& vertices, const engine3D::VertexFormat& format)
{
    // One interleaved record of stride() bytes per vertex, zeroed first so that any padding has a
    // fixed value.
    std::string bytes(vertices.size() * format.stride(), '\0');
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        char* at = &bytes[i * format.stride()];
        for (const auto& [bit, layout] : format.attributes()) {
            const Vertex& v = vertices[i];
            if (layout.type == engine3D::VAT_BYTE3) {
                // A normal component of 1 becomes 127 and one of 0.707 becomes 90. A fourth zero
                // byte fills the attribute up to four bytes.
                const signed char n[4] = {static_cast<signed char>(std::lround(v.normal.x * 127)),
                                          static_cast<signed char>(std::lround(v.normal.y * 127)),
                                          static_cast<signed char>(std::lround(v.normal.z * 127)), 0};
                std::memcpy(at + layout.offset, n, 4);
                continue;
            }
            float f[3] = {static_cast<float>(v.position.x), static_cast<float>(v.position.y),
                          static_cast<float>(v.position.z)};
            // Any attribute that is neither a byte normal nor the texture coordinate gets the
            // position, so adding one to the mask in writeModel needs a branch here. f holds three
            // floats, which is the most that the copy below may take.
            if (bit == engine3D::VA_TEXCOORD0) {
                f[0] = static_cast<float>(v.u);
                f[1] = static_cast<float>(v.v);
            }
            std::memcpy(at + layout.offset, f, sizeof(float) * static_cast<std::size_t>(engine3D::VertexFormat::typeComponents(layout.type)));
        }
    }
    return bytes;
}

bool writeBytes(const QString& path, const std::string& bytes)
{
    // The folder is created on demand, and an existing file is replaced. A short write counts as
    // failure.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// Each material slot of the model and the parts it covers, as the joined-material table reads
// them: our parts are named for what they are, the slots for their materials.
void addJoinedRows(const ObjectDef& object, utilities::CsvTable& joined)
{
    // A vector of pairs rather than a map, so that slots keep the order in which the object first
    // uses them.
    std::vector<std::pair<std::string, std::vector<std::string>>> bySlot;
    for (const Part& part : object.parts) {
        if (part.name == "b_o")
            continue;
        auto slot = std::find_if(bySlot.begin(), bySlot.end(), [&](const auto& s) { return s.first == part.material; });
        if (slot == bySlot.end())
            slot = bySlot.insert(bySlot.end(), {part.material, {}});
        // insert may move the vector's storage, which is why slot was set again from its result
        // before this use.
        slot->second.push_back(part.name);
    }
    for (const auto& [slot, parts] : bySlot) {
        // Rows differ in length. The single door gives "door_single, white, frame, leaf" and then
        // "door_single, metal, handle".
        std::vector<std::string> row = {object.id, slot};
        row.insert(row.end(), parts.begin(), parts.end());
        joined.push_back(row);
    }
}

bool writeModel(const ObjectDef& object, const QString& folder)
{
    const engine3D::VertexFormat* format =
        engine3D::VertexFormat::get(engine3D::VAM_POSITION3D | engine3D::VAM_NORMAL | engine3D::VAM_TEXCOORD0);
    proto::engine3D::Model model;
    V3 lo{kBig, kBig, kBig}, hi{-kBig, -kBig, -kBig};
    proto::engine3D::MaterialsLibrary library;
    library.set_name(object.id);
    std::map<std::string, bool> written;
    for (const Part& part : object.parts) {
        proto::engine3D::Mesh* mesh = model.add_meshes();
        mesh->set_name(part.name);
        proto::engine3D::SubMesh* sub = mesh->add_sub_meshes();
        sub->set_name(part.name);
        sub->set_default_material(part.material);
        proto::engine3D::VertexData* data = sub->mutable_vertexdata();
        V3 plo{kBig, kBig, kBig}, phi{-kBig, -kBig, -kBig};
        bounds(part.vertices, plo, phi);
        // The model's overall box leaves out the cut volume, although that part keeps its own mesh
        // and box. objectBox, by contrast, includes it.
        if (part.name != "b_o")
            bounds(part.vertices, lo, hi);
        setVector(data->mutable_aabb()->mutable_minimum(), plo);
        setVector(data->mutable_aabb()->mutable_maximum(), phi);
        data->set_layout_attributes_mask(static_cast<std::int32_t>(format->mask()));
        data->set_vertex_buffer(vertexBytes(part.vertices, *format));
        // The size is in bytes, two for each 16-bit index.
        data->set_indice_buffer(reinterpret_cast<const char*>(part.indices.data()), part.indices.size() * 2);
        data->set_gl_vertex_mode(kTriangles);
        data->set_auto_uniform_flags(0);
        data->set_vertex_buffer_shared(false);
        // The lookup inserts false the first time, so each material enters the library once
        // however many parts share it.
        if (written[part.material])
            continue;
        written[part.material] = true;
        proto::engine3D::Material* material = library.add_materials();
        material->set_name(part.material);
        proto::engine3D::Pass* pass = material->add_passes();
        const V3 c = palette().at(part.material);
        proto::math::Vector4f* diffuse = pass->mutable_diffuse_color();
        diffuse->set_x(static_cast<float>(c.x));
        diffuse->set_y(static_cast<float>(c.y));
        diffuse->set_z(static_cast<float>(c.z));
        diffuse->set_w(part.material == "glass" ? 0.35f : 1.0f);
        pass->set_shader_program_auto_selection_mask(30);
    }
    setVector(model.mutable_aabb()->mutable_minimum(), lo);
    setVector(model.mutable_aabb()->mutable_maximum(), hi);
    std::string bytes, libraryBytes;
    if (!model.SerializeToString(&bytes) || !library.SerializeToString(&libraryBytes))
        return false;
    // Only the model is packed; the library is written as plain serialised bytes. An empty result
    // from the packing counts as failure, and neither file is then written.
    const std::vector<unsigned char> packed =
        engine3D::TextureFile::makePackedFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const QString id = QString::fromStdString(object.id);
    return !packed.empty()
        && writeBytes(folder + "/" + id + ".mod", std::string(packed.begin(), packed.end()))
        && writeBytes(folder + "/" + id + ".matl", libraryBytes);
}

// ---- Pictures ---------------------------------------------------------------------------------

using toolraster::Raster;

QColor lit(const std::string& material, V3 normal, V3 light)
{
    const V3 c = palette().at(material);
    // A face turned away from the light keeps 0.45 of its colour and one facing it squarely gets
    // all of it: a white channel of 0.93 gives 107 and 237. light must already have unit length.
    const double k = 0.45 + 0.55 * std::max(0.0, dot(unit(normal), light));
    auto channel = [&](double v) { return std::max(0, std::min(255, static_cast<int>(v * k * 255 + 0.5))); };
    return QColor(channel(c.x), channel(c.y), channel(c.z), material == "glass" ? 170 : 255);
}

// Draws the visible parts seen along `forward`, with `right` and `up` spanning the picture.
QImage picture(const ObjectDef& object, V3 forward, V3 up, int width, int height, bool fitUniformly)
{
    forward = unit(forward);
    // up needs only to point roughly upwards, as it is recomputed square to the view, but it must
    // not be parallel to forward or right would be zero. For the plan, forward (0, 0, -1) and up
    // (1, 0, 0) give right (0, -1, 0), which puts +y on the left.
    const V3 right = unit(cross(forward, up));
    up = cross(right, forward);
    toolraster::View view;
    for (const Part& part : object.parts)
        if (part.name != "b_o")
            for (const Vertex& v : part.vertices)
                view.include(dot(v.position, right), dot(v.position, up));
    // The view must have seen every visible vertex before it is fitted, hence the separate first
    // pass. Icons keep their proportions and get a margin; plan pictures fill the image to its
    // edges so that they match the object's box.
    view.fit(width, height, fitUniformly ? 0.08 : 0.0, fitUniformly);
    // Points from the object towards the light: front, right and above in drawing axes, turned
    // because the parts already are.
    const V3 light = unit(Builder::toObjectAxes({0.4, -0.5, 0.75}));
    Raster raster(width, height);
    for (const Part& part : object.parts) {
        if (part.name == "b_o")
            continue;
        for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            toolraster::Point screen[3];
            for (int k = 0; k < 3; ++k) {
                const V3 p = part.vertices[part.indices[i + static_cast<std::size_t>(k)]].position;
                // The third value is the distance along the view direction, which grows away from
                // the viewer and serves as the depth.
                screen[k] = view.project(dot(p, right), dot(p, up), dot(p, forward));
            }
            // All three corners of a triangle carry the same normal, so the first one's is enough
            // for a flat colour.
            const V3 normal = part.vertices[part.indices[i]].normal;
            raster.triangle(screen[0], screen[1], screen[2], lit(part.material, normal, light));
        }
    }
    return raster.image(width, height);
}

bool writePicture(const QImage& image, const QString& path)
{
    // save returns false when Qt has no WebP writer, so that plugin must be available when the
    // tool runs.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "WEBP", 90);
}

} // namespace

std::vector<std::string> objectHeader()
{
    std::vector<std::string> header = {"id", "constraint", "category"};
    // Fills columns 3 to 21 with placeholder names. The 16 languages then take 22 to 37, which
    // makes 38 columns; the row size and the indices in writeObjects must change together with
    // this list.
    while (header.size() < 22)
        header.push_back("column" + std::to_string(header.size()));
    for (const char* code : {"en", "fr", "de", "it", "ja", "pt", "ru", "es", "ko", "nl", "zh-Hans", "sv", "nb", "fi",
                             "tr", "zh-Hant"})
        header.push_back(code);
    return header;
}

bool objectBox(const std::string& id, double lo[3], double hi[3])
{
    // Built once, on the first call, because making every shape for each lookup would be wasteful.
    static const std::vector<ObjectDef> list = objects();
    for (const ObjectDef& object : list) {
        if (object.id != id)
            continue;
        // The box of every mesh, the cut volume included, as the catalogue reads the model.
        V3 a{kBig, kBig, kBig}, b{-kBig, -kBig, -kBig};
        for (const Part& part : object.parts)
            bounds(part.vertices, a, b);
        // Written only when the id is found; otherwise the caller's arrays stay untouched and the
        // result is false. The single door gives x from -0.3 to 0.3, from the cut volume, y from
        // -0.475 to 0.475 and z from 0 to 2.1.
        lo[0] = a.x, lo[1] = a.y, lo[2] = a.z;
        hi[0] = b.x, hi[1] = b.y, hi[2] = b.z;
        return true;
    }
    return false;
}

bool writeObjects(const QString& out, utilities::CsvTable& table)
{
    bool ok = true;
    utilities::CsvTable joined;
    const std::vector<ObjectDef> list = objects();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ObjectDef& object = list[i];
        std::vector<std::string> row(38);
        row[0] = object.id;
        row[1] = std::to_string(object.constraint);
        row[2] = object.category;
        row[12] = std::to_string(i);
        row[21] = "0";
        // Every language starts with the English name, so no name is empty; column 23 is then
        // replaced with the French one.
        for (std::size_t n = 22; n < 38; ++n)
            row[n] = object.en;
        row[23] = object.fr;
        for (std::size_t n : {3u, 4u, 5u, 6u, 9u, 10u, 11u})
            row[n].clear();
        for (std::size_t n : {13u, 14u, 15u, 16u})
            row[n] = "0";
        table.push_back(row);

        const QString id = QString::fromStdString(object.id);
        // The call stands before "&& ok" here and below so that it always runs: one failed file
        // makes the result false but does not stop the others from being written.
        ok = writeModel(object, out + "/Database/Models") && ok;
        addJoinedRows(object, joined);
        // The viewer looks towards the back, to the left and down, so the icon shows the object
        // from its front right and from above.
        ok = writePicture(picture(object, Builder::toObjectAxes({-0.55, 1.0, -0.6}), {0, 0, 1}, kIconSide, kIconSide, true),
                          out + "/Database/Icon@2x/" + id + "_preview@2x.webp")
            && ok;
        V3 lo{kBig, kBig, kBig}, hi{-kBig, -kBig, -kBig};
        for (const Part& part : object.parts)
            if (part.name != "b_o")
                bounds(part.vertices, lo, hi);
        // Seen from above with the front (+x) at the top and +y to the left, as the plan lays
        // the picture on the object's box.
        const int w = std::max(8, static_cast<int>(std::lround((hi.y - lo.y) * kPlanPixelsPerMetre)));
        const int h = std::max(8, static_cast<int>(std::lround((hi.x - lo.x) * kPlanPixelsPerMetre)));
        const QImage top = picture(object, {0, 0, -1}, {1, 0, 0}, w, h, false);
        ok = writePicture(top, out + "/Database/Topview/" + id + "_top.webp") && ok;
        const QString bay = out + "/Database/Baystopview/" + id + "_bay.webp";
        // Only wall objects with leaves have a swing picture, drawn as wide as the plan picture.
        // For the others a file left by an earlier run is removed; the result is ignored, because
        // usually there is none to remove.
        if (object.constraint == 2 && object.leaves > 0)
            ok = writePicture(toolpictures::swingPicture(object.leaves, w), bay) && ok;
        else
            QFile::remove(bay);
    }
    // Written once after the loop, as it gathers the rows of all objects, and attempted even when
    // an earlier file failed.
    return utilities::writeCSV(joined, (out + "/Database/joinedMaterials.csv").toStdString()) && ok;
}

} // namespace catalogue
