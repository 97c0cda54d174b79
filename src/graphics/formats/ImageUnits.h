#pragma once
// The one install routine of the image units, called from the platform
// install (never from static initialisation):
//   - the built-in colour profiles and the ICC factory link;
//   - the ALLOCBITMAP chain: the DIB link is asked first, then the system
//     bitmap link, then the direct bitmap link;
//   - the image loaders, in the order LoadStore tries them: the own
//     container, JPEG, PNG, BMP, audio previews, video previews, media
//     stills, GIF, GIF first frame, GIF frame atlas. Loaders built later take
//     their slot here;
//   - the image hooks of the resource container.
// Idempotent: a second call changes nothing.
void InstallImageUnits();
