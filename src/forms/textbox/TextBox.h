// An editable text control over the system EDIT class.
#pragma once

#include "forms/control/ContainerControl.h"

namespace forms::textbox {

using control::BorderStyle;

enum class ScrollBars : uint8_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

class TextBoxBase : public control::ControlSuperClass {
public:
    TextBoxBase();

    void setBorderStyle(BorderStyle value);
    BorderStyle borderStyle() const;
    // 0 means no limit: the largest the EDIT class takes for the box's kind.
    void setMaxLength(uint32_t n);
    uint32_t maxLength();
    void setMultiline(bool b);
    bool multiline() const { return (style() & ES_MULTILINE) != 0; }
    void setReadOnly(bool b);
    bool readOnly() const;
    void setAcceptsTab(bool b) { acceptsTab_ = b; }
    bool acceptsTab() const { return acceptsTab_; }
    bool wordWrap() const { return wordWrap_; }
    // The vertical bar comes and goes; the horizontal one is added only where
    // lines are not wrapped, and no setting removes it.
    void setScrollBars(ScrollBars s);

    void setSelectedText(const std::string& text);
    std::string selectedText() const;
    void setSelectionLength(int n);
    int selectionLength() const;
    void setSelectionStart(int s);
    int selectionStart() const;
    int textLength() const;
    int lineStartIndex(int line) const;
    int currentLineStartIndex() const;
    int lineOfChar(int index) const;
    POINT charPosition(int index) const;
    int charIndexAt(POINT p) const;

    bool canUndo() const;
    void undo();
    void cut();
    void copy();
    void paste();
    void clear();
    void selectAll();

    std::string toString() const override { return text(); }
    control::Color backColor() const override;
    control::Color foreColor() const override;
    // The own cursor, else the I-beam that all text boxes share.
    base::Cursor* cursor() const override;
    control::Size defaultSize() const override { return {120, 23}; }
    void createParams(control::CreateParams& cp) override;
    void createHandle() override;
    void onHandleCreated(event::EventArgs& e) override;
    void onReflectedMessage(base::Message& m) override;
    void wndProc(base::Message& m) override;
    bool processKeyEventArgs(base::Message& m) override;
    void callClassProc(base::Message& m) override;
    void onTextChanged(event::EventArgs& e) override;

    // The box's own edit menu; its items are enabled each time it opens.
    enum class MenuCommand : uint8_t { Undo, Cut, Copy, Paste, Delete, SelectAll };
    menu::MenuItem* menuItem(MenuCommand c) const { return menuItems_[static_cast<size_t>(c)].get(); }
    void onMenuPopup();

private:
    void buildContextMenu();
    kit::Ref<menu::MenuItem> menuItems_[6];
    bool windowExists() const { return handle() != nullptr || isRecreating(); }
    std::pair<DWORD, DWORD> selection() const;

    uint32_t maxLength_ = 30000;  // the EDIT class's own default
    bool wordWrap_ = true;
    bool wantHorizontalScroll_ = false;
    bool acceptsTab_ = false;
    std::string lastRaisedText_;  // textChanged is raised once per change of this
};

class TextBox : public TextBoxBase {
public:
    TextBox() { setName("forms.textbox.TextBox"); }
    // Applied when the window is created; 0 for none.
    void setPasswordChar(char32_t c) { passwordChar_ = c; }
    void onHandleCreated(event::EventArgs& e) override;

private:
    char32_t passwordChar_ = 0;
};

}  // namespace forms::textbox
