#include <gtest/gtest.h>

#include <set>

#include "AnimationTestUtil.h"

namespace {

TEST(AnimatedFieldTables, FollowFromTheFieldList) {
  TByteRange Ranges[GroupCount];
  // Starting from empty ranges lets the union below rebuild each group's range from the field
  // list, for comparison with GROUPRANGES.
  for (auto& R : Ranges) R = EMPTYRANGE;
  for (int32_t I = 0; I < AniFieldCount; ++I) {
    EXPECT_EQ(ANIFIELDS[I].FieldIndex, I);
    UnionRange(Ranges[ANIFIELDS[I].FieldGroup], {uint8_t(I), uint8_t(I + 1)});
    // PairIndex is the distance back to the first member of a pair. Later members share that
    // member's slot and have no INI key of their own, because one key holds both values.
    if (ANIFIELDS[I].PairIndex > 0) {
      const int32_t First = I - ANIFIELDS[I].PairIndex;
      EXPECT_EQ(FieldPairFirst[I], First);
      EXPECT_EQ(FieldPairFirst[First], First);
      EXPECT_EQ(FieldPairSlot[I], FieldPairSlot[First]);
      EXPECT_EQ(PairSlotField[FieldPairSlot[I]], First);
      EXPECT_EQ(ANIFIELDS[I].IniKey, nullptr);
    }
  }
  for (int32_t G = 0; G < GroupCount; ++G) EXPECT_EQ(Ranges[G], GROUPRANGES[G]) << G;
  EXPECT_TRUE(GROUPRANGES[ColorGroup].IsEmpty());
  EXPECT_EQ(FieldPairSlot[9], 1);
  for (int32_t R : NOTDOTTEDFIELDS) EXPECT_EQ(std::string(ANIFIELDS[R].ExprName).find('.'), std::string::npos);
}

TEST(ObjectTypes, NamesReadWithoutCase) {
  // Matching ignores case but needs the whole name, so Texts is unknown although it starts with
  // Text. Names starting with a digit or a non-ASCII letter are unknown too.
  const std::pair<const char16_t*, TKivObjectType> Cases[] = {
      {u"Image", pot_StaticImage}, {u"image", pot_StaticImage}, {u"AniImage", pot_AniImage},
      {u"Viewport", pot_MaskRoot}, {u"ViewPort", pot_MaskRoot},  {u"VIDEO", pot_Video},
      {u"Audio", pot_Audio},       {u"Box", pot_Box},            {u"Button", pot_Button},
      {u"Frame", pot_Frame},       {u"MaskStencil", pot_MaskStencil}, {u"maskcontent", pot_MaskContent},
      {u"RichText", pot_RichText}, {u"Splitter", pot_Splitter},  {u"Text", pot_Text},
      {u"Texts", pot_Unknown},     {u"", pot_Unknown},           {u"1Image", pot_Unknown},
      {u"\u00C4udio", pot_Unknown}, {u"Zoom", pot_Unknown}};
  for (const auto& [Name, Type] : Cases) EXPECT_EQ(ObjectName2Type(Name), Type) << WideStringToUTF8(Name);
  EXPECT_EQ(std::u16string(OBJECTTYPE2NAME[pot_MaskRoot]), u"ViewPort");
  EXPECT_EQ(OBJECTTYPE2NAME[pot_AniImage], nullptr);
  for (int32_t T = 0; T < ObjectTypeCount; ++T) {
    // Some types can be read but have no name to write, such as pot_AniImage, so null entries are
    // skipped in the round trip.
    if (OBJECTTYPE2NAME[T]) {
      EXPECT_EQ(ObjectName2Type(OBJECTTYPE2NAME[T]), T);
    }
  }
}

// An empty Origin means that no Origin key is written at all.
struct TTimeCase {
  const char* Origin;
  const char* Time;
  double Expected;
};

class KeyFrameTimes : public testing::TestWithParam<TTimeCase> {};

TEST_P(KeyFrameTimes, ResolveAgainstTheirOrigin) {
  std::string K = "    Time=" + std::string(GetParam().Time) + "\n";
  if (*GetParam().Origin) K += "    Origin=" + std::string(GetParam().Origin) + "\n";
  // The three numbers set the slide end at 6000, the end of the previous effect at 800, and the
  // start of the next effect at 1000 before the slide end, which is 5000.
  TTestSlide S(ObjectWith("Image", {K}), {6000, 800, 1000});
  ASSERT_EQ(S.Root->KeyFrames.Count, 1);
  EXPECT_EQ(S.Kf(0)->Time, GetParam().Expected);
}

// The fraction of Time is dropped before the origin is added: 6000+1500 = 7500 and 5000-500 =
// 4500. An unknown origin counts from the slide begin, and unreadable text counts as 0, so
// SlideEnd with "abc" gives 6000.
INSTANTIATE_TEST_SUITE_P(
    Props, KeyFrameTimes,
    testing::Values(TTimeCase{"SlideEnd", "1500.7", 7500}, TTimeCase{"slideend", "-500", 5500},
                    TTimeCase{"PrevEffectEnd", "100", 900}, TTimeCase{"NextEffectBegin", "-500", 4500},
                    TTimeCase{"SlideBegin", "250", 250}, TTimeCase{"", "250", 250},
                    TTimeCase{"Somewhere", "250", 250}, TTimeCase{"SlideEnd", "abc", 6000},
                    TTimeCase{"", ".5", 0}));

TEST(KeyFrames, OutOfOrderKeysAreSortedStably) {
  // The opacities number the expected order. The two keyframes at 3000 must keep their file order,
  // 3 before 4.
  TTestSlide S(ObjectWith("Image", {"    Time=3000\n    Opacity=3\n", "    Time=1000\n    Opacity=1\n",
                                    "    Time=3000\n    Opacity=4\n", "    Time=2000\n    Opacity=2\n"}));
  ASSERT_EQ(S.Root->KeyFrames.Count, 4);
  const float Expect[] = {1, 2, 3, 4};
  for (int32_t I = 0; I < 4; ++I) {
    EXPECT_EQ(S.Kf(I)->Index, I);
    EXPECT_EQ(S.Kf(I)->GetValueOrDef(af_Opacity), Expect[I]);
  }
  EXPECT_TRUE(S.Root->KeyFrames.NeedIniReorder);
  // Writing the times renames and reorders the INI objects.
  S.Root->WriteTimes(false, false);
  // Loading sorts the keyframes in memory and merely flags the file order as stale; WriteTimes
  // brings the INI objects into line and clears the flag.
  EXPECT_FALSE(S.Root->KeyFrames.NeedIniReorder);
  TIniObject* Obj = S.Section()->FindObject(u"Obj");
  int32_t N = 0;
  for (int32_t I = 0; I < Obj->GetCount(); ++I) {
    TIniItem* It = Obj->GetItem(I);
    // Plain keys of the node share this list with the keyframe objects and must not be counted.
    if (!It->IsA(ic_Object)) continue;
    ++N;
    EXPECT_EQ(It->GetName(), u"KeyPoint" + IntToStr(N));
    EXPECT_EQ(Value(static_cast<TIniList*>(It), u"Opacity"), std::to_string(N));
  }
  EXPECT_EQ(N, 4);
}

// Extra holds node-level keys and Grps the keyframe's mask; an empty Grps leaves the key out, so
// the type's default applies.
struct TMaskCase {
  const char* Type;
  const char* Extra;
  const char* Grps;
  TGroupSet Expected;
};

class GroupMasks : public testing::TestWithParam<TMaskCase> {};

TEST_P(GroupMasks, DependOnObjectType) {
  std::string K = "    Time=0\n";
  if (*GetParam().Grps) K += "    grps=" + std::string(GetParam().Grps) + "\n";
  TTestSlide S(ObjectWith(GetParam().Type, {K}, GetParam().Extra));
  EXPECT_EQ(S.Kf(0)->Groups, GetParam().Expected);
}

// The result is the requested mask cut down to what the type allows. Audio keeps bits 1 and 2, so
// 255 gives 6, and it also keeps 512 when asked for. Box turns 129 into 1, and AnimEnable=1 takes
// 128 away from an image.
INSTANTIATE_TEST_SUITE_P(
    Props, GroupMasks,
    testing::Values(TMaskCase{"Audio", "", "255", 6}, TMaskCase{"Audio", "", "767", 512 + 6},
                    TMaskCase{"Text", "", "", 127}, TMaskCase{"Image", "", "", 255},
                    TMaskCase{"Image", "  AnimEnable=1\n", "", 127}, TMaskCase{"Video", "", "255", 255},
                    TMaskCase{"Box", "", "129", 1}, TMaskCase{"ViewPort", "", "", 127},
                    TMaskCase{"Splitter", "", "255", 0}, TMaskCase{"MaskStencil", "", "", 0},
                    TMaskCase{"RichText", "", "", 63}, TMaskCase{"Image", "", "3", 3}));

TEST(KeyFrames, PairValuesReadAndWrite) {
  // A pair with one number reads its second member as 0 and still reports success.
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Position=10\n", "    Time=1000\n    Position=10,20\n"}));
  float V = -1;
  EXPECT_TRUE(S.Kf(0)->GetValue(af_PosY, V));
  EXPECT_EQ(V, 0);
  EXPECT_TRUE(S.Kf(0)->GetValue(af_PosX, V));
  EXPECT_EQ(V, 10);
  // Writing one member rewrites the shared key and must preserve the other, here the 10.
  S.Kf(1)->SetValue(af_PosY, 0.5f);
  TIniObject* K2 = S.Kf(1)->Ini;
  EXPECT_EQ(Value(K2, u"Position"), "10,0.5");
  // A pair member is written with the digits of the float widened to double, so 0.1f does not come
  // back as 0.1. A single field such as Opacity is written shorter, as 12.345679.
  S.Kf(0)->SetValue(af_PosY, 0.1f);
  EXPECT_EQ(Value(S.Kf(0)->Ini, u"Position"), "10,0.1000000014901161");
  S.Kf(1)->SetValue(af_Opacity, 12.3456789f);
  EXPECT_EQ(Value(K2, u"Opacity"), "12.345679");
  EXPECT_TRUE(S.Kf(1)->GetValue(af_Opacity, V));
  EXPECT_FLOAT_EQ(V, 12.345679f);
  // A missing CenterPos pair gets an empty key on binding; writing its second
  // member leaves the first empty.
  EXPECT_EQ(Value(K2, u"CenterPos"), "");
  S.Kf(1)->SetValue(10, 7);
  EXPECT_EQ(Value(K2, u"CenterPos"), ",7");
}

TEST(KeyFrames, SetValueMarksGroupAndIsRefusedForSplitters) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    grps=1\n"}));
  // Field 4 is ScaleX, whose group has bit value 4. Setting it adds that bit to the mask: 1|4 = 5.
  S.Kf(0)->SetValue(4, 50);
  EXPECT_EQ(Value(S.Kf(0)->Ini, u"grps"), "5");
  EXPECT_EQ(Value(S.Kf(0)->Ini, u"ScaleX"), "50");
  // A splitter allows no groups, so both SetValue and SetGroups leave its INI object untouched.
  TTestSlide Sp(ObjectWith("Splitter", {"    Time=0\n"}));
  Sp.Kf(0)->SetValue(4, 50);
  EXPECT_EQ(Value(Sp.Kf(0)->Ini, u"ScaleX"), "<none>");
  Sp.Kf(0)->SetGroups(255);
  EXPECT_EQ(Value(Sp.Kf(0)->Ini, u"grps"), "<none>");
  S.Kf(0)->SetGroups(255);
  EXPECT_EQ(Value(S.Kf(0)->Ini, u"grps"), "255");
}

TEST(KeyFrames, WriteTimeDetectsOrigins) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n", "    Time=0\n", "    Time=0\n", "    Time=0\n"}), {6000, 800, 1000});
  // SetTime does not sort, so the indices stay valid although the times are now out of order.
  S.Kf(0)->SetTime(6000);
  S.Kf(1)->SetTime(800);
  S.Kf(2)->SetTime(5000);
  S.Kf(3)->SetTime(1234.5);
  // A time that coincides with a known slide position is stored as that origin with offset 0.
  // Other times count from the slide begin with the fraction cut off, 1234.5 becoming 1234.
  const char* Origins[] = {"SlideEnd", "PrevEffectEnd", "NextEffectBegin", "SlideBegin"};
  const char* Times[] = {"0", "0", "0", "1234"};
  for (int32_t I = 0; I < 4; ++I) {
    S.Kf(I)->WriteTime();
    EXPECT_EQ(Value(S.Kf(I)->Ini, u"Origin"), Origins[I]);
    EXPECT_EQ(Value(S.Kf(I)->Ini, u"Time"), Times[I]);
  }
  // Without AutoOrigin even a time equal to the slide end is written as an absolute value.
  S.Root->AutoOrigin = false;
  S.Kf(0)->WriteTime();
  EXPECT_EQ(Value(S.Kf(0)->Ini, u"Origin"), "SlideBegin");
  EXPECT_EQ(Value(S.Kf(0)->Ini, u"Time"), "6000");
}

TEST(Nodes, ReloadKeepsNodesMatchedByGUID) {
  const std::string A = "  object A:Image\n    GUID={A}\n  end\n";
  const std::string B = "  object B:Text\n    GUID={B}\n  end\n";
  const std::string C = "  object C:Box\n  end\n";
  TTestSlide S("object Root:Frame\n" + A + B + C + "end\n");
  ASSERT_EQ(S.Root->Children.Count, 3);
  TKivObjectProps* Na = S.Root->Children.GetItem(0);
  TKivObjectProps* Nb = S.Root->Children.GetItem(1);
  // Child C came without a GUID, and loading wrote one into its INI object: 36 characters plus two
  // braces.
  const std::string NewGuid = Value(S.Section()->FindObject(u"Root")->FindObject(u"C"), u"GUID");
  EXPECT_EQ(NewGuid.size(), 38u);
  EXPECT_EQ(Nb->ObjType, pot_Text);
  EXPECT_EQ(S.Root->FindItem(Data2ByteString("{B}")), Nb);

  // The same tree with the children reordered and one removed.
  TIniObject* Root = S.Section()->FindObject(u"Root");
  TIniObject* ObjA = Root->FindObject(u"A");
  // Remove detaches the object without destroying it, which is why A can be inserted again while C
  // needs a separate Free.
  ObjA->Remove();
  Root->Insert(Root->GetCount(), ObjA);
  TIniObject* ObjC = Root->FindObject(u"C");
  ObjC->Remove();
  ObjC->Free();
  S.Reload();
  ASSERT_EQ(S.Root->Children.Count, 2);
  // The same node pointers must come back at their new positions, with Index and Parent brought up
  // to date.
  EXPECT_EQ(S.Root->Children.GetItem(0), Nb);
  EXPECT_EQ(S.Root->Children.GetItem(1), Na);
  EXPECT_EQ(Na->Index, 1);
  EXPECT_EQ(Na->Parent, S.Root.Get());
  EXPECT_EQ(FindReflectedProp(S.Root.Get(), Na), Na);
}

TEST(Nodes, FindReflectedPropWalksGUIDPaths) {
  const std::string Tree =
      "object Root:Frame\n  object F:Frame\n    GUID={F}\n    object X:Image\n      GUID={X}\n    end\n  end\nend\n";
  // Two separate slides are built from one text, so equal GUIDs name different node objects. The
  // lookup follows {F} and then {X} in the second tree, and a null root or node gives null.
  TTestSlide S1(Tree), S2(Tree);
  TKivObjectProps* X1 = S1.Root->FindItem(Data2ByteString("{X}"));
  TKivObjectProps* X2 = S2.Root->FindItem(Data2ByteString("{X}"));
  ASSERT_NE(X1, nullptr);
  EXPECT_EQ(FindReflectedProp(S2.Root.Get(), X1), X2);
  EXPECT_EQ(FindReflectedProp(nullptr, X1), nullptr);
  EXPECT_EQ(FindReflectedProp(S2.Root.Get(), nullptr), nullptr);
}

TEST(Nodes, ManyChildrenFoundThroughTheHash) {
  std::string Body = "object Root:Frame\n";
  for (int I = 0; I < 40; ++I) Body += "  object C" + std::to_string(I) + ":Box\n    GUID={" + std::to_string(I) + "}\n  end\n";
  TTestSlide S(Body + "end\n");
  for (int I = 0; I < 40; ++I) {
    TKivObjectProps* N = S.Root->Children.Find(Data2ByteString("{" + std::to_string(I) + "}"));
    ASSERT_NE(N, nullptr);
    EXPECT_EQ(N->Index, I);
    // The second argument is the index where the search starts. Beginning one past the child's own
    // position must find nothing, as the GUIDs are unique.
    EXPECT_EQ(S.Root->Children.FindPartial(N->GUID, I + 1), nullptr);
  }
  EXPECT_EQ(S.Root->Children.Find(Data2ByteString("{none}")), nullptr);
}

TEST(Nodes, TextTransformRangeAndParams) {
  TTestSlide S(ObjectWith("Text", {"    Time=500\n"}));
  double Start = 0, Dur = 0;
  S.Root->GetTextTransformRange(Start, Dur);
  EXPECT_EQ(Start, 500);
  // The range runs from the first keyframe to the slide end: 500 + 3500 = 4000.
  EXPECT_EQ(Dur, 3500);
  // The 7 shows that Base is overwritten with 0 even when no parameters are stored.
  double Base = 7;
  EXPECT_TRUE(S.Root->GetTextTransformParams(Base).IsEmpty());
  EXPECT_EQ(Base, 0);
  EXPECT_TRUE(S.Root->SetTextTransformParams(Data2ByteString("fly"), true, 1234.5));
  EXPECT_EQ(std::string(S.Root->GetTextTransformParams(Base).View()), "fly");
  // The base time loses its fraction when stored.
  EXPECT_EQ(Base, 1234);
  EXPECT_EQ(Value(S.Root->Ini, u"TextTransform"), "1");
}

TEST(Nodes, StatesSelectionAndVisibility) {
  TTestSlide S(ObjectWith("Image", {"    Time=100.9\n", "    Time=2500\n"}, "  DeltaTime1=250\n  DeltaTime2=500\n"));
  EXPECT_EQ(S.Root->NodeState, 1u);
  // SetNodeState returns whether the state changed, so repeating the call gives false. The
  // selected bit is 2, and 1|2 is the 3 written to TreeNode.
  EXPECT_TRUE(S.Root->SetNodeState(1u << tns_Selected, true));
  EXPECT_FALSE(S.Root->SetNodeState(1u << tns_Selected, true));
  EXPECT_EQ(Value(S.Root->Ini, u"TreeNode"), "3");
  S.Root->SetSelFrames(Data2ByteString("1,2"));
  TByteString Sel;
  EXPECT_TRUE(S.Root->GetSelFrames(Sel));
  // Deselecting returns the state to its default of 1, which is stored by removing the key, and
  // also discards the selected frames.
  S.Root->SetSel(false);
  EXPECT_EQ(Value(S.Root->Ini, u"TreeNode"), "<none>");
  EXPECT_FALSE(S.Root->GetSelFrames(Sel));

  int32_t A = 0, B = 0;
  // The deltas trim the slide at both ends: 0+250 and 4000-500. GetMinMax below reports the
  // keyframe times instead, with 100.9 cut to 100.
  EXPECT_TRUE(S.Root->GetVisInterval(A, B));
  EXPECT_EQ(A, 250);
  EXPECT_EQ(B, 3500);
  EXPECT_TRUE(S.Root->GetMinMax(A, B));
  EXPECT_EQ(A, 100);
  EXPECT_EQ(B, 2500);
  S.Root->SetVisDelta(0, 250.00001);
  EXPECT_EQ(Value(S.Root->Ini, u"DeltaTime1"), "250");
  S.Root->SetVisDelta(0, 300);
  EXPECT_EQ(Value(S.Root->Ini, u"DeltaTime1"), "300");
}

TEST(Nodes, FramingAspect) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n"}, "  EnableAspect=1\n  Aspect=1\n"));
  // The shorter side gets 0.01 and the longer one 0.01*200/100 = 0.02; swapping the sides swaps
  // the two scales.
  S.Root->SetFramingSize({200, 100});
  EXPECT_FLOAT_EQ(S.Root->FramingScaleX, 0.02f);
  EXPECT_FLOAT_EQ(S.Root->FramingScaleY, 0.01f);
  S.Root->SetFramingSize({100, 200});
  EXPECT_FLOAT_EQ(S.Root->FramingScaleX, 0.01f);
  EXPECT_FLOAT_EQ(S.Root->FramingScaleY, 0.02f);
}

TEST(Editing, AddKeyFrameInsertsAfterEarlierKeyFrameAndWritesBack) {
  TTestSlide S(ObjectWith("Image", {"    Time=0\n    Opacity=0\n    grps=1\n", "    Time=1000\n    Opacity=100\n    grps=1\n"}));
  // At this time the interpolated opacity is 50, so the 0 found in the new keyframe below shows
  // that values are copied from the source keyframe, not sampled.
  S.Root->SetTime(500);
  TKivKeyFrame* K = AddKeyFrame(S.Root.Get(), 500, S.Kf(0));
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->Index, 1);
  EXPECT_EQ(K->Groups, 1u);
  TIniObject* Obj = S.Section()->FindObject(u"Obj");
  // In time order in the file, renamed in order.
  std::vector<std::string> Names, Times;
  // Collects names and times in file order, skipping plain keys, to compare the INI layout with
  // the order in memory.
  for (int32_t I = 0; I < Obj->GetCount(); ++I)
    if (Obj->GetItem(I)->IsA(ic_Object)) {
      Names.push_back(WideStringToUTF8(Obj->GetItem(I)->GetName()));
      Times.push_back(Value(static_cast<TIniList*>(Obj->GetItem(I)), u"Time"));
    }
  EXPECT_EQ(Names, (std::vector<std::string>{"KeyPoint1", "KeyPoint2", "KeyPoint3"}));
  EXPECT_EQ(Times, (std::vector<std::string>{"0", "500", "1000"}));
  EXPECT_EQ(Value(K->Ini, u"Opacity"), "0");  // from Src
  EXPECT_EQ(Value(K->Ini, u"grps"), "1");
  // Reloading the written tree gives the same keyframes.
  S.Reload();
  ASSERT_EQ(S.Root->KeyFrames.Count, 3);
  EXPECT_EQ(S.Kf(1)->Time, 500);
  EXPECT_EQ(AddKeyFrame(nullptr, 0, nullptr), nullptr);
}

TEST(Editing, InsertKeyFrameItemsAndDelete) {
  TTestSlide S("object Root:Frame\n  object A:Image\n    GUID={A}\n  end\nend\n");
  // The node has no keyframes yet. The requested origin does not survive: the time is taken from
  // the slide begin and written that way, without its fraction.
  TKivKeyFrame* K = S.Root->InsertKeyFrame(kfo_SlideEnd, 1500.5);
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(Value(K->Ini, u"Origin"), "SlideBegin");
  EXPECT_EQ(Value(K->Ini, u"Time"), "1500");
  EXPECT_EQ(K->Groups, 127u);  // a frame carries every group but Frame
  EXPECT_EQ(K->Delete(), nullptr);  // the last keyframe stays

  TKivObjectProps* B = S.Root->InsertItem(0, u"B", u"Text");
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(S.Root->Children.GetItem(0), B);
  EXPECT_EQ(S.Root->Children.GetItem(1)->Index, 1);
  EXPECT_EQ(B->ObjType, pot_Text);
  EXPECT_EQ(B->GUID.GetLen(), 38);
  TKivObjectProps* C = S.Root->AddItem(u"C", u"Box");
  EXPECT_EQ(C->Index, 2);
  // There are three children, so index 9 is out of range and nothing is inserted.
  EXPECT_EQ(S.Root->InsertItem(9, u"D", u"Box"), nullptr);
  // INI order matches child order.
  TIniObject* Root = S.Section()->FindObject(u"Root");
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Root->GetCount(); ++I)
    if (Root->GetItem(I)->IsA(ic_Object)) Names.push_back(WideStringToUTF8(Root->GetItem(I)->GetName()));
  // B was placed before A at index 0. C comes after KeyPoint1 because the keyframe was already in
  // the file when C was appended.
  EXPECT_EQ(Names, (std::vector<std::string>{"B", "A", "KeyPoint1", "C"}));

  TKivKeyFrame* K2 = S.Root->InsertKeyFrame(kfo_SlideBegin, 10);
  // Time 10 sorts before the existing keyframe at 1500, which moves to index 1. With two keyframes
  // present, Delete is now allowed.
  EXPECT_EQ(K2->Index, 0);
  TIniObject* Detached = K2->Delete();
  ASSERT_NE(Detached, nullptr);
  // Delete hands the detached INI object to the caller, who must free it.
  EXPECT_EQ(Detached->Owner, nullptr);
  Detached->Free();
  S.Reload();
  EXPECT_EQ(S.Root->KeyFrames.Count, 1);
}

}  // namespace
