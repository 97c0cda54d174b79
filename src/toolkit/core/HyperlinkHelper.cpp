/*
 * Watches one caption's events and turns them into a font change or a launched address. The fields
 * hold the wished state, and UpdateFont derives the caption's look from them, so a setter stores
 * its value and then calls it. Mouse events reach the font through UpdateHot, and a click goes
 * through GetAddress and IsHyperlinkAddress before the launcher is called. Caption doubles as the
 * alive flag: once it is null, events are ignored and the font is left alone.
 */
#include "toolkit/core/HyperlinkHelper.h"

#include "base/List.h"
#include "files/Log.h"
#include "platform/forms/Launcher.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/FrameInput.h"

namespace {

bool StartsWithNoCase(const String& S, const char16_t* Prefix) {
  size_t I = 0;
  for (; Prefix[I]; ++I) {
    if (I >= S.size()) return false;
    char16_t C = S[I];
    if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
    if (C != Prefix[I]) return false;
  }
  return true;
}

}  // namespace

bool IsHyperlinkAddress(const String& S) {
  size_t Rest;
  if (StartsWithNoCase(S, u"https://"))
    Rest = 8;
  else if (StartsWithNoCase(S, u"http://"))
    Rest = 7;
  else
    return false;
  if (S.size() <= Rest) return false;
  // Covers the space, ASCII and C1 controls, DEL and the Unicode line and paragraph separators.
  // Letters above 0x9F pass.
  for (char16_t C : S)
    if (C <= u' ' || C == 0x7F || (C >= 0x80 && C < 0xA0) || C == 0x2028 || C == 0x2029) return false;
  return true;
}

THyperlinkHelper* GetHyperlinkHelper(TFrameCaption* Caption) {
  if (!Caption) return nullptr;
  // The constructor puts the helper in the tags, so a second call finds it here instead of
  // stacking another on the caption.
  if (auto* H = Caption->FindTag<THyperlinkHelper>()) return H;
  return new THyperlinkHelper(Caption);
}

THyperlinkHelper::THyperlinkHelper(TFrameCaption* ACaption) : Caption(ACaption) {
  Caption->SetTransparentMouse(false);
  Caption->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_MOUSE, CTRL_EVENT_MOUSE_LEAVE, CTRL_EVENT_ENABLE,
                               CTRL_EVENT_CLICK},
                              this);
  Caption->GetTags()->Add(this);
  // Must be read before UpdateFont, which overwrites the caption's font with the derived one.
  Font = Caption->Font;
  TControlStyles* S = Caption->GetControlStyles();
  HotColor = S ? S->LinkFont.Colors.Color : CL_BLUE;
  UpdateFont();
}

void THyperlinkHelper::Dispose() {
  if (TFrameCaption* C = std::exchange(Caption, nullptr)) {
    if (C->Events) C->Events->RemoveAll(this);
    if (C->Events && C->Events->Tags) C->Events->Tags->Remove(this);
  }
  TEventHandler::Dispose();
}

String THyperlinkHelper::GetAddress() const {
  if (!Address.empty() || !Caption) return Address;
  return Caption->Text;
}

void THyperlinkHelper::UpdateFont() {
  if (!Caption) return;
  // Starts from the stored normal font each time, so hot or disabled colours never pile up.
  TFontParams F = Font;
  if (!Caption->GetEnabled()) {
    if (TControlStyles* S = Caption->GetControlStyles()) F.Colors.Color = S->Shadow3D.Color();
  } else {
    if (Hot || AlwaysHotColor) F.Colors.Color = HotColor;
    if (Hot) F.Style = FontStyleBit(fs_Underline);
  }
  Caption->SetFont(F, 0);
}

void THyperlinkHelper::UpdateHot(bool B) {
  // Mouse events repeat while the pointer moves; only a change of state touches the font.
  if (B == Hot) return;
  Hot = B;
  UpdateFont();
}

void THyperlinkHelper::SetAlwaysHotColor(bool B) {
  if (B == AlwaysHotColor) return;
  AlwaysHotColor = B;
  UpdateFont();
}

void THyperlinkHelper::SetFont(const TFontParams& F) {
  Font = F;
  UpdateFont();
}

void THyperlinkHelper::SetTextColor(int32_t Index, const TFColor& C) {
  if (Index == 0)
    Font.Colors.Color = C;
  else
    HotColor = C;
  UpdateFont();
}

void THyperlinkHelper::SetDisableHyperlink(bool B) {
  // Stored without an equality test, because SetTransparentInactive calls again with the same
  // value to apply the transparency.
  DisableHyperlink = B;
  if (!Caption) return;
  if (B) {
    Hot = false;
    if (TransparentInactive) Caption->SetTransparentMouse(true);
    UpdateFont();
    Caption->UpdateMouse();
  } else {
    Caption->SetTransparentMouse(false);
    UpdateFont();
  }
}

void THyperlinkHelper::SetTransparentInactive(bool B) {
  TransparentInactive = B;
  if (B && DisableHyperlink) SetDisableHyperlink(true);
}

bool THyperlinkHelper::Open() {
  const String A = GetAddress();
  if (!IsHyperlinkAddress(A)) {
    LogOut(u"Hyperlink: \"" + A + u"\" is no web address; nothing opened");
    return false;
  }
  if (!OpenWebPage) {
    LogOut(u"Hyperlink: no launcher is installed to open " + A);
    return false;
  }
  if (!OpenWebPage(A)) {
    LogOut(u"Hyperlink: the launcher did not open " + A);
    return false;
  }
  return true;
}

void THyperlinkHelper::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  if (!Caption || Sender != Caption) return;
  // Keeps the helper alive until the end of the call, even if a handler or the launcher leads to
  // its release.
  TRef<THyperlinkHelper> Self = TRef<THyperlinkHelper>::Share(this);
  switch (EventID) {
    case CTRL_EVENT_DESTROY:
      Caption = nullptr;
      return;
    case CTRL_EVENT_ENABLE:
      if (!Caption->GetEnabled()) Hot = false;
      UpdateFont();
      return;
    default: break;
  }
  // Comes after the destroy and enable cases, which a switched-off link must still follow.
  if (DisableHyperlink) return;
  switch (EventID) {
    case CTRL_EVENT_MOUSE:
      if (auto* M = dynamic_cast<TMouseData*>(Data)) UpdateHot(Caption->HitTest(M->Pos.X, M->Pos.Y) != 0);
      break;
    case CTRL_EVENT_MOUSE_LEAVE: UpdateHot(false); break;
    case CTRL_EVENT_CLICK:
      if (Caption->GetEnabled()) Open();
      break;
    default: break;
  }
}
