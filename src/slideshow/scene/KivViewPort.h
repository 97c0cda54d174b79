#pragma once
// View ports: masking groups. A view port (pot_MaskRoot) holds one stencil
// (pot_MaskStencil) and one content (pot_MaskContent) among its children;
// the stencil's subtree forms the mask, the content's subtree shows through
// it. The compositor draws both into targets of their own and composes them
// through the view port's mask mode (0 luminance mask, 1 normal-map and
// 2 chroma displacement, 3 gradient wipe, 4 blend mode), so the children are
// never drawn one by one onto the slide.

#include <cstdint>

#include "graphics/geometry/FloatTypes.h"
#include "slideshow/scene/KivObject.h"

class TImage;
class TKivMaskStencil;
class TKivMaskContent;

class TKivViewPort : public TKivObject {
public:
  TKivViewPort(TKivObject* AParent, TKivObjectProps* AProps);

  int32_t MaskMode = 0;                   // "MaskMode"
  TFloatPoint MaskStrength;               // both components equal
  T3DVector ChannelDisplacement{1, 1, 1};  // "DispStrengthr/g/b" x 0.01
  TImage* DefaultContent = nullptr;       // the host's, for an empty content; not owned
  TKivMaskStencil* Stencil = nullptr;     // found among the children at each draw
  TKivMaskContent* Content = nullptr;
  int32_t BlendMode = 0;                  // "BlendMode"

  int32_t NewBlendMode() override { return BlendMode; }
  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  // Draws stencil and content through the compositor's view-port pass;
  // without both nothing is drawn and the change flags stay.
  void DrawTo(T3DDrawer* Drawer) override;
  void InternalDraw(T3DDrawer* Drawer) override;
  // The displacement handed to the compositor: the gradient width as it is
  // for mask mode 3, else the strength in thousandths of the slide height.
  TFlatVector GetDisplacement();

protected:
  void InitParams() override { SetSize({1, 1}); }
};

// The mask of a view port. Its colours are meant literally, so it reads,
// places, draws and preloads with the host's colour profile set to sRGB.
class TKivMaskStencil : public TKivObject {
public:
  using TKivObject::TKivObject;

  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  void DrawTo(T3DDrawer* Drawer) override;
  void UpdateCoord(bool Recursive) override;
  void Preload(T3DDrawer* Drawer) override;
  // Looked up through the parent chain once and kept.
  TKivSlideHost* GetHost() override;

private:
  TKivSlideHost* FHost = nullptr;
  bool FHostKnown = false;
};

// What shows through a view port's mask.
class TKivMaskContent : public TKivObject {
public:
  using TKivObject::TKivObject;

  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
};
