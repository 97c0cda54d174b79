// The drag image window over recording form services: placement of the
// picture centred on the point, when the window is made, shown, moved,
// hidden and freed, and the hand-over of pictures.
#include "toolkit/services/DragForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/core/Bitmap.h"
#include "graphics/core/PixelFormat.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "platform/formservices/FormServices.h"
#include "toolkit/core/StylesStore.h"

namespace {

// Form services that only record what the drag form asks of its window.
class TDragRecordingServices : public TFormServices {
public:
  // ALog is borrowed: the services write to the fixture's vector and never free it, so that vector
  // must outlive them.
  explicit TDragRecordingServices(std::vector<std::string>* ALog) : TFormServices(ffs_DragObject), Log(ALog) {}
  std::vector<std::string>* Log;
  TRect Bounds;
  bool Visible = false;
  TSize ImageSize;
  bool HWAccelAtMaking = false;

  String GetCaption() override { return String(); }
  void SetCaption(const String&) override {}
  // Only the visible flag is modelled; a query for another flag gets false.
  bool GetFormFlag(TFrameFormFlag F) override { return F == fff_Vsible && Visible; }
  void SetFormFlag(TFrameFormFlag F, bool V) override {
    if (F == fff_Vsible) Visible = V;
  }
  TRect GetBoundsRect() override { return Bounds; }
  void SetBoundsRect(const TRect& R) override {
    // Each call is logged, even one with unchanged bounds, so a missing entry proves that the drag
    // form did not ask for a move.
    Bounds = R;
    Log->push_back("bounds " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                   std::to_string(R.Right) + "," + std::to_string(R.Bottom));
  }
  bool GetActive() override { return false; }
  bool ShowModalInt(TFormServices*) override { return false; }
  void Update() override {}
  // The text tells whether an owner was passed. The tests expect plain "popup", so the drag image
  // is shown without one.
  bool ShowPopup(TFormServices* Owner) override {
    Log->push_back(Owner ? "popup owned" : "popup");
    Visible = true;
    return true;
  }
  // The entry and the flag are written before Free, because this object may be gone afterwards.
  // Nothing may touch a member past that call.
  void CloseForm(bool) override {
    Log->push_back(CloseMode == fcm_Free ? "close free" : "close hide");
    Visible = false;
    if (CloseMode == fcm_Free) Free();  // the window frees its services
  }
  TRect GetNormalPos() override { return Bounds; }
  bool IsKeyPressed(uint16_t) override { return false; }
  // Image must not be null here: its size is read for the log before the reference is given up.
  void SetFormImage(TImage* Image, bool FreeIt, float Alpha) override {
    ImageSize = {Image->Width(), Image->Height()};
    // std::to_string prints a float with six decimals, so an alpha of 1 reads "1.000000" in the
    // expected logs.
    Log->push_back("image " + std::to_string(Image->Width()) + "x" + std::to_string(Image->Height()) + " alpha " +
                   std::to_string(Alpha));
    if (FreeIt) TRefObject::Free(Image);
  }
};

// The theme's shared style store (whose background new windows take) lives
// for the process: made before the first test counts its objects.
class TDragFormEnvironment : public testing::Environment {
  void SetUp() override {
    if (TStylesStore* S = GetStyles(DARKMODE)) S->GetRangeColor(0.0f);
  }
};
// Registered during static initialisation, so that SetUp runs before the first test. GoogleTest
// owns and deletes the object; the variable exists only to make the call happen.
testing::Environment* const DragFormEnvironment = testing::AddGlobalTestEnvironment(new TDragFormEnvironment);

// ALLOCFORMFUNC is a plain function pointer and can't capture the fixture, so the allocator finds
// the current test's log here. It is set in SetUp and cleared in TearDown.
std::vector<std::string>* DragLog = nullptr;
// The services made last, not owned. The pointer is good only until their window is closed with
// fcm_Free.
TDragRecordingServices* LastDragServices = nullptr;

TFormServices* AllocDragRecording(TFrameFormStyle Style, const TFColor&) {
  // The style asked for is only logged; the services are built as a drag object either way. A
  // wrong request therefore shows up as "made other" in the log.
  DragLog->push_back(Style == ffs_DragObject ? "made drag object" : "made other");
  LastDragServices = new TDragRecordingServices(DragLog);
  // Sampled inside the allocation because the drag form turns the flag off only around this call.
  // Afterwards it already reads true again.
  LastDragServices->HWAccelAtMaking = HWACCELERATED;
  return LastDragServices;
}

// The pixels are left unfilled, as the tests using this picture look at its size alone. The drag
// form given the picture takes over the reference.
TImage* DragPicture(int32_t W, int32_t H) {
  return AllocImageWrapper(new TDirectBitmap(W, H, PF_BGRA8), true, u"drag picture");
}

// Puts the recording allocator in place for one test. The saved values are read when the fixture
// is constructed, before SetUp overwrites the globals, and TearDown puts them back.
struct DragFormFixture : testing::Test {
  std::vector<std::string> Log;
  TAllocFormFunc SavedAlloc = ALLOCFORMFUNC;
  bool SavedHW = HWACCELERATED;
  void SetUp() override {
    DragLog = &Log;
    ALLOCFORMFUNC = &AllocDragRecording;
    // Starts as true so that a false seen while the window is made can only come from the drag
    // form itself.
    HWACCELERATED = true;
  }
  void TearDown() override {
    ALLOCFORMFUNC = SavedAlloc;
    HWACCELERATED = SavedHW;
    DragLog = nullptr;
  }
  // Returns the entries and empties the log, so each expectation covers just the calls since the
  // previous TakeLog.
  std::vector<std::string> TakeLog() { return std::exchange(Log, {}); }
};

using StrList = std::vector<std::string>;

TEST(DragFormGeometry, PictureCentredOnThePoint) {
  struct Case {
    TPoint Pos;
    TSize Size;
    TRect Want;
  };
  // Half the size, rounded down, is taken from the point, then the full size is added. For 101x51
  // at (500, 300): 500 - 50 = 450 and 450 + 101 = 551; 300 - 25 = 275 and 275 + 51 = 326. An odd
  // size thus has its extra pixel right of and below the centre, and an empty size gives an empty
  // rectangle at the point.
  for (const Case& C : {Case{{500, 300}, {101, 51}, {450, 275, 551, 326}},
                        Case{{0, 0}, {32, 32}, {-16, -16, 16, 16}},
                        Case{{-5, -5}, {3, 3}, {-6, -6, -3, -3}},
                        Case{{10, 20}, {0, 0}, {10, 20, 10, 20}}}) {
    EXPECT_EQ(DragFormRect(C.Pos, C.Size), C.Want) << C.Pos.X << "," << C.Pos.Y;
  }
}

TEST_F(DragFormFixture, ShowMakesPlacesAndShowsTheWindowOnce) {
  TDragForm* D = new TDragForm(DragPicture(101, 51));
  EXPECT_EQ(D->Form, nullptr) << "no window before it is needed";
  EXPECT_EQ(D->Size.cx, 0);
  D->SetPosition(500, 300);
  EXPECT_EQ(D->Form, nullptr) << "a hidden drag form only stores the centre";
  D->Show();
  ASSERT_NE(D->Form, nullptr);
  EXPECT_FALSE(LastDragServices->HWAccelAtMaking) << "made without the GPU drawer";
  EXPECT_TRUE(HWACCELERATED) << "the flag is restored";
  EXPECT_EQ(D->Form->CloseMode, fcm_Hide);
  EXPECT_EQ(D->Image, nullptr) << "handed over";
  // The order counts: the picture goes first because its size is needed for the bounds, and the
  // bounds are set before the popup so that the window appears in its place.
  EXPECT_EQ(TakeLog(), (StrList{"made drag object", "image 101x51 alpha 1.000000", "bounds 450,275,551,326", "popup"}));
  EXPECT_TRUE(D->GetVisible());
  D->SetPosition(500, 300);
  EXPECT_TRUE(TakeLog().empty()) << "moving to where it is sets no bounds";
  D->SetPosition(510, 300);
  EXPECT_EQ(TakeLog(), (StrList{"bounds 460,275,561,326"}));
  D->Hide();
  EXPECT_FALSE(D->GetVisible());
  D->SetPosition(0, 0);
  EXPECT_EQ(TakeLog(), (StrList{"close hide"})) << "hidden: only the centre moves";
  D->Show();
  // The centre stored while hidden is applied now: 0 - 50 = -50 and 0 - 25 = -25, with the full
  // size added for the other corner. Neither "made" nor "image" is logged, so window and picture
  // were both kept.
  EXPECT_EQ(TakeLog(), (StrList{"bounds -50,-25,51,26", "popup"})) << "the same window again";
  // A new picture goes to the window at once and re-centres it.
  D->SetImage(DragPicture(20, 10));
  EXPECT_EQ(TakeLog(), (StrList{"image 20x10 alpha 1.000000", "bounds -10,-5,10,5"}));
  // Hiding left the window alive under fcm_Hide; the log entry below shows that freeing closes it
  // with fcm_Free instead. The caller's pointer is set to null, which is why the second call finds
  // nothing to free and returns false.
  EXPECT_TRUE(FreeDragForm(D));
  EXPECT_EQ(D, nullptr);
  EXPECT_EQ(TakeLog(), (StrList{"close free"}));
  EXPECT_FALSE(FreeDragForm(D));
}

TEST_F(DragFormFixture, WithoutAPictureTheWindowIsMadeButNotShown) {
  TDragForm* D = new TDragForm(nullptr);
  // Asks for the centre and for showing in one call. Without a picture only the making is logged:
  // no bounds and no popup.
  D->SetParams({100, 100}, true);
  ASSERT_NE(D->Form, nullptr);
  EXPECT_FALSE(D->GetVisible());
  EXPECT_EQ(TakeLog(), (StrList{"made drag object"}));
  D->SetImage(DragPicture(10, 10));
  D->Show();
  EXPECT_TRUE(D->GetVisible());
  // Drops the entries so far, so that the last check sees only what follows the removal of the
  // picture.
  TakeLog();
  D->SetImage(nullptr);
  EXPECT_FALSE(D->GetVisible()) << "no picture hides the window";
  EXPECT_EQ(D->Size.cx, 0);
  FreeDragForm(D);
  // A picture never handed over goes with the drag form.
  TDragForm* Held = new TDragForm(DragPicture(5, 5));
  EXPECT_EQ(Held->Size.cx, 0) << "the size follows the picture once it is handed over";
  FreeDragForm(Held);
  // "close hide" comes from SetImage(nullptr) and "close free" from freeing D. Held adds nothing,
  // since it never made a window.
  EXPECT_EQ(TakeLog(), (StrList{"close hide", "close free"}));
}

TEST_F(DragFormFixture, TheStockRemovePicture) {
  TImage* R = GetRemoveImage();
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->Width(), 32);
  EXPECT_EQ(R->Height(), 32);
  TRef<TDirectBitmap> B = TRef<TDirectBitmap>::Adopt(new TDirectBitmap(32, 32, PF_BGRA8));
  // Copied into a 32-bit bitmap of the same size so that Row32 can read single pixels.
  B->Assign(R->GetOriginalBitmap());
  const TFColorA Centre = B->Row32(16)[16];
  // Pixel (16, 16) lies at the middle of the 32x32 picture, where the strokes meet. The loose
  // limits ask for a strong red without fixing the exact shade.
  EXPECT_GT(Centre.R, 150);
  EXPECT_LT(Centre.G, 80);
  EXPECT_EQ(Centre.A, 255);
  EXPECT_EQ(B->Row32(16)[1].A, 0) << "transparent beside the cross";
  // The caller holds its own reference to the stock picture and has to release it.
  FreeImage(R);
}

}  // namespace
