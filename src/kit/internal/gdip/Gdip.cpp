#include "kit/internal/gdip/Gdip.h"

#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "kit/internal/win32/OS.h"
#include "kit/kithelper/utils.h"

namespace kit::internal::gdip {

namespace {

// The flat functions, as gdiplus.dll exports them (standard call).
using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using CreateBitmapFromFileFn = GpStatus(WINAPI*)(const wchar_t*, GpBitmap**);
using CreateBitmapFromHBITMAPFn = GpStatus(WINAPI*)(HBITMAP, HPALETTE, GpBitmap**);
using CreateBitmapFromHICONFn = GpStatus(WINAPI*)(HICON, GpBitmap**);
using CreateBitmapFromScan0Fn = GpStatus(WINAPI*)(INT, INT, INT, INT, BYTE*, GpBitmap**);
using CreateHICONFromBitmapFn = GpStatus(WINAPI*)(GpBitmap*, HICON*);
using BitmapLockBitsFn = GpStatus(WINAPI*)(GpBitmap*, const GpRect*, UINT, INT, GpBitmapData*);
using BitmapUnlockBitsFn = GpStatus(WINAPI*)(GpBitmap*, GpBitmapData*);
using DisposeImageFn = GpStatus(WINAPI*)(GpImage*);
using GetUintFn = GpStatus(WINAPI*)(GpImage*, UINT*);
using GetIntFn = GpStatus(WINAPI*)(GpImage*, INT*);
using GetImagePaletteFn = GpStatus(WINAPI*)(GpImage*, void*, INT);
using CreateFromHDCFn = GpStatus(WINAPI*)(HDC, GpGraphics**);
using DeleteGraphicsFn = GpStatus(WINAPI*)(GpGraphics*);
using DrawImageRectRectIFn = GpStatus(WINAPI*)(GpGraphics*, GpImage*, INT, INT, INT, INT, INT,
                                               INT, INT, INT, INT, void*, void*, void*);

using REAL = float;
using CreateSolidFillFn = GpStatus(WINAPI*)(ARGB, GpBrush**);
using CloneBrushFn = GpStatus(WINAPI*)(GpBrush*, GpBrush**);
using GetBrushTypeFn = GpStatus(WINAPI*)(GpBrush*, INT*);
using DeleteBrushFn = GpStatus(WINAPI*)(GpBrush*);
using ScaleTextureTransformFn = GpStatus(WINAPI*)(GpBrush*, REAL, REAL, INT);
using CreatePen2Fn = GpStatus(WINAPI*)(GpBrush*, REAL, INT, GpPen**);
using DeletePenFn = GpStatus(WINAPI*)(GpPen*);
using PenBrushFn = GpStatus(WINAPI*)(GpPen*, GpBrush*);
using PenRealFn = GpStatus(WINAPI*)(GpPen*, REAL);
using PenIntFn = GpStatus(WINAPI*)(GpPen*, INT);
using PenDashArrayFn = GpStatus(WINAPI*)(GpPen*, const REAL*, INT);
using PenLineCapFn = GpStatus(WINAPI*)(GpPen*, INT, INT, INT);
using DeleteFontFn = GpStatus(WINAPI*)(GpFont*);
using CreateFontFromLogfontWFn = GpStatus(WINAPI*)(HDC, const LOGFONTW*, GpFont**);
using CreateFontFromLogfontAFn = GpStatus(WINAPI*)(HDC, const LOGFONTA*, GpFont**);
using CreateFontFromDCFn = GpStatus(WINAPI*)(HDC, GpFont**);
using CreateFontFamilyFromNameFn = GpStatus(WINAPI*)(const WCHAR*, GpFontCollection*,
                                                     GpFontFamily**);
using GetGenericFontFamilyFn = GpStatus(WINAPI*)(GpFontFamily**);
using CreateFontFn = GpStatus(WINAPI*)(GpFontFamily*, REAL, INT, INT, GpFont**);
using GetFontSizeFn = GpStatus(WINAPI*)(GpFont*, REAL*);
using GetFontStyleFn = GpStatus(WINAPI*)(GpFont*, INT*);
using GetFamilyFn = GpStatus(WINAPI*)(GpFont*, GpFontFamily**);
using DeleteFontFamilyFn = GpStatus(WINAPI*)(GpFontFamily*);
using CreateMatrix2Fn = GpStatus(WINAPI*)(REAL, REAL, REAL, REAL, REAL, REAL, GpMatrix**);
using DeleteMatrixFn = GpStatus(WINAPI*)(GpMatrix*);
using GetMatrixElementsFn = GpStatus(WINAPI*)(GpMatrix*, REAL*);
using TransformMatrixPointsFn = GpStatus(WINAPI*)(GpMatrix*, GpPointF*, INT);
using GetWorldTransformFn = GpStatus(WINAPI*)(GpGraphics*, GpMatrix*);

using CreateImageAttributesFn_ = GpStatus(WINAPI*)(GpImageAttributes**);
using DisposeImageAttributesFn_ = GpStatus(WINAPI*)(GpImageAttributes*);
using SetImageAttributesWrapModeFn_ = GpStatus(WINAPI*)(GpImageAttributes*, INT, ARGB, BOOL);
using ResetLineTransformFn_ = GpStatus(WINAPI*)(GpBrush*);
using ScaleLineTransformFn_ = GpStatus(WINAPI*)(GpBrush*, REAL, REAL, INT);
using TranslateLineTransformFn_ = GpStatus(WINAPI*)(GpBrush*, REAL, REAL, INT);
using ResetTextureTransformFn_ = GpStatus(WINAPI*)(GpBrush*);
using TranslateTextureTransformFn_ = GpStatus(WINAPI*)(GpBrush*, REAL, REAL, INT);
using CreatePathFn_ = GpStatus(WINAPI*)(INT, GpPath**);
using CreatePath2IFn_ = GpStatus(WINAPI*)(const GpPoint*, const BYTE*, INT, INT, GpPath**);
using DeletePathFn_ = GpStatus(WINAPI*)(GpPath*);
using AddPathArcFn_ = GpStatus(WINAPI*)(GpPath*, REAL, REAL, REAL, REAL, REAL, REAL);
using AddPathArcIFn_ = GpStatus(WINAPI*)(GpPath*, INT, INT, INT, INT, REAL, REAL);
using AddPathBezierFn_ = GpStatus(WINAPI*)(GpPath*, REAL, REAL, REAL, REAL, REAL, REAL, REAL, REAL);
using AddPathLineFn_ = GpStatus(WINAPI*)(GpPath*, REAL, REAL, REAL, REAL);
using AddPathPathFn_ = GpStatus(WINAPI*)(GpPath*, GpPath*, BOOL);
using StartPathFigureFn_ = GpStatus(WINAPI*)(GpPath*);
using ClosePathFigureFn_ = GpStatus(WINAPI*)(GpPath*);
using GetPathWorldBoundsFn_ = GpStatus(WINAPI*)(GpPath*, GpRectF*, GpMatrix*, GpPen*);
using GetPointCountFn_ = GpStatus(WINAPI*)(GpPath*, INT*);
using GetPathTypesFn_ = GpStatus(WINAPI*)(GpPath*, BYTE*, INT);
using GetPathPointsFn_ = GpStatus(WINAPI*)(GpPath*, GpPointF*, INT);
using SetPathFillModeFn_ = GpStatus(WINAPI*)(GpPath*, INT);
using DrawArcIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPen*, INT, INT, INT, INT, REAL, REAL);
using FillPieIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpBrush*, INT, INT, INT, INT, REAL, REAL);
using DrawEllipseIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPen*, INT, INT, INT, INT);
using DrawRectangleIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPen*, INT, INT, INT, INT);
using FillEllipseIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpBrush*, INT, INT, INT, INT);
using FillRectangleIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpBrush*, INT, INT, INT, INT);
using DrawLineIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPen*, INT, INT, INT, INT);
using DrawLinesIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPen*, const GpPoint*, INT);
using DrawPolygonIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPen*, const GpPoint*, INT);
using FillPolygonIFn_ = GpStatus(WINAPI*)(GpGraphics*, GpBrush*, const GpPoint*, INT, INT);
using DrawPathFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPen*, GpPath*);
using FillPathFn_ = GpStatus(WINAPI*)(GpGraphics*, GpBrush*, GpPath*);
using GetClipFn_ = GpStatus(WINAPI*)(GpGraphics*, GpRegion*);
using SetClipHrgnFn_ = GpStatus(WINAPI*)(GpGraphics*, HRGN, INT);
using SetClipPathFn_ = GpStatus(WINAPI*)(GpGraphics*, GpPath*, INT);
using ResetClipFn_ = GpStatus(WINAPI*)(GpGraphics*);
using GetDCFn_ = GpStatus(WINAPI*)(GpGraphics*, HDC*);
using ReleaseDCFn_ = GpStatus(WINAPI*)(GpGraphics*, HDC);
using SaveGraphicsFn_ = GpStatus(WINAPI*)(GpGraphics*, UINT*);
using RestoreGraphicsFn_ = GpStatus(WINAPI*)(GpGraphics*, UINT);
using SetWorldTransformFn_ = GpStatus(WINAPI*)(GpGraphics*, GpMatrix*);
using ScaleWorldTransformFn_ = GpStatus(WINAPI*)(GpGraphics*, REAL, REAL, INT);
using TranslateWorldTransformFn_ = GpStatus(WINAPI*)(GpGraphics*, REAL, REAL, INT);
using GetInterpolationModeFn_ = GpStatus(WINAPI*)(GpGraphics*, INT*);
using GetSmoothingModeFn_ = GpStatus(WINAPI*)(GpGraphics*, INT*);
using GetTextRenderingHintFn_ = GpStatus(WINAPI*)(GpGraphics*, INT*);
using SetPageUnitFn_ = GpStatus(WINAPI*)(GpGraphics*, INT);
using SetPixelOffsetModeFn_ = GpStatus(WINAPI*)(GpGraphics*, INT);
using SetSmoothingModeFn_ = GpStatus(WINAPI*)(GpGraphics*, INT);
using SetInterpolationModeFn_ = GpStatus(WINAPI*)(GpGraphics*, INT);
using SetTextRenderingHintFn_ = GpStatus(WINAPI*)(GpGraphics*, INT);
using CreateRegionFn_ = GpStatus(WINAPI*)(GpRegion**);
using CreateRegionHrgnFn_ = GpStatus(WINAPI*)(HRGN, GpRegion**);
using DeleteRegionFn_ = GpStatus(WINAPI*)(GpRegion*);
using GetRegionHRgnFn_ = GpStatus(WINAPI*)(GpRegion*, GpGraphics*, HRGN*);
using IsInfiniteRegionFn_ = GpStatus(WINAPI*)(GpRegion*, GpGraphics*, BOOL*);
using SetMatrixElementsFn_ = GpStatus(WINAPI*)(GpMatrix*, REAL, REAL, REAL, REAL, REAL, REAL);
using InvertMatrixFn_ = GpStatus(WINAPI*)(GpMatrix*);
using IsMatrixIdentityFn_ = GpStatus(WINAPI*)(GpMatrix*, BOOL*);
using MultiplyMatrixFn_ = GpStatus(WINAPI*)(GpMatrix*, GpMatrix*, INT);
using RotateMatrixFn_ = GpStatus(WINAPI*)(GpMatrix*, REAL, INT);
using ScaleMatrixFn_ = GpStatus(WINAPI*)(GpMatrix*, REAL, REAL, INT);
using ShearMatrixFn_ = GpStatus(WINAPI*)(GpMatrix*, REAL, REAL, INT);
using TranslateMatrixFn_ = GpStatus(WINAPI*)(GpMatrix*, REAL, REAL, INT);
using StringFormatGetGenericTypographicFn_ = GpStatus(WINAPI*)(GpStringFormat**);
using DeleteStringFormatFn_ = GpStatus(WINAPI*)(GpStringFormat*);
using GetStringFormatFlagsFn_ = GpStatus(WINAPI*)(GpStringFormat*, INT*);
using SetStringFormatFlagsFn_ = GpStatus(WINAPI*)(GpStringFormat*, INT);
using SetStringFormatHotkeyPrefixFn_ = GpStatus(WINAPI*)(GpStringFormat*, INT);
using SetStringFormatTabStopsFn_ = GpStatus(WINAPI*)(GpStringFormat*, REAL, INT, const float*);
using SetImageAttributesColorMatrixFn = GpStatus(WINAPI*)(GpImageAttributes*, INT, BOOL,
                                                          const REAL*, const REAL*, INT);
using CreateLineBrushFn = GpStatus(WINAPI*)(const GpPointF*, const GpPointF*, ARGB, ARGB, INT,
                                            GpBrush**);
using AddPathRectangleFn = GpStatus(WINAPI*)(GpPath*, REAL, REAL, REAL, REAL);
using AddPathStringFn = GpStatus(WINAPI*)(GpPath*, const WCHAR*, INT, GpFontFamily*, INT, REAL,
                                          const GpRectF*, GpStringFormat*);
using GetPathLastPointFn = GpStatus(WINAPI*)(GpPath*, GpPointF*);
using IsVisiblePathPointFn = GpStatus(WINAPI*)(GpPath*, REAL, REAL, GpGraphics*, BOOL*);
using IsOutlineVisiblePathPointFn = GpStatus(WINAPI*)(GpPath*, REAL, REAL, GpPen*, GpGraphics*,
                                                      BOOL*);
using TransformPathFn = GpStatus(WINAPI*)(GpPath*, GpMatrix*);
using DrawStringFn = GpStatus(WINAPI*)(GpGraphics*, const WCHAR*, INT, GpFont*, const GpRectF*,
                                       GpStringFormat*, GpBrush*);
using MeasureStringFn = GpStatus(WINAPI*)(GpGraphics*, const WCHAR*, INT, GpFont*,
                                          const GpRectF*, GpStringFormat*, GpRectF*, INT*, INT*);
using FlushFn = GpStatus(WINAPI*)(GpGraphics*, INT);
using GetVisibleClipBoundsIFn = GpStatus(WINAPI*)(GpGraphics*, GpRect*);
using CloneStringFormatFn = GpStatus(WINAPI*)(GpStringFormat*, GpStringFormat**);

struct Slots {
    StartupFn GdiplusStartup = nullptr;
    ShutdownFn GdiplusShutdown = nullptr;
    CreateBitmapFromFileFn GdipCreateBitmapFromFile = nullptr;
    CreateBitmapFromFileFn GdipCreateBitmapFromFileICM = nullptr;
    CreateBitmapFromHBITMAPFn GdipCreateBitmapFromHBITMAP = nullptr;
    CreateBitmapFromHICONFn GdipCreateBitmapFromHICON = nullptr;
    CreateBitmapFromScan0Fn GdipCreateBitmapFromScan0 = nullptr;
    CreateHICONFromBitmapFn GdipCreateHICONFromBitmap = nullptr;
    BitmapLockBitsFn GdipBitmapLockBits = nullptr;
    BitmapUnlockBitsFn GdipBitmapUnlockBits = nullptr;
    DisposeImageFn GdipDisposeImage = nullptr;
    GetUintFn GdipGetImageWidth = nullptr;
    GetUintFn GdipGetImageHeight = nullptr;
    GetIntFn GdipGetImagePixelFormat = nullptr;
    GetIntFn GdipGetImagePaletteSize = nullptr;
    GetImagePaletteFn GdipGetImagePalette = nullptr;
    CreateFromHDCFn GdipCreateFromHDC = nullptr;
    DeleteGraphicsFn GdipDeleteGraphics = nullptr;
    DrawImageRectRectIFn GdipDrawImageRectRectI = nullptr;
    CreateSolidFillFn GdipCreateSolidFill = nullptr;
    CloneBrushFn GdipCloneBrush = nullptr;
    GetBrushTypeFn GdipGetBrushType = nullptr;
    DeleteBrushFn GdipDeleteBrush = nullptr;
    ScaleTextureTransformFn GdipScaleTextureTransform = nullptr;
    CreatePen2Fn GdipCreatePen2 = nullptr;
    DeletePenFn GdipDeletePen = nullptr;
    PenBrushFn GdipSetPenBrushFill = nullptr;
    PenRealFn GdipSetPenWidth = nullptr;
    PenDashArrayFn GdipSetPenDashArray = nullptr;
    PenIntFn GdipSetPenDashStyle = nullptr;
    PenRealFn GdipSetPenDashOffset = nullptr;
    PenRealFn GdipSetPenMiterLimit = nullptr;
    PenIntFn GdipSetPenLineJoin = nullptr;
    PenLineCapFn GdipSetPenLineCap197819 = nullptr;
    DeleteFontFn GdipDeleteFont = nullptr;
    CreateFontFromLogfontWFn GdipCreateFontFromLogfontW = nullptr;
    CreateFontFromLogfontAFn GdipCreateFontFromLogfontA = nullptr;
    CreateFontFromDCFn GdipCreateFontFromDC = nullptr;
    CreateFontFamilyFromNameFn GdipCreateFontFamilyFromName = nullptr;
    GetGenericFontFamilyFn GdipGetGenericFontFamilySansSerif = nullptr;
    CreateFontFn GdipCreateFont = nullptr;
    GetFontSizeFn GdipGetFontSize = nullptr;
    GetFontStyleFn GdipGetFontStyle = nullptr;
    GetFamilyFn GdipGetFamily = nullptr;
    DeleteFontFamilyFn GdipDeleteFontFamily = nullptr;
    CreateMatrix2Fn GdipCreateMatrix2 = nullptr;
    DeleteMatrixFn GdipDeleteMatrix = nullptr;
    GetMatrixElementsFn GdipGetMatrixElements = nullptr;
    TransformMatrixPointsFn GdipTransformMatrixPoints = nullptr;
    GetWorldTransformFn GdipGetWorldTransform = nullptr;
    CreateImageAttributesFn_ GdipCreateImageAttributes = nullptr;
    DisposeImageAttributesFn_ GdipDisposeImageAttributes = nullptr;
    SetImageAttributesWrapModeFn_ GdipSetImageAttributesWrapMode = nullptr;
    ResetLineTransformFn_ GdipResetLineTransform = nullptr;
    ScaleLineTransformFn_ GdipScaleLineTransform = nullptr;
    TranslateLineTransformFn_ GdipTranslateLineTransform = nullptr;
    ResetTextureTransformFn_ GdipResetTextureTransform = nullptr;
    TranslateTextureTransformFn_ GdipTranslateTextureTransform = nullptr;
    CreatePathFn_ GdipCreatePath = nullptr;
    CreatePath2IFn_ GdipCreatePath2I = nullptr;
    DeletePathFn_ GdipDeletePath = nullptr;
    AddPathArcFn_ GdipAddPathArc = nullptr;
    AddPathArcIFn_ GdipAddPathArcI = nullptr;
    AddPathBezierFn_ GdipAddPathBezier = nullptr;
    AddPathLineFn_ GdipAddPathLine = nullptr;
    AddPathPathFn_ GdipAddPathPath = nullptr;
    StartPathFigureFn_ GdipStartPathFigure = nullptr;
    ClosePathFigureFn_ GdipClosePathFigure = nullptr;
    GetPathWorldBoundsFn_ GdipGetPathWorldBounds = nullptr;
    GetPointCountFn_ GdipGetPointCount = nullptr;
    GetPathTypesFn_ GdipGetPathTypes = nullptr;
    GetPathPointsFn_ GdipGetPathPoints = nullptr;
    SetPathFillModeFn_ GdipSetPathFillMode = nullptr;
    DrawArcIFn_ GdipDrawArcI = nullptr;
    FillPieIFn_ GdipFillPieI = nullptr;
    DrawEllipseIFn_ GdipDrawEllipseI = nullptr;
    DrawRectangleIFn_ GdipDrawRectangleI = nullptr;
    FillEllipseIFn_ GdipFillEllipseI = nullptr;
    FillRectangleIFn_ GdipFillRectangleI = nullptr;
    DrawLineIFn_ GdipDrawLineI = nullptr;
    DrawLinesIFn_ GdipDrawLinesI = nullptr;
    DrawPolygonIFn_ GdipDrawPolygonI = nullptr;
    FillPolygonIFn_ GdipFillPolygonI = nullptr;
    DrawPathFn_ GdipDrawPath = nullptr;
    FillPathFn_ GdipFillPath = nullptr;
    GetClipFn_ GdipGetClip = nullptr;
    SetClipHrgnFn_ GdipSetClipHrgn = nullptr;
    SetClipPathFn_ GdipSetClipPath = nullptr;
    ResetClipFn_ GdipResetClip = nullptr;
    GetDCFn_ GdipGetDC = nullptr;
    ReleaseDCFn_ GdipReleaseDC = nullptr;
    SaveGraphicsFn_ GdipSaveGraphics = nullptr;
    RestoreGraphicsFn_ GdipRestoreGraphics = nullptr;
    SetWorldTransformFn_ GdipSetWorldTransform = nullptr;
    ScaleWorldTransformFn_ GdipScaleWorldTransform = nullptr;
    TranslateWorldTransformFn_ GdipTranslateWorldTransform = nullptr;
    GetInterpolationModeFn_ GdipGetInterpolationMode = nullptr;
    GetSmoothingModeFn_ GdipGetSmoothingMode = nullptr;
    GetTextRenderingHintFn_ GdipGetTextRenderingHint = nullptr;
    SetPageUnitFn_ GdipSetPageUnit = nullptr;
    SetPixelOffsetModeFn_ GdipSetPixelOffsetMode = nullptr;
    SetSmoothingModeFn_ GdipSetSmoothingMode = nullptr;
    SetInterpolationModeFn_ GdipSetInterpolationMode = nullptr;
    SetTextRenderingHintFn_ GdipSetTextRenderingHint = nullptr;
    CreateRegionFn_ GdipCreateRegion = nullptr;
    CreateRegionHrgnFn_ GdipCreateRegionHrgn = nullptr;
    DeleteRegionFn_ GdipDeleteRegion = nullptr;
    GetRegionHRgnFn_ GdipGetRegionHRgn = nullptr;
    IsInfiniteRegionFn_ GdipIsInfiniteRegion = nullptr;
    SetMatrixElementsFn_ GdipSetMatrixElements = nullptr;
    InvertMatrixFn_ GdipInvertMatrix = nullptr;
    IsMatrixIdentityFn_ GdipIsMatrixIdentity = nullptr;
    MultiplyMatrixFn_ GdipMultiplyMatrix = nullptr;
    RotateMatrixFn_ GdipRotateMatrix = nullptr;
    ScaleMatrixFn_ GdipScaleMatrix = nullptr;
    ShearMatrixFn_ GdipShearMatrix = nullptr;
    TranslateMatrixFn_ GdipTranslateMatrix = nullptr;
    StringFormatGetGenericTypographicFn_ GdipStringFormatGetGenericTypographic = nullptr;
    DeleteStringFormatFn_ GdipDeleteStringFormat = nullptr;
    GetStringFormatFlagsFn_ GdipGetStringFormatFlags = nullptr;
    SetStringFormatFlagsFn_ GdipSetStringFormatFlags = nullptr;
    SetStringFormatHotkeyPrefixFn_ GdipSetStringFormatHotkeyPrefix = nullptr;
    SetStringFormatTabStopsFn_ GdipSetStringFormatTabStops = nullptr;
    SetImageAttributesColorMatrixFn GdipSetImageAttributesColorMatrix = nullptr;
    CreateLineBrushFn GdipCreateLineBrush = nullptr;
    AddPathRectangleFn GdipAddPathRectangle = nullptr;
    AddPathStringFn GdipAddPathString = nullptr;
    GetPathLastPointFn GdipGetPathLastPoint = nullptr;
    IsVisiblePathPointFn GdipIsVisiblePathPoint = nullptr;
    IsOutlineVisiblePathPointFn GdipIsOutlineVisiblePathPoint = nullptr;
    TransformPathFn GdipTransformPath = nullptr;
    DrawStringFn GdipDrawString = nullptr;
    MeasureStringFn GdipMeasureString = nullptr;
    FlushFn GdipFlush = nullptr;
    GetVisibleClipBoundsIFn GdipGetVisibleClipBoundsI = nullptr;
    CloneStringFormatFn GdipCloneStringFormat = nullptr;
};

// The rest of the library's flat API: looked up with the rest, so a missing
// one is reported at start-up like any other, and called by nothing.
const char* const unusedNames[] = {
    "GdipCreateFromHDC2",
    "GdipCreateFromHWND",
    "GdipGetImageGraphicsContext",
    "GdipSetClipGraphics",
    "GdipSetClipRectI",
    "GdipSetClipRect",
    "GdipSetClipRegion",
    "GdipRotateWorldTransform",
    "GdipMultiplyWorldTransform",
    "GdipResetWorldTransform",
    "GdipBeginContainer",
    "GdipBeginContainerI",
    "GdipBeginContainer2",
    "GdipEndContainer",
    "GdipGetDpiX",
    "GdipGetDpiY",
    "GdipGetPageUnit",
    "GdipGetPageScale",
    "GdipSetPageScale",
    "GdipGetCompositingMode",
    "GdipSetCompositingMode",
    "GdipGetCompositingQuality",
    "GdipSetCompositingQuality",
    "GdipGetPixelOffsetMode",
    "GdipGetTextContrast",
    "GdipSetTextContrast",
    "GdipGraphicsClear",
    "GdipDrawLine",
    "GdipDrawLines",
    "GdipDrawArc",
    "GdipDrawBezier",
    "GdipDrawBeziers",
    "GdipDrawBezierI",
    "GdipDrawBeziersI",
    "GdipDrawRectangle",
    "GdipDrawRectangles",
    "GdipDrawRectanglesI",
    "GdipDrawEllipse",
    "GdipDrawPie",
    "GdipDrawPieI",
    "GdipDrawPolygon",
    "GdipDrawCurve",
    "GdipDrawCurve2",
    "GdipDrawCurve3",
    "GdipDrawCurveI",
    "GdipDrawCurve2I",
    "GdipDrawCurve3I",
    "GdipDrawClosedCurve",
    "GdipDrawClosedCurve2",
    "GdipDrawClosedCurveI",
    "GdipDrawClosedCurve2I",
    "GdipFillRectangle",
    "GdipFillRectanglesI",
    "GdipFillRectangles",
    "GdipFillPolygon",
    "GdipFillEllipse",
    "GdipFillPie",
    "GdipFillClosedCurve",
    "GdipFillClosedCurveI",
    "GdipFillClosedCurve2",
    "GdipFillClosedCurve2I",
    "GdipFillRegion",
    "GdipGetStringFormatMeasurableCharacterRangeCount",
    "GdipMeasureCharacterRanges",
    "GdipDrawImage",
    "GdipDrawImageI",
    "GdipDrawImageRect",
    "GdipDrawImageRectI",
    "GdipDrawImagePointRect",
    "GdipDrawImagePointRectI",
    "GdipDrawImageRectRect",
    "GdipDrawImagePoints",
    "GdipDrawImagePointsI",
    "GdipDrawImagePointsRect",
    "GdipDrawImagePointsRectI",
    "GdipIsVisiblePoint",
    "GdipIsVisiblePointI",
    "GdipIsVisibleRect",
    "GdipIsVisibleRectI",
    "GdipGetClipBounds",
    "GdipGetClipBoundsI",
    "GdipGetVisibleClipBounds",
    "GdipIsClipEmpty",
    "GdipIsVisibleClipEmpty",
    "GdipGetRenderingOrigin",
    "GdipSetRenderingOrigin",
    "GdipGetNearestColor",
    "GdipComment",
    "GdipTransformPoints",
    "GdipTransformPointsI",
    "GdipCreateMatrix",
    "GdipCreateMatrix3",
    "GdipCreateMatrix3I",
    "GdipCloneMatrix",
    "GdipIsMatrixInvertible",
    "GdipGetSolidFillColor",
    "GdipSetSolidFillColor",
    "GdipCreateTexture",
    "GdipCreateTexture2",
    "GdipCreateTexture2I",
    "GdipGetTextureImage",
    "GdipGetTextureTransform",
    "GdipSetTextureTransform",
    "GdipGetTextureWrapMode",
    "GdipSetTextureWrapMode",
    "GdipCreateHatchBrush",
    "GdipGetHatchStyle",
    "GdipGetHatchForegroundColor",
    "GdipGetHatchBackgroundColor",
    "GdipCreateLineBrushI",
    "GdipCreateLineBrushFromRectI",
    "GdipCreateLineBrushFromRect",
    "GdipCreateLineBrushFromRectWithAngleI",
    "GdipCreateLineBrushFromRectWithAngle",
    "GdipGetLineBlendCount",
    "GdipGetLineBlend",
    "GdipSetLineBlend",
    "GdipGetLinePresetBlendCount",
    "GdipGetLinePresetBlend",
    "GdipSetLinePresetBlend",
    "GdipGetLineWrapMode",
    "GdipSetLineWrapMode",
    "GdipGetLineRect",
    "GdipGetLineColors",
    "GdipSetLineColors",
    "GdipGetLineGammaCorrection",
    "GdipSetLineGammaCorrection",
    "GdipSetLineSigmaBlend",
    "GdipSetLineLinearBlend",
    "GdipGetLineTransform",
    "GdipSetLineTransform",
    "GdipMultiplyLineTransform",
    "GdipRotateLineTransform",
    "GdipCreatePen1",
    "GdipClonePen",
    "GdipGetPenStartCap",
    "GdipSetPenStartCap",
    "GdipGetPenEndCap",
    "GdipSetPenEndCap",
    "GdipGetPenDashCap197819",
    "GdipSetPenDashCap197819",
    "GdipGetPenLineJoin",
    "GdipGetPenMiterLimit",
    "GdipGetPenMode",
    "GdipSetPenMode",
    "GdipGetPenTransform",
    "GdipSetPenTransform",
    "GdipResetPenTransform",
    "GdipMultiplyPenTransform",
    "GdipTranslatePenTransform",
    "GdipScalePenTransform",
    "GdipRotatePenTransform",
    "GdipGetPenColor",
    "GdipSetPenColor",
    "GdipGetPenWidth",
    "GdipGetPenFillType",
    "GdipGetPenBrushFill",
    "GdipGetPenDashStyle",
    "GdipGetPenDashOffset",
    "GdipGetPenDashCount",
    "GdipGetPenDashArray",
    "GdipGetPenCompoundCount",
    "GdipGetPenCompoundArray",
    "GdipSetPenCompoundArray",
    "GdipCreateRegionRect",
    "GdipCreateRegionRectI",
    "GdipCreateRegionPath",
    "GdipSetInfinite",
    "GdipSetEmpty",
    "GdipCombineRegionRect",
    "GdipCombineRegionRectI",
    "GdipCombineRegionPath",
    "GdipCombineRegionRegion",
    "GdipTranslateRegion",
    "GdipTranslateRegionI",
    "GdipTransformRegion",
    "GdipGetRegionBounds",
    "GdipIsEmptyRegion",
    "GdipIsEqualRegion",
    "GdipIsVisibleRegionPoint",
    "GdipIsVisibleRegionRect",
    "GdipIsVisibleRegionPointI",
    "GdipIsVisibleRegionRectI",
    "GdipGetRegionScansCount",
    "GdipGetRegionScans",
    "GdipImageForceValidation",
    "GdipLoadImageFromFileICM",
    "GdipLoadImageFromFile",
    "GdipGetImageEncodersSize",
    "GdipCloneImage",
    "GdipGetImageType",
    "GdipGetImageFlags",
    "GdipGetImageHorizontalResolution",
    "GdipGetImageVerticalResolution",
    "GdipGetPropertyCount",
    "GdipGetPropertyIdList",
    "GdipGetImageDimension",
    "GdipGetImageThumbnail",
    "GdipImageGetFrameDimensionsCount",
    "GdipImageRotateFlip",
    "GdipGetPropertyItemSize",
    "GdipGetPropertyItem",
    "GdipSetPropertyItem",
    "GdipRemovePropertyItem",
    "GdipGetPropertySize",
    "GdipGetAllPropertyItems",
    "GdipGetImageBounds",
    "GdipSetImagePalette",
    "GdipCreateBitmapFromGraphics",
    "GdipCloneBitmapArea",
    "GdipCloneBitmapAreaI",
    "GdipBitmapGetPixel",
    "GdipBitmapSetPixel",
    "GdipBitmapSetResolution",
    "GdipCreateHBITMAPFromBitmap",
    "GdipSetImageAttributesThreshold",
    "GdipSetImageAttributesGamma",
    "GdipSetImageAttributesNoOp",
    "GdipSetImageAttributesColorKeys",
    "GdipSetImageAttributesOutputChannel",
    "GdipSetImageAttributesOutputChannelColorProfile",
    "GdipNewInstalledFontCollection",
    "GdipNewPrivateFontCollection",
    "GdipDeletePrivateFontCollection",
    "GdipPrivateAddFontFile",
    "GdipPrivateAddMemoryFont",
    "GdipGetFontCollectionFamilyCount",
    "GdipGetFontCollectionFamilyList",
    "GdipCloneFontFamily",
    "GdipGetFamilyName",
    "GdipGetGenericFontFamilyMonospace",
    "GdipGetGenericFontFamilySerif",
    "GdipGetEmHeight",
    "GdipGetCellAscent",
    "GdipGetCellDescent",
    "GdipGetLineSpacing",
    "GdipIsStyleAvailable",
    "GdipCloneFont",
    "GdipGetFontHeight",
    "GdipGetFontHeightGivenDPI",
    "GdipGetFontUnit",
    "GdipGetLogFontW",
    "GdipCreateStringFormat",
    "GdipGetStringFormatAlign",
    "GdipSetStringFormatAlign",
    "GdipGetStringFormatLineAlign",
    "GdipSetStringFormatLineAlign",
    "GdipGetStringFormatTrimming",
    "GdipSetStringFormatTrimming",
    "GdipCreatePath2",
    "GdipClonePath",
    "GdipResetPath",
    "GdipGetPathFillMode",
    "GdipClosePathFigures",
    "GdipSetPathMarker",
    "GdipClearPathMarkers",
    "GdipReversePath",
    "GdipAddPathLineI",
    "GdipAddPathLine2",
    "GdipAddPathLine2I",
    "GdipAddPathBezierI",
    "GdipAddPathBeziers",
    "GdipAddPathBeziersI",
    "GdipAddPathCurve",
    "GdipAddPathCurveI",
    "GdipAddPathCurve2",
    "GdipAddPathCurve2I",
    "GdipAddPathCurve3",
    "GdipAddPathCurve3I",
    "GdipAddPathClosedCurve",
    "GdipAddPathClosedCurveI",
    "GdipAddPathClosedCurve2",
    "GdipAddPathClosedCurve2I",
    "GdipAddPathRectangleI",
    "GdipAddPathRectangles",
    "GdipAddPathRectanglesI",
    "GdipAddPathEllipse",
    "GdipAddPathEllipseI",
    "GdipAddPathPie",
    "GdipAddPathPieI",
    "GdipAddPathPolygon",
    "GdipAddPathPolygonI",
    "GdipAddPathStringI",
    "GdipFlattenPath",
    "GdipWidenPath",
    "GdipWindingModeOutline",
    "GdipWarpPath",
    "GdipIsVisiblePathPointI",
    "GdipIsOutlineVisiblePathPointI",
    "GdipCreatePathIter",
    "GdipDeletePathIter",
    "GdipPathIterNextSubpath",
    "GdipPathIterNextSubpathPath",
    "GdipPathIterNextPathType",
    "GdipPathIterNextMarker",
    "GdipPathIterNextMarkerPath",
    "GdipPathIterGetCount",
    "GdipPathIterGetSubpathCount",
    "GdipPathIterHasCurve",
    "GdipPathIterRewind",
    "GdipPathIterEnumerate",
    "GdipPathIterCopyData",
    "GdipCreatePathGradient",
    "GdipCreatePathGradientI",
    "GdipCreatePathGradientFromPath",
    "GdipGetPathGradientCenterColor",
    "GdipSetPathGradientCenterColor",
    "GdipGetPathGradientSurroundColorCount",
    "GdipGetPathGradientSurroundColorsWithCount",
    "GdipSetPathGradientSurroundColorsWithCount",
    "GdipGetPathGradientCenterPoint",
    "GdipSetPathGradientCenterPoint",
    "GdipGetPathGradientRect",
    "GdipGetPathGradientBlendCount",
    "GdipGetPathGradientBlend",
    "GdipSetPathGradientBlend",
    "GdipGetPathGradientPresetBlendCount",
    "GdipGetPathGradientPresetBlend",
    "GdipSetPathGradientPresetBlend",
    "GdipSetPathGradientSigmaBlend",
    "GdipSetPathGradientLinearBlend",
    "GdipGetPathGradientTransform",
    "GdipSetPathGradientTransform",
    "GdipResetPathGradientTransform",
    "GdipMultiplyPathGradientTransform",
    "GdipRotatePathGradientTransform",
    "GdipTranslatePathGradientTransform",
    "GdipScalePathGradientTransform",
    "GdipGetPathGradientFocusScales",
    "GdipSetPathGradientFocusScales",
    "GdipGetPathGradientWrapMode",
    "GdipSetPathGradientWrapMode",
    "GdipStringFormatGetGenericDefault",
};
FARPROC unusedSlots[std::size(unusedNames)];

// Calls through a slot, or answers NotImplemented when it stayed empty.
template <typename F, typename... A>
GpStatus call(F fn, A... args) {
    return fn ? fn(args...) : Gdip::NotImplemented;
}

Slots slots;

template <typename F>
void resolve(HMODULE lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
    if (!slot)
        kithelper::utils::stdErr().writeLine(std::string("gdiplus.dll: Symbol '") + name +
                                             "' not found");
}

void load() {
    HMODULE lib = LoadLibraryW(L"gdiplus.dll");
    if (!lib) {
        kithelper::utils::stdErr().writeLine("Could not load the library gdiplus.dll");
        return;
    }
    // The library stays loaded for the life of the process.
#define QL_GDIP_SLOT(name) resolve(lib, #name, slots.name)
    QL_GDIP_SLOT(GdiplusStartup);
    QL_GDIP_SLOT(GdiplusShutdown);
    QL_GDIP_SLOT(GdipCreateBitmapFromFile);
    QL_GDIP_SLOT(GdipCreateBitmapFromFileICM);
    QL_GDIP_SLOT(GdipCreateBitmapFromHBITMAP);
    QL_GDIP_SLOT(GdipCreateBitmapFromHICON);
    QL_GDIP_SLOT(GdipCreateBitmapFromScan0);
    QL_GDIP_SLOT(GdipCreateHICONFromBitmap);
    QL_GDIP_SLOT(GdipBitmapLockBits);
    QL_GDIP_SLOT(GdipBitmapUnlockBits);
    QL_GDIP_SLOT(GdipDisposeImage);
    QL_GDIP_SLOT(GdipGetImageWidth);
    QL_GDIP_SLOT(GdipGetImageHeight);
    QL_GDIP_SLOT(GdipGetImagePixelFormat);
    QL_GDIP_SLOT(GdipGetImagePaletteSize);
    QL_GDIP_SLOT(GdipGetImagePalette);
    QL_GDIP_SLOT(GdipCreateFromHDC);
    QL_GDIP_SLOT(GdipDeleteGraphics);
    QL_GDIP_SLOT(GdipDrawImageRectRectI);
    QL_GDIP_SLOT(GdipCreateSolidFill);
    QL_GDIP_SLOT(GdipCloneBrush);
    QL_GDIP_SLOT(GdipGetBrushType);
    QL_GDIP_SLOT(GdipDeleteBrush);
    QL_GDIP_SLOT(GdipScaleTextureTransform);
    QL_GDIP_SLOT(GdipCreatePen2);
    QL_GDIP_SLOT(GdipDeletePen);
    QL_GDIP_SLOT(GdipSetPenBrushFill);
    QL_GDIP_SLOT(GdipSetPenWidth);
    QL_GDIP_SLOT(GdipSetPenDashArray);
    QL_GDIP_SLOT(GdipSetPenDashStyle);
    QL_GDIP_SLOT(GdipSetPenDashOffset);
    QL_GDIP_SLOT(GdipSetPenMiterLimit);
    QL_GDIP_SLOT(GdipSetPenLineJoin);
    QL_GDIP_SLOT(GdipSetPenLineCap197819);
    QL_GDIP_SLOT(GdipDeleteFont);
    QL_GDIP_SLOT(GdipCreateFontFromLogfontW);
    QL_GDIP_SLOT(GdipCreateFontFromLogfontA);
    QL_GDIP_SLOT(GdipCreateFontFromDC);
    QL_GDIP_SLOT(GdipCreateFontFamilyFromName);
    QL_GDIP_SLOT(GdipGetGenericFontFamilySansSerif);
    QL_GDIP_SLOT(GdipCreateFont);
    QL_GDIP_SLOT(GdipGetFontSize);
    QL_GDIP_SLOT(GdipGetFontStyle);
    QL_GDIP_SLOT(GdipGetFamily);
    QL_GDIP_SLOT(GdipDeleteFontFamily);
    QL_GDIP_SLOT(GdipCreateMatrix2);
    QL_GDIP_SLOT(GdipDeleteMatrix);
    QL_GDIP_SLOT(GdipGetMatrixElements);
    QL_GDIP_SLOT(GdipTransformMatrixPoints);
    QL_GDIP_SLOT(GdipGetWorldTransform);
    QL_GDIP_SLOT(GdipCreateImageAttributes);
    QL_GDIP_SLOT(GdipDisposeImageAttributes);
    QL_GDIP_SLOT(GdipSetImageAttributesWrapMode);
    QL_GDIP_SLOT(GdipResetLineTransform);
    QL_GDIP_SLOT(GdipScaleLineTransform);
    QL_GDIP_SLOT(GdipTranslateLineTransform);
    QL_GDIP_SLOT(GdipResetTextureTransform);
    QL_GDIP_SLOT(GdipTranslateTextureTransform);
    QL_GDIP_SLOT(GdipCreatePath);
    QL_GDIP_SLOT(GdipCreatePath2I);
    QL_GDIP_SLOT(GdipDeletePath);
    QL_GDIP_SLOT(GdipAddPathArc);
    QL_GDIP_SLOT(GdipAddPathArcI);
    QL_GDIP_SLOT(GdipAddPathBezier);
    QL_GDIP_SLOT(GdipAddPathLine);
    QL_GDIP_SLOT(GdipAddPathPath);
    QL_GDIP_SLOT(GdipStartPathFigure);
    QL_GDIP_SLOT(GdipClosePathFigure);
    QL_GDIP_SLOT(GdipGetPathWorldBounds);
    QL_GDIP_SLOT(GdipGetPointCount);
    QL_GDIP_SLOT(GdipGetPathTypes);
    QL_GDIP_SLOT(GdipGetPathPoints);
    QL_GDIP_SLOT(GdipSetPathFillMode);
    QL_GDIP_SLOT(GdipDrawArcI);
    QL_GDIP_SLOT(GdipFillPieI);
    QL_GDIP_SLOT(GdipDrawEllipseI);
    QL_GDIP_SLOT(GdipDrawRectangleI);
    QL_GDIP_SLOT(GdipFillEllipseI);
    QL_GDIP_SLOT(GdipFillRectangleI);
    QL_GDIP_SLOT(GdipDrawLineI);
    QL_GDIP_SLOT(GdipDrawLinesI);
    QL_GDIP_SLOT(GdipDrawPolygonI);
    QL_GDIP_SLOT(GdipFillPolygonI);
    QL_GDIP_SLOT(GdipDrawPath);
    QL_GDIP_SLOT(GdipFillPath);
    QL_GDIP_SLOT(GdipGetClip);
    QL_GDIP_SLOT(GdipSetClipHrgn);
    QL_GDIP_SLOT(GdipSetClipPath);
    QL_GDIP_SLOT(GdipResetClip);
    QL_GDIP_SLOT(GdipGetDC);
    QL_GDIP_SLOT(GdipReleaseDC);
    QL_GDIP_SLOT(GdipSaveGraphics);
    QL_GDIP_SLOT(GdipRestoreGraphics);
    QL_GDIP_SLOT(GdipSetWorldTransform);
    QL_GDIP_SLOT(GdipScaleWorldTransform);
    QL_GDIP_SLOT(GdipTranslateWorldTransform);
    QL_GDIP_SLOT(GdipGetInterpolationMode);
    QL_GDIP_SLOT(GdipGetSmoothingMode);
    QL_GDIP_SLOT(GdipGetTextRenderingHint);
    QL_GDIP_SLOT(GdipSetPageUnit);
    QL_GDIP_SLOT(GdipSetPixelOffsetMode);
    QL_GDIP_SLOT(GdipSetSmoothingMode);
    QL_GDIP_SLOT(GdipSetInterpolationMode);
    QL_GDIP_SLOT(GdipSetTextRenderingHint);
    QL_GDIP_SLOT(GdipCreateRegion);
    QL_GDIP_SLOT(GdipCreateRegionHrgn);
    QL_GDIP_SLOT(GdipDeleteRegion);
    QL_GDIP_SLOT(GdipGetRegionHRgn);
    QL_GDIP_SLOT(GdipIsInfiniteRegion);
    QL_GDIP_SLOT(GdipSetMatrixElements);
    QL_GDIP_SLOT(GdipInvertMatrix);
    QL_GDIP_SLOT(GdipIsMatrixIdentity);
    QL_GDIP_SLOT(GdipMultiplyMatrix);
    QL_GDIP_SLOT(GdipRotateMatrix);
    QL_GDIP_SLOT(GdipScaleMatrix);
    QL_GDIP_SLOT(GdipShearMatrix);
    QL_GDIP_SLOT(GdipTranslateMatrix);
    QL_GDIP_SLOT(GdipStringFormatGetGenericTypographic);
    QL_GDIP_SLOT(GdipDeleteStringFormat);
    QL_GDIP_SLOT(GdipGetStringFormatFlags);
    QL_GDIP_SLOT(GdipSetStringFormatFlags);
    QL_GDIP_SLOT(GdipSetStringFormatHotkeyPrefix);
    QL_GDIP_SLOT(GdipSetStringFormatTabStops);
    QL_GDIP_SLOT(GdipSetImageAttributesColorMatrix);
    QL_GDIP_SLOT(GdipCreateLineBrush);
    QL_GDIP_SLOT(GdipAddPathRectangle);
    QL_GDIP_SLOT(GdipAddPathString);
    QL_GDIP_SLOT(GdipGetPathLastPoint);
    QL_GDIP_SLOT(GdipIsVisiblePathPoint);
    QL_GDIP_SLOT(GdipIsOutlineVisiblePathPoint);
    QL_GDIP_SLOT(GdipTransformPath);
    QL_GDIP_SLOT(GdipDrawString);
    QL_GDIP_SLOT(GdipMeasureString);
    QL_GDIP_SLOT(GdipFlush);
    QL_GDIP_SLOT(GdipGetVisibleClipBoundsI);
    QL_GDIP_SLOT(GdipCloneStringFormat);
#undef QL_GDIP_SLOT
    for (size_t i = 0; i < std::size(unusedNames); ++i) resolve(lib, unusedNames[i], unusedSlots[i]);
}

}  // namespace

void Gdip::loadIfSupported() {
    static std::once_flag once;
    std::call_once(once, [] {
        win32::OS::initialize();
        if (win32::OS::WIN32_VERSION >= win32::OS::makeVersion(5, 1)) load();
    });
}

bool Gdip::isAvailable() {
    loadIfSupported();
    return slots.GdiplusStartup != nullptr;
}

GpStatus Gdip::recordStatus(GpStatus status) {
    if (status != Ok) lastStatus_ = status;
    return status;
}

GpStatus Gdip::takeLastStatus() { return std::exchange(lastStatus_, Ok); }

GpStatus Gdip::Startup(ULONG_PTR* token, const GdiplusStartupInput* input) {
    loadIfSupported();
    if (!slots.GdiplusStartup) return NotImplemented;
    return slots.GdiplusStartup(token, input, nullptr);
}

void Gdip::Shutdown(ULONG_PTR token) {
    if (slots.GdiplusShutdown) slots.GdiplusShutdown(token);
}

GpBitmap* Gdip::CreateBitmapFromFile(const wchar_t* fileName, bool useIcm) {
    auto fn = useIcm ? slots.GdipCreateBitmapFromFileICM : slots.GdipCreateBitmapFromFile;
    GpBitmap* bitmap = nullptr;
    lastStatus_ = fn ? fn(fileName, &bitmap) : NotImplemented;
    return bitmap;
}

GpBitmap* Gdip::CreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE palette) {
    GpBitmap* bitmap = nullptr;
    auto fn = slots.GdipCreateBitmapFromHBITMAP;
    lastStatus_ = fn ? fn(hbm, palette, &bitmap) : NotImplemented;
    return bitmap;
}

GpBitmap* Gdip::CreateBitmapFromHICON(HICON icon) {
    GpBitmap* bitmap = nullptr;
    auto fn = slots.GdipCreateBitmapFromHICON;
    lastStatus_ = fn ? fn(icon, &bitmap) : NotImplemented;
    return bitmap;
}

GpBitmap* Gdip::CreateBitmapFromScan0(int width, int height, int stride, int format,
                                      BYTE* scan0) {
    GpBitmap* bitmap = nullptr;
    auto fn = slots.GdipCreateBitmapFromScan0;
    // Stored like the other creations: the caller tests the handle.
    lastStatus_ = fn ? fn(width, height, stride, format, scan0, &bitmap) : NotImplemented;
    return bitmap;
}

GpStatus Gdip::CreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon) {
    *icon = nullptr;
    auto fn = slots.GdipCreateHICONFromBitmap;
    return recordStatus(fn ? fn(bitmap, icon) : NotImplemented);
}

GpStatus Gdip::BitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, int format,
                              GpBitmapData* data) {
    auto fn = slots.GdipBitmapLockBits;
    return recordStatus(fn ? fn(bitmap, rect, flags, format, data) : NotImplemented);
}

GpStatus Gdip::BitmapUnlockBits(GpBitmap* bitmap, GpBitmapData* data) {
    auto fn = slots.GdipBitmapUnlockBits;
    return recordStatus(fn ? fn(bitmap, data) : NotImplemented);
}

void Gdip::DisposeImage(GpImage* image) {
    if (slots.GdipDisposeImage) slots.GdipDisposeImage(image);
}

UINT Gdip::GetImageWidth(GpImage* image) {
    UINT v = 0;
    auto fn = slots.GdipGetImageWidth;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

UINT Gdip::GetImageHeight(GpImage* image) {
    UINT v = 0;
    auto fn = slots.GdipGetImageHeight;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

int Gdip::GetImagePixelFormat(GpImage* image) {
    INT v = 0;
    auto fn = slots.GdipGetImagePixelFormat;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

int Gdip::GetImagePaletteSize(GpImage* image) {
    INT v = 0;
    auto fn = slots.GdipGetImagePaletteSize;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

GpStatus Gdip::GetImagePalette(GpImage* image, void* palette, int size) {
    auto fn = slots.GdipGetImagePalette;
    return recordStatus(fn ? fn(image, palette, size) : NotImplemented);
}

GpGraphics* Gdip::CreateFromHDC(HDC hdc) {
    GpGraphics* graphics = nullptr;
    auto fn = slots.GdipCreateFromHDC;
    lastStatus_ = fn ? fn(hdc, &graphics) : NotImplemented;
    return graphics;
}

void Gdip::DeleteGraphics(GpGraphics* graphics) {
    if (slots.GdipDeleteGraphics) slots.GdipDeleteGraphics(graphics);
}

GpStatus Gdip::DrawImageRectRectI(GpGraphics* graphics, GpImage* image, const GpRect& dest,
                                  int srcX, int srcY, int srcWidth, int srcHeight, int srcUnit,
                                  void* attributes, void* callback, void* callbackData) {
    auto fn = slots.GdipDrawImageRectRectI;
    return recordStatus(fn ? fn(graphics, image, dest.X, dest.Y, dest.Width, dest.Height, srcX,
                                srcY, srcWidth, srcHeight, srcUnit, attributes, callback,
                                callbackData)
                           : NotImplemented);
}

// ---- Brushes and pens ----------------------------------------------------------------

GpBrush* Gdip::CreateSolidFill(ARGB color) {
    GpBrush* brush = nullptr;
    lastStatus_ = call(slots.GdipCreateSolidFill, color, &brush);
    return brush;
}

GpBrush* Gdip::CloneBrush(GpBrush* brush) {
    GpBrush* clone = nullptr;
    recordStatus(call(slots.GdipCloneBrush, brush, &clone));
    return clone;
}

int Gdip::GetBrushType(GpBrush* brush) {
    INT type = -1;
    recordStatus(call(slots.GdipGetBrushType, brush, &type));
    return type;
}

void Gdip::DeleteBrush(GpBrush* brush) {
    if (slots.GdipDeleteBrush) slots.GdipDeleteBrush(brush);
}

GpStatus Gdip::ScaleTextureTransform(GpBrush* brush, float sx, float sy, int order) {
    return recordStatus(call(slots.GdipScaleTextureTransform, brush, sx, sy, order));
}

GpPen* Gdip::CreatePen2(GpBrush* brush, float width) {
    GpPen* pen = nullptr;
    lastStatus_ = call(slots.GdipCreatePen2, brush, width, UnitWorld, &pen);
    return pen;
}

void Gdip::DeletePen(GpPen* pen) {
    if (slots.GdipDeletePen) slots.GdipDeletePen(pen);
}

GpStatus Gdip::SetPenBrushFill(GpPen* pen, GpBrush* brush) {
    return recordStatus(call(slots.GdipSetPenBrushFill, pen, brush));
}

GpStatus Gdip::SetPenWidth(GpPen* pen, float width) {
    return recordStatus(call(slots.GdipSetPenWidth, pen, width));
}

GpStatus Gdip::SetPenDashArray(GpPen* pen, const float* dashes, int count) {
    return recordStatus(call(slots.GdipSetPenDashArray, pen, dashes, count));
}

GpStatus Gdip::SetPenDashStyle(GpPen* pen, int dashStyle) {
    return recordStatus(call(slots.GdipSetPenDashStyle, pen, dashStyle));
}

GpStatus Gdip::SetPenDashOffset(GpPen* pen, float offset) {
    return recordStatus(call(slots.GdipSetPenDashOffset, pen, offset));
}

GpStatus Gdip::SetPenMiterLimit(GpPen* pen, float limit) {
    return recordStatus(call(slots.GdipSetPenMiterLimit, pen, limit));
}

GpStatus Gdip::SetPenLineJoin(GpPen* pen, int join) {
    return recordStatus(call(slots.GdipSetPenLineJoin, pen, join));
}

GpStatus Gdip::SetPenLineCap197819(GpPen* pen, int startCap, int endCap, int dashCap) {
    return recordStatus(call(slots.GdipSetPenLineCap197819, pen, startCap, endCap, dashCap));
}

// ---- Fonts -----------------------------------------------------------------------------

GpFont* Gdip::createFontForDC(HDC hdc, HFONT hfont) {
    GpFont* font = nullptr;
    if (hfont) {
        // The wide record first: the narrow one turns a face name outside
        // the ANSI code page into question marks.
        LOGFONTW wide{};
        if (GetObjectW(hfont, sizeof wide, &wide) > 0) {
            lastStatus_ = call(slots.GdipCreateFontFromLogfontW, hdc, &wide, &font);
            if (font) return font;
        }
        LOGFONTA narrow{};
        if (GetObjectA(hfont, sizeof narrow, &narrow) > 0) {
            lastStatus_ = call(slots.GdipCreateFontFromLogfontA, hdc, &narrow, &font);
            return font;
        }
    }
    lastStatus_ = call(slots.GdipCreateFontFromDC, hdc, &font);
    return font;
}

GpFont* Gdip::createFontFromName(const wchar_t* name, float emSize, int style, int unit,
                                 GpFontCollection* collection) {
    auto sansSerif = [] {
        GpFontFamily* generic = nullptr;
        lastStatus_ = call(slots.GdipGetGenericFontFamilySansSerif, &generic);
        return lastStatus_ == Ok ? generic : nullptr;
    };
    GpFontFamily* family = nullptr;
    lastStatus_ = call(slots.GdipCreateFontFamilyFromName, name, collection, &family);
    if (lastStatus_ != Ok) family = sansSerif();
    if (!family) return nullptr;
    GpFont* font = nullptr;
    lastStatus_ = call(slots.GdipCreateFont, family, emSize, style, unit, &font);
    if (lastStatus_ != Ok) {
        family = sansSerif();
        if (!family) return nullptr;
        lastStatus_ = call(slots.GdipCreateFont, family, emSize, style, unit, &font);
    }
    return lastStatus_ == Ok ? font : nullptr;
}

void Gdip::DeleteFont(GpFont* font) {
    if (slots.GdipDeleteFont) slots.GdipDeleteFont(font);
}

float Gdip::GetFontSize(GpFont* font) {
    REAL size = std::numeric_limits<float>::quiet_NaN();
    recordStatus(call(slots.GdipGetFontSize, font, &size));
    return size;
}

int Gdip::GetFontStyle(GpFont* font) {
    INT style = 0;
    recordStatus(call(slots.GdipGetFontStyle, font, &style));
    return style;
}

GpStatus Gdip::GetFamily(GpFont* font, GpFontFamily** family) {
    return recordStatus(call(slots.GdipGetFamily, font, family));
}

void Gdip::DeleteFontFamily(GpFontFamily* family) {
    if (family && slots.GdipDeleteFontFamily) slots.GdipDeleteFontFamily(family);
}

// ---- Matrices --------------------------------------------------------------------------

GpMatrix* Gdip::CreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy) {
    GpMatrix* matrix = nullptr;
    lastStatus_ = call(slots.GdipCreateMatrix2, m11, m12, m21, m22, dx, dy, &matrix);
    return matrix;
}

void Gdip::DeleteMatrix(GpMatrix* matrix) {
    if (slots.GdipDeleteMatrix) slots.GdipDeleteMatrix(matrix);
}

GpStatus Gdip::GetMatrixElements(GpMatrix* matrix, float* elements) {
    return recordStatus(call(slots.GdipGetMatrixElements, matrix, elements));
}

GpStatus Gdip::TransformMatrixPoints(GpMatrix* matrix, GpPointF* points, int count) {
    return recordStatus(call(slots.GdipTransformMatrixPoints, matrix, points, count));
}

GpStatus Gdip::GetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
    return recordStatus(call(slots.GdipGetWorldTransform, graphics, matrix));
}

// ---- The rest of the flat API ---------------------------------------------------------

GpImageAttributes* Gdip::CreateImageAttributes() {
    GpImageAttributes* result = nullptr;
    lastStatus_ = call(slots.GdipCreateImageAttributes, &result);
    return result;
}

void Gdip::DisposeImageAttributes(GpImageAttributes* attributes) {
    if (slots.GdipDisposeImageAttributes) slots.GdipDisposeImageAttributes(attributes);
}

GpStatus Gdip::SetImageAttributesWrapMode(GpImageAttributes* attributes, int wrap, ARGB color, BOOL clamp) {
    return recordStatus(call(slots.GdipSetImageAttributesWrapMode, attributes, wrap, color, clamp));
}

GpStatus Gdip::ResetLineTransform(GpBrush* brush) {
    return recordStatus(call(slots.GdipResetLineTransform, brush));
}

GpStatus Gdip::ScaleLineTransform(GpBrush* brush, float sx, float sy, int order) {
    return recordStatus(call(slots.GdipScaleLineTransform, brush, sx, sy, order));
}

GpStatus Gdip::TranslateLineTransform(GpBrush* brush, float dx, float dy, int order) {
    return recordStatus(call(slots.GdipTranslateLineTransform, brush, dx, dy, order));
}

GpStatus Gdip::ResetTextureTransform(GpBrush* brush) {
    return recordStatus(call(slots.GdipResetTextureTransform, brush));
}

GpStatus Gdip::TranslateTextureTransform(GpBrush* brush, float dx, float dy, int order) {
    return recordStatus(call(slots.GdipTranslateTextureTransform, brush, dx, dy, order));
}

GpPath* Gdip::CreatePath(int fillMode) {
    GpPath* result = nullptr;
    lastStatus_ = call(slots.GdipCreatePath, fillMode, &result);
    return result;
}

GpPath* Gdip::CreatePath2I(const GpPoint* points, const BYTE* types, int count, int fillMode) {
    GpPath* result = nullptr;
    lastStatus_ = call(slots.GdipCreatePath2I, points, types, count, fillMode, &result);
    return result;
}

void Gdip::DeletePath(GpPath* path) {
    if (slots.GdipDeletePath) slots.GdipDeletePath(path);
}

GpStatus Gdip::AddPathArc(GpPath* path, float x, float y, float width, float height, float startAngle, float sweepAngle) {
    return recordStatus(call(slots.GdipAddPathArc, path, x, y, width, height, startAngle, sweepAngle));
}

GpStatus Gdip::AddPathArcI(GpPath* path, int x, int y, int width, int height, float startAngle, float sweepAngle) {
    return recordStatus(call(slots.GdipAddPathArcI, path, x, y, width, height, startAngle, sweepAngle));
}

GpStatus Gdip::AddPathBezier(GpPath* path, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    return recordStatus(call(slots.GdipAddPathBezier, path, x1, y1, x2, y2, x3, y3, x4, y4));
}

GpStatus Gdip::AddPathLine(GpPath* path, float x1, float y1, float x2, float y2) {
    return recordStatus(call(slots.GdipAddPathLine, path, x1, y1, x2, y2));
}

GpStatus Gdip::AddPathPath(GpPath* path, GpPath* added, BOOL connect) {
    return recordStatus(call(slots.GdipAddPathPath, path, added, connect));
}

GpStatus Gdip::StartPathFigure(GpPath* path) {
    return recordStatus(call(slots.GdipStartPathFigure, path));
}

GpStatus Gdip::ClosePathFigure(GpPath* path) {
    return recordStatus(call(slots.GdipClosePathFigure, path));
}

GpStatus Gdip::GetPathWorldBounds(GpPath* path, GpRectF* bounds, GpMatrix* matrix, GpPen* pen) {
    return recordStatus(call(slots.GdipGetPathWorldBounds, path, bounds, matrix, pen));
}

int Gdip::GetPointCount(GpPath* path) {
    INT value = 0;
    recordStatus(call(slots.GdipGetPointCount, path, &value));
    return value;
}

GpStatus Gdip::GetPathTypes(GpPath* path, BYTE* types, int count) {
    return recordStatus(call(slots.GdipGetPathTypes, path, types, count));
}

GpStatus Gdip::GetPathPoints(GpPath* path, GpPointF* points, int count) {
    return recordStatus(call(slots.GdipGetPathPoints, path, points, count));
}

GpStatus Gdip::SetPathFillMode(GpPath* path, int fillMode) {
    return recordStatus(call(slots.GdipSetPathFillMode, path, fillMode));
}

GpStatus Gdip::DrawArcI(GpGraphics* graphics, GpPen* pen, int x, int y, int width, int height, float startAngle, float sweepAngle) {
    return recordStatus(call(slots.GdipDrawArcI, graphics, pen, x, y, width, height, startAngle, sweepAngle));
}

GpStatus Gdip::FillPieI(GpGraphics* graphics, GpBrush* brush, int x, int y, int width, int height, float startAngle, float sweepAngle) {
    return recordStatus(call(slots.GdipFillPieI, graphics, brush, x, y, width, height, startAngle, sweepAngle));
}

GpStatus Gdip::DrawEllipseI(GpGraphics* graphics, GpPen* pen, int x, int y, int width, int height) {
    return recordStatus(call(slots.GdipDrawEllipseI, graphics, pen, x, y, width, height));
}

GpStatus Gdip::DrawRectangleI(GpGraphics* graphics, GpPen* pen, int x, int y, int width, int height) {
    return recordStatus(call(slots.GdipDrawRectangleI, graphics, pen, x, y, width, height));
}

GpStatus Gdip::FillEllipseI(GpGraphics* graphics, GpBrush* brush, int x, int y, int width, int height) {
    return recordStatus(call(slots.GdipFillEllipseI, graphics, brush, x, y, width, height));
}

GpStatus Gdip::FillRectangleI(GpGraphics* graphics, GpBrush* brush, int x, int y, int width, int height) {
    return recordStatus(call(slots.GdipFillRectangleI, graphics, brush, x, y, width, height));
}

GpStatus Gdip::DrawLineI(GpGraphics* graphics, GpPen* pen, int x1, int y1, int x2, int y2) {
    return recordStatus(call(slots.GdipDrawLineI, graphics, pen, x1, y1, x2, y2));
}

GpStatus Gdip::DrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, int count) {
    return recordStatus(call(slots.GdipDrawLinesI, graphics, pen, points, count));
}

GpStatus Gdip::DrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, int count) {
    return recordStatus(call(slots.GdipDrawPolygonI, graphics, pen, points, count));
}

GpStatus Gdip::FillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, int count, int fillMode) {
    return recordStatus(call(slots.GdipFillPolygonI, graphics, brush, points, count, fillMode));
}

GpStatus Gdip::DrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
    return recordStatus(call(slots.GdipDrawPath, graphics, pen, path));
}

GpStatus Gdip::FillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
    return recordStatus(call(slots.GdipFillPath, graphics, brush, path));
}

GpStatus Gdip::GetClip(GpGraphics* graphics, GpRegion* region) {
    return recordStatus(call(slots.GdipGetClip, graphics, region));
}

GpStatus Gdip::SetClipHrgn(GpGraphics* graphics, HRGN hrgn, int combineMode) {
    return recordStatus(call(slots.GdipSetClipHrgn, graphics, hrgn, combineMode));
}

GpStatus Gdip::SetClipPath(GpGraphics* graphics, GpPath* path, int combineMode) {
    return recordStatus(call(slots.GdipSetClipPath, graphics, path, combineMode));
}

GpStatus Gdip::ResetClip(GpGraphics* graphics) {
    return recordStatus(call(slots.GdipResetClip, graphics));
}

HDC Gdip::GetDC(GpGraphics* graphics) {
    HDC value = nullptr;
    recordStatus(call(slots.GdipGetDC, graphics, &value));
    return value;
}

GpStatus Gdip::ReleaseDC(GpGraphics* graphics, HDC hdc) {
    return recordStatus(call(slots.GdipReleaseDC, graphics, hdc));
}

UINT Gdip::SaveGraphics(GpGraphics* graphics) {
    UINT value = 0;
    recordStatus(call(slots.GdipSaveGraphics, graphics, &value));
    return value;
}

GpStatus Gdip::RestoreGraphics(GpGraphics* graphics, UINT state) {
    return recordStatus(call(slots.GdipRestoreGraphics, graphics, state));
}

GpStatus Gdip::SetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
    return recordStatus(call(slots.GdipSetWorldTransform, graphics, matrix));
}

GpStatus Gdip::ScaleWorldTransform(GpGraphics* graphics, float sx, float sy, int order) {
    return recordStatus(call(slots.GdipScaleWorldTransform, graphics, sx, sy, order));
}

GpStatus Gdip::TranslateWorldTransform(GpGraphics* graphics, float dx, float dy, int order) {
    return recordStatus(call(slots.GdipTranslateWorldTransform, graphics, dx, dy, order));
}

int Gdip::GetInterpolationMode(GpGraphics* graphics) {
    INT value = -1;
    recordStatus(call(slots.GdipGetInterpolationMode, graphics, &value));
    return value;
}

int Gdip::GetSmoothingMode(GpGraphics* graphics) {
    INT value = -1;
    recordStatus(call(slots.GdipGetSmoothingMode, graphics, &value));
    return value;
}

int Gdip::GetTextRenderingHint(GpGraphics* graphics) {
    INT value = 0;
    recordStatus(call(slots.GdipGetTextRenderingHint, graphics, &value));
    return value;
}

GpStatus Gdip::SetPageUnit(GpGraphics* graphics, int unit) {
    return recordStatus(call(slots.GdipSetPageUnit, graphics, unit));
}

GpStatus Gdip::SetPixelOffsetMode(GpGraphics* graphics, int mode) {
    return recordStatus(call(slots.GdipSetPixelOffsetMode, graphics, mode));
}

GpStatus Gdip::SetSmoothingMode(GpGraphics* graphics, int mode) {
    return recordStatus(call(slots.GdipSetSmoothingMode, graphics, mode));
}

GpStatus Gdip::SetInterpolationMode(GpGraphics* graphics, int mode) {
    return recordStatus(call(slots.GdipSetInterpolationMode, graphics, mode));
}

GpStatus Gdip::SetTextRenderingHint(GpGraphics* graphics, int hint) {
    return recordStatus(call(slots.GdipSetTextRenderingHint, graphics, hint));
}

GpRegion* Gdip::CreateRegion() {
    GpRegion* result = nullptr;
    lastStatus_ = call(slots.GdipCreateRegion, &result);
    return result;
}

GpRegion* Gdip::CreateRegionHrgn(HRGN hrgn) {
    GpRegion* result = nullptr;
    lastStatus_ = call(slots.GdipCreateRegionHrgn, hrgn, &result);
    return result;
}

void Gdip::DeleteRegion(GpRegion* region) {
    if (slots.GdipDeleteRegion) slots.GdipDeleteRegion(region);
}

HRGN Gdip::GetRegionHRgn(GpRegion* region, GpGraphics* graphics) {
    HRGN value = nullptr;
    recordStatus(call(slots.GdipGetRegionHRgn, region, graphics, &value));
    return value;
}

BOOL Gdip::IsInfiniteRegion(GpRegion* region, GpGraphics* graphics) {
    BOOL value = 0;
    recordStatus(call(slots.GdipIsInfiniteRegion, region, graphics, &value));
    return value;
}

GpStatus Gdip::SetMatrixElements(GpMatrix* matrix, float m11, float m12, float m21, float m22, float dx, float dy) {
    return recordStatus(call(slots.GdipSetMatrixElements, matrix, m11, m12, m21, m22, dx, dy));
}

GpStatus Gdip::InvertMatrix(GpMatrix* matrix) {
    return recordStatus(call(slots.GdipInvertMatrix, matrix));
}

BOOL Gdip::IsMatrixIdentity(GpMatrix* matrix) {
    BOOL value = 0;
    recordStatus(call(slots.GdipIsMatrixIdentity, matrix, &value));
    return value;
}

GpStatus Gdip::MultiplyMatrix(GpMatrix* matrix, GpMatrix* other, int order) {
    return recordStatus(call(slots.GdipMultiplyMatrix, matrix, other, order));
}

GpStatus Gdip::RotateMatrix(GpMatrix* matrix, float angle, int order) {
    return recordStatus(call(slots.GdipRotateMatrix, matrix, angle, order));
}

GpStatus Gdip::ScaleMatrix(GpMatrix* matrix, float sx, float sy, int order) {
    return recordStatus(call(slots.GdipScaleMatrix, matrix, sx, sy, order));
}

GpStatus Gdip::ShearMatrix(GpMatrix* matrix, float sx, float sy, int order) {
    return recordStatus(call(slots.GdipShearMatrix, matrix, sx, sy, order));
}

GpStatus Gdip::TranslateMatrix(GpMatrix* matrix, float dx, float dy, int order) {
    return recordStatus(call(slots.GdipTranslateMatrix, matrix, dx, dy, order));
}

GpStringFormat* Gdip::StringFormatGetGenericTypographic() {
    GpStringFormat* result = nullptr;
    lastStatus_ = call(slots.GdipStringFormatGetGenericTypographic, &result);
    return result;
}

void Gdip::DeleteStringFormat(GpStringFormat* format) {
    if (slots.GdipDeleteStringFormat) slots.GdipDeleteStringFormat(format);
}

int Gdip::GetStringFormatFlags(GpStringFormat* format) {
    INT value = 0;
    recordStatus(call(slots.GdipGetStringFormatFlags, format, &value));
    return value;
}

GpStatus Gdip::SetStringFormatFlags(GpStringFormat* format, int flags) {
    return recordStatus(call(slots.GdipSetStringFormatFlags, format, flags));
}

GpStatus Gdip::SetStringFormatHotkeyPrefix(GpStringFormat* format, int prefix) {
    return recordStatus(call(slots.GdipSetStringFormatHotkeyPrefix, format, prefix));
}

GpStatus Gdip::SetStringFormatTabStops(GpStringFormat* format, float firstTabOffset, int count, const float* tabStops) {
    return recordStatus(call(slots.GdipSetStringFormatTabStops, format, firstTabOffset, count, tabStops));
}

GpStatus Gdip::SetImageAttributesColorMatrix(GpImageAttributes* attributes, const float* matrix,
                                             int flags, int adjustType) {
    return recordStatus(call(slots.GdipSetImageAttributesColorMatrix, attributes, adjustType,
                             TRUE, matrix, static_cast<const REAL*>(nullptr), flags));
}

GpBrush* Gdip::CreateLineBrush(const GpPointF& start, const GpPointF& end, ARGB startColor,
                               ARGB endColor) {
    GpBrush* brush = nullptr;
    constexpr INT WrapModeTile = 0;
    lastStatus_ = call(slots.GdipCreateLineBrush, &start, &end, startColor, endColor,
                       WrapModeTile, &brush);
    return brush;
}

GpStatus Gdip::AddPathRectangle(GpPath* path, const GpRectF& rect) {
    return recordStatus(
        call(slots.GdipAddPathRectangle, path, rect.X, rect.Y, rect.Width, rect.Height));
}

GpStatus Gdip::AddPathString(GpPath* path, const wchar_t* text, int length, GpFontFamily* family,
                             int style, float emSize, const GpPointF& origin,
                             GpStringFormat* format) {
    GpRectF layout{origin.X, origin.Y, 0, 0};
    return recordStatus(call(slots.GdipAddPathString, path, text, length, family, style, emSize,
                             static_cast<const GpRectF*>(&layout), format));
}

GpStatus Gdip::GetPathLastPoint(GpPath* path, GpPointF* point) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    *point = GpPointF{nan, nan};
    return recordStatus(call(slots.GdipGetPathLastPoint, path, point));
}

bool Gdip::IsVisiblePathPoint(GpPath* path, float x, float y, GpGraphics* graphics) {
    BOOL result = FALSE;
    recordStatus(call(slots.GdipIsVisiblePathPoint, path, x, y, graphics, &result));
    return result == 1;
}

bool Gdip::IsOutlineVisiblePathPoint(GpPath* path, float x, float y, GpPen* pen,
                                     GpGraphics* graphics) {
    BOOL result = FALSE;
    recordStatus(call(slots.GdipIsOutlineVisiblePathPoint, path, x, y, pen, graphics, &result));
    return result == 1;
}

GpStatus Gdip::TransformPath(GpPath* path, GpMatrix* matrix) {
    if (!matrix) return Ok;
    return recordStatus(call(slots.GdipTransformPath, path, matrix));
}

GpStatus Gdip::DrawString(GpGraphics* graphics, const wchar_t* text, int length, GpFont* font,
                          const GpPointF& origin, GpStringFormat* format, GpBrush* brush) {
    GpRectF layout{origin.X, origin.Y, 0, 0};
    return recordStatus(call(slots.GdipDrawString, graphics, text, length, font,
                             static_cast<const GpRectF*>(&layout), format, brush));
}

GpStatus Gdip::MeasureString(GpGraphics* graphics, const wchar_t* text, int length, GpFont* font,
                             const GpPointF& origin, GpStringFormat* format, GpRectF* bounds) {
    GpRectF layout{origin.X, origin.Y, 0, 0};
    return recordStatus(call(slots.GdipMeasureString, graphics, text, length, font,
                             static_cast<const GpRectF*>(&layout), format, bounds,
                             static_cast<INT*>(nullptr), static_cast<INT*>(nullptr)));
}

GpStatus Gdip::Flush(GpGraphics* graphics, int intention) {
    return call(slots.GdipFlush, graphics, intention);
}

GpStatus Gdip::GetVisibleClipBoundsI(GpGraphics* graphics, GpRect* rect) {
    *rect = GpRect{};
    return recordStatus(call(slots.GdipGetVisibleClipBoundsI, graphics, rect));
}

GpStringFormat* Gdip::CloneStringFormat(GpStringFormat* format) {
    GpStringFormat* clone = nullptr;
    lastStatus_ = call(slots.GdipCloneStringFormat, format, &clone);
    return lastStatus_ == Ok ? clone : nullptr;
}

}  // namespace kit::internal::gdip
