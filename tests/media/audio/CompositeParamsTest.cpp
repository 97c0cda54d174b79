/*
 * Checks the descriptions of composite audio: a list of items on a timeline, each with volume
 * envelopes, plus an optional main volume. GetParamStr turns such an object into a marker followed
 * by an encoded INI document, and SetParamStr reads it back, also from several texts joined end to
 * end. The tests compare the INI keys, the restored objects and the envelope points, then cover
 * envelopes built from strings or INI sections and their evaluation by byte position. Times are in
 * milliseconds and a volume of 1000 is full level.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ByteString.h"
#include "ini/IniFile.h"
#include "media/audio/CompositeParams.h"
#include "media/audio/WavTypes.h"

namespace {

// The INI document of a description text.
TRef<TIniFile> DocumentOf(const String& Text) {
  // EXPECT is used because ASSERT cannot appear in a function that returns a value. The marker is
  // cut off first, as only the rest decodes to INI text.
  EXPECT_TRUE(IsCompositeName(Text));
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  EXPECT_TRUE(Ini->LoadFromValueString(StringToByteString(Text.substr(CompositeMarkerLen))));
  return Ini;
}

// Flattens an envelope to (time, volume) pairs in list order, so one comparison covers both the
// values and the number of points.
std::vector<std::pair<int32_t, int32_t>> PointsOf(const TVolumeParams* P) {
  std::vector<std::pair<int32_t, int32_t>> R;
  for (int32_t I = 0; I < P->GetCount(); ++I) R.emplace_back(P->GetPoint(I)->Time, P->GetPoint(I)->Volume);
  return R;
}

}  // namespace

TEST(CompositeParams, TextFormIsByteExact) {
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  P->Duration = 25000;
  TCompositeItem* A = P->Add(u"/music/a.wav", 0);
  A->BeginTime = 1500;
  A->Duration = 10000;
  TVolumeParams* E = A->AddVolumeParams();
  E->AddPoint(0, 0);
  E->AddPoint(2000, 1000);
  TCompositeItem* B = P->Add(u"/music/b.wav", 8000);
  B->Duration = 17000;
  B->Reverse = true;
  P->AddVolumeParams()->AddPoint(0, 500);

  const String Text = P->GetParamStr();
  ASSERT_EQ(Text.substr(0, 36), u"9213AB40-17BB-458F-9C4C-1806F44BEB65");
  TRef<TIniFile> Ini = DocumentOf(Text);
  EXPECT_EQ(Ini->ReadString(u"Main", u"Duration", u""), u"25000");
  EXPECT_EQ(Ini->ReadString(u"0", u"FileName", u""), u"/music/a.wav");
  EXPECT_EQ(Ini->ReadString(u"0", u"TimeLine", u""), u"0");
  EXPECT_EQ(Ini->ReadString(u"0", u"BeginTime", u""), u"1500");
  EXPECT_EQ(Ini->ReadString(u"0", u"Duration", u""), u"10000");
  // Reverse is written only when set, so a missing key reads back as false. FadeCount differs:
  // item 1 has no envelope and still stores 0.
  EXPECT_EQ(Ini->FindSection(u"0")->FindIdent(u"Reverse"), nullptr);
  EXPECT_EQ(Ini->ReadString(u"0", u"FadeCount", u""), u"1");
  // The section name holds item, envelope and point index. Vol_0_0_1 is the second point of item
  // 0's first envelope, with key 0 for its time and key 1 for its volume.
  EXPECT_EQ(Ini->ReadString(u"Vol_0_0_1", u"0", u""), u"2000");
  EXPECT_EQ(Ini->ReadString(u"Vol_0_0_1", u"1", u""), u"1000");
  EXPECT_EQ(Ini->ReadString(u"1", u"Reverse", u""), u"1");
  EXPECT_EQ(Ini->ReadString(u"1", u"FadeCount", u""), u"0");
  EXPECT_EQ(Ini->ReadString(u"MainVolume", u"FadeCount", u""), u"1");
  // The main volume uses the same scheme, with its section name in place of the item index.
  EXPECT_EQ(Ini->ReadString(u"Vol_MainVolume_0_0", u"1", u""), u"500");

  TRef<TCompositeParams> Q = MakeRef<TCompositeParams>();
  ASSERT_TRUE(Q->SetParamStr(Text));
  ASSERT_EQ(Q->GetCount(), 2);
  EXPECT_EQ(Q->Duration, 25000);
  EXPECT_EQ(Q->GetItem(0)->BeginTime, 1500);
  EXPECT_FALSE(Q->GetItem(0)->Reverse);
  EXPECT_TRUE(Q->GetItem(1)->Reverse);
  EXPECT_EQ(Q->GetItem(1)->TimeLine, 8000);
  ASSERT_EQ(Q->GetItem(0)->GetVolumeLists()->GetCount(), 1);
  EXPECT_EQ(PointsOf(Q->GetItem(0)->GetVolumeLists()->GetItem(0)),
            (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2000, 1000}}));
  ASSERT_NE(Q->GetMainVolume(), nullptr);
  EXPECT_EQ(Q->GetMainVolume()->GetItem(0)->GetFirstVolume(), 500);
  // The text written again is the same.
  EXPECT_EQ(Q->GetParamStr(), Text);
  // Reading a text replaces what was there.
  TRef<TCompositeParams> One = MakeRef<TCompositeParams>();
  One->Duration = 100;
  One->Add(u"c.wav", 0)->Duration = 100;
  // Q held two items and a main volume; One has one item and no main volume, so anything left over
  // would show.
  ASSERT_TRUE(Q->SetParamStr(One->GetParamStr()));
  EXPECT_EQ(Q->GetCount(), 1);
  EXPECT_EQ(Q->GetMainVolume(), nullptr);
}

TEST(CompositeParams, RejectsEmptyAndZeroLength) {
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  P->Add(u"a.wav", 0)->Duration = 1000;
  // P's Duration was never set; only its item has a length.
  const String ZeroDuration = P->GetParamStr();
  TRef<TCompositeParams> Q = MakeRef<TCompositeParams>();
  EXPECT_FALSE(Q->SetParamStr(ZeroDuration));
  // The item was read before the text was refused, so a false result does not mean the object is
  // empty or unchanged.
  EXPECT_EQ(Q->GetCount(), 1);
  EXPECT_FALSE(Q->SetParamStr(u"/music/a.wav"));
  // Text without the marker also fails, but this time the item left from the previous call is
  // gone.
  EXPECT_EQ(Q->GetCount(), 0);
  EXPECT_FALSE(Q->SetParamStr(u""));
  // The marker must be complete and come first: this text is one character short, and the next has
  // a leading space.
  EXPECT_FALSE(IsCompositeName(u"9213AB40-17BB-458F-9C4C-1806F44BEB6"));
  EXPECT_FALSE(IsCompositeName(u" 9213AB40-17BB-458F-9C4C-1806F44BEB65"));
  // Items stop at the first one without a file name.
  P->Duration = 50;
  P->Add(u"", 0);
  P->Add(u"c.wav", 0);
  ASSERT_TRUE(Q->SetParamStr(P->GetParamStr()));
  // The text holds a.wav, an empty name and c.wav. Reading ends at the empty name, so c.wav is
  // lost as well.
  EXPECT_EQ(Q->GetCount(), 1);
}

TEST(CompositeParams, JoinedDescriptionsPlayOneAfterTheOther) {
  TRef<TCompositeParams> A = MakeRef<TCompositeParams>();
  A->Duration = 10000;
  A->Add(u"a.wav", 500)->Duration = 9000;
  TRef<TCompositeParams> B = MakeRef<TCompositeParams>();
  B->Duration = 4000;
  B->Add(u"b.wav", 0)->Duration = 4000;
  B->Add(u"c.wav", 1000)->Duration = 3000;
  B->AddVolumeParams()->AddPoint(0, 800);
  TRef<TCompositeParams> J = MakeRef<TCompositeParams>();
  ASSERT_TRUE(J->SetParamStr(A->GetParamStr() + B->GetParamStr()));
  // The lengths add up: 10000 + 4000.
  EXPECT_EQ(J->Duration, 14000);
  ASSERT_EQ(J->GetCount(), 3);
  EXPECT_EQ(J->GetItem(0)->TimeLine, 500);
  EXPECT_EQ(J->GetItem(1)->FileName, u"b.wav");
  // The second description is shifted by the first one's declared Duration, 10000, not by the end
  // of its last item at 500 + 9000 = 9500. So c.wav moves from 1000 to 11000.
  EXPECT_EQ(J->GetItem(1)->TimeLine, 10000);
  EXPECT_EQ(J->GetItem(2)->TimeLine, 11000);
  ASSERT_NE(J->GetMainVolume(), nullptr);
  // A has no main volume, so this envelope comes from B.
  EXPECT_EQ(J->GetMainVolume()->GetItem(0)->GetFirstVolume(), 800);
}

TEST(CompositeParams, NestedDescriptionsSurviveJoining) {
  TRef<TCompositeParams> Inner = MakeRef<TCompositeParams>();
  Inner->Duration = 2000;
  Inner->Add(u"in.wav", 100)->Duration = 1900;
  TRef<TCompositeParams> Outer = MakeRef<TCompositeParams>();
  Outer->Duration = 5000;
  // The item's file name is itself a whole description, marker included. Splitting the joined text
  // must not cut at that inner marker.
  Outer->Add(Inner->GetParamStr(), 1000)->Duration = 2000;
  Outer->Add(u"after.wav", 3000)->Duration = 2000;
  TRef<TCompositeParams> Tail = MakeRef<TCompositeParams>();
  Tail->Duration = 1000;
  Tail->Add(u"tail.wav", 0)->Duration = 1000;
  TRef<TCompositeParams> J = MakeRef<TCompositeParams>();
  ASSERT_TRUE(J->SetParamStr(Outer->GetParamStr() + Tail->GetParamStr()));
  // Two outer items and one tail item: the inner description stays a single item and in.wav is not
  // pulled out.
  ASSERT_EQ(J->GetCount(), 3);
  EXPECT_EQ(J->Duration, 6000);
  EXPECT_EQ(J->GetItem(0)->FileName, Inner->GetParamStr());
  EXPECT_EQ(J->GetItem(1)->FileName, u"after.wav");
  // The tail starts at 0 + 5000, the length of Outer alone.
  EXPECT_EQ(J->GetItem(2)->TimeLine, 5000);
}

// Text holds sample:gain pairs, with samples counted at 44100 per second and 65536 as full gain.
// So 22050:32768 means 500 ms at volume 500.
struct TStringVolumeCase {
  const char* Name;
  String Text;
  int32_t Offset;
  int32_t Duration;
  std::vector<std::pair<int32_t, int32_t>> Points;  // empty = no envelope
};

TEST(CompositeItem, AddStringVolumeParams) {
  // Offset is subtracted from each time: sample 44100 is 1000 ms, and with an offset of 1000 it
  // lands at 0. A point past Duration is replaced by one interpolated at the end: falling from
  // 1000 at 0 ms to 0 at 1000 ms gives 500 at 500 ms. Points sharing a time are moved 1 ms apart
  // to keep their order, and gains above full are kept, so 131072 becomes 2000.
  const TStringVolumeCase Cases[] = {
      {"clipped at the duration", u"0:65536,44100:0", 0, 500, {{0, 1000}, {500, 500}}},
      {"unclipped", u"0:65536,22050:32768", 0, 1000, {{0, 1000}, {500, 500}}},
      {"equal samples 1 ms apart", u"441:65536,441:0,441:65536", 0, 1000, {{10, 1000}, {11, 0}, {12, 1000}}},
      {"offset is the begin time", u"44100:65536,88200:0", 1000, 5000, {{0, 1000}, {1000, 0}}},
      {"no colon skipped, bad numbers 0", u"100,x:y,4410:131072", 0, 1000, {{0, 0}, {100, 2000}}},
      {"first point past the end", u"88200:0", 0, 500, {{500, 0}}},
      {"nothing", u"", 0, 500, {}},
      {"later points dropped", u"0:0,44100:65536,88200:0", 0, 500, {{0, 0}, {500, 500}}},
  };
  for (const TStringVolumeCase& C : Cases) {
    TRef<TCompositeItem> I = MakeRef<TCompositeItem>();
    // Duration has to be set first, because the points are clipped against it.
    I->Duration = C.Duration;
    I->AddStringVolumeParams(C.Text, C.Offset);
    if (C.Points.empty()) {
      EXPECT_EQ(I->GetVolumeLists()->GetCount(), 0) << C.Name;
      // No envelope was added, so there is no item 0 to compare.
      continue;
    }
    ASSERT_EQ(I->GetVolumeLists()->GetCount(), 1) << C.Name;
    EXPECT_EQ(PointsOf(I->GetVolumeLists()->GetItem(0)), C.Points) << C.Name;
  }
}

TEST(VolumeParams, IniRulesAndPointLists) {
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  // Each point has its own section, the prefix plus an index counted from 0.
  Ini->WriteInteger(u"Vol_x_0", u"0", 0);
  Ini->WriteInteger(u"Vol_x_0", u"1", 250);
  Ini->WriteInteger(u"Vol_x_1", u"0", 100);
  Ini->WriteInteger(u"Vol_x_1", u"1", 1000);
  Ini->WriteInteger(u"Vol_x_2", u"0", 200);  // no volume: the list ends
  Ini->WriteInteger(u"Vol_x_3", u"0", 300);
  Ini->WriteInteger(u"Vol_x_3", u"1", 10);
  TRef<TVolumeParams> P = MakeRef<TVolumeParams>();
  ASSERT_TRUE(P->LoadFromIni(Ini.Get(), u"x"));
  // Point 3 is complete but comes after the gap at point 2, so it is not read.
  EXPECT_EQ(PointsOf(P.Get()), (std::vector<std::pair<int32_t, int32_t>>{{0, 250}, {100, 1000}}));
  // The argument divides the volumes: 250 / 1000 = 0.25, while times stay in milliseconds. A
  // divisor of 1 returns the stored 250.
  const std::vector<TFloatPoint> L = P->GetVolumePointList(1000);
  ASSERT_EQ(L.size(), 2u);
  EXPECT_FLOAT_EQ(L[0].Y, 0.25f);
  EXPECT_FLOAT_EQ(L[1].X, 100);
  EXPECT_FLOAT_EQ(P->GetVolumePointList(1)[0].Y, 250);

  TRef<TVolumeParamsList> List = MakeRef<TVolumeParamsList>(true);
  Ini->WriteInteger(u"s", u"FadeCount", 1000001);
  // An envelope count that is too large or negative makes the load fail and leaves the list empty.
  EXPECT_FALSE(List->LoadFromIni(Ini.Get(), u"s"));
  Ini->WriteInteger(u"s", u"FadeCount", -1);
  EXPECT_FALSE(List->LoadFromIni(Ini.Get(), u"s"));
  EXPECT_EQ(List->GetCount(), 0);
  // An envelope without points counts as full volume.
  EXPECT_EQ(TRef<TVolumeParams>(MakeRef<TVolumeParams>())->GetFirstVolume(), 1000);
}

TEST(VolumeParams, ByteAccurateEvaluation) {
  TRef<TVolumeParamsList> List = MakeRef<TVolumeParamsList>(true);
  TVolumeParams* P = List->Add();
  P->AddPoint(0, 1000);
  P->AddPoint(1000, 0);
  // Format prepares the envelopes for a length of 2000 ms and appends a fade envelope of its own,
  // so the count goes from 1 to 2.
  List->Format(2000);
  // The fade envelope is temporary and never saved.
  ASSERT_EQ(List->GetCount(), 2);
  ASSERT_EQ(P->GetSegmentCount(), 3);  // the two points and a copy at the end
  EXPECT_EQ(P->GetSegment(1)->BytePos, 176400 * 4);
  EXPECT_FALSE(P->GetSegment(1)->Flat);
  EXPECT_TRUE(P->GetSegment(2)->Last);
  // The point at 1000 ms lies at 176400 * 4, so this position is 500 ms, halfway down from 1000 to
  // 0. CurrentVolume is a fraction, hence 0.5.
  P->SetVolume(88200 * 4);
  EXPECT_NEAR(P->CurrentVolume, 0.5, 1e-9);
  TRef<TIniFile> Ini = MakeRef<TIniFile>();
  List->SaveToIni(Ini.Get(), u"0");
  // One envelope is saved although the list holds two. The default of -1 keeps a missing key from
  // passing as a count.
  EXPECT_EQ(Ini->ReadInteger(u"0", u"FadeCount", -1), 1);
}

TEST(CompositeParams, MediaInfoAndItemDeletion) {
  TRef<TCompositeParams> P = MakeRef<TCompositeParams>();
  P->Duration = 1234;
  TCompositeItem* A = P->Add(u"a", 0);
  P->Add(u"b", 0);
  TMediaInfo Info;
  P->GetMediaInfo(Info);
  EXPECT_EQ(Info.MediaType, mtComposite);
  EXPECT_EQ(Info.Duration, 1234u);
  // 44100 frames of two 16-bit channels: 44100 * 4 = 176400 bytes per second.
  EXPECT_EQ(Info.Wave.WaveFormat.nAvgBytesPerSec, 176400u);
  TRef<TCompositeItem> Stranger = MakeRef<TCompositeItem>();
  // Deleting an item that is not in the list changes nothing.
  P->DeleteItem(Stranger.Get());
  EXPECT_EQ(P->GetCount(), 2);
  // A must not be used after this call. The item behind it moves down to index 0.
  P->DeleteItem(A);
  ASSERT_EQ(P->GetCount(), 1);
  EXPECT_EQ(P->GetItem(0)->FileName, u"b");
}
