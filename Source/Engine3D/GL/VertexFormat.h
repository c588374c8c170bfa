#pragma once

#include <cstdint>
#include <map>

namespace engine3D {

// Attribute bits of a vertex layout; present attributes are interleaved in ascending bit order.
enum EVertexAttribute {
    VA_POSITION2D = 0,
    VA_POSITION3D = 1,
    VA_NORMAL = 2,
    VA_TANGENT = 3,
    VA_TEXCOORD0 = 4,
    VA_TEXCOORD7 = 11,
    VA_TEXCOORD3D = 12,
    VA_COUNT = 13
};

enum EVertexAttributeMask : std::uint32_t {
    VAM_POSITION2D = 1u << VA_POSITION2D,
    VAM_POSITION3D = 1u << VA_POSITION3D,
    VAM_NORMAL = 1u << VA_NORMAL,
    VAM_TANGENT = 1u << VA_TANGENT,
    VAM_TEXCOORD0 = 1u << VA_TEXCOORD0,
    VAM_TEXCOORD3D = 1u << VA_TEXCOORD3D
};

// Component types: 0-3 = 1-4 floats, 4-7 = 1-4 unsigned ints, 8 = 3 signed bytes + 1 pad byte.
enum EVertexAttributeType { VAT_FLOAT1 = 0, VAT_FLOAT2 = 1, VAT_FLOAT3 = 2, VAT_FLOAT4 = 3, VAT_BYTE3 = 8 };

struct VertexAttributeLayout {
    int type = 0;
    int offset = 0;
};

// One vertex layout per mask, kept in a process-wide registry: two buffers share a layout
// exactly when they hold the same format pointer.
class VertexFormat {
public:
    // Null for a mask with bits outside the known attributes.
    static const VertexFormat* get(std::uint32_t mask);

    bool provides(std::uint32_t required) const { return (m_mask & required) == required; }
    std::uint32_t mask() const { return m_mask; }
    std::uint16_t stride() const { return m_stride; }
    const std::map<int, VertexAttributeLayout>& attributes() const { return m_attributes; }

    static int attributeType(int bit);
    static int typeSize(int type);
    static int typeComponents(int type);
    // GL_FLOAT, GL_UNSIGNED_INT or GL_BYTE.
    static std::uint32_t typeGL(int type);
    // Location the attribute binds to (position 3D shares location 0).
    static int location(int bit) { return bit == VA_POSITION3D ? 0 : bit; }

    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

private:
    explicit VertexFormat(std::uint32_t mask);

    std::map<int, VertexAttributeLayout> m_attributes;
    std::uint32_t m_mask = 0;
    std::uint16_t m_stride = 0;
};

} // namespace engine3D
