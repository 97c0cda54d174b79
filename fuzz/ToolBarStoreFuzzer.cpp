// Tool-bar layouts and caption entries of settings files: an INI text whose
// section "Layout" lists items as T1, T2, ... ("id,visible") and whose
// section "Store" holds "localkey_" entries lays out two bars of one store
// in turn. Layouts must end, leave each bar with at most one item per
// visible line, keep every item findable by its id, and caption look-ups
// must answer for every id.
#include <string>

#include "FuzzSupport.h"
#include "base/Types.h"
#include "ini/IniFile.h"
#include "toolkit/core/DrawFrame.h"
#include "toolkit/core/FrameControl.h"
#include "toolkit/core/FrameDevice.h"
#include "toolkit/toolbars/ToolBarItems.h"
#include "toolkit/toolbars/ToolBarStore.h"
#include "toolkit/toolbars/ToolControlHelper.h"

namespace {

// A device without a window: nothing is drawn or measured.
class TStoreFuzzDevice : public TFrameDevice {
public:
  TStoreFuzzDevice() : TFrameDevice(96, 96) {}
  void SetAnimate(bool) override {}
  TPoint GetAbsolutePos(TDrawFrame* Frame) override { return Frame ? Frame->AbsPos : TPoint{0, 0}; }
  void InvalidateRgn(const TPaintRgn&) override {}
  TTextElement* AllocText(const String&, int32_t, int32_t, const TFontParams&, TRunDirectionOverride) override {
    return nullptr;
  }
  TFontSize GetFontSize(const TFontParams&) override { return {}; }
};

// Separators and spacers for most ids, nothing for some (controls with
// text need the font services, which the fuzzer leaves out).
struct TStoreFuzzAllocs {
  TToolControlHelper* Helper = nullptr;
  void Get(const String& Id, const String& Bar, String& Data, TToolAllocator& R) {
    Helper->AllocToolControl(Id, Bar, Data);  // the table must answer any id
    const size_t H = std::hash<String>()(Id);
    R = H % 5 == 0 ? nullptr : H % 2 ? AllocDivControl : AllocSpacer;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TRef<TMemoryStream> In = TRef<TMemoryStream>::Adopt(fuzz::StreamOf(fuzz::Bytes(Data, Size)));
  TRef<TIniFile> F = MakeRef<TIniFile>();
  if (!F->LoadFromStream(In.Get())) return 0;
  TIniSection* Layout = F->FindSection(u"Layout");
  auto Device = TRef<TStoreFuzzDevice>::Adopt(new TStoreFuzzDevice);
  TDrawFrame* RootFrame = Device->AllocRootFrame();
  auto* Root = new TGroupControl(RootFrame);
  Root->SetSize(400, 300);
  auto* Top = new TGroupControl(Root->AddFrame());
  Top->SetSize(400, 40);
  auto* Bottom = new TGroupControl(Root->AddFrame());
  Bottom->SetSize(400, 40);
  auto Helper = TRef<TToolControlHelper>::Adopt(new TToolControlHelper(F->FindSection(u"Data")));
  TStoreFuzzAllocs Allocs{Helper.Get()};
  auto Store = TRef<TToolBarStore>::Adopt(new TToolBarStore(F->FindSection(u"Store")));
  Store->OnGetAllocFunction = MakeMethod<&TStoreFuzzAllocs::Get>(&Allocs);
  Store->AllocToolBar(u"top-a", Top, tbtTool, tbaLeft);
  Store->AllocToolBar(u"bottom", Bottom, tbtStatus, tbaRight);
  int32_t Visible = 0;
  for (int32_t N = 1; Layout && Layout->FindIdent(u"T" + IntToStr(N)); ++N) {
    const auto Fields = SplitToolFields(Layout->FindIdent(u"T" + IntToStr(N))->GetData().ToString());
    if (Fields.size() >= 2 && Fields[1] == u"1") ++Visible;
  }
  for (const char16_t* Name : {u"top-a", u"bottom", u"top-a"}) {
    Store->LoadFromIni(Name, Layout, u"T", false);
    TToolBarHelper* Bar = Store->FindToolBar(Name);
    FUZZ_CHECK(Bar != nullptr);
    FUZZ_CHECK(Bar->GetCount() <= Visible);
    for (int32_t I = 0; I < Bar->GetCount(); ++I) {
      FUZZ_CHECK(Bar->GetItems(I) != nullptr);
      FUZZ_CHECK(Bar->FindControl(Bar->GetIds(I)) != nullptr);
      Store->DoGetLocalValue(Bar->GetIds(I), u"x");
    }
  }
  Root->Free();
  RootFrame->Free();
  return 0;
}
