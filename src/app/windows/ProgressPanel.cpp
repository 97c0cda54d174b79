/*
 * Builds a small caption-and-bar panel and keeps its layout up to date. AllocProgressPanel creates
 * the children and subscribes the panel to its parent's size events, after which SetProgress feeds
 * in new values and the event handler centres the panel again.
 */
#include "app/windows/ProgressPanel.h"

#include <algorithm>

#include "toolkit/controls/FrameSmallProgress.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/StylesStore.h"

TProgressPanel::TProgressPanel(TDrawFrame* AFrame) : TFramePanel(AFrame) {}

void TProgressPanel::SetProgress(const String& AText, int32_t APercent) {
  if (Caption) Caption->SetText(AText);
  if (Progress) Progress->SetRate(float(std::clamp(APercent, 0, 100)));
  Realign();
}

void TProgressPanel::ToCenter() {
  TFrameControl* P = Parent;
  if (!P) return;
  SetOrigin((P->Width - Width) / 2, (P->Height - Height) / 2);
}

// Stacks downwards from the top margin, skipping a missing child. At scale 1 with a caption 16
// high, the caption spans 12 to 28, the bar 40 to 55, and the panel becomes 254 by 74.
void TProgressPanel::Realign() {
  const int32_t L = IScaleX(12), W = IScaleX(230);
  int32_t Bottom = IScaleY(12);
  if (Caption) {
    Caption->SetBoundsRect({L, IScaleY(12), L + W, IScaleY(12) + Caption->GetRequiredHeight(W)});
    Bottom = Caption->GetOrigin().Y + Caption->Height;
  }
  int32_t BarBottom = Bottom;
  if (Progress) {
    const int32_t Top = Bottom + IScaleY(12);
    Progress->SetBoundsRect({L, Top, L + W, Top + IScaleY(15)});
    BarBottom = Top + Progress->Height;
  }
  SetSize(IScaleX(254), BarBottom + IScaleY(19));
}

void TProgressPanel::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFramePanel::EventProc(Sender, EventID, Data);
  if (EventID == CTRL_EVENT_AFTER_SIZE && Sender == Parent) ToCenter();
}

TProgressPanel* AllocProgressPanel(TFrameControl* AParent) {
  if (!AParent) return nullptr;
  auto* P = new TProgressPanel(AParent->AddFrame());
  if (TControlStyles* S = P->GetControlStyles(); S && S->Store) P->Color = S->Store->GetRangeColor(0.3f);
  P->Caption = AllocFrameCaption(P->AddFrame(), u"");
  P->Progress = AllocFrameSmallProgress(P->AddFrame());
  if (P->Progress) P->Progress->WholePercents = true;
  AParent->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, P);
  // The size has to be settled first, because centring is computed from it.
  P->Realign();
  P->ToCenter();
  return P;
}
