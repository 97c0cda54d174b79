// The data of in-program drags: the file-name list block byte for byte
// (written, read back, cut short at every length), the typed blocks and the
// preview's hand-over.
#include <gtest/gtest.h>

#include <vector>

#include "MemoryStreams.h"
#include "base/ByteString.h"
#include "base/StringList.h"
#include "files/MemoryStream.h"
#include "toolkit/services/DragDropData.h"

namespace {

std::vector<uint8_t> DragBlockBytes(TMemoryStream* M) {
  const TByteArray B = M->ToBytes();
  return std::vector<uint8_t>(B.begin(), B.end());
}

// The block of the names "", "A" and "BC".
const std::vector<uint8_t> DragThreeNameBlock = {1, 0, 'A', 0, 2, 0, 'B', 0, 'C', 0, 0, 0};

TEST(DragFileListTest, WritingSkipsEmptyNamesAndEndsWithAZeroWord) {
  TRef<TStringList> Names = MakeRef<TStringList>();
  Names->Add(u"");
  Names->Add(u"A");
  Names->Add(u"BC");
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  EXPECT_EQ(WriteFilenames(M.Get(), Names.Get()), 2);
  EXPECT_EQ(DragBlockBytes(M.Get()), DragThreeNameBlock);

  // The array form writes the same; a name beyond the BMP keeps its two
  // code units.
  const String Direct[] = {u"", u"A", u"BC", u"\U0001F600"};
  TRef<TMemoryStream> D = MakeRef<TMemoryStream>();
  EXPECT_EQ(WriteFilenamesDirect(D.Get(), Direct, 4), 3);
  std::vector<uint8_t> Want = DragThreeNameBlock;
  Want.insert(Want.end() - 2, {2, 0, 0x3D, 0xD8, 0x00, 0xDE});
  EXPECT_EQ(DragBlockBytes(D.Get()), Want);

  // Nothing to write: the closing word alone.
  TRef<TMemoryStream> E = MakeRef<TMemoryStream>();
  EXPECT_EQ(WriteFilenamesDirect(E.Get(), Direct, 1), 0);
  EXPECT_EQ(DragBlockBytes(E.Get()), (std::vector<uint8_t>{0, 0}));
}

TEST(DragFileListTest, ReadingGivesTheNamesAndACutBlockReadsAsMinusOne) {
  {
    TRef<TMemoryStream> M = StreamOf(std::span<const uint8_t>(DragThreeNameBlock));
    TRef<TStringList> Names = MakeRef<TStringList>();
    EXPECT_EQ(ReadFileNames(M.Get(), Names.Get()), 2);
    ASSERT_EQ(Names->GetCount(), 2);
    EXPECT_EQ(Names->GetString(0), u"A");
    EXPECT_EQ(Names->GetString(1), u"BC");
    EXPECT_EQ(M->GetPosition(), 12);
  }
  // Every shorter prefix is cut short: inside a length, inside a name or
  // before the closing word.
  for (size_t Len = 0; Len < DragThreeNameBlock.size(); ++Len) {
    SCOPED_TRACE(Len);
    TRef<TMemoryStream> M = StreamOf(std::span<const uint8_t>(DragThreeNameBlock.data(), Len));
    TRef<TStringList> Names = MakeRef<TStringList>();
    EXPECT_EQ(ReadFileNames(M.Get(), Names.Get()), -1);
  }
  // A length that claims more than the stream holds.
  TRef<TMemoryStream> Long = StreamOf({0xFF, 0xFF, 'A', 0, 0, 0});
  TRef<TStringList> Names = MakeRef<TStringList>();
  EXPECT_EQ(ReadFileNames(Long.Get(), Names.Get()), -1);
  EXPECT_EQ(Names->GetCount(), 0);
}

TEST(DragFileListTest, ARoundTripKeepsLongAndUnusualNames) {
  const std::vector<String> Names = {u"/home/user/My Videos/clip (1).mp4", String(65535, u'x'), u"\u00e9t\u00e9.mov"};
  TRef<TMemoryStream> M = MakeRef<TMemoryStream>();
  // A name longer than a length word can say is left out, not cut.
  std::vector<String> WithTooLong = Names;
  WithTooLong.push_back(String(65536, u'y'));
  EXPECT_EQ(WriteFilenamesDirect(M.Get(), WithTooLong.data(), int32_t(WithTooLong.size())), 3);
  M->SetPosition(0);
  TRef<TStringList> Back = MakeRef<TStringList>();
  EXPECT_EQ(ReadFileNames(M.Get(), Back.Get()), 3);
  ASSERT_EQ(Back->GetCount(), 3);
  for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(Back->GetString(I), Names[size_t(I)]);
}

TEST(DragDataTest, BlocksAreFoundByTypeAndExactFormatAndThePreviewIsAnnounced) {
  TRef<TDragDropDataEx> D = MakeRef<TDragDropDataEx>();
  TStream* Files = D->Add(Data2ByteString(CDRAGPREFIX_FILELIST), dt_Files);
  TStream* Own = D->Add(Data2ByteString("Slides"), dt_qzData);
  ASSERT_NE(Files, nullptr);
  ASSERT_NE(Own, Files);
  EXPECT_EQ(std::string(CDRAGPREFIX_FILELIST), "DragDrop_FileList");
  EXPECT_EQ(D->IndexOf(Data2ByteString(CDRAGPREFIX_FILELIST), dt_Files), 0);
  EXPECT_EQ(D->IndexOf(Data2ByteString("Slides"), dt_qzData), 1);
  EXPECT_EQ(D->IndexOf(Data2ByteString("slides"), dt_qzData), -1);
  EXPECT_EQ(D->IndexOf(Data2ByteString(CDRAGPREFIX_FILELIST), dt_Text), -1);
  EXPECT_EQ(D->GetStream(1), Own);
  EXPECT_EQ(D->GetStream(2), nullptr);

  int32_t Announced = 0;
  D->OnPreviewChange = [&Announced](TDragDropData*) { ++Announced; };
  D->SetPreview(nullptr, {5, 6});
  EXPECT_EQ(Announced, 0);  // the same (no) picture
  EXPECT_EQ(D->HotSpot, (TPoint{5, 6}));
  D->Clear();
  EXPECT_EQ(D->GetCount(), 0);
}

}  // namespace
