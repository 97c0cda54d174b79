/*
 * Mixes timed pieces of audio files into one 16-bit stereo stream. Items are kept sorted by start
 * byte; NextBlock moves those that begin before the block's end onto the linked list FActive, lets
 * each fill the block in turn and sums the results. An item opens its source on its first read,
 * adds its own fades and is closed once its stretch has passed. Positions inside an item, such as
 * those of volume points, count from the item's start on the timeline.
 */
#include "media/audio/CompositeAudioSource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "media/audio/AudioFactories.h"
#include "media/audio/CompositeParams.h"
#include "media/audio/ReverseAudioSource.h"

// When this is false, reversed items are played forward, since NeedSource is where the filter
// takes effect.
bool ENABLEFILTERS = true;

namespace {

constexpr int32_t BlockFrames = 16384;
constexpr float FadeFloor = 1.0f / 128.0f;
constexpr double FadeMs = 10;

// Gain in 1/65536 units: 1.0 gives 65536, which the callers treat as nothing to do, and FadeFloor
// gives 512.
int32_t Gain16(float Gain) { return int32_t(std::nearbyintf(Gain * 65536.0f)); }

// The product is formed in 64 bits and clamped, so a gain of 2 turns 20000 into 32767 instead of
// wrapping.
void Scale(int16_t* S, int32_t N, int32_t G) {
  for (int32_t I = 0; I < N; ++I) {
    const int64_t V = (int64_t(G) * S[I]) / 65536;
    S[I] = int16_t(std::clamp<int64_t>(V, -32768, 32767));
  }
}

}  // namespace

// ---- TVolumeList ----

void TVolumeList::SetVolumes(std::span<const TFloatPoint> Points, int32_t Limit) {
  FPoints.clear();
  FCache = 0;
  const size_t N = std::min(Points.size(), size_t(std::max(Limit, 0)));
  for (size_t I = 0; I < N; ++I)
    FPoints.push_back({FItem->FOwner->Position2BytePos(Points[I].X), Points[I].Y});
  // The sort must be stable: of two points at the same position the later one added takes effect
  // from there on, which allows a jump in volume. The fades in NeedSource rely on this.
  std::stable_sort(FPoints.begin(), FPoints.end(),
                   [](const TVolumePoint& A, const TVolumePoint& B) { return A.Position < B.Position; });
}

// Finds the stretch that starts at P and follows one rule, at most Limit bytes long; the list must
// not be empty. Before the first point and from the last one on the gain is constant, in between
// it is a line. With gain 0 at byte 0 and 1 at byte 1000, P = 250 and Limit = 500 give Gain 0.25,
// Delta 0.001 and 500 bytes. FCache keeps the point found, so the search for the next block starts
// close by.
TVolumeList::TSegment TVolumeList::FindSegment(int64_t P, int64_t Limit) {
  TSegment R{1.0f, 0.0f, true, Limit};
  const int32_t N = int32_t(FPoints.size());
  int32_t I = std::clamp(FCache, -1, N - 1);
  while (I >= 0 && FPoints[size_t(I)].Position > P) --I;
  while (I + 1 < N && FPoints[size_t(I + 1)].Position <= P) ++I;
  FCache = std::max(I, 0);
  if (I < 0) {
    R.Gain = FPoints.front().Gain;
    R.Bytes = std::min(Limit, FPoints.front().Position - P);
    return R;
  }
  if (I == N - 1) {
    R.Gain = FPoints.back().Gain;
    return R;
  }
  const TVolumePoint& A = FPoints[size_t(I)];
  const TVolumePoint& B = FPoints[size_t(I + 1)];
  R.Bytes = std::min(Limit, B.Position - P);
  auto GainAt = [&](int64_t X) {
    if (B.Position == A.Position || X <= A.Position) return A.Gain;
    if (X >= B.Position) return B.Gain;
    return A.Gain + (B.Gain - A.Gain) * float(X - A.Position) / float(B.Position - A.Position);
  };
  R.Gain = GainAt(P);
  if (R.Bytes > 1) {
    const float End = GainAt(P + R.Bytes);
    // A change too small to show in Gain16 units counts as flat, which spares the frame-by-frame
    // loop.
    if (std::nearbyintf((End - R.Gain) * 65536.0f) != 0) {
      R.Flat = false;
      R.Delta = (End - R.Gain) / float(R.Bytes);
    }
  }
  return R;
}

void TVolumeList::Apply(int16_t* Samples, int32_t SampleCount, int64_t Position) {
  if (FPoints.empty() || SampleCount <= 0) return;
  if (FPoints.size() == 1) {
    const int32_t G = Gain16(FPoints[0].Gain);
    if (G != 65536) Scale(Samples, SampleCount, G);
    return;
  }
  const int32_t Channels = std::max(1, FItem->FOwner->GetFormat().ChannelLayout.Count);
  const int32_t FrameBytes = Channels * 2;
  int64_t Left = int64_t(SampleCount) * 2;
  int64_t K = 0;  // sample index
  while (Left > 0) {
    const TSegment S = FindSegment(Position, Left);
    // At least one sample is taken each round, so the loop always comes to an end.
    int64_t N = std::max<int64_t>(S.Bytes, 2);
    N = std::min(N, Left);
    Position += N;
    Left -= N;
    if (S.Flat) {
      const int32_t G = Gain16(S.Gain);
      if (G != 65536) Scale(Samples + K, int32_t(N / 2), G);
      K += N / 2;
      continue;
    }
    float Gain = S.Gain;
    int64_t Rest = N;
    while (Rest >= FrameBytes) {
      // All channels of a frame get the same gain, so a ramp does not shift the balance between
      // them.
      Scale(Samples + K, Channels, Gain16(Gain));
      Gain += float(FrameBytes) * S.Delta;
      Rest -= FrameBytes;
      K += Channels;
    }
    K += Rest / 2;
  }
}

// ---- TSourceItem ----

TSourceItem::TSourceItem(TCompositeAudioSource* Owner, const String& FileName, double TimeLine, double BeginTime,
                         double Duration)
    : FOwner(Owner),
      FFileName(FileName),
      FTimeLine(TimeLine),
      FBeginTime(BeginTime),
      FDuration(Duration),
      FStartByte(Owner->Position2BytePos(TimeLine)) {}

void TSourceItem::Dispose() {
  Close();
  FVolumeLists.clear();
  TRefObject::Free(FFilter);
  FFilter = nullptr;
  TRefObject::Dispose();
}

// The new filter takes over the old head and becomes the head itself. NeedSource looks at the head
// alone, so a filter of another type added after aft_Reverse switches the reversal off. The item
// keeps ownership of the returned filter.
TAudioFilter* TSourceItem::AddFilter(TAudioFilterType Type, const String& Params) {
  FFilter = new TAudioFilter(FFilter, Type, Params);
  return FFilter;
}

TVolumeList* TSourceItem::AddVolumes(TSourceItem* Item, std::span<const TFloatPoint> Points, int32_t Limit) {
  if (!Item) return nullptr;
  TRef<TVolumeList> L = MakeRef<TVolumeList>(Item);
  L->SetVolumes(Points, Limit);
  Item->FVolumeLists.push_back(L);
  return L.Get();
}

// FDone keeps NeedSource from opening the file again after the item has ended or failed.
void TSourceItem::Close() {
  TRefObject::Free(FSource);
  FSource = nullptr;
  FDone = true;
}

bool TSourceItem::NeedSource() {
  if (FSource) return true;
  if (FDone) return false;
  double Begin = FBeginTime, Rest = FDuration, Skip = 0;
  // The mixer is already past the item's start, so the part missed is skipped. With TimeLine 2000,
  // BeginTime 500, Duration 3000 and the mixer at 3000 ms, Skip is 1000, Begin 1500 and Rest 2000.
  if (FOwner->FPosition > FStartByte) {
    Skip = FOwner->GetPosition() - FTimeLine;
    Begin += Skip;
    Rest -= Skip;
  }
  if (Rest <= 0) {
    FDone = true;
    return false;
  }
  double Available;
  if (ENABLEFILTERS && FFilter && FFilter->GetType() == aft_Reverse) {
    TAudioSource* S = FOwner->DoGetAudio(FFileName, FBeginTime);
    // A reversed item starts from the end of its stretch, so what was skipped is cut from the
    // length and not added to the begin time.
    if (S) FSource = new TReverseAudioSource(S, FDuration - Skip);
    Available = FDuration;
  } else {
    FSource = FOwner->DoGetAudio(FFileName, Begin);
    Available = FSource ? FSource->GetDuration() - FBeginTime : 0;
  }
  if (!FSource) {
    FDone = true;
    return false;
  }
  double Length = Available, FadeOut = 0;
  // The file goes on beyond the item, so the cut needs a fade-out; an item that runs to the end of
  // its file gets none.
  if (Available > FDuration) {
    Length = FDuration;
    FadeOut = FadeMs;
  }
  if (Length <= 0) {
    Close();
    return false;
  }
  // The end is rounded on the timeline and not as a length, so an item placed exactly at this end
  // starts on the very next byte, with no gap or overlap of a frame.
  FLength = FOwner->Position2BytePos(FTimeLine + Length) - FStartByte;
  double FadeIn = Begin > 0 ? FadeMs : 0;
  if (FadeIn > 0 || FadeOut > 0) {
    // Fades may take half of what is left each, so they cannot cross: 12 ms leave 6 ms for either.
    const double Half = (Length - Skip) * 0.5;
    FadeIn = std::min(FadeIn, Half);
    FadeOut = std::min(FadeOut, Half);
    // A fade of length 0 puts two points at one position. At the start the second, 1.0, wins, so
    // there is no dip; at the end the floor lies on the first byte after the item.
    const TFloatPoint Fade[4] = {{float(Skip), FadeFloor},
                                 {float(Skip + FadeIn), 1.0f},
                                 {float(Length - FadeOut), 1.0f},
                                 {float(Length), FadeFloor}};
    AddVolumes(this, Fade, 4);
  }
  return true;
}

// Fills the whole buffer with silence up to the item's start, then its audio, then silence again.
// For a start at byte 100000 and a block at 65536, Lead is 34464. False means the item is over,
// and the buffer is then untouched, which NextBlock depends on. A source that ends early still
// gives true until the item's length has passed.
bool TSourceItem::ReadData(int16_t* Buffer, int32_t Count) {
  if (!NeedSource()) return false;
  const int64_t Pos = FOwner->FPosition;
  if (FStartByte + FLength <= Pos) return false;
  uint8_t* Bytes = reinterpret_cast<uint8_t*>(Buffer);
  int64_t Lead = FStartByte - Pos;
  if (Lead > 0)
    std::memset(Bytes, 0, size_t(std::min<int64_t>(Count, Lead)));
  else
    Lead = 0;
  const int64_t Want = std::max<int64_t>(0, std::min<int64_t>(Count - Lead, FStartByte + FLength - (Pos + Lead)));
  int32_t Read = 0;
  while (Read < Want) {
    const int32_t Got = FSource->GetData(Bytes + Lead + Read, int32_t(Want - Read));
    if (Got <= 0) break;
    Read += Got;
  }
  if (Read > 0)
    for (TRef<TVolumeList>& L : FVolumeLists)
      L->Apply(reinterpret_cast<int16_t*>(Bytes + Lead), Read / 2, Pos + Lead - FStartByte);
  const int64_t Filled = Lead + Read;
  if (Filled < Count) std::memset(Bytes + Filled, 0, size_t(Count - Filled));
  return true;
}

// ---- TCompositeAudioSource ----

TCompositeAudioSource::TCompositeAudioSource(int32_t SampleRate, double Duration, double Position)
    : TBlockAudioSource({SampleRate, {16, SampleFlag(asf_Signed)}, AUDIO_CHANNEL_LAYOUT_STEREO}, Duration, Position) {
  FBlockSize = FStep * BlockFrames;
  FSampleCount = FBlockSize * 8 / 16;
  FBlock.resize(size_t(FSampleCount));
  FSums.resize(size_t(FSampleCount));
}

void TCompositeAudioSource::Dispose() {
  Clear();
  TBlockAudioSource::Dispose();
}

void TCompositeAudioSource::Clear() {
  // FActive and FNext are plain pointers into items that FItems keeps alive, so the list is
  // dropped first.
  FActive = nullptr;
  FItems.clear();
  FNextItem = 0;
}

TSourceItem* TCompositeAudioSource::AddItem(const String& FileName, double TimeLine, double BeginTime,
                                            double Duration) {
  if (Position2BytePos(TimeLine + Duration) <= FPosition) return nullptr;
  TRef<TSourceItem> Item = MakeRef<TSourceItem>(this, FileName, TimeLine, BeginTime, Duration);
  const auto At = std::upper_bound(FItems.begin(), FItems.end(), Item->FStartByte,
                                   [](int64_t B, const TRef<TSourceItem>& I) { return B < I->FStartByte; });
  const int32_t Index = int32_t(At - FItems.begin());
  TSourceItem* P = Item.Get();
  FItems.insert(At, std::move(Item));
  // Items below FNextItem have already been activated, and NextBlock will not look at them again.
  // An item inserted among them must join FActive here, and the index moves up with the items it
  // shifted.
  if (Index < FNextItem) {
    P->FNext = FActive;
    FActive = P;
    ++FNextItem;
  }
  return P;
}

TAudioSource* TCompositeAudioSource::DoGetAudio(const String& FileName, double Position) {
  TAudioSource* S = OnGetAudioSource ? OnGetAudioSource(FileName, Position) : LoadAudioFromFile(FileName, Position);
  if (!S) return nullptr;
  // A source with nothing left to deliver counts as not opened. Otherwise ConvertAudioSource takes
  // S over, so the callback must hand out a reference of its own.
  if (S->GetBytePosition() >= S->GetSize()) {
    S->Free();
    return nullptr;
  }
  return ConvertAudioSource(S, FFormat);
}

int32_t TCompositeAudioSource::NextBlock(uint8_t*& Block) {
  const int64_t End = FPosition + FBlockSize;
  while (FNextItem < int32_t(FItems.size()) && FItems[size_t(FNextItem)]->FStartByte < End) {
    TSourceItem* I = FItems[size_t(FNextItem)].Get();
    I->FNext = FActive;
    FActive = I;
    ++FNextItem;
  }
  int32_t N = 0;
  TSourceItem** Link = &FActive;
  while (TSourceItem* I = *Link) {
    // The first item's samples move to the sums before the next item overwrites FBlock. With a
    // single item the sums are not needed and FBlock is delivered as it stands.
    if (N == 1) std::copy(FBlock.begin(), FBlock.end(), FSums.begin());
    if (I->ReadData(FBlock.data(), FBlockSize)) {
      if (N > 0)
        for (int32_t K = 0; K < FSampleCount; ++K) FSums[size_t(K)] += FBlock[size_t(K)];
      ++N;
      Link = &I->FNext;
    } else {
      *Link = I->FNext;
      I->FNext = nullptr;
      I->Close();
    }
  }
  // Clamping waits until all items are added: 30000 + 10000 - 15000 gives 25000, while clamping on
  // the way would give 17767.
  if (N > 1)
    for (int32_t K = 0; K < FSampleCount; ++K) FBlock[size_t(K)] = int16_t(std::clamp(FSums[size_t(K)], -32768, 32767));
  else if (N == 0)
    std::fill(FBlock.begin(), FBlock.end(), int16_t(0));
  Block = reinterpret_cast<uint8_t*>(FBlock.data());
  return FBlockSize;
}

TCompositeAudioSource* GetCompositeAudioSource(const String& Text, int32_t SampleRate,
                                               const TOnGetAudioSource& OnGetSource, double Start) {
  if (!IsCompositeName(Text)) return nullptr;
  TRef<TCompositeParams> Params = MakeRef<TCompositeParams>();
  // Duration is filled in by SetParamStr, so it can be compared only after parsing has succeeded.
  if (!Params->SetParamStr(Text) || Start >= Params->Duration) return nullptr;
  TCompositeAudioSource* Mixer = new TCompositeAudioSource(SampleRate, Params->Duration, Start);
  Mixer->OnGetAudioSource = OnGetSource;
  for (int32_t I = 0; I < Params->GetCount(); ++I) {
    TCompositeItem* It = Params->GetItem(I);
    TSourceItem* S = Mixer->AddItem(It->FileName, It->TimeLine, It->BeginTime, It->Duration);
    // Items that end at or before Start are left out, together with their volumes.
    if (!S) continue;
    if (It->Reverse) S->AddFilter(aft_Reverse, String());
    TVolumeParamsList* Lists = It->GetVolumeLists();
    for (int32_t J = 0; J < Lists->GetCount(); ++J) {
      const std::vector<TFloatPoint> Points = Lists->GetItem(J)->GetVolumePointList(1000);
      if (!Points.empty()) TSourceItem::AddVolumes(S, Points, INT32_MAX);
    }
  }
  return Mixer;
}
