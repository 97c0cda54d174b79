/*
 * Lays out and paints a text, cut with an ellipsis when it does not fit, beside embedded child
 * controls. Changes of text, font, size or children lead to ReAlign, which chooses Mode (0
 * nothing, 1 the whole text, 2 cut pieces), TextPos and the children's origins; DoRefresh, DoPaint
 * and HitTest only read that result. The caption owns its text elements, and UpdateText frees them
 * when text or font changes. The functions at the end show a path as a folder caption with a file
 * name child.
 */
#include "toolkit/core/FrameCaption.h"

#include <algorithm>
#include <utility>

#include "graphics/text/BiDiUtils.h"
#include "graphics/text/TextElement.h"
#include "platform/forms/DrawSurface.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameImage.h"
#include "toolkit/core/FrameInput.h"

namespace {

constexpr char16_t CaptionEllipsis[] = u"\u2026";

// Clears the caller's pointer before the element is freed, so the field never points at a freed
// element.
void FreeElem(TTextElement*& E) { TRefObject::Free(std::exchange(E, nullptr)); }

// The longest head of Elem (in characters) not wider than MaxWidth. Widths
// grow with the head, so a search finds it; it starts from the share of the
// text that MaxWidth is of its width and its neighbour, which settles most
// texts with two measures (each a layout of a head).
int32_t FittingHead(TTextElement* Elem, int32_t MaxWidth) {
  const int32_t Length = Elem->Length;
  if (Length < 1 || MaxWidth < 0) return 0;
  const int32_t Full = Elem->GetTextWidth();
  if (Full <= MaxWidth) return Length;
  int32_t Lo = 0, Hi = Length - 1;  // the head's width fits at Lo; nothing above Hi fits
  auto Fits = [&](int32_t N) { return N == 0 || Elem->GetSubstringWidth(1, N) <= MaxWidth; };
  // With 20 characters, 200 wide in all, and MaxWidth 95, the guess is 20 * 95 / 200 = 9. If each
  // is 10 wide, 9 fits and 10 does not, so Lo and Hi meet and the loop below has nothing to do.
  // The 64-bit product keeps a long text from overflowing.
  const int32_t Guess = std::clamp(int32_t(int64_t(Length) * MaxWidth / std::max(Full, 1)), 0, Hi);
  if (Fits(Guess)) {
    Lo = Guess;
    if (Lo < Hi) {
      if (Fits(Lo + 1))
        Lo = Lo + 1;
      else
        Hi = Lo;
    }
  } else {
    // The guess is at least 1 here, because a head of 0 characters counts as fitting, so Hi stays
    // at 0 or above.
    Hi = Guess - 1;
    if (Hi > Lo) {
      if (Fits(Hi))
        Lo = Hi;
      else
        Hi = Hi - 1;
    }
  }
  while (Lo < Hi) {
    const int32_t Mid = (Lo + Hi + 1) / 2;
    if (Fits(Mid))
      Lo = Mid;
    else
      Hi = Mid - 1;
  }
  return Lo;
}

// A cut may not split a character: no low surrogate and no combining
// diacritical mark (decomposed accents, as file names may hold) starts a
// piece.
bool StartsACharacter(const String& Text, int32_t Index0) {
  const char16_t C = Text[size_t(Index0)];
  return !(C >= 0xDC00 && C <= 0xDFFF) && !(C >= 0x0300 && C <= 0x036F);
}

// The first index (1-based) of the longest tail of Elem that fits into
// MaxWidth and holds at least the text from MustStart on; 0 when even that
// does not fit.
int32_t FittingTail(TTextElement* Elem, const String& Text, int32_t MustStart, int32_t MaxWidth) {
  const int32_t Length = Elem->Length;
  auto Width = [&](int32_t Start) { return Elem->GetSubstringWidth(Start, Length - Start + 1); };
  if (MustStart < 2 || MustStart > Length || Width(MustStart) > MaxWidth) return 0;
  // Starting at 2 keeps the tail shorter than the whole text. With 10 characters of 10 each,
  // MustStart 7 and MaxWidth 65, start 4 is too wide (70), 6 fits (50) and 5 fits (60), so the
  // answer is 5. The step after the search moves the start forward only, which narrows the tail,
  // so it still fits.
  int32_t Lo = 2, Hi = MustStart;  // the tail from Hi fits; nothing from below Lo is tried
  while (Lo < Hi) {
    const int32_t Mid = (Lo + Hi) / 2;
    if (Width(Mid) <= MaxWidth)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  while (Hi < MustStart && !StartsACharacter(Text, Hi - 1)) ++Hi;
  return Hi;
}

bool IsPointIn(const TRect& R, int32_t X, int32_t Y) {
  return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

}  // namespace

// Drops single ampersands and turns a doubled one into one: "&Save && E&xit" becomes "Save &
// Exit". A lone ampersand at the end is dropped too.
String RemoveAmpTextFilter(const String& S) {
  String R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] != u'&') {
      R += S[I];
    } else if (I + 1 < S.size() && S[I + 1] == u'&') {
      R += u'&';
      ++I;
    }
  }
  return R;
}

TFrameCaption* AllocFrameCaption(TDrawFrame* Frame, const String& Name) {
  auto* C = new TFrameCaption(Frame);
  C->SetName(Name);
  return C;
}

TFrameCaption::TFrameCaption(TDrawFrame* AFrame) : TFrameControl(AFrame) { Font = GetParentFont(); }

// Destroying is set first, so child notifications and size events that arrive during the base
// Dispose do not run ReAlign, which could lay out an ellipsis again. Mode 0 makes painting and hit
// tests ignore the freed elements.
void TFrameCaption::Dispose() {
  Destroying = true;
  FreeElem(TextElem);
  FreeElem(HeadElem);
  FreeElem(TailElem);
  FreeElem(EllipsisElem);
  Mode = 0;
  TFrameControl::Dispose();
}

// ---- Text and font --------------------------------------------------------------------

void TFrameCaption::SetText(const String& S) {
  // The filtered text is what gets stored and compared, so two inputs that filter to the same text
  // cause no update. RightToLeft must be set before UpdateText, which lays the text out in that
  // direction.
  String T = TextFilter ? TextFilter(S) : S;
  if (T == Text) return;
  Text = std::move(T);
  RightToLeft = !Text.empty() && IsR2L(GetStringBaseLevel(Text, 1, int32_t(Text.size())));
  UpdateText(true, false);
}

void TFrameCaption::UpdateText(bool Changed, bool Full) {
  Refresh();
  // The pieces must go along with the text, because ReAlign reuses a piece when only its length
  // matches. The ellipsis depends on the font alone and is dropped only on a full update.
  FreeElem(TextElem);
  FreeElem(HeadElem);
  FreeElem(TailElem);
  if (Full) FreeElem(EllipsisElem);
  if (Frame && !Text.empty())
    TextElem = Frame->AllocText(Text, 1, int32_t(Text.size()), Font, RightToLeft ? rdeR2L : rdoNone);
  ReAlign();
  if (Full) PerformControlFontChange();
  if (Changed) DoChange(this);
}

// Keep names the fields that follow the parent. They hold their old values here whatever F says,
// and TakeParentFont refreshes them later.
void TFrameCaption::SetFont(const TFontParams& F, TFontParamSet Keep) {
  ParentFont = Keep;
  const TFontParams Old = Font;
  Font = F;
  AssignFontParams(Font, Old, Keep);
  if (!IsEqualFonts(Old, Font))
    UpdateText(true, true);
  else
    PerformControlFontChange();
}

void TFrameCaption::SetNewFont(const TFontParams& F, TFontParamSet Fields) {
  // ParentFont is replaced, not added to: the given fields stop following the parent, and all the
  // others follow it.
  SetFont(F, TFontParamSet(AllFontParams & ~Fields));
}

void TFrameCaption::ResetParentFont() {
  // Marks every field as following the parent while the font stays as it is; the next call then
  // copies the parent's values.
  SetFont(Font, AllFontParams);
  TakeParentFont();
}

// The text and background colours share the flag fp_Color, so setting one also stops the other
// from following the parent.
void TFrameCaption::SetTextColor(const TFColor& C) {
  TFontParams F = Font;
  F.Colors.Color = C;
  SetNewFont(F, FontParamBit(fp_Color));
}

void TFrameCaption::SetTextBkColor(const TFColor& C) {
  TFontParams F = Font;
  F.Colors.BkColor = C;
  SetNewFont(F, FontParamBit(fp_Color));
}

bool TFrameCaption::TakeParentFont() {
  if (ParentFont == 0) return false;
  // The second condition lays out a text that has no element yet, as happens when AllocText found
  // no device. The answer tells whether the caption follows its parent in any field, not whether
  // something changed.
  if (AssignFontParams(Font, GetParentFont(), ParentFont) || (!TextElem && !Text.empty()))
    UpdateText(false, true);
  return true;
}

void TFrameCaption::DoParentFontChange(bool& Propagate) {
  // A caption that took its parent's fields has told its children itself.
  if (TakeParentFont()) Propagate = false;
}

void TFrameCaption::DoDevThemeChange() { TakeParentFont(); }

TFontParams TFrameCaption::GetControlFont() { return Font; }

// The qualified call passes over the override above, which would answer the caption's own Font.
TFontParams TFrameCaption::GetParentFont() { return TFrameControl::GetControlFont(); }

// A caption without text still needs a font size, since ReAlign derives Baseline from it.
TFontSize TFrameCaption::GetFontSize() {
  if (TextElem) return TextElem->GetFontSize();
  if (Frame) return Frame->GetFontSize(Font);
  return NULLFONTSIZE;
}

// ---- Settings -------------------------------------------------------------------------

void TFrameCaption::SetTextAlign(TCaptionTextAlign A) {
  if (A == TextAlign) return;
  TextAlign = A;
  ReAlign();
}

void TFrameCaption::SetControlsAlign(TCaptionControlsAlign A) {
  if (A == ControlsAlign) return;
  ControlsAlign = A;
  ReAlign();
}

void TFrameCaption::SetTextSpace(int32_t S) {
  if (S == TextSpace) return;
  TextSpace = S;
  ReAlign();
}

void TFrameCaption::SetEndEllipsis(bool B) {
  if (B == EndEllipsis) return;
  EndEllipsis = B;
  ReAlign();
}

void TFrameCaption::SetMiddleEllipsis(bool B) {
  if (B == MiddleEllipsis) return;
  MiddleEllipsis = B;
  ReAlign();
}

void TFrameCaption::SetTransparentMouse(bool B) {
  if (B == TransparentMouse) return;
  TransparentMouse = B;
  // HitTest now answers differently although the mouse has not moved.
  UpdateMouse();
}

// The image is a child like any other: when its size changes, EventProc realigns the caption.
TFrameImage* TFrameCaption::InsertImage(TImage* Image, bool Owns, bool ScaleByDPI) {
  auto* I = new TFrameImage(AddFrame());
  I->SetImage(Image, Owns, ism_ResetTransformAndAutoSize);
  if (ScaleByDPI) I->ScaleByDPI(false);
  return I;
}

// ---- Measuring ------------------------------------------------------------------------

TSize TFrameCaption::GetControlsSize(int32_t& Ascent, int32_t& Descent) {
  // Stays -1 when no visible child has a baseline. Children with one are lined up on it, so the
  // row can be taller than each of them: heights 20 and 18 with baselines 15 and 10 give ascent
  // 15, descent 8 and height 23.
  Ascent = -1;
  Descent = 0;
  int32_t W = 0, TallestFree = 0;
  for (int32_t I = 0; I < Children.Count(); ++I) {
    TFrameControl* C = Children.GetControl(I);
    if (!C->GetVisible()) continue;
    W += C->Width;
    if (C->Baseline >= 0) {
      Ascent = std::max(Ascent, C->Baseline);
      Descent = std::max(Descent, C->Height - C->Baseline);
    } else {
      TallestFree = std::max(TallestFree, C->Height);
    }
  }
  const int32_t H = Ascent >= 0 ? std::max(TallestFree, Ascent + Descent) : TallestFree;
  return {W, H};
}

// Must count the gap as ReAlign does, so that a caption of this width shows its whole text:
// controls 16, TextSpace 4 and text 50 give 70, and ReAlign then finds 70 - 20 = 50 available.
int32_t TFrameCaption::GetRequiredWidth() {
  int32_t A, D;
  int32_t W = GetControlsSize(A, D).cx;
  if (W > 0) W += TextSpace;
  return W + (TextElem ? TextElem->GetTextWidth() : 0);
}

int32_t TFrameCaption::GetRequiredHeight(int32_t) {
  if (!Frame) return 0;
  int32_t A, D;
  const TSize CS = GetControlsSize(A, D);
  int32_t H = std::max(GetFontSize().Height, CS.cy);
  if (A >= 0) H = std::max(H, A + D);
  return H;
}

// ---- Layout ---------------------------------------------------------------------------

void TFrameCaption::ReAlign() {
  // Works in three steps: measure the controls, decide how much text fits into the width they
  // leave, then place text and controls. The order matters, since the alignment needs the width of
  // the text as cut.
  if (!Frame) return;
  Refresh();
  int32_t Ascent, Descent;
  const TSize CS = GetControlsSize(Ascent, Descent);
  const int32_t CW0 = CS.cx, CH = CS.cy;
  // CW includes the gap to the text, CW0 does not; the gap exists only when the controls take up
  // width.
  const int32_t CW = CW0 > 0 ? CW0 + TextSpace : CW0;
  const TFontSize FS = GetFontSize();
  if (TextElem) {
    Ascent = std::max(Ascent, FS.Ascent);
    Descent = std::max(Descent, FS.Descent);
  }
  const int32_t BH = std::max(Ascent + Descent, CH);
  const int32_t BT = (Height - BH) / 2;
  const int32_t CT = (Height - CH) / 2;
  TextPos.Y = (Height - FS.Height) / 2;
  Baseline = TextPos.Y + FS.Ascent;

  // How much of the text shows.
  const int32_t Avail = Width - CW;
  int32_t TW = 0;
  if (!TextElem || Avail < 1) {
    Mode = 0;
  } else if (!EndEllipsis || TextElem->GetTextWidth() <= Avail) {
    Mode = 1;
    TW = TextElem->GetTextWidth();
    FreeElem(HeadElem);
    FreeElem(TailElem);
  } else {
    Mode = 2;
    if (!EllipsisElem) EllipsisElem = Frame->AllocText(CaptionEllipsis, 1, 1, Font, rdoNone);
    const int32_t EW = EllipsisElem ? EllipsisElem->GetTextWidth() : 0;
    // Cut in the middle: the tail keeps the extension (from the last '.')
    // and what else fits into half the room, the head takes the rest.
    int32_t TailStart = 0, TailW = 0;
    // Right-to-left text is cut at its end only, so there is never a tail in that direction.
    if (MiddleEllipsis && !RightToLeft && EW < Avail) {
      const size_t Dot = Text.rfind(u'.');
      // Must is the 1-based place of the last dot, or of the last character when there is no dot
      // or only a leading one. For "report.txt" with 10 per character and for the ellipsis, and
      // Avail 80, Must is 7, Room 70 and the tail ".txt" 40 wide. That leaves 30 for the head,
      // which shows "rep", the ellipsis and ".txt".
      const int32_t Must = Dot == String::npos || Dot == 0 ? TextElem->Length : int32_t(Dot) + 1;
      const int32_t Room = Avail - EW;
      const int32_t MustW = TextElem->GetSubstringWidth(Must, TextElem->Length - Must + 1);
      TailStart = FittingTail(TextElem, Text, Must, std::max(MustW, Room / 2));
      if (TailStart > 0) TailW = TextElem->GetSubstringWidth(TailStart, TextElem->Length - TailStart + 1);
      // An extension wider than the room is given up, and the text is cut at its end instead.
      if (TailW > Room) TailStart = TailW = 0;
    }
    // A piece is kept while its length matches. The text is the same, since UpdateText frees the
    // pieces on a change, and a tail's length also fixes its start. A resize that does not move
    // the cut then needs no new copy.
    if (TailStart == 0) FreeElem(TailElem);
    else if (!TailElem || TailElem->Length != TextElem->Length - TailStart + 1) {
      FreeElem(TailElem);
      TailElem = TextElem->Copy(TailStart, TextElem->Length - TailStart + 1);
    }
    if (EW < Avail) {
      int32_t N = FittingHead(TextElem, Avail - EW - TailW);
      // The head must end before the tail starts, or characters would show twice. As a 0-based
      // index, N is the first character cut away, which is what the next step tests.
      if (TailStart > 0) N = std::min(N, TailStart - 1);
      while (TailStart > 0 && N > 0 && N < TextElem->Length && !StartsACharacter(Text, N)) --N;
      if (N == 0)
        FreeElem(HeadElem);
      else if (!HeadElem || HeadElem->Length != N) {
        FreeElem(HeadElem);
        HeadElem = TextElem->Copy(1, N);
      }
      // The head's width as measured in the whole text (the same measure
      // as the head's own): no second layout of the head.
      TW = EW + TailW + (N > 0 ? TextElem->GetSubstringWidth(1, N) : 0);
    } else {
      // There is no room beside the ellipsis, so it stands alone, and painting clips it to the
      // control.
      FreeElem(HeadElem);
      FreeElem(TailElem);
      TW = Avail;
    }
  }
  FTextWidth = TW;

  // Where text and controls go.
  const TCaptionTextAlign Align =
      TextAlign == cta_TextDefault ? (RightToLeft ? cta_Right : cta_Left) : TextAlign;
  // Places a width W between Start and End: with 20, 120 and 60 the centre gives 40, right gives
  // 60 and left gives 20.
  auto XOf = [Align](int32_t Start, int32_t End, int32_t W) {
    switch (Align) {
      case cta_Center: return Start + (End - Start - W) / 2;
      case cta_Right: return End - W;
      default: return Start;
    }
  };
  int32_t ControlsX = 0;
  switch (ControlsAlign) {
    case cca_Left:
      TextPos.X = XOf(CW, Width, TW);
      ControlsX = 0;
      break;
    case cca_Right:
      TextPos.X = XOf(0, Width - CW, TW);
      ControlsX = Width - CW0;
      break;
    default: {
      // Controls and text are aligned as one block here. At width 200, with controls 16, TextSpace
      // 4 and text 80, the centred block is 100 wide and starts at 50: controls first puts them at
      // 50 and the text at 70; text first puts it at 50 and the controls at 134. Right-to-left
      // text swaps the two orders.
      const int32_t P = XOf(0, Width, CW + TW);
      if ((ControlsAlign == cca_BeforeText) != RightToLeft) {
        ControlsX = P;
        TextPos.X = P + CW;
      } else {
        ControlsX = P + TW + TextSpace;
        TextPos.X = P;
      }
    }
  }

  // The embedded controls, in child order.
  int32_t X = ControlsX;
  for (int32_t I = 0; I < Children.Count(); ++I) {
    TFrameControl* C = Children.GetControl(I);
    // Hidden children take no room, as in GetControlsSize, and keep their old origin.
    if (!C->GetVisible()) continue;
    const int32_t Y = C->Baseline >= 0 ? Baseline + BT - C->Baseline : CT + (CH - C->Height) / 2;
    // Children are only moved here. Sizing one would raise its size event, and EventProc would
    // enter ReAlign again.
    C->SetOrigin(X, Y);
    X += C->Width;
  }
  Refresh();
}

// ---- Painting and input ---------------------------------------------------------------

void TFrameCaption::DoRefresh(TPaintRgn& Rgn) {
  // Adds nothing in mode 0. In mode 2 the whole control is taken, the same rectangle to which
  // DoPaint clips the pieces.
  if (Mode == 1 && TextElem)
    Rgn.AddRect(TextElem->GetInvalidateRect(TextPos));
  else if (Mode == 2)
    Rgn.AddRect({0, 0, Width, Height});
}

void TFrameCaption::DoPaint(TDrawSurface* Surface) {
  if (Mode == 1 && TextElem) {
    Surface->TextElementOut(TextElem, TextPos, TextElem->GetInvalidateRect(TextPos));
    return;
  }
  if (Mode != 2) return;
  const TRect Clip{0, 0, Width, Height};
  TTextElement* Pieces[3] = {HeadElem, EllipsisElem, TailElem};
  // Right-to-left text ends on the left, so the ellipsis goes before the head.
  if (RightToLeft) std::swap(Pieces[0], Pieces[1]);
  int32_t X = TextPos.X;
  for (TTextElement* E : Pieces) {
    if (!E) continue;
    Surface->TextElementOut(E, {X, TextPos.Y}, Clip);
    X += E->GetTextWidth();
  }
}

// Walks the pieces in the same order and with the same steps as DoPaint; a change to one must be
// made in the other, or clicks miss the painted text. Only the text's background counts as hit,
// not the empty rest of the control.
int32_t TFrameCaption::HitTest(int32_t X, int32_t Y) {
  if (TransparentMouse) return 0;
  if (Mode == 1 && TextElem) return IsPointIn(TextElem->GetBackgroundRect(TextPos), X, Y) ? 1 : 0;
  if (Mode != 2) return 0;
  TTextElement* Pieces[3] = {HeadElem, EllipsisElem, TailElem};
  if (RightToLeft) std::swap(Pieces[0], Pieces[1]);
  int32_t PX = TextPos.X;
  for (TTextElement* E : Pieces) {
    if (!E) continue;
    if (IsPointIn(E->GetBackgroundRect({PX, TextPos.Y}), X, Y)) return 1;
    PX += E->GetTextWidth();
  }
  return 0;
}

void TFrameCaption::DoMouse(TMouseData* M) {
  // The click fires on the press of button 1, not on its release, and the base still gets the
  // event afterwards.
  if (M->Action == mDown && M->Button == 1 && !M->Captured) DoClick();
  TFrameControl::DoMouse(M);
}

// ---- Embedded controls ----------------------------------------------------------------

void TFrameCaption::DoAfterSetSize() {
  ReAlign();
  // The rectangle takes effect only while the frame is clipped, which SetFileNameToCaption
  // switches on.
  if (Frame) Frame->SetClipRect({0, 0, Width, Height});
  TFrameControl::DoAfterSetSize();
}

// Subscribing to the child's size lets a later resize realign the row through EventProc;
// DoRemoveChildNotify takes the subscription back.
void TFrameCaption::DoAddChildNotify(TFrameControl* Child) {
  if (!Destroying) {
    Child->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
    ReAlign();
    DoChange(this);
  }
  TFrameControl::DoAddChildNotify(Child);
}

void TFrameCaption::DoRemoveChildNotify(TFrameControl* Child) {
  // The subscription is removed even while the caption is being destroyed, so the child keeps no
  // handler for it.
  if (Child->Events) Child->Events->Remove(CTRL_EVENT_AFTER_SIZE, this);
  if (!Destroying) {
    ReAlign();
    DoChange(this);
  }
  TFrameControl::DoRemoveChildNotify(Child);
}

void TFrameCaption::EventProc(TRefObject* Sender, int32_t EventID, TRefObject*) {
  if (EventID != CTRL_EVENT_AFTER_SIZE || Destroying) return;
  auto* C = dynamic_cast<TFrameControl*>(Sender);
  // The sender must still be a child of this caption. A TCaption2 also hears its parent's size
  // event, which must not count as a child's.
  if (C && C->Parent == this) {
    ReAlign();
    DoChange(this);
  }
}

// ---- Path captions --------------------------------------------------------------------

void TCaption2::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameCaption::EventProc(Sender, EventID, Data);
  // Follows the parent's height only. The resulting size event makes the parent realign, but that
  // does not resize the parent, so the exchange ends there.
  if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Parent && Parent) SetSize(Width, Parent->Height);
}

namespace {

// The child is recognised by its class and the name "fn", which SetFileNameToCaption gives it;
// renaming it would lead to a second one.
TCaption2* FindFileNameChild(TFrameCaption* Caption) {
  for (int32_t I = 0; I < Caption->Children.Count(); ++I)
    if (auto* C = dynamic_cast<TCaption2*>(Caption->Children.GetControl(I)); C && C->GetName() == u"fn") return C;
  return nullptr;
}

}  // namespace

// Splits at the last slash and gives the slash to the child, so it stays with the name when the
// folder is cut: "/usr/lib/a.txt" becomes "/usr/lib" and "/a.txt". A name without a slash goes
// into the caption itself, any earlier child is freed and the answer is null.
TFrameCaption* SetFileNameToCaption(TFrameCaption* Caption, const String& FileName) {
  if (!Caption) return nullptr;
  const size_t Slash = FileName.rfind(u'/');
  String Folder = Slash == String::npos ? String() : FileName.substr(0, Slash + 1);
  const String Name = Slash == String::npos ? FileName : FileName.substr(Slash + 1);
  TCaption2* Child = FindFileNameChild(Caption);
  if (Folder.empty()) {
    TRefObject::Free(Child);
    Caption->SetText(FileName);
    return nullptr;
  }
  if (!Child) {
    Child = new TCaption2(Caption->AddFrame());
    Caption->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, Child);
    Child->SetName(u"fn");
    Caption->SetControlsAlign(cca_AfterText);
  }
  if (Folder.back() == u'/') {
    Folder.pop_back();
    Child->SetText(u"/" + Name);
  } else {
    Child->SetText(Name);
  }
  // The child gets its full width before the folder text is set, so the folder is fitted into what
  // remains.
  Child->SetSize(Child->GetRequiredWidth(), Caption->Height);
  Caption->SetText(Folder);
  if (Caption->Frame) Caption->Frame->SetClipped(true);
  return Child;
}

// Joins the stored texts, not the visible pieces, so an ellipsis never gets into the result. The
// slash comes from the child's text.
String GetFileNameFromCaption(TFrameCaption* Caption) {
  if (!Caption) return {};
  String S = Caption->Text;
  if (TCaption2* C = FindFileNameChild(Caption)) S += C->Text;
  return S;
}
