/*
 * Keeps a list of forms and their drop receivers, searched linearly by form pointer.
 */
#include "platform/forms/FormDrop.h"

#include <algorithm>

namespace {
struct TFormDropEntry {
  TQzForm* Form;
  TFormDropReceiver* Receiver;
};
// Built on first use, so it is ready even for a call made during static initialisation.
std::vector<TFormDropEntry>& FormDropEntries() {
  static std::vector<TFormDropEntry> Entries;
  return Entries;
}
}  // namespace

void SetFormDropReceiver(TQzForm* Form, TFormDropReceiver* Receiver) {
  auto& E = FormDropEntries();
  auto It = std::find_if(E.begin(), E.end(), [Form](const TFormDropEntry& X) { return X.Form == Form; });
  // Removing the old entry first keeps at most one receiver per form; a nil Receiver stops after
  // this step.
  if (It != E.end()) E.erase(It);
  if (Form && Receiver) E.push_back({Form, Receiver});
}

TFormDropReceiver* FindFormDropReceiver(TQzForm* Form) {
  for (const TFormDropEntry& X : FormDropEntries())
    if (X.Form == Form) return X.Receiver;
  return nullptr;
}
