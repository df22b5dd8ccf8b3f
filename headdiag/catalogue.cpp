// The behaviour the catalogue attaches to its messages: reply handlers.
#include "catalogue_data.h"

namespace headdiag {

// A MAP error report from the head switches the reporting off in the local
// body, so that the next send of MAPAGCErrOut does not ask for more; nothing
// is sent from here.
void ResetMapErrorReporting(MessageRecord&) {
  const DictionaryNode* value = FindValue(FindMessage("MAPAGCErrOut"), "value");
  if (value != nullptr) value->value->type->set(*value->value, 0);
}

}  // namespace headdiag
