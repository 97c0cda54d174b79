/*
 * Opens and releases audio channels in answer to events and passes them back to the player. An
 * open event creates the audio channel, shortens the piece's end if needed and posts it to the
 * reply list; a release event drops it. Each piece travels in a TChannelContainer, which holds a
 * reference while the event is under way. Starting sound takes two stages: Play puts the piece in
 * the operator's list, and Process starts what is queued there.
 */
#include "slideshow/player/MusicLoader.h"

#include <algorithm>

#include "files/Log.h"
#include "media/playback/MusicPlayer.h"
#include "media/soundtrack/MusicOptionsReader.h"
#include "slideshow/files/FileAccessor.h"

void InitMusicParams(TFileAccessor*, TIniFile*) {}

// ---- TKivChannel ----------------------------------------------------------------------

void TKivChannel::Play() {
  if (!Ready || Playing) return;
  Playing = true;
  Operator->Add(this);
}

void TKivChannel::Stop() {
  if (!Playing) return;
  Playing = false;
  // A piece still queued has not been started by this Play, so taking it out of the list is
  // enough.
  if (Operator && Operator->Remove(this)) return;
  if (AudioChannel) {
    AudioChannel->Stop(10);
    AudioStopped = true;
  }
}

void TKivChannel::Dispose() {
  if (AudioChannel) {
    if (Playing && !AudioStopped) AudioChannel->Stop(10);
    AudioChannel->Free();
    AudioChannel = nullptr;
  }
  TRefObject::Dispose();
}

// ---- TChannelOperator -----------------------------------------------------------------

bool TChannelOperator::Remove(TKivChannel* C) {
  auto It = std::find(Items.begin(), Items.end(), C);
  if (It == Items.end()) return false;
  Items.erase(It);
  return true;
}

void TChannelOperator::Process() {
  for (TKivChannel* C : Items)
    if (C->AudioChannel) {
      C->AudioChannel->Play(10);
      C->AudioStopped = false;
    }
  // The list must be emptied: Stop relies on a started piece no longer being found here.
  Items.clear();
}

// ---- TChannelContainer ----------------------------------------------------------------

TChannelContainer::TChannelContainer(TKivChannel* AChannel) : Channel(AChannel) { TRefObject::AddRef(Channel); }

void TChannelContainer::Dispose() {
  TRefObject::Free(Channel);
  Channel = nullptr;
  TRefObject::Dispose();
}

// ---- TMusicLoader ---------------------------------------------------------------------

TMusicLoader::TMusicLoader(TFileAccessor* FileAccessor, TMusicPlayer* AudioPlayer, TThreadEventList* ReplyList)
    : FFileAccessor(FileAccessor), FAudioPlayer(AudioPlayer), FReplyList(ReplyList) {
  if (FAudioPlayer)
    FAudioPlayer->StreamCallback = [this](TRefObject* Sender, const String& Name) {
      return DoGetStream(Sender, Name);
    };
}

TStream* TMusicLoader::DoGetStream(TRefObject*, const String& FileName) {
  if (!FFileAccessor) return nullptr;
  const String& Prefix = DirectLoadPrefix;
  if (FileName.compare(0, Prefix.size(), Prefix) == 0)
    return FFileAccessor->GetStreamDirect(FileName.substr(Prefix.size()));
  return FFileAccessor->GetStream(FileName);
}

void TMusicLoader::ReturnChannel(TKivChannel* Channel) {
  FReplyList->Post(MusicEventLoaded, new TChannelContainer(Channel));
}

void TMusicLoader::MainLoop() {
  GetQueue()->ProcessEvents();
  Sleep(10);
}

void TMusicLoader::DoPerformEvent(uint32_t EventID, TRefObject* Data, bool& Cancel) {
  Cancel = true;
  auto* Box = dynamic_cast<TChannelContainer*>(Data);
  if (!Box || !Box->Channel) return;
  TKivChannel* C = Box->Channel;
  if (EventID == MusicEventOpen) {
    // A cancelled request (negative Id) opens nothing but is still returned below, so the player
    // gets an answer either way.
    if (C->Id.load() >= 0 && FAudioPlayer) {
      C->AudioChannel = FAudioPlayer->CreateChannel(C->FileName, C->StartPos);
      if (!C->AudioChannel) Log->Str(u"+++++++++++++++++++ Channel Create ERROR");
    }
    if (C->AudioChannel) {
      // A channel never plays past the end of its file.
      const double End = double(C->AudioChannel->GetDuration() - C->StartPos) + C->StartTime;
      // With duration 10000, StartPos 2000 and StartTime 5000 the sound ends at 13000, so an
      // EndTime of 20000 becomes 13000 and one of 9000 stays.
      if (End < C->EndTime) C->EndTime = End;
    }
    ReturnChannel(C);
  } else if (EventID == MusicEventRelease) {
    // Emptying the box first keeps its Dispose from freeing the same reference a second time.
    Box->Channel = nullptr;
    C->Free();
  }
}
