#pragma once
// Cross-fades two images into one: each slot holds a picture at an offset in
// the animation's space, and SetPhase weighs them (0: slot 0 only, 1: slot 1
// only) into a result image covering both.

#include <cstdint>

#include "base/BasicTypes.h"
#include "base/RefObject.h"

class TDirectBitmap;
class TImage;

struct TAniItem {
  TImage* Image = nullptr;  // held only when the slot took it over
  TDirectBitmap* Bitmap = nullptr;  // PF_BGRA8 pixels of the image
  bool OwnsBitmap = false;
  TPoint Offset;
};

class TImageAnimator : public TRefObject {
public:
  TImageAnimator() = default;

  TAniItem Items[2];
  TDirectBitmap* ResultBitmap = nullptr;  // owned
  TImage* ResultImage = nullptr;          // over ResultBitmap, owned
  TPoint Origin;                          // the result's top-left in the animation's space
  bool Smooth = false;                    // ease the phase in and out
  bool Cyclic = false;                    // run forth and back over each unit

  // Puts Image into slot 0 or 1 at Offset. With TakeOver the slot holds the
  // caller's reference; without it the image must outlive its use here.
  void SetImage(int32_t Slot, TImage* Image, const TPoint& Offset, bool TakeOver);
  // Blends both slots into the result (nothing while a slot is empty).
  void SetPhase(float Phase);
  // A new image (new reference) over a copy of the result, valid after the
  // animator moves on; nil before the first blend.
  TImage* GetUniqueImage();

protected:
  void Dispose() override;

private:
  void ClearSlot(TAniItem& Item);
};
