#pragma once

// Private to the geometry sources (PolygonPredicates.cpp, GeometryAlgo.cpp, FaceCutter.cpp): it pulls in
// Boost.Geometry, whose templates cost each includer about 24 s of compile time.

#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
// Library assertions become exceptions that the guarded entry points catch.
#ifndef BOOST_ENABLE_ASSERT_HANDLER
#define BOOST_ENABLE_ASSERT_HANDLER
#endif

// The library's rescaling code trips this warning at instantiation (false positive in 1.74).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <stdexcept>
#include <string>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/register/point.hpp>
#include <boost/geometry/geometries/ring.hpp>

#include "Math/MultiPolygon.h"
#include "Math/Polygon2.h"
#include "Math/Vector2.h"

BOOST_GEOMETRY_REGISTER_POINT_2D(::math::Vector2f, float, boost::geometry::cs::cartesian, x, y)

namespace boost {
namespace geometry {
namespace traits {

// A program ring goes to the library as it is: counter-clockwise and open.
template <>
struct tag<::math::Polygon2f> {
    using type = ring_tag;
};
template <>
struct point_order<::math::Polygon2f> {
    static const order_selector value = counterclockwise;
};
template <>
struct closure<::math::Polygon2f> {
    static const closure_selector value = open;
};

} // namespace traits
} // namespace geometry
} // namespace boost

namespace math {
namespace bgmodel {

namespace bg = boost::geometry;

using Ring = bg::model::ring<Vector2f, false, false>;
using Polygon = bg::model::polygon<Vector2f, false, false>;
using Multi = bg::model::multi_polygon<Polygon>;
using Line = bg::model::linestring<Vector2f>;

struct AssertionFailure : std::logic_error {
    using std::logic_error::logic_error;
};

// Finite coordinates within kMaxCoordinate and at least three distinct points.
bool isUsableRing(const Polygon2f& ring);

} // namespace bgmodel
} // namespace math
