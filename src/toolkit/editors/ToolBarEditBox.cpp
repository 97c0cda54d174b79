/*
 * Makes an edit box with button mode 1, laid out to the given width, and gives access to it
 * through the general control type. The accessors cast dynamically, so any other control reads as
 * an empty text and ignores writes.
 */
#include "toolkit/editors/ToolBarEditBox.h"

#include "toolkit/editors/FrameEdit.h"
#include "toolkit/editors/FrameEditText.h"

TFrameControl* AllocToolBarEditBox(TDrawFrame* Frame, int32_t Width) {
  TFrameEdit* B = AllocFrameEdit(Frame, u"");
  if (!B) return nullptr;
  B->SetBtnMode(1);
  B->Format(Width);
  return B;
}

TFrameControl* ToolBarEditBoxText(TFrameControl* Edit) {
  if (auto* B = dynamic_cast<TFrameEdit*>(Edit)) return B->Edit;
  return Edit;
}

String GetToolBarEditBoxText(TFrameControl* Edit) {
  if (auto* B = dynamic_cast<TFrameEdit*>(Edit)) return B->GetText();
  return String();
}

void SetToolBarEditBoxText(TFrameControl* Edit, const String& Text) {
  if (auto* B = dynamic_cast<TFrameEdit*>(Edit)) B->SetText(Text);
}
