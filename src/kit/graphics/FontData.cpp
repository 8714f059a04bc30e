#include "kit/graphics/FontData.h"

#include <cwchar>

namespace kit::graphics {

std::string FontData::getName() const {
    size_t n = 0;
    while (n < LF_FACESIZE && data.lfFaceName[n]) ++n;
    return internal::win32::OS::fromWide(data.lfFaceName, static_cast<int>(n));
}

bool FontData::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* f = dynamic_cast<const FontData*>(other);
    if (!f) return false;
    const LOGFONTW& a = data;
    const LOGFONTW& b = f->data;
    return a.lfCharSet == b.lfCharSet && height == f->height && a.lfWidth == b.lfWidth &&
           a.lfEscapement == b.lfEscapement && a.lfOrientation == b.lfOrientation &&
           a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           getName() == f->getName();
}

}  // namespace kit::graphics
