// The picture files stored in the program (src/ql/images, drawn by
// tools/mkimages): the image registry's images, the menu icons and the
// program's icon. Window-free, so the files can be checked anywhere.
#pragma once

#include <string_view>
#include <vector>

#include "kitx/ui/resource/EmbeddedFile.h"

namespace ql::config::ImageManager {

// The bytes of the stored file of that name (compared exactly); nothing (no
// data, no name) when there is none.
kitx::ui::resource::EmbeddedFile storedFile(std::string_view fileName);
// Every stored file's name, in byte order.
std::vector<std::string_view> storedFileNames();

}  // namespace ql::config::ImageManager
