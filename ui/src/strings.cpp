// The pluggable string lookup.
#include "kui/strings.h"

#include <utility>

namespace kui {
namespace {

StringLookup& Lookup() {
  // A function-local static created on first use; it stays empty until SetStringLookup is called.
  static StringLookup lookup;
  return lookup;
}

}  // namespace

void SetStringLookup(StringLookup lookup) { Lookup() = std::move(lookup); }

QString LoadString(int id) {
  const StringLookup& lookup = Lookup();
  // With no lookup set, every id loads as an empty QString.
  if (!lookup) return QString();
  return QString::fromStdString(lookup(id));
}

}  // namespace kui
