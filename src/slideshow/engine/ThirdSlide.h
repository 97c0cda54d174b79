#pragma once
// The overlay slide: the draw item above the composed slides of a show. It
// carries what belongs to the show as a whole (the logo, picture and box
// layers, the modal dialogs that slide actions open, with their fades) and
// draws the root item's hider at its depth: above the slides and the logo,
// below the navigation images. The encoder builds it without controls, so a
// rendered video carries the logo and the hider only; the preview's overlay
// (slideshow/player) adds the navigation panel through the virtual hooks.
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
#include "slideshow/scene/KivAction.h"
#include "slideshow/scene/KivSlide.h"

class TColorGradeWrapper;
class TKivDialog;
class TKivObject;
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

enum TNavPanelStatus { nps_Hiden, nps_Visible, nps_UnderMouse };

// The length of a dialog's fade in and out.
inline constexpr uint32_t DialogFadeTime = 200;

class TThirdSlide : public TDrawItem {
public:
  TThirdSlide();

  // Reads the design area and the logo from the show's [Main] options.
  void LoadFromIni(TFileAccessor* AFileAccessor, TIniFile* AIni, const TSize& AScreenSize, TRootItem* ARootItem,
                   TColorProfile* ColorProfile, double AShowTime, double AVolume);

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
  TRect NavPanelRect;           // where the navigation image was last placed
  int32_t NavImageIndex = 999;  // 999: no image
  int32_t ExitImageIndex = 999;
  int32_t LogoIndex = -1;
  TFileAccessor* FileAccessor = nullptr;  // not owned
  TImage* LogoImage = nullptr;            // owned
  TSysBitmap* LogoGrade = nullptr;  // owned colour look-up volume; nil without colour management
  TColorGradeWrapper* LogoGradeWrapper = nullptr;  // owned, made on first use
  bool FullScreen = false;
  bool HideControls = false;  // set around a snapshot: navigation images stay out

  // Open dialogs, owned; the last is on top.
  std::vector<TKivDialog*> Dialogs;
  uint32_t DialogFadeStart = 0;
  uint32_t DialogFadeEnd = 0;
  bool DialogFadeRestart = false;
  bool DialogClosing = false;
  int32_t DialogIndex = -1;
  float DialogOpacity = 0;
  // The millisecond tick of the fades (the preview puts its playback tick
  // here; tests a clock of their own).
  uint32_t (*GetTick)() = nullptr;

  void DrawTo(T3DDrawer* Drawer) override;

  // Called by the engine before drawing: runs the dialog fades (a closing
  // dialog is removed once faded out), then the controls' timer.
  virtual void Timer(double Time);
  // A mouse event in drawing-area pixels (Action: move, press, release). The
  // open dialogs from the top down, then the controls, may fill ActionInfo and
  // the object hit; Handled tells whether the event belonged to the overlay.
  virtual void MouseProc(TShiftState Shift, int32_t X, int32_t Y, int32_t Button, TMouseAction Action,
                         TKivActionInfo& ActionInfo, TKivObject*& HitObject, bool& Handled);
  virtual TNavPanelStatus GetNavPanelStatus() { return nps_Hiden; }
  // Records a new drawing area; only an overlay with controls uses it.
  virtual void SetSize(const TSize& Size, bool AFullScreen, bool Framed);
  virtual bool HasNavPanel() const { return false; }

  // True while an open dialog has "DialogPause".
  bool GetPaused() const;
  // Takes over Dialog: opens it with a fade, or, when a dialog of its name
  // is open, closes that one instead (Dialog is freed then, as while a
  // closing fade runs).
  void AddDialog(TKivDialog* Dialog);
  // Starts the closing fade of dialog Index (the top one when out of range).
  void DeleteDialog(int32_t Index);
  // Removes and frees dialog Index (the top one when out of range).
  void FinishDeleteDialog(int32_t Index);
  // Removes every pausing dialog at once except the topmost one, which fades
  // out; other dialogs stay.
  void CloseAllModalDialogs();
  TKivDialog* GetLastDialog() const { return Dialogs.empty() ? nullptr : Dialogs.back(); }
  TKivDialog* FindDialog(const String& Name, int32_t& Index) const;
  // The action of the top dialog's object at X, Y (its own units) and the
  // object; DEFACTION and nil when none is hit.
  TKivActionInfo GetDialogAction(float X, float Y, TKivObject*& Object) const;

  // The navigation panel's draw callbacks: Index -1 adds the image (and
  // answers its entry), another replaces that entry keeping its options.
  void DrawNavPanel(TImage* Image, const TRect& Rect, int32_t& Index);
  void DrawExitBtn(TImage* Image, const TRect& Rect, int32_t& Index);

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
  uint32_t Now() const;
  // The controls' part of Timer and MouseProc: nothing here. LocalAction
  // starts as DEFACTION; Handled is set by the controls when they hold the
  // mouse.
  virtual void ControlsTimer(double) {}
  virtual void ControlsMouse(TShiftState, int32_t, int32_t, int32_t, TMouseAction, TKivActionInfo&, bool&) {}

private:
  void DrawImageEntry(T3DDrawer* Drawer, int32_t Index);
  void DrawControlImage(TImage* Image, const TRect& Rect, int32_t& Index, int32_t& Kept);
  // The state the hider and the navigation images are drawn in.
  TScreenState HiderState(const TScreenState& Kept) const;
};

// Progress of a fade from Start to End at Now in percent, 0..100 (100 after
// the end and for an empty fade); ticks compared by unsigned subtraction.
float FadeProgress(uint32_t Now, uint32_t Start, uint32_t End);

// Builds the overlay of a show from its [Main] options, without controls
// (the encoder's form; the preview's, with the navigation panel, is in
// slideshow/player). Returns a new overlay.
TThirdSlide* LoadThirdSlide(TFileAccessor* FileAccessor, TIniFile* Ini, const TSize& ScreenSize, bool NoControls,
                            bool ControlsOff, TRootItem* RootItem, TColorProfile* ColorProfile, double ShowTime,
                            double Volume);
