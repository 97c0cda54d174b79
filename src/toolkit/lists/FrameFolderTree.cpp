/*
 * Keeps a tree of folder nodes in step with a flat list of rows, where a hidden node has no row.
 * Expanding a node sends a read request to the reader of the nearest row above it that has one;
 * the listing comes back as a message and is merged into the existing children, so their state
 * survives. Icons arrive the same way from a task pool. Both kinds of answer find their node again
 * by path, not by pointer, so an answer for a removed node is dropped. Selection runs through the
 * list's active row, whose change event updates Folder.
 */
#include "toolkit/lists/FrameFolderTree.h"

#include <algorithm>
#include <utility>

#include "base/Clock.h"
#include "base/List.h"
#include "base/Localization.h"
#include "base/SysString.h"
#include "base/Threads.h"
#include "files/FileUtils.h"
#include "files/NaturalOrder.h"
#include "graphics/images/BitmapStore.h"
#include "toolkit/core/ControlEvents.h"
#include "toolkit/core/ControlStyles.h"
#include "toolkit/core/FrameCaption.h"
#include "toolkit/core/HyperlinkHelper.h"
#include "toolkit/core/FrameInput.h"
#include "toolkit/core/FramePanel.h"
#include "toolkit/core/IconUtils.h"
#include "toolkit/lists/FolderTreeItem.h"
#include "toolkit/lists/FrameFolderItem.h"
#include "toolkit/lists/FrameList.h"
#include "toolkit/lists/FrameListBox.h"
#include "toolkit/lists/FrameTreeIcon.h"
#include "toolkit/lists/HashFileList.h"
#include "toolkit/lists/ListBoxItemHelper.h"
#include "toolkit/lists/SpecialFolderManager.h"
#include "toolkit/thumbnails/ImageTaskPool.h"

namespace {

constexpr uint16_t FolderKeyLeft = 37;
constexpr uint16_t FolderKeyRight = 39;
constexpr uint16_t FolderKeyMenu = 93;
constexpr uint16_t FolderKeyF3 = 114;

// Keeps the tree's list locked for a scope: changes inside give one realign.
class TFolderListLock {
public:
  // The lock holds a reference, so the list it unlocks still exists even if the scope's work
  // releases the tree. A null list is accepted and makes the lock do nothing.
  explicit TFolderListLock(TFrameList* L) : FList(HoldControl(L)) {
    if (FList) static_cast<TFrameList*>(FList.Get())->Lock();
  }
  ~TFolderListLock() {
    if (FList) static_cast<TFrameList*>(FList.Get())->Unlock();
  }
  // A copy would unlock the same list twice.
  TFolderListLock(const TFolderListLock&) = delete;
  TFolderListLock& operator=(const TFolderListLock&) = delete;

private:
  TRef<TFrameControl> FList;
};

// Compares just the first Prefix.size() characters; a text shorter than the prefix fails before
// substr is used.
bool StartsWithNoCase(const String& S, const String& Prefix) {
  return S.size() >= Prefix.size() && CompareString(S.substr(0, Prefix.size()), Prefix, true) == 0;
}

TImage* ShareImage(TImage* Image) {
  // The node receives a reference of its own, while the tree or the icon pool keeps the one it
  // had.
  TRefObject::AddRef(Image);
  return Image;
}

}  // namespace

TFrameFolderTree::TFrameFolderTree(TDrawFrame* AFrame) : TFrameControl(AFrame) {
  Roots = new TList;
  Browsers = new TList;
  // Behind the list box: in the dark style it rims a tree shorter than its
  // view.
  BorderPanel = AllocFramePanel(AddFrame(), u"BorderPanel");
  BorderPanel->SetVisible(false);
  ListBox = AllocFrameListBox(AddFrame(), u"ListBox");
  ListBox->ListFillsContent = true;
  ListBox->FitContentWidth = true;
  ListBox->ClipContentWidth = true;
  ListBox->Options |= lboWheelLineStep;
  // These three events carry selection, mouse and keyboard into EventProc, which tells them apart
  // by the list as sender.
  ListBox->List->GetEvents()->AddEx({CTRL_EVENT_AFTER_ACTIVE_CHILD, CTRL_EVENT_MOUSE, CTRL_EVENT_KEY}, this);
  if (ListBox->ContentPanel) ListBox->ContentPanel->GetEvents()->Add(CTRL_EVENT_AFTER_ORIGIN, this);
  if (ListBox->ViewPanel) ListBox->ViewPanel->GetEvents()->Add(CTRL_EVENT_AFTER_SIZE, this);
  // The default icon and its ID must exist before the first node: CreateNode gives the icon to new
  // nodes, and SetNodeIconID compares with the ID.
  GetFolderIconID(String(), DefIconID);
  const int32_t Size = TreeScaled(this, CFolderIconSize.cx);
  DefFolderIcon = GetIconByIconID(DefIconID, true, Size, Size);
  IconPool = AllocImagePool(MakeMethod<&TFrameFolderTree::OnLoadIcon>(this));
  ListBox->GetTags()->Add(new TListBoxItemHelper(ListBox));
}

void TFrameFolderTree::Dispose() {
  if (Roots) {
    {
      // Rows go before their nodes, under one lock. The null tests and exchanges in this method
      // let it run again without freeing anything twice.
      TFolderListLock Lock(ListBox ? ListBox->List : nullptr);
      for (int32_t I = Roots->GetCount() - 1; I >= 0; --I) {
        auto* R = static_cast<TFolderTreeItem*>(Roots->GetItems(I));
        FreeRows(R);
        R->Free();
      }
      Roots->Clear();
      if (TFolderTreeItem* N = std::exchange(NetRoot, nullptr)) {
        FreeRows(N);
        N->Free();
      }
    }
    // With Roots null RootCount gives 0, so a listing or icon that still arrives below finds no
    // root and is ignored.
    TRefObject::Free(std::exchange(Roots, nullptr));
  }
  if (Browsers) {
    // All browsers are told to abort before the first wait, so they wind down side by side instead
    // of one after another.
    for (int32_t I = 0; I < Browsers->GetCount(); ++I) static_cast<TAsyncFileBrowser*>(Browsers->GetItems(I))->Abort();
    for (int32_t I = 0; I < Browsers->GetCount(); ++I) {
      auto* B = static_cast<TAsyncFileBrowser*>(Browsers->GetItems(I));
      B->WaitCloseActivity();
      B->Free();
    }
    TRefObject::Free(std::exchange(Browsers, nullptr));
  }
  if (IconPool) {
    IconPool->Clear();
    TRefObject::Free(std::exchange(IconPool, nullptr));
  }
  FreeImage(DefFolderIcon);
  TFrameControl::Dispose();
}

// SearchClock, when set, replaces the system tick count as the time source of the typed search.
uint32_t TFrameFolderTree::Now() const { return SearchClock ? SearchClock() : TimeGetTime(); }

// ---- roots ----

TAsyncFileBrowser* TFrameFolderTree::AddFolderBrowser(const String& RootPath) {
  auto* B = new TAsyncFileBrowser(RootPath, MakeMethod<&TFrameFolderTree::OnFindFiles>(this),
                                  &IsFolderHasSpecialPermission);
  B->SetSize(CFolderIconSize.cx, CFolderIconSize.cy);
  Browsers->Add(B);
  return B;
}

int32_t TFrameFolderTree::RootCount() const { return Roots ? Roots->GetCount() : 0; }

TFolderTreeItem* TFrameFolderTree::GetRootItem(int32_t Index) const {
  return Roots ? static_cast<TFolderTreeItem*>(Roots->GetItems(Index)) : nullptr;
}

String TFrameFolderTree::GetRoots(int32_t Index) const {
  TFolderTreeItem* R = GetRootItem(Index);
  return R ? R->Name.ToString() : String();
}

// Ignores case, whereas AddRootItem and DelRootItem look for the exact path.
TFolderTreeItem* TFrameFolderTree::FindRoot(const String& Path) {
  for (int32_t I = 0; I < RootCount(); ++I)
    if (CompareString(GetRoots(I), Path, true) == 0) return GetRootItem(I);
  return nullptr;
}

int32_t TFrameFolderTree::FindRootIndex(const String& RootPath, const String& Caption, const String& AGroup) {
  const bool Drives = CompareString(AGroup, u"drives", true) == 0;
  for (int32_t I = 0; I < RootCount(); ++I) {
    TFolderTreeItem* R = GetRootItem(I);
    if (CmpNames(R->Group, AGroup) != 0) continue;
    // Drives are ordered by path, other groups by caption. With C:/ and E:/ in the group, D:/ gets
    // the index of E:/; if nothing in the group sorts after the new root, it goes to the end of
    // all roots.
    if (Drives ? CmpNames(R->Name.ToString(), RootPath) > 0 : CmpNames(R->GetCaption(), Caption) > 0) return I;
  }
  return RootCount();
}

int32_t TFrameFolderTree::RowIndexOf(TFolderTreeItem* Node) const {
  TFrameListItem* Row = Node ? Node->ListItem : nullptr;
  // The answer -1 covers a null node and a node without a row, such as a hidden one.
  return Row ? Row->ItemIndex : -1;
}

TFolderTreeItem* TFrameFolderTree::CreateNode(TFolderTreeItem* AParent, const TByteString& AName, bool AIsRoot,
                                              int32_t RootIndex) {
  // Without a RootIndex the row is appended at the end of the list, and the caller has to put the
  // rows in tree order afterwards.
  TFrameList* L = ListBox->List;
  int32_t Pos = L->GetCount();
  if (RootIndex >= 0)
    if (TFolderTreeItem* Next = GetRootItem(RootIndex); Next && RowIndexOf(Next) >= 0) Pos = RowIndexOf(Next);
  if (AParent && AParent->SpecialFolder && AParent->SpecialFolder->IsChildHidden(AName)) return nullptr;
  // A new top-level root never goes below the network root's row.
  if (AIsRoot && NetRoot && RowIndexOf(NetRoot) >= 0) Pos = std::min(Pos, RowIndexOf(NetRoot));

  auto* Node = new TFolderTreeItem(AParent, AName);
  Node->IsRoot = AIsRoot;
  // Set while OnStateChange is still empty, so a new node does not trigger a read.
  Node->SetState(tisCollapsed);
  Node->OnStateChange = AParent ? AParent->OnStateChange : MakeMethod<&TFrameFolderTree::OnChangeState>(this);
  Node->OnItemClick = MakeMethod<&TFrameFolderTree::DoItemPopup>(this);
  Node->SetIcon(ShareImage(DefFolderIcon));
  Node->Caption = AName.ToString();
  if (AIsRoot)
    Node->SetSpecialFolder(FindSpecialFolder(AName.ToString()));
  else if (AParent && AParent->SpecialFolder)
    Node->SetSpecialFolder(AParent->SpecialFolder->FindItem(AName));
  // A hidden node takes part in the tree without a row; code that goes from node to row has to
  // allow for null.
  if (!Node->IsHidden()) {
    TFolderListLock Lock(L);
    auto* Row = new TFrameFolderItem(L, Pos, ListBox, Node);
    Node->SetListItem(Row);
    Row->GetEvents()->Add(FOLDER_EVENT_CHANGED, this);
  }
  return Node;
}

TFolderTreeItem* TFrameFolderTree::AddRootItem(TTreeItem* AParent, const String& RootPath, const String& Caption,
                                               const String& AGroup, TOnAddTask Request) {
  // The readers answer for their root with a trailing '/': a root kept
  // without one would never match its listings.
  const String Path = AddPathDelimiter(RootPath);
  // A caller without a reader of its own gets a browser made for this path.
  if (!Request) {
    TAsyncFileBrowser* B = AddFolderBrowser(Path);
    if (!B) return nullptr;
    Request = B->AddTaskMethod();
  }
  TSpecialFolderItem* Special = FindSpecialFolder(Path);
  // A root with exactly this path is refreshed in place and returned: its reader, caption, icon
  // and special folder are replaced, while its children and state stay.
  if (TFolderTreeItem* Old = nullptr; [&] {
        for (int32_t I = 0; I < RootCount(); ++I)
          if (GetRoots(I) == Path) Old = GetRootItem(I);
        return Old != nullptr;
      }()) {
    if (auto* Row = Old->Row()) Row->Request = Request;
    Old->SetCaption(Caption);
    String ID;
    GetFolderIconID(Path, ID);
    SetNodeIconID(Old, ID);
    Old->SetSpecialFolder(Special);
    return Old;
  }
  const int32_t Index = FindRootIndex(Path, Caption, AGroup);
  auto* ParentNode = dynamic_cast<TFolderTreeItem*>(AParent);
  // Under a parent the row is first appended, and the ReorderItems call below works from the
  // parent's row. A top-level root goes straight to its sorted place.
  TFolderTreeItem* Node = CreateNode(ParentNode, StringToByteString(Path), true, ParentNode ? -1 : Index);
  if (!Node) return nullptr;
  Roots->Insert(Index, Node);
  if (ParentNode && RowIndexOf(ParentNode) >= 0) ReorderItems(ParentNode, RowIndexOf(ParentNode));
  // The root shows no arrow until a listing finds subfolders; OnFindFiles then turns it to
  // tisCollapsed.
  Node->SetState(tisSimple);
  Node->Group = AGroup;
  Node->SetCaption(Caption);
  String ID;
  GetFolderIconID(Path, ID);
  SetNodeIconID(Node, ID);
  if (auto* Row = Node->Row()) {
    // The reader is stored before watching begins, because a change event leads to
    // DoReadFolderRequest, which looks for it on the row.
    Row->Request = Request;
    Row->SetShowFolder(true);
  }
  // A protected root is never read before the user opens it; a root of
  // links lists its subfolders when first expanded, so it shows the arrow.
  if ((Special && Special->HasSpecialPermission()) || CompareString(AGroup, u"links", true) == 0)
    Node->SetState(tisCollapsed);
  else
    Request(Node, TByteString(), TByteString(), true, Node->SpecialFolder);
  // Under a parent the node is also the parent's child: the root list holds
  // a reference of its own.
  if (ParentNode) TRefObject::AddRef(Node);
  // The current folder may lie under a root that was added later: its path is opened now, and the
  // expanded folders on it are read.
  if (!Folder.empty() && StartsWithNoCase(Folder, Path)) {
    AfterChangeFolder(true);
    DoFolderTreeRequests(Node);
  }
  return Node;
}

bool TFrameFolderTree::DelRootItem(const String& RootPath) {
  // The delimiter is added as in AddRootItem, so D:/Photos finds the root kept as D:/Photos/.
  const String Path = AddPathDelimiter(RootPath);
  for (int32_t I = 0; I < RootCount(); ++I) {
    if (GetRoots(I) != Path) continue;
    TFolderTreeItem* R = GetRootItem(I);
    // Taken out of Roots first, so nothing that runs while the rows go can find the root; the node
    // itself lives until the Free below.
    Roots->Delete(I);
    {
      TFolderListLock Lock(ListBox->List);
      FreeRows(R);
    }
    R->Free();
    return true;
  }
  return false;
}

TFolderTreeItem* TFrameFolderTree::GetNetRoot() {
  if (!NetRoot) {
    // Created with IsRoot false and not put into Roots, so root searches do not return it.
    // CreateNode gives null just for a name its parent hides, and there is no parent here.
    NetRoot = CreateNode(nullptr, StringToByteString(CNetRootID), false, -1);
    NetRoot->SetCaption(Lang(u"FilePanel", u"TreeNet_RootName", u"Network"));
  }
  return NetRoot;
}

void TFrameFolderTree::FreeRows(TFolderTreeItem* Node) {
  if (!Node) return;
  // The children come first and are visited even when this node has no row of its own.
  for (int32_t I = 0; I < Node->GetCount(); ++I) FreeRows(Node->Child(I));
  if (TFrameFolderItem* Row = Node->Row()) {
    // Both links between node and row are cut before the row is released, so a row that someone
    // still holds answers with a null node instead of a dead one.
    Node->SetListItem(nullptr);
    Row->Node = nullptr;
    Row->GetEvents()->RemoveAll(this);
    if (Row->List) Row->List->RemoveItem(Row);
    Row->Free();
  }
}

void TFrameFolderTree::FreeNode(TFolderTreeItem* Node) {
  FreeRows(Node);
  // A child is left to its parent's RemoveItem; a top-level node is taken from Roots and freed
  // here.
  if (auto* P = Node->Parent) {
    P->RemoveItem(P->Children->IndexOf(Node));
  } else {
    Roots->Remove(Node);
    Node->Free();
  }
}

// ---- icons ----

void TFrameFolderTree::SetNodeIconID(TFolderTreeItem* Node, const String& ID) {
  // A repeated listing brings the same IDs again; stopping here spares a new icon task for each
  // unchanged folder.
  if (ID == Node->IconID) return;
  // Stored before the request, because OnLoadIcon accepts an image only if its ID still equals
  // this one.
  Node->IconID = ID;
  if (ID.empty() || ID == DefIconID) {
    Node->SetIcon(ShareImage(DefFolderIcon));
    return;
  }
  const int32_t Size = TreeScaled(this, CFolderIconSize.cx);
  if (TImage* Cached = IconPool->FindIcon(ID, {Size, Size})) {
    Node->SetIcon(ShareImage(Cached));
    return;
  }
  // The node keeps its present icon until the task delivers the new one.
  DoIconRequest(Node);
}

void TFrameFolderTree::DoIconRequest(TFolderTreeItem* Node) {
  String Key;
  // Builds the key from the node upwards: folder 2020 in Photos under D:/ gives D:/|Photos|2020.
  // The names themselves must not contain the separator.
  for (TFolderTreeItem* N = Node; N; N = dynamic_cast<TFolderTreeItem*>(N->Parent))
    Key = N->Parent ? u"|" + N->Name.ToString() + Key : N->Name.ToString() + Key;
  const int32_t Size = TreeScaled(this, CFolderIconSize.cx);
  IconPool->AddTask(Key, Node->IconID, {Size, Size}, false, false);
}

TFolderTreeItem* TFrameFolderTree::FindNodeByKey(const String& Key) {
  // For D:/|Photos|2020 the root is D:/, then the parts at 4 (length 6) and 11 (length 4) are
  // looked up in turn. A key without a separator names the root itself, and a missing part ends
  // the walk with null.
  const size_t Div = Key.find(u'|');
  TFolderTreeItem* Node = FindRoot(Key.substr(0, Div));
  size_t Start = Div == String::npos ? Key.size() : Div + 1;
  while (Node && Start < Key.size()) {
    size_t End = Key.find(u'|', Start);
    if (End == String::npos) End = Key.size();
    Node = Node->FindChildByFolder(Key, Start, End - Start);
    Start = End + 1;
  }
  return Node;
}

void TFrameFolderTree::OnLoadIcon(int32_t, TRefObject*& Data) {
  auto* Task = dynamic_cast<TThreadImageData*>(Data);
  if (!Task) return;
  // The folder may have been given another icon ID while the task ran; comparing the IDs keeps the
  // late image from replacing the newer choice.
  if (TFolderTreeItem* Node = FindNodeByKey(Task->Key); Node && Node->IconID == Task->FileName)
    Node->SetIcon(ShareImage(Task->Image));
}

// ---- listings ----

void TFrameFolderTree::DoReadFolderRequest(TFolderTreeItem* Node) {
  String Path;
  // Climbs to the nearest row with a reader and collects the path relative to it: for 2020 in
  // Photos under D:/ the reader of D:/ gets Photos/2020/. A root with its own reader passes an
  // empty path, and without any reader nothing happens.
  for (TFolderTreeItem* N = Node; N; N = dynamic_cast<TFolderTreeItem*>(N->Parent)) {
    TFrameFolderItem* Row = N->Row();
    if (Row && Row->Request) {
      Row->Request(Node, TByteString(), StringToByteString(Path), false, Node->SpecialFolder);
      return;
    }
    Path = N->Name.ToString() + u"/" + Path;
  }
}

void TFrameFolderTree::DoFolderTreeRequests(TFolderTreeItem* Node) {
  if (!Node) return;
  if (Node->State == tisExpanded) DoReadFolderRequest(Node);
  // Goes below collapsed nodes too, so an expanded folder inside a collapsed one is read as well.
  for (int32_t I = 0; I < Node->GetCount(); ++I) DoFolderTreeRequests(Node->Child(I));
}

void TFrameFolderTree::OnFindFiles(int32_t EventID, TRefObject*& Data) {
  if (EventID != FolderListedMessage) return;
  auto* L = dynamic_cast<TThreadFileList*>(Data);
  if (!L) return;
  TFolderTreeItem* Root = FindRoot(L->Root);
  TFolderTreeItem* Node = Root ? Root->FindChild(L->Folder) : nullptr;
  if (!Node) return;  // stale: the node went away meanwhile
  // State changes below can reach outside handlers; the reference keeps the tree alive to the end
  // of the method.
  TRef<TFrameControl> Self = HoldControl(this);
  {
    TFolderListLock Lock(ListBox->List);
    TRef<THashFileList> Hash = TRef<THashFileList>::Adopt(new THashFileList(251));
    // Starts with all present children. Each one found in the listing is taken out, so what
    // remains at the end is what has disappeared.
    for (int32_t I = 0; I < Node->GetCount(); ++I)
      if (TFolderTreeItem* C = Node->Child(I)) Hash->GetKeyItem(C->Name.ToString())->Add(C);
    int32_t Pos = 0;
    for (int32_t I = 0; I < L->GetCount(); ++I) {
      TFileInfoEx* E = L->Info(I);
      const TByteString Name = StringToByteString(E->Params.Name);
      if (Node->SpecialFolder && Node->SpecialFolder->IsChildHidden(Name)) continue;
      if (!E->Params.IsFolder) continue;
      const TFileAttributes A = E->Params.Attributes;
      // Skipped entries stay in Hash. A folder that has become hidden is therefore removed below
      // like a deleted one, unless the tree's Attributes admit it.
      if ((A & FileAttr(fa_Hidden)) && !(Attributes & FileAttr(fa_Hidden))) continue;
      if ((A & FileAttr(fa_System)) && !(Attributes & FileAttr(fa_System))) continue;
      TFolderTreeItem* Child = nullptr;
      TKeyItem* K = nullptr;
      if (Hash->GetExistingKeyItem(E->Params.Name, K) && K->GetCount() > 0) {
        // Names that differ in case alone are different folders here: the
        // exact name first, so each keeps its own node.
        int32_t At = 0;
        // With children Photos and photos under one key, the entry photos picks the second. If no
        // name matches exactly, At stays 0 and the first node is reused.
        for (int32_t J = 0; J < K->GetCount(); ++J)
          if (static_cast<TFolderTreeItem*>(K->GetItems(J))->Name == Name) At = J;
        Child = static_cast<TFolderTreeItem*>(K->GetItems(At));
        // Each node is handed out once, so two entries cannot claim the same child.
        K->Delete(At);
        if (K->GetCount() == 0) Hash->DeleteKey(E->Params.Name);
      } else {
        Child = CreateNode(Node, Name, false, -1);
      }
      if (!Child) continue;
      SetNodeIconID(Child, E->IconID);
      Child->SetCaption(E->GetLocalName());
      // The order of the listing becomes the order of the children; Pos counts kept folders alone,
      // so skipped entries leave no gaps.
      Child->SetItemIndex(Pos++);
      // The handler is detached while the arrow state is adjusted, otherwise each child would run
      // OnChangeState and refresh the border panel in the middle of the merge.
      Child->OnStateChange = {};
      if (E->NoSubfolders)
        Child->SetState(tisSimple);
      else if (Child->State == tisSimple)
        Child->SetState(tisCollapsed);
      Child->OnStateChange = MakeMethod<&TFrameFolderTree::OnChangeState>(this);
    }
    // Children the listing lacks go with their rows; roots stay.
    TRef<TList> Gone = TRef<TList>::Adopt(new TList);
    Hash->EnumItems([&](THashList*, TKeyItem* Item, bool&) {
      for (int32_t I = 0; I < Item->GetCount(); ++I) Gone->Add(Item->GetItems(I));
    });
    for (int32_t I = 0; I < Gone->GetCount(); ++I) {
      auto* C = static_cast<TFolderTreeItem*>(Gone->GetItems(I));
      // Roots placed under this node are not part of its listing, so their absence there does not
      // mean they are gone.
      if (!C->IsRoot) FreeNode(C);
    }
    // New rows were appended at the end of the list; one call after all changes brings them under
    // their parent.
    if (RowIndexOf(Node) >= 0) ReorderItems(Node, RowIndexOf(Node));
  }
  // The arrow follows the real number of children. Neither state set here is tisExpanded, so
  // OnChangeState does not ask for another listing.
  if (Node->GetCount() > 0) {
    if (Node->State == tisSimple) Node->SetState(tisCollapsed);
  } else {
    Node->SetState(tisSimple);
  }
  ItemToScreen();
}

void TFrameFolderTree::OnChangeState(TTreeItem* Item) {
  auto* Node = dynamic_cast<TFolderTreeItem*>(Item);
  if (!Node) return;
  const bool Expanded = Node->State == tisExpanded;
  // A collapsed folder is no longer watched, while a root keeps its watch in either state.
  if (TFrameFolderItem* Row = Node->Row()) Row->SetShowFolder(Expanded || Node->IsRoot);
  if (Expanded) {
    // Expanding reads the folder again even if its children are known, as changes went unnoticed
    // while it was collapsed; expanded folders further down are read for the same reason.
    DoReadFolderRequest(Node);
    for (int32_t I = 0; I < Node->GetCount(); ++I) DoFolderTreeRequests(Node->Child(I));
  }
  UpdateBorderPanel();
}

void TFrameFolderTree::UpdateBorderPanel() {
  if (!BorderPanel || !ListBox) return;
  TControlStyles* S = GetControlStyles();
  const bool Dark = S && S->GetDark();
  const int32_t ContentH = ListBox->ContentPanel ? ListBox->ContentPanel->Height : 0;
  // In the dark style a view 400 high with 250 of content shows the rim; with 600 of content it
  // does not.
  const bool Show = Dark && ListBox->GetViewHeight() > ContentH;
  if (S) BorderPanel->SetColor(S->Shadow3D);
  // DoAfterSetSize calls this method again, so an unchanged visibility has to return without a new
  // layout.
  if (BorderPanel->GetVisible() == Show) return;
  BorderPanel->SetVisible(Show);
  DoAfterSetSize();
}

// ---- selection ----

void TFrameFolderTree::SetFolder(const String& Path) {
  if (CompareString(Path, Folder, true) == 0) return;
  // Stored first, since AfterChangeFolder takes its target from Folder.
  Folder = Path;
  AfterChangeFolder(true);
}

TFolderTreeItem* TFrameFolderTree::NodeOfRow(TFrameControl* Row) const {
  auto* R = dynamic_cast<TFrameFolderItem*>(Row);
  return R ? R->Node : nullptr;
}

TFolderTreeItem* TFrameFolderTree::GetActiveItem() { return NodeOfRow(ListBox->List->GetActiveItem()); }

String TFrameFolderTree::GetActiveFolder() {
  TFolderTreeItem* N = GetActiveItem();
  // The network root carries an ID instead of a path, so for it, as for no active row, the last
  // folder is returned.
  return N && N != NetRoot ? N->GetFullPath() : Folder;
}

void TFrameFolderTree::AfterChangeFolder(bool Create) {
  TFolderTreeItem* Root = nullptr;
  for (int32_t I = 0; I < RootCount(); ++I) {
    const String P = GetRoots(I);
    // The longest matching root wins: D:/Photos/2020 belongs to D:/Photos/ rather than D:/. The
    // second test lets D:/Photos match that root although the folder lacks the final delimiter.
    if (StartsWithNoCase(Folder, P) || StartsWithNoCase(AddPathDelimiter(Folder), P))
      if (!Root || P.size() > Root->Name.ToString().size()) Root = GetRootItem(I);
  }
  if (!Root) return;
  TFolderTreeItem* Node = Root;
  {
    TFolderListLock Lock(ListBox->List);
    // D:/Photos/2020 under D:/ leaves Photos/2020/. For D:/Photos under the root D:/Photos/ the
    // smaller size, 9, is used and a lone delimiter remains, which the loop skips as an empty
    // part.
    const String Rest = AddPathDelimiter(Folder).substr(std::min(Folder.size(), Root->Name.ToString().size()));
    size_t Start = 0;
    bool Created = false;
    while (Start < Rest.size()) {
      size_t End = Rest.find(u'/', Start);
      if (End == String::npos) End = Rest.size();
      if (End > Start) {
        TFolderTreeItem* Child = Node->FindChildByFolder(Rest, Start, End - Start);
        // With Create set, the path is built before any listing has arrived, and OnFindFiles later
        // adopts these nodes by name. Otherwise, or at a hidden name, the walk stops and the
        // deepest node reached is selected.
        if (!Child) {
          const TByteString Name = StringToByteString(Rest.substr(Start, End - Start));
          if (!Create || (Node->SpecialFolder && Node->SpecialFolder->IsChildHidden(Name))) break;
          Child = CreateNode(Node, Name, false, -1);
          if (!Child) break;
          Created = true;
        }
        // Expanding comes after the child exists, and through OnChangeState it also requests the
        // folder's listing.
        if (Node->State != tisExpanded) Node->SetState(tisExpanded);
        Node = Child;
      }
      Start = End + 1;
    }
    if (Created && RowIndexOf(Root) >= 0) ReorderItems(Root, RowIndexOf(Root));
    // Opens collapsed ancestors, including those above the root when it was added under a parent
    // node.
    for (TTreeItem* A = Node->Parent; A; A = A->Parent)
      if (A->State == tisCollapsed) A->SetState(tisExpanded);
    if (TFrameFolderItem* Row = Node->Row()) ListBox->List->SetActiveChild(Row);
  }
  ItemToScreen();
}

void TFrameFolderTree::ItemToScreen() {
  if (TFrameListItem* A = ListBox->List->GetActiveItem()) ListBox->ItemToScreen(A);
}

// ---- input ----

void TFrameFolderTree::DoItemPopup(TTreeItem* Item, TMouseData* Mouse) {
  // The row becomes active before the popup, so the handler finds the clicked folder as the active
  // one.
  if (Item && Item->ListItem) ListBox->List->SetActiveChild(Item->ListItem);
  if (OnPopup) OnPopup(this, Mouse);
}

void TFrameFolderTree::OnListMouse(TMouseData* Mouse) {
  if (Mouse->Action == mUp && Mouse->Button == MOUSE_RIGHT && Mouse->GetKShift().IsEmpty() && OnPopup)
    OnPopup(this, Mouse);
}

void TFrameFolderTree::SearchNext() {
  TFrameList* L = ListBox->List;
  if (SearchText.empty()) return;
  const int32_t Count = L->GetCount();
  // Starts after the active row and wraps round: with 10 rows and row 7 active the order is 8, 9,
  // 0 to 7, so the active row itself is tried last. The folder's name is compared, not its
  // caption.
  const int32_t From = L->GetActiveItem() ? L->GetActiveItem()->ItemIndex + 1 : 0;
  for (int32_t Step = 0; Step < Count; ++Step) {
    TFrameListItem* It = L->GetItem((From + Step) % Count);
    TFolderTreeItem* N = NodeOfRow(It);
    if (!N || !It->GetVisible()) continue;
    if (StartsWithNoCase(N->Name.ToString(), SearchText)) {
      L->SetActiveChild(It);
      ItemToScreen();
      return;
    }
  }
}

void TFrameFolderTree::RuntimeSearch(char16_t Ch) {
  const uint32_t T = Now();
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 it gives
  // 512.
  if (T - SearchTime > FolderSearchPause) SearchText.clear();
  SearchTime = T;
  // Control characters add nothing to the text but still continue the search.
  if (Ch >= 32) SearchText += Ch;
  SearchNext();
}

void TFrameFolderTree::OnTreeKeyboard(TKeyboardData* D) {
  TFolderTreeItem* Node = GetActiveItem();
  // In a press event Key is a character, in a down event a key code: 114 is the letter r here and
  // F3 in the switch below. The two must not share a branch.
  if (D->Action == kPress) {
    if (IncrementalSearch && D->Key >= 32 && GetKeyboardShift(D->Shift).IsEmpty()) {
      RuntimeSearch(char16_t(D->Key));
      D->Handled = true;
    }
    return;
  }
  if (D->Action != kDown) return;
  switch (D->Key) {
    case FolderKeyLeft:
      if (!Node) break;
      // Left closes an open folder; on a closed one it moves to the parent, provided that has a
      // row.
      if (Node->State != tisExpanded) {
        if (Node->Parent && Node->Parent->ListItem) ListBox->List->SetActiveChild(Node->Parent->ListItem);
      } else {
        Node->SetState(tisCollapsed);
      }
      ItemToScreen();
      D->Handled = true;
      break;
    case FolderKeyRight:
      if (!Node) break;
      // Right opens a closed folder, and on an open one it moves on to the next row. A folder
      // without subfolders changes nothing, yet the key counts as handled.
      if (Node->State == tisCollapsed) {
        Node->SetState(tisExpanded);
      } else if (Node->State == tisExpanded) {
        if (TFrameListItem* Next = ListBox->List->FindNext(Node->ListItem, true)) ListBox->List->SetActiveChild(Next);
      }
      ItemToScreen();
      D->Handled = true;
      break;
    case FolderKeyMenu:
      // There is no mouse data for the keyboard's menu key, so OnPopup handlers must accept null.
      if (OnPopup) OnPopup(this, nullptr);
      D->Handled = true;
      break;
    case FolderKeyF3:
      SearchNext();
      D->Handled = true;
      break;
    default:
      break;
  }
}

void TFrameFolderTree::SetEnableAddRootBtn(bool Value) {
  if (Value == GetEnableAddRootBtn()) return;
  if (Value) {
    AddRootButton = AllocFrameCaption(AddFrame(), u"FileTree_AddRoot");
    AddRootButton->SetText(Lang(u"Main menu", u"FolderTree_AddRoot", u"Add Folder Root?"));
    GetHyperlinkHelper(AddRootButton);
    AddRootButton->GetEvents()->AddEx({CTRL_EVENT_DESTROY, CTRL_EVENT_CLICK}, this);
  } else {
    // The pointer and the event link are gone before the button is freed, so its destruction does
    // not come back through EventProc.
    TFrameCaption* B = std::exchange(AddRootButton, nullptr);
    B->GetEvents()->RemoveAll(this);
    B->Free();
  }
  DoAfterSetSize();
}

void TFrameFolderTree::EventProc(TRefObject* Sender, int32_t EventID, TRefObject* Data) {
  TFrameControl::EventProc(Sender, EventID, Data);
  if (AddRootButton && Sender == AddRootButton) {
    if (EventID == CTRL_EVENT_DESTROY) {
      // The button was destroyed from elsewhere; it is forgotten here and not freed again.
      AddRootButton = nullptr;
    } else if (EventID == CTRL_EVENT_CLICK && OnAddRootClick) {
      TRef<TFrameControl> Self = HoldControl(this);
      OnAddRootClick(this, EventID, Data);
    }
    return;
  }
  if (!ListBox) return;
  if (Sender == ListBox->List) {
    switch (EventID) {
      case CTRL_EVENT_AFTER_ACTIVE_CHILD:
        if (GetActiveItem()) {
          // A change handler may release the tree, and Folder is still written after it returns.
          TRef<TFrameControl> Self = HoldControl(this);
          PerformEvent(CTRL_EVENT_CHANGE, this);
          // Folder follows after the event, so handlers see the former path there and the new one
          // through GetActiveFolder. The active row is fetched again because a handler may have
          // moved it.
          if (TFolderTreeItem* N = GetActiveItem(); N && N != NetRoot) Folder = N->GetFullPath();
        }
        break;
      case CTRL_EVENT_MOUSE:
        if (auto* M = dynamic_cast<TMouseData*>(Data)) OnListMouse(M);
        break;
      case CTRL_EVENT_KEY:
        if (auto* K = dynamic_cast<TKeyboardData*>(Data)) OnTreeKeyboard(K);
        break;
      default:
        break;
    }
    return;
  }
  if (EventID == FOLDER_EVENT_CHANGED) {
    // A row already cut from its node gives null and is ignored.
    if (TFolderTreeItem* N = NodeOfRow(dynamic_cast<TFrameControl*>(Sender))) DoReadFolderRequest(N);
  }
}

void TFrameFolderTree::DoAfterSetSize() {
  TFrameControl::DoAfterSetSize();
  if (!ListBox) return;
  int32_t ListBottom = Height;
  if (AddRootButton) {
    // The button takes the bottom edge, never more than the whole height: of 300 pixels a button
    // of 25 leaves the list 275.
    const int32_t H = std::min(AddRootButton->GetRequiredHeight(Width), Height);
    ListBottom = Height - H;
    AddRootButton->SetBoundsRect({0, ListBottom, Width, Height});
  }
  BorderPanel->SetBoundsRect({0, 0, Width, ListBottom});
  // The rim shows one pixel wide around the list box.
  const int32_t Rim = BorderPanel->GetVisible() ? std::max(1, TreeScaled(this, 1)) : 0;
  ListBox->SetBoundsRect({Rim, Rim, Width - Rim, ListBottom - Rim});
  int32_t RowH = 0;
  if (ListBox->List->Theme) RowH = ListBox->List->Theme->GetDefauleItemHeight(ListBox->Frame);
  // Matches the 2 scaled pixels TFrameFolderItem adds to its required height, so the step fits
  // whole rows.
  RowH += TreeScaled(this, 2);
  const int32_t Step = 3 * std::max(RowH, 1);
  // With rows of 22 the step is 66. A view of 400 gives 390 as the second value, keeping 10 pixels
  // in sight, and a view of 50 gives 66, as it never falls below the step.
  ListBox->SetVParams({Step, std::max(ListBox->GetViewHeight() - std::min(10, Step), Step)});
  UpdateBorderPanel();
}

TFrameFolderTree* AllocFrameFolderTree(TDrawFrame* Frame, const String& Name) {
  auto* T = new TFrameFolderTree(Frame);
  T->SetName(Name);
  return T;
}
