#pragma once
// The overlay slide: the draw item above the composed slides of a show. It
// carries what belongs to the show as a whole (the logo, picture and box
// layers) and draws the root item's hider at its depth: above the slides and
// the logo. The encoder builds it without controls, so a rendered video
// carries the logo and the hider only.
//
// The design area is [Main] "opt_scr_width" x "opt_scr_height"; layers are
// placed in design pixels and drawn in a state that centres the design in
// the current view port. Used on the drawing thread only; no lock.

#include <cstdint>
#include <vector>

#include "base/BasicTypes.h"
#include "gpu/compositor/Drawer3D.h"
#include "gpu/filters/DrawItem.h"
#include "graphics/geometry/FloatTypes.h"
#include "slideshow/imagery/KivTextTypes.h"

class TColorGradeWrapper;
class TColorProfile;
class TFileAccessor;
class TImage;
class TIniFile;
class TRootItem;
class TSysBitmap;

// One picture layer: Image (not owned) placed at Position, scaled by the axes
// from image pixels to design pixels.
struct TBmpData {
  TImage* Image = nullptr;
  TBitmapExtParams Params;
  TFloatPoint Position;
  TFloatPoint Origin;
  TFloatPoint AxisX;
  TFloatPoint AxisY;
};

// One filled box layer in design pixels.
struct TBoxData {
  TBoxExtParams Params;
  TFloatPoint Position;
  TFloatPoint Origin;
  TFloatPoint AxisX{1, 0};
  TFloatPoint AxisY{0, 1};
};

// The alignment of a logo position code ("opt_logo_pos").
TTextCommentAlign LogoPosToAlign(int32_t Code);
// The size a picture of Size is halved to (rounding up) while both sides
// stay at least twice W x H.
TSize LogoHalvedSize(const TSize& Size, float W, float H);

class TThirdSlide : public TDrawItem {
public:
  TThirdSlide();

  bool NavAtWindowBottom = true;
  TRect DesignRect;
  TSize ScreenSize;
  TRootItem* RootItem = nullptr;  // not owned: its hider is drawn here
  TIniFile* Ini = nullptr;        // not owned
  TSize FirstSize;                // the design size at the first draw
  double ShowTime = 0;
  double Volume = 0;
  std::vector<TBmpData> Images;
  std::vector<TBoxData> Boxes;
  int32_t NavImageIndex = 999;  // 999: no image
  int32_t ExitImageIndex = 999;
  int32_t LogoIndex = -1;
  TFileAccessor* FileAccessor = nullptr;  // not owned
  TImage* LogoImage = nullptr;            // owned
  TSysBitmap* LogoGrade = nullptr;  // owned colour look-up volume; nil without colour management
  TColorGradeWrapper* LogoGradeWrapper = nullptr;  // owned, made on first use
  bool FullScreen = false;
  bool HideControls = false;  // set around a snapshot: navigation images stay out

  void DrawTo(T3DDrawer* Drawer) override;

  // Image layers; indexes outside the array are ignored. The image is not
  // owned.
  int32_t AddImage(TImage* Image, const TBitmapExtParams& Params, const TRect& Rect);
  void ReplaceImage(TImage* Image, const TBitmapExtParams& Params, const TRect& Rect, int32_t Index);
  // The entry stays; its image is skipped from now on.
  void DelImage(int32_t Index);
  static TBmpData GetBmpData(TImage* Image, const TBitmapExtParams& Params, const TRect& Rect);
  // The design rectangle of Image at Size percent of the design height,
  // keeping its aspect, placed by Position and Anchor in the design area.
  TRect GetScreenRect(TImage* Image, const TFloatPoint& Position, const TFloatPoint& Anchor, float Size) const;
  void AddBox(const TBoxData& Box);
  static TBoxData CreateStandartBox(const TRect& Rect, const TFColorA& Color);

  // Loads the logo through the file accessor (a placeholder when missing),
  // its colour grade towards ColorProfile and its halving, and adds its
  // layer; returns the layer's index.
  int32_t AddLogo(const String& FileName, TColorProfile* ColorProfile, const TFloatPoint& Position,
                  const TFloatPoint& Anchor, float Size, const TBitmapExtParams& Params);

protected:
  void Dispose() override;

private:
  void DrawImageEntry(T3DDrawer* Drawer, int32_t Index);
};

// Builds the overlay of a show from its [Main] options. NoControls and
// ControlsOff keep the navigation panel out (the encoder passes NoControls
// True); this overlay never makes one. Returns a new overlay.
TThirdSlide* LoadThirdSlide(TFileAccessor* FileAccessor, TIniFile* Ini, const TSize& ScreenSize, bool NoControls,
                            bool ControlsOff, TRootItem* RootItem, TColorProfile* ColorProfile, double ShowTime,
                            double Volume);
