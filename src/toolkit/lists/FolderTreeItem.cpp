/*
 * Connects a tree node with the row that shows it and with its registry item. Paths are not
 * stored: GetFullPath joins the names up to the root, and FindChild goes the other way, one
 * component at a time. Mouse events of the row arrive in EventProc, which turns them into a mouse
 * state and has DoUpdateIcon rebuild the arrow when that state changes.
 */
#include "toolkit/lists/FolderTreeItem.h"

#include <cmath>
#include <utility>

#include "base/SysString.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/VectorIcons.h"
#include "toolkit/lists/FrameFolderItem.h"
#include "toolkit/lists/SpecialFolderManager.h"

TFolderTreeItem::TFolderTreeItem(TTreeItem* AParent, const TByteString& AName)
    : TTreeItem(AParent, AName), Name(AName) {}

void TFolderTreeItem::Dispose() {
  TRefObject::Free(std::exchange(SpecialFolder, nullptr));
  FreeImage(ArrowImage);
  FreeImage(Icon);
  // The row points back at this node; the link is cut before the base class takes the node down.
  if (auto* R = Row()) R->Node = nullptr;
  TTreeItem::Dispose();
}

TFrameFolderItem* TFolderTreeItem::Row() const { return dynamic_cast<TFrameFolderItem*>(ListItem); }

TFolderTreeItem* TFolderTreeItem::Child(int32_t Index) const { return dynamic_cast<TFolderTreeItem*>(GetItems(Index)); }

void TFolderTreeItem::SetSpecialFolder(TSpecialFolderItem* Item) {
  // The new reference is taken before the old one is released, so setting the same item again does
  // not destroy it.
  TRefObject::AddRef(Item);
  TRefObject::Free(std::exchange(SpecialFolder, Item));
}

void TFolderTreeItem::SetIcon(TImage* Image) {
  FreeImage(Icon);
  Icon = Image;
  if (ListItem) ListItem->Refresh();
}

bool TFolderTreeItem::IsHidden() const {
  // Until the registry item is final its flags do not count, and the node is shown.
  return SpecialFolder && SpecialFolder->IsFinal() && SpecialFolder->Has(sfHidden);
}

String TFolderTreeItem::GetCaption() {
  if (SpecialFolder && SpecialFolder->IsFinal() && SpecialFolder->Has(sfCaption) && !SpecialFolder->Caption.IsEmpty())
    return SpecialFolder->Caption.ToString();
  return TTreeItem::GetCaption();
}

void TFolderTreeItem::SetCaption(const String& Text) {
  // The row is compared as well, because a row may still show another text when Caption already
  // matches.
  if (Text == Caption && (!Row() || Row()->Caption == Text)) return;
  Caption = Text;
  // The row gets GetCaption, not Text: a registry caption takes precedence over the stored one.
  if (auto* R = Row()) R->SetCaptionEx(GetCaption());
}

// For the names "/", "home" and "u" the path grows from "u/" to "home/u/" to "/home/u/". Nodes
// with an empty name add nothing, and a root that already ends in '/' gets no second one.
String TFolderTreeItem::GetFullPath() const {
  String Path;
  for (const TFolderTreeItem* N = this; N; N = dynamic_cast<const TFolderTreeItem*>(N->Parent)) {
    if (N->Name.IsEmpty()) continue;
    String Part = N->Name.ToString();
    if (Part.back() != u'/') Part += u'/';
    Path = Part + Path;
  }
  return Path;
}

TFolderTreeItem* TFolderTreeItem::FindChildByFolder(const String& Text, size_t Start, size_t Length) {
  const String Part = Text.substr(Start, Length);
  // An exact name first: names that differ in case alone are different
  // folders on this platform.
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TFolderTreeItem* C = Child(I); C && C->Name.ToString() == Part) return C;
  for (int32_t I = 0; I < GetCount(); ++I)
    if (TFolderTreeItem* C = Child(I); C && CompareString(C->Name.ToString(), Part, true) == 0) return C;
  return nullptr;
}

// An empty component is skipped, so "a//b/" leads to the same node as "a/b", and an empty path
// gives this node itself.
TFolderTreeItem* TFolderTreeItem::FindChild(const String& Path) {
  TFolderTreeItem* Node = this;
  size_t Start = 0;
  while (Node && Start < Path.size()) {
    size_t End = Path.find(u'/', Start);
    if (End == String::npos) End = Path.size();
    if (End > Start) Node = Node->FindChildByFolder(Path, Start, End - Start);
    Start = End + 1;
  }
  return Node;
}

void TFolderTreeItem::DoUpdateIcon() {
  TImage* New = nullptr;
  // In other states New stays null, which removes the arrow.
  if (ListItem && (State == tisExpanded || State == tisCollapsed)) {
    TControlStyles* S = ListItem->GetControlStyles();
    New = GetTreeArrow(S ? S->Store : nullptr, float(S ? S->ScaleX : 1.0), State == tisExpanded,
                       MouseState == msHot, true);
  }
  FreeImage(ArrowImage);
  ArrowImage = New;
  if (ListItem) ListItem->Refresh();
}

void TFolderTreeItem::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TTreeItem::EventProc(Sender, EventID, Data);
  // The test comes after the base class has handled the event, since ListItem may have changed
  // there.
  if (Sender != ListItem || !ListItem) return;
  TTreeMouseState NewState = MouseState;
  if (EventID == CTRL_EVENT_MOUSE) {
    if (auto* M = dynamic_cast<TMouseData*>(Data)) {
      const TRect A = Row() ? Row()->GetArrowRect() : TRect{};
      const bool In = M->Pos.X >= A.Left && M->Pos.X < A.Right && M->Pos.Y >= A.Top && M->Pos.Y < A.Bottom;
      NewState = In ? msHot : msCommon;
    }
  } else if (EventID == CTRL_EVENT_MOUSE_LEAVE) {
    NewState = msLeave;
  }
  // Moves within the same zone end here, so the arrow is not rebuilt for each mouse event.
  if (NewState != MouseState) {
    MouseState = NewState;
    DoUpdateIcon();
  }
}
