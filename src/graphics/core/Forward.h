#pragma once
// Forward declarations of the colours, pixel formats and bitmaps library.

struct TFColor;
struct TFColorA;
struct TFColor16;
struct TFontColors;
struct TFontParams;
struct TFontSize;
class TPixelFormat;
class TCommonPixelFormat;
class TPixelConverter;
class TConvertOperator;
class TBitmap;
class TDirectBitmap;
class TSysBitmap;
class TRefBitmap;
class TCropBitmap;
class TSysDirectWrapper;
class TTileBitmap;
