#pragma once
// Button objects: the push buttons of a slide.
//
// A button shows one picture per state (normal, hover, pressed), made by the
// button producer of its style and fetched through the show's file accessor
// under a "Button: " name that carries the state, width, colour shifts and
// style, so equal buttons share one picture. The style ("Theme") is a folder
// below the show's buttons folder holding "btn.ini", or "CustomBtn:" and an
// inline style; the slide host loads it once per show and falls back to
// "Aqua" (the program ships it) when the folder has no readable definition
// or the button names no style.
//
// The button's height comes from its style; its width is fitted to its
// caption, the first child when that is a text, and its size on the slide is
// a percentage of its parent's height. Preload makes all three pictures up
// front and keeps them, so that state changes while the show plays only swap
// pictures. Drawing is that of image objects.

#include <cstdint>

#include "base/Types.h"
#include "slideshow/imagery/ButtonDescription.h"
#include "slideshow/scene/KivImage.h"

class TKivText;

class TKivButton : public TKivImage {
public:
  TKivButton(TKivObject* AParent, TKivObjectProps* AProps);

  // ---- State and style ----
  TButtonState GetState() const { return FState; }
  // A new state shows its picture at once (the kept one when there is one).
  void SetState(TButtonState S);
  const String& GetDirectory() const { return FTheme; }
  // Loads the theme's style unless Theme differs from the current one only
  // in case.
  void SetDirectory(const String& Theme);
  // Loads the style of the current theme: size, filtering, paddings and the
  // caption's colour; marks the picture for a rebuild.
  void Initialize();
  // The style's bitmap size (height) and the fitted width.
  const TSize& GetButtonSize() const { return FButtonSize; }

  // ---- Colour shifts, handed to the producer ----
  int32_t GetHue() const { return FHue; }
  int32_t GetSaturation() const { return FSaturation; }
  int32_t GetLightness() const { return FLightness; }
  void SetHue(int32_t V);
  void SetSaturation(int32_t V);
  void SetLightness(int32_t V);

  // ---- Opacity and paddings (percent) ----
  float GetBtnOpacity() const { return FBtnOpacity; }
  void SetBtnOpacity(float V);
  // Horizontal padding, percent of the button height.
  float GetBtnOffsetX() const { return FBtnOffsetX; }
  void SetBtnOffsetX(float V);
  // Minimum width, percent of the button height.
  float GetBtnMinWidth() const { return FBtnMinWidth; }
  void SetBtnMinWidth(float V);
  // Vertical padding, kept as the caption's scale: the caption is
  // (100 - padding) percent of the button's height. 0 without a caption
  // keyframe.
  float GetBtnOffsetY();
  void SetBtnOffsetY(float V);
  // The caption's position while it has exactly one keyframe (else 0).
  float GetXPos();
  float GetYPos();
  void SetXPos(float V);
  void SetYPos(float V);

  // ---- Caption ----
  // The first child when it is a text, else nil.
  TKivText* GetCaption() const;
  // Adds a "text_in_button" text child with a keyframe at time 0 and
  // returns it.
  TKivText* CreateText();
  // Fits the width to a caption of Aspect = width / height: the horizontal
  // padding plus the caption at the height left by the vertical padding, at
  // least the minimum width and the height. Nothing without a caption or
  // with a height of 0.
  void FitButton(float Aspect);
  // Marks the picture for a rebuild.
  void Update();

  // How many pictures the button asked the accessor for.
  int32_t GetFetchCount() const { return FFetchCount; }
  // The picture kept for State by Preload (not counted), or nil.
  TImage* GetKeptImage(TButtonState State) const { return State <= bs_Click ? FKept[State] : nullptr; }

  // ---- Overrides ----
  void ReadParams(TKivObjectProps* AProps, bool AReload) override;
  void NeedBitmap() override;
  void UpdateCoord(bool Recursive) override;
  void InternalSetTime(double T, bool AFlag, bool Recursive) override;
  void Preload(T3DDrawer* Drawer) override;
  float GetObjectOpacity() override;

protected:
  void Dispose() override;
  float ShadowScale() override;
  float ShadowDistScale() override;

private:
  bool FNeedRebuild = true;
  String FTheme;
  TSize FButtonSize{0, 0};
  double FTime = 0;
  TImage* FKept[3] = {};  // owned; the pictures of the three states kept by Preload
  TButtonState FState = DEF_BTNSTATE;
  float FBtnOpacity = 100;
  float FBtnOffsetX = 100;
  float FBtnMinWidth = 0;
  int32_t FHue = 0, FSaturation = 0, FLightness = 0;
  int32_t FFetchCount = 0;

  // The caption's keyframe I, or nil.
  TKivKeyFrame* CaptionKeyFrame(int32_t I) const;
  int32_t CaptionKeyFrameCount() const;
  void KeepCurrentAs(TButtonState S);
};
