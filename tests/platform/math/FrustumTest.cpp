/*
 * Pins down how view planes are taken from a projection and a model-view matrix, and how boxes,
 * points and rays are tested against planes. A Plane lists its constant first and then its normal,
 * so {-1, 1, 0, 0} means f = x - 1. The classifiers give 0 where f is negative, 2 where it is
 * positive and 1 where the shape crosses the plane or comes within an epsilon of it. Against
 * several planes, lying wholly outside one of them is enough for 2.
 */
#include "platform/math/Frustum.h"

#include "platform/math/VectorMath.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth::Testing
{
namespace
{

Matrix4 Diagonal(float x, float y, float z)
{
    Matrix4 matrix = Matrix4::Identity();
    matrix[0] = x;
    matrix[5] = y;
    matrix[10] = z;
    return matrix;
}

TEST(FrustumTest, IdentityClipVolumeClassifiesBoxes)
{
    std::vector<Plane> planes(7); // replaced whole
    ExtractFrustumPlanes(planes, Matrix4::Identity(), Matrix4::Identity());
    ASSERT_EQ(planes.size(), 4u);
    // Left, right, top and bottom sides of the unit clip square, positive side outside.
    EXPECT_EQ(planes[0], (Plane{-1, -1, 0, 0}));
    EXPECT_EQ(planes[1], (Plane{-1, 1, 0, 0}));
    EXPECT_EQ(planes[2], (Plane{-1, 0, 1, 0}));
    EXPECT_EQ(planes[3], (Plane{-1, 0, -1, 0}));

    struct Case
    {
        Box box;
        int expected;
    };
    // The second box spans f = -0.5 to 1 on the right side, hence 1. The last has no corner inside
    // but encloses the whole square, which also counts as crossing.
    const Case cases[] = {
        {{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}, 0},       {{0.5f, 2.0f, -0.5f, 0.5f, -0.5f, 0.5f}, 1},
        {{2.0f, 3.0f, -0.5f, 0.5f, -0.5f, 0.5f}, 2},        {{-3.0f, -2.0f, -0.5f, 0.5f, -0.5f, 0.5f}, 2},
        {{-0.5f, 0.5f, -0.5f, 0.5f, 50.0f, 60.0f}, 0},      // no near or far planes
        {{-0.5f, 0.5f, 0.99995f, 0.99999f, 0.0f, 0.0f}, 1}, // within the epsilon of the top side
        {{-5.0f, 5.0f, -5.0f, 5.0f, 0.0f, 0.0f}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyBoxAgainstPlanes(planes, c.box), c.expected)
            << c.box.minX << ".." << c.box.maxX << " " << c.box.minY << ".." << c.box.maxY;

    // With no planes, nothing can put the box outside.
    EXPECT_EQ(ClassifyBoxAgainstPlanes({}, Box{5, 6, 5, 6, 5, 6}), 0);
}

TEST(FrustumTest, PlanesComeFromProjectionTimesModelView)
{
    // Model-view moves by +1 on x, projection halves x and y: visible x from -3 to 1, y from -2 to 2.
    std::vector<Plane> planes;
    // The model-view applies first: x becomes 0.5 * (x + 1), which is 1 at x = 1 and -1 at x = -3.
    // The other order would give 0.5 * x + 1, with limits -4 and 0.
    ExtractFrustumPlanes(planes, Diagonal(0.5f, 0.5f, 1.0f), Matrix4::Translation(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(planes.size(), 4u);
    // The raw left plane, -1.5 - 0.5 * x, is expected scaled to a unit normal: -3 - x.
    EXPECT_EQ(planes[0], (Plane{-3, -1, 0, 0}));
    EXPECT_EQ(planes[1], (Plane{-1, 1, 0, 0}));
    EXPECT_EQ(planes[2], (Plane{-2, 0, 1, 0}));
    EXPECT_EQ(planes[3], (Plane{-2, 0, -1, 0}));

    struct Case
    {
        Box box;
        int expected;
    };
    const Case cases[] = {
        {{-2.9f, 0.9f, -1.9f, 1.9f, 0, 0}, 0}, {{1.5f, 3.0f, 0, 0, 0, 0}, 2}, {{-4.0f, -3.5f, 0, 0, 0, 0}, 2},
        {{0.5f, 1.5f, 0, 0, 0, 0}, 1},         {{0, 0, 2.5f, 3.0f, 0, 0}, 2}, {{0, 0, -2.5f, -1.0f, 0, 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyBoxAgainstPlanes(planes, c.box), c.expected) << c.box.minX << ".." << c.box.maxX;
}

TEST(FrustumTest, BoxAgainstOnePlaneUsesTheNearAndFarCorners)
{
    // Normal with negative components: the near corner takes the maxima on those axes.
    const Plane plane{0, -1, 1, 0};                                      // f = y - x
    // The smallest f is 2 - 1 = 1 and the largest 3 - 0 = 3, so both corners are on the positive
    // side.
    EXPECT_EQ(ClassifyBoxAgainstPlane(plane, Box{0, 1, 2, 3, 0, 0}), 2); // y - x >= 1 everywhere
    EXPECT_EQ(ClassifyBoxAgainstPlane(plane, Box{0, 1, 0, 1, 0, 0}), 1); // crosses
    EXPECT_EQ(ClassifyBoxAgainstPlane(plane, Box{2, 3, 0, 1, 0, 0}), 0); // y - x <= -1 everywhere
    EXPECT_EQ(ClassifyBoxAgainstPlane(plane, Box{1, 2, 0, 1, 0, 0}), 1); // touches at 0
}

TEST(FrustumTest, PointsAgainstAPlaneWithTheEpsilon)
{
    const Plane plane{-1, 1, 0, 0}; // x = 1
    struct Case
    {
        Vector3f point;
        int expected;
    };
    const Case cases[] = {
        {{1.00005f, 0, 0}, 1}, {{0.99995f, 7, 8}, 1}, {{1.001f, 0, 0}, 2},
        {{0.999f, 0, 0}, 0},   {{1, -9, 9}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyPointAgainstPlane(plane, c.point), c.expected) << c.point.x;
    float value = 0;
    // This overload also hands back f itself, here 3 - 1 = 2.
    EXPECT_EQ(ClassifyPointAgainstPlane(plane, Vector3f{3, 0, 0}, value), 2);
    EXPECT_EQ(value, 2.0f);
    // The limit of 0.0001 itself still counts as near zero.
    EXPECT_TRUE(IsNearZero(0.0001f));
    EXPECT_TRUE(IsNearZero(-0.0001f));
    EXPECT_FALSE(IsNearZero(0.00011f));
}

TEST(FrustumTest, RaysMeetPlanes)
{
    const Plane plane{-1, 1, 0, 0}; // x = 1
    struct Case
    {
        Vector3f origin;
        Vector3f direction;
        bool hit;
        float t;
    };
    // t is -f(origin) divided by the dot product of normal and direction: from x = 3 along -1, f =
    // 2 and t = 2. A negative t is still a hit, so a caller wanting points ahead of the origin
    // must check the sign.
    const Case cases[] = {
        {{0, 0, 0}, {2, 0, 0}, true, 0.5f},  {{0, 0, 0}, {-1, 0, 0}, true, -1.0f}, // behind the origin
        {{0, 0, 0}, {0, 1, 0}, false, 0.0f},                                       // parallel
        {{1, 5, 0}, {0, 1, 0}, true, 0.0f}, // parallel, but the origin lies on the plane
        {{1, 5, 0}, {3, 1, 0}, true, 0.0f},  {{3, 0, 0}, {-1, 1, 0}, true, 2.0f},
    };
    for (const Case& c : cases)
    {
        RayHit hit = IntersectRayPlane(plane, c.origin, c.direction);
        EXPECT_EQ(hit.hit, c.hit) << c.origin.x << " " << c.direction.x;
        EXPECT_EQ(hit.t, c.t) << c.origin.x << " " << c.direction.x;
    }
}

TEST(FrustumTest, PlaneDivideAndNormalize)
{
    // The length comes from the normal alone, sqrt(9 + 16) = 5, but the constant is divided by it
    // too: 10 becomes 2.
    EXPECT_EQ(Plane::Normalize(Plane{10, 3, 0, 4}), (Plane{2, 0.6f, 0, 0.8f}));
    EXPECT_EQ(Plane::Divide(Plane{2, 4, -6, 8}, 2), (Plane{1, 2, -3, 4}));
}

} // namespace
} // namespace Corvanth::Testing
