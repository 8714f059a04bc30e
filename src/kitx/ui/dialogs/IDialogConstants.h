/*
 * Shared constants for dialogs: the numeric ids that buttons are created with and reported by,
 * spacing and width metrics in dialog units, and declarations of the localized button labels.
 */
#pragma once

#include <string>

namespace kitx::ui::dialogs {

// Button ids, layout metrics (in dialog units) and button labels shared by dialogs.
struct IDialogConstants {
    // The ids are compared with the id a pressed button reports, so every value here must stay
    // distinct from the others.
    static constexpr int OK_ID = 0;
    static constexpr int CANCEL_ID = 1;
    static constexpr int DETAILS_ID = 13;
    static constexpr int HELP_ID = 17;
    static constexpr int BACK_ID = 14;
    static constexpr int NEXT_ID = 15;
    static constexpr int FINISH_ID = 16;

    // These are in dialog units, not pixels. Users convert them first, as TitleAreaDialog does
    // with convertVerticalDLUsToPixels(VERTICAL_SPACING), so the pixel size follows the dialog
    // font.
    static constexpr int HORIZONTAL_MARGIN = 7;
    static constexpr int VERTICAL_MARGIN = 7;
    static constexpr int HORIZONTAL_SPACING = 4;
    static constexpr int VERTICAL_SPACING = 4;
    // Button width, also in dialog units, and subject to the same conversion before use.
    static constexpr int BUTTON_WIDTH = 61;

    // Labels from the framework's message table, looked up on each call.
    static std::string OK_LABEL();
    static std::string CANCEL_LABEL();
    static std::string YES_LABEL();
    static std::string NO_LABEL();
    static std::string NO_TO_ALL_LABEL();
    static std::string YES_TO_ALL_LABEL();
    static std::string SKIP_LABEL();
    static std::string STOP_LABEL();
    static std::string ABORT_LABEL();
    static std::string RETRY_LABEL();
    static std::string IGNORE_LABEL();
    static std::string PROCEED_LABEL();
    static std::string OPEN_LABEL();
    static std::string CLOSE_LABEL();
    static std::string SHOW_DETAILS_LABEL();
    static std::string HIDE_DETAILS_LABEL();
    static std::string BACK_LABEL();
    static std::string NEXT_LABEL();
    static std::string FINISH_LABEL();
    static std::string HELP_LABEL();
};

}  // namespace kitx::ui::dialogs
