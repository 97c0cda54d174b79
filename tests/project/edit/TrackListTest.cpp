/*
 * Checks how audio tracks are read, laid out, edited and written, first as plain lists and then as
 * lists whose items follow slides. Input comes from small project texts, and results are read from
 * the list or from the text it writes back. An item's place follows from the end of the item
 * before it, or from the start of its slide when it is linked, adjusted by an overlap or a pause.
 * For linked lists the slide positions and linked ids are set before reading, because reading
 * turns those ids into links.
 */
#include <gtest/gtest.h>

#include "ProjectTestUtil.h"
#include "project/edit/TrackList.h"
#include "project/edit/TrackListAuto.h"

namespace {

// The "Music" object of a project text.
TIniObject* TrackMusicOf(TIniFile* Ini) { return Ini->GetSection(u"Main")->FindObject(u"Music"); }

// The saved text of the Main section after writing List into its "Music" object.
std::string TrackWritten(TTrackList* List) {
  TRef<TIniFile> Ini = IniFromText("[Main]\nobject Music:Music\nend\n");
  List->Write(TrackMusicOf(Ini.Get()));
  return IniBytes(Ini.Get());
}

TRef<TTrackList> TrackPlainList() { return MakeRef<TTrackList>(nullptr); }

TEST(TrackList, ReadsPositionsAndWritesTheCompactForm) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nobject Music:Music\n  object Track0:TMusicTrack\n"
      "    object Item0:TMusicItem\n      GUID={A}\n      FileName=a.wav\n      Duration=10000\n    end\n"
      "    object Item1:TMusicItem\n      GUID={B}\n      FileName=b.wav\n      Duration=4000\n"
      "      StartTime=300\n      FadeIn=10\n      FadeOut=20\n      Volume=50\n      VolumeParams=0:1\n    end\n"
      "    object Item2:TMusicItem\n      GUID={C}\n      FileName=c.wav\n      Cross=2000\n      Duration=1000\n    end\n"
      "    object Item3:TMusicItem\n      GUID={D}\n      FileName=d.wav\n      CrossMode=1\n      Pause=500\n"
      "      Duration=1000\n    end\n"
      "  end\nend\n");
  auto L = TrackPlainList();
  ASSERT_TRUE(L->Read(TrackMusicOf(Ini.Get()), false));
  ASSERT_EQ(L->GetCount(), 1);
  TTrackFileList* T = L->GetTrack(0);
  ASSERT_EQ(T->Count, 4);
  // b follows a at its end, c overlaps b by 2000, d waits 500 after c.
  EXPECT_EQ((*T)[1].Position, 10000);
  // b runs from 10000 to 14000, and the Cross of 2000 brings c back to 12000. c ends at 13000, and
  // the Pause of 500 puts d at 13500.
  EXPECT_EQ((*T)[2].Position, 12000);
  EXPECT_EQ((*T)[3].Position, 13500);
  EXPECT_EQ((*T)[1].Volume, 50);
  EXPECT_EQ((*T)[0].Volume, 100);
  EXPECT_EQ((*T)[0].LinkIndex, -1);
  // The end of the last item, 13500 plus 1000. With a single track this is also the list's
  // MaxLength.
  EXPECT_EQ(T->Length, 14500);
  EXPECT_EQ(L->MaxLength, 14500);
  // An item at the previous end has no CrossMode, Cross or Pause key.
  const std::string W = TrackWritten(L.Get());
  EXPECT_NE(W.find("object Item1:TMusicItem\r\n      GUID={B}\r\n      FileName=b.wav\r\n      Duration=4000\r\n"
                   "      StartTime=300\r\n      FadeIn=10\r\n      FadeOut=20\r\n      Volume=50\r\n      VolumeParams=0:1\r\n"),
            std::string::npos)
      << W;
  EXPECT_NE(W.find("GUID={C}\r\n      FileName=c.wav\r\n      Cross=2000\r\n      Duration=1000\r\n"), std::string::npos) << W;
  EXPECT_NE(W.find("GUID={D}\r\n      FileName=d.wav\r\n      CrossMode=1\r\n      Pause=500\r\n      Duration=1000\r\n"),
            std::string::npos)
      << W;
  // Default options are not written at all.
  EXPECT_EQ(W.find("Options"), std::string::npos);
  // Read back: the same places.
  TRef<TIniFile> Again = IniFromBytes(Data2ByteString(W));
  auto L2 = TrackPlainList();
  ASSERT_TRUE(L2->Read(TrackMusicOf(Again.Get()), false));
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ((*L2->GetTrack(0))[I].Position, (*T)[I].Position);
  // Writing the list that was read back must give the same text, so saving again changes nothing.
  EXPECT_EQ(TrackWritten(L2.Get()), W);
}

TEST(TrackList, OptionsCommentsAndUnknownChildren) {
  struct C {
    const char* Options;
    bool Repeat;
    int32_t Mute;
  };
  // The mute volume counts only together with IsMute=1: without it the volume stays 100, and
  // IsMute=1 without a volume means 0.
  for (const C& K : {C{"IsMute=1\n MuteVolume=40\n", false, 40}, C{"MuteVolume=40\n", false, 100},
                     C{"IsRepeat=1\n", true, 100}, C{"IsMute=1\n", false, 0}}) {
    TRef<TIniFile> Ini = IniFromText(std::string("[Main]\nobject Music:Music\n object O:TMusicOptions\n ") + K.Options +
                                     " end\n object Comments:TMusicTrack\n end\n object Comments:TMusicTrack\n end\n"
                                     " object X:TOther\n end\nend\n");
    auto L = TrackPlainList();
    // Read returns false for this input but still loads the options and both tracks, so false does
    // not mean an empty list.
    EXPECT_FALSE(L->Read(TrackMusicOf(Ini.Get()), false)) << K.Options;
    EXPECT_EQ(L->IsRepeat, K.Repeat) << K.Options;
    EXPECT_EQ(L->MuteVolume, K.Mute) << K.Options;
    ASSERT_EQ(L->GetCount(), 2);
    // Only the first track named Comments becomes the comment track. The second is an ordinary
    // track and is written as Track1.
    EXPECT_TRUE(L->GetTrack(0)->IsComment);
    EXPECT_FALSE(L->GetTrack(1)->IsComment);
    const std::string W = TrackWritten(L.Get());
    EXPECT_NE(W.find("object Comments:TMusicTrack"), std::string::npos);
    EXPECT_NE(W.find("object Track1:TMusicTrack"), std::string::npos);
    if (K.Mute != 100) {
      EXPECT_NE(W.find("object Options:TMusicOptions\r\n    IsMute=1\r\n    MuteVolume=" + std::to_string(K.Mute) + "\r\n"),
                std::string::npos)
          << W;
    }
    if (K.Repeat) {
      EXPECT_NE(W.find("object Options:TMusicOptions\r\n    IsRepeat=1\r\n"), std::string::npos) << W;
    }
  }
}

TEST(TrackList, ACrossBeyondThePositionStartsAtZero) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nobject Music:Music\n object T:TMusicTrack\n  object I:TMusicItem\n   FileName=a\n   Duration=100\n"
      "  end\n  object J:TMusicItem\n   FileName=b\n   Cross=5000\n   Duration=100\n  end\n end\nend\n");
  auto L = TrackPlainList();
  ASSERT_TRUE(L->Read(TrackMusicOf(Ini.Get()), false));
  // The first item ends at 100, so an overlap of 5000 would start the second at -4900; it is held
  // at 0.
  EXPECT_EQ((*L->GetTrack(0))[1].Position, 0);
  EXPECT_EQ((*L->GetTrack(0))[0].Position, 0);
}

TEST(TrackList, AnItemWithoutFileNameIsKeptButReported) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nobject Music:Music\n object T:TMusicTrack\n  object I:TMusicItem\n   Duration=100\n  end\n end\nend\n");
  auto L = TrackPlainList();
  EXPECT_FALSE(L->Read(TrackMusicOf(Ini.Get()), false));
  EXPECT_EQ(L->GetTrack(0)->Count, 1);
}

TEST(TrackList, CutItemSplitsOnlyStrictlyInside) {
  auto L = TrackPlainList();
  String ID;
  // The item covers 1000 to 5000 on the time line and starts 200 into its file. ID receives the
  // new item's id.
  L->AddAudioToNewTrack(ID, 0, TTrackFileBase{u"a.wav", 1000, 4000, 200});
  EXPECT_TRUE(IsGUIDText(ID));
  TTrackFileList* T = L->GetTrack(0);
  (*T)[0].FadeIn = 30;
  (*T)[0].FadeOut = 40;
  // 1000 and 5000 are the item's own edges, and the other two lie outside it. A refused cut leaves
  // the id as it was.
  for (int32_t Pos : {1000, 5000, 900, 6000}) {
    String Same = ID;
    EXPECT_FALSE(L->CutItem(Same, Pos, true)) << Pos;
    EXPECT_EQ(Same, ID);
  }
  EXPECT_FALSE(L->CutItem(ID, 0, false));
  // The id is both input and output: it names the item to cut and comes back naming the second
  // part, so a copy keeps the first id.
  String Second = ID;
  ASSERT_TRUE(L->CutItem(Second, 2500, true));
  ASSERT_EQ(T->Count, 2);
  EXPECT_NE(Second, ID);
  EXPECT_EQ((*T)[0].Duration, 1500);
  EXPECT_EQ((*T)[0].FadeOut, 0);
  EXPECT_EQ((*T)[0].FadeIn, 30);
  EXPECT_EQ((*T)[1].ID, Second);
  EXPECT_EQ((*T)[1].Position, 2500);
  // The first part plays 1500 of the file, so the second starts at 200 plus 1500. The fade-in
  // stays with the first part and the fade-out goes to the second.
  EXPECT_EQ((*T)[1].StartTime, 1700);
  EXPECT_EQ((*T)[1].Duration, 2500);
  EXPECT_EQ((*T)[1].FadeIn, 0);
  EXPECT_EQ((*T)[1].FadeOut, 40);
  int32_t S = 0, E = 0;
  ASSERT_TRUE(L->GetItemTimeRange(Second, S, E));
  EXPECT_EQ(S, 2500);
  EXPECT_EQ(E, 5000);
}

TEST(TrackList, RemoveEmptyTracksByMode) {
  struct C {
    std::vector<bool> Filled;
    TRemoveEmptyMode Mode;
    int32_t Removed;
    int32_t Left;
  };
  // rem_Last removes empty tracks only from the end, so an empty track before a filled one stays.
  // rem_Always removes empty tracks anywhere, and rem_Never removes none.
  for (const C& K : {C{{true, false, false}, rem_Last, 2, 1}, C{{false, true}, rem_Last, 0, 2},
                     C{{false, true, false}, rem_Always, 2, 1}, C{{false, false}, rem_Never, 0, 2}}) {
    auto L = TrackPlainList();
    for (bool F : K.Filled) {
      TTrackFileList* T = L->AddTrack(L->GetCount());
      if (F) T->Add();
    }
    EXPECT_EQ(L->RemoveEmptyTracks(K.Mode), K.Removed);
    EXPECT_EQ(L->GetCount(), K.Left);
  }
}

TEST(TrackList, TrackEditsAndIndexLimits) {
  auto L = TrackPlainList();
  // Indexes are limited to the valid range: -5 inserts at the front and 99 appends.
  TTrackFileList* A = L->AddTrack(-5);
  TTrackFileList* B = L->AddTrack(99);
  EXPECT_EQ(L->IndexOf(A), 0);
  EXPECT_EQ(L->IndexOf(B), 1);
  EXPECT_EQ(L->GetItemID(0, 0), u"");
  EXPECT_EQ(L->GetItemID(7, 0), u"");
  // An empty track accepts an insertion only at 0; a position past the end is refused.
  EXPECT_FALSE(A->Insert(1));
  EXPECT_TRUE(A->Insert(0));
  // A newly inserted item has link index 0, unlike the -1 that reading gives an unlinked item.
  EXPECT_EQ((*A)[0].LinkIndex, 0);
  A->Delete(5);
  EXPECT_EQ(A->Count, 1);
  // The positions fall from 100 to 92, so Reorder has work to do. It returns true when it changed
  // the order, and false on the sorted track.
  for (int32_t I = 0; I < 9; ++I) (*A)[A->Add()].Position = 100 - I;
  EXPECT_TRUE(A->Reorder());
  for (int32_t I = 1; I < A->Count; ++I) EXPECT_LE((*A)[I - 1].Position, (*A)[I].Position);
  EXPECT_FALSE(A->Reorder());
  // CloneItem finds its item by id, so the item needs one first.
  A->UpdateID(0);
  String ID = (*A)[0].ID;
  // The copy goes on a new track right behind the source, which moves B to index 2. ID is changed
  // to name the copy.
  ASSERT_TRUE(L->CloneItem(ID));
  ASSERT_EQ(L->GetCount(), 3);
  EXPECT_EQ(L->GetTrack(1)->Count, 1);
  EXPECT_EQ(L->GetItemID(1, 0), ID);
  EXPECT_TRUE(IsGUIDText(L->GetTrack(1)->ID));
  EXPECT_EQ((*L->GetTrack(1))[0].LinkIndex, -1);
  TTrackFileList* Comment = nullptr;
  EXPECT_FALSE(L->GetCommentTrack(Comment, false));
  EXPECT_EQ(Comment, nullptr);
  // The missing comment track is created at the front. The result is still false, because it tells
  // whether the track already existed.
  EXPECT_FALSE(L->GetCommentTrack(Comment, true));
  EXPECT_EQ(L->GetTrack(0), Comment);
  // A list has one comment track, so marking B clears the mark on the other one.
  L->SetTrackIsComment(B, true);
  EXPECT_FALSE(Comment->IsComment);
  EXPECT_TRUE(L->GetCommentTrack(Comment, false));
  EXPECT_EQ(Comment, B);
}

TEST(TrackListAuto, LinkedItemsFollowTheirSlides) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nobject Music:Music\n object T:TMusicTrack\n"
      "  object I:TMusicItem\n   GUID={A}\n   FileName=a\n   Duration=1000\n  end\n"
      "  object J:TMusicItem\n   GUID={L}\n   FileName=l\n   CrossMode=1\n   Pause=250\n   Duration=500\n  end\n"
      " end\nend\n");
  auto L = MakeRef<TTrackListAuto>();
  L->SetPositions({0, 3000, 7000}, 3);
  EXPECT_FALSE(L->AddLinkedAudio(1, u""));
  // The link is known before the items are read, so the item with this GUID is tied to slide 2
  // while reading.
  ASSERT_TRUE(L->AddLinkedAudio(2, u"{L}"));
  ASSERT_TRUE(L->Read(TrackMusicOf(Ini.Get()), false));
  TTrackFileList* T = L->GetTrack(0);
  EXPECT_TRUE(L->HasLinked);
  EXPECT_EQ(T->LinkedCount, 1);
  EXPECT_EQ((*T)[1].LinkIndex, 2);
  // Slide 2 starts at 7000, and the pause of 250 counts from there instead of from the end of the
  // previous item at 1000.
  EXPECT_EQ((*T)[1].Position, 7250);
  int32_t Item, Track;
  ASSERT_TRUE(L->FindFirstLinked(Item, Track, 2));
  EXPECT_EQ(Item, 1);
  // The search continues from the item and track found by the call before, and no second item is
  // linked to slide 2.
  EXPECT_FALSE(L->FindNextLinked(Item, Track, 2));
  // Moved slides move the item when positions are recomputed.
  L->Positions[2] = 8000;
  L->UpdateTrackPositions(T);
  EXPECT_EQ((*T)[1].Position, 8250);
  // Relinked to slide 1: the offset now counts from that slide.
  ASSERT_TRUE(L->SetLink(0, 1, 1));
  EXPECT_EQ((*T)[1].LinkIndex, 1);
  EXPECT_EQ((*T)[1].Pause, 5250);
  EXPECT_EQ(L->LinkedAudio[2], u"");
  EXPECT_EQ(L->LinkedAudio[1], u"{L}");
  EXPECT_TRUE(L->Modified);
  // Unlinked: the item keeps its place after the one before it.
  ASSERT_TRUE(L->SetLink(0, 1, -1));
  EXPECT_EQ((*T)[1].LinkIndex, -1);
  EXPECT_EQ((*T)[1].CrossMode, 1);
  EXPECT_EQ((*T)[1].Pause, 7250);
  EXPECT_EQ(L->LinkedAudio[1], u"");
}

TEST(TrackListAuto, AddLinkedFileAndUnlinking) {
  auto L = MakeRef<TTrackListAuto>();
  L->SetPositions({0, 2000, 5000}, 3);
  TTrackFileList* T = L->AddTrack(0);
  TTrackFile Item;
  Item.FileName = u"x.wav";
  Item.Duration = 800;
  Item.Cross = 3000;
  const int32_t A = L->AddLinkedFile(0, 2, Item, true, true);
  // Slide 2 starts at 5000, and the overlap of 3000 brings the item back to 2000.
  EXPECT_EQ((*T)[A].Position, 2000);
  EXPECT_EQ((*T)[A].Cross, 3000);
  EXPECT_EQ((*T)[A].CrossMode, 0);
  Item.Cross = 0;
  Item.CrossMode = 1;
  Item.Pause = 100;
  const int32_t B = L->AddLinkedFile(0, 0, Item, true, true);
  // The insertion sorts by position, so the index A from the first call no longer names the first
  // item.
  EXPECT_EQ(B, 0);  // moved before the first one
  EXPECT_EQ((*T)[0].Position, 100);
  EXPECT_EQ(L->LinkedAudio[0], (*T)[0].ID);
  const String Old = (*T)[0].ID;
  // Giving the item a new id also updates the id stored for its slide; otherwise the link would
  // point to an item that no longer exists.
  EXPECT_EQ(L->UpdateItemGUID(0, 0), 0);
  EXPECT_NE((*T)[0].ID, Old);
  EXPECT_EQ(L->LinkedAudio[0], (*T)[0].ID);
  int32_t Index = -1, Pos = -1;
  EXPECT_FALSE(L->DoGetLinkedInfo(Old, Index, Pos));
  EXPECT_TRUE(L->DoGetLinkedInfo((*T)[0].ID, Index, Pos));
  const int32_t Slides[] = {2, 7, -1};
  // Only slide 2 has a linked item here. 7 is out of range and -1 is no slide, so both are skipped
  // and the count is 1.
  EXPECT_EQ(L->UnlinkSlides(Slides, 3, true, false), 1);
  EXPECT_EQ(T->Count, 1);
  EXPECT_EQ(L->UnlinkAll(true), 1);
  // Removing the last item also removed the track it left empty.
  EXPECT_EQ(L->GetCount(), 0);
}

TEST(TrackList, UniqueMusicAndUpperAscii) {
  TRef<TIniFile> Ini = IniFromText(
      "[Main]\nobject Music:Music\n object T:TMusicTrack\n  object I:tmusicitem\n   GUID={A}\n  end\n"
      "  object J:TMusicItem\n  end\n end\nend\n");
  const String G = UniqueMusic(TrackMusicOf(Ini.Get()));
  // The new ids are returned one after another, 38 characters for each of the two items. The type
  // name matches in lower case too, and an item without a GUID gets one.
  ASSERT_EQ(G.size(), 76u);
  TIniObject* T = TrackMusicOf(Ini.Get())->FindObject(u"T");
  EXPECT_EQ(T->FindObject(u"I")->GetString(u"GUID", u""), G.substr(0, 38));
  EXPECT_EQ(T->FindObject(u"J")->GetString(u"GUID", u""), G.substr(38));
  // ASCII letters are raised and digits stay, while a character outside ASCII becomes the given
  // substitute.
  EXPECT_EQ(UpperAsciiText(u"ab\u00e9Z1", '?'), "AB?Z1");
}

}  // namespace
