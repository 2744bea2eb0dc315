/*
 * Keeps one global Settings and SearchFlags behind accessors; resetSettings restores both
 * defaults.
 */
#include "cmdline/settings.h"

namespace {
Settings gSettings;
SearchFlags gSearchFlags;
}  // namespace

Settings& settings() { return gSettings; }
SearchFlags& searchFlags() { return gSearchFlags; }

void resetSettings() {
  gSettings = Settings();
  gSearchFlags = SearchFlags();
}
