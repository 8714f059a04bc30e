// How the GDI+ binding reports statuses, over the real library.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "TestDevice.h"
#include "kit/internal/gdip/Gdip.h"

using kit::internal::gdip::Gdip;
using kit::internal::gdip::GpBitmap;
using kit::internal::gdip::GpBrush;
using kit::internal::gdip::GpGraphics;
using kit::internal::gdip::GpMatrix;
using kit::internal::gdip::GpPath;
using kit::internal::gdip::GpPen;
using kit::internal::gdip::GpPointF;
using testing_support::ScreenDevice;

// Each kind of GDI+ object is a type of its own in every wrapper, written or
// made from the list: a matrix does not pass where a brush is expected, and a
// bitmap passes where an image is.
template <auto Wrapper, typename... A>
constexpr bool takes = std::is_invocable_v<decltype(Wrapper), A...>;
static_assert(takes<&Gdip::DeleteBrush, GpBrush*>);
static_assert(!takes<&Gdip::DeleteBrush, GpMatrix*>);
static_assert(!takes<&Gdip::DeleteBrush, void*>);
static_assert(takes<&Gdip::FillPath, GpGraphics*, GpBrush*, GpPath*>);
static_assert(!takes<&Gdip::FillPath, GpGraphics*, GpPen*, GpPath*>);
static_assert(!takes<&Gdip::MultiplyMatrix, GpMatrix*, GpPath*, int>);
static_assert(!takes<&Gdip::CreatePen2, GpMatrix*, float>);
static_assert(takes<&Gdip::GetImageWidth, GpBitmap*>);
static_assert(!takes<&Gdip::BitmapUnlockBits, GpPath*, kit::internal::gdip::GpBitmapData*>);

TEST(GdipBinding, LastStatusKeepsFailuresUntilRead) {
    auto device = ScreenDevice::open();
    device->checkGdip();
    ASSERT_NE(device->gdipToken, 0u);
    Gdip::takeLastStatus();

    // A failed status call is kept; a later successful one leaves it.
    {
        EXPECT_NE(Gdip::SetPenWidth(nullptr, 1), Gdip::Ok);
        auto* matrix = Gdip::CreateMatrix2(1, 0, 0, 1, 0, 0);
        ASSERT_NE(matrix, nullptr);
        // A successful creation clears it, as every creation stores its status.
        EXPECT_EQ(Gdip::takeLastStatus(), Gdip::Ok);
        EXPECT_NE(Gdip::SetPenWidth(nullptr, 1), Gdip::Ok);
        EXPECT_EQ(Gdip::ScaleMatrix(matrix, 2, 3, Gdip::MatrixOrderAppend), Gdip::Ok);
        EXPECT_NE(Gdip::takeLastStatus(), Gdip::Ok);
        EXPECT_EQ(Gdip::takeLastStatus(), Gdip::Ok);
        float m[6] = {};
        EXPECT_EQ(Gdip::GetMatrixElements(matrix, m), Gdip::Ok);
        EXPECT_EQ(m[0], 2);
        EXPECT_EQ(m[3], 3);
        Gdip::DeleteMatrix(matrix);
    }

    // Presets of failed value calls; a null matrix transforms nothing.
    EXPECT_EQ(Gdip::GetBrushType(nullptr), -1);
    EXPECT_TRUE(std::isnan(Gdip::GetFontSize(nullptr)));
    Gdip::takeLastStatus();
    auto* path = Gdip::CreatePath(0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(Gdip::TransformPath(path, nullptr), Gdip::Ok);
    EXPECT_EQ(Gdip::takeLastStatus(), Gdip::Ok);
    GpPointF last{};
    Gdip::GetPathLastPoint(path, &last);
    EXPECT_TRUE(std::isnan(last.X));
    EXPECT_FALSE(Gdip::IsVisiblePathPoint(path, 0, 0, nullptr));
    Gdip::DeletePath(path);
    EXPECT_EQ(Gdip::newColor(0), 0u);

    device->dispose();
    EXPECT_EQ(device->gdipToken, 0u);
}
