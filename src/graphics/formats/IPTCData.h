#pragma once
// IPTC Information Interchange Model records, as picture editors store them
// in a Photoshop resource block (type 1028) of a JPEG's APP13 segment.
//
// A data set is the tag marker 1C, the record number (1 to 9), the data set
// number and a big-endian 16-bit size; when the size's top bit is set its low
// 15 bits give the length (1, 2 or 4 bytes) of a big-endian extended size
// that follows. Record 1 is the envelope, record 2 the application record;
// records 3 to 9 are held but have no named values. Data set 1:90 holding
// 1B 25 47 declares the texts UTF-8.
//
// A TIPTCData holds nine sections (records 1 to 9), each a list of tags in
// file order; a data set that repeats is several tags with one ID. Loading
// replaces the content. Texts are decoded as lenient UTF-8 (a stray byte
// becomes U+FFFD). One thread at a time.

#include <bitset>
#include <cstdint>
#include <vector>

#include "base/Exception.h"
#include "base/RefObject.h"
#include "base/Types.h"
#include "graphics/formats/JpegSegments.h"

class TStream;
class TIPTCData;
class TIPTCSection;

// Damaged IPTC data: "Invalid IPTC record number (%d)", "Invalid IPTC tag
// size field (%d)", or an extended size passing the end of the data.
class EInvalidIPTCData : public Exception {
public:
  explicit EInvalidIPTCData(String Msg) : Exception(std::move(Msg)) {}
};

using TIPTCTagID = uint8_t;
using TIPTCSectionID = uint8_t;  // 1 to 9
using TIPTCTagIDs = std::bitset<256>;

enum TIPTCPriority : uint8_t {
  ipTagMissing,
  ipLowest,
  ipVeryLow,
  ipLow,
  ipNormal,
  ipNormalHigh,
  ipHigh,
  ipVeryHigh,
  ipHighest,
  ipUserDefined,
  ipReserved
};
// Values 1 to 99 are returned as they stand; 1 to 4 are named.
enum TIPTCActionAdvised : uint8_t { iaTagMissing, iaObjectKill, iaObjectReplace, iaObjectAppend, iaObjectReference };
enum TIPTCImageOrientation : uint8_t { ioTagMissing = 0, ioLandscape = 'L', ioPortrait = 'P', ioSquare = 'S' };
enum TChangeType : uint8_t { ctID, ctData };

inline constexpr TIPTCSectionID IPTCEnvelopeRecord = 1;
inline constexpr TIPTCSectionID IPTCApplicationRecord = 2;
inline constexpr uint8_t IPTCUTF8Marker[3] = {0x1B, 0x25, 0x47};

// The first value with units up to and including the blank trimmed at both
// ends; empty for no values.
String GetIPTCMultiString(const TDynStringArray& Values);
// Two upper-case hex digits per byte, high nibble first.
String BinToHexStr(const void* Buffer, int32_t Count);

// One data set.
class TIPTCTag : public TRefObject {
public:
  TIPTCTagID GetID() const { return FID; }
  // Reports Changed(ctID).
  void SetID(TIPTCTagID ID);
  const TByteArray& GetData() const { return FData; }
  int32_t GetDataSize() const { return int32_t(FData.size()); }
  // Nil once the tag has left its section.
  TIPTCSection* GetSection() const { return FSection; }
  // The position in the section; -1 without one.
  int32_t GetIndex() const;

  // The numeric data sets (1:0, 1:20, 1:22, 1:120, 1:122, 2:0) of 1, 2 or 4
  // bytes as big-endian unsigned decimal text; everything else ReadString.
  String GetAsString() const;
  String ReadString() const;

  // Replace the data and report Changed(ctData). The stream form reads
  // NewSize bytes and raises EStreamReadError when fewer are there.
  void UpdateData(const void* Buffer);
  void UpdateData(int32_t NewSize, const void* Buffer);
  void UpdateData(int32_t NewSize, TStream* Stream);
  // Marks the section modified; ctID also clears its sorted flag.
  void Changed(TChangeType Kind);

private:
  friend class TIPTCSection;
  TIPTCTag(TIPTCSection* Section, TIPTCTagID ID) : FID(ID), FSection(Section) {}

  TByteArray FData;
  TIPTCTagID FID;
  TIPTCSection* FSection;
};

// One record: its tags in order.
class TIPTCSection : public TRefObject {
public:
  using TTagList = std::vector<TRef<TIPTCTag>>;

  TIPTCSectionID GetSectionID() const { return FSectionID; }
  TIPTCData* GetOwner() const { return FOwner; }
  bool GetModified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  // The tags are known to be in ascending ID order.
  bool GetSorted() const { return FSorted; }

  // The first tag with the ID in list order (stopping at a greater ID while
  // sorted); borrowed.
  bool Find(TIPTCTagID ID, TIPTCTag*& Tag) const;
  bool TagExists(TIPTCTagID ID, int32_t MinSize = 1) const;
  String GetStringValue(TIPTCTagID ID) const;
  // Days since 1899-12-30 of an eight-digit CCYYMMDD value; 0 when missing
  // or not a valid date.
  double GetDateValue(TIPTCTagID ID) const;
  TIPTCPriority GetPriorityValue(TIPTCTagID ID) const;
  // Every tag of the ID in order.
  TDynStringArray GetRepeatableValue(TIPTCTagID ID) const;
  // "key=value" lines of two repeatable data sets paired by position, the
  // shorter list extended with empty values.
  TDynStringArray GetRepeatablePairs(TIPTCTagID KeyID, TIPTCTagID ValueID) const;

  int32_t GetTagCount() const { return int32_t(FTags.size()); }
  TIPTCTag* GetTag(int32_t Index) const { return FTags.at(size_t(Index)).Get(); }
  TTagList::const_iterator begin() const { return FTags.begin(); }
  TTagList::const_iterator end() const { return FTags.end(); }

  // Editing. The new tags are borrowed from the section.
  // ID 0 goes to the end; any other ID after the last tag with a smaller ID.
  TIPTCTag* Add(TIPTCTagID ID);
  TIPTCTag* Append(TIPTCTagID ID);
  TIPTCTag* Insert(int32_t Index, TIPTCTagID ID);
  TIPTCTag* AddOrUpdate(TIPTCTagID ID, int32_t NewSize, const void* Buffer);
  void Delete(int32_t Index);
  // Index of the last deletion, or -1.
  int32_t Remove(TIPTCTagID ID);
  int32_t Remove(const TIPTCTagIDs& IDs);
  void Clear();
  void Move(int32_t CurIndex, int32_t NewIndex);
  void Sort();

protected:
  void Dispose() override;

private:
  friend class TIPTCData;
  friend class TIPTCTag;
  TIPTCSection(TIPTCData* Owner, TIPTCSectionID ID) : FSectionID(ID), FOwner(Owner) {}
  // Sorted becomes true unless some tag's ID is below its predecessor's.
  void CheckSorted();

  bool FSorted = true;
  TIPTCSectionID FSectionID;
  bool FModified = false;
  TIPTCData* FOwner;
  TTagList FTags;
};

class TIPTCData : public TRefObject, public TStreamPersist {
public:
  TIPTCData();

  bool AlwaysAssumeUTF8Encoding = false;
  bool UTF8Encoded = true;

  // The first IPTC block of the APP13 segments of a JPEG, read with
  // LoadFromStream. Never raises for bad data: damage and no data leave the
  // set empty. The file form raises the file layer's error when the file
  // cannot be opened.
  void LoadFromJpeg(TStream* Stream);
  void LoadFromJpeg(const String& FileName);
  // Replaces the content with the data sets of an IPTC stream from its
  // position; raises EInvalidIPTCData for damage and stream errors for
  // truncated data. A load that yields no tag keeps UTF8Encoded.
  void LoadFromStream(TStream* Stream);
  // Appends the data sets, up to the first byte that is not a tag marker or
  // the last five bytes of the stream.
  void AddFromStream(TStream* Stream);
  // Writes every tag, records 1 to 9 in order, in the layout above (sizes of
  // 32768 bytes or more with a 4-byte extended size).
  void SaveToStream(TStream* Stream) override;
  // An APP13 segment holding one "8BIM" block of type 1028 with an empty
  // name and this set's data sets.
  TRef<TUserJPEGSegment> CreateIPTCSegment();

  void Clear();
  // Records 1 to 9; nil for other numbers.
  TIPTCSection* GetSection(TIPTCSectionID ID) const;
  bool GetEmpty() const;
  bool GetModified() const;

  String GetApplicationString(TIPTCTagID ID) const { return FSections[1]->GetStringValue(ID); }
  String GetEnvelopeString(TIPTCTagID ID) const { return FSections[0]->GetStringValue(ID); }
  TDynStringArray GetApplicationStrings(TIPTCTagID ID) const { return FSections[1]->GetRepeatableValue(ID); }
  TDynStringArray GetKeywords() const { return GetApplicationStrings(25); }
  // "name=title" lines of 2:80 with 2:85.
  TDynStringArray GetBylineValues() const { return FSections[1]->GetRepeatablePairs(80, 85); }
  // "code=name" lines of 2:26 with 2:27.
  TDynStringArray GetContentLocationValues() const { return FSections[1]->GetRepeatablePairs(26, 27); }
  double GetDate(TIPTCSectionID Section, TIPTCTagID ID) const;
  TIPTCPriority GetEnvelopePriority() const { return FSections[0]->GetPriorityValue(60); }
  TIPTCPriority GetUrgency() const { return FSections[1]->GetPriorityValue(10); }
  TIPTCActionAdvised GetActionAdvised() const;
  TIPTCImageOrientation GetImageOrientation() const;

  // Envelope texts.
  String GetDestination() const { return GetEnvelopeString(5); }
  String GetServiceIdentifier() const { return GetEnvelopeString(30); }
  String GetEnvelopeNumberString() const { return GetEnvelopeString(40); }
  String GetProductID() const { return GetEnvelopeString(50); }
  String GetUNOCode() const { return GetEnvelopeString(100); }
  double GetDateSent() const { return GetDate(1, 70); }
  // Application texts.
  String GetObjectTypeRef() const { return GetApplicationString(3); }
  String GetObjectAttributeRef() const { return GetApplicationString(4); }
  String GetObjectName() const { return GetApplicationString(5); }
  String GetEditStatus() const { return GetApplicationString(7); }
  String GetCategoryCode() const { return GetApplicationString(15); }
  String GetFixtureIdentifier() const { return GetApplicationString(22); }
  String GetSpecialInstructions() const { return GetApplicationString(40); }
  String GetOriginatingProgram() const { return GetApplicationString(65); }
  String GetProgramVersion() const { return GetApplicationString(70); }
  String GetObjectCycleCode() const { return GetApplicationString(75); }
  String GetCity() const { return GetApplicationString(90); }
  String GetSubLocation() const { return GetApplicationString(92); }
  String GetProvinceOrState() const { return GetApplicationString(95); }
  String GetCountryCode() const { return GetApplicationString(100); }
  String GetCountryName() const { return GetApplicationString(101); }
  String GetOriginalTransmissionRef() const { return GetApplicationString(103); }
  String GetHeadline() const { return GetApplicationString(105); }
  String GetCredit() const { return GetApplicationString(110); }
  String GetSource() const { return GetApplicationString(115); }
  String GetCopyrightNotice() const { return GetApplicationString(116); }
  String GetCaptionOrAbstract() const { return GetApplicationString(120); }
  String GetImageTypeCode() const { return GetApplicationString(130); }
  String GetLanguageIdentifier() const { return GetApplicationString(135); }
  String GetAudioTypeCode() const { return GetApplicationString(150); }
  // Application lists.
  TDynStringArray GetSubjectRefs() const { return GetApplicationStrings(12); }
  TDynStringArray GetSupplementaryCategories() const { return GetApplicationStrings(20); }
  TDynStringArray GetContentLocationCodes() const { return GetApplicationStrings(26); }
  TDynStringArray GetContentLocationNames() const { return GetApplicationStrings(27); }
  TDynStringArray GetBylines() const { return GetApplicationStrings(80); }
  TDynStringArray GetBylineTitles() const { return GetApplicationStrings(85); }
  TDynStringArray GetContacts() const { return GetApplicationStrings(118); }
  TDynStringArray GetWritersOrEditors() const { return GetApplicationStrings(122); }
  // Application dates.
  double GetReleaseDate() const { return GetDate(2, 30); }
  double GetExpirationDate() const { return GetDate(2, 37); }
  double GetDateCreated() const { return GetDate(2, 55); }
  double GetDigitalCreationDate() const { return GetDate(2, 62); }

protected:
  void Dispose() override;

private:
  TRef<TIPTCSection> FSections[9];
};
