// The portable device interface over a minimal recording back end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "FakeDevice3D.h"
#include "gpu/DevShader.h"
#include "gpu/DrawDevice.h"
#include "gpu/Engine3D.h"
#include "gpu/Renderer3D.h"

namespace {

// Atomic because the allocator may be entered from several threads at once; a plain counter could
// lose a call and hide a double creation.
std::atomic<int> AllocCount{0};
T3DEngine* CountingAlloc() {
  ++AllocCount;
  return new TFakeEngine;
}

// Puts the fake engine's allocator in place for each test and restores the previous one, as the
// engine and ALLOCENGINE are global.
class Device3D : public testing::Test {
protected:
  void SetUp() override { FSaved = InstallFakeEngine(); }
  void TearDown() override { RestoreEngine(FSaved); }
  TAllocEngine FSaved = nullptr;
};

}  // namespace

TEST_F(Device3D, EngineIsMadeOnceAcrossThreads) {
  // The current engine must go first, or the threads would find it and the counting allocator
  // would not run.
  Free3DEngine();
  ALLOCENGINE = CountingAlloc;
  AllocCount = 0;
  std::vector<T3DEngine*> Seen(8);
  std::vector<std::thread> Threads;
  for (int I = 0; I < 8; ++I) Threads.emplace_back([&, I] { Seen[size_t(I)] = _3DEngine(); });
  for (auto& T : Threads) T.join();
  EXPECT_EQ(AllocCount.load(), 1);
  for (T3DEngine* E : Seen) EXPECT_EQ(E, Seen[0]);
  ASSERT_NE(Seen[0], nullptr);
}

TEST_F(Device3D, NoBackEndGivesNoEngineAndNoOperator) {
  Free3DEngine();
  ALLOCENGINE = nullptr;
  EXPECT_EQ(_3DEngine(), nullptr);
  auto Dev = MakeRef<TFakeDevice>();
  auto R = MakeRef<TFakeRenderer>(Dev.Get());
  // The renderer here is valid, so the null result comes from the missing engine alone.
  EXPECT_EQ(T3DRenderer::CreateDrawOperator(R.Get(), Data2ByteString("COLOR"), bf_Alpha, 1), nullptr);
}

TEST_F(Device3D, SetParamsReinitialisesOnlyOnChange) {
  auto Dev = MakeRef<TFakeDevice>();
  auto A = MakeRef<TFakeRenderer>(Dev.Get());
  auto B = MakeRef<TFakeRenderer>(Dev.Get());
  Dev->SetParams(Rect(0, 0, 10, 10), {0, 0}, false);
  EXPECT_EQ(A->ReInits, 1);
  EXPECT_EQ(B->ReInits, 1);
  Dev->SetParams(Rect(0, 0, 10, 10), {0, 0}, false);
  EXPECT_EQ(A->ReInits, 1);
  Dev->SetParams(Rect(0, 0, 10, 10), {0, 0}, true);  // flag alone
  EXPECT_EQ(A->ReInits, 2);
  // Going from a real rectangle to an empty one counts as a change.
  Dev->SetParams(Rect(0, 0, 0, 0), {0, 0}, true);
  EXPECT_EQ(A->ReInits, 3);
  // Both rectangles are empty, so they compare as equal although their coordinates differ.
  Dev->SetParams(Rect(5, 5, 5, 9), {0, 0}, true);  // another empty rectangle
  EXPECT_EQ(A->ReInits, 3);
  Dev->SetParams(Rect(5, 5, 5, 9), {1, 0}, true);
  EXPECT_EQ(A->ReInits, 4);
  // The rectangle is moved to the offset and keeps its size: 0 wide and 9 - 5 = 4 high, starting
  // at (1, 0).
  EXPECT_EQ(Dev->GetAbsoluteRect(), Rect(1, 0, 1, 4));
}

TEST_F(Device3D, DisposingDeviceDetachesRenderersAndFreesListeners) {
  auto Dev = TRef<TFakeDevice>::Adopt(new TFakeDevice);
  auto R = MakeRef<TFakeRenderer>(Dev.Get());
  bool Freed = false;
  // The list owns the probe, which reports its own destruction through Freed.
  Dev->Listeners->Add(new TFreeProbe(Freed));
  Dev.Reset();
  EXPECT_TRUE(Freed);
  EXPECT_EQ(R->Device, nullptr);
  R.Reset();  // must not touch the freed device
  // A renderer freed first leaves its device's list.
  auto Dev2 = MakeRef<TFakeDevice>();
  // Adopt leaves R2 as the only owner, so the Reset below really destroys the renderer.
  auto R2 = TRef<TFakeRenderer>::Adopt(new TFakeRenderer(Dev2.Get()));
  EXPECT_EQ(Dev2->Renderers->GetCount(), 1);
  R2.Reset();
  EXPECT_EQ(Dev2->Renderers->GetCount(), 0);
}

TEST_F(Device3D, SetCodeStrStopsAfterFailedVertexPart) {
  auto S = MakeRef<TFakeShader>(bf_Alpha, 0);
  S->FailVertex = true;
  EXPECT_FALSE(S->SetCodeStr(Data2ByteString("X")));
  // The vertex part is compiled first; when it fails, the pixel part is not tried.
  ASSERT_EQ(S->Calls.size(), 1u);
  EXPECT_EQ(S->Calls[0].first, sct_VS);
  S->FailVertex = false;
  S->Calls.clear();
  EXPECT_TRUE(S->SetCodeStr(Data2ByteString("X")));
  ASSERT_EQ(S->Calls.size(), 2u);
  EXPECT_EQ(S->Calls[1].first, sct_PS);
  S->Calls.clear();
  EXPECT_TRUE(S->SetCode(sct_PS, {}));
  ASSERT_EQ(S->Calls.size(), 1u);
  EXPECT_EQ(S->Calls[0].second.GetLen(), 0);
  const uint8_t Bytes[] = {'a', 0, 'b'};
  // The zero byte in the middle must not end the code, so the recorded length is 3 and not 1. It
  // is the second entry, after the empty code set above.
  S->SetCode(sct_VS, Bytes);
  EXPECT_EQ(S->Calls[1].second.GetLen(), 3);
}

TEST_F(Device3D, CreateDrawOperatorCompilesAndHoldsTheShader) {
  auto Dev = MakeRef<TFakeDevice>();
  auto R = MakeRef<TFakeRenderer>(Dev.Get());
  EXPECT_EQ(T3DRenderer::CreateDrawOperator(nullptr, Data2ByteString("COLOR"), bf_One, 2), nullptr);
  // Adopt takes over the returned reference, so the operator, and with it the shader, is freed at
  // the end of the test.
  auto Op = TRef<TDrawOperator>::Adopt(T3DRenderer::CreateDrawOperator(R.Get(), Data2ByteString("COLOR"), bf_One, 2));
  ASSERT_TRUE(Op);
  EXPECT_EQ(Op->Renderer, R.Get());
  ASSERT_NE(Op->Shader, nullptr);
  EXPECT_EQ(Op->Shader->Blend, bf_One);
  EXPECT_EQ(Op->Shader->Param, 2);
  EXPECT_EQ(Op->Shader->RefCount(), 1);  // the operator's own reference
  // Two calls mean that both the vertex and the pixel part were handed over.
  EXPECT_EQ(static_cast<TFakeShader*>(Op->Shader)->Calls.size(), 2u);
}
