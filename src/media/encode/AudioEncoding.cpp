/*
 * Routes the soundtrack's export to the FFmpeg encode helper through a hook.
 */
#include "media/encode/AudioEncoding.h"

#include "media/ffmpeg/AVEncodeHelper.h"
#include "media/soundtrack/SoundtrackExport.h"

void InstallAudioEncoding() { SaveAudioSource = TAVEncodeHelper::SaveAudioSource; }
