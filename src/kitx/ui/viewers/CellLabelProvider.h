// Label providers that write one cell at a time: a column viewer asks its
// column's provider to update each visible cell. ColumnLabelProvider answers
// per element; the wrappers let any element-level or column-indexed provider
// serve as a cell label provider.
#pragma once

#include <string>

#include "kitx/ui/viewers/ViewerLabel.h"

namespace kitx::ui::viewers {

class ColumnViewer;
class Viewer;
class ViewerCell;
class ViewerColumn;

class ITableLabelProvider : public virtual IBaseLabelProvider {
public:
    virtual Ref<kit::graphics::Image> getColumnImage(const Object* element, int columnIndex) = 0;
    virtual std::string getColumnText(const Object* element, int columnIndex) = 0;
};

class ITableColorProvider : public virtual Object {
public:
    virtual Ref<kit::graphics::Color> getForeground(const Object* element, int columnIndex) = 0;
    virtual Ref<kit::graphics::Color> getBackground(const Object* element, int columnIndex) = 0;
};

class ITableFontProvider : public virtual Object {
public:
    virtual Ref<kit::graphics::Font> getFont(const Object* element, int columnIndex) = 0;
};

class CellLabelProvider : public BaseLabelProvider {
public:
    // The cell-tool-tip hooks; none is shown unless a subclass answers.
    virtual Ref<kit::graphics::Image> getToolTipImage(const Object*) { return nullptr; }
    virtual std::string getToolTipText(const Object*) { return {}; }
    virtual Ref<kit::graphics::Color> getToolTipBackgroundColor(const Object*) { return nullptr; }
    virtual Ref<kit::graphics::Color> getToolTipForegroundColor(const Object*) { return nullptr; }
    virtual Ref<kit::graphics::Font> getToolTipFont(const Object*) { return nullptr; }
    virtual Ref<kit::graphics::Point> getToolTipShift(const Object*) { return nullptr; }
    virtual bool useNativeToolTip(const Object*) { return false; }
    virtual int getToolTipTimeDisplayed(const Object*) { return 0; }
    virtual int getToolTipDisplayDelayTime(const Object*) { return 0; }
    virtual int getToolTipStyle(const Object*) { return 0x20; }  // shadowed, as the toolkit's tool tips
    // Writes the cell's label.
    virtual void update(ViewerCell* cell) = 0;
    virtual void initialize(ColumnViewer*, ViewerColumn*) {}
    virtual void dispose(ColumnViewer*, ViewerColumn*) { dispose(); }
    using BaseLabelProvider::dispose;

    // The provider a column of `viewer` uses for `provider`: a column-indexed
    // wrapper for table providers (not on a tree without columns), the
    // provider itself when it already works per cell, else an element wrapper.
    static Ref<CellLabelProvider> createViewerLabelProvider(ColumnViewer* viewer,
                                                            const Ref<IBaseLabelProvider>& provider);
};

// Per element: text (the element's text form), no image, default colours
// and font; subclasses answer what they change.
class ColumnLabelProvider : public CellLabelProvider,
                            public virtual ILabelProvider,
                            public virtual IColorProvider,
                            public virtual IFontProvider {
public:
    void update(ViewerCell* cell) override;
    Ref<kit::graphics::Font> getFont(const Object*) override { return nullptr; }
    Ref<kit::graphics::Color> getBackground(const Object*) override { return nullptr; }
    Ref<kit::graphics::Color> getForeground(const Object*) override { return nullptr; }
    Ref<kit::graphics::Image> getImage(const Object*) override { return nullptr; }
    std::string getText(const Object* element) override;
};

// Any element-level provider as a cell provider: each role the wrapped
// provider takes (label, colour, font, whole labels by element or by tree
// path) answers for it; the shared default label provider answers otherwise.
class WrappedViewerLabelProvider : public ColumnLabelProvider {
public:
    explicit WrappedViewerLabelProvider(const Ref<IBaseLabelProvider>& provider);

    void setProviders(const Ref<IBaseLabelProvider>& provider);
    const Ref<ILabelProvider>& getLabelProvider() const { return labelProvider_; }
    const Ref<IColorProvider>& getColorProvider() const { return colorProvider_; }
    const Ref<IFontProvider>& getFontProvider() const { return fontProvider_; }
    const Ref<IViewerLabelProvider>& getViewerLabelProvider() const { return viewerLabelProvider_; }
    const Ref<ITreePathLabelProvider>& getTreePathProvider() const { return treePathLabelProvider_; }

    Ref<kit::graphics::Font> getFont(const Object* element) override;
    Ref<kit::graphics::Color> getBackground(const Object* element) override;
    Ref<kit::graphics::Color> getForeground(const Object* element) override;
    Ref<kit::graphics::Image> getImage(const Object* element) override;
    std::string getText(const Object* element) override;
    void update(ViewerCell* cell) override;

private:
    Ref<ILabelProvider> labelProvider_;
    Ref<IColorProvider> colorProvider_;
    Ref<IFontProvider> fontProvider_;
    Ref<IViewerLabelProvider> viewerLabelProvider_;
    Ref<ITreePathLabelProvider> treePathLabelProvider_;
};

// A column-indexed table provider as a cell provider: each cell asks for
// its own column.
class TableColumnViewerLabelProvider : public WrappedViewerLabelProvider {
public:
    explicit TableColumnViewerLabelProvider(const Ref<IBaseLabelProvider>& provider);
    void update(ViewerCell* cell) override;

private:
    Ref<ITableLabelProvider> tableLabelProvider_;
    Ref<ITableColorProvider> tableColorProvider_;
    Ref<ITableFontProvider> tableFontProvider_;
};

}  // namespace kitx::ui::viewers
