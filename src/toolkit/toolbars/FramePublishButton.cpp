/*
 * Runs a push button that is painted from composed skins. Mouse events set the mouse state, a
 * changed state asks for a repaint, and painting fetches the skin for that state and size and puts
 * the text shadow on top. Layout goes through DoReAlign, which either sizes the button around its
 * caption or fits the caption into the button. The update count keeps the size changes made there
 * from starting another layout.
 */
#include "toolkit/toolbars/FramePublishButton.h"

#include <string>

#include "graphics/core/ColorTypes.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/ImageLoaders.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/lists/DialogTheme.h"
#include "toolkit/toolbars/PublishButtonRes.h"

namespace {

template <size_t N>
TImage* PublishPicture(const uint8_t (&Data)[N]) {
  return LoadImageFromStrRes(std::string(reinterpret_cast<const char*>(Data), N), u".png");
}

// Takes over the reference to Image and frees it once the patch is set up. A picture that did not
// load simply adds no patch.
void AddSkinPatch(T9PatchList& List, TImage* Image, int32_t L, int32_t T, int32_t R, int32_t B) {
  if (!Image) return;
  const int32_t I = Alloc9PatchListItem(List);
  Init9Patch(List.Items[size_t(I)], Image->GetOriginalBitmap(), L, T, R, B);
  Image->Free();
}

}  // namespace

void DefaultPublishSkin(T9PatchList& List, TControlMouseState State) {
  // Emptied first, so filling a list again does not pile up patches. The background is added
  // before the frame layer because the layer has to lie over it.
  Free9PatchList(List);
  switch (State) {
    case cmsHot:
      AddSkinPatch(List, PublishPicture(HOTBKGND_PNG), 0, 0, 0, 0);
      AddSkinPatch(List, PublishPicture(HOTLAYER_PNG), 3, 3, 1, 1);
      break;
    case cmsPressed:
      AddSkinPatch(List, PublishPicture(DOWNBKGND_PNG), 0, 0, 0, 0);
      AddSkinPatch(List, PublishPicture(DOWNLAYER_PNG), 3, 3, 1, 1);
      break;
    case cmsDisabled:
      AddSkinPatch(List, PublishPicture(DISABLEDBKGND_PNG), 0, 0, 0, 0);
      AddSkinPatch(List, PublishPicture(DISABLEDLAYER_PNG), 3, 3, 1, 1);
      break;
    default:
      AddSkinPatch(List, PublishPicture(NORMALBKGND_PNG), 0, 0, 0, 0);
      AddSkinPatch(List, PublishPicture(NORMALLAYER_PNG), 3, 3, 1, 1);
      break;
  }
}

TFramePublishButton::TFramePublishButton(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  BeginUpdate();
  Caption = AllocFrameCaption(AddFrame(), u"caption");
  TFontParams F = Caption->GetControlFont();
  F.Colors.Color = CL_WHITE;
  F.Colors.BkColor = MixFColors(FColor(106, 161, 251), FColor(128, 128, 128));
  Caption->SetNewFont(F, AllFontParams);
  Caption->SetTextAlign(cta_Center);
  Caption->GetEvents()->Add(CTRL_EVENT_CHANGE, this);
  Shadow.SetColor(CL_GRAY);
  Shadow.SetDouble(true);
  Shadow.SetFont(F);
  SetIconSpace(IScale(CICONSPACE));
  const int32_t M = IScale(CCTRLSPACE);
  Margins = {M, M, M, M};
  EndUpdate();
  // Comes after EndUpdate on purpose: DoReAlign does nothing during an update, and this size
  // change is what lays out the caption with the final margins.
  SetSize(IScale(CDEFBTNWIDTH), IScale(CDEFBTNHEIGHT));
}

void TFramePublishButton::Dispose() {
  for (TImage*& I : Skins) FreeImage(I);
  for (T9PatchList& L : Lists) Free9PatchList(L);
  Shadow.Free();
  TFrameControl::Dispose();
}

void TFramePublishButton::SetIconSpace(int32_t Value) {
  TFrameControl* Gap = nullptr;
  // The gap is a child of the caption found by its name, so a repeated call resizes the existing
  // one instead of adding another.
  for (TFrameControl* C : Caption->Children.Items)
    if (C && C->GetName() == u"spacer") Gap = C;
  if (!Gap) {
    Gap = new TGroupControl(Caption->AddFrame());
    Gap->SetName(u"spacer");
  }
  Gap->SetSize(std::max(Value, 0), 1);
  if (Caption->GetRequiredWidth() > Caption->Width) DoReAlign();
}

int32_t TFramePublishButton::GetIconSpace() {
  for (TFrameControl* C : Caption->Children.Items)
    if (C && C->GetName() == u"spacer") return C->Width;
  return 0;
}

void TFramePublishButton::SetMargins(const TRect& R) {
  if (R == Margins) return;
  Margins = R;
  DoReAlign();
}

void TFramePublishButton::SetAutoSize(bool B) {
  if (B == AutoSize) return;
  AutoSize = B;
  DoReAlign();
}

void TFramePublishButton::SetControlMouseState(TControlMouseState S) {
  if (S == MouseState) return;
  MouseState = S;
  Refresh();
}

void TFramePublishButton::DoReAlign() {
  // Calls during an update are dropped, not queued, and EndUpdate does not make up for them.
  // Whoever holds an update must cause a layout afterwards if one is needed.
  if (IsUpdating() || !Caption) return;
  BeginUpdate();
  const TRect& M = Margins;
  // With margins of 4 all round, a 60 x 20 caption makes an automatic button 68 x 28, while a
  // fixed button of 100 x 30 gives its caption 92 x 22.
  if (AutoSize) {
    Caption->Format(int32_t(0x80000001u));
    Caption->SetOrigin(M.Left, M.Top);
    SetSize(M.Left + Caption->Width + M.Right, M.Top + Caption->Height + M.Bottom);
  } else {
    Caption->SetOrigin(M.Left, M.Top);
    Caption->SetSize(Width - M.Left - M.Right, Height - M.Top - M.Bottom);
  }
  EndUpdate();
}

TImage* TFramePublishButton::GetBtnSkin(TControlMouseState State, const TSize& Size) {
  // A reference to the cache slot itself, so assigning Cached below replaces the stored skin.
  TImage*& Cached = Skins[State];
  if (Cached && Cached->Width() == Size.cx && Cached->Height() == Size.cy) {
    TRefObject::AddRef(Cached);
    return Cached;
  }
  TImage* R = nullptr;
  if (SkinProc) {
    if (Lists[State].Count == 0) SkinProc(Lists[State], State);
    R = Get9PatchListImage(Size.cx, Size.cy, Lists[State]);
    if (R) {
      ++ComposeCount;
      // The old skin goes only after the new one exists. The slot keeps the first reference and
      // the added one belongs to the caller.
      FreeImage(Cached);
      Cached = R;
      TRefObject::AddRef(R);
    }
  }
  // Falls back to the normal skin when the state gives none. This image is not cached, so each
  // such call composes a new one and the caller holds its only reference.
  if (!R && Lists[cmsNone].Count > 0) R = Get9PatchListImage(Size.cx, Size.cy, Lists[cmsNone]);
  return R;
}

void TFramePublishButton::DoPaint(TDrawSurface* Surface) {
  TFrameControl::DoPaint(Surface);
  // Disabled overrides the mouse state without changing it, so enabling the button brings back the
  // skin of the current state.
  if (TImage* Skin = GetBtnSkin(GetEnabled() ? MouseState : cmsDisabled, {Width, Height})) {
    Surface->DrawImage(Skin, {0, 0, Width, Height}, 0, 0);
    Skin->Free();
  }
  // The caption paints its text over the shadow afterwards.
  if (!Caption) return;
  const String Text = Caption->GetText();
  // The shadow catches up with the caption's text here, at paint time, and is left alone while the
  // text is unchanged.
  if (Text != Shadow.Text) Shadow.SetText(Text);
  if (!Shadow.Image) return;
  const TPoint O = Caption->GetOrigin();
  const TPoint P = Shadow.GetCenterOffs({O.X, O.Y, O.X + Caption->Width, O.Y + Caption->Height});
  Surface->DrawImage(Shadow.Image, {0, 0, Width, Height}, P.X, P.Y);
}

void TFramePublishButton::DoMouse(TMouseData* M) {
  // The click at the end may run code that lets go of this button; the hold keeps it alive until
  // the method returns.
  TRef<TFrameControl> Hold = HoldControl(this);
  TFrameControl::DoMouse(M);
  const TShiftState Buttons = M->GetMShift();
  const bool OnlyLeft = Buttons == TShiftState{ssLeft};
  if (M->Action == mDown) {
    SetControlMouseState(M->Button == 1 && OnlyLeft ? cmsPressed : cmsHot);
    return;
  }
  // While the left button alone stays down, moves leave the state as the press set it. On release
  // no button is left, so the state turns hot, and the click follows only if the pointer is still
  // inside.
  if (OnlyLeft) return;
  SetControlMouseState(cmsHot);
  if (Buttons == TShiftState{} && M->Action == mUp && M->Button == 1 && PtInRect({0, 0, Width, Height}, M->Pos))
    DoClick();
}

void TFramePublishButton::DoMouseLeave() {
  TFrameControl::DoMouseLeave();
  SetControlMouseState(cmsNone);
}

void TFramePublishButton::DoEnableChange() {
  TFrameControl::DoEnableChange();
  Refresh();
}

void TFramePublishButton::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  DoReAlign();
}

void TFramePublishButton::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  // Only an automatic button depends on the caption's size; with a fixed size, new text leaves the
  // layout as it is.
  if (Sender == Caption && EventID == CTRL_EVENT_CHANGE && AutoSize) DoReAlign();
}
