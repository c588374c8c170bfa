#include "Architecture/ProtoMath.h"

#include <cmath>

#include "Math/math.pb.h"
#include "Platform/Logger.h"

namespace arch {

math::Vector2f fromProto(const proto::math::Vector2f& m)
{
    return {m.x(), m.y()};
}

math::Vector3f fromProto(const proto::math::Vector3f& m)
{
    return {m.x(), m.y(), m.z()};
}

math::Vector4f fromProto(const proto::math::Vector4f& m)
{
    return {m.x(), m.y(), m.z(), m.w()};
}

void toProto(const math::Vector2f& v, proto::math::Vector2f* m)
{
    m->set_x(v.x);
    m->set_y(v.y);
}

void toProto(const math::Vector3f& v, proto::math::Vector3f* m)
{
    m->set_x(v.x);
    m->set_y(v.y);
    m->set_z(v.z);
}

void toProto(const math::Vector4f& v, proto::math::Vector4f* m)
{
    m->set_x(v.x);
    m->set_y(v.y);
    m->set_z(v.z);
    m->set_w(v.w);
}

namespace {

bool warnIfNotFinite(bool finite, const char* what, Id id)
{
    if (!finite)
        LOG_WARNING("Element %u: %s is not a finite value, set to zero", id.value(), what);
    return finite;
}

} // namespace

math::Vector2f finiteOr(const math::Vector2f& v, const char* what, Id id)
{
    return warnIfNotFinite(std::isfinite(v.x) && std::isfinite(v.y), what, id) ? v : math::Vector2f(0, 0);
}

math::Vector3f finiteOr(const math::Vector3f& v, const char* what, Id id)
{
    return warnIfNotFinite(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z), what, id)
               ? v
               : math::Vector3f(0, 0, 0);
}

math::Vector4f finiteOr(const math::Vector4f& v, const char* what, Id id)
{
    return warnIfNotFinite(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w),
                           what, id)
               ? v
               : math::Vector4f(0, 0, 0, 0);
}

} // namespace arch
