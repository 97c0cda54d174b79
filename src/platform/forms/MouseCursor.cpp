/*
 * Points both cursor hooks at stubs that answer 0, so callers need no nil test before a back end
 * installs its own.
 */
#include "platform/forms/MouseCursor.h"

namespace {
int32_t NoNamedCursor(const String&) { return 0; }
int32_t NoImageCursor(TImage*, const TPoint&) { return 0; }
}  // namespace

TLoadCursor LOADCURSOR = &NoNamedCursor;
TCreateCursor CREATECURSOR = &NoImageCursor;
