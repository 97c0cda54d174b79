#pragma once
// Forward declarations of the bitmap operations library.

struct TBitmapParams;
struct TMap;
struct TBilinearParams;
struct TResampleFilter;
