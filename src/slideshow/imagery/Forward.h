#pragma once
// Forward declarations of the generated imagery library.

struct TBorderParams;
