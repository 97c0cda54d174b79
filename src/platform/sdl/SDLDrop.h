#pragma once
// Files dropped on a window from other programs: SDL reports a drop as
// SDL_DROPBEGIN, one SDL_DROPFILE a path and SDL_DROPCOMPLETE, with no
// phases while the pointer moves. When the window's form has a drop
// receiver (FormDrop.h), the paths are collected and at the end handed to it
// as an enter and a drop at the pointer's position; otherwise the caller
// keeps its own handling (files given to the running program).
union SDL_Event;

// True when the event belonged to a drop on a window with a receiver (the
// event is consumed; a file's text is freed).
bool HandleSDLDropEvent(const SDL_Event& Event);
