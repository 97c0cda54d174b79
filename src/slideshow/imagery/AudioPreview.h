#pragma once
// Preview pictures of audio files: wherever media are shown as pictures, an
// audio file shows the built-in music icon with its extension written under
// it in grey capitals ("MP3", "FLAC"). A loader of the image registry
// answers every picture request for an audio extension, so one store serves
// all files of the same extension while it lives; the file itself is never
// read.

#include "base/Types.h"

class TImage;

// The preview of FileName (a new image), or nil when no preview loader is
// installed. "song.flac" and "song.flac.audiopreview" give the same picture.
TImage* GetAudioPreviewImage(const String& FileName);

// Registers the preview loader for "mp3", "wma", "ogg", "wav", "m4a", "flac"
// and ".audiopreview"; once per process (InstallGeneratedImagery calls it).
void InstallAudioPreviews();
