/*
 * Turns a bit mask of vertex attributes into an interleaved layout and shares one instance per
 * mask. The constructor walks the bits upward through attributeType and typeSize, so the mask
 * alone fixes offsets and stride.
 */
#include "Engine3D/GL/VertexFormat.h"

#include <memory>

namespace engine3D {

namespace {
constexpr std::uint32_t kGLByte = 0x1400, kGLUnsignedInt = 0x1405, kGLFloat = 0x1406;
}

int VertexFormat::attributeType(int bit)
{
    if (bit == VA_POSITION3D || bit == VA_TEXCOORD3D)
        return VAT_FLOAT3;
    if (bit == VA_NORMAL || bit == VA_TANGENT)
        return VAT_BYTE3;
    if (bit == VA_POSITION2D || (bit >= VA_TEXCOORD0 && bit <= VA_TEXCOORD7))
        return VAT_FLOAT2;
    return -1;
}

int VertexFormat::typeSize(int type)
{
    // The pad byte counts here, which keeps the next attribute on a 4-byte boundary.
    if (type == VAT_BYTE3)
        return 4;
    if (type >= 0 && type <= 7)
        return 4 * ((type % 4) + 1);
    return 0;
}

int VertexFormat::typeComponents(int type) { return type == VAT_BYTE3 ? 3 : (type % 4) + 1; }

std::uint32_t VertexFormat::typeGL(int type)
{
    if (type == VAT_BYTE3)
        return kGLByte;
    return type >= 4 ? kGLUnsignedInt : kGLFloat;
}

VertexFormat::VertexFormat(std::uint32_t mask) : m_mask(mask)
{
    int offset = 0;
    for (int bit = 0; bit < VA_COUNT; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        // Mask 0x16 (3D position, normal, first texcoord) gives offsets 0, 12 and 16 and a stride
        // of 24.
        const int type = attributeType(bit);
        m_attributes[bit] = {type, offset};
        offset += typeSize(type);
    }
    m_stride = static_cast<std::uint16_t>(offset);
}

const VertexFormat* VertexFormat::get(std::uint32_t mask)
{
    if (mask >> VA_COUNT)
        return nullptr;
    // Never deleted, so format pointers stay valid even during static destruction.
    static std::map<std::uint32_t, std::unique_ptr<VertexFormat>>* registry =
        new std::map<std::uint32_t, std::unique_ptr<VertexFormat>>();
    auto& slot = (*registry)[mask];
    if (!slot)
        slot.reset(new VertexFormat(mask));
    return slot.get();
}

} // namespace engine3D
