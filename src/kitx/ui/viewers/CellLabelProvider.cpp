/*
 * Picks and implements the providers that write one cell at a time. `createViewerLabelProvider`
 * returns a provider unchanged when it already works per cell; otherwise it chooses a
 * column-indexed or an element wrapper. `setProviders` records, by casting, each role the wrapped
 * provider takes. `update` either lets a whole-label provider edit a `ViewerLabel` seeded from the
 * cell and fills the roles it left open, or writes the text, image, colours and font directly. The
 * column-indexed wrapper passes the cell's column to each table role and falls back to its base's
 * element-level roles.
 */
#include "kitx/ui/viewers/CellLabelProvider.h"

#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/viewers/AbstractTreeViewer.h"
#include "kitx/ui/viewers/ViewerCell.h"

namespace kitx::ui::viewers {

using kit::kithelper::cast;
using kit::kithelper::make;

namespace {
// Answers for wrappers whose provider takes no label role.
const Ref<ILabelProvider>& sharedDefaultLabels() {
    // Function-local static: built once on first use and shared by every wrapper whose provider
    // takes no label role.
    static const Ref<ILabelProvider> labels = make<LabelProvider>();
    return labels;
}
}  // namespace

Ref<CellLabelProvider> CellLabelProvider::createViewerLabelProvider(ColumnViewer* viewer,
                                                                    const Ref<IBaseLabelProvider>& provider) {
    // On a tree with no columns the table roles are not used. Such a provider gets the element
    // wrapper, unless it is already a cell provider, and its labels then come from
    // `ILabelProvider` or the shared default.
    const bool treeWithoutColumns = dynamic_cast<AbstractTreeViewer*>(viewer) && viewer->doGetColumnCount() == 0;
    // The table check runs first, so a provider that is both a table provider and a cell provider
    // is still wrapped.
    if (!treeWithoutColumns && (cast<ITableLabelProvider>(provider) || cast<ITableColorProvider>(provider) ||
                                cast<ITableFontProvider>(provider)))
        return make<TableColumnViewerLabelProvider>(provider);
    if (auto cellProvider = cast<CellLabelProvider>(provider)) return cellProvider;
    return make<WrappedViewerLabelProvider>(provider);
}

void ColumnLabelProvider::update(ViewerCell* cell) {
    Ref<Object> element = cell->getElement();
    // Every role is written, even when it answers null; `get()` on a null `Ref` passes `nullptr`
    // to the cell.
    cell->setText(getText(element.get()));
    cell->setImage(getImage(element.get()));
    cell->setBackground(getBackground(element.get()).get());
    cell->setForeground(getForeground(element.get()).get());
    cell->setFont(getFont(element.get()).get());
}

std::string ColumnLabelProvider::getText(const Object* element) {
    // A null element gives empty text.
    return element ? element->toString() : std::string();
}

// ---- Element wrapper -----------------------------------------------------------------------------

WrappedViewerLabelProvider::WrappedViewerLabelProvider(const Ref<IBaseLabelProvider>& provider)
    : labelProvider_(sharedDefaultLabels()) {
    // `labelProvider_` starts as the shared default, so it is never null. The other roles stay
    // null unless the provider takes them.
    setProviders(provider);
}

void WrappedViewerLabelProvider::setProviders(const Ref<IBaseLabelProvider>& provider) {
    // The casts are independent: a provider that takes several roles fills several fields.
    if (auto labels = cast<ILabelProvider>(provider)) labelProvider_ = labels;
    if (auto colors = cast<IColorProvider>(provider)) colorProvider_ = colors;
    if (auto fonts = cast<IFontProvider>(provider)) fontProvider_ = fonts;
    if (auto whole = cast<IViewerLabelProvider>(provider)) viewerLabelProvider_ = whole;
    if (auto byPath = cast<ITreePathLabelProvider>(provider)) treePathLabelProvider_ = byPath;
}

Ref<kit::graphics::Font> WrappedViewerLabelProvider::getFont(const Object* element) {
    return fontProvider_ ? fontProvider_->getFont(element) : nullptr;
}

Ref<kit::graphics::Color> WrappedViewerLabelProvider::getBackground(const Object* element) {
    return colorProvider_ ? colorProvider_->getBackground(element) : nullptr;
}

Ref<kit::graphics::Color> WrappedViewerLabelProvider::getForeground(const Object* element) {
    return colorProvider_ ? colorProvider_->getForeground(element) : nullptr;
}

Ref<kit::graphics::Image> WrappedViewerLabelProvider::getImage(const Object* element) {
    return labelProvider_->getImage(element);
}

std::string WrappedViewerLabelProvider::getText(const Object* element) { return labelProvider_->getText(element); }

void WrappedViewerLabelProvider::update(ViewerCell* cell) {
    Ref<Object> element = cell->getElement();
    if (viewerLabelProvider_ || treePathLabelProvider_) {
        // The label is seeded with the cell's current text and image, and its has-new flags record
        // only what the provider changed.
        ViewerLabel label(cell->getText(), cell->getImage());
        // When the provider takes both whole-label roles, the tree-path role wins.
        if (treePathLabelProvider_) {
            Ref<TreePath> path = cell->getViewerRow()->getTreePath();
            // The row must answer a tree path, as it does in a tree.
            kitx::core::runtime::Assert::isNotNull(path.get());
            treePathLabelProvider_->updateLabel(label, path.get());
        } else {
            viewerLabelProvider_->updateLabel(label, element.get());
        }
        // What the whole-label provider left open, the colour and font roles fill.
        if (!label.hasNewForeground() && colorProvider_) label.setForeground(getForeground(element.get()));
        if (!label.hasNewBackground() && colorProvider_) label.setBackground(getBackground(element.get()));
        if (!label.hasNewFont() && fontProvider_) label.setFont(getFont(element.get()));
        // A text marked new but left unset is written as empty.
        if (label.hasNewText()) cell->setText(label.getText().value_or(""));
        if (label.hasNewImage()) cell->setImage(label.getImage());
        // With a colour role the cell is always written. For example, if the provider set no
        // background and `getBackground` answers null, the cell gets `nullptr`.
        if (colorProvider_ || label.hasNewBackground()) cell->setBackground(label.getBackground().get());
        if (colorProvider_ || label.hasNewForeground()) cell->setForeground(label.getForeground().get());
        if (fontProvider_ || label.hasNewFont()) cell->setFont(label.getFont().get());
        return;
    }
    cell->setText(getText(element.get()));
    cell->setImage(getImage(element.get()));
    // Without a colour or font role, the cell's colours or font are left untouched, unlike
    // `ColumnLabelProvider::update`.
    if (colorProvider_) {
        cell->setBackground(getBackground(element.get()).get());
        cell->setForeground(getForeground(element.get()).get());
    }
    if (fontProvider_) cell->setFont(getFont(element.get()).get());
}

// ---- Column-indexed wrapper ----------------------------------------------------------------------

TableColumnViewerLabelProvider::TableColumnViewerLabelProvider(const Ref<IBaseLabelProvider>& provider)
    : WrappedViewerLabelProvider(provider),
      tableLabelProvider_(cast<ITableLabelProvider>(provider)),
      tableColorProvider_(cast<ITableColorProvider>(provider)),
      tableFontProvider_(cast<ITableFontProvider>(provider)) {}

void TableColumnViewerLabelProvider::update(ViewerCell* cell) {
    Ref<Object> element = cell->getElement();
    // The same column index goes to each table role.
    const int column = cell->getColumnIndex();
    if (tableLabelProvider_) {
        cell->setText(tableLabelProvider_->getColumnText(element.get(), column));
        cell->setImage(tableLabelProvider_->getColumnImage(element.get(), column));
    } else {
        cell->setText(getText(element.get()));
        cell->setImage(getImage(element.get()));
    }
    if (tableColorProvider_) {
        cell->setBackground(tableColorProvider_->getBackground(element.get(), column).get());
        cell->setForeground(tableColorProvider_->getForeground(element.get(), column).get());
    } else if (getColorProvider()) {
        cell->setBackground(getBackground(element.get()).get());
        cell->setForeground(getForeground(element.get()).get());
    }
    // Fonts follow the same precedence: the table role first, then the element-level role,
    // otherwise the cell's font is left as is.
    if (tableFontProvider_)
        cell->setFont(tableFontProvider_->getFont(element.get(), column).get());
    else if (getFontProvider())
        cell->setFont(getFont(element.get()).get());
}

}  // namespace kitx::ui::viewers
