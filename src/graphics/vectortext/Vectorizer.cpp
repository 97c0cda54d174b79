#include "graphics/vectortext/Vectorizer.h"

namespace {
TVectorizer* NoVectorizer() { return nullptr; }
}  // namespace

TAllocVectorizerFunc ALLOCVECTORIZER = NoVectorizer;
