// The asynchronous text producer: one waiting request per object, forgotten
// receivers, and a Close that returns while the worker is still inside a
// picture, whose late result touches nothing freed.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "../../base/FakeApplication.h"
#include "base/Monitor.h"
#include "graphics/core/Bitmap.h"
#include "graphics/images/BitmapStore.h"
#include "graphics/images/SysImage.h"
#include "slideshow/files/FileAccessor.h"
#include "slideshow/imagery/AsynTextProducer.h"
#include "slideshow/imagery/ShadowGenerator.h"

namespace {

// Pictures made on request; a name starting with "gate" blocks its maker
// until the test opens the gate.
class TAtpSource : public TFileSource {
public:
  std::mutex M;
  std::condition_variable C;
  std::vector<String> Asked;
  bool Entered = false;
  bool Open = false;

  void WaitEntered() {
    std::unique_lock<std::mutex> G(M);
    C.wait(G, [&] { return Entered; });
  }
  void OpenGate() {
    std::lock_guard<std::mutex> G(M);
    Open = true;
    C.notify_all();
  }
  TImage* Make(const String& Name) {
    std::unique_lock<std::mutex> G(M);
    // Shadow pictures are looked for by their own names first.
    if (Name.rfind(u"Shadow: ", 0) == 0) return nullptr;
    Asked.push_back(Name);
    if (Name.rfind(u"gate", 0) == 0) {
      Entered = true;
      C.notify_all();
      C.wait(G, [&] { return Open; });
    }
    auto* B = new TDirectBitmap(8, 6, PF_BGRA8);
    return AllocImageWrapper(B, true, Name);
  }

protected:
  TStream* GetStreamInt(const String&) override { return nullptr; }
};

// Names are unique per run so that the process-wide image cache never
// answers for the source.
String AtpName(const char16_t* Base) {
  static std::atomic<int> N{0};
  return String(Base) + u"-" + IntToStr(++N) + u".png";
}

struct TAtpGot {
  std::vector<String> Names;
  int32_t Shadows = 0;
  TTextImageReceiver Receiver() {
    return [this](const String& Name, TImage* Image, TShadow* Shadow) {
      Names.push_back(Name);
      Shadows += Shadow != nullptr;
      FreeImage(Image);
      TRefObject::Free(Shadow);
    };
  }
};

class AsynTextProducerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Source = new TAtpSource();
    Source->IsGeneratedName = [](const String&) { return true; };
    Handle = Source->RegisterLoadCallback([this](TRefObject*, const String& FN) { return Source->Make(FN); });
    Accessor = new TFileAccessor(Source);
  }
  void TearDown() override {
    if (Producer) Producer->Close();
    TRefObject::Free(Producer);
    // Hang guard: every worker ends once its gate is open.
    Source->OpenGate();
    EXPECT_EQ(WaitActivities(30000), 0);
    A->Deliver();
    TRefObject::Free(Handle);
    TRefObject::Free(Accessor);
    TRefObject::Free(Source);
    A->Free();
  }
  // Delivers messages until Done holds (hang guard: a minute).
  template <class F>
  bool DeliverUntil(F Done) {
    for (int I = 0; I < 60000 && !Done(); ++I) {
      A->Deliver();
      Sleep(1);
    }
    return Done();
  }

  TFakeApp* A = new TFakeApp;
  TAtpSource* Source = nullptr;
  TCallbackHandle* Handle = nullptr;
  TFileAccessor* Accessor = nullptr;
  TAsynTextProducer* Producer = nullptr;
  TAtpGot Got;
};

TEST_F(AsynTextProducerTest, OnlyTheNewestWaitingRequestOfAnObjectIsMade) {
  Producer = new TAsynTextProducer(Accessor);
  const String Gate = AtpName(u"gate"), First = AtpName(u"first"), Second = AtpName(u"second");
  Producer->NeedBitmap(Got.Receiver(), u"{other}", Gate, String(), false);
  Source->WaitEntered();
  Producer->NeedBitmap(Got.Receiver(), u"{object}", First, String(), false);
  Producer->NeedBitmap(Got.Receiver(), u"{object}", Second, String(), false);
  EXPECT_EQ(Producer->GetTaskCount(), 2);
  Source->OpenGate();
  ASSERT_TRUE(DeliverUntil([&] { return Got.Names.size() == 2; }));
  EXPECT_EQ(Got.Names, (std::vector<String>{Gate, Second}));
  EXPECT_EQ(Got.Shadows, 2);
  {
    std::lock_guard<std::mutex> G(Source->M);
    EXPECT_EQ(Source->Asked, (std::vector<String>{Gate, Second}));
  }
  EXPECT_EQ(Producer->GetTaskCount(), 0);

  // A shadow alone: the picture is made but not handed over.
  Producer->NeedBitmap(Got.Receiver(), u"{object}", AtpName(u"third"), String(), true);
  ASSERT_TRUE(DeliverUntil([&] { return Got.Names.size() == 3; }));
  EXPECT_EQ(Got.Names.back(), u"");
  EXPECT_EQ(Got.Shadows, 3);
}

TEST_F(AsynTextProducerTest, ForgottenReceiverGetsNothing) {
  Producer = new TAsynTextProducer(Accessor);
  Producer->NeedBitmap(Got.Receiver(), u"{gone}", AtpName(u"gate"), String(), false);
  Source->WaitEntered();
  Producer->NeedBitmap(Got.Receiver(), u"{gone}", AtpName(u"later"), String(), false);
  Producer->ForgetReceiver(u"{gone}");
  EXPECT_EQ(Producer->GetTaskCount(), 1);  // the taken one, cancelled
  Source->OpenGate();
  ASSERT_TRUE(DeliverUntil([&] { return Producer->GetTaskCount() == 0; }));
  EXPECT_TRUE(Got.Names.empty());
}

TEST_F(AsynTextProducerTest, CloseLeavesABusyWorkerWithWhatItHolds) {
  Producer = new TAsynTextProducer(Accessor);
  Producer->NeedBitmap(Got.Receiver(), u"{busy}", AtpName(u"gate"), String(), false);
  Producer->NeedBitmap(Got.Receiver(), u"{waiting}", AtpName(u"never"), String(), false);
  Source->WaitEntered();
  // The worker stays inside its picture: Close gives up waiting for it.
  Producer->Close();
  EXPECT_TRUE(Producer->IsFinished());
  EXPECT_EQ(Producer->GetTaskCount(), 0);
  Producer->NeedBitmap(Got.Receiver(), u"{after}", AtpName(u"after"), String(), false);
  EXPECT_EQ(Producer->GetTaskCount(), 0);
  // The producer and the accessor go while the worker still works.
  TRefObject::Free(std::exchange(Producer, nullptr));
  TRefObject::Free(std::exchange(Accessor, nullptr));
  Source->OpenGate();
  EXPECT_EQ(WaitActivities(30000), 0);
  A->Deliver();
  EXPECT_TRUE(Got.Names.empty());
  std::lock_guard<std::mutex> G(Source->M);
  EXPECT_EQ(Source->Asked.size(), 1u);
}

}  // namespace
