// Text layout: itemizing into script runs and shaping with font fallback.
#include <mlang.h>

#include <algorithm>
#include <cstring>

#include "kit/graphics/Device.h"
#include "kit/graphics/TextLayout.h"
#include "kit/internal/Compatibility.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/strings.h"

namespace kit::graphics {

using internal::Compatibility;
using internal::win32::Selection;
using internal::win32::UniqueEnhMetaFile;
using internal::win32::UniqueFont;

namespace {

// Uniscribe's answer when the selected font has no glyphs for the script.
constexpr HRESULT SCRIPT_NOT_IN_FONT = static_cast<HRESULT>(0x80040200);

// Keeps the last font the metafile creates before its first text output:
// the font Uniscribe linked to. Copies at most the record's own size.
int CALLBACK metaFileEnumProc(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
    // Only font-creation records are copied, so each later font record overwrites the earlier one
    // and the last font created before the first text output is the one left in the buffer.
    if (record->iType == EMR_EXTCREATEFONTINDIRECTW) {
        auto* out = reinterpret_cast<EMREXTCREATEFONTINDIRECTW*>(data);
        *out = EMREXTCREATEFONTINDIRECTW{};
        // The buffer is zeroed first, so a record shorter than the structure leaves its trailing
        // fields zero rather than holding data from an earlier record.
        std::memcpy(out, record, std::min<size_t>(record->nSize, sizeof *out));
        return 1;
    }
    // Returning 0 ends the enumeration at the first text-output record, so font records after it
    // never reach the buffer; every other record type continues the walk.
    return record->iType == EMR_EXTTEXTOUTW ? 0 : 1;
}

}  // namespace

// eScript indexes the device's table of script properties. An index past the table gives null, and
// callers treat null as a non-complex script.
const SCRIPT_PROPERTIES* TextLayout::scriptProperties(const StyleItem& run) const {
    const auto& scripts = device()->scripts;
    const size_t script = run.analysis.eScript;
    return script < scripts.size() ? scripts[script] : nullptr;
}

const wchar_t* TextLayout::runChars(const StyleItem& run) const {
    // narrowToWide maps an offset in segmentsText to an offset in wideSegmentsText, so the run's
    // characters start at its mapped start.
    return wideSegmentsText.c_str() + narrowToWide[static_cast<size_t>(run.start)];
}

int TextLayout::runWideLength(const StyleItem& run) const {
    // The wide length is the difference of the mapped end and start offsets; for example, if [3]
    // maps to 2 and [7] to 4, a run starting at 3 with length 4 has 2 wide units. narrowToWide
    // needs an entry at start + length.
    return narrowToWide[static_cast<size_t>(run.start + run.length)] - narrowToWide[static_cast<size_t>(run.start)];
}

HFONT TextLayout::getItemFont(const StyleItem& run) const {
    // The font is taken in order of precedence: the fallback font chosen while shaping, then the
    // run's style font, then the layout font, then the device's system font.
    checkLayout();
    if (run.fallbackFont) return run.fallbackFont.get();
    if (run.style && run.style->font) return run.style->font->handle;
    if (font) return font->handle;
    return device()->systemFont->handle;
}

std::vector<Ref<TextLayout::StyleItem>> TextLayout::itemize() {
    getSegmentsText();
    const int narrowLength = static_cast<int>(segmentsText.size());
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    // Right-to-left layout sets the base embedding level to 1, turns on the Arabic number context
    // and applies the user locale's digit substitution.
    if (orientation == KIT::RIGHT_TO_LEFT) {
        state.uBidiLevel = 1;
        state.fArabicNumContext = 1;
        SCRIPT_DIGITSUBSTITUTE digits{};
        ScriptRecordDigitSubstitution(LOCALE_USER_DEFAULT, &digits);
        ScriptApplyDigitSubstitution(&digits, &control, &state);
    }
    // narrowLength + 1 items always suffice: never more items than UTF-16 units.
    std::vector<SCRIPT_ITEM> items(static_cast<size_t>(narrowLength) + 1);
    int itemCount = 0;
    ScriptItemize(wideSegmentsText.c_str(), static_cast<int>(wideSegmentsText.size()), narrowLength + 1, &control,
                  &state, items.data(), &itemCount);
    // Splitting out control characters changes itemCount, and merge must use the new count.
    items = separateControls(wideSegmentsText, items, itemCount);
    return merge(items, itemCount);
}

// Each control character (tab, CR, LF) becomes an item of its own, and every piece keeps its
// item's analysis. For example, an item "ab\tc" starting at 0 gives pieces starting at 0, 2 and 3.
std::vector<SCRIPT_ITEM> TextLayout::separateControls(const std::wstring& wide, const std::vector<SCRIPT_ITEM>& items,
                                                      int& itemCount) {
    const auto isControl = [&](int i) {
        const wchar_t c = wide[static_cast<size_t>(i)];
        return c == L'\t' || c == L'\r' || c == L'\n';
    };
    const int original = itemCount;
    std::vector<SCRIPT_ITEM> out;
    out.reserve(items.size());
    for (int k = 0; k < original; ++k) {
        // An item ends where the next one starts, so items[itemCount] must be the terminating item
        // that marks the end of the text.
        const int end = items[static_cast<size_t>(k) + 1].iCharPos;
        SCRIPT_ITEM piece = items[static_cast<size_t>(k)];
        for (int i = piece.iCharPos; i < end; ++i) {
            // A control character ends the piece before it and is a piece of its own.
            if (!isControl(i)) continue;
            if (i > piece.iCharPos) out.push_back(piece);
            piece.iCharPos = i;
            out.push_back(piece);
            piece.iCharPos = i + 1;
        }
        if (piece.iCharPos < end) out.push_back(piece);
    }
    itemCount = static_cast<int>(out.size());
    // The terminating item is copied from the original list so that the new list ends the same
    // way.
    out.push_back(items[static_cast<size_t>(std::max(0, original))]);  // the terminating item
    return out;
}

// Item boundaries and style boundaries are walked together, and each run ends at whichever comes
// first. For example, if an item ends at 5 and a style ends at 3, the runs are 0..3 and 3..5 with
// the same analysis. When both end at the same offset, both indices advance.
std::vector<Ref<TextLayout::StyleItem>> TextLayout::merge(const std::vector<SCRIPT_ITEM>& items, int itemCount) {
    const int end = static_cast<int>(segmentsText.size());
    std::vector<Ref<StyleItem>> out;
    int start = 0;
    size_t itemIndex = 0, styleIndex = 0;
    bool linkBefore = false;
    while (start < end) {
        Ref<StyleItem> run = make<StyleItem>();
        run->start = start;
        run->style = styles[styleIndex]->style;
        run->analysis = items[itemIndex].a;
        if (linkBefore) {
            run->analysis.fLinkBefore = 1;
            linkBefore = false;
        }
        // Item positions are wide offsets and are mapped back to narrow offsets so they can be
        // compared with style offsets.
        const int itemLimit = wideToNarrow[static_cast<size_t>(items[itemIndex + 1].iCharPos)];
        // The last style runs to the end of the shaped text: a segment's
        // mark at the end of the text lies past the offset the text's end
        // translates to.
        const bool lastStyle = styleIndex + 2 >= styles.size();
        const int styleLimit = lastStyle ? end : translateOffset(styles[styleIndex + 1]->start);
        if (styleLimit <= itemLimit) {
            ++styleIndex;
            start = styleLimit;
            // This check runs only when a style boundary splits an item, never at a script
            // boundary or at either end of the text.
            if (start < itemLimit && start > 0 && start < end) {
                // A style change inside a word keeps the script's joining on both sides.
                const char32_t prev = codePointAt(segmentsText, stepCodePoint(segmentsText, start, -1));
                const char32_t next = codePointAt(segmentsText, start);
                if (Compatibility::isLetter(prev) && Compatibility::isLetter(next)) {
                    run->analysis.fLinkAfter = 1;
                    linkBefore = true;
                }
            }
        }
        if (itemLimit <= styleLimit) {
            ++itemIndex;
            start = itemLimit;
        }
        run->length = start - run->start;
        out.push_back(run);
        if (itemIndex >= static_cast<size_t>(itemCount) && start < end) break;  // defensive
    }
    // A zero-length run at the end of the text closes the list and carries the terminating item's
    // analysis.
    Ref<StyleItem> last = make<StyleItem>();
    last->start = end;
    last->analysis = items[static_cast<size_t>(std::max(0, itemCount))].a;
    out.push_back(last);
    return out;
}

// Returns true only when the font currently selected shaped the run. On false, the script cache is
// freed and the glyph count reset, so the next font starts fresh. tooSmall reports an
// out-of-memory result, which tells the caller to grow the buffers.
bool TextLayout::shapeWithFont(HDC hdc, StyleItem& run, const wchar_t* chars, int wlen, int maxGlyphs,
                               const SCRIPT_PROPERTIES* sp, bool& tooSmall) {
    tooSmall = false;
    const bool complex = sp && sp->fComplex;
    // For a simple script that uses glyph indices, ScriptGetCMap first checks that every character
    // maps in this font; any answer other than S_OK sends the run to the next font.
    const bool cmapOnly = !complex && !run.analysis.fNoGlyphIndex;
    bool ok = true;
    if (cmapOnly) {
        std::vector<WORD> temp(static_cast<size_t>(std::max(1, wlen)));
        ok = ScriptGetCMap(hdc, &run.psc, chars, wlen, 0, temp.data()) == S_OK;
    }
    if (ok) {
        int count = 0;
        HRESULT hr = ScriptShape(hdc, &run.psc, chars, wlen, maxGlyphs, &run.analysis, run.glyphs.data(),
                                 run.clusters.data(), run.visAttrs.data(), &count);
        run.glyphCount = count;
        tooSmall = hr == E_OUTOFMEMORY;
        // When the cmap check has passed, or glyph indices are off, the shaping result is taken
        // without the missing-glyph scan.
        if (!tooSmall && (cmapOnly || run.analysis.fNoGlyphIndex)) return true;
        if (hr == SCRIPT_NOT_IN_FONT || FAILED(hr)) {
            ok = false;
        } else {
            // Some fonts answer S_OK with their missing glyph (glyph 0 and
            // the like): only real glyphs count.
            SCRIPT_FONTPROPERTIES props{};
            props.cBytes = sizeof props;
            ScriptGetFontProperties(hdc, &run.psc, &props);
            // Even one default glyph rejects the font for the whole run.
            for (int g = 0; g < count; ++g)
                if (run.glyphs[static_cast<size_t>(g)] == props.wgDefault) ok = false;
        }
        if (ok) return true;
    }
    // The cache is tied to the font it was built with, so it is dropped before another font is
    // tried.
    ScriptFreeCache(&run.psc);
    run.psc = nullptr;
    run.glyphCount = 0;
    return false;
}

// Fonts are tried in order: the selected font; the font Uniscribe links to, read from a metafile;
// that same font without glyph indices for simple scripts; the font MLang maps; and last the
// original font, accepting missing glyphs. The run is then placed, and its metrics are taken from
// whichever font is left selected.
void TextLayout::shape(HDC hdc, StyleItem& run) {
    const wchar_t* chars = runChars(run);
    const int wlen = runWideLength(run);
    // For example, a run of 10 wide units starts with room for 31 glyphs.
    int maxGlyphs = (3 * wlen) / 2 + 16;
    auto allocate = [&] {
        run.glyphs.assign(static_cast<size_t>(maxGlyphs), 0);
        // ScriptShape writes one cluster entry per character, so the cluster buffer is never
        // shorter than wlen.
        run.clusters.assign(static_cast<size_t>(std::max(maxGlyphs, wlen)), 0);
        run.visAttrs.assign(static_cast<size_t>(maxGlyphs), SCRIPT_VISATTR{});
    };
    allocate();
    const SCRIPT_PROPERTIES* sp = scriptProperties(run);
    // One attempt; a buffer too small for the glyphs is grown and the
    // attempt repeated.
    auto attempt = [&]() -> bool {
        for (;;) {
            bool tooSmall = false;
            if (shapeWithFont(hdc, run, chars, wlen, maxGlyphs, sp, tooSmall)) return true;
            // A bound on the growth: no script makes more than a few glyphs per unit.
            if (!tooSmall || maxGlyphs > 16 * wlen + 64) return false;
            maxGlyphs *= 2;
            allocate();
        }
    };
    // An empty run counts as shaped and skips every fallback.
    bool shaped = wlen == 0 || attempt();
    if (!shaped) {
        // The font selected on entry is kept so it can be restored if no fallback works.
        HFONT hFont = static_cast<HFONT>(GetCurrentObject(hdc, OBJ_FONT));
        // Uniscribe's own font linking, read back from a metafile.
        EMREXTCREATEFONTINDIRECTW record{};
        {
            HDC metaDc = CreateEnhMetaFileW(hdc, nullptr, nullptr, nullptr);
            if (metaDc) {
                Selection metaFont(metaDc, hFont);
                SCRIPT_STRING_ANALYSIS ssa = nullptr;
                // With the fallback and link flags, Uniscribe picks a linked font itself; drawing
                // into the metafile records that font's creation.
                if (ScriptStringAnalyse(metaDc, chars, wlen, 0, -1, SSA_METAFILE | SSA_FALLBACK | SSA_GLYPHS | SSA_LINK,
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, &ssa) == S_OK) {
                    ScriptStringOut(ssa, 0, 0, 0, nullptr, 0, 0, FALSE);
                    ScriptStringFree(&ssa);
                }
                // The font goes back before the recording closes: a closed context takes no call.
                metaFont.restore();
                const UniqueEnhMetaFile metaFile(CloseEnhMetaFile(metaDc));
                if (metaFile) EnumEnhMetaFile(nullptr, metaFile.get(), metaFileEnumProc, &record, nullptr);
            }
        }
        // The linked font replaces the selected one; the original is selected again only if every
        // fallback fails.
        UniqueFont newFont(CreateFontIndirectW(&record.elfw.elfLogFont));
        SelectObject(hdc, newFont.get());
        if ((shaped = attempt())) {
            run.fallbackFont = std::move(newFont);
        } else if (!(sp && sp->fComplex)) {
            // Without glyph indices, the font's character codes are shaped directly, which gives a
            // simple script one more chance with the linked font.
            run.analysis.fNoGlyphIndex = 1;
            if ((shaped = attempt()))
                run.fallbackFont = std::move(newFont);
            else
                run.analysis.fNoGlyphIndex = 0;
        }
        // MLang is asked only when the Uniscribe-linked font failed.
        IMLangFontLink2* link = shaped ? nullptr : fontLink();
        if (link) {
            DWORD codePages = 0;
            LONG processed = 0;
            link->GetStrCodePages(chars, wlen, 0, &codePages, &processed);
            HFONT mapped = nullptr;
            // The font is mapped from the string's code pages and its first character.
            if (link->MapFont(hdc, codePages, chars[0], &mapped) == S_OK) {
                LOGFONTW logFont{};
                // The LOGFONT is copied before the MLang font is released, so the run owns a
                // handle of its own.
                GetObjectW(mapped, sizeof logFont, &logFont);
                link->ReleaseFont(mapped);
                UniqueFont mLangFont(CreateFontIndirectW(&logFont));
                HGDIOBJ previous = SelectObject(hdc, mLangFont.get());
                if ((shaped = attempt()))
                    run.fallbackFont = std::move(mLangFont);
                else
                    SelectObject(hdc, previous);
            }
        }
        // On success, the fallback font stays selected so that placing and metrics below use it.
        if (!shaped) SelectObject(hdc, hFont);
        // newFont, when not kept, is deleted here; it is no longer selected.
    }
    // When no font shaped the run, it is shaped with the font now selected, accepting missing
    // glyphs, under the same growth bound.
    if (!shaped) {
        int count = 0;
        for (;;) {
            const HRESULT hr = ScriptShape(hdc, &run.psc, chars, wlen, maxGlyphs, &run.analysis, run.glyphs.data(),
                                           run.clusters.data(), run.visAttrs.data(), &count);
            if (hr != E_OUTOFMEMORY || maxGlyphs > 16 * wlen + 64) break;
            maxGlyphs *= 2;
            allocate();
        }
        run.glyphCount = count;
    }
    // The buffers have at least one entry even when there are no glyphs.
    run.advances.assign(static_cast<size_t>(std::max(1, run.glyphCount)), 0);
    run.goffsets.assign(static_cast<size_t>(std::max(1, run.glyphCount)), GOFFSET{});
    ABC abc{};
    // With no glyphs, ScriptPlace is skipped and the width stays 0.
    if (run.glyphCount > 0)
        ScriptPlace(hdc, &run.psc, run.glyphs.data(), run.glyphCount, run.visAttrs.data(), &run.analysis,
                    run.advances.data(), run.goffsets.data(), &abc);
    run.width = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;

    if (run.style) {
        const TextStyle& style = *run.style;
        OUTLINETEXTMETRICW otm{};
        otm.otmSize = sizeof otm;
        bool outline = false;
        // Outline metrics are fetched only when underline or strikeout needs them.
        if (style.underline || style.strikeout) outline = GetOutlineTextMetricsW(hdc, sizeof otm, &otm) != 0;
        if (style.metrics) {
            // Every character is `width` wide, as locations and hits count
            // them: a font that joins characters into fewer glyphs (or splits
            // one into more) changes nothing.
            run.width = extent(int64_t{metricsWidth(run)} * std::max(1, runWideLength(run)));
            run.ascent = extent(style.metrics->ascent);
            run.descent = extent(style.metrics->descent);
            run.leading = 0;
        } else {
            TEXTMETRICW tm{};
            // The outline metrics already hold the text metrics, so no second call is made.
            if (outline)
                tm = otm.otmTextMetrics;
            else
                GetTextMetricsW(hdc, &tm);
            run.ascent = tm.tmAscent;
            run.descent = tm.tmDescent;
            run.leading = tm.tmInternalLeading;
        }
        if (outline) {
            run.underlinePos = otm.otmsUnderscorePosition;
            run.underlineThickness = std::max(1, static_cast<int>(otm.otmsUnderscoreSize));
            run.strikeoutPos = static_cast<int>(otm.otmsStrikeoutPosition);
            run.strikeoutThickness = std::max(1, static_cast<int>(otm.otmsStrikeoutSize));
        } else {
            // Without outline metrics, the underline sits 1 unit from the baseline and the
            // strikeout at half the ascent, each 1 thick.
            run.underlinePos = 1;
            run.underlineThickness = 1;
            run.strikeoutPos = run.ascent / 2;
            run.strikeoutThickness = 1;
        }
        // A positive rise lifts the run: an ascent of 10 and a descent of 4 with a rise of 3
        // become 13 and 1.
        run.ascent = extent(int64_t{run.ascent} + style.rise);
        run.descent = extent(int64_t{run.descent} - style.rise);
    } else {
        // A run without a style sets no underline or strikeout fields.
        TEXTMETRICW tm{};
        GetTextMetricsW(hdc, &tm);
        run.ascent = tm.tmAscent;
        run.descent = tm.tmDescent;
        run.leading = tm.tmInternalLeading;
    }
}

}  // namespace kit::graphics
