/*
 * Turns a starting table and a filter chain into a texture on the device. GetTexture creates the
 * texture and calls UpdateTexture, which locks the surface, lets FillColorGradeTable write into it
 * and unlocks it again. FLocked marks a lock in progress, so each successful Lock must be paired
 * with an Unlock of the very bitmap it returned.
 */
#include "gpu/textures/ColorGradeTexture.h"

#include "gpu/Renderer3D.h"
#include "gpu/Screen3D.h"
#include "gpu/Texture3D.h"
#include "gpu/textures/ColorGradeTables.h"
#include "graphics/core/SysBitmap.h"

TCustomColorGradeTexture::TCustomColorGradeTexture(T3DScreen* Screen, TColoringTexType ATexType)
    : TCustomColoringTexture(Screen), TexType(ATexType) {}

void TCustomColorGradeTexture::Dispose() {
  TRefObject::Free(std::exchange(Profile, nullptr));
  TCustomColoringTexture::Dispose();
}

// One reference is held in both cases, so releasing Profile needs no look at OwnsProfile.
void TCustomColorGradeTexture::SetProfile(TSysBitmap* Bmp, bool Owns) {
  TRefObject::Free(std::exchange(Profile, nullptr));
  if (!Owns) AddRef(Bmp);
  OwnsProfile = Owns;
  Profile = Bmp;
}

// The chain is read again at each refill, so AFilter has to stay alive as long as it is set.
void TCustomColorGradeTexture::SetTransform(TObjectFilter* AFilter) {
  Filter = AFilter;
  Clear3DObjects();
  GetTexture();
}

T3DTexture* TCustomColorGradeTexture::GetTexture() {
  if (!Texture && Screen && Screen->GetInited()) {
    if (TexType == ctt_Volume)
      Texture = Screen->Renderer->CreateVolumeTexture(EDGE, EDGE, EDGE);
    else
      Texture = Screen->Renderer->CreateTexture(tt_Managed, {FlatLUTWidth, FlatLUTHeight},
                                                {FlatLUTWidth, FlatLUTHeight}, false);
    if (Texture) {
      UpdateTexture();
      Texture->OnDestroyRequest = [this] { Clear3DObjects(); };
    }
  }
  return Texture;
}

TSysBitmap* TCustomColorGradeTexture::Lock() {
  if (!Texture || FLocked) return nullptr;
  T3DSurface* S = Texture->GetSurface(0);
  if (!S) return nullptr;
  try {
    if (TexType == ctt_Volume) {
      auto* V = dynamic_cast<TVolumeSurface*>(S);
      if (!V) return nullptr;
      FLocked = V->LockBox(0, 0, 0, 0, EDGE, EDGE, EDGE);
    } else {
      FLocked = S->Lock(Rect(0, 0, FlatLUTWidth, FlatLUTHeight), false);
    }
  } catch (const Exception&) {
    FLocked = nullptr;
  }
  if (!FLocked || TexType != ctt_Volume) return FLocked;
  // The volume is filled bottom-up (see BottomUpView).
  return BottomUpView(FLocked);
}

void TCustomColorGradeTexture::Unlock(TSysBitmap* Bmp) {
  if (!Bmp || !FLocked) return;
  // The view's rows point into the locked memory, so the view goes before the surface is unlocked.
  if (Bmp != FLocked) Bmp->Free();
  TSysBitmap* L = std::exchange(FLocked, nullptr);
  if (!Texture) {
    L->Free();
    return;
  }
  T3DSurface* S = Texture->GetSurface(0);
  if (TexType == ctt_Volume) {
    if (auto* V = dynamic_cast<TVolumeSurface*>(S)) V->UnlockBox(0, L);
  } else if (S) {
    S->Unlock(L);
  }
}

void TCustomColorGradeTexture::UpdateTexture() {
  TSysBitmap* Bmp = Lock();
  if (!Bmp) return;
  try {
    FillColorGradeTable(Bmp, Profile, Filter, TexType == ctt_Flat);
  } catch (...) {
    // Without this FLocked would stay set and every later Lock would answer nil.
    Unlock(Bmp);
    throw;
  }
  Unlock(Bmp);
}
