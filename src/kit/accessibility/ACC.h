// The accessibility vocabulary: child ids, roles and state bits. Roles and
// states have the values of the MSAA ROLE_SYSTEM_* and STATE_SYSTEM_* codes.
#pragma once

namespace kit::accessibility {

// Constants only, never instantiated. Accessible filters states and roles against lists built from
// these values, so adding a constant here does not make it pass through until it is also added to
// those lists in Accessible.cpp.
class ACC {
public:
    ACC() = delete;

    // Child ids as listeners see them; children count from 0.
    static constexpr int ChildIdSelf = -1;
    // Negative, so these never collide with a child index. The server uses ChildIdNone as the "no
    // answer" mark in hit tests and in focus and selection queries.
    static constexpr int ChildIdNone = -2;
    // Only a selection query produces it: the standard object returned an enumerator of several
    // children. The server answers it with the object itself as VT_UNKNOWN.
    static constexpr int ChildIdMultiple = -3;  // selection only

    // Zero means no bit is set. Every other state is a single bit, and the bits are combined with
    // |.
    static constexpr int StateNormal = 0;
    static constexpr int StateSelected = 0x2;
    static constexpr int StateFocused = 0x4;
    static constexpr int StatePressed = 0x8;
    static constexpr int StateChecked = 0x10;
    // Absent from the KnownStates filter in Accessible.cpp. A mixed bit coming from the system or
    // from listeners is therefore dropped, and it is set only for grayed, checked check-box items
    // in trees and tables.
    static constexpr int StateMixed = 0x20;
    static constexpr int StateReadonly = 0x40;
    static constexpr int StateHotTracked = 0x80;
    static constexpr int StateExpanded = 0x200;
    static constexpr int StateCollapsed = 0x400;
    static constexpr int StateBusy = 0x800;
    static constexpr int StateInvisible = 0x8000;
    static constexpr int StateOffscreen = 0x10000;
    static constexpr int StateSizeable = 0x20000;
    static constexpr int StateFocusable = 0x100000;
    static constexpr int StateSelectable = 0x200000;
    static constexpr int StateLinked = 0x400000;
    static constexpr int StateMultiSelectable = 0x1000000;

    // Roles are plain codes, not bits. A code that is not in KnownRoles becomes RoleClientArea in
    // both directions, for example 99 becomes 10.
    static constexpr int RoleMenuBar = 2;
    static constexpr int RoleScrollBar = 3;
    static constexpr int RoleWindow = 9;
    static constexpr int RoleClientArea = 10;
    static constexpr int RoleMenu = 11;
    static constexpr int RoleMenuItem = 12;
    static constexpr int RoleToolTip = 13;
    static constexpr int RoleDialog = 18;
    static constexpr int RoleSeparator = 21;
    static constexpr int RoleToolBar = 22;
    static constexpr int RoleTable = 24;
    static constexpr int RoleTableColumnHeader = 25;
    static constexpr int RoleTableRowHeader = 26;
    static constexpr int RoleTableCell = 29;
    static constexpr int RoleLink = 30;
    static constexpr int RoleList = 33;
    static constexpr int RoleListItem = 34;
    static constexpr int RoleTree = 35;
    static constexpr int RoleTreeItem = 36;
    static constexpr int RoleTabItem = 37;
    static constexpr int RoleLabel = 41;
    static constexpr int RoleTextArea = 42;
    static constexpr int RolePushButton = 43;
    static constexpr int RoleCheckButton = 44;
    static constexpr int RoleRadioButton = 45;
    static constexpr int RoleComboBox = 46;
    static constexpr int RoleProgressBar = 48;
    static constexpr int RoleSlider = 51;
    static constexpr int RoleTabFolder = 60;

    // Kinds of text change told to the accessible object.
    static constexpr int TextInsert = 0;
    static constexpr int TextDelete = 1;
};

}  // namespace kit::accessibility
