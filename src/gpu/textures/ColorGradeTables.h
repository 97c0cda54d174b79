#pragma once
// Colour lookup tables for grading images and video frames on the GPU.
//
// A 3-D table is a bitmap EDGE pixels wide and EDGE * EDGE rows high: EDGE
// stacked slices. The pixel in row r, column k holds the bytes
// (identity(r div EDGE), identity(r mod EDGE), identity(k)) in the identity
// table; with the blue-green-red byte order that makes the column the red
// index, the row within the slice the green index and the slice the blue
// index. 24-bit tables have three bytes per pixel, 32-bit tables four (alpha
// 255). A flat table is a 32-bit bitmap of 256 x 16 pixels whose rows all hold
// the ramp (v, v, v, 255).
//
// Tables start as the identity, may be replaced by a profile table (the
// identity pushed through a colour transform) and are then run through the
// colour filters of a keyframe (TObjectFilter::Transform). The builders work
// on a bitmap the caller supplies with the right size and pixel size.
//
// The cached tables (one for images, four for video) live for the process and
// are shared: callers must not free or change them. One process-wide lock
// guards the cache.

#include <cstdint>

#include "graphics/core/VideoColorSpace.h"

class TSysBitmap;
class TColorProfile;
class TObjectFilter;

// Samples per axis of a 3-D table; the program's start-up sets 64 before any
// table is made. Every builder reads the current value.
extern int32_t EDGE;
// Start-up's setter of EDGE.
void SetColorGradeEdge(int32_t Edge);
// Pixels of a flat table (256 entries x 16 rows).
inline constexpr int32_t FlatLUTSize = 256 * 16;
inline constexpr int32_t FlatLUTWidth = 256;
inline constexpr int32_t FlatLUTHeight = 16;

// The identity value of axis index I for the current EDGE:
// t = I * 256 div EDGE, t + t div EDGE.
uint8_t IdentityValue(int32_t I);

// Fill a 24-bit 3-D table with the identity.
void GetIdentityVol24(TSysBitmap* Bmp);
void GetIdentityVolVideo24(TSysBitmap* Bmp);
// Fill a 32-bit 3-D table with the identity and alpha 255.
void GetIdentityVol32(TSysBitmap* Bmp);
// Bmp, or a new PF_BGRA8 table of EDGE x EDGE^2 when Bmp is nil (a new
// reference), filled with the identity. Mode (1 or 2) does not change it.
TSysBitmap* AllocIdentityVol32(int32_t Mode, TSysBitmap* Bmp);
// Writes the ramp into row 0 and copies row 0 into every other row.
void GetIdentityFlat32(TSysBitmap* Bmp);
// Subtract or add the identity to each of the three bytes of every pixel of a
// 24-bit 3-D table, modulo 256 (difference tables and back).
void SubstractIdentity(TSysBitmap* Bmp);
void AddIdentity(TSysBitmap* Bmp);

// Fills a locked grade texture: the identity (3-D, or flat when Flat) when
// Profile is nil, else a copy of Profile; then the filter chain, over the
// whole table, or over row 0 of a flat one (per-channel filters copy row 0
// into the later rows).
void FillColorGradeTable(TSysBitmap* Bmp, TSysBitmap* Profile, TObjectFilter* Filter, bool Flat);

// A view of B's rows in reverse order (a new reference over B's memory; B
// must outlive it). 3-D tables are written into volume textures through it:
// the bottom-up upload mirrors green and blue, which the grading programs
// compensate by sampling at (R, 1 - G, 1 - B).
TSysBitmap* BottomUpView(TSysBitmap* B);

// The cached 32-bit identity table for images; the cache keeps it.
TSysBitmap* GetIdentityImgProfile();
// The cached 32-bit table that maps a video colour space to Profile (nil: the
// default profile); the cache keeps it. The entry is rebuilt when the profile
// name differs from the one it was made for.
TSysBitmap* GetIdentityVideoProfile(bool Flag, TColorProfile* Profile, TVideoColorSpace ColorSpace);
// Whether Table is a table of GetIdentityVideoProfile that maps every colour
// to itself (no profile transform: the video's colours already are the
// profile's), so a draw through it may skip the lookup.
bool IsIdentityVideoTable(const TSysBitmap* Table);
// Frees the cached tables (the next call builds them again).
void ReleaseColorGradeTables();
