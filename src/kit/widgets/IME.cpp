/*
 * Gives a Canvas inline input-method composition: it handles the canvas's composition, focus and
 * left-click messages while inline editing is on, reads the composition and committed strings
 * through the Imm entry points (each may be missing and is checked first), turns them from UTF-16
 * into UTF-8 and reports them to ImeComposition listeners. Between messages it keeps the
 * composition text, its start in the application's text (-1 while there is none), the caret and
 * the clause ranges and styles; clause styles come from the keyboard text service's display
 * attributes or a default look. Committed text also reaches the canvas as KeyDown events, one per
 * UTF-16 unit. Listeners may dispose the editor or the canvas, so each send is followed by a
 * check.
 */
#include "kit/widgets/IME.h"

#include <msctf.h>
#include <ole2.h>

#include <algorithm>

#include "kit/KIT.h"
#include "kit/internal/win32/Com.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/utf.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"

namespace kit::widgets {

using graphics::Color;
using graphics::TextStyle;
using internal::win32::ComRef;
using internal::win32::OS;

namespace {

// The text-services identifiers (mingw-w64's import libraries lack them).
constexpr GUID IID_InputProcessorProfiles = {
    0x1F02B6C5, 0x7842, 0x4EE6, {0x8A, 0x0B, 0x9A, 0x24, 0x18, 0x3A, 0x95, 0xCA}};
constexpr GUID IID_DisplayAttributeProvider = {
    0xfee47777, 0x163c, 0x4769, {0x99, 0x6a, 0x6e, 0x9c, 0x50, 0xad, 0x8f, 0x54}};
constexpr GUID CLSID_InputProcessorProfiles = {
    0x33C53A50, 0xF456, 0x4884, {0xB0, 0x49, 0x85, 0xFD, 0x64, 0x3E, 0xCF, 0xED}};
constexpr GUID CATEGORY_TIP_KEYBOARD = {0x34745C63, 0xB2F0, 0x4784, {0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31}};

// A text service's display-attribute provider; mingw-w64's headers lack it.
// A COM interface is released, never deleted: no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct DisplayAttributeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE EnumDisplayAttributeInfo(IEnumTfDisplayAttributeInfo** infos) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDisplayAttributeInfo(REFGUID guid, ITfDisplayAttributeInfo** info) = 0;

protected:
    // Protected: the interface is never deleted through this type, only released.
    ~DisplayAttributeProvider() = default;
};
#pragma GCC diagnostic pop

// Input-method attribute bytes with a default look.
constexpr int ATTRIBUTE_INPUT = 0;
// With ATTRIBUTE_INPUT these pick the default underline in getDisplayAttribute: squiggle for
// input, thick solid for the target clause, solid for converted text.
constexpr int ATTRIBUTE_TARGET_CONVERTED = 1;
constexpr int ATTRIBUTE_CONVERTED = 2;
// A click inside the composition, told to the input method's window.
constexpr int MOUSE_LEFT_DOWN = 1;
constexpr int PRIMARY_LANGUAGE_KOREAN = 0x12;

// The UTF-8 offset, within `text`, of the UTF-16 position `units`, clamped
// to the text.
int narrowOffset(const std::wstring& wide, int units) {
    // Example: for L"aé" (2 units), 5 is clamped to 2 and the answer is 3, the UTF-8 length of
    // "aé"; a negative position gives 0.
    units = std::clamp(units, 0, static_cast<int>(wide.size()));
    return static_cast<int>(OS::fromWide(wide.c_str(), units).size());
}

// The input method's position (UTF-16 units into the composition `text`)
// of the UTF-8 offset `bytes` into it, with the character there counted too
// when `after` (a point on its trailing half). An offset inside a character
// counts from that character's start.
int wideOffset(std::string_view text, int bytes, bool after) {
    size_t end = static_cast<size_t>(std::clamp(bytes, 0, static_cast<int>(text.size())));
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // Example: in "aé" (é in bytes 1 and 2), offset 2 falls inside é and moves back to 1; without
    // `after` the answer is 1, with it 1 + 2 bytes gives 3 bytes and the answer 2 units.
    if (after && end < text.size()) end += kithelper::utf::decodeUtf8(text, end).length;
    return static_cast<int>(OS::toWide(text.substr(0, end)).size());
}

class ContextHold {
public:
    // The context is null when ImmGetContext is missing; the destructor releases only a context it
    // got, on every early return of the handlers.
    explicit ContextHold(HWND hwnd) : hwnd_(hwnd) { context_ = OS::ImmGetContext ? OS::ImmGetContext(hwnd) : nullptr; }
    ~ContextHold() {
        if (context_ && OS::ImmReleaseContext) OS::ImmReleaseContext(hwnd_, context_);
    }
    // Not copyable, so one context is never released twice.
    ContextHold(const ContextHold&) = delete;
    ContextHold& operator=(const ContextHold&) = delete;
    HIMC get() const { return context_; }

private:
    HWND hwnd_;
    HIMC context_ = nullptr;
};

}  // namespace

UINT IME::mouseOperationMessage() {
    // Registered on the first call and kept in a function-local static.
    static const UINT message = RegisterWindowMessageW(L"MSIMEMouseOperation");
    return message;
}

IME::IME() = default;

IME::IME(Canvas* parent_, int style_) : Widget(parent_, style_), parent(parent_) {}

// A null parent is an error, a disposed one is not valid.
Ref<IME> IME::create(Canvas* parent, int style) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (parent->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Ref<IME> ime(new IME(parent, style));
    ime->createWidget();
    return ime;
}

void IME::createWidget() {
    text.clear();
    startOffset = -1;
    const Ref<Canvas> canvas = parent.lock();
    // A canvas keeps the first editor made for it: a later IME on the same canvas does not replace
    // it.
    if (canvas && !canvas->getIME()) canvas->setIME(this);
}

std::string IME::getText() {
    checkWidget();
    return text;
}
int IME::getCompositionOffset() {
    checkWidget();
    return startOffset;
}
int IME::getCaretOffset() {
    checkWidget();
    // The caret is kept relative to the composition; the add saturates instead of overflowing near
    // the end of int.
    return kithelper::saturatingAdd(startOffset, caretOffset);
}
int IME::getCommitCount() {
    checkWidget();
    return commitCount;
}

void IME::setCompositionOffset(int offset) {
    checkWidget();
    // Ignored while no composition runs (start -1) and for a negative offset.
    if (offset < 0 || startOffset == -1) return;
    startOffset = offset;
}

std::vector<int> IME::getRanges() {
    checkWidget();
    std::vector<int> out = ranges;
    // Ranges are kept relative to the composition and moved to application offsets here,
    // saturating.
    for (int& r : out) r = kithelper::saturatingAdd(r, startOffset);
    return out;
}

std::vector<Ref<TextStyle>> IME::getStyles() {
    checkWidget();
    return styles;
}

bool IME::isKoreanLayout() {
    checkWidget();
    const auto layout = reinterpret_cast<uintptr_t>(GetKeyboardLayout(0));
    // The low word of the layout handle is its language id.
    return PRIMARYLANGID(static_cast<LANGID>(layout & 0xFFFF)) == PRIMARY_LANGUAGE_KOREAN;
}

bool IME::isInlineEnabled() {
    // On only from system version 5.1, in a double-byte locale, and while someone listens to
    // ImeComposition.
    return OS::WIN32_VERSION >= OS::makeVersion(5, 1) && OS::IsDBLocale && hooks(KIT::ImeComposition);
}

// Answer 1 only while inline composition is on; otherwise no result.
Result IME::wmImeStartComposition(WPARAM, LPARAM) { return isInlineEnabled() ? OS::ONE : std::nullopt; }
Result IME::wmImeEndComposition(WPARAM, LPARAM) { return isInlineEnabled() ? OS::ONE : std::nullopt; }

std::wstring IME::compositionString(HIMC context, DWORD kind) {
    if (!OS::ImmGetCompositionStringW) return {};
    // The first call asks for the size in bytes; zero or a negative answer gives an empty string.
    const LONG bytes = OS::ImmGetCompositionStringW(context, kind, nullptr, 0);
    if (bytes <= 0) return {};
    std::wstring buffer(static_cast<size_t>(bytes) / sizeof(wchar_t), L'\0');
    const LONG got = OS::ImmGetCompositionStringW(context, kind, buffer.data(), static_cast<DWORD>(bytes));
    // Example: 6 bytes make a buffer of 3 units; if the second call gives 4 bytes, 2 units remain.
    buffer.resize(std::clamp<size_t>(got > 0 ? static_cast<size_t>(got) / sizeof(wchar_t) : 0, 0, buffer.size()));
    return buffer;
}

// The application places the composition where it likes (any start): its
// end stops at the end of int.
int IME::compositionEnd() const {
    // Example: a start of INT_MAX - 1 with 5 bytes of text gives INT_MAX.
    return kithelper::clampToInt(int64_t{startOffset} + static_cast<int64_t>(text.size()));
}

// Listeners fill the record's start and end with where the composition should go; the caller reads
// them back.
Ref<Event> IME::askSelection() {
    auto event = make<Event>();
    event->detail = KIT::COMPOSITION_SELECTION;
    sendEventRecord(KIT::ImeComposition, event);
    return event;
}

void IME::readClauses(HIMC context, LPARAM flags, const std::wstring& wide) {
    // Clause offsets from the system are UTF-16 positions: they become UTF-8
    // offsets of the composition text, clamped to it.
    if (flags & GCS_CURSORPOS)
        caretOffset = narrowOffset(wide, OS::ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0));
    if (!(flags & GCS_COMPCLAUSE)) return;
    const LONG clauseBytes = OS::ImmGetCompositionStringW(context, GCS_COMPCLAUSE, nullptr, 0);
    if (clauseBytes <= 0) return;
    // Clause data is a list of boundaries: n clauses take n + 1 entries.
    std::vector<DWORD> clauses(static_cast<size_t>(clauseBytes) / sizeof(DWORD));
    OS::ImmGetCompositionStringW(context, GCS_COMPCLAUSE, clauses.data(),
                                 static_cast<DWORD>(clauses.size() * sizeof(DWORD)));
    // Fewer than two boundaries make no clause, and ranges and styles then stay as cleared.
    if (!(flags & GCS_COMPATTR) || clauses.size() < 2 || !OS::ImmGetCompositionStringA) return;
    const LONG attrBytes = OS::ImmGetCompositionStringA(context, GCS_COMPATTR, nullptr, 0);
    std::vector<BYTE> attrs(static_cast<size_t>(std::max<LONG>(0, attrBytes)));
    if (!attrs.empty())
        OS::ImmGetCompositionStringA(context, GCS_COMPATTR, attrs.data(), static_cast<DWORD>(attrs.size()));
    const LANGID langid = static_cast<LANGID>(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) & 0xFFFF);
    // Example: boundaries {0, 2, 5} over ASCII text give two clauses and ranges {0, 1, 2, 4}, each
    // end inclusive.
    const size_t n = clauses.size() - 1;
    ranges.assign(2 * n, 0);
    styles.assign(n, nullptr);
    for (size_t i = 0; i < n; ++i) {
        const int start = narrowOffset(wide, static_cast<int>(clauses[i]));
        const int end = narrowOffset(wide, static_cast<int>(clauses[i + 1]));
        ranges[2 * i] = start;
        ranges[2 * i + 1] = std::max(start, end) - 1;
        const size_t first = clauses[i];
        // A clause takes the attribute of its first unit; with no attribute byte there it counts
        // as input.
        const int attribute = first < attrs.size() ? attrs[first] : ATTRIBUTE_INPUT;
        TF_DISPLAYATTRIBUTE record{};
        getDisplayAttribute(langid, attribute, record);
        styles[i] = styleFor(record);
    }
}

Ref<TextStyle> IME::styleFor(const TF_DISPLAYATTRIBUTE& attribute) {
    auto color = [&](const TF_DA_COLOR& c) -> Ref<Color> {
        // A COLORREF is used as it is, a system colour is looked up; any other type gives null, so
        // the default colour applies.
        if (c.type == TF_CT_COLORREF) return Color::createFromHandle(display, static_cast<int>(c.cr));
        if (c.type == TF_CT_SYSCOLOR) return Color::createFromHandle(display, static_cast<int>(GetSysColor(c.nIndex)));
        return nullptr;
    };
    auto style = make<TextStyle>();
    style->foreground = color(attribute.crText);
    style->background = color(attribute.crBk);
    style->underlineColor = color(attribute.crLine);
    // Any line style underlines; a solid line drawn bold becomes the thick underline.
    style->underline = attribute.lsStyle != TF_LS_NONE;
    switch (attribute.lsStyle) {
    case TF_LS_SOLID:
        style->underlineStyle = attribute.fBoldLine ? KIT::UNDERLINE_IME_THICK : KIT::UNDERLINE_SINGLE;
        break;
    case TF_LS_DOT: style->underlineStyle = KIT::UNDERLINE_IME_DOT; break;
    case TF_LS_DASH: style->underlineStyle = KIT::UNDERLINE_IME_DASH; break;
    case TF_LS_SQUIGGLE: style->underlineStyle = KIT::UNDERLINE_SQUIGGLE; break;
    default: break;
    }
    return style;
}

void IME::getDisplayAttribute(LANGID langid, int attribute, TF_DISPLAYATTRIBUTE& out) {
    bool found = false;
    // Every failed step returns from the lambda with found still false, and the fallback below
    // applies; each ComRef is released when the lambda ends.
    [&] {
        ComRef<ITfInputProcessorProfiles> profiles;
        if (FAILED(CoCreateInstance(CLSID_InputProcessorProfiles, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_InputProcessorProfiles, profiles.putVoid())) ||
            !profiles)
            return;
        CLSID service{};
        GUID profile{};
        // The service is the default keyboard text service of the layout's language.
        if (FAILED(profiles->GetDefaultLanguageProfile(langid, CATEGORY_TIP_KEYBOARD, &service, &profile))) return;
        ComRef<DisplayAttributeProvider> provider;
        if (FAILED(CoCreateInstance(service, nullptr, CLSCTX_INPROC_SERVER, IID_DisplayAttributeProvider,
                                    provider.putVoid())) ||
            !provider)
            return;
        ComRef<IEnumTfDisplayAttributeInfo> infos;
        if (FAILED(provider->EnumDisplayAttributeInfo(infos.put())) || !infos) return;
        for (;;) {
            ComRef<ITfDisplayAttributeInfo> info;
            ULONG fetched = 0;
            // Ends at the end of the list or on failure; the first record whose bAttr matches
            // wins.
            if (infos->Next(1, info.put(), &fetched) != S_OK || !info) return;
            TF_DISPLAYATTRIBUTE record{};
            if (FAILED(info->GetAttributeInfo(&record))) return;
            if (static_cast<int>(record.bAttr) == attribute) {
                out = record;
                found = true;
                return;
            }
        }
    }();
    if (found) return;
    // The fallback has no colours; an attribute other than the three keeps the zeroed line style
    // and gets no underline.
    out = TF_DISPLAYATTRIBUTE{};
    if (attribute == ATTRIBUTE_INPUT) {
        out.lsStyle = TF_LS_SQUIGGLE;
    } else if (attribute == ATTRIBUTE_TARGET_CONVERTED) {
        out.lsStyle = TF_LS_SOLID;
        out.fBoldLine = TRUE;
    } else if (attribute == ATTRIBUTE_CONVERTED) {
        out.lsStyle = TF_LS_SOLID;
    }
}

Result IME::wmImeComposition(WPARAM, LPARAM lParam) {
    // Both held: the ImeComposition and KeyDown listeners may dispose the
    // editor, its canvas, or both.
    const Ref<Canvas> canvas = parent.lock();
    if (!canvas || canvas->isDisposed() || !isInlineEnabled()) return std::nullopt;
    // Keeps the editor alive through the sends below.
    const auto alive = keepAlive(this);
    ranges.clear();
    styles.clear();
    // Reset on each message, so clauses of an earlier composition never outlive it.
    caretOffset = commitCount = 0;
    ContextHold context(canvas->getHandle());
    // Without a context the message is taken and nothing is reported.
    if (!context.get()) return OS::ONE;
    if (lParam & GCS_RESULTSTR) {
        const std::wstring committed = compositionString(context.get(), GCS_RESULTSTR);
        if (!committed.empty()) {
            // A commit with no composition running is placed where the application says, like a
            // new composition.
            if (startOffset == -1) {
                Ref<Event> where = askSelection();
                if (isDisposed()) return OS::ONE;
                startOffset = where->start;
            }
            auto event = make<Event>();
            event->detail = KIT::COMPOSITION_CHANGED;
            event->start = startOffset;
            // The range spans the composition text held until now, which the committed text
            // replaces.
            event->end = compositionEnd();
            event->text = OS::fromWide(committed.c_str(), static_cast<int>(committed.size()));
            text = event->text;
            // During the send, commitCount is the committed text's byte length; it goes back to 0
            // after.
            commitCount = static_cast<int>(text.size());
            sendEventRecord(KIT::ImeComposition, event);
            if (isDisposed()) return OS::ONE;
            // After a commit no composition remains, unless GCS_COMPSTR starts a new one below.
            text.clear();
            startOffset = -1;
            commitCount = 0;
            if (event->doit) {
                // The committed text belongs to the canvas: it is typed
                // whole unless a KeyDown listener disposes the canvas.
                Display* d = display;
                // The display's key state is cleared, so each KeyDown below carries only its
                // character.
                d->lastKey = 0;
                d->lastKeyVirtual = d->lastCharNul = d->lastKeyDead = false;
                // One KeyDown per UTF-16 unit: a character above U+FFFF
                // arrives as its surrogate pair.
                for (wchar_t unit : committed) {
                    d->lastChar = unit;
                    auto key = make<Event>();
                    key->character = static_cast<char16_t>(unit);
                    canvas->sendEventRecord(KIT::KeyDown, key);
                    if (canvas->isDisposed()) return OS::ONE;
                }
                if (isDisposed()) return OS::ONE;
            }
        }
        // With both flags the message goes on to report the new composition as well.
        if (!(lParam & GCS_COMPSTR)) return OS::ONE;
    }
    // Stays empty without GCS_COMPSTR, which reports the composition as ended.
    std::string newText;
    if (lParam & GCS_COMPSTR) {
        const std::wstring composing = compositionString(context.get(), GCS_COMPSTR);
        newText = OS::fromWide(composing.c_str(), static_cast<int>(composing.size()));
        // Read before the application is asked where the composition goes,
        // so it sees the new clauses from the first event on.
        if (!newText.empty()) readClauses(context.get(), lParam, composing);
    }
    // The range being replaced; for a new composition it is the selection the application answers,
    // so the first text replaces it.
    int end = compositionEnd();
    if (startOffset == -1) {
        Ref<Event> where = askSelection();
        if (isDisposed()) return OS::ONE;
        startOffset = where->start;
        end = where->end;
    }
    text = newText;
    auto event = make<Event>();
    event->detail = KIT::COMPOSITION_CHANGED;
    event->start = startOffset;
    event->end = end;
    event->text = text;
    sendEventRecord(KIT::ImeComposition, event);
    if (isDisposed()) return OS::ONE;
    // An empty composition has ended: no start and no clauses remain.
    if (text.empty()) {
        startOffset = -1;
        ranges.clear();
        styles.clear();
    }
    return OS::ONE;
}

Result IME::wmKillFocus(WPARAM, LPARAM) {
    const Ref<Canvas> canvas = parent.lock();
    if (!canvas || canvas->isDisposed() || !isInlineEnabled()) return std::nullopt;
    ContextHold context(canvas->getHandle());
    // On focus loss an open input method is told to complete its composition; no result is
    // returned either way.
    if (context.get() && OS::ImmGetOpenStatus && OS::ImmGetOpenStatus(context.get()) && OS::ImmNotifyIME)
        OS::ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    return std::nullopt;
}

Result IME::wmLButtonDown(WPARAM, LPARAM lParam) {
    const Ref<Canvas> canvas = parent.lock();
    if (!canvas || canvas->isDisposed() || !isInlineEnabled()) return std::nullopt;
    ContextHold context(canvas->getHandle());
    if (!context.get() || !OS::ImmGetOpenStatus || !OS::ImmGetOpenStatus(context.get())) return std::nullopt;
    // Only while a composition string exists; any other click is left alone.
    if (!OS::ImmGetCompositionStringW || OS::ImmGetCompositionStringW(context.get(), GCS_COMPSTR, nullptr, 0) <= 0)
        return std::nullopt;
    // Listeners answer in index the UTF-8 offset in their text under the point, and a positive
    // count for its trailing half.
    auto event = make<Event>();
    event->detail = KIT::COMPOSITION_OFFSET;
    event->x = OS::getSignedLowWord(lParam);
    event->y = OS::getSignedHighWord(lParam);
    const auto alive = keepAlive(this);  // ImeComposition listeners may dispose the editor or its canvas
    sendEventRecord(KIT::ImeComposition, event);
    if (isDisposed() || canvas->isDisposed()) return std::nullopt;
    const int index = event->index;
    // A click inside the composition goes to the input method's window; one outside it completes
    // the composition.
    if (startOffset != -1 && startOffset <= index && index < compositionEnd()) {
        HWND imeWindow = OS::ImmGetDefaultIMEWnd ? OS::ImmGetDefaultIMEWnd(canvas->getHandle()) : nullptr;
        const bool trailing = event->count > 0;
        // The input method counts UTF-16 units; the application answered a
        // UTF-8 offset (inside the composition: the difference fits).
        const int position = wideOffset(text, static_cast<int>(int64_t{index} - startOffset), trailing);
        // Low byte the click, next byte 1 for trailing or 2 for leading, high word the position
        // capped at 0xFFFF.
        const WPARAM wParam = MOUSE_LEFT_DOWN | WPARAM{trailing ? 1u : 2u} << 8 |
                              static_cast<WPARAM>(std::min(position, 0xFFFF)) << 16;  // a word of units
        if (imeWindow)
            SendMessageW(imeWindow, mouseOperationMessage(), wParam, reinterpret_cast<LPARAM>(context.get()));
    } else if (OS::ImmNotifyIME) {
        OS::ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    }
    return std::nullopt;
}

void IME::releaseParent() {
    // The canvas drops its editor only while it still names this one.
    Widget::releaseParent();
    const Ref<Canvas> canvas = parent.lock();
    if (canvas && !canvas->isDisposed() && canvas->getIME() == this) canvas->setIME(nullptr);
}

void IME::releaseWidget() {
    Widget::releaseWidget();
    // After the base release the canvas and all composition state are dropped.
    parent = nullptr;
    text.clear();
    styles.clear();
    ranges.clear();
}

}  // namespace kit::widgets
