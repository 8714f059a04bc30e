// The toolkit's shared constants and its one way of reporting failures.
//
// KIT holds the integer constants every toolkit class and the application
// share: style bits or-ed into a widget's style, the masks and key codes of
// key and mouse events, traversal codes and other event details, event
// types, system colour ids, and the graphics and text enumerations. The error
// codes are a type of their own, ErrorCode, spelled KIT::ERROR_* as well, and
// so are the event types, EventType, spelled KIT::Selection and so on. The
// values are fixed: applications and stored settings use the
// numbers, so never renumber one.
//
// The families overlap (2 is BAR for a menu and SEPARATOR for a menu item; 8
// is POP_UP, PUSH and NO_TRIM), so a bit only means something to the class
// that reads it.
//
// Failures are raised by code through KIT::error and friends, which pick the
// exception class and the message (see errorWithDetail).
#pragma once

#include <iosfwd>
#include <source_location>
#include <string>
#include <string_view>

#include "kit/kithelper/Object.h"

namespace kit {

namespace kithelper {
class Exception;
}

// The toolkit's error codes, the one table of them. The numbers are fixed
// like KIT's other constants (reports and stored logs carry them); codes 17,
// 18, 19, 23, 25, 26, 34, 35 and 41 are unassigned. Drag and drop and OLE
// raise codes of their own (from 1000 up) through the same type, so every
// toolkit exception holds one kind of code. A bare number never converts to
// a code: write ErrorCode{n} where a number read elsewhere must become one.
enum class ErrorCode : int {
    ERROR_UNSPECIFIED = 1,
    ERROR_NO_MORE_HANDLES = 2,
    ERROR_NO_MORE_CALLBACKS = 3,
    ERROR_ARGUMENT_NULL = 4,
    ERROR_ARGUMENT_NOT_VALID = 5,
    ERROR_INDEX_OUT_OF_BOUNDS = 6,
    ERROR_ARGUMENT_ZERO = 7,
    ERROR_CANNOT_GET_ITEM = 8,
    ERROR_CANNOT_GET_SELECTION = 9,
    ERROR_CANNOT_INVERT_MATRIX = 10,
    ERROR_CANNOT_GET_ITEM_HEIGHT = 11,
    ERROR_CANNOT_GET_TEXT = 12,
    ERROR_CANNOT_SET_TEXT = 13,
    ERROR_ITEM_NOT_ADDED = 14,
    ERROR_ITEM_NOT_REMOVED = 15,
    ERROR_NO_GRAPHICS_LIBRARY = 16,
    ERROR_NOT_IMPLEMENTED = 20,
    ERROR_MENU_NOT_DROP_DOWN = 21,
    ERROR_INVALID_THREAD_ACCESS = 22,
    ERROR_WIDGET_DISPOSED = 24,
    ERROR_MENU_ITEM_NOT_CASCADE = 27,
    ERROR_CANNOT_SET_SELECTION = 28,
    ERROR_CANNOT_SET_MENU = 29,
    ERROR_CANNOT_SET_ENABLED = 30,
    ERROR_CANNOT_GET_ENABLED = 31,
    ERROR_WRONG_PARENT = 32,
    ERROR_MENU_NOT_BAR = 33,
    ERROR_CANNOT_GET_COUNT = 36,
    ERROR_MENU_NOT_POP_UP = 37,
    ERROR_UNSUPPORTED_COLOR_DEPTH = 38,
    ERROR_IO = 39,
    ERROR_INVALID_IMAGE = 40,
    ERROR_UNSUPPORTED_FORMAT = 42,
    ERROR_SUBCLASSING_NOT_ALLOWED = 43,
    ERROR_GRAPHIC_DISPOSED = 44,
    ERROR_DEVICE_DISPOSED = 45,
    ERROR_FAILED_TO_EXECUTE = 46,
    ERROR_CANNOT_LOAD_LIBRARY = 47,
    ERROR_FONT_NOT_VALID = 48,
};

// Prints the constant's name and the number ("ERROR_INVALID_IMAGE (40)"), so
// a report or a failed test expectation reads without the table.
std::ostream& operator<<(std::ostream& out, ErrorCode code);

// The toolkit's event types (Event::type), a type of their own so that a
// style bit or any other number does not compile where a type is expected.
// The numbers are fixed like KIT's other constants; None (0) is no event, and
// a listener that sets it ends the delivery. The types of drag and drop (from
// 2000, spelled DND::DragEnter, ...) and of the styled text (from 3000,
// StyledTextEvent::TextSet, ...) are listed here too, so that every number is
// taken once and a switch over a type knows them all. A number becomes a
// type only as EventType{n}, and a type a number only by an explicit cast
// where it is printed.
enum class EventType : int {
    None = 0,
    KeyDown = 1,
    KeyUp = 2,
    MouseDown = 3,
    MouseUp = 4,
    MouseMove = 5,
    MouseEnter = 6,
    MouseExit = 7,
    MouseDoubleClick = 8,
    Paint = 9,
    Move = 10,
    Resize = 11,
    Dispose = 12,
    Selection = 13,
    DefaultSelection = 14,
    FocusIn = 15,
    FocusOut = 16,
    Expand = 17,
    Collapse = 18,
    Iconify = 19,
    Deiconify = 20,
    Close = 21,
    Show = 22,
    Hide = 23,
    Modify = 24,
    Verify = 25,
    Activate = 26,
    Deactivate = 27,
    Help = 28,
    DragDetect = 29,
    Arm = 30,
    Traverse = 31,
    MouseHover = 32,
    MenuDetect = 35,
    SetData = 36,
    MouseWheel = 37,
    Settings = 39,
    EraseItem = 40,
    MeasureItem = 41,
    PaintItem = 42,
    ImeComposition = 43,
    // Drag and drop (kit/dnd/DND.h).
    DragEnd = 2000,
    DragSetData = 2001,
    DragEnter = 2002,
    DragLeave = 2003,
    DragOver = 2004,
    DragOperationChanged = 2005,
    Drop = 2006,
    DropAccept = 2007,
    DragStart = 2008,
    // The styled text (kit/custom/StyledTextEvent.h).
    ExtendedModify = 3000,
    LineGetBackground = 3001,
    LineGetStyle = 3002,
    TextChanging = 3003,
    TextSet = 3004,
    VerifyKey = 3005,
    TextChanged = 3006,
    LineGetSegments = 3007,
    PaintObject = 3008,
    WordNext = 3009,
    WordPrevious = 3010,
};

// Prints the number, as the event record's text form does.
std::ostream& operator<<(std::ostream& out, EventType type);

class KIT {
public:
    KIT() = delete;

    // --- General style bits ---------------------------------------------
    static constexpr int NONE = 0;  // no style bit; input-method mode "off"
    static constexpr int DEFAULT = -1;  // size hint: compute this dimension
    static constexpr int H_SCROLL = 0x100;
    static constexpr int V_SCROLL = 0x200;
    static constexpr int BORDER = 0x800;
    static constexpr int NO_FOCUS = 0x80000;
    static constexpr int LEFT_TO_RIGHT = 0x2000000;
    static constexpr int RIGHT_TO_LEFT = 0x4000000;
    static constexpr int MIRRORED = 0x8000000;
// <wingdi.h> defines TRANSPARENT as a macro; Windows sources include the
// binding (kit/internal/win32/OS.h), which removes it and offers the GDI
// background mode as OS::TRANSPARENT instead.
#pragma push_macro("TRANSPARENT")
#undef TRANSPARENT
    static constexpr int TRANSPARENT = 0x40000000;
#pragma pop_macro("TRANSPARENT")

    // --- Shell styles and modality --------------------------------------
    static constexpr int TOOL = 4;
    static constexpr int NO_TRIM = 8;
    static constexpr int RESIZE = 0x10;
    static constexpr int TITLE = 0x20;
    static constexpr int CLOSE = 0x40;
    static constexpr int MIN = 0x80;
    static constexpr int MAX = 0x400;
    static constexpr int ON_TOP = 0x4000;
    static constexpr int SHELL_TRIM = CLOSE | TITLE | MIN | MAX | RESIZE;
    static constexpr int DIALOG_TRIM = TITLE | CLOSE | BORDER;
    static constexpr int PRIMARY_MODAL = 0x8000;
    static constexpr int APPLICATION_MODAL = 0x10000;
    static constexpr int SYSTEM_MODAL = 0x20000;

    // --- Menu and menu item styles --------------------------------------
    static constexpr int BAR = 2;
    static constexpr int DROP_DOWN = 4;
    static constexpr int POP_UP = 8;
    static constexpr int NO_RADIO_GROUP = 0x400000;
    static constexpr int SEPARATOR = 2;
    static constexpr int PUSH = 8;
    static constexpr int RADIO = 0x10;
    static constexpr int CHECK = 0x20;
    static constexpr int CASCADE = 0x40;

    // --- Standard control styles ---------------------------------------
    // Same-valued bits mean different things to different controls.
    static constexpr int TOGGLE = 2;  // button
    static constexpr int ARROW = 4;  // button; also the detail of a drop-down's arrow part
    static constexpr int MULTI = 2;  // text field, list, tree, table
    static constexpr int SINGLE = 4;  // text field, list, tree, table
    static constexpr int READ_ONLY = 8;  // text field
    static constexpr int WRAP = 0x40;  // label, text field, tool bar
    static constexpr int SIMPLE = 0x40;  // list: multi-selection by plain clicks
    static constexpr int SEARCH = 0x80;  // text field
    static constexpr int PASSWORD = 0x400000;  // text field
    static constexpr int HORIZONTAL = 0x100;
    static constexpr int VERTICAL = 0x200;
    static constexpr int SHADOW_IN = 4;  // label separator
    static constexpr int SHADOW_OUT = 8;  // label separator, tool bar divider
    static constexpr int SHADOW_NONE = 0x20;  // label separator
    static constexpr int INDETERMINATE = 2;  // progress bar
    static constexpr int SMOOTH = 0x10000;  // sash, progress bar
    static constexpr int FLAT = 0x800000;
    static constexpr int NO_SCROLL = 0x10;  // tree, table
    static constexpr int VIRTUAL = 0x10000000;  // tree, table: items made on demand
    static constexpr int PROGRESS_NORMAL = 0;  // progress bar states
    static constexpr int PROGRESS_ERROR = 1;
    static constexpr int PROGRESS_PAUSED = 4;

    // --- Composite and canvas styles, background modes ------------------
    static constexpr int NO_BACKGROUND = 0x40000;
    static constexpr int NO_REDRAW_RESIZE = 0x100000;
    static constexpr int NO_MERGE_PAINTS = 0x200000;
    static constexpr int EMBEDDED = 0x1000000;
    static constexpr int DOUBLE_BUFFERED = 0x20000000;
    static constexpr int INHERIT_NONE = 0;
    static constexpr int INHERIT_DEFAULT = 1;
    static constexpr int INHERIT_FORCE = 2;

    // --- Alignment and direction ----------------------------------------
    static constexpr int LEFT = 0x4000;
    static constexpr int RIGHT = 0x20000;
    static constexpr int CENTER = 0x1000000;
    static constexpr int UP = 0x80;
    static constexpr int DOWN = 0x400;

    // --- Layout alignment and orientation -------------------------------
    static constexpr int BEGINNING = 1;
    static constexpr int FILL = 4;
    static constexpr int TOP = UP;
    static constexpr int BOTTOM = DOWN;
    // HORIZONTAL, VERTICAL and SMOOTH are with the standard control styles above.

    // --- Tool tips and message icons ------------------------------------
    static constexpr int BALLOON = 0x1000;
    static constexpr int ICON_ERROR = 1;
    static constexpr int ICON_INFORMATION = 2;
    static constexpr int ICON_QUESTION = 4;
    static constexpr int ICON_WARNING = 8;
    static constexpr int ICON_WORKING = 0x10;

    // --- Modifier and mouse-button masks (Event::stateMask) -------------
    // ALT, SHIFT and CTRL are also the key codes of those keys.
    static constexpr int ALT = 0x10000;
    static constexpr int SHIFT = 0x20000;
    static constexpr int CTRL = 0x40000;
    static constexpr int COMMAND = 0x400000;
    static constexpr int BUTTON1 = 0x80000;
    static constexpr int BUTTON2 = 0x100000;
    static constexpr int BUTTON3 = 0x200000;
    static constexpr int BUTTON4 = 0x800000;
    static constexpr int BUTTON5 = 0x2000000;
    // The key part of an accelerator: a character, or a key code with KEYCODE_BIT.
    static constexpr int KEYCODE_BIT = 0x1000000;
    static constexpr int KEY_MASK = KEYCODE_BIT | 0xFFFF;

    // --- Key codes (Event::keyCode) -------------------------------------
    // Keys that produce a character use the character; the others have
    // KEYCODE_BIT set.
    static constexpr int BS = 8;
    static constexpr int TAB = 9;
    static constexpr int LF = 10;
    static constexpr int CR = 13;
    static constexpr int ESC = 27;
    static constexpr int DEL = 127;
    static constexpr int ARROW_UP = KEYCODE_BIT + 1;
    static constexpr int ARROW_DOWN = KEYCODE_BIT + 2;
    static constexpr int ARROW_LEFT = KEYCODE_BIT + 3;
    static constexpr int ARROW_RIGHT = KEYCODE_BIT + 4;
    static constexpr int PAGE_UP = KEYCODE_BIT + 5;
    static constexpr int PAGE_DOWN = KEYCODE_BIT + 6;
    static constexpr int HOME = KEYCODE_BIT + 7;
    static constexpr int END = KEYCODE_BIT + 8;
    static constexpr int INSERT = KEYCODE_BIT + 9;
    static constexpr int F1 = KEYCODE_BIT + 10;
    static constexpr int F2 = KEYCODE_BIT + 11;
    static constexpr int F3 = KEYCODE_BIT + 12;
    static constexpr int F4 = KEYCODE_BIT + 13;
    static constexpr int F5 = KEYCODE_BIT + 14;
    static constexpr int F6 = KEYCODE_BIT + 15;
    static constexpr int F7 = KEYCODE_BIT + 16;
    static constexpr int F8 = KEYCODE_BIT + 17;
    static constexpr int F9 = KEYCODE_BIT + 18;
    static constexpr int F10 = KEYCODE_BIT + 19;
    static constexpr int F11 = KEYCODE_BIT + 20;
    static constexpr int F12 = KEYCODE_BIT + 21;
    static constexpr int F13 = KEYCODE_BIT + 22;
    static constexpr int F14 = KEYCODE_BIT + 23;
    static constexpr int F15 = KEYCODE_BIT + 24;
    static constexpr int KEYPAD_MULTIPLY = KEYCODE_BIT + 42;
    static constexpr int KEYPAD_ADD = KEYCODE_BIT + 43;
    static constexpr int KEYPAD_SUBTRACT = KEYCODE_BIT + 45;
    static constexpr int KEYPAD_DECIMAL = KEYCODE_BIT + 46;
    static constexpr int KEYPAD_DIVIDE = KEYCODE_BIT + 47;
    static constexpr int KEYPAD_0 = KEYCODE_BIT + 48;
    static constexpr int KEYPAD_1 = KEYCODE_BIT + 49;
    static constexpr int KEYPAD_2 = KEYCODE_BIT + 50;
    static constexpr int KEYPAD_3 = KEYCODE_BIT + 51;
    static constexpr int KEYPAD_4 = KEYCODE_BIT + 52;
    static constexpr int KEYPAD_5 = KEYCODE_BIT + 53;
    static constexpr int KEYPAD_6 = KEYCODE_BIT + 54;
    static constexpr int KEYPAD_7 = KEYCODE_BIT + 55;
    static constexpr int KEYPAD_8 = KEYCODE_BIT + 56;
    static constexpr int KEYPAD_9 = KEYCODE_BIT + 57;
    static constexpr int KEYPAD_CR = KEYCODE_BIT + 80;
    static constexpr int CAPS_LOCK = KEYCODE_BIT + 82;
    static constexpr int NUM_LOCK = KEYCODE_BIT + 83;
    static constexpr int SCROLL_LOCK = KEYCODE_BIT + 84;
    static constexpr int PAUSE = KEYCODE_BIT + 85;
    static constexpr int BREAK = KEYCODE_BIT + 86;  // Ctrl+Pause
    static constexpr int PRINT_SCREEN = KEYCODE_BIT + 87;

    // --- Traversal codes (Event::detail of Traverse) --------------------
    static constexpr int TRAVERSE_NONE = 0;
    static constexpr int TRAVERSE_ESCAPE = 2;
    static constexpr int TRAVERSE_RETURN = 4;
    static constexpr int TRAVERSE_TAB_PREVIOUS = 8;
    static constexpr int TRAVERSE_TAB_NEXT = 0x10;
    static constexpr int TRAVERSE_ARROW_PREVIOUS = 0x20;
    static constexpr int TRAVERSE_ARROW_NEXT = 0x40;
    static constexpr int TRAVERSE_MNEMONIC = 0x80;
    static constexpr int TRAVERSE_PAGE_PREVIOUS = 0x100;
    static constexpr int TRAVERSE_PAGE_NEXT = 0x200;

    // --- Other event details --------------------------------------------
    static constexpr int DRAG = 1;  // scroll bar thumb dragged
    static constexpr int SCROLL_LINE = 1;  // MouseWheel by lines
    static constexpr int SCROLL_PAGE = 2;  // MouseWheel by pages
    static constexpr int COMPOSITION_CHANGED = 1;
    static constexpr int COMPOSITION_OFFSET = 2;
    static constexpr int COMPOSITION_SELECTION = 3;

    // --- Input-method modes ---------------------------------------------
    static constexpr int DBCS = 2;
    static constexpr int ALPHA = 4;
    static constexpr int NATIVE = 8;
    static constexpr int PHONETIC = 0x10;
    static constexpr int ROMAN = 0x20;

    // --- Event types (Event::type), the constants of EventType (above) ------
    static constexpr EventType KeyDown = EventType::KeyDown;
    static constexpr EventType KeyUp = EventType::KeyUp;
    static constexpr EventType MouseDown = EventType::MouseDown;
    static constexpr EventType MouseUp = EventType::MouseUp;
    static constexpr EventType MouseMove = EventType::MouseMove;
    static constexpr EventType MouseEnter = EventType::MouseEnter;
    static constexpr EventType MouseExit = EventType::MouseExit;
    static constexpr EventType MouseDoubleClick = EventType::MouseDoubleClick;
    static constexpr EventType Paint = EventType::Paint;
    static constexpr EventType Move = EventType::Move;
    static constexpr EventType Resize = EventType::Resize;
    static constexpr EventType Dispose = EventType::Dispose;
    static constexpr EventType Selection = EventType::Selection;
    static constexpr EventType DefaultSelection = EventType::DefaultSelection;
    static constexpr EventType FocusIn = EventType::FocusIn;
    static constexpr EventType FocusOut = EventType::FocusOut;
    static constexpr EventType Expand = EventType::Expand;
    static constexpr EventType Collapse = EventType::Collapse;
    static constexpr EventType Iconify = EventType::Iconify;
    static constexpr EventType Deiconify = EventType::Deiconify;
    static constexpr EventType Close = EventType::Close;
    static constexpr EventType Show = EventType::Show;
    static constexpr EventType Hide = EventType::Hide;
    static constexpr EventType Modify = EventType::Modify;
    static constexpr EventType Verify = EventType::Verify;
    static constexpr EventType Activate = EventType::Activate;
    static constexpr EventType Deactivate = EventType::Deactivate;
    static constexpr EventType Help = EventType::Help;
    static constexpr EventType DragDetect = EventType::DragDetect;
    static constexpr EventType Arm = EventType::Arm;
    static constexpr EventType Traverse = EventType::Traverse;
    static constexpr EventType MouseHover = EventType::MouseHover;
    static constexpr EventType MenuDetect = EventType::MenuDetect;
    static constexpr EventType SetData = EventType::SetData;
    static constexpr EventType MouseWheel = EventType::MouseWheel;
    static constexpr EventType Settings = EventType::Settings;
    static constexpr EventType EraseItem = EventType::EraseItem;
    static constexpr EventType MeasureItem = EventType::MeasureItem;
    static constexpr EventType PaintItem = EventType::PaintItem;
    static constexpr EventType ImeComposition = EventType::ImeComposition;

    // --- System colour ids (Device/Display::getSystemColor) -------------
    // The sixteen fixed colours every device answers.
    static constexpr int COLOR_WHITE = 1;
    static constexpr int COLOR_BLACK = 2;
// <colordlg.h> defines COLOR_RED, COLOR_GREEN and COLOR_BLUE (dialog control ids).
#pragma push_macro("COLOR_RED")
#pragma push_macro("COLOR_GREEN")
#pragma push_macro("COLOR_BLUE")
#undef COLOR_RED
#undef COLOR_GREEN
#undef COLOR_BLUE
    static constexpr int COLOR_RED = 3;
    static constexpr int COLOR_DARK_RED = 4;
    static constexpr int COLOR_GREEN = 5;
    static constexpr int COLOR_DARK_GREEN = 6;
    static constexpr int COLOR_YELLOW = 7;
    static constexpr int COLOR_DARK_YELLOW = 8;
    static constexpr int COLOR_BLUE = 9;
#pragma pop_macro("COLOR_BLUE")
#pragma pop_macro("COLOR_GREEN")
#pragma pop_macro("COLOR_RED")
    static constexpr int COLOR_DARK_BLUE = 10;
    static constexpr int COLOR_MAGENTA = 11;
    static constexpr int COLOR_DARK_MAGENTA = 12;
    static constexpr int COLOR_CYAN = 13;
    static constexpr int COLOR_DARK_CYAN = 14;
    static constexpr int COLOR_GRAY = 15;
    static constexpr int COLOR_DARK_GRAY = 16;
    // The display's colours, read from the system's colour scheme.
    static constexpr int COLOR_WIDGET_DARK_SHADOW = 0x11;
    static constexpr int COLOR_WIDGET_NORMAL_SHADOW = 0x12;
    static constexpr int COLOR_WIDGET_LIGHT_SHADOW = 0x13;
    static constexpr int COLOR_WIDGET_HIGHLIGHT_SHADOW = 0x14;
    static constexpr int COLOR_WIDGET_FOREGROUND = 0x15;
    static constexpr int COLOR_WIDGET_BACKGROUND = 0x16;
    static constexpr int COLOR_WIDGET_BORDER = 0x17;
    static constexpr int COLOR_LIST_FOREGROUND = 0x18;
    static constexpr int COLOR_LIST_BACKGROUND = 0x19;
    static constexpr int COLOR_LIST_SELECTION = 0x1A;
    static constexpr int COLOR_LIST_SELECTION_TEXT = 0x1B;
    static constexpr int COLOR_INFO_FOREGROUND = 0x1C;
    static constexpr int COLOR_INFO_BACKGROUND = 0x1D;
    static constexpr int COLOR_TITLE_FOREGROUND = 0x1E;
    static constexpr int COLOR_TITLE_BACKGROUND = 0x1F;
    static constexpr int COLOR_TITLE_BACKGROUND_GRADIENT = 0x20;
    static constexpr int COLOR_TITLE_INACTIVE_FOREGROUND = 0x21;
    static constexpr int COLOR_TITLE_INACTIVE_BACKGROUND = 0x22;
    static constexpr int COLOR_TITLE_INACTIVE_BACKGROUND_GRADIENT = 0x23;

    // --- Graphics enumerations ------------------------------------------
    static constexpr int LINE_SOLID = 1;
    static constexpr int LINE_DASH = 2;
    static constexpr int LINE_DOT = 3;
    static constexpr int LINE_DASHDOT = 4;
    static constexpr int LINE_DASHDOTDOT = 5;
    static constexpr int LINE_CUSTOM = 6;  // from a dash array
    static constexpr int CAP_FLAT = 1;
    static constexpr int CAP_ROUND = 2;
    static constexpr int CAP_SQUARE = 3;
    static constexpr int JOIN_MITER = 1;
    static constexpr int JOIN_ROUND = 2;
    static constexpr int JOIN_BEVEL = 3;
    static constexpr int FILL_EVEN_ODD = 1;
    static constexpr int FILL_WINDING = 2;
    static constexpr int OFF = 0;  // antialiasing, with DEFAULT
    static constexpr int ON = 1;
    static constexpr int LOW = 1;  // interpolation, with DEFAULT
    static constexpr int HIGH = 2;
    static constexpr int DRAW_TRANSPARENT = 1;
    static constexpr int DRAW_DELIMITER = 2;
    static constexpr int DRAW_TAB = 4;
    static constexpr int DRAW_MNEMONIC = 8;
    static constexpr int PATH_MOVE_TO = 1;
    static constexpr int PATH_LINE_TO = 2;
    static constexpr int PATH_QUAD_TO = 3;
    static constexpr int PATH_CUBIC_TO = 4;
    static constexpr int PATH_CLOSE = 5;
    static constexpr int BITMAP = 0;
    static constexpr int ICON = 1;
    static constexpr int TRANSPARENCY_NONE = 0;
    static constexpr int TRANSPARENCY_ALPHA = 1;
    static constexpr int TRANSPARENCY_MASK = 2;
    static constexpr int TRANSPARENCY_PIXEL = 4;
    static constexpr int IMAGE_DISABLE = 1;

    // --- Text enumerations ----------------------------------------------
    static constexpr int NORMAL = 0;
    static constexpr int BOLD = 1;
    static constexpr int ITALIC = 2;
    static constexpr int UNDERLINE_SINGLE = 0;
    static constexpr int UNDERLINE_DOUBLE = 1;
    static constexpr int UNDERLINE_ERROR = 2;
    static constexpr int UNDERLINE_SQUIGGLE = 3;
    static constexpr int UNDERLINE_IME_DOT = 0x10000;
    static constexpr int UNDERLINE_IME_DASH = 0x20000;
    static constexpr int UNDERLINE_IME_THICK = 0x30000;
    static constexpr int BORDER_SOLID = 1;
    static constexpr int BORDER_DASH = 2;
    static constexpr int BORDER_DOT = 4;
    static constexpr int MOVEMENT_CHAR = 1;
    static constexpr int MOVEMENT_CLUSTER = 2;
    static constexpr int MOVEMENT_WORD = 4;
    static constexpr int MOVEMENT_WORD_END = 8;
    static constexpr int MOVEMENT_WORD_START = 0x10;
    static constexpr int FULL_SELECTION = 0x10000;
    static constexpr int HIDE_SELECTION = 0x8000;  // table: selection hidden without focus
    static constexpr int LAST_LINE_SELECTION = 0x100000;

    // --- Error codes ----------------------------------------------------
    // The codes of ErrorCode (above) under their usual spelling, KIT::ERROR_*.
    // Written out rather than brought in by `using enum`, which GCC 12 cannot
    // compile inside templates.
    static constexpr ErrorCode ERROR_UNSPECIFIED = ErrorCode::ERROR_UNSPECIFIED;
    static constexpr ErrorCode ERROR_NO_MORE_HANDLES = ErrorCode::ERROR_NO_MORE_HANDLES;
    static constexpr ErrorCode ERROR_NO_MORE_CALLBACKS = ErrorCode::ERROR_NO_MORE_CALLBACKS;
    static constexpr ErrorCode ERROR_ARGUMENT_NULL = ErrorCode::ERROR_ARGUMENT_NULL;
    static constexpr ErrorCode ERROR_ARGUMENT_NOT_VALID = ErrorCode::ERROR_ARGUMENT_NOT_VALID;
    static constexpr ErrorCode ERROR_INDEX_OUT_OF_BOUNDS = ErrorCode::ERROR_INDEX_OUT_OF_BOUNDS;
    static constexpr ErrorCode ERROR_ARGUMENT_ZERO = ErrorCode::ERROR_ARGUMENT_ZERO;
    static constexpr ErrorCode ERROR_CANNOT_GET_ITEM = ErrorCode::ERROR_CANNOT_GET_ITEM;
    static constexpr ErrorCode ERROR_CANNOT_GET_SELECTION = ErrorCode::ERROR_CANNOT_GET_SELECTION;
    static constexpr ErrorCode ERROR_CANNOT_INVERT_MATRIX = ErrorCode::ERROR_CANNOT_INVERT_MATRIX;
    static constexpr ErrorCode ERROR_CANNOT_GET_ITEM_HEIGHT = ErrorCode::ERROR_CANNOT_GET_ITEM_HEIGHT;
    static constexpr ErrorCode ERROR_CANNOT_GET_TEXT = ErrorCode::ERROR_CANNOT_GET_TEXT;
    static constexpr ErrorCode ERROR_CANNOT_SET_TEXT = ErrorCode::ERROR_CANNOT_SET_TEXT;
    static constexpr ErrorCode ERROR_ITEM_NOT_ADDED = ErrorCode::ERROR_ITEM_NOT_ADDED;
    static constexpr ErrorCode ERROR_ITEM_NOT_REMOVED = ErrorCode::ERROR_ITEM_NOT_REMOVED;
    static constexpr ErrorCode ERROR_NO_GRAPHICS_LIBRARY = ErrorCode::ERROR_NO_GRAPHICS_LIBRARY;
    static constexpr ErrorCode ERROR_NOT_IMPLEMENTED = ErrorCode::ERROR_NOT_IMPLEMENTED;
    static constexpr ErrorCode ERROR_MENU_NOT_DROP_DOWN = ErrorCode::ERROR_MENU_NOT_DROP_DOWN;
    static constexpr ErrorCode ERROR_INVALID_THREAD_ACCESS = ErrorCode::ERROR_INVALID_THREAD_ACCESS;
    static constexpr ErrorCode ERROR_WIDGET_DISPOSED = ErrorCode::ERROR_WIDGET_DISPOSED;
    static constexpr ErrorCode ERROR_MENU_ITEM_NOT_CASCADE = ErrorCode::ERROR_MENU_ITEM_NOT_CASCADE;
    static constexpr ErrorCode ERROR_CANNOT_SET_SELECTION = ErrorCode::ERROR_CANNOT_SET_SELECTION;
    static constexpr ErrorCode ERROR_CANNOT_SET_MENU = ErrorCode::ERROR_CANNOT_SET_MENU;
    static constexpr ErrorCode ERROR_CANNOT_SET_ENABLED = ErrorCode::ERROR_CANNOT_SET_ENABLED;
    static constexpr ErrorCode ERROR_CANNOT_GET_ENABLED = ErrorCode::ERROR_CANNOT_GET_ENABLED;
    static constexpr ErrorCode ERROR_WRONG_PARENT = ErrorCode::ERROR_WRONG_PARENT;
    static constexpr ErrorCode ERROR_MENU_NOT_BAR = ErrorCode::ERROR_MENU_NOT_BAR;
    static constexpr ErrorCode ERROR_CANNOT_GET_COUNT = ErrorCode::ERROR_CANNOT_GET_COUNT;
    static constexpr ErrorCode ERROR_MENU_NOT_POP_UP = ErrorCode::ERROR_MENU_NOT_POP_UP;
    static constexpr ErrorCode ERROR_UNSUPPORTED_COLOR_DEPTH = ErrorCode::ERROR_UNSUPPORTED_COLOR_DEPTH;
    static constexpr ErrorCode ERROR_IO = ErrorCode::ERROR_IO;
    static constexpr ErrorCode ERROR_INVALID_IMAGE = ErrorCode::ERROR_INVALID_IMAGE;
    static constexpr ErrorCode ERROR_UNSUPPORTED_FORMAT = ErrorCode::ERROR_UNSUPPORTED_FORMAT;
    static constexpr ErrorCode ERROR_SUBCLASSING_NOT_ALLOWED = ErrorCode::ERROR_SUBCLASSING_NOT_ALLOWED;
    static constexpr ErrorCode ERROR_GRAPHIC_DISPOSED = ErrorCode::ERROR_GRAPHIC_DISPOSED;
    static constexpr ErrorCode ERROR_DEVICE_DISPOSED = ErrorCode::ERROR_DEVICE_DISPOSED;
    static constexpr ErrorCode ERROR_FAILED_TO_EXECUTE = ErrorCode::ERROR_FAILED_TO_EXECUTE;
    static constexpr ErrorCode ERROR_CANNOT_LOAD_LIBRARY = ErrorCode::ERROR_CANNOT_LOAD_LIBRARY;
    static constexpr ErrorCode ERROR_FONT_NOT_VALID = ErrorCode::ERROR_FONT_NOT_VALID;
    // The code's number, for the places whose outside contract is an integer.
    [[nodiscard]] static constexpr int errorNumber(ErrorCode code) { return static_cast<int>(code); }

    // --- Raising ----------------------------------------------------------
    // None of these returns. `cause` may be null; the illegal-argument
    // exception raised for bad arguments keeps the code but not the cause.
    // The exception records `where` as its place, the caller's by default, so
    // the exit report names the code that raised the error.
    using Where = std::source_location;
    [[noreturn]] static void error(ErrorCode code, Where where = Where::current());
    [[noreturn]] static void errorWithCause(ErrorCode code, const kithelper::Exception* cause,
                                            Where where = Where::current());
    [[noreturn]] static void errorWithDetail(ErrorCode code, const kithelper::Exception* cause,
                                             const std::string& detail, Where where = Where::current());
    // For callers that name the place themselves (a file and line read
    // elsewhere): the exception records them instead of the caller's.
    [[noreturn]] static void errorAt(const char* file, int line, ErrorCode code);

    // --- Texts --------------------------------------------------------------
    // The fixed message of an error code; "Unknown error" for unassigned codes.
    static std::string findErrorText(ErrorCode code);
    // The name of an error code's constant ("ERROR_INVALID_IMAGE"); empty for
    // unassigned codes.
    static std::string_view errorName(ErrorCode code);
    // Localised toolkit messages are not carried: every key reads empty.
    static std::string getMessage(const std::string& key);
    static std::string getPlatform();

private:
    [[noreturn]] static void raiseAt(ErrorCode code, const kithelper::Exception* cause, const std::string& detail,
                                     const char* file, int line);
};

}  // namespace kit
