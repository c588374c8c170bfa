/*
 * Writes a snapshot of printable rooms as one OBJ text file plus a material file. Each printable
 * room set is placed in a row along X, and its floors, walls and objects are turned one by one
 * into a block of welded vertices and triangles, which is then appended to the file as a named
 * object. Vertex and texture-coordinate bases run on through the whole file, because OBJ faces
 * number their corners across all objects. Textures are collected while blocks are built, so the
 * material file can only be written at the end. The per-run state lives in members that write
 * resets, so one writer handles one export at a time.
 */
#include "Engine3D/Print/PrintObjWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Engine3D/Print/PrintVertexMerge.h"
#include "Platform/FileHelper.h"
#include "Platform/Logger.h"

namespace engine3D {

namespace {

constexpr float kTexCoordLowest = -65536.0f;
constexpr float kTexCoordHighest = 65535.0f;
// A floor printed at 1/50 is cut to 0.1 under its top: the slab prints 1 mm thick.
constexpr float kLowestFloorAt50 = -0.1f;

// The negated comparison catches NaN as well as values that are too low; NaN is passed through
// unchanged. So -70000 becomes -65536 and 70000 becomes 65535.
float clampTexCoord(float v)
{
    if (!(v >= kTexCoordLowest))
        return v != v ? v : kTexCoordLowest;
    return v > kTexCoordHighest ? kTexCoordHighest : v;
}

// The largest 64-bit value has 20 digits, so the buffer is always long enough. std::to_chars
// ignores the locale, so no digit grouping can slip into a face index.
void appendInteger(std::string& out, std::uint64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Length of a well-formed UTF-8 sequence at `i` and its code point; 0 when broken.
std::size_t decodeUtf8(const std::string& s, std::size_t i, std::uint32_t& codePoint)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and spoil the mask
    // tests.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the string counts as broken, which also keeps the loop
    // below inside the string.
    if (i + length > s.size())
        return 0;
    // Each continuation byte adds six bits: for C3 A9 the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3Fu);
    }
    // Smallest code point allowed for each length. It rejects overlong forms such as C0 AF, which
    // decodes to 0x2F in two bytes; surrogates and values beyond the Unicode range are refused
    // too.
    static const std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Covers ASCII and Unicode spaces, line separators, control characters and zero-width marks, since
// OBJ readers split lines and fields at white space.
bool isBlankOrControl(std::uint32_t c)
{
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0))
        return true;
    switch (c) {
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200B;
    }
}

} // namespace

// Both callbacks may be empty; they are tested before each call.
PrintObjWriter::PrintObjWriter(std::function<void(float)> progress, std::function<bool()> cancelled)
    : m_progress(std::move(progress)), m_cancelled(std::move(cancelled))
{
}

// Keeps an object name on one line and in one field: blanks, control characters and '#', which
// starts a comment in OBJ, become underscores. "Living Room #2" turns into "Living_Room__2". Other
// characters keep their original bytes.
std::string PrintObjWriter::cleanName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t c = 0;
        const std::size_t length = decodeUtf8(name, i, c);
        if (length == 0) {
            // Only one byte is skipped, so decoding picks up again at the next valid character;
            // each broken byte gives its own underscore.
            out += '_';
            ++i;
            continue;
        }
        if (c == '#' || isBlankOrControl(c))
            out += '_';
        else
            out.append(name, i, length);
        i += length;
    }
    return out;
}

// Six significant digits with a point as decimal separator whatever the locale, as OBJ requires.
// 0.5 stays 0.5, while 1234567 becomes 1.23457e+06.
void PrintObjWriter::appendNumber(std::string& out, float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

// The map key serves as both the material name and the file name under textures/. It is the same
// part texture name that the usemtl lines use, so the two files match.
std::string PrintObjWriter::mtlText(const TextureMap& textures)
{
    std::string text = kMtlHeader;
    for (const auto& entry : textures)
        text += "newmtl " + entry.first + "\nillum 1\nmap_Kd textures/" + entry.first + "\n\n";
    return text;
}

// Fills kept with the input vertices that survive, in output order, and remap with the output
// index of each input vertex. Null texture coordinates make position the only criterion.
void PrintObjWriter::merge(const std::vector<math::Vector3f>& positions,
                           const std::vector<math::Vector2f>* texCoords, std::vector<std::uint32_t>& remap,
                           std::vector<std::uint32_t>& kept) const
{
    if (m_mergeSearch == EMergeSearch::Pairwise)
        PrintVertexMerge::mergePairwise(positions, texCoords, remap, kept);
    else
        PrintVertexMerge::mergeGrid(positions, texCoords, remap, kept);
}

PrintObjWriter::EResult PrintObjWriter::write(const std::string& folder, const ModelSnapshot& snapshot)
{
    m_textures.clear();
    m_vertexBase = 0;
    m_texBase = 0;
    m_writeFailed = false;
    m_badIndexLogged = false;
    // The folder is joined as it stands, so it must end with a separator.
    const std::string objPath = folder + "export.obj";
    m_file = std::fopen(objPath.c_str(), "wb");
    DMV_CHECK(m_file, EResult::Failed,
              "Can't open \"%s\" for writing: %s", objPath.c_str(), std::strerror(errno));
    m_writeFailed = std::fputs(kObjHeader, m_file) < 0;
    float xOffset = 0.0f;
    // Rooms share 66 points on top of this start, so the last one ends at 99. With four rooms the
    // steps are 49.5, 66, 82.5 and 99.
    float progress = 33.0f;
    bool cancelled = false;
    const std::uint64_t rooms = roomsWritten(snapshot);
    for (const PrintRoomSet& set : snapshot.roomSets) {
        if (!writeRoomSet(set, snapshot.scaleIndex, xOffset, progress, rooms) ||
            (m_cancelled && m_cancelled())) {
            cancelled = true;
            break;
        }
        if (m_writeFailed)
            break;
    }
    // Closing flushes buffered text, so a full disk may show up only here. This point is reached
    // after a cancel or a failed write as well, and a write failure takes precedence over a cancel
    // in the result.
    if (std::fclose(m_file) != 0)
        m_writeFailed = true;
    m_file = nullptr;
    if (m_writeFailed) {
        LOG_ERROR("Can't write the model \"%s\"", objPath.c_str());
        return EResult::Failed;
    }
    // A cancelled run ends before the material file is written, and export.obj stays as far as it
    // got.
    if (cancelled)
        return EResult::Cancelled;
    // The default material is always defined in the material file, even if no part named it.
    if (m_textures.find(PrintableObjExporter::kDefaultMaterial) == m_textures.end()) {
        PrintableObjExporter::PrintTexture fallback;
        fallback.source = PrintableObjExporter::kDefaultMaterial;
        fallback.r = fallback.g = fallback.b = -2.0f;
        m_textures[PrintableObjExporter::kDefaultMaterial] = fallback;
    }
    if (!platform::FileHelper::writeFile(folder + "export.obj.mtl", mtlText(m_textures)))
        return EResult::Failed;
    return EResult::Written;
}

// Scale index 0 needs only the 1/100 flag; the other scale needs both flags. A room also needs at
// least one part with vertices, or it would have no floor block.
bool PrintObjWriter::writesRoom(const PrintableObjExporter::PrintRoom& room, int scaleIndex)
{
    if (room.isExcluded || !room.printableAloneAt100 || !(room.printableAloneAt50 || scaleIndex == 0))
        return false;
    return std::any_of(room.parts.begin(), room.parts.end(),
                       [](const PrintPart& part) { return !part.positions.empty(); });
}

// Has to apply the same tests as writeRoomSet, or the progress steps would not add up to 66.
std::uint64_t PrintObjWriter::roomsWritten(const ModelSnapshot& snapshot)
{
    std::uint64_t rooms = 0;
    for (const PrintRoomSet& set : snapshot.roomSets)
        if (set.isPrintableAt(snapshot.scaleIndex))
            for (const PrintableObjExporter::PrintRoom& room : set.rooms)
                rooms += writesRoom(room, snapshot.scaleIndex) ? 1 : 0;
    return rooms;
}

// False when the cancel flag stopped the set.
bool PrintObjWriter::writeRoomSet(const PrintRoomSet& set, int scaleIndex, float& xOffset, float& progress,
                                  std::uint64_t totalRooms)
{
    // Returns before the offset moves, so a skipped set leaves no gap in the row.
    if (!set.isPrintableAt(scaleIndex))
        return true;
    // Makes the first block of each set name its material again.
    m_materialInForce.clear();
    // Numbers the unnamed walls across all rooms of the set and starts again at 0 for the next
    // set.
    int wallCounter = 0;
    // X of the set's centre. With radii 3 and 2 at scale index 0, the first centre is at 3, the
    // offset moves to 3 + 3 + 1 = 7, and the second centre is at 9.
    const float start = xOffset + set.radius;
    const auto stop = [&]() { return m_cancelled && m_cancelled(); };
    Block block;
    for (const PrintableObjExporter::PrintRoom& room : set.rooms) {
        // A room without a floor block is skipped together with its walls and objects.
        if (!writesRoom(room, scaleIndex) ||
            !buildBlock(room.parts, EBlockKind::Floor, false, set, start, scaleIndex, block))
            continue;
        // A failed write also returns true, as false is reserved for cancelling; write finds the
        // failure in m_writeFailed.
        if (!writeBlock(room.name.empty() ? std::string("Unnamed_Room") : room.name, block))
            return true;
        if (stop())
            return false;
        for (const PrintableObjExporter::PrintWall& wall : room.walls) {
            if (buildBlock(wall.parts, EBlockKind::Wall, false, set, start, scaleIndex, block)) {
                std::string name = wall.name;
                if (name.empty())
                    name = "Wall_" + std::to_string(wallCounter++);
                if (!writeBlock(name, block))
                    return true;
            }
            if (stop())
                return false;
        }
        for (const PrintableObjExporter::PrintObject& object : room.objects) {
            if (buildBlock(object.parts, EBlockKind::Object, object.mirrored, set, start, scaleIndex, block))
                if (!writeBlock(object.typeName.empty() ? std::string("Unnamed_Object") : object.typeName, block))
                    return true;
            if (stop())
                return false;
        }
        if (totalRooms > 0)
            progress += 66.0f / static_cast<float>(totalRooms);
        if (m_progress)
            m_progress(progress);
    }
    xOffset = start + set.radius + (scaleIndex == 0 ? 1.0f : 0.5f);
    return true;
}

// Joins the parts into one vertex and triangle list, welds it and fills the block, which callers
// reuse between calls. Returns false when no part has vertices; the block then holds stale
// geometry and must not be written.
bool PrintObjWriter::buildBlock(const std::vector<PrintPart>& parts, EBlockKind kind, bool reversed,
                                const PrintRoomSet& set, float xOffset, int scaleIndex, Block& block)
{
    std::vector<math::Vector3f> positions;
    std::vector<math::Vector2f> texCoords;
    std::vector<std::uint32_t> triangles;
    block.materials.clear();
    std::uint64_t vertexCount = 0;
    for (const PrintPart& part : parts)
        vertexCount += part.positions.size();
    if (vertexCount == 0)
        return false;
    positions.reserve(vertexCount);
    texCoords.reserve(vertexCount);
    for (const PrintPart& part : parts) {
        if (part.positions.empty())
            continue;
        // Part indices start at 0, so they are shifted by the vertices already gathered. The
        // material entry records the part's first triangle: after a part with 10 triangles, the
        // next one starts at 10.
        const auto base = static_cast<std::uint32_t>(positions.size());
        block.materials.emplace_back(part.textureName, triangles.size() / 3);
        m_textures.emplace(part.textureName, part.texture);
        // Coordinates count only if there is one for each vertex; otherwise the whole part gets
        // zeros.
        const bool withTexCoords = part.texCoords.size() == part.positions.size();
        for (std::size_t v = 0; v < part.positions.size(); ++v) {
            const math::Vector3f q = math::Matrix4f::transformPoint(part.matrix, part.positions[v]);
            // Scene X runs along plan Y and scene Z along plan X.
            positions.push_back({q.x - set.centre.y + xOffset, q.y, q.z - set.centre.x});
            texCoords.push_back(withTexCoords ? math::Vector2f(clampTexCoord(part.texCoords[v].x),
                                                               clampTexCoord(part.texCoords[v].y))
                                              : math::Vector2f(0.0f, 0.0f));
        }
        const std::size_t count = part.positions.size();
        // An incomplete group of one or two indices at the end is ignored.
        for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
            const std::uint32_t i0 = part.indices[t], i1 = part.indices[t + 1], i2 = part.indices[t + 2];
            // Checked against the part's own vertex count, since a bad index plus base could hit
            // another part's vertex unnoticed. The warning appears once per export.
            if (i0 >= count || i1 >= count || i2 >= count) {
                if (!m_badIndexLogged)
                    LOG_WARNING("A print part names a vertex it does not have: triangle left out");
                m_badIndexLogged = true;
                continue;
            }
            triangles.push_back(base + i0);
            // Swapping the last two corners turns 0, 1, 2 into 0, 2, 1. Mirroring reverses the
            // winding, and this turns the faces outward again.
            triangles.push_back(base + (reversed ? i2 : i1));
            triangles.push_back(base + (reversed ? i1 : i2));
        }
    }

    std::vector<std::uint32_t> remap, kept;
    // The first merge joins vertices only where position and texture coordinates both agree, so
    // texture seams survive.
    merge(positions, &texCoords, remap, kept);
    block.positions.clear();
    block.texCoords.clear();
    for (std::uint32_t source : kept) {
        block.positions.push_back(positions[source]);
        block.texCoords.push_back(texCoords[source]);
    }
    block.texTriangles.resize(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i)
        block.texTriangles[i] = remap[triangles[i]];

    if (kind == EBlockKind::Floor) {
        // Only the underside moves up: a vertex at -0.3 goes to -0.1, while one at -0.05 stays.
        if (scaleIndex == 1)
            for (math::Vector3f& p : block.positions)
                if (p.y < kLowestFloorAt50)
                    p.y = kLowestFloorAt50;
        block.vertexTriangles = block.texTriangles;
        block.texCount = block.positions.size() / 2;
        dropCollapsedTriangles(block);
        return true;
    }
    // Taken before the second merge shrinks the position list, as each texture coordinate left by
    // the first merge is still needed.
    block.texCount = block.positions.size();
    std::vector<std::uint32_t> secondRemap, secondKept;
    // Merging again by position alone joins the seam vertices, so neighbouring faces share
    // corners. A cube corner with three different texture coordinates ends up as one position and
    // three coordinates.
    merge(block.positions, nullptr, secondRemap, secondKept);
    std::vector<math::Vector3f> merged;
    merged.reserve(secondKept.size());
    for (std::uint32_t source : secondKept)
        merged.push_back(block.positions[source]);
    block.positions.swap(merged);
    block.vertexTriangles.resize(block.texTriangles.size());
    // The first remap is already in texTriangles, so the second is applied on top of it.
    for (std::size_t i = 0; i < block.texTriangles.size(); ++i)
        block.vertexTriangles[i] = secondRemap[block.texTriangles[i]];
    // Welding can pull two corners of a thin triangle onto one vertex, leaving it without area.
    dropCollapsedTriangles(block);
    return true;
}

// Compacts both index lists in place; kept never passes t, so no triangle is overwritten before it
// is read. Material starts move along: with starts 0 and 2 and triangle 1 dropped, the second
// start becomes 1.
void PrintObjWriter::dropCollapsedTriangles(Block& block)
{
    const std::size_t count = block.vertexTriangles.size() / 3;
    std::size_t kept = 0;
    std::size_t nextMaterial = 0;
    for (std::size_t t = 0; t < count; ++t) {
        // A part's first triangle is the first one kept from there on.
        while (nextMaterial < block.materials.size() && block.materials[nextMaterial].second == t)
            block.materials[nextMaterial++].second = kept;
        const std::uint32_t* v = &block.vertexTriangles[3 * t];
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            continue;
        for (std::size_t k = 0; k < 3; ++k) {
            block.vertexTriangles[3 * kept + k] = v[k];
            block.texTriangles[3 * kept + k] = block.texTriangles[3 * t + k];
        }
        ++kept;
    }
    // Parts that start past the last triangle own none, so their start is set to the end, which
    // the face loop in writeBlock never reaches.
    for (; nextMaterial < block.materials.size(); ++nextMaterial)
        block.materials[nextMaterial].second = kept;
    block.vertexTriangles.resize(3 * kept);
    block.texTriangles.resize(3 * kept);
}

bool PrintObjWriter::writeBlock(const std::string& name, const Block& block)
{
    // Nothing with area is left of it: a block of points is no part of a print.
    if (block.vertexTriangles.empty())
        return true;
    // The member keeps its capacity between blocks, which saves growing a new string each time.
    std::string& text = m_text;
    text.clear();
    text += "o ";
    text += cleanName(name);
    text += '\n';
    for (const math::Vector3f& p : block.positions) {
        text += "v ";
        appendNumber(text, p.x);
        text += ' ';
        appendNumber(text, p.y);
        text += ' ';
        appendNumber(text, p.z);
        text += '\n';
    }
    const std::uint64_t c = std::min<std::uint64_t>(block.texCount, block.texCoords.size());
    for (std::uint64_t i = 0; i < c; ++i) {
        text += "vt ";
        appendNumber(text, block.texCoords[i].x);
        text += ' ';
        appendNumber(text, block.texCoords[i].y);
        text += '\n';
    }
    std::size_t nextMaterial = 0;
    const std::size_t triangleCount = block.vertexTriangles.size() / 3;
    for (std::size_t j = 0; j < triangleCount; ++j) {
        const std::string* material = nullptr;
        // Several parts can start at the same triangle when some have none left; the last one is
        // the owner.
        while (nextMaterial < block.materials.size() && block.materials[nextMaterial].second == j)
            material = &block.materials[nextMaterial++].first;
        // The material in force carries over from block to block, so the line is written only on a
        // change.
        if (material && *material != m_materialInForce) {
            text += "usemtl ";
            text += *material;
            text += '\n';
            m_materialInForce = *material;
        }
        text += 'f';
        for (int k = 0; k < 3; ++k) {
            text += ' ';
            // OBJ indices start at 1 and count through the whole file: after 100 written vertices,
            // local index 0 becomes 101.
            appendInteger(text, m_vertexBase + block.vertexTriangles[3 * j + k] + 1);
            // Without texture coordinates the faces carry none.
            if (c > 0) {
                text += '/';
                appendInteger(text, m_texBase + block.texTriangles[3 * j + k] % c + 1);
            }
        }
        text += '\n';
    }
    // The bases grow by exactly the number of v and vt lines in this block, and only after its
    // faces have used the old values. Any difference would shift the faces of all later blocks.
    m_vertexBase += block.positions.size();
    m_texBase += c;
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
        m_writeFailed = true;
        return false;
    }
    return true;
}

} // namespace engine3D
