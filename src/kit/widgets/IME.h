// Inline input-method composition for a canvas: the text an input method is
// composing is shown inside the canvas's own content instead of the input
// method's window.
//
// The canvas hands its input-method, focus and click messages to its IME.
// The IME reads the composition string, the cursor, the clauses and their
// display attributes from the input context and turns them into
// ImeComposition events; committed text also arrives as KeyDown events, one
// per UTF-16 unit. Inline composition is on only on double-byte or
// input-method locales and only while the IME has ImeComposition listeners.
#pragma once

#include <string>
#include <vector>

#include "kit/graphics/TextStyle.h"
#include "kit/widgets/Widget.h"

struct TF_DISPLAYATTRIBUTE;

namespace kit::widgets {

class Canvas;

class IME : public Widget {
public:
    // Error 4 for a null, 5 for a disposed canvas. The first IME of a canvas
    // installs itself on it.
    static Ref<IME> create(Canvas* parent, int style);

    virtual int getCaretOffset();
    virtual int getCommitCount();
    virtual int getCompositionOffset();
    virtual void setCompositionOffset(int offset);
    // Clause boundaries as (start, end) pairs, ends inclusive, in the
    // application's text.
    virtual std::vector<int> getRanges();
    virtual std::vector<Ref<graphics::TextStyle>> getStyles();
    virtual std::string getText();
    virtual bool isKoreanLayout();
    virtual bool isInlineEnabled();

    // ---- Handlers the canvas calls -----------------------------------------------------
    virtual Result wmImeComposition(WPARAM wParam, LPARAM lParam);
    virtual Result wmImeStartComposition(WPARAM wParam, LPARAM lParam);
    virtual Result wmImeEndComposition(WPARAM wParam, LPARAM lParam);
    virtual Result wmKillFocus(WPARAM wParam, LPARAM lParam);
    virtual Result wmLButtonDown(WPARAM wParam, LPARAM lParam);

    // The registered "MSIMEMouseOperation" message.
    static UINT mouseOperationMessage();

protected:
    // For subclasses that make themselves: no canvas, so the handlers leave
    // every message to the canvas.
    IME();
    IME(Canvas* parent, int style);
    // The second phase of construction: the first IME of a canvas installs itself on it.
    virtual void createWidget();
    void releaseParent() override;
    void releaseWidget() override;

private:
    // The display attribute the keyboard's text service gives `attribute`,
    // or the default for the common input attributes.
    static void getDisplayAttribute(LANGID langid, int attribute, TF_DISPLAYATTRIBUTE& out);
    Ref<graphics::TextStyle> styleFor(const TF_DISPLAYATTRIBUTE& attribute);
    std::wstring compositionString(HIMC context, DWORD kind);
    void readClauses(HIMC context, LPARAM flags, const std::wstring& composing);
    Ref<class Event> askSelection();
    int compositionEnd() const;

    // Weak: the canvas holds the IME it has installed, and an IME may
    // outlive its canvas (one the canvas never installed, or an IME whose
    // canvas a listener disposes while the IME works).
    WeakRef<Canvas> parent;
    int caretOffset = 0;
    int startOffset = -1;
    int commitCount = 0;
    std::string text;
    std::vector<int> ranges;
    std::vector<Ref<graphics::TextStyle>> styles;
};

}  // namespace kit::widgets
