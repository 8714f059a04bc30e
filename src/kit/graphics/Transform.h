// A 2x3 affine matrix of the advanced drawing mode, held by GDI+. Elements in
// GDI+ order: m11, m12, m21, m22, dx, dy; (x, y) maps to
// (m11 x + m21 y + dx, m12 x + m22 y + dy).
#pragma once

#include <source_location>
#include <string>
#include <vector>

#include "kit/graphics/Resource.h"
#include "kit/internal/gdip/GdipTypes.h"

namespace kit::graphics {

class Transform : public Resource {
public:
    // A matrix of `device` (null: the current device) with the given
    // elements; starts the device's GDI+ (error 16 without it); error 2 when
    // GDI+ gives no matrix.
    static Ref<Transform> create(Device* device, float m11 = 1, float m12 = 0, float m21 = 0, float m22 = 1,
                                 float dx = 0, float dy = 0);

    // Writes the six elements into `elements` (error 4 for null, 5 for fewer
    // than six).
    void getElements(std::vector<float>* elements);
    void setElements(float m11, float m12, float m21, float m22, float dx, float dy);
    void identity();
    // Error 10 for a singular matrix.
    void invert();
    bool isIdentity();
    // Each of these applies its factor before the existing matrix. Error 4
    // for a null, 5 for a disposed transform.
    void multiply(Transform* matrix);
    void rotate(float angle);
    void scale(float scaleX, float scaleY);
    void shear(float shearX, float shearY);
    void translate(float offsetX, float offsetY);
    // Maps the x, y pairs in place (error 4 for null; an odd last element
    // stays as it was).
    void transform(std::vector<float>* pointArray);

    bool isDisposed() const override { return handle == nullptr; }
    std::string toString() const override;

    internal::gdip::GpMatrix* handle = nullptr;

protected:
    explicit Transform(Device* device) : Resource(device) {}
    void destroy() override;

private:
    void checkNotDisposed(std::source_location where = std::source_location::current()) const;
};

}  // namespace kit::graphics
