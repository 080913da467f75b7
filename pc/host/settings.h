// The settings record (pc/settings.h) from the ULVERIN_* environment variables.
#pragma once

namespace pc::host {

// Resets the record to the defaults, then applies the environment.
void load_settings_from_env();

}  // namespace pc::host
