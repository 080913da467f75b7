// The settings from the ULVERIN_* environment variables, checked before the program starts:
// the machine's record (pc/settings.h) and the host's own (pc/host/options.h), each setting
// read once into the one that uses it.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "pc/host/options.h"
#include "pc/settings.h"

namespace pc::host {

// The records a setting's reader fills.
struct SettingRecords {
    Settings& machine;
    HostOptions& host;
};

// One setting: its variable, the values it takes (in words, for the refusal and --help),
// its default as --help names it, what it does, and its reader, which puts a value into
// the record or returns false when the value is not one the setting takes.
struct SettingInfo {
    const char* name;
    const char* values;
    const char* fallback;
    const char* help;
    bool (*apply)(const char* value, SettingRecords& r);
    const char* brief = nullptr;  // the values in short, for --help, when they are long
};

// Every setting, in the order --help lists them.
std::span<const SettingInfo> setting_table();

// Resets the records to the defaults, then applies the ULVERIN_* entries of env (NAME=value
// strings, ended by a null pointer). An empty value is as unset. Returns one line (without
// a line end) for each value a setting does not take and for each ULVERIN_* name that is
// no setting; the record then holds the values that were taken.
std::vector<std::string> load_settings(const char* const* env, Settings& machine,
                                       HostOptions& host);

// A name or value as a message shows it: control bytes escaped, a long one cut.
std::string shown(std::string_view s);

// The settings part of --help: a heading and each setting on one line with its values,
// within 80 columns, each line ended by a line end.
std::string settings_help();

}  // namespace pc::host
