/*
 * Reads, edits and writes IPTC data sets held as tags in nine sections, one per record number.
 * Loading appends tags in stream order, then clears the modified flags and works out which
 * sections are sorted; saving walks the sections and tags in their current order. Tags point back
 * to their section and sections to the data set without owning them, so these links are cut
 * whenever a tag or section is let go. Edits mark the section modified and keep its sorted flag
 * truthful, because Find relies on it to stop early. Texts are decoded on request, not while
 * loading.
 */
#include "graphics/formats/IPTCData.h"

#include <algorithm>
#include <cstring>

#include "base/BasicTypes.h"
#include "base/DateTime.h"
#include "base/StrUtils.h"
#include "base/SysString.h"
#include "files/FileStream.h"
#include "files/FileUtils.h"

namespace {

// The data sets whose data is a binary number.
bool IsNumericDataSet(TIPTCSectionID Section, TIPTCTagID ID) {
  if (Section == 1) return ID == 0 || ID == 20 || ID == 22 || ID == 120 || ID == 122;
  return Section == 2 && ID == 0;
}

// A decimal integer with optional leading blanks and sign; false when there
// are no digits, other characters, or the value leaves 32 bits.
bool IPTCParseInt(const String& S, int32_t& Value) {
  size_t I = 0;
  while (I < S.size() && S[I] == u' ') ++I;
  bool Neg = false;
  if (I < S.size() && (S[I] == u'+' || S[I] == u'-')) Neg = S[I++] == u'-';
  // Refuses empty or blank text and a sign with nothing after it.
  if (I >= S.size()) return false;
  int64_t V = 0;
  for (; I < S.size(); ++I) {
    if (S[I] < u'0' || S[I] > u'9') return false;
    V = V * 10 + (S[I] - u'0');
    // Checked at each digit so that a long run of digits cannot overflow V. The limit is one above
    // INT32_MAX to let -2147483648 through; the same number without the minus is refused after the
    // loop.
    if (V > int64_t(INT32_MAX) + 1) return false;
  }
  V = Neg ? -V : V;
  if (V > INT32_MAX || V < INT32_MIN) return false;
  Value = int32_t(V);
  return true;
}

int DaysInMonth(int32_t Year, int32_t Month) {
  static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must be 1 to 12, as it indexes the table; GetDateValue checks that before calling.
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

String IPTCNumberText(uint64_t V) {
  const std::string S = std::to_string(V);
  return String(S.begin(), S.end());
}

}  // namespace

String GetIPTCMultiString(const TDynStringArray& Values) {
  return Values.empty() ? String() : TrimLeft(TrimRight(Values.front()));
}

String BinToHexStr(const void* Buffer, int32_t Count) {
  static const char16_t Digits[] = u"0123456789ABCDEF";
  String S;
  const auto* P = static_cast<const uint8_t*>(Buffer);
  for (int32_t I = 0; I < Count; ++I) {
    S += Digits[P[I] >> 4];
    S += Digits[P[I] & 15];
  }
  return S;
}

// ---- Tags -------------------------------------------------------------------------

void TIPTCTag::SetID(TIPTCTagID ID) {
  if (ID == FID) return;
  FID = ID;
  Changed(ctID);
}

int32_t TIPTCTag::GetIndex() const {
  if (!FSection) return -1;
  for (size_t I = 0; I < FSection->FTags.size(); ++I)
    if (FSection->FTags[I].Get() == this) return int32_t(I);
  return -1;
}

String TIPTCTag::GetAsString() const {
  if (FSection && IsNumericDataSet(FSection->GetSectionID(), FID) &&
      (FData.size() == 1 || FData.size() == 2 || FData.size() == 4)) {
    // The first byte is the most significant: 01 02 gives 1 * 256 + 2, so the text is "258".
    uint64_t V = 0;
    for (uint8_t B : FData) V = V << 8 | B;
    return IPTCNumberText(V);
  }
  return ReadString();
}

String TIPTCTag::ReadString() const {
  // The decoder reads lenient UTF-8 whatever the declared encoding.
  const bool UTF8 = FSection && FSection->GetOwner() && FSection->GetOwner()->UTF8Encoded;
  return DecodeString(FData, 0, int(FData.size()), UTF8 ? 65001 : 0);
}

void TIPTCTag::UpdateData(const void* Buffer) { UpdateData(GetDataSize(), Buffer); }

void TIPTCTag::UpdateData(int32_t NewSize, const void* Buffer) {
  // The new array is filled before the old one is replaced, so Buffer may point into this tag's
  // own data. A negative size counts as 0.
  TByteArray D(size_t(std::max(NewSize, 0)));
  if (!D.empty() && Buffer) std::memcpy(D.data(), Buffer, D.size());
  FData = std::move(D);
  Changed(ctData);
}

void TIPTCTag::UpdateData(int32_t NewSize, TStream* Stream) {
  TByteArray D(size_t(std::max(NewSize, 0)));
  // A short read raises before FData is touched, so the tag keeps its old data and the section is
  // not marked by this call.
  if (!D.empty() && Stream->ReadBuffer(D.data(), int32_t(D.size())) != int32_t(D.size()))
    throw EStreamReadError(u"IPTC tag data of " + IntToStr(NewSize) + u" bytes passes the end of the stream");
  FData = std::move(D);
  Changed(ctData);
}

void TIPTCTag::Changed(TChangeType Kind) {
  // A tag that has left its section has nothing to mark.
  if (!FSection) return;
  FSection->FModified = true;
  // A new ID may break the order, and Find would then stop too soon if the flag stayed set.
  if (Kind == ctID) FSection->FSorted = false;
}

// ---- Sections -----------------------------------------------------------------------

void TIPTCSection::Dispose() {
  // Cuts the tags' links to this section, since a tag still referenced elsewhere can outlive it.
  Clear();
  TRefObject::Dispose();
}

bool TIPTCSection::Find(TIPTCTagID ID, TIPTCTag*& Tag) const {
  for (const TRef<TIPTCTag>& T : FTags) {
    if (T->FID == ID) {
      Tag = T.Get();
      return true;
    }
    // With sorted IDs 5, 25, 80, a search for 20 stops at 25. An unsorted list has to be searched
    // to its end.
    if (FSorted && T->FID > ID) break;
  }
  Tag = nullptr;
  return false;
}

bool TIPTCSection::TagExists(TIPTCTagID ID, int32_t MinSize) const {
  TIPTCTag* T = nullptr;
  // With the default MinSize of 1 a tag without data counts as missing; 0 accepts it.
  return Find(ID, T) && T->GetDataSize() >= MinSize;
}

String TIPTCSection::GetStringValue(TIPTCTagID ID) const {
  TIPTCTag* T = nullptr;
  return Find(ID, T) ? T->GetAsString() : String();
}

double TIPTCSection::GetDateValue(TIPTCTagID ID) const {
  TIPTCTag* T = nullptr;
  if (!Find(ID, T)) return 0;
  const String S = T->GetAsString();
  int32_t Year = 0, Month = 0, Day = 0;
  // The length checks are needed because substr raises when its start lies past the end. A short
  // text yields an empty part, which does not parse, and the result is 0. "20240229" splits into
  // 2024, 2 and 29.
  if (!IPTCParseInt(S.substr(0, 4), Year) || !IPTCParseInt(S.size() > 4 ? S.substr(4, 2) : String(), Month) ||
      !IPTCParseInt(S.size() > 6 ? S.substr(6, 2) : String(), Day))
    return 0;
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month)) return 0;
  // Day 0 is 1899-12-30, so 1900-01-01 gives 2.
  return double(GetDayNum(uint16_t(Year), uint16_t(Month), uint16_t(Day)) - GetDayNum(1899, 12, 30));
}

TIPTCPriority TIPTCSection::GetPriorityValue(TIPTCTagID ID) const {
  TIPTCTag* T = nullptr;
  // The single byte is a digit character, not a binary number: '5' is normal, and the scale runs
  // from '1' as highest to '8' as lowest.
  if (!Find(ID, T) || T->GetDataSize() != 1) return ipTagMissing;
  switch (T->GetData()[0]) {
    case '8': return ipLowest;
    case '7': return ipVeryLow;
    case '6': return ipLow;
    case '5': return ipNormal;
    case '4': return ipNormalHigh;
    case '3': return ipHigh;
    case '2': return ipVeryHigh;
    case '1': return ipHighest;
    case '9': return ipUserDefined;
    case '0': return ipReserved;
    default: return ipTagMissing;
  }
}

TDynStringArray TIPTCSection::GetRepeatableValue(TIPTCTagID ID) const {
  TDynStringArray R;
  for (const TRef<TIPTCTag>& T : FTags)
    if (T->FID == ID) R.push_back(T->GetAsString());
  return R;
}

TDynStringArray TIPTCSection::GetRepeatablePairs(TIPTCTagID KeyID, TIPTCTagID ValueID) const {
  TDynStringArray Keys = GetRepeatableValue(KeyID);
  TDynStringArray Values = GetRepeatableValue(ValueID);
  // Keys A, B with the single value X give "A=X" and "B=". Pairing goes by list position alone, so
  // reordering tags of equal ID changes the pairs.
  const size_t N = std::max(Keys.size(), Values.size());
  Keys.resize(N);
  Values.resize(N);
  TDynStringArray R;
  for (size_t I = 0; I < N; ++I) R.push_back(Keys[I] + u"=" + Values[I]);
  return R;
}

TIPTCTag* TIPTCSection::Add(TIPTCTagID ID) {
  if (ID == 0) return Append(ID);
  // After the last tag with a smaller ID, scanning from the end; first when
  // there is none.
  int32_t Index = 0;
  // Tags of equal ID do not stop the scan, so a new tag lands before them: with IDs 5, 25, 25, 80,
  // adding 25 inserts at index 1.
  for (int32_t I = GetTagCount() - 1; I >= 0; --I)
    if (FTags[size_t(I)]->FID < ID) {
      Index = I + 1;
      break;
    }
  return Insert(Index, ID);
}

TIPTCTag* TIPTCSection::Append(TIPTCTagID ID) { return Insert(GetTagCount(), ID); }

TIPTCTag* TIPTCSection::Insert(int32_t Index, TIPTCTagID ID) {
  Index = std::clamp(Index, 0, GetTagCount());
  // The order holds only while the new tag fits between its neighbours.
  if (FSorted && ((Index < GetTagCount() && FTags[size_t(Index)]->FID < ID) ||
                  (Index > 0 && FTags[size_t(Index) - 1]->FID > ID)))
    FSorted = false;
  TRef<TIPTCTag> T = TRef<TIPTCTag>::Adopt(new TIPTCTag(this, ID));
  // Taken before the move below, which empties T. The section holds the reference; callers get a
  // borrowed pointer.
  TIPTCTag* Result = T.Get();
  FTags.insert(FTags.begin() + Index, std::move(T));
  FModified = true;
  return Result;
}

TIPTCTag* TIPTCSection::AddOrUpdate(TIPTCTagID ID, int32_t NewSize, const void* Buffer) {
  TIPTCTag* T = nullptr;
  // When the ID repeats, only the first tag found is updated and the others stay as they are.
  if (!Find(ID, T)) T = Add(ID);
  T->UpdateData(NewSize, Buffer);
  return T;
}

void TIPTCSection::Delete(int32_t Index) {
  // Holding the reference here keeps the tag alive until its section link is cleared. A bad index
  // raises in at() before anything has changed.
  TRef<TIPTCTag> T = std::move(FTags.at(size_t(Index)));
  FTags.erase(FTags.begin() + Index);
  T->FSection = nullptr;
  FModified = true;
  // A list of one tag or none is in order whatever came before.
  if (FTags.size() < 2) FSorted = true;
}

int32_t TIPTCSection::Remove(TIPTCTagID ID) {
  TIPTCTagIDs IDs;
  IDs.set(ID);
  return Remove(IDs);
}

int32_t TIPTCSection::Remove(const TIPTCTagIDs& IDs) {
  int32_t Last = -1;
  // Runs backwards so that a deletion does not shift the indexes still to be visited. The result
  // is therefore the lowest index removed: taking 25 out of 5, 25, 25, 80 returns 1.
  for (int32_t I = GetTagCount() - 1; I >= 0; --I)
    if (IDs[FTags[size_t(I)]->FID]) {
      Delete(I);
      Last = I;
    }
  return Last;
}

void TIPTCSection::Clear() {
  // Clearing an empty section does not mark it modified.
  if (FTags.empty()) return;
  for (TRef<TIPTCTag>& T : FTags) T->FSection = nullptr;
  FTags.clear();
  FModified = true;
  FSorted = true;
}

void TIPTCSection::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  TRef<TIPTCTag> T = std::move(FTags.at(size_t(CurIndex)));
  FTags.erase(FTags.begin() + CurIndex);
  // NewIndex counts in the list after the removal, so it is the tag's final position: moving 0 to
  // 2 in A, B, C gives B, C, A.
  FTags.insert(FTags.begin() + std::clamp(NewIndex, 0, GetTagCount()), std::move(T));
  FModified = true;
  // Cleared without looking at the IDs, so a later Sort does its work even if the order still
  // happens to hold.
  FSorted = false;
}

void TIPTCSection::Sort() {
  if (FSorted) return;
  // The sort must be stable: repeated data sets keep their relative order, which
  // GetRepeatablePairs depends on.
  std::stable_sort(FTags.begin(), FTags.end(), [](const TRef<TIPTCTag>& A, const TRef<TIPTCTag>& B) { return A->FID < B->FID; });
  FModified = true;
  FSorted = true;
}

void TIPTCSection::CheckSorted() {
  FSorted = true;
  // Equal neighbours count as sorted, since a data set may repeat.
  for (size_t I = 1; I < FTags.size(); ++I)
    if (FTags[I]->FID < FTags[I - 1]->FID) FSorted = false;
}

// ---- The data set --------------------------------------------------------------------

TIPTCData::TIPTCData() {
  // Record N lives at index N - 1, so FSections[1] elsewhere means record 2.
  for (int I = 0; I < 9; ++I) FSections[I] = TRef<TIPTCSection>::Adopt(new TIPTCSection(this, TIPTCSectionID(I + 1)));
}

void TIPTCData::Dispose() {
  for (TRef<TIPTCSection>& S : FSections) {
    // A section referenced elsewhere can outlive this object; its tags test the owner for nil
    // before they read UTF8Encoded.
    if (S) S->FOwner = nullptr;
    S.Reset();
  }
  TRefObject::Dispose();
}

TIPTCSection* TIPTCData::GetSection(TIPTCSectionID ID) const {
  return ID >= 1 && ID <= 9 ? FSections[ID - 1].Get() : nullptr;
}

void TIPTCData::Clear() {
  for (const TRef<TIPTCSection>& S : FSections) S->Clear();
}

bool TIPTCData::GetEmpty() const {
  for (const TRef<TIPTCSection>& S : FSections)
    if (S->GetTagCount() > 0) return false;
  return true;
}

bool TIPTCData::GetModified() const {
  for (const TRef<TIPTCSection>& S : FSections)
    if (S->GetModified()) return true;
  return false;
}

void TIPTCData::LoadFromJpeg(TStream* Stream) {
  try {
    TRef<TJPEGHeaderParser> Walk = JpegHeader(Stream, JpegMarkers({JpegApp13Marker}), soReference);
    for (TFoundJPEGSegment* Segment : *Walk)
      for (TAdobeBlock* Block : Segment->GetEnumerator())
        if (Block->HasIPTCData()) {
          // LoadFromStream reads from the current position, so the block's data is rewound first.
          Block->GetData()->SetPosition(0);
          LoadFromStream(Block->GetData());
          return;
        }
  } catch (const std::exception&) {
    // Damaged or no JPEG: an empty set.
  }
  // Reached when no block was found or something raised, including halfway through LoadFromStream;
  // the tags read before the damage are dropped too.
  Clear();
}

void TIPTCData::LoadFromJpeg(const String& FileName) {
  // Opened outside the try block of the stream form, so a failure to open reaches the caller.
  TRef<TFileStream> F = MakeRef<TFileStream>(FileName, am_Read, dm_DenyWrite, om_OpenExisting);
  LoadFromJpeg(F.Get());
}

void TIPTCData::LoadFromStream(TStream* Stream) {
  Clear();
  const bool WasUTF8 = UTF8Encoded;
  // Reset before parsing because AddFromStream can only switch the flag on; otherwise the encoding
  // of the previous content would carry over.
  UTF8Encoded = AlwaysAssumeUTF8Encoding;
  AddFromStream(Stream);
  if (GetEmpty()) UTF8Encoded = WasUTF8;
  for (const TRef<TIPTCSection>& S : FSections) {
    // Appending and filling the tags marked their sections, but freshly loaded content counts as
    // unmodified.
    S->FModified = false;
    S->CheckSorted();
  }
}

void TIPTCData::AddFromStream(TStream* Stream) {
  // A data set header takes at least 5 bytes, so this is the last position where one can start.
  // For a stream of under 5 bytes it is negative and the loop does not run.
  const int64_t Limit = Stream->GetSize() - 5;
  while (Stream->GetPosition() <= Limit) {
    if (Stream->ReadByte() != NewIPTCTagMarker) {
      // Steps back so the caller finds the stream at the byte that was not a marker.
      Stream->SetPosition(Stream->GetPosition() - 1);
      break;
    }
    const uint8_t Record = Stream->ReadByte();
    if (Record < 1 || Record > 9) throw EInvalidIPTCData(u"Invalid IPTC record number (" + IntToStr(Record) + u")");
    const TIPTCTagID ID = Stream->ReadByte();
    const int16_t Size16 = Stream->ReadSmallIntBE();
    int64_t Size = Size16;
    // The size is read as signed, so a set top bit shows as a negative value: 80 04 leaves Len 4,
    // and four size bytes follow.
    if (Size16 < 0) {
      const int32_t Len = Size16 & 0x7FFF;
      if (Len != 1 && Len != 2 && Len != 4)
        throw EInvalidIPTCData(u"Invalid IPTC tag size field (" + IntToStr(Len) + u")");
      uint8_t B[4];
      if (Stream->ReadBuffer(B, Len) != Len) throw EStreamReadError(u"IPTC extended size passes the end of the stream");
      Size = 0;
      // Collected in 64 bits, so a 4-byte size with its top bit set stays positive; 00 01 00 00
      // gives 65536.
      for (int32_t I = 0; I < Len; ++I) Size = Size << 8 | B[I];
      // Refused before the data is allocated: a few bytes must not claim
      // gigabytes.
      if (Size > Stream->GetSize() - Stream->GetPosition())
        throw EInvalidIPTCData(u"Invalid IPTC tag size (" + Int64ToStr(Size) + u")");
    }
    TIPTCSection* Section = FSections[Record - 1].Get();
    TIPTCTag* Tag = Section->Append(ID);
    try {
      Tag->UpdateData(int32_t(Size), Stream);
    } catch (...) {
      // The tag joined the section before its data was read, so a failed read takes it out again.
      // Data sets read earlier stay.
      Section->Delete(Tag->GetIndex());
      throw;
    }
    // Any other 1:90 value leaves the flag alone. As texts are decoded on request, the flag also
    // applies to tags that came before this one.
    if (Record == 1 && ID == 90 && Tag->GetDataSize() == 3 &&
        std::memcmp(Tag->GetData().data(), IPTCUTF8Marker, 3) == 0)
      UTF8Encoded = true;
  }
}

void TIPTCData::SaveToStream(TStream* Stream) {
  for (const TRef<TIPTCSection>& S : FSections)
    for (const TRef<TIPTCTag>& T : *S) {
      const uint32_t Size = uint32_t(T->GetDataSize());
      uint8_t Head[9] = {NewIPTCTagMarker, S->GetSectionID(), T->GetID()};
      int32_t HeadLen = 5;
      // Sizes below 32768 leave the top bit clear and fit the plain form. 40000 bytes are written
      // as 80 04 followed by 00 00 9C 40.
      if (Size < 0x8000) {
        Head[3] = uint8_t(Size >> 8);
        Head[4] = uint8_t(Size);
      } else {
        Head[3] = 0x80;
        Head[4] = 4;
        Head[5] = uint8_t(Size >> 24);
        Head[6] = uint8_t(Size >> 16);
        Head[7] = uint8_t(Size >> 8);
        Head[8] = uint8_t(Size);
        HeadLen = 9;
      }
      Stream->WriteBuffer(Head, HeadLen);
      // A tag without data is written as its header alone.
      if (Size && Stream->WriteBuffer(T->GetData().data(), int32_t(Size)) != int32_t(Size))
        throw EStreamWriteError(u"IPTC data: short write");
    }
}

TRef<TUserJPEGSegment> TIPTCData::CreateIPTCSegment() {
  const TRef<TAdobeBlock> Blocks[1] = {CreateAdobeBlock(AdobeIPTCBlockType, std::string(), this)};
  return CreateAdobeApp13Segment(Blocks);
}

double TIPTCData::GetDate(TIPTCSectionID Section, TIPTCTagID ID) const {
  const TIPTCSection* S = GetSection(Section);
  return S ? S->GetDateValue(ID) : 0;
}

TIPTCActionAdvised TIPTCData::GetActionAdvised() const {
  int32_t V = 0;
  TIPTCTag* T = nullptr;
  // "01" gives 1, which is iaObjectKill. Numbers from 5 to 99 pass through the cast without having
  // a named value.
  if (!FSections[1]->Find(42, T) || !IPTCParseInt(T->GetAsString(), V) || V < 1 || V > 99) return iaTagMissing;
  return TIPTCActionAdvised(V);
}

TIPTCImageOrientation TIPTCData::GetImageOrientation() const {
  TIPTCTag* T = nullptr;
  if (!FSections[1]->Find(131, T) || T->GetDataSize() != 1) return ioTagMissing;
  const uint8_t C = T->GetData()[0];
  // Lower-case letters are raised to upper case, so 'l' (108) becomes 'L' (76). Other bytes are
  // returned unchanged, so the result need not be one of the named values.
  return TIPTCImageOrientation(C >= 'a' && C <= 'z' ? C - 32 : C);
}
