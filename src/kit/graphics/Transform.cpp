/*
 * Wraps a GDI+ matrix handle for one device. create makes the handle and then initialises the
 * resource; each operation checks that the handle is still there and forwards to the matching GDI+
 * matrix call. The four factor methods and multiply all pass the prepend order. destroy releases
 * the handle and nulls it, which is what isDisposed reads.
 */
#include "kit/graphics/Transform.h"

#include <cstdio>

#include "kit/KIT.h"
#include "kit/graphics/Device.h"
#include "kit/internal/gdip/Gdip.h"

namespace kit::graphics {

using internal::gdip::Gdip;

Ref<Transform> Transform::create(Device* device, float m11, float m12, float m21, float m22, float dx, float dy) {
    // Built through the protected constructor; the device's GDI+ must be running before a matrix
    // can be made.
    Ref<Transform> t(new Transform(device));
    t->device()->checkGdip();
    t->handle = Gdip::CreateMatrix2(m11, m12, m21, m22, dx, dy);
    if (!t->handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    // Reached only after the handle check, so init always sees a valid handle.
    t->init();
    return t;
}

void Transform::checkNotDisposed(std::source_location where) const {
    // The caller's source location is passed on, so the error points at the public method that was
    // called.
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED, where);
}

void Transform::getElements(std::vector<float>* elements) {
    checkNotDisposed();
    if (!elements) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Only the first six entries are written; a longer vector keeps its tail.
    if (elements->size() < 6) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Gdip::GetMatrixElements(handle, elements->data());
}

void Transform::setElements(float m11, float m12, float m21, float m22, float dx, float dy) {
    checkNotDisposed();
    Gdip::SetMatrixElements(handle, m11, m12, m21, m22, dx, dy);
}

namespace {
// The order value passed to every GDI+ multiply, rotate, scale, shear and translate call here.
constexpr int MATRIX_PREPEND = 0;
}

void Transform::identity() {
    checkNotDisposed();
    Gdip::SetMatrixElements(handle, 1, 0, 0, 1, 0, 0);
}

void Transform::invert() {
    checkNotDisposed();
    // Any non-Ok status from the inversion is reported as a singular matrix.
    if (Gdip::InvertMatrix(handle) != 0) KIT::error(KIT::ERROR_CANNOT_INVERT_MATRIX);
}

bool Transform::isIdentity() {
    checkNotDisposed();
    return Gdip::IsMatrixIdentity(handle) != 0;
}

void Transform::multiply(Transform* matrix) {
    checkNotDisposed();
    if (!matrix) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // A disposed argument has a null handle, so it is refused before GDI+ sees it.
    if (matrix->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Gdip::MultiplyMatrix(handle, matrix->handle, MATRIX_PREPEND);
}

void Transform::rotate(float angle) {
    checkNotDisposed();
    Gdip::RotateMatrix(handle, angle, MATRIX_PREPEND);
}

void Transform::scale(float scaleX, float scaleY) {
    checkNotDisposed();
    Gdip::ScaleMatrix(handle, scaleX, scaleY, MATRIX_PREPEND);
}

void Transform::shear(float shearX, float shearY) {
    checkNotDisposed();
    Gdip::ShearMatrix(handle, shearX, shearY, MATRIX_PREPEND);
}

void Transform::translate(float offsetX, float offsetY) {
    checkNotDisposed();
    Gdip::TranslateMatrix(handle, offsetX, offsetY, MATRIX_PREPEND);
}

void Transform::transform(std::vector<float>* pointArray) {
    checkNotDisposed();
    if (!pointArray) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Pairs are read as (x, y). For five floats count is 2: elements 0-1 and 2-3 are mapped and
    // element 4 stays unchanged. An empty vector skips the GDI+ call.
    const size_t count = pointArray->size() / 2;
    std::vector<internal::gdip::GpPointF> points(count);
    for (size_t i = 0; i < count; ++i) points[i] = {(*pointArray)[2 * i], (*pointArray)[2 * i + 1]};
    if (count > 0) Gdip::TransformMatrixPoints(handle, points.data(), static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        (*pointArray)[2 * i] = points[i].X;
        (*pointArray)[2 * i + 1] = points[i].Y;
    }
}

void Transform::destroy() {
    // Nulling the handle makes isDisposed true, so later calls raise the disposed error.
    Gdip::DeleteMatrix(handle);
    handle = nullptr;
}

std::string Transform::toString() const {
    if (isDisposed()) return "Transform {*DISPOSED*}";
    float m[6];
    // Preset to NaN so that a failed read prints nan rather than uninitialised values.
    for (float& v : m) v = __builtin_nanf("");
    Gdip::GetMatrixElements(handle, m);
    std::string out = "Transform {";
    char buf[64];
    for (int i = 0; i < 6; ++i) {
        // Two decimals, comma-separated with no space: the identity prints as Transform
        // {1.00,0.00,0.00,1.00,0.00,0.00}.
        std::snprintf(buf, sizeof buf, i ? ",%.2f" : "%.2f", static_cast<double>(m[i]));
        out += buf;
    }
    return out + "}";
}

}  // namespace kit::graphics
