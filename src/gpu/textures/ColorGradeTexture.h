#pragma once
// The GPU texture of one colour grade.
//
// The table starts as the identity or as a profile table, runs through the
// colour filter chain (FillColorGradeTable) and is written into a volume
// texture (3-D table, EDGE per side) or a 256 x 16 texture (flat table)
// that the grading programs sample. The texture is made on the first
// GetTexture with a ready screen and dropped by Clear3DObjects (a new filter
// chain, a lost renderer); the next GetTexture rebuilds and refills it. Used
// on the thread that draws with its screen; no lock of its own.

#include <cstdint>

#include "gpu/CustomTexture.h"

class TObjectFilter;
class TSysBitmap;

enum TColoringTexType : uint8_t { ctt_Flat, ctt_Volume };

// How a colour grade is applied: no grading, 3-D tables or flat tables.
enum TColorGradeType : uint8_t { cgt_None, cgt_Cube, cgt_Linear };

// A grade as the compositor applies it: Factor mixes the two tables (not
// owned).
struct TColorGradeParams {
  float Factor = 0;
  TCustomColoringTexture* Table1 = nullptr;
  TCustomColoringTexture* Table2 = nullptr;
  TColorGradeType Type = cgt_None;
};
inline constexpr TColorGradeParams DEFCOLORGRADEPARAMS{};

class TCustomColorGradeTexture : public TCustomColoringTexture {
public:
  TCustomColorGradeTexture(T3DScreen* Screen, TColoringTexType TexType);

  bool OwnsProfile = false;
  TSysBitmap* Profile = nullptr;  // the starting table, or nil for the identity
  TColoringTexType TexType;
  TObjectFilter* Filter = nullptr;  // not owned

  // Owns: takes over the caller's reference to Bmp; otherwise the texture
  // keeps a reference of its own, so a shared table (the cached profile
  // tables) stays valid while it is used. The texture is not refreshed.
  void SetProfile(TSysBitmap* Bmp, bool Owns);
  // Sets the chain and rebuilds the texture at once when the screen is ready.
  void SetTransform(TObjectFilter* AFilter);
  // The device texture (not a new reference), made and filled when needed;
  // nil while the screen is not ready.
  T3DTexture* GetTexture() override;
  // The table's pixels: the level-0 volume laid out as EDGE stacked slices
  // (3-D), or the 256 x 16 flat table. Nil when locking fails.
  TSysBitmap* Lock();
  void Unlock(TSysBitmap* Bmp);
  // Refills the texture from the profile (or the identity) and the filters.
  void UpdateTexture();

protected:
  void Dispose() override;

private:
  TSysBitmap* FLocked = nullptr;  // what the surface answered, behind the view Lock gives
};
