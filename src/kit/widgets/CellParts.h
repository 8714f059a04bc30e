// What part of a table or tree cell a bounds computation asks for.
#pragma once

namespace kit::widgets {

// Whether the cell's text, image or both are asked for.
enum class CellPart { Text = 1, Image = 2, Both = 3 };
// Whether a part reaches to the column's edges or only covers its content.
enum class CellExtent { Content, Full };
// Whether the bounds are cut to the column's right edge.
enum class CellClip { None, ToColumn };

}  // namespace kit::widgets
